// TableView values and the table dialogs refuse in this edition: with 35062 when used, never
// when only declared; a dotted path through a TableView leaves a binding that designates nothing.
#include <gtest/gtest.h>
#include "value_storage.h"

#include <string>

#include "kelrun/FORM/tblview.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/ui/display.h"

namespace tblview_test {

using Value = kelTestStorage<160>;
using BindSlot = int (*)(kelDatum*, kelDatum*, kelDatum*);

int call(const kelRoutineBinding& b, int n, kelDatum* const* args) {
  Value result;
  kelInitLogical(result.v());
  return b.routine(n, args, result.v());
}

// The stored image of the display records: each field where the fixed-width image has it.
TEST(DisplayRecords, FieldsLieWhereTheStoredImageHasThem) {
  kelDisplay d{};
  auto at = [&d](const void* field) { return static_cast<const char*>(field) - reinterpret_cast<const char*>(&d); };
  struct Case {
    const char* field;
    std::ptrdiff_t offset, expected;
  } cases[] = {
      {"name", at(&d.name), 6},
      {"objectId", at(&d.objectId), 22},
      {"valueCache", at(&d.valueCache), 24},
      {"bindingFlags", at(&d.bindingFlags), 86},
      {"spare", at(&d.spare), 90},
      {"frameWindow", at(&d.frameWindow), 98},
      {"style", at(&d.style), 102},
      {"height", at(&d.height), 118},
      {"openStyle", at(&d.openStyle), 122},
  };
  for (const Case& c : cases) EXPECT_EQ(c.offset, c.expected) << c.field;
  // A UIObject value is the leading part of a Form value.
  EXPECT_EQ(at(static_cast<kelReference*>(&d)), 0);
}

TEST(TableViews, DeclaredCostsNothingUsedRefuses) {
  {
    Value tv;
    EXPECT_EQ(kelRaised([&] { kelInitTableView(tv.v()); }).messageId, 0);
    EXPECT_EQ(tv.v()->classId, 27);
  }  // and goes without a word
  Value tv;
  kelInitTableView(tv.v());
  int n = 0;
  const kelRoutineBinding* b = kelTableViewBindings(&n);
  int tableViewMethods = 0;
  for (int i = 0; i < n; ++i) {
    if (b[i].classId != 27) continue;
    SCOPED_TRACE(b[i].name);
    ++tableViewMethods;
    kelDatum* args[8] = {tv.v(), tv.v(), tv.v(), tv.v(), tv.v(), tv.v(), tv.v(), tv.v()};
    EXPECT_EQ(kelRaised([&] { call(b[i], 1, args); }).messageId, 35062);
  }
  EXPECT_EQ(tableViewMethods, 26);  // isAssigned among them
}

// Every table dialog of System refuses, with its argument or without one.
TEST(TableViews, EveryTableDialogRefuses) {
  int n = 0, dialogs = 0;
  const kelRoutineBinding* b = kelTableViewBindings(&n);
  Value table;
  kelInitString(table.v());
  kelAssignString(table.v(), "Orders");
  kelDatum* args[] = {table.v()};
  for (int i = 0; i < n; ++i) {
    if (b[i].classId != kelClassSystem) continue;
    SCOPED_TRACE(b[i].name);
    EXPECT_EQ(std::string(b[i].name).rfind("dlg", 0), 0u);
    ++dialogs;
    EXPECT_EQ(kelRaised([&] { call(b[i], 1, args); }).messageId, 35062);
    EXPECT_EQ(kelRaised([&] { call(b[i], 0, nullptr); }).messageId, 35062);
  }
  EXPECT_EQ(dialogs, 18);
}

// kel$bind by name turns the path's result into a binding that owns the name and designates
// nothing, then refuses; by number it is an internal error naming the source line; a name that is
// neither leaves the result unassigned.
TEST(TableViews, DottedPathsLeaveABindingThatDesignatesNothing) {
  Value tv;
  kelInitTableView(tv.v());
  Value name;
  kelInitString(name.v());
  kelAssignString(name.v(), "Orders");
  for (int slot : {int(kelSlotBindAny), kelSlotBindAny + 1, kelSlotBindAny + 3}) {
    SCOPED_TRACE(slot);
    Value result;
    kelInitLogical(result.v());
    auto bind = reinterpret_cast<BindSlot>(tv.v()->table->slot[slot]);
    EXPECT_EQ(kelRaised([&] { bind(tv.v(), name.v(), result.v()); }).messageId, 35062);
    auto* r = reinterpret_cast<kelReference*>(result.v());
    EXPECT_EQ(result.v()->classId, 20);
    EXPECT_STREQ(kelReference::nameOf(r), "Orders");
    const std::uint32_t designated = r->object;
    EXPECT_EQ(designated, 0u);
    EXPECT_FALSE(kelIsAssigned(result.v()));
    // Binding it again refuses too.
    auto again = reinterpret_cast<BindSlot>(result.v()->table->slot[kelSlotBindAny + 1]);
    EXPECT_EQ(kelRaised([&] { again(result.v(), name.v(), result.v()); }).messageId, 35062);
  }
  Value number;
  kelInitSmallInt(number.v());
  kelSmallIntAssign(number.v(), 3);
  struct Case {
    int slot, line;
  } numbers[] = {{int(kelSlotBindAny) + 2, 158}, {int(kelSlotBindAny) + 4, 163}};
  for (const Case& c : numbers) {
    Value result;
    kelInitLogical(result.v());
    auto bind = reinterpret_cast<BindSlot>(tv.v()->table->slot[c.slot]);
    const kelScriptError e = kelRaised([&] { bind(tv.v(), number.v(), result.v()); });
    EXPECT_EQ(e.messageId, 34818);
    EXPECT_STREQ(e.text, ".\\FORM\\tblview");
    EXPECT_EQ(e.number, c.line);
  }
  Value result;
  kelInitLogical(result.v());
  kelAssignLong(result.v(), 1);
  auto bindAny = reinterpret_cast<BindSlot>(tv.v()->table->slot[kelSlotBindAny]);
  EXPECT_EQ(kelRaised([&] { bindAny(tv.v(), number.v(), result.v()); }).messageId, 0);
  EXPECT_FALSE(kelIsAssigned(result.v()));
}

}  // namespace tblview_test
