#pragma once
// A program's icon in two sizes for two picture boxes. Linux programs carry
// no icons of their own: a desktop entry names its icon (Icon=), and an icon
// or image file is its own icon.
#include <QString>

#include <cstdint>

class QLabel;

namespace archives {

// Number of icons the file offers: 0 when none or when it is missing.
int16_t fIconAnzahl(const QString& pfad);
// Draws icon `index` at 32 x 32 into `gross` and at 16 x 16 into `klein`;
// a file without icons leaves both boxes as they were.
void Icon_zeichnen(const QString& pfad, long index, QLabel* klein, QLabel* gross);

}  // namespace archives
