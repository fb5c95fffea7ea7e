// The report band: its record (kind, pair, grouping, sort list), its records in documents, its
// copy, its properties and their checks, the band labels and how bands are stacked.
#include "layoutrt/band.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "coresvc/biostream.h"
#include "coresvc/fmttyped.h"
#include "coresvc/tablelink.h"
#include "coresvc/dbsvc.h"
#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "layoutrt/data.h"
#include "layoutrt/datadefine.h"
#include "layoutrt/fieldedit.h"
#include "objsvc/props.h"
#include "shapeops.h"
#include "designcalls.h"
#include "layoutrt/menurequest.h"

namespace layoutrt {
namespace lrband {
// Tags of the records a band writes after its placed part; readBandRecord and bandSave must agree
// on them and on the body layout behind each, since stored documents are read back by these
// numbers.
constexpr std::uint16_t kTagBand = 6, kTagGroup = 7, kTagRange = 8, kTagSort = 47, kTagCount = 61;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr std::uint32_t kAt = std::uint32_t(offsetof(ReportBand, bandFlags));
constexpr std::uint32_t kLayout = std::uint32_t(offsetof(UIObject, layoutFlags));
// The band's own list, in order; the flag properties are read and written on their bits.
PRpropEntry gProperties[] = {
    {137, 0, nullptr, 0x23},
    {69, kAt, nullptr, 0x323},
    {72, kAt, nullptr, 0x323},
    {73, kAt, nullptr, 0x123},
    {74, kAt, nullptr, 0x123},
    {56, kLayout, nullptr, 0x323},
    {181, kLayout, nullptr, 0x323},
    {184, 0, nullptr, 0x23},
    {235, 0, nullptr, 0x23},
    {236, 0, nullptr, 0x23},
    {234, 0, nullptr, 0x23},
    {256, kAt, nullptr, 0x323},
    {257, 0, nullptr, 0x21},
    {284, 0, nullptr, 0x23},
};
#pragma GCC diagnostic pop
// The choice lists of the table rows; setupBand hangs them on by row index. The row with id -1
// ends a list.
PRchoiceRow gSortChoices[] = {{4870, 0, 0x1, 0, nullptr, nullptr}, {4871, 2, 0x1, 0, nullptr, nullptr},
                              {-1, 0, 0, 0, nullptr, nullptr}};
PRchoiceRow gHeadingChoices[] = {{4865, 0, 0x1, 0, nullptr, nullptr}, {4866, 4, 0x1, 0, nullptr, nullptr},
                                 {-1, 0, 0, 0, nullptr, nullptr}};
// The DefineGroup menu's "..." row: its callbacks do nothing in this edition.
PRchoiceRow gDefineChoices[] = {{4821, 0, 0x1, 0, nullptr, nullptr}, {-1, 0, 0, 0, nullptr, nullptr}};

ReportBand* asBand(UIObject* o) { return static_cast<ReportBand*>(o); }
UIManager* reportOf(const UIObject* o) { return shapeForm(o); }
FormMgr* recordOf(const UIObject* o) { return FMrecord(reportOf(o)); }
bool inDesign(const UIObject* o) {
  const FormMgr* f = recordOf(o);
  return f && (f->documentFlags & kFMDocDesign);
}
bool labelsShown(const UIManager* m) {
  const FormMgr* f = FMrecord(const_cast<UIManager*>(m));
  return f && (f->documentFlags & kFMDocBandLabels);
}
TableLink* masterOf(const UIObject* o) {
  const FormMgr* f = recordOf(o);
  return f ? f->dataModel : nullptr;
}
ReportBand* partnerOf(ReportBand* b) {
  return b->partnerBand ? asBand(b->partnerBand) : nullptr;
}
// Tests the class key and accepts null, so the walks over a report's children can skip objects
// that are not bands, and bandResolve can check an object taken from the id table before it is
// cast.
bool isBand(const UIObject* o) { return o && o->cls && o->cls->key == kFMTypeBand; }

// Documents whose bands are being moved by the band module itself: their bands' new bounds do
// not restack the report again.
std::vector<const UIManager*>& stacking() {
  // One entry for each StackGuard alive, so the same document may stand here more than once when
  // guards nest.
  static std::vector<const UIManager*> v;
  return v;
}
bool isStacking(const UIManager* m) { return std::find(stacking().begin(), stacking().end(), m) != stacking().end(); }
struct StackGuard {
  const UIManager* m;
  explicit StackGuard(const UIManager* document) : m(document) { stacking().push_back(m); }
  ~StackGuard() {
    // Takes out one entry only: with nested guards on the same document it stays marked until the
    // outermost guard ends, and bandBoundsChanged keeps quiet for that whole time.
    auto it = std::find(stacking().begin(), stacking().end(), m);
    if (it != stacking().end()) stacking().erase(it);
  }
};

// The label text is a cache that BandLabel fills on demand with strdup, hence free. Code that
// changes the kind, range, field, table or record count a label is made from has to call this, or
// the band goes on showing the old text.
void dropLabel(ReportBand* b) {
  std::free(b->labelText);
  b->labelText = nullptr;
}
void refresh(UIObject* o) { UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0); }
void markChanged(UIObject* o) {
  if (UIManager* m = reportOf(o)) FMsetModified(m, 1);
}
// Runs a change on the band and its partner (once for the record band).
template <typename F>
void bothHalves(ReportBand* b, F&& f) {
  // The partner is looked up after the first call, so f must leave the pairing alone. Settings
  // shared by a header and its footer go through here to keep the two halves alike.
  f(b);
  if (ReportBand* p = partnerOf(b); p && p != b) f(p);
}

// Reads low byte first, whatever the machine: bytes 0x34 0x12 give 0x1234. Past the end of the
// body it answers 0 instead of reading on, so callers may ask before they have checked the size.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at) {
  return at + 2 <= b.size() ? std::uint16_t(b[at] | b[at + 1] << 8) : 0;
}
// Appends the low 16 bits, low byte first, as get16 reads them; higher bits are dropped.
void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(std::uint8_t(x));
  v.push_back(std::uint8_t(x >> 8));
}

// Runs the base creation, then gives the band's own fields their empty state. The pointers must be
// null from the start: bandDestroy deletes the sort list and frees the label without asking
// whether they were ever set.
UIObject* bandCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  ReportBand* b = asBand(o);
  // The creation bits go into the saved state word: the mode bits' 0x40 would read as an object
  // being taken apart.
  b->windowState |= 0x840;
  o->layoutFlags |= (kFOPinHorizontal | kFOFitWidth | kFOFitHeight | kFOBreakable | kFOShrinkable);
  b->scrollFlags &= ~(kUICScrollsH | kUICBarShownH);
  b->partnerBand = nullptr;
  b->bandFlags = b->dragMark = b->bandKind = b->rangeKind = b->groupField = 0;
  b->groupTable = nullptr;
  b->sortList = nullptr;
  std::memset(b->rangeValue, 0, sizeof b->rangeValue);
  b->labelText = nullptr;
  b->recordCount = 0;
  b->groupTableNumber = 0;
  b->partnerId = 0;
  return o;
}

// Whether the partner goes too is decided first, while both links still stand; then the links are
// cut, the partner is destroyed, the band's own memory is released, and the base step comes last
// because the object may not be touched after it.
int bandDestroy(UIObject* o) {
  ReportBand* b = asBand(o);
  UIManager* m = reportOf(o);
  const FormMgr* f = FMrecord(m);
  ReportBand* p = partnerOf(b);
  // A band removed in design takes its partner with it, unless the report itself goes.
  const bool takesPartner = b->bandKind != kBandRecord && p && p != b && p->partnerBand == o && f &&
                            (f->documentFlags & kFMDocDesign) && !(m->managerFlags & kUIMgrDestroyed) &&
                            !(o->modeBits & 0x60) && !(m->deferral & kUIDefDestroy);
  // The partner's link back is cleared before UIOdestroy is called on it. Its own bandDestroy then
  // finds no partner and does not come back to destroy this band a second time.
  if (p && p != b && p->partnerBand == o) p->partnerBand = nullptr;
  b->partnerBand = nullptr;
  if (takesPartner) {
    refresh(p);
    dropLabel(p);
    // The partner leaves its container before it is destroyed, so the report's child list holds no
    // pointer to a dead band.
    if (p->container) UICremoveObject(p->container, p);
    UIOdestroy(p);
  }
  delete b->sortList;
  b->sortList = nullptr;
  dropLabel(b);
  return baseOp<UIOdestroyOp>(kSlotDestroy)(o);
}

