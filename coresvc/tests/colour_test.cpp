// The names of the system colours, the Custom page's arithmetic, and the colour dialog run
// by a script of steps on a timer of the test's own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "coresvc/colour.h"
#include "deskfixture.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace colour_test {

// Names exist for 1 to 24. An index outside that range gives an empty string, not null, so callers
// can use the result directly.
TEST(SystemColours, NamesByIndex) {
  EXPECT_STREQ("", GetSysColorString(0));
  EXPECT_STREQ("", GetSysColorString(25));
  EXPECT_STREQ("", GetSysColorString(-1));
  EXPECT_STREQ("clDesktop", GetSysColorString(1));
  EXPECT_STREQ("clWindow", GetSysColorString(5));
  EXPECT_STREQ("clInfoBk", GetSysColorString(24));
}

TEST(CustomPage, ComponentsInTheThreeModels) {
  // Models 117, 118 and 119 are RGB, HSV and CMY. Hue is in whole degrees with the fraction
  // dropped: for (0, 128, 255) it is 240 - 60 * 128 / 255 = 209.88, so 209. Saturation and value
  // are percentages, and each CMY part is 255 less the RGB part.
  struct Case {
    COLORREF colour;
    int rgb[3], hsv[3], cmy[3];
  } cases[] = {{RGB(255, 0, 0), {255, 0, 0}, {0, 100, 100}, {0, 255, 255}},
               {RGB(0, 0, 0), {0, 0, 0}, {0, 0, 0}, {255, 255, 255}},
               {RGB(0, 128, 255), {0, 128, 255}, {209, 100, 100}, {255, 127, 0}},
               {RGB(255, 0, 128), {255, 0, 128}, {329, 100, 100}, {0, 255, 127}}};
  for (const Case& c : cases) {
    int v[3];
    ColourToComponents(117, c.colour, v);
    EXPECT_EQ(std::vector<int>(c.rgb, c.rgb + 3), std::vector<int>(v, v + 3));
    ColourToComponents(118, c.colour, v);
    EXPECT_EQ(std::vector<int>(c.hsv, c.hsv + 3), std::vector<int>(v, v + 3));
    ColourToComponents(119, c.colour, v);
    EXPECT_EQ(std::vector<int>(c.cmy, c.cmy + 3), std::vector<int>(v, v + 3));
    // HSV is not among these trips back, since whole degrees lose detail: hue 209 at full strength
    // means a green near 131, not the 128 it came from.
    EXPECT_EQ(c.colour, ComponentsToColour(119, c.cmy));
    EXPECT_EQ(c.colour, ComponentsToColour(117, c.rgb));
  }
  int red[3] = {0, 100, 100}, wrapped[3] = {360, 100, 100};
  EXPECT_EQ(RGB(255, 0, 0), ComponentsToColour(118, red));
  EXPECT_EQ(RGB(255, 0, 0), ComponentsToColour(118, wrapped));  // 360 counts as 0
  // 300 becomes 44, 256 becomes 0 and 511 becomes 255; clamping would have given 255 for all
  // three.
  int big[3] = {300, 256, 511};
  EXPECT_EQ(RGB(44, 0, 255), ComponentsToColour(117, big));  // each taken modulo 256

  // Results stay within the component's range: hue ends at 359, saturation and value at 100, RGB
  // and CMY at 255. A page right from hue 350 therefore stops at 359. Thumb tracking takes the
  // position passed, 77, and SB_ENDSCROLL leaves the value alone.
  struct Step {
    LONG model;
    int k, code, value, expected;
  } steps[] = {{118, 0, SB_PAGERIGHT, 350, 359}, {118, 1, SB_PAGELEFT, 10, 0},  {117, 2, SB_LINERIGHT, 255, 255},
               {118, 1, SB_RIGHT, 3, 100},       {119, 0, SB_LEFT, 30, 0},      {117, 0, SB_THUMBTRACK, 3, 77},
               {117, 0, SB_ENDSCROLL, 3, 3},     {118, 2, SB_LINELEFT, 0, 0}};
  for (const Step& s : steps) EXPECT_EQ(s.expected, ScrollComponent(s.model, s.k, s.code, s.value, 77)) << s.code;
}

