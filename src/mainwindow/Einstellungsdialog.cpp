/*
 * Builds the modal settings dialog, fills it from the process-wide options in core and writes them
 * back when the user confirms. The constructor lays out two tabs, lets Form_Load put the stored
 * values into the controls and only then records the baseline for the discard question, so that
 * order matters. The chosen colour lives in farbe_ rather than in a control: Form_Load and the
 * colour button set it, swatchMalen shows it, and xpButton1_Click applies it to the main window.
 * Until that last step the options stay as they were, so leaving the dialog any other way changes
 * nothing.
 */
#include "mainwindow/Einstellungsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/Einstellungen.h"
#include "core/Prozeduren.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Vb.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"
#include "platform/ui/Verwerfen.h"

namespace mainwindow {

namespace {

// Each filling step passes over its own failure; the control keeps its design state.
using platform::log::still;

// Red sits in the low byte and blue in the third one, so 0x00FF8000 gives red 0x00, green 0x80 and
// blue 0xFF. The shift binds tighter than the mask, so each byte is moved down first and cut out
// afterwards; the top byte is dropped.
QColor alsQColor(uint32_t farbe) {
    return QColor(static_cast<int>(farbe & 0xFF), static_cast<int>(farbe >> 8 & 0xFF),
                  static_cast<int>(farbe >> 16 & 0xFF));
}

// The inverse of alsQColor, with the alpha of `c` left out: red 255, green 128, blue 0 becomes
// 0x000080FF. Each part is widened to uint32_t before it is shifted.
uint32_t alsFarbwert(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

// The group box belongs to `eltern` through Qt's parent chain; callers put it into a layout but do
// not delete it.
QGroupBox* rahmen(QWidget* eltern, const QString& name, const QString& titel) {
    auto* g = new QGroupBox(titel, eltern);
    g->setObjectName(name);
    return g;
}

// A slider with tick marks every 50 and its scale labels every hundred.
QSlider* schieber(QGroupBox* rahmen, const QString& name, int von, int bis, int wert) {
    auto* l = new QVBoxLayout(rahmen);
    auto* s = new QSlider(Qt::Horizontal, rahmen);
    s->setObjectName(name);
    // The range has to be set before the value: a new slider runs from 0 to 99 and would cut a
    // start value of 200 down to 99.
    s->setRange(von, bis);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(50);
    s->setSingleStep(50);
    s->setPageStep(50);
    s->setValue(wert);
    l->addWidget(s);
    // Two equal columns per interval, so each label stands centred under its tick.
    auto* skala = new QGridLayout;
    skala->setContentsMargins(0, 0, 0, 0);
    // 100 to 600 gives 5 intervals, hence 10 columns and 6 labels. The division drops a remainder,
    // so the span should be a multiple of 100 for the last label to name the end of the range.
    const int schritte = (bis - von) / 100;
    for (int c = 0; c < 2 * schritte; ++c) skala->setColumnStretch(c, 1);
    for (int i = 0; i <= schritte; ++i) {
        auto* t = new QLabel(QString::number(von + 100 * i), rahmen);
        if (i == 0) {
            t->setAlignment(Qt::AlignLeft);
            skala->addWidget(t, 0, 0);
        } else if (i == schritte) {
            t->setAlignment(Qt::AlignRight);
            skala->addWidget(t, 0, 2 * schritte - 1);
        } else {
            t->setAlignment(Qt::AlignHCenter);
            // An inner label covers the columns on both sides of its tick. With 5 intervals, label
            // 2 takes columns 3 and 4, which meet at 4/10 of the width, the same point as 2/5 of
            // the range.
            skala->addWidget(t, 0, 2 * i - 1, 1, 2);
        }
    }
    l->addLayout(skala);
    return s;
}

}  // namespace

Einstellungen::Einstellungen(QWidget* hauptfenster) : QDialog(hauptfenster), hauptfenster_(hauptfenster) {
    setObjectName(QStringLiteral("Einstellungen"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    // A fixed dialog: no minimise, no maximise, no task-bar entry.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* haupt = new QVBoxLayout(this);
    SSTab1_ = new QTabWidget(this);
    SSTab1_->setObjectName(QStringLiteral("SSTab1"));
    haupt->addWidget(SSTab1_);

    auto* tab0 = new QWidget(SSTab1_);
    auto* l0 = new QVBoxLayout(tab0);
    auto* f1 = rahmen(tab0, QStringLiteral("Frame1"), QStringLiteral("Lupen-Breite"));
    Slider1_ = schieber(f1, QStringLiteral("Slider1"), 100, 600, 200);
    auto* f2 = rahmen(tab0, QStringLiteral("Frame2"), QStringLiteral("Lupen-Höhe"));
    Slider2_ = schieber(f2, QStringLiteral("Slider2"), 100, 600, 150);
    auto* f3 = rahmen(tab0, QStringLiteral("Frame3"), QStringLiteral("Zoom-Faktor"));
    Slider3_ = schieber(f3, QStringLiteral("Slider3"), 150, 650, 400);
    auto* f4 = rahmen(tab0, QStringLiteral("Frame4"), QStringLiteral("Lupenform"));
    {
        auto* l = new QHBoxLayout(f4);
        // Both radio buttons have the same parent, which makes them exclusive: checking one clears
        // the other, and Form_Load relies on that.
        Option1_ = new QRadioButton(QStringLiteral("Rechteck"), f4);
        Option1_->setObjectName(QStringLiteral("Option1"));
        Option1_->setChecked(true);
        Option2_ = new QRadioButton(QStringLiteral("Ellipse"), f4);
        Option2_->setObjectName(QStringLiteral("Option2"));
        Check1_ = new QCheckBox(QStringLiteral("Fadenkreuz einschalten"), f4);
        Check1_->setObjectName(QStringLiteral("Check1"));
        l->addWidget(Option1_);
        l->addWidget(Option2_);
        l->addStretch(1);
        l->addWidget(Check1_);
    }
    for (QWidget* f :
         {static_cast<QWidget*>(f1), static_cast<QWidget*>(f2), static_cast<QWidget*>(f3), static_cast<QWidget*>(f4)})
        l0->addWidget(f);
    l0->addStretch(1);
    SSTab1_->addTab(tab0, QStringLiteral("Lupen Einstellungen"));

    auto* tab1 = new QWidget(SSTab1_);
    auto* l1 = new QVBoxLayout(tab1);
    auto* f5 = rahmen(tab1, QStringLiteral("Frame5"), QStringLiteral("Einstellungen SQL-Abfragen im Fenster 'Suchen'"));
    {
        auto* l = new QVBoxLayout(f5);
        Check2_ = new QCheckBox(
            QStringLiteral("autom. Wildcards (*) vor und nach dem Suchbegriff bei der SQL-Abfrage einfügen"), f5);
        Check2_->setObjectName(QStringLiteral("Check2"));
        l->addWidget(Check2_);
    }
    auto* f6 = rahmen(tab1, QStringLiteral("Frame6"), QStringLiteral("Desktop-Farbe"));
    {
        auto* l = new QHBoxLayout(f6);
        l->addWidget(new QLabel(QStringLiteral("Zur Zeit ausgewählt:"), f6));
        Picture1_ = new QLabel(f6);
        Picture1_->setObjectName(QStringLiteral("Picture1"));
        Picture1_->setFixedSize(platform::ui::twipsZuPixel(1200), platform::ui::twipsZuPixel(375));
        Picture1_->setFrameShape(QFrame::Box);
        // Without this the label would not paint the Window colour that swatchMalen puts into its
        // palette.
        Picture1_->setAutoFillBackground(true);
        l->addWidget(Picture1_);
        l->addStretch(1);
        auto* knopf = new QPushButton(QStringLiteral("Farbe auswählen"), f6);
        knopf->setObjectName(QStringLiteral("xpButton2"));
        // Push buttons in a dialog are auto-default, so with the focus here Enter would open the
        // colour choice instead of pressing the default button.
        knopf->setAutoDefault(false);
        connect(knopf, &QPushButton::clicked, this, &Einstellungen::xpButton2_Click);
        l->addWidget(knopf);
    }
    auto* f7 = rahmen(tab1, QStringLiteral("Frame7"), QStringLiteral("Trefferlisten-Einstellungen"));
    {
        auto* l = new QGridLayout(f7);
        l->addWidget(new QLabel(QStringLiteral("Maximal angezeigte Treffer in der Trefferliste"), f7), 0, 0);
        Combo1_ = new QComboBox(f7);
        Combo1_->setObjectName(QStringLiteral("Combo1"));
        // The box shows a stored number that is not in the list too; what can
        // be typed is a number that fits the setting, or "Alle".
        Combo1_->setEditable(true);
        // Keeps a typed number out of the list when Enter is pressed in the box.
        Combo1_->setInsertPolicy(QComboBox::NoInsert);
        // Four digits allow at most 9999, which fits the int16_t that xpButton1_Click casts to.
        // Leading blanks must pass, because entries such as " 50" and the number form written by
        // Form_Load carry one.
        Combo1_->lineEdit()->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral(" *[0-9]{0,4}|Alle")), Combo1_));
        l->addWidget(Combo1_, 0, 1);
        auto* hinweis = new QLabel(QStringLiteral("Beim Überschreiten der Zahl wird ein Hinweis ausgegeben"), f7);
        l->addWidget(hinweis, 1, 0, 1, 2);
    }
    auto* f8 = rahmen(tab1, QStringLiteral("Frame8"), QStringLiteral("Volltext-Erkennung"));
    {
        auto* l = new QVBoxLayout(f8);
        Check3_ = new QCheckBox(QStringLiteral("Automatische Volltext-Erkennung beim Datenerfassen aktivieren"), f8);
        Check3_->setObjectName(QStringLiteral("Check3"));
        l->addWidget(Check3_);
    }
    for (QWidget* f :
         {static_cast<QWidget*>(f5), static_cast<QWidget*>(f6), static_cast<QWidget*>(f7), static_cast<QWidget*>(f8)})
        l1->addWidget(f);
    l1->addStretch(1);
    SSTab1_->addTab(tab1, QStringLiteral("Weitere Einstellungen"));

