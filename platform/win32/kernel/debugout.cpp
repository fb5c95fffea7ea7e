// Debug output: kept in a record that tests read, and shown on stderr when
// VANDREL_DEBUG_OUTPUT is set.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "win32/sysinfo.h"
#include "win32/textconv.h"

namespace {

// The newest texts are kept when nobody reads the record, so a chatty program cannot
// exhaust memory with it.
constexpr size_t kKeptTexts = 4096;

struct DebugRecord {
  std::mutex lock;
  std::deque<std::string> texts;
};

// Never destroyed: libraries write debug output from their unload-time detach.
DebugRecord& Record() {
  static DebugRecord* record = new DebugRecord;
  return *record;
}

}  // namespace

WINBASEAPI void WINAPI OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  DebugRecord& r = Record();
  {
    std::lock_guard<std::mutex> guard(r.lock);
    r.texts.emplace_back(text);
    if (r.texts.size() > kKeptTexts) r.texts.pop_front();
  }
  const char* show = std::getenv("VANDREL_DEBUG_OUTPUT");
  if (show && *show) {
    std::string utf8 = vrplat::AnsiToUtf8(text);
    std::fputs(utf8.c_str(), stderr);
    std::fflush(stderr);
  }
}

namespace vrplat {

std::vector<std::string> TakeDebugOutput() {
  DebugRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.lock);
  std::vector<std::string> taken(r.texts.begin(), r.texts.end());
  r.texts.clear();
  return taken;
}

}  // namespace vrplat
