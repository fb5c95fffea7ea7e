// Type information of OleAuto values: binding to a registered type library without a server,
// the version, and the listings of methods, properties, events, types and constants.
#include <gtest/gtest.h>
#include <windows.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kelrun/DB/interpreter.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "numeric_fixtures.h"
#include "ole_fixtures.h"
#include "testsupport/autoserver.h"
#include "win32/oleauto.h"

using namespace kelnum;

namespace oletypes_test {

// Each member line gives an id, a name, a kind, a type and then its parameters, in the form
// TypeLibFromText parses. The members are picked for the listings' special cases: one id shared by
// a get and a put (Title), a get and a put that take arguments (Rows, Cells), an optional and a
// repeated parameter, a parameter typed by an enum, pointers to BSTR and to VARIANT, and names or
// flags that hide a member. Changing a line here changes the expected maps in
// ListingsOfARegisteredLibrary.
constexpr char kShopText[] =
    "library Shop 2.3\n"
    "dispatch IShop\n"
    "1 Count get I4\n"
    "2 Title get BSTR\n"
    "2 Title put VOID Title:BSTR\n"
    "3 Find func BOOL Count:I4 [Title:BSTR]\n"
    "4 Paint func VOID Shade:@Shades\n"
    "5 Pick func VOID Item:VARIANT*\n"
    "6 Rename func VOID Text:BSTR*\n"
    "restricted 7 Secret func VOID\n"
    "8 _Hidden func VOID\n"
    "9 Rows get BSTR Row:I4\n"
    "10 _Inner get I4\n"
    "14 Cells put VOID Row:I4 Text:BSTR\n"
    "15 Join func BSTR Glue:BSTR ...Parts:VARIANT\n"
    "var 11 Owner BSTR\n"
    "var 12 _Code I4\n"
    "var hidden 13 Concealed I2\n"
    "dispatch IShopEvents\n"
    "1 Sold func VOID Count:I4\n"
    "enum Shades\n"
    "Light 1\n"
    "Dark 2\n"
    "enum _Private\n"
    "X 1\n"
    "coclass Shop\n"
    "implements IShop default\n"
    "implements IShopEvents default source\n";
// RegisterTypeLib takes the binary form while the class keys hold the text form, so each pair
// below must spell the same GUID. kMissingLibraryText has no binary partner because no library is
// registered under it.
constexpr GUID kShopLibrary = {0x7E11C0DE, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
constexpr GUID kEnumsLibrary = {0x7E11C0DE, 0x2222, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
constexpr const char* kShopLibraryText = "{7E11C0DE-1111-4222-8333-444455556666}";
constexpr const char* kEnumsLibraryText = "{7E11C0DE-2222-4222-8333-444455556666}";
constexpr const char* kMissingLibraryText = "{7E11C0DE-3333-4222-8333-444455556666}";

// The warnings the value layer logs, as the interpreter receives them.
std::vector<std::pair<int, std::string>> gWarnings;
// Reads the first variable argument as a C string whatever the code is, so it suits only warnings
// whose first argument is text. A null text is kept as an empty string, which still counts as one
// warning.
void warning(int, int code, ...) {
  va_list args;
  va_start(args, code);
  const char* text = va_arg(args, const char*);
  va_end(args);
  gWarnings.emplace_back(code, text ? text : "");
}
void noLog(int, int, ...) {}
void nothing() {}
void* noSession() { return nullptr; }
int noTrap() { return 0; }
int noBreak() { return 0; }

struct Registered {
  std::string progId, classId;
};
// Program id -> class id; the class key with its TypeLib and Version when given.
void registerClass(const Registered& r, const char* typeLib, const char* version) {
  // RegSetValueA creates the missing keys on the path and writes the default value of the last
  // one, so a single call makes both the program id and its CLSID key.
  RegSetValueA(HKEY_CLASSES_ROOT, (r.progId + "\\CLSID").c_str(), REG_SZ, r.classId.c_str(), DWORD(r.classId.size()));
  const std::string key = "CLSID\\" + r.classId;
  // Written even without a type library, so that kNoTypes is a class that exists but has no
  // TypeLib key. That failure differs from an unknown program id.
  RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, "", 0);
  if (typeLib) RegSetValueA(HKEY_CLASSES_ROOT, (key + "\\TypeLib").c_str(), REG_SZ, typeLib, DWORD(std::strlen(typeLib)));
  if (version) RegSetValueA(HKEY_CLASSES_ROOT, (key + "\\Version").c_str(), REG_SZ, version, DWORD(std::strlen(version)));
}
// Subkeys go first, since RegDeleteKeyA does not remove a key that still has some. Results are
// ignored because not every registration has a TypeLib or Version key.
void forget(const Registered& r) {
  HKEY k = nullptr;
  if (RegOpenKeyA(HKEY_CLASSES_ROOT, r.progId.c_str(), &k) == ERROR_SUCCESS) {
    RegDeleteKeyA(k, "CLSID");
    RegCloseKey(k);
  }
  RegDeleteKeyA(HKEY_CLASSES_ROOT, r.progId.c_str());
  const std::string key = "CLSID\\" + r.classId;
  if (RegOpenKeyA(HKEY_CLASSES_ROOT, key.c_str(), &k) == ERROR_SUCCESS) {
    RegDeleteKeyA(k, "TypeLib");
    RegDeleteKeyA(k, "Version");
    RegCloseKey(k);
  }
  RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
}

// One good registration, then one for each way opening can fail: no TypeLib key, no Version key, a
// TypeLib naming a library that is not registered, and a library that holds nothing but an enum.
const Registered kShop{"Vandrel.TypeShop", "{7E11C0DE-AAAA-4222-8333-444455556666}"};
const Registered kNoTypes{"Vandrel.TypeNone", "{7E11C0DE-BBBB-4222-8333-444455556666}"};
const Registered kNoVersion{"Vandrel.TypeNoVersion", "{7E11C0DE-CCCC-4222-8333-444455556666}"};
const Registered kUnregistered{"Vandrel.TypeUnregistered", "{7E11C0DE-DDDD-4222-8333-444455556666}"};
const Registered kEnumsOnly{"Vandrel.TypeEnums", "{7E11C0DE-EEEE-4222-8333-444455556666}"};

// Every test gets fresh registrations and an empty warning list, and drives the OleAuto procedures
// by number through the helpers below. OleRegistry derives from this fixture, so changes to SetUp
// or TearDown reach the registry tests too.
class OleTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    // Static, so the table's address stays valid after SetUp returns, until TearDown passes null.
    // The entries are positional and must follow the order of the struct's members.
    static const kelInterpreterHooks hooks{warning, noLog, nothing, nothing, noSession, noTrap,
                                           noBreak, nullptr, nullptr, nullptr};
    kelSetInterpreterHooks(&hooks);
    gWarnings.clear();
    // Both pairs must deduce to the same type for the braced list; the array kShopText decays to
    // const char* in the deduction, which matches the literal of the second pair.
    for (auto [id, text] : {std::pair{kShopLibrary, kShopText},
                            std::pair{kEnumsLibrary, "library Enums 1.0\nenum Sizes\nSmall 1\n"}}) {
      ITypeLib* lib = nullptr;
      ASSERT_EQ(S_OK, vrplat::ole::TypeLibFromText(text, &lib));
      vrplat::ole::RegisterTypeLib(id, lib);
      lib->Release();
    }
    registerClass(kShop, kShopLibraryText, "2.3");
    registerClass(kNoTypes, nullptr, nullptr);
    registerClass(kNoVersion, kShopLibraryText, nullptr);
    registerClass(kUnregistered, kMissingLibraryText, "1.0");
    registerClass(kEnumsOnly, kEnumsLibraryText, nullptr);
    vrtest::RegisterTestServer();
  }
  void TearDown() override {
    for (const Registered* r : {&kShop, &kNoTypes, &kNoVersion, &kUnregistered, &kEnumsOnly}) forget(*r);
    vrplat::ole::RevokeTypeLib(kShopLibrary);
    vrplat::ole::RevokeTypeLib(kEnumsLibrary);
    vrtest::RevokeTestServer();
    kelSetInterpreterHooks(nullptr);
  }
  int call(int number, std::initializer_list<kelDatum*> args, kelDatum* result) {
    return oletest::callProcedure(kelClassOleAuto, number, args, result);
  }
  kelDatum* text(Slot& s, const char* t) { return oletest::textValue(s, t); }
  // Calls a procedure that answers with a Logical. The returned 1 is checked apart from the
  // answer, so a False answer is still a completed call and callers can test for it.
  bool logicalCall(int number, std::initializer_list<kelDatum*> args) {
    Slot r;
    kelInitLogical(r.v());
    EXPECT_EQ(1, call(number, args, r.v()));
    const bool answer = lg(r.v()) != 0;
    kelDestroy(r.v());
    return answer;
  }
  bool openTypes(kelDatum* o, const char* name) {
    Slot n;
    const bool ok = logicalCall(3, {o, text(n, name)});
    kelDestroy(n.v());
    return ok;
  }
  // An error raised by procedure 2 passes out of this helper to the caller, which
  // MethodsRequireWhatTheyRead catches with kelRaised.
  std::string version(kelDatum* o) {
    Slot r;
    kelInitString(r.v());
    call(2, {o}, r.v());
    std::string t = kelStringText(r.v());
    kelDestroy(r.v());
    return t;
  }
  // A listing by its procedure number, as key -> text.
  std::map<std::string, std::string> listing(int number, kelDatum* o) {
    // The array is created for String elements and walked with an iterator, which is destroyed
    // before the array it is attached to. Copying into a sorted map makes the comparisons
    // independent of the array's own order.
    Slot d, it;
    kelInitDynArrayOf(d.v(), kelClassString);
    EXPECT_TRUE(logicalCall(number, {o, d.v()}));
    std::map<std::string, std::string> out;
    kelInitDynIterator(it.v());
    kelDynIteratorAttach(it.v(), d.v());
    const char* key = nullptr;
    kelDatum* value = nullptr;
    while (kelDynIteratorNext(it.v(), &key, &value)) out[key] = kelStringText(kelResolveOperand(value));
    kelDestroy(it.v());
    kelDestroy(d.v());
    return out;
  }
};

