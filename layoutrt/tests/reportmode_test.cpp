// A report's modes over a real table: the preview started from a design whose tables are open
// for design only, the page document and its window, moving between pages with keys and
// commands, the way back to design, and the print run's pages on a test printer.
#include <cstdio>
#include <string>

#include "coresvc/apputil.h"
#include "coresvc/fonts.h"
#include "coresvc/startup.h"
#include "designframe.h"
#include "layoutrt/calc.h"
#include "layoutrt/designwin.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/status.h"
#include "reportfixture.h"
#include "uidriver/uidriver.h"
#include "layoutrt/commands.h"
#include "deskproto/commands.h"
#include "maker/menuflags.h"

namespace reportmode_test {
namespace ui = vrplat::uidriver;
using namespace layoutrt;
using namespace report_test;

TEST_F(ReportModes, APreviewRunsFromTablesOpenForDesignAndGoesBackToDesign) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  EXPECT_EQ("Report", className(d));
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  EXPECT_EQ(page, RMpageDocument(page));
  EXPECT_EQ("ReportPrint", className(page));
  EXPECT_EQ("ReportData", className(d));
  EXPECT_FALSE(FMrecord(d)->documentFlags & kFMDocDesign);
  EXPECT_TRUE(FMrecord(d)->documentFlags & kFMDocReport);
  EXPECT_EQ(0, shown(page));
  EXPECT_EQ((std::vector<std::string>{"O1", "O2", "O3"}), names(page, RMrunDataOf(page)->shown));
  // A second preview of a running report starts nothing.
  EXPECT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  EXPECT_EQ(page, RMpageDocument(d));

  ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  EXPECT_EQ(nullptr, RMpageDocument(d));
  EXPECT_EQ("Report", className(d));
  EXPECT_TRUE(FMrecord(d)->documentFlags & kFMDocDesign);
  // Its design runs again.
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  ASSERT_TRUE(RMpageDocument(d));
  EXPECT_EQ(0, RMmodeChange(d, 0, 0, nullptr)) << "design mode asked of the design document ends the run too";
  EXPECT_EQ(nullptr, RMpageDocument(d));
}

// The mode switch (the design window's View|Run Report) previews a report whose default design
// was built, although its run state carries the bit of a document that a script opened.
TEST_F(ReportModes, TheModeSwitchPreviewsAReportWithItsDefaultDesignBuilt) {
  UIManager* d = Report(3);
  ASSERT_TRUE(d);
  FMrecord(d)->runState |= 0x10;
  ClearErrorStack(AppGetInfo());
  EXPECT_EQ(0, FMformCommand(d, 7400, 0));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page) << "previewed";
  EXPECT_EQ(0, AppGetInfo()->errorStack.count) << "nothing refused";
  EXPECT_EQ(0, FMformCommand(page, 7400, 0));
  EXPECT_EQ(nullptr, RMpageDocument(d)) << "back to design";
}

// The data of a previewed report changed (the change notice marks the run): the next page move
// starts the run again, with a new page cache, and shows the page asked for from it; the status
// line is not written over after that.
TEST_F(ReportModes, APageMoveAfterTheDataChangedStartsTheRunAgain) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  const RMpageComposer* before = RMrunDataOf(page)->composer.get();
  RMrunOf(d)->runFlags |= 0x80;
  ASSERT_EQ(0, RMgotoPage(page, 1, 0));
  EXPECT_EQ(1, shown(page));
  EXPECT_EQ((std::vector<std::string>{"O4", "O5", "O6"}), names(page, RMrunDataOf(page)->shown));
  EXPECT_NE(before, RMrunDataOf(page)->composer.get()) << "a new page cache";
  EXPECT_EQ(2, RMrunDataOf(page)->composer->composedPages()) << "composed again from the first page";
  EXPECT_FALSE(RMrunOf(d)->runFlags & 0x80);
  EXPECT_TRUE(RMrunOf(d)->runFlags & 0x1000);
  ASSERT_EQ(0, RMgotoPage(page, 0, 0));
  EXPECT_EQ((std::vector<std::string>{"O1", "O2", "O3"}), names(page, RMrunDataOf(page)->shown));
  // A cancelled run is not started again.
  FMrecord(d)->runState |= 0x4000;
  RMrunOf(d)->runFlags |= 0x80;
  EXPECT_EQ(34050, RMgotoPage(page, 2, 0));
  FMrecord(d)->runState &= ~0x4000u;
  RMrunOf(d)->runFlags &= ~0x80u;
  ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}

// Orders written through cursors of their own while a report runs over them, as another window
// or user writes them: a new order 0 ("NEW", the first in the key's order), or, from inside the
// composition, when the run warns that its band is wider than the page.
class ReportRestarts : public ReportModes {
 protected:
  void TearDown() override {
    desk->answerMessage = nullptr;
    ReportModes::TearDown();
  }
  void AddOrder(LONG id, const char* name) {
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "ORDERS.DB", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    ZqeCursorProps p;
    ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &p));
    std::vector<BYTE> rec(p.recBufSize);
    ASSERT_EQ(ZQE_OK, ZqeInitRecord(c, rec.data()));
    ASSERT_EQ(ZQE_OK, ZqePutField(c, 1, rec.data(), &id));
    ASSERT_EQ(ZQE_OK, ZqePutField(c, 2, rec.data(), const_cast<char*>(name)));
    EXPECT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
    ZqeCloseCursor(&c);
  }
  // The orders after one deleted through a cursor of their own.
  void DeleteOrdersAfter(LONG last) {
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "ORDERS.DB", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    ZqeCursorProps p;
    ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &p));
    std::vector<BYTE> rec(p.recBufSize);
    ASSERT_EQ(ZQE_OK, ZqeSetToBegin(c));
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      LONG id = 0;
      WORD blank = 0;
      ASSERT_EQ(ZQE_OK, ZqeGetField(c, 1, rec.data(), &id, &blank));
      if (id > last) ASSERT_EQ(ZQE_OK, ZqeDeleteRecord(c, rec.data()));
    }
    ZqeCloseCursor(&c);
  }
  // A report of seven orders restarting when its data change, its record band wider than the
  // page when asked; the desktop adds order 0 at the run's first page-width warning.
  UIManager* RestartingReport(bool wide) {
    UIManager* d = Report(7);
    if (!d) return nullptr;
    std::int16_t restart = 3;
    EXPECT_EQ(0, UIOputProperty(d, kPRidRefreshOption, &restart));
    if (wide) {
      const FormMgr* f = FMrecord(d);
      FMrecordBand(d)->width = f->printable.right - f->printable.left + 1440;
      desk->answerMessage = [this](UINT message, WPARAM, LPARAM lParam, LRESULT*) {
        if (message == WM_SETSTATUS && !added && lParam &&
            std::string(reinterpret_cast<const char*>(lParam)) == warning()) {
          added = true;
          AddOrder(0, "NEW");
        }
        return false;
      };
    }
    return d;
  }
  static std::string warning() {
    char text[256] = {};
    LoadStringA(coresvc::ResourceLibrary(), 28117, text, sizeof text);
    return text;
  }
  bool statusSaid(const char* text) const {
    for (const auto& m : desk->messages())
      if (m.message == WM_SETSTATUS && m.text == text) return true;
    return false;
  }
  bool added = false;
};

