// GMime first: its GIO headers must not meet Qt's keyword macros.
#include "platform/mailstore/MimeVorlauf.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <gmime/gmime.h>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace platform::mailstore::detail {

namespace {

// One line of the mail: where it begins, where its line feed stands (or
// the end), and its text without the line end.
struct Zeile {
    qsizetype anfang = 0, lf = 0;
    bool cr = false;
    QByteArrayView text;
    qsizetype naechste() const { return lf + 1; }
};

Zeile zeileBei(const QByteArray& roh, qsizetype a) {
    const char* d = roh.constData();
    const qsizetype n = roh.size();
    const char* lf = static_cast<const char*>(std::memchr(d + a, '\n', static_cast<size_t>(n - a)));
    Zeile z;
    z.anfang = a;
    z.lf = lf ? lf - d : n;
    z.cr = z.lf > a && d[z.lf - 1] == '\r';
    z.text = QByteArrayView(d + a, z.lf - a - (z.cr ? 1 : 0));
    return z;
}

// The length of the field name when the line begins a header: a name of
// printable characters, blanks allowed before its colon (RFC 5322's
// obsolete syntax, "To    : …"); -1 otherwise.
qsizetype namenslaenge(QByteArrayView z) {
    qsizetype i = 0;
    while (i < z.size() && z[i] != ':' && static_cast<uchar>(z[i]) > 0x20 && static_cast<uchar>(z[i]) < 0x7F) ++i;
    const qsizetype name = i;
    while (i < z.size() && (z[i] == ' ' || z[i] == '\t')) ++i;
    return name > 0 && i < z.size() && z[i] == ':' ? name : -1;
}

bool gleich(QByteArrayView a, const char* b) {
    const size_t n = std::strlen(b);
    return static_cast<size_t>(a.size()) == n && g_ascii_strncasecmp(a.data(), b, n) == 0;
}

// A name the mail programs write, not a word of text followed by a colon.
bool bekannterName(QByteArrayView name) {
    static const char* const namen[] = {"from",       "sender",   "reply-to",   "to",          "cc",
                                        "bcc",        "subject",  "date",       "message-id",  "in-reply-to",
                                        "references", "comments", "keywords",   "received",    "return-path",
                                        "importance", "priority", "precedence", "organization"};
    for (const char* n : namen)
        if (gleich(name, n)) return true;
    // Content-Type, MIME-Version, X-Mailer, Thread-Index, List-Id …
    return name.contains('-');
}

// A parameter written as one (name, an optional RFC 2231 section, "="): 1;
// one that cannot be a line of base64 (its value quoted, or the "*" of
// RFC 2231): 2; else 0.
int parameterForm(QByteArrayView z) {
    static const QByteArrayView zeichen("!#$%&'+-.^_`|~");
    qsizetype i = 0;
    while (i < z.size() && (g_ascii_isalnum(z[i]) || zeichen.contains(z[i]))) ++i;
    if (i == 0) return 0;
    bool stern = false;
    for (; i < z.size() && (z[i] == '*' || g_ascii_isdigit(z[i])); ++i)
        if (z[i] == '*') stern = true;
    while (i < z.size() && (z[i] == ' ' || z[i] == '\t')) ++i;
    if (i >= z.size() || z[i] != '=') return 0;
    return stern || (i + 1 < z.size() && z[i + 1] == '"') ? 2 : 1;
}

char letztesZeichen(QByteArrayView z) {
    for (qsizetype i = z.size() - 1; i >= 0; --i)
        if (z[i] != ' ' && z[i] != '\t') return z[i];
    return 0;
}

// The boundaries met so far, looked up without a copy of the line.
class Grenzen {
public:
    void dazu(const char* b) {
        if (!b || !*b) return;
        namen_.emplace_back(b);
        menge_.insert(namen_.back());
    }
    // 0: no boundary, 1: a part begins, 2: the closing one.
    int art(QByteArrayView z) const {
        if (menge_.empty() || z.size() < 3 || z[0] != '-' || z[1] != '-') return 0;
        while (!z.isEmpty() && (z.back() == ' ' || z.back() == '\t')) z.chop(1);
        const std::string_view rest(z.data() + 2, static_cast<size_t>(z.size() - 2));
        if (menge_.count(rest)) return 1;
        if (rest.size() > 2 && rest.substr(rest.size() - 2) == "--" && menge_.count(rest.substr(0, rest.size() - 2)))
            return 2;
        return 0;
    }

private:
    std::deque<std::string> namen_;  // owns the bytes the views point into (a deque never moves them)
    std::unordered_set<std::string_view> menge_;
};

struct Aenderung {
    qsizetype an;
    qsizetype weg;  // bytes replaced from there
    const char* neu;
};

class Lauf {
public:
    explicit Lauf(const QByteArray& roh) : roh_(roh) {}

