// The forms engine's speed: a form of 2 000 objects written to memory and read back, beside a
// plain walk of the same file's records through the record stream (every record opened and
// passed over), the floor any reader of the file stands on. Prints the times (the fastest of
// five interleaved batches) and the ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "layoutrt/layoutrt.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace {
using Clock = std::chrono::steady_clock;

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

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
  APinit(nullptr);
  DriftalEntry(nullptr, 0, 0, 0);
  fonInitFonts(nullptr);
  FmtInit(nullptr);
  RegisterFormObjects(nullptr);
  auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
  UIObject* page = CreateObjectOfClass(0, FindUIClassInfo("Page"));
  UICinsertChild(d, page, 1, nullptr, 0);
  const char* const kinds[4] = {"Box", "Field", "Button", "Line"};
  for (int i = 0; i < 1998; ++i) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(kinds[i % 4]));
    o->left = 100 * (i % 40);
    o->top = 300 * (i / 40);
    UICinsertChild(page, o, 1, nullptr, 0);
  }
  std::vector<std::uint8_t> bytes = writeForm(d);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);

  // Five interleaved batches of each; the fastest batch of each counts, which keeps a busy
  // machine's pauses out of the figures.
  constexpr int kBatches = 5;
  double w = 1e9, r = 1e9, gone = 1e9, f = 1e9;
  long records = 0;
  for (int b = 0; b < kBatches; ++b) {
    auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      LONG n = 0;
      GlobalFree(writeBlock(d, &n));  // the block as the writer leaves it, not copied out
    }
    auto t1 = Clock::now();
    double reading = 0, destroying = 0;
    for (int i = 0; i < rounds; ++i) {
      auto a = Clock::now();
      UIManager* m = FMreadStandardFile(nullptr, readStream(memory, bytes.size()), nullptr);
      auto z = Clock::now();
      if (!m) {
        std::fprintf(stderr, "the form could not be read back (%d)\n", FMlastReadError());
        return 1;
      }
      UIOdestroy(m);
      reading += seconds(a, z);
      destroying += seconds(z, Clock::now());
    }
    auto t3 = Clock::now();
    for (int i = 0; i < rounds; ++i) records = walk(memory, bytes.size());
    auto t4 = Clock::now();
    w = std::min(w, seconds(t0, t1) / rounds);
    r = std::min(r, reading / rounds);
    gone = std::min(gone, destroying / rounds);
    f = std::min(f, seconds(t3, t4) / rounds);
  }
  std::printf("form of 2000 objects, %zu bytes, %ld records\n", bytes.size(), records);
  std::printf("write %.3f ms, read %.3f ms (destroying it %.3f ms), record walk %.3f ms\n", w * 1e3, r * 1e3,
              gone * 1e3, f * 1e3);
  std::printf("ratio to the walk: write %.1f, read %.1f, read and destroy %.1f (aim: within 4)\n", w / f, r / f,
              (r + gone) / f);
  // First paint: the document read, its window made and painted once (the pages' backgrounds; the
  // objects' own drawing comes with their classes).
  double paint = 0;
  for (int i = 0; i < rounds; ++i) {
    UIManager* r = FMreadStandardFile(nullptr, readStream(memory, bytes.size()), nullptr);
    HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    auto p0 = Clock::now();
    HWND window = r ? CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, r, 2, nullptr) : nullptr;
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
  std::printf("first paint of the form read: %.3f ms (aim: under 50 ms)\n", paint / rounds * 1e3);
  GlobalFree(memory);
  UIOdestroy(d);
  ClearErrorStack(AppGetInfo());
  DriftalEntry(nullptr, 3, 0, 0);
  return 0;
}
