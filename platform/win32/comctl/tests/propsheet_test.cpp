// Property sheets: pages from templates in memory, the order of the PSN_* notifications
// on switching, applying, OK and Cancel, the pages' vetoes, and the PSM_* messages.
#include <cstring>
#include <utility>
#include "comctl_fixture.h"

namespace comctltest {
namespace propsheet_test {

// One notification as a page received it. For PSN_APPLY the lParam tells OK (TRUE) from Apply
// (FALSE); the tests compare whole sequences of these, so order counts.
struct Seen {
  int page;
  UINT code;
  LPARAM lParam;
  bool operator==(const Seen& o) const { return page == o.page && code == o.code && lParam == o.lParam; }
};
// Used by the test framework to print mismatches. The cast shows the codes as the small negative
// numbers they are defined from: PSN_SETACTIVE prints as -200, not as a huge unsigned value.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{page " << s.page << ", " << static_cast<int>(s.code) << ", " << s.lParam << "}";
}

// The dialog procedure and the callbacks are plain functions without access to the fixture, so
// they share their state with the tests through these globals, which SetUp resets.
std::vector<Seen> seen;
// Per page: the answer to a notification code (others get 0).
std::vector<std::pair<int, UINT>> refuse;  // (page, code) answered with `refuseWith`
LRESULT refuseWith = TRUE;
UINT pressOnActive = 0;  // PSBTN_* to press when the first page becomes active (modal tests)
int releases = 0;

// Serves all the pages: the index kept in the user word at WM_INITDIALOG tells them apart. It logs
// each notification and then answers it from `refuse`.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(page, GWLP_USERDATA, reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam);
    return TRUE;
  }
  int index = static_cast<int>(GetWindowLongPtrA(page, GWLP_USERDATA));
  if (message == WM_NOTIFY) {
    auto* note = reinterpret_cast<PSHNOTIFY*>(lParam);
    seen.push_back({index, note->hdr.code, note->lParam});
    if (note->hdr.code == PSN_SETACTIVE && pressOnActive) {
      // Posted, not sent, so that the button is handled from the message loop after this
      // notification has returned. Clearing the variable makes it a single press; a test that runs
      // a second modal sheet sets it again.
      PostMessageA(GetParent(page), PSM_PRESSBUTTON, pressOnActive, 0);
      pressOnActive = 0;
    }
    LRESULT answer = 0;
    for (auto& r : refuse)
      if (r.first == index && r.second == note->hdr.code) answer = refuseWith;
    // A dialog procedure's return value only says that the message was handled; the actual answer
    // travels in DWLP_MSGRESULT.
    SetWindowLongPtrA(page, DWLP_MSGRESULT, answer);
    return TRUE;
  }
  if (message == PSM_QUERYSIBLINGS) {
    // Page 0 answers 0, which lets the query go on to the next page; page 1 answers with the
    // parameter plus one.
    SetWindowLongPtrA(page, DWLP_MSGRESULT, index == 1 ? static_cast<LONG_PTR>(wParam) + 1 : 0);
    return TRUE;
  }
  return FALSE;
}

// The nonzero answer to PSPCB_CREATE lets the page be made. The releases counted here show how
// often pages are freed.
UINT CALLBACK PageCallback(HWND, UINT message, PROPSHEETPAGEA*) {
  if (message == PSPCB_RELEASE) ++releases;
  return 1;
}

// A page template in memory: a caption and no controls.
std::vector<WORD> PageTemplate(const char* caption) {
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / 2, 0);
  DLGTEMPLATE head{};
  // DS_SETFONT promises a point size and a face name after the caption, so both are written below;
  // without them a reader would run past the end.
  head.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
  head.cx = 220;
  head.cy = 120;
  std::memcpy(words.data(), &head, sizeof head);
  // Two empty fields: no menu, and the default dialog class.
  words.push_back(0);
  words.push_back(0);
  for (const char* c = caption; *c; ++c) words.push_back(static_cast<WORD>(*c));
  words.push_back(0);
  words.push_back(8);
  for (const char* c = "MS Sans Serif"; *c; ++c) words.push_back(static_cast<WORD>(*c));
  words.push_back(0);
  return words;
}

