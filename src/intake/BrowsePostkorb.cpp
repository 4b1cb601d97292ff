/*
 * Shows the inbox folder as a tree beside a preview of the selected file, and lets the user rename
 * a file or move it to the trash. Refresh builds the tree from root_, and a folder's content is
 * read when the user opens it. Selecting a file sets Dateiname and leads to Vorschau_anzeigen,
 * which derives the type and hands the file to the image control, a document view or the media
 * player. The player is shared by the whole program, so it is stopped when the selection changes
 * and when the window closes. Form_Resize places the controls by hand, as there is no layout.
 */
#include "intake/BrowsePostkorb.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Globals.h"
#include "core/MMedia.h"
#include "core/Prozeduren.h"
#include "core/Session.h"
#include "core/Tempdatei.h"
#include "intake/Dokumenttyp.h"
#include "mainwindow/frmMDI.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/imaging/BildControl.h"
#include "platform/log/Protokoll.h"
#include "platform/shell/Shell.h"
#include "platform/text/Dateiname.h"
#include "platform/text/Error.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"

namespace intake {

using namespace platform::ui;
using platform::documents::Dokumentansicht;

namespace {

// The modeless window, if there is one. A QPointer turns null by itself when the window is
// deleted, so BrowsePostkorb_zeigen then builds a new one.
QPointer<BrowsePostkorb> g_offen;

constexpr int kPfad = Qt::UserRole;
constexpr int kOrdner = Qt::UserRole + 1;
// A folder's children are read when it is opened; until then it holds this.
constexpr int kPlatzhalter = Qt::UserRole + 2;

using platform::log::still;

// The one form in which paths are stored and compared here: forward slashes, no "..", no trailing
// slash. "/post/a/../b/" becomes "/post/b"; an empty path stays empty. Only the text is worked on,
// the disk is not asked.
QString sauber(const QString& pfad) { return QDir::cleanPath(QDir::fromNativeSeparators(pfad)); }

QIcon symbol(const QFileInfo& fi) {
    // Created at the first call, when the application object already exists, and then shared by
    // the entries of the tree.
    static QFileIconProvider anbieter;
    return anbieter.icon(fi);
}

// Size text with a German decimal comma whatever the system's locale: 1023 gives "1023 Bytes",
// 1536 gives "1,5 KB" and 1572864 gives "1,5 MB". Larger sizes stay in MB.
QString groesse(qint64 bytes) {
    const QLocale de(QLocale::German, QLocale::Germany);
    if (bytes < 1024) return QStringLiteral("%1 Bytes").arg(bytes);
    if (bytes < 1024 * 1024) return de.toString(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return de.toString(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// Builds an entry without a parent; the caller has to add it to the tree, which then owns it. The
// text must stay the bare file name, because eintragFuer finds entries by it.
QTreeWidgetItem* neuerEintrag(const QFileInfo& fi) {
    auto* e = new QTreeWidgetItem;
    e->setText(0, fi.fileName());
    e->setIcon(0, symbol(fi));
    e->setData(0, kPfad, sauber(fi.absoluteFilePath()));
    const bool ordner = fi.isDir();
    e->setData(0, kOrdner, ordner);
    e->setToolTip(0, ordner ? fi.absoluteFilePath()
                            : QStringLiteral("%1\n%2, %3")
                                  .arg(fi.fileName(), groesse(fi.size()),
                                       fi.lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))));
    // The placeholder child gives the folder its expand arrow without reading the disk. An empty
    // folder therefore shows an arrow too, until it is opened for the first time.
    if (ordner) {
        auto* p = new QTreeWidgetItem(e);
        p->setData(0, kPlatzhalter, true);
    }
    return e;
}

// The capture form may show the same file in its document view: let go of it.
void erfassungsansichtFreigeben() {
    for (QWidget* form : core::Fenster_der_Art(core::Fensterart::Erfassung)) {
        // The view is known only by its object name and as a direct child of the form. If the name
        // changed or the view were nested deeper, this search would find nothing and the file
        // would stay in use.
        if (auto* b = form->findChild<Dokumentansicht*>(QStringLiteral("WebBrowser1(1)"), Qt::FindDirectChildrenOnly)) {
            b->Unload();
            delete b;
        }
    }
}

}  // namespace

BrowsePostkorb::BrowsePostkorb(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("BrowsePostkorb"));
    setWindowTitle(QStringLiteral("Postkorb-Inhalt"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);
    QPalette grau = Picture1->palette();
    grau.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    Picture1->setPalette(grau);

    File1 = new QTreeWidget(Picture1);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setHeaderHidden(true);
    File1->setColumnCount(1);
    File1->setDragEnabled(false);
    File1->setAcceptDrops(false);
    File1->setContextMenuPolicy(Qt::NoContextMenu);
    File1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    File1->header()->setStretchLastSection(true);

    Picture2 = new QWidget(Picture1);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setAutoFillBackground(true);
    QPalette schwarz = Picture2->palette();
    schwarz.setColor(QPalette::Window, Qt::black);
    Picture2->setPalette(schwarz);

    LEAD1 = new platform::imaging::BildControl(Picture2);
    LEAD1->setObjectName(QStringLiteral("LEAD1"));
    // A scan is decoded at the size of the pane, not whole at every click.
    LEAD1->setAnzeigegrenze(platform::imaging::BildControl::anzeigegrenzeVorgabe());
    LEAD1->hide();
    // Element 0 of the browser array exists hidden; element 1 is loaded per preview.
    auto* browser0 = new Dokumentansicht(Picture2);
    browser0->setObjectName(QStringLiteral("WebBrowser1(0)"));
    browser0->hide();

    Label4 = new QLabel(QStringLiteral("Soundfile - Kein Bild"), Picture2);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignCenter);
    Label4->setWordWrap(true);
    QFont fett = Label4->font();
    fett.setBold(true);
    Label4->setFont(fett);
    QPalette gelb = Label4->palette();
    gelb.setColor(QPalette::WindowText, Qt::yellow);
    gelb.setColor(QPalette::Window, Qt::black);
    Label4->setPalette(gelb);
    Label4->setAutoFillBackground(true);
    Label4->hide();

