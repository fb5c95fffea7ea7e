// Clone twins and the undo stack: a copy and its original know each other until the document's
// undo stack is cleared or either of them goes, and neither keeps a link to the other after that,
// wherever the other lies (another document, a style sheet).
#include <algorithm>

#include "docfixture.h"

namespace twins_test {

class Twins : public docfile_test::DocFileBase {
 protected:
  static FormObj* placed(UIObject* o) { return reinterpret_cast<FormObj*>(o); }
  // A copy of the object in the other document's page (flags as a style sheet's save makes them).
  static UIObject* copyInto(UIObject* o, UIObject* page) {
    UIObject* copy = UIop<UIOcloneOp>(o, kSlotClone)(o, 6, nullptr);
    if (copy) UICinsertChild(page, copy, 1, nullptr, 0);
    return copy;
  }
  void forget(UIManager* d) { docs.erase(std::remove(docs.begin(), docs.end(), d), docs.end()); }
};

TEST_F(Twins, ClearingTheUndoStackOrDestroyingTheDocumentPartsThePairBothWays) {
  UIManager* d = newDocument();
  UIObject* box = add(add(d, "Page", "Page1"), "Box", "Box1");
  UIManager* other = newDocument();
  UIObject* there = add(other, "Page", "Page1");

  UIObject* copy = copyInto(box, there);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy, placed(box)->twin);
  EXPECT_EQ(box, placed(copy)->twin);
  FMclearUndoStack(d);
  EXPECT_EQ(nullptr, placed(box)->twin);
  EXPECT_EQ(nullptr, placed(copy)->twin) << "the copy in the other document forgets the original too";

  // Destroying the document clears its undo stack: the copy is left without a twin.
  UIObject* second = copyInto(box, there);
  ASSERT_EQ(box, placed(second)->twin);
  forget(d);
  UIOdestroy(d);
  EXPECT_EQ(nullptr, placed(second)->twin);
  EXPECT_EQ(nullptr, placed(copy)->twin);
  // And the other way: the copies' document goes first, the original's link goes with it.
  UIManager* third = newDocument();
  UIObject* original = add(add(third, "Page", "Page1"), "Box", "Box2");
  ASSERT_TRUE(copyInto(original, there));
  forget(other);
  UIOdestroy(other);
  EXPECT_EQ(nullptr, placed(original)->twin);
}

// A style sheet's prototypes are copied into the sheet's file when it is saved; the copies go with
// the holder they were saved from, and new objects are still made from the prototypes afterwards.
TEST_F(Twins, PrototypesOutliveTheCopiesTheirSheetWasSavedFrom) {
  UIManager* d = newDocument();
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  char path[MAX_PATH + 16];
  std::snprintf(path, sizeof path, "%slayoutrt_twins", temp);
  ASSERT_EQ(0, FMsaveTools(d, path));
  scratch.push_back(path);
  UIObject* proto = FMgetProto(d, FindUIClassInfo("Box"));
  ASSERT_TRUE(proto);
  EXPECT_EQ(nullptr, placed(proto)->twin);
  UIObject* made = FMcreateObjectOfClass(d, FindUIClassInfo("Box"));
  ASSERT_TRUE(made);
  EXPECT_EQ(nullptr, placed(made)->twin);
  EXPECT_EQ(nullptr, placed(proto)->twin);
  UIOdestroy(made);
}

}  // namespace twins_test
