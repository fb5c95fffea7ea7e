// The task-help panel "Guidewell" on the desktop program under a virtual X server, reached as a
// user reaches it: a form's button whose method sends the panel's menu command, and the command
// dragged from Tools|Customize onto the Property toolbar, whose button shows and hides the panel
// docked at the left of the document area. The strip is dragged by its top border to the right
// edge, where it docks, and to the middle, where it floats in a window of its own; a double
// click on that window's caption docks it again where it was docked last. The button survives a
// document window that changes the toolbar's mode and the next start, and the panel's place
// comes back from the settings that the docking wrote. The Customize sheet over a running form
// leaves the form painted beside it, and the Project Viewer closes with one click.
#include <X11/keysym.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "designdesk.h"
#include "win32/registry.h"

namespace taskhelp_x11_test {
using xdesk_fixture::Picture;
using xdesk_fixture::readText;

// In the frame's picture: the row of the toolbars, and the Property toolbar's end, where the
// dragged command goes; the button it becomes.
constexpr int kToolbarY = 55;
constexpr POINT kDropAt{270, kToolbarY};
constexpr POINT kGuidewellButton{273, kToolbarY};
constexpr POINT kProjectViewerButton{169, kToolbarY};
// The Project Viewer opens at the document area's top left: its caption's close box.
constexpr POINT kViewerCloseBox{403, 81};
constexpr char kPanelKey[] = "SOFTWARE\\Tolvo\\User Assistant\\11\\Settings\\Vandrel";

// A run of columns of one picture row.
struct Span {
  int left = 0, right = 0;  // right: one past the last column
  int width() const { return right - left; }
};

bool isWhite(const Picture& p, int x, int y) {
  const std::uint8_t* c = &p.rgb[(std::size_t(y) * p.width + x) * 3];
  return c[0] > 245 && c[1] > 245 && c[2] > 245;
}
bool isWorkspace(const Picture& p, int x, int y) {  // the document area's grey
  const std::uint8_t* c = &p.rgb[(std::size_t(y) * p.width + x) * 3];
  return c[0] == 128 && c[1] == 128 && c[2] == 128;
}
bool isFace(const Picture& p, int x, int y) {  // a button's face
  const std::uint8_t* c = &p.rgb[(std::size_t(y) * p.width + x) * 3];
  return c[0] == 212 && c[1] == 208 && c[2] == 200;
}
bool isCaption(const Picture& p, int x, int y) {  // the pane's title band (the caption colour)
  const std::uint8_t* c = &p.rgb[(std::size_t(y) * p.width + x) * 3];
  return c[2] > 80 && c[0] < 60 && c[1] < 80;
}

// The panel's pane in a row of the frame's picture: the widest white run (none narrower than
// 100 columns counts).
std::optional<Span> paneIn(const Picture& p, int y) {
  std::optional<Span> best;
  for (int x = 0; x < p.width;) {
    if (!isWhite(p, x, y)) {
      ++x;
      continue;
    }
    Span s{x, x};
    while (s.right < p.width && isWhite(p, s.right, y)) ++s.right;
    if (s.width() >= 100 && (!best || s.width() > best->width())) best = s;
    x = s.right;
  }
  return best;
}

// The document area's grey in that row: its widest run (the panel's edges hold that grey
// too, a pixel or two wide).
Span workspaceIn(const Picture& p, int y) {
  Span best{-1, -1};
  for (int x = 0; x < p.width;) {
    if (!isWorkspace(p, x, y)) {
      ++x;
      continue;
    }
    Span s{x, x};
    while (s.right < p.width && isWorkspace(p, s.right, y)) ++s.right;
    if (s.width() > best.width()) best = s;
    x = s.right;
  }
  return best;
}

std::string setting(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPanelKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char value[64] = {0};
  DWORD type = 0, size = sizeof value - 1;
  const LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(value, size) : "<none>";
}

class TaskHelpOnTheDesktop : public designdesk_fixture::DesignOnTheDesktop {
 protected:
  void SetUp() override {
    DesignOnTheDesktop::SetUp();
    RegDeleteKeyA(HKEY_CURRENT_USER, kPanelKey);
  }
  void TearDown() override {
    RegDeleteKeyA(HKEY_CURRENT_USER, kPanelKey);
    DesignOnTheDesktop::TearDown();
  }
  // A form over the orders with one button, whose method sends the panel's menu command; its
  // file name.
  std::string saveGuideForm() {
    Orders("ORDERS.DB", 3);
    Lines("LINES.DB", 3, 1);
    const OrdersForm form = ordersForm();
    EXPECT_TRUE(form.document);
    if (!form.document) return {};
    UIObject* button = add(form.page, "Button", "Guide");
    button->left = 7500, button->top = 1500, button->width = 1500, button->height = 400;  // clear of the sheet
    button->objectFlags |= kUIOVisible;
    const char* source = "method pushButton(var eventInfo Event)\r\n  menuAction(MenuGWPanel)\r\nendMethod\r\n";
    EXPECT_EQ(0, dsvtNewSource(button, kEvPushButton, "pushButton", source));
    const std::string name = saveAndClose(form.document, "GUIDE");
    return name.empty() ? name : "guide.fsl";
  }
  // The centre of the form's button in the frame's picture: the first run of a button's face
  // 80 to 120 pixels wide below the toolbars (from the column given).
  std::optional<POINT> formButton(const Picture& p, int fromX = 0) {
    for (int y = 100; y < p.height - 40; ++y)
      for (int x = fromX; x < p.width;) {
        if (!isFace(p, x, y)) {
          ++x;
          continue;
        }
        int end = x;
        while (end < p.width && isFace(p, end, y)) ++end;
        if (end - x >= 80 && end - x <= 120) return POINT{(x + end) / 2, y + 8};
        x = end;
      }
    return std::nullopt;
  }
  // The row of the frame's picture through the middle of the document area, and one near its
  // bottom, below the document windows.
  int middleRow() const { return height / 2; }
  int row() const { return height - 60; }
  Picture now(const char* png) {
    const Picture p = settledShot(frame, width, height);
    EXPECT_TRUE(savePng(p, png));
    return p;
  }
  // The top of the docked strip's title band above the middle row (in the pane's columns).
  int bandTop(const Picture& p, const Span& pane) {
    const int x = (pane.left + pane.right) / 2;
    int y = middleRow();
    while (y > 0 && !isCaption(p, x, y)) --y;
    while (y > 0 && isCaption(p, x, y - 1)) --y;
    return y;
  }
  // The docked strip taken by its top border and moved by (dx, dy), the mouse let go there.
  void dragStrip(const Picture& p, const Span& pane, int dx, int dy) {
    const int x = (pane.left + pane.right) / 2, y = bandTop(p, pane) - 3;
    button(frame, x, y, Button1, true);
    // The move starts with the first motion, a pixel away, as a hand's does: the strip is
    // held where it was taken.
    moveHeld(frame, x + 1, y);
    for (int step = 1; step <= 4; ++step) moveHeld(frame, x + dx * step / 4, y + dy * step / 4);
    button(frame, x + dx, y + dy, Button1, false);
    settle(frame);
  }
  // The docked strip taken by its top border and moved by (dx, dy) as dragStrip does, Escape
  // pressed there with the button still held, the mouse let go.
  void dragStripEscaped(const Picture& p, const Span& pane, int dx, int dy) {
    const int x = (pane.left + pane.right) / 2, y = bandTop(p, pane) - 3;
    button(frame, x, y, Button1, true);
    moveHeld(frame, x + 1, y);
    for (int step = 1; step <= 4; ++step) moveHeld(frame, x + dx * step / 4, y + dy * step / 4);
    settle(frame);
    key(frame, XK_Escape);
    settle(frame);
    button(frame, x + dx, y + dy, Button1, false);
    settle(frame);
  }
  void fileExit() {
    press(frame, XK_Alt_L, true, 0);
    key(frame, XK_f, Mod1Mask);
    press(frame, XK_Alt_L, false, Mod1Mask);
    key(frame, XK_x);
  }
  // The floating panel's window on the display, or 0.
  ::Window floating() {
    for (::Window w : windowsTitled("Guidewell"))
      if (shownOnDisplay(w)) return w;
    return 0;
  }

