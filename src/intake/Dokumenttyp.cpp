/*
 * Finds a file's type in two stages. The extension of the name wins whenever
 * archives::fDocTypSicher accepts it and it is more than digits; only then failing is the file
 * itself opened, first for a known picture or PDF format, then for plain text. When neither stage
 * gives a type, the caller gets an exception whose text says which condition failed.
 */
#include "intake/Dokumenttyp.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

#include "archives/Archivformat.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/text/Error.h"

namespace intake {

using platform::Error;

namespace {

// Plain text by its first bytes: UTF-8 or a single-byte code page, without
// the control characters binary files are full of.
bool istText(const QByteArray& anfang) {
    // An empty file is not text, so it ends in the error for empty files instead of passing as
    // "TXT".
    if (anfang.isEmpty()) return false;
    for (const char c : anfang) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, which lets umlauts through in either encoding. A zero byte
        // fails, so UTF-16 text with Latin letters is not taken for text.
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1A) return false;
    }
    return true;
}

QString typNachInhalt(const QString& pfad) {
    namespace im = platform::imaging;
    switch (im::formatErkennen(pfad)) {
    case im::Dateiformat::Jpeg: return QStringLiteral("JPG");
    case im::Dateiformat::Tiff: return QStringLiteral("TIF");
    case im::Dateiformat::Bmp: return QStringLiteral("BMP");
    case im::Dateiformat::Png: return QStringLiteral("PNG");
    case im::Dateiformat::Gif: return QStringLiteral("GIF");
    case im::Dateiformat::Pdf: return QStringLiteral("PDF");
    case im::Dateiformat::Andere: {
        // Qt names the remaining picture formats in lower case, so "webp" becomes "WEBP".
        const QString typ = QString::fromLatin1(QImageReader::imageFormat(pfad)).toUpper();
        return archives::fDocTypSicher(typ) ? typ : QString();
    }
    case im::Dateiformat::Unbekannt: break;
    }
    QFile f(pfad);
    // Only the first 64 KB are judged. A file that cannot be opened ends as unrecognised, like one
    // with binary content.
    if (f.open(QIODevice::ReadOnly) && istText(f.read(64 * 1024))) return QStringLiteral("TXT");
    return {};
}

}  // namespace

QString Dokumenttyp(const QString& pfad) {
    const QString name = QFileInfo(pfad).fileName();
    const int punkt = int(name.lastIndexOf(QLatin1Char('.')));
    const QString endung = punkt < 0 ? QString() : name.mid(punkt + 1).toUpper();
    // "Rechnung 12.03.2024": digits alone end a date or a number, not a type.
    const bool nurZiffern = !endung.isEmpty() && std::all_of(endung.begin(), endung.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!nurZiffern && archives::fDocTypSicher(endung)) return endung;
    // Reached only without a usable extension: a name such as "Brief.pdf" is answered above
    // without looking at the disk.
    if (!QFileInfo(pfad).isFile()) throw Error(53, QStringLiteral("Datei nicht gefunden"));
    const QString typ = typNachInhalt(pfad);
    if (!typ.isEmpty()) return typ;
    const QString grund =
        QFileInfo(pfad).size() == 0 ? QStringLiteral("Die Datei ist leer.")
        : endung.isEmpty()
            ? QStringLiteral(
                  "Sie hat keine Dateiendung, und ihr Inhalt ist weder ein Bild noch ein PDF-Dokument noch "
                  "Text.")
            : QStringLiteral(
                  "Ihre Endung \"%1\" ist kein Dokumenttyp (%2), und ihr Inhalt ist weder ein Bild noch ein "
                  "PDF-Dokument noch Text.")
                  .arg(name.mid(punkt + 1), nurZiffern ? QStringLiteral("nur Ziffern")
                                                       : QStringLiteral("höchstens 10 Buchstaben oder Ziffern"));
    throw Error(platform::imaging::err::Dateiformat,
                QStringLiteral("Die Art der Datei \"%1\" ist nicht zu erkennen. %2").arg(name, grund));
}

}  // namespace intake
