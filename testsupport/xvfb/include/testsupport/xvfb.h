// A virtual X server for the tests that show windows on X: started on the first free display
// number of a range, with a client connection to it, and ended with the object. Header only, so
// the tests of any floor link it (vrxvfb) without the test desktop.
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport {

// The program's path found on the PATH; "" when it is not there.
inline std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string all = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string candidate = all.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// A key pressed or released in a window of the server, sent as the server would send it.
inline void SendXKey(::Display* display, ::Window xid, KeySym symbol, bool down, unsigned int state) {
  XEvent event{};
  event.xkey.type = down ? KeyPress : KeyRelease;
  event.xkey.display = display;
  event.xkey.window = xid;
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.time = CurrentTime;
  event.xkey.state = state;
  event.xkey.keycode = XKeysymToKeycode(display, symbol);
  event.xkey.same_screen = True;
  XSendEvent(display, xid, False, down ? KeyPressMask : KeyReleaseMask, &event);
}

// The top-level windows of the server that one of our programs shows, with the handle of ours
// each shows (their _VANDREL_HWND property).
inline std::vector<std::pair<::Window, unsigned long>> ShownWindows(::Display* display) {
  std::vector<std::pair<::Window, unsigned long>> out;
  ::Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned int count = 0;
  const Atom handleAtom = XInternAtom(display, "_VANDREL_HWND", False);
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return out;
  for (unsigned int i = 0; i < count; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], handleAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == 0 &&
        data != nullptr && items == 1) {
      unsigned long value;
      std::memcpy(&value, data, sizeof value);
      out.emplace_back(children[i], value);
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return out;
}

// The top-level X window on which the presenter put this handle of ours, or 0.
inline ::Window XWindowShowing(::Display* display, const void* handle) {
  for (const auto& [window, value] : ShownWindows(display))
    if (value == reinterpret_cast<uintptr_t>(handle)) return window;
  return 0;
}

// Asks the program that shows the window whether it is idle, and waits for the answer: true once
// it has taken the events this connection sent it before, emptied its queue and done its
// paints, whose pixels the server then holds. When the window is gone (the input closed it),
// or goes while the answer is awaited, every program of the server is asked and each must
// answer; when none is left (the input ended the program) there is nothing to wait for. False when an answer did not
// come within the time (the program is busy).
inline bool WaitXIdle(::Display* display, ::Window xid, int milliseconds = 20000) {
  static long lastNumber = 0;
  const Atom idle = XInternAtom(display, "_VANDREL_IDLE", False);
  // A window may go at any moment: what is asked of it then fails, which is no fault here.
  XSync(display, False);
  int (*const before)(::Display*, XErrorEvent*) = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  const ::Window answerAt = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
  std::vector<std::pair<::Window, long>> waiting;  // the window asked, the question's number
  auto ask = [&](::Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, w, &a)) return;
    XSelectInput(display, w, a.your_event_mask | StructureNotifyMask);  // its end is told
    XEvent question{};
    question.xclient.type = ClientMessage;
    question.xclient.window = w;
    question.xclient.message_type = idle;
    question.xclient.format = 32;
    question.xclient.data.l[0] = ++lastNumber;
    question.xclient.data.l[1] = static_cast<long>(answerAt);
    XSendEvent(display, w, False, NoEventMask, &question);
    waiting.emplace_back(w, lastNumber);
  };
  auto askEveryProgram = [&] {
    for (const auto& shown : ShownWindows(display)) ask(shown.first);
  };
  bool there = false;
  for (const auto& shown : ShownWindows(display)) there = there || shown.first == xid;
  if (there)
    ask(xid);
  else
    askEveryProgram();
  XFlush(display);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!waiting.empty()) {
    XEvent event;
    if (XCheckTypedWindowEvent(display, answerAt, ClientMessage, &event)) {
      for (auto it = waiting.begin(); it != waiting.end(); ++it)
        if (event.xclient.message_type == idle && it->second == event.xclient.data.l[0]) {
          waiting.erase(it);
          break;
        }
      continue;
    }
    bool gone = false;
    for (auto it = waiting.begin(); it != waiting.end();)
      if (XCheckTypedWindowEvent(display, it->first, DestroyNotify, &event)) {
        it = waiting.erase(it);
        gone = true;
      } else {
        ++it;
      }
    if (gone && waiting.empty()) {
      askEveryProgram();
      XFlush(display);
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
  }
  const bool answered = waiting.empty();
  XDestroyWindow(display, answerAt);
  XSync(display, False);
  XSetErrorHandler(before);
  if (!answered)
    std::fprintf(stderr, "testsupport: no idle answer from window 0x%lx within %d ms\n", static_cast<unsigned long>(xid),
                 milliseconds);
  return answered;
}

