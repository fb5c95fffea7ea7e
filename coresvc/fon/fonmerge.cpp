// Merge records: what all fonts of a selection share, under ids with bit 15 set, so that the
// font boxes show one font and applying the record changes only what the user changed; and
// the fonts of a rich-text font table.
#include <cstring>
#include "coresvc/fastmem.h"
#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "fonint.h"

namespace coresvc::fon {

// An existing table is kept. Without memory the table stays null, which NewRecord and MergeRecord
// answer with 23.
void MakeMergeTable() {
  State& s = S();
  if (!s.merges) s.merges = static_cast<FontMergeRec**>(fastmalloc(sizeof(FontMergeRec*) * kMergeSlots));
}

// Ends all merge ids at once, so callers must not hold on to one. The loop starts at 1 because
// slot 0 holds no record.
void FreeMergeTable() {
  State& s = S();
  if (!s.merges) return;
  for (int i = 1; i < kMergeSlots; ++i) fastfree(s.merges[i]);
  fastfree(s.merges);
  s.merges = nullptr;
}

// Checks the slot but not bit 15, so callers test IsMerge first. It answers 25 for a null result
// pointer, 23 without a table, 24 for a slot outside 1 to 255 and 26 for an empty slot.
int MergeRecord(FontId id, FontMergeRec** record) {
  State& s = S();
  if (!record) return 25;
  *record = nullptr;
  if (!s.merges) return 23;
  int n = id & 0x7FFF;
  if (n == 0 || n >= kMergeSlots) return 24;
  if (!s.merges[n]) return 26;
  *record = s.merges[n];
  return 0;
}

namespace {

// A new record in the first free slot: 12 when all 255 are taken, 2 without memory.
int NewRecord(FontId* id, FontMergeRec** record) {
  State& s = S();
  if (!s.merges) return 23;
  for (int n = 1; n < kMergeSlots; ++n) {
    if (s.merges[n]) continue;
    auto* made = static_cast<FontMergeRec*>(fastmalloc(sizeof(FontMergeRec)));
    if (!made) return 2;
    s.merges[n] = made;
    *id = FontId(0x8000 | n);
    *record = made;
    return 0;
  }
  return 12;
}

}  // namespace

}  // namespace coresvc::fon

using namespace coresvc::fon;

// Called once per font of a selection that starts at 0: the first font becomes the selection
// itself, the second turns it into a merge record, and later ones narrow that record. Code 11
// blames the selection, 1 the font. The record lives until fonDestroyMerge or the end of the
// table.
SRVAPI int fonMerge(FontId* selection, FontId font) {
  if (!selection) return 25;
  if (font == 0) font = fonGetDefaultFont(S().designContext);
  if (*selection == 0) {
    *selection = font;
    return 0;
  }
  FontId sel = *selection;
  if (!IsMerge(sel) && IsMerge(font)) return 11;
  if (IsMerge(font)) return 1;  // two merge records: no font of the selection to add
  FontEntry* a = Entry(font);
  if (!a) return 1;
  const FontRec& ar = a->record;
  if (!IsMerge(sel)) {
    FontEntry* se = Entry(sel);
    if (!se) return 11;
    FontRec sr = se->record;
    FontId id = 0;
    FontMergeRec* m = nullptr;
    if (int rc = NewRecord(&id, &m)) return rc;
    *m = FontMergeRec{};
    // The record holds whole points where catalog fonts hold twips; 0 stands for sizes that
    // differ.
    m->size = WORD(sr.size == ar.size ? ar.size / 20 : 0);
    if (std::strncmp(sr.faceName, ar.faceName, sizeof(sr.faceName)) == 0)
      lstrcpynA(m->faceName, ar.faceName, sizeof(m->faceName));
    // Attributes 6 and 2 differ in bit 4, so the high byte becomes 0xFB and the low byte 2,
    // together 0xFB02.
    m->attributes = WORD((~(sr.attributes ^ ar.attributes) & 0xFF) << 8 | (sr.attributes & ar.attributes));
    m->charSet = sr.charSet == ar.charSet ? ar.charSet : 0;
    *selection = id;
    return 0;
  }
  FontMergeRec* m = nullptr;
  if (int rc = MergeRecord(sel, &m)) return rc == 24 ? 11 : rc;
  // A face name once cleared stays empty, whatever fonts follow. The face pointer goes with it, as
  // fonApply reads pitch and type through it.
  if (m->faceName[0] && std::strncmp(m->faceName, ar.faceName, sizeof(m->faceName)) != 0) {
    m->face = nullptr;
    m->faceName[0] = 0;
  }
  if (m->size != WORD(ar.size / 20)) m->size = 0;
  if (m->charSet != ar.charSet) m->charSet = 0;
  unsigned w = m->attributes;
  if (w & FONATTR_BOLDITALIC) w |= FONATTR_BOLD | FONATTR_ITALIC;
  unsigned low = w & ar.attributes & 0xFF;
  // A bit stays agreed only if it was so before and the new font matches the record. Adding a font
  // with attributes 0 to 0xFB02 gives 0xF900.
  unsigned high = (w >> 8) & ~((w ^ ar.attributes) & 0xFF) & 0xFF;
  // A bold-italic mark beside bold and italic says nothing more: bold and italic stay.
  if ((low & 0x86) == 0x86) low = FONATTR_BOLD | FONATTR_ITALIC;
  m->attributes = WORD(high << 8 | low);
  return 0;
}

