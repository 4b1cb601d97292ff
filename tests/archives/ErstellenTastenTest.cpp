// The keys of the two creation windows as a user types: Escape with typed
// input asks before it throws the input away, the length box takes a new
// number typed over an emptied box, Enter goes on in the wizard.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

#include "Testarchiv.h"
#include "archives/DBname.h"
#include "archives/Erstellen.h"
#include "archives/ErstellenWIZ.h"
#include "platform/ui/Ui.h"
#include "platform/ui/Verwerfen.h"

using namespace archives;
using namespace platform::ui;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

const QString kFrage = QStringLiteral("Wollen Sie die Eingaben verwerfen?");

std::unique_ptr<ErstellenBasis> neueForm(bool assistent) {
    if (assistent) return std::make_unique<ErstellenWIZ>();
    return std::make_unique<Erstellen>();
}

// The wizard on its field page; the dialog shows it at once.
void zuDenFeldern(ErstellenBasis* w, bool assistent) {
    if (!assistent) return;
    klicke(w, QStringLiteral("xpButton8"));
    klicke(w, QStringLiteral("xpButton8"));
    ASSERT_EQ(static_cast<ErstellenWIZ*>(w)->seite(), 3);
}

void feld(QWidget* w, const QString& name, int typ) {
    klicke(w, QStringLiteral("xpButton3"));
    klicke(w, QStringLiteral("Option1(%1)").arg(typ));
    tippe(w, QStringLiteral("Text3"), name);
    klicke(w, QStringLiteral("xpButton5"));
}

QStringList felder(QWidget* w) {
    QStringList r;
    auto* lv = finde<QTreeWidget>(w, QStringLiteral("ListView1"));
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        r << lv->topLevelItem(i)->text(0) + QLatin1Char('|') + lv->topLevelItem(i)->text(1) + QLatin1Char('|') +
                 lv->topLevelItem(i)->text(2);
    return r;
}

// Escape where the focus is, as a user presses it.
void escape(QWidget* fenster) {
    QWidget* ziel = fenster->focusWidget() ? fenster->focusWidget() : fenster;
    QTest::keyClick(ziel, Qt::Key_Escape);
}

class ErstellenTasten : public ::testing::Test {
protected:
    void SetUp() override { globNeuerDBName = QStringLiteral("Ablage-2026"); }
    testarchiv::Installation inst_;
};

