// After each structure change of an encrypted archive the capture form,
// the search mask and Flinkor build their boxes in the table's new order,
// with the new text lengths.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "archives/Fensteranmeldung.h"
#include "archives/Struktur.h"
#include "capture/Erfassungsumgebung.h"
#include "quickarchive/Flinkor.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchen.h"
#include "support/Flinkordokument.h"

namespace {

using namespace erfassungstest;
// Captions whose boxes are compared with their length. Nummer, Datum and Notizen are missing here
// on purpose, so they appear as bare captions.
const QStringList kText = {QStringLiteral("Betreff"), QStringLiteral("Kunde")};
using testhilfe::finde;

// The captions Label1(1), Label1(2) ... in order; a text field's caption
// with the maximum length of its box ("Betreff 30").
QStringList boxen(QWidget* w, const QStringList& textfelder) {
    QStringList r;
    for (int i = 1;; ++i) {
        auto* l = w->findChild<QLabel*>(QStringLiteral("Label1(%1)").arg(i));
        // The numbering has no gaps, so the first number without a label ends the list.
        if (!l) break;
        auto* t = w->findChild<QLineEdit*>(QStringLiteral("Text1(%1)").arg(i));
        // Label and box belong together by their number. Where a text field has no QLineEdit, the
        // bare caption is returned and the comparison fails instead of reading through a null
        // pointer.
        r << (t && textfelder.contains(l->text()) ? l->text() + QLatin1Char(' ') + QString::number(t->maxLength())
                                                  : l->text());
    }
    return r;
}

// Reads the same archive through three windows and changes its structure in between. Each helper
// opens its window afresh, takes the boxes and lets go of the window again, since a window still
// holding the archive would make the next change fail.
class Strukturweg : public Umgebung {
protected:
    // The structure before the first change; the string anfang in the test repeats it. Only the
    // text field has a length.
    QList<Feld> felder() const override {
        return {{"Betreff", dao::dbText, 30}, {"Nummer", dao::dbLong}, {"Datum", dao::dbDate}};
    }
    void SetUp() override {
        Umgebung::SetUp();
        search::Fenster_anmelden();
        core::globBenutzerDBs = QStringLiteral("TESTARCHIV\r\n");
    }
    // The three windows, each opened on the archive and closed again.
    QStringList erfassung() {
        testhilfe::UiScript ui;
        capture::Bildanzeige* form = oeffnen();
        // An empty list stands for a window that didn't open; it differs from every expected list,
        // so the step fails without ending the test.
        if (!form) return {};
        const QStringList r = boxen(form, kText);
        QWidget* sub = form->parentWidget();
        sub->close();
        // Deleted directly and not by a posted event, so the form is gone before the next window
        // or structure change touches the archive.
        delete sub;
        return r;
    }
    QStringList suche() {
        testhilfe::UiScript ui;
        if (!core::Fenster_oeffnen(QStringLiteral("Suchen")) || !search::Suchen_offen()) return {};
        search::Suchen* s = search::Suchen_offen();
        const QStringList r = boxen(s, kText);
        s->entladen();
        QCoreApplication::processEvents();
        return r;
    }
    static QStringList flinkor() {
        // The document is laid out before the Flinkor window is built. The window is a local
        // object and goes when the function returns.
        testhilfe::flinkorDokumentAnlegen();
        testhilfe::UiScript ui;
        quickarchive::Flinkor f;
        // The combo box is driven by position, so the archive's place in dbNamen is looked up
        // first.
        f.Combo1_Click(static_cast<int>(f.dbNamen.indexOf(QStringLiteral("TESTARCHIV"))));
        return boxen(&f, kText);
    }
    void aendern(const std::function<void(dao::Database&)>& aenderung) {
        // Struktur_aendern opens the archive with the key and passes the database to the change;
        // the test's lambdas never open it themselves.
        archives::Struktur_aendern(core::globDBDatei, kKennwort, this, aenderung);
    }
};

TEST_F(Strukturweg, BoxenFolgenDerNeuenReihenfolge) {
    const QString kTab = QStringLiteral("Archivdaten");
    const QString anfang = QStringLiteral("Betreff 30|Nummer|Datum");
    struct Schritt {
        const char* name;
        std::function<void(dao::Database&)> aenderung;
        QString erwartet;  // user fields as "caption length", the notes follow
    };
    // Each step builds on the one before, so the order can't be changed freely. Betreff goes from
    // 30 to 60 and then to 12, and Kunde, added last with length 40, moves to position 0 and so
    // stands before Betreff.
    const std::vector<Schritt> schritte = {
        {"vorher", {}, anfang},
        {"Feld angefügt",
         [](dao::Database& db) { archives::Feld_einfuegen(db, QStringLiteral("Kunde"), QStringLiteral("Text"), 40); },
         QStringLiteral("Betreff 30|Nummer|Datum|Kunde 40")},
        {"verlängert",
         [&](dao::Database& db) { archives::Feldgroesse_aendern(db, kTab, QStringLiteral("Betreff"), 60); },
         QStringLiteral("Betreff 60|Nummer|Datum|Kunde 40")},
        {"gekürzt", [&](dao::Database& db) { archives::Feldgroesse_aendern(db, kTab, QStringLiteral("Betreff"), 12); },
         QStringLiteral("Betreff 12|Nummer|Datum|Kunde 40")},
        {"verschoben", [](dao::Database& db) { archives::Feld_verschieben(db, QStringLiteral("Kunde"), 0); },
         QStringLiteral("Kunde 40|Betreff 12|Nummer|Datum")},
        {"gelöscht", [](dao::Database& db) { archives::Feld_loeschen(db, QStringLiteral("Nummer")); },
         QStringLiteral("Kunde 40|Betreff 12|Datum")},
    };
    for (const Schritt& s : schritte) {
        SCOPED_TRACE(s.name);
        // The first step holds an empty function, which tests as false: it checks the untouched
        // archive.
        if (s.aenderung) aendern(s.aenderung);
        // Notizen closes every list, without a length because it isn't in kText.
        const QStringList erwartet = s.erwartet.split(QLatin1Char('|')) << QStringLiteral("Notizen");
        EXPECT_EQ(erfassung(), erwartet);
        EXPECT_EQ(suche(), erwartet);
        EXPECT_EQ(flinkor(), erwartet);
    }
}

// While another window holds the archive open, a change is refused before
// it begins: that window would find its columns moved under it.
TEST_F(Strukturweg, OffeneErfassungVerhindertDieAenderung) {
    testhilfe::UiScript ui;
    // The form stays open on purpose for the rest of the test; it is what holds the archive.
    ASSERT_NE(oeffnen(), nullptr);
    EXPECT_EQ(testhilfe::fehlerVon([&] {
                  aendern([](dao::Database& db) {
                      archives::Feld_einfuegen(db, QStringLiteral("Kunde"), QStringLiteral("Zahl"), 0);
                  });
              }),
              dao::err::FileInUse);
}

// The Administration and Hilfsmittel items open the windows registered
// under their names; the statistics window once, as a child window.
TEST_F(Strukturweg, MenuepunkteOeffnenDieFenster) {
    // SetUp registers only the search windows in addition to the base class, so the archive
    // windows are added here.
    archives::Fenster_anmelden();
    // Program-wide, so the last line of the test takes the right back.
    core::globRechtAdministrator = true;
    auto* mdi = mainwindow::frmMDI_instanz();
    for (const char* name : {"frmDBChange", "frmDBChange2"}) {
        SCOPED_TRACE(name);
        testhilfe::UiScript ui;
        QString titel;
        ui.dialog(QString::fromLatin1(name), [&](QDialog& d) {
            // The title is read while the dialog is open; after trigger() returns there is no
            // dialog left to ask.
            titel = d.windowTitle();
            finde<QPushButton>(&d, QStringLiteral("xpButton2"))->click();
        });
        // string_view compares the characters; == on two char pointers would compare addresses.
        // admin(5) belongs to frmDBChange and admin(9) to frmDBChange2.
        finde<QAction>(mdi, QString::fromLatin1(std::string_view(name) == "frmDBChange" ? "admin(5)" : "admin(9)"))
            ->trigger();
        EXPECT_FALSE(ui.offen());
        EXPECT_FALSE(titel.isEmpty());
    }
    // Builds the list anew at each call, because the test asks once after opening and once after
    // closing.
    auto statistik = [&] {
        QList<QMdiSubWindow*> r;
        for (QMdiSubWindow* s : mdi->mdiArea()->subWindowList())
            if (s->widget() && s->widget()->objectName() == QLatin1String("StatistikForm")) r << s;
        return r;
    };
    // Triggered twice on purpose: the second time must not add another window.
    finde<QAction>(mdi, QStringLiteral("statistik(1)"))->trigger();
    finde<QAction>(mdi, QStringLiteral("statistik(1)"))->trigger();
    ASSERT_EQ(statistik().size(), 1);
    EXPECT_EQ(statistik().first()->windowTitle(), QStringLiteral("Statistik"));
    finde<QPushButton>(statistik().first(), QStringLiteral("xpButton1"))->click();
    QCoreApplication::processEvents();
    // Closing may only post the deletion, so it is carried out here before the area is checked for
    // being empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(statistik().isEmpty());
    core::globRechtAdministrator = false;
}

}  // namespace
