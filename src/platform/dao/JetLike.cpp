/*
 * Compares texts and matches LIKE patterns on folded characters, read straight from UTF-8 or from
 * a QString. Everything rests on fold, which removes case, and base, which also removes the
 * accent; both look up small Latin tables. A LikePattern is parsed once into elements and, if it
 * is plain text with stars only at its ends, into a literal with a shape that can be searched
 * without the general matcher. Pattern and text must go through the same folding, or equal letters
 * would not meet. The last functions give folded text for use outside and put plain text into
 * pattern form.
 */
#include "platform/dao/JetLike.h"

#include <QChar>
#include <QList>

#include <array>
#include <cstring>
#include <string_view>

namespace platform::dao::jet {
namespace {

// From this value on, fold asks QChar and base returns the character as it is, accent included.
constexpr char32_t kTableSize = 0x250;  // Latin up to Extended-B

// Both tables are indexed by the unfolded character, and base is taken from the folded one: Ä
// (U+00C4) folds to ä (U+00E4), which decomposes into a and U+0308, so its base is a. Only
// canonical decompositions count; ª, a mere compatibility form of a, stays itself.
struct Tables {
    std::array<char32_t, kTableSize> fold{};
    std::array<char32_t, kTableSize> base{};
    Tables() {
        for (char32_t c = 0; c < kTableSize; ++c) {
            char32_t f = QChar::toCaseFolded(c);
            fold[c] = f;
            QString d = QChar(static_cast<char16_t>(f)).decomposition();
            base[c] = (!d.isEmpty() && QChar(static_cast<char16_t>(f)).decompositionTag() == QChar::Canonical)
                          ? d.at(0).unicode()
                          : f;
        }
    }
};

const Tables kTables;  // built before main: no guard on every lookup
const Tables& tables() { return kTables; }

// Decodes one UTF-8 sequence; invalid bytes stand for themselves.
inline char32_t decode(const unsigned char*& p, const unsigned char* e) {
    // Needs p < e, as the first byte is read unchecked. From here on p is past the lead byte, so a
    // sequence that is cut short or broken uses up that one byte only and decoding resumes at the
    // next.
    unsigned char b = *p++;
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra == 0 || e - p < extra) return b;
    // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 further bytes. For
    // ä, C3 A4, this gives 3, and the loop makes (3 << 6) | 0x24 = 0xE4.
    char32_t c = b & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return b;
        c = (c << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return c;
}

// Replaces what out held but can reuse its memory. The ASCII branch gives the same result as fold,
// without decoding.
void foldUtf8(const char* s, int n, std::u32string& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    const auto* e = p + n;
    while (p < e) {
        if (*p < 0x80) {
            unsigned char b = *p++;
            out.push_back(b >= 'A' && b <= 'Z' ? b + 32 : b);
        } else {
            out.push_back(fold(decode(p, e)));
        }
    }
}

// Whether the folded text starting at p begins with `lit`; `end` gets where
// the match ended.
inline bool startsWithFolded(const unsigned char* p, const unsigned char* e, const std::u32string& lit,
                             const unsigned char** end) {
    // p is a copy, so the caller's position stays. An empty literal matches at once with end at
    // the start; on failure end is left untouched.
    for (char32_t want : lit) {
        if (p >= e) return false;
        char32_t c;
        if (*p < 0x80) {
            unsigned char b = *p++;
            c = b >= 'A' && b <= 'Z' ? b + 32 : b;
        } else {
            c = fold(decode(p, e));
        }
        if (c != want) return false;
    }
    *end = p;
    return true;
}

// Needs p < e. Steps exactly as decode does, so an invalid byte counts as one character here too.
inline const unsigned char* nextChar(const unsigned char* p, const unsigned char* e) {
    if (*p < 0x80) return p + 1;
    decode(p, e);
    return p;
}

// Works on whole code points, so a surrogate pair is one character to "?" as well.
std::u32string foldString(const QString& s) {
    std::u32string out;
    for (char32_t c : s.toUcs4()) out.push_back(fold(c));
    return out;
}

// Yields the primary sort units of a text: letters folded and without
// accent, ß as "ss".
struct PrimaryUnits {
    const unsigned char* p;
    const unsigned char* e;
    // Set while the second s of an ß is still owed; next must hand it out before it looks at the
    // end of the text, or a final ß would count as one s.
    bool pendingS = false;
    bool next(char32_t& out) {
        if (pendingS) {
            pendingS = false;
            out = U's';
            return true;
        }
        if (p >= e) return false;
        char32_t c = fold(decode(p, e));
        // Must come before base, which leaves ß as it is. "Maße" thus yields m a s s e, the same
        // units as "Masse".
        if (c == U'\u00DF') {
            pendingS = true;
            out = U's';
            return true;
        }
        out = base(c);
        return true;
    }
};

}  // namespace

char32_t fold(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c < kTableSize) return tables().fold[c];
    return QChar::toCaseFolded(c);
}