using Listing = std::map<std::string, std::string>;

// A library bound by program id without a server: its version and every listing, with the
// members that never appear (restricted, "_" names, hidden variables).
TEST_F(OleTypes, ListingsOfARegisteredLibrary) {
  Slot o;
  kelInitOleAuto(o.v());
  ASSERT_TRUE(openTypes(o.v(), "Vandrel.TypeShop"));
  EXPECT_TRUE(gWarnings.empty());
  EXPECT_EQ("2.3", version(o.v()));
  // Rows is a get with an argument, so it is listed as a method. Cells is a put with two
  // parameters and appears under a key ending in a blank, while Title's one-parameter put stays
  // with the property. A BSTR pointer turns into a var parameter, a VARIANT pointer reduces the
  // whole text to "*", and the enum type of Shade is added in braces.
  EXPECT_EQ((Listing{{"Cells ", "Cells(Row LongInt, Text String)"},
                     {"Find", "Find(Count LongInt, [Title String]) Logical"},
                     {"Join", "Join(Glue String, ...) String"},
                     {"Paint", "Paint(Shade LongInt {Shades})"},
                     {"Pick", "*"},
                     {"Rename", "Rename(var Text String)"},
                     {"Rows", "Rows(Row LongInt) String"}}),
            listing(8, o.v()));
  // The underscore rule differs by kind of member: the function _Inner is left out, but the
  // variable _Code is listed. Concealed is missing because of its hidden flag.
  EXPECT_EQ((Listing{{"Count", "LongInt"}, {"Title", "String"}, {"Owner", "String"}, {"_Code", "LongInt"}}),
            listing(10, o.v()));
  EXPECT_EQ((Listing{{"Sold", "Sold(Count LongInt)"}}), listing(9, o.v()));
  // The enum _Private is left out for its leading underscore.
  EXPECT_EQ((Listing{{"Shades", "LongInt"}, {"Shop", "LongInt"}}), listing(11, o.v()));
  EXPECT_EQ((Listing{{"IShop", "OleAuto"}, {"IShopEvents", "OleAuto"}, {"Shop", "OleAuto"}}), listing(13, o.v()));

  Slot values, group, it;
  // Not limited to String like the arrays in listing(), because the constants keep their own
  // class: Dark arrives as a LongInt with value 2. The group is asked for as "shades", so its name
  // is matched without regard to case.
  kelInitDynArray(values.v());
  ASSERT_TRUE(logicalCall(12, {o.v(), text(group, "shades"), values.v()}));
  ASSERT_EQ(2u, kelDynCount(values.v()));
  kelDatum* dark = kelResolveOperand(kelDynFind(values.v(), "Dark"));
  ASSERT_NE(nullptr, dark);
  EXPECT_EQ(kelClassLongInt, dark->classId);
  EXPECT_EQ(2, li(dark));
  kelDestroy(values.v());
  kelDestroy(group.v());

  // One type of the library, by name: an interface, or a coclass standing for its interface 0.
  Slot events, shop, name;
  kelInitOleAuto(events.v());
  kelInitOleAuto(shop.v());
  // The first argument receives the type, the second is the value whose library is searched. The
  // receiver then answers for that interface alone: what procedure 9 listed as an event of the
  // coclass is now listed by 8 as a method.
  ASSERT_TRUE(logicalCall(4, {events.v(), o.v(), text(name, "ishopevents")}));
  EXPECT_EQ((Listing{{"Sold", "Sold(Count LongInt)"}}), listing(8, events.v()));
  EXPECT_EQ("2.3", version(events.v()));
  ASSERT_TRUE(logicalCall(4, {shop.v(), o.v(), text(name, "Shop")}));
  // The same seven methods as listed for the whole library above, because the coclass stands for
  // IShop.
  EXPECT_EQ(7u, listing(8, shop.v()).size());
  // An enum is found by name but is no interface to bind to, so the answer is False. The next call
  // fails as well, with a name that matches no type, and neither raises an error.
  EXPECT_FALSE(logicalCall(4, {shop.v(), o.v(), text(name, "Shades")}));
  EXPECT_FALSE(logicalCall(4, {shop.v(), events.v(), text(name, "Nothing")}));

  // Type information only: calls need a server.
  Slot member, result;
  kelInitAnyType(result.v());
  // A routine's number holds the class in the high byte and the procedure in the low byte, so this
  // is procedure 17 of OleAuto. It is called directly, inside kelRaised, to catch the error 38933.
  kelRoutine invoke = kelProcedureRoutine(std::uint16_t(kelClassOleAuto * 256 + 17));
  kelDatum* args[] = {o.v(), text(member, "Find")};
  EXPECT_EQ(38933, kelRaised([&] { invoke(2, args, result.v()); }).messageId);
  for (Slot* s : {&o, &events, &shop, &name, &member, &result}) kelDestroy(s->v());
}

