// Delivery over SMTP with libcurl.
#include <cstring>
#include <curl/curl.h>
#include <mutex>

#include "platform/mailsend/Mapi.h"
#include "platform/text/Error.h"
#include "platform/ui/LangeArbeit.h"

namespace platform::mailsend {

namespace {

// Read position in a mail that belongs to the caller. The bytes are not copied, so they must
// outlive the transfer; pos stays between 0 and their size.
struct Lesen {
    const QByteArray* daten;
    qsizetype pos = 0;
};

// Read callback of libcurl: copies the next piece and moves pos on. With a buffer of 16384 bytes a
// mail of 40000 goes out as 16384, 16384 and 7232; a further call returns 0, which libcurl takes
// as the end of the data.
size_t liefern(char* puffer, size_t groesse, size_t anzahl, void* nutzer) {
    auto* l = static_cast<Lesen*>(nutzer);
    const size_t rest = static_cast<size_t>(l->daten->size() - l->pos);
    const size_t n = std::min(rest, groesse * anzahl);
    std::memcpy(puffer, l->daten->constData() + l->pos, n);
    l->pos += static_cast<qsizetype>(n);
    return n;
}

// Owns the recipient list. libcurl keeps only the pointer it is given, so the list has to live
// until the transfer is over.
struct Liste {
    curl_slist* p = nullptr;
    ~Liste() { curl_slist_free_all(p); }
};

// Owns the easy handle, which is null when curl_easy_init failed; smtpUebertragen checks for that
// before setting options.
struct Griff {
    CURL* p = curl_easy_init();
    ~Griff() {
        if (p) curl_easy_cleanup(p);
    }
};

// Takes the easy handle out of the multi handle before cleaning up the latter, on each way out of
// uebertragen. The easy handle itself still belongs to Griff, since its reply code is read
// afterwards.
struct Multi {
    CURLM* p = curl_multi_init();
    CURL* griff = nullptr;
    ~Multi() {
        if (griff) curl_multi_remove_handle(p, griff);
        if (p) curl_multi_cleanup(p);
    }
};

// Brackets only around checked addresses: nothing of the mail reaches a
// command line.
QByteArray spitz(const QString& adresse) { return "<" + adresse.toUtf8() + ">"; }

// Called by the library at least once a second while it waits on the
// server: a cancelled send ends here.
int fortschritt(void* nutzer, curl_off_t, curl_off_t, curl_off_t gesamt, curl_off_t gesendet) {
    auto* f = static_cast<ui::Fortschritt*>(nutzer);
    // A value other than 0 makes libcurl stop the transfer with CURLE_ABORTED_BY_CALLBACK.
    if (f->abgebrochen()) return 1;
    // The total is 0 as long as libcurl does not know the upload size, and then there is no share
    // to report.
    if (gesamt > 0) f->melde(gesendet, gesamt);
    return 0;
}

// Runs the transfer, looking at the cancel wish between short waits on the
// socket, so "Abbrechen" ends even a server that never answers at once.
CURLcode uebertragen(CURL* c, ui::Fortschritt* f) {
    // Without a progress object there is no cancel wish to look at, so the blocking call is
    // enough.
    if (!f) return curl_easy_perform(c);
    Multi m;
    if (!m.p || curl_multi_add_handle(m.p, c) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    // Set only after the handle was added, so that the destructor does not remove one that never
    // got in.
    m.griff = c;
    for (;;) {
        int laufend = 0;
        if (curl_multi_perform(m.p, &laufend) != CURLM_OK) return CURLE_SEND_ERROR;
        // No running transfer means it has ended, well or badly; the outcome is only in the
        // message queue, not in the return value of curl_multi_perform.
        if (!laufend) {
            int rest = 0;
            while (CURLMsg* msg = curl_multi_info_read(m.p, &rest))
                if (msg->msg == CURLMSG_DONE) return msg->data.result;
            return CURLE_SEND_ERROR;
        }
        // Gives the same code as a stop from fortschritt, so smtpUebertragen has one test for both
        // ways of cancelling.
        if (f->abgebrochen()) return CURLE_ABORTED_BY_CALLBACK;
        // Returns early when the socket has something to do, otherwise after 100 ms; that bounds
        // how long a cancel wish waits here.
        curl_multi_poll(m.p, nullptr, 0, 100, nullptr);
    }
}

}  // namespace

// A type of its own, so a caller can catch the user's cancel apart from a failed delivery.
Uebertragungsabbruch::Uebertragungsabbruch() : Error(err::Abbruch, QStringLiteral("Der Versand wurde abgebrochen")) {}

void anmeldungPruefen(const Postausgang& p) {
    // A password never crosses the network in the clear: "Keine" is for a
    // server that takes mail without login.
    if (p.verschluesselung == Verschluesselung::Keine && !p.benutzer.isEmpty())
        throw Error(err::Anmeldung,
                    QStringLiteral("Eine Anmeldung als %1 am Postausgangsserver %2 ohne Verschlüsselung wird nicht "
                                   "durchgeführt, weil das Kennwort offen übertragen würde. In Archiv.ini [SMTP] "
                                   "gehört zu einem Benutzer Verschluesselung=STARTTLS oder TLS")
                        .arg(p.benutzer, p.server));
}

// Runs smtpUebertragen behind a progress dialog. The lambda holds the arguments by reference, so
// it may run only while this call is still active.
void smtpSenden(const Postausgang& p, const QStringList& empfaenger, const QByteArray& nachricht, QWidget* eltern) {
    // Checked before the dialog shows: these need no server.
    anmeldungPruefen(p);
    ui::LangeArbeitOptionen o;
    o.eltern = eltern;
    o.titel = QStringLiteral("Mail-Versand");
    o.text = QStringLiteral("Die Mail wird an den Postausgangsserver %1 übergeben …").arg(p.server);
    ui::langeArbeit(o, [&](ui::Fortschritt& f) { smtpUebertragen(p, empfaenger, nachricht, &f); });
}

void smtpUebertragen(const Postausgang& p, const QStringList& empfaenger, const QByteArray& nachricht,
                     ui::Fortschritt* f) {
    // libcurl's global setup has to come before its first handle and should happen once; call_once
    // also holds back a second thread until it is done.
    static std::once_flag einmal;
    std::call_once(einmal, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const QString wo = QStringLiteral("%1:%2").arg(p.server).arg(p.portOderStandard());
    // Repeated here because this function can also be called directly, without smtpSenden and its
    // dialog.
    anmeldungPruefen(p);
    if (p.server.isEmpty()) throw Error(err::Anmeldung, QStringLiteral("Es ist kein Postausgangsserver eingerichtet."));
    // A server name is a host name or an address, nothing a URL could read otherwise.
    for (QChar c : p.server)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char(':') ||
              c == QLatin1Char('[') || c == QLatin1Char(']')))
            throw Error(err::Anmeldung,
                        QStringLiteral("Der Name des Postausgangsservers „%1“ ist ungültig.").arg(p.server));
    if (!adresseGueltig(p.absender))
        throw Error(err::Anmeldung,
                    QStringLiteral("Die Absenderadresse „%1“ ist keine gültige Mailadresse.").arg(p.absender));
    if (empfaenger.isEmpty()) throw Error(err::Empfaenger, QStringLiteral("Es ist kein Empfänger angegeben."));
    // Every recipient is checked before a connection is opened, so one bad address stops the mail
    // for all of them rather than after a part was accepted.
    for (const QString& a : empfaenger)
        if (!adresseGueltig(a))
            throw Error(err::Empfaenger, QStringLiteral("Der Empfänger „%1“ ist keine gültige Mailadresse.").arg(a));

