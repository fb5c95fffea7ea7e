// The document's commands outside run mode (FMformCommand): the zoom settings, the clipboard,
// paging, the page views, the switch between design and run mode, the commands handed to the
// desktop; the states of the menu entries (FMupdateMenus) and the help topics of commands.
#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/apputil.h"
#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "coresvc/tablelink.h"
#include "arrange.h"
#include "designmenus.h"
#include "formexport.h"
#include "internal.h"
#include "layoutrt/designtools.h"
#include "layoutrt/designwin.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportpublish.h"
#include "layoutrt/reportrun.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/band.h"
#include "layoutrt/commands.h"
#include "layoutrt/datadefine.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/formprint.h"
#include "layoutrt/notebook.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/runmode.h"
#include "layoutrt/selection.h"
#include "layoutrt/status.h"
#include "maker/menuflags.h"
#include "deskproto/messages.h"
#include "deskproto/commands.h"

namespace layoutrt {
namespace {
constexpr std::uint32_t kTypeBand = 16;
constexpr std::int32_t kFitLimit = 92160;  // 64 inches
constexpr std::uint32_t kScriptLoaded = 0x10;     // run state: a script opened the document
constexpr std::uint32_t kShowDeleted = 0x2;       // document flag
constexpr std::uint32_t kEnteringRun = 0x20;      // run state: the form enters run mode from design
constexpr int kLoadedScriptRefused = 34870;

FormDocument* docOf(UIManager* d) { return static_cast<FormDocument*>(static_cast<UIObject*>(d)); }
bool isReport(const FormMgr* f) { return (f->documentFlags & kFMDocReport) != 0; }
bool designMode(const FormMgr* f) { return !(f->runState & kFMRunMode); }
}  // namespace
namespace lrcommands {
constexpr UINT kMenuEvent = WM_MENUEVENT;
HWND desktopOf(UIManager* d) {
  const FormDocument* doc = docOf(d);
  if (doc->owner) return doc->owner;
  return d->window ? GetDesktop(d->window) : nullptr;
}
HWND frameOf(UIManager* d) {
  const FormMgr* f = FMrecord(d);
  return f && f->frame ? f->frame : d->window;
}
}  // namespace lrcommands
namespace {

// The first selected object of the document, or none.
UIObject* firstSelected(UIObject* c) {
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) {
    if (!(o->objectFlags & kUIOManager) && DescendedFrom(o, kFMTypeFormObj) &&
        (static_cast<FormObj*>(o)->selectState & kFOSelSelected))
      return o;
    if (o->objectFlags & kUIOContainer)
      if (UIObject* inner = firstSelected(o)) return inner;
  }
  return nullptr;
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

bool tableOperationPending(const FormMgr* f);

// Select All in a design: every object that may be selected on the page shown (the first page
// when none is), added to what is selected already.
void selectAllOnPage(UIManager* d) {
  const int current = FormPageCurrent(d);
  UIObject* page = FormPageNth(d, current > 0 ? current : 1);
  if (!page || !(page->objectFlags & kUIOContainer)) return;
  for (UIObject* o = static_cast<UIContainer*>(page)->first; o; o = o->next) {
    if (!DescendedFrom(o, kFMTypeFormObj)) continue;
    const auto* p = static_cast<FormObj*>(o);
    if ((p->formFlags & kFOSelectable) && !(p->selectState & kFOSelSelected) && !(o->objectFlags & kUIODestroyed))
      UIop<FOselectOp>(o, kFOSlotSelect)(o, 1);
  }
}

// Whether the document is designed: a report by its design mark (its page document never is), a
// form by not running.
bool inDesign(const FormMgr* f) { return isReport(f) ? (f->documentFlags & kFMDocDesign) != 0 : designMode(f); }

// The switch between design and run mode: a report between its design and its preview, a form
// between design and run mode.
int switchModes(UIManager* d, FormMgr* f, std::intptr_t lParam) {
  const bool design = inDesign(f);
  if (lParam && design) return 0;
  // A report's run state uses the same bit for its built default design: it is not refused.
  if (!isReport(f) && (f->runState & kScriptLoaded)) {
    FMerror(d, nullptr, kLoadedScriptRefused, 1);
    return 0;
  }
  FMclearUndoStack(d);
  if (design) {
    if (tableOperationPending(f)) return 0;
    if (isReport(f)) return RMmodeChange(d, 2, 0, nullptr);
    if (docOf(d)->documentType == DOCKIND_LIBRARY) return 0;
    FMactivate(d, nullptr, LongPoint{});
    FOBselectAll(d, 0, 0);
    f->runState |= kEnteringRun;
    return FDMdataMode(d);
  }
  if (docOf(d)->documentFlags & kFMDelivered) {
    // Not built: the close-after-running mark; a delivered document cannot be changed.
    FMerror(d, nullptr, kCannotModify, 0);
    return 0;
  }
  if (isReport(f)) return RMmodeChange(d, 0, 0, nullptr);
  if (FDMexitDataMode(d, 0) && FMdesignMode(d) == 0) {
    FOnotice n{};
    n.code = 11;
    FMnotify(d, &n);
  }
  return 0;
}

// A desktop operation on a table of the data model is under way (its cursors are closed).
bool tableOperationPending(const FormMgr* f) { return f && f->tableOperations > 0; }

void setFlag(UINT id, std::uint32_t state) { SetMenuFlag(id, DWORD(state)); }
}  // namespace

int fmMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t extra) {
  return FMformCommand(static_cast<UIManager*>(o), command, std::intptr_t(extra));
}
}  // namespace layoutrt