// A report that restarts when its data change, previewed: a record written through another
// cursor marks the run (the engine's change notice), and the next page move starts the run
// again, showing the page asked for with the new record. A report that ignores changes (the
// default) is not marked.
TEST_F(ReportRestarts, ARecordWrittenWhileThePreviewIsUpStartsTheRunAgainAtTheNextMove) {
  UIManager* d = RestartingReport(false);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  ASSERT_EQ(0, RMgotoPage(page, 1, 0));
  const RMpageComposer* before = RMrunDataOf(page)->composer.get();
  EXPECT_FALSE(RMrunOf(d)->runFlags & 0x80);
  AddOrder(0, "NEW");
  EXPECT_TRUE(RMrunOf(d)->runFlags & 0x80) << "the change notice marks the run";
  // Page 1 is in the cache: it comes from the new run all the same.
  ASSERT_EQ(0, RMgotoPage(page, 0, 0));
  EXPECT_NE(before, RMrunDataOf(page)->composer.get());
  EXPECT_EQ((std::vector<std::string>{"NEW", "O1", "O2"}), names(page, RMrunDataOf(page)->shown));
  EXPECT_FALSE(RMrunOf(d)->runFlags & 0x80);
  EXPECT_TRUE(statusSaid("Data has changed. Interrupted report."));
  ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));

  std::int16_t ignore = 2;
  ASSERT_EQ(0, UIOputProperty(d, kPRidRefreshOption, &ignore));
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  page = RMpageDocument(d);
  ASSERT_TRUE(page);
  AddOrder(8, "O8");
  EXPECT_FALSE(RMrunOf(d)->runFlags & 0x80) << "changes are ignored";
}

// The refresh option of a report in design chooses what its runs do when their data change: each
// option the data model allows is kept and read back; other numbers are refused, and so is a
// change while the report runs.
TEST_F(ReportRestarts, TheRefreshOptionChoosesWhatARunDoesWhenItsDataChange) {
  UIManager* d = Report(3);
  ASSERT_TRUE(d);
  const struct {
    std::int16_t put;
    int answer;
    std::int16_t got;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}, {5, 33858, 4}, {-1, 33858, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.put);
    std::int16_t v = c.put, back = -9;
    EXPECT_EQ(c.answer, UIOputProperty(d, kPRidRefreshOption, &v));
    ASSERT_EQ(0, UIOgetProperty(d, kPRidRefreshOption, &back));
    EXPECT_EQ(c.got, back);
  }
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  std::int16_t v = 2;
  EXPECT_EQ(33859, UIOputProperty(d, kPRidRefreshOption, &v)) << "not while it runs";
}

// A record written while the preview composes its first page: the preview's start starts the
// run again and shows the first page of the new run.
TEST_F(ReportRestarts, ARecordWrittenWhileTheFirstPageIsComposedStartsThePreviewAgain) {
  UIManager* d = RestartingReport(true);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  EXPECT_TRUE(added);
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  EXPECT_EQ(0, shown(page));
  EXPECT_EQ((std::vector<std::string>{"NEW", "O1", "O2"}), names(page, RMrunDataOf(page)->shown));
  EXPECT_FALSE(RMrunOf(d)->runFlags & 0x80);
  EXPECT_FALSE(FMrecord(d)->runState & 0x4000);
  EXPECT_TRUE(statusSaid("Data has changed. Interrupted report."));
}