// openTypeInfo only warns, naming what it read last, and answers False; the value keeps what it
// held. A class without a Version key asks for version 1.0.
TEST_F(OleTypes, OpenFailuresWarn) {
  struct Case {
    const char* progId;
    int code;
    std::string text;
  };
  // The cases fail one step later each time, and the text shows how far the open got: the program
  // id when no class is found, the class id when it has no TypeLib, then the library's id. Enums
  // is version 1.0, so the default version finds it and it fails only because it has no interface
  // to bind, with 38927 instead of 38935.
  const Case cases[] = {
      {"Vandrel.NoSuchServer", 38926, "Vandrel.NoSuchServer"},
      {"Vandrel.TypeNone", 38934, kNoTypes.classId},
      {"Vandrel.TypeNoVersion", 38935, kShopLibraryText},  // the library is 2.3; 1.0 was asked for
      {"Vandrel.TypeUnregistered", 38935, kMissingLibraryText},
      {"Vandrel.TypeEnums", 38927, kEnumsLibraryText},
  };
  Slot o;
  kelInitOleAuto(o.v());
  // Binds the value first, so that there is something to keep; the "2.3" checked after each
  // failure shows that it was not replaced.
  ASSERT_TRUE(openTypes(o.v(), "Vandrel.TypeShop"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    // Emptied for each case, so that the count of one below covers this open alone.
    gWarnings.clear();
    EXPECT_FALSE(openTypes(o.v(), c.progId));
    ASSERT_EQ(1u, gWarnings.size());
    EXPECT_EQ(c.code, gWarnings[0].first);
    EXPECT_EQ(c.text, gWarnings[0].second);
    EXPECT_EQ("2.3", version(o.v()));
  }
  kelDestroy(o.v());
}

// What each method needs before it starts: an assigned value, type information, a library.
TEST_F(OleTypes, MethodsRequireWhatTheyRead) {
  Slot o, d, name;
  kelInitOleAuto(o.v());
  kelInitDynArray(d.v());
  EXPECT_EQ(34832, kelRaised([&] { version(o.v()); }).messageId);
  // A value bound to one interface of a library has type information but no library.
  Slot lib;
  kelInitOleAuto(lib.v());
  ASSERT_TRUE(openTypes(lib.v(), "Vandrel.TypeShop"));
  ASSERT_TRUE(logicalCall(4, {o.v(), lib.v(), text(name, "IShop")}));
  EXPECT_NO_THROW(listing(8, o.v()));
  Slot r;
  kelInitLogical(r.v());
  // Destroying and initializing the slot again makes it an unassigned value, which fails with
  // 34832 before its type information is looked at.
  kelDestroy(lib.v());
  kelInitOleAuto(lib.v());
  kelScriptError e = kelRaised([&] { call(8, {lib.v(), d.v()}, r.v()); });
  EXPECT_EQ(34832, e.messageId);
  // Setting only the assigned state gets past the first check and exposes the next ones: procedure
  // 8 misses type information (38932), procedure 11 misses a library (38929).
  kelSetPlainAssigned(lib.v());  // assigned, bound to nothing
  EXPECT_EQ(38932, kelRaised([&] { call(8, {lib.v(), d.v()}, r.v()); }).messageId);
  EXPECT_EQ(38929, kelRaised([&] { call(11, {lib.v(), d.v()}, r.v()); }).messageId);
  for (Slot* s : {&o, &d, &name, &lib, &r}) kelDestroy(s->v());
}

// The test server's own type information comes with the object: its library (version 1.0 with
// no Version key), its methods with their parameters' names, and the events of its coclass.
TEST_F(OleTypes, TheServersTypeInformation) {
  Slot o, name;
  kelInitOleAuto(o.v());
  // Procedure 0 makes the server's object, where openTypes only binds type information. Both
  // routes must give the same methods, which the last comparison checks.
  ASSERT_TRUE(logicalCall(0, {o.v(), text(name, vrtest::kTestServerProgId)}));
  EXPECT_EQ("1.0", version(o.v()));
  const Listing methods = listing(8, o.v());
  EXPECT_EQ("Add(Text String) Logical", methods.at("Add"));
  EXPECT_EQ("Shout(var Text String)", methods.at("Shout"));
  EXPECT_EQ(0u, methods.count("_NewEnum"));
  EXPECT_EQ((Listing{{"Count", "LongInt"}, {"Title", "String"}}), listing(10, o.v()));
  EXPECT_EQ((Listing{{"Counted", "Counted(Count LongInt)"}, {"Picked", "*"}, {"Renamed", "Renamed(var Title String)"}}),
            listing(9, o.v()));
  Slot bound;
  kelInitOleAuto(bound.v());
  ASSERT_TRUE(openTypes(bound.v(), vrtest::kTestServerProgId));
  EXPECT_EQ(methods, listing(8, bound.v()));
  for (Slot* s : {&o, &name, &bound}) kelDestroy(s->v());
}

}  // namespace oletypes_test

