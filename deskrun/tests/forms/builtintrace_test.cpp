// The tracer's lines for the built-in event methods of a running form: an event the form passes
// to its object writes "object:method" with the event's description when the tracer's built-ins
// choice includes the method, and the form's own pre-filter pass only with the form-prefilter
// option. The tracer module is loaded as the desktop loads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "deskproto/modules.h"
#include "ideshell/ideshell.h"
#include "kelrun/ui/trace.h"
#include "layoutrt/status.h"
#include "runfixture.h"

namespace builtintrace_test {

using Entry = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using Finder = KelTracer* (*)(APInfo*, bool);

class BuiltInTrace : public runfixture::RunForm {
 protected:
  void SetUp() override {
    RunForm::SetUp();
    module = LoadLibraryA("VNRIDE32.DLL");
    ASSERT_NE(nullptr, module);
    entry = reinterpret_cast<Entry>(GetProcAddress(module, DRIFTAL_ENTRY_NAME));
    auto find = reinterpret_cast<Finder>(GetProcAddress(module, "GetTracer"));
    ASSERT_TRUE(entry && find);
    ASSERT_EQ(0x4D4F4455L, entry(desk->window(), DRIFTAL_START, 0, 0));
    tracer = find(app, false);
    ASSERT_NE(nullptr, tracer);
  }
  void TearDown() override {
    app->traceOptions &= ~DWORD(TRACE_ENABLED | TRACE_PREFILTER);
    if (entry) entry(desk->window(), DRIFTAL_STOP, 0, 0);
    if (module) FreeLibrary(module);
    RunForm::TearDown();
  }
  // The trace of one status text shown through the form on box A (the tracer is hidden, so it
  // keeps what it is sent).
  std::string traceOfStatus(DWORD options, DWORD methods) {
    kelGetTracerHooks()->clear();
    app->traceOptions = (app->traceOptions & ~DWORD(TRACE_ENABLED | TRACE_PREFILTER)) | options;
    tracer->tracedMethods = methods;
    FMcallStatus(d, a, "Traced");
    return tracer->pending();
  }
  HMODULE module = nullptr;
  Entry entry = nullptr;
  KelTracer* tracer = nullptr;
};

TEST_F(BuiltInTrace, TracedMethodsWriteTheirLineAndThePreFilterPassOnlyWhenAsked) {
  handlers[kEvStatus] = DsvtNativeHandlerOf(runfixture::record);
  run();
  char form[64] = "";
  UIOgetName(d, form);
  const DWORD status = 1u << kEvStatus;
  const std::string line = "A:status, self = \"";
  // The object's own method: one line with the event's description; the form's pass on the
  // way to it is left out.
  const std::string own = traceOfStatus(TRACE_ENABLED, status);
  EXPECT_EQ(0u, own.find(line)) << own;
  // The self of the line is the object whose method runs, by its full name.
  char self[256] = "";
  UIOfullName(a, nullptr, self);
  ASSERT_NE('\0', self[0]);
  EXPECT_EQ(0u, own.find(line + self + "\"")) << own;
  EXPECT_NE(std::string::npos, own.find("target=\"")) << own;
  EXPECT_EQ(own.size() - 2, own.find("\r\n")) << "one line: " << own;
  // With the form-prefilter option the form's line comes first.
  const std::string both = traceOfStatus(TRACE_ENABLED | TRACE_PREFILTER, status);
  EXPECT_EQ(0u, both.find(std::string(form) + ":status, self = \"")) << both;
  EXPECT_NE(std::string::npos, both.find("\r\n" + line)) << both;
  // A method outside the choice, or tracing switched off, writes nothing.
  EXPECT_EQ("", traceOfStatus(TRACE_ENABLED | TRACE_PREFILTER, ~status));
  EXPECT_EQ("", traceOfStatus(TRACE_PREFILTER, status));
  // Without the tracer's module the events still run and reach the object.
  entry(desk->window(), DRIFTAL_STOP, 0, 0);
  entry = nullptr;
  runfixture::seen().clear();
  FMcallStatus(d, a, "Untraced");
  EXPECT_EQ((std::vector<std::string>{"A"}), events(kEvStatus));
}

// Which ids are traced: the id modulo 32 picks the bit of the choice, the stringList change event
// has its own option, ids past the choice are never traced; a missing form or self writes nothing.
TEST_F(BuiltInTrace, TheChoiceDecidesByEventId) {
  run();
  const kelTracerHooks* hooks = kelGetTracerHooks();
  ASSERT_TRUE(hooks && hooks->builtIn);
  const struct {
    std::uint32_t id;
    DWORD methods, options;
    bool traced;
  } cases[] = {
      {kEvOpen, 1u, 0, true},
      {kEvOpen, ~1u, 0, false},
      {kEvStringListChange, 0xFFFFFFFFu, 0, false},
      {kEvStringListChange, 0, TRACE_STRINGLIST, true},
      {4700, 1u << (4700 % 32), 0, true},
      {4732, 0xFFFFFFFFu, TRACE_STRINGLIST, false},
  };
  for (const auto& c : cases) {
    kelGetTracerHooks()->clear();
    app->traceOptions = (app->traceOptions & ~DWORD(TRACE_PREFILTER | TRACE_STRINGLIST)) | TRACE_ENABLED | c.options;
    tracer->tracedMethods = c.methods;
    kelBasicEvent e;
    NewBasicEvent(&e);
    e.eventFlags = kEvfPassed;  // delivered: not a pre-filter pass
    e.target = UIOhandle(a);
    hooks->builtIn(UIOhandle(d), UIOhandle(a), c.id, &e);
    hooks->builtIn(0, UIOhandle(a), c.id, &e);
    hooks->builtIn(UIOhandle(d), 0, c.id, &e);
    kelEventDestruct(&e);
    const std::string text = tracer->pending();
    EXPECT_EQ(c.traced ? 1 : 0, std::count(text.begin(), text.end(), '\n')) << c.id << ": " << text;
    if (c.traced) EXPECT_EQ(0u, text.find("A:")) << c.id << ": " << text;
  }
  app->traceOptions &= ~DWORD(TRACE_STRINGLIST);
}

}  // namespace builtintrace_test