    // Buttons made here have autoDefault off, so that Enter is left to the default button,
    // "Abbruch", and does not start a deletion or renaming.
    auto knopf = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->resize(twipsZuPixel(1695), twipsZuPixel(435));
        return b;
    };
    xpButton2 = knopf("xpButton2", QStringLiteral("Datei löschen..."));
    xpButton3 = knopf("xpButton3", QStringLiteral("Umbenennen..."));
    xpButton1 = knopf("xpButton1", QStringLiteral("Abbruch"));
    xpButton1->setDefault(true);
    xpButton2->move(twipsZuPixel(135), 0);
    // The horizontal places of these two buttons are set only here; Form_Resize keeps their x and
    // changes y alone.
    xpButton3->move(twipsZuPixel(135) + xpButton2->width() + 8, 0);
    connect(xpButton1, &QPushButton::clicked, this, &QDialog::reject);
    platform::ui::abbruchknopfAktivieren(*this, *xpButton1);
    connect(xpButton2, &QPushButton::clicked, this, &BrowsePostkorb::xpButton2_Click);
    connect(xpButton3, &QPushButton::clicked, this, &BrowsePostkorb::xpButton3_Click);
    connect(File1, &QTreeWidget::currentItemChanged, this, [this] { File1_SelectionChanged(); });
    connect(File1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* e) {
        // Only a folder still holding its placeholder is read. Closing and opening it again shows
        // the same entries; Refresh is what discards them.
        if (e->childCount() == 1 && e->child(0)->data(0, kPlatzhalter).toBool()) {
            delete e->takeChild(0);
            ordnerFuellen(e, e->data(0, kPfad).toString());
        }
    });

    setMinimumSize(twipsZuPixel(5900), twipsZuPixel(4000));
    resize(minimumSize());
    Form_Load();
}

BrowsePostkorb::~BrowsePostkorb() {
    // Covers a window destroyed without passing through done(), for instance together with its
    // owner. The flag keeps a window already closed from stopping a player that another one may be
    // using by then.
    if (!entladen_) {
        entladen_ = true;
        still([] {
            core::MMStop();
            core::MMClose();
        });
    }
}

