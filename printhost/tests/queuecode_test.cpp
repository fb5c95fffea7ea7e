// Queue-code jobs: the container and the set-up, the drawing records against a recording
// graphics library, the page pass, and whole jobs on the "PDF File" printer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "printhost/app.h"
#include "printhost/queuecode.h"
#include "printhost/server.h"
#include "printhost/support.h"
#include "printhost/translator.h"
#include "qcwriter.h"
#include "queuecodetest.h"
#include "spooljobs.h"
#include "uidriver/uidriver.h"
#include "vrplat/hostpath.h"
#include "win32/file.h"
#include "win32/gdi.h"
#include "win32/commdlg.h"
#include "win32/gdisurface.h"
#include "win32/winspool.h"

namespace queuecode_test {

using namespace printhost;
using qcwriter::Bytes;
using qcwriter::Writer;
namespace ui = vrplat::uidriver;

// A record of a code and payload, with what it shows.
struct RecordCase {
  const char* what;
  uint8_t code;
  Bytes payload;
};

// ---- container and set-up --------------------------------------------------------------------

TEST_F(QueueCode, TheSpoolersIdIsThatOfTheOpenDocumentOfTheJobsName) {
  HDC dc = CreateDCA("VRPDF", "PDF File", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  std::string named = out.path + "/ledger.pdf";
  DOCINFOA info{sizeof(DOCINFOA), "Ledger", named.c_str(), nullptr, 0};
  EXPECT_EQ(FindJobId("PDF File", "Ledger"), -1) << "not begun";
  int id = StartDocA(dc, &info);
  ASSERT_GT(id, 0);
  EXPECT_EQ(FindJobId("PDF File", "Ledger"), id);
  EXPECT_EQ(FindJobId("PDF File", "Ledger 2"), -1) << "the whole name";
  EXPECT_EQ(FindJobId("No such printer", "Ledger"), -1);
  ASSERT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(FindJobId("PDF File", "Ledger"), -1) << "no longer spooling";
  DeleteDC(dc);
}

TEST_F(QueueCode, HeaderWithWrongVersionBytesIsRefusedAndFileDeleted) {
  Writer w;
  w.Setup("doc");
  for (int i = 8; i < 12; ++i) {
    Writer bad = w;
    bad.data[size_t(i)] ^= 0x40;
    RunJob(bad);
    ASSERT_EQ(processor->errors.size(), 1u) << "byte " << i;
    EXPECT_EQ(processor->errors[0], "32807");
    EXPECT_FALSE(Exists(file)) << "a refused spool file is still given back";
    EXPECT_FALSE(Exists(out.path + "/job.pdf"));
  }
}

TEST_F(QueueCode, SetupWithoutDocumentNamePrintsNothingAndDeletesTheFile) {
  Writer w;
  w.Record(0x9C, Bytes().u32(0x40)).Record(0x80, Bytes().u8(5));
  RunJob(w);
  EXPECT_TRUE(processor->errors.empty());
  EXPECT_EQ(processor->lastJob.jobByte1, 5) << "the set-up records before it were read";
  EXPECT_EQ(processor->lastPages, 0);
  EXPECT_FALSE(Exists(file));
  EXPECT_FALSE(Exists(out.path + "/job.pdf"));
}

TEST_F(QueueCode, ManualFeedAsksForItsSheetAndPagesAreReported) {
  Writer w;
  w.Setup("doc");
  w.Record(80, Bytes().u16(3));
  w.Object(100, 100, {{14, qcwriter::Colour(1, 0, 0, 0)}, {36, qcwriter::Rect(0, 0, 500, 500)}});
  w.Record(71);
  w.Object(100, 100, {{14, qcwriter::Colour(1, 0, 0, 0)}, {36, qcwriter::Rect(0, 0, 500, 500)}});
  w.Record(71).Record(69);
  std::vector<uint32_t> published;
  std::vector<std::pair<int, int>> seen;  // (page count, current page) at each publishing
  beforeRun = [&](CQueueCodeProcessor& p) {
    p.publish = [&](uint32_t bit) {
      published.push_back(bit);
      int pages = record.pages, first = record.firstPage;  // a packed record: copied out
      seen.push_back({pages, first});
    };
  };
  RunJob(w);
  EXPECT_TRUE(processor->errors.empty()) << processor->errors.front();
  EXPECT_EQ(processor->warnings, (std::vector<std::string>{"Insert sheet 3 for manual feed."}));
  EXPECT_EQ(processor->lastPages, 2);
  EXPECT_EQ(published, (std::vector<uint32_t>{kFilterCurrentPage, kFilterPageCount, kFilterCurrentPage, kFilterPageCount}));
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {1, 2}, {2, 2}}));
}

TEST_F(QueueCode, SetupRecordsFillTheJobContext) {
  Writer w;
  w.Record(0x9C, Bytes().u32(0xFFFF))
      .Record(0x9D, Bytes().u32(0x300).u16(0))
      .Record(0x97, Bytes().u8(2))
      .Record(0x88, Bytes().text("C:\\one").text("D:\\two\\"))
      .Record(0x83, Bytes().u16(3).text("abc", false).u16(0))
      .Record(0x87, Bytes().text("Printer").text("b").text("LPT1:").text("drv").text("e"))
      .Record(64, Bytes().wide("Wide").u8(1));
  RunJob(w);
  const JobContext& job = processor->lastJob;
  EXPECT_EQ(job.documentName, u"Wide");
  EXPECT_EQ(job.outputFlags, (0xFFFFu & ~0x187u) | 0x4000u) << "bits cleared, the extended-characters bit set";
  EXPECT_TRUE(job.extendedCharacters);
  EXPECT_EQ(job.twoSided, 2);
  EXPECT_EQ(job.optionCount, 1) << "a count of 0 is 1";
  EXPECT_EQ(job.folders[0], "C:\\one\\");
  EXPECT_EQ(job.folders[1], "D:\\two\\");
  EXPECT_EQ(std::string(job.dataBlocks[0].begin(), job.dataBlocks[0].end()), "abc");
  EXPECT_TRUE(job.dataBlocks[1].empty());
  EXPECT_EQ(job.printerTexts[0], "Printer");
  EXPECT_EQ(job.printerTexts[2], "LPT1:");
  EXPECT_EQ(processor->errors.back(), "32846 Printer") << "a printer that does not open";
  EXPECT_FALSE(Exists(file));
}

// Counts that run past their record are refused with a read error; the job prints nothing.
TEST_F(QueueCode, CountsPastTheirRecordAreRefused) {
  const RecordCase cases[] = {
      {"counted block longer than the record", 0x83, Bytes().u16(50).text("short", false)},
      {"second counted block missing", 0x84, Bytes().u16(1).u8(9)},
      {"settings block longer than its size", 0xAE, Bytes().zeros(2580)},
      {"device mode larger than the record", 0x82, Bytes().zeros(36).u16(148).u16(500).zeros(108)},
      {"document name longer than the record buffer", 64, Bytes().zeros(1019).u8(0)},
  };
  for (const RecordCase& c : cases) {
    Writer w;
    w.Record(0x9C, Bytes().u32(0x40)).Record(c.code, c.payload).Record(64, Bytes().text("doc", false).u8(0));
    RunJob(w);
    ASSERT_FALSE(processor->errors.empty()) << c.what;
    EXPECT_EQ(processor->errors[0], "32841") << c.what;
    EXPECT_EQ(processor->lastPages, 0) << c.what;
    EXPECT_FALSE(Exists(file)) << c.what;
  }
}

TEST(QueueCodeReader, PayloadLongerThanTheFileIsRefusedWithoutTakingItsMemory) {
  Folder folder;
  Writer w;
  w.Record(0xB0, Bytes().zeros(2000));
  w.data[16 + 2] = 0, w.data[16 + 3] = 0, w.data[16 + 4] = 0, w.data[16 + 5] = 0x70;  // 1.8 GB claimed
  std::string path = folder.path + "/long.qc";
  ASSERT_TRUE(w.Save(path));
  CQueueCodeFile file;
  ASSERT_TRUE(file.Open(path, false));
  CQueueCodeExtractor reader(file);
  std::vector<uint32_t> errors;
  reader.report = [&](uint32_t code, bool) { errors.push_back(code); };
  ASSERT_EQ(reader.ReadHeader(), 0);
  QueueRecord r;
  ASSERT_EQ(reader.ReadRecord(r), long(0x70000000));
  EXPECT_FALSE(r.loaded);
  std::vector<uint8_t> payload;
  EXPECT_FALSE(reader.ReadPayload(r, payload));
  EXPECT_TRUE(payload.empty());
  EXPECT_EQ(errors, (std::vector<uint32_t>{kErrRead}));
}

TEST_F(QueueCode, DocumentNameForms) {
  const std::u16string fallback = u"Default";
  struct Case {
    Bytes payload;
    std::u16string name;
  } cases[] = {
      {Bytes().u8(1), fallback},
      {Bytes().u8(0).u8(0), fallback},
      {Bytes().text("Report", false).u8(0), u"Report"},
      {Bytes().wide("Wide").u8(1), u"Wide"},
  };
  for (const Case& c : cases) EXPECT_EQ(DocumentNameOf(c.payload.b.data(), c.payload.b.size(), fallback), c.name);
}

TEST_F(QueueCode, StartCellOfAnArrangement) {
  struct Case {
    uint32_t start;
    int32_t first, second;
    bool order;
    int32_t cellFirst, cellSecond;
  } cases[] = {
      {6, 3, 2, false, 3, 2},   // columns x rows: the last cell
      {12, 3, 2, true, 3, 2},   // a multiple too
      {4, 3, 2, false, 1, 2},   // across: (n - 1) mod F + 1, (n - 1) / F + 1
      {4, 3, 2, true, 2, 2},    // by the order byte: (n - 1) / S + 1, (n - 1) mod S + 1
      {1, 3, 2, true, 1, 1},
      {5, 0, 2, false, 1, 1},   // no cells: the first
  };
  for (const Case& c : cases) {
    int32_t f = 0, s = 0;
    CQueueCodeExtractor::StartCell(c.start, c.first, c.second, c.order, &f, &s);
    EXPECT_EQ(f, c.cellFirst) << c.start << " of " << c.first << "x" << c.second;
    EXPECT_EQ(s, c.cellSecond) << c.start << " of " << c.first << "x" << c.second;
  }
}

TEST_F(QueueCode, ArrangementTakesItsPageSetupAndStartCell) {
  uint8_t block[CPrintHostSettings::kBlockSize] = {};
  uint32_t one = 1, cell = 6;
  std::memcpy(block + 2571, &one, 4);
  std::memcpy(block + 2575, &cell, 4);
  Bytes setup;
  setup.u32(9).zeros(20).u16(0x81).zeros(22).u32(32).u16(2).text("A4", false).u8(0);
  Writer w;
  w.Record(0x9C, Bytes().u32(0x40))
      .Record(99, Bytes().u32(3).u32(2).u32(0).zeros(12).zeros(3).u8(0))
      .Record(75, setup)
      .Record(64, Bytes().text("doc", false).u8(0));
  file = spool.path + "/JOB.QC";
  ASSERT_TRUE(w.Save(file));
  CQueueCodeProcessor p(spool.path);
  p.settings.SetBlock(block);
  p.defaultPrinter = "Nobody";
  JobRecord r = PrintRecord(file);
  p.Run(r);
  EXPECT_TRUE(p.lastJob.arranged);
  EXPECT_EQ(p.lastJob.cellFirst, 3);
  EXPECT_EQ(p.lastJob.cellSecond, 2);
  EXPECT_EQ(p.lastJob.pageSetup.value[1], 9);
  EXPECT_EQ(p.lastJob.pageSetup.value[7], 257) << "bit 0x80 of value 7 is kept as 256 more";
  EXPECT_EQ(p.lastJob.pageSetup.value[17], 32);
  EXPECT_EQ(p.lastJob.pageSetup.name, u"A4");
  // Without a page set-up behind it, the arrangement ends the set-up.
  Writer bad;
  bad.Record(99, Bytes().u32(3).u32(2).zeros(20)).Record(64, Bytes().text("doc", false).u8(0));
  RunJob(bad);
  EXPECT_EQ(processor->lastPages, 0);
  EXPECT_TRUE(processor->lastJob.documentName.empty());
}

TEST_F(QueueCode, Vr9LandscapePaperIsSwapped) {
  for (const char* client : {"VR9", "NW9"}) {
    DEVMODEA mode{};
    mode.dmSize = sizeof(DEVMODEA);
    mode.dmPaperLength = 2159;
    mode.dmPaperWidth = 2794;
    Bytes b;
    b.b.assign(reinterpret_cast<uint8_t*>(&mode), reinterpret_cast<uint8_t*>(&mode) + sizeof(mode));
    Writer w;
    w.Record(0x82, b).Record(0x87, Bytes().text("Nobody").text("").text("").text("").text(""));
    w.Record(64, Bytes().text("doc", false).u8(0));
    RunJob(w, 1, client);
    ASSERT_GE(processor->lastJob.deviceSettings.size(), sizeof(DEVMODEA));
    const DEVMODEA* got = reinterpret_cast<const DEVMODEA*>(processor->lastJob.deviceSettings.data());
    bool vr9 = std::string(client) == "VR9";
    EXPECT_EQ(got->dmPaperLength, vr9 ? 2794 : 2159) << client;
    EXPECT_EQ(got->dmPaperWidth, vr9 ? 2159 : 2794) << client;
  }
}

TEST_F(QueueCode, CountedFieldsStayInTheirSlots) {
  Bytes fine;
  fine.u16(2).text("ab", false).u16(0).u16(3).text("xyz", false).u16(0).u16(0).u16(1).u8('q');
  uint8_t area[960];
  ASSERT_TRUE(CQueueCodeExtractor::UnpackCountedFields(fine.b.data(), fine.b.size(), area));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 2), "ab");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area + 128), 3), "xyz");
  EXPECT_EQ(area[896], 'q');
  Bytes tooLong;
  tooLong.u16(65).zeros(65).u16(0).u16(0).u16(0).u16(0).u16(0);
  EXPECT_FALSE(CQueueCodeExtractor::UnpackCountedFields(tooLong.b.data(), tooLong.b.size(), area));
  Bytes past;
  past.u16(40).zeros(10);
  EXPECT_FALSE(CQueueCodeExtractor::UnpackCountedFields(past.b.data(), past.b.size(), area));
  EXPECT_EQ(area[0], 0) << "a refused source leaves the area zeroed";
}

// ---- drawing records -------------------------------------------------------------------------

