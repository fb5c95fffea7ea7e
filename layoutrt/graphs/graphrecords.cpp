// The Graph's own records: written in their stored order, read with the checks that let the
// document reader skip a Graph it cannot take and go on.
#include "graphrecords.h"

#include <cstring>

namespace layoutrt::graphrec {
namespace {

constexpr int kCurrentLayout = 11;
constexpr int kOldestLayout = kOldestVersion;

std::uint16_t u16At(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint16_t(b[at] | b[at + 1] << 8);
}
std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(u16At(b, at)) | std::uint32_t(u16At(b, at + 2)) << 16;
}
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// One record whole: the short head when it fits, else the long one (a pool of long texts, the
// offsets of many columns).
int writeWhole(BIOSTRUCT* s, std::uint16_t tag, const void* body, std::size_t n) {
  if (n > 0x7FFFFFF0u) return BIOERR_RECLEN;
  BIORECORD r{};
  r.tag = SHORT(tag);
  r.shortLength = n + 4 <= 0x7FFF ? SHORT(n + 4) : SHORT(0);
  if (int rc = bioOpenRecord(s, &r)) return rc;
  if (n)
    if (int rc = bioWrite(s, body, LONG(n))) return rc;
  return bioCloseRecord(s, &r);
}

// Reads an older record front to back; a record shorter than its layout fails the reader.
struct OldRecord {
  std::span<const std::uint8_t> b;
  std::size_t at = 0;
  bool shortRecord = false;
  std::span<const std::uint8_t> take(std::size_t n) {
    if (shortRecord || b.size() - at < n) {
      shortRecord = true;
      return {};
    }
    at += n;
    return b.subspan(at - n, n);
  }
  void skip(std::size_t n) { take(n); }
  // Copies n bytes to the current layout's offset.
  void copy(std::uint8_t* to, std::size_t n) {
    auto from = take(n);
    if (!from.empty()) std::memcpy(to, from.data(), n);
  }
  // A 32-bit value of an older block whose current field is its low 16 bits (logicals, font ids).
  void low16(std::uint8_t* to) { copy(to, 2), skip(2); }
};

// Fields that an older layout does not hold: a font id 0 is no document font and leaves the
// chart's own font in place; the background is the chart's own plain white fill.
constexpr std::uint32_t kWhite = 0x00FFFFFF;

void putAt(std::uint8_t* to, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) to[i] = std::uint8_t(v >> (8 * i));
}

// The main settings of Graph versions 2 to 10 in the current layout.
int convertMain(Records& r, std::span<const std::uint8_t> body, int v) {
  std::array<std::uint8_t, kMainSize> m{};
  std::uint8_t* o = m.data();
  OldRecord in{body};
  in.copy(o, 32);  // colour to binding word, in every version
  if (v < 4) in.skip(2);
  in.copy(o + 32, 9);  // title box colour and pattern
  for (int font : {41, 47}) {
    if (v < 4) continue;
    if (v == 10) in.low16(o + font);
    else in.copy(o + font, 2);
    in.copy(o + font + 2, 4);
  }
  in.copy(o + 53, 6);  // legend position and colour
  if (v < 4) in.skip(2);
  in.copy(o + 59, 5);
  if (v == 10) in.low16(o + 64);
  else if (v >= 4) in.copy(o + 64, 2);
  if (v >= 4) in.copy(o + 66, 4);
  if (v == 10) {
    for (std::size_t i = 0; i < 5; ++i) in.low16(o + 70 + 2 * i);
    in.copy(o + 80, 4);
  } else {
    if (v < 6) in.skip(2);
    in.copy(o + 70, 14);
  }
  in.copy(o + 84, 4);  // label location and number format
  if (v == 10) in.low16(o + 88);
  else in.copy(o + 88, 2);
  in.copy(o + 90, 4);
  for (int axis : {94, 138}) {
    std::uint8_t* a = o + axis;
    if (v == 10) {
      in.low16(a), in.low16(a + 2);  // automatic scale, logarithmic
      in.copy(a + 4, 24);            // low, high, increment
      in.low16(a + 28);              // alternate ticks
      in.copy(a + 30, 2);            // tick format
      in.low16(a + 32), in.copy(a + 34, 4);
      in.skip(8);  // the axis title font, which this version stored but never used
    } else {
      in.copy(a, 32);
      if (v >= 4) in.copy(a + 32, 12);  // tick font, axis title font
    }
  }
  if (v >= 5) in.copy(o + 182, 9);
  else putAt(o + 182, kWhite), putAt(o + 186, kWhite);
  in.copy(o + 191, 27);  // left wall, back wall, base floor
  in.copy(o + 218, 2);   // point count
  if (in.shortRecord) return kErrUnreadable;
  std::memcpy(r.main.data(), m.data(), kMainSize);
  return 0;
}

