// Method dispatch (compiled method, built-in handler, the containers) and the object timers on
// the settable clock.
#include <algorithm>
#include <stdexcept>

#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "objtest.h"
#include "testsupport/scripttest.h"
#include "win32/testhooks.h"

namespace dispatch_test {

using namespace objtest;

int gBaseRuns = 0;
int gNestedDefaults = 0;
int gTimerRuns = 0;
UIObject* gReenter = nullptr;
UIObject* gDestroyFromTimer = nullptr;
std::vector<UIObject*> gTimerObjects;

void baseOpen(UIObject* o, void* event) {
  ++gBaseRuns;
  // The default action asked for from inside the built-in handler does not run it again.
  if (gNestedDefaults++ == 0) dsvtDefault(o, static_cast<kelBasicEvent*>(event));
}
void baseTimer(UIObject* o, void*) {
  ++gTimerRuns;
  gTimerObjects.push_back(o);
  if (UIObject* victim = gDestroyFromTimer; victim && victim != o) {
    gDestroyFromTimer = nullptr;
    UIOdestroy(victim);
  }
  if (gReenter) {
    // The handler runs past its period: the pass it starts skips this object.
    vrplat::AdvanceClock(250);
    UIOtimerPass();
  }
}

class Dispatch : public ObjTest {
 protected:
  void SetUp() override {
    ObjTest::SetUp();
    static UIClassInfo cls = testClass("Eventful", 47, UICregister(), 36);
    ASSERT_EQ(0, RegisterUIClass(&cls, nullptr));
    const DsvtHandler handlers[2] = {DsvtNativeHandlerOf(baseOpen), DsvtNativeHandlerOf(baseTimer)};
    const std::uint32_t ids[2] = {0, 21};
    ASSERT_EQ(0, dsvtBaseMethods(&cls, handlers, ids, 2));
    eventful = &cls;
    form = manager();
    o = child(form, eventful, "box");
    gBaseRuns = gNestedDefaults = gTimerRuns = 0;
    gReenter = gDestroyFromTimer = nullptr;
    gTimerObjects.clear();
  }
  UIClassInfo* eventful = nullptr;
  UIManager* form = nullptr;
  UIObject* o = nullptr;
};

int gScriptRuns = 0;
void scriptOpen(UIObject*, void*) { ++gScriptRuns; }

TEST_F(Dispatch, ScriptBaseAndDeferredObjects) {
  kelBasicEvent event;
  NewBasicEvent(&event);
  dsvtCallMethod(o, 0, &event);
  EXPECT_EQ(1, gBaseRuns) << "the base method, once, also when it asks for the default";
  const std::uint32_t target = event.target;  // a packed field
  EXPECT_EQ(UIOhandle(o), target);
  // A handler in the object's compiled-method table takes the event instead.
  gScriptRuns = 0;
  ASSERT_EQ(0, dsvtAddCompiled(o, 0, DsvtNativeHandlerOf(scriptOpen)));
  gBaseRuns = gNestedDefaults = 0;
  dsvtCallMethod(o, 0, &event);
  EXPECT_EQ(1, gScriptRuns);
  EXPECT_EQ(0, gBaseRuns);
  // Run flag bit 0 of the document: the base method runs instead.
  DsvtDocumentOf(form)->runFlags = 1;
  dsvtCallMethod(o, 0, &event);
  EXPECT_EQ(1, gScriptRuns);
  EXPECT_EQ(1, gBaseRuns);
  DsvtDocumentOf(form)->runFlags = 0;
  EXPECT_FALSE(dsvtIsDefault(o, 0));
  EXPECT_FALSE(dsvtIsDefault(o, 291));
  // An object marked for deferred destruction runs nothing.
  o->objectFlags |= kUIODeferred;
  dsvtCallMethod(o, 0, &event);
  EXPECT_EQ(1, gScriptRuns);
  EXPECT_EQ(1, gBaseRuns);
  o->objectFlags &= ~kUIODeferred;
  // Passing on with no container that handles the event changes nothing.
  const int inUse = form->inUse;
  event.methodId = 5;
  dsvtPass(o, &event);
  EXPECT_EQ(inUse, form->inUse);
}

// A handler that logs an error and fails as script code fails, or with another exception; what
// the error stack and the document's protected-call depth were while it ran.
struct Inside {
  LONG nesting = -1;
  std::int32_t depth = -1;
};
Inside gInside;
bool gOtherException = false;
void failing(UIObject* o, void*) {
  APInfo* app = AppGetInfo();
  gInside = {app->errorStack.nesting, DsvtDocumentOf(o)->protectedDepth};
  LogErrorStack(app, SRVERR_INTERNAL_ERROR, 1);
  if (gOtherException) throw std::runtime_error("not a script failure");
  throw kelexec::kelScriptFailure{};
}

// A failure inside a protected call ends the call there: at the outermost one it becomes an
// error event and the event's error field takes the failure's code; the bracket is closed, the
// depth lowered and the in-use counts restored. Unprotected, the event takes the failure's own
// code. Another exception passes on, with the bracket closed all the same and the entry kept,
// unshown, for whoever catches it.
TEST_F(Dispatch, AFailureEndsAProtectedCallAndItsBracketCloses) {
  APInfo* app = AppGetInfo();
  ClearErrorStack(app);
  const DsvtHandler h = DsvtNativeHandlerOf(failing);
  auto call = [&](int protectedCall) {
    kelBasicEvent event;
    NewBasicEvent(&event);
    event.target = UIOhandle(o);
    UIop<UIOcallHandlerOp>(o, kSlotCallHandler)(o, &h, &event, protectedCall);
    const std::int32_t code = event.errorCode;  // a packed field
    kelEventDestruct(&event);
    return code;
  };
  EXPECT_EQ(SRVERR_INTERNAL_ERROR, call(1));
  EXPECT_EQ(1, gInside.nesting) << "the stack was open while the handler ran";
  EXPECT_EQ(1, gInside.depth);
  EXPECT_EQ(0, app->errorStack.nesting);
  EXPECT_EQ(0, app->errorStack.count) << "the failure went out as an error event";
  EXPECT_EQ(0, DsvtDocumentOf(form)->protectedDepth);
  EXPECT_EQ(0u, o->inUse);
  // Outside a protected call the failure stops there too, with its own code.
  OpenErrorStack(app);
  EXPECT_EQ(std::int32_t(kelexec::kScriptException), call(0));
  EXPECT_EQ(1, app->errorStack.count);
  CloseErrorStackNoShow(app, nullptr);
  ClearErrorStack(app);
  gOtherException = true;
  EXPECT_THROW(call(1), std::runtime_error);
  gOtherException = false;
  EXPECT_EQ(0, app->errorStack.nesting);
  EXPECT_EQ(1, app->errorStack.count);
  EXPECT_EQ(0, DsvtDocumentOf(form)->protectedDepth);
  EXPECT_EQ(0u, o->inUse);
  ClearErrorStack(app);
}

void calculate(UIObject*, void* result) { static_cast<ValueProp*>(result)->type = kVTLong; }

TEST_F(Dispatch, CalculatedFieldsRunTheirCalcFieldHandler) {
  ValueProp result;
  NewValueProp(&result);
  EXPECT_EQ(0, dsvtCallCalculation(o, &result));
  EXPECT_EQ(0u, result.type) << "no calcField handler: nothing runs";
  ASSERT_EQ(0, dsvtAddCompiled(o, 24, DsvtNativeHandlerOf(calculate)));
  EXPECT_EQ(0, dsvtCallCalculation(o, &result));
  EXPECT_EQ(std::uint32_t(kVTLong), result.type);
  EXPECT_EQ(0, o->inUse);
  // The properties the object answers, compound ones by their components.
  const int n = PRenumObjectProperties(o, nullptr);
  std::vector<std::uint32_t> codes(static_cast<size_t>(n));
  EXPECT_EQ(n, PRenumObjectProperties(o, codes.data()));
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), 35u));
  EXPECT_EQ(codes.end(), std::find(codes.begin(), codes.end(), 94u)) << "Methods has no default get";
}

