// The instruction table and the byte-code checker.
#include <algorithm>

#include "EXECUTE/interp.h"
#include "kelrun/Grammar/kellibry.h"
#include "kx_support.h"

namespace kxtest {
namespace checker_test {

TEST(OpcodeTable, HasTheFortySixInstructionsWithTheirOperandLayouts) {
  EXPECT_STREQ(kelOpcodeTable[0].name, "opPushRefData");
  EXPECT_STREQ(kelOpcodeTable[45].name, "opIDispatch");
  struct Case {
    int op, bytes;
  } cases[] = {{opPushRefData, 5}, {opReturn, 3},     {opCallRun, 6},    {opDebug, 15},
               {opTry, 7},         {opForCompare, 9}, {opCallExtRet, 8}, {opCallDsvt, 4},
               {opCallTempTWO, 8}, {opIDispatch, 8},  {opPopTemp, 1}};
  for (const Case& c : cases) EXPECT_EQ(kelLayoutOf(c.op).fixedBytes, c.bytes) << kelOpcodeTable[c.op].name;
}

// A well-formed module: two methods, a jump, a call, a datum list, a try block, an import.
struct Module {
  Asm a;
  std::uint32_t refStack = 0, jumpZ = 0, call = 0, refData = 0, callExt = 0, popTemp = 0;
  Module() {
    const int l = a.list({{-88, kelClassLogical}});
    a.label("first");
    a.method(32, l);
    a.op(opTry), a.u16(std::uint16_t(-76)), a.rel("fail", a.here() + 4);
    refStack = a.here();
    a.op(opPushRefStack), a.u32(std::uint32_t(-88));
    jumpZ = a.here();
    a.jump(opJumpZ, "done");
    call = a.here();
    a.op(opCall), a.rel("second", a.here() + 4);
    refData = a.here();
    a.op(opPushRefData), a.u32(16);
    callExt = a.here();
    a.op(opCallExt), a.u32(3);
    a.op(opEndTry), a.u16(std::uint16_t(-76));
    a.label("done");
    a.label("fail");
    a.ret(0, l);
    a.label("second");
    a.method(0);
    a.op(opPushLong), a.u32(1);
    popTemp = a.here();
    a.op(opPopTemp);
    a.ret(0);
    a.finish();
  }
  kelCheckReport check(std::uint32_t dataSize = 64) const {
    const std::uint32_t imports[] = {3};
    return kelCheckCode(a.b.data(), a.here(), a.entries.data(), int(a.entries.size()), dataSize, imports, 1);
  }
};

void setS32(std::vector<std::uint8_t>& b, std::uint32_t at, std::int32_t v) { std::memcpy(&b[at], &v, 4); }
std::int32_t getS32(const std::vector<std::uint8_t>& b, std::uint32_t at) {
  std::int32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}

TEST(Checker, AcceptsAWellFormedModule) {
  Module m;
  EXPECT_EQ(m.check().result, kCheckOk);
}

TEST(Checker, RefusesEachKindOfDamage) {
  struct Case {
    const char* what;
    void (*damage)(Module& m);
    int result;
  } cases[] = {
      {"undefined opcode", [](Module& m) { m.a.b[m.popTemp] = 46; }, kCheckBadOpcode},
      {"jump into an instruction", [](Module& m) { setS32(m.a.b, m.jumpZ + 1, getS32(m.a.b, m.jumpZ + 1) + 1); },
       kCheckBadJump},
      {"jump off the code", [](Module& m) { setS32(m.a.b, m.jumpZ + 1, 100000); }, kCheckBadJump},
      {"call of no method entry", [](Module& m) { setS32(m.a.b, m.call + 1, getS32(m.a.b, m.call + 1) + 5); },
       kCheckBadJump},
      {"frame offset in the fixed part", [](Module& m) { setS32(m.a.b, m.refStack + 1, -48); }, kCheckBadFrameOffset},
      {"frame offset below the frame", [](Module& m) { setS32(m.a.b, m.refStack + 1, -72 - 33); },
       kCheckBadFrameOffset},
      {"most negative frame offset", [](Module& m) { setS32(m.a.b, m.refStack + 1, INT32_MIN); }, kCheckBadFrameOffset},
      {"most negative datum-list offset", [](Module& m) { setS32(m.a.b, std::uint32_t(m.a.b.size() - 9), INT32_MIN); },
       kCheckBadList},
      {"data offset outside the data block", [](Module& m) { setS32(m.a.b, m.refData + 1, 65); }, kCheckBadDataOffset},
      {"outside entry not imported", [](Module& m) { setS32(m.a.b, m.callExt + 1, 4); }, kCheckBadImport},
      {"method without its frame set-up", [](Module& m) { m.a.b[m.a.entries[1] + 5] = opPushLong; }, kCheckBadPrologue},
      {"datum list of an unknown class", [](Module& m) { m.a.b[m.a.b.size() - 5] = 0x7F; }, kCheckBadList},
      {"datum list outside the frame", [](Module& m) { setS32(m.a.b, std::uint32_t(m.a.b.size() - 9), -72 - 40); },
       kCheckBadList},
      {"datum list past the end of the code", [](Module& m) { m.a.b.resize(m.a.b.size() - 4); }, kCheckBadList},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Module m;
    c.damage(m);
    const std::uint32_t imports[] = {3};
    const kelCheckReport r = kelCheckCode(m.a.b.data(), std::uint32_t(m.a.b.size()), m.a.entries.data(),
                                          int(m.a.entries.size()), 64, imports, 1);
    EXPECT_EQ(r.result, c.result);
  }
}

// A routine that only calls reach (a procedure, which the module lists with no object) is
// checked when its first call is met: it passes when sound and its damage is found.
TEST(Checker, RoutinesReachedOnlyByCallsAreWalkedToo) {
  const std::uint32_t imports[] = {3};
  Module m;
  const std::uint32_t first[] = {m.a.entries[0]};
  EXPECT_EQ(kelCheckCode(m.a.b.data(), m.a.here(), first, 1, 64, imports, 1).result, kCheckOk);
  Module damaged;
  damaged.a.b[damaged.popTemp] = 46;
  EXPECT_EQ(kelCheckCode(damaged.a.b.data(), damaged.a.here(), first, 1, 64, imports, 1).result, kCheckBadOpcode);
  // A call past the routine's entry finds no method frame set-up there.
  Module inside;
  setS32(inside.a.b, inside.call + 1, getS32(inside.a.b, inside.call + 1) + 5);
  EXPECT_EQ(kelCheckCode(inside.a.b.data(), inside.a.here(), first, 1, 64, imports, 1).result, kCheckBadPrologue);
}

TEST(Checker, RefusesBadSelectorsAndSlots) {
  struct Case {
    std::vector<std::uint8_t> body;
    int result;
    bool returns = true;
  } cases[] = {
      {{opPushLong, 1, 2}, kCheckTruncated, false},         // cut inside its operand
      {{opPushLong, 1, 2, 3, 4}, kCheckTruncated, false},   // runs off the end without returning
      {{opCallProc, 0, 0, 0xFF, 0x01}, kCheckBadSelector},  // AnyType has no procedure 255
      {{opCallONE, 0x02, 0x00, 0}, kCheckBadSlot},          // not a multiple of 4
      {{opCallRun, 6, 0, 0x30, 0, 0}, kCheckBadSlot},       // 6 stack bytes
      {{opCallProc, 0, 0, 14, 0x01}, kCheckOk},             // isAssigned
  };
  for (const Case& c : cases) {
    Asm a;
    a.method(0);
    for (std::uint8_t x : c.body) a.u8(x);
    if (c.returns) a.ret(0);
    EXPECT_EQ(kelCheckCode(a.b.data(), a.here(), a.entries.data(), 1, 0, nullptr, 0).result, c.result)
        << int(c.body[0]);
  }
  // Every slot of the class table may be named (the element slots after the shared ones too),
  // by every slot-calling instruction; the first one past the table may not.
  const unsigned slots[] = {0, kelSlotCount - 1u, kSlotExtent - 1u, kSlotExtent, kSlotExtent + 40u};
  for (unsigned slot : slots) {
    for (kelOpcode op : {opCallONE, opCallTWO, opCallTHREE, opCallSwitch, opCallProp, opCallRun, opCallTempONE}) {
      Asm a;
      a.method(16);
      a.op(op);
      if (op == opCallRun) a.u16(8);
      if (op == opCallTempONE) a.u32(std::uint32_t(-80));
      a.u16(std::uint16_t(slot * 4)), a.u8(0);
      a.ret(0);
      EXPECT_EQ(kelCheckCode(a.b.data(), a.here(), a.entries.data(), 1, 0, nullptr, 0).result,
                slot < kSlotExtent ? kCheckOk : kCheckBadSlot)
          << "slot " << slot << " opcode " << int(op);
    }
  }
}

// Every virtual entry of the vocabulary (the Table's create-statement hooks up to slot 453
// among them) names a slot of the class tables, so the byte-code that calls it passes.
TEST(Checker, AcceptsTheSlotOfEveryVirtualEntryOfTheVocabulary) {
  kelExternalClassDefinition* const* classes = GetRtlClassInfo();
  ASSERT_NE(classes, nullptr);
  int entries = 0, highest = 0;
  for (int id = 0; id < kelClassIdSlots; ++id) {
    const kelExternalClassDefinition* c = classes[id];
    if (!c) continue;
    for (int m = 0; m < c->cMethods; ++m) {
      const kelMethodEntry& e = c->classMethods[m];
      if (!(e.methodFlags & kelMethodVirtual)) continue;
      ASSERT_TRUE(c->classMethodVector && e.methodNumber >= 0 && e.methodNumber < c->cMethodVector) << c->className;
      const std::int32_t dispatch = c->classMethodVector[e.methodNumber];
      ++entries;
      highest = std::max(highest, dispatch / kelDispatchSlotWidth);
      Asm a;
      a.method(16);
      a.op(e.cArgs <= 0 ? opCallONE : e.cArgs == 1 ? opCallTWO : opCallTHREE);
      a.u16(std::uint16_t(dispatch)), a.u8(0);
      a.ret(0);
      EXPECT_EQ(kelCheckCode(a.b.data(), a.here(), a.entries.data(), 1, 0, nullptr, 0).result, kCheckOk)
          << c->className << "." << e.methodName << " slot " << dispatch / kelDispatchSlotWidth;
    }
  }
  EXPECT_GT(entries, 100);
  EXPECT_EQ(highest, 453);  // set$TableVersion
  EXPECT_LT(highest, int(kSlotExtent));
}

}  // namespace checker_test
}  // namespace kxtest
