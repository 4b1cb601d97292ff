// The quick-archive window, driven through its controls offscreen.
#include "Flinkorfixture.h"

using namespace flinkortest;

namespace {

TEST_F(FlinkorTest, StartOhneLetzteDatenbank) {
    anlegen(QStringLiteral("Rechnung"));
    anlegen(QStringLiteral("Post"), false, true);
    Flinkor f;
    // The program's own version, as the main program shows it.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Schnellarchivierung V. %1.%2.%3")
                                   .arg(core::kVersionHaupt)
                                   .arg(core::kVersionNeben)
                                   .arg(core::kVersionRevision));
    EXPECT_EQ(comboText(f), QStringLiteral("Bitte Datenbank auswählen"));
    auto* c = finde<QComboBox>(&f, QStringLiteral("Combo1"));
    ASSERT_EQ(c->count(), 2);
    EXPECT_EQ(c->itemText(0), QStringLiteral("RECHNUNG"));
    EXPECT_EQ(f.anzahlText1(), 1);
    EXPECT_FALSE(finde<QPlainTextEdit>(&f, QStringLiteral("Text2"))->isVisibleTo(&f));
    EXPECT_FALSE(f.dbAuswahl);
}

TEST_F(FlinkorTest, BautBoxenNachFeldernUndStelltLetztesArchivWiederHer) {
    const Archivort ort = anlegen(QStringLiteral("Rechnung"), true);
    core::LetzteDB_speichern(ort.dbDatei);
    Flinkor f;
    EXPECT_TRUE(f.dbAuswahl);
    EXPECT_EQ(comboText(f), QStringLiteral("RECHNUNG"));
    EXPECT_EQ(quickarchive::globAblageLaufwerk, speicher());
    EXPECT_EQ(quickarchive::globDBName, QStringLiteral("RECHNUNG"));
    ASSERT_EQ(f.anzahlText1(), 5);
    const int laengen[] = {30, 16, 10, 16};
    const char* typen[] = {"Text", "Long", "Datum", "Currency"};
    const char* namen[] = {"Kunde", "Menge", "Belegdatum", "Betrag", "Notizen"};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(box(f, i)->maxLength(), laengen[i - 1]);
        EXPECT_EQ(quickarchive::globFeldtypen[static_cast<size_t>(i)], QString::fromLatin1(typen[i - 1]));
        EXPECT_EQ(box(f, i)->y(), qRound((85 + 435 * (i - 1)) / 15.0));
    }
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(finde<QLabel>(&f, QStringLiteral("Label1(%1)").arg(i))->text(), QString::fromLatin1(namen[i - 1]));
    auto* t2 = finde<QPlainTextEdit>(&f, QStringLiteral("Text2"));
    EXPECT_TRUE(t2->isVisibleTo(&f));
    EXPECT_GT(t2->y(), box(f, 4)->y());
}

TEST_F(FlinkorTest, GrenzenDerListeUndDerBoxen) {
    {
        dao::Database v = dao::openDatabase(core::verwaltungMdb(), kKennwort);
        for (int i = 0; i < 101; ++i)
            v.execute(
                QStringLiteral("INSERT INTO Datenbanken (Suchpfad, Datenbankname, Datenbanktyp) VALUES (?, ?, ?)"),
                {QStringLiteral("/nirgends"), QStringLiteral("A%1").arg(i), QStringLiteral("Normal")});
    }
    // 51 typed user fields: the build stops after 50 boxes; the archive is
    // named, and Flinkor starts without it and without half its boxes.
    const QString pfad = inst_.datei(QStringLiteral("GROSS.mdb"));
    {
        dao::Database db = dao::createDatabase(pfad, kKennwort);
        dao::TableDef td = db.createTableDef(QStringLiteral("Archivdaten"));
        for (int i = 1; i <= 51; ++i) td.fields().append(td.createField(QStringLiteral("F%1").arg(i), dao::dbLong));
        td.fields().append(td.createField(QStringLiteral("Notizen"), dao::dbMemo));
        db.tableDefs().append(td);
    }
    core::LetzteDB_speichern(pfad);
    testhilfe::UiScript s;
    s.meldung(QStringLiteral("Die zuletzt verwendete Datenbank ") + pfad +
                  QStringLiteral(" kann nicht geöffnet werden.\r\nFehler 9 - "),
              0, QStringLiteral("Hinweis"));
    Flinkor f;
    EXPECT_FALSE(s.offen());
    auto* c = finde<QComboBox>(&f, QStringLiteral("Combo1"));
    ASSERT_EQ(c->count(), 100);
    EXPECT_EQ(c->itemText(99), QStringLiteral("A99"));
    EXPECT_EQ(f.anzahlText1(), 1);
    EXPECT_FALSE(f.dbAuswahl);
    EXPECT_EQ(f.dbFilename, QString());
}

