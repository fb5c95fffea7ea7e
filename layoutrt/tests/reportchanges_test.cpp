// A previewed grouped report whose table is written by another cursor while its preview is open:
// the run reads the answer made when it started, so the pages composed after the change (the
// group headers, their records and totals) and the pages printed from the preview all read that
// one state of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fasttext.h"
#include "layoutrt/data.h"
#include "reportfixture.h"
#include "testsupport/child.h"

namespace reportchanges_test {
using namespace report_test;

class PreviewAfterChanges : public ReportPrinting {
 protected:
  // The grouped report with record bands tall enough that two fit a page: group C goes on from
  // page 2 to page 3, its header repeated there.
  UIManager* previewed() {
    UIManager* d = GroupedReport();
    if (!d) return nullptr;
    const FormMgr* f = FMrecord(d);
    FMrecordBand(d)->height = (f->printable.bottom - f->printable.top - 1250) / 2;
    BandRelayout(d);
    if (RMmodeChange(d, 2, 0, nullptr) != 0) return nullptr;
    return RMpageDocument(d);
  }
  // ORDERS.DB written through a cursor of its own, as a table window writes it.
  void write(const std::function<void(hZqeCur, std::vector<BYTE>&)>& change) {
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "ORDERS.DB", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    ZqeCursorProps p;
    ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &p));
    std::vector<BYTE> rec(p.recBufSize);
    change(c, rec);
    ZqeCloseCursor(&c);
  }
  // The six orders of the grouped report again, in place of whatever the table holds.
  void restore() {
    write([](hZqeCur c, std::vector<BYTE>& rec) {
      ASSERT_EQ(ZQE_OK, ZqeSetToBegin(c));
      while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) ASSERT_EQ(ZQE_OK, ZqeDeleteRecord(c, rec.data()));
      const char* customers = "AABCCC";
      const LONG amounts[] = {111, 222, 4000, 5005, 6006, 7007};
      for (LONG id = 1; id <= 6; ++id) {
        ASSERT_EQ(ZQE_OK, ZqeInitRecord(c, rec.data()));
        const char customer[2] = {customers[id - 1], 0};
        ASSERT_EQ(ZQE_OK, ZqePutField(c, 1, rec.data(), const_cast<char*>(customer)));
        ASSERT_EQ(ZQE_OK, ZqePutField(c, 2, rec.data(), &id));
        ASSERT_EQ(ZQE_OK, ZqePutField(c, 3, rec.data(), const_cast<LONG*>(&amounts[id - 1])));
        ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
      }
    });
  }
  // Moves the cursor onto the order of that Id.
  static void seek(hZqeCur c, std::vector<BYTE>& rec, LONG id) {
    ASSERT_EQ(ZQE_OK, ZqeSetToBegin(c));
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      LONG at = 0;
      WORD blank = 0;
      ASSERT_EQ(ZQE_OK, ZqeGetField(c, 2, rec.data(), &at, &blank));
      if (at == id) return;
    }
    FAIL() << "no order " << id;
  }
  static void texts(UIObject* o, std::string* out) {
    if (FormFastText* t = FTobject(o)) {
      *out += (out->empty() ? "" : " ") + FTshownText(t);
      return;
    }
    if (!(o->objectFlags & kUIOContainer)) return;
    for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) texts(c, out);
  }
  // What the page shown shows, a line a band that shows anything.
  static void shownPage(UIManager* page, std::vector<std::string>* out) {
    for (const RMplacedBand& b : RMrunDataOf(page)->shown.bands) {
      std::string t;
      if (b.copies) texts(b.copies.get(), &t);
      if (!t.empty()) out->push_back(t);
    }
  }
  // What each page shows as it is gone to in turn, the pages apart by "--".
  static std::vector<std::string> pages(UIManager* page) {
    std::vector<std::string> out;
    for (int i = 0; RMgotoPage(page, i, 0) == 0; ++i) {
      if (i) out.push_back("--");
      shownPage(page, &out);
    }
    return out;
  }
};

