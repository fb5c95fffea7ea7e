// Events of a running form: menu commands of the run-mode table arrive as actions, error events
// of record boundaries and internal answers are never shown, the deferred data update collects a
// burst, a close while the form is busy waits, key-downs do not nest, and object actions by
// identifier act only on the form's own objects.
#include <string>

#include "coresvc/errstack.h"
#include "coresvc/appinfo.h"
#include "coresvc/tablelink.h"
#include "kelexec/kelexec.h"
#include "objsvc/props.h"
#include "layoutrt/status.h"
#include "runfixture.h"
#include "win32/commctrl.h"
#include "uidriver/uidriver.h"

namespace runevents_test {
using runfixture::reaction;
using runfixture::seen;

class RunEvents : public runfixture::RunForm {
 protected:
  // The document's script environment, made here when the form runs without a compiled module;
  // leaving run mode ends it.
  kelEnvironment* environment() {
    DsvtDocumentInfo* info = DsvtDocumentOf(d);
    if (info && !info->environment) info->environment = kelexec::kelNewEnvironment(UIOhandle(d));
    return info ? info->environment : nullptr;
  }
  static int queued(HWND window, UINT message) {
    MSG m{};
    int n = 0;
    while (PeekMessageA(&m, window, message, message, PM_REMOVE)) ++n;
    return n;
  }
};

TEST_F(RunEvents, ACommandOfTheRunModeTableArrivesAsAnActionFromTheMenu) {
  EXPECT_EQ(3072, FDMcommandToAction(7423));
  EXPECT_EQ(2827, FDMcommandToAction(7453));
  EXPECT_EQ(3082, FDMcommandToAction(30650));
  EXPECT_EQ(2599, FDMcommandToAction(30766));
  EXPECT_EQ(0, FDMcommandToAction(7400));
  run();
  // The box takes the action itself, so that the data actions are not reached.
  reaction() = [](UIObject*, kelBasicEvent* e) {
    if (e->methodId == std::int32_t(kEvAction)) e->errorCode = 33855;
  };
  EXPECT_EQ(33855, FDMmenuEvent(d, WM_COMMAND, 7423, 0));
  ASSERT_FALSE(events(kEvAction).empty());
  const runfixture::Seen action = [] {
    for (const runfixture::Seen& s : seen())
      if (s.method == kEvAction) return s;
    return runfixture::Seen{};
  }();
  EXPECT_EQ(kActDataNextRecord, action.action);
  EXPECT_TRUE(action.flags & kEvfFromMenu);
  ClearErrorStack(app);
}

TEST_F(RunEvents, ErrorEventsOfRecordBoundariesAndInternalAnswersAreNeverShown) {
  for (int code : {8705, 8706, 33878, 33902, 33905, 33907, 33927}) EXPECT_EQ(1, FDMerrorIsSilent(code, 1)) << code;
  for (int code : {33855, 33901, 33928, 8704}) EXPECT_EQ(0, FDMerrorIsSilent(code, 2)) << code;
  run();
  namespace ui = vrplat::uidriver;
  ui::TakeDialogLog();
  ui::AddDialogRule({"", 24900}, {ui::PressButton(IDOK)}, true);
  for (int code : {8706, 33878, 33905}) FMerror(d, nullptr, code, 0);
  EXPECT_TRUE(ui::TakeDialogLog().empty());
  EXPECT_EQ(0, app->errorStack.count);
  FMerror(d, nullptr, 33855, 1);
  EXPECT_EQ(1u, ui::TakeDialogLog().size());
  ui::ClearDialogRules();
}

TEST_F(RunEvents, TwoQuickChangesGiveOneDeferredUpdate) {
  run();
  queued(d->window, kFDMDeferredUpdate);
  f->run.modeFlags &= ~kFDMUpdatePosted;
  f->run.windowBits &= ~kFDMUpdatePending;
  FDMdeferPaint(d);
  FDMdeferPaint(d);
  EXPECT_TRUE(f->run.windowBits & kFDMUpdatePending);
  EXPECT_EQ(1, queued(d->window, kFDMDeferredUpdate));
  // The message performs the update once; a second message finds nothing pending.
  FDMwndProc(d, d->window, kFDMDeferredUpdate, 0, 0);
  EXPECT_FALSE(f->run.windowBits & kFDMUpdatePending);
  EXPECT_FALSE(f->run.modeFlags & kFDMUpdatePosted);
  // Painting while an update is pending posts it again when it is no longer queued.
  f->run.windowBits |= kFDMUpdatePending;
  f->run.modeFlags |= kFDMUpdatePosted;
  FDMwndProc(d, d->window, WM_PAINT, 0, 0);
  EXPECT_EQ(1, queued(d->window, kFDMDeferredUpdate)) << "the posted mark was stale";
}

TEST_F(RunEvents, ACloseWhileAMethodRunsIsDeferred) {
  run();
  queued(d->window, WM_COMMAND);
  ++d->inUse;  // a method of the form is running
  EXPECT_EQ(0, FDMwndProc(d, d->window, WM_COMMAND, 7400, 1));
  EXPECT_TRUE(f->run.modeFlags & kFDMCloseRequested);
  EXPECT_EQ(0, FMcheckClose(d));
  --d->inUse;
  EXPECT_EQ(1, FMcheckClose(d));
  MSG m{};
  ASSERT_TRUE(PeekMessageA(&m, d->window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(7400u, LOWORD(m.wParam));
  EXPECT_EQ(1, m.lParam);
  EXPECT_EQ(0, FMcheckClose(d)) << "posted once";
  // Exit (7521) the same way.
  f->run.modeFlags |= kFDMBusy;
  EXPECT_EQ(0, FDMwndProc(d, d->window, WM_COMMAND, 7521, 0));
  EXPECT_TRUE(f->run.modeFlags & kFDMExitRequested);
  f->run.modeFlags &= ~kFDMBusy;
  EXPECT_EQ(1, FMcheckClose(d));
  ASSERT_TRUE(PeekMessageA(&m, d->window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(7521u, LOWORD(m.wParam));
  // Every mouse message is swallowed while the form is busy.
  f->run.modeFlags |= kFDMBusy;
  EXPECT_EQ(1, FDMwndProc(d, d->window, WM_LBUTTONDOWN, 0, 0));
  f->run.modeFlags &= ~kFDMBusy;
}

TEST_F(RunEvents, ASecondKeyDownDuringTheFirstIsDropped) {
  run();
  int keys = 0;
  reaction() = [&](UIObject*, kelBasicEvent* e) {
    if (e->methodId != std::int32_t(kEvKeyPhysical)) return;
    ++keys;
    FDMwndProc(d, d->window, WM_KEYDOWN, VK_F8, 0);  // from a message loop inside the method
  };
  FDMwndProc(d, d->window, WM_KEYDOWN, VK_F8, 0);
  EXPECT_EQ(1, keys);
  EXPECT_FALSE(f->run.deferFlags & kFDMKeyDownGuard);
  FDMwndProc(d, d->window, WM_KEYDOWN, VK_F8, 0);
  EXPECT_EQ(2, keys) << "the guard is down again afterwards";
}

TEST_F(RunEvents, CtrlBreakStopsTheScriptAndAltCursorKeysGoToTheSystemForKeyPadCharacters) {
  run();
  std::vector<int> keys;
  reaction() = [&](UIObject*, kelBasicEvent* e) {
    if (e->methodId == std::int32_t(kEvKeyPhysical)) keys.push_back(1);
  };
  kelexec::clearControlBreakHit();
  FDMwndProc(d, d->window, WM_KEYDOWN, VK_CANCEL, 0);
  EXPECT_TRUE(kelexec::isControlBreakHit());
  EXPECT_EQ(1u, keys.size()) << "the key is translated too";
  kelexec::clearControlBreakHit();
  FDMwndProc(d, d->window, WM_KEYDOWN, VK_F8, 0);
  EXPECT_FALSE(kelexec::isControlBreakHit());
  // Alt with a cursor or paging key: translated, unless Alt key-pad characters are on.
  const LPARAM alt = 1 << 29;
  keys.clear();
  FDMwndProc(d, d->window, WM_SYSKEYDOWN, VK_UP, alt);
  EXPECT_EQ(1u, keys.size());
  EXPECT_FALSE(f->run.mouseFlags & kFDMSysKeyPass);
  app->flags |= APF_ALTKEYPAD;
  for (WPARAM key : {WPARAM(VK_PRIOR), WPARAM(VK_HOME), WPARAM(VK_DOWN)}) {
    FDMwndProc(d, d->window, WM_SYSKEYDOWN, key, alt);
    EXPECT_TRUE(f->run.mouseFlags & kFDMSysKeyPass) << key;
  }
  EXPECT_EQ(1u, keys.size()) << "none of them translated";
  FDMwndProc(d, d->window, WM_SYSKEYDOWN, 'X', alt);
  EXPECT_EQ(2u, keys.size()) << "other Alt keys are";
  app->flags &= ~DWORD(APF_ALTKEYPAD);
}

TEST_F(RunEvents, AKeyEventCarriesTheKeyMessagesParameter) {
  run();
  struct Key {
    std::int32_t virtualKey, character;
    std::uint32_t state, parameter;
  };
  std::vector<Key> keys;
  reaction() = [&](UIObject*, kelBasicEvent* e) {
    if (e->methodId != std::int32_t(kEvKeyPhysical)) return;
    auto* k = reinterpret_cast<kelKeyEvent*>(e);
    keys.push_back({k->virtualKey, k->charCode, k->keyState, k->messageParam});
  };
  const std::uint32_t alt = 1u << 29;
  FDMwndProc(d, d->window, WM_KEYDOWN, VK_F8, 0x00420001);
  FDMwndProc(d, d->window, WM_SYSKEYDOWN, 'X', LPARAM(alt | 0x002D0001));
  FDMwndProc(d, d->window, WM_CHAR, 'a', 0x001E0001);
  ASSERT_EQ(3u, keys.size());
  EXPECT_EQ(VK_F8, keys[0].virtualKey);
  EXPECT_EQ(0x00420001u, keys[0].parameter);
  EXPECT_EQ('X', keys[1].virtualKey);
  EXPECT_EQ(alt | 0x002D0001u, keys[1].parameter);
  EXPECT_TRUE(keys[1].state & 0x20) << "Alt from the parameter";
  EXPECT_EQ(0, keys[2].virtualKey);
  EXPECT_EQ('a', keys[2].character);
  EXPECT_EQ(0x001E0001u, keys[2].parameter);
}

TEST_F(RunEvents, EnteringRunModeInTheFocusedWindowAsksForTheRunToolbarUnlessAScriptSuppressedIt) {
  std::vector<std::int32_t> commands;
  bool suppress = false;
  reaction() = [&](UIObject*, kelBasicEvent* e) {
    // A method that runs while the form enters run mode suppresses the toolbar.
    if (e->methodId == std::int32_t(kEvArrive) && suppress) kelexec::kelSetToolbarInhibited(environment(), 1);
    if (e->methodId != std::int32_t(kEvMenuAction)) return;
    const std::int32_t id = reinterpret_cast<kelMenuEvent*>(e)->menuId;
    commands.push_back(id);
  };
  SetFocus(d->window);
  ASSERT_EQ(0, FDMdataMode(d)) << lastMessage();
  EXPECT_EQ((std::vector<std::int32_t>{7464}), commands) << "one toolbar command, seen by the form's methods";
  EXPECT_FALSE(f->run.mouseFlags & kFDMToolbarGuard) << "the guard is down afterwards";
  ASSERT_EQ(1, FDMexitDataMode(d, 1));
  commands.clear();
  suppress = true;
  SetFocus(d->window);
  ASSERT_EQ(0, FDMdataMode(d)) << lastMessage();
  EXPECT_TRUE(commands.empty()) << "no toolbar command for a suppressed toolbar";
}

TEST_F(RunEvents, APopUpMenuOfAScriptTakesTheMenuCommandsItWants) {
  run();
  kelEnvironment* env = environment();
  ASSERT_TRUE(env);
  static std::vector<std::pair<WPARAM, LPARAM>> offered;
  offered.clear();
  HMENU menu = CreatePopupMenu();
  kelexec::kelSetPopUpMenu(env, menu, [](kelEnvironment*, WPARAM command, LPARAM parameter) -> LRESULT {
    offered.emplace_back(command, parameter);
    return command == 20001 ? 1 : 0;
  });
  std::vector<std::int32_t> commands;
  reaction() = [&](UIObject*, kelBasicEvent* e) {
    if (e->methodId == std::int32_t(kEvMenuAction)) commands.push_back(std::int32_t{reinterpret_cast<kelMenuEvent*>(e)->menuId});
  };
  EXPECT_EQ(0, FDMmenuEvent(d, WM_COMMAND, 20001, 7));
  EXPECT_TRUE(commands.empty()) << "the menu took it; no menu event";
  FDMmenuEvent(d, WM_COMMAND, 20002, 0);
  EXPECT_EQ((std::vector<std::int32_t>{20002}), commands) << "one it does not want goes on as a menu event";
  EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{20001, 7}, {20002, 0}}), offered);
  // Without the menu up nothing is offered.
  kelexec::kelSetPopUpMenu(env, nullptr, nullptr);
  DestroyMenu(menu);
  FDMmenuEvent(d, WM_COMMAND, 20001, 0);
  EXPECT_EQ(2u, offered.size());
  EXPECT_EQ(2u, commands.size());
}

TEST_F(RunEvents, ObjectActionsByIdentifierActOnlyOnTheFormsOwnObjects) {
  run();
  reaction() = [](UIObject*, kelBasicEvent* e) {
    if (e->methodId == std::int32_t(kEvAction)) e->errorCode = 33855;  // handled by the box
  };
  if (!static_cast<UIContainer*>(b)->number) uidCatalog(d, b);
  const WPARAM own = static_cast<UIContainer*>(b)->number;
  ASSERT_NE(0u, own);
  FDMwndProc(d, d->window, kFDMObjectAction, own, kActFieldForward);
  EXPECT_EQ(std::vector<std::string>{"B"}, events(kEvAction));
  // An identifier that names no object of the form, or the form itself, does nothing.
  seen().clear();
  for (WPARAM id : {WPARAM(0), WPARAM(0xFFFF), WPARAM(static_cast<UIContainer*>(static_cast<UIObject*>(d))->number)})
    FDMwndProc(d, d->window, kFDMObjectAction, id, kActFieldForward);
  EXPECT_TRUE(events(kEvAction).empty());
  EXPECT_EQ(a, f->activeObject);
  // Before the tables are open nothing is done at all.
  f->run.runFlags &= ~kFDMTablesOpen;
  FDMwndProc(d, d->window, kFDMObjectAction, own, kActFieldForward);
  EXPECT_TRUE(events(kEvAction).empty());
  f->run.runFlags |= kFDMTablesOpen;
  ClearErrorStack(app);
}

// A lost lock names a table link by its address: one that is not a link of the form's own data
// model is never read (a few bytes on the stack stand for a stranger's address here).
TEST_F(RunEvents, ALostLockActsOnlyOnTheFormsOwnLinks) {
  run();
  TableLink* root = FMnewTableLink("C:\\DATA\\orders");
  TableLink* lines = FMnewTableLink("C:\\DATA\\lines");
  ASSERT_TRUE(root && lines);
  FMaddTableLink(lines, root, TLO_ONE_TO_MANY);
  TableLink* other = FMnewTableLink("C:\\DATA\\orders");
  std::uint8_t stranger[4] = {};
  EXPECT_EQ(0, FDMwndProc(d, d->window, kFDMLockLost, 0, reinterpret_cast<LPARAM>(stranger)));
  f->dataModel = root;
  for (LPARAM l : {LPARAM(0), reinterpret_cast<LPARAM>(stranger), reinterpret_cast<LPARAM>(other)})
    EXPECT_EQ(0, FDMwndProc(d, d->window, kFDMLockLost, 0, l));
  // The form's own links reach the table links' lost-lock work.
  EXPECT_EQ(0, FDMwndProc(d, d->window, kFDMLockLost, 0, reinterpret_cast<LPARAM>(lines)));
  EXPECT_TRUE(seen().empty());
  TLfreeTableLink(other);
  ClearErrorStack(app);
}

TEST_F(RunEvents, MethodsOutsideRunModeAreRefused) {
  kelActionEvent e;
  NewActionEvent(&e);
  FMcallMethodUI(a, kEvAction, &e);
  EXPECT_EQ(kFDMNotRunning, std::int32_t(e.errorCode));
  e.errorCode = 0;
  FMcallMethod(a, kEvAction, &e);
  EXPECT_EQ(kFDMNotRunning, std::int32_t(e.errorCode));
  EXPECT_TRUE(seen().empty());
  kelEventDestruct(&e);
  EXPECT_EQ(kFDMNotRunning, FDMdoAction(d, a, kActFieldForward));
}

TEST_F(RunEvents, TheFormsActionsOfPagesViewsAndRotation) {
  UIObject* second = add(d, "Page", "Page2");
  second->modeBits |= kFDMAcceptsFocus;
  run();
  struct Case {
    int action, answer;
  } cases[] = {{kActFieldRotate, kFDMCannotRotate},     {kActEditEnterFieldView, kFDMNotSupported},
               {kActEditLaunchServer, kFDMNotOleField}, {kActEditEnterMemoView, kFDMNoMemoEdit},
               {kActSelectFirst, kFDMMustFieldView},    {kActFieldPriorPage, kFDMInvalidPage}};
  for (const Case& c : cases) EXPECT_EQ(c.answer, FDMdoAction(d, d, c.action)) << c.action;
  EXPECT_EQ(0, FDMdoAction(d, d, kActEditTogglePersistFieldView));
  EXPECT_TRUE(f->runState & kFMRunPersistView);
  EXPECT_TRUE(f->runState & kFMRunFieldView);
  EXPECT_EQ(0, FDMdoAction(d, d, kActEditToggleFieldView)) << "leaves the persistent view";
  EXPECT_FALSE(f->runState & (kFMRunPersistView | kFMRunFieldView));
  EXPECT_EQ(0, FDMdoAction(d, d, kActFieldNextPage));
  EXPECT_TRUE(second->modeBits & kUIMArrived);
  EXPECT_EQ(0, app->errorStack.count) << "an action's error stays in its event";
}

// A status text for a box of a running form: the form sees it first and passes it to the box;
// what the box passes back on is shown by the form, what it keeps is not.
TEST_F(RunEvents, AStatusTextGoesThroughTheFormToItsObject) {
  handlers[kEvStatus] = DsvtNativeHandlerOf(runfixture::record);
  run();
  bool passOn = true;
  reaction() = [&](UIObject* o, kelBasicEvent* e) {
    if (e->methodId == std::int32_t(kEvStatus) && passOn) dsvtPass(o, e);
  };
  auto shown = [&] {
    std::vector<std::string> out;
    for (const auto& m : desk->take(WM_SETSTATUS))
      if ((m.wParam >> 8) == 0) out.push_back(m.text);
    return out;
  };
  shown();
  FMcallStatus(d, a, "Of the box");
  EXPECT_EQ((std::vector<std::string>{"A"}), events(kEvStatus));
  EXPECT_EQ((std::vector<std::string>{"Of the box"}), shown());
  passOn = false;
  seen().clear();
  FMcallStatus(d, a, "Kept by the box");
  EXPECT_EQ((std::vector<std::string>{"A"}), events(kEvStatus));
  EXPECT_TRUE(shown().empty());
  // A value of another kind (a script's number) is shown as its text.
  passOn = true;
  kelStatusEvent event;
  NewStatusEvent(&event);
  event.target = UIOhandle(a);
  auto* value = reinterpret_cast<ValueProp*>(event.value);
  const std::int32_t number = 42;
  PRbufferToValueProp(kVTLong, value, &number);
  FMcallMethod(a, kEvStatus, &event);
  FreeValueProp(value);
  kelEventDestruct(&event);
  EXPECT_EQ((std::vector<std::string>{"42"}), shown());
}

// A native control's window on the form: what reaches it, in order.
std::vector<UINT> gReflected;
WNDPROC gTrackbarProc = nullptr;
LRESULT CALLBACK probeProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY || message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC || message == WM_HSCROLL) {
    gReflected.push_back(message);
    // A control that hands it to its parent again.
    if (message == WM_CTLCOLORSTATIC) SendMessageA(GetParent(w), message, wParam, lParam);
    return message == WM_CTLCOLOREDIT ? 77 : 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}
LRESULT CALLBACK trackbarProbe(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HSCROLL) gReflected.push_back(message);
  return CallWindowProcA(gTrackbarProc, w, message, wParam, lParam);
}

