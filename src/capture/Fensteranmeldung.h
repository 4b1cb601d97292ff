#pragma once
// The capture subsystem's windows, registered by name with the core.
namespace capture {
void Fenster_anmelden();
}
