// A form waiting on another over real documents: what formReturn hands back, the waits that end
// it, forms closed while they open or wait, and dialogs opened by name.
#include "displays.h"

namespace display_test {

HWND gWaited = nullptr;
UINT_PTR gStep = 0;
// Ends the wait of the test's script: the first tick makes the waited-on form return 42 from a
// method of its own, the second closes it.
LRESULT CALLBACK tickProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    KillTimer(window, wParam);
    HWND form = nullptr;
    EnumChildWindows(GetParent(window), [](HWND w, LPARAM found) {
      char cls[32] = {};
      GetClassNameA(w, cls, int(sizeof cls));
      if (std::strcmp(cls, "RT-FormMgr32") == 0 && FDMdocumentOfWindow(w)) *reinterpret_cast<HWND*>(found) = w;
      return TRUE;
    }, reinterpret_cast<LPARAM>(&form));
    if (UIManager* d = FDMdocumentOfWindow(form)) {
      if (wParam == 1) FDMdoAction(d, d, kActDataNextRecord);
      if (wParam == 2) {
        // The user closes it (on the test desktop the window goes with its document).
        SendMessageA(form, WM_COMMAND, 7522, 0);
        if (IsWindow(form)) DestroyWindow(form);
      }
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Displays, WaitAnswersWhatFormReturnGaveAndASecondWaitFalse) {
  const std::string waited = saveForm("WAITED", {{kEvAction, "action",
                                                  "method action(var eventInfo ActionEvent)\r\n"
                                                  "  var c Form endVar\r\n"
                                                  "  if formCaller(c) then formReturn(42) endIf\r\n"
                                                  "endMethod"}});
  testsupport::TopWindows helpers("DisplayTestTicks", tickProc);
  HWND ticks = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(ticks);
  SetTimer(ticks, 1, 300, nullptr);
  SetTimer(ticks, 2, 900, nullptr);
  const std::string text = "if f.open(" + literal(waited) + ") then\r\n"
                           "  x = f.wait()\r\n"
                           "  y = f.wait()\r\n"
                           "  if x = 42 and y = False then formReturn(1) return endIf\r\n"
                           "  formReturn(2) return\r\n"
                           "endIf\r\nformReturn(3)";
  EXPECT_EQ(1, ExecuteStringInternal(text.c_str(), "var f Form x AnyType y AnyType endVar"));
  DestroyWindow(ticks);
  ClearErrorStack(app);
}

// Closes the first form that opens after the script that posted the first WM_USER + 2, as the
// user would; until one opens the message is posted again.
UIManager* gScriptDocument = nullptr;
int gCloserPosts = 0;
LRESULT CALLBACK closeNewFormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 2) {
    HWND form = nullptr;
    EnumChildWindows(GetParent(window), [](HWND w, LPARAM found) {
      char cls[32] = {};
      GetClassNameA(w, cls, int(sizeof cls));
      if (std::strcmp(cls, "RT-FormMgr32") != 0) return TRUE;
      UIManager* d = FDMdocumentOfWindow(w);
      if (d && !gScriptDocument) gScriptDocument = d;
      if (d && d != gScriptDocument) *reinterpret_cast<HWND*>(found) = w;
      return TRUE;
    }, reinterpret_cast<LPARAM>(&form));
    if (form) {
      SendMessageA(form, WM_COMMAND, 7522, 0);
      if (IsWindow(form)) DestroyWindow(form);
    } else if (++gCloserPosts < 100000) {
      PostMessageA(window, WM_USER + 2, 0, 0);
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A close that reaches the new form while the open lets messages through (the user closing it
// at once) leaves the open answering False, not using the form that went.
TEST_F(Displays, AFormClosedWhileItOpensLeavesTheOpenFalse) {
  const std::string closed = saveForm("GONE", {});
  testsupport::TopWindows helpers("DisplayTestCloser", closeNewFormProc);
  HWND closer = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(closer);
  PostMessageA(closer, WM_USER + 2, 0, 0);
  const std::string text = "try\r\n  if f.open(" + literal(closed) + ") then formReturn(1) return endIf\r\n"
                           "onFail\r\n  formReturn(4) return\r\nendTry\r\nformReturn(3)";
  EXPECT_EQ(3, ExecuteStringInternal(text.c_str(), "var f Form endVar"));
  DestroyWindow(closer);
  ClearErrorStack(app);
}

TEST_F(Displays, ClosingTheCallerWhileItWaitsRaises) {
  const std::string waited = saveForm("CLOSER", {{kEvAction, "action",
                                                  "method action(var eventInfo ActionEvent)\r\n"
                                                  "  var c Form endVar\r\n"
                                                  "  if formCaller(c) then\r\n"
                                                  "    try c.close() formReturn(1) onFail formReturn(2) endTry\r\n"
                                                  "  endIf\r\n"
                                                  "endMethod"}});
  testsupport::TopWindows helpers("DisplayTestTicks", tickProc);
  HWND ticks = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(ticks);
  SetTimer(ticks, 1, 300, nullptr);
  const std::string text = "if f.open(" + literal(waited) + ") then x = f.wait() f.close() formReturn(x) return endIf\r\n"
                           "formReturn(3)";
  EXPECT_EQ(2, ExecuteStringInternal(text.c_str(), "var f Form x AnyType endVar")) << "35000 raised in the waited-on form";
  DestroyWindow(ticks);
  ClearErrorStack(app);
}

// The end of a wait comes only from the waited-on form: a 7372 from another form (the inner form
// of a nested wait) leaves it waiting.
HWND gCaller = nullptr, gWaitedOn = nullptr, gOther = nullptr;
int gStillWaiting = -1;
LRESULT CALLBACK relayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 1) {
    kelWaitRecord* r = kelWaitRecordOf(gCaller);
    gStillWaiting = r ? int(r->waiting) : -2;
    PostMessageA(gCaller, kFDMEndModalWait, reinterpret_cast<WPARAM>(gWaitedOn), 0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Displays, OnlyTheWaitedOnFormEndsTheWait) {
  auto make = [&] {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    docs.push_back(d);
    EXPECT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
    return d;
  };
  UIManager *a = make(), *b = make(), *c = make();
  gCaller = a->window;
  gWaitedOn = b->window;
  gOther = c->window;
  testsupport::TopWindows helpers("DisplayTestRelay", relayProc);
  HWND relay = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  kelDisplay form;
  kelInitDisplayFrom(&form, kelClassForm, UIOhandle(b));
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  kelexec::kelSetSelf(UIOhandle(a));
  PostMessageA(gCaller, kFDMEndModalWait, reinterpret_cast<WPARAM>(gOther), 0);
  PostMessageA(relay, WM_USER + 1, 0, 0);
  kelDisplay::waitFor(&form);
  kelexec::kelRestoreEnv(&saved);
  EXPECT_EQ(1, gStillWaiting) << "the other form's 7372 did not end the wait";
  EXPECT_EQ(nullptr, kelWaitRecordOf(gCaller)) << "the records go with the wait";
  EXPECT_EQ(nullptr, kelWaitRecordOf(gWaitedOn));
  DestroyWindow(relay);
  kelDestroy(&form);
  for (UIManager* d : {a, b, c}) DestroyWindow(d->window);
}

TEST_F(Displays, WaitOnAScriptRunsItsRunMethodToTheEnd) {
  const std::string script = saveScript("WAITS", "formReturn(12)");
  EXPECT_EQ(12, ExecuteStringInternal(("var s Script x AnyType endVar\r\n"
                                       "if s.load(" + literal(script) + ") then x = s.run() formReturn(x) return endIf\r\n"
                                       "formReturn(13)").c_str(), nullptr));
  ClearErrorStack(app);
}

}  // namespace display_test

namespace display_test {

// The running form whose title is given, among the test desktop's windows.
UIManager* formTitled(HWND desktop, const char* title) {
  struct Search {
    const char* title;
    UIManager* found;
  } search{title, nullptr};
  EnumChildWindows(desktop, [](HWND w, LPARAM p) {
    auto* s = reinterpret_cast<Search*>(p);
    char cls[32] = {};
    GetClassNameA(w, cls, int(sizeof cls));
    UIManager* d = std::strcmp(cls, "RT-FormMgr32") == 0 ? FDMdocumentOfWindow(w) : nullptr;
    if (d && FMrecord(d)->title && std::strcmp(FMrecord(d)->title, s->title) == 0) s->found = d;
    return TRUE;
  }, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
// The user closes a form (on the test desktop its window goes with its document).
void userCloses(UIManager* d) {
  if (!d) return;
  HWND w = d->window;
  SendMessageA(w, WM_COMMAND, 7522, 0);
  if (IsWindow(w)) DestroyWindow(w);
}

// Acts in the forms while the test's script waits on "Hold": the first tick runs the actions of
// "Asks" and "Returns", the second closes "Hold" (after the closes those actions posted).
HWND gDesktop = nullptr;
LRESULT CALLBACK noWaiterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER) return DefWindowProcA(window, message, wParam, lParam);
  KillTimer(window, wParam);
  if (wParam == 1)
    for (const char* title : {"Asks", "Returns"})
      if (UIManager* d = formTitled(gDesktop, title)) FDMdoAction(d, d, kActDataNextRecord);
  if (wParam == 2) userCloses(formTitled(gDesktop, "Hold"));
  return 0;
}

TEST_F(Displays, WithoutAWaiterFormCallerAnswersFalseAndFormReturnClosesTheForm) {
  // "Asks" closes itself only when formCaller answered False and left the Form value (bound
  // to the running form just before) designating nothing.
  const std::string asks = saveForm("ASKS", {{kEvAction, "action",
                                             "method action(var eventInfo ActionEvent)\r\n"
                                             "  var c Form endVar\r\n"
                                             "  if c.attach() and not formCaller(c) and not c.isAssigned() then close() endIf\r\n"
                                             "endMethod"}}, "Asks");
  const std::string returns = saveForm("RETURNS", {{kEvAction, "action",
                                                   "method action(var eventInfo ActionEvent)\r\n"
                                                   "  formReturn(5)\r\n"
                                                   "endMethod"}}, "Returns");
  const std::string hold = saveForm("HOLD", {}, "Hold");
  gDesktop = desk->window();
  testsupport::TopWindows helpers("DisplayTestNoWaiter", noWaiterProc);
  HWND ticks = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(ticks);
  SetTimer(ticks, 1, 300, nullptr);
  SetTimer(ticks, 2, 600, nullptr);
  // The script opens both forms without waiting on them, then waits on a third.
  const std::string text = "if a.open(" + literal(asks) + ") and r.open(" + literal(returns) + ") and h.open(" +
                           literal(hold) + ") then\r\n"
                           "  x = h.wait()\r\n"
                           "  if a.isAssigned() then formReturn(2) return endIf\r\n"
                           "  if r.isAssigned() then formReturn(4) return endIf\r\n"
                           "  if x = False then formReturn(1) return endIf\r\n"
                           "  formReturn(5) return\r\n"
                           "endIf\r\nformReturn(3)";
  // 2: formCaller answered True or kept the value bound; 4: formReturn left its form open;
  // 5: the value reached the script waiting on another form.
  EXPECT_EQ(1, ExecuteStringInternal(text.c_str(), "var a Form r Form h Form x AnyType endVar"));
  DestroyWindow(ticks);
  ClearErrorStack(app);
}

// The chain A waits on B waits on C: the first tick makes B open C and wait on it, the second
// makes C return 3 (to B), the third makes B hand what it got back to A (A waited all along);
// the last one, only when something went wrong, closes B so that A stops waiting.
int gBStillWaitedOn = -1;
LRESULT CALLBACK chainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER) return DefWindowProcA(window, message, wParam, lParam);
  KillTimer(window, wParam);
  UIManager* b = formTitled(gDesktop, "B");
  UIManager* c = formTitled(gDesktop, "C");
  if (wParam == 1 && b) FDMdoAction(b, b, kActDataNextRecord);
  if (wParam == 2 && c) FDMdoAction(c, c, kActDataNextRecord);
  if (wParam == 3 && b) {
    kelWaitRecord* r = kelWaitRecordOf(b->window);
    gBStillWaitedOn = r && r->callerDocument && !r->waiting ? 1 : 0;
    FDMdoAction(b, b, kActDataNextRecord);
  }
  if (wParam == 4) userCloses(b);
  return 0;
}

TEST_F(Displays, InANestedWaitTheInnerFormReturnEndsOnlyTheMiddleWait) {
  const std::string c = saveForm("CHAINC", {{kEvAction, "action",
                                            "method action(var eventInfo ActionEvent)\r\n"
                                            "  formReturn(3)\r\n"
                                            "endMethod"}}, "C");
  // y outlives the method's runs: the first waits on C, the second returns ten times what C gave.
  const std::string b = saveForm("CHAINB", {{kEvAction, "action",
                                            "var y AnyType endVar\r\n"
                                            "method action(var eventInfo ActionEvent)\r\n"
                                            "  var c Form endVar\r\n"
                                            "  if y.isAssigned() then formReturn(y * 10) return endIf\r\n"
                                            "  if c.open(" + literal(c) + ") then y = c.wait() endIf\r\n"
                                            "endMethod"}}, "B");
  gDesktop = desk->window();
  gBStillWaitedOn = -1;
  testsupport::TopWindows helpers("DisplayTestChain", chainProc);
  HWND ticks = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(ticks);
  SetTimer(ticks, 1, 300, nullptr);
  SetTimer(ticks, 2, 700, nullptr);
  SetTimer(ticks, 3, 1100, nullptr);
  SetTimer(ticks, 4, 4000, nullptr);
  const std::string text = "if f.open(" + literal(b) + ") then x = f.wait() formReturn(x) return endIf formReturn(-1)";
  EXPECT_EQ(30, ExecuteStringInternal(text.c_str(), "var f Form x AnyType endVar"))
      << "A's wait ends with B's own formReturn, after C's gave B 3";
  EXPECT_EQ(1, gBStillWaitedOn) << "B's wait on C ended, its record still names A";
  DestroyWindow(ticks);
  ClearErrorStack(app);
}

// Ends the run mode of the dialog titled "Dlg" as soon as it has one, while its window stays:
// a dialog whose window exists but that is not running when its open is checked.
bool gEndDialogRun = false;
LRESULT CALLBACK dialogRunProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_USER + 2) return DefWindowProcA(window, message, wParam, lParam);
  if (!gEndDialogRun) return 0;
  UIManager* d = nullptr;
  EnumWindows([](HWND w, LPARAM found) {
    char cls[32] = {};
    GetClassNameA(w, cls, int(sizeof cls));
    UIManager* m = std::strcmp(cls, "RT-FormMgr32") == 0 ? FDMdocumentOfWindow(w) : nullptr;
    if (m && FMrecord(m)->title && std::strcmp(FMrecord(m)->title, "Dlg") == 0) *reinterpret_cast<UIManager**>(found) = m;
    return TRUE;
  }, reinterpret_cast<LPARAM>(&d));
  if (d && (FMrecord(d)->run.runFlags & kFDMTablesOpen)) {
    FDMexitDataMode(d, 1);
    gEndDialogRun = false;
    return 0;
  }
  PostMessageA(window, WM_USER + 2, 0, 0);
  return 0;
}

