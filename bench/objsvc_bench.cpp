// The design-object runtime's speed: a million events dispatched to a built-in handler and a
// million property reads by id, beside Lua 5.4 doing as many method calls and field reads. The
// runtime's loops and the Lua loops run in processes of their own, alternating (peer_run.h); each
// times its own loops, and the ratio is the runtime's CPU seconds for both loops over Lua's. The
// split between dispatch and reads has no peer and is measured in this process, best of three.
//
//   objsvc_bench [count [rounds]]      the loops beside Lua, alternating, then the split
//   objsvc_bench --run <count>         one run of both loops: seconds, dispatch, reads
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "objsvc/methods.h"
#include "coresvc/appinfo.h"
#include "objsvc/objsvc.h"
#include "objsvc/props.h"
#include "peer_run.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace {
long gCount = 0;
void onOpen(UIObject*, void*) { ++gCount; }

// A whole number from min to max, or false when the text is not one.
bool wholeNumber(const char* text, long min, long max, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return end != text && *end == 0 && errno == 0 && value >= min && value <= max;
}

// The runtime with a class whose handler counts its calls, a form and a box of that class.
struct Objects {
  UIObject* form = nullptr;
  UIObject* box = nullptr;
  kelBasicEvent event;

  Objects() {
    // The module starts for an application, as the desktop starts it.
    APinit(nullptr);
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
    form = CreateObjectOfClass(0, UIMregister());
    box = CreateObjectOfClass(0, &cls);
    UICinsertChild(form, box, 1, nullptr, 0);
    box->left = 7;
    NewBasicEvent(&event);
  }
  ~Objects() {
    UIOdestroy(form);
    DriftalEntry(nullptr, 3, 0, 0);
    APfini(nullptr);
  }

  // n dispatches, then n property reads; their CPU seconds, and the reads' sum.
  void loops(std::int32_t n, double& dispatch, double& reads, long& sum) {
    double t0 = benchpeer::cpuSeconds();
    for (std::int32_t i = 0; i < n; ++i) dsvtCallMethod(box, 0, &event);
    dispatch = benchpeer::cpuSeconds() - t0;
    sum = 0;
    t0 = benchpeer::cpuSeconds();
    for (std::int32_t i = 0; i < n; ++i) {
      LongPoint p;
      UIOgetProperty(box, 31, &p);
      sum += p.x;
    }
    reads = benchpeer::cpuSeconds() - t0;
  }
};

// One run of both loops in this process: their CPU seconds together first, then each loop's.
// Fails when a handler call or a read went missing.
int runOnce(std::int32_t n) {
  Objects objects;
  double dispatch = 0, reads = 0;
  long sum = 0;
  objects.loops(n, dispatch, reads, sum);
  if (gCount != n || sum != 7L * n) {
    std::fprintf(stderr, "objsvc_bench: %ld calls and a sum of %ld, not %d and %ld\n", gCount, sum, n, 7L * n);
    return 1;
  }
  std::printf("%.6f %.6f %.6f\n", dispatch + reads, dispatch, reads);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long count = 1000000, rounds = 11;
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    if (argc != 3 || !wholeNumber(argv[2], 1, 2147483647 / 7, count)) {
      std::fprintf(stderr, "objsvc_bench: --run takes a count from 1 to %d\n", 2147483647 / 7);
      return 2;
    }
    return runOnce(std::int32_t(count));
  }
  if (argc > 3 || (argc > 1 && !wholeNumber(argv[1], 1, 2147483647 / 7, count)) ||
      (argc > 2 && !wholeNumber(argv[2], 1, 1000, rounds))) {
    std::fprintf(stderr, "usage: objsvc_bench [count (1 to %d) [rounds (1 to 1000)]]\n"
                         "       objsvc_bench --run <count>\n", 2147483647 / 7);
    return 2;
  }
  const std::int32_t n = std::int32_t(count);
  const std::string self = benchpeer::selfPath(), steps = std::to_string(n);
  const benchpeer::Alternation a = benchpeer::alternate(
      {{self, "--run", steps}, {"lua5.4", std::string(OBJ_BENCH_DIR) + "/objsvc_loop.lua", steps}}, int(rounds));
  std::printf("%d event dispatches and %d property reads by id, %ld alternating rounds (CPU seconds of both loops; "
              "aim: within 3 times Lua)\n",
              n, n, rounds);
  benchpeer::printAlternation(a, {"design-object runtime", "Lua 5.4"});
  if (a.times[1].runs == 0) std::printf("  (lua5.4 missing or failed)\n");
  if (a.times[0].runs == 0) return 1;
  std::fflush(stdout);

  // The split, in this process: the best of three of each loop.
  Objects objects;
  double dispatch = 1e30, reads = 1e30;
  long sum = 0;
  for (int round = 0; round < 3; ++round) {
    double d = 0, r = 0;
    gCount = 0;
    objects.loops(n, d, r, sum);
    if (d < dispatch) dispatch = d;
    if (r < reads) reads = r;
  }
  std::printf("the split in this process, best of three (%ld calls, sum %ld)\n", gCount, sum);
  std::printf("  dispatch             %8.3f s  (%.1f ns each)\n", dispatch, dispatch * 1e9 / n);
  std::printf("  property reads       %8.3f s  (%.1f ns each)\n", reads, reads * 1e9 / n);
  return 0;
}
