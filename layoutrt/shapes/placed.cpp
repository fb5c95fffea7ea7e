// The records every placed object writes into a document: tooltip, tooltip string id, its state
// bits with owner and data owner, tab links, the disabled bit, and the end record after them.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "internal.h"
#include "vrplat/lebytes.h"

namespace layoutrt {
namespace lrplaced {
constexpr std::uint16_t kTagEnd = 0, kTagFlags = 21, kTagNextTab = 48, kTagLayout = 49, kTagPrevTab = 50, kTagMore = 60,
                        kTagToolTip = 69, kTagToolTipId = 73;

std::uint32_t get16(const std::uint8_t* p) { return vrplat::le::Get16(p); }
std::uint32_t get32(const std::uint8_t* p) { return vrplat::le::Get32(p); }

// An object's id in the document being written (0: none).
std::uint16_t idOf(const UIObject* o) { return o ? UIOid(o, 0) : 0; }
}  // namespace lrplaced

int FOBtagEndOfRecord(BIOSTRUCT* s) {
  const std::uint8_t end[4] = {std::uint8_t(lrplaced::kTagEnd), std::uint8_t(lrplaced::kTagEnd >> 8), 4, 0};
  return writeStream(s, end, 4);
}

namespace lrplaced {
// Frames short records one after the other into a buffer big enough for all of them.
struct Framer {
  std::uint8_t* p;
  void w16(std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p += 2;
  }
  void w32(std::uint32_t v) {
    w16(v);
    w16(v >> 16);
  }
  std::uint8_t* open(std::uint16_t tag) {
    w16(tag);
    std::uint8_t* length = p;
    p += 2;
    return length;
  }
  void close(std::uint8_t* length) {
    const auto n = std::uint32_t(p - length + 2);
    length[0] = std::uint8_t(n);
    length[1] = std::uint8_t(n >> 8);
  }
};
}  // namespace lrplaced

int savePlacedRecords(FormObj* o, BIOSTRUCT* s) {
  // The records are framed in one buffer and written at once.
  const std::size_t tip = o->tooltipText && *o->tooltipText ? std::strlen(o->tooltipText) : 0;
  if (tip > 0x7FFF - 4 - 9) return BIOERR_RECLEN;
  const FormMgr* f = FMrecord(o->manager);
  const auto* layout = f && (f->documentFlags & kFMDocReport) ? static_cast<const FOlayoutEntry*>(o->orderList) : nullptr;
  std::uint32_t entries = 0;
  if (layout) {
    while (!(layout[entries].flags & kFOLayoutEnd)) ++entries;
    if (2 + 12 * std::size_t(entries) > 0x7FFF - 4) return BIOERR_RECLEN;
  }
  constexpr std::size_t kFixed = 8 + 10 + 6 + 6 + 12 + 4;
  const std::size_t size = kFixed + (tip ? tip + 13 : 0) + (layout ? 6 + 12 * std::size_t(entries) : 0);
  std::uint8_t small[256];
  std::vector<std::uint8_t> large;
  if (size > sizeof small) large.resize(size);
  std::uint8_t* const start = size > sizeof small ? large.data() : small;
  lrplaced::Framer b{start};
  if (tip) {
    std::uint8_t* at = b.open(lrplaced::kTagToolTip);
    b.w16(std::uint32_t(tip + 9));
    b.w32(o->tooltip);
    b.w16(std::uint32_t(tip + 1));
    std::memcpy(b.p, o->tooltipText, tip + 1);
    b.p += tip + 1;
    b.close(at);
  }
  if (o->toolTipStringId > 0) {
    std::uint8_t* at = b.open(lrplaced::kTagToolTipId);
    b.w32(std::uint32_t(o->toolTipStringId));
    b.close(at);
  }
  std::uint8_t* at = b.open(lrplaced::kTagFlags);
  b.w16(o->formFlags);
  b.w16(lrplaced::idOf(o->owner));
  b.w16(lrplaced::idOf(o->dataOwner));
  b.close(at);
  at = b.open(lrplaced::kTagNextTab);
  b.w16(lrplaced::idOf(o->nextTab));
  b.close(at);
  at = b.open(lrplaced::kTagPrevTab);
  b.w16(lrplaced::idOf(o->prevTab));
  b.close(at);
  at = b.open(lrplaced::kTagMore);
  b.w16((o->modeBits & kUIMDisabled) ? 4 : 0);
  b.w16(o->formFlags >> 16);
  b.w16(0);
  b.w16(0);
  b.close(at);
  // A report container's cached layout list.
  if (layout) {
    at = b.open(lrplaced::kTagLayout);
    b.w16(entries);
    for (std::uint32_t i = 0; i < entries; ++i) {
      b.w32(std::uint32_t(layout[i].x));
      b.w32(std::uint32_t(layout[i].y));
      b.w16(std::uint32_t(layout[i].order));
      b.w16(lrplaced::idOf(layout[i].object));
    }
    b.close(at);
  }
  b.w16(lrplaced::kTagEnd);
  b.w16(4);
  return writeStream(s, start, LONG(b.p - start));
}

namespace lrplaced {
constexpr int kRecordsEnd = -1;
// One placed-object record: 0, kRecordsEnd for the end record, or an error.
int applyPlacedRecord(FormObj* o, std::uint16_t tag, const std::uint8_t* p, std::size_t size, int version) {
  auto asId = [](std::uint32_t id) { return reinterpret_cast<UIObject*>(std::uintptr_t(id)); };
  switch (tag) {
    case kTagEnd: return kRecordsEnd;
    case kTagToolTip: {
      if (size < 6) return BIOERR_RECLEN;
      const std::uint32_t dataSize = get16(p);
      const char* text = nullptr;
      std::size_t textLength = 0;
      o->tooltip = get32(p + 2);
      if (dataSize == 262) {
        // The old layout: the value, then a 256-byte text block.
        if (size < 6 + 256) return BIOERR_RECLEN;
        text = reinterpret_cast<const char*>(p + 6);
        const void* zero = std::memchr(text, 0, 256);
        textLength = zero ? std::size_t(static_cast<const char*>(zero) - text) : 255;
      } else {
        if (size < 8) return BIOERR_RECLEN;
        const std::uint32_t count = get16(p + 6);
        if (count > size - 8) return BIOERR_RECLEN;
        text = reinterpret_cast<const char*>(p + 8);
        const void* zero = count ? std::memchr(text, 0, count) : nullptr;
        textLength = zero ? std::size_t(static_cast<const char*>(zero) - text) : count;
        if (count <= 1) text = nullptr;
      }
      if (text && textLength) {
        char* copy = static_cast<char*>(std::malloc(textLength + 1));
        if (!copy) return kFMOutOfMemory;
        std::memcpy(copy, text, textLength);
        copy[textLength] = 0;
        std::free(o->tooltipText);
        o->tooltipText = copy;
      }
      break;
    }
    case kTagToolTipId:
      if (size < 4) return BIOERR_RECLEN;
      o->toolTipStringId = std::int32_t(get32(p));
      break;
    case kTagFlags:
      if (size < 6) return BIOERR_RECLEN;
      o->formFlags = get16(p);
      if (version < 3) o->formFlags &= ~kFOTabTarget;
      o->owner = asId(get16(p + 2));
      o->dataOwner = asId(get16(p + 4));
      break;
    case kTagNextTab:
      if (size < 2) return BIOERR_RECLEN;
      o->nextTab = asId(get16(p));
      break;
    case kTagPrevTab:
      if (size < 2) return BIOERR_RECLEN;
      o->prevTab = asId(get16(p));
      break;
    case kTagMore:
      if (size < 4) return BIOERR_RECLEN;
      if (get16(p) & 0x4) o->modeBits |= kUIMDisabled;
      o->formFlags |= get16(p + 2) << 16;
      break;
    case kTagLayout: {
      if (size < 2) return BIOERR_RECLEN;
      const std::uint32_t n = get16(p);
      if (size < 2 + 12 * std::size_t(n)) return BIOERR_RECLEN;
      auto* e = static_cast<FOlayoutEntry*>(std::calloc(n + 1, sizeof(FOlayoutEntry)));
      if (!e) return kFMOutOfMemory;
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* q = p + 2 + 12 * i;
        e[i].x = std::int32_t(get32(q));
        e[i].y = std::int32_t(get32(q + 4));
        e[i].order = std::int32_t(get16(q + 8));
        e[i].object = asId(get16(q + 10));
      }
      e[n].flags = kFOLayoutEnd;
      std::free(o->orderList);
      o->orderList = e;
      break;
    }
    default: break;  // other records are skipped
  }
  return 0;
}
}  // namespace lrplaced

