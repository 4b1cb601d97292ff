// Printing a mail: the line breaking on a printer of fixed-width text, and
// the viewer's "Drucken" into a PDF file, read back as text.
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "Mailtesthilfe.h"
#include "core/Fenster.h"
#include "core/Session.h"
#include "mail/Fensteranmeldung.h"
#include "mail/MailViewer.h"
#include "mail/Maildruck.h"
#include "mail/Uebernahme.h"
#include "mainwindow/frmMDI.h"
#include "platform/mailstore/MailStore.h"
#include "platform/print/Drucker.h"

namespace {

// Every character 2 units wide, every line 5 high, on a 100 x 60 area; what
// it prints reads "x|y|text", a new page "--".
class Raster final : public mail::Textdrucker {
public:
    // Log of calls in the order they came; the cases compare it as a whole, so a surplus line or
    // page break fails as surely as a missing one.
    QStringList gedruckt;
    // The width counts UTF-16 units, so "abc" is 6 wide whatever its letters; that makes the
    // expected break positions plain arithmetic.
    double textbreite(const QString& z) const override { return 2.0 * z.size(); }
    double texthoehe(const QString&) const override { return 5; }
    double druckbreite() const override { return 100; }
    double druckhoehe() const override { return 60; }
    double x() const override { return x_; }
    double y() const override { return y_; }
    void setY(double y) override { y_ = y; }
    // Logs the position before moving on, then goes to the start of the next line as a line print
    // does. Since x_ falls back to 0, the caller has to pass its left edge again for each line;
    // the "20|15|" entries below depend on that.
    void drucke(double x, const QString& z) override {
        gedruckt << QStringLiteral("%1|%2|%3").arg(x).arg(y_).arg(z);
        x_ = 0;
        y_ += 5;
    }
    // A new page resets the height only. The text then goes on at the left edge the caller passes,
    // which is why the page-break case expects "20|0|" after "--".
    void neueSeite() override {
        gedruckt << QStringLiteral("--");
        y_ = 0;
    }

private:
    double x_ = 0, y_ = 0;
};

QString mal(QChar c, int n) { return QString(n, c); }

}  // namespace

TEST(Maildruck, ZeilenumbruchAnUmbruchzeichenUndRaum) {
    // From 20, 10 with a right margin of 20: 30 characters a line, 10 lines of room.
    struct Fall {
        const char* name;
        QString text;
        QStringList soll;
        // Start height of the text. With 45 the lines at 45, 50 and 55 still end within the 60
        // units of the page, so a fourth line needs a new page or is dropped.
        long y = 10;
        bool umbruch = false;
        // 0 is left, 1 right, 2 centred. "abc" is 6 wide in a column from 20 to 80: right-aligned
        // it starts at 80 - 6 = 74, centred at 20 + (60 - 6) / 2 = 47.
        int ausrichtung = 0;
    };
    // Fills a line exactly: 100 less 20 on either side leaves 60 units, which is 30 characters of
    // 2. What follows it must go to the next line or vanish.
    const QString a30 = mal('a', 30);
    // The word-wrap case in numbers: the five short words with their blanks take 25 characters,
    // and "ffffff" would make 31, one more than fits, so the break falls after the last blank and
    // that blank stays on the upper line.
    const QList<Fall> faelle = {
        {"passt", QStringLiteral("Grüße aus Köln"), {QStringLiteral("20|10|Grüße aus Köln")}},
        {"leer", QString(), {}},
        {"letztes Wort auf die nächste Zeile",
         QStringLiteral("aaaa bbbb cccc dddd eeee ffffff gg"),
         {QStringLiteral("20|10|aaaa bbbb cccc dddd eeee "), QStringLiteral("20|15|ffffff gg")}},
        {"Breite endet vor einem Blank",
         a30 + QStringLiteral(" bbb"),
         {QStringLiteral("20|10|") + a30, QStringLiteral("20|15| bbb")}},
        {"Bindestriche schneiden überall",
         mal('-', 40),
         {QStringLiteral("20|10|") + mal('-', 30), QStringLiteral("20|15|") + mal('-', 10)}},
        {"langes Wort wird geschnitten",
         mal('x', 70),
         {QStringLiteral("20|10|") + mal('x', 30), QStringLiteral("20|15|") + mal('x', 30),
          QStringLiteral("20|20|") + mal('x', 10)}},
        {"nur Blanks im Rest", a30 + QStringLiteral("    "), {QStringLiteral("20|10|") + a30}},
        {"Leerzeile zwischen Absätzen",
         QStringLiteral("eins\r\n\r\nzwei"),
         {QStringLiteral("20|10|eins"), QStringLiteral("20|15|"), QStringLiteral("20|20|zwei")}},
        {"kein Raum mehr, keine zweite Seite",
         QStringLiteral("1\r\n2\r\n3\r\n4\r\n5"),
         {QStringLiteral("20|45|1"), QStringLiteral("20|50|2"), QStringLiteral("20|55|3")},
         45},
        {"neue Seite mit Umbruch",
         mal('x', 100),
         {QStringLiteral("20|45|") + mal('x', 30), QStringLiteral("20|50|") + mal('x', 30),
          QStringLiteral("20|55|") + mal('x', 30), QStringLiteral("--"), QStringLiteral("20|0|") + mal('x', 10)},
         45,
         true},
        {"rechtsbündig", QStringLiteral("abc"), {QStringLiteral("74|10|abc")}, 10, false, 1},
        {"zentriert", QStringLiteral("abc"), {QStringLiteral("47|10|abc")}, 10, false, 2},
    };
    for (const Fall& f : faelle) {
        // A fresh printer for each case, because position and log carry over between calls.
        Raster r;
        mail::PrintMultilineText(r, f.text, 20, f.y, -20, 0, f.umbruch, f.ausrichtung);
        EXPECT_EQ(r.gedruckt, f.soll) << f.name;
    }
    // Zero positions are the printer's own; a positive width is the width itself.
    Raster r;
    // Sets the height that the zero y below must pick up. Width 6 holds three characters, and the
    // height of -30 leaves 30 units free at the bottom, so the lines at 12 and 17 both fit above
    // 30.
    r.setY(12);
    mail::PrintMultilineText(r, QStringLiteral("abcdef"), 0, 0, 6, -30, false, 0);
    EXPECT_EQ(r.gedruckt, QStringList({QStringLiteral("0|12|abc"), QStringLiteral("0|17|def")}));
}

