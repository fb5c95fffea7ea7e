// The queue-code translator: the drawing operations that records call, the record decoder
// that turns records 1 to 102 into those calls, their drawing on a device context, the page
// pass that collects a page's objects into layers and groups, and the printer output.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "maker/gfxi110.h"
#include "printhost/phapi.h"
#include "printhost/queuecode.h"
#include "win32/types.h"

class CSKTDocument;
class CActualFont;

namespace printhost {

// What a drawing operation answers when it is not drawn yet on this output.
constexpr int kGfxNotBuilt = 0x2010099;
constexpr int kGfxBadArgument = 0x2010007;

struct GfxPoint {
  int32_t x, y;
};

// A transform [a b c d e f] (x' = a x + c y + e, y' = b x + d y + f) with its kind: 4 general,
// 6 without translation, 7 the identity.
struct GfxMatrix {
  uint32_t kind = 7;
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
// The matrix of record 48 (and of a transformed text run), its kind from its values.
PHAPI GfxMatrix ClassifiedMatrix(double a, double b, double c, double d, double e, double f);

// The drawing state a publisher writes out with each primitive: the current transform, the
// pen, dash and joins of the current attribute set, its fill entry, and whether a region is
// open. Colours are packed red, green, blue from the low byte.
struct GfxState {
  GfxMatrix transform;
  bool colourSuppressed = false;  // everything black
  uint32_t penColour = 0, penWidth = 0;
  uint8_t startEnd = 0, endEnd = 0;  // line-end styles (10: an arrowhead)
  bool segmentLimit = false;        // arrowheads no longer than their end segment
  bool hasDash = false;
  std::vector<float> dash;
  float dashPhase = 0;
  bool joinsEnabled = false;
  uint8_t join = 0;
  uint32_t fillColour = 0;
  bool fillPattern = false;
  bool alternateFill = false;
  // A gradient fill: its kind (1 linear, 3 radial, 0 other), angle, two offsets and its
  // colours from the last stop to the first.
  bool fillGradient = false;
  int32_t gradientKind = 0, gradientAngle = 0;
  int16_t gradientOffset1 = 0, gradientOffset2 = 0;
  std::vector<uint32_t> gradientColours;
  // For PostScript: the stops' 16-bit red, green and blue from the first to the last, the
  // centre (16-bit fractions), the step count and a bounding box (16.16 values) when it has one.
  std::vector<std::array<uint16_t, 3>> gradientStops;
  uint16_t gradientCentreX = 0, gradientCentreY = 0;
  int32_t gradientSteps = 0;
  bool gradientBox = false;
  int32_t gradientBoxValues[4] = {};
  bool regionOpen = false;
  // Colour components: 0 to 255, or 0 to 65535 with 16-bit colour.
  bool colour16 = false;
  uint16_t penRgb[3] = {}, fillRgb[3] = {};
  uint8_t colourModel = 0;  // 3 and 255: grey
  // A bitmap pattern of the fill: its colours (three 8-bit components, transparent or not),
  // rows, columns, bytes per row and bits; `patternColour` sets the foreground as the colour.
  bool patternColour = false;
  uint8_t patternFore[3] = {}, patternBack[3] = {};
  bool foreTransparent = false, backTransparent = false;
  uint32_t patternRows = 0, patternColumns = 0, patternRowBytes = 0;
  std::vector<uint8_t> patternBits;
};

// The drawing operations that the records call, with their fields in the records' order. Each
// answers 0 or an error code; the base answers kGfxNotBuilt for what an output does not draw.
class PHAPI GraphicsLibrary {
 public:
  virtual ~GraphicsLibrary() = default;
  // The state publishers write out; none where the output draws itself.
  virtual const GfxState* State() const { return nullptr; }
  virtual int Arc(uint16_t flags, int32_t cx, int32_t cy, uint32_t rx, uint32_t ry, float start, float end,
                  float third, uint16_t word);
  virtual int AttrsPush() { return 0; }
  virtual int AttrsPop() { return 0; }
  virtual int AttrsSetCur(uint8_t, uint8_t) { return 0; }
  virtual int BitmapContinueChunk(uint32_t, uint32_t, uint8_t, const uint8_t* a, size_t na, const uint8_t* b,
                                  size_t nb);
  virtual int BitmapCreateChunk(const uint8_t head[46], const uint8_t* a, size_t na, const uint8_t* b, size_t nb,
                                const uint8_t* c, size_t nc);
  // Record 52: a picture of `width` x `height` pixels of `kind` (1, 3, 4 bits; 8 and 12 24-bit
  // colour), rows bottom-up unless `topDown`, placed at the current point at `scale` spool
  // units a pixel (1 when 0).
  virtual int BitmapSet(uint8_t byte7, float scale, uint32_t width, uint32_t height, uint8_t kind, uint8_t topDown,
                        const uint8_t* data, size_t size, uint8_t byte22, uint8_t byte6);
  virtual int ClipPush() { return 0; }
  virtual int ClipPop() { return 0; }
  // Records 39 to 41: the shapes after an open make a region instead of being drawn, which is
  // then filled (flag 0x2000) and outlined (0x8000), or made the clip.
  virtual int RgnOpen() { return Other(39); }
  virtual int RgnDraw(uint16_t flags) {
    (void)flags;
    return Other(40);
  }
  virtual int RgnSetClip() { return Other(41); }
  virtual int ColorSetRgbt(uint16_t r, uint16_t g, uint16_t b, uint16_t t, uint8_t flag, uint8_t target, int zero);
  virtual int LineTo(int32_t x, int32_t y);
  virtual int MoveTo(int32_t x, int32_t y);
  virtual int LineRect(int32_t l, int32_t t, int32_t r, int32_t b, uint8_t horizontal);
  virtual int RectSqr(uint16_t flags, int32_t l, int32_t t, int32_t r, int32_t b);
  virtual int RectRnd(uint16_t flags, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t rx, uint32_t ry);
  virtual int Polyline(uint16_t flags, const GfxPoint* points, uint32_t n);
  virtual int Curve(uint16_t flags, const GfxPoint* points, uint32_t n);
  // Record 7: a quadratic B-spline through its points.
  virtual int BSpline(uint16_t flags, const GfxPoint* points, uint32_t n) {
    (void)flags, (void)points, (void)n;
    return Other(7);
  }
  virtual int PenSetSize(uint16_t w, uint16_t h, uint8_t which);
  virtual int TfmPush();
  virtual int TfmPop();
  virtual int TfmTranslate(uint8_t, uint8_t, double dx, double dy);
  virtual int TfmScale(uint8_t, uint8_t, double sx, double sy);
  virtual int TfmRotateAngle(uint8_t, uint8_t, double degrees);
  virtual int TfmSet(uint8_t, uint8_t, const GfxMatrix& m);
  // The calls of codes 10 to 51 and 98 with their fields in the records' order (colours of
  // record 12 as their red, green and blue; positions of its stops after the first; palette
// entries of record 13 as red, green, blue and the entry's flags from the low byte).
  virtual int ColorSet16Flag(uint8_t on) {
    (void)on;
    return Other(10);
  }
  virtual int ColorSetDIX(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t byte7) {
    (void)red, (void)green, (void)blue, (void)byte7;
    return Other(11);
  }
  virtual int ColorSetGradient(uint8_t kind, const std::vector<std::array<uint16_t, 3>>& colours,
                               const std::vector<uint16_t>& positions,
                               float angle, uint16_t word12, uint16_t word14, uint8_t flags, const int32_t* box,
                               uint8_t byte6) {
    (void)kind, (void)colours, (void)positions, (void)angle, (void)word12, (void)word14, (void)flags, (void)box,
        (void)byte6;
    return Other(12);
  }
  virtual int ColorSetPalette(uint8_t byte6, const std::vector<uint32_t>& colours) {
    (void)byte6, (void)colours;
    return Other(13);
  }
  virtual int ColorSetTran(uint16_t value, uint8_t byte7, uint8_t byte6) {
    (void)value, (void)byte7, (void)byte6;
    return Other(15);
  }
  virtual int ExtentSetDevice(uint8_t byte6, const int32_t box[4]) {
    (void)byte6, (void)box;
    return Other(18);
  }
  virtual int FillMethodSet(uint8_t method, uint8_t byte6) {
    (void)method, (void)byte6;
    return Other(19);
  }
  virtual int MixSet(uint8_t mode, uint8_t byte6) {
    (void)mode, (void)byte6;
    return Other(22);
  }
  virtual int LineSetArrowScale(float scale) {
    (void)scale;
    return Other(25);
  }
  virtual int LineSetEnds(uint8_t start, uint8_t end, uint8_t byte6) {
    (void)start, (void)end, (void)byte6;
    return Other(26);
  }
  virtual int LineSetJoin(uint8_t join, uint8_t byte6) {
    (void)join, (void)byte6;
    return Other(27);
  }
  virtual int LineSetStyle(const std::vector<uint16_t>& dashes, uint8_t byte9, uint8_t byte10, uint8_t byte6) {
    (void)dashes, (void)byte9, (void)byte10, (void)byte6;
    return Other(28);
  }
  virtual int PatternSet(const uint8_t* bits, uint32_t size, uint32_t width, uint8_t byte15, uint8_t byte16,
                         uint8_t byte6) {
    (void)bits, (void)size, (void)width, (void)byte15, (void)byte16, (void)byte6;
    return Other(29);
  }
  virtual int PenSetAngle(float angle, uint8_t byte6) {
    (void)angle, (void)byte6;
    return Other(30);
  }
  virtual int PenSetHotSpot(uint8_t spot, uint8_t byte6) {
    (void)spot, (void)byte6;
    return Other(31);
  }
  virtual int PenSetShape(uint8_t kind, const GfxPoint* points, uint32_t n, uint8_t byte6) {
    (void)kind, (void)points, (void)n, (void)byte6;
    return Other(33);
  }
  virtual int Points(uint16_t flags, const GfxPoint* points, uint32_t n) {
    (void)flags, (void)points, (void)n;
    return Other(34);
  }
  virtual int RefPointSet(int32_t x, int32_t y) {
    (void)x, (void)y;
    return Other(38);
  }
  virtual int TfmRotate(uint8_t byte6, uint8_t byte7, double cosine, double sine) {
    (void)byte6, (void)byte7, (void)cosine, (void)sine;
    return Other(44);
  }
  virtual int TfmSkew(uint8_t byte6, uint8_t byte7, double x1, double y1, double x2, double y2) {
    (void)byte6, (void)byte7, (void)x1, (void)y1, (void)x2, (void)y2;
    return Other(46);
  }
  virtual int ViewPortSet(uint8_t byte6, uint8_t byte7, const int32_t box[4]) {
    (void)byte6, (void)byte7, (void)box;
    return Other(49);
  }
  virtual int TextureCreateAndSet(uint8_t kind, uint16_t bits, uint32_t width, uint32_t height, uint8_t byte18,
                                  uint8_t byte19, const uint8_t* a, size_t na, const uint8_t* b, size_t nb,
                                  uint8_t byte6) {
    (void)kind, (void)bits, (void)width, (void)height, (void)byte18, (void)byte19, (void)a, (void)na, (void)b, (void)nb,
        (void)byte6;
    return Other(50);
  }
  virtual int TextureSetReference(uint8_t byte7, uint16_t word8, uint16_t word10, uint16_t word12, uint16_t word14,
                                  uint8_t byte6) {
    (void)byte7, (void)word8, (void)word10, (void)word12, (void)word14, (void)byte6;
    return Other(51);
  }
  virtual int TfmSetPage(int32_t a, int32_t b, int32_t c, int32_t d, uint8_t byte22) {
    (void)a, (void)b, (void)c, (void)d, (void)byte22;
    return Other(98);
  }
  // Any other call, by its record code (decoded and checked).
  virtual int Other(uint8_t code) {
    (void)code;
    return kGfxNotBuilt;
  }
};

// What the job asks of the colours of records 12 to 14: black-and-white output (each colour
// black or white by its lightness), no palette entry marked (output flag 0x20 without 0x200),
// and gradients without their kind (on an N-up or scaled page turned for a landscape job).
struct DrawRules {
  bool blackAndWhite = false;
  bool unmarkPalette = false;
  bool plainGradients = false;
};
// A colour (red, green, blue in the low 8 bits of each) under black-and-white output: pure
// black and pure white stay, any other is white when light, else black.
PHAPI void BlackOrWhite(uint16_t* red, uint16_t* green, uint16_t* blue);
// Decodes one drawing record (codes 1 to 52, 82 and 98; `payload` the record's payload) into
// its call. A record too short for its fields or the counts it carries answers kErrRead and
// calls nothing; other answers are the call's.
PHAPI int DrawRecord(GraphicsLibrary& gfx, uint8_t code, const uint8_t* payload, size_t length,
                     const DrawRules& rules = DrawRules());

// A font of the job (record 144) and the text run records 56 and 57.
struct JobFont {
  uint32_t number = 0;
  uint32_t size = 0;  // 1/1200 inch
  uint8_t style = 0;  // 8 bold, 4 italic, 2 underline, 1 strike-through
  std::u16string face;
};
// Record 144 into a font; false when the payload is too short.
PHAPI bool ParseFontDefinition(const uint8_t* payload, size_t length, JobFont* font);
// The job's fonts, sorted by number; a second with one number goes behind the first.
class PHAPI JobFontTable {
 public:
  void Add(const JobFont& font);
  // The first font of a number, or none.
  const JobFont* Find(uint32_t number) const;
  const std::vector<JobFont>& Fonts() const { return fonts_; }
  void Clear() { fonts_.clear(); }

