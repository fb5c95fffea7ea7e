// The UI driver against dialogs from a resource library: a modal dialog answered by rule,
// keyboard navigation between controls, and a picture of every standard control.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <windows.h>

#include "uidriver_test_ids.h"
#include "uidriver/uidriver.h"
#include "win32/uiinput.h"

namespace uidriver_test {

namespace ui = vrplat::uidriver;

// Runs dialogs from a resource library and checks how the driver and the dialog manager work
// together. Modal tests add their rules first, because DialogBoxParamA returns only when the
// dialog has ended; modeless tests create the dialog and send it keys directly. NameProc is the
// procedure of every dialog here and leaves what it saw in globals, which the fixture resets
// before each test. The library is loaded once for the whole suite, while the owner window is made
// anew for each test.
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);
const char* const kOwnerClass = "VrDriverTestOwner";

// One recorded message in a form that can be compared; id and code are 0 for WM_INITDIALOG.
struct Event {
  UINT message;
  int id;
  int code;
  bool operator==(const Event& o) const { return message == o.message && id == o.id && code == o.code; }
};
// Lets a failed comparison print readable events: an OK click appears as {0x111, 1, 0}. The stream
// is set back to decimal so that the id and code are not printed in hex.
std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << "{0x" << std::hex << e.message << std::dec << ", " << e.id << ", " << e.code << "}";
}

std::vector<Event> events;
// The text of the name field when OK or Cancel arrived. It has to be copied then, since the
// control is gone once a modal dialog has returned.
std::string nameAtOk;
int enterIdle = 0;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The owner gets this message when the modal loop runs out of messages; wParam tells a dialog
  // from a menu, and only dialogs count.
  if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) ++enterIdle;
  return DefWindowProcA(window, message, wParam, lParam);
}

// Records what the dialog-manager tests compare: WM_INITDIALOG, the edit's EN_CHANGE and
// the commands of the buttons.
INT_PTR CALLBACK NameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      events.push_back({WM_INITDIALOG, 0, 0});
      // Checks the left button and clears the others in the id range, which gives the tab order
      // test its starting state.
      CheckRadioButton(dialog, IDC_LEFT, IDC_RIGHT, IDC_LEFT);
      // TRUE leaves the focus to the dialog manager, which puts it on the first tab stop.
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      // Other notifications of the edit, such as focus changes, are left out so that the expected
      // lists hold text changes only.
      if (id == IDC_NAME && code == EN_CHANGE) events.push_back({WM_COMMAND, id, code});
      if (id == IDOK || id == IDCANCEL) {
        events.push_back({WM_COMMAND, id, code});
        char text[64];
        GetDlgItemTextA(dialog, IDC_NAME, text, sizeof text);
        nameAtOk = text;
        // The results 42 and 7 differ from the button ids 1 and 2, so a test can tell that the
        // value came from here.
        if (GetWindowLongA(dialog, GWL_STYLE) & WS_VISIBLE) EndDialog(dialog, id == IDOK ? 42 : 7);
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

class Driver : public ::testing::Test {
 protected:
  // Runs once before the first test, where no fixture object exists yet; that is why module_ is
  // static. A failed load is reported by the ASSERT in SetUp.
  static void SetUpTestSuite() { module_ = LoadLibraryA("UIDRVTST.DLL"); }
  void SetUp() override {
    ASSERT_NE(module_, nullptr) << "UIDRVTST.DLL: " << GetLastError();
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = kInstance;
    wc.lpszClassName = kOwnerClass;
    ASSERT_NE(RegisterClassA(&wc), 0);
    owner_ = CreateWindowExA(0, kOwnerClass, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr,
                             nullptr, kInstance, nullptr);
    ASSERT_NE(owner_, nullptr);
    // Messages from creating the owner are run first, so that they cannot leave traces in the
    // records cleared next.
    ui::Pump();
    events.clear();
    nameAtOk.clear();
    enterIdle = 0;
    // The returned log is dropped: the tests expect exactly one record and must not see those of
    // an earlier test.
    ui::TakeDialogLog();
  }
  void TearDown() override {
    // The rules hold lambdas that refer to locals of the finished test, so they must be gone
    // before another dialog opens.
    ui::ClearDialogRules();
    DestroyWindow(owner_);
    ui::Pump();
    UnregisterClassA(kOwnerClass, kInstance);
  }
  static HMODULE module_;
  HWND owner_ = nullptr;
};
HMODULE Driver::module_ = nullptr;

TEST_F(Driver, ModalDialogTypedIntoAndConfirmed) {
  bool ownerDisabled = false;
  // The steps run in this order, so the owner is looked at while the dialog is still open, and the
  // OK button comes last because it ends the dialog.
  ui::AddDialogRule({"", IDD_NAME},
                    {ui::TypeInto(IDC_NAME, "abc"), ui::Run([&](HWND) { ownerDisabled = !IsWindowEnabled(owner_); }),
                     ui::PressButton(IDOK)});
  INT_PTR result = DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_NAME), owner_, NameProc, 0);
  EXPECT_EQ(result, 42);
  // Each typed character changes the text once: "a", "ab" and "abc" give three EN_CHANGE events
  // between the opening and the click.
  std::vector<Event> expected = {
      {WM_INITDIALOG, 0, 0},
      {WM_COMMAND, IDC_NAME, EN_CHANGE},
      {WM_COMMAND, IDC_NAME, EN_CHANGE},
      {WM_COMMAND, IDC_NAME, EN_CHANGE},
      {WM_COMMAND, IDOK, BN_CLICKED},
  };
  EXPECT_EQ(events, expected);
  EXPECT_EQ(nameAtOk, "abc");
  // The owner was disabled while the dialog ran, heard that its loop went idle, and is
  // enabled again afterwards.
  EXPECT_TRUE(ownerDisabled);
  EXPECT_GT(enterIdle, 0);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  std::vector<ui::DialogRecord> log = ui::TakeDialogLog();
  ASSERT_EQ(log.size(), 1u);
  // The log holds the dialog's real title, although the rule that answered it named only the
  // template.
  EXPECT_EQ(log[0].title, "Name");
  EXPECT_EQ(log[0].templateId, static_cast<UINT>(IDD_NAME));
  EXPECT_TRUE(log[0].answered);
}

