// The quick-archive window's boxes: what each field type lets in, how a
// typed value is read and into which column it goes.
#include "Flinkorfixture.h"

using namespace flinkortest;

namespace {

// All cases run in one window, so a refused key or paste must leave the box usable for the next.
// Boxes 1 to 4 take text, digits, a date and an amount.
TEST_F(FlinkorTest, EingabefilterNachFeldtyp) {
    const Archivort ort = anlegen(QStringLiteral("Rechnung"));
    // Saved before the window is built, as nothing else here tells Flinkor which archive to show.
    core::LetzteDB_speichern(ort.dbDatei);
    Flinkor f;
    f.show();
    f.activateWindow();
    // A widget reports focus only while its window is active, so the focus checks would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_TRUE(box(f, 1)->hasFocus());
    // A case runs in this order: the box is cleared, tasten is typed, then ablage is pasted behind
    // it.
    struct Fall {
        int box;
        QString tasten;
        QString ergebnis;
        QString meldung;      // empty: none
        QString ablage = {};  // when given: on the clipboard, pasted with Ctrl+V after the keys
    };
    const QString zahl = QStringLiteral("Bitte nur Ziffern eingeben!");
    const QString geld = QStringLiteral("Bitte nur Ziffern, Punkt oder Komma eingeben!");
    const QString datum = QStringLiteral("Bitte nur Datum im Format tt.mm.jjjj eingeben!");
    // A bad key is dropped alone, while a bad paste is dropped whole: typing "1a2" leaves "12",
    // but pasting "12a" behind "7" leaves "7". In the date box a typed small x replaces the "12"
    // with 04.03.2026, whereas a capital X or a pasted x is refused.
    const Fall faelle[] = {
        {1, QStringLiteral("a-1:"), QStringLiteral("a-1:"), QString()},
        // Pasted text is filtered as typed text is, without the blanks and
        // the line end a copied value brings along.
        {2, QStringLiteral("1"), QStringLiteral("123"), QString(), QStringLiteral(" 23\r\n")},
        {2, QStringLiteral("7"), QStringLiteral("7"), zahl, QStringLiteral("12a")},
        {4, QString(), QStringLiteral("1.234,56"), QString(), QStringLiteral("1.234,56")},
        {4, QString(), QString(), geld, QStringLiteral("-5")},
        {3, QString(), QStringLiteral("1.2."), QString(), QStringLiteral("1.2.")},
        {3, QString(), QString(), datum, QStringLiteral("x")},
        {1, QString(), QStringLiteral("a-1:x"), QString(), QStringLiteral("a-1:x")},
        {2, QStringLiteral("1a2"), QStringLiteral("12"), QStringLiteral("Bitte nur Ziffern eingeben!")},
        {2, QStringLiteral(":"), QString(), QStringLiteral("Bitte nur Ziffern eingeben!")},
        {4, QStringLiteral("1,5.-"), QStringLiteral("1,5."),
         QStringLiteral("Bitte nur Ziffern, Punkt oder Komma eingeben!")},
        {3, QStringLiteral("1.2.X"), QStringLiteral("1.2."),
         QStringLiteral("Bitte nur Datum im Format tt.mm.jjjj eingeben!")},
        {3, QStringLiteral("12x"), QStringLiteral("04.03.2026"), QString()},
    };
    // Indexed by box number. Index 0 has no box, and box 1 takes text without a message, so both
    // stay empty.
    const char* titel[] = {"", "", " Numerisches Feld! ", " Datums-Feld! ", " Währungs-Feld! "};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.tasten.toStdString());
        // The expected message has to be set up before the keys are sent, because it comes up
        // while they are being handled.
        testhilfe::UiScript s;
        if (!fall.meldung.isEmpty()) s.meldung(fall.meldung, 0, QString::fromUtf8(titel[fall.box]), ui::vbInformation);
        box(f, fall.box)->clear();
        QTest::keyClicks(box(f, fall.box), fall.tasten);
        if (!fall.ablage.isEmpty()) {
            QApplication::clipboard()->setText(fall.ablage);
            QTest::keyClick(box(f, fall.box), Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(box(f, fall.box)->text(), fall.ergebnis);
        EXPECT_FALSE(s.offen());
    }

    // y opens the calendar under the box; a day goes into the box.
    auto* k = finde<QCalendarWidget>(&f, QStringLiteral("Kalender"));
    // The key acts as a command here and isn't entered as text.
    QTest::keyClick(box(f, 3), Qt::Key_Y);
    EXPECT_TRUE(k->isVisible());
    // 85 + 2 * 435 + 450 is 1405; divided by 15 that is 93.67, rounded to 94 pixels.
    EXPECT_EQ(k->y(), qRound((85 + 2 * 435 + 450) / 15.0));
    // Emitting the signal stands in for a mouse click on a day. The handler has to hide the
    // calendar as well as fill the box.
    emit k->clicked(QDate(2025, 12, 24));
    EXPECT_FALSE(k->isVisible());
    EXPECT_EQ(box(f, 3)->text(), QStringLiteral("24.12.2025"));

    // Leaving a currency box formats it; an empty one stays empty.
    for (const auto& [ein, aus] :
         {std::pair{QStringLiteral("1234,5"), QStringLiteral("1.234,50")}, std::pair{QString(), QString()}}) {
        box(f, 4)->setFocus();
        // The text is set while the box has the focus, and the move to box 1 is what triggers the
        // formatting.
        box(f, 4)->setText(ein);
        box(f, 1)->setFocus();
        EXPECT_EQ(box(f, 4)->text(), aus);
    }

    // Enter moves on; from the last box into the notes.
    box(f, 1)->setFocus();
    QTest::keyClick(box(f, 1), Qt::Key_Return);
    EXPECT_TRUE(box(f, 2)->hasFocus());
    box(f, 4)->setFocus();
    QTest::keyClick(box(f, 4), Qt::Key_Return);
    EXPECT_TRUE(finde<QPlainTextEdit>(&f, QStringLiteral("Text2"))->hasFocus());
}

TEST_F(FlinkorTest, Mindestgroesse) {
    Flinkor f;
    f.show();
    // Integer division asks for 333 by 133 pixels, below the minimum in both directions, so the
    // window has to come out at 400 by 170.
    f.resize(5000 / 15, 2000 / 15);
    // Lets pending resize events run before the size is read.
    QApplication::processEvents();
    EXPECT_EQ(f.width(), 400);
    EXPECT_EQ(f.height(), 170);
    f.resize(566, 452);
    QApplication::processEvents();
    // The scroll area follows the window: 9 pixels less than 566 in width and 120 less than 452 in
    // height.
    EXPECT_EQ(finde<QWidget>(&f, QStringLiteral("Scroller1"))->size(), QSize(557, 332));
}

// Box numbers and column numbers drift apart as soon as a field has no box. The cases place such
// fields before and between the others, so a value filed by box number would show up in the wrong
// column.
TEST_F(FlinkorTest, JedeBoxGehtInIhreSpalte) {
    struct Fall {
        const char* name;
        QList<Feld> felder;
        QStringList boxen;     // captions of the entry boxes
        QStringList eingaben;  // typed into them
        QString spalten;       // every field's column, as the sqlcipher shell prints it
    };
    // Whether a field gets a box depends on its type, not its name: the dbLongBinary field "Bild"
    // has none, the text field "bild" has one. In the last case Boolean, Byte, Single and Double
    // have none and stay NULL, so box 2 belongs to the sixth field. An amount is stored in
    // ten-thousandths, so 12,5 becomes 125000, and an Integer box left empty is filed as 0.
    const Fall faelle[] = {
        {"BildVorn",
         {{QStringLiteral("Bild"), dao::dbLongBinary},
          {QStringLiteral("Kunde"), dao::dbText, 30},
          {QStringLiteral("Betrag"), dao::dbCurrency}},
         {QStringLiteral("Kunde"), QStringLiteral("Betrag")},
         {QStringLiteral("Müller"), QStringLiteral("12,5")},
         QStringLiteral("NULL|'Müller'|125000")},
        {"KleinesBild",
         {{QStringLiteral("Kunde"), dao::dbText, 30},
          {QStringLiteral("bild"), dao::dbText, 20},
          {QStringLiteral("Menge"), dao::dbLong}},
         {QStringLiteral("Kunde"), QStringLiteral("bild"), QStringLiteral("Menge")},
         {QStringLiteral("Müller"), QStringLiteral("Foto"), QStringLiteral("7")},
         QStringLiteral("'Müller'|'Foto'|7")},
        {"Zwischenfelder",
         {{QStringLiteral("Kunde"), dao::dbText, 30},
          {QStringLiteral("Erledigt"), dao::dbBoolean},
          {QStringLiteral("Stueck"), dao::dbByte},
          {QStringLiteral("Gewicht"), dao::dbSingle},
          {QStringLiteral("Preis"), dao::dbDouble},
          {QStringLiteral("Ort"), dao::dbText, 20},
          {QStringLiteral("Belegdatum"), dao::dbDate},
          {QStringLiteral("Anzahl"), dao::dbInteger}},
         {QStringLiteral("Kunde"), QStringLiteral("Ort"), QStringLiteral("Belegdatum"), QStringLiteral("Anzahl")},
         {QStringLiteral("Müller"), QStringLiteral("Bonn"), QStringLiteral("1.2.2007"), QString()},
         QStringLiteral("'Müller'|NULL|NULL|NULL|NULL|'Bonn'|'2007-02-01'|0")},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // A new archive per case, so the comparison at the end sees a single row.
        const QString datei = archivMitFeldern(QString::fromLatin1(fall.name).toUpper(), fall.felder);
        core::LetzteDB_speichern(datei);
        // A successful filing takes the document away, so the next case needs a new one.
        dokumentAnlegen();
        Flinkor f;
        f.show();
        // The count is one above the number of entry boxes, which are numbered from 1. The loop
        // relies on it, hence the ASSERT.
        ASSERT_EQ(f.anzahlText1(), fall.boxen.size() + 1);
        for (int i = 1; i <= fall.boxen.size(); ++i) {
            EXPECT_EQ(finde<QLabel>(&f, QStringLiteral("Label1(%1)").arg(i))->text(), fall.boxen[i - 1]);
            // setText sends no key events, so the key filter plays no part; this test is about the
            // column.
            box(f, i)->setText(fall.eingaben[i - 1]);
        }
        {
            testhilfe::UiScript s;
            s.meldung(QStringLiteral("Das Dokument wurde erfolgreich archiviert."));
            testhilfe::klicke(&f, QStringLiteral("xpButton4"));
        }
        QStringList namen;
        // Reads all fields, including those without a box, so that a value that strayed into one
        // of them would show.
        for (const Feld& feld : fall.felder) namen << feld.name;
        EXPECT_EQ(spalten(datei, namen).join(QLatin1Char('\n')).toStdString(), fall.spalten.toStdString());
    }
}

// Typed as a user types, the focus left wherever the typing ended: what is
// filed is exactly what the boxes show at the click, or the filing is
// refused with its message and nothing is written.
TEST_F(FlinkorTest, GetippteWerteWerdenArchiviertWieSieDastehen) {
    // Where the focus is when the button is clicked: in the archive list after a mouse click, one
    // Tab further on, or still in the field typed last. A value must not depend on its box having
    // been left.
    enum class Ende { Liste, Tab, Bleibt };
    struct Fall {
        const char* name;
        QStringList tasten;  // into the boxes from the first, a Tab between two
        QString notiz;       // then Tab and this, when given
        Ende ende;
        QString gespeichert;  // the row as the sqlcipher shell prints it; empty: refused
        QString meldung;
    };
    // One text per field in the order of the archive: supplier, project, date, amount. The amount
    // 12,3 is stored as 123000 ten-thousandths.
    const QStringList getippt = {QStringLiteral("Flink GmbH"), QStringLiteral("Schnell"), QStringLiteral("28.02.2026"),
                                 QStringLiteral("12,3")};
    QStringList ungueltig = getippt;
    // 31 February consists of digits and dots, so it passes the key filter and can be refused at
    // filing only.
    ungueltig[2] = QStringLiteral("31.02.2026");
    const QString zeile = QStringLiteral("'Flink GmbH'|'Schnell'|'2026-02-28'|123000");
    const QString leer = QStringLiteral(
        "Leere Datensätze können nicht gespeichert werden. \r\nEs muss außer dem "
        "Notizfeld mindestens ein weiteres Feld ausgefüllt sein. ");
    const QString datum = QStringLiteral("Datum ist nur im Format TT.MM.JJJJ zulässig.\r\nBitte Feld korrigieren.");
    // Cutting the invalid row to three texts ends the typing in the date box, so the date is still
    // being edited at the click. The four empty texts of the last case type nothing but still move
    // through the boxes, so that the next Tab reaches the notes.
    const Fall faelle[] = {
        {"Fokus auf der Liste", getippt, {}, Ende::Liste, zeile, {}},
        {"Fokus in der Notiz", getippt, {}, Ende::Tab, zeile, {}},
        {"Fokus im Betrag", getippt, {}, Ende::Bleibt, zeile, {}},
        {"ungültiges Datum, Fokus auf der Liste", ungueltig, {}, Ende::Liste, {}, datum},
        {"ungültiges Datum, Fokus im Datum", ungueltig.mid(0, 3), {}, Ende::Bleibt, {}, datum},
        {"nichts getippt, Fokus auf der Liste", {}, {}, Ende::Liste, {}, leer},
        {"nichts getippt, Fokus in der ersten Box", {}, {}, Ende::Bleibt, {}, leer},
        {"nur die Notiz",
         {QString(), QString(), QString(), QString()},
         QStringLiteral("Notiz"),
         Ende::Bleibt,
         {},
         leer},
    };
    const QStringList namen = {QStringLiteral("Lieferant"), QStringLiteral("Projekt"), QStringLiteral("Rechnungsdatum"),
                               QStringLiteral("Summe")};
    // One archive serves all cases, so its rows add up over the loop.
    const QString datei = archivMitFeldern(QStringLiteral("RECHNUNG"), {{namen[0], dao::dbText, 50},
                                                                        {namen[1], dao::dbText, 50},
                                                                        {namen[2], dao::dbDate},
                                                                        {namen[3], dao::dbCurrency}});
    // Registered, so that the list holds the archive it shows.
    Registrierung_anfuegen(core::verwaltungMdb(), kKennwort, QFileInfo(datei).path(), QStringLiteral("RECHNUNG"),
                           QStringLiteral("Normal"));
    // The rows filed so far. A refused case adds none, so the comparison after it proves that
    // nothing was written.
    QStringList gespeichert;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        core::LetzteDB_speichern(datei);
        dokumentAnlegen();
        Flinkor f;
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        // The keys go to whichever widget has the focus, so the typing has to start in box 1 for
        // the texts to meet their fields.
        ASSERT_TRUE(box(f, 1)->hasFocus());
        for (int i = 0; i < fall.tasten.size(); ++i) {
            // Moving by Tab instead of setFocus tests the tab order too: a box out of turn would
            // receive the wrong text.
            if (i > 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), fall.tasten[i]);
        }
        if (!fall.notiz.isEmpty()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), fall.notiz);
        }
        auto* liste = finde<QComboBox>(&f, QStringLiteral("Combo1"));
        // The line edit of an editable combo box passes its focus on to the combo box, which is
        // why the check below asks the list itself.
        if (fall.ende == Ende::Liste) QTest::mouseClick(liste->lineEdit(), Qt::LeftButton);
        if (fall.ende == Ende::Tab) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (fall.ende == Ende::Liste) {
            ASSERT_TRUE(liste->hasFocus());
        }
        {
            testhilfe::UiScript s;
            // An empty row stands for a refusal. Its title depends on the reason: the date message
            // has its own, the empty record the general one.
            if (fall.gespeichert.isEmpty())
                s.meldung(fall.meldung, 0,
                          fall.meldung == datum ? QStringLiteral("Format-Fehler") : QStringLiteral("Fehler"));
            else
                s.meldung(QStringLiteral("Das Dokument wurde erfolgreich archiviert."), 0,
                          QStringLiteral("Erfolgsmeldung"));
            QTest::mouseClick(finde<QWidget>(&f, QStringLiteral("xpButton4")), Qt::LeftButton);
            EXPECT_FALSE(s.offen());
        }
        // After a refused date the focus has to be in the date box, wherever it was at the click.
        if (fall.meldung == datum) {
            EXPECT_TRUE(box(f, 3)->hasFocus());
        }
        if (!fall.gespeichert.isEmpty()) gespeichert << fall.gespeichert;
        EXPECT_EQ(spalten(datei, namen).join(QLatin1Char('\n')).toStdString(),
                  gespeichert.join(QLatin1Char('\n')).toStdString());
        // Document and window go together: a filed document is gone from its place and the window
        // has closed, while after a refusal both are still there.
        EXPECT_EQ(QFileInfo::exists(dokument()), fall.gespeichert.isEmpty());
        EXPECT_EQ(f.isVisible(), fall.gespeichert.isEmpty());
        f.close();
    }
}

