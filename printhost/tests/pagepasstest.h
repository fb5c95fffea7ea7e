// What the tests of the page pass share: records with what they show, an output that records
// the blocks drawn, a pass over a written job, a memory surface to draw on, and a PDF's pages.
#pragma once
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "printhost/queuecode.h"
#include "printhost/translator.h"
#include "queuecodetest.h"
#include "win32/gdi.h"

namespace queuecode_test {

// A record of a code and payload, with what it shows.
struct RecordCase {
  const char* what;
  uint8_t code;
  Bytes payload;
};

// An output that records the blocks drawn and their origins.
struct RecordingOutput : PrintOutput {
  explicit RecordingOutput(HDC dc) : gfx(dc) {}
  bool PageStart() override {
    ++starts;
    return true;
  }
  bool PageEnd() override { return true; }
  GdiGraphics* BeginBlock(double x, double y, double) override {
    origins.push_back({int(x), int(y)});
    return &gfx;
  }
  void EndBlock() override {}
  bool SendRaw(const std::string& bytes) override {
    raw.push_back(bytes);
    return true;
  }
  GdiGraphics gfx;
  std::vector<std::string> raw;
  int starts = 0;
  std::vector<std::pair<int, int>> origins;
};

struct PassFixture {
  explicit PassFixture(const Writer& w) {
    path = folder.path + "/pass.qc";
    w.Save(path);
    file.Open(path, false);
    reader.ReadHeader();
    pass.dpiX = pass.dpiY = 1200;
    job.outputFlags = 0x40;
    pass.report = [this](uint32_t code, bool) { errors.push_back(code); };
  }
  Folder folder;
  std::string path;
  CQueueCodeFile file;
  CQueueCodeExtractor reader{file};
  JobContext job;
  PagePass pass{reader, job};
  std::vector<uint32_t> errors;
};

// A white memory surface of 32-bit pixels, top row first.
struct Surface {
  Surface(int w, int h) : width(w) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    px = static_cast<uint32_t*>(bits);
    std::fill(px, px + size_t(w) * h, 0xFFFFFFu);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  uint32_t At(int x, int y) const { return px[size_t(y) * width + x] & 0xFFFFFF; }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  uint32_t* px;
  int width;
};

// The pages of a PDF file, counted by their page objects.
inline int PdfPages(const std::string& pdf) {
  std::ifstream in(pdf, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int pages = 0;
  for (size_t at = s.find("/Type /Page"); at != std::string::npos; at = s.find("/Type /Page", at + 1))
    pages += s.compare(at, 12, "/Type /Pages") != 0;
  return pages;
}

}  // namespace queuecode_test
