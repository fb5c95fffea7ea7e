// The application record's state flags: each library's state keeps a bit of its own, so that
// setting one (by the code that owns it, where a test can drive that code) is seen by none of
// the others: standard transactions against the automation run of the script exports, the
// Ctrl+Break prompt's deferred stop against the desktop's modal state, the prompt's own
// bookkeeping against the Alt key-pad setting, and the Alt key-pad setting against object timers.
#include "displays.h"
#include "win32/testhooks.h"

namespace appflags_test {

using display_test::Displays;

int gPrompts = 0;
int gFired = 0;
void Fired(void*) { ++gFired; }
int AnswerNo(APInfo*, const char*) {
  ++gPrompts;
  return IDNO;
}

class AppFlags : public Displays {
 protected:
  // Every meaning this test watches, as the code that reads it sees it.
  struct Seen {
    bool standardTransactions, automationRun, altKeypad, modal, deferredStop, timersHeld;
    bool operator==(const Seen&) const = default;
  };
  Seen seen() {
    kelAnyType r;
    kelInitAnyType(&r);
    // Inside an export a text with a syntax error is refused; otherwise it is played (and this
    // one names no script, so the play does not open).
    const int played = kelScriptExecuteString(&r, "formReturn(", nullptr);
    kelDestroy(&r);
    ClearErrorStack(app);
    EXPECT_TRUE(played == kErrSyntaxElsewhere || played == kErrPlayNotFound) << played;
    // (The database objects test the transaction setting's bit alone.)
    return {(app->flags & APF_STANDARD_TRANSACTIONS) != 0, played == kErrSyntaxElsewhere, (app->flags & APF_ALTKEYPAD) != 0,
            (app->flags & APF_MODAL) != 0, (app->flags & APF_DEFERRED_STOP) != 0, timersHeld()};
  }
  // Whether a one-shot object timer that is due fails to fire.
  bool timersHeld() {
    gFired = 0;
    UIOtimerSetDirect(desk->window(), &gFired, Fired, 100, 0);
    vrplat::AdvanceClock(150);
    UIOtimerPass();
    UIOtimerKill(desk->window(), &gFired, 1);
    return gFired == 0;
  }
  // A pending Ctrl+Break handled inside a script of a form (the prompt answered No); with
  // `deferred` the form asks for script stops to wait.
  int checkBreak(bool deferred) {
    UIManager* form = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    EXPECT_TRUE(form);
    if (!form) return -1;
    const kelexec::kelFormServices* services = kelexec::kelGetFormServices();
    std::uint32_t* designFlags = services->designInfoFlags(UIOhandle(form));
    EXPECT_TRUE(designFlags);
    if (designFlags && deferred) *designFlags |= 0x02;
    gPrompts = 0;
    kelexec::kelSetBreakPrompt(AnswerNo);
    kelexec::ActivateCtrlBreak(app);
    kelexec::kelSetSelf(UIOhandle(form));
    kelexec::kelSetControlBreakHit();
    kelexec::kelCheckBreak();
    kelexec::kelSetSelf(0);
    kelexec::DeactivateCtrlBreak(app);
    kelexec::kelSetBreakPrompt(nullptr);
    kelexec::clearControlBreakHit();
    UIOdestroy(form);
    return gPrompts;
  }
};

TEST_F(AppFlags, EachStateIsSeenOnlyByItsOwnReaders) {
  const DWORD watched =
      APF_STANDARD_TRANSACTIONS | APF_AUTOMATION_RUN | APF_ALTKEYPAD | APF_MODAL | APF_DEFERRED_STOP | APF_TIMERS_HELD;
  const DWORD before = app->flags;
  app->flags &= ~watched;
  ASSERT_EQ((Seen{false, false, false, false, false, false}), seen());
  struct Case {
    const char* what;
    std::function<void()> act;
    Seen expected;
  } cases[] = {
      // The desktop's default: a script whose syntax error lies elsewhere is still played.
      {"standard transactions allowed", [this] { app->flags |= APF_STANDARD_TRANSACTIONS; },
       {true, false, false, false, false, false}},
      // An export playing a script leaves the transaction setting as the desktop made it.
      {"an automation run", [this] { app->flags |= APF_AUTOMATION_RUN; },
       {false, true, false, false, false, false}},
      {"both", [this] { app->flags |= APF_STANDARD_TRANSACTIONS | APF_AUTOMATION_RUN; },
       {true, true, false, false, false, false}},
      // A stop deferred by the form's design information: the desktop is not made modal.
      {"a deferred script stop", [this] { EXPECT_EQ(0, checkBreak(true)); },
       {false, false, false, false, true, false}},
      // The prompt's check keeps the Alt key-pad setting and the desktop's modal state.
      {"Ctrl+Break's check, Alt key-pad on", [this] {
         app->flags |= APF_ALTKEYPAD;
         EXPECT_EQ(1, checkBreak(false));
       },
       {false, false, true, false, false, false}},
      // Object timers go on firing while Alt key-pad characters are enabled.
      {"Alt key-pad on", [this] { app->flags |= APF_ALTKEYPAD; }, {false, false, true, false, false, false}},
      {"object timers held", [this] { app->flags |= APF_TIMERS_HELD; }, {false, false, false, false, false, true}},
      {"Ctrl+Break's check inside a modal dialog", [this] {
         app->flags |= APF_MODAL;
         EXPECT_EQ(1, checkBreak(false));
       },
       {false, false, false, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    const Seen s = seen();
    EXPECT_EQ(c.expected.standardTransactions, s.standardTransactions);
    EXPECT_EQ(c.expected.automationRun, s.automationRun);
    EXPECT_EQ(c.expected.altKeypad, s.altKeypad);
    EXPECT_EQ(c.expected.modal, s.modal);
    EXPECT_EQ(c.expected.deferredStop, s.deferredStop);
    EXPECT_EQ(c.expected.timersHeld, s.timersHeld);
    app->flags &= ~watched;
  }
  app->flags = before;
}

}  // namespace appflags_test
