// The text-block readers over bytes from outside: the first byte picks the layout (raw, plain or
// native), the rest is read into a store, which is then laid out (its objects measured) and saved
// in the native layout.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "richtext/richtext.h"
#include "richtext_memio.h"

using richtextfuzz::load;
using richtextfuzz::save;

namespace {
// Objects of every size the ids give, so that layout measures the marks a native text brings.
int MeasureObject(RichTextStore*, int id, int, int32_t* out) {
  out[0] = (id * 37) % 6000;
  out[1] = (id * 53) % 2000;
  out[2] = id % 7;
  out[3] = id % 11;
  return 3;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = fonInitFonts(nullptr) == 0 && esStartup() == 0;
  if (!started) std::abort();
  RichTextStore s{};
  RichTextCallbacks callbacks{};
  callbacks.measureObject = MeasureObject;
  if (esInitStore(&s, &callbacks)) std::abort();
  if (size == 0) {
    esFreeStore(&s);
    return 0;
  }
  int kind = data[0] % 6;
  if (load(&s, data + 1, size - 1, kind) == 0) {
    s.mode |= ES_MODE_WRAP;
    esSetWrapWidth(&s, 2880);
    if (esLayoutAll(&s) == 0) {
      // The laid-out lines add up to the text, whatever the text held.
      int32_t total = 0;
      for (int32_t i = 0; i < esLineCount(&s); ++i) total += esLineRecord(&s, i).count;
      if (total != esTextSize(&s) + 1) std::abort();
    }
    std::string native = save(&s, 4);
    RichTextStore back{};
    esInitStore(&back, nullptr);
    if (load(&back, reinterpret_cast<const uint8_t*>(native.data()), native.size(), 4) != 0) std::abort();
    if (esTextSize(&back) != esTextSize(&s)) std::abort();
    esFreeStore(&back);
  }
  esFreeStore(&s);
  return 0;
}

// Fontconfig keeps caches of the faces it matched until the drawing layer ends it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
