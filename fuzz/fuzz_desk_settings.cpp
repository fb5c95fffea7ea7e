// The desktop settings files (the working directory's and the Windows folder's): sections and
// their lines read from outside bytes, each line parsed as the section's kind takes it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "deskrun/deskstate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  deskrun::SettingsStore store;
  deskrun::SettingsFileSink sink;
  sink.pair = [&](const std::string& section, const std::string& key, const std::string& value) {
    store.Put(section.c_str(), key.c_str(), value.c_str(), 0);
  };
  sink.placement = [](const std::string& line) {
    deskrun::DesktopPlacement p;
    deskrun::ParsePlacementLine(line, p);
  };
  sink.window = [](const std::string& line) {
    std::string library;
    deskrun::SavedWindowRecord record{};
    deskrun::ParseWindowLine(line, library, record);
  };
  sink.folder = [](const std::string& line) {
    std::string key, value;
    deskrun::ParseKeyLine(line, key, value);
  };
  deskrun::ReadSettingsText(text, sink);
  return 0;
}
