// The table view over tables of 10 000, 100 000 and 1 000 000 records: the time to open a view
// (bind the table and lay out the first window of rows) and the time of a page down, 1 000 page
// downs from the first record, beside SQLite reading the same pages by key from the same table
// file (the engine keeps a native table as an SQLite file whose "records" table holds the
// fields), and beside the same reads with cairo drawing each page's cells (the record number,
// the Id and the Name of each row: the cell filled, its grid lines and its text, without
// antialiasing, as the view draws them) on an image surface of the view's size (aim: a page
// down within 2 times that). The view reads only the rows it shows, so the figures stay flat
// as the table grows. A table shorter than 1 000 pages is paged from its first record again
// after its last.
//
// The tables are made once in a scratch folder, and each view opened there once (that open is
// the open figure, which has no peer). The pages are then timed by the alternating-process
// method (peer_run.h): for each table the view's pages and SQLite's pages run in processes of
// their own, in turn, `rounds` times; each process prints the seconds of its 1 000 pages. The
// ratio is the view's time over SQLite's in the same round.
//
// The jump to the end is timed the same way: the view's last record (its window of rows, the
// status line's "Record N of M"), each jump after a jump back to the first record (not timed),
// against SQLite reading the last page of rows by key. Its aim: at 1 000 000 records within
// 2 ms and within 1.5 times the time at 10 000.
//
// Memo cells: 1 000 page downs, each painted, over 10 000 records with two formatted-memo
// columns shown in full (each cell's memo read and laid out with its fonts and colours),
// against the same records with the same texts in two alpha columns, alternating in the same
// run. Its aim: at most 3 times the alpha columns' time.
//
//   tablegrid_bench [largest [pages [rounds]]]
//   tablegrid_bench --run view <folder> <records> <pages>            one process of the view
//   tablegrid_bench --run sqlite <folder> <records> <pages> <rows>   one process of SQLite
//   tablegrid_bench --run cairo <folder> <records> <pages> <rows>    SQLite's pages drawn by cairo
//   tablegrid_bench --run view-end <folder> <records> <jumps>        the view's jumps to the end
//   tablegrid_bench --run sqlite-end <folder> <records> <jumps> <rows>  SQLite's last pages
//   tablegrid_bench --run painted <folder> <memo|alpha> <pages>      painted pages of the memo tables
#include <cairo.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fonts.h"
#include "objsvc/props.h"
#include "richtext/richtext.h"
#include "peer_run.h"
#include "tablegrid/tablegrid.h"
#include "testsupport/testdesk.h"
#include "testsupport/zqebatch.h"
#include "testsupport/zqetables.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"

// The Text library's start (memos are its stores).
int txtInit(int startCount);

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::string TableName(long n) {
  std::string name = "T";
  name += std::to_string(n);
  return name + ".DB";
}

// A whole number in [least, most] from an argument, or false with a message.
bool Whole(const char* text, long least, long most, const char* what, long* out) {
  return benchpeer::wholeArgument("tablegrid_bench", text, least, most, what, out);
}

// The test desktop with a session and the engine's database in a folder, and a parent window
// for the views.
struct Desk {
  vrtest::TestDesktop desk;
  VNMSession* session = nullptr;
  hZqeDb db = 0;
  HWND parent = nullptr;
  std::string dos;
  bool ok = false;

  explicit Desk(const std::string& host) : dos(vrplat::DosPathOf(host)) {
    APinit(desk.window());
    if (VNMinit(&session, desk.window(), nullptr, dos.c_str(), dos.c_str()) != 0) return;
    desk.setSession(session);
    desk.setWorkingDir(dos);
    desk.setPrivateDir(dos);
    if (ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) != ZQE_OK) return;
    // The view's class, also where the linker drops a library whose symbols nothing names.
    if (!RegisterTableViewWindowClasses()) return;
    static const bool text = fonInitFonts(nullptr) == 0 && txtInit(0) == 0;
    if (!text) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "TGBENCHPARENT";
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "TGBENCHPARENT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                             nullptr, nullptr, nullptr);
    ok = parent != nullptr;
  }
  ~Desk() {
    if (parent) DestroyWindow(parent);
    if (db) ZqeCloseDatabase(&db);
    if (session) VNMexit(session);
    APfini(desk.window());
  }

  // A view bound to the table, laid out and painted; null (with a message) if it fails.
  HWND open(long n) { return openFile(TableName(n)); }
  HWND openFile(const std::string& table) {
    HWND view = CreateWindowExA(0, TABLEGRID_CLASS, "", WS_CHILD | WS_VISIBLE | TV_STYLE_FORM, 0, 0, 800, 400, parent,
                                nullptr, nullptr, nullptr);
    if (!view) {
      std::fprintf(stderr, "no table view window\n");
      return nullptr;
    }
    const std::string path = dos + "\\" + table;
    TableViewBind bind{};
    bind.tableName = path.c_str();
    if (SendMessageA(view, TVM_BIND, (WPARAM)desk.window(), (LPARAM)&bind) != 0) {
      std::fprintf(stderr, "the view could not open %s\n", path.c_str());
      DestroyWindow(view);
      return nullptr;
    }
    UpdateWindow(view);
    return view;
  }
};

