// A parent window that records the notifications its common controls send.
#pragma once
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace comctltest {

struct Event {
  UINT message;  // WM_NOTIFY, WM_HSCROLL, WM_VSCROLL
  int code;      // notification code, or LOWORD(wParam) of a scroll message
  int pos;       // HIWORD(wParam) of a scroll message
  bool operator==(const Event& o) const { return message == o.message && code == o.code && pos == o.pos; }
};
inline std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << "{0x" << std::hex << e.message << std::dec << ", " << e.code << ", " << e.pos << "}";
}

extern std::vector<Event> events;
// Answer the parent gives to a WM_NOTIFY with this code (0 otherwise).
extern UINT vetoCode;
// Called for UDN_DELTAPOS, so a test can change the delta.
extern int forcedDelta;
// Every WM_DRAWITEM the parent got, as it came.
extern std::vector<DRAWITEMSTRUCT> drawItems;
// When set, sees every WM_NOTIFY before the parent answers it.
extern std::function<void(const NMHDR*)> noticeHook;

class ComctlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  HWND Child(const char* className, DWORD style, int x, int y, int cx, int cy, int id = 100,
             const char* text = nullptr);
  HWND parent = nullptr;
};

}  // namespace comctltest