// Takes one tagged record into the band. A body too short for its tag is passed over and leaves
// the fields as they were; only the sort list reports trouble, through error, because the reader's
// callback has no answer of its own.
void readBandRecord(ReportBand* b, std::uint16_t tag, std::span<const std::uint8_t> body, int* error) {
  switch (tag) {
    case kTagBand:
      if (body.size() < 6) return;
      b->partnerId = get16(body, 0);
      b->bandFlags = get16(body, 2);
      b->bandKind = body[4];
      b->rangeKind = body[5];
      return;
    case kTagGroup:
      if (body.size() < 3) return;
      // A stored table number of 0 is taken as 1, so a band with a group record always has a
      // number for bandResolve to look up.
      b->groupTableNumber = body[0] ? body[0] : 1;
      b->groupField = get16(body, 1);
      return;
    case kTagSort: {
      // The count must describe the record exactly: a list that claims more or fewer entries
      // than its record holds is refused rather than read in part.
      const std::uint16_t count = get16(body, 0);
      // Two entries, for example, need 2 + 6 * 2 = 14 bytes. A body of less than two bytes gives
      // count 0 from get16 and is refused by the size test.
      if (body.size() < 2 || body.size() != 2 + 6 * std::size_t(count)) {
        *error = kFMBadFile;
        return;
      }
      auto* list = new (std::nothrow) BandSortList;
      if (!list) {
        *error = 33025;
        return;
      }
      for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t at = 2 + 6 * std::size_t(i);
        BandSortEntry e;
        e.linkNumber = body[at];
        e.direction = body[at + 1];
        e.fieldNumber = get16(body, at + 2);
        e.valueType = get16(body, at + 4);
        list->entries.push_back(e);
      }
      // A second sort record replaces the list of an earlier one; the new list is complete before
      // the old one goes.
      delete b->sortList;
      b->sortList = list;
      return;
    }
    case kTagCount:
      if (body.size() < 4) return;
      std::memcpy(&b->recordCount, body.data(), 4);
      return;
    case kTagRange:
      if (body.size() < 8) return;
      std::memcpy(b->rangeValue, body.data(), 8);
      return;
    default: return;  // unknown records are skipped
  }
}

// Works in phase 1 only: first the placed part, then the band's tagged records in the order the
// stream gives them, then corrections for older class versions. Partner and tables are still
// numbers afterwards; bandResolve turns them into pointers.
int bandLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  ReportBand* b = asBand(o);
  int error = 0;
  if (int rc = readClassRecords(s, [&](std::uint16_t tag, std::span<const std::uint8_t> body) {
        readBandRecord(b, tag, body, &error);
      }))
    return rc;
  // Set aside by readBandRecord while the records were being read, and judged only now.
  if (error) return error;
  o->modeBits &= ~kUIMNotStored;
  if (b->bandKind == kBandPage || b->bandKind == kBandReport) return 0;
  const int version = FMgetLoadVersion(kFMTypeBand);
  // The flag is cleared for bands of class version 1, whatever their record held.
  if (version == 1) b->bandFlags &= ~kBandStartPages;
  if (b->bandKind == kBandRecord && version <= 2) {
    // Up to version 2 the record count of the record band is taken from its range value. There 0
    // and 1 both become a count of 0, while a 5 becomes a recordCount of 5.
    const std::int32_t v = BandRangeLong(b);
    b->recordCount = v == 0 || v == 1 ? 0 : v;
  }
  return 0;
}

// Second half of loading, run once the objects exist: partner id, group table number and sort link
// numbers are exchanged for pointers, and the numbers are zeroed so that nothing takes them for
// current later.
int bandResolve(UIObject* o, UIObject* const* table, std::uint32_t count) {
  int rc = resolvePlacedPart(o, table, count);
  ReportBand* b = asBand(o);
  // The partner is named by its id until every object of the document is read.
  const std::uint32_t id = b->partnerId;
  b->partnerId = 0;
  if (id) {
    // Ids count from 1, so id 3 is table[2] and 0 means no partner. An id beyond the table leaves
    // the band unpaired and makes the load answer kFMBadFile, unless an earlier error is already
    // being returned; an object that is no band is dropped without an error.
    b->partnerBand = id <= count ? table[id - 1] : nullptr;
    if (b->partnerBand && !isBand(b->partnerBand)) b->partnerBand = nullptr;
    if (id > count) rc = rc ? rc : kFMBadFile;
  }
  UIManager* m = reportOf(o);
  // Only bands other than the record band get a group table, and only the record band has its sort
  // links looked up, as bandSave and bandClone also divide it.
  if (b->bandKind != kBandRecord) {
    if (b->groupTableNumber) b->groupTable = m ? FMtableFromID(m, b->groupTableNumber) : nullptr;
  } else if (b->sortList) {
    for (BandSortEntry& e : b->sortList->entries) {
      e.link = m && e.linkNumber ? FMtableFromID(m, e.linkNumber) : nullptr;
      e.linkNumber = 0;
    }
  }
  b->groupTableNumber = 0;
  return rc;
}

// A link is stored as one byte, with 0 for none; bandResolve turns a 0 in a sort entry back into a
// null link.
std::uint8_t linkNumber(const TableLink* link) { return link ? std::uint8_t(link->linkId) : 0; }

// The placed part is written in whatever phase is asked for, the band's records in phase 1 alone.
// Pointers go out as ids and link numbers. The band record comes first, the range value is written
// for bands of any kind, and the end marker closes the list.
int bandSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  ReportBand* b = asBand(o);
  std::vector<std::uint8_t> head;
  put16(head, b->partnerBand ? UIOid(b->partnerBand, 0) : 0);
  put16(head, b->bandFlags & 0xFFFF);
  head.push_back(std::uint8_t(b->bandKind));
  head.push_back(std::uint8_t(b->rangeKind));
  if (int rc = writeClassRecord(s, kTagBand, head.data(), head.size())) return rc;
  auto writeCount = [&]() {
    std::uint8_t n[4];
    std::memcpy(n, &b->recordCount, 4);
    return writeClassRecord(s, kTagCount, n, 4);
  };
  // A records group has no table (BandMakeRecordsGroup clears it), so it writes no group record
  // and loads again with a null table.
  if (b->bandKind == kBandGroup && b->groupTable) {
    std::vector<std::uint8_t> group{linkNumber(b->groupTable)};
    put16(group, b->groupField);
    if (int rc = writeClassRecord(s, kTagGroup, group.data(), group.size())) return rc;
    if (b->bandFlags & kBandDrillDown)
      if (int rc = writeCount()) return rc;
  } else if (b->bandKind == kBandRecord) {
    if (b->sortList && !b->sortList->entries.empty()) {
      std::vector<std::uint8_t> sort;
      // The count is a 16-bit field, so entries beyond 65535 are left out. The count and the loop
      // use the same limited number, because the loader refuses a list whose size does not match
      // its count.
      const std::size_t count = std::min<std::size_t>(b->sortList->entries.size(), 0xFFFF);
      put16(sort, std::uint32_t(count));
      for (std::size_t i = 0; i < count; ++i) {
        const BandSortEntry& e = b->sortList->entries[i];
        sort.push_back(linkNumber(e.link));
        // Any nonzero direction is stored as 1.
        sort.push_back(e.direction ? 1 : 0);
        put16(sort, e.fieldNumber);
        put16(sort, e.valueType);
      }
      if (int rc = writeClassRecord(s, kTagSort, sort.data(), sort.size())) return rc;
    }
    if (int rc = writeCount()) return rc;
  }
  if (int rc = writeClassRecord(s, kTagRange, b->rangeValue, 8)) return rc;
  return FOBtagEndOfRecord(s);
}