namespace oleregistry_test {

// Deletes a key of HKEY_CLASSES_ROOT with everything below it.
void deleteTree(const std::string& path) {
  // The names are collected before anything is deleted, since removing subkeys during the
  // enumeration would shift the indexes and skip some. Recursion then removes the children before
  // their parent. A path that does not exist is ignored.
  HKEY k = nullptr;
  if (RegOpenKeyA(HKEY_CLASSES_ROOT, path.c_str(), &k) != ERROR_SUCCESS) return;
  std::vector<std::string> subs;
  char name[260];
  for (DWORD i = 0; RegEnumKeyA(k, i, name, sizeof name) == ERROR_SUCCESS; ++i) subs.push_back(name);
  RegCloseKey(k);
  for (const std::string& s : subs) deleteTree(path + "\\" + s);
  RegDeleteKeyA(HKEY_CLASSES_ROOT, path.c_str());
}
// Keys on the way are created as well: setting "Verbs\\0" also makes Verbs with an empty value,
// which ServerInfo expects to find. A failed assertion leaves only this helper, not the calling
// test.
void set(const std::string& path, const char* value) {
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, path.c_str(), REG_SZ, value, DWORD(std::strlen(value))));
}

struct Entry {
  const char* classId;
  const char* progId;  // null: none
  const char* description;
  std::vector<std::pair<const char*, const char*>> keys;
};
// Each entry tests one rule of the listings: a control, an insertable document with its own
// server, the system's library in mixed case, a server without a description, the older
// InProcServer key with a system library, and a control without a program id. ServerInfo reads the
// first entry by index, so it must stay first.
const Entry kEntries[] = {
    {"{7E11C0DE-0001-4222-8333-444455556666}", "Vandrel.RegGrid", "Grid Control",
     {{"Control", ""}, {"InprocServer32", "grid.so"}, {"ToolboxBitmap32", "grid.so, 1"}, {"Verbs\\0", "&Edit"}}},
    {"{7E11C0DE-0002-4222-8333-444455556666}", "Vandrel.RegDocument", "Document",
     {{"Insertable", ""}, {"LocalServer32", "doc.exe"}}},
    {"{7E11C0DE-0003-4222-8333-444455556666}", "Vandrel.RegSystem", "System", {{"InProcServer32", "Ole32.Dll"}}},
    {"{7E11C0DE-0004-4222-8333-444455556666}", "Vandrel.RegLibrary", "", {{"InProcServer32", "library.so"}}},
    {"{7E11C0DE-0005-4222-8333-444455556666}", "Vandrel.RegOld", "Old Server", {{"InProcServer", "ole2.dll"}}},
    {"{7E11C0DE-0006-4222-8333-444455556666}", nullptr, "Unnamed Control", {{"Control", ""}}},
};

