// ORDERS with LINES (Order, Line, Amount) as its one-to-many detail on the order: the master and
// detail a report run walks, over tables made for the test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enginefixture.h"

namespace orderlines_fixture {

// `Base`: the engine's fixture the test builds on (objtest::EngineTest or one made from it).
// The test's own set-up makes `orders`, whose first field is the order's number, then LINES.
template <class Base>
class OrderLines : public Base {
 protected:
  // LINES with `rows`, keyed on its order and line, opened as the one-to-many detail of `orders`
  // on the order.
  void MakeLines(const std::vector<std::vector<std::string>>& rows) {
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(this->db, "LINES",
                                                {testsupport::ZqeField("Order", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Line", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Amount", ZQE_FLD_LONG)},
                                                {{"", {1, 2}}}, rows));
    lines = FMcreateTableLink(this->session, (this->work + "\\LINES").c_str());
    ASSERT_NE(nullptr, lines);
    const WORD one = 1;
    ASSERT_EQ(0, FMcloneFieldArray(&lines->masterFields, &one, 1));
    ASSERT_EQ(0, FMcloneFieldArray(&lines->detailFields, &one, 1));
    lines->linkFieldCount = 1;
    FMaddTableLink(lines, orders, TLO_ONE_TO_MANY);
    ASSERT_EQ(0, FMopenTable(lines, TLOPEN_DATA));
  }
  void TearDown() override {
    if (orders) orders->firstOneToMany = nullptr;
    if (lines) {
      FMcloseTable(lines);
      FMdestroyTableLink(lines);
    }
    Base::TearDown();
  }
  TableLink* orders = nullptr;
  TableLink* lines = nullptr;
};

}  // namespace orderlines_fixture
