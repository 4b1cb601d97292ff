#pragma once
// The data grid of the original (sevDataGrid2): a table view bound to a
// recordset, columns counted from 1, rows from 1 with 0 for none. Column
// layouts are kept per user under an application name, section and key
// (QSettings, INI format), not in Archiv.ini.
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

#include "platform/dao/Dao.h"

class QLabel;
class QTableView;

namespace platform::grid {

class DataGridModel;

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setCaption(const QString& caption);
    QString caption() const;

    // Binds the recordset (a handle: it stays open while bound) and reads its rows.
    void setRecordset(const platform::dao::Recordset& rs);
    platform::dao::Recordset Recordset() const;

    // All rows: a recordset bound with its first rows only (ErsteZeilen)
    // is read whole first.
    long Rows() const;
    // Without reading further: whether the grid has a row, whether it knows
    // all of them, and whether a row (from 1) is one of it.
    bool hatZeilen() const;
    bool alleZeilenBekannt() const;
    bool zeileBekannt(long row) const;
    // The rows its height holds below the header: a first page.
    long zeilenJeSeite() const;
    int Cols() const;
    // Current row from 1; 0 when there is none. Setting it moves the bound
    // recordset to that record.
    long Row() const;
    void setRow(long row);

    // Column i from 1.
    bool columnVisible(int col) const;
    void setColumnVisible(int col, bool visible);
    int columnWidth(int col) const;  // twips
    void setColumnWidth(int col, int twips);
    // Widens every shown column to what its header and the drawn rows need,
    // to at most `hoechstens` pixels; a wider column stays.
    void fitColumns(int hoechstens);
    // The column's caption as lookups by name, exports and copies take it:
    // the field's name unless setColumnCaption gave another.
    QString columnCaption(int col) const;
    // Shows this header text instead of the field's name.
    void setColumnCaption(int col, const QString& caption);
    // Texts the headers show for fields of these names (without regard to
    // case), whatever recordset is bound now or later: only what the header
    // shows changes, its tool tip then names the field. A caption set for
    // the column goes first.
    void setKopftexte(const QHash<QString, QString>& texte);
    // The text the column's header shows.
    QString columnHeader(int col) const;
    // The shown text of a cell (row and column from 1).
    QString text(long row, int col) const;

    // Cells become editable by double click; each edit goes to the editor,
    // which validates and stores it (row and column from 1) and answers
    // whether it took it. Without an editor nothing is editable.
    using Editor = std::function<bool(long row, int col, const QString& text)>;
    bool AllowEdit() const { return allowEdit_; }
    void setAllowEdit(bool allow);
    int EditOption() const { return editOption_; }
    void setEditOption(int option) { editOption_ = option; }
    void setEditor(Editor editor);
    // The record a row shows, read without moving the current record.
    QList<QVariant> rowValues(long row) const;
    // Rows read from the recordset and kept at this moment (the grid reads
    // rows as they are drawn and keeps a bounded number of them).
    int cachedRows() const;
    // The marked rows (from 1) in the order they were marked, as the grid
    // reports its marks; with several rows markable (ExtendedSelection).
    QList<long> markierteZeilen() const;

    bool AllowDelete() const { return allowDelete_; }
    void setAllowDelete(bool allow) { allowDelete_ = allow; }
    // The second switch of "Suchpfade anzeigen": lets the columns stretch
    // over the whole width.
    bool autoWidth() const { return autoWidth_; }
    void setAutoWidth(bool on);
    // The hit lists: while no stored layout gives the widths and nobody has
    // set one since, the shown columns take what their captions and the
    // drawn rows need; where they need more than the grid has, the list
    // scrolls sideways, where less, the last shown column takes the rest.
    // No column grows so far that the next one finds no room beside it in
    // the grid, the last one to at most twice the grid's width (a longer
    // text is cut, whole in its tool tip).
    // Fitted again when the rows, the shown columns or the grid's size
    // change; never stored as a layout.
    void setSpaltenEinpassen(bool an);

    // Unbound mode: rows added as text. Clear drops the recordset and the
    // rows (and the columns when asked); AddColumn appends a column, with the
    // width of the layout loaded last when that names it; AddRow appends a
    // row whose cells are separated by tabs.
    void Clear(bool spaltenAuch = false);
    void AddColumn(const QString& key, const QString& caption, int twips);
    void AddRow(const QString& zeile);
    // A row of these cells as they are, whatever they hold (tabs too).
    void AddRow(const QStringList& zellen);

    // True suspends drawing, false resumes it.
    void SetRedraw(bool suspend);
    void LoadLayout(const QString& app, const QString& section, const QString& key);
    void SaveLayout(const QString& app, const QString& section, const QString& key) const;
    // Sorts by this column; the same column again reverses the order.
    void SortByColumn(int col);
    // Reads the recordset's rows again, keeping the current record when it is still there.
    void Refresh();
    // Shows the bound recordset's rows as they stand, without running its
    // query again: changed rows show their new values, deleted ones go, and
    // a row whose values no longer fit the query stays where it was.
    void RefreshRows();

    // RowPaint: a row's back colour from its record's values; an invalid
    // colour leaves the row its usual one.
    using Zeilenfarbe = std::function<QColor(const QList<QVariant>& werte)>;
    void setRowPaint(Zeilenfarbe farbe);