// The seconds of page downs in a view (each painted at once when asked); at the end of the
// table the view goes back to its first record (not timed) and the page is done again.
double PageDowns(HWND view, long pages, bool paint) {
  double spent = 0;
  for (long i = 0; i < pages; ++i) {
    const double t0 = Now();
    const LRESULT r = SendMessageA(view, TVM_PAGE_DOWN, 0, 0);
    if (paint) UpdateWindow(view);
    const double took = Now() - t0;
    if (r == 0) {
      spent += took;
    } else {
      SendMessageA(view, TVM_FIRST_RECORD, 0, 0);
      if (paint) UpdateWindow(view);
      --i;
    }
  }
  return spent;
}

// One process of the view: a view opened on the table (not timed), then the pages; prints
// their seconds. At the end of a small table the view goes back to the first record (not
// timed), so every table is paged the same number of times.
int RunView(const std::string& host, long n, long pages) {
  Desk desk(host);
  if (!desk.ok) {
    std::fprintf(stderr, "tablegrid_bench: the desktop could not be started\n");
    return 1;
  }
  HWND view = desk.open(n);
  if (!view) return 1;
  const double spent = PageDowns(view, pages, false);
  DestroyWindow(view);
  std::printf("%.9f\n", spent);
  return 0;
}

// The table file of n records opened for reading with a statement prepared on it; null (with a
// message, nothing left open) if either fails.
sqlite3_stmt* OpenRead(const std::string& host, long n, const char* sql, sqlite3** s) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_open_v2((host + "/" + TableName(n)).c_str(), s, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(*s, sql, -1, &q, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "tablegrid_bench: %s\n", sqlite3_errmsg(*s));
    sqlite3_close(*s);
    return nullptr;
  }
  return q;
}

// One process of the view's jumps to the end: each from the first record (not timed); prints
// their seconds.
int RunViewEnd(const std::string& host, long n, long jumps) {
  Desk desk(host);
  if (!desk.ok) {
    std::fprintf(stderr, "tablegrid_bench: the desktop could not be started\n");
    return 1;
  }
  HWND view = desk.open(n);
  if (!view) return 1;
  double spent = 0;
  for (long i = 0; i < jumps; ++i) {
    SendMessageA(view, TVM_FIRST_RECORD, 0, 0);
    const double t0 = Now();
    const LRESULT r = SendMessageA(view, TVM_LAST_RECORD, 0, 0);
    spent += Now() - t0;
    if (r != 0) {
      std::fprintf(stderr, "tablegrid_bench: the jump to the end answered %ld\n", long(r));
      DestroyWindow(view);
      return 1;
    }
  }
  DWORD number = 0;
  SendMessageA(view, TVM_GET_SEQ_NO, 0, (LPARAM)&number);
  DestroyWindow(view);
  if (long(number) != n) {
    std::fprintf(stderr, "tablegrid_bench: the last record is number %lu, not %ld\n", (unsigned long)number, n);
    return 1;
  }
  std::printf("%.9f\n", spent);
  return 0;
}

// One process of SQLite's last pages: the last rows by key, from the end; prints their seconds.
int RunSqliteEnd(const std::string& host, long n, long jumps, long rows) {
  sqlite3* s = nullptr;
  sqlite3_stmt* q = OpenRead(host, n, "SELECT \"Id\", \"Name\" FROM records ORDER BY \"Id\" DESC LIMIT ?1", &s);
  if (!q) return 1;
  long sink = 0;
  const double t0 = Now();
  for (long i = 0; i < jumps; ++i) {
    sqlite3_bind_int(q, 1, int(rows));
    while (sqlite3_step(q) == SQLITE_ROW) sink += sqlite3_column_int(q, 0) + sqlite3_column_bytes(q, 1);
    sqlite3_reset(q);
  }
  const double spent = Now() - t0;
  sqlite3_finalize(q);
  sqlite3_close(s);
  std::printf("%.9f %ld\n", spent, sink);
  return 0;
}

