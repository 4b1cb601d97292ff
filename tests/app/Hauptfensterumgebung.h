#pragma once
// The capture tests' archive behind the main window, with the rights and
// the allowed archive that its tool bar's windows ask for, for the tests
// that walk the windows from the main window.
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

#include "capture/Erfassungsumgebung.h"
#include "mainwindow/frmMDI.h"
#include "search/Fensteranmeldung.h"

namespace hauptfenstertest {

class Hauptfenster : public erfassungstest::Umgebung {
protected:
    void SetUp() override {
        Umgebung::SetUp();
        search::Fenster_anmelden();
        core::globRechtSuchen = core::globRechtErfassen = true;
        core::globBenutzerDBs = QStringLiteral("TESTARCHIV\r\n");
        mainwindow::globTrefferAngedockt = false;
        mdi = mainwindow::frmMDI_instanz();
    }
    // The capture form is left to the environment, which closes it its own way.
    void TearDown() override {
        for (QMdiSubWindow* s : mdi->mdiArea()->subWindowList())
            if (!qobject_cast<capture::Bildanzeige*>(s->widget())) s->close();
        core::globRechtSuchen = core::globRechtErfassen = false;
        Umgebung::TearDown();
    }

    // The chooser confirms the archive that is current.
    static void auswahl(testhilfe::UiScript& ui) {
        ui.dialog(QStringLiteral("DBAuswahl"), [](QDialog& d) {
            core::globAuswahlAbgebrochen = false;
            d.accept();
        });
    }
    // A tool-bar button of the main window (the hit list has buttons of the same names).
    void werkzeug(const char* name) const { testhilfe::finde<QToolButton>(mdi, QString::fromLatin1(name))->click(); }
    // The first child window of the main window that is a T.
    template <typename T>
    T* kind() const {
        for (QMdiSubWindow* s : mdi->mdiArea()->subWindowList())
            if (auto* w = qobject_cast<T*>(s->widget())) return w;
        return nullptr;
    }

    mainwindow::frmMDI* mdi = nullptr;
};

}  // namespace hauptfenstertest
