#pragma once
// The preview window of the hit lists: one for the program, with one
// display element per kind of document, of which it shows one.
#include <QWidget>

class QLabel;

#include <memory>

#include "archives/Archivformat.h"
#include "platform/dao/Dao.h"

namespace platform::imaging {
class BildControl;
}
namespace platform::documents {
class Dokumentansicht;
}

namespace viewer {

class frmVorschau : public QWidget {
    Q_OBJECT
public:
    explicit frmVorschau(QWidget* besitzer = nullptr);
    ~frmVorschau() override;

    platform::imaging::BildControl* LEAD1() const { return LEAD1_; }
    platform::documents::Dokumentansicht* WebBrowser1() const { return WebBrowser1_; }
    QWidget* MMFenster() const { return MMFenster_; }
    // Over the page: why a page is not shown (what the capture form says of
    // such a file), or that the one shown is damaged. Hidden otherwise.
    QLabel* Hinweis() const { return Hinweis_; }

    // Stored placement, raised to at least 1800 x 2500 twips.
    void Form_Load();

    // Shows the first page or file of the current record (globDocID and
    // globDocTyp of the current archive, with the format tests' flags):
    // a pixel image in LEAD1, a medium playing in MMFenster, any other
    // type in WebBrowser1. A foreign-format record, or one without stored
    // bytes, leaves the window empty rather than showing the last one.
    void anzeigen();
    // Stops and closes the medium this window started, if it still plays here.
    void medienBeenden();
    // The file shown last (empty when nothing is shown).
    QString datei() const { return datei_; }
    // A multi-page TIFF's first page is shown before the record's whole
    // file is written; this waits until it is.
    void satzAbwarten();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Resize();
    void leeren();
    // `text` over the page; empty: none.
    void hinweisen(const QString& text);
    // LEAD1 loads `datei`: a page it refuses leaves it empty, with the
    // reason over it.
    void bildLaden(const QString& datei);
    QString ersteSeite(long docId);
    void datenOeffnen(const archives::Archivort& ort);
    // Shows the record's first page from the first part of its file; false
    // when the whole file is to be read first.
    bool vorabZeigen(long docId);

    platform::imaging::BildControl* LEAD1_;
    platform::documents::Dokumentansicht* WebBrowser1_;
    QWidget* MMFenster_;
    QLabel* Hinweis_;
    // DATEN.DAT of the last previewed record, open until the next preview
    // needs another one or the window closes.
    platform::dao::Database daten_;
    QString datenPfad_;
    bool datenNurLesen_ = false;
    QString datei_;
    QString eigeneDatei_;                         // a TEMP file written for the preview
    std::shared_ptr<class Satzleser> satzleser_;  // while the record is read whole
    bool medium_ = false;
    // The record shown, and how messages name it (read when one needs it):
    // its messages never name the preview's copies.
    QString gesagt(const QString& text);
    archives::Archivort ort_;
    long docId_ = 0;
    QString satzname_;
};

// "Vorschau_anzeigen": with the preview option on, shows the window (loaded
// on first use) and fills it; an open window is filled in any case.
bool Vorschau_anzeigen();

// The open preview window, or null.
frmVorschau* frmVorschau_offen();
// Shows the preview window modeless, owned by the main window (loaded on first use).
frmVorschau* frmVorschau_zeigen();
// Unloads it; nothing happens when it is not loaded.
void frmVorschau_entladen();

}  // namespace viewer
