// The search mask built from an archive's layout, its key filters, the date
// range, the calendar and the keys that start the search.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTableView>

#include "Suchfixture.h"
#include "core/Eingaberegeln.h"
#include "core/Programmordner.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Verwerfen.h"
#include "search/Suchen.h"
#include "support/Betragstexte.h"
#include "support/Datumstexte.h"
#include "support/TestSupport.h"

namespace suchtest {
namespace {

using testhilfe::finde;

class SucheMaske : public Archivtest {
protected:
    search::Suchen* oeffnen() {
        EXPECT_TRUE(core::Fenster_oeffnen("Suchen"));
        return search::Suchen_offen();
    }
};

TEST_F(SucheMaske, ZeilenEinesBelegarchivs) {
    core::globMaximalSize = 0;
    search::Suchen* s = oeffnen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "Daten suchen...");
    EXPECT_EQ(finde<QLabel>(s, "Label3")->text(), "Belege");
    ASSERT_EQ(s->zeilenzahl(), 4);
    const QStringList namen{"Name", "Betrag", "Belegdatum", "Nummer"};
    const QList<int> laengen{40, 16, 10, 10};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(finde<QLabel>(s, QStringLiteral("Label1(%1)").arg(i))->text(), namen[i - 1]);
        EXPECT_EQ(finde<QLineEdit>(s, QStringLiteral("Text1(%1)").arg(i))->maxLength(), laengen[i - 1]);
    }
    EXPECT_EQ(core::globFeldtypen.mid(1), (QStringList{"Text", "Currency", "Datum", "Long"}));
    EXPECT_EQ(finde<QLabel>(s, "Label1(5)")->text(), "Notizen");
    EXPECT_EQ(s->findChild<QLineEdit*>("Text1(5)"), nullptr);
    EXPECT_EQ(core::globMaximalSize, 1234);
    // Rows step 105 twips below the previous box, the caption 45 lower.
    EXPECT_EQ(s->Text1(2)->y() - s->Text1(1)->y(), (390 + 105) / 15);
    // The date row's box gives way to the range boxes.
    EXPECT_TRUE(s->Text1(3)->isHidden());
    auto* von = finde<QLineEdit>(s, "Text3");
    EXPECT_FALSE(von->isHidden());
    EXPECT_EQ(von->y(), s->Text1(3)->y());
    EXPECT_FALSE(finde<QWidget>(s, "Text4")->isHidden());
    EXPECT_FALSE(finde<QWidget>(s, "Picture1")->isHidden());
    EXPECT_EQ(finde<QLineEdit>(s, "Text6")->text(), search::kOhneSuchbegriff);
}

TEST_F(SucheMaske, MailarchivOhneVolltextUndHoehereFeldflaeche) {
    search::Suchen* s = oeffnen();
    const int dokHoehe = finde<QWidget>(s, "Scroller1")->height();
    const QSize groesse = s->size();
    s->entladen();
    postWaehlen();
    s = oeffnen();
    s->resize(groesse);
    ASSERT_EQ(s->zeilenzahl(), 13);
    EXPECT_EQ(finde<QLabel>(s, "Label1(14)")->text(), "Mailinhalt");
    EXPECT_EQ(core::globFeldtypen.mid(1), (QStringList{"Text", "Text", "Text", "Text", "Text", "Datum", "Text", "Text",
                                                       "Text", "Text", "Text", "Long", "Long"}));
    EXPECT_EQ(s->Text1(7)->maxLength(), 10);
    EXPECT_TRUE(finde<QWidget>(s, "Picture1")->isHidden());
    // 1150 twips, give or take the rounding to pixels.
    EXPECT_NEAR(finde<QWidget>(s, "Scroller1")->height() - dokHoehe, 1150 / 15, 1);
}

