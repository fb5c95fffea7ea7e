// The mouse and window-message procedures from compiled scripts: cursors by shape and by the
// handle a change answered, the position in twips, and message names.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "coresvc/appstate.h"
#include "coresvc/startup.h"
#include "sysscript.h"
#include "vrplat/lebytes.h"
#include "win32/gdi.h"
#include "win32/user.h"
#include "deskproto/messages.h"

namespace kelsystest {
namespace mouse_test {

// Compiles short scripts, calls their procedures by name, and checks each effect through Win32
// calls or messages that show the same state, such as GetCursor, GetCursorPos or GetIconInfo.
// Arguments go in as text, and answers come back as a number from run or as a string from text, so
// window and cursor handles travel as decimal numbers. The cursor, the shell flag and the
// desktop's answerMessage hook outlast a single script call, so the tests that change them set a
// known start or put things back. The cursor file is built from bytes here and read by the script
// under its bare name.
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
  // The shape call answers the handle it replaces, so a known cursor has to be showing before it
  // runs.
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
  // The stack was cleared just before the call, so the newest code can only come from the missing
  // file.
  EXPECT_EQ(35063u, newestCode());
}

TEST_F(MouseScript, PositionsInTwipsAndMessageNames) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  // An inch is 1440 twips, so 2880 twips are two inches: at 96 dots per inch the procedure answers
  // "1440,1440 192".
  EXPECT_EQ("1440,1440 " + std::to_string(2 * dpi), s.text("moveInch"));
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(dpi, p.x);  // one inch right of the screen's origin
  EXPECT_EQ(15, s.run("messageId", "WM_PAINT"));
  EXPECT_EQ(0, s.run("messageId", "WM_NOSUCHMESSAGE"));
}

TEST_F(MouseScript, DesktopBarsAndTheTextBarCommand) {
  Script s(
      "proc post(h String) String return String(winPostMessage(LongInt(h), 273, 7903, 0)) endProc\r\n"
      "proc bar(w String) String return String(showApplicationBar(w = \"show\")) endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  std::vector<std::pair<UINT, WPARAM>> got;
  // Returning false leaves both messages to the desktop, which still has to turn the command into
  // its bar request. A WM_COMMAND passing through this hook would be recorded too and would upset
  // the exact list below.
  desk->answerMessage = [&](UINT message, WPARAM wp, LPARAM, LRESULT*) {
    if (message == WM_SCRIPTTOOLBAR || message == WM_COMMAND) got.emplace_back(message, wp);
    return false;
  };
  // The text-formatting bar's command reaches the desktop as its bar request 17.
  EXPECT_EQ("True", s.text("post", std::to_string(reinterpret_cast<std::intptr_t>(desk->window())).c_str()));
  // A posted message only waits in the queue. Without this loop request 17 would not come ahead of
  // 20 and 21.
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ("True", s.text("bar", "show"));
  EXPECT_EQ("True", s.text("bar", "hide"));
  // The hook holds a reference to the local list, so it is removed before that list goes away.
  desk->answerMessage = nullptr;
  EXPECT_EQ((std::vector<std::pair<UINT, WPARAM>>{{WM_SCRIPTTOOLBAR, 17}, {WM_SCRIPTTOOLBAR, 20}, {WM_SCRIPTTOOLBAR, 21}}), got);
}


// A cursor file of one 8x8 image of 32 bits with its hot spot at (3, 5).
std::vector<BYTE> CursorFile() {
  using vrplat::le::Append16;
  using vrplat::le::Append32;
  std::vector<BYTE> image;
  Append32(image, 40);
  Append32(image, 8);
  Append32(image, 16);  // the image and its mask
  Append16(image, 1);
  Append16(image, 32);
  // Six zero fields complete the header: 3 * 4 + 2 * 2 + 6 * 4 = 40 bytes, the size written first.
  for (int i = 0; i < 6; ++i) Append32(image, 0);
  for (int i = 0; i < 64; ++i) Append32(image, 0x00FF0000);
  for (int row = 0; row < 8; ++row) Append32(image, 0);
  std::vector<BYTE> v;
  Append16(v, 0);
  Append16(v, 2);
  Append16(v, 1);
  v.insert(v.end(), {8, 8, 0, 0});
  Append16(v, 3);
  Append16(v, 5);
  Append32(v, std::uint32_t(image.size()));
  // The image starts after the 6-byte file header and one 16-byte entry, 22 bytes in. A change to
  // the fields above must keep this offset true.
  Append32(v, 22);
  v.insert(v.end(), image.begin(), image.end());
  return v;
}

TEST_F(MouseScript, ACursorFileBecomesTheCursorAndTheShellLookIsSet) {
  Script s(
      "proc fromFile(w String) LongInt return setMouseShapeFromFile(w) endProc\r\n"
      "proc shell(w String) String setNewShell(w = \"yes\") return \"\" endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::vector<BYTE> bytes = CursorFile();
  FILE* f = std::fopen((hostRoot + "/work/hand.cur").c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  SetCursor(arrow);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(arrow), s.run("fromFile", "hand.cur"));
  HCURSOR shown = GetCursor();
  // The test has to stop here if the arrow is still showing, because the cursor in shown is
  // destroyed further down.
  ASSERT_NE(arrow, shown);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(shown, &info)) << "the file's own cursor";
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(3u, info.xHotspot);
  EXPECT_EQ(5u, info.yHotspot);
  // GetIconInfo hands out new bitmaps that the caller must delete.
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  // A cursor must not be destroyed while it is showing, so the arrow goes back first.
  SetCursor(arrow);
  DestroyCursor(shown);
  // The new shell's look, where the system has it.
  ASSERT_TRUE(IsNewShell());
  const DWORD was = coresvc::NewShellFlag();
  s.text("shell", "no");
  EXPECT_EQ(0u, coresvc::NewShellFlag());
  s.text("shell", "yes");
  EXPECT_EQ(1u, coresvc::NewShellFlag());
  SetNewShell(LONG(was));
}

}  // namespace mouse_test
}  // namespace kelsystest
