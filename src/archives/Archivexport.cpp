/*
 * Exports the records of the open archive into a folder: one file per stored page and one text
 * file per record with the field values, one after another. The form lists the records in a grid
 * and checks target, ending and characters before anything is written. Then a worker reads the
 * pages and writes the files, going back to the UI thread for grid rows, questions, progress and
 * the stop flag. The free functions turn values into bytes and choose file endings without
 * touching the form. The number in a file name is the record's place in the run, not its DocID.
 */
#include "archives/Archivexport.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "archives/Archivformat.h"
#include "archives/Registrierung.h"
#include "core/Globals.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "platform/grid/DataGrid.h"
#include "platform/text/Ansi.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/ui/Ansiwarnung.h"
#include "platform/ui/Fensterknoepfe.h"
#include "platform/ui/LangeArbeit.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"

namespace archives {

namespace dao = platform::dao;
using namespace platform::ui;
using platform::Error;

namespace {

// A number as Print writes it: the sign's place (a blank when positive),
// the digits, one blank behind.
QString zahl(const QString& ziffern, bool negativ) {
    return (negativ ? QStringLiteral("-") : QStringLiteral(" ")) + ziffern + QLatin1Char(' ');
}

// The amount is a whole number of ten-thousandths, so no floating point is involved. 12345000
// gives 1234 and the rest "5000", which loses its trailing zeros: " 1234,5 ". A whole amount loses
// all four and gets no comma.
QString waehrung(dao::Currency c) {
    const bool negativ = c.zehntausendstel < 0;
    // Negated as an unsigned number, because the smallest 64-bit value has no positive counterpart
    // in the signed type.
    const quint64 betrag = negativ ? quint64(0) - quint64(c.zehntausendstel) : quint64(c.zehntausendstel);
    QString t = QString::number(betrag / 10000);
    QString rest = QStringLiteral("%1").arg(betrag % 10000, 4, 10, QLatin1Char('0'));
    while (rest.endsWith(QLatin1Char('0'))) rest.chop(1);
    if (!rest.isEmpty()) t += QLatin1Char(',') + rest;
    return zahl(t, negativ);
}

// Up to 15 significant digits, with the sign left to zahl. The 'g' format changes to an exponent
// for very large or small values, and toUpper turns its "e" into "E": 1e20 becomes " 1E+20 ".
QString kommazahl(double d) {
    QString t = QString::number(std::abs(d), 'g', 15).toUpper();
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return zahl(t, d < 0);
}

QString datum(const QDateTime& dt) {
    const QDate nullDatum(1899, 12, 30);
    const bool ohneZeit = dt.time() == QTime(0, 0);
    if (dt.date() == nullDatum && !ohneZeit) return platform::text::zeitText(dt.time());
    if (ohneZeit) return platform::text::datumText(dt.date());
    return platform::text::datumZeitText(dt);
}

// Writes the whole content or throws error 75. Without a successful commit the QSaveFile drops its
// temporary file, so a file already at the target keeps its old content.
void schreiben(const QString& pfad, const QByteArray& inhalt) {
    // Under a temporary name, taking the target's place only when complete.
    QSaveFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size() || !f.commit()) {
        const QString grund = f.errorString();
        throw Error(75, grund.isEmpty() ? QStringLiteral("Fehler beim Zugriff auf Pfad/Datei") : grund);
    }
}

}  // namespace

