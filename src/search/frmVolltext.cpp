/*
 * Asks for a search term and hands it to Volltextsuche together with the window itself.
 * frmVolltext_oeffnen keeps a single window in the MDI area: it brings an open one forward or
 * builds a new one. Before a new window is shown, the current archive is probed for a full text,
 * and if there is none the form grows to hold a note on how full texts come about. The archive
 * globals must therefore be set before the window is opened.
 */
#include "search/frmVolltext.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Prozeduren.h"
#include "mainwindow/frmMDI.h"
#include "platform/dao/Dao.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"
#include "search/Suchlauf.h"

namespace search {

using platform::ui::twipsZuPixel;
namespace dao = platform::dao;

namespace {

const QString kOhneVolltext = QStringLiteral(
    "In diesem Archiv hat noch kein Datensatz einen Volltext, die Volltextsuche findet darum nichts. Den Volltext "
    "liest die Texterkennung beim Erfassen aus allen Seiten eines Dokuments, wenn sie eingeschaltet ist: "
    "Hilfsmittel, Einstellungen, Karte \u201EWeitere Einstellungen\u201C, \u201EAutomatische Volltext-Erkennung "
    "beim Datenerfassen aktivieren\u201C.");

// Whether a record of the current archive has a full text; a failure counts
// as yes, so that the search says what is wrong.
bool Volltext_vorhanden() {
    // One matching record is enough, hence TOP 1. A record whose Volltext is Null does not count
    // either, because a comparison with Null is not true in SQL.
    try {
        dao::OpenOptions o;
        o.readOnly = true;
        // A write-protected archive is opened exclusively, another one shared; both are opened
        // read-only, as the probe changes nothing.
        o.exclusive = core::globSchreibgeschuetzt;
        dao::Database db = dao::openDatabase(core::globDBDatei, core::archivkennwort(), o);
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT TOP 1 DocID FROM Archivdaten WHERE Volltext <> ''"),
                                             dao::dbOpenSnapshot);
        return !rs.eof();
    } catch (const platform::Error&) {
        return true;
    }
}

}  // namespace

frmVolltext::frmVolltext(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmVolltext"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Volltextsuche"));
    // Room below the buttons as above the label (the designed height also
    // held the caption bar).
    setFixedSize(twipsZuPixel(7110) - 8, twipsZuPixel(720 + 360 + 120));
    auto* l = new QLabel(QStringLiteral("Suchbegriff eingeben..."), this);
    l->setObjectName(QStringLiteral("Label1"));
    l->setGeometry(twipsZuPixel(120), twipsZuPixel(60), twipsZuPixel(3000), twipsZuPixel(255));
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setAlignment(Qt::AlignCenter);
    text1_->setAutoFillBackground(true);
    QPalette p = text1_->palette();
    p.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xC0));
    text1_->setPalette(p);
    text1_->setGeometry(twipsZuPixel(120), twipsZuPixel(330), twipsZuPixel(6780), twipsZuPixel(330));
    text1_->installEventFilter(this);
    label2_ = new QLabel(kOhneVolltext, this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setWordWrap(true);
    label2_->hide();
    auto* abbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    abbruch->setObjectName(QStringLiteral("xpButton3"));
    abbruch->setGeometry(twipsZuPixel(120), twipsZuPixel(720), twipsZuPixel(1500), twipsZuPixel(360));
    auto* suchen = new QPushButton(QStringLiteral("Suchen..."), this);
    suchen->setObjectName(QStringLiteral("xpButton4"));
    suchen->setDefault(true);
    suchen->setGeometry(twipsZuPixel(5400), twipsZuPixel(720), twipsZuPixel(1500), twipsZuPixel(360));
    // Inside the MDI area the frame belongs to the subwindow, so that is what gets closed. The
    // form closes itself when it has no such parent.
    const auto schliessen = [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    };
    connect(abbruch, &QPushButton::clicked, this, schliessen);
    platform::ui::abbruchknopfAktivieren(*this, *abbruch);
    connect(suchen, &QPushButton::clicked, this, [this] { Volltextsuche(text1_->text(), *this); });
}

// Call this once per window: another call would push the buttons down and enlarge the form again.
// At 15 twips a pixel the note starts at 52; if it needs 60 pixels, everything below moves by 60 +
// 8 = 68, so the buttons go from 48 to 116, just under the note's end at 112, and the height grows
// from 80 to 148.
void frmVolltext::Hinweis_zeigen() {
    const int breite = twipsZuPixel(6780);
    const int hoehe = label2_->heightForWidth(breite);
    const int oben = twipsZuPixel(330 + 330 + 120);
    label2_->setGeometry(twipsZuPixel(120), oben, breite, hoehe);
    label2_->show();
    const int tiefer = hoehe + twipsZuPixel(120);
    for (const char* n : {"xpButton3", "xpButton4"}) {
        auto* b = findChild<QPushButton*>(QLatin1String(n));
        b->move(b->x(), b->y() + tiefer);
    }
    setFixedSize(width(), height() + tiefer);
}

// Enter in the term box presses the default button, as in a dialog.
bool frmVolltext::eventFilter(QObject* o, QEvent* e) {
    // The form is a plain QWidget, and Qt presses a default button on Enter just in a QDialog, so
    // the click is made here. Key_Return is the main key and Key_Enter the one on the number pad.
    // Returning true keeps the line edit from handling the key as well.
    if (o == text1_ && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            findChild<QPushButton*>(QStringLiteral("xpButton4"))->click();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

bool frmVolltext_oeffnen() {
    mainwindow::frmMDI* mdi = mainwindow::frmMDI_instanz();
    // One window: a second "Volltext" brings it forward with its term.
    static QPointer<QMdiSubWindow> offen;
    // A window closed by its search is on its way out.
    if (offen && !offen->isHidden()) {
        offen->showNormal();
        offen->raise();
        mdi->mdiArea()->setActiveSubWindow(offen);
        if (auto* f = qobject_cast<frmVolltext*>(offen->widget())) f->Text1()->setFocus();
        return true;
    }
    auto* f = new frmVolltext;
    // The note has to be in place before the form goes into the subwindow, so that adjustSize
    // below measures the final height.
    if (!Volltext_vorhanden()) f->Hinweis_zeigen();
    QMdiSubWindow* sub = mdi->mdiArea()->addSubWindow(f, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->adjustSize();
    offen = sub;
    // Centring is a nicety: if it throws, the failure is logged and the window opens where it is.
    try {
        core::Form_zentrieren(*mdi, *sub);
    } catch (const std::exception&) {
        platform::log::verschluckt("Volltextsuche zentrieren");
    }
    sub->show();
    mdi->mdiArea()->setActiveSubWindow(sub);
    f->Text1()->setFocus();
    return true;
}

}  // namespace search
