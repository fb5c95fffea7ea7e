// Method lookup through the caches, the Ctrl+Break prompt.
#include "kx_support.h"

namespace kxtest {
namespace methods_test {

// Method 7 is placed on the form alone, so a lookup that starts at kField has to climb to its
// parent. formMethod and otherMethod are told apart by address, which is how the tests know which
// table entry answered.
class MethodTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    kelSetSelf(kField);
    clearStack();
    world->find(kForm)->methods[7] = &formMethod;
  }
  kelCompiledMethod formMethod{kelExecuteMethod, 0x41000005u, 0};
  kelCompiledMethod otherMethod{kelExecuteMethod, 0x41000105u, 0};
};

TEST_F(MethodTest, AFormMethodCalledOnAFieldWalksUpOnceThenComesFromTheCache) {
  std::uint32_t slot = kField;
  EXPECT_EQ(kelGetMethodPtr(&slot, 7), &formMethod);
  // The handle is in and out: the lookup overwrites it with the object that owns the method. That
  // is why slot is set back to kField before each further call; otherwise the walk would begin at
  // the form.
  EXPECT_EQ(slot, kForm);
  EXPECT_EQ(world->lookups, 2);  // the field, then the form
  // The subject stays the object the call was made on, even though slot has moved to the form.
  EXPECT_EQ(_get_gEnv()->subject, kField);
  slot = kField;
  EXPECT_EQ(kelGetMethodPtr(&slot, 7), &formMethod);
  EXPECT_EQ(slot, kForm);
  EXPECT_EQ(world->lookups, 2);
  // After a reset a changed method is found anew.
  world->find(kForm)->methods[7] = &otherMethod;
  // The cache answers without consulting the form's table, so a replaced method goes unseen until
  // this reset. The fresh walk then adds two lookups, 2 + 2 = 4.
  ResetMethodCache();
  slot = kField;
  EXPECT_EQ(kelGetMethodPtr(&slot, 7), &otherMethod);
  EXPECT_EQ(world->lookups, 4);
}

TEST_F(MethodTest, CollidingObjectsAlternateInTheirCacheEntry) {
  std::uint32_t other = 0;
  // Finds a handle whose entry for method 7 is the same as kField's. Zero means none was found,
  // which the assertion below rejects.
  for (std::uint32_t h = 0x200; h < 0x10000 && !other; ++h)
    if (kelMethodCacheIndex(h, 7) == kelMethodCacheIndex(kField, 7)) other = h;
  ASSERT_NE(other, 0u);
  world->addObject(other, kForm, "field2");
  // An entry remembers one object at a time, so each turn evicts the previous one and costs the
  // full walk of two: the object, then the form.
  for (std::uint32_t h : {kField, other, kField, other}) {
    std::uint32_t slot = h;
    const int before = world->lookups;
    EXPECT_EQ(kelGetMethodPtr(&slot, 7), &formMethod);
    EXPECT_EQ(world->lookups - before, 2) << "re-walked after the other object took the entry";
  }
  std::uint32_t slot = other;
  kelGetMethodPtr(&slot, 7);
  // The entry now holds other, so asking for it again straight away must add no lookups.
  const int before = world->lookups;
  slot = other;
  kelGetMethodPtr(&slot, 7);
  EXPECT_EQ(world->lookups, before);
}

TEST_F(MethodTest, LookupFailuresAndObjectsWithoutAForm) {
  std::uint32_t none = 0;
  EXPECT_EQ(kelGetMethodPtr(&none, 7), nullptr);
  std::uint32_t orphan = 0x999;
  // Neither handle yields an object to search, and that gives null with no error pushed. An
  // existing object that lacks the method, as below, throws instead.
  EXPECT_EQ(kelGetMethodPtr(&orphan, 7), nullptr);
  EXPECT_EQ(stackCount(), 0);
  std::uint32_t slot = kBox;
  EXPECT_THROW(kelGetMethodPtr(&slot, 8), kelScriptFailure);
  EXPECT_EQ(newestCode(), DWORD(kErrMethodNotVisible));
  EXPECT_EQ(newestText(), "The method, '' is not visible from the object, 'box1'.\r\n");
  clearStack();
  // Method 7 is still in the form's table, so the form's mode alone makes this lookup fail.
  world->find(kForm)->mode = 0x400;
  slot = kField;
  EXPECT_THROW(kelGetMethodPtr(&slot, 7), kelScriptFailure);
  EXPECT_EQ(newestCode(), DWORD(kErrNotRunMode));
}

