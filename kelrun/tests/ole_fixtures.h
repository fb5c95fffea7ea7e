// What the tests of the OLE values share: an automation object that only counts its references
// (its Invoke left to the test), and the calls of the class procedures.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <vector>

#include "kelrun/RTL/routines.h"
#include "numeric_fixtures.h"
#include "win32/oleauto.h"

namespace oletest {

// An IDispatch of a test: it counts its references and deletes nothing; it has no type
// information and no names, and its members are not found unless the test's Invoke finds them.
struct CountedDispatch : IDispatch {
  ULONG refs = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      ++refs;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

// Procedure `number` of a class with the arguments given.
inline int callProcedure(int classId, int number, std::initializer_list<kelDatum*> args, kelDatum* result) {
  kelRoutine r = kelProcedureRoutine(std::uint16_t(classId * 256 + number));
  EXPECT_NE(nullptr, r);
  std::vector<kelDatum*> a(args);
  return r ? r(int(a.size()), a.data(), result) : 0;
}
// A String value in the slot.
inline kelDatum* textValue(kelnum::Slot& s, const char* t) {
  kelInitString(s.v());
  kelAssignString(s.v(), t);
  return s.v();
}

}  // namespace oletest
