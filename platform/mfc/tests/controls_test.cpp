// The combo-box wrapper over the platform's control.
#include <gtest/gtest.h>

#include "mfc/mfc.h"

namespace controls_test {

TEST(ComboBoxWrapper, ListOperationsThroughTheControl) {
  CFrameWnd* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, "Combo host"));
  CComboBox combo;
  RECT rect = {0, 0, 120, 200};
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, rect, frame, 300));
  EXPECT_FALSE(combo.Create(WS_CHILD, rect, frame, 301));  // it has its window
  EXPECT_EQ(CWnd::FromHandlePermanent(combo.m_hWnd), &combo);
  EXPECT_EQ(combo.GetDlgCtrlID(), 300);
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  EXPECT_EQ(combo.AddString("Arial"), 0);
  EXPECT_EQ(combo.AddString("Courier New"), 1);
  // Inserting at 0 moves Arial to 1 and Courier New to 2; the indexes below count on this order.
  EXPECT_EQ(combo.InsertString(0, "<Local Directory>"), 0);
  EXPECT_EQ(combo.SetItemData(2, 0x1234), TRUE);
  EXPECT_EQ(combo.GetItemData(2), 0x1234u);
  EXPECT_EQ(combo.SetCurSel(1), 1);
  EXPECT_EQ(combo.GetCurSel(), 1);
  CString text;
  combo.GetLBText(2, text);
  EXPECT_STREQ(text, "Courier New");
  // The text still holds "Courier New" here, so the empty result shows that the call cleared it.
  combo.GetLBText(9, text);  // outside: empty
  EXPECT_STREQ(text, "");
  EXPECT_EQ(combo.FindStringExact(-1, "arial"), 1);  // the control compares without case
  // Index -1 clears the selection, and the control answers CB_ERR for that too, so the next line
  // reads the selection back.
  EXPECT_EQ(combo.SetCurSel(-1), CB_ERR);
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  // The answer is the number of items left: three less one.
  EXPECT_EQ(combo.DeleteString(0), 2);
  combo.ResetContent();
  EXPECT_EQ(combo.GetCount(), 0);
  // The child window goes first, while its parent and the local wrapper both still exist.
  combo.DestroyWindow();
  frame->DestroyWindow();  // the frame deletes itself
}

}  // namespace controls_test
