// Report values over report documents: attaching to a report window, printing a report (the one
// a value holds, or a file, with a printer named or with print options in a Record or a
// DynArray), previewing it, showing a report file in a window of its own, switching its preview
// on and off, its current page, publishing it to a file, and menu commands sent to its window.
//
// A Report value holds the report's design document while the report is in design, and its page
// document while it runs (the page document then has the report's window).
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/pathutil.h"
#include "coresvc/printing.h"
#include "displayint.h"
#include "kelrun/FORM/exportdoc.h"
#include "kelrun/FORM/printinfo.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/routines.h"
#include "layoutrt/formpublish.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportrun.h"
#include "layoutrt/reportscript.h"
#include "scriptargs.h"

namespace lrreportobj {
using namespace layoutrt;
using namespace layoutrt::display;
using A = kelDatum* const*;

constexpr int kRestartNoLock = 2, kBadParameter = 34840, kNoBins = 35848;
constexpr int kCapBins = 6, kCapBinNames = 12, kCapCopies = 18;

kelDisplay* valueOf(A a) {
  kelDisplay* v = kelDisplayOf(a[0]);
  if (!v) kelexec::kelTFInternalError(34818, ".\\ui\\report", __LINE__);
  return v;
}
HWND ownerWindow(const kelDisplay* v) {
  if (HWND frame = kelDisplay::frameOf(v); frame && IsWindow(frame)) return frame;
  if (HWND desktop = kelexec::kelRunDesktop()) return desktop;
  APInfo* app = AppGetInfo();
  return app ? app->hwndDesktop : nullptr;
}
[[noreturn]] void raiseCode(int code) { kelexec::kelTFError(kelMsgClass, code); }

// A report's documents: its design document and, while it runs, its page document.
struct Pair {
  UIManager* design = nullptr;
  UIManager* page = nullptr;
  bool previewing() const { return page && page->window; }
  UIManager* shown() const { return page ? page : design; }
};
Pair pairOf(UIManager* d) {
  Pair p;
  const FormMgr* f = FMrecord(d);
  if (!f || !(f->documentFlags & kFMDocReport)) return p;
  p.design = d;
  p.page = RMpageDocument(d);
  if (p.page == d)
    if (RMrunRecord* run = RMrunOf(d); run && run->partner) p.design = run->partner;
  return p;
}
// The report of an open Report value; a value that is not open logs (raise 0) or raises 34994.
Pair openReport(kelDisplay* v, int raise) {
  if (kelDisplay::checkOpen(v, raise)) return {};
  return pairOf(documentOf(v->scope));
}
void bindTo(kelDisplay* v, UIManager* document) {
  if (document) kelDisplay::bindDocument(v, handleOf(document));
}

// Arguments read as a class; false for a blank argument or one that does not convert.
bool smallArg(kelDatum* a, std::int16_t& out) {
  try {
    return lrscriptargs::convertedArg<kelInitSmallInt, kelSmallInt>(a, out);
  } catch (const kelScriptError&) {
    return false;
  }
}
bool longArg(kelDatum* a, std::int32_t& out) {
  try {
    return lrscriptargs::convertedArg<kelInitLongInt, kelLongInt>(a, out);
  } catch (const kelScriptError&) {
    return false;
  }
}
bool logicalArg(kelDatum* a, std::uint32_t& out) {
  try {
    return lrscriptargs::convertedArg<kelInitLogical, kelLogical>(a, out);
  } catch (const kelScriptError&) {
    return false;
  }
}

// The value made to hold a running report by its page document (True), or unbound (False) for
// a document that is not one.
int holdRunning(kelDisplay* v, UIManager* document, kelDatum* r) {
  const Pair p = pairOf(document);
  if (!p.page) {
    kelDisplay::clear(v);
    return 1;
  }
  bindTo(v, p.page);
  return answer(r, kelDisplay::hasDocumentWindow(v));
}

// attach(title): the display classes' attach; a document that is not a running report answers
// False and the value is unbound again. The report is held by its page document.
int attach(int n, A a, kelDatum* r) {
  kelDisplay* v = valueOf(a);
  UIManager* found = attachTitleArgument(n, a, r);
  if (!found) return 1;
  return holdRunning(v, found, r);
}

// attachDesign(var Report, var Report): the first value takes the running report the second
// holds; else it is unbound.
int attachDesign(int, A a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  kelDisplay* from = kelDisplayOf(a[1]);
  answer(r, false);
  return holdRunning(v, from && kelDisplay::isOpen(from, 0) ? documentOf(from->scope) : nullptr, r);
}

// isPrintPreview(): whether the report shows its run in its window.
int isPrintPreview(int, A a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  answer(r, false);
  return answer(r, openReport(v, 0).previewing());
}

// printPreview([preview]): preview on (0) or off (1), or switched over without an argument.
int printPreview(int n, A a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  answer(r, false);
  int wanted = -1;
  if (n > 1) {
    std::int16_t s = 0;
    if (!smallArg(a[1], s)) {
      kelScriptError e{kelMsgClass, kBadParameter};
      e.texts[0] = "Report";
      e.texts[1] = "Method";
      e.texts[2] = "printPreview";
      e.texts[3] = "preview";
      kelRaise(e);
    }
    if (s != 0 && s != 1) return 1;
    wanted = s;
  }
  const Pair p = openReport(v, 0);
  if (!p.design) return 1;
  const bool on = p.previewing();
  if ((wanted == 0 && on) || (wanted == 1 && !on)) return 1;
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  int rc = 0;
  if (on) {
    rc = RMmodeChange(p.page, 0, 0, nullptr);
    if (!rc) bindTo(v, p.design);
  } else {
    rc = RMmodeChange(p.design, 7, 0, nullptr);
    if (!rc) bindTo(v, RMpageDocument(p.design));
  }
  kelexec::kelRestoreEnv(&saved);
  return answer(r, rc == 0);
}

// print(): the report held printed with its own settings.
int printHeld(int, A a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  answer(r, false);
  const Pair p = openReport(v, 0);
  if (!p.design) return 1;
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  const int rc = RMmodeChange(p.shown(), 1, 0, nullptr);
  kelexec::kelRestoreEnv(&saved);
  return answer(r, rc == 0);
}

// The printer and its settings as they were before a print: the previous printer made current
// again when the print changed it, and the settings put back, on every way out (an error that
// unwinds the method too).
struct PrinterKept {
  HWND owner;
  PrinterSettings settings{};
  bool haveSettings = false;
  PrinterEntry previous{};
  bool changed = false;
  bool restored = false;
  explicit PrinterKept(HWND o) : owner(o) {}
  PrinterKept(const PrinterKept&) = delete;
  PrinterKept& operator=(const PrinterKept&) = delete;
  ~PrinterKept() { restore(); }
  void restore() {
    if (changed) {
      prnSetPrinter(owner, &previous);
      changed = false;
    }
    if (!restored && haveSettings) prnSetPrinterSettings(owner, &settings);
    restored = true;
  }
};

int printWithOptions(A a, kelDatum* r, bool dyn);

// print(fileName) and print(fileName, printer or restart option). A Record or a DynArray given
// in the name's place is a record of print options.
int printFile(int n, A a, kelDatum* r) {
  if (kelDatum* given = n == 2 && a[1] ? kelResolveOperand(a[1]) : nullptr) {
    if (given->classId == kelClassRecord) return printWithOptions(a, r, false);
    if (given->classId == kelClassDynArray) return printWithOptions(a, r, true);
  }
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  answer(r, false);
  std::string name;
  if (!argText(a[1], name)) return 1;
  HWND owner = ownerWindow(v);
  int restart = kRestartNoLock;
  kelDatum* choice = n > 2 && a[2] ? kelResolveOperand(a[2]) : nullptr;
  const bool printerNamed = choice && (choice->classId == kelClassString || choice->classId == kelClassMemo);
  PrinterKept kept(owner);
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  int rc = 0;
  if (printerNamed) {
    std::string printer;
    argText(choice, printer);
    PrinterEntry* list = nullptr;
    LONG count = 0;
    if ((rc = prnGetPrinterList(owner, &list, &count)) != 0) {
      kelexec::kelRestoreEnv(&saved);
      raiseCode(rc);
    }
    PrinterEntry current{};
    if ((rc = prnGetPrinterName(owner, &current)) == 0) rc = prnGetPrinterSettings(owner, &kept.settings);
    if (rc) {
      fastfree(list);
      kelexec::kelRestoreEnv(&saved);
      raiseCode(rc);
    }
    kept.haveSettings = true;
    for (LONG i = 0; i < count; ++i) {
      const PrinterEntry& e = list[i];
      if (printer != e.name && printer != e.port) continue;
      const bool isCurrent = std::strcmp(e.name, current.name) == 0 || std::strcmp(e.port, current.port) == 0;
      if (!isCurrent && prnSetPrinter(owner, &e) == 0) {
        kept.previous = current;
        kept.changed = true;
      }
      break;
    }
    fastfree(list);
  } else if (n > 2) {
    std::int16_t option = 0;
    if (!smallArg(choice, option)) {
      kelexec::kelRestoreEnv(&saved);
      return 1;
    }
    if (option < 0 || option > 4) {
      kelexec::kelRestoreEnv(&saved);
      raiseCode(kErrBadRestartOption);
    }
    restart = option;
  }
  rc = KelPrintReport(owner, name.c_str(), nullptr, restart, nullptr, nullptr, nullptr, 0);
  kept.restore();
  kelexec::kelRestoreEnv(&saved);
  if (rc) raiseCode(rc);
  return answer(r, true);
}

// The keys of the print-options forms: a Record's field of the name, or a DynArray's item of
// the key in any letter case.
struct Keys {
  kelDatum* source = nullptr;
  bool dyn = false;
  kelDatum* find(const char* key) const {
    if (!source) return nullptr;
    kelDatum* f = dyn ? kelDynFind(source, key) : kelRecordFieldByName(source, key);
    return f ? kelResolveOperand(f) : nullptr;
  }
  bool text(const char* key, std::string& out) const {
    kelDatum* f = find(key);
    return f && kelIsAssigned(f) && argText(f, out);
  }
  bool small(const char* key, std::int16_t& out) const {
    kelDatum* f = find(key);
    return f && smallArg(f, out);
  }
  bool number(const char* key, std::int32_t& out) const {
    kelDatum* f = find(key);
    return f && longArg(f, out);
  }
  bool logical(const char* key, std::uint32_t& out) const {
    kelDatum* f = find(key);
    return f && logicalArg(f, out);
  }
};

// The printer's maximum number of copies (1 when it cannot say).
LONG printerCopies(HWND owner) {
  LONG count = 0;
  if (prnEnumPrinterCaps(owner, nullptr, nullptr, &count, kCapCopies) != 0) return 1;
  return count;
}

// The bin id of a paper source by its name, or the unset marker; false when the printer's bins
// cannot be read.
bool binOf(HWND owner, const char* source, std::int32_t* bin) {
  *bin = kPrintUnset32;
  LONG ids = 0, names = 0;
  if (prnEnumPrinterCaps(owner, nullptr, nullptr, &ids, kCapBins) != 0 ||
      prnEnumPrinterCaps(owner, nullptr, nullptr, &names, kCapBinNames) != 0 || ids <= 0 || names <= 0)
    return false;
  std::string idBuffer(std::size_t(ids) * 2, '\0'), nameBuffer(std::size_t(names) * 24, '\0');
  if (prnEnumPrinterCaps(owner, nullptr, idBuffer.data(), &ids, kCapBins) != 0 ||
      prnEnumPrinterCaps(owner, nullptr, nameBuffer.data(), &names, kCapBinNames) != 0)
    return false;
  for (LONG i = 0; i < ids && i < names; ++i) {
    const std::string binName(nameBuffer.data() + i * 24, strnlen(nameBuffer.data() + i * 24, 24));
    if (strcasecmp(binName.c_str(), source) == 0) {
      std::uint16_t id = 0;
      std::memcpy(&id, idBuffer.data() + i * 2, 2);
      *bin = id;
      break;
    }
  }
  return true;
}

// print(Record) and print(DynArray): the report held, or the file named, printed with the
// options the keys give.
int printWithOptions(A a, kelDatum* r, bool dyn) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  if (v->scope && !kelDisplay::isOpen(v, 0)) kelDisplay::clear(v);
  answer(r, false);
  Keys keys;
  keys.source = a[1] ? kelResolveOperand(a[1]) : nullptr;
  keys.dyn = dyn;
  HWND owner = ownerWindow(v);
  std::string name, master, query, sql, text;
  const bool named = keys.text("name", name);
  if (keys.text("masterTable", text)) master = text;
  const bool hasQuery = keys.text("queryString", query);
  const bool hasSql = keys.text("SQLString", sql);
  std::int16_t restart = kRestartNoLock;
  if (keys.small("restartOptions", restart) && (restart < 0 || restart > 4)) raiseCode(kErrBadRestartOption);
  UIManager* document = v->scope ? documentOf(v->scope) : nullptr;
  if (!document && !named) fail(kErrCannotOpenDesign, "");

  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  PrinterKept kept(owner);
  kept.haveSettings = prnGetPrinterSettings(owner, &kept.settings) == 0;
  PrinterEntry before{};
  if (dyn) {
    if (int rc = prnGetPrinterName(owner, &before)) {
      kelexec::kelRestoreEnv(&saved);
      raiseCode(rc);
    }
  }

