// A running form's field bound to a table's field, and a page of the form to compose its copies
// on: the copies a report's or a table frame's pages take of the field's value.
#pragma once
#include <cstdint>

#include "datafixture.h"
#include "fieldcompose.h"
#include "layoutrt/field.h"

namespace fieldcopies_fixture {
using namespace layoutrt;

class FieldCopies : public data_test::DataTest {
 protected:
  // A running form over ORDERS (names "O1" ...) with a field bound to its Name, and a second
  // page as the composed page's target.
  void SetUp() override {
    DataTest::SetUp();
    Orders("ORDERS", 2);
    d = Form("ORDERS");
    page = FormPageAdd(d);
    target = FormPageAdd(d);
    f = FFfield(add(page, "Field", "Name"));
    Run(d);
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = FMrecord(d)->dataModel;
    b.fieldNumber = 2;
    ASSERT_EQ(0, FFdefineField(f, &b));
    ASSERT_EQ(0, Action(d, kActDataBegin));
    f->left = 100, f->top = 100, f->width = 1440, f->height = 300;
    f->layoutFlags &= ~(kFOFitWidth | kFOFitHeight);
  }
  // The field composed on the target at 200, 400 with `room` of height left there.
  int place(std::int32_t room, UIObject** copy, void** more, void* continuation = nullptr) {
    return FFcomposeOnPage(f, continuation, room, 200, 400, target, copy, more);
  }
  UIManager* d = nullptr;
  UIObject *page = nullptr, *target = nullptr;
  FormField* f = nullptr;
};

}  // namespace fieldcopies_fixture
