#pragma once
// The program's current printer and its print jobs. Where no printer is
// installed (or the user chose so in the print dialog) the pages go into a
// PDF file instead.
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;
class QPrinter;

namespace platform::print {

// Orientation, colour, duplex and paper codes as the program's logic uses them.
constexpr int kHochformat = 1;
constexpr int kQuerformat = 2;
constexpr int kEinfarbig = 1;
constexpr int kFarbig = 2;
constexpr int kSimplex = 1;
constexpr int kDuplexLang = 2;
constexpr int kDuplexKurz = 3;
constexpr int kLetter = 1;
constexpr int kLegal = 5;
constexpr int kA3 = 8;
constexpr int kA4 = 9;
constexpr int kA5 = 11;

// Every size Qt knows has a code (the Windows paper number where there is
// one); 0 only for a size of the user's own dimensions.
QPageSize papier(int code);
int papiercode(const QPageSize& p);

struct Drucker {
    QString DeviceName;
    QString DriverName;
    QString Port;
    int PaperBin = 0;
    int Orientation = kHochformat;
    int ColorMode = kFarbig;
    int Duplex = kSimplex;
    int PaperSize = kA4;
    int Copies = 1;
    int PrintQuality = 0;
    // False once the program picked its own printer.
    bool TrackDefault = true;
    // Not empty: the pages go into this PDF file, not to a printer.
    QString Ausgabedatei;
};

// The current printer: the system's default at first use.
Drucker& aktuellerDrucker();
QStringList installierteDrucker();
// Makes the installed printer whose upper-case name is `nameGross` the
// current one; false when there is none of that name.
bool druckerWaehlen(const QString& nameGross);

// One print command's output. For a printer every ended document is a job
// of its own; a PDF file takes every page of the command, one after the other
// (a file per job would leave only the last page).
class Druckausgabe {
public:
    explicit Druckausgabe(const Drucker& d);
    ~Druckausgabe();
    Druckausgabe(const Druckausgabe&) = delete;
    Druckausgabe& operator=(const Druckausgabe&) = delete;

    // Starts a page; throws platform::Error 482 when the printer refuses.
    QPainter& neueSeite();
    // Ends the document begun by neueSeite: a printer sends it.
    void dokumentEnde();
    // Finishes the output; throws when the file or job could not be written.
    void abschliessen();

    QPrinter& qprinter() { return *printer_; }
    // The printable area in millimetres and in the painter's device units.
    QSizeF druckbereichMm() const;
    double punkteProMm() const;

private:
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    bool datei_ = false;
    bool seiteOffen_ = false;  // a PDF page is drawn and waits for the next
    bool dokumentOffen_ = false;
};

}  // namespace platform::print
