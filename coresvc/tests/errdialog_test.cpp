// The error-report dialog driven headless: paging, the button sets, help, the previous
// stack, a picture of it, and Abort ending the process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "coresvc/errstack.h"
#include "coresvc/dbsvc.h"
#include "coresvc/forms.h"
#include "coresvc/resload.h"
#include "deskfixture.h"
#include "uidriver/uidriver.h"
#include "win32/testhooks.h"
#include "win32/user.h"

namespace ui = vrplat::uidriver;

namespace errdialog_test {

const UINT kReport = 24900;
const int kText = 24901, kNext = 24903, kPrevious = 24904, kDesign = 24905, kAbort = 24908;

class ErrorDialog : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    ui::ClearDialogRules();
  }
  void TearDown() override {
    ui::ClearDialogRules();
    DeskTest::TearDown();
  }
  void Push(DWORD code, const char* text) {
    OpenErrorStack(app);
    LogErrorStackString(app, code, 1, text);
    CloseErrorStackNoShow(app, nullptr);
  }
};

std::string TextOf(HWND dialog, int id) {
  char text[512] = "";
  GetWindowTextA(ui::FindControl(dialog, id), text, sizeof text);
  return text;
}
bool Shown(HWND dialog, int id) { return IsWindowVisible(ui::FindControl(dialog, id)) != 0; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(ui::FindControl(dialog, id)) != 0; }