class PropSheet : public ComctlTest {
 protected:
  // The page records point into these two buffers, so they must stay unchanged while a sheet may
  // still read its templates. The second caption should never show, as PSP_USETITLE replaces it.
  std::vector<WORD> first = PageTemplate("First");
  std::vector<WORD> second = PageTemplate("Ignored");
  PROPSHEETPAGEA pages[2]{};
  PROPSHEETHEADERA header{};

  void SetUp() override {
    ComctlTest::SetUp();
    seen.clear();
    refuse.clear();
    refuseWith = TRUE;
    pressOnActive = 0;
    releases = 0;
    for (int n = 0; n < 2; ++n) {
      pages[n].dwSize = sizeof(PROPSHEETPAGEA);
      pages[n].dwFlags = PSP_DLGINDIRECT | PSP_USECALLBACK;
      pages[n].pResource = reinterpret_cast<LPCDLGTEMPLATE>(n == 0 ? first.data() : second.data());
      pages[n].pfnDlgProc = PageProc;
      pages[n].pfnCallback = PageCallback;
      pages[n].lParam = n;
    }
    pages[1].dwFlags |= PSP_USETITLE;
    pages[1].pszTitle = "Second";
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.hwndParent = parent;
    header.pszCaption = "Sheet";
    header.nPages = 2;
    header.ppsp = pages;
  }
  // The flags are added to the shared header and stay there: a test that wants a modal sheet
  // afterwards has to clear PSH_MODELESS first.
  HWND Modeless(DWORD flags = 0) {
    header.dwFlags |= PSH_MODELESS | flags;
    HWND sheet = reinterpret_cast<HWND>(PropertySheetA(&header));
    EXPECT_NE(sheet, nullptr);
    return sheet;
  }
  // Null once the sheet has finished, which is how the tests tell a closed modeless sheet from an
  // open one.
  static HWND Current(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
};

TEST_F(PropSheet, SwitchingPagesNotifiesAndRespectsTheVeto) {
  HWND sheet = Modeless(PSH_PROPTITLE);
  char text[64] = {};
  GetWindowTextA(sheet, text, sizeof text);
  EXPECT_STREQ(text, "Properties for Sheet");
  HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(TabCtrl_GetItemCount(tab), 2);
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(tab, TCM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, "First");  // the template's caption
  SendMessageA(tab, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, "Second");  // PSP_USETITLE
  // Only the page that is shown hears anything at the start; the second page gets its first
  // notification when it is selected.
  EXPECT_EQ(seen, (std::vector<Seen>{{0, PSN_SETACTIVE, 0}}));
  HWND page0 = Current(sheet);
  ASSERT_NE(page0, nullptr);
  EXPECT_TRUE(GetWindowLongA(page0, GWL_STYLE) & WS_CHILD);
  // The template asks for a caption, but the sheet drops that style when it makes the page and
  // uses the text for the tab.
  EXPECT_FALSE(GetWindowLongA(page0, GWL_STYLE) & WS_CAPTION);

  seen.clear();
  EXPECT_TRUE(SendMessageA(sheet, PSM_SETCURSEL, 1, 0));
  EXPECT_EQ(seen, (std::vector<Seen>{{0, PSN_KILLACTIVE, 0}, {1, PSN_SETACTIVE, 0}}));
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 1);
  EXPECT_FALSE(IsWindowVisible(page0));
  EXPECT_TRUE(IsWindowVisible(Current(sheet)));

  // The page keeps the focus when its data is not valid.
  refuse = {{1, PSN_KILLACTIVE}};
  seen.clear();
  // The veto stops the switch before page 0 is told anything: there is no PSN_SETACTIVE, and the
  // tab selection stays at 1.
  EXPECT_FALSE(SendMessageA(sheet, PSM_SETCURSEL, 0, 0));
  EXPECT_EQ(seen, (std::vector<Seen>{{1, PSN_KILLACTIVE, 0}}));
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 1);
  // Clicking the other tab goes the same way.
  RECT r;
  SendMessageA(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, r.top + 3));
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 1);
  refuse.clear();
  SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, r.top + 3));
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 0);
  // The same window as at the start: leaving a page only hides it, and coming back shows it again.
  EXPECT_EQ(Current(sheet), page0);
  DestroyWindow(sheet);
  EXPECT_EQ(releases, 2);
}

