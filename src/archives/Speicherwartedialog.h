#pragma once
// Saves that wait for other desks: once a save has waited a second in the
// archive's queue of writers, the long-work dialog says why, with
// "Abbrechen" to give up (the save then fails with 3059 and the form keeps
// what was typed). Set once at the start of a program with windows.
namespace archives {

void Speicherwartedialog_einrichten();

}  // namespace archives
