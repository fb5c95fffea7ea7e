// The document's commands outside run mode (FMformCommand): the zoom settings, the clipboard,
// paging, the page views, the switch between design and run mode, the commands handed to the
// desktop; the states of the menu entries (FMupdateMenus) and the help topics of commands.
#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/apputil.h"
#include "coresvc/errstack.h"
#include "internal.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/commands.h"
#include "maker/menuflags.h"

namespace layoutrt {
namespace {
constexpr std::uint32_t kTypeBand = 16, kTypeNotebook = 47;
constexpr std::int32_t kFitLimit = 92160;  // 64 inches
constexpr UINT kMenuEvent = 30032;
constexpr std::uint32_t kScriptLoaded = 0x10;     // run state: a script opened the document
constexpr std::uint32_t kShowDeleted = 0x2;       // document flag
constexpr int kLoadedScriptRefused = 34870, kCannotModify = 33871;

FormDocument* docOf(UIManager* d) { return static_cast<FormDocument*>(static_cast<UIObject*>(d)); }
bool isReport(const FormMgr* f) { return (f->documentFlags & kFMDocReport) != 0; }
bool designMode(const FormMgr* f) { return !(f->runState & kFMRunMode); }
HWND desktopOf(UIManager* d) {
  const FormDocument* doc = docOf(d);
  if (doc->owner) return doc->owner;
  return d->window ? GetDesktop(d->window) : nullptr;
}
HWND frameOf(UIManager* d) {
  const FormMgr* f = FMrecord(d);
  return f && f->frame ? f->frame : d->window;
}

// The first selected object of the document, or none.
UIObject* firstSelected(UIObject* c) {
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) {
    if (!(o->objectFlags & kUIOManager) && DescendedFrom(o, kFMTypeFormObj) &&
        (static_cast<FormObj*>(o)->selectState & 0x1))
      return o;
    if (o->objectFlags & kUIOContainer)
      if (UIObject* inner = firstSelected(o)) return inner;
  }
  return nullptr;
}
bool insideNotebook(const UIObject* o) {
  for (; o; o = o->container)
    if (o->cls && o->cls->key == kTypeNotebook) return true;
  return false;
}
int pageCount(UIManager* d) {
  int n = 0;
  for (UIObject* o = d->first; o; o = o->next)
    if (o->cls->key == kFMTypePage) ++n;
  return n;
}

// The page commands: first, last, next and previous page of a form.
void showPageCommand(UIManager* d, std::uint32_t command) {
  const int current = FormPageCurrent(d) > 0 ? FormPageCurrent(d) : 1;
  const int count = pageCount(d);
  int n = current;
  switch (command) {
    case 7451: n = 1; break;
    case 7452: n = 32767; break;
    case 7453: n = current + 1; break;
    case 7454: n = current > 1 ? current - 1 : 1; break;
    default: return;
  }
  if (n > count) n = count;
  if (n >= 1) FormPageGoto(d, n);
}

// The switch between design and run mode.
int switchModes(UIManager* d, FormMgr* f, std::intptr_t lParam) {
  const bool design = designMode(f);
  if (lParam && design) return 0;
  if (f->runState & kScriptLoaded) {
    FMerror(d, nullptr, kLoadedScriptRefused, 1);
    return 0;
  }
  FMclearUndoStack(d);
  if (design) {
    // Not built: entering run mode (the data views' FDMdataMode, the report's preview).
    return 0;
  }
  if (docOf(d)->documentFlags & kFMDelivered) {
    // Not built: the close-after-running mark; a delivered document cannot be changed.
    FMerror(d, nullptr, kCannotModify, 0);
    return 0;
  }
  // Not built: FDMexitDataMode (ending the data views) and the report's return.
  if (FMdesignMode(d) == 0) {
    FOnotice n{};
    n.code = 11;
    FMnotify(d, &n);
  }
  return 0;
}

void setFlag(UINT id, std::uint32_t state) { SetMenuFlag(id, DWORD(state)); }
}  // namespace

int fmMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t extra) {
  return FMformCommand(static_cast<UIManager*>(o), command, std::intptr_t(extra));
}
}  // namespace layoutrt

using namespace layoutrt;

