#include "archives/Zusatzmodule.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "core/clsFileOperations.h"
#include "platform/grid/DataGrid.h"
#include "platform/log/Protokoll.h"
#include "platform/shell/Shell.h"
#include "platform/text/Error.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/Ui.h"

namespace archives {

namespace dao = platform::dao;
using namespace platform::ui;

namespace {

constexpr int kHoechstzahl = 20;
const QString kNichtGefunden = QStringLiteral("Das angegebene Programm wurde nicht gefunden.");

QPushButton* knopf(QWidget* eltern, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, eltern);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumWidth(twipsZuPixel(1800));
    return b;
}

}  // namespace

QList<Zusatzprogramm> Zusatzprogramme_lesen(dao::Recordset& rs) {
    QList<Zusatzprogramm> liste;
    if (!rs.isOpen() || rs.recordCount() == 0) return liste;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        liste.append(
            {rs.value(QStringLiteral("Bezeichnung")).toString(), rs.value(QStringLiteral("Programm")).toString()});
    return liste;
}

QString Zusatzprogramm_datei(const QString& text) {
    const QString ganz = text.trimmed();
    if (ganz.isEmpty() || QFileInfo(ganz).isFile()) return ganz;
    const QStringList teile = QProcess::splitCommand(ganz);
    return teile.isEmpty() ? ganz : teile.first();
}

QStringList Desktop_Exec(const QString& datei) {
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString exec;
    bool imEintrag = false;
    while (!f.atEnd()) {
        const QString zeile = QString::fromUtf8(f.readLine()).trimmed();
        if (zeile.startsWith(QLatin1Char('['))) {
            imEintrag = zeile == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (imEintrag && zeile.startsWith(QLatin1String("Exec="))) {
            exec = zeile.mid(5);
            break;
        }
    }
    // The value's own escapes first (\s, \\ ...), then the quoting of Exec.
    QString wert;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size()) {
            const QChar c = exec[++i];
            wert += c == QLatin1Char('s')    ? QStringLiteral(" ")
                    : c == QLatin1Char('t')  ? QStringLiteral("\t")
                    : c == QLatin1Char('n')  ? QStringLiteral("\n")
                    : c == QLatin1Char('\\') ? QStringLiteral("\\")
                                             : QStringLiteral("\\") + c;
        } else {
            wert += exec[i];
        }
    }
    QStringList argumente;
    QString arg;
    bool inArg = false, inQuote = false;
    for (qsizetype i = 0; i < wert.size(); ++i) {
        const QChar c = wert[i];
        if (inQuote) {
            if (c == QLatin1Char('"'))
                inQuote = false;
            else if (c == QLatin1Char('\\') && i + 1 < wert.size())
                arg += wert[++i];
            else
                arg += c;
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArg) argumente << arg;
            arg.clear();
            inArg = false;
            continue;
        }
        inArg = true;
        if (c == QLatin1Char('"')) {
            inQuote = true;
        } else if (c == QLatin1Char('%') && i + 1 < wert.size()) {
            // Field codes stand for files and URLs the program opens: none here.
            const QChar code = wert[++i];
            if (code == QLatin1Char('%'))
                arg += code;
            else if (arg.isEmpty() && (i + 1 == wert.size() || wert[i + 1] == QLatin1Char(' ')))
                inArg = false;
        } else {
            arg += c;
        }
    }
    if (inArg) argumente << arg;
    return argumente;
}

Programmaufruf Zusatzprogramm_aufruf(const QString& text) {
    const QString ganz = text.trimmed();
    const QString datei = Zusatzprogramm_datei(ganz);
    if (datei.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive) && QFileInfo(datei).isFile()) {
        QStringList exec = Desktop_Exec(datei);
        if (exec.isEmpty()) return {};
        const QString programm = exec.takeFirst();
        return {programm, exec};
    }
    if (datei == ganz) return {ganz, {}};
    QStringList teile = QProcess::splitCommand(ganz);
    teile.removeFirst();
    return {datei, teile};
}

void Zusatzprogramm_starten(const QString& text) {
    const Programmaufruf a = Zusatzprogramm_aufruf(text);
    platform::shell::programmStarten(a.programm, a.argumente);
}

