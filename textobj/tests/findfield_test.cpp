// Find and Replace over a field's text in a running form: Replace asks the field's own edit
// permission first, so a field that may not be edited keeps its text and the refusal is the
// error on the status line; once the form edits, the replacement is made.
#include <string>

#include "runningform.h"
#include "uidriver/uidriver.h"
#include "win32/headless.h"

namespace findfield_test {
namespace ui = vrplat::uidriver;
using textfixture::all;

constexpr int kFind = 7511, kWith = 7513, kReplace = 7521, kReplaceAll = 7522, kFindButton = 7520;

class FindInField : public runningform::RunningForm {
 protected:
  void SetUp() override {
    RunningForm::SetUp();
    ui::ClearDialogRules();
    vrplat::headless::ClearMessageBoxRules();
  }
  void TearDown() override {
    ui::ClearDialogRules();
    vrplat::headless::ClearMessageBoxRules();
    RunningForm::TearDown();
  }
};

TEST_F(FindInField, ReplaceAsksTheFieldsEditPermissionFirst) {
  FormField* name = field(2, 0);
  TEXTOBJ* t = text(page, "Ann and Ann", {0, 1000, 2880, 1400});
  t->editWord |= kTeEditing;
  struct Case {
    bool editing;
    int button;
    const char* after;
  };
  for (const Case& c : {Case{false, kReplace, "Ann and Ann"}, Case{false, kReplaceAll, "Ann and Ann"},
                        Case{true, kReplace, "Eve and Ann"}}) {
    if (c.editing) ASSERT_EQ(0, FDMbeginEdit(d));
    esMoveCaretTo(&t->store, 0, 0);
    ui::AddDialogRule({"Find and Replace", 7500},
                      {ui::TypeInto(kFind, "Ann"), ui::TypeInto(kWith, "Eve"), ui::PressButton(kFindButton),
                       ui::PressButton(c.button), ui::PressButton(IDCANCEL)},
                      true);
    EXPECT_EQ(33091, txtSearch(t, name));
    EXPECT_EQ(c.after, all(&t->store)) << "editing " << c.editing << ", button " << c.button;
    ui::ClearDialogRules();
  }
}

}  // namespace findfield_test
