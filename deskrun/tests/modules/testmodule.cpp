// Desktop modules for the module manager's tests. One source builds several libraries; the
// definition TEST_MODULE_KIND chooses how the module answers.
#include <cstring>
#include <string>

#include "deskrun/modproto.h"
#include "win32/menus.h"

namespace {

// DriftalEntry answers the module manager's codes with fixed menus, icons and numbers, and notes
// each code in g_log, which a test reads through the exported ModuleLog. Built as kind 2, it gives
// a wrong handshake instead and answers nothing else.
std::string g_log;

// An id from 1000 up marks a checked item and loses its thousands: 1303 becomes item 303, checked.
// A null text makes a separator. The items keep the given order, so any sorting a test sees is the
// manager's.
[[maybe_unused]] HMENU menuOf(std::initializer_list<std::pair<const char*, UINT>> items) {
  HMENU menu = CreatePopupMenu();
  for (const auto& [text, id] : items) {
    if (!text)
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    else
      AppendMenuA(menu, MF_STRING | (id >= 1000 ? MF_CHECKED : 0), id % 1000, text);
  }
  return menu;
}

[[maybe_unused]] bool endsWith(const char* name, const char* tail) {
  size_t n = std::strlen(name), t = std::strlen(tail);
  // The length is compared first, as n - t would wrap for a name shorter than the tail.
  return n >= t && std::strcmp(name + n - t, tail) == 0;
}

// The handles are made-up numbers, not loaded icons. The names cover a four-letter one, a missing
// one and a short one.
[[maybe_unused]] ModuleIconRecord g_icons[3] = {{reinterpret_cast<HICON>(0x40010), "frmx"},
                                                {reinterpret_cast<HICON>(0x40014), nullptr},
                                                {reinterpret_cast<HICON>(0x40018), "rp"}};

}  // namespace

#if TEST_MODULE_KIND == 1
// Also an add-in, for the registration verb.
extern "C" __attribute__((visibility("default"))) int VandrelRegisterAddin() { return 0; }
#endif

// The pointer holds only until g_log next grows, so a caller copies the text before sending
// another code.
extern "C" __attribute__((visibility("default"))) const char* ModuleLog() { return g_log.c_str(); }

extern "C" __attribute__((visibility("default"))) LRESULT DriftalEntry(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
  // Noted before the answer, so codes that get 0 show up in the log too.
  g_log += std::to_string(code) + ";";
#if TEST_MODULE_KIND == 2
  return code == DRIFTAL_START ? 12345 : 0;  // not one of ours
#else
  const char* name = reinterpret_cast<const char*>(lParam);
  switch (code) {
    case DRIFTAL_START: return DRIFTAL_HANDSHAKE;
    // Asked twice: wParam 0 gets the count, any other value the records.
    case DRIFTAL_ICONS: return wParam == 0 ? 3 : reinterpret_cast<LRESULT>(g_icons);
    case DRIFTAL_OBJECT_MENU:
      if (!name) return 0;
      if (endsWith(name, "a.fsl")) return reinterpret_cast<LRESULT>(menuOf({{"&Open", 101}, {"&Print", 102}}));
      if (endsWith(name, "b.fsl")) return reinterpret_cast<LRESULT>(menuOf({{"&Design", 203}, {"&Open", 201}}));
      if (endsWith(name, "c.fsl")) return reinterpret_cast<LRESULT>(menuOf({{"&X", 301}, {"&Y", 302}, {"&Z", 1303}}));
      return 0;
    case DRIFTAL_RUN_COMMAND:
      g_log += "run " + std::to_string(wParam) + " " + (name ? name : "") + ";";
      // The result carries the id, so running item 303 gives 343 and shows which command arrived.
      return 40 + static_cast<LRESULT>(wParam);
    case DRIFTAL_NEW_MENU:
      // A wParam other than 0 is a chosen command, here one of the ids 10 to 12; 0 asks for the
      // menu.
      if (wParam) {
        g_log += "new " + std::to_string(wParam) + ";";
        return 0;
      }
      return reinterpret_cast<LRESULT>(menuOf({{"Form", 10}, {nullptr, 0}, {"bravo", 11}, {"Alpha", 12}}));
    case DRIFTAL_CLAIMS_KIND: {
      const auto* request = reinterpret_cast<const NewDocumentRequest*>(lParam);
      const char* kind = nullptr;
      // The pointer sits at byte 2 of the request, unaligned, so it is copied out rather than read
      // in place.
      std::memcpy(&kind, reinterpret_cast<const char*>(request) + 2, sizeof kind);
      return kind && std::strcmp(kind, "FSL") == 0;
    }
    case DRIFTAL_OPEN_MENU: return wParam == 1 ? 77 : 0;
    case DRIFTAL_SETTINGS_MENU: return wParam ? 0 : reinterpret_cast<LRESULT>(menuOf({{"&Repair", 20}}));
  }
  return 0;
#endif
}