TEST_F(FlinkorTest, MailarchivWirdAbgelehntUndWerteBleiben) {
    anlegen(QStringLiteral("Rechnung"));
    anlegen(QStringLiteral("Post"), false, true);
    anlegen(QStringLiteral("Vertrag"));
    Flinkor f;
    {
        testhilfe::UiScript s;
        s.meldung(QStringLiteral("Mailarchiv."), 0, QStringLiteral("Hinweis"), ui::vbExclamation);
        waehle(f, QStringLiteral("POST"));
        EXPECT_EQ(comboText(f), QString());
        EXPECT_FALSE(f.dbAuswahl);
    }
    waehle(f, QStringLiteral("RECHNUNG"));
    ASSERT_EQ(f.anzahlText1(), 5);
    box(f, 1)->setText(QStringLiteral("Müller"));
    {
        testhilfe::UiScript s;
        s.meldung(
            QStringLiteral("Bei der ausgewählten Datenbank handelt es sich um ein Mailarchiv.\r\n"
                           "Bei Mailarchiven können keine Daten erfasst werden."));
        waehle(f, QStringLiteral("POST"));
    }
    EXPECT_EQ(comboText(f), QStringLiteral("RECHNUNG"));
    EXPECT_EQ(box(f, 1)->text(), QStringLiteral("Müller"));
    EXPECT_TRUE(f.dbFilename.endsWith(QStringLiteral("/RECHNUNG.mdb")));

    // Another archive throws the typed values away only when the user says so.
    for (const int antwort : {ui::vbNo, ui::vbYes}) {
        testhilfe::UiScript s;
        s.meldung(QStringLiteral("Die eingegebenen Werte gehen beim Wechsel der Datenbank verloren."), antwort,
                  QStringLiteral("Wichtige Frage"), ui::vbQuestion);
        waehle(f, QStringLiteral("VERTRAG"));
        EXPECT_FALSE(s.offen());
        const bool gewechselt = antwort == ui::vbYes;
        EXPECT_EQ(box(f, 1)->text(), gewechselt ? QString() : QStringLiteral("Müller"));
        EXPECT_EQ(comboText(f), gewechselt ? QStringLiteral("VERTRAG") : QStringLiteral("RECHNUNG"));
        EXPECT_TRUE(
            f.dbFilename.endsWith(gewechselt ? QStringLiteral("/VERTRAG.mdb") : QStringLiteral("/RECHNUNG.mdb")));
    }
    f.close();
    EXPECT_EQ(lastDB(), f.dbFilename);
}

TEST_F(FlinkorTest, ArchivierenSchreibtSatzUndDokumentUndLoeschtDanach) {
    const Archivort normal = anlegen(QStringLiteral("Rechnung"));
    const Archivort ext = anlegen(QStringLiteral("Lager"), true);
    for (const Archivort& ort : {normal, ext}) {
        SCOPED_TRACE(ort.dbName.toStdString());
        core::LetzteDB_speichern(ort.dbDatei);
        dokumentAnlegen();
        const long geoeffnet = dao::detail::opensOf(ort.dbDatei);
        Flinkor f;
        f.show();
        box(f, 1)->setText(QStringLiteral("Müller"));
        f.findChild<QPlainTextEdit*>(QStringLiteral("Text2"))->setPlainText(QStringLiteral("Notiz"));
        {
            // The committed filing has removed the prepared document by the
            // time it says so.
            struct Beobachter : testhilfe::UiScript {
                QString datei;
                bool nochDa = true;
                int messageBox(const ui::Meldung& m) override {
                    nochDa = QFileInfo::exists(datei);
                    return UiScript::messageBox(m);
                }
            } s;
            s.datei = dokument();
            s.meldung(QStringLiteral("Das Dokument wurde erfolgreich archiviert."), 0, QStringLiteral("Erfolgsmeldung"),
                      ui::vbInformation);
            testhilfe::klicke(&f, QStringLiteral("xpButton4"));
            EXPECT_FALSE(s.nochDa);
        }
        // The boxes and the filing on one connection.
        EXPECT_EQ(dao::detail::opensOf(ort.dbDatei) - geoeffnet, 1);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(box(f, 2)->text(), QStringLiteral("0"));
        EXPECT_EQ(box(f, 3)->text(), QStringLiteral("04.03.2026"));
        const QStringList z = zeilen(ort);
        ASSERT_EQ(z.size(), 1);
        const QString docId = z[0].section(QLatin1Char('|'), -1);
        EXPECT_EQ(z[0], QStringLiteral("Müller|0|04.03.2026|0,00|Notiz|DOC|04.03.2026 10:11:12|") + docId);
        const QList<Dokumentzeile> d = Dokumente_lesen(ort, kKennwort, docId.toLong());
        ASSERT_EQ(d.size(), 1);
        // The quick-archive tool names the file in both kinds of archive.
        EXPECT_EQ(d[0].dateiname, docId + QStringLiteral(".DOC"));
        EXPECT_EQ(Seite_lesen(ort, d[0], docId.toLong()), QByteArray("DOC\0\xff inhalt", 12));
        if (!ort.ablageLaufwerk.isEmpty()) {
            EXPECT_TRUE(QFileInfo::exists(speicher() + QStringLiteral("LAGER/1/") + docId + QStringLiteral(".DOC")));
        }
        EXPECT_FALSE(QFileInfo::exists(dokument()));
        EXPECT_EQ(lastDB(), ort.dbDatei);
    }
}

// A FIFO named like a super-journal beside the archive, or a super-journal
// naming one: the filing never waits on it.
TEST_F(FlinkorTest, FifoNebenDemArchivHaeltDasArchivierenNichtAuf) {
    const Archivort ort = anlegen(QStringLiteral("Rechnung"));
    testhilfe::fifosAlsSuperjournaleLegen(ort.dbDatei);
    core::LetzteDB_speichern(ort.dbDatei);
    dokumentAnlegen();
    Flinkor f;
    f.show();
    box(f, 1)->setText(QStringLiteral("Müller"));
    testhilfe::UiScript s;
    s.meldung(QStringLiteral("Das Dokument wurde erfolgreich archiviert."), 0, QStringLiteral("Erfolgsmeldung"),
              ui::vbInformation);
    {
        testhilfe::Wachhund w("Archivieren neben einem FIFO", 120);
        testhilfe::klicke(&f, QStringLiteral("xpButton4"));
    }
    EXPECT_FALSE(s.offen());
    ASSERT_EQ(zeilen(ort).size(), 1);
    EXPECT_TRUE(zeilen(ort)[0].startsWith(QStringLiteral("Müller|")));
}