int FMformCommand(UIManager* d, std::uint32_t command, std::intptr_t lParam) {
  FormMgr* f = FMrecord(d);
  if (!f) return kFMInternal;
  if (command >= 10240 && command <= 10539) {
    // Not built: the property-menu entries (the desktop's menu records of the property menus).
    return kFMInternal;
  }
  // Not built: the design services' own commands (DSGNhandleCmd) are offered first.
  switch (command) {
    case 7301: case 7302: case 7303: case 7304: case 7305: case 7306: case 7307: case 7308:
      FMzoom(d, int(command) - 7303);
      return 0;
    case 7360: scrollRepeat(d); return 0;
    case 30651:
      FMclearUndoStack(d);
      return FDMcutObject(d, nullptr);
    case 30652: return FDMcopyObject(d, nullptr);
    case 30653:
      // Not built: a pending table operation of the desktop and the OLE target's own paste.
      FMclearUndoStack(d);
      return FDMpasteIntoObject(d);
    case 7451: case 7452: case 7453: case 7454:
      if (!isReport(f)) showPageCommand(d, command);  // Not built: the report's pages
      return 0;
    case 7456: case 7457: case 7458:
      if (!isReport(f)) SetPageView(d, command == 7456 ? kFMDispStacked : command == 7457 ? kFMDispHorizontal : 0);
      return 0;
    case 7462: FMupdateMenus(d, reinterpret_cast<HMENU>(lParam)); return 0;
    case 7447:
      f->documentFlags ^= kShowDeleted;  // Not built: showing the deleted records (FDMshowHideWalk)
      return 0;
    case 7400: return switchModes(d, f, lParam);
    case 7406: MessageBeep(0); return 0;
    case 7521: PostMessageA(frameOf(d), WM_CLOSE, 0, 0); return 0;
    case 2501:
      if (lParam) *reinterpret_cast<LongPoint*>(lParam) = f->lastMouse;
      return 1;
    case 7101: return 0;
    case 30700: case 30701: case 30740: case 30741: case 30833: case 30600: case 30601: case 7851: case 7852: {
      const std::uint32_t sent = command == 30700 ? 30701 : command == 30601 ? 7855 : command;
      return int(SendMessageA(desktopOf(d), kMenuEvent, WPARAM(sent), 0));
    }
    default: break;
  }
  if (command >= 0xF000 && command <= 0xF150) {
    PostMessageA(frameOf(d), WM_SYSCOMMAND, WPARAM(command), 0);
    return 0;
  }
  auto parent = reinterpret_cast<UIOmenuCommandOp>(FindUIClassInfo("UIManager")->ops[kSlotMenuCommand]);
  return parent(d, command, std::uint32_t(lParam));
}