// Amounts and dates typed as German users write them are filed as the
// boxes show them; what leaves open what was meant is refused with the
// box's own message before anything is written.
TEST_F(FlinkorTest, BetraegeUndDatenWerdenGelesenWieGetippt) {
    // The texts belong to boxes 1 to 4 in this order. For a refusal, datumBox is the date exactly
    // as typed, so "1.2." isn't completed when the amount is refused.
    struct Fall {
        QStringList tasten;    // Betreff, Anzahl, Summe, Datum
        QString gespeichert;   // Anzahl|Summe|Datum as the sqlcipher shell prints them; empty: refused
        QString datumBox;      // the date box afterwards
        QString meldung = {};  // the refusal
        QString titel = QStringLiteral("Fehler");
    };
    // Taken from the core instead of being written out, so the test follows the wording used
    // there.
    const QString geld = core::Betragsformhinweis();
    const QString waehrung = QStringLiteral(" Währungs-Feld! ");
    const QString datum = QStringLiteral("Datum ist nur im Format TT.MM.JJJJ zulässig.\r\nBitte Feld korrigieren.");
    const QString format = QStringLiteral("Format-Fehler");
    const QString bereich = QStringLiteral("Bereich überschritten");
    // A dot counts as a thousands separator when three digits follow: "1.234" is 1234, stored as
    // 12340000, while "12.5" and "1.2345" are refused. "1,23456" is rounded to 1,2346 and stored
    // as 12346. A missing year is filled in, so "1.2." becomes 01.02.2026, and an empty date box
    // is filed as 04.03.2026.
    const Fall faelle[] = {
        {{"a", "", "", ""}, "0|0|'2026-03-04'", "04.03.2026"},
        {{"a", "7", "1.234,56", "1.2.2007"}, "7|12345600|'2007-02-01'", "01.02.2007"},
        {{"a", "", "12,5", "1.2."}, "0|125000|'2026-02-01'", "01.02.2026"},
        {{"a", "", ",99", "1.2"}, "0|9900|'2026-02-01'", "01.02.2026"},
        {{"a", "", "1.234", "28.2.26"}, "0|12340000|'2026-02-28'", "28.02.2026"},
        // Shown with the four decimals an amount holds when left, and filed as shown.
        {{"a", "", "1,23456", ""}, "0|12346|'2026-03-04'", "04.03.2026"},
        {{"a", "", "12.5", "1.2."}, {}, "1.2.", geld, waehrung},
        {{"a", "", "1234.56", ""}, {}, "", geld, waehrung},
        {{"a", "", "1.2345", ""}, {}, "", geld, waehrung},
        {{"a", "", "", "32.13.2007"}, {}, "32.13.2007", datum, format},
        {{"a", "", "", "31.02.2026"}, {}, "31.02.2026", datum, format},
        {{"a", "", "", "1.13."}, {}, "1.13.", datum, format},
        // Beyond the field's range: the field and its range are named.
        {{"a", "40000", "", ""},
         {},
         "",
         "Der Wert im Feld \"Anzahl\" liegt außerhalb des zulässigen Bereichs.\r\nDas Feld nimmt ganze Zahlen von "
         "-32.768 bis 32.767 auf.\r\nBitte Feld korrigieren.",
         bereich},
        {{"a", "", "9999999999999999", ""},
         {},
         "",
         "Der Wert im Feld \"Summe\" liegt außerhalb des zulässigen Bereichs.\r\nDas Feld nimmt Beträge von "
         "-922.337.203.685.476,9999 bis 922.337.203.685.476,9999 auf.\r\nBitte Feld korrigieren.",
         bereich},
    };
    const QStringList namen = {QStringLiteral("Betreff"), QStringLiteral("Anzahl"), QStringLiteral("Summe"),
                               QStringLiteral("Datum")};
    const QString datei = archivMitFeldern(QStringLiteral("WERTE"), {{namen[0], dao::dbText, 20},
                                                                     {namen[1], dao::dbInteger},
                                                                     {namen[2], dao::dbCurrency},
                                                                     {namen[3], dao::dbDate}});
    // All cases file into the same archive, so this list holds the rows expected up to the current
    // case.
    QStringList gespeichert;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.tasten.join(QLatin1Char('|')).toStdString());
        core::LetzteDB_speichern(datei);
        dokumentAnlegen();
        Flinkor f;
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        for (int i = 0; i < fall.tasten.size(); ++i) {
            // Going to the next box leaves the one before, which formats the amount. The date box
            // comes last and keeps the focus, so its text is first read at the click.
            box(f, i + 1)->setFocus();
            QTest::keyClicks(box(f, i + 1), fall.tasten[i]);
        }
        {
            testhilfe::UiScript s;
            if (fall.gespeichert.isEmpty())
                s.meldung(fall.meldung, 0, fall.titel);
            else
                s.meldung(QStringLiteral("Das Dokument wurde erfolgreich archiviert."), 0,
                          QStringLiteral("Erfolgsmeldung"));
            QTest::mouseClick(finde<QWidget>(&f, QStringLiteral("xpButton4")), Qt::LeftButton);
            EXPECT_FALSE(s.offen());
            // Exactly one message per click, whether filed or refused. The ASSERT also guards the
            // access to the first element below.
            ASSERT_EQ(s.meldungen().size(), 1u);
            if (fall.gespeichert.isEmpty()) {
                EXPECT_EQ(s.meldungen()[0].text, fall.meldung);
            }
        }
        if (!fall.gespeichert.isEmpty()) gespeichert << QStringLiteral("'a'|") + fall.gespeichert;
        EXPECT_EQ(spalten(datei, namen).join(QLatin1Char('\n')).toStdString(),
                  gespeichert.join(QLatin1Char('\n')).toStdString());
        // The box can still be read after a successful filing, because closing the window doesn't
        // destroy the local f. It then shows the completed date.
        EXPECT_EQ(box(f, 4)->text(), fall.datumBox);
        EXPECT_EQ(QFileInfo::exists(dokument()), fall.gespeichert.isEmpty());
        // The box whose value is refused has the focus, to be mended.
        if (fall.titel == waehrung) {
            EXPECT_TRUE(box(f, 3)->hasFocus());
        }
        if (fall.titel == format) {
            EXPECT_TRUE(box(f, 4)->hasFocus());
        }
        if (fall.titel == bereich) {
            // Both range cases share a title. The one that fills Anzahl (40000) expects box 2, the
            // one that leaves it empty and overflows Summe expects box 3.
            EXPECT_TRUE(box(f, fall.tasten[1].isEmpty() ? 3 : 2)->hasFocus());
        }
        f.close();
    }
}

