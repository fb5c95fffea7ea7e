// What the data layer needs of run mode while run mode is not here: the least forms of the
// action path and of the mode indicators.
#include "dataint.h"
#include "internal.h"
#include "kelrun/ui/events.h"

using namespace layoutrt;

namespace {
constexpr int kFirstDataAction = 3072, kLastDataAction = 3113;
}

int FDMdoAction(UIManager* document, UIObject* object, int action) {
  // Not built: actions raised as events that travel through the object's containers and methods
  // (run mode); a Data action goes straight to the form's own Data actions, any other answers 33026.
  if (action < kFirstDataAction || action > kLastDataAction) return kUIRefused;
  kelActionEvent event{};
  event.actionId = action;
  return FDMdataAction(FMrecord(document), object, &event);
}

void FMupdateModeWindow(UIManager* document) {
  // Not built: the mode indicators of the status line (run mode).
  (void)document;
}
