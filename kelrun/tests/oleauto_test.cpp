// OleAuto values: opening a server by its program id, copies that share it, clearing, and the
// value's VARIANT forms, over a small in-process server registered for the test.
#include <gtest/gtest.h>
#include <windows.h>

#include "RTL/olevariant.h"
#include "kelrun/RTL/oledispatch.h"
#include "kelrun/RTL/routines.h"
#include <cstring>
#include <string>
#include <vector>
#include "numeric_fixtures.h"
#include "ole_fixtures.h"
#include "testsupport/autoserver.h"
#include "win32/oleauto.h"

using namespace kelnum;

namespace oleauto_test {

constexpr CLSID kThing = {0x5D1A0E21, 0x7C3B, 0x4E52, {0x9A, 0x61, 0x0B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60}};

// An automation object that only counts its references.
struct Thing : oletest::CountedDispatch {};
// Hands out the one object, so the test can see its references.
struct Factory : IClassFactory {
  Thing* thing = nullptr;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID iid, void** out) override {
    return thing->QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

class OleAuto : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    factory.thing = &thing;
    vrplat::ole::RegisterInProcServer(kThing, &factory);
    const char id[] = "{5D1A0E21-7C3B-4E52-9A61-0B2C3D4E5F60}";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, "Vandrel.OleAutoTest\\CLSID", REG_SZ, id, sizeof id - 1));
  }
  void TearDown() override {
    vrplat::ole::RevokeInProcServer(kThing);
    HKEY k = nullptr;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, "Vandrel.OleAutoTest", &k) == ERROR_SUCCESS) {
      RegDeleteKeyA(k, "CLSID");
      RegCloseKey(k);
    }
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "Vandrel.OleAutoTest");
  }
  int call(int number, std::initializer_list<kelDatum*> args, kelDatum* result) {
    return oletest::callProcedure(kelClassOleAuto, number, args, result);
  }
  kelDatum* text(Slot& s, const char* t) { return oletest::textValue(s, t); }
  Thing thing;
  Factory factory;
};

TEST_F(OleAuto, OpenShareAndClose) {
  Slot a, b, name, result;
  kelInitOleAuto(a.v());
  kelInitLogical(result.v());
  kelScriptError e = kelRaised([&] { call(0, {a.v(), text(name, "Vandrel.NoSuchServer")}, result.v()); });
  EXPECT_EQ(38926, e.messageId);
  EXPECT_EQ(152, e.category);
  EXPECT_STREQ("Vandrel.NoSuchServer", e.text);
  EXPECT_FALSE(kelIsAssigned(a.v()));

  ASSERT_EQ(1, call(0, {a.v(), text(name, "Vandrel.OleAutoTest")}, result.v()));
  EXPECT_NE(0u, lg(result.v()));
  EXPECT_TRUE(kelIsPlainAssigned(a.v()));
  EXPECT_EQ(static_cast<IDispatch*>(&thing), kelOleAutoDispatch(a.v()));
  EXPECT_EQ(2u, thing.refs) << "the object and its dispatch";

  // A copy shares the server; clearing one leaves the other.
  kelInitOleAuto(b.v());
  ASSERT_EQ(1, kelAssign(b.v(), a.v(), 0));
  EXPECT_EQ(4u, thing.refs);
  ASSERT_EQ(1, call(1, {a.v()}, result.v()));
  EXPECT_EQ(2u, thing.refs);
  EXPECT_EQ(nullptr, kelOleAutoDispatch(a.v()));
  EXPECT_EQ(static_cast<IDispatch*>(&thing), kelOleAutoDispatch(b.v()));
  ASSERT_EQ(1, call(1, {a.v()}, result.v())) << "closing what is closed answers true";
  EXPECT_NE(0u, lg(result.v()));
  kelDestroy(b.v());
  EXPECT_EQ(0u, thing.refs);
}

