// The Graph's own records: which are written and in what order, a read-back that writes the
// same bytes, and the records a reader refuses so that the document reader skips the Graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <map>
#include <vector>

#include "coresvc/biostream.h"
#include "graphrecords.h"

namespace graphrecords_test {
namespace {

using namespace layoutrt::graphrec;
using Bytes = std::vector<std::uint8_t>;

// One record cut out of the stream by split(): its body has the tag and length head stripped, so
// it can go straight to takeRecord().
struct Rec {
  std::uint16_t tag;
  Bytes body;
};

// Runs writeRecords() into a memory stream and returns exactly the bytes it wrote; a stream with
// no bytes gives an empty vector. The checks are EXPECT because ASSERT returns without a value and
// so cannot be used in a function that returns one.
Bytes written(const Records& r, bool top) {
  BIOMEMSOURCE src{nullptr};
  BIOSTRUCT* s = nullptr;
  EXPECT_EQ(0, bioOpen(7, &src, &s, BIO_WRITE | BIO_SRC_MEMORY));
  EXPECT_EQ(0, writeRecords(s, r, top));
  // The position has to be read before the close, which ends the stream. It also gives the exact
  // length, while a global memory block may be larger than what was asked for.
  const LONG size = bioGetPosition(s);
  HGLOBAL memory = nullptr;
  // The close hands the stream's memory block over, and from here it belongs to this function,
  // which frees it below.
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
    // Bit 15 of the length word marks the long head: the other 15 bits are the upper part of the
    // length and a further word is the lower part. A body of 40000 bytes has length 40006
    // (0x9C46), stored as the words 0x8000 and 0x9C46.
    if (length & 0x8000) {
      length = (length & 0x7FFF) << 16 | std::size_t(b[at + 4] | b[at + 5] << 8);
      head = 6;
    }
    // The stored length counts the head too, so a record with an empty body has length 4, or 6
    // with the long head.
    EXPECT_GE(length, head);
    EXPECT_LE(at + length, b.size());
    // The expectations above report a bad length but do not stop the loop. Without this break a
    // length of 0 would never advance, and one that is too long would copy past the end of the
    // bytes.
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

// The smallest Graph the tests start from: no texts, ids or bindings. Three columns mean six text
// offsets (columns + 3) and, as the kind is Tabular, binding columns 0 to 2.
Records threeColumns() {
  Records r;
  r.setColumnCount(3);
  r.main[30] = 1;  // Tabular
  return r;
}

// A Graph with texts, a string-list id, two bindings and distinct bytes everywhere.
Records fullGraph() {
  Records r = threeColumns();
  // Bytes 22 and 23 hold the column count and byte 30 the binding kind, so they keep their values.
  // The filled bytes all differ, since 7 is odd and the block is shorter than 256 bytes; a field
  // read from the wrong offset therefore shows.
  for (std::size_t i = 0; i < r.main.size(); ++i)
    if (i != 22 && i != 23 && i != 30) r.main[i] = std::uint8_t(i * 7 + 1);
  for (std::size_t i = 0; i < r.series.size(); ++i) r.series[i] = std::uint8_t(i * 13 + 5);
  for (std::size_t n = 0; n < kSeriesCount; ++n) r.markerSizes[n] = std::uint16_t(100 + n);
  r.labelFormat = 0x0102;
  // The literal's own closing zero is dropped by the -1 below, which leaves 13 bytes. "Sales"
  // starts at 1 and "Month" at 7, as the offsets say; offset 0 is the zero at the front and so an
  // empty text.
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
  // 16 series of 24 bytes; the record after it holds one 16-bit marker size for each series, 32
  // bytes.
  EXPECT_EQ(384u, unbound[2].body.size());
  EXPECT_EQ(32u, unbound[3].body.size());

  // A string-list id alone adds record 72; texts add 25 before and 26 after it; bindings are
  // written only with a top link.
  Records ids = threeColumns();
  ids.stringIds.assign(kStringIds, 0);
  EXPECT_EQ((std::vector<std::uint16_t>{23, 45, 24, 57}), tagsOf(split(written(ids, true))))
      << "an ids block of zeros is not written";
  // The last of the twenty ids, so the search for a nonzero id has to reach the end of the block.
  ids.stringIds[19] = 9;
  EXPECT_EQ((std::vector<std::uint16_t>{23, 45, 24, 57, 72}), tagsOf(split(written(ids, false))));

  const Records full = fullGraph();
  // The Graph has two bindings here as well; without the top link they are left out while its
  // texts and ids are still written.
  EXPECT_EQ((std::vector<std::uint16_t>{23, 45, 24, 57, 25, 72, 26}), tagsOf(split(written(full, false))));
  const auto bound = split(written(full, true));
  EXPECT_EQ((std::vector<std::uint16_t>{23, 45, 24, 57, 25, 72, 26, 27, 27}), tagsOf(bound));
  EXPECT_EQ(12u, bound[6].body.size()) << "(3 columns + 3) offsets of 16 bits";
  // Column, type and field take 16 bits, low byte first; the table id and the two operators take
  // one byte each, nine bytes in all.
  EXPECT_EQ((Bytes{1, 0, 2, 6, 0, 3, 0, 1, 0}), bound[8].body) << "column, table id, type, field, operators";
  EXPECT_EQ((Bytes{0x02, 0x01}), bound[1].body);
  EXPECT_EQ((Bytes{100, 0, 101, 0}), Bytes(bound[3].body.begin(), bound[3].body.begin() + 4));
}

TEST(GraphRecords, ReadBackWritesTheSameBytes) {
  const Bytes first = written(fullGraph(), true);
  for (int version : {11, 12}) {
    Records back;
    // The written order matters to the reader: the main record sets the column count that offsets
    // and bindings are checked against, and the pool has to be there before the offsets that point
    // into it.
    for (const Rec& r : split(first)) EXPECT_EQ(0, takeRecord(back, r.tag, r.body, version)) << r.tag;
    // Comparing a second writing covers all that is stored without comparing Records member by
    // member; a field lost in reading would change these bytes.
    EXPECT_EQ(first, written(back, true)) << "version " << version;
    EXPECT_EQ(3, back.columnCount());
    EXPECT_EQ(2u, back.bindings.size());
  }
}

TEST(GraphRecords, ManyColumnsAndLongTextsTakeTheLongRecordHead) {
  Records r = threeColumns();
  // 20000 columns need 20003 offsets, 40006 bytes. Like the 40000-byte pool, that is more than the
  // 32767 a short length can express, so both text records need the long head.
  r.setColumnCount(20000);
  r.textPool.assign(40000, 'x');
  // A pool must start and end with 0 or the reader refuses it; the offsets of 1 below lie inside
  // it.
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
  // Apart from the unknown tags, each refused body breaks one rule. Three columns need six
  // offsets, 12 bytes, so 10 bytes fit two columns. The pool loaded before each case has 3 bytes,
  // so offset 2 is the last one accepted and 3 is refused. The short blocks are one byte below
  // their full size.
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
    // Each case gets a fresh Graph, so what one record left behind cannot change the answer to the
    // next.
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
  // Three binding records leave one entry: the refused one added nothing and the last one
  // overwrote the first.
  ASSERT_EQ(1u, r.bindings.size());
  EXPECT_EQ(7, r.bindings[0].tableId);
  EXPECT_EQ(9, r.bindings[0].field);

  // A later main record with fewer columns drops the bindings beyond them; a later, smaller
  // pool leaves no offset outside it.
  Records t = threeColumns();
  // Column 2 is bound before column 1, so the check below shows that bindings are dropped by their
  // column and not by their place in the list.
  ASSERT_EQ(0, takeRecord(t, kTagBinding, Bytes{2, 0, 4, 6, 0, 1, 0, 1, 0}, 12));
  ASSERT_EQ(0, takeRecord(t, kTagBinding, Bytes{1, 0, 4, 6, 0, 1, 0, 1, 0}, 12));
  ASSERT_EQ(0, takeRecord(t, kTagTextPool, Bytes{0, 'L', 'o', 'n', 'g', 0}, 12));
  // Offset 5 is the last byte of the six-byte pool and is accepted. With the three-byte pool that
  // follows it lies outside and becomes 0, while offset 1 still fits and stays.
  ASSERT_EQ(0, takeRecord(t, kTagTextOffsets, Bytes{5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 12));
  ASSERT_EQ(0, takeRecord(t, kTagTextPool, Bytes{0, 'A', 0}, 12));
  EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 0, 0, 0, 0}), t.textOffsets);
  Records two = threeColumns();
  two.setColumnCount(2);
  // Going from three columns to two also shortens the offsets, from six to five.
  ASSERT_EQ(0, takeRecord(t, kTagMain, two.main, 12));
  ASSERT_EQ(1u, t.bindings.size());
  EXPECT_EQ(1, t.bindings[0].column);
  EXPECT_EQ(5u, t.textOffsets.size());

