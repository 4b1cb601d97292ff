#pragma once
// Message boxes, input boxes, common dialogs and modal forms. Everything the
// program asks the user goes through here, so tests can answer it by script.
#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "platform/text/Meldetext.h"

class QDialog;
class QKeyEvent;
class QLineEdit;
class QPrinter;
class QWidget;

class QFileDialog;

namespace platform::ui {

using platform::Meldetext;
using platform::Programmdatei;
using platform::Systemfehler;
using platform::Zahl;

// MsgBox style bits, as the program's logic is written against them.
enum : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};
enum MsgResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

inline const QString kStandardTitel = QStringLiteral("Belegarium");

struct Meldung {
    QString text;
    QString titel;
    int buttons = vbOKOnly;  // style & 7
    int icon = 0;            // style & 0x70
    int standardKnopf = 0;   // 0, 1, 2: the button that Enter presses
    // Parts of the text that are shown but never written anywhere else (an
    // initial password in the login help).
    QStringList geheim;
    // The answer the default button gives (what Enter or a closed box returns).
    int standardAntwort() const;
};
Meldung meldungAus(const QString& prompt, int style, const QString& title);

enum class DateiDialogArt { Oeffnen, Speichern, Ordner };

struct DateiDialog {
    DateiDialogArt art = DateiDialogArt::Oeffnen;
    QString titel;
    QString verzeichnis;    // start folder
    QString dateiname;      // proposed name
    QStringList filter;     // "Bilder (*.jpg *.png)"
    int filterIndex = 0;    // 0-based selected filter
    bool mehrfach = false;  // several files
};

struct DateiDialogErgebnis {
    bool ok = false;
    QStringList dateien;  // chosen files, or the folder
    int filterIndex = 0;
};

struct DruckDialog {
    QString titel;
    // What is printed, as the print job's name and the proposed PDF file's;
    // empty: the title of the window that prints.
    QString dokument;
    // The choice becomes the program's printer for later prints as well.
    bool alsStandard = false;
};

// The viewers' printer-selection dialog (the hit lists' DruckDialog above
// works on a QPrinter instead): filled by the program, shown, and read back
// after the user confirmed. Flags as the program passes them: 2 a page range
// is chosen, 4 no "selection" choice, 8 no page numbers at all.
struct Druckerwahl {
    QString PrinterName;
    QString DriverName;
    QString Port;
    int PaperBin = 0;
    int Flags = 0;
    int MaxPage = 0;
    int FromPage = 0;
    int ToPage = 0;
    int Orientation = 1;
    int ColorMode = 2;
    int Duplex = 1;
    int PaperSize = 9;
    int Copies = 1;
    int PrintQuality = 0;
    // Chosen "in eine PDF-Datei drucken": its path (empty: the printer).
    QString Ausgabedatei;
};

// The UI's answers. The program uses the Qt one; tests install a script.
class Backend {
public:
    virtual ~Backend() = default;
    virtual int messageBox(const Meldung& m) = 0;
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& vorgabe) = 0;
    virtual DateiDialogErgebnis dateiDialog(const DateiDialog& d) = 0;
    virtual std::optional<QColor> farbDialog(const QColor& start) = 0;
    // True when the user confirmed; the choices are then in `d`.
    virtual bool druckerwahl(Druckerwahl& d) = 0;
    // Shows the form modally and returns its result code.
    virtual int showModal(QDialog& dialog) = 0;
    // The printer dialog over `drucker`; false when cancelled.
    virtual bool druckDialog(QPrinter& drucker, const DruckDialog& d) = 0;
};

// Message boxes appended to an open file, one line each (title, TAB, text,
// CR LF written as "\r\n"), and answered with their default button, so a
// start can be checked without anyone at the screen; a secret part of a
// text is written as "********". Other dialogs go to `weiter`.
class Protokoll final : public Backend {
public:
    Protokoll(Backend& weiter, int fd) : weiter_(weiter), fd_(fd) {}
    int messageBox(const Meldung& m) override;
    std::optional<QString> inputBox(const QString& p, const QString& t, const QString& v) override {
        return weiter_.inputBox(p, t, v);
    }
    DateiDialogErgebnis dateiDialog(const DateiDialog& d) override { return weiter_.dateiDialog(d); }
    std::optional<QColor> farbDialog(const QColor& s) override { return weiter_.farbDialog(s); }
    bool druckerwahl(Druckerwahl& d) override { return weiter_.druckerwahl(d); }
    int showModal(QDialog& d) override { return weiter_.showModal(d); }
    bool druckDialog(QPrinter& p, const DruckDialog& d) override { return weiter_.druckDialog(p, d); }

private:
    Backend& weiter_;
    int fd_;
};