char32_t base(char32_t c) { return c < kTableSize ? tables().base[c] : c; }

// The fast path may decide on the first difference it meets: up to there both sides are ASCII,
// where the folded letter is also its own base. Once a byte of 0x80 or more turns up, the
// comparison starts again from the beginning in two passes.
int compareText(const char* a, int na, const char* b, int nb) {
    // Fast path for plain ASCII on both sides.
    {
        int i = 0;
        int n = na < nb ? na : nb;
        for (; i < n; ++i) {
            unsigned char x = static_cast<unsigned char>(a[i]);
            unsigned char y = static_cast<unsigned char>(b[i]);
            if ((x | y) >= 0x80) break;
            if (x >= 'A' && x <= 'Z') x += 32;
            if (y >= 'A' && y <= 'Z') y += 32;
            if (x != y) return x < y ? -1 : 1;
        }
        if (i == n) {
            bool restAscii = true;
            for (int k = i; k < na; ++k) restAscii &= static_cast<unsigned char>(a[k]) < 0x80;
            for (int k = i; k < nb; ++k) restAscii &= static_cast<unsigned char>(b[k]) < 0x80;
            if (restAscii) return na == nb ? 0 : (na < nb ? -1 : 1);
        }
    }
    const auto* ua = reinterpret_cast<const unsigned char*>(a);
    const auto* ub = reinterpret_cast<const unsigned char*>(b);
    PrimaryUnits pa{ua, ua + na};
    PrimaryUnits pb{ub, ub + nb};
    // First pass, without accents: "Bär" comes before "Bas" because r < s, whatever ä is. If one
    // side runs out first, it sorts first.
    for (;;) {
        char32_t x = 0, y = 0;
        bool hx = pa.next(x), hy = pb.next(y);
        if (!hx || !hy) {
            if (hx != hy) return hx ? 1 : -1;
            break;
        }
        if (x != y) return x < y ? -1 : 1;
    }
    // Second pass, reached only when the primary units are equal. Accents and ß now break the tie:
    // "Bär" comes after "bar" since 0xE4 > 0x61, and "Maße" after "Masse".
    const auto* pa2 = ua;
    const auto* pb2 = ub;
    while (pa2 < ua + na && pb2 < ub + nb) {
        char32_t x = fold(decode(pa2, ua + na));
        char32_t y = fold(decode(pb2, ub + nb));
        if (x != y) return x < y ? -1 : 1;
    }
    bool ra = pa2 < ua + na, rb = pb2 < ub + nb;
    return ra == rb ? 0 : (ra ? 1 : -1);
}

int compareText(const QString& a, const QString& b) {
    QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return compareText(ua.constData(), static_cast<int>(ua.size()), ub.constData(), static_cast<int>(ub.size()));
}

LikePattern::LikePattern(const QString& pattern) : LikePattern(foldString(pattern)) {}

LikePattern LikePattern::fromUtf8(const char* s, int n) {
    std::u32string p;
    foldUtf8(s, n, p);
    return LikePattern(p);
}

