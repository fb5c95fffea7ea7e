// A report of one order whose record band holds a table frame of five columns over the order's
// 100 000 lines (or the count given): the frame's rows composed page by page to the report's
// last page and the report written as an RTF file, against SQLite reading the same rows from the
// same table file with a plain writer putting the same cells into an RTF table. The tables are
// made once in a scratch folder; each side runs in processes of its own, alternating
// (peer_run.h): each process runs its side twice and prints its fastest (wall seconds). Prints
// the median and spread of each side and of the ratio (report / SQLite and RTF writer) by round.
//
//   tableframereport_bench [lines [rounds]]
//   tableframereport_bench --run report|peer <folder> <lines>: one process of a side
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
#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "coresvc/tablelink.h"
#include "layoutrt/band.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/reportmode.h"
#include "form_bench.h"
#include "peer_run.h"
#include "report_bench.h"
#include "testsupport/testdesk.h"
#include "vrplat/hostpath.h"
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

// Line i of order 1: Line i, Item "I<i>", Qty i % 97 + 1, Price (i * 7919) % 100003.
long qtyOf(long i) { return i % 97 + 1; }
long priceOf(long i) { return long((long long)i * 7919 % 100003); }

bool fill(hZqeDb db, long n) {
  if (!formbench::MakeKeyedTable(db, "ORDERS", {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 20)}, 1) ||
      !formbench::MakeKeyedTable(db, "LINES",
                                 {Fld("Order", ZQE_FLD_LONG), Fld("Line", ZQE_FLD_LONG), Fld("Item", ZQE_FLD_ALPHA, 20),
                                  Fld("Qty", ZQE_FLD_LONG), Fld("Price", ZQE_FLD_LONG)},
                                 2))
    return false;
  hZqeCur c = 0;
  if (!Check(ZqeOpenTable(db, "ORDERS", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), "open")) return false;
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  ZqeInitRecord(c, rec.data());
  LONG one = 1;
  ZqePutField(c, 1, rec.data(), &one);
  ZqePutField(c, 2, rec.data(), const_cast<char*>("O1"));
  const bool order = Check(ZqeInsertRecord(c, 0, rec.data()), "insert");
  ZqeCloseCursor(&c);
  if (!order || !Check(ZqeOpenTable(db, "LINES", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), "open"))
    return false;
  ZqeGetCursorProps(c, &p);
  rec.assign(p.recBufSize, 0);
  ZqeBeginBatch(c);
  bool ok = true;
  for (LONG i = 1; ok && i <= n; ++i) {
    ZqeInitRecord(c, rec.data());
    char item[24];
    std::snprintf(item, sizeof item, "I%ld", long(i));
    LONG qty = LONG(qtyOf(i)), price = LONG(priceOf(i));
    ZqePutField(c, 1, rec.data(), &one);
    ZqePutField(c, 2, rec.data(), &i);
    ZqePutField(c, 3, rec.data(), item);
    ZqePutField(c, 4, rec.data(), &qty);
    ZqePutField(c, 5, rec.data(), &price);
    ok = Check(ZqeInsertRecord(c, 0, rec.data()), "insert");
  }
  ZqeEndBatch(c);
  ZqeCloseCursor(&c);
  return ok;
}

using Desk = reportbench::Desk;

// The report: one order, its lines its detail; the record band holds only a table frame over
// the lines, one column for each of their five fields, its heading repeated on every page.
UIManager* makeReport(Desk& desk, const std::string& folder) {
  auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
  if (!d) return nullptr;
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = desk.session;
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->owner = desk.desk.window();
  FormMgr* f = FMrecord(d);
  const std::string dos = vrplat::DosPathOf(folder);
  f->dataModel = FMcreateTableLink(desk.session, (dos + "\\ORDERS").c_str());
  TableLink* lines = FMcreateTableLink(desk.session, (dos + "\\LINES").c_str());
  if (!f->dataModel || !lines) return nullptr;
  f->dataModel->linkOptions |= 0x0001;
  FMsetLinkOwner(f->dataModel, f);
  lines->masterFields = static_cast<WORD*>(fastmalloc(sizeof(WORD)));
  lines->detailFields = static_cast<WORD*>(fastmalloc(sizeof(WORD)));
  lines->masterFields[0] = 1;
  lines->detailFields[0] = 1;
  lines->linkFieldCount = 1;
  lines->linkOptions |= TLO_ONE_TO_MANY;
  if (FMaddTableLinkMnk(lines, f->dataModel, f->dataModel, TLO_ONE_TO_MANY)) return nullptr;
  FMsetLinkOwner(lines, f);
  if (FMopenAllTables(d) || RMdesignMode(d)) return nullptr;
  if (f->documentFlags & kFMDocBandLabels) ToggleBandLables(d);
  ReportBand* record = FMrecordBand(d);
  if (!record) return nullptr;
  while (UIObject* c = static_cast<UIContainer*>(static_cast<UIObject*>(record))->first) {
    UICremoveObject(record, c);
    UIOdestroy(c);
  }
  record->height = 1500;
  BandRelayout(d);
  UIObject* frame = CreateObjectOfClass(0, FindUIClassInfo("TableFrame"));
  UICinsertChild(record, frame, 1, nullptr, 0);
  LongRect r{0, 0, 9000, 1500};
  UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, frame, &r);
  FieldBinding fields[5]{};
  const std::uint16_t types[5] = {kFTLong, kFTLong, kFTAlpha, kFTLong, kFTLong};
  for (std::uint16_t k = 0; k < 5; ++k) {
    fields[k].kind = kFBTable;
    fields[k].tableLink = lines;
    fields[k].fieldNumber = std::uint16_t(k + 1);
    fields[k].valueType = types[k];
  }
  auto* t = static_cast<FormTable*>(frame);
  if (FormTableSetFields(t, lines, fields, 5, 1) || !t->rowRecord || !t->header) return nullptr;
  return d;
}

