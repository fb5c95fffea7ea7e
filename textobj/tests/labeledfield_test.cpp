// A labeled field whose label is a Text object: the label is as wide as its text, and the edit
// region stands after it, narrowed to the field rather than moved under the label.
#include <gtest/gtest.h>

#include "runningform.h"

namespace labeledfield_test {

LongRect boundsOf(const UIObject* o) { return LongRect{o->left, o->top, o->left + o->width, o->top + o->height}; }

class LabeledField : public runningform::RunningForm {
 protected:
  // A labeled field bound to the Name column, made while the form runs.
  FormField* labeled() {
    FormField* f = field(2, 400);
    f->width = 4320;
    EXPECT_EQ(0, FFsetDisplayType(f, kFDLabeled));
    return f;
  }
  void check(FormField* f) {
    UIObject* label = f->linked;
    UIObject* region = FFgetEditRegion(f);
    ASSERT_TRUE(label && region);
    ASSERT_TRUE(DescendedFrom(label, kFMTypeText));
    const LongRect lb = boundsOf(label), rb = boundsOf(region);
    EXPECT_GT(lb.right - lb.left, 200) << "the label is as wide as its text";
    EXPECT_GT(lb.bottom - lb.top, 100);
    EXPECT_LE(lb.right, rb.left) << "the region stands after the label";
    EXPECT_LE(rb.right, f->width) << "inside the field";
  }
};

TEST_F(LabeledField, TheRegionStandsAfterItsLabelInsideTheField) { check(labeled()); }

class LabeledFieldShown : public LabeledField {
 protected:
  LabeledFieldShown() { shownWidth = 640, shownHeight = 480; }
};

TEST_F(LabeledFieldShown, TheRegionStandsAfterItsLabelInAShownForm) { check(labeled()); }

}  // namespace labeledfield_test
