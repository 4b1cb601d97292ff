// GMime first: its GIO headers must not meet Qt's keyword macros.
#include "platform/mailstore/MimeLeser.h"

#include <QDateTime>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <gmime/gmime.h>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/MimeVorlauf.h"
#include "platform/mailstore/Zeichensatz.h"
#include "platform/text/Ansi.h"

namespace platform::mailstore::detail {

namespace {

void gmimeStarten() {
    static std::once_flag einmal;
    std::call_once(einmal, [] { g_mime_init(); });
}

template <typename T>
struct Ref {
    T* p = nullptr;
    explicit Ref(T* x) : p(x) {}
    ~Ref() {
        if (p) g_object_unref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
};

QString utf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

QString frei(char* s) {
    const QString r = utf8(s);
    g_free(s);
    return r;
}

// GMime joins neighbouring base64 words of one charset before it decodes
// them, and stops at the first padding "=" inside: a subject sent as many
// short words would lose all but its first. Each such word is handed to it
// as the same bytes in the Q form, which joins without loss; GMime still
// decodes the whole value (charsets, blanks between words, characters split
// over two words). Bytes of 8 bits written raw into a Q word (some mail
// programs do) are escaped alike: the address parser would take them for
// UTF-8 of the whole line, and read the word's other bytes wrongly after.
// One pass over the value into one copy; a value without words is not
// copied at all.
QByteArray wortweise(const QByteArray& wert) {
    if (!wert.contains("=?")) return wert;
    const char* d = wert.constData();
    const qsizetype n = wert.size();
    const auto leer = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    QByteArray aus;
    aus.reserve(n + n / 2);
    const auto zeichen = [&](uchar u) {
        static const char hex[] = "0123456789ABCDEF";
        if (g_ascii_isalnum(static_cast<char>(u))) {
            aus += static_cast<char>(u);
        } else {
            aus += '=';
            aus += hex[u >> 4];
            aus += hex[u & 15];
        }
    };
    qsizetype bis = 0;
    for (qsizetype i = wert.indexOf("=?"); i >= 0; i = wert.indexOf("=?", i)) {
        // =?charset?B|Q?text?=
        qsizetype c = i + 2;
        while (c < n && d[c] != '?' && !leer(d[c])) ++c;
        const bool kopfOk = c > i + 2 && c + 2 < n && d[c] == '?' && std::strchr("bBqQ", d[c + 1]) && d[c + 2] == '?';
        qsizetype t = c + 3, te = t;
        while (kopfOk && te < n && d[te] != '?' && !leer(d[te])) ++te;
        if (!kopfOk || te + 1 >= n || d[te] != '?' || d[te + 1] != '=') {
            ++i;
            continue;
        }
        aus.append(d + bis, i - bis);
        aus.append("=?");
        aus.append(d + i + 2, c - i - 2);
        aus.append("?Q?");
        if (d[c + 1] == 'b' || d[c + 1] == 'B') {
            // Decoded on the way: four letters give three bytes.
            quint32 bits = 0;
            int anzahl = 0;
            for (qsizetype k = t; k < te; ++k) {
                const char x = d[k];
                int v = -1;
                if (x >= 'A' && x <= 'Z')
                    v = x - 'A';
                else if (x >= 'a' && x <= 'z')
                    v = x - 'a' + 26;
                else if (x >= '0' && x <= '9')
                    v = x - '0' + 52;
                else if (x == '+')
                    v = 62;
                else if (x == '/')
                    v = 63;
                if (v < 0) continue;
                bits = (bits << 6) | static_cast<quint32>(v);
                if ((anzahl += 6) >= 8) {
                    anzahl -= 8;
                    zeichen(static_cast<uchar>((bits >> anzahl) & 0xFF));
                }
            }
        } else {
            for (qsizetype k = t; k < te; ++k) {
                const uchar u = static_cast<uchar>(d[k]);
                if (u < 0x80) {
                    aus += static_cast<char>(u);
                } else {
                    zeichen(u);
                }
            }
        }
        aus.append("?=");
        i = bis = te + 2;
    }
    aus.append(d + bis, n - bis);
    return aus;
}

// The raw value of the first header of that name, as the mail has it; null
// when there is none. (A mail with two Subject lines shows its first.)
QByteArray ersterKopf(GMimeObject* o, const char* name) {
    GMimeHeaderList* liste = g_mime_object_get_header_list(o);
    for (int i = 0; i < g_mime_header_list_get_count(liste); ++i) {
        GMimeHeader* h = g_mime_header_list_get_header_at(liste, i);
        if (g_ascii_strcasecmp(g_mime_header_get_name(h), name) == 0) {
            const char* roh = g_mime_header_get_raw_value(h);
            return roh ? QByteArray(roh) : QByteArray("");
        }
    }
    return {};
}

QString kopfText(const QByteArray& roh) {
    if (roh.isNull()) return {};
    QString t = frei(g_mime_utils_header_decode_text(nullptr, wortweise(roh).constData()));
    // Folding is no part of the value.
    t.replace(QStringLiteral("\r\n"), QString()).replace(QLatin1Char('\n'), QString());
    return t.trimmed();
}

// Comments "( … )" (nested, with "\\" escapes) and folding out, blanks
// around the colons of the time gone: the obsolete forms of the date syntax.
QString ohneKommentare(const QByteArray& roh) {
    QString aus;
    int tiefe = 0;
    const QString t = QString::fromLatin1(roh);
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('\\') && tiefe > 0) {
            ++i;
        } else if (c == QLatin1Char('(')) {
            ++tiefe;
        } else if (c == QLatin1Char(')') && tiefe > 0) {
            --tiefe;
        } else if (tiefe == 0) {
            aus += c.isSpace() ? QChar(QLatin1Char(' ')) : c;
        }
    }
    static const QRegularExpression doppelpunkt(QStringLiteral("\\s*:\\s*"));
    aus.replace(doppelpunkt, QStringLiteral(":"));
    return aus.simplified();
}

// A date as the mail programs read it; invalid when the text is no date
// (rather than a time the parser made up, such as midnight).
QDateTime datumVon(const QByteArray& roh) {
    if (roh.isNull()) return {};
    QString t = ohneKommentare(roh);
    // GMime knows the zone names in capitals only ("cst" would be UTC).
    static const QRegularExpression zone(QStringLiteral("\\s[A-Za-z]+$"));
    if (const QRegularExpressionMatch z = zone.match(t); z.hasMatch())
        t.replace(z.capturedStart(), z.capturedLength(), z.captured().toUpper());
    static const QRegularExpression form(
        QStringLiteral("^(?:[A-Za-z]+\\s*,?\\s*)?(\\d{1,2})[\\s-]*([A-Za-z]{3,})\\.?[\\s-]*(\\d{2,4})\\s+(\\d{1,2}):("
                       "\\d{1,2})(?::(\\d{1,2}))?"
                       "(?:\\s+[+-]?[A-Za-z0-9]+)?$"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch()) return {};
    GDateTime* dt = g_mime_utils_header_decode_date(t.toLatin1().constData());
    if (!dt) return {};
    const bool passt = g_date_time_get_hour(dt) == m.captured(4).toInt() &&
                       g_date_time_get_minute(dt) == m.captured(5).toInt() &&
                       g_date_time_get_day_of_month(dt) == m.captured(1).toInt();
    const QDateTime r = passt ? QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(dt)).toLocalTime() : QDateTime();
    g_date_time_unref(dt);
    return r;
}

// Groups are flattened into their members.
void mailboxen(InternetAddressList* liste, std::vector<InternetAddress*>& aus) {
    if (!liste) return;
    for (int i = 0; i < internet_address_list_length(liste); ++i) {
        InternetAddress* a = internet_address_list_get_address(liste, i);
        if (INTERNET_ADDRESS_IS_GROUP(a))
            mailboxen(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), aus);
        else if (INTERNET_ADDRESS_IS_MAILBOX(a))
            aus.push_back(a);
    }
}

