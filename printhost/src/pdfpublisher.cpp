// The PDF publisher: drawing operations as PDF engine calls, with the graphics object's state
// (transform, pen, dash, joins, fill) written out before each primitive.
#include "printhost/pdfpublisher.h"

#include "vrplat/lebytes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace printhost {

// Draws through a PDF engine object: a registry maps class ids to factories, Open makes and
// configures the engine, and the publisher's calls pass paths, state and paint to it until Close
// finishes it. CPDFSettings turns a binary settings block into named and numbered values, which
// Open hands to the engine before its settings text is applied. Paint calls read the current
// graphics state and write it to the engine first, so nothing relies on what an earlier primitive
// left there. Without an engine, most drawing calls do nothing and answer 0.
const char* const kPdfEngineClass = "{A2524FFA-50C1-11D3-8EA3-0090271BECDD}";

namespace {

std::mutex& EnginesLock() {
  static std::mutex lock;
  return lock;
}
// Makes class ids match whatever their case. The unsigned char cast is needed because toupper is
// undefined for negative char values.
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// Callers hold EnginesLock for as long as they use the returned map.
std::map<std::string, PdfEngineFactory>& Engines() {
  static std::map<std::string, PdfEngineFactory> engines{{Upper(kPdfEngineClass), MakeCairoPdfEngine}};
  return engines;
}

}  // namespace

// An empty factory removes the entry. Removing the built-in class makes CreatePdfEngine answer
// null for it, which Open reports through warn.
void RegisterPdfEngine(const std::string& classId, PdfEngineFactory factory) {
  std::lock_guard<std::mutex> guard(EnginesLock());
  if (factory) Engines()[Upper(classId)] = std::move(factory);
  else Engines().erase(Upper(classId));
}

std::unique_ptr<PdfEngine> CreatePdfEngine(const std::string& classId) {
  // The factory is copied under the lock and run after it is released, so a factory may itself use
  // the registry without deadlocking on the non-recursive mutex.
  PdfEngineFactory factory;
  {
    std::lock_guard<std::mutex> guard(EnginesLock());
    auto it = Engines().find(Upper(classId));
    if (it == Engines().end()) return nullptr;
    factory = it->second;
  }
  return factory();
}

// Parses into a local object and moves it over this one at the end, so a refused block leaves the
// current settings untouched. Answers 0, or kBad for the caller to report.
uint32_t CPDFSettings::Read(const uint8_t* block, size_t length) {
  using vrplat::le::Get16;
  using vrplat::le::Get32;
  constexpr uint32_t kBad = 32841;
  if (!block || length < kFixed) return kBad;
  const size_t total = Get32(block);
  if (total < kFixed) return kBad;
  // The block states its own size, but no more than the bytes really passed in is believed.
  const size_t end = std::min(total, length);
  // A narrow field is 260 bytes wide and may fill them without a zero: the one at 4 ends at 264,
  // where the wide offsets begin.
  auto narrowAt = [&](size_t at) {
    const char* t = reinterpret_cast<const char*>(block + at);
    return std::string(t, strnlen(t, 260));
  };
  // A wide text from an offset: within the block and ended before its end.
  auto wideAt = [&](size_t at, std::u16string* out, size_t* next) {
    out->clear();
    if (at < kFixed || at >= end) return false;
    // Needing two whole bytes keeps an odd last byte from being read as half a character.
    for (size_t p = at; p + 2 <= end; p += 2) {
      char16_t c = char16_t(Get16(block + p));
      if (c == 0) {
        if (next) *next = p + 2;
        return true;
      }
      out->push_back(c);
    }
    return false;
  };
  CPDFSettings read;
  read.narrow[0] = narrowAt(4);
  read.narrow[1] = narrowAt(284);
  read.narrow[2] = narrowAt(620);
  read.narrow[3] = narrowAt(880);
  for (int i = 0; i < 4; ++i) {
    size_t at = Get32(block + 264 + 4 * i);
    if (at != 0 && !wideAt(at, &read.wide[i], nullptr)) return kBad;  // 0: no text
  }
  read.values[1] = int32_t(Get32(block + 280));
  for (int i = 0; i < 16; ++i) read.values[2 + i] = int32_t(Get32(block + 544 + 4 * i));
  read.values[18] = int32_t(Get32(block + 616));
  for (int i = 0; i < 4; ++i) read.values[19 + i] = int32_t(Get32(block + 1140 + 4 * i));
  read.values[23] = int32_t(Get32(block + 1156));
  const uint32_t count = Get32(block + 608);
  // Bounds the loop before it starts: with 10 bytes after the fixed part, a count of 6 is refused,
  // as at most 5 empty texts fit.
  if (count > (end - kFixed) / 2) return kBad;  // every text takes its end at least
  // Only the first text has an offset. The rest follow back to back, and wideAt moves `at` past
  // each terminator.
  size_t at = Get32(block + 612);
  for (uint32_t i = 0; i < count; ++i) {
    std::u16string text;
    if (!wideAt(at, &text, &at)) return kBad;
    read.list.push_back(std::move(text));
  }
  if (read.list.empty()) read.values[18] = 0;
  *this = std::move(read);
  return 0;
}

