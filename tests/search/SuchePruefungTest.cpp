// The mask's inputs through to the SQL text and the hits, the routing of
// every kind of search, the panel's commands after a fill, the cell checks
// of the change mode, quick texts and Enter, failures that must say so, and
// the road from the main window's tool bar through the archive chooser.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "Suchfixture.h"
#include "archives/Registrierung.h"
#include "core/Session.h"
#include "platform/log/Protokoll.h"
#include "search/Suchen.h"
#include "search/Treffer.h"
#include "search/frmVolltext.h"
#include "support/TestSupport.h"

namespace suchtest {
namespace {

using testhilfe::finde;
using testhilfe::klicke;

// These are the visible columns expected of a document list, floating or moved over by "Andocken".
// A search that fills the panel directly is expected to show "Benutzer" after them.
const QStringList kBelegSpalten{"Name", "Betrag", "Belegdatum", "Nummer"};

class SuchePruefung : public Archivtest {
protected:
    // Opens the mask by its registered name and hands back the open instance. A value-returning
    // function cannot use the fatal ASSERT macros, so a failed opening is recorded here and the
    // caller may still get a null pointer; tests that go on to use the mask check for that.
    search::Suchen* maske() {
        EXPECT_TRUE(core::Fenster_oeffnen("Suchen"));
        return search::Suchen_offen();
    }
    // Walks the sub-windows of the work area and takes the first full-text window that is not
    // hidden. A hidden one counts as closed, even if it still sits in the sub-window list; with
    // none left the result is null, which is how the tests see that a search closed its window.
    search::frmVolltext* offenesVolltextfenster() {
        for (QMdiSubWindow* w : mdi->mdiArea()->subWindowList())
            if (auto* f = qobject_cast<search::frmVolltext*>(w->widget()); f && !w->isHidden()) return f;
        return nullptr;
    }
    search::frmVolltext* volltextfenster() {
        EXPECT_TRUE(core::Fenster_oeffnen("frmVolltext"));
        return offenesVolltextfenster();
    }
    search::Trefferpanel* panel() { return search::Trefferpanel_instanz(); }
    static bool an(QObject* w, const char* n) { return finde<QPushButton>(w, n)->isEnabled(); }
};

// What is typed into the mask's boxes gives this globSuchSQL and these hits.
TEST_F(SuchePruefung, MaskeneingabeGibtTextUndTreffer) {
    // One turn of the mask: what goes into its boxes, the hit limit, and the exact SQL text and
    // names expected. `zeilen` may be shorter than four entries; rows beyond its end are not typed
    // into.
    struct Fall {
        const char* was;
        QStringList zeilen;  // rows 1 to 4: Name, Betrag, Belegdatum (range), Nummer
        QString memo, von, bis, volltext;
        bool wildcards;
        int max;
        QString sql;
        QStringList treffer;
    };
    // The two blanks after "Select" belong to the expected text, as the comparison is exact. The
    // cases with a limit or a full-text word do not use this head and spell out their whole text.
    const QString kopf = QStringLiteral("Select  * from Archivdaten where ");
    // German input turns into Jet literals: "12,50" becomes 12.5, "31.12.2020" becomes
    // #12-31-2020# with the month first, and "1.1.21" becomes #1-1-2021#. The number row gets no
    // asterisks although wildcards are on, so 42 is matched whole. The apostrophe in O'Brien is
    // doubled inside the quotes. In the last case "Huber" is typed as well, yet the full-text word
    // alone makes the query.
    const std::vector<Fall> faelle{
        {"Text in Zeile 1", {"mai"}, {}, {}, {}, {}, true, 0, kopf + "[Name] like '*mai*'", {"Maier", "Mai-Schulz"}},
        {"Zahl in Zeile 4 genau", {"", "", "", "42"}, {}, {}, {}, {}, true, 0, kopf + "[Nummer] like '42'", {"Maier"}},
        {"Betrag in Zeile 2, als Zahl", {"", "12,50"}, {}, {}, {}, {}, false, 0, kopf + "[Betrag] = 12.5", {"Maier"}},
        {"Datumsbereich",
         {},
         {},
         "01.01.2020",
         "31.12.2020",
         {},
         false,
         0,
         kopf + "[Belegdatum] between #1-1-2020# AND #12-31-2020#",
         {"Maier", "Mai-Schulz"}},
        {"nur die Untergrenze", {}, {}, "1.1.21", {}, {}, false, 0, kopf + "[Belegdatum] >= #1-1-2021#", {"O'Brien"}},
        {"Notiz", {}, "mahnung", {}, {}, {}, true, 0, kopf + "Notizen like '*mahnung*'", {"Mai-Schulz", "Ämter"}},
        {"Apostroph", {"O'Brien"}, {}, {}, {}, {}, false, 0, kopf + "[Name] like 'O''Brien'", {"O'Brien"}},
        {"leere Maske mit Grenze",
         {},
         {},
         {},
         {},
         {},
         true,
         2,
         "SELECT TOP  2 * from Archivdaten",
         {"Maier", "O'Brien"}},
        {"negative Grenze: alle",
         {},
         {},
         {},
         {},
         {},
         true,
         -1,
         "SELECT  * from Archivdaten",
         {"Maier", "O'Brien", "Mai-Schulz", "Huber", "Ämter"}},
        {"Volltext geht vor",
         {"Huber"},
         {},
         {},
         {},
         "heiz",
         true,
         2,
         "Select * from Archivdaten where Volltext like '*heiz*'",
         {"Maier", "Mai-Schulz"}},
    };
    // Each turn starts with a fresh mask, because the search at the end of the previous turn has
    // closed the old one and the hit list is closed explicitly.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        core::globMaxTreffer = f.max;
        search::Suchen* s = maske();
        ASSERT_NE(s, nullptr);
        finde<QCheckBox>(s, "Check1")->setChecked(f.wildcards);
        // Rows are counted from 1 on the mask and from 0 in the list. An empty entry types
        // nothing, which is how a case reaches row 4 with {"", "", "", "42"}.
        for (int i = 0; i < f.zeilen.size(); ++i) QTest::keyClicks(s->Text1(i + 1), f.zeilen[i]);
        finde<QPlainTextEdit>(s, "Text2")->setPlainText(f.memo);
        QTest::keyClicks(finde<QLineEdit>(s, "Text3"), f.von);
        QTest::keyClicks(finde<QLineEdit>(s, "Text4"), f.bis);
        // The full-text box is touched only when the case has a word for it, so the field cases
        // run with that box as the mask set it up.
        if (!f.volltext.isEmpty()) finde<QLineEdit>(s, "Text6")->setText(f.volltext);
        klicke(s, "xpButton4");
        EXPECT_EQ(search::Suchen_offen(), nullptr);
        EXPECT_EQ(search::globSuchSQL, f.sql);
        search::Trefferliste* t = search::Trefferliste_offen();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(spalte(*t->grid(), "Name"), f.treffer);
        // The caption says what the list shows.
        const auto n = f.treffer.size();
        // The wording depends on whether the limit was reached. With a limit of 2 and two hits it
        // is "(die ersten 2 Treffer)", also for the full-text case, whose SQL carries no TOP. A
        // limit of 0 or -1 counts as none, so five hits give "(5 Treffer)".
        const QString schluss = f.max > 0 && n >= f.max ? QStringLiteral("(die ersten %1 Treffer)").arg(n)
                                                        : QStringLiteral("(%1 Treffer)").arg(n);
        EXPECT_EQ(t->windowTitle(), "Trefferliste - Belege  " + schluss);
        // Without this the next turn could find the old list and take its hits for new ones.
        search::Trefferliste_schliessen();
    }
}

// The shown Jet text, run as it stands, finds what the bound form finds.
TEST_F(SuchePruefung, JetTextUndGebundeneFormFindenDasselbe) {
    // Runs one query from setting the order to reading the last name. The order has to be set
    // first, since the call that opens the recordset reads `globSuchSQL`. The names are copied out
    // before `closeAll` ends what was opened for this owner, so two runs in a row do not share an
    // open recordset.
    const auto namen = [&](const search::Abfrage& a) {
        search::Suchauftrag_setzen(a);
        dao::Database db = search::Archiv_oeffnen(this);
        dao::Recordset rs = search::Suche_oeffnen(db, search::globSuchSQL, core::globDBDatei, core::archivkennwort());
        QStringList r;
        for (; !rs.eof(); rs.moveNext()) r << rs.value("Name").toString();
        dao::closeAll(this);
        return r;
    };
    // Builds the input the mask would hand over, without a window. The four rows carry the field
    // names and types of the document archive; `texte` fills them from the top and must not have
    // more than four entries, since it indexes straight into them.
    const auto eingabe = [](QStringList texte, bool wildcards, QString memo = {}, QString von = {}) {
        search::Sucheingabe e;
        e.zeilen = {
            {"Name", "Text", {}}, {"Betrag", "Currency", {}}, {"Belegdatum", "Datum", {}}, {"Nummer", "Long", {}}};
        for (int i = 0; i < texte.size(); ++i) e.zeilen[i].text = texte[i];
        e.wildcards = wildcards;
        e.memo = memo;
        e.von = von;
        return e;
    };
    const std::vector<search::Sucheingabe> faelle{
        eingabe({"mai"}, true),       eingabe({"O'Brien"}, false),        eingabe({"", "", "", "42"}, true),
        eingabe({}, true, "mahnung"), eingabe({}, false, {}, "1.1.2021"), eingabe({"M?i*"}, false),
        eingabe({"ämter"}, false),
    };
    // The bound form runs first and must find something; otherwise two empty lists would count as
    // agreement. The second run gets nothing but the Jet text, so quoting, wildcards and date
    // literals have to survive in the text itself.
    for (const search::Sucheingabe& e : faelle) {
        const search::Abfrage a = search::Feldabfrage(e);
        SCOPED_TRACE(a.jet.toStdString());
        const QStringList gebunden = namen(a);
        EXPECT_FALSE(gebunden.isEmpty());
        EXPECT_EQ(namen(search::Getippte_abfrage(a.jet)), gebunden);
    }
    // An unclosed bracket the user typed runs without an error, alike in
    // both forms.
    for (const QString& t : {QStringLiteral("[Mai"), QStringLiteral("Mai]"), QStringLiteral("[!")}) {
        // Both forms run inside the error catcher, and 0 means neither raised an error. Unlike
        // above, the lists may be empty here; what counts is that they are the same.
        const search::Abfrage a = search::Feldabfrage(eingabe({t}, true));
        EXPECT_EQ(testhilfe::fehlerVon([&] { EXPECT_EQ(namen(search::Getippte_abfrage(a.jet)), namen(a)); }), 0)
            << t.toStdString();
    }
    // The full-text query is built by a function of its own, so its text gets the same comparison
    // separately.
    const search::Abfrage v = search::Volltextabfrage("heiz");
    EXPECT_EQ(namen(search::Getippte_abfrage(v.jet)), namen(v));
}

// A mail archive differs in two ways: the notes box searches the column Mailinhalt, and the query
// ends in a sort by date and time. The comparison of the whole text also shows that "Order by" is
// appended once and not twice.
TEST_F(SuchePruefung, MailmaskeSuchtImInhaltUndOrdnetEinmal) {
    postWaehlen();
    // Set before the mask opens and without touching its check box, so the asterisks around "an"
    // come from this stored setting.
    core::globSQLWildcards = 1;
    search::Suchen* s = maske();
    ASSERT_NE(s, nullptr);
    finde<QPlainTextEdit>(s, "Text2")->setPlainText("an");
    klicke(s, "xpButton4");
    EXPECT_EQ(search::globSuchSQL,
              "Select  * from Archivdaten where Mailinhalt like '*an*' Order by Datum DESC, Uhrzeit DESC");
    ASSERT_NE(search::Trefferliste_offen(), nullptr);
    EXPECT_EQ(spalte(*search::Trefferliste_offen()->grid(), "Betreff"), (QStringList{"Angebot", "Rechnung"}));
}

// Full-text searches go where field searches go; "Andocken" of a document
// list moves the same rows in the same order.
TEST_F(SuchePruefung, VolltextRoutingUndAndockenEinesBelegarchivs) {
    struct Fall {
        const char* was;
        bool angedockt, panelSichtbar;
        bool imPanel;
    };
    // The panel is the target when docking is switched on or when it is already visible. Only with
    // both off does a floating list open.
    const Fall faelle[] = {
        {"schwebend", false, false, false},
        {"immer angedockt", true, false, true},
        {"Panel schon sichtbar", false, true, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        // Both conditions are set before the window opens and the search runs, as they decide
        // where the hits go.
        search::Picture2()->setVisible(f.panelSichtbar);
        mainwindow::globTrefferAngedockt = f.angedockt;
        search::frmVolltext* v = volltextfenster();
        ASSERT_NE(v, nullptr);
        QTest::keyClicks(v->Text1(), "heiz");
        klicke(v, "xpButton4");
        EXPECT_EQ(offenesVolltextfenster(), nullptr);
        search::Trefferliste* t = search::Trefferliste_offen();
        // Exactly one of the two hosts may hold the hits: a floating list with the panel hidden,
        // or the panel with no list open.
        EXPECT_EQ(t == nullptr, f.imPanel);
        EXPECT_EQ(!search::Picture2()->isHidden(), f.imPanel);
        const platform::grid::DataGrid* g = f.imPanel ? panel()->grid() : (t ? t->grid() : nullptr);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(spalte(*g, "Name"), (QStringList{"Maier", "Mai-Schulz"}));
        // The extra column "Benutzer" belongs to the panel when a search fills it directly.
        // Further down, the panel that takes its rows from a floating list is expected without it.
        EXPECT_EQ(sichtbareSpalten(*g), f.imPanel ? kBelegSpalten + QStringList{"Benutzer"} : kBelegSpalten);
        search::Trefferliste_schliessen();
        // The panel has to be hidden again, because a visible panel would by itself draw the next
        // search into it.
        search::Picture2()->hide();
    }

    mainwindow::globTrefferAngedockt = false;
    core::globSQLWildcards = 1;
    klicke(maske(), "xpButton4");
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    // The order of names is noted while the list still floats, as docking closes that list and the
    // panel is compared with this copy afterwards.
    const QStringList reihe = spalte(*t->grid(), "Name");
    ASSERT_EQ(reihe.size(), 5);
    // Placed at the bottom before; a position never stored leaves it there.
    klicke(panel()->picture6(), "xpButton24");
    core::globAndockPosition = 0;
    klicke(t, "xpButton7");
    // The height works out at 180. Together with the shared bottom edge this shows that the panel
    // still lies at the bottom of the work area after docking.
    EXPECT_EQ(search::Picture2()->height(), 2700 / 15);
    EXPECT_EQ(search::Picture2()->geometry().bottom(), mdi->mdiArea()->geometry().bottom());
    EXPECT_EQ(search::Trefferliste_offen(), nullptr);
    EXPECT_EQ(spalte(*panel()->grid(), "Name"), reihe);
    EXPECT_EQ(sichtbareSpalten(*panel()->grid()), kBelegSpalten);
    for (const char* n : {"xpButton9", "xpButton10", "xpButton11", "xpButton13", "xpButton14", "xpButton15",
                          "xpButton18", "xpButton19", "xpButton20"})
        EXPECT_TRUE(an(panel()->picture6(), n)) << n;
}

// The panel filled by a search: its commands are usable, also when an empty
// list was docked before; a mail list hides its body and its note commands.
TEST_F(SuchePruefung, PanelNachDirekterFuellungBedienbar) {
    int geoeffnet = 0;
    // The handler registered under this name only counts its calls and reports success, so the
    // test can tell that the panel's button reached the viewer without a real window opening.
    core::Fenster_registrieren("BildViewer", [&] {
        ++geoeffnet;
        return true;
    });
    // The same six commands are checked after the first fill and again after an empty list was
    // docked in between.
    const char* const sechs[] = {"xpButton10", "xpButton11", "xpButton13", "xpButton14", "xpButton15", "xpButton18"};
    mainwindow::globTrefferAngedockt = true;
    klicke(maske(), "xpButton4");
    auto* block = panel()->picture6();
    ASSERT_EQ(panel()->grid()->Rows(), 5);
    for (const char* n : sechs) EXPECT_TRUE(an(block, n)) << n;
    klicke(block, "xpButton15");
    EXPECT_EQ(geoeffnet, 1);

    // An empty list docked, then a search with hits into the panel.
    mainwindow::globTrefferAngedockt = false;
    // The panel must be hidden as well as docking switched off. If it stayed visible, the next
    // search would fill it and there would be no floating list to dock.
    search::Picture2()->hide();
    search::Suchen* s = maske();
    // No row has this name, so the list opens with no hits. Docking it is expected to disable the
    // panel's commands, checked on "xpButton15".
    QTest::keyClicks(s->Text1(1), "Niemand");
    klicke(s, "xpButton4");
    klicke(search::Trefferliste_offen(), "xpButton7");
    EXPECT_FALSE(an(block, "xpButton15"));
    // A direct fill after the empty list has to enable the commands again; the disabled state must
    // not outlive the rows it was meant for.
    mainwindow::globTrefferAngedockt = true;
    klicke(maske(), "xpButton4");
    ASSERT_EQ(panel()->grid()->Rows(), 5);
    for (const char* n : sechs) EXPECT_TRUE(an(block, n)) << n;

    postWaehlen();
    klicke(maske(), "xpButton4");
    ASSERT_EQ(panel()->grid()->Rows(), 4);
    // Switching from documents to mails must change the columns of the one panel both share: the
    // body is hidden, while type and attachments are shown. The three commands checked below are
    // off for mails, although the one for opening stays usable.
    const QStringList sichtbar = sichtbareSpalten(*panel()->grid());
    EXPECT_FALSE(sichtbar.contains("Mailinhalt"));
    EXPECT_TRUE(sichtbar.contains("MailTyp"));
    EXPECT_TRUE(sichtbar.contains("Anlagen"));
    for (const char* n : {"xpButton9", "xpButton19", "xpButton20"}) EXPECT_FALSE(an(block, n)) << n;
    EXPECT_TRUE(an(block, "xpButton15"));
}

// "Notiz" of the floating list follows the row in a document archive; in a
// mail archive it stays off.
TEST_F(SuchePruefung, NotizknopfDerSchwebendenListe) {
    klicke(maske(), "xpButton4");
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    auto* notiz = finde<QPushButton>(t, "xpButton5");
    struct Fall {
        long zeile;
        bool an;
    };
    // The expected states alternate, so every step to the next row has to switch the button the
    // other way. A button that is set once when the list is filled would not pass.
    for (const Fall& f : {Fall{1, true}, Fall{2, false}, Fall{3, true}, Fall{4, false}}) {
        t->grid()->setRow(f.zeile);
        EXPECT_EQ(notiz->isEnabled(), f.an) << f.zeile;
    }
    postWaehlen();
    klicke(maske(), "xpButton4");
    // The pointers from before belong to the document list. After the new search the list and its
    // button are looked up afresh instead of being reused.
    t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    for (long z = 1; z <= 3; ++z) {
        t->grid()->setRow(z);
        EXPECT_FALSE(finde<QPushButton>(t, "xpButton5")->isEnabled()) << z;
    }
}

// With the preview on: a click previews a document row, a row change of a
// mail list opens the mail for the panel's row; a click on a mail does nothing.
TEST_F(SuchePruefung, PanelereignisseMitVorschau) {
    int vorschau = 0;
    QStringList mails;
    core::Fenster_registrieren("Vorschau_anzeigen", [&] {
        ++vorschau;
        return true;
    });
    core::Fenster_registrieren("MailViewer", [&] {
        // Notes both the key that was handed over and the subject found with it at that moment.
        // The expected "MDI:Frage" thus shows that the key leads to the panel's current row.
        mails << core::globUebergabe + ":" + core::Trefferzeile(core::globUebergabe).value("Betreff").toString();
        return true;
    });
    mainwindow::globTrefferAngedockt = true;
    klicke(maske(), "xpButton4");
    // Switched on only after the fill, so that row changes made while the grid is being filled do
    // not add to the exact counts below.
    core::globVorschau = 1;
    platform::grid::DataGrid* g = panel()->grid();
    g->setRow(3);
    // The signal is emitted directly instead of simulating a mouse click, so the current row stays
    // at 3 and the click is counted apart from the row change before it.
    emit g->MouseDown(1);
    EXPECT_EQ(vorschau, 2);  // the row change and the click
    EXPECT_EQ(core::globDocID, 3);
    EXPECT_EQ(core::globSeite, 1);

    postWaehlen();
    // Off during the fill and on again afterwards, for the same reason as with the documents: the
    // list of opened mails must hold the one row change below and nothing from the fill.
    core::globVorschau = 0;
    klicke(maske(), "xpButton4");
    core::globVorschau = 1;
    g->setRow(2);
    emit g->MouseDown(1);
    // One entry after a row change and a click means that the click opened nothing more. The
    // preview count staying at 2 shows that mails do not go through the document preview either.
    EXPECT_EQ(mails, QStringList{"MDI:Frage"});
    EXPECT_EQ(vorschau, 2);
}

// Column layouts are kept per archive and per host.
TEST_F(SuchePruefung, SpaltenlayoutJeArchivUndHost) {
    // The settings path is redirected before the first list opens, so layouts are written to and
    // read from an empty folder that goes away with the test. A layout stored earlier could
    // otherwise change the starting width.
    QTemporaryDir ablage;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, ablage.path());
    // Runs an empty search and returns the list it opens. Calling it again after closing the list
    // makes a new list, which has to fetch its layout from the store.
    const auto liste = [&] {
        klicke(maske(), "xpButton4");
        return search::Trefferliste_offen();
    };
    search::Trefferliste* t = liste();
    ASSERT_NE(t, nullptr);
    // The starting width is measured and not assumed; the later comparisons need only the
    // difference of 1500.
    const int normal = t->grid()->columnWidth(1);
    t->grid()->setColumnWidth(1, normal + 1500);
    // The signal is emitted by hand, so that whatever listens for a column drag runs as it would
    // for the user.
    emit t->grid()->ColumnResized(1);
    search::Trefferliste_schliessen();
    t = liste();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->grid()->columnWidth(1), normal + 1500);
    // Docked, the panel has its own layout.
    klicke(t, "xpButton7");
    EXPECT_NE(panel()->grid()->columnWidth(1), normal + 1500);
    search::Picture2()->hide();
    postWaehlen();
    t = liste();
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->grid()->columnWidth(1), normal + 1500);
}

