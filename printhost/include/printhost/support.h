// Arithmetic and text helpers of the print server: saturating fixed-point arithmetic, unit
// scaling, ASCII85 and hexadecimal encoding, job titles, a growable block array, the outline
// of a rounded rectangle, and OLE dates.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "printhost/phapi.h"
#include "win32/types.h"

namespace printhost {

constexpr uint32_t kFixedOk = 0;
constexpr uint32_t kFixedOverflow = 0x60002;
constexpr uint32_t kFixedDivideByZero = 0x60003;

// Quotient rounded half away from zero; the divisor is a 16-bit signed value.
PHAPI uint32_t RoundedQuotient(int32_t dividend, int32_t divisor16, int32_t* result);
// Product with a 16-bit signed factor, saturated.
PHAPI uint32_t SaturatedProduct(int32_t a, int32_t factor16, int32_t* result);
// a / b as 16.16 fixed point, saturated.
PHAPI uint32_t FixedQuotient(int32_t a, int32_t b, int32_t* result);

// |v| × m (÷ p when p > 1) ÷ d, half rounding up, sign put back.
PHAPI int32_t ScaleRound(int32_t v, int32_t d, int32_t p, int32_t m);
// |v| (× n when n ≥ 2) × m ÷ d, half rounding up (d 0: the product), sign put back.
PHAPI int32_t ScaleRound2(int32_t v, int32_t m, int32_t n, int32_t d);

// Reads `size` bytes in reads that never cross a 64 KB boundary of the destination's address:
// the bytes read, -1 when a read fails; a short read ends it early.
PHAPI long ChunkedRead(HANDLE file, void* destination, size_t size);

// ASCII85 in place: `length` bytes become text with a line feed after each 75 characters;
// the buffer becomes empty text when the result does not fit `capacity`. Returns the length
// of the text.
PHAPI size_t Ascii85InPlace(char* buffer, size_t capacity, size_t length);
// Hexadecimal in place: the first length / 2 bytes become `length` digits and a zero byte.
PHAPI void HexInPlace(char* buffer, size_t length);
// Copies at most n - 1 bytes and a zero byte, never splitting a double-byte character.
PHAPI void CodePageCopy(char* destination, const char* source, size_t n);
// Shortens a path-like title to fewer than p + 1 characters (see the job-title rules).
PHAPI std::string ShortenTitle(const std::string& title, size_t p);
// The title, shortened and padded, ending with the marker "[SKP#<job>]", in s - 1 characters.
PHAPI std::string MarkedTitle(const std::string& title, uint32_t job, size_t s);
// The default job title, text 32774 of the current resource module (the language bundle), as
// wide text of at most bytes / 2 - 1 characters and a zero; its length (0 without the text).
PHAPI int DefaultJobTitle(WCHAR* buffer, size_t bytes);

// Elements of a fixed size kept in blocks; the table of blocks grows by 64 entries.
class PHAPI BlockArray {
 public:
  BlockArray(size_t elementSize, size_t blockSize);
  ~BlockArray();
  BlockArray(const BlockArray&) = delete;
  BlockArray& operator=(const BlockArray&) = delete;
  bool Add(const void* element, bool zeroedBlock = false);
  void* At(size_t i) const;
  bool CopyOut(size_t i, void* out) const;
  void Truncate(size_t n);
  void Clear();
  size_t Count() const { return count_; }
  size_t TableSize() const { return tableSize_; }

 private:
  size_t element_, perBlock_, count_ = 0, tableSize_ = 0, blocks_ = 0;
  uint8_t** table_ = nullptr;
};

// What receives the outline of a rounded rectangle (the PDF output's path calls).
class PathSink {
 public:
  virtual ~PathSink() = default;
  virtual void NewPath() = 0;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
  virtual void ClosePath() = 0;
  virtual void Paint(uint32_t flags) = 0;
};

// Cubic curves for an elliptic arc of centre (cx, cy), radii (rx, ry), from `start` to `end`
// degrees (counter-clockwise, y up); three points per curve. 0, or 1 for a sweep of zero.
PHAPI int ArcToCurves(double cx, double cy, double rx, double ry, double start, double end,
                      std::vector<double>* points);
PHAPI int RoundedRectangleOutline(PathSink& sink, uint32_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t rx, int32_t ry);

// The translator's state, one set for the program (one job at a time): the origin (spool
// units) and angle (degrees) of the block being drawn, which the page pass sets before each
// object, and the device's printable-area offset (device units), which the printer output sets
// when it opens its device.
struct TranslatorState {
  double blockX = 0, blockY = 0, blockAngle = 0;
  int32_t printableX = 0, printableY = 0;
};
PHAPI TranslatorState& Translator();
PHAPI void SetBlockOrigin(double x, double y, double angle);
PHAPI void BlockOrigin(double* x, double* y);
PHAPI double BlockAngle();
PHAPI void SetPrintableOffset(int32_t x, int32_t y);
PHAPI void PrintableOffset(int32_t* x, int32_t* y);

// The text output's decorations on a device context, in the text's direction (`angle` in
// tenths of a degree: 0 along x, 900 up the page, 1800 leftwards, 2700 down the page) from the
// point (x, y) on the line, in device units:
// a rule `length` long, from `offset` to `offset` + `thickness` below the line; style 3072
// doubles the thickness, 1 to 2559 dash it by a 24-bit pattern of segments twice the thickness
// long (512, 1024, 1536 and 2048 name patterns, another value is the pattern; a segment is
// drawn where its bit is 0, from the top bit down), 2560 makes it wavy, any other is solid;
PHAPI bool DrawTextRule(HDC dc, int32_t x, int32_t y, int32_t length, int32_t offset, int32_t thickness, uint32_t style,
                        int angle, COLORREF colour);
// and the highlight box over `length` from `top` to `bottom` below the line (top negative:
// above it). False when a device call fails.
PHAPI bool DrawHighlightBox(HDC dc, int32_t x, int32_t y, int32_t length, int32_t top, int32_t bottom, int angle,
                            COLORREF colour);

// SYSTEMTIME to OLE date (days since 30 December 1899) and back.
PHAPI double OleDateOf(const SYSTEMTIME& time);
PHAPI SYSTEMTIME SystemTimeOfOleDate(double date);

}  // namespace printhost
