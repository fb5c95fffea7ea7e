// The X11 presenter on a virtual X server: the X window shows our window's pixels at its
// place, input sent to the X window arrives at our window procedure through the input path,
// moves follow both ways and our windows' end ends their X windows; under a window manager the
// windows keep their place and one caption, and minimised windows come back.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <signal.h>
#include <windows.h>
#include "testsupport/child.h"
#include "testsupport/xvfb.h"
#include "vrplat/presenter.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"
#include "win32/textconv.h"

namespace x11presenter_test {

const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);
const char* const kClass = "VrX11TestWindow";

struct Got {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Got> got;
COLORREF fill = RGB(200, 30, 40);
// A command that posts itself again while the left button is held (as a scroll arrow repeats).
constexpr UINT kRepeat = WM_APP + 1;
bool repeatEnded = false;

// Paints a known picture: the fill colour with a blue block and a green bar in it.
LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRepeat) {
    if (GetAsyncKeyState(VK_LBUTTON) & 0x8000)
      PostMessageA(window, kRepeat, 0, 0);
    else
      repeatEnded = true;
    return 0;
  }
  got.push_back({message, wParam, lParam});
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    RECT block{10, 10, 60, 40};
    brush = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &block, brush);
    DeleteObject(brush);
    RECT bar{0, client.bottom - 5, client.right, client.bottom};
    brush = CreateSolidBrush(RGB(0, 160, 0));
    FillRect(dc, &bar, brush);
    DeleteObject(brush);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<Got> Only(UINT message) {
  std::vector<Got> out;
  for (const Got& g : got) {
    if (g.message == message) out.push_back(g);
  }
  return out;
}

// A modal dialog and the message box it opens (owned by one of its controls, as a page's error
// box is): while the box is up it lies above the dialog, and the dialog above its frame, in the
// root's stacking (XQueryTree gives it bottom first; a window manager's frames stand for the
// windows they hold); a click on the dialog meanwhile leaves the box above it.
namespace stacking {
struct Probe {
  HWND frame = nullptr, dialog = nullptr, box = nullptr;
  int ticks = 0, clickedAt = 0;
  bool seen = false;
  int frameLevel = -1, dialogLevel = -1, boxLevel = -1, dialogAfter = -1, boxAfter = -1;
  int (*level)(HWND) = nullptr;
  void (*click)(HWND) = nullptr;
};
Probe* probe = nullptr;

// The frame's timer looks at the stacking while the box's loop runs, and ends the box once all
// three windows are shown, or after a while.
void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD) {
  Probe& p = *probe;
  ++p.ticks;
  if (!p.box && p.dialog) p.box = FindWindowA(nullptr, "Wrong Value");
  if (p.box && !p.seen) {
    p.frameLevel = p.level(p.frame), p.dialogLevel = p.level(p.dialog), p.boxLevel = p.level(p.box);
    p.seen = p.frameLevel >= 0 && p.dialogLevel >= 0 && p.boxLevel >= 0 && p.boxLevel > p.dialogLevel &&
             p.ticks > 20;
  }
  if (p.seen && !p.clickedAt) {
    p.click(p.dialog);
    p.clickedAt = p.ticks;
  }
  if (p.clickedAt && p.ticks > p.clickedAt + 20) {
    p.dialogAfter = p.level(p.dialog), p.boxAfter = p.level(p.box);
  }
  if ((p.clickedAt && p.ticks > p.clickedAt + 20) || p.ticks > 400) {
    if (p.box && IsWindow(p.box)) PostMessageA(p.box, WM_COMMAND, IDOK, 0);
  }
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  Probe& p = *probe;
  switch (message) {
    case WM_INITDIALOG: {
      p.dialog = dialog;
      HWND edit = CreateWindowExA(0, "EDIT", "12x", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 120, 24, dialog,
                                  reinterpret_cast<HMENU>(100), nullptr, nullptr);
      SetFocus(edit);
      SetTimer(dialog, 1, 30, nullptr);
      return FALSE;
    }
    case WM_TIMER:
      KillTimer(dialog, 1);
      MessageBoxA(GetDlgItem(dialog, 100), "A number goes here.", "Wrong Value", MB_OK | MB_ICONSTOP);
      EndDialog(dialog, 1);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 2);
      return TRUE;
  }
  return FALSE;
}

// Runs the dialog over the frame; the levels seen while the box was up.
Probe Run(HWND frame, int (*level)(HWND), void (*click)(HWND)) {
  Probe p;
  p.frame = frame, p.level = level, p.click = click;
  probe = &p;
  alignas(4) WORD tmpl[32] = {};
  DLGTEMPLATE header{};
  header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  header.x = 40, header.y = 30, header.cx = 200, header.cy = 120;
  std::memcpy(tmpl, &header, sizeof header);  // no menu, the default class, no title
  const UINT_PTR timer = SetTimer(frame, 77, 15, Look);
  DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(tmpl), frame, DialogProc, 0);
  KillTimer(frame, timer);
  probe = nullptr;
  return p;
}
}  // namespace stacking

