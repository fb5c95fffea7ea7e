// The font dialog: it starts from the caller's font, answers the face, style, size and script
// chosen at the caller's resolution, refuses a face the device does not have, tells the owner
// of Help, and takes a caller's template.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uidriver/uidriver.h"
#include "win32/commdlg.h"

namespace fontdlg_test {

namespace ui = vrplat::uidriver;

UINT gHelpAsked = 0;
LRESULT CALLBACK ownerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == RegisterWindowMessageA(HELPMSGSTRINGA)) ++gHelpAsked;
  return DefWindowProcA(w, m, wp, lp);
}

class FontDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Install();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ownerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "FontDialogOwner";
    RegisterClassA(&wc);
    owner = CreateWindowExA(0, "FontDialogOwner", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    gHelpAsked = 0;
  }
  void TearDown() override {
    ui::ClearDialogRules();
    DestroyWindow(owner);
  }
  CHOOSEFONTA request(DWORD flags) {
    CHOOSEFONTA c{};
    c.lStructSize = sizeof c;
    c.hwndOwner = owner;
    c.lpLogFont = &font;
    c.Flags = flags;
    return c;
  }
  static std::string text(HWND dialog, int id) {
    char t[64] = {};
    GetDlgItemTextA(dialog, id, t, sizeof t);
    return t;
  }
  HWND owner = nullptr;
  LOGFONTA font{};
};

TEST_F(FontDialogs, TheCallersFontIsTheStartAndTheChoiceComesBack) {
  std::strcpy(font.lfFaceName, "DejaVu Sans");
  font.lfWeight = FW_BOLD;
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  font.lfHeight = -(12 * dpi / 72);
  font.lfCharSet = ANSI_CHARSET;
  std::string face, style, size;
  ui::AddDialogRule({"Font", 0}, {ui::Run([&](HWND d) {
                                    face = text(d, cmb1);
                                    style = text(d, cmb2);
                                    size = text(d, cmb3);
                                  }),
                                  ui::TypeInto(cmb1, "Liberation Serif"), ui::TypeInto(cmb3, "20"),
                                  ui::PressButton(IDOK)},
                    true);
  CHOOSEFONTA c = request(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_FORCEFONTEXIST);
  ASSERT_TRUE(ChooseFontA(&c)) << CommDlgExtendedError();
  EXPECT_EQ("DejaVu Sans", face);
  EXPECT_EQ("Bold", style);
  EXPECT_EQ("12", size);
  EXPECT_STREQ("Liberation Serif", font.lfFaceName);
  EXPECT_EQ(200, c.iPointSize);
  EXPECT_EQ(-(20 * dpi + 36) / 72, font.lfHeight);
  EXPECT_EQ(FW_BOLD, font.lfWeight);
  EXPECT_TRUE(c.nFontType & BOLD_FONTTYPE);
  EXPECT_TRUE(c.nFontType & SCREEN_FONTTYPE);
}

TEST_F(FontDialogs, AFaceTheDeviceLacksIsRefusedAndCancelAnswersNoError) {
  std::strcpy(font.lfFaceName, "Before");
  ui::AnswerMessageBox("no font with that name", "", IDOK);
  ui::AddDialogRule({"Font", 0},
                    {ui::TypeInto(cmb1, "No Such Face At All"), ui::PressButton(IDOK), ui::PressButton(pshHelp),
                     ui::PressButton(IDCANCEL)},
                    true);
  CHOOSEFONTA c = request(CF_SCREENFONTS | CF_FORCEFONTEXIST | CF_SHOWHELP);
  EXPECT_FALSE(ChooseFontA(&c));
  EXPECT_EQ(0u, CommDlgExtendedError());
  EXPECT_STREQ("Before", font.lfFaceName) << "nothing is written on a cancel";
  EXPECT_EQ(1u, gHelpAsked) << "Help tells the owner";
  // A record of the wrong size, or a template without its instance, is refused at once.
  CHOOSEFONTA bad = request(0);
  bad.lStructSize = 10;
  EXPECT_FALSE(ChooseFontA(&bad));
  EXPECT_EQ(DWORD(CDERR_STRUCTSIZE), CommDlgExtendedError());
  CHOOSEFONTA noInstance = request(CF_ENABLETEMPLATE);
  noInstance.lpTemplateName = MAKEINTRESOURCEA(14300);
  EXPECT_FALSE(ChooseFontA(&noInstance));
  EXPECT_EQ(DWORD(CDERR_NOHINSTANCE), CommDlgExtendedError());
}

