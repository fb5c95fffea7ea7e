// The design window's calls for the families below it, as the designer registers them.
#include "designwindowcalls.h"

namespace lrdesignwindowcalls {
UIObject* noField(UIManager*) { return nullptr; }
int mayClose(UIManager*) { return 1; }
int notHandled(HWND, WPARAM, LPARAM) { return 0; }
void noMenus(UIManager*, HMENU) {}
void noHelp(UIManager*, int, std::uint32_t) {}
int noSize(HWND, MEASUREITEMSTRUCT*) { return 0; }
int noDraw(HWND, const DRAWITEMSTRUCT*) { return 0; }
void noClasses() {}
HWND noWindow(HWND, UIManager*, int, const FMplacement*) { return nullptr; }
int noActivate(UIManager*, UIObject* object, LongPoint) { return object ? 3 : 0; }
// Clears exists as well as returning null, so a caller reading the flag gets a defined value;
// exists itself may be null.
UIManager* noDocument(HWND, const char*, int, const char*, int* exists) {
  if (exists) *exists = 0;
  return nullptr;
}
std::uint32_t noCaps(TableLink*) { return 0; }
void noFit(UIManager*, std::int32_t, std::int32_t) {}
void notDirtied(UIManager*) {}
int notFormOrEdit(HWND) { return 0; }
int noCommand(UIManager*, std::uint32_t, std::intptr_t) { return 0; }
// Ignores the buffer length and writes one terminator, so a non-null name needs room for at least
// one byte.
int noFileName(HWND, HWND, char* name, int) {
  if (name) *name = '\0';
  return 0;
}
int noName(UIManager*) { return 0; }
int noText(UIManager*, const char*) { return kFMInternal; }
int noSpellCheck(UIManager*) { return 0; }
int noColours(HWND) { return 0; }
int noToolbar() { return 0; }

// Entries are matched by position to the members of FMdesignWindowCalls. mayClose, noName and
// noSpellCheck share a signature, so swapping them would still compile.
const FMdesignWindowCalls kLeast = {noField,      mayClose,      notHandled, noMenus,    noHelp,       noSize,
                                    noDraw,       noClasses,     noWindow,   noActivate, noDocument,   noCaps,
                                    noFit,        notDirtied,    notFormOrEdit, noCommand, noFileName, noName,
                                    noText,       noSpellCheck,  noColours,  noToolbar};
const FMdesignWindowCalls* gCalls = nullptr;
}  // namespace lrdesignwindowcalls

// Keeps the pointer without copying, so the table must outlive its use; null brings kLeast back.
void FMsetDesignWindowCalls(const FMdesignWindowCalls* calls) { lrdesignwindowcalls::gCalls = calls; }
const FMdesignWindowCalls& FMdesignWindowCallsOf() {
  return lrdesignwindowcalls::gCalls ? *lrdesignwindowcalls::gCalls : lrdesignwindowcalls::kLeast;
}
