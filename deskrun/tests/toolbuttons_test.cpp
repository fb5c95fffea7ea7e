// The desktop's toolbar button classes: the string buttons' texts by command and mode, and the
// justification button's entries, face and state.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "maker/mfcsvc.h"
#include "toolbars.h"

namespace toolbuttons_test {

using namespace deskrun;

// Joins the button text, help text and tooltip with bars, so one string comparison checks all
// three and an empty text still shows as a gap, as in "Toggle SQL Editor||Show/Hide SQL Editor".
// An item that is no string button, or a null one, fails the cast and gives a text that no case
// expects.
std::string texts(WTolvoToolBarItem* item) {
  auto* button = dynamic_cast<WTolvoToolBarButton*>(item);
  if (!button) return "not a button";
  CString text, help, tip;
  button->GetButtonText(text);
  button->GetHelpText(help);
  button->GetToolTipText(tip, 0);
  return std::string(text) + "|" + std::string(help) + "|" + std::string(tip);
}

// Sets the application mode for one scope. The mode is global, so the destructor puts the earlier
// one back even when an assertion leaves the scope early.
struct ModeScope {
  // Must be read by this initializer, which runs before the constructor's body changes the mode.
  UINT before = CurrentApplicationMode();
  explicit ModeScope(UINT mode) { SetCurrentApplicationMode(mode); }
  ~ModeScope() { SetCurrentApplicationMode(before); }
};

TEST(StringButtons, TextsFollowTheCommandAndForRunTheMode) {
  // Command 15164 appears twice with different modes, which shows that its texts depend on the
  // mode as well as on the command.
  const struct {
    UINT command, mode;
    const char* texts;
  } cases[] = {
      {15164, 12000, "RunSQL|Executes the active SQL statement|Executes the active SQL statement"},
      {15164, 7000, "Run|Executes the current method/procedure|Executes the current method/procedure"},
      {12254, 14000, "Toggle SQL Editor||Show/Hide SQL Editor"},
      {4034, 14000, "Restructure|Opens a dialog box where you can modify the structure of the active table|Restructure"},
      {7511, 14000, "EditData|Puts the table in Edit mode so you can edit data (toggle)|Edit Data"},
      {7465, 10120, "Filter|Displays only records you specify; changes viewing order|Filter"},
      {30600, 14000, "||"},  // a command the table does not name: no texts
  };
  for (const auto& c : cases) {
    // The mode is set before the item is made and given its command, and stays set until its texts
    // are read, so they are right whether worked out early or late.
    ModeScope mode(c.mode);
    std::unique_ptr<WTolvoToolBarItem> item(MakeStringButton());
    item->SetCommandId(c.command);
    EXPECT_EQ(c.texts, texts(item.get())) << c.command << " in mode " << c.mode;
  }
}

// The context the button sees in the second half of the test below. contextNow returns a copy at
// each call, so assigning here takes effect at the next query.
CommandContext gContext;
CommandContext contextNow() { return gContext; }

TEST(JustificationButton, TheFirstPressedAlignmentIsShownAndGivesTheState) {
  CommandContext tableView;
  tableView.documentActive = true;
  tableView.tableViewActive = true;
  tableView.mode = 10120;
  CommandContext text;
  text.documentActive = true;
  text.formActive = true;
  text.activeObjectType = kActiveTextObject;
  CommandContext field = text;
  field.activeObjectType = 8;
  // Static so that the lambda can read it without a capture; each case changes it and the same
  // lambda then reports the new value for 7410.
  static DWORD viewFlag = 0;
  tableView.menuFlag = [](UINT id) -> DWORD { return id == 7410 ? viewFlag : 0; };
  // flags[i] belongs to command 110 + i. Bit 0x8 marks the entry as pressed and the further bit
  // 0x2 in 0xA makes it unavailable: {0, 0, 0xA, 0} still selects entry 2 but gives a disabled
  // state. Where no alignment applies, entry 0 is shown, disabled.
  const struct {
    const char* name;
    CommandContext context;
    DWORD viewData;
    DWORD flags[4];
    int selected;
    bool enabled;
  } cases[] = {
      {"no document", CommandContext{}, 0, {0, 0, 0x8, 0}, 0, false},
      {"a field is no text target", field, 0, {0, 0, 0x8, 0}, 0, false},
      {"right in a text object", text, 0, {0, 0, 0x8, 0}, 2, true},
      {"right, unavailable", text, 0, {0, 0, 0xA, 0}, 2, false},
      {"the first pressed wins", tableView, 0, {0, 0x8, 0x8, 0}, 1, true},
      {"none pressed", tableView, 0, {0, 0, 0, 0}, 0, false},
      {"the table view while View Data is grouped", tableView, 0x10000, {0x8, 0, 0, 0}, 0, false},
  };
  for (const auto& c : cases) {
    viewFlag = c.viewData;
    // All four flags are written for each case, zeros included, because they are global and would
    // otherwise carry over from the case before.
    for (int i = 0; i < 4; ++i) SetToolBarButtonFlag(110 + i, c.flags[i]);
    const JustifyState s = JustificationState(c.context, &GetToolBarButtonFlag);
    EXPECT_EQ(c.selected, s.selected) << c.name;
    EXPECT_EQ(c.enabled, s.enabled) << c.name;
  }

  // The item: four entries, and EnableItem works its state out whatever it is told.
  std::unique_ptr<WTolvoToolBarItem> item(MakeJustifyButton());
  auto* button = dynamic_cast<WTBImagedMenuButton*>(item.get());
  ASSERT_TRUE(button);
  EXPECT_EQ(3, button->m_nFaceMode) << "the face shows the selected entry";
  WTolvoToolBar bar;  // no window: the item is only placed on it
  TBItemCreateData data{nullptr, 30901, nullptr, TBS_SMALL};
  ASSERT_TRUE(button->CreateTolvoToolBarItem(&bar, &data));
  ASSERT_EQ(4, button->GetEntryCount());
  const char* names[] = {"Left", "Center", "Right", "Full"};
  // Entry, command and image cell run in step: "Right" is entry 2, so its command is 30749 and its
  // cell is TBI_IMAGECELL(5, 2).
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(names[i], button->GetEntry(i)->pszText);
    EXPECT_EQ(UINT(30747 + i), button->GetEntry(i)->nCommandId);
    EXPECT_EQ(TBI_IMAGECELL(5, i), button->GetEntry(i)->dwImageCell);
  }
  gContext = text;
  SetJustifyContextSource(&contextNow);
  // Only 113 is pressed, so entry 3 ("Full") must become the selected one.
  for (int i = 0; i < 4; ++i) SetToolBarButtonFlag(110 + i, i == 3 ? 0x8 : 0);
  // Told FALSE, yet the item must end up enabled, since the context is a text object and the
  // pressed flag is available. The call with TRUE below checks the opposite.
  button->EnableItem(FALSE);
  EXPECT_EQ(3, button->GetSelectedItem());
  EXPECT_TRUE(button->IsItemEnabled());
  SetToolBarButtonFlag(113, 0xA);
  button->EnableItem(TRUE);
  EXPECT_FALSE(button->IsItemEnabled());
  // The context source and the flags outlive this test, so both are reset for the tests that
  // follow.
  SetJustifyContextSource(nullptr);
  CleanupToolBarButtonFlags();
}

}  // namespace toolbuttons_test
