// The event sink of form controls: its entries from an events type description and the
// script method it runs for an event while the form runs.
#include <gtest/gtest.h>

#include "eventsink.h"

using layoutrt::nwc::EventSink;
using layoutrt::nwc::SinkCall;
using layoutrt::nwc::SinkServices;

namespace {
constexpr IID kEvents = {0xF94BFB00, 0xD434, 0x11CE, {0xAC, 0x13, 0x00, 0x20, 0xAF, 0x3E, 0xFF, 0x2D}};

// The sink's owner in these tests: it holds the running state and the script method names the
// services consult, and records each run as the method pointer and its argument count.
struct Form {
  bool running = true;
  std::vector<std::string> methods;  // events with a script method
  std::vector<std::pair<void*, UINT>> calls;
};
// The run callback reaches the form through this pointer, so a test must set it before an Invoke
// that runs a method.
Form* gForm = nullptr;
// The lookup returns the event's id cast to a pointer as the method, so a recorded call shows
// which event ran: Track gives 807. A null answer means the form has no method for the event.
const SinkServices kServices = {
    [](void* o) { return static_cast<Form*>(o)->running; },
    [](void* o, const char* name, ITypeInfo*, const FUNCDESC* d) -> void* {
      for (const std::string& m : static_cast<Form*>(o)->methods)
        if (m == name) return reinterpret_cast<void*>(std::uintptr_t(d->memid));
      return nullptr;
    },
    [](const SinkCall& c) { gForm->calls.push_back({c.method, c.params ? c.params->cArgs : 0}); },
};

// The caller owns the returned reference and must release it.
ITypeInfo* events() {
  ITypeInfo* info = nullptr;
  EXPECT_EQ(S_OK, vrplat::ole::TypeInfoFromText("700 DblClick func VOID\n"
                                               "restricted 701 Hidden func VOID\n"
                                               "807 Track func VOID I4 I4*\n",
                                               &info));
  return info;
}
}  // namespace

TEST(EventSinkTest, EntriesLeaveOutRestrictedEventsAndResolveReferences) {
  Form form;
  auto* sink = new EventSink(kEvents, &form, &kServices);
  EXPECT_EQ(0, sink->build(nullptr));
  ITypeInfo* info = events();
  ASSERT_EQ(1, sink->build(info));
  // Three functions are described; the restricted 701 gets no entry.
  ASSERT_EQ(2u, sink->entries().size());
  const EventSink::Entry& track = sink->entries()[1];
  EXPECT_EQ(807, track.id);
  // The index counts the functions of the type description, the restricted one included: DblClick
  // 0, Hidden 1, Track 2.
  EXPECT_EQ(2u, track.index);
  ASSERT_EQ(3u, track.names.size());
  EXPECT_EQ("Track", track.names[0]);
  // Slot 0 belongs to the event itself and the parameters follow. The I4* parameter stays VT_PTR
  // here, while the base types give what it points to.
  EXPECT_EQ((std::vector<VARTYPE>{0, VT_I4, VT_PTR}), track.types);
  EXPECT_EQ((std::vector<VARTYPE>{0, VT_I4, VT_I4}), track.baseTypes);
  EXPECT_EQ(1u, sink->entries()[0].names.size());

  // The sink answers itself for the events interface.
  void* self = nullptr;
  // A successful query adds a reference, which the first Release below gives back.
  ASSERT_EQ(S_OK, sink->QueryInterface(kEvents, &self));
  EXPECT_EQ(static_cast<IDispatch*>(sink), self);
  sink->Release();
  info->Release();
  sink->Release();  // the sink held the type information until now
}

TEST(EventSinkTest, RunsTheScriptMethodOnlyWhileTheFormRuns) {
  Form form;
  form.methods = {"Track"};
  gForm = &form;
  auto* sink = new EventSink(kEvents, &form, &kServices);
  ITypeInfo* info = events();
  sink->build(info);
  info->Release();
  VARIANT arg[2] = {};
  DISPPARAMS p{arg, nullptr, 2, 0};
  VARIANT result;
  // Set to another type beforehand, so that VT_EMPTY afterwards proves Invoke cleared the result.
  result.vt = VT_I4;
  EXPECT_EQ(S_OK, sink->Invoke(807, IID_NULL, 0x800, DISPATCH_METHOD, &p, &result, nullptr, nullptr));
  EXPECT_EQ(VT_EMPTY, result.vt);
  EXPECT_EQ(S_OK, sink->Invoke(700, IID_NULL, 0x800, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr));  // no method
  // No entry has this id; like an event without a method, it succeeds and runs nothing, so the
  // count stays at one.
  EXPECT_EQ(S_OK, sink->Invoke(999, IID_NULL, 0x800, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr));
  ASSERT_EQ(1u, form.calls.size());
  EXPECT_EQ(reinterpret_cast<void*>(std::uintptr_t(807)), form.calls[0].first);
  EXPECT_EQ(2u, form.calls[0].second);

  form.running = false;  // design mode: taken, nothing runs
  EXPECT_EQ(S_OK, sink->Invoke(807, IID_NULL, 0x800, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr));
  EXPECT_EQ(1u, form.calls.size());
  // Only the flags differ from the call above: a property get is refused, not quietly accepted.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, sink->Invoke(807, IID_NULL, 0x800, DISPATCH_PROPERTYGET, &p, nullptr, nullptr, nullptr));
  EXPECT_EQ(E_INVALIDARG, sink->Invoke(807, kEvents, 0x800, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr));

  // The methods are looked up again when the form's methods change.
  form.running = true;
  form.methods = {"DblClick"};
  // Without it the sink is not told that the form's methods changed. Afterwards 807 runs nothing
  // and 700 runs, which brings the recorded calls from one to two.
  sink->refresh();
  sink->Invoke(807, IID_NULL, 0x800, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
  sink->Invoke(700, IID_NULL, 0x800, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
  ASSERT_EQ(2u, form.calls.size());
  EXPECT_EQ(reinterpret_cast<void*>(std::uintptr_t(700)), form.calls[1].first);
  sink->Release();
  // The form is local to the test, so the global must not outlive it.
  gForm = nullptr;
}
