// The service library: flag words shared between windows, the font lists, entry 12.
#include <gtest/gtest.h>

#include "maker/mfcsvc.h"

namespace mfcsvc_flags_test {

TEST(ServiceFlags, AWordReadsBackUntilWrittenAgainOrCleared) {
  // The stores outlive a test, so both are emptied first; otherwise the never-written check below
  // could read a leftover word.
  CleanupMenuFlags();
  CleanupToolBarButtonFlags();
  EXPECT_EQ(GetMenuFlag(25001), 0u);  // never written
  SetMenuFlag(25001, MFLAG_GRAYED);
  SetMenuFlag(7410, MFLAG_GROUPCHECKED | MFLAG_CHECKED);
  const UINT ids[] = {30743, 30744};
  const DWORD words[] = {MFLAG_CHECKED, MFLAG_DISABLED};
  SetMenuFlagList(ids, words, 2);
  SetToolBarButtonFlag(112, MFLAG_CHECKED | MFLAG_DISABLED);
  // MFLAG_GRAYED is 3 and so contains the bit of MFLAG_DISABLED, which reads back as 2 below.
  EXPECT_EQ(GetMenuFlag(25001), 3u);
  EXPECT_EQ(GetMenuFlag(7410), 0x10008u);
  EXPECT_EQ(GetMenuFlag(30744), 2u);
  EXPECT_EQ(GetToolBarButtonFlag(112), 0xAu);
  EXPECT_EQ(GetToolBarButtonFlag(25001), 0u);  // the two stores are apart
  SetMenuFlag(25001, 0);
  // A stored 0 reads the same as an id that was never written.
  EXPECT_EQ(GetMenuFlag(25001), 0u);
  CleanupMenuFlags();
  EXPECT_EQ(GetMenuFlag(7410), 0u);
  EXPECT_EQ(GetToolBarButtonFlag(112), 0xAu);  // only the menu flags went
  CleanupToolBarButtonFlags();
  EXPECT_EQ(GetToolBarButtonFlag(112), 0u);
  SetMenuFlagList(nullptr, words, 2);  // nothing happens
}

TEST(ServiceFlags, FontListsAndEntry12) {
  // The lists also keep their content between callers, and the indexes 0 and 1 expected below need
  // them empty.
  OldFontComboBox_ResetContent(OFC_SIZES);
  OldFontComboBox_ResetContent(OFC_FONTS);
  EXPECT_EQ(OldFontComboBox_GetCount(OFC_SIZES), 0);
  EXPECT_EQ(OldFontComboBox_GetCurSel(OFC_SIZES), -1);
  EXPECT_EQ(OldFontComboBox_AddString(OFC_SIZES, "8", 8), 0);
  EXPECT_EQ(OldFontComboBox_AddString(OFC_SIZES, "10", 10), 1);
  static const char* face = "Arial";
  EXPECT_EQ(OldFontComboBox_AddString(OFC_FONTS, "Arial", reinterpret_cast<DWORD_PTR>(&face)), 0);
  EXPECT_EQ(OldFontComboBox_GetCount(OFC_SIZES), 2);
  EXPECT_EQ(OldFontComboBox_GetCount(OFC_FONTS), 1);
  char text[16] = "";
  // The result is the text length without the terminator, 2 for "10".
  EXPECT_EQ(OldFontComboBox_GetLBText(OFC_SIZES, 1, text), 2);
  EXPECT_STREQ(text, "10");
  EXPECT_EQ(OldFontComboBox_GetItemData(OFC_FONTS, 0), reinterpret_cast<DWORD_PTR>(&face));
  EXPECT_EQ(OldFontComboBox_SetCurSel(OFC_SIZES, 1), 1);
  EXPECT_EQ(OldFontComboBox_GetCurSel(OFC_SIZES), 1);
  // Outside a list or the lists: errors, nothing read or kept.
  EXPECT_EQ(OldFontComboBox_SetCurSel(OFC_SIZES, 5), CB_ERR);
  // The refused index 5 also drops the earlier selection of 1.
  EXPECT_EQ(OldFontComboBox_GetCurSel(OFC_SIZES), -1);
  EXPECT_EQ(OldFontComboBox_GetLBText(OFC_SIZES, 2, text), CB_ERR);
  // A bad index gives 0 here, not CB_ERR, so the result alone can't be told from a stored 0.
  EXPECT_EQ(OldFontComboBox_GetItemData(OFC_SIZES, -1), 0u);
  EXPECT_EQ(OldFontComboBox_GetCount(2), CB_ERR);
  EXPECT_EQ(OldFontComboBox_AddString(-1, "x", 0), CB_ERR);
  EXPECT_EQ(OldFontComboBox_AddString(OFC_SIZES, nullptr, 0), CB_ERR);

  // Entry 12, found by ordinal as the desktop binds it.
  HMODULE library = LoadLibraryA("libmfcsvc.so");
  ASSERT_NE(library, nullptr);
  // MAKEINTRESOURCEA carries the number 12 in place of a name pointer.
  auto entry = reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(12))));
  ASSERT_NE(entry, nullptr);
  // Set to nonzero so the reset shows; the lists still hold two sizes and one font. The checks
  // pass only if the loaded library shares its state with the one this test calls directly.
  b_gInOnUpdateMenus = 1;
  entry();
  EXPECT_EQ(b_gInOnUpdateMenus, 0);
  EXPECT_EQ(OldFontComboBox_GetCount(OFC_SIZES), 0);
  EXPECT_EQ(OldFontComboBox_GetCount(OFC_FONTS), 0);
  FreeLibrary(library);
}

}  // namespace mfcsvc_flags_test
