// The transfer entries that the script run time's DataTransfer class calls, given to the
// class library when this library loads and withdrawn when it unloads.
#include "kelrun/sys/transfer.h"
#include "xferlink/xferlink.h"

namespace {

const kelTransferHooks kHooks = {
    &BdtInitializeStructure, &BdtCopyStructure,   &BdtFreeStructure, &BdtDoImportEngine, &BdtDoExportEngine,
    &BdtScanForFields,       &BdtScanForRanges,   &BdtSetRangeText,  &BdtGetRangeText,   &BdtBestGuessAscii,
    &BdtFileTypeFromName,    &BdtFileExtFromType, &BdtIsTableType,   &BdtIsFileExtValid,
};

struct Registration {
  Registration() { kelSetTransferHooks(&kHooks); }
  ~Registration() {
    if (kelTransferEntries() == &kHooks) kelSetTransferHooks(nullptr);
  }
} gRegistration;

}  // namespace
