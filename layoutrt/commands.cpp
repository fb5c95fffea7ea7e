// The document's commands outside run mode (FMformCommand): the zoom settings and copying to the
// clipboard with its check of what is selected.
#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "internal.h"

namespace layoutrt {
namespace {
constexpr int kNothingToCopy = 33819;

bool anySelected(UIObject* o) {
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) {
    if (DescendedFrom(c, kFMTypeFormObj) && (static_cast<FormObj*>(c)->selectState & 0x1)) return true;
    if ((c->objectFlags & kUIOContainer) && anySelected(c)) return true;
  }
  return false;
}

void report(int code) {
  if (APInfo* app = AppGetInfo()) {
    OpenErrorStack(app);
    LogErrorStack(app, DWORD(code), 1);
    CloseErrorStackNoShow(app, nullptr);
  }
}
}  // namespace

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

using namespace layoutrt;

int FMcopyToClipboard(UIManager* document, int operation, UIObject* object) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  // Not built: the active object of run mode (the data views).
  if (!object && !anySelected(document)) {
    report(kNothingToCopy);
    return kNothingToCopy;
  }
  // Not built: the clipboard file, the formats of the objects and the picture of a selection
  // (the clipboard and the selection of the designer).
  const int refused = operation == 0 ? 33811 : 33812;
  report(refused);
  return refused;
}
