// The search dialogs' templates in the resource library (their captions and the controls their
// procedures address), the fields they offer and the record-number dialog over a real table.
#include <string>
#include <vector>

#include "coresvc/startup.h"
#include "datafixture.h"
#include "uidriver/uidriver.h"

namespace {
namespace ui = vrplat::uidriver;

class SearchDialogs : public lrttest::EngineTest {};

INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST_F(SearchDialogs, EachTemplateHasItsCaptionAndControls) {
  struct Case {
    int id;
    const char* caption;
    std::vector<int> controls;
  };
  const Case cases[] = {
      {28301, "Locate Record Number", {511, 510, 248, 1, 2, 9}},
      {28302, "Locate Field", {512, 1, 2, 9}},
      {28303, "Locate Value", {514, 516, 517, 518, 519, 513, 1, 2, 9}},
      {28304, "Locate and Replace", {514, 515, 516, 517, 518, 519, 513, 1, 2, 9}},
      {28120, "Found a Match", {321, 322, 323, 1, 2, 9}},
  };
  for (const Case& c : cases) {
    HWND w = CreateDialogParamA(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(c.id), desk->window(), Quiet, 0);
    ASSERT_NE(nullptr, w) << c.id;
    char caption[64] = {};
    GetWindowTextA(w, caption, sizeof caption);
    EXPECT_EQ(std::string(c.caption), caption);
    for (int id : c.controls) EXPECT_NE(nullptr, GetDlgItem(w, id)) << c.id << " control " << id;
    char text[64] = {};
    if (c.id == 28303) {
      GetDlgItemTextA(w, 518, text, sizeof text);
      EXPECT_EQ(std::string("@ &and .."), text);
    }
    DestroyWindow(w);
  }
}

class SearchFields : public data_test::DataTest {};

TEST_F(SearchFields, PicturesOleBinaryAndBytesAreNotOffered) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "KINDS",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                               testsupport::ZqeField("Pic", ZQE_FLD_BLOB, 0, ZQE_SUB_GRAPHIC),
                                               testsupport::ZqeField("Ole", ZQE_FLD_BLOB, 0, ZQE_SUB_OLE),
                                               testsupport::ZqeField("Bin", ZQE_FLD_BLOB, 0, ZQE_SUB_BINARY),
                                               testsupport::ZqeField("Note", ZQE_FLD_BLOB, 0, ZQE_SUB_MEMO),
                                               testsupport::ZqeField("Raw", ZQE_FLD_BYTES, 16)},
                                              {{"", {1}}}));
  UIManager* d = Form("KINDS");
  ASSERT_EQ(0, FMopenAllTables(d));
  TableLink* l = FMrecord(d)->dataModel;
  const int expected[] = {1, 1, 0, 0, 0, 1, 0};
  for (std::uint16_t f = 1; f <= 7; ++f) EXPECT_EQ(expected[f - 1], FMsearchableField(l, f)) << "field " << f;
  EXPECT_EQ(0, FMsearchableField(l, 8)) << "beyond the last field";
  EXPECT_EQ(0, FMsearchableField(nullptr, 1));
}

TEST_F(SearchFields, TheRecordNumberDialogTakesOnlyANumberTheTableHas) {
  Orders("ORDERS", 20);
  Orders("NONE", 0);
  UIManager* d = Form("ORDERS");
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  ASSERT_EQ(0, Action(d, 3076));
  ASSERT_EQ(0, Action(d, 3072));
  ASSERT_EQ(0, Action(d, 3072));
  ASSERT_EQ(3, LongOf(l, 1));
  std::string shown, count;
  std::vector<bool> okEnabled;
  auto ok = [&](HWND dialog) { okEnabled.push_back(IsWindowEnabled(GetDlgItem(dialog, IDOK)) != 0); };
  ui::AddDialogRule({"", 28301},
                    {ui::Run([&](HWND dialog) {
                       char text[32] = {};
                       GetDlgItemTextA(dialog, 511, text, sizeof text);
                       shown = text;
                       GetDlgItemTextA(dialog, 510, text, sizeof text);
                       count = text;
                     }),
                     ui::TypeInto(511, "0"), ui::Run(ok), ui::TypeInto(511, "21"), ui::Run(ok),
                     ui::TypeInto(511, "abc"), ui::Run(ok), ui::TypeInto(511, "17"), ui::Run(ok),
                     ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0, SearchSeq(desk->window(), desk->window(), l));
  EXPECT_EQ("3", shown) << "the current record number";
  EXPECT_EQ("20", count);
  EXPECT_EQ((std::vector<bool>{false, false, false, true}), okEnabled) << "0, above the count, not a number, 17";
  EXPECT_EQ(17, LongOf(l, 1));
  // Cancel leaves the record.
  ui::AddDialogRule({"", 28301}, {ui::TypeInto(511, "5"), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(33091, SearchSeq(desk->window(), desk->window(), l));
  EXPECT_EQ(17, LongOf(l, 1));
  // An empty table has no numbers to offer.
  UIManager* empty = Form("NONE");
  Run(empty);
  EXPECT_EQ(33832, SearchSeq(desk->window(), desk->window(), FMrecord(empty)->dataModel));
}

}  // namespace
