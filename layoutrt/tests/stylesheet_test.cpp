// Style sheets: the default sheet's fresh prototypes without a "VUDOZUV.AD" file, the file list
// (one entry per file whatever the case or form of its name) and the refusal of a missing file.
#include "coresvc/fastmem.h"
#include "lrttest.h"

namespace stylesheet_test {
using lrttest::EngineTest;

TEST_F(EngineTest, WithoutTheDefaultFileObjectsStartFromFreshPrototypes) {
  ASSERT_EQ(1, RegisterFormObjects(desk->window()));
  // A document without a sheet of its own (-1) gets cache slot 0: the default sheet.
  StyleSheet* sheet = StyleSheetFetch(desk->window(), app, -1);
  ASSERT_EQ(StyleSheetCacheSlot(app, 0), sheet);
  EXPECT_EQ(nullptr, sheet->slots[0]) << "slot 0 is never used";
  for (int slot = 1; slot <= 20; ++slot) {
    UIObject* p = sheet->slots[slot];
    ASSERT_TRUE(p) << slot;
    EXPECT_EQ(slot, StyleSheetSlotOf(p->cls->key)) << p->cls->className;
    EXPECT_TRUE(p->objectFlags & kUIOPrototype) << p->cls->className;
    auto* f = static_cast<FormObj*>(p);
    EXPECT_EQ(nullptr, f->form);
    EXPECT_EQ(kFOWindowDetached, f->windowState & (kFOWindowDetached | kFOWindowAttached));
  }
  EXPECT_EQ(0, StyleSheetSlotOf(FindUIClassInfo("Group")->key)) << "Group has no slot";
  EXPECT_EQ(0, StyleSheetSlotOf(FindUIClassInfo("Form")->key));
  EXPECT_EQ(0, StyleSheetSlotOf(49));

  // A prototype made from an object is a detached copy; storing it destroys the one it replaces.
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  box->width = 777;
  UIObject* proto = FMmakePrototype(box, 0);
  ASSERT_TRUE(proto);
  EXPECT_NE(box, proto);
  EXPECT_EQ(777, proto->width);
  const std::uint32_t oldHandle = UIOhandle(sheet->slots[1]);
  EXPECT_EQ(0, StyleSheetStore(sheet, proto));
  EXPECT_EQ(proto, sheet->slots[1]);
  EXPECT_EQ(nullptr, UIOfromHandle(oldHandle)) << "the old prototype is destroyed";
  UIObject* group = FMfreshPrototype(FindUIClassInfo("Group"));
  EXPECT_EQ(kFMInternal, StyleSheetStore(sheet, group)) << "a class without a slot";
  UIOdestroy(group);
  UIOdestroy(box);
}

TEST_F(EngineTest, OneEntryPerFileAndAMissingSheetIsRefused) {
  ASSERT_EQ(1, RegisterFormObjects(desk->window()));
  int a = -1, b = -1, c = -1;
  ASSERT_EQ(0, StyleSheetFindFile(app, "C:\\Sheets\\Blue.ft", &a));
  ASSERT_EQ(0, StyleSheetFindFile(app, "c:\\sheets\\BLUE.FT", &b));
  EXPECT_EQ(a, b) << "the same file in another case";
  ASSERT_EQ(0, StyleSheetFindFile(app, "C:\\Sheets\\Red.ft", &c));
  EXPECT_EQ(a + 1, c);
  char path[260];
  EXPECT_EQ(int(std::strlen("C:\\Sheets\\Blue.ft")), StyleSheetFileName(desk->window(), a, path));
  EXPECT_STREQ("C:\\Sheets\\Blue.ft", path);
  StyleSheetFileName(desk->window(), 999, path);
  EXPECT_STREQ("VUDOZUV.AD", path) << "a number outside the list";

  // The file does not exist: 33853, the cache and its ring unchanged; fetching gives slot 0.
  LONG ring[5];
  std::memcpy(ring, app->styleSheetSlots, sizeof ring);
  EXPECT_EQ(kFMStyleSheetUnreadable, StyleSheetLoadSlot(desk->window(), app, a));
  EXPECT_EQ(0, std::memcmp(ring, app->styleSheetSlots, sizeof ring));
  EXPECT_EQ(StyleSheetCacheSlot(app, 0), StyleSheetFetch(desk->window(), app, a));
  EXPECT_EQ(-1, static_cast<StyleSheetEntry*>(app->styleSheets)[a].cacheSlot);
}

}  // namespace stylesheet_test