  ReportPrintInfo info;
  ReportPrintInfoUnset(&info);
  std::uint32_t flag = 0;
  std::int16_t s = 0;
  std::int32_t l = 0;
  if (keys.logical("useFormFeed", flag)) info.useFormFeed = flag ? 1 : 0;
  if (keys.logical("waitEachPage", flag)) info.waitEachPage = flag ? 1 : 0;
  if (keys.logical("printBackwards", flag)) info.printBackwards = flag ? 1 : 0;
  if (keys.small("panelOptions", s)) info.panelOptions = std::uint16_t(s);
  const bool copiesGiven = keys.small("nCopies", s);
  const std::int16_t copies = s;
  if (keys.number("startPage", l)) info.startPage = l;
  if (keys.number("endPage", l)) info.endPage = l;
  if (keys.number("startPageNum", l)) info.startPageNum = l;
  if (keys.small("pageIncrement", s)) info.pageIncrement = std::uint16_t(s);
  if (keys.small("scaling", s)) info.scaling = std::uint16_t(s);
  if (keys.number("xOffset", l)) info.xOffset = l;
  if (keys.number("yOffset", l)) info.yOffset = l;
  if (keys.number("xBound", l)) info.xBound = l;
  if (keys.number("yBound", l)) info.yBound = l;
  // A bound is only set from parts that are set: an unset part leaves it unset.
  std::int32_t w = 0, h = 0;
  if (keys.number("wBound", w) && info.xBound != kPrintUnset32) info.rightBound = info.xBound + w;
  if (keys.number("hBound", h) && info.yBound != kPrintUnset32) info.bottomBound = info.yBound + h;
  if (keys.number("paperWidth", l)) info.paperWidth = l;
  if (keys.number("paperHeight", l)) info.paperHeight = l;
  if (keys.small("orient", s)) info.orient = std::uint16_t(s);
  if (dyn) {
    info.collate = 1;
    if (keys.logical("showDialog", flag)) info.showDialog = flag ? 1 : 0;
    if (keys.number("scale", l)) info.scale = l;
    if (keys.text("paperSource", text)) {
      std::snprintf(info.paperSource, sizeof info.paperSource, "%.63s", text.c_str());
      if (!binOf(owner, info.paperSource, &info.paperBin)) {
        kelexec::kelRestoreEnv(&saved);
        raiseCode(kNoBins);
      }
    }
    if (keys.number("printQuality", l)) info.printQuality = l;
    if (keys.number("color", l)) info.color = l;
    if (keys.number("duplex", l)) info.duplex = l;
    if (keys.number("paperSize", l)) info.paperSize = l;
    if (keys.text("printToFile", text)) std::snprintf(info.printToFile, sizeof info.printToFile, "%s", text.c_str());
    if (keys.logical("collate", flag)) info.collate = flag ? 1 : 0;
    if (keys.text("pageRanges", text)) std::snprintf(info.pageRanges, sizeof info.pageRanges, "%s", text.c_str());
    if (keys.small("fontOption", s)) info.fontOption = std::uint16_t(s);
  }
  std::uint32_t makeCopies = 0;
  const bool engineCopies = keys.logical("makeCopies", makeCopies) && makeCopies;
  info.printerMakesCopies = engineCopies ? 0 : (printerCopies(owner) > 1 ? 1 : 0);
  if (info.printerMakesCopies) {
    info.nCopies = copiesGiven ? std::uint16_t(copies) : kPrintUnset16;
    // The printer makes the copies asked for in this run.
    if (copiesGiven && copies > 0 && kept.haveSettings) {
      PrinterSettings many = kept.settings;
      many.copies = copies;
      prnSetPrinterSettings(owner, &many);
    }
  } else {
    info.nCopies = copiesGiven ? std::uint16_t(copies) : 1;
    // The engine prints each copy: the printer makes one of each page for this run.
    if (kept.haveSettings) {
      PrinterSettings one = kept.settings;
      one.copies = 1;
      prnSetPrinterSettings(owner, &one);
    }
  }

