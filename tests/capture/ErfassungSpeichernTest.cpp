// The capture form saving what the inbox holds as records, and what it
// refuses to save.
#include "Erfassungsspeichern.h"

using namespace erfassungstest;
using platform::imaging::BildControl;
using platform::ui::vbCritical;
using platform::ui::vbExclamation;
using platform::ui::vbInformation;
using platform::ui::vbNo;
using platform::ui::vbYes;
using testhilfe::finde;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

// Files the whole inbox in two saves, first the batch container and then the JPEG, and checks what
// becomes of typed, empty and boxless fields. A third press meets an empty inbox and must add
// nothing.
TEST_F(ErfassungSpeichern, StapelUndBildWerdenDatensaetze) {
    // Read up front, because a successful save deletes the inbox file and the bytes are needed for
    // the comparison at the end.
    const QByteArray jpeg = testhilfe::lies(imPostkorb("a_bild.jpg"));
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    tippe(form, "Text1(1)", "Rechnung Mai");
    tippe(form, "Text1(5)", "1.2.20");
    // Behind the fields without a box (Bild, Erledigt, Gewicht): its own column.
    tippe(form, "Text1(6)", "hinten");
    finde<QPlainTextEdit>(form, "Text2")->setPlainText("erste Notiz");
    klicke(form, "xpButton2");
    EXPECT_EQ(ui.meldungen().size(), 0u);

    // A save leaves the key of its record in globDocID. It is copied at once, since the second
    // save overwrites it.
    const long erste = static_cast<long>(core::globDocID);
    Zeile z = datensatz(erste);
    EXPECT_EQ(z.felder.value("Name").toString(), "Rechnung Mai");
    // Number boxes left empty are filed as 0, whereas the columns without a box (Bild, Erledigt,
    // Gewicht) stay null. The two must not be mixed up.
    EXPECT_EQ(z.felder.value("Anzahl").toLongLong(), 0);
    EXPECT_EQ(z.felder.value("Nummer").toLongLong(), 0);
    EXPECT_EQ(z.felder.value("Betrag").value<platform::text::Currency>().zehntausendstel, 0);
    // 1.2.20 is read as day, month and two-digit year, which gives 1 February 2020.
    EXPECT_EQ(z.felder.value("Datum").toDate(), QDate(2020, 2, 1));
    EXPECT_EQ(z.felder.value("Bemerkung").toString(), "hinten");
    EXPECT_TRUE(z.felder.value("Bild").isNull());
    EXPECT_TRUE(z.felder.value("Erledigt").isNull());
    EXPECT_TRUE(z.felder.value("Gewicht").isNull());
    EXPECT_EQ(z.felder.value("Notizen").toString(), "erste Notiz");
    EXPECT_EQ(z.felder.value("Blattzahl").toInt(), 3);
    EXPECT_EQ(z.felder.value("DocTyp").toString(), "STP");
    // A comparison to the second works only because the test clock stands still. The same clock
    // supplies the 13.12.2026 expected for the empty date further down.
    EXPECT_EQ(z.felder.value("Zeitstempel").toString(), "13.12.2026 22:38:35");
    EXPECT_EQ(z.felder.value("Benutzer").toString(), "Tester");
    EXPECT_TRUE(z.felder.value("Volltext").isNull());
    // The container is taken apart: its three pages become three stored pages, in their order.
    EXPECT_EQ(z.seiten, seiten);
    EXPECT_FALSE(QFile::exists(imPostkorb(kStapel)));
    // The container's page shown from TEMP goes with it.
    EXPECT_FALSE(QFile::exists(core::tempOrdner() + "/dummy.pic"));
    // A successful save also records the archive as the last one used in the ini file.
    EXPECT_EQ(platform::profile::GetPrivateProfileString("Datenbank", "LastDB", "Nix", core::archivIni()),
              core::globDBDatei);

    // The next document is shown with empty boxes and the notes emptied.
    EXPECT_EQ(capture::globPostkorbdatei, imPostkorb("a_bild.jpg"));
    EXPECT_EQ(finde<QLineEdit>(form, "Text1(1)")->text(), "");
    EXPECT_EQ(finde<QPlainTextEdit>(form, "Text2")->toPlainText(), "");
    EXPECT_EQ(finde<QLineEdit>(form, "Text4")->text(), "1");

    // An empty date is today; after the last document the user stays.
    tippe(form, "Text1(1)", "Foto");
    tippe(form, "Text1(2)", "12");
    // A minus cannot be typed into a number box; pasted, it is filed.
    finde<QLineEdit>(form, "Text1(3)")->setText("-70000");
    tippe(form, "Text1(4)", "1.234,56");
    ui.meldung(kEnde, vbNo, QString("Erfassung beenden?"), vbExclamation);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    const long zweite = static_cast<long>(core::globDocID);
    EXPECT_NE(zweite, erste);
    z = datensatz(zweite);
    EXPECT_EQ(z.felder.value("Datum").toDate(), QDate(2026, 12, 13));
    EXPECT_EQ(z.felder.value("Anzahl").toLongLong(), 12);
    EXPECT_EQ(z.felder.value("Nummer").toLongLong(), -70000);
    // Currency counts ten-thousandths, so 1.234,56 becomes 1234.56 * 10000 = 12345600.
    EXPECT_EQ(z.felder.value("Betrag").value<platform::text::Currency>().zehntausendstel, 12345600);
    EXPECT_EQ(z.felder.value("Bemerkung").toString(), "");
    EXPECT_EQ(z.felder.value("DocTyp").toString(), "JPG");
    EXPECT_EQ(z.felder.value("Blattzahl").toInt(), 1);
    // A single file is stored as one page holding its bytes unchanged; nothing is re-encoded on
    // the way.
    EXPECT_EQ(z.seiten, QList<QByteArray>{jpeg});
    EXPECT_FALSE(mainwindow::globDokumentGeladen);
    ASSERT_NE(capture::Bildanzeige::instanz(), nullptr);

    // The form is still open after No, but no document is loaded. Text in a box is not enough for
    // a record, so the save is refused and the count stays at 2.
    tippe(form, "Text1(1)", "nichts da");
    ui.meldung("Es ist kein Dokument für die Archivierung vorhanden!", 0, QString("Fehler"), vbExclamation);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(datensaetze(), 2);
}

// The progress bar counts the pages as they go into the archive.
TEST_F(ErfassungSpeichern, FortschrittJeSeite) {
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    auto* balken = finde<QProgressBar>(form, "ProgressBar1");
    auto* rahmen = finde<QGroupBox>(form, "Frame1");
    QList<int> werte;
    // The connection is direct, so the handler runs in the middle of the save. That is the one
    // moment at which the visible frame can be observed, as it is hidden again when the click
    // returns.
    QObject::connect(balken, &QProgressBar::valueChanged, balken, [&](int v) {
        // The 0 that starts the count is left out of the check, so the frame may be shown before
        // or after the bar is reset.
        if (v > 0) {
            EXPECT_TRUE(rahmen->isVisible()) << v;
        }
        EXPECT_EQ(balken->maximum(), 3);
        werte << v;
    });
    tippe(form, "Text1(1)", "drei Seiten");
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    // valueChanged fires when the value differs from the last one, so three pages give the reset
    // to 0 and then one step per page, without gaps or repeats.
    EXPECT_EQ(werte, (QList<int>{0, 1, 2, 3}));
    EXPECT_TRUE(rahmen->isHidden());
    EXPECT_EQ(datensatz(static_cast<long>(core::globDocID)).seiten, seiten);
}

