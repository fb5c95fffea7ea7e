// Fixed-point arithmetic with saturation, unit scaling, text encodings, job titles, the block
// array, the rounded-rectangle outline and OLE dates.
#include "printhost/support.h"

#include "maker/gfxi110.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <algorithm>

#include "mfc/object.h"
#include "win32/file.h"
#include "win32/gdi.h"
#include "win32/resource.h"
#include "win32/string.h"

namespace printhost {

namespace {
// Holds helpers that are mostly independent of one another. The fixed-point functions work on
// 64-bit magnitudes, put the sign back at the end, and write a result even when they return an
// error code. The encoders overwrite the caller's buffer, and the title functions fit a job's name
// and number into a given size. BlockArray keeps elements in separately allocated blocks behind a
// growing table. The date functions share one day count and undo each other, and text rules and
// highlights both paint through Fill. The block origin, angle and printable offset live in one
// state shared by all callers.
int32_t Saturated(bool negative) { return negative ? INT32_MIN : INT32_MAX; }
}  // namespace

// Divides by the low 16 bits of the divisor, taken as signed, and rounds halves away from zero: -7
// by 2 gives quotient 3 and remainder 1, which rounds to 4 and so to -4. A divisor of 0x10000
// counts as zero. Division by zero gives the limit on the dividend's side, the positive one for a
// zero dividend.
uint32_t RoundedQuotient(int32_t dividend, int32_t divisor16, int32_t* result) {
  int32_t d = int16_t(divisor16);
  bool negative = (dividend < 0) != (d < 0);
  if (d == 0) {
    *result = Saturated(dividend < 0);
    return kFixedDivideByZero;
  }
  // Widening before taking the absolute value matters: the magnitude of INT32_MIN does not fit 32
  // bits.
  uint64_t magnitude = uint64_t(std::llabs(int64_t(dividend)));
  uint64_t divisor = uint64_t(std::llabs(int64_t(d)));
  uint64_t q = magnitude / divisor, r = magnitude % divisor;
  if (2 * r >= divisor) ++q;
  // Only INT32_MIN divided by -1 gets here. A negative quotient always fits, as its magnitude is
  // at most 2^31.
  if (!negative && q >= (uint64_t(1) << 31)) {
    *result = INT32_MAX;
    return kFixedOverflow;
  }
  *result = negative ? int32_t(-int64_t(q)) : int32_t(q);
  return kFixedOk;
}

// Multiplies by the signed low 16 bits of the factor without any shift, so a fixed-point value
// stays one: 0x18000 times 2 is 0x30000.
uint32_t SaturatedProduct(int32_t a, int32_t factor16, int32_t* result) {
  int32_t f = int16_t(factor16);
  if (a == 0 || f == 0) {
    *result = 0;
    return kFixedOk;
  }
  bool negative = (a < 0) != (f < 0);
  uint64_t magnitude = uint64_t(std::llabs(int64_t(a))) * uint64_t(std::llabs(int64_t(f)));
  // The negative side reaches one further, so that INT32_MIN itself is not reported as overflow.
  uint64_t limit = negative ? (uint64_t(1) << 31) : (uint64_t(1) << 31) - 1;
  if (magnitude > limit) {
    *result = Saturated(negative);
    return kFixedOverflow;
  }
  *result = negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
  return kFixedOk;
}

// Gives a / b with 16 fraction bits. The whole part comes from one division and the fraction from
// 16 steps of long division. For 2 / 3 the whole part is 0, the steps give 43690 with remainder 2,
// and rounding makes it 43691.
uint32_t FixedQuotient(int32_t a, int32_t b, int32_t* result) {
  bool negative = (a < 0) != (b < 0);
  if (b == 0) {
    *result = Saturated(a < 0);
    return kFixedDivideByZero;
  }
  uint64_t ma = uint64_t(std::llabs(int64_t(a))), mb = uint64_t(std::llabs(int64_t(b)));
  uint64_t whole = ma / mb, r = ma % mb;
  // A whole part of 0x8000 is let through for negative results only, because -32768.0 is exactly
  // INT32_MIN.
  if (whole > 0x8000 || (whole == 0x8000 && !negative)) {
    *result = Saturated(negative);
    return kFixedOverflow;
  }
  uint64_t fraction = 0;
  for (int bit = 0; bit < 16; ++bit) {
    r <<= 1;
    fraction <<= 1;
    if (r >= mb) {
      r -= mb;
      fraction |= 1;
    }
  }
  // Rounding can carry the fraction to 0x10000; adding it to the shifted whole part, instead of
  // combining bits, passes the carry on.
  if (2 * r >= mb) ++fraction;
  uint64_t value = (whole << 16) + fraction;
  // Catches a negative result just past the limit: INT32_MIN / 65535 has the whole part 0x8000,
  // which passed above, but also a fraction of about a half.
  if (value > (negative ? (uint64_t(1) << 31) : INT32_MAX)) {
    *result = Saturated(negative);
    return kFixedOverflow;
  }
  *result = negative ? int32_t(-int64_t(value)) : int32_t(value);
  return kFixedOk;
}

namespace {
// The clamp is symmetric, so a large negative result stops at -INT32_MAX, not at INT32_MIN.
int32_t WithSign(int32_t v, int64_t magnitude) {
  if (magnitude > INT32_MAX) magnitude = INT32_MAX;
  return v < 0 ? int32_t(-magnitude) : int32_t(magnitude);
}
}  // namespace

// Computes |v| * m / p / |d| and gives the result v's sign; a p below 2 and a d of zero mean no
// division. The division by p cuts off before the one by d rounds: for v 5, m 1, p 2 and d 5, 5 /
// 2 becomes 2 and 2 / 5 rounds to 0.
int32_t ScaleRound(int32_t v, int32_t d, int32_t p, int32_t m) {
  int64_t magnitude = std::llabs(int64_t(v)) * int64_t(m);
  if (p > 1) magnitude /= p;
  if (d == 0) return WithSign(v, magnitude);
  int64_t ad = std::llabs(int64_t(d));
  int64_t q = magnitude / ad, r = magnitude % ad;
  if (2 * std::llabs(r) >= ad) q += magnitude < 0 ? -1 : 1;
  return WithSign(v, std::llabs(q));
}

// Here n multiplies, and only from 2 up. There is a single rounded division, so nothing is cut off
// before it: v -5, m 3, n 1 and d 4 give 15 / 4, rounded to 4, and so -4.
int32_t ScaleRound2(int32_t v, int32_t m, int32_t n, int32_t d) {
  int64_t magnitude = std::llabs(int64_t(v));
  if (n >= 2) magnitude *= n;
  magnitude *= m;
  if (d == 0) return WithSign(v, std::llabs(magnitude));
  int64_t ad = std::llabs(int64_t(d));
  int64_t q = std::llabs(magnitude) / ad, r = std::llabs(magnitude) % ad;
  if (2 * r >= ad) ++q;
  return WithSign(v, q);
}

// Returns the bytes read, fewer than asked at the end of the file, or -1 when a read fails, even
// if earlier pieces succeeded.
long ChunkedRead(HANDLE file, void* destination, size_t size) {
  uint8_t* at = static_cast<uint8_t*>(destination);
  size_t done = 0;
  while (done < size) {
    uintptr_t address = reinterpret_cast<uintptr_t>(at + done);
    // Each piece ends at a 64 KB boundary of the destination address: from an address ending in
    // 0xFFF0, 100 bytes are read as 16 and then 84.
    size_t piece = 0x10000 - (address & 0xFFFF);
    if (piece > size - done) piece = size - done;
    DWORD got = 0;
    if (!ReadFile(file, at + done, DWORD(piece), &got, nullptr)) return -1;
    done += got;
    if (got < piece) break;
  }
  return long(done);
}

size_t Ascii85InPlace(char* buffer, size_t capacity, size_t length) {
  // Four bytes become five characters and a rest of k bytes becomes k + 1, so 6 bytes need 5 + 3 =
  // 8. The next line adds a line feed for each 75 characters and the closing zero. A zero group
  // may take less.
  size_t out = length / 4 * 5 + (length % 4 ? length % 4 + 1 : 0);
  size_t needed = out + out / 75 + 1;
  if (capacity == 0) return 0;
  if (needed > capacity) {
    buffer[0] = 0;
    return 0;
  }
  // The output grows past the input still to be read, so the input is copied first.
  std::string input(buffer, length);
  size_t n = 0, limit = 75;
  for (size_t i = 0; i < length; i += 4) {
    size_t take = length - i < 4 ? length - i : 4;
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = word << 8 | (k < take ? uint8_t(input[i + k]) : 0);
    // Only a full group of zeros is shortened to 'z'; a partial one has to keep its digits, as
    // their number tells its length.
    if (take == 4 && word == 0) {
      buffer[n++] = 'z';
    } else {
      char digits[5];
      for (int k = 4; k >= 0; --k) {
        digits[k] = char(word % 85 + 33);
        word /= 85;
      }
      size_t count = take == 4 ? 5 : take + 1;
      std::memcpy(buffer + n, digits, count);
      n += count;
    }
    // Lines break between groups only. After a 'z' the groups no longer meet 75 exactly, so a line
    // may run a few characters over.
    if (n >= limit && n + 1 < capacity) {
      buffer[n++] = '\n';
      limit = n + 75;
    }
  }
  buffer[n] = 0;
  return n;
}

// length counts the digits to produce, not the input bytes: 5 turns two bytes into four digits and
// puts the zero at index 4. The buffer needs room for that zero too.
void HexInPlace(char* buffer, size_t length) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Running from the end keeps unread input intact, since the digits of byte i land at 2i and 2i +
  // 1, never below i.
  for (size_t i = length / 2; i-- > 0;) {
    uint8_t b = uint8_t(buffer[i]);
    buffer[2 * i] = kDigits[b >> 4];
    buffer[2 * i + 1] = kDigits[b & 15];
  }
  buffer[length / 2 * 2] = 0;
}

