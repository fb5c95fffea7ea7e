// Methods of a form's objects at run time: event methods call the object's own methods over the
// module's constants and variables, and an error code that an event method sets reaches the one
// who raised the event, in the document compiled and in the document read back from its module.
#include <string>

#include "coresvc/errstack.h"
#include "docfixture.h"
#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "kelrun/ui/events.h"
#include "layoutrt/runmode.h"
#include "objsvc/methods.h"
#include "testsupport/scripttest.h"

namespace scriptcall_test {

constexpr std::uint32_t kOpen = 0, kPushButton = 22, kConstSection = 0x8004, kVarSection = 0x8003;

class ObjectMethods : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    dir = std::string(temp) + "layoutrt_scriptcall\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    d = newDocument();
    box = add(add(d, "Page", "Page1"), "Box", "Box1");
  }
  void TearDown() override {
    if (writer) writer->release();
    DeleteFileA((dir + "Counter.fsl").c_str());
    RemoveDirectoryA(dir.c_str());
    DocFileBase::TearDown();
  }
  // The box counts in steps of its constant; open starts again at 0, a button press goes on.
  void counter() {
    std::uint32_t bump = 0;
    ASSERT_EQ(0, dsvtNewSource(box, kConstSection, "const", "const stride = 5 endConst"));
    ASSERT_EQ(0, dsvtNewSource(box, kVarSection, "var", "var presses SmallInt note String endVar"));
    ASSERT_EQ(0, dsvtReserveName(box, "bump", &bump));
    ASSERT_EQ(0, dsvtNewSource(box, bump, "bump", "method bump() presses = presses + stride endMethod"));
    ASSERT_EQ(0, dsvtNewSource(box, kOpen, "open",
                               "method open(var eventInfo Event)\r\n"
                               "  presses = 0 note = \"pressed\"\r\n"
                               "  bump() bump()\r\n"
                               "  eventInfo.setErrorCode(presses)\r\n"
                               "endMethod"));
    ASSERT_EQ(0, dsvtNewSource(box, kPushButton, "pushButton",
                               "method pushButton(var eventInfo Event) bump() eventInfo.setErrorCode(presses) endMethod"));
  }
  int compile() {
    int errors = 0;
    DsvtDocumentOf(d)->state |= kDocNeedsCompile;
    const int rc = dsvtCompile(d, 0, &errors, 0, &writer);
    EXPECT_EQ(0, errors) << getCompileTimes()->ErrorMessage;
    return rc;
  }
  // Raises an event on an object; answers the event's error code as its raiser sees it.
  static int raise(UIObject* o, std::uint32_t id) {
    kelModuleOutput none;
    kctest::Module scratch(none);
    std::uint32_t cell = 0;
    auto* event = reinterpret_cast<kelBasicEvent*>(scratch.scratch(kelClassEvent, &cell));
    dsvtCallMethod(o, id, event);
    const int code = event->errorCode;  // the event record is packed
    return code;
  }
  // The same on an event record that the raiser builds on its own stack, outside the memory of
  // the scripts, as the forms engine raises its events.
  static int raiseOnStack(UIObject* o, std::uint32_t id) {
    kelBasicEvent event;
    NewBasicEvent(&event);
    event.errorCode = 0;
    dsvtCallMethod(o, id, &event);
    const int code = event.errorCode;
    kelEventDestruct(&event);
    return code;
  }
  static UIObject* boxOf(UIManager* m) {
    UIObject* page = FormPageNth(m, 1);
    return page ? static_cast<UIContainer*>(page)->first : nullptr;
  }
  std::string dir;
  UIManager* d = nullptr;
  UIObject* box = nullptr;
  kelexec::kelDLLComp* writer = nullptr;
};

