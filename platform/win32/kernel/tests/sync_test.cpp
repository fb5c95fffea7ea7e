// Events, mutexes, waits and file mappings, within one process and between processes, and
// the single-instance hand-over over a named block and the instance channel. The processes
// are this test program started again with a role (see the start-up hook below).
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "vrplat/hostpath.h"
#include "win32/sync.h"
#include "deskproto/messages.h"

namespace sync_test {

// The messages and values of the hand-over as the desktop program uses them.
constexpr UINT kDoDefault = WM_DODEFAULT;
constexpr UINT kIdentify = WM_IDENTIFY;
constexpr UINT kStop = 0x7FFF;
constexpr LRESULT kIdentity = 0x56524453;
constexpr LPARAM kBlockMarker = 0x424C4B31;
constexpr const char* kBlockName = "DriftalVarevur";
constexpr const char* kDesktopEndpoint = "VNDLRUNDESKTOP";
constexpr DWORD kBlockSize = 256;

// ---- the roles of a started process ----

void Say(const std::string& line) {
  std::string l = line + "\n";
  if (write(1, l.data(), l.size()) < 0) _exit(90);
}

// A running desktop: owns the block and the endpoint, reports each document handed to it.
int RunDesktop() {
  HANDLE block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, kBlockName);
  if (!block) return 3;
  if (GetLastError() == ERROR_ALREADY_EXISTS) Say("block:existed");
  auto listener = vrplat::ListenInstanceChannel(kDesktopEndpoint);
  if (!listener) return 4;
  Say("ready");
  bool stop = false;
  while (!stop) {
    listener->Serve(INFINITE, [&](UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (msg == kIdentify) return kIdentity;
      if (msg == kStop) stop = true;
      if (msg == kDoDefault && wParam == 0 && lParam == kBlockMarker) {
        auto* view = static_cast<char*>(MapViewOfFile(block, FILE_MAP_READ, 0, 0, 0));
        if (!view) return 0;
        char name[261];
        std::memcpy(name, view, 260);
        name[260] = '\0';
        UnmapViewOfFile(view);
        Say(std::string("doc:") + name);
        return 1;
      }
      return 0;
    });
  }
  listener.reset();
  CloseHandle(block);
  return 0;
}

// A second start with the "use running desktop" switch: 0 when the documents were handed
// over, 2 when it goes on as a desktop of its own.
int RunStart(const std::vector<std::string>& documents) {
  HANDLE block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, kBlockName);
  if (!block) return 3;
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  Say(existed ? "block:existed" : "block:new");
  LRESULT answer = 0;
  if (!existed || !vrplat::SendInstanceMessage(kDesktopEndpoint, kIdentify, 0, 0, &answer) || answer != kIdentity) {
    CloseHandle(block);
    return 2;
  }
  auto* view = static_cast<char*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 0));
  if (!view) return 5;
  for (const std::string& d : documents) {
    size_t n = d.size() < 255 ? d.size() : 255;
    std::memcpy(view, d.data(), n);
    view[n] = '\0';
    if (!vrplat::SendInstanceMessage(kDesktopEndpoint, kDoDefault, 0, kBlockMarker, &answer)) return 6;
  }
  UnmapViewOfFile(view);
  CloseHandle(block);
  return 0;
}

int RunHoldMutex(const std::string& name) {
  HANDLE m = CreateMutexA(nullptr, TRUE, name.c_str());
  if (!m || GetLastError() != ERROR_SUCCESS) return 3;
  Say("ready");
  for (;;) pause();
}

// Waits for the event `go`, then sets `done`.
int RunEcho(const std::string& go, const std::string& done) {
  HANDLE g = OpenEventA(SYNCHRONIZE, FALSE, go.c_str());
  HANDLE d = OpenEventA(EVENT_MODIFY_STATE, FALSE, done.c_str());
  if (!g || !d) return 3;
  Say("ready");
  if (WaitForSingleObject(g, 10000) != WAIT_OBJECT_0) return 4;
  SetEvent(d);
  return 0;
}

// Another user: reports whether it saw the caller's objects.
int RunProbe(const std::string& name) {
  HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
  if (!m) return 3;
  Say(GetLastError() == ERROR_ALREADY_EXISTS ? "mutex:existed" : "mutex:new");
  LRESULT r = 0;
  Say(vrplat::SendInstanceMessage(kDesktopEndpoint, kIdentify, 0, 0, &r) ? "endpoint:answered" : "endpoint:none");
  CloseHandle(m);
  return 0;
}

__attribute__((constructor)) void RunRoleWhenAsked(int argc, char** argv, char**) {
  if (argc < 3 || std::strcmp(argv[1], "--sync-role") != 0) return;
  std::string role = argv[2];
  std::vector<std::string> args(argv + 3, argv + argc);
  int code = 99;
  if (role == "desktop")
    code = RunDesktop();
  else if (role == "start")
    code = RunStart(args);
  else if (role == "hold-mutex" && args.size() == 1)
    code = RunHoldMutex(args[0]);
  else if (role == "echo" && args.size() == 2)
    code = RunEcho(args[0], args[1]);
  else if (role == "probe" && args.size() == 1)
    code = RunProbe(args[0]);
  std::exit(code);
}