TEST_F(RunEvents, MessagesOfNativeControlsOnTheFormGoBackToTheControls) {
  run();
  WNDCLASSA wc{};
  wc.lpfnWndProc = probeProc;
  wc.lpszClassName = "NativeProbe";
  RegisterClassA(&wc);
  HWND form = d->window;
  HWND probe = CreateWindowExA(0, "NativeProbe", "", WS_CHILD, 0, 0, 10, 10, form, nullptr, nullptr, nullptr);
  HWND outside = CreateWindowExA(0, "NativeProbe", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  HWND trackbar = CreateWindowExA(0, "msctls_trackbar32", "", WS_CHILD, 0, 0, 100, 20, form, nullptr, nullptr, nullptr);
  ASSERT_TRUE(probe && outside && trackbar);
  gTrackbarProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(trackbar, GWLP_WNDPROC, LONG_PTR(trackbarProbe)));
  gReflected.clear();
  NMHDR change{probe, 0, UINT(UDN_DELTAPOS)}, other{probe, 0, UINT(NM_CLICK)};
  EXPECT_EQ(0, SendMessageA(form, WM_NOTIFY, 0, LPARAM(&change)));
  SendMessageA(form, WM_NOTIFY, 0, LPARAM(&other));
  EXPECT_EQ((std::vector<UINT>{WM_NOTIFY}), gReflected) << "only an up-down's change";
  gReflected.clear();
  EXPECT_EQ(77, SendMessageA(form, WM_CTLCOLOREDIT, 0, LPARAM(probe))) << "the control's own answer";
  EXPECT_EQ(0, SendMessageA(form, WM_CTLCOLOREDIT, 0, LPARAM(outside))) << "a window outside the form";
  SendMessageA(form, WM_CTLCOLORSTATIC, 0, LPARAM(probe));
  EXPECT_EQ((std::vector<UINT>{WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC}), gReflected) << "handed back once, not round";
  gReflected.clear();
  EXPECT_EQ(1, SendMessageA(form, WM_HSCROLL, SB_LINEDOWN, LPARAM(trackbar)));
  EXPECT_EQ(0, SendMessageA(form, WM_HSCROLL, SB_LINEDOWN, LPARAM(probe))) << "only a trackbar's";
  EXPECT_EQ((std::vector<UINT>{WM_HSCROLL}), gReflected);
  DestroyWindow(trackbar);
  DestroyWindow(probe);
  DestroyWindow(outside);
}

}  // namespace runevents_test