TEST_F(ObjectMethods, AnEventMethodSetsTheErrorCodeItsRaiserSees) {
  ASSERT_EQ(0, dsvtNewSource(box, kOpen, "open", "method open(var eventInfo Event) eventInfo.setErrorCode(77) endMethod"));
  ASSERT_EQ(0, compile()) << lastMessage();
  EXPECT_EQ(77, raise(box, kOpen)) << lastMessage();
  EXPECT_EQ(77, raiseOnStack(box, kOpen)) << lastMessage();
  // An event without a method of the box has no code; a failing method gives its failure (a
  // method added after a compile, with the writer kept from it).
  EXPECT_EQ(0, raise(box, kPushButton));
  ASSERT_EQ(0, dsvtNewSource(box, kPushButton, "pushButton",
                             "method pushButton(var eventInfo Event) var n SmallInt endVar n = n + 1 endMethod"));
  ASSERT_EQ(0, compile()) << lastMessage();
  EXPECT_NE(0, raise(box, kPushButton));
  EXPECT_EQ(77, raise(box, kOpen)) << "the object still runs after a failure";
  ClearErrorStack(app);
}

// An event on its first way down is in its pre-filter pass at the form, except when the form
// itself is the target: there it has arrived, and the form's own branch for it runs.
TEST_F(ObjectMethods, AnEventAimedAtTheFormIsNotInItsPreFilterPass) {
  ASSERT_EQ(0, dsvtNewSource(d, kPushButton, "pushButton",
                             "method pushButton(var eventInfo Event)\r\n"
                             "  if eventInfo.isPreFilter() then eventInfo.setErrorCode(1) else eventInfo.setErrorCode(2) endIf\r\n"
                             "endMethod"));
  ASSERT_EQ(0, compile()) << lastMessage();
  ASSERT_TRUE(static_cast<UIObject*>(d)->objectFlags & kUIOManager);
  // The form's module is in place: events go through the form to their targets.
  FMrecord(d)->run.runFlags |= kFDMModuleInit;
  for (UIObject* target : {box, static_cast<UIObject*>(d)}) {
    kelBasicEvent event;
    NewBasicEvent(&event);
    FMcallMethod(target, kPushButton, &event);
    const int code = event.errorCode;
    EXPECT_EQ(target == box ? 1 : 2, code) << (target == box ? "box: " : "form: ") << lastMessage();
    kelEventDestruct(&event);
  }
  FMrecord(d)->run.runFlags &= ~kFDMModuleInit;
}

// Error and timer events are built from the run time's prototypes as the other kinds are, so a
// method takes them as working values: it reads the reason and a code above 32767 as the
// constants name them, and the code it sets reaches the raiser.
TEST_F(ObjectMethods, ErrorAndTimerEventsReachTheirMethodsAsWorkingValues) {
  constexpr std::uint32_t kError = 28, kTimer = 21;
  ASSERT_EQ(0, dsvtNewSource(box, kError, "error",
                             "method error(var eventInfo ErrorEvent)\r\n"
                             "  if eventInfo.reason() = ErrorWarning and eventInfo.errorCode() = peCannotDepart\r\n"
                             "  then eventInfo.setErrorCode(5) else eventInfo.setErrorCode(6) endIf\r\n"
                             "endMethod"));
  ASSERT_EQ(0, dsvtNewSource(box, kTimer, "timer",
                             "method timer(var eventInfo TimerEvent) eventInfo.setErrorCode(peCannotArrive) endMethod"));
  ASSERT_EQ(0, compile()) << lastMessage();
  const struct {
    int reason, code, answer;
  } cases[] = {{2, 33905, 5}, {1, 33905, 6}, {2, 33907, 6}};
  for (const auto& c : cases) {
    kelErrorEvent error;
    NewErrorEvent(&error);
    EXPECT_EQ(kelClassErrorEvent, error.classId);
    error.reason = c.reason;
    error.errorCode = c.code;
    dsvtCallMethod(box, kError, &error);
    const int code = error.errorCode;
    EXPECT_EQ(c.answer, code) << c.reason << " " << c.code << ": " << lastMessage();
    kelEventDestruct(&error);
  }
  kelTimerEvent timer;
  NewTimerEvent(&timer);
  EXPECT_EQ(kelClassTimerEvent, timer.classId);
  dsvtCallMethod(box, kTimer, &timer);
  const int code = timer.errorCode;
  EXPECT_EQ(33907, code) << "a code above 32767 reaches the raiser whole: " << lastMessage();
  kelEventDestruct(&timer);
  ClearErrorStack(app);
}