QString adresse(InternetAddress* a) { return utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a))); }

// What Outlook shows as To or CC: the display names, the address where
// there is none.
QString anzeigeZeile(InternetAddressList* liste) {
    std::vector<InternetAddress*> m;
    mailboxen(liste, m);
    QStringList teile;
    for (InternetAddress* a : m) {
        const QString name = utf8(internet_address_get_name(a)).trimmed();
        teile << (name.isEmpty() ? adresse(a) : name);
    }
    return teile.join(QStringLiteral("; "));
}

QStringList adressen(InternetAddressList* liste) {
    std::vector<InternetAddress*> m;
    mailboxen(liste, m);
    QStringList aus;
    for (InternetAddress* a : m) aus << adresse(a);
    return aus;
}

// One address header as GMime parses it. A mailbox written without angle
// brackets ("Anna Müller anna@example.org"), which GMime passes over, is
// read with brackets put around its last word; `roh` keeps the decoded text
// for a value that gives no mailbox at all.
struct Adressen {
    Ref<InternetAddressList> liste{nullptr};
    QString roh;
};

Adressen adressenAus(GMimeObject* o, const char* name) {
    Adressen a;
    const QByteArray wert = ersterKopf(o, name);
    if (wert.isNull()) return a;
    const QByteArray w = wortweise(wert);
    a.roh = kopfText(wert);
    a.liste.p = internet_address_list_parse(nullptr, w.constData());
    std::vector<InternetAddress*> m;
    mailboxen(a.liste.p, m);
    if (!m.empty() || !w.contains('@')) return a;
    QByteArrayList teile;
    for (QByteArray t : w.split(',')) {
        t = t.trimmed();
        const qsizetype blank = std::max(t.lastIndexOf(' '), t.lastIndexOf('\t'));
        if (blank > 0 && t.mid(blank + 1).contains('@') && !t.contains('<'))
            t = t.left(blank).trimmed() + " <" + t.mid(blank + 1) + ">";
        teile << t;
    }
    if (a.liste.p) g_object_unref(a.liste.p);
    a.liste.p = internet_address_list_parse(nullptr, teile.join(", ").constData());
    return a;
}

