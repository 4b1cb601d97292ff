// The entry of belegarium_fenster.so, which Belegarium loads while its login
// window shows (Belegarium.cpp).
#include "app/Programmfenster.h"

extern "C" __attribute__((visibility("default"))) void belegarium_fenster_anmelden() {
    app::Programmfenster_anmelden();
}
