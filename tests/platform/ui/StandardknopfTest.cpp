// Enter in a window that is no dialog reaches the default button nearest
// the focus.
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include "platform/ui/Standardknopf.h"
#include "support/TestSupport.h"

namespace {

// A list with "Anzeigen" as its default button and a panel with its own
// box, default "OK" and a plain button.
struct Fenster {
    QWidget w;
    QTableView* liste = new QTableView(&w);
    QLineEdit* suche = new QLineEdit(&w);
    QPlainTextEdit* memo = new QPlainTextEdit(&w);
    QPushButton* anzeigen = new QPushButton(QStringLiteral("Anzeigen"), &w);
    QPushButton* fertig = new QPushButton(QStringLiteral("Fertig"), &w);
    QFrame* panel = new QFrame(&w);
    QLineEdit* stichwort = new QLineEdit(panel);
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), panel);
    QStandardItemModel modell{2, 1};
    QStringList geklickt;

    Fenster() {
        liste->setModel(&modell);
        liste->setCurrentIndex(modell.index(0, 0));
        anzeigen->setDefault(true);
        ok->setDefault(true);
        int y = 0;
        for (QWidget* k :
             {static_cast<QWidget*>(liste), static_cast<QWidget*>(suche), static_cast<QWidget*>(memo),
              static_cast<QWidget*>(anzeigen), static_cast<QWidget*>(fertig), static_cast<QWidget*>(panel)}) {
            k->setGeometry(0, y, 200, 30);
            y += 40;
        }
        stichwort->setGeometry(0, 0, 100, 30);
        ok->setGeometry(110, 0, 80, 30);
        for (QPushButton* k : {anzeigen, fertig, ok})
            QObject::connect(k, &QPushButton::clicked, &w, [this, k] { geklickt << k->text(); });
        platform::ui::standardknopfAktivieren(w);
        w.show();
        w.activateWindow();
    }
    QStringList enter(QWidget* fokus) {
        geklickt.clear();
        fokus->setFocus();
        QTest::keyClick(fokus, Qt::Key_Return);
        return geklickt;
    }
};

TEST(Standardknopf, EnterErreichtDenStandardknopfBeiDemFokus) {
    Fenster f;
    f.panel->hide();
    struct Fall {
        const char* was;
        QWidget* fokus;
        QStringList geklickt;
    };
    const std::vector<Fall> faelle{
        {"Liste", f.liste, {"Anzeigen"}},
        {"Textfeld", f.suche, {"Anzeigen"}},
        {"ein Knopf mit dem Fokus", f.fertig, {"Fertig"}},
        {"mehrzeiliges Feld nimmt Enter selbst", f.memo, {}},
    };
    for (const Fall& c : faelle) {
        SCOPED_TRACE(c.was);
        EXPECT_EQ(f.enter(c.fokus), c.geklickt);
    }
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("\n"));

    // The shown panel's box: the panel's own default button.
    f.panel->show();
    f.anzeigen->setEnabled(false);
    EXPECT_EQ(f.enter(f.stichwort), QStringList{"OK"});
    // Keypad Enter too.
    f.geklickt.clear();
    QTest::keyClick(f.stichwort, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.geklickt, QStringList{"OK"});
    // A disabled default button is passed over; without any nothing happens.
    f.ok->setEnabled(false);
    EXPECT_TRUE(f.enter(f.stichwort).isEmpty());
    EXPECT_TRUE(f.enter(f.liste).isEmpty());
}

}  // namespace

// Escape in a dialog is its cancel button, clicked; an open cell editor
// takes Escape to end its editing first, and a disabled button leaves the
// dialog as it is (Qt would reject it).
namespace {
TEST(Abbruchknopf, EscapeKlicktDenKnopf) {
    QDialog d;
    auto* feld = new QLineEdit(&d);
    auto* liste = new QTableView(&d);
    QStandardItemModel modell{1, 1};
    modell.setData(modell.index(0, 0), QStringLiteral("alt"));
    liste->setModel(&modell);
    liste->setGeometry(0, 40, 200, 100);
    auto* abbruch = new QPushButton(QStringLiteral("Abbruch"), &d);
    abbruch->setGeometry(0, 150, 80, 30);
    int geklickt = 0;
    QObject::connect(abbruch, &QPushButton::clicked, &d, [&] { ++geklickt; });
    platform::ui::abbruchknopfAktivieren(d, *abbruch);
    d.show();

    liste->edit(modell.index(0, 0));
    QWidget* editor = QApplication::focusWidget() ? QApplication::focusWidget() : d.focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor, liste);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(geklickt, 0);
    EXPECT_TRUE(d.isVisible());

    abbruch->setEnabled(false);
    QTest::keyClick(feld, Qt::Key_Escape);
    EXPECT_EQ(geklickt, 0);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), 0);

    abbruch->setEnabled(true);
    QTest::keyClick(feld, Qt::Key_Escape);
    EXPECT_EQ(geklickt, 1);
    // The button's own handler decides; this one leaves the dialog open.
    EXPECT_TRUE(d.isVisible());

    // A button shown only while something runs: otherwise Escape is the dialog's own.
    abbruch->hide();
    QTest::keyClick(feld, Qt::Key_Escape);
    EXPECT_EQ(geklickt, 1);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}
}  // namespace
