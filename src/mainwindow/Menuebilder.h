#pragma once
// Pictures of the menu items. The items are found by their caption, so the
// pictures go on after the numbered texts have set the captions.
#include <QIcon>
#include <QString>

class QWidget;

namespace mainwindow {

// Image n (1-based) of the window's image list.
QIcon ImageList1(int n);
// Gives every menu action under `fenster` whose caption is `caption` the
// picture; false when no item has that caption. The image number is kept in
// the action's property "Bildnummer" (0 for a picture from elsewhere).
bool SetMenuPicture(QWidget& fenster, const QString& caption, const QIcon& bild, int nummer = 0);
// The start-up's table of captions and image numbers.
void Menuebilder_setzen(QWidget& fenster);

}  // namespace mainwindow
