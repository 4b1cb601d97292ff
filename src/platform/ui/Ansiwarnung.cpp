/*
 * Collects which values do not fit into Windows-1252 and asks the user whether to export all the
 * same. The caller runs pruefen() over the values first and then passes the findings to
 * ansiVerlustBestaetigt().
 */
#include "platform/ui/Ansiwarnung.h"

#include "platform/text/Ansi.h"
#include "platform/ui/Ui.h"

namespace platform::ui {

void Ansibefund::pruefen(const QString& feld, const QString& wert) {
    if (text::isAnsi(wert)) return;
    // Counts values, while felder lists a field once: two bad values in one field give 2 and a
    // single name.
    ++werte;
    if (!felder.contains(feld)) felder << feld;
}

bool ansiVerlustBestaetigt(const Ansibefund& b) {
    if (b.werte == 0) return true;
    const QString wieviele = b.werte == 1 ? QStringLiteral("Ein Wert") : QStringLiteral("%1 Werte").arg(b.werte);
    const QString wo = (b.felder.size() == 1 ? QStringLiteral("im Feld ") : QStringLiteral("in den Feldern ")) +
                       b.felder.join(QStringLiteral(", "));
    const QString text = wieviele + QLatin1Char(' ') + wo +
                         (b.werte == 1 ? QStringLiteral(" enthält") : QStringLiteral(" enthalten")) +
                         QStringLiteral(
                             " Zeichen, die die Exportdatei (Windows-1252) nicht aufnehmen kann. "
                             "In der Datei steht dafür jeweils ein Fragezeichen (\"?\").\r\n\r\n"
                             "Soll trotzdem exportiert werden?");
    // "Nein" is preselected, so pressing Enter does not accept the loss.
    return MsgBox(text, vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Zeichen nicht exportierbar")) == vbYes;
}

}  // namespace platform::ui
