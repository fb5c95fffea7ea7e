// The chart parts' own operations: rectangles, text lines, the attribute resets and the
// defaults of an axis, a text object and the 3-D view.
#include <cmath>
#include <cstring>

#include "engine.h"

void gkResetText(SD_ATTRTEXT* t, const char* face) {
  // Clears bits 0, 1, 2, 5 and 8 and leaves the other style bits as they were.
  t->style &= ~uint32_t(0x127);
  memset(t->face, 0, sizeof t->face);
  // Copying one byte less than the array keeps the last zero of the memset as terminator; a null
  // face leaves an empty name.
  if (face) strncpy(t->face, face, sizeof t->face - 1);
  t->pointSize = 10;
  t->color = 0;
  t->deviceValue = 0;
  t->hsfx = 0;
  t->angle = 0;
}

void gkResetArea(SD_ATTRAREA* a, int colorFlag, uint32_t color) {
  a->pattern = 1;
  a->color = color;
  a->bkColor = colorFlag ? 0xFFFFFF : 0;
  a->borderStyle = 0;
  a->borderWidth = 1;
  a->borderColor = 0;
  a->hsfx = 0;
}

void gkResetLine(SD_ATTRLINE* l, uint32_t color) {
  l->style = 0;
  l->width = 1;
  l->color = color;
}

void Chart_Object::moveTo(int x, int y) {
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  rect = {x, y, x + w, y + h};
}

void Chart_Object::resize(int width, int height) {
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
}

// Half-open test: the left and top edges count as inside, right and bottom do not. It expects
// ordered corners, which orderCorners provides.
int Chart_Object::inside(POINT p) const {
  return shown && p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
}

void Chart_Object::orderCorners() {
  if (rect.right < rect.left) std::swap(rect.left, rect.right);
  if (rect.bottom < rect.top) std::swap(rect.top, rect.bottom);
}

TEXTOBJECT::TEXTOBJECT() {
  setLine1String(nullptr);
  setLine2String(nullptr);
}

// The line pointers stay off the initializer list so that the copy does not share o's buffers,
// which both destructors would then delete.
TEXTOBJECT::TEXTOBJECT(const TEXTOBJECT& o) : Chart_Object(o), text(o.text), textFlags(o.textFlags) {
  textWidth = o.textWidth;
  textHeight = o.textHeight;
  setLine1String(o.line1);
  setLine2String(o.line2);
}

TEXTOBJECT& TEXTOBJECT::operator=(const TEXTOBJECT& o) {
  if (this == &o) return *this;
  shown = o.shown;
  // Bit 0 alone comes from o; the target keeps its other flag bits.
  flags = (flags & ~1u) | (o.flags & 1u);
  rect = o.rect;
  textWidth = o.textWidth;
  textHeight = o.textHeight;
  text = o.text;
  textFlags = o.textFlags;
  setLine1String(o.line1);
  setLine2String(o.line2);
  return *this;
}

TEXTOBJECT::~TEXTOBJECT() {
  delete[] line1;
  delete[] line2;
}

// Allocates the buffer once and reuses it until destruction, so a null or empty p stores an empty
// string and frees nothing. Of 50 characters the first 38 are kept. After a failed allocation the
// pointer stays null, so code that reads a line must allow for that.
void TEXTOBJECT::setLine(char*& buffer, const char* p) {
  if (!buffer) {
    buffer = new (std::nothrow) char[39];
    if (!buffer) return;
  }
  if (p && *p) {
    strncpy(buffer, p, 38);
    buffer[38] = 0;
  } else {
    buffer[0] = 0;
  }
}

void TEXTOBJECT::setLine1String(const char* p) { setLine(line1, p); }
void TEXTOBJECT::setLine2String(const char* p) { setLine(line2, p); }

void TEXTOBJECT::init(const char* l1, const char* face) {
  shown = 1;
  flags |= 1;
  rect = {};
  setLine1String(l1);
  setLine2String(nullptr);
  gkResetText(&text, face);
}

// Takes the size from textWidth and textHeight, where the base version keeps the size of the old
// rectangle.
void TEXTOBJECT::moveTo(int x, int y) { rect = {x, y, x + textWidth, y + textHeight}; }

void VALUEAXIS::init(const char* face) {
  axisRole = 5;
  shown = 1;
  autoScale = 1;
  maxValue = 100.0;
  minValue = 0.0;
  step = 0.0;
  originValue = 0.0;
  unitDivisor = 1.0;
  axisFlags &= ~32u;
  logScale = 0;
  labelMaxChars = 0;
  autoSkip = 1;
  labelLayout = 0;
  labelSkip = 0;
  tickStyle = 5;
  minorTicks = 1;
  majorGrid = 1;
  minorGrid = 1;
  gkResetLine(&tickLine, 0);
  gkResetLine(&gridLine, 0);
  gkResetLine(&minorTickLine, 0);
  gkResetLine(&minorGridLine, 0);
  axisFlags2 &= ~3u;
  axisFlags = (axisFlags | 3u) & ~12u;
  gkResetText(&axisText, face);
  unitsPosition = 0;
  numberFormat = 2;
  rect = {};
}

void VIEW3D::init() {
  angle1 = 0.5235988f;
  angle2 = 1.0471976f;
  w8 = -1000;
  w12 = 5000;
  w16 = 1;
  w152 = 1660;
  w156 = 1000;
  w116 = 300;
  w120 = 200;
  setLightSource(0.19, 0, 0.96);
}

// Stores a unit vector: (0.19, 0, 0.96) has length 0.979 and becomes about (0.194, 0, 0.981). A
// zero vector leaves the previous light in place.
void VIEW3D::setLightSource(double x, double y, double z) {
  double len = std::sqrt(x * x + y * y + z * z);
  if (len > 0) {
    light[0] = x / len;
    light[1] = y / len;
    light[2] = z / len;
  }
}