    auto* knoepfe = new QHBoxLayout;
    auto* abbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    abbruch->setObjectName(QStringLiteral("xpButton3"));
    abbruch->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("Einstellungen übernehmen  "), this);
    ok->setObjectName(QStringLiteral("xpButton1"));
    ok->setAutoDefault(false);
    // Enter takes the settings over.
    ok->setDefault(true);
    knoepfe->addWidget(abbruch);
    knoepfe->addStretch(1);
    knoepfe->addWidget(ok);
    haupt->addLayout(knoepfe);
    connect(abbruch, &QPushButton::clicked, this, &QDialog::reject);
    platform::ui::abbruchknopfAktivieren(*this, *abbruch);
    // The test runs when the question is due, not here, so it may be registered before the
    // baseline exists. The colour needs its own comparison because it is held in farbe_ and not in
    // an input control.
    platform::ui::verwerfenFragen(*this, [this] { return eingaben_.geaendert(*this) || farbe_ != geladeneFarbe_; });
    connect(ok, &QPushButton::clicked, this, &Einstellungen::xpButton1_Click);

    adjustSize();
    // Comes after the last control has been added, since the size hint covers only what is in the
    // layout by then.
    setFixedSize(sizeHint());
    platform::ui::ohneMinimierenMaximieren(*this, true);
    Form_Load();
    eingaben_.merken(*this);
    // farbe_ starts as 0 and gets the desktop colour in Form_Load; a copy taken earlier would make
    // an untouched dialog count as changed.
    geladeneFarbe_ = farbe_;
}

