// The chart stream: the persisted record and its default, the LZW coder, and the records of
// a save and a load.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine.h"
#include "persist.h"

namespace stream_test {

struct Record {
  uint16_t tag;
  std::vector<uint8_t> bytes;
};
std::vector<Record> written;
size_t readAt = 0;
int writeRecord(uint16_t tag, uint16_t length, const void* bytes) {
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  written.push_back({tag, std::vector<uint8_t>(b, b + length)});
  return 1;
}
const void* readRecord(uint16_t* tag, uint16_t* length, void*) {
  if (readAt >= written.size()) return nullptr;
  Record& r = written[readAt++];
  *tag = r.tag;
  *length = uint16_t(r.bytes.size());
  static const uint8_t none = 0;
  return r.bytes.empty() ? &none : r.bytes.data();
}

struct Stream : ::testing::Test {
  void SetUp() override {
    gkResetEngine();
    written.clear();
    readAt = 0;
  }
  void TearDown() override { gkResetEngine(); }
};

std::vector<uint8_t> exported(GraphRec& g) {
  std::vector<uint8_t> b(sizeof(GraphRec_1));
  gkExportChart(&g, reinterpret_cast<GraphRec_1*>(b.data()));
  return b;
}

TEST_F(Stream, SaveAndLoadRestoreEveryPersistedField) {
  GraphRec g;
  g.init(1, "");
  g.titleText.setLine1String("Quarterly");
  g.legend.symbolWidth = 21;
  g.legend.fixedCount = 2;
  g.valueAxis.maxValue = 250;
  g.seriesInfo[3].kind = 2;
  ASSERT_EQ(chartSave(writeRecord, &g), 1);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].tag, 0);
  EXPECT_LT(written[0].bytes.size(), 1000u);
  EXPECT_EQ(written[1].tag, 1);
  EXPECT_TRUE(written[1].bytes.empty());
  // Byte 6352 of the stored delta is zero.
  std::vector<uint8_t> delta(sizeof(GraphRec_1));
  ASSERT_EQ(gkLzwDecode(written[0].bytes.data(), written[0].bytes.size(), delta.data(), delta.size()), delta.size());
  EXPECT_EQ(delta[6352], 0);

  GraphRec h;
  ASSERT_EQ(chartLoad(readRecord, &h), 1);
  EXPECT_EQ(h.version, 21);
  EXPECT_EQ(h.getDirty(), 255);
  EXPECT_EQ(h.numSeries(), 0);  // counts are the host's again
  EXPECT_EQ(h.legend.symbolWidth, 21);
  EXPECT_EQ(h.legend.fixedCount, 2);
  EXPECT_STREQ(h.titleText.getLine1String(), "Quarterly");
  h.nSeries = g.nSeries;
  h.nData = g.nData;
  // Loading marks the secondary axis as kept on the far side (bit 1), which init leaves clear.
  EXPECT_EQ(h.value2Axis.axisFlags2 & 3, 3u);
  g.value2Axis.axisFlags2 |= 2;
  std::vector<uint8_t> a = exported(h), e = exported(g);
  for (size_t i = 0; i < a.size(); i++) ASSERT_EQ(a[i], e[i]) << "byte " << i;
}

TEST_F(Stream, TypesOfTheLaterTableAreStoredAsBars) {
  GraphRec g;
  g.init(1, "");
  for (int type : {45, 1000}) {
    g.setType(type);
    EXPECT_EQ(reinterpret_cast<GraphRec_1*>(exported(g).data())->type, 1) << type;
  }
  g.setType(35);
  EXPECT_EQ(reinterpret_cast<GraphRec_1*>(exported(g).data())->type, 35);
}

TEST_F(Stream, DefaultRecordIsFixed) {
  GraphRec_1 d;
  gkDefaultRecord(&d);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&d);
  // A few bytes of the stored format: version, type, axis 1 hidden, the legend's box style,
  // the first series fill red and the last byte zero.
  EXPECT_EQ(b[0], 20);
  EXPECT_EQ(b[4], 1);
  EXPECT_EQ(b[368 + 4], 0);
  EXPECT_EQ(b[2596 + 122], 6);
  EXPECT_EQ(b[3409 + 4], 255);
  EXPECT_EQ(b[6349], 3);  // the last slot's legend symbol kind
  EXPECT_EQ(b[6352], 0);
}