TEST_F(FlinkorTest, ArchivierenScheitertOhneEtwasZuSchreiben) {
    const Archivort ort = anlegen(QStringLiteral("Rechnung"));
    struct Fall {
        const char* name;
        bool archivWaehlen;
        bool dokument;
        QString datum;
        QString meldung;
        QString titel = QStringLiteral("Fehler");
    };
    // A date box whose text is no date (typed, or put there by a quick
    // text) is refused as the capture form refuses it, the box to be mended.
    const QString datum = QStringLiteral("Datum ist nur im Format TT.MM.JJJJ zulässig.\r\nBitte Feld korrigieren.");
    const QString format = QStringLiteral("Format-Fehler");
    const Fall faelle[] = {
        {"kein Archiv", false, true, QString(),
         QStringLiteral("Bitte erst eine Datenbank auswählen und Indexbegriffe eingeben!")},
        // There at the start, gone before "Archivieren": refused before a box
        // is changed (the empty date box does not show today, the empty
        // number and amount boxes no 0).
        {"Dokument nach dem Start entfernt", true, false, QString(),
         QStringLiteral("Es ist ein Fehler mit der Nummer 53 aufgetreten.\r\nDie vorbereitete Datei ") + dokument() +
             QStringLiteral(" wurde nicht gefunden.\r\nDas Dokument konnte nicht archiviert werden.")},
        {"kein Datum", true, true, QStringLiteral("32.13.2007"), datum, format},
        {"kein Monat", true, true, QStringLiteral("1.13."), datum, format},
        {"Buchstaben", true, true, QStringLiteral("abc"), datum, format},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        core::LetzteDB_speichern(fall.archivWaehlen ? ort.dbDatei : QString());
        dokumentAnlegen();
        std::optional<testhilfe::UiScript> start(std::in_place);
        Flinkor f;
        EXPECT_FALSE(start->offen());
        start.reset();
        f.show();
        if (!fall.dokument) QFile::remove(dokument());
        box(f, 0);  // the template exists in every state
        if (fall.archivWaehlen) {
            box(f, 1)->setText(QStringLiteral("Müller"));
            box(f, 3)->setText(fall.datum);
        }
        {
            testhilfe::UiScript s;
            s.meldung(fall.meldung, 0, fall.titel);
            testhilfe::klicke(&f, QStringLiteral("xpButton4"));
            ASSERT_EQ(s.meldungen().size(), 1u);
            EXPECT_EQ(s.meldungen()[0].text.toStdString(), fall.meldung.toStdString());
        }
        if (!fall.datum.isEmpty()) {
            EXPECT_EQ(f.focusWidget(), box(f, 3));
            EXPECT_EQ(box(f, 3)->text(), fall.datum);
        }
        if (!fall.dokument) {
            for (int i : {2, 3, 4}) EXPECT_EQ(box(f, i)->text().toStdString(), "") << i;
        }
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(zeilen(ort).isEmpty());
        EXPECT_EQ(QFileInfo::exists(dokument()), fall.dokument);
    }
}

// Flinkor's prepared document lying in the program's TEMP while the main
// program starts (whose start empties what a killed run left there): it
// stays as long as Flinkor runs, and Flinkor files it. Once Flinkor is gone,
// a start empties TEMP again.
TEST_F(FlinkorTest, VorbereitetesDokumentImTempUeberstehtDenStartDesHauptprogramms) {
    const Archivort ort = anlegen(QStringLiteral("Rechnung"));
    ASSERT_TRUE(core::Tempordner_sichern(core::fTempordner()));
    const QString imTemp = core::fTempordner() + QStringLiteral("/Archivdatei.doc");
    testhilfe::schreibe(imTemp, "vorbereitet");
    ASSERT_TRUE(platform::profile::WritePrivateProfileString(QStringLiteral("Flinkor"), QStringLiteral("Archivdatei"),
                                                             imTemp, core::archivIni()));
    QProcess kind;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FLINKOR_KIND_WARTEN"), QStringLiteral("1"));
    kind.setProcessEnvironment(env);
    kind.start(QStringLiteral(FLINKOR_KIND_EXE), {QStringLiteral("RECHNUNG"), QStringLiteral("Müller")});
    ASSERT_TRUE(kind.waitForStarted(10000));
    QByteArray aus;
    while (!aus.contains("bereit\n") && kind.state() == QProcess::Running)
        if (kind.waitForReadyRead(1000)) aus += kind.readAllStandardOutput();
    ASSERT_TRUE(aus.contains("bereit\n")) << kind.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(imTemp)) << "beim Start von Flinkor entfernt";
    // The main program starts meanwhile.
    EXPECT_FALSE(core::Tempreste_entfernen());
    EXPECT_TRUE(QFileInfo::exists(imTemp));
    kind.write("los\n");
    ASSERT_TRUE(kind.waitForFinished(60000));
    EXPECT_EQ(kind.exitCode(), 0) << kind.readAllStandardError().toStdString();
    const QStringList z = zeilen(ort);
    ASSERT_EQ(z.size(), 1);
    EXPECT_TRUE(z[0].startsWith(QStringLiteral("Müller|"))) << qPrintable(z[0]);
    const QString rest = core::fTempordner() + QStringLiteral("/Bild1.JPG");
    testhilfe::schreibe(rest, "entschluesselt");
    EXPECT_TRUE(core::Tempreste_entfernen());
    EXPECT_FALSE(QFileInfo::exists(rest));
}