// File outputs: one of a report in design whose data change while it is written starts its run
// again and writes the file from the new run; one of a previewed report whose data changed
// stops with 34053, keeps the file it would have replaced and shows the new run's first page.
TEST_F(ReportRestarts, AFileOutputWhoseDataChangedStartsTheRunAgain) {
  UIManager* d = RestartingReport(true);
  ASSERT_TRUE(d);
  const std::string file = hostRoot + "/work/orders.txt";
  ASSERT_EQ(0, RMmodeChange(d, 3, 1, Path("orders.txt").c_str()));
  EXPECT_TRUE(added);
  std::string text;
  if (FILE* in = fopen(file.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    fclose(in);
  }
  EXPECT_NE(std::string::npos, text.find("NEW")) << text;
  EXPECT_NE(std::string::npos, text.find("O7")) << text;
  EXPECT_EQ(nullptr, RMpageDocument(d));

  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  AddOrder(-1, "NEWER");
  EXPECT_EQ(34053, RMmodeChange(page, 3, 1, Path("orders.txt").c_str()));
  std::string after;
  if (FILE* in = fopen(file.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;) after.append(buffer, n);
    fclose(in);
  }
  EXPECT_EQ(text, after) << "the file written before is kept";
  EXPECT_EQ(0, shown(page));
  EXPECT_EQ((std::vector<std::string>{"NEWER", "NEW", "O1"}), names(page, RMrunDataOf(page)->shown));
  EXPECT_FALSE(RMrunOf(d)->runFlags & 0x80);
}

// A previewed report whose run starts again at a page move and is cancelled there has no page
// to show: it goes back to design and its window closes, the report with it.
TEST_F(ReportRestarts, ARestartCancelledBeforeItsFirstPageClosesTheReport) {
  UIManager* d = RestartingReport(false);
  ASSERT_TRUE(d);
  designframe::DesignFrame frame;
  ASSERT_TRUE(frame.Open(desk->window()));
  HWND report = DSGNopenDesign(frame.frame, d, nullptr);
  ASSERT_TRUE(report);
  HWND window = d->window;
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  EXPECT_EQ(window, page->window);
  ASSERT_EQ(0, RMgotoPage(page, 1, 0));
  bool pressed = false;
  desk->answerMessage = [&](UINT message, WPARAM, LPARAM lParam, LRESULT*) {
    if (message == WM_SETSTATUS && !pressed && lParam &&
        std::string(reinterpret_cast<const char*>(lParam)) == "Data has changed. Interrupted report.") {
      // The user cancels while the run starts again.
      pressed = true;
      HWND progress = RMrunOf(d)->progress;
      EXPECT_TRUE(progress && IsWindow(progress));
      if (progress) SendMessageA(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    return false;
  };
  AddOrder(0, "NEW");
  const std::uint32_t handle = UIOhandle(d);
  EXPECT_EQ(34050, RMgotoPage(page, 2, 0));
  EXPECT_TRUE(pressed);
  EXPECT_EQ(nullptr, RMpageDocument(d)) << "back to design";
  EXPECT_EQ("Report", className(d));
  EXPECT_EQ(window, d->window);
  docs.erase(std::find(docs.begin(), docs.end(), d));
  designframe::pump();
  EXPECT_FALSE(IsWindow(report)) << "the report window closed";
  EXPECT_EQ(nullptr, UIOfromHandle(handle));
  frame.Close();
}

// A previewed report whose data changed under its print or its file output starts its run
// again; when the new run is cancelled before its first page (the user cancels at the warning
// the run's first page gives), nothing is left to show: the report goes back to design with
// the run marked failed, and its window is the design's again.
TEST_F(ReportRestarts, AnOutputWhoseRestartIsCancelledGoesBackToDesign) {
  UIManager* d = RestartingReport(true);
  ASSERT_TRUE(d);
  designframe::DesignFrame frame;
  ASSERT_TRUE(frame.Open(desk->window()));
  ASSERT_TRUE(DSGNopenDesign(frame.frame, d, nullptr));
  HWND window = d->window;
  const std::string file = Path("orders.txt");
  LONG id = 0;
  for (const bool print : {true, false}) {
    SCOPED_TRACE(print ? "print" : "file output");
    ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
    UIManager* page = RMpageDocument(d);
    ASSERT_TRUE(page);
    bool pressed = false;
    desk->answerMessage = [&](UINT message, WPARAM, LPARAM lParam, LRESULT*) {
      if (message == WM_SETSTATUS && !pressed && lParam && std::string(reinterpret_cast<const char*>(lParam)) == warning()) {
        pressed = true;
        HWND progress = RMrunOf(d)->progress;
        EXPECT_TRUE(progress && IsWindow(progress));
        if (progress) SendMessageA(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
      return false;
    };
    AddOrder(--id, "NEWER");
    ASSERT_TRUE(RMrunOf(d)->runFlags & 0x80);
    EXPECT_EQ(34050, print ? RMprintRun(page, nullptr) : RMmodeChange(page, 3, 1, file.c_str()));
    desk->answerMessage = nullptr;
    EXPECT_TRUE(pressed);
    EXPECT_EQ(nullptr, RMpageDocument(d)) << "back to design";
    EXPECT_EQ("Report", className(d));
    EXPECT_TRUE(FMrecord(d)->documentFlags & kFMDocDesign);
    EXPECT_TRUE(FMrecord(d)->runState & 0x4000);
    EXPECT_EQ(window, d->window);
  }
  docs.erase(std::find(docs.begin(), docs.end(), d));
  frame.Close();
}

// A move that starts the run again, whose new run ends before the page asked for, shows the new
// run's first page (and logs the move past the end) rather than none.
TEST_F(ReportRestarts, AMovePastTheEndOfTheRestartedRunShowsItsFirstPage) {
  UIManager* d = RestartingReport(false);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  ASSERT_EQ(0, RMgotoPage(page, 1, 0));
  // Orders 4 to 7 deleted through a cursor of their own: the new run has one page.
  DeleteOrdersAfter(3);
  ASSERT_TRUE(RMrunOf(d)->runFlags & 0x80);
  EXPECT_EQ(34054, RMgotoPage(page, 0, 1));
  ASSERT_EQ(page, RMpageDocument(d));
  EXPECT_EQ(0, shown(page));
  EXPECT_EQ((std::vector<std::string>{"O1", "O2", "O3"}), names(page, RMrunDataOf(page)->shown));
  EXPECT_EQ(1, RMrunDataOf(page)->composer->pageCount());
  EXPECT_FALSE(RMrunOf(d)->runFlags & 0x80);
}

// Orders deleted while a previewed report is up: a print or a file output reads nothing of the
// old run's records that are gone; it stops with 34053, and the new run shows its first page.
TEST_F(ReportRestarts, AnOutputAfterRecordsWereDeletedStartsTheRunAgain) {
  UIManager* d = RestartingReport(false);
  ASSERT_TRUE(d);
  const std::string file = Path("orders.txt");
  LONG last = 6;
  for (const bool print : {true, false}) {
    SCOPED_TRACE(print ? "print" : "file output");
    ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
    UIManager* page = RMpageDocument(d);
    ASSERT_TRUE(page);
    ASSERT_EQ(0, RMgotoPage(page, 1, 0));
    DeleteOrdersAfter(last--);
    ASSERT_TRUE(RMrunOf(d)->runFlags & 0x80);
    EXPECT_EQ(34053, print ? RMprintRun(page, nullptr) : RMmodeChange(page, 3, 1, file.c_str()));
    ASSERT_EQ(page, RMpageDocument(d));
    EXPECT_EQ(0, shown(page));
    EXPECT_FALSE(RMrunOf(d)->runFlags & 0x80);
    ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  }
}

// A report printed from its design whose data change while the print composes its first page
// starts its run again and prints the new run's pages: every order, the new one first.
TEST_F(ReportRestarts, APrintFromDesignWhoseDataChangedPrintsTheNewRun) {
  UIManager* d = RestartingReport(true);
  ASSERT_TRUE(d);
  UseTestPrinter(desk->window());
  EXPECT_EQ(0, RMmodeChange(d, 1, 0, nullptr));
  EXPECT_TRUE(added);
  EXPECT_EQ(3u, gDarkRows.size()) << "the new run's three pages, once";
  EXPECT_EQ(nullptr, RMpageDocument(d));
  EXPECT_TRUE(FMrecord(d)->documentFlags & kFMDocDesign);
  DropTestPrinter(desk->window());
}

TEST_F(ReportModes, WhileTheProgressWindowIsUpEveryRequestOfTheRunIsRefused) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  ASSERT_TRUE(RMshowProgress(page, 0));
  EXPECT_EQ(34080, RMgotoPage(page, 0, 1));
  EXPECT_EQ(34080, RMgotoPage(page, -1, 0));
  EXPECT_EQ(34080, RMprintRun(page, nullptr));
  EXPECT_EQ(34080, RMmodeChange(page, 0, 0, nullptr));
  EXPECT_EQ(page, RMpageDocument(d)) << "still running";
  EXPECT_EQ(0, shown(page));
  RMremoveProgress(page);
  EXPECT_EQ(0, RMgotoPage(page, 0, 1));
  EXPECT_EQ(1, shown(page));
  EXPECT_FALSE(RMprogressBusy(page)) << "the move's own progress window is gone";
}

// A report grouped by customer runs over an answer ordered by the group's field; the bands
// drawn show the answer's records through the design's fields: the customer in each group's
// header, the order's number in its records.
TEST_F(ReportModes, AGroupedReportShowsTheRecordsOfItsAnswer) {
  std::vector<std::vector<std::string>> rows;
  const char* customers = "CABAC";
  for (int i = 0; customers[i]; ++i) rows.push_back({std::string(1, customers[i]), std::to_string(i + 1)});
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUST.DB",
                                              {testsupport::ZqeField("Customer", ZQE_FLD_ALPHA, 10),
                                               testsupport::ZqeField("Id", ZQE_FLD_LONG)},
                                              {{"", {1, 2}}}, rows));
  UIManager* d = NewReport("CUST.DB");
  ASSERT_TRUE(d);
  FormMgr* f = FMrecord(d);
  ReportBand* group = RMcreateBand(d);
  ASSERT_TRUE(group);
  ASSERT_EQ(0, BandSetGroupField(group, f->dataModel, 1));
  group->height = 500;
  ReportBand* record = FMrecordBand(d);
  record->height = 500;
  BandRelayout(d);
  addField(group, "Customer", f->dataModel, 1, kFTAlpha, 0);
  addField(record, "Id", f->dataModel, 2, kFTLong, 1000);
  UIManager* back = read(write(d));
  ASSERT_TRUE(back);
  static_cast<FormDocument*>(static_cast<UIObject*>(back))->session = session;
  ASSERT_EQ(0, FMopenAllTables(back));
  ASSERT_EQ(0, RMmodeChange(back, 2, 0, nullptr));
  UIManager* page = RMpageDocument(back);
  ASSERT_TRUE(page);
  RMrunData* data = RMrunDataOf(page);
  EXPECT_NE(data->data->designMaster(), data->data->runMaster()) << "the run reads its answer";
  const FormMgr* pf = FMrecord(back);
  ReportBand* header = nullptr;
  for (UIObject* o = back->first; o; o = o->next)
    if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandGroup && (b->bandFlags & kBandHeader)) header = b;
  ASSERT_TRUE(header);
  // Drawn: every header shows its customer's letter and every record its number.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 850, 1100);
  HGDIOBJ kept = SelectObject(memory, bitmap);
  const HDC shownDc = page->dc;
  page->dc = memory;
  RMdrawPage(page, data->shown);
  page->dc = shownDc;
  auto px = [&](std::int32_t twips) { return int(std::int64_t(twips) * page->scaleY / 65536); };
  auto ink = [&](std::int32_t left, std::int32_t top, std::int32_t width = 3000) {
    int n = 0;
    for (int y = px(top); y < px(top + 400); ++y)
      for (int x = px(pf->printable.left + left); x < px(pf->printable.left + left + width); ++x)
        n += (GetPixel(memory, x, y) & 0xFF) < 0x80 ? 1 : 0;
    return n;
  };
  // The dark pixels of a field's text, as a picture of its own.
  auto picture = [&](std::int32_t left, std::int32_t top) {
    std::vector<bool> out;
    for (int y = px(top); y < px(top + 400); ++y)
      for (int x = px(pf->printable.left + left); x < px(pf->printable.left + left + 3000); ++x)
        out.push_back((GetPixel(memory, x, y) & 0xFF) < 0x80);
    return out;
  };
  std::vector<std::vector<bool>> headers, records;
  for (const RMplacedBand& b : data->shown.bands) {
    if (b.band == header) {
      headers.push_back(picture(0, b.top));
      EXPECT_GT(ink(0, b.top), 10) << "the customer of the header at " << b.top;
    } else if (b.band->bandKind == kBandRecord) {
      records.push_back(picture(1000, b.top));
      EXPECT_GT(ink(1000, b.top), 10) << "the number of the record at " << b.top;
      EXPECT_EQ(0, ink(0, b.top, 900)) << "nothing left of the number";
    }
  }
  // Three customers and five numbers, each drawn from its own record.
  ASSERT_EQ(3u, headers.size());
  ASSERT_EQ(5u, records.size());
  for (std::size_t i = 0; i < headers.size(); ++i)
    for (std::size_t j = i + 1; j < headers.size(); ++j) EXPECT_NE(headers[i], headers[j]) << i << " " << j;
  for (std::size_t i = 0; i < records.size(); ++i)
    for (std::size_t j = i + 1; j < records.size(); ++j) EXPECT_NE(records[i], records[j]) << i << " " << j;
  SelectObject(memory, kept);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

TEST_F(ReportModes, ABandWiderThanThePageIsReportedOnceInARun) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  const FormMgr* f = FMrecord(d);
  FMrecordBand(d)->width = f->printable.right - f->printable.left + 500;
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
    UIManager* page = RMpageDocument(d);
    ASSERT_TRUE(page);
    EXPECT_EQ(0x1000u, RMrunOf(d)->runFlags & 0x1000) << "the warning took the status line";
    EXPECT_EQ(0u, RMrunOf(d)->printOnce & 0x2) << "and is not given again in this run";
    RMrunOf(d)->runFlags &= ~0x1000u;
    EXPECT_EQ(0, RMgotoPage(page, 0, 1));
    EXPECT_EQ(0u, RMrunOf(d)->runFlags & 0x1000) << "not again on the next page";
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  }
}