  ::Window frame = 0;
  int width = 0, height = 0;
};

TEST_F(TaskHelpOnTheDesktop, AFormsMenuCommandAndACustomizedButtonShowThePanelWhichDocksOnBothSidesFloatsAndComesBackAfterARestart) {
  const std::string form = saveGuideForm();
  if (HasFailure()) return;
  xdesk_fixture::Started started;
  startOnDisplay(3161, 3210, "", started);
  if (HasFatalFailure()) return;
  frame = started.xid, width = started.width, height = started.height;
  const Picture alone = now("taskhelp_alone");
  ASSERT_FALSE(paneIn(alone, row())) << "no panel at the start";
  const Span whole = workspaceIn(alone, row());
  ASSERT_GT(whole.width(), 400);

  // Guidewell dragged from the Customize sheet to the end of the Property toolbar.
  const ::Window sheet = customizeByMnemonic(frame);
  ASSERT_NE(0u, sheet) << shown();
  dragCommand(frame, sheet, "Guidewell", kDropAt, "taskhelp_customize");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(closeSheetWithOk(sheet));

  // A form's button sends the panel's menu command: the panel shows, docked at the left.
  openForm(frame, form, XK_v);
  if (HasFatalFailure()) return;
  ASSERT_EQ("Vandrel Varevur - Form : GUIDE.FSL", titleSaying(frame, "Vandrel Varevur - Form : GUIDE.FSL"))
      << shown();
  const Picture running = now("taskhelp_form");
  const std::optional<POINT> guide = formButton(running);
  ASSERT_TRUE(guide) << "the form's button";
  // The Customize sheet opened over the running form leaves the form painted behind it.
  const ::Window overForm = customizeByMnemonic(frame);
  ASSERT_NE(0u, overForm) << shown();
  XWindowAttributes sheetPlace{};
  ASSERT_TRUE(XGetWindowAttributes(display, overForm, &sheetPlace));
  int sheetRight = 0, sheetTop = 0;
  ::Window child = 0;
  ASSERT_TRUE(XTranslateCoordinates(display, overForm, frame, sheetPlace.width, 0, &sheetRight, &sheetTop, &child));
  ASSERT_LT(sheetRight, guide->x - 60) << "the button is clear of the sheet";
  const Picture behind = now("taskhelp_customize_over_form");
  const RECT beside{sheetRight + 4, 100, width - 100, 400};
  EXPECT_LT(differing(running, behind, beside), 50) << "the form beside the sheet as it was";
  EXPECT_TRUE(formButton(behind, sheetRight + 4)) << "the form's button";
  key(overForm, XK_Escape);
  waitGone("Customize");
  click(frame, guide->x, guide->y);
  const Picture fromForm = now("taskhelp_from_form");
  const std::optional<Span> formPane = paneIn(fromForm, row());
  ASSERT_TRUE(formPane) << readText(started.errors);
  EXPECT_LT(formPane->left - whole.left, 12) << "at the document area's left";

  // The form closed turns the toolbar back from the running form's buttons to its own: the
  // customized button is still there; it hides the panel and shows it again.
  press(frame, XK_Control_L, true, 0);
  key(frame, XK_F4, ControlMask);
  press(frame, XK_Control_L, false, ControlMask);
  ASSERT_EQ("Vandrel Varevur", titleSaying(frame, "Vandrel Varevur")) << shown();
  ASSERT_TRUE(paneIn(now("taskhelp_closed"), row())) << "the panel stays";
  click(frame, kGuidewellButton.x, kGuidewellButton.y);
  const Picture hidden = now("taskhelp_hidden_by_button");
  EXPECT_FALSE(paneIn(hidden, row()));
  EXPECT_EQ(whole.left, workspaceIn(hidden, row()).left) << "the document area is whole again";
  click(frame, kGuidewellButton.x, kGuidewellButton.y);
  const Picture left = now("taskhelp_left");
  const std::optional<Span> leftPane = paneIn(left, row());
  ASSERT_TRUE(leftPane) << "the panel is shown";
  EXPECT_LT(leftPane->left - whole.left, 12) << "at the document area's left";
  const Span rest = workspaceIn(left, row());
  EXPECT_GE(rest.left, leftPane->right) << "the document area starts right of it";
  EXPECT_EQ(whole.right, rest.right);
  EXPECT_EQ("DOCK_LEFT", setting("GUADockFlag"));
  EXPECT_EQ("180", setting("GUADockSize"));

  // Escape during a drag to the middle of the area ends the drag: the release leaves the panel
  // docked at the left as it was.
  {
    dragStripEscaped(left, *leftPane, (whole.left + whole.right) / 2 - leftPane->right, 80);
    const Picture kept = now("taskhelp_drag_escaped");
    const std::optional<Span> keptPane = paneIn(kept, row());
    ASSERT_TRUE(keptPane) << readText(started.errors);
    EXPECT_EQ(leftPane->left, keptPane->left);
    EXPECT_EQ(leftPane->right, keptPane->right);
    EXPECT_EQ(0u, floating()) << "not floating";
    EXPECT_EQ("DOCK_LEFT", setting("GUADockFlag"));
  }

  // Dragged by its top border until its frame's right edge lies at the area's right edge: it
  // docks there, and the document area takes the left.
  dragStrip(left, *leftPane, whole.right - leftPane->right + 4, 0);
  const Picture right = now("taskhelp_right");
  const std::optional<Span> rightPane = paneIn(right, row());
  ASSERT_TRUE(rightPane) << readText(started.errors);
  EXPECT_LT(whole.right - rightPane->right, 12) << "at the document area's right";
  EXPECT_EQ(whole.left, workspaceIn(right, row()).left);
  EXPECT_LE(workspaceIn(right, row()).right, rightPane->left);
  EXPECT_EQ("0", setting("GUADisplay"));
  EXPECT_EQ("DOCK_RIGHT", setting("GUADockFlag"));
  EXPECT_EQ(0u, floating());

  // Dragged to the middle of the area, far from both edges: it floats in its own window, and
  // the document area is whole again.
  dragStrip(right, *rightPane, (whole.left + whole.right) / 2 - rightPane->right, 80);
  const ::Window tool = floating();
  ASSERT_NE(0u, tool) << shown();
  const Picture floated = now("taskhelp_floating");
  const std::optional<Span> strip = paneIn(floated, row());  // the floating window may show in it
  EXPECT_TRUE(!strip || (strip->left - whole.left > 12 && whole.right - strip->right > 12)) << "no strip at an edge";
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(display, tool, &a));
  EXPECT_TRUE(paneIn(shot(tool, a.width, a.height), a.height / 2)) << "the pane in the floating window";

