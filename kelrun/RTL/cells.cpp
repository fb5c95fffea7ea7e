// The executor's links of the value layer: string constants of the running module and the ring
// of mapped blocks that gives values outside the executor's areas their cells.
#include "kelrun/RTL/cells.h"

#include <algorithm>
#include <cstring>
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/routines.h"

namespace {
kelStringConstSource gConstants = nullptr;
kelAreaMapper gMap = nullptr;
kelAreaUnmapper gUnmap = nullptr;
kelLiveWords gLive = nullptr;
kelAreaRepointer gRepoint = nullptr;

// One area the value layer holds: the block it shows (none once the block is forgotten while a
// live word still names the area), and when it was last used.
struct Mapping {
  const unsigned char* base = nullptr;
  std::uint32_t size = 0;
  std::uint32_t cell = 0;
  std::uint64_t used = 0;
  std::uint32_t span = 0;  // the size of the block shown last, for the cells held into it
};
Mapping gSlots[kelMaxReferenceAreas];
int gCount = 0;  // slots in use, the first gCount
int gLast = 0;   // the slot that answered last
std::uint64_t gClock = 0;
// What a forgotten block's area shows: nothing (every access through it fails).
unsigned char gNothing[1];

int areaOf(std::uint32_t cell) { return int((cell >> 24) & 63); }

void unmapSlot(int i) {
  if (gSlots[i].cell && gUnmap) gUnmap(gSlots[i].cell);
  gSlots[i] = gSlots[--gCount];
  gSlots[gCount] = Mapping{};
  if (gLast >= gCount) gLast = 0;
}

// The areas (by number) that a word in the live part of the executor's stack names: a word
// whose tag byte is one of our areas' and whose offset lies inside the block the area shows (or
// showed, for a forgotten block's area). A number that merely looks like such a cell keeps an
// area a little longer, nothing more.
std::uint64_t heldAreas() {
  if (!gLive) return 0;
  std::uint64_t ours = 0;
  std::uint32_t limit[64] = {};
  for (int i = 0; i < gCount; ++i) {
    const int a = areaOf(gSlots[i].cell);
    ours |= std::uint64_t(1) << a;
    limit[a] = gSlots[i].span;
  }
  const unsigned char* from = nullptr;
  std::size_t bytes = 0;
  gLive(&from, &bytes);
  if (!from || bytes < 4) return 0;
  // Words may lie at any byte offset (frames of odd sizes); the tag is a word's last byte.
  std::uint64_t held = 0;
  for (std::size_t j = 3; j < bytes; ++j) {
    const unsigned b = from[j];
    if ((b & 0xC0u) != 0x40u || !((ours >> (b & 63u)) & 1)) continue;
    std::uint32_t w;
    std::memcpy(&w, from + j - 3, 4);
    if ((w & 0x00FFFFFFu) < limit[b & 63u]) held |= std::uint64_t(1) << (b & 63u);
  }
  return held;
}

bool isHeld(std::uint64_t held, const Mapping& m) { return (held >> areaOf(m.cell)) & 1; }

// Gives slot i the block (in place when the executor can repoint its area).
void showBlock(int i, const unsigned char* b, std::uint32_t size) {
  Mapping& m = gSlots[i];
  if (m.cell && gRepoint && gRepoint(m.cell, const_cast<unsigned char*>(b), size, true)) {
    m.base = b;
    m.size = m.span = size;
    return;
  }
  if (m.cell && gUnmap) gUnmap(m.cell);
  m = Mapping{};
  const std::uint32_t cell = gMap(const_cast<unsigned char*>(b), size, true);
  if (!cell) {
    gSlots[i] = gSlots[--gCount];
    gSlots[gCount] = Mapping{};
    gLast = 0;
    kelValueInternalError(34818, __FILE__, __LINE__);
  }
  m = Mapping{b, size, cell, 0, size};
}

// A slot for a new block: a fresh one while fewer than kelReferenceAreas are held; else the
// least recently used one that no live word names (giving back the extra areas that were taken
// while every mapping was held); else another area.
int freeSlot() {
  if (gCount < kelReferenceAreas) return gCount++;
  const std::uint64_t held = heldAreas();
  int victim = -1;
  for (int i = 0; i < gCount; ++i)
    if (!isHeld(held, gSlots[i]) && (victim < 0 || gSlots[i].used < gSlots[victim].used)) victim = i;
  if (victim < 0) {
    if (gCount == kelMaxReferenceAreas) kelValueInternalError(34818, __FILE__, __LINE__);
    return gCount++;
  }
  for (int i = gCount - 1; i >= 0 && gCount > kelReferenceAreas; --i) {
    if (i == victim || isHeld(held, gSlots[i])) continue;
    if (victim == gCount - 1) victim = i;  // the last slot moves into i's place
    unmapSlot(i);
  }
  return victim;
}
}  // namespace

