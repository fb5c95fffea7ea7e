// Fuzz target: OLE objects as documents and tables store them: the first byte picks the form
// (even: the document stream form, odd: the dBASE OLE field layout), the rest is read. An object
// read is written again in the same form and read back to the same bytes; bytes refused leave
// no object.
//
// Input: a selector byte, then the stored bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <windows.h>

#include "objsvc/ole2store.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

template <class F>
auto withReader(const std::uint8_t* data, std::size_t size, F read) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (size) std::memcpy(GlobalLock(memory), data, size), GlobalUnlock(memory);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* s = nullptr;
  if (bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY)) std::abort();
  s->sourceSize = LONG(size);
  auto answer = read(s);
  bioClose(s, nullptr);
  GlobalFree(memory);
  return answer;
}
Bytes written(OLE2STORAGE* r, bool dbase) {
  BIOMEMSOURCE src{nullptr};
  BIOSTRUCT* s = nullptr;
  if (bioOpen(7, &src, &s, BIO_WRITE | BIO_SRC_MEMORY)) std::abort();
  const int ok = dbase ? SaveDbaseOLE(r, s) : SaveOLE2(r, s);
  if (!ok) std::abort();
  const LONG n = bioGetPosition(s);
  HGLOBAL memory = nullptr;
  bioClose(s, &memory);
  Bytes out(std::size_t(n > 0 ? n : 0));
  if (memory && n > 0) std::memcpy(out.data(), GlobalLock(memory), out.size()), GlobalUnlock(memory);
  if (memory) GlobalFree(memory);
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const bool dbase = data[0] & 1;
  auto load = [&](BIOSTRUCT* s) { return dbase ? LoadDbaseOLE(s) : LoadOLE2(s); };
  OLE2STORAGE* r = withReader(data + 1, size - 1, load);
  if (!r) return 0;
  const Bytes first = written(r, dbase);
  OLE2STORAGE* again = withReader(first.data(), first.size(), load);
  if (!again || written(again, dbase) != first) std::abort();
  KillOLE2(again);
  KillOLE2(r);
  return 0;
}
