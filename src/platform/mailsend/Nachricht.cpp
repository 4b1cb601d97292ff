// The message as MIME, built with GMime.
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>
#include <gmime/gmime.h>
#include <mutex>

#include "platform/mailsend/Mapi.h"
#include "platform/text/Error.h"

namespace platform::mailsend {

namespace {

void gmimeStarten() {
    static std::once_flag einmal;
    std::call_once(einmal, [] { g_mime_init(); });
}

template <typename T>
struct Ref {
    T* p;
    explicit Ref(T* x) : p(x) {}
    ~Ref() {
        if (p) g_object_unref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

QByteArray inhaltLesen(const Entwurf::Anlage& a) {
    QFile f(a.pfad);
    if (!QFileInfo(a.pfad).isFile())
        throw Error(err::AnlageFehlt, QStringLiteral("Die Anlage %1 wurde nicht gefunden.").arg(a.pfad));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(err::AnlageUnlesbar, QStringLiteral("Die Anlage %1 kann nicht gelesen werden.").arg(a.pfad));
    QByteArray d = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw Error(err::AnlageUnlesbar, QStringLiteral("Die Anlage %1 kann nicht gelesen werden.").arg(a.pfad));
    return d;
}

// The text goes as UTF-8 bytes under the label utf-8. (GMime's set_text
// would convert to the smallest charset that holds the text, ISO-8859-1 for
// most German texts, and a later label would no longer match the bytes.)
GMimeObject* textteil(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QByteArray bytes = t.toUtf8();
    GMimeTextPart* teil = g_mime_text_part_new_with_subtype("plain");
    Ref<GMimeStream> strom(g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    Ref<GMimeDataWrapper> huelle(g_mime_data_wrapper_new_with_stream(strom.p, GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(teil), huelle.p);
    g_mime_text_part_set_charset(teil, "utf-8");
    g_mime_object_encode(GMIME_OBJECT(teil), GMIME_ENCODING_CONSTRAINT_7BIT);
    return GMIME_OBJECT(teil);
}

// A parameter in the form of RFC 2231 (UTF-8, percent escapes), in pieces
// of at most 60 characters, each on a line of its own.
QByteArray parameter2231(const char* name, const QString& wert) {
    static const QByteArray frei("!#$&+-.^_`|~");
    QList<QByteArray> stuecke{QByteArray("UTF-8''")};
    for (const char c : wert.toUtf8()) {
        const uchar u = static_cast<uchar>(c);
        const bool roh = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || frei.contains(c);
        const QByteArray zeichen =
            roh ? QByteArray(1, c) : "%" + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        if (stuecke.back().size() + zeichen.size() > 60) stuecke.append(QByteArray());
        stuecke.back() += zeichen;
    }
    if (stuecke.size() == 1) return "\n\t" + QByteArray(name) + "*=" + stuecke[0];
    QByteArray aus;
    for (qsizetype i = 0; i < stuecke.size(); ++i)
        aus += (i > 0 ? ";" : "") + ("\n\t" + QByteArray(name) + "*" + QByteArray::number(i) + "*=") + stuecke[i];
    return aus;
}

GMimeObject* anlageteil(const Entwurf::Anlage& a, const QByteArray& daten) {
    static const QMimeDatabase typen;
    const QString typ = typen.mimeTypeForFile(a.name, QMimeDatabase::MatchExtension).name();
    const QStringList teile = typ.split(QLatin1Char('/'));
    const bool ok = teile.size() == 2 && !teile[0].isEmpty() && !teile[1].isEmpty();
    const QByteArray haupt = ok ? teile[0].toUtf8() : QByteArray("application");
    const QByteArray unter = ok ? teile[1].toUtf8() : QByteArray("octet-stream");
    GMimePart* teil = g_mime_part_new_with_type(haupt.constData(), unter.constData());
    g_mime_object_set_disposition(GMIME_OBJECT(teil), GMIME_DISPOSITION_ATTACHMENT);
    const QString name = kopfwert(a.name);
    g_mime_part_set_filename(teil, name.toUtf8().constData());
    Ref<GMimeStream> strom(g_mime_stream_mem_new_with_buffer(daten.constData(), static_cast<size_t>(daten.size())));
    Ref<GMimeDataWrapper> huelle(g_mime_data_wrapper_new_with_stream(strom.p, GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(teil, huelle.p);
    g_mime_part_set_content_encoding(teil, GMIME_CONTENT_ENCODING_BASE64);
    // GMime quotes a plain ASCII name as it is, and readers decode a "=?"
    // inside quotes as encoded words: such a name goes in the form of
    // RFC 2231, which every reader takes literally.
    if (name.contains(QLatin1String("=?"))) {
        GMimeHeaderList* koepfe = g_mime_object_get_header_list(GMIME_OBJECT(teil));
        g_mime_header_set_raw_value(g_mime_header_list_get_header(koepfe, "Content-Type"),
                                    (" " + haupt + "/" + unter + ";" + parameter2231("name", name) + "\n").constData());
        g_mime_header_set_raw_value(g_mime_header_list_get_header(koepfe, "Content-Disposition"),
                                    (" attachment;" + parameter2231("filename", name) + "\n").constData());
    }
    return GMIME_OBJECT(teil);
}

// A subject holding "=?" could be read as encoded words, and every reader
// would show what they decode to: it goes as encoded words itself, base64
// of its UTF-8 in pieces of whole characters, one word a line (68
// characters each, within RFC 2047's 75).
QByteArray alsKodierteWoerter(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray aus;
    for (qsizetype i = 0; i < utf8.size();) {
        // 42 bytes: "Subject: " and the first word stay within 78 characters.
        qsizetype n = std::min<qsizetype>(42, utf8.size() - i);
        while (i + n < utf8.size() && n > 1 && (static_cast<uchar>(utf8[i + n]) & 0xC0) == 0x80) --n;
        aus += " =?UTF-8?B?" + utf8.mid(i, n).toBase64() + "?=\n";
        i += n;
    }
    return aus;
}

}  // namespace

QString kopfwert(const QString& wert) {
    QString aus;
    aus.reserve(wert.size());
    bool vorher = false;
    for (const QChar c : wert) {
        const char16_t u = c.unicode();
        // C0 and C1 controls, the line and paragraph separators and the bidi
        // overrides: a receiver would break the line there or show the text
        // in another order than it has.
        const bool steuer = u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 ||
                            (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        if (!steuer)
            aus += c;
        else if (!vorher)
            aus += QLatin1Char(' ');
        vorher = steuer;
    }
    return aus;
}

QByteArray nachrichtBauen(const Entwurf& e) {
    gmimeStarten();
    // Every file first: a missing one fails before anything is built.
    QList<QByteArray> daten;
    for (const Entwurf::Anlage& a : e.anlagen) daten << inhaltLesen(a);

    Ref<GMimeMessage> m(g_mime_message_new(TRUE));
    g_mime_message_add_mailbox(m.p, GMIME_ADDRESS_TYPE_FROM, nullptr, kopfwert(e.absender).toUtf8().constData());
    for (const QString& an : e.empfaenger)
        g_mime_message_add_mailbox(m.p, GMIME_ADDRESS_TYPE_TO, nullptr, kopfwert(an).toUtf8().constData());
    const QString betreff = kopfwert(e.betreff);
    g_mime_message_set_subject(m.p, betreff.toUtf8().constData(), "utf-8");
    // GMime writes a run of characters outside ASCII as one encoded word,
    // however long (168 characters for a Japanese subject); RFC 2047 allows
    // 75: such a subject goes in words of our own too.
    const bool ausserhalbAscii =
        std::any_of(betreff.cbegin(), betreff.cend(), [](QChar c) { return c.unicode() >= 0x80; });
    if (ausserhalbAscii || betreff.contains(QLatin1String("=?")))
        g_mime_header_set_raw_value(
            g_mime_header_list_get_header(g_mime_object_get_header_list(GMIME_OBJECT(m.p)), "Subject"),
            alsKodierteWoerter(betreff).constData());
    GDateTime* jetzt = g_date_time_new_now_local();
    g_mime_message_set_date(m.p, jetzt);
    g_date_time_unref(jetzt);
    const QByteArray domain = e.absender.mid(e.absender.indexOf(QLatin1Char('@')) + 1).toUtf8();
    char* id = g_mime_utils_generate_message_id(domain.isEmpty() ? "localhost" : domain.constData());
    g_mime_message_set_message_id(m.p, id);
    g_free(id);

    GMimeObject* text = textteil(e.text);
    if (e.anlagen.isEmpty()) {
        g_mime_message_set_mime_part(m.p, text);
        g_object_unref(text);
    } else {
        Ref<GMimeMultipart> gemischt(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(gemischt.p, text);
        g_object_unref(text);
        for (qsizetype i = 0; i < e.anlagen.size(); ++i) {
            GMimeObject* a = anlageteil(e.anlagen[i], daten[i]);
            g_mime_multipart_add(gemischt.p, a);
            g_object_unref(a);
        }
        g_mime_message_set_mime_part(m.p, GMIME_OBJECT(gemischt.p));
    }

    GMimeFormatOptions* format = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
    g_mime_format_options_set_param_encoding_method(format, GMIME_PARAM_ENCODING_METHOD_RFC2231);
    Ref<GMimeStream> aus(g_mime_stream_mem_new());
    const ssize_t n = g_mime_object_write_to_stream(GMIME_OBJECT(m.p), format, aus.p);
    g_mime_format_options_free(format);
    if (n < 0) throw Error(err::Fehlschlag, QStringLiteral("Die Nachricht konnte nicht zusammengestellt werden."));
    GByteArray* b = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(aus.p));
    return QByteArray(reinterpret_cast<const char*>(b->data), static_cast<qsizetype>(b->len));
}

}  // namespace platform::mailsend
