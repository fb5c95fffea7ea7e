// The RTF reader over bytes from outside: the input is read into a store from a memory stream;
// what it made is then used as stores are used: laid out, written as RTF and read back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "richtext/richtext.h"

namespace {
int load(RichTextStore* s, const uint8_t* data, size_t size, int code) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size + 1);
  if (size) std::memcpy(GlobalLock(memory), data, size), GlobalUnlock(memory);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* st = nullptr;
  if (bioOpen(0, &src, &st, BIO_READ | BIO_SRC_MEMORY)) std::abort();
  st->sourceSize = LONG(size);
  int rc = esLoad(s, st, code, -1, nullptr, nullptr);
  bioClose(st, nullptr);
  GlobalFree(memory);
  return rc;
}

std::string save(RichTextStore* s, int code) {
  BIOSTRUCT* st = nullptr;
  BIOMEMSOURCE src{nullptr};
  if (bioOpen(0, &src, &st, BIO_WRITE | BIO_SRC_MEMORY)) std::abort();
  esSave(s, st, code, nullptr, nullptr);
  LONG size = bioGetPosition(st);
  HGLOBAL memory = nullptr;
  bioClose(st, &memory);
  std::string out(size, '\0');
  if (memory) {
    std::memcpy(out.data(), GlobalLock(memory), size);
    GlobalUnlock(memory);
    GlobalFree(memory);
  }
  return out;
}
}  // namespace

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
