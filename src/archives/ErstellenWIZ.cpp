/*
 * Lays out the controls of ErstellenBasis as a six-page wizard: each frame becomes the content of
 * one page in a tab widget whose strip is hidden. The constructor builds the pages, then the
 * button row, and only then calls laden(), which expects the controls to be in place. From there
 * weiter() and zurueck() move the tab index by one and set the buttons to suit the page reached.
 * The current page is held nowhere but in the tab index, which seite() turns into a page number.
 */
#include "archives/ErstellenWIZ.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace archives {

namespace {

// A page: grey title bar in bold, explanatory text, then its frame.
QWidget* neueSeite(QTabWidget* tab, int nr, const QString& titel, const QString& text, QWidget* inhalt,
                   const QString& rot = QString()) {
    auto* s = new QWidget(tab);
    s->setObjectName(QStringLiteral("Seite%1").arg(nr));
    auto* l = new QVBoxLayout(s);
    auto* kopf = new QLabel(titel, s);
    kopf->setObjectName(QStringLiteral("Titel%1").arg(nr));
    kopf->setAutoFillBackground(true);
    kopf->setStyleSheet(QStringLiteral("background-color: #c0c0c0; font-weight: bold; padding: 4px;"));
    l->addWidget(kopf);
    auto* erklaerung = new QLabel(text, s);
    erklaerung->setWordWrap(true);
    l->addWidget(erklaerung);
    // The red line is optional; of the six calls below only the one for page 3 passes it.
    if (!rot.isEmpty()) {
        auto* r = new QLabel(rot, s);
        r->setStyleSheet(QStringLiteral("color: red;"));
        l->addWidget(r);
    }
    // Adding the frame to the layout makes the page its parent, and the stretch of 1 gives it the
    // height left over. A page without content gets empty space instead, so that its text stays at
    // the top.
    if (inhalt)
        l->addWidget(inhalt, 1);
    else
        l->addStretch(1);
    // addTab() appends, so the pages must be created in the order 1 to 6. Otherwise nr would no
    // longer match what seite() returns.
    tab->addTab(s, QString::number(nr));
    return s;
}

}  // namespace