QByteArray bytesVon(GMimeStream* mem) {
    GByteArray* b = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    return QByteArray(reinterpret_cast<const char*>(b->data), static_cast<qsizetype>(b->len));
}

// GMime drops a last base64 group that lacks its padding ("SGVsbG8" gives
// "Hel"); its 2 or 3 letters still hold 1 or 2 bytes, which are added.
void letzteGruppe(GMimeStream* quelle, QByteArray& d) {
    Ref<GMimeStream> roh(g_mime_stream_mem_new());
    g_mime_stream_reset(quelle);
    const bool gelesen = g_mime_stream_write_to_stream(quelle, roh.p) >= 0;
    g_mime_stream_reset(quelle);
    if (!gelesen) return;
    // The letters counted, the last group's kept: a group begins at a
    // multiple of four, so its letters stand at 0 .. rest - 1.
    GByteArray* b = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(roh.p));
    qsizetype anzahl = 0;
    char gruppe[4] = {'=', '=', '=', '='};
    for (guint i = 0; i < b->len; ++i) {
        const char c = static_cast<char>(b->data[i]);
        if (c == '=') break;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/')
            gruppe[anzahl++ % 4] = c;
    }
    const qsizetype rest = anzahl % 4;
    if (rest < 2 || d.size() != anzahl / 4 * 3) return;
    for (qsizetype i = rest; i < 4; ++i) gruppe[i] = '=';
    d += QByteArray::fromBase64(QByteArray(gruppe, 4));
}