// n is the destination's size including the closing zero. A size of zero leaves the destination
// untouched, and a two-byte character is never split.
void CodePageCopy(char* destination, const char* source, size_t n) {
  if (n == 0) return;
  size_t i = 0;
  while (source[i] && i + 1 < n) {
    if (IsDBCSLeadByte(BYTE(source[i])) && source[i + 1]) {
      if (i + 2 >= n) break;  // the pair does not fit
      destination[i] = source[i];
      destination[i + 1] = source[i + 1];
      i += 2;
    } else {
      destination[i] = source[i];
      ++i;
    }
  }
  destination[i] = 0;
}

// Shortens a path by dropping folders from its middle. With p 20, "C:\jobs\march\plan.txt" is
// first tried as "C:\jobs\...\plan.txt", whose 20 characters are not below p, and then becomes
// "C:\...\plan.txt". The last resorts are not held below p, so MarkedTitle cuts the text again.
std::string ShortenTitle(const std::string& title, size_t p) {
  if (title.size() < p) return title;
  std::vector<size_t> slashes;
  for (size_t i = 0; i < title.size() && slashes.size() < 10; ++i)
    if (title[i] == '\\') slashes.push_back(i);
  if (slashes.empty()) return title.substr(0, p ? p - 1 : 0);
  if (slashes.size() == 1) return title.substr(slashes[0] + 1, p);
  // Searched for separately because only the first ten backslashes are noted. The final part keeps
  // at most 20 bytes, its backslash included.
  size_t lastSlash = title.find_last_of('\\');
  char last[21];
  CodePageCopy(last, title.c_str() + lastSlash, sizeof(last));
  for (size_t k = slashes.size() - 1; k-- > 0;) {
    // the second noted backslash from the end first, then towards the start
    std::string candidate = title.substr(0, slashes[k] + 1) + "..." + last;
    if (candidate.size() < p) return candidate;
  }
  return last;
}

