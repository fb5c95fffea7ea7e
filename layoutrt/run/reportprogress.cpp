// The progress window of a report run ("Preparing ..." with its Cancel button), the cancel check
// that long runs make between their steps, the warnings shown once per run, and the page status
// text. A run's own words (its partner, progress window, run flags and once-per-run warnings)
// are kept here by document.
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "coresvc/tablelink.h"
#include "internal.h"
#include "layoutrt/band.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportrun.h"

namespace layoutrt {
namespace lrprogress {
constexpr int kProgressDialog = 28004, kTextControl = 220, kStatusControl = 218;
constexpr UINT kPoll = 1724;
constexpr std::uint32_t kPollEvery = 20;  // milliseconds between two looks at the queue
constexpr char kStateProp[] = "S", kDocumentProp[] = "l";  // state, document
constexpr std::uintptr_t kRunning = 1, kCancelAsked = 2;
constexpr WPARAM kStatusArea = 257;

struct Entry {
  std::uint32_t handle;
  RMrunRecord run;
};
// A list: the record of a document stays where it is while others come and go.
std::list<Entry>& entries() {
  static std::list<Entry> v;
  return v;
}
int gMode = 0;
HWND gFocusBefore = nullptr;  // where the keys went before the progress window came up

std::string text(unsigned id) {
  char t[512] = {};
  loadText(id, t, sizeof t);
  return t;
}
// The report's name for the caption: its title, its file name, the master's name when the data
// model is one table, or its object name.
std::string reportName(UIManager* d, bool shortName) {
  FormMgr* f = FMrecord(d);
  auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(d));
  if (f && f->title && *f->title) return f->title;
  if (doc->fileName && *doc->fileName) {
    std::string name = doc->fileName;
    const std::size_t first = name.find('\\'), last = name.rfind('\\');
    if (shortName && first != std::string::npos && last != first)
      name = name.substr(0, first) + "\\...\\" + name.substr(last + 1);
    return name;
  }
  if (f && f->dataModel && !f->dataModel->firstOneToOne && !f->dataModel->firstOneToMany && f->dataModel->tableName)
    return f->dataModel->tableName;
  char name[256] = {};
  UIOgetName(d, name);
  return name;
}

void forgetWindow(HWND dialog) {
  for (Entry& e : entries())
    if (e.run.progress == dialog) e.run.progress = nullptr;
}

INT_PTR CALLBACK progressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* d = reinterpret_cast<UIManager*>(lParam);
      SetPropA(dialog, kStateProp, reinterpret_cast<HANDLE>(kRunning));
      SetWindowTextA(dialog, reportName(d, false).c_str());
      char line[600] = {};
      std::snprintf(line, sizeof line, text(gMode == 1 ? 28238 : 28168).c_str(), reportName(d, true).c_str());
      SetDlgItemTextA(dialog, kTextControl, line);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) != IDCANCEL) return FALSE;
      if (gMode == 1 &&
          MessageBoxA(dialog, text(28976).c_str(), text(28116).c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return TRUE;
      SetPropA(dialog, kStateProp, reinterpret_cast<HANDLE>(kCancelAsked));
      MessageBeep(0);
      return TRUE;
    case kPoll: {
      // The dialog's own messages, so that its Cancel button answers during a long run.
      MSG m;
      for (int guard = 0; guard < 10000 && reinterpret_cast<std::uintptr_t>(GetPropA(dialog, kStateProp)) == kRunning;
           ++guard) {
        HWND from = nullptr;
        if (PeekMessageA(&m, dialog, 0, 0, PM_REMOVE))
          from = dialog;
        else
          for (HWND c = GetWindow(dialog, GW_CHILD); c && !from; c = GetWindow(c, GW_HWNDNEXT))
            if (PeekMessageA(&m, c, 0, 0, PM_REMOVE)) from = c;
        if (!from) break;
        if (!IsDialogMessageA(dialog, &m)) {
          TranslateMessage(&m);
          DispatchMessageA(&m);
        }
      }
      if (reinterpret_cast<std::uintptr_t>(GetPropA(dialog, kStateProp)) != kRunning)
        if (FormMgr* f = FMrecord(reinterpret_cast<UIManager*>(lParam))) f->runState |= 0x4000;
      return TRUE;
    }
    case WM_CLOSE:
      if (gMode != 1) DestroyWindow(dialog);
      return TRUE;
    case WM_DESTROY:
      RemovePropA(dialog, kStateProp);
      forgetWindow(dialog);
      RemovePropA(dialog, kDocumentProp);
      return FALSE;
    default: return FALSE;
  }
}
}  // namespace lrprogress

using namespace lrprogress;

RMrunRecord* RMrunOf(UIManager* document) {
  if (!document) return nullptr;
  const std::uint32_t handle = UIOhandle(document);
  auto& v = entries();
  for (auto it = v.begin(); it != v.end();) {
    if (!UIOfromHandle(it->handle)) {
      it = v.erase(it);  // its document is gone
      continue;
    }
    if (it->handle == handle) return &it->run;
    ++it;
  }
  v.push_back(Entry{handle, RMrunRecord{}});
  return &v.back().run;
}