using namespace layoutrt;

namespace layoutrt::lrcommands {
// A report published from its design window: the kinds of the command offered in the save
// dialog, the file written through a run made for it.
int publishReport(UIManager* d, std::uint32_t command) {
  const int* offered = RMpublishKinds(command, false);
  if (!offered) return 0;
  int kinds[4] = {};
  for (int i = 0; i < 3 && offered[i]; ++i) kinds[i] = offered[i];
  return RMpublishToFile(d, nullptr, 0, kinds);
}

// A report published as an HTML page with the database server's tags (30642), from its design
// or its run, to a file the user chooses; what fails is shown on the error stack.
int publishReportHtml(UIManager* d) {
  RMrunRecord* rec = RMrunOf(d);
  UIManager* design = rec && rec->data ? rec->partner : d;
  if (!design) return 0;
  int kinds[2] = {kFMKindHtml, 0};
  char path[MAX_PATH + 1] = {};
  if (!FMaskPublishFile(d, design, kinds, path)) return 0;
  return FMwriteHtmlFile(design, path);
}

// A running form published as HTML (an HTML form, 30642) or as RTF (30643) to a file the user
// chooses; what fails is shown on the error stack.
int publishForm(UIManager* d, std::uint32_t command) {
  FormMgr* f = FMrecord(d);
  if (!f || designMode(f)) return 0;
  int kinds[2] = {command == DESKCMD_FILE_PUBLISH_HTML ? kFMKindHtml : kFMKindRtf, 0};
  char path[MAX_PATH + 1] = {};
  if (!FMaskPublishFile(d, d, kinds, path)) return 0;
  if (command == DESKCMD_FILE_PUBLISH_HTML) return FMwriteHtmlFile(d, path);
  const int rc = FMwriteFormRtf(d, path);
  FMshowPublishError(rc);
  return rc ? 0 : 1;
}
}  // namespace layoutrt::lrcommands

