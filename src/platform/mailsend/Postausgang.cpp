// The outgoing server's settings and the address check.
#include "platform/log/Protokoll.h"
#include "platform/mailsend/Mapi.h"
#include "platform/profile/Profile.h"

namespace platform::mailsend {

namespace {

// The text Nix is passed as the default, so a missing key and an entry that literally reads Nix
// both come back empty. The comparison comes before the trim, and other values lose blanks at both
// ends.
QString lies(const QString& sektion, const QString& key, const QString& datei) {
    const QString nix = QStringLiteral("Nix");
    const QString v = profile::GetPrivateProfileString(sektion, key, nix, datei);
    return v == nix ? QString() : v.trimmed();
}

bool istZiffer(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool istBuchstabe(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

}  // namespace

// Port 0 means "not set" and selects the usual port of the encryption: 0 with Tls gives 465, while
// 2525 stays 2525 whatever the encryption.
int Postausgang::portOderStandard() const {
    if (port > 0) return port;
    switch (verschluesselung) {
    case Verschluesselung::Tls: return 465;
    case Verschluesselung::Keine: return 25;
    case Verschluesselung::StartTls: break;
    }
    return 587;
}

Postausgang Postausgang_laden(const QString& iniDatei, const QString& geheimDatei) {
    const QString s = QStringLiteral("SMTP");
    Postausgang p;
    p.server = lies(s, QStringLiteral("Server"), iniDatei);
    bool ok = false;
    // An empty entry or one like "25x" fails to convert, and 70000 is out of range; both leave
    // port 0, from which portOderStandard picks the default.
    const int port = lies(s, QStringLiteral("Port"), iniDatei).toInt(&ok);
    p.port = ok && port > 0 && port < 65536 ? port : 0;
    const QString v = lies(s, QStringLiteral("Verschluesselung"), iniDatei).toUpper();
    // Only KEINE, in upper or lower case, turns encryption off. A missing or mistyped value ends
    // in StartTls, so a typing error cannot lead to a plain connection.
    if (v == QLatin1String("TLS") || v == QLatin1String("SSL"))
        p.verschluesselung = Verschluesselung::Tls;
    else if (v == QLatin1String("KEINE"))
        p.verschluesselung = Verschluesselung::Keine;
    else
        p.verschluesselung = Verschluesselung::StartTls;
    p.absender = lies(s, QStringLiteral("Absender"), iniDatei);
    p.benutzer = lies(s, QStringLiteral("Benutzer"), iniDatei);
    p.zertifikat = lies(s, QStringLiteral("Zertifikat"), iniDatei);
    // Read without lies, which would trim: blanks at the ends of a password may belong to it.
    p.kennwort = profile::GetPrivateProfileString(QStringLiteral("Installation"), QStringLiteral("SMTPKennwort"),
                                                  QStringLiteral("Nix"), geheimDatei);
    if (p.kennwort == QLatin1String("Nix")) p.kennwort.clear();
    // Comes after the placeholder is cleared, so that the word Nix is not reported as a secret.
    platform::log::geheimnisMelden(p.kennwort);
    return p;
}

// Accepts plain ASCII addresses only. Blanks, line ends and angle brackets fail the character
// tests, which smtpUebertragen relies on when it puts the address between brackets. Quoted local
// parts and domains with umlauts are refused as well.
bool adresseGueltig(const QString& adresse) {
    if (adresse.isEmpty() || adresse.size() > 254) return false;
    const qsizetype at = adresse.indexOf(QLatin1Char('@'));
    // Position -1 means no "@" and 0 an empty local part; differing first and last positions mean
    // more than one.
    if (at <= 0 || at != adresse.lastIndexOf(QLatin1Char('@'))) return false;
    const QString lokal = adresse.left(at);
    const QString domain = adresse.mid(at + 1);
    if (lokal.size() > 64 || lokal.startsWith(QLatin1Char('.')) || lokal.endsWith(QLatin1Char('.')) ||
        lokal.contains(QLatin1String("..")))
        return false;
    static const QString sonder = QStringLiteral("!#$%&'*+/=?^_`{|}~.-");
    for (QChar c : lokal)
        if (!istBuchstabe(c) && !istZiffer(c) && !sonder.contains(c)) return false;
    const QStringList labels = domain.split(QLatin1Char('.'));
    // A domain needs a dot, so "user@localhost" is refused. The empty-label test below also
    // catches "a@b..de" and a trailing dot.
    if (labels.size() < 2) return false;
    for (const QString& l : labels) {
        if (l.isEmpty() || l.size() > 63 || l.startsWith(QLatin1Char('-')) || l.endsWith(QLatin1Char('-')))
            return false;
        for (QChar c : l)
            if (!istBuchstabe(c) && !istZiffer(c) && c != QLatin1Char('-')) return false;
    }
    return true;
}

QStringList adressenVon(const QString& text) {
    QStringList r;
    for (QString t : QString(text).replace(QLatin1Char(','), QLatin1Char(';')).split(QLatin1Char(';'))) {
        t = t.trimmed();
        if (!t.isEmpty()) r << t;
    }
    return r;
}

}  // namespace platform::mailsend
