// The designer's modeless property sheet following the selection: a form with two boxes whose
// sheet has 12 pages (the General page twelve times), and `changes` selection changes between
// the boxes (one deselected, the other selected), each shown by the sheet as the user would
// see it (the selection's notifications,
// the sheet's rebuild, its posted refreshes handled). The peer makes and destroys the same 12
// page dialogs from their template once for each change, the work a sheet that is made anew for
// every selection would do at least. Neither way paints (the sheet is hidden, the dialogs are
// never shown): the figures are the building, not the drawing.
//
// The times come from the alternating-process method (peer_run.h): each way runs in processes
// of its own, in turn, `rounds` times; a process makes the form and the sheet, then times five
// batches of `changes` and prints the fastest batch's seconds. The ratio (aim: at most 1.5) is
// the sheet's time over the dialogs' in the same round.
//
//   propsheet_bench [changes [rounds]]
//   propsheet_bench --run sheet|dialogs <changes>      one process of a way
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "coresvc/startup.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/propsheet.h"
#include "layoutrt/selection.h"
#include "peer_run.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kBatches = 5, kPages = 12, kGeneralDialog = 3100;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

bool Whole(const char* text, long least, long most, const char* what, long* out) {
  return benchpeer::wholeArgument("propsheet_bench", text, least, most, what, out);
}

void pump() {
  for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
}

// The boxes' own property-menu steps; their page list is the General page twelve times.
UIOpSlot gBoxSteps = nullptr;
int twelvePages(UIObject* o, int n, void* request) {
  const int rc = reinterpret_cast<UIOpropertyMenuOp>(gBoxSteps)(o, n, request);
  auto* r = static_cast<FMsheetRequest*>(request);
  if (n != 8 || rc || !r->header.nPages) return rc;
  auto* pages = static_cast<PROPSHEETPAGEA*>(
      std::realloc(const_cast<PROPSHEETPAGEA*>(r->header.ppsp), kPages * sizeof(PROPSHEETPAGEA)));
  if (!pages) return 33025;
  for (int i = 1; i < kPages; ++i) pages[i] = pages[0];
  r->header.ppsp = pages;
  r->header.nPages = kPages;
  return 0;
}

struct Form {
  UIManager* d = nullptr;
  UIObject* boxes[2] = {};
  bool make() {
    APinit(nullptr);
    DriftalEntry(nullptr, 0, 0, 0);
    fonInitFonts(nullptr);
    FmtInit(nullptr);
    RegisterFormObjects(nullptr);
    d = CreateDesignManager(nullptr, nullptr, 0, 1, 1, nullptr, nullptr);
    if (!d) return false;
    UIObject* page = FormPageNth(d, 1);
    for (int i = 0; i < 2; ++i) {
      UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
      UIOputName(box, i ? "Second" : "First");
      UICinsertChild(page, box, 1, nullptr, 0);
      box->left = 1440 + 2880 * i, box->top = 1440, box->width = 1440, box->height = 720;
      boxes[i] = box;
    }
    gBoxSteps = boxes[0]->cls->ops[kSlotPropertyMenu];
    boxes[0]->cls->ops[kSlotPropertyMenu] = reinterpret_cast<UIOpSlot>(twelvePages);
    return true;
  }
};

