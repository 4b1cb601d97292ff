#pragma once
// Jet's text comparison ("General" sort order): case does not count, umlauts
// included (Ä = ä), accents do (a ≠ ä); in sorting ä stands beside a and
// ß beside ss. And Jet's LIKE patterns: * any run, ? one character,
// # one digit, [abc] / [a-z] one of, [!..] none of.
#include <QByteArray>
#include <QString>

#include <optional>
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

// A text as LIKE compares it: every character folded, as UTF-8 (the bytes
// read as LIKE reads them); what is no Unicode scalar value becomes U+FFFD.
// A literal that LIKE finds in a text is found in the folded text as the
// folded literal: an index over folded texts narrows LIKE exactly.
QByteArray foldedUtf8(const char* s, int n);
// The folded characters of a text; nullopt when it holds one that is no
// scalar value (then the folded form stands for more than it).
std::optional<std::u32string> folded(const QString& text);

// The pattern that matches `text` literally (wildcard characters bracketed),
// for a typed prefix followed by "*".
QString likeLiteral(const QString& text);

}  // namespace platform::dao::jet
