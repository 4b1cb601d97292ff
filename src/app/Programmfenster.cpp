/*
 * Enters the main window first, then the windows of seven modules in a fixed order, mainwindow
 * among them with a second call; nothing is kept here and no call returns a result to check.
 */
#include "app/Programmfenster.h"

#include "archives/Fensteranmeldung.h"
#include "capture/Fensteranmeldung.h"
#include "intake/Fensteranmeldung.h"
#include "mail/Fensteranmeldung.h"
#include "mainwindow/Funktionstasten.h"
#include "mainwindow/frmMDI.h"
#include "search/Fensteranmeldung.h"
#include "viewer/Fensteranmeldung.h"

namespace app {

void Programmfenster_anmelden() {
    mainwindow::Hauptfenster_anmelden();
    archives::Fenster_anmelden();
    mainwindow::Fenster_anmelden();
    intake::Fenster_anmelden();
    capture::Fenster_anmelden();
    search::Fenster_anmelden();
    viewer::Fenster_anmelden();
    mail::Fenster_anmelden();
}

}  // namespace app
