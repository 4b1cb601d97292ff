#pragma once
// A program folder for archive tests: Installation.ini with a password and
// Verwaltung.mdb keyed with it; helpers to read the registry back.
#include <QStringList>

#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Verwaltung.h"
#include "platform/dao/Dao.h"
#include "support/TestSupport.h"

namespace testarchiv {

inline const QString kKennwort = QStringLiteral("Pr\u00fcf-Schl\u00fcssel 7");

class Installation : public testhilfe::Programmordner {
public:
    explicit Installation(bool mitVerwaltung = true) {
        core::Installation i;
        i.archivkennwort = kKennwort;
        i.standardbenutzer = QStringLiteral("ADMIN");
        i.startkennwort = QStringLiteral("start");
        EXPECT_TRUE(core::schreibeInstallation(i));
        if (mitVerwaltung) core::Verwaltung_erstellen(core::verwaltungMdb(), i);
    }
};

// The registry rows as "Suchpfad|Datenbankname|Datenbanktyp".
inline QStringList registry() {
    namespace dao = platform::dao;
    dao::Database db = dao::openDatabase(core::verwaltungMdb(), kKennwort);
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Datenbanken"), dao::dbOpenSnapshot);
    QStringList r;
    while (!rs.eof()) {
        r << rs.value(0).toString() + QLatin1Char('|') + rs.value(1).toString() + QLatin1Char('|') +
                 rs.value(2).toString();
        rs.moveNext();
    }
    return r;
}

}  // namespace testarchiv
