// The desktop program under a virtual X server with a design window: finding its windows by
// title and opening a saved form in design through File|Open|Form.
#pragma once
#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>

#include "xdeskfixture.h"

namespace designdesk {

class DesignDeskTest : public xdesk_fixture::DesktopOnXTest {
 protected:
  ::Window waitFor(const std::string& title, int seconds = 60) {
    ::Window found = 0;
    for (int tries = 0; tries < seconds * 20 && !found; ++tries) {
      found = findWindow(title);
      if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return found;
  }
  std::string titleOf(::Window xid) {
    char* name = nullptr;
    std::string out;
    if (XFetchName(display, xid, &name) && name) {
      out = name;
      XFree(name);
    }
    return out;
  }
  // The titles of the top-level windows, for messages.
  std::string shown() {
    ::Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned int count = 0;
    std::string out;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
      const std::string t = titleOf(children[i]);
      if (!t.empty()) out += "[" + t + "] ";
    }
    if (children) XFree(children);
    return out;
  }
  // File|Open|Form, the name typed and the design chosen.
  void openInDesign(::Window frame, const std::string& file) {
    key(frame, XK_Alt_L);
    key(frame, XK_f, Mod1Mask);
    key(frame, XK_Right);
    key(frame, XK_Return);
    const ::Window dialog = waitFor("Open Form", 30);
    ASSERT_NE(0u, dialog) << shown();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    press(dialog, XK_Alt_L, true, 0);
    key(dialog, XK_n, Mod1Mask);
    press(dialog, XK_Alt_L, false, Mod1Mask);
    for (char c : file) key(dialog, c == '.' ? XK_period : XStringToKeysym(std::string(1, c).c_str()));
    press(dialog, XK_Alt_L, true, 0);
    key(dialog, XK_e, Mod1Mask);
    press(dialog, XK_Alt_L, false, Mod1Mask);
    key(dialog, XK_Return);
  }
  // Ctrl+F4 closes the design window; its save query is answered Yes.
  void closeSaving(::Window frame) {
    press(frame, XK_Control_L, true, 0);
    key(frame, XK_F4, ControlMask);
    press(frame, XK_Control_L, false, ControlMask);
    const ::Window query = waitFor("Vandrel", 30);
    ASSERT_NE(0u, query) << shown();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    key(query, XK_Return);
  }
  // The frame's title once it says what is wanted (or after 30 seconds).
  std::string titleSaying(::Window frame, const std::string& wanted) {
    std::string title;
    for (int tries = 0; tries < 600 && title != wanted; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      title = titleOf(frame);
    }
    return title;
  }
};

}  // namespace designdesk
