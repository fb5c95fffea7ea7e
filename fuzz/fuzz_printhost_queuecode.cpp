// Fuzz target: whole queue-code files through the print server's reader and translator. Each
// input is a file: its header and set-up records are read into a job context, then every page
// is collected into objects, layers and groups and drawn on a memory context.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "printhost/queuecode.h"
#include "printhost/translator.h"
#include "win32/gdi.h"

// The font library keeps what it allocates for the first face it matches for the life of the
// process, and gives no way to free it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

struct MemoryOutput : printhost::PrintOutput {
  explicit MemoryOutput(HDC dc) : gfx(dc) {}
  bool PageStart() override { return true; }
  bool PageEnd() override { return true; }
  printhost::GdiGraphics* BeginBlock(double x, double y, double angle) override {
    gfx.BeginBlock(150, 150, x, y, angle);
    return &gfx;
  }
  void EndBlock() override { gfx.EndBlock(); }
  printhost::GdiGraphics gfx;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz_printhost_queuecode." + std::to_string(getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  printhost::CQueueCodeFile file;
  if (!file.Open(path, false)) return 0;
  printhost::CQueueCodeExtractor reader(file);
  uint8_t block[2579] = {};
  reader.settingsBlock = block;
  reader.settingsSize = sizeof(block);
  reader.startCellFlag = true;
  reader.startCell = 7;
  if (reader.ReadHeader() != 0) return 0;
  printhost::JobContext job;
  printhost::QueueRecord first;
  if (reader.ReadRecord(first) < 0 || reader.ReadSetup(first, job) != 1) return 0;
  job.outputFlags |= 0x40;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 200);
  HGDIOBJ old = SelectObject(dc, bitmap);
  {
    MemoryOutput out(dc);
    printhost::JobFontTable fonts;
    out.fonts = &fonts;
    printhost::PagePass pass(reader, job);
    pass.fonts = &fonts;
    pass.dpiX = pass.dpiY = 150;
    for (int pages = 0; pages < 16; ++pages) {
      uint8_t end = 0;
      if (!pass.Collect(&end)) break;
      pass.Render(out);
      if (end == 69) break;
    }
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return 0;
}