// A changed cell is checked by its field's type before anything is written.
TEST_F(SuchePruefung, ZellwertNachFeldtyp) {
    dao::Database db = dao::openDatabase(belegDatei, core::archivkennwort());
    // The fields come from the real archive table, so the lengths and types the check works with
    // are those the archive was created with.
    const dao::Fields felder = db.tableDefs()["Archivdaten"].fields();
    struct Fall {
        // `wert` counts only for accepted input. An empty `meldung` means that the wording is not
        // compared, just the title.
        const char* feld;
        QString text;
        QString titel;  // empty: accepted
        QVariant wert;
        QString meldung = {};
    };
    const QString kZahl = QStringLiteral(" Numerisches Feld! ");
    const QString kBereich = QStringLiteral("Bereich überschritten");
    // Builds the range message for a field. The bounds are passed as ready text because the
    // message shows them with German thousands separators.
    const auto bereich = [](const char* feld, const char* von, const char* bis) {
        return QStringLiteral(
                   "Der Wert im Feld \"%1\" liegt außerhalb des zulässigen Bereichs.\r\nDas Feld nimmt ganze "
                   "Zahlen von %2 bis %3 auf.\r\nBitte Feld korrigieren.")
            .arg(feld, von, bis);
    };
    // The cases sit on the edges: 40 characters fit into Name and 41 do not, and 2147483647 is
    // accepted while one more is out of range. A number too long even for 64 bits still gets the
    // range message, whereas "4a" is reported as not numeric. "1.234,5" is 1234.5, held as a
    // currency scaled by 10000, so 12345000. Emptying a number field gives null, emptying the
    // notes gives an empty string. DocID refuses any change, even to a plain 9.
    const std::vector<Fall> faelle{
        {"Name", QString(40, 'x'), {}, QString(40, 'x')},
        {"Name", QString(41, 'x'), "Hinweis", {}},
        {"Betrag", "1.234,5", {}, QVariant::fromValue(dao::Currency{12345000})},
        {"Betrag", "zwölf", " Währungs-Feld! ", {}},
        {"Belegdatum", "29.02.2024", {}, QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"Belegdatum", "31.02.2020", " Datums-Feld! ", {}},
        {"Nummer", "2147483647", {}, 2147483647LL},
        {"Nummer", "2147483648", kBereich, {}, bereich("Nummer", "-2.147.483.648", "2.147.483.647")},
        {"Nummer", "-2147483649", kBereich, {}, bereich("Nummer", "-2.147.483.648", "2.147.483.647")},
        {"Nummer", "12345678901234567890", kBereich, {}, bereich("Nummer", "-2.147.483.648", "2.147.483.647")},
        {"Nummer", "4a", kZahl, {}},
        {"Nummer", "", {}, QVariant()},
        {"Blattzahl", "40000", kBereich, {}, bereich("Blattzahl", "-32.768", "32.767")},
        {"DocID", "9", "Hinweis", {}},
        {"Notizen", "", {}, QString("")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.feld) + " " + f.text.toStdString());
        const search::Zellwert z = search::Zellwert_pruefen(felder[QString::fromLatin1(f.feld)], f.text);
        EXPECT_EQ(z.ok, f.titel.isEmpty());
        EXPECT_EQ(z.titel, f.titel);
        if (!f.meldung.isEmpty()) {
            EXPECT_EQ(z.meldung, f.meldung);
        }
        // Refused input has no value worth comparing, so the turn ends after title and message.
        if (!z.ok) continue;
        EXPECT_EQ(z.wert.isNull(), f.wert.isNull());
        // Currency is compared in its own type, which keeps the scaled integer exact. The other
        // values are compared as text, so it does not matter which integer type the variant holds.
        if (dao::isCurrency(f.wert)) {
            EXPECT_EQ(z.wert.value<dao::Currency>(), f.wert.value<dao::Currency>());
        } else if (!f.wert.isNull()) {
            EXPECT_EQ(z.wert.toString(), f.wert.toString());
        }
    }
    // Fields of an archive whose structure was changed: the types a cell
    // cannot change, and a byte by its own range.
    const dao::TableDef tabelle = db.tableDefs()["Archivdaten"];
    struct Anderer {
        int typ;
        const char* text;
        const char* titel;  // empty: accepted
    };
    for (const Anderer& a : {Anderer{dao::dbSingle, "1", "Hinweis"}, Anderer{dao::dbDouble, "1", "Hinweis"},
                             Anderer{dao::dbBoolean, "1", "Hinweis"}, Anderer{dao::dbLongBinary, "x", "Hinweis"},
                             Anderer{dao::dbByte, "256", "Bereich überschritten"}, Anderer{dao::dbByte, "255", ""},
                             Anderer{dao::dbMemo, "lang", ""}}) {
        SCOPED_TRACE(testing::Message() << a.typ << " " << a.text);
        // The field is only created in memory and not added to the table, so types the fixture's
        // archive need not contain can be checked without altering it. A byte ends at 255, so 256
        // is refused by the byte's range and not by that of a larger number type.
        const search::Zellwert z = search::Zellwert_pruefen(tabelle.createField(QStringLiteral("Neu"), a.typ), a.text);
        EXPECT_EQ(z.ok, *a.titel == 0);
        EXPECT_EQ(z.titel, QString::fromUtf8(a.titel));
    }
}

