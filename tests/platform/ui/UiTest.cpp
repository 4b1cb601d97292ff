/*
 * Checks the message, input, file and form dialogs without a user. In most tests a UiScript stands
 * in for the screen: the answers are queued first, then the call under test takes them and returns
 * at once, and afterwards the script's record shows what would have been displayed. An expectation
 * left open, or a message nobody expected, fails the test by itself. The title width test opens a
 * real message box instead, and the last two tests read back what the logs wrote to disk. Backend
 * and environment are shared by the process, so a test that changes them puts them back.
 */
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"
#include "support/TestSupport.h"

using namespace platform::ui;
using testhilfe::UiScript;

TEST(Ui, MeldungWirdMitTextTitelUndSymbolAufgezeichnet) {
    UiScript script;
    // The expected text is only the beginning of the one shown below, and that is enough for a
    // match. The answer, the title and the symbol follow it.
    script.meldung(QStringLiteral("Zeile 1"), vbNo, QStringLiteral("Wichtige Frage"), vbQuestion);
    // Override cursors form a stack. Two are set so that a message box which takes off just one
    // would still leave a wait cursor behind and be caught by the check for nullptr.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int r = MsgBox(QStringLiteral("Zeile 1\r\nZeile 2"), vbYesNo + vbQuestion + vbDefaultButton2,
                         QStringLiteral("Wichtige Frage"));
    EXPECT_EQ(r, vbNo);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(script.meldungen().size(), 1u);
    // The single style value comes apart again in the record: symbol, set of buttons and default
    // button are each found separately. The second of Yes and No is No.
    const Meldung& m = script.meldungen()[0];
    EXPECT_EQ(m.text, QStringLiteral("Zeile 1\r\nZeile 2"));
    EXPECT_EQ(m.titel, QStringLiteral("Wichtige Frage"));
    EXPECT_EQ(m.icon, vbQuestion);
    EXPECT_EQ(m.buttons, vbYesNo);
    EXPECT_EQ(m.standardAntwort(), vbNo);
}

TEST(Ui, StandardknopfUndStandardtitel) {
    struct Fall {
        int style;
        int antwort;
    };
    // The default button picks the answer by its place in the set: the third of Yes, No and Cancel
    // is Cancel, and without a default given it is the first. The last row asks for a second
    // button where there is just one, and gets OK.
    const Fall faelle[] = {{vbOKOnly, vbOK},
                           {vbYesNo, vbYes},
                           {vbYesNo + vbDefaultButton2, vbNo},
                           {vbYesNoCancel + vbDefaultButton3, vbCancel},
                           {vbRetryCancel, vbRetry},
                           {vbOKCancel + vbDefaultButton2, vbCancel},
                           {vbOKOnly + vbDefaultButton2, vbOK}};
    for (const Fall& f : faelle) {
        // A script of its own for each row, so that meldungen()[0] is this row's box.
        UiScript script;
        // No answer is named here, so the script replies with the box's default button.
        script.meldung(QStringLiteral("x"));
        EXPECT_EQ(MsgBox(QStringLiteral("x"), f.style), f.antwort) << f.style;
        // MsgBox was called without a title, so the program's name stands in.
        EXPECT_EQ(script.meldungen()[0].titel, QStringLiteral("Belegarium"));
    }
}

TEST(Ui, UnerwarteteMeldungLaesstDenTestScheitern) {
    // The macro catches the failure and demands exactly one whose text contains the last argument.
    // The script is created inside the block so that its destructor, too, runs where failures are
    // caught.
    EXPECT_NONFATAL_FAILURE(
        {
            UiScript script;
            MsgBox(QStringLiteral("Niemand fragt danach"));
        },
        "Niemand fragt danach");
    // No box is shown at all here; the open expectation can only be reported when the script goes
    // out of scope at the end of the block.
    EXPECT_NONFATAL_FAILURE(
        {
            UiScript script;
            script.meldung(QStringLiteral("kommt nie"));
        },
        "kommt nie");
    // The wrong message is the one failure allowed. The expectation "Erwartet", which stays unmet,
    // must not add a second one.
    EXPECT_NONFATAL_FAILURE(
        {
            UiScript script;
            script.meldung(QStringLiteral("Erwartet"));
            MsgBox(QStringLiteral("Etwas anderes"));
        },
        "Etwas anderes");
}

