// The desktop program's tests' fixture: the program started as a process with settings of its
// own in a scratch folder, its exit and ready files waited for, pictures read and written, a
// table made through the engine, and a virtual X server for the program's windows.
#pragma once
#include <algorithm>
#include <gtest/gtest.h>
// Before the X headers, whose None would stand for a name of its own.
#include "deskrun/startopts.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "deskproto/messages.h"
#include "regkeys.h"
#include "tables.h"
#include "testsupport/hostfiles.h"
#include "testsupport/xvfb.h"
#include "vrplat/hostpath.h"
#include "win32/registry.h"
#include "win32/user.h"
#include "zqe/zqe.h"

extern char** environ;

namespace program_test {

inline std::string ProgramFolder() {
  char path[4096] = {0};
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string s(path, n > 0 ? static_cast<size_t>(n) : 0);
  return s.substr(0, s.find_last_of('/'));
}

// A test's scratch folder in the system's temporary folder: made when the test starts and
// removed with what it holds when the test ends, however it ends.
struct ScratchFolder : std::string {
  explicit ScratchFolder(const char* name)
      : std::string("/tmp/deskrun_program_" + std::to_string(getpid()) + "_" + name) {
    mkdir(c_str(), 0700);
    unlink((*this + "/ready").c_str());
    unlink((*this + "/frame.png").c_str());
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(std::string(*this)), ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// Starts the program with extra environment settings ("NAME=value", or "-NAME" to remove one);
// its error output goes to `errors`.
inline pid_t StartDesktop(const std::vector<std::string>& settings, const std::string& errors,
                          const std::vector<std::string>& arguments = {}) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    size_t eq = s.find('=');
    if (eq != std::string::npos) env[s.substr(0, eq)] = s.substr(eq + 1);
  }
  for (const std::string& s : settings) {
    if (s[0] == '-') {
      env.erase(s.substr(1));
    } else {
      size_t eq = s.find('=');
      env[s.substr(0, eq)] = s.substr(eq + 1);
    }
  }
  std::vector<std::string> lines;
  for (auto& [k, v] : env) lines.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (std::string& l : lines) envp.push_back(l.data());
  envp.push_back(nullptr);
  std::string program = ProgramFolder() + "/deskrun_selftest";  // the desktop program with the self-test
  std::vector<std::string> words = arguments;
  std::vector<char*> argv = {program.data()};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int r = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? pid : -1;
}

// Ends a started program that a failed check left running.
struct Reaper {
  pid_t pid;
  ~Reaper() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// The exit code, or -1 when the process did not end normally within the time (it is killed).
inline int WaitExit(pid_t pid, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

inline bool WaitFile(const std::string& path, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (access(path.c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline std::map<std::string, std::string> ReadReady(const std::string& folder) {
  std::map<std::string, std::string> out;
  std::istringstream in(vrtest::ReadHostFile(folder + "/ready"));
  std::string line;
  while (std::getline(in, line)) {
    size_t blank = line.find(' ');
    if (blank != std::string::npos) out[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return out;
}

// The traced steps of an error output, in order.
inline std::vector<std::string> TracedSteps(const std::string& errors) {
  std::vector<std::string> steps;
  std::istringstream in(errors);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("deskrun: ", 0) == 0) steps.push_back(line.substr(9));
  return steps;
}

inline void SetOwnSplash(bool on) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, deskrun::kConfigurationKey, &key));
  if (on)
    RegSetValueExA(key, "MyOwnSplashScreen", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
  else
    RegDeleteValueA(key, "MyOwnSplashScreen");
  RegCloseKey(key);
}

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

inline bool ReadPng(const std::string& path, Png& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

inline bool WritePng(const std::string& path, const Png& in) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(in.width);
  image.height = static_cast<png_uint_32>(in.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, in.rgb.data(), 0, nullptr) != 0;
}

// The pixels of a colour in a band of rows.
inline int CountColour(const Png& png, int top, int bottom, uint8_t r, uint8_t g, uint8_t b) {
  int n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, png.height); ++y)
    for (int x = 0; x < png.width; ++x) {
      const uint8_t* p = &png.rgb[(static_cast<size_t>(y) * png.width + x) * 3];
      if (p[0] == r && p[1] == g && p[2] == b) ++n;
    }
  return n;
}

// ---- under a virtual X server ----

class DesktopOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(xvfb_.Start(171, 260, ScreenSize())) << "Xvfb did not start";
    display_ = xvfb_.display();
    name_ = xvfb_.name();
    // The program's windows go when it ends: a late event to one of them is no failure.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void TearDown() override {
    xvfb_.Stop();
    display_ = nullptr;
  }

