// The document's windows: a window sized to its form and made a dialog when asked, the dialog of
// the script run time, the end of a modal wait, resizing after a change, the rulers' messages,
// the toolbar's controls from the settings, and the return to design mode after a run.
#include <cstring>
#include <string>
#include <vector>

#include "layoutrt/designbars.h"
#include "coresvc/apputil.h"
#include "coresvc/errstack.h"
#include "coresvc/forms.h"
#include "coresvc/formwords.h"
#include "docfixture.h"
#include "layoutrt/display.h"
#include "layoutrt/runmode.h"
#include "win32/registry.h"

namespace windows_test {

// A window class that records what it is sent.
struct Heard {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::string text;  // for 7007: the text lParam points at
};
std::vector<Heard> gHeard;
LRESULT CALLBACK listener(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER) {
    gHeard.push_back({message, wParam, lParam, message == 7007 && lParam ? reinterpret_cast<const char*>(lParam) : ""});
    return 55;
  }
  if (message == WM_COMMAND) gHeard.push_back({message, wParam, lParam, ""});
  return DefWindowProcA(window, message, wParam, lParam);
}

class Windows : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = listener;
    wc.cbWndExtra = FORM_WINDOW_EXTRA;
    wc.lpszClassName = "LayoutrtListener";
    RegisterClassA(&wc);
    gHeard.clear();
  }
  void TearDown() override {
    for (HWND w : windows)
      if (IsWindow(w)) DestroyWindow(w);
    DocFileBase::TearDown();
    UnregisterClassA("LayoutrtListener", nullptr);
  }
  HWND listening(int w = 400, int h = 400, DWORD style = WS_POPUP | WS_VISIBLE) {
    HWND window = CreateWindowExA(0, "LayoutrtListener", "", style, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
    windows.push_back(window);
    return window;
  }
  // A new form whose one page is the given size in twips.
  UIManager* form(std::int32_t w, std::int32_t h) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    docs.push_back(d);
    LongRect r{0, 0, w, h};
    UIop<UICsetChildBoundsOp>(d, kSlotSetChildBounds)(d, FormPageNth(d, 1), &r);
    d->scrollFlags &= ~0x3Cu;
    return d;
  }
  static RECT rectOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }
  std::vector<HWND> windows;
};

TEST_F(Windows, AWindowIsSizedToItsFormUnlessPlacedOrHidden) {
  HWND frame = listening(600, 600);
  // Sized to the form: what the sizing computes for the same placement and parent.
  UIManager* d = form(1440, 720);
  FMplacement expected{0x2000, std::int32_t(CW_USEDEFAULT), std::int32_t(CW_USEDEFAULT), std::int32_t(CW_USEDEFAULT),
                       std::int32_t(CW_USEDEFAULT)};
  FMwinSizeAndStyle(d, &expected, frame, 0);
  HWND window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr);
  ASSERT_TRUE(window);
  RECT r = rectOf(window);
  EXPECT_EQ(expected.width, r.right - r.left);
  EXPECT_EQ(expected.height, r.bottom - r.top);
  EXPECT_LT(r.right - r.left, 600);
  EXPECT_EQ(0, GetWindowLongPtrA(window, FORM_WORD_MODAL)) << "no modal record";
  // A form that does not size to fit fills its parent.
  UIManager* fill = form(1440, 720);
  FMrecord(fill)->documentFlags &= ~kFMDocSizeToFit;
  HWND big = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 2, fill, 2, nullptr);
  ASSERT_TRUE(big);
  RECT b = rectOf(big);
  EXPECT_EQ(600, b.right - b.left);
  // A form that opens hidden: not shown, disabled.
  UIManager* hidden = form(1440, 720);
  FMrecord(hidden)->windowState |= 0x4000;
  HWND h = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 3, hidden, 0x20, nullptr);
  ASSERT_TRUE(h);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_FALSE(IsWindowEnabled(h));
  // A dialog form asked to open as a dialog gets a pop-up window of its own.
  UIManager* dialog = form(1440, 720);
  FMrecord(dialog)->documentFlags |= kFMDocDialog;
  FMrecord(dialog)->windowStyle = WS_CAPTION;
  HWND popup = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 4, dialog, 1 | 0x20, nullptr);
  ASSERT_TRUE(popup);
  windows.push_back(popup);
  EXPECT_EQ(std::uint32_t(WS_POPUP), std::uint32_t(GetWindowLongA(popup, GWL_STYLE)) & WS_POPUP);
  EXPECT_NE(frame, GetParent(popup));
  // ... but a report never is one.
  UIManager* report = CreateDesignManager(desk->window(), nullptr, 0, 2, 2, nullptr, nullptr);
  docs.push_back(report);
  FMrecord(report)->documentFlags |= kFMDocDialog;
  HWND child = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 5, report, 1 | 0x20, nullptr);
  ASSERT_TRUE(child);
  EXPECT_EQ(std::uint32_t(WS_CHILD), std::uint32_t(GetWindowLongA(child, GWL_STYLE)) & WS_CHILD);
}