// With the container removed, the JPEG is the sole document. Its save empties the inbox, and the
// answer Yes then closes the form.
TEST_F(ErfassungSpeichern, JpegWirdEineZeileSeinerBytes) {
    QFile::remove(imPostkorb(kStapel));
    const QByteArray jpeg = testhilfe::lies(imPostkorb("a_bild.jpg"));
    // A read-only inbox file is filed and deleted all the same.
    QFile(imPostkorb("a_bild.jpg")).setPermissions(QFileDevice::ReadOwner);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    tippe(form, "Text1(3)", "4711");
    ui.meldung(kEnde, vbYes, QString("Erfassung beenden?"));
    klicke(form, "xpButton2");
    // A form closed through deleteLater goes away when its DeferredDelete event is handled, and no
    // event loop runs here to do that. From this line on the pointer form must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(capture::Bildanzeige::instanz(), nullptr);
    const Zeile z = datensatz(static_cast<long>(core::globDocID));
    EXPECT_EQ(z.felder.value("Nummer").toLongLong(), 4711);
    EXPECT_EQ(z.seiten, QList<QByteArray>{jpeg});
    EXPECT_FALSE(QFile::exists(imPostkorb("a_bild.jpg")));
    auto* erfassen = finde<QToolButton>(mainwindow::frmMDI_instanz(), "xpButton3");
    // Closing the form also gives the capture button of the main window the plain colour of the
    // bar again.
    EXPECT_EQ(erfassen->property("backcolor").toUInt(), mainwindow::kLeistenfarbe);
}

// Runs a table of refused inputs through one open form. Each row names the boxes to fill and the
// message expected, and after each refusal archive, inbox and current document must be as before.
TEST_F(ErfassungSpeichern, UngueltigeEingabenSpeichernNichts) {
    struct Fall {
        const char* name;
        QList<std::pair<const char*, const char*>> eingaben;
        // Need not be the whole message: the scripts in these tests also match on a beginning such
        // as "Datum ist nur im Format" or on a piece from the middle.
        const char* meldung;
        const char* titel;
        int icon;
    };
    const Fall faelle[] = {
        {"nur Notiz",
         {},
         "Leere Datensätze können nicht gespeichert werden. \r\nEs muss außer dem Notizfeld",
         "Fehler",
         vbExclamation},
        {"31. Februar",
         {{"Text1(5)", "31.02.2020"}},
         "Datum ist nur im Format TT.MM.JJJJ zulässig.\r\nBitte Feld korrigieren.",
         "Format-Fehler",
         vbExclamation},
        // Never the engine's 13: the box's own message.
        {"Text in Zahl",
         {{"Text1(2)", "zwanzig"}},
         "Bitte nur Ziffern eingeben!  ",
         " Numerisches Feld! ",
         vbInformation},
        {"Text in Betrag",
         {{"Text1(4)", "zehn"}},
         "Der Text ist kein Betrag.\r\nBitte mit Komma vor den Dezimalstellen",
         " Währungs-Feld! ",
         vbInformation},
        // Beyond the field's range: never the engine's 6, the field and its range.
        {"Zahl zu groß",
         {{"Text1(2)", "40000"}},
         "Der Wert im Feld \"Anzahl\" liegt außerhalb des zulässigen Bereichs.\r\nDas Feld nimmt ganze Zahlen von "
         "-32.768 bis 32.767 auf.\r\nBitte Feld korrigieren.",
         "Bereich überschritten",
         vbExclamation},
        {"10 Ziffern",
         {{"Text1(3)", "9999999999"}},
         "Der Wert im Feld \"Nummer\" liegt außerhalb des zulässigen Bereichs.\r\nDas Feld nimmt ganze Zahlen von "
         "-2.147.483.648 bis 2.147.483.647 auf.\r\nBitte Feld korrigieren.",
         "Bereich überschritten",
         vbExclamation},
        {"Betrag zu groß",
         {{"Text1(4)", "9999999999999999"}},
         "Der Wert im Feld \"Betrag\" liegt außerhalb des zulässigen Bereichs.\r\nDas Feld nimmt Beträge von "
         "-922.337.203.685.476,9999 bis 922.337.203.685.476,9999 auf.\r\nBitte Feld korrigieren.",
         "Bereich überschritten",
         vbExclamation},
    };
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // The form is shared by all rows, so what a refused save left behind has to go first.
        // Otherwise the text of one row would trigger its message again in the next.
        for (int i = 1; i <= 6; ++i) finde<QLineEdit>(form, QString("Text1(%1)").arg(i))->clear();
        // The note is set in every row. It does not count as content, which is why the first row
        // is still refused as an empty record.
        finde<QPlainTextEdit>(form, "Text2")->setPlainText("Notiz");
        // As pasted: the key filter never sees them.
        for (const auto& [box, text] : f.eingaben) finde<QLineEdit>(form, box)->setText(QString::fromUtf8(text));
        ui.meldung(QString::fromUtf8(f.meldung), 0, QString::fromUtf8(f.titel), f.icon);
        klicke(form, "xpButton2");
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(datensaetze(), 0);
        EXPECT_TRUE(QFile::exists(imPostkorb(kStapel)));
        // For a container globPostkorbdatei holds the bare file name, for a single file the full
        // path. Comparisons have to follow that difference.
        EXPECT_EQ(capture::globPostkorbdatei, kStapel);
    }
    // The refused date left the number boxes before it filled in.
    for (int i = 1; i <= 6; ++i) finde<QLineEdit>(form, QString("Text1(%1)").arg(i))->clear();
    tippe(form, "Text1(1)", "Beleg");
    tippe(form, "Text1(5)", "31.02.2020");
    ui.meldung("Datum ist nur im Format");
    klicke(form, "xpButton2");
    // The boxes are worked through in order: 2, 3 and 4 were empty and got their 0, then box 5
    // stopped the save. The refused date stays in its box to be corrected.
    EXPECT_EQ(finde<QLineEdit>(form, "Text1(2)")->text(), "0");
    EXPECT_EQ(finde<QLineEdit>(form, "Text1(3)")->text(), "0");
    EXPECT_EQ(finde<QLineEdit>(form, "Text1(4)")->text(), "0");
    EXPECT_EQ(finde<QLineEdit>(form, "Text1(5)")->text(), "31.02.2020");
}