// ---- the test side of a started process ----

class Child {
 public:
  explicit Child(std::vector<std::string> args, uid_t asUser = 0) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = testsupport::ForkChild([&]() -> int {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      if (asUser != 0 && (setgid(asUser) != 0 || setuid(asUser) != 0)) _exit(97);
      std::vector<char*> argv;
      static char self[] = "/proc/self/exe";
      static char flag[] = "--sync-role";
      argv.push_back(self);
      argv.push_back(flag);
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv("/proc/self/exe", argv.data());
      _exit(98);
    });
    close(out[1]);
    out_ = out[0];
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (out_ >= 0) close(out_);
  }
  // The next line the process writes ("" at its end or after 10 seconds).
  std::string Line() {
    for (;;) {
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      pollfd pf{out_, POLLIN, 0};
      if (poll(&pf, 1, 10000) <= 0) return std::string();
      char buf[512];
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return std::string();
      buffer_.append(buf, static_cast<size_t>(n));
    }
  }
  void Kill() { kill(pid_, SIGKILL); }
  // The exit code (128 + signal for a killed process).
  int Wait() {
    reaped_ = true;
    return testsupport::WaitChild(pid_);
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string buffer_;
};

// ---- one process ----

TEST(Events, AutoAndManualResetBetweenThreads) {
  struct Case {
    BOOL manual;
    BOOL initial;
    DWORD firstWait, secondWait;
  } cases[] = {
      {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},  // an auto-reset event lets one wait through
      {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},  // a manual one stays set
      {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initial " << c.initial);
    HANDLE e = CreateEventA(nullptr, c.manual, c.initial, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), c.firstWait);
    EXPECT_EQ(WaitForSingleObject(e, 10), c.secondWait);
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), DWORD(WAIT_TIMEOUT));
    // A waiting thread wakes when the event is set.
    std::atomic<DWORD> got{0xDEAD};
    std::thread waiter([&] { got = WaitForSingleObject(e, 10000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(got.load(), 0xDEADu);
    EXPECT_TRUE(SetEvent(e));
    waiter.join();
    EXPECT_EQ(got.load(), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(e, 0), c.manual ? DWORD(WAIT_OBJECT_0) : DWORD(WAIT_TIMEOUT));
    EXPECT_TRUE(CloseHandle(e));
  }
}

TEST(NamedObjects, SecondCreateFindsTheFirstAndTheNameEndsWithTheLastHandle) {
  HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "Named event");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  // The second create ignores its own arguments and reports the object that is there.
  HANDLE b = CreateEventA(nullptr, FALSE, TRUE, "Named event");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(a, 0), DWORD(WAIT_TIMEOUT));
  EXPECT_TRUE(SetEvent(b));
  EXPECT_EQ(WaitForSingleObject(a, 0), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(a, 0), DWORD(WAIT_OBJECT_0));  // still manual-reset
  HANDLE c = OpenEventA(SYNCHRONIZE, FALSE, "Named event");
  ASSERT_NE(c, nullptr);
  // Names are case-sensitive; the namespace prefixes make names of their own.
  SetLastError(0);
  EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "named event"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "Global\\Named event"), nullptr);
  for (HANDLE h : {a, b, c}) EXPECT_TRUE(CloseHandle(h));
  SetLastError(0);
  EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "Named event"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  HANDLE fresh = CreateEventA(nullptr, TRUE, FALSE, "Named event");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(fresh, 0), DWORD(WAIT_TIMEOUT));
  CloseHandle(fresh);
}

