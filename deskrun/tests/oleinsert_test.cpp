// The insert-object dialog: the registry's insertable classes listed by description, the
// chosen one answered as a new object of its class id, Cancel answered as such.
#include "oleinsert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "uidriver/uidriver.h"
#include "win32/oleauto.h"
#include "win32/registry.h"

namespace oleinsert_test {
namespace ui = vrplat::uidriver;

const char* const kSketch = "{6A0B1C2D-3E4F-4A5B-8C6D-7E8F90A1B2C3}";
const char* const kChart = "{6A0B1C2D-3E4F-4A5B-8C6D-7E8F90A1B2C4}";

class OleInsertDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::TakeDialogLog();  // what earlier tests opened
    // Listed: two insertable classes. Not listed: one also marked NotInsertable, one that is
    // not insertable, one without a description.
    add(kSketch, "Vandrel Sketch", {"Insertable"});
    add(kChart, "Vandrel Chart", {"Insertable"});
    add("{6A0B1C2D-3E4F-4A5B-8C6D-7E8F90A1B2C5}", "Vandrel Hidden", {"Insertable", "NotInsertable"});
    add("{6A0B1C2D-3E4F-4A5B-8C6D-7E8F90A1B2C6}", "Vandrel Gauge", {"Control"});
    add("{6A0B1C2D-3E4F-4A5B-8C6D-7E8F90A1B2C7}", "", {"Insertable"});
  }
  void TearDown() override {
    ui::ClearDialogRules();
    ui::TakeDialogLog();
  }
  void add(const char* id, const char* description, std::vector<const char*> subkeys) {
    const std::string key = std::string("CLSID\\") + id;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, description, DWORD(std::strlen(description))));
    for (const char* s : subkeys) RegSetValueA(HKEY_CLASSES_ROOT, (key + "\\" + s).c_str(), REG_SZ, "", 0);
  }
  static CLSID idOf(const char* text) {
    WCHAR wide[64] = {};
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 64);
    CLSID id{};
    EXPECT_EQ(S_OK, CLSIDFromString(wide, &id));
    return id;
  }
  // The descriptions of the classes listed that this test registered.
  static std::vector<std::string> ours(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names)
      if (n.rfind("Vandrel ", 0) == 0) out.push_back(n);
    return out;
  }
};

TEST_F(OleInsertDialog, ListsTheInsertableClassesAndAnswersTheChosenOne) {
  std::vector<std::string> names;
  for (const deskrun::InsertableClass& c : deskrun::InsertableClasses()) names.push_back(c.name);
  EXPECT_EQ((std::vector<std::string>{"Vandrel Chart", "Vandrel Sketch"}), ours(names));

  // The dialog lists the same; the second of ours is chosen.
  std::vector<std::string> shown;
  ui::AddDialogRule({"Insert Object", 0},
                    {ui::Run([&](HWND dialog) {
                       HWND list = GetDlgItem(dialog, 101);
                       const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
                       for (LRESULT i = 0; i < n; ++i) {
                         char text[300] = {};
                         SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
                         shown.push_back(text);
                       }
                       const auto at = std::find(shown.begin(), shown.end(), "Vandrel Sketch");
                       SendMessageA(list, LB_SETCURSEL, WPARAM(at - shown.begin()), 0);
                     }),
                     ui::PressButton(IDOK)},
                    true);
  kelOleCreation c{0, 0, nullptr, 7, reinterpret_cast<void*>(1), nullptr};
  ASSERT_EQ(0, deskrun::RunOleInsertDialog(&c));
  EXPECT_EQ(names, shown);
  EXPECT_EQ(1u, c.embed);
  EXPECT_EQ(3u, c.source) << "a new object of a class id";
  EXPECT_EQ(0u, c.zero);
  EXPECT_EQ(nullptr, c.storage);
  ASSERT_NE(nullptr, c.what);
  EXPECT_TRUE(idOf(kSketch) == *static_cast<const CLSID*>(c.what));

  // Cancel answers 1 and leaves the record alone.
  ui::AddDialogRule({"Insert Object", 0}, {ui::PressButton(IDCANCEL)}, true);
  kelOleCreation cancelled{1, 1, nullptr, 0, nullptr, nullptr};
  EXPECT_EQ(1, deskrun::RunOleInsertDialog(&cancelled));
  EXPECT_EQ(1u, cancelled.source);
  EXPECT_EQ(nullptr, cancelled.what);
  const std::vector<ui::DialogRecord> log = ui::TakeDialogLog();
  ASSERT_EQ(2u, log.size());
  EXPECT_TRUE(log[0].answered && log[1].answered);
}

// OK with nothing selected beeps and keeps the dialog up; a double click chooses.
TEST_F(OleInsertDialog, NothingSelectedKeepsTheDialogUp) {
  bool stayed = false;
  ui::AddDialogRule({"Insert Object", 0},
                    {ui::Run([](HWND dialog) { SendDlgItemMessageA(dialog, 101, LB_SETCURSEL, WPARAM(-1), 0); }),
                     ui::PressButton(IDOK), ui::Run([&](HWND dialog) {
                       stayed = IsWindowVisible(dialog);
                       HWND list = GetDlgItem(dialog, 101);
                       SendMessageA(list, LB_SETCURSEL, 0, 0);
                       ui::DoubleClick(list, 10, 4);
                     })},
                    true);
  kelOleCreation c{0, 0, nullptr, 0, nullptr, nullptr};
  EXPECT_EQ(0, deskrun::RunOleInsertDialog(&c));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(3u, c.source);
}

}  // namespace oleinsert_test
