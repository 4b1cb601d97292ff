/*
 * Splits a stored time stamp into date and time and shows both, with the name of the person who
 * archived the record, in a small dialog of fixed size. The constructor builds the labels first
 * and fills them from Zeitstempel_teilen afterwards. The dialog reads nothing itself, so the
 * caller has to pass in the current row's values.
 */
#include "search/Zeitstempel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "platform/ui/Ui.h"

namespace search {

using platform::ui::twipsZuPixel;

// For "13.12.2026 9:05:00" the last blank is at index 10, so the date is the first ten characters
// and the time starts at index 11. Without a blank, both parts stay empty and geteilt stays false.
Zeitstempelteile Zeitstempel_teilen(const QString& t) {
    Zeitstempelteile z;
    const qsizetype p = t.lastIndexOf(QLatin1Char(' '));
    if (p < 0) return z;
    // Split at the blank itself: a time of seven characters ("9:05:00")
    // leaves the date as it is.
    z.datum = t.left(p);
    z.uhrzeit = t.mid(p + 1);
    z.geteilt = true;
    return z;
}

Zeitstempel::Zeitstempel(const QString& name, const QString& zeitstempel, const QString& benutzer, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
    setObjectName(name);
    setWindowTitle(QStringLiteral("Zeitstempel"));
    setFixedSize(twipsZuPixel(4695), twipsZuPixel(2745));
    auto* kopf = new QLabel(QStringLiteral("Zeitpunkt der Archivierung:"), this);
    kopf->setObjectName(QStringLiteral("Label1"));
    QFont gross = kopf->font();
    gross.setPointSizeF(12);
    gross.setBold(true);
    kopf->setFont(gross);
    kopf->setGeometry(twipsZuPixel(240), twipsZuPixel(180), twipsZuPixel(4200), twipsZuPixel(375));

    QFont normal = font();
    normal.setPointSizeF(9.75);
    QFont fett = normal;
    fett.setBold(true);
    const char* const beschriftung[] = {"Datum: ", "Uhrzeit: ", "Erfasser: "};
    QLabel* werte[3];
    for (int i = 0; i < 3; ++i) {
        // The rows stand 360 twips apart, at 720, 1080 and 1440. In row 0 the caption is named
        // Label7 and its value Label4; the last row has Label9 and Label6.
        const int oben = 720 + i * 360;
        auto* b = new QLabel(QString::fromUtf8(beschriftung[i]), this);
        b->setObjectName(QStringLiteral("Label%1").arg(i + 7));
        b->setFont(normal);
        b->setGeometry(twipsZuPixel(360), twipsZuPixel(oben), twipsZuPixel(1200), twipsZuPixel(300));
        werte[i] = new QLabel(this);
        werte[i]->setObjectName(QStringLiteral("Label%1").arg(i + 4));
        werte[i]->setFont(fett);
        werte[i]->setGeometry(twipsZuPixel(1620), twipsZuPixel(oben), twipsZuPixel(2880), twipsZuPixel(300));
    }
    label4_ = werte[0];
    label5_ = werte[1];
    label6_ = werte[2];
    const Zeitstempelteile z = Zeitstempel_teilen(zeitstempel);
    // A stamp that cannot be split leaves all three values blank, the user name included, even if
    // one was passed.
    if (z.geteilt) {
        label4_->setText(z.datum);
        label5_->setText(z.uhrzeit);
        label6_->setText(benutzer);
    }

    auto* ok = new QPushButton(QStringLiteral("OK     "), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    const int breite = twipsZuPixel(1215);
    ok->setGeometry((width() - breite) / 2, height() - twipsZuPixel(375 + 180), breite, twipsZuPixel(375));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Centred on the screen.
    if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

}  // namespace search
