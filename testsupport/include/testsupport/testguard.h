// The guard of every test program that links the test support: at each test's start a modal
// dialog that no rule of the UI driver answers is made to be cancelled (as if Esc was
// pressed) rather than left waiting, and the test's watch is restarted, so that a test still
// running when it expires fails the run at once instead of hanging it. Programs get the
// guard by linking the test desktop library or vrtestguard; nothing needs to be called.
#pragma once

namespace vrtest {

// How long one test may run before its watch fails the run.
constexpr unsigned kTestWatchSeconds = 240;

// What each test's start does: unanswered dialogs cancelled, and the running test's watch
// restarted to expire after `seconds`.
void StartTestGuard(unsigned seconds = kTestWatchSeconds);

}  // namespace vrtest