// Gives the bytes of one field value as they go into the record's text file. Null is tested first
// because a null QVariant can still carry a type and would otherwise be written as 0 or as an
// empty text. Binary values pass through unchanged; the others become ANSI text.
QByteArray Exportwert(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QByteArrayLiteral("Null");
    switch (v.metaType().id()) {
    case QMetaType::QByteArray: return v.toByteArray();
    case QMetaType::Bool: return v.toBool() ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::LongLong:
    case QMetaType::Long: {
        // zahl sets the sign itself, so it gets the digits of the magnitude: -5 becomes "-5 " and
        // 5 becomes " 5 ".
        const qlonglong n = v.toLongLong();
        return platform::text::toAnsi(zahl(QString::number(n < 0 ? -n : n), n < 0));
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong: return platform::text::toAnsi(zahl(QString::number(v.toULongLong()), false));
    case QMetaType::Float:
    case QMetaType::Double: return platform::text::toAnsi(kommazahl(v.toDouble()));
    case QMetaType::QDateTime: return platform::text::toAnsi(datum(v.toDateTime()));
    // Midnight is added so that datum leaves the time out; the next case adds the zero day for the
    // opposite effect.
    case QMetaType::QDate: return platform::text::toAnsi(datum(QDateTime(v.toDate(), QTime(0, 0))));
    case QMetaType::QTime: return platform::text::toAnsi(datum(QDateTime(QDate(1899, 12, 30), v.toTime())));
    default: break;
    }
    // Currency is not a built-in Qt type and has no case label above, so it is recognised here,
    // before the general conversion to text.
    if (dao::isCurrency(v)) return platform::text::toAnsi(waehrung(v.value<dao::Currency>()));
    return platform::text::toAnsi(v.toString());
}

// Every value ends with a line break, the last one too. Null values and empty texts keep their
// line, so the values stay in the order of the fields.
QByteArray Exporttext(const QList<QVariant>& werte) {
    QByteArray t;
    for (const QVariant& w : werte) t += Exportwert(w) + "\r\n";
    return t;
}

// Compares the start of the page with known file signatures. The lengths are stored beside them
// because the TIFF signatures contain a zero byte, at which a C string would end. Returns an empty
// string when none matches, also for an empty page.
QString Seitentyp(const QByteArray& b) {
    struct Kennung {
        const char* anfang;
        int laenge;
        const char* typ;
    };
    static const Kennung kennungen[] = {
        {"\x89PNG\r\n\x1a\n", 8, "PNG"},
        {"\xFF\xD8\xFF", 3, "JPG"},
        {"II*\0", 4, "TIF"},
        {"MM\0*", 4, "TIF"},
        {"GIF87a", 6, "GIF"},
        {"GIF89a", 6, "GIF"},
        {"BM", 2, "BMP"},
        {"%PDF-", 5, "PDF"},
    };
    for (const Kennung& k : kennungen)
        if (b.startsWith(QByteArray::fromRawData(k.anfang, k.laenge))) return QString::fromLatin1(k.typ);
    return {};
}

// The page's own bytes decide only for an empty type or "STP": a page starting with "%PDF-" then
// gets "PDF", an unknown one gets `ersatz`. A record of type "TIF" keeps its type without a look
// at the bytes.
QString Seitenendung(const QString& docTyp, const QString& ersatz, const QByteArray& seite) {
    if (docTyp.isEmpty() || docTyp == QLatin1String("STP")) {
        // A container does not say what its pages are; their bytes do.
        const QString typ = Seitentyp(seite);
        if (!typ.isEmpty()) return typ;
    }
    return Exportendung(docTyp, ersatz);
}

// The type comes from the database and becomes part of a file name. One that fails the check is
// reduced to its ASCII letters and digits, at most ten of them: "a/b?1" becomes "ab1". When
// nothing is left, `ersatz` is used. The limit 0x80 is needed because isLetterOrNumber also
// accepts umlauts.
QString Exportendung(const QString& docTyp, const QString& ersatz) {
    if (docTyp.isEmpty() || docTyp == QLatin1String("STP")) return ersatz;
    if (fDocTypSicher(docTyp)) return docTyp;
    QString sicher;
    for (const QChar c : docTyp)
        if (c.isLetterOrNumber() && c.unicode() < 0x80) sicher += c;
    return sicher.isEmpty() ? ersatz : sicher.left(10);
}

QString Ohne_Dokument_Meldung(qlonglong docId, const QString& ersterWert, const QString& ziel) {
    QString satz = QStringLiteral("Der Datensatz mit der DocID %1").arg(docId);
    // One line of the value, and not a whole text field's worth.
    QString wert = ersterWert.simplified();
    // 59 characters and the ellipsis make 60, so the shortened value is no longer than the longest
    // one shown in full.
    if (wert.size() > 60) wert = wert.left(59) + QChar(0x2026);
    if (!wert.isEmpty()) satz += QStringLiteral(" (\"") + wert + QStringLiteral("\")");
    return satz +
           QStringLiteral(
               " hat kein gespeichertes Dokument; der Export wurde bei ihm beendet.\r\n"
               "Die bis dahin exportierten Dateien bleiben im Verzeichnis > ") +
           ziel +
           QStringLiteral(
               " <.\r\n\r\nDatensätze ohne Dokument findet und entfernt der Datenbank Wartungs-Assistent "
               "(Menü Administration) mit \"Fehleranalyse starten\".");
}

// Builds the form and then opens the archive for the grid. When the archive file does not exist,
// the form still appears, with an empty grid.
frmExport::frmExport(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(QStringLiteral("Datenbank-Export"));
    // No close box: the window closes by "Abbruch".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    platform::ui::ohneMinimierenMaximieren(*this, false);

    auto feld = [this](const char* name) {
        auto* t = new QLineEdit(this);
        t->setObjectName(QLatin1String(name));
        return t;
    };
    Text1 = feld("Text1");
    Text1->setReadOnly(true);
    Text2 = feld("Text2");
    Text3 = feld("Text3");
    Text3->setMaxLength(3);
    Text3->setText(QStringLiteral("JPG"));
    Text3->setFixedWidth(twipsZuPixel(900));
    Grid1 = new platform::grid::DataGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);

    auto knopf = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Otherwise Qt would make the focused button the default one, and Enter could start an
        // export; this way Enter stays with "Abbruch".
        b->setAutoDefault(false);
        return b;
    };
    xpButton3 = knopf("xpButton3", QStringLiteral("Zielverzeichnis wählen"));
    xpButton2 = knopf("xpButton2", QStringLiteral("    Alles exportieren"));
    xpButton5 = knopf("xpButton5", QStringLiteral(" Markierte exportieren"));
    xpButton4 = knopf("xpButton4", QStringLiteral(" Export stoppen"));
    xpButton4->setVisible(false);
    xpButton1 = knopf("xpButton1", QStringLiteral("Abbruch"));
    xpButton1->setDefault(true);

    auto* angaben = new QFormLayout;
    angaben->addRow(QStringLiteral("Export-Datenbank"), Text1);
    auto* ziel = new QHBoxLayout;
    ziel->addWidget(Text2, 1);
    ziel->addWidget(xpButton3);
    angaben->addRow(QStringLiteral("Export-Zielverzeichnis"), ziel);
    angaben->addRow(QStringLiteral("STP ersetzen mit"), Text3);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(xpButton2);
    knoepfe->addWidget(xpButton5);
    knoepfe->addWidget(xpButton4);
    knoepfe->addStretch(1);
    knoepfe->addWidget(xpButton1);
    auto* l = new QVBoxLayout(this);
    l->addLayout(angaben);
    l->addWidget(Grid1, 1);
    l->addWidget(ProgressBar1);
    l->addLayout(knoepfe);
    setFixedSize(twipsZuPixel(10500), twipsZuPixel(7200));

    connect(xpButton3, &QPushButton::clicked, this, [this] { zielWaehlen(); });
    connect(xpButton2, &QPushButton::clicked, this, [this] { exportieren(false); });
    connect(xpButton5, &QPushButton::clicked, this, [this] { exportieren(true); });
    // Only sets the flag. The worker asks for it on the UI thread after each finished record, so
    // the record in progress is still completed.
    connect(xpButton4, &QPushButton::clicked, this, [this] { stopp_ = true; });
    connect(xpButton1, &QPushButton::clicked, this, [this] {
        if (!aktiv_) accept();
    });
    // Escape is "Abbruch", as in the other dialogs.
    platform::ui::abbruchknopfAktivieren(*this, *xpButton1);

    // Load; a failure goes to the caller.
    ProgressBar1->setValue(0);
    Text1->setText(core::globDBDatei);
    if (QFileInfo(core::globDBDatei).isFile()) {
        dao::OpenOptions o;
        o.exclusive = o.readOnly = fSchreibgeschuetzt(core::globDBDatei);
        // Ties the connection to this form, so that the destructor's closeAll(this) finds what was
        // opened in its name.
        o.owner = this;
        db_ = dao::openDatabase(core::globDBDatei, core::archivkennwort(), o);
        Grid1->setRecordset(
            db_.openRecordset(QStringLiteral("SELECT * from Archivdaten"), dao::dbOpenDynaset, {}, this));
        Grid1->Refresh();
        Grid1->fitColumns(width() / 3);
    }
    // At least 1, because a QProgressBar whose minimum and maximum are both 0 shows a busy
    // indicator instead of a value.
    ProgressBar1->setMaximum(static_cast<int>(std::max(1L, Grid1->Rows())));
}

