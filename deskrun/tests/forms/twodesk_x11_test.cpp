// Two desktop programs, each on a virtual X server of its own and with a home of its own, open
// one table in a table window; keys sent with xdotool edit it through the grid. Each meets the
// other's lock (its message box comes up), each posts, and the second's change is made over the
// first's posted value; the table file passes the stock shell's integrity check afterwards.
// One desktop program inserts, gives up and deletes records in its table window, counted in the
// file with the stock shell.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "deskrunfixture.h"
#include "testsupport/xvfb.h"
#include "tgfixture.h"

namespace twodesk_x11_test {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using deskrun_fixture::RunProgram;

// One desktop program on a display of its own.
struct Desktop {
  testsupport::Xvfb xvfb;
  Display* display = nullptr;
  std::string folder, errors;
  pid_t pid = -1;
  ::Window frame = 0;

  ~Desktop() { End(); }

  bool Start(int from, int to, const std::string& home, const std::string& work, const std::string& table) {
    if (!xvfb.Start(from, to, "1024x768x24")) return false;
    display = XOpenDisplay(xvfb.name().c_str());
    if (!display) return false;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    folder = home + "/selftest";
    if (system(("mkdir -p '" + folder + "'").c_str()) != 0) return false;
    errors = home + "/errors.txt";
    pid = deskrun_fixture::startDesktop({{"DISPLAY", xvfb.name()},
                                         {"VANDREL_DISPLAY", "x11"},
                                         {"VANDREL_HOME", home},
                                         {"VANDREL_DESKTOP_SELFTEST", folder}},
                                        errors, {"-w" + work, table});
    return pid > 0;
  }

