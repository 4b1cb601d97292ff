#pragma once
// Saves that wait for other desks, and reads that wait for another desk's
// save: once one has waited a second in the archive's queue of writers, the
// long-work dialog says why, with "Abbrechen" to give up (the save then
// fails with 3059 and the form keeps what was typed). Inside other long work
// that work's dialog says it, and its "Abbrechen" gives up. Set once at the
// start of a program with windows.
namespace archives {

void Speicherwartedialog_einrichten();

}  // namespace archives
