/*
 * Asks for printer and page range, then hands the view's own print method to the preview as a
 * callback.
 */
#include "platform/documents/Dokumentdruck.h"

#include <algorithm>

#include "platform/documents/Dokumentansicht.h"
#include "platform/ui/Ui.h"

namespace platform::documents {

void Dokument_drucken(Dokumentansicht& ansicht, QWidget* eltern) {
    using Art = Dokumentansicht::Art;
    if (ansicht.art() == Art::Keine) return;
    ansicht.setFocus();
    ui::Druckerwahl dlg;
    const int seiten = ansicht.art() == Art::Pdf ? ansicht.seitenzahl() : 0;
    dlg.Flags = seiten > 0 ? 4 : 12;
    dlg.MaxPage = seiten;
    dlg.FromPage = 1;
    dlg.ToPage = seiten;
    if (!ui::druckerAuswaehlen(dlg)) return;
    // The answer is held within the document: 0 to 9 of 5 pages becomes 1 to 5. HTML and text have
    // seiten 0, and their printing ignores the range.
    const int von = std::max(1, dlg.FromPage);
    const int bis = std::min(seiten, dlg.ToPage);
    ui::druckenUndVorschau(
        eltern, [&](QPrinter* p, bool vorschau) { ansicht.drucken(p, vorschau ? 1 : von, vorschau ? seiten : bis); });
}

// The choice goes back to the caller in wahl, unchecked against blattzahl.
bool Seitendruck_waehlen(ui::Druckerwahl& wahl, int blattzahl) {
    wahl.Flags = 6;
    wahl.MaxPage = 999;
    wahl.FromPage = 1;
    wahl.ToPage = blattzahl;
    return ui::druckerAuswaehlen(wahl);
}

}  // namespace platform::documents