    Vorlauf los() {
        qsizetype a = 0;
        if (roh_.startsWith("\xEF\xBB\xBF")) {
            aendern({0, 3, ""});
            a = 3;
        }
        const qsizetype erste = a;
        bool kopf = true;
        while (a < roh_.size() && grund_.isEmpty()) {
            if (kopf) {
                a = block(a, a == erste, kopf);
                continue;
            }
            const Zeile z = zeileBei(roh_, a);
            if (grenzen_.art(z.text) == 1) kopf = true;
            a = z.naechste();
        }
        Vorlauf v;
        v.grund = grund_;
        if (grund_.isEmpty() && !aenderungen_.empty()) v.gefasst = zusammensetzen();
        return v;
    }

private:
    void aendern(Aenderung a) { aenderungen_.push_back(a); }

    // One header block from `a`; where the lines after it begin, and in
    // `kopf` whether a header block follows there (a message's own headers
    // after those of its part).
    qsizetype block(qsizetype a, bool mailanfang, bool& kopf) {
        // Where the block ends (an empty line, a boundary, the end), and
        // its last header of a known name: a line that is no header before
        // it lies among the headers.
        qsizetype ende = roh_.size(), letzterBekannter = -1;
        for (qsizetype p = a; p < roh_.size();) {
            const Zeile z = zeileBei(roh_, p);
            if (z.text.isEmpty() || grenzen_.art(z.text) != 0) {
                ende = p;
                break;
            }
            if (const qsizetype l = namenslaenge(z.text); l > 0 && bekannterName(z.text.first(l))) letzterBekannter = p;
            p = z.naechste();
        }
        int imBlock = 0;
        qsizetype laenge = 0;
        char letztes = 0;
        bool istTyp = false, istKodierung = false;
        bool textTyp = true;  // the block's Content-Type names text (none: text/plain)
        QByteArray typ, kodierung;
        std::optional<QByteArrayView> ersteKoerperzeile;  // after the block's empty line; found once
        kopf = false;
        for (qsizetype p = a; p < ende;) {
            const Zeile z = zeileBei(roh_, p);
            const qsizetype name = namenslaenge(z.text);
            bool fortsetzung = z.text.startsWith(' ') || z.text.startsWith('\t');
            if (mailanfang && p == a && z.text.startsWith("From ")) {
                p = z.naechste();  // the separator line of a mailbox
                continue;
            }
            if (name < 0 && !fortsetzung) {
                const int form = parameterForm(z.text);
                if (imBlock > 0 && (form == 2 || (letztes == ';' && form == 1) ||
                                    (letztes == ',' && z.text.contains('@') && !z.text.contains(':')))) {
                    aendern({p, 0, " "});
                    fortsetzung = true;
                } else if (p < letzterBekannter || vorDateiinhalt(z.text, ende, istTyp ? keineDatei(typ) : textTyp,
                                                                  kodierung, ersteKoerperzeile)) {
                    p = z.naechste();  // a stray line: GMime passes over it
                    continue;
                } else {
                    // The body begins here.
                    aendern({p, 0, z.cr ? "\r\n" : "\n"});
                    typAuswerten(typ, kopf);
                    kopf = false;
                    return p;
                }
            }
            if (!fortsetzung) {
                if (++imBlock > kMeisteKoepfeImBlock || ++koepfe_ > kMeisteKoepfe) {
                    grund_ = imBlock > kMeisteKoepfeImBlock
                                 ? QStringLiteral("mehr als %1 Kopfzeilen in einem Kopf").arg(kMeisteKoepfeImBlock)
                                 : QStringLiteral("mehr als %1 Kopfzeilen").arg(kMeisteKoepfe);
                    return roh_.size();
                }
                if (istTyp) {
                    textTyp = keineDatei(typ);
                    typAuswerten(typ, kopf);
                }
                istTyp = gleich(z.text.first(name), "content-type");
                istKodierung = gleich(z.text.first(name), "content-transfer-encoding");
                if (istKodierung) kodierung.clear();
                typ.clear();
                laenge = 0;
            }
            laenge += z.text.size();
            if (laenge > kLaengsterKopf) {
                grund_ = QStringLiteral("eine Kopfzeile länger als %1 MB").arg(kLaengsterKopf >> 20);
                return roh_.size();
            }
            if (istTyp) {
                typ += ' ';
                typ += fortsetzung ? z.text : z.text.sliced(z.text.indexOf(':') + 1);
            }
            if (istKodierung && kodierung.size() < 64) {
                kodierung += ' ';
                kodierung += fortsetzung ? z.text : z.text.sliced(z.text.indexOf(':') + 1);
            }
            for (qsizetype i = 0; (i = z.text.indexOf('\0', i)) >= 0; ++i) aendern({p + i, 1, " "});
            if (const char c = letztesZeichen(z.text)) letztes = c;
            p = z.naechste();
        }
        if (istTyp) typAuswerten(typ, kopf);
        if (ende >= roh_.size()) return roh_.size();
        const Zeile z = zeileBei(roh_, ende);
        // A boundary right after the headers is read as a body line.
        if (!z.text.isEmpty()) {
            kopf = false;
            return ende;
        }
        return z.naechste();
    }