// Double click on a text row or the notes box brings the quick texts; on
// a number row nothing opens.
TEST_F(SuchePruefung, SchnelltextInZeileUndNotiz) {
    {
        // The inner block ends the life of this database handle before the mask opens. The entry
        // has to exist by then, as the dialogs below pick it as row 1.
        dao::Database db = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        db.execute("INSERT INTO Texterfassung (Texteintrag, Favorit) VALUES (?, ?)", {"Rückruf Kunde", "0"});
    }
    search::Suchen* s = maske();
    ASSERT_NE(s, nullptr);
    QTest::keyClicks(s->Text1(1), "alt");
    testhilfe::UiScript ui;
    // The answer is queued before the double click that brings up the dialog. It first checks that
    // the row's own text "alt" was handed over, then picks the quick text and confirms.
    ui.dialog("Texterfassung", [](QDialog& d) {
        EXPECT_EQ(finde<QLineEdit>(&d, "Text1")->text(), "alt");
        finde<platform::grid::DataGrid>(&d, "Grid1")->setRow(1);
        klicke(&d, "xpButton2");
    });
    QTest::mouseDClick(s->Text1(1), Qt::LeftButton);
    EXPECT_EQ(s->Text1(1)->text(), "Rückruf Kunde");
    // The hand-over variable still holds the text that went into the dialog, not the one chosen
    // there.
    EXPECT_EQ(core::globUebergabe, "alt");
    // No answer is queued at this point, so a dialog opening here would not be expected by the
    // script.
    QTest::mouseDClick(s->Text1(4), Qt::LeftButton);  // "Long": no dialog
    // For the notes the dialog starts with an empty box even though the notes already hold
    // "vorher", and the chosen text replaces the old notes instead of being added to them.
    ui.dialog("Texterfassung", [](QDialog& d) {
        EXPECT_EQ(finde<QLineEdit>(&d, "Text1")->text(), "");
        finde<platform::grid::DataGrid>(&d, "Grid1")->setRow(1);
        klicke(&d, "xpButton2");
    });
    auto* memo = finde<QPlainTextEdit>(s, "Text2");
    memo->setPlainText("vorher");
    // The double click goes to the viewport, since a text area receives its mouse events there and
    // not on the outer widget.
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
    EXPECT_EQ(memo->toPlainText(), "Rückruf Kunde");
    // The cursor stands behind the inserted text, so the user can go on typing at its end.
    EXPECT_EQ(memo->textCursor().position(), memo->toPlainText().size());
    EXPECT_FALSE(ui.offen());
}