  Bytes ids(80, 0);
  ids[0] = 5;
  EXPECT_EQ(0, takeRecord(r, kTagStringIds, ids, 12));
  EXPECT_TRUE(r.anyStringId());
  // The ids read just before are lost as well: a refused ids record empties the list, unlike a
  // refused series record, which leaves the series as they were.
  EXPECT_EQ(kErrUnreadable, takeRecord(r, kTagStringIds, Bytes(79, 0), 12));
  EXPECT_TRUE(r.stringIds.empty());
}

// The main settings of an older version, written field by field in that version's order from
// a current record; fields the version lacks are left out, the 32-bit fields of version 10 get
// high bytes that the reader must drop.
Bytes olderMain(const Records& r, int v) {
  // The offsets passed to put() are those of the current 220-byte layout. For versions 6 to 9 the
  // pieces join without gaps, so the result equals the current record; the other versions differ
  // by padding, missing fields or wider ones.
  Bytes out;
  auto put = [&](std::size_t at, std::size_t n) { out.insert(out.end(), r.main.begin() + long(at), r.main.begin() + long(at + n)); };
  // Filler is 0xEE and not 0, so that a reader which takes padding or the upper half of a wide
  // field as data gives a visibly wrong value.
  auto pad = [&](std::size_t n) { out.insert(out.end(), n, 0xEE); };
  auto wide = [&](std::size_t at) { put(at, 2), pad(2); };  // a 32-bit field of version 10
  // A font is a 16-bit id and four bytes of colour, six bytes in all; version 10 widens the id and
  // makes it eight.
  auto font = [&](std::size_t at) {
    if (v == 10) wide(at);
    else put(at, 2);
    put(at + 2, 4);
  };
  put(0, 32);
  if (v < 4) pad(2);
  put(32, 9);
  if (v >= 4) font(41), font(47);
  put(53, 6);
  if (v < 4) pad(2);
  put(59, 5);
  if (v >= 4) font(64);
  if (v == 10) {
    for (std::size_t i = 0; i < 5; ++i) wide(70 + 2 * i);
    put(80, 4);
  } else {
    if (v < 6) pad(2);
    put(70, 14);
  }
  put(84, 4);
  font(88);
  // The two axis blocks, 44 bytes each: 32 bytes of settings and two fonts. Version 10 stores 54
  // bytes for each, with three widened fields, a widened font and eight filler bytes.
  for (std::size_t a : {94u, 138u}) {
    if (v == 10) {
      wide(a), wide(a + 2), put(a + 4, 24), wide(a + 28), put(a + 30, 2), font(a + 32);
      pad(8);  // the axis title font, ignored
    } else {
      put(a, 32);
      if (v >= 4) put(a + 32, 6), put(a + 38, 6);
    }
  }
  if (v >= 5) put(182, 9);
  put(191, 27);
  put(218, 2);
  return out;
}

// What an older main record reads as: the current record with the fields the version lacks as
// the chart's own (font ids and colours 0, the background white).
Records olderRead(Records r, int v) {
  // The Records came in by value, so clearing fields here leaves the caller's source intact for
  // the next version.
  auto clear = [&](std::size_t at, std::size_t n) { std::fill_n(r.main.begin() + long(at), n, 0); };
  if (v < 4) {
    clear(41, 12), clear(64, 6);
    for (std::size_t a : {94u, 138u}) clear(a + 32, 12);
    // Two four-byte colours, white being FF FF FF 00. They and byte 190 are the nine bytes that
    // olderMain() writes from version 5 on.
    for (std::size_t at : {182u, 186u}) r.main[at] = r.main[at + 1] = r.main[at + 2] = 0xFF, r.main[at + 3] = 0;
    r.main[190] = 0;
  } else if (v < 5) {
    for (std::size_t at : {182u, 186u}) r.main[at] = r.main[at + 1] = r.main[at + 2] = 0xFF, r.main[at + 3] = 0;
    r.main[190] = 0;
  }
  if (v == 10)
    for (std::size_t a : {94u, 138u}) clear(a + 38, 6);
  return r;
}

TEST(GraphRecords, OlderMainSettingsAreReadIntoTheCurrentLayout) {
  const Records source = fullGraph();
  for (int v = 2; v <= 10; ++v) {
    const Bytes old = olderMain(source, v);
    // Fixed sizes check olderMain() itself, so that a mistake in it cannot be hidden by the same
    // mistake in the reader. Version 4, for example, is 213 bytes, and version 5 adds the nine
    // background bytes to make 222.
    static const std::map<int, std::size_t> sizes{{2, 175}, {3, 175}, {4, 213}, {5, 222}, {6, 220}, {10, 258}};
    if (auto it = sizes.find(v); it != sizes.end()) {
      EXPECT_EQ(it->second, old.size()) << "version " << v;
    }
    Records r;
    ASSERT_EQ(0, takeRecord(r, kTagMain, old, v)) << "version " << v;
    const Records want = olderRead(source, v);
    for (std::size_t i = 0; i < kMainSize; ++i)
      EXPECT_EQ(want.main[i], r.main[i]) << "version " << v << ", offset " << i;
    EXPECT_EQ(6u, r.textOffsets.size()) << "the offsets follow the converted column count";
    EXPECT_EQ(kErrUnreadable, takeRecord(r, kTagMain, Bytes(old.begin(), old.end() - 1), v))
        << "version " << v << ": a record shorter than its layout";
  }
  // Before version 3 the binding kind follows the object's summary flag; the word's other bits stay.
  Records summary = fullGraph();
  // Kind 1 with bit 0x40 set beside it. At version 2 a set summary flag turns the kind into 3 and
  // gives 0x43, and a clear flag turns 0x43 back into 0x41.
  summary.main[30] = 0x41;
  Records r;
  ASSERT_EQ(0, takeRecord(r, kTagMain, olderMain(summary, 2), 2, true));
  EXPECT_EQ(0x43, r.main[30]);
  ASSERT_EQ(0, takeRecord(r, kTagMain, olderMain(summary, 3), 3, true));
  EXPECT_EQ(0x41, r.main[30]) << "from version 3 on the stored kind counts";
  summary.main[30] = 0x43;
  ASSERT_EQ(0, takeRecord(r, kTagMain, olderMain(summary, 2), 2, false));
  EXPECT_EQ(0x41, r.main[30]);
  // 300 bytes are more than the longest layout built here, 258, so the refusal comes from the
  // version and not from a short body.
  EXPECT_EQ(kErrUnreadable, takeRecord(r, kTagMain, Bytes(300, 0), 1)) << "below the oldest version";
}

TEST(GraphRecords, OlderSeriesEntriesAreReadIntoTheCurrentLayout) {
  const Records source = fullGraph();
  struct Layout {
    int version;
    std::size_t entries, size;
  };
  // 20 bytes of fields; then the marker size (8), the ignored word (below 5), the series title
  // font (4), and the exploded-slice mask.
  for (const Layout& l : {Layout{2, 13, 28}, Layout{3, 13, 28}, Layout{4, 13, 34}, Layout{5, 16, 24},
                          Layout{7, 16, 24}, Layout{8, 16, 26}, Layout{9, 16, 24}, Layout{10, 16, 24}}) {
    Bytes old;
    for (std::size_t n = 0; n < l.entries; ++n) {
      const auto e = source.series.begin() + long(kSeriesEntry * n);
      old.insert(old.end(), e, e + 20);
      // Version 8 keeps the marker size inside the series entry, low byte first: series 0 gets 01
      // 70, which is 0x7001.
      if (l.version == 8) old.insert(old.end(), {std::uint8_t(n + 1), 0x70});
      // What lies between the 20 bytes of fields and the 4-byte mask: 4 bytes for versions 2 and
      // 3, 10 for version 4, none from version 5 on once version 8's marker size is taken off.
      old.insert(old.end(), l.size - 24 - (l.version == 8 ? 2 : 0), 0xEE);
      old.insert(old.end(), e + 20, e + 24);
    }
    ASSERT_EQ(l.entries * l.size, old.size());
    Records r;
    // A value no layout here stores, so the check below can tell sizes the record set (version 8)
    // from those it must leave alone.
    r.markerSizes.fill(3);
    ASSERT_EQ(0, takeRecord(r, kTagSeries, old, l.version)) << "version " << l.version;
    // With 13 entries this is 312 of the 384 bytes; the last three series, 72 bytes, are then
    // expected to be zero.
    const std::size_t kept = l.entries * kSeriesEntry;
    EXPECT_TRUE(std::equal(r.series.begin(), r.series.begin() + long(kept), source.series.begin())) << "version " << l.version;
    EXPECT_TRUE(std::all_of(r.series.begin() + long(kept), r.series.end(), [](std::uint8_t b) { return b == 0; }))
        << "version " << l.version << ": the entries the version lacks stay clear";
    for (std::size_t n = 0; n < kSeriesCount; ++n)
      EXPECT_EQ(l.version == 8 ? 0x7000 + n + 1 : 3u, r.markerSizes[n]) << "version " << l.version << ", series " << n;
    Records cut;
    EXPECT_EQ(kErrUnreadable, takeRecord(cut, kTagSeries, Bytes(old.begin(), old.end() - 1), l.version));
    EXPECT_EQ(Records{}.series, cut.series) << "a refused record changes nothing";
  }
}

}  // namespace
}  // namespace graphrecords_test