// s is a buffer size, and the result is exactly s - 1 characters: the title, spaces, then the
// marker at the right edge. With s 40 and job 7 the marker takes 7 and leaves 32 for the title.
// Below 19 the result is empty; from there on even a ten-digit job number's 16-character marker
// fits.
std::string MarkedTitle(const std::string& title, uint32_t job, size_t s) {
  if (s < 19) return std::string();
  std::string marker = "[SKP#" + std::to_string(job) + "]";
  std::string text = ShortenTitle(title, s - 18);
  size_t room = s - 1 > marker.size() ? s - 1 - marker.size() : 0;
  if (text.size() > room) text.resize(room);
  text.append(room - text.size(), ' ');
  return (text + marker).substr(0, s - 1);
}

// ---- block array ----------------------------------------------------------------------------

int DefaultJobTitle(WCHAR* buffer, size_t bytes) {
  // bytes is a size in bytes, while LoadStringW counts characters. Less than one character is
  // refused, because a count of zero makes LoadStringW store a pointer in the buffer instead of
  // text.
  if (!buffer || bytes < 2) return 0;
  buffer[0] = 0;
  size_t characters = bytes / 2;
  if (characters > 0x7FFFFFFF) characters = 0x7FFFFFFF;
  int n = LoadStringW(AfxGetResourceHandle(), 32774, buffer, int(characters));
  return n > 0 ? n : 0;
}

