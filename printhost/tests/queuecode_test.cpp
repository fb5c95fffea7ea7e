// Queue-code jobs: the container and the set-up, the printer's output and set-up, the page
// layouts of a sheet, and whole jobs on the "PDF File" printer.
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
#include "pagepasstest.h"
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


// ---- container and set-up --------------------------------------------------------------------

TEST_F(QueueCode, TheSpoolersIdIsThatOfTheOpenDocumentOfTheJobsName) {
  // The id exists only between StartDocA and the end of the document. It is therefore looked up
  // before the start (-1), while spooling (the value StartDocA returned) and after AbortDoc (-1
  // again).
  HDC dc = CreateDCA("VRPDF", "PDF File", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  std::string named = out.path + "/ledger.pdf";
  DOCINFOA info{sizeof(DOCINFOA), "Ledger", named.c_str(), nullptr, 0};
  EXPECT_EQ(FindJobId("PDF File", "Ledger"), -1) << "not begun";
  int id = StartDocA(dc, &info);
  // StartDocA returns zero or less on failure. Such a value could pass for the -1 of the lookup
  // below, so the test stops here.
  ASSERT_GT(id, 0);
  EXPECT_EQ(FindJobId("PDF File", "Ledger"), id);
  // The longer name shares the whole of "Ledger" as its start, so a lookup that matched by prefix
  // would return the id here.
  EXPECT_EQ(FindJobId("PDF File", "Ledger 2"), -1) << "the whole name";
  EXPECT_EQ(FindJobId("No such printer", "Ledger"), -1);
  ASSERT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(FindJobId("PDF File", "Ledger"), -1) << "no longer spooling";
  DeleteDC(dc);
}

TEST_F(QueueCode, HeaderWithWrongVersionBytesIsRefusedAndFileDeleted) {
  Writer w;
  w.Setup("doc");
  // Bytes 8 to 11 are damaged one at a time, each in a fresh copy of the good job, so a check that
  // skipped one of the four would show up under that byte's number.
  for (int i = 8; i < 12; ++i) {
    Writer bad = w;
    // Exclusive-or with 0x40 changes the byte whatever it held, so the damage does not depend on
    // the version value itself.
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
  // Neither record carries the document name; that is record 64 in the other jobs here. The set-up
  // runs out without one, yet the byte 5 of record 0x80 must already have reached the job context.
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
  // Record 80 carries a 16-bit sheet number, and the 3 comes back in the warning text checked
  // below.
  w.Record(80, Bytes().u16(3));
  w.Object(100, 100, {{14, qcwriter::Colour(1, 0, 0, 0)}, {36, qcwriter::Rect(0, 0, 500, 500)}});
  w.Record(71);
  w.Object(100, 100, {{14, qcwriter::Colour(1, 0, 0, 0)}, {36, qcwriter::Rect(0, 0, 500, 500)}});
  w.Record(71).Record(69);
  std::vector<uint32_t> published;
  std::vector<std::pair<int, int>> seen;  // (page count, current page) at each publishing
  beforeRun = [&](CQueueCodeProcessor& p) {
    // The lambdas capture this test's locals by reference, so the processor may call publish only
    // while the test body is running. RunJob finishes the job before the vectors are read.
    p.publish = [&](uint32_t bit) {
      published.push_back(bit);
      int pages = record.pages, first = record.firstPage;  // a packed record: copied out
      seen.push_back({pages, first});
    };
  };
  RunJob(w);
  // The text after << is evaluated only when the expectation fails, so front() is never called on
  // the empty vector of a good run. The same form is used throughout.
  EXPECT_TRUE(processor->errors.empty()) << processor->errors.front();
  EXPECT_EQ(processor->warnings, (std::vector<std::string>{"Insert sheet 3 for manual feed."}));
  EXPECT_EQ(processor->lastPages, 2);
  EXPECT_EQ(published, (std::vector<uint32_t>{kFilterCurrentPage, kFilterPageCount, kFilterCurrentPage, kFilterPageCount}));
  // Each page is published twice: first the current page moves on, then the count catches up once
  // the page is done. Page 1 gives (0, 1) then (1, 1), and page 2 gives (1, 2) then (2, 2).
  // Raising the count before the page number would change the pairs although the published bits
  // stayed the same.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {1, 2}, {2, 2}}));
}

TEST_F(QueueCode, SetupRecordsFillTheJobContext) {
  Writer w;
  // Every set-up record has to come before record 64, the document name, which closes the set-up.
  // The folder texts are given once without and once with a final backslash, and the second data
  // block has length 0.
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
  // 0xFFFF without the bits of 0x187 is 0xFE78, which is the value expected here with 0x4000
  // included.
  EXPECT_EQ(job.outputFlags, (0xFFFFu & ~0x187u) | 0x4000u) << "bits cleared, the extended-characters bit set";
  EXPECT_TRUE(job.extendedCharacters);
  EXPECT_EQ(job.twoSided, 2);
  EXPECT_EQ(job.optionCount, 1) << "a count of 0 is 1";
  // A missing final backslash is added, and the next line shows that an existing one is not
  // doubled. File names can then be appended to either folder directly.
  EXPECT_EQ(job.folders[0], "C:\\one\\");
  EXPECT_EQ(job.folders[1], "D:\\two\\");
  EXPECT_EQ(std::string(job.dataBlocks[0].begin(), job.dataBlocks[0].end()), "abc");
  EXPECT_TRUE(job.dataBlocks[1].empty());
  EXPECT_EQ(job.printerTexts[0], "Printer");
  EXPECT_EQ(job.printerTexts[2], "LPT1:");
  // The set-up is read to its end before the printer is opened, so all the fields above are filled
  // although the job then fails. The error text is the code followed by the printer's name.
  EXPECT_EQ(processor->errors.back(), "32846 Printer") << "a printer that does not open";
  EXPECT_FALSE(Exists(file));
}

// Counts that run past their record are refused with a read error; the job prints nothing.
TEST_F(QueueCode, CountsPastTheirRecordAreRefused) {
  // The first case claims 50 bytes and has 5; the second gives one block of a byte and then ends
  // where the next count belongs. In the device mode case the 148 at offset 36 is dmSize and the
  // 500 after it dmDriverExtra, so 648 bytes are claimed by a record of 148.
  const RecordCase cases[] = {
      {"counted block longer than the record", 0x83, Bytes().u16(50).text("short", false)},
      {"second counted block missing", 0x84, Bytes().u16(1).u8(9)},
      {"settings block longer than its size", 0xAE, Bytes().zeros(2580)},
      {"device mode larger than the record", 0x82, Bytes().zeros(36).u16(148).u16(500).zeros(108)},
      {"document name longer than the record buffer", 64, Bytes().zeros(1019).u8(0)},
  };
  for (const RecordCase& c : cases) {
    Writer w;
    // A good document name follows the bad record. If the refusal did not end the set-up, the job
    // would go on to that name, so zero pages shows that reading stopped.
    w.Record(0x9C, Bytes().u32(0x40)).Record(c.code, c.payload).Record(64, Bytes().text("doc", false).u8(0));
    RunJob(w);
    ASSERT_FALSE(processor->errors.empty()) << c.what;
    // Only the first error is compared, as further ones may follow it. The spool file has to go
    // even though the job was refused.
    EXPECT_EQ(processor->errors[0], "32841") << c.what;
    EXPECT_EQ(processor->lastPages, 0) << c.what;
    EXPECT_FALSE(Exists(file)) << c.what;
  }
}

TEST(QueueCodeReader, PayloadLongerThanTheFileIsRefusedWithoutTakingItsMemory) {
  Folder folder;
  Writer w;
  w.Record(0xB0, Bytes().zeros(2000));
  // The file header takes 16 bytes and the record's code two more, so these four are the record's
  // length, low byte first: 0x70000000, or 1,879,048,192. The file really holds only 2000 payload
  // bytes.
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
  // ReadRecord hands back the claimed length without judging it and leaves the payload unloaded.
  // The refusal comes from ReadPayload, which must compare the length with the file before it
  // sizes the vector.
  ASSERT_EQ(reader.ReadRecord(r), long(0x70000000));
  EXPECT_FALSE(r.loaded);
  std::vector<uint8_t> payload;
  EXPECT_FALSE(reader.ReadPayload(r, payload));
  EXPECT_TRUE(payload.empty());
  // One error in all: ReadRecord reports nothing for the oversized length, and ReadPayload reports
  // it once.
  EXPECT_EQ(errors, (std::vector<uint32_t>{kErrRead}));
}

TEST_F(QueueCode, DocumentNameForms) {
  const std::u16string fallback = u"Default";
  // The last byte of the payload tells how the name before it is stored: 0 for single-byte text, 1
  // for wide text. A payload with only that byte, or with an empty text before it, takes the
  // fallback name.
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
    // Cells count from 1. Start 4 of 3 x 2 gives 3 mod 3 + 1 = 1 and 3 / 3 + 1 = 2 across, but 3 /
    // 2 + 1 = 2 and 3 mod 2 + 1 = 2 with the order byte set. A start of 12 is a multiple of the 6
    // cells and lands on the last one. A zero dimension must be caught before the division.
    CQueueCodeExtractor::StartCell(c.start, c.first, c.second, c.order, &f, &s);
    EXPECT_EQ(f, c.cellFirst) << c.start << " of " << c.first << "x" << c.second;
    EXPECT_EQ(s, c.cellSecond) << c.start << " of " << c.first << "x" << c.second;
  }
}

TEST_F(QueueCode, ArrangementTakesItsPageSetupAndStartCell) {
  uint8_t block[CPrintHostSettings::kBlockSize] = {};
  uint32_t one = 1, cell = 6;
  // These offsets are odd, so the values are copied in bytewise; writing through a uint32_t
  // pointer would be a misaligned access.
  std::memcpy(block + 2571, &one, 4);
  std::memcpy(block + 2575, &cell, 4);
  Bytes setup;
  // The record packs values of different widths: value 1 is the leading 9, value 7 the 16-bit 0x81
  // and value 17 the 32 before the name. The name is a 16-bit count, its characters and a closing
  // byte for the kind of text.
  setup.u32(9).zeros(20).u16(0x81).zeros(22).u32(32).u16(2).text("A4", false).u8(0);
  Writer w;
  w.Record(0x9C, Bytes().u32(0x40))
      .Record(99, Bytes().u32(3).u32(2).u32(0).zeros(12).zeros(3).u8(0))
      .Record(75, setup)
      .Record(64, Bytes().text("doc", false).u8(0));
  file = spool.path + "/JOB.QC";
  ASSERT_TRUE(w.Save(file));
  CQueueCodeProcessor p(spool.path);
  // The start cell comes from the settings block and the 3 x 2 arrangement from record 99, so the
  // block has to be set before Run. Cell 6 is the last of the six, hence first 3 and second 2.
  p.settings.SetBlock(block);
  p.defaultPrinter = "Nobody";
  JobRecord r = PrintRecord(file);
  p.Run(r);
  EXPECT_TRUE(p.lastJob.arranged);
  EXPECT_EQ(p.lastJob.cellFirst, 3);
  EXPECT_EQ(p.lastJob.cellSecond, 2);
  EXPECT_EQ(p.lastJob.pageSetup.value[1], 9);
  // 0x81 is 1 with bit 0x80 set. The bit is taken off and 256 added in its place, so 1 + 256 =
  // 257.
  EXPECT_EQ(p.lastJob.pageSetup.value[7], 257) << "bit 0x80 of value 7 is kept as 256 more";
  EXPECT_EQ(p.lastJob.pageSetup.value[17], 32);
  EXPECT_EQ(p.lastJob.pageSetup.name, u"A4");
  // Without a page set-up behind it, the arrangement ends the set-up.
  Writer bad;
  // Record 64 follows the arrangement directly. As the set-up has ended by then, its name is not
  // read, which is why the document name is still empty after the run.
  bad.Record(99, Bytes().u32(3).u32(2).zeros(20)).Record(64, Bytes().text("doc", false).u8(0));
  RunJob(bad);
  EXPECT_EQ(processor->lastPages, 0);
  EXPECT_TRUE(processor->lastJob.documentName.empty());
}

TEST_F(QueueCode, Vr9LandscapePaperIsSwapped) {
  for (const char* client : {"VR9", "NW9"}) {
    DEVMODEA mode{};
    mode.dmSize = sizeof(DEVMODEA);
    // Sizes are in tenths of a millimetre: 2159 is 8.5 inches and 2794 is 11, so the length is the
    // shorter side. Only the VR9 client's settings have the two exchanged; the same record from
    // NW9 keeps them as sent.
    mode.dmPaperLength = 2159;
    mode.dmPaperWidth = 2794;
    Bytes b;
    b.b.assign(reinterpret_cast<uint8_t*>(&mode), reinterpret_cast<uint8_t*>(&mode) + sizeof(mode));
    Writer w;
    w.Record(0x82, b).Record(0x87, Bytes().text("Nobody").text("").text("").text("").text(""));
    w.Record(64, Bytes().text("doc", false).u8(0));
    RunJob(w, 1, client);
    // The size is asserted before the cast below, because reading a DEVMODEA out of a shorter
    // vector would run past its end.
    ASSERT_GE(processor->lastJob.deviceSettings.size(), sizeof(DEVMODEA));
    const DEVMODEA* got = reinterpret_cast<const DEVMODEA*>(processor->lastJob.deviceSettings.data());
    bool vr9 = std::string(client) == "VR9";
    EXPECT_EQ(got->dmPaperLength, vr9 ? 2794 : 2159) << client;
    EXPECT_EQ(got->dmPaperWidth, vr9 ? 2159 : 2794) << client;
  }
}

TEST_F(QueueCode, CountedFieldsStayInTheirSlots) {
  Bytes fine;
  // The source is six fields in a row, each a 16-bit count and that many bytes. Each goes to a
  // fixed place: the third field lands at 128 and the sixth at 896, however short or empty the
  // fields before them are.
  fine.u16(2).text("ab", false).u16(0).u16(3).text("xyz", false).u16(0).u16(0).u16(1).u8('q');
  uint8_t area[960];
  ASSERT_TRUE(CQueueCodeExtractor::UnpackCountedFields(fine.b.data(), fine.b.size(), area));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 2), "ab");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area + 128), 3), "xyz");
  EXPECT_EQ(area[896], 'q');
  Bytes tooLong;
  // All 65 bytes and all six counts are present here, so the refusal can only come from the slot
  // of the first field, which is too small for them.
  tooLong.u16(65).zeros(65).u16(0).u16(0).u16(0).u16(0).u16(0);
  EXPECT_FALSE(CQueueCodeExtractor::UnpackCountedFields(tooLong.b.data(), tooLong.b.size(), area));
  Bytes past;
  // The opposite fault: 40 bytes would fit the slot, but the source has only 10 left after the
  // count.
  past.u16(40).zeros(10);
  EXPECT_FALSE(CQueueCodeExtractor::UnpackCountedFields(past.b.data(), past.b.size(), area));
  // The first call left "ab" at the start of the area, so a zero here shows that the area was
  // cleared and does not still hold the earlier result.
  EXPECT_EQ(area[0], 0) << "a refused source leaves the area zeroed";
}