TEST_F(Displays, OpenAsDialogByNameNeedsTheWindowAndWithAStyleAlsoRunMode) {
  const std::string dialog = saveForm("DLG", {}, "Dlg");
  testsupport::TopWindows helpers("DisplayTestDialogRun", dialogRunProc);
  HWND helper = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(helper);
  // The requests of openAsDialog(name) (loaded for design: the window is enough) and of
  // openAsDialog(name, style) (to run: the dialog must be running too).
  struct Case {
    int mode;
    std::uint32_t style;
    bool runEnds;  // the dialog's run mode ends before the open is checked
    bool opens;
  } cases[] = {
      {kLoadDisplayDesign, kWinStyleDialogDefault, false, true}, {kLoadDisplayRun, kWinStyleDefault, false, true},
      {kLoadDisplayDesign, kWinStyleDialogDefault, true, true},  {kLoadDisplayRun, kWinStyleDefault, true, false},
  };
  for (const Case& c : cases) {
    gEndDialogRun = c.runEnds;
    if (c.runEnds) PostMessageA(helper, WM_USER + 2, 0, 0);
    ClearErrorStack(app);
    kelDisplay form;
    kelInitDisplay(&form, kelClassForm);
    kelOpenInfo request{};
    request.name = dialog.c_str();
    request.mode = c.mode;
    request.asDialog = 1;
    request.kind = 1;
    request.style = std::int32_t(c.style);
    request.left = request.top = request.width = request.height = kWinNotSet;
    EXPECT_EQ(c.opens, kelDisplay::openDocument(&form, &request)) << c.mode << (c.runEnds ? " (run mode ended)" : "");
    EXPECT_TRUE(kelDisplay::hasDocumentWindow(&form)) << c.mode << ": the value designates the dialog";
    EXPECT_FALSE(gEndDialogRun) << c.mode << ": the dialog opened";
    gEndDialogRun = false;
    kelDestroy(&form);
    closeAll();
  }
  DestroyWindow(helper);
  ClearErrorStack(app);
}

}  // namespace display_test