// The dialog is driven from a timer: each step runs on the dialog once it is up.
class ColourDialogTest : public DeskTest {
 protected:
  // A timer procedure has no parameter for an object, so the running test is reached through this
  // pointer.
  static ColourDialogTest* current;
  static void CALLBACK Tick(HWND window, UINT, UINT_PTR id, DWORD) {
    HWND dialog = FindWindowA(nullptr, "Custom Color");
    if (!dialog || current->steps.empty()) return;
    // The step is copied and taken off the list before it runs. A step can let messages through,
    // and a tick arriving then would otherwise run the same step again.
    auto step = current->steps.front();
    current->steps.erase(current->steps.begin());
    step(dialog);
  }
  void SetUp() override {
    DeskTest::SetUp();
    current = this;
    // The dialog's own message loop delivers these ticks, which is how steps run while
    // DLGrgbDialog has not yet returned.
    SetTimer(desk->window(), 77, 1, Tick);
  }
  void TearDown() override {
    // The timer stops before the desktop is taken down, so no tick reaches a finished test.
    KillTimer(desk->window(), 77);
    DeskTest::TearDown();
  }
  // The dialog keeps the window of its current page in its user data. Turning the page changes it,
  // so fetch it again each time and do not hold on to it.
  static HWND Page(HWND dialog) { return reinterpret_cast<HWND>(GetWindowLongPtrA(dialog, GWLP_USERDATA)); }
  static std::vector<int> Fields(HWND dialog) {
    HWND page = Page(dialog);
    return {static_cast<int>(GetDlgItemInt(page, 105, nullptr, FALSE)),
            static_cast<int>(GetDlgItemInt(page, 106, nullptr, FALSE)),
            static_cast<int>(GetDlgItemInt(page, 107, nullptr, FALSE))};
  }
  // The page gets the notification a real click would send. SendMessageA returns after it is
  // handled, so the fields can be read at once.
  static void Click(HWND dialog, int id) {
    SendMessageA(Page(dialog), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(Page(dialog), id)));
  }
  std::vector<std::function<void(HWND)>> steps;
  std::vector<std::vector<int>> seen;
};
ColourDialogTest* ColourDialogTest::current = nullptr;

TEST_F(ColourDialogTest, RedInTheThreeModelsOnTheCustomPage) {
  DWORD colour = RGB(255, 0, 0);
  // Without the last step, which sends OK, the call below would not return.
  steps = {[this](HWND d) { seen.push_back(Fields(d)); },
           [this](HWND d) {
             Click(d, 118);
             seen.push_back(Fields(d));
           },
           [this](HWND d) {
             Click(d, 119);
             seen.push_back(Fields(d));
             // The picture is written when VR_TEST_OUTPUT names a directory; otherwise the step
             // just records the fields.
             const char* out = getenv("VR_TEST_OUTPUT");
             if (out) vrplat::ui::CaptureWindowPng(d, (std::string(out) + "/colour_custom.png").c_str());
           },
           [](HWND d) { SendMessageA(d, WM_COMMAND, IDOK, 0); }};
  EXPECT_TRUE(DLGrgbDialog(desk->window(), &colour));
  EXPECT_EQ((std::vector<std::vector<int>>{{255, 0, 0}, {0, 100, 100}, {0, 255, 255}}), seen);
  EXPECT_EQ(RGB(255, 0, 0), colour);
  // The owner window is disabled while a modal dialog is up and has to be usable again afterwards.
  EXPECT_TRUE(IsWindowEnabled(desk->window()));
}