// The links read hold ids until the document is resolved.
int loadPlacedRecords(FormObj* o, BIOSTRUCT* s) {
  const int version = FMgetLoadVersion(kFMTypeFormObj);
  if (version == 0) return kFMContinueRead;
  std::vector<std::uint8_t> scratch;
  for (;;) {
    const LONG left = recordBytesLeft(s);
    if (left <= 0) return 0;  // an older record without its end
    // The records are short: the buffer is topped up to hold the next one whole where it can.
    if (s->version > 2 && s->room < 4) bioMakeRoom(s, left < BIO_RESERVE_MAX ? left : BIO_RESERVE_MAX);
    // The run of short records lying whole in the buffer is read in place and passed over at
    // its end, the stream left as a reserve of each record in turn would leave it.
    if (s->version > 2) {
      const std::uint8_t* const run = s->current;
      const LONG room = s->room;
      LONG taken = 0, last = 0;
      int rc = 0;
      while (room - taken >= 4) {
        const std::uint8_t* h = run + taken;
        const std::uint16_t tag = std::uint16_t(lrplaced::get16(h));
        const SHORT length = SHORT(lrplaced::get16(h + 2));
        if (length < 4 || length > room - taken || length > left - taken || !bioIsValidTag(SHORT(tag))) break;
        taken += length;
        last = length;
        if ((rc = lrplaced::applyPlacedRecord(o, tag, h + 4, std::size_t(length - 4), version)) != 0) break;
      }
      if (taken) {
        // The run lies in the buffer: passed over without a call, as a reserve of the
        // records before the last and one of the last would leave the stream.
        bioReserveBuffered(s, taken - last);
        bioReserveBuffered(s, last);
        if (rc == lrplaced::kRecordsEnd) return 0;
        if (rc) return rc;
        continue;
      }
    }
    std::uint16_t tag = 0;
    std::span<const std::uint8_t> body;
    if (int rc = takeRecord(s, left, scratch, &tag, &body)) return rc;
    const int rc = lrplaced::applyPlacedRecord(o, tag, body.data(), body.size(), version);
    if (rc == lrplaced::kRecordsEnd) return 0;
    if (rc) return rc;
  }
}

