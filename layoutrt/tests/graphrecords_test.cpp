// The Graph's own records: which are written and in what order, a read-back that writes the
// same bytes, and the records a reader refuses so that the document reader skips the Graph.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "graphrecords.h"

namespace graphrecords_test {
namespace {

using namespace layoutrt::graphrec;
using Bytes = std::vector<std::uint8_t>;

struct Rec {
  std::uint16_t tag;
  Bytes body;
};

Bytes written(const Records& r, bool top) {
  BIOMEMSOURCE src{nullptr};
  BIOSTRUCT* s = nullptr;
  EXPECT_EQ(0, bioOpen(7, &src, &s, BIO_WRITE | BIO_SRC_MEMORY));
  EXPECT_EQ(0, writeRecords(s, r, top));
  const LONG size = bioGetPosition(s);
  HGLOBAL memory = nullptr;
  bioClose(s, &memory);
  Bytes out(std::size_t(size > 0 ? size : 0));
  if (memory && size > 0) std::memcpy(out.data(), GlobalLock(memory), out.size()), GlobalUnlock(memory);
  if (memory) GlobalFree(memory);
  return out;
}

// Splits a run of records into tags and bodies.
std::vector<Rec> split(const Bytes& b) {
  std::vector<Rec> out;
  for (std::size_t at = 0; at + 4 <= b.size();) {
    const std::uint16_t tag = std::uint16_t(b[at] | b[at + 1] << 8);
    std::size_t length = std::size_t(b[at + 2] | b[at + 3] << 8), head = 4;
    if (length & 0x8000) {
      length = (length & 0x7FFF) << 16 | std::size_t(b[at + 4] | b[at + 5] << 8);
      head = 6;
    }
    EXPECT_GE(length, head);
    EXPECT_LE(at + length, b.size());
    if (length < head || at + length > b.size()) break;
    out.push_back({tag, Bytes(b.begin() + long(at + head), b.begin() + long(at + length))});
    at += length;
  }
  return out;
}

std::vector<std::uint16_t> tagsOf(const std::vector<Rec>& rs) {
  std::vector<std::uint16_t> t;
  for (const Rec& r : rs) t.push_back(r.tag);
  return t;
}

Records threeColumns() {
  Records r;
  r.setColumnCount(3);
  r.main[30] = 1;  // Tabular
  return r;
}

// A Graph with texts, a string-list id, two bindings and distinct bytes everywhere.
Records fullGraph() {
  Records r = threeColumns();
  for (std::size_t i = 0; i < r.main.size(); ++i)
    if (i != 22 && i != 23 && i != 30) r.main[i] = std::uint8_t(i * 7 + 1);
  for (std::size_t i = 0; i < r.series.size(); ++i) r.series[i] = std::uint8_t(i * 13 + 5);
  for (std::size_t n = 0; n < kSeriesCount; ++n) r.markerSizes[n] = std::uint16_t(100 + n);
  r.labelFormat = 0x0102;
  const char pool[] = "\0Sales\0Month\0";
  r.textPool.assign(pool, pool + sizeof pool - 1);
  r.textOffsets = {1, 7, 0, 0, 0, 0};
  r.stringIds.assign(kStringIds, 0);
  r.stringIds[4] = 0x00A1B2C3;
  r.bindings = {{0, 2, 2, 1, 0, 0}, {1, 2, 6, 3, 1, 0}};
  return r;
}

TEST(GraphRecords, WhichRecordsAreWrittenAndInWhatOrder) {
  const auto unbound = split(written(threeColumns(), false));
  EXPECT_EQ((std::vector<std::uint16_t>{23, 45, 24, 57}), tagsOf(unbound));
  ASSERT_EQ(4u, unbound.size());
  EXPECT_EQ(220u, unbound[0].body.size());
  EXPECT_EQ(2u, unbound[1].body.size());
  EXPECT_EQ(384u, unbound[2].body.size());
  EXPECT_EQ(32u, unbound[3].body.size());

  // A string-list id alone adds record 72; texts add 25 before and 26 after it; bindings are
  // written only with a top link.
  Records ids = threeColumns();
  ids.stringIds.assign(kStringIds, 0);
  EXPECT_EQ((std::vector<std::uint16_t>{23, 45, 24, 57}), tagsOf(split(written(ids, true))))
      << "an ids block of zeros is not written";
  ids.stringIds[19] = 9;
  EXPECT_EQ((std::vector<std::uint16_t>{23, 45, 24, 57, 72}), tagsOf(split(written(ids, false))));

  const Records full = fullGraph();
  EXPECT_EQ((std::vector<std::uint16_t>{23, 45, 24, 57, 25, 72, 26}), tagsOf(split(written(full, false))));
  const auto bound = split(written(full, true));
  EXPECT_EQ((std::vector<std::uint16_t>{23, 45, 24, 57, 25, 72, 26, 27, 27}), tagsOf(bound));
  EXPECT_EQ(12u, bound[6].body.size()) << "(3 columns + 3) offsets of 16 bits";
  EXPECT_EQ((Bytes{1, 0, 2, 6, 0, 3, 0, 1, 0}), bound[8].body) << "column, table id, type, field, operators";
  EXPECT_EQ((Bytes{0x02, 0x01}), bound[1].body);
  EXPECT_EQ((Bytes{100, 0, 101, 0}), Bytes(bound[3].body.begin(), bound[3].body.begin() + 4));
}

TEST(GraphRecords, ReadBackWritesTheSameBytes) {
  const Bytes first = written(fullGraph(), true);
  for (int version : {11, 12}) {
    Records back;
    for (const Rec& r : split(first)) EXPECT_EQ(0, takeRecord(back, r.tag, r.body, version)) << r.tag;
    EXPECT_EQ(first, written(back, true)) << "version " << version;
    EXPECT_EQ(3, back.columnCount());
    EXPECT_EQ(2u, back.bindings.size());
  }
}

TEST(GraphRecords, ManyColumnsAndLongTextsTakeTheLongRecordHead) {
  Records r = threeColumns();
  r.setColumnCount(20000);
  r.textPool.assign(40000, 'x');
  r.textPool.front() = r.textPool.back() = 0;
  r.textOffsets.assign(20003, 1);
  const Bytes first = written(r, false);
  const auto recs = split(first);
  ASSERT_EQ(6u, recs.size());
  EXPECT_EQ(40000u, recs[4].body.size());
  EXPECT_EQ(40006u, recs[5].body.size());
  Records back;
  for (const Rec& x : recs) EXPECT_EQ(0, takeRecord(back, x.tag, x.body, 12)) << x.tag;
  EXPECT_EQ(first, written(back, false));
}

TEST(GraphRecords, RefusedRecordsAndUnknownTags) {
  const Bytes pool{0, 'A', 0};
  struct Case {
    const char* what;
    std::uint16_t tag;
    Bytes body;
    int version;
    int answer;
  };
  const Case cases[] = {
      {"unknown tag from version 12 is skipped", 99, {1, 2, 3}, 12, 0},
      {"unknown tag at version 11", 99, {1, 2, 3}, 11, kErrUnreadable},
      {"pool not ending in 0", kTagTextPool, {0, 'A', 'B'}, 12, kErrUnreadable},
      {"pool not starting with 0", kTagTextPool, {'A', 0}, 12, kErrUnreadable},
      {"empty pool", kTagTextPool, {}, 12, kErrUnreadable},
      {"offsets for 2 columns in a 3-column Graph", kTagTextOffsets, Bytes(10, 0), 12, kErrUnreadable},
      {"offset at the pool's size", kTagTextOffsets, {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 12, kErrUnreadable},
      {"offsets inside the pool", kTagTextOffsets, {0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 12, 0},
      {"binding of column 5 in 3 columns", kTagBinding, {5, 0, 1, 2, 0, 1, 0, 0, 0}, 12, kErrUnreadable},
      {"binding of column 2", kTagBinding, {2, 0, 1, 2, 0, 1, 0, 0, 0}, 12, 0},
      {"short binding", kTagBinding, {0, 0, 1, 2, 0, 1, 0, 0}, 12, kErrUnreadable},
      {"marker sizes of 15 series", kTagMarkerSizes, Bytes(30, 0), 12, kErrUnreadable},
      {"short main settings", kTagMain, Bytes(219, 0), 11, kErrUnreadable},
      {"short series styles", kTagSeries, Bytes(383, 0), 11, kErrUnreadable},
      {"short label format", kTagLabelFormat, {1}, 11, kErrUnreadable},
  };
  for (const Case& c : cases) {
    Records r = threeColumns();
    ASSERT_EQ(0, takeRecord(r, kTagTextPool, pool, 12));
    EXPECT_EQ(c.answer, takeRecord(r, c.tag, c.body, c.version)) << c.what;
  }
}

TEST(GraphRecords, BindingSlotsFollowTheKindAndAFailedIdsRecordLeavesNoIds) {
  // 2-D Summary has three slots whatever the column count.
  Records r;
  r.setColumnCount(2);
  r.main[30] = 0x10 | kBind2DSummary;  // bits above the kind are not the kind
  EXPECT_EQ(0, takeRecord(r, kTagBinding, Bytes{2, 0, 4, 6, 0, 1, 0, 1, 0}, 12));
  EXPECT_EQ(kErrUnreadable, takeRecord(r, kTagBinding, Bytes{3, 0, 4, 6, 0, 1, 0, 1, 0}, 12));
  // The same column again replaces its binding.
  EXPECT_EQ(0, takeRecord(r, kTagBinding, Bytes{2, 0, 7, 6, 0, 9, 0, 2, 0}, 12));
  ASSERT_EQ(1u, r.bindings.size());
  EXPECT_EQ(7, r.bindings[0].tableId);
  EXPECT_EQ(9, r.bindings[0].field);

  // A later main record with fewer columns drops the bindings beyond them; a later, smaller
  // pool leaves no offset outside it.
  Records t = threeColumns();
  ASSERT_EQ(0, takeRecord(t, kTagBinding, Bytes{2, 0, 4, 6, 0, 1, 0, 1, 0}, 12));
  ASSERT_EQ(0, takeRecord(t, kTagBinding, Bytes{1, 0, 4, 6, 0, 1, 0, 1, 0}, 12));
  ASSERT_EQ(0, takeRecord(t, kTagTextPool, Bytes{0, 'L', 'o', 'n', 'g', 0}, 12));
  ASSERT_EQ(0, takeRecord(t, kTagTextOffsets, Bytes{5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 12));
  ASSERT_EQ(0, takeRecord(t, kTagTextPool, Bytes{0, 'A', 0}, 12));
  EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 0, 0, 0, 0}), t.textOffsets);
  Records two = threeColumns();
  two.setColumnCount(2);
  ASSERT_EQ(0, takeRecord(t, kTagMain, two.main, 12));
  ASSERT_EQ(1u, t.bindings.size());
  EXPECT_EQ(1, t.bindings[0].column);
  EXPECT_EQ(5u, t.textOffsets.size());

  Bytes ids(80, 0);
  ids[0] = 5;
  EXPECT_EQ(0, takeRecord(r, kTagStringIds, ids, 12));
  EXPECT_TRUE(r.anyStringId());
  EXPECT_EQ(kErrUnreadable, takeRecord(r, kTagStringIds, Bytes(79, 0), 12));
  EXPECT_TRUE(r.stringIds.empty());
}

}  // namespace
}  // namespace graphrecords_test