TEST_F(ErrorDialog, PagesFromTheNewestToTheOldest) {
  Push(33041, "oldest");
  Push(33042, "middle");
  Push(33043, "newest");
  bool checked = false;
  ui::AddDialogRule({"", kReport}, {ui::Run([&](HWND d) {
                                      EXPECT_EQ("newest", TextOf(d, kText));
                                      EXPECT_TRUE(Shown(d, IDOK));
                                      EXPECT_FALSE(Shown(d, IDCANCEL));
                                      EXPECT_FALSE(Shown(d, kAbort));
                                      EXPECT_TRUE(Enabled(d, kNext));
                                      EXPECT_FALSE(Enabled(d, kPrevious));
                                      EXPECT_EQ(ui::FindControl(d, IDOK), GetFocus());
                                    }),
                                    ui::PressButton(kNext), ui::PressButton(kNext), ui::Run([&](HWND d) {
                                      EXPECT_EQ("oldest", TextOf(d, kText));
                                      EXPECT_FALSE(Enabled(d, kNext));
                                      EXPECT_TRUE(Enabled(d, kPrevious));
                                      EXPECT_EQ(ui::FindControl(d, kPrevious), GetFocus());
                                      const char* out = getenv("VR_TEST_OUTPUT");
                                      std::string png = std::string(out ? out : ".") + "/error_report.png";
                                      EXPECT_TRUE(ui::SavePng(d, png));
                                      checked = true;
                                    }),
                                    ui::PressButton(IDOK)});
  EXPECT_EQ(1, ShowErrorStackDialog(app, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(checked);
  EXPECT_EQ(0, app->errorStack.count);
  EXPECT_EQ(3, app->prevErrorStack.count);
  EXPECT_EQ(0u, app->errorStack.flags & ERRSTACK_LOCKED);
  EXPECT_TRUE(IsWindowEnabled(desk->window()));
}

TEST_F(ErrorDialog, ButtonSetsFollowTheOptions) {
  struct Case {
    DWORD options;
    const char* designLabel;
    int shown[3];
    int hidden[4];
    int press;
    LONG answer;
  } cases[] = {
      {0x28, nullptr, {IDCANCEL, 0, 0}, {IDOK, IDNO, kDesign, kAbort}, IDCANCEL, 2},
      {0x48, "Fix it", {kDesign, 0, 0}, {kAbort, IDCANCEL, IDOK, 0}, kDesign, 102},
      {0x30, nullptr, {IDYES, IDNO, 0}, {IDOK, IDCANCEL, kAbort, 0}, IDNO, 7},
  };
  for (const Case& c : cases) {
    Push(33044, "one entry");
    ui::ClearDialogRules();
    ui::AddDialogRule({"", kReport}, {ui::Run([&](HWND d) {
                                        EXPECT_FALSE(Shown(d, kNext));  // one entry: no paging
                                        EXPECT_FALSE(Shown(d, kPrevious));
                                        for (int id : c.shown)
                                          if (id) {
                                            EXPECT_TRUE(Shown(d, id)) << c.options << " " << id;
                                          }
                                        for (int id : c.hidden)
                                          if (id) {
                                            EXPECT_FALSE(Shown(d, id)) << c.options << " " << id;
                                          }
                                        if (c.designLabel) {
                                          EXPECT_EQ(c.designLabel, TextOf(d, kDesign));
                                        }
                                        if (c.options == 0x28) {
                                          EXPECT_EQ(ui::FindControl(d, IDCANCEL), GetFocus());
                                        }
                                      }),
                                      ui::PressButton(c.press)});
    EXPECT_EQ(c.answer, ShowErrorStackDialog(app, c.options, nullptr, nullptr, nullptr, c.designLabel)) << c.options;
  }
}

// Escape through the dialog's keys: a box with only OK closes as its OK does, a box with
// Cancel answers Cancel, and a box with other answers and no Cancel waits for a button.
TEST_F(ErrorDialog, EscapeClosesABoxWithOnlyOkAsItsOk) {
  const struct {
    DWORD options;
    const char* ownLabel;
    int thenPress;  // pressed after Escape, when the box is still open
    LONG answer;
  } cases[] = {
      {0, nullptr, 0, 1},
      {ERRDLG_OK, nullptr, 0, 1},
      {ERRDLG_OK | ERRDLG_CANCEL, nullptr, 0, 2},
      {ERRDLG_YES | ERRDLG_NO, nullptr, IDNO, 7},
      {ERRDLG_OK | ERRDLG_DESIGN, nullptr, IDOK, 1},
      {ERRDLG_OK, "Go on", 24902, 101},
  };
  for (const auto& c : cases) {
    Push(33045, "Not in Edit mode.");
    bool stillOpen = false;
    ui::ClearDialogRules();
    std::vector<ui::DialogStep> steps{ui::Key(VK_ESCAPE), ui::Run([&](HWND d) {
                                             stillOpen = IsWindow(d) != 0;
                                             // A box that should have closed is closed here, so the case fails and goes on.
                                             if (stillOpen && !c.thenPress) SendMessageA(d, WM_COMMAND, IDOK, 0);
                                           })};
    if (c.thenPress) steps.push_back(ui::PressButton(c.thenPress));
    ui::AddDialogRule({"", kReport}, steps);
    EXPECT_EQ(c.answer, ShowErrorStackDialog(app, c.options, nullptr, nullptr, c.ownLabel, nullptr)) << c.options;
    EXPECT_EQ(c.thenPress != 0, stillOpen) << c.options;
  }
}

TEST_F(ErrorDialog, HelpAsksTheDesktopAndPreviousStackHasItsCaption) {
  Push(33040, "corrupt");
  ui::AddDialogRule({"", kReport}, {ui::PressButton(IDHELP), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(1, ShowErrorStackDialog(app, 0, nullptr, nullptr, nullptr, nullptr));
  auto help = desk->take(WM_DOHELP);
  ASSERT_EQ(1u, help.size());
  EXPECT_EQ((LPARAM)(0x80000000u | 33040), help[0].lParam);

  std::string caption;
  ui::AddDialogRule({"", kReport},
                    {ui::Run([&](HWND d) {
                       char text[64] = "";
                       GetWindowTextA(d, text, sizeof text);
                       caption = text;
                     }),
                     ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(1, ShowPreviousErrorStack(app, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ("Previous Error Message", caption);
  EXPECT_EQ(1, app->prevErrorStack.count);  // showing the previous stack moves nothing
}

// The dialog belongs to the window that owns dialogs for the desktop (here a pop-up window of
// the desktop that has the focus), which is disabled while it is up; the warning picture is
// the mask and the picture of the resource library over the dialog's background.
TEST_F(ErrorDialog, OwnedByTheDialogOwnerAndShowsTheWarningPicture) {
  HWND popup = CreateWindowExA(0, "STATIC", "tool", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, desk->window(), nullptr,
                               nullptr, nullptr);
  ASSERT_NE(nullptr, popup);
  SetFocus(popup);
  ASSERT_EQ(popup, VNMgetFocusWindow(desk->window()));
  Push(33041, "with a picture");
  HWND owner = nullptr;
  bool ownerEnabled = true;
  COLORREF inside = 0, corner = 0, mark = 0;
  ui::AddDialogRule({"", kReport}, {ui::Run([&](HWND d) {
                                      owner = GetWindow(d, GW_OWNER);
                                      ownerEnabled = IsWindowEnabled(popup) != 0;
                                      HWND picture = ui::FindControl(d, 24806);
                                      inside = ui::PixelAt(picture, 10, 26);
                                      mark = ui::PixelAt(picture, 15, 12);
                                      corner = ui::PixelAt(picture, 1, 1);
                                    }),
                                    ui::PressButton(IDOK)});
  EXPECT_EQ(1, ShowErrorStackDialog(app, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(popup, owner);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(popup));
  EXPECT_EQ(RGB(255, 255, 0), inside);
  EXPECT_EQ(RGB(0, 0, 0), mark);
  EXPECT_EQ(GetSysColor(COLOR_3DFACE), corner);
  DestroyWindow(popup);
}

TEST_F(ErrorDialog, FatalErrorOffersAbortWhichEndsTheProcess) {
  ui::AddDialogRule({"", kReport},
                    {ui::Run([&](HWND d) {
                       EXPECT_TRUE(Shown(d, IDOK));
                       EXPECT_TRUE(Shown(d, kAbort));
                       EXPECT_FALSE(Shown(d, IDCANCEL));
                     }),
                     ui::PressButton(IDOK)},
                    true);
  Push(33250, nullptr);
  app->errorStack.entries[0].textModule = 1;
  app->errorStack.entries[0].stringId = 25729;
  EXPECT_EQ(1, ShowErrorStackDialog(app, 0x28, "extra", nullptr, "Own", nullptr));

  EXPECT_EXIT(
      {
        ui::AddDialogRule({"", kReport}, {ui::PressButton(kAbort)});
        LogErrorStack(app, 33250, 1);  // no bracket: shown at once
        exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

// A fault inside the window layer while it holds the atom table's lock: the guarded call that
// catches it gives the lock back, so the report that follows (whose dialog keeps its record in
// a window property, a name of that table) opens and is answered, and another thread reaches
// the table too. Left held, the report would wait on the lock for ever.
__attribute__((no_sanitize("address", "undefined"))) void FaultUnderTheAtomLock(void*) {
  *reinterpret_cast<volatile int*>(16) = 1;
}
LONG CallIntoTheAtomLayer(void*) {
  vrplat::ui::RunWithAtomTableLocked(FaultUnderTheAtomLock, nullptr);
  return 1;
}

TEST_F(ErrorDialog, AFaultUnderTheAtomLockLeavesTheLockFreeForTheReport) {
  int reports = 0;
  ui::AddDialogRule({"", kReport}, {ui::Run([&](HWND) { ++reports; }), ui::PressButton(IDOK)}, true);
  const size_t held = vrplat::HeldWindowLayerLocks();
  LONG result = -1;
  EXPECT_EQ(VR_EXCEPTION_ACCESS_VIOLATION, RunGuarded(app, CallIntoTheAtomLayer, nullptr, &result));
  EXPECT_EQ(0, result);
  EXPECT_EQ(held, vrplat::HeldWindowLayerLocks());
  // Another thread asks the table; it is let go, so that a lock left held fails the case here.
  std::promise<ATOM> added;
  std::future<ATOM> other = added.get_future();
  std::thread([answer = std::move(added)]() mutable { answer.set_value(GlobalAddAtomA("After the fault")); }).detach();
  ASSERT_EQ(std::future_status::ready, other.wait_for(std::chrono::seconds(20))) << "the atom lock is still held";
  const ATOM atom = other.get();
  EXPECT_NE(0, atom);
  ShowErrorStack(app, 5);  // as the desktop's loop does after a caught fault
  EXPECT_GE(reports, 1);
  EXPECT_EQ(1, ExistPrevErrorStack(app));
  EXPECT_EQ(atom, GlobalFindAtomA("After the fault"));
  GlobalDeleteAtom(atom);
}

}  // namespace errdialog_test

namespace errdialog_test {

INT_PTR CALLBACK EndOnOk(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    EndDialog(dialog, 5);
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

struct OleApplication {
  void** operations;
  void* table[25];
  std::vector<LONG> calls;
};
OleApplication* ole = nullptr;
LONG WINAPI ModalState(void*, LONG begins) {
  ole->calls.push_back(begins);
  return 0;
}

using ModalDialog = ErrorDialog;

TEST_F(ModalDialog, BookkeepingAndTheDeferredClose) {
  OleApplication application = {};
  application.operations = application.table;
  application.table[24] = reinterpret_cast<void*>(&ModalState);
  ole = &application;
  app->oleApplication = &application;
  OpenErrorStack(app);  // the caller's bracket
  LogErrorStackString(app, 33041, 0, "held");

  bool inside = false;
  ui::AddDialogRule({"", kReport},
                    {ui::Run([&](HWND) {
                       inside = true;
                       EXPECT_TRUE(app->flags & APF_MODAL);
                       EXPECT_EQ(1, app->modalDepth);
                       EXPECT_EQ(0, app->errorStack.nesting);         // errors inside show at once
                       SendMessageA(desk->window(), WM_CLOSE, 0, 0);  // held while the dialog runs
                       EXPECT_TRUE(app->flags & APF_CLOSE_PENDING);
                       EXPECT_EQ(0, desk->closeRequests());
                     }),
                     ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(5, APdialogBoxParam((HINSTANCE)0x1234, MAKEINTRESOURCEA(kReport), desk->window(), EndOnOk, 0));
  EXPECT_TRUE(inside);
  EXPECT_EQ((std::vector<LONG>{1, 0}), application.calls);
  EXPECT_EQ(0u, app->flags & (APF_MODAL | APF_CLOSE_PENDING));
  EXPECT_EQ(0, app->modalDepth);
  EXPECT_EQ(1, app->errorStack.nesting);  // the caller's bracket is intact
  APyield(nullptr, 10);                   // the close posted by the dialog's end
  EXPECT_EQ(1, desk->closeRequests());
  app->flags &= ~APF_CLOSING;
  app->oleApplication = nullptr;
  CloseErrorStackNoShow(app, nullptr);
  ClearErrorStack(app);
}

}  // namespace errdialog_test
