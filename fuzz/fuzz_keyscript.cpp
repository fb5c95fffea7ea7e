// Fuzz target: a key file's bytes as sendKeysFromFile compiles them. The compiler answers 0 or
// one of its own codes, and every code it writes is a key, a modifier or a complete command with
// its words.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sys/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::uint8_t> queue;
  bool exact = false;
  const int rc = kelsys::compileKeyScript(text, &queue, &exact);
  if (rc != 0 && rc != 34899 && rc != 34900 && rc != 34901 && rc != 34902) std::abort();
  for (std::size_t i = 0; i < queue.size();) {
    const std::uint8_t code = queue[i++];
    std::size_t words = 0;
    if (code == kelsys::kKeyMenu || code == kelsys::kKeyAction || code == kelsys::kKeyDelay) words = 1;
    if (code == kelsys::kKeyMessage) words = 4;
    if (code == 0 || code == 250 || code == 251 || code == 255) std::abort();  // never written as codes
    if (queue.size() - i < words * 4) std::abort();
    i += words * 4;
  }
  return 0;
}
