// Built-in event methods compiled from Kelscript and run with events built from the run time's
// prototypes: each ends cleanly with its default step, the default-control statements and
// passing on work, and locals of the ten event classes are built and released with the frame.
#include <cstring>
#include <memory>
#include <string>

#include "testsupport/scripttest.h"
#include <strings.h>

#include <vector>

#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/events.h"
#include "deskproto/messages.h"

namespace kctest {
namespace events_script_test {

// A design-object runtime for the tests: counts the defaults and passes it is asked to run and
// can log an entry on the error stack from the default, as a built-in handler would.
struct EventTestRuntime {
  static inline int defaults = 0, passes = 0, images = 0;
  static inline LONG logSeverity = -1;  // -1: log nothing; 1 error; 0 warning
  static int initImages(const EventImage* table, int count) {
    images = table ? count : 0;
    return 0;
  }
  static void runDefault(std::uint32_t, kelBasicEvent*) {
    ++defaults;
    if (logSeverity >= 0) LogErrorStackString(AppGetInfo(), 33905, logSeverity, "Default refused");
  }
  static void passEvent(std::uint32_t, kelBasicEvent*) { ++passes; }
  static constexpr kelEventRuntime table{initImages, runDefault, passEvent};
};

class EventScriptTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    EventTestRuntime::defaults = EventTestRuntime::passes = 0;
    EventTestRuntime::logSeverity = -1;
    kelSetEventRuntime(&EventTestRuntime::table);
  }
  void TearDown() override {
    kelSetEventRuntime(nullptr);
    CompilerTest::TearDown();
  }
};

// One event method compiled and mapped.
struct EventMethod {
  EventMethod(const std::string& source, int methodId) {
    errors = Job::firstError(job.request(kelRequestHeaders, source, methodId, 1));
    if (errors.empty()) errors = Job::firstError(job.request(kelRequestMethodBody, source, methodId, 1));
    if (!errors.empty()) return;
    EXPECT_EQ(job.finish(), 0);
    module = std::make_unique<Module>(*job.parser.output());
  }
  // An event of the class in the module's scratch area, copied from the prototype of its kind
  // when it has one; answers its cell.
  std::uint32_t event(int classId, kelBasicEvent** out) {
    std::uint32_t cell = 0;
    auto* e = static_cast<kelBasicEvent*>(module->scratch(classId, &cell));
    const int kind = classId - kelClassEvent;
    if (kind < kelEventKinds) {
      const EventImage& p = kelEventImages()[kind];
      std::memcpy(static_cast<void*>(e), p.image, p.size);
    }
    *out = e;
    return cell;
  }
  // Runs the method as the form's script runs it: its failures are logged.
  DWORD run(kxtest::World* world, std::uint32_t self, std::uint32_t cell) {
    // A method reads its constants through its form's scripting environment.
    kelexec::kelSetEnvironmentData(world->objects[self].env, module->dataBase);
    const auto& m = job.parser.output()->methods.at(0);
    const kelexec::kelCompiledMethod d{kelexec::kelExecuteMethod, module->codeBase + m.entry, module->dataBase};
    // The arguments, then the method's self.
    const std::uint32_t args[] = {cell, self};
    kelexec::kelSetSelf(self);
    const DWORD rc = kelexec::kelCallMethodGuarded(&d, self, args, 2);
    kelexec::kelSetSelf(0);
    kelexec::kelSetEnvironmentData(world->objects[self].env, 0);
    return rc;
  }
  Job job;
  std::string errors;
  std::unique_ptr<Module> module;
};

TEST_F(EventScriptTest, EventMethodsRunToTheirEnd) {
  const std::string allLocals =
      "  var e Event m MouseEvent k KeyEvent a ActionEvent u MenuEvent v ValueEvent s StatusEvent\r\n"
      "      o MoveEvent r ErrorEvent t TimerEvent w String i SmallInt endVar\r\n"
      "  w = \"x\"\r\n  for i from 2 to 300 w = w + \"x\" endFor\r\n"
      "  v.setNewValue(w)\r\n"
      "  s.setStatusValue(w)\r\n"
      "  v.setNewValue(w + w)\r\n";
  const struct {
    const char* name;
    std::string source;
    int methodId, classId;
    int defaults, passes;  // what the runtime was asked to run (for a dispatched event)
  } cases[] = {
      {"run", "method run(var eventInfo Event) endMethod", 25, kelClassEvent, 1, 0},
      {"pushButton", "method pushButton(var eventInfo Event) endMethod", 22, kelClassEvent, 1, 0},
      {"open", "method open(var eventInfo Event) endMethod", 0, kelClassEvent, 1, 0},
      {"disableDefault", "method pushButton(var eventInfo Event) disableDefault endMethod", 22, kelClassEvent, 0, 0},
      {"doDefault", "method pushButton(var eventInfo Event) doDefault endMethod", 22, kelClassEvent, 1, 0},
      {"doDefault then disable", "method pushButton(var eventInfo Event) doDefault disableDefault endMethod", 22,
       kelClassEvent, 1, 0},
      {"passEvent", "method pushButton(var eventInfo Event) passEvent endMethod", 22, kelClassEvent, 1, 1},
      {"mouse", "method mouseClick(var eventInfo MouseEvent) endMethod", 30, kelClassMouseEvent, 1, 0},
      {"locals of all ten classes", "method pushButton(var eventInfo Event)\r\n" + allLocals + "endMethod", 22,
       kelClassEvent, 1, 0},
      {"changeValue", "method changeValue(var eventInfo ValueEvent)\r\n  eventInfo.setNewValue(\"abc\")\r\nendMethod",
       23, kelClassValueEvent, 1, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EventMethod m(k.source, k.methodId);
    ASSERT_EQ(m.errors, "");
    for (bool dispatched : {false, true}) {
      SCOPED_TRACE(dispatched ? "dispatched" : "fresh");
      EventTestRuntime::defaults = EventTestRuntime::passes = 0;
      kelBasicEvent* e = nullptr;
      const std::uint32_t cell = m.event(k.classId, &e);
      if (dispatched) e->methodId = k.methodId;
      clearStack();
      EXPECT_EQ(m.run(world, kForm, cell), 0u) << newestCode() << " " << newestText();
      // A fresh event (method -1) runs no default.
      EXPECT_EQ(EventTestRuntime::defaults, dispatched ? k.defaults : 0);
      EXPECT_EQ(EventTestRuntime::passes, k.passes);
      if (k.classId == kelClassValueEvent) {
        // The engine's event: what the script stored is the builder's to free.
        auto* v = reinterpret_cast<kelValueEvent*>(e);
        char* text = nullptr;
        std::memcpy(&text, v->value + 22, sizeof text);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "abc");
        std::free(text);
        std::memset(v->value, 0, sizeof v->value);
      }
    }
  }
}

