// Fuzz target: string-list files. The input is a file's text; a list read from it answers the
// length and text of every id it is asked for, within the buffer it is given, and the file
// written for it reads back as the same list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "maker/txtlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HTXTLIST list = 0;
  if (SLparseStrList(reinterpret_cast<const char*>(data), size, &list) != SL_OK) {
    if (list) abort();
    return 0;
  }
  for (DWORD id : {1u, 2u, 7u, 12u, 4294967295u}) {
    DWORD n = 0;
    if (SLgetStrLen(list, id, &n) != SL_OK) continue;
    if (n > 65535) abort();
    char buffer[16];
    if (SLgetStr(list, id, buffer, sizeof buffer) != SL_OK || std::strlen(buffer) > 15) abort();
  }
  size_t n = 0;
  if (SLformatStrList(list, nullptr, &n) != SL_OK) abort();
  std::string written(n, '\0');
  if (SLformatStrList(list, written.data(), &n) != SL_OK) abort();
  HTXTLIST again = 0;
  if (SLparseStrList(written.data(), written.size(), &again) != SL_OK) abort();
  size_t m = 0;
  if (SLformatStrList(again, nullptr, &m) != SL_OK || m != n) abort();
  std::string rewritten(m, '\0');
  SLformatStrList(again, rewritten.data(), &m);
  if (rewritten != written) abort();
  if (SLfreeStrList(again) != SL_OK || SLfreeStrList(list) != SL_OK) abort();
  return 0;
}