namespace display_test {

// The first tick runs the action of "Waits" (it opens "Inner" and waits on it), the second ends
// the window of "Waits" as the desktop does when it goes (the forced close, no close check),
// while that wait still runs; the last one, only when something went wrong, closes "Inner".
std::uint32_t gWaitsHandle = 0;
LRESULT CALLBACK forcedCloseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER) return DefWindowProcA(window, message, wParam, lParam);
  KillTimer(window, wParam);
  UIManager* waits = formTitled(gDesktop, "Waits");
  if (wParam == 1 && waits) {
    gWaitsHandle = UIOhandle(waits);
    FDMdoAction(waits, waits, kActDataNextRecord);
  }
  if (wParam == 2) userCloses(waits);
  if (wParam == 3) userCloses(formTitled(gDesktop, "Inner"));
  return 0;
}

TEST_F(Displays, AFormForcedClosedWhileItsMethodWaitsGoesWhenTheMethodHasReturned) {
  const std::string inner = saveForm("INNER", {}, "Inner");
  // After its wait the method goes on and closes "Inner".
  const std::string waits = saveForm("WAITS", {{kEvAction, "action",
                                               "method action(var eventInfo ActionEvent)\r\n"
                                               "  var i Form endVar\r\n"
                                               "  if i.open(" + literal(inner) + ") then\r\n"
                                               "    i.wait()\r\n"
                                               "    i.close()\r\n"
                                               "  endIf\r\n"
                                               "endMethod"}}, "Waits");
  gDesktop = desk->window();
  gWaitsHandle = 0;
  testsupport::TopWindows helpers("DisplayTestForcedClose", forcedCloseProc);
  HWND ticks = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(ticks);
  SetTimer(ticks, 1, 300, nullptr);
  SetTimer(ticks, 2, 700, nullptr);
  SetTimer(ticks, 3, 4000, nullptr);
  const std::string text = "if f.open(" + literal(waits) + ") then f.wait() formReturn(1) return endIf formReturn(2)";
  EXPECT_EQ(1, ExecuteStringInternal(text.c_str(), "var f Form endVar"));
  EXPECT_NE(0u, gWaitsHandle);
  EXPECT_EQ(nullptr, formTitled(gDesktop, "Inner")) << "the method went on after its wait and closed Inner";
  MSG m{};
  for (int i = 0; i < 20 && UIOfromHandle(gWaitsHandle); ++i) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(20);
  }
  EXPECT_EQ(nullptr, UIOfromHandle(gWaitsHandle)) << "the document went once its method had returned";
  DestroyWindow(ticks);
  ClearErrorStack(app);
}

}  // namespace display_test