// The bytes of a part's body. The line end before a boundary belongs to
// the boundary; GMime leaves the CR of a CR LF there in the body when the
// boundary line itself ends in a bare LF, so such a CR is taken off again.
QByteArray inhalt(GMimePart* teil, GMimeStream* mail) {
    GMimeDataWrapper* w = g_mime_part_get_content(teil);
    if (!w) return {};
    Ref<GMimeStream> mem(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(w, mem.p) < 0) return {};
    QByteArray d = bytesVon(mem.p);
    const GMimeContentEncoding enc = g_mime_data_wrapper_get_encoding(w);
    GMimeStream* quelle = g_mime_data_wrapper_get_stream(w);
    if (enc == GMIME_CONTENT_ENCODING_BASE64 && quelle) letzteGruppe(quelle, d);
    const bool unveraendert = enc == GMIME_CONTENT_ENCODING_DEFAULT || enc == GMIME_CONTENT_ENCODING_7BIT ||
                              enc == GMIME_CONTENT_ENCODING_8BIT || enc == GMIME_CONTENT_ENCODING_BINARY;
    if (unveraendert && d.endsWith('\r') && mail && quelle && GMIME_IS_STREAM_MEM(quelle) &&
        g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(quelle)) ==
            g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mail))) {
        GByteArray* roh = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mail));
        const gint64 ende = quelle->bound_end;
        if (ende > 0 && ende + 3 <= static_cast<gint64>(roh->len) && roh->data[ende - 1] == '\r' &&
            std::memcmp(roh->data + ende, "\n--", 3) == 0)
            d.chop(1);
    }
    return d;
}

// The name parameter of a Content-Type that GMime could not read (a type
// without its subtype, "application-x-gzip; name=…"): its parameters are
// still there, as other mail programs read them.
QString nameAusTyp(GMimeObject* o) {
    const QByteArray wert = ersterKopf(o, "Content-Type");
    const qsizetype semikolon = wert.indexOf(';');
    if (semikolon < 0) return {};
    Ref<GMimeParamList> liste(g_mime_param_list_parse(nullptr, wert.mid(semikolon + 1).constData()));
    GMimeParam* p = liste.p ? g_mime_param_list_get_parameter(liste.p, "name") : nullptr;
    return p ? utf8(g_mime_param_get_value(p)).trimmed() : QString();
}

