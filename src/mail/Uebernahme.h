#pragma once
// Taking the mails of a mail-store folder over into a mail archive: one
// Archivdaten row and its Anhang rows per mail in one transaction (the zip
// file of a "MailExtern" mail written first and removed again when the
// commit fails), from the folder's last item to its first, with the from-date
// filter, the duplicate test, cancel and the size stop.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform::mailstore {
class MailFolder;
struct MailItem;
}  // namespace platform::mailstore

namespace mail {

struct Uebernahmeziel {
    QString dbDatei;         // the mail database; NAME.DAT beside it
    QString dbName;          // Datenbankname
    QString datenbanktyp;    // "Mail" or "MailExtern"
    QString ablageLaufwerk;  // store root for "MailExtern"
};

struct Uebernahmeauftrag {
    int ordner = 6;             // 5 sent items, 6 inbox
    bool nurUngelesen = false;  // the unread run
    bool erstArchivierung = false;
    bool abDatum = false;
    QDate datum;             // the from-date
    long maxGesamtSize = 0;  // kB, 0 = no limit
    QString tempOrdner;      // where attachments of "MailExtern" are copied before zipping
    // The files found to be no readable mail in earlier runs (path, size and
    // time of each): passed over while they stay unchanged; this run's are
    // added. Empty: none kept.
    QString gemeldetDatei;
};

// An attachment whose name did not fit AName and was stored under a shorter one.
struct Namenskuerzung {
    QString betreff;      // the mail's subject
    QString name;         // as the mail names it
    QString gespeichert;  // as it is stored
};

// A mail archived without attachments that it holds only in part (it
// broke off inside them).
struct Unvollstaendig {
    QString datei;        // the mail's file
    QString betreff;      // its subject
    QStringList anlagen;  // the names of those attachments
};

// A file of the store not archived, and why.
struct Nichtarchiviert {
    QString datei;  // the mail's file (empty when it is gone)
    QString grund;  // "größer als 256 MB", "leere Datei", an error's description …
};

struct Uebernahmeergebnis {
    qint64 gesamt = 0;
    qint64 archiviert = 0;
    qint64 ungelesen = 0;
    qint64 fehlgeschlagen = 0;             // items that could not be written (not archived; a new run tries again)
    QList<Nichtarchiviert> fehler;         // those items, with the error of each
    QList<Nichtarchiviert> unlesbar;       // files of this run that are no readable mail (too large, damaged …)
    QList<Unvollstaendig> unvollstaendig;  // mails of this run archived without the attachments they cut off
    qint64 gemeldet = 0;                   // files found to be no mail in earlier runs, unchanged since: passed over
    QList<Namenskuerzung> gekuerzt;        // of the mails archived in this run
    long groessensumme = 0;                // kB of both files after the latest item (0 while not measured)
    bool grenzeErreicht = false;
};

struct Uebernahmeschritte {
    // Once per item before it is taken.
    std::function<void()> vorMail;
    // After each item, archived or skipped.
    std::function<void()> nachMail;
    // Asked after each item: true ends the run.
    std::function<bool()> abbrechen;
    // Runs the reading of one item, which takes a while for a large mail;
    // `lesen` throws nothing. Unset: read on the calling thread.
    std::function<void(const std::function<void()>& lesen)> lesen;
};

// The date-time text of the German regional form; empty for a missing date.
QString datumZeittext(const QDateTime& dt);
// round(bytes / 1000), an exact half to the even neighbour.
long kiloByte(qint64 bytes);
// The size stop: the sum lies above limit / 10 * zehntel (9.5: 95 %, 8: 80 %);
// never without a limit.
bool fGrenzeUeberschritten(long summe, long maxGesamtSize, double zehntel);

// Runs over the folder, of any size. Throws platform::Error before the first
// item when the archive cannot be opened; a mail that cannot be read or
// written is skipped and not counted as archived.
Uebernahmeergebnis Mails_uebernehmen(const platform::mailstore::MailFolder& ordner, const Uebernahmeziel& ziel,
                                     const Uebernahmeauftrag& auftrag, const QString& kennwort,
                                     const Uebernahmeschritte& schritte = {});

namespace detail {
// Tests: called where an item is read, on the thread that reads it.
void setLesepruefpunkt(std::function<void()> p);
// The statements of the duplicate test, as it runs them on the mail
// database with the attachment database attached as "anhang".
QStringList duplikatabfragen();
}  // namespace detail

}  // namespace mail
