// The OLE object and the form's data model: its binding answered to the data model, a bound
// control taking its field's value when the form runs and again after a record move, and a
// data source whose table leaves the data model cleared.
#include <gtest/gtest.h>

#include <string>

#include "datafixture.h"
#include "layoutrt/runmode.h"
#include "layoutrt/shapes.h"
#include "nativectl.h"
#include "objsvc/props.h"
#include "oleobj.h"
#include "win32/commctrl.h"

namespace oledata_test {
using namespace layoutrt;

class OleData : public data_test::DataTest {
 protected:
  UIObject* trackbar(UIManager* d, const char* source) {
    UIObject* page = add(d, "Page", "Page1");
    UIObject* o = add(page, "OLE", "Bar");
    o->left = 100, o->top = 100, o->width = 3000, o->height = 600;
    o->objectFlags |= kUIOVisible;
    EXPECT_EQ(1, FMoleSetNativeClass(o, TRACKBAR_CLASSA));
    ValueProp v{};
    NewValueProp(&v);
    v.type = kVTText;
    std::string text = source;
    VPset(&v, text.data());
    EXPECT_EQ(0, UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, kPRidDataSource, &v));
    return o;
  }
  static std::int32_t valueOf(UIObject* o) {
    ValueProp v{};
    EXPECT_EQ(0, UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, kPRidValue, &v));
    const std::int32_t n = v.type == kVTLong && !(v.flags & kVPBlank) ? VPget<std::int32_t>(&v) : -1;
    FreeValueProp(&v);
    return n;
  }
};

TEST_F(OleData, ABoundControlFollowsItsFieldAcrossRecordMoves) {
  Orders("ORDERS.DB", 3);
  UIManager* d = Form("ORDERS.DB");
  ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
  UIObject* o = trackbar(d, "[ORDERS.Id]");
  FormOle* x = asOle(o);
  ASSERT_NE(0u, x->boundLink);
  EXPECT_EQ(1, x->boundField);
  FOnotice n{};
  n.code = 3;
  EXPECT_EQ(0u, FOnotify(o, &n));
  EXPECT_EQ(FMrecord(d)->dataModel, n.link) << "the binding is answered";
  EXPECT_EQ(1, n.field);
  Run(d);
  ASSERT_EQ(1, FMoleAttachControl(o)) << "the control's window is made over the object";
  EXPECT_EQ(1, valueOf(o)) << "the first record's value";
  EXPECT_EQ(0, Action(d, kActDataNextRecord));
  EXPECT_EQ(2, valueOf(o)) << "taken again after the move";
  EXPECT_EQ(2, LongOf(FMrecord(d)->dataModel, 1)) << "reading the value leaves the record where it is";
  // Notice 12 for a data model that no longer holds the table clears the data source.
  x->boundLink = 0x7FFF;
  n = FOnotice{};
  n.code = 12;
  FOnotify(o, &n);
  EXPECT_TRUE(x->held->dataSource.empty());
  EXPECT_EQ(0u, x->boundLink);
}

}  // namespace oledata_test
