// Where a mail viewer opens over a hit list of a mail archive that has lived:
// a place stored over the list's rows gives way to the room beside the list.
// Run under a window manager as well (Fenstermanager* in tests/CMakeLists.txt).
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "Mailtesthilfe.h"
#include "archives/DBAuswahl.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Programmordner.h"
#include "mail/Fensteranmeldung.h"
#include "mail/MailViewer.h"
#include "mainwindow/frmMDI.h"
#include "platform/grid/DataGrid.h"
#include "search/Fensteranmeldung.h"
#include "search/Suchabfrage.h"
#include "search/Trefferliste.h"
#include "support/Trefferflaeche.h"

namespace dao = platform::dao;

namespace {

// The inbox's mails taken over, then copied under other senders until the
// archive holds `anzahl` mails.
void mailsVervielfaeltigen(int anzahl) {
    // Works on the archive that is currently open, so the inbox has to be taken over before this
    // is called.
    dao::Database db = dao::openDatabase(core::globDBDatei, testarchiv::kKennwort);
    QList<QVariantMap> vorlagen;
    {
        // The rows are copied into memory and the snapshot ends with this block, before the table
        // is opened for writing.
        dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Archivdaten"), dao::dbOpenSnapshot);
        for (; !rs.eof(); rs.moveNext()) {
            QVariantMap m;
            for (int i = 0; i < rs.fields().count(); ++i) m.insert(rs.fields()[i].name(), rs.value(i));
            vorlagen << m;
        }
    }
    // Without a template the remainder by vorlagen.size() below would divide by zero.
    ASSERT_FALSE(vorlagen.isEmpty());
    dao::Recordset rs = db.openRecordset(QStringLiteral("Archivdaten"), dao::dbOpenTable);
    // Counts on from the mails already there: with 4 templates and anzahl 20 it adds 16, going
    // round the templates in turn. If there are enough already, nothing is added.
    for (int n = int(vorlagen.size()); n < anzahl; ++n) {
        QVariantMap m = vorlagen[n % vorlagen.size()];
        // The database assigns the ID itself, so the template's value must not be written again.
        m.remove(QStringLiteral("ID"));
        m[QStringLiteral("Absender")] = m.value(QStringLiteral("Absender")).toString() + QStringLiteral(" %1").arg(n);
        rs.addNew();
        for (auto i = m.cbegin(); i != m.cend(); ++i) rs.setValue(i.key(), i.value());
        rs.update();
    }
    rs.close();
    db.close();
}

class FenstermanagerMailPlatzGespeichert : public ::testing::Test {
protected:
    // The archive has to be filled before the windows come into play. The global settings are put
    // to known values here, since an earlier test may have changed them; with globMaxTreffer at 0
    // the list shows all 20 mails.
    void SetUp() override {
        u.archiv(false);
        u.posteingangUebernehmen();
        ASSERT_NO_FATAL_FAILURE(mailsVervielfaeltigen(20));
        mail::Fenster_anmelden();
        search::Fenster_anmelden();
        mainwindow::globViewerNummer = 0;
        core::globVorschau = 0;
        core::globMaxTreffer = 0;
        archives::globAenderungsmodus = false;
        mdi = mainwindow::frmMDI_instanz();
        ASSERT_NO_FATAL_FAILURE(testhilfe::arbeitsflaecheBereiten(mdi));
    }
    // The hit list is closed first, then the remaining sub-windows go while the main window that
    // holds them still exists.
    void TearDown() override {
        search::Trefferliste_schliessen();
        for (QMdiSubWindow* w : mdi->mdiArea()->subWindowList()) delete w;
        core::Fenster_abmelden();
        mainwindow::frmMDI_entladen();
    }
    QMdiSubWindow* mailViewer() const {
        for (QMdiSubWindow* s : mdi->mdiArea()->subWindowList())
            if (qobject_cast<mail::MailViewer*>(s->widget())) return s;
        return nullptr;
    }

    mailtest::Umgebung u;
    mainwindow::frmMDI* mdi = nullptr;
};

TEST_F(FenstermanagerMailPlatzGespeichert, GespeicherterPlatzUeberZwanzigZeilenWeichtDerListe) {
    testhilfe::UiScript ui;
    const QString sql = QStringLiteral("SELECT * FROM Archivdaten ORDER BY ID");
    // The search has to be set before the list is loaded, as the list takes its rows from it.
    search::Suchauftrag_setzen({sql, sql, {}, false});
    search::Trefferliste* t = search::Trefferliste_laden();
    ASSERT_NE(t, nullptr);
    search::Trefferliste_zeigen(*t);
    // As the user left it: narrower, with room beside it.
    t->parentWidget()->setGeometry(0, 0, 620, 640);
    // Lets the new size take effect before positions are measured.
    QCoreApplication::processEvents();
    ASSERT_EQ(t->grid()->Rows(), 20);
    QWidget* flaeche = mdi->mdiArea()->viewport();
    // Collects, in the coordinates of the work area, what the viewer must leave free: the parts of
    // the list that are read, its buttons and its frame, and the scroll bar if it shows. This has
    // to happen before the viewer opens.
    QList<QRect> frei = testhilfe::gelesenAufDerListe(t, flaeche);
    frei << testhilfe::knoepfeDerListe(t, flaeche) << testhilfe::rahmenDerListe(t, flaeche);
    const QScrollBar* leiste = t->grid()->view()->verticalScrollBar();
    if (leiste->isVisible()) frei << QRect(leiste->mapTo(flaeche, QPoint(0, 0)), leiste->size());

    // Where the mail viewer met the user: at 0,398 over rows 3 to 20 and
    // the selected row.
    testhilfe::schreibe(core::archivIni(),
                        "[MailViewer]\r\nWS= 0\r\nLeft= 0\r\nTop= 5970\r\nWidth= 14775\r\nHeight= 9855\r\n");
    // The place is stored in units of a fifteenth of a pixel: Top 5970 is 398, Width 14775 is 985,
    // Height 9855 is 657. Row 12 lies in the part of the list that this place would cover.
    t->grid()->setRow(12);
    testhilfe::klicke(t, QStringLiteral("xpButton2"));
    QCoreApplication::processEvents();
    QMdiSubWindow* sub = mailViewer();
    ASSERT_NE(sub, nullptr);
    const QRect r = sub->geometry();
    EXPECT_TRUE(flaeche->rect().contains(r));
    EXPECT_EQ(testhilfe::ueberdeckt(r, frei), "");
    auto* v = qobject_cast<mail::MailViewer*>(sub->widget());
    // The viewer may shrink to fit beside the list, but not below half of its minimum width.
    EXPECT_GE(v->width(), v->minimumSizeHint().width() / 2);
    mdi->grab().save(QStringLiteral("/tmp/platz_mailviewer_gespeichert.png"));
}

}  // namespace
