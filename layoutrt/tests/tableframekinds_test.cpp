// A field's copy given the field's value again on a page (the rows a table frame's pages take
// over): the page knows the field's kind once it has found it, and finds it again when anything
// it found it from has changed since.
#include <cstdint>
#include <functional>
#include <string>

#include "datafixture.h"
#include "fasttext.h"
#include "fieldcompose.h"
#include "fieldcopies.h"
#include "layoutrt/field.h"

namespace tableframekinds_test {
using namespace layoutrt;

class RefilledKinds : public fieldcopies_fixture::FieldCopies {
 protected:
  // The field's copy composed on the target page.
  void SetUp() override {
    FieldCopies::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    void* more = nullptr;
    ASSERT_EQ(0, place(5000, &copy, &more));
    ASSERT_TRUE(copy && FTobject(copy));
    ASSERT_EQ(target, copy->container);
  }
  int refill() { return FFrefillOnPage(f, copy, 5000, 200, 400, target); }

  UIObject* copy = nullptr;
};

TEST_F(RefilledKinds, AFieldIsFoundAgainOnThePageWhenWhatItsKindIsFoundFromChanges) {
  const FTmeasuringPage page;
  ASSERT_EQ(0, refill());
  EXPECT_STREQ("O1", FTobject(copy)->text);
  ASSERT_EQ(0, refill()) << "the kind found is taken again";
  int marker = 0;
  const struct {
    const char* what;
    std::function<void(bool)> change;
  } changes[] = {
      {"shown as a check box", [&](bool on) { f->displayType = on ? kFDCheckBox : kFDEdit; }},
      {"shown as radio buttons", [&](bool on) { f->displayType = on ? kFDRadio : kFDEdit; }},
      {"with a picture editor",
       [&](bool on) { f->editorFlags = on ? f->editorFlags | kFEGraphicEditor : f->editorFlags & ~kFEGraphicEditor; }},
      {"telling its target it holds data", [&](bool on) { f->fieldFlags = on ? f->fieldFlags | 0x2 : f->fieldFlags & ~0x2u; }},
      {"a group's field", [&](bool on) { f->group = on ? &marker : nullptr; }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    c.change(true);
    EXPECT_NE(0, refill()) << "the copy is composed anew";
    c.change(false);
    EXPECT_EQ(0, refill());
    EXPECT_STREQ("O1", FTobject(copy)->text);
  }
}
}  // namespace tableframekinds_test
