#pragma once
// What the viewer's sources share: the designed sizes in twips.
#include <QString>

#include <cmath>

#include "platform/ui/Ui.h"

namespace viewer::intern {

constexpr int kTwips = platform::ui::kTwipsProPixel;

inline int px(double twips) { return static_cast<int>(std::lround(twips / kTwips)); }
inline int tw(int pixel) { return pixel * kTwips; }
// A number as Str() writes it: a blank stands for the plus sign.
inline QString str(long long n) { return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n); }

}  // namespace viewer::intern
