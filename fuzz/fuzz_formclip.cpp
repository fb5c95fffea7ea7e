// Fuzz target: the forms engine's clipboard file reader. A clipboard file of a page with two
// fields is made at the start; each input is read once as it is and once laid over that file
// (its bytes XOR-ed onto the file's, cyclically), into a page of a form and without a target.
// The reader gives an object or an error, never a read outside its records, and leaves nothing
// half-read behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <windows.h>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "layoutrt/clipboard.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace {
UIManager* gForm = nullptr;
UIObject* gPage = nullptr;
std::vector<uint8_t> gBase;

void stop() {
  UIOdestroy(gForm);
  DriftalEntry(nullptr, 3, 0, 0);
  APfini(nullptr);
}

UIObject* add(UIObject* parent, const char* cls, int32_t left, int32_t top) {
  UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
  o->left = left;
  o->top = top;
  o->width = 1440;
  o->height = 360;
  UICinsertChild(parent, o, 1, nullptr, 0);
  return o;
}

bool start() {
  APinit(nullptr);
  DriftalEntry(nullptr, 0, 0, 0);
  fonInitFonts(nullptr);
  FmtInit(nullptr);
  if (RegisterFormObjects(nullptr) != 1) return false;
  gForm = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
  gPage = FormPageAdd(gForm);
  UIObject* source = FormPageAdd(gForm);
  UIObject* objects[2] = {add(source, "Field", 720, 720), add(source, "Box", 720, 1440)};
  BIOMEMSOURCE none{nullptr};
  BIOSTRUCT* s = nullptr;
  if (bioOpen(7, &none, &s, BIO_WRITE | BIO_SRC_MEMORY) != 0) return false;
  const int rc = FMsaveClipboardFile(gForm, s, 2, objects);
  const LONG n = bioGetPosition(s);
  HGLOBAL memory = nullptr;
  bioClose(s, &memory);
  if (rc || !memory || n <= 0) return false;
  gBase.assign(static_cast<const uint8_t*>(GlobalLock(memory)), static_cast<const uint8_t*>(GlobalLock(memory)) + n);
  GlobalUnlock(memory);
  GlobalUnlock(memory);
  GlobalFree(memory);
  std::atexit(stop);
  return true;
}

void readClip(const uint8_t* data, size_t size, UIObject* target) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (size) std::memcpy(GlobalLock(memory), data, size), GlobalUnlock(memory);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* s = nullptr;
  if (bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY) == 0) {
    s->sourceSize = LONG(size);
    UIObject* out = nullptr;
    if (FMloadClipboardFile(gForm, s, target, &out) == 0 && out && !target) UIOdestroy(out);
    bioClose(s, nullptr);
  }
  GlobalFree(memory);
  // What was pasted into the page goes again.
  while (UIObject* c = static_cast<UIContainer*>(gPage)->first) {
    UICinsertChild(gPage, c, 0, nullptr, 0);
    UIOdestroy(c);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = start();
  if (!started) abort();
  readClip(data, size, gPage);
  std::vector<uint8_t> laid = gBase;
  for (size_t i = 0; i < size; ++i) laid[i % laid.size()] ^= data[i];
  readClip(laid.data(), laid.size(), gPage);
  readClip(laid.data(), laid.size(), nullptr);
  ClearErrorStack(AppGetInfo());
  FmtExit();
  FmtInit(nullptr);
  return 0;
}

// The font library keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