// The series entries of Graph versions 2 to 10 in the current layout. Version 8 also keeps the
// marker size in the entry; versions below 5 have 13 entries, and version 4 a series title font,
// which the current layout has no place for.
int convertSeries(Records& r, std::span<const std::uint8_t> body, int v) {
  decltype(r.series) series = r.series;
  auto sizes = r.markerSizes;
  OldRecord in{body};
  const std::size_t entries = v < 5 ? 13 : kSeriesCount;
  for (std::size_t n = 0; n < entries; ++n) {
    std::uint8_t* e = series.data() + kSeriesEntry * n;
    in.copy(e, 20);  // type override to pattern (version 10 as one block of the same bytes)
    if (v == 8) {
      auto size = in.take(2);
      if (!size.empty()) sizes[n] = u16At(size, 0);
    }
    if (v < 5) in.skip(4);
    if (v == 4) in.skip(6);
    in.copy(e + 20, 4);  // exploded slices
  }
  if (in.shortRecord) return kErrUnreadable;
  r.series = series;
  r.markerSizes = sizes;
  return 0;
}

}  // namespace

bool Records::anyStringId() const {
  for (std::uint32_t id : stringIds)
    if (id) return true;
  return false;
}

int writeRecords(BIOSTRUCT* s, const Records& r, bool hasTopLink) {
  if (int rc = writeWhole(s, kTagMain, r.main.data(), r.main.size())) return rc;
  std::vector<std::uint8_t> b;
  put16(b, r.labelFormat);
  if (int rc = writeWhole(s, kTagLabelFormat, b.data(), b.size())) return rc;
  if (int rc = writeWhole(s, kTagSeries, r.series.data(), r.series.size())) return rc;
  b.clear();
  for (std::uint16_t size : r.markerSizes) put16(b, size);
  if (int rc = writeWhole(s, kTagMarkerSizes, b.data(), b.size())) return rc;
  const bool texts = !r.textPool.empty();
  if (texts)
    if (int rc = writeWhole(s, kTagTextPool, r.textPool.data(), r.textPool.size())) return rc;
  if (r.anyStringId()) {
    b.clear();
    for (std::size_t i = 0; i < kStringIds; ++i) put32(b, i < r.stringIds.size() ? r.stringIds[i] : 0);
    if (int rc = writeWhole(s, kTagStringIds, b.data(), b.size())) return rc;
  }
  if (texts) {
    // Always column count + 3 offsets, whatever the array holds, so that the reader's size
    // check holds for what is written.
    b.clear();
    const std::size_t n = std::size_t(r.columnCount()) + 3;
    for (std::size_t i = 0; i < n; ++i) put16(b, i < r.textOffsets.size() ? r.textOffsets[i] : 0);
    if (int rc = writeWhole(s, kTagTextOffsets, b.data(), b.size())) return rc;
  }
  if (hasTopLink)
    for (const Binding& g : r.bindings) {
      b.clear();
      put16(b, g.column);
      b.push_back(g.tableId);
      put16(b, g.valueType);
      put16(b, g.field);
      b.push_back(g.summary);
      b.push_back(g.summary2);
      if (int rc = writeWhole(s, kTagBinding, b.data(), b.size())) return rc;
    }
  return 0;
}