TEST_F(SuchePruefung, EnterFuehrtZurNaechstenBox) {
    search::Suchen* s = maske();
    // Focus only moves visibly in a shown and active window; without these two calls `hasFocus`
    // would stay false whatever Enter does.
    s->show();
    QApplication::setActiveWindow(s);
    auto* von = finde<QLineEdit>(s, "Text3");
    auto* bis = finde<QLineEdit>(s, "Text4");
    struct Fall {
        QWidget* aus;
        QWidget* nach;
    };
    // The date row is entered through "von" and left through "bis", so the way runs from row 2 to
    // the two date boxes instead of the hidden box of row 3. After the last row comes the notes
    // box.
    const Fall faelle[] = {
        {s->Text1(1), s->Text1(2)},
        {s->Text1(2), von},  // the next row is the date row
        {von, bis},
        {s->Text1(4), finde<QPlainTextEdit>(s, "Text2")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.aus->objectName().toStdString());
        f.aus->setFocus();
        QTest::keyClick(f.aus, Qt::Key_Return);
        EXPECT_TRUE(f.nach->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
    }
    // Enter pressed in "von" must only move on and leave nothing behind in the box.
    EXPECT_EQ(von->text(), "");
}

// An archive whose first field is the date: the range stands on row 1,
// the focus starts in "von" and the range comes right after "where".
TEST_F(SuchePruefung, DatumAlsErstesFeld) {
    archives::Archivanlage a;
    a.ort = inst.pfad();
    a.name = QStringLiteral("Termine");
    // The date field comes first on purpose. Elsewhere in these tests it is the third row, so this
    // archive checks that the range boxes move with the field.
    a.felder = {{QStringLiteral("Termin"), QStringLiteral("Datum"), 0},
                {QStringLiteral("Ort"), QStringLiteral("Text"), 20}};
    archives::Archiv_anlegen(a, core::archivkennwort(), core::verwaltungMdb());
    // File and name must point to the new archive before the mask opens, because the mask builds
    // its rows from the current archive.
    core::globDBDatei = archives::archivDatei(archives::archivOrdner(a.ort, a.name), a.name);
    core::globDBName = a.name;
    mdi->show();
    search::Suchen* s = maske();
    ASSERT_NE(s, nullptr);
    // The main window has to be shown and active and its pending events handled before the focus
    // can be checked.
    QApplication::setActiveWindow(mdi);
    QApplication::processEvents();
    auto* von = finde<QLineEdit>(s, "Text3");
    // The row keeps its ordinary box, but hidden; its position serves as the reference for "von",
    // which has to lie exactly on it.
    EXPECT_TRUE(s->Text1(1)->isHidden());
    EXPECT_FALSE(von->isHidden());
    EXPECT_EQ(von->y(), s->Text1(1)->y());
    EXPECT_EQ(von->x(), s->Text1(1)->x());
    EXPECT_FALSE(finde<QLabel>(s, "Label5")->isHidden());
    EXPECT_FALSE(finde<QLabel>(s, "Label4")->isHidden());
    EXPECT_TRUE(von->hasFocus());
    QTest::keyClicks(von, "01.01.2020");
    QTest::keyClicks(finde<QLineEdit>(s, "Text4"), "31.12.2020");
    klicke(s, "xpButton4");
    EXPECT_EQ(search::globSuchSQL, "Select  * from Archivdaten where [Termin] between #1-1-2020# AND #12-31-2020#");
    ASSERT_NE(search::Trefferliste_offen(), nullptr);
    // The new archive holds no rows. A list with 0 rows therefore means that the query ran and
    // found nothing, which is different from a list that does not open.
    EXPECT_EQ(search::Trefferliste_offen()->grid()->Rows(), 0);
}

// A typed query that runs away: with "Abbruch" of its wait window (or
// Escape there) it ends quietly, left alone it ends at the memory limit with
// the SQL message; the mask stays open with the text either way, and no
// list opens.
TEST_F(SuchePruefung, AusufernderGetippterBefehlIstAbbrechbarUndBegrenzt) {
    // The recursive part counts up without a stopping condition and is joined with the archive
    // table, so the query never finishes by itself. It only reads, so it is not turned away as a
    // change.
    const QString endlos = QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x, 'Zeile' FROM n, Archivdaten");
    enum class Ende { Abbruch, Escape, Speichergrenze };
    for (const Ende ende : {Ende::Abbruch, Ende::Escape, Ende::Speichergrenze}) {
        const bool abbrechen = ende != Ende::Speichergrenze;
        SCOPED_TRACE(ende == Ende::Abbruch ? "Abbruch" : ende == Ende::Escape ? "Escape" : "Speichergrenze");
        search::Suchen* s = maske();
        ASSERT_NE(s, nullptr);
        klicke(s, "xpButton5");
        finde<QPlainTextEdit>(s, "Text5")->setPlainText(endlos);
        testhilfe::UiScript ui;
        bool gesehen = false;
        // The click that starts the query does not return until the query has ended. The timer is
        // what can still act meanwhile, provided the wait window lets events through.
        QTimer warte;
        if (abbrechen) {
            // Fires every 100 ms and does nothing until the wait window is visible among the
            // top-level windows. Then it either presses Escape, sent to the focused widget or to
            // the window itself if there is none, or clicks the button.
            QObject::connect(&warte, &QTimer::timeout, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("Abfragewarten") && w->isVisible()) {
                        gesehen = true;
                        if (ende == Ende::Escape)
                            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
                        else
                            klicke(w, "xpButton1");
                    }
            });
            // Started only for the two cancelled endings. At the memory limit nobody touches the
            // wait window, so `gesehen` stays false there.
            warte.start(100);
        } else {
            ui.meldung(search::kSqlFehler, 0, QStringLiteral("Fehler"), platform::ui::vbExclamation);
        }
        // Left alone, the query ends at a small bound set for the test, so
        // how soon does not depend on the machine; the bound is what counts.
        const qint64 grenze = search::globAbfrageSpeicher;
        // 16LL << 20 is 16777216. The cancelled runs keep the normal bound, so that the limit does
        // not end the query before the timer has cancelled it.
        if (!abbrechen) search::globAbfrageSpeicher = 16LL << 20;
        klicke(s, "xpButton2");
        // Put back before the checks, so a failed expectation cannot leave the small bound to
        // later searches.
        search::globAbfrageSpeicher = grenze;
        warte.stop();
        EXPECT_EQ(gesehen, abbrechen);
        EXPECT_FALSE(ui.offen());
        // Cancelling is the user's own wish and brings no message, while reaching the limit brings
        // exactly one.
        EXPECT_EQ(ui.meldungen().size(), abbrechen ? 0u : 1u);
        EXPECT_EQ(search::Suchen_offen(), s);
        EXPECT_EQ(search::Trefferliste_offen(), nullptr);
        EXPECT_EQ(finde<QPlainTextEdit>(s, "Text5")->toPlainText(), endlos);
        // The mask stays open after either ending, so it is unloaded here to give the next turn a
        // new one.
        s->entladen();
    }
    // Whatever ran out, the process did not take gigabytes for it.
    EXPECT_LT(testhilfe::spitzenspeicherKb(), 1500L * 1024);
}

