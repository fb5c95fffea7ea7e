// The format definition dialogs driven headless: select mode over a built-in format, Create
// from a format that follows Windows, the storing errors (no name, a name in use, a failed
// check), Permanent and its warning, Change with a new name, Delete, the timestamp dialog's
// date part, typed orders, the right-click menu, help, and FmtAddFormat's own cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fmtdlg.h"
#include "coresvc/errstack.h"
#include "coresvc/fmttyped.h"
#include "fmtfixture.h"
#include "uidriver/uidriver.h"

namespace ui = vrplat::uidriver;

namespace fmtdlg_test {

// The wParam of every format change announced to the desk window, in order of arrival. It holds
// the handle of the format concerned, and SetUp empties it before a test.
std::vector<WPARAM> formatChanges;
// The window procedure that SpyProc replaced. SpyProc passes messages on to it and TearDown puts
// it back.
WNDPROC deskProc = nullptr;

// Notes format changes and hands each message on, so the desk still reacts as it would without the
// spy.
LRESULT CALLBACK SpyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESKSETTINGCHANGE) formatChanges.push_back(wParam);
  return CallWindowProcA(deskProc, window, message, wParam, lParam);
}

// Reads a control's text, cut to 255 characters. The dialog's message line starts with a blank,
// which the expected texts below include.
std::string Text(HWND dialog, int id) {
  char text[256] = "";
  GetWindowTextA(ui::FindControl(dialog, id), text, sizeof text);
  return text;
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(ui::FindControl(dialog, id)) != FALSE; }
std::string Title(HWND dialog) {
  char text[128] = "";
  GetWindowTextA(dialog, text, sizeof text);
  return text;
}
// The entries in the order in which the list box holds them.
std::vector<std::string> ListOf(HWND dialog) {
  std::vector<std::string> out;
  HWND list = ui::FindControl(dialog, IDC_FMT_LIST);
  LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[64] = "";
    SendMessageA(list, LB_GETTEXT, WPARAM(i), (LPARAM)text);
    out.push_back(text);
  }
  return out;
}
// Tells a combo that was emptied from one that is merely disabled.
LRESULT ComboCount(HWND dialog, int id) { return SendMessageA(ui::FindControl(dialog, id), CB_GETCOUNT, 0, 0); }

// Chooses a list entry as a click in the list would.
ui::DialogStep ChooseInList(const std::string& name) {
  // The name is captured by value because the step runs later, once the dialog is open, when the
  // caller's argument may be gone.
  return ui::Run([name](HWND d) {
    HWND list = ui::FindControl(d, IDC_FMT_LIST);
    LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)name.c_str());
    ASSERT_GE(at, 0) << name;
    SendMessageA(list, LB_SETCURSEL, WPARAM(at), 0);
    // LB_SETCURSEL does not notify the parent by itself, so the step sends the message that a
    // click would have caused. Without it the dialog would not load the chosen format.
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_FMT_LIST, LBN_SELCHANGE), (LPARAM)list);
  });
}
// Chooses a combo entry by its text, as the drop-down list would.
ui::DialogStep ChooseInCombo(int id, const std::string& text) {
  // As with the list, CB_SETCURSEL is silent and CBN_SELCHANGE has to be sent by hand, with the
  // control's id in the low word.
  return ui::Run([id, text](HWND d) {
    HWND combo = ui::FindControl(d, id);
    LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)text.c_str());
    ASSERT_GE(at, 0) << text;
    SendMessageA(combo, CB_SETCURSEL, WPARAM(at), 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
  });
}

