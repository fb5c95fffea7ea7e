// Fuzz target: the bytes of a .QBE or .SQL file as the Query and SQL values read them. The
// text never reaches past the bytes; an SQL text's answer header is stripped from its head only;
// the alias of a query's answer line lies within the text, between two colons.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DB/qbemodel.h"
#include "DB/query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string text = keldb::kelQueryTextOfBytes(reinterpret_cast<const char*>(data), size);
  if (text.size() > size || text.find('\0') != std::string::npos) std::abort();
  std::string body = text;
  const std::string answer = keldb::kelStripAnswerHeader(&body);
  if (answer.size() > 259 || body.size() > text.size() || text.compare(text.size() - body.size(), body.size(), body))
    std::abort();
  size_t from = 0, to = 0;
  if (keldb::kelQueryAnswerAlias(text, &from, &to)) {
    if (from >= to || to > text.size() || text[from] != ':' || text[to - 1] != ':' || to - from >= 260) std::abort();
  }
  return 0;
}
