/*
 * Tests whether a path survives being stored as ANSI text and names the characters that do not.
 * The same test and message text serve two callers' styles: a message box with a false result, or
 * a thrown error 52 without any window.
 */
#include "core/Pfadzeichen.h"

#include <QList>
#include <QStringList>

#include "platform/text/Ansi.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace core {

bool fPfadSpeicherbar(const QString& pfad) { return platform::text::isAnsi(pfad); }

QString Pfadzeichen_Meldung(const QString& pfad) {
    QStringList zeichen;
    const QString fremd = platform::text::nichtAnsi(pfad);
    // Goes by code points, so a character above U+FFFF is quoted whole instead of as two surrogate
    // halves.
    for (char32_t z : fremd.toUcs4())
        zeichen << QStringLiteral("\u201E") + QString::fromUcs4(&z, 1) + QStringLiteral("\u201C");
    return QStringLiteral("Der Pfad >") + pfad +
           QStringLiteral("< enthält Zeichen, die nicht gespeichert werden können: ") +
           zeichen.join(QStringLiteral(", "));
}

bool Pfad_speicherbar(const QString& pfad) {
    if (fPfadSpeicherbar(pfad)) return true;
    platform::ui::MsgBox(
        Pfadzeichen_Meldung(pfad) + QStringLiteral("\r\nBitte wählen Sie einen Pfad ohne diese Zeichen."),
        platform::ui::vbExclamation, QStringLiteral("Ungültiger Pfad"));
    return false;
}

void Pfad_speicherbar_pruefen(const QString& pfad) {
    if (!fPfadSpeicherbar(pfad)) throw platform::Error(52, Pfadzeichen_Meldung(pfad));
}

}  // namespace core