class X11Presenter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!server.Start(57, 160, "1024x768x24")) return;
    display = server.display();
    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("VANDREL_DISPLAY", "x11", 1);
    unsetenv("VANDREL_HEADLESS");
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = kInstance;
    wc.lpszClassName = kClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
  }

  static void TearDownTestSuite() {
    vrplat::presenter::Stop();
    server.Stop();
    display = nullptr;
    unsetenv("VANDREL_DISPLAY");
    setenv("VANDREL_HEADLESS", "1", 1);
  }

  void SetUp() override {
    if (!testsupport::Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NE(display, nullptr) << "Xvfb did not start";
    got.clear();
    fill = RGB(200, 30, 40);
  }

  void TearDown() override {
    for (HWND window : made) {
      if (IsWindow(window)) DestroyWindow(window);
    }
    made.clear();
    Pump();
  }

  HWND Make(DWORD style, int x, int y, int width, int height, const char* title = "Presented") {
    HWND window = CreateWindowExA(0, kClass, title, style, x, y, width, height, nullptr, nullptr, kInstance, nullptr);
    made.push_back(window);
    return window;
  }

  // Runs the message loop once: our messages, then the presenter, then what it posted.
  static void Pump() {
    if (display != nullptr) XSync(display, False);
    MSG msg;
    for (int round = 0; round < 2; ++round) {
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      vrplat::presenter::Present();
    }
    if (display != nullptr) XSync(display, False);
  }

  // Pumps until `done` holds, for at most ten seconds.
  template <typename Done>
  static bool PumpUntil(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      Pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The X window that shows one of ours (its handle is on it), or 0.
  static ::Window XWindowOf(HWND window) { return testsupport::XWindowShowing(display, window); }

  static RECT XGeometry(::Window xid) {
    ::Window root;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border, depth;
    XGetGeometry(display, xid, &root, &x, &y, &width, &height, &border, &depth);
    return RECT{x, y, x + static_cast<LONG>(width), y + static_cast<LONG>(height)};
  }

  // The pixels where the X window and our surface differ.
  static int DifferingPixels(HWND window, ::Window xid) {
    RECT r;
    GetWindowRect(window, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    XImage* image =
        XGetImage(display, xid, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    int differ = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        unsigned long pixel = XGetPixel(image, x, y);
        COLORREF shown = RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        if (shown != vrplat::ui::ReadPixel(window, x, y, true)) ++differ;
      }
    }
    XDestroyImage(image);
    return differ;
  }

  static void SendKey(::Window xid, KeySym symbol, bool down, unsigned int state = 0) {
    testsupport::SendXKey(display, xid, symbol, down, state);
  }

  static void SendButton(::Window xid, unsigned int button, bool down, int x, int y) {
    XEvent event{};
    event.xbutton.type = down ? ButtonPress : ButtonRelease;
    event.xbutton.display = display;
    event.xbutton.window = xid;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.time = CurrentTime;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = button;
    event.xbutton.same_screen = True;
    XSendEvent(display, xid, False, down ? ButtonPressMask : ButtonReleaseMask, &event);
  }

  static testsupport::Xvfb server;
  static Display* display;  // the server's connection
  std::vector<HWND> made;
};

testsupport::Xvfb X11Presenter::server;
Display* X11Presenter::display = nullptr;

TEST(X11PresenterAsked, OnlyWhenTheEnvironmentAsks) {
  // Runs before the suite above sets the environment: the display stays headless.
  unsetenv("VANDREL_DISPLAY");
  EXPECT_FALSE(vrplat::presenter::Start());
  setenv("VANDREL_DISPLAY", "x11", 1);
  setenv("VANDREL_HEADLESS", "1", 1);
  EXPECT_FALSE(vrplat::presenter::Start());  // the test setting wins
  EXPECT_FALSE(vrplat::presenter::Active());
  vrplat::presenter::Present();  // harmless without a presenter
  unsetenv("VANDREL_DISPLAY");
}

// Another program of the display: its own connection and window, which owns the display's
// clipboard and serves its text from a thread of its own (in pieces when it is large), as a
// terminal or a clipboard tool would.
class OtherProgram {
 public:
  explicit OtherProgram(const std::string& name) {
    display_ = XOpenDisplay(name.c_str());
    if (display_ == nullptr) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    incr_ = XInternAtom(display_, "INCR", False);
    targets_ = XInternAtom(display_, "TARGETS", False);
    property_ = XInternAtom(display_, "OTHER_PROGRAM", False);
  }
  ~OtherProgram() {
    Stop();
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // Asks for the clipboard in one target; the answer is read by Answer() after pumping.
  void Ask(const char* target) {
    XConvertSelection(display_, clipboard_, XInternAtom(display_, target, False), property_, window_, CurrentTime);
    XFlush(display_);
  }
  // The answer to Ask: false until it came; `type` its type's name ("" when refused).
  bool Answer(std::string& bytes, std::string& type, std::vector<Atom>* atoms = nullptr) {
    XEvent event;
    if (!XCheckTypedWindowEvent(display_, window_, SelectionNotify, &event)) return false;
    type.clear();
    bytes.clear();
    if (event.xselection.property == None) return true;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, window_, property_, 0, 1 << 24, True, AnyPropertyType, &actual, &format, &count,
                       &after, &data);
    if (actual != None) {
      char* name = XGetAtomName(display_, actual);
      type = name;
      XFree(name);
    }
    if (data != nullptr) {
      if (format == 8) bytes.assign(reinterpret_cast<const char*>(data), count);
      if (format == 32 && atoms) {
        const long* longs = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i) atoms->push_back(static_cast<Atom>(longs[i]));
      }
      XFree(data);
    }
    return true;
  }
  Atom AtomOf(const char* name) { return XInternAtom(display_, name, False); }

  // Takes the clipboard with a text and serves it until Stop().
  void Own(const std::string& utf8, size_t chunk) {
    text_ = utf8;
    chunk_ = chunk;
    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
    XSync(display_, False);
    running_ = true;
    thread_ = std::thread([this] { Serve(); });
  }
  void Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  int served() const { return served_; }

 private:
  void Serve() {
    struct Piecewise {
      ::Window requestor;
      Atom property;
      size_t at;
    };
    std::vector<Piecewise> going;
    while (running_) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == SelectionRequest) {
          XSelectionRequestEvent& r = event.xselectionrequest;
          XEvent notify{};
          notify.xselection.type = SelectionNotify;
          notify.xselection.requestor = r.requestor;
          notify.xselection.selection = r.selection;
          notify.xselection.target = r.target;
          notify.xselection.property = r.property;
          notify.xselection.time = r.time;
          if (r.target == utf8_ && text_.size() > chunk_) {
            long size = static_cast<long>(text_.size());
            XSelectInput(display_, r.requestor, PropertyChangeMask);
            XChangeProperty(display_, r.requestor, r.property, incr_, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&size), 1);
            going.push_back({r.requestor, r.property, 0});
          } else if (r.target == utf8_) {
            XChangeProperty(display_, r.requestor, r.property, utf8_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
          } else {
            notify.xselection.property = None;
          }
          XSendEvent(display_, r.requestor, False, NoEventMask, &notify);
          ++served_;
        } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
          for (auto it = going.begin(); it != going.end(); ++it) {
            if (it->requestor != event.xproperty.window || it->property != event.xproperty.atom) continue;
            const size_t n = std::min(chunk_, text_.size() - std::min(it->at, text_.size()));
            XChangeProperty(display_, it->requestor, it->property, utf8_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text_.data() + it->at), static_cast<int>(n));
            if (n == 0) {
              going.erase(it);
            } else {
              it->at += n;
            }
            break;
          }
        }
        XFlush(display_);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  Display* display_ = nullptr;
  ::Window window_ = 0;
  Atom clipboard_ = 0, utf8_ = 0, incr_ = 0, targets_ = 0, property_ = 0;
  std::string text_;
  size_t chunk_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<int> served_{0};
  std::thread thread_;
};

void PutText(HWND window, const char* ansi) {
  ASSERT_TRUE(OpenClipboard(window));
  EmptyClipboard();
  const size_t size = std::strlen(ansi) + 1;
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(data), ansi, size);
  GlobalUnlock(data);
  SetClipboardData(CF_TEXT, data);
  CloseClipboard();
}

