// The text-block readers over bytes from outside: the first byte picks the layout (raw, plain or
// native), the rest is read into a store, which is then laid out and saved in the native layout.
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
  if (size == 0) {
    esFreeStore(&s);
    return 0;
  }
  int kind = data[0] % 6;
  if (load(&s, data + 1, size - 1, kind) == 0) {
    s.mode |= ES_MODE_WRAP;
    esSetWrapWidth(&s, 2880);
    esLayoutAll(&s);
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