namespace graphrecords_test {
namespace {

// The main settings a new Graph writes, byte for byte: a layout or a default that drifts shows
// here (no colour, bars, 8 fewest and most points, 3 columns, 8 groups, Tabular, automatic
// scales up to 100, 10 points).
TEST(GraphRecords, ANewGraphWritesItsGoldenMainSettings) {
  static const char kGolden[] =
      "ffffffff00000000000100000000000000000800080003000800000000000100ffffffffffffff00"
      "000000000000000000000000000000ffffffffffffff000000000000000001000000010001000000"
      "1e003c00020000000000000000000100000000000000000000000000000000005940000000000000"
      "00000000000000000000000000000000000001000000000000000000000000000000000059400000"
      "00000000000000000000000000000000000000000000ffffffff0000ff0000ffffc800ffffff0000"
      "ffffc800ffffff0000ffffc800ffffff00000a00";
  // Starts from newRecords(), which fills in the defaults, and not from a bare Records as the
  // other tests do.
  const auto records = split(written(newRecords(), false));
  ASSERT_FALSE(records.empty());
  ASSERT_EQ(23, records[0].tag);
  // Compared as hex text so that a mismatch prints both settings in full and the differing byte
  // can be found by its place, two digits for each offset.
  std::string hex;
  for (std::uint8_t b : records[0].body) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  EXPECT_EQ(kGolden, hex);
}

}  // namespace
}  // namespace graphrecords_test