void BrowsePostkorb::Form_Load() {
    // Called from the constructor, so an exception leaving this method would mean no window at
    // all. It is reported instead, and the window opens with what was loaded so far.
    try {
        // Copied once: a later change of globPostkorb has no effect on a window already open.
        root_ = sauber(core::globPostkorb);
        Refresh();
        setSelectedPath(root_);
        // Opened for the first time: room for the names of the inbox's
        // files (the minimum is far too narrow for them), within the screen.
        if (const QScreen* s = screen()) {
            // At most nine tenths of the free screen, but never below the minimum, which is
            // applied last. At 15 twips per pixel the wish is 800 x 533; a free area of 800 x 600
            // allows 720 x 540, so the window gets 720 x 533.
            const QSize frei = s->availableGeometry().size() * 9 / 10;
            resize(QSize(twipsZuPixel(12000), twipsZuPixel(8000)).boundedTo(frei).expandedTo(minimumSize()));
        }
        core::Fensterposition_laden(*this);
        // A maximized, minimized or full-screen window is left alone. Any other is centred, frame
        // included, whatever place it had before; this has to follow the loading above, because it
        // needs the size that results from it.
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
            if (const QScreen* s = screen()) {
                const QRect b = s->geometry();
                const QSize aussen = frameGeometry().size();
                move(b.x() + (b.width() - aussen.width()) / 2, b.y() + (b.height() - aussen.height()) / 2);
            }
        }
    } catch (const platform::Error& e) {
        Fehlermeldung(e.number(), platform::fehlerMeldung(e), vbCritical, "Fehler");
    } catch (const std::exception& e) {
        Fehlermeldung(5, platform::fehlerMeldung(5, QString::fromLocal8Bit(e.what())), vbCritical, "Fehler");
    }
}

// --- The tree -----------------------------------------------------------------

void BrowsePostkorb::ordnerFuellen(QTreeWidgetItem* eltern, const QString& pfad) {
    // Without QDir::Hidden the list leaves out hidden entries, in keeping with istDatei. A folder
    // that cannot be read gives an empty list and so no children.
    const QFileInfoList liste = QDir(pfad).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                         QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : liste) eltern->addChild(neuerEintrag(fi));
}

void BrowsePostkorb::Refresh() {
    // Read before clear(), which deletes the entries that the selection refers to.
    const QString gewaehlt = SelectedPath();
    QStringList offen;
    for (QTreeWidgetItemIterator it(File1); *it; ++it)
        if ((*it)->isExpanded()) offen << (*it)->data(0, kPfad).toString();

    // Keeps the clearing and rebuilding from running File1_SelectionChanged for entries that only
    // come and go.
    const QSignalBlocker sperre(File1);
    File1->clear();
    if (root_.isEmpty()) return;
    const QFileInfo fi(root_);
    auto* wurzel = new QTreeWidgetItem;
    wurzel->setText(0, QDir::toNativeSeparators(root_));
    wurzel->setIcon(0, symbol(fi));
    wurzel->setData(0, kPfad, root_);
    wurzel->setData(0, kOrdner, true);
    File1->addTopLevelItem(wurzel);
    // The root has no placeholder; its entries are read at once.
    ordnerFuellen(wurzel, root_);
    wurzel->setExpanded(true);
    for (const QString& p : offen)
        if (QTreeWidgetItem* e = eintragFuer(p, true)) e->setExpanded(true);
    QTreeWidgetItem* wahl = eintragFuer(gewaehlt, false);
    // After a deletion the old path is not found and the root becomes current. eintragGewaehlt is
    // then false, so pressing delete again does nothing until another entry is chosen.
    File1->setCurrentItem(wahl ? wahl : wurzel);
}

// Finds the entry of a path by walking down from the root, one name per level and with exact case.
// With root "/post", the path "/post/2024/a.pdf" is looked up as "2024", then "a.pdf". Null if a
// part is missing; with aufklappen false also if a folder on the way has not been read yet.
QTreeWidgetItem* BrowsePostkorb::eintragFuer(const QString& pfad, bool aufklappen) {
    QTreeWidgetItem* e = File1->topLevelItem(0);
    if (!e) return nullptr;
    const QString ziel = sauber(pfad);
    if (ziel == root_) return e;
    // The added slash matters: without it "/postalt/x" would pass as lying below "/post".
    if (!ziel.startsWith(root_ + QLatin1Char('/'))) return nullptr;
    const QStringList teile = ziel.mid(root_.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& teil : teile) {
        if (e->childCount() == 1 && e->child(0)->data(0, kPlatzhalter).toBool()) {
            if (!aufklappen) return nullptr;
            e->setExpanded(true);  // fills it
        }
        QTreeWidgetItem* kind = nullptr;
        for (int i = 0; i < e->childCount() && !kind; ++i)
            if (e->child(i)->text(0) == teil) kind = e->child(i);
        if (!kind) return nullptr;
        e = kind;
    }
    return e;
}