 private:
  std::vector<JobFont> fonts_;
};

// A realised font's characters: the glyph and advance (device units) of each document
// character the font holds, built from the font library's code map and width table. Sets 0 to
// 14 are counted directly and sets 36, 37 and 38 as 15, 16 and 17 (set 38 only up to index
// 85); set 0 starts at index 32. Within a set the characters stand by their positions, the
// count of a set reaching its last character present. Set 12 has a direct table of its own.
// Beside each width a presence byte marks a character that takes no room but has ink (its ABC
// widths are not all 0), so that it is drawn although it does not advance.
// A font whose map the library gives as the ANSI codes as they are (a font it stood in with)
// is a plain single-byte map: its characters are measured by its default width alone.
class PHAPI FontCharacterMap {
 public:
  static constexpr int kSets = 18;
  // Reads the font's widths, map, ABC widths and metrics; false when the library gives none of
  // them.
  bool Build(CSKTDocument* document, CActualFont* font);
  // The advance of a character: from the table for sets 0 to 17 (0 beyond its set's count
  // and for a character that stands before its set or past set 38's end), set 12 from its
  // own table, any other set the default width. With a plain single-byte map every character
  // has the default width, except that in a job of extended characters the sets below 36
  // have the replacement width.
  int32_t Width(uint16_t character, bool extendedCharacters = false) const;
  // Its single-byte glyph code: set 12 its index, sets 15 to 35 none, sets above 35 their
  // ANSI character, sets 0 to 14 from the table (0 beyond the set's count).
  uint8_t Glyph(uint16_t character) const;
  // Whether a character that takes no room is in the font all the same: its presence byte;
  // false for a plain single-byte map and beyond its set's count.
  bool Present(uint16_t character) const;
  // The width of the set-0 space, else the library's default width.
  int32_t DefaultWidth() const { return defaultWidth_; }
  // The width a character without its own takes in a job of extended characters: that of the
  // '?' such a character is shown as, else the default width.
  int32_t ReplacementWidth() const { return replacementWidth_; }
  bool PlainSingleByte() const { return plain_; }
  // The number of characters of a counted set (0 to 17).
  int Count(int set) const { return set >= 0 && set < kSets ? counts_[size_t(set)] : 0; }