TEST(NamedObjects, BadNamesKindsAndArgumentsAreRefused) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "Taken by an event");
  ASSERT_NE(event, nullptr);
  std::string longName(261, 'n');
  struct Case {
    const char* what;
    HANDLE (*call)(const char*);
    const char* name;
    DWORD error;
  } cases[] = {
      {"mutex, too long", [](const char* n) { return CreateMutexA(nullptr, FALSE, n); }, longName.c_str(),
       ERROR_FILENAME_EXCED_RANGE},
      {"event, unknown namespace", [](const char* n) { return CreateEventA(nullptr, FALSE, FALSE, n); },
       "Session\\1\\Thing", ERROR_PATH_NOT_FOUND},
      {"mapping, backslash",
       [](const char* n) { return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, n); },
       "a\\b", ERROR_PATH_NOT_FOUND},
      {"mutex over an event", [](const char* n) { return CreateMutexA(nullptr, FALSE, n); }, "Taken by an event",
       ERROR_INVALID_HANDLE},
      {"mapping over an event",
       [](const char* n) { return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, n); },
       "Taken by an event", ERROR_INVALID_HANDLE},
      {"open mutex of an event", [](const char* n) { return OpenMutexA(SYNCHRONIZE, FALSE, n); }, "Taken by an event",
       ERROR_INVALID_HANDLE},
      {"open missing mutex", [](const char* n) { return OpenMutexA(SYNCHRONIZE, FALSE, n); }, "No such mutex",
       ERROR_FILE_NOT_FOUND},
      {"open missing mapping", [](const char* n) { return OpenFileMappingA(FILE_MAP_READ, FALSE, n); },
       "No such mapping", ERROR_FILE_NOT_FOUND},
      {"open without a name", [](const char* n) { return OpenEventA(SYNCHRONIZE, FALSE, n); }, nullptr,
       ERROR_INVALID_PARAMETER},
      {"paging mapping of size 0",
       [](const char* n) { return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, n); }, "Zero",
       ERROR_INVALID_PARAMETER},
      {"paging mapping too large",
       [](const char* n) { return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 1, 0, n); }, "Huge",
       ERROR_NOT_ENOUGH_MEMORY},
      {"mapping with a bad protection",
       [](const char* n) {
         return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_EXECUTE_READWRITE, 0, 16, n);
       },
       "Exec", ERROR_INVALID_PARAMETER},
      {"mapping of a bad handle",
       [](const char* n) { return CreateFileMappingA((HANDLE)(LONG_PTR)0x1230, nullptr, PAGE_READWRITE, 0, 16, n); },
       nullptr, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(c.call(c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The refusals left the event as it was, and made nothing under the names.
  EXPECT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "Zero"), nullptr);
  CloseHandle(event);

  // Waits on what cannot be waited on.
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, nullptr);
  ASSERT_NE(mapping, nullptr);
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE twice[] = {e, e};
  HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
  for (HANDLE& h : many) h = e;
  struct WaitCase {
    const char* what;
    DWORD count;
    const HANDLE* handles;
    BOOL all;
    DWORD error;
  } waits[] = {
      {"a mapping", 1, &mapping, FALSE, ERROR_INVALID_HANDLE},
      {"a closed handle", 1, twice, FALSE, ERROR_INVALID_HANDLE},  // e is closed below first
      {"no handles", 0, twice, FALSE, ERROR_INVALID_PARAMETER},
      {"too many", MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, ERROR_INVALID_PARAMETER},
  };
  HANDLE e2 = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE dup[] = {e2, e2};
  SetLastError(0);
  EXPECT_EQ(WaitForMultipleObjects(2, dup, TRUE, 0), WAIT_FAILED);  // one object twice in a wait for all
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(SetEvent(e2));
  EXPECT_EQ(WaitForMultipleObjects(2, dup, FALSE, 0), DWORD(WAIT_OBJECT_0));  // but fine for any
  CloseHandle(e2);
  HANDLE closed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(closed);
  waits[1].handles = &closed;
  for (const WaitCase& w : waits) {
    SCOPED_TRACE(w.what);
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(w.count, w.handles, w.all, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), w.error);
  }
  SetLastError(0);
  EXPECT_FALSE(SetEvent(mapping));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  CloseHandle(e);
  CloseHandle(mapping);
}

