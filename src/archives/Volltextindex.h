#pragma once
// The full-text index of a document archive: the full text and the note of
// every record, folded as Jet's LIKE compares them (jet_fold), in two FTS5
// tables of three-character pieces (trigram tokenizer). Triggers on
// Archivdaten keep them in the record's own transaction.
//
// The index only narrows: a search keeps its LIKE and adds the index's
// condition, so it finds exactly what the LIKE alone finds, in the same
// order, only without reading every record.
#include <QString>

#include <optional>

namespace platform::dao {
class Database;
}

namespace archives {

inline const QString kVolltextindex = QStringLiteral("Volltextindex");
// The triggers call this program's own SQL function jet_fold: any other
// writer of Archivdaten (an older program, the sqlcipher shell) fails with
// "no such function". An archive with the index carries this format
// version (PRAGMA user_version), so that a program that knows only older
// ones refuses it with a clear message (see platform::dao::kFormatversion).
constexpr int kArchivformatMitIndex = 2;
inline const QString kNotizindex = QStringLiteral("Notizindex");

// Makes the index of a document archive (Archivdaten with Volltext, Notizen
// and DocID) that has none or only part of one, from the records it holds,
// in one transaction. Anything else is left alone. Throws platform::Error.
void Volltextindex_anlegen(platform::dao::Database& db);
// Whether the whole index (both tables and their triggers) is there.
bool Volltextindex_bereit(platform::dao::Database& db);

// What narrows `[spalte] like muster` ("Volltext" or "Notizen", a Jet
// pattern): every piece of three characters of every run of literal
// characters in the pattern must be in the record's folded text. nullopt
// when the index cannot help (no index, no run of three characters).
struct Indexbedingung {
    QString sql;   // "rowid in (select rowid from ... where ... match ?)"
    QString wert;  // the FTS5 query for the ?
};
std::optional<Indexbedingung> Indexbedingung_fuer(platform::dao::Database& db, const QString& spalte,
                                                  const QString& muster);

}  // namespace archives