namespace {

// Puts the program in the state a print needs: an archive holding the inbox mails, the registered
// windows, a visible main window and the right to print. These are globals of the process, so the
// destructor takes them back for the next test.
class Druckumgebung : public mailtest::Umgebung {
public:
    Druckumgebung() {
        // The archive has to exist and be the current one before the takeover, which reads its
        // target from the globals set here.
        archiv(false);
        posteingangUebernehmen();
        mail::Fenster_anmelden();
        mainwindow::frmMDI_instanz()->show();
        core::globRechtDrucken = true;
        // Resets the shared printer object, so that a choice made in an earlier test cannot carry
        // over.
        platform::print::aktuellerDrucker() = platform::print::Drucker{};
        pdf = core::tempOrdner() + QStringLiteral("/Mail.pdf");
    }
    ~Druckumgebung() {
        core::globRechtDrucken = false;
        // The viewers go before the main window that holds them is unloaded. subWindowList returns
        // a list of its own, so deleting while walking through it is fine.
        for (QMdiSubWindow* w : mainwindow::frmMDI_instanz()->mdiArea()->subWindowList()) delete w;
        core::Fenster_abmelden();
        mainwindow::frmMDI_entladen();
    }
    // Opens a viewer the way a hit list does: a row source is registered under a name,
    // globUebergabe carries that name, and the opened window fetches its row there. The row is
    // captured by value because the source outlives this call.
    mail::MailViewer* oeffnen(const QString& betreff) {
        const QVariantMap z = mailMitBetreff(betreff);
        core::Trefferzeile_registrieren(QStringLiteral("MDI"), [z] { return z; });
        core::globUebergabe = QStringLiteral("MDI");
        EXPECT_TRUE(core::Fenster_oeffnen(QStringLiteral("MailViewer")));
        return qobject_cast<mail::MailViewer*>(
            mainwindow::frmMDI_instanz()->mdiArea()->subWindowList().last()->widget());
    }
    // Answers the printer choice with a file instead of a printer. The function holds a pointer to
    // this environment and must not be used after it is gone.
    std::function<bool(platform::ui::Druckerwahl&)> inDatei() {
        return [this](platform::ui::Druckerwahl& d) {
            d.PrinterName.clear();
            d.Ausgabedatei = pdf;
            return true;
        };
    }
    // One string per page. A file that is missing or cannot be read gives an empty list, which the
    // page count checks in the tests then report.
    QStringList seitentexte() const {
        QPdfDocument doc;
        QStringList r;
        if (doc.load(pdf) != QPdfDocument::Error::None) return r;
        for (int i = 0; i < doc.pageCount(); ++i) r << doc.getAllText(i).text();
        return r;
    }
    QString pdf;
};

}  // namespace

