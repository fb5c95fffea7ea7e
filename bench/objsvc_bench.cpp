// The design-object runtime's speed: a million events dispatched to a built-in handler and a
// million property reads by id, beside Lua 5.4 doing as many method calls and field reads.
#include <cstdio>
#include <cstdlib>

#include "objsvc/methods.h"
#include "objsvc/objsvc.h"
#include "objsvc/props.h"
#include "peer_run.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace {
long gCount = 0;
void onOpen(UIObject*, void*) { ++gCount; }
}  // namespace

int main(int argc, char** argv) {
  const std::int32_t n = argc > 1 ? std::int32_t(std::atol(argv[1])) : 1000000;
  DriftalEntry(nullptr, 0, 0, 0);
  static UIClassInfo cls{};
  cls.className = "Bench";
  cls.key = 45;
  cls.parent = UICregister();
  cls.objectSize = sizeof(UIContainer);
  cls.slotCount = 36;
  RegisterUIClass(&cls, nullptr);
  const DsvtHandler handler = DsvtNativeHandlerOf(onOpen);
  const std::uint32_t id = 0;
  dsvtBaseMethods(&cls, &handler, &id, 1);
  UIObject* form = CreateObjectOfClass(0, UIMregister());
  UIObject* box = CreateObjectOfClass(0, &cls);
  UICinsertChild(form, box, 1, nullptr, 0);
  box->left = 7;
  kelBasicEvent event;
  NewBasicEvent(&event);
  double dispatch = 1e30, reads = 1e30;
  long sum = 0;
  for (int round = 0; round < 3; ++round) {
    double t0 = benchpeer::cpuSeconds();
    for (std::int32_t i = 0; i < n; ++i) dsvtCallMethod(box, 0, &event);
    double t = benchpeer::cpuSeconds() - t0;
    if (t < dispatch) dispatch = t;
    t0 = benchpeer::cpuSeconds();
    for (std::int32_t i = 0; i < n; ++i) {
      LongPoint p;
      UIOgetProperty(box, 31, &p);
      sum += p.x;
    }
    t = benchpeer::cpuSeconds() - t0;
    if (t < reads) reads = t;
  }
  const double lua = benchpeer::peer("lua5.4", OBJ_BENCH_DIR, "objsvc_loop.lua", n);
  const double ours = dispatch + reads;
  std::printf("%d event dispatches and %d property reads by id (%ld calls, sum %ld)\n", n, n, gCount, sum);
  std::printf("  dispatch             %8.3f s  (%.1f ns each)\n", dispatch, dispatch * 1e9 / n);
  std::printf("  property reads       %8.3f s  (%.1f ns each)\n", reads, reads * 1e9 / n);
  if (lua > 0)
    std::printf("  Lua 5.4              %8.3f s  runtime / Lua %.2f (aim: within 3)\n", lua, ours / lua);
  else
    std::printf("  Lua 5.4              not run (lua5.4 missing)\n");
  UIOdestroy(form);
  DriftalEntry(nullptr, 3, 0, 0);
  return 0;
}