// A text part without a charset is UTF-8 when it reads as such, else ANSI.
QString text(GMimePart* teil, GMimeStream* mail) {
    const QByteArray roh = inhalt(teil, mail);
    const char* cs = g_mime_object_get_content_type_parameter(GMIME_OBJECT(teil), "charset");
    if (cs && *cs) {
        if (auto s = inZeichensatz(roh, QByteArray(cs))) return *s;
        if (char* t = GMIME_IS_TEXT_PART(teil) ? g_mime_text_part_get_text(GMIME_TEXT_PART(teil)) : nullptr) {
            const QString s = QString::fromUtf8(t);
            g_free(t);
            return s;
        }
    }
    QStringDecoder utf(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf.decode(roh);
    return utf.hasError() ? platform::text::fromAnsi(roh) : s;
}

// A Content-Type GMime cannot read that still names HTML ("<html>"): the
// part is the mail's HTML text, as mail programs show it.
bool htmlGetippt(GMimeObject* o) {
    QByteArray wert = ersterKopf(o, "Content-Type");
    if (const qsizetype semikolon = wert.indexOf(';'); semikolon >= 0) wert.truncate(semikolon);
    wert = wert.trimmed();
    if (wert.startsWith('<') && wert.endsWith('>')) wert = wert.mid(1, wert.size() - 2).trimmed();
    return wert.compare("html", Qt::CaseInsensitive) == 0;
}

QString endungFuer(GMimeContentType* typ) {
    char* mt = g_mime_content_type_get_mime_type(typ);
    const QString name = utf8(mt).toLower();
    g_free(mt);
    // The mime database says .vcs; calendar programs open .ics.
    if (name == QLatin1String("text/calendar")) return QStringLiteral(".ics");
    const QString endung = QMimeDatabase().mimeTypeForName(name).preferredSuffix();
    return endung.isEmpty() ? QStringLiteral(".dat") : QLatin1Char('.') + endung;
}

// One piece of the mail's text as the reader meets it: a text part, or a
// multipart/alternative that gives the same text in several forms.
struct Stueck {
    QString text;  // the plain form; empty when there is none
    QString html;  // the HTML form; empty when there is none
    bool hatText = false;
    bool hatHtml = false;
};

QString alsHtml(const QString& text) {
    return QStringLiteral("<div style=\"white-space: pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</div>");
}

// The pieces one after the other, as a mail program shows them: the plain
// texts joined, and, when any piece is HTML, the whole as HTML with the
// plain pieces set in.
Stueck verbinden(const QList<Stueck>& stuecke) {
    if (stuecke.size() == 1) return stuecke.front();
    Stueck s;
    for (const Stueck& t : stuecke) s.hatHtml = s.hatHtml || t.hatHtml;
    for (const Stueck& t : stuecke) {
        // An empty text part beside others (some programs add one) adds nothing.
        if (t.text.trimmed().isEmpty() && t.html.trimmed().isEmpty()) continue;
        if (t.hatText) {
            if (!s.text.isEmpty() && !s.text.endsWith(QLatin1Char('\n'))) s.text += QStringLiteral("\r\n");
            s.text += t.text;
            s.hatText = true;
        }
        if (s.hatHtml) s.html += t.hatHtml ? t.html : alsHtml(t.text);
    }
    return s;
}

struct Warnung {
    gint64 offset;
    GMimeParserWarning art;
};

bool base64Buchstabe(guint8 c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

struct Sammler {
    MailItem& m;
    GMimeStream* mail;   // the whole mail, for the bounds of its parts
    bool crlf;           // its lines end in CR LF
    bool abgeschnitten;  // the mail ends inside a part (its closing boundary missing, or cut off)

    // Whether the part's bytes are all there. Only a part the mail ends in
    // can lack any: it is whole when its content decodes whole (a closing
    // boundary missing after it costs nothing), cut when the mail broke off
    // inside it - in the middle of a line, inside a base64 group, or after
    // the soft break of a quoted-printable line.
    bool ganz(GMimePart* teil) const {
        if (!abgeschnitten || !GMIME_IS_STREAM_MEM(mail)) return true;
        GMimeDataWrapper* w = g_mime_part_get_content(teil);
        GMimeStream* q = w ? g_mime_data_wrapper_get_stream(w) : nullptr;
        if (!q || q->bound_start < 0) return true;
        const GByteArray* roh = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mail));
        const gint64 n = roh->len;
        const gint64 ende = q->bound_end < 0 ? n : std::min<gint64>(q->bound_end, n);
        for (gint64 i = ende; i < n; ++i)
            if (!g_ascii_isspace(roh->data[i])) return true;
        const bool zeilenende = n > 0 && roh->data[n - 1] == '\n';
        gint64 letztes = ende - 1;  // the last byte that is no blank
        while (letztes >= q->bound_start && g_ascii_isspace(roh->data[letztes])) --letztes;
        if (letztes < q->bound_start) return zeilenende;
        switch (g_mime_data_wrapper_get_encoding(w)) {
        case GMIME_CONTENT_ENCODING_BASE64: {
            gint64 zeichen = 0;
            for (gint64 i = q->bound_start; i <= letztes; ++i)
                if (base64Buchstabe(roh->data[i]) || roh->data[i] == '=') ++zeichen;
            // Padding is the encoder's own end.
            if (roh->data[letztes] == '=') return zeichen % 4 == 0;
            return zeilenende && zeichen % 4 == 0;
        }
        case GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE: return zeilenende && roh->data[letztes] != '=';
        default: return zeilenende;
        }
    }

    QString anhangname(const QString& name, GMimeContentType* typ) const {
        if (!name.trimmed().isEmpty()) return name;
        return QStringLiteral("Anhang%1%2").arg(m.Attachments.size() + 1).arg(endungFuer(typ));
    }

    void anhang(const QString& name, QByteArray daten, GMimeContentType* typ) {
        m.Attachments.append({anhangname(name, typ), std::move(daten)});
    }

    // A text that has no place in the bodies is kept as an attachment.
    void alsAnhang(const Stueck& s) {
        const qsizetype n = m.Attachments.size() + 1;
        if (s.hatHtml)
            m.Attachments.append({QStringLiteral("Anhang%1.html").arg(n), s.html.toUtf8()});
        else if (s.hatText)
            m.Attachments.append({QStringLiteral("Anhang%1.txt").arg(n), s.text.toUtf8()});
    }

    // The alternatives of one text: the first plain and the first HTML form
    // are it; a further form of a kind already taken is kept apart.
    Stueck alternativen(GMimeMultipart* mp) {
        Stueck s;
        for (int i = 0; i < g_mime_multipart_get_count(mp); ++i) {
            const QList<Stueck> teile = gehe(g_mime_multipart_get_part(mp, i));
            if (teile.isEmpty()) continue;
            const Stueck t = verbinden(teile);
            if (t.hatHtml && !s.hatHtml) {
                s.html = t.html;
                s.hatHtml = true;
            } else if (!t.hatHtml && t.hatText && !s.hatText) {
                s.text = t.text;
                s.hatText = true;
            } else {
                alsAnhang(t);
            }
        }
        return s;
    }

    QList<Stueck> gehe(GMimeObject* o) {
        if (GMIME_IS_MULTIPART(o)) {
            GMimeMultipart* mp = GMIME_MULTIPART(o);
            if (g_mime_content_type_is_type(g_mime_object_get_content_type(o), "multipart", "alternative")) {
                const Stueck s = alternativen(mp);
                if (!s.hatText && !s.hatHtml) return {};
                return {s};
            }
            QList<Stueck> r;
            for (int i = 0; i < g_mime_multipart_get_count(mp); ++i) r += gehe(g_mime_multipart_get_part(mp, i));
            return r;
        }
        if (GMIME_IS_MESSAGE_PART(o)) {
            // A forwarded mail is one attachment, named by its subject.
            GMimeMessage* innen = g_mime_message_part_get_message(GMIME_MESSAGE_PART(o));
            QByteArray daten;
            QString name = utf8(g_mime_object_get_content_disposition_parameter(o, "filename"));
            if (name.isEmpty()) name = utf8(g_mime_object_get_content_type_parameter(o, "name"));
            if (innen) {
                // With the line ends of the mail it came in.
                Ref<GMimeStream> mem(g_mime_stream_mem_new());
                GMimeFormatOptions* format = g_mime_format_options_clone(nullptr);
                if (crlf) g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
                g_mime_object_write_to_stream(GMIME_OBJECT(innen), format, mem.p);
                g_mime_format_options_free(format);
                daten = bytesVon(mem.p);
                if (name.isEmpty()) {
                    const QString betreff = kopfText(ersterKopf(GMIME_OBJECT(innen), "Subject"));
                    name = (betreff.isEmpty() ? QStringLiteral("Nachricht") : betreff) + QStringLiteral(".eml");
                }
            }
            anhang(name, daten, g_mime_object_get_content_type(o));
            return {};
        }
        if (!GMIME_IS_PART(o)) return {};
        GMimePart* teil = GMIME_PART(o);
        GMimeContentType* typ = g_mime_object_get_content_type(o);
        QString dateiname = utf8(g_mime_part_get_filename(teil));
        if (dateiname.isEmpty()) dateiname = nameAusTyp(o);
        const char* disp = g_mime_object_get_disposition(o);
        const bool alsDatei = (disp && g_ascii_strcasecmp(disp, "attachment") == 0) || !dateiname.isEmpty();
        const bool html = g_mime_content_type_is_type(typ, "text", "html") || htmlGetippt(o);
        // Inline plain and HTML texts are the mail's text; every other part,
        // a calendar or another text type among them, is an attachment.
        if (!alsDatei && (GMIME_IS_TEXT_PART(o) || html)) {
            Stueck s;
            if (html) {
                s.html = text(teil, mail);
                s.hatHtml = true;
                return {s};
            }
            if (g_mime_content_type_is_type(typ, "text", "plain")) {
                s.text = text(teil, mail);
                s.hatText = true;
                return {s};
            }
        }
        if (!ganz(teil)) {
            m.UnvollstaendigeAnlagen << anhangname(dateiname, typ);
            return {};
        }
        anhang(dateiname, inhalt(teil, mail), typ);
        return {};
    }
};

