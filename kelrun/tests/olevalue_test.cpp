// Ole values without a server: storages taken over and copied, the refused operators and
// methods, inserts that fail or are cancelled keeping the previous object, the container's
// clipboard descriptor, the clipboard's formats of a copied object, and the extents kept with a
// stored object.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "RTL/numeric.h"
#include "kelrun/RTL/olevalue.h"
#include "numeric_fixtures.h"
#include "ole_fixtures.h"

using namespace kelnum;

namespace olevalue_test {

std::vector<int> gWarnings;
void warning(int, int code, ...) { gWarnings.push_back(code); }
void noLog(int, int, ...) {}
void nothing() {}
void* noSession() { return nullptr; }
int noTrap() { return 0; }
int noBreak() { return 0; }

// Storage records of the test: only their lives are followed.
struct Record {
  IStorage* storage = reinterpret_cast<IStorage*>(0x10);  // a storage is there; nothing opens it
  int copies = 0;
  std::vector<std::uint8_t> bytes;  // the field's bytes it was read from
};
std::vector<Record*> gLive;
int gKilled = 0;
const kelOleStorageService kService{
    [] { return static_cast<void*>(gLive.emplace_back(new Record)); },
    [](void* r) {
      auto* copy = gLive.emplace_back(new Record);
      copy->copies = static_cast<Record*>(r)->copies + 1;
      return static_cast<void*>(copy);
    },
    [](void* r) {
      std::erase(gLive, static_cast<Record*>(r));
      delete static_cast<Record*>(r);
      ++gKilled;
    },
    nullptr};
// The same records, read from and written as the bytes they hold.
kelOleStorageService bytesService() {
  kelOleStorageService s = kService;
  s.load = [](const void* bytes, std::size_t size, int, int*) {
    auto* r = gLive.emplace_back(new Record);
    r->bytes.assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + size);
    return static_cast<void*>(r);
  };
  s.save = [](void* r, int, std::vector<std::uint8_t>* bytes) {
    *bytes = static_cast<Record*>(r)->bytes;
    return bytes->empty() ? 33874 : 0;
  };
  return s;
}

// The answer of a Logical result.
std::uint32_t answer(kelDatum* r) { return static_cast<kelLogical*>(r)->value; }

class OleValue : public ::testing::Test {
 protected:
  void SetUp() override {
    kelGetInitializationArray();
    static const kelInterpreterHooks hooks{warning, noLog, nothing, nothing, noSession, noTrap,
                                           noBreak, nullptr, nullptr, nullptr};
    kelSetInterpreterHooks(&hooks);
    kelSetOleStorageService(&kService);
    gWarnings.clear();
    gKilled = 0;
  }
  void TearDown() override {
    kelSetOleInsertDialog(nullptr);
    EXPECT_TRUE(gLive.empty()) << "storage records left";
  }
  // The value takes over a new storage record as an OLE field delivers it.
  static Record* holdStorage(kelDatum* v) {
    auto* r = gLive.emplace_back(new Record);
    std::uint8_t p[kelRec::Size] = {};
    kelRec::setWord(p, kelRec::Type, 11);
    void* data = r;
    std::memcpy(p + kelRec::Data, &data, sizeof data);
    EXPECT_EQ(1, kelSlotOf<int (*)(kelDatum*, std::uint8_t*, int)>(v, kelSlotAssignValueProp)(v, p, 1));
    return r;
  }
  static void* storageOf(kelDatum* v) {
    std::uint8_t p[kelRec::Size];
    kelSlotOf<void (*)(kelDatum*, std::uint8_t*)>(v, kelSlotToValueProp)(v, p);
    EXPECT_EQ(11, kelRec::word(p, kelRec::Type));
    void* r = nullptr;
    std::memcpy(&r, p + kelRec::Data, sizeof r);
    return r;
  }
};

TEST_F(OleValue, StoragesAreTakenOverCopiedAndFreed) {
  Slot o, any;
  kelInitOle(o.v());
  Record* r = holdStorage(o.v());
  EXPECT_TRUE(kelIsPlainAssigned(o.v()));
  EXPECT_EQ(r, storageOf(o.v()));
  // An untyped variable gets an Ole of its own: not of fixed class, with a copy of the storage.
  kelInitAnyType(any.v());
  kelAssign(any.v(), o.v(), 0);
  ASSERT_EQ(kelClassOle, any.v()->classId);
  EXPECT_FALSE(kelIsFixedClass(any.v()));
  auto* copy = static_cast<Record*>(storageOf(any.v()));
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(r, copy);
  EXPECT_EQ(1, copy->copies);
  kelDestroy(any.v());
  EXPECT_EQ(1, gKilled);
  EXPECT_EQ(r, storageOf(o.v()));
  kelSetToBlankValue(o.v());
  EXPECT_EQ(2, gKilled);
  EXPECT_TRUE(kelIsBlank(o.v()));
  kelDestroy(o.v());
}

