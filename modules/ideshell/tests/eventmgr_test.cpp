// The event manager: order of handlers, deferred changes during a dispatch, running a list
// again, the catch-all key and the factory's versions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ideshell/eventmgr.h"

namespace eventmgr_test {

// Drives the event manager through its public interface and checks which handlers run and in what
// order. The fixture builds a manager on a counting allocator and a counting lock, so a block not
// given back or an unbalanced lock shows up as a number. Handlers append their names to gCalls,
// and Dispatch returns what one event collected. Handler contexts are plain pointers to the tests'
// own steps, which must outlive the dispatches that reach them.
struct Counting final : EventAllocator {
  int blocks = 0;
  void* allocate(size_t size) override {
    blocks++;
    return std::malloc(size);
  }
  void release(void* block) override {
    blocks--;
    std::free(block);
  }
};
struct Lock final : EventLock {
  int inits = 0, enters = 0, leaves = 0;
  void init(LONG* word) override {
    inits++;
    *word = 1;
  }
  void enter(LONG*) override { enters++; }
  void leave(LONG*) override { leaves++; }
};
struct Locks final : EventLockProvider {
  Lock lock_;
  EventLock* lock(int) override { return &lock_; }
};

std::vector<std::string> gCalls;
struct Step {
  const char* name;
  DWORD leave;  // the event word the handler leaves (0xFFFFFFFF: unchanged)
};
// Writing 0 consumes the event. A step cannot leave 0xFFFFFFFF itself, because that value means
// the word stays as it is.
void Record(DWORD* event, void* context) {
  auto* step = static_cast<Step*>(context);
  gCalls.push_back(step->name);
  if (step->leave != 0xFFFFFFFF) *event = step->leave;
}

class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    factory = EventMgrGetFactory(0x01000000);
    ASSERT_NE(nullptr, factory);
    manager = factory->create(&memory, &locks);
    ASSERT_NE(nullptr, manager);
  }
  void TearDown() override {
    // Comes before the block count, because the manager holds blocks until it is destroyed;
    // destroy also nulls the caller's pointer.
    EXPECT_TRUE(factory->destroy(&manager));
    EXPECT_EQ(nullptr, manager);
    EXPECT_EQ(0, memory.blocks) << "every block goes back to the allocator";
  }
  std::vector<std::string> Dispatch(DWORD key) {
    gCalls.clear();
    // The first word carries the key in and the handlers' answer out, so each dispatch starts from
    // a fresh array.
    DWORD event[2] = {key, 0};
    manager->dispatch(event);
    return gCalls;
  }
  using Calls = std::vector<std::string>;
  Counting memory;
  Locks locks;
  EventMgrFactory* factory = nullptr;
  EventMgr* manager = nullptr;
};

TEST_F(Events, HandlersRunByOrderKeyEqualKeysInTheOrderAdded) {
  Step a{"a", 0xFFFFFFFF}, b{"b", 0xFFFFFFFF}, c{"c", 0xFFFFFFFF}, d{"d", 0xFFFFFFFF};
  manager->addPlain(7, 5, Record, &a);
  manager->addPlain(7, 1, Record, &b);
  manager->addPlain(7, 5, Record, &c);
  manager->addPlain(7, 5, Record, &d);
  // Adds 31 keys, 100 down to 10 in steps of 3. Neither 7 nor 8 is among them, so key 8 stays
  // without handlers for the check below.
  for (DWORD k = 100; k > 8; k -= 3) manager->addPlain(k, 0, Record, &a);  // more keys: the arrays grow
  EXPECT_EQ((Calls{"b", "a", "c", "d"}), Dispatch(7));
  EXPECT_EQ((Calls{}), Dispatch(8));
  manager->removePlain(7, Record, &c);
  EXPECT_EQ((Calls{"b", "a", "d"}), Dispatch(7));
  EXPECT_EQ(1, locks.lock_.inits);
  EXPECT_EQ(locks.lock_.enters, locks.lock_.leaves);
}

Step gSelf{"self", 0xFFFFFFFF};
EventMgr* gManager = nullptr;
// The event word still holds the key here, so it serves for both changes. They wait for the run's
// end: the first dispatch goes on to "after", the second finds Record at order 9 behind it.
void RemovesItself(DWORD* event, void* context) {
  gCalls.push_back("self");
  gManager->removePlain(*event, RemovesItself, context);
  gManager->addPlain(*event, 9, Record, &gSelf);
}

