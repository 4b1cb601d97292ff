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
    const QString name = utf8(mt);
    g_free(mt);
    const QString endung = QMimeDatabase().mimeTypeForName(name).preferredSuffix();
    return endung.isEmpty() ? QStringLiteral(".dat") : QLatin1Char('.') + endung;
}

struct Sammler {
    MailItem& m;
    bool textGefunden = false;
    bool htmlGefunden = false;

    void anhang(QString name, QByteArray daten, GMimeContentType* typ) {
        if (name.trimmed().isEmpty())
            name = QStringLiteral("Anhang%1%2").arg(m.Attachments.size() + 1).arg(endungFuer(typ));
        m.Attachments.append({name, std::move(daten)});
    }

    void gehe(GMimeObject* o) {
        if (GMIME_IS_MULTIPART(o)) {
            GMimeMultipart* mp = GMIME_MULTIPART(o);
            for (int i = 0; i < g_mime_multipart_get_count(mp); ++i) gehe(g_mime_multipart_get_part(mp, i));
            return;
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
            return;
        }
        if (!GMIME_IS_PART(o)) return;
        GMimePart* teil = GMIME_PART(o);
        GMimeContentType* typ = g_mime_object_get_content_type(o);
        const QString dateiname = utf8(g_mime_part_get_filename(teil));
        const char* disp = g_mime_object_get_disposition(o);
        const bool alsAnhang = (disp && g_ascii_strcasecmp(disp, "attachment") == 0) || !dateiname.isEmpty();
        if (!alsAnhang && GMIME_IS_TEXT_PART(o)) {
            // The first plain and the first HTML text are the bodies; further
            // unnamed inline texts are left out.
            if (g_mime_content_type_is_type(typ, "text", "html")) {
                if (!htmlGefunden) m.HTMLBody = text(teil);
                htmlGefunden = true;
            } else if (g_mime_content_type_is_type(typ, "text", "plain")) {
                if (!textGefunden) m.Body = text(teil);
                textGefunden = true;
            }
            return;
        }
        anhang(dateiname, inhalt(teil), typ);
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
        s.gehe(teil);
    }
    return true;
}

}  // namespace platform::mailstore::detail
