/*
 * Reads the registered archives and changes the columns of one archive's table. A change runs in a
 * fixed order: Aenderbares_Archiv checks the entry, closes the caller's database objects and
 * yields the path. Struktur_aendern then opens that file exclusively and hands the connection to a
 * callback, in which the field functions can work. These take an open connection and leave locking
 * to their caller. The column Notizen is the landmark for positions: user fields stand in front of
 * it, system fields from it onwards.
 */
#include "archives/Struktur.h"

#include <QFileInfo>

#include <algorithm>

#include "archives/Archivformat.h"
#include "archives/Registrierung.h"
#include "core/Feldtyp.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "platform/dao/Errors.h"
#include "platform/text/Vb.h"
#include "platform/ui/Ui.h"

namespace archives {

namespace dao = platform::dao;

namespace {

const QString kTabelle = QStringLiteral("Archivdaten");

// The index, counted from 0, is also the number of fields in front of Notizen, which is how the
// callers use it. -1 means there is no such column.
int notizenIndex(const dao::Fields& fs) {
    for (int i = 0; i < fs.count(); ++i)
        if (fs[i].name().compare(QLatin1String("Notizen"), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// All of it or nothing, also when the layer needs more than one step.
template <class F>
void inEinemZug(dao::Database& db, F arbeit) {
    db.beginTrans();
    try {
        arbeit();
        db.commitTrans();
    } catch (...) {
        // The exception goes on to the caller after the rollback, so a failed step is still
        // reported.
        db.rollback();
        throw;
    }
}

}  // namespace

QList<Registereintrag> Registereintraege_lesen(const QString& verwaltungMdb, const QString& kennwort, int hoechstens) {
    dao::Database db = dao::openDatabase(verwaltungMdb, kennwort);
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * from Datenbanken"), dao::dbOpenSnapshot);
    QList<Registereintrag> r;
    // The limit is tested before each row is taken, so 0 or less gives an empty list.
    for (; !rs.eof() && r.size() < hoechstens; rs.moveNext())
        r.append(
            {rs.value(QStringLiteral("Datenbankname")).toString(), rs.value(QStringLiteral("Suchpfad")).toString()});
    return r;
}

QString Feldtypname(int daoTyp) { return core::Feldtyp_von(daoTyp).formname; }

QList<Feldzeile> Felder_lesen(dao::Database& db, bool alle) {
    const dao::Fields fs = db.tableDefs()[kTabelle].fields();
    QList<Feldzeile> r;
    for (int i = 0; i < fs.count(); ++i) {
        const dao::Field f = fs[i];
        // Stops instead of skipping: columns behind Notizen are left out too, even a user field
        // that has ended up there.
        if (!alle && f.name().compare(QLatin1String("Notizen"), Qt::CaseInsensitive) == 0) break;
        r.append({f.name(), Feldtypname(f.type()), f.type() == dao::dbText ? f.size() : 0});
    }
    return r;
}

void Struktur_aendern(const QString& dbDatei, const QString& kennwort, dao::Owner eigener,
                      const std::function<void(dao::Database&)>& aenderung) {
    // Taken before the connection is opened and declared ahead of it: o.unter points to this
    // object, so it has to outlive db, also when aenderung throws.
    dao::Alleinzugriff allein({dbDatei});
    dao::OpenOptions o;
    o.owner = eigener;
    o.unter = &allein;
    dao::Database db = dao::openDatabase(dbDatei, kennwort, o);
    aenderung(db);
    db.close();
}

void Feld_einfuegen(dao::Database& db, const QString& name, const QString& typname, int laenge) {
    dao::TableDef td = db.tableDefs()[kTabelle];
    const dao::Fields fs = td.fields();
    // Directly in front of Notizen, also when a column stands behind the
    // system fields; without Notizen in front of the last seven.
    const int n = notizenIndex(fs);
    // With Notizen at index 3 the new field gets 3 and Notizen moves to 4. Without Notizen, 10
    // fields give 3, and 7 or fewer give 0.
    const int position = n >= 0 ? n : std::max(0, fs.count() - 7);
    dao::Field f;
    const core::Feldtyp* typ = core::Feldtyp_zum_Anlegen(typname);
    // An unknown type name has to end here, since typ is dereferenced next; the table is still
    // untouched.
    if (!typ) dao::fehler(dao::err::InvalidFieldType);
    if (typ->daoTyp == dao::dbText) {
        f = td.createField(name, dao::dbText, laenge);
        f.setAllowZeroLength(true);
    } else {
        f = td.createField(name, typ->daoTyp);
    }
    // Placed before the append: the table is rebuilt once.
    f.setOrdinalPosition(position);
    td.fields().append(f);
}

void Feldgroesse_aendern(dao::Database& db, const QString& tabelle, const QString& feld, int16_t size) {
    dao::Field f = db.tableDefs()[tabelle].fields()[feld];
    // Growing needs no count. Shrinking from 50 to 30 counts the values longer than 30; Null
    // values do not match the condition.
    if (f.type() == dao::dbText && size < f.size()) {
        // Say how many values stand in the way; the layer would refuse them too.
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT Count(*) FROM [%1] WHERE length([%2]) > ?")
                                                 .arg(db.tableDefs()[tabelle].name(), f.name()),
                                             dao::dbOpenSnapshot, {static_cast<int>(size)});
        const long zuLang = rs.eof() ? 0 : static_cast<long>(rs.value(0).toLongLong());
        if (zuLang > 0)
            throw platform::Error(
                dao::err::FieldTooSmall,
                QStringLiteral("Das Feld ist zu klein für die vorhandenen Werte: %1 %2 mehr als %3 "
                               "Zeichen. Die Länge bleibt unverändert.")
                    .arg(zuLang)
                    .arg(zuLang == 1 ? QStringLiteral("Datensatz enthält") : QStringLiteral("Datensätze enthalten"))
                    .arg(size));
    }
    // Two separate changes to the field: if setting the size fails, the changed zero-length
    // setting is taken back as well.
    inEinemZug(db, [&] {
        if (!f.allowZeroLength()) f.setAllowZeroLength(true);
        f.setSize(size);
    });
}

int Hoechste_Feldposition(dao::Database& db, const QString& feld) {
    const dao::Fields fs = db.tableDefs()[kTabelle].fields();
    const int n = notizenIndex(fs);
    if (n < 0) return fs.count() - 7;
    const int i = fs.contains(feld) ? fs[feld].ordinalPosition() : -1;
    // With Notizen at index 5, a field at 2 gives 5 and a field at 8 gives 6. An unknown name
    // counts as -1 and gives 5.
    return i > n ? n + 1 : n;
}

void Feld_verschieben(dao::Database& db, const QString& feld, int position) {
    // Counts from 0, whereas Hoechste_Feldposition counts from 1: its result 5 corresponds to
    // position 4 here.
    db.tableDefs()[kTabelle].fields()[feld].setOrdinalPosition(position);
}

void Feld_loeschen(dao::Database& db, const QString& feld) {
    // DROP COLUMN through the table definition: one rebuild, and only a
    // field of the archive's own list (3265 for any other name).
    db.tableDefs()[kTabelle].fields().remove(feld);
}

QString Aenderbares_Archiv(const Registereintrag& a, dao::Owner eigener, bool* mailarchiv) {
    using namespace platform::ui;
    using platform::text::vbCrLf;
    // Cleared first, so that a refusal for any other reason leaves it false.
    if (mailarchiv) *mailarchiv = false;
    if (!core::Zugriff_pruefen(a.name, vbExclamation)) return {};
    int mail = 0;
    core::Datei_vorhanden(imOrdner(a.suchpfad, QStringLiteral("MAILDB.TXT")), mail);
    if (mail == 1) {
        MsgBox(QStringLiteral("Bei der ausgewählten Datenbank handelt es sich um ein Mailarchiv.") + vbCrLf +
                   QStringLiteral("Mailarchive können nicht verändert werden."),
               vbExclamation, QStringLiteral("Hinweis"));
        if (mailarchiv) *mailarchiv = true;
        return {};
    }
    // Only the editor's own objects: other windows keep theirs, and a
    // change is refused while they hold the archive.
    dao::closeAll(eigener);
    const QString pfad = imOrdner(a.suchpfad, a.name + QStringLiteral(".mdb"));
    // A file that does not exist is not refused here; its path is returned like any other.
    if (QFileInfo::exists(pfad) && fSchreibgeschuetzt(pfad)) {
        MsgBox(mitSchreibschutzgrund(
                   QStringLiteral("Die Datenbank ist schreibgeschützt und kann nicht verändert werden."), pfad),
               vbExclamation, QStringLiteral("Schreibgeschützte Datenbank"));
        return {};
    }
    return pfad;
}

}  // namespace archives
