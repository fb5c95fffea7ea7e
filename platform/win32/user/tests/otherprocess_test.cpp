// Top-level windows of another process of the user: found by title, described, sent and
// posted to; registered messages by name, WM_COPYDATA with its data and its sender, answers to
// a call-back, messages whose parameters cannot cross refused, and the sender a window
// procedure is told.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/child.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/sysinfo.h"
#include "win32/user.h"


namespace otherprocess_test {

constexpr char kAsk[] = "Vandrel other-process question";
constexpr char kReply[] = "Vandrel other-process reply";
constexpr ULONG_PTR kBurst = 0xB5;

// How many messages of a burst came in the order they were sent, counted from the first;
// -1 once one came out of its turn.
long burstInOrder = 0;

LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == RegisterWindowMessageA(kAsk)) return 1000 + LRESULT(wParam);
  if (message == WM_COPYDATA && reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData == kBurst) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    long number = -1;
    if (data->cbData == sizeof number) std::memcpy(&number, data->lpData, sizeof number);
    // The sender's window is described by asking its process, while later messages of the
    // burst are arriving.
    char title[64] = {};
    GetWindowTextA(reinterpret_cast<HWND>(wParam), title, sizeof title);
    bool fits = std::strcmp(title, "Burst sender") == 0 && number == burstInOrder;
    burstInOrder = burstInOrder >= 0 && fits ? burstInOrder + 1 : -1;
    return 1;
  }
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    bool hello = data->cbData == 5 && std::memcmp(data->lpData, "hello", 5) == 0;
    // answered to the sender's window while the sender still waits for this answer
    SendMessageA(reinterpret_cast<HWND>(wParam), RegisterWindowMessageA(kReply), data->dwData, hello ? 1 : 0);
    return LRESULT(data->cbData);
  }
  if (message == WM_USER + 5) {
    PostQuitMessage(0);
    return 0;
  }
  if (message == WM_USER + 6) return LRESULT(burstInOrder);
  // Bit 0: the message came from another process; bit 1: a message its procedure sends to
  // the same window in its turn comes from this one.
  if (message == WM_USER + 7) {
    const bool fromOther = vrplat::MessageSenderProcess() != GetCurrentProcessId();
    return LRESULT(fromOther) | (SendMessageA(window, WM_USER + 8, 0, 0) << 1);
  }
  if (message == WM_USER + 8) return vrplat::MessageSenderProcess() == GetCurrentProcessId();
  return DefWindowProcA(window, message, wParam, lParam);
}

// The other process: numbers its registered messages differently, shows one window and takes
// messages until told to end.
TEST(OtherProcessChild, Serves) {
  if (std::getenv("VR_OTHER_PROCESS_CHILD") == nullptr) GTEST_SKIP() << "run by OtherProcessWindows";
  for (int i = 0; i < 40; ++i) RegisterWindowMessageA(("Vandrel child's own " + std::to_string(i)).c_str());
  WNDCLASSA wc{};
  wc.lpfnWndProc = ChildProc;
  wc.lpszClassName = "VrOtherChild";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND window = CreateWindowExA(0, "VrOtherChild", "Other child", WS_OVERLAPPED, 0, 0, 20, 20, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  auto start = std::chrono::steady_clock::now();
  MSG msg;
  for (;;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      DispatchMessageA(&msg);
      continue;
    }
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "never told to end";
    usleep(1000);
  }
  DestroyWindow(window);
}