TEST_F(Events, ChangesDuringADispatchTakeEffectAfterIt) {
  gManager = manager;
  Step after{"after", 0xFFFFFFFF};
  manager->addPlain(3, 1, RemovesItself, nullptr);
  manager->addPlain(3, 2, Record, &after);
  EXPECT_EQ((Calls{"self", "after"}), Dispatch(3));
  EXPECT_EQ((Calls{"after", "self"}), Dispatch(3));
}

int gAgain = 0;
// With gAgain at 2, the first two runs ask for another and never reach "next"; the third finds 0,
// leaves the word alone and goes on.
void AskAgain(DWORD* event, void*) {
  gCalls.push_back("again");
  if (gAgain-- > 0) *event = kEventAgain;
}

TEST_F(Events, AnEventWordOfAgainRunsTheListAgainWithItsKey) {
  Step next{"next", 0xFFFFFFFF};
  gAgain = 2;
  manager->addPlain(4, 1, AskAgain, nullptr);
  manager->addPlain(4, 2, Record, &next);
  EXPECT_EQ((Calls{"again", "again", "again", "next"}), Dispatch(4));
}

TEST_F(Events, CatchAllHandlersFollowAndStopOnceConsumed) {
  Step own{"own", 0xFFFFFFFF}, eats{"eats", 0}, all1{"all1", 0xFFFFFFFF}, all2{"all2", 0xFFFFFFFF};
  manager->addPlain(kEventCatchAll, 1, Record, &all1);
  manager->addPlain(kEventCatchAll, 2, Record, &all2);
  EXPECT_EQ((Calls{"all1", "all2"}), Dispatch(5)) << "a key without handlers still reaches them";
  manager->addPlain(5, 1, Record, &own);
  EXPECT_EQ((Calls{"own", "all1", "all2"}), Dispatch(5));
  manager->addPlain(6, 1, Record, &eats);
  // A consumed event still reaches the first catch-all handler; the word is still 0 after all1, so
  // all2 does not run.
  EXPECT_EQ((Calls{"eats", "all1"}), Dispatch(6));
}

struct Base {
  virtual ~Base() = default;
  int tag = 11;
};
struct Target {
  int tag = 0;
};
void Member(void* object, DWORD* event) {
  gCalls.push_back("member " + std::to_string(static_cast<Target*>(object)->tag));
  *event = 0;
}

TEST_F(Events, MemberHandlersGetTheirAdjustedObject) {
  struct Pair {
    Target first{1};
    Target second{2};
  } pair;
  manager->addMember(9, 0, Member, LONG(offsetof(Pair, second)), 0, 0, &pair);
  EXPECT_EQ((Calls{"member 2"}), Dispatch(9));
  // Through a virtual-base table: the pointer at the offset, the displacement at the index.
  struct WithTable {
    const LONG* table;
    Target skipped{5};
    Target reached{6};
  } object{nullptr};
  static LONG displacements[2] = {0, 0};
  // The displacement sits at index 1 because index 0 means that no table is used.
  displacements[1] = LONG(offsetof(WithTable, reached));
  object.table = displacements;
  // Removal names the same function, adjustments and object as the add; the old handler would
  // otherwise still answer key 9.
  manager->removeMember(9, Member, LONG(offsetof(Pair, second)), 0, 0, &pair);
  manager->addMember(9, 0, Member, 0, 0, 1, &object);
  EXPECT_EQ((Calls{"member 6"}), Dispatch(9));
}

TEST(EventFactory, OnlyVersionOneGetsAFactory) {
  EXPECT_NE(nullptr, EventMgrGetFactory(0x01000000));
  // Both versions have 0x0100 in their high 16 bits, so they get the same factory; the low bits do
  // not count.
  EXPECT_EQ(EventMgrGetFactory(0x0100FFFF), EventMgrGetFactory(0x01000001));
  EXPECT_EQ(nullptr, EventMgrGetFactory(0x02000000));
  EXPECT_EQ(nullptr, EventMgrGetFactory(0x00010000));
  EventMgrDestroy();
  EXPECT_NE(nullptr, EventMgrGetFactory(0x01000000));
}

}  // namespace eventmgr_test