TEST_F(Driver, UnansweredDialogIsCancelledAndTitleRulesMatch) {
  // With no rule the driver cancels the dialog, which reaches NameProc as IDCANCEL and gives 7.
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_NAME), owner_, NameProc, 0), 7);
  std::vector<ui::DialogRecord> log = ui::TakeDialogLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FALSE(log[0].answered);
  // Esc by a rule on the title.
  ui::AddDialogRule({"Name", 0}, {ui::Key(VK_ESCAPE)});
  events.clear();
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_NAME), owner_, NameProc, 0), 7);
  ASSERT_FALSE(events.empty());
  // Only the last event is compared, since WM_INITDIALOG was recorded before it.
  EXPECT_EQ(events.back(), (Event{WM_COMMAND, IDCANCEL, BN_CLICKED}));
}

TEST_F(Driver, NestedModalDialogs) {
  // The outer dialog opens the inner one from a step; each returns its own value.
  INT_PTR inner = 0;
  bool outerDisabled = false, outerEnabledAfter = false;
  ui::AddDialogRule(
      {"", IDD_NAME},
      {ui::Run([&](HWND dialog) {
         // Both dialogs use the same template, and the newest rule wins, so the inner one gets
         // this rule. Without it the inner dialog would match the outer rule again and open yet
         // another one. `once` removes it after that single use.
         ui::AddDialogRule(
             {"", IDD_NAME},
             {ui::Run([&](HWND) { outerDisabled = !IsWindowEnabled(dialog); }), ui::PressButton(IDCANCEL)}, true);
         // The outer dialog is the owner here, so it is the window that must be disabled during
         // the inner one. The call blocks this step, and the outer OK is pressed only after it
         // returns.
         inner = DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_NAME), dialog, NameProc, 0);
         outerEnabledAfter = IsWindowEnabled(dialog) != FALSE;
       }),
       ui::PressButton(IDOK)});
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_NAME), owner_, NameProc, 0), 42);
  EXPECT_EQ(inner, 7);
  EXPECT_TRUE(outerDisabled);
  EXPECT_TRUE(outerEnabledAfter);
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(Driver, TabArrowsAndMnemonicsMoveTheFocus) {
  HWND dialog = CreateDialogParamA(module_, MAKEINTRESOURCEA(IDD_NAME), owner_, NameProc, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  ui::Pump();
  auto focusId = [] { return GetDlgCtrlID(GetFocus()); };
  EXPECT_EQ(focusId(), IDC_NAME);  // WM_INITDIALOG answered TRUE: the first tab stop

  struct Step {
    UINT key;
    unsigned modifiers;
    int focus;
  };
  // The unchecked radio button has no tab stop: Tab reaches the checked one only.
  const Step steps[] = {
      {VK_TAB, 0, IDC_BOLD},     {VK_TAB, 0, IDC_ITALIC},    {VK_TAB, 0, IDC_LEFT},          {VK_TAB, 0, IDOK},
      {VK_TAB, 0, IDCANCEL},     {VK_TAB, 0, IDC_NAME},      {VK_TAB, ui::kShift, IDCANCEL}, {'N', ui::kAlt, IDC_NAME},
      {'B', ui::kAlt, IDC_BOLD}, {'R', ui::kAlt, IDC_RIGHT}, {VK_DOWN, 0, IDC_LEFT},         {'I', 0, IDC_ITALIC},
  };
  for (const Step& step : steps) {
    ui::PressKey(step.key, step.modifiers);
    EXPECT_EQ(focusId(), step.focus) << "after key 0x" << std::hex << step.key;
  }
  // Alt+B and plain I clicked their check boxes; Alt+R and the arrow chose radio buttons.
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_BOLD), static_cast<UINT>(BST_CHECKED));
  // Tab passed over this box without changing it, so the single click by its mnemonic leaves it
  // checked.
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_ITALIC), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LEFT), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_RIGHT), static_cast<UINT>(BST_UNCHECKED));

  // Enter presses the default button, Esc Cancel (the dialog stays: it is not modal).
  events.clear();
  // The focus is on a check box at this point, not on a push button, so Enter goes to the default
  // button.
  ui::PressKey(VK_RETURN);
  ui::PressKey(VK_ESCAPE);
  std::vector<Event> expected = {{WM_COMMAND, IDOK, BN_CLICKED}, {WM_COMMAND, IDCANCEL, BN_CLICKED}};
  EXPECT_EQ(events, expected);
  DestroyWindow(dialog);
}

