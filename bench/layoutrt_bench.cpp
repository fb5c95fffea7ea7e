// The forms engine's speed: a form of 2 000 objects written to memory and read back, beside a
// plain walk of the same file's records through the record stream (every record opened and
// passed over), the floor any reader of the file stands on; and the first paint of the form
// read (its window made and painted once).
//
// The times come from the alternating-process method (peer_run.h): every part runs in
// processes of their own, each making the same form before its clock. A process of the write,
// the read, the read and destroy, the destroy alone or the walk times five batches of `reps` of
// its part and prints the fastest batch's seconds; the write, the read, and the read with the
// destroy each alternate with the walk, `rounds` times, and their ratio to the walk (aim:
// within 4) is taken by round. A process of the first paint prints the seconds of its `reps`
// paints (aim: under 50 ms each). The destroy and the first paint have no peer: their
// processes run `rounds` times on their own.
//
//   layoutrt_bench [reps [rounds]]
//   layoutrt_bench --run write|read|read-destroy|destroy|walk|paint <reps>    one process of a part
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "layoutrt/layoutrt.h"
#include "peer_run.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kBatches = 5;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A whole number in [least, most] from an argument, or false with a message.
bool Whole(const char* text, long least, long most, const char* what, long* out) {
  return benchpeer::wholeArgument("layoutrt_bench", text, least, most, what, out);
}

// Writes the form into a memory block of its own; the size in *n.
HGLOBAL writeBlock(UIManager* d, LONG* n) {
  BIOMEMSOURCE none{nullptr};
  BIOSTRUCT* s = nullptr;
  bioOpen(7, &none, &s, BIO_WRITE | BIO_SRC_MEMORY);
  FMwriteStandardFile(d, s);
  *n = bioGetPosition(s);
  HGLOBAL memory = nullptr;
  bioClose(s, &memory);
  return memory;
}

std::vector<std::uint8_t> writeForm(UIManager* d) {
  LONG n = 0;
  HGLOBAL memory = writeBlock(d, &n);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
  std::memcpy(out.data(), GlobalLock(memory), out.size());
  GlobalUnlock(memory);
  GlobalFree(memory);
  return out;
}

BIOSTRUCT* readStream(HGLOBAL memory, std::size_t size) {
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* s = nullptr;
  bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY);
  s->sourceSize = LONG(size);
  return s;
}

// Opens every record of the file in turn and passes over its body.
long walk(HGLOBAL memory, std::size_t size) {
  BIOSTRUCT* s = readStream(memory, size);
  std::uint8_t header[64];
  bioRead(s, header, 64);
  long records = 0;
  for (;;) {
    BIORECORD r{};
    if (bioOpenRecord(s, &r)) break;
    ++records;
    const LONG end = r.start + (r.shortLength > 0 ? r.shortLength : r.longLength);
    // The object tree's body is records too: walk into it.
    if (std::uint16_t(r.tag) == 0xFE07) continue;
    if (end > bioGetPosition(s)) bioSeekForRead(s, end - bioGetPosition(s));
  }
  bioClose(s, nullptr);
  return records;
}

// The form of 2 000 objects (a page and 1 998 boxes, fields, buttons and lines), and its file
// in a memory block.
struct Form {
  UIManager* d = nullptr;
  std::vector<std::uint8_t> bytes;
  HGLOBAL memory = nullptr;

  Form() {
    APinit(nullptr);
    DriftalEntry(nullptr, 0, 0, 0);
    fonInitFonts(nullptr);
    FmtInit(nullptr);
    RegisterFormObjects(nullptr);
    d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
    UIObject* page = CreateObjectOfClass(0, FindUIClassInfo("Page"));
    UICinsertChild(d, page, 1, nullptr, 0);
    const char* const kinds[4] = {"Box", "Field", "Button", "Line"};
    for (int i = 0; i < 1998; ++i) {
      UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(kinds[i % 4]));
      o->left = 100 * (i % 40);
      o->top = 300 * (i / 40);
      UICinsertChild(page, o, 1, nullptr, 0);
    }
    bytes = writeForm(d);
    memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
  }
  ~Form() {
    GlobalFree(memory);
    UIOdestroy(d);
    ClearErrorStack(AppGetInfo());
    DriftalEntry(nullptr, 3, 0, 0);
  }

  // The form read back from its file; null (with a message) if it fails.
  UIManager* read() {
    UIManager* m = FMreadStandardFile(nullptr, readStream(memory, bytes.size()), nullptr);
    if (!m) std::fprintf(stderr, "the form could not be read back (%d)\n", FMlastReadError());
    return m;
  }
};

enum class Part { write, read, readDestroy, destroy, walk, paint };