UIObject* bandClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  // The copy does not grow around its children while they are copied into it.
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  ReportBand* a = asBand(o);
  ReportBand* b = asBand(copy);
  // The plain values are taken over as they are; everything that is owned or linked is set
  // separately below.
  b->bandFlags = a->bandFlags;
  b->dragMark = a->dragMark;
  b->bandKind = a->bandKind;
  b->rangeKind = a->rangeKind;
  b->groupField = a->groupField;
  std::memcpy(b->rangeValue, a->rangeValue, 8);
  b->recordCount = a->recordCount;
  // A copy starts unpaired: pointing at the original's partner would let the copy's destruction or
  // a change to both halves reach a band of another pair. Whoever copies both halves has to join
  // the copies, as BandPair does.
  b->partnerBand = nullptr;
  b->partnerId = 0;
  b->groupTableNumber = 0;
  // The label and the sort list belong to one band, which releases them in bandDestroy, so the
  // pointers must not be shared. The label is made anew when first asked for.
  b->labelText = nullptr;
  b->sortList = nullptr;
  b->groupTable = nullptr;
  if (a->bandKind != kBandRecord) {
    // The table link is shared, not copied; a band never releases it.
    b->groupTable = a->groupTable;
  } else if (a->sortList && inDesign(o) && !(flags & 0x20)) {
    // The sort list is duplicated entry by entry, so either band can change or delete its own.
    // Outside design, or with flag 0x20, the copy has none.
    b->sortList = new (std::nothrow) BandSortList(*a->sortList);  // none when memory fails
  }
  return copy;
}