TEST(Ui, EingabeUndDateidialog) {
    UiScript script;
    // Answers are used up in the order they were queued. An input of nullopt stands for Cancel,
    // which callers can so tell from an empty entry.
    script.eingabe(QStringLiteral("Müller"))
        .eingabe(std::nullopt)
        .datei({QStringLiteral("/tmp/a.tif")}, 1)
        .dateiAbbrechen();
    EXPECT_EQ(InputBox(QStringLiteral("Name?")), std::optional<QString>(QStringLiteral("Müller")));
    EXPECT_EQ(InputBox(QStringLiteral("Name?")), std::nullopt);
    DateiDialog d;
    d.titel = QStringLiteral("Datei öffnen");
    d.filter = {QStringLiteral("Bilder (*.jpg)"), QStringLiteral("TIFF (*.tif)")};
    // The result carries the scripted file and filter index back unchanged.
    auto r = zeigeDateiDialog(d);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.dateien, QStringList{QStringLiteral("/tmp/a.tif")});
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_FALSE(zeigeDateiDialog(d).ok);
    // The cancelled dialog is recorded like the answered one.
    EXPECT_EQ(script.dateiDialoge().size(), 2u);
    EXPECT_EQ(script.dateiDialoge()[0].titel, QStringLiteral("Datei öffnen"));
}

TEST(Ui, ModalesFormularWirdUeberSeineSteuerelementeBedient) {
    QDialog dlg;
    // The script finds the form by this object name, and the click and typing helpers find the
    // controls by theirs.
    dlg.setObjectName(QStringLiteral("frmTest"));
    auto* text = new QLineEdit(&dlg);
    text->setObjectName(QStringLiteral("Text1"));
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setObjectName(QStringLiteral("cmdOK"));
    // The form accepts only with text in the field; otherwise it shows a message and stays open,
    // which the script below goes through in one visit.
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&] {
        if (text->text().isEmpty())
            MsgBox(QStringLiteral("Bitte etwas eingeben."), vbExclamation, QStringLiteral("Hinweis"));
        else
            dlg.accept();
    });
    // A layout created with the dialog as its parent installs itself there, so dlg.layout() below
    // is this one.
    new QVBoxLayout(&dlg);
    dlg.layout()->addWidget(text);
    dlg.layout()->addWidget(ok);

    UiScript script;
    // The steps run while zeigeModal has the form open. The first click opens the message from
    // within this step, and only after its answer does the typing go on; the second click then
    // closes the form.
    script.dialog(QStringLiteral("frmTest"), [](QDialog& d) {
        testhilfe::klicke(&d, QStringLiteral("cmdOK"));  // empty: a message, the form stays
        testhilfe::tippe(&d, QStringLiteral("Text1"), QStringLiteral("Beleg"));
        testhilfe::klicke(&d, QStringLiteral("cmdOK"));
    });
    // Queued after the dialog's steps but still before zeigeModal, which is early enough: the
    // message appears only once the form runs.
    script.meldung(QStringLiteral("Bitte etwas eingeben."), 0, QStringLiteral("Hinweis"), vbExclamation);
    EXPECT_EQ(zeigeModal(dlg), QDialog::Accepted);
    EXPECT_EQ(text->text(), QStringLiteral("Beleg"));
}

// A short message under a longer title: the real box is as wide as the
// caption bar needs for the whole title beside its picture, its three
// buttons and their gaps (the window manager cut "Audio Mixer - Error" to
// "Audio M… r - Error").
TEST(Ui, KurzeMeldungZeigtIhrenTitelGanz) {
    const QString titel[] = {QStringLiteral("Audio Mixer - Error"), QStringLiteral("Erfolgsmeldung"),
                             QStringLiteral("Ein recht langer Titel über einer ganz kurzen Meldung")};
    // The width is measured in bold, the wider case, so that a caption drawn in bold fits as well.
    QFont fett = QApplication::font();
    fett.setBold(true);
    // A caption button is taken to be as wide as the title bar is high. Six such widths are asked
    // for beside the title: four for the picture and the three buttons, two for the gaps. At a
    // height of 24 pixels that makes 144.
    const int knopf = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    for (const QString& t : titel) {
        SCOPED_TRACE(t.toStdString());
        // Stays 0 if the timer finds no message box, and the comparison at the end then fails too.
        int breite = 0;
        // Has to be set up before MsgBox, which blocks until the box closes; the timer fires in
        // the box's own event loop. No UiScript exists in this test, so the box is a real one.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Read while the box is still shown; done() then ends it and lets MsgBox return.
            breite = box->width();
            box->done(0);
        });
        platform::ui::MsgBox(QStringLiteral("OK."), platform::ui::vbCritical, t);
        EXPECT_GE(breite, QFontMetrics(fett).horizontalAdvance(t) + 6 * knopf);
    }
}

TEST(Ui, Twips) {
    // There are 1440 twips to the inch, which at 96 pixels per inch makes 15 for one pixel: 1500 /
    // 15 = 100.
    EXPECT_EQ(twipsZuPixel(1500), 100);
    EXPECT_EQ(pixelZuTwips(100), 1500);
}