// Records each call it gets, by name and arguments.
struct Recording : GraphicsLibrary {
  std::vector<std::string> calls;
  GfxMatrix matrix;
  void Log(const std::string& s) { calls.push_back(s); }
  int TfmSet(uint8_t, uint8_t, const GfxMatrix& m) override {
    matrix = m;
    Log("TfmSet");
    return 0;
  }
  int RectSqr(uint16_t f, int32_t l, int32_t t, int32_t r, int32_t b) override {
    Log("RectSqr " + std::to_string(f) + " " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) +
        " " + std::to_string(b));
    return 0;
  }
  int LineRect(int32_t l, int32_t t, int32_t r, int32_t b, uint8_t h) override {
    Log("LineRect " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b));
    return 0;
  }
  int Polyline(uint16_t f, const GfxPoint*, uint32_t n) override {
    Log("Polyline " + std::to_string(f) + " " + std::to_string(n));
    return 0;
  }
  int BitmapCreateChunk(const uint8_t*, const uint8_t*, size_t, const uint8_t*, size_t, const uint8_t*, size_t) override {
    Log("BitmapCreateChunk");
    return 0;
  }
  int BitmapContinueChunk(uint32_t, uint32_t, uint8_t, const uint8_t*, size_t, const uint8_t*, size_t) override {
    Log("BitmapContinueChunk");
    return 0;
  }
  int ColorSetRgbt(uint16_t r, uint16_t g, uint16_t b, uint16_t, uint8_t, uint8_t, int) override {
    Log("Rgbt " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b));
    return 0;
  }
  int ColorSetDIX(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t) override {
    Log("DIX " + std::to_string(red ? red[0] : -1) + " " + std::to_string(green ? green[0] : -1) + " " +
        std::to_string(blue ? blue[0] : -1));
    return 0;
  }
  int ColorSetGradient(uint8_t kind, const std::vector<std::array<uint16_t, 3>>& stops,
                       const std::vector<uint16_t>& positions, float, uint16_t, uint16_t, uint8_t, const int32_t* box,
                       uint8_t) override {
    std::string s = "Gradient " + std::to_string(kind);
    for (const auto& c : stops) s += " " + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
    for (uint16_t p : positions) s += " @" + std::to_string(p);
    if (box) s += " box " + std::to_string(box[0]) + ".." + std::to_string(box[2]);
    Log(s);
    return 0;
  }
  int ColorSetPalette(uint8_t, const std::vector<uint32_t>& entries) override {
    std::string s = "Palette";
    for (uint32_t e : entries) s += " " + std::to_string(e >> 24);
    Log(s);
    return 0;
  }
  int LineSetStyle(const std::vector<uint16_t>& dashes, uint8_t, uint8_t, uint8_t) override {
    Log("Style " + std::to_string(dashes.size()));
    return 0;
  }
};

TEST(DrawingRecords, BlackAndWhiteOutputTurnsColoursByTheirLightness) {
  DrawRules mono;
  mono.blackAndWhite = true;
  struct Case {
    int r, g, b;
    const char* seen;
  } cases[] = {{128, 128, 128, "Rgbt 255 255 255"}, {0, 0, 0, "Rgbt 0 0 0"}, {255, 255, 255, "Rgbt 255 255 255"},
               {0, 0, 255, "Rgbt 0 0 0"}, {255, 255, 0, "Rgbt 255 255 255"}, {100, 100, 100, "Rgbt 0 0 0"}};
  for (const Case& c : cases) {
    Recording g;
    Bytes colour = qcwriter::Colour(1, c.r, c.g, c.b);
    ASSERT_EQ(DrawRecord(g, 14, colour.b.data(), colour.b.size(), mono), 0);
    EXPECT_EQ(g.calls, std::vector<std::string>{c.seen}) << c.r << " " << c.g << " " << c.b;
  }
  Recording colourful;
  Bytes grey = qcwriter::Colour(1, 128, 128, 128);
  DrawRecord(colourful, 14, grey.b.data(), grey.b.size());
  EXPECT_EQ(colourful.calls, std::vector<std::string>{"Rgbt 128 128 128"}) << "colours kept without the rule";

  // Gradient stops each by the rule, their positions after the first and the box behind them;
  // the tables of record 11 by their first entries.
  Recording g;
  Bytes gradient = Bytes().u8(0).u8(1).f32(0).u16(0).u16(0).u8(0x80).u16(2);
  gradient.u16(200).u16(200).u16(200).u16(0).u16(10).u16(20).u16(30).u16(0).u16(100);
  gradient.u32(5).u32(6).u32(7).u32(8);
  ASSERT_EQ(DrawRecord(g, 12, gradient.b.data(), gradient.b.size(), mono), 0);
  Bytes tables = Bytes().u8(3).u8(0).u8(128).zeros(255).u8(0).zeros(255).u8(255).zeros(255);
  ASSERT_EQ(DrawRecord(g, 11, tables.b.data(), tables.b.size(), mono), 0);
  Bytes one = Bytes().u8(1).u8(0).u8(40).zeros(255);
  ASSERT_EQ(DrawRecord(g, 11, one.b.data(), one.b.size()), 0);
  Bytes none = Bytes().u8(0).u8(0);
  ASSERT_EQ(DrawRecord(g, 11, none.b.data(), none.b.size()), 0);
  EXPECT_EQ(g.calls, (std::vector<std::string>{"Gradient 1 255,255,255 0,0,0 @100 box 5..7", "DIX 0 0 0",
                                               "DIX 40 -1 -1", "DIX -1 -1 -1"}));
  // A page that takes gradients without their kind passes kind 0.
  DrawRules plain;
  plain.plainGradients = true;
  Recording p;
  DrawRecord(p, 12, gradient.b.data(), gradient.b.size(), plain);
  EXPECT_EQ(p.calls.front().rfind("Gradient 0 200,200,200", 0), 0u) << p.calls.front();
}

TEST(DrawingRecords, PaletteMarksGoWhenTheOutputAsksAndRecord20DrawsNothing) {
  Bytes palette = Bytes().u8(0).u16(2).u8(1).u8(2).u8(3).u8(0x81).u8(4).u8(5).u8(6).u8(0x01);
  DrawRules unmark;
  unmark.unmarkPalette = true;
  Recording g;
  DrawRecord(g, 13, palette.b.data(), palette.b.size());
  DrawRecord(g, 13, palette.b.data(), palette.b.size(), unmark);
  EXPECT_EQ(g.calls, (std::vector<std::string>{"Palette 129 1", "Palette 0 1"}));

  // Record 20: entries of a picture (kind 1) and a text (kind 2), read to their end.
  Bytes marks = Bytes().u16(2).u32(1).u32(2).u8(1).u8(2).u8(2).zeros(4).u32(3).u32(4).u8(2).wide("ab");
  Recording r;
  EXPECT_EQ(DrawRecord(r, 20, marks.b.data(), marks.b.size()), 0);
  EXPECT_TRUE(r.calls.empty());
  Bytes cut(marks);
  cut.b.resize(cut.b.size() - 2);
  EXPECT_EQ(DrawRecord(r, 20, cut.b.data(), cut.b.size()), int(kErrRead)) << "a text without its end";
}

Bytes Matrix48(double e) {
  return Bytes().u8(1).u8(0).f32(1).f32(0).zeros(4).f32(0).f32(1).zeros(12).f64(e).f64(0);
}

TEST(DrawingRecords, MatrixBecomesTheIdentityOnlyWithinTheTolerance) {
  struct Case {
    double e;
    uint32_t kind;
  } cases[] = {{0.0000005, 7}, {-0.0000005, 7}, {0.000001, 4}, {5.0, 4}};
  for (const Case& c : cases) {
    Recording g;
    Bytes b = Matrix48(c.e);
    ASSERT_EQ(DrawRecord(g, 48, b.b.data(), b.b.size()), 0);
    EXPECT_EQ(g.matrix.kind, c.kind) << c.e;
  }
  GfxMatrix scaled = ClassifiedMatrix(2, 0, 0, 2, 0.0000001, 0);
  EXPECT_EQ(scaled.kind, 6u) << "no translation, not the identity";
  EXPECT_EQ(scaled.e, 0);
}

TEST(DrawingRecords, Record82TakesSignedHalvesAndChoosesByFill) {
  Recording g;
  Bytes wide = Bytes().u32(100).u32(200).u32(65535).u32(10).u32(0);
  ASSERT_EQ(DrawRecord(g, 82, wide.b.data(), wide.b.size()), 0);
  Bytes filled = Bytes().u32(100).u32(200).u32(50).u32(0xFFFF0010).u32(1);
  ASSERT_EQ(DrawRecord(g, 82, filled.b.data(), filled.b.size()), 0);
  EXPECT_EQ(g.calls, (std::vector<std::string>{"LineRect 100 200 98 209", "RectSqr 8192 100 200 149 215"}));
}

TEST(DrawingRecords, ShortRecordsAndCountsPastThePayloadDrawNothing) {
  const RecordCase cases[] = {
      {"bitmap chunk whose blocks pass the payload", 6, Bytes().zeros(36).u32(100).u16(0).u32(0).zeros(10)},
      {"bitmap continuation short of its blocks", 5, Bytes().zeros(10).u32(4).u32(4).zeros(7)},
      {"point list counting more than it holds", 35, Bytes().u16(0).u32(3).u32(1).u32(2)},
      {"point list with a huge count", 35, Bytes().u16(0).u32(0xFFFFFFFF)},
      {"rectangle without its last field", 36, Bytes().u16(0).u32(1).u32(2).u32(3)},
      {"matrix cut short", 48, Bytes().zeros(20)},
      {"gradient of more stops than it holds", 12, Bytes().u8(0).u8(1).f32(0).u16(0).u16(0).u8(0).u16(3).zeros(24)},
      {"gradient without its box", 12, Bytes().u8(0).u8(1).f32(0).u16(0).u16(0).u8(0x80).u16(1).zeros(8)},
      {"palette of more entries than it holds", 13, Bytes().u8(0).u16(3).zeros(8)},
      {"colour tables cut short", 11, Bytes().u8(3).u8(0).zeros(600)},
      {"dashes counting more than they hold", 28, Bytes().u8(0).u16(3).u8(0).u8(0).u16(10).u16(10)},
      {"pattern longer than its record", 29, Bytes().u8(0).u32(9).u32(8).u8(0).u8(0).zeros(8)},
      {"texture blocks past the payload", 50, Bytes().zeros(14).u32(0).u32(10).zeros(4)},
  };
  for (const RecordCase& c : cases) {
    Recording g;
    EXPECT_EQ(DrawRecord(g, c.code, c.payload.b.data(), c.payload.b.size()), int(kErrRead)) << c.what;
    EXPECT_TRUE(g.calls.empty()) << c.what;
  }
  Recording g;
  Bytes none = Bytes().u16(0).u32(0);
  EXPECT_EQ(DrawRecord(g, 35, none.b.data(), none.b.size()), 0);
  Bytes exact = Bytes().zeros(36).u32(2).u16(1).u32(1).zeros(10).zeros(4);
  EXPECT_EQ(DrawRecord(g, 6, exact.b.data(), exact.b.size()), 0);
  EXPECT_EQ(g.calls, (std::vector<std::string>{"Polyline 1 0", "BitmapCreateChunk"}))
      << "a list of none still calls, with bit 0 of the flags set";
}

