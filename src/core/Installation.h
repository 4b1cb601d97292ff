#pragma once
// Installation.ini in the program folder: the installation's secrets (the
// archive password, the default account and its initial password). Readable
// by the owner only; never part of Archiv.ini, never shown or logged.
#include <QString>

namespace core {

struct Installation {
    QString archivkennwort;    // key of Verwaltung.mdb and of every archive
    QString standardbenutzer;  // user ID of the default administrator account
    QString startkennwort;     // that account's initial password
    // The online update: the server ("http://host[:port]" or "https://…"),
    // the Ed25519 public key (base64 of its 32 bytes) that every update is
    // signed for, and the certificate (PEM file) of an https server with an
    // authority of its own (empty: the system's authorities).
    QString updateserver;
    QString updateschluessel;
    QString updatezertifikat;
};

QString installationIni();  // program folder & "/Installation.ini"

// Reads [Installation] of the file (empty values when it is missing).
Installation ladeInstallation(const QString& datei = installationIni());
// The database password of this installation.
QString archivkennwort();

// Writes the keys (the update's only when set); the file is created with mode 0600 and kept so.
// Returns false when it cannot be written.
bool schreibeInstallation(const Installation& inst, const QString& datei = installationIni());

// Marks the process non-dumpable: no core file, no reading of its memory by
// another process of the user. Called first thing by both programs.
void Speicherabbild_verhindern();

// A random password of `laenge` letters and digits from the system's
// cryptographic source (no look-alikes such as 0/O, 1/l).
QString zufallsKennwort(int laenge);

}  // namespace core