 private:
  // The counted set of a document character and its position in it, or false.
  static bool Place(uint16_t character, int* set, int* position);
  std::array<int, kSets> counts_{}, offsets_{};
  std::vector<uint8_t> glyphs_, present_;
  std::vector<int32_t> widths_;
  std::array<int32_t, 256> symbolWidths_{};
  std::array<uint8_t, 256> symbolPresent_{};
  int32_t defaultWidth_ = 0, replacementWidth_ = 0;
  bool plain_ = false;
};

// The kerning pairs of a job font as realised: at most kMost, sorted by second character,
// then first. They are asked of a display context under the printer context's mapping mode,
// not of the printer context itself.
class PHAPI KerningTable {
 public:
  static constexpr size_t kMost = 4096;
  // The pairs of `font` under the mapping mode of `printer`; false when the font has none or
  // no display context could be had.
  bool Load(HDC printer, HFONT font);
  // The amount (device units) of the pair, 0 when it is not kerned or a code is above 255.
  int32_t Amount(uint16_t first, uint16_t second) const;
  size_t Size() const { return pairs_.size(); }

 private:
  struct Pair {
    uint16_t second, first;
    int32_t amount;
  };
  std::vector<Pair> pairs_;
};

// Draws on a device context through the graphics library: spool units through the block's
// transform to device pixels.
class PHAPI GdiGraphics : public GraphicsLibrary, public CGIWINPRINTER {
 public:
  explicit GdiGraphics(HDC dc);
  ~GdiGraphics() override;
  void SetContext(HDC dc);
  HDC Context() const { return DCQuery(); }
  // The device font of a job font at a height in device units, its baseline turned by
  // `escapement` tenths of a degree, made once.
  HFONT FontFor(const JobFont& font, long height, int escapement = 0) { return Realise(font, height, escapement); }
  // The characters of that device font (none when it cannot be realised), read once.
  std::shared_ptr<const FontCharacterMap> CharactersOf(const JobFont& font, long height, int escapement = 0);
  GfxMatrix Current() const {
    return GfxMatrix{4, current_.a, current_.b, current_.c, current_.d, current_.e, current_.f};
  }
  // A point of the current drawing coordinates (spool units) on the device.
  GfxPoint DeviceOf(double x, double y) const {
    WTFMPOINT p = PointToDevice(x, y);
    return {p.x, p.y};
  }
  // The block's base transform: spool units to the device, the block origin and angle.
  void BeginBlock(int dpiX, int dpiY, double x, double y, double angle);
  void EndBlock();
  int ColorSetRgbt(uint16_t r, uint16_t g, uint16_t b, uint16_t t, uint8_t flag, uint8_t target, int zero) override;
  int AttrsPush() override { return CGIBASE::AttrsPush(); }
  int AttrsPop() override { return CGIBASE::AttrsPop(); }
  int LineTo(int32_t x, int32_t y) override { return CGIWINPRINTER::LineTo(x, y); }
  int MoveTo(int32_t x, int32_t y) override { return CGIWINPRINTER::MoveTo(x, y); }
  int LineRect(int32_t l, int32_t t, int32_t r, int32_t b, uint8_t) override {
    return CGIWINPRINTER::LineRect(l, t, r, b);
  }
  int RectSqr(uint16_t, int32_t l, int32_t t, int32_t r, int32_t b) override {
    return CGIWINPRINTER::RectSqr(l, t, r, b);
  }
  int RectRnd(uint16_t flags, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t rx, uint32_t ry) override {
    return CGIWINPRINTER::RectRnd(flags, l, t, r, b, rx, ry);
  }
  int Arc(uint16_t flags, int32_t cx, int32_t cy, uint32_t rx, uint32_t ry, float start, float end, float third,
          uint16_t word) override;
  int Polyline(uint16_t flags, const GfxPoint* points, uint32_t n) override;
  int Curve(uint16_t flags, const GfxPoint* points, uint32_t n) override;
  int BSpline(uint16_t flags, const GfxPoint* points, uint32_t n) override;
  int PenSetSize(uint16_t w, uint16_t h, uint8_t) override { return CGIBASE::PenSetSize(w, h); }
  int BitmapSet(uint8_t byte7, float scale, uint32_t width, uint32_t height, uint8_t kind, uint8_t topDown,
                const uint8_t* data, size_t size, uint8_t byte22, uint8_t byte6) override;
  int ClipPush() override { return CGIWINPRINTER::ClipPush(); }
  int ClipPop() override { return CGIWINPRINTER::ClipPop(); }
  int RgnOpen() override { return CGIWINPRINTER::RgnOpen(); }
  int RgnDraw(uint16_t flags) override { return CGIWINPRINTER::RgnDraw(flags); }
  int RgnSetClip() override { return CGIWINPRINTER::RgnSetClip(); }
  int TfmPush() override { return CGIBASE::TfmPush(1); }
  int TfmPop() override;
  int BitmapCreateChunk(const uint8_t head[46], const uint8_t* a, size_t na, const uint8_t* b, size_t nb,
                        const uint8_t* c, size_t nc) override;
  int BitmapContinueChunk(uint32_t firstRow, uint32_t rows, uint8_t last, const uint8_t* a, size_t na,
                          const uint8_t* b, size_t nb) override;
  int ColorSet16Flag(uint8_t on) override { return CGIBASE::ColorSet16Flag(on); }
  int ColorSetDIX(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t) override {
    return CGIBASE::ColorSetDIX(red, green, blue, 0);
  }
  int ColorSetGradient(uint8_t kind, const std::vector<std::array<uint16_t, 3>>& colours,
                       const std::vector<uint16_t>& positions, float angle, uint16_t word12, uint16_t word14,
                       uint8_t flags, const int32_t* box, uint8_t byte6) override;
  int ColorSetPalette(uint8_t, const std::vector<uint32_t>& colours) override;
  int ColorSetTran(uint16_t value, uint8_t byte7, uint8_t byte6) override;
  int FillMethodSet(uint8_t method, uint8_t) override { return CGIBASE::FillMethodSet(method, 0); }
  int MixSet(uint8_t mode, uint8_t) override { return CGIBASE::MixSet(mode, 0); }
  int LineSetArrowScale(float scale) override { return CGIBASE::LineSetArrowScale(scale); }
  int LineSetEnds(uint8_t start, uint8_t end, uint8_t) override { return CGIBASE::LineSetEnds(start, end, 0); }
  int LineSetJoin(uint8_t join, uint8_t) override { return CGIBASE::LineSetJoin(join, 0); }
  int LineSetStyle(const std::vector<uint16_t>& dashes, uint8_t, uint8_t, uint8_t) override {
    return CGIBASE::LineSetStyle(dashes.data(), uint32_t(dashes.size()), 0, 0, 0);
  }
  int PatternSet(const uint8_t* bits, uint32_t size, uint32_t width, uint8_t, uint8_t, uint8_t) override {
    return CGIBASE::PatternSet(bits, size, width, 0, 0, 0);
  }
  int PenSetAngle(float angle, uint8_t byte6) override;
  int PenSetHotSpot(uint8_t spot, uint8_t byte6) override;
  int PenSetShape(uint8_t kind, const GfxPoint* points, uint32_t n, uint8_t byte6) override;
  int Points(uint16_t flags, const GfxPoint* points, uint32_t n) override;
  int RefPointSet(int32_t x, int32_t y) override { return CGIBASE::TextureSetReference(x, y); }
  int TfmRotate(uint8_t, uint8_t, double cosine, double sine) override;
  int TfmSkew(uint8_t, uint8_t, double x1, double y1, double x2, double y2) override;
  int TextureCreateAndSet(uint8_t kind, uint16_t bits, uint32_t width, uint32_t height, uint8_t byte18,
                          uint8_t byte19, const uint8_t* a, size_t na, const uint8_t* b, size_t nb,
                          uint8_t byte6) override;
  int TextureSetReference(uint8_t, uint16_t x, uint16_t y, uint16_t, uint16_t, uint8_t) override {
    return CGIBASE::TextureSetReference(int16_t(x), int16_t(y));
  }
  int TfmTranslate(uint8_t, uint8_t, double dx, double dy) override { return CGIBASE::TfmTranslate(1, dx, dy); }
  int TfmScale(uint8_t, uint8_t, double sx, double sy) override { return CGIBASE::TfmScale(1, sx, sy); }
  int TfmRotateAngle(uint8_t, uint8_t, double degrees) override { return CGIBASE::TfmRotateAngle(1, degrees); }
  int TfmSet(uint8_t, uint8_t, const GfxMatrix& m) override {
    return CGIBASE::TfmSet(1, CTFMMATRIX(m.a, m.b, m.c, m.d, m.e, m.f));
  }
  // A run of characters with their advances (spool units) at (x, y) in the block, in `font`,
  // under the matrix of the run (record 57).
  int TextRun(const JobFont& font, int32_t x, int32_t y, const GfxMatrix& m, const std::u16string& text,
              const std::vector<int32_t>& advances);
  // Device fonts made so far: a font asked for again the same way is the one made before.
  int fontsRealised = 0;

