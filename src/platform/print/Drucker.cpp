/*
 * Prints through Qt, to an installed printer or into a PDF file, and converts paper sizes to and
 * from numeric codes. One Drucker record, filled from the system default at first use, is shared
 * by reference and holds the current choice. A Druckausgabe reads its settings from such a record
 * while it is constructed, so later changes to the record do not reach it. Pages then come from
 * neueSeite(), dokumentEnde() closes a document, and abschliessen() belongs last because it
 * reports a failed end or an unwritten file.
 */
#include "platform/print/Drucker.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/text/Error.h"

namespace platform::print {
namespace {

constexpr long kDruckerfehler = 482;

struct Papier {
    int code;
    QPageSize::PageSizeId id;
};
constexpr Papier kPapiere[] = {{kLetter, QPageSize::Letter},
                               {kLegal, QPageSize::Legal},
                               {kA3, QPageSize::A3},
                               {kA4, QPageSize::A4},
                               {kA5, QPageSize::A5}};

Drucker ausSystem() {
    Drucker d;
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull()) {
        d.DeviceName = info.printerName();
        d.DriverName = info.makeAndModel();
        d.Port = info.location();
        const int code = papiercode(info.defaultPageSize());
        // A code of 0 means a size of the user's own dimensions; the record then keeps its A4
        // default.
        if (code) d.PaperSize = code;
        d.Duplex = info.defaultDuplexMode() == QPrinter::DuplexLongSide    ? kDuplexLang
                   : info.defaultDuplexMode() == QPrinter::DuplexShortSide ? kDuplexKurz
                                                                           : kSimplex;
    }
    return d;
}

}  // namespace

// The codes are the Windows paper numbers where a size has one (so Letter 1,
// Legal 5, A4 9 ...); a size Qt knows without such a number gets one above
// them.
constexpr int kOhneWindowsNummer = 0x10000;

// The table is searched first, then the codes above 0x10000, then the Windows numbers. A code that
// fits none of them, such as 0 or a negative one, gives A4, so callers get a usable size in every
// case.
QPageSize papier(int code) {
    for (const Papier& p : kPapiere)
        if (p.code == code) return QPageSize(p.id);
    if (code > kOhneWindowsNummer && code - kOhneWindowsNummer <= QPageSize::LastPageSize)
        return QPageSize(static_cast<QPageSize::PageSizeId>(code - kOhneWindowsNummer));
    if (code > 0 && code < kOhneWindowsNummer) {
        const QPageSize::PageSizeId id = QPageSize::id(code);
        if (id != QPageSize::Custom) return QPageSize(id);
    }
    return QPageSize(QPageSize::A4);
}

int papiercode(const QPageSize& p) {
    if (!p.isValid() || p.id() == QPageSize::Custom) return 0;
    for (const Papier& k : kPapiere)
        if (k.id == p.id()) return k.code;
    // The Windows number is used only if it leads back to the same size. Otherwise papier() would
    // turn the code into another format, so the size gets 0x10000 plus its Qt id instead.
    if (p.windowsId() > 0 && QPageSize::id(p.windowsId()) == p.id()) return p.windowsId();
    return kOhneWindowsNummer + p.id();
}

Drucker& aktuellerDrucker() {
    static Drucker d = ausSystem();
    return d;
}

QStringList installierteDrucker() { return QPrinterInfo::availablePrinterNames(); }

// Only the installed name is upper-cased here, so the caller must pass `nameGross` in upper case
// already. Paper, orientation and the other settings stay as they were.
bool druckerWaehlen(const QString& nameGross) {
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        if (info.printerName().toUpper() != nameGross) continue;
        Drucker& d = aktuellerDrucker();
        d.DeviceName = info.printerName();
        d.DriverName = info.makeAndModel();
        d.Port = info.location();
        d.Ausgabedatei.clear();
        return true;
    }
    return false;
}

Druckausgabe::Druckausgabe(const Drucker& d) : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    datei_ = !d.Ausgabedatei.isEmpty();
    if (datei_) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(d.Ausgabedatei);
    } else {
        if (d.DeviceName.isEmpty() || !installierteDrucker().contains(d.DeviceName))
            throw Error(kDruckerfehler, QStringLiteral("Es ist kein Drucker installiert."));
        printer_->setPrinterName(d.DeviceName);
    }
    printer_->setPageSize(papier(d.PaperSize));
    printer_->setPageOrientation(d.Orientation == kQuerformat ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer_->setColorMode(d.ColorMode == kEinfarbig ? QPrinter::GrayScale : QPrinter::Color);
    printer_->setDuplex(d.Duplex == kDuplexLang   ? QPrinter::DuplexLongSide
                        : d.Duplex == kDuplexKurz ? QPrinter::DuplexShortSide
                                                  : QPrinter::DuplexNone);
    printer_->setCopyCount(std::max(1, d.Copies));
    // With 0 the resolution chosen by HighResolution stays.
    if (d.PrintQuality > 0) printer_->setResolution(d.PrintQuality);
    painter_ = std::make_unique<QPainter>();
}

Druckausgabe::~Druckausgabe() {
    if (painter_ && painter_->isActive()) painter_->end();
}

// The first page comes with begin(); further PDF pages need newPage(). For a printer
// dokumentEnde() has ended the painter, so the next call begins a new job.
QPainter& Druckausgabe::neueSeite() {
    if (datei_ && seiteOffen_) {
        if (!printer_->newPage()) throw Error(kDruckerfehler, QStringLiteral("Druckerfehler"));
    } else if (!painter_->isActive()) {
        if (!painter_->begin(printer_.get()))
            throw Error(
                kDruckerfehler,
                datei_ ? QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(printer_->outputFileName())
                       : QStringLiteral("Druckerfehler"));
    }
    seiteOffen_ = true;
    dokumentOffen_ = true;
    painter_->resetTransform();
    return *painter_;
}

void Druckausgabe::dokumentEnde() {
    if (!dokumentOffen_) return;
    // A PDF keeps its painter active and seiteOffen_ set. Two documents of one page each thus run
    // begin(), then newPage(), and land in one file with two pages.
    if (!datei_) {
        if (!painter_->end()) throw Error(kDruckerfehler, QStringLiteral("Druckerfehler"));
        seiteOffen_ = false;
    }
    dokumentOffen_ = false;
}

void Druckausgabe::abschliessen() {
    if (painter_->isActive() && !painter_->end()) throw Error(kDruckerfehler, QStringLiteral("Druckerfehler"));
    seiteOffen_ = false;
    dokumentOffen_ = false;
    // Checked after end(), since the PDF is complete only then. A missing file has size 0 and
    // counts as a failure too.
    if (datei_ && QFileInfo(printer_->outputFileName()).size() <= 0)
        throw Error(err::FileAccess,
                    QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(printer_->outputFileName()));
}

QSizeF Druckausgabe::druckbereichMm() const { return printer_->pageLayout().paintRect(QPageLayout::Millimeter).size(); }

// Dots per inch divided by 25.4 mm per inch: 600 dpi gives about 23.6 units per millimetre.
double Druckausgabe::punkteProMm() const { return printer_->resolution() / 25.4; }

}  // namespace platform::print
