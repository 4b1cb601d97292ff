#include "platform/text/Zahlenform.h"

namespace platform::text {

ZahlenImCFormat::ZahlenImCFormat() {
    // Only this thread's locale changes: the UI thread and Qt keep theirs.
    locale_t basis = duplocale(LC_GLOBAL_LOCALE);
    if (!basis) return;
    c_ = newlocale(LC_NUMERIC_MASK, "C", basis);
    if (!c_) {
        freelocale(basis);
        return;
    }
    vorher_ = uselocale(c_);
}

ZahlenImCFormat::~ZahlenImCFormat() {
    if (!c_) return;
    uselocale(vorher_);
    freelocale(c_);
}

}  // namespace platform::text
