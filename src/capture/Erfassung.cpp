/*
 * Finds out which columns of an archive table get an entry box, files one record with its pages,
 * and turns an inbox file into the byte arrays to be filed. The overloads without a connection
 * make one for the single call and hand it to the overloads that take the caller's. Saving runs
 * through Speicherzusatz_fuer, which bundles the follow-up row, the checkpoint and the origin into
 * one value; archives::Datensatz_speichern receives it together with record and pages. No state is
 * kept between calls.
 */
#include "capture/Erfassung.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/Feldtyp.h"
#include "core/Prozeduren.h"
#include "intake/Stapeldatei.h"
#include "platform/dao/Dao.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"

namespace capture {

namespace dao = platform::dao;
using platform::Error;

Archivfelder Erfassungsfelder_lesen(const QString& dbPfad, const QString& tabelle, const QString& kennwort,
                                    bool schreibgeschuetzt) {
    // Only the database path and the read-only flag are filled in; the other members of the
    // location keep their defaults, as reading the columns needs no more.
    archives::Archivort ort;
    ort.dbDatei = dbPfad;
    ort.schreibgeschuetzt = schreibgeschuetzt;
    archives::Archivverbindung v;
    return Erfassungsfelder_lesen(v, ort, tabelle, kennwort);
}

Archivfelder Erfassungsfelder_lesen(archives::Archivverbindung& v, const archives::Archivort& ort,
                                    const QString& tabelle, const QString& kennwort) {
    // The table name goes into SQL: a plain name only.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!name.match(tabelle).hasMatch()) dao::fehler(dao::err::InvalidName, tabelle);
    dao::Database& db = v.datenbank(ort, kennwort);
    Archivfelder r;
    {
        // The record the table opens on supplies the limit; an empty Verwaltung table ends the
        // call with an error instead of a limit of 0, which would mean "no limit".
        dao::Recordset verw = db.openRecordset(QStringLiteral("Verwaltung"), dao::dbOpenTable);
        if (verw.eof()) dao::fehler(dao::err::NoCurrent);
        r.maximalSize = static_cast<long>(verw.value(QStringLiteral("MaximalSize")).toLongLong());
        verw.close();
    }
    // Only the columns are wanted, not the rows.
    dao::Recordset rs =
        db.openRecordset(QStringLiteral("SELECT * FROM [%1] WHERE False").arg(tabelle), dao::dbOpenSnapshot);
    // The comparison is case-sensitive: a column spelled "docid" would not be skipped here and
    // would be judged by its type like any other.
    static const QStringList uebergehen = {QStringLiteral("Volltext"),    QStringLiteral("Benutzer"),
                                           QStringLiteral("Zeitstempel"), QStringLiteral("DocTyp"),
                                           QStringLiteral("Bild"),        QStringLiteral("Blattzahl"),
                                           QStringLiteral("DocID")};
    const dao::Fields fs = rs.fields();
    for (int i = 0; i < fs.count(); ++i) {
        const dao::Field f = fs[i];
        if (uebergehen.contains(f.name(), Qt::CaseSensitive)) continue;
        Eingabefeld e;
        e.name = f.name();
        e.daoTyp = f.type();
        // The index counts skipped columns too, so it is not the index in r.felder: with DocID in
        // column 0 and the first box field in column 1, that field has position 1 but list index
        // 0.
        e.position = i;
        const core::Feldtyp& typ = core::Feldtyp_von(f.type());
        // A type without an entry box drops the column, with the memo type as the one exception,
        // because the form shows it as the notes box.
        if (!typ.eingabefeld() && f.type() != dao::dbMemo) continue;
        // The notes field keeps an empty type name: it gets no entry box.
        e.typname = typ.typname;
        e.maxLaenge = typ.eingabefeld() ? typ.boxlaenge(core::Programm::Belegarium, f.size()) : 0;
        e.tooltip = typ.tooltip;
        r.felder.append(e);
    }
    rs.close();
    return r;
}

bool fSpeicherendeErreicht(const QString& datenDat, long maximalSize) {
    return archives::fSpeichergrenzeErreicht(core::fDateiGroesse(datenDat), maximalSize);
}

long Erfassung_speichern(const archives::Archivort& ort, const QString& kennwort, const archives::Datensatz& d,
                         const QList<QByteArray>& seiten,
                         const std::optional<core::Wiedervorlageeintrag>& wiedervorlage,
                         const std::function<void(int)>& pruefpunkt) {
    archives::Archivverbindung v;
    // No origin is passed on, so a record saved through this overload names no inbox file.
    return Erfassung_speichern(v, ort, kennwort, d, seiten, wiedervorlage, pruefpunkt);
}

long Erfassung_speichern(archives::Archivverbindung& v, const archives::Archivort& ort, const QString& kennwort,
                         const archives::Datensatz& d, const QList<QByteArray>& seiten,
                         const std::optional<core::Wiedervorlageeintrag>& wiedervorlage,
                         const std::function<void(int)>& pruefpunkt,
                         const std::optional<archives::Postkorbherkunft>& herkunft) {
    return archives::Datensatz_speichern(v, ort, kennwort, d, seiten,
                                         Speicherzusatz_fuer(wiedervorlage, pruefpunkt, herkunft));
}

// Without a follow-up entry, `anhaengen` and `danach` are left as they are by default, and the
// save carries just the checkpoint and the origin.
archives::Speicherzusatz Speicherzusatz_fuer(const std::optional<core::Wiedervorlageeintrag>& wiedervorlage,
                                             const std::function<void(int)>& pruefpunkt,
                                             const std::optional<archives::Postkorbherkunft>& herkunft) {
    archives::Speicherzusatz z;
    z.pruefpunkt = pruefpunkt;
    z.herkunft = herkunft;
    if (wiedervorlage) {
        // File and table exist before the transaction; the row is written in it.
        core::Wiedervorlage_anlegen();
        // The name "wv" ties two places together: the database attached under it here is the one
        // the insert in `danach` addresses. Change both or neither.
        z.anhaengen.append({core::wiedervorlageMdb(), QStringLiteral("wv")});
        // The lambda runs after this function has returned, so it holds a copy of the entry and
        // not the caller's reference.
        const core::Wiedervorlageeintrag e = *wiedervorlage;
        z.danach = [e](dao::Database& db, long docId) {
            core::Wiedervorlageeintrag mit = e;
            // The DocID is known only once the record is saved, so it is put into a second copy at
            // that moment; whatever docID the caller's entry held is overwritten.
            mit.docID = static_cast<double>(docId);
            core::Wiedervorlage_anhaengen(db, mit, QStringLiteral("wv"));
        };
    }
    return z;
}

// An ordinary file gives a list of exactly one element, a container one element for each page
// found. Every page is held in memory at the same time.
QList<QByteArray> Dokumentinhalt(const QString& datei, bool stapeldatei) {
    if (!stapeldatei) return {core::fDateiLesen(datei)};
    // One walk over the length lines, then every page read in order.
    const QList<intake::StapelSeite> seiten = intake::Stapeldatei_Seiten(datei);
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly)) throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    QList<QByteArray> r;
    for (const intake::StapelSeite& s : seiten) {
        if (!f.seek(s.anfang)) throw Error(62, QStringLiteral("Einlesen hinter Dateiende"));
        QByteArray b = f.read(s.laenge);
        // A page cut short fails the whole call: with 5000 bytes announced and 3200 left in the
        // file, the sizes differ and no partial list is returned.
        if (b.size() != s.laenge) throw Error(62, QStringLiteral("Einlesen hinter Dateiende"));
        r.append(b);
    }
    return r;
}

}  // namespace capture
