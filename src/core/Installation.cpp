/*
 * Reads and writes the values of one INI section, draws random passwords and makes the process
 * non-dumpable. Reading turns a missing key into an empty string and passes both passwords to the
 * log module before the caller gets them. Writing first puts an owner-only file in place, then
 * fills it key by key and sets the mode again at the end. Nothing is cached, so each query reads
 * the file anew.
 */
#include "core/Installation.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Programmordner.h"
#include "platform/log/Protokoll.h"
#include "platform/profile/Profile.h"

namespace core {
namespace {

const QString kSektion = QStringLiteral("Installation");

QString lies(const QString& key, const QString& datei) {
    // The default stands for a missing key, so a stored value equal to it also counts as not set.
    const QString nix = QStringLiteral("Nix");
    const QString v = platform::profile::GetPrivateProfileString(kSektion, key, nix, datei);
    return v == nix ? QString() : v;
}

// Creates the file empty with 0600 before anything is written into it, so the
// secrets are never readable by others, not even for a moment.
bool nurFuerBesitzer(const QString& datei) {
    const QByteArray pfad = QFile::encodeName(datei);
    // Without O_TRUNC an existing file keeps its contents. O_NOFOLLOW makes the open fail when the
    // file name itself is a symbolic link.
    const int fd = ::open(pfad.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // The mode passed to open() counts only for a newly created file; this call also narrows an
    // existing one.
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

QString installationIni() { return imProgrammordner(QStringLiteral("Installation.ini")); }

Installation ladeInstallation(const QString& datei) {
    Installation i;
    i.archivkennwort = lies(QStringLiteral("Archivkennwort"), datei);
    i.standardbenutzer = lies(QStringLiteral("Standardbenutzer"), datei);
    i.startkennwort = lies(QStringLiteral("Startkennwort"), datei);
    i.updateserver = lies(QStringLiteral("Updateserver"), datei);
    i.updateschluessel = lies(QStringLiteral("Updateschluessel"), datei);
    i.updatezertifikat = lies(QStringLiteral("Updatezertifikat"), datei);
    platform::log::geheimnisMelden(i.archivkennwort);
    platform::log::geheimnisMelden(i.startkennwort);
    return i;
}

QString archivkennwort() { return ladeInstallation().archivkennwort; }

bool schreibeInstallation(const Installation& inst, const QString& datei) {
    using platform::profile::WritePrivateProfileString;
    if (!nurFuerBesitzer(datei)) return false;
    // The chain stops at the first failure. The optional keys below are still tried, because their
    // write stands before "&& ok".
    bool ok = WritePrivateProfileString(kSektion, QStringLiteral("Archivkennwort"), inst.archivkennwort, datei) &&
              WritePrivateProfileString(kSektion, QStringLiteral("Standardbenutzer"), inst.standardbenutzer, datei) &&
              WritePrivateProfileString(kSektion, QStringLiteral("Startkennwort"), inst.startkennwort, datei);
    // An empty update value is skipped, so one already in the file stays there.
    if (!inst.updateserver.isEmpty())
        ok = WritePrivateProfileString(kSektion, QStringLiteral("Updateserver"), inst.updateserver, datei) && ok;
    if (!inst.updateschluessel.isEmpty())
        ok =
            WritePrivateProfileString(kSektion, QStringLiteral("Updateschluessel"), inst.updateschluessel, datei) && ok;
    if (!inst.updatezertifikat.isEmpty())
        ok =
            WritePrivateProfileString(kSektion, QStringLiteral("Updatezertifikat"), inst.updatezertifikat, datei) && ok;
    // The profile layer replaces the file atomically; keep the mode whatever it did.
    ok = QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner) && ok;
    return ok;
}

void Speicherabbild_verhindern() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

QString zufallsKennwort(int laenge) {
    static const char zeichen[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    // Leaves out the terminating zero: the array has 58 bytes for 57 characters, and bounded(57)
    // yields 0 to 56.
    constexpr quint32 anzahl = sizeof(zeichen) - 1;
    QString s;
    s.reserve(laenge);
    auto* zufall = QRandomGenerator::system();
    for (int i = 0; i < laenge; ++i) s += QLatin1Char(zeichen[zufall->bounded(anzahl)]);
    return s;
}

}  // namespace core
