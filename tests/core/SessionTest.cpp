/*
 * Checks the list of archives a user may open, kept in globBenutzerDBs, and the messages shown
 * when access or a right is refused. The first test feeds fZugriffErlaubt with pairs of list and
 * name. The second lets Zugriff_pruefen and Recht_pruefen raise their message boxes against a
 * UiScript, whose answers must be queued before the calls. Both tests overwrite the global list
 * and hold a DBsZurueck meanwhile.
 */
#include <gtest/gtest.h>

#include "core/Session.h"
#include "support/TestSupport.h"

using namespace platform::ui;

namespace {
// The old list is copied on construction, so the object must be declared before the test assigns a
// new one. The destructor puts it back even when a test returns early.
struct DBsZurueck {
    QString vorher = core::globBenutzerDBs;
    ~DBsZurueck() { core::globBenutzerDBs = vorher; }
};
}  // namespace

TEST(Session, ZugriffNurAufGanzeEintraege) {
    DBsZurueck zurueck;
    struct Fall {
        QString dbs, name;
        bool erlaubt;
    };
    const QString crlf = QStringLiteral("\r\n");
    const Fall faelle[] = {
        {"ABLAGE-2006" + crlf + "DEMO-ARCHIV" + crlf, "ABLAGE-2006", true},
        {"ABLAGE-2006" + crlf + "DEMO-ARCHIV" + crlf, "DEMO-ARCHIV", true},
        {"ABLAGE-2006" + crlf, "ABLAGE", false},       // part of an entry
        {"ABLAGE" + crlf, "ABLAGE-2006", false},       // longer than the entry
        {"DEMO-ARCHIV" + crlf, "demo-archiv", false},  // exact letter case
        {"DEMO-ARCHIV" + crlf, " DEMO-ARCHIV", false},
        {"A" + crlf + crlf + "B" + crlf, "", false},  // empty entries grant nothing
        {"", "", false},
        {"", "DEMO-ARCHIV", false},
        {"DEMO-ARCHIV", "DEMO-ARCHIV", true},    // last entry without CR LF
        {"ABLAGE\nDEMO" + crlf, "DEMO", false},  // only CR LF separates
    };
    for (const Fall& f : faelle) {
        core::globBenutzerDBs = f.dbs;
        EXPECT_EQ(core::fZugriffErlaubt(f.name), f.erlaubt) << f.dbs.toStdString() << " / " << f.name.toStdString();
    }
}

TEST(Session, VerweigerterZugriffUndFehlendesRechtMelden) {
    DBsZurueck zurueck;
    core::globBenutzerDBs = QStringLiteral("DEMO-ARCHIV\r\n");
    testhilfe::UiScript ui;
    ui.meldung(QStringLiteral("Sie haben keine Rechte für den Zugriff auf diese Datenbank."), 0,
               QStringLiteral("Zugriff verweigert"), vbExclamation)
        .meldung(QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion."), 0,
                 QStringLiteral("User-Status"), vbInformation);
    EXPECT_TRUE(core::Zugriff_pruefen(QStringLiteral("DEMO-ARCHIV")));
    EXPECT_FALSE(core::Zugriff_pruefen(QStringLiteral("ANDERES")));
    EXPECT_TRUE(core::Recht_pruefen(true));
    EXPECT_FALSE(core::Recht_pruefen(false));
    // Four calls but two boxes: the permitted ones stayed silent.
    EXPECT_EQ(ui.meldungen().size(), 2u);
}
