// The two panels floating over a viewer's page: image settings (brightness
// and contrast of the page shown) and the follow-up entry (keyword and due
// date). Each is dragged by its grip and hidden by its own button.
#include <QCalendarWidget>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "core/Prozeduren.h"
#include "core/Texterfassung.h"
#include "core/Wiedervorlage.h"
#include "platform/dao/Dao.h"
#include "platform/imaging/BildControl.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"
#include "viewer/BildViewer.h"

namespace viewer {

namespace ui = platform::ui;

namespace {

int px(int twips) { return ui::twipsZuPixel(twips); }

QLabel* titel(QWidget* eltern, const char* name, const QString& text) {
    auto* l = new QLabel(text, eltern);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setPointSizeF(13.5);
    l->setFont(f);
    l->adjustSize();
    return l;
}

QLabel* griff(QWidget* eltern, const char* name) {
    auto* g = new QLabel(QStringLiteral("✥"), eltern);
    g->setObjectName(QLatin1String(name));
    g->setAlignment(Qt::AlignCenter);
    QFont f = g->font();
    f.setPixelSize(22);
    g->setFont(f);
    g->setCursor(Qt::SizeAllCursor);
    g->setMouseTracking(true);
    g->resize(32, 32);
    return g;
}

QSlider* regler(QWidget* eltern, const char* name) {
    auto* s = new QSlider(Qt::Horizontal, eltern);
    s->setObjectName(QLatin1String(name));
    s->setRange(-100, 100);
    s->setValue(0);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(20);
    s->setPageStep(10);
    // A drag counts once, when the slider is let go.
    s->setTracking(false);
    return s;
}

}  // namespace

void BildViewer::panelsAufbauen() {
    // Image settings.
    Frame1_ = new QFrame(this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    Frame1_->setFrameShape(QFrame::Box);
    Frame1_->setAutoFillBackground(true);
    Frame1_->resize(px(5475), px(2505));
    auto* label3 = titel(Frame1_, "Label3", QStringLiteral("Bildeinstellungen"));
    label3->move(px(120), px(90));
    auto* label1 = new QLabel(QStringLiteral("Helligkeit"), Frame1_);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(px(120), px(690), px(1100), px(300));
    Slider2_ = regler(Frame1_, "Slider2");
    Slider2_->setGeometry(px(1260), px(600), px(4080), px(450));
    auto* label2 = new QLabel(QStringLiteral("Kontrast"), Frame1_);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(px(120), px(1290), px(1100), px(300));
    Slider3_ = regler(Frame1_, "Slider3");
    Slider3_->setGeometry(px(1260), px(1200), px(4080), px(450));
    Picture2_ = griff(Frame1_, "Picture2");
    Picture2_->move(px(60), Frame1_->height() - Picture2_->height() - px(60));
    auto* ausblenden = new QPushButton(QStringLiteral("Ausblenden"), Frame1_);
    ausblenden->setObjectName(QStringLiteral("xpButton1"));
    ausblenden->setAutoDefault(false);
    ausblenden->setGeometry(px(3840), px(1920), px(1500), px(420));
    Frame1_->hide();
    connect(Slider2_, &QSlider::valueChanged, this, [this] { Slider2_Change(); });
    connect(Slider3_, &QSlider::valueChanged, this, [this] { Slider3_Click(); });
    connect(ausblenden, &QPushButton::clicked, Frame1_, &QWidget::hide);
}

// Follow-up: keyword and due date. Made the first time it is shown: its
// calendar takes longer to build than the rest of the window's panels, and
// the page is on the screen sooner without it.
QFrame* BildViewer::wiedervorlagepanel() {
    if (Picture1_) return Picture1_;
    Picture1_ = new QFrame(this);
    Picture1_->setObjectName(QStringLiteral("Picture1"));
    Picture1_->setFrameShape(QFrame::Box);
    Picture1_->setAutoFillBackground(true);
    QPalette blau = Picture1_->palette();
    blau.setColor(QPalette::Window, QColor(0xBF, 0xDA, 0xEA));
    Picture1_->setPalette(blau);
    Picture1_->setGeometry(px(1000), px(600), px(5745), px(3570));
    auto* label6 = titel(Picture1_, "Label6", QStringLiteral("Wiedervorlage - Einstellungen"));
    label6->move(px(60), px(90));
    auto* label5 = new QLabel(QStringLiteral("Stichwort"), Picture1_);
    label5->setObjectName(QStringLiteral("Label5"));
    label5->setGeometry(px(75), px(645), px(900), px(240));
    Text1_ = new QLineEdit(Picture1_);
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setMaxLength(100);
    Text1_->setGeometry(px(1035), px(585), px(4560), px(345));
    Kalender_ = new QCalendarWidget(Picture1_);
    Kalender_->setObjectName(QStringLiteral("Kalender"));
    Kalender_->setLocale(QLocale(QLocale::German, QLocale::Germany));
    Kalender_->setGeometry(px(1035), px(1050), std::max(px(2490), Kalender_->sizeHint().width()),
                           std::max(px(2370), Kalender_->sizeHint().height()));
    auto* x = new QPushButton(QStringLiteral("X"), Picture1_);
    x->setObjectName(QStringLiteral("xpButton4"));
    x->setAutoDefault(false);
    x->setStyleSheet(QStringLiteral("color: white; font-weight: bold; background: red;"));
    Picture1_->resize(std::max(Picture1_->width(), Kalender_->geometry().right() + px(150)),
                      std::max(Picture1_->height(), Kalender_->geometry().bottom() + px(150)));
    x->setGeometry(Picture1_->width() - px(330), px(30), px(255), px(270));
    Picture3_ = griff(Picture1_, "Picture3");
    Picture3_->move(px(60), Picture1_->height() - Picture3_->height() - px(60));
    Picture1_->hide();
    Kalender_->setSelectedDate(QDate::currentDate());
    connect(x, &QPushButton::clicked, Picture1_, &QWidget::hide);
    connect(Kalender_, &QCalendarWidget::clicked, this, [this](const QDate& tag) { Kalender_DateClick(tag); });
    return Picture1_;
}

// Called from the window's filter, which sees every event of the program.
bool BildViewer::panelEreignis(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseMove && (o == Picture2_ || o == Picture3_)) {
        auto* m = static_cast<QMouseEvent*>(e);
        core::Objekt_verschieben(o == Picture2_ ? *Frame1_ : *Picture1_, (m->buttons() & Qt::LeftButton) ? 1 : 0, 0,
                                 m->position().x(), m->position().y());
        return false;
    }
    if (o == Text1_ && e->type() == QEvent::MouseButtonDblClick) {
        Text1_DblClick();
        return true;
    }
    return false;
}

void BildViewer::Slider2_Change() {
    try {
        LEAD1_->ChangeBrightness(Slider2_->value());
    } catch (const std::exception&) {
        platform::log::verschluckt("Helligkeit ändern");
    }
    // Each move is one step on the page as it is; the next starts from 0.
    // The reset changes the value once more, to 0, which changes nothing.
    Slider2_->setValue(0);
}

void BildViewer::Slider3_Click() {
    try {
        LEAD1_->ChangeContrast(Slider3_->value());
    } catch (const std::exception&) {
        platform::log::verschluckt("Kontrast ändern");
    }
    const QSignalBlocker still(Slider3_);
    Slider3_->setValue(0);
}

void BildViewer::Text1_DblClick() {
    const QString t = core::Texterfassung_zeigen(Text1_->text(), this);
    if (!t.isEmpty()) Text1_->setText(t);
}

void BildViewer::Kalender_DateClick(const QDate& tag) {
    try {
        core::Wiedervorlage_anlegen();
        core::Wiedervorlageeintrag e;
        e.vorlagedatum = tag;
        e.stichwort = Text1_->text();
        // The window's own archive and record: a later choice of another
        // archive does not pair this record with that archive.
        e.dbDatei = ort_.dbDatei;
        e.dbName = ort_.dbName;
        e.docID = DokID;
        e.notizen = DokNotizen;
        e.blattzahl = DokBlattzahl;
        e.erweiterung = DokTyp;
        e.datenbanktyp = ort_.datenbanktyp;
        e.ablagelaufwerk = core::ablagelaufwerkFuerEintrag(ort_.ablageLaufwerk);
        platform::dao::Database db = core::Wiedervorlage_oeffnen();
        core::Wiedervorlage_anhaengen(db, e);
        db.close();
    } catch (const platform::Error& f) {
        ui::Fehlermeldung(f.number(), platform::Meldetext("Beschreibung: %1").arg(f.meldetext()), ui::vbCritical,
                          "Fehler");
        return;
    }
    // The keyword stays for the next entry of this window.
    Picture1_->hide();
}

}  // namespace viewer