TEST_F(OleValue, ComparisonsAndObjectlessMethodsAreRefused) {
  Slot a, b, z;
  kelInitOle(a.v());
  kelInitOle(b.v());
  kelInitLogical(z.v());
  holdStorage(a.v());
  holdStorage(b.v());
  kelScriptError err = kelRaised([&] { kelCallBinary(kelSlotOpEqual, a.v(), b.v(), z.v()); });
  EXPECT_EQ(34838, err.messageId);
  EXPECT_EQ(unsigned(kelClassOle), err.classA);
  EXPECT_EQ(unsigned(kelClassOle), err.classB);
  kelDestroy(b.v());
  // A method that needs the object: unassigned 34832, blank 34833.
  Slot u, r;
  kelInitOle(u.v());
  kelInitLogical(r.v());
  EXPECT_EQ(34832, kelRaised([&] { oletest::callProcedure(kelClassOle, 12, {u.v()}, r.v()); }).messageId);
  kelSetToBlankValue(u.v());
  EXPECT_EQ(34833, kelRaised([&] { oletest::callProcedure(kelClassOle, 12, {u.v()}, r.v()); }).messageId);
  // Without a server nothing is linked and no verb runs; a storage service that cannot write
  // the object puts nothing on the clipboard.
  Slot name, verb;
  struct Case {
    int procedure;
    int warning;
  };
  for (Case c : {Case{12, 0}, Case{13, 33073}, Case{2, 33812}, Case{3, 33051}, Case{1, 33068}, Case{8, 33069}}) {
    gWarnings.clear();
    kelAssignLong(r.v(), 1);
    oletest::callProcedure(kelClassOle, c.procedure,
                           {a.v(), oletest::textValue(name, "Picture"), smallInt(verb, 0)}, r.v());
    EXPECT_EQ(kelClassLogical, r.v()->classId);
    EXPECT_EQ(0u, answer(r.v())) << c.procedure;
    EXPECT_EQ(c.warning ? std::vector<int>{c.warning} : std::vector<int>{}, gWarnings) << c.procedure;
    kelDestroy(name.v());
  }
  kelDestroy(u.v());
  kelDestroy(a.v());
}

// Inserts that the desktop cannot carry out, or that the user cancels, keep the old object;
// a value that had none is left without a container.
TEST_F(OleValue, FailedAndCancelledInsertsKeepTheObject) {
  const std::string control = "{5D1A0E31-7C3B-4E52-9A61-0B2C3D4E5F61}";
  RegSetValueA(HKEY_CLASSES_ROOT, "Vandrel.Gauge\\CLSID", REG_SZ, control.c_str(), DWORD(control.size()));
  RegSetValueA(HKEY_CLASSES_ROOT, ("CLSID\\" + control + "\\Control").c_str(), REG_SZ, "", 0);
  Slot o, r, name, link;
  kelInitOle(o.v());
  kelInitLogical(r.v());
  Record* old = holdStorage(o.v());
  oletest::callProcedure(kelClassOle, 10, {o.v(), oletest::textValue(name, "Vandrel.Gauge")}, r.v());
  kelDestroy(name.v());
  oletest::callProcedure(kelClassOle, 10, {o.v(), oletest::textValue(name, "Vandrel.NotRegistered")}, r.v());
  kelDestroy(name.v());
  kelInitLogicalWith(link.v(), 0);
  oletest::callProcedure(kelClassOle, 11, {o.v(), oletest::textValue(name, "/tmp/none.doc"), link.v()}, r.v());
  kelDestroy(name.v());
  oletest::callProcedure(kelClassOle, 9, {o.v()}, r.v());  // no dialog
  kelSetOleInsertDialog([](kelOleCreation*) { return 1; });
  oletest::callProcedure(kelClassOle, 9, {o.v()}, r.v());
  // A class chosen in the dialog: no server makes its object.
  kelSetOleInsertDialog([](kelOleCreation* c) {
    static const CLSID chosen{0x6A0B1C2D, 0x3E4F, 0x4A5B, {0x8C, 0x6D, 0x7E, 0x8F, 0x90, 0xA1, 0xB2, 0xC3}};
    c->source = 3;
    c->what = &chosen;
    return 0;
  });
  oletest::callProcedure(kelClassOle, 9, {o.v()}, r.v());
  EXPECT_EQ((std::vector<int>{33070, 33070, 33070, 33070, 33091, 33070}), gWarnings);
  EXPECT_EQ(0u, answer(r.v()));
  EXPECT_EQ(old, storageOf(o.v()));
  EXPECT_EQ(0, gKilled);
  EXPECT_TRUE(kelIsPlainAssigned(o.v()));
  kelDestroy(o.v());
  EXPECT_EQ(1, gKilled);
}