class Timers : public Dispatch {
 protected:
  void SetUp() override {
    Dispatch::SetUp();
    SYSTEMTIME t{};
    t.wYear = 2026, t.wMonth = 1, t.wDay = 5, t.wHour = 10;
    vrplat::SetClock(t);
  }
  void TearDown() override {
    vrplat::UseRealClock();
    Dispatch::TearDown();
  }
  UITimerEntry* entryOf(void* owner) {
    UITimerTable* t = UIOtimerTable();
    for (int i = 0; t && i < t->used; ++i)
      if (t->entries[i].owner == owner) return &t->entries[i];
    return nullptr;
  }
};

TEST_F(Timers, PeriodsAndTheShortestOne) {
  // Without the runtime's own housekeeping timer the table goes, and starts afresh.
  UIOtimerKill(nullptr, desk->window(), 1);
  EXPECT_EQ(nullptr, UIOtimerTable()) << "the last removal releases the table";
  UIObject* other = child(form, eventful, "other");
  UIOtimerSet(o, 500, 1);
  UIOtimerSet(other, 300, 1);
  EXPECT_EQ(300u, UIOtimerTable()->shortest);
  UIOtimerKill(nullptr, other, 0);
  EXPECT_EQ(300u, UIOtimerTable()->shortest) << "the shortest period never grows back";
  UIOtimerSet(other, 50, 1);
  EXPECT_EQ(100u, entryOf(other)->period);
  EXPECT_EQ(100u, UIOtimerTable()->shortest);
  vrplat::AdvanceClock(100);
  UIOtimerPass();
  EXPECT_EQ(1, gTimerRuns);
  EXPECT_EQ(400u, entryOf(o)->remaining) << "counted down although another fired";
}

