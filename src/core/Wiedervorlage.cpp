#include "core/Wiedervorlage.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "platform/dao/Dao.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace dao = platform::dao;

namespace core {

namespace {

struct Feld {
    const char* name;
    int typ;
    long groesse;
    bool leerErlaubt;
};

// The order is the table's column order.
constexpr Feld kFelder[] = {
    {"Vorlagedatum", dao::dbDate, 0, false},
    {"Stichwort", dao::dbText, 100, true},
    // An archive path is as long as a folder tree makes it.
    {"DBDatei", dao::dbText, 255, false},
    {"DBName", dao::dbText, 100, false},
    {"DocID", dao::dbLong, 0, false},
    {"Notizen", dao::dbMemo, 0, true},
    {"Blattzahl", dao::dbInteger, 0, false},
    {"Erweiterung", dao::dbText, 10, false},
    {"Datenbanktyp", dao::dbText, 20, false},
    // A store root is an absolute folder here, as long as Verwaltung.Laufwerk.
    {"Ablagelaufwerk", dao::dbText, 255, false},
};

constexpr long kBreit = 255;
// The fields that older files hold narrower.
constexpr const char* kVerbreitert[] = {"DBDatei", "Ablagelaufwerk"};

// A plain SQLite file starts with this; a keyed one with its random salt.
// Read beside the engine's handles without closing one of its own on the
// file (that would drop the locks of a connection open on it).
bool klartext(const QString& pfad) { return platform::dao::dateianfang(pfad, 15) == QByteArray("SQLite format 3", 15); }

// The file holds records' notes and index values: only its owner reads it,
// whatever the folder's way.
void nurFuerBesitzer(const dao::Database& db) {
    if (!dao::dateimodusSetzen(db, 0600))
        platform::log::warnung(platform::Meldetext("Wiedervorlage.mdb: Rechte nicht auf 0600 gesetzt: %1")
                                   .arg(platform::Systemfehler{errno}));
}

// Entries are found by their record's DocID (a deleted record takes its
// entries with it): without an index every delete reads the whole table.
void indexAnlegen(dao::Database& db) {
    dao::TableDef td = db.tableDefs()[QStringLiteral("Wiedervorlage")];
    for (const dao::IndexDef& i : td.indexes())
        if (!i.fields.isEmpty() && i.fields[0].compare(QLatin1String("DocID"), Qt::CaseInsensitive) == 0) return;
    td.appendIndex({QStringLiteral("DocID"), {QStringLiteral("DocID")}, false, false});
}

// A new file with the table, keyed, 0600; a failure leaves no file.
void neuAnlegen(const QString& pfad, const QString& kennwort) {
    dao::Database db = dao::createDatabase(pfad, kennwort);
    try {
        nurFuerBesitzer(db);
        dao::TableDef td = db.createTableDef(QStringLiteral("Wiedervorlage"));
        for (const Feld& f : kFelder) {
            dao::Field fld = td.createField(QString::fromLatin1(f.name), f.typ, f.groesse);
            if (f.leerErlaubt) fld.setAllowZeroLength(true);
            td.fields().append(fld);
        }
        db.tableDefs().append(td);
        indexAnlegen(db);
        db.close();
    } catch (...) {
        // A file without its table would make every later write fail.
        db.close();
        QFile::remove(pfad);
        throw;
    }
}

// The plain file's bytes overwritten before its blocks are given back.
void ueberschreiben(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const QByteArray null(64 * 1024, '\0');
    for (off_t weg = 0; weg < st.st_size;) {
        const size_t n = static_cast<size_t>(std::min<off_t>(null.size(), st.st_size - weg));
        const ssize_t w = ::pwrite(fd, null.constData(), n, weg);
        if (w <= 0) return;
        weg += w;
    }
    ::fsync(fd);
}

}  // namespace

QString wiedervorlageMdb() { return imProgrammordner(QStringLiteral("Wiedervorlage.mdb")); }

QString ablagelaufwerkFuerEintrag(const QString& ablageLaufwerk) {
    return ablageLaufwerk.isEmpty() ? QStringLiteral(" ") : ablageLaufwerk;
}

QString ablagelaufwerkAusEintrag(const QString& gespeichert) {
    return gespeichert == QLatin1String(" ") ? QString() : gespeichert;
}

void Wiedervorlage_erweitern(dao::Database& db) {
    if (!db.tableDefs().contains(QStringLiteral("Wiedervorlage"))) return;
    dao::TableDef td = db.tableDefs()[QStringLiteral("Wiedervorlage")];
    QStringList schmal;
    for (const char* n : kVerbreitert) {
        const QString name = QString::fromLatin1(n);
        if (!td.fields().contains(name)) continue;
        const dao::Field alt = td.fields()[name];
        if (alt.type() == dao::dbText && alt.size() < kBreit) schmal << name;
    }
    if (schmal.isEmpty()) return;
    // The table is rebuilt with the wider fields; every row stays as it is.
    db.beginTrans();
    try {
        for (const QString& name : schmal) td.fields()[name].setSize(kBreit);
        db.commitTrans();
    } catch (...) {
        db.rollback();
        throw;
    }
}

void Wiedervorlage_indexSichern(dao::Database& db) {
    try {
        if (db.tableDefs().contains(QStringLiteral("Wiedervorlage"))) indexAnlegen(db);
    } catch (const platform::Error&) {
        // Deletes read the whole table until an open manages.
        platform::log::verschluckt("Index der Wiedervorlage anlegen");
    }
}

dao::Database Wiedervorlage_oeffnen() {
    dao::Database db = dao::openDatabase(wiedervorlageMdb(), archivkennwort());
    try {
        Wiedervorlage_erweitern(db);
    } catch (...) {
        db.close();
        throw;
    }
    Wiedervorlage_indexSichern(db);
    return db;
}

void Wiedervorlage_anlegen() {
    const QString pfad = wiedervorlageMdb();
    int da = 0;
    Datei_vorhanden(pfad, da);
    if (da == 1) {
        // An older file gets its wider field before anything is written.
        Wiedervorlage_oeffnen().close();
        return;
    }
    neuAnlegen(pfad, archivkennwort());
}

bool Wiedervorlage_uebernehmen() {
    const QString pfad = wiedervorlageMdb();
    const QFileInfo fi(pfad);
    if (!fi.exists() && !fi.isSymLink()) return true;
    if (fi.isSymLink() || !fi.isFile()) {
        // Not followed: whatever lies there is not ours to replace.
        platform::log::warnung("Wiedervorlage.mdb ist keine gewöhnliche Datei und bleibt, wie sie ist");
        return false;
    }
    if (!klartext(pfad)) return true;
    const QString kennwort = archivkennwort();
    if (kennwort.isEmpty()) {
        platform::log::warnung("Wiedervorlage.mdb bleibt unverschlüsselt: die Installation hat keinen Schlüssel");
        return false;
    }
    const QString neu = pfad + QStringLiteral(".neu");
    try {
        // Nobody else has the file open, and nobody opens it until it is replaced.
        dao::Alleinzugriff halt({pfad});
        QFile::remove(neu + QStringLiteral("-journal"));
        QFile::remove(neu);
        {
            dao::OpenOptions o;
            o.unter = &halt;
            dao::Database alt = dao::openDatabase(pfad, QString(), o);
            try {
                neuAnlegen(neu, kennwort);
                dao::Database db = dao::openDatabase(neu, kennwort);
                try {
                    if (alt.tableDefs().contains(QStringLiteral("Wiedervorlage"))) {
                        QStringList felder;
                        const dao::TableDef td = alt.tableDefs()[QStringLiteral("Wiedervorlage")];
                        for (const Feld& f : kFelder)
                            if (td.fields().contains(QString::fromLatin1(f.name)))
                                felder << QString::fromLatin1(f.name);
                        dao::Recordset von = alt.openRecordset(QStringLiteral("Wiedervorlage"), dao::dbOpenTable);
                        dao::Recordset nach = db.openRecordset(QStringLiteral("Wiedervorlage"), dao::dbOpenTable);
                        db.beginTrans();
                        // In the table's order: the list shows due entries in it.
                        for (; !von.eof(); von.moveNext()) {
                            nach.addNew();
                            for (const QString& f : felder) nach.setValue(f, von.value(f));
                            nach.update();
                        }
                        db.commitTrans();
                        nach.close();
                        von.close();
                    }
                    db.close();
                } catch (...) {
                    if (db.transactionLevel() > 0) db.rollback();
                    db.close();
                    throw;
                }
            } catch (...) {
                alt.close();
                throw;
            }
            alt.close();
        }
        // A journal left beside the plain file would be rolled into the new one.
        if (QFileInfo::exists(pfad + QStringLiteral("-journal")))
            throw platform::Error(dao::err::FileInUse, QStringLiteral("Wiedervorlage.mdb-journal"));
        const QByteArray altName = QFile::encodeName(pfad);
        const int fd = ::open(altName.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (::rename(QFile::encodeName(neu).constData(), altName.constData()) != 0) {
            const int fehler = errno;
            if (fd >= 0) ::close(fd);
            throw platform::dateifehler(fehler);
        }
        if (fd >= 0) {
            ueberschreiben(fd);
            ::close(fd);
        }
        const int ordner =
            ::open(QFile::encodeName(QFileInfo(pfad).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (ordner >= 0) {
            ::fsync(ordner);
            ::close(ordner);
        }
    } catch (const platform::Error& e) {
        QFile::remove(neu + QStringLiteral("-journal"));
        QFile::remove(neu);
        platform::log::warnung(platform::Meldetext("Wiedervorlage.mdb bleibt vorerst unverschlüsselt: %1 %2")
                                   .arg(platform::Zahl{e.number()})
                                   .arg(e.meldetext()));
        return false;
    }
    platform::log::info("Wiedervorlage.mdb verschlüsselt übernommen");
    return true;
}

void Wiedervorlage_anhaengen(dao::Database& db, const Wiedervorlageeintrag& e, const QString& schema) {
    // The alias comes from the caller's code; still, only a plain name goes into SQL.
    static const QRegularExpression alias(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!schema.isEmpty() && !alias.match(schema).hasMatch()) dao::fehler(dao::err::InvalidName, schema);
    // A table-type recordset, also on the attached file: it reads no row
    // ids of the growing table to add one row.
    dao::Recordset rs =
        db.openRecordset(schema.isEmpty() ? QStringLiteral("Wiedervorlage") : schema + QStringLiteral(".Wiedervorlage"),
                         dao::dbOpenTable);
    try {
        rs.addNew();
        rs.setValue(QStringLiteral("Vorlagedatum"), e.vorlagedatum);
        rs.setValue(QStringLiteral("Stichwort"), e.stichwort);
        rs.setValue(QStringLiteral("DBDatei"), e.dbDatei);
        rs.setValue(QStringLiteral("DBName"), e.dbName);
        rs.setValue(QStringLiteral("DocID"), e.docID);
        rs.setValue(QStringLiteral("Notizen"), e.notizen);
        rs.setValue(QStringLiteral("Blattzahl"), static_cast<qlonglong>(e.blattzahl));
        rs.setValue(QStringLiteral("Erweiterung"), e.erweiterung);
        rs.setValue(QStringLiteral("Datenbanktyp"), e.datenbanktyp);
        rs.setValue(QStringLiteral("Ablagelaufwerk"), e.ablagelaufwerk);
        rs.update();
    } catch (...) {
        rs.close();
        throw;
    }
    rs.close();
}

Wiedervorlageeintrag Wiedervorlage_ausGlobals() {
    Wiedervorlageeintrag e;
    e.vorlagedatum = globVorlagedatum;
    e.stichwort = globStichwort;
    e.dbDatei = globDBDatei;
    e.dbName = globDBName;
    e.docID = globDocID;
    e.notizen = globNotizen;
    e.blattzahl = globBlattzahl;
    e.erweiterung = globDocTyp;
    e.datenbanktyp = globDatenbanktyp;
    // Only the stored row gets the blank: elsewhere an empty root means
    // "no external store", and a blank there would make store paths of it.
    e.ablagelaufwerk = ablagelaufwerkFuerEintrag(globAblageLaufwerk);
    return e;
}

void Wiedervorlage_eintragen() {
    try {
        Wiedervorlage_anlegen();
        const Wiedervorlageeintrag e = Wiedervorlage_ausGlobals();
        dao::Database db = Wiedervorlage_oeffnen();
        try {
            Wiedervorlage_anhaengen(db, e);
        } catch (...) {
            db.close();
            throw;
        }
        db.close();
    } catch (const platform::Error& fehler) {
        platform::ui::Fehlermeldung(fehler.number(), platform::Meldetext("Beschreibung: %1").arg(fehler.meldetext()),
                                    platform::ui::vbCritical, "Fehler");
    }
}

}  // namespace core
