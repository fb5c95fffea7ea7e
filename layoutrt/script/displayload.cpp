// Opening design documents for the script run time and the experts: the document created from
// its file, then opened in design mode, in run mode or as a dialog (KelLoadDisplay); a form
// opened from a file in run mode (LoadFormFromEXE); the "cannot be edited" message.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "coresvc/appinfo.h"
#include "internal.h"
#include "layoutrt/designwin.h"
#include "layoutrt/display.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/runmode.h"
#include "objsvc/objsvc.h"

namespace lrdisplayload {
constexpr std::uint32_t kScriptLoaded = 0x10;  // run state: a script opened the document
constexpr std::uint32_t kHiddenWindow = 0x4000;

// The document a handle still designates, or null once it is gone.
UIManager* alive(std::uint32_t handle) {
  UIObject* o = handle ? UIOfromHandle(handle) : nullptr;
  return o && (o->objectFlags & kUIOManager) && FMrecord(o) ? static_cast<UIManager*>(o) : nullptr;
}
// The frame of a document opened in a desktop without a document area: a plain child window of
// the desktop whose work area is the document's window; the document ends with it.
constexpr char kFrameClass[] = "VR-ScriptRun";
constexpr int kWorkArea = 1;
LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (HWND work = GetDlgItem(window, kWorkArea)) MoveWindow(work, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      break;
    case WM_DESTROY:
      if (HWND work = GetDlgItem(window, kWorkArea)) SendMessageA(work, WM_COMMAND, 7522, 0);
      break;
    case WM_PARENTNOTIFY:
      if (LOWORD(wParam) == WM_DESTROY && HIWORD(wParam) == kWorkArea) PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Whether the desktop has a document area of its own (an MDI client); a program that embeds the
// forms engine has none.
bool hasDocumentArea(HWND desktop) {
  HWND client = desktop ? reinterpret_cast<HWND>(SendMessageA(desktop, WM_GETMDICLIENT, 0, 0)) : nullptr;
  char cls[32] = {};
  if (client) GetClassNameA(client, cls, int(sizeof cls));
  return client && strcasecmp(cls, "MDIClient") == 0;
}

// Run mode in the desktop's document area. A desktop without a document area of its own gets
// the document in a frame of its own.
HWND openRun(HWND desktop, UIManager* document, const FMplacement* at) {
  if (hasDocumentArea(desktop)) return DSGNopenRun(desktop, document, at);
  const FormMgr* f = FMrecord(document);
  if (f && (f->documentFlags & kFMDocDialog)) return FMopenAsDialog(document, nullptr);
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = frameProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kFrameClass;
    return RegisterClassA(&wc) != 0;
  }();
  RECT r{};
  GetClientRect(desktop, &r);
  HWND frame = registered ? CreateWindowExA(0, kFrameClass, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, r.right, r.bottom,
                                            desktop, nullptr, nullptr, nullptr)
                          : nullptr;
  if (!frame) return CreateFormMgrWindow(desktop, nullptr, 1, document, 0, at);
  HWND work = CreateFormMgrWindow(frame, nullptr, kWorkArea, document, 0, nullptr);
  if (!work) {
    DestroyWindow(frame);
    return nullptr;
  }
  if (IsWindowVisible(work)) ShowWindow(frame, SW_SHOW);
  return frame;
}
}  // namespace lrdisplayload

using namespace layoutrt;

void CantEditMessage(HWND window, int kind) {
  char name[80] = {};
  if (kind == DOCKIND_FORM || kind == DOCKIND_REPORT || kind == DOCKIND_LIBRARY)
    FMgetObjectClassNameFromType(kind, name, int(sizeof name));
  else
    loadText(kind == DOCKIND_SCRIPT ? 7004 : 7021, name, int(sizeof name));
  char format[256] = {};
  loadText(7022, format, int(sizeof format));
  char text[400] = {};
  std::snprintf(text, sizeof text, format[0] ? format : "%s", name);
  MessageBoxA(window, text, nullptr, MB_OK);
}