// The hook: what it heard, and whether it takes OK for itself.
std::vector<std::string> gHookHeard;
bool gHookTakesOk = false;
UINT_PTR CALLBACK FontHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* c = reinterpret_cast<CHOOSEFONTA*>(lParam);
    char face[64] = {};
    GetDlgItemTextA(dialog, cmb1, face, sizeof face);
    gHookHeard.push_back("init " + std::to_string(c->lCustData) + " " + face);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    gHookHeard.push_back("ok");
    if (gHookTakesOk) {
      gHookTakesOk = false;  // once: the next OK is the dialog's
      return TRUE;
    }
  }
  return 0;
}

// With CF_ENABLEHOOK the hook hears WM_INITDIALOG with the caller's record once the dialog
// is filled in, and every message before the dialog: one it handles the dialog does not.
// A hook asked for but not given is an error.
TEST_F(FontDialogs, TheHookHearsTheDialogFirst) {
  std::strcpy(font.lfFaceName, "DejaVu Sans");
  gHookHeard.clear();
  gHookTakesOk = true;
  ui::AddDialogRule({"Font", 0}, {ui::PressButton(IDOK), ui::PressButton(IDOK)}, true);
  CHOOSEFONTA c = request(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK);
  c.lpfnHook = FontHook;
  c.lCustData = 77;
  ASSERT_TRUE(ChooseFontA(&c)) << CommDlgExtendedError();
  EXPECT_EQ((std::vector<std::string>{"init 77 DejaVu Sans", "ok", "ok"}), gHookHeard);
  CHOOSEFONTA noHook = request(CF_ENABLEHOOK);
  EXPECT_FALSE(ChooseFontA(&noHook));
  EXPECT_EQ(DWORD(CDERR_NOHOOK), CommDlgExtendedError());
}

// The hook hears WM_INITDIALOG before the dialog shows; answering FALSE it keeps the focus
// where it put it, answering TRUE the dialog gives it to its first control.
bool gInitSawVisible = true;
UINT_PTR CALLBACK FocusingHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return 0;
  gInitSawVisible = IsWindowVisible(dialog) != FALSE;
  if (reinterpret_cast<CHOOSEFONTA*>(lParam)->lCustData == 0) return TRUE;
  SetFocus(GetDlgItem(dialog, cmb3));
  return FALSE;
}

TEST_F(FontDialogs, TheHooksInitialisingAnswerDecidesTheFocus) {
  for (LPARAM keepsFocus : {0, 1}) {
    SCOPED_TRACE(keepsFocus);
    std::strcpy(font.lfFaceName, "DejaVu Sans");
    gInitSawVisible = true;
    int focused = 0;
    ui::AddDialogRule({"Font", 0},
                      {ui::Run([&](HWND dialog) {
                         // The focus is in the edit box of a combo box of the dialog.
                         HWND f = GetFocus();
                         if (f && GetParent(f) != dialog) f = GetParent(f);
                         focused = GetDlgCtrlID(f);
                       }),
                       ui::PressButton(IDCANCEL)},
                      true);
    CHOOSEFONTA c = request(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK);
    c.lpfnHook = FocusingHook;
    c.lCustData = keepsFocus;
    EXPECT_FALSE(ChooseFontA(&c));
    EXPECT_FALSE(gInitSawVisible);
    EXPECT_EQ(keepsFocus ? cmb3 : cmb1, focused);
  }
}

}  // namespace fontdlg_test
