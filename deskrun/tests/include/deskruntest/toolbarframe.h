// A frame with the desktop's toolbars and status bar for the toolbar tests: the toolbar library
// started over a folder of the test's own, the frame made, and all of it ended again.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "deskrun/deskbars.h"
#include "maker/tlvui90.h"
#include "uidriver/uidriver.h"
#include "win32/commctrl.h"

namespace toolbar_frame {

// A folder of its own under the temporary folder, for the layout files.
inline std::string MakeLayoutFolder(const char* stem) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string folder = std::string(temp) + stem + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// Starts the toolbar library and shows `frame` (a new frame object with a `status` bar) with the
// desktop's item table, default toolbars and status bar; `window` is its window.
template <class Frame>
void StartToolbarFrame(Frame* frame, const std::string& folder, const char* key, HWND* window) {
  TTlvUiInitData init;
  init.pszConfigFolder = folder.c_str();
  init.pszLayoutPrefix = "TEST_";
  init.pszApplicationKey = key;
  init.pszVersion = "1.00";
  ASSERT_TRUE(TLVUIInit(&init));
  ASSERT_TRUE(frame->Create(nullptr, key, WS_OVERLAPPEDWINDOW, RECT{0, 0, 640, 420}));
  *window = frame->m_hWnd;
  frame->EnableDocking(CBRS_ALIGN_ANY);
  ASSERT_TRUE(deskrun::InitDesktopToolbarSet());
  ASSERT_TRUE(frame->status.Create(frame));
  deskrun::LoadDesktopStatusBar(frame->status, false);
  deskrun::LoadDesktopToolbars(frame);
}

// A control's image list of one 16 x 16 picture (the caller destroys it).
inline HIMAGELIST ControlImages() {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
  HDC screen = GetDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(screen, 16, 16);
  ReleaseDC(nullptr, screen);
  ImageList_Add(list, picture, nullptr);
  DeleteObject(picture);
  return list;
}

// The toolbars, the frame's window, the library and the layout files go.
inline void EndToolbarFrame(CFrameWnd* frame, HWND window, const std::string& folder) {
  DestroyTolvoToolBars(frame);
  DeleteTolvoToolBars();
  if (IsWindow(window)) ::DestroyWindow(window);
  vrplat::uidriver::Pump();
  TLVUIExit();
  DeleteFileA((folder + "\\TEST_bars.cfg").c_str());
  DeleteFileA((folder + "\\TEST_sbar.cfg").c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace toolbar_frame