// The order matters: the grid lets go of its recordset before the database under it closes.
// closeAll then ends whatever else was opened with this form as owner.
frmExport::~frmExport() {
    Grid1->setRecordset({});
    db_.close();
    dao::closeAll(this);
}

// Escape and a close request from the window system end here. They are ignored during a run, whose
// worker uses this form and its grid.
void frmExport::reject() {
    if (!aktiv_) QDialog::reject();
}

void frmExport::zielWaehlen() {
    DateiDialog d;
    d.art = DateiDialogArt::Ordner;
    // The user's own files, not the program's folder.
    d.verzeichnis = Text2->text().isEmpty() || !QFileInfo(Text2->text()).isDir()
                        ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                        : Text2->text();
    const DateiDialogErgebnis e = zeigeDateiDialog(d);
    if (e.ok && !e.dateien.isEmpty() && !e.dateien.first().isEmpty()) Text2->setText(e.dateien.first());
}

// Switches between the idle form and a run. While `aktiv_` is set, only " Export stoppen" is
// visible, and neither "Abbruch" nor reject closes the form.
void frmExport::laeuft(bool an) {
    aktiv_ = an;
    for (QPushButton* b : {xpButton1, xpButton2, xpButton3, xpButton5}) b->setVisible(!an);
    xpButton4->setVisible(an);
}