std::vector<std::pair<WPARAM, LPARAM>> replies;
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == RegisterWindowMessageA(kReply)) {
    replies.emplace_back(wParam, lParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

struct Answer {
  HWND window = nullptr;
  ULONG_PTR data = 0;
  LRESULT result = 0;
  int calls = 0;
};
VOID CALLBACK Answered(HWND window, UINT, ULONG_PTR data, LRESULT result) {
  Answer* a = reinterpret_cast<Answer*>(data);
  a->window = window;
  a->result = result;
  ++a->calls;
}

// Takes messages until `done` or ten seconds.
bool PumpUntil(const std::function<bool()>& done) {
  auto start = std::chrono::steady_clock::now();
  while (!done()) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
    usleep(1000);
  }
  return true;
}

// Starts the other process; its id, or -1.
pid_t StartChild() { return testsupport::StartSelf("OtherProcessChild.Serves", {"VR_OTHER_PROCESS_CHILD=1"}); }

struct Reaper {
  pid_t pid;
  ~Reaper() {
    if (pid > 0) testsupport::StopChild(pid, SIGKILL);
  }
};

TEST(OtherProcessWindows, AreFoundDescribedAndSentTo) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ParentProc;
  wc.lpszClassName = "VrOtherParent";
  RegisterClassA(&wc);
  HWND own = CreateWindowExA(0, "VrOtherParent", "Other parent", WS_OVERLAPPED, 0, 0, 20, 20, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(FindWindowA(nullptr, "Other child"), nullptr) << "no such window anywhere yet";

  pid_t child = StartChild();
  ASSERT_GT(child, 0);
  Reaper reaper{child};

  HWND other = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (other = FindWindowA(nullptr, "other CHILD")) != nullptr; }))
      << "found by its title, without case";
  EXPECT_NE(other, own);
  EXPECT_EQ(FindWindowA("VrOtherChild", nullptr), other) << "and by its class name";
  EXPECT_EQ(FindWindowA(nullptr, "Other parent"), own) << "this process's own windows come first";
  char name[64] = {};
  EXPECT_EQ(GetClassNameA(other, name, sizeof name), 12);
  EXPECT_STREQ(name, "VrOtherChild");
  EXPECT_EQ(GetWindowTextA(other, name, sizeof name), 11);
  EXPECT_STREQ(name, "Other child");
  DWORD process = 0;
  GetWindowThreadProcessId(other, &process);
  EXPECT_EQ(process, DWORD(child));
  EXPECT_TRUE(IsWindow(other));

  // A registered message goes by its name: the other process answers under its own number.
  EXPECT_EQ(SendMessageA(other, RegisterWindowMessageA(kAsk), 7, 0), 1007);

  // The data travels; the sender's window becomes a handle the other process can answer to.
  replies.clear();
  COPYDATASTRUCT data{42, 5, const_cast<char*>("hello")};
  EXPECT_EQ(SendMessageA(other, WM_COPYDATA, reinterpret_cast<WPARAM>(own), reinterpret_cast<LPARAM>(&data)), 5);
  ASSERT_EQ(replies.size(), 1u) << "served while waiting for the answer";
  EXPECT_EQ(replies[0], (std::pair<WPARAM, LPARAM>(42, 1)));

  // A pointer that means nothing in the other process does not cross.
  SetLastError(0);
  EXPECT_EQ(SendMessageA(other, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("changed")), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(PostMessageA(other, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
  GetWindowTextA(other, name, sizeof name);
  EXPECT_STREQ(name, "Other child");

  // The call-back gets the answer later, in this thread's message loop; a broadcast reaches
  // the other process's window and this process's own.
  Answer one, all;
  ASSERT_TRUE(SendMessageCallbackA(other, RegisterWindowMessageA(kAsk), 9, 0, Answered, ULONG_PTR(&one)));
  EXPECT_EQ(one.calls, 0);
  ASSERT_TRUE(SendMessageCallbackA(HWND_BROADCAST, RegisterWindowMessageA(kAsk), 3, 0, Answered, ULONG_PTR(&all)));
  ASSERT_TRUE(PumpUntil([&] { return one.calls == 1 && all.window == other; }));
  EXPECT_EQ(one.window, other);
  EXPECT_EQ(one.result, 1009);
  EXPECT_EQ(all.result, 1003);

  // The other process's procedure sees this process as its message's sender, and itself as the
  // sender of what it sends on.
  EXPECT_EQ(SendMessageA(other, WM_USER + 7, 0, 0), 3);

  // Posted: the other process ends, and its window is gone.
  ASSERT_TRUE(PostMessageA(other, WM_USER + 5, 0, 0));
  int answer = -1;
  ASSERT_TRUE(PumpUntil([&] { return testsupport::ChildEnded(child, &answer); }));
  reaper.pid = 0;
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(IsWindow(other));
  EXPECT_EQ(FindWindowA(nullptr, "Other child"), nullptr);
  DestroyWindow(own);
}

// Messages that one thread sends to one window of another process are handled there in the
// order sent, also when handling one waits on this process (here to describe the sender's
// window) while the later ones are arriving.
TEST(OtherProcessWindows, ABurstOfSendsIsHandledInTheOrderSent) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ParentProc;
  wc.lpszClassName = "VrOtherParent";
  RegisterClassA(&wc);  // or already registered
  HWND own = CreateWindowExA(0, "VrOtherParent", "Burst sender", WS_OVERLAPPED, 0, 0, 20, 20, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(own, nullptr);
  pid_t child = StartChild();
  ASSERT_GT(child, 0);
  Reaper reaper{child};
  HWND other = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (other = FindWindowA(nullptr, "Other child")) != nullptr; }));
  // This process answers slowly, as under load: its endpoint is kept busy by a request that
  // stalls half-way until the burst has been sent and a while has passed.
  int stall = vrplat::ConnectProcessChannel(GetCurrentProcessId());
  ASSERT_GE(stall, 0);
  ASSERT_TRUE(vrplat::WriteSocket(stall, "VRWM", 4));
  constexpr long kCount = 200;
  std::vector<long> numbers(kCount);
  Answer answers;
  for (long i = 0; i < kCount; ++i) {
    numbers[i] = i;
    COPYDATASTRUCT data{kBurst, sizeof(long), &numbers[i]};
    ASSERT_TRUE(SendMessageCallbackA(other, WM_COPYDATA, reinterpret_cast<WPARAM>(own),
                                     reinterpret_cast<LPARAM>(&data), Answered, ULONG_PTR(&answers)));
  }
  usleep(300 * 1000);
  close(stall);
  ASSERT_TRUE(PumpUntil([&] { return answers.calls == kCount; }));
  EXPECT_EQ(SendMessageA(other, WM_USER + 6, 0, 0), kCount) << "every one in its turn";
  ASSERT_TRUE(PostMessageA(other, WM_USER + 5, 0, 0));
  int answer = -1;
  ASSERT_TRUE(PumpUntil([&] { return testsupport::ChildEnded(child, &answer); }));
  reaper.pid = 0;
  DestroyWindow(own);
}

