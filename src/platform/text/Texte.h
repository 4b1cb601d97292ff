#pragma once
// The numbered texts (the program's string table), shipped as a resource.
#include <QString>

namespace platform::text {

// The text with this number; an empty string when there is none.
QString LoadResString(int id);

}  // namespace platform::text