TEST_F(Windows, AnOpenWindowIsResizedAfterItsFormGrew) {
  HWND frame = listening(800, 800);
  UIManager* d = form(1440, 720);
  FormMgr* f = FMrecord(d);
  f->windowState |= 0x200;  // a top-level window: it is its own frame
  FMplacement at{0x2000, 30, 40, std::int32_t(CW_USEDEFAULT), std::int32_t(CW_USEDEFAULT)};
  HWND window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, &at);
  ASSERT_TRUE(window);
  ASSERT_EQ(window, f->frame);
  const RECT before = rectOf(window);
  LongRect wider{0, 0, 2880, 1440};
  UIop<UICsetChildBoundsOp>(d, kSlotSetChildBounds)(d, FormPageNth(d, 1), &wider);
  ResizeDocumentWindow(d);
  const RECT after = rectOf(window);
  EXPECT_EQ(before.left, after.left) << "the position stays";
  EXPECT_EQ(before.top, after.top);
  EXPECT_EQ(96, (after.right - after.left) - (before.right - before.left)) << "one inch wider at 96 pixels an inch";
  EXPECT_EQ(48, (after.bottom - after.top) - (before.bottom - before.top));
}

TEST_F(Windows, TheEndOfAModalWaitTellsTheWaiterAndFreesTheRecord) {
  UIManager* d = form(1440, 720);
  FormMgr* f = FMrecord(d);
  f->windowState |= 0x1000;
  f->windowStyle = WS_CAPTION | 0x2;  // modal
  f->run.runFlags |= 0x100;           // the test waits itself: no modal loop
  EXPECT_EQ(nullptr, FMopenAsDialog(d, nullptr)) << "a modal dialog answers null";
  HWND dialog = d->window;
  ASSERT_TRUE(IsWindow(dialog));
  windows.push_back(dialog);
  KelExitModal(d);  // no record: nothing happens
  HWND waiter = listening(10, 10, WS_POPUP);
  HWND opener = listening(10, 10, WS_POPUP);
  auto* outer = static_cast<FMmodalRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(FMmodalRecord)));
  outer->opener = desk->window();
  SetWindowLongPtrA(opener, FORM_WORD_MODAL, reinterpret_cast<LONG_PTR>(outer));
  auto* record = static_cast<FMmodalRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(FMmodalRecord)));
  record->opener = opener;
  record->waiting = waiter;
  SetWindowLongPtrA(dialog, FORM_WORD_MODAL, reinterpret_cast<LONG_PTR>(record));
  gHeard.clear();
  KelExitModal(d);
  ASSERT_EQ(1u, gHeard.size());
  EXPECT_EQ(7372u, gHeard[0].message);
  EXPECT_EQ(reinterpret_cast<WPARAM>(dialog), gHeard[0].wParam);
  EXPECT_EQ(0, GetWindowLongPtrA(dialog, FORM_WORD_MODAL));
  EXPECT_EQ(nullptr, outer->opener) << "the opener's own record loses its first word";
  SetWindowLongPtrA(opener, FORM_WORD_MODAL, 0);
  HeapFree(GetProcessHeap(), 0, outer);
}

