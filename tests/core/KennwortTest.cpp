/*
 * Drives the window for choosing a new password through scripted user actions and checks the
 * optional string it hands back. A test registers a handler for the window, plus the message it
 * expects if there is one, with the script object and then calls core::Kennwort_abfragen(); the
 * handler plays the user while the window is open. A returned string is a confirmed entry and may
 * be empty, while nullopt means the user backed out.
 */
#include <QCloseEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "core/Kennwort.h"
#include "support/TestSupport.h"

using namespace platform::ui;
using testhilfe::klicke;
using testhilfe::tippe;

namespace {

// The window and whatever danach adds must be registered before Kennwort_abfragen() is called,
// because that call returns after the handler has already run.
std::optional<QString> abfragen(testhilfe::UiScript& ui, std::function<void(QDialog&)> handler,
                                std::function<void()> danach = {}) {
    ui.dialog(QStringLiteral("Kennwort"), std::move(handler));
    if (danach) danach();
    return core::Kennwort_abfragen();
}

}  // namespace

TEST(Kennwort, UngleicheEingabenBleibenStehen) {
    testhilfe::UiScript ui;
    const auto r = abfragen(
        ui,
        [](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Kennwort ändern"));
            tippe(&d, QStringLiteral("Text1"), QStringLiteral("Geheim"));
            tippe(&d, QStringLiteral("Text2"), QStringLiteral("geheim"));  // letter case counts
            klicke(&d, QStringLiteral("xpButton2"));
            // A mismatch leaves the window open with both entries intact, so retyping Text2 alone
            // is enough for the second try.
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(testhilfe::finde<QLineEdit>(&d, QStringLiteral("Text1"))->text(), QStringLiteral("Geheim"));
            EXPECT_EQ(testhilfe::finde<QLineEdit>(&d, QStringLiteral("Text2"))->text(), QStringLiteral("geheim"));
            // Both boxes show "*" for each character.
            for (const char* feld : {"Text1", "Text2"})
                EXPECT_EQ(testhilfe::finde<QLineEdit>(&d, QLatin1String(feld))->displayText(),
                          QStringLiteral("******"));
            tippe(&d, QStringLiteral("Text2"), QStringLiteral("Geheim"));
            klicke(&d, QStringLiteral("xpButton2"));
        },
        [&] {
            ui.meldung(QStringLiteral("Die beiden Kennwörter stimmen nicht überein.\r\n"
                                      "Bitte versuchen Sie es erneut oder brechen Sie den Vorgang ab."),
                       0, QStringLiteral("Fehler"), vbExclamation);
        });
    EXPECT_EQ(r, std::optional<QString>(QStringLiteral("Geheim")));
}

TEST(Kennwort, ErgebnisseVonOkAbbruchUndSchliessen) {
    struct Fall {
        const char* name;
        std::function<void(QDialog&)> handler;
        std::optional<QString> erwartet;
    };
    // QString() is a value here: confirming two empty boxes gives a filled optional holding an
    // empty string. Abbruch and the close box give nullopt although both boxes hold a matching
    // "neu".
    const std::vector<Fall> faelle = {
        {"beide leer", [](QDialog& d) { klicke(&d, QStringLiteral("xpButton2")); }, QString()},
        {"Abbruch",
         [](QDialog& d) {
             tippe(&d, QStringLiteral("Text1"), QStringLiteral("neu"));
             tippe(&d, QStringLiteral("Text2"), QStringLiteral("neu"));
             klicke(&d, QStringLiteral("xpButton1"));
         },
         std::nullopt},
        {"Schließfeld",
         [](QDialog& d) {
             tippe(&d, QStringLiteral("Text1"), QStringLiteral("neu"));
             tippe(&d, QStringLiteral("Text2"), QStringLiteral("neu"));
             d.close();
         },
         std::nullopt},
        {"21 Zeichen",
         [](QDialog& d) {
             // One character over the limit in both boxes: each keeps 20, so they still match and
             // the result has 20.
             tippe(&d, QStringLiteral("Text1"), QStringLiteral("x").repeated(21));
             tippe(&d, QStringLiteral("Text2"), QStringLiteral("x").repeated(21));
             klicke(&d, QStringLiteral("xpButton2"));
         },
         QStringLiteral("x").repeated(20)},
    };
    for (const Fall& f : faelle) {
        testhilfe::UiScript ui;
        const auto r = abfragen(ui, f.handler);
        EXPECT_EQ(r.has_value(), f.erwartet.has_value()) << f.name;
        // The check above does not stop the test, so a missing value must not be dereferenced
        // here.
        if (r && f.erwartet) {
            EXPECT_EQ(*r, *f.erwartet) << f.name;
        }
    }
}
