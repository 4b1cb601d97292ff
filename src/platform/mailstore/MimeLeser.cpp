// GMime first: its GIO headers must not meet Qt's keyword macros.
#include <gmime/gmime.h>

#include "platform/mailstore/MimeLeser.h"

#include <QMimeDatabase>
#include <QStringDecoder>
#include <mutex>

#include "platform/mailstore/MailStore.h"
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
};

QString utf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

QDateTime zeitVon(GDateTime* dt) {
    if (!dt) return {};
    return QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(dt)).toLocalTime();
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

QString adresse(InternetAddress* a) {
    return utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
}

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

QByteArray inhalt(GMimePart* teil) {
    GMimeDataWrapper* w = g_mime_part_get_content(teil);
    if (!w) return {};
    Ref<GMimeStream> mem(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(w, mem.p) < 0) return {};
    GByteArray* b = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.p));
    return QByteArray(reinterpret_cast<const char*>(b->data), static_cast<qsizetype>(b->len));
}

// A text part without a charset is UTF-8 when it reads as such, else ANSI.
QString text(GMimePart* teil) {
    const QByteArray roh = inhalt(teil);
    const char* cs = g_mime_object_get_content_type_parameter(GMIME_OBJECT(teil), "charset");
    if (cs && *cs) {
        const QByteArray name = QByteArray(cs).trimmed().toLower();
        if (name == "iso-8859-1" || name == "windows-1252" || name == "us-ascii" || name == "latin1")
            return platform::text::fromAnsi(roh);
        QStringDecoder dec(name.constData());
        if (dec.isValid()) return dec.decode(roh);
        if (char* t = g_mime_text_part_get_text(GMIME_TEXT_PART(teil))) {
            const QString s = QString::fromUtf8(t);
            g_free(t);
            return s;
        }
    }
    QStringDecoder utf(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf.decode(roh);
    return utf.hasError() ? platform::text::fromAnsi(roh) : s;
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

struct Sammler {
    MailItem& m;

    void anhang(QString name, QByteArray daten, GMimeContentType* typ) {
        if (name.trimmed().isEmpty())
            name = QStringLiteral("Anhang%1%2").arg(m.Attachments.size() + 1).arg(endungFuer(typ));
        m.Attachments.append({name, std::move(daten)});
    }

    // A text that has no place in the bodies is kept as an attachment.
    void alsAnhang(const Stueck& s) {
        const qsizetype n = m.Attachments.size() + 1;
        if (s.hatHtml) m.Attachments.append({QStringLiteral("Anhang%1.html").arg(n), s.html.toUtf8()});
        else if (s.hatText) m.Attachments.append({QStringLiteral("Anhang%1.txt").arg(n), s.text.toUtf8()});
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
            if (innen) {
                Ref<GMimeStream> mem(g_mime_stream_mem_new());
                g_mime_object_write_to_stream(GMIME_OBJECT(innen), nullptr, mem.p);
                GByteArray* b = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.p));
                daten = QByteArray(reinterpret_cast<const char*>(b->data), static_cast<qsizetype>(b->len));
                if (name.isEmpty()) {
                    const QString betreff = utf8(g_mime_message_get_subject(innen)).trimmed();
                    name = (betreff.isEmpty() ? QStringLiteral("Nachricht") : betreff) + QStringLiteral(".eml");
                }
            }
            anhang(name, daten, g_mime_object_get_content_type(o));
            return {};
        }
        if (!GMIME_IS_PART(o)) return {};
        GMimePart* teil = GMIME_PART(o);
        GMimeContentType* typ = g_mime_object_get_content_type(o);
        const QString dateiname = utf8(g_mime_part_get_filename(teil));
        const char* disp = g_mime_object_get_disposition(o);
        const bool alsDatei = (disp && g_ascii_strcasecmp(disp, "attachment") == 0) || !dateiname.isEmpty();
        // Inline plain and HTML texts are the mail's text; every other part,
        // a calendar or another text type among them, is an attachment.
        if (!alsDatei && GMIME_IS_TEXT_PART(o)) {
            Stueck s;
            if (g_mime_content_type_is_type(typ, "text", "html")) {
                s.html = text(teil);
                s.hatHtml = true;
                return {s};
            }
            if (g_mime_content_type_is_type(typ, "text", "plain")) {
                s.text = text(teil);
                s.hatText = true;
                return {s};
            }
        }
        anhang(dateiname, inhalt(teil), typ);
        return {};
    }
};

}  // namespace

bool mailLesen(const QByteArray& roh, MailItem& m, QString& grund) {
    gmimeStarten();
    if (roh.trimmed().isEmpty()) {
        grund = QStringLiteral("leere Datei");
        return false;
    }
    Ref<GMimeStream> strom(
        g_mime_stream_mem_new_with_buffer(roh.constData(), static_cast<size_t>(roh.size())));
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(strom.p));
    Ref<GMimeMessage> msg(g_mime_parser_construct_message(parser.p, nullptr));
    if (!msg.p) {
        grund = QStringLiteral("keine Mail");
        return false;
    }

    m.Subject = utf8(g_mime_message_get_subject(msg.p));
    m.SentOn = zeitVon(g_mime_message_get_date(msg.p));
    if (const char* rcv = g_mime_object_get_header(GMIME_OBJECT(msg.p), "Received")) {
        const QByteArray r(rcv);
        const int semikolon = r.lastIndexOf(';');
        if (semikolon >= 0) {
            if (GDateTime* dt = g_mime_utils_header_decode_date(r.mid(semikolon + 1).trimmed().constData())) {
                m.ReceivedTime = zeitVon(dt);
                g_date_time_unref(dt);
            }
        }
    }

    std::vector<InternetAddress*> von;
    mailboxen(g_mime_message_get_from(msg.p), von);
    if (!von.empty()) {
        m.SenderEmailAddress = adresse(von.front());
        const QString name = utf8(internet_address_get_name(von.front())).trimmed();
        m.SenderName = name.isEmpty() ? m.SenderEmailAddress : name;
    }
    m.To = anzeigeZeile(g_mime_message_get_to(msg.p));
    m.CC = anzeigeZeile(g_mime_message_get_cc(msg.p));
    m.Recipients = adressen(g_mime_message_get_to(msg.p)) + adressen(g_mime_message_get_cc(msg.p)) +
                   adressen(g_mime_message_get_bcc(msg.p));
    const QStringList antwort = adressen(g_mime_message_get_reply_to(msg.p));
    m.ReplyAddress = antwort.isEmpty() ? m.SenderEmailAddress : antwort.front();

    if (GMimeObject* teil = g_mime_message_get_mime_part(msg.p)) {
        Sammler s{m};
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
