// The PostScript publisher: the publisher's drawing operations as lines of PostScript sent into
// the printer driver's stream, in passthrough blocks. The procedures the lines call (m, li, cv,
// s, bzcl, f, c, g, sd, lc, w, tr, sc, setpat, unsetpat, gf) are the job's prologue's.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "printhost/phapi.h"
#include "printhost/publisher.h"
#include "win32/types.h"

namespace printhost {

class PHAPI CPostScriptPublisher : public CPublisher {
 public:
  static constexpr size_t kBlock = 1021, kChunk = 1019;
  CPostScriptPublisher(CPrintHostSettings* settings, CPDFSettings* pdf) : CPublisher(settings, pdf) {}
  // Where the text goes: one passthrough block at a time, answering the bytes taken. By
  // default the PASSTHROUGH escape on `dc`.
  std::function<int(const char* bytes, size_t count)> channel;
  HDC dc = nullptr;
  // The device's horizontal resolution (pattern cells are an eighth of their size from 600
  // dots per inch, else a quarter).
  int dpiX = 600;

  // Sends a text: one block up to 1021 characters, else chunks of 1019. False when a block is
  // not taken whole.
  bool Write(const std::string& text);
  // A job's graphics object starts with nothing told the printer: its first colour, cap, join
  // and width are always written.
  void NewJob();
  // A page starts in a state of its own (the page's end restores the printer's): what the
  // printer was told is told again.
  void NewPage() { NewJob(); }
  // The current colour (components 0 to 255, or 65535 with 16-bit colour), written only when
  // it changes.
  void SetColour(const uint16_t rgb[3]) { Colour(rgb); }

  int MoveTo(int32_t x, int32_t y) override;
  int LineTo(int32_t x, int32_t y) override;
  int CurveTo(const GfxPoint points[3]) override;
  int SetTransform() override;
  int DrawPolyline(const GfxPoint* points, uint32_t count, uint16_t flags) override;
  int StrokePath() override;
  int NewPath() override;
  int SetFillColor() override { return 0; }
  int SetStrokeColor() override { return 0; }
  int PaintPath(uint16_t flags) override;
  int SetPatternColor() override;
  int FillPath() override;
  int FillGradient() override;
  int SetDash() override;
  int SetLineCap() override;
  int SetLineJoin() override;
  int SetLineWidth() override;
  int RectanglePath(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  int ClosePath() override;
  int SaveState() override;
  int RestoreState() override;

 private:
  bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Colour(const uint16_t rgb[3]);

  // What the printer was last told (none: -1).
  int32_t colour_[3] = {-1, -1, -1};
  int cap_ = -1, join_ = -1;
  int64_t width_ = -1;
};

}  // namespace printhost