    // Whether a line that is no header, after the block's last header, lies
    // among the headers all the same: the block ends in an empty line with
    // a file's bytes after it (base64, or a type that is no text), which the
    // line read as their start would shift or add to. GMime passes over it.
    // A line of the base64 body's own form (as long as its first line after
    // the empty line) is its start still, and so is any line when no base64
    // follows the empty line.
    bool vorDateiinhalt(QByteArrayView zeile, qsizetype ende, bool text, const QByteArray& kodierung,
                        std::optional<QByteArrayView>& erste) const {
        const bool base64 = gleich(QByteArrayView(kodierung).trimmed(), "base64");
        if (!base64 && text) return false;
        if (!erste) {
            erste = QByteArrayView();
            const Zeile leer = zeileBei(roh_, ende);
            if (ende < roh_.size() && leer.text.isEmpty()) {
                for (qsizetype q = leer.naechste(); q < roh_.size();) {
                    const Zeile w = zeileBei(roh_, q);
                    if (grenzen_.art(w.text) != 0) break;
                    if (!w.text.trimmed().isEmpty()) {
                        erste = w.text;
                        break;
                    }
                    q = w.naechste();
                }
            }
        }
        if (erste->isEmpty()) return false;
        if (!base64) return true;
        const auto base64Zeile = [](QByteArrayView z) {
            z = z.trimmed();
            return !z.isEmpty() && std::all_of(z.begin(), z.end(), [](char c) {
                return g_ascii_isalnum(c) || c == '+' || c == '/' || c == '=';
            });
        };
        // What follows the empty line is no base64 (a list's footer): the
        // bytes began in the block.
        if (!base64Zeile(*erste)) return false;
        return !(base64Zeile(zeile) && zeile.trimmed().size() == erste->trimmed().size());
    }

    // A Content-Type's value that names text or parts (or that GMime cannot
    // type, "<html>"), not the bytes of a file.
    static bool keineDatei(const QByteArray& typ) {
        const QByteArrayView t = QByteArrayView(typ).trimmed();
        const auto beginnt = [&](const char* art) {
            const auto n = static_cast<qsizetype>(std::strlen(art));
            return t.size() >= n && g_ascii_strncasecmp(t.data(), art, static_cast<gsize>(n)) == 0;
        };
        return t.isEmpty() || t.startsWith('<') || beginnt("text") || beginnt("multipart");
    }

    // The Content-Type of a block: a multipart's boundary, and whether a
    // message's headers follow its own.
    void typAuswerten(QByteArray& wert, bool& nachricht) {
        if (wert.isEmpty()) return;
        wert.replace('\0', ' ');
        GMimeContentType* t = g_mime_content_type_parse(nullptr, wert.constData());
        wert.clear();
        if (!t) return;
        if (g_mime_content_type_is_type(t, "multipart", "*"))
            grenzen_.dazu(g_mime_content_type_get_parameter(t, "boundary"));
        nachricht = g_mime_content_type_is_type(t, "message", "rfc822") ||
                    g_mime_content_type_is_type(t, "message", "news") ||
                    g_mime_content_type_is_type(t, "message", "global");
        g_object_unref(t);
    }

    QByteArray zusammensetzen() const {
        QByteArray aus;
        aus.reserve(roh_.size() + static_cast<qsizetype>(aenderungen_.size()) * 2);
        qsizetype bis = 0;
        for (const Aenderung& a : aenderungen_) {
            aus.append(roh_.constData() + bis, a.an - bis);
            aus.append(a.neu);
            bis = a.an + a.weg;
        }
        aus.append(roh_.constData() + bis, roh_.size() - bis);
        return aus;
    }

    const QByteArray& roh_;
    Grenzen grenzen_;
    std::vector<Aenderung> aenderungen_;  // by position, as the pass meets them
    int koepfe_ = 0;
    QString grund_;
};

void gmimeStarten() {
    static std::once_flag einmal;
    std::call_once(einmal, [] { g_mime_init(); });
}

}  // namespace

Vorlauf vorlaufen(const QByteArray& roh) {
    gmimeStarten();
    return Lauf(roh).los();
}

}  // namespace platform::mailstore::detail