// Both sizes are at least 1, so later divisions by perBlock_ are sound; elements of 12 bytes in
// blocks of 100 give 8 per block. perBlock_ is computed from element_, which must therefore be
// declared before it.
BlockArray::BlockArray(size_t elementSize, size_t blockSize)
    : element_(elementSize ? elementSize : 1), perBlock_(blockSize / element_ ? blockSize / element_ : 1) {}

BlockArray::~BlockArray() { Clear(); }

// Copies the element's bytes, so it suits only types that may be copied that way. Growing
// reallocates just the table, never a block, so pointers from At stay valid. On failure the count
// is unchanged.
bool BlockArray::Add(const void* element, bool zeroedBlock) {
  size_t block = count_ / perBlock_;
  // True when every allocated block is full, or when there is none yet.
  if (block == blocks_) {
    if (blocks_ == tableSize_) {
      void* grown = std::realloc(table_, (tableSize_ + 64) * sizeof(uint8_t*));
      if (!grown) return false;
      table_ = static_cast<uint8_t**>(grown);
      tableSize_ += 64;
    }
    void* fresh = zeroedBlock ? std::calloc(perBlock_, element_) : std::malloc(perBlock_ * element_);
    if (!fresh) return false;
    table_[blocks_++] = static_cast<uint8_t*>(fresh);
  }
  std::memcpy(table_[block] + (count_ % perBlock_) * element_, element, element_);
  ++count_;
  return true;
}

void* BlockArray::At(size_t i) const {
  if (i >= count_) return nullptr;
  return table_[i / perBlock_] + (i % perBlock_) * element_;
}

bool BlockArray::CopyOut(size_t i, void* out) const {
  void* p = At(i);
  if (!p) return false;
  std::memcpy(out, p, element_);
  return true;
}

void BlockArray::Truncate(size_t n) {
  if (n >= count_) return;
  // Rounded up, so a partly used block stays: 9 elements at 8 per block keep two blocks.
  size_t keep = (n + perBlock_ - 1) / perBlock_;
  while (blocks_ > keep) std::free(table_[--blocks_]);
  count_ = n;
  size_t size = (blocks_ + 63) / 64 * 64;
  if (size == 0) {
    std::free(table_);
    table_ = nullptr;
    tableSize_ = 0;
  } else if (size < tableSize_) {
    // If shrinking fails, the old table is still valid and stays with its old size.
    void* shrunk = std::realloc(table_, size * sizeof(uint8_t*));
    if (shrunk) {
      table_ = static_cast<uint8_t**>(shrunk);
      tableSize_ = size;
    }
  }
}

void BlockArray::Clear() {
  while (blocks_ > 0) std::free(table_[--blocks_]);
  std::free(table_);
  table_ = nullptr;
  tableSize_ = 0;
  count_ = 0;
}

// ---- rounded rectangle ------------------------------------------------------------------------

int ArcToCurves(double cx, double cy, double rx, double ry, double start, double end, std::vector<double>* points) {
  return giArcToCurve(cx, cy, rx, ry, start, end, points) == 0 ? 0 : 1;
}