TEST_F(SucheMaske, TastenfilterDerZeilen) {
    search::Suchen* s = oeffnen();
    const QString kZahl = QStringLiteral("Bitte nur Ziffern eingeben!  ");
    const QString kBetrag = QStringLiteral("Bitte nur Ziffern, Punkt oder Komma eingeben!  ");
    struct Fall {
        int zeile;
        QString getippt, bleibt;
        const char* titel;  // nullptr: no message
        QString text;
    };
    const std::vector<Fall> faelle{
        {4, "4a2", "42", " Numerisches Feld! ", kZahl},
        {4, ":", "", " Numerisches Feld! ", kZahl},
        {2, "-1.234,5", "-1.234,5", nullptr, {}},
        {2, "12x", "12", " Währungs-Feld! ", kBetrag},
        {1, "Mai:x", "Mai:x", nullptr, {}},
    };
    for (const Fall& f : faelle) {
        testhilfe::UiScript ui;
        if (f.titel) ui.meldung(f.text, 0, QString::fromUtf8(f.titel), platform::ui::vbInformation);
        QLineEdit* t = s->Text1(f.zeile);
        t->clear();
        QTest::keyClicks(t, f.getippt);
        EXPECT_EQ(t->text(), f.bleibt) << f.getippt.toStdString();
        EXPECT_FALSE(ui.offen());
        // The whole text, blanks included, and only one box.
        QStringList texte;
        for (const auto& m : ui.meldungen()) texte << m.text;
        EXPECT_EQ(texte, f.titel ? QStringList{f.text} : QStringList()) << f.getippt.toStdString();
    }
}

// What the search cannot read gets the message of its own box when the
// search starts (an amount got the date box's message); the mask stays open.
TEST_F(SucheMaske, UnlesbareEingabeBekommtDieMeldungIhresFelds) {
    struct Fall {
        const char* box;  // objectName
        QString getippt, text, titel;
        int icon;
    };
    const QString kBetrag = core::Betragsformhinweis();
    const std::vector<Fall> faelle{
        {"Text1(2)", "1.2.3", kBetrag, " Währungs-Feld! ", platform::ui::vbInformation},
        {"Text1(2)", "1-2", kBetrag, " Währungs-Feld! ", platform::ui::vbInformation},
        {"Text1(2)", "9999999999999999",
         "Der Wert im Feld \"Betrag\" liegt außerhalb des zulässigen Bereichs.\r\nDas Feld nimmt Beträge von "
         "-922.337.203.685.476,9999 bis 922.337.203.685.476,9999 auf.\r\nBitte Feld korrigieren.",
         "Bereich überschritten", platform::ui::vbExclamation},
        {"Text3", "31.02.2020", "Bitte nur Datum im Format tt.mm.jjjj eingeben!  ", " Datums-Feld! ", 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.getippt.toStdString());
        search::Suchen* s = oeffnen();
        ASSERT_NE(s, nullptr);
        QTest::keyClicks(finde<QLineEdit>(s, f.box), f.getippt);
        testhilfe::UiScript ui;
        ui.meldung(f.text, 0, f.titel, f.icon);
        testhilfe::klicke(s, "xpButton4");
        EXPECT_FALSE(ui.offen());
        QStringList texte;
        for (const auto& m : ui.meldungen()) texte << m.text;
        EXPECT_EQ(texte, QStringList{f.text});
        EXPECT_EQ(search::Suchen_offen(), s);
        EXPECT_EQ(search::Trefferliste_offen(), nullptr);
        s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The amounts of the table shared with the capture form, Flinkor and the hit
// list, searched with "Suchen", which leaves the box first: the search looks
// for the amount the capture form files for the same text.
TEST_F(SucheMaske, BetraegeWieInAllenFenstern) {
    mdi->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi));
    std::vector<testhilfe::Betragstext> faelle = testhilfe::betragstexte();
    // An empty box sets no condition.
    faelle.push_back({"", std::nullopt, ""});
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.getippt);
        search::globSuchauftrag = {};
        search::Suchen* s = oeffnen();
        ASSERT_NE(s, nullptr);
        QLineEdit* betrag = s->Text1(2);
        betrag->setFocus();
        QTest::keyClicks(betrag, QString::fromUtf8(f.getippt));
        const bool leer = !*f.getippt;
        testhilfe::UiScript ui;
        if (!f.wert && !leer)
            ui.meldung(core::Betragsformhinweis(), 0, " Währungs-Feld! ", platform::ui::vbInformation);
        testhilfe::klicke(s, "xpButton4");
        EXPECT_FALSE(ui.offen());
        if (!f.wert && !leer) {
            EXPECT_EQ(ui.meldungen().size(), 1u);
            EXPECT_EQ(search::Suchen_offen(), s);
            EXPECT_EQ(betrag->text().toStdString(), f.gezeigt);
            s->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            continue;
        }
        EXPECT_TRUE(ui.meldungen().empty());
        EXPECT_EQ(search::Suchen_offen(), nullptr);
        std::vector<int64_t> betraege;
        for (const QVariant& w : search::globSuchauftrag.werte)
            if (dao::isCurrency(w)) betraege.push_back(w.value<dao::Currency>().zehntausendstel);
        EXPECT_EQ(betraege, leer ? std::vector<int64_t>{} : std::vector<int64_t>{*f.wert});
        search::Trefferliste_schliessen();
    }
}