 private:
  struct RealisedFont {
    std::u16string face;
    uint8_t style;
    long height;
    int escapement;
    CActualFont* actual;
    HFONT font;
    std::shared_ptr<const FontCharacterMap> characters;
  };
  // The fonts are realised by the printing and font library's document of the device.
  CSKTDocument* document_ = nullptr;
  HFONT Realise(const JobFont& font, long height, int escapement = 0);
  std::vector<RealisedFont> realised_;
  // A block's saved state: the transform, its stack's depth and the attributes before it.
  struct Block {
    CTFMMATRIX current;
    size_t depth;
    Attributes attrs;
  };
  std::vector<Block> blocks_;
  size_t base_ = 0;  // the block's base on the transform stack, which records do not pop
};

// How the job's pages sit on the sheets, from the layout fields of the server settings: one
// page a sheet, several pages a sheet (N-up), a page in poster tiles, or, with the page set-up's
// strip option, a page wider than the paper in strips of the paper's width, one a sheet.
struct PHAPI SheetLayout {
  uint32_t mode = 0;  // 0 one a sheet, 1 fit, 2 N-up, 3 poster, 4 counted like 3 for tiles
  int32_t columns = 1, rows = 1;
  bool reverse = false;
  uint32_t fillOrder = 1;  // 1 across first, 0 down first
  int32_t scaleX = 100, scaleY = 100;
  int32_t margins[4] = {};  // left, top, right, bottom (spool units)
  int32_t paperWidth = 0, paperHeight = 0;  // spool units; 0: the device's page
  bool paperSwap = false;
  uint32_t orientation = 0;  // the orientation value of the layout's paper (2 swaps the paper)
  // The current N-up cell and the pages placed on the open sheet.
  int32_t column = 1, row = 1, placed = 0;
  bool sheetOpen = false;
  bool strips = false;  // the page set-up's strip option: tile t is the page's strip t