QString BrowsePostkorb::SelectedPath() const {
    const QTreeWidgetItem* e = File1->currentItem();
    // Without a current entry the root stands in, which callers treat like any folder: there is no
    // file to show, delete or rename.
    return e ? e->data(0, kPfad).toString() : root_;
}

void BrowsePostkorb::setSelectedPath(const QString& pfad) {
    // A path that is not found leaves the selection as it was.
    if (QTreeWidgetItem* e = eintragFuer(pfad, true)) {
        File1->setCurrentItem(e);
        File1->scrollToItem(e);
    }
}

bool BrowsePostkorb::eintragGewaehlt() const {
    const QTreeWidgetItem* e = File1->currentItem();
    // The root is the only entry without a parent, so it never counts as chosen. A subfolder does;
    // callers that need a file ask istDatei as well.
    return e && e->parent() != nullptr;
}

bool BrowsePostkorb::istDatei(const QString& pfad) const {
    // A file below the inbox that the directory search finds: no folder, nothing hidden.
    const QString p = sauber(pfad);
    if (root_.isEmpty() || !p.startsWith(root_ + QLatin1Char('/'))) return false;
    // Asks the disk now, not the tree, so a file that has vanished since the tree was built is
    // refused.
    const QFileInfo fi(p);
    return fi.isFile() && !fi.fileName().startsWith(QLatin1Char('.'));
}

// --- Preview ------------------------------------------------------------------

void BrowsePostkorb::File1_SelectionChanged() {
    try {
        // Done before the kind of entry is known: choosing a folder ends the playback too,
        // although a picture or document stays visible.
        core::MMStop();
        core::MMClose();
        Label4->hide();
        const QString pfad = SelectedPath();
        if (!istDatei(pfad)) return;  // a folder: the last preview stays
        Dateiname = pfad;
        Vorschau_anzeigen();
    } catch (...) {
        platform::log::verschluckt("Vorschau der gewählten Postkorbdatei zeigen");
    }
}

void BrowsePostkorb::browserEntladen() {
    if (auto* b = Picture2->findChild<Dokumentansicht*>(QStringLiteral("WebBrowser1(1)"), Qt::FindDirectChildrenOnly)) {
        b->Unload();
        delete b;
    }
}

void BrowsePostkorb::Vorschau_anzeigen() {
    try {
        // An image is assumed until one of the format lists below says otherwise.
        privMMDatei = false;
        privGrafik = true;
        LEAD1->hide();
        Label4->hide();
        // Must come before a new view is made: both would carry the same name, and later searches
        // could find the old one.
        browserEntladen();

        // The type as the capture form files it: the file name's own
        // extension (a dot in a folder name is none), else what the content
        // shows. A file of neither goes to the image control, under its name.
        try {
            privErweiterung = Dokumenttyp(Dateiname);
        } catch (const platform::Error&) {
            const QString name = QFileInfo(Dateiname).fileName();
            // The part after the last dot, or the whole name if there is none: "scan.tif" gives
            // "TIF", "brief" gives "BRIEF".
            const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
            privErweiterung = (punkt < 0 ? name : name.mid(punkt + 1)).toUpper();
        }
        for (int i = 0; i < core::globAnzahlFormate && i < core::globFormate.size(); ++i)
            if (core::globFormate.at(i) == privErweiterung) {
                privGrafik = false;
                break;
            }
        for (int i = 0; i < core::globAnzahlMMFormate && i < core::globMMFormate.size(); ++i)
            if (core::globMMFormate.at(i).toUpper() == privErweiterung) {
                privMMDatei = true;
                privGrafik = false;
                break;
            }

        auto dokumentansicht = [this] {
            auto* b = new Dokumentansicht(Picture2);
            // browserEntladen and Form_Resize find the view by this name. Picture2 owns it until
            // browserEntladen deletes it.
            b->setObjectName(QStringLiteral("WebBrowser1(1)"));
            b->setGeometry(0, 0, std::max(1, Picture2->width() - 2), std::max(1, Picture2->height() - 2));
            b->Navigate(Dateiname, privErweiterung);
            b->show();
        };
        if (privGrafik) {
            try {
                LEAD1->setFitMode(platform::imaging::BildControl::FitSeite);
                LEAD1->Load(Dateiname, 0, 0, 1);
            } catch (...) {
                // Not a picture the control can read: the pane stays empty.
                LEAD1->FreeBitmap();
                return;
            }
            LEAD1->setFitMode(platform::imaging::BildControl::FitSeite);
            LEAD1->show();
        } else if (privErweiterung == QLatin1String("PDF")) {
            // Tested before the media flag, so a PDF gets the document view even if its type is
            // also in the media list.
            dokumentansicht();
        } else if (privMMDatei) {
            core::MMOpen(Dateiname, Picture2);
            core::MMPlay(0);
            // The label stands in for a picture where the media file has no video; raised so that
            // it lies above the other children of the pane.
            Label4->setVisible(!core::globMMVideo);
            Label4->raise();
        } else {
            dokumentansicht();
        }
    } catch (...) {
        platform::log::verschluckt("Postkorbdatei in der Vorschau zeigen");
    }
}

