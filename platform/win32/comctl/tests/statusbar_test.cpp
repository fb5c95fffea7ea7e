// Status bar: parts, their texts and rectangles, simple mode, and fitting to the parent.
#include <cstring>
#include <string>
#include "comctl_fixture.h"

namespace comctltest {
namespace statusbar_test {

// Drives the status bar through its messages and checks the answers, the window's place and the
// WM_DRAWITEM calls its parent receives. The creation test registers its own class over the bar's
// window procedure; that procedure reports through the globals statusBase and recordChanges, which
// the test must set up before it creates the window. The owner-draw test reads the fixture's
// drawItems, so each round clears the list, changes the bar, forces the paint and only then looks.
class StatusBar : public ComctlTest {};

TEST_F(StatusBar, PartsTextsAndRectangles) {
  HWND status = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, "Ready", parent, 300);
  ASSERT_NE(status, nullptr);
  char text[64] = {};
  // The answer packs the text's length in the low word and the drawing style in the high word; 0
  // is the plain sunken part.
  EXPECT_EQ(SendMessageA(status, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text)), MAKELONG(5, 0));
  EXPECT_STREQ(text, "Ready");

  // These are right edges in client coordinates, not widths; -1 stretches the last part to the
  // bar's end.
  int rights[3] = {100, 200, -1};
  EXPECT_TRUE(SendMessageA(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights)));
  EXPECT_EQ(SendMessageA(status, SB_GETPARTS, 0, 0), 3);
  int back[3] = {};
  SendMessageA(status, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(back));
  EXPECT_EQ(back[1], 200);
  EXPECT_EQ(back[2], -1);

  // The part's index sits in the low byte and the style in the bits above it, so one wParam
  // carries both.
  EXPECT_TRUE(SendMessageA(status, SB_SETTEXTA, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>("Row 3")));
  EXPECT_EQ(SendMessageA(status, SB_GETTEXTLENGTHA, 1, 0), MAKELONG(5, SBT_POPOUT));
  EXPECT_FALSE(SendMessageA(status, SB_SETTEXTA, 7, reinterpret_cast<LPARAM>("x")));  // no such part

  // In order: the horizontal border, the vertical border and the gap between parts.
  int borders[3] = {};
  EXPECT_TRUE(SendMessageA(status, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders)));
  RECT client, first, second, last;
  GetClientRect(status, &client);
  SendMessageA(status, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessageA(status, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&second));
  SendMessageA(status, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&last));
  EXPECT_EQ(first.right, 100);
  // The gap is taken from the left of the following part: with a gap of 2, part 1 runs from 102 to
  // 200.
  EXPECT_EQ(second.left, 100 + borders[2]);
  EXPECT_EQ(second.right, 200);
  // The -1 edge is answered as a real coordinate here, although SB_GETPARTS gives it back as -1.
  EXPECT_EQ(last.right, client.right - borders[0]);
  EXPECT_EQ(first.top, borders[1]);
  EXPECT_FALSE(SendMessageA(status, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&last)));

  EXPECT_FALSE(SendMessageA(status, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(rights)));
  // The count has to be refused before the array is read, since rights holds three values, not
  // 300.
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
  // A RECT is passed as two points, and the null window stands for the screen, so the bar can be
  // compared with the parent's client area.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bar), 2);
  EXPECT_EQ(bar.left, 0);
  EXPECT_EQ(bar.right, parentClient.right);
  EXPECT_EQ(bar.bottom, parentClient.bottom);
  int height = bar.bottom - bar.top;
  EXPECT_GE(height, 18);

  MoveWindow(parent, 0, 0, 500, 250, TRUE);
  // The zero sizes show that the bar measures its parent itself and does not rely on the message's
  // width and height.
  SendMessageA(status, WM_SIZE, 0, 0);  // passed on by the parent
  GetClientRect(parent, &parentClient);
  GetWindowRect(status, &bar);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bar), 2);
  EXPECT_EQ(bar.right, parentClient.right);
  EXPECT_EQ(bar.bottom, parentClient.bottom);
  EXPECT_EQ(bar.bottom - bar.top, height);

  // The new height is expected at once, without another WM_SIZE: 40 + 2 * 2 = 44. Only a
  // difference is checked, so screen coordinates will do.
  SendMessageA(status, SB_SETMINHEIGHT, 40, 0);
  GetWindowRect(status, &bar);
  EXPECT_EQ(bar.bottom - bar.top, 44);  // the minimum plus the two vertical borders
}

// A class built on the status bar finds the creation record as CreateWindowEx filled it, and
// the window where the record puts it, after the status bar's WM_NCCREATE and WM_CREATE.
WNDPROC statusBase = nullptr;
// One line for each difference found during creation; an empty list is the pass, and a failure
// prints the lines.
std::vector<std::string> recordChanges;

// A null name or an integer resource in place of a name is shown as "-", because %s would read it
// as a string pointer.
std::string Describe(const CREATESTRUCTA& c) {
  char text[200];
  wsprintfA(text, "%d,%d %dx%d style %x ex %x name %s", c.x, c.y, c.cx, c.cy, static_cast<unsigned>(c.style),
            static_cast<unsigned>(c.dwExStyle), c.lpszName && !IS_INTRESOURCE(c.lpszName) ? c.lpszName : "-");
  return text;
}

