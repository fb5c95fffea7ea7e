// Tooltips of a running form's objects: one shared tooltip window for the placed objects, built
// again for each object the pointer enters that shows a tooltip, and the own tooltip windows of
// objects that hold a control window (OLE objects and native controls), with their cached texts.
#include <cstring>
#include <string>
#include <unordered_map>

#include "coresvc/startup.h"
#include "internal.h"
#include "layoutrt/runmode.h"
#include "shapeops.h"
#include "win32/commctrl.h"

namespace layoutrt {
namespace lrtooltips {
constexpr const char* kToolTipClass = "tooltips_class32";
constexpr std::uint32_t kTypeOle = 37;
// The engine's one tooltip window for the placed objects.
struct SharedTip {
  HWND window = nullptr;
  bool active = false;
};
SharedTip& shared() {
  static SharedTip tip;
  return tip;
}
// What an object with a control window keeps for its own tooltip: the window and a cached copy
// of its text, in a buffer that grows in steps of 50 characters.
struct OwnTip {
  HWND window = nullptr;
  std::string cached;
  std::size_t capacity = 0;  // in steps of 50 characters
};
std::unordered_map<const UIObject*, OwnTip>& ownTips() {
  static std::unordered_map<const UIObject*, OwnTip> tips;
  return tips;
}
bool showsTip(const UIObject* o) { return o && o->tooltip && o->tooltipText && o->tooltipText[0]; }
bool disabled(const UIObject* o) { return (o->modeBits & kUIMDisabled) != 0; }
// The cache takes the text when it differs; false when it cannot grow for it.
bool cacheText(OwnTip& t, const char* text) {
  if (t.capacity && t.cached == text) return true;
  const std::size_t need = (std::strlen(text) + 1 + 49) / 50;
  try {
    if (need > t.capacity) {
      t.cached.reserve(need * 50);
      t.capacity = need;
    }
    t.cached = text;
  } catch (...) {
    return false;
  }
  return true;
}
TOOLINFOA toolFor(HWND owner, UINT flags, UINT_PTR id, const RECT& r, const char* text) {
  TOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  ti.uFlags = flags;
  ti.hwnd = owner;
  ti.uId = id;
  ti.rect = r;
  ti.lpszText = const_cast<char*>(text);
  return ti;
}
// The tools of an object's own window: one rectangle for a disabled control, else the control
// window and each of its children by identity.
void addOwnTools(HWND tip, HWND parent, UIObject* o, const char* text) {
  HWND control = o->childWindow;
  if (disabled(o) || !control) {
    RECT r{};
    if (control) {
      GetWindowRect(control, &r);
      MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    }
    TOOLINFOA ti = toolFor(parent, TTF_SUBCLASS, 1, r, text);
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    return;
  }
  TOOLINFOA ti = toolFor(parent, TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(control), RECT{}, text);
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  for (HWND child = GetWindow(control, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    TOOLINFOA more = toolFor(parent, TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(child), RECT{}, text);
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&more));
  }
}
}  // namespace lrtooltips
}  // namespace layoutrt

using namespace layoutrt;

