// Window creation over classes of other modules, failed creations, handlers that raise,
// windows that the framework did not create, and control notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mfc/mfc.h"

namespace creation_test {

std::vector<std::string> gEvents;
int gLiveFrames = 0;
int gDesktopProcCalls = 0;

LRESULT CALLBACK DesktopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ++gDesktopProcCalls;
  if (message == WM_USER + 5) return 555;
  return DefWindowProcA(window, message, wParam, lParam);
}

// A frame over a class that another module registered with its own procedure, as the
// desktop's main frame is over its desktop class.
class ForeignClassFrame : public CFrameWnd {
 public:
  ForeignClassFrame() { ++gLiveFrames; }
  ~ForeignClassFrame() override { --gLiveFrames; }
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    cs.lpszClass = "VRTESTDESKCLASS";
    return CFrameWnd::PreCreateWindow(cs);
  }
  int OnCreate(LPCREATESTRUCT cs) {
    gEvents.push_back("OnCreate");
    if (failCreate) return -1;
    if (raiseInCreate) AfxThrowMemoryException();
    return CFrameWnd::OnCreate(cs);
  }
  LRESULT OnRaise(WPARAM, LPARAM) { AfxThrowArchiveException(CArchiveException::badIndex); }
  void OnClicked() { gEvents.push_back("clicked"); }
  void OnTabChange(NMHDR* header, LRESULT* result) {
    gEvents.push_back("notify " + std::to_string(header->idFrom));
    *result = 9;
  }
  static bool failCreate;
  static bool raiseInCreate;

 protected:
  DECLARE_MESSAGE_MAP()
};
bool ForeignClassFrame::failCreate = false;
bool ForeignClassFrame::raiseInCreate = false;
BEGIN_MESSAGE_MAP(ForeignClassFrame, CFrameWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_USER + 6, OnRaise)
ON_BN_CLICKED(41, OnClicked)
ON_NOTIFY(-551 /* TCN_SELCHANGE */, 40005, OnTabChange)
END_MESSAGE_MAP()

class CreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gEvents.clear();
    gDesktopProcCalls = 0;
    ForeignClassFrame::failCreate = false;
    ForeignClassFrame::raiseInCreate = false;
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DesktopProc;
    wc.cbWndExtra = 12;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = "VRTESTDESKCLASS";
    RegisterClassA(&wc);
  }
  void TearDown() override {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message != WM_QUIT) DispatchMessageA(&msg);
    }
    UnregisterClassA("VRTESTDESKCLASS", AfxGetInstanceHandle());
  }
};

TEST_F(CreationTest, ForeignClassKeepsItsNameAndBecomesTheDefault) {
  auto* frame = new ForeignClassFrame;
  ASSERT_TRUE(frame->Create(nullptr, "Desk"));
  HWND window = frame->m_hWnd;
  // The object saw the window's creation.
  ASSERT_FALSE(gEvents.empty());
  EXPECT_EQ(gEvents.front(), "OnCreate");
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  EXPECT_STREQ(name, "VRTESTDESKCLASS");
  EXPECT_EQ(FindWindowA("VRTESTDESKCLASS", nullptr), window);
  // The class's extra bytes are kept.
  SetWindowLongA(window, 8, 0x5151);
  EXPECT_EQ(GetWindowLongA(window, 8), 0x5151);
  // What the map does not take goes to the class's own procedure.
  gDesktopProcCalls = 0;
  EXPECT_EQ(SendMessageA(window, WM_USER + 5, 0, 0), 555);
  EXPECT_GT(gDesktopProcCalls, 0);
  // A second window of the class is also the framework's.
  auto* second = new ForeignClassFrame;
  ASSERT_TRUE(second->Create(nullptr, "Desk 2"));
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "OnCreate"), 2);
  ::DestroyWindow(second->m_hWnd);
  ::DestroyWindow(window);
  EXPECT_EQ(gLiveFrames, 0);  // each frame deleted itself with its window
}

TEST_F(CreationTest, FailedCreationDeletesTheFrameOnce) {
  // OnCreate answering -1, and OnCreate raising: creation fails, the frame goes once.
  for (bool raise : {false, true}) {
    ForeignClassFrame::failCreate = !raise;
    ForeignClassFrame::raiseInCreate = raise;
    auto* frame = new ForeignClassFrame;
    EXPECT_FALSE(frame->Create(nullptr, "Doomed")) << raise;
    EXPECT_EQ(gLiveFrames, 0) << raise;
    EXPECT_EQ(FindWindowA("VRTESTDESKCLASS", "Doomed"), nullptr) << raise;
  }
}

