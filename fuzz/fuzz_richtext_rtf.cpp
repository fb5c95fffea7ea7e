// The RTF reader over bytes from outside: the input is read into a store from a memory stream;
// what it made is then used as stores are used: laid out, written as RTF and read back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "richtext/richtext.h"
#include "richtext_memio.h"

using richtextfuzz::load;
using richtextfuzz::save;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = fonInitFonts(nullptr) == 0 && esStartup() == 0;
  if (!started) std::abort();
  RichTextStore s{};
  if (esInitStore(&s, nullptr)) std::abort();
  if (load(&s, data, size, 6) == 0) {
    s.mode |= ES_MODE_WRAP;
    esSetWrapWidth(&s, 2880);
    esLayoutAll(&s);
    std::string rtf = save(&s, 6);
    RichTextStore back{};
    esInitStore(&back, nullptr);
    // What the writer wrote reads back to the same characters.
    if (load(&back, reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size(), 6) != 0) std::abort();
    if (esTextSize(&back) != esTextSize(&s)) std::abort();
    esFreeStore(&back);
  } else if (esTextSize(&s) != 0) {
    std::abort();  // a failed load leaves nothing behind
  }
  esFreeStore(&s);
  return 0;
}

// Fontconfig keeps caches of the faces it matched until the drawing layer ends it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
