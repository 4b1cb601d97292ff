/*
 * Writes and reads the inbox container, and collects pages for a PDF. A container is a line with
 * the page count, then for each page a line with its length, the raw bytes and a CR LF. The writer
 * fills a hidden file and renames it once the promised number of pages is in; the reader walks the
 * whole structure before it hands out a page. The PDF batch lists page files in the temp folder
 * and passes that list to the converter. Failures leave as platform::Error.
 */
#include "intake/Stapeldatei.h"

#include <QDir>
#include <QFileInfo>

#include "core/Pfadzeichen.h"
#include "core/Programmordner.h"
#include "core/Tempdatei.h"
#include "platform/documents/Pdf.h"
#include "platform/text/Ansi.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"

namespace intake {

namespace {

constexpr long kDateizugriff = 75;
constexpr long kDatentraegerVoll = 61;

[[noreturn]] void fehler(long nummer, const QString& text) { throw platform::Error(nummer, text); }

[[noreturn]] void beschaedigt(const QString& pfad, const QString& grund) {
    fehler(kStapelBeschaedigt,
           QStringLiteral("Die Stapeldatei %1 ist beschädigt (%2).").arg(QFileInfo(pfad).fileName(), grund));
}

// zeile(1234) gives "1234" and CR LF, the form zahlLesen expects for the count and the lengths.
QByteArray zeile(qint64 zahl) { return QByteArray::number(zahl) + "\r\n"; }

void ordnerPruefen(const QString& ordner) {
    if (ordner.isEmpty() || !QFileInfo(ordner).isDir())
        fehler(platform::err::PathNotFound, QStringLiteral("Pfad nicht gefunden: %1").arg(ordner));
}

// Hidden in the same folder, so the rename stays on one file system and
// no inbox listing shows the unfinished file.
QString temporaerName(const QString& ziel) {
    // Turns "x.PDF" into ".x.PDF.tmp".
    const QFileInfo i(ziel);
    return i.absolutePath() + QStringLiteral("/.") + i.fileName() + QStringLiteral(".tmp");
}

// One number line at `pos`: digits only, then CR LF. Advances `pos`.
qint64 zahlLesen(QFile& f, qint64& pos, qint64 hoechstens, const QString& pfad, const QString& was) {
    if (!f.seek(pos)) beschaedigt(pfad, QStringLiteral("%1 fehlt").arg(was));
    const QByteArray b = f.read(13);  // ten digits and CR LF at most
    const qsizetype cr = b.indexOf("\r\n");
    // Catches both a missing line end (-1) and an empty line (0).
    if (cr <= 0) beschaedigt(pfad, QStringLiteral("%1 fehlt").arg(was));
    qint64 wert = 0;
    for (qsizetype i = 0; i < cr; ++i) {
        const char c = b[i];
        if (c < '0' || c > '9') beschaedigt(pfad, QStringLiteral("%1 ist keine Zahl").arg(was));
        wert = wert * 10 + (c - '0');
        // Tested after every digit, so a damaged number stops at its limit and the sum cannot
        // overflow.
        if (wert > hoechstens) beschaedigt(pfad, QStringLiteral("%1 ist zu groß").arg(was));
    }
    // The position moves only after a complete number: "12" with its CR LF moves it by 4.
    pos += cr + 2;
    return wert;
}

}  // namespace

QString Stapeldatei_Name(const QDateTime& zeit) {
    return QStringLiteral("@") + platform::text::zeitstempelName(zeit) + QStringLiteral(".STP");
}

// Goes by the name alone, the "@" that Stapeldatei_Name puts in front; the content is not looked
// at.
bool istStapeldatei(const QString& pfad) { return QFileInfo(pfad).fileName().startsWith(QLatin1Char('@')); }

// Returns the name the file really got, which callers must use instead of the one they asked for.
// If "a.b.TIF" exists, the next tries are "a.b-1.TIF" and "a.b-2.TIF", since the base name runs to
// the last dot.
QString ohneUeberschreiben_umbenennen(const QString& quelle, const QString& ziel) {
    const QFileInfo i(ziel);
    const QString ordner = i.absolutePath() + QLatin1Char('/');
    const QString stamm = i.completeBaseName();
    const QString endung = i.suffix().isEmpty() ? QString() : QLatin1Char('.') + i.suffix();
    for (int n = 0;; ++n) {
        const QString name = n == 0 ? ziel : ordner + stamm + QLatin1Char('-') + QString::number(n) + endung;
        // QFile::rename never replaces an existing file.
        if (QFile::rename(quelle, name)) return name;
        // Another number helps only while the name is taken and the source is still there. With
        // any other cause, such as missing write permission, the loop would never end.
        if (!QFileInfo::exists(name) || !QFileInfo::exists(quelle))
            fehler(kDateizugriff, QStringLiteral("Die Datei %1 kann nicht angelegt werden.").arg(ziel));
    }
}

// --- Writer ---------------------------------------------------------------

Stapeldatei_Schreiber::Stapeldatei_Schreiber(const QString& postkorb, int anzahl, const QDateTime& zeit)
    : ziel_(QDir(postkorb).filePath(Stapeldatei_Name(zeit))), anzahl_(anzahl) {
    ordnerPruefen(postkorb);
    // The reader holds the count to the same limits, so a container with a count outside them
    // could not be read back.
    if (anzahl < 1 || anzahl > kMaxSeiten)
        fehler(platform::err::InvalidProcedureCall, QStringLiteral("Ungültige Seitenzahl: %1").arg(anzahl));
    datei_.setFileName(temporaerName(ziel_));
    if (!datei_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fehler(kDateizugriff, QStringLiteral("Die Datei %1 kann nicht angelegt werden.").arg(ziel_));
    schreiben(zeile(anzahl));
}

Stapeldatei_Schreiber::~Stapeldatei_Schreiber() {
    // When an exception ends the save, this removes the hidden file, so callers need no cleanup of
    // their own.
    if (!fertig_) abbrechen();
}

void Stapeldatei_Schreiber::schreiben(const QByteArray& b) {
    if (datei_.write(b) != b.size())
        fehler(kDatentraegerVoll, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(ziel_));
}

void Stapeldatei_Schreiber::seiteAnhaengen(const QByteArray& daten) {
    // All checks come before the first byte is written, so a refused page leaves the container as
    // it was.
    if (fertig_ || !datei_.isOpen())
        fehler(platform::err::InvalidProcedureCall, QStringLiteral("Die Stapeldatei ist geschlossen."));
    if (geschrieben_ >= anzahl_)
        fehler(platform::err::InvalidProcedureCall,
               QStringLiteral("Die Stapeldatei hat schon alle %1 Seiten.").arg(anzahl_));
    if (daten.size() > kMaxSeitenLaenge) fehler(platform::err::Overflow, QStringLiteral("Die Seite ist zu groß."));
    // A page of 5 bytes adds "5" and CR LF, the 5 bytes and a closing CR LF, 10 bytes in all. That
    // last CR LF lets the reader confirm the length.
    schreiben(zeile(daten.size()));
    schreiben(daten);
    schreiben("\r\n");
    ++geschrieben_;
}

void Stapeldatei_Schreiber::seiteAusDatei(const QString& datei) {
    QFile f(datei);
    if (!QFileInfo(datei).isFile())
        fehler(platform::err::FileNotFound, QStringLiteral("Datei nicht gefunden: %1").arg(datei));
    // Checked by file size first, so an oversized page is never loaded into memory.
    if (f.size() > kMaxSeitenLaenge) fehler(platform::err::Overflow, QStringLiteral("Die Seite ist zu groß."));
    if (!f.open(QIODevice::ReadOnly))
        fehler(kDateizugriff, QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(datei));
    const QByteArray b = f.readAll();
    // readAll returns what it got even when reading fails, so only the error state tells a
    // shortened page from a whole one.
    if (f.error() != QFileDevice::NoError)
        fehler(kDateizugriff, QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(datei));
    seiteAnhaengen(b);
}

void Stapeldatei_Schreiber::seiteUeber(const QString& erweiterung,
                                       const std::function<void(const QString&)>& speichern) {
    const QString seite = QFileInfo(ziel_).absolutePath() + QStringLiteral("/1@@@XYZT.") + erweiterung;
    // If the callback writes nothing, seiteAusDatei must find no file, rather than store a page
    // left from before.
    QFile::remove(seite);
    try {
        speichern(seite);
        seiteAusDatei(seite);
    } catch (...) {
        QFile::remove(seite);
        throw;
    }
    QFile::remove(seite);
}

QString Stapeldatei_Schreiber::abschliessen() {
    if (fertig_) fehler(platform::err::InvalidProcedureCall, QStringLiteral("Die Stapeldatei ist geschlossen."));
    // A container whose count promises more pages than it holds never
    // reaches the inbox.
    if (geschrieben_ != anzahl_)
        fehler(platform::err::InvalidProcedureCall,
               QStringLiteral("Die Stapeldatei hat %1 von %2 Seiten.").arg(geschrieben_).arg(anzahl_));
    // Bytes may still be buffered after successful writes; flushing brings a full disk to light
    // before the file gets its visible name.
    if (!datei_.flush())
        fehler(kDatentraegerVoll, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(ziel_));
    datei_.close();
    if (datei_.error() != QFileDevice::NoError)
        fehler(kDatentraegerVoll, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(ziel_));
    // The done flag is set only after the rename, so if that throws, the destructor still removes
    // the hidden file.
    ziel_ = ohneUeberschreiben_umbenennen(datei_.fileName(), ziel_);
    fertig_ = true;
    return ziel_;
}

void Stapeldatei_Schreiber::abbrechen() {
    // Makes a repeated call harmless and keeps a finished container from being touched.
    if (fertig_) return;
    // Closed before removal, since Windows does not delete a file that is open.
    datei_.close();
    QFile::remove(datei_.fileName());
    fertig_ = true;
}

// --- Reader ---------------------------------------------------------------

QList<StapelSeite> Stapeldatei_Seiten(const QString& pfad) {
    QFile f(pfad);
    if (!QFileInfo(pfad).isFile())
        fehler(platform::err::FileNotFound, QStringLiteral("Datei nicht gefunden: %1").arg(pfad));
    if (!f.open(QIODevice::ReadOnly))
        fehler(kDateizugriff, QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(pfad));
    const qint64 groesse = f.size();
    // Traced for one page of 5 bytes: the count line moves the position to 3, the length line to
    // 6, where the page begins, and 5 bytes plus CR LF bring it to 13, which must be the file
    // size.
    qint64 pos = 0;
    const qint64 n = zahlLesen(f, pos, kMaxSeiten, pfad, QStringLiteral("Seitenzahl"));
    if (n < 1) beschaedigt(pfad, QStringLiteral("keine Seiten"));
    QList<StapelSeite> seiten;
    for (qint64 k = 1; k <= n; ++k) {
        const QString was = QStringLiteral("Länge der Seite %1").arg(k);
        StapelSeite s;
        s.laenge = zahlLesen(f, pos, kMaxSeitenLaenge, pfad, was);
        s.anfang = pos;
        // Count the bytes, never look for line ends inside page data.
        if (groesse - pos < s.laenge + 2) beschaedigt(pfad, QStringLiteral("Seite %1 fehlt").arg(k));
        // Page bytes are skipped by seeking, so even a large container costs only a few short
        // reads per page.
        if (!f.seek(pos + s.laenge) || f.read(2) != "\r\n")
            beschaedigt(pfad, QStringLiteral("Zeilenende nach Seite %1 fehlt").arg(k));
        pos += s.laenge + 2;
        seiten << s;
    }
    // The file ends with its last page: whatever follows would be lost.
    if (pos != groesse)
        beschaedigt(pfad, n == 1 ? QStringLiteral("hinter der angegebenen Seite folgen weitere Daten")
                                 : QStringLiteral("hinter den angegebenen %1 Seiten folgen weitere Daten").arg(n));
    return seiten;
}

// Walks the whole container instead of trusting its first line, so a damaged file throws rather
// than giving a count.
int Stapeldatei_Seitenzahl(const QString& pfad) { return int(Stapeldatei_Seiten(pfad).size()); }

QByteArray Stapeldatei_Seite(const QString& pfad, int seite) {
    const QList<StapelSeite> seiten = Stapeldatei_Seiten(pfad);
    // Pages count from 1, the list from 0.
    if (seite < 1 || seite > seiten.size())
        fehler(platform::err::InvalidProcedureCall, QStringLiteral("Seite %1 gibt es nicht.").arg(seite));
    const StapelSeite& s = seiten[seite - 1];
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(s.anfang))
        fehler(kDateizugriff, QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(pfad));
    const QByteArray b = f.read(s.laenge);
    if (b.size() != s.laenge) beschaedigt(pfad, QStringLiteral("Seite %1 fehlt").arg(seite));
    return b;
}

QString Stapeldatei_Seite_ausgeben(const QString& pfad, int seite, const QString& ziel) {
    // The page is read in full before the target is created, so a damaged container or a wrong
    // page number leaves no output file.
    const QByteArray b = Stapeldatei_Seite(pfad, seite);
    try {
        core::Tempdatei_anlegen(ziel, b);
    } catch (const platform::Error&) {
        fehler(kDateizugriff, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(ziel));
    }
    return ziel;
}

QString Stapeldatei_Seite_ausgeben(const QString& pfad, int seite) {
    // Every call names the same file, so two pages cannot lie there side by side.
    return Stapeldatei_Seite_ausgeben(pfad, seite, QDir(core::tempOrdner()).filePath(QStringLiteral("dummy.pic")));
}

// --- PDF batch ------------------------------------------------------------

PdfStapel::PdfStapel(const QString& postkorb, const QDateTime& zeit)
    : ziel_(QDir(postkorb).filePath(platform::text::zeitstempelName(zeit) + QStringLiteral(".PDF"))) {
    ordnerPruefen(postkorb);
    liste_.setFileName(QDir(core::tempOrdner()).filePath(QStringLiteral("Stapel.txt")));
    // The permissions given to open apply only to a newly created file; setting them again covers
    // a list that was already there. Truncating drops the entries of an earlier batch.
    if (!liste_.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !liste_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fehler(kDateizugriff, QStringLiteral("Die Datei %1 kann nicht angelegt werden.").arg(liste_.fileName()));
}

PdfStapel::~PdfStapel() = default;

QString PdfStapel::naechsteSeite(int& Speicherzaehler) {
    // Raised before use, so a counter of 0 gives 1.jpg.
    ++Speicherzaehler;
    return QDir(core::tempOrdner()).filePath(QString::number(Speicherzaehler) + QStringLiteral(".jpg"));
}

void PdfStapel::seiteEintragen(const QString& seitendatei) {
    // The page was written by the image layer, readable for others.
    QFile::setPermissions(seitendatei, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The converter reads the list as Windows-1252.
    if (!core::fPfadSpeicherbar(seitendatei)) fehler(kDateizugriff, core::Pfadzeichen_Meldung(seitendatei));
    const QByteArray z = platform::text::toAnsi(QDir::toNativeSeparators(seitendatei)) + "\r\n";
    if (!liste_.isOpen() || liste_.write(z) != z.size())
        fehler(kDatentraegerVoll, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(liste_.fileName()));
    // Counts listed pages only; the converter receives this number along with the list.
    ++seiten_;
}

QString PdfStapel::abschliessen(bool abgebrochen) {
    // The list is closed further down in every case, so a second call ends here.
    if (!liste_.isOpen()) fehler(platform::err::InvalidProcedureCall, QStringLiteral("Die Liste ist geschlossen."));
    const bool ok = liste_.flush();
    liste_.close();
    if (!ok || liste_.error() != QFileDevice::NoError)
        fehler(kDatentraegerVoll, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(liste_.fileName()));
    // The empty name tells the caller that no PDF was made; the converter has not run.
    if (abgebrochen) return {};
    // The converter replaces its target, so it writes beside it and the
    // result moves into place without replacing an inbox file.
    const QString temp = temporaerName(ziel_);
    // A file left here from before would pass the existence check below and be moved into the
    // inbox as this batch's PDF.
    QFile::remove(temp);
    try {
        platform::documents::pdfAusStapelliste(liste_.fileName(), temp, seiten_);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    // Covers a converter that returns without an exception but has written nothing.
    if (!QFileInfo(temp).isFile())
        fehler(kDateizugriff, QStringLiteral("Die PDF-Datei %1 wurde nicht angelegt.").arg(ziel_));
    ziel_ = ohneUeberschreiben_umbenennen(temp, ziel_);
    return ziel_;
}

}  // namespace intake
