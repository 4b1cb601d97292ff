#pragma once
// The pictures of the main window's tool-bar buttons, drawn by the program
// itself so that they look the same on every desktop, with or without an
// icon theme.
#include <QIcon>
#include <QImage>
#include <QString>

namespace mainwindow {

// The picture of the tool-bar button with this objectName ("xpButton1" …);
// a null icon for a name without one.
QIcon Werkzeugbild(const QString& knopf);

// The program's own picture (that of "Suchen"), in the caption bars of
// both programs' windows instead of the toolkit's.
QIcon Programmbild();

// The program's picture drawn at a size of its own (the desktop menu's
// 128 pixels, which the icon above does not hold).
QImage Programmsymbol(int groesse);

// The inbox's picture (that of "Postkorb") as the desktop link shows it.
QImage Postkorbsymbol(int groesse = 48);

}  // namespace mainwindow
