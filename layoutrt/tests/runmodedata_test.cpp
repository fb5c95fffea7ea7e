// Entering run mode over a data model: every table link of it arrives on its first record.
#include "datafixture.h"

namespace data_test {
namespace {

class RunModeData : public DataTest {};

TEST_F(RunModeData, EnteringRunModeBringsEveryLinkOntoItsFirstRecord) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 2);
  Orders("NOTES", 2);
  UIManager* d = Form("ORDERS");
  add(d, "Page", "Page1");
  TableLink* root = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, root, "LINES");
  TableLink* notes = Detail(d, root, "NOTES", TLO_ONE_TO_ONE);
  Run(d);
  for (TableLink* l : {root, lines})
    EXPECT_TRUE(linkRun(l).runState & kRunArrived) << l->tableName;
  // A one-to-one link shares its master's record.
  EXPECT_EQ(1, LongOf(lines, 1));
  EXPECT_EQ(1, LongOf(notes, 1));
}

}  // namespace
}  // namespace data_test