TEST_F(X11Presenter, ShowsTheWindowAtItsPlaceWithItsPictureAndTitle) {
  HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 40, 180, 120, "Presented \xFC");
  ASSERT_NE(window, nullptr);
  ::Window xid = 0;
  ASSERT_TRUE(PumpUntil([&] { return (xid = XWindowOf(window)) != 0; }));
  EXPECT_TRUE(vrplat::presenter::Active());
  RECT r = XGeometry(xid);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right - r.left, 180);
  EXPECT_EQ(r.bottom - r.top, 120);
  // The title in UTF-8.
  Atom name = XInternAtom(display, "_NET_WM_NAME", False), utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(display, xid, name, 0, 64, False, utf8, &type, &format, &items, &after, &data), Success);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), items), "Presented \xC3\xBC");
  XFree(data);
  // The server may take another client's requests between the property and the map request.
  XWindowAttributes attributes{};
  EXPECT_TRUE(
      PumpUntil([&] { return XGetWindowAttributes(display, xid, &attributes) && attributes.map_state == IsViewable; }));
  EXPECT_EQ(attributes.map_state, IsViewable);
  EXPECT_FALSE(attributes.override_redirect);
  // The picture, frame included, pixel for pixel; then a changed picture.
  EXPECT_TRUE(PumpUntil([&] { return DifferingPixels(window, xid) == 0; }));
  EXPECT_EQ(vrplat::ui::ReadPixel(window, 20, 20), RGB(0, 0, 255));
  fill = RGB(250, 220, 0);
  InvalidateRect(window, nullptr, TRUE);
  EXPECT_TRUE(PumpUntil([&] { return DifferingPixels(window, xid) == 0; }));
  EXPECT_EQ(vrplat::ui::ReadPixel(window, 100, 60), RGB(250, 220, 0));
  // A new title follows.
  SetWindowTextA(window, "Renamed");
  char* stored = nullptr;
  EXPECT_TRUE(PumpUntil([&] {
    if (stored != nullptr) XFree(stored);
    stored = nullptr;
    return XFetchName(display, xid, &stored) && stored != nullptr && std::string(stored) == "Renamed";
  }));
  if (stored != nullptr) XFree(stored);
}

// What the screen's context draws (an inverted drag frame) shows on the display over the window,
// and inverting it again brings the window's picture back.
TEST_F(X11Presenter, DrawingOnTheScreenShowsOverTheWindow) {
  HWND window = Make(WS_POPUP | WS_VISIBLE, 80, 60, 160, 100);
  ::Window xid = 0;
  ASSERT_TRUE(PumpUntil([&] { return (xid = XWindowOf(window)) != 0; }));
  auto shownAt = [&](int x, int y) {
    XImage* image = XGetImage(display, xid, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return CLR_INVALID;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  };
  COLORREF red = fill, inverted = fill ^ 0x00FFFFFF;
  ASSERT_TRUE(PumpUntil([&] { return shownAt(100, 80) == red; }));
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, GetStockObject(WHITE_BRUSH));
  // A frame like a docked toolbar's drag frame, one pixel wide, around a part of the window.
  auto frame = [&] {
    PatBlt(screen, 150, 120, 60, 1, PATINVERT);
    PatBlt(screen, 150, 139, 60, 1, PATINVERT);
    PatBlt(screen, 150, 121, 1, 18, PATINVERT);
    PatBlt(screen, 209, 121, 1, 18, PATINVERT);
  };
  frame();
  EXPECT_TRUE(PumpUntil([&] { return shownAt(100, 60) == inverted && shownAt(70, 70) == inverted; }));
  EXPECT_EQ(red, shownAt(100, 70)) << "inside the frame";
  EXPECT_EQ(red, vrplat::ui::ReadPixel(window, 100, 60, true)) << "the window keeps its own picture";
  frame();
  EXPECT_TRUE(PumpUntil([&] { return shownAt(100, 60) == red && shownAt(70, 70) == red; }));
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
}

