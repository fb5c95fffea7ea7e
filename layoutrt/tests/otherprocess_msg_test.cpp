// The messages by which a running form acts on one of its objects (7374) and hears that a
// link lost its lock (7375) are this process's own: another process of the user that sends or
// posts them to the form's window changes nothing, while the same messages of this process act.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "datafixture.h"
#include "layoutrt/runmode.h"
#include "testsupport/child.h"
#include "win32/user.h"


namespace data_test {
namespace {

// The sender's window is named after the process that started it, so that two test runs of
// the user never meet each other's sender.
std::string SenderTitle(const char* parent) { return std::string("Form messages of another process ") + parent; }
constexpr UINT kEnd = WM_USER + 5;

// What the form's process hands the other one: the object to act on and its form's root link.
struct Targets {
  std::uint32_t object;
  std::uint64_t link;
};

// The other process: sent the form's window and the targets, it sends and posts both messages
// to that window, and answers which of its posts the form's process took into its queue.
LRESULT CALLBACK SenderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data->cbData != sizeof(Targets)) return 0;
    Targets t;
    std::memcpy(&t, data->lpData, sizeof t);
    HWND form = reinterpret_cast<HWND>(wParam);
    constexpr LPARAM kNextRecord = 3072;
    SendMessageA(form, kFDMObjectAction, t.object, kNextRecord);
    SendMessageA(form, kFDMLockLost, 0, LPARAM(t.link));
    LRESULT posted = 0;
    if (PostMessageA(form, kFDMObjectAction, t.object, kNextRecord)) posted |= 1;
    if (PostMessageA(form, kFDMLockLost, 0, LPARAM(t.link))) posted |= 2;
    return posted;
  }
  if (message == kEnd) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(FormMessagesOtherProcess, Sends) {
  const char* parent = std::getenv("VR_FORM_MESSAGES_CHILD");
  if (parent == nullptr) GTEST_SKIP() << "run by FormMessages";
  WNDCLASSA wc{};
  wc.lpfnWndProc = SenderProc;
  wc.lpszClassName = "VrFormMessagesSender";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND window = CreateWindowExA(0, wc.lpszClassName, SenderTitle(parent).c_str(), WS_OVERLAPPED, 0, 0, 20, 20, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const auto start = std::chrono::steady_clock::now();
  MSG msg;
  for (;;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      DispatchMessageA(&msg);
      continue;
    }
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "never told to end";
    usleep(1000);
  }
  DestroyWindow(window);
}

// Handles this thread's messages until `done` or the time is up.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (done()) return true;
    if (std::chrono::steady_clock::now() - start > limit) return false;
    usleep(1000);
  }
}

pid_t StartSender() {
  return testsupport::StartSelf("FormMessagesOtherProcess.Sends", {"VR_FORM_MESSAGES_CHILD=" + std::to_string(getpid())});
}

struct Reaper {
  pid_t pid;
  ~Reaper() {
    if (pid > 0) testsupport::StopChild(pid, SIGKILL);
  }
};

class FormMessages : public DataTest {};

TEST_F(FormMessages, ObjectActionsAndLostLocksOfAnotherProcessChangeNothing) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  UIObject* page = add(d, "Page", "Page1");
  HWND form = CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr);
  ASSERT_NE(nullptr, form);
  Run(d);
  TableLink* root = FMrecord(d)->dataModel;
  if (!static_cast<UIContainer*>(page)->number) uidCatalog(d, page);
  const Targets targets{static_cast<UIContainer*>(page)->number, std::uint64_t(reinterpret_cast<ULONG_PTR>(root))};
  ASSERT_NE(0u, targets.object);
  // The record is being edited with a change that a lost lock would cancel.
  ASSERT_EQ(0, Action(d, 3078));  // DataBeginEdit
  ASSERT_EQ(0, FMfieldPut(root, 2, "Changed"));

  pid_t child = StartSender();
  ASSERT_GT(child, 0);
  Reaper reaper{child};
  HWND sender = nullptr;
  const std::string title = SenderTitle(std::to_string(getpid()).c_str());
  ASSERT_TRUE(PumpUntil([&] { return (sender = FindWindowA(nullptr, title.c_str())) != nullptr; }));
  COPYDATASTRUCT data{0, sizeof targets, const_cast<Targets*>(&targets)};
  EXPECT_EQ(3, SendMessageA(sender, WM_COPYDATA, reinterpret_cast<WPARAM>(form), reinterpret_cast<LPARAM>(&data)))
      << "both posts reached the form's window";
  PumpUntil([] { return false; }, std::chrono::milliseconds(500));  // the posted ones are handled too
  EXPECT_EQ(1, LongOf(root, 1)) << "no move";
  EXPECT_EQ("Changed", TextOf(root, 2)) << "the change is kept";
  EXPECT_TRUE(root->recordState & kRecEdit);

  // The same messages of this process act.
  ASSERT_TRUE(PostMessageA(form, kFDMObjectAction, targets.object, 3072));
  ASSERT_TRUE(PumpUntil([&] { return LongOf(root, 1) == 2; })) << "the object's action moved the form";
  ASSERT_EQ(0, Action(d, 3078));
  ASSERT_EQ(0, FMfieldPut(root, 2, "Changed"));
  SendMessageA(form, kFDMLockLost, 0, LPARAM(root));
  EXPECT_EQ("O2", TextOf(root, 2)) << "a lost lock cancels the change";

  ASSERT_TRUE(PostMessageA(sender, kEnd, 0, 0));
  int answer = -1;
  ASSERT_TRUE(PumpUntil([&] { return testsupport::ChildEnded(child, &answer); }));
  reaper.pid = 0;
  EXPECT_EQ(answer, 0);
}

}  // namespace
}  // namespace data_test