void kelSetStringConstSource(kelStringConstSource source) { gConstants = source; }

const char* kelStringConstText(std::uint32_t id) {
  const char* text = id && gConstants ? gConstants(id) : nullptr;
  if (!text) kelValueInternalError(34818, __FILE__, __LINE__);
  return text;
}

int kelLoadStringConst(std::uint32_t id, char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = '\0';
  if (!buffer || size <= 0) kelValueInternalError(34818, __FILE__, __LINE__);
  const char* text = kelStringConstText(id);
  const std::size_t k = std::min(std::strlen(text), std::size_t(size - 1));
  std::memcpy(buffer, text, k);
  buffer[k] = 0;
  return 1;
}

void kelSetAreaMapper(kelAreaMapper map, kelAreaUnmapper unmap) {
  while (gCount) unmapSlot(gCount - 1);
  gMap = map;
  gUnmap = unmap;
}

void kelSetCellKeeper(kelLiveWords live, kelAreaRepointer repoint) {
  gLive = live;
  gRepoint = repoint;
}

std::uint32_t kelReferenceCell(void* base, std::uint32_t size, const void* at) {
  const auto* b = static_cast<const unsigned char*>(base);
  const auto* p = static_cast<const unsigned char*>(at);
  if (!b || p < b || p >= b + size) kelValueInternalError(34818, __FILE__, __LINE__);
  const std::uint64_t now = ++gClock;
  if (gLast < gCount && gSlots[gLast].base == b && gSlots[gLast].size >= size) {
    gSlots[gLast].used = now;
    return gSlots[gLast].cell + std::uint32_t(p - b);
  }
  for (int i = 0; i < gCount; ++i)
    if (gSlots[i].base == b && gSlots[i].size >= size) {
      gSlots[i].used = now;
      gLast = i;
      return gSlots[i].cell + std::uint32_t(p - b);
    }
  if (!gMap) {
    kelScriptError e{kelMsgClass, kelErrNotAvailableYet};
    e.text = "A reference to an element outside the executor";
    kelRaise(e);
  }
  const int i = freeSlot();
  showBlock(i, b, size);
  gSlots[i].used = now;
  gLast = i;
  return gSlots[i].cell + std::uint32_t(p - b);
}

void kelForgetReferenceCells(const void* p, std::size_t size) {
  const auto* q = static_cast<const unsigned char*>(p);
  auto inside = [&](const Mapping& m) { return m.base && m.base >= q && m.base < q + size; };
  int found = 0;
  for (int i = 0; i < gCount; ++i) found += inside(gSlots[i]);
  if (!found) return;
  const std::uint64_t held = gRepoint ? heldAreas() : 0;
  for (int i = gCount - 1; i >= 0; --i) {
    Mapping& m = gSlots[i];
    if (!inside(m)) continue;
    if (isHeld(held, m) && gRepoint(m.cell, gNothing, 0, false)) {
      m.base = nullptr;
      m.size = 0;
      m.used = 0;
    } else {
      unmapSlot(i);
    }
  }
}

int kelReferenceAreasInUse() { return gCount; }