ErstellenWIZ::ErstellenWIZ(QWidget* owner) : ErstellenBasis(owner) {
    setObjectName(QStringLiteral("ErstellenWIZ"));
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // A click on a tab would change the page without the button updates in weiter() and zurueck(),
    // so the strip is not shown.
    SSTab1->tabBar()->hide();

    // The frames are used here before laden() runs, so the base constructor must already have
    // created them.
    neueSeite(SSTab1, 1, QStringLiteral("Datenbankname festlegen"),
              QStringLiteral("Hier sehen Sie den Namen, den Sie für die neue Datenbank eingegeben haben. "
                             "Sie können ihn noch ändern. Wenn der Name stimmt, gehen Sie weiter zur nächsten Seite."),
              Frame1);
    neueSeite(SSTab1, 2, QStringLiteral("Speicherort bestimmen"),
              QStringLiteral("Klicken Sie das Verzeichnis an, in dem die Datenbank gespeichert werden soll. Darin "
                             "wird ein Verzeichnis mit dem Namen der Datenbank angelegt; so kann ein Verzeichnis "
                             "(zum Beispiel \"Archive\") alle Datenbanken aufnehmen. Sie können auch ein neues "
                             "Verzeichnis erstellen."),
              Frame2);
    neueSeite(SSTab1, 3, QStringLiteral("Felder anlegen"),
              QStringLiteral("Feldnamen müssen eindeutig sein, und je Datenbank ist nur ein Datumsfeld möglich. "
                             "Wählen Sie für jedes Feld einen Feldtyp und bestätigen Sie mit \"OK\". Textfelder "
                             "erhalten eine maximale Länge."),
              Frame3, QStringLiteral("So wenige Felder wie möglich, aber so viele Felder wie nötig!"));
    neueSeite(SSTab1, 4, QStringLiteral("Speichergröße für Datenbank bestimmen"),
              QStringLiteral("Die Überwachung der Größe ist sinnvoll, wenn die Datenbank später auf CD oder DVD "
                             "gebrannt werden soll. Ist die Größe erreicht, können keine weiteren Dokumente "
                             "aufgenommen werden."),
              Frame4);
    neueSeite(SSTab1, 5, QStringLiteral("Dokumente extern speichern"),
              QStringLiteral("Dokumente können in der Datenbank oder im Dateisystem gespeichert werden, zum "
                             "Beispiel auf einem WORM-Laufwerk, einer Jukebox oder einem entfernten Server. Die "
                             "Verzeichnisstruktur auf dem externen Speicher ist fest vorgegeben, mit einem "
                             "Verzeichnis, das den Namen der Datenbank trägt."),
              Frame5);
    // Created without a parent; neueSeite() puts it into the layout of page 6, which then owns it.
    // It is passed as the content, so the explanatory text of that page stays empty.
    auto* fertig =
        new QLabel(QStringLiteral("Herzlichen Glückwunsch!\n\nDie Datenbank ist fertig und muss nur "
                                  "noch mit \"Datenbank speichern\" gespeichert werden.\n\nWichtig:\n"
                                  "Bitte nicht vergessen, dass für jede neu angelegte Datenbank die "
                                  "Zugriffsrechte für die jeweiligen Benutzer erst festgelegt werden "
                                  "müssen!\nSie selbst erhalten den Zugriff beim Speichern."));
    fertig->setWordWrap(true);
    neueSeite(SSTab1, 6, QStringLiteral("Datenbankerstellung abschließen"), QString(), fertig);

    auto* navigation = new QGroupBox(QStringLiteral("Navigation"), this);
    navigation->setObjectName(QStringLiteral("Frame6"));
    xpButton7 = new QPushButton(QStringLiteral("<< Zurück"), navigation);
    xpButton7->setObjectName(QStringLiteral("xpButton7"));
    // Push buttons in a dialog are auto-default unless told otherwise and would take over Enter on
    // getting the focus. Switched off here, so that Enter stays with the button seitenStandard()
    // picks.
    xpButton7->setAutoDefault(false);
    xpButton7->setEnabled(false);
    xpButton8 = new QPushButton(QStringLiteral("Weiter >>"), navigation);
    xpButton8->setObjectName(QStringLiteral("xpButton8"));
    xpButton8->setAutoDefault(false);
    auto* nav = new QHBoxLayout(navigation);
    nav->addWidget(xpButton7);
    nav->addWidget(xpButton8);
    // Saving is offered on page 6 only; weiter() shows the button there.
    xpButton2->setVisible(false);

    auto* l = new QVBoxLayout(this);
    l->addWidget(SSTab1, 1);
    auto* unten = new QHBoxLayout;
    unten->addWidget(navigation);
    unten->addStretch(1);
    unten->addWidget(xpButton1);
    unten->addWidget(xpButton2);
    l->addLayout(unten);
    resize(720, 560);

    connect(xpButton8, &QPushButton::clicked, this, [this] { weiter(); });
    connect(xpButton7, &QPushButton::clicked, this, [this] { zurueck(); });
    laden();
    // The page is set before seitenStandard(), which picks the button for Enter from the current
    // index.
    SSTab1->setCurrentIndex(0);
    seitenStandard();
}

// Must run after every page change, since the tab widget does not move the default button itself.
// On page 3 the choice depends on xpButton5: while it is not hidden it gets Enter, otherwise
// xpButton3 does.
void ErstellenWIZ::seitenStandard() {
    // Enter goes on to the next page; on the field page it serves the field
    // editor, on the last one it saves.
    if (seite() == 3)
        setzeStandard(xpButton5->isHidden() ? xpButton3 : xpButton5);
    else
        setzeStandard(seite() == 6 ? xpButton2 : xpButton8);
}

// The tab index counts from 0, the pages from 1: index 0 is page 1, index 5 is page 6.
int ErstellenWIZ::seite() const { return SSTab1->currentIndex() + 1; }

// The index moves first, so the tests after it see the new page. From page 5 the index goes from 4
// to 5 and seite() gives 6: "Weiter" is disabled, and the save button is enabled and shown. On
// page 6 the index stays as it is.
void ErstellenWIZ::weiter() {
    if (seite() < 6) SSTab1->setCurrentIndex(SSTab1->currentIndex() + 1);
    if (seite() > 1) xpButton7->setEnabled(true);
    if (seite() == 6) {
        xpButton8->setEnabled(false);
        xpButton2->setEnabled(true);
    }
    xpButton2->setVisible(seite() == 6);
    seitenStandard();
}

// The reverse of weiter(), again with the index moved first. From page 6 it reaches page 5, where
// "Weiter" works again and saving is disabled; from page 2 it reaches page 1, where "Zurück" is
// disabled.
void ErstellenWIZ::zurueck() {
    if (seite() > 1) SSTab1->setCurrentIndex(SSTab1->currentIndex() - 1);
    if (seite() < 6) {
        xpButton8->setEnabled(true);
        xpButton2->setEnabled(false);
    }
    if (seite() == 1) xpButton7->setEnabled(false);
    // No test is needed: after a step back the page is 5 at most.
    xpButton2->setVisible(false);
    seitenStandard();
}

}  // namespace archives
