#pragma once
// Jet's text comparison ("General" sort order): case does not count, umlauts
// included (Ä = ä), accents do (a ≠ ä); in sorting ä stands beside a and
// ß beside ss. And Jet's LIKE patterns: * any run, ? one character,
// # one digit, [abc] / [a-z] one of, [!..] none of.
#include <QString>
#include <string>
#include <vector>

namespace platform::dao::jet {

char32_t fold(char32_t c);
// The letter without its accent (ä -> a), for sorting and ranges.
char32_t base(char32_t c);

// Compares like the engine's sort order: first by letters without case and
// accent, then by letters without case. 0 exactly when the texts differ in
// case only.
int compareText(const char* a, int na, const char* b, int nb);
int compareText(const QString& a, const QString& b);

class LikePattern {
public:
    explicit LikePattern(const QString& pattern);
    static LikePattern fromUtf8(const char* s, int n);

    bool matches(const QString& text) const;
    bool matchesUtf8(const char* s, int n) const;

private:
    struct Element {
        enum Kind { Literal, AnyOne, Digit, Set, Star } kind;
        char32_t ch = 0;
        bool negate = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };
    enum class Shape { General, Exact, Prefix, Suffix, Contains };

    explicit LikePattern(const std::u32string& pattern);
    bool matchFolded(const std::u32string& t) const;
    bool matchElement(const Element& e, char32_t c) const;

    std::vector<Element> elements_;
    Shape shape_ = Shape::General;
    std::u32string literal_;  // for the simple shapes
};

bool like(const QString& text, const QString& pattern);

// The pattern that matches `text` literally (wildcard characters bracketed),
// for a typed prefix followed by "*".
QString likeLiteral(const QString& text);

}  // namespace platform::dao::jet