void FDMshowObjectToolTip(UIObject* o) {
  if (!lrtooltips::showsTip(o)) return;
  if (o->cls && o->cls->key == lrtooltips::kTypeOle) {
    // A disabled control gets the pointer's messages through its own window's relay.
    if (lrtooltips::disabled(o)) {
      auto it = lrtooltips::ownTips().find(o);
      UIManager* m = shapeForm(o);
      if (it != lrtooltips::ownTips().end() && it->second.window && m) {
        MSG msg{};
        msg.hwnd = m->window;
        msg.message = WM_MOUSEMOVE;
        msg.time = GetMessageTime();
        GetCursorPos(&msg.pt);
        SendMessageA(it->second.window, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
      }
    }
    return;
  }
  UIManager* m = shapeForm(o);
  if (!m || !m->window) return;
  LongRect bounds{};
  GlobalObjectBounds(o, &bounds);
  const RECT r = pixelRectOf(m, bounds);
  KELdestroyToolTips();
  lrtooltips::SharedTip& tip = lrtooltips::shared();
  tip.window = CreateWindowExA(0, lrtooltips::kToolTipClass, "Vdl ToolTip Control", 0, 0, 0, 0, 0, nullptr, nullptr,
                               coresvc::ResourceLibrary(), nullptr);
  if (!tip.window) return;
  TOOLINFOA ti = lrtooltips::toolFor(m->window, TTF_SUBCLASS | TTF_RTLREADING, 1, r, o->tooltipText);
  SendMessageA(tip.window, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  SendMessageA(tip.window, TTM_ACTIVATE, TRUE, 0);
  tip.active = true;
}

int KELcreateObjectToolTip(HWND owner, HWND parent, UIObject* o) {
  (void)owner;
  if (!lrtooltips::showsTip(o)) return 0;
  lrtooltips::OwnTip& t = lrtooltips::ownTips()[o];
  if (t.window) DestroyWindow(t.window);
  t.window = CreateWindowExA(WS_EX_TOPMOST, lrtooltips::kToolTipClass, "Ole ToolTip Control", WS_POPUP | TTS_ALWAYSTIP,
                             0, 0, 0, 0, parent, nullptr, coresvc::ResourceLibrary(), nullptr);
  if (!t.window) return 0;
  if (!lrtooltips::cacheText(t, o->tooltipText)) return 0;
  lrtooltips::addOwnTools(t.window, parent, o, t.cached.c_str());
  SendMessageA(t.window, TTM_ACTIVATE, TRUE, 0);
  return 1;
}

void KELdestroyObjectToolTip(UIObject* o) {
  auto it = lrtooltips::ownTips().find(o);
  if (it != lrtooltips::ownTips().end()) {
    if (it->second.window) DestroyWindow(it->second.window);
    lrtooltips::ownTips().erase(it);
  }
  if (o) o->tooltip = 0;
}

void KELrelayToolTipEvent(UIObject* o, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto it = lrtooltips::ownTips().find(o);
  if (!o || lrtooltips::disabled(o) || it == lrtooltips::ownTips().end() || !it->second.window) return;
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = GetMessageTime();
  GetCursorPos(&msg.pt);
  SendMessageA(it->second.window, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

int KELupdateToolTip(UIObject* o, HWND parent, HWND owner, int create) {
  auto it = lrtooltips::ownTips().find(o);
  if (it == lrtooltips::ownTips().end() || !it->second.window)
    return create ? KELcreateObjectToolTip(owner, parent, o) : 0;
  lrtooltips::OwnTip& t = it->second;
  const char* text = o->tooltipText ? o->tooltipText : "";
  if (t.cached == text) return 1;
  if (!lrtooltips::cacheText(t, text)) return 0;
  HWND control = o->childWindow;
  const bool byRect = lrtooltips::disabled(o) || !control;
  TOOLINFOA ti = lrtooltips::toolFor(parent, byRect ? TTF_SUBCLASS : TTF_IDISHWND | TTF_SUBCLASS,
                                     byRect ? 1 : reinterpret_cast<UINT_PTR>(control), RECT{}, t.cached.c_str());
  SendMessageA(t.window, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  return 1;
}

void KELdestroyToolTips() {
  lrtooltips::SharedTip& tip = lrtooltips::shared();
  if (tip.window) {
    for (int guard = 0; guard < 1000; ++guard) {
      TOOLINFOA ti{};
      ti.cbSize = TTTOOLINFOA_V1_SIZE;
      if (!SendMessageA(tip.window, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&ti))) break;
      SendMessageA(tip.window, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
    SendMessageA(tip.window, TTM_ACTIVATE, FALSE, 0);
    DestroyWindow(tip.window);
  }
  tip.window = nullptr;
  tip.active = false;
}
