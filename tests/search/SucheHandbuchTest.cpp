// The manual's chapter on searching names the captions of the windows it
// speaks of as those windows show them, the "Wildcards" box and the place
// where the full-text recognition is switched on among them.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>

#include "Suchfixture.h"
#include "mainwindow/Einstellungsdialog.h"
#include "search/Suchen.h"
#include "search/frmVolltext.h"
#include "support/TestSupport.h"

namespace suchtest {
namespace {

using testhilfe::finde;

// One chapter of the manual, its lines joined as a reader sees them.
QString kapitel(const QString& id) {
    const QString handbuch = QString::fromUtf8(testhilfe::lies(QStringLiteral(BELEGARIUM_HANDBUCH)));
    const int anfang = handbuch.indexOf(QStringLiteral("<h2 id=\"%1\">").arg(id));
    if (anfang < 0) return {};
    const int ende = handbuch.indexOf(QStringLiteral("<h2 "), anfang + 1);
    return handbuch.mid(anfang, ende < 0 ? -1 : ende - anfang).simplified();
}

// The texts in German quotation marks.
QStringList zitate(const QString& text) {
    static const QRegularExpression zitat(QStringLiteral("\u201E([^\u201C]*)\u201C"));
    QStringList l;
    for (auto m = zitat.globalMatch(text); m.hasNext();) l << m.next().captured(1);
    return l;
}

QString ohneKuerzel(QString t) {
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return t.simplified();
}

// What a user reads in the window: its title, labels, buttons, frames, tabs, menus.
void beschriftungen(QWidget* w, QSet<QString>& s) {
    const auto dazu = [&s](const QString& t) {
        if (!ohneKuerzel(t).isEmpty()) s.insert(ohneKuerzel(t));
    };
    dazu(w->windowTitle());
    for (QLabel* l : w->findChildren<QLabel*>()) dazu(l->text());
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) dazu(b->text());
    for (QGroupBox* g : w->findChildren<QGroupBox*>()) dazu(g->title());
    for (QTabWidget* t : w->findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i) dazu(t->tabText(i));
    for (QMenu* m : w->findChildren<QMenu*>()) dazu(m->title());
    for (QAction* a : w->findChildren<QAction*>()) dazu(a->text());
}

class SucheHandbuch : public Archivtest {};

TEST_F(SucheHandbuch, NenntDieBeschriftungenDerFenster) {
    const QString suche = kapitel(QStringLiteral("suche"));
    ASSERT_FALSE(suche.isEmpty());
    ASSERT_TRUE(core::Fenster_oeffnen("Suchen"));
    search::Suchen* maske = search::Suchen_offen();
    ASSERT_NE(maske, nullptr);
    search::frmVolltext volltext(nullptr);
    mainwindow::Einstellungen einstellungen(mdi);

    QSet<QString> fenster;
    for (QWidget* w : {static_cast<QWidget*>(mdi), static_cast<QWidget*>(maske), static_cast<QWidget*>(&volltext),
                       static_cast<QWidget*>(&einstellungen)})
        beschriftungen(w, fenster);
    // The chapter and the full-text window's hint quote only what stands there.
    const QString hinweis = finde<QLabel>(&volltext, "Label2")->text();
    for (const QString& z : zitate(suche) + zitate(hinweis)) EXPECT_TRUE(fenster.contains(z)) << z.toStdString();

    // What the chapter has to explain, by the captions the windows give it.
    auto* erkennung = finde<QCheckBox>(&einstellungen, "Check3");
    auto* karten = finde<QTabWidget>(&einstellungen, "SSTab1");
    int karte = -1;
    for (int i = 0; i < karten->count(); ++i)
        if (karten->widget(i)->isAncestorOf(erkennung)) karte = i;
    ASSERT_GE(karte, 0);
    QAction* menuepunkt = finde<QAction>(mdi, "statistik(5)");
    const QMenu* menue = nullptr;
    for (QMenu* m : mdi->findChildren<QMenu*>())
        if (m->actions().contains(menuepunkt)) menue = m;
    ASSERT_NE(menue, nullptr);
    const QStringList noetig{
        finde<QCheckBox>(maske, "Check1")->text(),
        finde<QCheckBox>(&einstellungen, "Check2")->text(),
        erkennung->text(),
        karten->tabText(karte),
        finde<QGroupBox>(&einstellungen, "Frame8")->title(),
        finde<QPushButton>(&einstellungen, "xpButton1")->text(),
    };
    const QStringList genannt = zitate(suche);
    for (const QString& n : noetig) EXPECT_TRUE(genannt.contains(ohneKuerzel(n))) << n.toStdString();
    // The menu path as the manual writes it: Menu / „Item“, the menu quoted or not.
    const QRegularExpression weg(QStringLiteral("\u201E?%1\u201C? / \u201E%2\u201C")
                                     .arg(QRegularExpression::escape(ohneKuerzel(menue->title())),
                                          QRegularExpression::escape(ohneKuerzel(menuepunkt->text()))));
    EXPECT_TRUE(weg.match(suche).hasMatch()) << weg.pattern().toStdString();
}

}  // namespace
}  // namespace suchtest