// Five fields typed and the field editor open with a sixth: Escape asks,
// "Nein" keeps every value and the window; "Ja" closes it with nothing made.
TEST_F(ErstellenTasten, EscapeMitEingabenFragtUndNeinBehaeltAlles) {
    for (bool assistent : {false, true}) {
        SCOPED_TRACE(assistent ? "ErstellenWIZ" : "Erstellen");
        const std::unique_ptr<ErstellenBasis> d = neueForm(assistent);
        d->show();
        ASSERT_NO_FATAL_FAILURE(zuDenFeldern(d.get(), assistent));
        const QStringList namen = {"Kunde", "Belegnummer", "Datum", "Betrag", "Ort"};
        for (int i = 0; i < namen.size(); ++i) feld(d.get(), namen[i], i == 2 ? 2 : i == 3 ? 3 : i == 1 ? 1 : 0);
        klicke(d.get(), QStringLiteral("xpButton3"));
        tippe(d.get(), QStringLiteral("Text3"), QStringLiteral("Bemerkung"));
        auto* laenge = finde<QLineEdit>(d.get(), QStringLiteral("Text4"));
        laenge->selectAll();
        QTest::keyClicks(laenge, QStringLiteral("80"));
        const QStringList vorher = felder(d.get());
        ASSERT_EQ(vorher.size(), 5);
        const QStringList stand = Eingabestand::lesen(*d);

        testhilfe::UiScript ui;
        ui.meldung(kFrage, vbNo, QStringLiteral("Wichtige Frage"), vbQuestion);
        escape(d.get());
        EXPECT_FALSE(ui.offen());
        ASSERT_EQ(ui.meldungen().size(), 1u);
        EXPECT_EQ(ui.meldungen()[0].standardAntwort(), vbNo);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(felder(d.get()), vorher);
        EXPECT_EQ(finde<QLineEdit>(d.get(), QStringLiteral("Text3"))->text(), QStringLiteral("Bemerkung"));
        EXPECT_EQ(laenge->text(), QStringLiteral("80"));
        EXPECT_EQ(Eingabestand::lesen(*d), stand);
        if (assistent) {
            EXPECT_EQ(static_cast<ErstellenWIZ*>(d.get())->seite(), 3);
        }

        ui.meldung(kFrage, vbYes);
        escape(d.get());
        EXPECT_FALSE(ui.offen());
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
    EXPECT_TRUE(testarchiv::registry().isEmpty());
}

// A window as it opened, with only the name handed over from the name
// dialog, and a wizard only paged through: Escape closes without a question.
// The buttons keep their meaning: "Abbruch" closes without a question too.
TEST_F(ErstellenTasten, OhneEingabenUndMitAbbruchFragtNichts) {
    for (bool assistent : {false, true}) {
        SCOPED_TRACE(assistent ? "ErstellenWIZ" : "Erstellen");
        testhilfe::UiScript ui;  // no message
        {
            const std::unique_ptr<ErstellenBasis> d = neueForm(assistent);
            d->show();
            for (int i = 0; assistent && i < 5; ++i) klicke(d.get(), QStringLiteral("xpButton8"));
            escape(d.get());
            EXPECT_FALSE(d->isVisible());
        }
        {
            const std::unique_ptr<ErstellenBasis> d = neueForm(assistent);
            d->show();
            ASSERT_NO_FATAL_FAILURE(zuDenFeldern(d.get(), assistent));
            feld(d.get(), QStringLiteral("Kunde"), 0);
            klicke(d.get(), QStringLiteral("xpButton1"));
            EXPECT_FALSE(d->isVisible());
        }
    }
}

// Select all, Backspace, a turn of the event loop (a pause of the user's),
// then "45": the box holds 45, not 145. Left empty, it gets "1" on leaving
// the box and on "OK".
TEST_F(ErstellenTasten, LaengeWirdBeimTippenNichtGefuellt) {
    for (bool assistent : {false, true}) {
        SCOPED_TRACE(assistent ? "ErstellenWIZ" : "Erstellen");
        const std::unique_ptr<ErstellenBasis> d = neueForm(assistent);
        d->show();
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
        ASSERT_NO_FATAL_FAILURE(zuDenFeldern(d.get(), assistent));
        klicke(d.get(), QStringLiteral("xpButton3"));
        tippe(d.get(), QStringLiteral("Text3"), QStringLiteral("Kunde"));
        auto* laenge = finde<QLineEdit>(d.get(), QStringLiteral("Text4"));
        auto* schieber = finde<QSlider>(d.get(), QStringLiteral("Slider1"));
        laenge->setFocus();
        ASSERT_TRUE(laenge->hasFocus());
        QTest::keyClick(laenge, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(laenge, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(laenge->text(), QString());
        QTest::keyClicks(laenge, QStringLiteral("45"));
        QCoreApplication::processEvents();
        EXPECT_EQ(laenge->text(), QStringLiteral("45"));
        EXPECT_EQ(schieber->value(), 45);
        klicke(d.get(), QStringLiteral("xpButton5"));
        EXPECT_EQ(felder(d.get()), QStringList({"Kunde|Text|45"}));

        // Emptied and left by Tab; emptied and confirmed with Enter.
        for (bool enter : {false, true}) {
            SCOPED_TRACE(enter ? "Enter" : "Tab");
            klicke(d.get(), QStringLiteral("xpButton3"));
            tippe(d.get(), QStringLiteral("Text3"), enter ? QStringLiteral("Ort") : QStringLiteral("Name"));
            laenge->setFocus();
            QTest::keyClick(laenge, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(laenge, Qt::Key_Backspace);
            QCoreApplication::processEvents();
            EXPECT_EQ(laenge->text(), QString());
            QTest::keyClick(laenge, enter ? Qt::Key_Return : Qt::Key_Tab);
            if (!enter) {
                EXPECT_EQ(laenge->text(), QStringLiteral("1"));
                klicke(d.get(), QStringLiteral("xpButton5"));
            }
        }
        EXPECT_EQ(felder(d.get()).mid(1), QStringList({"Name|Text|1", "Ort|Text|1"}));
    }
}

// Enter in the wizard goes on to the next page from wherever the focus is
// in the page's boxes; on the field page it serves the field editor, on the
// last page it is "Datenbank speichern".
TEST_F(ErstellenTasten, EnterIstImAssistentenWeiter) {
    ErstellenWIZ wiz;
    wiz.show();
    auto* name = finde<QLineEdit>(&wiz, QStringLiteral("Text1"));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(wiz.seite(), 2);
    EXPECT_TRUE(finde<QPushButton>(&wiz, QStringLiteral("xpButton8"))->isDefault());
    QTest::keyClick(&wiz, Qt::Key_Return);
    EXPECT_EQ(wiz.seite(), 3);
    EXPECT_TRUE(finde<QPushButton>(&wiz, QStringLiteral("xpButton3"))->isDefault());
    QTest::keyClick(&wiz, Qt::Key_Return);  // "Feld hinzufügen"
    auto* feldname = finde<QLineEdit>(&wiz, QStringLiteral("Text3"));
    ASSERT_TRUE(feldname->isVisible());
    QTest::keyClicks(feldname, QStringLiteral("Kunde"));
    QTest::keyClick(feldname, Qt::Key_Return);  // "OK"
    EXPECT_EQ(felder(&wiz), QStringList({"Kunde|Text|30"}));
    for (int seite = 4; seite <= 6; ++seite) klicke(&wiz, QStringLiteral("xpButton8"));
    EXPECT_EQ(wiz.seite(), 6);
    EXPECT_TRUE(finde<QPushButton>(&wiz, QStringLiteral("xpButton2"))->isDefault());
    klicke(&wiz, QStringLiteral("xpButton7"));
    EXPECT_TRUE(finde<QPushButton>(&wiz, QStringLiteral("xpButton8"))->isDefault());
}

}  // namespace