// The message log writes every box as one line and answers it with its
// default button; a secret part of a text never reaches the file.
TEST(Ui, ProtokollSchreibtGeheimesNicht) {
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("meldungen.txt"));
    // The test opens the file itself and hands over only the descriptor, which it also closes
    // again before reading.
    const int fd = ::open(QFile::encodeName(datei).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Has no message queued, and would fail the test if one reached it. That it does not shows
    // that the log answers the boxes itself.
    testhilfe::UiScript weiter;
    Protokoll protokoll(weiter, fd);
    // Set after the script was created, so that the log is the backend MsgBox talks to.
    setBackend(&protokoll);
    // The last argument lists the parts of the text that must not be written down.
    EXPECT_EQ(MsgBox(QStringLiteral("Benutzername:   admin\r\nKennwort       :   Geh3im!"), vbInformation,
                     QStringLiteral("Hilfe"), {QStringLiteral("Geh3im!")}),
              vbOK);
    EXPECT_EQ(MsgBox(QStringLiteral("Weiter?"), vbYesNo | vbDefaultButton2, QStringLiteral("Frage")), vbNo);
    // Put back before protokoll is destroyed at the end of the test, so that the backend does not
    // point to a dead object.
    setBackend(&weiter);
    ::close(fd);
    const QByteArray inhalt = testhilfe::lies(datei);
    // Title and text are parted by a tab, and the line break inside the text is written as visible
    // escapes, which keeps one box on one line. The mask has eight stars for a secret of seven
    // characters, so its length is not that of the secret.
    EXPECT_EQ(inhalt, QByteArray("Hilfe\tBenutzername:   admin\\r\\nKennwort       :   ********\n"
                                 "Frage\tWeiter?\n"));
    EXPECT_FALSE(inhalt.contains("Geh3im"));
}

