// Placing and defining in a report design are steps of its undo stack: a field placed with the
// Field tool in the record band and defined as the Sum of an orders' field is undefined again by
// Undo (its name and size as they were), defined again by Redo, and the field itself taken out
// and put back; a field bound to a calculation before is not put back by parts and ends the
// steps before it.
#include <string>

#include "datafixture.h"
#include "designframe.h"
#include "layoutrt/band.h"
#include "layoutrt/commands.h"
#include "layoutrt/designtools.h"
#include "layoutrt/designwin.h"
#include "layoutrt/datadefine.h"
#include "layoutrt/field.h"
#include "deskproto/commands.h"
#include "uidriver/uidriver.h"

namespace placeundo_test {
using namespace layoutrt;
namespace ui = vrplat::uidriver;

class PlacingInAReport : public data_test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    Orders("ORDERS.DB", 3);
    ASSERT_TRUE(frame.Open(desk->window()));
    HWND window = frame.OpenDesign(desk->window(), session, 2);
    ASSERT_NE(nullptr, window);
    d = DSGNgetFormMgr(window);
    ASSERT_NE(nullptr, d);
    orders = FMcreateTableLink(static_cast<VNMSession*>(session), "ORDERS.DB");
    ASSERT_NE(nullptr, orders);
    ASSERT_EQ(0, KELaddTableLink(d, nullptr, orders));
    ASSERT_EQ(0, FMopenAllTables(d));
    designframe::pump();
  }
  void TearDown() override {
    frame.Close();
    DataTest::TearDown();
  }
  // A field placed with the Field tool inside the record band.
  FormField* placeField() {
    ReportBand* record = FMrecordBand(d);
    if (!record) return nullptr;
    FMselectTool(d, 8);
    UIObject* o = FMplaceWithToolIn(d, LongRect{record->left + 600, record->top + 600, record->left + 3000,
                                                record->top + 900});
    return FFfield(o);
  }
  static std::string nameOf(UIObject* o) {
    char name[300] = {};
    UIOgetName(o, name);
    return name;
  }
  static LongRect boundsOf(UIObject* o) {
    LongRect r{};
    ObjectBounds(o, &r);
    return r;
  }
  static bool same(const LongRect& a, const LongRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  int command(std::uint32_t id) { return FMformCommand(d, id, 0); }
  // The Define Field dialog answered as a user does: the orders, one of their fields and a
  // summary (0 none, 1 Sum), then OK.
  int define(FormField* field, const char* name, int summary) {
    ui::AddDialogRule({"", 7331},
                      {ui::Run([=](HWND dialog) {
                         SendDlgItemMessageA(dialog, 101, CB_SETCURSEL, 0, 0);
                         SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, 101)));
                         const LRESULT at = SendDlgItemMessageA(dialog, 102, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name));
                         SendDlgItemMessageA(dialog, 102, LB_SETCURSEL, WPARAM(at), 0);
                         SendDlgItemMessageA(dialog, 106, CB_SETCURSEL, WPARAM(summary), 0);
                       }),
                       ui::PressButton(IDOK)},
                      true);
    return FMdefineObjectDialog(d, field);
  }
  designframe::DesignFrame frame;
  UIManager* d = nullptr;
  TableLink* orders = nullptr;
};

TEST_F(PlacingInAReport, APlacedFieldAndItsDefinitionAreTakenBackAndDoneAgain) {
  ASSERT_FALSE(FMundoAvailable(d, 0)) << "nothing changed yet";
  FormField* field = placeField();
  ASSERT_NE(nullptr, field);
  UIObject* band = field->container;
  ASSERT_EQ(static_cast<UIObject*>(FMrecordBand(d)), band) << "placed in the record band";
  EXPECT_TRUE(FMundoAvailable(d, 0)) << "the placing is a step";
  const std::string undefinedName = nameOf(field);
  const LongRect undefinedBounds = boundsOf(field);

  ASSERT_EQ(1, define(field, "Id", 1));
  ASSERT_EQ(kFBTable, field->binding.kind);
  const std::string definedName = nameOf(field);
  const LongRect definedBounds = boundsOf(field);
  EXPECT_NE(undefinedName, definedName) << "the definition names the field";

  struct Step {
    std::uint32_t command;
    bool defined;
    const char* what;
  } steps[] = {{DESKCMD_EDIT_UNDO, false, "the definition undone"},
               {DESKCMD_EDIT_REDO, true, "the definition redone"},
               {DESKCMD_EDIT_UNDO, false, "the definition undone again"}};
  for (const Step& s : steps) {
    ASSERT_EQ(0, command(s.command)) << s.what;
    EXPECT_EQ(s.defined ? kFBTable : kFBUnbound, field->binding.kind) << s.what;
    if (s.defined) {
      EXPECT_EQ(orders, field->binding.tableLink) << s.what;
      EXPECT_EQ(1, field->binding.fieldNumber) << s.what;
      EXPECT_EQ(kFBSum, field->binding.summaryOp & kFBSummaryMask) << s.what;
    }
    EXPECT_EQ(s.defined ? definedName : undefinedName, nameOf(field)) << s.what;
    EXPECT_TRUE(same(s.defined ? definedBounds : undefinedBounds, boundsOf(field))) << s.what;
  }
  // One more undo takes the placed field out of its band; redo puts it back.
  const std::uint32_t handle = UIOhandle(field);
  ASSERT_EQ(0, command(DESKCMD_EDIT_UNDO));
  EXPECT_EQ(nullptr, field->container) << "taken out";
  EXPECT_FALSE(FMundoAvailable(d, 0));
  ASSERT_EQ(0, command(DESKCMD_EDIT_REDO));
  EXPECT_EQ(band, field->container) << "back in its band";
  EXPECT_EQ(static_cast<UIObject*>(field), UIOfromHandle(handle));
  ASSERT_EQ(0, command(DESKCMD_EDIT_REDO));
  EXPECT_EQ(kFBTable, field->binding.kind) << "and defined again";
}

TEST_F(PlacingInAReport, ADefinitionOverACalculationEndsTheStepsBeforeIt) {
  FormField* field = placeField();
  ASSERT_NE(nullptr, field);
  FieldBinding calculated{};
  calculated.kind = kFBCalculated;
  ASSERT_EQ(0, FFdefineField(field, &calculated));
  ASSERT_TRUE(FMundoAvailable(d, 0)) << "the placing";
  ASSERT_EQ(1, define(field, "Name", 0));
  EXPECT_EQ(2, field->binding.fieldNumber);
  EXPECT_FALSE(FMundoAvailable(d, 0)) << "a calculation cannot be put back";
}

}  // namespace placeundo_test
