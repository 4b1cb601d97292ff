/*
 * Reads the quick-archive settings from Archiv.ini and turns an archive's table definition into
 * the list of fields a user can fill in. Settings go through one helper that maps a missing key to
 * the empty text, so callers only test for empty. The field list can be built from a path or from
 * an already open database; the first way opens the database and hands over to the second.
 */
#include "quickarchive/Schnellablage.h"

#include <QDir>

#include "core/Einstellungen.h"
#include "core/Feldtyp.h"
#include "core/Programmordner.h"
#include "platform/dao/Dao.h"
#include "platform/log/Protokoll.h"
#include "platform/profile/Profile.h"

namespace quickarchive {

namespace dao = platform::dao;

namespace {

const QString kFehlt = QStringLiteral("Nix");

// A stored value equal to kFehlt cannot be told from a missing key; both come back empty.
QString lesen(const QString& abschnitt, const QString& schluessel) {
    const QString v = platform::profile::GetPrivateProfileString(abschnitt, schluessel, kFehlt, core::archivIni());
    return v == kFehlt ? QString() : v;
}

}  // namespace

QString archivDokument() {
    const QString v = lesen(QStringLiteral("Flinkor"), QStringLiteral("Archivdatei"));
    if (!v.isEmpty()) return v;
    return QDir::homePath() + QStringLiteral("/temp/Archivdatei.doc");
}

void LetzteDB_laden(QString& pfad) {
    try {
        // The assignment happens only after lesen() has returned, so an exception leaves pfad
        // untouched.
        pfad = lesen(QStringLiteral("Datenbank"), QStringLiteral("LastDB"));
    } catch (...) {
        platform::log::verschluckt("Letztes Archiv aus Archiv.ini lesen");
    }
}

// The core:: qualifier is required: without it the function would call itself endlessly.
void LetzteDB_speichern(const QString& pfad) { core::LetzteDB_speichern(pfad); }

QList<Erfassungsfeld> Erfassungsfelder_lesen(const QString& dbPfad, const QString& tabelle, const QString& kennwort) {
    dao::Database db = dao::openDatabase(dbPfad, kennwort);
    return Erfassungsfelder_lesen(db, tabelle);
}

QList<Erfassungsfeld> Erfassungsfelder_lesen(dao::Database& db, const QString& tabelle) {
    static const QStringList uebersprungen = {QStringLiteral("Volltext"),    QStringLiteral("Benutzer"),
                                              QStringLiteral("Zeitstempel"), QStringLiteral("DocTyp"),
                                              QStringLiteral("Bild"),        QStringLiteral("Blattzahl"),
                                              QStringLiteral("DocID")};
    const dao::Fields fs = db.tableDefs()[tabelle].fields();
    QList<Erfassungsfeld> r;
    for (int i = 0; i < fs.count(); ++i) {
        const dao::Field f = fs[i];
        // The comparison is case-sensitive: a column named "volltext" would not be skipped.
        if (uebersprungen.contains(f.name(), Qt::CaseSensitive)) continue;
        const int t = f.type();
        const core::Feldtyp& typ = core::Feldtyp_von(t);
        // Position i counts the skipped columns too, so it differs from the index in the result.
        // With DocID, a text column and a memo column, the list holds entries 0 and 1 with
        // positions 1 and 2. Columns that are neither entry fields nor memo are dropped.
        if (typ.eingabefeld())
            r.append({f.name(), typ.typname, typ.boxlaenge(core::Programm::Flinkor, f.size()), i, t});
        else if (t == dao::dbMemo)
            r.append({f.name(), QString(), 0, i, t});
    }
    return r;
}

}  // namespace quickarchive