// The label strips of a band in design: a grey strip at the top of a header half and of the
// record band, and at the bottom of a footer half and of the record band, naming the band (its
// label and "Header", "Band" or "Footer"). A bottom strip closes the band above it, not the one
// that follows: a small arrow before its name points up into the band it names.
void drawLabelStrips(UIManager* m, ReportBand* b, const LongRect* area) {
  std::int32_t top = 0, bottom = 0;
  BandLabelStrips(b, &top, &bottom);
  // A band without strips is left before any drawing object is made.
  if (!top && !bottom) return;
  LongRect r{};
  GlobalObjectBounds(b, &r);
  char text[160] = {};
  BandStripText(b, text, sizeof text);
  const HDC dc = m->dc;
  const int saved = SaveDC(dc);
  HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  HBRUSH ink = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
  auto strip = [&](std::int32_t from, std::int32_t to, bool closing) {
    LongRect s{r.left, from, r.right, to};
    // Strips wholly outside the area to be painted are skipped; one that merely touches its edge
    // counts as outside. A null area means draw everything.
    if (area && (s.bottom <= area->top || s.top >= area->bottom)) return;
    RECT px = pixelRectOf(m, s);
    FillRect(dc, &px, face);
    RECT words = px;
    if (closing) {
      // The arrow is as high as the strip less 6 pixels, but at least 4. In a strip 16 pixels high
      // h is 10: the triangle runs from left + 3 to left + 13, is centred vertically, and the text
      // begins at left + 14.
      const int h = std::max(4, int(px.bottom - px.top) - 6);
      const int x = int(px.left) + 3, y = int(px.top + px.bottom) / 2 + h / 2;
      POINT up[3] = {{x, y}, {x + h, y}, {x + h / 2, y - h}};
      // Without a pen the triangle is filled but not outlined. The earlier brush and pen are
      // selected back at once, since ink must not be selected in the device context when it is
      // deleted below.
      HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
      HGDIOBJ brush = SelectObject(dc, ink);
      Polygon(dc, up, 3);
      SelectObject(dc, brush);
      SelectObject(dc, pen);
      words.left += h + 4;
    }
    DrawTextA(dc, text, -1, &words, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  };
  if (top) strip(r.top, r.top + top, false);
  if (bottom) strip(r.bottom - bottom, r.bottom, true);
  DeleteObject(ink);
  DeleteObject(face);
  // Clean-up runs in reverse: the font goes back by hand, then RestoreDC returns the text colour
  // and background mode to what SaveDC found.
  SelectObject(dc, font);
  RestoreDC(dc, saved);
}

void bandDraw(UIObject* o, const LongRect* area) {
  // In design the label strips and then the grid go under the band's objects; a band inside
  // another has them from the outer one. The children draw themselves.
  UIManager* m = reportOf(o);
  const FormMgr* f = FMrecord(m);
  // False without a form record or a device context, and for a band lying in another band, so
  // strips and grid are painted once by the outermost band.
  const bool own = f && m->dc && !(o->container && FMasBand(o->container));
  if (own && (f->documentFlags & kFMDocDesign) && !(m->managerFlags & kUIMgrPrinter))
    drawLabelStrips(m, asBand(o), area);
  if (own) drawDesignGrid(m, f, o, area);
  // The base step comes last, so what it draws for the band lies over the strips and the grid.
  baseOp<UIOdrawOp>(kSlotDraw)(o, area);
}

void bandBoundsChanged(UIObject* o, const LongRect* previous) {
  baseOp<UIOboundsChangedOp>(kSlotBoundsChanged)(o, previous);
  UIManager* m = reportOf(o);
  // When a band directly in the report changes size, the bands under it must move, so the report
  // is restacked. The stacking test stops the recursion, because BandRelayout sets bounds itself;
  // while loading, the other bands may not have their places yet.
  if (m && !isStacking(m) && !(o->modeBits & kUIMLoading) && o->container == m) BandRelayout(m);
}


// ---- Properties ------------------------------------------------------------------------------
bool boolIn(const void* v) {
  // Boolean property values are two bytes; a null pointer counts as off.
  std::uint16_t x = 0;
  if (v) std::memcpy(&x, v, 2);
  return x != 0;
}
void boolOut(void* v, bool on) {
  const std::uint16_t x = on ? 1 : 0;
  std::memcpy(v, &x, 2);
}
void setBothFlag(ReportBand* b, std::uint32_t bit, bool on) {
  bothHalves(b, [&](ReportBand* h) { h->bandFlags = on ? (h->bandFlags | bit) : (h->bandFlags & ~bit); });
}

int bandPut(UIObject* o, std::uint32_t code, void* value);
int bandGet(UIObject* o, std::uint32_t code, void* value);
// Placement properties a band has none of: Scroll, the pins and fits, Invisible, Conditional,
// ContainObjects, SizeToFit.
bool refusedByBand(std::uint32_t id) {
  switch (id) {
    case 33:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 66:
    case 127:
    case 139: return true;
    default: return false;
  }
}

// Handles the properties the band sets by its own rules. The answer steers bandPut: -1 passes the
// property on to the base operation, which writes the flag bits through the property table; 0
// means done and the document is marked changed; any other code is the refusal given to the
// caller.
int putOwn(ReportBand* b, std::uint32_t id, void* value) {
  const bool design = inDesign(b);
  const bool group = b->bandKind == kBandGroup;
  switch (id) {
    case kPRidPosition:
    // Both are worked out from other state, the place of the band and the name of its partner, so
    // there is nothing here to write.
    case kPRidOtherBandName: return kPRReadOnly;
    case kPRidBreakable:
    case kPRidShrinkable:
      if (b->bandKind == kBandPage) return kPRNotValid;
      if (!design) return kPRCannotAccess;
      return -1;
    case kPRidPrecedePageHeader:
      if (!(b->bandKind == kBandReport && (b->bandFlags & kBandHeader)) || !design) return kPRCannotAccess;
      return -1;
    case kPRidPrintOn1stPage:
      if (b->bandKind != kBandPage) return kPRNotValid;
      if (!design) return kPRCannotAccess;
      return -1;
    case kPRidHeadings:
      if (!group) return kPRNotValid;
      if (!design) return kPRCannotAccess;
      setBothFlag(b, kBandHeadings, boolIn(value));
      return 0;
    case kPRidSortOrder:
      if (!group) return kPRNotValid;
      // Unlike Headings above, the sort order may be set outside design as well.
      setBothFlag(b, kBandDescending, boolIn(value));
      return 0;
    case kPRidDefineGroup: {
      const auto* ref = static_cast<const BandGroupRef*>(value);
      return BandSetGroupField(b, ref ? ref->link : nullptr, ref ? ref->field : 0);
    }
    case kPRidFieldName: return BandSetGroupFieldName(b, static_cast<const char*>(value));
    case kPRidPositionalOrder: {
      std::int16_t n = 0;
      if (value) std::memcpy(&n, value, 2);
      return BandSetPositionalOrder(b, n);
    }
    case kPRidRange: {
      if (!group) return kPRNotValid;
      // The 0x4 bit is missing when a range would break the grouping order, for example when a
      // field group with plain values lies further in.
      if (!design || !(BandAllowedGroupings(b) & 0x4)) return kPRCannotAccess;
      std::int32_t v = 0;
      if (value) std::memcpy(&v, value, 4);
      std::uint32_t kind = b->rangeKind;
      const std::uint16_t type = b->groupTable ? FMfieldType(b->groupTable, std::uint16_t(b->groupField)) : 0;
      // A group still on plain values gets the range kind that fits its field type; a group that
      // has a range or records kind keeps it. The types must match those in typeKeeps and
      // BandFitRangeKind, or a range set here would be lost when the field is set next.
      if (kind == kRangeValue) {
        switch (type) {
          case 1: kind = kRangeChars; break;
          case 2:
          case 11: kind = kRangeDate; break;
          case 5:
          case 12: kind = kRangeSmallInt; break;
          case 6:
          case 13: kind = kRangeInteger; break;
          case 7:
          case 8:
          case 14: kind = kRangeNumeric; break;
          default: return kPRCannotAccess;
        }
      }
      bool legal = false;
      switch (kind) {
        case kRangeNumeric: legal = double(v) > 0; break;
        // Only the low byte counts for a date period, here as in the store below, and it must be 0
        // to 4: 0x103 is accepted as 3.
        case kRangeDate: legal = (v & 0xFF) <= 4; break;
        // The value is judged as 16 bits, the width it is read back with: 40000 becomes -25536 and
        // is refused.
        case kRangeSmallInt: legal = std::int16_t(v) > 0; break;
        default: legal = v > 0; break;
      }
      if (!legal) return kPRIllegalValue;
      // All checks are over by now, so the pair is never left with one half changed and the other
      // not.
      bothHalves(b, [&](ReportBand* h) {
        h->rangeKind = kind;
        if (kind == kRangeNumeric)
          BandSetRangeDouble(h, double(v));
        else if (kind == kRangeDate)
          BandSetRangeLong(h, v & 0xFF);
        else if (kind == kRangeSmallInt)
          BandSetRangeLong(h, std::int16_t(v));
        else
          BandSetRangeLong(h, v);
        dropLabel(h);
        refresh(h);
      });
      return 0;
    }
    case kPRidGroupRecords: {
      if (!group) return kPRNotValid;
      std::int32_t v = 0;
      if (value) std::memcpy(&v, value, 4);
      if (v < 0) return kPRIllegalValue;
      if (!design) return kPRCannotAccess;
      bothHalves(b, [&](ReportBand* h) {
        h->rangeKind = kRangeRecords;
        BandSetRangeLong(h, v);
        dropLabel(h);
        refresh(h);
      });
      return 0;
    }
    case kPRidStartPageNumbers:
      if (b->bandKind == kBandReport || b->bandKind == kBandPage) return kPRNotValid;
      if (!design) return kPRCannotAccess;
      setBothFlag(b, kBandStartPages, boolIn(value));
      return 0;
    case kPRidDrillDown:
      if (!group) return kPRNotValid;
      // A null value switches drill-down off but leaves the last count in place; otherwise the
      // four bytes become the count. bandGet looks at the flag before it trusts the count.
      bothHalves(b, [&](ReportBand* h) {
        if (value) {
          h->bandFlags |= kBandDrillDown;
          std::memcpy(&h->recordCount, value, 4);
        } else {
          h->bandFlags &= ~kBandDrillDown;
        }
      });
      return 0;
    default: return -1;
  }
}

int bandPut(UIObject* o, std::uint32_t code, void* value) {
  ReportBand* b = asBand(o);
  const std::uint32_t id = code & 0xFFFF;
  // Codes above 0xFFFF carry more than a property id and go straight to the base operation, both
  // here and in bandGet.
  if (code <= 0xFFFF) {
    if (refusedByBand(id)) return kPRNotValid;
    const int rc = putOwn(b, id, value);
    if (rc == 0) markChanged(o);
    if (rc >= 0) return rc;
  }
  const int rc = baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
  // These four come back from putOwn as -1 and are written by the base operation, so the change
  // has to be recorded here and only when the write succeeded.
  if (rc == 0 && code <= 0xFFFF &&
      (id == kPRidPrecedePageHeader || id == kPRidPrintOn1stPage || id == kPRidBreakable || id == kPRidShrinkable))
    markChanged(o);
  return rc;
}

int bandGet(UIObject* o, std::uint32_t code, void* value) {
  ReportBand* b = asBand(o);
  const std::uint32_t id = code & 0xFFFF;
  if (code > 0xFFFF) return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  const bool group = b->bandKind == kBandGroup;
  if (refusedByBand(id)) return kPRNotValid;
  switch (id) {
    case kPRidOtherBandName: {
      ReportBand* p = partnerOf(b);
      if (!p) {
        // An unpaired band answers an empty name and success, not an error.
        static_cast<char*>(value)[0] = 0;
        return 0;
      }
      return UIOgetProperty(p, kPRidName, value);
    }
    case kPRidBreakable:
    case kPRidShrinkable:
      if (b->bandKind == kBandPage) return kPRNotValid;
      break;
    case kPRidPrecedePageHeader:
      if (!(b->bandKind == kBandReport && (b->bandFlags & kBandHeader)) || !inDesign(o)) return kPRCannotAccess;
      break;
    case kPRidPrintOn1stPage:
      if (b->bandKind != kBandPage) return kPRNotValid;
      break;
    case kPRidHeadings:
    case kPRidSortOrder: {
      const std::uint32_t bit = id == kPRidHeadings ? kBandHeadings : kBandDescending;
      // Answers the bit at its own place in bandFlags, not 1, which is what the choice rows are
      // compared with; callers should test for nonzero. Setting works differently and takes any
      // nonzero value as on.
      const std::uint16_t v = std::uint16_t(b->bandFlags & bit);
      std::memcpy(value, &v, 2);
      return 0;
    }
    case kPRidDefineGroup: {
      auto* ref = static_cast<BandGroupRef*>(value);
      *ref = BandGroupRef{nullptr, 0};
      if (!group) return kPRNotValid;
      // The reference was emptied before the kind was tested, so a band that is no group also
      // leaves a null table in it. A records group succeeds with that empty reference.
      if (b->rangeKind != kRangeRecords) *ref = BandGroupRef{b->groupTable, b->groupField};
      return 0;
    }
    case kPRidFieldName: {
      auto* out = static_cast<char*>(value);
      out[0] = 0;
      if (!group) return kPRNotValid;
      if (b->rangeKind != kRangeRecords && b->groupTable) FMfieldName(b->groupTable, WORD(b->groupField), out);
      return 0;
    }
    case kPRidPositionalOrder: {
      UIManager* m = reportOf(o);
      std::int16_t n = 0;
      // Counts the report's children from 1 down to this band. For a group this agrees with the
      // counting in BandSetPositionalOrder, which leaves the partner out and makes up for it with
      // the record band.
      for (UIObject* c = m ? m->first : nullptr; c; c = c->next) {
        ++n;
        if (c == o) {
          std::memcpy(value, &n, 2);
          return 0;
        }
      }
      return kPRCannotAccess;
    }
    case kPRidRange: {
      std::int32_t v = 0;
      // How the eight bytes are read depends on the range kind, so a kind without a range value is
      // refused instead of giving stray bytes.
      switch (b->rangeKind) {
        case kRangeNumeric: v = std::int32_t(BandRangeDouble(b)); break;
        case kRangeSmallInt: v = BandRangeShort(b); break;
        case kRangeDate:
        case kRangeChars:
        case kRangeRecords:
        case kRangeInteger: v = BandRangeLong(b); break;
        default: return kPRCannotAccess;
      }
      std::memcpy(value, &v, 4);
      return 0;
    }
    case kPRidGroupRecords: {
      if (!group) return kPRNotValid;
      if (b->rangeKind != kRangeRecords) return kPRCannotAccess;
      const std::int32_t v = BandRangeLong(b);
      std::memcpy(value, &v, 4);
      return 0;
    }
    case kPRidStartPageNumbers:
      if (b->bandKind == kBandReport || b->bandKind == kBandPage) return kPRNotValid;
      break;
    case kPRidDrillDown: {
      if (!group) return kPRNotValid;
      // None is answered as -1 (no drill-down value is negative).
      const std::int32_t v = (b->bandFlags & kBandDrillDown) ? b->recordCount : -1;
      std::memcpy(value, &v, 4);
      return 0;
    }
    default: break;
  }
  return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
}

// ---- Groupings -------------------------------------------------------------------------------
ReportBand* headerOf(ReportBand* b) {
  // Answers the header half from either half; an unpaired band stands for itself. Walks that stop
  // at the record band need it, since they would never meet a footer.
  ReportBand* p = partnerOf(b);
  return (b->bandFlags & kBandHeader) || !p ? b : p;
}
// A field type keeps a range kind.
bool typeKeeps(std::uint32_t kind, std::uint16_t type) {
  // Tells whether a range set for the old field still makes sense for a new one. A records kind
  // falls to the default, so choosing a field turns a records group into a plain value group.
  switch (kind) {
    case kRangeNumeric: return type == 7 || type == 8 || type == 14;
    case kRangeDate: return type == 2 || type == 11;
    case kRangeSmallInt: return type == 5 || type == 12;
    case kRangeChars: return type == 1;
    case kRangeInteger: return type == 6 || type == 13;
    default: return false;
  }
}
// Every object inside a band, depth first.
template <typename F>
void eachInside(UIObject* o, F&& f) {
  // f runs on an object before its own children are visited, and the next pointer is read
  // afterwards, so f may change an object but must not remove it from its container.
  if (!(o->objectFlags & kUIOContainer)) return;
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) {
    f(c);
    eachInside(c, f);
  }
}
// After a regrouping, clears the table name of certain objects bound to the master table, in the
// group band given and the group bands after it in stacking order; group bands before it keep
// their bindings.
void unbindSummaryObjects(UIManager* m, ReportBand* first) {
  TableLink* master = FMrecord(m) ? FMrecord(m)->dataModel : nullptr;
  bool from = false;
  for (UIObject* o = m->first; o; o = o->next) {
    if (!isBand(o)) continue;
    ReportBand* b = asBand(o);
    if (b == first) from = true;
    if (!from || b->bandKind != kBandGroup) continue;
    eachInside(b, [&](UIObject* c) {
      const std::uint32_t type = c->cls->key;
      if ((type == 33 || (type == 10 && (static_cast<UIContainer*>(c)->scrollFlags & kUICDeferH))) && master) {
        char none[256] = {};
        char table[256] = {};
        if (UIOgetProperty(c, kPRidTableName, table) == 0 && table[0]) {
          // The name is resolved and the links compared, so a different spelling of the master
          // table's name is still recognised.
          TableLink* link = FMtableFromName(m, table, 0);
          if (link == master) UIOputProperty(c, kPRidTableName, none);
        }
      }
    });
  }
}
}  // namespace lrband