struct Optionen {
    GMimeParserOptions* p = g_mime_parser_options_new();
    ~Optionen() { g_mime_parser_options_free(p); }
};

struct Geparst {
    explicit Geparst(const QByteArray& roh)
        : strom(g_mime_stream_mem_new_with_buffer(roh.constData(), static_cast<size_t>(roh.size()))),
          parser(g_mime_parser_new_with_stream(strom.p)) {
        g_mime_parser_options_set_warning_callback(optionen.p, &Geparst::warnung, this);
        msg.p = g_mime_parser_construct_message(parser.p, optionen.p);
    }
    Geparst(const Geparst&) = delete;
    Geparst& operator=(const Geparst&) = delete;
    bool hat(GMimeParserWarning art) const {
        return std::any_of(warnungen.begin(), warnungen.end(), [&](const Warnung& w) { return w.art == art; });
    }
    static void warnung(gint64 offset, GMimeParserWarning art, const gchar*, gpointer selbst) {
        static_cast<Geparst*>(selbst)->warnungen.push_back({offset, art});
    }
    Optionen optionen;  // first in, last out: the parse refers to it
    std::vector<Warnung> warnungen;
    Ref<GMimeStream> strom;
    Ref<GMimeParser> parser;
    Ref<GMimeMessage> msg{nullptr};
};

}  // namespace