TEST_F(Stream, CoderRoundTripsAndRestartsItsDictionary) {
  std::vector<uint8_t> zeros(6353, 0), out(6353 * 3 / 2 + 3), back(6353);
  size_t n = gkLzwEncode(zeros.data(), zeros.size(), out.data());
  EXPECT_LT(n, 400u);
  EXPECT_EQ(out[0], 0x80);  // the clear code 256 in 9 bits, most significant bit first
  EXPECT_EQ(gkLzwDecode(out.data(), n, back.data(), back.size()), zeros.size());
  EXPECT_EQ(back, zeros);
  // Random bytes need more codes than one dictionary holds.
  std::mt19937 rng(7);
  std::vector<uint8_t> noise(6353);
  for (auto& c : noise) c = uint8_t(rng());
  n = gkLzwEncode(noise.data(), noise.size(), out.data());
  EXPECT_GT(n, 6353u);
  EXPECT_LE(n, out.size());
  EXPECT_EQ(gkLzwDecode(out.data(), n, back.data(), back.size()), noise.size());
  EXPECT_EQ(back, noise);
  // A stream that decodes past the record is cut at its size.
  std::vector<uint8_t> longer(8000, 'a'), small(6353);
  n = gkLzwEncode(longer.data(), longer.size(), out.data());
  EXPECT_LE(gkLzwDecode(out.data(), n, small.data(), small.size()), small.size());
}

TEST_F(Stream, AChartThatDoesNotCompressIsNotSaved) {
  // A record of noise: its delta needs more bytes than the record holds.
  std::mt19937 rng(3);
  std::vector<uint8_t> noise(sizeof(GraphRec_1));
  for (auto& c : noise) c = uint8_t(rng());
  GraphRec g;
  g.init(1, "");
  gkImportChart(&g, reinterpret_cast<const GraphRec_1*>(noise.data()));
  EXPECT_EQ(chartSave(writeRecord, &g), 0);
  EXPECT_TRUE(written.empty());
}

TEST_F(Stream, ExtendedRecords) {
  GraphRec g;
  g.init(1, "");
  g.setType(5);
  g.markers[2].flags = 0;
  g.plotFrame.frameFlags |= 32;
  g.background.drawBackground = 1;
  g.valueAxis.unitsPosition = 2;
  ASSERT_EQ(chartExtSave(writeRecord, &g), 1);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0].tag, 2);
  EXPECT_EQ(written[0].bytes.size(), 26u);
  EXPECT_EQ(written[2].tag, 0xFFFF);
  GraphRec h;
  h.init(1, "");
  while (readAt < written.size()) ASSERT_EQ(chartExtLoad(readRecord, &h), 1);
  EXPECT_EQ(h.getType(), 5);
  EXPECT_EQ(h.markers[2].flags & 1, 0u);
  EXPECT_EQ(h.markers[3].flags & 1, 1u);
  EXPECT_TRUE(h.plotFrame.frameFlags & 32);
  EXPECT_EQ(h.background.drawBackground, 1);
  EXPECT_EQ(h.valueAxis.unitsPosition, 2);
  EXPECT_EQ(chartExtLoad(readRecord, &h), 0);  // nothing more

  // A record 2 one byte short changes nothing; a marker record of 20 bytes uses 16.
  written = {{2, std::vector<uint8_t>(25, 0xFF)}, {0x2001, std::vector<uint8_t>(20, 0)}};
  readAt = 0;
  EXPECT_EQ(chartExtLoad(readRecord, &h), 0);
  EXPECT_EQ(h.getType(), 5);
  EXPECT_EQ(chartExtLoad(readRecord, &h), 1);
  EXPECT_EQ(h.markers[3].flags & 1, 0u);
}

TEST_F(Stream, LoadOfDamagedRecordsLosesNothingElse) {
  GraphRec g;
  g.init(1, "");
  written = {{0, {0xFF, 0xFF, 0xFF, 0x12}}};
  EXPECT_EQ(chartLoad(readRecord, &g), 0);  // no record 1 after it
  written = {{5, {1, 2}}};
  readAt = 0;
  GraphRec h;
  h.init(1, "");
  EXPECT_EQ(chartLoad(readRecord, &h), 0);
  EXPECT_EQ(h.numSeries(), 3);  // a record of another tag is not loaded
}

}  // namespace stream_test