// File|Open|Script chosen with the keys in the desktop's frame: Alt, F, the Open submenu and its
// third entry (its kinds are listed Form, Report, Script), each key pressed and released once the
// program has taken the one before (WaitXIdle). The "Open Script" dialog comes up.
inline void ChooseFileOpenScript(::Display* display, ::Window frame) {
  const struct {
    KeySym symbol;
    unsigned int state;
  } keys[] = {{XK_Alt_L, 0}, {XK_f, Mod1Mask}, {XK_Right, 0}, {XK_Down, 0}, {XK_Down, 0}, {XK_Return, 0}};
  for (const auto& k : keys)
    for (bool down : {true, false}) {
      SendXKey(display, frame, k.symbol, down, k.state);
      WaitXIdle(display, frame);
    }
}

// A part of the server's screen (the root window) as 0x00RRGGBB values, rows top down; empty
// when the server gives no image of it.
inline std::vector<uint32_t> RootPixels(::Display* display, int x, int y, int width, int height) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, col, row)) & 0x00FFFFFFu);
  XDestroyImage(image);
  return pixels;
}

class Xvfb {
 public:
  Xvfb() = default;
  ~Xvfb() { Stop(); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  static bool Installed() { return !FindProgram("Xvfb").empty(); }

  // Starts a server with the screen ("1280x1024x24") on the first free display number from
  // `first` below `last`; true when a client got in. A number another server holds is skipped:
  // that server's lock or socket is there, the new server ends at once, or the server that let
  // the client in is another's (one started on the same number at the same moment wins the
  // number's lock, and the other's client may reach it before its own server has ended).
  bool Start(int first, int last, const char* screen) {
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) return false;
    for (int number = first; number < last && display_ == nullptr; ++number) {
      if (!NumberFree(number)) continue;
      std::string name = ":" + std::to_string(number);
      std::vector<std::string> args = {xvfb, name, "-screen", "0", screen, "-nolisten", "tcp"};
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      pid_t pid = 0;
      int spawned = posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&actions);
      if (spawned != 0) break;
      // The server is up when a client gets in (a busy machine may take some seconds); it ends
      // at once when the number is taken.
      for (int tries = 0; tries < 600 && display_ == nullptr; ++tries) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
          pid = 0;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        display_ = XOpenDisplay(name.c_str());
        if (display_ != nullptr && LockHolder(number) != pid) {
          XCloseDisplay(display_);
          display_ = nullptr;
          break;
        }
      }
      if (display_ != nullptr) {
        server_ = pid;
        name_ = name;
      } else if (pid != 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
    return display_ != nullptr;
  }

  // Closes the connection and ends the server.
  void Stop() {
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
    if (server_ != 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
      server_ = 0;
    }
    name_.clear();
  }

  ::Display* display() const { return display_; }
  const std::string& name() const { return name_; }  // ":N"

 private:
  static bool NumberFree(int number) {
    std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    return access(lock.c_str(), F_OK) != 0 && access(socket.c_str(), F_OK) != 0;
  }

  // The process that holds the number's lock (the server writes its process id there), or 0.
  static pid_t LockHolder(int number) {
    std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    int fd = open(lock.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    char text[32] = {0};
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    return got > 0 ? static_cast<pid_t>(std::strtol(text, nullptr, 10)) : 0;
  }

  ::Display* display_ = nullptr;
  pid_t server_ = 0;
  std::string name_;
};

}  // namespace testsupport