// Types amounts and dates into their boxes and saves with the focus still there. An accepted text
// must give the right stored value; a refused one must stay in the box with the focus on it.
TEST_F(ErfassungSpeichern, GetippteBetraegeUndDatenWerdenGelesenWieGemeint) {
    // The fixture's own two files would upset the count: the test needs exactly one document for
    // each text that is accepted.
    QFile::remove(imPostkorb(kStapel));
    QFile::remove(imPostkorb("a_bild.jpg"));
    const QString geld = core::Betragsformhinweis();
    const QString datum = "Datum ist nur im Format TT.MM.JJJJ zulässig.\r\nBitte Feld korrigieren.";
    struct Fall {
        int box;  // 4 Betrag, 5 Datum
        QString getippt;
        // An empty QVariant here goes with a filled meldung. The loops decide by meldung alone, so
        // a row for refusal has to carry one.
        QVariant gespeichert;  // nothing: refused with `meldung`
        QString meldung = {};
    };
    // Takes the amount in ten-thousandths, so 12,5 is written as 125000 in the table.
    const auto betrag = [](int64_t z) { return QVariant::fromValue(platform::text::Currency{z}); };
    // In amounts the comma separates the decimals and a dot may only group thousands, so 12.5,
    // 1234.56 and 1.2345 are refused instead of guessed at. 1,23456 has more than four decimals
    // and is rounded: 12345.6 ten-thousandths become 12346. Dates without a year get that of the
    // test clock, 2026. This makes 1.2. valid, while 29.2. is refused because 2026 is no leap
    // year.
    const QList<Fall> faelle = {
        {4, "1.234,56", betrag(12345600)},
        {4, "12,5", betrag(125000)},
        {4, ",99", betrag(9900)},
        {4, "-3", betrag(-30000)},
        {4, "1,23456", betrag(12346)},
        {4, "12.5", {}, geld},
        {4, "1234.56", {}, geld},
        {4, "1.2345", {}, geld},
        {5, "1.2.", QDate(2026, 2, 1)},
        {5, "1.2", QDate(2026, 2, 1)},
        {5, "1.2.20", QDate(2020, 2, 1)},
        {5, "29.2.", {}, datum},
        {5, "31.02.2026", {}, datum},
        {5, "1.", {}, datum},
        {5, "24.12.2027", QDate(2027, 12, 24)},
    };
    int dateien = 0;
    // Writes z01.jpg, z02.jpg and so on, one per accepted row, because each successful save uses
    // up a document. For this table that makes nine files. They must exist before the form opens
    // and reads the inbox.
    for (const Fall& f : faelle)
        if (f.meldung.isEmpty()) jpegSchreiben(imPostkorb(QString("z%1.jpg").arg(++dateien, 2, 10, QChar('0'))), 8, 8);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    long gespeichert = 0;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(QString("Text1(%1) %2").arg(f.box).arg(f.getippt).toStdString());
        tippe(form, "Text1(1)", "Beleg");
        QLineEdit* box = finde<QLineEdit>(form, QString("Text1(%1)").arg(f.box));
        tippe(form, box->objectName(), f.getippt);
        // Shows that the key filter let the text through unchanged, so a refusal that follows
        // comes from the save and not from lost characters.
        EXPECT_EQ(box->text(), f.getippt);
        if (!f.meldung.isEmpty())
            ui.meldung(f.meldung, 0, f.box == 4 ? QString(" Währungs-Feld! ") : QString("Format-Fehler"));
        else if (gespeichert + 1 == dateien)
            ui.meldung(kEnde, vbNo);
        // Saved from the box, as Ctrl+Enter does, before leaving formats it.
        QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(ui.offen());
        if (!f.meldung.isEmpty()) {
            // gespeichert has not been raised for a refused row, so this also proves that no
            // half-finished record was left.
            EXPECT_EQ(datensaetze(), gespeichert);
            EXPECT_EQ(box->text(), f.getippt);
            EXPECT_EQ(box->window()->focusWidget(), box);
            // Refused text would block the following rows too. After 1.2345 the table moves on
            // from amounts to dates, and the amount left in box 4 would stop the first date.
            box->clear();
            continue;
        }
        // The count goes up before the comparison, so each accepted row must add exactly one
        // record. ASSERT ends the test here, as every later expectation depends on the number.
        ASSERT_EQ(datensaetze(), ++gespeichert);
        const QVariant wert =
            datensatz(static_cast<long>(core::globDocID)).felder.value(f.box == 4 ? "Betrag" : "Datum");
        // The two kinds are unpacked to their own types before comparing, so a failure shows an
        // amount or a day and not a generic variant.
        if (f.box == 4)
            EXPECT_EQ(wert.value<platform::text::Currency>(), f.gespeichert.value<platform::text::Currency>());
        else
            EXPECT_EQ(wert.toDate(), f.gespeichert.toDate());
    }
    // All documents were used up, so the question about ending came at the save for which it was
    // scripted.
    EXPECT_EQ(gespeichert, dateien);
}

// The amounts of the table shared with Flinkor, the search mask and the hit
// list, typed and saved with "Speichern", which leaves the box first.
TEST_F(ErfassungSpeichern, BetraegeWieInAllenFenstern) {
    QFile::remove(imPostkorb(kStapel));
    QFile::remove(imPostkorb("a_bild.jpg"));
    // A copy, not a reference, because a row of this form's own is added to the shared amounts
    // below.
    std::vector<testhilfe::Betragstext> faelle = testhilfe::betragstexte();
    // An empty box is filed as 0.
    faelle.push_back({"", 0, ""});
    int dateien = 0;
    for (const auto& f : faelle)
        if (f.wert) jpegSchreiben(imPostkorb(QString("b%1.jpg").arg(++dateien, 2, 10, QChar('0'))), 8, 8);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    // Focus changes reach the box only in an active window. Without the wait, leaving the box and
    // the focus check after a refusal would depend on the window manager's timing.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    long gespeichert = 0;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.getippt);
        tippe(form, "Text1(1)", "Beleg");
        QLineEdit* box = finde<QLineEdit>(form, "Text1(4)");
        // The box needs the focus before typing, so that the press on xpButton2 takes it away and
        // the box handles its text on leaving, before the save reads it.
        box->setFocus();
        tippe(form, "Text1(4)", QString::fromUtf8(f.getippt));
        if (!f.wert)
            ui.meldung(core::Betragsformhinweis(), 0, " Währungs-Feld! ", vbInformation);
        else if (gespeichert + 1 == dateien)
            ui.meldung(kEnde, vbNo);
        klicke(form, "xpButton2");
        EXPECT_FALSE(ui.offen());
        if (!f.wert) {
            EXPECT_EQ(datensaetze(), gespeichert);
            // Compared with gezeigt and not with the typed text, because leaving the box may
            // already have rewritten what it shows.
            EXPECT_EQ(box->text().toStdString(), f.gezeigt);
            EXPECT_EQ(box->window()->focusWidget(), box);
            continue;
        }
        ASSERT_EQ(datensaetze(), ++gespeichert);
        const QVariant wert = datensatz(static_cast<long>(core::globDocID)).felder.value("Betrag");
        // wert is in ten-thousandths too, so the comparison is between whole numbers and free of
        // rounding.
        EXPECT_EQ(wert.value<platform::text::Currency>().zehntausendstel, *f.wert);
    }
    EXPECT_EQ(gespeichert, dateien);
}

