// gfxi110, the maker's graphics library: the drawing state of a graphics object (a transform,
// an attribute and a clip stack, saved and restored together under the object's lock) and its
// drawing on a device context, in drawing units that the transform takes to the device; and
// the geometry its callers share (arcs and B-splines as cubic curves, curves flattened into
// polylines, polylines without repeated points, lengths and angles).
//
// Calls answer 0 on success, else one of the GIERR codes, which callers pass on.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#define GFXI110API __attribute__((visibility("default")))

constexpr int GIERR_CURVE = 0x2010001;     // a curve or path could not be made
constexpr int GIERR_REGION = 0x2010003;    // a region could not be made
constexpr int GIERR_ARGUMENT = 0x2010007;  // an argument out of range, a stack full or empty

struct tagWTFMPOINT {
  int32_t x, y;
};
typedef tagWTFMPOINT WTFMPOINT;

// A transform [a b c d e f]: x' = a x + c y + e, y' = b x + d y + f.
class GFXI110API CTFMMATRIX {
 public:
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  CTFMMATRIX() = default;
  CTFMMATRIX(double a, double b, double c, double d, double e, double f) : a(a), b(b), c(c), d(d), e(e), f(f) {}
  // This transform after `m`: points go through `m` first.
  void Concat(const CTFMMATRIX& m);
  // The inverse in place; false (and unchanged) when the transform has none.
  bool Invert();
  // Points through the transform, rounded to the nearest and kept within +-1e9.
  void TransformPoints(const WTFMPOINT* in, WTFMPOINT* out, size_t n) const;
  void Apply(double x, double y, double* ox, double* oy) const;
  // How far a unit length goes: the square root of the determinant's size.
  double Scale() const;
};

// Cubic curves (three points each: two controls and the end) for an elliptic arc of centre
// (cx, cy) and radii (rx, ry) from `start` to `end` degrees, counter-clockwise with y up, in
// pieces of at most 90 degrees. 0, or GIERR_CURVE for a sweep of zero.
GFXI110API int giArcToCurve(double cx, double cy, double rx, double ry, double start, double end,
                            std::vector<double>* points);
// A quadratic B-spline from (x0, y0) through `n` points (x, y pairs; off-curve controls, the
// on-curve points half way between them implied, the last point on the curve) as cubic
// curves, three points each. GIERR_CURVE for fewer than two points.
GFXI110API int giBSplineToCurve(double x0, double y0, const double* points, size_t n, std::vector<double>* curves);
// A piece of a path: a line to (p[0], p[1]), or a cubic curve over two controls to its end.
struct GIPATHPIECE {
  bool curve;
  double p[6];
};
// The outline of a box with corners rounded by rx and ry, from its start round the corners
// from the bottom right (y up) to its start again. An error of giArcToCurve passes on.
GFXI110API int giRoundRectToPath(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rx, int32_t ry,
                                 double start[2], std::vector<GIPATHPIECE>* pieces);
// A cubic curve from p0 over the controls p1, p2 to p3 as the points of a polyline after p0,
// within `tolerance` of the curve (at most 1024 segments).
GFXI110API void giCurveToPolyline(const double p0[2], const double p1[2], const double p2[2], const double p3[2],
                                  double tolerance, std::vector<POINT>* out);
// Drops points equal to the one before; the count left.
GFXI110API size_t giPolylineCompress(WTFMPOINT* points, size_t n);
GFXI110API double giLineLength(const WTFMPOINT& from, const WTFMPOINT& to);
// The direction from one point to another in degrees, 0 to below 360, counter-clockwise from
// the x axis with y up; 0 for one point.
GFXI110API double giPointsToAngle(const WTFMPOINT& from, const WTFMPOINT& to);

// The drawing state: the current transform and its stack, the current attributes and theirs,
// and the flags word. The clip stack is the device's (CGIWINPRINTER).
class GFXI110API CGIBASE {
 public:
  static constexpr size_t kDepth = 256;  // entries a stack holds
  explicit CGIBASE(int value) : value_(value) {}
  virtual ~CGIBASE() = default;
  CGIBASE(const CGIBASE&) = delete;
  CGIBASE& operator=(const CGIBASE&) = delete;