TEST_F(X11Presenter, KeysAndButtonsArriveThroughTheInputPath) {
  HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 200, 150);
  ::Window xid = 0;
  ASSERT_TRUE(PumpUntil([&] { return (xid = XWindowOf(window)) != 0; }));
  SetFocus(window);
  got.clear();
  SendKey(xid, XK_a, true);
  SendKey(xid, XK_a, false);
  ASSERT_TRUE(PumpUntil([] { return !Only(WM_KEYUP).empty(); }));
  ASSERT_EQ(Only(WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(Only(WM_KEYDOWN)[0].wParam, static_cast<WPARAM>('A'));
  ASSERT_EQ(Only(WM_CHAR).size(), 1u);
  EXPECT_EQ(Only(WM_CHAR)[0].wParam, static_cast<WPARAM>('a'));
  // Shift held: the shifted character; a function key and an arrow have no character.
  got.clear();
  SendKey(xid, XK_Shift_L, true);
  SendKey(xid, XK_1, true, ShiftMask);
  SendKey(xid, XK_1, false, ShiftMask);
  SendKey(xid, XK_Shift_L, false, ShiftMask);
  SendKey(xid, XK_F5, true);
  SendKey(xid, XK_F5, false);
  SendKey(xid, XK_Left, true);
  SendKey(xid, XK_Left, false);
  ASSERT_TRUE(PumpUntil([] { return Only(WM_KEYUP).size() == 4; }));
  std::vector<WPARAM> downs;
  for (const Got& g : Only(WM_KEYDOWN)) downs.push_back(g.wParam);
  EXPECT_EQ(downs, (std::vector<WPARAM>{VK_SHIFT, '1', VK_F5, VK_LEFT}));
  ASSERT_EQ(Only(WM_CHAR).size(), 1u);
  EXPECT_EQ(Only(WM_CHAR)[0].wParam, static_cast<WPARAM>('!'));
  // A click at a point of the X window comes at the same point of ours, in client coordinates.
  RECT outer;
  GetWindowRect(window, &outer);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const int x = 70, y = 60;
  got.clear();
  SendButton(xid, Button1, true, x, y);
  SendButton(xid, Button1, false, x, y);
  SendButton(xid, Button3, true, x + 5, y + 5);
  SendButton(xid, Button3, false, x + 5, y + 5);
  SendButton(xid, Button4, true, x, y);
  SendButton(xid, Button4, false, x, y);
  ASSERT_TRUE(PumpUntil([] { return !Only(WM_MOUSEWHEEL).empty() && !Only(WM_RBUTTONUP).empty(); }));
  ASSERT_EQ(Only(WM_LBUTTONDOWN).size(), 1u);
  LPARAM expected = MAKELPARAM(outer.left + x - origin.x, outer.top + y - origin.y);
  EXPECT_EQ(Only(WM_LBUTTONDOWN)[0].lParam, expected);
  EXPECT_EQ(Only(WM_LBUTTONUP).size(), 1u);
  ASSERT_EQ(Only(WM_RBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Only(WM_RBUTTONDOWN)[0].lParam, MAKELPARAM(outer.left + x + 5 - origin.x, outer.top + y + 5 - origin.y));
  EXPECT_EQ(static_cast<SHORT>(HIWORD(Only(WM_MOUSEWHEEL)[0].wParam)), 120);
  EXPECT_EQ(Only(WM_MOUSEWHEEL)[0].lParam, MAKELPARAM(outer.left + x, outer.top + y));
}

// A key of another script (a Cyrillic layout): its letter, which the system's code page lacks,
// is refused with a beep and comes as no character; a Latin-1 letter of the same layout comes.
TEST_F(X11Presenter, ALetterTheCodePageLacksIsRefusedWithABeep) {
  HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 200, 150);
  ::Window xid = 0;
  ASSERT_TRUE(PumpUntil([&] { return (xid = XWindowOf(window)) != 0; }));
  SetFocus(window);
  // Two keys without symbols take a Cyrillic letter and "é".
  int low = 0, high = 0;
  XDisplayKeycodes(display, &low, &high);
  std::vector<KeyCode> free;
  for (int code = high; code >= low && free.size() < 2; --code) {
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(display, KeyCode(code), 1, &per);
    bool empty = true;
    for (int i = 0; i < per; ++i) empty = empty && syms[i] == NoSymbol;
    XFree(syms);
    if (empty) free.push_back(KeyCode(code));
  }
  ASSERT_EQ(2u, free.size());
  KeySym cyrillic = XK_Cyrillic_ZHE, latin = XK_eacute;
  XChangeKeyboardMapping(display, free[0], 1, &cyrillic, 1);
  XChangeKeyboardMapping(display, free[1], 1, &latin, 1);
  XSync(display, False);
  ASSERT_TRUE(PumpUntil([&] { return XKeysymToKeycode(display, cyrillic) == free[0]; }));
  got.clear();
  vrplat::headless::TakeBeepLog();
  auto press = [&](KeyCode code) {
    for (bool down : {true, false}) {
      XEvent event{};
      event.xkey.type = down ? KeyPress : KeyRelease;
      event.xkey.display = display;
      event.xkey.window = xid;
      event.xkey.root = DefaultRootWindow(display);
      event.xkey.time = CurrentTime;
      event.xkey.keycode = code;
      event.xkey.same_screen = True;
      XSendEvent(display, xid, False, down ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
  };
  press(free[0]);
  press(free[1]);
  ASSERT_TRUE(PumpUntil([] { return !Only(WM_CHAR).empty(); }));
  ASSERT_EQ(Only(WM_CHAR).size(), 1u);
  EXPECT_EQ(Only(WM_CHAR)[0].wParam, static_cast<WPARAM>(0xE9));
  EXPECT_EQ(1u, vrplat::headless::TakeBeepLog().size());
  KeySym none = NoSymbol;
  XChangeKeyboardMapping(display, free[0], 1, &none, 1);
  XChangeKeyboardMapping(display, free[1], 1, &none, 1);
  XSync(display, False);
}

// A queue that never empties (a command reposting itself while the button is held) still lets
// the display show what was painted and take the button's release, which ends the repeat.
TEST_F(X11Presenter, AQueueThatNeverEmptiesStillShowsPicturesAndTakesInput) {
  HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 200, 150);
  ::Window xid = 0;
  ASSERT_TRUE(PumpUntil([&] { return (xid = XWindowOf(window)) != 0; }));
  ASSERT_TRUE(PumpUntil([&] { return DifferingPixels(window, xid) == 0; }));
  got.clear();
  SendButton(xid, Button1, true, 70, 60);
  ASSERT_TRUE(PumpUntil([] { return !Only(WM_LBUTTONDOWN).empty(); }));
  repeatEnded = false;
  PostMessageA(window, kRepeat, 0, 0);
  fill = RGB(0, 200, 200);
  InvalidateRect(window, nullptr, TRUE);
  bool shown = false, released = false;
  MSG msg;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!repeatEnded && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "the repeat keeps the queue busy";
    DispatchMessageA(&msg);
    UpdateWindow(window);
    if (!shown && (shown = DifferingPixels(window, xid) == 0)) {
      SendButton(xid, Button1, false, 70, 60);
      XSync(display, False);
      released = true;
    }
  }
  EXPECT_TRUE(shown) << "the picture painted while busy reaches the display";
  EXPECT_TRUE(released);
  EXPECT_TRUE(repeatEnded) << "the release reached the input while the queue was busy";
  EXPECT_EQ(vrplat::ui::ReadPixel(window, 100, 60), RGB(0, 200, 200));
  Pump();
}

TEST_F(X11Presenter, MovesAndSizesFollowBothWays) {
  HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 160, 110);
  ::Window xid = 0;
  ASSERT_TRUE(PumpUntil([&] { return (xid = XWindowOf(window)) != 0; }));
  SetWindowPos(window, nullptr, 300, 200, 220, 160, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(PumpUntil([&] {
    RECT r = XGeometry(xid);
    return r.left == 300 && r.top == 200 && r.right == 520 && r.bottom == 360;
  }));
  EXPECT_TRUE(PumpUntil([&] { return DifferingPixels(window, xid) == 0; }));
  // The display moves the X window (as a window manager would): ours follows, once.
  got.clear();
  XMoveResizeWindow(display, xid, 120, 90, 250, 170);
  RECT r{};
  EXPECT_TRUE(PumpUntil([&] {
    GetWindowRect(window, &r);
    return r.left == 120 && r.top == 90 && r.right == 370 && r.bottom == 260;
  })) << r.left
      << "," << r.top << "," << r.right << "," << r.bottom;
  for (int i = 0; i < 5; ++i) Pump();
  EXPECT_EQ(Only(WM_WINDOWPOSCHANGED).size(), 1u);
  RECT shown = XGeometry(xid);
  EXPECT_EQ(shown.left, 120);
  EXPECT_EQ(shown.right, 370);
}

TEST_F(X11Presenter, HidingClosingAndDestroyingReachTheDisplay) {
  HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 150, 100);
  ::Window xid = 0;
  ASSERT_TRUE(PumpUntil([&] { return (xid = XWindowOf(window)) != 0; }));
  auto mapState = [&] {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, xid, &attributes);
    return attributes.map_state;
  };
  ShowWindow(window, SW_HIDE);
  EXPECT_TRUE(PumpUntil([&] { return mapState() == IsUnmapped; }));
  ShowWindow(window, SW_SHOWNORMAL);
  EXPECT_TRUE(PumpUntil([&] { return mapState() == IsViewable; }));
  // The display's close button asks with WM_DELETE_WINDOW: SC_CLOSE, which ends the window.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xid;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, xid, False, NoEventMask, &event);
  got.clear();
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
  ASSERT_FALSE(Only(WM_SYSCOMMAND).empty());
  EXPECT_EQ(Only(WM_SYSCOMMAND)[0].wParam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
  EXPECT_TRUE(PumpUntil([&] { return XWindowOf(window) == 0; }));
  // DestroyWindow ends the X window as well.
  HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 100, 80);
  ASSERT_TRUE(PumpUntil([&] { return XWindowOf(other) != 0; }));
  DestroyWindow(other);
  EXPECT_TRUE(PumpUntil([&] { return XWindowOf(other) == 0; }));
}

TEST_F(X11Presenter, PopupsWithoutCaptionArePlacedByUsAlone) {
  const struct {
    DWORD style;
    bool overrideRedirect;
  } cases[] = {
      {WS_POPUP | WS_BORDER | WS_VISIBLE, true},
      {WS_POPUP | WS_VISIBLE, true},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, false},
      {WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, false},
  };
  for (const auto& c : cases) {
    HWND window = Make(c.style, 200, 150, 90, 70);
    ::Window xid = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xid = XWindowOf(window)) != 0; })) << std::hex << c.style;
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, xid, &attributes));
    EXPECT_EQ(attributes.override_redirect != 0, c.overrideRedirect) << std::hex << c.style;
    EXPECT_TRUE(PumpUntil([&] { return DifferingPixels(window, xid) == 0; })) << std::hex << c.style;
    DestroyWindow(window);
  }
}