// An error box goes to the log with its number, its title and its own
// wording; a value put into them (a page file, a field's value, an
// attachment's name) stands there as a placeholder, whatever it holds: it is
// never written, so that nothing of a record lies outside the encrypted
// archives. The box itself shows everything.
TEST(Ui, FehlermeldungProtokolliertNummerTitelUndWortlautOhneWerte) {
    const QString p = platform::Meldetext::kPlatzhalter;
    struct Fall {
        const char* was;
        long nummer;
        // An empty title is allowed; box and log then use the program's name.
        platform::Meldetext text, titel;
        QString gezeigt;      // the box's text
        QString imProtokoll;  // after "Fehlermeldung <nummer> angezeigt, "
    };
    using platform::Meldetext;
    // What is logged depends on how a part came into the text. Literal wording stays, a string put
    // in with arg() becomes the placeholder, and a text that is a QString as a whole becomes one
    // placeholder altogether, as in "Text als QString". Values wrapped as Zahl, Programmdatei or
    // Systemfehler are written out. For a Systemfehler the box shows only the number, while the
    // log adds the system's description in brackets. The marker "Qzxmarke" stands in the values so
    // that the written bytes can be searched for it.
    const std::vector<Fall> faelle = {
        {"Name mit Blanks", 32755,
         platform::fehlerMeldung(
             platform::Error(32755, Meldetext("Das Bild %1 ist beschädigt oder kann nicht gelesen werden.")
                                        .arg(QStringLiteral("Qzxmarke kaputt.jpg")))),
         "Fehler",
         QStringLiteral("Es ist folgender Fehler aufgetreten: 32755 - Das Bild Qzxmarke kaputt.jpg ist beschädigt oder "
                        "kann nicht gelesen werden."),
         "Fehler: Es ist folgender Fehler aufgetreten: 32755 - Das Bild " + p +
             " ist beschädigt oder kann nicht gelesen werden."},
        {"in Anführungszeichen, mit Zeilenumbruch",
         3024,
         Meldetext("Datei '%1' nicht gefunden.").arg(QStringLiteral("/srv/archiv/Lieferant \"Qzxmarke\"\n0001.tif")),
         {},
         QStringLiteral("Datei '/srv/archiv/Lieferant \"Qzxmarke\"\n0001.tif' nicht gefunden."),
         "Belegarium: Datei '" + p + "' nicht gefunden."},
        {"Apostroph", 75,
         Meldetext("Der Datensatz wurde gespeichert, die Datei %1 kann aber nicht aus dem Postkorb gelöscht werden.")
             .arg(QStringLiteral("O'Qzxmarke.pdf")),
         "Fehler",
         QStringLiteral("Der Datensatz wurde gespeichert, die Datei O'Qzxmarke.pdf kann aber nicht aus dem Postkorb "
                        "gelöscht werden."),
         "Fehler: Der Datensatz wurde gespeichert, die Datei " + p +
             " kann aber nicht aus dem Postkorb gelöscht werden."},
        {"ohne Anführung, im Titel und zweimal im Text", 3045,
         Meldetext("%1 ist offen; %1 bleibt, wie es ist (%2).")
             .arg(QStringLiteral("Qzxmarke"))
             .arg(platform::Zahl{3045}),
         Meldetext("Fehler bei „%1“").arg(QStringLiteral("Qzxmarke")),
         QStringLiteral("Qzxmarke ist offen; Qzxmarke bleibt, wie es ist (3045)."),
         "Fehler bei „" + p + "“: " + p + " ist offen; " + p + " bleibt, wie es ist (3045)."},
        {"Beschreibung als Text, Titel aus ihr", 3024, "Es ist ein Fehler aufgetreten.",
         platform::Error(3024, QStringLiteral("Datei 'Qzxmarke.mdb' nicht gefunden.")).meldetext(),
         QStringLiteral("Es ist ein Fehler aufgetreten."), p + ": Es ist ein Fehler aufgetreten."},
        {"Text als QString", 5, QStringLiteral("Anhang \u00BBQzxmarke\u00AB nicht gespeichert"), "Fehler",
         QStringLiteral("Anhang \u00BBQzxmarke\u00AB nicht gespeichert"), "Fehler: " + p},
        {"Programmdatei und Systemfehler", 70,
         Meldetext("%1 kann nicht geschrieben werden: %2")
             .arg(platform::Programmdatei{QStringLiteral("/opt/vellura/Archiv.ini")})
             .arg(platform::Systemfehler{EACCES}),
         "Fehler", QStringLiteral("/opt/vellura/Archiv.ini kann nicht geschrieben werden: %1").arg(EACCES),
         QStringLiteral("Fehler: /opt/vellura/Archiv.ini kann nicht geschrieben werden: %1 (%2)")
             .arg(EACCES)
             .arg(QString::fromLocal8Bit(std::strerror(EACCES)))},
    };
    QTemporaryDir zustand;
    const QByteArray alterZustand = qgetenv("XDG_STATE_HOME");
    // Must be set before the log is opened, so that its file lands in the temporary folder and not
    // in the user's own state directory.
    qputenv("XDG_STATE_HOME", QFile::encodeName(zustand.path()));
    const QString log = platform::log::protokollEinrichten(QStringLiteral("Belegarium"));
    // An empty path means that no log file could be set up, and nothing below could be checked.
    ASSERT_FALSE(log.isEmpty());
    {
        UiScript script;
        for (const Fall& f : faelle) {
            // The expected text is the full wording with its values, since the box hides nothing.
            script.meldung(f.gezeigt, vbOK);
            Fehlermeldung(f.nummer, f.text, vbExclamation, f.titel);
        }
        EXPECT_FALSE(script.offen());
        // The loop below indexes the record with the table's positions, so the two must be of
        // equal length.
        ASSERT_EQ(script.meldungen().size(), faelle.size());
        for (size_t i = 0; i < faelle.size(); ++i) {
            EXPECT_EQ(script.meldungen()[i].text, faelle[i].gezeigt) << faelle[i].was;
        }
    }
    // The log is ended before its file is read, so that all the lines are in it.
    platform::log::protokollBeenden();
    qputenv("XDG_STATE_HOME", alterZustand);
    const QByteArray roh = testhilfe::lies(log);
    // The last line ends with a line break too, and the empty part behind it is dropped.
    const QStringList zeilen = QString::fromUtf8(roh).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for each row, although the file name in the second row contains a line break: as a
    // value it is replaced whole and cannot split its entry.
    ASSERT_EQ(zeilen.size(), faelle.size()) << roh.toStdString();
    for (size_t i = 0; i < faelle.size(); ++i) {
        const Fall& f = faelle[i];
        // The start of a line varies from run to run, so only the level is looked for there. From
        // "] belegarium:" on, the line must match to its end, so that nothing can follow the
        // wording.
        EXPECT_TRUE(zeilen[i].contains(QStringLiteral(" warnung [")) &&
                    zeilen[i].endsWith(QStringLiteral("] belegarium: Fehlermeldung %1 angezeigt, ").arg(f.nummer) +
                                       f.imProtokoll))
            << f.was << "\n"
            << zeilen[i].toStdString();
    }
    // Checked in the bytes written, in every case.
    EXPECT_FALSE(roh.contains("Qzx")) << roh.toStdString();
    // This word comes from the same path as the marker in the second row, and shows that the rest
    // of the value was left out as well.
    EXPECT_FALSE(roh.contains("Lieferant")) << roh.toStdString();
}
