// Message filter hooks: the chain, newest first, passing on with CallNextHookEx, bad
// arguments, and a hook taking a key from a modal dialog's loop through the input path.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include <windows.h>
#include "win32/journal.h"
#include "testsupport/topwindow.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace msgfilter_test {

std::vector<int> calls;  // which hook ran, in order
LRESULT firstAnswer = 0;

LRESULT CALLBACK First(int code, WPARAM wParam, LPARAM lParam) {
  calls.push_back(1);
  return firstAnswer;
}
LRESULT CALLBACK Second(int code, WPARAM wParam, LPARAM lParam) {
  calls.push_back(2);
  auto* msg = reinterpret_cast<MSG*>(lParam);
  if (msg->message == WM_USER + 1) return 7;  // taken here
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(MessageFilter, ChainRunsNewestFirstAndPassesOn) {
  calls.clear();
  firstAnswer = 0;
  HHOOK first = SetWindowsHookExA(WH_MSGFILTER, First, nullptr, GetCurrentThreadId());
  HHOOK second = SetWindowsHookExA(WH_MSGFILTER, Second, nullptr, 0);
  HHOOK elsewhere = SetWindowsHookExA(WH_MSGFILTER, First, nullptr, GetCurrentThreadId() + 1000);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  MSG msg{nullptr, WM_USER, 0, 0, 0, {0, 0}};
  EXPECT_FALSE(CallMsgFilterA(&msg, MSGF_DIALOGBOX));
  EXPECT_EQ(calls, (std::vector<int>{2, 1}));  // not the other thread's hook
  calls.clear();
  firstAnswer = 1;
  EXPECT_TRUE(CallMsgFilterA(&msg, MSGF_DIALOGBOX));
  calls.clear();
  msg.message = WM_USER + 1;
  EXPECT_TRUE(CallMsgFilterA(&msg, MSGF_DIALOGBOX));
  EXPECT_EQ(calls, (std::vector<int>{2}));
  EXPECT_TRUE(UnhookWindowsHookEx(second));
  EXPECT_TRUE(UnhookWindowsHookEx(elsewhere));
  calls.clear();
  EXPECT_TRUE(CallMsgFilterA(&msg, MSGF_DIALOGBOX));
  EXPECT_EQ(calls, (std::vector<int>{1}));
  EXPECT_TRUE(UnhookWindowsHookEx(first));
  calls.clear();
  EXPECT_FALSE(CallMsgFilterA(&msg, MSGF_DIALOGBOX));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(CallNextHookEx(nullptr, 0, 0, 0), 0);  // outside any chain
}

TEST(MessageFilter, BadArgumentsAreRefused) {
  SetLastError(0);
  EXPECT_EQ(SetWindowsHookExA(99, First, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_FILTER));
  EXPECT_EQ(SetWindowsHookExA(WH_MSGFILTER, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FILTER_PROC));
  HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, First, nullptr, 0);
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  EXPECT_FALSE(UnhookWindowsHookEx(hook));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));
  EXPECT_FALSE(CallMsgFilterA(nullptr, MSGF_DIALOGBOX));
}

// Eats Escape in dialog loops.
std::vector<int> codes;
LRESULT CALLBACK EatEscape(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  if (msg->message == WM_KEYDOWN) codes.push_back(code);
  if (code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

INT_PTR CALLBACK Ends(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  if (message == WM_INITDIALOG) {  // a control to take the keys
    CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 5, 5, 80, 20, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(100)), nullptr, nullptr);
    return TRUE;
  }
  return FALSE;
}