  const char* queryText = hasSql ? sql.c_str() : hasQuery ? query.c_str() : nullptr;
  const int rc = KelPrintReport(owner, document ? nullptr : name.c_str(), document, restart, &info,
                                master.empty() ? nullptr : master.c_str(), queryText, hasSql ? 1 : 0);
  if (dyn) {
    PrinterEntry after{};
    prnGetPrinterName(owner, &after);
    const bool moved = std::strcmp(after.name, before.name) != 0 || std::strcmp(after.port, before.port) != 0;
    std::uint32_t show = 1;
    if (moved && !(keys.logical("showDialog", show) && !show)) {
      kept.previous = before;
      kept.changed = true;
    }
  }
  // The printer's settings come back however the print ended.
  kept.restore();
  kelexec::kelRestoreEnv(&saved);
  if (rc) {
    if (dyn) raiseCode(rc);
    kelexec::kelTFPass();
  }
  return answer(r, rc == 0);
}
int printRecord(int, A a, kelDatum* r) { return printWithOptions(a, r, false); }
int printDynArray(int, A a, kelDatum* r) { return printWithOptions(a, r, true); }

// view(var Report, name, restartOptions, x, y, w, h): a report file previewed in a window of its
// own.
int view(int n, A a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  answer(r, false);
  std::string name;
  std::int16_t values[5] = {};
  if (n < 7 || !argText(a[1], name)) return 1;
  for (int i = 0; i < 5; ++i)
    if (!smallArg(a[2 + i], values[i])) return 1;
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  v->left = values[1];
  v->top = values[2];
  v->width = values[3];
  v->height = values[4];
  v->style = 0x10002000;
  FMplacement at{v->style, v->left, v->top, v->width, v->height};
  UIManager* page = nullptr;
  const int rc = KelPreviewReport(ownerWindow(v), &at, name.c_str(), &page, values[0], nullptr, nullptr, 0);
  kelexec::kelRestoreEnv(&saved);
  if (rc && rc != 34053) return 1;
  if (!page) return 1;
  bindTo(v, page);
  return answer(r, kelDisplay::hasDocumentWindow(v));
}