  static SheetLayout FromSettings(const uint8_t* block);
  // Tiles of one page: poster tiles in modes 3 and 4 when a scale is above 100 %, else 1.
  int Tiles() const;
  // The poster tile t (from 1) as (column from 1, row from 0).
  void Tile(int t, int* tileColumn, int* tileRow) const;
  // The strips of a page `pageWidth` wide on paper whose strips are `stripWidth` wide (spool
  // units): the last one may be narrower. A page or strip without a width is one strip; a page
  // is cut into at most a hundred strips.
  static int StripCount(int32_t pageWidth, int32_t stripWidth);
  // The point size of the N-up page numbers.
  int NumberPoints() const { return columns * rows > 36 ? 6 : 8; }
  bool NUp() const { return mode == 2 && columns > 0 && rows > 0; }
  // Whether a page start begins a new sheet.
  bool NewSheet() const;
  // Steps to the next cell after a page; true when the sheet is complete.
  bool Step();
  // Places the page (tile or strip `t`) on the device context for the layout.
  void Place(HDC dc, int t);
  // Draws the borders and page numbers of a sheet whose first `count` cells hold pages; the
  // page-number counter goes on by the numbers drawn.
  void DrawSheet(HDC dc, int count);
  bool borders = false, numbers = false;
  int pageNumber = 1;

