// The Graph's own records: written in their stored order, read with the checks that let the
// document reader skip a Graph it cannot take and go on.
#include "graphrecords.h"

#include <cstring>

namespace layoutrt::graphrec {
namespace {

constexpr int kCurrentLayout = 11;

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

int takeRecord(Records& r, std::uint16_t tag, std::span<const std::uint8_t> body, int version) {
  switch (tag) {
    case kTagMain:
      if (version < kCurrentLayout) return kOlderLayoutNotBuilt;
      if (body.size() < kMainSize) return kErrUnreadable;
      std::memcpy(r.main.data(), body.data(), kMainSize);
      // The offsets and the bindings follow the column count: the new ones are cleared, the
      // ones beyond it go.
      r.textOffsets.resize(std::size_t(r.columnCount()) + 3, 0);
      std::erase_if(r.bindings, [&](const Binding& g) { return g.column >= r.bindingSlots(); });
      return 0;
    case kTagSeries:
      if (version < kCurrentLayout) return kOlderLayoutNotBuilt;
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