int RoundedRectangleOutline(PathSink& sink, uint32_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rx,
                            int32_t ry) {
  double from[2];
  std::vector<GIPATHPIECE> pieces;
  // The whole outline is computed before the sink is touched, so an error leaves no half-built
  // path there.
  int error = giRoundRectToPath(x1, y1, x2, y2, rx, ry, from, &pieces);
  if (error) return error;
  sink.NewPath();
  sink.MoveTo(from[0], from[1]);
  for (const GIPATHPIECE& p : pieces)
    if (p.curve)
      sink.CurveTo(p.p[0], p.p[1], p.p[2], p.p[3], p.p[4], p.p[5]);
    else
      sink.LineTo(p.p[0], p.p[1]);
  sink.ClosePath();
  sink.Paint(flags);
  return 0;
}

// ---- OLE dates ----------------------------------------------------------------------------------

namespace {
// Days from 1 January 1970 of a civil date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the end and makes month lengths
  // regular. 1 January 1970 becomes year 1969, day 306 of that year, and the sum comes out as 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}
constexpr int64_t kOleEpochDays = -25569;  // 30 December 1899 from 1 January 1970
}  // namespace

// Whole days since the epoch plus the time as a fraction of a day: noon on 1 January 1970 is
// 25569.5. A zero month or day counts as 1.
double OleDateOf(const SYSTEMTIME& t) {
  int64_t days = DaysFromCivil(t.wYear, t.wMonth ? t.wMonth : 1, t.wDay ? t.wDay : 1) - kOleEpochDays;
  double fraction = (t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0) / 86400.0;
  return double(days) + fraction;
}

SYSTEMTIME SystemTimeOfOleDate(double date) {
  SYSTEMTIME t{};
  // floor, unlike a cast, keeps the time of day from going negative for dates before the epoch,
  // matching how OleDateOf adds its fraction.
  int64_t days = int64_t(std::floor(date));
  int64_t ms = int64_t(std::llround((date - double(days)) * 86400000.0));
  // Rounding to milliseconds can reach a full day: a fraction of 0.999999999 becomes midnight of
  // the next day instead of hour 24.
  if (ms >= 86400000) {
    ++days;
    ms -= 86400000;
  }
  // Undoes DaysFromCivil: the 400-year era, the year in it, the day of the March-based year, then
  // month and day. January and February belong to the next calendar year, hence the added m <= 2.
  int64_t z = days + kOleEpochDays + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  unsigned d = doy - (153 * mp + 2) / 5 + 1;
  unsigned m = mp < 10 ? mp + 3 : mp - 9;
  int64_t y = int64_t(yoe) + era * 400 + (m <= 2);
  t.wYear = WORD(y);
  t.wMonth = WORD(m);
  t.wDay = WORD(d);
  // 1 January 1970 was a Thursday, day 4. Adding 11, which is 4 + 7, keeps the sum positive for
  // earlier days, whose remainder goes down to -6.
  t.wDayOfWeek = WORD(((days + kOleEpochDays) % 7 + 11) % 7);
  t.wHour = WORD(ms / 3600000);
  t.wMinute = WORD(ms / 60000 % 60);
  t.wSecond = WORD(ms / 1000 % 60);
  t.wMilliseconds = WORD(ms % 1000);
  return t;
}

TranslatorState& Translator() {
  static TranslatorState state;
  return state;
}
void SetBlockOrigin(double x, double y, double angle) {
  Translator().blockX = x, Translator().blockY = y, Translator().blockAngle = angle;
}
void BlockOrigin(double* x, double* y) { *x = Translator().blockX, *y = Translator().blockY; }
double BlockAngle() { return Translator().blockAngle; }
void SetPrintableOffset(int32_t x, int32_t y) { Translator().printableX = x, Translator().printableY = y; }
void PrintableOffset(int32_t* x, int32_t* y) { *x = Translator().printableX, *y = Translator().printableY; }