// One process of a part: `reps` of it in each of five batches, the fastest batch's seconds
// printed (the first paint: the seconds of its `reps` paints).
int RunPart(Part part, long reps) {
  Form form;
  double best = 1e9;
  if (part == Part::paint) {
    // The document read, its window made and painted once (the pages' backgrounds; the objects'
    // own drawing comes with their classes); only the window and its paint are timed.
    double paint = 0;
    for (long i = 0; i < reps; ++i) {
      UIManager* r = form.read();
      if (!r) return 1;
      HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
      const auto p0 = Clock::now();
      HWND window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, r, 2, nullptr);
      if (window) UpdateWindow(window);
      paint += seconds(p0, Clock::now());
      if (!window) {
        std::fprintf(stderr, "the form's window could not be made\n");
        return 1;
      }
      DestroyWindow(window);
      DestroyWindow(frame);
      UIOdestroy(r);
    }
    std::printf("%.9f\n", paint);
    return 0;
  }
  long records = 0;
  for (int b = 0; b < kBatches; ++b) {
    double spent = 0;
    if (part == Part::write) {
      const auto t0 = Clock::now();
      for (long i = 0; i < reps; ++i) {
        LONG n = 0;
        GlobalFree(writeBlock(form.d, &n));  // the block as the writer leaves it, not copied out
      }
      spent = seconds(t0, Clock::now());
    } else if (part == Part::walk) {
      const auto t0 = Clock::now();
      for (long i = 0; i < reps; ++i) records = walk(form.memory, form.bytes.size());
      spent = seconds(t0, Clock::now());
    } else {
      // The read alone, the read and the destroy of what it made, or that destroy alone.
      for (long i = 0; i < reps; ++i) {
        const auto a = Clock::now();
        UIManager* m = form.read();
        const auto z = Clock::now();
        if (!m) return 1;
        UIOdestroy(m);
        const auto gone = Clock::now();
        spent += part == Part::read ? seconds(a, z) : part == Part::destroy ? seconds(z, gone) : seconds(a, gone);
      }
    }
    best = std::min(best, spent);
  }
  std::printf("%.9f %ld\n", best, records);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    static const struct {
      const char* name;
      Part part;
    } kParts[] = {{"write", Part::write},
                  {"read", Part::read},
                  {"read-destroy", Part::readDestroy},
                  {"destroy", Part::destroy},
                  {"walk", Part::walk},
                  {"paint", Part::paint}};
    long reps = 0;
    if (argc == 4)
      for (const auto& p : kParts)
        if (std::strcmp(argv[2], p.name) == 0) return Whole(argv[3], 1, 1000000, "reps", &reps) ? RunPart(p.part, reps) : 2;
    std::fprintf(stderr, "usage: layoutrt_bench --run write|read|read-destroy|destroy|walk|paint <reps>\n");
    return 2;
  }
  long reps = 50, rounds = 9;
  if (argc > 3 || (argc > 1 && !Whole(argv[1], 1, 1000000, "reps", &reps)) ||
      (argc > 2 && !Whole(argv[2], 1, 1000, "rounds", &rounds))) {
    std::fprintf(stderr, "usage: layoutrt_bench [reps [rounds]]\n");
    return 2;
  }
  std::size_t size = 0;
  long records = 0;
  {
    Form form;
    size = form.bytes.size();
    records = walk(form.memory, size);
  }
  std::printf("form of 2000 objects, %zu bytes, %ld records; fastest of %d batches of %ld a process, %ld alternating "
              "rounds\n",
              size, records, kBatches, reps, rounds);
  const std::string self = benchpeer::selfPath(), count = std::to_string(reps);
  const std::vector<std::string> walker = {self, "--run", "walk", count};
  const char* const parts[3] = {"write", "read", "read-destroy"};
  const char* const names[3] = {"write", "read", "read and destroy"};
  for (int k = 0; k < 3; ++k) {
    const benchpeer::Alternation a = benchpeer::alternate({{self, "--run", parts[k], count}, walker}, int(rounds));
    if (a.times[0].runs == 0 || a.times[1].runs == 0) {
      std::fprintf(stderr, "layoutrt_bench: the %s or the walk did not run\n", names[k]);
      return 1;
    }
    benchpeer::printAlternation(a, {names[k], "record walk"});
    std::printf("  a %s %.3f ms, a walk %.3f ms; ratio to the walk %.1f (%.1f to %.1f; aim: within 4, %s)\n",
                names[k], a.times[0].median / double(reps) * 1e3, a.times[1].median / double(reps) * 1e3,
                a.ratios[1].median, a.ratios[1].low, a.ratios[1].high, a.ratios[1].median <= 4 ? "met" : "not met");
    std::fflush(stdout);
  }
  // The figures without a peer, each in processes of its own.
  const benchpeer::Alternation g = benchpeer::alternate({{self, "--run", "destroy", count}}, int(rounds));
  const benchpeer::Alternation p = benchpeer::alternate({{self, "--run", "paint", count}}, int(rounds));
  if (g.times[0].runs == 0 || p.times[0].runs == 0) {
    std::fprintf(stderr, "layoutrt_bench: the destroy or the first paint did not run\n");
    return 1;
  }
  std::printf("destroying the form read: %.3f ms (%.3f to %.3f; %d processes)\n", g.times[0].median / double(reps) * 1e3,
              g.times[0].low / double(reps) * 1e3, g.times[0].high / double(reps) * 1e3, g.times[0].runs);
  std::printf("first paint of the form read: %.3f ms (%.3f to %.3f; %d processes of %ld; aim: under 50 ms, %s)\n",
              p.times[0].median / double(reps) * 1e3, p.times[0].low / double(reps) * 1e3,
              p.times[0].high / double(reps) * 1e3, p.times[0].runs, reps,
              p.times[0].median / double(reps) < 0.05 ? "met" : "not met");
  return 0;
}