  // The object's flags word; 0x100 is set while a region is open.
  void FlagsSet(int on, uint32_t mask) { flags_ = on ? flags_ | mask : flags_ & ~mask; }
  uint32_t FlagsQuery() const { return flags_; }

  // Drawing units to device units: 1200 units an inch on a device of dpiX by dpiY; the current
  // transform starts again from there (the stack is left as it is).
  int PageSetUnits(int dpiX, int dpiY);
  int DpiQuery(int* dpiX, int* dpiY) const;
  // The transform calls (their first argument 1: on the current transform). A push beyond
  // kDepth and a pop of an empty stack answer GIERR_ARGUMENT.
  int TfmPush(int which);
  int TfmPop(int which);
  int TfmTranslate(int which, double dx, double dy);
  int TfmScale(int which, double sx, double sy);
  // By 1200 over the resolution (`toDevice` 0) or the resolution over 1200.
  int TfmScaleInt(int which, int toDevice);
  int TfmRotateAngle(int which, double degrees);
  int TfmRotate(int which, double cosine, double sine);
  int TfmSkew(int which, double degreesX, double degreesY);
  // The transform of the last push (the page's without one) followed by `m`.
  int TfmSet(int which, const CTFMMATRIX& m);
  int TfmQuery(int which, CTFMMATRIX* m) const;
  size_t TfmDepth() const { return tfmStack_.size(); }
  // Drawing points to device points.
  int PointsTransform(int which, WTFMPOINT* points, size_t n) const;

  // Attributes: the line, fill and text colours (COLORREF) and the pen's size in drawing units.
  struct Attributes {
    uint32_t line = 0, fill = 0, text = 0;
    uint32_t penWidth = 1, penHeight = 1;
    // The line style: dash and gap lengths in drawing units (none: solid), the ends at the
    // start and the end of an open line (0 flat, 1 round, 2 square, 10 an arrowhead, 255 the
    // device's own), the join of two segments (0 the device's own, 2 mitred, 3 round, others
    // bevelled) and the arrowheads' size in pen widths over 3.
    std::vector<uint16_t> dash;
    uint8_t startEnd = 255, endEnd = 255, join = 0;
    float arrowScale = 1;
    // How shapes are filled: ALTERNATE or WINDING, and the binary raster operation (R2_).
    int fillMode = 1, mix = 13;
    // A fill of rows of bits (1: the fill colour, 0: white), `patternWidth` pixels wide; a
    // texture (pixels 0x00RRGGBB, rows top down) tiled from its reference point.
    std::vector<uint8_t> pattern;
    uint32_t patternWidth = 0, patternHeight = 0;
    std::vector<uint32_t> texture;
    uint32_t textureWidth = 0, textureHeight = 0;
    int32_t textureX = 0, textureY = 0;
    // A gradient fill (kind 1 along a direction, 3 round a centre): its colours at their
    // positions (0 to 65535 over the shape), the direction in degrees and the centre in
    // hundredths of the shape's box.
    uint8_t gradient = 0;
    std::vector<uint32_t> gradientColours;
    std::vector<uint16_t> gradientPositions;
    float gradientAngle = 0;
    uint16_t gradientX = 50, gradientY = 50;
    // The box (drawing units) the gradient runs over instead of each shape's own.
    bool gradientBoxed = false;
    int32_t gradientBox[4] = {};
    // Components given in 16 bits (0 to 65535) instead of 8, and the correction tables each
    // colour's red, green and blue go through.
    bool colour16 = false;
    bool corrected = false;
    uint8_t correction[3][256] = {};
  };
  int AttrsPush();
  int AttrsPop();
  const Attributes& AttrsQuery() const { return attrs_; }
  // Colour targets: 0 lines, 1 fills, 2 both, 3 text; components above 255 are 255.
  int ColorSetRgbt(uint16_t r, uint16_t g, uint16_t b, uint16_t transparency, uint8_t flag, uint8_t target);
  int PenSetSize(uint16_t width, uint16_t height);
  // Line styles, ends, joins and arrowheads (see Attributes); `which` is not used.
  int LineSetStyle(const uint16_t* dashes, uint32_t n, uint8_t, uint8_t, uint8_t which);
  int LineSetEnds(uint8_t start, uint8_t end, uint8_t which);
  int LineSetJoin(uint8_t join, uint8_t which);
  int LineSetArrowScale(float scale);
  // Whether lines are drawn in a style of their own rather than as the device's plain pen.
  bool LineQueryIsStyle() const;
  // Fill method 1 alternate, 2 winding; mix an R2_ operation from 1 to 16.
  int FillMethodSet(uint8_t method, uint8_t which);
  int MixSet(uint8_t mode, uint8_t which);
  // A bit pattern of `size` bytes, `width` pixels a row (rows of whole bytes); none: solid.
  int PatternSet(const uint8_t* bits, uint32_t size, uint32_t width, uint8_t, uint8_t, uint8_t which);
  // A gradient of `n` colours (COLORREF) at `positions` (n, or none for even steps); kind 0
  // ends it.
  int ColorSetGradient(uint8_t kind, const uint32_t* colours, uint32_t n, const uint16_t* positions, float angle,
                       uint16_t centreX, uint16_t centreY, uint8_t which, const int32_t* box = nullptr);
  // The colour table (COLORREF) that pictures of 1 to 8 bits index; none: grey levels.
  int ColorSetPalette(uint8_t which, const uint32_t* colours, uint32_t n);
  const std::vector<uint32_t>& PaletteQuery() const { return palette_; }
  int ColorSet16Flag(uint8_t on);
  // Correction tables of red, green and blue; one table serves all three; none ends them.
  int ColorSetDIX(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t which);
  // A texture of `bits` per pixel (1, 4, 8 through the palette `table` of RGBQUAD, or 24)
  // `width` by `height` pixels, rows bottom-up unless `topDown`; 0 pixels ends it.
  int TextureCreateAndSet(uint32_t width, uint32_t height, int bits, bool topDown, const uint8_t* data, size_t size,
                          const uint8_t* table, size_t tableSize);
  int TextureSetReference(int32_t x, int32_t y);
  // A colour of the current attributes through the correction tables.
  uint32_t Corrected(uint32_t colour) const;
  int PenQuerySize(uint32_t* width, uint32_t* height) const;
  // The pen's width on the device, at least one pixel.
  int DevicePenWidth() const;