void frmExport::exportieren(bool nurMarkierte) {
    const QString ziel = Text2->text();
    if (ziel.isEmpty()) {
        MsgBox(QStringLiteral("Bitte erst Export-Verzeichnis auswählen."), vbExclamation,
               QStringLiteral("Verzeichnis auswählen"));
        return;
    }
    if (!core::fVerzeichnisVorhanden(ziel)) {
        MsgBox(QStringLiteral("Das angegebene Export-Zielverzeichnis existiert nicht."), vbExclamation,
               QStringLiteral("Verzeichnis nicht vorhanden"));
        return;
    }
    // The box's text becomes part of file names.
    const QString ersatz = Text3->text();
    // Tested before the run starts, whether or not a record will need the replacement.
    if (!fDocTypSicher(ersatz)) {
        MsgBox(QStringLiteral("Bitte geben Sie bei \"STP ersetzen mit\" eine Dateiendung aus Buchstaben und "
                              "Ziffern ein."),
               vbExclamation, QStringLiteral("Dateiendung"));
        return;
    }

    // The flag of an earlier, stopped run would otherwise end this one after its first record.
    stopp_ = false;
    laeuft(true);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    // For this type no page files are written, only the text files; a record without a document
    // still ends the run.
    const bool extern_ = core::globDatenbanktyp == QLatin1String("Extern");
    bool ueberschreiben = false;
    bool abgelehnt = false;
    std::optional<qlonglong> ohneDokument;
    QString ersterWert;
    // A file of the same name is replaced only when the user says so, once per run.
    auto darf = [&](const QString& pfad) {
        // One yes holds for the rest of the run and no further question is asked; one no ends the
        // run. As this can show a message box, it must run on the UI thread, and the worker
        // reaches it only through darfHier.
        if (ueberschreiben || !QFileInfo::exists(pfad)) return true;
        if (MsgBox(QStringLiteral("Im Zielverzeichnis ist die Datei > ") + QFileInfo(pfad).fileName() +
                       QStringLiteral(" < bereits vorhanden.\r\nSollen vorhandene Dateien überschrieben werden?"),
                   vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Datei vorhanden")) != vbYes) {
            abgelehnt = true;
            return false;
        }
        ueberschreiben = true;
        return true;
    };
    try {
        Archivort ort;
        ort.dbDatei = core::globDBDatei;
        Dokumentspeicher_pruefen(ort, core::archivkennwort());
        dao::OpenOptions o;
        o.exclusive = o.readOnly = fSchreibgeschuetzt(core::globDBDatei);
        o.owner = this;
        // This export's own connection: the worker below uses it alone.
        dao::Database daten = dao::openDatabase(datenDatZu(core::globDBDatei), core::archivkennwort(), o);

        QList<long> zeilen;
        // Numbered in the order the grid reports its marks: the order they were marked.
        if (nurMarkierte)
            zeilen = Grid1->markierteZeilen();
        else
            for (long r = 1, n = Grid1->Rows(); r <= n; ++r) zeilen << r;
        const dao::Recordset liste = Grid1->Recordset();
        const QStringList feldnamen = liste.fields().names();
        // Looked up by name, as the query takes all columns in table order. A missing DocID column
        // gives -1, which the worker turns into an error; a missing DocTyp yields an empty type,
        // so the page bytes decide.
        const int docIdSpalte = static_cast<int>(feldnamen.indexOf(QStringLiteral("DocID")));
        const int docTypSpalte = static_cast<int>(feldnamen.indexOf(QStringLiteral("DocTyp")));
        // The record files are Windows-1252: what they cannot hold is told first.
        Ansibefund befund;
        // All chosen rows are examined before the first file is written, so that declining leaves
        // the target folder as it was.
        for (long z : zeilen) {
            const QList<QVariant> werte = Grid1->rowValues(z);
            for (int f = 0; f < werte.size() && f < feldnamen.size(); ++f)
                if (werte[f].metaType().id() == QMetaType::QString) befund.pruefen(feldnamen[f], werte[f].toString());
        }
        if (!ansiVerlustBestaetigt(befund)) {
            ProgressBar1->setVisible(false);
            laeuft(false);
            return;
        }
        // The pages are read and the files written on a worker; the rows
        // come from the grid, the questions, the progress and " Export
        // stoppen" from this form, on the UI thread.
        LangeArbeitOptionen lang;
        lang.eltern = this;
        lang.eigeneAnzeige = true;
        langeArbeit(lang, [&](Fortschritt& f) {
            auto darfHier = [&](const QString& pfad) {
                bool ja = false;
                // A false from imUiFaden counts as a no, so nothing is overwritten without an
                // answer.
                return f.imUiFaden([&] { ja = darf(pfad); }) && ja;
            };
            // `i` is the number in the file names. With row 7 marked first and row 3 second, row 7
            // becomes "1-1", "1-2" and "1.TXT", and row 3 starts at "2-1".
            for (int i = 1; i <= zeilen.size(); ++i) {
                QList<QVariant> werte;
                if (!f.imUiFaden([&] { werte = Grid1->rowValues(zeilen[i - 1]); })) break;
                if (werte.isEmpty() || docIdSpalte < 0) dao::fehler(dao::err::RecordDeleted);
                const qlonglong docId = werte.value(docIdSpalte).toLongLong();
                const QString docTyp = werte.value(docTypSpalte).toString();
                dao::Recordset seiten;
                {
                    // One page's bytes in memory at a time.
                    dao::NurSchluessel nurSchluessel;
                    seiten = daten.openRecordset(QStringLiteral("SELECT Bilder FROM Dokumente WHERE SuchID = ?"),
                                                 dao::dbOpenSnapshot, {docId}, this);
                }
                if (seiten.eof()) {
                    // Named, with the way out; what was exported before stays.
                    ohneDokument = docId;
                    ersterWert = werte.isEmpty() ? QString() : platform::grid::anzeigetext(werte.first());
                    break;
                }
                // A break inside the page loop leaves only that loop; `weiter` carries the refusal
                // out to the record loop.
                bool weiter = true;
                if (!extern_) {
                    int j = 1;
                    for (; !seiten.eof(); seiten.moveNext(), ++j) {
                        const QVariant b = seiten.value(0);
                        // A page stored as text is turned into ANSI bytes. A null page gives an
                        // empty file and keeps its number, so the pages after it are not
                        // renumbered.
                        const QByteArray inhalt =
                            b.metaType() == QMetaType::fromType<QByteArray>()
                                ? b.toByteArray()
                                : (b.isNull() ? QByteArray() : platform::text::toAnsi(b.toString()));
                        const QString pfad =
                            ziel + QStringLiteral("/%1-%2.").arg(i).arg(j) + Seitenendung(docTyp, ersatz, inhalt);
                        if (!darfHier(pfad)) {
                            weiter = false;
                            break;
                        }
                        schreiben(pfad, inhalt);
                    }
                }
                seiten.close();
                if (!weiter) break;
                // Written after the pages, so a text file from this run means that its record's
                // pages are complete.
                const QString text = ziel + QStringLiteral("/%1.TXT").arg(i);
                if (!darfHier(text)) break;
                schreiben(text, Exporttext(werte));
                // Starts as true so that the loop also ends when the call on the UI thread does
                // not take place and cannot fetch the flag.
                bool stopp = true;
                f.imUiFaden([&] {
                    ProgressBar1->setValue(std::min(ProgressBar1->maximum(), ProgressBar1->value() + 1));
                    repaint();
                    stopp = stopp_;
                });
                if (stopp) break;
            }
        });
    } catch (const Error& e) {
        laeuft(false);
        // laeuft(false) has just shown these buttons again. After an error they are hidden, which
        // leaves "Abbruch" as the only button.
        for (QPushButton* b : {xpButton2, xpButton3, xpButton5}) b->setVisible(false);
        aktiv_ = false;
        mauszeigerZuruecksetzen();
        Fehlermeldung(e.number(), QStringLiteral("Es ist ein Fehler aufgetreten."), vbCritical, e.description());
        return;
    }
    ProgressBar1->setVisible(false);
    laeuft(false);
    // Has its own message and returns, so neither the success nor the cancel message follows.
    if (ohneDokument) {
        MsgBox(Ohne_Dokument_Meldung(*ohneDokument, ersterWert, ziel), vbExclamation,
               QStringLiteral("Datensatz ohne Dokument"));
        return;
    }
    // A stop by the button and a refused overwrite are kept in separate flags but end in the same
    // message.
    if (!stopp_ && !abgelehnt)
        MsgBox(QStringLiteral("Alle Daten wurden erfolgreich in das Verzeichnis > ") + ziel +
                   QStringLiteral(" < exportiert."),
               vbInformation, QStringLiteral("Export erfolgreich"));
    else
        MsgBox(QStringLiteral("Die Funktion wurde abgebrochen."), vbInformation, QStringLiteral("Hinweis"));
}

}  // namespace archives