TEST(DrawingRecords, ArcsAndRoundedBoxesAreDrawnOnTheContext) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 200);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 400, 200};
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  GdiGraphics g(dc);
  g.BeginBlock(1200, 1200, 0, 0, 0);  // spool units are pixels
  g.ColorSetRgbt(255, 0, 0, 0, 0, 1, 0);
  g.ColorSetRgbt(0, 0, 255, 0, 0, 0, 0);
  EXPECT_EQ(g.Arc(0x2000, 100, 100, 50, 50, 0, 0, 0, 0), 0) << "equal angles: the whole ellipse, filled";
  EXPECT_EQ(g.Arc(0, 300, 100, 50, 80, 0, 0, 0, 0), 0) << "its outline only";
  EXPECT_EQ(g.Arc(0, 300, 100, 0, 80, 0, 90, 0, 0), kGfxBadArgument);
  EXPECT_EQ(GetPixel(dc, 100, 100) & 0xFFFFFF, 0x0000FFu) << "filled red (0x00BBGGRR)";
  EXPECT_EQ(GetPixel(dc, 100, 45) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(GetPixel(dc, 300, 100) & 0xFFFFFF, 0xFFFFFFu) << "an outline leaves the inside";
  EXPECT_EQ(GetPixel(dc, 350, 100) & 0xFFFFFF, 0xFF0000u) << "the outline in the line colour";
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(g.RectRnd(0, 20, 20, 180, 180, 40, 40), 0);
  EXPECT_EQ(GetPixel(dc, 100, 100) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(GetPixel(dc, 22, 22) & 0xFFFFFF, 0xFFFFFFu) << "the corner is rounded";
  EXPECT_EQ(GetPixel(dc, 100, 22) & 0xFFFFFF, 0x0000FFu);
  g.EndBlock();
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

// ---- the page pass ---------------------------------------------------------------------------

// An output that records the blocks drawn and their origins.
struct RecordingOutput : PrintOutput {
  explicit RecordingOutput(HDC dc) : gfx(dc) {}
  bool PageStart() override {
    ++starts;
    return true;
  }
  bool PageEnd() override { return true; }
  GdiGraphics* BeginBlock(double x, double y, double) override {
    origins.push_back({int(x), int(y)});
    return &gfx;
  }
  void EndBlock() override {}
  bool SendRaw(const std::string& bytes) override {
    raw.push_back(bytes);
    return true;
  }
  GdiGraphics gfx;
  std::vector<std::string> raw;
  int starts = 0;
  std::vector<std::pair<int, int>> origins;
};

struct PassFixture {
  explicit PassFixture(const Writer& w) {
    path = folder.path + "/pass.qc";
    w.Save(path);
    file.Open(path, false);
    reader.ReadHeader();
    pass.dpiX = pass.dpiY = 1200;
    job.outputFlags = 0x40;
    pass.report = [this](uint32_t code, bool) { errors.push_back(code); };
  }
  Folder folder;
  std::string path;
  CQueueCodeFile file;
  CQueueCodeExtractor reader{file};
  JobContext job;
  PagePass pass{reader, job};
  std::vector<uint32_t> errors;
};

TEST(PagePass, ObjectOfTwoRecordsIsNotDrawn) {
  Writer w;
  // The object start and one record; and one of three records.
  w.Record(62, Bytes().zeros(10)).Record(23, qcwriter::Point(0, 0));
  w.Record(141, Bytes().u16(10).zeros(2).u16(20).zeros(2).zeros(8));
  w.Object(30, 40, {{23, qcwriter::Point(0, 0)}});
  w.Record(71);
  PassFixture f(w);
  uint8_t end = 0;
  ASSERT_EQ(f.pass.Collect(&end), 1);
  EXPECT_EQ(end, 71);
  ASSERT_EQ(f.pass.Layers().size(), 1u);
  ASSERT_EQ(f.pass.Layers()[0].objects.size(), 2u);
  EXPECT_EQ(f.pass.Layers()[0].objects[0].flags, 0u) << "two records: inactive";
  EXPECT_EQ(f.pass.Layers()[0].objects[1].flags, 1u);
  HDC dc = CreateCompatibleDC(nullptr);
  RecordingOutput out(dc);
  f.pass.Render(out);
  EXPECT_EQ(out.origins, (std::vector<std::pair<int, int>>{{30, 40}}));
  DeleteDC(dc);
}

TEST(PagePass, GroupReferenceWithFlagBit2ShiftsItsObjectsAndOthersDoNot) {
  auto ref = [](uint16_t flags) { return Bytes().u16(flags).u8(1).u16(4).u32(77); };
  Writer w;
  w.Record(78, Bytes().u32(100).u32(100));  // the anchor
  w.Record(83, Bytes().zeros(3).u8(1).u16(4).u32(77));
  w.Object(150, 120, {{23, qcwriter::Point(0, 0)}});
  w.Record(84);
  w.Record(78, Bytes().u32(400).u32(300)).Record(85, ref(4));
  w.Record(85, ref(0));
  w.Record(71);
  PassFixture f(w);
  uint8_t end = 0;
  ASSERT_EQ(f.pass.Collect(&end), 1);
  ASSERT_EQ(f.pass.Groups().size(), 1u);
  HDC dc = CreateCompatibleDC(nullptr);
  RecordingOutput out(dc);
  f.pass.Render(out);
  EXPECT_EQ(out.origins, (std::vector<std::pair<int, int>>{{450, 320}, {150, 120}}))
      << "shifted by (400 - 100, 300 - 100), then the group as it was stored";
  DeleteDC(dc);
}

TEST(PagePass, GroupDefinedOnOnePageDrawsOnTheNext) {
  Writer w;
  w.Record(83, Bytes().zeros(3).u8(1).u16(4).u32(9));
  w.Object(20, 30, {{23, qcwriter::Point(0, 0)}});
  w.Record(84).Record(71);
  w.Record(85, Bytes().u16(0).u8(1).u16(4).u32(9)).Record(71);
  PassFixture f(w);
  HDC dc = CreateCompatibleDC(nullptr);
  RecordingOutput out(dc);
  uint8_t end = 0;
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(f.pass.Collect(&end), 1) << page;
    f.pass.Render(out);
  }
  EXPECT_EQ(out.origins, (std::vector<std::pair<int, int>>{{20, 30}})) << "drawn by the second page's reference";
  DeleteDC(dc);
}

TEST(PagePass, GroupThatDrawsItselfIsBounded) {
  Writer w;
  w.Record(83, Bytes().zeros(3).u8(1).u16(4).u32(5));
  // An object of the group that refers to the group itself.
  w.Object(10, 10, {{23, qcwriter::Point(0, 0)}, {85, Bytes().u16(0).u8(1).u16(4).u32(5)}});
  w.Record(84);
  w.Record(85, Bytes().u16(0).u8(1).u16(4).u32(5));
  w.Record(71);
  PassFixture f(w);
  uint8_t end = 0;
  ASSERT_EQ(f.pass.Collect(&end), 1);
  HDC dc = CreateCompatibleDC(nullptr);
  RecordingOutput out(dc);
  f.pass.Render(out);
  EXPECT_EQ(out.origins.size(), 1u) << "drawn once, the inner reference refused";
  ASSERT_FALSE(f.errors.empty());
  EXPECT_EQ(f.errors[0], kErrRead);
  DeleteDC(dc);
}

// ---- metafiles -------------------------------------------------------------------------------

// A white memory surface of 32-bit pixels, top row first.
struct Surface {
  Surface(int w, int h) : width(w) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    px = static_cast<uint32_t*>(bits);
    std::fill(px, px + size_t(w) * h, 0xFFFFFFu);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  uint32_t At(int x, int y) const { return px[size_t(y) * width + x] & 0xFFFFFF; }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  uint32_t* px;
  int width;
};

// Records of every drawing code with payloads of noise, and noise after well-formed heads,
// drawn on a context: each answers 0 or an error code and nothing reads past its payload.
TEST(DrawingRecords, NoisePayloadsOfEveryCodeAreRefusedOrDrawnSafely) {
  Surface s(64, 64);
  GdiGraphics g(s.dc);
  g.BeginBlock(1200, 1200, 0, 0, 0);
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  std::vector<uint8_t> codes;
  for (int c = 1; c <= 52; ++c) codes.push_back(uint8_t(c));
  codes.push_back(82), codes.push_back(98);
  for (uint8_t code : codes)
    for (int round = 0; round < 60; ++round) {
      // Small counts and sizes now and then, so that some records hold what they announce.
      std::vector<uint8_t> payload(size_t(next() % 700));
      for (uint8_t& b : payload) b = uint8_t(next() % 8 == 0 ? next() : next() % 4);
      // On the heap at its exact size: a read past it is seen.
      auto copy = std::make_unique<uint8_t[]>(payload.size() + 1);
      std::copy(payload.begin(), payload.end(), copy.get());
      int result = DrawRecord(g, code, copy.get(), payload.size());
      EXPECT_TRUE(result == 0 || result == int(kErrRead) || result == kGfxNotBuilt || result == kGfxBadArgument ||
                  (result >= 0x2010000 && result < 0x2010100))
          << int(code) << " answered " << result;
    }
  g.EndBlock();
}

TEST(DrawingRecords, RegionsAreFilledOutlinedOrMadeTheClip) {
  Surface s(40, 40);
  GdiGraphics g(s.dc);
  auto run = [&](uint8_t code, const Bytes& payload) { return DrawRecord(g, code, payload.b.data(), payload.b.size()); };
  auto box = [](int l, int t, int r, int b) { return qcwriter::Rect(l, t, r, b); };
  run(14, qcwriter::Colour(1, 0, 0, 255));  // fills blue
  run(14, qcwriter::Colour(0, 255, 0, 0));  // lines red
  // Two boxes into one region, filled: nothing is drawn until the region is.
  ASSERT_EQ(run(39, Bytes()), 0);
  run(36, box(0, 0, 9, 9));
  run(36, box(20, 0, 29, 9));
  EXPECT_EQ(s.At(5, 5), 0xFFFFFFu) << "a shape of an open region is not drawn";
  ASSERT_EQ(run(40, Bytes().u16(0x2000)), 0);
  EXPECT_EQ(s.At(5, 5), 0x0000FFu);
  EXPECT_EQ(s.At(25, 5), 0x0000FFu);
  EXPECT_EQ(s.At(15, 5), 0xFFFFFFu);
  // Outlined only: the line colour on the edge, the inside left alone.
  run(39, Bytes());
  run(36, box(0, 20, 9, 29));
  run(40, Bytes().u16(0x8000));
  EXPECT_EQ(s.At(0, 25), 0xFF0000u);
  EXPECT_EQ(s.At(5, 25), 0xFFFFFFu);
  // A region made the clip holds until the clip saved before it comes back.
  run(8, Bytes());
  run(39, Bytes());
  run(36, box(30, 0, 39, 39));
  ASSERT_EQ(run(41, Bytes()), 0);
  run(36, box(20, 30, 39, 39));
  EXPECT_EQ(s.At(35, 35), 0x0000FFu);
  EXPECT_EQ(s.At(25, 35), 0xFFFFFFu) << "outside the clip";
  run(9, Bytes());
  run(36, box(20, 30, 39, 39));
  EXPECT_EQ(s.At(25, 35), 0x0000FFu) << "the clip popped";
  EXPECT_EQ(run(40, Bytes()), int(kErrRead)) << "a draw record without its flags";
  EXPECT_EQ(run(9, Bytes()), kGfxBadArgument) << "no clip left to pop";
  // A B-spline record draws its curve in the line colour, not through its control point.
  ASSERT_EQ(run(7, Bytes().u16(0).u32(3).u32(2).u32(38).u32(20).u32(22).u32(38).u32(38)), 0);
  EXPECT_EQ(s.At(20, 30), 0xFF0000u);
  EXPECT_EQ(s.At(20, 23), 0xFFFFFFu);
  EXPECT_EQ(run(7, Bytes().u16(0).u32(3).u32(2).u32(38)), int(kErrRead)) << "fewer points than it counts";
}

// A job page of one object whose body is `body`, drawn on a white 120 x 120 memory surface at
// one spool unit a pixel; the pixels as '#' where `ink` is and '.' elsewhere, a row a line.
struct MetafilePage {
  explicit MetafilePage(const std::vector<std::pair<uint8_t, Bytes>>& body, uint32_t option = 0) {
    Writer w;
    w.Object(0, 0, body);
    w.Record(71);
    PassFixture f(w);
    f.job.printOption = option;
    f.pass.reportCall = [&](const char* call) { calls.push_back(call); };
    Surface surface(120, 120);
    {
      RecordingOutput out(surface.dc);
      uint8_t end = 0;
      if (f.pass.Collect(&end) == 1) f.pass.Render(out);
    }
    mapMode = GetMapMode(surface.dc);
    for (int i = 0; i < 120 * 120; ++i) pixels.push_back(surface.px[i] & 0xFFFFFF);
    errors = f.errors;
  }
  uint32_t At(int x, int y) const { return pixels[size_t(y) * 120 + x]; }
  int Count(uint32_t colour) const { return int(std::count(pixels.begin(), pixels.end(), colour)); }
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> errors;
  std::vector<std::string> calls;
  int mapMode = 0;
};
constexpr uint32_t kGreen = 0x00A000;  // the sample box's colour as the surface holds it

TEST(Metafiles, TargetCornersInEitherOrderPlayAlike) {
  MetafilePage straight(qcwriter::MetafileRecords(0, 20, 30, 60, 90, qcwriter::WmfBox(0, 160, 0), 40));
  MetafilePage swapped(qcwriter::MetafileRecords(0, 60, 90, 20, 30, qcwriter::WmfBox(0, 160, 0)));
  EXPECT_TRUE(straight.errors.empty());
  EXPECT_EQ(straight.At(40, 60), kGreen);
  EXPECT_EQ(straight.At(10, 60), 0xFFFFFFu);
  EXPECT_EQ(straight.At(40, 100), 0xFFFFFFu);
  // The picture's window 0..100 onto the 40 x 60 target, less the pen-less box's last pixels.
  EXPECT_NEAR(straight.Count(kGreen), 40 * 60, 40 + 60);
  EXPECT_EQ(straight.pixels, swapped.pixels);
  EXPECT_EQ(straight.mapMode, MM_TEXT) << "the context's mapping is put back";
}

TEST(Metafiles, PlaceableMetafileUsesItsOwnBox) {
  // A box over picture units 0..25 of a picture whose placeable box is 0..50: the first half
  // of the target each way, whatever window the records would set.
  qcwriter::Wmf w;
  w.objects = 1;
  w.Record(0x02FC, {0, 0xA000, 0, 0}).Record(0x012D, {0}).Record(0x041B, {25, 25, 0, 0});
  int box[4] = {0, 0, 50, 50};
  MetafilePage page(qcwriter::MetafileRecords(0, 20, 20, 100, 100, w.Done(box)));
  EXPECT_EQ(page.At(40, 40), kGreen);
  EXPECT_EQ(page.At(70, 70), 0xFFFFFFu);
  EXPECT_EQ(page.At(20, 20), 0u) << "the default pen outlines the box at the target's corner";
}

TEST(Metafiles, WhatPlaysNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, Bytes>> body;
    std::vector<uint32_t> errors;
  };
  auto box = qcwriter::WmfBox(0, 160, 0);
  // More data than the start record announced: refused, and its end record finds no picture.
  auto over = qcwriter::MetafileRecords(0, 0, 0, 100, 100, box);
  over.front().second.b[17] = uint8_t(box.size() - 10);
  auto bytes = box;
  bytes[18] = 0xFF;  // the first record runs past the picture
  std::vector<Case> cases{
      {"a target of one row", qcwriter::MetafileRecords(0, 0, 50, 100, 50, box), {}},
      {"a target wider than a coordinate can say",
       qcwriter::MetafileRecords(0, -2000000000, 0, 2000000000, 100, box), {}},
      {"data past the announced size", over, {kErrRead}},
      {"records that do not hold", qcwriter::MetafileRecords(0, 0, 0, 100, 100, bytes), {}},
      {"an enhanced kind over Windows records", qcwriter::MetafileRecords(1, 0, 0, 100, 100, box), {}},
  };
  for (const Case& c : cases) {
    MetafilePage page(c.body);
    EXPECT_EQ(page.Count(0xFFFFFFu), 120 * 120) << c.what;
    EXPECT_EQ(page.errors, c.errors) << c.what;
    EXPECT_EQ(page.mapMode, MM_TEXT) << c.what;
  }
}

TEST(Metafiles, ViewportRecordsPlayOnlyWhenTheJobAsksForThem) {
  qcwriter::Wmf w;
  w.objects = 1;
  w.Record(0x020C, {100, 100}).Record(0x020D, {60, 60});  // window extent; viewport origin (60, 60)
  w.Record(0x02FC, {0, 0xA000, 0, 0}).Record(0x012D, {0}).Record(0x041B, {50, 50, 0, 0});
  auto body = qcwriter::MetafileRecords(0, 0, 0, 100, 100, w.Done());
  MetafilePage kept(body), played(body, 0x4000);
  EXPECT_EQ(kept.At(20, 20), kGreen);
  EXPECT_EQ(kept.At(80, 80), 0xFFFFFFu);
  EXPECT_EQ(played.At(20, 20), 0xFFFFFFu);
  EXPECT_EQ(played.At(80, 80), kGreen);
}

// ---- text blocks -----------------------------------------------------------------------------

// A segment of `text`, each character `advance` wide, between edges 0 and `right`.
TextSegment Segment(const std::string& text, uint8_t justification, int32_t right, int32_t advance = 10,
                    int32_t growth = 50, int32_t shrink = 50) {
  TextSegment s;
  s.justification = justification;
  s.right = right;
  s.growth = growth, s.shrink = shrink;
  for (char c : text) {
    TextChar t;
    t.code = uint8_t(c == '_' ? 1 : c);
    t.advance = c == '_' ? 0 : advance;
    t.flags = c == '_' ? 1 : 0;
    if (c == ' ') s.spaces.push_back(uint32_t(s.chars.size())), s.spaceExtra.push_back(0);
    s.chars.push_back(t);
  }
  return s;
}
std::vector<int32_t> Extras(const TextSegment& s) {
  std::vector<int32_t> out;
  for (const TextChar& c : s.chars) out.push_back(c.extra);
  return out;
}