  virtual int ClipPush() { return 0; }
  virtual int ClipPop() { return 0; }
  // The three stacks pushed together under the lock (a failed push pops what it pushed), and
  // popped clip, attributes, transform, stopping at the first failure.
  int SaveState();
  int RestoreState();

 protected:
  std::recursive_mutex lock_;
  CTFMMATRIX page_, current_;
  std::vector<CTFMMATRIX> tfmStack_;
  Attributes attrs_;
  std::vector<Attributes> attrStack_;
  int dpiX_ = 1200, dpiY_ = 1200;
  uint32_t flags_ = 0;
  int value_;
  std::vector<uint32_t> palette_;
};

// A graphics object of a device context.
class GFXI110API CGIWINBASE : public CGIBASE {
 public:
  using CGIBASE::CGIBASE;
  void DCSet(HDC dc) { dc_ = dc; }
  HDC DCQuery() const { return dc_; }

 protected:
  HDC dc_ = nullptr;
};

// Drawing on a printer's (or any) device context. A region, while open, collects the shapes
// drawn instead of drawing them, and is then filled or outlined, or made the clip.
class GFXI110API CGIWINPRINTER : public CGIWINBASE {
 public:
  explicit CGIWINPRINTER(int value) : CGIWINBASE(value) {}
  ~CGIWINPRINTER() override;
  // Takes the context (its resolution for the units) and the colours it shows; nonzero on
  // success, 0 without a context.
  int Initialize(HDC dc, int colours, int value);
  int ColoursQuery() const { return colours_; }

