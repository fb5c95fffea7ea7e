// The script side's calls for the families below it, as the script side registers them.
#include "displaycalls.h"

namespace lrdisplaycalls {
UIManager* noDisplay(HWND, int, const char*, int, const FMplacement*, const char*, const char*, int) { return nullptr; }
HWND noDesign(HWND, UIManager*, const FMplacement*) { return nullptr; }
int closeNow(UIManager*) { return 0; }
void noWait(HWND, HWND) {}

const FMdisplayCalls kLeast = {noDisplay, noDesign, closeNow, noWait};
const FMdisplayCalls* gCalls = nullptr;
}  // namespace lrdisplaycalls

void FMsetDisplayCalls(const FMdisplayCalls* calls) { lrdisplaycalls::gCalls = calls; }
const FMdisplayCalls& FMdisplayCallsOf() {
  return lrdisplaycalls::gCalls ? *lrdisplaycalls::gCalls : lrdisplaycalls::kLeast;
}
