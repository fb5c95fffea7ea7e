// The mouse and window-message procedures from compiled scripts: cursors by shape and by the
// handle a change answered, the position in twips, and message names.
#include <string>

#include "sysscript.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace kelsystest {
namespace mouse_test {

class MouseScript : public DbObjectTest {};

const char* const kSource =
    "proc shape(w String) LongInt\r\n"
    "  var n LongInt endVar n = -1\r\n"
    "  switch\r\n"
    "    case w = \"wait\" : n = setMouseShape(MouseWait)\r\n"
    "    case w = \"size\" : n = setMouseShape(MouseSize)\r\n"
    "    otherwise : n = setMouseShape(LongInt(w))\r\n"
    "  endSwitch\r\n"
    "  return n\r\n"
    "endProc\r\n"
    "proc moveInch(w String) String\r\n"
    "  var p Point endVar\r\n"
    "  setMouseScreenPosition(1440, 1440)\r\n"
    "  p = getMouseScreenPosition()\r\n"
    "  return String(p.x()) + \",\" + String(p.y()) + \" \" + String(twipsToPixels(Point(2880, 720)).x())\r\n"
    "endProc\r\n"
    "proc messageId(w String) LongInt return winGetMessageId(w) endProc\r\n";

TEST_F(MouseScript, ShapesAndTheCursorTheyReplaced) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  SetCursor(arrow);
  const long previous = s.run("shape", "wait");
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(arrow), previous);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_WAIT), GetCursor());
  // The answered handle puts the arrow back.
  s.run("shape", std::to_string(previous).c_str());
  EXPECT_EQ(arrow, GetCursor());
  // MouseSize shows the four-way size cursor.
  s.run("shape", "size");
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(32646)), GetCursor());
  // A missing cursor file warns and leaves the result as it was.
  clearStack();
  keldbtest::Val name(kelClassString), result(kelClassAnyType);
  keldbtest::SetText(name, "NOSUCH.CUR");
  Call(kelClassSystem, 52, {name}, result);
  EXPECT_FALSE(kelIsAssigned(result.v()));
  EXPECT_EQ(35063u, newestCode());
}

TEST_F(MouseScript, PositionsInTwipsAndMessageNames) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ("1440,1440 " + std::to_string(2 * dpi), s.text("moveInch"));
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(dpi, p.x);  // one inch right of the screen's origin
  EXPECT_EQ(15, s.run("messageId", "WM_PAINT"));
  EXPECT_EQ(0, s.run("messageId", "WM_NOSUCHMESSAGE"));
}

}  // namespace mouse_test
}  // namespace kelsystest
