#pragma once
// The interface speaks German throughout, Qt's own parts included: standard
// buttons ("Ja", "Nein", "Abbrechen"), file dialogs and calendars.

namespace core {

// Loads Qt's German translations (qtbase_de of the distribution) into the
// application and makes German the default locale. Without the translation
// files the program goes on with Qt's own texts. Call once, after the
// application object exists.
void Deutsch_einrichten();

}  // namespace core