 private:
  struct Cells {
    int cellW, cellH, left, top;
  };
  Cells CellsOf(HDC dc) const;
};

// One character of a text block's line (device units): its advance and the extra that
// justification gives or takes, flags (1 placeholder, 0x20 a tab starts here, 0x40 a shift
// applies before it, 0x100 a kerning shift does) and the style it is drawn in.
struct TextChar {
  uint16_t code = 0;
  int32_t advance = 0, extra = 0;
  uint16_t flags = 0;
  uint32_t style = 0;  // index into the block's styles
  int32_t shiftX = 0, shiftY = 0;
  int32_t lead = 0;  // where the glyph sits in a fixed-pitch column
  int32_t baseline = 0;  // the line's baseline shift under the character, device units down
};
// How a run of characters is drawn: its job font, attribute word (0x4000 underline, 0x800
// double underline, 0x2000 strike-through, 0x400 marked, 0x200 shadowed, 0x20000 leaders
// underlined too, 0x100000 highlighted), and packed
// colours (red, green, blue, shade bytes).
struct TextStyle {
  uint32_t font = 0;
  uint32_t attributes = 0;
  uint32_t colour = 0x64000000, highlight = 0x64FFFF00;
  bool operator==(const TextStyle&) const = default;
};
// A segment of a text block's line: the characters between its edges, justified within them.
struct PHAPI TextSegment {
  uint8_t justification = 0;  // 0 left, 1 and 4 full, 2 centre, 3 right
  int32_t left = 0, right = 0;  // edges, device units from the block's origin
  int32_t growth = 0, shrink = 0;  // word-space growth and shrink, percent
  int32_t start = 0;  // shift of the segment's start that alignment gives
  bool lastOut = false;  // the last character stays out of justification
  // The segment starts at a tab that draws (kinds 170 and 173): the decorations in force run
  // on from the text before it to the segment's start.
  bool drawnTab = false;
  std::vector<TextChar> chars;
  std::vector<uint32_t> spaces;  // indexes of the spaces in chars
  std::vector<int32_t> spaceExtra;
  // Advances and extras of the characters, and the spaces' extras.
  int32_t Width() const;
};
// Fits a segment between its edges: shrinks or widens word spaces (and, past what they give,
// letter spacing) one unit at a time from the space (or character) that the block's position
// chooses, (x + y) mod the count, so that the units do not gather at one place down a page;
// centred and right-aligned segments are moved instead.
PHAPI void JustifySegment(TextSegment& segment, int32_t blockX, int32_t blockY);
// A text block's records laid out into its segments: 139 opens a segment, 146 selects a font,
// 169 adds text, 167 sets spacing, 166 a fixed pitch, 87, 88 and 97 change the style, 78 a tab,
// 79 a shift, 163 a baseline shift, 168 a leader, 164 keeps the last character out. `measure`
// gives a character's width in a font.
//
// A leader: a row of one character in cells of a grid, from past the text before it to the
// start of the text after it (the next segment's start) or, when nothing follows, its end value.
struct PHAPI TextLeader {
  size_t segment = 0, at = 0;  // stands before chars[at] of that segment
  int32_t origin = 0, end = 0;  // grid origin and end value, device units from the block
  uint16_t code = '.';
  uint8_t spacesPerCell = 0;
  uint32_t style = 0;
  int32_t charWidth = 0, spaceWidth = 0;
  // The leader's cells for the text ending at `textEnd` and the next text at `next`: the first
  // cell's start and the number of cells (0 draws nothing).
  void Cells(int32_t textEnd, int32_t next, int32_t* start, int32_t* count) const;
};
// What stands in a line at a placeholder character (chars[at] of its segment, flags 0x1001 or
// 0x0801): an object, its one record (raw device data 61, or 77) dispatched there after the
// character, or a group, the graphics records from its start (62) to its end (141), drawn
// from the pen's point before it.
struct TextEmbedded {
  size_t segment = 0, at = 0;
  bool group = false;
  std::vector<uint8_t> records;  // head and payload each
};
// A link record of a text line (records 93 to 96): 1 a link's start, 2 its end, 3 a
// destination, 4 a reference to one. Names are two-byte text of at most 50 characters.
struct TextLink {
  size_t segment = 0, at = 0;  // stands before chars[at] of that segment
  uint8_t kind = 0;
  uint8_t flags = 0;          // a start's: 1 with its colour, 0x80 with its target block
  uint8_t colour[3] = {};     // red, green, blue
  std::u16string name;
  std::vector<uint8_t> target;  // a start's 960-byte target block, or none
  uint8_t bytes[2] = {};      // a destination's two bytes and its value
  int32_t value = 0;
  int match = -1;             // an end's start, a reference's destination (index in links)
};
constexpr size_t kLinkTargetBytes = 960;
constexpr size_t kLinkNameChars = 50;
// Reads a link record's payload: 0, or kErrRead when its name or target block lies past the
// record; a destination without a name is none (kind 0).
PHAPI uint32_t ReadTextLink(uint8_t code, const uint8_t* payload, size_t length, TextLink* link);
// Where a link's start leads: the name at offset 640 of its target block, or "_PAGE<page>#"
// and its own name (UTF-8), in at most 255 bytes.
PHAPI std::string LinkTargetName(const TextLink& start, int page);

struct TextLayout {
  std::vector<TextSegment> segments;
  std::vector<TextStyle> styles;
  std::vector<TextLeader> leaders;
  std::vector<TextEmbedded> embedded;
  std::vector<TextLink> links;
  // The texts of nested blocks (63 to 68), each in a buffer of its own: their characters and a
  // space for each text record, a backslash and "t" for each tab of kind 170.
  std::vector<std::u16string> nested;
  // Column marks (records 160 and 162), which the layout does not apply: their record codes.
  std::vector<uint8_t> passedOver;
  // A link started and not ended in the block: the block's line ends it, and the next block's
  // line starts with it again.
  bool linkOpen = false;
  TextLink openLink;
};
// With `kern`, kerning is on: the amount of each pair of characters of one font run becomes a
// shift before the second (flag 0x0100), which the line's width takes. `carried` is a link the
// block before left open, which opens this block's line.
PHAPI TextLayout
LayOutTextBlock(const std::vector<uint8_t>& records, const TextStyle& first, int dpi,
                const std::function<int32_t(uint32_t font, uint16_t code)>& measure, uint32_t* error,
                const std::function<int32_t(uint32_t font, uint16_t first, uint16_t second)>& kern = nullptr,
                const TextLink* carried = nullptr);

// One object of a page (38-byte entries in the original layout; here by field).
struct PageObject {
  uint32_t flags = 1;  // 1 active, 4 drawn on this pass, 0x10 drawn before the page
  int32_t x = 0, y = 0, angle = 0;
  uint8_t kind = 4;  // 3 text block, 4 graphics, 6 group reference
  uint8_t resolved = 0;
  int parent = -1;  // index in the same layer's list
  uint16_t width = 0, height = 0;
  std::vector<uint8_t> records;  // the copied records (head and payload each)
  uint32_t recordCount = 0;
  uint32_t group = 0;      // a group reference's identifier
  uint16_t refFlags = 0;   // a group reference's flags
  TextStyle textStyle;     // a text block's style at its start
};
struct PageLayer {
  uint16_t id = 0;
  std::vector<PageObject> objects;
};
struct PageGroup {
  uint32_t id = 0;
  int32_t anchorX = 0, anchorY = 0;
  PageLayer layer;
};

class PrintOutput;

// The page pass: the records of one page into objects, then the page drawn.
// Glyph outlines kept between text runs, by job font and by glyph, resolution and effect. When
// more than kLimit bytes are kept for three fonts or more, the glyphs of the font looked up
// least lately (the most lookups of other fonts since its last hit) are let go.
class PHAPI GlyphCache {
 public:
  static constexpr size_t kLimit = 50000;
  struct Key {
    uint16_t glyph = 0;
    int32_t resX = 0, resY = 0;
    uint32_t effect = 0;
    auto operator<=>(const Key&) const = default;
  };
  // The outline kept for the glyph, or none.
  const std::vector<uint8_t>* Find(uint32_t font, const Key& key);
  void Add(uint32_t font, const Key& key, std::vector<uint8_t> outline);
  size_t Bytes() const { return bytes_; }
  size_t Fonts() const { return fonts_.size(); }
  bool Holds(uint32_t font) const { return fonts_.count(font) != 0; }
  void Clear() {
    fonts_.clear();
    bytes_ = 0;
  }

