// The frame of the framework's test programs: the tests' resource library, an application
// object of the test's own class, and its main frame loaded from the resources and shown;
// afterwards the frame goes, its pending messages with it, and then the application.
#pragma once
#include <gtest/gtest.h>

#include "mfc/mfc.h"
#include "uidriver/uidriver.h"

template <typename App, typename Frame>
class FrameProgramTest : public ::testing::Test {
 protected:
  static constexpr UINT kMainFrame = 100;  // IDR_MAIN of the tests' resources

  // `place`: where the frame goes before it is shown (empty: where it was made).
  explicit FrameProgramTest(RECT place = RECT{}) : place_(place) {}

  static void SetUpTestSuite() { resources_ = LoadLibraryA("VRMFCTST.DLL"); }
  static void TearDownTestSuite() {
    if (resources_) FreeLibrary(resources_);
    resources_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(resources_, nullptr);
    app_ = new App;
    AfxSetResourceHandle(resources_);
    frame_ = static_cast<Frame*>(RUNTIME_CLASS(Frame)->CreateObject());
    ASSERT_TRUE(frame_->LoadFrame(kMainFrame, WS_OVERLAPPEDWINDOW));
    app_->m_pMainWnd = frame_;
    if (place_.right > place_.left)
      frame_->MoveWindow(place_.left, place_.top, place_.right - place_.left, place_.bottom - place_.top);
    frame_->ShowWindow(SW_SHOW);
    window_ = frame_->m_hWnd;
  }
  void TearDown() override {
    if (IsWindow(window_)) ::DestroyWindow(window_);
    Drain();
    delete app_;
    app_ = nullptr;
    AfxSetResourceHandle(AfxGetInstanceHandle());
    vrplat::uidriver::ClearPopupMenuRules();
  }
  // Dispatches what is queued (a quit message is dropped).
  void Drain() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message != WM_QUIT) DispatchMessageA(&msg);
    }
  }

  static inline HMODULE resources_ = nullptr;
  RECT place_;
  App* app_ = nullptr;
  Frame* frame_ = nullptr;
  HWND window_ = nullptr;
};
