// Crafted byte-code that tries to reach outside the interpreter's areas: each is refused by the
// checker or stops with the internal error 34818, and neither the code nor memory beyond the
// interpreter stack changes.
#include "EXECUTE/interp.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/routines.h"
#include "kx_support.h"

namespace kxtest {
namespace escape_test {

int noop(std::int32_t) { return 0; }

class EscapeTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    kelSetSelf(kField);
    ext = kelRegisterExternal({reinterpret_cast<void*>(noop), 1, kExternalWord, 0});
  }
  void TearDown() override {
    kelUnregisterExternal(ext);
    ExecTest::TearDown();
  }
  std::uint32_t ext = 0;
};

// A LongInt local at -88 assigned 5: the source of the crafted assignments.
void sourceLocal(Asm& a) {
  a.op(opPushRefStack), a.u32(std::uint32_t(-88));
  a.op(opPushLong), a.u32(5);
  a.op(opCallTWO), a.u16(std::uint16_t(kelSlotAssignLong * 4)), a.u8(0);
}
// Assigns the local at -88 to the word below it (the target), through the assignment slot.
void assignToTarget(Asm& a) {
  a.op(opPushRefStack), a.u32(std::uint32_t(-88));
  a.op(opCallSwitch), a.u16(std::uint16_t(kelSlotAssign * 4)), a.u8(0);
}

TEST_F(EscapeTest, CraftedModulesAreRefusedOrStopWithoutLeavingTheirAreas) {
  // The header of a LongInt value, so that a routine given the inline bytes would write there.
  alignas(8) std::uint8_t longValue[32] = {};
  kelInitDatum(kelClassLongInt, reinterpret_cast<kelDatum*>(longValue), 0);
  struct Case {
    const char* what;
    void (*emit)(Asm& a, const std::uint8_t* header);
    std::uint16_t argBytes;  // the method's arguments (one word, given by the caller)
    bool refusedByChecker;
  } cases[] = {
      {"a number as the target: a raw write at a fixed low address",
       [](Asm& a, const std::uint8_t*) {
         a.op(opPushLong), a.u32(16);
         assignToTarget(a);
       },
       0, false},
      {"the caller's argument word at the stack's end as the target: a write past the stack",
       [](Asm& a, const std::uint8_t*) {
         a.op(opPushRefStack), a.u32(8);
         assignToTarget(a);
       },
       4, false},
      {"inline bytes of the code as the target: a write into the checked code",
       [](Asm& a, const std::uint8_t* header) {
         a.op(opPushRefCode), a.u16(16);
         for (int i = 0; i < 16; ++i) a.u8(i < 6 ? header[i] : 0);
         assignToTarget(a);
       },
       0, false},
      {"a try end over a local that is no try record: a resumption inside operand bytes",
       [](Asm& a, const std::uint8_t*) {
         a.op(opTry), a.u16(std::uint16_t(-76)), a.rel("onfail", a.here() + 4);
         a.op(opPushLong), a.u32(0x00000018u);  // an opTry byte inside operand bytes
         a.op(opPopTemp);
         a.op(opEndTry), a.u16(std::uint16_t(-88));
         a.label("onfail");
       },
       0, true},
      {"an outside entry the module does not import",
       [](Asm& a, const std::uint8_t*) {
         a.op(opPushLong), a.u32(1);
         a.op(opCallExt), a.u32(4000);
       },
       0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearStack();
    Asm a;
    const int l = a.list({{-88, kelClassLongInt}});
    const int m = a.method(32, l);
    sourceLocal(a);
    c.emit(a, longValue);
    a.ret(c.argBytes, l);
    a.finish();
    const std::vector<std::uint8_t> before = a.b;
    const std::uint32_t imports[] = {ext};
    const kelCheckReport r = kelCheckCode(a.b.data(), a.here(), a.entries.data(), 1, 0, imports, 1);
    if (c.refusedByChecker) {
      EXPECT_NE(r.result, kCheckOk);
      continue;
    }
    ASSERT_EQ(r.result, kCheckOk);
    // Called from the top of the interpreter stack, so the argument word is its last word.
    ASSERT_EQ(kelInterpState().sp, kStackBytes);
    const kelCompiledMethod d = a.descriptor(m);
    const std::uint32_t args[] = {0};
    EXPECT_NE(kelCallMethodGuarded(&d, kField, args, c.argBytes / 4), 0u);
    EXPECT_EQ(newestCode(), 34818u) << newestText();
    EXPECT_EQ(a.b, before);
    EXPECT_EQ(kelInterpState().sp, kStackBytes);
  }
}

// The checker's own refusals of try blocks and arguments.
TEST(CheckerTryBlocks, TryRecordsAreLocalsAndArgumentsAreTheMethodsOwn) {
  struct Case {
    const char* what;
    std::int16_t tryRecord, endRecord;
    std::int32_t argument;  // frame offset addressed, 0 for none
    std::uint16_t argBytes;
    int result;
  } cases[] = {
      {"a try block over a local", -76, -76, 0, 0, kCheckOk},
      {"a try end naming no try record", -76, -80, 0, 0, kCheckBadFrameOffset},
      {"a try record among the arguments", 8, 8, 0, 4, kCheckBadFrameOffset},
      {"the method's own argument", -76, -76, 8, 4, kCheckOk},
      {"the result word after the arguments", -76, -76, 12, 4, kCheckOk},
      {"an argument of the caller's frame", -76, -76, 64, 4, kCheckBadFrameOffset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Asm a;
    a.method(32);
    a.op(opTry), a.u16(std::uint16_t(c.tryRecord)), a.rel("onfail", a.here() + 4);
    if (c.argument) a.op(opPushRefStack), a.u32(std::uint32_t(c.argument)), a.op(opPopTemp);
    a.op(opEndTry), a.u16(std::uint16_t(c.endRecord));
    a.label("onfail");
    a.ret(c.argBytes);
    a.finish();
    EXPECT_EQ(kelCheckCode(a.b.data(), a.here(), a.entries.data(), 1, 0, nullptr, 0).result, c.result);
  }
}

}  // namespace escape_test
}  // namespace kxtest