// The dates of the table shared with Flinkor, the search mask and the hit
// list: typed and saved, or pasted and refused by the box.
TEST_F(ErfassungSpeichern, DatenWieInAllenFenstern) {
    QFile::remove(imPostkorb(kStapel));
    QFile::remove(imPostkorb("a_bild.jpg"));
    const QString datum = "Datum ist nur im Format TT.MM.JJJJ zulässig.\r\nBitte Feld korrigieren.";
    // Each row says whether the text can be typed at all (tippbar) and whether it is a date
    // (wert). That gives three paths through the loop: refused on pasting, refused on saving, and
    // filed.
    const auto& faelle = testhilfe::datumstexte();
    // One document more than the dates filed: a refusal always has one.
    int dateien = 0;
    for (const auto& f : faelle)
        if (f.wert) ++dateien;
    // The loop runs up to and including dateien, which makes the one extra document. The inbox
    // therefore never runs empty, and no question about ending is scripted in this test.
    for (int i = 0; i <= dateien; ++i) jpegSchreiben(imPostkorb(QString("d%1.jpg").arg(i, 2, 10, QChar('0'))), 8, 8);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    long gespeichert = 0;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.getippt);
        const QString text = QString::fromUtf8(f.getippt);
        tippe(form, "Text1(1)", "Beleg");
        QLineEdit* box = finde<QLineEdit>(form, "Text1(5)");
        // Removes the text of a row refused before. The paste check below expects an empty box
        // afterwards, which would fail on such a leftover.
        box->clear();
        box->setFocus();
        if (!f.tippbar) {
            // Text that cannot be typed is turned away at once by the box, with its own hint and
            // before any save. The box stays empty, so the loop goes on to the next row without
            // pressing the button.
            ui.meldung(core::Datumshinweis(), 0, core::Datumshinweis_titel(), vbInformation);
            QApplication::clipboard()->setText(text);
            // A real Ctrl+V is needed here. setText would put the text in the box without passing
            // the check that this path is about.
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            EXPECT_FALSE(ui.offen());
            EXPECT_EQ(box->text(), "");
            continue;
        }
        tippe(form, "Text1(5)", text);
        // What can be typed but is no date gets as far as the save and is refused there, with the
        // message of the save and not the hint of the box.
        if (!f.wert) ui.meldung(datum, 0, "Format-Fehler", vbExclamation);
        klicke(form, "xpButton2");
        EXPECT_FALSE(ui.offen());
        if (!f.wert) {
            EXPECT_EQ(datensaetze(), gespeichert);
            EXPECT_EQ(box->text(), text);
            EXPECT_EQ(box->window()->focusWidget(), box);
            continue;
        }
        ASSERT_EQ(datensaetze(), ++gespeichert);
        // The expected day is worked out by datumVon from the row, so the table shared by the
        // windows stays the one source for it.
        EXPECT_EQ(datensatz(static_cast<long>(core::globDocID)).felder.value("Datum").toDate(), testhilfe::datumVon(f));
    }
    EXPECT_EQ(gespeichert, dateien);
}

// With a limit of 1 even the fresh archive counts as full. The save is refused although the input
// is valid, and no record is written.
TEST_F(ErfassungSpeichern, SpeichergrenzeVerweigert) {
    maximalSize(1);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    tippe(form, "Text1(1)", "zu viel");
    ui.meldung(
        "Die Maximalgröße des eingestellten Plattenplatzes ist erreicht.\rEs kann keine Dokument mehr "
        "gespreichert werden.\rBitte legen Sie eine neue Datenbank an.",
        0, QString("Speicherende erreicht"), vbCritical);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(datensaetze(), 0);
}

// Needs no form and no archive, since the check looks at nothing but a file size and a limit.
// Hence a plain TEST with a temporary folder.
TEST(ErfassungSpeichergrenze, FuenfundneunzigProzent) {
    QTemporaryDir dir;
    struct Fall {
        qint64 groesse;  // -1: no file
        long grenze;
        bool voll;
    };
    // The limit counts thousands of bytes, and the store is full from 95 percent: 640000 * 0.95 =
    // 608000. The size is rounded to thousands first, so 607999500 counts as 608000 and is full,
    // while 607999499 counts as 607999 and is not. A limit of 0 means no limit, and a store that
    // does not exist is not full.
    const Fall faelle[] = {{608000000, 640000, true}, {607000000, 640000, false}, {608000000, 0, false},
                           {-1, 640000, false},       {607999499, 640000, false}, {607999500, 640000, true}};
    for (const Fall& f : faelle) {
        const QString datei = dir.filePath("DATEN.DAT");
        // Removed in every round, so that the row with -1 really meets no file and not the one
        // from the row before.
        QFile::remove(datei);
        if (f.groesse >= 0) {
            QFile d(datei);
            ASSERT_TRUE(d.open(QIODevice::WriteOnly));
            ASSERT_TRUE(d.resize(f.groesse));  // sparse
        }
        EXPECT_EQ(capture::fSpeicherendeErreicht(datei, f.grenze), f.voll) << f.groesse << " " << f.grenze;
    }
}

// Throws a disk-full error at two points of the save and expects record, pages and follow-up entry
// to be undone together. The same form must then be able to file the same document.
TEST_F(ErfassungSpeichern, FehlerImSpeichernLaesstAllesWieEsWar) {
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    tippe(form, "Text1(1)", "wird nichts");
    auto* wv = finde<QCheckBox>(form, "sevCheck5");
    for (const int schritt : {1, 2}) {
        SCOPED_TRACE(schritt);
        // The save calls this hook with a step number while its transaction is open. At 1 the
        // record row is written but not committed; at 2 the document has been read as well.
        // schritt is captured by value because the hook outlives the single statement.
        capture::globSpeicherpruefpunkt = [schritt](int s) {
            if (s == schritt) throw platform::Error(3026, "Nicht genügend Speicherplatz auf dem Datenträger.");
        };
        // The follow-up entry goes into a database of its own. It is asked for here so that the
        // undoing is tested across both files and not just in the archive.
        wv->setChecked(true);
        ui.meldung("Es ist folgender Fehler aufgetreten: 3026 - Nicht genügend Speicherplatz", 0, QString("Fehler"),
                   vbExclamation);
        klicke(form, "xpButton2");
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(datensaetze(), 0);
        EXPECT_EQ(seitenzeilen(), 0);
        EXPECT_EQ(zeilen(core::wiedervorlageMdb(), "SELECT COUNT(*) FROM Wiedervorlage"), 0);
        EXPECT_EQ(testhilfe::lies(imPostkorb(kStapel)), container(seiten));
        // Document and typed text stay in the form, so the user can press the button again without
        // entering anything twice.
        EXPECT_EQ(capture::globPostkorbdatei, kStapel);
        EXPECT_EQ(finde<QLineEdit>(form, "Text1(1)")->text(), "wird nichts");
        EXPECT_TRUE(finde<QGroupBox>(form, "Frame1")->isHidden());
    }
    // Without the fault the same document goes through.
    capture::globSpeicherpruefpunkt = {};
    klicke(form, "xpButton2");
    // One record, its three pages and one follow-up entry: nothing was left over from the two
    // failed attempts, and the tick for the entry had survived them.
    EXPECT_EQ(datensaetze(), 1);
    EXPECT_EQ(seitenzeilen(), 3);
    EXPECT_EQ(zeilen(core::wiedervorlageMdb(), "SELECT COUNT(*) FROM Wiedervorlage"), 1);
    EXPECT_FALSE(QFile::exists(imPostkorb(kStapel)));
}