TEST_F(PropSheet, ApplyOkAndTheChangedState) {
  HWND sheet = Modeless();
  // Visiting page 1 once creates its window. A page that was never shown gets no PSN_APPLY, as
  // ModalOkAndCancel shows, and the sequences below need both pages.
  SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
  SendMessageA(sheet, PSM_SETCURSEL, 0, 0);
  HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
  ASSERT_NE(apply, nullptr);
  EXPECT_FALSE(IsWindowEnabled(apply));
  SendMessageA(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(Current(sheet)), 0);
  EXPECT_TRUE(IsWindowEnabled(apply));
  SendMessageA(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(Current(sheet)), 0);
  EXPECT_FALSE(IsWindowEnabled(apply));
  SendMessageA(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(Current(sheet)), 0);

  EXPECT_EQ(SendMessageA(sheet, PSM_QUERYSIBLINGS, 41, 0), 42);  // page 1 answers

  seen.clear();
  // The current page is first asked to validate through PSN_KILLACTIVE, then each page applies in
  // page order. Success disables the button again.
  SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), reinterpret_cast<LPARAM>(apply));
  EXPECT_EQ(seen, (std::vector<Seen>{{0, PSN_KILLACTIVE, 0}, {0, PSN_APPLY, FALSE}, {1, PSN_APPLY, FALSE}}));
  EXPECT_FALSE(IsWindowEnabled(apply));
  EXPECT_NE(Current(sheet), nullptr);

  // A page that refuses the apply is shown and the sheet stays open.
  refuse = {{1, PSN_APPLY}};
  refuseWith = PSNRET_INVALID;
  seen.clear();
  SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  // Page 0 has already applied when page 1 refuses; the sheet then moves to the refusing page.
  EXPECT_EQ(seen, (std::vector<Seen>{
                      {0, PSN_KILLACTIVE, 0}, {0, PSN_APPLY, TRUE}, {1, PSN_APPLY, TRUE}, {1, PSN_SETACTIVE, 0}}));
  EXPECT_EQ(TabCtrl_GetCurSel(reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0))), 1);
  EXPECT_NE(Current(sheet), nullptr);

  refuse.clear();
  seen.clear();
  SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  // Page 1 is current now, so it gets the PSN_KILLACTIVE, yet applying still starts at page 0.
  EXPECT_EQ(seen, (std::vector<Seen>{{1, PSN_KILLACTIVE, 0}, {0, PSN_APPLY, TRUE}, {1, PSN_APPLY, TRUE}}));
  EXPECT_EQ(Current(sheet), nullptr);  // finished: the owner destroys it now
  DestroyWindow(sheet);
}

TEST_F(PropSheet, AddAndRemovePages) {
  HWND sheet = Modeless(PSH_NOAPPLYNOW);
  EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);
  HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  // The copy keeps PageCallback, so freeing this page counts in `releases` as well.
  PROPSHEETPAGEA third = pages[0];
  third.lParam = 2;
  HPROPSHEETPAGE handle = CreatePropertySheetPageA(&third);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(SendMessageA(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(handle)));
  EXPECT_EQ(TabCtrl_GetItemCount(tab), 3);
  // Makes the added page current, so that the removal below has to pick a successor.
  EXPECT_TRUE(SendMessageA(sheet, PSM_SETCURSEL, 0, reinterpret_cast<LPARAM>(handle)));
  seen.clear();
  EXPECT_TRUE(SendMessageA(sheet, PSM_REMOVEPAGE, 0, reinterpret_cast<LPARAM>(handle)));
  EXPECT_EQ(TabCtrl_GetItemCount(tab), 2);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(seen, (std::vector<Seen>{{1, PSN_SETACTIVE, 0}}));  // its neighbour took over
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 1);
  EXPECT_FALSE(SendMessageA(sheet, PSM_REMOVEPAGE, 7, 0));
  DestroyWindow(sheet);
  // One release from the removal and two from destroying the sheet.
  EXPECT_EQ(releases, 3);
}