TEST(TextJustification, WordSpacesTakeTheUnitsFromThePlaceTheBlockChooses) {
  struct Case {
    const char* what;
    TextSegment segment;
    int32_t x, y;
    std::vector<int32_t> spaceExtra;
  };
  std::vector<Case> cases{
      // "a b c d": 7 characters, 70 wide, three spaces.
      {"one unit short: the space at (x + y) mod spaces", Segment("a b c d", 1, 71), 3, 4, {0, 1, 0}},
      {"the same on another block position", Segment("a b c d", 1, 71), 3, 5, {0, 0, 1}},
      {"two short: two spaces on from there, wrapping", Segment("a b c d", 1, 72), 2, 0, {1, 0, 1}},
      {"many short: each space its share, up to its growth", Segment("a b c d", 1, 85), 0, 0, {5, 5, 5}},
      {"one too wide: one space gives a unit", Segment("a b c d", 4, 69), 1, 0, {0, -1, 0}},
      {"much too wide: each space down to its budget", Segment("a b c d", 1, 58), 0, 0, {-4, -4, -4}},
  };
  for (Case& c : cases) {
    JustifySegment(c.segment, c.x, c.y);
    EXPECT_EQ(c.segment.spaceExtra, c.spaceExtra) << c.what;
  }
  // Past what the spaces give, letters take the rest; the last character never does.
  TextSegment s = Segment("a b c d", 1, 100);
  JustifySegment(s, 0, 0);
  EXPECT_EQ(s.Width(), 100);
  EXPECT_EQ(s.spaceExtra, (std::vector<int32_t>{5, 5, 5}));
  EXPECT_EQ(s.chars.back().extra, 0);
  TextSegment tight = Segment("a b c d", 1, 50);
  JustifySegment(tight, 0, 0);
  EXPECT_EQ(tight.Width(), 50) << "spaces down by 4 each, then letters a unit at a time";
  EXPECT_EQ(tight.chars.back().extra, 0);
}

