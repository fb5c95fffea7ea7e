// The desktop program with the self-test's watcher: what the tests and the start benchmark run in
// place of the desktop program, so that a test outside it can read what it showed. The desktop's
// own code is the same; only this watcher is added. The environment says what it does:
//  - VANDREL_DESKTOP_SELFTEST names a host folder: once the frame has settled, its picture goes
//    to frame.png there and the start's figures to "ready"; each text the status line shows is
//    added to status.txt ("<pane> <text>");
//  - VANDREL_DESKTOP_SELFTEST_EXIT: the program then closes itself through File|Exit;
//  - VANDREL_DESKTOP_SELFTEST_COMMAND: the command of that number is picked as from a menu, and
//    command.txt says "<id> enabled" or "<id> disabled", and inmenu.txt "1" when the frame's
//    menu bar holds it (in any of its menus), else "0"; once the command has run, panel.txt says
//    "1" when the task-help panel is shown, else "0". A list of numbers ("30700,7851") picks
//    each in turn once the one before has run, a line for each in command.txt and inmenu.txt;
//  - VANDREL_DESKTOP_SELFTEST_EFFECTS: with the commands, every dialog and popup menu that opens
//    is cancelled (message boxes take their default answer), and effects.txt gets a line for
//    each command once it has run: "<id> dialogs=<title>|<title>... menus=<count>
//    boxes=<count> palette=<0|1>" (palette: the field palette is open);
//  - VANDREL_DESKTOP_DDEPROBE ("service|topic|item|item..."): a desktop that does not serve opens
//    a conversation with the one that does, requests each item and writes "item=answer" lines to
//    dde.txt ("<none>" for an answer that did not come, "no conversation" when none could be
//    opened).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "coresvc/dde.h"
#include "deskproto/commands.h"
#include "deskrun/watcher.h"
#include "layoutrt/fieldpal.h"
#include "uidriver/uidriver.h"
#include "win32/headless.h"
#include "win32/memory.h"
#include "win32/menus.h"
#include "win32/testhooks.h"
#include "win32/user.h"

namespace {

const char* folder() { return std::getenv("VANDREL_DESKTOP_SELFTEST"); }

// A file of the self-test folder written whole: a reader never sees half of it.
void writeWhole(const std::string& name, const std::string& text) {
  const std::string path = std::string(folder()) + "/" + name;
  if (FILE* f = std::fopen((path + ".tmp").c_str(), "w")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
    std::rename((path + ".tmp").c_str(), path.c_str());
  }
}

// Whether a menu or one of its submenus holds the command.
bool menuHolds(HMENU menu, UINT id) {
  const int count = menu ? GetMenuItemCount(menu) : 0;
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      if (menuHolds(sub, id)) return true;
    } else if (GetMenuItemID(menu, i) == id) {
      return true;
    }
  }
  return false;
}

// The commands still to pick, and what the files say so far.
struct Picking {
  HWND frame = nullptr;
  std::vector<UINT> commands;
  std::size_t next = 0;
  UINT running = 0;
  std::string inMenu, offered, effects;
};
Picking picking;

bool watchingEffects() { return std::getenv("VANDREL_DESKTOP_SELFTEST_EFFECTS") != nullptr; }

// What the command that ran has shown.
std::string effectsOf(UINT id) {
  std::string line = std::to_string(id) + " dialogs=";
  bool first = true;
  for (const auto& d : vrplat::uidriver::TakeDialogLog()) {
    line += (first ? "" : "|") + d.title;
    first = false;
  }
  line += " menus=" + std::to_string(vrplat::uidriver::TakeMenuLog().size());
  line += " boxes=" + std::to_string(vrplat::headless::TakeMessageBoxLog().size());
  line += std::string(" palette=") + (FPisActive() ? "1" : "0");
  return line + "\n";
}

void pickNext();

// A timer comes when the queue is empty: after the command (with the effects watched, once no
// modal dialog holds the frame).
void afterCommand(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (watchingEffects() && !IsWindowEnabled(picking.frame)) {
    SetTimer(nullptr, 0, 10, afterCommand);
    return;
  }
  if (watchingEffects()) {
    picking.effects += effectsOf(picking.running);
    writeWhole("effects.txt", picking.effects);
  }
  pickNext();
}

