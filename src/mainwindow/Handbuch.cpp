/*
 * Opens the HTML manual through the desktop or, when that fails, in a text browser window of the
 * program. Handbuch_oeffnen checks the file and tries both ways in turn. imFensterZeigen keeps at
 * most one such window and brings it to the front when called again.
 */
#include "mainwindow/Handbuch.h"

#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "core/Fensterplatz.h"
#include "core/Programmordner.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Standardknopf.h"
#include "platform/ui/Ui.h"

namespace mainwindow {

namespace {

// Turns null by itself when the closed window is deleted, so the next call builds a new one.
QPointer<QDialog> fenster;

// Local pages only: the manual's own anchors, nothing from the network.
void imFensterZeigen(QWidget* besitzer, const QString& datei) {
    if (fenster) {
        fenster->raise();
        fenster->activateWindow();
        return;
    }
    // Created on the heap because show() returns at once; WA_DeleteOnClose frees the dialog later.
    auto* d = new QDialog(besitzer, Qt::Window);
    d->setObjectName(QStringLiteral("Handbuch"));
    d->setWindowTitle(QStringLiteral("Vellura - Handbuch"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* text = new QTextBrowser(d);
    text->setObjectName(QStringLiteral("Text1"));
    text->setOpenExternalLinks(false);
    text->setSource(QUrl::fromLocalFile(datei));
    auto* schliessen = new QPushButton(QStringLiteral("Schließen"), d);
    schliessen->setObjectName(QStringLiteral("cmdSchliessen"));
    QObject::connect(schliessen, &QPushButton::clicked, d, &QDialog::close);
    platform::ui::abbruchknopfAktivieren(*d, *schliessen);
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(text);
    layout->addWidget(schliessen, 0, Qt::AlignRight);
    d->resize(760, 640);
    core::Fenster_platzieren(*d, besitzer);
    fenster = d;
    d->show();
}

}  // namespace

void Handbuch_oeffnen(QWidget* besitzer) {
    const QString datei = core::imProgrammordner(kHandbuchdatei);
    // Tested first, so that a missing file gives a message instead of an empty window.
    if (!QFileInfo(datei).isFile()) {
        platform::ui::MsgBox(QStringLiteral("Das Handbuch wurde nicht gefunden:\r\n") + datei,
                             platform::ui::vbExclamation, QStringLiteral("Hilfe"));
        return;
    }
    if (!platform::shell::oeffnen(datei)) imFensterZeigen(besitzer, datei);
}

}  // namespace mainwindow
