// Publishers: the page-description outputs (PDF, PostScript) that the graphics layer's drawing
// operations are turned into. The base fixes the operations each output implements, keeps the
// graphics object it draws for, and sizes and places arrowheads for both.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "printhost/phapi.h"
#include "printhost/settings.h"
#include "printhost/translator.h"

namespace printhost {

// What a publisher's operation answers when the output cannot take it.
constexpr int kGfxFailed = 0x2010001;

class PHAPI CPublisher : public CPrintSettingsProvider {
 public:
  CPublisher(CPrintHostSettings* settings, CPDFSettings* pdf) : CPrintSettingsProvider(settings, pdf) {}
  ~CPublisher() override = default;

  virtual int Open() { return 1; }
  virtual int Close() { return 1; }
  // The graphics object whose current state (transform, pen, fill, dash) the operations
  // below publish; not owned. 1 when one is given.
  virtual int SetGraphics(GraphicsLibrary* graphics) {
    graphics_ = graphics;
    return graphics != nullptr ? 1 : 0;
  }
  virtual GraphicsLibrary* GetGraphics() const { return graphics_; }

  // Coordinates are the graphics layer's units.
  virtual int MoveTo(int32_t x, int32_t y) = 0;
  virtual int LineTo(int32_t x, int32_t y) = 0;
  virtual int CurveTo(const GfxPoint points[3]) = 0;
  virtual int SetTransform() = 0;
  virtual int DrawPolyline(const GfxPoint* points, uint32_t count, uint16_t flags) = 0;
  virtual int StrokePath() = 0;
  virtual int NewPath() = 0;
  virtual int SetFillColor() = 0;
  virtual int PaintPath(uint16_t flags) = 0;
  virtual int SetPatternColor() = 0;
  virtual int FillPath() = 0;
  virtual int FillGradient() = 0;
  virtual int SetStrokeColor() = 0;
  virtual int SetDash() = 0;
  virtual int SetLineCap() = 0;
  virtual int SetLineJoin() = 0;
  virtual int SetLineWidth() = 0;
  virtual int RectanglePath(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual int ClosePath() = 0;
  virtual int SaveState() = 0;
  virtual int RestoreState() = 0;

  // A length on the page to whole units, halves up.
  static int32_t RoundLength(double v);
  // An arrowhead for a pen of `width`: its overall length and the depth of its notch, 9 to 7
  // of the width halves; a `limit` not below 0 caps the length (never under 5), the notch
  // keeping its proportion.
  static void ArrowheadSize(float width, int32_t limit, int32_t* notch, int32_t* length);
  // Drops the inner points of a polyline that arrowheads at its start and end cover: the
  // points within `startLength` of the first point and within `endLength` of the last. The
  // end points stay; `points` and `count` come back as the polyline's new start and size.
  static void TrimPolyline(int32_t startLength, int32_t endLength, bool trimStart, bool trimEnd, GfxPoint** points,
                           uint32_t* count);

 protected:
  // The graphics object's state, or a plain one without a graphics object.
  const GfxState& State() const;
  // The transform to concatenate so that the output's transform becomes `current`: false when
  // there is none to apply. The inverse of `current` is kept for the next one, saved and
  // restored with the output's state.
  bool NextTransform(const GfxMatrix& current, GfxMatrix* apply);
  void SaveKept() { keptStack_.push_back({haveKept_, kept_}); }
  void RestoreKept();
  bool HaveKept() const { return haveKept_; }
  // A polyline through the path operations, repeated points dropped, with arrowheads at the
  // ends whose pen asks for them: heads sized for a pen `headWidth` wide (their half-width
  // 1.5 times that, rounded), each filled by `fillHead` unless a region is open.
  int PublishPolyline(const GfxPoint* points, uint32_t count, uint16_t flags, double headWidth,
                      const std::function<void()>& fillHead);

 private:
  GfxPoint Arrowhead(const GfxPoint& end, const GfxPoint& from, int32_t notch, int32_t length, int32_t half,
                     const std::function<void()>& fillHead);

  GraphicsLibrary* graphics_ = nullptr;
  bool haveKept_ = false;
  GfxMatrix kept_;
  std::vector<std::pair<bool, GfxMatrix>> keptStack_;
};

}  // namespace printhost