// Hands everything over in a fixed order, with the lettered texts between the numbered values. The
// result is the answer to the last SetValue alone.
int CPDFSettings::Apply(PdfEngineSettings& target) const {
  int r = target.SetNarrow('A', narrow[0]);
  for (int i = 0; i < 4; ++i) r = target.SetWide(char('B' + i), wide[i]);
  r = target.SetValue(1, values[1]);
  r = target.SetNarrow('F', narrow[1]);
  for (int i = 2; i <= 18; ++i) r = target.SetValue(i, values[i]);
  r = target.SetList(list);
  r = target.SetNarrow('G', narrow[2]);
  r = target.SetNarrow('H', narrow[3]);
  for (int i = 19; i <= 23; ++i) r = target.SetValue(i, values[i]);
  return r;
}

int CPDFPublisher::Open() {
  // An engine from an earlier Open is kept and started again.
  if (!engine_) engine_ = CreatePdfEngine(kPdfEngineClass);
  if (!engine_) {
    if (warn) warn(kErrNoPdfEngine);
    return 0;
  }
  engine_->Start();
  engine_->SetCreator(creator);
  if (PdfEngineSettings* settings = engine_->Settings()) {
    if (PdfSettings()) PdfSettings()->Apply(*settings);
    engine_->ApplySettings(settings->Text());
  }
  return 1;
}

// Answers 0 only when the engine's Finish fails; having no engine counts as closed.
int CPDFPublisher::Close() { return !engine_ || engine_->Finish() >= 0 ? 1 : 0; }

// The comma expression drops the engine's answer, so the path calls answer 0 with or without an
// engine.
int CPDFPublisher::MoveTo(int32_t x, int32_t y) { return engine_ ? (engine_->MoveTo(x, y), 0) : 0; }
int CPDFPublisher::LineTo(int32_t x, int32_t y) { return engine_ ? (engine_->LineTo(x, y), 0) : 0; }
int CPDFPublisher::CurveTo(const GfxPoint p[3]) {
  if (engine_) engine_->CurveTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
  return 0;
}
int CPDFPublisher::NewPath() { return engine_ ? (engine_->NewPath(), 0) : 0; }
int CPDFPublisher::ClosePath() { return engine_ ? (engine_->ClosePath(), 0) : 0; }
int CPDFPublisher::StrokePath() { return engine_ ? (engine_->Stroke(), 0) : 0; }

int CPDFPublisher::SetTransform() {
  if (!engine_) return 0;
  GfxMatrix n;
  if (NextTransform(State().transform, &n))
    engine_->Concat(PdfEngineMatrix{float(n.a), float(n.b), float(n.c), float(n.d), n.e, n.f});
  return 0;
}

int CPDFPublisher::SaveState() {
  // The kept state is saved even without an engine, as RestoreState restores it the same way and
  // the two must stay paired.
  SaveKept();
  return engine_ ? (engine_->SaveState(), 0) : 0;
}

int CPDFPublisher::RestoreState() {
  RestoreKept();
  return engine_ ? (engine_->RestoreState(), 0) : 0;
}

int CPDFPublisher::SetFillColor() {
  if (!engine_) return 0;
  const GfxState& s = State();
  uint32_t colour = arrowFill_ ? s.penColour : s.fillColour;
  // The arrowhead request serves one fill only; the next fill takes the fill colour again.
  arrowFill_ = false;
  engine_->SetFillColor(s.colourSuppressed ? 0 : colour & 0xFFFFFF);
  return 0;
}