// A running report goes to a page by its number (the page dialog's and the scripts' way), through
// its page document from either document; in design it is no report to page through, and a
// number below 1 or past its end is out of its bounds, the page shown staying. The page dialog
// offers a running report's page and count.
TEST_F(ReportModes, ARunningReportGoesToAPageByItsNumber) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  designframe::DesignFrame frame;
  ASSERT_TRUE(frame.Open(desk->window()));
  ASSERT_TRUE(DSGNopenDesign(frame.frame, d, nullptr));
  EXPECT_EQ(34055, FormPageGoto(d, 2)) << "in design";
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  const struct {
    UIManager* document;
    int n, answer;
    std::int32_t shown;
  } cases[] = {{d, 2, 0, 1}, {page, 3, 0, 2}, {page, 1, 0, 0}, {d, -1, 34054, 0}, {page, 4, 34054, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(c.answer, FormPageGoto(c.document, c.n));
    EXPECT_EQ(c.shown, shown(page));
  }
  // The page dialog shows the page shown and takes a number up to the page count.
  ASSERT_EQ(0, RMgotoPage(page, -1, 0));
  ASSERT_EQ(0, RMgotoPage(page, 1, 0));
  std::string offered, afterFour;
  ui::Install();
  APregisterDialogClasses();
  ui::AnswerMessageBox("range 1 to 3", "", IDOK);
  ui::AddDialogRule({"", 28015},
                    {ui::Run([&](HWND dialog) {
                       char text[16] = {};
                       GetDlgItemTextA(dialog, 100, text, sizeof text);
                       offered = text;
                     }),
                     ui::TypeInto(100, "4"), ui::PressButton(IDOK), ui::Run([&](HWND dialog) {
                       char text[16] = {};
                       GetDlgItemTextA(dialog, 100, text, sizeof text);
                       afterFour = text;
                     }),
                     ui::TypeInto(100, "3"), ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0, FMgoToPage(page));
  EXPECT_EQ("2", offered);
  EXPECT_EQ("3", afterFour) << "a number past the count puts the count back";
  EXPECT_EQ(2, shown(page));
  ui::ClearDialogRules();
  ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  docs.erase(std::find(docs.begin(), docs.end(), d));
  frame.Close();
}

// The menus of a preview follow its pages: the page entries by the page shown and the pages
// known so far, Save off as in any run; the report's design entries do nothing there.
TEST_F(ReportModes, ThePreviewsMenusFollowItsPages) {
  UIManager* d = Report(7);  // three records a page: 3 pages
  ASSERT_TRUE(d);
  auto off = [](UINT id) { return (GetMenuFlag(id) & kFMMenuDisabled) == kFMMenuDisabled; };
  FMupdateMenus(d, nullptr);
  EXPECT_FALSE(off(DESKCMD_FILE_SAVE)) << "in design";
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  const struct {
    std::int32_t to;  // the page moved to before the menus are set (-1 the last, -3 none)
    bool first, previous, next, last;
  } cases[] = {
      {-3, true, true, false, false},   // the first page, the end not known yet
      {1, false, false, false, false},  // the second
      {-1, false, false, true, true},   // the last, the count now known
      {0, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    if (c.to != -3) ASSERT_EQ(0, RMgotoPage(page, c.to, 0));
    FMupdateMenus(page, nullptr);
    EXPECT_EQ(c.first, off(7451));
    EXPECT_EQ(c.previous, off(7454));
    EXPECT_EQ(c.next, off(7453));
    EXPECT_EQ(c.last, off(7452));
    EXPECT_FALSE(off(7455));
    for (UINT id : {UINT(DESKCMD_FILE_SAVE), UINT(DESKCMD_FILE_SAVE_AS), 7311u}) EXPECT_TRUE(off(id)) << id;
  }
  auto bands = [](UIManager* m) {
    int n = 0;
    for (UIObject* o = m->first; o; o = o->next) n += FMasBand(o) != nullptr;
    return n;
  };
  const int before = bands(page);
  const std::uint32_t flags = FMrecord(page)->documentFlags;
  for (std::uint32_t command : {7406u, 7313u}) UIop<UIOmenuCommandOp>(page, kSlotMenuCommand)(page, command, 0);
  EXPECT_EQ(before, bands(page)) << "no group band added to the pages";
  EXPECT_EQ(flags, FMrecord(page)->documentFlags);
  ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}

// A preview of one page: no page entries once its end is known.
TEST_F(ReportModes, APreviewOfOnePageHasNoPageEntries) {
  auto off = [](UINT id) { return (GetMenuFlag(id) & kFMMenuDisabled) == kFMMenuDisabled; };
  UIManager* one = Report(2);
  ASSERT_TRUE(one);
  ASSERT_EQ(0, RMmodeChange(one, 2, 0, nullptr));
  UIManager* single = RMpageDocument(one);
  ASSERT_TRUE(single);
  ASSERT_EQ(0, RMgotoPage(single, -1, 0));
  FMupdateMenus(single, nullptr);
  for (UINT id : {7451u, 7452u, 7453u, 7454u, 7455u}) EXPECT_TRUE(off(id)) << id;
  ASSERT_EQ(0, RMmodeChange(single, 0, 0, nullptr));
}

// A report read from its file whose calculated field's expression does not compile is refused
// at its run's start with 34060 and stays in design; put right, it runs.
TEST_F(ReportModes, ACalculatedFieldThatDoesNotCompileRefusesTheRun) {
  UIManager* d = Report(3);
  ASSERT_TRUE(d);
  FormField* c = placeField(FMrecordBand(d), "Twice", LongRect{6000, 0, 8000, 300});
  FieldBinding binding{};
  binding.kind = kFBCalculated;
  ASSERT_EQ(0, FFdefineField(c, &binding));
  ASSERT_EQ(1, FFsetCalculation(c, "[ORDERS.Id] * 2"));
  ASSERT_EQ(0, dsvtReplaceSource(c, 24, "[ORDERS.Id] * "));
  UIManager* back = read(write(d));
  ASSERT_TRUE(back);
  static_cast<FormDocument*>(static_cast<UIObject*>(back))->session = session;
  ASSERT_EQ(0, FMopenAllTables(back));
  EXPECT_EQ(34060, RMmodeChange(back, 2, 0, nullptr));
  EXPECT_EQ(nullptr, RMpageDocument(back));
  EXPECT_EQ("Report", className(back));
  EXPECT_TRUE(FMrecord(back)->documentFlags & kFMDocDesign);

  ASSERT_EQ(0, dsvtReplaceSource(c, 24, "[ORDERS.Id] * 2"));
  UIManager* mended = read(write(d));
  ASSERT_TRUE(mended);
  static_cast<FormDocument*>(static_cast<UIObject*>(mended))->session = session;
  ASSERT_EQ(0, FMopenAllTables(mended));
  EXPECT_EQ(0, RMmodeChange(mended, 2, 0, nullptr));
  EXPECT_TRUE(RMpageDocument(mended));
}

TEST_F(ReportModes, ARunRefusedAtItsStartLeavesTheReportInDesign) {
  UIManager* d = Report(3);
  ASSERT_TRUE(d);
  std::vector<ReportBand*> pageBands;
  for (UIObject* o = d->first; o; o = o->next)
    if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandPage) pageBands.push_back(b);
  ASSERT_EQ(2u, pageBands.size());
  const FormMgr* f = FMrecord(d);
  pageBands[0]->height = (f->printable.bottom - f->printable.top) / 2;
  pageBands[1]->height = (f->printable.bottom - f->printable.top) / 2;
  EXPECT_EQ(34062, RMmodeChange(d, 2, 0, nullptr));
  EXPECT_EQ(nullptr, RMpageDocument(d));
  EXPECT_EQ("Report", className(d));
  EXPECT_TRUE(f->documentFlags & kFMDocDesign);
  EXPECT_TRUE(f->runState & 0x4000);
}

TEST_F(ReportModes, KeysAndCommandsOfThePreviewMoveBetweenPages) {
  UIManager* d = Report(40);  // three records a page: 14 pages
  ASSERT_TRUE(d);
  HWND window = CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0, nullptr);
  ASSERT_TRUE(window);
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  EXPECT_EQ(window, page->window) << "the page document takes the report window";
  EXPECT_EQ(nullptr, d->window);
  EXPECT_EQ(0, shown(page));
  SetFocus(window);
  vrplat::uidriver::PressKey('0');
  EXPECT_EQ(9, shown(page)) << "0 shows page 10";
  vrplat::uidriver::PressKey(VK_F4);
  EXPECT_EQ(9, shown(page)) << "F4 alone does nothing";
  vrplat::uidriver::PressKey(VK_F4, vrplat::uidriver::kShift);
  EXPECT_EQ(10, shown(page));
  vrplat::uidriver::PressKey(VK_F3, vrplat::uidriver::kShift);
  EXPECT_EQ(9, shown(page));
  vrplat::uidriver::PressKey('3');
  EXPECT_EQ(2, shown(page));
  EXPECT_EQ((std::vector<std::string>{"O7", "O8", "O9"}), names(page, RMrunDataOf(page)->shown));

  // A page back composes that page alone.
  RMpageComposer& composer = *RMrunDataOf(page)->composer;
  const std::int32_t before = composer.composedPages();
  SendMessageA(window, WM_COMMAND, 7454, 0);
  EXPECT_EQ(1, shown(page));
  EXPECT_EQ(before + 1, composer.composedPages());
  SendMessageA(window, WM_COMMAND, 7453, 0);
  EXPECT_EQ(2, shown(page));
  SendMessageA(window, WM_COMMAND, 7452, 0);
  EXPECT_EQ(13, shown(page)) << "the last page, composed to the end";
  EXPECT_EQ(14, composer.pageCount());
  EXPECT_EQ((std::vector<std::string>{"O40"}), names(page, RMrunDataOf(page)->shown));
  EXPECT_EQ(34054, RMgotoPage(page, 0, 1)) << "past the end";
  EXPECT_EQ(13, shown(page));
  SendMessageA(window, WM_COMMAND, 7451, 0);
  EXPECT_EQ(0, shown(page));
  SendMessageA(window, WM_COMMAND, 7421, 0);
  EXPECT_EQ(0, shown(page)) << "before the first page stays on it";

  // The page is drawn with its records: the three boxes down the left edge, each order's
  // name beside its box.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 850, 1100);
  HGDIOBJ kept = SelectObject(memory, bitmap);
  const HDC shownDc = page->dc;
  page->dc = memory;
  RMdrawPage(page, RMrunDataOf(page)->shown);
  page->dc = shownDc;
  const FormMgr* f = FMrecord(d);
  const std::int32_t bandHeight = FMrecordBand(d)->height;
  auto px = [&](std::int32_t twips) { return int(std::int64_t(twips) * page->scaleY / 65536); };
  auto dark = [&](int x, int y) { return (GetPixel(memory, x, y) & 0xFF) < 0x80; };
  // Inside the paper's frame, a box's width in from the left margin.
  const int column = px(f->printable.left + 720);
  int darkRows = 0;
  for (int y = 1; y < px(f->pageHeight) - 1; ++y) darkRows += dark(column, y) ? 1 : 0;
  EXPECT_NEAR(3 * px(bandHeight - 200), darkRows, 6);
  for (int band = 0; band < 3; ++band) {
    const std::int32_t top = f->printable.top + 250 + band * bandHeight;
    EXPECT_TRUE(dark(column, px(top + 100))) << "box of record " << band;
    EXPECT_FALSE(dark(column, px(top + bandHeight - 100))) << "below the box of record " << band;
    int text = 0;
    for (int y = px(top); y < px(top + 400); ++y)
      for (int x = px(f->printable.left + 2000); x < px(f->printable.left + 5000); ++x) text += dark(x, y) ? 1 : 0;
    EXPECT_GT(text, 10) << "the name of record " << band;
  }
  SelectObject(memory, kept);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  // Closing the window ends the run and the report.
  const std::uint32_t handle = UIOhandle(d);
  docs.erase(std::find(docs.begin(), docs.end(), d));
  DestroyWindow(window);
  EXPECT_EQ(nullptr, UIOfromHandle(handle));
}

