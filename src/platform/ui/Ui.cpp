/*
 * Puts message boxes, input boxes and the file, colour and print dialogs behind one replaceable
 * backend. The free functions build or adjust a request, then hand it to backend(), which is the
 * object given to setBackend or else the built-in Qt one. Protokoll answers a message box without
 * showing it, by writing a line and returning the default answer. Last folders, the standard
 * printer and the PDF folder are kept in memory for the program's run and steer later dialogs;
 * none of this state is locked, so it belongs to the UI thread.
 */
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpacerItem>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <unistd.h>

#include "platform/log/Protokoll.h"
#include "platform/print/Drucker.h"
#include "platform/ui/Meldungstext.h"

namespace platform::ui {
namespace {

// Pairs the Qt button shown in a box with the answer value the caller gets for it.
struct Knopf {
    QMessageBox::StandardButton qt;
    int antwort;
};

// The order of the list matters: standardKnopf is an index into it. An unknown value gives a
// single OK button, so the list is never empty and its last index is always valid.
std::vector<Knopf> knoepfe(int buttons) {
    switch (buttons) {
    case vbOKCancel: return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
    case vbAbortRetryIgnore:
        return {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
    case vbYesNoCancel: return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
    case vbYesNo: return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
    case vbRetryCancel: return {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
    default: return {{QMessageBox::Ok, vbOK}};
    }
}

// A message box is as wide as its text; under a longer title the window
// manager cut the caption short ("Audio M… r - Error"). The box widens to
// the title in bold beside the caption bar's picture, its three buttons
// and the gaps a window manager keeps between them (six bar heights).
void titelGanz(QMessageBox& box) {
    // The spacer needs the grid that QMessageBox uses as its layout; with another layout the box
    // keeps its normal width.
    auto* raster = qobject_cast<QGridLayout*>(box.layout());
    if (!raster || box.windowTitle().isEmpty()) return;
    QFont fett = box.font();
    fett.setBold(true);
    const int knopf = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const QMargins rand = raster->contentsMargins();
    // The margins are subtracted because the layout adds them around the spacer again. With a
    // title of 300 pixels, a bar height of 24 and side margins of 11 each, the spacer is 300 + 144
    // - 22 = 422 wide.
    const int breite = QFontMetrics(fett).horizontalAdvance(box.windowTitle()) + 6 * knopf - rand.left() - rand.right();
    // An extra row of height 0 across all columns, so that it widens the box without making it
    // taller.
    raster->addItem(new QSpacerItem(breite, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), raster->rowCount(), 0, 1,
                    raster->columnCount());
}

class QtBackend final : public Backend {
public:
    int messageBox(const Meldung& m) override {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(m.titel);
        // Line ends become plain newlines first, because ohneEinzelwort splits the text at them.
        box.setText(ohneEinzelwort(QString(m.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
        switch (m.icon) {
        case vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vbInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        const auto ks = knoepfe(m.buttons);
        QMessageBox::StandardButtons all;
        for (const Knopf& k : ks) all |= k.qt;
        box.setStandardButtons(all);
        // The index is capped at the last button: standardKnopf 3 in a box with Yes and No selects
        // index 1, No. Meldung::standardAntwort caps it the same way, so the two must change
        // together.
        box.setDefaultButton(
            ks[static_cast<size_t>(std::min<int>(m.standardKnopf, static_cast<int>(ks.size()) - 1))].qt);
        titelGanz(box);
        const int r = box.exec();
        for (const Knopf& k : ks)
            if (k.qt == r) return k.antwort;
        // A result that matches none of the offered buttons counts as the default answer.
        return m.standardAntwort();
    }

    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& vorgabe) override {
        bool ok = false;
        QString t = QInputDialog::getText(QApplication::activeWindow(), title, prompt, QLineEdit::Normal, vorgabe, &ok);
        // The flag tells a cancelled box from one confirmed with an empty text: the first gives
        // nullopt, the second an empty string.
        if (!ok) return std::nullopt;
        return t;
    }

    DateiDialogErgebnis dateiDialog(const DateiDialog& d) override {
        QFileDialog dlg(QApplication::activeWindow(), d.titel, d.verzeichnis);
        switch (d.art) {
        case DateiDialogArt::Oeffnen:
            dlg.setAcceptMode(QFileDialog::AcceptOpen);
            dlg.setFileMode(d.mehrfach ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
            break;
        case DateiDialogArt::Speichern:
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setFileMode(QFileDialog::AnyFile);
            break;
        case DateiDialogArt::Ordner:
            dlg.setFileMode(QFileDialog::Directory);
            dlg.setOption(QFileDialog::ShowDirsOnly);
            break;
        }
        if (!d.filter.isEmpty()) {
            dlg.setNameFilters(d.filter);
            // An index outside the filter list is ignored, which leaves the dialog on its own
            // first choice.
            if (d.filterIndex >= 0 && d.filterIndex < d.filter.size()) dlg.selectNameFilter(d.filter[d.filterIndex]);
        }
        if (!d.dateiname.isEmpty()) dlg.selectFile(d.dateiname);
        Dateidialog_einrichten(dlg);
        DateiDialogErgebnis r;
        if (dlg.exec() != QDialog::Accepted) return r;
        r.ok = true;
        r.dateien = dlg.selectedFiles();
        // The caller gets the position of the chosen filter in the list it passed. If the dialog
        // reports a filter that is not in the list, indexOf gives -1 and the first one is reported
        // instead.
        r.filterIndex = static_cast<int>(d.filter.indexOf(dlg.selectedNameFilter()));
        if (r.filterIndex < 0) r.filterIndex = 0;
        return r;
    }

    std::optional<QColor> farbDialog(const QColor& start) override {
        QColor c = QColorDialog::getColor(start, QApplication::activeWindow());
        // Qt signals a cancelled colour dialog by an invalid colour.
        if (!c.isValid()) return std::nullopt;
        return c;
    }

    int showModal(QDialog& dialog) override { return dialog.exec(); }

    bool druckDialog(QPrinter& drucker, const DruckDialog& d) override {
        QPrintDialog dlg(&drucker, QApplication::activeWindow());
        if (!d.titel.isEmpty()) dlg.setWindowTitle(d.titel);
        return dlg.exec() == QDialog::Accepted;
    }

    // Carries the settings from `d` into a QPrinter, lets the dialog change them there and reads
    // them back. `d` is written only after the user accepts, so a cancelled dialog leaves it as it
    // was.
    bool druckerwahl(Druckerwahl& d) override {
        namespace pr = platform::print;
        QPrinter p(QPrinter::HighResolution);
        if (QPrinterInfo::availablePrinterNames().contains(d.PrinterName)) {
            p.setPrinterName(d.PrinterName);
        } else {
            // No printer installed: the dialog offers the PDF file.
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(d.Ausgabedatei.isEmpty()
                                    ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                                          QStringLiteral("/Ausdruck.pdf")
                                    : d.Ausgabedatei);
        }
        p.setPageSize(pr::papier(d.PaperSize));
        p.setPageOrientation(d.Orientation == pr::kQuerformat ? QPageLayout::Landscape : QPageLayout::Portrait);
        p.setCopyCount(std::max(1, d.Copies));
        QPrintDialog dlg(&p, QApplication::activeWindow());
        dlg.setWindowTitle(QStringLiteral("Drucken"));
        QAbstractPrintDialog::PrintDialogOptions opt =
            QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize;
        // Bits 8 and 4 of Flags take choices away: the page range and the selection are offered
        // only while their bit is clear. Bit 2 preselects the page range, and has an effect only
        // if that range is offered and MaxPage is positive.
        if (!(d.Flags & 8)) opt |= QAbstractPrintDialog::PrintPageRange;
        if (!(d.Flags & 4)) opt |= QAbstractPrintDialog::PrintSelection;
        dlg.setOptions(opt);
        if (!(d.Flags & 8) && d.MaxPage > 0) {
            dlg.setMinMax(1, d.MaxPage);
            p.setFromTo(std::max(1, d.FromPage), std::clamp(d.ToPage, std::max(1, d.FromPage), d.MaxPage));
            if (d.Flags & 2) dlg.setPrintRange(QAbstractPrintDialog::PageRange);
        }
        if (dlg.exec() != QDialog::Accepted) return false;
        // One of the two fields is cleared and the other filled, depending on the output.
        // druckerAuswaehlen relies on this: a file name that is not empty means PDF output, an
        // empty one a real printer.
        if (p.outputFormat() == QPrinter::PdfFormat) {
            d.PrinterName.clear();
            d.Ausgabedatei = p.outputFileName();
        } else {
            d.PrinterName = p.printerName();
            d.Ausgabedatei.clear();
        }
        // Without a chosen page range, FromPage and ToPage keep the values the caller set.
        if (dlg.printRange() == QAbstractPrintDialog::PageRange) {
            d.FromPage = p.fromPage();
            d.ToPage = p.toPage();
        }
        d.Copies = p.copyCount();
        d.Orientation = p.pageLayout().orientation() == QPageLayout::Landscape ? pr::kQuerformat : pr::kHochformat;
        d.ColorMode = p.colorMode() == QPrinter::GrayScale ? pr::kEinfarbig : pr::kFarbig;
        // Any duplex mode other than long side or short side is reported as one-sided.
        d.Duplex = p.duplex() == QPrinter::DuplexLongSide    ? pr::kDuplexLang
                   : p.duplex() == QPrinter::DuplexShortSide ? pr::kDuplexKurz
                                                             : pr::kSimplex;
        const int code = pr::papiercode(p.pageLayout().pageSize());
        // A paper size without a code gives 0; the previous PaperSize then stays.
        if (code) d.PaperSize = code;
        d.PrintQuality = p.resolution();
        return true;
    }
};

QtBackend qtBackend;
// Null means the Qt backend. The pointer is not owned, so whoever sets it must keep the object
// alive until it is replaced or reset.
Backend* current = nullptr;
// Overrides the system's answer in druckerVorhanden while it holds a value.
std::optional<bool> druckerErzwungen;
// The program's printer, once a dialog made its choice the standard one.
QString standardDrucker;
// Folder of the last PDF that zeigeDruckDialog set up with alsStandard; it is the proposed folder
// for the next one.
QString standardPdfOrdner;

}  // namespace

// Names the answer of the button that the Qt box would preselect, so a backend that shows nothing
// answers as if the user had accepted the default.
int Meldung::standardAntwort() const {
    const auto ks = knoepfe(buttons);
    return ks[static_cast<size_t>(std::min<int>(standardKnopf, static_cast<int>(ks.size()) - 1))].antwort;
}

// Splits the combined style number into its parts: the low three bits are the buttons, bits 4 to 6
// the icon, bits 8 and 9 the index of the default button. For example, 0x124 gives buttons 4, icon
// 0x20 and standardKnopf 1, the second button.
Meldung meldungAus(const QString& prompt, int style, const QString& title) {
    Meldung m;
    m.text = prompt;
    m.titel = title.isEmpty() ? kStandardTitel : title;
    m.buttons = style & 7;
    m.icon = style & 0x70;
    m.standardKnopf = (style >> 8) & 3;
    return m;
}

void setBackend(Backend* b) { current = b; }
Backend& backend() { return current ? *current : qtBackend; }

int MsgBox(const QString& prompt, int style, const QString& title) {
    // An override cursor covers all windows of the program, so the wait pointer is removed before
    // a box asks for a click.
    mauszeigerZuruecksetzen();
    return backend().messageBox(meldungAus(prompt, style, title));
}

// `geheim` lists the parts of the text that Protokoll replaces by asterisks before it writes.
// Empty entries are left out, since they name nothing to hide.
int MsgBox(const QString& prompt, int style, const QString& title, const QStringList& geheim) {
    mauszeigerZuruecksetzen();
    Meldung m = meldungAus(prompt, style, title);
    for (const QString& g : geheim)
        if (!g.isEmpty()) m.geheim << g;
    return backend().messageBox(m);
}

namespace {

// The log lies outside the encrypted archives, so what a box quotes of a
// record (a page file, a value, a note) stays out of it: quoted parts and
// anything that looks like a path or a file name are left as "…". The
// number and the box's own wording remain to match what a user reports.
QString ohneEinzelheiten(QString text) {
    // One alternative for each style of quotation marks. None crosses a line break, so an unpaired
    // mark cannot swallow the following lines.
    static const QRegularExpression angefuehrt(
        QStringLiteral("'[^'\\n]*'|\"[^\"\\n]*\"|\u201E[^\u201C\u201D\\n]*[\u201C\u201D]|"
                       "\u201C[^\u201D\\n]*\u201D|\u00BB[^\u00AB\\n]*\u00AB|\u00AB[^\u00BB\\n]*\u00BB"));
    // Matches a word containing a slash or backslash, or one ending in a dot and an extension of
    // two to five characters that starts with a letter. \"scan.pdf\" matches, a number such as
    // 2.147 does not; an ordinary word with a slash is blanked as well.
    static const QRegularExpression dateiartig(
        QStringLiteral("[^\\s'\"]*[/\\\\][^\\s'\"]*|[^\\s'\"]+\\.[A-Za-z][A-Za-z0-9]{1,4}\\b"));
    // Copies the text between the quotations and reduces each quotation to its two marks around an
    // ellipsis: Datei 'a b.pdf' fehlt becomes Datei '…' fehlt. Quotations go first because a
    // quoted name may contain blanks, which the file pattern would split.
    QString ergebnis;
    qsizetype von = 0;
    for (auto it = angefuehrt.globalMatch(text); it.hasNext();) {
        const auto treffer = it.next();
        ergebnis += QStringView(text).mid(von, treffer.capturedStart() - von);
        const QString t = treffer.captured();
        ergebnis += t.front() + QStringLiteral("\u2026") + t.back();
        von = treffer.capturedEnd();
    }
    ergebnis += QStringView(text).mid(von);
    ergebnis.replace(dateiartig, QStringLiteral("\u2026"));
    return ergebnis;
}

}  // namespace

int Fehlermeldung(long nummer, const QString& prompt, int style, const QString& title) {
    const Meldung m = meldungAus(prompt, style, title);
    // Logged before the box opens, so the entry is already there while the box waits for its
    // answer.
    qCWarning(belegariumLog).noquote() << "Fehlermeldung" << nummer << "angezeigt,"
                                       << ohneEinzelheiten(m.titel) + QLatin1Char(':') << ohneEinzelheiten(m.text);
    mauszeigerZuruecksetzen();
    return backend().messageBox(m);
}

int Protokoll::messageBox(const Meldung& m) {
    QString text = m.text;
    for (const QString& g : m.geheim)
        if (!g.isEmpty()) text.replace(g, QStringLiteral("********"));
    // Each CRLF is written as the visible characters \\r\\n, which keeps a text with such breaks
    // on one line of output: title, tab, text, newline.
    const QByteArray zeile = (m.titel + QLatin1Char('\t') + text).toUtf8().replace("\r\n", "\\r\\n") + '\n';
    if (::write(fd_, zeile.constData(), static_cast<size_t>(zeile.size())) < 0) {
        // Nothing to do: the answer is the default either way.
    }
    return m.standardAntwort();
}

std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& vorgabe) {
    mauszeigerZuruecksetzen();
    return backend().inputBox(prompt, title.isEmpty() ? kStandardTitel : title, vorgabe);
}

namespace {

// The folder last chosen, by kind of dialog.
QHash<QString, QString>& letzteOrdner() {
    // Created at first use and kept until the program ends. The keys come from dialogArt, so
    // reading and storing must both use it.
    static QHash<QString, QString> o;
    return o;
}

QString dialogArt(const DateiDialog& d) {
    // Folder dialogs are told apart by their title. File dialogs are told apart by their patterns
    // alone: \"Bilder (*.JPG)\" and \"Fotos (*.jpg)\" both give \"Datei|(*.jpg)\" and share a
    // folder, also between opening and saving.
    if (d.art == DateiDialogArt::Ordner) return QStringLiteral("Ordner|") + d.titel;
    QStringList muster;
    for (const QString& f : d.filter) {
        const qsizetype auf = f.lastIndexOf(QLatin1Char('('));
        muster << (auf >= 0 ? f.mid(auf) : f).toLower();
    }
    return QStringLiteral("Datei|") + muster.join(QLatin1Char('|'));
}

bool gleicherOrdner(const QString& a, const QString& b) {
    // Empty paths are refused first, because QDir takes an empty path as the working folder and
    // would report a match. The comparison is by absolute, cleaned text; links are not resolved.
    return !a.isEmpty() && !b.isEmpty() &&
           QDir::cleanPath(QDir(a).absolutePath()) == QDir::cleanPath(QDir(b).absolutePath());
}

// The program's own folder (where BELEGARIUM_HOME points, else the
// executable's) and the working folder are no folders of the user's.
bool ordnerDesProgramms(const QString& ordner) {
    const QString home = qEnvironmentVariable("BELEGARIUM_HOME");
    return gleicherOrdner(ordner, QDir::currentPath()) || gleicherOrdner(ordner, home) ||
           gleicherOrdner(ordner, QCoreApplication::applicationDirPath());
}

QString dokumentordner() {
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder if the documents folder does not exist.
    return QFileInfo(d).isDir() ? d : QDir::homePath();
}

// `titel` as a PDF file name: what no file name may hold becomes a blank.
QString pdfName(const QString& titel) {
    // For example, \"Rechnung 4/5: Mai\" has its slash and colon turned into blanks, runs of
    // blanks are then joined, and the result is \"Rechnung 4 5 Mai.pdf\". If nothing is left, the
    // name is \"Ausdruck.pdf\".
    QString name;
    for (const QChar c : titel.trimmed())
        name +=
            (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c)) ? QLatin1Char(' ') : c;
    name = name.simplified();
    return (name.isEmpty() ? QStringLiteral("Ausdruck") : name) + QStringLiteral(".pdf");
}

// The name of the window the user works in (a child window of the main
// window by its own title), as a PDF file name.
QString pdfName() {
    // Climbs from the focused control, or from the active window if nothing has the focus, to the
    // first MDI child or top-level window. With neither, the empty title below leads to the
    // default name.
    for (QWidget* w = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(); w;
         w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(w) || w->isWindow()) return pdfName(w->windowTitle());
    }
    return pdfName(QString());
}

QString startordner(const DateiDialog& d) {
    // The folder last used for this kind of dialog wins even over the one the caller proposes. The
    // proposal counts only if it exists and is not one of the program's own folders; otherwise the
    // documents folder is used.
    const QString letzter = letzteOrdner().value(dialogArt(d));
    if (!letzter.isEmpty() && QFileInfo(letzter).isDir()) return letzter;
    if (!d.verzeichnis.isEmpty() && QFileInfo(d.verzeichnis).isDir() && !ordnerDesProgramms(d.verzeichnis))
        return d.verzeichnis;
    return dokumentordner();
}

// "All files (*.*)" of the original's filter texts; "*.*" means every file
// there, also one without a dot.
QString deutscherFilter(QString f) {
    static const QRegularExpression alle(QStringLiteral("^\\s*All\\s+files\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    f.replace(alle, QStringLiteral("Alle Dateien"));
    // The last five characters are exactly \"(*.*)\", so \"All files (*.*)\" ends up as \"Alle
    // Dateien (*)\".
    if (f.endsWith(QLatin1String("(*.*)"))) f.replace(f.size() - 5, 5, QStringLiteral("(*)"));
    return f;
}

}  // namespace

DateiDialogErgebnis zeigeDateiDialog(const DateiDialog& d) {
    mauszeigerZuruecksetzen();
    // Folder and filters are changed in a copy. The filters keep their order, so the returned
    // filterIndex also fits the caller's own list.
    DateiDialog gezeigt = d;
    gezeigt.verzeichnis = startordner(d);
    for (QString& f : gezeigt.filter) f = deutscherFilter(f);
    const DateiDialogErgebnis r = backend().dateiDialog(gezeigt);
    if (r.ok && !r.dateien.isEmpty() && !r.dateien.first().isEmpty()) {
        const QFileInfo gewaehlt(r.dateien.first());
        // The key is built from the caller's `d`, as in startordner; the translated filters would
        // give another key and the folder would not be found again. A folder dialog stores the
        // chosen folder itself, a file dialog the folder holding the first file.
        letzteOrdner().insert(dialogArt(d),
                              d.art == DateiDialogArt::Ordner ? gewaehlt.absoluteFilePath() : gewaehlt.absolutePath());
    }
    return r;
}

void Dateiordner_vergessen() { letzteOrdner().clear(); }

void Dateidialog_einrichten(QFileDialog& dlg) {
    // At least 900 by 560, but at most nine tenths of the free screen area: on 1000 by 600 the
    // dialog becomes 900 by 540.
    QSize gross = dlg.sizeHint().expandedTo(QSize(900, 560));
    if (const QScreen* s = dlg.screen()) gross = gross.boundedTo(s->availableGeometry().size() * 9 / 10);
    dlg.resize(gross);
    // The columns after the name as wide as what they show; the name takes the rest.
    if (auto* liste = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* kopf = liste->header();
        kopf->setStretchLastSection(false);
        kopf->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int i = 1; i < kopf->count(); ++i) kopf->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    }
    // Side list and splitter are looked up by the object names Qt's own file dialog gives them; if
    // they are not found, the step is skipped.
    if (auto* orte = dlg.findChild<QListView*>(QStringLiteral("sidebar"))) {
        // Widest entry plus the frame on both sides and 8 pixels of air: 140 + 2 * 1 + 8 = 150,
        // which leaves 750 of a 900 pixel dialog for the files.
        const int breite = orte->sizeHintForColumn(0) + 2 * orte->frameWidth() + 8;
        if (auto* teiler = dlg.findChild<QSplitter*>(QStringLiteral("splitter")))
            teiler->setSizes({breite, std::max(1, gross.width() - breite)});
        orte->setMinimumWidth(breite);
    }
}

void Systemsprache_deutsch() {
    // Qt reads the system locale from the environment once, at first use.
    const QByteArray vorher = qgetenv("LC_ALL");
    // qgetenv returns an empty value both for an unset and for an empty variable, so this flag
    // decides whether LC_ALL is restored or removed. The function must run before anything else
    // reads the system locale, or the German setting comes too late.
    const bool gesetzt = qEnvironmentVariableIsSet("LC_ALL");
    qputenv("LC_ALL", "de_DE.UTF-8");
    (void)QLocale::system();
    if (gesetzt)
        qputenv("LC_ALL", vorher);
    else
        qunsetenv("LC_ALL");
}

std::optional<QColor> zeigeFarbDialog(const QColor& start) { return backend().farbDialog(start); }

int zeigeModal(QDialog& dialog) { return backend().showModal(dialog); }

bool zeigeDruckerwahl(Druckerwahl& d) {
    mauszeigerZuruecksetzen();
    return backend().druckerwahl(d);
}

// Prints the document, then shows it in a preview. `malen` gets false for the printout and true
// for the preview. The preview calls it whenever it needs the pages again, so it must be able to
// draw the whole document repeatedly.
void druckenUndVorschau(QWidget* eltern, const std::function<void(QPrinter*, bool)>& malen) {
    namespace pr = platform::print;
    {
        // The block ends this output before the preview creates its own from the same printer.
        pr::Druckausgabe ausgabe(pr::aktuellerDrucker());
        malen(&ausgabe.qprinter(), false);
        ausgabe.abschliessen();
    }
    pr::Druckausgabe vorschau(pr::aktuellerDrucker());
    // The preview shows the document once, whatever copies were printed.
    vorschau.qprinter().setCopyCount(1);
    QPrintPreviewDialog dialog(&vorschau.qprinter(), eltern);
    dialog.setObjectName(QStringLiteral("Druckvorschau"));
    dialog.setWindowTitle(QStringLiteral("Druckvorschau"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&malen](QPrinter* p) { malen(p, true); });
    zeigeModal(dialog);
}

// Fills `dlg` from the current printer, shows the choice and writes the result back. Copies,
// ColorMode, Duplex and PrintQuality are not filled in here, so the dialog starts with what the
// caller put there.
bool druckerAuswaehlen(Druckerwahl& dlg) {
    namespace pr = platform::print;
    pr::Drucker& drucker = pr::aktuellerDrucker();
    dlg.PrinterName = drucker.DeviceName;
    dlg.DriverName = drucker.DriverName;
    dlg.Port = drucker.Port;
    dlg.PaperBin = drucker.PaperBin;
    dlg.Orientation = drucker.Orientation;
    dlg.PaperSize = drucker.PaperSize;
    // A PDF file is proposed under the name of the window that prints, in
    // the folder of the last one (not under another window's name).
    const QString pdfOrdner =
        drucker.Ausgabedatei.isEmpty() ? dokumentordner() : QFileInfo(drucker.Ausgabedatei).absolutePath();
    dlg.Ausgabedatei = QDir(pdfOrdner).filePath(pdfName());
    drucker.TrackDefault = false;
    if (!zeigeDruckerwahl(dlg)) return false;
    if (!dlg.Ausgabedatei.isEmpty()) {
        drucker.Ausgabedatei = dlg.Ausgabedatei;
    } else {
        drucker.Ausgabedatei.clear();
        const QString name = dlg.PrinterName.toUpper();
        // The printer is switched only if the upper-cased name differs from the current one.
        if (name != drucker.DeviceName) pr::druckerWaehlen(name);
    }
    drucker.Copies = dlg.Copies;
    drucker.Orientation = dlg.Orientation;
    drucker.ColorMode = dlg.ColorMode;
    drucker.Duplex = dlg.Duplex;
    drucker.PaperBin = dlg.PaperBin;
    drucker.PaperSize = dlg.PaperSize;
    drucker.PrintQuality = dlg.PrintQuality;
    return true;
}

// Gives the character a key press types, or nullopt if a key filter has nothing to judge. Tab,
// Escape and Delete are sorted out by key because Qt can supply a control character as their text;
// Backspace and Enter are not, so a filter has to let their characters through.
std::optional<QChar> KeyAscii(const QKeyEvent& e) {
    switch (e.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Delete: return std::nullopt;
    default: break;
    }
    // Ctrl with a key edits (select all, copy, paste, cut, undo): it types
    // no character, so no key filter refuses it. Ctrl with Alt may be AltGr
    // typing one.
    if ((e.modifiers() & Qt::ControlModifier) && !(e.modifiers() & Qt::AltModifier)) return std::nullopt;
    if (e.text().isEmpty()) return std::nullopt;
    return e.text().at(0);
}

bool druckerVorhanden() {
    if (druckerErzwungen) return *druckerErzwungen;
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void setzeDruckerVorhanden(std::optional<bool> vorhanden) { druckerErzwungen = vorhanden; }

// Prepares `drucker` for output and returns false if the user cancels. With a printer present the
// print dialog decides; without one a save dialog asks for a PDF file, and the printer is set to
// write there.
bool zeigeDruckDialog(QPrinter& drucker, const DruckDialog& d) {
    mauszeigerZuruecksetzen();
    if (!d.dokument.isEmpty()) drucker.setDocName(d.dokument);
    if (druckerVorhanden()) {
        if (!standardDrucker.isEmpty()) drucker.setPrinterName(standardDrucker);
        if (!backend().druckDialog(drucker, d)) return false;
        // Only a native printer is remembered; output to a PDF file leaves the earlier choice in
        // place.
        if (d.alsStandard && drucker.outputFormat() == QPrinter::NativeFormat) standardDrucker = drucker.printerName();
        return true;
    }
    DateiDialog f;
    f.art = DateiDialogArt::Speichern;
    f.titel = QStringLiteral("Kein Drucker eingerichtet - Ausdruck als PDF-Datei speichern");
    // Merely a proposal: zeigeDateiDialog prefers the folder last used with the same PDF filter.
    f.verzeichnis = !standardPdfOrdner.isEmpty() ? standardPdfOrdner : dokumentordner();
    f.dateiname = d.dokument.isEmpty() ? pdfName() : pdfName(d.dokument);
    f.filter = {QStringLiteral("PDF-Dateien (*.pdf)")};
    const DateiDialogErgebnis r = zeigeDateiDialog(f);
    if (!r.ok || r.dateien.isEmpty()) return false;
    QString datei = r.dateien.first();
    // \"Brief\" becomes \"Brief.pdf\", while \"Brief.PDF\" stays as typed.
    if (!datei.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) datei += QStringLiteral(".pdf");
    drucker.setOutputFormat(QPrinter::PdfFormat);
    drucker.setOutputFileName(datei);
    if (d.alsStandard) standardPdfOrdner = QFileInfo(datei).absolutePath();
    return true;
}

namespace {

// The application's style with "*" as the password character.
class Sternchenstil final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* antwort) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, antwort);
    }
};

}  // namespace

void Kennwortfeld(QLineEdit& feld) {
    // One style serves all password fields. QWidget::setStyle takes no ownership, so the
    // application owns it; the guarded pointer turns null when it is destroyed, and the next call
    // creates a new one.
    static QPointer<QStyle> stil;
    if (!stil) {
        // Built from the style's name, which gives the proxy a base of its own. Passing the
        // application's style object would hand its ownership to the proxy.
        stil = new Sternchenstil(QApplication::style()->name());
        stil->setParent(qApp);
    }
    feld.setStyle(stil);
    feld.setEchoMode(QLineEdit::Password);
}

// The setup runs on a QGuiApplication: qApp would claim a QApplication there.
static bool mitZeiger() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Qt keeps override cursors on a stack: each call with true adds one, each with false removes one.
// A surplus false does nothing, as happens when a message box has cleared the stack between the
// two calls.
void sanduhr(bool an) {
    if (!mitZeiger()) return;
    if (an)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// Empties the whole stack, however deeply the calls of sanduhr were nested; the wait pointer does
// not come back by itself afterwards.
void mauszeigerZuruecksetzen() {
    if (!mitZeiger()) return;
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace platform::ui