namespace runevents_test {
// A form whose frame is hidden under a shown desktop does not take the focus: it passes the
// activation on to the next desktop window; while that runs (the guard is up) it keeps the focus.
TEST_F(RunEvents, AHiddenFormUnderAShownDesktopPassesTheActivationOn) {
  run();
  ASSERT_EQ(d->window, f->frame);
  ShowWindow(desk->window(), SW_SHOW);
  ShowWindow(f->frame, SW_HIDE);
  struct Case {
    bool guard, desktopShown, frameShown;
    bool passesOn;
  };
  for (const Case& c : {Case{false, true, false, true}, Case{true, true, false, false},
                        Case{false, false, false, false}, Case{false, true, true, false}}) {
    SCOPED_TRACE(testing::Message() << "guard " << c.guard << " desktop " << c.desktopShown << " frame " << c.frameShown);
    ShowWindow(desk->window(), c.desktopShown ? SW_SHOW : SW_HIDE);
    ShowWindow(f->frame, c.frameShown ? SW_SHOW : SW_HIDE);
    if (c.guard) f->run.mouseFlags |= kFDMActivationGuard;
    f->run.windowBits |= kFDMLostFocus;
    seen().clear();
    EXPECT_EQ(0, FDMwndProc(d, d->window, WM_SETFOCUS, 0, 0));
    EXPECT_EQ(c.passesOn, events(kEvSetFocus).empty());
    EXPECT_EQ(c.passesOn, bool(f->run.windowBits & kFDMLostFocus)) << "the form stays without the focus";
    EXPECT_EQ(c.guard, bool(f->run.mouseFlags & kFDMActivationGuard)) << "the guard is as it was";
    f->run.mouseFlags &= ~kFDMActivationGuard;
  }
  ShowWindow(desk->window(), SW_HIDE);
}
}  // namespace runevents_test