bool mailLesen(const QByteArray& datei, MailItem& m, QString& grund) {
    gmimeStarten();
    if (std::all_of(datei.begin(), datei.end(), [](char c) { return g_ascii_isspace(c); })) {
        grund = QStringLiteral("leere Datei");
        return false;
    }
    // The headers measured and mended before GMime reads them once.
    Vorlauf vorlauf = vorlaufen(datei);
    if (!vorlauf.grund.isEmpty()) {
        grund = vorlauf.grund;
        return false;
    }
    const QByteArray roh = vorlauf.gefasst.isEmpty() ? datei : std::move(vorlauf.gefasst);
    const Geparst g(roh);
    // GMime gives up nesting past its bound; what it read of such a mail is
    // not the mail.
    if (!g.msg.p) {
        grund = QStringLiteral("keine Mail");
        return false;
    }
    if (g.hat(GMIME_CRIT_NESTING_OVERFLOW)) {
        grund = QStringLiteral("zu tief verschachtelte Teile");
        return false;
    }
    GMimeStream* strom = g.strom.p;

    GMimeObject* kopf = GMIME_OBJECT(g.msg.p);
    m.Subject = kopfText(ersterKopf(kopf, "Subject"));
    m.SentOn = datumVon(ersterKopf(kopf, "Date"));
    const QByteArray rcv = ersterKopf(kopf, "Received");
    if (const qsizetype semikolon = rcv.lastIndexOf(';'); semikolon >= 0)
        m.ReceivedTime = datumVon(rcv.mid(semikolon + 1));

    // A value that gives no mailbox is kept as it stands rather than lost.
    const Adressen von = adressenAus(kopf, "From");
    std::vector<InternetAddress*> absender;
    mailboxen(von.liste.p, absender);
    if (!absender.empty()) {
        m.SenderEmailAddress = adresse(absender.front());
        const QString name = utf8(internet_address_get_name(absender.front())).trimmed();
        m.SenderName = name.isEmpty() ? m.SenderEmailAddress : name;
    } else {
        m.SenderName = m.SenderEmailAddress = von.roh;
    }
    const Adressen an = adressenAus(kopf, "To"), cc = adressenAus(kopf, "Cc"), bcc = adressenAus(kopf, "Bcc"),
                   antwort = adressenAus(kopf, "Reply-To");
    const auto zeile = [](const Adressen& a) {
        const QString z = anzeigeZeile(a.liste.p);
        return z.isEmpty() ? a.roh : z;
    };
    m.To = zeile(an);
    m.CC = zeile(cc);
    m.Recipients = adressen(an.liste.p) + adressen(cc.liste.p) + adressen(bcc.liste.p);
    const QStringList antworten = adressen(antwort.liste.p);
    m.ReplyAddress = antworten.isEmpty() ? m.SenderEmailAddress : antworten.front();

    if (GMimeObject* teil = g_mime_message_get_mime_part(g.msg.p)) {
        const qsizetype lf = roh.indexOf('\n');
        Sammler s{m, strom, lf > 0 && roh[lf - 1] == '\r', g.hat(GMIME_WARN_TRUNCATED_MESSAGE)};
        const QList<Stueck> stuecke = s.gehe(teil);
        if (!stuecke.isEmpty()) {
            const Stueck b = verbinden(stuecke);
            m.Body = b.text;
            m.HTMLBody = b.html;
        }
    }
    return true;
}

}  // namespace platform::mailstore::detail