TEST_F(Timers, OneShotsAndReleaseAndTheWrappedTick) {
  UIObject* later = child(form, eventful, "later");
  UIOtimerSet(o, 200, 0);
  UIOtimerSet(later, 500, 1);
  vrplat::AdvanceClock(250);
  UIOtimerPass();
  EXPECT_EQ(1, gTimerRuns);
  EXPECT_EQ(nullptr, entryOf(o)) << "a one-shot entry is free after it fired";
  EXPECT_EQ(250u, entryOf(later)->remaining) << "the due one-shot did not end the pass";
  UIOtimerKill(nullptr, later, 0);
  vrplat::AdvanceClock(250);
  UIOtimerPass();
  EXPECT_EQ(1, gTimerRuns);
  vrplat::SetTickCount64((1ull << 32) - 256);
  UIOtimerPass();
  UIOtimerSet(o, 1000, 1);
  vrplat::SetTickCount64((1ull << 32) + 256);
  UIOtimerPass();
  ASSERT_NE(nullptr, entryOf(o));
  EXPECT_EQ(1000u - 512u, entryOf(o)->remaining);
  // Delivery off: a pass changes nothing, not even the last tick.
  const std::uint32_t last = UIOtimerTable()->lastTick;
  const int previous = UIOtimerEnable(nullptr, 0);
  EXPECT_EQ(1, previous);
  vrplat::AdvanceClock(5000);
  UIOtimerPass();
  EXPECT_EQ(last, UIOtimerTable()->lastTick);
  UIOtimerEnable(nullptr, previous);
  // Nor while the database engine is blocked.
  VNMblockEngine(nullptr, 1);
  UIOtimerPass();
  EXPECT_EQ(last, UIOtimerTable()->lastTick);
  VNMblockEngine(nullptr, -1);
  UIOtimerPass();
  EXPECT_NE(last, UIOtimerTable()->lastTick);
  // Releasing one document's timers leaves the others.
  UIManager* form2 = manager();
  UIObject* elsewhere = child(form2, eventful, "elsewhere");
  UIOtimerSet(elsewhere, 400, 1);
  UIOtimerRelease(form);
  EXPECT_EQ(nullptr, entryOf(o));
  EXPECT_NE(nullptr, entryOf(elsewhere));
}

TEST_F(Timers, AnObjectThatGoesTakesItsTimerWithIt) {
  // Objects' entries come and go around the destroy: a one-shot that fired, a table released
  // and set up again; the object that goes is still found and never fires afterwards.
  UIObject* shot = child(form, eventful, "shot");
  UIOtimerSet(shot, 200, 0);
  vrplat::AdvanceClock(250);
  UIOtimerPass();
  ASSERT_EQ(1, gTimerRuns);
  ASSERT_EQ(nullptr, entryOf(shot));
  UIObject* ticking = child(form, eventful, "ticking");
  UIOtimerSet(ticking, 300, 1);
  UIOdestroy(ticking);
  EXPECT_EQ(nullptr, entryOf(ticking));
  vrplat::AdvanceClock(1000);
  UIOtimerPass();
  EXPECT_EQ(1, gTimerRuns) << "nothing fires for an object that is gone";
  UIOtimerKill(nullptr, desk->window(), 1);
  ASSERT_EQ(nullptr, UIOtimerTable());
  UIObject* again = child(form, eventful, "again");
  UIOtimerSet(again, 300, 1);
  ASSERT_NE(nullptr, entryOf(again));
  UIOdestroy(again);
  EXPECT_EQ(nullptr, UIOtimerTable()) << "its entry was the last one, so the table goes";
}