TEST(Maildruck, TextmailMitKopfzeilenUndInhaltAufEinerSeite) {
    Druckumgebung u;
    mail::MailViewer* v = u.oeffnen(QStringLiteral("Rechnung für März"));
    ASSERT_NE(v, nullptr);
    // Opened while another archive is chosen: the title names the window's own.
    core::globDBName = QStringLiteral("ANDERES");
    testhilfe::UiScript ui;
    ui.druckerwahl(u.inDatei());
    testhilfe::klicke(v, QStringLiteral("xpButton1"));
    EXPECT_FALSE(ui.offen());
    ASSERT_EQ(ui.druckerwahlen().size(), 1u);
    EXPECT_EQ(ui.druckerwahlen()[0].Flags, 268);
    const QStringList seiten = u.seitentexte();
    ASSERT_EQ(seiten.size(), 1);
    const QString t = seiten[0];
    for (const QString& s :
         {QStringLiteral("Ausdruck aus POST"), QStringLiteral("Absender:"), QStringLiteral("Anna O'Brien"),
          QStringLiteral("Absender Mail-Adresse:"), QStringLiteral("anna@example.org"), QStringLiteral("CC:"),
          QStringLiteral("carla@example.net"), QStringLiteral("Betreff:"), QStringLiteral("Rechnung für März"),
          QStringLiteral("Mail Inhalt:"), QStringLiteral("Grüße aus Köln")})
        EXPECT_TRUE(t.contains(s)) << s.toStdString() << " fehlt in: " << t.toStdString();
    // Recipient and sent time are not printed.
    EXPECT_FALSE(t.contains(QStringLiteral("Bernd"))) << t.toStdString();
    // The title was fixed when the viewer opened, so switching the current archive afterwards must
    // not show on the page.
    EXPECT_FALSE(t.contains(QStringLiteral("ANDERES")));
}

// Three clicks on the same button: confirmed, cancelled and without the right. One script object
// collects the printer choices of all three, so their number at the end tells how far each click
// got.
TEST(Maildruck, HtmlmailMitDialogUndVorschauOhneRechtNichts) {
    Druckumgebung u;
    mail::MailViewer* v = u.oeffnen(QStringLiteral("Grüße zum Prüfbericht"));
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->HTMLModus);
    testhilfe::UiScript ui;
    ui.druckerwahl(u.inDatei());
    // The preview is modal and blocks the click, so its answer is scripted beforehand. Rejecting
    // it does not undo the file, which is read back below.
    ui.dialog(QStringLiteral("Druckvorschau"), [](QDialog& d) { d.reject(); });
    testhilfe::klicke(v, QStringLiteral("xpButton1"));
    EXPECT_FALSE(ui.offen());
    const QStringList seiten = u.seitentexte();
    ASSERT_EQ(seiten.size(), 1);
    EXPECT_TRUE(seiten[0].contains(QStringLiteral("Schöne Grüße"))) << seiten[0].toStdString();

    // Cancelled: nothing printed, no preview.
    QFile::remove(u.pdf);
    ui.druckerwahl([](platform::ui::Druckerwahl&) { return false; });
    testhilfe::klicke(v, QStringLiteral("xpButton1"));
    EXPECT_FALSE(QFile::exists(u.pdf));

    core::globRechtDrucken = false;
    ui.meldung(QStringLiteral("Sie haben nicht genügend Benutzerprivilegien für diese Funktion."), 0,
               QStringLiteral("User-Status"), platform::ui::vbInformation);
    testhilfe::klicke(v, QStringLiteral("xpButton1"));
    EXPECT_FALSE(ui.offen());
    // Still the two choices of the earlier clicks: without the right the message comes before the
    // printer choice is even shown.
    EXPECT_EQ(ui.druckerwahlen().size(), 2u);
    EXPECT_FALSE(QFile::exists(u.pdf));
}