using namespace lrband;

ReportBand* FMasBand(UIObject* o) { return isBand(o) ? asBand(o) : nullptr; }

// The range value is eight raw bytes read as a double, a long or a short according to rangeKind.
// Copying them avoids reading through a pointer of the wrong type; the caller must know that the
// kind fits.
double BandRangeDouble(const ReportBand* b) {
  double v;
  std::memcpy(&v, b->rangeValue, 8);
  return v;
}
std::int32_t BandRangeLong(const ReportBand* b) {
  std::int32_t v;
  std::memcpy(&v, b->rangeValue, 4);
  return v;
}
// Reads the first two bytes of what BandSetRangeLong stored, which on a little-endian machine are
// its low half: a stored 12 is read as 12.
std::int16_t BandRangeShort(const ReportBand* b) {
  std::int16_t v;
  std::memcpy(&v, b->rangeValue, 2);
  return v;
}
void BandSetRangeDouble(ReportBand* b, double v) { std::memcpy(b->rangeValue, &v, 8); }
void BandSetRangeLong(ReportBand* b, std::int32_t v) {
  // The upper four bytes are cleared first, so that no remains of an earlier double reach the file
  // or the label.
  std::memset(b->rangeValue, 0, 8);
  std::memcpy(b->rangeValue, &v, 4);
}

// Builds a band's label from plain values, without needing a band. The buffer must hold at least
// 80 bytes, as longer labels are cut there. Record, page and report bands are settled by kind
// alone; a group goes on to its range kind, and only then are table and field names fetched.
void BandLabelText(char* out, TableLink* table, std::uint32_t field, std::uint32_t kind, std::uint32_t rangeKind,
                   std::uint32_t rangeLow, std::uint32_t rangeHigh, std::int32_t recordCount) {
  char format[96] = {};
  out[0] = 0;
  // Each call overwrites the one shared buffer, so a label can use only one text loaded this way.
  // The date case needs a second one and loads it into a buffer of its own.
  auto text = [&](unsigned id) {
    loadText(id, format, sizeof format);
    return format;
  };
  switch (kind) {
    case kBandRecord:
      // For the record band the low range word picks the wording: 0 gives one fixed text, 1 with
      // no record count another, and anything else the text that shows the count.
      if (rangeLow == 0)
        std::snprintf(out, 80, "%s", text(28122));
      else if (rangeLow == 1 && recordCount == 0)
        std::snprintf(out, 80, "%s", text(28118));
      else
        std::snprintf(out, 80, text(28186), int(recordCount));
      return;
    case kBandPage: std::snprintf(out, 80, "%s", text(28119)); return;
    case kBandReport: std::snprintf(out, 80, "%s", text(28121)); return;
    default: break;
  }
  if (rangeKind > kRangeInteger) {
    std::snprintf(out, 80, "%s", text(28120));
    return;
  }
  if (rangeKind == kRangeRecords) {
    std::snprintf(out, 80, text(28187), int(std::int32_t(rangeLow)));
    return;
  }
  char tableName[260] = {};
  char fieldName[260] = {};
  if (table) {
    FMgetTableMonicker(table, tableName);
    // A table without a display name falls back on its stored name; the name is then shortened so
    // that the field name still has room in the 80 bytes.
    if (!tableName[0] && table->tableName) std::snprintf(tableName, sizeof tableName, "%s", table->tableName);
    VNMabrevPathName(nullptr, tableName, 22);
    FMfieldName(table, WORD(field & 0xFFFF), fieldName);
  }
  switch (rangeKind) {
    case kRangeValue: std::snprintf(out, 80, text(28188), tableName, fieldName); return;
    case kRangeNumeric: {
      double v;
      // Puts together the double that BandLabel took apart into two words: the first four bytes
      // are the low half, the last four the high half.
      const std::uint64_t bits = std::uint64_t(rangeLow) | std::uint64_t(rangeHigh) << 32;
      std::memcpy(&v, &bits, 8);
      char number[64] = {};
      DWORD flag = 0;
      FormatDouble(number, &flag, v, 4);
      std::snprintf(out, 80, text(28190), number, tableName, fieldName);
      return;
    }
    case kRangeDate: {
      char period[48] = {};
      // The period is named by consecutive texts: a range value of 2 loads text 28125. Values over
      // 4 get a text of their own instead of running into unrelated ones.
      loadText(rangeLow <= 4 ? 28123 + rangeLow : 28178, period, sizeof period);
      std::snprintf(out, 80, text(28192), period, tableName, fieldName);
      return;
    }
    case kRangeSmallInt: std::snprintf(out, 80, text(28191), int(std::int16_t(rangeLow)), tableName, fieldName); return;
    case kRangeChars: std::snprintf(out, 80, text(28189), int(std::int32_t(rangeLow)), tableName, fieldName); return;
    default: std::snprintf(out, 80, text(28386), long(std::int32_t(rangeLow)), tableName, fieldName); return;
  }
}

