// A modal property sheet turns its pages with Ctrl+PgDn and Ctrl+PgUp while the focus is
// in a page's edit box: the sheet sees the dialog loop's messages through its filter.
#include "comctl_fixture.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"

namespace comctltest {
namespace propsheet_filter_test {

// Stores the page's own index, taken from the lParam of its PROPSHEETPAGEA, in the user word.
// Drive reads it back from there to tell which page is current.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(page, GWLP_USERDATA, reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam);
    return TRUE;
  }
  return FALSE;
}

// A page with one edit box (id 1002).
std::vector<WORD> PageWithEdit(const char* caption) {
  std::vector<WORD> words;
  // A template is a run of 16-bit words, so a 32-bit field goes in as two of them, low word first.
  auto dword = [&](DWORD d) {
    words.push_back(static_cast<WORD>(d & 0xFFFF));
    words.push_back(static_cast<WORD>(d >> 16));
  };
  auto text = [&](const char* t) {
    for (const char* c = t; *c; ++c) words.push_back(static_cast<WORD>(*c));
    words.push_back(0);
  };
  dword(WS_CHILD | WS_CAPTION);
  dword(0);
  words.push_back(1);
  for (short v : {0, 0, 200, 100}) words.push_back(static_cast<WORD>(v));
  words.push_back(0);
  words.push_back(0);
  text(caption);
  // An item must start on a 32-bit boundary. For "General" the header takes 9 words, menu and
  // class 2 and the caption 8, which makes 19, so one word of padding follows.
  if (words.size() % 2) words.push_back(0);
  dword(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_MULTILINE);
  dword(0);
  for (short v : {10, 10, 120, 40}) words.push_back(static_cast<WORD>(v));
  words.push_back(1002);
  // 0xFFFF says that the class is given as an atom instead of a name; 0x0081 is the edit control.
  words.push_back(0xFFFF);
  words.push_back(0x0081);
  text("");
  words.push_back(0);
  return words;
}

// Run fills in the keys and hands the script to Drive as the hook's context. `seen` ends up one
// longer than `keys`, because the call that cancels the sheet records its page too.
struct Script {
  std::vector<UINT> keys;     // pressed one per idle call, with Ctrl unless 0x10000 is added
  std::vector<int> seen;      // the current page at each idle call
  std::vector<bool> focusIn;  // whether the focus was in that page's edit box
  size_t step = 0;
};

// Records the current page before pressing anything, so entry n of `seen` shows the effect of key
// n - 1. Once the keys are used up it presses Cancel, which ends the modal call in Run.
bool Drive(const vrplat::ui::ModalDialogInfo& info, void* context) {
  auto& s = *static_cast<Script*>(context);
  HWND page = PropSheet_GetCurrentPageHwnd(info.dialog);
  s.seen.push_back(page ? static_cast<int>(GetWindowLongPtrA(page, GWLP_USERDATA)) : -1);
  if (s.step >= s.keys.size()) {
    PropSheet_PressButton(info.dialog, PSBTN_CANCEL);
    return false;
  }
  HWND edit = GetDlgItem(page, 1002);
  SetFocus(edit);
  s.focusIn.push_back(GetFocus() == edit);
  UINT key = s.keys[s.step++];
  // The marker lies above the 16 bits of the key code and is masked off before the key is
  // injected.
  bool ctrl = (key & 0x10000) == 0;
  key &= 0xFFFF;
  if (ctrl) vrplat::ui::Key(VK_CONTROL, true);
  vrplat::ui::Key(key, true);
  vrplat::ui::Key(key, false);
  if (ctrl) vrplat::ui::Key(VK_CONTROL, false);
  return true;
}

class ModalSheetKeys : public ComctlTest {
 protected:
  // The hook's context is a Script local to Run, so the hook is removed before the next test.
  void TearDown() override {
    vrplat::ui::SetModalDialogHook(nullptr, nullptr);
    ComctlTest::TearDown();
  }
  std::vector<int> Run(std::vector<UINT> keys) {
    // The pages point into these templates, which therefore have to live until PropertySheetA
    // returns.
    std::vector<std::vector<WORD>> templates{PageWithEdit("General"), PageWithEdit("Fonts"), PageWithEdit("Colours")};
    std::vector<PROPSHEETPAGEA> pages;
    for (size_t n = 0; n < templates.size(); ++n) {
      PROPSHEETPAGEA page{};
      page.dwSize = sizeof page;
      page.dwFlags = PSP_DLGINDIRECT;
      page.pResource = reinterpret_cast<LPCDLGTEMPLATE>(templates[n].data());
      page.pfnDlgProc = PageProc;
      page.lParam = static_cast<LPARAM>(n);
      pages.push_back(page);
    }
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.hwndParent = parent;
    header.pszCaption = "Properties";
    header.nPages = static_cast<UINT>(pages.size());
    header.ppsp = pages.data();
    Script script;
    script.keys = std::move(keys);
    vrplat::ui::SetModalDialogHook(Drive, &script);
    // 0 is the answer for a cancelled sheet, so this also proves that the script ran to its end.
    EXPECT_EQ(PropertySheetA(&header), 0);
    for (bool in : script.focusIn) EXPECT_TRUE(in);
    return script.seen;
  }
};

TEST_F(ModalSheetKeys, CtrlPageKeysFromAnEditBoxTurnThePages) {
  // The last Ctrl+PgUp is pressed on page 0 and wraps round to page 2.
  EXPECT_EQ(Run({VK_NEXT, VK_NEXT, VK_PRIOR, VK_PRIOR, VK_PRIOR}), (std::vector<int>{0, 1, 2, 1, 0, 2}));
}

TEST_F(ModalSheetKeys, PageKeysWithoutCtrlStayWithTheEditBox) {
  EXPECT_EQ(Run({VK_NEXT | 0x10000, VK_PRIOR | 0x10000}), (std::vector<int>{0, 0, 0}));
}

}  // namespace propsheet_filter_test
}  // namespace comctltest