TEST_F(OleAuto, VariantFormsHoldReferencesOfTheirOwn) {
  Slot a, any, result, name;
  kelInitOleAuto(a.v());
  kelInitLogical(result.v());
  ASSERT_EQ(1, call(0, {a.v(), text(name, "Vandrel.OleAutoTest")}, result.v()));
  VARIANT x;
  VariantInit(&x);
  using Form = int (*)(kelDatum*, void*);
  reinterpret_cast<Form>(a.v()->table->slot[kelSlotToVariant])(a.v(), &x);
  ASSERT_EQ(VT_DISPATCH, x.vt);
  EXPECT_EQ(3u, thing.refs);
  // An untyped value takes the VARIANT's server as an OleAuto of its own.
  kelInitAnyType(any.v());
  ASSERT_EQ(S_OK, reinterpret_cast<Form>(any.v()->table->slot[kelSlotFromVariant])(any.v(), &x));
  EXPECT_EQ(kelClassOleAuto, any.v()->classId);
  VariantClear(&x);
  EXPECT_EQ(static_cast<IDispatch*>(&thing), kelOleAutoDispatch(any.v()));
  EXPECT_EQ(4u, thing.refs);

  // Comparisons with an OleAuto are refused, naming both classes.
  Slot one, z;
  kelInitLogical(z.v());
  kelScriptError err = kelRaised([&] { kelCallBinary(kelSlotOpEqual, any.v(), smallInt(one, 1), z.v()); });
  EXPECT_EQ(34838, err.messageId);
  EXPECT_EQ(unsigned(kelClassOleAuto), err.classA);
  EXPECT_EQ(unsigned(kelClassSmallInt), err.classB);

  reinterpret_cast<Form>(a.v()->table->slot[kelSlotToVariantRef])(a.v(), &x);
  ASSERT_EQ(VT_BYREF | VT_DISPATCH, x.vt);
  EXPECT_EQ(5u, thing.refs);
  reinterpret_cast<Form>(a.v()->table->slot[kelSlotReleaseVariant])(a.v(), &x);
  EXPECT_EQ(4u, thing.refs);
  kelDestroy(a.v());
  kelDestroy(any.v());
  EXPECT_EQ(0u, thing.refs);
}

TEST_F(OleAuto, FirstAndNextWalkTheCollection) {
  vrtest::RegisterTestServer();
  Slot a, name, result, item;
  kelInitOleAuto(a.v());
  kelInitLogical(result.v());
  ASSERT_EQ(1, call(0, {a.v(), text(name, "Vandrel.TestServer")}, result.v()));
  IDispatch* d = kelOleAutoDispatch(a.v());
  ASSERT_NE(nullptr, d);
  for (const char16_t* t : {u"red", u"green"}) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(t);
    LPOLESTR names[1] = {const_cast<LPOLESTR>(u"Add")};
    DISPID id = 0;
    ASSERT_EQ(S_OK, d->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
    DISPPARAMS p{&arg, nullptr, 1, 0};
    ASSERT_EQ(S_OK, d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr));
    VariantClear(&arg);
  }
  using Walk = int (*)(kelDatum*, kelDatum*);
  auto first = reinterpret_cast<Walk>(a.v()->table->slot[362]);
  auto next = reinterpret_cast<Walk>(a.v()->table->slot[363]);
  kelInitAnyType(item.v());
  std::string walked;
  for (first(a.v(), item.v()); kelIsAssigned(item.v()) && !kelIsBlank(item.v()); next(a.v(), item.v()))
    walked += std::string(kelTextOf(item.v())) + ";";
  EXPECT_EQ("red;green;", walked);
  EXPECT_EQ(kelClassAnyType, item.v()->classId) << "the exhausted walk leaves the empty value";
  first(a.v(), item.v());
  EXPECT_STREQ("red", kelTextOf(item.v())) << "first starts again";

  // An object that is no collection.
  Slot plain;
  kelInitOleAuto(plain.v());
  ASSERT_EQ(1, call(0, {plain.v(), text(name, "Vandrel.OleAutoTest")}, result.v()));
  EXPECT_EQ(38930, kelRaised([&] { first(plain.v(), item.v()); }).messageId);
  Slot unbound;
  kelInitOleAuto(unbound.v());
  EXPECT_EQ(38933, kelRaised([&] { first(unbound.v(), item.v()); }).messageId);
  kelDestroy(a.v());
  kelDestroy(plain.v());
  EXPECT_EQ(0, vrtest::TestServerObjects());
  vrtest::RevokeTestServer();
}