// A document that arrives under the name of the one being filed, after it
// was read, is not the filed one: it stays in the inbox and is shown next.
TEST_F(ErfassungSpeichern, ErsetzteDateiBleibtImPostkorb) {
    // One page in place of three, so old and new container cannot be confused in the comparisons
    // below.
    const QList<QByteArray> neue = {zweifarbig(12, 12)};
    capture::globSpeicherpruefpunkt = [&](int s) {
        // Step 2 comes after the pages were read. Replacing the file earlier would simply file the
        // new container.
        if (s != 2) return;
        const QString zwischen = imPostkorb(".neu");
        testhilfe::schreibe(zwischen, container(neue));
        // rename swaps the finished file in under the old name in one step, so the save never sees
        // a missing or half-written file. QFile::rename would not do, as it refuses an existing
        // target.
        ASSERT_EQ(::rename(QFile::encodeName(zwischen).constData(), QFile::encodeName(imPostkorb(kStapel)).constData()),
                  0);
    };
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    tippe(form, "Text1(1)", "zuerst gelesen");
    ui.meldung("wurde während der Archivierung ersetzt und bleibt im Postkorb", 0, QString("Hinweis"), vbInformation);
    klicke(form, "xpButton2");
    // Cleared before anything else is saved, because the hook refers to local variables of this
    // test.
    capture::globSpeicherpruefpunkt = {};
    EXPECT_FALSE(ui.offen());
    // The record holds the pages that were read, while the inbox keeps the newcomer byte for byte.
    // Deleting by name alone would have lost it.
    EXPECT_EQ(datensatz(static_cast<long>(core::globDocID)).seiten, seiten);
    EXPECT_EQ(testhilfe::lies(imPostkorb(kStapel)), container(neue));
    EXPECT_EQ(capture::globPostkorbdatei, kStapel);
    EXPECT_EQ(finde<QLineEdit>(form, "Text5")->text(), "1");
}

// The program ended between the commit and the delete: the filed file is
// in the inbox again. The record remembers it, so the next look at the inbox
// removes it with a note instead of filing it twice. A file of that name,
// size and time with other bytes, or one whose record was deleted since, is
// offered as any other.
TEST_F(ErfassungSpeichern, NachAbbruchWiederAngeboteneDateiWirdEntfernt) {
    const QByteArray inhalt = testhilfe::lies(imPostkorb(kStapel));
    QByteArray anders = inhalt;
    // Flipping one bit keeps the length the same. With name, size and time equal, comparing the
    // contents is the only way to tell this file from the filed one.
    anders[anders.indexOf("\r\n\r\n") - 1] ^= 1;  // a byte of the text page
    struct Fall {
        const char* name;
        QByteArray zurueck;
        bool datensatzLoeschen;
        bool entfernt;
    };
    const Fall faelle[] = {
        {"dieselbe Datei", inhalt, false, true},
        {"andere Bytes", anders, false, false},
        {"Datensatz gelöscht", inhalt, true, false},
    };
    // Raised for each case, because the records of earlier cases stay in the archive. In the third
    // case the bytes equal those of the first, and with the same time the surviving record of the
    // first would claim the file.
    qint64 sekunde = 1765000000;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Each case files a file of its own time; the earlier records stay.
        const QDateTime zeit = QDateTime::fromSecsSinceEpoch(++sekunde);
        // Puts a container in the inbox with this case's modification time. The time has to be set
        // after writing, since writing sets it to the present.
        auto legen = [&](const QByteArray& b) {
            testhilfe::schreibe(imPostkorb(kStapel), b);
            QFile d(imPostkorb(kStapel));
            ASSERT_TRUE(d.open(QIODevice::ReadWrite));
            ASSERT_TRUE(d.setFileTime(zeit, QFileDevice::FileModificationTime));
        };
        legen(inhalt);
        testhilfe::UiScript ui;
        auto* form = oeffnen();
        ASSERT_NE(form, nullptr);
        // The form stays open from one case to the next and still shows the inbox of before, so it
        // has to be told to look again.
        klicke(form, "xpButton8");  // the inbox read anew
        ASSERT_EQ(capture::globPostkorbdatei, kStapel);
        tippe(form, "Text1(1)", "wieder");
        klicke(form, "xpButton2");
        const long docId = static_cast<long>(core::globDocID);
        // Counted after the save, so the record just filed is included and a deletion below must
        // lower it by exactly one.
        const long vorher = datensaetze();
        ASSERT_FALSE(QFile::exists(imPostkorb(kStapel)));
        if (f.datensatzLoeschen) {
            dao::Database db = dao::openDatabase(core::globDBDatei, kKennwort);
            db.execute("DELETE FROM Archivdaten WHERE DocID = ?", {static_cast<qlonglong>(docId)});
        }
        // Plays the interrupted run: the file returns with the name and time that the record
        // remembers.
        legen(f.zurueck);
        if (f.entfernt)
            ui.meldung(QString("Die Datei %1 ist bereits als Datensatz %2 archiviert und wurde aus dem Postkorb "
                               "entfernt.")
                           .arg(kStapel)
                           .arg(docId),
                       0, QString("Hinweis"), vbInformation);
        // The status bar names the file the note is about.
        QString neben;
        // Reads the status bar at the moment the message appears; when the click has returned, the
        // panel may already speak of something else.
        ui.beiMeldung = [&](const platform::ui::Meldung&) { neben = mainwindow::frmMDI_instanz()->panel(6)->text(); };
        klicke(form, "xpButton8");
        EXPECT_FALSE(ui.offen());
        if (f.entfernt) {
            EXPECT_EQ(neben.toStdString(), (kStapel + "  ").toStdString());
        }
        EXPECT_EQ(QFile::exists(imPostkorb(kStapel)), !f.entfernt);
        // A file removed with a note makes way for the JPEG. In the other two cases the container
        // is offered again as the first document.
        EXPECT_EQ(capture::globPostkorbdatei, f.entfernt ? imPostkorb("a_bild.jpg") : kStapel);
        EXPECT_EQ(datensaetze(), vorher - (f.datensatzLoeschen ? 1 : 0));
        // In two of the cases the file is still there and has to go before the next one lays down
        // its own.
        QFile::remove(imPostkorb(kStapel));
    }
}

// What another member of a shared folder's group can put beside the
// archive under the engine's names (a FIFO as a super-journal, a
// super-journal naming a FIFO) never keeps the save waiting.
TEST_F(ErfassungSpeichern, FifoNebenDemArchivHaeltDasSpeichernNichtAuf) {
    // Opening a FIFO for reading blocks until somebody opens it for writing, which here nobody
    // does. A save that touched one of them would hang for good.
    testhilfe::fifosAlsSuperjournaleLegen(core::globDBDatei);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    tippe(form, "Text1(1)", "trotz FIFO");
    {
        // Turns a hang into a failure after 120 seconds. The block limits the watch to the click.
        testhilfe::Wachhund w("Speichern neben einem FIFO", 120);
        klicke(form, "xpButton2");
    }
    EXPECT_EQ(ui.meldungen().size(), 0u);
    EXPECT_EQ(datensatz(static_cast<long>(core::globDocID)).felder.value("Name").toString(), "trotz FIFO");
}

