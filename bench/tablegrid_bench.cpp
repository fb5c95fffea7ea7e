// The table view over tables of 10 000, 100 000 and 1 000 000 records: the time to open a view
// (bind the table and lay out the first window of rows) and the time of a page down, 1 000 page
// downs from the first record, beside SQLite reading the same pages by key from the same table
// file (the engine keeps a native table as an SQLite file whose "records" table holds the
// fields). The view reads only the rows it shows, so both figures stay flat as the table grows.
// A table shorter than 1 000 pages is paged from its first record again after its last.
// The ratio is the view's time per page over SQLite's.
//
//   tablegrid_bench [largest [pages]]
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "tablegrid/tablegrid.h"
#include "testsupport/testdesk.h"
#include "testsupport/zqebatch.h"
#include "testsupport/zqetables.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }


}  // namespace

int main(int argc, char** argv) {
  long largest = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int kPages = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 1000;
  char pattern[] = "/tmp/vrtgbenchXXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string host = pattern;
  std::string dos = vrplat::DosPathOf(host);
  vrtest::TestDesktop desk;
  APinit(desk.window());
  VNMSession* session = nullptr;
  if (VNMinit(&session, desk.window(), nullptr, dos.c_str(), dos.c_str()) != 0) return 1;
  desk.setSession(session);
  desk.setWorkingDir(dos);
  desk.setPrivateDir(dos);
  hZqeDb db = 0;
  if (ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) != ZQE_OK) return 1;
  // The view's class, also where the linker drops a library whose symbols nothing names.
  if (!RegisterTableViewWindowClasses()) return 1;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "TGBENCHPARENT";
  RegisterClassA(&wc);
  HWND parent = CreateWindowExA(0, "TGBENCHPARENT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                                nullptr, nullptr, nullptr);
  std::printf("%-10s %12s %14s %14s %8s\n", "records", "open ms", "view us/page", "sqlite us/page", "ratio");
  for (long n = 10000; n <= largest; n *= 10) {
    std::string name = "T" + std::to_string(n) + ".DB";
    using testsupport::ZqeField;
    ZqeResult made = testsupport::MakeZqeBatchTable(db, name.c_str(),
                                                    {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                                    true, n, [](hZqeCur c, BYTE* rec, LONG i) {
                                                      char text[24];
                                                      std::snprintf(text, sizeof text, "Name %ld", long(i));
                                                      ZqeResult r = ZqePutField(c, 1, rec, &i);
                                                      return r ? r : ZqePutField(c, 2, rec, text);
                                                    });
    if (made != ZQE_OK) {
      std::fprintf(stderr, "table of %ld: %u\n", n, unsigned(made));
      return 1;
    }
    std::string path = dos + "\\" + name;
    HWND view = CreateWindowExA(0, TABLEGRID_CLASS, "", WS_CHILD | WS_VISIBLE | TV_STYLE_FORM, 0, 0, 800, 400, parent,
                                nullptr, nullptr, nullptr);
    if (!view) {
      std::fprintf(stderr, "no table view window\n");
      return 1;
    }
    TableViewBind bind{};
    bind.tableName = path.c_str();
    double t0 = Now();
    if (SendMessageA(view, TVM_BIND, (WPARAM)desk.window(), (LPARAM)&bind) != 0) return 1;
    UpdateWindow(view);
    double opened = Now() - t0;
    LONG rows = 0;
    SendMessageA(view, TVM_GET_ROW_COUNT, 0, (LPARAM)&rows);
    // Pages that move; at the end of a small table the view goes back to the first record
    // (not timed), so every table is paged the same 1 000 times.
    double spent = 0;
    for (int i = 0; i < kPages; ++i) {
      t0 = Now();
      LRESULT r = SendMessageA(view, TVM_PAGE_DOWN, 0, 0);
      double took = Now() - t0;
      if (r == 0) {
        spent += took;
      } else {
        SendMessageA(view, TVM_FIRST_RECORD, 0, 0);
        --i;
      }
    }
    double viewPage = spent / kPages;
    DestroyWindow(view);
    // SQLite: the same pages, each the next rows by key after the last one read.
    sqlite3* s = nullptr;
    sqlite3_open_v2((host + "/" + name).c_str(), &s, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(s, "SELECT \"Id\", \"Name\" FROM records WHERE \"Id\" >= ?1 ORDER BY \"Id\" LIMIT ?2", -1, &q,
                       nullptr);
    long key = 1, sink = 0;
    t0 = Now();
    for (int i = 0; i < kPages; ++i) {
      sqlite3_bind_int64(q, 1, key);
      sqlite3_bind_int(q, 2, int(rows));
      while (sqlite3_step(q) == SQLITE_ROW) sink += sqlite3_column_int(q, 0) + sqlite3_column_bytes(q, 1);
      sqlite3_reset(q);
      key += rows > 1 ? rows - 1 : 1;
      if (key > n) key = 1;
    }
    double sqlPage = (Now() - t0) / kPages;
    sqlite3_finalize(q);
    sqlite3_close(s);
    std::printf("%-10ld %12.2f %14.1f %14.1f %8.1f%s\n", n, opened * 1e3, viewPage * 1e6, sqlPage * 1e6,
                viewPage / sqlPage, sink ? "" : " ");
    std::fflush(stdout);
  }
  DestroyWindow(parent);
  ZqeCloseDatabase(&db);
  VNMexit(session);
  APfini(desk.window());
  (void)system(("rm -rf '" + host + "'").c_str());
  return 0;
}
