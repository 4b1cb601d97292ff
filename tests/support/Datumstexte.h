#pragma once
// Date texts as users type or paste them, and what each of them is: the
// capture form, Flinkor, the search mask's range and a changed hit-list
// cell must all make the same date of a text, or all refuse it.
#include <QDate>

#include <optional>
#include <vector>

#include "platform/text/Datum.h"

namespace testhilfe {

struct Datumstext {
    const char* getippt;
    // Day, month and year; year 0: the current year. Nothing: refused.
    std::optional<QDate> wert;
    // Keys the date boxes' filter lets through: typed. Any other text
    // reaches a box pasted (and is refused by the box's filter there).
    bool tippbar;
};

// The date a row stands for, its short forms taking the current year.
inline std::optional<QDate> datumVon(const Datumstext& t) {
    if (!t.wert || t.wert->year() != 1) return t.wert;
    return QDate(platform::text::heute().year(), t.wert->month(), t.wert->day());
}

// The empty text is not among them: each window has its own rule for an
// empty box (today in the capture form and Flinkor, an open bound of the
// search, a cell without value).
inline const std::vector<Datumstext>& datumstexte() {
    // Year 1 marks the current year.
    static const std::vector<Datumstext> t{
        {"01.02.2024", QDate(2024, 2, 1), true},
        {"1.2.2024", QDate(2024, 2, 1), true},
        {"1.2.24", QDate(2024, 2, 1), true},
        {"1.2.30", QDate(1930, 2, 1), true},
        {"1.2.", QDate(1, 2, 1), true},
        {"1.2", QDate(1, 2, 1), true},
        {"29.02.2024", QDate(2024, 2, 29), true},
        {"31.02.2026", std::nullopt, true},
        {"01.02.0099", std::nullopt, true},
        {"1.2.2.", std::nullopt, true},
        {"01.02.2024 10:30", std::nullopt, false},
        {"x", std::nullopt, false},
    };
    return t;
}

}  // namespace testhilfe