int runReportIn(const std::string& folder, const std::string& own, long n);
int runReport(const std::string& folder, long n) {
  // The folder is the private directory of the process that made it, which holds it while the
  // sides run: this one takes a scratch folder of its own.
  std::string own = "/tmp/tableframereportprivXXXXXX";
  if (!mkdtemp(own.data())) return 1;
  const int rc = runReportIn(folder, own, n);
  (void)std::system(("rm -rf '" + own + "'").c_str());
  return rc;
}

int runReportIn(const std::string& folder, const std::string& own, long n) {
  Desk desk(folder, false, own);
  UIManager* d = desk.ok ? makeReport(desk, folder) : nullptr;
  if (!d) {
    std::fprintf(stderr, "the report could not be made\n");
    return 1;
  }
  const std::string rtf = vrplat::DosPathOf(folder + "/report.rtf");
  double best = 1e9;
  int rc = 0;
  for (int round = 0; !rc && round < 2; ++round) {
    const double t0 = Now();
    // The RTF writer composes every page to the last and writes each.
    rc = RMmodeChange(d, 4, 1, rtf.c_str());
    best = std::min(best, Now() - t0);
  }
  UIOdestroy(d);
  if (rc) {
    std::fprintf(stderr, "the report answered %d\n", rc);
    return 1;
  }
  // The last line's item stands in the file.
  FILE* in = std::fopen((folder + "/report.rtf").c_str(), "rb");
  std::string written;
  if (in) {
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) written.append(buffer, got);
    std::fclose(in);
  }
  if (written.find("I" + std::to_string(n) + "\\") == std::string::npos &&
      written.find("I" + std::to_string(n) + " ") == std::string::npos &&
      written.find("I" + std::to_string(n) + "}") == std::string::npos) {
    std::fprintf(stderr, "the RTF file lacks the last line\n");
    return 1;
  }
  long pages = 0;
  for (std::size_t at = written.find("\\page"); at != std::string::npos; at = written.find("\\page", at + 1)) ++pages;
  std::printf("%.6f %ld %ld\n", best, n, pages);
  return 0;
}

// The peer: SQLite reads the lines in order, and each becomes a row of an RTF table of five
// cells, under a heading row.
bool peerOnce(const std::string& folder, long n) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2((folder + "/LINES.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  sqlite3_stmt* rows = nullptr;
  ok = ok && sqlite3_prepare_v2(db,
                                "SELECT \"Order\", \"Line\", \"Item\", \"Qty\", \"Price\" FROM records WHERE \"Order\" = 1 "
                                "ORDER BY \"Order\", \"Line\"",
                                -1, &rows, nullptr) == SQLITE_OK;
  FILE* out = std::fopen((folder + "/peer.rtf").c_str(), "wb");
  ok = ok && out;
  const char* row = "\\trowd\\trgaph105\\cellx1800\\cellx3600\\cellx5400\\cellx7200\\cellx9000\n";
  if (out) std::fputs("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\n", out);
  if (out) {
    std::fputs(row, out);
    std::fputs("\\intbl Order\\cell Line\\cell Item\\cell Qty\\cell Price\\cell\\row\n", out);
  }
  long seen = 0;
  char line[256];
  while (ok && sqlite3_step(rows) == SQLITE_ROW) {
    std::fputs(row, out);
    std::snprintf(line, sizeof line, "\\intbl %lld\\cell %lld\\cell %s\\cell %lld\\cell %lld\\cell\\row\n",
                  (long long)sqlite3_column_int64(rows, 0), (long long)sqlite3_column_int64(rows, 1),
                  reinterpret_cast<const char*>(sqlite3_column_text(rows, 2)),
                  (long long)sqlite3_column_int64(rows, 3), (long long)sqlite3_column_int64(rows, 4));
    std::fputs(line, out);
    ++seen;
  }
  if (out) {
    std::fputs("}\n", out);
    ok = std::fclose(out) == 0 && ok;
  }
  sqlite3_finalize(rows);
  sqlite3_close(db);
  return ok && seen == n;
}

int runPeer(const std::string& folder, long n) {
  return formbench::PrintFastestOfTwo([&] { return peerOnce(folder, n); }, n,
                                      "the peer could not read " + folder + "/LINES.DB or write its RTF");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    const long n = argc > 4 ? formbench::Positive(argv[4]) : 0;
    const std::string side = argc > 2 ? argv[2] : "";
    if (argc != 5 || n == 0 || (side != "report" && side != "peer")) {
      std::fprintf(stderr, "usage: tableframereport_bench --run report|peer <folder> <lines>\n");
      return 2;
    }
    return side == "report" ? runReport(argv[3], n) : runPeer(argv[3], n);
  }
  const long n = argc > 1 ? formbench::Positive(argv[1]) : 100000;
  const long rounds = argc > 2 ? formbench::Positive(argv[2]) : 5;
  if (argc > 3 || n == 0 || n > 10000000 || rounds == 0) {
    std::fprintf(stderr, "usage: tableframereport_bench [lines [rounds]] (positive whole numbers)\n");
    return 2;
  }
  const char* sides[2] = {"report", "peer"};
  const char* labels[2] = {"table frame report", "SQLite and an RTF table writer"};
  char title[256];
  std::snprintf(title, sizeof title,
                "a table frame of 5 columns over %ld lines composed to the last page and written as RTF, %ld "
                "alternating rounds (the fastest of two a process, wall seconds; aim: within 4)",
                n, rounds);
  return formbench::AlternateSides("tableframereportbench", fill, n, rounds, sides, labels, title);
}