// An error box is in the log with its number and its wording, so that the
// number a user reports can be found there, but not with the file it names:
// the engine's description, with the file in it, is a value of the box.
TEST_F(SuchePruefung, FehlermeldungMitNummerImProtokoll) {
    QTemporaryDir zustand;
    const QByteArray alterZustand = qgetenv("XDG_STATE_HOME");
    // The log folder is redirected before the log is set up, so the file lands in the temporary
    // directory and contains this test's entries.
    qputenv("XDG_STATE_HOME", QFile::encodeName(zustand.path()));
    const QString log = platform::log::protokollEinrichten(QStringLiteral("Belegarium"));
    ASSERT_FALSE(log.isEmpty());
    // With the archive file gone the search fails with error 3024. The description that comes with
    // it names the file, which is what makes the difference between box and log visible.
    QFile::remove(belegDatei);
    search::Suchen* s = maske();
    ASSERT_NE(s, nullptr);
    testhilfe::UiScript ui;
    // The script is given only the fixed beginning of the message, since the rest depends on the
    // path.
    ui.meldung("Es ist folgender Fehler aufgetreten: 3024 - ", 0, QStringLiteral("Fehler"),
               platform::ui::vbExclamation);
    klicke(s, "xpButton4");
    EXPECT_FALSE(ui.offen());
    ASSERT_EQ(ui.meldungen().size(), 1u);
    const QString gezeigt = ui.meldungen()[0].text;
    s->entladen();
    // The log is ended before it is read, so the entry is looked for in a finished file.
    platform::log::protokollBeenden();
    qputenv("XDG_STATE_HOME", alterZustand);
    const QString text = QString::fromUtf8(testhilfe::lies(log));
    // The box names the file; the log keeps the number and the wording only.
    EXPECT_TRUE(gezeigt.contains(QFileInfo(belegDatei).fileName())) << gezeigt.toStdString();
    // The fixed wording is followed directly by the placeholder and the line end, so nothing of
    // the description can stand behind it.
    EXPECT_TRUE(text.contains(QStringLiteral(" warnung [")) &&
                text.contains(QStringLiteral("belegarium: Fehlermeldung 3024 angezeigt, Fehler: "
                                             "Es ist folgender Fehler aufgetreten: 3024 - ") +
                              platform::Meldetext::kPlatzhalter + QLatin1Char('\n')))
        << text.toStdString();
    // Searched without the extension and regardless of case, so a shortened or differently written
    // form of the file name would be noticed too.
    EXPECT_FALSE(text.contains(QFileInfo(belegDatei).completeBaseName(), Qt::CaseInsensitive)) << text.toStdString();
}

