#pragma once
// How a message box lays out its text.
#include <QString>

namespace platform::ui {

// The text with the last blank of each of its lines (of three words or
// more) made a no-break space: where the box wraps a long line, the last
// word goes down with the one before it and never stands alone ("… bis
// 2.147.483.647" / "auf.").
QString ohneEinzelwort(const QString& text);

}  // namespace platform::ui