// A window that destroys another when it is asked to (the message is posted to it).
constexpr UINT kDestroyPlease = WM_USER + 77;
LRESULT CALLBACK destroyer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDestroyPlease) {
    DestroyWindow(reinterpret_cast<HWND>(wParam));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Windows, AModalWaitEndedByTheDestroyedFormReenablesOnlyWhatItDisabled) {
  UIManager* d = form(1440, 720);
  FormMgr* f = FMrecord(d);
  f->windowState |= 0x1000;
  f->windowStyle = WS_CAPTION | 0x2;
  f->run.runFlags |= 0x100;  // the test runs the wait itself
  EXPECT_EQ(nullptr, FMopenAsDialog(d, nullptr));
  HWND dialog = d->window;
  ASSERT_TRUE(IsWindow(dialog));
  windows.push_back(dialog);
  // Another form that was enabled, one that was disabled for its own reasons, and the desktop.
  HWND enabled = listening(10, 10, WS_POPUP);
  HWND disabled = listening(10, 10, WS_POPUP);
  EnableWindow(disabled, FALSE);
  APformRegister(nullptr, enabled);
  APformRegister(nullptr, disabled);
  WNDCLASSA wc{};
  wc.lpfnWndProc = destroyer;
  wc.lpszClassName = "LayoutrtDestroyer";
  RegisterClassA(&wc);
  HWND killer = CreateWindowExA(0, "LayoutrtDestroyer", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  windows.push_back(killer);
  PostMessageA(killer, kDestroyPlease, WPARAM(dialog), 0);
  FDMmodalDialogWait(d, 1);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowEnabled(enabled));
  EXPECT_FALSE(IsWindowEnabled(disabled)) << "disabled before the wait, it stays so";
  EXPECT_TRUE(IsWindowEnabled(desk->window()));
  EXPECT_EQ(nullptr, f->run.disabledWindows);
  APformUnregister(nullptr, enabled);
  APformUnregister(nullptr, disabled);
  UnregisterClassA("LayoutrtDestroyer", nullptr);
}

TEST_F(Windows, EachWordOfAFormWindowHoldsOneRecord) {
  HWND frame = listening(400, 400);
  UIManager* d = form(1440, 720);
  docs.pop_back();  // destroyed here
  HWND window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr);
  ASSERT_TRUE(window);
  // The document word holds the whole manager, where the desktop's services look for it.
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(d), GetWindowLongPtrA(window, FORM_WORD_RECORD));
  // A wait record and a modal record hang beside it and leave it whole.
  kelWaitRecord* wait = kelMakeWaitRecord(window);
  ASSERT_TRUE(wait);
  wait->waitedWindow = 0x1234;
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(wait), GetWindowLongPtrA(window, FORM_WORD_WAIT));
  auto* modal = static_cast<FMmodalRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(FMmodalRecord)));
  SetWindowLongPtrA(window, FORM_WORD_MODAL, reinterpret_cast<LONG_PTR>(modal));
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(modal), GetWindowLongPtrA(window, FORM_WORD_MODAL));
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(d), GetWindowLongPtrA(window, FORM_WORD_RECORD));
  EXPECT_EQ(wait, kelWaitRecordOf(window));
  // The attached form below is the wait record's fifth field, as the desktop's teardown reads it.
  EXPECT_EQ(0x1234, reinterpret_cast<const LONG*>(GetWindowLongPtrA(window, FORM_WORD_WAIT))[4]);
  // The document goes: its manager frees the modal block left behind; the wait record is not its.
  UIOdestroy(d);
  EXPECT_EQ(0, GetWindowLongPtrA(window, FORM_WORD_RECORD));
  EXPECT_EQ(0, GetWindowLongPtrA(window, FORM_WORD_MODAL));
  EXPECT_EQ(wait, kelWaitRecordOf(window));
  EXPECT_EQ(0x1234u, wait->waitedWindow);
  kelFreeWaitRecord(window);
  EXPECT_EQ(0, GetWindowLongPtrA(window, FORM_WORD_WAIT));
}