HWND RMshowProgress(UIManager* document, int mode) {
  RMrunRecord* run = RMrunOf(document);
  if (!run) return nullptr;
  if (run->progress && IsWindow(run->progress)) return run->progress;
  gMode = mode;
  gFocusBefore = GetFocus();
  HWND dialog = APcreateDialogParamA(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(kProgressDialog), document->window,
                                     progressProc, reinterpret_cast<LPARAM>(document));
  if (!dialog) return nullptr;
  run->progress = dialog;
  run->lastPoll = 0;
  if (RMrunRecord* partner = run->partner ? RMrunOf(run->partner) : nullptr) {
    partner->progress = dialog;
    partner->lastPoll = 0;
  }
  ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);
  SetPropA(dialog, kDocumentProp, document);
  return dialog;
}

void RMremoveProgress(UIManager* document) {
  RMrunRecord* run = RMrunOf(document);
  if (!run || !run->progress || !IsWindow(run->progress)) {
    if (run) run->progress = nullptr;
    return;
  }
  DestroyWindow(run->progress);
  run->progress = nullptr;
  if (RMrunRecord* partner = run->partner ? RMrunOf(run->partner) : nullptr) partner->progress = nullptr;
  // The page status goes back to the status line.
  RMshowShownPageStatus(document);
  // The keys go back where they went before the window came up.
  HWND focus = gFocusBefore;
  gFocusBefore = nullptr;
  if (focus && IsWindow(focus) && GetFocus() != focus) SetFocus(focus);
}

int RMprogressBusy(UIManager* document) {
  RMrunRecord* run = RMrunOf(document);
  return run && run->progress && IsWindow(run->progress) ? 34080 : 0;
}

int checkForCancel(UIManager* document) {
  RMrunRecord* run = RMrunOf(document);
  if (run && run->progress && IsWindow(run->progress)) {
    // A run checks between every two records: the window's queue is looked at no more often
    // than a person can press a key, but a Cancel already taken stops the run at once.
    const std::uint32_t now = GetTickCount();
    if (!run->lastPoll || now - run->lastPoll >= kPollEvery) {
      run->lastPoll = now ? now : 1;
      SendMessageA(run->progress, kPoll, 0, reinterpret_cast<LPARAM>(document));
    } else if (reinterpret_cast<std::uintptr_t>(GetPropA(run->progress, kStateProp)) != kRunning) {
      if (FormMgr* f = FMrecord(document)) f->runState |= 0x4000;
    }
  }
  const FormMgr* f = FMrecord(document);
  return (f && (f->runState & 0x4000)) || (run && (run->runFlags & 0x80)) ? 0 : 1;
}

void RMstartWarnings(UIManager* document) {
  if (RMrunRecord* run = RMrunOf(document)) run->printOnce = 7;
}

int PrintError(UIManager* document, int, int beep, int id) {
  RMrunRecord* run = RMrunOf(document);
  if (!run) return checkForCancel(document);
  bool allowed = false;
  switch (id) {
    case 28115:
      allowed = run->printOnce & 0x1;
      if (allowed) run->printOnce &= ~0x3u;
      break;
    case 28117:
      allowed = run->printOnce & 0x2;
      if (allowed) run->printOnce &= ~0x2u;
      break;
    case 28130:
      allowed = run->printOnce & 0x3;
      if (allowed) run->printOnce = 0;
      break;
    default: break;
  }
  if (!allowed) return checkForCancel(document);
  const std::string message = text(unsigned(id));
  if (HWND desktop = document->window ? GetDesktop(document->window) : AppGetInfo() ? AppGetInfo()->hwndDesktop : nullptr)
    SendMessageA(desktop, WM_SETSTATUS, kStatusArea, LPARAM(message.c_str()));
  run->runFlags |= 0x1000;
  if (beep) MessageBeep(0);
  return checkForCancel(document);
}

void RMshowPageStatus(UIManager* document, std::int32_t page, std::int32_t pageCount) {
  RMrunRecord* run = RMrunOf(document);
  char line[128] = {};
  if (pageCount == 0 || (run && (run->runFlags & 0x10000)))
    std::snprintf(line, sizeof line, text(28272).c_str(), int(page));
  else
    std::snprintf(line, sizeof line, text(28273).c_str(), long(page), long(pageCount));
  if (run && run->progress && IsWindow(run->progress)) {
    SetDlgItemTextA(run->progress, kStatusControl, line);
    return;
  }
  if (run && (run->runFlags & 0x1000)) return;
  if (HWND desktop = document->window ? GetDesktop(document->window) : AppGetInfo() ? AppGetInfo()->hwndDesktop : nullptr)
    SendMessageA(desktop, WM_SETSTATUS, kStatusArea, LPARAM(line));
}
}  // namespace layoutrt