// Adds the dialog driver and the message spy to the catalogue fixture. A test queues its steps
// first and then calls FmtAddFormat, which runs them while the dialog is open and returns when it
// closes. That is why the steps may capture the test's locals by reference.
class FmtDialogs : public FmtCatalogTest {
 protected:
  // The base comes first because the desk window is needed for the spy. The driver's rules and
  // logs are shared between tests, so leftovers are cleared here.
  void SetUp() override {
    FmtCatalogTest::SetUp();
    ui::ClearDialogRules();
    ui::ClearPopupMenuRules();
    ui::TakeDialogLog();
    ui::TakeMenuLog();
    formatChanges.clear();
    // Subclassing returns the previous procedure, which has to be kept for forwarding and for
    // TearDown.
    deskProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(desk->window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SpyProc)));
  }
  // The spy is removed while the desk is still there, which means before the base class cleans up.
  void TearDown() override {
    SetWindowLongPtrA(desk->window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(deskProc));
    ui::ClearDialogRules();
    ui::ClearPopupMenuRules();
    FmtCatalogTest::TearDown();
  }
  // Gives 0 if no format has the name. The tests rely on this both before a format is made and
  // after it was deleted.
  WORD OfName(const char* name) {
    WORD h = 0;
    FmtGetFormatOfName(name, 0, &h);
    return h;
  }
  // The result is dereferenced without a test, so the handle must name a format.
  const FormatDef& Def(WORD h) { return *FmtLookupHandle(h); }
};

