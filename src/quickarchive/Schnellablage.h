#pragma once
// What Flinkor does without its window: its settings in Archiv.ini, the entry
// fields of an archive and the values a new record gets from the boxes.
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>

namespace platform::dao {
class Database;
}

namespace quickarchive {

// Type name of entry box i ("Integer", "Long", "Currency", "Datum", "Text");
// entry 0 is never used.
inline std::array<QString, 51> globFeldtypen;
inline QString globDBName;
inline QString globAblageLaufwerk;  // root of the external store, empty without
// The date box that opened the calendar (its index).
struct Kalenderziel {
    int16_t globUebergabeNr = 0;
};
inline Kalenderziel globKalenderziel;
inline QDate globKalenderDatum;

// The prepared document: [Flinkor] Archivdatei, else ~/temp/Archivdatei.doc
// (a folder of the user's own, never a shared one).
QString archivDokument();

// [Datenbank] LastDB; a missing key (or "Nix") gives the empty text. On a
// failure the argument keeps its value.
void LetzteDB_laden(QString& pfad);
// Writes [Datenbank] LastDB; an empty path removes the key.
void LetzteDB_speichern(const QString& pfad);

// Tests: called after the record is committed, before the prepared
// document is deleted.
inline std::function<void()> globNachDerAblage;

struct Erfassungsfeld {
    QString name;
    QString typname;    // empty for the memo field (the notes box)
    int maxLaenge = 0;  // 0: no limit
    int position = 0;   // the field's column in the table, from 0
    int daoTyp = 0;
    bool operator==(const Erfassungsfeld&) const = default;
};
// The fields of `tabelle` that get a box or the notes box, in table order.
// A box's value is filed into the column it was built for.
QList<Erfassungsfeld> Erfassungsfelder_lesen(const QString& dbPfad, const QString& tabelle, const QString& kennwort);
QList<Erfassungsfeld> Erfassungsfelder_lesen(platform::dao::Database& db, const QString& tabelle);

}  // namespace quickarchive
