#pragma once
// "Datenbank Wartungs-Assistent": finds the records of a registered archive
// that have no stored document, deletes them on request, and compacts an
// archive's files. Controls: Grid1 (the registry), Grid2 (the records of
// the archive last analysed), Grid3 (the findings), Text1 (the log),
// ProgressBar1, sevFrame3 (the error panel with xpButton4 "Fehler
// bereinigen" and xpButton5 "Nichts machen"), xpButton2 "Fehleranalyse
// starten", xpButton6 "Datenbank komprimieren", xpButton3 "Protokoll
// löschen", xpButton1 "Fertig".
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/dao/Dao.h"

class QFrame;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace platform::grid {
class DataGrid;
}

namespace archives {

// The DocIDs of the records of Archivdaten (on `archiv`, in table order)
// that have no Dokumente row in the document store `datenDat`;
// `fortschritt` is told after each record. Throws platform::Error.
QList<long> Datensaetze_ohne_Dokument(platform::dao::Database& archiv, const QString& datenDat, const QString& kennwort,
                                      const std::function<void()>& fortschritt = {});

// Deletes these records, each only while it still has no Dokumente row, with
// their annotations, in one transaction; then their follow-up entries
// (Wiedervorlage.mdb, when it exists). Returns how many were deleted.
// Throws platform::Error; a failure before the commit deletes nothing.
int Datensaetze_ohne_Dokument_loeschen(const QString& dbDatei, const QString& kennwort, const QList<long>& docIds,
                                       const QString& wiedervorlageMdb);

// Compacts the archive database at `pfad` and, beside it, its document
// store DATEN.DAT (when there is one) in place: each through a copy with the
// same key named as the file up to its last "." and ".$$$" (a leftover of a
// killed compaction under that name is removed), which takes the file's
// place in one rename once it is complete and checked. Both files are the
// call's own across processes from before the first copy until after the
// last rename: 3045 at once while another program or another window has one
// of them open. Throws platform::Error; a failure or a cancel (3059) leaves
// each file as it was or compacted, and no copy behind.
void Archiv_komprimieren(const QString& pfad, const QString& kennwort, const platform::dao::Kopieroptionen& wie = {});
// The same behind the long-work dialog with its "Abbrechen", reporting to
// the user itself; true after success.
bool fDatenbankKomprimieren(const QString& pfad);

class Wartung : public QDialog {
    Q_OBJECT
public:
    explicit Wartung(QWidget* owner = nullptr);
    ~Wartung() override;

private:
    struct Zeile {
        QString suchpfad, name, typ;
        bool gueltig = false;
    };
    Zeile aktuelleZeile() const;
    void analysieren();
    // Forgets the shown records and findings after a failed analysis.
    void ergebnisVerwerfen();
    void bereinigen();
    void komprimieren();
    void protokoll(const QString& zeile, bool immerNeueZeile);
    void befundZeigen(bool an);
    void datensaetzeZeigen();

    platform::dao::Database verwaltung_;
    platform::dao::Database archiv_;  // read-only, for the record list
    QString name_;                    // the archive last analysed
    QString datei_;                   // its database file
    QList<long> befund_;

    platform::grid::DataGrid* Grid1;
    platform::grid::DataGrid* Grid2;
    platform::grid::DataGrid* Grid3;
    QPlainTextEdit* Text1;
    QProgressBar* ProgressBar1;
    QFrame* sevFrame3;
    QPushButton* xpButton1;
    QPushButton* xpButton2;
    QPushButton* xpButton3;
    QPushButton* xpButton4;
    QPushButton* xpButton5;
    QPushButton* xpButton6;
};

}  // namespace archives