TEST(TextJustification, AlignmentMovesTheSegmentAndPlaceholdersNeverShrink) {
  TextSegment right = Segment("abcd", 3, 100);
  JustifySegment(right, 0, 0);
  EXPECT_EQ(right.start, 60);
  TextSegment centred = Segment("abcd", 2, 100);
  JustifySegment(centred, 0, 0);
  EXPECT_EQ(centred.start, 30);
  // A column whose edges are equal: half the text before the position.
  TextSegment column = Segment("abcd", 2, 50);
  column.left = 50;
  JustifySegment(column, 0, 0);
  EXPECT_EQ(column.start, -20);
  // No spaces: letter spacing fills a full line, leaving the last character alone.
  TextSegment letters = Segment("abcd", 1, 45);
  JustifySegment(letters, 0, 0);
  EXPECT_EQ(letters.Width(), 45);
  EXPECT_EQ(Extras(letters), (std::vector<int32_t>{2, 2, 1, 0}));
  // Spaces and placeholders only: nothing for letter spacing to shrink.
  TextSegment holders = Segment("_ _ _", 1, 10);
  holders.shrink = 0;
  JustifySegment(holders, 0, 0);
  EXPECT_EQ(Extras(holders), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  // The last character kept out: the line is fitted as if it were not there.
  TextSegment kept = Segment("a b", 1, 21);
  kept.lastOut = true;
  JustifySegment(kept, 0, 0);
  EXPECT_EQ(kept.spaceExtra, (std::vector<int32_t>{1})) << "20 of 21 without the last character's 10";
  EXPECT_EQ(kept.Width(), 31);
}

// The records of a text block's body (payload code pairs) as a page object keeps them.
std::vector<uint8_t> BlockRecords(const std::vector<std::pair<uint8_t, Bytes>>& body) {
  Writer w;
  for (const auto& r : body) w.Record(r.first, r.second);
  return std::vector<uint8_t>(w.data.begin() + 16, w.data.end());
}

TEST(TextLayout, RecordsBecomeSegmentsOfMeasuredCharacters) {
  auto measure = [](uint32_t font, uint16_t code) { return int32_t(font * 10 + (code == 'W' ? 5 : 0)); };
  uint32_t error = 0;
  // At 600 dpi: spool units halve.
  TextLayout l = LayOutTextBlock(BlockRecords({{139, Header(1, 100, 2000)},
                                               {146, Bytes().u32(1)},
                                               {167, Bytes().u32(20).u32(4)},
                                               {169, Text("W a")},
                                               {87, Bytes().u32(0x4000)},
                                               {169, Bytes().u8(0).u16('b').u16('c')},
                                               {78, Bytes().u16(1600).zeros(6)},
                                               {146, Bytes().u32(2)},
                                               {169, Text("z")}}),
                                 TextStyle{}, 600, measure, &error);
  EXPECT_EQ(error, 0u);
  ASSERT_EQ(l.segments.size(), 2u) << "the tab starts a segment of its own";
  const TextSegment& s = l.segments[0];
  EXPECT_EQ(s.left, 50);
  EXPECT_EQ(s.right, 1000);
  EXPECT_EQ(s.growth, 50);
  EXPECT_EQ(s.shrink, 50);
  ASSERT_EQ(s.chars.size(), 5u);
  EXPECT_EQ(s.chars[0].advance, 15);
  EXPECT_EQ(s.chars[0].extra, 2) << "letter spacing";
  EXPECT_EQ(s.spaces, (std::vector<uint32_t>{1}));
  EXPECT_EQ(s.spaceExtra, (std::vector<int32_t>{10})) << "word spacing";
  EXPECT_EQ(l.styles[s.chars[3].style].attributes, 0x4000u);
  EXPECT_EQ(s.chars[3].style, s.chars[4].style);
  EXPECT_NE(s.chars[2].style, s.chars[3].style);
  EXPECT_EQ(l.segments[1].left, 800);
  EXPECT_EQ(l.segments[1].chars[0].advance, 20);
  EXPECT_EQ(l.segments[1].chars[0].flags & 0x20, 0x20);

  // A fixed pitch of 100 spool units at 150 dpi: 12.5 device units a column, exact on average.
  TextLayout pitched = LayOutTextBlock(BlockRecords({{139, Header(0, 0, 0)}, {166, Bytes().u16(100)}, {169, Text("iiii")}}),
                                       TextStyle{1}, 150, measure, &error);
  std::vector<int32_t> advances;
  for (const TextChar& c : pitched.segments[0].chars) advances.push_back(c.advance);
  EXPECT_EQ(advances, (std::vector<int32_t>{12, 13, 12, 13}));
  EXPECT_EQ(pitched.segments[0].chars[0].lead, 1) << "a glyph of 10 in the middle of its column of 12";

  LayOutTextBlock(BlockRecords({{139, Header(0, 0, 0)}, {120, Bytes()}}), TextStyle{}, 600, measure, &error);
  EXPECT_EQ(error, 32851u) << "a code a text block does not have";
  Writer cut;
  cut.Record(139, Header(0, 0, 0)).Record(169, Text("abc"));
  std::vector<uint8_t> records(cut.data.begin() + 16, cut.data.end() - 2);
  LayOutTextBlock(records, TextStyle{}, 600, measure, &error);
  EXPECT_EQ(error, kErrRead) << "a record cut short";
}

TEST(TextLayout, ContinuedBlockGoesOnInTheSegmentItContinues) {
  auto measure = [](uint32_t, uint16_t code) { return int32_t(code == 32 ? 6 : 10); };
  uint32_t error = 0;
  // The continuation's header gives the segment its justification, edge and percentages; its
  // text follows a placeholder in the same segment, in the style the block ended with.
  TextLayout l = LayOutTextBlock(BlockRecords({{139, Header(0, 0, 1000)},
                                               {87, Bytes().u32(0x4000)},
                                               {169, Text("ab cd ")},
                                               {161, Bytes()},
                                               {139, Header(1, 0, 2000, 300, 50)},
                                               {169, Text("ef gh")}}),
                                 TextStyle{1}, 1200, measure, &error);
  ASSERT_EQ(error, 0u);
  ASSERT_EQ(l.segments.size(), 1u);
  const TextSegment& s = l.segments[0];
  ASSERT_EQ(s.chars.size(), 12u);
  EXPECT_EQ(s.chars[6].code, 1);
  EXPECT_EQ(s.chars[6].flags & 1, 1) << "a placeholder";
  EXPECT_EQ(s.chars[6].advance, 0);
  EXPECT_EQ(s.chars[7].code, 'e');
  EXPECT_EQ(l.styles[s.chars[7].style].attributes, 0x4000u) << "the style goes on";
  EXPECT_EQ(s.spaces.size(), 3u);
  EXPECT_EQ(s.justification, 1);
  EXPECT_EQ(s.right, 2000);
  EXPECT_EQ(s.growth, 200);

  // Justified as one: the spaces of both parts take the line's free room.
  TextSegment justified = s;
  JustifySegment(justified, 0, 0);
  EXPECT_EQ(justified.Width(), 2000);
  for (int32_t e : justified.spaceExtra) EXPECT_GT(e, 0);

  // A continuation that adds nothing is taken back, and one with no block after it stays.
  for (const auto& tail : {std::vector<std::pair<uint8_t, Bytes>>{{161, Bytes()}, {139, Header(1, 0, 2000)}},
                           std::vector<std::pair<uint8_t, Bytes>>{{161, Bytes()}}}) {
    std::vector<std::pair<uint8_t, Bytes>> body{{139, Header(0, 0, 1000)}, {169, Text("ab")}};
    body.insert(body.end(), tail.begin(), tail.end());
    TextLayout empty = LayOutTextBlock(BlockRecords(body), TextStyle{1}, 1200, measure, &error);
    ASSERT_EQ(empty.segments.size(), 1u);
    EXPECT_EQ(empty.segments[0].chars.size(), 2u) << tail.size();
  }
}

TEST(TextLayout, KerningShiftsTheSecondOfAPairWithinAFontRun) {
  // The pairs of a real face, as the job font's device font gives them.
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT face = CreateFontA(-200, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
  KerningTable table;
  ASSERT_TRUE(table.Load(dc, face));
  EXPECT_LE(table.Size(), KerningTable::kMost);
  HGDIOBJ old = SelectObject(dc, face);
  std::vector<KERNINGPAIR> pairs(GetKerningPairsA(dc, 0, nullptr));
  GetKerningPairsA(dc, DWORD(pairs.size()), pairs.data());
  SelectObject(dc, old);
  ASSERT_FALSE(pairs.empty());
  for (const KERNINGPAIR& k : pairs)
    ASSERT_EQ(table.Amount(k.wFirst, k.wSecond), k.iKernAmount) << k.wFirst << " " << k.wSecond;
  EXPECT_LT(table.Amount('A', 'V'), 0);
  EXPECT_EQ(table.Amount('1', '1'), 0);
  EXPECT_EQ(table.Amount('A' + 256, 'V'), 0) << "codes above 255 are not kerned";
  EXPECT_FALSE(KerningTable().Load(dc, nullptr));
  DeleteObject(face);
  DeleteDC(dc);

  // In a line: each pair of one font run; not across a font change, a tab or an embedded object.
  auto measure = [](uint32_t, uint16_t) { return int32_t(10); };
  auto kern = [](uint32_t font, uint16_t first, uint16_t second) {
    return font == 1 && first == 'A' && second == 'V' ? -3 : font == 2 && first == 'V' && second == 'A' ? -5 : 0;
  };
  uint32_t error = 0;
  auto records = BlockRecords({{139, Header(0, 0, 2000)},
                               {146, Bytes().u32(1)},
                               {169, Text("AVA")},
                               {146, Bytes().u32(2)},
                               {169, Text("VA")},
                               {78, Bytes().u16(1600).zeros(6)},
                               {169, Text("A")}});
  TextLayout l = LayOutTextBlock(records, TextStyle{}, 1200, measure, &error, kern);
  ASSERT_EQ(error, 0u);
  ASSERT_EQ(l.segments.size(), 2u);
  const std::vector<TextChar>& c = l.segments[0].chars;
  ASSERT_EQ(c.size(), 5u);
  std::vector<int32_t> shifts;
  for (const TextChar& ch : c) shifts.push_back(ch.shiftX);
  EXPECT_EQ(shifts, (std::vector<int32_t>{0, -3, 0, 0, -5})) << "A|V in font 1; A|V across the change none; V|A in 2";
  EXPECT_EQ(c[1].flags & 0x100, 0x100);
  EXPECT_EQ(c[3].flags & 0x100, 0);
  EXPECT_EQ(l.segments[0].Width(), 50 - 8) << "the line's width takes the kerning";
  EXPECT_EQ(l.segments[1].chars[0].shiftX, 0) << "the first character after a tab";
  // Without kerning nothing moves.
  TextLayout plain = LayOutTextBlock(records, TextStyle{}, 1200, measure, &error);
  EXPECT_EQ(plain.segments[0].Width(), 50);
}

// Pages drawn at 1200 dpi with each block at its origin and angle.
struct BlockOutput : RecordingOutput {
  using RecordingOutput::RecordingOutput;
  GdiGraphics* BeginBlock(double x, double y, double angle) override {
    gfx.BeginBlock(1200, 1200, x, y, angle);
    return &gfx;
  }
  void EndBlock() override { gfx.EndBlock(); }
};

// A job's one page collected and drawn on `surface` at 1200 dpi with the job's fonts; `collected`
// looks at the page before it is drawn.
void RenderPage(const Writer& w, Surface& surface, const std::function<void(PagePass&)>& collected = nullptr) {
  PassFixture f(w);
  JobFontTable fonts;
  f.pass.fonts = &fonts;
  BlockOutput out(surface.dc);
  out.fonts = &fonts;
  uint8_t end = 0;
  EXPECT_EQ(f.pass.Collect(&end), 1);
  if (collected) collected(f.pass);
  f.pass.Render(out);
  EXPECT_TRUE(f.errors.empty());
}

TEST(TextLayout, KernedTextIsDrawnCloserOnThePage) {
  // "AVAVAV" in a 12-point face at 1200 dpi, drawn plain and kerned: the kerned line ends
  // further left.
  auto inkRight = [](int kerning) {
    Writer w;
    w.Record(144, qcwriter::FontDefinition(1, 200, "DejaVu Sans"));
    w.Record(148, Bytes().u16(100).zeros(2).u16(600).zeros(2));
    w.Record(146, Bytes().u32(1));
    w.Record(139, Header(0, 0, 3000)).Record(169, Text("AVAVAV")).Record(142);
    w.Record(71);
    Surface surface(1600, 800);
    // -1: as the pass has it.
    RenderPage(w, surface, [kerning](PagePass& pass) {
      if (kerning >= 0) pass.kerning = kerning != 0;
    });
    int last = -1;
    for (int y = 0; y < 800; ++y)
      for (int x = 0; x < 1600; ++x)
        if (surface.At(x, y) != 0xFFFFFF) last = std::max(last, x);
    return last;
  };
  int plain = inkRight(0), kerned = inkRight(1);
  EXPECT_EQ(inkRight(-1), kerned) << "a job's text is kerned";
  ASSERT_GT(plain, 600);
  ASSERT_LT(plain, 1500);
  // Five pairs, each about a sixteenth of the em (200 pixels) at this size.
  EXPECT_LT(kerned, plain - 5 * 8);
  EXPECT_GT(kerned, plain - 5 * 30);
}

TEST(TextLayout, BlockOnThePageIsDrawnAtItsTextPointJustified) {
  // Two blocks of "ii ii" at 1200 dpi in a 12-point face: left-aligned and right-aligned
  // between 0 and 1000 from the text point (100, 300).
  auto page = [](uint8_t justification, float angle = 0) {
    Writer w;
    if (angle != 0) w.Record(81, Bytes().f32(angle));
    w.Record(144, qcwriter::FontDefinition(1, 200, "DejaVu Sans"));
    w.Record(148, Bytes().u16(100).zeros(2).u16(300).zeros(2));
    w.Record(146, Bytes().u32(1));
    w.Record(139, Header(justification, 0, 1000)).Record(169, Text("ii ii")).Record(142);
    w.Record(71);
    Surface surface(1200, 800);
    RenderPage(w, surface, [](PagePass& pass) {
      EXPECT_EQ(pass.Layers()[0].objects.size(), 1u);
      EXPECT_EQ(pass.Layers()[0].objects[0].kind, 3);
    });
    int first = 1200, last = -1, above = 800, below = -1;
    for (int y = 0; y < 800; ++y)
      for (int x = 0; x < 1200; ++x)
        if (surface.At(x, y) != 0xFFFFFF)
          first = std::min(first, x), last = std::max(last, x), above = std::min(above, y), below = std::max(below, y);
    if (angle != 0) return std::vector<int>{first, last, above, below};
    return std::vector<int>{first, last, above};
  };
  std::vector<int> left = page(0), right = page(3);
  EXPECT_GE(left[0], 100);
  EXPECT_LT(left[0], 200);
  EXPECT_LT(left[2], 300) << "the text stands on its base line";
  EXPECT_GT(left[2], 100);
  EXPECT_GT(right[1], 1000);
  EXPECT_LE(right[1], 1100);
  EXPECT_NEAR(right[0] - left[0], right[1] - left[1], 2) << "moved as a whole";
  // On a page turned a quarter the line runs down from the text point, the letters' tops
  // towards the right.
  std::vector<int> turned = page(0, 90);
  EXPECT_GE(turned[0], 100);
  EXPECT_LT(turned[1], 300);
  EXPECT_GE(turned[2], 300);
  EXPECT_GT(turned[3] - turned[2], turned[1] - turned[0]) << "taller than wide";
  EXPECT_NEAR(turned[3] - turned[2], left[1] - left[0], 3) << "as long as the line across";
}

TEST(TextLayout, ContinuedBlockOnItsTextPointIsDrawnAsOneLine) {
  // A fully justified line of two blocks, the first continued, at 1200 dpi: on the page it is
  // the line of one block holding both texts; a block on another text point is its own.
  auto page = [](const std::vector<std::vector<std::pair<uint8_t, Bytes>>>& blocks, Surface& surface) {
    Writer w;
    w.Record(144, qcwriter::FontDefinition(1, 100, "DejaVu Sans"));
    w.Record(146, Bytes().u32(1));
    for (const auto& block : blocks)
      for (const auto& r : block) w.Record(r.first, r.second);
    w.Record(71);
    size_t objects = 0;
    RenderPage(w, surface, [&objects](PagePass& pass) { objects = pass.Layers()[0].objects.size(); });
    return objects;
  };
  auto at = [](int x, int y) { return Bytes().u16(uint32_t(x)).zeros(2).u16(uint32_t(y)).zeros(2); };
  Surface whole(1600, 600), joined(1600, 600), elsewhere(1600, 600);
  size_t one = page({{{148, at(100, 300)}, {139, Header(1, 0, 1400)}, {169, Text("ii ii ii ii")}, {142, Bytes()}}}, whole);
  size_t two = page({{{148, at(100, 300)}, {139, Header(0, 0, 1400)}, {169, Text("ii ii ")}, {161, Bytes()}},
                     {{148, at(100, 300)}, {139, Header(1, 0, 1400)}, {169, Text("ii ii")}, {142, Bytes()}}},
                    joined);
  size_t apart = page({{{148, at(100, 300)}, {139, Header(0, 0, 1400)}, {169, Text("ii ii ")}, {161, Bytes()}},
                       {{148, at(100, 500)}, {139, Header(1, 0, 1400)}, {169, Text("ii ii")}, {142, Bytes()}}},
                      elsewhere);
  EXPECT_EQ(one, 1u);
  EXPECT_EQ(two, 1u) << "the continuation went on in the block";
  EXPECT_EQ(apart, 2u);
  int differ = 0, right = -1;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 1600; ++x) {
      differ += whole.At(x, y) != joined.At(x, y);
      if (joined.At(x, y) != 0xFFFFFF) right = std::max(right, x);
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(right, 100 + 1400 - 40) << "justified to the right edge";
  int elsewhereRight = -1;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 1600; ++x)
      if (elsewhere.At(x, y) != 0xFFFFFF) elsewhereRight = std::max(elsewhereRight, x);
  EXPECT_LT(elsewhereRight, 100 + 700) << "the first block left-aligned on its own";
}

TEST(TextLayout, LeaderCellsRunOnTheirGridBetweenTheTexts) {
  struct Case {
    const char* what;
    int32_t origin, end;
    uint8_t spaces;
    int32_t textEnd, next;
    int32_t start, count;
  };
  // Character 10 wide, space 5.
  const Case cases[] = {
      {"from the first cell a space past the text to the text after it", 0, 100, 0, 23, 100, 30, 7},
      {"before text that is not the end value a space stays clear", 0, 500, 0, 23, 100, 30, 6},
      {"cells of a character and a space; the character alone fits at the end", 0, 100, 1, 23, 100, 30, 5},
      {"the grid keeps its origin", 7, 50, 0, 0, 50, 7, 4},
      {"the text past the origin's first cells", 20, 60, 0, 3, 60, 10, 5},
      {"no room", 0, 100, 0, 90, 95, 0, 0},
  };
  for (const Case& c : cases) {
    TextLeader leader;
    leader.origin = c.origin, leader.end = c.end, leader.spacesPerCell = c.spaces;
    leader.charWidth = 10, leader.spaceWidth = 5;
    int32_t start = -1, count = -1;
    leader.Cells(c.textEnd, c.next, &start, &count);
    EXPECT_EQ(count, c.count) << c.what;
    if (c.count) EXPECT_EQ(start, c.start) << c.what;
  }
  TextLeader none;
  int32_t start = 0, count = -1;
  none.Cells(0, 1000, &start, &count);
  EXPECT_EQ(count, 0) << "a character without width has no cells";

  // In the layout: a leader stands where it comes, takes "." for a character the font lacks,
  // and is left out when "." has no width either; a baseline shift holds for what follows.
  auto measure = [](uint32_t font, uint16_t code) { return code == '-' || (font == 2 && code == '.') ? 0 : 10; };
  auto leader = [](uint16_t ch) { return Bytes().u16(100).zeros(2).u16(2000).zeros(2).u16(ch).u8(1); };
  uint32_t error = 0;
  TextLayout l = LayOutTextBlock(BlockRecords({{139, Header(0, 0, 4000)},
                                               {169, Text("ab")},
                                               {168, leader('*')},
                                               {168, leader('*')},
                                               {163, Bytes().u16(uint32_t(-40))},
                                               {169, Text("c")},
                                               {168, leader('-')},
                                               {163, Bytes().u16(0)},
                                               {169, Text("d")},
                                               {146, Bytes().u32(2)},
                                               {168, leader('-')}}),
                                 TextStyle{1}, 600, measure, &error);
  EXPECT_EQ(error, 0u);
  ASSERT_EQ(l.leaders.size(), 2u) << "the same leader again extends it; one without any width is dropped";
  EXPECT_EQ(l.leaders[0].at, 2u);
  EXPECT_EQ(l.leaders[0].code, '*');
  EXPECT_EQ(l.leaders[0].origin, 50);
  EXPECT_EQ(l.leaders[0].end, 1000);
  EXPECT_EQ(l.leaders[0].spacesPerCell, 1);
  EXPECT_EQ(l.leaders[1].at, 3u);
  EXPECT_EQ(l.leaders[1].code, '.');
  std::vector<int32_t> baselines;
  for (const TextChar& c : l.segments[0].chars) baselines.push_back(c.baseline);
  EXPECT_EQ(baselines, (std::vector<int32_t>{0, 0, -20, 0}));
}

TEST(TextLayout, LeadersShadowsAndBaselineShiftsReachThePage) {
  // "ab", then the given records, a tab to 800 and "cd", in a 12-point face at 1200 dpi from
  // the text point (100, 300): the ink of each column band and the page's grey pixels.
  struct Drawn {
    int gapInk = 0, grey = 0, cdTop = 800, ink = 0, left = 1200, right = -1;
  };
  auto draw = [](const std::vector<std::pair<uint8_t, Bytes>>& between, uint32_t attributes) {
    Writer w;
    w.Record(144, qcwriter::FontDefinition(1, 200, "DejaVu Sans"));
    w.Record(148, Bytes().u16(100).zeros(2).u16(300).zeros(2));
    w.Record(146, Bytes().u32(1));
    w.Record(87, Bytes().u32(attributes));
    w.Record(139, Header(0, 0, 1000)).Record(169, Text("ab"));
    for (const auto& r : between) w.Record(r.first, r.second);
    w.Record(78, Bytes().u16(800).zeros(6)).Record(169, Text("cd")).Record(142);
    w.Record(71);
    Surface surface(1200, 800);
    RenderPage(w, surface);
    Drawn d;
    for (int y = 0; y < 800; ++y)
      for (int x = 0; x < 1200; ++x) {
        uint32_t px = surface.At(x, y);
        if (px == 0xFFFFFF) continue;
        ++d.ink;
        d.left = std::min(d.left, x), d.right = std::max(d.right, x);
        if (x > 350 && x < 880) ++d.gapInk;
        if (x >= 900) d.cdTop = std::min(d.cdTop, y);
        if (px == 0x7F7F7F) ++d.grey;
      }
    return d;
  };
  Drawn plain = draw({}, 0);
  EXPECT_EQ(plain.gapInk, 0) << "nothing between the texts";
  EXPECT_EQ(plain.grey, 0);
  Drawn dotted = draw({{168, Bytes().u16(0).zeros(2).u16(1000).zeros(2).u16('.').u8(0)}}, 0);
  EXPECT_GT(dotted.gapInk, 50) << "a row of full stops up to the tab";
  Drawn raised = draw({{163, Bytes().u16(uint32_t(-60))}}, 0);
  EXPECT_EQ(raised.cdTop, plain.cdTop - 60) << "the text after the shift stands 60 higher";
  Drawn shadowed = draw({}, 0x200);
  EXPECT_GT(shadowed.grey, 20) << "a grey shadow beside the text";
  // Outlined: the glyphs' edges alone, where the glyphs stand.
  Drawn outlined = draw({}, 0x80);
  EXPECT_GT(outlined.ink, 100);
  EXPECT_LT(outlined.ink * 3, plain.ink * 2) << "edges, not filled strokes";
  EXPECT_NEAR(outlined.left, plain.left, 3);
  EXPECT_NEAR(outlined.right, plain.right, 3);
  EXPECT_NEAR(outlined.cdTop, plain.cdTop, 3);
}

TEST(TextLayout, DrawingTabsCarryTheDecorationsAcrossTheirGap) {
  // "ab" in the attributes, a tab of the kind to 800, "cd": the ink between the texts, in
  // the band of an underline and of a strike-through.
  struct Case {
    uint8_t tab;
    uint32_t attributes;
    bool underGap, strikeGap;
  } cases[] = {
      {78, 0x6000, false, false},     // a plain tab moves only
      {170, 0x2000, false, true},     // strike-through runs on
      {173, 0x2000, false, true},
      {170, 0x4000, false, false},    // underlines only with leaders underlined
      {170, 0x24000, true, false},
      {173, 0x26000, true, true},
  };
  for (const Case& c : cases) {
    Writer w;
    w.Record(144, qcwriter::FontDefinition(1, 200, "DejaVu Sans"));
    w.Record(148, Bytes().u16(100).zeros(2).u16(300).zeros(2));
    w.Record(146, Bytes().u32(1));
    w.Record(87, Bytes().u32(c.attributes));
    w.Record(139, Header(0, 0, 1000)).Record(169, Text("ab"));
    w.Record(c.tab, Bytes().u16(800).zeros(6)).Record(169, Text("cd")).Record(142);
    w.Record(71);
    Surface surface(1200, 800);
    RenderPage(w, surface);
    int under = 0, strike = 0;
    // The baseline at 300; the strike-through a third of the ascent above it, the underline
    // a third of the descent below.
    for (int y = 200; y < 400; ++y)
      for (int x = 400; x < 850; ++x)
        if (surface.At(x, y) != 0xFFFFFF) (y > 300 ? under : strike)++;
    EXPECT_EQ(under > 100, c.underGap) << int(c.tab) << " " << std::hex << c.attributes << " " << under;
    EXPECT_EQ(strike > 100, c.strikeGap) << int(c.tab) << " " << std::hex << c.attributes << " " << strike;
  }
}

TEST(TextLayout, EmbeddedObjectsGroupsAndNestedBlocksTakeTheirPlaceInTheLine) {
  auto measure = [](uint32_t, uint16_t) { return int32_t(10); };
  uint32_t error = 0;
  Bytes box = Bytes().u32(0).u32(uint32_t(-100)).u32(100).u32(100).u32(1);
  TextLayout l = LayOutTextBlock(BlockRecords({{139, Header(0, 0, 4000)},
                                               {169, Text("ab")},
                                               {62, Bytes().zeros(10)},
                                               {82, box},
                                               {62, Bytes().zeros(10)},
                                               {23, qcwriter::Point(0, 0)},
                                               {141, Bytes().zeros(16)},
                                               {141, Bytes().zeros(16)},
                                               {169, Text("c")},
                                               {61, Bytes().u8(1).text("RAW", false)},
                                               {63, Bytes()},
                                               {169, Text("x y")},
                                               {170, Bytes().zeros(8)},
                                               {169, Text("z")},
                                               {68, Bytes()},
                                               {166, Bytes().u16(100)},
                                               {62, Bytes().zeros(10)},
                                               {82, box},
                                               {141, Bytes().zeros(16)},
                                               {169, Text("d")}}),
                                 TextStyle{}, 600, measure, &error);
  EXPECT_EQ(error, 0u);
  ASSERT_EQ(l.segments.size(), 1u);
  std::u16string codes;
  std::vector<uint16_t> flags;
  std::vector<int32_t> advances;
  for (const TextChar& c : l.segments[0].chars) codes += char16_t(c.code), flags.push_back(c.flags), advances.push_back(c.advance);
  EXPECT_EQ(codes, u"ab\x01" u"c\x01\x01" u"d") << "the nested block's text is not in the line";
  EXPECT_EQ(flags, (std::vector<uint16_t>{0, 0, 0x801, 0, 0x1001, 0x801, 0}));
  EXPECT_EQ(advances[2], 0) << "a group's slot without a fixed pitch";
  EXPECT_EQ(advances[5], 50) << "a group's slot a column of the pitch wide";
  ASSERT_EQ(l.embedded.size(), 3u);
  EXPECT_TRUE(l.embedded[0].group);
  EXPECT_EQ(l.embedded[0].at, 2u);
  std::vector<uint8_t> inner;
  for (size_t at = 0; at + kRecordHead <= l.embedded[0].records.size(); at += kRecordHead + Get32(&l.embedded[0].records[at + 2]))
    inner.push_back(l.embedded[0].records[at]);
  EXPECT_EQ(inner, (std::vector<uint8_t>{82, 23})) << "up to the group's own end, past the object inside it";
  EXPECT_FALSE(l.embedded[1].group);
  EXPECT_EQ(l.embedded[1].records[0], 61);
  EXPECT_EQ(l.nested, (std::vector<std::u16string>{u"x y \\tz "}));

  LayOutTextBlock(BlockRecords({{139, Header(0, 0, 0)}, {62, Bytes()}, {82, box}}), TextStyle{}, 600, measure, &error);
  EXPECT_EQ(error, 0u) << "a group the block ends inside holds what there is";
  Writer cut;
  cut.Record(139, Header(0, 0, 0)).Record(63).Record(169, Text("abc"));
  std::vector<uint8_t> records(cut.data.begin() + 16, cut.data.end() - 2);
  LayOutTextBlock(records, TextStyle{}, 600, measure, &error);
  EXPECT_EQ(error, kErrRead) << "a nested record cut short";
}

TEST(TextLayout, EmbeddedGroupDrawsFromThePenAndRawDataGoesOutAfterItsCharacter) {
  // "ab", a group of one black box 100 x 100 standing on the line, "cd", raw data, "e" in a
  // 12-point face from the text point (100, 300) at 1200 dpi.
  auto draw = [](bool embedded, std::vector<std::string>* raw) {
    Writer w;
    w.Record(144, qcwriter::FontDefinition(1, 200, "DejaVu Sans"));
    w.Record(148, Bytes().u16(100).zeros(2).u16(300).zeros(2));
    w.Record(146, Bytes().u32(1));
    w.Record(139, Header(0, 0, 1000)).Record(169, Text("ab"));
    if (embedded)
      w.Record(62, Bytes().zeros(10)).Record(82, Bytes().u32(0).u32(uint32_t(-100)).u32(100).u32(100).u32(1)).Record(141, Bytes().zeros(16));
    w.Record(169, Text("cd"));
    if (embedded) w.Record(61, Bytes().u8(1).text("RAW", false));
    w.Record(169, Text("e")).Record(142);
    w.Record(71);
    Surface surface(1200, 800);
    PassFixture f(w);
    JobFontTable fonts;
    f.pass.fonts = &fonts;
    BlockOutput out(surface.dc);
    out.fonts = &fonts;
    uint8_t end = 0;
    EXPECT_EQ(f.pass.Collect(&end), 1);
    f.pass.Render(out);
    EXPECT_TRUE(f.errors.empty());
    if (raw) *raw = out.raw;
    std::vector<uint32_t> pixels(1200 * 800);
    for (int y = 0; y < 800; ++y)
      for (int x = 0; x < 1200; ++x) pixels[size_t(y) * 1200 + size_t(x)] = surface.At(x, y);
    return pixels;
  };
  std::vector<std::string> raw;
  std::vector<uint32_t> plain = draw(false, nullptr), with = draw(true, &raw);
  EXPECT_EQ(raw, (std::vector<std::string>{"RAW"}));
  // Where the pages differ: the box, from the end of "ab" up from the base line.
  int left = 1200, right = -1, top = 800, bottom = -1, filled = 0;
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 1200; ++x)
      if (plain[size_t(y) * 1200 + size_t(x)] != with[size_t(y) * 1200 + size_t(x)])
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  for (int y = 210; y < 290; ++y)
    for (int x = left + 10; x < left + 90; ++x) filled += with[size_t(y) * 1200 + size_t(x)] == 0;
  EXPECT_GT(left, 250) << "past the text before it";
  EXPECT_LT(left, 450);
  EXPECT_NEAR(right - left, 99, 2) << "a slot of no width: the text after it is where it was";
  EXPECT_NEAR(top, 200, 2);
  EXPECT_NEAR(bottom, 299, 2);
  EXPECT_EQ(filled, 80 * 80);
}

