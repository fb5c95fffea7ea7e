// The first application: written into a fresh folder, its tables hold the customers and
// orders, its form reads back and runs over them, and the script's run, through the library,
// totals each customer's orders into TOTALS.DB.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "firstapp.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/reportmode.h"
#include "objsvc/objsvc.h"
#include "testsupport/hostfiles.h"
#include "testsupport/testdesk.h"
#include "vrplat/hostpath.h"
#include "win32/headless.h"
#include "zqe/zqe.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);
extern "C" void kelFiniKelDatabase(HWND window);

namespace firstapp_test {

class FirstApplication : public ::testing::Test {
 protected:
  void SetUp() override {
    host = vrtest::MakeScratchFolder("vrfirstapp");
    ASSERT_FALSE(host.empty());
    folder = vrplat::DosPathOf(host);
    desk = new vrtest::TestDesktop();
    APinit(desk->window());
    DriftalEntry(desk->window(), 0, 0, 0);
    ASSERT_EQ(0, fonInitFonts(desk->window()));
    ASSERT_EQ(0u, FmtInit(desk->window()));
    ASSERT_TRUE(examples::RegisterFormClasses(desk->window()));
    desk->setWorkingDir(folder);
    ASSERT_EQ(0, VNMinit(&session, desk->window(), nullptr, nullptr, nullptr));
    desk->setSession(session);
    vrplat::headless::ClearMessageBoxRules();
  }
  void TearDown() override {
    vrplat::headless::ClearMessageBoxRules();
    kelFiniKelDatabase(desk->window());  // the scripts' default database
    if (session) VNMexit(session);
    desk->setSession(nullptr);
    examples::EndFormClasses();
    FmtExit();
    fonDeinitFonts(desk->window());
    DriftalEntry(desk->window(), 3, 0, 0);
    APfini(desk->window());
    delete desk;
    vrtest::RemoveScratchFolder(host);
  }
  // The records of a table, each as its fields' texts joined by "|" (kinds: L a long field, A a
  // text field, N a number).
  std::vector<std::string> rows(const char* table, const std::string& kinds) {
    std::vector<std::string> out;
    hZqeDb db = 0;
    if (ZqeOpenDatabase(folder.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) != ZQE_OK) return out;
    hZqeCur cur = 0;
    if (ZqeOpenTable(db, table, "", "", "", 0, 1, 0, 0, 0, nullptr, &cur) == ZQE_OK) {
      ZqeCursorProps props{};
      ZqeGetCursorProps(cur, &props);
      std::vector<BYTE> rec(props.recBufSize);
      while (ZqeGetNextRecord(cur, 0, rec.data(), nullptr) == ZQE_OK) {
        std::string line;
        for (WORD i = 1; i <= kinds.size(); ++i) {
          WORD blank = 0;
          char text[64] = {};
          if (kinds[i - 1] == 'L') {
            LONG v = 0;
            ZqeGetField(cur, i, rec.data(), &v, &blank);
            std::snprintf(text, sizeof text, "%ld", long(v));
          } else if (kinds[i - 1] == 'N') {
            double v = 0;
            ZqeGetField(cur, i, rec.data(), &v, &blank);
            std::snprintf(text, sizeof text, "%.2f", v);
          } else {
            ZqeGetField(cur, i, rec.data(), text, &blank);
          }
          line += (i > 1 ? "|" : "") + std::string(blank ? "" : text);
        }
        out.push_back(line);
      }
      ZqeCloseCursor(&cur);
    }
    ZqeCloseDatabase(&db);
    return out;
  }
  std::string host, folder;
  vrtest::TestDesktop* desk = nullptr;
  VNMSession* session = nullptr;
};

TEST_F(FirstApplication, ItsFormShowsTheFirstCustomerAndItsScriptTotalsTheOrders) {
  std::string error;
  ASSERT_TRUE(examples::WriteFirstApplication(desk->window(), folder, error)) << error;
  for (const char* file : {"CUSTOMER.DB", "ORDERS.DB", "TOTALS.DB", "CUSTOMERS.fsl", "ORDERLIB.lsl", "TOTALS.ssl",
                           "ORDREPORT.rsl", "ORDGRAPH.fsl"})
    EXPECT_EQ(0, access((host + "/" + file).c_str(), F_OK)) << file;
  EXPECT_EQ(5u, rows("CUSTOMER.DB", "LAA").size());
  EXPECT_EQ(130u, rows("ORDERS.DB", "LLAN").size());
  EXPECT_TRUE(rows("TOTALS.DB", "LALN").empty());

  // The form reads back and runs: its fields show the first customer and its first order.
  UIManager* form = CreateDesignManager(desk->window(), (folder + "\\CUSTOMERS.fsl").c_str(), 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(form);
  static_cast<FormDocument*>(static_cast<UIObject*>(form))->session = session;
  HWND window = CreateFormMgrWindow(desk->window(), nullptr, 1, form, 0, nullptr);
  ASSERT_TRUE(window);
  std::map<std::string, std::string> shown;
  UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(form))->first;
  for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o; o = o->next)
    if (char name[64] = {}, label[256] = {}; o->cls && o->cls->key == kFMTypeButton) {
      UIOgetName(o, name);
      EXPECT_EQ(0, UIOgetProperty(o, 160, label));  // the label's text
      shown[name] = label;
    } else if (FormField* f = FFfield(o)) {
      char name[64] = {}, text[256] = {};
      UIOgetName(o, name);
      FFgetValueText(f, text);
      shown[name] = text;
    }
  EXPECT_EQ("1001", shown["CustNo"]);
  EXPECT_EQ("Harbour Supplies", shown["Name"]);
  EXPECT_EQ("Rope, 50 m", shown["Item"]);
  EXPECT_EQ("Totals", shown["Totals"]) << "the button's label";
  DestroyWindow(window);