// A search that cannot run says so, and the searching window stays open.
TEST_F(SuchePruefung, FehlschlagMeldetSichUndFensterBleibt) {
    // The bytes from before the typed UPDATE, to prove afterwards that the refused command left
    // the archive file untouched.
    const QByteArray vorher = testhilfe::lies(belegDatei);
    {
        // Typed query into the always-docked panel.
        mainwindow::globTrefferAngedockt = true;
        search::Suchen* s = maske();
        klicke(s, "xpButton5");
        finde<QPlainTextEdit>(s, "Text5")->setPlainText("UPDATE Archivdaten SET Name = 'x'");
        testhilfe::UiScript ui;
        ui.meldung(search::kSqlFehler, 0, QStringLiteral("Fehler"), platform::ui::vbExclamation);
        klicke(s, "xpButton2");
        EXPECT_FALSE(ui.offen());
        ASSERT_EQ(ui.meldungen().size(), 1u);
        // The wording is spelled out once, since comparing with `kSqlFehler` alone would accept
        // any text the constant happens to hold.
        EXPECT_EQ(ui.meldungen()[0].text, "Der eingegebene SQL-Befehl führt zu einem Fehler!");
        EXPECT_EQ(search::Suchen_offen(), s);
        // Not an empty panel that would pass for "no hits".
        EXPECT_TRUE(search::Picture2()->isHidden());
        s->entladen();
    }
    EXPECT_EQ(testhilfe::lies(belegDatei), vorher);
    // From here on the archive file is missing, so the next searches fail when opening it and not
    // because of their text.
    QFile::remove(belegDatei);
    {
        // Field and full-text search from the mask into the always-docked panel.
        for (const QString& volltext : {QString(), QStringLiteral("heiz")}) {
            search::Suchen* s = maske();
            ASSERT_NE(s, nullptr);
            if (!volltext.isEmpty()) finde<QLineEdit>(s, "Text6")->setText(volltext);
            testhilfe::UiScript ui;
            ui.meldung("Es ist folgender Fehler aufgetreten: 3024 - ", 0, QStringLiteral("Fehler"),
                       platform::ui::vbExclamation);
            klicke(s, "xpButton4");
            EXPECT_FALSE(ui.offen());
            EXPECT_EQ(search::Suchen_offen(), s);
            EXPECT_TRUE(search::Picture2()->isHidden());
            s->entladen();
        }
    }
    mainwindow::globTrefferAngedockt = false;
    {
        // A damaged archive file: the floating list does not open.
        testhilfe::schreibe(belegDatei, "kein Archiv");
        search::Suchen* s = maske();
        ASSERT_NE(s, nullptr);
        // The mask still opens when the fields cannot be read; it just has no rows.
        EXPECT_EQ(s->zeilenzahl(), 0);
        testhilfe::UiScript ui;
        ui.meldung("Es ist folgender Fehler aufgetreten: ", 0, QStringLiteral("Fehler"), platform::ui::vbExclamation);
        klicke(s, "xpButton4");
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(search::Suchen_offen(), s);
        EXPECT_EQ(search::Trefferliste_offen(), nullptr);
        s->entladen();
        // Removed once more, so that the full-text window below meets the missing file and its
        // error 3024.
        QFile::remove(belegDatei);
    }
    {
        search::frmVolltext* v = volltextfenster();
        ASSERT_NE(v, nullptr);
        QTest::keyClicks(v->Text1(), "heiz");
        testhilfe::UiScript ui;
        ui.meldung("Es ist folgender Fehler aufgetreten: 3024 - ", 0, QStringLiteral("Fehler"),
                   platform::ui::vbExclamation);
        klicke(v, "xpButton4");
        EXPECT_FALSE(ui.offen());
        EXPECT_EQ(offenesVolltextfenster(), v);
        EXPECT_EQ(search::Trefferliste_offen(), nullptr);
        // A wait cursor set for the search has to be taken back on the failing path as well;
        // otherwise the whole application would keep it.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// Typed queries that would change or reach beyond the archive, and empty or
// broken ones: the one message each time, no hit list, and every file byte
// for byte as it was.
TEST_F(SuchePruefung, GetippteAenderungenWerdenAbgewiesen) {
    const QString kopie = inst.datei("kopie.mdb");
    // The archive, its companion data file and the administration database are all watched,
    // because a typed command could try to reach any of them, for instance through ATTACH.
    const QStringList dateien{belegDatei, archives::datenDatZu(belegDatei), core::verwaltungMdb()};
    QList<QByteArray> vorher;
    for (const QString& d : dateien) vorher << testhilfe::lies(d);
    const QStringList boese{
        "DELETE FROM Archivdaten",
        "UPDATE Archivdaten SET Name = 'x'",
        "DROP TABLE Archivdaten",
        "ATTACH DATABASE '" + core::verwaltungMdb() + "' AS v",
        "SELECT * FROM Archivdaten; DELETE FROM Archivdaten",
        "SELECT * FROM sqlite_master",
        "SELECT Name FROM Archivdaten WHERE Name IN (SELECT name FROM sqlite_master)",
        "VACUUM INTO '" + kopie + "'",
        "CREATE TABLE x (a)",
        "PRAGMA journal_mode = WAL",
        "",
        "Selct * from Archivdaten",
        "SELECT * FROM Archivdaten WHERE Belegdatum = #31-31-2020#",
    };
    search::Suchen* s = maske();
    ASSERT_NE(s, nullptr);
    klicke(s, "xpButton5");
    for (const QString& sql : boese) {
        SCOPED_TRACE(sql.toStdString());
        // A new script for each query, so each one has to bring its own message; one left over
        // from an earlier turn cannot count.
        testhilfe::UiScript ui;
        ui.meldung(search::kSqlFehler, 0, QStringLiteral("Fehler"), platform::ui::vbExclamation);
        finde<QPlainTextEdit>(s, "Text5")->setPlainText(sql);
        klicke(s, "xpButton2");
        EXPECT_FALSE(ui.offen());
        // One mask serves all turns, so the test must stop if it has closed or been replaced: the
        // next turn would use a stale pointer.
        ASSERT_EQ(search::Suchen_offen(), s);
        EXPECT_EQ(search::Trefferliste_offen(), nullptr);
    }
    for (int i = 0; i < dateien.size(); ++i)
        EXPECT_EQ(testhilfe::lies(dateien[i]), vorher[i]) << dateien[i].toStdString();
    // Unchanged files alone would not show that VACUUM INTO was stopped, since it writes to a
    // separate file.
    EXPECT_FALSE(QFile::exists(kopie));
}

// The whole road: the tool-bar buttons and the menu entry, the archive
// chooser answered by choosing a row, then the mask or the full-text window
// in the main window's work area, and the hits.
TEST_F(SuchePruefung, VomWerkzeugknopfUeberDieAuswahl) {
    {
        dao::Database v = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        // Emptied first, so the chooser's list comes from the two registrations that follow.
        v.execute("DELETE FROM Datenbanken");
    }
    const QString kennwort = core::archivkennwort();
    archives::Registrierung_anfuegen(core::verwaltungMdb(), kennwort, QFileInfo(belegDatei).absolutePath(), "Belege",
                                     "Normal");
    archives::Registrierung_anfuegen(core::verwaltungMdb(), kennwort, QFileInfo(mailDatei).absolutePath(), "Post",
                                     "Mail");
    // The rights and the list of archives a user may use, one per line, are global. They are reset
    // at the end of the test, so later tests do not start with them.
    core::globRechtSuchen = core::globRechtAdministrator = true;
    core::globBenutzerDBs = "Belege\r\nPost\r\n";
    // Before the choice another archive is current.
    core::globDBDatei = inst.datei("fehlt.mdb");
    core::globDBName = "Anderes";
    core::globSQLWildcards = 1;
    // Returns a dialog answer for one archive name; the name is captured by value because the
    // answer runs after this call has returned. Grid rows count from 1, so the index is raised by
    // one. A name that is not listed gives -1 + 1 = 0, which the check rejects before a row is
    // chosen.
    const auto waehle = [](const QString& name) {
        return [name](QDialog& d) {
            auto* g = finde<platform::grid::DataGrid>(&d, "Grid1");
            const long zeile = spalte(*g, "Datenbankname").indexOf(name) + 1;
            ASSERT_GT(zeile, 0);
            g->setRow(zeile);
            klicke(&d, "xpButton2");
        };
    };
    // The tool bar (the mask has a `Picture1` of its own).
    QWidget* leiste = finde<QWidget>(mdi, "Picture1");
    const auto imArbeitsbereich = [&](QWidget* w) {
        for (QMdiSubWindow* sub : mdi->mdiArea()->subWindowList())
            if (sub->widget() == w) return true;
        return false;
    };
    {
        testhilfe::UiScript ui;
        // The answer has to be queued before the button is clicked, since the chooser comes up
        // during that click.
        ui.dialog("DBAuswahl", waehle("Belege"));
        klicke(leiste, "xpButton2");
        EXPECT_FALSE(ui.offen());
    }
    search::Suchen* s = search::Suchen_offen();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(imArbeitsbereich(s));
    EXPECT_FALSE(s->parentWidget()->isMaximized());
    EXPECT_EQ(core::globDBDatei, belegDatei);
    EXPECT_EQ(finde<QLabel>(s, "Label3")->text(), "Belege");
    QTest::keyClicks(s->Text1(1), "mai");
    klicke(s, "xpButton4");
    search::Trefferliste* t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(imArbeitsbereich(t));
    EXPECT_EQ(spalte(*t->grid(), "Name"), (QStringList{"Maier", "Mai-Schulz"}));

    // "Volltext": the full-text window, whose hits replace the list.
    {
        testhilfe::UiScript ui;
        ui.dialog("DBAuswahl", waehle("Belege"));
        klicke(leiste, "xpButton21");
        EXPECT_FALSE(ui.offen());
    }
    search::frmVolltext* v = offenesVolltextfenster();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(imArbeitsbereich(v));
    QTest::keyClicks(v->Text1(), "rechnung");
    // Enter in the text box starts the search here, in place of the button used in the other
    // tests.
    QTest::keyClick(v->Text1(), Qt::Key_Return);
    ASSERT_NE(search::Trefferliste_offen(), nullptr);
    // "Maier" and "Mai-Schulz" from the previous search are gone, so the list shows the new hits
    // alone.
    EXPECT_EQ(spalte(*search::Trefferliste_offen()->grid(), "Name"), QStringList{"Ämter"});

    // "Datenbank Einträge ändern": the list opens in change mode.
    {
        testhilfe::UiScript ui;
        ui.dialog("DBAuswahl", waehle("Belege"));
        finde<QAction>(mdi, "statistik(2)")->trigger();
        EXPECT_FALSE(ui.offen());
    }
    ASSERT_NE(search::Suchen_offen(), nullptr);
    klicke(search::Suchen_offen(), "xpButton4");
    t = search::Trefferliste_offen();
    ASSERT_NE(t, nullptr);
    // The mode chosen through the menu has to survive the chooser and the mask and arrive at the
    // list, which then also shows its extra button.
    EXPECT_TRUE(t->aenderungsmodus());
    EXPECT_FALSE(finde<QPushButton>(t, "xpButton14")->isHidden());

    // A mail archive chosen for the search: its own rows.
    {
        testhilfe::UiScript ui;
        ui.dialog("DBAuswahl", waehle("Post"));
        klicke(leiste, "xpButton2");
        EXPECT_FALSE(ui.offen());
    }
    ASSERT_NE(search::Suchen_offen(), nullptr);
    // The mask is built for the chosen archive, so the mail archive brings 13 rows where the
    // document archive has four.
    EXPECT_EQ(search::Suchen_offen()->zeilenzahl(), 13);
    // The ordinary search button must clear the change mode that the menu entry had switched on
    // before.
    EXPECT_FALSE(archives::globAenderungsmodus);
    klicke(search::Suchen_offen(), "xpButton4");
    ASSERT_NE(search::Trefferliste_offen(), nullptr);
    EXPECT_EQ(spalte(*search::Trefferliste_offen()->grid(), "Betreff"),
              (QStringList{"Termin", "Angebot", "Rechnung", "Frage"}));
    core::globRechtSuchen = core::globRechtAdministrator = false;
    core::globBenutzerDBs.clear();
}

// Typed queries of the usual forms run as typed and give their rows in the
// order they ask for.
TEST_F(SuchePruefung, GetippteAbfragenMitBedingungUndOrdnung) {
    struct Fall {
        const char* sql;
        QStringList namen;
    };
    // Jet spelling has to work in typed text: `*` as wildcard, dates between `#`, names in
    // brackets, lower-case keywords and line breaks. "Ämter" ends in "er" too, but its number 5
    // keeps it out of the query with Nummer > 10. "Mahnung" finds the same two rows as the
    // lower-case word typed into the mask. The sorted cases list their names in an order that
    // differs from the unsorted one, so a dropped ORDER BY would show.
    const Fall faelle[] = {
        {"select * from Archivdaten where Betrag > 10", {"Maier", "O'Brien", "Ämter"}},
        {"select * from Archivdaten order by Nummer", {"Ämter", "Mai-Schulz", "Maier", "O'Brien", "Huber"}},
        {"select * from Archivdaten where Betrag > 10 order by Betrag", {"Maier", "Ämter", "O'Brien"}},
        {"SELECT * FROM Archivdaten WHERE Betrag > 10 ORDER BY Betrag DESC", {"O'Brien", "Ämter", "Maier"}},
        {"select * from Archivdaten\r\nwhere Nummer < 100\r\norder by Nummer desc", {"Maier", "Mai-Schulz", "Ämter"}},
        {"select * from Archivdaten where Name like 'Mai*' order by Nummer", {"Mai-Schulz", "Maier"}},
        {"select * from Archivdaten where [Name] like '*er' and Nummer > 10", {"Maier", "Huber"}},
        {"select * from Archivdaten where Belegdatum > #1-1-2020# order by Belegdatum",
         {"Maier", "Mai-Schulz", "O'Brien"}},
        {"select * from Archivdaten where Belegdatum between #1-1-2020# and #12-31-2020#", {"Maier", "Mai-Schulz"}},
        {"select Name, Nummer from Archivdaten where Notizen like '*Mahnung*' order by Name", {"Ämter", "Mai-Schulz"}},
        {"select * from Archivdaten where Nummer in (5, 7) order by Nummer", {"Ämter", "Mai-Schulz"}},
        {"select * from Archivdaten where Name = 'O''Brien'", {"O'Brien"}},
        {"select * from Archivdaten where (Betrag between 1 and 100) order by Betrag desc", {"Ämter", "Maier"}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.sql);
        // Closed before the new query runs, so a list left from the last turn cannot pass for its
        // result.
        search::Trefferliste_schliessen();
        search::Suchen* s = maske();
        ASSERT_NE(s, nullptr);
        klicke(s, "xpButton5");
        testhilfe::UiScript ui;  // no message
        finde<QPlainTextEdit>(s, "Text5")->setPlainText(QString::fromUtf8(f.sql));
        klicke(s, "xpButton2");
        EXPECT_EQ(search::Suchen_offen(), nullptr);
        search::Trefferliste* t = search::Trefferliste_offen();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(spalte(*t->grid(), "Name"), f.namen);
        // Clears away a mask that stayed open after a failed expectation, so the next query starts
        // from a fresh one.
        if (search::Suchen_offen()) klicke(search::Suchen_offen(), "xpButton3");
    }
}

}  // namespace
}  // namespace suchtest