// The dates of the table shared with the capture form, Flinkor and the hit
// list, as the lower bound of the range: typed, or pasted through the box's
// context menu (the range boxes filter keys only), the search reads them as the capture form files them.
TEST_F(SucheMaske, DatenWieInAllenFenstern) {
    for (const auto& f : testhilfe::datumstexte()) {
        SCOPED_TRACE(f.getippt);
        search::globSuchauftrag = {};
        search::Suchen* s = oeffnen();
        ASSERT_NE(s, nullptr);
        auto* von = finde<QLineEdit>(s, "Text3");
        von->setFocus();
        const QString text = QString::fromUtf8(f.getippt);
        if (f.tippbar) {
            QTest::keyClicks(von, text);
        } else {
            // As the box's context menu pastes.
            QApplication::clipboard()->setText(text);
            von->paste();
        }
        EXPECT_EQ(von->text(), text);
        testhilfe::UiScript ui;
        if (!f.wert) ui.meldung(core::Datumshinweis(), 0, core::Datumshinweis_titel(), 0);
        testhilfe::klicke(s, "xpButton4");
        EXPECT_FALSE(ui.offen());
        if (!f.wert) {
            EXPECT_EQ(ui.meldungen().size(), 1u);
            EXPECT_EQ(search::Suchen_offen(), s);
            s->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            continue;
        }
        EXPECT_TRUE(ui.meldungen().empty());
        EXPECT_EQ(search::Suchen_offen(), nullptr);
        const QString bereich =
            QStringLiteral("[Belegdatum] >= #%1#").arg(testhilfe::datumVon(f)->toString(QStringLiteral("M-d-yyyy")));
        EXPECT_TRUE(search::globSuchauftrag.jet.contains(bereich)) << search::globSuchauftrag.jet.toStdString();
        search::Trefferliste_schliessen();
    }
}

TEST_F(SucheMaske, WaehrungWirdBeimVerlassenFormatiert) {
    search::Suchen* s = oeffnen();
    s->show();
    QLineEdit* betrag = s->Text1(2);
    betrag->setFocus();
    QTest::keyClicks(betrag, "1234,5");
    QEvent aus(QEvent::FocusOut);
    QApplication::sendEvent(betrag, &aus);
    EXPECT_EQ(betrag->text(), "1.234,50");
}

