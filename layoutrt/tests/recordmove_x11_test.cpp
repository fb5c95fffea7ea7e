// The desktop program under a virtual X server, given a form over ten orders and their lines on
// its command line: F12 moves the orders, the lines follow, and the desktop's status line says
// "2 of 10" with the table's name; the X server's picture after the move is kept as a PNG.
// The form's window is the desktop's active child, with the focus.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "datafixture.h"
#include "deskrunfixture.h"
#include "layoutrt/field.h"
#include "layoutrt/runmode.h"
#include "testsupport/xvfb.h"

extern "C" void kelFiniKelDatabase(HWND window);

namespace recordmove_x11_test {
using namespace data_test;

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RecordsFromTheDesktop : public DataTest {
 protected:
  void SetUp() override {
    if (!testsupport::Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    DataTest::SetUp();
  }
  void TearDown() override {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (display) XCloseDisplay(display);
    xvfb.Stop();
    kelFiniKelDatabase(desk->window());
    DataTest::TearDown();
  }
  void field(UIObject* page, const char* name, TableLink* link, std::uint16_t number, std::uint16_t type,
             std::int32_t top) {
    auto* f = FFfield(add(page, "Field", name));
    f->objectFlags |= kUIOVisible;
    f->frame = FormFrame{0, 0, 15};
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = link;
    b.fieldNumber = number;
    b.valueType = type;
    EXPECT_EQ(0, FFdefineField(f, &b));
    UIOputName(f, name);
    f->left = 200, f->top = top, f->width = 2400, f->height = 300;  // the binding sized it to its font
  }
  // The texts the fields of the form's first page show, by name.
  static std::map<std::string, std::string> shown(UIManager* d) {
    std::map<std::string, std::string> out;
    UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
    for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o; o = o->next)
      if (FormField* ff = FFfield(o)) {
        char text[256] = {};
        FFgetValueText(ff, text);
        out[nameOf(o)] = text;
      }
    return out;
  }
  ::Window findWindow(const std::string& title) {
    ::Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(display, children[i], &name) && name) {
        if (title == name) found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }
  // A left click at a point of the window.
  void click(::Window xid, int x, int y) {
    for (bool down : {true, false}) {
      XEvent event{};
      event.xbutton.type = down ? ButtonPress : ButtonRelease;
      event.xbutton.display = display;
      event.xbutton.window = xid;
      event.xbutton.root = DefaultRootWindow(display);
      event.xbutton.time = CurrentTime;
      event.xbutton.x = x, event.xbutton.y = y;
      event.xbutton.button = Button1;
      event.xbutton.state = down ? 0 : Button1Mask;
      event.xbutton.same_screen = True;
      XSendEvent(display, xid, False, down ? ButtonPressMask : ButtonReleaseMask, &event);
      XSync(display, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  void key(::Window xid, KeySym symbol) {
    for (bool down : {true, false}) {
      XEvent event{};
      event.xkey.type = down ? KeyPress : KeyRelease;
      event.xkey.display = display;
      event.xkey.window = xid;
      event.xkey.root = DefaultRootWindow(display);
      event.xkey.time = CurrentTime;
      event.xkey.keycode = XKeysymToKeycode(display, symbol);
      event.xkey.same_screen = True;
      XSendEvent(display, xid, False, down ? KeyPressMask : KeyReleaseMask, &event);
      XSync(display, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  }
  // What the X server shows of the window, as RGB rows.
  std::vector<std::uint8_t> picture(::Window xid, int width, int height) {
    std::vector<std::uint8_t> rgb;
    XImage* image = XGetImage(display, xid, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return rgb;
    rgb.resize(std::size_t(width) * height * 3);
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        const unsigned long pixel = XGetPixel(image, col, row);
        std::uint8_t* q = &rgb[(std::size_t(row) * width + col) * 3];
        q[0] = (pixel >> 16) & 0xFF, q[1] = (pixel >> 8) & 0xFF, q[2] = pixel & 0xFF;
      }
    XDestroyImage(image);
    return rgb;
  }
  testsupport::Xvfb xvfb;
  Display* display = nullptr;
  pid_t pid = -1;
};

TEST_F(RecordsFromTheDesktop, F12MovesTheOrdersWithTheirLinesAndTheStatusLineShowsTwoOfTen) {
  Orders("ORDERS.DB", 10);
  Lines("LINES.DB", 10, 2);
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(d);
  docs.push_back(d);
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
  FormMgr* f = FMrecord(d);
  f->dataModel = FMcreateTableLink(session, Path("ORDERS.DB").c_str());
  f->dataModel->linkOptions |= 0x0001;
  FMsetLinkOwner(f->dataModel, f);
  TableLink* lines = Detail(d, f->dataModel, "LINES.DB");
  UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
  if (!page) page = add(d, "Page", "Page1");
  field(page, "Id", f->dataModel, 1, kFTLong, 200);
  field(page, "Name", f->dataModel, 2, kFTAlpha, 700);
  field(page, "Text", lines, 3, kFTAlpha, 1200);
  const std::string name = work + "\\MOVEFORM";
  FMsetDocumentPath(d, name.c_str(), name.c_str());
  ASSERT_EQ(1, SaveDesign(d, 1)) << lastMessage();
  for (UIManager* doc : docs) FMcloseAllTables(doc);
  for (UIManager* doc : docs) UIOdestroy(doc);
  docs.clear();

  // In this process first, so that a fault shows here and not as a message box nobody answers:
  // the saved form runs, and F12 on its window moves the order with its line following.
  {
    UIManager* again = CreateDesignManager(desk->window(), (name + ".fsl").c_str(), 0, 1, 1, nullptr, nullptr);
    ASSERT_TRUE(again) << lastMessage();
    static_cast<FormDocument*>(static_cast<UIObject*>(again))->session = session;
    HWND w = CreateFormMgrWindow(desk->window(), nullptr, 1, again, 0, nullptr);
    ASSERT_TRUE(w) << lastMessage();
    using Shown = std::map<std::string, std::string>;
    EXPECT_EQ((Shown{{"Id", "1"}, {"Name", "O1"}, {"Text", "L1.1"}}), shown(again));
    EXPECT_EQ(0, FDMkeyEvent(again, VK_F12, 0, 0, 0));
    EXPECT_EQ((Shown{{"Id", "2"}, {"Name", "O2"}, {"Text", "L2.1"}}), shown(again));
    FMcloseAllTables(again);
    UIOdestroy(again);
  }

  ASSERT_TRUE(xvfb.Start(177, 266, "1280x1024x24")) << "Xvfb did not start";
  display = XOpenDisplay(xvfb.name().c_str());
  ASSERT_TRUE(display);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const std::string folder = hostRoot + "/selftest";
  ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
  const std::string errors = folder + "/errors.txt";
  pid = deskrun_fixture::startDesktop(
      {{"DISPLAY", xvfb.name()}, {"VANDREL_DISPLAY", "x11"}, {"VANDREL_DESKTOP_SELFTEST", folder}, {"VANDREL_DESKTOP_TRACE", "1"}}, errors,
      {"-w" + work, name + ".fsl"});
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (access((folder + "/ready").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline &&
         waitpid(pid, nullptr, WNOHANG) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(0, access((folder + "/ready").c_str(), F_OK)) << readText(errors);
  std::string title;
  int width = 0, height = 0;
  {
    std::istringstream in(readText(folder + "/ready"));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("title ", 0) == 0) title = line.substr(6);
      int l, t, r, b;
      if (std::sscanf(line.c_str(), "rect %d %d %d %d", &l, &t, &r, &b) == 4) width = r - l, height = b - t;
    }
  }
  ASSERT_GT(width, 0);
  ::Window xid = 0;
  for (int tries = 0; tries < 600 && !xid; ++tries) {
    xid = findWindow(title);
    if (!xid) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(0u, xid) << title;
  // The status line's main area, as the program's self-test keeps it.
  auto mainArea = [&] {
    std::vector<std::string> out;
    std::istringstream in(readText(folder + "/status.txt"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("0 ", 0) == 0) out.push_back(line.substr(2));
    return out;
  };
  // The user clicks into the Name field (at twips 200, 700 of the form, whose client area
  // begins at 9, 93 of the frame), which gives the form the focus, then presses F12.
  click(xid, 9 + 200 / 15 + 30, 93 + 700 / 15 + 8);
  key(xid, XK_F12);
  std::string last;
  for (int tries = 0; tries < 100 && last.find("2 of 10") == std::string::npos; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto texts = mainArea();
    if (!texts.empty()) last = texts.back();
  }
  EXPECT_NE(std::string::npos, last.find("2 of 10")) << readText(folder + "/status.txt") << "\n" << readText(errors);
  EXPECT_NE(std::string::npos, last.find("ORDERS")) << "the table's name: " << last;
  // The X server's picture of the desktop after the move, its status bar saying "2 of 10".
  // The fields of a form in the desktop show no values in the picture yet (in this process
  // they read them, above).
  const std::vector<std::uint8_t> after = picture(xid, width, height);
  ASSERT_FALSE(after.empty());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = unsigned(width), image.height = unsigned(height);
  image.format = PNG_FORMAT_RGB;
  const char* out = std::getenv("VR_TEST_OUTPUT");
  const std::string png = std::string(out ? out : ".") + "/form_f12_two_of_ten.png";
  EXPECT_TRUE(png_image_write_to_file(&image, png.c_str(), 0, after.data(), 0, nullptr)) << png;
  kill(pid, SIGTERM);
  for (int i = 0; i < 150 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace recordmove_x11_test