int FMformCommand(UIManager* d, std::uint32_t command, std::intptr_t lParam) {
  FormMgr* f = FMrecord(d);
  if (!f) return kFMInternal;
  if (command >= 10240 && command <= 10539) {
    UIObject* o = designMode(f) ? (f->pressObject ? f->pressObject : f->activeObject ? f->activeObject : firstSelected(d))
                                : f->activeObject;
    return FMapplyMenuProperty(d, o, command);
  }
  if (DSGNhandleCmd(f->frame, d, command)) return 0;
  switch (command) {
    case 7301: case 7302: case 7303: case 7304: case 7305: case 7306: case 7307: case 7308:
      FMzoom(d, int(command) - 7303);
      return 0;
    case 7360: scrollRepeat(d); return 0;
    case DESKCMD_FILE_SAVE:
      // Save the design under its name; the title loses its mark of changes.
      if (!designMode(f)) return 0;
      if (SaveDesign(d, 0)) FMsetModified(d, 0);
      return 0;
    case DESKCMD_FILE_CLOSE:
      KelDestroyDisplay(d->window, 0);
      return 0;
    case DESKCMD_FILE_PRINT:
      if (!isReport(f)) FMprint(d);
      else if (designMode(f)) RMmodeChange(d, 1, 0, nullptr);
      return 0;
    case 30643: case 30644: case 30645: case 30647: case 30648: case 30649: case 30618: case 30613:
      if (isReport(f)) return lrcommands::publishReport(d, command);
      return command == 30643 ? lrcommands::publishForm(d, command) : 0;
    case DESKCMD_FILE_PUBLISH_HTML:
      return isReport(f) ? lrcommands::publishReportHtml(d) : lrcommands::publishForm(d, command);
    case DESKCMD_EDIT_UNDO:
    case DESKCMD_EDIT_REDO:
      if (!inDesign(f)) break;
      return lrarrange::undoCommand(d, command == DESKCMD_EDIT_REDO);
    case DESKCMD_FILE_SAVE_AS:
      if (!designMode(f)) return 0;
      return lrarrange::saveDesignAs(d);
    case 7205: case 7206: case 7207: case 7208: case 7209: case 7210:
      return inDesign(f) ? lrarrange::alignSelection(d, command) : 0;
    case 7203: case 7204:
      return inDesign(f) ? lrarrange::restackSelection(d, command == 7203) : 0;
    case 7300: case 7317:
      return inDesign(f) ? lrarrange::toggleGrid(d, command) : 0;
    case 7329: return int(SendMessageA(lrcommands::desktopOf(d), lrcommands::kMenuEvent, WPARAM(30636), 7329));
    case 7464:
      if (inDesign(f) || isReport(f)) DSGNbuildMenu(d, f->frame);
      return 0;
    case DESKCMD_EDIT_CUT:
      FMclearUndoStack(d);
      return FDMcutObject(d, nullptr);
    case DESKCMD_EDIT_COPY: return FDMcopyObject(d, nullptr);
    case DESKCMD_EDIT_DELETE:
      if (!inDesign(f)) break;
      return FMdeleteSelection(d);
    case DESKCMD_EDIT_SELECT_ALL:
      if (!inDesign(f)) break;
      selectAllOnPage(d);
      return 0;
    case DESKCMD_EDIT_PASTE:
      if (tableOperationPending(f)) return 0;
      // Not built: the OLE target's own paste (the OLE objects), which would be offered first.
      // A design takes copied objects into its own containers, as a step of its undo stack.
      if (const int rc = inDesign(f) ? FDMpasteObjects(d) : -1; rc >= 0) return rc;
      FMclearUndoStack(d);
      if (const int rc = FDMpasteIntoObject(d)) return rc;
      // What is pasted into a text edited in place changes the design.
      if (f->activeObject && inDesign(f)) FMsetModified(d, 1);
      return 0;
    case DESKCMD_EDIT_PASTE_LINK: case DESKCMD_EDIT_INSERT_OBJECT:
      FMclearUndoStack(d);
      return 0;  // Not built: the OLE target's paste link and insert object (the OLE objects)
    case 7520: case 7410:
      if (!tableOperationPending(f)) PostMessageA(d->window, WM_COMMAND, 7400, inDesign(f) ? 0 : 1);
      return 0;
    case 7370:
      if (isReport(f) && !inDesign(f) && !tableOperationPending(f)) PostMessageA(d->window, WM_COMMAND, 7400, 1);
      return 0;
    case 7451: case 7452: case 7453: case 7454:
      // A running report's pages are its page document's own commands; a report in design has none.
      if (!isReport(f)) showPageCommand(d, command);
      return 0;
    case 7455: FMgoToPage(d); return 0;
    case 2514: case 2515: case 2516: case 2517: case 2519: case 2520: {
      // The page commands of a notebook's menu: the notebook of the object the menu was for.
      UIObject* o = f->pressObject ? f->pressObject : f->activeObject ? f->activeObject : firstSelected(d);
      while (o && !(o->objectFlags & kUIOManager) && o->cls->key != kFMTypeNotebook) o = o->container;
      if (!o || (o->objectFlags & kUIOManager)) return 0;
      return UIop<UIOmenuCommandOp>(o, kSlotMenuCommand)(o, command, 0);
    }
    case 7456: case 7457: case 7458:
      if (!isReport(f)) SetPageView(d, command == 7456 ? kFMDispStacked : command == 7457 ? kFMDispHorizontal : 0);
      return 0;
    case 7462: FMupdateMenus(d, reinterpret_cast<HMENU>(lParam)); return 0;
    case 7447:
      f->documentFlags ^= kShowDeleted;
      if (f->dataModel) FDMshowHideWalk(f->dataModel, (f->documentFlags & kShowDeleted) ? 1 : 0);
      return 0;
    case 7400: return switchModes(d, f, lParam);
    case 7600: return FMselectTool(d, std::int32_t((std::uint32_t(lParam) >> 16) & 0xFFFF));
    case 7406:
      if (!isReport(f) || !inDesign(f)) {
        MessageBeep(0);
        return 0;
      }
      if (RMaddGroupBand(d) == 0) FOBSelect(d, 1);
      return 0;
    case kRMsortRecordBand: {
      if (!isReport(f) || !inDesign(f)) {
        MessageBeep(0);
        return 0;
      }
      // The record band whose menu asked, else the report's record band.
      ReportBand* record = f->pressObject ? FMasBand(f->pressObject) : nullptr;
      if (!record || record->bandKind != kBandRecord) record = FMrecordBand(d);
      if (!record) return 0;
      if (const int rc = RMsortDialog(record)) FMerror(d, nullptr, rc, 1);
      return 0;
    }
    case 7313:
      if (isReport(f) && inDesign(f)) {
        // The strips move what the bands hold, which no step records: the steps before would
        // put objects back over the strips.
        FMclearUndoStack(d);
        ToggleBandLables(d);
        UIop<UIOinvalidateOp>(d, kSlotInvalidate)(d, nullptr, 0);
      }
      return 0;
    case 7521: PostMessageA(lrcommands::frameOf(d), WM_CLOSE, 0, 0); return 0;
    case 7522: return closeDocument(d);
    case 7212: return FMpropertyMenuAt(d, nullptr, nullptr);
    case 7402:
      if (inDesign(f)) FMdataModelDialog(d);
      return 0;
    case 2505: {
      UIObject* o = f->pressObject ? f->pressObject : firstSelected(d);
      if (o && inDesign(f)) FMdefineObjectDialog(d, o);
      return 0;
    }
    case 7226:  // the document's own properties (Properties|Form, Properties|Report)
      return FMpropertySheet(d, d);
    case 7225: case 7228: {
      UIObject* o = f->pressObject ? f->pressObject : firstSelected(d);
      return FMpropertySheet(d, o ? o : static_cast<UIObject*>(d));
    }
    case DESKCMD_EDIT_CUT_TO:
    case DESKCMD_EDIT_COPY_TO:
    case DESKCMD_EDIT_PASTE_FROM: {
      // Cut to, copy to and paste from a file: the active Text object's text file.
      if (command != DESKCMD_EDIT_COPY_TO) FMclearUndoStack(d);
      UIObject* active = f->activeObject;
      if (active && active->cls && active->cls->key == kFMTypeText)
        return command == DESKCMD_EDIT_PASTE_FROM ? FMreadTextFile(d, active)
                                                  : FMwriteTextFile(d, active, command == DESKCMD_EDIT_CUT_TO);
      // Not built: the bitmap files of a graphic or of the selected object.
      return 0;
    }
    case 7105:
      if (!isReport(f)) return FMwriteTextFileCommand(d);
      return lrcommands::publishReport(d, command);
    case 2501:
      if (lParam) *reinterpret_cast<LongPoint*>(lParam) = f->lastMouse;
      return 1;
    case 7101: return 0;
    case DESKCMD_DATA_MODEL_BUTTON:
    case DESKCMD_DATA_MODEL_MENU:
    case DESKCMD_GUIDEWELL:
    case DESKCMD_HELP_COMMUNITY:
    case DESKCMD_FIELD_PALETTE:
    case DESKCMD_FILE_NEW:
    case DESKCMD_FILE_OPEN:
    case DESKCMD_FORM_OPEN:
    case DESKCMD_REPORT_OPEN: {
      const std::uint32_t sent = command == DESKCMD_DATA_MODEL_BUTTON ? DESKCMD_DATA_MODEL_MENU
                                 : command == DESKCMD_FILE_OPEN      ? DESKCMD_LIBRARY_OPEN
                                                                     : command;
      return int(SendMessageA(lrcommands::desktopOf(d), lrcommands::kMenuEvent, WPARAM(sent), 0));
    }
    default: break;
  }
  if (command >= 0xF000 && command <= 0xF150) {
    PostMessageA(lrcommands::frameOf(d), WM_SYSCOMMAND, WPARAM(command), 0);
    return 0;
  }
  auto parent = reinterpret_cast<UIOmenuCommandOp>(FindUIClassInfo("UIManager")->ops[kSlotMenuCommand]);
  return parent(d, command, std::uint32_t(lParam));
}