// A page that cannot be made: PSM_ADDPAGE refuses it and leaves it to its caller, and a sheet
// starts on the next page that can be made, or ends when none can.
TEST_F(PropSheet, PagesThatCannotBeMade) {
  HWND sheet = Modeless(0);
  PROPSHEETPAGEA broken = pages[0];
  // The handle can still be made without a template; the failure only comes when the sheet tries
  // to use the page.
  broken.pResource = nullptr;
  HPROPSHEETPAGE handle = CreatePropertySheetPageA(&broken);
  ASSERT_NE(handle, nullptr);
  EXPECT_FALSE(SendMessageA(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(handle)));
  HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  EXPECT_EQ(TabCtrl_GetItemCount(tab), 2);
  EXPECT_TRUE(DestroyPropertySheetPage(handle)) << "the caller frees what the sheet refused";
  DestroyWindow(sheet);
  EXPECT_EQ(releases, 3) << "the sheet freed its own two pages only";
  // Modeless left this flag in the header, and the calls below have to be modal.
  header.dwFlags &= ~DWORD(PSH_MODELESS);

  releases = 0;
  seen.clear();
  pages[0].pResource = nullptr;
  pressOnActive = PSBTN_OK;
  EXPECT_EQ(PropertySheetA(&header), 1);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), (Seen{1, PSN_SETACTIVE, 0})) << "the second page stands in";

  pages[1].pResource = nullptr;
  EXPECT_EQ(PropertySheetA(&header), -1) << "a modal sheet without a page that can be made ends";
}

// Refuses the window but still counts the release, so the total of 3 below holds for both kinds of
// page.
UINT CALLBACK RefusingCallback(HWND, UINT message, PROPSHEETPAGEA*) {
  if (message == PSPCB_RELEASE) ++releases;
  return message == PSPCB_CREATE ? 0 : 1;
}

// A page whose template reads but whose window cannot be made (its callback refuses
// PSPCB_CREATE, or a control's class is unknown) is refused by PSM_ADDPAGE too: no tab is
// left for it, and the caller frees it without the sheet touching it again.
TEST_F(PropSheet, PagesWhoseWindowCannotBeMadeAreRefused) {
  std::vector<WORD> unknownClass = PageTemplate("Odd");
  DLGTEMPLATE head;
  std::memcpy(&head, unknownClass.data(), sizeof head);
  // The template is built with no controls; its count is raised to 1 for the item appended below.
  // The header is copied out and back because the buffer holds plain words.
  head.cdit = 1;
  std::memcpy(unknownClass.data(), &head, sizeof head);
  if (unknownClass.size() % 2) unknownClass.push_back(0);
  DLGITEMTEMPLATE item{WS_CHILD | WS_VISIBLE, 0, 0, 0, 20, 10, 5};
  const WORD* w = reinterpret_cast<const WORD*>(&item);
  unknownClass.insert(unknownClass.end(), w, w + sizeof item / 2);
  // The loop ends after the push, so the terminating zero is copied too.
  for (const char* c = "VrNoSuchClass"; ; ++c) {
    unknownClass.push_back(static_cast<WORD>(*c));
    if (!*c) break;
  }
  unknownClass.push_back(0);  // no title
  unknownClass.push_back(0);  // no creation data
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    releases = 0;
    HWND sheet = Modeless(0);
    HWND tab = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
    PROPSHEETPAGEA odd = pages[0];
    if (kind == 0)
      odd.pfnCallback = RefusingCallback;
    else
      odd.pResource = reinterpret_cast<LPCDLGTEMPLATE>(unknownClass.data());
    HPROPSHEETPAGE handle = CreatePropertySheetPageA(&odd);
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(SendMessageA(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(handle)));
    EXPECT_EQ(TabCtrl_GetItemCount(tab), 2);
    EXPECT_TRUE(DestroyPropertySheetPage(handle));
    // The refused page must leave the sheet usable: its second page can still be selected.
    EXPECT_TRUE(SendMessageA(sheet, PSM_SETCURSEL, 1, 0));
    DestroyWindow(sheet);
    // One release by the caller and two by the sheet. A fourth would mean that the refused page
    // was freed twice.
    EXPECT_EQ(releases, 3);
  }
}