// currentPage(): the page the report's run shows, 0 in design.
int currentPage(int, A a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  if (r) {
    kelRetype(r, kelClassSmallInt);
    kelAssignLong(r, 0);
  }
  kelDisplay::isOpen(v, 1);
  const Pair p = pairOf(documentOf(v->scope));
  std::int32_t current = 0, count = 0;
  if (p.page && RMshownPage(p.page, &current, &count) && r) kelAssignLong(r, current);
  return 1;
}

// menuAction(menuId): the command sent to the report's window.
int menuAction(int, A a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  answer(r, false);
  if (kelDisplay::checkOpen(v, 1)) return 1;
  std::int16_t id = 0;
  if (!smallArg(a[1], id)) return 1;
  UIManager* document = documentOf(v->scope);
  if (HWND window = formWindowOf(document); window && IsWindow(window))
    SendMessageA(window, WM_COMMAND, WPARAM(std::uint16_t(id)), 0);
  return answer(r, true);
}

// publishTo(fileName, format [, options]).
struct Publish {
  int format;
  const char* extension;
  int mode;  // 0: HTML
  int exportType;  // -1: not set
};
constexpr Publish kPublish[] = {{1, "rtf", 4, -1},  {2, "nwd", 5, 3},   {3, "doc", 6, 4},   {4, "sam", 9, 7},
                                {6, "txt", 3, 0},   {7, "htm", 0, -1},  {8, "htm", 0, -1},  {10, "tkw", 12, 11},
                                {11, "xls", 11, 10}, {12, "123", 10, 8}};