  // The frame, once the program says it is ready and its window is on the display.
  bool WaitReady() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (access((folder + "/ready").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline &&
           waitpid(pid, nullptr, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string title;
    std::istringstream in(ReadText(folder + "/ready"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("title ", 0) == 0) title = line.substr(6);
    for (int tries = 0; tries < 600 && !frame && !title.empty(); ++tries) {
      for (::Window w : Shown())
        if (Name(w) == title) frame = w;
      if (!frame) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return frame != 0;
  }

  std::string Name(::Window w) {
    char* name = nullptr;
    std::string out;
    if (XFetchName(display, w, &name) && name) {
      out = name;
      XFree(name);
    }
    return out;
  }

  // The top-level windows shown on the display.
  std::vector<::Window> Shown() {
    std::vector<::Window> out;
    ::Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable) out.push_back(children[i]);
    }
    if (children) XFree(children);
    return out;
  }

  // Keys to a window of the program (the frame when none is named), one after another.
  void Keys(const std::vector<std::string>& keys, ::Window to = 0) {
    for (const std::string& k : keys) {
      RunProgram({"env", "DISPLAY=" + xvfb.name(), "xdotool", "key", "--window", std::to_string(to ? to : frame), k});
      testsupport::WaitXIdle(display, to ? to : frame);
    }
  }

  // A click at a point of the frame.
  void Click(int x, int y) {
    RunProgram({"env", "DISPLAY=" + xvfb.name(), "xdotool", "mousemove", "--window", std::to_string(frame),
                std::to_string(x), std::to_string(y), "click", "1"});
    testsupport::WaitXIdle(display, frame);
  }

  // Answers each box that comes up with Return until none is left; the names of those answered.
  std::vector<std::string> AnswerBoxes() {
    std::vector<std::string> answered;
    for (int round = 0; round < 6; ++round) {
      std::vector<::Window> boxes;
      for (int tries = 0; tries < (round ? 20 : 200) && boxes.empty(); ++tries) {
        for (::Window w : Shown())
          if (w != frame) boxes.push_back(w);
        if (boxes.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (boxes.empty()) break;
      answered.push_back(Name(boxes.front()));
      Keys({"Return"}, boxes.front());
    }
    return answered;
  }

  // The texts the status line showed, its main pane and the others.
  std::string StatusLog() { return ReadText(folder + "/status.txt"); }

  // Waits (up to 20 seconds) until the status line has shown the text.
  bool AwaitStatus(const std::string& text) {
    for (int tries = 0; tries < 200; ++tries) {
      if (StatusLog().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  void End() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      for (int i = 0; i < 150 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      pid = -1;
    }
    if (display) XCloseDisplay(display);
    display = nullptr;
    xvfb.Stop();
  }
};

class TwoDesktopsOnOneTable : public ViewTest {
 protected:
  void SetUp() override {
    if (!testsupport::Xvfb::Installed() || RunProgram({"sh", "-c", "command -v xdotool"}).empty())
      GTEST_SKIP() << "Xvfb or xdotool is not installed";
    ViewTest::SetUp();
  }

  std::string StoredName(LONG id) {
    hZqeCur c = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, "SHARED.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    std::string name = "?";
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      LONG v = 0;
      WORD blank = 0;
      ZqeGetField(c, 1, rec.data(), &v, &blank);
      if (!blank && v == id) {
        char text[64] = "";
        ZqeGetField(c, 2, rec.data(), text, &blank);
        name = text;
      }
    }
    ZqeCloseCursor(&c);
    return name;
  }
};

TEST_F(TwoDesktopsOnOneTable, EachMeetsTheOthersLockAndEditsOverItsPostedChange) {
  Create("SHARED.DB", 3);
  Desktop a, b;
  ASSERT_TRUE(a.Start(283, 330, hostRoot + "/first", work, Path("SHARED.DB"))) << "the first desktop did not start";
  ASSERT_TRUE(b.Start(331, 380, hostRoot + "/second", work, Path("SHARED.DB"))) << "the second desktop did not start";
  ASSERT_TRUE(a.WaitReady()) << ReadText(a.errors);
  ASSERT_TRUE(b.WaitReady()) << ReadText(b.errors);
  const std::string logs = "\n" + ReadText(a.errors) + ReadText(b.errors);
  // The first clicks the first record's Name cell (the table window opens at the top left of
  // the workspace) and locks the record.
  const int nameX = 200, firstRowY = 120;
  a.Click(nameX, firstRowY);
  a.Keys({"F9", "F5"});
  // The second cannot lock it: the lock's message box comes up and is answered.
  b.Click(nameX, firstRowY);
  b.Keys({"F9", "F5"});
  const std::vector<std::string> met = b.AnswerBoxes();
  ASSERT_FALSE(met.empty()) << b.StatusLog() << logs;
  EXPECT_EQ("Vandrel", met.front());
  // The first types over the value and posts.
  a.Keys({"z", "e", "d", "shift+F5"});
  ASSERT_TRUE(a.AwaitStatus("Record has been posted.")) << a.StatusLog() << logs;
  EXPECT_EQ("zed", StoredName(1));
  // The second locks the record now, which reads it again, adds to the value the first
  // posted in the field view, and holds the lock.
  b.Keys({"F5", "F2", "End", "2"});
  // Now the first meets the second's lock.
  a.Keys({"F5"});
  const std::vector<std::string> metToo = a.AnswerBoxes();
  ASSERT_FALSE(metToo.empty()) << a.StatusLog() << logs;
  EXPECT_EQ("Vandrel", metToo.front());
  b.Keys({"shift+F5"});
  EXPECT_TRUE(b.AwaitStatus("Record has been posted.")) << b.StatusLog() << logs;
  a.End();
  b.End();
  EXPECT_EQ("zed2", StoredName(1));
  EXPECT_EQ("N2", StoredName(2));
  if (RunProgram({"sh", "-c", "command -v sqlite3"}).empty()) return;
  EXPECT_EQ("ok", RunProgram({"sqlite3", hostRoot + "/work/SHARED.DB", "PRAGMA integrity_check"}));
}

// One desktop program on a keyed table: a record inserted, typed in and left is posted once;
// an Insert given up with Escape writes nothing; Ctrl+Del then deletes the current row only.
// The records are counted in the file with the stock shell.
class OneDesktopOnATable : public TwoDesktopsOnOneTable {};

TEST_F(OneDesktopOnATable, TheTableWindowWritesAnInsertedRecordOnceAndEscapeNothing) {
  if (RunProgram({"sh", "-c", "command -v sqlite3"}).empty()) GTEST_SKIP() << "sqlite3 is not installed";
  Create("SHARED.DB", 3);
  auto count = [&] {
    return RunProgram({"sqlite3", hostRoot + "/work/SHARED.DB", "SELECT count(*) FROM records"});
  };
  Desktop d;
  ASSERT_TRUE(d.Start(283, 330, hostRoot + "/only", work, Path("SHARED.DB"))) << "the desktop did not start";
  ASSERT_TRUE(d.WaitReady()) << ReadText(d.errors);
  const std::string logs = "\n" + ReadText(d.errors);
  d.Click(200, 120);
  d.Keys({"F9", "Down", "Insert"});
  EXPECT_EQ("3", count()) << d.StatusLog() << logs;
  d.Keys({"7", "Tab", "s", "e", "v", "e", "n", "Up"});
  ASSERT_TRUE(d.AwaitStatus("Record has been posted.")) << d.StatusLog() << logs;
  EXPECT_EQ("4", count());
  EXPECT_EQ("seven", StoredName(7));
  // The view stands on the record before the posted one, the last by its key: record 3.
  d.Keys({"Insert", "Escape"});
  EXPECT_EQ("4", count()) << d.StatusLog() << logs;
  // A fresh desktop deletes without asking; the view then stands on the posted record.
  d.Keys({"ctrl+Delete"});
  EXPECT_TRUE(d.AwaitStatus("Record 3 of 3")) << d.StatusLog() << logs;
  d.End();
  EXPECT_EQ("3", count());
  EXPECT_EQ("?", StoredName(3));
  EXPECT_EQ("N2", StoredName(2));
  EXPECT_EQ("seven", StoredName(7));
  EXPECT_EQ("ok", RunProgram({"sqlite3", hostRoot + "/work/SHARED.DB", "PRAGMA integrity_check"}));
}

}  // namespace twodesk_x11_test