// Ctrl+Tab and Ctrl+Shift+Tab from the keyboard turn the page while the focus is in the dialog;
// Tab alone does not, nor Ctrl+Tab given to a window outside the dialog.
TEST_F(ColourDialogTest, CtrlTabTurnsThePageOnlyInTheDialog) {
  DWORD colour = RGB(0, 128, 0);
  // Held keys go down in order and come up in reverse, as on a keyboard.
  auto keys = [](std::vector<UINT> held, UINT key) {
    for (UINT k : held) vrplat::ui::Key(k, true);
    vrplat::ui::Key(key, true);
    vrplat::ui::Key(key, false);
    for (auto k = held.rbegin(); k != held.rend(); ++k) vrplat::ui::Key(*k, false);
  };
  auto tab = [](HWND d) { return static_cast<int>(SendMessageA(GetDlgItem(d, 121), TCM_GETCURSEL, 0, 0)); };
  std::vector<int> tabs;
  std::vector<bool> systemPage;
  HWND other = nullptr;
  // The tab and the page are noted separately, so a tab that moves without its page would show.
  // Control 122, the list of system colours, tells which page is up.
  auto note = [&](HWND d) {
    tabs.push_back(tab(d));
    systemPage.push_back(GetDlgItem(Page(d), 122) != nullptr);
  };
  // Keys are handled by the dialog's loop after the step returns, so each step first notes what
  // the keys of the step before it did. The first note is the starting state.
  steps = {[&](HWND d) {
             note(d);
             SetFocus(GetDlgItem(d, 121));
             keys({VK_CONTROL}, VK_TAB);
           },
           [&](HWND d) {
             note(d);
             keys({VK_CONTROL, VK_SHIFT}, VK_TAB);
           },
           [&](HWND d) {
             note(d);
             keys({}, VK_TAB);
           },
           [&](HWND d) {
             note(d);
             // This window has no owner and takes the focus away from the dialog; the Ctrl+Tab
             // sent to it must leave the dialog on page 0.
             other = CreateWindowExA(0, "EDIT", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, nullptr, nullptr, nullptr,
                                     nullptr);
             SetActiveWindow(other);
             SetFocus(other);
             keys({VK_CONTROL}, VK_TAB);
           },
           [&](HWND d) {
             note(d);
             DestroyWindow(other);
             SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
           }};
  EXPECT_FALSE(DLGrgbDialog(desk->window(), &colour));
  EXPECT_EQ((std::vector<int>{0, 1, 0, 0, 0}), tabs);
  EXPECT_EQ((std::vector<bool>{false, true, false, false, false}), systemPage);
  EXPECT_EQ(RGB(0, 128, 0), colour);
}

TEST_F(ColourDialogTest, SystemColoursAndCancel) {
  // The high bit marks a system colour and the low part is its index: 5 is clWindow, as in the
  // name table. The dialog opens on the system page for it.
  DWORD colour = 0x80000005;
  std::string selected;
  steps = {[&](HWND d) {
             HWND list = GetDlgItem(Page(d), 122);
             int at = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
             // A failed ASSERT leaves only this lambda; the next step still sends OK, so the
             // dialog cannot hang the test.
             ASSERT_GE(at, 0);
             // The item data points to a record that begins with a pointer to the colour's name.
             auto* record = reinterpret_cast<const char* const*>(SendMessageA(list, LB_GETITEMDATA, at, 0));
             selected = record[0];
             const char* out = getenv("VR_TEST_OUTPUT");
             if (out) vrplat::ui::CaptureWindowPng(d, (std::string(out) + "/colour_system.png").c_str());
           },
           [](HWND d) { SendMessageA(d, WM_COMMAND, IDOK, 0); }};
  EXPECT_TRUE(DLGrgbDialog(desk->window(), &colour));
  EXPECT_EQ("clWindow", selected);
  // OK hands back the marked index, not the RGB value the system has for it at the moment.
  EXPECT_EQ(0x80000005u, colour);

  // Another system colour chosen on the page, then Cancel: the caller's colour stays.
  steps = {[](HWND d) {
             HWND list = GetDlgItem(Page(d), 122);
             SendMessageA(list, LB_SETCURSEL, 0, 0);
             SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
           }};
  EXPECT_FALSE(DLGrgbDialog(desk->window(), &colour));
  EXPECT_EQ(0x80000005u, colour);
}

}  // namespace colour_test