// The scrolling keys of a preview smaller than its page: the arrows scroll a line, Page Down a
// screen, End and Home to the bottom and the top, across the page with Control; a vertical key at
// the page's edge goes on to the next page from its top, or back to the previous page from its
// bottom, and stays on the first or the last page at their edges.
TEST_F(ReportModes, TheScrollingKeysScrollThePageAndMoveBetweenPagesAtItsEdges) {
  UIManager* d = Report(7);  // three pages
  ASSERT_TRUE(d);
  HWND window = CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0, nullptr);
  ASSERT_TRUE(window);
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  SetFocus(window);
  ASSERT_EQ(0, page->scrollY);
  using vrplat::uidriver::PressKey;
  PressKey(VK_END);
  const std::int32_t bottom = page->scrollY;
  ASSERT_GT(bottom, 0) << "the page is taller than the window";
  EXPECT_EQ(0, shown(page));
  PressKey(VK_HOME);
  EXPECT_EQ(0, page->scrollY);
  PressKey(VK_DOWN);
  const std::int32_t line = page->scrollY;
  EXPECT_GT(line, 0);
  PressKey(VK_NEXT);
  const std::int32_t screen = page->scrollY - line;
  EXPECT_GT(screen, line) << "a screen is more than a line";
  PressKey(VK_UP);
  EXPECT_EQ(screen, page->scrollY);
  EXPECT_EQ(0, page->scrollX);
  PressKey(VK_END, vrplat::uidriver::kControl);
  EXPECT_GT(page->scrollX, 0) << "Control+End scrolls across";
  EXPECT_EQ(screen, page->scrollY);
  PressKey(VK_HOME, vrplat::uidriver::kControl);
  EXPECT_EQ(0, page->scrollX);
  PressKey(VK_RIGHT);
  EXPECT_EQ(line, page->scrollX);
  PressKey(VK_LEFT);
  EXPECT_EQ(0, page->scrollX);

  PressKey(VK_HOME);
  PressKey(VK_UP);
  EXPECT_EQ(0, shown(page)) << "the first page stays";
  EXPECT_EQ(0, page->scrollY) << "at its top";
  PressKey(VK_END);
  PressKey(VK_DOWN);
  EXPECT_EQ(1, shown(page)) << "down at the bottom: the next page";
  EXPECT_EQ(0, page->scrollY) << "from its top";
  PressKey(VK_PRIOR);
  EXPECT_EQ(0, shown(page)) << "page up at the top: the previous page";
  EXPECT_EQ(bottom, page->scrollY) << "from its bottom";
  SendMessageA(window, WM_COMMAND, 7452, 0);
  EXPECT_EQ(2, shown(page));
  PressKey(VK_END);
  PressKey(VK_NEXT);
  EXPECT_EQ(2, shown(page)) << "the last page stays";
  EXPECT_EQ(bottom, page->scrollY) << "at its bottom";

  const std::uint32_t handle = UIOhandle(d);
  docs.erase(std::find(docs.begin(), docs.end(), d));
  DestroyWindow(window);
  EXPECT_EQ(nullptr, UIOfromHandle(handle));
}