// While an object's method runs, the run window is its form's own window, and the desktop (the
// parent of the documents a script opens) is found from it, not taken to be that window.
TEST_F(ObjectMethods, TheRunWindowIsTheFormsOwnAndTheDesktopIsFoundFromIt) {
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 200, 100, desk->window(), nullptr, nullptr, nullptr);
  ASSERT_TRUE(frame);
  HWND before = d->window;
  d->window = frame;
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  kelexec::kelSetSelf(UIOhandle(box));
  EXPECT_EQ(frame, kelexec::kelRunWindow());
  EXPECT_EQ(desk->window(), kelexec::kelRunDesktop());
  kelexec::kelRestoreEnv(&saved);
  EXPECT_EQ(nullptr, kelexec::kelRunWindow()) << "no script runs";
  d->window = before;
  DestroyWindow(frame);
}

TEST_F(ObjectMethods, EventMethodsCallTheObjectsOwnMethodOverTheModulesData) {
  counter();
  ASSERT_EQ(0, compile()) << lastMessage();
  EXPECT_EQ(10, raise(box, kOpen)) << lastMessage();
  EXPECT_EQ(15, raise(box, kPushButton)) << "the variable keeps its value between events";
  EXPECT_EQ(20, raise(box, kPushButton));
  EXPECT_EQ(10, raise(box, kOpen));
  // A second compile binds afresh: the variables start again.
  ASSERT_EQ(0, compile());
  EXPECT_EQ(10, raise(box, kOpen));
}

TEST_F(ObjectMethods, AModuleReadBackRunsTheObjectsOwnMethods) {
  counter();
  auto* f = reinterpret_cast<FormDocument*>(d);
  f->documentType = 1;
  FMsetDocumentPath(d, (dir + "Counter").c_str(), (dir + "Counter").c_str());
  ASSERT_EQ(1, SaveDesign(d, 0)) << lastMessage();
  UIManager* r = LoadForm(desk->window(), (dir + "Counter").c_str(), kFMDetect, 1, nullptr);
  ASSERT_TRUE(r) << lastMessage();
  docs.push_back(r);
  ASSERT_TRUE(boxOf(r));
  EXPECT_EQ(0u, DsvtDocumentOf(r)->state & kDocNeedsCompile);
  EXPECT_EQ(10, raise(boxOf(r), kOpen)) << lastMessage();
  EXPECT_EQ(15, raise(boxOf(r), kPushButton));
  // Each document has its own data: the first one counts on its own.
  EXPECT_EQ(10, raise(box, kOpen));
  EXPECT_EQ(20, raise(boxOf(r), kPushButton));
  EXPECT_EQ(15, raise(box, kPushButton));
}

// Methods named in another order than their objects stand in: after the compile each object's
// method is found under the id its name has (the compile numbers the names in object order).
TEST_F(ObjectMethods, MethodsNamedOutOfTheObjectsOrderAreFoundByTheirNamesIds) {
  UIObject* second = add(FormPageNth(d, 1), "Box", "Box2");
  struct Named {
    UIObject* object;
    const char* name;
  } named[] = {{second, "Later"}, {box, "Sooner"}, {second, "Again"}};
  for (const Named& n : named) {
    std::uint32_t id = 0;
    ASSERT_EQ(0, dsvtReserveName(n.object, n.name, &id));
    const std::string source = std::string("method ") + n.name + "() endMethod";
    ASSERT_EQ(0, dsvtNewSource(n.object, id, n.name, source.c_str()));
  }
  ASSERT_EQ(0, compile()) << lastMessage();
  for (const Named& n : named) {
    std::uint32_t id = 0;
    ASSERT_EQ(1, dsvtFindDsvtIndexOf(n.object, n.name, &id, 0)) << n.name;
    int fromScript = 0;
    EXPECT_NE(nullptr, dsvtGetMethodPtr(n.object, id, &fromScript)) << n.name;
    EXPECT_EQ(1, fromScript) << n.name;
  }
}

}  // namespace scriptcall_test