namespace {

// Steps along the text and below it on the device for a text angle.
struct TextAxes {
  int ax, ay, dx, dy;
  explicit TextAxes(int angle) {
    // Angles are in tenths of a degree and brought into 0 to 3599 first, so -900 becomes 2700.
    // With y growing downwards, 900 runs up the device. Other than quarter turns, everything is
    // treated as 0.
    switch (((angle % 3600) + 3600) % 3600) {
      case 900: ax = 0, ay = -1, dx = 1, dy = 0; break;
      case 1800: ax = -1, ay = 0, dx = 0, dy = -1; break;
      case 2700: ax = 0, ay = 1, dx = -1, dy = 0; break;
      default: ax = 1, ay = 0, dx = 0, dy = 1; break;
    }
  }
};

// Values kept to a page's reach many times over, so that the sums stay inside 32 bits.
int32_t Held(int64_t v) { return int32_t(std::clamp<int64_t>(v, -(1 << 24), 1 << 24)); }

bool Fill(HDC dc, int32_t x, int32_t y, const TextAxes& t, int32_t a0, int32_t d0, int32_t a1, int32_t d1,
          HBRUSH brush) {
  int32_t px = Held(x + int64_t(a0) * t.ax + int64_t(d0) * t.dx), py = Held(y + int64_t(a0) * t.ay + int64_t(d0) * t.dy);
  int32_t qx = Held(x + int64_t(a1) * t.ax + int64_t(d1) * t.dx), qy = Held(y + int64_t(a1) * t.ay + int64_t(d1) * t.dy);
  // Turning or a negative length can swap the corners, so they are sorted. From (100, 200) at
  // angle 900, 0 to 50 along and 2 to 4 below gives the box (102, 150) to (104, 200).
  RECT box{std::min(px, qx), std::min(py, qy), std::max(px, qx), std::max(py, qy)};
  return FillRect(dc, &box, brush) != 0;
}

}  // namespace

// A negative length runs backwards from the origin. Nothing to draw counts as success; false means
// that the brush or a fill failed.
bool DrawTextRule(HDC dc, int32_t x, int32_t y, int32_t length, int32_t offset, int32_t thickness, uint32_t style,
                  int angle, COLORREF colour) {
  if (length == 0 || thickness <= 0) return true;
  const TextAxes t(angle);
  length = Held(length), offset = Held(offset), thickness = Held(thickness);
  if (style == 3072) thickness *= 2;
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return false;
  bool ok = true;
  const int32_t step = 2 * thickness;
  const int32_t sign = length < 0 ? -1 : 1, reach = length * sign;
  if (style >= 1 && style <= 2559) {
    uint32_t pattern = style == 512 ? 0xAAAAAA : style == 1024 ? 0xEEEEEE : style == 1536 ? 0xEBAEBA
                     : style == 2048 ? 0xEAEAEA : style;
    // The 24 pattern bits are used from the top down and then repeat, each covering two
    // thicknesses; a clear bit is painted. Style 512 at thickness 2 leaves 0 to 4 empty and paints
    // 4 to 8. The last step is cut at the rule's end.
    for (int32_t at = 0, bit = 23; at < reach && ok; at += step, bit = bit == 0 ? 23 : bit - 1)
      if (!(pattern >> bit & 1))
        ok = Fill(dc, x, y, t, sign * at, offset, sign * std::min(reach, at + step), offset + thickness, brush);
  } else if (style == 2560) {
    // Steps a thickness long, up and down by a thickness in turn.
    for (int32_t at = 0, k = 0; at < reach && ok; at += thickness, ++k) {
      int32_t lift = (k % 4 == 1) ? -thickness : (k % 4 == 3) ? thickness : 0;
      ok = Fill(dc, x, y, t, sign * at, offset + lift, sign * std::min(reach, at + thickness), offset + lift + thickness, brush);
    }
  } else {
    // Styles outside the ranges above, 0 and the doubled 3072 among them, are one solid bar.
    ok = Fill(dc, x, y, t, 0, offset, length, offset + thickness, brush);
  }
  DeleteObject(brush);
  return ok;
}

bool DrawHighlightBox(HDC dc, int32_t x, int32_t y, int32_t length, int32_t top, int32_t bottom, int angle,
                      COLORREF colour) {
  // Only equal edges are empty; top may lie below bottom, as Fill sorts the corners.
  if (length == 0 || top == bottom) return true;
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return false;
  bool ok = Fill(dc, x, y, TextAxes(angle), 0, Held(top), Held(length), Held(bottom), brush);
  DeleteObject(brush);
  return ok;
}

}  // namespace printhost