// Arguments marked by reference go as references to the values' own cells and take the
// server's answers; a read-only value goes by value even when marked; a property write sends
// its value as the one named argument DISPID_PROPERTYPUT.
TEST_F(OleAuto, CallsPassArgumentsAndProperties) {
  vrtest::RegisterTestServer();
  Slot a, name, result, s, any;
  kelInitOleAuto(a.v());
  kelInitLogical(result.v());
  ASSERT_EQ(1, call(0, {a.v(), text(name, "Vandrel.TestServer")}, result.v()));
  auto shout = [&](kelDatum* arg, std::uint32_t mask) {
    kelDatum* args[] = {arg};
    kelOleCall c;
    c.object = a.v();
    c.name = "Shout";
    c.argCount = 1;
    c.args = args;
    c.mask = mask;
    kelOleInvoke(c);
  };
  // A String variable by reference.
  text(s, "quiet");
  kelSetFixedClass(s.v());
  shout(s.v(), 1);
  EXPECT_STREQ("QUIET", kelTextOf(s.v()));
  kelAssignString(s.v(), "quiet");
  // Unmarked, or read-only, the text goes by value, which the server's BSTR* refuses.
  kelScriptError e = kelRaised([&] { shout(s.v(), 0); });
  EXPECT_EQ(38914, e.messageId);
  EXPECT_EQ(1, e.number);
  // A caller that keeps what is learned: the server's type information tells that Shout takes
  // its text by reference, the call is made again so, and the mask comes back to be kept.
  {
    kelDatum* args[] = {s.v()};
    kelOleCall c;
    c.object = a.v();
    c.name = "shout";
    c.argCount = 1;
    c.args = args;
    c.mayLearn = true;
    kelOleInvoke(c);
    EXPECT_STREQ("QUIET", kelTextOf(s.v()));
    EXPECT_EQ(1u, c.mask);
    kelAssignString(s.v(), "quiet");
  }
  s.v()->flags |= kelFlagReadOnly;
  EXPECT_EQ(38914, kelRaised([&] { shout(s.v(), 1); }).messageId);
  EXPECT_STREQ("quiet", kelTextOf(s.v()));
  s.v()->flags = std::uint8_t(s.v()->flags & ~kelFlagReadOnly);

  // A blank value goes as VT_NULL, but a blank String as an (empty) text; an unassigned value
  // goes as VT_EMPTY.
  Slot blankLong, blankText, unassigned;
  kelInitLongInt(blankLong.v());
  kelSetToBlankValue(blankLong.v());
  kelInitString(blankText.v());
  kelSetToBlankValue(blankText.v());
  kelInitLongInt(unassigned.v());
  const std::pair<kelDatum*, VARTYPE> kinds[] = {
      {blankLong.v(), VT_NULL}, {blankText.v(), VT_BSTR}, {unassigned.v(), VT_EMPTY}};
  for (auto [value, vt] : kinds) {
    kelDatum* one[] = {value};
    kelOleCall add;
    add.object = a.v();
    add.name = "Add";
    add.argCount = 1;
    add.args = one;
    try {
      kelOleInvoke(add);
    } catch (const kelScriptError&) {
      // the server may refuse what is not a text; only the type it received matters here
    }
    EXPECT_EQ(vt, vrtest::LastTestServerCall().firstType);
  }
  kelDestroy(blankText.v());

  // A property put and get.
  kelDatum* args[] = {text(name, "Shopping")};
  kelOleCall put;
  put.object = a.v();
  put.kind = DISPATCH_PROPERTYPUT;
  put.name = "Title";
  put.argCount = 1;
  put.args = args;
  kelOleInvoke(put);
  EXPECT_EQ(1u, vrtest::LastTestServerCall().namedCount);
  EXPECT_EQ(DISPID_PROPERTYPUT, vrtest::LastTestServerCall().firstNamed);
  kelOleCall get;
  get.object = a.v();
  get.kind = DISPATCH_PROPERTYGET;
  get.name = "Title";
  kelInitAnyType(any.v());
  get.result = any.v();
  kelOleInvoke(get);
  EXPECT_STREQ("Shopping", kelTextOf(any.v()));
  get.name = "Colour";
  EXPECT_EQ(38917, kelRaised([&] { kelOleInvoke(get); }).messageId);
  // A result the receiver's class cannot take is a conversion error, not a failure to open.
  Slot number;
  kelInitLogical(number.v());
  kelSetFixedClass(number.v());
  get.name = "Title";
  get.result = number.v();
  const kelScriptError mismatch = kelRaised([&] { kelOleInvoke(get); });
  EXPECT_EQ(34837, mismatch.messageId);
  EXPECT_EQ(unsigned(kelClassString), unsigned(mismatch.classA));  // the server's answer, then the receiver
  EXPECT_EQ(unsigned(kelClassLogical), unsigned(mismatch.classB));

  kelDestroy(a.v());
  kelDestroy(s.v());
  kelDestroy(any.v());
  kelDestroy(name.v());
  EXPECT_EQ(0, vrtest::TestServerObjects());
  vrtest::RevokeTestServer();
}

