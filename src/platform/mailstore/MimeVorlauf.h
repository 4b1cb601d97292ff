#pragma once
// The pass over a mail's lines before GMime reads it: the header blocks
// measured against their bounds, and mended where GMime would read them
// wrongly.
#include <QByteArray>
#include <QString>

namespace platform::mailstore::detail {

// One header (its lines together) longer than this, or more headers than
// these in one block or in the whole mail, and the mail is not read: GMime
// holds each header several times over, hundreds of bytes a header more.
constexpr qsizetype kLaengsterKopf = qsizetype(1) << 20;
constexpr int kMeisteKoepfeImBlock = 1000;
constexpr int kMeisteKoepfe = 20000;

struct Vorlauf {
    // The mail with its mends; empty when it needs none.
    QByteArray gefasst;
    // Why the mail is not read (a bound passed); empty when it is read.
    QString grund;
};

// One pass, no line copied. The mends, each where GMime gets the mail
// wrong:
// - a byte-order mark before the first header goes (GMime takes it for
//   part of the first header's name, and that header is lost);
// - a NUL in a header line becomes a blank (GMime ends the value there);
// - a parameter or address whose fold lost its leading blank (a line
//   `name="r.pdf"` after "Content-Type: application/pdf;") is folded again
//   (GMime drops the line, and with it the attachment's name);
// - where a body plainly begins inside a header block (a line that is no
//   header with no header after it before the block ends: base64 or text
//   right after a part's headers) an empty line goes before it (GMime
//   drops the body's lines as broken headers); not before a stray line
//   ahead of the empty line that ends the block when a file's bytes
//   (base64, or a type that is no text) follow that empty line: read as
//   their start, it would shift or add to them.
// Any other line that is no header (a stray word, between headers) is left
// to GMime, which passes over it and reads the headers after it.
Vorlauf vorlaufen(const QByteArray& roh);

}  // namespace platform::mailstore::detail