 private:
  struct Font {
    uint64_t lookups = 0;  // lookups of other fonts since this one's last hit
    std::map<Key, std::vector<uint8_t>> glyphs;
  };
  std::map<uint32_t, Font> fonts_;
  size_t bytes_ = 0;
};

class PHAPI PagePass {
 public:
  static constexpr int kGroupDepth = 8;
  static constexpr size_t kPageBytes = size_t(256) << 20;  // records a page (and the groups) may keep
  PagePass(CQueueCodeExtractor& reader, JobContext& job) : reader_(reader), job_(job) {}
  std::function<void(uint32_t code, bool fatal)> report;
  // A failed device call (32862) with the call's name.
  std::function<void(const char* call)> reportCall;
  // A drawing record this output does not draw, once a job for each record code; without it
  // the record goes to `report` as kErrNotDrawn.
  std::function<void(uint8_t record)> reportNotDrawn;
  // Gradients drawn without their kind: an N-up or scaled page turned for a landscape job.
  bool plainGradients = false;
  // The record codes of the job that were not drawn.
  const std::set<uint8_t>& NotDrawn() const { return notDrawn_; }
  std::function<bool()> aborted;
  // Records 75, 102 and 67 met in the pass (the device's page set-up).
  std::function<void(const QueueRecord& record, const std::vector<uint8_t>& payload)> setupRecord;
  JobFontTable* fonts = nullptr;
  int dpiX = 1200, dpiY = 1200;
  // Text kerned by its fonts' kerning pairs, as the job's fonts give them.
  bool kerning = true;
  // The page being drawn (from 0) and whether it is landscape, for the binding shift.
  int pageIndex = 0;
  bool landscape = false;

  // Collects the next page: 1 with a page (its end code in `endCode`), 0 when the job has no
  // more pages.
  int Collect(uint8_t* endCode);
  // Draws the collected page on `out` (objects in layer order, groups by reference).
  void Render(PrintOutput& out);
  // The page's objects go; the groups stay for the pages after it until the job ends.
  void Clear();
  void ClearJob();
  const std::vector<PageLayer>& Layers() const { return layers_; }
  const std::vector<PageGroup>& Groups() const { return groups_; }

