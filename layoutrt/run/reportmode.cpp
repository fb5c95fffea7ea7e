// A report's modes: the data of a run opened over its design document (tables open for data,
// class ReportData), the page document (class ReportPrint) made for the run, holding the run's
// data and page composer and taking the report window while the run is shown, and the way back
// to design.
#include "layoutrt/reportmode.h"

#include <cstdio>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/printing.h"
#include "coresvc/resload.h"
#include "coresvc/tablelink.h"
#include "bandcalc.h"
#include "internal.h"
#include "layoutrt/band.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/reportpublish.h"
#include "kelexec/kelexec.h"
#include "objsvc/methods.h"
#include "objsvc/reportdata.h"
#include "deskproto/messages.h"

namespace layoutrt {
namespace lrreportmode {
constexpr int kBusy = 34080, kCorrupt = 34051, kTooTall = 34062, kNoInit = 34059, kCancelled = 34050,
              kUserCancelled = 33091, kNoMemory = 33025, kNotBuilt = 33026, kNoFile = 33026, kPastEnd = 34054, kNoMemoryText = 34056,
              kNoPrinter = 34057, kNotReport = 34055;
constexpr std::uint32_t kRunFailed = 0x4000, kRebuilding = 0x80;
constexpr std::uint32_t kShown = 0x8, kDataChanged = 0x80, kLabelsHidden = 0x100, kFileOutput = 0x10000;
// Restarts of one request when its data keeps changing: a table written all the time does not
// hold the run in a loop of starts.
constexpr int kRestarts = 3;
constexpr int kDataChangedOutput = 34053;
constexpr std::uint32_t kReturnOnChange = 0x100;  // restart option: a script print returns
constexpr std::int32_t kHeaderFooterSlack = 360;
constexpr std::uint32_t kRunStartNotice = 30;
constexpr std::uint32_t kScriptsStarted = 0x2;
// The design window's frame messages: a move between design and run (1 to design, 0 to run),
// and the toolbar it takes (0 the design's).
constexpr UINT kModeSwitchMessage = 7007, kFrameToolbar = 7014;

FormDocument* docOf(UIManager* m) { return static_cast<FormDocument*>(static_cast<UIObject*>(m)); }
bool inDesign(const FormMgr* f) { return (f->documentFlags & kFMDocDesign) != 0; }
bool isReport(const FormMgr* f) { return (f->documentFlags & kFMDocReport) != 0; }

int logged(UIManager* d, int code) {
  FMerror(d, nullptr, code, 1);
  return code;
}

// The run asks here whether its user cancelled.
int cancelledRun(void* data) {
  const FormMgr* f = FMrecord(static_cast<UIManager*>(data));
  return f && (f->runState & kRunFailed) ? 1 : 0;
}

// Records of a table the run reads were written (by another cursor or user): the run's data
// changed, and the preview, print or file output under way starts the run again.
void runDataChanged(void* data) {
  if (RMrunRecord* rec = RMrunOf(static_cast<UIManager*>(data))) rec->runFlags |= kDataChanged;
}
bool dataChanged(UIManager* design) { return design && (RMrunOf(design)->runFlags & kDataChanged); }

// The break test of a group band: its kind is the band's range kind, its parameter the band's
// range value as that kind reads it.
objsvc::ReportRun::Group groupOf(ReportBand* b) {
  objsvc::ReportRun::Group g{};
  g.field = WORD(b->groupField);
  g.kind = int(b->rangeKind);
  g.descending = (b->bandFlags & kBandDescending) != 0;
  switch (b->rangeKind) {
    case kRangeNumeric: g.range = BandRangeDouble(b); break;
    case kRangeDate:
    case kRangeSmallInt:
    case kRangeChars: g.range = BandRangeShort(b); break;
    case kRangeRecords:
    case kRangeInteger: g.range = BandRangeLong(b); break;
    default: g.range = 0; break;
  }
  return g;
}

// What the run reads: the master, the groups of the group bands before the record band (as the
// composer walks them: headers whose partners are bands), the record band's sort on the master.
objsvc::ReportRun::Setup setupOf(UIManager* design) {
  FormMgr* f = FMrecord(design);
  objsvc::ReportRun::Setup s;
  s.master = f->dataModel;
  s.session = static_cast<VNMSession*>(docOf(design)->session);
  s.restart = f->documentFlags & (0x10 | 0x20 | 0x40 | 0x80);
  s.cancelled = cancelledRun;
  s.cancelData = design;
  s.changed = runDataChanged;
  for (UIObject* o = design->first; o; o = o->next) {
    ReportBand* b = FMasBand(o);
    if (!b) continue;
    if (b->bandKind == kBandRecord) {
      if (b->sortList)
        for (const BandSortEntry& e : b->sortList->entries)
          if (e.link == f->dataModel) s.sort.push_back({e.fieldNumber, e.direction == 1});
      break;
    }
    if (b->bandKind == kBandGroup && (b->bandFlags & kBandHeader) && FMasBand(b->partnerBand))
      s.groups.push_back(groupOf(b));
  }
  return s;
}

// Whether any field of the report is a calculated one.
std::uint16_t findCalculated(UIObject* o, void* found) {
  const FormField* ff = FFfield(o);
  if (!ff || ff->binding.kind != kFBCalculated) return 0;
  *static_cast<bool*>(found) = true;
  return 1;  // the walk stops at the first
}
bool hasCalculatedField(UIManager* design) {
  bool found = false;
  UIOenumerate(design, findCalculated, &found, 0, 1);
  return found;
}

// The report's scripts for a run: started over the module its compile bound, and stopped with
// the run, the module let go with its data (the variables of its Var sections), so that every
// run starts them afresh from a new compile. A module that cannot be compiled again (a
// delivered report's, or one read without the methods' sources) stays bound with its data. The
// script run time's own state (the running object) is the caller's again afterwards: a script
// may be what started or ends the run.
void startScripts(UIManager* design, RMrunRecord* rec) {
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  kelexec::kelInit(UIOhandle(design));
  kelexec::kelRestoreEnv(&saved);
  rec->scriptState |= kScriptsStarted;
}
void stopScripts(UIManager* design, RMrunRecord* rec) {
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  if (rec->scriptState & kScriptsStarted) {
    rec->scriptState &= ~kScriptsStarted;
    // Ending the scripts lets their environment go, which a module kept holds its data in.
    if (!(docOf(design)->documentFlags & kFMDelivered) && dsvtHasAnyKel(design)) {
      dsvtUnbindModule(design);
      kelexec::kelFini(UIOhandle(design));
    }
  } else if (DsvtDocumentInfo* info = DsvtDocumentOf(design); info && !info->bound && info->environment) {
    // No module holds its data there: the environment a script made for the document goes.
    kelexec::kelDeleteEnvironment(info->environment);
    info->environment = nullptr;
  }
  kelexec::kelRestoreEnv(&saved);
}

// Opens the data of a run over the design document: out of design, tables reopened for their
// records, class ReportData, band labels hidden for the run, the objects told that a run starts.
int openRunData(UIManager* design) {
  FormMgr* f = FMrecord(design);
  RMrunRecord* rec = RMrunOf(design);
  f->documentFlags = (f->documentFlags & ~kFMDocDesign) | kFMDocReport;
  f->runState &= ~kRunFailed;
  f->windowState &= ~kRebuilding;
  f->activeObject = nullptr;
  if (FMCheckStringList(design) && FMLoadStringList(design) == 0) FMSetSLIDTextAll(design);
  FMcloseAllTables(design);
  if (int rc = FMopenAllTables(design)) {
    if (rc != kUserCancelled && !(f->runState & kRunFailed)) FMerror(design, nullptr, rc, 1);
    f->documentFlags |= kFMDocDesign;
    FMcloseAllTables(design);
    FMopenAllTables(design);
    return rc;
  }
  // A report with calculated fields runs its scripts: its methods compiled into the module its
  // calculations call (a compile that fails, 34060 when it found errors in an expression,
  // refuses the run), and the scripts started for the run.
  if (hasCalculatedField(design)) {
    if (int rc = RMcompileCalculations(design)) {
      FMerror(design, nullptr, rc, 1);
      f->documentFlags |= kFMDocDesign;
      FMcloseAllTables(design);
      FMopenAllTables(design);
      return rc;
    }
    startScripts(design, rec);
  }
  if (int rc = FMchangeClass(design, FindUIClassInfo("ReportData"))) {
    stopScripts(design, rec);
    f->documentFlags |= kFMDocDesign;
    FMchangeClass(design, FindUIClassInfo("Report"));
    FMcloseAllTables(design);
    FMopenAllTables(design);
    return rc;
  }
  if (f->documentFlags & kFMDocBandLabels) {
    ToggleBandLables(design);
    rec->runFlags |= kLabelsHidden;
  }
  FOnotice n{};
  n.code = kRunStartNotice;
  FMnotify(design, &n);
  return 0;
}

// Closes the data of a run: the design document back in design with its tables open for design
// and its band labels as they were.
void closeRunData(UIManager* design) {
  FormMgr* f = FMrecord(design);
  RMrunRecord* rec = RMrunOf(design);
  stopScripts(design, rec);
  f->documentFlags |= kFMDocDesign | kFMDocReport;
  f->runState &= ~kRunFailed;
  FMchangeClass(design, FindUIClassInfo("Report"));
  FMcloseAllTables(design);
  FMopenAllTables(design);
  if (rec->runFlags & kLabelsHidden) {
    rec->runFlags &= ~kLabelsHidden;
    ToggleBandLables(design);
  }
  RMremoveProgress(design);
}

// The page document of a run: a document of class ReportPrint with the design's page layout,
// zoom and session, partner of the design document.
UIManager* makePageDocument(UIManager* design) {
  UIClassInfo* cls = FindUIClassInfo("ReportPrint");
  auto* page = cls ? static_cast<UIManager*>(CreateObjectOfClass(0, cls)) : nullptr;
  FormMgr* p = FMrecord(page);
  if (!p) {
    if (page) UIOdestroy(page);
    return nullptr;
  }
  const FormMgr* f = FMrecord(design);
  FormDocument* from = docOf(design);
  FormDocument* to = docOf(page);
  to->session = from->session;
  to->owner = from->owner;
  to->documentType = from->documentType;
  to->screenLayout = from->screenLayout;
  if (from->fileName) FMsetDocumentPath(page, from->fileName, from->filePath);
  p->documentFlags = (f->documentFlags & ~kFMDocDesign) | kFMDocReport;
  p->pageWidth = f->pageWidth;
  p->pageHeight = f->pageHeight;
  p->printable = f->printable;
  p->margins = f->margins;
  p->orientation = f->orientation;
  p->zoom = f->zoom;
  // Without a window of its own yet it draws at the design's scale, from the paper's corner.
  page->scaleX = design->scaleX;
  page->scaleY = design->scaleY;
  page->scrollX = page->scrollY = 0;
  p->colour = f->colour;
  p->printCopies = f->printCopies;
  p->printFirst = f->printFirst;
  p->printLast = f->printLast;
  p->printFlags = f->printFlags;
  p->printFirstNumber = f->printFirstNumber;
  RMrunOf(design)->partner = page;
  RMrunOf(page)->partner = design;
  return page;
}

// Ends the run of a page document: its data and pages freed, the pair parted, the records
// groups made for the run removed from the design.
void endRun(UIManager* page) {
  RMrunRecord* rec = RMrunOf(page);
  UIManager* design = rec->partner;
  rec->data.reset();
  rec->partner = nullptr;
  rec->runFlags &= ~kShown;
  if (design) {
    RMrunOf(design)->partner = nullptr;
    RMremoveRunBands(design);
  }
}

// The window goes to the other document of the pair.
void moveWindow(UIManager* from, UIManager* to) {
  HWND window = from->window;
  if (!window) return;
  FormMgr* a = FMrecord(from);
  FormMgr* b = FMrecord(to);
  UIMattachWindow(to, window);
  from->window = nullptr;
  from->managerFlags |= kUIMgrNoWindow;
  b->frame = a->frame;
  b->windowState = (b->windowState & ~kFMWinMade) | (a->windowState & kFMWinMade);
  FMzoom(to, b->zoom);
  syncDesktopRecord(to);
}

// The Number of Pages fields of the report's bands.
int pageCountFields(UIManager* design) {
  int n = 0;
  struct Walk {
    static void in(UIObject* parent, int* n) {
      for (UIObject* c = static_cast<UIContainer*>(parent)->first; c; c = c->next) {
        if (FormField* f = FFfield(c)) {
          if (f->binding.kind == kFBSpecial && f->binding.specialCode == kFSPageCount) ++*n;
          continue;
        }
        in(c, n);
      }
    }
  };
  for (UIObject* o = design->first; o; o = o->next)
    if (FMasBand(o)) Walk::in(o, &n);
  return n;
}

// The run's data begun over the data model for the page document, with its page composer
// composing for the preview or a file.
int beginData(UIManager* design, UIManager* page, RMcomposeFor composeFor = RMcomposeFor::Preview) {
  auto data = std::make_shared<RMrunData>();
  RMstartWarnings(design);
  if (const int rc = objsvc::ReportRun::begin(setupOf(design), &data->data)) return rc;
  data->composer = std::make_unique<RMpageComposer>(design, data->data, composeFor);
  RMrunOf(page)->data = std::move(data);
  return 0;
}

// A file written from a shown run breaks its pages on its own: it is composed by a run and
// page cache of its own over the same data, so that the preview's cache keeps its pages. The
// shown run keeps the tables' locks and its watch on their changes (a change under the output
// is the shown run's to notice).
int beginOutputData(UIManager* design, UIManager* page, RMcomposeFor composeFor) {
  objsvc::ReportRun::Setup setup = setupOf(design);
  setup.restart = (setup.restart & objsvc::ReportRun::kCopyTables) | objsvc::ReportRun::kIgnoreChanges;
  setup.changed = nullptr;
  auto data = std::make_shared<RMrunData>();
  if (const int rc = objsvc::ReportRun::begin(setup, &data->data)) return rc;
  data->composer = std::make_unique<RMpageComposer>(design, data->data, composeFor);
  RMrunOf(page)->data = std::move(data);
  return 0;
}

// The run stopped because its data changed, not because its user cancelled or it failed.
bool restartable(UIManager* design) { return dataChanged(design) && !(FMrecord(design)->runState & kRunFailed); }

// The data run again from its start for the same page document: the status line says so, the
// old data run and page cache go, a new data run and cache take their place. 0, or the error
// of the new run's start (the page document then has no run data).
int restartData(UIManager* page) {
  RMrunRecord* rec = RMrunOf(page);
  UIManager* design = rec ? rec->partner : nullptr;
  if (!design) return kNotBuilt;
  char line[256] = {};
  if (loadText(28906, line, sizeof line) <= 0) std::strcpy(line, "Data has changed. Interrupted report.");
  if (HWND desktop = page->window ? GetDesktop(page->window) : AppGetInfo() ? AppGetInfo()->hwndDesktop : nullptr)
    SendMessageA(desktop, WM_SETSTATUS, 257, LPARAM(line));
  RMrunRecord* run = RMrunOf(design);
  run->runFlags = (run->runFlags | 0x1000u) & ~kDataChanged;
  FMrecord(design)->runState &= ~kRunFailed;
  const RMcomposeFor composeFor = rec->data && rec->data->composer ? rec->data->composer->composeFor() : RMcomposeFor::Preview;
  rec->data.reset();
  return beginData(design, page, composeFor);
}

// A report that shows its number of pages composes them all first, under the progress window
// (the one up, else its own). Its data changing meanwhile starts the run again, unless the
// report's restart option is to return then (34053); or, when it may not restart, stops (34050).
int composeAll(UIManager* design, UIManager* page, bool mayRestart = true) {
  if (!pageCountFields(design)) return 0;
  for (int again = 0;; ++again) {
    const bool own = !RMprogressBusy(page);
    if (own) RMshowProgress(page, 0);
    RMpageComposer& composer = *RMrunDataOf(page)->composer;
    RMcomposedPage scratch;
    int rc = 0;
    for (std::int32_t i = 0; !rc && composer.pageCount() == 0; ++i)
      if ((rc = composer.fetch(i, &scratch)) == kPastEnd) rc = 0;
    if (own) RMremoveProgress(page);
    if (rc != kCancelled || !restartable(design) || !mayRestart) return rc;
    if (FMrecord(design)->documentFlags & kReturnOnChange) return kDataChangedOutput;
    if (again == kRestarts) return rc;
    if ((rc = restartData(page))) return rc;
  }
}

// Starts a run: the page bands checked, the page document made, the run's data begun over the
// data model and its pages composed on demand.
int startRun(UIManager* design, UIManager** out, RMcomposeFor composeFor = RMcomposeFor::Preview) {
  FormMgr* f = FMrecord(design);
  *out = nullptr;
  ReportBand *pageHeader = nullptr, *pageFooter = nullptr;
  for (UIObject* o = design->first; o; o = o->next)
    if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandPage) {
      pageHeader = b;
      pageFooter = FMasBand(b->partnerBand);
      break;
    }
  if (!pageHeader) return logged(design, kCorrupt);
  const std::int32_t printable = f->printable.bottom - f->printable.top;
  if (pageHeader->height + (pageFooter ? pageFooter->height : 0) > printable - kHeaderFooterSlack)
    return logged(design, kTooTall);
  f->runState &= ~kRunFailed;
  RMrunOf(design)->runFlags &= ~kDataChanged;
  if (int rc = RMaddRunRecordsGroups(design)) return rc;
  UIManager* page = makePageDocument(design);
  if (!page) {
    RMremoveRunBands(design);
    FMerror(design, nullptr, kNoMemoryText, 1);
    return kNoMemory;
  }
  if (const int rc = beginData(design, page, composeFor)) {
    if (rc != kCancelled && !(f->runState & kRunFailed)) {
      if (rc != kNotBuilt) FMerror(design, nullptr, rc, 1);
      FMerror(design, nullptr, kNoInit, 1);
    }
    RMrunOf(page)->partner = nullptr;
    RMrunOf(design)->partner = nullptr;
    RMremoveRunBands(design);
    UIOdestroy(page);
    return (f->runState & kRunFailed) ? kCancelled : rc;
  }
  if (const int rc = composeAll(design, page)) {
    endRun(page);
    UIOdestroy(page);
    return rc;
  }
  *out = page;
  return 0;
}

// The run again from its start over the same page document, after its data changed, its pages
// composed again when it shows their number.
int restartRun(UIManager* page) {
  if (const int rc = restartData(page)) return rc;
  return composeAll(RMrunOf(page)->partner, page);
}

// The first page of a run shown; the data changing while it was composed starts the run again
// and shows the first page of the new run. 0 or the error of the page move or the restart.
int showFirstPage(UIManager* design, UIManager* page) {
  int rc = RMgotoPage(page, 0, 0);
  for (int again = 0; !rc && again < kRestarts && restartable(design); ++again)
    if (!(rc = restartRun(page))) rc = RMgotoPage(page, 0, 0);
  return rc;
}

// Back to design from a run: the window back on the design document, the run ended, the page
// document destroyed and the design's data closed.
int leaveRun(UIManager* page) {
  if (RMprogressBusy(page)) return logged(page, kBusy);
  RMrunRecord* rec = RMrunOf(page);
  UIManager* design = rec->partner;
  if (design) moveWindow(page, design);
  endRun(page);
  UIOdestroy(page);
  if (!design) return 0;
  closeRunData(design);
  // The design window takes the design's toolbar and tools again.
  FMframeMessage(design, kFrameToolbar, 0, 0);
  if (design->window) {
    FMsetTitle(design, nullptr);
    InvalidateRect(design->window, nullptr, TRUE);
  }
  return 0;
}

// After the data of a running report changed under its print or file output, the run starts
// again and shows its first page: 34053. When it cannot (the restart failed, or the new run had
// no page to show) a report that was shown goes back to design through its page document, which
// is gone then, and the error is answered with the run marked failed; the run made for an output
// from design is left to its caller, which leaves it.
int restartAfterOutput(UIManager* page) {
  RMrunRecord* rec = RMrunOf(page);
  UIManager* design = rec->partner;
  const bool shown = (rec->runFlags & kShown) != 0;
  int rc = restartRun(page);
  if (!rc) rc = showFirstPage(design, page);
  if (!rc) return kDataChangedOutput;
  if (!shown || !design) return rc;
  if (rc != kCancelled && rc != kUserCancelled) FMerror(design, nullptr, rc, 1);
  leaveRun(page);
  FMrecord(design)->runState |= kRunFailed;
  return rc;
}

// The preview: the run started, the window given to the page document, the first page shown.
int preview(UIManager* design) {
  FormMgr* f = FMrecord(design);
  if (RMprogressBusy(design)) return logged(design, kBusy);
  if (int rc = openRunData(design)) {
    f->runState |= kRunFailed;
    return rc;
  }
  UIManager* page = nullptr;
  if (int rc = startRun(design, &page)) {
    closeRunData(design);
    f->runState |= kRunFailed;
    return rc;
  }
  moveWindow(design, page);
  RMrunOf(page)->runFlags |= kShown;
  // The design window leaves its design tools for those of the run.
  FMframeMessage(page, kModeSwitchMessage, 0, 0);
  if (int rc = showFirstPage(design, page)) {
    leaveRun(page);
    f->runState |= kRunFailed;
    return rc;
  }
  if (page->window) {
    FMsetTitle(page, nullptr);
    InvalidateRect(page->window, nullptr, TRUE);
  }
  return 0;
}

// A report printed from its design: its data opened and a run made for the print, every page of
// the options given (the report's print settings when none) printed (from a new run when its
// data changed under the print), the run ended and the report back in design. 0, 34080 while a
// progress window is up, 34050 without a printer, or the run's or print's error.
int printFromDesign(UIManager* design, const PrintOptions* options = nullptr) {
  FormMgr* f = FMrecord(design);
  if (RMprogressBusy(design)) return logged(design, kBusy);
  if (!prnIsPrinterAvailable()) {
    FMerror(design, nullptr, kNoPrinter, 1);
    return kCancelled;
  }
  if (int rc = openRunData(design)) return rc;
  UIManager* page = nullptr;
  if (int rc = startRun(design, &page)) {
    closeRunData(design);
    f->runState |= kRunFailed;
    return rc;
  }
  int rc = RMprintRun(page, options);
  // The data changed under the print: the run started again (34053) and is printed again.
  for (int again = 0; rc == kDataChangedOutput && again < kRestarts && RMrunDataOf(page); ++again)
    rc = RMprintRun(page, options);
  leaveRun(page);
  return rc;
}

// A report opened only for printing, printed without a window of its own for the owner (the
// desktop), then destroyed; the owner's status line is cleared and the window that had the
// keyboard focus gets it back. 0, 34080 while its progress window is up (the report stays),
// 34055 for a document that is not a report in design, or the print's error.
int iconPrint(UIManager* document, HWND owner) {
  FormMgr* f = FMrecord(document);
  if (!f) return kNotReport;
  if (RMprogressBusy(document)) return logged(document, kBusy);
  HWND focus = GetFocus();
  if (owner) docOf(document)->owner = owner;
  const int rc = isReport(f) && inDesign(f) ? printFromDesign(document) : kNotReport;
  UIOdestroy(document);
  if (owner) SendMessageA(owner, WM_SETSTATUS, 1, 0);
  if (focus && IsWindow(focus)) SetFocus(focus);
  return rc;
}

// A report written to a file (modes 3 text, 4 RTF, the others the export document type set
// before): while it runs, from its page document with the page shown kept; in design, from a
// run made for the output and ended afterwards. 0, 34080 while a progress window is up, or the
// writer's or run's error.
int fileOutput(UIManager* document, UIManager* page, int mode, const char* file) {
  FormMgr* f = FMrecord(document);
  const int type = mode == 3 ? kExportText : mode == 4 ? kExportRtf : GetExportDocType();
  char path[MAX_PATH + 1] = {};
  if (!file || !*file) return kNoFile;
  VNMfullPathname(static_cast<VNMSession*>(docOf(document)->session), const_cast<char*>(file), path);
  if (!path[0]) std::snprintf(path, sizeof path, "%s", file);
  if (RMprogressBusy(document)) return logged(document, kBusy);
  // RTF and what is converted from it write the page bands apart from the pages.
  const RMcomposeFor composeFor =
      type == kExportXml || type == kExportJsp || type == kExportNothing ? RMcomposeFor::File : RMcomposeFor::FileRtf;
  if (page) {
    UIManager* design = RMrunOf(page)->partner;
    RMrunRecord* shown = RMrunOf(page);
    // The shown run, its page cache and the page it shows stay as they are for the preview.
    const std::shared_ptr<RMrunData> kept = shown->data;
    const std::int32_t number = shown->pageNumber;
    shown->runFlags |= kFileOutput;
    if (design) RMrunOf(design)->runFlags |= kFileOutput;
    // A JSP page is written from the bands themselves, without pages.
    const bool composes = type != kExportJsp && type != kExportNothing;
    int rc = !design ? kNotBuilt : composes ? beginOutputData(design, page, composeFor) : 0;
    if (!rc && composes) rc = composeAll(design, page, false);
    if (!rc) rc = RMwriteReportFile(page, design, path, type);
    shown->data = kept;
    shown->pageNumber = number;
    shown->runFlags &= ~kFileOutput;
    if (design) RMrunOf(design)->runFlags &= ~kFileOutput;
    // The data changed under the output: the run starts again and shows its first page.
    if (design && restartable(design)) return restartAfterOutput(page);
    if (FormMgr* d = FMrecord(design)) d->runState &= ~kRunFailed;
    if (rc && rc != kCancelled) FMerror(page, nullptr, rc, 1);
    return rc;
  }
  if (!inDesign(f) || !isReport(f)) return 0;
  if (int rc = openRunData(document)) {
    f->runState |= kRunFailed;
    return rc;
  }
  if (int rc = startRun(document, &page, composeFor)) {
    closeRunData(document);
    f->runState |= kRunFailed;
    return rc;
  }
  RMrunOf(page)->runFlags |= kFileOutput;
  RMrunOf(document)->runFlags |= kFileOutput;
  int rc = RMwriteReportFile(page, document, path, type);
  // A run made for the output whose data changed under it starts again and writes the file
  // from the new run.
  for (int again = 0; rc && again < kRestarts && restartable(document); ++again)
    if (!(rc = restartRun(page))) rc = RMwriteReportFile(page, document, path, type);
  RMrunOf(document)->runFlags &= ~kFileOutput;
  if (rc && rc != kCancelled) FMerror(document, nullptr, rc, 1);
  leaveRun(page);
  return rc;
}
}  // namespace lrreportmode