class OleRegistry : public oletypes_test::OleTypes {
 protected:
  void SetUp() override {
    OleTypes::SetUp();
    for (const Entry& e : kEntries) {
      const std::string key = std::string("CLSID\\") + e.classId;
      set(key, e.description);
      if (e.progId) {
        set(key + "\\ProgId", e.progId);
        set(std::string(e.progId) + "\\CLSID", e.classId);
      }
      for (const auto& [sub, value] : e.keys) set(key + "\\" + sub, value);
    }
  }
  void TearDown() override {
    for (const Entry& e : kEntries) {
      deleteTree(std::string("CLSID\\") + e.classId);
      if (e.progId) deleteTree(e.progId);
    }
    OleTypes::TearDown();
  }
  // Looks up only the descriptions and program ids of kEntries, because the registry also holds
  // other classes, such as those of the base fixture. Trying both names shows which one the
  // listing used as its key; empty names are skipped.
  std::map<std::string, std::string> servers(int number) {
    Slot d, r;
    kelInitDynArrayOf(d.v(), kelClassString);
    kelInitLogical(r.v());
    call(number, {d.v()}, r.v());
    EXPECT_NE(0u, lg(r.v()));
    std::map<std::string, std::string> out;
    for (const Entry& e : kEntries)
      for (const char* key : {e.description, e.progId ? e.progId : ""})
        if (kelDatum* v = key[0] ? kelDynFind(d.v(), key) : nullptr) out[key] = kelStringText(kelResolveOperand(v));
    kelDestroy(d.v());
    return out;
  }
};