// A Flinkor process killed between its commit and deleting the prepared
// document: the record and the document's identity are committed together,
// and the document is not filed a second time, neither when the next start
// restores the archive (LastDB names it before the commit) nor when it is
// picked again for filing.
TEST_F(FlinkorTest, NachAbsturzNichtZweimalArchiviert) {
    const Archivort ort = anlegen(QStringLiteral("Rechnung"));
    const Archivort vorher = anlegen(QStringLiteral("Vertrag"));
    for (const bool neustart : {true, false}) {
        SCOPED_TRACE(neustart ? "Neustart" : "wieder gewählt");
        core::LetzteDB_speichern(vorher.dbDatei);
        dokumentAnlegen(neustart ? "erstes Dokument" : "zweites Dokument");
        const qsizetype bisher = zeilen(ort).size();
        QProcess kind;
        kind.start(QStringLiteral(FLINKOR_KIND_EXE), {QStringLiteral("RECHNUNG"), QStringLiteral("Müller")});
        ASSERT_TRUE(kind.waitForStarted(testhilfe::kLangeWarten));
        QByteArray aus;
        while (!aus.contains("abgelegt\n") && kind.state() == QProcess::Running)
            if (kind.waitForReadyRead(1000)) aus += kind.readAllStandardOutput();
        ASSERT_TRUE(aus.contains("abgelegt\n")) << kind.readAllStandardError().toStdString();
        kind.kill();
        ASSERT_TRUE(kind.waitForFinished(testhilfe::kLangeWarten));
        EXPECT_EQ(kind.exitStatus(), QProcess::CrashExit);
        const QStringList z = zeilen(ort);
        ASSERT_EQ(z.size(), bisher + 1);
        const QString docId = z.last().section(QLatin1Char('|'), -1);
        ASSERT_TRUE(QFileInfo::exists(dokument()));
        EXPECT_EQ(lastDB(), ort.dbDatei);

        const QString entfernt = QStringLiteral("Die Datei ") + dokument() +
                                 QStringLiteral(" ist bereits als Datensatz ") + docId +
                                 QStringLiteral(" archiviert und wurde entfernt.");
        testhilfe::UiScript s;
        s.meldung(entfernt, 0, QStringLiteral("Hinweis"), ui::vbInformation);
        if (!neustart) core::LetzteDB_speichern(vorher.dbDatei);
        Flinkor f;
        f.show();
        if (!neustart) {
            EXPECT_TRUE(QFileInfo::exists(dokument()));
            waehle(f, QStringLiteral("RECHNUNG"));
            box(f, 1)->setText(QStringLiteral("Meier"));
            testhilfe::klicke(&f, QStringLiteral("xpButton4"));
            EXPECT_FALSE(f.isVisible());
        }
        EXPECT_FALSE(s.offen());
        EXPECT_FALSE(QFileInfo::exists(dokument()));
        EXPECT_EQ(zeilen(ort).size(), bisher + 1);
        EXPECT_TRUE(zeilen(vorher).isEmpty());
        f.close();
    }
}

// "Abbruch" puts the prepared document into the desktop's trash, where the
// user can take it back; the close box leaves it where it is.
TEST_F(FlinkorTest, AbbruchLegtDokumentInDenPapierkorb) {
    const Archivort ort = anlegen(QStringLiteral("Rechnung"));
    core::LetzteDB_speichern(ort.dbDatei);
    const QString korb = papierkorbBasis() + QStringLiteral("/Trash");
    for (const bool abbruch : {true, false}) {
        dokumentAnlegen("vorbereitet");
        Flinkor f;
        f.show();
        testhilfe::UiScript s;
        // "Abbruch" says where the document went; the close box keeps it, silently.
        if (abbruch) {
            s.meldung(QStringLiteral("Das vorbereitete Dokument ") + dokument() +
                          QStringLiteral(" wurde nicht archiviert und liegt jetzt im Papierkorb."),
                      0, QStringLiteral("Abbruch"), ui::vbInformation);
            testhilfe::klicke(&f, QStringLiteral("xpButton3"));
        } else {
            f.close();
        }
        EXPECT_FALSE(s.offen());
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(QFileInfo::exists(dokument()), !abbruch);
        EXPECT_EQ(lastDB(), ort.dbDatei);
    }
    EXPECT_EQ(testhilfe::lies(korb + QStringLiteral("/files/Archivdatei.doc")), QByteArray("vorbereitet"));
    const QString info = QString::fromUtf8(testhilfe::lies(korb + QStringLiteral("/info/Archivdatei.doc.trashinfo")));
    EXPECT_TRUE(info.startsWith(QStringLiteral("[Trash Info]\nPath=") +
                                QString::fromLatin1(QUrl::toPercentEncoding(dokument(), "/"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("\nDeletionDate="))) << info.toStdString();

    // No document: said at the start, before anything is typed, and
    // "Abbruch" then says nothing more. No trash to be had: the document
    // stays, and the user is told.
    QFile::remove(dokument());
    {
        testhilfe::UiScript s;
        s.meldung(keinDokument(), 0, QStringLiteral("Kein Dokument"), ui::vbExclamation);
        Flinkor f;
        EXPECT_FALSE(s.offen());
        f.show();
        testhilfe::klicke(&f, QStringLiteral("xpButton3"));
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(s.meldungen().size(), 1u);
    }
    dokumentAnlegen("bleibt");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dokument()));  // a file, no folder
    Flinkor f;
    f.show();
    testhilfe::UiScript s;
    s.meldung(QStringLiteral(" konnte nicht in den Papierkorb verschoben werden und bleibt erhalten."), 0,
              QStringLiteral("Hinweis"));
    testhilfe::klicke(&f, QStringLiteral("xpButton3"));
    EXPECT_FALSE(s.offen());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(testhilfe::lies(dokument()), QByteArray("bleibt"));
}