// --- Delete and rename --------------------------------------------------------

void BrowsePostkorb::xpButton2_Click() {
    if (!eintragGewaehlt()) return;
    if (MsgBox(QStringLiteral("Wollen Sie die markierte Datei aus dem Postkorb löschen?"),
               vbQuestion | vbYesNo | vbDefaultButton2, QStringLiteral("Datei löschen")) != vbYes)
        return;
    try {
        // The preview and the capture forms let go of the file before it is moved, so that no view
        // still has it open.
        browserEntladen();
        erfassungsansichtFreigeben();
        if (privMMDatei) {
            core::MMStop();
            core::MMClose();
        }
        if (privGrafik) LEAD1->FreeBitmap();
        LEAD1->hide();
        Label4->hide();
        const QString pfad = SelectedPath();
        // A folder is never deleted; a file goes to the desktop's trash, never for good.
        if (!istDatei(pfad)) return;
        if (!platform::shell::dateiInPapierkorb(pfad)) {
            MsgBox(QStringLiteral("Die Datei konnte nicht in den Papierkorb verschoben werden:\r\n") +
                       QDir::toNativeSeparators(pfad),
                   vbExclamation, QStringLiteral("Datei löschen"));
            return;
        }
        Refresh();
        // The main window is asked for only while it is loaded.
        if (core::globHauptfensterGeladen) mainwindow::frmMDI_instanz()->Erfassen_einfaerben();
    } catch (...) {
        platform::log::verschluckt("Postkorbdatei löschen");
    }
}

void BrowsePostkorb::xpButton3_Click() {
    const QString pfad = SelectedPath();
    if (!eintragGewaehlt() || !istDatei(pfad)) return;
    const QString titel = QStringLiteral("Datei umbenennen");
    const QString alt = QFileInfo(pfad).fileName();
    const std::optional<QString> eingabe = InputBox(QStringLiteral("Neuer Name der Datei:"), titel, alt);
    if (!eingabe) return;
    const QString neu = eingabe->trimmed();
    // Compared after trimming, so blanks added around the old name count as no change.
    if (neu.isEmpty() || neu == alt) return;
    if (!platform::text::istSichererDateiname(neu)) {
        MsgBox(QStringLiteral("\"%1\" ist kein gültiger Dateiname.\r\n"
                              "Ein Name darf keines der Zeichen / \\ : < > \" | ? * enthalten.")
                   .arg(neu),
               vbExclamation, titel);
        return;
    }
    // Windows finds files whatever the case of their names: such a name is taken too.
    const QDir ordner = QFileInfo(pfad).absoluteDir();
    // Hidden and system entries are listed too: the tree does not show them, but their names are
    // just as taken. The old name itself is skipped, so "Brief.pdf" may become "brief.pdf", unless
    // a different entry such as "BRIEF.PDF" is in the way.
    for (const QString& da : ordner.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (da != alt && da.compare(neu, Qt::CaseInsensitive) == 0) {
            MsgBox(QStringLiteral("Der Name \"%1\" ist in diesem Ordner bereits vergeben.\r\n"
                                  "Bitte wählen Sie einen anderen Namen.")
                       .arg(da),
                   vbExclamation, titel);
            return;
        }
    const QString ziel = ordner.filePath(neu);
    // What the preview holds of the file goes first.
    if (Dateiname == pfad) {
        still([] {
            core::MMStop();
            core::MMClose();
        });
        browserEntladen();
    }
    if (!platform::shell::umbenennen(pfad, ziel)) {
        MsgBox(QStringLiteral("Die Datei \"%1\" konnte nicht umbenannt werden.").arg(alt), vbExclamation, titel);
        // Shows what the folder really holds after the failure, for instance when the file has
        // disappeared meanwhile.
        Refresh();
        return;
    }
    Refresh();
    // For a file directly in the inbox, Refresh has left the root current, so this is a change of
    // selection: it runs File1_SelectionChanged, which loads the preview under the new path.
    setSelectedPath(ziel);
}

// --- Layout and closing -------------------------------------------------------

void BrowsePostkorb::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    Form_Resize();
}