// ---- printer output -------------------------------------------------------------------------

TEST_F(QueueCode, PrinterServicesStartWithTheSpoolersPrintersAndTheDefault) {
  vrplat::spool::TestPrinter other;
  other.name = "Office";
  other.isDefault = true;
  vrplat::spool::AddTestPrinter(other);
  PrinterObjects printers;
  ASSERT_TRUE(printers.Start("EN", ClientCode("NW9")));
  EXPECT_TRUE(printers.servicesStarted && printers.selectionStarted);
  // The order in which the spooler lists its printers is not part of what is checked, so the names
  // are sorted before the comparison.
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
  // The cancelled run has to come first. The second run creates the chosen file, and after that
  // the check that a cancel leaves no such file could not hold.
  for (bool cancel : {true, false}) {
    Writer w;
    w.Record(0x9D, Bytes().u32(0x8).u16(1)).Setup("To file", "Filer");
    w.Object(100, 100, {{36, qcwriter::Rect(0, 0, 599, 599)}}).Record(71).Record(69);
    file = spool.path + "/JOB.QC";
    ASSERT_TRUE(w.Save(file));
    CQueueCodeProcessor p(spool.path);
    // Rules stay in place from one pass to the next. Without this, the cancel rule of the first
    // pass could still answer the dialog of the second.
    ui::ClearDialogRules();
    if (cancel)
      ui::AddDialogRule({"Print to File", 0}, {ui::PressButton(IDCANCEL)}, true);
    else
      ui::AddDialogRule({"Print to File", 0}, {ui::TypeInto(edt1, vrplat::DosPathOf(chosen)), ui::PressButton(IDOK)}, true);
    JobRecord r = PrintRecord(file);
    p.Run(r);
    EXPECT_TRUE(p.errors.empty()) << cancel << " " << p.errors.front();
    // A cancel is told apart from a failure by these two together: the abort flag is set while the
    // error list stays empty. The spool file is deleted either way.
    EXPECT_EQ(bool(p.abort), cancel);
    EXPECT_EQ(p.lastPages, cancel ? 0 : 1);
    EXPECT_EQ(Exists(chosen), !cancel) << "the chosen file takes the pages";
    EXPECT_FALSE(Exists(file));
  }
  ui::ClearDialogRules();
}