// Expects a folded pattern, so ranges are folded too and [A-Z] arrives as [a-z].
LikePattern::LikePattern(const std::u32string& p) {
    for (size_t i = 0; i < p.size(); ++i) {
        char32_t c = p[i];
        Element e{Element::Literal};
        if (c == U'*') {
            // Neighbouring stars become one, which the shape test below relies on when it strips a
            // single star from each end.
            if (!elements_.empty() && elements_.back().kind == Element::Star) continue;
            e.kind = Element::Star;
        } else if (c == U'?') {
            e.kind = Element::AnyOne;
        } else if (c == U'#') {
            e.kind = Element::Digit;
        } else if (c == U'[') {
            // The first ] closes the set, so ] cannot be a member of one.
            size_t close = p.find(U']', i + 1);
            if (close == std::u32string::npos) {  // an unclosed bracket is itself
                e.ch = c;
            } else {
                std::u32string body = p.substr(i + 1, close - i - 1);
                i = close;
                if (body.empty()) continue;  // "[]" is the empty string
                e.kind = Element::Set;
                size_t k = 0;
                if (body[0] == U'!') {
                    e.negate = true;
                    k = 1;
                }
                if (k == body.size()) {  // "[!]" is any one character
                    e.kind = Element::AnyOne;
                } else {
                    for (; k < body.size(); ++k) {
                        // A hyphen makes a range only between two characters. "[a-c]" gives one
                        // range, while "[a-]" gives the two single characters a and -.
                        if (k + 2 < body.size() && body[k + 1] == U'-') {
                            e.ranges.emplace_back(body[k], body[k + 2]);
                            k += 2;
                        } else {
                            e.ranges.emplace_back(body[k], body[k]);
                        }
                    }
                }
            }
        } else {
            e.ch = c;
        }
        elements_.push_back(std::move(e));
    }

    // Most patterns are a literal with stars at its ends: match those by search.
    size_t first = 0, last = elements_.size();
    // "*ab*" becomes Contains, "ab*" Prefix, "*ab" Suffix. A lone "*" counts as lead only and
    // becomes Suffix with an empty literal, which fits every text; an empty pattern becomes Exact
    // and fits only the empty text.
    bool lead = first < last && elements_[first].kind == Element::Star;
    if (lead) ++first;
    bool trail = last > first && elements_[last - 1].kind == Element::Star;
    if (trail) --last;
    bool literalOnly = true;
    for (size_t k = first; k < last; ++k) {
        if (elements_[k].kind != Element::Literal) {
            literalOnly = false;
            break;
        }
        literal_.push_back(elements_[k].ch);
    }
    if (literalOnly) {
        shape_ = lead && trail ? Shape::Contains : lead ? Shape::Suffix : trail ? Shape::Prefix : Shape::Exact;
    } else {
        literal_.clear();
    }
}

bool LikePattern::matchElement(const Element& e, char32_t c) const {
    switch (e.kind) {
    case Element::Literal: return e.ch == c;
    case Element::AnyOne: return true;
    case Element::Digit: return c >= U'0' && c <= U'9';
    case Element::Set: {
        bool in = false;
        for (const auto& [lo, hi] : e.ranges) {
            // Real ranges also accept a letter by its base, single characters do not: ä is in
            // [a-z] but not in [a].
            if ((c >= lo && c <= hi) || (lo != hi && base(c) >= lo && base(c) <= hi)) {
                in = true;
                break;
            }
        }
        return in != e.negate;
    }
    case Element::Star: return true;
    }
    return false;
}

bool LikePattern::matchFolded(const std::u32string& t) const {
    std::u32string_view tv(t);
    switch (shape_) {
    case Shape::Exact: return tv == literal_;
    case Shape::Prefix: return tv.substr(0, literal_.size()) == literal_;
    // The size test comes first because the unsigned subtraction would wrap for a shorter text.
    case Shape::Suffix: return tv.size() >= literal_.size() && tv.substr(tv.size() - literal_.size()) == literal_;
    case Shape::Contains: return tv.find(literal_) != std::u32string_view::npos;
    case Shape::General: break;
    }
    // Greedy match with backtracking to the last star.
    size_t i = 0, j = 0, m = elements_.size(), n = t.size();
    // starJ is the last star seen, starI where the text after its run begins. On a mismatch the
    // star takes one more character and matching resumes behind it: for "a*b?" and "abxbc" the try
    // at the first b leaves "bc" over, the one at the second b succeeds.
    size_t starJ = SIZE_MAX, starI = 0;
    while (i < n) {
        if (j < m && elements_[j].kind == Element::Star) {
            starJ = j++;
            starI = i;
        } else if (j < m && matchElement(elements_[j], t[i])) {
            ++i;
            ++j;
        } else if (starJ != SIZE_MAX) {
            j = starJ + 1;
            i = ++starI;
        } else {
            return false;
        }
    }
    while (j < m && elements_[j].kind == Element::Star) ++j;
    return j == m;
}

bool LikePattern::matches(const QString& text) const { return matchFolded(foldString(text)); }

