/*
 * Turns string-based file requests into platform dialogs, message boxes and shell calls. Filter
 * strings are made of description and pattern elements parted by "|"; they are parsed into
 * entries, from which both the dialog's filter lines and the extension added on saving are taken.
 * File lists use the same "|" as separator. Cancelled choices come back as an empty text or false,
 * and the methods here keep no state between calls. The widget argument is accepted but not used.
 */
#include "core/clsFileOperations.h"

#include <QDir>
#include <QFileInfo>

#include "platform/shell/Shell.h"
#include "platform/text/Vb.h"
#include "platform/ui/Ui.h"

namespace core {
namespace {

using namespace platform::ui;

// Parsed like a caller's filter, this gives one entry with the pattern "*.*"; its description
// already ends in "(*.*)", so the dialog shows it unchanged.
const QString kStandardFilter = QStringLiteral("All files (*.*)|*.*");

QString wirksamerFilter(const QString& f) { return f.isEmpty() ? kStandardFilter : f; }

QString startordner(const QString& ordner) { return ordner.isEmpty() ? QDir::currentPath() : ordner; }

// Both separators count, whichever comes last. With neither, the larger index is -1 and mid(0)
// returns the whole text.
QString dateiname(const QString& pfad) {
    const qsizetype i = std::max(pfad.lastIndexOf(QLatin1Char('/')), pfad.lastIndexOf(QLatin1Char('\\')));
    return pfad.mid(i + 1);
}

// All text after the first "." of the file name (a dotted folder does not count).
QString endung(const QString& pfad) {
    // Cutting the folder off first keeps "/a.b/bericht" without an extension. "bericht.2024.txt"
    // yields "2024.txt", which is why passt also compares the end of the whole name.
    const QString name = dateiname(pfad);
    const qsizetype punkt = name.indexOf(QLatin1Char('.'));
    return punkt < 0 ? QString() : name.mid(punkt + 1);
}

// The entry (0-based) whose pattern element contains the name's extension.
int filterFuer(const QString& name, const QString& filter) {
    // A name without a dot has an empty extension, and every text contains the empty text;
    // returning here makes the choice of the first entry explicit.
    if (!dateiname(name).contains(QLatin1Char('.'))) return 0;
    const QString ext = endung(name);
    const QStringList elemente = filter.split(QLatin1Char('|'));
    // Patterns sit at the odd positions, so i = 1 gives entry 0 and i = 3 gives entry 1. An empty
    // filter has no odd position and ends at 0, the single default entry.
    for (qsizetype i = 1; i < elemente.size(); i += 2)
        if (elemente[i].contains(ext, Qt::CaseInsensitive)) return static_cast<int>((i + 1) / 2 - 1);
    return 0;
}

// Whether the answer already fits one of the entry's patterns.
bool passt(const QString& antwort, const QStringList& muster) {
    // ShowSave relies on this: past a false result the pattern list has at least one element, so
    // taking its first one is valid.
    if (muster.isEmpty()) return true;  // nothing to add
    const QString ext = endung(antwort);
    const QString name = dateiname(antwort);
    for (const QString& m : muster) {
        if (m == QLatin1String("*.*")) return true;
        if (m.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive)) return true;
        // "bericht.2024.txt" fits "*.txt" as well.
        if (m.startsWith(QLatin1String("*.")) && m.size() > 2 && name.endsWith(m.mid(1), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Empty parts are dropped, so "a|b|" gives two names and an empty text gives an empty list rather
// than one empty name.
QStringList dateiliste(const QString& liste) {
    QStringList r;
    for (const QString& s : liste.split(QLatin1Char('|')))
        if (!s.isEmpty()) r << s;
    return r;
}

}  // namespace

// Splits the filter into pairs: "Bilder|*.jpg; *.png|Alle|*.*" becomes "Bilder" with two patterns
// and "Alle" with one. The blanks around a pattern are trimmed. A description without a pattern
// element stays as an entry with an empty pattern list, which dialogFilter shows as "*" and which
// ShowSave never extends.
std::vector<clsFileOperations::FilterEintrag> clsFileOperations::filterEintraege(const QString& sFilterString) {
    QStringList elemente = wirksamerFilter(sFilterString).split(QLatin1Char('|'));
    if (elemente.size() > 1 && elemente.last().isEmpty()) elemente.removeLast();  // a trailing "|"
    std::vector<FilterEintrag> r;
    for (qsizetype i = 0; i < elemente.size(); i += 2) {
        if (elemente[i].isEmpty()) break;  // an empty text ends the list
        FilterEintrag e{elemente[i], {}};
        if (i + 1 < elemente.size())
            for (const QString& m : elemente[i + 1].split(QLatin1Char(';')))
                if (!m.trimmed().isEmpty()) e.muster << m.trimmed();
        r.push_back(e);
    }
    return r;
}

// Builds one line per entry in the same order, so the index the dialog returns can be used on the
// entries again. "Bilder" with *.jpg and *.png becomes "Bilder (*.jpg *.png)"; a description
// ending in "(*.jpg;*.png)" has that bracket replaced by the blank-separated form instead of
// getting a second one.
QStringList clsFileOperations::dialogFilter(const std::vector<FilterEintrag>& eintraege) {
    QStringList r;
    for (const FilterEintrag& e : eintraege) {
        const QStringList muster = e.muster.isEmpty() ? QStringList{QStringLiteral("*")} : e.muster;
        const QString klammer = QLatin1Char('(') + muster.join(QLatin1Char(' ')) + QLatin1Char(')');
        const QString klammerAlt = QLatin1Char('(') + muster.join(QLatin1Char(';')) + QLatin1Char(')');
        // "Bilder (*.JPG)" already shows its patterns the way the dialog reads them.
        if (e.beschreibung.endsWith(klammer, Qt::CaseInsensitive))
            r << e.beschreibung;
        else if (e.beschreibung.endsWith(klammerAlt, Qt::CaseInsensitive))
            r << e.beschreibung.left(e.beschreibung.size() - klammerAlt.size()) + klammer;
        else
            r << e.beschreibung + QLatin1Char(' ') + klammer;
    }
    return r;
}

QString clsFileOperations::ShowOpen(QWidget*, const QString& sFilterString, const QString& sFolder,
                                    const QString& sFileName) {
    DateiDialog d;
    d.art = DateiDialogArt::Oeffnen;
    d.verzeichnis = startordner(sFolder);
    d.dateiname = sFileName;
    d.filter = dialogFilter(filterEintraege(sFilterString));
    const DateiDialogErgebnis r = zeigeDateiDialog(d);
    return r.ok && !r.dateien.isEmpty() ? r.dateien.first() : QString();
}

// Repeats the dialog until a name is settled or the user cancels, which returns an empty text.
// Only a name that fits none of the chosen entry's patterns is extended, and only for such a name
// is the overwrite question asked here.
QString clsFileOperations::ShowSave(QWidget*, const QString& sFileName, const QString& sFilterString,
                                    const QString& sFolder, bool bAutoAddExtension, bool bAutoSelectFileType) {
    const auto eintraege = filterEintraege(sFilterString);
    QString vorschlag = sFileName;
    for (;;) {
        DateiDialog d;
        d.art = DateiDialogArt::Speichern;
        d.verzeichnis = startordner(sFolder);
        d.dateiname = vorschlag;
        d.filter = dialogFilter(eintraege);
        // Worked out anew in each round, because the proposal may have gained an extension since
        // the last one.
        d.filterIndex = bAutoSelectFileType ? filterFuer(vorschlag, sFilterString) : 0;
        const DateiDialogErgebnis r = zeigeDateiDialog(d);
        if (!r.ok || r.dateien.isEmpty()) return {};
        const QString antwort = r.dateien.first();
        if (antwort.isEmpty() || !bAutoAddExtension) return antwort;
        // The sign is checked before the cast, since a negative index would turn into a huge
        // unsigned one. An index outside the entries falls back to the first.
        const size_t eintrag = r.filterIndex >= 0 && static_cast<size_t>(r.filterIndex) < eintraege.size()
                                   ? static_cast<size_t>(r.filterIndex)
                                   : 0;
        const QStringList muster = eintraege.empty() ? QStringList() : eintraege[eintrag].muster;
        if (passt(antwort, muster)) return antwort;
        // The first pattern without its leading "*" is appended: "bericht" under "*.txt;*.log"
        // becomes "bericht.txt". The answer's own dots stay, so "bericht.alt" becomes
        // "bericht.alt.txt".
        const QString erweitert = antwort + muster.first().mid(1);
        const QFileInfo fi(erweitert);
        if (!fi.exists() || fi.isDir()) return erweitert;
        // The user has not seen the extended name in the dialog, so an existing file of that name
        // needs its own question; "No" is the preselected button.
        const int frage = MsgBox(dateiname(erweitert) + QStringLiteral(" does allready exist.") +
                                     platform::text::vbCrLf + QStringLiteral("Do you want to overwrite it?"),
                                 vbYesNo + vbExclamation + vbDefaultButton2);
        if (frage == vbYes) return erweitert;
        vorschlag = erweitert;  // shown again with the extended name
    }
}

// The result replaces whatever the caller's list held. On cancel the list is not empty but holds
// one empty text, so callers must go by the return value and not by the list's size.
bool clsFileOperations::ShowOpenMultipleFiles(QWidget*, QStringList& sTargetArray, const QString& sFilterString,
                                              const QString& sFolder, long) {
    DateiDialog d;
    d.art = DateiDialogArt::Oeffnen;
    d.mehrfach = true;
    d.verzeichnis = startordner(sFolder);
    d.filter = dialogFilter(filterEintraege(sFilterString));
    const DateiDialogErgebnis r = zeigeDateiDialog(d);
    if (!r.ok || r.dateien.isEmpty()) {
        sTargetArray = QStringList{QString()};
        return false;
    }
    sTargetArray = r.dateien;
    return true;
}

// Folder is 1-based: 3 reads namen[2], "Personal". The value 99 passes the caller's own name
// through instead, and other numbers give an empty text. The range check must follow any change in
// the length of the table.
QString clsFileOperations::GetSpecialFolder(int Folder, const QString& sValueName) {
    static const char* const namen[] = {"Desktop", "Programs", "Personal",  "StartUp",   "Templates", "Start Menu",
                                        "SendTo",  "Recent",   "History",   "Favorites", "NetHood",   "Fonts",
                                        "Cache",   "AppData",  "PrintHood", "Cookies"};
    if (Folder == 99) return platform::shell::shellOrdner(sValueName);
    if (Folder < 1 || Folder > 16) return {};
    return platform::shell::shellOrdner(QString::fromLatin1(namen[Folder - 1]));
}

// The source may name several files parted by "|"; the target is passed on as a single text.
bool clsFileOperations::CopyFiles(QWidget*, const QString& sSource, const QString& sTarget) {
    return platform::shell::kopieren(dateiliste(sSource), sTarget);
}

bool clsFileOperations::MoveFiles(QWidget*, const QString& sSource, const QString& sTarget) {
    return platform::shell::verschieben(dateiliste(sSource), sTarget);
}

// Unlike copying and moving, the source is one name here and is not split at "|".
bool clsFileOperations::RenameFile(QWidget*, const QString& sSource, const QString& sTarget) {
    return platform::shell::umbenennen(sSource, sTarget);
}

// An empty list returns false before any question. Moving to the recycle bin is not confirmed
// here; permanent deletion is, with the file's name for one element and the number for several.
// Declining returns false, just as a failed deletion would.
bool clsFileOperations::DeleteFiles(QWidget*, const QString& sFiles, bool bAllowRecycle) {
    const QStringList dateien = dateiliste(sFiles);
    if (dateien.isEmpty()) return false;
    if (bAllowRecycle) return platform::shell::inPapierkorb(dateien);
    const QString frage =
        dateien.size() == 1
            ? QStringLiteral("Möchten Sie \"%1\" wirklich endgültig löschen?").arg(dateiname(dateien[0]))
            : QStringLiteral("Möchten Sie diese %1 Elemente wirklich endgültig löschen?").arg(dateien.size());
    if (MsgBox(frage, vbYesNo + vbExclamation, QStringLiteral("Datei löschen")) != vbYes) return false;
    return platform::shell::loeschen(dateien);
}

QString clsFileOperations::SelectFolder(QWidget*, const QString& sStartFolder, const QString& sCaption) {
    DateiDialog d;
    d.art = DateiDialogArt::Ordner;
    d.titel = sCaption;
    d.verzeichnis = sStartFolder;  // empty: no folder preselected
    const DateiDialogErgebnis r = zeigeDateiDialog(d);
    return r.ok && !r.dateien.isEmpty() ? r.dateien.first() : QString();
}

bool clsFileOperations::OpenWithLinkedApp(QWidget*, const QString& sFile, const QString& sVerb) {
    const QString verb = sVerb.toLower();
    const QFileInfo fi(sFile);
    if (verb == QLatin1String("explore")) return platform::shell::ordnerZeigen(sFile);
    // An empty verb means "open". Other verbs, such as "print", are refused before anything is
    // started.
    if (!verb.isEmpty() && verb != QLatin1String("open")) return false;
    // Folders must be sorted out before the next test, as a folder's search permission also makes
    // isExecutable true on Unix.
    if (fi.isDir()) return platform::shell::ordnerZeigen(sFile);
    // Both the permission and the shell's own check must agree before the file is started as a
    // program; otherwise it goes to its linked application.
    if (fi.isExecutable() && platform::shell::istAusfuehrbar(sFile))
        return platform::shell::programmStarten(fi.absoluteFilePath());
    return platform::shell::oeffnen(sFile);
}

bool clsFileOperations::ShowProperties(QWidget*, const QString& sFile) {
    return platform::shell::eigenschaftenZeigen(sFile);
}

// Answered by showing the folder, with the same call as the "explore" verb.
bool clsFileOperations::ShowFindDialog(QWidget*, const QString& sFolder) {
    return platform::shell::ordnerZeigen(sFolder);
}

void clsFileOperations::AddToRecent(const QString& sFileName) { platform::shell::zuletztVerwendet(sFileName); }

// With bNoConfirmation set, the condition stops at its first part and no box appears. A declined
// question returns false and leaves the bin untouched.
bool clsFileOperations::EmptyBin(QWidget*, const QString& sDrive, bool bNoConfirmation) {
    if (!bNoConfirmation &&
        MsgBox(QStringLiteral("Möchten Sie wirklich alle Elemente im Papierkorb endgültig löschen?"),
               vbYesNo + vbExclamation, QStringLiteral("Papierkorb leeren")) != vbYes)
        return false;
    return platform::shell::papierkorbLeeren(sDrive);
}

void clsFileOperations::ShowOpenWithDialog(const QString& sFile) { platform::shell::oeffnenMitAuswahl(sFile); }

bool clsFileOperations::ExistFolder(const QString& sFolder) {
    QString p = sFolder;
    // One trailing separator of either kind is removed, so "daten\" is tested as "daten". The size
    // check keeps the root "/" from becoming an empty text, which counts as no folder.
    if (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')))) p.chop(1);
    return !p.isEmpty() && QFileInfo(p).isDir();
}

}  // namespace core
