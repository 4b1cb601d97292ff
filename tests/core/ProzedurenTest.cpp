/*
 * Runs the general helper procedures against real files, widgets and a small database. The file
 * cases share a fixture that builds a new directory tree for each test; the other cases build what
 * they need themselves. Register of windows by kind, environment variables and the open-note flag
 * belong to the whole process, so the tests that use them expect a clean start and leave one
 * behind. Tables of input and expected result are run in loops that name the failing input.
 */
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "platform/dao/Dao.h"
#include "platform/text/Error.h"
#include "support/TestSupport.h"

using namespace core;
using testhilfe::lies;
using testhilfe::schreibe;

namespace {

// The framework constructs a new fixture for each test, so files one test adds are never seen by
// another. QTemporaryDir removes the tree when the fixture is destroyed.
class DateiTest : public ::testing::Test {
protected:
    // Each entry sets up one lookup case: an empty file, a dot file, brackets that a pattern would
    // read as a character class, a folder whose name looks like a file's, a folder with nothing
    // but a dot file and a subfolder, and a name without extension.
    void SetUp() override {
        schreibe(p("a.txt"), "abc");
        schreibe(p("leer.dat"), "");
        schreibe(p(".versteckt"), "x");
        schreibe(p("b[1].txt"), "x");
        QDir().mkpath(p("Ordner.x"));
        QDir().mkpath(p("nurVersteckt/Unter"));
        schreibe(p("nurVersteckt/.profil"), "x");
        QDir().mkpath(p("ohneEndung/Unter"));
        schreibe(p("ohneEndung/LIESMICH"), "x");
        schreibe(p("ohneEndung/Unter/Bild.Tif"), "x");
    }
    QString p(const QString& name) const { return dir.path() + "/" + name; }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(DateiTest, DateiVorhanden) {
    // One name of 300 characters, above the 255 bytes that the usual Linux file systems allow. The
    // call must then return without touching its result.
    const QString zuLang = p(QString(300, 'x') + "/a.txt");
    const struct {
        QString pfad;
        int erwartet;  // 7: left as it was
    } faelle[] = {{p("a.txt"), 1},
                  {p("*.*"), 1},
                  {p("*.TXT"), 1},
                  {p("?.txt"), 1},
                  {p("b[1].txt"), 1},
                  {p("leer.dat"), 1},
                  {p(".versteckt"), 0},
                  {p("Ordner.x"), 0},
                  {p("fehlt.txt"), 0},
                  {p("fehlt/*.txt"), 0},
                  {p("a.txt/b"), 0},
                  {p("nurVersteckt/*.*"), 0},
                  {p("nurVersteckt/*"), 0},
                  {zuLang, 7},
                  // "*.*" takes names without an extension, as Windows does.
                  {p("ohneEndung/*.*"), 1},
                  {p("ohneEndung/LIESMICH.*"), 1},
                  {p("ohneEndung/*.txt"), 0},
                  {p("ohneEndung/L*.?"), 0},
                  // Plain paths are found without regard to case, like patterns.
                  {p("A.TXT"), 1},
                  {p("OHNEENDUNG/unter/BILD.TIF"), 1},
                  {p("ohneendung/Unter/*.tif"), 1},
                  {p("ORDNER.X"), 0},
                  {p("ohneEndung/liesmich/x"), 0}};
    for (const auto& f : faelle) {
        // Preset to a value that is neither 0 nor 1, so that a call which writes nothing can be
        // told from one that writes 0.
        int ergebnis = 7;
        Datei_vorhanden(f.pfad, ergebnis);
        EXPECT_EQ(ergebnis, f.erwartet) << f.pfad.toStdString();
    }
}

TEST_F(DateiTest, VerzeichnisGroesseUndLesen) {
    // Existence alone counts here: a plain file and a dot file give true just like a folder,
    // whereas Datei_vorhanden answers 0 for folders and dot files.
    for (const char* name : {"Ordner.x", "a.txt", ".versteckt"}) EXPECT_TRUE(fVerzeichnisVorhanden(p(name))) << name;
    EXPECT_FALSE(fVerzeichnisVorhanden(p("fehlt")));
    // The overlong name that Datei_vorhanden passes over silently raises an error here.
    EXPECT_THROW(fVerzeichnisVorhanden(p(QString(300, 'x'))), platform::Error);

    // A missing file and a folder both give -1, which keeps them apart from an empty file with its
    // valid size of 0.
    const struct {
        const char* name;
        qint64 groesse;
    } groessen[] = {{"a.txt", 3}, {"leer.dat", 0}, {"fehlt.txt", -1}, {"Ordner.x", -1}};
    for (const auto& g : groessen) EXPECT_EQ(fDateiGroesse(p(g.name)), g.groesse) << g.name;

    // All 256 byte values, then CR LF, a zero byte and a lone CR: translating line ends or
    // stopping at a zero byte would change the content. The length 4 is given because the literal
    // would otherwise be cut at its zero byte.
    QByteArray alle;
    for (int i = 0; i < 256; ++i) alle += static_cast<char>(i);
    alle += QByteArray("\r\n\0\r", 4);
    schreibe(p("roh.bin"), alle);
    EXPECT_EQ(fDateiLesen(p("roh.bin")), alle);
    EXPECT_EQ(fDateiLesen(p("leer.dat")), QByteArray());
    // Written out as a try block because EXPECT_THROW could not check the error number.
    try {
        fDateiLesen(p("fehlt.tif"));
        ADD_FAILURE() << "keine Ausnahme";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), 53);
    }
    // Trying to read a missing file must not create it.
    EXPECT_FALSE(QFileInfo::exists(p("fehlt.tif")));
}