void FMupdateMenus(UIManager* d, HMENU menu) {
  FormMgr* f = FMrecord(d);
  if (!f) return;
  // A report's preview (its page document) is out of design by its design mark, not by a run
  // state of its own.
  const bool design = inDesign(f), report = isReport(f);
  const bool runForm = !report && !design;
  const bool blocked = (f->commandFlags & kFMCmdBlocked) != 0;
  if (!design && ((f->commandFlags & kFMCmdMenusKept) || (f->documentFlags & kFMDocNoStandardMenu))) return;
  // In design, undo and redo follow the design's steps. In run mode undo needs a locked record
  // of a form (Not built: the record lock of the data views).
  setFlag(DESKCMD_EDIT_UNDO, design && FMundoAvailable(d, 0) ? kFMMenuEnabled : kFMMenuDisabled);
  setFlag(DESKCMD_EDIT_REDO, design && FMundoAvailable(d, 1) ? kFMMenuEnabled : kFMMenuDisabled);
  for (UINT id : {UINT(DESKCMD_FILE_SAVE), UINT(DESKCMD_FILE_SAVE_AS), 7311u}) setFlag(id, design ? kFMMenuEnabled : kFMMenuDisabled);
  if (!design) {
    setFlag(7410, kFMMenuChosen);
    setFlag(7416, IsNewShell() ? kFMMenuChosen : kFMMenuChecked);
  }
  if (report) {
    // Band Labels shows or hides the strips of the design: a running report, whose labels are
    // put away for the run, greys it with the design's other View entries.
    setFlag(7313, !design ? kFMMenuDisabled : (f->documentFlags & 0x8000) ? kFMMenuChecked : kFMMenuEnabled);
    setFlag(7407, (f->displayFlags & kFMDispNoGroupRepeats) ? kFMMenuChecked : kFMMenuEnabled);
    setFlag(7390, (f->documentFlags & kFMDocNoStandardMenu) ? kFMMenuEnabled : kFMMenuChecked);
    setFlag(7391, (f->documentFlags & kFMDocSizeToFit) ? kFMMenuChecked : kFMMenuEnabled);
  } else {
    // Not built: whether a table of the data model is a dBASE table (FMhasXbaseTable).
    setFlag(7447, kFMMenuDisabled | ((f->documentFlags & kShowDeleted) ? kFMMenuChecked : 0));
  }
  // The page entries.
  if (!report || !design) {
    // A form's pages, or the pages of a running report: the page shown and the number of pages,
    // which stays open (more may follow) until the report has been composed to its end.
    std::int32_t current = FormPageCurrent(d) > 0 ? FormPageCurrent(d) : 1, count = pageCount(d);
    bool open = false;
    if (report) {
      current = 1;
      count = 0;
      open = RMshownPage(d, &current, &count) && count == 0;
    }
    const bool several = count > 1 || open || FMfocusInNotebook(d);
    for (UINT id : {7451u, 7452u, 7453u, 7454u, 7405u}) setFlag(id, several ? kFMMenuEnabled : kFMMenuDisabled);
    const bool single = (count <= 1 && !open) || blocked;
    for (UINT id : {7455u, 7456u, 7457u, 7458u}) setFlag(id, single ? kFMMenuDisabled : kFMMenuEnabled);
    if ((count > 1 || open) && !blocked) {
      if (current <= 1) setFlag(7451, kFMMenuDisabled), setFlag(7454, kFMMenuDisabled);
      if (!open && current >= count) setFlag(7452, kFMMenuDisabled), setFlag(7453, kFMMenuDisabled);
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
  if (design) lrdesignmenus::markToolbarEntries(d);
  // Show Rulers: checked while a bar shows; with none shown it can bring back the bars that the
  // current mode's ruler byte asks for, and is greyed when that byte asks for none.
  {
    bool shown = false;
    for (HWND bar : {f->rulers[0], f->rulers[1], f->formatBar}) shown = shown || (bar && IsWindowVisible(bar));
    const std::uint32_t rulerByte = (design ? f->rulerFlags : f->rulerFlags >> 8) & 0xFF;
    setFlag(7320, shown ? kFMMenuChecked : (rulerByte & 0x64) ? kFMMenuEnabled : kFMMenuDisabled);
    // The horizontal ruler and the expanded ruler are checked by their bits of that byte.
    setFlag(7309, (rulerByte & 0x20) ? kFMMenuChecked : kFMMenuEnabled);
    setFlag(7319, (rulerByte & 0x40) ? kFMMenuChecked : kFMMenuEnabled);
  }
  // The grid.
  setFlag(7317, (f->displayFlags & kFMDispShowGrid) ? kFMMenuChecked : kFMMenuEnabled);
  setFlag(7300, (f->displayFlags & kFMDispSnap) ? kFMMenuChecked : kFMMenuEnabled);
  // Not built: the toolbar's grid buttons (SetToolbarMsg) and the OLE target's verbs.
  // The clipboard.
  const bool cut = !blocked && FMcutCopyPaste(d, 0) == 0;
  const bool copy = !blocked && FMcutCopyPaste(d, 1) == 0;
  const bool paste = !blocked && FMcutCopyPaste(d, 2) == 0;
  setFlag(DESKCMD_EDIT_PASTE, paste && !tableOperationPending(f) ? kFMMenuEnabled : kFMMenuDisabled);
  setFlag(DESKCMD_EDIT_CUT, cut ? kFMMenuEnabled : kFMMenuDisabled);
  setFlag(DESKCMD_EDIT_COPY, copy ? kFMMenuEnabled : kFMMenuDisabled);
  // Not built: Paste Link, Insert Object and Links ask the OLE target.
  for (UINT id : {30656u, 30663u, 30664u}) setFlag(id, kFMMenuDisabled);
  if (runForm) {
    // The focus field's entries. Not built: whether the field may be changed, its display type
    // and its lookup (the field classes); until they are, each of them stays disabled.
    for (UINT id : {30662u, 30659u, 30660u, 7212u, 7704u, 7393u}) setFlag(id, kFMMenuDisabled);
    // Not built: crosstabs (the crosstab objects); a document without one has no entry 7104.
    if (menu) DeleteMenu(menu, 7104, MF_BYCOMMAND);
    setFlag(7392, (f->runState & kFMRunPersistView) ? kFMMenuChecked : kFMMenuEnabled);
  }
  UIObject* first = firstSelected(d);
  const bool bandFirst = report && design && !(f->runState & kFMRunMemoView) && first && first->cls->key == kTypeBand;
  setFlag(DESKCMD_EDIT_DELETE, cut || bandFirst ? kFMMenuEnabled : kFMMenuDisabled);
  const bool selectAll = design || (runForm && (f->runState & (kFMRunFieldView | kFMRunMemoView)) && !blocked);
  setFlag(DESKCMD_EDIT_SELECT_ALL, selectAll ? kFMMenuEnabled : kFMMenuDisabled);
  setFlag(DESKCMD_SPELL_CHECK, FormCanSpellCheck(d) ? kFMMenuEnabled : kFMMenuDisabled);
  if (runForm && f->activeObject) {
    const std::uint32_t type = f->activeObject->cls->key;
    // Not built: a field's display type (the field classes); a field counts as display type 0.
    const bool findable = type == kFMTypeText || type == kFMTypeField;
    setFlag(DESKCMD_EDIT_SEARCH_TEXT, !blocked && findable ? kFMMenuEnabled : kFMMenuDisabled);
  }
  const bool data = f->dataModel && !blocked;
  setFlag(7465, data ? kFMMenuEnabled : kFMMenuDisabled);
  if (runForm) {
    const bool editing = (f->runState & kFMRunEditing) != 0;
    for (UINT id : {7426u, 7420u, 7425u, 7423u, 7422u, 7424u, 7421u, 7445u, 7433u, 7444u})
      setFlag(id, data ? kFMMenuEnabled : kFMMenuDisabled);
    for (UINT id : {7434u, 7431u, 7432u, 7430u}) setFlag(id, data && editing ? kFMMenuEnabled : kFMMenuDisabled);
    const bool locked = data && FDMrecordLocked(d) != 0;
    setFlag(7448, locked ? kFMMenuEnabled : kFMMenuDisabled);
    setFlag(7449, locked ? kFMMenuEnabled : kFMMenuDisabled);
    // Not built: a focus field's flags, its binding and its lookups (the field classes): Delete,
    // Record Number, Lookup Help and Move Help need them.
    setFlag(DESKCMD_EDIT_DELETE, kFMMenuDisabled);
    setFlag(7445, kFMMenuDisabled);
    setFlag(7460, kFMMenuDisabled);
    setFlag(7461, kFMMenuDisabled);
    setFlag(7394, editing ? kFMMenuChosen : kFMMenuEnabled);
    setFlag(7410, editing ? kFMMenuEnabled : kFMMenuChosen);
  }
  if (blocked || !f->dataModel) {
    setFlag(7446, 1);
  } else {
    // Not built: whether the master table is a dBASE table and its link's mark (the data views).
    setFlag(7446, kFMMenuDisabled);
  }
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
    case DESKCMD_FILE_PRINT: return 1038;
    case DESKCMD_EDIT_CUT: return 1016;
    case DESKCMD_EDIT_COPY: return 1014;
    case DESKCMD_EDIT_PASTE: return 1035;
    case DESKCMD_EDIT_COPY_TO: return 1015;
    case DESKCMD_EDIT_PASTE_FROM: return 1036;
    case DESKCMD_EDIT_SEARCH_TEXT: return isReport(f) ? 1282 : 1045;
    case 7212:
    case 7228: return 1086;
    default: return 0;
  }
}

void FMhelpKey(UIManager* d, int kind, std::uint32_t command) {
  const FormMgr* f = FMrecord(d);
  HWND desktop = f ? lrcommands::desktopOf(d) : nullptr;
  if (!desktop) return;
  int topic = 0;
  if (kind == 1) {
    topic = FMcommandHelpId(d, command);
    if (d->window) PostMessageA(d->window, WM_KEYDOWN, VK_ESCAPE, 0);
  } else {
    switch (docOf(d)->documentType) {
      case DOCKIND_REPORT: topic = 1365; break;
      case DOCKIND_SCRIPT: topic = 1368; break;
      case DOCKIND_LIBRARY: topic = 159; break;
      default: topic = designMode(f) ? 145 : 144; break;
    }
  }
  if (topic) PostMessageA(desktop, WM_DOHELP, 0, LPARAM(topic));
}

// The spell checker belongs to the text objects' library, which registers it with the text
// editor's hooks; a program without that library has no spell checking.
static bool TextSpellCheckerAvailable() {
  const FMtextEditorHooks* text = FMtextEditorHooksOf();
  return text && text->spellCheckerAvailable && text->spellCheckerAvailable();
}

UIObject* FMfocusField(UIManager* d) {
  FormMgr* f = FMrecord(d);
  if (!f) return nullptr;
  for (UIObject* o = f->activeObject; o && o != d; o = o->container)
    if (o->cls && o->cls->key == kFMTypeField) return o;
  return nullptr;
}

int FormCanSpellCheck(UIManager* d) {
  FormMgr* f = FMrecord(d);
  if (!f || !TextSpellCheckerAvailable()) return 0;
  if ((f->runState & (kFMRunMemoView | kFMRunEditing)) == (kFMRunMemoView | kFMRunEditing)) return 1;
  if (designMode(f)) return 0;
  if (!FMfocusField(d)) return 0;
  // Not built: whether the focus field is unbound, the type of the values it reads and its text
  // editor (the field classes); a field is not spell checked until they are.
  return 0;
}

void FMmenuHelp(UIManager* d, const FMhelpRecord* help) {
  const FormMgr* f = FMrecord(d);
  HWND desktop = f ? lrcommands::desktopOf(d) : nullptr;
  if (!desktop || !help) return;
  if (help->contextType != 2) {
    FMhelpKey(d, 0, 0);
    return;
  }
  int topic = 0;
  FMmenuInfo info{};
  const auto command = std::uint32_t(help->id);
  if (command >= 10240 && command <= 10539 && CTRLgetMenuInfo(desktop, command, &info) == 0)
    topic = 5000 + int(info.property & 0xFFFF);
  if (!topic) topic = FMcommandHelpId(d, command);
  if (!topic) topic = 1236;
  if (d->window) PostMessageA(d->window, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageA(desktop, WM_DOHELP, 0, LPARAM(topic));
}

int FMwriteAsTextFile(UIManager* d, const char* fileName) {
  FormMgr* f = FMrecord(d);
  if (!f || designMode(f) || !fileName || !*fileName) return kFMInternal;
  char path[MAX_PATH] = {};
  if (!GetFullPathNameA(fileName, MAX_PATH, path, nullptr)) return kFMInternal;
  BIOSTRUCT* s = nullptr;
  if (int rc = bioOpen(0, path, &s, BIO_WRITE)) return rc;
  HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  int rc = 0;
  for (UIObject* page = d->first; page && !rc; page = page->next) {
    if (page->cls->key != kFMTypePage) continue;
    std::string text;
    rc = FMpageTextLines(d, page, text);
    if (!rc && !text.empty()) rc = bioWrite(s, text.data(), LONG(text.size()));
  }
  bioClose(s, nullptr);
  SetCursor(before);
  return rc;
}

int FMwriteTextFileCommand(UIManager* d) {
  FormMgr* f = FMrecord(d);
  if (!f || designMode(f)) return kFMInternal;
  // The report publisher asks for the file (only the text kind) and checks that it can be
  // written; a form's own text is written there.
  char name[MAX_PATH + 1] = {};
  int kinds[2] = {5, 0};
  if (!RMpublishToFile(d, name, int(sizeof name), kinds)) return 0;
  return FMwriteAsTextFile(d, name);
}