// One process of SQLite: the same pages, each the next rows by key after the last one read;
// prints their seconds.
int RunSqlite(const std::string& host, long n, long pages, long rows) {
  sqlite3* s = nullptr;
  sqlite3_stmt* q =
      OpenRead(host, n, "SELECT \"Id\", \"Name\" FROM records WHERE \"Id\" >= ?1 ORDER BY \"Id\" LIMIT ?2", &s);
  if (!q) return 1;
  long key = 1, sink = 0;
  const double t0 = Now();
  for (long i = 0; i < pages; ++i) {
    sqlite3_bind_int64(q, 1, key);
    sqlite3_bind_int(q, 2, int(rows));
    while (sqlite3_step(q) == SQLITE_ROW) sink += sqlite3_column_int(q, 0) + sqlite3_column_bytes(q, 1);
    sqlite3_reset(q);
    key += rows > 1 ? rows - 1 : 1;
    if (key > n) key = 1;
  }
  const double spent = Now() - t0;
  sqlite3_finalize(q);
  sqlite3_close(s);
  std::printf("%.9f %ld\n", spent, sink);
  return 0;
}

// One process of cairo: the same pages read as RunSqlite reads them, each drawn as the view's
// cells on an image surface of the view's size; prints their seconds.
int RunCairo(const std::string& host, long n, long pages, long rows) {
  sqlite3* s = nullptr;
  sqlite3_stmt* q =
      OpenRead(host, n, "SELECT \"Id\", \"Name\" FROM records WHERE \"Id\" >= ?1 ORDER BY \"Id\" LIMIT ?2", &s);
  if (!q) return 1;
  const int kWidth = 800, kHeight = 400, kRow = 16, kHeading = 21;
  const int columns[] = {0, 60, 160, 340};  // left edges, and the last right edge
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  cairo_set_line_width(cr, 1);
  long key = 1, sink = 0;
  char text[32];
  const double t0 = Now();
  for (long i = 0; i < pages; ++i) {
    sqlite3_bind_int64(q, 1, key);
    sqlite3_bind_int(q, 2, int(rows));
    int row = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
      const long id = sqlite3_column_int(q, 0);
      const char* name = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
      sink += id;
      const int top = kHeading + row * kRow;
      for (int c = 0; c < 3; ++c) {
        const int left = columns[c], right = columns[c + 1];
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, left, top, right - left, kRow);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_move_to(cr, right - 0.5, top);
        cairo_line_to(cr, right - 0.5, top + kRow);
        cairo_move_to(cr, left, top + kRow - 0.5);
        cairo_line_to(cr, right, top + kRow - 0.5);
        cairo_stroke(cr);
        if (c == 0)
          std::snprintf(text, sizeof text, "%ld", key + row);
        else if (c == 1)
          std::snprintf(text, sizeof text, "%ld", id);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, left + 2, top + 12);
        cairo_show_text(cr, c == 2 ? name : text);
      }
      ++row;
    }
    sqlite3_reset(q);
    cairo_surface_flush(surface);
    key += rows > 1 ? rows - 1 : 1;
    if (key > n) key = 1;
  }
  const double spent = Now() - t0;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  sqlite3_finalize(q);
  sqlite3_close(s);
  std::printf("%.9f %ld\n", spent, sink);
  return 0;
}

// The memo tables: 10 000 records of Id, Name and two texts, as formatted memos (a bold red
// word in each) or as alpha fields of the same characters.
constexpr long kMemoRecords = 10000;
const char* MemoTable(bool memo) { return memo ? "MEMOS.DB" : "ALPHAS.DB"; }

std::string MemoText(long i) { return "Record " + std::to_string(i) + " has a bold word in it"; }