TEST(PrinterOutput, DeviceSetupIntoTheDeviceMode) {
  struct Case {
    // Lengths come in 1200ths of an inch and leave in tenths of a millimetre: 13200 x 254 / 1200 =
    // 2794. Source 0 keeps the 7 already there, and 0x85 becomes 256 + 5 = 261. Two-sided 2 is
    // horizontal in portrait but vertical in landscape, and 1 is vertical in portrait. A size of 0
    // leaves the paper fields as they were.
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
    // These starting values match nothing a set-up in the table would write, so a field that was
    // left alone can be told from one that was written. DM_PAPERSIZE starts set so that its
    // clearing can be seen.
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
  // The paper is given as 10200 by 13200, which is 8.5 x 11 inches at 1200 to the inch. The 32 of
  // value 13 turns it, so the PDF page must be 11 x 72 = 792 points wide and 612 high.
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
  // The block has its height at offset 260, its width at 264 and its orientation at 288, and is
  // 340 bytes long. A height of 16800 is 14 inches, or 1008 points; orientation 1 keeps the page
  // upright.
  block.text("Legal").to(260).u32(16800).u32(10200).zeros(20).u32(1).to(340);
  Writer legal;
  legal.Setup("Legal");
  legal.Record(102, block);
  legal.Object(100, 100, {{36, qcwriter::Rect(0, 0, 599, 599)}}).Record(71).Record(69);
  RunJob(legal);
  EXPECT_TRUE(processor->errors.empty()) << processor->errors.front();
  // This job has overwritten the same PDF, and pdfinfo now overwrites the text file, so the file
  // is opened anew for reading below.
  ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()), 0);
  std::ifstream again(info);
  text.assign((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("612 x 1008"), std::string::npos) << "an 8.5 x 14 inch page: " << text;
}

