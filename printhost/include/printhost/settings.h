// The print settings object, which is both the server's settings and the context of the job
// being printed, and the base through which output components reach it.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "printhost/phapi.h"
#include "win32/types.h"

namespace printhost {

class PHAPI CPrintHostSettings {
 public:
  static constexpr size_t kBlockSize = 2579;
  CPrintHostSettings();
  virtual ~CPrintHostSettings();

  bool IsPostScript() const { return Word(264) == 1; }
  bool IsPdf() const { return Word(264) == 2; }
  uint32_t LayoutMode() const { return Word(1879); }
  uint32_t StartCellFlag() const { return Word(2571); }
  uint32_t StartCell() const { return Word(2575); }
  uint32_t KeepStatusFile() const { return Word(2567); }
  void SetKeepStatusFile(uint32_t keep) { SetWord(2567, keep); }
  std::string HeaderText() const;
  void SetBlock(const uint8_t block[kBlockSize]) { std::memcpy(block_, block, kBlockSize); }
  const uint8_t* Block() const { return block_; }
  void SetTables(const int32_t values[96]);
  void CopyTableA(int32_t out[96]) const { std::memcpy(out, tableA_, sizeof(tableA_)); }
  // The layout table: the block's own for layout modes 1 and 2, else table B.
  void CopyLayoutTable(int32_t out[96]) const;
  // The value the printer output reads and writes.
  int32_t PrinterValue() const { return value_; }
  void SetPrinterValue(int32_t value) { value_ = value; }
  void* DeviceSettings() const { return deviceSettings_; }
  // Takes ownership of a copy made with malloc.
  void SetDeviceSettings(void* devmode);

  // Job context (the fields the server's spine uses so far).
  uint32_t jobNumber = 0;
  char documentName[260] = {};
  uint32_t copies = 1;
  uint32_t pages = 1;
  int32_t last = -1;

 private:
  uint32_t Word(size_t offset) const {
    uint32_t w;
    std::memcpy(&w, block_ + offset, 4);
    return w;
  }
  void SetWord(size_t offset, uint32_t w) { std::memcpy(block_ + offset, &w, 4); }
  uint8_t block_[kBlockSize];
  int32_t tableA_[96];
  int32_t tableB_[96];
  int32_t value_ = 0;
  void* deviceSettings_ = nullptr;
};

class CPDFSettings;

class PHAPI CPrintSettingsProvider {
 public:
  CPrintSettingsProvider(CPrintHostSettings* settings, CPDFSettings* pdf) : settings_(settings), pdf_(pdf) {}
  virtual ~CPrintSettingsProvider() = default;
  CPrintHostSettings* Settings() const { return settings_; }
  CPDFSettings* PdfSettings() const { return pdf_; }

 private:
  CPrintHostSettings* settings_;
  CPDFSettings* pdf_;
};

}  // namespace printhost
