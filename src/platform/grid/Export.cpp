// The grid's exports: a separated text file, a workbook and an HTML report
// of the rows it holds, as shown.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>
#include <xlsxwriter.h>

#include "platform/dao/Types.h"
#include "platform/documents/HtmlAnsicht.h"
#include "platform/grid/DataGrid.h"
#include "platform/shell/Shell.h"
#include "platform/text/Ansi.h"
#include "platform/text/Error.h"
#include "platform/text/Zahlenform.h"

namespace platform::grid {

namespace dao = platform::dao;

namespace {

// Quotes a value that holds the separator, a quote, a CR or an LF, and doubles the quotes inside
// it; others pass unchanged. With "|" as separator, a|"b" is written as "a|""b""", while a;b stays
// bare.
QString feldText(const QString& wert, const QString& trenner) {
    // The separator is a string, so one of several characters counts only when it occurs whole.
    const bool quoten = wert.contains(trenner) || wert.contains(QLatin1Char('"')) || wert.contains(QLatin1Char('\r')) ||
                        wert.contains(QLatin1Char('\n'));
    if (!quoten) return wert;
    return QLatin1Char('"') + QString(wert).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Quoting comes before the join, so that a separator inside a value can be told from one between
// two values. The record's own CR LF is added here, after the conversion to bytes.
QByteArray textzeile(const QStringList& werte, const QString& trenner) {
    QStringList teile;
    for (const QString& w : werte) teile << feldText(w, trenner);
    return text::toAnsi(teile.join(trenner)) + "\r\n";
}

// HTML text in Windows-1252: markup escaped, a CR kept as a reference, and
// characters that 1252 lacks as references too.
QByteArray htmlText(const QString& wert) {
    QByteArray r;
    for (qsizetype i = 0; i < wert.size(); ++i) {
        const QChar c = wert[i];
        uint code = c.unicode();
        // A surrogate pair is joined to one code point, so that the reference names the character
        // and not its halves: D83D DE00 becomes &#128512;. The second half is skipped by the extra
        // step of i.
        if (c.isHighSurrogate() && i + 1 < wert.size() && wert[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, wert[i + 1]);
            ++i;
        }
        // The continue statements go on with the next character of the loop, past the code below
        // the switch; without them the character would be added a second time.
        switch (code) {
        case '&': r += "&amp;"; continue;
        case '<': r += "&lt;"; continue;
        case '>': r += "&gt;"; continue;
        case '"': r += "&quot;"; continue;
        case '\r': r += "&#13;"; continue;
        default: break;
        }
        const QString zeichen =
            code > 0xFFFF ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1) : QString(c);
        // ASCII goes straight to the conversion. From 0x80 on a character is asked for first,
        // since one that the code page lacks would otherwise have no byte to stand for it.
        if (code >= 0x80 && !text::isAnsi(zeichen))
            r += "&#" + QByteArray::number(code) + ';';
        else
            r += text::toAnsi(zeichen);
    }
    return r;
}

// A cell's text as the workbook holds it: at most a cell's characters (code
// points, never half of one), line breaks as they are stored. The format
// writes a control character such as CR as "_x000D_" (libxlsxwriter does
// that), so a text that holds such a sequence itself gets its underscore
// written as "_x005F_" and reads back as typed.
QByteArray zellText(const QString& wert) {
    // The group leaves out the leading underscore, which the replacement then writes in its
    // escaped form: "_x000D_" typed by a user becomes "_x005F_x000D_". Compiled once and shared by
    // later calls.
    static const QRegularExpression folge(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    QString t = wert;
    t.replace(folge, QStringLiteral("_x005F_\\1"));
    // The cut comes after the escaping, so the characters added there count towards the cell's
    // limit as well.
    QList<uint> zeichen = t.toUcs4();
    if (zeichen.size() > DataGrid::kZelleZeichen) zeichen.resize(DataGrid::kZelleZeichen);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(zeichen.constData()), zeichen.size()).toUtf8();
}

// A step on the UI thread, or right here when the export runs there.
bool amUi(const DataGrid::UiSchritt& imUi, const std::function<void()>& schritt) {
    // An empty imUi means that the caller is on the UI thread already, and the step counts as
    // done. A false from imUi makes the exports stop without an error signal.
    if (!imUi) {
        schritt();
        return true;
    }
    return imUi(schritt);
}

// How a run through the rows ended. The callers raise an error signal for Fehler but none for
// Abgebrochen, since whoever cancelled knows of it.
enum class Ende { Fertig, Abgebrochen, Fehler };

// The rows 1..n: a batch read on the UI thread per step and written here
// one by one (`schreiben` false: a failure at that row); each written row's
// progress is raised on the UI thread in the step after (`melden` true:
// cancelled there). On the UI thread itself a batch is one row, so the
// events come as each row is written.
Ende zeilenDurchgehen(const DataGrid::UiSchritt& imUi, long n, const std::function<QList<QVariant>(long)>& lesen,
                      const std::function<bool(const QList<QVariant>&)>& schreiben,
                      const std::function<bool(long)>& melden, long& fehlerzeile) {
    // Few enough rows that the window answers between two steps.
    const long stapelgroesse = imUi ? 200 : 1;
    // gemeldet trails geschrieben until the next UI step. With 450 rows and batches of 200 the
    // steps read 1..200, 201..400 and 401..450, and a fourth, with von at 451, reads nothing and
    // reports the last 50 rows.
    long geschrieben = 0, gemeldet = 0;
    bool abbrechen = false;
    // Stops at the first row whose listener cancels; the rows after it are not reported, although
    // they may have been written.
    const auto nachmelden = [&](long bis) {
        while (!abbrechen && gemeldet < bis) abbrechen = melden(++gemeldet);
    };
    QList<QList<QVariant>> stapel;
    for (;;) {
        const long von = geschrieben + 1, bis = std::min(n, geschrieben + stapelgroesse);
        stapel.clear();
        // Progress is raised before the next rows are read, so that a cancel spares the reading.
        // The lambda works on this function's locals by reference, so imUi must not return before
        // the step has run.
        const bool weiter = amUi(imUi, [&] {
            nachmelden(geschrieben);
            for (long r = von; !abbrechen && r <= bis; ++r) stapel.append(lesen(r));
        });
        // The cancel is tested before the end, so a cancel at the very last row still counts as
        // one. With n = 0 the single step reads nothing and the run ends as Fertig.
        if (!weiter || abbrechen) return Ende::Abgebrochen;
        if (von > n) return Ende::Fertig;
        // The batch holds the values read in the step above, so this loop touches no widget and
        // can run on a worker thread.
        for (const QList<QVariant>& werte : stapel) {
            if (!schreiben(werte)) {
                fehlerzeile = geschrieben + 1;
                // The rows written before the failing one are still reported. A cancel raised by
                // one of them outranks the failure, and the caller then raises no error.
                if (!amUi(imUi, [&] { nachmelden(geschrieben); }) || abbrechen) return Ende::Abgebrochen;
                return Ende::Fehler;
            }
            ++geschrieben;
        }
    }
}

}  // namespace

// Walks the columns from left to right as the user arranged them and leaves out the hidden ones.
// With columns 0, 1, 2, where 2 was dragged to the front and 1 is hidden, the result is 2, 0. The
// numbers are logical and count from 0, so they index the values of a row directly; columnCaption
// counts from 1.
QList<int> DataGrid::exportSpalten() const {
    QList<int> r;
    const QHeaderView* kopf = view_->horizontalHeader();
    for (int v = 0; v < kopf->count(); ++v) {
        const int s = kopf->logicalIndex(v);
        if (!view_->isColumnHidden(s)) r.append(s);
    }
    return r;
}

// Any format other than ExportTabelle gives the text file, with "|" when no separator is named.
// The workbook takes no notice of the separator.
bool DataGrid::ExportToFile(const QString& datei, int format, const QString& trenner, const UiSchritt& imUi) {
    return format == ExportTabelle ? tabellenExport(datei, imUi)
                                   : textExport(datei, trenner.isEmpty() ? QStringLiteral("|") : trenner, imUi);
}

// Writes a caption line and one line per row through QSaveFile, which replaces the target only at
// commit: after a cancel or an error an older file of that name is still there unchanged.
bool DataGrid::textExport(const QString& datei, const QString& trenner, const UiSchritt& imUi) {
    QList<int> spalten;
    QStringList kopf;
    long n = 0;
    // Columns, captions and the row count are read in one step and then kept, so columns moved or
    // hidden during the export do not shift the values against the captions.
    if (!amUi(imUi, [&] {
            spalten = exportSpalten();
            for (int s : spalten) kopf << columnCaption(s + 1);
            n = Rows();
        }))
        return false;
    // Errors are raised through amUi too, so that the slots run on the UI thread.
    const auto fehler = [&](long row, const QString& text) { amUi(imUi, [&] { emit ExportError(row, 0, text); }); };
    QSaveFile f(datei);
    if (!f.open(QIODevice::WriteOnly)) {
        fehler(0, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei: ") + datei);
        return false;
    }
    // The captions are written even for an empty grid. A failure here skips the rows and is
    // reported at the commit below.
    const bool ok = f.write(textzeile(kopf, trenner)) >= 0;
    if (ok) {
        long fehlerzeile = 0;
        const Ende ende = zeilenDurchgehen(
            imUi, n, [this](long r) { return rowValues(r); },
            [&](const QList<QVariant>& werte) {
                QStringList zeile;
                // value() gives an empty QVariant for a column beyond the row's values, where an
                // index access would fail.
                for (int s : spalten) zeile << anzeigetext(werte.value(s));
                return f.write(textzeile(zeile, trenner)) >= 0;
            },
            [this](long r) {
                bool abbrechen = false;
                emit ExportProgress(r, &abbrechen);
                return abbrechen;
            },
            fehlerzeile);
        // The row's error text has to be read before cancelWriting, which puts a text of its own
        // in its place.
        if (ende == Ende::Fehler) fehler(fehlerzeile, f.errorString());
        if (ende != Ende::Fertig) {
            f.cancelWriting();
            return false;
        }
    }
    // After a failed caption line commit is not called, and the destructor of QSaveFile discards
    // what was written.
    if (!ok || !f.commit()) {
        fehler(n, QStringLiteral("Die Datei konnte nicht geschrieben werden: ") + datei);
        return false;
    }
    return true;
}

// Builds the workbook in a file beside the target and renames it at the end, so a cancelled or
// failed export leaves the target as it was.
bool DataGrid::tabellenExport(const QString& datei, const UiSchritt& imUi) {
    QList<int> spalten;
    QStringList kopf;
    QList<double> breiten;
    long n = 0;
    if (!amUi(imUi, [&] {
            spalten = exportSpalten();
            n = Rows();
            for (int s : spalten) {
                kopf << columnCaption(s + 1);
                // The grid's width in characters of about seven pixels.
                breiten << std::clamp(view_->columnWidth(s) / 7.0, 4.0, 80.0);
            }
            // This return leaves the step and not the method; the row count is tested once more
            // outside to end the export.
            if (n <= kTabelleZeilen) return;
            // A German text: its numbers are German whatever the default locale is.
            const QLocale de(QLocale::German);
            emit ExportError(
                n, 0,
                QStringLiteral("Die Liste hat %1 Zeilen; ein Tabellenblatt nimmt höchstens %2 auf.")
                    .arg(de.toString(static_cast<qlonglong>(n)), de.toString(static_cast<qlonglong>(kTabelleZeilen))));
        }))
        return false;
    // The signal for a list that is too long was raised in the step above, so nothing is reported
    // here.
    if (n > kTabelleZeilen) return false;
    const auto fehler = [&](long row, const QString& text) { amUi(imUi, [&] { emit ExportError(row, 0, text); }); };
    // Beside the target, so that the rename at the end replaces it at once.
    const QString tmp = datei + QStringLiteral(".~schreiben");
    // Clears what an interrupted export may have left under this name.
    QFile::remove(tmp);
    const QByteArray tmpName = QFile::encodeName(tmp);
    // The library prints numbers, widths and margins with printf: a German
    // desktop's decimal comma would make them no XML numbers.
    const platform::text::ZahlenImCFormat cZahlen;
    lxw_workbook_options optionen{};
    // In this mode libxlsxwriter keeps just the current row in memory and writes it out when the
    // next one begins. The rows must therefore be filled from top to bottom, and a finished row
    // cannot be changed.
    optionen.constant_memory = LXW_TRUE;
    lxw_workbook* buch = workbook_new_opt(tmpName.constData(), &optionen);
    if (!buch) {
        fehler(0, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei: ") + datei);
        return false;
    }
    lxw_worksheet* blatt = workbook_add_worksheet(buch, "Trefferliste");
    lxw_format* fett = workbook_add_format(buch);
    format_set_bold(fett);
    lxw_format* betrag = workbook_add_format(buch);
    // Two decimals at least and four at most: 12.5 is shown with two, 12.3456 with all four.
    format_set_num_format(betrag, "#,##0.00##");
    lxw_format* datum = workbook_add_format(buch);
    format_set_num_format(datum, "dd.mm.yyyy");
    lxw_format* datumZeit = workbook_add_format(buch);
    format_set_num_format(datumZeit, "dd.mm.yyyy hh:mm:ss");
    lxw_format* umbruch = workbook_add_format(buch);
    format_set_text_wrap(umbruch);
    format_set_align(umbruch, LXW_ALIGN_VERTICAL_TOP);

    // ok is shared by all the writing below. pruefe can clear it but not set it again, so after
    // the first error the loops stop and the result stays a failure.
    bool ok = blatt != nullptr;
    const auto pruefe = [&ok](lxw_error e) {
        if (e != LXW_NO_ERROR) ok = false;
    };
    // The sheet's columns count through the exported ones, so i is the position in spalten and not
    // the grid's column number.
    for (int i = 0; ok && i < spalten.size(); ++i)
        pruefe(worksheet_set_column(blatt, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i), breiten[i], nullptr));
    for (int i = 0; ok && i < spalten.size(); ++i)
        pruefe(worksheet_write_string(blatt, 0, static_cast<lxw_col_t>(i), zellText(kopf[i]).constData(), fett));
    bool abgebrochen = false;
    long fehlerzeile = 0;
    lxw_row_t zeile = 0;
    const auto schreiben = [&](const QList<QVariant>& werte) {
        // Row 0 holds the captions, so the counter is raised before the first cell and the grid's
        // row 1 lands in sheet row 1.
        ++zeile;
        for (int i = 0; ok && i < spalten.size(); ++i) {
            const QVariant v = werte.value(spalten[i]);
            const auto spalte = static_cast<lxw_col_t>(i);
            // A null leaves the cell empty, so that it does not count as a text or a zero in the
            // sheet's formulas.
            if (v.isNull()) continue;
            // Tested before the switch, because Currency is no built-in type and would end up as
            // text in the default branch.
            if (dao::isCurrency(v)) {
                pruefe(worksheet_write_number(blatt, zeile, spalte, v.value<dao::Currency>().toDouble(), betrag));
                continue;
            }
            switch (v.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Double:
            // A sheet has one number type, the double, so the integers take this way too.
            case QMetaType::Float: pruefe(worksheet_write_number(blatt, zeile, spalte, v.toDouble(), nullptr)); break;
            case QMetaType::Bool: pruefe(worksheet_write_boolean(blatt, zeile, spalte, v.toBool(), nullptr)); break;
            case QMetaType::QDate:
            case QMetaType::QDateTime: {
                // A plain date turns into midnight here and so gets the date format; a date with
                // time that falls exactly on midnight gets it as well. The milliseconds go into
                // the seconds: 5 s and 250 ms give 5.25.
                const QDateTime dt = v.toDateTime();
                lxw_datetime d{dt.date().year(),
                               static_cast<uint8_t>(dt.date().month()),
                               static_cast<uint8_t>(dt.date().day()),
                               static_cast<uint8_t>(dt.time().hour()),
                               static_cast<uint8_t>(dt.time().minute()),
                               dt.time().second() + dt.time().msec() / 1000.0};
                pruefe(
                    worksheet_write_datetime(blatt, zeile, spalte, &d, dt.time() == QTime(0, 0) ? datum : datumZeit));
                break;
            }
            // Everything else is written as the grid displays it. A text with line breaks gets the
            // wrapping format, without which the sheet would show it on one line.
            default: {
                const QString t = anzeigetext(v);
                const bool mehrzeilig = t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r'));
                pruefe(worksheet_write_string(blatt, zeile, spalte, zellText(t).constData(),
                                              mehrzeilig ? umbruch : nullptr));
                break;
            }
            }
        }
        return ok;
    };
    if (ok) {
        const Ende e = zeilenDurchgehen(
            imUi, n, [this](long r) { return rowValues(r); }, schreiben,
            [this](long r) {
                bool abbrechen = false;
                emit ExportProgress(r, &abbrechen);
                return abbrechen;
            },
            fehlerzeile);
        // A failed row needs no note here, since it has left ok false.
        abgebrochen = e == Ende::Abgebrochen;
    }
    // Closing writes the file and frees the workbook with its sheet and formats, so it has to
    // happen after a cancel or an error too, and none of those pointers may be used afterwards.
    const lxw_error ende = workbook_close(buch);
    // fehlerzeile is still 0 when the captions or the closing failed. If closing itself went well,
    // the text is the library's general one for a file that could not be created.
    if (abgebrochen || !ok || ende != LXW_NO_ERROR) {
        QFile::remove(tmp);
        if (!abgebrochen)
            fehler(fehlerzeile,
                   QString::fromUtf8(lxw_strerror(ende != LXW_NO_ERROR ? ende : LXW_ERROR_CREATING_XLSX_FILE)));
        return false;
    }
    // The move comes after the close, when the file is complete.
    if (std::rename(tmpName.constData(), QFile::encodeName(datei).constData()) != 0) {
        QFile::remove(tmp);
        fehler(n, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei: ") + datei);
        return false;
    }
    return true;
}

// Builds the whole page in memory and writes it in one go after the last row. Just a finished
// report sets report_, so ShowReport keeps showing the earlier one after a cancel or an error.
bool DataGrid::CreateReport(const QString& datei, const UiSchritt& imUi) {
    QList<int> spalten;
    QStringList kopf;
    QString titel, untertitel;
    bool koepfe = false, schattiert = false;
    long n = 0;
    if (!amUi(imUi, [&] {
            spalten = exportSpalten();
            for (int s : spalten) kopf << columnCaption(s + 1);
            titel = ReportTitle;
            untertitel = ReportSubtitle;
            koepfe = ReportSwitch1;
            schattiert = ReportSwitch2;
            n = Rows();
        }))
        return false;
    const auto fehler = [&](long code) { amUi(imUi, [&] { emit ReportError(code); }); };
    QSaveFile f(datei);
    if (!f.open(QIODevice::WriteOnly)) {
        fehler(75);
        return false;
    }
    // The page is put together as bytes, because htmlText delivers Windows-1252 and the meta tag
    // names that charset. pre-wrap keeps a cell's line breaks and repeated spaces.
    QByteArray html =
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"windows-1252\">\r\n<title>" + htmlText(titel) +
        "</title>\r\n<style>\r\nbody { font-family: Arial, sans-serif; }\r\n"
        "table { border-collapse: collapse; }\r\n"
        "th, td { border: 1px solid #808080; padding: 2px 6px; vertical-align: top; white-space: pre-wrap; }\r\n"
        "th { background: #d0d0d0; }\r\ntr.zweite td { background: #f0f0f0; }\r\n</style>\r\n</head>\r\n<body>\r\n"
        "<h1>" +
        htmlText(titel) + "</h1>\r\n<h2>" + htmlText(untertitel) +
        "</h2>\r\n"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\r\n";
    if (koepfe) {
        html += "<thead><tr>";
        for (const QString& k : kopf) html += "<th>" + htmlText(k) + "</th>";
        html += "</tr></thead>\r\n";
    }
    html += "<tbody>\r\n";
    long r = 0, fehlerzeile = 0;
    const Ende ende = zeilenDurchgehen(
        imUi, n, [this](long z) { return rowValues(z); },
        [&](const QList<QVariant>& werte) {
            // r is 1 at the first row, so shading falls on rows 2, 4, 6 and so on.
            ++r;
            html += schattiert && r % 2 == 0 ? "<tr class=\"zweite\">" : "<tr>";
            for (int s : spalten) html += "<td>" + htmlText(anzeigetext(werte.value(s))) + "</td>";
            html += "</tr>\r\n";
            // Adding to memory reports no failure, so a run that does not end as Fertig was
            // cancelled, and no error is raised below.
            return true;
        },
        [this](long z) {
            bool abbrechen = false;
            emit ReportProgress(z, &abbrechen);
            return abbrechen;
        },
        fehlerzeile);
    if (ende != Ende::Fertig) {
        f.cancelWriting();
        return false;
    }
    html += "</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n";
    // A short write counts as a failure as well, before commit could put a truncated page in
    // place.
    if (f.write(html) != html.size() || !f.commit()) {
        fehler(61);
        return false;
    }
    // Kept as an absolute path, so that a later change of the working directory does not lose the
    // report.
    const QString bericht = QFileInfo(datei).absoluteFilePath();
    amUi(imUi, [&] { report_ = bericht; });
    return true;
}

// The number is ignored. With browser set, the file goes to the desktop's program for it, provided
// that a report has been made.
bool DataGrid::ShowReport(int, bool browser) {
    if (!browser) return ShowReport();
    return !report_.isEmpty() && platform::shell::oeffnen(report_);
}

// Reads the report back from its file and shows it in one window that is reused while it is open.
// False means that there is no report yet or that its file cannot be read.
bool DataGrid::ShowReport() {
    if (report_.isEmpty()) return false;
    QFile f(report_);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QString html = text::fromAnsi(f.readAll());
    QWidget* fenster = reportAnzeige_;
    documents::HtmlAnsicht* ansicht = nullptr;
    if (!fenster) {
        fenster = new QWidget(window(), Qt::Window);
        fenster->setObjectName(QStringLiteral("Reportanzeige"));
        // Closing destroys the window, so reportAnzeige_ has to turn null by itself, as a QPointer
        // does, for the test above to hold.
        fenster->setAttribute(Qt::WA_DeleteOnClose);
        auto* l = new QVBoxLayout(fenster);
        l->setContentsMargins(0, 0, 0, 0);
        ansicht = new documents::HtmlAnsicht(fenster);
        ansicht->setObjectName(QStringLiteral("Report"));
        l->addWidget(ansicht);
        fenster->resize(900, 600);
        reportAnzeige_ = fenster;
    } else {
        // Found by the object name given at creation; the two names must stay the same.
        ansicht = fenster->findChild<documents::HtmlAnsicht*>(QStringLiteral("Report"));
    }
    fenster->setWindowTitle(ReportTitle.isEmpty() ? QStringLiteral("Report") : ReportTitle);
    QFont schrift = ansicht->font();
    // The view value is a percentage of 9 points, held between 25 and 400: 200 gives 18 points,
    // and 10 is raised to 25 and gives 2.25.
    schrift.setPointSizeF(9.0 * std::clamp(ReportViewValue, 25, 400) / 100.0);
    ansicht->document()->setDefaultFont(schrift);
    ansicht->zeigeHtml(html, QUrl::fromLocalFile(report_));
    fenster->show();
    fenster->raise();
    return true;
}

QWidget* DataGrid::reportAnzeige() const { return reportAnzeige_; }

}  // namespace platform::grid
