#pragma once
// The windows of Belegarium after the login, registered with core/Fenster.h
// and with the login as the program's start registers them: its window
// module calls this once it is loaded; tests call it instead.

namespace app {

void Programmfenster_anmelden();

}  // namespace app
