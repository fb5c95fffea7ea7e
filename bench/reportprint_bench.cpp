// A report printed: 100 000 orders (or the count given) in 100 customer groups (a header with
// the customer, a line per order, a footer with the group's Sum and Count, the report's totals),
// composed page by page and printed to the "PDF File" printer, against SQLite's GROUP BY over the
// same table file with cairo writing the same lines, page by page, into a PDF surface. The table
// is made once in a scratch folder; each side runs in processes of its own, alternating
// (peer_run.h): each process runs its side twice and prints its fastest (wall seconds). Prints
// the median and spread of each side and of the ratio (report / SQLite and cairo) by round.
//
// Then, in a preview of the same report, a page back from page 10 and from page 2 000 (or the
// last page) composes one page each: the pages the move composed and its seconds are printed.
//
// With --first, the preview's first page of the report and of the same report without its group
// (a plain report) over 10 000, 100 000 and 1 000 000 orders (or the counts given), beside
// SQLite reading the rows of a page in the same order. A plain report reads its table as it
// goes; a grouped one reads the answer of its summary query, which holds every record in the
// groups' order and is made before the first page.
//
//   reportprint_bench [orders [rounds]]
//   reportprint_bench --first [orders ...]
//   reportprint_bench --run report|peer|back <folder> <orders>: one process of a side
//   reportprint_bench --run first-plain|first-grouped|first-peer <folder> <orders>
#include <cairo-pdf.h>
#include <cairo.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "coresvc/printing.h"
#include "coresvc/tablelink.h"
#include "layoutrt/band.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/reportmode.h"
#include "form_bench.h"
#include "peer_run.h"
#include "report_bench.h"
#include "testsupport/testdesk.h"
#include "testsupport/zqebatch.h"
#include "vrplat/hostpath.h"
#include "win32/winspool.h"
#include "zqe_bench_util.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);
namespace layoutrt {
// The data model's tables answer to the report's record (as a document read from its file).
LRTTESTAPI void FMsetLinkOwner(TableLink* root, FormMgr* owner);
}

namespace {
using benchzqe::Check;
using benchzqe::Fld;
using benchzqe::Now;
using namespace layoutrt;

constexpr long kPerGroup = 1000;
// Order i: Id i, Customer (i - 1) / 1000, Amount (i * 7919) % 100003.
long customerOf(long i) { return (i - 1) / kPerGroup; }
long amountOf(long i) { return long((long long)i * 7919 % 100003); }

long positive(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end != text && *end == 0 && v > 0 ? v : 0;
}

bool fill(hZqeDb db, long n) {
  const std::vector<ZqeFieldDesc> fields = {Fld("Id", ZQE_FLD_LONG), Fld("Customer", ZQE_FLD_LONG),
                                            Fld("Amount", ZQE_FLD_LONG)};
  return Check(testsupport::MakeZqeBatchTable(db, "ORDERS", fields, true, LONG(n),
                                              [](hZqeCur c, BYTE* rec, LONG i) {
                                                LONG customer = LONG(customerOf(i)), amount = LONG(amountOf(i));
                                                ZqeResult r = ZqePutField(c, 1, rec, &i);
                                                if (!r) r = ZqePutField(c, 2, rec, &customer);
                                                if (!r) r = ZqePutField(c, 3, rec, &amount);
                                                return r;
                                              }),
               "fill");
}

using Desk = reportbench::Desk;

void addField(UIObject* band, TableLink* link, std::uint16_t number, std::uint16_t type, std::int32_t left,
              std::uint32_t summary) {
  UIObject* field = CreateObjectOfClass(0, FindUIClassInfo("Field"));
  UICinsertChild(band, field, 1, nullptr, 0);
  LongRect r{left, 0, left + 2500, 220};
  UIop<UICsetChildBoundsOp>(band, kSlotSetChildBounds)(band, field, &r);
  auto* f = static_cast<FormField*>(field);
  f->binding.kind = kFBTable;
  f->binding.tableLink = link;
  f->binding.fieldNumber = number;
  f->binding.valueType = type;
  f->binding.summaryOp = summary;
}

// The report: grouped by customer, the customer in the group header, each order's id and amount,
// the group's Sum and Count of the amounts in its footer, the report's in the report footer.
// Plain, it has no group: the orders and the report's totals.
UIManager* makeReport(Desk& desk, const std::string& folder, bool grouped = true) {
  auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
  if (!d) return nullptr;
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = desk.session;
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->owner = desk.desk.window();
  FormMgr* f = FMrecord(d);
  f->dataModel = FMcreateTableLink(desk.session, (vrplat::DosPathOf(folder) + "\\ORDERS").c_str());
  if (!f->dataModel) return nullptr;
  f->dataModel->linkOptions |= 0x0001;
  FMsetLinkOwner(f->dataModel, f);
  if (FMopenAllTables(d) || RMdesignMode(d)) return nullptr;
  // The bands are laid out as they print: without the design window's label strips.
  if (f->documentFlags & kFMDocBandLabels) ToggleBandLables(d);
  ReportBand* group = grouped ? RMcreateBand(d) : nullptr;
  if (grouped && (!group || BandSetGroupField(group, f->dataModel, 2))) return nullptr;
  ReportBand* groupFooter = group ? FMasBand(group->partnerBand) : nullptr;
  ReportBand* record = FMrecordBand(d);
  ReportBand* reportFooter = nullptr;
  for (UIObject* o = d->first; o; o = o->next)
    if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandReport && !(b->bandFlags & kBandHeader)) reportFooter = b;
  if ((grouped && !groupFooter) || !record || !reportFooter) return nullptr;
  if (group) group->height = groupFooter->height = 300;
  reportFooter->height = 300;
  record->height = 240;
  BandRelayout(d);
  if (group) {
    addField(group, f->dataModel, 2, kFTLong, 0, 0);
    addField(groupFooter, f->dataModel, 3, kFTNumber, 4000, kFBSum);
    addField(groupFooter, f->dataModel, 3, kFTNumber, 7000, kFBCount);
  }
  addField(record, f->dataModel, 1, kFTLong, 1000, 0);
  addField(record, f->dataModel, 3, kFTLong, 4000, 0);
  addField(reportFooter, f->dataModel, 3, kFTNumber, 4000, kFBSum);
  addField(reportFooter, f->dataModel, 3, kFTNumber, 7000, kFBCount);
  return d;
}