TEST(MessageFilter, ModalDialogLoopHandsItsMessagesToTheFilter) {
  struct Script {
    int step = 0;
    bool aliveAfterEscape = false;
  } script;
  vrplat::ui::SetModalDialogHook(
      [](const vrplat::ui::ModalDialogInfo& info, void* context) {
        auto& s = *static_cast<Script*>(context);
        if (s.step++ == 0) {
          vrplat::ui::Key(VK_ESCAPE, true);
          vrplat::ui::Key(VK_ESCAPE, false);
          return true;
        }
        s.aliveAfterEscape = IsWindow(info.dialog) != 0;
        PostMessageA(info.dialog, WM_COMMAND, IDOK, 0);
        return false;
      },
      &script);
  alignas(4) WORD tmpl[16] = {};
  DLGTEMPLATE header{};
  header.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  header.cx = 100;
  header.cy = 50;
  std::memcpy(tmpl, &header, sizeof header);
  codes.clear();
  HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, EatEscape, nullptr, GetCurrentThreadId());
  INT_PTR result = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(tmpl), nullptr, Ends, 0);
  UnhookWindowsHookEx(hook);
  vrplat::ui::SetModalDialogHook(nullptr, nullptr);
  EXPECT_EQ(result, IDOK);  // Escape never reached the dialog
  EXPECT_TRUE(script.aliveAfterEscape);
  EXPECT_EQ(codes, (std::vector<int>{MSGF_DIALOGBOX}));
}

// The menu loop asks the filter with MSGF_MENU: a filter that eats Escape keeps the menu
// open until the driver chooses an item.
LRESULT CALLBACK EatMenuEscape(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  if (msg->message == WM_KEYDOWN) codes.push_back(code);
  if (code == MSGF_MENU && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(MessageFilter, MenuLoopAsksWithMenuCode) {
  testsupport::TopWindows windows("VrMsgFilterMenuOwner", DefWindowProcA);
  HWND owner = windows.Make("", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 41, "&First");
  struct Step {
    int step = 0;
  } script;
  vrplat::ui::SetPopupMenuHook(
      [](const vrplat::ui::PopupMenuInfo&, void* context) {
        auto& s = *static_cast<Step*>(context);
        if (s.step++ == 0) {
          vrplat::ui::Key(VK_ESCAPE, true);
          vrplat::ui::Key(VK_ESCAPE, false);
          return true;
        }
        vrplat::ui::Key(VK_RETURN, true);  // the first item is chosen: Escape never closed the menu
        vrplat::ui::Key(VK_RETURN, false);
        return false;
      },
      &script);
  codes.clear();
  HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, EatMenuEscape, nullptr, GetCurrentThreadId());
  SetForegroundWindow(owner);
  vrplat::ui::Key(VK_DOWN, true);  // selects the first item
  vrplat::ui::Key(VK_DOWN, false);
  BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, owner, nullptr);
  UnhookWindowsHookEx(hook);
  vrplat::ui::SetPopupMenuHook(nullptr, nullptr);
  EXPECT_EQ(chosen, 41);
  ASSERT_FALSE(codes.empty());
  for (int code : codes) EXPECT_EQ(code, MSGF_MENU);
  DestroyMenu(menu);
}

// A journal-record hook sees the input the window layer takes, with the key's parameters, a
// mouse move's point on the screen and the window it goes to; it does not stop the input, and
// a removed hook sees nothing more. It is not a message filter.
std::vector<EVENTMSG> journal;
LRESULT CALLBACK Journal(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) journal.push_back(*reinterpret_cast<const EVENTMSG*>(lParam));
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(MessageFilter, AJournalRecordHookSeesThisProcesssInput) {
  HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  SetFocus(w);
  SetCapture(w);
  journal.clear();
  HHOOK hook = SetWindowsHookExA(WH_JOURNALRECORD, Journal, nullptr, 0);
  ASSERT_NE(hook, nullptr);
  vrplat::ui::Key('Q', true);
  SetCursorPos(20, 30);
  MSG first{};
  EXPECT_TRUE(PeekMessageA(&first, w, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));  // the input still arrives
  MSG m{};
  EXPECT_FALSE(CallMsgFilterA(&m, MSGF_DIALOGBOX));
  UnhookWindowsHookEx(hook);
  vrplat::ui::Key('Q', false);
  ReleaseCapture();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].message, UINT(WM_KEYDOWN));
  EXPECT_EQ(journal[0].paramL, UINT('Q'));
  EXPECT_EQ(journal[0].hwnd, w);
  EXPECT_EQ(journal[1].message, UINT(WM_MOUSEMOVE));
  EXPECT_EQ(journal[1].paramL, 20u);
  EXPECT_EQ(journal[1].paramH, 30u);
  while (PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
  DestroyWindow(w);
}

}  // namespace msgfilter_test