// Without the prepared document there is nothing to file: after the
// message at the start the boxes stay empty and take no typing, the
// archive cannot be changed, "Archivieren" is off; "Abbruch" ends it.
TEST_F(FlinkorTest, OhneDokumentKeineAblage) {
    const Archivort ort = anlegen(QStringLiteral("Rechnung"));
    core::LetzteDB_speichern(ort.dbDatei);
    QFile::remove(dokument());
    testhilfe::UiScript s;
    s.meldung(keinDokument(), 0, QStringLiteral("Kein Dokument"), ui::vbExclamation);
    Flinkor f;
    EXPECT_FALSE(s.offen());
    f.show();
    f.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_GE(f.findChildren<QLineEdit*>().size(), 5);
    auto* archivieren = finde<QPushButton>(&f, QStringLiteral("xpButton4"));
    EXPECT_FALSE(archivieren->isEnabled());
    EXPECT_TRUE(finde<QPushButton>(&f, QStringLiteral("xpButton3"))->isEnabled());
    EXPECT_FALSE(finde<QComboBox>(&f, QStringLiteral("Combo1"))->isEnabled());
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        QLineEdit* b = box(f, i);
        EXPECT_FALSE(b->isEnabled());
        // Clicked and typed into, with "x" (today in a date box) and digits:
        // the keys go wherever the focus is, never into the box.
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_NE(f.focusWidget(), b);
        QTest::keyClicks(f.focusWidget() ? f.focusWidget() : static_cast<QWidget*>(&f), QStringLiteral("x12"));
        EXPECT_EQ(b->text().toStdString(), "");
    }
    EXPECT_FALSE(finde<QPlainTextEdit>(&f, QStringLiteral("Text2"))->isEnabled());
    testhilfe::klicke(&f, QStringLiteral("xpButton4"));
    EXPECT_TRUE(f.isVisible());
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(box(f, i)->text().toStdString(), "") << i;
    EXPECT_TRUE(zeilen(ort).isEmpty());
    testhilfe::klicke(&f, QStringLiteral("xpButton3"));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(s.meldungen().size(), 1u);
}

// The setting may name any path: only a regular file of the user who runs
// Flinkor is filed or deleted; a link (to a file that is the user's, even)
// and another user's file stay as they are, and nothing is written.
TEST_F(FlinkorTest, NurEineGewoehnlicheEigeneDateiWirdArchiviertOderGeloescht) {
    const Archivort ort = anlegen(QStringLiteral("Rechnung"));
    core::LetzteDB_speichern(ort.dbDatei);
    const QString ziel = inst_.datei(QStringLiteral("wichtig.txt"));
    struct Fall {
        const char* name;
        std::function<void()> vorbereiten;
    };
    std::vector<Fall> faelle = {{"Verknüpfung", [&] {
                                     testhilfe::schreibe(ziel, "nicht meins zu archivieren");
                                     QDir().mkpath(inst_.datei(QStringLiteral("temp")));
                                     QFile::remove(dokument());
                                     ASSERT_TRUE(QFile::link(ziel, dokument()));
                                 }}};
    // Another user's file can only be made by root.
    if (::geteuid() == 0)
        faelle.push_back({"fremder Besitzer", [&] {
                              dokumentAnlegen("fremd");
                              ASSERT_EQ(::chown(QFile::encodeName(dokument()).constData(), 65534, 65534), 0);
                          }});
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        fall.vorbereiten();
        const QByteArray vorher = testhilfe::lies(dokument());
        Flinkor f;
        f.show();
        box(f, 1)->setText(QStringLiteral("Müller"));
        {
            testhilfe::UiScript s;
            s.meldung(QStringLiteral("ist keine gewöhnliche Datei"), 0, QStringLiteral("Fehler"));
            testhilfe::klicke(&f, QStringLiteral("xpButton4"));
            EXPECT_FALSE(s.offen());
            testhilfe::klicke(&f, QStringLiteral("xpButton3"));
        }
        EXPECT_TRUE(zeilen(ort).isEmpty());
        EXPECT_TRUE(QFileInfo(dokument()).isSymLink() || QFileInfo(dokument()).isFile());
        EXPECT_EQ(testhilfe::lies(dokument()), vorher);
        QFile::remove(dokument());
    }
    EXPECT_EQ(testhilfe::lies(ziel), QByteArray("nicht meins zu archivieren"));
}

