// The table view over the real engine: a test desktop with its session and folders of its
// own, tables made for the test, and table-view windows bound to them.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fonts.h"
#include "tablegrid/tablegrid.h"
#include "testsupport/hostfiles.h"
#include "testsupport/testdesk.h"
#include "testsupport/zqetables.h"
#include "tgview.h"
#include "uidriver/uidriver.h"
#include "vrplat/hostpath.h"
#include "win32/headless.h"

// The Text library's start (textobj/textobj.h, whose spelling entries the table view's own
// would meet here).
int txtInit(int startCount);

extern "C" void kelFiniKelDatabase(HWND window);

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = std::make_unique<vrtest::TestDesktop>();
    APinit(desk->window());
    app = AppGetInfo();
    // Memos are stores of the Text library, which the desktop starts after its font catalog
    // (the stores' default font comes from it).
    static const bool fonts = fonInitFonts(nullptr) == 0;
    ASSERT_TRUE(fonts);
    ASSERT_EQ(0, txtInit(0));
    hostRoot = vrtest::MakeScratchFolder("vrtg", {"work", "priv"});
    ASSERT_FALSE(hostRoot.empty());
    work = vrplat::DosPathOf(hostRoot + "/work");
    priv = vrplat::DosPathOf(hostRoot + "/priv");
    desk->setWorkingDir(work);
    desk->setPrivateDir(priv);
    vrplat::uidriver::ClearDialogRules();
    vrplat::headless::ClearMessageBoxRules();
    refuseLeavingField = false;
    ASSERT_EQ(0, VNMinit(&session, desk->window(), nullptr, nullptr, nullptr));
    desk->setSession(session);
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
    saved = tablegrid::Engine();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "TGTESTPARENT";
    RegisterClassA(&wc);
  }
  void TearDown() override {
    for (HWND w : windows)
      if (IsWindow(w)) DestroyWindow(w);
    windows.clear();
    if (parent) DestroyWindow(parent);
    // The script database objects a locate's search cursor opened.
    kelFiniKelDatabase(desk->window());
    UnregisterClassA("TGTESTPARENT", nullptr);
    tablegrid::Engine() = saved;
    tablegrid::SetOpenFailureStep(-1);
    if (db) ZqeCloseDatabase(&db);
    if (session) VNMexit(session);
    desk->setSession(nullptr);
    vrplat::uidriver::ClearDialogRules();
    vrplat::headless::ClearMessageBoxRules();
    vrtest::RemoveScratchFolder(hostRoot);
    APfini(desk->window());
    desk.reset();
  }

  static LRESULT WINAPI ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && lp) commandCodes.push_back(HIWORD(wp));  // a view's notification
    if (m >= 1725 && m <= 1738) {
      notices.push_back(m);
      if (m == 1730) rowMovedNotice = lp;  // a row moved
      if (m == TVN_SKIP_FIELD && lp && LONG(wp) == skipColumn) *reinterpret_cast<LONG*>(lp) = 1;
      if (m == TVN_CAN_LEAVE_FIELD && lp && refuseLeavingField) *reinterpret_cast<LONG*>(lp) = 1;
      return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
  }

  std::string Path(const char* name) { return work + "\\" + name; }
  // Where a test leaves a picture of what it painted.
  std::string Picture(const char* name) {
    const char* home = std::getenv("VANDREL_HOME");
    return std::string(home ? home : "/tmp") + "/" + name;
  }

  // A table of Id (long), Name (text of 20) with records 1..count named "N<id>".
  void Create(const char* name, int count, bool keyed = true) {
    std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                        testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)};
    std::vector<testsupport::ZqeIndexSpec> indexes;
    if (keyed) indexes.push_back({"", {1}});
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= count; i++) rows.push_back({std::to_string(i), "N" + std::to_string(i)});
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, name, fields, indexes, rows));
  }

  // A view window (a child of a parent window of the test) of the given client size.
  HWND MakeView(DWORD style, int width = 400, int height = 200) {
    if (!parent)
      parent = CreateWindowExA(0, "TGTESTPARENT", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 700, nullptr,
                               nullptr, nullptr, nullptr);
    HWND w = CreateWindowExA(0, TABLEGRID_CLASS, "", WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, parent,
                             (HMENU)7, nullptr, nullptr);
    windows.push_back(w);
    return w;
  }

  LRESULT Bind(HWND view, const char* table, DWORD ask = 0) {
    std::string path = Path(table);
    TableViewBind b{};
    b.kind = 0;
    b.tableName = path.c_str();
    b.askPassword = ask;
    return SendMessageA(view, TVM_BIND, (WPARAM)desk->window(), (LPARAM)&b);
  }

  // A bound view over a table, asserting that binding succeeded.
  tablegrid::TVWindow* Open(const char* table, DWORD style = TV_STYLE_WINDOW, int width = 400, int height = 200) {
    HWND w = MakeView(style, width, height);
    EXPECT_EQ(0, Bind(w, table));
    return tablegrid::ViewOf(w);
  }

  // A view of the style bound to a table, as a child of the given window.
  tablegrid::TVWindow* BindChild(HWND parentWindow, const char* table, DWORD style = TV_STYLE_WINDOW) {
    HWND w = CreateWindowExA(0, TABLEGRID_CLASS, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 400, 200, parentWindow,
                             (HMENU)7, nullptr, nullptr);
    windows.push_back(w);
    std::string path = Path(table);
    TableViewBind b{};
    b.tableName = path.c_str();
    EXPECT_EQ(0, SendMessageA(w, TVM_BIND, (WPARAM)desk->window(), (LPARAM)&b));
    return tablegrid::ViewOf(w);
  }

  // The number of records a table holds.
  DWORD Count(const char* table) {
    hZqeCur c = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, table, "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    DWORD n = 0;
    ZqeGetRecordCount(c, &n);
    ZqeCloseCursor(&c);
    return n;
  }

  // The stored texts of a field, record by record ("" for blank).
  std::vector<std::string> StoredTexts(const char* table, WORD field) {
    hZqeCur c = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, table, "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    std::vector<std::string> out;
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      char text[256] = "";
      WORD blank = 0;
      ZqeGetField(c, field, rec.data(), text, &blank);
      out.push_back(blank ? "" : text);
    }
    ZqeCloseCursor(&c);
    return out;
  }

  LONG CurrentId(tablegrid::TVWindow* v) {
    char text[64] = "";
    LONG column = v->currentColumn;
    for (LONG i = 0; i < v->columnCount; ++i)
      if (v->columns[i].fieldNumber == 1) v->currentColumn = i;
    tablegrid::GetCurrentFieldText(v, sizeof text, text);
    v->currentColumn = column;
    return std::atol(text);
  }

  std::unique_ptr<vrtest::TestDesktop> desk;
  APInfo* app = nullptr;
  VNMSession* session = nullptr;
  hZqeDb db = 0;
  std::string hostRoot, work, priv;
  tablegrid::EngineCalls saved;
  HWND parent = nullptr;
  std::vector<HWND> windows;
  static inline std::vector<UINT> notices;
  static inline std::vector<WORD> commandCodes;
  static inline LPARAM rowMovedNotice = -1;  // lParam of the last 1730
  static inline LONG skipColumn = -1;
  static inline bool refuseLeavingField = false;  // the parent's answer to 1725
};