TEST_F(PreviewAfterChanges, PagesComposedAfterATableChangeReadTheStateTheRunStartedWith) {
  const std::vector<std::string> atStart{
      "A", "111",  "222", "333.00 2.00", "--",   "B",    "4000",           "4,000.00 1.00",
      "C", "5005", "--",  "C",           "6006", "7007", "18,018.00 3.00", "22,351.00 6.00"};
  struct Case {
    const char* what;
    std::function<void(hZqeCur, std::vector<BYTE>&)> change;
  } cases[] = {
      {"an order of group A added",
       [](hZqeCur c, std::vector<BYTE>& rec) {
         ASSERT_EQ(ZQE_OK, ZqeInitRecord(c, rec.data()));
         LONG id = 7, amount = 999;
         ASSERT_EQ(ZQE_OK, ZqePutField(c, 1, rec.data(), const_cast<char*>("A")));
         ASSERT_EQ(ZQE_OK, ZqePutField(c, 2, rec.data(), &id));
         ASSERT_EQ(ZQE_OK, ZqePutField(c, 3, rec.data(), &amount));
         EXPECT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
       }},
      {"order 5 moved from group C to group A",
       [](hZqeCur c, std::vector<BYTE>& rec) {
         seek(c, rec, 5);
         ASSERT_EQ(ZQE_OK, ZqePutField(c, 1, rec.data(), const_cast<char*>("A")));
         EXPECT_EQ(ZQE_OK, ZqeModifyRecord(c, rec.data(), 1));
       }},
      {"order 2's amount changed",
       [](hZqeCur c, std::vector<BYTE>& rec) {
         seek(c, rec, 2);
         LONG amount = 223;
         ASSERT_EQ(ZQE_OK, ZqePutField(c, 3, rec.data(), &amount));
         EXPECT_EQ(ZQE_OK, ZqeModifyRecord(c, rec.data(), 1));
       }},
      {"order 1 deleted",
       [](hZqeCur c, std::vector<BYTE>& rec) {
         seek(c, rec, 1);
         EXPECT_EQ(ZQE_OK, ZqeDeleteRecord(c, rec.data()));
       }},
  };
  // The last page as the run began it: what the Last page button shows.
  const std::vector<std::string> lastAtStart(std::find(atStart.rbegin(), atStart.rend(), "--").base(), atStart.end());
  UIManager* design = nullptr;
  for (int run = 0; run < 4 * int(std::size(cases)); ++run) {
    const Case& c = cases[run / 4];
    const bool readFirst = run % 2 != 0, lastFirst = run % 4 < 2;
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(readFirst ? "the design's table read again before the pages" : "read again by the pages' own fields");
    SCOPED_TRACE(lastFirst ? "the last page first" : "the next pages in turn");
    UIManager* page =
        design ? (RMmodeChange(design, 2, 0, nullptr) == 0 ? RMpageDocument(design) : nullptr) : previewed();
    ASSERT_TRUE(page);
    design = docs.back();
    // The window that shows the report hears of each change once and reads the table again when
    // it is told: here, where no window takes the notice, the next change is told afresh.
    FMrecord(design)->dataModel->notifyState &= ~DWORD(TLN_RECORDS_POSTED);
    write(c.change);
    if (HasFatalFailure()) return;
    // The change leaves the design's table to be read again at its next read: by a field of the
    // form first, as the table window's change makes the forms over it read their records again,
    // or by the first field of a page composed (the header of group B on page 2, when the pages
    // are gone to in turn). Its cursor stands on the first order (group A), the record a field
    // reading the table itself would show: a header read so would say A above B's orders.
    TableLink* master = FMrecord(design)->dataModel;
    EXPECT_TRUE(master->openState & TLS_RECORDS_PENDING);
    if (readFirst) {
      char customer[16] = {};
      std::uint32_t flags = 0;
      FMfieldGet(master, 1, nullptr, customer, &flags);
    }
    // The last page first, as the preview's Last page button asks for it, or the next pages in
    // turn: each page as it is first composed, then every page again.
    if (lastFirst) {
      ASSERT_EQ(0, RMgotoPage(page, -1, 0));
      std::vector<std::string> last;
      shownPage(page, &last);
      EXPECT_EQ(lastAtStart, last);
    }
    EXPECT_EQ(atStart, pages(page));
    RMmodeChange(page, 0, 0, nullptr);
    restore();
  }
}

// Printed from the open preview after the change, the report gives the same figures as its pages.
TEST_F(PreviewAfterChanges, PrintingTheOpenPreviewAfterATableChangePrintsItsPages) {
  if (testsupport::RunShell("command -v pdftotext > /dev/null 2>&1").answer != 0)
    GTEST_SKIP() << "poppler-utils is not installed";
  ASSERT_TRUE(usePdfPrinter());
  UIManager* page = previewed();
  ASSERT_TRUE(page);
  write([](hZqeCur c, std::vector<BYTE>& rec) {
    seek(c, rec, 2);
    LONG amount = 223;
    ASSERT_EQ(ZQE_OK, ZqePutField(c, 3, rec.data(), &amount));
    EXPECT_EQ(ZQE_OK, ZqeModifyRecord(c, rec.data(), 1));
  });
  ASSERT_EQ(0, RMgotoPage(page, -1, 0));
  std::vector<std::string> shown;
  for (const std::string& l : pages(page))
    if (l != "--") shown.push_back(l);
  const std::string pdf = hostRoot + "/changed.pdf";
  prnPrinterSetOutput(vrplat::DosPathOf(pdf).c_str());
  PrintOptions o = options(1, true, false);
  ASSERT_EQ(0, RMprintRun(page, &o));
  std::vector<std::string> printed;
  for (std::string l : lines(pdfText(pdf, true))) {
    l.erase(std::remove(l.begin(), l.end(), '\f'), l.end());
    if (!l.empty()) printed.push_back(l);
  }
  EXPECT_EQ(shown, printed);
}
}  // namespace reportchanges_test