int runReport(const std::string& folder, long n) {
  Desk desk(folder, true);
  if (!desk.ok) {
    std::fprintf(stderr, "no PDF printer\n");
    return 1;
  }
  UIManager* d = makeReport(desk, folder);
  if (!d) {
    std::fprintf(stderr, "the report could not be made\n");
    return 1;
  }
  const std::string pdf = folder + "/report.pdf";
  prnPrinterSetOutput(vrplat::DosPathOf(pdf).c_str());
  double best = 1e9;
  int rc = 0;
  for (int round = 0; !rc && round < 2; ++round) {
    const double t0 = Now();
    rc = RMmodeChange(d, 1, 0, nullptr);
    best = std::min(best, Now() - t0);
  }
  UIOdestroy(d);
  if (rc) {
    std::fprintf(stderr, "the print run answered %d\n", rc);
    return 1;
  }
  std::printf("%.6f %ld\n", best, n);
  return 0;
}

// The peer: SQLite's GROUP BY of the groups' sums and counts and the orders in order, written
// as the same lines into a PDF surface, a page every as many lines as a report page holds.
bool peerOnce(const std::string& folder, long n) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2((folder + "/ORDERS.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  sqlite3_stmt* groups = nullptr;
  sqlite3_stmt* orders = nullptr;
  ok = ok && sqlite3_prepare_v2(db,
                                "SELECT \"Customer\", SUM(\"Amount\"), COUNT(\"Amount\") FROM records GROUP BY "
                                "\"Customer\" ORDER BY \"Customer\"",
                                -1, &groups, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_prepare_v2(db, "SELECT \"Id\", \"Amount\" FROM records ORDER BY \"Customer\", \"Id\"", -1, &orders,
                                nullptr) == SQLITE_OK;
  cairo_surface_t* surface = cairo_pdf_surface_create((folder + "/peer.pdf").c_str(), 612, 792);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 10);
  const double top = 36, bottom = 756, step = 12;
  double y = top;
  long seen = 0;
  double total = 0, count = 0;
  char line[96];
  auto show = [&](double x, const char* text) {
    if (y + step > bottom) {
      cairo_show_page(cr);
      y = top;
    }
    cairo_move_to(cr, x, y + 10);
    cairo_show_text(cr, text);
  };
  while (ok && sqlite3_step(groups) == SQLITE_ROW) {
    std::snprintf(line, sizeof line, "%lld", (long long)sqlite3_column_int64(groups, 0));
    show(36, line);
    y += step;
    const long members = long(sqlite3_column_int64(groups, 2));
    for (long i = 0; i < members && sqlite3_step(orders) == SQLITE_ROW; ++i, ++seen) {
      std::snprintf(line, sizeof line, "%lld", (long long)sqlite3_column_int64(orders, 0));
      show(86, line);
      std::snprintf(line, sizeof line, "%lld", (long long)sqlite3_column_int64(orders, 1));
      show(236, line);
      y += step;
    }
    std::snprintf(line, sizeof line, "%.2f", sqlite3_column_double(groups, 1));
    show(236, line);
    std::snprintf(line, sizeof line, "%.2f", double(members));
    show(386, line);
    y += step;
    total += sqlite3_column_double(groups, 1);
    count += double(members);
  }
  std::snprintf(line, sizeof line, "%.2f", total);
  show(236, line);
  std::snprintf(line, sizeof line, "%.2f", count);
  show(386, line);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  sqlite3_finalize(groups);
  sqlite3_finalize(orders);
  sqlite3_close(db);
  return ok && seen == n;
}

int runPeer(const std::string& folder, long n) {
  return formbench::PrintFastestOfTwo([&] { return peerOnce(folder, n); }, n,
                                      "the peer could not read " + folder + "/ORDERS.DB or write its PDF");
}

// A page back in the preview from page 10 and from page 2 000 (or the last): the pages each
// move composed and its seconds.
int runBack(const std::string& folder, long n) {
  Desk desk(folder, true);
  UIManager* d = desk.ok ? makeReport(desk, folder) : nullptr;
  if (!d || RMmodeChange(d, 2, 0, nullptr)) {
    std::fprintf(stderr, "the preview could not be started\n");
    return 1;
  }
  UIManager* page = RMpageDocument(d);
  RMpageComposer& composer = *RMrunDataOf(page)->composer;
  int rc = RMgotoPage(page, -1, 0);
  const std::int32_t last = composer.pageCount();
  std::printf("%ld orders, %d pages\n", n, int(last));
  for (std::int32_t from : {std::int32_t(10), std::int32_t(2000)}) {
    const std::int32_t at = std::min(from, last) - 1;
    if (rc || at < 1) break;
    rc = RMgotoPage(page, at, 0);
    const std::int32_t before = composer.composedPages();
    const double t0 = Now();
    if (!rc) rc = RMgotoPage(page, -2, 1);
    const double t = Now() - t0;
    std::printf("a page back from page %d: %d page composed, %.6f s\n", int(at + 1),
                int(composer.composedPages() - before), t);
  }
  RMmodeChange(page, 0, 0, nullptr);
  UIOdestroy(d);
  return rc ? 1 : 0;
}
// The preview's first page of the report (grouped or plain): the seconds from the preview's
// start until its first page is composed, the fastest of two.
int runFirst(const std::string& folder, long n, bool grouped) {
  Desk desk(folder, true);
  double best = 1e9;
  for (int round = 0; round < 2; ++round) {
    UIManager* d = desk.ok ? makeReport(desk, folder, grouped) : nullptr;
    if (!d) {
      std::fprintf(stderr, "the report could not be made\n");
      return 1;
    }
    const double t0 = Now();
    const int rc = RMmodeChange(d, 2, 0, nullptr);
    const double t = Now() - t0;
    UIManager* page = rc ? nullptr : RMpageDocument(d);
    const std::int32_t composed = page ? RMrunDataOf(page)->composer->composedPages() : 0;
    if (page) RMmodeChange(page, 0, 0, nullptr);
    UIOdestroy(d);
    if (rc || composed < 1) {
      std::fprintf(stderr, "the preview could not be started (%d)\n", rc);
      return 1;
    }
    best = std::min(best, t);
  }
  std::printf("%.6f %ld\n", best, n);
  return 0;
}

// The anchor of the first page: SQLite reading the rows of a page (the report's page holds
// about 60 orders) in the order the report prints them, the fastest of two.
int runFirstPeer(const std::string& folder, long n) {
  return formbench::PrintFastestOfTwo(
      [&] {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open_v2((folder + "/ORDERS.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
        sqlite3_stmt* rows = nullptr;
        ok = ok && sqlite3_prepare_v2(db, "SELECT \"Id\", \"Amount\" FROM records ORDER BY \"Id\" LIMIT 60", -1,
                                      &rows, nullptr) == SQLITE_OK;
        long seen = 0;
        while (ok && sqlite3_step(rows) == SQLITE_ROW) ++seen;
        sqlite3_finalize(rows);
        sqlite3_close(db);
        return ok && seen == std::min(n, 60L);
      },
      n, "the peer could not read " + folder + "/ORDERS.DB");
}

// Each count's first pages, plain and grouped, each beside the anchor, in processes of their own.
int firstPages(const std::vector<long>& counts) {
  int rc = 0;
  std::printf("the preview's first page, plain and grouped, beside SQLite reading a page's rows (the fastest of two "
              "a process, wall seconds; aim: the plain report's within 30 ms at every count; a grouped report "
              "reads its summary query's answer, made whole before its first page)\n");
  for (long n : counts) {
    formbench::Start start;
    if (!formbench::StartForms("reportfirstbench", start)) return 1;
    const bool filled = fill(start.db, n);
    const std::string folder = start.dir;
    ZqeCloseDatabase(&start.db);
    const std::string self = benchpeer::selfPath(), count = std::to_string(n);
    if (filled) {
      const benchpeer::Alternation a = benchpeer::alternate({{self, "--run", "first-plain", folder, count},
                                                             {self, "--run", "first-grouped", folder, count},
                                                             {self, "--run", "first-peer", folder, count}},
                                                            3);
      std::printf("%ld orders\n", n);
      benchpeer::printAlternation(a, {"plain report", "grouped report", "SQLite a page"});
      for (int side = 0; side < 3; ++side)
        if (a.times[side].runs != 3) rc = 1;
    } else {
      rc = 1;
    }
    formbench::EndForms(start);
  }
  return rc;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--first") == 0) {
    std::vector<long> counts;
    for (int i = 2; i < argc; ++i) {
      const long n = positive(argv[i]);
      if (n == 0 || n > 10000000) {
        std::fprintf(stderr, "usage: reportprint_bench --first [orders ...] (positive whole numbers)\n");
        return 2;
      }
      counts.push_back(n);
    }
    if (counts.empty()) counts = {10000, 100000, 1000000};
    return firstPages(counts);
  }
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    const long n = argc > 4 ? positive(argv[4]) : 0;
    const std::string side = argc > 2 ? argv[2] : "";
    if (argc != 5 || n == 0 ||
        (side != "report" && side != "peer" && side != "back" && side.rfind("first-", 0) != 0)) {
      std::fprintf(stderr, "usage: reportprint_bench --run report|peer|back|first-plain|first-grouped|first-peer "
                           "<folder> <orders>\n");
      return 2;
    }
    if (side == "first-plain" || side == "first-grouped") return runFirst(argv[3], n, side == "first-grouped");
    if (side == "first-peer") return runFirstPeer(argv[3], n);
    return side == "report" ? runReport(argv[3], n) : side == "peer" ? runPeer(argv[3], n) : runBack(argv[3], n);
  }
  const long n = argc > 1 ? positive(argv[1]) : 100000;
  const long rounds = argc > 2 ? positive(argv[2]) : 5;
  if (argc > 3 || n == 0 || n > 10000000 || rounds == 0) {
    std::fprintf(stderr, "usage: reportprint_bench [orders [rounds]] (positive whole numbers)\n");
    return 2;
  }
  formbench::Start start;
  if (!formbench::StartForms("reportprintbench", start)) return 1;
  const bool filled = fill(start.db, n);
  const std::string folder = start.dir;
  ZqeCloseDatabase(&start.db);
  const std::string self = benchpeer::selfPath(), count = std::to_string(n);
  int rc = filled ? 0 : 1;
  if (filled) {
    const benchpeer::Alternation a = benchpeer::alternate(
        {{self, "--run", "report", folder, count}, {self, "--run", "peer", folder, count}}, int(rounds));
    std::printf("%ld orders in %ld groups composed and printed to a PDF file, %ld alternating rounds (the fastest of "
                "two a process, wall seconds; aim: within 3)\n",
                n, (n + kPerGroup - 1) / kPerGroup, rounds);
    benchpeer::printAlternation(a, {"report print", "SQLite GROUP BY and cairo"});
    if (a.times[0].runs != int(rounds) || a.times[1].runs != int(rounds)) rc = 1;
    std::fflush(stdout);
    const std::string back = self + " --run back '" + folder + "' " + count;
    if (std::system(back.c_str()) != 0) rc = 1;
  }
  formbench::EndForms(start);
  return rc;
}