TEST_F(ReportPrinting, PagesComeOutInTheRangesOrderWithTheirRecords) {
  UIManager* d = Report(7);  // pages of three, three and one record
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  PrintOptions o = options(1, true, false);
  ASSERT_EQ(0, RMprintRun(page, &o));
  ASSERT_EQ(3u, gDarkRows.size());
  EXPECT_GT(gDarkRows[0], 0);
  EXPECT_EQ(gDarkRows[0], gDarkRows[1]) << "full pages alike";
  EXPECT_GT(gDarkRows[0], gDarkRows[2] * 2) << "the last page holds one record";
  EXPECT_GT(gDarkRows[2], 0);
  const int full = gDarkRows[0], last = gDarkRows[2];

  // Backwards starts at the last page; three uncollated copies print each page three times.
  gDarkRows.clear();
  o = options(3, false, true);
  ASSERT_EQ(0, RMprintRun(page, &o));
  EXPECT_EQ((std::vector<int>{last, last, last, full, full, full, full, full, full}), gDarkRows);
  // A range that begins past the end prints nothing.
  gDarkRows.clear();
  o = options(1, true, false);
  o.firstPage = 4;
  EXPECT_EQ(34073, RMprintRun(page, &o));
  EXPECT_TRUE(gDarkRows.empty());
  // The preview still shows its page.
  EXPECT_EQ(0, shown(page));
}
TEST_F(ReportPrinting, APrintLeavesBothDocumentsPagesAndPreviewAsTheyWere) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  ASSERT_EQ(0, RMgotoPage(page, 1, 0));
  page->scrollY = 120;
  // What a print may change on its way: the page layout, margins, orientation and print
  // settings of both documents, the page shown and how the page document draws.
  auto layout = [](UIManager* m) {
    const FormMgr* f = FMrecord(m);
    return std::vector<std::int64_t>{f->pageWidth,        f->pageHeight,    f->orientation,     f->printable.left,
                                     f->printable.top,    f->printable.right, f->printable.bottom, f->margins.left,
                                     f->margins.top,      f->margins.right, f->margins.bottom,  f->printFirst,
                                     f->printLast,        f->printCopies,   f->printFlags,      f->printFirstNumber};
  };
  auto drawing = [](UIManager* m) {
    return std::vector<std::int64_t>{std::int64_t(reinterpret_cast<std::intptr_t>(m->dc)), m->scaleX, m->scaleY,
                                     m->scrollX, m->scrollY, m->managerFlags};
  };
  const auto designBefore = layout(d), pageBefore = layout(page), drawBefore = drawing(page);
  const std::int32_t numberBefore = RMrunOf(page)->pageNumber;
  struct Case {
    const char* what;
    int copies;
    bool backwards;
    std::int32_t first;
    int answer;
  };
  for (const Case& c : {Case{"landscape, backwards, other margins", 2, true, 0, 0},
                        Case{"a range past the end", 1, false, 4, 34073}}) {
    PrintOptions o = options(c.copies, false, c.backwards);
    o.firstPage = c.first;
    o.orientation = 2;
    o.marginLeft = o.marginTop = o.marginRight = o.marginBottom = 1440;
    EXPECT_EQ(c.answer, RMprintRun(page, &o)) << c.what;
    EXPECT_EQ(designBefore, layout(d)) << c.what;
    EXPECT_EQ(pageBefore, layout(page)) << c.what;
    EXPECT_EQ(drawBefore, drawing(page)) << c.what;
    EXPECT_EQ(1, shown(page)) << c.what;
    EXPECT_EQ(numberBefore, RMrunOf(page)->pageNumber) << c.what;
  }
  ClearErrorStack(app);
}
// The data changed while the preview's report prints (the change notice marks the run): the
// print stops with 34053, and the run starts again showing its first page.
TEST_F(ReportPrinting, APrintWhoseDataChangedStopsAndTheRunStartsAgain) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  ASSERT_EQ(0, RMgotoPage(page, 1, 0));
  const RMpageComposer* before = RMrunDataOf(page)->composer.get();
  RMrunOf(d)->runFlags |= 0x80;
  PrintOptions o = options(1, true, false);
  EXPECT_EQ(34053, RMprintRun(page, &o));
  EXPECT_TRUE(gDarkRows.empty()) << "nothing printed";
  EXPECT_EQ(page, RMpageDocument(d));
  EXPECT_NE(before, RMrunDataOf(page)->composer.get());
  EXPECT_EQ(0, shown(page));
  EXPECT_FALSE(RMrunOf(d)->runFlags & 0x80);
  EXPECT_FALSE(FMrecord(d)->runState & 0x4000);
  gDarkRows.clear();
  ASSERT_EQ(0, RMprintRun(page, &o)) << "the run prints again";
  EXPECT_EQ(3u, gDarkRows.size());
}

// Printing asked of a report in design runs it without a window for the print and leaves it in
// design; asked of its page document, the preview stays.
TEST_F(ReportPrinting, PrintingFromDesignRunsTheReportForThePrintOnly) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 1, 0, nullptr));
  EXPECT_EQ(3u, gDarkRows.size()) << "every page once";
  EXPECT_EQ(nullptr, RMpageDocument(d));
  EXPECT_EQ("Report", className(d));
  EXPECT_TRUE(FMrecord(d)->documentFlags & kFMDocDesign);
  gDarkRows.clear();
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  ASSERT_EQ(0, RMmodeChange(page, 1, 0, nullptr));
  EXPECT_EQ(3u, gDarkRows.size());
  EXPECT_EQ(page, RMpageDocument(d));
}

