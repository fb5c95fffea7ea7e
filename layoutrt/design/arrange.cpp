// The design window's arranging commands: the selection aligned on an edge or a centre line of
// the objects selected, brought to the front or sent to the back of their containers; the grid
// shown or snapped to; undo and redo; the design saved under a new name.
#include <algorithm>
#include <cstdio>

#include "arrange.h"
#include "coresvc/apputil.h"
#include "coresvc/fsselect.h"
#include "designundo.h"
#include "layoutrt/commands.h"
#include "layoutrt/designdialogs.h"
#include "layoutrt/designwin.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/selection.h"

namespace layoutrt::lrarrange {
namespace {
constexpr int kBody = 1;

void repaint(UIManager* d) {
  FMsetModified(d, 1);
  if (d->window) InvalidateRect(d->window, nullptr, FALSE);
}
}  // namespace

// The selection aligned: left edges on the leftmost (7205), right edges on the rightmost
// (7206), centres on the middle of the selection's width (7207), top edges on the highest
// (7208), bottom edges on the lowest (7209), middles on the middle of its height (7210).
int alignSelection(UIManager* d, std::uint32_t command) {
  const std::vector<UIObject*> chosen = lrdesigninput::selection(d);
  if (chosen.size() < 2) return 0;
  std::vector<LongRect> bounds(chosen.size());
  LongRect all{};
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    GlobalObjectBounds(chosen[i], &bounds[i]);
    const LongRect& b = bounds[i];
    if (i == 0) {
      all = b;
    } else {
      all.left = std::min(all.left, b.left), all.top = std::min(all.top, b.top);
      all.right = std::max(all.right, b.right), all.bottom = std::max(all.bottom, b.bottom);
    }
  }
  FMbeforeUndoableChange(d);
  lrdesignundo::BoundsRecord record(d, chosen);
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const LongRect& b = bounds[i];
    LongPoint offset{0, 0};
    switch (command) {
      case 7205: offset.x = all.left - b.left; break;
      case 7206: offset.x = all.right - b.right; break;
      case 7207: offset.x = (all.left + all.right) / 2 - (b.left + b.right) / 2; break;
      case 7208: offset.y = all.top - b.top; break;
      case 7209: offset.y = all.bottom - b.bottom; break;
      case 7210: offset.y = (all.top + all.bottom) / 2 - (b.top + b.bottom) / 2; break;
      default: return 0;
    }
    if (offset.x || offset.y) FOBdragBy(chosen[i], kBody, offset);
  }
  record.commit();
  repaint(d);
  return 0;
}

// Each selected object drawn last (front) or first (back) among its container's objects.
int restackSelection(UIManager* d, bool front) {
  const std::vector<UIObject*> chosen = lrdesigninput::selection(d);
  if (chosen.empty()) return 0;
  FMclearUndoStack(d);
  for (UIObject* o : chosen) {
    UIObject* c = o->container;
    if (!c) continue;
    UICremoveObject(c, o);
    UICinsertObject(c, o, front ? nullptr : static_cast<UIContainer*>(c)->first);
    UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  }
  repaint(d);
  return 0;
}

// The design under a name the user gives it: saved there, its window's title the new name.
int saveDesignAs(UIManager* d) {
  const auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(d));
  const FormMgr* f = FMrecord(d);
  if (!f) return 0;
  char name[FS_NAME_MAX] = {};
  std::snprintf(name, sizeof name, "%s", doc->fileName ? doc->fileName : f->title ? f->title : "");
  HWND desktop = doc->owner ? doc->owner : d->window ? GetDesktop(d->window) : nullptr;
  HWND owner = f->frame ? f->frame : d->window;
  if (!SaveDesignDocumentDialog(desktop, owner, name, int(doc->documentType ? doc->documentType : DOCKIND_FORM)))
    return 0;
  FMsetDocumentPath(d, name, name);
  if (SaveDesign(d, 1)) FMsetModified(d, 0);
  FMsetTitle(d, nullptr);
  return 0;
}

// Show Grid (7317) and Snap to Grid (7300) turn their setting over.
int toggleGrid(UIManager* d, std::uint32_t command) {
  FormMgr* f = FMrecord(d);
  if (!f) return 0;
  f->displayFlags ^= command == 7317 ? kFMDispShowGrid : kFMDispSnap;
  if (command == 7317 && d->window) InvalidateRect(d->window, nullptr, TRUE);
  FMsetModified(d, 1);
  return 0;
}

// Undo (30650) and redo (30657) of the design's last step: the selection goes, the step's
// objects show where the step leaves them.
int undoCommand(UIManager* d, bool redo) {
  if (!FMundoAvailable(d, redo ? 1 : 0)) {
    MessageBeep(0);
    return 0;
  }
  FMactivate(d, nullptr, LongPoint{});
  FMundoOrRedo(d, redo ? 1 : 0);
  return 0;
}

}  // namespace layoutrt::lrarrange