TEST(Prozeduren, MailadressePruefen) {
    const struct {
        const char* adresse;
        bool gueltig;
        const char* danach;
    } faelle[] = {{"Max.Muster@Firma.DE", true, "max.muster@firma.de"},
                  {"a_b-c@d.museum", true, "a_b-c@d.museum"},
                  {"@x.de", true, "@x.de"},
                  {"a@.de", true, "a@.de"},
                  {"a@b.uk", true, "a@b.uk"},
                  {"a@b", false, "a@b"},
                  {"a@b@c.de", false, "a@b@c.de"},
                  {"a@b.gb", false, "a@b.gb"},
                  {"a b@c.de", false, "a b@c.de"},
                  {"J\xC3\xB6rg@c.de", false, "j\xC3\xB6rg@c.de"},
                  {"a@b.de.", false, "a@b.de."}};
    for (const auto& f : faelle) {
        QString a = QString::fromUtf8(f.adresse);
        EXPECT_EQ(fMailadressePruefen(a), f.gueltig) << f.adresse;
        EXPECT_EQ(a, QString::fromUtf8(f.danach));
    }
}

TEST(Prozeduren, ApostrophVerdoppeln) {
    // Each apostrophe is doubled whatever stands next to it, so two become four. Text that has
    // already been through the function must therefore not go through it again.
    const struct {
        const char* ein;
        const char* aus;
    } faelle[] = {{"O'Brien's", "O''Brien''s"}, {"''", "''''"}, {"ohne", "ohne"}, {"", ""}, {"'", "''"}};
    for (const auto& f : faelle) EXPECT_EQ(fApostrophVerdoppeln(f.ein), f.aus) << f.ein;
}

TEST(Prozeduren, FormZentrieren) {
    QWidget eltern;
    eltern.setGeometry(200, 100, 900, 600);  // 13500 x 9000 twips
    auto* panel = new QWidget(&eltern);
    panel->setObjectName("Picture2");
    panel->resize(325, 600);  // 4875 twips
    panel->hide();
    QWidget kind;
    kind.resize(300, 150);
    // left = (13500 - 4500 - p) / 2, top = (9000 - 2250) / 2 - 950 = 2425 twips
    Form_zentrieren(eltern, kind);
    // At 15 twips to the pixel, the hidden panel takes nothing away: (13500 - 4500) / 2 = 4500
    // twips, or 300 pixels. The top of 2425 twips is 161.67 pixels, rounded to 162.
    EXPECT_EQ(kind.pos(), QPoint(200 + 300, 100 + 162));
    // The parent itself is never shown, so isVisible() on the panel stays false even now. The
    // panel's width can only count if the code asks whether it was explicitly hidden.
    panel->show();
    Form_zentrieren(eltern, kind);
    // The panel leaves (9000 - 4875) / 2 twips, which is 137.5 pixels and rounds up to 138.
    EXPECT_EQ(kind.pos(), QPoint(200 + 138, 100 + 162));  // 2062.5 twips

    // An MDI child is placed inside the area.
    QMdiArea bereich(&eltern);
    auto* inhalt = new QWidget;
    QMdiSubWindow* sub = bereich.addSubWindow(inhalt);
    sub->resize(300, 150);
    // The content widget is passed, but its surrounding subwindow is what moves. The position is
    // relative to the area, so the parent's offset of 200, 100 is not added.
    Form_zentrieren(eltern, *inhalt);
    EXPECT_EQ(sub->pos(), QPoint(138, 162));
}

