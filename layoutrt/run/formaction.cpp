// The form's action handler: what an action that no object handled does at the form (field
// navigation, scrolling, help, the field, memo and persistent views, pages); the data actions go
// to the table links' handler.
#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "internal.h"
#include "kelrun/ui/events.h"
#include "layoutrt/runmode.h"
#include "layoutrt/status.h"
#include "objsvc/scroll_forms.h"
#include "deskproto/messages.h"

namespace lrformaction {
constexpr UINT kDoHelp = WM_DOHELP, kHelpRequest = WM_HELPMENUITEM;
constexpr std::uint32_t kScrollVertical = 0x4000, kScrollHorizontal = 0x8000;

// The scroll code of a scrolling action (0: not one).
std::uint32_t scrollCode(int a) {
  switch (a) {
    case kActMoveScrollLeft: return 0x8000;
    case kActMoveScrollRight: return 0x8001;
    case kActMoveScrollUp: return 0x4000;
    case kActMoveScrollDown: return 0x4001;
    case kActMoveScrollScreenLeft:
    case kActMoveScrollPageLeft: return 0x8002;
    case kActMoveScrollScreenRight:
    case kActMoveScrollPageRight: return 0x8003;
    case kActMoveScrollScreenUp: return 0x4002;
    case kActMoveScrollScreenDown: return 0x4003;
    default: return 0;
  }
}

// The innermost object of the chain that has a scroll bar in the direction, not past a record
// scope; the form when there is none.
UIObject* scrolledObject(UIManager* document, UIObject* o, std::uint32_t code) {
  const std::uint32_t shown = (code & kScrollHorizontal) ? 0x4 : 0x8;
  for (UIObject* c = o; c && c != document; c = c->container) {
    if (!(c->objectFlags & kUIOContainer)) continue;
    const std::uint32_t flags = static_cast<UIContainer*>(c)->scrollFlags;
    if (flags & shown) return c;
    if (flags & kUICRecordScope) break;
  }
  return document;
}

void setView(FormMgr* f, std::uint32_t bit, bool on) {
  if (on) f->runState |= bit;
  else
    f->runState &= ~bit;
}
}  // namespace lrformaction