// A formatted memo of the text, "bold" red and bold, as the field keeps it.
std::string FormattedBytes(const std::string& text) {
  const PRmemoCalls* calls = PRmemoCallsOf();
  RichTextStore* s = nullptr;
  if (!calls || calls->load(nullptr, 8, 0, 0, &s, nullptr) != 0) return std::string();
  esInsertText(s, text.data(), int32_t(text.size()), 0);
  const std::size_t at = text.find("bold");
  esMoveCaretTo(s, 0, int32_t(at));
  esMoveCaretTo(s, 1, int32_t(at + 4));
  esSetFont(s, fonPutAttributes(esFontAt(s, 0), FONATTR_BOLD | FONATTR_ADD), 0);
  esSetColour(s, RGB(200, 0, 0));
  BIOSTRUCT* st = nullptr;
  BIOMEMSOURCE src{nullptr};
  bioOpen(0, &src, &st, BIO_WRITE | BIO_SRC_MEMORY);
  calls->save(s, st, 8, 0, nullptr);
  const LONG size = bioGetPosition(st);
  HGLOBAL memory = nullptr;
  bioClose(st, &memory);
  std::string out(std::size_t(size), '\0');
  if (memory) {
    std::memcpy(out.data(), GlobalLock(memory), std::size_t(size));
    GlobalUnlock(memory);
    GlobalFree(memory);
  }
  calls->close(s);
  return out;
}

bool MakeMemoTables(Desk& desk) {
  using testsupport::ZqeField;
  for (bool memo : {true, false}) {
    const ZqeFieldDesc text = memo ? ZqeField("A", ZQE_FLD_BLOB, 0, 24) : ZqeField("A", ZQE_FLD_ALPHA, 40);
    ZqeFieldDesc second = text;
    std::strcpy(second.name, "B");
    const ZqeResult made = testsupport::MakeZqeBatchTable(
        desk.db, MemoTable(memo), {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20), text, second},
        true, kMemoRecords, [memo](hZqeCur c, BYTE* rec, LONG i) {
          ZqeResult r = ZqePutField(c, 1, rec, &i);
          const std::string t = MemoText(i), name = "Name " + std::to_string(i);
          if (!r) r = ZqePutField(c, 2, rec, const_cast<char*>(name.c_str()));
          for (WORD f = 3; !r && f <= 4; ++f) {
            if (!memo) {
              r = ZqePutField(c, f, rec, const_cast<char*>(t.c_str()));
              continue;
            }
            const std::string bytes = FormattedBytes(t);
            r = ZqeOpenBlob(c, rec, f, ZQE_BLOB_READWRITE);
            if (!r) r = ZqePutBlob(c, rec, f, 0, DWORD(bytes.size()), bytes.data());
          }
          return r;
        });
    if (made != ZQE_OK) {
      std::fprintf(stderr, "tablegrid_bench: the %s table: %u\n", memo ? "memo" : "alpha", unsigned(made));
      return false;
    }
  }
  return true;
}

// One process of painted pages over a memo table: the text columns shown in full, each page
// down painted at once; prints the seconds.
int RunPainted(const std::string& host, bool memo, long pages) {
  Desk desk(host);
  if (!desk.ok) {
    std::fprintf(stderr, "tablegrid_bench: the desktop could not be started\n");
    return 1;
  }
  HWND view = desk.openFile(MemoTable(memo));
  if (!view) return 1;
  // Every column as wide in both tables; the memo columns shown in full.
  SendMessageA(view, TVM_SET_WIDTH, WPARAM(-1), MAKELPARAM(240, 0));
  if (memo && TVSetCompleteDisplay(view, -1, TRUE) != 0) {
    std::fprintf(stderr, "tablegrid_bench: the memo columns do not show their memos in full\n");
    return 1;
  }
  UpdateWindow(view);
  const double spent = PageDowns(view, pages, true);
  DestroyWindow(view);
  std::printf("%.9f\n", spent);
  return 0;
}