// The steps are wrapped one by one so that a failure in one of them still lets the following ones
// run.
void Einstellungen::Form_Load() {
    if (hauptfenster_) still([&] { core::Form_zentrieren(*hauptfenster_, *this); });
    still([&] {
        for (const char* t : {" 20", " 50", "100", "150", "200", "500", "Alle"})
            Combo1_->addItem(QString::fromLatin1(t));
    });
    // " 100" for 100: the number form's blank, not the list's entry.
    still([&] {
        // Must follow the filling of the list: the first item added to an empty box becomes the
        // current one and would put " 20" into the edit field. A stored 0 stands for "Alle", and
        // xpButton1_Click turns it back into 0.
        Combo1_->setEditText(core::globMaxTreffer == 0
                                 ? QStringLiteral("Alle")
                                 : platform::text::Str(static_cast<long long>(core::globMaxTreffer)));
    });
    still([&] { SSTab1_->setCurrentIndex(0); });
    still([&] {
        // The sliders clamp what they are given: a stored width of 50 shows as 100, and confirming
        // the dialog then stores 100.
        Slider1_->setValue(core::globLupenbreite);
        Slider2_->setValue(core::globLupenhoehe);
        Slider3_->setValue(core::globZoomFaktor);
    });
    // Only a stored 1 ticks this box and the full-text one, while the wildcard box takes any value
    // but 0 as on. Confirming writes plain 0 or 1 for all three.
    still([&] { Check1_->setChecked(core::globLupenstil == 1); });
    still([&] { (core::globLupenform ? Option2_ : Option1_)->setChecked(true); });
    still([&] { Check2_->setChecked(core::globSQLWildcards != 0); });
    still([&] {
        // Without a main window the swatch is black; xpButton1_Click then leaves the background
        // alone.
        farbe_ = hauptfenster_ ? core::fensterHintergrund(*hauptfenster_) : 0;
        swatchMalen();
    });
    still([&] { Check3_->setChecked(core::globVolltexterkennung == 1); });
}