void FMupdateMenus(UIManager* d, HMENU) {
  FormMgr* f = FMrecord(d);
  if (!f) return;
  const bool design = designMode(f), report = isReport(f);
  const bool runForm = !report && !design;
  // Not built: the blocked bit of the document's third flag word (set by the data views).
  const bool blocked = false;
  if (!design && (f->documentFlags & kFMDocNoStandardMenu)) return;
  // Undo needs a locked record of a run-mode form (Not built: the record lock of the data views).
  setFlag(30650, kFMMenuDisabled);
  for (UINT id : {30620u, 30621u, 7311u}) setFlag(id, design ? kFMMenuEnabled : kFMMenuDisabled);
  if (!design) {
    setFlag(7410, kFMMenuChosen);
    setFlag(7416, IsNewShell() ? kFMMenuChosen : kFMMenuChecked);
  }
  if (report) {
    setFlag(7313, (f->documentFlags & 0x8000) ? kFMMenuChecked : kFMMenuEnabled);
    setFlag(7407, (f->displayFlags & kFMDispNoGroupRepeats) ? kFMMenuChecked : kFMMenuEnabled);
    setFlag(7390, (f->documentFlags & kFMDocNoStandardMenu) ? kFMMenuEnabled : kFMMenuChecked);
    setFlag(7391, (f->documentFlags & kFMDocSizeToFit) ? kFMMenuChecked : kFMMenuEnabled);
  } else {
    // Not built: whether a table of the data model is a dBASE table (FMhasXbaseTable).
    setFlag(7447, kFMMenuDisabled | ((f->documentFlags & kShowDeleted) ? kFMMenuChecked : 0));
  }
  // The page entries.
  if (!report || !design) {
    const int count = pageCount(d);
    UIObject* focus = f->activeObject ? f->activeObject : firstSelected(d);
    const bool several = count > 1 || insideNotebook(focus);
    for (UINT id : {7451u, 7452u, 7453u, 7454u, 7405u}) setFlag(id, several ? kFMMenuEnabled : kFMMenuDisabled);
    const bool single = count <= 1 || blocked;
    for (UINT id : {7455u, 7456u, 7457u, 7458u}) setFlag(id, single ? kFMMenuDisabled : kFMMenuEnabled);
    if (count > 1 && !blocked) {
      const int current = FormPageCurrent(d) > 0 ? FormPageCurrent(d) : 1;
      if (current <= 1) setFlag(7451, kFMMenuDisabled), setFlag(7454, kFMMenuDisabled);
      if (current >= count) setFlag(7452, kFMMenuDisabled), setFlag(7453, kFMMenuDisabled);
    }
    const std::uint32_t view = f->displayFlags & (kFMDispStacked | kFMDispHorizontal);
    auto mark = [&](UINT id, bool on) { setFlag(id, (GetMenuFlag(id) & ~kFMMenuChecked) | (on ? kFMMenuChecked : 0)); };
    mark(7456, (view & kFMDispStacked) != 0);
    mark(7457, view == kFMDispHorizontal);
    mark(7458, view == 0);
  }
  // Zoom: the current setting marked; the fitting ones only for pages within 64 inches.
  const std::uint32_t current = IsNewShell() ? kFMMenuChosen : kFMMenuChecked;
  for (int i = -2; i <= 5; ++i)
    setFlag(UINT(7303 + i), (GetMenuFlag(UINT(7303 + i)) & ~(kFMMenuChosen | kFMMenuChecked | kFMMenuDisabled)) |
                                (f->zoom == i ? current : 0));
  const bool tooTall = FMmaxPageBottom(d) > kFitLimit, tooWide = FMmaxPageRight(d) > kFitLimit;
  if (tooTall) setFlag(7307, GetMenuFlag(7307) | kFMMenuDisabled);
  if (tooWide) setFlag(7306, GetMenuFlag(7306) | kFMMenuDisabled);
  if (tooTall || tooWide) setFlag(7308, GetMenuFlag(7308) | kFMMenuDisabled);
  // The grid.
  setFlag(7317, (f->displayFlags & kFMDispShowGrid) ? kFMMenuChecked : kFMMenuEnabled);
  setFlag(7300, (f->displayFlags & kFMDispSnap) ? kFMMenuChecked : kFMMenuEnabled);
  // Not built: the toolbar's grid buttons (SetToolbarMsg) and the OLE target's verbs.
  // The clipboard.
  const bool cut = !blocked && FMcutCopyPaste(d, 0) == 0;
  const bool copy = !blocked && FMcutCopyPaste(d, 1) == 0;
  const bool paste = !blocked && FMcutCopyPaste(d, 2) == 0;
  setFlag(30653, paste ? kFMMenuEnabled : kFMMenuDisabled);
  setFlag(30651, cut ? kFMMenuEnabled : kFMMenuDisabled);
  setFlag(30652, copy ? kFMMenuEnabled : kFMMenuDisabled);
  // Not built: Paste Link, Insert Object and Links ask the OLE target.
  for (UINT id : {30656u, 30663u, 30664u}) setFlag(id, kFMMenuDisabled);
  UIObject* first = firstSelected(d);
  const bool bandFirst = report && design && !(f->runState & kFMRunMemoView) && first && first->cls->key == kTypeBand;
  setFlag(30654, cut || bandFirst ? kFMMenuEnabled : kFMMenuDisabled);
  const bool selectAll = design || (runForm && (f->runState & (kFMRunFieldView | kFMRunMemoView)) && !blocked);
  setFlag(30658, selectAll ? kFMMenuEnabled : kFMMenuDisabled);
  setFlag(7465, f->dataModel && !blocked ? kFMMenuEnabled : kFMMenuDisabled);
  // Not built: the run-mode form's field entries and record commands (the data views).
}

int FMcommandHelpId(UIManager* d, std::uint32_t command) {
  const FormMgr* f = FMrecord(d);
  if (!f) return 0;
  if (command >= 7301 && command <= 7308) return 1121;
  if (command >= 7451 && command <= 7455) return 1122;
  if (command >= 7456 && command <= 7458) return 1128;
  switch (command) {
    case 0: return isReport(f) ? 1338 : 1105;
    case 2505: {
      const UIObject* o = firstSelected(d);
      switch (o ? o->cls->key : 0) {
        case kFMTypeField:
        case kFMTypeEditRegion: return 1374;
        case kFMTypeTableFrame: return 1391;
        case kFMTypeRecord:
        case 38: return 1376;
        case 33: return 1372;
        default: return 0;
      }
    }
    case 30638: return 1038;
    case 30651: return 1016;
    case 30652: return 1014;
    case 30653: return 1035;
    case 30660: return 1015;
    case 30662: return 1036;
    case 30661: return isReport(f) ? 1282 : 1045;
    case 7212:
    case 7228: return 1086;
    default: return 0;
  }
}

void FMhelpKey(UIManager* d, int kind, std::uint32_t command) {
  const FormMgr* f = FMrecord(d);
  HWND desktop = f ? desktopOf(d) : nullptr;
  if (!desktop) return;
  int topic = 0;
  if (kind == 1) {
    topic = FMcommandHelpId(d, command);
    if (d->window) PostMessageA(d->window, WM_KEYDOWN, VK_ESCAPE, 0);
  } else {
    switch (docOf(d)->documentType) {
      case 2: topic = 1365; break;
      case 4: topic = 1368; break;
      case 5: topic = 159; break;
      default: topic = designMode(f) ? 145 : 144; break;
    }
  }
  if (topic) PostMessageA(desktop, WM_DOHELP, 0, LPARAM(topic));
}
