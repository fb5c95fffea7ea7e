// The design window's calls for the families below it, registered when the library loads.
#include "designwindowcalls.h"

#include "layoutrt/commands.h"
#include "layoutrt/designwin.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/quickreport.h"

namespace lrdesignwindowregister {
const FMdesignWindowCalls kDesignWindowCalls = {
    FMfocusField,  DSGNcanClose,    DSGNsysCommand,    FMupdateMenus,
    FMhelpKey,     CTRLsetMenuSize, CTRLmenuDrawItem,  DSGNregisterWindowClasses,
    CreateDsgnCtn, FMactivate,      FMnewNamedDocument};
[[gnu::constructor]] void announce() { FMsetDesignWindowCalls(&kDesignWindowCalls); }
}  // namespace lrdesignwindowregister
