// The string-list library: started and closed in pairs; lists live until the last close.
#include <gtest/gtest.h>

#include "maker/txtlist.h"

namespace txtlist_lists_test {

TEST(StringLists, StartsAndClosesInPairs) {
  EXPECT_FALSE(TxtListIsOpen());
  EXPECT_EQ(TxtListCreate(), 0u);  // not started
  ASSERT_TRUE(TxtListInit());
  ASSERT_TRUE(TxtListInit());
  HTXTLIST list = TxtListCreate();
  ASSERT_NE(list, 0u);
  EXPECT_EQ(TxtListAdd(list, "first"), 0);
  EXPECT_EQ(TxtListAdd(list, "second entry"), 1);
  char buffer[8];
  EXPECT_EQ(TxtListGet(list, 1, buffer, sizeof buffer), 12);  // its length; the copy is cut
  EXPECT_STREQ(buffer, "second ");
  EXPECT_EQ(TxtListGet(list, 2, buffer, sizeof buffer), -1);
  TxtListClose();
  EXPECT_TRUE(TxtListIsOpen());
  EXPECT_EQ(TxtListCount(list), 2);  // one start is still open
  TxtListClose();
  EXPECT_FALSE(TxtListIsOpen());
  EXPECT_EQ(TxtListCount(list), -1);  // the last close freed it
  TxtListClose();                     // one close too many changes nothing
  EXPECT_FALSE(TxtListIsOpen());
  EXPECT_EQ(TxtListAdd(list, "x"), -1);
  EXPECT_FALSE(TxtListFree(list));
}

}  // namespace txtlist_lists_test
