// Status bar: parts, their texts and rectangles, simple mode, and fitting to the parent.
#include "comctl_fixture.h"

namespace comctltest {
namespace {

class StatusBar : public ComctlTest {};

TEST_F(StatusBar, PartsTextsAndRectangles) {
  HWND status = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, "Ready", parent, 300);
  ASSERT_NE(status, nullptr);
  char text[64] = {};
  EXPECT_EQ(SendMessageA(status, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text)), MAKELONG(5, 0));
  EXPECT_STREQ(text, "Ready");

  int rights[3] = {100, 200, -1};
  EXPECT_TRUE(SendMessageA(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights)));
  EXPECT_EQ(SendMessageA(status, SB_GETPARTS, 0, 0), 3);
  int back[3] = {};
  SendMessageA(status, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(back));
  EXPECT_EQ(back[1], 200);
  EXPECT_EQ(back[2], -1);

  EXPECT_TRUE(SendMessageA(status, SB_SETTEXTA, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>("Row 3")));
  EXPECT_EQ(SendMessageA(status, SB_GETTEXTLENGTHA, 1, 0), MAKELONG(5, SBT_POPOUT));
  EXPECT_FALSE(SendMessageA(status, SB_SETTEXTA, 7, reinterpret_cast<LPARAM>("x")));  // no such part

  int borders[3] = {};
  EXPECT_TRUE(SendMessageA(status, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders)));
  RECT client, first, second, last;
  GetClientRect(status, &client);
  SendMessageA(status, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessageA(status, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&second));
  SendMessageA(status, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&last));
  EXPECT_EQ(first.right, 100);
  EXPECT_EQ(second.left, 100 + borders[2]);
  EXPECT_EQ(second.right, 200);
  EXPECT_EQ(last.right, client.right - borders[0]);
  EXPECT_EQ(first.top, borders[1]);
  EXPECT_FALSE(SendMessageA(status, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&last)));

  EXPECT_FALSE(SendMessageA(status, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(rights)));
  EXPECT_FALSE(SendMessageA(status, SB_SETPARTS, 300, reinterpret_cast<LPARAM>(rights)));
  EXPECT_EQ(SendMessageA(status, SB_GETPARTS, 0, 0), 3);  // unchanged by the bad calls

  // Simple mode shows its own text and keeps the parts' texts.
  SendMessageA(status, SB_SIMPLE, TRUE, 0);
  EXPECT_TRUE(SendMessageA(status, SB_ISSIMPLE, 0, 0));
  SendMessageA(status, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>("Menu help"));
  SendMessageA(status, SB_GETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Menu help");
  SendMessageA(status, SB_SIMPLE, FALSE, 0);
  SendMessageA(status, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Row 3");
  UpdateWindow(status);
}

TEST_F(StatusBar, FitsTheParentsBottomEdge) {
  HWND status = CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "", parent, 300);
  RECT parentClient, bar;
  GetClientRect(parent, &parentClient);
  GetWindowRect(status, &bar);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bar), 2);
  EXPECT_EQ(bar.left, 0);
  EXPECT_EQ(bar.right, parentClient.right);
  EXPECT_EQ(bar.bottom, parentClient.bottom);
  int height = bar.bottom - bar.top;
  EXPECT_GE(height, 18);

  MoveWindow(parent, 0, 0, 500, 250, TRUE);
  SendMessageA(status, WM_SIZE, 0, 0);  // passed on by the parent
  GetClientRect(parent, &parentClient);
  GetWindowRect(status, &bar);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bar), 2);
  EXPECT_EQ(bar.right, parentClient.right);
  EXPECT_EQ(bar.bottom, parentClient.bottom);
  EXPECT_EQ(bar.bottom - bar.top, height);

  SendMessageA(status, SB_SETMINHEIGHT, 40, 0);
  GetWindowRect(status, &bar);
  EXPECT_EQ(bar.bottom - bar.top, 44);  // the minimum plus the two vertical borders
}

}  // namespace
}  // namespace comctltest