using namespace lrreportmode;

RMrunData::~RMrunData() {
  composer.reset();
  delete data;
}

UIManager* RMpageDocument(UIManager* document) {
  RMrunRecord* rec = FMrecord(document) ? RMrunOf(document) : nullptr;
  if (!rec) return nullptr;
  if (rec->data) return document;
  return rec->partner && RMrunOf(rec->partner)->data ? rec->partner : nullptr;
}

std::int32_t RMreportPageValue(UIManager* design, bool count) {
  const FormMgr* f = FMrecord(design);
  if (!f || !(f->documentFlags & kFMDocReport) || (f->documentFlags & kFMDocDesign)) return -1;
  UIManager* page = RMpageDocument(design);
  RMrunData* data = page ? RMrunDataOf(page) : nullptr;
  if (!data || !data->composer) return -1;
  if (count) return data->composer->pageCount();
  const std::int32_t first = f->printFirstNumber > 0 ? f->printFirstNumber : 1;
  return RMrunOf(page)->pageNumber + first - 1;
}

RMrunData* RMrunDataOf(UIManager* page) {
  RMrunRecord* rec = FMrecord(page) ? RMrunOf(page) : nullptr;
  return rec ? rec->data.get() : nullptr;
}

bool RMshownPage(UIManager* document, std::int32_t* current, std::int32_t* count) {
  const RMrunData* run = RMrunDataOf(RMpageDocument(document));
  if (!run) return false;
  *current = run->hasShown ? run->shown.index + 1 : 1;
  *count = run->composer ? run->composer->pageCount() : 0;
  return true;
}