bool LikePattern::matchesUtf8(const char* s, int n) const {
    // The literal shapes are matched on the bytes, folding as they go.
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    const auto* e = p + n;
    const unsigned char* end = nullptr;
    switch (shape_) {
    case Shape::Exact: return startsWithFolded(p, e, literal_, &end) && end == e;
    case Shape::Prefix: return startsWithFolded(p, e, literal_, &end);
    case Shape::Contains:
        // k and s are left out because the Kelvin sign (U+212A) folds to k and the long s (U+017F)
        // to s, and memchr for the ASCII letters would miss them.
        if (!literal_.empty() && literal_[0] < 0x80 && literal_[0] != U'k' && literal_[0] != U's') {
            // Only that ASCII letter, in either case, can start a match (no other
            // character folds to it), and memchr finds it fast.
            const auto lo = static_cast<unsigned char>(literal_[0]);
            const auto up = static_cast<unsigned char>(lo >= 'a' && lo <= 'z' ? lo - 32 : lo);
            while (p < e) {
                const auto* a = static_cast<const unsigned char*>(std::memchr(p, lo, static_cast<size_t>(e - p)));
                // Searches for the capital only in front of the small letter found, so b, if set,
                // is the earlier candidate.
                const auto* b =
                    up == lo
                        ? nullptr
                        : static_cast<const unsigned char*>(std::memchr(p, up, static_cast<size_t>((a ? a : e) - p)));
                const unsigned char* q = b ? b : a;
                if (!q) return false;
                if (startsWithFolded(q, e, literal_, &end)) return true;
                p = q + 1;
            }
            return false;
        }
        [[fallthrough]];
    case Shape::Suffix:
        // Tries each character start. A suffix hit must also reach the end: "*ab" on "abab" passes
        // over the first hit and takes the second. The match is tried before the end test so that
        // an empty literal can still match at the end.
        for (;;) {
            if (startsWithFolded(p, e, literal_, &end) && (shape_ == Shape::Contains || end == e)) return true;
            if (p >= e) return false;
            p = nextChar(p, e);
        }
    case Shape::General: break;
    }
    // Kept per thread so that matching many texts need not allocate each time; foldUtf8 clears it
    // first.
    thread_local std::u32string buffer;
    foldUtf8(s, n, buffer);
    return matchFolded(buffer);
}

// Parses the pattern on each call; for many texts, keep one LikePattern.
bool like(const QString& text, const QString& pattern) { return LikePattern(pattern).matches(text); }

namespace {

bool scalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// decode can return values that are no scalar, such as 0xD800 from ED A0 80, so the replacement
// comes before the length is chosen.
void appendUtf8(QByteArray& out, char32_t c) {
    if (!scalar(c)) c = 0xFFFD;
    if (c < 0x80) {
        out.append(static_cast<char>(c));
    } else if (c < 0x800) {
        out.append(static_cast<char>(0xC0 | (c >> 6)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(static_cast<char>(0xE0 | (c >> 12)));
        out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (c >> 18)));
        out.append(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

QByteArray foldedUtf8(const char* s, int n) {
    QByteArray out;
    // Only a first guess, as folding can lengthen a text: Ⱥ takes two bytes, its folded form
    // U+2C65 three.
    out.reserve(n);
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    const auto* e = p + n;
    while (p < e) {
        if (*p < 0x80) {
            const unsigned char b = *p++;
            out.append(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
        } else {
            appendUtf8(out, fold(decode(p, e)));
        }
    }
    return out;
}

std::optional<std::u32string> folded(const QString& text) {
    std::u32string out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        char32_t u = c.unicode();
        // Joins a surrogate pair and skips its second half; a half without its partner ends the
        // function with nullopt. An empty text gives an empty string, not nullopt.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            u = QChar::surrogateToUcs4(c, text.at(++i));
        else if (c.isSurrogate())
            return std::nullopt;
        const char32_t f = fold(u);
        if (!scalar(f)) return std::nullopt;
        out.push_back(f);
    }
    return out;
}

QString likeLiteral(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // A lone ] needs no brackets, and neither do ! and -, which mean something only inside
        // them. "[a]*" becomes "[[]a][*]". Each bracketed character parses as a set, so such a
        // pattern takes the general matcher.
        if (c == u'*' || c == u'?' || c == u'#' || c == u'[') {
            out += u'[';
            out += c;
            out += u']';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace platform::dao::jet
