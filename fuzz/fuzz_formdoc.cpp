// Fuzz target: the forms engine's document reader. The input is a document file's bytes; the
// reader gives a document or none, never a read outside its records; a document read is written
// and read once more, then destroyed with everything it holds. Built with TEXT_CLASS it is the
// target of the Text object's stored form: the Text class is registered, so a text's records, its
// rich-text store and the rulers section are read by the Text object's own load.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "layoutrt/layoutrt.h"
#ifdef TEXT_CLASS
#include "textobj/textobj.h"
#endif

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace {
// At exit the run-time is stopped as the desktop stops it, so its classes and sheets are freed
// (the font and format catalogs live with the process).
void stop() {
#ifdef TEXT_CLASS
  txtExit(0);
#endif
  DriftalEntry(nullptr, 3, 0, 0);
  APfini(nullptr);
}

bool start() {
  APinit(nullptr);
  DriftalEntry(nullptr, 0, 0, 0);
  fonInitFonts(nullptr);
  FmtInit(nullptr);
#ifdef TEXT_CLASS
  if (txtInit(0) != 0 || !FormTextRegister(nullptr)) return false;
#endif
  const bool ok = RegisterFormObjects(nullptr) == 1;
  std::atexit(stop);  // after the engine's own statics, so it runs before they go
  return ok;
}

UIManager* readBytes(const uint8_t* data, size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (size) std::memcpy(GlobalLock(memory), data, size), GlobalUnlock(memory);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* s = nullptr;
  UIManager* d = nullptr;
  if (bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY) == 0) {
    s->sourceSize = LONG(size);
    d = FMreadStandardFile(nullptr, s, nullptr);
  }
  GlobalFree(memory);
  return d;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = start();
  if (!started) abort();
  if (UIManager* d = readBytes(data, size)) {
    BIOMEMSOURCE none{nullptr};
    BIOSTRUCT* s = nullptr;
    if (bioOpen(7, &none, &s, BIO_WRITE | BIO_SRC_MEMORY) == 0) {
      const int rc = FMwriteStandardFile(d, s);
      const LONG n = bioGetPosition(s);
      HGLOBAL memory = nullptr;
      bioClose(s, &memory);
      if (rc == 0 && memory && n > 0) {
        if (UIManager* again = readBytes(static_cast<const uint8_t*>(GlobalLock(memory)), size_t(n))) UIOdestroy(again);
        GlobalUnlock(memory);
      }
      if (memory) GlobalFree(memory);
    }
    UIOdestroy(d);
  }
  ClearErrorStack(AppGetInfo());
  // The format catalog gathers the formats of every document read, as the desktop's does; each
  // input starts from a fresh one, so that the catalog does not grow from run to run.
  FmtExit();
  FmtInit(nullptr);
  return 0;
}

// The font library keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
