// DeleteDC of the contexts made for windows: passed to the window manager that registered
// for them, or, with none registered, freed as ReleaseWindowDC frees them.
#include <gtest/gtest.h>
#include <vector>
#include "win32/gdisurface.h"

namespace windowdc_test {

struct Released {
  HWND window;
  HDC dc;
};
std::vector<Released> released;
int answer = 1;

int WINAPI Release(HWND window, HDC dc) {
  released.push_back({window, dc});
  if (answer != 0) vrplat::gdi::ReleaseWindowDC(window, dc);
  return answer;
}

TEST(WindowContexts, DeleteDCWithoutAWindowManagerFreesThem) {
  std::vector<uint32_t> surface(16 * 16, 0x00FFFFFF);
  HWND window = reinterpret_cast<HWND>(0x2345);
  for (HDC dc : {vrplat::gdi::CreateWindowDC(nullptr),
                 vrplat::gdi::CreateSurfaceDC(window, surface.data(), 16, 16, 16, 0, 0, 16, 16)}) {
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_FALSE(vrplat::gdi::ReleaseWindowDC(window, dc));
  }
}

TEST(WindowContexts, DeleteDCAsksTheWindowManager) {
  std::vector<uint32_t> surface(16 * 16, 0x00FFFFFF);
  HWND window = reinterpret_cast<HWND>(0x2345);
  released.clear();
  vrplat::gdi::SetWindowDcRelease(&Release);
  HDC dc = vrplat::gdi::CreateSurfaceDC(window, surface.data(), 16, 16, 16, 0, 0, 16, 16);
  ASSERT_NE(dc, nullptr);
  // The window manager refuses (an own context): it stays.
  answer = 0;
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_DC));
  // It gives it back.
  answer = 1;
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(GetObjectType(dc), 0u);
  ASSERT_EQ(released.size(), 2u);
  EXPECT_EQ(released[1].window, window);
  EXPECT_EQ(released[1].dc, dc);
  // Other contexts are never its business.
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_EQ(released.size(), 2u);
  vrplat::gdi::SetWindowDcRelease(nullptr);
}

}  // namespace windowdc_test