// A server's member ids are asked for once a value and member, and never taken for another
// object: two values on servers that number "Count" apart each get their own, and a value bound
// to another server asks again.
TEST_F(OleAuto, MemberIdsAreAskedOnceAndNeverServeAnotherObject) {
  struct Numbered : oletest::CountedDispatch {
    explicit Numbered(DISPID n) : number(n) {}
    DISPID number;
    int lookups = 0;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
      ++lookups;
      if (count != 1 || std::u16string(reinterpret_cast<const char16_t*>(names[0])) != u"Count")
        return DISP_E_UNKNOWNNAME;
      ids[0] = number;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
      if (member != number) return DISP_E_MEMBERNOTFOUND;
      result->vt = VT_I4;
      result->lVal = member;
      return S_OK;
    }
  };
  Numbered first(7), second(9);
  Slot x, y, answer;
  kelInitOleAuto(x.v());
  kelInitOleAuto(y.v());
  auto bind = [](kelDatum* value, IDispatch* server) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = server;
    using Form = int (*)(kelDatum*, void*);
    ASSERT_EQ(S_OK, reinterpret_cast<Form>(value->table->slot[kelSlotFromVariant])(value, &v));
  };
  auto count = [&](kelDatum* value) {
    kelInitLongInt(answer.v());
    kelOleCall c;
    c.object = value;
    c.kind = DISPATCH_PROPERTYGET;
    c.name = "Count";
    c.result = answer.v();
    kelOleInvoke(c);
    return static_cast<kelLongInt*>(answer.v())->value;
  };
  bind(x.v(), &first);
  bind(y.v(), &second);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(7, count(x.v()));
    EXPECT_EQ(9, count(y.v()));
  }
  EXPECT_EQ(1, first.lookups);
  EXPECT_EQ(1, second.lookups);
  bind(x.v(), &second);
  EXPECT_EQ(9, count(x.v()));
  EXPECT_EQ(9, count(y.v()));
  EXPECT_EQ(1, first.lookups);
  kelDestroy(x.v());
  kelDestroy(y.v());
  EXPECT_EQ(0u, first.refs);
  EXPECT_EQ(0u, second.refs);
}

// A server whose members are its names in order (the first is member 1), counting the
// look-ups of names, and a value bound to it that reads a member by name.
struct NamedServer : oletest::CountedDispatch {
  std::vector<std::u16string> names;
  int lookups = 0;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* asked, UINT count, LCID, DISPID* ids) override {
    ++lookups;
    const std::u16string n(reinterpret_cast<const char16_t*>(asked[0]));
    for (std::size_t i = 0; count == 1 && i < names.size(); ++i)
      if (names[i] == n) {
        ids[0] = DISPID(i + 1);
        return S_OK;
      }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    result->vt = VT_I4;
    result->lVal = member;
    return S_OK;
  }
};
struct BoundValue {
  Slot x, answer;
  explicit BoundValue(IDispatch* server) {
    kelInitOleAuto(x.v());
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = server;
    using Form = int (*)(kelDatum*, void*);
    EXPECT_EQ(S_OK, reinterpret_cast<Form>(x.v()->table->slot[kelSlotFromVariant])(x.v(), &v));
  }
  ~BoundValue() { kelDestroy(x.v()); }
  std::int32_t read(const char* name) {
    kelInitLongInt(answer.v());
    kelOleCall c;
    c.object = x.v();
    c.kind = DISPATCH_PROPERTYGET;
    c.name = name;
    c.result = answer.v();
    kelOleInvoke(c);
    return static_cast<kelLongInt*>(answer.v())->value;
  }
};

// A name is known by its text, not by where the text lies: the same place rewritten with
// another name, or cut shorter, or made longer, reaches that name's own member, and the same
// name at another place reaches the same member.
TEST_F(OleAuto, AMemberNameRewrittenInPlaceIsAskedAgain) {
  NamedServer server;
  server.names = {u"Count", u"Total", u"Coun", u"Counts"};
  {
    BoundValue value(&server);
    char place[8] = "Count";
    EXPECT_EQ(1, value.read(place));
    EXPECT_EQ(1, value.read(place));
    EXPECT_EQ(1, server.lookups);
    std::strcpy(place, "Total");
    EXPECT_EQ(2, value.read(place));
    std::strcpy(place, "Coun");
    EXPECT_EQ(3, value.read(place));
    std::strcpy(place, "Counts");
    EXPECT_EQ(4, value.read(place));
    std::strcpy(place, "Count");
    EXPECT_EQ(1, value.read(place));
    const std::string elsewhere = "Count";
    EXPECT_EQ(1, value.read(elsewhere.c_str()));
    EXPECT_EQ(1, value.read(place));
  }
  EXPECT_EQ(0u, server.refs);
}

// Member names are whole however long: two long names alike in their first 60 characters
// each reach their own member, read alternately.
TEST_F(OleAuto, LongMemberNamesAreNeverTakenForOneAnother) {
  const std::string stem(60, 'M');
  NamedServer server;
  server.names = {std::u16string(stem.begin(), stem.end()) + u"A", std::u16string(stem.begin(), stem.end()) + u"B"};
  {
    BoundValue value(&server);
    const std::string a = stem + "A", b = stem + "B";
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(1, value.read(a.c_str()));
      EXPECT_EQ(2, value.read(b.c_str()));
    }
  }
  EXPECT_EQ(0u, server.refs);
}

}  // namespace oleauto_test
