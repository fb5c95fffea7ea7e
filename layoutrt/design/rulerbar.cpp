// The ruler windows of a design window: a scale in inches or centimetres at the document's zoom
// and scroll position, a strip of markers that the user drags, a position indicator that follows
// the pointer and the band of the selection. One class serves both rulers: "along" is x on the
// horizontal ruler and y on the vertical one, "across" the other axis. Every step of a drag is
// reported to the parent window, whose answer decides whether a marker stays.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "coresvc/apputil.h"
#include "coresvc/bmpcache.h"
#include "coresvc/drawprim.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "internal.h"
#include "layoutrt/designbars.h"
#include "win32/commctrl.h"

namespace layoutrt {
namespace lrrulerbar {
constexpr WORD kMarkerImages = 24660, kIndicatorBitmap = 7000;
constexpr int kMarkerKinds = 13;
constexpr std::uint32_t kVerticalStyle = 0x0001;
constexpr DWORD kXnor = 0x00990066;  // destination XNOR source: twice at one place restores it
constexpr RulerMarker kNone{kRulerNoMarker, 0, 0};

// The images every ruler shares: the marker list (cells of kMarkerImages) and the indicator.
HIMAGELIST gMarkerList = nullptr;
HBITMAP gIndicator = nullptr;
int gIndicatorWidth = 0;

HDC gIndicatorDC = nullptr;  // the indicator selected, kept for every copy of it
HGDIOBJ gIndicatorOld = nullptr;

// Loads the indicator on first use and returns null if the bitmap or its context cannot be made; a
// later call then tries again.
HDC indicatorContext() {
  if (!gIndicator) {
    gIndicator = static_cast<HBITMAP>(APloadBitmap(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(kIndicatorBitmap)));
    BITMAP b{};
    if (gIndicator && GetObjectA(gIndicator, sizeof b, &b)) gIndicatorWidth = b.bmWidth;
  }
  if (gIndicator && !gIndicatorDC && (gIndicatorDC = CreateCompatibleDC(nullptr)) != nullptr)
    gIndicatorOld = SelectObject(gIndicatorDC, gIndicator);
  return gIndicatorDC;
}
// The size of one marker image: the bitmap's width / 13 by its height.
SIZE markerCell() {
  // Kept for the life of the program once the width is known; after a failed load it stays zero
  // and the next call tries again. A bitmap 143 pixels wide would give cells of 11.
  static SIZE cell{};
  if (!cell.cx) {
    HBITMAP b = GetBitmap(kMarkerImages);
    bool own = false;
    if (!b) {
      b = static_cast<HBITMAP>(APloadBitmap(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(kMarkerImages)));
      own = true;
    }
    BITMAP info{};
    if (b && GetObjectA(b, sizeof info, &info)) cell = SIZE{info.bmWidth / kMarkerKinds, info.bmHeight};
    // Only a bitmap loaded here is deleted; one obtained from GetBitmap is left alone.
    if (own && b) DeleteObject(b);
  }
  return cell;
}
// Kinds count from 1 and images from 0, so kinds 1 to 13 use images 0 to 12. Other kinds draw
// nothing.
void drawGlyph(HDC dc, int kind, int x, int y) {
  if (kind < 1 || kind > kMarkerKinds) return;
  if (!gMarkerList)
    gMarkerList = static_cast<HIMAGELIST>(APimageList_LoadImage(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(kMarkerImages),
                                                                 int(markerCell().cx), 0, RGB(0, 255, 255), IMAGE_BITMAP, 0));
  if (gMarkerList) ImageList_Draw(gMarkerList, kind - 1, dc, x, y, ILD_TRANSPARENT);
}
HFONT createFont(bool turned) {
  // Angles are in tenths of a degree, so 900 turns the vertical ruler's labels to read upwards.
  // The height is 7 points: at 96 dots per inch, 96 * 7 / 72 = 9 pixels.
  const int angle = turned ? 900 : 0;
  return CreateFontA(-(ScreenLogPixelsY * 7 / 72), 0, angle, angle, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
}

// Owns its font, its marker array and its save bitmap, hence no copying. The code works in along
// and across and turns them into x and y only in axisOf, rectOf and pointOf, so that most of it
// need not ask which ruler it is on.
class Ruler {
 public:
  Ruler(HWND window, bool vertical);
  ~Ruler();
  Ruler(const Ruler&) = delete;
  Ruler& operator=(const Ruler&) = delete;
  HWND window() const { return window_; }

  void onPaint();
  void trackPointer(LPARAM packed);
  void hideIndicator();
  void setBand(const RECT& r);
  void scrollTo(const LongPoint& p);
  void setScale(const std::int32_t pair[2]);
  void setZero(const std::int32_t pair[2]);
  void setUnits(int units);
  int setMarkers(int count, const RulerMarker* from);
  int insertMarker(const RulerMarker& m);
  void deleteMarker(const RulerMarker& m);
  void setStripShown(WPARAM parts) { flags_ = (parts & 2) ? (flags_ | 1) : (flags_ & ~1); }
  std::uint8_t newKind() const { return newKind_; }
  void setNewKind(std::uint8_t kind) { newKind_ = kind; }
  bool buttonDown(LPARAM packed);
  void dragTo(LPARAM packed);
  void endDrag(LPARAM packed);
  void rightButtonUp(LPARAM packed);

 private:
  struct Axis {
    int along, across;
  };
  Axis axisOf(LPARAM packed) const {
    // The casts to short keep the sign: with the mouse captured, the pointer can be left of or
    // above the window.
    const int x = static_cast<short>(LOWORD(packed)), y = static_cast<short>(HIWORD(packed));
    return vertical_ ? Axis{y, x} : Axis{x, y};
  }
  RECT rectOf(int a0, int a1, int c0, int c1) const { return vertical_ ? RECT{c0, a0, c1, a1} : RECT{a0, c0, a1, c1}; }
  POINT pointOf(int along, int across) const { return vertical_ ? POINT{across, along} : POINT{along, across}; }
  int alongExtent() const {
    RECT c{};
    GetClientRect(window_, &c);
    return vertical_ ? c.bottom : c.right;
  }
  int acrossExtent() const {
    RECT c{};
    GetClientRect(window_, &c);
    return vertical_ ? c.right : c.bottom;
  }
  // With a scale of 10000 and an origin of 100, position 1440 comes to 220 - 100 = pixel 120.
  // Marker images are drawn from 5 pixels before this point.
  int pixelOf(std::int32_t position) const { return RulerFixMul(scale_, position) - origin_; }
  void line(HDC dc, int a0, int a1, int c, COLORREF colour) const;
  void paint(HDC dc, const RECT& update);
  void drawScale(HDC dc, int far, int from, int to);
  void drawIndicator(HDC dc, int position, int flags);
  void paintBand(HDC dc, const RECT& update);
  void invertSpan(HDC dc, int a0, int a1);
  void invalidatePart(int which);
  void eraseMarker(HDC dc, int index);
  void drawMarkersExcept(HDC dc, int i, int j);
  void blitMarker(HDC dc, int kind, POINT from, POINT to, int slot, int flags);
  void moveMarkerImage(HDC dc, int index, std::int32_t position, int flags);
  int markerAt(int along) const;
  std::int32_t dragPosition(LPARAM packed, int index);
  bool grow(const RulerMarker& m);
  void removeLast(HDC dc);
  void removeAt(int index);
  void reinsertLast();
  int moveToEnd(int index);
  LRESULT notify(int code, const RulerMarker& before, const RulerMarker& after);

  HWND window_ = nullptr, parent_ = nullptr;
  bool vertical_;
  // The kind that a marker gets when the user presses on an empty spot of the strip.
  std::uint8_t newKind_;
  // units_ is 4 for inches and otherwise centimetres. scale_ is pixels per document unit times
  // 65536, and zero_ is the document position at which the numbering starts.
  std::int32_t units_ = 4, scale_ = 10000, zero_ = 0;
  std::int16_t divisions_ = 8;
  int thickness_;
  // indicator_ is the pixel at which the indicator is drawn now, -1 for none. origin_ is the
  // scroll position in pixels, not in document units.
  int indicator_ = -1, origin_ = 0;
  int labelAlong_ = 2;
  // Start and end of the inverted band in window pixels; an end of 0 means that there is no band.
  int band_[2] = {0, 0};
  // Holds the pixels under the dragged marker. The horizontal ruler has a second cell for the
  // marker that moves along with it.
  BitmapDC save_{};
  int count_ = 0;
  // Allocated exactly while count_ is above 0; the frees and the test in buttonDown depend on
  // that.
  RulerMarker* markers_ = nullptr;
  SIZE cell_{};
  HFONT font_ = nullptr;
  int flags_ = 0;  // bit 0: the marker strip is shown
  // Counts new marker arrays: a parent that sets the markers while it answers a notification
  // (a text showing its changed ruler) ends what the drag would still have done to the old ones.
  std::uint32_t generation_ = 0;
};

// One drag at a time, held by the mouse capture, whichever ruler it is on.
struct DragState {
  // dragged is the marker's present index and press the one at which it was hit, -1 for a marker
  // made by this drag. partner is a marker to move along, or the hit marker itself. previous stays
  // -1 until the first step is done, which tells dragTo that there is no old image to take away.
  int dragged = -1, press = -1, partner = -1, previous = -1;
  RulerMarker saved = kNone;
} gDrag;
void resetDrag() { gDrag = DragState{}; }

// The record of the notification under way (its parent may ask whether a command is one).
const RulerNotify* gNotifying = nullptr;

Ruler::Ruler(HWND window, bool vertical)
    : window_(window),
      parent_(GetParent(window)),
      vertical_(vertical),
      newKind_(vertical ? 8 : 4),
      thickness_(vertical ? ScreenLogPixelsX * 30 / 254 : ScreenLogPixelsY * 30 / 254) {
  cell_ = markerCell();
  if (HDC dc = GetDC(window)) {
    UIcreateBitmapDC(dc, &save_, int(cell_.cx) * (vertical ? 1 : 2), int(cell_.cy));
    ReleaseDC(window, dc);
  }
  font_ = createFont(vertical);
}

Ruler::~Ruler() {
  if (save_.hdc) UIdeleteBitmapDC(&save_);
  if (count_) fastfree(markers_);
  if (font_) DeleteObject(font_);
}

void Ruler::line(HDC dc, int a0, int a1, int c, COLORREF colour) const {
  RECT r = rectOf(a0, a1, c, c + 1);
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The order matters: paint lays down fresh ground, and the indicator and band are then inverted on
// top of it. The paint context clips to the update region, so parts that were not repainted are
// not inverted a second time.
void Ruler::onPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  if (!dc) return;
  paint(dc, ps.rcPaint);
  drawIndicator(dc, indicator_, 4);
  paintBand(dc, ps.rcPaint);
  EndPaint(window_, &ps);
}

void Ruler::paint(HDC dc, const RECT& update) {
  const int a0 = vertical_ ? update.top : update.left, a1 = vertical_ ? update.bottom : update.right;
  const int c0 = vertical_ ? update.left : update.top, c1 = vertical_ ? update.right : update.bottom;
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  if (c0 < thickness_) {
    RECT strip = rectOf(a0, a1, c0, thickness_ < c1 ? thickness_ : c1);
    FillRect(dc, &strip, face);
    for (int i = 0; i < count_; ++i) {
      const int p = pixelOf(markers_[i].position);
      // A marker just outside the update area can still reach into it, so 5 pixels more are taken
      // on either side.
      if (p >= a0 - 5 && p <= a1 + 5) {
        const POINT at = pointOf(p - 5, 0);
        drawGlyph(dc, markers_[i].kind, at.x, at.y);
      }
    }
  }
  const int far = acrossExtent();
  if (c1 > thickness_) {
    line(dc, a0, a1, thickness_, RGB(0, 0, 0));
    line(dc, a0, a1, thickness_ + 1, RGB(255, 255, 255));
    line(dc, a0, a1, far - 2, GetSysColor(COLOR_BTNSHADOW));
    line(dc, a0, a1, far - 1, RGB(0, 0, 0));
    RECT middle = rectOf(a0, a1, thickness_ + 2, far - 2);
    FillRect(dc, &middle, face);
    drawScale(dc, far - 1, a0, a1);
  }
}

// Draws the ticks and labels for a stretch of the ruler. A tick lies at num * i / den document
// units: 180 apart for eighths of an inch, 7200 / 127 or about 56.7 for millimetres.
void Ruler::drawScale(HDC dc, int far, int from, int to) {
  static const int kInchTicks[8] = {0, 2, 2, 2, 1, 2, 2, 2}, kCentimetreTicks[10] = {0, 2, 2, 2, 2, 1, 2, 2, 2, 2};
  const int divisions = divisions_ > 0 ? divisions_ : 8;
  const bool inches = units_ == 4;
  const std::int64_t num = inches ? 1440 : 72000 / divisions, den = inches ? divisions : 127;
  const int* table = inches ? kInchTicks : kCentimetreTicks;
  const int tableSize = inches ? 8 : 10;
  const std::int64_t step = num / den;
  if (step <= 0) return;
  // The document position at the window's start, counted from zero_; subtracting it from a tick
  // gives the tick's distance from the window's edge.
  const std::int64_t offset = std::int64_t(RulerFixDiv(scale_, origin_)) - zero_;
  const std::int64_t h = (RulerFixDiv(scale_, from) + offset - step / 2) / step;
  const std::int64_t r = (RulerFixDiv(scale_, to) + offset + step / 2) / step;
  // Widened to whole units and by half of divisions in units at each end, so that a label whose
  // tick lies outside the stretch is still drawn. The rounded step serves only to find this range.
  const std::int64_t first = divisions * (h / divisions - divisions / 2), last = divisions * (r / divisions + divisions / 2);
  const int saved = SaveDC(dc);
  HGDIOBJ oldFont = font_ ? SelectObject(dc, font_) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  if (vertical_) SetViewportOrgEx(dc, thickness_ + 1, 0, nullptr);
  const int length = far - thickness_ - 2;
  for (std::int64_t i = first; i < last; ++i) {
    // Worked out from i each time and not by adding step, whose lost fraction (56 instead of 56.7)
    // would add up along the ruler.
    const std::int64_t t = num * i / den - offset;
    if (t < INT32_MIN || t > INT32_MAX) continue;
    const int p = RulerFixMul(scale_, std::int32_t(t));
    // Ticks before zero have a negative remainder, which is made positive for the table. Both
    // tables read the same in either direction, so the tick lengths still fit.
    const int index = int(i % divisions < 0 ? -(i % divisions) : i % divisions);
    // The table gives the number of halvings: 0 for a full tick at the unit, 1 for half length in
    // the middle, 2 for a quarter elsewhere.
    const int L = length >> table[index % tableSize];
    char label[16];
    const bool unit = i % divisions == 0;
    if (unit) std::snprintf(label, sizeof label, "%d", int(i / divisions));
    if (!vertical_) {
      RECT black{p, far - L, p + 1, far}, white{p + 1, far - L, p + 2, far};
      FillRect(dc, &black, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      if (unit) TextOutA(dc, p + labelAlong_, thickness_ + 1, label, int(std::strlen(label)));
    } else {
      const bool strip = (flags_ & 1) != 0;
      const int x = strip ? 0 : far - thickness_ - L - 2;
      RECT black{x, p, x + L, p + 1}, white{x, p + 1, x + L, p + 2};
      FillRect(dc, &black, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      if (unit) {
        SIZE size{};
        GetTextExtentPoint32A(dc, label, int(std::strlen(label)), &size);
        // Turned text runs upwards from its starting point, so it starts its own length below the
        // tick.
        TextOutA(dc, strip ? 2 : 1, p + 2 + size.cx, label, int(std::strlen(label)));
      }
    }
  }
  if (oldFont) SelectObject(dc, oldFont);
  RestoreDC(dc, saved);
}

// Flag 1 removes the indicator from its old place and flag 4 draws it at the new one. Removing is
// the same copy made again, so the text colour has to be the same both times.
void Ruler::drawIndicator(HDC dc, int position, int flags) {
  HDC memory = dc ? indicatorContext() : nullptr;
  if (memory) {
    const COLORREF text = SetTextColor(dc, RGB(255, 0, 0));
    const int w = gIndicatorWidth;
    auto copyAt = [&](int at) {
      const POINT p = pointOf(at - 2, thickness_ + 2);
      BitBlt(dc, p.x, p.y, w, w, memory, 0, 0, kXnor);
    };
    if ((flags & 1) && indicator_ >= 0) copyAt(indicator_);
    if ((flags & 4) && position >= 0) copyAt(position);
    SetTextColor(dc, text);
  }
  indicator_ = position;
}

void Ruler::trackPointer(LPARAM packed) {
  HDC dc = GetDC(window_);
  drawIndicator(dc, axisOf(packed).along, 7);
  if (dc) ReleaseDC(window_, dc);
}

void Ruler::hideIndicator() {
  if (indicator_ < 0) return;
  HDC dc = GetDC(window_);
  drawIndicator(dc, -1, 1);
  if (dc) ReleaseDC(window_, dc);
}

// Takes its ends in either order. Inverting the same span twice brings the picture back, which
// setBand builds on.
void Ruler::invertSpan(HDC dc, int a0, int a1) {
  if (a0 == a1) return;
  RECT c{};
  GetClientRect(window_, &c);
  RECT r = vertical_ ? RECT{c.left, a0 < a1 ? a0 : a1, c.right - 1, a0 < a1 ? a1 : a0}
                     : RECT{a0 < a1 ? a0 : a1, thickness_, a0 < a1 ? a1 : a0, c.bottom - 1};
  InvertRect(dc, &r);
}

void Ruler::paintBand(HDC dc, const RECT& update) {
  if (!band_[1]) return;
  RECT c{};
  GetClientRect(window_, &c);
  RECT r = vertical_ ? RECT{update.left, band_[0], c.right - 1, band_[1]} : RECT{band_[0], thickness_, band_[1], c.bottom - 1};
  InvertRect(dc, &r);
}

// Inverts just the differences, in two steps. Going from 100..200 to 0..0, the start step inverts
// 0..100 and the end step 0..200, so 0..100 is inverted twice and 100..200 returns to normal.
// Going from 100..200 to 120..200 inverts 100..120 alone.
void Ruler::setBand(const RECT& r) {
  const int start = vertical_ ? r.top : r.left, end = vertical_ ? r.bottom : r.right;
  HDC dc = GetDC(window_);
  if (!dc) return;
  if (start != band_[0]) {
    if (band_[1]) invertSpan(dc, band_[0], start);
    band_[0] = start;
  }
  if (end != band_[1]) {
    // A band that begins or ends inverts its whole span; one that changes, what changed.
    if (band_[1] && end)
      invertSpan(dc, band_[1], end);
    else
      invertSpan(dc, band_[0], band_[1] ? band_[1] : end);
    band_[1] = end;
  }
  ReleaseDC(window_, dc);
}

void Ruler::scrollTo(const LongPoint& p) {
  const int origin = RulerFixMul(scale_, vertical_ ? p.y : p.x);
  if (origin == origin_) return;
  // The indicator has to go before the pixels are moved, or its image would travel with them and
  // could not be removed at the remembered place.
  hideIndicator();
  const int by = origin_ - origin;
  ScrollWindow(window_, vertical_ ? 0 : by, vertical_ ? by : 0, nullptr, nullptr);
  // The inverted pixels have moved with the window's contents, so the band's limits follow. An end
  // of 0 is kept, as it means no band.
  band_[0] += by;
  if (band_[1]) band_[1] += by;
  origin_ = origin;
}

// Takes the pair's x or y value by the ruler's direction and ignores values that are not positive.
// origin_ keeps its pixel value until the next scrollTo works it out with the new scale.
void Ruler::setScale(const std::int32_t pair[2]) {
  const std::int32_t value = vertical_ ? pair[1] : pair[0];
  if (value == scale_ || value <= 0) return;
  scale_ = value;
  if (IsWindowVisible(window_)) InvalidateRect(window_, nullptr, TRUE);
}

// Moves the numbering of the scale only; markers are placed through pixelOf, which does not use
// zero_.
void Ruler::setZero(const std::int32_t pair[2]) {
  const std::int32_t value = vertical_ ? pair[1] : pair[0];
  if (value == zero_) return;
  zero_ = value;
  if (IsWindowVisible(window_)) InvalidateRect(window_, nullptr, TRUE);
}

void Ruler::invalidatePart(int which) {
  RECT c{};
  GetClientRect(window_, &c);
  const int along = alongExtent();
  RECT part = which == 1 ? rectOf(0, along, 0, thickness_) : rectOf(0, along, thickness_, acrossExtent());
  InvalidateRect(window_, &part, TRUE);
}

// Request 1 selects inches in eighths and 2 centimetres in tenths; other values change nothing.
// Just the scale is redrawn, since the markers keep their places.
void Ruler::setUnits(int units) {
  std::int32_t u = 0;
  std::int16_t d = 0;
  if (units == 1) u = 4, d = 8;
  if (units == 2) u = 2, d = 10;
  if (!u || u == units_) return;
  units_ = u;
  divisions_ = d;
  invalidatePart(0);
}

// Replaces the markers with a copy of the caller's array; a count of 0 or a null array clears
// them. The copy is made before the old array is freed, so when memory runs out the old markers
// remain and the answer is 0. Give the markers in ascending position, as reinsertLast expects.
int Ruler::setMarkers(int count, const RulerMarker* from) {
  if (count > 0 && from) {
    auto* copy = static_cast<RulerMarker*>(fastmalloc(DWORD(sizeof(RulerMarker) * std::size_t(count))));
    if (!copy) return 0;
    std::memcpy(copy, from, sizeof(RulerMarker) * std::size_t(count));
    if (count_) fastfree(markers_);
    markers_ = copy;
    count_ = count;
  } else {
    if (count_) fastfree(markers_);
    markers_ = nullptr;
    count_ = 0;
  }
  // Tells a drag or delete that is waiting for the parent's answer that its index no longer
  // applies.
  ++generation_;
  invalidatePart(1);
  return 1;
}

// Appends a marker at the end, whatever its position; reinsertLast sorts it in later. On failure
// the array is unchanged. generation_ is not raised, as this is the ruler's own change.
bool Ruler::grow(const RulerMarker& m) {
  auto* copy = static_cast<RulerMarker*>(fastmalloc(DWORD(sizeof(RulerMarker) * std::size_t(count_ + 1))));
  if (!copy) return false;
  if (count_) std::memcpy(copy, markers_, sizeof(RulerMarker) * std::size_t(count_));
  copy[count_] = m;
  if (count_) fastfree(markers_);
  markers_ = copy;
  ++count_;
  return true;
}

void Ruler::removeAt(int index) {
  if (index < 0 || index >= count_) return;
  std::memmove(&markers_[index], &markers_[index + 1], sizeof(RulerMarker) * std::size_t(count_ - index - 1));
  if (--count_ == 0) {
    fastfree(markers_);
    markers_ = nullptr;
  }
}

void Ruler::removeLast(HDC dc) {
  if (!count_) return;
  const RulerMarker& last = markers_[count_ - 1];
  const POINT at = pointOf(pixelOf(last.position) - 5, 0);
  // Puts back the pixels saved by the last drag step while the marker's position is still known.
  blitMarker(dc, last.kind, at, at, 0, 1);
  removeAt(count_ - 1);
}

// Sorts the last marker in before the first one with a greater position: 100, 300, 500, 200
// becomes 100, 200, 300, 500. An equal position leaves it after the existing marker. The others
// must be in order already.
void Ruler::reinsertLast() {
  if (count_ < 2) return;
  const RulerMarker last = markers_[count_ - 1];
  for (int i = 0; i < count_ - 1; ++i)
    if (markers_[i].position > last.position) {
      std::memmove(&markers_[i + 1], &markers_[i], sizeof(RulerMarker) * std::size_t(count_ - 1 - i));
      markers_[i] = last;
      return;
    }
}

// Markers after the index move down by one, so indices held elsewhere must be adjusted, as
// buttonDown does for the partner.
int Ruler::moveToEnd(int index) {
  const RulerMarker m = markers_[index];
  std::memmove(&markers_[index], &markers_[index + 1], sizeof(RulerMarker) * std::size_t(count_ - index - 1));
  markers_[count_ - 1] = m;
  return count_ - 1;
}

// A hit is within 3 pixels of the marker's position; of several close together, the first in the
// array is taken.
int Ruler::markerAt(int along) const {
  for (int i = 0; i < count_; ++i) {
    const int d = RulerFixMul(scale_, markers_[i].position) - along - origin_;
    if (d > -4 && d < 4) return i;
  }
  return -1;
}

void Ruler::eraseMarker(HDC dc, int index) {
  RECT r = rectOf(pixelOf(markers_[index].position) - 5, pixelOf(markers_[index].position) - 5 + int(cell_.cx), 0,
                  thickness_);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
}

void Ruler::drawMarkersExcept(HDC dc, int i, int j) {
  for (int k = 0; k < count_; ++k) {
    if (k == i || k == j) continue;
    const POINT at = pointOf(pixelOf(markers_[k].position) - 5, 0);
    drawGlyph(dc, markers_[k].kind, at.x, at.y);
  }
}

// Flag 1 puts the saved pixels back at from, 2 saves those at to, and 4 draws the image there.
// Restoring comes before saving because the two places may overlap, and the old image would
// otherwise be saved as ground.
void Ruler::blitMarker(HDC dc, int kind, POINT from, POINT to, int slot, int flags) {
  const int w = int(cell_.cx), h = int(cell_.cy), sx = slot * w;
  if ((flags & 1) && save_.hdc) BitBlt(dc, from.x, from.y, w, h, save_.hdc, sx, 0, SRCCOPY);
  if ((flags & 2) && save_.hdc) BitBlt(save_.hdc, sx, 0, w, h, dc, to.x, to.y, SRCCOPY);
  if (flags & 4) drawGlyph(dc, kind, to.x, to.y);
}

void Ruler::moveMarkerImage(HDC dc, int index, std::int32_t position, int flags) {
  RulerMarker& m = markers_[index];
  const int oldPixel = pixelOf(m.position), newPixel = pixelOf(position);
  const POINT from = pointOf(oldPixel - 5, 0), to = pointOf(newPixel - 5, 0);
  const int partner = gDrag.partner;
  if (!vertical_ && m.kind == 2 && partner >= 0 && partner < count_ && partner != index) {
    // The first-line marker follows a dragged left indent by as many pixels.
    RulerMarker& p = markers_[partner];
    const int by = newPixel - oldPixel;
    const POINT pFrom = pointOf(pixelOf(p.position) - 5, 0), pTo = pointOf(pixelOf(p.position) - 5 + by, 0);
    // Each stage is done for both markers before the next one starts. Handled one after the other,
    // the second marker's saved ground could contain the image of the first.
    for (int bit : {1, 2, 4}) {
      if (!(flags & bit)) continue;
      blitMarker(dc, m.kind, from, to, 0, bit);
      blitMarker(dc, p.kind, pFrom, pTo, 1, bit);
    }
    // pTo lies 5 pixels before the marker and leaves out the scroll, so both are added back before
    // converting to document units.
    p.position = RulerFixDiv(scale_, pTo.x + origin_ + 5);
  } else {
    blitMarker(dc, m.kind, from, to, 0, flags);
  }
  m.position = position;
}

// Turns the pointer into a document position the marker may take, and also updates its inside
// flag. The flag allows 10 pixels on either side of the strip; endDrag treats a marker released
// without it as taken off. Fixed markers keep their flags.
std::int32_t Ruler::dragPosition(LPARAM packed, int index) {
  Axis a = axisOf(packed);
  a.along += origin_;
  RulerMarker& m = markers_[index];
  if (!(m.flags & kRulerMarkerFixed)) {
    if (a.across > -10 && a.across < thickness_ + 10)
      m.flags |= kRulerMarkerInside;
    else
      m.flags &= std::uint8_t(~kRulerMarkerInside);
  }
  // These kinds may not reach the first marker in the array: they are held at least 4 pixels
  // beyond it. The visible part of the ruler then limits the result as well.
  if (m.kind >= 3 && m.kind <= 7 && count_ > 0) {
    const int first = RulerFixMul(scale_, markers_[0].position);
    if (a.along <= first) a.along = first + 4;
  }
  const int limit = alongExtent() + origin_;
  if (a.along <= origin_)
    a.along = origin_;
  else if (a.along > limit)
    a.along = limit;
  return RulerFixDiv(scale_, a.along);
}

// Sends the parent a WM_COMMAND whose lParam points to a record on this stack, valid only during
// the call. The previous gNotifying is put back afterwards because the parent's answer may cause
// another notification. Without a parent the answer is 0.
LRESULT Ruler::notify(int code, const RulerMarker& before, const RulerMarker& after) {
  RulerNotify record{code, before, after};
  const RulerNotify* outer = gNotifying;
  gNotifying = &record;
  const LRESULT answer = parent_ ? SendMessageA(parent_, WM_COMMAND, WPARAM(GetDlgCtrlID(window_)), LPARAM(&record)) : 0;
  gNotifying = outer;
  return answer;
}

// Starts a drag and returns true, or returns false if the press is outside the strip, a horizontal
// ruler has no markers, or memory runs out.
bool Ruler::buttonDown(LPARAM packed) {
  if (!vertical_ && !markers_) return false;
  const Axis a = axisOf(packed);
  if (!(a.across > 0 && a.across < thickness_)) return false;
  int c = markerAt(a.along);
  gDrag.partner = c;
  if (c < 0) {
    // A new marker starts at position 0 and undrawn; RulerWndProc passes the same press on to
    // dragTo, which gives it its real place.
    if (!grow(RulerMarker{newKind_, 0, 0})) return false;
    gDrag.dragged = count_ - 1;
    gDrag.press = -1;
    gDrag.saved = kNone;
  } else {
    HDC dc = GetDC(window_);
    // The image is wiped and the neighbours redrawn before the first drag step, so that the ground
    // saved then does not contain the marker itself.
    eraseMarker(dc, c);
    if (markers_[c].kind == 2) {
      int d = -1;
      for (int i = 0; i < count_ && d < 0; ++i)
        if (markers_[i].kind == 1) d = i;
      if (d >= 0) {
        gDrag.partner = d;
        // RulerFixDiv(scale_, 5) is 5 pixels in document units, 32 at a scale of 10000. Further
        // apart than that, both images are wiped because both will move; closer together they
        // overlap, and the height of the press decides which one is meant.
        if (std::abs(markers_[c].position - markers_[d].position) > RulerFixDiv(scale_, 5))
          eraseMarker(dc, d);
        else if (a.across > thickness_ - 5)
          c = d;  // near the strip's far edge the first-line marker is taken
      }
    }
    drawMarkersExcept(dc, c, gDrag.partner);
    if (dc) ReleaseDC(window_, dc);
    gDrag.press = c;
    gDrag.saved = markers_[c];
    if (!(markers_[c].flags & kRulerMarkerFixed)) {
      const int moved = moveToEnd(c);
      // Follows the shift made by moveToEnd: with marker 1 moved to the end, a partner at 3 is now
      // at 2.
      if (gDrag.partner > c) --gDrag.partner;
      else if (gDrag.partner == c) gDrag.partner = moved;
      c = moved;
    }
    gDrag.dragged = c;
  }
  gDrag.previous = -1;
  SetCapture(window_);
  return true;
}

void Ruler::dragTo(LPARAM packed) {
  if (!count_ || gDrag.dragged < 0 || gDrag.dragged >= count_) return;
  const std::int32_t p = dragPosition(packed, gDrag.dragged);
  const bool first = gDrag.previous < 0;
  const std::uint32_t generation = generation_;
  // Sent before the image moves, so the record still holds the position of the step before.
  notify(first ? kRulerDragStart : kRulerDragging, gDrag.saved, markers_[gDrag.dragged]);
  if (generation != generation_) return;
  HDC dc = GetDC(window_);
  // The first step saves the ground and draws (6); later ones first put the old ground back (7).
  moveMarkerImage(dc, gDrag.dragged, p, first ? 6 : 7);
  if (dc) ReleaseDC(window_, dc);
}

// Settles the drag in three cases: a fixed marker, one released inside the strip, and one released
// outside. The parent's answer decides the outcome, and if it replaced the markers while
// answering, nothing more is done to them.
void Ruler::endDrag(LPARAM packed) {
  const int dragged = gDrag.dragged;
  if (dragged < 0 || dragged >= count_) {
    resetDrag();
    ReleaseCapture();
    return;
  }
  const std::int32_t p = dragPosition(packed, dragged);
  const RulerMarker saved = gDrag.saved;
  const bool created = gDrag.press < 0;
  const std::uint32_t generation = generation_;
  // The parent's answer, or a refusal to go on when it has set new markers meanwhile.
  auto ask = [&](int code, const RulerMarker& before, const RulerMarker& after, LRESULT* answer) {
    *answer = notify(code, before, after);
    return generation == generation_;
  };
  HDC dc = GetDC(window_);
  const RulerMarker cur = markers_[dragged];
  LRESULT answer = 0;
  if (cur.flags & kRulerMarkerFixed) {
    moveMarkerImage(dc, dragged, p, 5);
    if (ask(kRulerMoved, saved, markers_[dragged], &answer) && answer == 0) moveMarkerImage(dc, dragged, saved.position, 5);
  } else if (cur.flags & kRulerMarkerInside) {
    moveMarkerImage(dc, dragged, p, 5);
    if (created) {
      // Answer 0 refuses the new marker and takes it away again; another answer keeps it and sorts
      // it in.
      if (ask(kRulerAdded, kNone, markers_[dragged], &answer)) {
        if (answer == 0)
          removeLast(dc);
        else
          reinsertLast();
      }
    } else if (ask(kRulerMoved, saved, markers_[dragged], &answer)) {
      // Answer 0 sends the marker back to where it was picked up; 1 or a negative answer keeps the
      // new place. Either way it returns from the end of the array to its sorted position.
      if (answer == 0) {
        moveMarkerImage(dc, dragged, saved.position, 5);
        reinsertLast();
      } else if (answer == 1 || answer < 0) {
        reinsertLast();
      }
    }
  } else {
    RulerMarker dropped = cur;
    dropped.position = p;
    if (!created) {
      if (ask(kRulerDeleted, saved, dropped, &answer)) {
        // Here 1 agrees to the deletion, while 0 keeps the marker at the place along the ruler
        // where it was released.
        if (answer == 1) {
          removeLast(dc);
        } else if (answer == 0) {
          moveMarkerImage(dc, dragged, p, 5);
          reinsertLast();
        }
      }
    } else if (ask(kRulerDropped, kNone, dropped, &answer)) {
      // A marker made by this drag and released outside goes away whatever the answer was.
      removeLast(dc);
    }
  }
  if (dc) ReleaseDC(window_, dc);
  resetDrag();
  ReleaseCapture();
}

// Passes the position through dragPosition so that it gets the same limits and inside flag as a
// dragged marker. The parent is told, but its answer is not used. Returns 0 if there is no memory.
int Ruler::insertMarker(const RulerMarker& m) {
  if (!grow(m)) return 0;
  const int last = count_ - 1;
  const POINT at = pointOf(pixelOf(m.position), 0);
  const std::int32_t p = dragPosition(MAKELPARAM(at.x, at.y), last);
  HDC dc = GetDC(window_);
  moveMarkerImage(dc, last, p, 4);
  if (dc) ReleaseDC(window_, dc);
  // Copied before sorting in, after which the last index may belong to another marker.
  const RulerMarker placed = markers_[last];
  reinsertLast();
  notify(kRulerAdded, kNone, placed);
  return 1;
}

void Ruler::deleteMarker(const RulerMarker& m) {
  int found = -1;
  // Found by position alone; the kind is not compared, and the first match is taken.
  for (int i = 0; i < count_ && found < 0; ++i)
    if (markers_[i].position == m.position) found = i;
  if (found < 0) return;
  const std::uint32_t generation = generation_;
  notify(kRulerDeleted, kNone, m);
  // If the parent set new markers while being told, the index found belongs to the old array.
  if (generation != generation_) return;
  HDC dc = GetDC(window_);
  eraseMarker(dc, found);
  if (dc) ReleaseDC(window_, dc);
  removeAt(found);
}

void Ruler::rightButtonUp(LPARAM packed) {
  const Axis a = axisOf(packed);
  if (!(a.across > 0 && a.across < thickness_)) return;
  const int c = markerAt(a.along);
  if (c >= 0) notify(kRulerMenu, kNone, markers_[c]);
}

Ruler* rulerOf(HWND window) { return reinterpret_cast<Ruler*>(GetWindowLongPtrA(window, 0)); }
// The capture is tested too, so a drag that lost the mouse to another window gets no further
// steps.
bool dragging(HWND window) { return gDrag.dragged >= 0 && GetCapture() == window; }
}  // namespace lrrulerbar
}  // namespace layoutrt

using namespace layoutrt;
using namespace layoutrt::lrrulerbar;

// Multiplies by a 16.16 factor, rounding to the nearest through the added half: 10000 times 1440
// gives 220. The product is formed in 64 bits and limited to the 32-bit range.
std::int32_t RulerFixMul(std::int32_t factor, std::int32_t value) {
  const std::int64_t v = (std::int64_t(factor) * value + 0x8000) >> 16;
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : std::int32_t(v);
}

// The reverse of RulerFixMul, but cutting off the fraction, so a round trip is not exact: 220 at a
// factor of 10000 gives 1441, not 1440. A factor of 0 gives 0.
std::int32_t RulerFixDiv(std::int32_t factor, std::int32_t value) {
  if (factor == 0) return 0;
  const std::int64_t v = std::int64_t(value) * 65536 / factor;
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : std::int32_t(v);
}

LRESULT RulerMessage(HWND window, UINT request, WPARAM wParam, LPARAM lParam) {
  // The class is checked before the window's extra bytes are read, since in a window of another
  // class they would not hold a Ruler.
  if (!window || !IsWindow(window) || QueryClass(window) != kRulerClass) return 0;
  Ruler* r = rulerOf(window);
  if (!r || r->window() != window) return 0;
  switch (request) {
    case kRulerTrack: r->trackPointer(lParam); break;
    case kRulerHideIndicator:
      if (wParam) r->hideIndicator();
      break;
    case kRulerBand:
      if (lParam) r->setBand(*reinterpret_cast<const RECT*>(lParam));
      break;
    case kRulerScroll:
      if (lParam) r->scrollTo(*reinterpret_cast<const LongPoint*>(lParam));
      break;
    case kRulerScale:
      if (lParam) r->setScale(reinterpret_cast<const std::int32_t*>(lParam));
      break;
    case kRulerZero:
      if (lParam) r->setZero(reinterpret_cast<const std::int32_t*>(lParam));
      break;
    default: break;
  }
  // Says that the window is a ruler, not that the request was known or had an effect.
  return 1;
}

const RulerNotify* RulerNotifying() { return gNotifying; }

LRESULT CALLBACK RulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Ruler* r = rulerOf(window);
  switch (message) {
    case WM_CREATE: {
      const bool vertical = (GetWindowLongA(window, GWL_STYLE) & LONG(kVerticalStyle)) != 0;
      auto* made = new (std::nothrow) Ruler(window, vertical);
      // Returning -1 makes the creation of the window fail, so a finished ruler window has its
      // object.
      if (!made) return -1;
      SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(made));
      resetDrag();
      return 0;
    }
    case WM_DESTROY:
      if (dragging(window)) resetDrag();
      delete r;
      SetWindowLongPtrA(window, 0, 0);
      return 0;
    default: break;
  }
  // Messages sent before WM_CREATE or after WM_DESTROY find no object and get the default
  // handling.
  if (!r) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: r->onPaint(); return 0;
    // Erasing is claimed as done because paint fills the background itself.
    case WM_ERASEBKGND: return 1;
    case WM_SYSCOLORCHANGE:
      if (IsWindowVisible(window)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
      if (!r->buttonDown(lParam)) return 0;
      // A press that starts a drag is also its first step, so a new marker appears at once without
      // waiting for a move.
      [[fallthrough]];
    case WM_MOUSEMOVE:
      r->hideIndicator();
      if (dragging(window)) {
        r->dragTo(lParam);
        // Marks the first step as done, so that dragTo now reports kRulerDragging and restores the
        // old ground.
        gDrag.previous = gDrag.dragged;
      }
      return 0;
    case WM_LBUTTONUP:
      if (dragging(window)) r->endDrag(lParam);
      return 0;
    case WM_RBUTTONUP: r->rightButtonUp(lParam); return 0;
    case kRulerUnits: r->setUnits(int(wParam)); return 0;
    case kRulerSetMarkers: return r->setMarkers(int(wParam), reinterpret_cast<const RulerMarker*>(lParam));
    case kRulerInsert: return lParam ? r->insertMarker(*reinterpret_cast<const RulerMarker*>(lParam)) : 0;
    case kRulerDelete:
      if (lParam) r->deleteMarker(*reinterpret_cast<const RulerMarker*>(lParam));
      return 0;
    case kRulerSetNewKind: r->setNewKind(std::uint8_t(wParam & 0xFF)); return 0;
    case kRulerNewKind: return r->newKind();
    case kRulerParts: r->setStripShown(wParam); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

// Releases the images shared by the rulers. The indicator is selected out of its context first,
// because a bitmap still selected into one cannot be deleted. With the handles back at null, a
// later draw loads them again.
void RulerFreeBitmap() {
  if (gIndicatorDC) {
    SelectObject(gIndicatorDC, gIndicatorOld);
    DeleteDC(gIndicatorDC);
    gIndicatorDC = nullptr;
  }
  if (gIndicator) DeleteObject(gIndicator);
  gIndicator = nullptr;
  if (gMarkerList) ImageList_Destroy(gMarkerList);
  gMarkerList = nullptr;
}