// Has to be called after each change of farbe_, as nothing else links the member to the label. The
// colour is also kept as the label's "BackColor" property, in the Windows byte order rather than
// as a QColor.
void Einstellungen::swatchMalen() {
    QPalette pal = Picture1_->palette();
    pal.setColor(QPalette::Window, alsQColor(farbe_));
    Picture1_->setPalette(pal);
    Picture1_->setProperty("BackColor", farbe_);
}

void Einstellungen::xpButton2_Click() {
    // Cancelling keeps the swatch; the desktop changes only on OK.
    if (const auto c = platform::ui::zeigeFarbDialog(alsQColor(farbe_))) {
        farbe_ = alsFarbwert(*c);
        swatchMalen();
    }
}

// Copies the controls into the options first and saves afterwards, because Einstellungen_speichern
// is handed only the window. The narrowing casts lose nothing: the sliders end at 600 and 650.
void Einstellungen::xpButton1_Click() {
    core::globLupenbreite = static_cast<int16_t>(Slider1_->value());
    core::globLupenhoehe = static_cast<int16_t>(Slider2_->value());
    core::globZoomFaktor = static_cast<int16_t>(Slider3_->value());
    core::globLupenstil = Check1_->isChecked() ? 1 : 0;
    core::globLupenform = Option2_->isChecked();
    core::globSQLWildcards = Check2_->isChecked() ? 1 : 0;
    if (hauptfenster_) core::setzeFensterHintergrund(*hauptfenster_, farbe_);
    const QString text = Combo1_->currentText();
    core::globMaxTreffer = text == QLatin1String("Alle") ? int16_t{0} : static_cast<int16_t>(platform::text::Val(text));
    core::globVolltexterkennung = Check3_->isChecked() ? 1 : 0;
    // A failed save is passed over: the dialog still closes, and the new values hold for the
    // running program.
    if (hauptfenster_) still([&] { core::Einstellungen_speichern(*hauptfenster_); });
    accept();
}

// No result is returned, since xpButton1_Click has already stored everything by the time the
// dialog closes.
void Einstellungen_zeigen(QWidget* hauptfenster) {
    Einstellungen dlg(hauptfenster);
    platform::ui::zeigeModal(dlg);
}

}  // namespace mainwindow
