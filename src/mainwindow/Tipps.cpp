/*
 * Shows tips from a text file in a modal dialog and remembers where to go on. tipps reads the file
 * afresh for each ShowTips call, which takes the start position from the ini file, lets the user
 * page through the list and writes the position and the show-at-start choice back once the dialog
 * has closed.
 */
#include "mainwindow/Tipps.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "core/Einstellungen.h"
#include "core/Fensterplatz.h"
#include "core/Programmordner.h"
#include "platform/profile/Profile.h"
#include "platform/text/Ansi.h"
#include "platform/ui/Ui.h"

namespace mainwindow {
namespace {
const QString kAbschnitt = QStringLiteral("Tipps");

QString ini() { return core::archivIni(); }
}  // namespace

QStringList Tipps::tipps() const {
    QFile f(TipFile);
    if (TipFile.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
    const QByteArray roh = f.readAll();
    // Old tip files are Windows-1252; a file that is valid UTF-8 is taken as such.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The whole file is decoded before the error flag is asked. A lone byte E4, an "ä" in
    // Windows-1252, is invalid UTF-8 before a plain letter and sends the entire file through
    // fromAnsi.
    QString text = utf8.decode(roh);
    if (utf8.hasError()) text = platform::text::fromAnsi(roh);
    QStringList r;
    for (QString z : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of Windows line ends, and it comes before the
        // test for ';', so indented comment lines are skipped as well.
        z = z.trimmed();
        if (!z.isEmpty() && !z.startsWith(QLatin1Char(';'))) r << z;
    }
    return r;
}

// A missing entry counts as 1, so tips are shown until the user switches them off.
bool Tipps::ShowAtStartup() const {
    return platform::profile::GetPrivateProfileInt(kAbschnitt, QStringLiteral("ShowAtStartup"), 1, ini()) != 0;
}

void Tipps::setShowAtStartup(bool an) {
    platform::profile::WritePrivateProfileString(kAbschnitt, QStringLiteral("ShowAtStartup"),
                                                 an ? QStringLiteral("1") : QStringLiteral("0"), ini());
}

// Does not ask ShowAtStartup whether to appear; that decision lies with the caller.
void Tipps::ShowTips(QWidget* owner) {
    const QStringList liste = tipps();
    if (liste.isEmpty()) return;
    int nr = platform::profile::GetPrivateProfileInt(kAbschnitt, QStringLiteral("Naechster"), 0, ini());
    // The file may have become shorter since the number was stored: a 12 with only 10 tips left
    // starts again at 0.
    if (nr < 0 || nr >= liste.size()) nr = 0;

    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("frmTipps"));
    dlg.setWindowTitle(QStringLiteral("Tipp des Tages"));
    auto* text = new QLabel(liste.at(nr), &dlg);
    text->setObjectName(QStringLiteral("lblTipp"));
    text->setWordWrap(true);
    text->setMinimumSize(360, 120);
    auto* beimStart = new QCheckBox(QStringLiteral("Tipps beim Start anzeigen"), &dlg);
    beimStart->setObjectName(QStringLiteral("chkLoadTipsAtStartup"));
    beimStart->setChecked(ShowAtStartup());
    auto* weiter = new QPushButton(QStringLiteral("&Nächster Tipp"), &dlg);
    weiter->setObjectName(QStringLiteral("cmdNextTip"));
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(beimStart);
    knoepfe->addStretch();
    knoepfe->addWidget(weiter);
    knoepfe->addWidget(ok);
    auto* l = new QVBoxLayout(&dlg);
    l->addWidget(text);
    l->addLayout(knoepfe);

    QObject::connect(weiter, &QPushButton::clicked, &dlg, [&] {
        // Wraps from the last tip to the first: with 3 tips, 2 is followed by 0. The list is not
        // empty here, so the division has a valid divisor. nr is captured by reference, and the
        // code after the dialog sees the tip last shown.
        nr = (nr + 1) % static_cast<int>(liste.size());
        text->setText(liste.at(nr));
    });
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    // In the middle of the main window at its size to come: at the start
    // it shows before the window manager has maximised it.
    dlg.adjustSize();
    core::Fenster_platzieren(dlg, owner);
    platform::ui::zeigeModal(dlg);

    // Runs however the dialog was closed, as its result is not looked at.
    setShowAtStartup(beimStart->isChecked());
    // Stores the tip after the one last shown, so the next call does not repeat it.
    platform::profile::WritePrivateProfileString(kAbschnitt, QStringLiteral("Naechster"),
                                                 QString::number((nr + 1) % static_cast<int>(liste.size())), ini());
}

}  // namespace mainwindow