TEST_F(FmtDialogs, SelectModeOverABuiltInFormatAndCancel) {
  WORD fixed = Slot(2);  // "Fixed", a built-in number format
  WORD handle = fixed;
  // Set from inside the steps. If the dialog never opened, the checks in them would not run at
  // all, and this flag shows it.
  bool checked = false;
  ui::AddDialogRule({"", IDD_FMT_NUMBER},
                    {ui::Run([&](HWND d) {
                       EXPECT_EQ("Select Number Format", Title(d));
                       // A built-in format can serve as the model for Create, but it can be
                       // neither changed nor deleted. Its settings are shown in disabled controls.
                       EXPECT_FALSE(Enabled(d, IDC_FMT_CHANGE));
                       EXPECT_FALSE(Enabled(d, IDC_FMT_DELETE));
                       EXPECT_TRUE(Enabled(d, IDC_FMT_CREATE));
                       EXPECT_FALSE(Enabled(d, IDC_FMT_NAME));
                       EXPECT_FALSE(Enabled(d, IDC_FMT_ACCEPT));
                       EXPECT_FALSE(Enabled(d, IDC_FMT_PERMANENT));
                       EXPECT_FALSE(Enabled(d, IDC_FMT_DECIMALS));
                       EXPECT_EQ("Fixed", Text(d, IDC_FMT_NAME));
                       // The example uses the value 1234: Fixed shows two decimals and no thousand
                       // separator.
                       EXPECT_EQ(" Example: 1234.00", Text(d, IDC_FMT_MESSAGE));
                       EXPECT_EQ("2", Text(d, IDC_FMT_DECIMALS));
                       std::vector<std::string> list = ListOf(d);
                       // The list holds formats of the dialog's own kind, so the number format
                       // that follows Windows is there and Windows Short is not.
                       EXPECT_NE(list.end(), std::find(list.begin(), list.end(), "Windows #"));
                       EXPECT_EQ(list.end(), std::find(list.begin(), list.end(), "Windows Short"));
                       checked = true;
                     }),
                     ChooseInList("Comma"), ui::Run([&](HWND d) { EXPECT_EQ("Comma", Text(d, IDC_FMT_NAME)); }),
                     ui::PressButton(IDCANCEL)},
                    true);
  // This code is also the answer to Cancel, so here it means that nothing was chosen.
  EXPECT_EQ(DWORD(SRVERR_INTERNAL_ERROR), FmtAddFormat(desk->window(), FMT_KIND_NUMBER, &handle));
  EXPECT_TRUE(checked);
  EXPECT_EQ(fixed, handle);  // Cancel puts the initial handle back
  // OK with another format chosen answers 0 with its handle; OK with the first one 33026.
  ui::AddDialogRule({"", IDD_FMT_NUMBER}, {ChooseInList("Comma"), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(0u, FmtAddFormat(desk->window(), FMT_KIND_NUMBER, &handle));
  EXPECT_EQ(OfName("Comma"), handle);
  ui::AddDialogRule({"", IDD_FMT_NUMBER}, {ui::PressButton(IDOK)}, true);
  EXPECT_EQ(DWORD(SRVERR_INTERNAL_ERROR), FmtAddFormat(desk->window(), FMT_KIND_NUMBER, &handle));
  // Choosing among existing formats changes no definition, so nothing is announced to the desk.
  EXPECT_TRUE(formatChanges.empty());
}

TEST_F(FmtDialogs, CreateFromAWindowsFormatMakesEverySettingExplicit) {
  WORD handle = 0;  // the kind's default, "Windows #"
  bool checked = false;
  ui::AddDialogRule({"", IDD_FMT_NUMBER},
                    {ui::PressButton(IDC_FMT_CREATE), ui::Run([&](HWND d) {
                       EXPECT_EQ("Create Number Format", Title(d));
                       EXPECT_EQ("Add Forma&t", Text(d, IDC_FMT_ACCEPT));
                       // Create copies the settings of the selected format but not its name, which
                       // the user has to supply.
                       EXPECT_EQ("", Text(d, IDC_FMT_NAME));
                       EXPECT_TRUE(Enabled(d, IDC_FMT_NAME));
                       EXPECT_TRUE(Enabled(d, IDC_FMT_DECIMALS));
                       EXPECT_FALSE(Enabled(d, IDC_FMT_CREATE));
                       EXPECT_FALSE(Enabled(d, IDC_FMT_CHANGE));
                       checked = true;
                     }),
                     ui::TypeInto(IDC_FMT_NAME, "Three"), ui::TypeInto(IDC_FMT_DECIMALS, "3"),
                     ui::PressButton(IDC_FMT_ACCEPT), ui::Run([&](HWND d) {
                       // Accept stores the format and returns the dialog to select mode with the
                       // new entry chosen. As it is the user's own format, Change is now
                       // available.
                       EXPECT_EQ("Select Number Format", Title(d));
                       EXPECT_EQ(" Example: 1,234.000", Text(d, IDC_FMT_MESSAGE));
                       EXPECT_TRUE(Enabled(d, IDC_FMT_CHANGE));
                     }),
                     ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0u, FmtAddFormat(desk->window(), FMT_KIND_NUMBER, &handle));
  EXPECT_TRUE(checked);
  WORD made = OfName("Three");
  ASSERT_NE(0, made);
  EXPECT_EQ(made, handle);
  // One announcement, carrying the new handle.
  EXPECT_EQ((std::vector<WPARAM>{made}), formatChanges);
  const FmtNumberBody& n = Def(made).number;
  EXPECT_EQ(3, n.decimals);
  // Only the decimals were typed. The other modes were still taken from Windows in the model, and
  // Create has turned them into values of the format's own.
  for (BYTE mode : {n.decMode, n.leadMode, n.pointMode, n.thousandMode, n.symbolMode}) EXPECT_EQ(FMT_MODE_OWN, mode);
  // Styles from 2 upward are the format's own; a setting left to Windows is stored as 0, as the
  // specification W does.
  EXPECT_GE(n.posSign, 2);
  EXPECT_GE(n.negSign, 2);
  EXPECT_GE(n.spacing, 2);
  EXPECT_FALSE(desk->hasSetting("Formats", "Three"));  // Permanent was not set
  // A later change of the Windows settings leaves it alone.
  vrplat::SetLocaleValue(LOCALE_SDECIMAL, ",");
  vrplat::SetLocaleValue(LOCALE_STHOUSAND, ".");
  // The settings have to be read again before formatting; otherwise an unchanged text might only
  // mean that the old separators were still in use.
  GetSystemFormats();
  char text[64] = "";
  DWORD flag = 0;
  ASSERT_EQ(0u, FormatDouble(text, &flag, 1234.5, made));
  // 1234.5 with three decimals, still with the separators that were in force when the format was
  // made.
  EXPECT_STREQ("1,234.500", text);
}

TEST_F(FmtDialogs, StoringRefusesWhatCannotBeStored) {
  struct Case {
    // The second name differs from the built-in Fixed only in case, so names are compared without
    // regard to it. The third belongs to a format that the number list does not show, so a name
    // must be unique across kinds.
    const char* name;
    const char* decimals;
    // A null pointer leaves the decimal point as Create filled it in. The comma in the last case
    // equals the thousand separator taken over from Windows.
    const char* point;
    const char* message;
  } cases[] = {
      {"", "3", nullptr, " Error: You must name this format."},
      {"fixed", "3", nullptr, " Error: The format name already exists. Use a different name."},
      {"Windows Short", "3", nullptr, " Error: The format name already exists. Use a different name."},
      {"Clash", "2", ",", " Error: Thousand separator cannot be equal to decimal point."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WORD handle = Slot(FMT_SLOT_NUMBER);
    LONG before = 0;
    std::string message;
    std::vector<ui::DialogStep> steps = {ui::PressButton(IDC_FMT_CREATE), ui::TypeInto(IDC_FMT_NAME, c.name),
                                         ui::TypeInto(IDC_FMT_DECIMALS, c.decimals)};
    if (c.point) steps.push_back(ui::TypeInto(IDC_FMT_POINT, c.point));
    steps.push_back(ui::PressButton(IDC_FMT_ACCEPT));
    steps.push_back(ui::Run([&](HWND d) {
      message = Text(d, IDC_FMT_MESSAGE);
      EXPECT_EQ("Create Number Format", Title(d));  // the dialog stays in its mode
      // The focus goes to the name field in every case of the table, even where the separator was
      // the reason.
      EXPECT_EQ(ui::FindControl(d, IDC_FMT_NAME), GetFocus());
    }));
    // A refused Accept leaves the dialog open, so Cancel is needed for FmtAddFormat to return.
    steps.push_back(ui::PressButton(IDCANCEL));
    ui::AddDialogRule({"", IDD_FMT_NUMBER}, steps, true);
    // The enumeration starts at 0 and comes back to 0 after the last format, so this loop keeps
    // the last position in use before the dialog opens. The same walk afterwards must end at the
    // same place.
    for (LONG p = 0;;) {
      FmtEnumFormat(&p, FMT_KIND_NUMBER, nullptr);
      if (!p) break;
      before = p;
    }
    EXPECT_EQ(DWORD(SRVERR_INTERNAL_ERROR), FmtAddFormat(desk->window(), FMT_KIND_NUMBER, &handle));
    EXPECT_EQ(c.message, message);
    LONG last = 0;
    for (LONG p = 0;;) {
      FmtEnumFormat(&p, FMT_KIND_NUMBER, nullptr);
      if (!p) break;
      last = p;
    }
    EXPECT_EQ(before, last);  // nothing stored
    EXPECT_TRUE(formatChanges.empty());
  }
}

TEST_F(FmtDialogs, PermanentFormatsAndTheNameOfAnotherSetting) {
  WORD handle = Slot(FMT_SLOT_NUMBER);
  ui::AddDialogRule(
      {"", IDD_FMT_NUMBER},
      {ui::PressButton(IDC_FMT_CREATE), ui::TypeInto(IDC_FMT_NAME, "Kept"), ui::TypeInto(IDC_FMT_DECIMALS, "4"),
       ui::SetCheck(IDC_FMT_PERMANENT, BST_CHECKED), ui::PressButton(IDOK)},
      true);
  // OK was pressed without Accept before it: in create mode OK stores the new format as well and
  // returns its handle.
  EXPECT_EQ(0u, FmtAddFormat(desk->window(), FMT_KIND_NUMBER, &handle));
  ASSERT_TRUE(desk->hasSetting("Formats", "Kept"));
  FormatDef stored{};
  // The settings entry is a specification under the format's name. It is compiled again and its
  // decimals compared, so the test does not depend on the exact text.
  ASSERT_EQ(0u, FmtCompile(desk->setting("Formats", "Kept").c_str(), FMT_KIND_NONE, &stored, nullptr,
                           FMT_OPT_ACCEPT_UNKNOWN_NAMES));
  EXPECT_EQ(4, stored.number.decimals);

  // A settings key of that name holding another specification: stored, not written.
  desk->setSetting("Formats", "Taken", "W.7");
  std::string warning;
  ui::AddDialogRule(
      {"", IDD_FMT_NUMBER},
      {ui::PressButton(IDC_FMT_CREATE), ui::TypeInto(IDC_FMT_NAME, "Taken"), ui::TypeInto(IDC_FMT_DECIMALS, "1"),
       ui::SetCheck(IDC_FMT_PERMANENT, BST_CHECKED), ui::PressButton(IDC_FMT_ACCEPT),
       ui::Run([&](HWND d) { warning = Text(d, IDC_FMT_MESSAGE); }), ui::PressButton(IDOK)},
      true);
  EXPECT_EQ(0u, FmtAddFormat(desk->window(), FMT_KIND_NUMBER, &handle));
  // This is a warning and not an error: the format is created and can be used, but it is not kept
  // in the settings.
  EXPECT_EQ(" Warning: Cannot use this name.", warning);
  WORD taken = OfName("Taken");
  ASSERT_NE(0, taken);
  EXPECT_EQ(taken, handle);
  EXPECT_EQ(1, Def(taken).number.decimals);
  // The foreign entry must not be overwritten: the format in memory has one decimal while the key
  // still holds W.7.
  EXPECT_EQ("W.7", desk->setting("Formats", "Taken"));
}

TEST_F(FmtDialogs, ChangeWithANewNameAndDelete) {
  // The last argument makes the format permanent, which the check two lines down confirms. Other
  // is stored without it.
  WORD mine = Store("W.3", "Mine", TRUE);
  WORD other = Store("W.5", "Other");
  ASSERT_TRUE(desk->hasSetting("Formats", "Mine"));
  WORD handle = mine;
  bool checked = false;
  ui::AddDialogRule({"", IDD_FMT_NUMBER},
                    {ui::Run([&](HWND d) {
                       EXPECT_TRUE(Enabled(d, IDC_FMT_CHANGE));
                       EXPECT_TRUE(Enabled(d, IDC_FMT_DELETE));
                       // The box is ticked because the format has its entry in the settings.
                       EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_FMT_PERMANENT));
                     }),
                     ui::PressButton(IDC_FMT_CHANGE), ui::Run([&](HWND d) {
                       EXPECT_EQ("Change Number Format", Title(d));
                       EXPECT_EQ("Accep&t", Text(d, IDC_FMT_ACCEPT));
                       checked = true;
                     }),
                     ui::TypeInto(IDC_FMT_NAME, "Renamed"), ui::TypeInto(IDC_FMT_DECIMALS, "6"),
                     ui::PressButton(IDC_FMT_ACCEPT), ui::Run([&](HWND d) {
                       // The entry is renamed in place: the new name has replaced the old one and
                       // not joined it.
                       std::vector<std::string> list = ListOf(d);
                       EXPECT_NE(list.end(), std::find(list.begin(), list.end(), "Renamed"));
                       EXPECT_EQ(list.end(), std::find(list.begin(), list.end(), "Mine"));
                     }),
                     ui::PressButton(IDOK)},
                    true);
  // OK on the initial handle answered with an error in the select test. After a change it answers
  // 0, so the caller learns that the format is different although the handle is not.
  EXPECT_EQ(0u, FmtAddFormat(desk->window(), FMT_KIND_NUMBER, &handle));  // same handle, new name
  EXPECT_TRUE(checked);
  EXPECT_EQ(mine, handle);
  EXPECT_EQ("Renamed", Name(mine));
  EXPECT_EQ(6, Def(mine).number.decimals);
  // The settings entry moves with the name. If the old key stayed, the format would be kept under
  // both names.
  EXPECT_FALSE(desk->hasSetting("Formats", "Mine"));
  EXPECT_TRUE(desk->hasSetting("Formats", "Renamed"));

  // Delete ('.' in the list works as the button does): hidden, key gone, the entry before
  // it selected.
  handle = other;
  std::string selectedAfter;
  ui::AddDialogRule({"", IDD_FMT_NUMBER},
                    {ui::TypeInto(IDC_FMT_LIST, "."), ui::Run([&](HWND d) { selectedAfter = Text(d, IDC_FMT_NAME); }),
                     ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0u, FmtAddFormat(desk->window(), FMT_KIND_NUMBER, &handle));
  EXPECT_EQ("Renamed", selectedAfter);
  EXPECT_EQ(0, OfName("Other"));
  // The format that the dialog was opened with no longer exists, so the caller gets the handle of
  // the one selected after the deletion.
  EXPECT_EQ(mine, handle);
  ui::AddDialogRule({"", IDD_FMT_NUMBER}, {ui::PressButton(IDC_FMT_DELETE), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(0u, FmtAddFormat(desk->window(), FMT_KIND_NUMBER, &handle));
  EXPECT_EQ(0, OfName("Renamed"));
  // Deleting a permanent format removes its settings entry too.
  EXPECT_FALSE(desk->hasSetting("Formats", "Renamed"));
}

TEST_F(FmtDialogs, TimestampDateControlsFollowTheTimeOrder) {
  WORD handle = Slot(FMT_SLOT_TIMESTAMP);
  std::string afterRemoval, afterRestore;
  ui::AddDialogRule({"", IDD_FMT_TIMESTAMP},
                    {ui::PressButton(IDC_FMT_CREATE), ui::Run([&](HWND d) {
                       // The default timestamp order contains %D, so the controls for the date
                       // part start out enabled and filled.
                       EXPECT_TRUE(Enabled(d, IDC_FMT_MONTH));
                       EXPECT_GT(ComboCount(d, IDC_FMT_MONTH), 0);
                       EXPECT_EQ("Create Timestamp Format", Title(d));
                     }),
                     ui::TypeInto(IDC_FMT_TIMEORDER, "%H:%M:%S %N"), ui::Run([&](HWND d) {
                       // A typed order is taken up when its field loses the focus, so the step
                       // moves the focus before it looks at the other controls.
                       SetFocus(ui::FindControl(d, IDC_FMT_NAME));
                       EXPECT_FALSE(Enabled(d, IDC_FMT_MONTH));
                       EXPECT_FALSE(Enabled(d, IDC_FMT_DATEORDER));
                       // Without %D the date has no place in the result, and its controls are
                       // emptied as well as disabled.
                       EXPECT_EQ(0, ComboCount(d, IDC_FMT_MONTH));
                       EXPECT_EQ("", Text(d, IDC_FMT_DATEORDER));
                       afterRemoval = Text(d, IDC_FMT_MESSAGE);
                     }),
                     ui::TypeInto(IDC_FMT_TIMEORDER, "%d %h:%m"), ui::Run([&](HWND d) {
                       SetFocus(ui::FindControl(d, IDC_FMT_NAME));
                       EXPECT_TRUE(Enabled(d, IDC_FMT_MONTH));
                       EXPECT_EQ("%D %H:%M", Text(d, IDC_FMT_TIMEORDER));  // letters upper-cased
                       afterRestore = Text(d, IDC_FMT_MESSAGE);
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(DWORD(SRVERR_INTERNAL_ERROR), FmtAddFormat(desk->window(), FMT_KIND_TIMESTAMP, &handle));
  // The sample time is 13:20. With %N in the order it is shown on the twelve-hour clock, and the
  // date is gone.
  EXPECT_EQ(" Example: 1:20:00 PM", afterRemoval);
  // The new order puts the date first and has no %N, so the same time is now shown as 13:20.
  EXPECT_EQ(" Example: 1/1/1901 13:20", afterRestore);
}

TEST_F(FmtDialogs, TypedOrdersAreCheckedAndTheEraFollowsThem) {
  WORD handle = Slot(FMT_SLOT_DATE);
  std::string refused;
  HWND refusedFocus = nullptr, orderEdit = nullptr;
  WORD made = 0;
  ui::AddDialogRule(
      {"", IDD_FMT_DATE},
      {ui::PressButton(IDC_FMT_CREATE), ui::TypeInto(IDC_FMT_NAME, "Ordered"),
       ui::TypeInto(IDC_FMT_DATEORDER, "%D.%M.%Q"),
       ui::Run([&](HWND d) { SetFocus(ui::FindControl(d, IDC_FMT_NAME)); }), ui::Run([&](HWND d) {
         // Moving the focus away has triggered the check. The message and the focus are noted here
         // and compared after the dialog has closed.
         refused = Text(d, IDC_FMT_MESSAGE);
         refusedFocus = GetFocus();
         orderEdit = ui::FindControl(d, IDC_FMT_DATEORDER);
       }),
       ui::PressButton(IDC_FMT_ACCEPT),  // refused while the order is bad
       ui::Run([&](HWND d) { EXPECT_EQ("Create Date Format", Title(d)); }), ui::TypeInto(IDC_FMT_DATEORDER, "%d.%m.%y"),
       ui::SetCheck(IDC_FMT_ERA, BST_CHECKED), ChooseInCombo(IDC_FMT_MONTH, "01"), ui::Run([&](HWND d) {
         // The typed letters were changed to upper case, and ticking the era added %E at the end,
         // so that the era text has a place in the order.
         EXPECT_EQ("%D.%M.%Y %E", Text(d, IDC_FMT_DATEORDER));
         EXPECT_EQ("A.D.", Text(d, IDC_FMT_ERAAD));
         EXPECT_TRUE(IsWindowVisible(ui::FindControl(d, IDC_FMT_ERABC)));
       }),
       ui::PressButton(IDC_FMT_ACCEPT), ui::Run([&](HWND) { made = OfName("Ordered"); }), ui::PressButton(IDOK)},
      true);
  EXPECT_EQ(0u, FmtAddFormat(desk->window(), FMT_KIND_DATE, &handle));
  EXPECT_EQ(" Error: Invalid active symbol in order string.", refused);
  // The focus was sent back to the order field, so the user cannot leave a bad order behind.
  EXPECT_EQ(orderEdit, refusedFocus);
  ASSERT_NE(0, made);
  EXPECT_EQ(made, handle);
  EXPECT_STREQ("%D.%M.%Y %E", Def(made).date.dateOrder);
  EXPECT_NE(0, Def(made).date.dateFlags & FMT_DATE_ERA);
  char text[64] = "";
  DWORD flag = 0;
  // Day takes year, month, day, unlike the DateStruct record: this is 1 February. The month is 02
  // because the style 01 was chosen in the combo, and the day keeps its single digit.
  ASSERT_EQ(0u, FormatDate(text, &flag, Day(2024, 2, 1), made));
  EXPECT_STREQ("1.02.2024 A.D.", text);
}

TEST_F(FmtDialogs, RightClickMenuSwitchesASettingsSource) {
  WORD handle = Slot(FMT_SLOT_TIME);
  std::vector<std::string> offered;
  // The menu rules are queued before the dialog opens and used in turn: the first right-click gets
  // the Windows entry, the second the custom one.
  ui::AddPopupMenuRule(ui::ChooseText("Derive from Windows Time"));
  ui::AddPopupMenuRule(ui::ChooseText("Use custom setting."));
  WORD made = 0;
  ui::AddDialogRule(
      {"", IDD_FMT_TIME},
      {ui::PressButton(IDC_FMT_CREATE), ui::TypeInto(IDC_FMT_NAME, "Clocked"),
       ui::Run([&](HWND d) { ui::RightClick(ui::FindControl(d, IDC_FMT_HOURZERO)); }),
       ui::Run([&](HWND d) { ui::RightClick(ui::FindControl(d, IDC_FMT_MINUTEZERO)); }),
       ui::PressButton(IDC_FMT_ACCEPT), ui::Run([&](HWND) { made = OfName("Clocked"); }), ui::PressButton(IDOK)},
      true);
  EXPECT_EQ(0u, FmtAddFormat(desk->window(), FMT_KIND_TIME, &handle));
  // Taking the log also empties it, so the number dialog below can expect exactly one record.
  std::vector<ui::MenuRecord> menus = ui::TakeMenuLog();
  ASSERT_EQ(2u, menus.size());
  EXPECT_EQ(UINT(IDM_FMT_WINTIME), menus[0].command);
  EXPECT_EQ(UINT(IDM_FMT_CUSTOM), menus[1].command);
  ASSERT_NE(0, made);
  // Create had made both styles explicit. The hour is back at 0 through the menu, while the minute
  // keeps a style of its own.
  BYTE flags = Def(made).time.timeFlags;
  EXPECT_EQ(0, (flags >> FMT_TIME_HOUR_SHIFT) & FMT_TIME_STYLE_MASK);    // follows Windows again
  EXPECT_NE(0, (flags >> FMT_TIME_MINUTE_SHIFT) & FMT_TIME_STYLE_MASK);  // its own, as shown

  // The number menu: the decimals taken from the Windows number settings.
  handle = Slot(FMT_SLOT_NUMBER);
  ui::AddPopupMenuRule(ui::ChooseCommand(IDM_FMT_WINNUMBER));
  ui::AddDialogRule(
      {"", IDD_FMT_NUMBER},
      {ui::PressButton(IDC_FMT_CREATE), ui::TypeInto(IDC_FMT_NAME, "Derived"),
       ui::Run([&](HWND d) { ui::RightClick(ui::FindControl(d, IDC_FMT_DECIMALS)); }), ui::PressButton(IDOK)},
      true);
  EXPECT_EQ(0u, FmtAddFormat(desk->window(), FMT_KIND_NUMBER, &handle));
  ASSERT_EQ(1u, ui::TakeMenuLog().size());
  // The mode names the Windows number settings as the source, in place of FMT_MODE_OWN, which
  // Create had put there.
  EXPECT_EQ(FMT_MODE_NUMBER, Def(OfName("Derived")).number.decMode);
}

TEST_F(FmtDialogs, LogicalTextsAndHelp) {
  WORD handle = Slot(FMT_SLOT_LOGICAL);
  std::string equal;
  ui::AddDialogRule(
      {"", IDD_FMT_LOGICAL},
      {ui::PressButton(IDC_FMT_HELP), ui::PressButton(IDC_FMT_CREATE), ui::TypeInto(IDC_FMT_NAME, "Ja/Nein"),
       ui::TypeInto(IDC_FMT_TRUE, "Ja"), ui::TypeInto(IDC_FMT_FALSE, "Ja"), ui::PressButton(IDC_FMT_ACCEPT),
       ui::Run([&](HWND d) { equal = Text(d, IDC_FMT_MESSAGE); }), ui::TypeInto(IDC_FMT_FALSE, "Nein"),
       ui::PressButton(IDOK)},
      true);
  EXPECT_EQ(0u, FmtAddFormat(desk->window(), FMT_KIND_LOGICAL, &handle));
  // The first Accept is refused because both texts are Ja. The dialog stays in create mode, so
  // correcting one field and pressing OK is enough to store the format.
  EXPECT_EQ(" Error: True and false values must be different.", equal);
  EXPECT_STREQ("Ja", Def(handle).logical.trueText);
  EXPECT_STREQ("Nein", Def(handle).logical.falseText);
  // Help is passed to the desk window as a message, and the dialog goes on working: the steps
  // after it run in the same dialog.
  std::vector<vrtest::DeskMessage> help = desk->take(WM_DOHELP);
  ASSERT_EQ(1u, help.size());
  EXPECT_EQ(238, help[0].lParam);
}

TEST_F(FmtDialogs, AddFormatCases) {
  // Kinds above 4 show nothing; a handle that names no format, or one of another kind,
  // opens no dialog.
  WORD handle = 0;
  // The answer is 0, as after a successful choice, although there is nothing to edit for a text.
  EXPECT_EQ(0u, FmtAddFormat(desk->window(), FMT_KIND_TEXT, &handle));
  handle = 0x7000;
  EXPECT_EQ(DWORD(SRVERR_INTERNAL_ERROR), FmtAddFormat(desk->window(), FMT_KIND_NUMBER, &handle));
  handle = Slot(FMT_SLOT_DATE);
  EXPECT_EQ(DWORD(SRVERR_INTERNAL_ERROR), FmtAddFormat(desk->window(), FMT_KIND_NUMBER, &handle));
  // Without this check a dialog that opened and was closed at once could not be told from one that
  // never opened, because both give the same code.
  EXPECT_TRUE(ui::TakeDialogLog().empty());
  // Handle 0 is the kind's default.
  handle = 0;
  WORD seen = 0;
  ui::AddDialogRule({"", IDD_FMT_TIME}, {ui::Run([&](HWND) { seen = 1; }), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(DWORD(SRVERR_INTERNAL_ERROR), FmtAddFormat(desk->window(), FMT_KIND_TIME, &handle));
  EXPECT_EQ(1, seen);
  // Handle 0 is replaced by the default's handle before the dialog opens. Cancel restores that
  // one, so the caller does not get its 0 back.
  EXPECT_EQ(Slot(FMT_SLOT_TIME), handle);
}

}  // namespace fmtdlg_test
