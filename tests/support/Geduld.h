#pragma once
// How long a test waits for something that does come (a window's activation
// under a window manager, a child process's end, a server's start): long
// enough for the busiest machine the suite runs on, with the sanitizers too,
// and short of the test's own time-out, so that a wait that never ends still
// fails with a word on what it waited for.
namespace testhilfe {
inline constexpr int kLangeWarten = 120000;  // ms
}  // namespace testhilfe