TEST_F(X11Presenter, StopRemovesTheXWindowsAndStartShowsThemAgain) {
  HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 120, 90);
  ASSERT_TRUE(PumpUntil([&] { return XWindowOf(window) != 0; }));
  vrplat::presenter::Stop();
  EXPECT_FALSE(vrplat::presenter::Active());
  XSync(display, False);
  EXPECT_TRUE(PumpUntil([&] { return XWindowOf(window) == 0; }));
  EXPECT_TRUE(IsWindow(window));
  ASSERT_TRUE(vrplat::presenter::Start());
  EXPECT_TRUE(PumpUntil([&] { return XWindowOf(window) != 0; }));
}

// A click on a window that owns a modeless one activates it and keeps the owned window
// over it on the display.
TEST_F(X11Presenter, AClickOnAnOwnerKeepsItsOwnedWindowAbove) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 300, 220, "Owner");
  HWND sheet = CreateWindowExA(0, kClass, "Sheet", WS_POPUP | WS_CAPTION | WS_VISIBLE, 200, 100, 140, 120, owner,
                               nullptr, kInstance, nullptr);
  made.push_back(sheet);
  ::Window ownerX = 0, sheetX = 0;
  ASSERT_TRUE(PumpUntil([&] { return (ownerX = XWindowOf(owner)) != 0 && (sheetX = XWindowOf(sheet)) != 0; }));
  // The place of an X window in the root's stacking, bottom first.
  auto level = [&](::Window w) {
    ::Window root, parent, *children = nullptr;
    unsigned int count = 0;
    int at = -1;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == w) at = static_cast<int>(i);
      }
    }
    if (children != nullptr) XFree(children);
    return at;
  };
  ASSERT_TRUE(PumpUntil([&] { return level(sheetX) > level(ownerX) && level(ownerX) >= 0; }));
  ASSERT_NE(GetActiveWindow(), owner);
  SendButton(ownerX, Button1, true, 20, 180);  // a point of the owner the sheet does not cover
  SendButton(ownerX, Button1, false, 20, 180);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == owner; }));
  Pump();
  EXPECT_GT(level(sheetX), level(ownerX));
  EXPECT_EQ(GetWindow(owner, GW_HWNDPREV), sheet);
}

// The place of a root child in the root's stacking, bottom first; -1 when it is none.
int RootLevelOf(Display* display, ::Window w) {
  ::Window root, parent, *children = nullptr;
  unsigned int count = 0;
  int at = -1;
  if (w != 0 && XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i)
      if (children[i] == w) at = static_cast<int>(i);
  }
  if (children != nullptr) XFree(children);
  return at;
}

TEST_F(X11Presenter, AMessageBoxOfAModalDialogStaysAboveIt) {
  HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 600, 450, "Frame");
  ASSERT_TRUE(PumpUntil([&] { return XWindowOf(frame) != 0; }));
  const stacking::Probe p = stacking::Run(
      frame, [](HWND w) { return RootLevelOf(display, XWindowOf(w)); },
      [](HWND w) {
        SendButton(XWindowOf(w), Button1, true, 6, 40);
        SendButton(XWindowOf(w), Button1, false, 6, 40);
      });
  ASSERT_TRUE(p.seen) << "frame " << p.frameLevel << ", dialog " << p.dialogLevel << ", box " << p.boxLevel;
  EXPECT_GT(p.dialogLevel, p.frameLevel);
  EXPECT_GT(p.boxLevel, p.dialogLevel);
  EXPECT_GT(p.boxAfter, p.dialogAfter) << "after a click on the dialog";
}

TEST_F(X11Presenter, MinimisedWithoutAWindowManagerShowsAnIconThatRestores) {
  HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 70, 200, 140, "Iconised");
  ::Window xid = 0;
  ASSERT_TRUE(PumpUntil([&] { return (xid = XWindowOf(window)) != 0; }));
  auto mapState = [&](::Window w) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, w, &attributes);
    return attributes.map_state;
  };
  ASSERT_TRUE(PumpUntil([&] { return mapState(xid) == IsViewable; }));
  auto before = [&] {
    ::Window root, parent, *children = nullptr;
    unsigned int count = 0;
    std::vector<::Window> list;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
      list.assign(children, children + count);
    if (children != nullptr) XFree(children);
    return list;
  };
  std::vector<::Window> windows = before();
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return mapState(xid) == IsUnmapped; }));
  // A new mapped window of the icon's size at the bottom of the screen.
  ::Window icon = 0;
  ASSERT_TRUE(PumpUntil([&] {
    for (::Window w : before()) {
      if (std::find(windows.begin(), windows.end(), w) != windows.end() || mapState(w) != IsViewable) continue;
      RECT r = XGeometry(w);
      if (r.right - r.left == 160 && r.bottom - r.top == 24 && r.bottom > 768 - 40) icon = w;
    }
    return icon != 0;
  }));
  SendButton(icon, Button1, true, 10, 10);
  EXPECT_TRUE(PumpUntil([&] { return !IsIconic(window) && mapState(xid) == IsViewable; }));
  EXPECT_TRUE(PumpUntil([&] {
    for (::Window w : before())
      if (w == icon) return false;
    return true;
  }));
}

// Under a small window manager of the system's (jwm, which honours the request for no
// decorations): the same X server number range as nobody else's.
class X11PresenterUnderWindowManager : public X11Presenter {
 protected:
  static void SetUpTestSuite() {
    wm = testsupport::FindProgram("jwm");
    if (wm.empty() || !server.Start(200, 240, "1280x1024x24")) return;
    display = server.display();
    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("VANDREL_DISPLAY", "x11", 1);
    unsetenv("VANDREL_HEADLESS");
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = kInstance;
    wc.lpszClassName = kClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    std::string home = std::getenv("VANDREL_HOME") != nullptr ? std::getenv("VANDREL_HOME") : "/tmp";
    std::filesystem::create_directories(home);
    std::string config = home + "/jwmrc";
    if (FILE* f = std::fopen(config.c_str(), "w")) {
      std::fputs("<?xml version=\"1.0\"?>\n<JWM><Tray x=\"0\" y=\"-1\" height=\"24\"><TaskList/></Tray></JWM>\n", f);
      std::fclose(f);
    }
    manager = testsupport::StartChild({wm, "-f", config}, {}, testsupport::ChildSetup{"/dev/null", -1, true, {}});
    if (manager < 0) manager = 0;
    // The manager runs once it holds the root's redirection.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    for (int i = 0; i < 200 && manager != 0; ++i) {
      Atom type;
      int format;
      unsigned long items = 0, after;
      unsigned char* data = nullptr;
      XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                         &after, &data);
      if (data != nullptr) XFree(data);
      if (items == 1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    vrplat::presenter::Stop();  // the suite before ran on another server
    vrplat::presenter::Start();
  }

