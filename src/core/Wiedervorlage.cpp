#include "core/Wiedervorlage.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include "core/Globals.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "platform/dao/Dao.h"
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

dao::Database Wiedervorlage_oeffnen() {
    dao::Database db = dao::openDatabase(wiedervorlageMdb());
    try {
        Wiedervorlage_erweitern(db);
    } catch (...) {
        db.close();
        throw;
    }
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
    dao::Database db = dao::createDatabase(pfad);
    try {
        dao::TableDef td = db.createTableDef(QStringLiteral("Wiedervorlage"));
        for (const Feld& f : kFelder) {
            dao::Field fld = td.createField(QString::fromLatin1(f.name), f.typ, f.groesse);
            if (f.leerErlaubt) fld.setAllowZeroLength(true);
            td.fields().append(fld);
        }
        db.tableDefs().append(td);
        db.close();
    } catch (...) {
        // A file without its table would make every later write fail.
        db.close();
        QFile::remove(pfad);
        throw;
    }
}

void Wiedervorlage_anhaengen(dao::Database& db, const Wiedervorlageeintrag& e, const QString& schema) {
    // The alias comes from the caller's code; still, only a plain name goes into SQL.
    static const QRegularExpression alias(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!schema.isEmpty() && !alias.match(schema).hasMatch()) dao::fehler(dao::err::InvalidName, schema);
    dao::Recordset rs = schema.isEmpty()
        ? db.openRecordset(QStringLiteral("Wiedervorlage"), dao::dbOpenTable)
        : db.openRecordset(QStringLiteral("SELECT * FROM %1.Wiedervorlage").arg(schema), dao::dbOpenDynaset);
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
        platform::ui::MsgBox(QStringLiteral("Beschreibung: ") + fehler.description(),
                             platform::ui::vbCritical, QStringLiteral("Fehler"));
    }
}

}  // namespace core
