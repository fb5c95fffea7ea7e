// Fuzz target: the script pattern engine. The first byte chooses the pattern style (simple or
// advanced), whether the pattern covers the whole text, case and whether escapes are translated
// first; the rest is the pattern, a zero byte, the subject and after a second zero byte a
// replacement template. A compiled pattern is matched over the subject as a text and through a
// memo reader; a match must lie within the subject, and its replacement is built.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kelrun/RTL/regexp.h"

namespace {
struct Subject {
  const std::string* text;
};
int readWindow(void* context, std::int32_t start, char* window, std::int32_t size, std::int32_t* filled) {
  const std::string& t = *static_cast<Subject*>(context)->text;
  *filled = 0;
  if (start < 0 || std::size_t(start) >= t.size()) return 1;
  const std::size_t n = std::min(std::size_t(size), t.size() - std::size_t(start));
  std::memcpy(window, t.data() + start, n);
  *filled = std::int32_t(n);
  return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = rest.find('\0');
  std::string pattern = rest.substr(0, cut);
  const std::string after = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
  const std::size_t cut2 = after.find('\0');
  const std::string subject = after.substr(0, cut2);
  const std::string templ = cut2 == std::string::npos ? std::string("\\0") : after.substr(cut2 + 1);
  if (data[0] & 8) pattern = regTranslateEscapes(pattern.c_str(), (data[0] & 16) != 0);
  RegHandle* h = regNew();
  regSetStyle(h, data[0] & 1);
  regSetWhole(h, (data[0] >> 1) & 1);
  regIgnoreCase(h, (data[0] >> 2) & 1);
  // A lower step bound than the scripts' keeps each input within milliseconds.
  regExecutor(h)->stepLimit = 20000;
  if (regCompile(h, pattern.c_str()) == 0) {
    if (regExecute(h, subject.c_str())) {
      const std::int32_t start = regGetGroupStart(h, 0), end = regGetGroupEnd(h, 0);
      if (start < 0 || end < start || std::size_t(end) > subject.size()) std::abort();
      char out[512];
      regExecutor(h)->Substitute(regPattern(h), templ.c_str(), out, sizeof out);
    }
    Subject s{&subject};
    RegMatchRecord m;
    if (regExecuteOnMemo(h, &s, 0, readWindow, &m) == 0 && m.count > 0 &&
        (m.pairs[0] < 0 || m.pairs[1] < m.pairs[0] || std::size_t(m.pairs[1]) > subject.size()))
      std::abort();
  }
  regDelete(h);
  return 0;
}