  static void TearDownTestSuite() {
    vrplat::presenter::Stop();
    if (manager != 0) {
      testsupport::StopChild(manager);
      manager = 0;
    }
    server.Stop();
    display = nullptr;
    unsetenv("VANDREL_DISPLAY");
    setenv("VANDREL_HEADLESS", "1", 1);
  }

  void SetUp() override {
    if (wm.empty()) GTEST_SKIP() << "jwm is not installed";
    X11Presenter::SetUp();
    ASSERT_NE(manager, 0);
  }

  // The X window of one of ours anywhere in the tree (a manager frames it), or 0.
  static ::Window Framed(HWND window, ::Window under = 0) {
    if (under == 0) under = DefaultRootWindow(display);
    Atom handleAtom = XInternAtom(display, "_VANDREL_HWND", False);
    ::Window root, parent, *children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      Atom type;
      int format;
      unsigned long items = 0, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, children[i], handleAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) == Success &&
          data != nullptr && items == 1) {
        unsigned long value;
        std::memcpy(&value, data, sizeof value);
        if (value == reinterpret_cast<uintptr_t>(window)) found = children[i];
      }
      if (data != nullptr) XFree(data);
      if (found == 0) found = Framed(window, children[i]);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // Where an X window is on the screen, and the window the manager framed it in.
  static RECT OnScreen(::Window xid) {
    RECT r = XGeometry(xid);
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
  }
  static ::Window FrameOf(::Window xid) {
    ::Window root, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, xid, &root, &parent, &children, &count);
    if (children != nullptr) XFree(children);
    return parent;
  }

  static long WmState(::Window xid) {
    Atom state = XInternAtom(display, "WM_STATE", False);
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* data = nullptr;
    long value = -1;
    if (XGetWindowProperty(display, xid, state, 0, 2, False, state, &type, &format, &items, &after, &data) == Success &&
        data != nullptr && items >= 1)
      value = reinterpret_cast<long*>(data)[0];
    if (data != nullptr) XFree(data);
    return value;
  }

  // The whole screen as the X server shows it, written as a PNG into the test's home.
  static void Screenshot(const char* name) {
    int width = DisplayWidth(display, DefaultScreen(display)), height = DisplayHeight(display, DefaultScreen(display));
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr) {
      auto* out = static_cast<uint32_t*>(bits);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out[static_cast<size_t>(y) * width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
      const char* home = std::getenv("VANDREL_HOME");
      std::string path = std::string(home != nullptr ? home : "/tmp") + "/" + name;
      EXPECT_TRUE(vrplat::SaveBitmapPng(bitmap, path.c_str())) << path;
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    XDestroyImage(image);
  }

  static std::string wm;
  static pid_t manager;
};

std::string X11PresenterUnderWindowManager::wm;
pid_t X11PresenterUnderWindowManager::manager = 0;

TEST_F(X11PresenterUnderWindowManager, TheFrameKeepsItsPlaceAndOneCaptionMovesMinimisesAndRestores) {
  HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 107, 102, 600, 400, "Managed");
  ::Window xid = 0;
  ASSERT_TRUE(PumpUntil([&] { return (xid = Framed(window)) != 0 && WmState(xid) == NormalState; }));
  // Where we put it, after the manager framed it and for as long as nobody moves it (a window
  // that drifted by the manager's title height on every round ended at the bottom of the screen).
  for (int i = 0; i < 20; ++i) Pump();
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 107);
  EXPECT_EQ(r.top, 102);
  RECT shown = OnScreen(xid);
  EXPECT_EQ(shown.left, 107);
  EXPECT_EQ(shown.top, 102);
  // One caption, ours: the manager's frame is no bigger than the window.
  ::Window frame = FrameOf(xid);
  ASSERT_NE(frame, 0u);
  if (frame != DefaultRootWindow(display)) {
    RECT outer = OnScreen(frame);
    EXPECT_EQ(outer.right - outer.left, 600);
    EXPECT_EQ(outer.bottom - outer.top, 400);
  }
  EXPECT_TRUE(PumpUntil([&] { return DifferingPixels(window, xid) == 0; }));
  Screenshot("managed_frame.png");
  // Moved by us: the manager puts it there and it stays.
  SetWindowPos(window, nullptr, 300, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(PumpUntil([&] {
    RECT now = OnScreen(xid);
    return now.left == 300 && now.top == 250;
  }));
  for (int i = 0; i < 20; ++i) Pump();
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 250);
  // Minimised: iconified, so the manager's task list keeps it; shown again from there (the
  // manager maps it), ours is restored.
  ShowWindow(window, SW_MINIMIZE);
  EXPECT_TRUE(PumpUntil([&] { return WmState(xid) == IconicState; }));
  // The manager may mark the state before it takes the window off the screen; a map asked for
  // while the window is still mapped would be lost.
  XWindowAttributes unmapped{};
  PumpUntil([&] { return XGetWindowAttributes(display, xid, &unmapped) && unmapped.map_state != IsViewable; });
  XMapWindow(display, xid);
  EXPECT_TRUE(PumpUntil([&] { return !IsIconic(window) && WmState(xid) == NormalState; }));
  EXPECT_TRUE(PumpUntil([&] {
    RECT now = OnScreen(xid);
    return now.left == 300 && now.top == 250;
  }));
}

// A floating tool window (a toolbar shown beside a window without activating it) is mapped
// by the manager without the input focus: the window it serves stays the active one.
TEST_F(X11PresenterUnderWindowManager, AMessageBoxOfAModalDialogStaysAboveIt) {
  HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 600, 450, "Frame");
  ASSERT_TRUE(PumpUntil([&] { return Framed(frame) != 0; }));
  // A window's place is that of the root child that holds it (the manager's frame).
  auto level = [](HWND w) {
    ::Window x = Framed(w);
    for (::Window up = x; up != 0;) {
      ::Window root, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display, up, &root, &parent, &children, &count)) return -1;
      if (children != nullptr) XFree(children);
      if (parent == root) return RootLevelOf(display, up);
      up = parent;
    }
    return -1;
  };
  const stacking::Probe p = stacking::Run(frame, level, [](HWND w) {
    SendButton(Framed(w), Button1, true, 6, 40);
    SendButton(Framed(w), Button1, false, 6, 40);
  });
  ASSERT_TRUE(p.seen) << "frame " << p.frameLevel << ", dialog " << p.dialogLevel << ", box " << p.boxLevel;
  EXPECT_GT(p.dialogLevel, p.frameLevel);
  EXPECT_GT(p.boxLevel, p.dialogLevel);
  EXPECT_GT(p.boxAfter, p.dialogAfter) << "after a click on the dialog";
}

