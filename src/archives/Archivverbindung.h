#pragma once
// A window's own connection to its archive. Opening a keyed file costs the
// key setup and a schema read; a window that files or searches again and
// again opens its archive once and keeps the connection while it lives
// (the connection carries the window as its owner, so closing the window's
// database objects closes it too). A save is one transaction on it.
//
// The archive file is released when the last window holding it closes;
// whoever needs a file to itself (compaction, structure changes) asks
// platform::dao::isOpenElsewhere first and refuses while another window
// holds it.
#include <QString>

#include "archives/Archivformat.h"
#include "platform/dao/Dao.h"

namespace archives {

class Archivverbindung {
public:
    // `freigebbar`: kept only for later use, so work on the whole file in
    // this process closes it while nothing of it is open (it opens again on
    // the next use).
    explicit Archivverbindung(platform::dao::Owner owner = nullptr, bool freigebbar = false)
        : owner_(owner), freigebbar_(freigebbar) {}
    ~Archivverbindung() { schliessen(); }
    Archivverbindung(const Archivverbindung&) = delete;
    Archivverbindung& operator=(const Archivverbindung&) = delete;

    // The archive database of `ort` (read-only and exclusive for a
    // write-protected archive), opened on first use and brought up to date
    // (Archiv_aktualisieren). Opened anew only for another file or mode,
    // once it was closed, or when the file at the path is no longer the one
    // held open (replaced by a compaction elsewhere). Throws platform::Error.
    platform::dao::Database& datenbank(const Archivort& ort, const QString& kennwort);
    // The same with the archive's DATEN.DAT attached as "daten".
    platform::dao::Database& mitDokumenten(const Archivort& ort, const QString& kennwort);

    bool offen() const { return db_.isOpen(); }
    void schliessen();

private:
    struct Kennung {
        unsigned long long geraet = 0, knoten = 0;
        bool operator==(const Kennung&) const = default;
    };
    static Kennung kennung(const QString& pfad);

    platform::dao::Owner owner_;
    bool freigebbar_;
    platform::dao::Database db_;
    QString datei_;
    bool schreibgeschuetzt_ = false;
    Kennung kennung_;
    QString daten_;  // the attached DATEN.DAT, empty before
    Kennung datenKennung_;
};

// Brings an archive database opened for writing up to what this program
// expects: the one place for such upgrades, run on every open for work.
// Every step checks before it changes anything; a read-only connection is
// left as it is, and a step that fails (a busy or full file) is tried again
// on the next open - readers cope with what is missing.
void Archiv_aktualisieren(platform::dao::Database& db);

}  // namespace archives
