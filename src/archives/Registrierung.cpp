/*
 * Maintains the table of registered archives and answers questions about an archive on disk: its
 * kind, whether it can be written and whether it is an archive database at all. The registry
 * functions open the management database for each call and close it again. Write protection is
 * worked out in one place, schreibschutz(), whose text serves both as the yes or no and as the
 * reason shown to the user. The demo archive takes the same way into the table as other archives,
 * after a search for an existing row.
 */
#include "archives/Registrierung.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <fcntl.h>
#include <unistd.h>

#include "archives/Archivformat.h"
#include "core/Installation.h"
#include "core/Pfadzeichen.h"
#include "core/Programmordner.h"
#include "platform/dao/Dao.h"
#include "platform/log/Protokoll.h"
#include "platform/shell/Shell.h"
#include "platform/text/Vb.h"

namespace archives {

namespace dao = platform::dao;

namespace {

// Datei_vorhanden for one name: an ordinary file, found without regard to case.
QString markerDatei(const QString& ordner, const QString& name) {
    const QString p = platform::shell::findeOhneGross(ordner, name);
    if (p.isEmpty()) return {};
    const QFileInfo i(p);
    return i.isFile() && !i.isHidden() ? p : QString();
}

}  // namespace

bool istSpeicherwurzel(const QString& ersteZeile) {
    // The drive form may stand anywhere in the line, the slash only at its start: e:\mail and
    // /srv/mail both count, srv/mail does not.
    return ersteZeile.contains(QLatin1String(":\\")) || ersteZeile.startsWith(QLatin1Char('/'));
}

QString Archivart_ermitteln(const QString& ordner) {
    // MAILDB.TXT is looked for first, so a folder that holds both marker files counts as a mail
    // archive.
    const QString mail = markerDatei(ordner, QStringLiteral("MAILDB.TXT"));
    if (!mail.isEmpty())
        return istSpeicherwurzel(ersteZeile(mail)) ? QStringLiteral("MailExtern") : QStringLiteral("Mail");
    if (!markerDatei(ordner, QStringLiteral("Extern.TXT")).isEmpty()) return QStringLiteral("Extern");
    return QStringLiteral("Normal");
}

Dateiteile Pfad_zerlegen(const QString& pfad) {
    // For /a/b/Kunden.mdb this gives the folder /a/b and the name Kunden. Without a separator the
    // index is -1, so the folder stays empty and mid(0) takes the whole text; a file name of four
    // characters or fewer leaves an empty name.
    const int trenner = static_cast<int>(pfad.lastIndexOf(QLatin1Char('/')));
    Dateiteile t;
    t.ordner = trenner < 0 ? QString() : pfad.left(trenner);
    const QString datei = pfad.mid(trenner + 1);
    t.name = datei.left(std::max<int>(0, static_cast<int>(datei.size()) - 4));
    return t;
}

namespace {

// Why this user cannot change the archive of `datei`: its files (the
// database and the document store beside it) and its folder (the engine
// makes its journals there); empty when nothing stops it.
QString schreibschutz(const QString& datei) {
    const QFileInfo i(datei);
    // A file that does not exist counts as not protected; the callers learn of its absence when
    // they open it.
    if (!i.exists()) return {};
    // The checks go from the general to the particular: the medium, then the flags of both files,
    // then this user's rights. The first hit supplies the reason.
    if (QStorageInfo(i.absolutePath()).isReadOnly())
        return QStringLiteral("Der Datenträger des Ordners '%1' ist schreibgeschützt.").arg(i.absolutePath());
    const QString daten = datenDatZu(i.absoluteFilePath());
    QStringList dateien{i.absoluteFilePath()};
    if (QFileInfo::exists(daten)) dateien << daten;
    // The attribute is the file's own flag: no write permission for anyone
    // (also for root, whom the system lets write anything).
    const auto schreiben = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    for (const QString& d : dateien)
        if (!(QFileInfo(d).permissions() & schreiben))
            return QStringLiteral("Die Datei '%1' ist schreibgeschützt.").arg(d);
    // AT_EACCESS tests with the effective user and group, which decide when a file is really
    // opened; without it the real ones would be used.
    for (const QString& d : dateien)
        if (::faccessat(AT_FDCWD, QFile::encodeName(d).constData(), W_OK, AT_EACCESS) != 0)
            return QStringLiteral("Ihnen fehlt die Schreibberechtigung für die Datei '%1'.").arg(d);
    // Creating a file in a folder takes both write and search permission, hence the two flags
    // together.
    if (::faccessat(AT_FDCWD, QFile::encodeName(i.absolutePath()).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("Ihnen fehlt die Schreibberechtigung für den Ordner '%1'.").arg(i.absolutePath());
    return {};
}

}  // namespace

bool fSchreibgeschuetzt(const QString& datei) { return !schreibschutz(datei).isEmpty(); }

QString Schreibschutz_grund(const QString& datei) { return schreibschutz(datei); }

QString mitSchreibschutzgrund(const QString& meldung, const QString& datei) {
    const QString g = schreibschutz(datei);
    return g.isEmpty() ? meldung : meldung + platform::text::vbCrLf + g;
}

void Registrierung_anfuegen(const QString& verwaltungMdb, const QString& kennwort, const QString& suchpfad,
                            const QString& datenbankname, const QString& datenbanktyp) {
    // The chosen archive's path goes into Archiv.ini as the last one used.
    core::Pfad_speicherbar_pruefen(suchpfad);
    // Opened only after the path check above, so a path refused there leaves no row behind.
    dao::Database db = dao::openDatabase(verwaltungMdb, kennwort);
    dao::Recordset rs = db.openRecordset(QStringLiteral("Datenbanken"), dao::dbOpenTable);
    rs.addNew();
    rs.setValue(QStringLiteral("Suchpfad"), suchpfad);
    rs.setValue(QStringLiteral("Datenbankname"), datenbankname);
    rs.setValue(QStringLiteral("Datenbanktyp"), datenbanktyp);
    rs.update();
    rs.close();
    db.close();
}

bool Datenbankname_registriert(const QString& verwaltungMdb, const QString& kennwort, const QString& name) {
    // Both sides are folded with the same UCase in the program, so the result does not depend on
    // how the database engine compares text.
    const QString gross = platform::text::UCase(name);
    dao::Database db = dao::openDatabase(verwaltungMdb, kennwort);
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT Datenbankname FROM Datenbanken"), dao::dbOpenSnapshot);
    bool gefunden = false;
    for (; !rs.eof() && !gefunden; rs.moveNext()) gefunden = platform::text::UCase(rs.value(0).toString()) == gross;
    rs.close();
    db.close();
    return gefunden;
}

bool istArchivdatenbank(const QString& datei, const QString& kennwort) {
    dao::OpenOptions o;
    // The protection is determined before opening, because a read-only archive could not be opened
    // for writing just to look at its tables.
    o.readOnly = o.exclusive = fSchreibgeschuetzt(datei);
    dao::Database db = dao::openDatabase(datei, kennwort, o);
    const dao::TableDefs t = db.tableDefs();
    const bool ok = t.contains(QStringLiteral("Archivdaten")) && t.contains(QStringLiteral("Verwaltung"));
    db.close();
    return ok;
}

void Demoarchiv_eintragen(const QString& programmordner, const QString& verwaltungMdb, const QString& kennwort) {
    // Pfad_zerlegen splits this into the folder Demo-Archiv and the name Demo-Archiv, which the
    // next line turns into DEMO-ARCHIV.
    const Dateiteile t = Pfad_zerlegen(programmordner + QStringLiteral("/Demo-Archiv/Demo-Archiv.mdb"));
    const QString name = platform::text::UCase(t.name);
    // canonicalFilePath resolves links but is empty for a missing path, so a folder that does not
    // exist yet is compared by its absolute path. Otherwise two missing folders would look equal.
    const auto ordnerText = [](const QString& p) {
        const QFileInfo i(p);
        return i.exists() ? i.canonicalFilePath() : i.absoluteFilePath();
    };
    {
        // The block ends the life of this database and recordset before Registrierung_anfuegen
        // opens the same file again.
        dao::Database db = dao::openDatabase(verwaltungMdb, kennwort);
        dao::Recordset rs =
            db.openRecordset(QStringLiteral("SELECT Suchpfad, Datenbankname FROM Datenbanken"), dao::dbOpenSnapshot);
        for (; !rs.eof(); rs.moveNext())
            if (platform::text::UCase(rs.value(1).toString()) == name &&
                ordnerText(rs.value(0).toString()) == ordnerText(t.ordner))
                return;
    }
    Registrierung_anfuegen(verwaltungMdb, kennwort, t.ordner, name, QStringLiteral("Normal"));
}

// Meant for the program start: whatever Demoarchiv_eintragen throws ends here and is only logged.
void Demoarchiv_registrieren() {
    try {
        Demoarchiv_eintragen(core::programmordner(), core::verwaltungMdb(), core::archivkennwort());
    } catch (...) {
        // The start goes on without the demo archive.
        platform::log::verschluckt("Demo-Archiv registrieren");
    }
}

}  // namespace archives