TEST(TextLayout, LinkRecordsPairUpAndAreReadWithinTheirLength) {
  auto wide = [](Bytes b, const std::string& t) {
    for (char c : t) b.u16(uint8_t(c));
    return b;
  };
  Bytes target = Bytes().zeros(640).text("https://example.com/", false).zeros(960 - 640 - 20);
  struct Case {
    const char* what;
    uint8_t code;
    Bytes payload;
    uint32_t error;
    uint8_t kind;
  };
  const Case cases[] = {
      {"a start with its colour", 93, wide(Bytes().u8(1).u8(0).u8(10).u8(20).u8(30).u16(3), "abc"), 0, 1},
      {"a start whose name runs past the record", 93, wide(Bytes().u8(0).zeros(4).u16(4), "abc"), kErrRead, 0},
      {"a start whose target block is cut", 93, wide(Bytes().u8(0x80).zeros(4).u16(1), "a").zeros(959), kErrRead, 0},
      {"a start shorter than its fields", 93, Bytes().u8(0).zeros(3), kErrRead, 0},
      {"a destination without a name is none", 95, Bytes().zeros(6).u16(0), 0, 0},
      {"a destination whose name runs past the record", 95, wide(Bytes().zeros(6).u16(9), "t"), kErrRead, 0},
      {"a reference up to its zero", 96, wide(Bytes().zeros(2), "t").u16(0).u16('x'), 0, 4},
  };
  for (const Case& c : cases) {
    TextLink link;
    EXPECT_EQ(ReadTextLink(c.code, c.payload.b.data(), c.payload.b.size(), &link), c.error) << c.what;
    EXPECT_EQ(link.kind, c.kind) << c.what;
  }
  TextLink start;
  Bytes withTarget = wide(Bytes().u8(0x80).zeros(4).u16(2), "ab");
  for (uint8_t byte : target.b) withTarget.u8(byte);
  ASSERT_EQ(ReadTextLink(93, withTarget.b.data(), withTarget.b.size(), &start), 0u);
  EXPECT_EQ(LinkTargetName(start, 0), "https://example.com/") << "the target block names where it leads";
  start.target.clear();
  EXPECT_EQ(LinkTargetName(start, 0), "_PAGE0#ab");
  start.name = std::u16string(50, u'\u00e9');
  std::string cut = LinkTargetName(start, 0);
  EXPECT_EQ(cut.size(), 7u + 100u) << "within 255 bytes, whole characters";

  // In a line: an end closes the open start, a reference finds its destination by name; an
  // end with nothing open and a reference to no destination stand for nothing.
  auto measure = [](uint32_t, uint16_t) { return int32_t(10); };
  uint32_t error = 0;
  TextLayout l = LayOutTextBlock(BlockRecords({{139, Header(0, 0, 4000)},
                                               {94, Bytes()},
                                               {93, wide(Bytes().u8(0).zeros(4).u16(1), "x")},
                                               {169, Text("ab")},
                                               {94, Bytes()},
                                               {95, wide(Bytes().u8(1).u8(2).u32(7).u16(3), "sum")},
                                               {96, wide(Bytes().zeros(2), "other")},
                                               {169, Text("c")},
                                               {96, wide(Bytes().zeros(2), "sum")}}),
                                 TextStyle{}, 600, measure, &error);
  EXPECT_EQ(error, 0u);
  std::vector<int> kinds, at, match;
  for (const TextLink& k : l.links) kinds.push_back(k.kind), at.push_back(int(k.at)), match.push_back(k.match);
  EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(at, (std::vector<int>{0, 2, 2, 3}));
  EXPECT_EQ(match, (std::vector<int>{-1, 0, -1, 2}));
  EXPECT_EQ(l.links[2].value, 7);
  EXPECT_EQ(l.links[2].bytes[1], 2);
  LayOutTextBlock(BlockRecords({{139, Header(0, 0, 0)}, {93, Bytes().u8(0x80).zeros(4).u16(0)}}), TextStyle{}, 600,
                  measure, &error);
  EXPECT_EQ(error, kErrRead) << "a start without room for its target block";

  // A link left open: the block's line ends it, and the next block's line starts with it.
  TextLayout first = LayOutTextBlock(BlockRecords({{139, Header(0, 0, 4000)},
                                                   {169, Text("a")},
                                                   {93, wide(Bytes().u8(0).zeros(4).u16(2), "to")},
                                                   {169, Text("bc")}}),
                                     TextStyle{}, 600, measure, &error);
  ASSERT_EQ(first.links.size(), 2u);
  EXPECT_EQ(first.links[1].kind, 2);
  EXPECT_EQ(first.links[1].at, 3u) << "at the line's end";
  EXPECT_EQ(first.links[1].match, 0);
  ASSERT_TRUE(first.linkOpen);
  TextLayout second = LayOutTextBlock(BlockRecords({{139, Header(0, 0, 4000)}, {169, Text("de")}, {94, Bytes()}}),
                                      TextStyle{}, 600, measure, &error, nullptr, &first.openLink);
  kinds.clear(), at.clear(), match.clear();
  for (const TextLink& k : second.links) kinds.push_back(k.kind), at.push_back(int(k.at)), match.push_back(k.match);
  EXPECT_EQ(kinds, (std::vector<int>{1, 2}));
  EXPECT_EQ(at, (std::vector<int>{0, 2}));
  EXPECT_EQ(match, (std::vector<int>{-1, 0}));
  EXPECT_EQ(second.links[0].name, u"to");
  EXPECT_FALSE(second.linkOpen);
}

TEST(TextOutput, RulesAndHighlightBoxesFollowTheTextDirection) {
  // A rule 48 long, 2 thick, 3 below the line from (100, 100), by style and angle: its ink and
  // bounds on the device.
  struct Case {
    const char* what;
    uint32_t style;
    int angle;
    int ink, left, top, right, bottom;
  };
  const Case cases[] = {
      {"solid along x", 0, 0, 96, 100, 103, 147, 104},
      {"doubled", 3072, 0, 192, 100, 103, 147, 106},
      {"a segment of four where the pattern's bit is 0", 512, 0, 48, 104, 103, 147, 104},
      {"down the page, below is to the left", 0, 2700, 96, 95, 100, 96, 147},
      {"up the page, below is to the right", 0, 900, 96, 103, 52, 104, 99},
      {"leftwards, below is up", 0, 1800, 96, 52, 95, 99, 96},
  };
  for (const Case& c : cases) {
    Surface surface(200, 200);
    ASSERT_TRUE(DrawTextRule(surface.dc, 100, 100, 48, 3, 2, c.style, c.angle, RGB(0, 0, 0))) << c.what;
    int ink = 0, left = 200, top = 200, right = -1, bottom = -1;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if (surface.At(x, y) == 0) ++ink, left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_EQ(std::vector<int>({ink, left, top, right, bottom}), std::vector<int>({c.ink, c.left, c.top, c.right, c.bottom})) << c.what;
  }
  Surface wavy(200, 200);
  ASSERT_TRUE(DrawTextRule(wavy.dc, 100, 100, 48, 3, 2, 2560, 0, RGB(0, 0, 0)));
  EXPECT_EQ(wavy.At(101, 103), 0u);
  EXPECT_EQ(wavy.At(103, 101), 0u) << "up a step";
  EXPECT_EQ(wavy.At(107, 105), 0u) << "down a step";
  Surface box(200, 200);
  ASSERT_TRUE(DrawHighlightBox(box.dc, 100, 100, 20, -10, 4, 0, RGB(255, 255, 0)));
  EXPECT_EQ(box.At(100, 90), 0xFFFF00u);
  EXPECT_EQ(box.At(119, 103), 0xFFFF00u);
  EXPECT_EQ(box.At(120, 103), 0xFFFFFFu);
  EXPECT_EQ(box.At(100, 104), 0xFFFFFFu);

  // The translator's state holds the origin and angle of the block drawn last.
  Writer w;
  w.Record(81, Bytes().f32(90));
  w.Object(300, 600, {{82, Bytes().u32(0).u32(0).u32(10).u32(10).u32(1)}, {23, qcwriter::Point(0, 0)}});
  w.Record(71);
  Surface page(800, 800);
  RenderPage(w, page);
  double x = 0, y = 0;
  BlockOrigin(&x, &y);
  EXPECT_EQ(x, -600) << "the object's position turned with the page";
  EXPECT_EQ(y, 300);
  EXPECT_EQ(BlockAngle(), 90);
}