TEST_F(OleValue, TheContainersDescriptorFollowsThePasteMode) {
  Slot o;
  kelInitOle(o.v());
  IUnknown* c = kelOleContainerOf(o.v());
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(RegisterClipboardFormatA("Embed Source"), kelOleDescriptorFormat(c));
  kelOleSetPasteMode(c, 1);
  EXPECT_EQ(RegisterClipboardFormatA("Link Source"), kelOleDescriptorFormat(c));
  EXPECT_NE(RegisterClipboardFormatA("Embed Source"), RegisterClipboardFormatA("Link Source"));
  kelDestroy(o.v());
}

// A copied object is on the clipboard as its storage's bytes under "Embed Source" only (it is
// no link); the bridge that would load it back is not there, so the paste fails and the value
// keeps its object, and the record read from the clipboard is freed.
TEST_F(OleValue, ACopiedObjectIsOnTheClipboardAsItsStoragesBytes) {
  const kelOleStorageService service = bytesService();
  kelSetOleStorageService(&service);
  Slot o, other, r;
  kelInitOle(o.v());
  kelInitOle(other.v());
  kelInitLogical(r.v());
  Record* stored = holdStorage(o.v());
  const std::vector<std::uint8_t> object{'O', 'B', 0, 'J', 0xFF};
  stored->bytes = object;
  oletest::callProcedure(kelClassOle, 2, {o.v()}, r.v());
  EXPECT_EQ(1u, answer(r.v()));
  const UINT embed = RegisterClipboardFormatA("Embed Source"), link = RegisterClipboardFormatA("Link Source");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(embed);
  ASSERT_NE(nullptr, h);
  const auto* p = static_cast<const std::uint8_t*>(GlobalLock(h));
  // A new object's kind and extent (the service keeps none), then the storage's bytes.
  std::vector<std::uint8_t> expected{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  expected.insert(expected.end(), object.begin(), object.end());
  EXPECT_EQ(expected, std::vector<std::uint8_t>(p, p + GlobalSize(h)));
  GlobalUnlock(h);
  EXPECT_EQ(nullptr, GetClipboardData(link));
  CloseClipboard();
  struct Case {
    int procedure;
    std::uint32_t answer;
  };
  for (Case c : {Case{0, 1}, Case{7, 0}}) {  // canReadFromClipboard, canLinkFromClipboard
    oletest::callProcedure(kelClassOle, c.procedure, {other.v()}, r.v());
    EXPECT_EQ(c.answer, answer(r.v())) << c.procedure;
  }
  Record* kept = holdStorage(other.v());
  gWarnings.clear();
  oletest::callProcedure(kelClassOle, 1, {other.v()}, r.v());
  oletest::callProcedure(kelClassOle, 8, {other.v()}, r.v());
  EXPECT_EQ((std::vector<int>{33068, 33069}), gWarnings);
  EXPECT_EQ(0u, answer(r.v()));
  EXPECT_EQ(kept, storageOf(other.v()));
  EXPECT_EQ(2u, gLive.size()) << "the record read from the clipboard is freed";
  kelDestroy(other.v());
  kelDestroy(o.v());
  kelSetOleStorageService(&kService);
}

// Extents in hundredths of a millimetre keep values beyond 16 bits and their sign.
TEST(OleExtent, SignedThirtyTwoBits) {
  struct Case {
    std::int32_t pixels, ppi, extent;
  };
  for (Case c : {Case{96, 96, 2540}, Case{100, 96, 2646}, Case{2000, 96, 52917}, Case{-1, 96, -25},
                 Case{0, 96, 0}, Case{50, 0, 0}})
    EXPECT_EQ(c.extent, kelOleExtent(c.pixels, c.ppi)) << c.pixels << " at " << c.ppi;
}

}  // namespace olevalue_test