  int MoveTo(int32_t x, int32_t y);
  int LineTo(int32_t x, int32_t y);
  int Polyline(uint16_t flags, const WTFMPOINT* points, uint32_t n);
  // Triplets of in-control, anchor and out-control: one cubic from each anchor to the next.
  int Curve(uint16_t flags, const WTFMPOINT* points, uint32_t n);
  // A quadratic B-spline from the first point through the others (controls with the on-curve
  // points half way between them implied, the last on the curve), in the line colour.
  int BSpline(uint16_t flags, const WTFMPOINT* points, uint32_t n);
  // A rule: the box with its far edges, in the line colour.
  int LineRect(int32_t l, int32_t t, int32_t r, int32_t b);
  // A box with its far edges in the fill colour.
  int RectSqr(int32_t l, int32_t t, int32_t r, int32_t b);
  // A box with rounded corners, filled.
  int RectRnd(uint16_t flags, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t rx, uint32_t ry);
  // An arc from `start` to `end` degrees (equal: the whole ellipse, closed, filled with 0x2000).
  int Arc(uint16_t flags, int32_t cx, int32_t cy, uint32_t rx, uint32_t ry, float start, float end);
  // A picture of `bits` per pixel (1, 4, 8 in grey levels; 24) at the current point, `scale`
  // drawing units a pixel.
  int BitmapSet(float scale, uint32_t width, uint32_t height, int bits, bool topDown, const uint8_t* data, size_t size);
  // A picture sent in chunks of rows: the first names its box (drawing units), its size in
  // pixels, bits per pixel, rows top down or not, and carries the palette (RGBQUAD) and its
  // first rows; each chunk's rows are drawn in their strip of the box at once. A chunk whose
  // rows do not follow the rows before it, or lie past the picture, answers GIERR_ARGUMENT.
  int BitmapCreateChunk(const int32_t box[4], uint32_t width, uint32_t height, int bits, bool topDown,
                        const uint8_t* rows, size_t size, const uint8_t* table, size_t tableSize);
  int BitmapContinueChunk(uint32_t firstRow, const uint8_t* rows, size_t size);
  // The current point, and a point of the drawing units on the device.
  WTFMPOINT PointQuery() const { return at_; }
  WTFMPOINT PointToDevice(double x, double y) const;

  int RgnOpen();
  // Fills (0x2000) and outlines (0x8000) the region, then closes it.
  int RgnDraw(uint16_t flags);
  // The region (in the device's own pixels) made the clip, within the clip before.
  int RgnSetClip();
  bool RgnIsOpen() const { return regionOpen_; }
  int ClipPush() override;
  int ClipPop() override;
  // The clips pushed since `depth` are dropped and the clip is none.
  void ClipReset(size_t depth = 0);
  size_t ClipDepth() const { return clips_.size(); }
  // The open region is dropped.
  void RgnClose();

 private:
  bool Collect(const std::vector<POINT>& points, bool extend = false);
  HRGN RegionOf(bool devicePoints) const;
  int DrawShape(const std::vector<POINT>& points, bool closed, bool fill);
  int FillBox(const WTFMPOINT corners[4], bool rule);
  // Fills polygons (device points) with the fill of the attributes: colour, pattern, texture
  // or gradient, under the fill mode and the mix.
  int FillPolygons(const std::vector<std::vector<POINT>>& polygons, bool solid, uint32_t colour);
  int FillGradient(const std::vector<std::vector<POINT>>& polygons);
  // A line (device points) in the current pen: the device's pen, or outlined in the style.
  int StrokeLine(const std::vector<POINT>& points, bool closed);
  int DrawRows(int bits, const uint8_t* rows, size_t size, uint32_t first, uint32_t count);
  struct Chunked {
    int32_t box[4] = {};
    uint32_t width = 0, height = 0, next = 0;
    int bits = 0;
    bool topDown = false, open = false;
    std::vector<RGBQUAD> table;
  } chunked_;
  WTFMPOINT at_{0, 0};
  int colours_ = 0;
  bool regionOpen_ = false;
  std::vector<std::vector<POINT>> region_;
  std::vector<HRGN> clips_;  // saved clips (none: no clip)
};
