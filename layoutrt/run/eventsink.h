// The event sink of a control on a form: the dispatch object a control's events arrive at,
// which knows every event from the control's events type information and runs the form
// object's script method for it while the form runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "layoutrt/layoutrtapi.h"
#include "win32/oleauto.h"

namespace layoutrt::nwc {

// What a sink asks of the form: whether the form runs (not in design mode, running), the
// script method of its object for an event, by the event's name and description (null: none),
// and the call of that method.
struct SinkCall {
  void* object;
  void* method;
  DISPPARAMS* params;
  VARIANT* result;
  EXCEPINFO* exception;
  UINT* argumentError;
};
struct SinkServices {
  bool (*running)(void* object);
  void* (*method)(void* object, const char* name, ITypeInfo* info, const FUNCDESC* desc);
  void (*invoke)(const SinkCall& call);
};

class LRTAPI EventSink final : public IDispatch {
 public:
  struct Entry {
    MEMBERID id;
    std::vector<std::string> names;     // the event, then its parameters
    std::vector<VARTYPE> types;         // element 0 is 0
    std::vector<VARTYPE> baseTypes;     // a reference or a C array by what it holds
    std::vector<TYPEDESC> descs;        // element 0 not filled
    void* method;
    UINT index;
  };
  // Without services no script method runs: events are taken and do nothing.
  EventSink(const IID& events, void* object, const SinkServices* services);

  // The entries from the events type information: restricted events are left out. 1 when
  // built, 0 without type information.
  int build(ITypeInfo* info);
  // The script methods again, after the form's methods changed.
  void refresh();
  const std::vector<Entry>& entries() const { return entries_; }
  ITypeInfo* typeInfo() const { return info_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

 private:
  ~EventSink();
  void* methodOf(const Entry& e, const FUNCDESC* d) const;
  ULONG refs_ = 1;
  IID events_;
  void* object_;
  const SinkServices* services_;
  std::vector<Entry> entries_;
  ITypeInfo* info_ = nullptr;
};

class NativeSite;
// Connects a new sink for the form's object to the events of a native control, its entries
// from the controls' events interface: the sink (held by the site), or null.
LRTAPI EventSink* ConnectFormEvents(NativeSite* site, void* object, const SinkServices* services);

}  // namespace layoutrt::nwc
