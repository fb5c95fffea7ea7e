// The test automation server as a client sees it: created by its program id, its members by
// name, property writes with their named argument, by-reference texts, exceptions, and the
// walk of its items.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "testsupport/autoserver.h"

namespace autoserver_test {

// Each test gets a fresh object: SetUp registers the server and creates the object through its
// program id, so the tests reach it only through IDispatch. Calls go through id, which turns a
// name into a DISPID, and call, which packs the arguments for Invoke. TearDown releases the object
// before it counts the live ones, so a reference that a test leaves behind fails that test, and
// revokes the registration last.
struct Server : ::testing::Test {
  IDispatch* d = nullptr;
  void SetUp() override {
    vrtest::RegisterTestServer();
    CLSID clsid{};
    ASSERT_EQ(S_OK, CLSIDFromProgID(u"Vandrel.TestServer", &clsid));
    void* p = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &p));
    d = static_cast<IDispatch*>(p);
  }
  void TearDown() override {
    // gtest runs TearDown even after a failed assertion in SetUp, when d is still null.
    if (d) d->Release();
    EXPECT_EQ(0, vrtest::TestServerObjects());
    vrtest::RevokeTestServer();
  }
  DISPID id(const char16_t* name) {
    DISPID i = 0;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    EXPECT_EQ(S_OK, d->GetIDsOfNames(IID_NULL, names, 1, 0, &i)) << std::string(name, name + 4);
    return i;
  }
  // A call with positional arguments given first to last.
  HRESULT call(const char16_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result,
               EXCEPINFO* e = nullptr) {
    // DISPPARAMS takes its arguments last to first: {a, b} travels as {b, a}. The VARIANTs are
    // copied bit by bit, so a BSTR inside still belongs to the caller, who clears it after the
    // call.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS p{reversed.data(), nullptr, UINT(reversed.size()), 0};
    UINT error = 0;
    return d->Invoke(id(name), IID_NULL, 0, flags, &p, result, e, &error);
  }
  static VARIANT text(const char16_t* t) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(t);
    return v;
  }
};

TEST_F(Server, PropertiesMethodsAndTheirRefusals) {
  LPOLESTR unknown[1] = {const_cast<LPOLESTR>(u"Nothing")};
  DISPID i = 0;
  EXPECT_EQ(DISP_E_UNKNOWNNAME, d->GetIDsOfNames(IID_NULL, unknown, 1, 0, &i));
  EXPECT_EQ(id(u"Count"), id(u"COUNT")) << "names in any case";

  VARIANT title = text(u"Mine");
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS p{&title, &put, 1, 1};
  ASSERT_EQ(S_OK, d->Invoke(id(u"Title"), IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr));
  EXPECT_EQ(1u, vrtest::LastTestServerCall().namedCount);
  EXPECT_EQ(DISPID_PROPERTYPUT, vrtest::LastTestServerCall().firstNamed);
  // The same text, now passed as a positional argument: without DISPID_PROPERTYPUT naming it, the
  // write is refused.
  p.cNamedArgs = 0;
  EXPECT_EQ(DISP_E_PARAMNOTFOUND,
            d->Invoke(id(u"Title"), IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr));
  VariantClear(&title);
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(S_OK, call(u"Title", DISPATCH_PROPERTYGET, {}, &r));
  EXPECT_EQ(std::u16string(u"Mine"), std::u16string(r.bstrVal));
  VariantClear(&r);

  for (const char16_t* item : {u"one", u"two", u"three"}) {
    VARIANT a = text(item);
    ASSERT_EQ(S_OK, call(u"Add", DISPATCH_METHOD, {a}, &r));
    EXPECT_EQ(VT_BOOL, r.vt);
    VariantClear(&a);
  }
  ASSERT_EQ(S_OK, call(u"Count", DISPATCH_PROPERTYGET, {}, &r));
  EXPECT_EQ(3, r.lVal);
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, call(u"Add", DISPATCH_METHOD, {}, &r));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, call(u"Count", DISPATCH_PROPERTYPUT, {}, &r));
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_I2;
  // With three items the valid indexes are 1 to 3, so 4 is the first one past the end.
  index.iVal = 4;
  EXPECT_EQ(DISP_E_BADINDEX, call(u"Item", DISPATCH_METHOD, {index}, &r));
  // Empties r so that a type left by an earlier call can't pass for a result of Clear.
  VariantClear(&r);
  ASSERT_EQ(S_OK, call(u"Clear", DISPATCH_METHOD, {}, &r));
  EXPECT_EQ(VT_EMPTY, r.vt) << "no result";

  EXCEPINFO e{};
  EXPECT_EQ(DISP_E_EXCEPTION, call(u"Fail", DISPATCH_METHOD, {}, &r, &e));
  EXPECT_EQ(std::u16string(u"The test server failed on purpose."), std::u16string(e.bstrDescription));
  // The caller owns the strings of a filled EXCEPINFO; SysFreeString accepts null, so a source
  // left unset does no harm.
  SysFreeString(e.bstrDescription);
  SysFreeString(e.bstrSource);
}

TEST_F(Server, TextsByReferenceAndTheWalkOfItems) {
  VARIANT byValue = text(u"quiet");
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(DISP_E_TYPEMISMATCH, call(u"Shout", DISPATCH_METHOD, {byValue}, &r));
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_BSTR;
  // ref points at byValue's own string slot, so the capitals show up in byValue, and clearing
  // byValue alone frees the text.
  ref.pbstrVal = &byValue.bstrVal;
  ASSERT_EQ(S_OK, call(u"Shout", DISPATCH_METHOD, {ref}, &r));
  EXPECT_EQ(std::u16string(u"QUIET"), std::u16string(byValue.bstrVal));
  VariantClear(&byValue);

  for (const char16_t* item : {u"a", u"b"}) {
    VARIANT a = text(item);
    call(u"Add", DISPATCH_METHOD, {a}, &r);
    VariantClear(&a);
  }
  ASSERT_EQ(S_OK, call(u"_NewEnum", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &r));
  ASSERT_EQ(VT_UNKNOWN, r.vt);
  void* p = nullptr;
  ASSERT_EQ(S_OK, r.punkVal->QueryInterface(IID_IEnumVARIANT, &p));
  // QueryInterface took a reference of its own, so the one in r can go before the walk begins.
  VariantClear(&r);
  auto* items = static_cast<IEnumVARIANT*>(p);
  std::u16string walked;
  VARIANT item;
  ULONG fetched = 0;
  // Two items take three calls: "a", "b", then one that fetches nothing and ends the loop with
  // fetched at 0.
  while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    walked += std::u16string(item.bstrVal) + u";";
    VariantClear(&item);
  }
  EXPECT_EQ(std::u16string(u"a;b;"), walked);
  EXPECT_EQ(0u, fetched);
  items->Release();
}

}  // namespace autoserver_test
