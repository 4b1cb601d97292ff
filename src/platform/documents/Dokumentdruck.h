#pragma once
// "Drucken" for a browsed document: the print dialog (with its page range
// for a PDF), then the print preview.
class QWidget;

namespace platform::ui {
struct Druckerwahl;
}

namespace platform::documents {

class Dokumentansicht;

// Nothing happens while the view shows no document.
void Dokument_drucken(Dokumentansicht& ansicht, QWidget* eltern);

// The print dialog for the pages of a shown page image, 1 to `blattzahl`
// offered; false when it was cancelled.
bool Seitendruck_waehlen(ui::Druckerwahl& wahl, int blattzahl);

}  // namespace platform::documents
