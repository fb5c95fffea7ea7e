// The design window's calls for the families below it, registered when the library loads.
#include "designwindowcalls.h"

#include "layoutrt/band.h"
#include "layoutrt/commands.h"
#include "layoutrt/designdialogs.h"
#include "layoutrt/designwin.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/quickreport.h"
#include "layoutrt/textfmt.h"

namespace lrdesignwindowregister {
using namespace layoutrt;
int textToolbarShown() { return TextToolbarContext() != nullptr; }
// The entries are matched to the table's members by position, so their order is part of the
// contract: one swapped or left out would put the later functions behind the wrong calls.
const FMdesignWindowCalls kDesignWindowCalls = {
    FMfocusField,       DSGNcanClose,     DSGNsysCommand,           FMupdateMenus,
    FMhelpKey,          CTRLsetMenuSize,  CTRLmenuDrawItem,         DSGNregisterWindowClasses,
    CreateDsgnCtn,      FMactivate,       FMnewNamedDocument,       RMdataModelCaps,
    RMfitBandsToPage,   FMdirtyDesign,    DSGNisFormOrEdit,         FMformCommand,
    SaveDesignDocumentDialog, DSGNgiveName, FMwriteAsTextFile,      FormCanSpellCheck,
    DLGloadCustomColor, textToolbarShown};
// The constructor attribute runs this while the library loads, before any explicit call into it.
// The address is handed over, so the table has static storage.
[[gnu::constructor]] void announce() { FMsetDesignWindowCalls(&kDesignWindowCalls); }
}  // namespace lrdesignwindowregister