QString Zusatzprogramm_bezeichnung(const QString& pfad) {
    QString name = pfad.mid(pfad.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
    if (punkt > 0) name.truncate(punkt);
    return name;
}

Zusatzmodule::Zusatzmodule(QWidget* parent, Menueaufbau aufbau)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      aufbau_(std::move(aufbau)) {
    setObjectName(QStringLiteral("Zusatzmodule"));
    platform::ui::ohneMinimierenMaximieren(*this, false);
    setWindowTitle(QStringLiteral("Zusatzprogramme einbinden"));

    auto* haupt = new QVBoxLayout(this);
    haupt->setSizeConstraint(QLayout::SetFixedSize);
    Grid1 = new platform::grid::DataGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setCaption(QStringLiteral("Eingebundene Zusatzprogramme"));
    Grid1->setFixedSize(twipsZuPixel(3000 + 5700 + 600), twipsZuPixel(3300));
    haupt->addWidget(Grid1);

    auto* felder = new QGridLayout;
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(50);
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    // The field's own size: a Linux path rarely fits into 50 characters.
    Text2->setMaxLength(255);
    Text2->setToolTip(
        QStringLiteral("Argumente folgen dem Programm, durch Leerzeichen getrennt; "
                       "Angaben mit Leerzeichen in Anführungszeichen."));
    auto* label1 = new QLabel(QStringLiteral("Bezeichnung (Menüeintrag)"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto* label2 = new QLabel(QStringLiteral("Programm (Pfad und Name)"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    xpButton1 = knopf(this, QStringLiteral("xpButton1"), QStringLiteral("Suchen"));
    xpButton1->setMinimumWidth(0);
    felder->addWidget(label1, 0, 0);
    felder->addWidget(Text1, 1, 0);
    felder->addWidget(label2, 2, 0);
    felder->addWidget(Text2, 3, 0);
    felder->addWidget(xpButton1, 3, 1);
    haupt->addLayout(felder);

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->hide();
    Picture2 = new QLabel(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->hide();

    auto* knoepfe = new QHBoxLayout;
    xpButton3 = knopf(this, QStringLiteral("xpButton3"), QStringLiteral("Eintrag hinzufügen"));
    xpButton5 = knopf(this, QStringLiteral("xpButton5"), QStringLiteral("Eintrag ändern"));
    xpButton4 = knopf(this, QStringLiteral("xpButton4"), QStringLiteral("Eintrag löschen"));
    xpButton2 = knopf(this, QStringLiteral("xpButton2"), QStringLiteral("OK"));
    xpButton2->setDefault(true);
    for (QPushButton* b : {xpButton3, xpButton5, xpButton4}) knoepfe->addWidget(b);
    knoepfe->addStretch();
    knoepfe->addWidget(xpButton2);
    haupt->addLayout(knoepfe);

    connect(xpButton1, &QPushButton::clicked, this, &Zusatzmodule::suchen);
    connect(xpButton3, &QPushButton::clicked, this, &Zusatzmodule::hinzufuegen);
    connect(xpButton5, &QPushButton::clicked, this, &Zusatzmodule::aendern);
    connect(xpButton4, &QPushButton::clicked, this, &Zusatzmodule::loeschen);
    connect(xpButton2, &QPushButton::clicked, this, &Zusatzmodule::ok);

    try {
        db_ = dao::openDatabase(core::verwaltungMdb(), core::archivkennwort());
        Grid1->setRecordset(db_.openRecordset(QStringLiteral("SELECT * from Zusatzmodule"), dao::dbOpenDynaset));
        Grid1->setColumnWidth(1, 3000);
        Grid1->setColumnWidth(2, 5700);
        Grid1->Refresh();
        Grid1->setRow(1);
        zeile_ = Grid1->Row();
        zeileGewaehlt();
        alteZahl = Grid1->Rows();
    } catch (const platform::Error& e) {
        fehlerMelden(e);
    }
    connect(Grid1, &platform::grid::DataGrid::RowChange, this, [this] {
        zeile_ = Grid1->Row();
        zeileGewaehlt();
    });

    adjustSize();
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

Zusatzmodule::~Zusatzmodule() = default;

void Zusatzmodule::reject() {}

void Zusatzmodule::fehlerMelden(const platform::Error& e) {
    Fehlermeldung(e.number(), platform::fehlerText(e), vbExclamation, QStringLiteral("Fehler"));
}

void Zusatzmodule::zeileGewaehlt() {
    const long row = Grid1->Row();
    if (row < 1) return;
    try {
        dao::Recordset rs = Grid1->Recordset();
        Text1->setText(rs.value(QStringLiteral("Bezeichnung")).toString());
        Text2->setText(rs.value(QStringLiteral("Programm")).toString());
    } catch (const platform::Error&) {
        // A row that cannot be read leaves the boxes as they are.
        platform::log::verschluckt("Zeile der Zusatzprogramme in die Felder lesen");
    }
}

void Zusatzmodule::suchen() {
    const QString datei = core::clsFileOperations().ShowOpen(this, QStringLiteral("Programme|*"), {}, {});
    if (datei.isEmpty()) return;
    Text2->setText(datei);
    Text1->setText(Zusatzprogramm_bezeichnung(datei));
}

bool Zusatzmodule::eingabenVollstaendig() const { return !Text1->text().isEmpty() && !Text2->text().isEmpty(); }

bool Zusatzmodule::programmVorhanden() const {
    int da = 0;
    core::Datei_vorhanden(Zusatzprogramm_datei(Text2->text()), da);
    return da == 1;
}

void Zusatzmodule::listeNeu() {
    Grid1->Refresh();
    Text1->clear();
    Text2->clear();
}

void Zusatzmodule::hinzufuegen() {
    if (!eingabenVollstaendig()) return;
    if (Grid1->Rows() >= kHoechstzahl) {
        MsgBox(QStringLiteral("Es können maximal 20 Programme eingebunden werden."), vbInformation,
               QStringLiteral("Maximalzahl erreicht"));
        return;
    }
    if (!programmVorhanden()) {
        MsgBox(kNichtGefunden, vbExclamation, QStringLiteral("Fehler"));
        return;
    }
    dao::Recordset rs = Grid1->Recordset();
    try {
        rs.addNew();
        rs.setValue(QStringLiteral("Bezeichnung"), Text1->text());
        rs.setValue(QStringLiteral("Programm"), Text2->text());
        rs.update();
    } catch (const platform::Error& e) {
        try {
            if (rs.isOpen() && rs.editMode() != dao::dbEditNone) rs.cancelUpdate();
        } catch (const platform::Error&) {
            platform::log::verschluckt("Neue Zeile der Zusatzprogramme verwerfen");
        }
        fehlerMelden(e);
        return;
    }
    listeNeu();
}

void Zusatzmodule::aendern() {
    if (!eingabenVollstaendig()) return;
    if (!programmVorhanden()) {
        MsgBox(kNichtGefunden, vbExclamation, QStringLiteral("Fehler"));
        return;
    }
    dao::Recordset rs = Grid1->Recordset();
    if (zeile_ < 1 || zeile_ > Grid1->Rows()) {
        MsgBox(QStringLiteral("Bitte wählen Sie zuerst den Eintrag aus, der geändert werden soll."), vbInformation,
               QStringLiteral("Kein Eintrag gewählt"));
        return;
    }
    // Moving the list to the row fills the boxes from it: take them first.
    const QString bezeichnung = Text1->text(), pfad = Text2->text();
    try {
        Grid1->setRow(zeile_);
        rs.edit();
        rs.setValue(QStringLiteral("Bezeichnung"), bezeichnung);
        rs.setValue(QStringLiteral("Programm"), pfad);
        rs.update();
    } catch (const platform::Error& e) {
        try {
            if (rs.isOpen() && rs.editMode() != dao::dbEditNone) rs.cancelUpdate();
        } catch (const platform::Error&) {
            platform::log::verschluckt("Geänderte Zeile der Zusatzprogramme verwerfen");
        }
        fehlerMelden(e);
        return;
    }
    listeNeu();
}

void Zusatzmodule::loeschen() {
    Grid1->setAllowDelete(true);
    if (MsgBox(QStringLiteral("Soll der markierte Eintrag gelöscht und aus dem Menü entfernt werden?"),
               vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Wichtige Frage")) == vbYes) {
        try {
            dao::Recordset rs = Grid1->Recordset();
            if (zeile_ >= 1 && zeile_ <= Grid1->Rows()) {
                Grid1->setRow(zeile_);
                if (!rs.value(QStringLiteral("Bezeichnung")).toString().isEmpty()) {
                    rs.deleteCurrent();
                    Text1->clear();
                    Text2->clear();
                    zeile_ = 0;
                }
            }
        } catch (const platform::Error&) {
            // A failed deletion ends the command without a word.
            platform::log::verschluckt("Zusatzprogramm löschen");
        }
    }
    Grid1->setAllowDelete(false);
    Grid1->Refresh();
}

void Zusatzmodule::ok() {
    QList<Zusatzprogramm> programme;
    try {
        dao::Recordset rs = Grid1->Recordset();
        programme = Zusatzprogramme_lesen(rs);
    } catch (const platform::Error&) {
        // The menu then keeps only its first item.
        platform::log::verschluckt("Zusatzprogramme für das Menü lesen");
    }
    if (aufbau_) aufbau_(programme);
    db_.close();
    accept();
}

}  // namespace archives