// What another process may send is read within its limits: a frame that breaks them is
// dropped unanswered and the endpoint goes on answering.
TEST(OtherProcessWindows, FramesBeyondTheirLimitsAreDroppedUnanswered) {
  HWND own = CreateWindowExA(0, "VrOtherParent", "Framed", WS_OVERLAPPED, 0, 0, 20, 20, nullptr, nullptr, nullptr,
                             nullptr);
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // opens this process's endpoint
  // "VRWM", kind, target, message, name length, wParam, lParam, data id, data length, 0
  auto frame = [](uint32_t magic, uint32_t kind, uint32_t nameLength, uint32_t dataLength) {
    std::vector<uint8_t> f(56, 0);
    std::memcpy(&f[0], &magic, 4);
    std::memcpy(&f[4], &kind, 4);
    std::memcpy(&f[20], &nameLength, 4);
    std::memcpy(&f[48], &dataLength, 4);
    return f;
  };
  // The answer's first word, or 0 when the connection was closed without one.
  auto ask = [](const std::vector<uint8_t>& f) -> uint32_t {
    int fd = vrplat::ConnectProcessChannel(GetCurrentProcessId());
    if (fd < 0) return 1;
    vrplat::WriteSocket(fd, f.data(), f.size());
    uint32_t magic = 0;
    bool got = vrplat::ReadSocket(fd, &magic, sizeof magic, 5000);
    close(fd);
    return got ? magic : 0;
  };
  const uint32_t request = 0x4D575256, answer = 0x41575256;
  EXPECT_EQ(ask(frame(0x12345678, 3, 0, 0)), 0u) << "not a request";
  EXPECT_EQ(ask(frame(request, 1, 100000, 0)), 0u) << "a message name too long";
  EXPECT_EQ(ask(frame(request, 1, 0, 0x7FFFFFFF)), 0u) << "data too large";
  EXPECT_EQ(ask(frame(request, 9, 0, 0)), answer) << "an unknown kind is answered as refused";
  EXPECT_EQ(ask(frame(request, 3, 0, 0)), answer) << "and a list still is answered";
  DestroyWindow(own);
}

}  // namespace otherprocess_test