int readRecords(Records& r, std::span<const std::uint8_t> b) {
  for (std::size_t at = 0; at + 4 <= b.size();) {
    const std::uint16_t tag = u16At(b, at);
    std::size_t length = u16At(b, at + 2), head = 4;
    if (length & 0x8000) {
      if (at + 6 > b.size()) return kErrUnreadable;
      length = (length & 0x7FFF) << 16 | u16At(b, at + 4);
      head = 6;
    }
    if (length < head || length > b.size() - at) return kErrUnreadable;
    if (tag == 0) return 0;
    if (int rc = takeRecord(r, tag, b.subspan(at + head, length - head), kCurrentLayout)) return rc;
    at += length;
  }
  return kErrUnreadable;  // no end record
}

int takeRecord(Records& r, std::uint16_t tag, std::span<const std::uint8_t> body, int version, bool summaryObject) {
  switch (tag) {
    case kTagMain:
      if (version < kOldestLayout) return kErrUnreadable;
      if (version < kCurrentLayout) {
        if (int rc = convertMain(r, body, version)) return rc;
        // Before version 3 the binding kind followed the object's summary flag.
        if (version < 3) r.main[30] = std::uint8_t((r.main[30] & ~0x7) | (summaryObject ? kBind2DSummary : 1));
      } else if (body.size() < kMainSize) {
        return kErrUnreadable;
      } else {
        std::memcpy(r.main.data(), body.data(), kMainSize);
      }
      // The offsets and the bindings follow the column count: the new ones are cleared, the
      // ones beyond it go.
      r.textOffsets.resize(std::size_t(r.columnCount()) + 3, 0);
      std::erase_if(r.bindings, [&](const Binding& g) { return g.column >= r.bindingSlots(); });
      return 0;
    case kTagSeries:
      if (version < kOldestLayout) return kErrUnreadable;
      if (version < kCurrentLayout) return convertSeries(r, body, version);
      if (body.size() < r.series.size()) return kErrUnreadable;
      std::memcpy(r.series.data(), body.data(), r.series.size());
      return 0;
    case kTagMarkerSizes:
      if (body.size() != kSeriesCount * 2) return kErrUnreadable;
      for (std::size_t n = 0; n < kSeriesCount; ++n) r.markerSizes[n] = u16At(body, 2 * n);
      return 0;
    case kTagLabelFormat:
      if (body.size() < 2) return kErrUnreadable;
      r.labelFormat = u16At(body, 0);
      return 0;
    case kTagTextPool:
      if (body.empty() || body.front() != 0 || body.back() != 0) return kErrUnreadable;
      r.textPool.assign(body.begin(), body.end());
      // An offset outside the new pool would name no text: it names the empty text at 0.
      for (std::uint16_t& at : r.textOffsets)
        if (at >= r.textPool.size()) at = 0;
      return 0;
    case kTagTextOffsets: {
      const std::size_t n = std::size_t(r.columnCount()) + 3;
      if (body.size() != n * 2) return kErrUnreadable;
      std::vector<std::uint16_t> offsets(n);
      for (std::size_t i = 0; i < n; ++i)
        if ((offsets[i] = u16At(body, 2 * i)) >= r.textPool.size()) return kErrUnreadable;
      r.textOffsets = std::move(offsets);
      return 0;
    }
    case kTagStringIds:
      if (body.size() != kStringIds * 4) {
        // A failing read leaves the Graph without an ids block.
        r.stringIds.clear();
        return kErrUnreadable;
      }
      r.stringIds.resize(kStringIds);
      for (std::size_t i = 0; i < kStringIds; ++i) r.stringIds[i] = u32At(body, 4 * i);
      return 0;
    case kTagBinding: {
      if (body.size() != kBindingSize) return kErrUnreadable;
      Binding g{u16At(body, 0), body[2], u16At(body, 3), u16At(body, 5), body[7], body[8]};
      if (g.column >= r.bindingSlots()) return kErrUnreadable;
      // A later record for the same column replaces the earlier one.
      for (Binding& have : r.bindings)
        if (have.column == g.column) {
          have = g;
          return 0;
        }
      r.bindings.push_back(g);
      return 0;
    }
    default: return version >= kSkipsUnknownFrom ? 0 : kErrUnreadable;
  }
}

}  // namespace layoutrt::graphrec