// Controls are listed by both listings, out-of-process and foreign in-process servers by the
// automation one; insertable documents and the system's own OLE libraries by neither.
TEST_F(OleRegistry, ServersAndControls) {
  using oletypes_test::Listing;
  EXPECT_EQ((Listing{{"Grid Control", "Vandrel.RegGrid"}}), servers(6));
  // RegLibrary has an empty description, so its program id serves as key and as text. Unnamed
  // Control is in neither listing, as it has no program id to give.
  EXPECT_EQ((Listing{{"Grid Control", "Vandrel.RegGrid"}, {"Vandrel.RegLibrary", "Vandrel.RegLibrary"}}), servers(5));
}

// A server's registration: its class id and every key below its class by its last name; the
// toolbox picture is not read out of the module.
TEST_F(OleRegistry, ServerInfo) {
  Slot name, d, r;
  kelInitDynArray(d.v());
  kelInitLogical(r.v());
  call(7, {text(name, "vandrel.reggrid"), d.v()}, r.v());
  ASSERT_NE(0u, lg(r.v()));
  std::map<std::string, std::string> items;
  // ToolboxBitmap32 is looked up on purpose although it is expected to be absent; leaving it out
  // of this list would hide its appearance. "Verbs\\0" is found under "0", its last name.
  for (const char* key : {"CLSID", "ProgId", "Control", "InprocServer32", "0", "Verbs", "ToolboxBitmap32"})
    if (kelDatum* v = kelDynFind(d.v(), key)) items[key] = kelStringText(kelResolveOperand(v));
  EXPECT_EQ((std::map<std::string, std::string>{{"CLSID", kEntries[0].classId},
                                                {"ProgId", "Vandrel.RegGrid"},
                                                {"Control", ""},
                                                {"InprocServer32", "grid.so"},
                                                {"Verbs", ""},
                                                {"0", "&Edit"}}),
            items);
  // The array is still filled from the first call, so the count of zero shows that an unknown name
  // empties it instead of leaving old entries. No warning is given either.
  call(7, {text(name, "Vandrel.NotRegistered"), d.v()}, r.v());
  EXPECT_EQ(0u, lg(r.v()));
  EXPECT_EQ(0u, kelDynCount(d.v()));
  EXPECT_TRUE(oletypes_test::gWarnings.empty());
  for (Slot* s : {&name, &d, &r}) kelDestroy(s->v());
}

