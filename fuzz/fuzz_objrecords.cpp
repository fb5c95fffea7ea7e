// Fuzz target: the design-object runtime's readers of stored bytes. The first byte chooses the
// reader, the rest is its input:
//   0  a stored value (the record with its text after it), read, shown as text, written and
//      read once more;
//   1  an object's base record with its method record and container block, its stored file
//      numbers resolved, then written again;
//   2  the methods section of a document: the catalog record, the method records of two objects
//      and the end of the read, then written again.
// Every reader gives a clear error or a whole result, never a read outside its bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "objsvc/methods.h"
#include "objsvc/objsvc.h"
#include "objsvc/props.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace {
void stop() {
  DriftalEntry(nullptr, 3, 0, 0);
  APfini(nullptr);
}

bool start() {
  APinit(nullptr);
  const bool ok = DriftalEntry(nullptr, 0, 0, 0) == 0x4D4F4455L;
  std::atexit(stop);
  return ok;
}

// A memory stream over the input, for reading.
struct Input {
  HGLOBAL memory = nullptr;
  BIOSTRUCT* s = nullptr;
  Input(const uint8_t* data, size_t size) {
    memory = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (size) std::memcpy(GlobalLock(memory), data, size), GlobalUnlock(memory);
    BIOMEMSOURCE src{memory};
    if (bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY) == 0)
      s->sourceSize = LONG(size);
    else
      s = nullptr;
  }
  ~Input() {
    if (s) bioClose(s, nullptr);
    GlobalFree(memory);
  }
};

// A memory stream to write into, thrown away at the end.
struct Output {
  BIOSTRUCT* s = nullptr;
  Output() {
    BIOMEMSOURCE none{nullptr};
    if (bioOpen(7, &none, &s, BIO_WRITE | BIO_SRC_MEMORY)) s = nullptr;
  }
  ~Output() {
    if (!s) return;
    HGLOBAL memory = nullptr;
    bioClose(s, &memory);
    if (memory) GlobalFree(memory);
  }
};

void storedValue(const uint8_t* data, size_t size) {
  ValueProp v;
  std::uint32_t bytes = 0;
  const std::uint32_t n = size > 0x100000 ? 0x100000 : std::uint32_t(size);
  if (PRreadValuePropMem(data, n, &v, &bytes) == 0) {
    if (bytes > n) abort();
    char text[256];
    PRgetValueAsText(&v, text, sizeof text);
    if (std::memchr(text, 0, sizeof text) == nullptr) abort();
    // What was read is written back whole and reads as the same value.
    std::uint8_t* block = static_cast<std::uint8_t*>(std::malloc(bytes + 1));
    std::uint32_t written = 0;
    if (block && PRwriteValuePropMem(block, bytes + 1, &v, &written) == 0) {
      if (written > bytes) abort();
      ValueProp again;
      std::uint32_t read = 0;
      if (PRreadValuePropMem(block, written, &again, &read) != 0 || read != written) abort();
      if (again.type != v.type) abort();
      if (v.type == kVTText && std::strcmp(VPtext(&v), VPtext(&again)) != 0) abort();
      FreeValueProp(&again);
    }
    std::free(block);
  }
  FreeValueProp(&v);
}

void baseRecord(const uint8_t* data, size_t size) {
  UIObject* o = CreateObjectOfClass(0, UICregister());
  if (!o) abort();
  {
    Input in(data, size);
    if (in.s) UIop<UIOloadOp>(o, kSlotLoad)(o, in.s, 1);
  }
  dsvtCloseRead(nullptr, nullptr);
  // The links hold stored file numbers until they are resolved; numbers past the table are
  // refused and none is left pointing anywhere.
  UIObject* table[4] = {};
  UIop<UIOresolveIdsOp>(o, kSlotResolveIds)(o, table, 4);
  if (o->container || o->next || o->prev) abort();
  {
    Output out;
    if (out.s) UIop<UIOsaveOp>(o, kSlotSave)(o, out.s, 1);
  }
  UIOdestroy(o);
}

void methodsSection(const uint8_t* data, size_t size) {
  UIManager* document = static_cast<UIManager*>(CreateObjectOfClass(0, UIMregister()));
  if (!document) abort();
  UIObject* a = CreateObjectOfClass(0, UICregister());
  UIObject* b = CreateObjectOfClass(0, UICregister());
  UIOputName(a, "a");
  UIOputName(b, "b");
  UICinsertChild(document, a, 1, nullptr, 0);
  UICinsertChild(document, b, 1, nullptr, 0);
  {
    Input in(data, size);
    DsvtReadResult result;
    if (in.s && dsvtBeginRead(0, document, in.s, &result) == 0) {
      dsvtLoadDSVT(a, in.s);
      dsvtLoadDSVT(b, in.s);
    }
    DsvtCatalog* catalog = nullptr;
    dsvtCloseRead(document, &catalog);
  }
  {
    Output out;
    if (out.s && dsvtBeginWrite(document, out.s, 2, 0) == 0) {
      dsvtSaveDSVT(a, out.s);
      dsvtSaveDSVT(b, out.s);
    }
    dsvtCloseWrite(document);
  }
  UIOdestroy(document);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = start();
  if (!started) abort();
  if (size < 1) return 0;
  switch (data[0] % 3) {
    case 0:
      storedValue(data + 1, size - 1);
      break;
    case 1:
      baseRecord(data + 1, size - 1);
      break;
    default:
      methodsSection(data + 1, size - 1);
      break;
  }
  ClearErrorStack(AppGetInfo());
  return 0;
}