// A report is print-only: opened to run it is printed at once, every page, without a window,
// and is gone afterwards, the desktop's status line cleared and the keyboard focus back where
// it was; opened to view it shows its report window, the run previewed there. A script that
// loads it to run gets the page document of the preview, and one that loads it to run at once
// has it printed.
TEST_F(ReportPrinting, APrintOnlyReportIsPrintedAtOnceOrShownInItsReportWindow) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  const std::string file = Path("ORDERREP") + ".rsl";
  FMsetDocumentPath(d, Path("ORDERREP").c_str(), Path("ORDERREP").c_str());
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentType = DOCKIND_REPORT;
  ASSERT_EQ(1, SaveDesign(d, 1));
  designframe::DesignFrame frame;
  ASSERT_TRUE(frame.Open(desk->window()));
  HWND focus = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, frame.frame, nullptr, nullptr, nullptr);
  SetFocus(focus);
  ASSERT_EQ(focus, GetFocus());
  const std::uint32_t handle = UIOhandle(d);
  docs.erase(std::find(docs.begin(), docs.end(), d));
  desk->clearLog();
  EXPECT_EQ(nullptr, DSGNopenRun(frame.frame, d, nullptr));
  EXPECT_EQ(3u, gDarkRows.size()) << "every page once";
  EXPECT_EQ(nullptr, UIOfromHandle(handle)) << "the report is gone";
  EXPECT_EQ(nullptr, GetWindow(designframe::client(), GW_CHILD)) << "no window";
  EXPECT_EQ(focus, GetFocus());
  const auto& log = desk->messages();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const auto& m) {
    return m.message == WM_SETSTATUS && m.wParam == 1 && m.lParam == 0;
  })) << "the status line cleared";

  // Viewed: its report window shows the first page.
  UIManager* viewed = CreateDesignManager(frame.frame, file.c_str(), 0, 2, 2, nullptr, nullptr);
  ASSERT_TRUE(viewed) << lastMessage();
  static_cast<FormDocument*>(static_cast<UIObject*>(viewed))->session = session;
  gDarkRows.clear();
  HWND window = DSGNopenView(frame.frame, viewed, nullptr);
  ASSERT_TRUE(window);
  UIManager* page = RMpageDocument(viewed);
  ASSERT_TRUE(page);
  EXPECT_EQ(0, shown(page));
  EXPECT_TRUE(page->window && IsChild(window, page->window));
  EXPECT_TRUE(gDarkRows.empty()) << "nothing printed";
  // The desktop's maximised preview toggle reaches the preview through its window.
  SendMessageA(window, WM_MENUEVENT, 30646, 0);
  EXPECT_TRUE(RMrunOf(page)->runFlags & 0x100000);
  EXPECT_TRUE(IsZoomed(window));
  SendMessageA(window, WM_MENUEVENT, 30646, 0);
  EXPECT_FALSE(RMrunOf(page)->runFlags & 0x100000);
  EXPECT_FALSE(IsZoomed(window));
  frame.CloseWindow(window);
  designframe::pump();

  // From the desktop: Print... (7802) prints it and Run Report (7803) shows it; reopened by name
  // at the next session, one saved as viewed shows again, one saved as run is not printed.
  EXPECT_EQ(0, DriftalEntry(frame.frame, 2, 7802, reinterpret_cast<LPARAM>(file.c_str())));
  EXPECT_EQ(3u, gDarkRows.size()) << lastMessage();
  EXPECT_EQ(nullptr, GetWindow(designframe::client(), GW_CHILD));
  window = reinterpret_cast<HWND>(DriftalEntry(frame.frame, 2, 7803, reinterpret_cast<LPARAM>(file.c_str())));
  ASSERT_TRUE(window);
  frame.CloseWindow(window);
  designframe::pump();
  DSGNsavedDocument saved{};
  saved.fileName = const_cast<char*>(file.c_str());
  saved.openMode = 1;
  EXPECT_EQ(0, DriftalEntry(frame.frame, 10, 0, reinterpret_cast<LPARAM>(&saved)));
  saved.openMode = 8;
  window = reinterpret_cast<HWND>(DriftalEntry(frame.frame, 10, 0, reinterpret_cast<LPARAM>(&saved)));
  ASSERT_TRUE(window);
  frame.CloseWindow(window);
  designframe::pump();
  EXPECT_EQ(3u, gDarkRows.size()) << "printed only once";
  gDarkRows.clear();

  // From a script: loaded to run, the page document of its preview; to run at once, printed.
  UIManager* loaded = KelLoadDisplay(frame.frame, kLoadDisplayRun, file.c_str(), 2, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(loaded) << lastMessage();
  EXPECT_EQ("ReportPrint", className(loaded));
  EXPECT_EQ(0, shown(loaded));
  // Its window closed, both documents of its run are marked as going.
  UIManager* design = RMrunOf(loaded)->partner;
  ASSERT_TRUE(design);
  EXPECT_EQ(1, KelDestroyDisplay(loaded->window, 0));
  EXPECT_TRUE(FMrecord(design)->windowState & kFMWinDestroying);
  designframe::pump();
  frame.Close();
  designframe::pump();
  EXPECT_EQ(nullptr, KelLoadDisplay(desk->window(), kLoadDisplayRunDirect, file.c_str(), 2, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(3u, gDarkRows.size()) << lastMessage();
}

// The page printed on a "PDF File" printer and read back by pdftoppm at the screen's resolution
// equals the page the preview draws: at most 1 % of the paper's pixels differ by more than 48
// levels in their three channels together (the preview's paper frame and the edges of glyphs,
// which poppler smooths; measured 0.6 %), and pdftotext finds each order's name on it.
TEST_F(ReportPrinting, ThePrintedPdfPageEqualsThePreviewsPage) {
  if (system("command -v pdftoppm > /dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils is not installed";
  ASSERT_TRUE(usePdfPrinter());
  UIManager* d = Report(5);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  const FormMgr* f = FMrecord(d);
  const int width = int(std::int64_t(f->pageWidth) * 96 / 1440), height = int(std::int64_t(f->pageHeight) * 96 / 1440);
  // The preview's page at 96 pixels an inch.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ kept = SelectObject(memory, bitmap);
  const HDC shownDc = page->dc;
  page->dc = memory;
  RMdrawPage(page, RMrunDataOf(page)->shown);
  page->dc = shownDc;
  // The printed one, first page only.
  const std::string pdf = hostRoot + "/report.pdf";
  prnPrinterSetOutput(vrplat::DosPathOf(pdf).c_str());
  PrintOptions o = options(1, true, false);
  o.lastPage = 1;
  ASSERT_EQ(0, RMprintRun(page, &o));
  ASSERT_EQ(0, system(("pdftoppm -r 96 -f 1 -l 1 '" + pdf + "' '" + hostRoot + "/page'").c_str()));
  std::string ppm;
  for (const char* name : {"/page-1.ppm", "/page-01.ppm", "/page-001.ppm"})
    if (access((hostRoot + name).c_str(), F_OK) == 0) ppm = hostRoot + name;
  ASSERT_FALSE(ppm.empty());
  FILE* in = std::fopen(ppm.c_str(), "rb");
  ASSERT_TRUE(in);
  int w = 0, h = 0, depth = 0;
  ASSERT_EQ(3, std::fscanf(in, "P6 %d %d %d", &w, &h, &depth));
  std::fgetc(in);
  std::vector<unsigned char> rgb(std::size_t(w) * std::size_t(h) * 3);
  ASSERT_EQ(rgb.size(), std::fread(rgb.data(), 1, rgb.size(), in));
  std::fclose(in);
  EXPECT_NEAR(width, w, 1);
  EXPECT_NEAR(height, h, 1);
  long differing = 0, dark = 0;
  for (int y = 0; y < std::min(h, height); ++y)
    for (int x = 0; x < std::min(w, width); ++x) {
      const COLORREF c = GetPixel(memory, x, y);
      const unsigned char* q = &rgb[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
      const int levels = std::abs(int(GetRValue(c)) - q[0]) + std::abs(int(GetGValue(c)) - q[1]) +
                         std::abs(int(GetBValue(c)) - q[2]);
      if (levels > 48) ++differing;
      if (q[0] < 96) ++dark;
    }
  EXPECT_GT(dark, 3 * 96 * 200) << "the boxes of the page's records";
  EXPECT_LT(differing, long(width) * height / 100) << differing << " differing pixels";
  const std::string text = pdfText(pdf, false);
  for (const char* name : {"O1", "O2", "O3"}) EXPECT_NE(std::string::npos, text.find(name)) << text;
  SelectObject(memory, kept);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}
}  // namespace reportmode_test

namespace reportmode_test {
using namespace report_test;
// On a printer of 600 dots an inch, set up after the fonts were made, the printed names stand
// as tall as their font's size says (pdftotext's boxes of the words, in points), not the few
// points that the screen font's pixels would make on the printer's.
TEST_F(ReportPrinting, TextPrintsAtItsFontsSizeOnAFinerPrinter) {
  if (system("command -v pdftotext > /dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils is not installed";
  ASSERT_TRUE(usePdfPrinter(600));
  UIManager* d = Report(2);
  ASSERT_TRUE(d);
  FormField* name = nullptr;
  for (UIObject* o = static_cast<UIContainer*>(static_cast<UIObject*>(FMrecordBand(d)))->first; o; o = o->next)
    if (FormField* f = FFfield(o)) name = f;
  ASSERT_TRUE(name);
  const int points = fonGetPointSize(FontId(name->font ? name->font : 1));
  ASSERT_GT(points, 4);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  const std::string pdf = hostRoot + "/fine.pdf";
  prnPrinterSetOutput(vrplat::DosPathOf(pdf).c_str());
  PrintOptions o = options(1, true, false);
  ASSERT_EQ(0, RMprintRun(page, &o));
  const std::string boxes = pdfText(pdf, false, "-bbox");
  int words = 0;
  for (const char* word : {"O1", "O2"}) {
    const std::size_t at = boxes.find(std::string(">") + word + "</word>");
    ASSERT_NE(std::string::npos, at) << word << " in\n" << boxes;
    const std::size_t start = boxes.rfind("<word", at);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(4, std::sscanf(boxes.c_str() + start, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0,
                             &y0, &x1, &y1))
        << boxes.substr(start, 120);
    EXPECT_GT(y1 - y0, points * 0.8) << word << " of a " << points << "-point font";
    EXPECT_LT(y1 - y0, points * 1.6) << word << " of a " << points << "-point font";
    ++words;
  }
  EXPECT_EQ(2, words);
}

// A report over orders grouped by customer with the Sum and Count of the amounts in the group
// footer and the report footer, printed to a "PDF File": pdftotext finds every group's total and
// count, and the whole report's, in the order the groups run.
TEST_F(ReportPrinting, AGroupedReportPrintsEveryGroupsSumAndCount) {
  if (system("command -v pdftotext > /dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils is not installed";
  ASSERT_TRUE(usePdfPrinter());
  UIManager* back = GroupedReport();
  ASSERT_TRUE(back);
  ASSERT_EQ(0, RMmodeChange(back, 2, 0, nullptr));
  UIManager* page = RMpageDocument(back);
  ASSERT_TRUE(page);
  const std::string pdf = hostRoot + "/grouped.pdf";
  prnPrinterSetOutput(vrplat::DosPathOf(pdf).c_str());
  PrintOptions o = options(1, true, false);
  ASSERT_EQ(0, RMprintRun(page, &o));
  const std::string text = pdfText(pdf, true);
  // The page's lines, their runs of spaces made one.
  std::vector<std::string> lines;
  std::string line;
  for (char c : text + "\n") {
    if (c == '\n' || c == '\f') {
      if (!line.empty() && line.back() == ' ') line.pop_back();
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else if (c != ' ' || (!line.empty() && line.back() != ' ')) {
      line += c;
    }
  }
  EXPECT_EQ((std::vector<std::string>{"A", "111", "222", "333.00 2.00", "B", "4000", "4,000.00 1.00", "C", "5005",
                                      "6006", "7007", "18,018.00 3.00", "22,351.00 6.00"}),
            lines)
      << text;
}
}  // namespace reportmode_test

namespace reportmode_test {
// The right button's menus of a report in design: a group band's menu lists the master table's
// fields under "Field Name" and the chosen one becomes the group's field (checked the next time);
// its Properties item opens the band's sheet; a table field of the record band offers Define.
class ReportDesignMenus : public ReportModes {
 protected:
  HWND frame = nullptr;
  void TearDown() override {
    ui::ClearPopupMenuRules();
    ui::ClearDialogRules();
    if (frame) DestroyWindow(frame);
    ReportModes::TearDown();
  }
  // The report shown in a window of its own, so that its menus open over it.
  bool shown(UIManager* d) {
    frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 700, 600, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    return frame && CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr);
  }
  // The menu of the object opened and answered by the rule: the command chosen (0 when none).
  UINT menuOf(UIManager* d, UIObject* o, const ui::MenuAnswer& answer) {
    ui::TakeMenuLog();
    ui::AddPopupMenuRule(answer);
    POINT at{60, 60};
    FMpropertyMenu(d, o, 0, 0, &at, 0);
    const auto log = ui::TakeMenuLog();
    return log.size() == 1 && log[0].answered ? log[0].command : 0;
  }
};

TEST_F(ReportDesignMenus, AGroupBandsMenuChoosesItsFieldAndOpensItsSheet) {
  UIManager* d = Report(3);
  ASSERT_TRUE(d);
  ASSERT_TRUE(shown(d));
  ASSERT_EQ(0, RMaddGroupBand(d));
  ReportBand* header = nullptr;
  for (UIObject* o = d->first; o && !header; o = o->next)
    if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandGroup) header = b;
  ASSERT_TRUE(header);
  EXPECT_EQ(kRangeRecords, header->rangeKind) << "a new group band groups records";

  EXPECT_NE(0u, menuOf(d, header, ui::ChooseText("Name")));
  char name[64] = {};
  ASSERT_EQ(0, UIop<UIOpropertyOp>(header, kSlotGetProperty)(header, kPRidFieldName, name));
  EXPECT_STREQ("Name", name);
  EXPECT_EQ(2u, header->groupField);
  EXPECT_EQ(FMrecord(d)->dataModel, header->groupTable);
  ReportBand* footer = static_cast<ReportBand*>(header->partnerBand);
  ASSERT_TRUE(footer);
  EXPECT_EQ(2u, footer->groupField) << "both halves";
  // Chosen again: the other field.
  EXPECT_NE(0u, menuOf(d, header, ui::ChooseText("Id")));
  EXPECT_EQ(1u, header->groupField);

  // Written and read back, the report groups on the field.
  UIManager* back = readBack(d);
  ASSERT_TRUE(back) << lastMessage();
  int grouped = 0;
  for (UIObject* o = back->first; o; o = o->next)
    if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandGroup && b->groupField == 1) ++grouped;
  EXPECT_EQ(2, grouped);

  // Properties: the band's own sheet.
  EXPECT_EQ(7225u, menuOf(d, header, ui::ChooseCommand(7225)));
  HWND sheet = FindWindowA(nullptr, "Properties for Band");
  EXPECT_TRUE(sheet);
  if (sheet) DestroyWindow(sheet);
}

TEST_F(ReportDesignMenus, AReportsTableFieldOffersDefine) {
  UIManager* d = Report(2);
  ASSERT_TRUE(d);
  ASSERT_TRUE(shown(d));
  UIObject* field = nullptr;
  for (UIObject* o = static_cast<UIContainer*>(static_cast<UIObject*>(FMrecordBand(d)))->first; o; o = o->next)
    if (FFfield(o)) field = o;
  ASSERT_TRUE(field);
  ui::AddDialogRule({"", 0}, {ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(2505u, menuOf(d, field, ui::ChooseCommand(2505)));
}
}  // namespace reportmode_test