// A document that comes under the prepared name while the first is filed is
// not the filed one: it stays for the next run.
TEST_F(FlinkorTest, ErsetztesDokumentBleibt) {
    struct MitAktion : testhilfe::UiScript {
        std::function<void()> vorher;
        int messageBox(const ui::Meldung& m) override {
            if (vorher) std::exchange(vorher, {})();
            return UiScript::messageBox(m);
        }
    };
    const Archivort ort = anlegen(QStringLiteral("Rechnung"));
    core::LetzteDB_speichern(ort.dbDatei);
    dokumentAnlegen("das erste");
    Flinkor f;
    f.show();
    box(f, 1)->setText(QStringLiteral("Müller"));
    MitAktion s;
    s.vorher = [&] {
        const QString neu = dokument() + QStringLiteral(".neu");
        testhilfe::schreibe(neu, "das zweite");
        ASSERT_EQ(::rename(QFile::encodeName(neu).constData(), QFile::encodeName(dokument()).constData()), 0);
    };
    // The filed document is gone before the message shows; a new one put in
    // its place meanwhile stays.
    s.meldung(QStringLiteral("Das Dokument wurde erfolgreich archiviert."), 0, QStringLiteral("Erfolgsmeldung"));
    testhilfe::klicke(&f, QStringLiteral("xpButton4"));
    EXPECT_FALSE(s.offen());
    const QStringList z = zeilen(ort);
    ASSERT_EQ(z.size(), 1);
    const long docId = z[0].section(QLatin1Char('|'), -1).toLong();
    EXPECT_EQ(Dokumente_lesen(ort, kKennwort, docId).value(0).bilder, QByteArray("das erste"));
    EXPECT_EQ(testhilfe::lies(dokument()), QByteArray("das zweite"));
}

// A key that does not open the files is said, not passed over in silence.
TEST_F(FlinkorTest, FalschesArchivkennwortMeldetSich) {
    const Archivort ort = anlegen(QStringLiteral("Rechnung"));
    // An archive of another installation, with a key of its own.
    Archivanlage a;
    a.ort = inst_.datei(QStringLiteral("Archive"));
    a.name = QStringLiteral("Fremd");
    a.felder = {{QStringLiteral("Kunde"), QStringLiteral("Text"), 30}};
    {
        testhilfe::Programmordner anderes;
        core::Installation i;
        i.archivkennwort = QStringLiteral("ein anderes Kennwort");
        i.standardbenutzer = QStringLiteral("ADMIN");
        ASSERT_TRUE(core::schreibeInstallation(i));
        core::Verwaltung_erstellen(core::verwaltungMdb(), i);
        Archiv_anlegen(a, i.archivkennwort, core::verwaltungMdb());
    }
    Registrierung_anfuegen(core::verwaltungMdb(), kKennwort, archivOrdner(a.ort, a.name), QStringLiteral("FREMD"),
                           QStringLiteral("Normal"));
    core::LetzteDB_speichern(ort.dbDatei);
    {
        Flinkor f;
        testhilfe::UiScript s;
        s.meldung(QStringLiteral("kann mit dem Archivkennwort dieser Installation nicht geöffnet werden"), 0,
                  QStringLiteral("Fehler"));
        waehle(f, QStringLiteral("FREMD"));
        EXPECT_FALSE(s.offen());
        EXPECT_EQ(f.anzahlText1(), 1);
    }
    // The installation's own key is wrong: the registry itself does not open.
    core::Installation falsch = core::ladeInstallation();
    falsch.archivkennwort = QStringLiteral("falsch");
    ASSERT_TRUE(core::schreibeInstallation(falsch));
    testhilfe::UiScript s;
    s.meldung(QStringLiteral("Verwaltung.mdb kann mit dem Archivkennwort dieser Installation nicht geöffnet werden"), 0,
              QStringLiteral("Fehler"));
    Flinkor f;
    EXPECT_FALSE(s.offen());
    EXPECT_EQ(finde<QComboBox>(&f, QStringLiteral("Combo1"))->count(), 0);
}

// The archive restored at the start has a namesake in the list: leaving the
// list does not pick the namesake.
TEST_F(FlinkorTest, GleichnamigesArchivDerListeWirdNichtGewaehlt) {
    const QList<Feld> felder = {{QStringLiteral("Lieferant"), dao::dbText, 50}};
    const QString gelistet = archivMitFeldern(QStringLiteral("RECHNUNG"), felder);
    const QString zuletzt = archivMitFeldern(QStringLiteral("RECHNUNG"), felder, QStringLiteral("Zweitplatte"));
    Registrierung_anfuegen(core::verwaltungMdb(), kKennwort, QFileInfo(gelistet).path(), QStringLiteral("RECHNUNG"),
                           QStringLiteral("Normal"));
    core::LetzteDB_speichern(zuletzt);
    dokumentAnlegen();
    Flinkor f;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClicks(box(f, 1), QStringLiteral("Flink GmbH"));
    QTest::mouseClick(finde<QComboBox>(&f, QStringLiteral("Combo1"))->lineEdit(), Qt::LeftButton);
    testhilfe::UiScript s;
    s.meldung(QStringLiteral("Das Dokument wurde erfolgreich archiviert."));
    QTest::mouseClick(finde<QWidget>(&f, QStringLiteral("xpButton4")), Qt::LeftButton);
    EXPECT_FALSE(s.offen());
    EXPECT_EQ(spalten(zuletzt, {QStringLiteral("Lieferant")}).join(QLatin1Char('\n')).toStdString(), "'Flink GmbH'");
    EXPECT_TRUE(spalten(gelistet, {QStringLiteral("Lieferant")}).isEmpty());
}

