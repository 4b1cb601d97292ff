#include "mainwindow/Funktionstasten.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "core/Fenster.h"
#include "mainwindow/Brennen.h"
#include "core/FrmMxr.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Ui.h"

namespace mainwindow {

namespace {

using platform::ui::twipsZuPixel;

constexpr int kBreite = 7845;  // twips
constexpr int kHoehe = 5235;
constexpr int kZeile = 360;    // one key line in the frames

// The key lines, top to bottom; an empty text leaves its row free.
const char* const kErfassungLinks[] = {"F1............Hilfe",         "F2............Datenbank wechseln",
                                       "F3............Überspringen",  "F4............Zurücksetzen",
                                       "F5............Seite zurück",  "F6............Seite vor",
                                       "ESC........Ende"};
const char* const kErfassungRechts[] = {"F7............Vollbild anzeigen", "F8............Bild drehen",
                                        "F9............Bild kippen", "F11.........Bild verkleinern",
                                        "F12.........Bild vergrößern"};
const char* const kViewerLinks[] = {"F1............Hilfe", "F3............Notizen anzeigen", "", "", "",
                                    "ESC........Ende"};
const char* const kViewerRechts[] = {"F2............Bild invertieren", "F7............Vollbild anzeigen",
                                     "F8............Bild drehen",      "F9............Bild kippen",
                                     "F11..........Bild verkleinern",  "F12..........Bild vergrößern"};

template <size_t N>
QGroupBox* rahmen(QWidget* eltern, const QString& name, const QString& titel, const char* const (&zeilen)[N],
                  int& label, int x) {
    auto* f = new QGroupBox(titel, eltern);
    f->setObjectName(name);
    f->setGeometry(twipsZuPixel(x), twipsZuPixel(120), twipsZuPixel(3645), twipsZuPixel(3660));
    QFont schrift(QStringLiteral("MS Sans Serif"));
    schrift.setStyleHint(QFont::SansSerif);
    schrift.setPointSize(10);
    for (size_t i = 0; i < N; ++i) {
        if (!*zeilen[i]) continue;
        auto* l = new QLabel(QString::fromUtf8(zeilen[i]), f);
        l->setObjectName(QStringLiteral("Label%1").arg(++label));
        l->setFont(schrift);
        l->setGeometry(twipsZuPixel(150), twipsZuPixel(360 + static_cast<int>(i) * kZeile), twipsZuPixel(3645 - 210),
                       twipsZuPixel(kZeile));
    }
    return f;
}

}  // namespace

Funktionstasten::Funktionstasten(bool viewer, QWidget* besitzer)
    : QDialog(besitzer, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(viewer ? QStringLiteral("Funktionstasten2") : QStringLiteral("Funktionstasten"));
    setWindowTitle(QStringLiteral(" Funktionstasten"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);

    int label = 0;
    if (viewer) {
        rahmen(this, QStringLiteral("Frame1"), QStringLiteral("Hauptfunktionen"), kViewerLinks, label, 120);
        rahmen(this, QStringLiteral("Frame2"), QStringLiteral("Bildanzeige"), kViewerRechts, label, 3960);
    } else {
        rahmen(this, QStringLiteral("Frame1"), QStringLiteral("Hauptfunktionen"), kErfassungLinks, label, 120);
        rahmen(this, QStringLiteral("Frame2"), QStringLiteral("Bildanzeige"), kErfassungRechts, label, 3960);
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("xpButton1"));
    ok->setDefault(true);
    ok->setGeometry(twipsZuPixel((kBreite - 1455) / 2), twipsZuPixel(3960), twipsZuPixel(1455), twipsZuPixel(495));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* hilfe = new QPushButton(QStringLiteral("Hilfe"), this);
    hilfe->setObjectName(QStringLiteral("xpButton16"));
    hilfe->setToolTip(QStringLiteral("Hilfe aufrufen"));
    hilfe->setAutoDefault(false);
    hilfe->setGeometry(twipsZuPixel(kBreite - 120 - 1215), twipsZuPixel(3960), twipsZuPixel(1095), twipsZuPixel(495));
    connect(hilfe, &QPushButton::clicked, this, &Funktionstasten::xpButton16_Click);

    // The height is set when the window loads; the width is the design's.
    setFixedSize(twipsZuPixel(kBreite), twipsZuPixel(kHoehe));
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    ok->setFocus();
}

void Funktionstasten::xpButton16_Click() {
    platform::shell::oeffnen(core::imProgrammordner(QStringLiteral("handbuch_Vellura.chm")));
}

void Funktionstasten_zeigen(bool viewer) {
    Funktionstasten dlg(viewer, core::fHauptfenster());
    platform::ui::zeigeModal(dlg);
}

void Fenster_anmelden() {
    core::Fenster_registrieren(QStringLiteral("Funktionstasten"), [] {
        Funktionstasten_zeigen(false);
        return true;
    });
    core::Fenster_registrieren(QStringLiteral("Funktionstasten2"), [] {
        Funktionstasten_zeigen(true);
        return true;
    });
    // The audio mixer of the capture form's and the viewer's tool bars.
    core::Fenster_registrieren(QStringLiteral("FrmMxr"), [] { return core::StartMixer(); });
    Brennen_anmelden();
}

}  // namespace mainwindow
