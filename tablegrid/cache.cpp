// The process-wide caches of solid brushes and pens by colour: at most ten of each; a
// flush deletes what no drawing context holds and keeps the rest until it is let go.
#include <vector>

#include "tgview.h"

namespace tablegrid {

namespace {

constexpr size_t kMaxSlots = 10;

struct BrushSlot {
  DWORD key;
  HBRUSH brush;
};
struct PenSlot {
  DWORD key;
  int style;
  HPEN pen;
};

std::vector<BrushSlot> gBrushes;
std::vector<PenSlot> gPens;
// Objects a flush could not delete because a drawing context still held them.
std::vector<HGDIOBJ> gHeld;

void DeleteOrHold(HGDIOBJ object) {
  if (object && !DeleteObject(object)) gHeld.push_back(object);
}

void RetryHeld() {
  std::vector<HGDIOBJ> still;
  for (HGDIOBJ o : gHeld)
    if (!DeleteObject(o)) still.push_back(o);
  gHeld.swap(still);
}

}  // namespace

HBRUSH GetCachedBrush(DWORD key) {
  for (const BrushSlot& s : gBrushes)
    if (s.key == key) return s.brush;
  if (gBrushes.size() + 1 > kMaxSlots) FlushBrushCache();
  HBRUSH b = CreateSolidBrush(ResolveColor(key));
  gBrushes.push_back({key, b});
  return b;
}

HPEN GetCachedPen(DWORD key, int style) {
  for (const PenSlot& s : gPens)
    if (s.key == key && s.style == style) return s.pen;
  if (gPens.size() + 1 > kMaxSlots) FlushPenCache();
  HPEN p = CreatePen(style, 1, ResolveColor(key));
  gPens.push_back({key, style, p});
  return p;
}

void FlushBrushCache() {
  RetryHeld();
  for (const BrushSlot& s : gBrushes) DeleteOrHold(s.brush);
  gBrushes.clear();
  gBrushes.shrink_to_fit();
}

void FlushPenCache() {
  RetryHeld();
  for (const PenSlot& s : gPens) DeleteOrHold(s.pen);
  gPens.clear();
  gPens.shrink_to_fit();
}

int CachedBrushCount() { return int(gBrushes.size()); }

}  // namespace tablegrid