// A message box with no owner, put up while a popup without a caption (a welcome box the
// program shows at its start) is on the screen, stands above that popup, as it does in our
// stacking: the popup, which the server stacks for us, goes under the box the manager stacks.
namespace welcome {
struct Seen {
  HWND box = nullptr;
  int ticks = 0;
  int boxLevel = -1, popupLevel = -1;
  bool above = false;
};
Seen* seen = nullptr;
int (*levelOf)(HWND) = nullptr;
HWND popup = nullptr;
void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD) {
  Seen& s = *seen;
  ++s.ticks;
  if (!s.box) s.box = FindWindowA(nullptr, "Start");
  if (s.box) {
    s.boxLevel = levelOf(s.box), s.popupLevel = levelOf(popup);
    s.above = s.boxLevel >= 0 && s.popupLevel >= 0 && s.boxLevel > s.popupLevel;
  }
  // Seen above for a while (the manager has had its turn), or given up on.
  if ((s.above && s.ticks > 30) || s.ticks > 400) {
    if (s.box && IsWindow(s.box)) PostMessageA(s.box, WM_COMMAND, IDOK, 0);
  }
}
}  // namespace welcome

TEST_F(X11PresenterUnderWindowManager, AMessageBoxAtTheStartStandsAboveTheWelcomePopup) {
  HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW, kClass, "Welcome", WS_POPUP | WS_BORDER, 300, 250, 400, 280, nullptr,
                               nullptr, kInstance, nullptr);
  made.push_back(popup);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  ::Window popupX = 0;
  ASSERT_TRUE(PumpUntil([&] { return (popupX = XWindowOf(popup)) != 0; }));
  welcome::popup = popup;
  welcome::levelOf = [](HWND w) {
    for (::Window up = Framed(w); up != 0;) {
      ::Window root, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display, up, &root, &parent, &children, &count)) return -1;
      if (children != nullptr) XFree(children);
      if (parent == root) return RootLevelOf(display, up);
      up = parent;
    }
    return -1;
  };
  welcome::Seen s;
  welcome::seen = &s;
  const UINT_PTR timer = SetTimer(nullptr, 0, 15, welcome::Look);
  MessageBoxA(nullptr, "Private directory is already in use.", "Start", MB_OK | MB_ICONSTOP);
  KillTimer(nullptr, timer);
  welcome::seen = nullptr;
  EXPECT_TRUE(s.above) << "box " << s.boxLevel << ", popup " << s.popupLevel;
  EXPECT_GE(s.popupLevel, 0) << "the popup stays on the screen";
}

// Another program's window that takes the input focus takes the activation from ours: our
// window is told it is no longer active (caption, window and program, in that order) and its
// caption shows so; the focus back on ours makes it the active window again.
TEST_F(X11PresenterUnderWindowManager, AnotherProgramTakingTheFocusLeavesOursInactiveUntilTheFocusComesBack) {
  HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 300, "Ours");
  ::Window xid = 0;
  ASSERT_TRUE(PumpUntil([&] { return (xid = Framed(window)) != 0 && WmState(xid) == NormalState; }));
  SetActiveWindow(window);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == window; }));
  const int captionY = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  // What the display shows of the caption, once it shows what our window drew.
  auto caption = [&] {
    const COLORREF drawn = vrplat::ui::ReadPixel(window, 200, captionY, true);
    EXPECT_TRUE(PumpUntil([&] {
      unsigned long pixel = 0;
      if (XImage* image = XGetImage(display, xid, 200, captionY, 1, 1, AllPlanes, ZPixmap)) {
        pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
      }
      return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF) == drawn;
    })) << "the display shows what the caption drew";
    return drawn;
  };
  const COLORREF active = caption();

  // The other program: a window of the test's own connection, mapped and given the focus.
  ::Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 700, 500, 200, 120, 0, 0, 0xFFFFFF);
  XStoreName(display, other, "Other program");
  // Heard from here: a window manager may give the new window the focus as it maps it.
  got.clear();
  XMapRaised(display, other);
  XWindowAttributes attributes{};
  ASSERT_TRUE(PumpUntil([&] { return XGetWindowAttributes(display, other, &attributes) && attributes.map_state == IsViewable; }));
  XSetInputFocus(display, other, RevertToParent, CurrentTime);
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == nullptr; })) << "ours is still the active window";
  std::vector<UINT> told;
  for (const Got& g : got) {
    if (g.message == WM_NCACTIVATE && !g.wParam) told.push_back(WM_NCACTIVATE);
    if (g.message == WM_ACTIVATE && LOWORD(g.wParam) == WA_INACTIVE) told.push_back(WM_ACTIVATE);
    if (g.message == WM_ACTIVATEAPP && !g.wParam) told.push_back(WM_ACTIVATEAPP);
  }
  EXPECT_EQ(told, (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP}));
  EXPECT_NE(caption(), active) << "the caption still shows active";

  // Our own windows taking the focus from one another change nothing.
  XSetInputFocus(display, xid, RevertToParent, CurrentTime);
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == window; }));
  EXPECT_EQ(caption(), active);
  HWND second = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 650, 120, 300, 200, "Ours too");
  ::Window secondX = 0;
  ASSERT_TRUE(PumpUntil([&] { return (secondX = Framed(second)) != 0 && WmState(secondX) == NormalState; }));
  XSetInputFocus(display, secondX, RevertToParent, CurrentTime);
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == second; }));
  XSetInputFocus(display, xid, RevertToParent, CurrentTime);
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == window; }));

  // Back from the other program through a window disabled under a box it owns (as under a
  // modal dialog): the box is the active window, not nothing.
  HWND box = CreateWindowExA(0, kClass, "Box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 200, 150, 200, 100, window,
                             nullptr, kInstance, nullptr);
  made.push_back(box);
  ::Window boxX = 0;
  ASSERT_TRUE(PumpUntil([&] { return (boxX = Framed(box)) != 0 && WmState(boxX) == NormalState; }));
  EnableWindow(window, FALSE);
  XSetInputFocus(display, other, RevertToParent, CurrentTime);
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == nullptr; }));
  XSetInputFocus(display, xid, RevertToParent, CurrentTime);
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == box; })) << "the disabled owner left nothing active";
  EnableWindow(window, TRUE);
  XDestroyWindow(display, other);
  XSync(display, False);
}

TEST_F(X11PresenterUnderWindowManager, AToolWindowShownBesideTheActiveWindowLeavesItActive) {
  HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400, "Served");
  ::Window xid = 0;
  ASSERT_TRUE(PumpUntil([&] { return (xid = Framed(window)) != 0 && WmState(xid) == NormalState; }));
  SetActiveWindow(window);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == window; }));
  HWND tool = CreateWindowExA(WS_EX_TOOLWINDOW, kClass, "Align", WS_POPUP | WS_CAPTION | WS_SYSMENU, 720, 120, 160, 60,
                              window, nullptr, kInstance, nullptr);
  made.push_back(tool);
  ShowWindow(tool, SW_SHOWNOACTIVATE);
  ::Window toolXid = 0;
  ASSERT_TRUE(PumpUntil([&] { return (toolXid = Framed(tool)) != 0 && WmState(toolXid) == NormalState; }));
  for (int i = 0; i < 40; ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(window, GetActiveWindow()) << "the tool window took the activation";
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  EXPECT_NE(toolXid, focus);
  XWMHints* hints = XGetWMHints(display, toolXid);
  ASSERT_NE(nullptr, hints);
  EXPECT_TRUE(hints->flags & InputHint);
  EXPECT_FALSE(hints->input) << "no input focus asked for";
  XFree(hints);
}

}  // namespace x11presenter_test

