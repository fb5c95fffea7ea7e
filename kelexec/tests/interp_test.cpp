// The interpreter over hand-assembled byte-code: conditional jumps, unwinding through frames,
// switch menus, conversions, frame set-up, the depth limit.
#include <cmath>

#include "EXECUTE/interp.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "kx_support.h"
#include "win32/testhooks.h"

namespace kxtest {
namespace interp_test {

// Assembles small byte-code methods by hand, runs them through kelCallMethodGuarded and checks
// what they did. A method cannot report directly, so it calls registered outside procedures that
// append to one shared log or keep a pointer or value image in globals. The usual order is to
// declare the locals, open the method, emit code, return, finish and then take the descriptor. The
// log outlives a single test, so SetUp empties it and loops over cases empty it again. The last
// tests compare the interpreter's own arithmetic with the slot routines, and translated loops with
// interpreted ones.
std::vector<std::int64_t>& log() {
  static std::vector<std::int64_t> l;
  return l;
}
// Takes one word off the operand stack, so calling it repeatedly also unloads a result of several
// words, top word first.
int record(std::int32_t v) {
  log().push_back(v);
  return 0;
}
// The offset of 1000 keeps depths apart from recorded values: an empty operand stack logs 1000,
// three words log 1003.
int recordDepth() {
  log().push_back(1000 + kelCurrentOperandDepth());
  return 0;
}
int recordSelf() {
  log().push_back(std::int64_t(kelSelfc()));
  return 0;
}
// Outside procedures get numbers: these take the cell of a value or of the frame base.
kelDatum* gKept = nullptr;
// Keeps the address beyond the call, so a test can look at a frame's local after that frame has
// been unwound.
int keep(std::uint32_t cell) {
  gKept = static_cast<kelDatum*>(kelCellPointer(cell, sizeof(kelDatum)));
  return 0;
}
std::uint32_t gFrameSize = 0;
// The procedure receives just the frame cell, so the test must set gFrameSize first. The frame
// grows downwards: the fixed part lies directly below the base and the gFrameSize bytes checked
// here lie below that.
int checkFrameZero(std::uint32_t frameCell) {
  const std::uint8_t* frameBase = static_cast<const std::uint8_t*>(kelCellPointer(frameCell, 1));
  const std::uint8_t* low = frameBase - kFrameFixedBytes - gFrameSize;
  bool zero = true;
  for (std::uint32_t i = 0; i < gFrameSize; ++i) zero = zero && low[i] == 0;
  log().push_back(zero ? 1 : 0);
  return 0;
}

// Registers the outside procedures and holds the numbers byte-code uses to call them. The count in
// each registration is the number of words the procedure takes: one for rec, keepIt and zero, none
// for depth and self.
struct Externals {
  std::uint32_t rec, depth, self, keepIt, zero;
  Externals() {
    rec = kelRegisterExternal({reinterpret_cast<void*>(record), 1, kExternalWord, 0});
    depth = kelRegisterExternal({reinterpret_cast<void*>(recordDepth), 0, kExternalWord, 0});
    self = kelRegisterExternal({reinterpret_cast<void*>(recordSelf), 0, kExternalWord, 0});
    keepIt = kelRegisterExternal({reinterpret_cast<void*>(keep), 1, kExternalWord, 0});
    zero = kelRegisterExternal({reinterpret_cast<void*>(checkFrameZero), 1, kExternalWord, 0});
  }
  ~Externals() {
    for (std::uint32_t e : {rec, depth, self, keepIt, zero}) kelUnregisterExternal(e);
  }
};

class InterpTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    log().clear();
    kelSetSelf(kField);
  }
  // The pushed word is consumed by the call, so this can be placed anywhere without changing the
  // operand depth.
  void emitRecord(Asm& a, std::int32_t v) {
    a.op(opPushLong), a.u32(std::uint32_t(v));
    a.op(opCallExt), a.u32(ext.rec);
  }
  // value = n through the value's assign-a-32-bit-integer slot.
  void emitAssignLong(Asm& a, std::int32_t local, std::int32_t n) {
    // The receiver goes first and the argument on top, the order opCallTWO expects. Slot operands
    // are encoded as the slot number times four, and both words are gone after the call.
    a.op(opPushRefStack), a.u32(std::uint32_t(local));
    a.op(opPushLong), a.u32(std::uint32_t(n));
    a.op(opCallTWO), a.u16(std::uint16_t(kelSlotAssignLong * 4)), a.u8(0);
  }
  // A member, so the procedures are registered before SetUp runs and stay registered until after
  // TearDown.
  Externals ext;
};