// The sheet's callback: the messages it got, with whether a window came with them.
std::vector<std::pair<UINT, bool>> sheetCalls;
// Keeps only whether there was a window: none exists yet at PSCB_PRECREATE, while PSCB_INITIALIZED
// comes with one.
int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM) {
  sheetCalls.push_back({message, sheet != nullptr});
  return 0;
}

TEST_F(PropSheet, InvalidNoChangePageKeepsTheCurrentPageAndTheCallbackHearsTheStart) {
  sheetCalls.clear();
  header.pfnCallback = SheetCallback;
  HWND sheet = Modeless(PSH_USECALLBACK);
  EXPECT_EQ(sheetCalls, (std::vector<std::pair<UINT, bool>>{{PSCB_PRECREATE, false}, {PSCB_INITIALIZED, true}}));
  // Goes to page 1 and back so that it exists and takes part in the apply, while page 0 is current
  // again.
  SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
  SendMessageA(sheet, PSM_SETCURSEL, 0, 0);
  // The second page refuses without asking to be shown: the sheet stays on the first page and open.
  refuse = {{1, PSN_APPLY}};
  refuseWith = PSNRET_INVALID_NOCHANGEPAGE;
  seen.clear();
  SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  // Unlike PSNRET_INVALID in the test above, this answer brings no PSN_SETACTIVE for the refusing
  // page.
  EXPECT_EQ(seen, (std::vector<Seen>{{0, PSN_KILLACTIVE, 0}, {0, PSN_APPLY, TRUE}, {1, PSN_APPLY, TRUE}}));
  EXPECT_EQ(TabCtrl_GetCurSel(reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0))), 0);
  EXPECT_NE(Current(sheet), nullptr) << "still open";
  EXPECT_EQ(sheetCalls.size(), 2u) << "the callback hears the start only";
  DestroyWindow(sheet);
}

TEST_F(PropSheet, ModalOkAndCancel) {
  pressOnActive = PSBTN_OK;
  EXPECT_EQ(PropertySheetA(&header), 1);
  // Page 1 was never shown, so OK sends it no PSN_APPLY; it is released all the same, which makes
  // two releases.
  EXPECT_EQ(seen, (std::vector<Seen>{{0, PSN_SETACTIVE, 0}, {0, PSN_KILLACTIVE, 0}, {0, PSN_APPLY, TRUE}}));
  EXPECT_EQ(releases, 2);

  seen.clear();
  pressOnActive = PSBTN_CANCEL;
  EXPECT_EQ(PropertySheetA(&header), 0);
  // Cancel asks with PSN_QUERYCANCEL first and sends PSN_RESET once the page has not objected. No
  // PSN_KILLACTIVE is sent, as there is nothing to validate.
  EXPECT_EQ(seen, (std::vector<Seen>{{0, PSN_SETACTIVE, 0}, {0, PSN_QUERYCANCEL, 0}, {0, PSN_RESET, FALSE}}));

  PROPSHEETHEADERA bad = header;
  // A size that does not fit the record is refused before any page is made, and so is a null
  // header.
  bad.dwSize = 12;
  EXPECT_EQ(PropertySheetA(&bad), -1);
  EXPECT_EQ(PropertySheetA(nullptr), -1);
  PROPSHEETPAGEA tiny = pages[0];
  tiny.dwSize = 8;
  EXPECT_EQ(CreatePropertySheetPageA(&tiny), nullptr);
}

}  // namespace propsheet_test
}  // namespace comctltest
