// Key scripts: the compiler's codes for modifiers, groups, counts and failures, the recorded
// line of an event, and keys typed into an edit control of this program and into an edit of one
// of its modal dialogs.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "coresvc/forms.h"
#include "coresvc/resload.h"
#include "sys/keys.h"
#include "sysscript.h"
#include "uidriver/uidriver.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace kelsystest {
namespace keys_test {

using Codes = std::vector<std::uint8_t>;

int Compile(const std::string& text, Codes* out) {
  bool exact = false;
  out->clear();
  return kelsys::compileKeyScript(text, out, &exact);
}

TEST(KeyScript, CompilerCodes) {
  const std::uint8_t rightBrace = std::uint8_t(VkKeyScanA('}') & 0xFF);
  const bool braceShift = (VkKeyScanA('}') & 0x100) != 0;
  Codes brace = braceShift ? Codes{16, rightBrace, 16} : Codes{rightBrace};
  struct Case {
    const char* script;
    int rc;
    Codes codes;
  } cases[] = {
      {"+a", 0, {16, 'A', 16}},
      {"+A", 0, {16, 16, 'A', 16, 16}},  // Shift toggled four times: a lower-case a
      {"^(ab)", 0, {17, 'A', 'B', 17}},
      {"{TAB 3}", 0, {9, 9, 9}},
      {"{tab}~", 0, {9, 13}},
      {"{TAB 0}", 34902, {}},
      {"{TAB", 34899, {}},
      {"{TAB 3", 34899, {}},
      {"{NOSUCHKEY}", 34900, {}},
      {"(ab", 34901, {'A', 'B'}},
      {"{ACTION}", 0, {252, 1, 0, 0, 0}},
      {"{MENU 300}", 0, {248, 0x2C, 1, 0, 0}},
      {"{DELAY 100}", 0, {254, 50, 0, 0, 0}},
      {"{DELAY 0}", 0, {254, 0, 0, 0, 0}},
      {"{}}", 0, brace},
      {"{ }", 0, {' '}},
      {"{CMT anything at all}a", 0, {'A'}},
      {"a\r\nb", 0, {'A', 'B'}},
      {"{BEGINEXACT}+{\nx{ENDEXACT}+a", 0, {16, 187, 16, 16, 219, 16, 13, 'X', 16, 'A', 16}},
  };
  for (const Case& c : cases) {
    Codes got;
    EXPECT_EQ(c.rc, Compile(c.script, &got)) << c.script;
    if (c.rc == 0 || !c.codes.empty()) EXPECT_EQ(c.codes, got) << c.script;
  }
}

TEST(KeyScript, SpeedClampAndTheRecordedLine) {
  for (auto [in, out] : std::vector<std::pair<double, double>>{{0, 1}, {-3, 1}, {500, 200}, {2.5, 2.5}})
    EXPECT_EQ(out, kelsys::clampKeySpeed(in)) << in;
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  // A mouse move one inch from the origin is kept in twips and played back in pixels.
  const std::string line = kelsys::recordedLine({WM_MOUSEMOVE, std::uint32_t(dpi), std::uint32_t(dpi), 1000});
  EXPECT_EQ("{MSG WM_MOUSEFIRST 0x5a0 0x5a0 1000}\r\n", line);
  Codes back;
  ASSERT_EQ(0, Compile(line, &back));
  ASSERT_EQ(17u, back.size());
  EXPECT_EQ(253, back[0]);
  auto word = [&](int i) { return back[i] | back[i + 1] << 8 | back[i + 2] << 16 | back[i + 3] << 24; };
  EXPECT_EQ(int(WM_MOUSEMOVE), word(1));
  EXPECT_EQ(dpi, word(5));
  EXPECT_EQ(dpi, word(9));
  EXPECT_EQ(1000, word(13));
  EXPECT_EQ("", kelsys::recordedLine({0, 1, 2, 3}));
}

class KeysScript : public DbObjectTest {};

TEST_F(KeysScript, KeysTypedIntoAnEditOfTheProgram) {
  Script s(
      "proc send(k String) String return String(sendKeys(k)) endProc\r\n"
      "proc speed(w String) String sendKeysSpeed(0) return \"ok\" endProc\r\n"
      "proc startRecorder(w String) String return String(recorderStart(w)) endProc\r\n"
      "proc stopRecorder(w String) String return String(recorderStop()) endProc\r\n"
      "proc sendMemo(k String) String var m Memo endVar m = Memo(k) return String(sendKeys(m, True)) endProc\r\n"
      "proc sendNoMemo(k String) String var m Memo endVar return String(sendKeys(m, True)) endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_VISIBLE | WS_CHILD, 0, 0, 200, 20, desk->window(), nullptr,
                              nullptr, nullptr);
  ASSERT_NE(nullptr, edit);
  SetFocus(edit);
  EXPECT_EQ("True", s.text("send", "+helo{BS}p"));
  char text[64] = {};
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ("Help", text);
  EXPECT_EQ("False", s.text("send", "{TAB 0}"));
  // The program's exit command, come while the keys play, is held back and posted again after.
  PostMessageA(desk->window(), WM_COMMAND, DESKCMD_FILE_EXIT, 0);
  EXPECT_EQ("True", s.text("send", "{DELAY 10}x"));
  EXPECT_STREQ("Helpx", (GetWindowTextA(edit, text, sizeof text), text));
  MSG exit{};
  ASSERT_TRUE(PeekMessageA(&exit, desk->window(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(WPARAM(DESKCMD_FILE_EXIT), exit.wParam);
  EXPECT_EQ("ok", s.text("speed"));
  EXPECT_EQ(1.0, kelsys::kelKeySpeed());
  // A delay, halved, stays for the playbacks after its own.
  EXPECT_EQ("True", s.text("send", "{DELAY 8}a"));
  EXPECT_EQ("True", s.text("send", "b"));
  EXPECT_EQ(4u, kelsys::kelKeyDelay());
  EXPECT_EQ("True", s.text("send", "{DELAY 0}"));
  EXPECT_EQ(0u, kelsys::kelKeyDelay());
  EXPECT_EQ("True", s.text("startRecorder", "KEYS.TXT"));
  EXPECT_EQ("True", s.text("stopRecorder"));
  // A Memo's keys play from the file sendkeys.tmp of the private folder, which stays; an
  // unassigned Memo plays nothing.
  SetWindowTextA(edit, "");
  EXPECT_EQ("True", s.text("sendMemo", "+ok"));
  EXPECT_STREQ("Ok", (GetWindowTextA(edit, text, sizeof text), text));
  std::ifstream kept(hostRoot + "/priv/sendkeys.tmp", std::ios::binary);
  EXPECT_EQ("+ok", std::string(std::istreambuf_iterator<char>(kept), {}));
  EXPECT_EQ("False", s.text("sendNoMemo"));
  DestroyWindow(edit);
}

INT_PTR CALLBACK CancelOnly(HWND dialog, UINT message, WPARAM w, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

// Keys sent while a modal dialog of the program runs go to its focused edit and through the
// dialog's navigation: the record-number dialog's edit is typed over, a backspace included, and
// Tab moves on to the next control; keys sent without waiting play in the dialog opened next.
TEST_F(KeysScript, KeysSentToADialogOfTheProgramFillItsEdit) {
  namespace ui = vrplat::uidriver;
  Script s(
      "proc send(k String) String return String(sendKeys(k)) endProc\r\n"
      "proc later(k String) String return String(sendKeys(k, False)) endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  constexpr int kRecordNumberDialog = 28301, kNumberEdit = 511;
  std::string sent, typed, tabbed;
  bool focused = false;
  int next = 0;
  ui::AddDialogRule({"", kRecordNumberDialog},
                    {ui::Run([&](HWND dialog) {
                       HWND edit = GetDlgItem(dialog, kNumberEdit);
                       SetWindowTextA(edit, "");
                       SetFocus(edit);
                       focused = GetFocus() == edit;
                       sent = s.text("send", "42{BS}7");
                       char text[32] = {};
                       GetWindowTextA(edit, text, sizeof text);
                       typed = text;
                       tabbed = s.text("send", "{TAB}");
                       next = GetFocus() ? GetDlgCtrlID(GetFocus()) : 0;
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(IDCANCEL, APdialogBoxParam(nullptr, MAKEINTRESOURCEA(kRecordNumberDialog), desk->window(), CancelOnly, 0));
  EXPECT_TRUE(focused);
  EXPECT_EQ("True", sent);
  EXPECT_EQ("47", typed);
  EXPECT_EQ("True", tabbed);
  EXPECT_EQ(IDOK, next) << "Tab moves to the dialog's next control";

  // Without waiting the call answers at once and the keys play in the loop of the dialog that
  // opens next.
  HWND plain = CreateWindowExA(0, "EDIT", "", WS_VISIBLE | WS_CHILD, 0, 0, 200, 20, desk->window(), nullptr,
                               nullptr, nullptr);
  SetFocus(plain);
  EXPECT_EQ("True", s.text("later", "51{TAB}"));
  EXPECT_TRUE(kelsys::kelKeysPlaying());
  typed.clear();
  next = 0;
  ui::AddDialogRule({"", kRecordNumberDialog},
                    {ui::Run([&](HWND dialog) {
                       for (int i = 0; i < 2000 && kelsys::kelKeysPlaying(); ++i) {
                         ui::Pump();
                         Sleep(1);
                       }
                       char text[32] = {};
                       GetDlgItemTextA(dialog, kNumberEdit, text, sizeof text);
                       typed = text;
                       next = GetFocus() ? GetDlgCtrlID(GetFocus()) : 0;
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(IDCANCEL, APdialogBoxParam(nullptr, MAKEINTRESOURCEA(kRecordNumberDialog), desk->window(), CancelOnly, 0));
  EXPECT_FALSE(kelsys::kelKeysPlaying());
  EXPECT_EQ("51", typed);
  EXPECT_EQ(IDOK, next);
  char left[16] = {};
  GetWindowTextA(plain, left, sizeof left);
  EXPECT_STREQ("", left) << "nothing went to the window that had the focus at the call";
  DestroyWindow(plain);
}

// The recorder writes this program's input as key-script lines into a file only its owner
// reads: typed keys and mouse moves, not what a playback sends and not what comes while paused.
// The recording played back types the same into an edit. A second start while recording
// answers False; with held events a key-down waits for the next event.
TEST_F(KeysScript, TheRecorderWritesThisProgramsInputForItsOwnerAlone) {
  Script s(
      "proc start(w String) String return String(recorderStart(w)) endProc\r\n"
      "proc startHeld(w String) String return String(recorderStart(w, False)) endProc\r\n"
      "proc stop(w String) String return String(recorderStop()) endProc\r\n"
      "proc pause(w String) String recorderPause() return \"ok\" endProc\r\n"
      "proc resume(w String) String recorderContinue() return \"ok\" endProc\r\n"
      "proc send(k String) String return String(sendKeys(k)) endProc\r\n"
      "proc play(w String) String sendKeysFromFile(w, True) return \"ok\" endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string file = hostRoot + "/work/KEYS.TXT";
  ASSERT_EQ(0, system(("touch '" + file + "' && chmod 0644 '" + file + "'").c_str()));
  auto type = [](BYTE key) {
    keybd_event(key, 0, 0, 0);
    keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
  };
  auto pump = [] {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  };
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_VISIBLE | WS_CHILD, 0, 0, 200, 20, desk->window(), nullptr,
                              nullptr, nullptr);
  ASSERT_NE(nullptr, edit);
  SetFocus(edit);
  ASSERT_EQ("True", s.text("start", "KEYS.TXT"));
  EXPECT_EQ("False", s.text("start", "OTHER.TXT"));
  type('A');
  EXPECT_EQ("True", s.text("send", "x"));
  EXPECT_EQ("ok", s.text("pause"));
  type('B');
  EXPECT_EQ("ok", s.text("resume"));
  type('C');
  RECT box{};
  GetWindowRect(edit, &box);
  const POINT inside{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  SetCapture(edit);  // the moves go to the edit wherever the desktop's window lies
  SetCursorPos(inside.x, inside.y);
  EXPECT_EQ("True", s.text("stop"));
  pump();
  struct stat st {};
  ASSERT_EQ(0, stat(file.c_str(), &st));
  EXPECT_EQ(mode_t(0600), st.st_mode & 0777);
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string recorded = bytes.str();
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = recorded.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(recorded.substr(at, end - at));
  // A and C down and up, and the move.
  ASSERT_EQ(5u, lines.size()) << recorded;
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(0u, lines[i].find("{MSG ")) << lines[i];
    EXPECT_NE(std::string::npos, lines[i].find(i < 2 ? " 0x41 " : " 0x43 ")) << lines[i];
  }
  EXPECT_NE(std::string::npos, lines[4].find("WM_MOUSE")) << lines[4];

  SetWindowTextA(edit, "");
  SetFocus(edit);
  EXPECT_EQ("ok", s.text("play", "KEYS.TXT"));
  pump();
  char text[64] = {};
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ("ac", text);

  // Held events: of the mouse moves only the last is written, when the key goes down; the
  // key-down is written when the key-up comes.
  ASSERT_EQ("True", s.text("startHeld", "HELD.TXT"));
  for (int i = 1; i <= 3; ++i) SetCursorPos(inside.x + i, inside.y);
  ReleaseCapture();
  type('D');
  EXPECT_EQ("True", s.text("stop"));
  std::ifstream held(hostRoot + "/work/HELD.TXT", std::ios::binary);
  std::stringstream heldBytes;
  heldBytes << held.rdbuf();
  const std::string heldText = heldBytes.str();
  EXPECT_EQ(3, std::count(heldText.begin(), heldText.end(), '\n')) << heldText;
  EXPECT_EQ(0u, heldText.find("{MSG WM_MOUSE")) << heldText;
  std::size_t keyLines = 0;
  for (std::size_t at = 0; (at = heldText.find(" 0x44 ", at)) != std::string::npos; ++at) ++keyLines;
  EXPECT_EQ(2u, keyLines) << heldText;
  DestroyWindow(edit);
}

// A recorded click plays back as a click where it was made: the pointer goes there and the
// button goes down and up through this program's input, so the check box under it toggles again.
TEST_F(KeysScript, ARecordedClickPlaysBackWhereItWasMade) {
  Script s(
      "proc start(w String) String return String(recorderStart(w)) endProc\r\n"
      "proc stop(w String) String return String(recorderStop()) endProc\r\n"
      "proc play(w String) String sendKeysFromFile(w, True) return \"ok\" endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  auto pump = [] {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  };
  // A check box of its own on top of the screen, so that the point of the box is the box's.
  HWND box = CreateWindowExA(WS_EX_TOPMOST, "BUTTON", "Check", WS_VISIBLE | WS_POPUP | BS_AUTOCHECKBOX, 10, 10, 120, 24,
                             nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, box);
  RECT r{};
  GetWindowRect(box, &r);
  const POINT at{r.left + 8, (r.top + r.bottom) / 2};
  // Away from the box first, so that the recording begins elsewhere.
  SetCursorPos(r.right + 40, r.bottom + 40);
  pump();
  ASSERT_EQ("True", s.text("start", "CLICK.TXT"));
  SetCursorPos(at.x, at.y);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  pump();
  ASSERT_EQ("True", s.text("stop"));
  ASSERT_EQ(BST_CHECKED, SendMessageA(box, BM_GETCHECK, 0, 0)) << "the click that was recorded";
  SetCursorPos(r.right + 40, r.bottom + 40);
  SetFocus(nullptr);  // the click goes where it was made, not to the focus
  pump();
  EXPECT_EQ("ok", s.text("play", "CLICK.TXT"));
  pump();
  EXPECT_EQ(BST_UNCHECKED, SendMessageA(box, BM_GETCHECK, 0, 0)) << "the click played back";
  POINT now{};
  GetCursorPos(&now);
  EXPECT_EQ(at.x, now.x);
  EXPECT_EQ(at.y, now.y);
  DestroyWindow(box);
}

}  // namespace keys_test
}  // namespace kelsystest
