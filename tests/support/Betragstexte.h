#pragma once
// Amount texts as users type them, and what each of them is: the capture
// form, Flinkor, the search mask and a changed hit-list cell must all make
// the same amount of a text, or all refuse it with the same message.
#include <cstdint>
#include <optional>
#include <vector>

namespace testhilfe {

struct Betragstext {
    const char* getippt;
    // Ten-thousandths; nothing: refused with core::Betragsformhinweis().
    std::optional<int64_t> wert;
    // The box's text once it is left.
    const char* gezeigt;
};

// The empty text is not among them: each window has its own rule for an
// empty box (filed as 0, no condition of the search, a cell without value).
inline const std::vector<Betragstext>& betragstexte() {
    static const std::vector<Betragstext> t{
        {"12,34", 123400, "12,34"},         {"12,34567", 123457, "12,3457"}, {"1.234,56", 12345600, "1.234,56"},
        {"1234,56", 12345600, "1.234,56"},  {"12.5", std::nullopt, "12.5"},  {"1234.56", std::nullopt, "1234.56"},
        {"1.2345", std::nullopt, "1.2345"}, {"-0,5", -5000, "-0,50"},        {"0,00", 0, "0,00"},
        {"1.2.3", std::nullopt, "1.2.3"},
    };
    return t;
}

}  // namespace testhilfe
