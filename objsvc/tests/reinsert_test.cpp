// An object taken out of its container and inserted again: its number in its manager's
// catalogue kept when it stays in that manager, a new one where it comes to another manager or
// where its number went to another object meanwhile, and the lowest free number for the next
// new object either way.
#include "objtest.h"

namespace reinsert_test {

using namespace objtest;

class Reinserts : public ObjTest {
 protected:
  void SetUp() override {
    ObjTest::SetUp();
    m = manager();
    other = manager();
    left = child(m, UICregister(), "left");
    right = child(m, UICregister(), "right");
    away = child(other, UICregister(), "away");
  }
  static std::uint32_t numberOf(const UIObject* o) { return static_cast<const UIContainer*>(o)->number; }
  static UIManager* managerOf(const UIObject* o) { return static_cast<const UIContainer*>(o)->manager; }
  UIManager *m = nullptr, *other = nullptr;
  UIObject *left = nullptr, *right = nullptr, *away = nullptr;
};

TEST_F(Reinserts, AnObjectKeepsItsNumberWhereItStaysInItsManager) {
  UIObject* a = child(left, UICregister(), "A");
  UIObject* b = child(left, UICregister(), "B");
  UIObject* inner = child(a, UICregister(), "inner");
  const std::uint32_t na = numberOf(a), nb = numberOf(b), ni = numberOf(inner);
  ASSERT_TRUE(na && nb && ni);
  ASSERT_EQ(a, UIDtoUIO(m, na));

  struct Case {
    const char* what;
    UIObject* to;           // where A goes
    bool takeNumber;        // a new object takes A's number while A is out
    int sameNumber;         // A comes back under the number it had (1), another (0), either (-1)
  } cases[] = {
      {"back into its own container", left, false, 1},
      {"into another container of the manager", right, false, 1},
      {"into a container of another manager", away, false, -1},
      {"back into the first manager", left, false, -1},
      {"its number taken while it was out", right, true, 0},
  };
  UIObject* taker = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UIManager* from = managerOf(a);
    const std::uint32_t before = numberOf(a), innerBefore = numberOf(inner);
    UICinsertChild(a->container, a, 0, nullptr, 0);
    if (c.takeNumber) {
      // A's entry leaves the catalogue while A is out, and its number goes to a new object.
      uidUncatalog(from, a);
      taker = child(left, UICregister(), "taker");
      ASSERT_EQ(before, numberOf(taker));
    }
    UICinsertChild(c.to, a, 1, nullptr, 0);
    UIManager* to = managerOf(c.to);
    EXPECT_EQ(to, managerOf(a));
    EXPECT_EQ(to, managerOf(inner)) << "the objects inside it follow";
    if (c.sameNumber >= 0) EXPECT_EQ(c.sameNumber == 1, numberOf(a) == before);
    if (c.sameNumber == 1) EXPECT_EQ(innerBefore, numberOf(inner));
    EXPECT_EQ(a, UIDtoUIO(to, numberOf(a))) << "the catalogue finds it under its number";
    EXPECT_EQ(inner, UIDtoUIO(to, numberOf(inner)));
    if (from != to) {
      EXPECT_NE(a, UIDtoUIO(from, before)) << "the manager it left no longer lists it";
      EXPECT_NE(inner, UIDtoUIO(from, innerBefore));
    }
    if (c.takeNumber) EXPECT_EQ(taker, UIDtoUIO(to, before)) << "the object that took the number keeps it";
    EXPECT_EQ(b, UIDtoUIO(m, nb)) << "the others keep theirs";
  }

  // A number freed below the ones that stay is the next new object's.
  const std::uint32_t freed = numberOf(b);
  UICinsertChild(left, b, 0, nullptr, 0);
  UIOdestroy(b);
  EXPECT_EQ(nullptr, UIDtoUIO(m, freed));
  UICinsertChild(a->container, a, 0, nullptr, 0);
  UICinsertChild(left, a, 1, nullptr, 0);
  UIObject* fresh = child(right, UICregister(), "fresh");
  const std::uint32_t lowest = [&] {
    std::uint32_t n = 1;
    while (UIDtoUIO(m, n) && UIDtoUIO(m, n) != fresh) ++n;
    return n;
  }();
  EXPECT_EQ(lowest, numberOf(fresh)) << "the lowest free number";
  EXPECT_LE(numberOf(fresh), freed);
}

}  // namespace reinsert_test