// ---- page layout ----------------------------------------------------------------------------

// A settings block with the layout fields given.
std::vector<uint8_t> LayoutBlock(uint32_t mode, uint32_t columns, uint32_t rows, uint32_t scaleX, uint32_t scaleY,
                                 uint32_t reverse = 0, uint32_t fill = 1) {
  // Every field not named stays zero, so borders, numbers and margins are off unless a test writes
  // them into the returned block. By default the cells fill across first (fill 1) and in forward
  // order (reverse 0).
  std::vector<uint8_t> block(CPrintHostSettings::kBlockSize, 0);
  // The offsets are odd, so the values are copied bytewise and not stored through a uint32_t
  // pointer.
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
  // Each direction takes its scale over 100, rounded up, and the two are multiplied: 150 x 250
  // gives 2 x 3 = 6. A scale of 100000 would be 1000 tiles each way and is held at 10, so 10 x 10
  // = 100. Mode 0 gives one tile whatever its scales.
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
      // The cell is noted before Step, which moves on to the next one. Its result tells whether
      // the page just placed was the last of the sheet, so with 2 x 2 cells only the fourth call
      // returns true.
      cells.push_back({l.column, l.row});
      complete.push_back(l.Step());
    }
    std::vector<std::pair<int, int>> expect = reverse ? std::vector<std::pair<int, int>>{{2, 2}, {1, 2}, {2, 1}, {1, 1}}
                                                      : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    EXPECT_EQ(cells, expect) << "reverse " << reverse;
    EXPECT_EQ(complete, (std::vector<bool>{false, false, false, true})) << "reverse " << reverse;
    // After the completing step the layout stands at the start of a new sheet again without being
    // reset. The next page can be placed straight away, in reverse order too.
    EXPECT_TRUE(l.NewSheet());
  }
  // With fill 0 the row moves before the column, so one step from (1, 1) leads to (1, 2), where
  // the default would give (2, 1).
  SheetLayout down = SheetLayout::FromSettings(LayoutBlock(2, 2, 2, 100, 100, 0, 0).data());
  down.Step();
  EXPECT_EQ(std::make_pair(down.column, down.row), std::make_pair(1, 2)) << "down first";
}

