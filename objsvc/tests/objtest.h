// What the design-object runtime's tests share: a started runtime over a test desktop, memory
// streams, and small classes derived from the base classes.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "objsvc/methods.h"
#include "objsvc/objsvc.h"
#include "objsvc/props.h"
#include "testsupport/biomemory.h"
#include "testsupport/testdesk.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);
extern "C" int ObjsvcStartCount();

namespace objtest {

using Bytes = std::vector<std::uint8_t>;

// The runtime started as the desktop starts a module, and stopped again.
class ObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = new vrtest::TestDesktop();
    APinit(desk->window());
    ASSERT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  }
  void TearDown() override {
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (UIObject* o = UIOfromHandle(*it)) {
        if (!o->container) UIOdestroy(o);
      }
    DriftalEntry(desk->window(), 3, 0, 0);
    APfini(desk->window());
    delete desk;
  }
  // A new object of a class, destroyed at the end of the test with its tree.
  UIObject* make(UIClassInfo* cls) {
    UIObject* o = CreateObjectOfClass(0, cls);
    if (o) made.push_back(UIOhandle(o));
    return o;
  }
  UIManager* manager() { return static_cast<UIManager*>(make(UIMregister())); }
  UIObject* child(UIObject* parent, UIClassInfo* cls, const char* name = nullptr) {
    UIObject* o = CreateObjectOfClass(0, cls);
    if (name) UIOputName(o, name);
    UICinsertChild(parent, o, 1, nullptr, 0);
    return o;
  }
  static std::string nameOf(const UIObject* o) {
    char b[32];
    UIOgetName(o, b);
    return b;
  }
  vrtest::TestDesktop* desk = nullptr;
  std::vector<std::uint32_t> made;
};

// A class of the tests under a parent, with its own display name and properties.
inline UIClassInfo testClass(const char* name, std::uint32_t key, UIClassInfo* parent, int slots,
                             const PRpropEntry* props = nullptr, int count = 0) {
  UIClassInfo c{};
  c.className = name;
  c.key = key;
  c.parent = parent;
  c.objectSize = parent ? parent->objectSize : sizeof(UIObject);
  c.slotCount = std::uint32_t(slots);
  c.properties = props;
  c.propertyCount = count;
  c.version = c.oldestVersion = c.minReader = 1;
  return c;
}

// A window of a class of its own, both gone at the end of the scope.
struct TestWindow {
  const char* className;
  HWND window = nullptr;
  TestWindow(const char* name, WNDPROC procedure, int width, int height, DWORD style = WS_POPUP) : className(name) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = procedure ? procedure : DefWindowProcA;
    wc.cbWndExtra = FORM_WINDOW_EXTRA;  // room for a manager's window words
    wc.lpszClassName = name;
    RegisterClassA(&wc);
    window = CreateWindowA(name, "", style, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
  }
  ~TestWindow() {
    if (window) DestroyWindow(window);
    UnregisterClassA(className, nullptr);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
};

// Memory streams.
using Writer = vrtest::BioMemoryWriter;
using Reader = vrtest::BioMemoryReader;

}  // namespace objtest