TEST_F(CreationTest, HandlersThatRaiseAreContained) {
  auto* frame = new ForeignClassFrame;
  ASSERT_TRUE(frame->Create(nullptr, "Desk"));
  EXPECT_EQ(SendMessageA(frame->m_hWnd, WM_USER + 6, 0, 0), 0);
  // The window and its object still work.
  EXPECT_EQ(CWnd::FromHandlePermanent(frame->m_hWnd), frame);
  EXPECT_EQ(SendMessageA(frame->m_hWnd, WM_USER + 5, 0, 0), 555);
  ::DestroyWindow(frame->m_hWnd);
  EXPECT_EQ(gLiveFrames, 0);
}

TEST_F(CreationTest, ControlCommandsAndNotifications) {
  auto* frame = new ForeignClassFrame;
  ASSERT_TRUE(frame->Create(nullptr, "Desk"));
  HWND button = CreateWindowExA(0, "BUTTON", "Go", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, frame->m_hWnd,
                                reinterpret_cast<HMENU>(41), nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  SendMessageA(frame->m_hWnd, WM_COMMAND, MAKEWPARAM(41, 0 /* BN_CLICKED */), reinterpret_cast<LPARAM>(button));
  // Another notification of the same control is not the click.
  SendMessageA(frame->m_hWnd, WM_COMMAND, MAKEWPARAM(41, 5), reinterpret_cast<LPARAM>(button));
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "clicked"), 1);
  NMHDR header{button, 40005, static_cast<UINT>(-551)};
  EXPECT_EQ(SendMessageA(frame->m_hWnd, WM_NOTIFY, 40005, reinterpret_cast<LPARAM>(&header)), 9);
  EXPECT_EQ(gEvents.back(), "notify 40005");
  header.idFrom = 40006;
  gEvents.clear();
  SendMessageA(frame->m_hWnd, WM_NOTIFY, 40006, reinterpret_cast<LPARAM>(&header));
  EXPECT_TRUE(gEvents.empty());
  ::DestroyWindow(frame->m_hWnd);
}

TEST_F(CreationTest, WindowsMadeOutsideTheFrameworkAreAttachedNotTaken) {
  // A document window made by a library, outside the framework, inside an MDI frame.
  auto* frame = new CMDIFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, "MDI"));
  ASSERT_NE(frame->m_hWndMDIClient, nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefMDIChildProcA;
  wc.hInstance = AfxGetInstanceHandle();
  wc.lpszClassName = "VRTESTDOCCLASS";
  RegisterClassA(&wc);
  HWND doc = CreateMDIWindowA("VRTESTDOCCLASS", "Doc", WS_VISIBLE, 0, 0, 100, 100, frame->m_hWndMDIClient,
                              AfxGetInstanceHandle(), 0);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(reinterpret_cast<HWND>(SendMessageA(frame->m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0)), doc);
  EXPECT_EQ(frame->MDIGetActive(), nullptr);  // not known to the framework
  auto* child = new CMDIChildWnd;
  ASSERT_TRUE(child->Attach(doc));
  EXPECT_FALSE(child->Attach(doc));
  EXPECT_EQ(frame->MDIGetActive(), child);
  EXPECT_EQ(child->GetMDIFrame(), frame);
  // A temporary wrapper for an unknown handle is freed by the idle processing.
  CWnd* temp = CWnd::FromHandle(frame->m_hWndMDIClient);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(frame->m_hWndMDIClient), nullptr);
  AfxFreeTemporaryMaps();
  EXPECT_EQ(child->Detach(), doc);
  delete child;
  EXPECT_TRUE(IsWindow(doc));  // detaching leaves the window alone
  ::DestroyWindow(frame->m_hWnd);
  EXPECT_FALSE(IsWindow(doc));
  UnregisterClassA("VRTESTDOCCLASS", AfxGetInstanceHandle());
}

TEST(MenuWrapperTest, PermanentAndTemporaryWrappers) {
  HMENU handle;
  {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    handle = menu;
    EXPECT_TRUE(menu.AppendMenu(MF_STRING, 7, "Seven"));
    EXPECT_EQ(CMenu::FromHandle(handle), &menu);
    EXPECT_EQ(menu.GetMenuItemCount(), 1u);
    EXPECT_EQ(menu.GetMenuItemID(0), 7u);
    CString text;
    EXPECT_EQ(menu.GetMenuString(7, text, MF_BYCOMMAND), 5);
    EXPECT_STREQ(text, "Seven");
  }
  EXPECT_FALSE(IsMenu(handle));  // the wrapper destroyed what it held
  HMENU foreign = CreatePopupMenu();
  CMenu* temp = CMenu::FromHandle(foreign);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CMenu::FromHandle(foreign), temp);
  AfxFreeTemporaryMaps();
  EXPECT_TRUE(IsMenu(foreign));  // a temporary wrapper never destroys the handle
  CMenu owner;
  EXPECT_TRUE(owner.Attach(foreign));
  EXPECT_EQ(owner.Detach(), foreign);
  DestroyMenu(foreign);
  EXPECT_EQ(CMenu::FromHandle(nullptr), nullptr);
}

}  // namespace creation_test