  // The desktop's frame window once it is on the X display (0 after five seconds without it).
  ::Window WaitFrame() {
    ::Window xid = 0;
    for (int tries = 0; tries < 100 && !(xid = FindWindow("Vandrel Varevur")); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return xid;
  }

  // The top-level X window that shows one of the program's windows with this title.
  ::Window FindWindow(const char* title) {
    ::Window root = DefaultRootWindow(display_), parent, *children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(display_, children[i], &name) && name) {
        if (std::strcmp(name, title) == 0) found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }

  // The titles of the viewable top-level X windows, for a failure's message.
  std::string Shown() {
    std::string out;
    ::Window root = DefaultRootWindow(display_), parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
      char* name = nullptr;
      XWindowAttributes a{};
      if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable) {
        out += "[" + std::to_string(children[i]) + " ";
        if (XFetchName(display_, children[i], &name) && name) {
          out += name;
          XFree(name);
        }
        out += "] ";
      }
    }
    if (children) XFree(children);
    return out;
  }

  // The mapped top-level X windows with this title.
  std::vector<::Window> TopWindows(const char* title) {
    std::vector<::Window> found;
    ::Window root = DefaultRootWindow(display_), parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count; ++i) {
      char* name = nullptr;
      XWindowAttributes a{};
      if (XFetchName(display_, children[i], &name) && name) {
        if (std::strcmp(name, title) == 0 && XGetWindowAttributes(display_, children[i], &a) &&
            a.map_state == IsViewable)
          found.push_back(children[i]);
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }

  void Key(::Window xid, KeySym symbol, bool down, unsigned int state) {
    testsupport::SendXKey(display_, xid, symbol, down, state);
    testsupport::WaitXIdle(display_, xid);
  }

  // What the X server holds of a window, as a picture; empty (width 0) when it is not viewable.
  Png Picture(::Window xid, unsigned width, unsigned height) {
    Png shown;
    XImage* image = XGetImage(display_, xid, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return shown;
    shown.width = int(width);
    shown.height = int(height);
    shown.rgb.assign(size_t(width) * height * 3, 0);
    for (unsigned row = 0; row < height; ++row)
      for (unsigned col = 0; col < width; ++col) {
        unsigned long pixel = XGetPixel(image, int(col), int(row));
        uint8_t* q = &shown.rgb[(size_t(row) * width + col) * 3];
        q[0] = (pixel >> 16) & 0xFF;
        q[1] = (pixel >> 8) & 0xFF;
        q[2] = pixel & 0xFF;
      }
    XDestroyImage(image);
    return shown;
  }

  virtual const char* ScreenSize() const { return "1280x1024x24"; }

  // The real desktop shown on the fixture's display, its self-test writing into `folder`.
  pid_t StartShown(const std::string& folder, const std::string& errors) {
    return StartDesktop(
        {"DISPLAY=" + name_, "VANDREL_DISPLAY=x11", "-VANDREL_HEADLESS", "VANDREL_DESKTOP_SELFTEST=" + folder}, errors);
  }

  testsupport::Xvfb xvfb_;
  Display* display_ = nullptr;  // the server's connection
  std::string name_;            // its display name
};

// A native table of a long and a text with three records, made through the engine.
inline void MakeTable(const std::string& hostFolder, const char* name) {
  ASSERT_EQ(ZQE_OK, ZqeInit(nullptr));
  hZqeDb db = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(vrplat::DosPathOf(hostFolder).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr,
                                    nullptr, &db));
  deskrun_test::CreateNamesTable(db, name);
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  for (LONG id = 1; id <= 3; ++id) {
    ZqeInitRecord(c, rec.data());
    ZqePutField(c, 1, rec.data(), &id);
    ZqePutField(c, 2, rec.data(), "Someone");
    ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
  }
  ZqeCloseCursor(&c);
  ZqeCloseDatabase(&db);
  ZqeExit();
}

}  // namespace program_test
