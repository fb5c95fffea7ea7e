// The print settings object.
#include "printhost/settings.h"

#include <cstdlib>

namespace printhost {

CPrintHostSettings::CPrintHostSettings() {
  std::memset(block_, 0, sizeof(block_));
  std::memset(tableA_, 0, sizeof(tableA_));
  std::memset(tableB_, 0, sizeof(tableB_));
}

CPrintHostSettings::~CPrintHostSettings() { std::free(deviceSettings_); }

std::string CPrintHostSettings::HeaderText() const {
  const char* text = reinterpret_cast<const char*>(block_ + 2303);
  return std::string(text, strnlen(text, 2563 - 2303));
}

void CPrintHostSettings::SetTables(const int32_t values[96]) {
  std::memcpy(tableA_, values, sizeof(tableA_));
  std::memcpy(tableB_, values, sizeof(tableB_));
}

void CPrintHostSettings::CopyLayoutTable(int32_t out[96]) const {
  uint32_t mode = LayoutMode();
  if (mode == 1 || mode == 2)
    std::memcpy(out, block_ + 1891, 384);
  else
    std::memcpy(out, tableB_, sizeof(tableB_));
}

void CPrintHostSettings::SetDeviceSettings(void* devmode) {
  if (devmode == deviceSettings_) return;
  std::free(deviceSettings_);
  deviceSettings_ = devmode;
}

}  // namespace printhost