void BandStripText(ReportBand* b, char* out, std::size_t size) {
  if (!out || !size) return;
  char word[32] = {};
  // The record band is tested first, because it takes its own word whether or not its header flag
  // is set.
  loadText(b->bandKind == kBandRecord ? 28348 : (b->bandFlags & kBandHeader) ? 28342 : 28343, word, sizeof word);
  // Some labels end without a blank (a records group's): the word is set apart all the same.
  const char* label = BandLabel(b);
  const std::size_t n = std::strlen(label);
  std::snprintf(out, size, "%s%s%s", label, n && label[n - 1] != ' ' ? " " : "", word);
}

const char* BandLabel(ReportBand* b) {
  // Made on first use and kept until dropLabel. The answer belongs to the band, so callers must
  // not free it or hold it across a change. If memory fails they get an empty text and the next
  // call tries again.
  if (!b->labelText) {
    char text[96] = {};
    std::uint32_t low, high;
    std::memcpy(&low, b->rangeValue, 4);
    std::memcpy(&high, b->rangeValue + 4, 4);
    BandLabelText(text, b->groupTable, b->groupField, b->bandKind, b->rangeKind, low, high, b->recordCount);
    b->labelText = strdup(text);
  }
  return b->labelText ? b->labelText : "";
}

ReportBand* FMrecordBand(UIManager* report) {
  for (UIObject* o = report ? report->first : nullptr; o; o = o->next)
    if (isBand(o) && asBand(o)->bandKind == kBandRecord) return asBand(o);
  return nullptr;
}

// Sets the two links and nothing else: the header flags are the caller's business, and a former
// partner of either band keeps its link. Neither argument may be null.
void BandPair(ReportBand* header, ReportBand* footer) {
  header->partnerBand = footer;
  footer->partnerBand = header;
}

// Puts the bands directly under one another in child order and sets the report's height to their
// sum. Bands 300, 500 and 200 high get tops 0, 300 and 800, and extentH becomes 1000. Other
// children are passed over.
void BandRelayout(UIManager* report) {
  FormMgr* f = FMrecord(report);
  if (!f) return;
  // Moving a band sets its bounds, which would bring bandBoundsChanged back here for each one; the
  // guard holds that off.
  StackGuard guard(report);
  std::int32_t y = 0;
  for (UIObject* o = report->first; o; o = o->next) {
    if (!isBand(o)) continue;
    if (o->top != y) {
      // Invalidated before the move, while the object still has its old bounds, so the place it
      // leaves is repainted.
      refresh(o);
      const LongRect r{o->left, y, o->left + o->width, y + o->height};
      UIop<UICsetChildBoundsOp>(report, kSlotSetChildBounds)(report, o, &r);
    }
    y += o->height;
  }
  report->extentH = y;
}

// Shows or hides the strips by moving the contents and resizing the bands, so objects keep their
// distance from the strip edge. The flag is switched first, and the bands are restacked once at
// the end instead of after each resize.
void ToggleBandLables(UIManager* report) {
  FormMgr* f = FMrecord(report);
  if (!f) return;
  const bool show = !(f->documentFlags & kFMDocBandLabels);
  f->documentFlags ^= kFMDocBandLabels;
  {
    StackGuard guard(report);
    for (UIObject* o = report->first; o; o = o->next) {
      if (!isBand(o)) continue;
      ReportBand* b = asBand(o);
      if (b->bandFlags & kBandNoLabel) continue;
      const std::int32_t strip = show ? kBandLabelHeight : -kBandLabelHeight;
      const bool record = b->bandKind == kBandRecord;
      // The record band has a strip at the top and one at the bottom, so it changes by two
      // heights, while its objects move by one, the top strip's. A footer has its strip below and
      // its objects stay where they are.
      const std::int32_t grow = record ? 2 * strip : strip;
      if ((b->bandFlags & kBandHeader) || record)
        for (UIObject* c = b->first; c; c = c->next) {
          const LongRect r{c->left, c->top + strip, c->left + c->width, c->top + strip + c->height};
          UIop<UICsetChildBoundsOp>(b, kSlotSetChildBounds)(b, c, &r);
        }
      const LongRect r{o->left, o->top, o->left + o->width, o->top + std::max(0, o->height + grow)};
      UIop<UICsetChildBoundsOp>(report, kSlotSetChildBounds)(report, o, &r);
    }
  }
  BandRelayout(report);
}

// Answers which groupings the band's place allows: 0x2 for a field, 0x4 for a range. Walking the
// group headers above the record band, a range group met before the band gives 0, one met after it
// leaves only 0x2, and so does a plain value group after it. Records groups are ignored.
std::uint32_t BandAllowedGroupings(ReportBand* band) {
  ReportBand* self = headerOf(band);
  UIManager* m = reportOf(self);
  std::uint32_t result = 0x6;
  bool passed = false;
  for (UIObject* o = m ? m->first : nullptr; o; o = o->next) {
    if (!isBand(o)) continue;
    ReportBand* b = asBand(o);
    if (b->bandKind == kBandRecord) break;
    if (b->bandKind != kBandGroup) continue;
    if (b == self) {
      passed = true;
      continue;
    }
    if (b->rangeKind != kRangeValue && b->rangeKind != kRangeRecords) {
      if (!passed) return 0;
      return result & ~0x4u;
    }
    if (b->rangeKind == kRangeValue && passed) result &= ~0x4u;
  }
  return result;
}

// The grouping order is checked before the design state. Nothing is changed until the checks are
// through, then table, field and range kind are set on both halves together.
int BandSetGroupField(ReportBand* b, TableLink* table, std::uint32_t field) {
  if (b->bandKind != kBandGroup) return kPRNotValid;
  const std::uint32_t allowed = BandAllowedGroupings(b);
  if (!(allowed & 0x2)) return kPRIllegalValue;
  // Where a range is not allowed the group falls back to plain values. Otherwise the present kind
  // is kept, but only if the next test finds that it suits the new field's type.
  std::uint32_t kind = (allowed & 0x4) ? b->rangeKind : kRangeValue;
  if (!inDesign(b)) return kPRCannotAccess;
  const std::uint16_t type = table ? FMfieldType(table, WORD(field)) : 0;
  if (kind != kRangeValue && !typeKeeps(kind, type)) kind = kRangeValue;
  bothHalves(b, [&](ReportBand* h) {
    h->groupTable = table;
    h->groupField = field;
    h->rangeKind = kind;
    dropLabel(h);
    refresh(h);
  });
  markChanged(b);
  // The group field is no longer a sort field of the record band.
  if (UIManager* m = reportOf(b)) RMtrimSortList(m, table, field);
  return 0;
}

int BandSetGroupFieldName(ReportBand* b, const char* text) {
  if (b->bandKind != kBandGroup) return kPRNotValid;
  if (!inDesign(b)) return kPRCannotAccess;
  UIManager* m = reportOf(b);
  TableLink* master = masterOf(b);
  // An empty name makes the band a records group; summary objects bound to the master table are
  // then released from this group inward.
  if (!text || !text[0]) {
    BandMakeRecordsGroup(b);
    markChanged(b);
    unbindSummaryObjects(m, headerOf(b));
    return 0;
  }
  char table[kFMRefTextMax] = {};
  char field[kFMRefTextMax] = {};
  int summary = 0;
  FMparseFieldRef(text, table, field, &summary);
  if (summary) return kPRIllegalValue;
  // A name without a table part names a field.
  if (!field[0] && table[0] && !std::strchr(text, '.') && !std::strstr(text, "->")) {
    // The parser puts a lone name in the table part. It is moved over only when the text has
    // neither a dot nor an arrow, so an unfinished "Table." is still refused for lack of a field.
    std::memcpy(field, table, sizeof field);
    table[0] = 0;
  }
  if (!field[0]) return kFDMInvalidField;
  TableLink* link = nullptr;
  if (table[0]) {
    link = FMtableFromName(m, table, 0);
    // The table must lead up to the report's master through its chain; a table of another chain
    // cannot group this report's records.
    if (!link || RMchainTop(link) != master) return kFDMInvalidTable;
  } else if (b->groupTable && RMchainTop(b->groupTable) == master && FMfieldNumber(b->groupTable, field, 0)) {
    // A bare field name is looked for first in the table the band already groups on, if that
    // belongs to the master's chain and has the field, and only then in the master.
    link = b->groupTable;
  } else {
    link = master;
  }
  const WORD n = link ? FMfieldNumber(link, field, 0) : 0;
  if (!n) return kFDMInvalidField;
  return BandSetGroupField(b, link, n);
}