namespace x11presenter_test {

// Text copied in one of our windows is what another program of the display pastes, in each
// form of text it may ask for; a clipboard without text is no longer offered.
TEST_F(X11Presenter, OurClipboardTextIsPastedByAnotherProgram) {
  HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 200, 120);
  ASSERT_TRUE(PumpUntil([&] { return XWindowOf(window) != 0; }));
  PutText(window, "Gr\xFC\xDF" "e\r\nzwei Zeilen");
  OtherProgram other(server.name());
  ASSERT_TRUE(other.ok());
  struct Case {
    const char* target;
    const char* type;
    std::string bytes;
  } cases[] = {{"UTF8_STRING", "UTF8_STRING", "Gr\xC3\xBC\xC3\x9F" "e\nzwei Zeilen"},
               {"text/plain;charset=utf-8", "UTF8_STRING", "Gr\xC3\xBC\xC3\x9F" "e\nzwei Zeilen"},
               {"STRING", "STRING", "Gr\xFC\xDF" "e\nzwei Zeilen"},
               {"PIXMAP", "", ""}};
  for (const Case& c : cases) {
    other.Ask(c.target);
    std::string bytes, type;
    ASSERT_TRUE(PumpUntil([&] { return other.Answer(bytes, type); })) << c.target;
    EXPECT_EQ(c.type, type) << c.target;
    EXPECT_EQ(c.bytes, bytes) << c.target;
  }
  other.Ask("TARGETS");
  std::string bytes, type;
  std::vector<Atom> offered;
  ASSERT_TRUE(PumpUntil([&] { return other.Answer(bytes, type, &offered); }));
  for (const char* name : {"UTF8_STRING", "STRING", "TEXT"})
    EXPECT_NE(offered.end(), std::find(offered.begin(), offered.end(), other.AtomOf(name))) << name;

  // Emptied, the clipboard is not offered any more.
  ASSERT_TRUE(OpenClipboard(window));
  EmptyClipboard();
  CloseClipboard();
  XSync(display, False);
  EXPECT_EQ(static_cast<::Window>(None), XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False)));
}

// Text that another program of the display copied is what our windows paste: with Windows
// line ends, in UTF-16 and in the ANSI page; a large text comes in pieces and arrives whole.
TEST_F(X11Presenter, AnotherProgramsTextIsPastedIntoOurs) {
  HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 200, 120);
  ASSERT_TRUE(PumpUntil([&] { return XWindowOf(window) != 0; }));
  PutText(window, "ours");
  struct Case {
    std::string utf8;
    size_t chunk;
  } cases[] = {{"from\nthe terminal \xE2\x9C\x93", 1 << 20}, {std::string(300000, 'x') + "\nend", 65536}};
  for (const Case& c : cases) {
    OtherProgram other(server.name());
    ASSERT_TRUE(other.ok());
    other.Own(c.utf8, c.chunk);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the remembered owner
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    ASSERT_TRUE(OpenClipboard(window));
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_NE(nullptr, wide);
    ASSERT_NE(nullptr, ansi);
    std::string expected;
    for (char ch : c.utf8) expected += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const std::u16string got16(static_cast<const char16_t*>(GlobalLock(wide)));
    GlobalUnlock(wide);
    EXPECT_EQ(vrplat::Utf8ToUtf16(expected.c_str()), got16);
    const std::string gotAnsi(static_cast<const char*>(GlobalLock(ansi)));
    GlobalUnlock(ansi);
    EXPECT_EQ(vrplat::Utf8ToAnsi(expected.c_str()), gotAnsi);
    EXPECT_EQ(nullptr, GetClipboardOwner());
    CloseClipboard();
    EXPECT_GE(other.served(), 1);
    other.Stop();
  }
}

// The idle question of a display client (testsupport::WaitXIdle): a thread of ours answers it
// once it has taken the input sent before it, emptied its queue and painted, and not while it is
// busy. The window is the thread's own, as a program's main window is its main thread's.
std::atomic<int> idleChars{0};
std::atomic<COLORREF> idleFill{RGB(200, 30, 40)};
constexpr UINT kBusy = WM_APP + 2;
LRESULT CALLBACK IdleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
      // The input takes a while, then changes the picture.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      idleFill = RGB(0, 160, 0);
      ++idleChars;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case kBusy: std::this_thread::sleep_for(std::chrono::milliseconds(1500)); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      HBRUSH brush = CreateSolidBrush(idleFill.load());
      FillRect(dc, &client, brush);
      DeleteObject(brush);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

TEST_F(X11Presenter, AnIdleQuestionIsAnsweredOnceTheInputIsTakenAndPainted) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = IdleProc;
  wc.hInstance = kInstance;
  wc.lpszClassName = "VrX11IdleWindow";
  RegisterClassA(&wc);
  idleChars = 0;
  idleFill = RGB(200, 30, 40);
  std::atomic<HWND> made{nullptr};
  std::thread program([&] {
    HWND window = CreateWindowExA(0, "VrX11IdleWindow", "Idle", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 90, 200,
                                  150, nullptr, nullptr, kInstance, nullptr);
    SetFocus(window);
    made = window;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  });
  ::Window xid = 0;
  for (int tries = 0; tries < 1000 && !xid; ++tries) {
    if (made) xid = XWindowOf(made);
    if (!xid) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(0u, xid);
  auto shown = [&] {
    XImage* image = XGetImage(display, xid, 100, 80, 1, 1, AllPlanes, ZPixmap);  // inside the client area
    if (image == nullptr) return COLORREF(0);
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return COLORREF(RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
  };
  EXPECT_TRUE(testsupport::WaitXIdle(display, xid, 10000)) << "the thread answers when it waits";
  EXPECT_EQ(RGB(200, 30, 40), shown());
  // A key: the answer comes after the character was taken and the new picture sent.
  SendKey(xid, XK_a, true);
  SendKey(xid, XK_a, false);
  EXPECT_TRUE(testsupport::WaitXIdle(display, xid, 10000));
  EXPECT_EQ(1, idleChars.load());
  EXPECT_EQ(RGB(0, 160, 0), shown()) << "the picture painted for the key is on the display";
  // Busy for a second and a half: no answer within half a second, one after it.
  PostMessageA(made, kBusy, 0, 0);
  EXPECT_FALSE(testsupport::WaitXIdle(display, xid, 500));
  EXPECT_TRUE(testsupport::WaitXIdle(display, xid, 10000));
  PostMessageA(made, WM_CLOSE, 0, 0);
  program.join();
}

}  // namespace x11presenter_test