// The first 31 bytes of a name choose its cache entry, but only the whole name (its length and
// every byte, the zero bytes of by-value arguments included) finds a cached result.
TEST_F(MethodTest, NameCacheChoosesItsEntryByTheFirst31BytesAndMatchesWholeNames) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded zero bytes, where a plain literal would end the string at the
  // first one. The second pair differs only in its ninth byte, the third only in length, 7 against
  // 8.
  struct Case {
    const char* what;
    std::string a, b;
  } cases[] = {
      {"40 characters, alike in the first 31", std::string(31, 'M') + "AAAAAAAAA", std::string(31, 'M') + "BBBBBBBBB"},
      {"alike up to a by-value argument", "PICK\x03\x00\x11\x01\x08\x11"s, "PICK\x03\x00\x11\x01\x0B\x11"s},
      {"one longer than the other", "PICK\x02\x00\x11"s, "PICK\x02\x00\x11\x11"s},
  };
  // A UIObject value that designates the form.
  alignas(8) std::uint8_t value[98] = {};
  value[4] = kelClassUIObject;
  // The handle sits at offset 6, which is not aligned for 32 bits, so it is copied bytewise.
  std::memcpy(value + 6, &kForm, 4);
  const std::uint32_t valueCell = kelMapArea(value, sizeof value, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetMethodCache();
    world->nameLookups = 0;
    world->find(kForm)->named.clear();
    world->find(kForm)->named[c.a] = &formMethod;
    world->find(kForm)->named[c.b] = &otherMethod;
    // Only the first pair is bound to share an entry. The shorter names may or may not collide, so
    // the expected count is worked out from the real indexes.
    const bool shared =
        kelNameCacheIndex(kForm, c.a.data(), c.a.size()) == kelNameCacheIndex(kForm, c.b.data(), c.b.size());
    if (c.a.size() >= 31) {
      EXPECT_TRUE(shared);
    }
    // A name that replaced the other's key in a shared entry sends the other back to the services.
    struct Step {
      const std::string* name;
      const kelCompiledMethod* found;
      // Running total since the start of the case. With a shared entry it goes 1, 1, 2, 2, 3,
      // because b pushed a out; with separate entries the last step stays at 2.
      int lookups;
    } steps[] = {{&c.a, &formMethod, 1},
                 {&c.a, &formMethod, 1},
                 {&c.b, &otherMethod, 2},
                 {&c.b, &otherMethod, 2},
                 {&c.a, &formMethod, shared ? 3 : 2}};
    for (const Step& s : steps) {
      std::uint32_t slot = valueCell;
      EXPECT_EQ(kelGetMethodPtrByName(&slot, s.name->data(), s.name->size()), s.found);
      EXPECT_EQ(world->nameLookups, s.lookups);
    }
  }
  // A name the object lacks fails with its display form.
  std::uint32_t slot = valueCell;
  const std::string missing = "PICK\x03\x00\x11\x01\x0A\x11"s;
  EXPECT_THROW(kelGetMethodPtrByName(&slot, missing.data(), missing.size()), kelScriptFailure);
  EXPECT_EQ(newestCode(), DWORD(kErrMethodNotVisible));
  // The bytes after PICK are shown as parameter and return types, and the object named is the form
  // the value designates, not the cell.
  EXPECT_EQ(newestText(),
            "The method, 'PICK(SmallInt,var Time) SmallInt' is not visible from the object, '#FORM1'.\r\n");
  // The mapping refers to a local array, so it has to go before the function returns.
  kelUnmapArea(valueCell);
}

TEST_F(MethodTest, BreakPromptYesStopsTheScriptAndNoContinues) {
  // Static, so that the lambda can use them without a capture.
  static int prompts = 0;
  static int answer = IDYES;
  ActivateCtrlBreak(app());
  kelSetBreakPrompt([](APInfo*, const char* caption) {
    ++prompts;
    EXPECT_STREQ(caption, "Program interrupted.");
    return answer;
  });
  // A Logical True tested by the conditional jump.
  alignas(8) std::uint8_t storage[16] = {};
  auto* t = reinterpret_cast<kelDatum*>(storage);
  kelInitLogical(t);
  kelAssignLong(t, 1);
  for (int a : {IDYES, IDNO}) {
    SCOPED_TRACE(a);
    answer = a;
    prompts = 0;
    clearStack();
    kelSetControlBreakHit();
    bool failed = false;
    // Starts at -1 so that a 0 afterwards proves the test really returned.
    int result = -1;
    try {
      // The conditional jump's test is where a pending break is noticed. Yes makes it throw; No
      // lets it go on and return 0, since the value is True.
      result = kelTestLogicalZero(t);
    } catch (const kelScriptFailure&) {
      failed = true;
    }
    EXPECT_EQ(prompts, 1);
    // Either answer uses up the break, so one key press asks once.
    EXPECT_EQ(isControlBreakHit(), 0);
    EXPECT_EQ(failed, a == IDYES);
    if (a == IDYES) {
      EXPECT_EQ(newestCode(), DWORD(kErrStopped));
    }
    if (a == IDNO) {
      EXPECT_EQ(result, 0);
    }
  }
  // Without the watcher active for the application nothing is asked.
  DeactivateCtrlBreak(app());
  prompts = 0;
  kelSetControlBreakHit();
  EXPECT_EQ(kelTestLogicalZero(t), 0);
  EXPECT_EQ(prompts, 0);
  kelDestroy(t);
}

// Positions count characters of the original text, not of the growing result: with 10 and 25, <B>
// still follows y although <A> has already added three characters. In the case 12, 5 the text up
// to 12 is already copied, so the second value lands right behind the first. Equal positions keep
// the order of the values.
TEST(EmbeddedQuery, ValuesGoInAtTheirPositionsOfTheInlineText) {
  const char* text = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
  struct Case {
    std::vector<std::uint16_t> at;
    std::vector<std::string> values;
    std::string expected;
  } cases[] = {
      {{10, 25}, {"<A>", "<B>"}, "abcdefghij<A>klmnopqrstuvwxy<B>z0123"},
      {{}, {}, text},
      {{0, 30}, {"[", "]"}, std::string("[") + text + "]"},
      {{40}, {"!"}, std::string(text) + "!"},                     // past the text: at its end
      {{12, 5}, {"1", "2"}, "abcdefghijkl12mnopqrstuvwxyz0123"},  // out of order: no earlier
      {{3, 3}, {"", "x"}, "abcxdefghijklmnopqrstuvwxyz0123"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kelQueryText(text, c.at.data(), int(c.at.size()), c.values.data()), c.expected);
  }
}

}  // namespace methods_test
}  // namespace kxtest
