// The run-time error stack: what logs, with which severity, what fails, the typed placeholders.
#include "kx_support.h"

namespace kxtest {
namespace errstack_test {

// Raises, records and queries run-time errors, then reads back what the error stack holds. SetUp
// gives every test a current object and an empty stack, since both decide what gets logged. The
// helper fails turns the script-failure exception into a bool, so a test can compare whether a
// call failed with what it logged. The helper format runs the message formatter alone, without
// touching the stack. Entries stay until something clears them, so tests that check several
// situations in a row call clearStack in between.
class ErrorStackTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    // Without a current object, recorded errors and warnings are dropped, so the counts expected
    // below depend on this call.
    kelSetSelf(kField);
    clearStack();
  }
  // Whether a call failed (raised the script failure).
  template <class F>
  static bool fails(F f) {
    // An exception of another type is not caught here; it leaves the helper and fails the test
    // instead of passing for a script failure.
    try {
      f();
    } catch (const kelScriptFailure&) {
      return true;
    }
    return false;
  }
  // The compiler cannot check these arguments. Each must have the type its placeholder reads, and
  // a negative result becomes the marker text so that it cannot be mistaken for a message.
  std::string format(const char* text, ...) {
    char buffer[4096];
    va_list ap;
    va_start(ap, text);
    const int n = kelFormatMessage(text, buffer, sizeof buffer, ap);
    va_end(ap);
    return n < 0 ? std::string("<abandoned>") : std::string(buffer);
  }
};