TEST_F(Timers, AHandlerRunningPastItsPeriodSkipsTheNextFiring) {
  UIOtimerSet(o, 200, 1);
  gReenter = o;
  vrplat::AdvanceClock(200);
  UIOtimerPass();
  EXPECT_EQ(1, gTimerRuns) << "the nested pass found the timer event still running";
  gReenter = nullptr;
  vrplat::AdvanceClock(200);
  UIOtimerPass();
  EXPECT_EQ(2, gTimerRuns);
}

TEST_F(Timers, ADestroyedObjectsTimerNeverFires) {
  UIObject* first = child(form, eventful, "first");
  UIObject* second = child(form, eventful, "second");
  UIOtimerSet(first, 200, 1);
  UIOtimerSet(second, 200, 0);
  // Both are due in one pass; the first one's handler destroys the second object.
  gDestroyFromTimer = second;
  vrplat::AdvanceClock(200);
  UIOtimerPass();
  EXPECT_EQ((std::vector<UIObject*>{first}), gTimerObjects);
  // Destroying an object takes its timer out of the table.
  EXPECT_NE(nullptr, entryOf(first));
  UIOdestroy(first);
  EXPECT_EQ(nullptr, entryOf(first));
  vrplat::AdvanceClock(400);
  UIOtimerPass();
  EXPECT_EQ(1u, gTimerObjects.size());
}

// A method compiled by the compiler runs on its event; its default action at the end runs the
// class's built-in handler through the event runtime.
int gCompiledBaseRuns = 0;
void compiledBase(UIObject*, void*) { ++gCompiledBaseRuns; }

class CompiledDispatch : public kctest::CompilerTest {
 protected:
  void SetUp() override {
    kctest::CompilerTest::SetUp();
    ASSERT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  }
  void TearDown() override {
    DriftalEntry(desk->window(), 3, 0, 0);
    kctest::CompilerTest::TearDown();
  }
  // Compiles an open method, puts it on a box of a form and raises the open event.
  int run(const char* src) {
    kctest::Job job;
    EXPECT_EQ(kctest::Job::firstError(job.request(kelRequestHeaders, src, 0, 1)), "");
    EXPECT_EQ(kctest::Job::firstError(job.request(kelRequestMethodBody, src, 0, 1)), "");
    EXPECT_EQ(job.finish(), 0);
    kctest::Module m(*job.parser.output());
    EXPECT_TRUE(m.ok());
    static UIClassInfo cls = testClass("Opened", 48, UICregister(), 36);
    RegisterUIClass(&cls, nullptr);
    const DsvtHandler base = DsvtNativeHandlerOf(compiledBase);
    const std::uint32_t id = 0;
    dsvtBaseMethods(&cls, &base, &id, 1);
    UIManager* form = static_cast<UIManager*>(CreateObjectOfClass(0, UIMregister()));
    UIObject* box = CreateObjectOfClass(0, &cls);
    UICinsertChild(form, box, 1, nullptr, 0);
    const kelexec::kelCompiledMethod method{kelexec::kelExecuteMethod, m.codeBase + m.entryOf("OPEN"), m.dataBase};
    EXPECT_EQ(0, dsvtAddCompiled(box, 0, DsvtScriptHandlerOf(method)));
    std::uint32_t cell = 0;
    auto* event = reinterpret_cast<kelBasicEvent*>(m.scratch(kelClassEvent, &cell));
    gCompiledBaseRuns = 0;
    dsvtCallMethod(box, 0, event);
    const int code = event->errorCode;
    EXPECT_EQ(0, code) << newestText();
    EXPECT_EQ(0, box->inUse);
    UIOdestroy(form);
    return gCompiledBaseRuns;
  }
};

TEST_F(CompiledDispatch, TheCompiledMethodRunsAndItsDefaultRunsTheBaseOnce) {
  EXPECT_EQ(1, run("method open(var eventInfo Event) endMethod"));
  EXPECT_EQ(0, run("method open(var eventInfo Event) disableDefault endMethod"));
}

}  // namespace dispatch_test