// The amounts of the table shared with the capture form, the search mask and
// the hit list, filed with "Archivieren", which leaves the box first.
TEST_F(FlinkorTest, BetraegeWieInAllenFenstern) {
    const QStringList namen = {QStringLiteral("Betreff"), QStringLiteral("Summe")};
    const QString datei =
        archivMitFeldern(QStringLiteral("BETRAG"), {{namen[0], dao::dbText, 20}, {namen[1], dao::dbCurrency}});
    // A copy of the shared table, so that a case can be added here without touching the other
    // tests.
    std::vector<testhilfe::Betragstext> faelle = testhilfe::betragstexte();
    // An empty box is filed as 0.
    faelle.push_back({"", 0, ""});
    QStringList gespeichert;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.getippt);
        core::LetzteDB_speichern(datei);
        dokumentAnlegen();
        Flinkor f;
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        // Gives the record a filled field; otherwise the case with the empty amount could be
        // refused as an empty record.
        QTest::keyClicks(box(f, 1), QStringLiteral("a"));
        box(f, 2)->setFocus();
        const QString text = QString::fromUtf8(fall.getippt);
        // Flinkor's amount boxes take no minus key; a text put in otherwise
        // is read as everywhere.
        if (text.contains(QLatin1Char('-')))
            box(f, 2)->setText(text);
        else
            QTest::keyClicks(box(f, 2), text);
        {
            testhilfe::UiScript s;
            // Asks whether there is a value at all, not whether it is zero: the empty box has the
            // value 0 and counts as filed.
            if (!fall.wert)
                s.meldung(core::Betragsformhinweis(), 0, QStringLiteral(" Währungs-Feld! "), ui::vbInformation);
            else
                s.meldung(QStringLiteral("Das Dokument wurde erfolgreich archiviert."), 0,
                          QStringLiteral("Erfolgsmeldung"));
            QTest::mouseClick(finde<QWidget>(&f, QStringLiteral("xpButton4")), Qt::LeftButton);
            EXPECT_FALSE(s.offen());
            EXPECT_EQ(s.meldungen().size(), 1u);
        }
        // The value is already in the unit of the column, ten-thousandths, so it goes into the
        // expected row unchanged.
        if (fall.wert) gespeichert << QStringLiteral("'a'|%1").arg(*fall.wert);
        EXPECT_EQ(spalten(datei, namen).join(QLatin1Char('\n')).toStdString(),
                  gespeichert.join(QLatin1Char('\n')).toStdString());
        if (!fall.wert) {
            // After a refusal the box must show the text the table gives for it and have the focus
            // for correction.
            EXPECT_EQ(box(f, 2)->text().toStdString(), fall.gezeigt);
            EXPECT_TRUE(box(f, 2)->hasFocus());
        }
        f.close();
    }
}