// Turns a merge record, perhaps changed by the fonPut functions, back into a catalog font based on
// *font. An empty face name or a size of 0 leaves that property of the font alone. An ordinary id
// given as merge simply replaces the font.
SRVAPI int fonApply(FontId* font, FontId merge) {
  if (!font) return 25;
  State& s = S();
  if (*font == 0) *font = fonGetDefaultFont(s.designContext);
  if (merge == 0) return 0;
  if (!IsMerge(merge)) {
    if (!Entry(merge)) return 11;
    *font = merge;
    return 0;
  }
  FontEntry* f = Entry(*font);
  if (!f) return 1;
  FontMergeRec* m = nullptr;
  if (int rc = MergeRecord(merge, &m)) return rc;
  FontRec r = f->record;
  if (m->faceName[0]) {
    lstrcpynA(r.faceName, m->faceName, sizeof(r.faceName));
    // The face is set when fonPutFaceName chose it; its pitch and type must follow the new name.
    if (m->face) {
      r.pitchAndFamily = m->face->log.lfPitchAndFamily;
      r.fontType = BYTE(m->face->fontType);
    }
  }
  if (m->size != 0) r.size = SHORT(m->size * 20);
  r.charSet = BYTE(m->charSet);
  if (unsigned c = m->attributes) {
    unsigned d = r.attributes;
    if ((c & 7) != 0 && (c & 7) != (d & 7))
      r.attributes = BYTE((d & ~7u) | (c & 7));
    else
      r.attributes = BYTE((d & 7) | (c & 0xF8));
    // The weight follows the bold bit, with 500 as the border, so that the two do not contradict
    // each other.
    if (r.weight <= 500 && (r.attributes & FONATTR_BOLD)) r.weight = FW_BOLD;
    if (r.weight > 500 && !(r.attributes & FONATTR_BOLD)) r.weight = FW_NORMAL;
  }
  if (DWORD id = catSearch(&s.catalog, &r))
    *font = FontId(id);
  else
    *font = fonPutCatFont(nullptr, &r);
  return 0;
}

// Accepts ids that are not merge ids without doing anything. The slot is free for NewRecord
// afterwards, so the old id may soon name another selection's record.
SRVAPI int fonDestroyMerge(FontId merge) {
  State& s = S();
  int n = merge & 0x7FFF;
  if (!IsMerge(merge) || !s.merges || n == 0 || n >= kMergeSlots) return 0;
  fastfree(s.merges[n]);
  s.merges[n] = nullptr;
  return 0;
}

SRVAPI int fonPutRTFFont(HWND, const char* face, SHORT twips, BYTE attributes, BYTE pitchAndFamily, BYTE charSet,
                         FontId* id) {
  FontRec r{};
  lstrcpynA(r.faceName, face ? face : "", sizeof(r.faceName));
  r.size = twips;
  r.attributes = attributes;
  r.pitchAndFamily = pitchAndFamily;
  r.charSet = charSet;
  // A bold-italic mark counts as bold here too.
  r.weight = (attributes & (FONATTR_BOLD | FONATTR_BOLDITALIC)) ? FW_BOLD : FW_NORMAL;
  FontId made = fonPutCatFont(nullptr, &r);
  if (id) *id = made;
  if (made == 0) {
    LogErrorStack(AppGetInfo(), FONERR_UNKNOWN, 1);
    return FONERR_UNKNOWN;
  }
  return 0;
}