TEST(TextLayout, GlyphCacheLetsGoOfTheFontLookedUpLeastLately) {
  GlyphCache cache;
  auto key = [](uint16_t glyph) { return GlyphCache::Key{glyph, 600, 600, 0x80}; };
  const std::vector<uint8_t> big(30000, 7);
  // Two fonts past the limit keep their glyphs.
  cache.Add(1, key('a'), big);
  cache.Add(2, key('a'), big);
  EXPECT_EQ(cache.Bytes(), 60000u);
  EXPECT_EQ(cache.Fonts(), 2u);
  ASSERT_NE(cache.Find(1, key('a')), nullptr);
  EXPECT_EQ(*cache.Find(1, key('a')), big);
  EXPECT_EQ(cache.Find(1, key('b')), nullptr);
  EXPECT_EQ(cache.Find(1, GlyphCache::Key{'a', 300, 300, 0x80}), nullptr) << "another resolution";
  // Font 2 has seen four lookups of font 1 since its own last hit: a third font lets its
  // glyphs go, and only them.
  cache.Add(3, key('z'), std::vector<uint8_t>(100, 1));
  EXPECT_FALSE(cache.Holds(2));
  EXPECT_TRUE(cache.Holds(1));
  EXPECT_TRUE(cache.Holds(3));
  EXPECT_EQ(cache.Bytes(), 30100u);
  // A glyph added again replaces its outline.
  cache.Add(3, key('z'), std::vector<uint8_t>(10, 2));
  EXPECT_EQ(cache.Bytes(), 30010u);
  cache.Clear();
  EXPECT_EQ(cache.Fonts(), 0u);
  EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(PagePass, BindingOffsetShiftsThePageByItsSideAndParity) {
  struct Case {
    uint32_t flags;
    int page;
    bool landscape;
    std::pair<int, int> shift;
  };
  const Case cases[] = {
      {1, 0, false, {7, 0}},  {2, 0, false, {-7, 0}}, {4, 0, false, {0, 7}},  {0, 0, false, {0, -7}},
      {0x12, 1, false, {7, 0}}, {0x12, 1, true, {0, 7}}, {0x11, 1, false, {-7, 0}}, {0x18, 1, false, {0, 7}},
      {0x18, 1, true, {7, 0}}, {0x10, 1, false, {0, -7}}, {0x11, 2, false, {7, 0}}, {0x12, 2, true, {0, -7}},
      {0x14, 2, false, {0, 7}}, {0x10, 2, true, {-7, 0}},
  };
  for (const Case& c : cases) {
    int32_t dx = 0, dy = 0;
    BindingShift(7, c.flags, c.page, c.landscape, &dx, &dy);
    EXPECT_EQ(std::make_pair(int(dx), int(dy)), c.shift) << "flags " << c.flags << " page " << c.page;
    BindingShift(0, c.flags, c.page, c.landscape, &dx, &dy);
    EXPECT_EQ(std::make_pair(int(dx), int(dy)), std::make_pair(0, 0)) << "no offset, no shift";
  }
  // On the page: objects and a group drawn by reference move alike.
  auto ref = [](uint16_t flags) { return Bytes().u16(flags).u8(1).u16(4).u32(5); };
  Writer w;
  w.Record(78, Bytes().u32(100).u32(100));
  w.Record(83, Bytes().zeros(3).u8(1).u16(4).u32(5));
  w.Object(150, 120, {{23, qcwriter::Point(0, 0)}});
  w.Record(84);
  w.Object(10, 20, {{23, qcwriter::Point(0, 0)}});
  w.Record(78, Bytes().u32(400).u32(300)).Record(85, ref(4)).Record(85, ref(0));
  w.Record(71);
  PassFixture f(w);
  f.job.bindingOffset = 30;
  f.job.bindingFlags = 1;
  uint8_t end = 0;
  ASSERT_EQ(f.pass.Collect(&end), 1);
  HDC dc = CreateCompatibleDC(nullptr);
  RecordingOutput out(dc);
  f.pass.Render(out);
  EXPECT_EQ(out.origins, (std::vector<std::pair<int, int>>{{40, 20}, {480, 320}, {180, 120}}));
  DeleteDC(dc);
}

TEST(PagePass, RotateRoundsToQuarterTurns) {
  struct Case {
    float turn;
    int32_t angle;
  } cases[] = {{100, 90}, {135, 180}, {134, 90}, {-90, 90}, {450, 90}};
  for (const Case& c : cases) {
    Writer w;
    w.Record(81, Bytes().f32(c.turn)).Object(0, 0, {{23, qcwriter::Point(0, 0)}}).Record(71);
    PassFixture f(w);
    uint8_t end = 0;
    ASSERT_EQ(f.pass.Collect(&end), 1);
    EXPECT_EQ(f.pass.Layers()[0].objects[0].angle, c.angle) << c.turn;
  }
}

int PdfPages(const std::string& pdf);
// ---- printer output -------------------------------------------------------------------------

TEST_F(QueueCode, PrinterServicesStartWithTheSpoolersPrintersAndTheDefault) {
  vrplat::spool::TestPrinter other;
  other.name = "Office";
  other.isDefault = true;
  vrplat::spool::AddTestPrinter(other);
  PrinterObjects printers;
  ASSERT_TRUE(printers.Start("EN", ClientCode("NW9")));
  EXPECT_TRUE(printers.servicesStarted && printers.selectionStarted);
  std::sort(printers.printerNames.begin(), printers.printerNames.end());
  EXPECT_EQ(printers.printerNames, (std::vector<std::string>{"Office", "PDF File"}));
  EXPECT_EQ(printers.defaultPrinter, "Office") << "the user's default printer prints the jobs that name none";
}

TEST_F(QueueCode, JobToFileAsksForItsFileAndACancelEndsItSilently) {
  vrplat::spool::TestPrinter toFile;
  toFile.name = "Filer";
  toFile.driver = "VRPDF";
  toFile.port = "FILE:";
  vrplat::spool::AddTestPrinter(toFile);
  const std::string chosen = out.path + "/chosen.pdf";
  for (bool cancel : {true, false}) {
    Writer w;
    w.Record(0x9D, Bytes().u32(0x8).u16(1)).Setup("To file", "Filer");
    w.Object(100, 100, {{36, qcwriter::Rect(0, 0, 599, 599)}}).Record(71).Record(69);
    file = spool.path + "/JOB.QC";
    ASSERT_TRUE(w.Save(file));
    CQueueCodeProcessor p(spool.path);
    ui::ClearDialogRules();
    if (cancel)
      ui::AddDialogRule({"Print to File", 0}, {ui::PressButton(IDCANCEL)}, true);
    else
      ui::AddDialogRule({"Print to File", 0}, {ui::TypeInto(edt1, vrplat::DosPathOf(chosen)), ui::PressButton(IDOK)}, true);
    JobRecord r = PrintRecord(file);
    p.Run(r);
    EXPECT_TRUE(p.errors.empty()) << cancel << " " << p.errors.front();
    EXPECT_EQ(bool(p.abort), cancel);
    EXPECT_EQ(p.lastPages, cancel ? 0 : 1);
    EXPECT_EQ(Exists(chosen), !cancel) << "the chosen file takes the pages";
    EXPECT_FALSE(Exists(file));
  }
  ui::ClearDialogRules();
}

TEST(PrinterOutput, DeviceSetupIntoTheDeviceMode) {
  struct Case {
    DeviceSetup setup;
    short length, width, orientation, source, duplex, paper;
    bool sizeFlagged;
  } cases[] = {
      {{13200, 10200, false, 0, 0, 0}, 2794, 2159, DMORIENT_PORTRAIT, 7, DMDUP_SIMPLEX, DMPAPER_USER, false},
      {{13200, 10200, true, 0x85, 0, 4}, 2794, 2159, DMORIENT_LANDSCAPE, 261, DMDUP_SIMPLEX, DMPAPER_USER, true},
      {{13200, 10200, false, 32, 2, 0}, 2794, 2159, DMORIENT_PORTRAIT, 4, DMDUP_HORIZONTAL, DMPAPER_USER, false},
      {{13200, 10200, true, 0, 2, 0}, 2794, 2159, DMORIENT_LANDSCAPE, 7, DMDUP_VERTICAL, DMPAPER_USER, false},
      {{0, 0, false, 0, 1, 0}, 100, 200, DMORIENT_PORTRAIT, 7, DMDUP_VERTICAL, 9, true},
  };
  for (const Case& c : cases) {
    DEVMODEA m{};
    m.dmSize = sizeof(m);
    m.dmPaperLength = 100, m.dmPaperWidth = 200, m.dmDefaultSource = 7, m.dmPaperSize = 9;
    m.dmFields = DM_PAPERSIZE;
    ApplyDeviceSetup(c.setup, reinterpret_cast<uint8_t*>(&m));
    std::string what = std::to_string(c.setup.length) + " source " + std::to_string(c.setup.source);
    EXPECT_EQ(m.dmPaperLength, c.length) << what;
    EXPECT_EQ(m.dmPaperWidth, c.width) << what;
    EXPECT_EQ(m.dmOrientation, c.orientation) << what;
    EXPECT_EQ(m.dmDefaultSource, c.source) << what;
    EXPECT_EQ(m.dmDuplex, c.duplex) << what;
    EXPECT_EQ(m.dmPaperSize, c.paper) << what;
    EXPECT_EQ((m.dmFields & DM_PAPERSIZE) != 0, c.sizeFlagged) << what;
  }
}

TEST_F(QueueCode, PageSetupBeforeTheFirstPageChoosesThePaper) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  // Values 14 and 15 (width and length) and 13 (landscape) by the flag 0x200000 of value 6.
  Bytes setup;
  setup.u32(3).zeros(16).u32(0x200000).u16(0).zeros(6).u32(32).u32(10200).u32(13200).zeros(8).u16(0).u8(0);
  Writer w;
  w.Setup("Landscape");
  w.Record(75, setup);
  w.Object(100, 100, {{36, qcwriter::Rect(0, 0, 599, 599)}}).Record(71).Record(69);
  RunJob(w);
  EXPECT_TRUE(processor->errors.empty()) << processor->errors.front();
  std::string pdf = out.path + "/job.pdf", info = out.path + "/info.txt";
  ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()), 0);
  std::ifstream in(info);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("792 x 612"), std::string::npos) << "an 11 x 8.5 inch landscape page: " << text;

  // A job settings block (record 102) does the same from its page height, width and orientation.
  Bytes block;
  block.text("Legal").to(260).u32(16800).u32(10200).zeros(20).u32(1).to(340);
  Writer legal;
  legal.Setup("Legal");
  legal.Record(102, block);
  legal.Object(100, 100, {{36, qcwriter::Rect(0, 0, 599, 599)}}).Record(71).Record(69);
  RunJob(legal);
  EXPECT_TRUE(processor->errors.empty()) << processor->errors.front();
  ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()), 0);
  std::ifstream again(info);
  text.assign((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("612 x 1008"), std::string::npos) << "an 8.5 x 14 inch page: " << text;
}

// ---- page layout ----------------------------------------------------------------------------

// A settings block with the layout fields given.
std::vector<uint8_t> LayoutBlock(uint32_t mode, uint32_t columns, uint32_t rows, uint32_t scaleX, uint32_t scaleY,
                                 uint32_t reverse = 0, uint32_t fill = 1) {
  std::vector<uint8_t> block(CPrintHostSettings::kBlockSize, 0);
  auto put = [&](size_t offset, uint32_t v) { std::memcpy(block.data() + offset, &v, 4); };
  put(1879, mode), put(1883, columns), put(1887, rows), put(2287, fill), put(2291, scaleX), put(2295, scaleY);
  put(2571, reverse);
  return block;
}

TEST(SheetLayout, PosterTilesAndNupNumbers) {
  struct Case {
    uint32_t mode, scaleX, scaleY;
    int tiles;
  } cases[] = {{3, 250, 100, 3}, {3, 150, 250, 6}, {4, 150, 250, 6}, {0, 250, 250, 1}, {3, 100, 100, 1},
               {3, 100000, 100000, 100}};  // at most ten times the page each way
  for (const Case& c : cases)
    EXPECT_EQ(SheetLayout::FromSettings(LayoutBlock(c.mode, 1, 1, c.scaleX, c.scaleY).data()).Tiles(), c.tiles)
        << c.mode << " " << c.scaleX << " x " << c.scaleY;
  SheetLayout poster = SheetLayout::FromSettings(LayoutBlock(3, 1, 1, 250, 100).data());
  int column = 0, row = 0;
  poster.Tile(4, &column, &row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 1) << "tile 4 of three across starts the second row";
  EXPECT_EQ(SheetLayout::FromSettings(LayoutBlock(2, 6, 7, 100, 100).data()).NumberPoints(), 6);
  EXPECT_EQ(SheetLayout::FromSettings(LayoutBlock(2, 6, 6, 100, 100).data()).NumberPoints(), 8);
}

TEST(SheetLayout, NupSteppingCompletesTheSheet) {
  for (uint32_t reverse : {0u, 1u}) {
    SheetLayout l = SheetLayout::FromSettings(LayoutBlock(2, 2, 2, 100, 100, reverse).data());
    EXPECT_TRUE(l.NewSheet());
    std::vector<std::pair<int, int>> cells;
    std::vector<bool> complete;
    for (int page = 0; page < 4; ++page) {
      cells.push_back({l.column, l.row});
      complete.push_back(l.Step());
    }
    std::vector<std::pair<int, int>> expect = reverse ? std::vector<std::pair<int, int>>{{2, 2}, {1, 2}, {2, 1}, {1, 1}}
                                                      : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    EXPECT_EQ(cells, expect) << "reverse " << reverse;
    EXPECT_EQ(complete, (std::vector<bool>{false, false, false, true})) << "reverse " << reverse;
    EXPECT_TRUE(l.NewSheet());
  }
  SheetLayout down = SheetLayout::FromSettings(LayoutBlock(2, 2, 2, 100, 100, 0, 0).data());
  down.Step();
  EXPECT_EQ(std::make_pair(down.column, down.row), std::make_pair(1, 2)) << "down first";
}

