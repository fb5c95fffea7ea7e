// The run mode's calls for the families below it, as the run mode registers them.
#include "runcalls.h"

#include "layoutrt/runcodes.h"

namespace lrruncalls {
int notRunning3(UIManager*, UIObject*, int) { return kFDMNotRunning; }
void noMethod(UIObject*, std::uint32_t, kelBasicEvent*) {}
int noScript(UIManager*) { return kFDMNotRunning; }
void noPaint(UIManager*) {}
void noEnable(UIManager*, int) {}
int noClose(UIManager*) { return 0; }
int notInside(UIObject*, UIObject*) { return 0; }
int sameAction(int action) { return action; }
int noMove(UIObject*, UIObject*, int) { return kFDMNotRunning; }
void noKey(UIObject*, kelKeyEvent*) {}
void noToolTips() {}

// Filled by position: neighbours of one signature, such as the two noEnable entries, could be
// swapped without a compile error.
const FMrunModeCalls kLeast = {notRunning3, notRunning3, noMethod,   noScript, noPaint, noEnable,  noEnable,
                               noClose,     notInside,   sameAction, noMove,   noKey,   noToolTips};
const FMrunModeCalls* gCalls = nullptr;
}  // namespace lrruncalls

// Keeps the pointer, not a copy, so the table must outlive its use; null brings kLeast back.
void FMsetRunModeCalls(const FMrunModeCalls* calls) { lrruncalls::gCalls = calls; }
// Falls back for the whole table only: a null entry in a registered table is not filled from
// kLeast.
const FMrunModeCalls& FMrunCalls() { return lrruncalls::gCalls ? *lrruncalls::gCalls : lrruncalls::kLeast; }