TEST_F(InterpTest, ConditionalJumpTestsLogicalsConvertsOthersAndRefusesUnassignedValues) {
  struct Case {
    const char* what;
    int classId;
    bool assign;
    std::int32_t value;
    std::int64_t expected;  // 2 jumped, 1 fell through, 0 failed
  } cases[] = {
      {"Logical False jumps", kelClassLogical, true, 0, 2},
      {"Logical True falls through", kelClassLogical, true, 1, 1},
      {"SmallInt 0 converts and jumps", kelClassSmallInt, true, 0, 2},
      {"LongInt 5 converts and falls through", kelClassLongInt, true, 5, 1},
      {"unassigned value fails", kelClassLogical, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log().clear();
    clearStack();
    Asm a;
    // Each local is listed as frame offset and class. The same list goes to the method's entry and
    // to its return, which must agree on the values the frame holds.
    const int l = a.list({{-88, c.classId}});
    const int m = a.method(32, l);
    if (c.assign) emitAssignLong(a, -88, c.value);
    a.op(opPushRefStack), a.u32(std::uint32_t(-88));
    a.jump(opJumpZ, "jumped");
    emitRecord(a, 1);
    // Without this jump the fall-through path would run on into the other branch and log both 1
    // and 2.
    a.jump(opJump, "end");
    a.label("jumped");
    emitRecord(a, 2);
    a.label("end");
    a.ret(0, l);
    a.finish();
    const kelCompiledMethod d = a.descriptor(m);
    const DWORD failed = kelCallMethodGuarded(&d, kField, nullptr, 0);
    if (c.expected == 0) {
      EXPECT_EQ(failed, kScriptException);
      EXPECT_TRUE(log().empty());
      EXPECT_EQ(newestCode(), DWORD(kErrUnassigned));
      const char* file = nullptr;
      int line = 0;
      // File and line are values the interpreter reports with the error, not positions in this
      // test. They are compared exactly.
      kelTFLastInternalError(&file, &line);
      EXPECT_STREQ(file, ".\\EXECUTE\\rtlcmds");
      EXPECT_EQ(line, 892);
      EXPECT_NE(newestText().find("unassigned variable"), std::string::npos);
    } else {
      EXPECT_EQ(failed, 0u);
      EXPECT_EQ(log(), std::vector<std::int64_t>{c.expected});
    }
  }
}

// A slot call whose receiver word is a plain number, not a value's cell, is refused before
// any routine runs, whichever instruction makes it.
TEST_F(InterpTest, ASlotCallRefusesAReceiverThatIsNoValue) {
  for (const kelOpcode op : {opCallSwitch, opCallTempTWO, opCallTempONE}) {
    SCOPED_TRACE(int(op));
    clearStack();
    Asm a;
    const int l = a.list({{-88, kelClassString}, {-108, kelClassString}});
    const int m = a.method(32, l);
    // The form with one operand takes just the receiver. The two others need a second word beneath
    // it, or they would run short before the receiver is examined.
    if (op != opCallTempONE) a.op(opPushRefStack), a.u32(std::uint32_t(-88));
    a.op(opPushLong), a.u32(5);  // the receiver, on top
    if (op == opCallSwitch)
      a.op(op), a.u16(std::uint16_t(kelSlotAssign * 4)), a.u8(0);
    else
      a.op(op), a.u32(std::uint32_t(-108)), a.u16(std::uint16_t(kelSlotAssign * 4)), a.u8(0);
    a.ret(0, l);
    a.finish();
    const kelCompiledMethod d = a.descriptor(m);
    EXPECT_EQ(kelCallMethodGuarded(&d, kField, nullptr, 0), kScriptException);
    const char* file = nullptr;
    int line = 0;
    kelTFLastInternalError(&file, &line);
    EXPECT_STREQ(file, ".\\EXECUTE\\rtlcmds");
    EXPECT_EQ(line, 229);
  }
}

// Outer (try block) -> middle (String local, changes self) -> inner (fails).
TEST_F(InterpTest, FailureThreeFramesDeepResumesAtOuterOnfailWithEmptyStackAndEnvironmentRestored) {
  Asm a;
  const int lm = a.list({{-104, kelClassString}});
  const int li = a.list({{-82, kelClassLogical}});
  const int outer = a.method(32);
  // The distance to the handler counts from the end of its own four-byte field. At this point
  // here() is the start of the field, so the base is here() + 4, as in the calls below.
  a.op(opTry), a.u16(std::uint16_t(-76)), a.rel("onfail", a.here() + 6 - 2);
  a.op(opPushWord), a.u16(1);  // words left on the operand stack when the failure comes
  a.op(opPushLong), a.u32(2);
  a.op(opCall), a.rel("middle", a.here() + 4);
  a.op(opEndTry), a.u16(std::uint16_t(-76));
  emitRecord(a, 100);
  a.ret(0);
  a.label("onfail");
  a.op(opCallExt), a.u32(ext.depth);
  a.op(opCallExt), a.u32(ext.self);
  emitRecord(a, 200);
  a.ret(0);

  a.label("middle");
  a.method(64, lm);
  a.op(opPushRefStack), a.u32(std::uint32_t(-104));
  a.op(opPushRefCode), a.u16(6);
  // The explicit length of 6 takes the terminating zero along with the five letters. It must equal
  // the count emitted just before, because execution resumes after that many inline bytes.
  for (char ch : std::string("hello", 6)) a.u8(std::uint8_t(ch));
  a.op(opCallTWO), a.u16(std::uint16_t(kelSlotAssignString * 4)), a.u8(0);
  a.op(opPushRefStack), a.u32(std::uint32_t(-104));
  a.op(opCallExt), a.u32(ext.keepIt);
  // The object number lies inline in the code as four bytes, and opSetSelf receives a reference to
  // them instead of the number itself.
  a.op(opPushRefCode), a.u16(4), a.u32(kBox);
  a.op(opSetSelf), a.u16(0);
  a.op(opCallExt), a.u32(ext.self);
  a.op(opCall), a.rel("inner", a.here() + 4);
  emitRecord(a, 300);
  a.ret(0, lm);

  a.label("inner");
  a.method(32, li);
  // This Logical has not been assigned, so the conditional jump below raises the failure. Its
  // target is the very next instruction, since the jump itself does not matter here.
  a.op(opPushRefStack), a.u32(std::uint32_t(-82));
  a.jump(opJumpZ, "never");
  a.label("never");
  a.ret(0, li);
  a.finish();

  const kelCompiledMethod d = a.descriptor(outer);
  // The result is 0 although an error occurred, because the outer method's handler dealt with it.
  // The records 100 and 300 are missing from the log, as both lie on paths the failure skipped.
  EXPECT_EQ(kelCallMethodGuarded(&d, kField, nullptr, 0), 0u);
  // The middle frame ran as the box; the outer onfail runs as the field again, with nothing
  // left on its operand stack; the middle frame's String was destroyed.
  EXPECT_EQ(log(), (std::vector<std::int64_t>{kBox, 1000, kField, 200}));
  // The pointer leads into interpreter stack memory, which still exists after the unwinding.
  // Reading the value as unassigned shows that its String was destroyed and not merely abandoned.
  ASSERT_NE(gKept, nullptr);
  EXPECT_FALSE(kelIsAssigned(gKept));
  EXPECT_EQ(newestCode(), DWORD(kErrUnassigned));  // the error stays until cleared
  EXPECT_EQ(kelSelfc(), kField);
  EXPECT_EQ(kelInterpState().registration, 0u);  // every registration unlinked once
  EXPECT_EQ(kelInterpState().frame, 0u);
}

TEST_F(InterpTest, SwitchMenuContinuesAtTheChosenEntry) {
  // Static because the presenter below captures nothing. Both are set again for each case.
  static int shown = 0;
  static int answer = 0;
  kelSetMenuPresenter([](const char* const* items, int n) {
    ++shown;
    EXPECT_STREQ(items[0], "");
    // Returning the item count stands for no choice. With two items an answer of -1 gives 2, which
    // selects the extra last entry.
    return answer < 0 ? n : answer;
  });
  struct Case {
    // A menu of n items has n + 1 entries. With no items the presenter is not called at all and
    // execution goes straight to entry 0.
    int n, answer, expectedEntry, expectedShown;
  } cases[] = {{0, 0, 0, 0}, {2, -1, 2, 1}, {2, 1, 1, 1}, {2, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n * 10 + c.answer);
    log().clear();
    shown = 0;
    answer = c.answer;
    Asm a;
    const int l = a.list({{-98, kelClassString}, {-124, kelClassString}});
    const int m = a.method(64, l);
    if (c.n == 2) {
      a.op(opPushRefStack), a.u32(std::uint32_t(-98));
      a.op(opPushRefStack), a.u32(std::uint32_t(-124));
    }
    a.op(opSwitchMenu), a.u16(std::uint16_t(c.n));
    // Each distance here counts from the start of its own table field, unlike the jumps and calls,
    // which count from the end of theirs.
    for (int k = 0; k <= c.n; ++k) a.rel("e" + std::to_string(k), a.here());
    for (int k = 0; k <= c.n; ++k) {
      a.label("e" + std::to_string(k));
      emitRecord(a, k);
      // A depth of 1000 shows that the item references were taken off the stack, whichever entry
      // was chosen.
      a.op(opCallExt), a.u32(ext.depth);
      a.ret(0, l);
    }
    a.finish();
    const kelCompiledMethod d = a.descriptor(m);
    EXPECT_EQ(kelCallMethodGuarded(&d, kField, nullptr, 0), 0u);
    EXPECT_EQ(log(), (std::vector<std::int64_t>{c.expectedEntry, 1000}));
    EXPECT_EQ(shown, c.expectedShown);
  }
}

TEST_F(InterpTest, SwitchMenuShowsAPopUpMenuOfTheItemsByDefault) {
  // The menu at the mouse: the items in source order as their texts, command ids from 20000.
  struct Pick {
    UINT command;
    std::vector<std::string> seen;
    int shown = 0;
  } pick;
  vrplat::ui::SetPopupMenuHook(
      [](const vrplat::ui::PopupMenuInfo& info, void* context) {
        // The hook captures nothing and gets the test's Pick through the context pointer, for the
        // command to choose as well as for the items it saw.
        auto* p = static_cast<Pick*>(context);
        ++p->shown;
        p->seen.clear();
        for (int i = 0; i < GetMenuItemCount(info.menu); ++i) {
          char text[64] = {};
          GetMenuStringA(info.menu, UINT(i), text, sizeof text, MF_BYPOSITION);
          p->seen.push_back(text + std::string("=") + std::to_string(GetMenuItemID(info.menu, i)));
        }
        // Command 0 means that the user dismisses the menu. The menu is also ended when the
        // command cannot be chosen, so the test does not hang with it open.
        if (!p->command || !vrplat::ui::ChooseMenuItem(p->command)) EndMenu();
        return false;
      },
      &pick);
  struct Case {
    UINT command;
    // The entry is the command id less 20000, so 20001 leads to entry 1. Dismissal leads to entry
    // 2, the one after the last item.
    int entry;
  } cases[] = {{20001, 1}, {20000, 0}, {0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    log().clear();
    pick.command = c.command;
    pick.shown = 0;
    Asm a;
    const int l = a.list({{-98, kelClassString}, {-108, kelClassLongInt}});
    const int m = a.method(64, l);
    a.op(opPushRefStack), a.u32(std::uint32_t(-98));
    a.op(opPushRefCode), a.u16(6), a.u8('F'), a.u8('i'), a.u8('r'), a.u8('s'), a.u8('t'), a.u8(0);
    a.op(opCallTWO), a.u16(std::uint16_t(kelSlotAssignString * 4)), a.u8(0);
    // A LongInt item shows that values other than Strings are turned into text for the menu: 42
    // appears as "42".
    emitAssignLong(a, -108, 42);
    a.op(opPushRefStack), a.u32(std::uint32_t(-98));
    a.op(opPushRefStack), a.u32(std::uint32_t(-108));
    a.op(opSwitchMenu), a.u16(2);
    for (int k = 0; k <= 2; ++k) a.rel("e" + std::to_string(k), a.here());
    for (int k = 0; k <= 2; ++k) {
      a.label("e" + std::to_string(k));
      emitRecord(a, k);
      a.ret(0, l);
    }
    a.finish();
    const kelCompiledMethod d = a.descriptor(m);
    EXPECT_EQ(kelCallMethodGuarded(&d, kField, nullptr, 0), 0u) << newestText();
    EXPECT_EQ(log(), (std::vector<std::int64_t>{c.entry}));
    EXPECT_EQ(pick.shown, 1);
    EXPECT_EQ(pick.seen, (std::vector<std::string>{"First=20000", "42=20001"}));
  }
  // The hook holds the address of pick, a local of this test, so it must be removed before pick
  // goes out of scope.
  vrplat::ui::SetPopupMenuHook(nullptr, nullptr);
}

TEST_F(InterpTest, ConvertLeavesOneTwoOrThreeWordsByResultKind) {
  struct Case {
    int number, kind, words;
  } cases[] = {{25, 2, 1}, {27, 4, 2}, {30, 5, 3}};  // to a C long, a double, an extended real
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    log().clear();
    Asm a;
    const int l = a.list({{-80, kelClassSmallInt}});
    const int m = a.method(32, l);
    emitAssignLong(a, -80, 7);
    a.op(opPushRefStack), a.u32(std::uint32_t(-80));
    // A procedure selector has the class in its high byte and the procedure number in its low
    // byte. The separate kind byte tells how many words the result occupies.
    a.op(opConvert), a.u16(std::uint16_t(kelClassAnyType << 8 | c.number)), a.u8(std::uint8_t(c.kind));
    // Depth is taken before the calls that unload the result, so log()[0] counts all its words and
    // the words themselves start at log()[1].
    a.op(opCallExt), a.u32(ext.depth);
    for (int w = 0; w < c.words; ++w) a.op(opCallExt), a.u32(ext.rec);
    a.ret(0, l);
    a.finish();
    const kelCompiledMethod d = a.descriptor(m);
    ASSERT_EQ(kelCallMethodGuarded(&d, kField, nullptr, 0), 0u) << newestText();
    ASSERT_EQ(log().size(), std::size_t(1 + c.words));
    EXPECT_EQ(log()[0], 1000 + c.words);
    if (c.kind == 2) {
      EXPECT_EQ(log()[1], 7);
    }
    if (c.kind == 4) {
      // The low word is on top and is logged first. The casts to 32 bits unsigned remove the sign
      // extension of the log's 64-bit entries, which would otherwise spill into the high half.
      const std::uint64_t bits = std::uint64_t(std::uint32_t(log()[1])) | std::uint64_t(std::uint32_t(log()[2])) << 32;
      double d7;
      std::memcpy(&d7, &bits, 8);
      EXPECT_EQ(d7, 7.0);
    }
    if (c.kind == 5) {
      // 7 = 1.75 * 2^2: mantissa 0xE000000000000000, exponent 16385.
      EXPECT_EQ(std::uint32_t(log()[1]), 0u);
      EXPECT_EQ(std::uint32_t(log()[2]), 0xE0000000u);
      // Sign and exponent fill just the low 16 bits of the third word, so the rest is masked off.
      // The exponent is the bias 16383 plus 2.
      EXPECT_EQ(std::uint32_t(log()[3]) & 0xFFFF, 16385u);
    }
  }
}

TEST_F(InterpTest, LargeFramesAreAllZeroBeforeTheirValuesAreBuilt) {
  for (std::uint32_t size : {4096u, 4100u, 12288u}) {
    SCOPED_TRACE(size);
    log().clear();
    // Leave garbage where the frame will lie.
    std::uint8_t* stack = kelStackBase();
    // The stack grows down from sp, so the frame lies at the upper end of the filled range.
    // Without this garbage, memory that happened to be zero would hide a frame that was not
    // cleared.
    std::memset(stack + 65536, 0xAB, kelInterpState().sp - 65536);
    gFrameSize = size;
    Asm a;
    const int m = a.method(size);
    // Offset 0 pushes the frame base itself, from which the procedure works out where the cleared
    // bytes lie.
    a.op(opPushRefStack), a.u32(0);
    a.op(opCallExt), a.u32(ext.zero);
    a.ret(0);
    a.finish();
    const kelCompiledMethod d = a.descriptor(m);
    EXPECT_EQ(kelCallMethodGuarded(&d, kField, nullptr, 0), 0u);
    EXPECT_EQ(log(), std::vector<std::int64_t>{1});
  }
}

TEST_F(InterpTest, ArgumentsArePassedAtPlusEightAndRemovedByReturn) {
  Asm a;
  const int m = a.method(0);
  // Arguments lie above the frame base in the order given: 11 at +8 and 22 at +12. The return's
  // operand of 8 removes both words, which is why sp must match afterwards.
  a.op(opPushValRef), a.u32(8);
  a.op(opCallExt), a.u32(ext.rec);
  a.op(opPushValRef), a.u32(12);
  a.op(opCallExt), a.u32(ext.rec);
  a.op(opCallExt), a.u32(ext.depth);
  a.ret(8);
  a.finish();
  const kelCompiledMethod d = a.descriptor(m);
  const std::uint32_t before = kelInterpState().sp;
  const std::uint32_t args[] = {11, 22};
  EXPECT_EQ(kelCallMethodGuarded(&d, kField, args, 2), 0u);
  EXPECT_EQ(log(), (std::vector<std::int64_t>{11, 22, 1000}));
  EXPECT_EQ(kelInterpState().sp, before);
}

TEST_F(InterpTest, NestingBeyondTheDepthLimitFailsWithStackOverflow) {
  Asm a;
  // The label comes before the method's set-up, so each call builds a new frame and the depth
  // grows until the limit is reached.
  a.label("entry");  // the method calls its own entry
  const int m = a.method(0);
  a.op(opCall), a.rel("entry", a.here() + 4);
  a.ret(0);
  a.finish();
  const kelCompiledMethod d = a.descriptor(m);
  EXPECT_EQ(kelCallMethodGuarded(&d, kField, nullptr, 0), kScriptException);
  EXPECT_EQ(newestCode(), DWORD(kErrStackOverflow));
  // All nested frames must be unwound by the failure; a depth left over would shorten the limit
  // for later calls.
  EXPECT_EQ(kelInterpState().depth, 0);
  EXPECT_EQ(kelInterpState().frame, 0u);
}

TEST_F(InterpTest, ValueLayerFaultsUnwindLikeScriptFailures) {
  // Reading an address outside every area is refused with the internal error.
  Asm a;
  const int m = a.method(0);
  a.op(opPushLong), a.u32(0x7EFFFFF0u);
  a.op(opPushConRef);
  a.ret(0);
  a.finish();
  const kelCompiledMethod d = a.descriptor(m);
  EXPECT_EQ(kelCallMethodGuarded(&d, kField, nullptr, 0), kScriptException);
  EXPECT_EQ(newestCode(), 34818u);
}

TEST_F(InterpTest, ProceduresTakeTheirArgumentsAndOnlyAScriptResultValue) {
  // A result class of a C type is the routine's answer (what opForCompare tests), no value on
  // the operand stack; a script class result is the value after the arguments.
  constexpr int Any = kelClassAnyType << 8;
  struct Case {
    int selector, words;
  } cases[] = {
      {Any | 14, 2},  // isAssigned(AnyType) -> Logical: the argument and the result value
      {Any | 16, 1},  // unAssign(&AnyType): no result
      {Any | 24, 1},  // kel$convertFrom(SmallInt) -> CWORD
      {Any | 52, 3},  // kel$ForCompare(control, end, step) -> CWORD
      {Any | 66, 2},  // kel$ForCompare(control, end) -> CWORD
      {Any | 255, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(kelProcedureWords(std::uint16_t(c.selector)), c.words) << c.selector;

  // isAssigned through opCallProc leaves the operand stack empty and fills its result.
  Asm a;
  const int l = a.list({{-80, kelClassSmallInt}, {-96, kelClassLogical}});
  const int m = a.method(32, l);
  emitAssignLong(a, -80, 7);
  // The result value goes below the argument. The byte count given to opCallProc is 4, one
  // argument word, and does not include the result.
  a.op(opPushRefStack), a.u32(std::uint32_t(-96));
  a.op(opPushRefStack), a.u32(std::uint32_t(-80));
  a.op(opCallProc), a.u16(4), a.u16(std::uint16_t(Any | 14));
  a.op(opCallExt), a.u32(ext.depth);
  a.op(opPushRefStack), a.u32(std::uint32_t(-96));
  // A False result would skip the record and leave 1000 alone in the log, so the logged 1 proves
  // the value and not just the call.
  a.jump(opJumpZ, "false");
  emitRecord(a, 1);
  a.label("false");
  a.ret(0, l);
  a.finish();
  const kelCompiledMethod d = a.descriptor(m);
  ASSERT_EQ(kelCallMethodGuarded(&d, kField, nullptr, 0), 0u) << newestText();
  EXPECT_EQ(log(), (std::vector<std::int64_t>{1000, 1}));  // empty stack; the result is True
}

TEST_F(InterpTest, CountedLoopComparesWithoutAResultWord) {
  constexpr std::uint16_t forCompare = kelClassAnyType << 8 | 66;  // (SmallInt, SmallInt)
  // Skips instead of failing when no routine is registered for this selector, since the loop could
  // not run at all.
  if (!kelProcedureRoutine(forCompare)) GTEST_SKIP() << "kel$ForCompare has no routine yet";
  Asm a;
  const int l = a.list({{-80, kelClassSmallInt}, {-88, kelClassSmallInt}});
  const int m = a.method(16, l);
  emitAssignLong(a, -80, 1);
  emitAssignLong(a, -88, 3);
  a.label("top");
  a.op(opPushRefStack), a.u32(std::uint32_t(-88));  // end
  a.op(opPushRefStack), a.u32(std::uint32_t(-80));  // control, on top
  // Compares and leaves the loop once the control value has passed the end. The operand 8 is the
  // two argument words in bytes; both are consumed, so the loop pushes them again at the top.
  a.op(opForCompare), a.u16(8), a.u16(forCompare), a.rel("exit", a.here() + 4);
  a.op(opCallExt), a.u32(ext.depth);
  a.op(opPushRefStack), a.u32(std::uint32_t(-80));
  a.op(opCallONE), a.u16(std::uint16_t(kelSlotIncrementByOne * 4)), a.u8(0);
  a.jump(opJump, "top");
  a.label("exit");
  a.op(opCallExt), a.u32(ext.depth);
  a.ret(0, l);
  a.finish();
  const kelCompiledMethod d = a.descriptor(m);
  ASSERT_EQ(kelCallMethodGuarded(&d, kField, nullptr, 0), 0u) << newestText();
  // The control value runs through 1, 2 and 3, giving three records from the body and one after
  // the exit. An unchanged depth in all four shows that no comparison leaves a word behind.
  EXPECT_EQ(log(), (std::vector<std::int64_t>{1000, 1000, 1000, 1000}));
}

// The interpreter computes plain SmallInt, LongInt and Number operands itself; every operator and
// store must give what the class's slot routine gives: the same result image (class, state,
// payload) and the same error, at the limits of each class, with blank operands (which the slot
// routine handles) and with mixed classes.
struct Image {
  // Not filled by capture, which sees just the value. The test adds the code from the caught
  // exception or from the error stack.
  int code = 0;
  std::uint8_t classId = 0, flags = 0;
  std::uint8_t payload[8] = {};
  bool operator==(const Image& o) const {
    return code == o.code && classId == o.classId && flags == o.flags && std::memcmp(payload, o.payload, 8) == 0;
  }
};
Image gCaptured;
int capture(const kelDatum* v) {
  gCaptured.classId = v->classId;
  gCaptured.flags = v->flags;
  // Cleared first because a class may use fewer than 8 bytes. A SmallInt fills 2, and the
  // comparison of all 8 would otherwise see remains of an earlier capture.
  std::memset(gCaptured.payload, 0, 8);
  std::memcpy(gCaptured.payload, reinterpret_cast<const std::uint8_t*>(v) + sizeof(kelDatum),
              v->classId == kelClassSmallInt ? 2
              : v->classId == kelClassNumber ? 8
                                             : 4);
  return 0;
}
// The outside procedure over the cell of the value.
int captureCell(std::uint32_t cell) {
  return capture(static_cast<const kelDatum*>(kelCellPointer(cell, sizeof(kelDatum))));
}
// Lets the test framework print both images when they differ. The payload is shown as one integer,
// so a Number appears as its bit pattern and not as its value.
std::ostream& operator<<(std::ostream& o, const Image& i) {
  std::int64_t n = 0;
  std::memcpy(&n, i.payload, 8);
  return o << "code " << i.code << " class " << int(i.classId) << " flags " << int(i.flags) << " payload " << n;
}

TEST_F(InterpTest, FastNumericOperatorsAndStoresGiveWhatTheSlotRoutinesGive) {
  constexpr int S = kelClassSmallInt, L = kelClassLongInt, N = kelClassNumber, B = kelClassLogical;
  // A marker within the range of values, so it must be a number no row uses as an operand.
  // INT32_MIN itself is taken by the rows for the lower limit.
  constexpr std::int32_t kBlank = INT32_MIN + 1;  // an operand left blank
  struct Operand {
    int classId;
    std::int32_t value;
  };
  struct Case {
    const char* what;
    Operand left, right;
    int slot;
    int resultClass;  // 0: a store of the left operand into the right one
    // Stated as well as compared, so that a mistake shared by the routine and the interpreter is
    // still noticed. INT32_MAX + 1 as LongInt gives 33539, while the unchecked mixed addition
    // gives 0.
    int code;         // the error the slot routine gives (checked against the slot routine too)
  } cases[] = {
      {"LongInt + LongInt", {L, 40000}, {L, 2}, 77, L, 0},
      {"LongInt + LongInt at the top wraps, then 33539", {L, INT32_MAX}, {L, 1}, 77, L, 33539},
      {"LongInt - LongInt at the bottom", {L, INT32_MIN}, {L, 1}, 107, L, 33539},
      {"LongInt * LongInt out of range stores nothing", {L, INT32_MAX}, {L, 2}, 139, L, 33539},
      {"LongInt * SmallInt", {L, -70000}, {S, -3}, 151, L, 0},
      {"LongInt + SmallInt", {L, INT32_MAX}, {S, 1}, 89, L, 33539},
      {"LongInt reversed -", {L, 5}, {L, 7}, kelSlotOpSubtractReversed, L, 0},
      {"LongInt + Number", {L, 3}, {N, -8}, 85, N, 0},
      {"LongInt * Number (the routine's)", {L, 3}, {N, 5}, 147, N, 0},
      {"SmallInt + SmallInt at the top", {S, 32767}, {S, 1}, 92, S, 33539},
      {"SmallInt - SmallInt at the bottom", {S, -32768}, {S, 1}, 122, S, 33539},
      {"SmallInt * SmallInt", {S, 200}, {S, 200}, 154, S, 33539},
      {"SmallInt + LongInt wraps unchecked", {S, 32767}, {L, INT32_MAX}, 77, L, 0},
      {"SmallInt * LongInt", {S, -2}, {L, 1000000}, 139, L, 0},
      {"Number - SmallInt", {N, 10}, {S, 4}, 121, N, 0},
      {"Number + LongInt", {N, 10}, {L, -4}, 79, N, 0},
      {"blank LongInt + LongInt", {L, kBlank}, {L, 5}, 77, L, 0},
      {"LongInt + blank SmallInt", {L, 5}, {S, kBlank}, 89, L, 0},
      {"blank SmallInt < 5", {S, kBlank}, {S, 5}, 228, B, 0},
      {"LongInt < LongInt", {L, -1}, {L, 0}, 225, B, 0},
      {"LongInt >= SmallInt", {L, 7}, {S, 7}, 246, B, 0},
      {"LongInt = Number", {L, 7}, {N, 7}, 281, B, 0},
      {"SmallInt <> LongInt", {S, 7}, {L, 70000}, 299, B, 0},
      {"Number > Number", {N, 2}, {N, 1}, 209, B, 0},
      {"LongInt into LongInt", {L, INT32_MIN}, {L, 0}, 42, 0, 0},
      {"SmallInt into LongInt", {S, -5}, {L, 0}, 42, 0, 0},
      {"SmallInt into SmallInt", {S, -32768}, {S, 0}, 43, 0, 0},
      {"LongInt into Number", {L, INT32_MAX}, {N, 0}, 41, 0, 0},
      {"Number into Number", {N, -3}, {N, 0}, 41, 0, 0},
      {"blank LongInt into LongInt", {L, kBlank}, {L, 9}, 42, 0, 0},
  };
  const std::uint32_t cap = kelRegisterExternal({reinterpret_cast<void*>(captureCell), 1, kExternalWord, 0});
  auto set = [](kelDatum* v, std::int32_t n) {
    if (n == kBlank)
      kelSetToBlankValue(v);
    else
      kelAssignLong(v, n);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The slot routine on values of its own.
    alignas(8) std::uint8_t lb[64] = {}, rb[64] = {}, zb[64] = {};
    auto *l = reinterpret_cast<kelDatum*>(lb), *r = reinterpret_cast<kelDatum*>(rb),
         *z = reinterpret_cast<kelDatum*>(zb);
    kelInitDatum(c.left.classId, l, 0);
    kelInitDatum(c.right.classId, r, 0);
    // A store has no result, but z is still built, as a SmallInt, so that the cleanup can destroy
    // all three values alike.
    kelInitDatum(c.resultClass ? c.resultClass : S, z, 0);
    set(l, c.left.value);
    set(r, c.right.value);
    Image want;
    try {
      // The slot is looked up in the left operand's class, so the same slot number can lead to
      // different routines. In a store the left operand is the source and the right one the
      // target.
      if (c.resultClass)
        kelSlotOf<int (*)(kelDatum*, kelDatum*, kelDatum*)>(l, c.slot)(l, r, z);
      else
        kelSlotOf<int (*)(kelDatum*, kelDatum*)>(l, c.slot)(l, r);
    } catch (const kelScriptError& e) {
      want.code = e.messageId;
    }
    // Captured after a failure too: what an operation leaves in its target when it fails is part
    // of the behaviour being compared.
    capture(c.resultClass ? z : r);
    const Image routine = gCaptured;
    want.classId = routine.classId, want.flags = routine.flags;
    std::memcpy(want.payload, routine.payload, 8);
    for (kelDatum* v : {l, r, z}) kelDestroy(v);
    EXPECT_EQ(want.code, c.code);

    // The same through the interpreter, the operands and the result locals of the frame; a store
    // both as opCallTWO and as opCallSwitch (the words already in call order, the source on top).
    for (const bool switched : {false, true}) {
      // The second form exists for stores alone, so operators run once.
      if (switched && c.resultClass) continue;
      SCOPED_TRACE(switched ? "opCallSwitch" : "opCallTWO");
      clearStack();
      Asm a;
      const std::int32_t lo = -96, ro = -116, zo = -136;
      const int list = a.list({{lo, c.left.classId}, {ro, c.right.classId}, {zo, c.resultClass ? c.resultClass : S}});
      const int m = a.method(96, list);
      for (auto [off, n] : {std::pair{lo, c.left.value}, std::pair{ro, c.right.value}}) {
        a.op(opPushRefStack), a.u32(std::uint32_t(off));
        if (n == kBlank) {
          a.op(opCallONE), a.u16(std::uint16_t(kelSlotSetToBlankValue * 4)), a.u8(0);
        } else {
          a.op(opPushLong), a.u32(std::uint32_t(n));
          a.op(opCallTWO), a.u16(std::uint16_t(kelSlotAssignLong * 4)), a.u8(0);
        }
      }
      // The try block keeps a failing operator from ending the method. Both the normal path and
      // the failure arrive at "after", where the value is captured.
      a.op(opTry), a.u16(std::uint16_t(-76)), a.rel("after", a.here() + 6 - 2);
      if (c.resultClass) {
        a.op(opPushRefStack), a.u32(std::uint32_t(ro));
        a.op(opPushRefStack), a.u32(std::uint32_t(lo));
        // The left operand is on top here. The result goes into the local zo and a reference to it
        // stays on the operand stack, which the next instruction drops.
        a.op(opCallTempTWO), a.u32(std::uint32_t(zo)), a.u16(std::uint16_t(c.slot * 4)),
            a.u8(std::uint8_t(c.resultClass));
        a.op(opPopTemp);
      } else if (switched) {
        // The target goes first and the source on top, the reverse of the opCallTWO form below,
        // though the same slot routine is reached.
        a.op(opPushRefStack), a.u32(std::uint32_t(ro));
        a.op(opPushRefStack), a.u32(std::uint32_t(lo));
        a.op(opCallSwitch), a.u16(std::uint16_t(c.slot * 4)), a.u8(0);
      } else {
        a.op(opPushRefStack), a.u32(std::uint32_t(lo));
        a.op(opPushRefStack), a.u32(std::uint32_t(ro));
        a.op(opCallTWO), a.u16(std::uint16_t(c.slot * 4)), a.u8(0);
      }
      a.op(opEndTry), a.u16(std::uint16_t(-76));
      a.label("after");
      a.op(opPushRefStack), a.u32(std::uint32_t(c.resultClass ? zo : ro));
      a.op(opCallExt), a.u32(cap);
      a.ret(0, list);
      a.finish();
      const kelCompiledMethod d = a.descriptor(m);
      // Reset so that an image left by the routine's own run cannot pass as the interpreter's if
      // the capture is not reached.
      gCaptured = Image{};
      ASSERT_EQ(kelCallMethodGuarded(&d, kField, nullptr, 0), 0u);
      Image got = gCaptured;
      // The failure was handled inside the method, so its code has to come from the error stack,
      // which clearStack emptied at the start of this pass.
      got.code = int(newestCode());
      EXPECT_EQ(got, want);
    }
  }
  kelUnregisterExternal(cap);
}

// A loop assembled by hand as the byte-code allows it (each operator's result popped again, a
// String's concatenation between the numbers) runs in translated form and answers what the
// interpreter alone answers.
TEST_F(InterpTest, AHandAssembledLoopRunsTranslatedAndAnswersAsTheInterpreter) {
  constexpr std::int32_t I = -82, N = -92, SUM = -102, THREE = -112, TMP = -122, TMP2 = -132, COND = -142, S = -168,
                         X = -194, T = -220, ONE = -230;
  constexpr std::uint16_t kLess = 225 * 4, kMultiply = 139 * 4, kSubtract = 107 * 4, kAdd = 77 * 4,
                          kConcat = 74 * 4, kStoreLongInt = 42 * 4;
  Asm a;
  const int l = a.list({{I, kelClassLongInt}, {N, kelClassLongInt}, {SUM, kelClassLongInt}, {THREE, kelClassLongInt},
                        {TMP, kelClassLongInt}, {TMP2, kelClassLongInt}, {COND, kelClassLogical},
                        {S, kelClassString}, {X, kelClassString}, {T, kelClassString}, {ONE, kelClassLongInt}});
  const int m = a.method(160, l);
  const auto ref = [&](std::int32_t off) { a.op(opPushRefStack), a.u32(std::uint32_t(off)); };
  // Computes result = left op right and leaves a reference to the result on the operand stack, so
  // the caller has to drop it.
  const auto binary = [&](std::int32_t result, std::int32_t left, std::int32_t right, std::uint16_t slot) {
    ref(right), ref(left);
    a.op(opCallTempTWO), a.u32(std::uint32_t(result)), a.u16(slot), a.u8(0);
  };
  const auto text = [&](std::int32_t local, const char* t) {
    ref(local);
    const std::uint16_t len = std::uint16_t(std::strlen(t) + 1);
    a.op(opPushRefCode), a.u16(len);
    for (std::uint16_t k = 0; k < len; ++k) a.u8(std::uint8_t(t[k]));
    a.op(opCallTWO), a.u16(std::uint16_t(kelSlotAssignString * 4)), a.u8(0);
  };
  emitAssignLong(a, I, 0), emitAssignLong(a, N, 3000), emitAssignLong(a, SUM, 0), emitAssignLong(a, THREE, 3);
  emitAssignLong(a, ONE, 1);
  text(S, "ab"), text(X, "x");
  a.label("loop");
  binary(COND, I, N, kLess);
  a.jump(opJumpZ, "end");
  // The body computes sum = i * 3 - sum in two steps through TMP and TMP2, then stores the result.
  // From sum 0, the first passes give 0, 3, 3 and 6.
  binary(TMP, I, THREE, kMultiply), a.op(opPopTemp);
  binary(TMP2, TMP, SUM, kSubtract), a.op(opPopTemp);
  ref(TMP2), ref(SUM), a.op(opCallTWO), a.u16(kStoreLongInt), a.u8(0);
  // The concatenation's result in T is not used further, and S does not grow. Its reference and
  // the extra one to S are dropped together as 8 bytes.
  binary(T, S, X, kConcat), ref(S), a.op(opPopStack), a.u16(8);
  binary(TMP2, I, ONE, kAdd), a.op(opPopTemp);
  ref(TMP2), ref(I), a.op(opCallTWO), a.u16(kStoreLongInt), a.u8(0);
  a.jump(opJump, "loop");
  a.label("end");
  // Stores the sum into the caller's value. The argument word at +8 already holds that value's
  // cell, so it is pushed as the target with the source on top.
  a.op(opPushValRef), a.u32(8), ref(SUM), a.op(opCallSwitch), a.u16(kStoreLongInt), a.u8(0);
  a.ret(4, l);
  a.finish();
  const kelCompiledMethod d = a.descriptor(m);
  std::int32_t want = 0;
  // The same recurrence in plain C++. After 3000 passes it gives 4500, and the values stay far
  // from the LongInt limits.
  for (int i = 0; i < 3000; ++i) want = i * 3 - want;
  for (const bool translated : {false, true}) {
    SCOPED_TRACE(translated ? "translated" : "the interpreter alone");
    kelSetLoopTranslation(translated);
    alignas(8) std::uint8_t storage[16] = {};
    auto* result = reinterpret_cast<kelDatum*>(storage);
    // Starts at -1, which is not the expected answer, so a method that stores nothing is noticed.
    kelInitLongIntWith(result, -1);
    // Byte-code addresses values through cells, so the test's own storage has to be mapped before
    // it can be passed as an argument.
    const std::uint32_t cell = kelMapArea(storage, sizeof storage, true);
    const std::uint32_t args[] = {cell};
    const kelLoopCounts from = kelLoopStatistics();
    EXPECT_EQ(kelCallMethodGuarded(&d, kField, args, 1), 0u) << newestCode() << " " << newestText();
    EXPECT_EQ(kelLongIntValue(result), want);
    // Guards against a silent fallback: the answers would agree even if no loop had been
    // translated, so the pass count must grow exactly when translation is on.
    EXPECT_EQ(kelLoopStatistics().passes > from.passes, translated);
    // Unmapped in each round, while the storage it refers to still exists.
    kelUnmapArea(cell);
  }
  // The setting belongs to the interpreter and not to this test, so it is left switched on.
  kelSetLoopTranslation(true);
}

}  // namespace interp_test
}  // namespace kxtest