void pickNext() {
  HWND frame = picking.frame;
  while (picking.next < picking.commands.size()) {
    const UINT id = picking.commands[picking.next++];
    const bool offered = deskrun::CommandOffered(frame, id);
    picking.inMenu += menuHolds(GetMenu(frame), id) ? "1\n" : "0\n";
    picking.offered += std::to_string(id) + (offered ? " enabled\n" : " disabled\n");
    writeWhole("inmenu.txt", picking.inMenu);
    writeWhole("command.txt", picking.offered);
    if (!offered) {
      if (watchingEffects()) {
        picking.effects += std::to_string(id) + " disabled\n";
        writeWhole("effects.txt", picking.effects);
      }
      continue;
    }
    picking.running = id;
    PostMessageA(frame, WM_COMMAND, id, 0);
    SetTimer(nullptr, 0, 0, afterCommand);
    return;
  }
  if (picking.running) writeWhole("panel.txt", deskrun::TaskHelpShown() ? "1\n" : "0\n");
}

void pickCommand(HWND frame) {
  const char* command = std::getenv("VANDREL_DESKTOP_SELFTEST_COMMAND");
  if (!command) return;
  picking.frame = frame;
  for (const char* p = command; *p;) {
    char* end = nullptr;
    const UINT id = static_cast<UINT>(std::strtoul(p, &end, 10));
    if (end == p) break;
    if (id) picking.commands.push_back(id);
    p = *end == ',' ? end + 1 : end;
  }
  if (watchingEffects()) {
    // Unanswered dialogs and menus are cancelled and noted from now on.
    vrplat::uidriver::Install();
    vrplat::uidriver::TakeDialogLog();
    vrplat::uidriver::TakeMenuLog();
    vrplat::headless::TakeMessageBoxLog();
  }
  pickNext();
}

void settled(HWND frame, double firstPaintMs, double nowMs) {
  // The first paint on the monotonic clock too, so that a starter can count from its exec (the
  // clock read with `nowMs`, before the picture is taken).
  const double clock =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  const std::string base = folder();
  vrplat::ui::CaptureWindowPng(frame, (base + "/frame.png").c_str());  // a host path
  char title[256] = {0};
  GetWindowTextA(frame, title, sizeof title);
  RECT r;
  GetWindowRect(frame, &r);
  char text[512];
  std::snprintf(text, sizeof text, "paint_ms %.3f\npaint_clock_ms %.3f\ntitle %s\nrect %d %d %d %d\nmenu %d\n",
                firstPaintMs, clock - (nowMs - firstPaintMs), title, r.left, r.top, r.right, r.bottom,
                GetMenu(frame) ? GetMenuItemCount(GetMenu(frame)) : 0);
  writeWhole("ready", text);
  if (std::getenv("VANDREL_DESKTOP_SELFTEST_EXIT")) PostMessageA(frame, WM_COMMAND, DESKCMD_FILE_EXIT, 0);
  pickCommand(frame);
}

void statusShown(std::size_t pane, const char* text) {
  if (FILE* f = std::fopen((std::string(folder()) + "/status.txt").c_str(), "a")) {
    std::fprintf(f, "%zu %s\n", pane, text);
    std::fclose(f);
  }
}

void notServing(HWND desktop) {
  const char* spec = std::getenv("VANDREL_DESKTOP_DDEPROBE");
  if (!spec) return;
  std::string rest = spec, out;
  auto next = [&rest] {
    size_t bar = rest.find('|');
    std::string part = rest.substr(0, bar);
    rest = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
    return part;
  };
  const std::string service = next(), topic = next();
  HCONV conv = DDEInitiate(desktop, service.c_str(), topic.c_str(), FALSE);
  if (!conv) {
    out = "no conversation\n";
  } else {
    while (!rest.empty()) {
      const std::string item = next();
      HGLOBAL answer = DDERequest(conv, item.c_str(), CF_TEXT, nullptr, 0);
      std::string text = "<none>";
      if (answer && answer != DDE_REQUEST_FAILED) {
        text = static_cast<const char*>(GlobalLock(answer));
        GlobalUnlock(answer);
        GlobalFree(answer);
      }
      out += item + "=" + text + "\n";
    }
    DDETerminate(conv);
  }
  writeWhole("dde.txt", out);
}

constexpr deskrun::DesktopWatcher kWatcher{settled, statusShown, notServing};

}  // namespace

int main(int argc, char** argv) {
  if (folder()) deskrun::SetDesktopWatcher(&kWatcher);
  return deskrun::DesktopMain(argc, argv);
}