TEST_F(Driver, FindsWindowsByClassTitleAndId) {
  HWND dialog = CreateDialogParamA(module_, MAKEINTRESOURCEA(IDD_NAME), owner_, NameProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ui::FindByTitle("Name"), dialog);
  EXPECT_EQ(ui::FindControl(dialog, IDC_BOLD), GetDlgItem(dialog, IDC_BOLD));
  ui::WindowQuery buttons;
  // Written in lower case to show that class names match regardless of case; the windows' class is
  // "Button".
  buttons.className = "button";
  buttons.within = dialog;
  // Group boxes would be counted too, as they share this class, so adding one to the template
  // changes the number.
  EXPECT_EQ(ui::FindWindows(buttons).size(), 6u);  // two check boxes, two radio buttons, OK, Cancel
  ui::WindowQuery missing;
  missing.title = "No such window";
  EXPECT_EQ(ui::FindFirst(missing), nullptr);
  DestroyWindow(dialog);
}

TEST_F(Driver, PictureOfEveryControl) {
  const char* home = std::getenv("VANDREL_HOME");
  ASSERT_NE(home, nullptr);
  std::string path = std::string(home) + "/../dialog_picture.png";
  // Removes the picture of an earlier run, so that the file found at the end must have been
  // written by this one.
  std::remove(path.c_str());
  COLORREF face = 0, editInside = 0, okFrame = 0;
  bool saved = false;
  ui::AddDialogRule({"All Controls", 0},
                    {ui::Run([&](HWND dialog) {
                       for (const char* text : {"Apples", "Pears", "Plums", "Cherries"}) {
                         SendDlgItemMessageA(dialog, IDC_ALL_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
                         SendDlgItemMessageA(dialog, IDC_ALL_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
                         SendDlgItemMessageA(dialog, IDC_ALL_DROPDOWN, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
                       }
                       // The index counts from 0, so the second entry of the list is selected.
                       SendDlgItemMessageA(dialog, IDC_ALL_LIST, LB_SETCURSEL, 1, 0);
                       SendDlgItemMessageA(dialog, IDC_ALL_COMBO, CB_SETCURSEL, 0, 0);
                       SetDlgItemTextA(dialog, IDC_ALL_EDIT, "Edit text");
                       // A multiline edit breaks lines at "\r\n"; a lone "\n" would not start a
                       // new one.
                       SetDlgItemTextA(dialog, IDC_ALL_MULTI, "Two\r\nlines");
                       CheckDlgButton(dialog, IDC_ALL_CHECK, BST_CHECKED);
                       CheckDlgButton(dialog, IDC_ALL_3STATE, BST_INDETERMINATE);
                       CheckRadioButton(dialog, IDC_ALL_RADIO1, IDC_ALL_RADIO2, IDC_ALL_RADIO2);
                       // Range 0 to 100, page 20, position 40. The highest position with this page
                       // is 100 - 20 + 1 = 81, so 40 is kept as it is.
                       SCROLLINFO info{sizeof info, SIF_ALL, 0, 100, 20, 40, 0};
                       SetScrollInfo(GetDlgItem(dialog, IDC_ALL_SCROLL), SB_CTL, &info, TRUE);
                       saved = ui::SavePng(dialog, path);
                       face = ui::PixelAt(dialog, 2, 2);
                       HWND edit = GetDlgItem(dialog, IDC_ALL_EDIT);
                       RECT client;
                       GetClientRect(edit, &client);
                       // Near the right edge at half height, past the end of the short text, so
                       // that the background of the field is read and not a letter.
                       editInside = ui::PixelAt(edit, client.right - 3, client.bottom / 2);
                       okFrame = ui::PixelAt(GetDlgItem(dialog, IDOK), 0, 0);
                     }),
                     ui::PressButton(IDOK)});
  // The pixels were read inside the rule's action because the dialog and its controls no longer
  // exist after this call.
  INT_PTR result = DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_ALL), owner_, NameProc, 0);
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(saved);
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_GT(info.st_size, 0);
  EXPECT_EQ(face, GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(editInside, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(okFrame, GetSysColor(COLOR_WINDOWFRAME));  // the default button's black frame
}

}  // namespace uidriver_test