// Lays out from the outside in, since each step reads the size that the previous one set. Lengths
// are in twips, converted by px; std::max keeps sizes at 1 or more.
void BrowsePostkorb::Form_Resize() {
    const auto px = [](int twips) { return twipsZuPixel(twips); };
    still([&] {
        // resize() can lead back into this method through resizeEvent. That ends at once, because
        // the size then equals the limit and is no longer below it.
        if (width() < px(5900)) resize(px(5900), height());
        if (height() < px(4000)) resize(width(), px(4000));
    });
    // Read after the correction above, so the layout works with the corrected size.
    const int h = height(), w = width();
    still([&] {
        xpButton1->move(w - (xpButton1->width() + px(300)), h - px(800));
        xpButton2->move(xpButton2->x(), h - px(800));
        xpButton3->move(xpButton3->x(), h - px(800));
    });
    // The buttons begin 800 twips above the bottom edge and Picture1 ends 1000 above it, which
    // leaves a gap of 200 between them.
    still([&] { Picture1->setGeometry(0, 0, w, std::max(1, h - px(1000))); });
    const int b1 = Picture1->width(), h1 = Picture1->height();
    // Places are relative to Picture1. The tree begins at 100 twips and ends at the middle; the
    // preview begins 100 after the middle and ends 200 before the right edge.
    still([&] { File1->setGeometry(px(100), px(100), std::max(1, b1 / 2 - px(100)), std::max(1, h1 - px(300))); });
    still([&] {
        Picture2->setGeometry(b1 / 2 + px(100), px(100), std::max(1, b1 - (b1 / 2 + px(300))),
                              std::max(1, h1 - px(300)));
    });
    const int b2 = Picture2->width(), h2 = Picture2->height();
    const QRect innen(0, 0, std::max(1, b2 - px(40)), std::max(1, h2 - px(40)));
    still([&] { LEAD1->setGeometry(innen); });
    still([&] {
        if (auto* b =
                Picture2->findChild<Dokumentansicht*>(QStringLiteral("WebBrowser1(1)"), Qt::FindDirectChildrenOnly))
            b->setGeometry(innen);
    });
    // A strip 40 pixels high, centred: in a pane of height 500 it covers 230 to 270.
    still([&] { Label4->setGeometry(0, h2 / 2 - 20, b2, 40); });
    still([&] { core::MMSetDestination(0, 0, b2, h2); });
}

void BrowsePostkorb::keyPressEvent(QKeyEvent* e) {
    // As in a file manager: Del deletes, F2 renames.
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        xpButton2_Click();
        return;
    }
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier) {
        xpButton3_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void BrowsePostkorb::done(int r) {
    // Runs once even if done() is called again. The position is saved while the window is still
    // shown, before QDialog::done hides it.
    if (!entladen_) {
        entladen_ = true;
        still([&] { core::Fensterposition_speichern(*this); });
        still([] {
            core::MMStop();
            core::MMClose();
        });
    }
    QDialog::done(r);
    // Only the modeless window has this attribute; the modal one lives on the stack and must not
    // be deleted here. deleteLater waits for the event loop, as this object's own methods are
    // still running.
    if (testAttribute(Qt::WA_DeleteOnClose)) deleteLater();
}

BrowsePostkorb* BrowsePostkorb_offen() { return g_offen.data(); }

// Modal: returns after the window has closed. Modeless: returns at once and brings an open window
// to the front instead of making a second one. The modal window is not entered in g_offen, so
// BrowsePostkorb_offen does not report it.
bool BrowsePostkorb_zeigen(QWidget* owner, bool modal) {
    if (modal) {
        // One browser at a time: the modeless one gives way.
        if (g_offen) g_offen->close();
        // By now the closed window has stopped the shared player and set entladen_, so its later
        // destruction does not cut off what this one plays.
        BrowsePostkorb dlg(owner);
        zeigeModal(dlg);
        return true;
    }
    if (!g_offen) {
        g_offen = new BrowsePostkorb(owner);
        g_offen->setAttribute(Qt::WA_DeleteOnClose);
    }
    g_offen->show();
    g_offen->raise();
    g_offen->activateWindow();
    return true;
}

}  // namespace intake