namespace display_test {

// The script's own openAsDialog(name, style) of a dialog whose run mode ends during the open:
// it answers False, and the play for the program outside shows no error: what the close of its
// bracket showed (and moved to the previous stack) is the open's warning 35003 alone, on the
// status line, with no message box.
TEST_F(Displays, AScriptsOpenAsDialogWhoseRunEndsDuringTheOpenAnswersFalseAndShowsNoError) {
  const std::string dialog = saveForm("DLG", {}, "Dlg");
  testsupport::TopWindows helpers("DisplayTestDialogRunScript", dialogRunProc);
  HWND helper = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  ASSERT_TRUE(helper);
  gEndDialogRun = true;
  PostMessageA(helper, WM_USER + 2, 0, 0);
  ClearErrorStack(app);
  vrplat::headless::TakeMessageBoxLog();
  const std::string text = "if f.openAsDialog(" + literal(dialog) + ", " + std::to_string(long(kWinStyleDefault)) +
                           ") then formReturn(1) return endIf formReturn(2)";
  EXPECT_EQ(2, ExecuteStringInternal(text.c_str(), "var f Form endVar"));
  EXPECT_FALSE(gEndDialogRun) << "the dialog opened and its run ended";
  EXPECT_EQ(0, app->errorStack.count);
  ASSERT_EQ(1, app->prevErrorStack.count) << "the open's warning";
  EXPECT_EQ(35003u, app->prevErrorStack.entries[0].code);
  EXPECT_EQ(0, app->prevErrorStack.entries[0].isError) << "no error was shown";
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
  gEndDialogRun = false;
  DestroyWindow(helper);
  ClearErrorStack(app);
}

}  // namespace display_test