TEST(Mutexes, OwnershipRecursionAndAbandonmentByAThread) {
  HANDLE m = CreateMutexA(nullptr, TRUE, "Owned mutex");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_OBJECT_0));  // recursive: held twice now
  std::atomic<DWORD> other{0};
  std::atomic<DWORD> otherError{0};
  std::thread t([&] {
    other = WaitForSingleObject(m, 30);
    SetLastError(0);
    if (!ReleaseMutex(m)) otherError = GetLastError();
    // A create of the same name does not take it, whatever it asks.
    HANDLE again = CreateMutexA(nullptr, TRUE, "Owned mutex");
    if (GetLastError() != ERROR_ALREADY_EXISTS || WaitForSingleObject(again, 0) != WAIT_TIMEOUT) other = 0xBAD;
    CloseHandle(again);
  });
  t.join();
  EXPECT_EQ(other.load(), DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(otherError.load(), DWORD(ERROR_NOT_OWNER));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));

  // A thread that still runs holding it keeps it from the others.
  {
    std::atomic<bool> started{false}, taken{false}, done{false};
    std::thread keeper([&] {
      taken = WaitForSingleObject(m, 0) == WAIT_OBJECT_0;
      started = true;
      while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ReleaseMutex(m);
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(taken.load());
    EXPECT_EQ(WaitForSingleObject(m, 30), DWORD(WAIT_TIMEOUT));
    done = true;
    keeper.join();
  }
  // A thread that ends holding it abandons it; the next wait gets it so, then it is normal.
  std::thread holder([&] { EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_OBJECT_0)); });
  holder.join();
  EXPECT_EQ(WaitForSingleObject(m, 5000), DWORD(WAIT_ABANDONED));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_OBJECT_0));
  EXPECT_TRUE(ReleaseMutex(m));

  // A waiter blocked on it gets it when it is released.
  EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_OBJECT_0));
  std::atomic<DWORD> waited{0xDEAD};
  std::thread waiter([&] {
    waited = WaitForSingleObject(m, 10000);
    if (waited == WAIT_OBJECT_0) ReleaseMutex(m);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(waited.load(), 0xDEADu);
  EXPECT_TRUE(ReleaseMutex(m));
  waiter.join();
  EXPECT_EQ(waited.load(), DWORD(WAIT_OBJECT_0));
  CloseHandle(m);
}

TEST(Waits, AnyAndAllOfSeveralObjects) {
  HANDLE a = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE b = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  HANDLE set[] = {a, b, m};
  // Any: the first signalled one in the order given.
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 0), DWORD(WAIT_TIMEOUT));
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), DWORD(WAIT_OBJECT_0 + 1));
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(a, 0), DWORD(WAIT_TIMEOUT));  // taken by the wait
  // All: nothing is taken until every one is signalled.
  EXPECT_EQ(WaitForMultipleObjects(3, set, TRUE, 20), DWORD(WAIT_TIMEOUT));
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    SetEvent(a);
  });
  EXPECT_EQ(WaitForMultipleObjects(3, set, TRUE, 10000), DWORD(WAIT_OBJECT_0));
  setter.join();
  EXPECT_EQ(WaitForSingleObject(a, 0), DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(b, 0), DWORD(WAIT_OBJECT_0));
  EXPECT_TRUE(ReleaseMutex(m));  // owned through the wait for all
  // A time-out takes about as long as asked.
  ResetEvent(b);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 100), DWORD(WAIT_TIMEOUT));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  for (HANDLE h : set) CloseHandle(h);
}

TEST(Mappings, SharedBytesViewsAndTheirErrors) {
  HANDLE a = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 70000, "Block of test");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  HANDLE b = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, "Block of test");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  HANDLE c = OpenFileMappingA(FILE_MAP_READ, FALSE, "Block of test");
  ASSERT_TRUE(b && c);
  auto* w = static_cast<unsigned char*>(MapViewOfFile(a, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w[69999], 0);  // zero-filled, and the whole size (not the second create's)
  std::memcpy(w, "hello", 6);
  w[65536] = 0x5A;
  auto* r = static_cast<const char*>(MapViewOfFile(c, FILE_MAP_READ, 0, 0, 16));
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r, "hello");
  auto* tail = static_cast<const unsigned char*>(MapViewOfFile(b, FILE_MAP_READ, 0, 65536, 0));
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail[0], 0x5A);
  // A copy-on-write view keeps its changes to itself.
  auto* copy = static_cast<char*>(MapViewOfFile(b, FILE_MAP_COPY, 0, 0, 16));
  ASSERT_NE(copy, nullptr);
  copy[0] = 'J';
  EXPECT_EQ(r[0], 'h');
  // A view keeps the mapping alive after its handles are closed.
  for (HANDLE h : {a, b, c}) EXPECT_TRUE(CloseHandle(h));
  w[1] = 'a';
  EXPECT_EQ(r[1], 'a');
  HANDLE d = OpenFileMappingA(FILE_MAP_READ, FALSE, "Block of test");
  ASSERT_NE(d, nullptr);
  struct Case {
    const char* what;
    DWORD access, offset;
    SIZE_T bytes;
    DWORD error;
  } cases[] = {
      {"offset not a multiple of 64K", FILE_MAP_READ, 4096, 16, ERROR_MAPPED_ALIGNMENT},
      {"past the end", FILE_MAP_READ, 65536, 4465, ERROR_ACCESS_DENIED},
      {"offset past the end", FILE_MAP_READ, 131072, 0, ERROR_ACCESS_DENIED},
      {"no access", 0, 0, 16, ERROR_ACCESS_DENIED},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetLastError(0);
    EXPECT_EQ(MapViewOfFile(d, k.access, 0, k.offset, k.bytes), nullptr);
    EXPECT_EQ(GetLastError(), k.error);
  }
  SetLastError(0);
  EXPECT_FALSE(UnmapViewOfFile(r + 1));  // only a view's base address unmaps it
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
  for (const void* v : {static_cast<const void*>(w), static_cast<const void*>(r), static_cast<const void*>(tail),
                        static_cast<const void*>(copy)})
    EXPECT_TRUE(UnmapViewOfFile(v));
  EXPECT_FALSE(UnmapViewOfFile(w));
  CloseHandle(d);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "Block of test"), nullptr);

  // A read-only mapping gives no view to write through.
  HANDLE ro = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 64, nullptr);
  ASSERT_NE(ro, nullptr);
  SetLastError(0);
  EXPECT_EQ(MapViewOfFile(ro, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  CloseHandle(ro);
}

// A shared object cut short on the host (by a damaged or hostile peer of the same user) is
// refused, not mapped into a view that would fault when read.
TEST(Mappings, SharedObjectCutShortIsRefused) {
  constexpr DWORD kOddSize = 77777;  // finds the object on the host by its size
  HANDLE a = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kOddSize, "Cut short");
  ASSERT_NE(a, nullptr);
  std::string found;
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "vandrel-u%u-", static_cast<unsigned>(geteuid()));
  if (DIR* d = opendir("/dev/shm")) {
    while (dirent* e = readdir(d)) {
      struct stat st {};
      std::string path = std::string("/dev/shm/") + e->d_name;
      if (std::strncmp(e->d_name, prefix, std::strlen(prefix)) == 0 && stat(path.c_str(), &st) == 0 &&
          st.st_size == 4096 + kOddSize)
        found = path;
    }
    closedir(d);
  }
  ASSERT_FALSE(found.empty());
  ASSERT_EQ(truncate(found.c_str(), 4096), 0);
  SetLastError(0);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "Cut short"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  SetLastError(0);
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "Cut short"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  EXPECT_TRUE(CloseHandle(a));
}