// The classes of document servers: keys with a protocol\StdFileEditing\server entry, by their
// description; file extensions are skipped.
TEST_F(OleRegistry, DocumentServerClasses) {
  set("Vandrel.RegSheet", "Vandrel Sheet");
  set("Vandrel.RegSheet\\protocol\\StdFileEditing\\server", "sheet.exe");
  set("Vandrel.RegPlain", "Vandrel Plain");
  set(".vregsheet", "Vandrel Extension");
  set(".vregsheet\\protocol\\StdFileEditing\\server", "sheet.exe");
  // The method is called on an Ole value that was only initialized: the listing reads the registry
  // and needs no object.
  Slot ole, d, r;
  kelInitOle(ole.v());
  kelInitDynArrayOf(d.v(), kelClassString);
  kelInitLogical(r.v());
  kelRoutine list = kelProcedureRoutine(std::uint16_t(kelClassOle * 256 + 6));
  ASSERT_NE(nullptr, list);
  kelDatum* args[] = {ole.v(), d.v()};
  list(2, args, r.v());
  EXPECT_NE(0u, lg(r.v()));
  // The description is the key and the name of the class key is the text. The extension has the
  // same server entry as the sheet, so only its leading dot can keep it out, while RegPlain lacks
  // the entry.
  kelDatum* sheet = kelDynFind(d.v(), "Vandrel Sheet");
  ASSERT_NE(nullptr, sheet);
  EXPECT_STREQ("Vandrel.RegSheet", kelStringText(kelResolveOperand(sheet)));
  EXPECT_EQ(nullptr, kelDynFind(d.v(), "Vandrel Plain"));
  EXPECT_EQ(nullptr, kelDynFind(d.v(), "Vandrel Extension"));
  // These keys are not in kEntries, so TearDown would leave them behind.
  for (const char* k : {"Vandrel.RegSheet", "Vandrel.RegPlain", ".vregsheet"}) deleteTree(k);
  for (Slot* s : {&ole, &d, &r}) kelDestroy(s->v());
}

