// The document's commands outside run mode (FMformCommand): the zoom settings and copying to the
// clipboard with its check of what is selected.
#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "internal.h"

namespace layoutrt {
int fmMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t extra) {
  auto* d = static_cast<UIManager*>(o);
  if (command >= 7301 && command <= 7308) {
    FMzoom(d, int(command) - 7303);
    return 0;
  }
  if (command == 7360) {
    scrollRepeat(d);
    return 0;
  }
  if (command == 30651 || command == 30652) {
    if (command == 30651) FMclearUndoStack(d);
    return FMcopyToClipboard(d, command == 30651 ? 0 : 1, nullptr);
  }
  auto parent = reinterpret_cast<UIOmenuCommandOp>(FindUIClassInfo("UIManager")->ops[kSlotMenuCommand]);
  return parent(o, command, extra);
}
}  // namespace layoutrt