  // The script runs through the library; the user is told how many customers were totalled.
  (void)vrplat::headless::TakeMessageBoxLog();
  UIManager* script = CreateDesignManager(desk->window(), (folder + "\\TOTALS.ssl").c_str(), 0, 4, 4, nullptr, nullptr);
  ASSERT_TRUE(script);
  HWND scriptWindow = CreateFormMgrWindow(desk->window(), nullptr, 1, script, 0, nullptr);
  ASSERT_TRUE(scriptWindow);
  MSG m{};
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  std::vector<std::string> told;
  for (const auto& box : vrplat::headless::TakeMessageBoxLog()) told.push_back(box.caption + ": " + box.text);
  EXPECT_EQ(std::vector<std::string>{"Totals: 5 customers totalled into TOTALS.DB."}, told);
  const std::vector<std::string> expected = {"1001|Harbour Supplies|27|3742.60", "1002|Linden Bakery|25|1510.00",
                                             "1003|Northfield Tools|28|4959.85", "1004|Quayside Books|24|4011.60",
                                             "1005|Rowan & Daughters|26|748.40"};
  EXPECT_EQ(expected, rows("TOTALS.DB", "LALN"));
}

// The report of the orders by customer reads back and previews on a page of paper, over more
// than one page, each customer's orders in a group with its footer and the grand total at the
// end.
TEST_F(FirstApplication, ItsReportPreviewsTheOrdersByCustomerOverSeveralPages) {
  std::string error;
  ASSERT_TRUE(examples::WriteFirstApplication(desk->window(), folder, error)) << error;
  UIManager* report = CreateDesignManager(desk->window(), (folder + "\\ORDREPORT.rsl").c_str(), 0, 2, 2, nullptr, nullptr);
  ASSERT_TRUE(report);
  static_cast<FormDocument*>(static_cast<UIObject*>(report))->session = session;
  const FormMgr* f = FMrecord(report);
  EXPECT_GE(f->pageWidth, 11900) << "a sheet of paper, not the screen";
  EXPECT_GE(f->pageHeight, 15800);
  ASSERT_EQ(0, FMopenAllTables(report));
  ASSERT_EQ(0, layoutrt::RMmodeChange(report, 2, 0, nullptr));
  UIManager* page = layoutrt::RMpageDocument(report);
  ASSERT_TRUE(page);
  ASSERT_EQ(0, layoutrt::RMgotoPage(page, -1, 0));
  std::int32_t shown = 0, pages = 0;
  ASSERT_TRUE(layoutrt::RMshownPage(page, &shown, &pages));
  EXPECT_GE(pages, 3);
  EXPECT_EQ(pages, shown) << "the last page";
  EXPECT_EQ(0, layoutrt::RMmodeChange(page, 0, 0, nullptr));
  FMcloseAllTables(report);
  UIOdestroy(report);
}

// The graph of the order amounts runs over the orders and draws a bar a customer, the five
// places spread over the whole axis: no empty place after the last customer's bar.
TEST_F(FirstApplication, ItsGraphChartsAPlaceACustomer) {
  std::string error;
  ASSERT_TRUE(examples::WriteFirstApplication(desk->window(), folder, error)) << error;
  UIManager* form = CreateDesignManager(desk->window(), (folder + "\\ORDGRAPH.fsl").c_str(), 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(form);
  static_cast<FormDocument*>(static_cast<UIObject*>(form))->session = session;
  HWND window = CreateFormMgrWindow(desk->window(), nullptr, 1, form, 0, nullptr);
  ASSERT_TRUE(window);
  // The running form closes its tables before the session ends, whatever the test finds.
  const std::unique_ptr<HWND__, BOOL (*)(HWND)> running(window, DestroyWindow);
  UIObject* page = static_cast<UIContainer*>(static_cast<UIObject*>(form))->first;
  UIObject* graph = nullptr;
  for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o && !graph; o = o->next)
    if (o->cls && o->cls->key == kFMTypeGraph) graph = o;
  ASSERT_TRUE(graph);
  HBITMAP picture = nullptr;
  ASSERT_EQ(0, FMobjectsToBitmap(form, &picture, 1, &graph));
  ASSERT_TRUE(picture);
  BITMAP size{};
  ASSERT_TRUE(GetObjectA(picture, sizeof size, &size));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  // The X axis: the lowest row of the longest black lines (the plot's frame); the bars: the runs of blue columns above it.
  int axisRow = -1, axisLeft = 0, axisRight = 0;
  for (int y = 0; y < size.bmHeight; ++y)
    for (int x = 0, run = 0; x < size.bmWidth; ++x) {
      run = GetPixel(dc, x, y) == RGB(0, 0, 0) ? run + 1 : 0;
      if (run && run >= axisRight - axisLeft) axisRow = y, axisLeft = x - run + 1, axisRight = x + 1;
    }
  std::vector<std::pair<int, int>> bars;
  for (int x = axisLeft; axisRow > 0 && x < axisRight; ++x) {
    bool blue = false;
    for (int y = 0; y < axisRow && !blue; ++y) blue = GetPixel(dc, x, y) == RGB(0, 0, 255);
    if (blue && (bars.empty() || bars.back().second != x)) bars.push_back({x, x + 1});
    else if (blue) bars.back().second = x + 1;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(picture);
  ASSERT_EQ(5u, bars.size()) << "a bar a customer";
  // The places are as wide as the axis holds them: the room after the last bar is the room
  // before the first.
  EXPECT_NEAR(bars.front().first - axisLeft, axisRight - bars.back().second, 3)
      << "axis " << axisLeft << ".." << axisRight << ", bars " << bars.front().first << ".." << bars.back().second;
}

}  // namespace firstapp_test
