// Object timers: one table per application and one system timer at the shortest period; each
// pass counts every entry down by the time that really passed and fires the due ones.
#include <cstdlib>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "internal.h"

namespace objsvc {
namespace {
constexpr int kTimerEntries = 256;
UITimerTable gTable;
HWND gTimerWindow = nullptr;
// The entries that belong to objects (not direct callbacks): an object that goes looks for its
// own only while there are some, which on a report page of many copies there are not.
int gObjectEntries = 0;

bool haveTable() { return gTable.entries != nullptr; }

void CALLBACK timerProc(HWND, UINT, UINT_PTR, DWORD) { UIOtimerPass(); }

void setUp() {
  if (haveTable() || gTable.capacity) return;
  gTable.entries = static_cast<UITimerEntry*>(std::calloc(kTimerEntries, sizeof(UITimerEntry)));
  gTable.capacity = kTimerEntries;
  gTable.enabled = 1;
  gTable.procedure = timerProc;
}

void startSystemTimer(HWND window) {
  if (gTable.systemTimer) KillTimer(gTimerWindow, gTable.systemTimer);
  gTimerWindow = window;
  gTable.systemTimer = SetTimer(window, 0x5A17, std::uint16_t(gTable.shortest), gTable.procedure);
}

UITimerEntry* takeFree() {
  for (int i = 0; i < gTable.used; ++i)
    if (!gTable.entries[i].owner) {
      ++gTable.active;
      return &gTable.entries[i];
    }
  if (gTable.used >= gTable.capacity) return nullptr;
  ++gTable.active;
  return &gTable.entries[gTable.used++];
}

void removeEntry(UITimerEntry& e) {
  if (e.owner && !e.direct) --gObjectEntries;
  e = UITimerEntry{};
  if (--gTable.active <= 0) UIOtimerFini(&gTable);
}

void removeOwner(void* owner, int direct) {
  if (!haveTable() || (!direct && gObjectEntries <= 0)) return;
  for (int i = 0; i < gTable.used && haveTable(); ++i) {
    UITimerEntry& e = gTable.entries[i];
    if (e.owner && e.owner == owner && int(e.direct) == direct) removeEntry(e);
  }
}

void fire(const UITimerEntry& e) {
  if (e.direct) {
    reinterpret_cast<UITimerCallback>(e.managerOrCallback)(e.owner);
    return;
  }
  auto* o = static_cast<UIObject*>(e.owner);
  if (o->eventState & kUIETimerRunning) return;  // the previous timer event still runs
  kelTimerEvent event;
  NewTimerEvent(&event);
  event.target = o->handle;
  o->eventState |= kUIETimerRunning;
  dsvtCallMethod(o, 21, &event);
  o->eventState &= ~kUIETimerRunning;
  kelEventDestruct(&event);
}

void noteShortest(std::uint32_t period) {
  if (!gTable.shortest || period < gTable.shortest) gTable.shortest = period;
}
}  // namespace

void timersRelease() {
  if (haveTable() || gTable.capacity) UIOtimerFini(&gTable);
}

}  // namespace objsvc

using namespace objsvc;

UITimerTable* UIOtimerTable() { return haveTable() ? &gTable : nullptr; }

void UIOtimerPass() {
  if (!AppGetInfo() || !haveTable() || !gTable.enabled) return;
  // Nothing is delivered while the database engine is blocked (a dialog of its own is up).
  if (VNMblockEngine(nullptr, 0) > 0) return;
  if (AppGetInfo()->flags & APF_TIMERS_HELD) return;
  const std::uint32_t now = GetTickCount();
  const std::uint32_t elapsed = now - gTable.lastTick;
  gTable.lastTick = now;
  // Every entry is counted down before any fires, so a due one-shot cannot hold the others back.
  // An object timer fires only while its object lives: a handler earlier in the pass may have
  // destroyed it.
  std::vector<UITimerEntry> due;
  std::vector<std::uint32_t> handles;
  for (int i = 0; i < gTable.used; ++i) {
    UITimerEntry& e = gTable.entries[i];
    if (!e.owner) continue;
    if (elapsed < e.remaining) {
      e.remaining -= elapsed;
      continue;
    }
    due.push_back(e);
    handles.push_back(e.direct ? 0 : UIOhandle(static_cast<UIObject*>(e.owner)));
    if (e.repeating)
      e.remaining = e.period;
    else
      removeEntry(e);
    if (!haveTable()) break;
  }
  for (size_t i = 0; i < due.size(); ++i) {
    if (!gTable.enabled && haveTable()) break;
    if (!due[i].direct && UIOfromHandle(handles[i]) != due[i].owner) continue;
    fire(due[i]);
  }
}

void UIOtimerSet(UIObject* o, std::uint32_t period, int repeating) {
  if (!o) return;
  setUp();
  if (!period) return;
  if (period < 100) period = 100;
  removeOwner(o, 0);
  setUp();
  if (!haveTable()) return;
  if (gTable.lastTick == 0)
    gTable.lastTick = GetTickCount();
  else
    UIOtimerPass();
  if (!haveTable()) setUp();
  UITimerEntry* e = takeFree();
  if (!e) return;
  *e = {UIOmanager(o), o, period, period, std::uint32_t(repeating ? 1 : 0), 0};
  ++gObjectEntries;
  noteShortest(period);
  UIManager* m = UIOmanager(o);
  HWND window = m && m->window ? GetAncestor(m->window, GA_ROOT) : nullptr;
  if (AppGetInfo() && AppGetInfo()->hwndDesktop) window = AppGetInfo()->hwndDesktop;
  startSystemTimer(window);
}

void UIOtimerSetDirect(HWND window, void* owner, UITimerCallback callback, std::uint32_t period, int repeating) {
  setUp();
  removeOwner(owner, 1);
  setUp();
  if (!haveTable()) return;
  if (gTable.lastTick == 0)
    gTable.lastTick = GetTickCount();
  else
    UIOtimerPass();
  if (!haveTable()) setUp();
  if (period < 100) period = 100;
  UITimerEntry* e = takeFree();
  if (!e) return;
  *e = {reinterpret_cast<void*>(callback), owner, 0, period, std::uint32_t(repeating ? 1 : 0), 1};
  noteShortest(period);
  startSystemTimer(window);
}

void UIOtimerKill(HWND, void* owner, int direct) { removeOwner(owner, direct ? 1 : 0); }

void UIOtimerRelease(UIManager* m) {
  if (!haveTable() || !m) return;
  for (int i = 0; i < gTable.used && haveTable(); ++i) {
    UITimerEntry& e = gTable.entries[i];
    if (e.owner && !e.direct && e.managerOrCallback == m) removeEntry(e);
  }
}

void UIOtimerFini(UITimerTable* table) {
  if (table->systemTimer) KillTimer(gTimerWindow, table->systemTimer);
  std::free(table->entries);
  *table = UITimerTable{};
  if (table == &gTable) gObjectEntries = 0;
  gTimerWindow = nullptr;
}

int UIOtimerIsEnabled() { return AppGetInfo() ? int(gTable.enabled) : 0; }

int UIOtimerEnable(HWND, int on) {
  if (!AppGetInfo()) return 0;
  const int previous = int(gTable.enabled);
  gTable.enabled = on ? 1 : 0;
  return previous;
}
