// Delayed clipboard formats between processes: the owner in another process renders on
// request from its message loop, a reader gives up after the time limit when the owner
// does not answer, the owner renders everything when its process ends, and an owner
// hears WM_DESTROYCLIPBOARD when another process empties the clipboard. The owner is
// this test program run again as a child, its half chosen by an environment variable;
// the two halves meet through marker files in the test home.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <windows.h>
#include "testsupport/child.h"
#include "win32/sync.h"


namespace clipboard_render_test {

const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x00400000);
const char* const kFormatName = "Vandrel Delayed Format";

std::string Marker(const std::string& name) { return std::string(std::getenv("VANDREL_HOME")) + "/render_" + name; }
void Touch(const std::string& name) { std::ofstream(Marker(name)) << "1"; }
bool Exists(const std::string& name) { return access(Marker(name).c_str(), F_OK) == 0; }
void Remove(const std::string& name) { unlink(Marker(name).c_str()); }

bool WaitFor(const std::string& name, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!Exists(name)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

HGLOBAL Text(const char* text) {
  size_t n = std::strlen(text) + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(h), text, n);
  GlobalUnlock(h);
  return h;
}

std::string TextOf(HANDLE h) {
  if (h == nullptr) return "<null>";
  const char* p = static_cast<const char*>(GlobalLock(h));
  std::string s(p, strnlen(p, GlobalSize(h)));
  GlobalUnlock(h);
  return s;
}

// The owner's window: renders on request, and everything at the end when asked.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_RENDERFORMAT) {
    if (wParam == CF_TEXT) SetClipboardData(CF_TEXT, Text("rendered in the child"));
    if (wParam == RegisterClipboardFormatA(kFormatName)) SetClipboardData(UINT(wParam), Text("delayed bytes"));
    return 0;
  }
  if (message == WM_RENDERALLFORMATS) {
    if (OpenClipboard(window)) {
      SetClipboardData(CF_TEXT, Text("rendered at the end"));
      CloseClipboard();
    }
    return 0;
  }
  if (message == WM_DESTROYCLIPBOARD) Touch("destroyed");
  return DefWindowProcA(window, message, wParam, lParam);
}

pid_t SpawnOwner(const char* mode) {
  return testsupport::StartSelf("ClipboardRenderChild.Owner", {std::string("VR_CLIPBOARD_RENDER_CHILD=") + mode});
}

int Reap(pid_t child) {
  const int answer = testsupport::WaitChild(child);
  return answer >= 128 ? -1 : answer;  // a signal that ended it is no exit code
}

// The child's half: it promises text and a registered format, then serves (mode
// "serve"), sleeps without looking at its queue ("stall"), or ends at once ("leave").
TEST(ClipboardRenderChild, Owner) {
  const char* mode = std::getenv("VR_CLIPBOARD_RENDER_CHILD");
  if (mode == nullptr) GTEST_SKIP() << "run by the ClipboardRender tests";
  WNDCLASSA wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.hInstance = kInstance;
  wc.lpszClassName = "VrClipRenderOwner";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND owner = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, kInstance, nullptr);
  ASSERT_TRUE(OpenClipboard(owner));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_TEXT, nullptr);
  SetClipboardData(RegisterClipboardFormatA(kFormatName), nullptr);
  ASSERT_TRUE(CloseClipboard());
  Touch("ready");
  if (std::strcmp(mode, "stall") == 0) {
    WaitFor("quit", 30);
    return;
  }
  if (std::strcmp(mode, "leave") == 0) return;  // the process ends with the promise open
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Exists("quit") && std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

class ClipboardRender : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"ready", "quit", "destroyed"}) Remove(name);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = kInstance;
    wc.lpszClassName = "VrClipRenderReader";
    RegisterClassA(&wc);
    reader_ = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, kInstance, nullptr);
  }
  void TearDown() override {
    if (GetOpenClipboardWindow() != nullptr) CloseClipboard();
    Touch("quit");
    if (child_ > 0) {
      EXPECT_EQ(Reap(child_), 0);
    }
    DestroyWindow(reader_);
    UnregisterClassA("VrClipRenderReader", kInstance);
  }
  HWND reader_ = nullptr;
  pid_t child_ = -1;
};

TEST_F(ClipboardRender, OwnerInAnotherProcessRendersOnRequest) {
  child_ = SpawnOwner("serve");
  ASSERT_GT(child_, 0);
  ASSERT_TRUE(WaitFor("ready", 60));
  // The owner's endpoint is a socket file among the user's private endpoints.
  sockaddr_un address{};
  socklen_t length = 0;
  std::string endpoint;
  ASSERT_TRUE(vrplat::EndpointAddress(("clip-" + std::to_string(child_)).c_str(), address, length, endpoint));
  EXPECT_EQ(0u, endpoint.rfind(vrplat::InstanceChannelFolder() + "/", 0)) << endpoint;
  struct stat st {};
  EXPECT_EQ(0, stat(endpoint.c_str(), &st)) << endpoint;
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  UINT format = RegisterClipboardFormatA(kFormatName);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(format));
  ASSERT_TRUE(OpenClipboard(reader_));
  EXPECT_EQ(TextOf(GetClipboardData(CF_TEXT)), "rendered in the child");
  EXPECT_EQ(TextOf(GetClipboardData(format)), "delayed bytes");
  EXPECT_NE(GetClipboardData(CF_UNICODETEXT), nullptr);  // made from the rendered text
  ASSERT_TRUE(CloseClipboard());

  // Emptied here: the owner over there hears that it lost the clipboard.
  ASSERT_TRUE(OpenClipboard(reader_));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_TEXT, Text("the reader's own"));
  ASSERT_TRUE(CloseClipboard());
  EXPECT_TRUE(WaitFor("destroyed", 30));
}

TEST_F(ClipboardRender, ReaderGivesUpWhenTheOwnerDoesNotAnswer) {
  child_ = SpawnOwner("stall");
  ASSERT_GT(child_, 0);
  ASSERT_TRUE(WaitFor("ready", 60));
  ASSERT_TRUE(OpenClipboard(reader_));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(waited.count(), 4500);  // the time limit is five seconds
  EXPECT_LT(waited.count(), 20000);
  ASSERT_TRUE(CloseClipboard());
}

TEST_F(ClipboardRender, OwnerRendersEverythingWhenItsProcessEnds) {
  child_ = SpawnOwner("leave");
  ASSERT_GT(child_, 0);
  EXPECT_EQ(Reap(child_), 0);
  child_ = -1;
  ASSERT_TRUE(OpenClipboard(reader_));
  EXPECT_EQ(TextOf(GetClipboardData(CF_TEXT)), "rendered at the end");
  // What it did not render is gone with it.
  EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormatA(kFormatName)));
  EXPECT_EQ(GetClipboardData(RegisterClipboardFormatA(kFormatName)), nullptr);
  ASSERT_TRUE(CloseClipboard());
}

// An owner window that goes away renders its promises first, so readers still get the data.
TEST(ClipboardRenderOnDestroy, OwnerRendersEverythingBeforeItGoes) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.hInstance = kInstance;
  wc.lpszClassName = "VrClipRenderDying";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND owner = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, kInstance, nullptr);
  ASSERT_TRUE(OpenClipboard(owner));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_TEXT, nullptr);
  ASSERT_TRUE(CloseClipboard());
  ASSERT_TRUE(DestroyWindow(owner));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(TextOf(GetClipboardData(CF_TEXT)), "rendered at the end");
  CloseClipboard();
  UnregisterClassA(wc.lpszClassName, kInstance);
}

}  // namespace clipboard_render_test