// Registering a control file: a missing file warns 35063 with its path; any other file is
// refused with 34850 without being loaded.
TEST_F(OleRegistry, ControlFilesAreNotRun) {
  // mkdtemp writes the name into this array, so it must be modifiable. A new directory also
  // ensures that missing.so does not exist.
  char dir[] = "/tmp/oleregXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string file = std::string(dir) + "/control.so";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(nullptr, f);
  std::fputs("not a module", f);
  std::fclose(f);
  const std::string missing = std::string(dir) + "/missing.so";
  Slot name, r;
  kelInitLogical(r.v());
  // Both procedures must treat files alike. The two calls share one warning list, so the missing
  // file's warning has to come first and the refusal second.
  for (int number : {15, 16}) {
    oletypes_test::gWarnings.clear();
    call(number, {text(name, missing.c_str())}, r.v());
    EXPECT_EQ(0u, lg(r.v()));
    call(number, {text(name, file.c_str())}, r.v());
    EXPECT_EQ(0u, lg(r.v()));
    ASSERT_EQ(2u, oletypes_test::gWarnings.size());
    EXPECT_EQ(35063, oletypes_test::gWarnings[0].first);
    EXPECT_EQ(missing, oletypes_test::gWarnings[0].second);
    EXPECT_EQ(34850, oletypes_test::gWarnings[1].first);
    EXPECT_EQ("This control file does not support self-registration.", oletypes_test::gWarnings[1].second);
    kelDestroy(name.v());
    // A name that is no text names no file: nothing is registered and nothing is said.
    Slot unassigned;
    // Initialized but never assigned, which differs from an empty text.
    kelInitString(unassigned.v());
    oletypes_test::gWarnings.clear();
    call(number, {unassigned.v()}, r.v());
    EXPECT_EQ(0u, lg(r.v()));
    EXPECT_TRUE(oletypes_test::gWarnings.empty());
    kelDestroy(unassigned.v());
  }
  // The file goes first, since rmdir removes only an empty directory.
  std::remove(file.c_str());
  rmdir(dir);
  kelDestroy(r.v());
}

}  // namespace oleregistry_test