// nullptr restores the Qt backend.
void setBackend(Backend* backend);
Backend& backend();

// MsgBox(prompt, buttons + icon + default, title): the title defaults to "Belegarium".
// The hourglass is reset first.
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());
// The same with parts of the prompt that must not be written anywhere (see Meldung::geheim).
int MsgBox(const QString& prompt, int style, const QString& title, const QStringList& geheim);
// A box that reports a failure with its number: shown as MsgBox shows it,
// and written to the log with the number first, so that the number a user
// reports ("Fehler 3044") can be found there, with the title and the text as
// far as they are the program's own wording (a value put into them stands
// there as a placeholder; a QString given here is all value). Every box
// that names an error number goes through here.
int Fehlermeldung(long nummer, const Meldetext& prompt, int style = vbOKOnly, const Meldetext& title = {});
// The typed text, or nullopt when cancelled (the program's logic mostly reads
// that as "").
std::optional<QString> InputBox(const QString& prompt, const QString& title = QString(),
                                const QString& vorgabe = QString());
// The dialog starts in the folder the user last chose for this kind of file
// (the same filters, or for folders the same caption), else in the folder
// the caller proposes unless that is the program's own folder or the
// process's working folder, else in the user's documents folder (XDG).
// English filter texts of the original ("All files") are shown in German.
DateiDialogErgebnis zeigeDateiDialog(const DateiDialog& d);
// Qt's own file dialog with room for what it lists: a size in which the
// names, sizes, types and dates read whole (within the screen), the places
// on the left whole too.
void Dateidialog_einrichten(QFileDialog& dlg);
// Forgets the folders last chosen (tests).
void Dateiordner_vergessen();

// Qt's system locale German (the sizes and dates in Qt's file dialog), while
// the C library keeps the user's: call once, before the application object
// exists.
void Systemsprache_deutsch();
std::optional<QColor> zeigeFarbDialog(const QColor& start = Qt::white);
bool zeigeDruckerwahl(Druckerwahl& d);
// The print dialog filled from the current printer (Flags and pages as the
// caller set them); the choices become the current printer's. False when
// the user cancelled.
bool druckerAuswaehlen(Druckerwahl& d);
int zeigeModal(QDialog& dialog);
// A browsed document after the print dialog: `malen` draws it on the current
// printer, then again into the print preview "Druckvorschau" (`vorschau` true).
void druckenUndVorschau(QWidget* eltern, const std::function<void(QPrinter* drucker, bool vorschau)>& malen);
// Lets the user choose the printer. With no printer installed the print
// goes into a PDF file, which the save dialog names. False when cancelled.
bool zeigeDruckDialog(QPrinter& drucker, const DruckDialog& d = {});
bool druckerVorhanden();
// Tests: as if printers were (not) installed; nullopt asks the system again.
void setzeDruckerVorhanden(std::optional<bool> vorhanden);

// The character a key press hands to an entry box's key filter, as the
// original's KeyPress saw it: none for the keys that move the focus or edit
// without typing (Tab, Backtab, Esc, Delete, cursor keys, and Ctrl with a
// key: Ctrl+A, C, V, X, Z), so a filter lets them pass. Backspace and Enter
// give their control codes.
std::optional<QChar> KeyAscii(const QKeyEvent& e);

// Makes `feld` a password box: what is typed shows as "*", one per character.
void Kennwortfeld(QLineEdit& feld);

// The hourglass while database work runs.
void sanduhr(bool an);
// Resets every override cursor (before each message box).
void mauszeigerZuruecksetzen();
class Sanduhr {
public:
    Sanduhr() { sanduhr(true); }
    ~Sanduhr() { sanduhr(false); }
    Sanduhr(const Sanduhr&) = delete;
    Sanduhr& operator=(const Sanduhr&) = delete;
};

// Sizes in twips: 15 twips are one pixel.
constexpr int kTwipsProPixel = 15;
constexpr int twipsZuPixel(int twips) { return twips / kTwipsProPixel; }
constexpr int pixelZuTwips(int pixel) { return pixel * kTwipsProPixel; }

}  // namespace platform::ui