int DSGNisRunOnly(HWND desktop) {
  LONG design = 0;
  if (!desktop || SendMessageA(desktop, WM_GETDESKINFOLEN, DESKINFO_DESIGN, 0) != LRESULT(sizeof design)) return 1;
  if (SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_DESIGN, reinterpret_cast<LPARAM>(&design)) != LRESULT(sizeof design))
    return 1;
  return design == 1 ? 0 : 1;
}

HWND DSGNopenDesign(HWND desktop, UIManager* document, const FMplacement* placement) {
  if (!document) return nullptr;
  const auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  if ((d->documentFlags & kFMDelivered) || DSGNisRunOnly(desktop)) {
    CantEditMessage(desktop, int(d->documentType));
    UIOdestroy(document);
    return nullptr;
  }
  // A desktop with a document area gets a design window; a program that embeds the forms engine
  // (no document area) has the document's window in it.
  if (lrdisplayload::hasDocumentArea(desktop)) return CreateDsgnCtn(desktop, document, 2, placement);
  return CreateFormMgrWindow(desktop, nullptr, 1, document, 2, placement);
}

UIManager* KelLoadDisplay(HWND desktop, int mode, const char* fileName, int kind, const FMplacement* placement,
                          const char* tableName, const char* extraText, int extraFlag) {
  if (extraText || (tableName && !*tableName)) tableName = nullptr;
  UIManager* document = CreateDesignManager(desktop, fileName, 0, kind, kind, nullptr, nullptr);
  FormMgr* f = FMrecord(document);
  if (!f) return nullptr;
  // The master table the document is opened with takes the place of its saved one.
  if (tableName && FMuseDataModelTable(document, tableName) != 0) {
    UIOdestroy(document);
    return nullptr;
  }
  if (extraText) {
    // Not built: the main form object's query or SQL text (the data model's query binding,
    // state bit 0x4000 for SQL, 8 for a query, option bit 0x10).
    (void)extraFlag;
  }
  f->runState |= lrdisplayload::kScriptLoaded;
  f->run.runFlags |= kFDMLoadedByScript;
  FMplacement at = placement ? *placement
                             : FMplacement{kLoadDisplayDefaultStyle, std::int32_t(CW_USEDEFAULT),
                                           std::int32_t(CW_USEDEFAULT), std::int32_t(CW_USEDEFAULT),
                                           std::int32_t(CW_USEDEFAULT)};
  const std::uint32_t handle = UIOhandle(document);
  // A print-only report is shown in its report window (mode 1) or printed at once, without a
  // window (mode 3).
  const bool report = RMisPrintOnly(document) != 0;
  switch (mode) {
    case kLoadDisplayRun:
      if (report) {
        if (lrdisplayload::hasDocumentArea(desktop))
          DSGNopenView(desktop, document, &at);
        else
          lrdisplayload::openRun(desktop, document, &at);
        break;
      }
      if (kind == DOCKIND_LIBRARY) {
        // A library runs hidden; Not built: the toolbar option it clears (the run toolbar).
        f->windowState |= lrdisplayload::kHiddenWindow;
      }
      lrdisplayload::openRun(desktop, document, &at);
      break;
    case kLoadDisplayDesign: DSGNopenDesign(desktop, document, &at); break;
    case kLoadDisplayRunDirect:
      if (report)
        RMiconPrint(document, desktop);
      else
        lrdisplayload::openRun(desktop, document, &at);
      break;
    default: break;
  }
  UIManager* opened = lrdisplayload::alive(handle);
  // A report out of design runs in its report window over its page document, which the script
  // gets.
  if (report && opened && !(FMrecord(opened)->documentFlags & kFMDocDesign))
    if (UIManager* page = RMpageDocument(opened)) return page;
  return opened;
}

int LoadFormFromEXE(HWND desktop, const char* name) {
  UIManager* document = CreateDesignManager(desktop, name, 3, 1, 1, nullptr, nullptr);
  if (!document) return 0;
  return DSGNopenRun(desktop, document, nullptr) ? 1 : 0;
}