namespace lrband {
// Whether the group headers above the record band keep the grouping rule: a range only in the
// innermost field group, no field group inside a range group (records groups impose nothing).
bool groupingsHold(UIManager* m) {
  bool rangeSeen = false;
  for (UIObject* o = m->first; o; o = o->next) {
    if (!isBand(o)) continue;
    ReportBand* b = asBand(o);
    if (b->bandKind == kBandRecord) break;
    if (b->bandKind != kBandGroup || b->rangeKind == kRangeRecords) continue;
    // Value, records, range holds; range, records, value does not, since the last group lies
    // inside a range.
    if (rangeSeen) return false;
    if (b->rangeKind != kRangeValue) rangeSeen = true;
  }
  return true;
}
// Each band's children move by the label strip when the band changes between header and footer.
void shiftForRole(ReportBand* b, bool nowHeader) {
  UIManager* m = reportOf(b);
  if (!m || !labelsShown(m) || b->bandKind == kBandRecord) return;
  // A header has its strip at the top and a footer at the bottom. The height stays the same when
  // the role changes, but the objects must make room at the top or take it back.
  const std::int32_t by = nowHeader ? kBandLabelHeight : -kBandLabelHeight;
  StackGuard guard(m);
  for (UIObject* c = b->first; c; c = c->next) {
    const LongRect r{c->left, c->top + by, c->left + c->width, c->top + by + c->height};
    UIop<UICsetChildBoundsOp>(b, kSlotSetChildBounds)(b, c, &r);
  }
}
void setRole(ReportBand* b, bool header) {
  // Nothing happens when the role is already right; otherwise the objects would move by a strip
  // each time.
  if (((b->bandFlags & kBandHeader) != 0) == header) return;
  b->bandFlags = header ? (b->bandFlags | kBandHeader) : (b->bandFlags & ~kBandHeader);
  shiftForRole(b, header);
  dropLabel(b);
}
}  // namespace lrband

// Moves a group to place n and its partner to the mirrored place. The change is made first and
// checked afterwards; if the grouping order no longer holds, children, roles and order are put
// back and the call is refused.
int BandSetPositionalOrder(ReportBand* band, std::int32_t n) {
  if (band->bandKind != kBandGroup) return kPRNotValid;
  if (n <= 2) return kPRIllegalValue;
  if (!inDesign(band)) return kPRCannotAccess;
  UIManager* m = reportOf(band);
  ReportBand* other = partnerOf(band);
  if (!m || !other || other == band) return kPRIllegalValue;
  // The position of the band: its place counting the other bands, the record band as two.
  std::vector<UIObject*> order;
  // Records all children, not only bands: the walks below use the list, and it is the order a
  // refused move is restored from.
  for (UIObject* o = m->first; o; o = o->next) order.push_back(o);
  std::int32_t position = 0, own = 0;
  for (UIObject* o : order) {
    if (!isBand(o) || o == other) continue;
    if (o == band) {
      own = position + 1;
      continue;
    }
    // The partner is not counted, so the record band counts two to keep the places below it right.
    // With page header, report header, group header, record band and group footer, the footer gets
    // 1 + 1 + 2 + 1 = 5, its actual place.
    position += asBand(o)->bandKind == kBandRecord ? 2 : 1;
  }
  if (n == own) return 0;
  // Walk to position n: the band now there, and whether it lies below the record band.
  position = 0;
  UIObject* target = nullptr;
  bool below = false;
  for (UIObject* o : order) {
    if (!isBand(o) || o == band || o == other) continue;
    ReportBand* b = asBand(o);
    // Reaching the page footer means that n lies too far down; no group may go behind it.
    if (b->bandKind == kBandPage && !(b->bandFlags & kBandHeader)) return kPRIllegalValue;
    if (b->bandKind == kBandRecord) {
      // The record band covers two places. The first puts the group directly above it as the
      // innermost header, the second directly below it as the innermost footer.
      if (position + 1 == n) {
        target = o;
        break;
      }
      if (position + 2 == n) {
        target = o->next;
        below = true;
        break;
      }
      position += 2;
      below = true;
      continue;
    }
    if (++position == n) {
      target = o;
      break;
    }
  }
  if (!target) return kPRIllegalValue;
  // The target marks where to insert, so it must not be one of the two bands about to be taken
  // out.
  if (target == band || target == other) target = target->next;
  UICremoveObject(m, band);
  UICremoveObject(m, other);
  // Kept before setRole changes them, since a refused move has to know the former roles.
  const std::uint32_t savedFlags[2] = {band->bandFlags, other->bandFlags};
  // Above the record band the moved band is the header of its pair, below it the footer.
  setRole(band, !below);
  setRole(other, below);
  UICinsertObject(m, band, target);
  // The partner goes before the partner of the band that precedes the moved one, so that
  // footers mirror headers.
  UIObject* before = nullptr;
  // Moving H3 behind H1 in H1 H2 R F2 F1 puts F3 before F1 and gives H1 H3 H2 R F2 F3 F1. If no
  // band with a partner precedes the moved one, the partner is inserted with no following object
  // named.
  if (band != m->first)
    if (ReportBand* p = isBand(band->prev) ? partnerOf(asBand(band->prev)) : nullptr) before = p;
  UICinsertObject(m, other, before);
  if (!groupingsHold(m)) {
    // Not allowed: everything goes back as it was.
    UICremoveObject(m, band);
    UICremoveObject(m, other);
    // Going back through setRole also moves the objects back by the strip; restoring the flags
    // alone would leave them shifted.
    setRole(band, (savedFlags[0] & kBandHeader) != 0);
    setRole(other, (savedFlags[1] & kBandHeader) != 0);
    while (UIObject* o = m->first) UICremoveObject(m, o);
    // The report has been emptied by now and is filled again from the recorded list, which
    // restores the exact order, other objects included.
    for (UIObject* o : order) UICaddObject(m, o, 1);
    return kPRIllegalValue;
  }
  unbindSummaryObjects(m, headerOf(band));
  // The insertions changed the order but not the tops, so the bands are stacked anew.
  BandRelayout(m);
  refresh(m);
  markChanged(band);
  return 0;
}

// Turns both halves into a group of one record each. The old field number stays but has no effect
// without a table. Marking the document changed is left to the caller.
void BandMakeRecordsGroup(ReportBand* b) {
  bothHalves(b, [&](ReportBand* h) {
    h->rangeKind = kRangeRecords;
    h->groupTable = nullptr;
    BandSetRangeLong(h, 1);
    dropLabel(h);
    refresh(h);
  });
}

// Chooses the range kind that fits the field's type while keeping the range value where it can. It
// touches this half alone, so a pair needs one call for each band.
void BandFitRangeKind(ReportBand* b) {
  const std::uint16_t type = b->groupTable ? FMfieldType(b->groupTable, WORD(b->groupField)) : 0;
  switch (type) {
    case 1: b->rangeKind = kRangeChars; break;
    case 2:
    case 11:
      b->rangeKind = kRangeDate;
      // Periods end at 4, so a larger number left from another kind is brought down to it.
      if (BandRangeLong(b) > 4) BandSetRangeLong(b, 4);
      break;
    case 5:
    case 12: b->rangeKind = kRangeSmallInt; break;
    case 6:
    case 13: b->rangeKind = kRangeInteger; break;
    case 7:
    case 8:
    case 14:
      // The value changes its form here: a stored long 10 becomes the double 10.0. This must come
      // before the kind is set, because the old kind tells whether the bytes are a double already.
      if (b->rangeKind != kRangeNumeric) BandSetRangeDouble(b, double(BandRangeLong(b)));
      b->rangeKind = kRangeNumeric;
      break;
    default:
      b->rangeKind = kRangeRecords;
      // Without a table, or with a type that has no range, the band groups by single records.
      BandSetRangeLong(b, 1);
      break;
  }
  dropLabel(b);
}

