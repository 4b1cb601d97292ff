#pragma once
// "Datenbank-Export": writes the records of the current archive into a
// folder as plain files - per record N.TXT with one line per field, and per
// stored page N-P.<type> with the stored bytes. All records or the marked
// rows. Controls: Text1 (the archive file), Text2 (target folder), Text3
// ("STP ersetzen mit"), Grid1 (the records), ProgressBar1, xpButton3
// "Zielverzeichnis wählen", xpButton2 "    Alles exportieren", xpButton5
// " Markierte exportieren", xpButton4 " Export stoppen", xpButton1 "Abbruch".
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>

#include "platform/dao/Dao.h"

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace platform::grid {
class DataGrid;
}

namespace archives {

// One value as the record file holds it (Windows-1252, no line end): text
// as it is, numbers " 5 " / "-5 " with a decimal comma, dates "dd.mm.yyyy
// hh:mm:ss" (the date alone at midnight, the time alone on the zero date),
// Null as the word Null.
QByteArray Exportwert(const QVariant& wert);
// The record file: every value followed by CR LF.
QByteArray Exporttext(const QList<QVariant>& werte);
// The extension of a record's page files: its DocTyp, or `ersatz` for "STP"
// and an empty type (case-sensitive). A stored type that is no safe name
// keeps only its letters and digits.
QString Exportendung(const QString& docTyp, const QString& ersatz);
// The type of a stored page by its first bytes ("PNG", "JPG", "TIF", "GIF",
// "BMP", "PDF"), empty when they tell none of these.
QString Seitentyp(const QByteArray& seite);
// A page file's extension: a container's page ("STP" or no type) by its own
// bytes where they tell, else as Exportendung.
QString Seitenendung(const QString& docTyp, const QString& ersatz, const QByteArray& seite);

// The export's message for a record without a stored document: the record
// (its DocID and first value), that the files before it stay in `ziel`, and
// the maintenance wizard that removes such records.
QString Ohne_Dokument_Meldung(qlonglong docId, const QString& ersterWert, const QString& ziel);

class frmExport : public QDialog {
    Q_OBJECT
public:
    // Opens the current archive (globDBDatei); a failure throws
    // platform::Error to the command that opens the window.
    explicit frmExport(QWidget* owner = nullptr);
    ~frmExport() override;

    // No closing while an export runs.
    void reject() override;

private:
    void exportieren(bool nurMarkierte);
    void zielWaehlen();
    void laeuft(bool an);

    platform::dao::Database db_;
    bool stopp_ = false;
    bool aktiv_ = false;

    QLineEdit* Text1;
    QLineEdit* Text2;
    QLineEdit* Text3;
    platform::grid::DataGrid* Grid1;
    QProgressBar* ProgressBar1;
    QPushButton* xpButton1;
    QPushButton* xpButton2;
    QPushButton* xpButton3;
    QPushButton* xpButton4;
    QPushButton* xpButton5;
};

}  // namespace archives