// The dates of the table shared with the capture form, the search mask and
// the hit list: typed and filed with "Archivieren", or pasted and refused
// by the box.
TEST_F(FlinkorTest, DatenWieInAllenFenstern) {
    const QStringList namen = {QStringLiteral("Betreff"), QStringLiteral("Tag")};
    const QString datei =
        archivMitFeldern(QStringLiteral("DATUM"), {{namen[0], dao::dbText, 20}, {namen[1], dao::dbDate}});
    const QString datum = QStringLiteral("Datum ist nur im Format TT.MM.JJJJ zulässig.\r\nBitte Feld korrigieren.");
    QStringList gespeichert;
    // Cases split by tippbar: texts the keys can produce are typed and filed, the others are
    // pasted and must be stopped by the box.
    for (const auto& fall : testhilfe::datumstexte()) {
        SCOPED_TRACE(fall.getippt);
        core::LetzteDB_speichern(datei);
        dokumentAnlegen();
        Flinkor f;
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        QTest::keyClicks(box(f, 1), QStringLiteral("a"));
        box(f, 2)->setFocus();
        const QString text = QString::fromUtf8(fall.getippt);
        if (!fall.tippbar) {
            testhilfe::UiScript s;
            // The paste is answered at once with the box's own hint, which differs from the
            // message shown at filing.
            s.meldung(core::Datumshinweis().trimmed(), 0, core::Datumshinweis_titel(), ui::vbInformation);
            QApplication::clipboard()->setText(text);
            QTest::keyClick(box(f, 2), Qt::Key_V, Qt::ControlModifier);
            EXPECT_FALSE(s.offen());
            // The pasted text is dropped whole, so there is nothing to file and the case ends
            // here.
            EXPECT_EQ(box(f, 2)->text(), QString());
            f.close();
            continue;
        }
        QTest::keyClicks(box(f, 2), text);
        {
            testhilfe::UiScript s;
            // A date that can be typed may still be none; it is then refused at the click and not
            // while typing.
            if (!fall.wert)
                s.meldung(datum, 0, QStringLiteral("Format-Fehler"));
            else
                s.meldung(QStringLiteral("Das Dokument wurde erfolgreich archiviert."), 0,
                          QStringLiteral("Erfolgsmeldung"));
            QTest::mouseClick(finde<QWidget>(&f, QStringLiteral("xpButton4")), Qt::LeftButton);
            EXPECT_FALSE(s.offen());
            EXPECT_EQ(s.meldungen().size(), 1u);
        }
        // Yields a date for the readable cases, written in ISO form as the column prints it, for
        // example '2007-02-01'.
        if (const auto d = testhilfe::datumVon(fall))
            gespeichert << QStringLiteral("'a'|'%1'").arg(d->toString(Qt::ISODate));
        // Compares all rows filed so far, so a row left behind by an earlier pasted case would
        // show here too.
        EXPECT_EQ(spalten(datei, namen).join(QLatin1Char('\n')).toStdString(),
                  gespeichert.join(QLatin1Char('\n')).toStdString());
        if (!fall.wert) {
            // A refused date stays as typed, neither completed nor cleared, so the user can
            // correct it.
            EXPECT_EQ(box(f, 2)->text(), text);
            EXPECT_TRUE(box(f, 2)->hasFocus());
        }
        f.close();
    }
}

}  // namespace