namespace {

// Vetoes its own closing until darf is set. QMdiSubWindow first closes the widget inside it and
// stays open if that widget ignores the event.
class Verweigerer : public QWidget {
public:
    bool darf = false;

protected:
    void closeEvent(QCloseEvent* e) override {
        if (darf)
            e->accept();
        else
            e->ignore();
    }
};

}  // namespace

// The main window and the other windows of later folders are found by what
// they made known, not by their names: the scan form's stand-in for the
// main window's settings is called "frmMDI" too. A window that is gone
// drops out.
TEST(Prozeduren, FensterNachIhrerArtNichtNachDemNamen) {
    QWidget einstellungen;
    einstellungen.setObjectName("frmMDI");
    EXPECT_EQ(fHauptfenster(), nullptr);
    EXPECT_FALSE(Fenster_ist(&einstellungen, Fensterart::Hauptfenster));

    // Held by a smart pointer so that the window can be destroyed in the middle of the test.
    auto haupt = std::make_unique<QMainWindow>();
    haupt->setCentralWidget(new QMdiArea);
    Fensterart_anmelden(*haupt, Fensterart::Hauptfenster);
    Fensterart_anmelden(*haupt, Fensterart::Hauptfenster);  // once is enough
    auto erfassung = std::make_unique<QWidget>();
    erfassung->setObjectName("Suchen");
    Fensterart_anmelden(*erfassung, Fensterart::Erfassung);
    EXPECT_EQ(fHauptfenster(), haupt.get());
    EXPECT_EQ(fMdiBereich(), haupt->centralWidget());
    // A single entry, although the window was registered twice.
    EXPECT_EQ(Fenster_der_Art(Fensterart::Hauptfenster), QList<QWidget*>{haupt.get()});
    EXPECT_TRUE(Fenster_ist(erfassung.get(), Fensterart::Erfassung));
    EXPECT_FALSE(Fenster_ist(erfassung.get(), Fensterart::Suchmaske));
    EXPECT_FALSE(Fenster_ist(nullptr, Fensterart::Erfassung));

    // Destruction alone must clear the entry, with no call to unregister; otherwise the lookups
    // would hand out a dangling pointer. Entries of other kinds stay.
    haupt.reset();
    EXPECT_EQ(fHauptfenster(), nullptr);
    EXPECT_EQ(fMdiBereich(), nullptr);
    EXPECT_TRUE(Fenster_der_Art(Fensterart::Hauptfenster).isEmpty());
    EXPECT_EQ(Fenster_der_Art(Fensterart::Erfassung), QList<QWidget*>{erfassung.get()});
}