int RMrestartRun(UIManager* page) { return restartRun(page); }

int RMrestartAfterOutput(UIManager* page) { return restartAfterOutput(page); }

int RMiconPrint(UIManager* document, HWND owner) { return iconPrint(document, owner); }

int RMprintFromDesign(UIManager* design, const PrintOptions* options) {
  const FormMgr* f = FMrecord(design);
  if (!f || !lrreportmode::isReport(f) || !lrreportmode::inDesign(f)) return lrreportmode::kNotReport;
  return lrreportmode::printFromDesign(design, options);
}

int RMisPrintOnly(UIManager* document) {
  const FormMgr* f = FMrecord(document);
  return f && isReport(f) ? 1 : 0;
}

int RMmodeChange(UIManager* document, int mode, int goBack, const char* file) {
  (void)goBack;
  (void)file;
  FormMgr* f = FMrecord(document);
  if (!f) return lrreportmode::kNotBuilt;
  UIManager* page = RMpageDocument(document);
  switch (mode) {
    case 0:
      if (page) return lrreportmode::leaveRun(page);
      if (!lrreportmode::isReport(f) && !lrreportmode::inDesign(f)) return FMdesignMode(document);
      return 0;
    case 2:
    case 7:
      if (page || !lrreportmode::inDesign(f) || !lrreportmode::isReport(f)) return 0;
      return lrreportmode::preview(document);
    case 8: return 0;
    case 1:
      if (page) return RMprintRun(page, nullptr);
      if (!lrreportmode::inDesign(f) || !lrreportmode::isReport(f)) return 0;
      // A report printed from its design runs without a window for the print.
      return lrreportmode::printFromDesign(document);
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
    case 10:
    case 11:
    case 12: return lrreportmode::fileOutput(document, page, mode, file);
    default: return 0;
  }
}
}  // namespace layoutrt
