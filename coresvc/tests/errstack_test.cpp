// The error stack: merging, brackets, texts of the categories, the exception filter and
// guarded calls.
#include <gtest/gtest.h>

#include <string>

#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/startup.h"
#include "coresvc/strutil.h"
#include "deskfixture.h"

namespace errstack_test {

// These tests put entries on the app's error stack and check how it merges, orders, shows and
// clears them. Inside an OpenErrorStack bracket the entries stay in errorStack, where they can be
// counted; LogErrorStack without a bracket shows its entry at once and leaves it in
// prevErrorStack. CloseErrorStackNoShow ends a bracket without a dialog or status message. The
// later tests feed exception records and real faults into the same stack through
// GenericExceptionFilter and RunGuarded.
class ErrorStack : public DeskTest {
 protected:
  // Position 0 is the newest entry. The pointer is not freed here, unlike the one in TextOf. An
  // entry without text and a position past the end both give an empty string.
  std::string Text(LONG position) {
    LPSTR text = nullptr;
    GetErrorStack(app, position, nullptr, nullptr, &text, nullptr);
    return text ? text : "";
  }
  // The caller must release what ErrorToString returns, so the text is copied before fastfree. The
  // "<null>" mark keeps a missing text apart from an empty one.
  std::string TextOf(DWORD code) {
    LPSTR text = ErrorToString(app, code);
    std::string s = text ? text : "<null>";
    fastfree(text);
    return s;
  }
};

TEST_F(ErrorStack, EqualCodesMergeByTextIgnoringCase) {
  OpenErrorStack(app);
  LogErrorStackString(app, 33044, 0, "A");
  LogErrorStackString(app, 33044, 0, "a");
  EXPECT_EQ(1, app->errorStack.count);
  LogErrorStackString(app, 33044, 1, "A");  // an error merging into a warning makes it an error
  ASSERT_EQ(1, app->errorStack.count);
  EXPECT_EQ(1, app->errorStack.entries[0].isError);
  LogErrorStackString(app, 33044, 0, "b");
  EXPECT_EQ(2, app->errorStack.count);
  // Code 0 means no error, so nothing is pushed even though a text is given.
  LogErrorStackString(app, 0, 1, "dropped");
  EXPECT_EQ(2, app->errorStack.count);
  EXPECT_EQ("b", Text(0));
  EXPECT_EQ("A", Text(1));
  // Resource texts have no text of their own yet, so equal codes always merge.
  LogErrorStack(app, 33040, 0);
  LogErrorStack(app, 33040, 0);
  EXPECT_EQ(3, app->errorStack.count);
  CloseErrorStackNoShow(app, nullptr);
}

TEST_F(ErrorStack, WarningShowsAtOnceWithoutBracketAndAtTheOutermostClose) {
  LogErrorStack(app, 33040, 0);  // no bracket: shown at once, on the status bar
  auto status = desk->take(WM_SETSTATUS);
  ASSERT_EQ(1u, status.size());
  EXPECT_EQ("File is corrupt. Record tag error.", status[0].text);
  EXPECT_EQ(1u, status[0].wParam);
  EXPECT_EQ(0, app->errorStack.count);
  EXPECT_EQ(1, ExistPrevErrorStack(app));

  OpenErrorStack(app);
  OpenErrorStack(app);
  EXPECT_EQ(1, ExistErrorStack(app));
  LogErrorStackString(app, 33042, 0, "line one\r\nline two");
  // The result is the number of brackets still open: 1 after the inner close, which shows nothing,
  // 0 after the outermost, which shows the warning, and -1 when no bracket was open.
  EXPECT_EQ(1, CloseErrorStack(app));
  EXPECT_TRUE(desk->take(WM_SETSTATUS).empty());
  EXPECT_EQ(0, CloseErrorStack(app));
  status = desk->take(WM_SETSTATUS);
  ASSERT_EQ(1u, status.size());
  // The status bar has a single line, so the CR and the LF each become a space, which gives two
  // between the words.
  EXPECT_EQ("line one  line two", status[0].text);
  EXPECT_EQ(1, app->prevErrorStack.count);  // the shown stack replaced the previous one
  EXPECT_EQ(-1, CloseErrorStack(app));
  EXPECT_EQ(0, ExistErrorStack(app));
}

TEST_F(ErrorStack, WarningGoesToAFormThatShowsStatusEvents) {
  vrtest::TestForm form(*desk, "Form", false);
  // With this set the form receives the warning itself, and the desktop gets no WM_SETSTATUS.
  form.showsStatus = true;
  APformRegister(nullptr, form.window());
  LogErrorStackString(app, 33042, 0, "to the form");
  ShowErrorStack(app, 0);
  ASSERT_EQ(1u, form.statusWarnings.size());
  EXPECT_EQ("to the form", form.statusWarnings[0]);
  EXPECT_TRUE(desk->take(WM_SETSTATUS).empty());
  APformUnregister(nullptr, form.window());
}

TEST_F(ErrorStack, ErrorsAreNotShownWhileSilentOrLocked) {
  app->errorStack.flags |= ERRSTACK_SILENT;
  LogErrorStack(app, 33026, 1);
  EXPECT_EQ(0, app->errorStack.count);  // moved to the previous stack without a dialog
  EXPECT_EQ(1, app->prevErrorStack.count);
  // The plain assignment also drops ERRSTACK_SILENT, so from here on only the lock is in effect.
  app->errorStack.flags = ERRSTACK_LOCKED;
  LogErrorStack(app, 33026, 1);
  // Even ERRDLG_FORCE does not get past the lock: the answer is 2 and the entry stays. Popping and
  // clearing are refused in the same way, which is why the count is still 1 below.
  EXPECT_EQ(2, ShowErrorStack(app, ERRDLG_FORCE));
  EXPECT_EQ(0, PopErrorStack(app));
  ClearErrorStack(app);
  EXPECT_EQ(1, app->errorStack.count);
  app->errorStack.flags = 0;
  EXPECT_EQ(1, PopErrorStack(app));
  EXPECT_EQ(0, PopErrorStack(app));
}

TEST_F(ErrorStack, PositionsCountFromTheNewest) {
  OpenErrorStack(app);
  LogErrorStackString(app, 33041, 1, "first");
  LogErrorStackString(app, 33042, 0, "second");
  DWORD code = 1;
  // These start at 1 so that the 0 expected for the warning must have been written by the call.
  LONG isError = 1, native = 1;
  LPSTR text = (LPSTR) "x";
  ASSERT_EQ(1, GetErrorStack(app, 0, &code, &isError, &text, &native));
  EXPECT_EQ(33042u, code);
  EXPECT_EQ(0, isError);
  EXPECT_STREQ("second", text);
  // Two entries fill positions 0 and 1, so 2 is past the end. The outputs are cleared as well as 0
  // being returned; code and text still held the values of "second" until then.
  EXPECT_EQ(0, GetErrorStack(app, 2, &code, &isError, &text, &native));
  EXPECT_EQ(0u, code);
  EXPECT_EQ(0, isError);
  EXPECT_EQ(nullptr, text);
  EXPECT_EQ(0, native);
  EXPECT_EQ(0, GetErrorStack(nullptr, 0, &code, nullptr, nullptr, nullptr));

  LONG position = 7;
  EXPECT_EQ(1, HasStackedError(app, 33041, &position));
  // 33041 was logged first, so it lies behind 33042 at position 1. A failed search writes -1
  // instead of leaving the old position.
  EXPECT_EQ(1, position);
  EXPECT_EQ(0, HasStackedError(app, 33043, &position));
  EXPECT_EQ(-1, position);
  // The text is handed over as a heap copy, which the test does not release itself.
  ASSERT_EQ(1, SetErrorStack(app, 1, 33043, 1, P_Strdup("set"), 1234));
  EXPECT_EQ(1, HasStackedNative(app, 1234, &position));
  EXPECT_EQ(1, position);
  EXPECT_EQ(0, SetErrorStack(app, 5, 1, 1, nullptr, 0));
  CloseErrorStackNoShow(app, nullptr);
  ClearErrorStack(app);
}

TEST_F(ErrorStack, CodesTurnIntoTheirTexts) {
  struct Case {
    DWORD code;
    const char* text;
  } cases[] = {
      {33025, "Out of memory."},
      {33040, "File is corrupt. Record tag error."},
      {33044, "Error occurred while writing to file. Check disk space."},
      {33045, "Out of internal file handles ??"},
      {33054, "Internal invalid handle."},
      {33277, "Unknown error 81fd."},
      {0x1234, "Unknown error 1234."},
  };
  // An unknown code is printed as lower-case hex without a prefix: 33277 is 0x81FD and gives
  // "81fd".
  for (const Case& c : cases) EXPECT_EQ(c.text, TextOf(c.code)) << c.code;
  EXPECT_EQ(
      "Unexpected: Divide by zero.\r\n\r\nPress 'OK',  then save your documents and exit Vandrel.\r\n"
      "If the problem persists: press 'Abort' to terminate Vandrel.",
      TextOf(33250));
  OpenErrorStack(app);
  LogErrorStack(app, 33248, 1);
  // The sentence has 27 characters and the two line breaks add 4, so 31 covers just the opening
  // and leaves out the advice that follows.
  EXPECT_EQ(0, strncmp(Text(0).c_str(), "Unexpected: Stack overflow.\r\n\r\n", 31));
  // Mail codes outside the mail range get no text and are not pushed.
  LogErrorStack(app, 39300, 1);
  EXPECT_EQ(1, app->errorStack.count);
  CloseErrorStackNoShow(app, nullptr);
  ClearErrorStack(app);
}

LONG WINAPI ScriptTexts(ErrorCallbackInfo* info) {
  info->text = P_Strdup("script error");
  return 0;
}

// Answers one code with several entries. The array and its texts are heap blocks that the callback
// leaves to its caller, so static storage must not be used here.
LONG WINAPI TwoEntries(ErrorCallbackInfo* info) {
  info->extraCount = 2;
  info->extra = static_cast<ErrorEntry*>(fastmalloc(2 * sizeof(ErrorEntry)));
  info->extra[0] = ErrorEntry{info->code, 0, 0, 0, P_Strdup("one"), 0};
  info->extra[1] = ErrorEntry{info->code + 1, 0, 0, 0, P_Strdup("two"), 0};
  return 0;
}

TEST_F(ErrorStack, CallbacksRegisterPerCategory) {
  // The category is the high byte of the code: 136 is 0x88 and covers 0x8801, while 137 is 0x89
  // and covers 0x8901.
  ErrorCallbackRegistration* r = RegisterErrorCallback(app, 136, ScriptTexts);
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(r, RegisterErrorCallback(app, 136, TwoEntries));  // the first stays in force
  EXPECT_EQ("script error", TextOf(0x8801));
  // A null callback removes the registration, and the code falls back to the unknown-error text.
  RegisterErrorCallback(app, 136, nullptr);
  EXPECT_EQ("Unknown error 8801.", TextOf(0x8801));

  RegisterErrorCallback(app, 137, TwoEntries);
  OpenErrorStack(app);
  LogErrorStack(app, 0x8901, 1);
  // The two extras are all that is pushed; the logged code adds no third entry. They go on in
  // array order, which makes "two" the newest.
  ASSERT_EQ(2, app->errorStack.count);
  EXPECT_EQ("two", Text(0));
  EXPECT_EQ(1, app->errorStack.entries[1].isError);  // the extras take the call's flag
  CloseErrorStackNoShow(app, nullptr);
  ClearErrorStack(app);
}

TEST_F(ErrorStack, SavedStateNestsAFreshStack) {
  OpenErrorStack(app);
  LogErrorStackString(app, 33041, 0, "outer");
  DWORD saved[6];
  PushErrorStackInfo(app, saved);
  EXPECT_EQ(0, app->errorStack.count);
  EXPECT_EQ(0, app->errorStack.nesting);
  OpenErrorStack(app);
  LogErrorStackString(app, 33042, 0, "inner");
  // Restoring replaces the inner stack whole: its entry and its still open bracket are gone, and
  // "outer" is back with a nesting of 1.
  PopErrorStackInfo(app, saved);
  ASSERT_EQ(1, app->errorStack.count);
  EXPECT_EQ("outer", Text(0));
  EXPECT_EQ(1, app->errorStack.nesting);
  EXPECT_EQ(1, ResetErrorStackCount(app, 0));
  ClearErrorStack(app);
}

// 33248, 33250 and 33254 override the caller's options with 0x44, while 33255, one higher, keeps
// its 0x08. For an ordinary code 0x04 is added to 0 and to 0x02, giving 0x04 and 0x06, but 0x28
// passes unchanged.
TEST(ErrorDialogOptions, FatalCodesOfferOkAndAbort) {
  struct Case {
    DWORD code, options, expected;
  } cases[] = {
      {33250, 0x28, 0x44}, {33248, 0, 0x44},    {33254, 0x10, 0x44}, {33255, 0x08, 0x08},
      {33040, 0, 0x04},    {33040, 0x28, 0x28}, {33040, 0x02, 0x06},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, coresvc::ErrorDialogOptions(c.code, c.options)) << c.code;
}

// The answers are those of a Windows exception filter: 1 runs the handler, 0 passes the exception
// on and -1 resumes execution. The flags can change the answer: a stack overflow is taken only
// with ERRSTACK_GUARD_ACTIVE, and ERRSTACK_PASS_ON turns an access violation from 1 to 0 but
// leaves a float overflow at 1.
TEST_F(ErrorStack, ExceptionFilterAnswersAndCodes) {
  struct Case {
    DWORD exception, flags;
    LONG answer;
    DWORD code;
  } cases[] = {
      {VR_EXCEPTION_FLT_INVALID, 0, 1, 33249},
      {VR_EXCEPTION_FLT_INVALID, ERRSTACK_GUARD_ACTIVE | ERRSTACK_PASS_ON, -1, 0},
      {VR_EXCEPTION_FLT_OVERFLOW, ERRSTACK_PASS_ON, 1, 33251},
      {VR_EXCEPTION_STACK_OVERFLOW, ERRSTACK_GUARD_ACTIVE, 1, 33248},
      {VR_EXCEPTION_STACK_OVERFLOW, 0, 0, 0},
      {VR_EXCEPTION_CONTROL_C, 0, 1, 33026},
      {VR_EXCEPTION_SCRIPT, 0, 1, 0},
      {VR_EXCEPTION_ACCESS_VIOLATION, 0, 1, 33252},
      {VR_EXCEPTION_ACCESS_VIOLATION, ERRSTACK_PASS_ON, 0, 0},
      {VR_EXCEPTION_ILLEGAL_INSTRUCTION, 0, 1, 33253},
      {VR_EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 1, 33250},
      {VR_EXCEPTION_FLT_DIVIDE_BY_ZERO, 0, 1, 33250},
      {VR_EXCEPTION_PRIVILEGED, 0, 1, 33254},
      {0xE0000001u, 0, 1, 33252},
      {VR_EXCEPTION_DESIGN_SERVICES, 0, 1, 33026},
  };
  OpenErrorStack(app);
  for (const Case& c : cases) {
    // Each row needs an empty stack, or a row that expects code 0 would read the entry of the row
    // before.
    ClearErrorStack(app);
    app->errorStack.flags = c.flags;
    VrExceptionRecord record = {};
    record.code = c.exception;
    VrExceptionContext context = {0x1000};
    VrExceptionPointers pointers = {&record, &context};
    EXPECT_EQ(c.answer, GenericExceptionFilter(&pointers, app)) << std::hex << c.exception;
    // The filter takes this flag off, also in the rows that set it.
    EXPECT_EQ(0u, app->errorStack.flags & ERRSTACK_GUARD_ACTIVE);
    DWORD code = 0;
    GetErrorStack(app, 0, &code, nullptr, nullptr, nullptr);
    EXPECT_EQ(c.code, code) << std::hex << c.exception;
  }
  ClearErrorStack(app);
  app->errorStack.flags = 0;
  VrExceptionRecord record = {};
  record.code = VR_EXCEPTION_BREAKPOINT;
  VrExceptionContext context = {0x1000};
  VrExceptionPointers pointers = {&record, &context};
  // The breakpoint instruction is one byte long on x86, so the filter moves 0x1000 to 0x1001;
  // resuming at the old address would hit it again.
  EXPECT_EQ(-1, GenericExceptionFilter(&pointers, app));
  EXPECT_EQ(0x1001u, context.instructionPointer);  // continues after the breakpoint
  EXPECT_EQ(0, app->errorStack.count);
  CloseErrorStackNoShow(app, nullptr);
}

// The store goes to the unmapped page at the bottom of memory. The attribute keeps the sanitizers
// from reporting it before the fault reaches RunGuarded, and volatile keeps the store from being
// optimized away.
__attribute__((no_sanitize("address", "undefined"))) LONG WriteToLowMemory(void*) {
  *reinterpret_cast<volatile int*>(16) = 1;
  return 5;
}

// The divisor is read through a volatile, so the division happens at run time and traps.
__attribute__((no_sanitize("undefined"))) LONG DivideByZero(void* argument) {
  volatile int zero = *static_cast<int*>(argument);
  return 10 / zero;
}

// Takes the software route: a thrown C++ exception carries the code, where the two functions above
// cause processor faults.
LONG Raise(void*) { throw VrRaisedException{VR_EXCEPTION_FLT_OVERFLOW, 0, {}}; }
LONG Normal(void* argument) { return *static_cast<int*>(argument) + 1; }

TEST_F(ErrorStack, FaultsInsideGuardedCallsBecomeErrorCodes) {
  OpenErrorStack(app);
  LONG result = -1;
  EXPECT_EQ(VR_EXCEPTION_ACCESS_VIOLATION, RunGuarded(app, WriteToLowMemory, nullptr, &result));
  EXPECT_EQ(0, result);  // the call never went past the fault
  // The bracket stays open, so errors pile up across the calls; each check therefore searches for
  // its own code instead of reading a fixed position.
  EXPECT_EQ(1, HasStackedError(app, 33252, nullptr));

  int zero = 0;
  EXPECT_EQ(VR_EXCEPTION_INT_DIVIDE_BY_ZERO, RunGuarded(app, DivideByZero, &zero, &result));
  EXPECT_EQ(1, HasStackedError(app, 33250, nullptr));
  EXPECT_EQ(VR_EXCEPTION_FLT_OVERFLOW, RunGuarded(app, Raise, nullptr, &result));
  EXPECT_EQ(1, HasStackedError(app, 33251, nullptr));

  // The process goes on, and so do later guarded calls.
  int value = 41;
  EXPECT_EQ(0u, RunGuarded(app, Normal, &value, &result));
  EXPECT_EQ(42, result);
  // If this flag stayed set, the filter would treat a later stack overflow outside a guarded call
  // as a guarded one.
  EXPECT_EQ(0u, app->errorStack.flags & ERRSTACK_GUARD_ACTIVE);
  CloseErrorStackNoShow(app, nullptr);
  ClearErrorStack(app);
}

}  // namespace errstack_test