INT_PTR CALLBACK plainPage(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

int RunWay(bool sheetWay, long changes) {
  Form form;
  if (!form.make()) {
    std::fprintf(stderr, "propsheet_bench: no form\n");
    return 1;
  }
  APInfo* app = AppGetInfo();
  HINSTANCE resources = HINSTANCE(coresvc::ResourceLibrary());
  FOBSelect(form.boxes[0], 1);
  if (sheetWay) {
    if (PRSHTcreateModeless(app, form.boxes[0]) != 1) {
      std::fprintf(stderr, "propsheet_bench: the sheet did not open\n");
      return 1;
    }
    // Neither way paints: the peer's dialogs are never shown either.
    ShowWindow(PRSHTmodelessWindow(app), SW_HIDE);
    pump();
    HWND tabs = reinterpret_cast<HWND>(SendMessageA(PRSHTmodelessWindow(app), PSM_GETTABCONTROL, 0, 0));
    if (!tabs || TabCtrl_GetItemCount(tabs) != kPages) {
      std::fprintf(stderr, "propsheet_bench: the sheet has not %d pages\n", kPages);
      return 1;
    }
  }
  // The pages are child dialogs: the peer makes them in a hidden window of its own, as the
  // sheet holds its pages (without a parent they would be refused at once).
  HWND host = nullptr;
  if (!sheetWay) {
    host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    HWND probe = host ? CreateDialogParamA(resources, MAKEINTRESOURCEA(kGeneralDialog), host, plainPage, 0) : nullptr;
    if (!probe) {
      std::fprintf(stderr, "propsheet_bench: the page dialog was not made\n");
      return 1;
    }
    DestroyWindow(probe);
  }
  double best = 1e9;
  for (int b = 0; b < kBatches; ++b) {
    const auto t0 = Clock::now();
    for (long i = 0; i < changes; ++i) {
      if (sheetWay) {
        FOBSelect(form.boxes[i & 1], 0);
        FOBSelect(form.boxes[(i + 1) & 1], 1);
        pump();
      } else {
        HWND dialogs[kPages];
        for (HWND& w : dialogs) w = CreateDialogParamA(resources, MAKEINTRESOURCEA(kGeneralDialog), host, plainPage, 0);
        for (HWND w : dialogs) DestroyWindow(w);
        pump();
      }
    }
    best = std::min(best, seconds(t0, Clock::now()));
  }
  if (sheetWay) {
    char name[256] = {};
    HWND page = reinterpret_cast<HWND>(SendMessageA(PRSHTmodelessWindow(app), PSM_GETCURRENTPAGEHWND, 0, 0));
    GetDlgItemTextA(page, 3102, name, sizeof name);
    const char* expected = changes % 2 ? "Second" : "First";
    if (std::strcmp(name, expected) != 0) {
      std::fprintf(stderr, "propsheet_bench: the sheet shows \"%s\", not \"%s\"\n", name, expected);
      return 1;
    }
    PRSHTdestroyModeless(app);
  }
  if (host) DestroyWindow(host);
  UIOdestroy(form.d);
  std::printf("%.6f\n", best);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    long changes = 0;
    if (argc == 4 && (std::strcmp(argv[2], "sheet") == 0 || std::strcmp(argv[2], "dialogs") == 0))
      return Whole(argv[3], 1, 1000000, "changes", &changes) ? RunWay(std::strcmp(argv[2], "sheet") == 0, changes) : 2;
    std::fprintf(stderr, "usage: propsheet_bench --run sheet|dialogs <changes>\n");
    return 2;
  }
  long changes = 1000, rounds = 7;
  if (argc > 3 || (argc > 1 && !Whole(argv[1], 1, 1000000, "changes", &changes)) ||
      (argc > 2 && !Whole(argv[2], 1, 1000, "rounds", &rounds))) {
    std::fprintf(stderr, "usage: propsheet_bench [changes [rounds]]\n");
    return 2;
  }
  std::printf("%ld selection changes with a modeless sheet of %d pages, beside making and destroying %d page dialogs "
              "for each; fastest of %d batches a process, %ld alternating rounds\n",
              changes, kPages, kPages, kBatches, rounds);
  const std::string self = benchpeer::selfPath(), count = std::to_string(changes);
  const benchpeer::Alternation a =
      benchpeer::alternate({{self, "--run", "sheet", count}, {self, "--run", "dialogs", count}}, int(rounds));
  if (a.times[0].runs == 0 || a.times[1].runs == 0) {
    std::fprintf(stderr, "propsheet_bench: the sheet or the dialogs did not run\n");
    return 1;
  }
  benchpeer::printAlternation(a, {"modeless sheet", "12 dialogs made and destroyed"});
  std::printf("  a selection change %.3f ms, 12 dialogs %.3f ms; ratio %.2f (%.2f to %.2f; aim: at most 1.5, %s)\n",
              a.times[0].median / double(changes) * 1e3, a.times[1].median / double(changes) * 1e3,
              a.ratios[1].median, a.ratios[1].low, a.ratios[1].high, a.ratios[1].median <= 1.5 ? "met" : "not met");
  return 0;
}
