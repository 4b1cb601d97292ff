#pragma once
// How a wait in the writers' queue of an archive (other desks are saving)
// shows itself: a save waiting for its turn, or a read (an open, a look at
// its pages) waiting for another desk's save that holds the file. Without a
// companion it waits in the caller's thread; a program with windows sets
// one that runs the wait behind the long-work dialog, so that the user sees
// why it waits and can give up.
#include <functional>

namespace platform::dao {

// Does the waiting (in whatever thread it is called) and returns when the
// turn has come or the wait has ended; `abgebrochen` (may be empty) is asked
// while it waits: true gives up (the write or read fails with 3059).
using Warten = std::function<void(const std::function<bool()>& abgebrochen)>;
enum class Wartegrund { Speichern, Lesen };
// Called only when a write or read has to wait for another's turn; must
// call `warten` once. An empty function: waits in the caller's thread.
void setWartebegleiter(std::function<void(const Warten& warten, Wartegrund grund)> begleiter);

}  // namespace platform::dao