TEST(SheetLayout, CompleteSheetGetsBordersAndNumbersOfItsPages) {
  std::vector<uint8_t> block = LayoutBlock(2, 2, 2, 100, 100);
  uint32_t on = 1;
  // These two fields switch on the borders and the page numbers, both of which LayoutBlock leaves
  // at zero.
  std::memcpy(block.data() + 2279, &on, 4);
  std::memcpy(block.data() + 2283, &on, 4);
  SheetLayout l = SheetLayout::FromSettings(block.data());
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX), side = 2 * dpi;  // a sheet of two inches
  // The paper size is in 1200ths of an inch, so 2400 matches the two inches of the bitmap at the
  // context's own resolution. The cells then meet exactly at half of its side.
  l.paperWidth = l.paperHeight = 2400;
  // The bitmap is made from the screen's context: a new memory context holds a one-bit bitmap, and
  // one compatible with that would be monochrome.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, side, side);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, side, side};
  // A new bitmap's contents are not defined, and everything that is not white counts as ink below,
  // so the sheet is painted white first.
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  l.DrawSheet(dc, 3);
  // Numbering starts at 1 and goes on by one for each of the 3 pages passed to DrawSheet, which
  // leaves 4 as the number for the next sheet to begin with.
  EXPECT_EQ(l.pageNumber, 4) << "numbers for the three cells with pages";
  const int cell = side / 2;
  EXPECT_EQ(GetPixel(dc, cell - 1, cell / 4) & 0xFFFFFF, 0u) << "the first cell's right border";
  EXPECT_EQ(GetPixel(dc, 0, cell / 4) & 0xFFFFFF, 0u) << "the first column's left border";
  EXPECT_EQ(GetPixel(dc, cell / 4, side - 1) & 0xFFFFFF, 0u) << "the last row's bottom border";
  EXPECT_EQ(GetPixel(dc, cell / 4, cell / 4) & 0xFFFFFF, 0xFFFFFFu) << "inside a cell";
  // The fourth cell has no page: no number under its middle.
  long inkFourth = 0, inkThird = 0;
  // The third cell is the lower left one, as cells fill across first. Only the lower half of the
  // cell is searched, and four pixels are left out at the sides and bottom so that the borders do
  // not count as ink.
  for (int y = cell + cell / 2; y < side - 4; ++y)
    for (int x = 4; x < cell - 4; ++x) inkThird += (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF;
  for (int y = cell + cell / 2; y < side - 4; ++y)
    for (int x = cell + 4; x < side - 4; ++x) inkFourth += (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_GT(inkThird, 0) << "the third cell's number";
  EXPECT_EQ(inkFourth, 0);
  // The bitmap must be out of the context before it can be deleted, so the old one is selected
  // back first.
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
  // The page count reported is that of sheets, not of the job's pages. Three pages at two to a
  // sheet make 2, because the half-filled second sheet is still finished when the job ends; one
  // page at 150 x 250 % makes 2 x 3 = 6.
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

// The width in pixels of the blue box on a page of a PDF rendered at 50 dpi (0 when none).
int BlueWidth(const std::string& pdf, const std::string& folder, int page = 1) {
  // With -singlefile, pdftoppm adds no page number to the name, so each call writes the same
  // blue.ppm over the last one. A failed run returns -1, which cannot be taken for a page without
  // blue.
  std::string ppm = folder + "/blue", at = std::to_string(page);
  if (std::system(("pdftoppm -r 50 -f " + at + " -l " + at + " -singlefile '" + pdf + "' '" + ppm + "'").c_str()) != 0)
    return -1;
  std::ifstream in(ppm + ".ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  // One whitespace byte separates the header from the pixels. It must be taken by itself: left in
  // place, it would shift all the colour samples by one, and skipping further whitespace could
  // swallow pixel data.
  in.get();
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
  // Left starts beyond the last column and right before the first, so the first blue pixel sets
  // both. If right is still negative at the end, no pixel matched and the width is 0.
  int left = width, right = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
      // The limits leave room for small differences in colour. Pixels at the edge that are blended
      // with the white around them fall outside, which can make the box measure slightly narrower.
      if (p[2] > 200 && p[0] < 60 && p[1] < 60) left = std::min(left, x), right = std::max(right, x);
    }
  return right < 0 ? 0 : right - left + 1;
}

TEST_F(QueueCode, FitToPaperShrinksThePageIntoItsMargins) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  int widths[2] = {};
  for (int fit = 0; fit < 2; ++fit) {
    // The two passes differ only in the layout mode: 0 prints at full size and 1 fits to the
    // paper. The margins are in the block both times, so they must have no effect in the first
    // pass.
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
    // The box runs from 0 to 4799, which is 4800 units or four inches, and so 200 pixels at 50
    // dpi.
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
  // The margins leave 10200 - 2 x 1200 = 7800 of the width, and 10800 of the height's 13200. The
  // width is the tighter of the two and sets the scale: 200 x 7800 / 10200 is about 152 pixels.
  EXPECT_NEAR(widths[1], 200 * 7800 / 10200, 3);
}

TEST(SheetLayout, StripsCoverThePageWidth) {
  struct Case {
    int32_t page, strip;
    int count;
  } cases[] = {
      {25000, 10200, 3},  // the last strip narrower
      {10200, 10200, 1},  // a page of one strip
      {10201, 10200, 2},  // a dot more makes a second strip
      {0, 10200, 1},      {-1, 10200, 1}, {25000, 0, 1}, {25000, -10200, 1},
      {INT32_MAX, 1, 100},  // bounded like posters
  };
  for (const Case& c : cases)
    EXPECT_EQ(SheetLayout::StripCount(c.page, c.strip), c.count) << c.page << " on " << c.strip;
}

// The window and viewport a page start sets up: strip t looks at the t-th sheet width of the page
// and shows it at 95 %, in any layout mode but N-up; without strips one page a sheet leaves the
// context alone.
TEST(SheetLayout, StripWindowStepsBySheetWidths) {
  spooljobs::OwnPrinters();
  spooljobs::AddPrinter("PDF File", "VRPDF", 300, true);
  HDC dc = CreateDCA("VRPDF", "PDF File", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  // The size in millimetres becomes whole tenths of an inch first and pixels second. A width of
  // 216 mm gives 85 tenths and, at 300 dpi, 2550 pixels. The order matters with integer division:
  // multiplying by the resolution first would give a few pixels more or less than the layout's own
  // figure.
  const int w = GetDeviceCaps(dc, HORZSIZE) * 100 / 254 * dpi / 10, h = GetDeviceCaps(dc, VERTSIZE) * 100 / 254 * dpi / 10;
  ASSERT_GT(w, 0);
  struct Case {
    uint32_t mode, scaleX;
    bool strips;
    int t, mapMode, windowX, windowW, viewportW, viewportH;
  } cases[] = {
      {0, 100, false, 1, MM_TEXT, 0, 1, 1, 1},
      {0, 100, true, 1, MM_ANISOTROPIC, 0, w, w * 95 / 100, h * 95 / 100},
      {0, 100, true, 3, MM_ANISOTROPIC, 2 * w, w, w * 95 / 100, h * 95 / 100},
      {1, 100, true, 2, MM_ANISOTROPIC, w, w, w * 95 / 100, h * 95 / 100},  // not fitted
      {3, 250, true, 2, MM_ANISOTROPIC, w, w, w * 95 / 100, h * 95 / 100},  // not a poster tile
  };
  for (const Case& c : cases) {
    // All cases share one context, so the mapping left by the case before is undone first.
    // Otherwise a layout that does nothing would appear to have set a window.
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SheetLayout l = SheetLayout::FromSettings(LayoutBlock(c.mode, 1, 1, c.scaleX, 100).data());
    l.strips = c.strips;
    // Strips count from 1, so strip t starts at (t - 1) sheet widths: strip 3 has its window
    // origin at 2 x w. The window keeps the full sheet size while the viewport takes 95 % of it,
    // which is what shrinks the output.
    l.Place(dc, c.t);
    POINT origin{};
    SIZE window{}, viewport{};
    GetWindowOrgEx(dc, &origin);
    GetWindowExtEx(dc, &window);
    GetViewportExtEx(dc, &viewport);
    std::string what = "mode " + std::to_string(c.mode) + " strip " + std::to_string(c.t);
    EXPECT_EQ(GetMapMode(dc), c.mapMode) << what;
    EXPECT_EQ(origin.x, c.windowX) << what;
    EXPECT_EQ(origin.y, 0) << what;
    // In MM_TEXT the extents are fixed at 1 by 1 and say nothing about the layout.
    if (c.mapMode == MM_TEXT) continue;
    EXPECT_EQ(window.cx, c.windowW) << what;
    EXPECT_EQ(window.cy, h) << what;
    EXPECT_EQ(viewport.cx, c.viewportW) << what;
    EXPECT_EQ(viewport.cy, c.viewportH) << what;
  }
  // A vertical scale below 10 %, whose square over a hundred is 0, is taken as 100 %.
  SheetLayout small = SheetLayout::FromSettings(LayoutBlock(0, 1, 1, 100, 9).data());
  small.strips = true;
  small.Place(dc, 1);
  EXPECT_EQ(small.scaleY, 100);
  DeleteDC(dc);
  // The printers are registered for the whole process, not for this test alone, so they are
  // removed to keep them from the tests that run after it.
  vrplat::spool::RemoveTestPrinters();
}

// A page set-up (record 75) 25000 wide and 13200 long on Letter paper (10200 x 13200), with the
// strip option or without, for a portrait or landscape page.
Bytes StripSetup(bool strips, bool landscape) {
  Bytes b;
  // The option is the bit 0x200000 of value 6, after the page's width and length. The paper
  // follows in the second half of the record, where 32 stands for landscape and 16 for portrait.
  b.u32(5).u32(25000).u32(13200).zeros(8).u32(strips ? 0x200000 : 0).u16(0).zeros(6);
  b.u32(16).u32(10200).u32(13200).u32(0).u32(landscape ? 32 : 16).u16(0).u8(0);
  return b;
}

TEST_F(QueueCode, StripOptionPrintsAWidePageInStripsOfThePaper) {
  if (!HasPoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  // A blue box an inch wide a quarter into the third strip. The strips step by the sheet's
  // printable width; an object's place is in device units.
  HDC printer = CreateDCA("VRPDF", "PDF File", nullptr, nullptr);
  ASSERT_NE(printer, nullptr);
  // This is the same rounding through whole tenths of an inch as the layout uses. Strip boundaries
  // computed in another way could be some pixels off.
  const int sheetW = GetDeviceCaps(printer, HORZSIZE) * 100 / 254 * GetDeviceCaps(printer, LOGPIXELSX) / 10;
  DeleteDC(printer);
  // The box begins a quarter of a sheet into the third strip, far enough from both edges to fall
  // on sheet 3 alone. One inch is 50 pixels in the rendering, and at 95 % about 47.
  const int boxX = 2 * sheetW + sheetW / 4;
  struct Case {
    bool strips, landscape, cleared;
    int sheets, boxSheet, boxWidth;
  } cases[] = {
      {false, false, false, 1, 1, 50},  // the page on one sheet of its own size, at full size
      {true, false, false, 3, 3, 47},   // portrait: strips of the paper's width at 95 %
      {true, true, false, 2, 0, 0},     // landscape: strips of its length, 25000 / 13200; the box
                                        // is past the second
      {true, false, true, 1, 0, 0},     // a job settings block with an orientation ends the option
  };
  for (const Case& c : cases) {
    Writer w;
    w.Setup("Strips");
    w.Record(75, StripSetup(c.strips, c.landscape));
    // The block has to come after the page set-up, since it ends an option that record 75 has just
    // turned on. The page then goes on one Letter sheet, where the box lies beyond the right edge.
    if (c.cleared) w.Record(102, Bytes().text("Letter").to(260).u32(13200).u32(10200).zeros(20).u32(1).to(340));
    w.Object(boxX, 1200, {{14, qcwriter::Colour(1, 0, 0, 255)}, {36, qcwriter::Rect(0, 0, 1199, 599)}}).Record(71);
    w.Record(69);
    RunJob(w);
    std::string what = std::string(c.strips ? "strips" : "no strips") + (c.landscape ? " landscape" : "") +
                       (c.cleared ? " cleared" : "");
    ASSERT_TRUE(processor->errors.empty()) << what << ": " << processor->errors.front();
    std::string pdf = out.path + "/job.pdf";
    EXPECT_EQ(processor->lastPages, c.sheets) << what;
    ASSERT_EQ(PdfPages(pdf), c.sheets) << what;
    for (int sheet = 1; sheet <= c.sheets; ++sheet) {
      int width = BlueWidth(pdf, out.path, sheet);
      // A boxSheet of 0 equals no sheet number, so those cases require every sheet to be without
      // blue. A failed rendering returns -1 and fails both branches.
      if (sheet == c.boxSheet) EXPECT_NEAR(width, c.boxWidth, 1) << what << ": the box on sheet " << sheet;
      else EXPECT_EQ(width, 0) << what << ": no box on sheet " << sheet;
    }
  }
}

// ---- whole jobs on the PDF File printer ------------------------------------------------------

std::string PdfText(const std::string& pdf) {
  std::string text = pdf + ".txt";
  // When pdftotext fails the result is an empty string, so the caller's searches for words fail
  // and no stale text is read.
  if (std::system(("pdftotext '" + pdf + "' '" + text + "'").c_str()) != 0) return std::string();
  std::ifstream in(text);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
  // The gaps can fall inside a word too, so the spaces are dropped before the search. Line ends
  // are kept, which means that a word has to stand on one line to be found.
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
  // The printable area starts at the physical offset from the paper's corner. The memory bitmap
  // covers just that area while the rendered PDF covers the whole page, so the offsets are needed
  // both for drawing and for comparing.
  const int dpi = GetDeviceCaps(printer, LOGPIXELSX), offX = GetDeviceCaps(printer, PHYSICALOFFSETX),
            offY = GetDeviceCaps(printer, PHYSICALOFFSETY), areaW = GetDeviceCaps(printer, HORZRES),
            areaH = GetDeviceCaps(printer, VERTRES);
  DeleteDC(printer);

  // The same job drawn by the page pass on a memory context.
  struct MemoryOutput : PrintOutput {
    MemoryOutput(HDC dc, int dpi, int offX, int offY) : gfx(dc), dpi(dpi), offX(offX), offY(offY) {}
    // There is no device page to begin or end here, so both calls simply report success and the
    // pass goes on drawing into the one bitmap.
    bool PageStart() override { return true; }
    bool PageEnd() override { return true; }
    GdiGraphics* BeginBlock(double x, double y, double angle) override {
      // Positions arrive in 1200ths of an inch and the offsets are in pixels, so these are
      // converted first: 75 pixels at 300 dpi are 300 units. Subtracting them puts the corner of
      // the printable area at pixel (0, 0) of the bitmap.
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
    // The inner block ends the fixture, the font table and the graphics object, which draws on the
    // memory context, before that context is deleted below.
    PassFixture f(job);
    f.pass.dpiX = f.pass.dpiY = dpi;
    JobFontTable fonts;
    f.pass.fonts = &fonts;
    MemoryOutput drawn(memory, dpi, offX, offY);
    // The pass and the output are given the same font table. It is declared before the output and
    // so outlives it.
    drawn.fonts = &fonts;
    uint8_t end = 0;
    // Collect reads the records of one page and must come before Render, which draws what was
    // collected. A result of 1 means that there is a page to draw.
    ASSERT_EQ(f.pass.Collect(&end), 1);
    f.pass.Render(drawn);
  }
  // GetDIBits requires a bitmap that is not selected into any context, so it is taken out here,
  // before the pixels are read.
  SelectObject(memory, old);
  DeleteDC(memory);
  std::vector<uint32_t> pixels(size_t(areaW) * areaH);
  BITMAPINFO info{};
  // The negative height asks for rows from the top down, the same order as in the PPM file. At 32
  // bits a pixel the rows need no padding, so a row is exactly areaW entries of the vector.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), areaW, -areaH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  ASSERT_EQ(GetDIBits(screen, bitmap, 0, UINT(areaH), pixels.data(), &info, DIB_RGB_COLORS), areaH);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);

  std::string ppm = out.path + "/page";
  // Rendering at the printer's own resolution makes one PDF pixel equal one device pixel, so the
  // two pages can be compared without scaling.
  ASSERT_EQ(std::system(("pdftoppm -r " + std::to_string(dpi) + " -singlefile '" + pdf + "' '" + ppm + "'").c_str()), 0);
  std::ifstream in(ppm + ".ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();
  ASSERT_EQ(magic, "P6");
  // These two checks keep the shifted index in the loop below inside the buffer. The rendered page
  // must reach at least to the far edge of the printable area.
  ASSERT_GE(width, offX + areaW);
  ASSERT_GE(height, offY + areaH);
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
  long differing = 0, inked = 0;
  for (int y = 0; y < areaH; ++y)
    for (int x = 0; x < areaW; ++x) {
      uint32_t p = pixels[size_t(y) * areaW + x];
      // Pixel (x, y) of the bitmap lies at (x + offX, y + offY) on the full page.
      const unsigned char* q = &rgb[(size_t(y + offY) * width + x + offX) * 3];
      // The bitmap's pixel holds red in bits 16 to 23 and blue in the lowest byte, while the PPM
      // stores red, green and blue in that order. The three differences are added, so small shifts
      // in all channels can pass 48 together.
      int d = std::abs(int((p >> 16) & 255) - q[0]) + std::abs(int((p >> 8) & 255) - q[1]) + std::abs(int(p & 255) - q[2]);
      differing += d > 48;
      inked += (p & 0xFFFFFF) != 0xFFFFFF;
    }
  // Two blank pages would match perfectly, so the comparison counts for something only if enough
  // of the page is drawn on.
  EXPECT_GT(inked, 20000) << "the page has its text, rule, box and bitmap";
  // The metafile's box: spool units 1500..2000 by 0..500 of the object at (600, 600).
  int mx = 600 + 1750 * dpi / 1200 - offX, my = 600 + 250 * dpi / 1200 - offY;
  EXPECT_EQ(pixels[size_t(my) * areaW + mx] & 0xFFFFFF, 0x00A000u) << "the metafile drawn on the memory context";
  const unsigned char* m = &rgb[(size_t(my + offY) * width + mx + offX) * 3];
  // The expected green is 160, the A0 of the line above. The PDF's colour may be off by less than
  // 24 in the three channels together, while the memory context has to match exactly.
  EXPECT_LT(std::abs(m[0] - 0) + std::abs(m[1] - 160) + std::abs(m[2] - 0), 24) << "and in the PDF";
  EXPECT_LT(differing, long(areaW) * areaH / 100) << differing << " differing pixels";
}

}  // namespace queuecode_test
