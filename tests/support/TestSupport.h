#pragma once
// Helpers for tests: a scripted UI that answers message boxes and dialogs in
// order and records them, a fresh program folder, and finding controls by name.
#include <QAbstractButton>
#include <QDialog>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/Ui.h"

namespace testhilfe {

// Installs itself as the UI backend for its lifetime. Every box or dialog the
// code shows must be expected, in order; anything else fails the test, and so
// do expectations left over at the end.
class UiScript : public platform::ui::Backend {
public:
    UiScript();
    ~UiScript() override;
    UiScript(const UiScript&) = delete;
    UiScript& operator=(const UiScript&) = delete;

    // A message box whose text contains `textTeil`; answered with `antwort`
    // (0: the box's default button). Title and icon are checked when given.
    UiScript& meldung(const QString& textTeil, int antwort = 0, std::optional<QString> titel = {},
                      std::optional<int> icon = {});
    UiScript& eingabe(std::optional<QString> antwort);
    UiScript& datei(QStringList dateien, int filterIndex = 0);
    UiScript& dateiAbbrechen();
    UiScript& farbe(std::optional<QColor> antwort);
    // A modal form with this objectName: the handler runs once it is shown and
    // drives it through its controls; the form must be closed afterwards.
    UiScript& dialog(const QString& objectName, std::function<void(QDialog&)> handler);
    // The printer dialog (with printers installed): answered by printing
    // into this PDF file, or cancelled.
    UiScript& druckdialog(const QString& pdfDatei);
    UiScript& druckdialogAbbrechen();

    const std::vector<platform::ui::Meldung>& meldungen() const { return meldungen_; }
    const std::vector<platform::ui::DateiDialog>& dateiDialoge() const { return dateiDialoge_; }
    const std::vector<platform::ui::DruckDialog>& druckDialoge() const { return druckDialoge_; }
    // The viewers' printer choice: the handler sees the program's values,
    // makes the user's choices and returns whether the user confirmed.
    UiScript& druckerwahl(std::function<bool(platform::ui::Druckerwahl&)> handler);
    // The printer choices as the program filled them, before the user's.
    const std::vector<platform::ui::Druckerwahl>& druckerwahlen() const { return druckerwahlen_; }
    bool offen() const { return !erwartet_.empty(); }
    // Runs as each message box comes, before it is answered: what the
    // program shows beside the box can be looked at then.
    std::function<void(const platform::ui::Meldung&)> beiMeldung;

    int messageBox(const platform::ui::Meldung& m) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& vorgabe) override;
    platform::ui::DateiDialogErgebnis dateiDialog(const platform::ui::DateiDialog& d) override;
    std::optional<QColor> farbDialog(const QColor& start) override;
    int showModal(QDialog& dialog) override;
    bool druckDialog(QPrinter& drucker, const platform::ui::DruckDialog& d) override;
    bool druckerwahl(platform::ui::Druckerwahl& d) override;

private:
    enum class Art { Meldung, Eingabe, Datei, Farbe, Dialog, Druck, Druckerwahl };
    struct Erwartung {
        Art art;
        QString text;
        int antwort = 0;
        std::optional<QString> titel;
        std::optional<int> icon;
        std::optional<QString> eingabe;
        platform::ui::DateiDialogErgebnis datei;
        std::optional<QColor> farbe;
        std::function<void(QDialog&)> handler;
        std::function<bool(platform::ui::Druckerwahl&)> druckerwahl;
    };
    std::optional<Erwartung> naechste(Art art, const QString& was);

    std::deque<Erwartung> erwartet_;
    std::vector<platform::ui::Meldung> meldungen_;
    std::vector<platform::ui::DateiDialog> dateiDialoge_;
    std::vector<platform::ui::DruckDialog> druckDialoge_;
    std::vector<platform::ui::Druckerwahl> druckerwahlen_;
    platform::ui::Backend* vorher_ = nullptr;
};

// A fresh, empty program folder; BELEGARIUM_HOME points at it while it lives.
class Programmordner {
public:
    Programmordner();
    ~Programmordner();
    QString pfad() const { return dir_.path(); }
    QString datei(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QByteArray vorher_;
};

// Finds a child by objectName ("Text1(3)"), failing the test when missing.
template <typename T = QWidget>
T* finde(QObject* wurzel, const QString& name) {
    T* w = wurzel->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << "Kein Steuerelement " << name.toStdString();
    return w;
}

void klicke(QObject* wurzel, const QString& name);
void tippe(QObject* wurzel, const QString& name, const QString& text);

// The 256 byte values in order, for byte-exact round trips.
QByteArray alleBytes();
// The error number that f throws as platform::Error, 0 when it throws none.
long fehlerVon(const std::function<void()>& f);

// An export read back by Python's own readers (tests/support/lies_export.py):
// art "text" (csv module), "tabelle" (openpyxl), "html" (html.parser).
// Fails the test when the reader fails.
QJsonObject liesExport(const QString& art, const QString& datei, const QString& trenner = QStringLiteral("|"));

// Where a file dialog starts when the program proposes no folder of the
// user's: the XDG documents folder, or the home folder without one.
QString dokumentordner();

// Every caption of a window that a user would see cut at the size the window
// has now, as "name: why" lines (empty when all is whole): the text of each
// visible button, check box, label and column header measured with its own
// font against the room its style gives it, a control standing out of the
// window or its frame, and type smaller than 8 point.
QStringList abgeschnitteneTexte(QWidget* fenster);

// Reads a whole file (empty when missing).
QByteArray lies(const QString& pfad);
void schreibe(const QString& pfad, const QByteArray& inhalt);
// The process's peak resident memory so far (VmHWM), in kB.
long spitzenspeicherKb();
// The CPU time the calling thread has used so far, in nanoseconds: unlike the
// wall clock, others' load on the machine hardly changes it.
qint64 fadenCpuNs();
// The least CPU time of `laeufe` runs of each of a and b on this thread, in
// nanoseconds, run by turns: a phase of heavy load on the machine (which
// slows a thread's work through the shared caches too) meets both alike.
std::pair<qint64, qint64> kuerzesteCpuZeiten(int laeufe, const std::function<void()>& a,
                                             const std::function<void()>& b);
// The permission bits of a file or folder (0755 ...), -1 when missing.
int modus(const QString& pfad);

}  // namespace testhilfe