// Lets a second connection insert a record in the middle of a save. The save must keep its own
// DocID, and its pages must belong to that record.
TEST_F(ErfassungSpeichern, FremdesEinfuegenAendertDieDocIDNicht) {
    bool fremdVersucht = false;
    capture::globSpeicherpruefpunkt = [&](int s) {
        if (s != 1) return;
        // Another workstation writes while the record row stands uncommitted.
        dao::setBusyTimeout(100);
        try {
            dao::Database andere = dao::openDatabase(core::globDBDatei, kKennwort);
            andere.execute("INSERT INTO Archivdaten (Name, Blattzahl) VALUES ('fremd', 1)");
        } catch (const platform::Error&) {}
        dao::setBusyTimeout(3000);
        fremdVersucht = true;
    };
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    tippe(form, "Text1(1)", "unser");
    klicke(form, "xpButton2");
    // Makes sure that the hook really ran; otherwise the rest would pass without any foreign write
    // having been tried.
    ASSERT_TRUE(fremdVersucht);
    capture::globSpeicherpruefpunkt = {};
    const long unsere = static_cast<long>(core::globDocID);
    {
        dao::Database andere = dao::openDatabase(core::globDBDatei, kKennwort);
        andere.execute("INSERT INTO Archivdaten (Name, Blattzahl) VALUES ('fremd', 1)");
    }
    const Zeile z = datensatz(unsere);
    EXPECT_EQ(z.felder.value("Name").toString(), "unser");
    EXPECT_EQ(z.seiten, seiten);
    // The foreign record gets the number right after ours. Had the attempt during the save gone
    // through as well, the highest number would be larger.
    EXPECT_EQ(zeilen(core::globDBDatei, "SELECT MAX(DocID) FROM Archivdaten"), unsere + 1);
}

// Saves a record with a follow-up entry and checks that the entry carries what is needed to find
// the document again: archive file, archive name and DocID. The second save shows that the tick
// does not carry over.
TEST_F(ErfassungSpeichern, WiedervorlageMitDemDatensatz) {
    // The database for follow-ups does not exist yet, so this save has to create it as well as
    // write to it.
    ASSERT_FALSE(QFile::exists(core::wiedervorlageMdb()));
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    tippe(form, "Text1(1)", "Mahnung Juni");
    finde<QPlainTextEdit>(form, "Text2")->setPlainText("bitte nachfassen");
    auto* wv = finde<QCheckBox>(form, "sevCheck5");
    wv->setChecked(true);
    finde<QLineEdit>(form, "Text8")->setText("Mahnung");
    klicke(form, "xpButton2");
    EXPECT_EQ(ui.meldungen().size(), 0u);
    // The tick is taken back after a successful save, so a later record gets no entry by accident.
    EXPECT_FALSE(wv->isChecked());
    const long docId = static_cast<long>(core::globDocID);

    dao::Database db = dao::openDatabase(core::wiedervorlageMdb(), core::archivkennwort());
    dao::Recordset rs = db.openRecordset("SELECT * FROM Wiedervorlage", dao::dbOpenSnapshot);
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value("Vorlagedatum").toDate(), QDate(2027, 1, 15));
    EXPECT_EQ(rs.value("Stichwort").toString(), "Mahnung");
    EXPECT_EQ(rs.value("DBDatei").toString(), core::globDBDatei);
    EXPECT_EQ(rs.value("DBName").toString(), "TESTARCHIV");
    EXPECT_EQ(rs.value("DocID").toLongLong(), docId);
    EXPECT_EQ(rs.value("Notizen").toString(), "bitte nachfassen");
    EXPECT_EQ(rs.value("Blattzahl").toInt(), 3);
    EXPECT_EQ(rs.value("Erweiterung").toString(), "STP");
    EXPECT_EQ(rs.value("Datenbanktyp").toString(), "Normal");
    EXPECT_EQ(rs.value("Ablagelaufwerk").toString(), " ");
    // Reader and database are closed before the form saves again, so that this connection cannot
    // stand in the way.
    rs.close();
    db.close();

    // The next record gets no entry unless the box is ticked again.
    tippe(form, "Text1(1)", "ohne");
    ui.meldung(kEnde, vbNo);
    klicke(form, "xpButton2");
    EXPECT_EQ(datensaetze(), 2);
    EXPECT_EQ(zeilen(core::wiedervorlageMdb(), "SELECT COUNT(*) FROM Wiedervorlage"), 1);
}

// Counts how often archive and store are opened over two saves, and checks that closing the form
// lets go of both. Files still held open would get in the way of others who need them.
TEST_F(ErfassungSpeichern, DieFormOeffnetIhrArchivEinmalUndGibtEsBeimSchliessenFrei) {
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    const QString archiv = core::globDBDatei, daten = ordner + "/DATEN.DAT";
    // Taken after the form is open, so the differences below count what the saves add and not what
    // building the boxes cost.
    const long archiv0 = dao::detail::opensOf(archiv), daten0 = dao::detail::opensOf(daten);
    tippe(form, "Text1(1)", "erster");
    finde<QCheckBox>(form, "sevCheck5")->setChecked(true);
    klicke(form, "xpButton2");
    tippe(form, "Text1(1)", "zweiter");
    ui.meldung(kEnde, vbNo);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    // Opened when the boxes were built; the store once, at the first save.
    EXPECT_EQ(dao::detail::opensOf(archiv) - archiv0, 0);
    EXPECT_EQ(dao::detail::opensOf(daten) - daten0, 1);
    // The form keeps its archive open between saves. The database for follow-ups, by contrast, is
    // opened for the entry and closed again.
    EXPECT_TRUE(dao::isOpenElsewhere(archiv, nullptr));
    EXPECT_FALSE(dao::isOpenElsewhere(core::wiedervorlageMdb(), nullptr));

    klicke(form, "xpButton7");
    // The connections end with the form object, so its deferred deletion has to be carried out
    // before the files are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(capture::Bildanzeige::instanz(), nullptr);
    EXPECT_FALSE(dao::isOpenElsewhere(archiv, nullptr));
    EXPECT_FALSE(dao::isOpenElsewhere(daten, nullptr));
    EXPECT_EQ(datensaetze(), 2);
    EXPECT_EQ(zeilen(core::wiedervorlageMdb(), "SELECT COUNT(*) FROM Wiedervorlage"), 1);
}