int FDMformAction(UIManager* document, kelActionEvent* e) {
  FormMgr* f = FMrecord(document);
  if (!f || !e) return kFMInternal;
  f->run.windowBits &= ~kFDMReportInEvent;
  {
    const std::int32_t code = e->errorCode;
    if (code) return code;
  }
  UIObject* target = UIOfromHandle(layoutrt::realTarget(e));
  if (!target) target = document;
  UIObject* object = target;
  for (UIObject* c = target; c && c != document; c = c->container)
    if (c->cls->key == kFMTypeField) {
      object = c;
      break;
    }
  int action = e->actionId & 0xFFFF;
  int rc = 0;
  if (action >= kActSelectFirst && action <= kActSelectLast) {
    rc = kFDMMustFieldView;
  } else {
    if (action == kActMoveBegin) action = kActDataBegin;
    if (action == kActMoveEnd) action = kActDataEnd;
    e->actionId = action;
    const std::int32_t reason = e->reason;
    const std::uint32_t value = e->actionData;
    // Views and their toggles become the action they stand for.
    const int asked = action;
    for (bool again = true; again;) {
      again = false;
      switch (action) {
        case kActEditToggleFieldView:
          action = (f->runState & kFMRunPersistView) ? kActEditExitPersistFieldView
                   : (f->runState & kFMRunFieldView) ? kActEditExitFieldView
                                                      : kActEditEnterFieldView;
          again = true;
          break;
        case kActEditExitFieldView:
          if (f->runState & kFMRunPersistView) {
            action = kActEditExitPersistFieldView;
            again = true;
          }
          break;
        case kActEditToggleMemoView:
          action = (f->runState & kFMRunMemoView) ? kActEditExitMemoView : kActEditEnterMemoView;
          again = true;
          break;
        case kActEditTogglePersistFieldView:
          action = (f->runState & kFMRunPersistView) ? kActEditExitPersistFieldView : kActEditEnterPersistFieldView;
          again = true;
          break;
        case kActFieldEnter:
          action = kActFieldForward;
          again = true;
          break;
        case kActMoveScrollPageUp:
          action = kActDataPriorSet;
          break;
        case kActMoveScrollPageDown:
          action = kActDataNextSet;
          break;
        default: break;
      }
    }
    // A toggle performs the view action it stands for on its field, whose editor enters or leaves
    // the view; what a field passes on comes back here and is the form's own.
    const bool toggled = asked == kActEditToggleFieldView || asked == kActEditToggleMemoView ||
                         asked == kActEditTogglePersistFieldView;
    if (toggled && object != document && object->cls->key == kFMTypeField) {
      // The performed action reports its own failure.
      e->errorCode = FDMdoActionFlags(document, object, action, e->eventFlags & (kEvfFromKey | kEvfFromMenu));
      return e->errorCode;
    }
    if ((action >> 8) == kFDMActionClassData) {
      e->actionId = action;
      return FDMdataAction(document, object, e);
    }
    if ((action >= kActMoveLeft && action <= kActMoveBottomRight) ||
        (action >= kActFieldForward && action <= kActFieldGroupBackward) ||
        (action >= kActFieldFirst && action <= kActFieldRight)) {
      rc = FDMfieldNavigate(document, action, nullptr);
    } else if (const std::uint32_t code = lrformaction::scrollCode(action)) {
      UIObject* s = lrformaction::scrolledObject(document, object, code);
      UIop<int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*)>(s, kSlotScrollBar)(
          s, code, 0, 0, nullptr);
    } else {
      APInfo* app = AppGetInfo();
      HWND desktop = app ? app->hwndDesktop : nullptr;
      switch (action) {
        case kActEditHelp:
          if (desktop) {
            if (reason == 0)
              SendMessageA(desktop, lrformaction::kDoHelp, 0, (f->runState & kFMRunEditing) ? 1099 : 1102);
            else
              SendMessageA(desktop, lrformaction::kHelpRequest, WPARAM(reason), LPARAM(value));
          }
          break;
        case kActEditEnterFieldView:
        case kActEditExitFieldView: rc = kFDMNotSupported; break;
        case kActEditLaunchServer: rc = kFDMNotOleField; break;
        case kActEditEnterMemoView: rc = kFDMNoMemoEdit; break;
        case kActEditExitMemoView:
          lrformaction::setView(f, kFMRunMemoView, false);
          if (!(f->runState & kFMRunPersistView)) lrformaction::setView(f, kFMRunFieldView, false);
          break;
        case kActEditEnterPersistFieldView: lrformaction::setView(f, kFMRunPersistView | kFMRunFieldView, true); break;
        case kActEditExitPersistFieldView: lrformaction::setView(f, kFMRunPersistView | kFMRunFieldView, false); break;
        case kActFieldNextPage:
        case kActFieldPriorPage: {
          // The current page: the one holding the focus, else the one shown.
          int current = FormPageCurrent(document);
          for (UIObject* c = f->activeObject; c; c = c->container)
            if (c->container == document) current = FormPageByObject(document, c);
          const int wanted = current + (action == kActFieldNextPage ? 1 : -1);
          UIObject* page = wanted >= 1 ? FormPageNth(document, wanted) : nullptr;
          if (!page || FormPageByObject(document, page) != wanted || wanted == current)
            rc = kFDMInvalidPage;
          else
            rc = KELmoveTo(document, page, 1);
          break;
        }
        case kActFieldRotate: rc = kFDMCannotRotate; break;
        default: break;
      }
    }
  }
  if (rc) {
    // The raiser sees the error in the event; an action made from a key or a menu command also
    // reports it (an error event of the active object).
    e->errorCode = rc;
    const std::uint32_t flags = e->eventFlags;
    if (flags & (kEvfFromKey | kEvfFromMenu)) FMerror(document, object, rc, 1);
  }
  return rc;
}