TEST(Prozeduren, AlleFensterSchliessenUndUeberlappen) {
    testhilfe::Programmordner ordner;
    EXPECT_EQ(fAnzahlFenster(), 0);
    EXPECT_TRUE(fAlleFensterSchliessen());  // no main window, no note

    QMainWindow mdi;
    mdi.setObjectName("frmMDI");
    core::Fensterart_anmelden(mdi, core::Fensterart::Hauptfenster);
    auto* bereich = new QMdiArea;
    mdi.setCentralWidget(bereich);
    mdi.resize(800, 600);
    mdi.show();
    // Closed subwindows are deleted by the area, so they are watched through QPointer, which turns
    // null at that moment.
    QPointer<QMdiSubWindow> a = bereich->addSubWindow(new QWidget);
    QPointer<QMdiSubWindow> b = bereich->addSubWindow(new QWidget);
    auto* stur = new Verweigerer;
    QPointer<QMdiSubWindow> c = bereich->addSubWindow(stur);
    // All three start at the same place, so different positions afterwards can only come from the
    // cascading.
    for (QMdiSubWindow* s : {a.data(), b.data(), c.data()}) {
        s->setGeometry(0, 0, 200, 150);
        s->show();
    }
    Fenster_ueberlappen(mdi);
    EXPECT_NE(a->pos(), b->pos());
    EXPECT_NE(b->pos(), c->pos());
    EXPECT_EQ(fAnzahlFenster(), 3);

    // Created with new because closing it is expected to delete it, as the check on n shows. A
    // note on the stack would be deleted wrongly.
    auto* notiz = new Haftnotiz;
    notiz->setGeometry(10, 20, 100, 80);
    notiz->show();
    // Set by hand because the test opens the note itself; closing all windows must reset it.
    globNotizOffen = true;
    QPointer<Haftnotiz> n(notiz);
    // Taken before the close, since the widget may not be used afterwards.
    const QRect rahmen = notiz->frameGeometry();

    // One refusal makes the result false but does not stop the round: the other two windows and
    // the note are still closed.
    EXPECT_FALSE(fAlleFensterSchliessen());
    EXPECT_EQ(fAnzahlFenster(), 1);
    EXPECT_EQ(bereich->subWindowList().value(0), c.data());
    // Widgets marked with deleteLater go only when this event is delivered, and no event loop is
    // running here that would do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(n.isNull());
    EXPECT_FALSE(globNotizOffen);
    // The outer frame is stored in twips, 15 to the pixel, so a left edge at 10 is written as 150.
    // The blank before each number belongs to the expected format.
    EXPECT_EQ(lies(archivIni()),
              QStringLiteral("[Haftnotiz]\r\nWS= 0\r\nLeft= %1\r\nTop= %2\r\nWidth= %3\r\nHeight= %4\r\n")
                  .arg(rahmen.x() * 15)
                  .arg(rahmen.y() * 15)
                  .arg(rahmen.width() * 15)
                  .arg(rahmen.height() * 15)
                  .toLatin1());

    stur->darf = true;
    EXPECT_TRUE(fAlleFensterSchliessen());
    EXPECT_EQ(fAnzahlFenster(), 0);
}

TEST(Prozeduren, ObjektVerschiebenUndObjektGeladen) {
    QWidget form;
    auto* panel = new QWidget(&form);
    panel->setObjectName("Text1(3)");
    auto* nachbar = new QWidget(&form);
    panel->move(40, 40);
    // The origin is remembered between calls: button 0 sets it, button 1 moves by the distance
    // from it. From 10, 10 to 25, 5 is 15 right and 5 up, so 40, 40 becomes 55, 35.
    Objekt_verschieben(*panel, 0, 0, 10, 10);  // mouse moves without a button: the origin
    Objekt_verschieben(*panel, 1, 0, 25, 5);
    EXPECT_EQ(panel->pos(), QPoint(55, 35));
    // The last child is the topmost one. The panel was created before its neighbour, so it can
    // only be last because the move raised it.
    EXPECT_EQ(form.children().last(), panel);
    // The same coordinates move it by 15, -5 once more, because they are measured against the kept
    // origin and not against the previous call.
    Objekt_verschieben(*panel, 1, 0, 25, 5);  // the origin stays
    EXPECT_EQ(panel->pos(), QPoint(70, 30));
    EXPECT_NE(nachbar, nullptr);

    // The index in brackets is part of the object name and must match; a null form simply gives
    // false.
    EXPECT_TRUE(fObjektGeladen(&form, "Text1(3)"));
    EXPECT_FALSE(fObjektGeladen(&form, "Text1(4)"));
    EXPECT_FALSE(fObjektGeladen(nullptr, "Text1(3)"));
}