    QTableView* view() const { return view_; }

    // The look: the cell font (captions in its bold form), the back colour
    // where there are no rows, and the back colours of even and odd rows
    // (counted from 1). A RowPaint colour goes before them.
    void setDarstellung(const QFont& schrift, const QColor& hintergrund, const QColor& gerade, const QColor& ungerade);

    // Actions of the grid's own that a key starts; KeyAction reports one
    // before it runs, and a caller that sets *abbrechen runs another with
    // PerformAction. 4: copy (Ctrl+C) - the current cell's text goes to the
    // clipboard. 5: the current row's shown cells, tab-separated, the
    // captions first when `mitKoepfen`. ActionArgument is the action the grid
    // offers in place of the one reported.
    enum Aktion { AktionZelleKopieren = 4, AktionZeileKopieren = 5 };
    int ActionArgument = AktionZeileKopieren;
    bool PerformAction(int aktion, bool mitKoepfen);

    // Exports of every row in shown order, with the visible columns in
    // shown order, the captions first. Text: the columns separated by
    // `trenner`, a value holding it, a quote or a line break in quotes (a
    // quote doubled), Windows-1252, CR LF after each row. Spreadsheet: a
    // workbook (Office Open XML, whatever the name says) with numbers,
    // amounts and dates as such. A file is written under a temporary name
    // and takes the target's place only when complete: True then; a
    // failure (ExportError) or a cancel leaves the target as it was.
    //
    // `imUi`, when given, runs a step on the UI thread and returns once it
    // has run (false: the work is ending, taken as a cancel). The export then
    // writes the file on the calling thread (a worker) and reads the rows, a
    // batch per step, and raises its events through it: the grid's model
    // reads through the UI thread's connection.
    enum Exportformat { ExportText = 0, ExportTabelle = 2 };
    using UiSchritt = std::function<bool(const std::function<void()>&)>;
    bool ExportToFile(const QString& datei, int format, const QString& trenner = QStringLiteral("|"),
                      const UiSchritt& imUi = {});
    // What a sheet holds: rows below the captions, characters of a cell. A
    // longer text is cut to the cell's size (the caller asks first).
    static constexpr long kTabelleZeilen = 1048575;
    static constexpr qsizetype kZelleZeichen = 32767;
    // The columns an export writes: the visible ones (logical, from 0) in
    // shown order.
    QList<int> exportSpalten() const;

    // The HTML report of the same rows and columns (Windows-1252, every
    // value escaped, characters outside 1252 as references).
    QString ReportTitle;
    QString ReportSubtitle;
    bool ReportSwitch1 = false;  // the captions as the table's head
    bool ReportSwitch2 = false;  // rows shaded in turn
    int ReportViewValue = 100;   // zoom of the grid's own display, percent
    bool CreateReport(const QString& datei, const UiSchritt& imUi = {});
    // The report last written: in the desktop's browser (`browser` true),
    // or in the grid's own display. False when it could not be shown (no
    // program opens it).
    bool ShowReport(int art, bool browser);
    bool ShowReport();
    QWidget* reportAnzeige() const;

signals:
    void DblClick();
    // After the editor took a cell's new text.
    void AfterEdit(long row, int col);
    void HeaderClick(int col);
    void ColumnResized(int col);
    void ColumnMoved(int col);
    void MouseDown(int button);
    void RowChange();
    void KeyAction(int aktion, bool* abbrechen);
    // Raised per exported row (value: rows done); setting *abbrechen ends
    // the work there.
    void ExportProgress(long wert, bool* abbrechen);
    void ReportProgress(long wert, bool* abbrechen);
    void ExportError(long row, int col, const QString& text);
    void ReportError(long code);
    // The rows a recordset bound with its first rows only had not read yet
    // are read; `neu`: the result had changed meanwhile and is shown anew.
    void AlleZeilenGelesen(bool neu);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void folgeZeile();
    void einpassenPlanen();
    void einpassen();
    bool textExport(const QString& datei, const QString& trenner, const UiSchritt& imUi);
    bool tabellenExport(const QString& datei, const UiSchritt& imUi);

    QLabel* caption_;
    QTableView* view_;
    DataGridModel* model_;
    bool allowDelete_ = false;
    bool allowEdit_ = false;
    int editOption_ = 0;
    bool autoWidth_ = false;
    bool einpassen_ = false;
    bool einpassenGeplant_ = false;
    bool restGeplant_ = false;
    bool breiteGesetzt_ = false;  // a width set since the layout was loaded (by the user, say)
    int sortSpalte_ = 0;
    bool sortAbsteigend_ = false;
    bool layoutWirdGeladen_ = false;
    QHash<int, int> layoutBreiten_;  // column from 0 -> twips, of the layout loaded last
    QString report_;
    // Guarded, not cleared from its destroyed signal: when the grid is the
    // window, the report window goes down in the grid's own destruction.
    QPointer<QWidget> reportAnzeige_;
    QList<int> marken_;  // marked model rows (0-based), in marking order
};

// A value as the grid shows it (dates German, amounts "1.234,56", Null empty).
QString anzeigetext(const QVariant& wert);

}  // namespace platform::grid