// Hands every message to statusBase and, for the two creation messages, compares the record and
// the window's place before returning.
LRESULT CALLBACK WatchingStatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_NCCREATE && message != WM_CREATE)
    return CallWindowProcA(statusBase, window, message, wParam, lParam);
  auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
  // A shallow copy: a replaced name pointer shows as a change, but altered characters behind the
  // same pointer do not.
  CREATESTRUCTA before = *create;
  LRESULT result = CallWindowProcA(statusBase, window, message, wParam, lParam);
  std::string when = message == WM_NCCREATE ? "WM_NCCREATE: " : "WM_CREATE: ";
  if (std::memcmp(&before, create, sizeof before) != 0)
    recordChanges.push_back(when + Describe(before) + " -> " + Describe(*create));
  // The window is still where the record says.
  RECT at;
  GetWindowRect(window, &at);
  // A child's record counts from the parent's client area, so the window's screen rectangle is
  // converted before the comparison.
  MapWindowPoints(nullptr, create->hwndParent, reinterpret_cast<POINT*>(&at), 2);
  CREATESTRUCTA placed = *create;
  placed.x = at.left;
  placed.y = at.top;
  placed.cx = at.right - at.left;
  placed.cy = at.bottom - at.top;
  // The test asks for 5,6 70x8; a bar that moved to the bottom edge while handling WM_CREATE would
  // be reported here.
  if (placed.x != create->x || placed.y != create->y || placed.cx != create->cx || placed.cy != create->cy)
    recordChanges.push_back(when + "window at " + Describe(placed) + ", record " + Describe(*create));
  // The base's answer must go back unchanged, since FALSE from WM_NCCREATE or -1 from WM_CREATE
  // stops the creation.
  return result;
}

TEST_F(StatusBar, LeavesItsCreationRecordAlone) {
  WNDCLASSA status{};
  ASSERT_TRUE(GetClassInfoA(nullptr, STATUSCLASSNAMEA, &status));
  // Saved before the field is overwritten; otherwise WatchingStatusProc would call itself without
  // end.
  statusBase = status.lpfnWndProc;
  status.lpfnWndProc = WatchingStatusProc;
  status.lpszClassName = "VrWatchedStatus";
  status.hInstance = reinterpret_cast<HINSTANCE>(0x00400000);
  ASSERT_TRUE(RegisterClassA(&status));
  recordChanges.clear();
  HWND bar = CreateWindowExA(0, "VrWatchedStatus", "Ready", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 5, 6, 70, 8, parent,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(301)), status.hInstance, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(recordChanges, std::vector<std::string>{});
  // Created, it stands along the parent's bottom edge all the same.
  RECT parentClient, at;
  GetClientRect(parent, &parentClient);
  GetWindowRect(bar, &at);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&at), 2);
  EXPECT_EQ(at.left, 0);
  EXPECT_EQ(at.right, parentClient.right);
  EXPECT_EQ(at.bottom, parentClient.bottom);
  // The window goes first, because a class cannot be unregistered while a window of it exists.
  DestroyWindow(bar);
  UnregisterClassA("VrWatchedStatus", status.hInstance);
}

// An owner-drawn part (SBT_OWNERDRAW) keeps lParam as its value: SB_GETTEXT answers it, and
// the parent draws the part with WM_DRAWITEM, which carries it in itemData.
TEST_F(StatusBar, OwnerDrawnPartsAreDrawnByTheParent) {
  HWND status = CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "Ready", parent, 302);
  int rights[3] = {100, 200, -1};
  SendMessageA(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights));
  // Wider than 32 bits on purpose: a value cut on its way would come back as 0x456789AB.
  const LPARAM value = static_cast<LPARAM>(0x123456789ABLL);
  EXPECT_TRUE(SendMessageA(status, SB_SETTEXTA, 1 | SBT_OWNERDRAW, value));
  EXPECT_TRUE(SendMessageA(status, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>("NUM")));
  // No buffer is passed, as the value itself is the answer.
  EXPECT_EQ(SendMessageA(status, SB_GETTEXTA, 1, 0), value);
  UpdateWindow(parent);
  // Exactly one entry: parts 0 and 2 hold text, which the bar draws without asking the parent.
  ASSERT_EQ(drawItems.size(), 1u);
  // Refers into drawItems, so it must not be used once the list is cleared below.
  const DRAWITEMSTRUCT& draw = drawItems[0];
  EXPECT_EQ(draw.CtlID, 302u);
  EXPECT_EQ(draw.itemID, 1u);
  EXPECT_EQ(draw.hwndItem, status);
  EXPECT_NE(draw.hDC, nullptr);
  EXPECT_EQ(draw.itemData, static_cast<ULONG_PTR>(value));
  RECT part;
  SendMessageA(status, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part));
  EXPECT_GE(draw.rcItem.left, part.left);  // inside the part's frame
  EXPECT_LE(draw.rcItem.right, part.right);
  EXPECT_GT(draw.rcItem.right, draw.rcItem.left);

  // The simple part is owner-drawn the same way; a text part again draws no more.
  drawItems.clear();
  SendMessageA(status, SB_SIMPLE, TRUE, 0);
  // The style bit is left out of what the parent sees: itemID is the bare SB_SIMPLEID.
  SendMessageA(status, SB_SETTEXTA, SB_SIMPLEID | SBT_OWNERDRAW, 42);
  UpdateWindow(parent);
  ASSERT_EQ(drawItems.size(), 1u);
  EXPECT_EQ(drawItems[0].itemID, static_cast<UINT>(SB_SIMPLEID));
  EXPECT_EQ(drawItems[0].itemData, 42u);
  drawItems.clear();
  SendMessageA(status, SB_SIMPLE, FALSE, 0);
  // Part 1 is still owner-drawn when simple mode ends; setting plain text before the paint turns
  // it back, so the repaint sends no WM_DRAWITEM.
  SendMessageA(status, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("Row 1"));
  UpdateWindow(parent);
  EXPECT_TRUE(drawItems.empty());
}

}  // namespace statusbar_test
}  // namespace comctltest
