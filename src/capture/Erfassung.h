#pragma once
// What the capture form does without its window: the state of the current
// inbox document, the entry fields of an archive, the preparation of the box
// texts and the filing of one record with its pages.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>

#include "archives/Archivformat.h"
#include "archives/Archivverbindung.h"
#include "core/Wiedervorlage.h"
#include "intake/Dokumenttyp.h"

namespace capture {

// True from the form's load to its unload.
inline bool globErfassungOffen = false;
// The current inbox document: index in the form's inbox list, the full
// path of an ordinary file (the bare name of a container), the 1-based byte
// position where the container page read last begins, an image file of
// more than one page.
inline long globDokumentIndex = 0;
inline QString globPostkorbdatei;
inline int32_t globSeitenPosition = 0;
inline bool globMehrseitig = false;

// One entry box or the notes box, as the field builder makes them.
struct Eingabefeld {
    QString name;
    int daoTyp = 0;
    QString typname;  // "Integer", "Long", "Currency", "Datum", "Text"; empty for the notes
    int maxLaenge = 0;
    QString tooltip;
    int position = 0;  // column of the field in the record table
    bool notizen() const { return typname.isEmpty(); }
};

struct Archivfelder {
    QList<Eingabefeld> felder;  // in table order; the notes field last
    long maximalSize = 0;
};

// The fields of `tabelle` that get a box, and MaximalSize of the archive.
// A read-only archive is opened exclusive and read-only. Throws
// platform::Error (missing file, wrong password, no such table ...).
Archivfelder Erfassungsfelder_lesen(const QString& dbPfad, const QString& tabelle, const QString& kennwort,
                                    bool schreibgeschuetzt);
// The same on a window's connection to `ort`.
Archivfelder Erfassungsfelder_lesen(archives::Archivverbindung& v, const archives::Archivort& ort,
                                    const QString& tabelle, const QString& kennwort);

// The document type of an inbox file, as the inbox browser tells it too.
using intake::Dokumenttyp;

// DATEN.DAT full: round(size / 1000) at least 95 % of the limit (kB); a
// size that cannot be taken counts as -1; 0 means no limit.
bool fSpeicherendeErreicht(const QString& datenDat, long maximalSize);

// One record and its pages in one transaction; the follow-up row, when
// given, in the same transaction (Wiedervorlage.mdb created first when
// missing). `pruefpunkt` (tests) is called after the record row (1) and
// after the page rows (2). Returns the new DocID.
long Erfassung_speichern(const archives::Archivort& ort, const QString& kennwort, const archives::Datensatz& d,
                         const QList<QByteArray>& seiten,
                         const std::optional<core::Wiedervorlageeintrag>& wiedervorlage = std::nullopt,
                         const std::function<void(int)>& pruefpunkt = {});
// The same on the capture form's connection; `herkunft`, the inbox file the
// record comes from, is recorded in the same transaction.
long Erfassung_speichern(archives::Archivverbindung& v, const archives::Archivort& ort, const QString& kennwort,
                         const archives::Datensatz& d, const QList<QByteArray>& seiten,
                         const std::optional<core::Wiedervorlageeintrag>& wiedervorlage = std::nullopt,
                         const std::function<void(int)>& pruefpunkt = {},
                         const std::optional<archives::Postkorbherkunft>& herkunft = std::nullopt);

// What every save of the form adds: the follow-up row, the test hook, the
// inbox file's origin.
archives::Speicherzusatz Speicherzusatz_fuer(const std::optional<core::Wiedervorlageeintrag>& wiedervorlage,
                                             const std::function<void(int)>& pruefpunkt,
                                             const std::optional<archives::Postkorbherkunft>& herkunft);

// The bytes to file: every page of a container, else the whole file.
QList<QByteArray> Dokumentinhalt(const QString& datei, bool stapeldatei);

}  // namespace capture
