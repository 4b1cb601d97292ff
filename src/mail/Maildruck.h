#pragma once
// Printing a plain-text mail: lines broken to the width at break characters,
// on a printer that measures and places text in its own unit.
#include <QString>

namespace mail {

// What the line breaking needs of a printer. Positions and sizes are in the
// printer's current unit, from the top left of the printable area.
class Textdrucker {
public:
    virtual ~Textdrucker() = default;
    virtual double textbreite(const QString& zeile) const = 0;
    virtual double texthoehe(const QString& zeile) const = 0;
    virtual double druckbreite() const = 0;
    virtual double druckhoehe() const = 0;
    virtual double x() const = 0;
    virtual double y() const = 0;
    virtual void setY(double y) = 0;
    // Prints the line at x and the current y; then at the start of the next line.
    virtual void drucke(double x, const QString& zeile) = 0;
    virtual void neueSeite() = 0;
};

// The characters a line may be broken after.
inline const QString kUmbruchzeichen = QStringLiteral(" .,;:-_!?(/+");

// Prints sText (lines separated by CR LF) from xPos, yPos, broken into lines
// of the width, as far as the height allows. 0 for a position means the
// printer's current one; 0 or a negative amount for MaxWidth and MaxHeight
// means up to the printable area's edge, less that amount; a positive one is
// the size itself. sUmbruch: a line that does not fit starts a new page
// instead of ending the text. tAlign: 0 left, 1 right, 2 centred.
void PrintMultilineText(Textdrucker& drucker, const QString& sText, long xPos, long yPos, long MaxWidth, long MaxHeight,
                        bool sUmbruch, int tAlign);

}  // namespace mail