    // Declared before the list and the read position, so the handle is released last, after
    // uebertragen has detached it from the multi handle.
    Griff c;
    if (!c.p) throw Error(err::Fehlschlag, QStringLiteral("Der Mailversand kann nicht gestartet werden."));
    // Tls speaks encrypted from the first byte (smtps). StartTls opens as plain smtp and is
    // upgraded by CURLOPT_USE_SSL below.
    const bool tls = p.verschluesselung == Verschluesselung::Tls;
    const QByteArray url =
        (tls ? "smtps://" : "smtp://") + p.server.toUtf8() + ":" + QByteArray::number(p.portOderStandard());
    curl_easy_setopt(c.p, CURLOPT_URL, url.constData());
    curl_easy_setopt(c.p, CURLOPT_PROTOCOLS_STR, tls ? "smtps" : "smtp");
    // SMTP goes straight to the server, whatever proxy the environment names.
    curl_easy_setopt(c.p, CURLOPT_PROXY, "");
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c.p, CURLOPT_NOSIGNAL, 1L);
    // Up to the server's greeting; then each reply may take a minute, and a
    // large mail on a slow line goes on as long as it moves.
    curl_easy_setopt(c.p, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c.p, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    // Less than 1 byte a second over 60 seconds ends the transfer with CURLE_OPERATION_TIMEDOUT,
    // reported below as a server that does not answer.
    curl_easy_setopt(c.p, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c.p, CURLOPT_LOW_SPEED_TIME, 60L);
    // libcurl calls no progress function unless NOPROGRESS is switched off. The object behind f
    // must live until uebertragen returns.
    if (f) {
        curl_easy_setopt(c.p, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c.p, CURLOPT_XFERINFOFUNCTION, fortschritt);
        curl_easy_setopt(c.p, CURLOPT_XFERINFODATA, f);
    }
    // CURLUSESSL_ALL makes encryption a condition: a server without STARTTLS ends in
    // CURLE_USE_SSL_FAILED. The weaker CURLUSESSL_TRY would go on in the clear, login included.
    if (p.verschluesselung == Verschluesselung::StartTls)
        curl_easy_setopt(c.p, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    const QByteArray ca = p.zertifikat.toUtf8();
    // Without an entry the option stays unset and libcurl checks against its default certificates.
    if (!ca.isEmpty()) curl_easy_setopt(c.p, CURLOPT_CAINFO, ca.constData());
    const QByteArray benutzer = p.benutzer.toUtf8();
    const QByteArray kennwort = p.kennwort.toUtf8();
    // An empty user name means delivery without login; a password stored alone is then not used.
    if (!benutzer.isEmpty()) {
        curl_easy_setopt(c.p, CURLOPT_USERNAME, benutzer.constData());
        curl_easy_setopt(c.p, CURLOPT_PASSWORD, kennwort.constData());
    }
    const QByteArray von = spitz(p.absender);
    curl_easy_setopt(c.p, CURLOPT_MAIL_FROM, von.constData());
    Liste an;
    // curl_slist_append copies the text, so the temporary address may go. The list is passed on as
    // a pointer and must stay until the transfer has ended.
    for (const QString& a : empfaenger) an.p = curl_slist_append(an.p, spitz(a).constData());
    curl_easy_setopt(c.p, CURLOPT_MAIL_RCPT, an.p);
    Lesen l{&nachricht};
    curl_easy_setopt(c.p, CURLOPT_READFUNCTION, liefern);
    curl_easy_setopt(c.p, CURLOPT_READDATA, &l);
    // The known size gives fortschritt its total; without it no share could be shown.
    curl_easy_setopt(c.p, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(nachricht.size()));
    // Makes libcurl send a mail whose content comes from the read callback; without it an SMTP URL
    // runs a mere command.
    curl_easy_setopt(c.p, CURLOPT_UPLOAD, 1L);

    const CURLcode r = uebertragen(c.p, f);
    if (r == CURLE_OK) return;
    // Tested before the reply code is read, since a cancel is no answer of the server.
    if (r == CURLE_ABORTED_BY_CALLBACK) throw Uebertragungsabbruch();
    // The library's own texts are English: the user reads what happened in
    // German, with the server's reply code where it answered.
    long antwort = 0;
    // The last reply code of the server, or 0 when none came; the default case tells the two
    // apart.
    curl_easy_getinfo(c.p, CURLINFO_RESPONSE_CODE, &antwort);
    switch (r) {
    case CURLE_COULDNT_RESOLVE_HOST:
        throw Error(err::Fehlschlag, QStringLiteral("Der Postausgangsserver %1 wurde nicht gefunden").arg(wo));
    case CURLE_COULDNT_CONNECT:
        throw Error(err::Fehlschlag, QStringLiteral("Der Postausgangsserver %1 ist nicht erreichbar").arg(wo));
    case CURLE_OPERATION_TIMEDOUT:
        throw Error(err::Fehlschlag, QStringLiteral("Der Postausgangsserver %1 antwortet nicht").arg(wo));
    case CURLE_LOGIN_DENIED:
        throw Error(err::Anmeldung,
                    QStringLiteral("Der Postausgangsserver %1 hat die Anmeldung als %2 abgelehnt").arg(wo, p.benutzer));
    case CURLE_USE_SSL_FAILED:
        throw Error(
            err::Fehlschlag,
            QStringLiteral("Der Postausgangsserver %1 bietet keine verschlüsselte Verbindung (STARTTLS) an").arg(wo));
    case CURLE_PEER_FAILED_VERIFICATION:
        throw Error(err::Fehlschlag,
                    QStringLiteral("Das Zertifikat des Postausgangsservers %1 ist nicht vertrauenswürdig").arg(wo));
    case CURLE_SSL_CACERT_BADFILE:
        throw Error(err::Fehlschlag,
                    QStringLiteral("Die Zertifikatsdatei %1 kann nicht gelesen werden").arg(p.zertifikat));
    case CURLE_SSL_CONNECT_ERROR:
        throw Error(err::Fehlschlag, QStringLiteral("Die verschlüsselte Verbindung zu %1 ist fehlgeschlagen").arg(wo));
    default:
        // Codes from 400 on are refusals in SMTP, for example 550, and are shown as the reply.
        // Below that the connection itself failed, and libcurl's own error number is shown
        // instead.
        if (antwort >= 400)
            throw Error(err::Fehlschlag,
                        QStringLiteral("Der Postausgangsserver %1 hat die Mail nicht angenommen (Antwort %2)")
                            .arg(wo)
                            .arg(antwort));
        throw Error(err::Fehlschlag,
                    QStringLiteral("Die Verbindung zum Postausgangsserver %1 ist abgebrochen (Fehler %2)")
                        .arg(wo)
                        .arg(static_cast<int>(r)));
    }
}

}  // namespace platform::mailsend