// Makes the tables in the folder and opens a view on each once: the open times and the rows a
// page shows, per table.
bool Setup(const std::string& host, long largest, std::vector<double>* opens, std::vector<LONG>* rows) {
  Desk desk(host);
  if (!desk.ok) {
    std::fprintf(stderr, "tablegrid_bench: the desktop could not be started\n");
    return false;
  }
  if (!MakeMemoTables(desk)) return false;
  for (long n = 10000; n <= largest; n *= 10) {
    using testsupport::ZqeField;
    ZqeResult made = testsupport::MakeZqeBatchTable(desk.db, TableName(n).c_str(),
                                                    {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                                    true, n, [](hZqeCur c, BYTE* rec, LONG i) {
                                                      char text[24];
                                                      std::snprintf(text, sizeof text, "Name %ld", long(i));
                                                      ZqeResult r = ZqePutField(c, 1, rec, &i);
                                                      return r ? r : ZqePutField(c, 2, rec, text);
                                                    });
    if (made != ZQE_OK) {
      std::fprintf(stderr, "table of %ld: %u\n", n, unsigned(made));
      return false;
    }
    const double t0 = Now();
    HWND view = desk.open(n);
    const double opened = Now() - t0;
    if (!view) return false;
    LONG shown = 0;
    SendMessageA(view, TVM_GET_ROW_COUNT, 0, (LPARAM)&shown);
    DestroyWindow(view);
    opens->push_back(opened);
    rows->push_back(shown);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run") == 0) {
    long n = 0, pages = 0, rows = 0;
    if (argc == 6 && std::strcmp(argv[2], "view") == 0 && Whole(argv[4], 1, 100000000, "records", &n) &&
        Whole(argv[5], 1, 100000000, "pages", &pages))
      return RunView(argv[3], n, pages);
    if (argc == 7 && std::strcmp(argv[2], "sqlite") == 0 && Whole(argv[4], 1, 100000000, "records", &n) &&
        Whole(argv[5], 1, 100000000, "pages", &pages) && Whole(argv[6], 1, 100000, "rows", &rows))
      return RunSqlite(argv[3], n, pages, rows);
    if (argc == 7 && std::strcmp(argv[2], "cairo") == 0 && Whole(argv[4], 1, 100000000, "records", &n) &&
        Whole(argv[5], 1, 100000000, "pages", &pages) && Whole(argv[6], 1, 100000, "rows", &rows))
      return RunCairo(argv[3], n, pages, rows);
    if (argc == 6 && std::strcmp(argv[2], "view-end") == 0 && Whole(argv[4], 1, 100000000, "records", &n) &&
        Whole(argv[5], 1, 100000000, "jumps", &pages))
      return RunViewEnd(argv[3], n, pages);
    if (argc == 7 && std::strcmp(argv[2], "sqlite-end") == 0 && Whole(argv[4], 1, 100000000, "records", &n) &&
        Whole(argv[5], 1, 100000000, "jumps", &pages) && Whole(argv[6], 1, 100000, "rows", &rows))
      return RunSqliteEnd(argv[3], n, pages, rows);
    if (argc == 6 && std::strcmp(argv[2], "painted") == 0 &&
        (std::strcmp(argv[4], "memo") == 0 || std::strcmp(argv[4], "alpha") == 0) &&
        Whole(argv[5], 1, 100000000, "pages", &pages))
      return RunPainted(argv[3], std::strcmp(argv[4], "memo") == 0, pages);
    std::fprintf(stderr,
                 "usage: tablegrid_bench --run view <folder> <records> <pages>\n"
                 "       tablegrid_bench --run sqlite <folder> <records> <pages> <rows>\n"
                 "       tablegrid_bench --run cairo <folder> <records> <pages> <rows>\n"
                 "       tablegrid_bench --run view-end <folder> <records> <jumps>\n"
                 "       tablegrid_bench --run sqlite-end <folder> <records> <jumps> <rows>\n"
                 "       tablegrid_bench --run painted <folder> <memo|alpha> <pages>\n");
    return 2;
  }
  if (argc > 4) {
    std::fprintf(stderr, "usage: tablegrid_bench [largest [pages [rounds]]]\n");
    return 2;
  }
  long largest = 1000000, pages = 1000, rounds = 9;
  if ((argc > 1 && !Whole(argv[1], 10000, 100000000, "the largest table", &largest)) ||
      (argc > 2 && !Whole(argv[2], 1, 1000000, "pages", &pages)) ||
      (argc > 3 && !Whole(argv[3], 1, 1000, "rounds", &rounds)))
    return 2;

  char pattern[] = "/tmp/vrtgbenchXXXXXX";
  if (!mkdtemp(pattern)) {
    std::fprintf(stderr, "tablegrid_bench: no scratch folder\n");
    return 1;
  }
  const std::string host = pattern;
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      if (system(("rm -rf '" + dir + "'").c_str()) != 0)
        std::fprintf(stderr, "tablegrid_bench: %s is left behind\n", dir.c_str());
    }
  } cleanup{host};

  std::vector<double> opens;
  std::vector<LONG> rows;
  if (!Setup(host, largest, &opens, &rows)) return 1;

  const std::string self = benchpeer::selfPath();
  std::printf("%ld page downs a process, %ld alternating rounds\n", pages, rounds);
  std::printf("%-10s %10s %6s %14s %16s %16s %16s %16s\n", "records", "open ms", "rows", "view us/page",
              "sqlite us/page", "ratio (spread)", "cairo us/page", "ratio (aim 2)");
  std::size_t k = 0;
  for (long n = 10000; n <= largest; n *= 10, ++k) {
    const std::string records = std::to_string(n), count = std::to_string(pages);
    const benchpeer::Alternation a =
        benchpeer::alternate({{self, "--run", "view", host, records, count},
                              {self, "--run", "sqlite", host, records, count, std::to_string(rows[k])},
                              {self, "--run", "cairo", host, records, count, std::to_string(rows[k])}},
                             int(rounds));
    if (a.times[0].runs == 0 || a.times[1].runs == 0 || a.times[2].runs == 0) {
      std::fprintf(stderr, "tablegrid_bench: a side of the table of %ld records did not run\n", n);
      return 1;
    }
    std::printf("%-10ld %10.2f %6ld %14.1f %16.1f %7.1f (%.1f to %.1f) %16.1f %7.2f (%.2f to %.2f)\n", n,
                opens[k] * 1e3, long(rows[k]), a.times[0].median / double(pages) * 1e6,
                a.times[1].median / double(pages) * 1e6, a.ratios[1].median, a.ratios[1].low, a.ratios[1].high,
                a.times[2].median / double(pages) * 1e6, a.ratios[2].median, a.ratios[2].low, a.ratios[2].high);
    benchpeer::printAlternation(
        a, {"view, " + count + " pages", "SQLite, " + count + " pages", "cairo, " + count + " pages"});
    std::fflush(stdout);
  }

  // Painted pages over two formatted-memo columns against two alpha columns.
  {
    const std::string count = std::to_string(pages);
    const benchpeer::Alternation a = benchpeer::alternate(
        {{self, "--run", "painted", host, "memo", count}, {self, "--run", "painted", host, "alpha", count}},
        int(rounds));
    if (a.times[0].runs == 0 || a.times[1].runs == 0) {
      std::fprintf(stderr, "tablegrid_bench: a side of the painted pages did not run\n");
      return 1;
    }
    std::printf("\n%ld painted page downs over %ld records (aim: memos at most 3 times alpha)\n", pages, kMemoRecords);
    std::printf("two formatted memos %.1f us/page, two alpha fields %.1f us/page, ratio %.2f (%.2f to %.2f)\n",
                a.times[0].median / double(pages) * 1e6, a.times[1].median / double(pages) * 1e6, a.ratios[1].median,
                a.ratios[1].low, a.ratios[1].high);
    benchpeer::printAlternation(a, {"formatted memos, " + count + " pages", "alpha fields, " + count + " pages"});
    std::fflush(stdout);
  }

  // The jumps to the end, a tenth as many as the pages.
  const long jumps = pages / 10 > 0 ? pages / 10 : 1;
  std::printf("\n%ld jumps to the end a process, %ld alternating rounds (aim: at 1 000 000 within 2 ms and 1.5 times "
              "the time at 10 000)\n",
              jumps, rounds);
  std::printf("%-10s %14s %16s %16s\n", "records", "view us/jump", "sqlite us/jump", "ratio (spread)");
  k = 0;
  double first = 0;
  for (long n = 10000; n <= largest; n *= 10, ++k) {
    const std::string records = std::to_string(n), count = std::to_string(jumps);
    const benchpeer::Alternation a =
        benchpeer::alternate({{self, "--run", "view-end", host, records, count},
                              {self, "--run", "sqlite-end", host, records, count, std::to_string(rows[k])}},
                             int(rounds));
    if (a.times[0].runs == 0 || a.times[1].runs == 0) {
      std::fprintf(stderr, "tablegrid_bench: a side of the jumps over %ld records did not run\n", n);
      return 1;
    }
    const double view = a.times[0].median / double(jumps);
    if (k == 0) first = view;
    std::printf("%-10ld %14.1f %16.1f %7.1f (%.1f to %.1f); %.2f times the time at 10 000\n", n, view * 1e6,
                a.times[1].median / double(jumps) * 1e6, a.ratios[1].median, a.ratios[1].low, a.ratios[1].high,
                first > 0 ? view / first : 0.0);
    benchpeer::printAlternation(a, {"view, " + count + " jumps", "SQLite, " + count + " last pages"});
    std::fflush(stdout);
  }
  return 0;
}