TEST_F(FlinkorTest, BearbeitungstastenOhneMeldung) {
    const QString datei = archivMitFeldern(QStringLiteral("TASTEN"), {{QStringLiteral("I"), dao::dbInteger},
                                                                      {QStringLiteral("L"), dao::dbLong},
                                                                      {QStringLiteral("W"), dao::dbCurrency},
                                                                      {QStringLiteral("D"), dao::dbDate},
                                                                      {QStringLiteral("T"), dao::dbText, 10}});
    core::LetzteDB_speichern(datei);
    Flinkor f;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    testhilfe::UiScript s;  // no message may come
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(quickarchive::globFeldtypen[static_cast<size_t>(i)].toStdString());
        QLineEdit* b = box(f, i);
        b->setFocus();
        b->setText(QStringLiteral("12"));
        b->setCursorPosition(0);
        QTest::keyClick(b, Qt::Key_Delete);
        EXPECT_EQ(b->text(), QStringLiteral("2"));
        QTest::keyClick(b, Qt::Key_End);
        QTest::keyClick(b, Qt::Key_Backspace);
        EXPECT_EQ(b->text(), QString());
        // The Ctrl editing keys: select all, copy, cut, paste, undo.
        b->setText(QStringLiteral("34"));
        QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(b->selectedText(), QStringLiteral("34"));
        QTest::keyClick(b, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(b, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(b->text(), QString());
        QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(b->text(), QStringLiteral("3434"));
        QTest::keyClick(b, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(b->text(), QStringLiteral("34"));
        b->clear();
        QTest::keyClick(b, Qt::Key_Tab);
        EXPECT_TRUE(box(f, i + 1)->hasFocus());
        QTest::keyClick(box(f, i + 1), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(b->hasFocus());
    }

    // A currency box is formatted when the user leaves it, by Tab or by a
    // click, not while another window has the focus.
    QLineEdit* w = box(f, 3);
    w->setFocus();
    QTest::keyClicks(w, QStringLiteral("1234,5"));
    QWidget anderes;
    anderes.show();
    anderes.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&anderes));
    EXPECT_EQ(w->text(), QStringLiteral("1234,5"));
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_TRUE(w->hasFocus());
    QTest::keyClick(w, Qt::Key_Tab);
    EXPECT_EQ(w->text(), QStringLiteral("1.234,50"));
    w->setFocus();
    w->setText(QStringLiteral("5,5"));
    QTest::mouseClick(box(f, 5), Qt::LeftButton);
    EXPECT_TRUE(box(f, 5)->hasFocus());
    EXPECT_EQ(w->text(), QStringLiteral("5,50"));
    EXPECT_TRUE(s.meldungen().empty());
}

TEST_F(FlinkorTest, PlatzUndGroesseBleibenUeberDreiStarts) {
    const QStringList schluessel = {QStringLiteral("WS"), QStringLiteral("Left"), QStringLiteral("Top"),
                                    QStringLiteral("Width"), QStringLiteral("Height")};
    const QStringList werte = {QStringLiteral(" 0"), QStringLiteral(" 1500"), QStringLiteral(" 1200"),
                               QStringLiteral(" 9000"), QStringLiteral(" 7500")};
    for (int i = 0; i < schluessel.size(); ++i)
        platform::profile::WritePrivateProfileString(QStringLiteral("Flinkor"), schluessel[i], werte[i],
                                                     core::archivIni());
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        Flinkor f;
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        EXPECT_EQ(f.frameGeometry(), QRect(100, 80, 600, 500));
        f.close();
        for (int i = 0; i < schluessel.size(); ++i)
            EXPECT_EQ(platform::profile::GetPrivateProfileString(QStringLiteral("Flinkor"), schluessel[i],
                                                                 QStringLiteral("Nix"), core::archivIni()),
                      werte[i].trimmed())
                << schluessel[i].toStdString();
    }
}

// A hand-edited placement never makes the window larger than the screen nor
// puts it off it; without a stored one the window opens at its design size.
TEST_F(FlinkorTest, PlatzBleibtAufDemBildschirm) {
    const QRect frei = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize normal(600, 500);
    struct Fall {
        const char* name;
        QStringList werte;  // WS, Left, Top, Width, Height; empty: none stored
        QRect erwartet;
    };
    const Fall faelle[] = {
        // Nothing stored: centred on the screen, not where the window manager drops it.
        {"erster Start", {}, QRect(frei.center() - QPoint(566 / 2, 452 / 2), QSize(566, 452))},
        {"riesig",
         {QStringLiteral(" 0"), QStringLiteral(" 0"), QStringLiteral(" 0"), QStringLiteral(" 999999999"),
          QStringLiteral(" 999999999")},
         frei},
        {"rechts unten draußen",
         {QStringLiteral(" 0"), QStringLiteral(" 999999999"), QStringLiteral(" 999999999"), QStringLiteral(" 9000"),
          QStringLiteral(" 7500")},
         QRect(frei.right() + 1 - normal.width(), frei.bottom() + 1 - normal.height(), normal.width(),
               normal.height())},
        {"links oben draußen",
         {QStringLiteral(" 0"), QStringLiteral("-999999999"), QStringLiteral("-999999999"), QStringLiteral(" 9000"),
          QStringLiteral(" 7500")},
         QRect(frei.topLeft(), normal)},
    };
    const QStringList schluessel = {QStringLiteral("WS"), QStringLiteral("Left"), QStringLiteral("Top"),
                                    QStringLiteral("Width"), QStringLiteral("Height")};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        for (int i = 0; i < schluessel.size(); ++i) {
            if (fall.werte.isEmpty())
                platform::profile::DeleteProfileKey(QStringLiteral("Flinkor"), schluessel[i], core::archivIni());
            else
                platform::profile::WritePrivateProfileString(QStringLiteral("Flinkor"), schluessel[i], fall.werte[i],
                                                             core::archivIni());
        }
        const long vorher = testhilfe::spitzenspeicherKb();
        Flinkor f;
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        EXPECT_EQ(f.frameGeometry(), fall.erwartet);
        EXPECT_LT(testhilfe::spitzenspeicherKb() - vorher, 100 * 1024);
        f.close();
    }
}

