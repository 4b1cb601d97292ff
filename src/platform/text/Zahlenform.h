#pragma once
// Numbers written for another program (a workbook's XML, say) by a library
// that formats them with the C library: in the C form on this thread while
// the scope lives, whatever LC_NUMERIC the desktop's locale set.
#include <clocale>

namespace platform::text {

class ZahlenImCFormat {
public:
    ZahlenImCFormat();
    ~ZahlenImCFormat();
    ZahlenImCFormat(const ZahlenImCFormat&) = delete;
    ZahlenImCFormat& operator=(const ZahlenImCFormat&) = delete;

private:
    locale_t c_ = nullptr;
    locale_t vorher_ = nullptr;
};

}  // namespace platform::text