int publishTo(int, A a, kelDatum* r) {
  kelClearErrorStack();
  kelDisplay* v = valueOf(a);
  answer(r, false);
  std::int16_t format = 0;
  if (!smallArg(a[2], format)) return 1;
  const Publish* p = nullptr;
  for (const Publish& k : kPublish)
    if (k.format == format) p = &k;
  if (!p) return 1;
  kelDisplay::checkOpen(v, 1);
  std::string name;
  if (!argText(a[1], name) || name.empty()) return 1;
  const Pair pair = pairOf(documentOf(v->scope));
  if (!pair.page) return 1;
  auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(pair.design));
  VNMSession* session = static_cast<VNMSession*>(doc->session);
  if (!session) session = VNMgetSession(ownerWindow(v));
  char path[MAX_PATH + 1] = {};
  VNMfullPathname(session, name.data(), path);
  std::string target = path[0] ? path : name;
  if (!*GetExtension(target.c_str())) target += std::string(".") + p->extension;
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  int rc = 0;
  if (p->mode == 0) {
    // HTML 3.2 attributes for format 7, HTML 4.0 for format 8.
    rc = FMwriteAsHTMLForOKelClient(pair.page, target.c_str(), format == 8 ? 1 : 0);
  } else {
    if (p->exportType >= 0) SetExportDocType(p->exportType);
    rc = RMmodeChange(pair.page, p->mode, 1, target.c_str());
  }
  kelexec::kelRestoreEnv(&saved);
  return answer(r, rc == 0);
}

constexpr std::uint8_t Rp = kelClassReport;
const kelRoutineBinding kBindings[] = {
    {Rp, 0, "attach", attach},
    {Rp, 1, "attachDesign", attachDesign},
    {Rp, 18, "print", printHeld},
    {Rp, 19, "print", printFile},
    {Rp, 20, "print", printFile},
    {Rp, 21, "print", printRecord},
    {Rp, 22, "print", printDynArray},
    {Rp, 23, "isPrintPreview", isPrintPreview},
    {Rp, 24, "printPreview", printPreview},
    {Rp, 25, "printPreview", printPreview},
    {Rp, 26, "view", view},
    {Rp, 27, "currentPage", currentPage},
    {Rp, 49, "menuAction", menuAction},
    {Rp, 13, "publishTo", publishTo},
    {Rp, 14, "publishTo", publishTo},
};
[[gnu::constructor]] void bind() { kelAddRoutineBindings(kBindings, int(sizeof kBindings / sizeof kBindings[0])); }
}  // namespace lrreportobj
