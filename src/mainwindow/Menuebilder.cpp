/*
 * Puts Qt's standard icons on the menu actions of a window. Menuebilder_setzen walks a fixed table
 * whose rows pair a caption, written out or given as a text number, with an image number.
 * ImageList1 turns the number into an icon of the application's style by way of bildVon, and
 * SetMenuPicture gives it to the actions with that caption. Captions are compared whole, so the
 * table and the menus must agree to the letter.
 */
#include "mainwindow/Menuebilder.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QWidget>

#include "platform/text/Texte.h"

namespace mainwindow {
namespace {

// Numbers without a case fall back to the plain file icon. The table relies on this for text 137,
// whose image number 21 ends up in the default branch.
QStyle::StandardPixmap bildVon(int n) {
    switch (n) {
    case 1: return QStyle::SP_FileDialogNewFolder;
    case 2: return QStyle::SP_FileDialogContentsView;
    case 3: return QStyle::SP_DialogSaveButton;
    case 4: return QStyle::SP_DialogCloseButton;
    case 5: return QStyle::SP_DirOpenIcon;
    case 6: return QStyle::SP_ComputerIcon;
    case 7: return QStyle::SP_DriveHDIcon;
    case 8: return QStyle::SP_DirHomeIcon;
    case 9: return QStyle::SP_MessageBoxInformation;
    case 10: return QStyle::SP_FileDialogDetailedView;
    case 12: return QStyle::SP_FileDialogInfoView;
    case 13: return QStyle::SP_TitleBarNormalButton;
    case 14: return QStyle::SP_ToolBarVerticalExtensionButton;
    case 15: return QStyle::SP_ToolBarHorizontalExtensionButton;
    case 16: return QStyle::SP_TitleBarCloseButton;
    case 17: return QStyle::SP_TitleBarMinButton;
    case 18: return QStyle::SP_DialogHelpButton;
    case 19: return QStyle::SP_MessageBoxQuestion;
    case 20: return QStyle::SP_FileDialogListView;
    case 22: return QStyle::SP_BrowserReload;
    case 23: return QStyle::SP_DialogApplyButton;
    case 29: return QStyle::SP_FileLinkIcon;
    case 30: return QStyle::SP_DriveCDIcon;
    case 31: return QStyle::SP_FileDialogToParent;
    case 32: return QStyle::SP_DialogYesButton;
    case 37: return QStyle::SP_ArrowDown;
    case 38: return QStyle::SP_ArrowRight;
    case 39: return QStyle::SP_DriveNetIcon;
    case 40: return QStyle::SP_DirLinkIcon;
    case 41: return QStyle::SP_FileDialogStart;
    case 45: return QStyle::SP_ArrowUp;
    default: return QStyle::SP_FileIcon;
    }
}

// A non-zero textId decides the caption and the pointer stays null. With textId 0 the pointer must
// be set, because it is then read as UTF-8.
struct Zeile {
    int textId;  // 0: the fixed caption
    const char* caption;
    int bild;
};

// In the start-up's order; rows with a text id take their caption from the
// numbered texts, as the menus show it.
const Zeile kTabelle[] = {
    {0, "&Hilfe", 18},
    {0, "&Programm Info", 9},
    {114, nullptr, 1},
    {115, nullptr, 2},
    {116, nullptr, 3},
    {117, nullptr, 4},
    {119, nullptr, 6},
    {120, nullptr, 5},
    {121, nullptr, 10},
    {122, nullptr, 7},
    {130, nullptr, 8},
    {142, nullptr, 19},
    {135, nullptr, 12},
    {144, nullptr, 13},
    {145, nullptr, 14},
    {146, nullptr, 15},
    {147, nullptr, 17},
    {148, nullptr, 16},
    {136, nullptr, 3},
    {138, nullptr, 20},
    {137, nullptr, 21},
    {131, nullptr, 22},
    {132, nullptr, 23},
    {124, nullptr, 40},
    {0, "Zusatzprogramme einbinden", 29},
    {0, "Datenbank auf CD brennen", 30},
    {0, "Datenbankaufbau ändern", 31},
    {0, "Vellura Datenbank registrieren", 32},
    {0, "&Mails aus dem Mailspeicher archivieren", 39},
    {0, "Datenbank exportieren", 38},
    {0, "Im Internet nach neuer Version suchen", 37},
    {0, "Feldreihenfolge ändern", 45},
    {0, "Dateiformate (Endungen) verwalten", 41},
};

}  // namespace

QIcon ImageList1(int n) { return QApplication::style()->standardIcon(bildVon(n)); }

bool SetMenuPicture(QWidget& fenster, const QString& caption, const QIcon& bild, int nummer) {
    bool gefunden = false;
    for (QAction* a : fenster.findChildren<QAction*>()) {
        // Entries that open a submenu are passed over like separators. text() still holds the
        // mnemonic's ampersand, so "&Hilfe" matches where "Hilfe" would not. The loop goes on
        // after a hit, so actions sharing a caption all get the picture.
        if (a->isSeparator() || a->menu() || a->text() != caption) continue;
        a->setIcon(bild);
        a->setProperty("Bildnummer", nummer);
        gefunden = true;
    }
    return gefunden;
}

void Menuebilder_setzen(QWidget& fenster) {
    for (const Zeile& z : kTabelle) {
        // The numbered text is looked up at each call. A row that matches no action is passed
        // over, as the result of SetMenuPicture is not used here.
        const QString caption = z.textId ? platform::text::LoadResString(z.textId) : QString::fromUtf8(z.caption);
        SetMenuPicture(fenster, caption, ImageList1(z.bild), z.bild);
    }
}

}  // namespace mainwindow