namespace lrband {
void setupBand(UIClassInfo* c);
void setupPageBreak(UIClassInfo* c);
}

// Called with any class record; it acts on the two keys it knows and leaves others and null alone.
void FMsetupBandClass(UIClassInfo* cls) {
  if (cls && cls->key == kFMTypeBand) lrband::setupBand(cls);
  if (cls && cls->key == kFMTypePageBreak) lrband::setupPageBreak(cls);
}

namespace lrband {
// Operations of bandlayout.cpp.
int bandCanContain(UIObject* c, UIObject* child, int check);
int bandInsertChild(UIObject* c, UIObject* child, int insert, UIObject* before, int keepPlace);
int bandChildMove(UIObject* c, UIObject* child, LongPoint* delta, LongRect* request, int mode);
void bandSetChildBounds(UIObject* c, UIObject* child, const LongRect* r);
void bandInnerRect(UIObject* c, LongRect* r);
UIObject* bandChildAt(UIObject* o, LongPoint p, int* zone);
int bandSelect(UIObject* o, int on);
std::uint32_t bandNotify(UIObject* o, FOnotice* n);

// The record band's menu in a report's design offers, before its common items, the sort of the
// report's records (added by the base step itself: a report's placed objects leave the common
// items out).
// A group band's menu offers its group field among the master table's fields ("Field Name"),
// each item setting the band's FieldName; the field grouped on is checked.
int groupFieldItems(UIObject* o, FMmenuRequest* r) {
  TableLink* master = masterOf(o);
  // No master table or no menu to add to is not an error: 0 lets the caller go on to the common
  // items.
  if (!master || !r->menu) return 0;
  const std::vector<std::string> names = DMlinkFields(master);
  if (names.empty()) return 0;
  HMENU popup = CreatePopupMenu();
  if (!popup) return 33026;
  const ReportBand* b = asBand(o);
  UIManager* report = reportOf(o);
  // Menu entries are kept per window: the document's owner, or the application's desktop window
  // when it has none.
  HWND desktop = report ? static_cast<FormDocument*>(static_cast<UIObject*>(report))->owner : nullptr;
  if (!desktop && AppGetInfo()) desktop = AppGetInfo()->hwndDesktop;
  constexpr UINT kFirstMenuItem = 10240;  // the first item command of a property menu
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The entry owns its text, read whole (256 bytes) when the item is chosen.
    auto* text = static_cast<char*>(fastmalloc(256));
    if (!text) {
      DestroyMenu(popup);
      return 33025;
    }
    std::memset(text, 0, 256);
    std::snprintf(text, 256, "%s", names[i].c_str());
    FMmenuInfo e{kPRidFieldName, kFMInfoValue | kFMInfoPointer | kFMInfoOwnedText, std::uintptr_t(text), r->extra};
    // The item's command is that of its entry, the next of the menu's table.
    UINT command = kFirstMenuItem;
    // Steps past commands that already have an entry. The search starts again for each field and
    // finds the next free command, because the entry of the field before has been added by then.
    for (FMmenuInfo seen{}; FMdesignCallsOf().getMenuInfo(desktop, command, &seen) == 0;) ++command;
    // Once added, the text belongs to the entry; when adding fails it is still ours and must be
    // freed here.
    if (FMdesignCallsOf().addMenuInfo(desktop, &e)) {
      fastfree(text);
      DestroyMenu(popup);
      return 33026;
    }
    // Field numbers count from 1 while the names count from 0, so names[2] is field 3. No item is
    // checked for a records group.
    const bool grouped = b->rangeKind != kRangeRecords && b->groupTable == master && b->groupField == i + 1;
    AppendMenuA(popup, MF_STRING | (grouped ? MF_CHECKED : 0), command, names[i].c_str());
  }
  const std::string title = loadedText(4000 + int(kPRidFieldName), 47);
  return AppendMenuA(r->menu, MF_POPUP, UINT_PTR(popup), title.empty() ? "Field Name" : title.c_str()) ? 0 : 33026;
}

int bandMenuStep(UIObject* o, int n, void* request) {
  auto parent = baseOp<UIOpropertyMenuOp>(kSlotPropertyMenu);
  auto* r = static_cast<FMmenuRequest*>(request);
  // Acts only at step 6 of a request that has no item yet, and only in design; any other call goes
  // to the base step unchanged.
  if (n == 6 && r && r->itemCount == 0 && asBand(o)->bandKind == kBandGroup && inDesign(o)) {
    if (int rc = groupFieldItems(o, r)) return rc;
    return parent(o, n, request);
  }
  if (n != 6 || !r || r->itemCount != 0 || asBand(o)->bandKind != kBandRecord || !inDesign(o))
    return parent(o, n, request);
  // The sort item is built in a copy, so the request reaches the base step below as the caller
  // made it.
  FMmenuRequest item = *r;
  item.itemCount = kRMsortRecordBand;
  item.entryFlags = 0;
  item.itemFlags = 0;
  std::string text = loadedText(int(kRMsortRecordBand), 47);
  // Only the first line of the loaded text is the menu's wording; without a line break the whole
  // text is kept.
  text = text.substr(0, text.find('\n'));
  std::snprintf(item.text, sizeof item.text, "%s...", text.empty() ? "Sort Record Band" : text.c_str());
  if (int rc = FMdesignCallsOf().baseMenuStep(o, 6, &item)) return rc;
  return parent(o, n, request);
}

void setupBand(UIClassInfo* c) {
  // The choice lists are tied to rows by index, so inserting or reordering rows in gProperties
  // means changing these three numbers as well.
  gProperties[4].choices = gSortChoices;
  gProperties[3].choices = gHeadingChoices;
  gProperties[0].choices = gDefineChoices;
  // Tells the class how large its objects are; it must be the full band, or the fields set in
  // bandCreate would lie outside the object.
  c->objectSize = sizeof(ReportBand);
  // The version that newly saved bands carry; bandLoad corrects bands of versions 1 and 2 by it,
  // so a change to the stored form needs a new number and a matching step there.
  c->version = 3;
  c->oldestVersion = 1;
  c->minReader = 1;
  c->properties = gProperties;
  c->propertyCount = int(std::size(gProperties));
  // Only the operations named here are replaced; the other slots keep what the class record
  // already holds. The casts drop the signatures, so each function must match the type its slot is
  // called with.
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(bandCreate);
  c->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(bandDestroy);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(bandLoad);
  c->ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(bandResolve);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(bandSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(bandClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(bandDraw);
  c->ops[kSlotBoundsChanged] = reinterpret_cast<UIOpSlot>(bandBoundsChanged);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(bandPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(bandGet);
  c->ops[kSlotCanContain] = reinterpret_cast<UIOpSlot>(bandCanContain);
  c->ops[kSlotInsertChild] = reinterpret_cast<UIOpSlot>(bandInsertChild);
  c->ops[kSlotChildMoveRequest] = reinterpret_cast<UIOpSlot>(bandChildMove);
  c->ops[kSlotSetChildBounds] = reinterpret_cast<UIOpSlot>(bandSetChildBounds);
  c->ops[kSlotInnerRect] = reinterpret_cast<UIOpSlot>(bandInnerRect);
  c->ops[kSlotPropertyMenu] = reinterpret_cast<UIOpSlot>(bandMenuStep);
  c->ops[kFOSlotChildAt] = reinterpret_cast<UIOpSlot>(bandChildAt);
  c->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(bandNotify);
  c->ops[kFOSlotExportHtml] = reinterpret_cast<UIOpSlot>(RMbandHtml);
  c->ops[kFOSlotExportJsp] = reinterpret_cast<UIOpSlot>(RMbandJsp);
}
}  // namespace lrband
}  // namespace layoutrt