TEST_F(Windows, TheScriptRunTimesDialogIsNeverModalHere) {
  // A saved form whose dialog style asks for a modal frame.
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "layoutrt_kdialog.fsl";
  UIManager* d = form(1440, 720);
  FMsetDocumentPath(d, path.c_str(), path.c_str());
  reinterpret_cast<FormDocument*>(d)->documentType = 1;
  ASSERT_EQ(1, SaveDesign(d, 0)) << lastMessage();
  scratch.push_back(path);
  const FMplacement at{WS_CAPTION | 0x2, std::int32_t(CW_USEDEFAULT), std::int32_t(CW_USEDEFAULT),
                       std::int32_t(CW_USEDEFAULT), std::int32_t(CW_USEDEFAULT)};
  EXPECT_EQ(nullptr, KelLoadDialog(desk->window(), path.c_str(), nullptr, nullptr, nullptr, 0)) << "needs a placement";
  UIManager* dialog = KelLoadDialog(desk->window(), path.c_str(), &at, nullptr, nullptr, 0);
  ASSERT_TRUE(dialog) << lastMessage();
  docs.push_back(dialog);
  windows.push_back(dialog->window);
  FormMgr* f = FMrecord(dialog);
  EXPECT_EQ(0x10u, f->runState & 0x10);
  EXPECT_EQ(0u, f->state & kFMStModified);
  EXPECT_EQ(std::uint32_t(WS_CAPTION | 0x2), f->windowStyle & (WS_CAPTION | 0x2));
  EXPECT_EQ(std::uint32_t(WS_POPUP), std::uint32_t(GetWindowLongA(dialog->window, GWL_STYLE)) & WS_POPUP);
  EXPECT_TRUE(IsWindowVisible(dialog->window));
  EXPECT_EQ(nullptr, KelLoadDialog(desk->window(), (std::string(temp) + "layoutrt_absent.fsl").c_str(), &at, nullptr,
                                   nullptr, 0));
  ClearErrorStack(app);
}