TEST_F(ErrorStackTest, WarningsLogAsWarningsUnlessTrappedAndErrorsFail) {
  struct Case {
    const char* what;
    bool trap;
    // Lambdas without captures convert to this plain function pointer, so a row can use constants
    // and globals but no locals of the test.
    void (*call)();
    LONG severity;
    bool fails;
  } cases[] = {
      {"warning", false, [] { kelexec::kelTFWarning(kelMsgClass, kErrStackOverflow); }, 0, false},
      {"trapped warning", true, [] { kelexec::kelTFWarning(kelMsgClass, kErrStackOverflow); }, 1, true},
      {"log", false, [] { kelTFLog(kelMsgClass, kErrStackOverflow); }, 0, false},
      {"trapped log", true, [] { kelTFLog(kelMsgClass, kErrStackOverflow); }, 1, true},
      {"a recorded error returns", false, [] { kelTFRecordError(kelMsgClass, kErrStackOverflow); }, 1, false},
      {"error fails", false, [] { kelexec::kelTFError(kelMsgClass, kErrStackOverflow); }, 1, true},
      {"system warning", false, [] { kelSysWarn(kErrNotRunMode); }, 0, false},
      {"stop request fails untrapped", false, [] { kelSysWarn(kErrStopped); }, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearStack();
    // Set anew for each row, so a trapping row does not affect the next. Trapping changes two
    // things for the same call: the entry gets severity 1 instead of 0, and the call fails.
    kelTFTrapOnWarnings(c.trap);
    EXPECT_EQ(fails(c.call), c.fails);
    EXPECT_EQ(stackCount(), 1);
    EXPECT_EQ(newestSeverity(), c.severity);
  }
  kelTFTrapOnWarnings(0);
  // After a recorded error the next failing test fails.
  clearStack();
  kelTFRecordError(kelMsgClass, kErrStackOverflow);
  EXPECT_TRUE(fails([] { kelTFFail(); }));
  // With the entry gone the same test call returns normally, so its failure depends on what the
  // stack holds and not on an error having happened earlier.
  clearStack();
  EXPECT_FALSE(fails([] { kelTFFail(); }));
}

TEST_F(ErrorStackTest, OnlyFailuresAreLoggedWithoutAScriptContext) {
  kelSetSelf(0);
  kelTFRecordError(kelMsgClass, kErrStackOverflow);
  kelexec::kelTFWarning(kelMsgClass, kErrStackOverflow);
  EXPECT_EQ(stackCount(), 0);
  // With nothing logged the code reads as 0, the same answer as after kelTFClear.
  EXPECT_EQ(kelTFErrorCode(), 0);
  // A failure is never without its error: it goes to the application's stack.
  EXPECT_TRUE(fails([] { kelexec::kelTFError(kelMsgClass, kErrStackOverflow); }));
  EXPECT_EQ(stackCount(), 1);
  EXPECT_EQ(newestCode(), DWORD(kErrStackOverflow));
  clearStack();
  EXPECT_TRUE(fails([] { kelexec::kelTFInternalError(34818, "here", 7); }));
  EXPECT_EQ(newestCode(), 34818u);
}

TEST_F(ErrorStackTest, LoggingStopsOnceTheStackHoldsMoreThanTenEntries) {
  for (int i = 0; i < 14; ++i) kelTFRecordError(kelMsgClass, 35041, ("LIB" + std::to_string(i)).c_str());
  // The eleventh message came while ten entries were held, so it was logged; later ones not.
  EXPECT_EQ(stackCount(), 11);
  // Fourteen messages are sent, LIB0 to LIB13. LIB10 being newest shows that LIB11 to LIB13 were
  // dropped and did not replace older entries.
  EXPECT_NE(newestText().find("LIB10"), std::string::npos);
  EXPECT_TRUE(fails([] { kelTFFail(); }));
}

TEST_F(ErrorStackTest, PlaceholdersAreFormattedByType) {
  // The numeric placeholders take addresses, so these are variables of the exact width read: %di
  // reads 32 bits, %dm reads 16. Text is passed as the pointer itself, while %uc takes the address
  // of a pointer.
  const std::int32_t seven = 7;
  const std::int16_t minus = -3;
  const std::uint32_t hex = 0xBEEF;
  const double half = 0.5;
  const char* cls = "TCursor";
  EXPECT_EQ(format("%0ds and %1di.", "text", &seven), "text and 7.\r\n");
  EXPECT_EQ(format("%dm|%dx|%df", &minus, &hex, &half), "-3|beef|0.500000\r\n");
  // A null pointer yields marker text and the rest of the message is still formatted. The logging
  // functions differ: there a null first argument drops the whole message.
  EXPECT_EQ(format("%ds", nullptr), "<<null error string>>\r\n");
  EXPECT_EQ(format("%uc %uc", &cls, static_cast<const char**>(nullptr)), "TCursor <<null class string>>\r\n");
  EXPECT_EQ(format("%cc", int(kelClassString)), "String\r\n");
  EXPECT_EQ(format("%un", kBox), "box1\r\n");
  // A value as text, and one that has none.
  alignas(8) unsigned char t[32] = {}, u[16] = {};
  kelInitString(reinterpret_cast<kelDatum*>(t));
  kelAssignString(reinterpret_cast<kelDatum*>(t), "abc");
  // Initialised but not assigned, so this value has a class and no content, which is what produces
  // the illegal-datum text.
  kelInitLongInt(reinterpret_cast<kelDatum*>(u));
  EXPECT_EQ(format("%da %da", reinterpret_cast<kelDatum*>(t), reinterpret_cast<kelDatum*>(u)),
            "abc <<Illegal Datum>>\r\n");
  kelDestroy(reinterpret_cast<kelDatum*>(t));
  // An unknown type consumes no argument.
  EXPECT_EQ(format("%zz %ds", "next"), "Illegal format next\r\n");
}

TEST_F(ErrorStackTest, LongArgumentsAreCutToTheirBuffers) {
  const std::string big(3000, 'x');
  // Three arguments of 3000 characters are each cut to 511 plus a terminator, giving 1533
  // characters and then CR LF, 1535 in all.
  const std::string out = format("%ds%ds%ds", big.c_str(), big.c_str(), big.c_str());
  // Each argument is held in 512 bytes, the message in 4096; it still ends in CR LF.
  EXPECT_EQ(out.size(), 3u * 511 + 2);
  std::string many;
  for (int i = 0; i < 10; ++i) many += "%ds";
  std::vector<const char*> a(10, big.c_str());
  // Ten cut arguments would need 5110 characters, more than the buffer holds. The result is 4093
  // characters of text, CR LF and the terminator, exactly 4096 bytes.
  const std::string full = format(many.c_str(), a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
  EXPECT_EQ(full.size(), 4095u);
  EXPECT_EQ(full.substr(full.size() - 2), "\r\n");
}

TEST_F(ErrorStackTest, AMessageWithANullFirstArgumentIsNotLogged) {
  kelTFRecordError(kelMsgClass, 35041, static_cast<const char*>(nullptr));
  EXPECT_EQ(stackCount(), 0);
  kelTFRecordError(kelMsgClass, 35041, "MYLIB");
  ASSERT_EQ(stackCount(), 1);
  EXPECT_EQ(newestText(),
            "Could not find DLL, MYLIB, referenced in the USES statement. You cannot call methods "
            "from this DLL.\r\n");
}

TEST_F(ErrorStackTest, QueriesReadTheNewestEntry) {
  kelTFRecordWarning(kelMsgClass, kErrStackOverflow);
  kelTFRecordError(kelMsgClass, kErrNotRunMode);
  EXPECT_EQ(kelTFErrorCode(), kErrNotRunMode);
  // The module is the code with its low byte cleared; 0x8802, for example, would give 0x8800.
  EXPECT_EQ(kelTFErrorMod(), kErrNotRunMode & 0xFF00);
  EXPECT_EQ(std::string(kelTFErrorMsg()), "Document is not in run mode.");  // the category's own text
  kelTFClear();
  EXPECT_EQ(kelTFErrorCode(), 0);
  EXPECT_STREQ(kelTFErrorMsg(), "");
}

TEST_F(ErrorStackTest, FailOrTrapFailsOnlyWithAnErrorEntryOrWhileTrapping) {
  kelTFRecordWarning(kelMsgClass, kErrStackOverflow);
  EXPECT_FALSE(fails([] { kelTFFailOrTrap(); }));
  kelTFRecordError(kelMsgClass, kErrNotRunMode);
  // The error now lies beneath a newer warning. The call must still fail, so looking at the newest
  // entry's severity is not enough.
  kelTFRecordWarning(kelMsgClass, kErrStackOverflow);
  EXPECT_TRUE(fails([] { kelTFFailOrTrap(); }));
  EXPECT_EQ(newestSeverity(), 1);  // the newest entry became an error
}

TEST_F(ErrorStackTest, ErrorEventGoesToTheContainerWhileTheObjectsOwnErrorMethodRuns) {
  // The field's error method itself fails while its event is delivered.
  static kelRunEnv* env = nullptr;
  env = _get_gEnv();
  // The replacement captures nothing and reaches the test's state through World::current(). It
  // fails during the first delivery alone; failing on each one would nest without end.
  world->services.deliverErrorEvent = [](std::uint32_t target, int, int code) {
    World::current()->errorEvents.push_back({target, code});
    if (World::current()->errorEvents.size() == 1) {
      kelTFRecordError(kelMsgClass, kErrNotRunMode);
      kelTFUIFail();
    }
  };
  kelTFRecordError(kelMsgClass, kErrStackOverflow);
  kelTFUIFail();
  ASSERT_EQ(world->errorEvents.size(), 2u);
  // The outer event is stored before the nested failure starts, so it comes first. The nested one
  // goes to the form because the field's own event is still being delivered.
  EXPECT_EQ(world->errorEvents[0], (std::pair<std::uint32_t, int>{kField, kErrStackOverflow}));
  EXPECT_EQ(world->errorEvents[1], (std::pair<std::uint32_t, int>{kForm, kErrNotRunMode}));
  EXPECT_EQ(stackCount(), 0);
  // The pending code is that of the outer failure; the nested one does not replace it.
  EXPECT_EQ(env->pendingFailure, std::uint32_t(kErrStackOverflow));
  // The next unrelated failure goes to the field again.
  kelTFRecordError(kelMsgClass, kErrStackOverflow);
  // Two events are already stored, so the handler just records this one. The field as target shows
  // that the delivery mark was removed when the first delivery ended.
  kelTFUIFail();
  EXPECT_EQ(world->errorEvents.back().first, kField);
}

TEST_F(ErrorStackTest, MessageCallbackNamesTheResourceStringOfScriptCodes) {
  ErrorCallbackInfo info{};
  info.code = kErrMethodNotVisible;
  EXPECT_EQ(kelMessageCallback(&info), 1);
  EXPECT_EQ(info.stringId, kErrMethodNotVisible);
  EXPECT_EQ(info.code, 0u);  // a template: the code field is cleared
  ErrorCallbackInfo plain{};
  plain.code = kErrStopped;
  kelMessageCallback(&plain);
  EXPECT_EQ(plain.code, DWORD(kErrStopped));
  // A code outside the handled range returns 0, in contrast to the 1 returned for a script code.
  ErrorCallbackInfo low{};
  low.code = 100;
  EXPECT_EQ(kelMessageCallback(&low), 0);
}

}  // namespace errstack_test
}  // namespace kxtest
