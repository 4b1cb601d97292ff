#pragma once
// The SQL texts of the search, as the hit lists and the SQL panel show them,
// and the same queries with the user's values bound as parameters, which is
// what actually runs. A typed query runs read-only, one statement, over the
// archive's own tables only.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "platform/dao/Dao.h"
#include "platform/text/Error.h"

namespace search {

// The query of the last search, handed to both hit-list hosts.
inline QString globSuchSQL;

inline const QString kOhneSuchbegriff = QStringLiteral("- Suchbegriff hier eingeben -");
inline const QString kMailOrdnung = QStringLiteral(" Order by Datum DESC, Uhrzeit DESC");
inline const QString kSqlFehler = QStringLiteral("Der eingegebene SQL-Befehl führt zu einem Fehler!");
// What a typed query may hold in memory (its rows and the engine's work).
constexpr qint64 kAbfrageSpeicher = 256LL << 20;
// The bound in force (tests set a smaller one).
inline qint64 globAbfrageSpeicher = kAbfrageSpeicher;

bool istMailarchiv(const QString& datenbanktyp);

// One single-line row of the mask.
struct Suchzeile {
    QString feld;  // the caption: the field name
    QString typ;   // "Integer", "Long", "Currency", "Datum", "Text"
    QString text;
};

struct Sucheingabe {
    QList<Suchzeile> zeilen;  // rows 1 to n
    QString memo;
    QString von, bis;  // the date range boxes
    bool wildcards = false;
    int maxTreffer = 0;  // 0 or less: all
    bool mail = false;
};

// A query as shown (Jet text) and as run (placeholders and their values).
struct Abfrage {
    QString jet;
    QString gebunden;
    QVariantList werte;
    bool getippt = false;  // typed by the user: run guarded
    // LIKE conditions of `gebunden` (column, pattern) that the archive's
    // full-text index may narrow when it runs.
    QList<QPair<QString, QString>> eingrenzbar;
};

// An amount box whose text reads as no amount (error 13 as any other).
struct Betragabgelehnt : platform::Error {
    Betragabgelehnt() : platform::Error(13, QStringLiteral("Typen unverträglich")) {}
};

// Throws platform::Error 13 when a range bound is no date, Betragabgelehnt
// for an amount that is none, error 6 for one beyond its field's range.
Abfrage Feldabfrage(const Sucheingabe& e);
// The SQL panel's text: names without brackets, every value wrapped.
QString Vorschauabfrage(const Sucheingabe& e);
Abfrage Volltextabfrage(const QString& begriff);
Abfrage Getippte_abfrage(const QString& text);

// The query belonging to globSuchSQL; set with it by every search.
inline Abfrage globSuchauftrag;
void Suchauftrag_setzen(const Abfrage& a);

// Appends the mail order to globSuchSQL, unless it already orders.
void Mailordnung_anhaengen();

// Opens the recordset of `suchSql` (globSuchSQL as it stands) on `db`: the
// bound form when it is the last search's text (with the mail order at most
// appended), else the text as typed through the guarded query on a
// read-only connection of `dbDatei`. Throws platform::Error.
platform::dao::Recordset Suche_oeffnen(platform::dao::Database& db, const QString& suchSql, const QString& dbDatei,
                                       const QString& kennwort, platform::dao::Database* leseverbindung = nullptr);

}  // namespace search