// Files one document of each kind and expects its bytes back as a single stored page, along with
// the type in capitals and the page count.
TEST_F(ErfassungSpeichern, JedeArtWirdEineZeileIhrerBytes) {
    QFile::remove(imPostkorb(kStapel));
    QFile::remove(imPostkorb("a_bild.jpg"));
    // The letters at the front of the names fix the order in which the inbox offers the files, and
    // the table below relies on it.
    tiffSchreiben(imPostkorb("b_tiff.tif"), 3);
    pdfSchreiben(imPostkorb("d_doc.pdf"));
    wavSchreiben(imPostkorb("e_ton.wav"), 300);
    testhilfe::schreibe(imPostkorb("f_seite.htm"), "<html><body>Lieferschein</body></html>");
    testhilfe::schreibe(imPostkorb("g_brief.doc"), "kein Bild");
    struct Fall {
        const char* datei;
        const char* docTyp;
        int blattzahl;
    };
    // Each is filed whole, whatever its view; the next one is shown first.
    const Fall faelle[] = {{"b_tiff.tif", "TIF", 3},
                           {"d_doc.pdf", "PDF", 1},
                           {"e_ton.wav", "WAV", 1},
                           {"f_seite.htm", "HTM", 1},
                           {"g_brief.doc", "DOC", 1}};
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        ASSERT_EQ(capture::globPostkorbdatei, imPostkorb(f.datei));
        const QByteArray bytes = testhilfe::lies(imPostkorb(f.datei));
        tippe(form, "Text1(1)", QString::fromLatin1(f.datei));
        // f is a reference into the array, so comparing addresses finds the last row. The index 4
        // has to change with the table.
        if (&f == &faelle[4]) ui.meldung(kEnde, vbNo);
        klicke(form, "xpButton2");
        EXPECT_FALSE(ui.offen());
        const Zeile z = datensatz(static_cast<long>(core::globDocID));
        EXPECT_EQ(z.felder.value("Name").toString(), QString::fromLatin1(f.datei));
        EXPECT_EQ(z.felder.value("DocTyp").toString(), QString::fromLatin1(f.docTyp));
        EXPECT_EQ(z.felder.value("Blattzahl").toInt(), f.blattzahl);
        EXPECT_EQ(z.seiten, QList<QByteArray>{bytes});
        EXPECT_FALSE(QFile::exists(imPostkorb(f.datei)));
    }
    EXPECT_EQ(datensaetze(), 5);
    // Nothing of the last views is held open.
    EXPECT_EQ(core::MMGetLength(), 0);
    EXPECT_EQ(form->findChild<QWidget*>("WebBrowser1(1)"), nullptr);
}

// Damages or removes the document behind the back of the open form. The save must fail with an
// error, write nothing and leave the damaged file exactly as it found it.
TEST_F(ErfassungSpeichern, BeschaedigteOderFehlendeDateiSpeichertNichts) {
    struct Fall {
        const char* was;
        int ueberspringen;  // skips to the document
        std::function<void(const QString&)> beschaedigen;
        const char* meldung;
    };
    const Fall faelle[] = {
        {"Stapel gekürzt", 0,
         [this](const QString& d) {
             QByteArray b = container(seiten);
             // Cutting 50 bytes off the end leaves the last page shorter than the container says.
             b.chop(50);
             testhilfe::schreibe(d, b);
         },
         "Es ist folgender Fehler aufgetreten: 321 - "},
        {"Stapel mit einer Seite mehr als angegeben", 0,
         [this](const QString& d) {
             QByteArray b = container(seiten);
             // The first character of the container is its page count. Turning 3 into 2 makes the
             // third page surplus data, which must be reported and not silently dropped.
             b.replace(0, 1, "2");
             testhilfe::schreibe(d, b);
         },
         "Es ist folgender Fehler aufgetreten: 321 - Die Stapeldatei @13122026223005.STP ist beschädigt (hinter den "
         "angegebenen 2 Seiten folgen weitere Daten)."},
        {"Bild entfernt", 1, [](const QString& d) { QFile::remove(d); }, "Es ist folgender Fehler aufgetreten: 53 - "},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        testhilfe::UiScript ui;
        auto* form = oeffnen();
        ASSERT_NE(form, nullptr);
        // Each press moves on by one document. One skip leads from the container to a_bild.jpg,
        // which is why datei below depends on the same number.
        for (int i = 0; i < f.ueberspringen; ++i) klicke(form, "xpButton3");
        const QString datei = imPostkorb(f.ueberspringen ? "a_bild.jpg" : kStapel);
        // Another user changes the inbox while the document is shown.
        const QByteArray vorher = QFile::exists(datei) ? testhilfe::lies(datei) : QByteArray();
        f.beschaedigen(datei);
        // What the damage left behind. Empty stands for a deleted file, and the checks after the
        // save use it to tell the two situations apart.
        const QByteArray danach = QFile::exists(datei) ? testhilfe::lies(datei) : QByteArray();
        tippe(form, "Text1(1)", "kaputt");
        ui.meldung(QString::fromUtf8(f.meldung), 0, QString("Fehler"), vbExclamation);
        klicke(form, "xpButton2");
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(datensaetze(), 0);
        EXPECT_EQ(seitenzeilen(), 0);
        EXPECT_EQ(QFile::exists(datei), !danach.isEmpty());
        if (!danach.isEmpty()) {
            EXPECT_EQ(testhilfe::lies(datei), danach);
        }
        EXPECT_EQ(finde<QLineEdit>(form, "Text1(1)")->text(), "kaputt");
        EXPECT_TRUE(finde<QGroupBox>(form, "Frame1")->isHidden());
        // The form is closed after every case, so the next one opens afresh on the restored inbox
        // and starts at its first document.
        klicke(form, "xpButton7");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(capture::Bildanzeige::instanz(), nullptr);
        if (!vorher.isEmpty()) testhilfe::schreibe(datei, vorher);
    }
}

TEST_F(ErfassungSpeichern, EndeOhnePostkorbBleibtOffen) {
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    // Pointed at a folder that does not exist, after the form was opened with a valid one.
    core::globPostkorb = inst.pfad() + "/weg";
    ui.meldung("Es ist ein Problem mit dem Postkorb-Pfad aufgetreten. Bitte Postkorb neu anlegen.", 0,
               QString("Fehler"), vbCritical);
    klicke(form, "xpButton7");
    EXPECT_FALSE(ui.offen());
    // Handles any pending deletion first. Without it a form that had wrongly closed would still be
    // found by the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(capture::Bildanzeige::instanz(), form);
    EXPECT_TRUE(capture::globErfassungOffen);
}

// Takes the store away under an open form. The form opens the store at its first save, so the loss
// shows up in the middle of saving, and the record must not be kept without its pages.
TEST_F(ErfassungSpeichern, OhneDatenDatBleibtDasArchivWieEsWar) {
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    const QString daten = ordner + "/DATEN.DAT";
    ASSERT_TRUE(QFile::rename(daten, daten + ".weg"));
    tippe(form, "Text1(1)", "ohne Speicher");
    ui.meldung("Es ist folgender Fehler aufgetreten: 3024 - ", 0, QString("Fehler"), vbExclamation);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    // Opening must not create a new, empty store in place of the lost one. The rename back would
    // fail too if there were one, as QFile::rename does not overwrite.
    EXPECT_FALSE(QFile::exists(daten));
    ASSERT_TRUE(QFile::rename(daten + ".weg", daten));
    EXPECT_EQ(datensaetze(), 0);
    EXPECT_EQ(seitenzeilen(), 0);
    EXPECT_EQ(testhilfe::lies(imPostkorb(kStapel)), container(seiten));
}