TEST(Prozeduren, WartenVerarbeitetEreignisseOhneZuRechnen) {
    bool sofort = false;
    // Even a wait of zero seconds must let pending events run.
    QTimer::singleShot(0, [&] { sofort = true; });
    Warten(0);
    EXPECT_TRUE(sofort);

    bool unterwegs = false;
    QTimer::singleShot(200, [&] { unterwegs = true; });
    QElapsedTimer uhr;
    uhr.start();
    // This thread's time only: what other threads of the process do, and the
    // machine's load, stay out of it.
    const qint64 cpu = testhilfe::fadenCpuNs();
    Warten(1);
    const double cpuSekunden = static_cast<double>(testhilfe::fadenCpuNs() - cpu) / 1e9;
    EXPECT_TRUE(unterwegs);
    EXPECT_GE(uhr.elapsed(), 1000);
    // About the second asked for, not several: a busy machine may add to it.
    EXPECT_LT(uhr.elapsed(), 5000);
    // A loop that polls without sleeping would use up to a full second of processor time; 0.3
    // leaves room for the event handling.
    EXPECT_LT(cpuSekunden, 0.3);
}

TEST(Prozeduren, VerknuepfungAufDemDesktop) {
    QTemporaryDir heim;
    // Both variables are redirected so that the user's real desktop is left alone. The
    // configuration folder matters too, because a user-dirs.dirs file there can name a different
    // desktop folder.
    const QByteArray altHome = qgetenv("HOME"), altConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(heim.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(heim.path() + "/.config"));
    const QString desktop = fSpezialordner(0);
    EXPECT_EQ(desktop, heim.path() + "/Desktop");
    // An unknown folder number gives an empty string and no error.
    EXPECT_EQ(fSpezialordner(12345), QString());
    QDir().mkpath(desktop);
    QDir().mkpath(heim.path() + "/Postkorb");
    Verknuepfung_erstellen(heim.path() + "/Postkorb", "/opt/belegarium/Postkorb.ico", desktop + "/Postkorb.lnk", "", "",
                           "");
    // The link was requested as .lnk but is written as a .desktop file of the same base name.
    const QByteArray link = lies(desktop + "/Postkorb.desktop");
    EXPECT_TRUE(link.contains("Type=Link\nURL=file://" + QFile::encodeName(heim.path()) + "/Postkorb\n"))
        << link.constData();
    EXPECT_TRUE(link.contains("Icon=/opt/belegarium/Postkorb.ico\n"));
    // An empty argument leaves its line out of the file.
    EXPECT_FALSE(link.contains("Comment="));
    EXPECT_THROW(Verknuepfung_erstellen(heim.path(), "", heim.path() + "/fehlt/x.lnk", "", "", ""), platform::Error);
    qputenv("HOME", altHome);
    // qgetenv gives an empty value for an unset variable too, so in that case it is removed and
    // not set to an empty string.
    if (altConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", altConfig);
}

TEST(Prozeduren, DatensatzUndTabelleVorhanden) {
    QTemporaryDir dir;
    platform::dao::Database db = platform::dao::createDatabase(dir.filePath("t.mdb"));
    db.execute("CREATE TABLE Archivdaten (Name TEXT(20))");
    db.execute("CREATE TABLE Verwaltung (MaximalSize LONG)");
    // Table names are matched without regard to case.
    EXPECT_TRUE(fTabelleVorhanden(db, "archivdaten"));
    EXPECT_TRUE(fTabelleVorhanden(db, "VERWALTUNG"));
    EXPECT_FALSE(fTabelleVorhanden(db, "Dokumente"));

    platform::dao::Recordset leer = db.openRecordset("Archivdaten");
    EXPECT_FALSE(fDatensatzVorhanden(leer));
    db.execute("INSERT INTO Archivdaten (Name) VALUES ('a')");
    db.execute("INSERT INTO Archivdaten (Name) VALUES ('b')");
    platform::dao::Recordset rs = db.openRecordset("Archivdaten");
    EXPECT_TRUE(fDatensatzVorhanden(rs));
    // Deleting leaves the recordset on the removed record until it is moved. There is then no
    // current record, although the second row still exists.
    rs.deleteCurrent();
    EXPECT_FALSE(fDatensatzVorhanden(rs));
    rs.close();
    EXPECT_THROW(fDatensatzVorhanden(rs), platform::Error);  // not "there is a record"
}