TEST_F(Windows, RulerOriginAndTheFramesMessages) {
  UIManager* d = form(1440, 720);
  FormMgr* f = FMrecord(d);
  HWND frame = listening();
  // Both rulers of the frame: the origin reaches each as its new zero, which repaints it.
  auto ruler = [&](int id, DWORD style) {
    return CreateWindowExA(0, QueryClassName(kRulerClass), nullptr, WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 30,
                           frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  HWND across = ruler(kDesignHorzRulerId, 0), down = ruler(kDesignVertRulerId, 1);
  ASSERT_TRUE(across && down);
  f->frame = frame;
  f->rulers[0] = across;
  f->rulers[1] = down;
  d->managerFlags &= ~kUIMgrNoWindow;
  auto repainting = [&](HWND w) { return GetUpdateRect(w, nullptr, FALSE) != 0; };
  ValidateRect(across, nullptr);
  ValidateRect(down, nullptr);
  gHeard.clear();
  EXPECT_EQ(1, FMsetRulerOrigin(d, 100, 200, 0));
  EXPECT_TRUE(repainting(across) && repainting(down));
  ValidateRect(across, nullptr);
  ValidateRect(down, nullptr);
  EXPECT_EQ(0, FMsetRulerOrigin(d, 100, 200, 0)) << "unchanged";
  EXPECT_FALSE(repainting(across) || repainting(down));
  EXPECT_TRUE(gHeard.empty()) << "the rulers' requests do not go to the frame";
  EXPECT_EQ(0, FMframeMessage(d, 7000, 1, 2));
  EXPECT_EQ(55, FMframeMessage(d, 7011, 0, 0)) << "the frame's answer";
  d->managerFlags |= 0x4;  // the document does not own its window
  gHeard.clear();
  EXPECT_EQ(1, FMframeMessage(d, 7000, 0, 0));
  EXPECT_TRUE(gHeard.empty());
  f->rulers[0] = f->rulers[1] = nullptr;
}

TEST_F(Windows, TheToolbarsControlsComeFromTheSettings) {
  const char* key = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Toolbars\\Objects";
  UIManager* d = form(1440, 720);
  FormMgr* f = FMrecord(d);
  FMloadToolbarObjects(d);  // no key: nothing
  EXPECT_EQ(0u, f->toolbarCount);
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, key, &k));
  const char* values[][2] = {{"a", "{00020906-0000-0000-C000-000000000046} ocx 9001"},
                             {"b", "EditPlus nwc 9002"},
                             {"c", "Old.vbx vbx 9003"},
                             {"d", "AVeryLongNativeControlNameThatRunsPastForty nwc 9004"}};
  for (const auto& v : values) RegSetValueA(k, v[0], REG_SZ, v[1], DWORD(std::strlen(v[1])));
  FMloadToolbarObjects(d);
  ASSERT_EQ(4u, f->toolbarCount);
  const FMtoolbarEntry* e = f->toolbarEntries;
  EXPECT_EQ(0u, e[0].kind);
  EXPECT_EQ(9001u, e[0].command);
  const std::uint8_t id[16] = {0x06, 0x09, 0x02, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  EXPECT_EQ(0, std::memcmp(id, e[0].identity, 16));
  EXPECT_EQ(1u, e[1].kind);
  EXPECT_STREQ("EditPlus", e[1].identity);
  EXPECT_EQ(0u, e[2].command) << "a vbx entry stays empty";
  EXPECT_EQ(39u, std::strlen(e[3].identity)) << "a long name is cut";
  RegCloseKey(k);
  for (const auto& v : values) {
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(key) + "\\" + v[0]).c_str());
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
  FMloadToolbarObjects(d);
  EXPECT_EQ(4u, f->toolbarCount) << "a missing key leaves the entries";
}

TEST_F(Windows, ARunStartedFromDesignSavesAndClosesOnItsWayBack) {
  HWND frame = listening(300, 300);
  UIManager* d = form(1440, 720);
  FormMgr* f = FMrecord(d);
  HWND window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 0x20, nullptr);
  ASSERT_TRUE(window);
  FMsetDocumentPath(d, "Orders.fsl", "Orders.fsl");
  // The document window's commands reach the listener: the frame is its parent.
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listener));
  f->documentFlags &= ~kFMDocDesign;
  f->runState |= kFMRunMode | kFMRunFromDesign;
  f->state |= kFMStModified;
  gHeard.clear();
  EXPECT_EQ(0, FMdesignMode(d));
  bool saved = false, named = false;
  for (const Heard& h : gHeard) {
    saved |= h.message == WM_COMMAND && LOWORD(h.wParam) == 30620;
    named |= h.message == 7007 && h.text == "Orders.fsl";
  }
  EXPECT_TRUE(saved) << "the Save command";
  EXPECT_TRUE(named) << "the rulers get the document's name";
  EXPECT_EQ(0u, f->state & kFMStModified);
  EXPECT_EQ(0u, f->runState & kFMRunFromDesign);
  EXPECT_FALSE(IsWindow(frame)) << "the display closed";
  // A script document that was not started from design answers by who loaded it.
  UIManager* script = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
  ASSERT_TRUE(script);
  docs.push_back(script);
  EXPECT_EQ(33026, FMdesignMode(script));
  FMrecord(script)->runState |= 0x10;
  EXPECT_EQ(0, FMdesignMode(script));
}

}  // namespace windows_test