TEST(SheetLayout, CompleteSheetGetsBordersAndNumbersOfItsPages) {
  std::vector<uint8_t> block = LayoutBlock(2, 2, 2, 100, 100);
  uint32_t on = 1;
  std::memcpy(block.data() + 2279, &on, 4);
  std::memcpy(block.data() + 2283, &on, 4);
  SheetLayout l = SheetLayout::FromSettings(block.data());
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX), side = 2 * dpi;  // a sheet of two inches
  l.paperWidth = l.paperHeight = 2400;
  HBITMAP bitmap = CreateCompatibleBitmap(screen, side, side);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, side, side};
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  l.DrawSheet(dc, 3);
  EXPECT_EQ(l.pageNumber, 4) << "numbers for the three cells with pages";
  const int cell = side / 2;
  EXPECT_EQ(GetPixel(dc, cell - 1, cell / 4) & 0xFFFFFF, 0u) << "the first cell's right border";
  EXPECT_EQ(GetPixel(dc, 0, cell / 4) & 0xFFFFFF, 0u) << "the first column's left border";
  EXPECT_EQ(GetPixel(dc, cell / 4, side - 1) & 0xFFFFFF, 0u) << "the last row's bottom border";
  EXPECT_EQ(GetPixel(dc, cell / 4, cell / 4) & 0xFFFFFF, 0xFFFFFFu) << "inside a cell";
  // The fourth cell has no page: no number under its middle.
  long inkFourth = 0, inkThird = 0;
  for (int y = cell + cell / 2; y < side - 4; ++y)
    for (int x = 4; x < cell - 4; ++x) inkThird += (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF;
  for (int y = cell + cell / 2; y < side - 4; ++y)
    for (int x = cell + 4; x < side - 4; ++x) inkFourth += (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_GT(inkThird, 0) << "the third cell's number";
  EXPECT_EQ(inkFourth, 0);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST_F(QueueCode, NupJobPutsPagesOnSheetsAndPosterTilesThem) {
  struct Case {
    std::vector<uint8_t> block;
    int pages, sheets;
  } cases[] = {
      {LayoutBlock(2, 2, 1, 100, 100), 3, 2},   // two cells a sheet: the last sheet ends open
      {LayoutBlock(3, 1, 1, 150, 250), 1, 6},   // a poster of six tiles
      {LayoutBlock(1, 1, 1, 100, 100), 2, 2},   // fit to paper: a page a sheet
  };
  for (const Case& c : cases) {
    Writer w;
    w.Setup("Layout");
    for (int p = 0; p < c.pages; ++p) w.Object(100, 100, {{36, qcwriter::Rect(0, 0, 599, 599)}}).Record(71);
    w.Record(69);
    file = spool.path + "/JOB.QC";
    ASSERT_TRUE(w.Save(file));
    CQueueCodeProcessor p(spool.path);
    p.settings.SetBlock(c.block.data());
    p.outputName = out.path + "/layout.pdf";
    JobRecord r = PrintRecord(file);
    p.Run(r);
    EXPECT_TRUE(p.errors.empty()) << p.errors.front();
    EXPECT_EQ(p.lastPages, c.sheets);
    EXPECT_EQ(PdfPages(out.path + "/layout.pdf"), c.sheets);
  }
}

// The width in pixels of the blue box on the first page of a PDF rendered at 50 dpi.
int BlueWidth(const std::string& pdf, const std::string& folder) {
  std::string ppm = folder + "/blue";
  if (std::system(("pdftoppm -r 50 -singlefile '" + pdf + "' '" + ppm + "'").c_str()) != 0) return -1;
  std::ifstream in(ppm + ".ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
  int left = width, right = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
      if (p[2] > 200 && p[0] < 60 && p[1] < 60) left = std::min(left, x), right = std::max(right, x);
    }
  return right < 0 ? 0 : right - left + 1;
}

TEST_F(QueueCode, FitToPaperShrinksThePageIntoItsMargins) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  int widths[2] = {};
  for (int fit = 0; fit < 2; ++fit) {
    std::vector<uint8_t> block = LayoutBlock(fit ? 1 : 0, 1, 1, 100, 100);
    // Margins of one inch all round on Letter paper: the page at 7800 / 10200 of its size.
    for (int i = 0; i < 4; ++i) {
      uint32_t inch = 1200;
      std::memcpy(block.data() + 1891 + 4 + 4 * i, &inch, 4);
    }
    uint32_t height = 13200, width = 10200;
    std::memcpy(block.data() + 1891 + 304, &height, 4);
    std::memcpy(block.data() + 1891 + 308, &width, 4);
    Writer w;
    w.Setup("Fit");
    w.Object(300, 300, {{14, qcwriter::Colour(1, 0, 0, 255)}, {36, qcwriter::Rect(0, 0, 4799, 599)}}).Record(71).Record(69);
    file = spool.path + "/JOB.QC";
    ASSERT_TRUE(w.Save(file));
    CQueueCodeProcessor p(spool.path);
    p.settings.SetBlock(block.data());
    p.outputName = out.path + "/fit.pdf";
    JobRecord r = PrintRecord(file);
    p.Run(r);
    ASSERT_TRUE(p.errors.empty()) << p.errors.front();
    widths[fit] = BlueWidth(out.path + "/fit.pdf", out.path);
  }
  ASSERT_EQ(widths[0], 200) << "four inches at 50 dpi";
  EXPECT_NEAR(widths[1], 200 * 7800 / 10200, 3);
}

// ---- raw device data ------------------------------------------------------------------------

TEST(RawData, DecimalEscapesStandForBytes) {
  struct Case {
    std::string in, out;
  } cases[] = {{"A<66>C", "ABC"}, {"<300>", ""}, {"<x", "<x"}, {"<0>", std::string(1, '\0')}, {"a<", "a<"},
               {"<99999999999999>z", "z"}};
  for (const Case& c : cases)
    EXPECT_EQ(DecodeRawData(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size()), c.out) << c.in;
}

TEST(RawData, NamedFileIsABareNameInTheJobsFolders) {
  Folder first, second;
  std::ofstream(second.path + "/codes.prn") << "ESC";
  std::string folders[2] = {first.path, second.path};
  std::string tried;
  EXPECT_EQ(FindRawDataFile("codes.prn", folders, &tried), second.path + "\\codes.prn") << "found in the second";
  for (const char* name : {"../codes.prn", "sub/codes.prn", "C:codes.prn", "..", "", "x\\codes.prn"})
    EXPECT_EQ(FindRawDataFile(name, folders, &tried), "") << name;
  EXPECT_EQ(FindRawDataFile("missing.prn", folders, &tried), "");
  EXPECT_EQ(tried, second.path + "\\missing.prn") << "the last path tried is the one reported";
}

TEST(RawData, RecordsSendTheirBytesAndNamedFiles) {
  Folder folder;
  std::ofstream(folder.path + "/setup.prn") << "FILEDATA";
  Bytes named = Bytes().u8(0).text("setup.prn");
  Writer w;
  w.Object(0, 0, {{61, Bytes().u8(1).text("A<66>C", false)}, {61, named}, {61, Bytes().u8(0).text("../setup.prn")}});
  w.Record(71);
  PassFixture f(w);
  f.job.folders[0] = folder.path;
  uint8_t end = 0;
  ASSERT_EQ(f.pass.Collect(&end), 1);
  HDC dc = CreateCompatibleDC(nullptr);
  RecordingOutput out(dc);
  f.pass.Render(out);
  EXPECT_EQ(out.raw, (std::vector<std::string>{"ABC", "FILEDATA"}));
  EXPECT_EQ(f.errors, (std::vector<uint32_t>{kErrPageFile})) << "a name with a directory part is not looked up";
  DeleteDC(dc);
}

TEST(RawData, EpsGoesOnlyToADeviceThatTakesPostScript) {
  Bytes block = Bytes().zeros(32).u16(4).text("%!PS", false);
  Bytes empty = Bytes().zeros(32).u16(0);
  for (uint32_t flags : {0x40u, 0x60u}) {
    Writer w;
    w.Object(0, 0, {{17, block}, {17, empty}, {72, Bytes()}, {73, Bytes().u32(3).text("abc", false)}, {74, Bytes()}});
    w.Record(71);
    PassFixture f(w);
    f.job.outputFlags = flags;
    uint8_t end = 0;
    ASSERT_EQ(f.pass.Collect(&end), 1);
    HDC dc = CreateCompatibleDC(nullptr);
    RecordingOutput out(dc);
    f.pass.Render(out);
    DeleteDC(dc);
    if (!(flags & 0x20)) {
      EXPECT_TRUE(out.raw.empty()) << "the gate is closed";
      continue;
    }
    ASSERT_EQ(out.raw.size(), 11u) << "prologue, transform, data and epilogue; an empty block; then the three records";
    EXPECT_EQ(out.raw[0].rfind("\r\nsave\t\t%get ready", 0), 0u);
    EXPECT_EQ(out.raw[0].substr(out.raw[0].size() - 3), "\r\n\r") << "the last line feed stays behind";
    EXPECT_EQ(out.raw[1].rfind("[", 0), 0u);
    EXPECT_NE(out.raw[1].find("] concat\r\n"), std::string::npos);
    EXPECT_EQ(out.raw[2], "%!PS");
    EXPECT_EQ(out.raw[3].rfind("\r\ncount op_count sub", 0), 0u);
    EXPECT_EQ(out.raw[4].rfind("\r\nsave", 0), 0u) << "an empty block still has its prologue";
    EXPECT_EQ(out.raw[6].rfind("\r\ncount", 0), 0u) << "and its epilogue";
    EXPECT_EQ(out.raw[9], "abc");
    EXPECT_EQ(out.raw[10].rfind("\r\ncount", 0), 0u);
  }
}

// ---- whole jobs on the PDF File printer ------------------------------------------------------

std::string PdfText(const std::string& pdf) {
  std::string text = pdf + ".txt";
  if (std::system(("pdftotext '" + pdf + "' '" + text + "'").c_str()) != 0) return std::string();
  std::ifstream in(text);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int PdfPages(const std::string& pdf) {
  std::ifstream in(pdf, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int pages = 0;
  for (size_t at = s.find("/Type /Page"); at != std::string::npos; at = s.find("/Type /Page", at + 1))
    pages += s.compare(at, 12, "/Type /Pages") != 0;
  return pages;
}

TEST_F(QueueCode, JobPrintsItsPagesOnThePdfFilePrinter) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  Writer w;
  w.Setup("Sample");
  RunJob(qcwriter::SamplePage(w, 2), 2);
  EXPECT_TRUE(processor->errors.empty()) << processor->errors.front();
  std::string pdf = out.path + "/job.pdf";
  ASSERT_TRUE(Exists(pdf));
  EXPECT_FALSE(Exists(file));
  EXPECT_EQ(processor->lastPages, 2) << "the device makes the two copies: each page is drawn once";
  EXPECT_EQ(PdfPages(pdf), 2);
  // The runs' advances are wider than the faces' own: the words come with gaps.
  std::string text;
  for (char c : PdfText(pdf))
    if (c != ' ') text += c;
  for (const char* word : {"Alpha", "Bravo", "Charlie"}) EXPECT_NE(text.find(word), std::string::npos) << word;
}

// The page the job draws on the printer, rendered from the PDF by pdftoppm at the printer's
// resolution, equals the same page drawn on a memory context of the printable area: at most
// 1 % of the pixels differ by more than 48 levels in their three channels together (edges of
// glyphs, which poppler smooths).
TEST_F(QueueCode, PdfPageMatchesThePageDrawnOnAMemoryContext) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  Writer w;
  w.Setup("Sample");
  Writer job = qcwriter::SamplePage(w);
  RunJob(job);
  ASSERT_TRUE(processor->errors.empty()) << processor->errors.front();
  std::string pdf = out.path + "/job.pdf";
  HDC printer = CreateDCA("VRPDF", "PDF File", nullptr, nullptr);
  ASSERT_NE(printer, nullptr);
  const int dpi = GetDeviceCaps(printer, LOGPIXELSX), offX = GetDeviceCaps(printer, PHYSICALOFFSETX),
            offY = GetDeviceCaps(printer, PHYSICALOFFSETY), areaW = GetDeviceCaps(printer, HORZRES),
            areaH = GetDeviceCaps(printer, VERTRES);
  DeleteDC(printer);

  // The same job drawn by the page pass on a memory context.
  struct MemoryOutput : PrintOutput {
    MemoryOutput(HDC dc, int dpi, int offX, int offY) : gfx(dc), dpi(dpi), offX(offX), offY(offY) {}
    bool PageStart() override { return true; }
    bool PageEnd() override { return true; }
    GdiGraphics* BeginBlock(double x, double y, double angle) override {
      gfx.BeginBlock(dpi, dpi, x - offX * 1200.0 / dpi, y - offY * 1200.0 / dpi, angle);
      return &gfx;
    }
    void EndBlock() override { gfx.EndBlock(); }
    GdiGraphics gfx;
    int dpi, offX, offY;
  };
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, areaW, areaH);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT all{0, 0, areaW, areaH};
  FillRect(memory, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  {
    PassFixture f(job);
    f.pass.dpiX = f.pass.dpiY = dpi;
    JobFontTable fonts;
    f.pass.fonts = &fonts;
    MemoryOutput drawn(memory, dpi, offX, offY);
    drawn.fonts = &fonts;
    uint8_t end = 0;
    ASSERT_EQ(f.pass.Collect(&end), 1);
    f.pass.Render(drawn);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  std::vector<uint32_t> pixels(size_t(areaW) * areaH);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), areaW, -areaH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  ASSERT_EQ(GetDIBits(screen, bitmap, 0, UINT(areaH), pixels.data(), &info, DIB_RGB_COLORS), areaH);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);

  std::string ppm = out.path + "/page";
  ASSERT_EQ(std::system(("pdftoppm -r " + std::to_string(dpi) + " -singlefile '" + pdf + "' '" + ppm + "'").c_str()), 0);
  std::ifstream in(ppm + ".ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();
  ASSERT_EQ(magic, "P6");
  ASSERT_GE(width, offX + areaW);
  ASSERT_GE(height, offY + areaH);
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
  long differing = 0, inked = 0;
  for (int y = 0; y < areaH; ++y)
    for (int x = 0; x < areaW; ++x) {
      uint32_t p = pixels[size_t(y) * areaW + x];
      const unsigned char* q = &rgb[(size_t(y + offY) * width + x + offX) * 3];
      int d = std::abs(int((p >> 16) & 255) - q[0]) + std::abs(int((p >> 8) & 255) - q[1]) + std::abs(int(p & 255) - q[2]);
      differing += d > 48;
      inked += (p & 0xFFFFFF) != 0xFFFFFF;
    }
  EXPECT_GT(inked, 20000) << "the page has its text, rule, box and bitmap";
  // The metafile's box: spool units 1500..2000 by 0..500 of the object at (600, 600).
  int mx = 600 + 1750 * dpi / 1200 - offX, my = 600 + 250 * dpi / 1200 - offY;
  EXPECT_EQ(pixels[size_t(my) * areaW + mx] & 0xFFFFFF, 0x00A000u) << "the metafile drawn on the memory context";
  const unsigned char* m = &rgb[(size_t(my + offY) * width + mx + offX) * 3];
  EXPECT_LT(std::abs(m[0] - 0) + std::abs(m[1] - 160) + std::abs(m[2] - 0), 24) << "and in the PDF";
  EXPECT_LT(differing, long(areaW) * areaH / 100) << differing << " differing pixels";
}

}  // namespace queuecode_test