// A last archive that does not open is named at the start; Flinkor starts
// without it, and closing then removes LastDB instead of writing it again.
TEST_F(FlinkorTest, KaputtesLetztesArchivWirdGenannt) {
    const Archivort ort = anlegen(QStringLiteral("Rechnung"));
    const QString kaputt = inst_.datei(QStringLiteral("Kaputt/KAPUTT.mdb"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kaputt).path()));
    struct Fall {
        const char* name;
        std::optional<QByteArray> inhalt;  // none: the file is missing
    };
    const Fall faelle[] = {
        {"fehlt", std::nullopt},
        {"leer", QByteArray()},
        {"abgeschnitten", testhilfe::lies(ort.dbDatei).left(4096)},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        QFile::remove(kaputt);
        if (fall.inhalt) testhilfe::schreibe(kaputt, *fall.inhalt);
        core::LetzteDB_speichern(kaputt);
        testhilfe::UiScript s;
        s.meldung(QStringLiteral("Die zuletzt verwendete Datenbank ") + kaputt +
                      QStringLiteral(" kann nicht geöffnet werden."),
                  0, QStringLiteral("Hinweis"), ui::vbExclamation);
        Flinkor f;
        f.show();
        EXPECT_FALSE(s.offen());
        EXPECT_FALSE(f.dbAuswahl);
        EXPECT_EQ(f.anzahlText1(), 1);
        EXPECT_EQ(comboText(f), QStringLiteral("Bitte Datenbank auswählen"));
        f.close();
        EXPECT_FALSE(testhilfe::lies(core::archivIni()).contains("LastDB"));
    }
}

// The prepared document is named by a full path only: a relative one would
// be found in whatever folder Flinkor was started from.
TEST_F(FlinkorTest, RelativerDokumentpfadWirdAbgelehnt) {
    const Archivort ort = anlegen(QStringLiteral("Rechnung"));
    core::LetzteDB_speichern(ort.dbDatei);
    const QString vorher = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(inst_.pfad()));
    dokumentAnlegen();
    ASSERT_TRUE(platform::profile::WritePrivateProfileString(QStringLiteral("Flinkor"), QStringLiteral("Archivdatei"),
                                                             QStringLiteral("temp/Archivdatei.doc"),
                                                             core::archivIni()));
    const QString meldung = QStringLiteral(
        "Der Pfad des vorbereiteten Dokuments \"temp/Archivdatei.doc\" ist kein "
        "vollständiger Pfad.");
    Flinkor f;
    f.show();
    box(f, 1)->setText(QStringLiteral("Müller"));
    testhilfe::UiScript s;
    s.meldung(meldung, 0, QStringLiteral("Fehler")).meldung(meldung, 0, QStringLiteral("Fehler"));
    testhilfe::klicke(&f, QStringLiteral("xpButton4"));
    EXPECT_TRUE(f.isVisible());
    testhilfe::klicke(&f, QStringLiteral("xpButton3"));
    EXPECT_FALSE(s.offen());
    QDir::setCurrent(vorher);
    EXPECT_TRUE(zeilen(ort).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dokument()));
    EXPECT_FALSE(QFileInfo::exists(papierkorbBasis()));
}

TEST_F(FlinkorTest, WiederhergestelltesMailarchivWirdAbgelehnt) {
    const Archivort post = anlegen(QStringLiteral("Post"), false, true);
    core::LetzteDB_speichern(post.dbDatei);
    dokumentAnlegen();
    {
        testhilfe::UiScript s;
        s.meldung(QStringLiteral("Bei der ausgewählten Datenbank handelt es sich um ein Mailarchiv.\r\n"
                                 "Bei Mailarchiven können keine Daten erfasst werden."),
                  0, QStringLiteral("Hinweis"), ui::vbExclamation);
        s.meldung(QStringLiteral("Bitte erst eine Datenbank auswählen und Indexbegriffe eingeben!"), 0,
                  QStringLiteral("Fehler"));
        Flinkor f;
        f.show();
        EXPECT_FALSE(f.dbAuswahl);
        EXPECT_EQ(f.anzahlText1(), 1);
        EXPECT_EQ(comboText(f), QStringLiteral("Bitte Datenbank auswählen"));
        testhilfe::klicke(&f, QStringLiteral("xpButton4"));
        EXPECT_FALSE(s.offen());
        f.close();
    }
    EXPECT_TRUE(zeilen(post).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dokument()));
    // Nothing was restored, so the next start asks for an archive again.
    QString letzte = QStringLiteral("unverändert");
    quickarchive::LetzteDB_laden(letzte);
    EXPECT_EQ(letzte, QString());
}

}  // namespace
