// The grid's text, workbook and HTML exports, read back by independent
// readers (Python's csv, openpyxl and html.parser).
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>

#include "platform/dao/Dao.h"
#include "platform/documents/HtmlAnsicht.h"
#include "platform/grid/DataGrid.h"
#include "platform/shell/Shell.h"
#include "platform/zip/Zip.h"
#include "support/TestSupport.h"

namespace dao = platform::dao;
using platform::grid::DataGrid;

namespace {

// Values that trip every format: the separator, quotes, markup, both kinds
// of line break, umlauts, the euro sign and a letter Windows-1252 lacks.
const QString kNotiz1 = QStringLiteral("Er sagte \"Hallo\" | Tschüß\r\nzweite Zeile");
// The lone LF here, against the CR LF in kNotiz1, shows up an export that unifies line breaks. The
// euro sign is in Windows-1252, so even the text export has to keep it.
const QString kNotiz2 = QStringLiteral("<script>alert(1)</script>\nZeile 2; 5 € & mehr");

// Gives each test a fresh database with three rows and a grid bound to them. One row is full, one
// lacks amount and date, and one lacks note and number, so an empty value turns up in every
// visible column but the name. The tests compare against the order SetUp leaves: Ärger, Mała Łódź,
// Müller.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(dir_.isValid());
        // Keeps ini settings opened from here on inside the temporary folder, away from the user's
        // own. The path is static in QSettings, so it must be set before such an object is
        // created.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("einst")));
        db_ = dao::createDatabase(dir_.filePath(QStringLiteral("e.mdb")));
        dao::TableDef td = db_.createTableDef(QStringLiteral("Treffer"));
        // The order of appending fixes the column numbers used below, counted from 1: Name 1,
        // Notiz 2, Betrag 3, Datum 4, Nummer 5, Versteckt 6.
        td.fields().append(td.createField(QStringLiteral("Name"), dao::dbText, 100));
        td.fields().append(td.createField(QStringLiteral("Notiz"), dao::dbMemo));
        td.fields().append(td.createField(QStringLiteral("Betrag"), dao::dbCurrency));
        td.fields().append(td.createField(QStringLiteral("Datum"), dao::dbDate));
        td.fields().append(td.createField(QStringLiteral("Nummer"), dao::dbLong));
        td.fields().append(td.createField(QStringLiteral("Versteckt"), dao::dbText, 10));
        db_.tableDefs().append(td);
        // The statement names no fields, so the values must follow the order in which the fields
        // were appended. currencyValue takes ten-thousandths: 12345000 stands for 1234.5.
        db_.execute(QStringLiteral("INSERT INTO Treffer VALUES (?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("Müller & Söhne"), kNotiz1, dao::currencyValue(12345000), QDate(2024, 2, 29), 7,
                     QStringLiteral("a")});
        db_.execute(QStringLiteral("INSERT INTO Treffer VALUES (?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("Mała Łódź"), kNotiz2, QVariant(), QVariant(), -3, QStringLiteral("b")});
        // The only date with a time of day. The exports are expected to show the time here and the
        // bare date for the Müller row.
        db_.execute(QStringLiteral("INSERT INTO Treffer VALUES (?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("Ärger"), QVariant(), dao::currencyValue(-5000),
                     QDateTime(QDate(2023, 1, 2), QTime(8, 5, 9)), QVariant(), QStringLiteral("c")});
        rs_ = db_.openRecordset(QStringLiteral("SELECT * FROM Treffer"), dao::dbOpenDynaset);
        // The grid's columns come from the recordset, so it is bound before columns are hidden,
        // moved or sorted.
        grid_.setRecordset(rs_);
        // As a user leaves it: one column hidden, "Nummer" moved to the front,
        // sorted by name (Ärger, Mała Łódź, Müller).
        grid_.setColumnVisible(6, false);
        QHeaderView* kopf = grid_.view()->horizontalHeader();
        // moveSection takes visual positions, so the logical index 4, which is column 5 counted
        // from 1, is translated first.
        kopf->moveSection(kopf->visualIndex(4), 0);
        grid_.SortByColumn(1);
    }
    // Unbinds the grid before its recordset is closed, and closes the recordset before its
    // database. The opener is reset because a test may have set one that refers to its own local
    // variables.
    void TearDown() override {
        grid_.setRecordset({});
        rs_.close();
        db_.close();
        platform::shell::setzeOeffner(nullptr);
    }
    QString datei(const QString& name) const { return dir_.filePath(name); }

    // Turns the reader's rows into string lists that compare in one step. It suits the text and
    // HTML readers, whose cells are plain strings; the workbook reader delivers an array for each
    // cell.
    static QList<QStringList> zeilen(const QJsonObject& o) {
        QList<QStringList> r;
        for (const QJsonValue& z : o[QStringLiteral("zeilen")].toArray()) {
            QStringList zeile;
            // toString() gives an empty string for anything that is not a JSON string, so a null
            // and an empty cell look the same afterwards.
            for (const QJsonValue& w : z.toArray()) zeile << w.toString();
            r << zeile;
        }
        return r;
    }

    // Members are destroyed in reverse order: the grid goes first and the folder last, once the
    // database in it is no longer in use.
    QTemporaryDir dir_;
    dao::Database db_;
    dao::Recordset rs_;
    DataGrid grid_;
};

// The visible columns in the order shown: Nummer moved to the front, Versteckt left out.
const QStringList kKopf{"Nummer", "Name", "Notiz", "Betrag", "Datum"};

TEST_F(ExportTest, TextdateiLiestDasCsvModulMitJedemWertZurueck) {
    const QString ziel = datei(QStringLiteral("liste.txt"));
    ASSERT_TRUE(grid_.ExportToFile(ziel, DataGrid::ExportText, QStringLiteral("|")));
    const QList<QStringList> erwartet{
        kKopf,
        {"", "Ärger", "", "-0,50", "02.01.2023 08:05:09"},
        // Windows-1252 has no "ł", "Ł" and "ź".
        {"-3", "Ma?a ?ód?", kNotiz2, "", ""},
        {"7", "Müller & Söhne", kNotiz1, "1.234,50", "29.02.2024"},
    };
    EXPECT_EQ(zeilen(testhilfe::liesExport(QStringLiteral("text"), ziel)), erwartet);
    // The parsed rows cannot show the encoding, the quoting of plain values or the line ends, so
    // the bytes are checked as well.
    const QByteArray roh = testhilfe::lies(ziel);
    // The first data row starts with the separator because Ärger has no number. \xC4 is "Ä" in
    // Windows-1252; the escape ends there only because "r" is no hex digit.
    EXPECT_TRUE(roh.startsWith("Nummer|Name|Notiz|Betrag|Datum\r\n|\xC4rger|"));
    EXPECT_TRUE(roh.endsWith("|1.234,50|29.02.2024\r\n"));
}

// Header texts by field name change what the headers show, for every
// recordset bound; the field names stay for lookups, exports and copies.
TEST_F(ExportTest, KopftexteZeigtNurDerSpaltenkopf) {
    // Takes column numbers from 1, as the grid does, while the model counts its sections from 0.
    const auto kopf = [this](int spalte, int rolle = Qt::DisplayRole) {
        return grid_.view()->model()->headerData(spalte - 1, Qt::Horizontal, rolle).toString();
    };
    // The keys differ in case from the fields Notiz and Nummer, so the lookup has to ignore case.
    // The grid is already bound here; further down the texts are set before binding.
    grid_.setKopftexte(
        {{QStringLiteral("notiz"), QStringLiteral("Bemerkung")}, {QStringLiteral("NUMMER"), QStringLiteral("Nr.")}});
    EXPECT_EQ(kopf(2), QStringLiteral("Bemerkung"));
    // Once a header text hides the field name, the tool tip gives it. A column without such a
    // text, like Name below, has no tool tip.
    EXPECT_EQ(kopf(2, Qt::ToolTipRole), QStringLiteral("Notiz"));
    // Still column 5, although the header shows it first: moving a section does not renumber the
    // columns.
    EXPECT_EQ(kopf(5), QStringLiteral("Nr."));
    EXPECT_EQ(grid_.columnHeader(5), QStringLiteral("Nr."));
    EXPECT_EQ(kopf(1), QStringLiteral("Name"));
    EXPECT_TRUE(kopf(1, Qt::ToolTipRole).isEmpty());
    // columnCaption keeps the field name where columnHeader gives the text shown, and the export
    // below writes the former.
    EXPECT_EQ(grid_.columnCaption(2), QStringLiteral("Notiz"));
    EXPECT_EQ(grid_.columnCaption(5), QStringLiteral("Nummer"));
    const QString ziel = datei(QStringLiteral("liste.txt"));
    ASSERT_TRUE(grid_.ExportToFile(ziel, DataGrid::ExportText, QStringLiteral("|")));
    EXPECT_TRUE(testhilfe::lies(ziel).startsWith("Nummer|Name|Notiz|Betrag|Datum\r\n"));
    // A caption set for the column goes first, and names no field.
    grid_.setColumnCaption(2, QStringLiteral("Vermerk"));
    // The text for "notiz" is still set, so this proves that the column's own caption takes
    // precedence.
    EXPECT_EQ(kopf(2), QStringLiteral("Vermerk"));
    EXPECT_TRUE(kopf(2, Qt::ToolTipRole).isEmpty());

    // Another recordset with the fields elsewhere: the texts follow the names.
    DataGrid anderer;
    anderer.setKopftexte({{QStringLiteral("Notiz"), QStringLiteral("Bemerkung")}});
    // Notiz is column 1 in this query and column 2 in the fixture's, so a text tied to a position
    // would land on the wrong header.
    dao::Recordset rs = db_.openRecordset(QStringLiteral("SELECT Notiz, Name FROM Treffer"), dao::dbOpenDynaset);
    anderer.setRecordset(rs);
    EXPECT_EQ(anderer.columnHeader(1), QStringLiteral("Bemerkung"));
    EXPECT_EQ(anderer.columnHeader(2), QStringLiteral("Name"));
    EXPECT_EQ(anderer.columnCaption(1), QStringLiteral("Notiz"));
    // rs is declared after anderer and is destroyed before it, so the grid lets go of the
    // recordset first.
    anderer.setRecordset({});
    rs.close();
}

TEST_F(ExportTest, ArbeitsmappeLiestOpenpyxlMitTypenZurueck) {
    // The name the hit list gives it; the body is a workbook all the same.
    const QString ziel = datei(QStringLiteral("Daten.xls"));
    ASSERT_TRUE(grid_.ExportToFile(ziel, DataGrid::ExportTabelle));
    // A workbook of this format is a zip archive, and those start with "PK".
    EXPECT_TRUE(testhilfe::lies(ziel).startsWith("PK"));
    const QJsonObject o = testhilfe::liesExport(QStringLiteral("tabelle"), ziel);
    EXPECT_EQ(o[QStringLiteral("blatt")].toString(), QStringLiteral("Trefferliste"));
    // Each cell arrives as an array: the value at 0, the number format at 1, and whether it is
    // bold at 2. z[1][3][0] is thus the amount in the first data row.
    const QJsonArray z = o[QStringLiteral("zeilen")].toArray();
    ASSERT_EQ(z.size(), 4);
    for (int i = 0; i < kKopf.size(); ++i) {
        EXPECT_EQ(z[0][i][0].toString(), kKopf[i]);
        EXPECT_TRUE(z[0][i][2].toBool()) << "Kopf fett";
    }
    // Ärger: no number, an amount, a date with time.
    EXPECT_TRUE(z[1][0][0].isNull());
    EXPECT_EQ(z[1][1][0].toString(), QStringLiteral("Ärger"));
    EXPECT_TRUE(z[1][2][0].isNull());
    EXPECT_DOUBLE_EQ(z[1][3][0].toDouble(), -0.5);
    // Shows at least two decimals and up to four, which covers all the places a currency value can
    // hold.
    EXPECT_EQ(z[1][3][1].toString(), QStringLiteral("#,##0.00##"));
    EXPECT_EQ(z[1][4][0].toString(), QStringLiteral("2023-01-02T08:05:09"));
    // "Ł" keeps its letter here, and the note its markup and line break.
    EXPECT_DOUBLE_EQ(z[2][0][0].toDouble(), -3);
    EXPECT_EQ(z[2][1][0].toString(), QStringLiteral("Mała Łódź"));
    EXPECT_EQ(z[2][2][0].toString(), kNotiz2);
    EXPECT_TRUE(z[2][3][0].isNull());
    // Line breaks as they are stored.
    EXPECT_EQ(z[3][2][0].toString(), kNotiz1);
    EXPECT_DOUBLE_EQ(z[3][3][0].toDouble(), 1234.5);
    // The value alone reads back as midnight; only the number format checked next marks it as a
    // date without time.
    EXPECT_EQ(z[3][4][0].toString(), QStringLiteral("2024-02-29T00:00:00"));
    EXPECT_EQ(z[3][4][1].toString(), QStringLiteral("dd.mm.yyyy"));
}

// On a German desktop the C library's numbers take a decimal comma; the
// sheet's XML must still hold XML numbers, the amounts exactly as stored.
TEST_F(ExportTest, ArbeitsmappeSchreibtXmlZahlenAuchUnterDeutschemLocale) {
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string vorher = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 ist nicht installiert";
    const QString ziel = datei(QStringLiteral("Daten.xls"));
    const bool geschrieben = grid_.ExportToFile(ziel, DataGrid::ExportTabelle);
    // Put back before the result is asserted, so a failed export does not leave the German locale
    // to the tests that follow.
    std::setlocale(LC_NUMERIC, vorher.c_str());
    ASSERT_TRUE(geschrieben);
    // Reads the sheet's raw XML, since a reader that has already parsed the numbers would hide how
    // they were written.
    const QString blatt = QString::fromUtf8(platform::zip::zipLesen(ziel, QStringLiteral("xl/worksheets/sheet1.xml")));
    ASSERT_FALSE(blatt.isEmpty());
    // Cell values, column widths and page margins: every number the sheet holds.
    static const QRegularExpression zahlen(
        QStringLiteral(R"re(<v>([^<]*)</v>|\b(?:width|left|right|top|bottom|header|footer)="([^"]*)")re"));
    // Allows a sign, digits, a fraction after a point and an exponent. A value such as "1234,5"
    // fails on its comma.
    static const QRegularExpression xmlZahl(QStringLiteral(R"re(^-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?$)re"));
    QStringList werte;
    for (auto it = zahlen.globalMatch(blatt); it.hasNext();) {
        const auto m = it.next();
        // A group that took no part in the match is null, which tells an attribute from a cell
        // value. An empty <v></v> is captured as empty, goes on to the check and fails it.
        const QString w = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
        EXPECT_TRUE(xmlZahl.match(w).hasMatch()) << w.toStdString();
        werte << w;
    }
    // Guards the loop above, which would also pass if the pattern had matched nothing.
    EXPECT_GE(werte.size(), 12) << werte.join(u' ').toStdString();
    // Rows by name: Ärger (-0,50), Mała Łódź (-3), Müller (7; 1.234,50).
    static const QRegularExpression zelle(QStringLiteral(R"re(<c r="([A-E][2-4])"[^>]*><v>([^<]*)</v>)re"));
    QMap<QString, QString> zellen;
    for (auto it = zelle.globalMatch(blatt); it.hasNext();) {
        const auto m = it.next();
        zellen[m.captured(1)] = m.captured(2);
    }
    // Compared as text, not as doubles, so that rounding noise such as a tail of nines would be
    // noticed.
    EXPECT_EQ(zellen.value(QStringLiteral("D2")), QStringLiteral("-0.5"));
    EXPECT_EQ(zellen.value(QStringLiteral("A3")), QStringLiteral("-3"));
    EXPECT_EQ(zellen.value(QStringLiteral("A4")), QStringLiteral("7"));
    EXPECT_EQ(zellen.value(QStringLiteral("D4")), QStringLiteral("1234.5"));
}

// Texts the workbook format writes in its own escapes, and one longer than a
// cell: each reads back as stored, the long one cut to a cell's characters.
TEST(ExportArbeitsmappe, TexteKommenZurueckWieGespeichert) {
    QTemporaryDir dir;
    // Beyond the 16-bit range: the limit counts characters, not code units.
    const QString lang = QString(40000, QLatin1Char('x')).replace(0, 2, QString::fromUcs4(U"\U0001F600", 1));
    // An XML parser turns a bare CR into LF unless it is escaped, and a literal _x0041_ would be
    // read as an escape for "A" unless its own underscore is escaped.
    const QStringList werte{QStringLiteral("ein\rCR allein"), QStringLiteral("wörtlich _x000D_ und _x0041_"),
                            QStringLiteral("a\r\n\r\nb\n"), lang};
    DataGrid grid;
    grid.AddColumn(QStringLiteral("0"), QStringLiteral("Text"), 1500);
    for (const QString& w : werte) grid.AddRow(w);
    const QString ziel = dir.filePath(QStringLiteral("t.xlsx"));
    ASSERT_TRUE(grid.ExportToFile(ziel, DataGrid::ExportTabelle));
    const QJsonArray z = testhilfe::liesExport(QStringLiteral("tabelle"), ziel)[QStringLiteral("zeilen")].toArray();
    // The header row and the four values.
    ASSERT_EQ(z.size(), 5);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(z[i + 1][0][0].toString(), werte[i]) << i;
    const QString gelesen = z[4][0][0].toString();
    // toUcs4 counts characters. The emoji at the start takes two UTF-16 units, so a cut after
    // kZelleZeichen units would leave one character too few.
    EXPECT_EQ(gelesen.toUcs4().size(), DataGrid::kZelleZeichen);
    const QList<uint> zeichen = lang.toUcs4();
    EXPECT_EQ(gelesen,
              QString::fromUcs4(reinterpret_cast<const char32_t*>(zeichen.constData()), DataGrid::kZelleZeichen));
}

// More rows than a sheet holds: the cause is named and nothing is written.
TEST(ExportArbeitsmappe, ZuVieleZeilenFuerEinBlatt) {
    QTemporaryDir dir;
    DataGrid grid;
    grid.AddColumn(QStringLiteral("0"), QStringLiteral("Text"), 1500);
    // The "<=" adds one row more than kTabelleZeilen. By the message expected below that limit is
    // 1,048,575, which leaves one of a sheet's 1,048,576 rows for the header.
    for (long i = 0; i <= DataGrid::kTabelleZeilen; ++i) grid.AddRow(QStringLiteral("x"));
    QStringList fehler;
    QObject::connect(&grid, &DataGrid::ExportError, [&](long, int, const QString& t) { fehler << t; });
    const QString ziel = dir.filePath(QStringLiteral("t.xlsx"));
    EXPECT_FALSE(grid.ExportToFile(ziel, DataGrid::ExportTabelle));
    // Joining the messages also checks their number: a second error would add a "|" and its text.
    EXPECT_EQ(fehler.join(u'|').toStdString(),
              "Die Liste hat 1.048.576 Zeilen; ein Tabellenblatt nimmt höchstens 1.048.575 auf.");
    EXPECT_FALSE(QFileInfo::exists(ziel));
}

TEST_F(ExportTest, ReportLiestDerHtmlParserMitJedemWertZurueck) {
    grid_.ReportTitle = QStringLiteral("Belegarium WebReport");
    // Markup characters in a heading have to be escaped just like those in the cells.
    grid_.ReportSubtitle = QStringLiteral("BELEGE <&>");
    grid_.ReportSwitch1 = true;
    const QString ziel = datei(QStringLiteral("report.htm"));
    ASSERT_TRUE(grid_.CreateReport(ziel));
    const QJsonObject o = testhilfe::liesExport(QStringLiteral("html"), ziel);
    // Windows-1252 has no "ł", so the page can carry "Mała Łódź" only through character
    // references. Unlike the text export, nothing may turn into "?".
    EXPECT_EQ(o[QStringLiteral("charset")].toString(), QStringLiteral("windows-1252"));
    EXPECT_EQ(o[QStringLiteral("titel")].toString(), QStringLiteral("Belegarium WebReport"));
    EXPECT_EQ(o[QStringLiteral("ueberschriften")].toArray(),
              QJsonArray({QStringLiteral("Belegarium WebReport"), QStringLiteral("BELEGE <&>")}));
    EXPECT_EQ(o[QStringLiteral("skripte")].toInt(), 0) << "Markup in values is text";
    const QList<QStringList> erwartet{
        kKopf,
        {"", "Ärger", "", "-0,50", "02.01.2023 08:05:09"},
        {"-3", "Mała Łódź", kNotiz2, "", ""},
        {"7", "Müller & Söhne", kNotiz1, "1.234,50", "29.02.2024"},
    };
    EXPECT_EQ(zeilen(o), erwartet);

    // Without the head switch the captions are left out.
    grid_.ReportSwitch1 = false;
    ASSERT_TRUE(grid_.CreateReport(ziel));
    // The first row is now the one that came second before. value(0) gives an empty list if the
    // report has no rows, so the check fails without reading past the end.
    EXPECT_EQ(zeilen(testhilfe::liesExport(QStringLiteral("html"), ziel)).value(0), erwartet[1]);
}

TEST_F(ExportTest, AbbruchUndFehlerLassenDasZielUnberuehrt) {
    // Pairs a name with a way of writing, so that the three exports go through the same checks.
    struct Fall {
        const char* name;
        std::function<bool(DataGrid&, const QString&)> schreiben;
    };
    const Fall faelle[] = {
        {"text", [](DataGrid& g, const QString& d) { return g.ExportToFile(d, DataGrid::ExportText, "|"); }},
        {"tabelle", [](DataGrid& g, const QString& d) { return g.ExportToFile(d, DataGrid::ExportTabelle); }},
        {"report", [](DataGrid& g, const QString& d) { return g.CreateReport(d); }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString ziel = datei(QStringLiteral("alt.") + QLatin1String(f.name));
        // The old content shows whether a cancelled export touched its target.
        testhilfe::schreibe(ziel, "vorher");
        QList<long> fortschritt;
        // Both progress signals feed one list, so the loop need not know which of them an export
        // emits. Cancelling at row 2 of 3 must give exactly {1, 2}: a third report would mean the
        // export ran on.
        const auto c1 = QObject::connect(&grid_, &DataGrid::ExportProgress, [&](long w, bool* abbrechen) {
            fortschritt << w;
            *abbrechen = w == 2;
        });
        const auto c2 = QObject::connect(&grid_, &DataGrid::ReportProgress, [&](long w, bool* abbrechen) {
            fortschritt << w;
            *abbrechen = w == 2;
        });
        EXPECT_FALSE(f.schreiben(grid_, ziel));
        // The handlers write to lists that live for one pass of the loop, so they must be gone
        // before the pass ends.
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        EXPECT_EQ(fortschritt, QList<long>({1, 2}));
        EXPECT_EQ(testhilfe::lies(ziel), QByteArray("vorher"));
        // The wildcard also matches files whose names extend the target's, and hidden ones are
        // included. Only the target itself may remain.
        EXPECT_EQ(
            QDir(dir_.path()).entryList({QFileInfo(ziel).fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden),
            QStringList(QFileInfo(ziel).fileName()))
            << "no temporary file left";

        // A folder that does not exist: the error event, no file.
        QList<long> exportFehler, reportFehler;
        const auto c3 = QObject::connect(&grid_, &DataGrid::ExportError,
                                         [&](long row, int, const QString&) { exportFehler << row; });
        const auto c4 = QObject::connect(&grid_, &DataGrid::ReportError, [&](long code) { reportFehler << code; });
        EXPECT_FALSE(f.schreiben(grid_, datei(QStringLiteral("fehlt/x"))));
        QObject::disconnect(c3);
        QObject::disconnect(c4);
        // The exports report failure through different signals; the sum demands exactly one error,
        // whichever signal carries it.
        EXPECT_EQ(exportFehler.size() + reportFehler.size(), 1);
        EXPECT_FALSE(QFileInfo::exists(datei(QStringLiteral("fehlt"))));
    }
}

TEST_F(ExportTest, ReportImBrowserOderInDerEigenenAnzeige) {
    QList<QUrl> geoeffnet;
    // Collects the addresses in a list instead of passing them to the desktop. The handler refers
    // to a local variable, and TearDown removes it.
    platform::shell::setzeOeffner([&](const QUrl& u) {
        geoeffnet << u;
        return true;
    });
    const QString ziel = datei(QStringLiteral("report.htm"));
    grid_.ShowReport(1, true);
    EXPECT_TRUE(geoeffnet.isEmpty()) << "no report written yet";
    grid_.ReportTitle = QStringLiteral("Belegarium WebReport");
    ASSERT_TRUE(grid_.CreateReport(ziel));
    grid_.ShowReport(1, true);
    ASSERT_EQ(geoeffnet.size(), 1);
    EXPECT_EQ(geoeffnet[0].toLocalFile(), QFileInfo(ziel).absoluteFilePath());

    grid_.ReportViewValue = 150;
    // Without arguments the report opens in the grid's own window, not through the opener.
    grid_.ShowReport();
    QWidget* anzeige = grid_.reportAnzeige();
    ASSERT_NE(anzeige, nullptr);
    EXPECT_TRUE(anzeige->isVisible());
    auto* html = anzeige->findChild<platform::documents::HtmlAnsicht*>(QStringLiteral("Report"));
    ASSERT_NE(html, nullptr);
    EXPECT_TRUE(html->toPlainText().contains(QStringLiteral("Mała Łódź")));
    // The tags appear as readable text, so the view did not take the stored value for markup.
    EXPECT_TRUE(html->toPlainText().contains(QStringLiteral("<script>alert(1)</script>")));
    // ReportViewValue acts as a percentage: 150 % of a 9 point base font gives 13.5.
    EXPECT_NEAR(html->document()->defaultFont().pointSizeF(), 13.5, 0.01);
    anzeige->close();
}

}  // namespace
