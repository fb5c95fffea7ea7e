// The frame's commands that mirror and click the buttons of the desk bar's window-less toolbars:
// the design tools, the controls, the record and page buttons, the form and report switches and
// the text formatting buttons and boxes, each enabled and checked as its button and the active
// document say.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "commands.h"

namespace deskbarmirror_test {

using namespace deskrun;

// The desk bar's buttons of a case: by toolbar, command and (for the placed ones) texts.
using Key = std::tuple<LONG, UINT, UINT, UINT>;
std::map<Key, DWORD> gButtons;

bool button(const DeskBarButton& b, DWORD* flags) {
  auto at = gButtons.find(Key{b.toolbar, b.command, b.byTexts ? b.tooltip : 0, b.byTexts ? b.status : 0});
  if (at == gButtons.end()) return false;
  *flags = at->second;
  return true;
}

DWORD gViewing = 0;
DWORD menuFlag(UINT id) { return id == 7410 ? gViewing : 0; }

CommandContext context(UINT mode, UINT objectType = 0) {
  CommandContext c;
  c.mode = mode;
  c.documentActive = mode != kAppModeNoDocument;
  c.formActive = c.documentActive && mode != 10120;
  c.activeObjectType = objectType;
  c.deskButton = &button;
  c.menuFlag = &menuFlag;
  return c;
}

std::string state(UINT id, const CommandContext& c) {
  const CommandState s = CommandUpdateState(id, c);
  if (s.unchanged) return "unchanged";
  return std::string(s.enabled ? "enabled" : "disabled") + (s.check ? " checked" : "");
}

class DeskBarMirror : public testing::Test {
 protected:
  void TearDown() override {
    gButtons.clear();
    gViewing = 0;
  }
};

TEST_F(DeskBarMirror, EachFrameCommandClicksItsButton) {
  const struct {
    UINT command;
    LONG toolbar;
    UINT button, tooltip, status;
  } cases[] = {
      {30743, 3015, 102, 0, 0}, {30746, 3015, 105, 0, 0},    {30747, 3015, 110, 0, 0},   {30750, 3015, 113, 0, 0},
      {7511, 0, 7409, 0, 0},    {7512, 0, 7420, 0, 0},       {7513, 0, 7422, 0, 0},      {7514, 0, 7423, 0, 0},
      {7515, 0, 7425, 0, 0},    {7516, 0, 7520, 7236, 7310}, {7517, 0, 7520, 7237, 7311}, {7518, 0, 7520, 7200, 7279},
      {7519, 0, 7520, 7220, 7296}, {30935, 0, 0, 0, 0},      {30950, 0, 15, 0, 0},       {30952, 7101, 1001, 0, 0},
      {31950, 7101, 1999, 0, 0},
  };
  for (const auto& c : cases) {
    DeskBarButton b;
    ASSERT_TRUE(DeskBarButtonOf(c.command, &b)) << c.command;
    EXPECT_EQ(c.toolbar, b.toolbar) << c.command;
    EXPECT_EQ(c.button, b.command) << c.command;
    EXPECT_EQ(c.tooltip != 0, b.byTexts) << c.command;
    EXPECT_EQ(c.tooltip, b.tooltip) << c.command;
    EXPECT_EQ(c.status, b.status) << c.command;
  }
  for (UINT other : {7510u, 7520u, 30742u, 30751u, 30934u, 30951u, 31951u, 32877u})
    EXPECT_FALSE(DeskBarButtonOf(other, nullptr)) << other;
}

TEST_F(DeskBarMirror, ToolsAndControlsFollowTheirButtonsInTheDesignModes) {
  gButtons[{0, 1, 0, 0}] = 0x8;     // the box tool chosen
  gButtons[{0, 2, 0, 0}] = 0x2;     // the line tool unavailable
  gButtons[{7101, 1002, 0, 0}] = 0;  // a control's tool
  const struct {
    UINT command, mode;
    const char* state;
  } cases[] = {
      {30936, 7000, "enabled checked"}, {30936, 7002, "enabled checked"}, {30936, 7001, "disabled"},
      {30936, 14000, "disabled"},       {30937, 7000, "disabled"},        {30938, 7000, "disabled"},  // no button
      {30953, 7000, "enabled"},         {30953, 7002, "disabled"},        {30954, 7000, "disabled"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.state, state(c.command, context(c.mode))) << c.command << " in " << c.mode;
}

TEST_F(DeskBarMirror, PlacedButtonsAreCheckedFromTheirFirstBitAndDeliveredDocumentsCannotBeDesigned) {
  gButtons[{0, 7520, 7200, 7279}] = 0x1;  // Run Form, pressed
  gButtons[{0, 7520, 7220, 7296}] = 0x8;  // Design Form: bit 3 is not its check
  gButtons[{0, 7520, 7237, 7311}] = 0x2;  // Design Report, unavailable
  gButtons[{0, 7409, 0, 0}] = 0x8;        // Edit Data, pressed
  CommandContext form = context(7001);
  EXPECT_EQ("enabled checked", state(7518, form));
  EXPECT_EQ("enabled", state(7519, form));
  EXPECT_EQ("disabled", state(7517, form));
  EXPECT_EQ("disabled", state(7516, form)) << "no Run Report button";
  EXPECT_EQ("enabled checked", state(7511, form));
  std::strcpy(form.activeExtension, ".fdl");
  EXPECT_EQ("disabled", state(7519, form)) << "a delivered form";
  EXPECT_EQ("enabled checked", state(7518, form));
}

TEST_F(DeskBarMirror, TextFormattingFollowsTheButtonsTheTextAndTheMode) {
  gButtons[{3015, 102, 0, 0}] = 0;
  gButtons[{3015, 104, 0, 0}] = 0x8;
  gButtons[{3015, 111, 0, 0}] = 0x8;
  gButtons[{3015, 112, 0, 0}] = 0xA;
  CommandContext text = context(7000, kActiveTextObject);
  text.activeTextStyle = 0x2;  // bold
  CommandContext richField = context(7001, 8);
  richField.activeFieldRichText = true;
  const struct {
    UINT command;
    CommandContext c;
    const char* state;
  } cases[] = {
      // The style buttons are checked from the text's style, not from the button.
      {30743, text, "enabled checked"},
      {30745, text, "enabled"},
      {30744, text, "disabled"},  // no italic button
      {30748, text, "enabled checked"},
      {30749, text, "disabled checked"},
      {30747, text, "disabled"},
      {30751, text, "enabled"},
      {32877, text, "enabled"},
      // Not a text: a field, no document.
      {30743, context(7000, 8), "disabled"},
      {30748, context(7000, 8), "disabled"},
      {30748, context(7000, 5), "disabled checked"},  // a box
      {30743, context(kAppModeNoDocument), "disabled"},
      {30751, context(7000, 8), "disabled"},
      {32877, context(7001, 8), "disabled"},
      // A field being edited on a formatted memo: its buttons' alignment, the font boxes left
      // alone, and still no style of its own.
      {30748, richField, "enabled checked"},
      {30749, richField, "disabled checked"},
      {30751, richField, "unchanged"},
      {32878, richField, "unchanged"},
      {30743, richField, "disabled"},
      // A running report takes no formatting.
      {30743, [&] {
         CommandContext c = text;
         c.mode = 7004;
         return c;
       }(),
       "disabled checked"},
      {30752, [&] {
         CommandContext c = text;
         c.mode = 7104;
         return c;
       }(),
       "disabled"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.state, state(c.command, c.c)) << c.command;
  // Table data in view mode takes none either; the table view's own style checks the button.
  CommandContext table = context(10120);
  table.tableViewActive = true;
  table.activeTextStyle = 0x10;
  gButtons[{3015, 104, 0, 0}] = 0;
  EXPECT_EQ("enabled checked", state(30745, table));
  gViewing = 0x10000;
  EXPECT_EQ("disabled", state(30745, table));
  EXPECT_EQ("disabled", state(30748, table));
  EXPECT_EQ("disabled", state(30751, table));
  // Without the formatting toolbar's bold button the boxes are disabled.
  gViewing = 0;
  gButtons.erase({3015, 102, 0, 0});
  EXPECT_EQ("disabled", state(30752, text));
  gButtons[{3015, 102, 0, 0}] = 0x2;
  EXPECT_EQ("disabled", state(30752, text));
}

}  // namespace deskbarmirror_test