TEST_F(SucheMaske, DatumsfelderKalenderUndEnter) {
    platform::text::setzeUhr([] { return QDateTime(QDate(2024, 2, 29), QTime(10, 0)); });
    search::Suchen* s = oeffnen();
    auto* von = finde<QLineEdit>(s, "Text3");
    auto* bis = finde<QLineEdit>(s, "Text4");
    QTest::keyClicks(bis, "x");
    EXPECT_EQ(bis->text(), "29.02.2024");
    {
        testhilfe::UiScript ui;
        ui.meldung("Bitte nur Datum im Format tt.mm.jjjj eingeben!  ", 0, QStringLiteral(" Datums-Feld! "), 0);
        QTest::keyClicks(von, "1a");
        EXPECT_EQ(von->text(), "1");
        EXPECT_FALSE(ui.offen());
    }
    QTest::keyClicks(von, "y");
    auto* kal = finde<QCalendarWidget>(s, "Kalender");
    EXPECT_FALSE(kal->isHidden());
    EXPECT_EQ(search::globKalenderziel.globUebergabeNr, 1);
    EXPECT_EQ(kal->y(), von->y() + 450 / 15);
    kal->setSelectedDate(QDate(2024, 1, 5));
    emit kal->clicked(QDate(2024, 1, 5));
    EXPECT_TRUE(kal->isHidden());
    EXPECT_EQ(von->text(), "05.01.2024");

    // Escape closes the open calendar first, the mask with the next one.
    mdi->show();
    QTest::keyClicks(bis, "y");
    ASSERT_FALSE(kal->isHidden());
    QTest::keyClick(bis, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(search::Suchen_offen(), s);
    EXPECT_TRUE(kal->isHidden());
    EXPECT_EQ(von->text(), "05.01.2024");
    testhilfe::UiScript ui;
    ui.meldung("Wollen Sie die Eingaben verwerfen?", platform::ui::vbYes);
    QTest::keyClick(bis, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(search::Suchen_offen(), nullptr);
    platform::text::setzeUhr(nullptr);
}

// Moves the mouse over `w` from `von` to `nach` with the left button down.
void ziehen(QWidget* w, QPoint von, QPoint nach) {
    const auto senden = [w](QEvent::Type typ, QPoint p, Qt::MouseButtons knoepfe) {
        QMouseEvent e(typ, p, w->mapToGlobal(p), typ == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, knoepfe,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    senden(QEvent::MouseButtonPress, von, Qt::LeftButton);
    senden(QEvent::MouseMove, nach, Qt::LeftButton);
    senden(QEvent::MouseButtonRelease, nach, Qt::NoButton);
}

// The SQL panel follows its handle and the calendar follows a drag inside
// it, by the mouse's way in pixels; a drag in the calendar picks no date,
// a click still does.
TEST_F(SucheMaske, SqlPanelUndKalenderZiehen) {
    search::Suchen* s = oeffnen();
    s->show();
    testhilfe::klicke(s, "xpButton5");
    auto* frame = finde<QWidget>(s, "Frame1");
    const QPoint panelVorher = frame->pos();
    ziehen(finde<QWidget>(frame, "Picture2"), {5, 5}, {25, 15});
    EXPECT_EQ(frame->pos(), panelVorher + QPoint(20, 10));

    auto* von = finde<QLineEdit>(s, "Text3");
    QTest::keyClicks(von, "y");
    auto* kal = finde<QCalendarWidget>(s, "Kalender");
    ASSERT_FALSE(kal->isHidden());
    auto* tage = kal->findChild<QTableView*>();
    ASSERT_NE(tage, nullptr);
    const QPoint kalVorher = kal->pos();
    const QDate gewaehlt = kal->selectedDate();
    const QPoint zelle = tage->visualRect(tage->model()->index(3, 3)).center();
    ziehen(tage->viewport(), zelle, zelle + QPoint(30, 20));
    EXPECT_EQ(kal->pos(), kalVorher + QPoint(30, 20));
    EXPECT_FALSE(kal->isHidden());
    EXPECT_EQ(kal->selectedDate(), gewaehlt);
    EXPECT_EQ(von->text(), QString());
    QTest::mouseClick(tage->viewport(), Qt::LeftButton, {}, zelle);
    EXPECT_TRUE(kal->isHidden());
    EXPECT_FALSE(von->text().isEmpty());

    // Escape in the panel's text is its "Ausblenden": the mask stays.
    mdi->show();
    ASSERT_TRUE(frame->isVisible());
    auto* sql = finde<QPlainTextEdit>(s, "Text5");
    QTest::keyClicks(sql, "SELECT");
    QTest::keyClick(sql, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(search::Suchen_offen(), s);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(s->isVisible());
}

// Each time the mask becomes the active window the focus is in the first row.
TEST_F(SucheMaske, FokusBeiJederAktivierungInDerErstenZeile) {
    mdi->show();
    QApplication::setActiveWindow(mdi);
    search::Suchen* s = oeffnen();
    QApplication::processEvents();
    auto* maske = qobject_cast<QMdiSubWindow*>(s->parentWidget());
    ASSERT_NE(maske, nullptr);
    EXPECT_TRUE(s->Text1(1)->hasFocus());
    s->Text1(2)->setFocus();
    auto* andere = mdi->mdiArea()->addSubWindow(new QLineEdit);
    andere->show();
    mdi->mdiArea()->setActiveSubWindow(andere);
    QApplication::processEvents();
    ASSERT_FALSE(s->Text1(2)->hasFocus());
    mdi->mdiArea()->setActiveSubWindow(maske);
    QApplication::processEvents();
    EXPECT_TRUE(s->Text1(1)->hasFocus());
    andere->close();
}

// While the SQL panel is shown the focus is in its box when it opens and at
// each activation (a typed search's wait window or message closing), so
// nothing is typed into a row scrolled out of sight.
TEST_F(SucheMaske, FokusImSqlFeldSolangeDasPanelOffenIst) {
    mdi->show();
    QApplication::setActiveWindow(mdi);
    search::Suchen* s = oeffnen();
    QApplication::processEvents();
    auto* maske = qobject_cast<QMdiSubWindow*>(s->parentWidget());
    ASSERT_NE(maske, nullptr);
    auto* andere = mdi->mdiArea()->addSubWindow(new QLineEdit);
    andere->show();
    const auto wiederAktivieren = [&] {
        mdi->mdiArea()->setActiveSubWindow(andere);
        QApplication::processEvents();
        mdi->mdiArea()->setActiveSubWindow(maske);
        QApplication::processEvents();
    };
    wiederAktivieren();
    testhilfe::klicke(s, "xpButton5");
    auto* sql = finde<QPlainTextEdit>(s, "Text5");
    EXPECT_TRUE(sql->hasFocus());
    wiederAktivieren();
    EXPECT_TRUE(sql->hasFocus());
    // Hidden again, the first row has it as before.
    testhilfe::klicke(s, "xpButton1");
    wiederAktivieren();
    EXPECT_TRUE(s->Text1(1)->hasFocus());
    andere->close();
}

TEST_F(SucheMaske, WildcardsWerdenSofortGespeichert) {
    search::Suchen* s = oeffnen();
    auto* box = finde<QCheckBox>(s, "Check1");
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_EQ(core::globSQLWildcards, 1);
    EXPECT_EQ(platform::profile::GetPrivateProfileString("frmMDI", "SQLWildcards", "?", core::archivIni()), "1");
}

TEST_F(SucheMaske, VolltextfeldLeertSichUndStrgEnterSucht) {
    search::Suchen* s = oeffnen();
    s->show();
    QApplication::setActiveWindow(s);
    auto* t6 = finde<QLineEdit>(s, "Text6");
    t6->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(t6->text(), "");
    QTest::keyClicks(s->Text1(1), "Maier");
    QTest::keyClick(s->Text1(1), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(search::Suchen_offen(), nullptr);
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(spalte(*t->grid(), "Name"), QStringList{"Maier"});
    // Also from a control that is no box.
    s = oeffnen();
    QTest::keyClicks(s->Text1(1), "Mai-Schulz");
    QTest::keyClick(finde<QCheckBox>(s, "Check1"), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(search::Suchen_offen(), nullptr);
    ASSERT_NE(search::Trefferliste_offen(), nullptr);
    EXPECT_EQ(spalte(*search::Trefferliste_offen()->grid(), "Name"), QStringList{"Mai-Schulz"});
}

TEST_F(SucheMaske, EnterInDerLetztenZeileGehtZurNotiz) {
    search::Suchen* s = oeffnen();
    s->show();
    QApplication::setActiveWindow(s);
    s->Text1(4)->setFocus();
    QTest::keyClick(s->Text1(4), Qt::Key_Return);
    EXPECT_TRUE(finde<QPlainTextEdit>(s, "Text2")->hasFocus());
}

TEST_F(SucheMaske, SqlZeigtDieVorschau) {
    search::Suchen* s = oeffnen();
    QTest::keyClicks(s->Text1(4), "42");
    testhilfe::klicke(s, "xpButton5");
    EXPECT_FALSE(finde<QWidget>(s, "Frame1")->isHidden());
    EXPECT_EQ(finde<QPlainTextEdit>(s, "Text5")->toPlainText(), "Select  * from Archivdaten where Nummer like '42'");
    // Typed and started: the hits of the typed text.
    finde<QPlainTextEdit>(s, "Text5")->setPlainText("SELECT * FROM Archivdaten WHERE Nummer < 10");
    testhilfe::klicke(s, "xpButton2");
    ASSERT_NE(search::Trefferliste_offen(), nullptr);
    EXPECT_EQ(spalte(*search::Trefferliste_offen()->grid(), "Name"), (QStringList{"Mai-Schulz", "Ämter"}));
}

// Escape is the mask's "Abbruch": with typed search input it asks first, and
// "Nein" keeps the mask with every box. What the mask writes itself (the
// full-text box's hint, the SQL box's query) is nobody's typing.
TEST_F(SucheMaske, EscapeMitEingabenFragtUndNeinBehaeltAlles) {
    mdi->show();
    const QString frage = QStringLiteral("Wollen Sie die Eingaben verwerfen?");
    const auto schliesst = [](search::Suchen* s) {
        // From the first row: in the SQL box Escape hides only the panel.
        QTest::keyClick(s->Text1(1), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return search::Suchen_offen() == nullptr;
    };
    {
        search::Suchen* s = oeffnen();
        ASSERT_NE(s, nullptr);
        testhilfe::klicke(s, "xpButton5");
        finde<QLineEdit>(s, "Text6")->setFocus();
        s->Text1(1)->setFocus();
        testhilfe::UiScript ui;
        EXPECT_TRUE(schliesst(s));
    }
    const char* const boxen[] = {"Text1(1)", "Text2", "Text3", "Text6", "Text5"};
    for (const char* box : boxen) {
        SCOPED_TRACE(box);
        search::Suchen* s = oeffnen();
        ASSERT_NE(s, nullptr);
        if (QLatin1String(box) == QLatin1String("Text5")) testhilfe::klicke(s, "xpButton5");
        auto* w = finde<QWidget>(s, QString::fromLatin1(box));
        w->setFocus();
        QTest::keyClicks(w, "12");
        const QStringList stand = platform::ui::Eingabestand::lesen(*s);
        testhilfe::UiScript ui;
        ui.meldung(frage, platform::ui::vbNo, QStringLiteral("Wichtige Frage"), platform::ui::vbQuestion);
        EXPECT_FALSE(schliesst(s));
        ASSERT_EQ(search::Suchen_offen(), s);
        EXPECT_EQ(platform::ui::Eingabestand::lesen(*s), stand);
        ui.meldung(frage, platform::ui::vbYes);
        EXPECT_TRUE(schliesst(s));
        EXPECT_FALSE(ui.offen());
    }
}

}  // namespace
}  // namespace suchtest
