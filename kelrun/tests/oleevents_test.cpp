// Control events: the catalog entries of an event interface's functions, and fired events
// delivered to handlers, over the test server's event source.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RTL/olevariant.h"
#include "kelrun/RTL/oledispatch.h"
#include "kelrun/RTL/oleevents.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "numeric_fixtures.h"
#include "ole_fixtures.h"
#include "testsupport/autoserver.h"
#include "win32/oleauto.h"

using namespace kelnum;

namespace oleevents_test {

using Handler = std::function<void(kelDatum* const* args, int count)>;

// A sink of the server's events: the entry of each event function, and the handler run for it.
struct Sink : oletest::CountedDispatch {
  std::map<DISPID, std::string> entries;
  Handler handler;
  int runs = 0;
  kelScriptError lastFailure{0, 0};
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                                   UINT* argumentError) override {
    auto it = entries.find(id);
    if (it == entries.end()) return S_OK;  // no handler for that event
    kelOleEvent e;
    e.entry = it->second.c_str();
    e.params = p;
    e.result = result;
    e.argumentError = argumentError;
    e.context = this;
    e.run = [](void* context, kelDatum* const* args, int count, kelDatum*) {
      auto* s = static_cast<Sink*>(context);
      ++s->runs;
      if (s->handler) s->handler(args, count);
    };
    const HRESULT hr = HRESULT(kelOleDeliverEvent(e));
    lastFailure = e.failure;
    return hr;
  }
};

class OleEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    vrtest::RegisterTestServer();
    kelInitOleAuto(server.v());
    Slot name, r;
    kelInitString(name.v());
    kelAssignString(name.v(), vrtest::kTestServerProgId);
    kelInitLogical(r.v());
    kelDatum* args[] = {server.v(), name.v()};
    kelProcedureRoutine(std::uint16_t(kelClassOleAuto * 256 + 0))(2, args, r.v());
    kelDestroy(name.v());
    kelDestroy(r.v());
    // The entries of the event interface, as the control site makes them.
    IDispatch* d = kelOleAutoDispatch(server.v());
    ASSERT_NE(nullptr, d);
    void* p = nullptr;
    ASSERT_EQ(S_OK, d->QueryInterface(IID_IProvideClassInfo, &p));
    auto* provider = static_cast<IProvideClassInfo*>(p);
    ITypeInfo* coclass = nullptr;
    ASSERT_EQ(S_OK, provider->GetClassInfo(&coclass));
    provider->Release();
    DWORD ref = 0;
    ASSERT_EQ(S_OK, coclass->GetRefTypeOfImplType(1, &ref));
    ASSERT_EQ(S_OK, coclass->GetRefTypeInfo(ref, &events));
    coclass->Release();
    for (UINT f = 0; f < 3; ++f) {
      FUNCDESC* fd = nullptr;
      ASSERT_EQ(S_OK, events->GetFuncDesc(f, &fd));
      std::string entry;
      made[fd->memid] = kelOleEventEntry(events, fd, entry);
      if (made[fd->memid]) sink.entries[fd->memid] = entry;
      events->ReleaseFuncDesc(fd);
    }
    vrtest::SetTestServerEventSink(&sink);
  }
  void TearDown() override {
    vrtest::SetTestServerEventSink(nullptr);
    if (events) events->Release();
    kelDestroy(server.v());
    EXPECT_EQ(vrtest::TestServerObjects(), 0);
    vrtest::RevokeTestServer();
  }
  std::string callText(const char* member, int kind, const char* argument) {
    Slot a, r;
    kelInitString(a.v());
    kelAssignString(a.v(), argument ? argument : "");
    kelInitAnyType(r.v());
    kelDatum* args[] = {a.v()};
    kelOleCall c;
    c.object = server.v();
    c.kind = kind;
    c.name = member;
    c.argCount = argument ? 1 : 0;
    c.args = args;
    c.result = kind == 4 ? nullptr : r.v();
    kelOleInvoke(c);
    std::string out = kind == 2 ? kelStringText(kelResolveOperand(r.v())) : "";
    kelDestroy(a.v());
    kelDestroy(r.v());
    return out;
  }
  Slot server;
  ITypeInfo* events = nullptr;
  std::map<DISPID, bool> made;
  Sink sink;
};

// An event's entry: by-reference texts have mode 1 and class String, values mode 3; a pointer
// to a VARIANT has no class, so that event has no entry.
TEST_F(OleEvents, EntriesDescribeTheParameters) {
  const std::string renamed = std::string("Renamed") + char(2) + char(1) + char(kelClassString);
  const std::string counted = std::string("Counted") + char(2) + char(3) + char(kelClassLongInt);
  EXPECT_EQ(renamed, sink.entries[1]);
  EXPECT_EQ(counted, sink.entries[2]);
  EXPECT_EQ(8, kelClassString);
  EXPECT_FALSE(made[3]);
  EXPECT_EQ(0u, sink.entries.count(3));
  EXPECT_EQ(1, kelOleEventEntryCount(renamed.c_str()));
}

// A handler that changes a by-reference argument: the server sees the new text.
TEST_F(OleEvents, AByReferenceArgumentGoesBackToTheServer) {
  sink.handler = [](kelDatum* const* args, int count) {
    ASSERT_EQ(1, count);
    EXPECT_STREQ("Shop", kelStringText(args[0]));
    kelAssignString(args[0], "Shop renamed");
  };
  callText("Title", 4, "Shop");
  EXPECT_EQ(1, sink.runs);
  EXPECT_EQ(S_OK, vrtest::LastTestServerCall().eventOutcome);
  EXPECT_EQ("Shop renamed", callText("Title", 2, nullptr));
}

// Failures: a numeric overflow in the handler reaches the control as DISP_E_OVERFLOW, other
// errors leave it S_OK (the error goes to the user); a wrong argument count runs nothing.
TEST_F(OleEvents, FailuresAndTheArgumentCount) {
  struct Case {
    int raised;
    HRESULT seen;
  };
  for (const Case c : {Case{34834, DISP_E_OVERFLOW}, Case{33025, E_OUTOFMEMORY}, Case{38925, DISP_E_TYPEMISMATCH},
                       Case{34832, S_OK}}) {
    SCOPED_TRACE(c.raised);
    sink.handler = [&](kelDatum* const* args, int) {
      EXPECT_EQ(1, li(args[0]));
      kelRaise(kelScriptError{kelMsgClass, c.raised});
    };
    callText("Clear", 1, nullptr);
    callText("Add", 1, "one");
    EXPECT_EQ(c.seen, vrtest::LastTestServerCall().eventOutcome);
    EXPECT_EQ(c.raised, sink.lastFailure.messageId);
  }
  sink.handler = nullptr;
  const int before = sink.runs;
  VARIANT args[2];
  args[0].vt = args[1].vt = VT_I4;
  args[0].lVal = args[1].lVal = 1;
  DISPPARAMS p{args, nullptr, 2, 0};
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, sink.Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr));
  EXPECT_EQ(before, sink.runs);
}

}  // namespace oleevents_test