// The form must go on using the archive with which it was opened, even if the globals naming the
// current archive change before the save.
TEST_F(ErfassungSpeichern, AndereArchivwahlLenktDasSpeichernNichtUm) {
    const QString zweites = inst.pfad() + "/ZWEITES";
    // Given different columns on purpose: its first field is a Currency, so "bleibt" would be
    // refused as an amount if the save went by the new field types.
    archivBauen(zweites, "ZWEITES", {{"Summe", dao::dbCurrency}}, 0);
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    const QString eigenes = core::globDBDatei;
    tippe(form, "Text1(1)", "bleibt");
    tippe(form, "Text1(2)", "7");
    finde<QCheckBox>(form, "sevCheck5")->setChecked(true);
    // Another window (search, follow-up list) chooses another current archive meanwhile.
    core::globDBDatei = zweites + "/ZWEITES.mdb";
    core::globDBName = "ZWEITES";
    // Field numbers start at 1, so the entry at 0 stays empty.
    core::globFeldtypen = QStringList{QString(), "Currency"};
    core::globMaximalSize = 0;
    klicke(form, "xpButton2");
    EXPECT_EQ(ui.meldungen().size(), 0u);
    EXPECT_EQ(zeilen(zweites + "/ZWEITES.mdb", "SELECT COUNT(*) FROM Archivdaten"), 0);
    EXPECT_EQ(zeilen(eigenes, "SELECT COUNT(*) FROM Archivdaten"), 1);
    // The helper datensatz looks in the current archive, so the global is set back before reading
    // the record.
    core::globDBDatei = eigenes;
    const Zeile z = datensatz(static_cast<long>(core::globDocID));
    EXPECT_EQ(z.felder.value("Name").toString(), "bleibt");
    EXPECT_EQ(z.felder.value("Anzahl").toLongLong(), 7);
    EXPECT_EQ(z.seiten, seiten);
    dao::Database db = dao::openDatabase(core::wiedervorlageMdb(), core::archivkennwort());
    dao::Recordset rs = db.openRecordset("SELECT DBDatei, DBName FROM Wiedervorlage", dao::dbOpenSnapshot);
    ASSERT_FALSE(rs.eof());
    // Follow-up entry and LastDB name the form's own archive as well; otherwise the entry would
    // lead to a DocID in the wrong file.
    EXPECT_EQ(rs.value("DBDatei").toString(), eigenes);
    EXPECT_EQ(rs.value("DBName").toString(), "TESTARCHIV");
    EXPECT_EQ(platform::profile::GetPrivateProfileString("Datenbank", "LastDB", "Nix", core::archivIni()), eigenes);
}

TEST_F(ErfassungSpeichern, ErsetzteDateiNachDemSpeichernWirdGemeldet) {
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    // Inside the transaction the container becomes a folder: not the filed
    // file, so it is not deleted after the commit, and the user is told.
    capture::globSpeicherpruefpunkt = [this](int s) {
        if (s != 2) return;
        // A folder of the same name can neither be deleted as a file nor taken for the one that
        // was read. The deletion after the commit has to notice that by itself.
        QFile::remove(imPostkorb(kStapel));
        QDir().mkpath(imPostkorb(kStapel));
    };
    tippe(form, "Text1(1)", "einmal");
    auto* wv = finde<QCheckBox>(form, "sevCheck5");
    wv->setChecked(true);
    ui.meldung("Der Datensatz wurde gespeichert. Die Datei " + kStapel +
                   " wurde während der Archivierung ersetzt und bleibt im Postkorb.",
               0, QString("Hinweis"), vbInformation);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    capture::globSpeicherpruefpunkt = {};
    EXPECT_EQ(datensaetze(), 1);
    EXPECT_EQ(seitenzeilen(), 3);
    // The tick is gone although the file could not be removed, since record and entry were already
    // committed. The same holds for the text boxes.
    EXPECT_FALSE(wv->isChecked());
    EXPECT_EQ(datensatz(static_cast<long>(core::globDocID)).felder.value("Name").toString(), "einmal");
    // The form moved on to the next file, with empty boxes: a second press files nothing twice.
    EXPECT_EQ(capture::globPostkorbdatei, imPostkorb("a_bild.jpg"));
    // An emptied form is refused as an empty record, so a second press by an impatient user does
    // no harm.
    ui.meldung(kLeer, 0, QString("Fehler"), vbExclamation);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(datensaetze(), 1);
    EXPECT_EQ(zeilen(core::wiedervorlageMdb(), "SELECT COUNT(*) FROM Wiedervorlage"), 1);
    QDir(imPostkorb(kStapel)).removeRecursively();
}

// The deletion fails after the commit. The user gets an error, but the record stands and the form
// must not offer the same container again, or it would be filed twice.
TEST_F(ErfassungSpeichern, NichtLoeschbareDateiNachDemSpeichernWirdGemeldet) {
    const QByteArray jpeg = testhilfe::lies(imPostkorb("a_bild.jpg"));
    testhilfe::UiScript ui;
    auto* form = oeffnen();
    ASSERT_NE(form, nullptr);
    // The filed container cannot be deleted after the commit (as root no
    // permission keeps a file, so the deletion itself fails here).
    capture::globPostkorbLoeschen = [](const QString&, const core::Dateikennung&) {
        return core::Loeschergebnis::Fehlgeschlagen;
    };
    tippe(form, "Text1(1)", "einmal");
    auto* wv = finde<QCheckBox>(form, "sevCheck5");
    wv->setChecked(true);
    ui.meldung("Es ist folgender Fehler aufgetreten: 75 - Der Datensatz wurde gespeichert, die Datei " + kStapel +
                   " kann aber nicht aus dem Postkorb gelöscht werden.",
               0, QString("Fehler"), vbExclamation);
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    // The real deletion is back before the second save, which has to remove its JPEG.
    capture::globPostkorbLoeschen = {};
    EXPECT_TRUE(QFile::exists(imPostkorb(kStapel)));
    EXPECT_EQ(datensaetze(), 1);
    EXPECT_EQ(seitenzeilen(), 3);
    EXPECT_FALSE(wv->isChecked());
    EXPECT_EQ(datensatz(static_cast<long>(core::globDocID)).felder.value("Name").toString(), "einmal");
    // The form moved on: the next document with empty boxes, the filed one no longer offered.
    EXPECT_TRUE(mainwindow::globDokumentGeladen);
    EXPECT_EQ(capture::globPostkorbdatei, imPostkorb("a_bild.jpg"));
    EXPECT_EQ(finde<QLineEdit>(form, "Text1(1)")->text(), "");
    auto* liste = finde<QListWidget>(form, "File1");
    // The container is still on disk but no longer in the list, so the form itself has to remember
    // that it was filed.
    ASSERT_EQ(liste->count(), 1);
    EXPECT_EQ(liste->item(0)->text(), "a_bild.jpg");
    // The next save files the next document, not the first a second time.
    tippe(form, "Text1(1)", "zweites");
    // Ending is offered although the inbox folder is not empty, because the filed container does
    // not count as a further document.
    ui.meldung("Es ist kein weiteres Dokument im Postkorb.", vbNo, QString("Erfassung beenden?"));
    klicke(form, "xpButton2");
    EXPECT_FALSE(ui.offen());
    EXPECT_EQ(datensaetze(), 2);
    // Three rows from the container and one from the JPEG. Filing the container a second time
    // would have made six.
    EXPECT_EQ(seitenzeilen(), 4);
    EXPECT_EQ(datensatz(static_cast<long>(core::globDocID)).seiten, QList<QByteArray>{jpeg});
    EXPECT_EQ(zeilen(core::wiedervorlageMdb(), "SELECT COUNT(*) FROM Wiedervorlage"), 1);
}

}  // namespace
