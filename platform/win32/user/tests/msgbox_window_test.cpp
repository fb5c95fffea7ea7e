// The message box a person answers: its icon, text and buttons, the default button, and
// answers given through the input path (Enter, mnemonics, Escape, a click).
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>
#include "userinternal.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace msgbox_window_test {

struct Script {
  std::vector<UINT> keys;  // pressed and released in turn, one per idle call
  bool click = false;      // then clicks the button with this id
  int clickId = 0;
  size_t step = 0;
  HWND box = nullptr;
  HICON icon = nullptr;
  std::string text;
  std::vector<std::string> buttons;
  int focusId = 0;
  std::string picture;  // a PNG of the box is saved here when set
  LOGFONTA textFont{};  // the font of the text's label
};

bool Drive(const vrplat::ui::ModalDialogInfo& info, void* context) {
  auto& s = *static_cast<Script*>(context);
  if (s.step == 0) {
    s.box = info.dialog;
    s.focusId = GetDlgCtrlID(GetFocus());
    if (!s.picture.empty()) vrplat::ui::CaptureWindowPng(info.dialog, s.picture.c_str());
    for (HWND child = GetWindow(info.dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char cls[32], text[128];
      GetClassNameA(child, cls, sizeof cls);
      GetWindowTextA(child, text, sizeof text);
      if (lstrcmpiA(cls, "Button") == 0)
        s.buttons.push_back(text);
      else if (GetDlgCtrlID(child) == 20)
        s.icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
      else {
        s.text = text;
        if (HFONT f = reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0)))
          GetObjectA(f, sizeof s.textFont, &s.textFont);
      }
    }
  }
  if (s.step < s.keys.size()) {
    UINT key = s.keys[s.step++];
    vrplat::ui::Key(key, true);
    vrplat::ui::Key(key, false);
    return true;
  }
  if (s.click && s.step == s.keys.size()) {
    ++s.step;
    HWND button = GetDlgItem(s.box, s.clickId);
    RECT r;
    GetWindowRect(button, &r);
    vrplat::ui::MouseButton((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, true);
    vrplat::ui::MouseButton((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, false);
    return true;
  }
  return false;
}

class MessageBoxWindow : public ::testing::Test {
 protected:
  void TearDown() override { vrplat::ui::SetModalDialogHook(nullptr, nullptr); }
  int Run(const char* text, UINT type, Script& script) {
    vrplat::ui::SetModalDialogHook(Drive, &script);
    return vruser::RunMessageBoxWindow(nullptr, text, "Vandrel", type);
  }
};

TEST_F(MessageBoxWindow, ShowsIconTextAndButtonsWithTheDefaultFocused) {
  Script s;
  s.keys = {VK_RETURN};
  s.picture = std::string(std::getenv("VANDREL_HOME")) + "/message_box.png";
  EXPECT_EQ(Run("Save the changes?", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, s), IDNO);
  EXPECT_EQ(s.text, "Save the changes?");
  EXPECT_EQ(s.buttons, (std::vector<std::string>{"&Yes", "&No", "Cancel"}));
  EXPECT_EQ(s.icon, LoadIconA(nullptr, IDI_QUESTION));
  EXPECT_EQ(s.focusId, IDNO);
  EXPECT_FALSE(IsWindow(s.box));
  // The dialogs' face: 8-point MS Sans Serif, not bold.
  EXPECT_STREQ(s.textFont.lfFaceName, "MS Sans Serif");
  EXPECT_LT(s.textFont.lfWeight, FW_BOLD);
}

TEST_F(MessageBoxWindow, AnsweredByMnemonicEscapeOrClick) {
  struct Case {
    UINT type;
    std::vector<UINT> keys;
    int clickId;
    int answer;
    LPCSTR icon;
  };
  const Case cases[] = {
      {MB_YESNO | MB_ICONWARNING, {'N'}, 0, IDNO, IDI_WARNING},
      {MB_ABORTRETRYIGNORE | MB_ICONERROR, {'I'}, 0, IDIGNORE, IDI_ERROR},
      {MB_OK | MB_ICONINFORMATION, {VK_ESCAPE}, 0, IDOK, IDI_INFORMATION},
      {MB_OKCANCEL, {VK_ESCAPE}, 0, IDCANCEL, nullptr},
      // Without Cancel, Escape does nothing: the box waits for the click.
      {MB_YESNO, {VK_ESCAPE}, IDYES, IDYES, nullptr},
      {MB_RETRYCANCEL, {}, IDCANCEL, IDCANCEL, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Script s;
    s.keys = c.keys;
    s.click = c.clickId != 0;
    s.clickId = c.clickId;
    EXPECT_EQ(Run("A longer line of text that the box wraps\nand a second line", c.type, s), c.answer);
    EXPECT_EQ(s.icon, c.icon != nullptr ? LoadIconA(nullptr, c.icon) : nullptr);
  }
}

TEST_F(MessageBoxWindow, BadStyleIsRefusedWithoutAWindow) {
  Script s;
  vrplat::ui::SetModalDialogHook(Drive, &s);
  SetLastError(0);
  EXPECT_EQ(vruser::RunMessageBoxWindow(nullptr, "x", nullptr, 0x0F), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
  EXPECT_EQ(s.box, nullptr);
  // The headless display still answers by rule at once.
  EXPECT_TRUE(vrplat::headless::IsHeadless());
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(MessageBoxA(nullptr, "x", nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(s.box, nullptr);
  auto log = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].answer, IDNO);
}

}  // namespace msgbox_window_test
