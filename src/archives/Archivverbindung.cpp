/*
 * Keeps one database connection to an archive open across calls and reopens it when the archive,
 * its write protection or the file on disk changes. The document store is attached to that same
 * connection on first need, so one transaction can span both. A reopen drops the attachment, and
 * references handed out earlier then refer to the new connection.
 */
#include "archives/Archivverbindung.h"

#include <QFile>

#include <sys/stat.h>

#include "archives/Volltextindex.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"

namespace archives {

namespace dao = platform::dao;

// Device and inode tell a replaced file from the old one under an unchanged path; a failed stat
// gives the empty value.
Archivverbindung::Kennung Archivverbindung::kennung(const QString& pfad) {
    struct stat st {};
    if (::stat(QFile::encodeName(pfad).constData(), &st) != 0) return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

void Archivverbindung::schliessen() {
    db_.close();
    db_ = {};
    datei_.clear();
    daten_.clear();
}

dao::Database& Archivverbindung::datenbank(const Archivort& ort, const QString& kennwort) {
    // The password is not compared, so a different one alone does not reopen.
    const bool gleich = db_.isOpen() && datei_ == ort.dbDatei && schreibgeschuetzt_ == ort.schreibgeschuetzt &&
                        kennung(datei_) == kennung_ && (daten_.isEmpty() || kennung(daten_) == datenKennung_);
    if (gleich) return db_;
    schliessen();
    dao::OpenOptions o;
    o.exclusive = ort.schreibgeschuetzt;
    o.readOnly = ort.schreibgeschuetzt;
    o.owner = owner_;
    db_ = dao::openDatabase(ort.dbDatei, kennwort, o);
    db_.setFreigebbar(freigebbar_);
    datei_ = ort.dbDatei;
    schreibgeschuetzt_ = ort.schreibgeschuetzt;
    kennung_ = kennung(datei_);
    Archiv_aktualisieren(db_);
    return db_;
}

dao::Database& Archivverbindung::mitDokumenten(const Archivort& ort, const QString& kennwort) {
    dao::Database& db = datenbank(ort, kennwort);
    // An empty daten_ means not attached; schliessen() resets it.
    if (daten_.isEmpty()) {
        const QString pfad = datenDatZu(ort.dbDatei);
        Dokumentspeicher_pruefen(ort, kennwort);
        db.attach(pfad, QStringLiteral("daten"));
        Suchindex_sichern(db, pfad, QStringLiteral("daten"));
        daten_ = pfad;
        datenKennung_ = kennung(pfad);
    }
    return db;
}

void Archiv_aktualisieren(dao::Database& db) {
    if (db.readOnly()) return;
    try {
        Volltextindex_anlegen(db);
    } catch (const platform::Error&) {
        // Searched without it until the next open manages.
        platform::log::verschluckt("Volltextindex des Archivs anlegen");
    }
    // A separate try, so a failed full-text index does not keep these indexes from being made.
    try {
        Zubehoerindizes_anlegen(db);
    } catch (const platform::Error&) {
        platform::log::verschluckt("Indizes der Annotationen und Postkorbherkunft anlegen");
    }
}

}  // namespace archives