  // A double click on its caption docks it where it was docked last: the right.
  doubleClick(tool, a.width / 2, 8);
  settle(frame);
  const Picture back = now("taskhelp_redocked");
  const std::optional<Span> backPane = paneIn(back, row());
  ASSERT_TRUE(backPane) << shown();
  EXPECT_LT(whole.right - backPane->right, 12);
  EXPECT_EQ(0u, floating());
  const int docked = backPane->width();

  // The desktop ends and starts again: the button is where the user put it, and the panel
  // comes back on the right at its width.
  fileExit();
  ASSERT_TRUE(endedWithin(60)) << readText(started.errors);
  EXPECT_EQ("DOCK_RIGHT", setting("GUADockFlag"));
  startAgain("", started);
  if (HasFatalFailure()) return;
  frame = started.xid;
  const Picture restarted = now("taskhelp_restarted");
  EXPECT_FALSE(paneIn(restarted, row()));
  click(frame, kGuidewellButton.x, kGuidewellButton.y);
  const Picture again = now("taskhelp_again");
  const std::optional<Span> againPane = paneIn(again, row());
  ASSERT_TRUE(againPane) << "the button shows the panel after the restart";
  EXPECT_LT(whole.right - againPane->right, 12);
  EXPECT_EQ(docked, againPane->width());
  // The button hides it again.
  click(frame, kGuidewellButton.x, kGuidewellButton.y);
  EXPECT_FALSE(paneIn(now("taskhelp_hidden"), row()));
  endDesktop();
}

}  // namespace taskhelp_x11_test

namespace taskhelp_x11_test {

// The Project Viewer, opened by its button of the Standard toolbar, closes with one click on
// its close box.
TEST_F(TaskHelpOnTheDesktop, TheProjectViewerClosesWithOneClickOnItsCloseBox) {
  xdesk_fixture::Started started;
  startOnDisplay(3211, 3260, "", started);
  if (HasFatalFailure()) return;
  frame = started.xid, width = started.width, height = started.height;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round ? "opened again" : "opened first");
    click(frame, kProjectViewerButton.x, kProjectViewerButton.y);
    const std::string viewing = "Vandrel Varevur - Project Viewer";
    ASSERT_EQ(viewing, titleSaying(frame, viewing)) << shown();
    const Picture viewer = now(round ? "taskhelp_viewer_again" : "taskhelp_viewer");
    (void)viewer;
    click(frame, kViewerCloseBox.x, kViewerCloseBox.y);
    EXPECT_EQ("Vandrel Varevur", titleSaying(frame, "Vandrel Varevur")) << "one click closed it";
    now(round ? "taskhelp_viewer_closed_again" : "taskhelp_viewer_closed");
  }
  endDesktop();
}

}  // namespace taskhelp_x11_test