// A patterned fill is published in the fill entry's colour, whatever an arrowhead asked.
int CPDFPublisher::SetPatternColor() {
  if (!engine_) return 0;
  const GfxState& s = State();
  engine_->SetFillColor(s.colourSuppressed ? 0 : s.fillColour & 0xFFFFFF);
  return 0;
}

int CPDFPublisher::SetStrokeColor() {
  if (!engine_) return 0;
  const GfxState& s = State();
  engine_->SetStrokeColor(s.colourSuppressed ? 0 : s.penColour & 0xFFFFFF);
  return 0;
}

int CPDFPublisher::FillGradient() {
  if (!engine_) return 0;
  const GfxState& s = State();
  PdfGradient g{s.gradientKind, s.gradientAngle, s.gradientOffset1, s.gradientOffset2, s.gradientColours};
  return engine_->FillGradient(g) >= 0 ? 0 : kGfxFailed;
}

int CPDFPublisher::FillPath() {
  if (!engine_) return 0;
  const GfxState& s = State();
  // A gradient replaces the plain fill and is the only fill here whose failure reaches the caller.
  if (s.fillGradient) return FillGradient();
  engine_->Fill(s.alternateFill ? 0 : 1);
  return 0;
}

int CPDFPublisher::SetDash() {
  if (!engine_) return kGfxFailed;
  const GfxState& s = State();
  // A solid pen sends an empty dash, or the pattern of an earlier line would stay in force.
  int r = s.hasDash ? engine_->SetDash(s.dash.data(), int(s.dash.size()), s.dashPhase) : engine_->SetDash(nullptr, 0, 0);
  return r >= 0 ? 0 : kGfxFailed;
}

int CPDFPublisher::SetLineCap() {
  const GfxState& s = State();
  // One cap serves both ends, so differing ends fail here and leave the engine's cap as it was.
  if (s.startEnd != s.endEnd) return kGfxFailed;
  int cap = s.startEnd == 1 ? 1 : s.startEnd == 2 ? 2 : 0;
  if (!engine_ || engine_->SetLineCap(cap) < 0) return kGfxFailed;
  return 0;
}

int CPDFPublisher::SetLineJoin() {
  const GfxState& s = State();
  if (!s.joinsEnabled) return 0;
  // Join 2 becomes 0, 3 becomes 1, and other values become 2.
  int join = s.join == 2 ? 0 : s.join == 3 ? 1 : 2;
  if (!engine_ || engine_->SetLineJoin(join) < 0) return kGfxFailed;
  return 0;
}

int CPDFPublisher::SetLineWidth() {
  const GfxState& s = State();
  // A dashed pen of width 0 is drawn 10 wide, while a solid one stays 0. Widths above 0x7FFFFFFF
  // are capped so that the int cast cannot turn negative.
  uint32_t width = s.penWidth == 0 && s.hasDash ? 10 : s.penWidth;
  if (!engine_ || engine_->SetLineWidth(int(std::min<uint32_t>(width, 0x7FFFFFFF))) < 0) return kGfxFailed;
  return 0;
}

int CPDFPublisher::PaintPath(uint16_t flags) {
  if (!engine_) return 0;
  const GfxState& s = State();
  if (s.regionOpen) return 0;
  // The fill comes before the stroke so that the outline lies over it.
  if (flags & 0x2000) {
    if (s.fillPattern) SetPatternColor();
    else SetFillColor();
    FillPath();
  }
  if (flags & 0x8000) {
    SetStrokeColor();
    SetDash();
    SetLineCap();
    SetLineJoin();
    SetLineWidth();
    engine_->Stroke();
  }
  return 0;
}

// Adds to the current path without starting a new one or painting; the caller does both.
int CPDFPublisher::RectanglePath(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!engine_) return 0;
  engine_->MoveTo(x1, y1);
  engine_->LineTo(x2, y1);
  engine_->LineTo(x2, y2);
  engine_->LineTo(x1, y2);
  engine_->ClosePath();
  return 0;
}

int CPDFPublisher::DrawPolyline(const GfxPoint* points, uint32_t count, uint16_t flags) {
  if (!engine_) return 0;
  // Heads for twice the pen's width, filled in the pen's colour.
  return PublishPolyline(points, count, flags, 2.0 * State().penWidth, [this] {
    // Set just before SetFillColor, which uses it up, so the head takes the pen's colour and later
    // fills do not.
    arrowFill_ = true;
    SetFillColor();
    engine_->Fill(0);
  });
}

}  // namespace printhost