TEST(Mappings, FileBackedMappingWritesTheFile) {
  char dir[] = "/tmp/vrmapXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string host = std::string(dir) + "/status.dat";
  std::string dos = vrplat::DosPathOf(host);
  HANDLE f = CreateFileA(dos.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  SetLastError(0);
  EXPECT_EQ(CreateFileMappingA(f, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);  // empty file
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_INVALID));
  HANDLE m = CreateFileMappingA(f, nullptr, PAGE_READWRITE, 0, 1000, "Status file");
  ASSERT_NE(m, nullptr);
  // Another opener of the name maps the same file.
  HANDLE o = OpenFileMappingA(FILE_MAP_WRITE, FALSE, "Status file");
  ASSERT_NE(o, nullptr);
  auto* v = static_cast<char*>(MapViewOfFile(o, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  std::memcpy(v + 990, "last bytes", 10);
  EXPECT_TRUE(FlushViewOfFile(v + 990, 10));
  EXPECT_TRUE(UnmapViewOfFile(v));
  for (HANDLE h : {o, m, f}) CloseHandle(h);
  std::ifstream in(host, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(990), "last bytes");
  unlink(host.c_str());
  rmdir(dir);
}

TEST(InstanceChannel, EndpointInAPrivateRuntimeFolderOnly) {
  char runtime[] = "/tmp/vrrunXXXXXX";
  ASSERT_NE(mkdtemp(runtime), nullptr);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  std::string keep = saved ? saved : "";
  auto socketsIn = [&](mode_t* mode) {
    int n = 0;
    std::string listing;
    if (DIR* d = opendir(runtime)) {
      while (dirent* e = readdir(d)) {
        std::string leaf = e->d_name;
        if (leaf.size() > 5 && leaf.substr(leaf.size() - 5) == ".sock") {
          struct stat st {};
          if (stat((std::string(runtime) + "/" + leaf).c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            n++;
            if (mode) *mode = st.st_mode & 0777;
          }
        }
      }
      closedir(d);
    }
    return n;
  };
  for (mode_t folderMode : {0700, 0755}) {
    SCOPED_TRACE(testing::Message() << "folder mode " << std::oct << folderMode);
    chmod(runtime, folderMode);
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    auto listener = vrplat::ListenInstanceChannel("Channel of test");
    ASSERT_NE(listener, nullptr);
    mode_t mode = 0;
    // Only a folder of this user that nobody else may enter holds endpoints.
    EXPECT_EQ(socketsIn(&mode), folderMode == 0700 ? 1 : 0);
    if (folderMode == 0700) {
      EXPECT_EQ(mode, mode_t(0600));
    }
    std::vector<UINT> seen;
    std::thread server([&] {
      listener->Serve(10000, [&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        seen.push_back(msg);
        return static_cast<LRESULT>(w) * 1000 + l;
      });
    });
    LRESULT r = 0;
    EXPECT_TRUE(vrplat::SendInstanceMessage("Channel of test", 0x1234, 7, -3, &r));
    server.join();
    EXPECT_EQ(r, 6997);
    EXPECT_EQ(seen, std::vector<UINT>{0x1234});
    listener.reset();
    EXPECT_EQ(socketsIn(nullptr), 0);
    SetLastError(0);
    EXPECT_FALSE(vrplat::SendInstanceMessage("Channel of test", 0x1234, 0, 0, &r));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  }
  if (saved)
    setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  if (DIR* d = opendir(runtime)) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') unlink((std::string(runtime) + "/" + e->d_name).c_str());
    closedir(d);
  }
  EXPECT_EQ(rmdir(runtime), 0);
}

// ---- between processes ----

TEST(SingleInstance, SecondStartHandsItsDocumentsToTheRunningDesktop) {
  std::string longName = "C:\\" + std::string(300, 'x');
  {
    Child desktop({"desktop"});
    ASSERT_EQ(desktop.Line(), "ready");
    Child start({"start", "C:\\DATA\\ORDERS.FSL", "Z:\\with blanks\\report.rsl", longName});
    EXPECT_EQ(start.Line(), "block:existed");
    EXPECT_EQ(start.Wait(), 0);  // handed over: the start ends
    EXPECT_EQ(desktop.Line(), "doc:C:\\DATA\\ORDERS.FSL");
    EXPECT_EQ(desktop.Line(), "doc:Z:\\with blanks\\report.rsl");
    EXPECT_EQ(desktop.Line(), "doc:" + longName.substr(0, 255));
    ASSERT_TRUE(vrplat::SendInstanceMessage(kDesktopEndpoint, kStop, 0, 0, nullptr));
    EXPECT_EQ(desktop.Wait(), 0);
  }
  // With the desktop gone, the next start is a desktop of its own.
  Child alone({"start", "C:\\DATA\\ORDERS.FSL"});
  EXPECT_EQ(alone.Line(), "block:new");
  EXPECT_EQ(alone.Wait(), 2);
  SetLastError(0);
  EXPECT_FALSE(vrplat::SendInstanceMessage(kDesktopEndpoint, kIdentify, 0, 0, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(SingleInstance, KilledDesktopLeavesNothingThatStopsTheNextStart) {
  {
    Child desktop({"desktop"});
    ASSERT_EQ(desktop.Line(), "ready");
    desktop.Kill();
    EXPECT_EQ(desktop.Wait(), 128 + SIGKILL);
  }
  // Its block and endpoint are still on the host, but nobody holds them.
  Child start({"start", "C:\\DATA\\ORDERS.FSL"});
  EXPECT_EQ(start.Line(), "block:new");
  EXPECT_EQ(start.Wait(), 2);
  // A new desktop takes both over and serves.
  Child desktop({"desktop"});
  ASSERT_EQ(desktop.Line(), "ready");
  Child again({"start", "C:\\DATA\\NEW.FSL"});
  EXPECT_EQ(again.Line(), "block:existed");
  EXPECT_EQ(again.Wait(), 0);
  EXPECT_EQ(desktop.Line(), "doc:C:\\DATA\\NEW.FSL");
  ASSERT_TRUE(vrplat::SendInstanceMessage(kDesktopEndpoint, kStop, 0, 0, nullptr));
  EXPECT_EQ(desktop.Wait(), 0);
}

TEST(BetweenProcesses, MutexOfAKilledOwnerIsAbandoned) {
  Child holder({"hold-mutex", "Guard of the queue"});
  ASSERT_EQ(holder.Line(), "ready");
  HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, "Guard of the queue");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 50), DWORD(WAIT_TIMEOUT));
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
  std::atomic<DWORD> got{0xDEAD};
  std::thread waiter([&] {
    got = WaitForSingleObject(m, 10000);
    if (got == WAIT_ABANDONED) ReleaseMutex(m);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  holder.Kill();
  holder.Wait();
  waiter.join();
  EXPECT_EQ(got.load(), DWORD(WAIT_ABANDONED));
  EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_OBJECT_0));
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(BetweenProcesses, EventsWakeAnotherProcess) {
  HANDLE go = CreateEventA(nullptr, FALSE, FALSE, "JobSubmitPrintProcessEvent");
  HANDLE done = CreateEventA(nullptr, FALSE, FALSE, "Print Host 110 Event: Shutdown");
  ASSERT_TRUE(go && done);
  Child echo({"echo", "JobSubmitPrintProcessEvent", "Print Host 110 Event: Shutdown"});
  ASSERT_EQ(echo.Line(), "ready");
  EXPECT_EQ(WaitForSingleObject(done, 50), DWORD(WAIT_TIMEOUT));
  EXPECT_TRUE(SetEvent(go));
  EXPECT_EQ(WaitForSingleObject(done, 10000), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(echo.Wait(), 0);
  CloseHandle(go);
  CloseHandle(done);
}

TEST(BetweenProcesses, AnotherUserSeesNoneOfOurObjects) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to start a process as another user";
  HANDLE m = CreateMutexA(nullptr, TRUE, "Per-user name");
  ASSERT_NE(m, nullptr);
  auto listener = vrplat::ListenInstanceChannel(kDesktopEndpoint);
  ASSERT_NE(listener, nullptr);
  Child other({"probe", "Per-user name"}, 65534);
  std::string first = other.Line();
  if (first.empty()) {
    // 97: the user could not be changed; 127: the other user may not read the program's
    // folder (its libraries do not load).
    int status = other.Wait();
    if (status == 97 || status == 127) GTEST_SKIP() << "cannot run the program as another user here";
  }
  EXPECT_EQ(first, "mutex:new");
  EXPECT_EQ(other.Line(), "endpoint:none");
  EXPECT_EQ(other.Wait(), 0);
  // Ours is untouched: still owned by this thread, and our endpoint still ours.
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
  SetLastError(0);
  EXPECT_EQ(vrplat::ListenInstanceChannel(kDesktopEndpoint), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
}

// Runs `body` with VANDREL_HOME at `home` and no runtime folder, then puts both back.
void WithChannelHome(const std::string& home, const std::function<void()>& body) {
  const char* savedHome = std::getenv("VANDREL_HOME");
  const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
  std::string keepHome = savedHome ? savedHome : "", keepRuntime = savedRuntime ? savedRuntime : "";
  setenv("VANDREL_HOME", home.c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  body();
  if (savedHome)
    setenv("VANDREL_HOME", keepHome.c_str(), 1);
  else
    unsetenv("VANDREL_HOME");
  if (savedRuntime) setenv("XDG_RUNTIME_DIR", keepRuntime.c_str(), 1);
}

// In a child running as another user (root only): the child's answer code, or -1 when the
// test cannot change user.
int AsOtherUser(const std::function<int()>& body) {
  if (geteuid() != 0) return -1;
  const int answer = testsupport::RunInChild([&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    return body();
  });
  return answer < 0 || answer >= 128 ? 98 : answer;  // 98: it did not end by itself
}

TEST(InstanceChannel, TheFolderIsPrivateAndOnlyThisUserConnects) {
  char home[] = "/tmp/vrchanXXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  WithChannelHome(home, [&] {
    std::string ipc = std::string(home) + "/ipc";
    ASSERT_EQ(vrplat::InstanceChannelFolder(), ipc);
    struct stat st {};
    ASSERT_EQ(lstat(ipc.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode_t(0700));
    // A folder that others may enter, or of another owner, is refused and left as it is.
    chmod(ipc.c_str(), 0755);
    EXPECT_EQ(vrplat::InstanceChannelFolder(), "");
    SetLastError(0);
    EXPECT_EQ(vrplat::ListenInstanceChannel("Private channel"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    ASSERT_EQ(lstat(ipc.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode_t(0755)) << "never repaired";
    chmod(ipc.c_str(), 0700);
    if (geteuid() == 0) {
      ASSERT_EQ(chown(ipc.c_str(), 65534, 65534), 0);
      EXPECT_EQ(vrplat::InstanceChannelFolder(), "") << "a folder another user made first";
      ASSERT_EQ(chown(ipc.c_str(), 0, 0), 0);
    }
    rmdir(ipc.c_str());
    ASSERT_EQ(symlink("/tmp", ipc.c_str()), 0);
    EXPECT_EQ(vrplat::InstanceChannelFolder(), "") << "a link in place of the folder";
    unlink(ipc.c_str());

    // Another user reaches neither the folder nor the endpoint.
    auto listener = vrplat::ListenInstanceChannel("Private channel");
    ASSERT_NE(listener, nullptr);
    int child = AsOtherUser([] {
      LRESULT r = 0;
      return vrplat::SendInstanceMessage("Private channel", 0x1234, 0, 0, &r) ? 1 : 0;
    });
    if (child < 0) GTEST_SKIP() << "a second user needs root";
    EXPECT_EQ(child, 0);
    EXPECT_FALSE(listener->Serve(0, [](UINT, WPARAM, LPARAM) -> LRESULT { return 1; }));
  });
  std::string ipc = std::string(home) + "/ipc";
  if (DIR* d = opendir(ipc.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') unlink((ipc + "/" + e->d_name).c_str());
    closedir(d);
  }
  rmdir(ipc.c_str());
  rmdir(home);
}

// Closing the process endpoint takes its socket away; after its folder has gone (a program's
// home removed before the program ends) it makes no folder anew.
TEST(InstanceChannel, ClosingTheProcessEndpointRemovesItsSocketAndMakesNoFolder) {
  char home[] = "/tmp/vrchanXXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  const std::string ipc = std::string(home) + "/ipc";
  auto entries = [&] {
    int n = 0;
    if (DIR* d = opendir(ipc.c_str())) {
      while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
      closedir(d);
    }
    return n;
  };
  WithChannelHome(home, [&] {
    int fd = vrplat::ListenProcessChannel();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(entries(), 1);
    vrplat::CloseProcessChannel(fd);
    EXPECT_EQ(entries(), 0);
    fd = vrplat::ListenProcessChannel();
    ASSERT_GE(fd, 0);
    if (DIR* d = opendir(ipc.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') unlink((ipc + "/" + e->d_name).c_str());
      closedir(d);
    }
    ASSERT_EQ(rmdir(ipc.c_str()), 0);
    vrplat::CloseProcessChannel(fd);
    struct stat st {};
    EXPECT_NE(lstat(ipc.c_str(), &st), 0);
  });
  rmdir(ipc.c_str());
  rmdir(home);
}

// A process that has bound its endpoint but does not listen on it yet refuses connections as
// a dead one's endpoint does; only the dead one's is taken away, or a process starting up
// would lose its endpoint to the first peer that looked for it.
TEST(InstanceChannel, AnEndpointNotYetListeningIsKeptWhileItsProcessLives) {
  char home[] = "/tmp/vrchanXXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  const std::string ipc = std::string(home) + "/ipc";
  WithChannelHome(home, [&] {
    int own = vrplat::ListenProcessChannel();
    ASSERT_GE(own, 0);
    std::string ownLeaf;
    if (DIR* d = opendir(ipc.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ownLeaf = e->d_name;
      closedir(d);
    }
    const std::string ownId = std::to_string(getpid()) + ".sock";
    ASSERT_GT(ownLeaf.size(), ownId.size());
    ASSERT_EQ(ownLeaf.compare(ownLeaf.size() - ownId.size(), ownId.size(), ownId), 0);
    pid_t child = testsupport::ForkChild([] {
      pause();
      return 0;
    });
    ASSERT_GT(child, 0);
    const std::string path =
        ipc + "/" + ownLeaf.substr(0, ownLeaf.size() - ownId.size()) + std::to_string(child) + ".sock";
    int bound = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    struct stat st {};
    EXPECT_EQ(vrplat::ConnectProcessChannel(DWORD(child)), -1);
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << "kept: its process lives";
    testsupport::StopChild(child, SIGKILL);
    EXPECT_EQ(vrplat::ConnectProcessChannel(DWORD(child)), -1);
    EXPECT_NE(lstat(path.c_str(), &st), 0) << "taken away: its process has ended";
    close(bound);
    unlink(path.c_str());
    vrplat::CloseProcessChannel(own);
  });
  rmdir(ipc.c_str());
  rmdir(home);
}

// A home too deep for a socket path (over 108 characters): the endpoints are still files in the
// private folder, reached through its descriptor, and no abstract name (which any local user
// could bind first) is used. The channel and the process endpoints work as with a short home.
TEST(InstanceChannel, ADeepHomeKeepsEveryEndpointAFileInThePrivateFolder) {
  char base[] = "/tmp/vrdeepXXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  const std::string home = std::string(base) + "/" + std::string(60, 'd') + "/" + std::string(60, 'e');
  ASSERT_GT(home.size(), sizeof(sockaddr_un::sun_path));
  (void)system(("mkdir -p " + home).c_str());
  const std::string ipc = home + "/ipc";
  auto sockets = [&] {
    int n = 0;
    if (DIR* d = opendir(ipc.c_str())) {
      while (dirent* e = readdir(d)) {
        struct stat st {};
        n += lstat((ipc + "/" + e->d_name).c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
      }
      closedir(d);
    }
    return n;
  };
  auto abstractNames = [] {
    int n = 0;
    std::ifstream unixSockets("/proc/net/unix");
    for (std::string line; std::getline(unixSockets, line);) n += line.find("@vandrel-") != std::string::npos;
    return n;
  };
  WithChannelHome(home, [&] {
    auto listener = vrplat::ListenInstanceChannel("Deep channel");
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(sockets(), 1);
    EXPECT_EQ(abstractNames(), 0);
    std::vector<UINT> seen;
    std::atomic<bool> stop{false};
    std::thread server([&] {
      while (!stop) listener->Serve(20, [&](UINT msg, WPARAM, LPARAM) -> LRESULT { return seen.push_back(msg), 7; });
    });
    LRESULT answer = 0;
    EXPECT_TRUE(vrplat::SendInstanceMessage("Deep channel", 0x1234, 0, 0, &answer));
    EXPECT_EQ(answer, 7);
    // Another user reaches neither the folder nor the endpoint (root only).
    int child = AsOtherUser([] {
      LRESULT r = 0;
      return vrplat::SendInstanceMessage("Deep channel", 0x4321, 0, 0, &r) ? 1 : 0;
    });
    stop = true;
    server.join();
    EXPECT_EQ(seen, std::vector<UINT>{0x1234});
    if (child >= 0) EXPECT_EQ(child, 0);
    // A second listener of the name is refused: the endpoint answers.
    SetLastError(0);
    EXPECT_EQ(vrplat::ListenInstanceChannel("Deep channel"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    listener.reset();
    EXPECT_EQ(sockets(), 0);
    // The process endpoint: bound, reached, and taken away when closed.
    int own = vrplat::ListenProcessChannel();
    ASSERT_GE(own, 0);
    EXPECT_EQ(sockets(), 1);
    EXPECT_EQ(abstractNames(), 0);
    int peer = vrplat::ConnectProcessChannel(DWORD(getpid()));
    EXPECT_GE(peer, 0);
    if (peer >= 0) close(peer);
    vrplat::CloseProcessChannel(own);
    EXPECT_EQ(sockets(), 0);
  });
  std::string cmd = std::string("rm -rf ") + base;
  (void)system(cmd.c_str());
}
}  // namespace sync_test