int takeRecord(BIOSTRUCT* s, LONG left, std::vector<std::uint8_t>& scratch, std::uint16_t* tag,
               std::span<const std::uint8_t>* body) {
  // A short record that lies wholly in the stream's buffer is taken from there; any other
  // (long, padded, skipped or damaged) goes the record stream's own way.
  if (s->version > 2 && s->room >= 4) {
    const std::uint8_t* h = s->current;
    const std::uint16_t t = std::uint16_t(lrplaced::get16(h));
    const SHORT length = SHORT(lrplaced::get16(h + 2));
    if (length >= 4 && length <= s->room && length <= left && bioIsValidTag(SHORT(t))) {
      // Reserved in place, without a call: the buffer holds the record.
      bioReserveBuffered(s, length);
      *tag = t;
      *body = std::span<const std::uint8_t>(h + 4, std::size_t(length - 4));
      return 0;
    }
  }
  if (int rc = readRecordBody(s, tag, scratch)) return rc;
  *body = std::span<const std::uint8_t>(scratch.data(), scratch.size());
  return 0;
}

int readRecordBody(BIOSTRUCT* s, std::uint16_t* tag, std::vector<std::uint8_t>& body) {
  BIORECORD r{};
  if (int rc = bioOpenRecord(s, &r)) return rc;
  const LONG length = r.shortLength > 0 ? r.shortLength : r.longLength;
  const LONG n = length - (bioGetPosition(s) - r.start);
  if (n < 0 || n > recordBytesLeft(s)) return BIOERR_RECLEN;
  body.resize(std::size_t(n));
  if (n > 0) {
    if (int rc = bioRead(s, body.data(), n)) return rc;
    if (s->transferCount != n) return BIOERR_READ;
  }
  if (int rc = bioCloseRecord(s, &r)) return rc;
  *tag = std::uint16_t(r.tag);
  return 0;
}

// Ids back into objects; an id outside the document (the data owner's too) is refused.
int resolvePlaced(FormObj* o, UIObject* const* table, std::uint32_t count) {
  int rc = 0;
  auto resolve = [&](UIObject*& link) {
    const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(link);
    if (!id) return;
    if (id > count) {
      link = nullptr;
      rc = kFMBadFile;
      return;
    }
    link = table[id - 1];
  };
  resolve(o->owner);
  resolve(o->nextTab);
  resolve(o->prevTab);
  resolve(o->dataOwner);
  if (o->orderList)
    for (auto* e = static_cast<FOlayoutEntry*>(o->orderList); !(e->flags & kFOLayoutEnd); ++e) resolve(e->object);
  return rc;
}
}  // namespace layoutrt

std::uint32_t FMtoolClassType(std::int32_t tool) {
  switch (tool) {
    case 1: return 5;    // Box
    case 2: return 4;    // Line
    case 3: return 6;    // Ellipse
    case 4: return 7;    // Text
    case 5: return 27;   // Bitmap
    case 6: return 37;   // OLE
    case 7: return 13;   // Button
    case 8: return 8;    // Field
    case 9: return 9;    // TableFrame
    case 10: return 38;  // Multirecord
    case 11: return 10;  // Graph
    case 12: return 33;  // Crosstab
    case 13: return 47;  // Notebook
    case 17: return 14;  // Page
    default: return 0;
  }
}