// The default's error entry fails the method; a warning does not.
TEST_F(EventScriptTest, AnErrorLeftByTheDefaultFailsTheMethod) {
  EventMethod m("method run(var eventInfo Event) endMethod", 25);
  ASSERT_EQ(m.errors, "");
  for (LONG severity : {1L, 0L}) {
    SCOPED_TRACE(severity);
    EventTestRuntime::logSeverity = severity;
    kelBasicEvent* e = nullptr;
    const std::uint32_t cell = m.event(kelClassEvent, &e);
    e->methodId = 25;
    clearStack();
    EXPECT_EQ(m.run(world, kForm, cell), severity ? kelexec::kScriptException : 0u);
    EXPECT_EQ(newestCode(), 33905u);
  }
}

// Calls a MenuEvent method by name with the receiver and arguments given.
int callMenuMethod(kelDatum* event, const char* name, std::vector<kelDatum*> args, kelDatum* result) {
  const kelExternalClassDefinition* c = kelBuiltinClassInfo[kelClassMenuEvent];
  for (int i = 0; i < c->cMethods; ++i) {
    const kelMethodEntry& m = c->classMethods[i];
    if ((m.methodFlags & kelMethodVirtual) || strcasecmp(m.methodName, name) != 0) continue;
    args.insert(args.begin(), event);
    return kelCallProcedure(std::uint16_t(kelClassMenuEvent * 256 + m.methodNumber), int(args.size()), args.data(),
                            result);
  }
  ADD_FAILURE() << "no method " << name;
  return 0;
}

// The menu methods ask the desktop window: its real and fake menu ids and its menu.
TEST_F(EventScriptTest, MenuEventsAskTheDesktop) {
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_STRING, 0x77, "&Report");
  desk->answerMessage = [bar](UINT message, WPARAM w, LPARAM, LRESULT* answer) {
    if (message == WM_GETREALMENUID)
      *answer = LRESULT(w + 1000);
    else if (message == WM_GETFAKEMENUID)
      *answer = LRESULT(w + 2000);
    else if (message == WM_CHANGEMENU && w == 4)
      *answer = reinterpret_cast<LRESULT>(bar);
    else
      return false;
    return true;
  };
  alignas(8) std::uint8_t image[46];
  auto* e = static_cast<kelMenuEvent*>(kelMenuEventConstruct(image));
  kelAnyType any;
  kelInitAnyType(&any);
  auto number = [&] {
    EXPECT_EQ(any.classId, kelClassSmallInt);
    return kelSmallIntValue(&any);
  };
  // The control menu's system ids: the low four bits cleared, as a 16-bit value.
  e->reason = 2, e->menuId = 0xF123;
  callMenuMethod(e, "Id", {}, &any);
  EXPECT_EQ(number(), -3808);
  // Otherwise the desktop's real id.
  e->reason = 0, e->menuId = 0x77;
  callMenuMethod(e, "Id", {}, &any);
  EXPECT_EQ(number(), 0x77 + 1000);
  // SetId stores the desktop's fake id.
  kelSmallInt n;
  kelInitSmallIntWith(&n, 5);
  callMenuMethod(e, "SetId", {&n}, nullptr);
  std::int32_t stored;
  std::memcpy(&stored, image + 38, 4);
  EXPECT_EQ(stored, 2005);
  // The item's text from the desktop's menu; none without an item.
  e->menuId = 0x77;
  callMenuMethod(e, "MenuChoice", {}, &any);
  EXPECT_STREQ(kelStringText(&any), "&Report");
  e->menuId = 0x78;
  callMenuMethod(e, "MenuChoice", {}, &any);
  EXPECT_EQ(std::string(kelStringText(&any) ? kelStringText(&any) : ""), "");
  kelDestroy(&any);
  desk->answerMessage = nullptr;
  DestroyMenu(bar);
}

}  // namespace events_script_test
}  // namespace kctest