 private:
  PageLayer& Layer(uint16_t id);
  PageObject* Open();
  bool Copy(const QueueRecord& record, const std::vector<uint8_t>* extra);
  // Records of the pass read their fields from a loaded payload; a longer one is passed over.
  static bool Loaded(const QueueRecord& r, size_t need) { return r.loaded && r.length + kRecordHead >= need; }
  void Place(const QueueRecord& r);
  int Structure(const QueueRecord& r, bool* collected);
  void Resolve(std::vector<PageLayer>& layers, std::vector<PageGroup>& groups);
  void ResolveOne(PageLayer& layer, size_t i, int depth);
  void DrawLayer(PrintOutput& out, const PageLayer& layer, int32_t dx, int32_t dy, int depth,
                 std::set<uint32_t>& visiting);
  void Replay(PrintOutput& out, const PageObject& object, int32_t dx, int32_t dy, int depth,
              std::set<uint32_t>& visiting);
  // The output's block at an origin (spool units) and angle, which the translator's state keeps.
  GdiGraphics* BeginBlock(PrintOutput& out, double x, double y, double angle);
  void RawData(PrintOutput& out, const uint8_t* payload, size_t length);
  void Eps(PrintOutput& out, GdiGraphics* gfx, uint8_t code, const uint8_t* payload, size_t length);
  // Records 89 to 91: a metafile collected over its data records and played at its end.
  void Metafile(GdiGraphics* gfx, uint8_t code, const uint8_t* payload, size_t length);
  void PlayMetafile(GdiGraphics* gfx);
  void DrawGroup(PrintOutput& out, uint32_t id, uint16_t flags, int32_t x, int32_t y, int depth,
                 std::set<uint32_t>& visiting);
  void DrawText(PrintOutput& out, const PageObject& object, int32_t dx, int32_t dy);
  void Report(uint32_t code, bool fatal) {
    if (report) report(code, fatal);
  }
  // A record not drawn: reported the first time its code is met in the job.
  void NotDrawnRecord(uint8_t code) {
    if (!notDrawn_.insert(code).second) return;
    if (reportNotDrawn)
      reportNotDrawn(code);
    else
      Report(kErrNotDrawn, false);
  }
  CQueueCodeExtractor& reader_;
  JobContext& job_;
  std::vector<PageLayer> layers_;
  std::vector<PageGroup> groups_;
  PageLayer* layer_ = nullptr;
  int current_ = -1;  // the open object in layer_
  PageGroup* group_ = nullptr;
  PageLayer* savedLayer_ = nullptr;
  int savedCurrent_ = -1;
  int32_t posX_ = 0, posY_ = 0, angle_ = 0;
  // The text point and style that a text block starts with; the open text block.
  int32_t textX_ = 0, textY_ = 0;
  TextStyle textStyle_;
  std::vector<std::pair<int32_t, int32_t>> textStack_;
  int32_t shiftX_ = 0, shiftY_ = 0;  // the page's binding shift
  int textBlock_ = -1;
  // A text block that ended continued (record 161): the next block on its text point and
  // angle goes on in it. Its index in layer_, or -1.
  int continued_ = -1;
  GlyphCache glyphs_;  // outlines of outlined text, for the job
  std::set<uint8_t> notDrawn_;
  // A link the page's last text block left open.
  bool linkCarried_ = false;
  TextLink carriedLink_;
  size_t bytes_ = 0, groupBytes_ = 0;
  uint32_t replayed_ = 0;  // records drawn, for letting the window's messages through
  QueueRecord record_;
  bool pending_ = false;  // record_ holds the next page's first record
  struct MetafileState {
    bool open = false;  // a start record took a buffer
    uint8_t kind = 0;   // nonzero: enhanced
    int32_t rect[4] = {};
    std::vector<uint8_t> bytes;
    size_t expected = 0;
  } metafile_;
};

// The spooler's id of a document being printed: the first of the printer's first 100 jobs
// that is spooling and has that document name; -1 when none is.
PHAPI int FindJobId(const char* printer, const char* document);

// Where pages go: a printer context, with a page started when the first object asks for it.
class PHAPI PrintOutput {
 public:
  virtual ~PrintOutput() = default;
  // Page start (before the page's objects; false: the page could not be started) and page end.
  virtual bool PageStart() = 0;
  // False when the device cancelled the document.
  virtual bool PageEnd() = 0;
  // Record 65: the graphics of a block at its origin (spool units) and angle; none when the
  // page could not be started.
  virtual GdiGraphics* BeginBlock(double x, double y, double angle) = 0;
  // Record 70, and the end of an object whose block was left open.
  virtual void EndBlock() = 0;
  // Record 80, before the page: the device takes paper from the manual feed; `sheet` is the
  // sheet the user is asked for.
  virtual void ManualFeed(uint16_t sheet) { (void)sheet; }
  // Raw device data straight to the device; false stops the job (the device refused it).
  virtual bool SendRaw(const std::string& bytes) {
    (void)bytes;
    return true;
  }
  // A link record of a text line met at the pen (spool units from the page's top left), in a
  // font `fontHeight` spool units high; outputs without links pass it over.
  virtual void TextLinkAt(const TextLink& link, double x, double y, int32_t fontHeight) {
    (void)link, (void)x, (void)y, (void)fontHeight;
  }
  const JobFont* currentFont = nullptr;
  JobFontTable* fonts = nullptr;
};

}  // namespace printhost
