// The table links' side of run mode in its least form: the data actions and opening and closing
// the data model's tables as a whole.
#include "internal.h"
#include "kelrun/ui/events.h"
#include "layoutrt/runmode.h"

namespace {
constexpr int kNotBuiltYet = 33026;
}

int FDMdataAction(UIManager* document, UIObject* object, kelActionEvent* event) {
  // Not built: the data actions (moving, locking, posting and deleting records through the
  // table links); each answers "Internal error." and says so on the trace.
  (void)document;
  (void)object;
  OutputDebugStringA("FDMdataAction: the data actions are not built yet\r\n");
  if (event) event->errorCode = kNotBuiltYet;
  return kNotBuiltYet;
}

int FMopenAllTables(UIManager* document) {
  // Not built: opening the data model's tables; the links stay as read.
  FormMgr* f = FMrecord(document);
  if (f && f->dataModel) OutputDebugStringA("FMopenAllTables: opening the data model's tables is not built yet\r\n");
  return 0;
}

void FMcloseAllTables(UIManager* document) {
  // Not built: closing the data model's tables (none is opened yet).
  (void)document;
}

int FDMlinkLockLost(UIManager* document, TableLink* link) {
  // Not built: cancelling the record, refreshing the link and its lost-lock action.
  (void)document;
  (void)link;
  OutputDebugStringA("FDMlinkLockLost: the lost lock of a table link is not built yet\r\n");
  return kNotBuiltYet;
}
