#pragma once
// "Drucken" for a browsed document: the print dialog (with its page range
// for a PDF), then the print preview.
class QWidget;

namespace platform::documents {

class Dokumentansicht;

// Nothing happens while the view shows no document.
void Dokument_drucken(Dokumentansicht& ansicht, QWidget* eltern);

}  // namespace platform::documents
