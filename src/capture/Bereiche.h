#pragma once
// Zone recognition on the capture image: a marked region is copied into the
// hidden zone control `LEAD2`, handed to the recognition and removed again.
#include <functional>

namespace capture {

class Bildanzeige;

// The zone recognition run on each finished region, between copying the
// zone picture into `LEAD2` and removing the region.
inline std::function<void(Bildanzeige&)> globZonentextErkennen;

}  // namespace capture
