// OLE storage records: their form in document streams and in dBASE OLE fields, written and read
// back, an object read from elsewhere written back as it came, copies, and malformed headers.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "objsvc/ole2store.h"
#include "objsvc/props.h"
#include "vrplat/lebytes.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

Bytes intoMemory(const std::function<void(BIOSTRUCT*)>& writer) {
  BIOMEMSOURCE src{nullptr};
  BIOSTRUCT* s = nullptr;
  EXPECT_EQ(0, bioOpen(7, &src, &s, BIO_WRITE | BIO_SRC_MEMORY));
  writer(s);
  const LONG size = bioGetPosition(s);
  HGLOBAL memory = nullptr;
  bioClose(s, &memory);
  Bytes out(std::size_t(size > 0 ? size : 0));
  if (memory && size > 0) std::memcpy(out.data(), GlobalLock(memory), out.size()), GlobalUnlock(memory);
  if (memory) GlobalFree(memory);
  return out;
}
template <class R>
R fromMemory(const Bytes& bytes, const std::function<R(BIOSTRUCT*)>& reader) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
  if (!bytes.empty()) std::memcpy(GlobalLock(memory), bytes.data(), bytes.size()), GlobalUnlock(memory);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* s = nullptr;
  EXPECT_EQ(0, bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY));
  s->sourceSize = LONG(bytes.size());
  R answer = reader(s);
  bioClose(s, nullptr);
  GlobalFree(memory);
  return answer;
}
OLE2STORAGE* load(const Bytes& b) { return fromMemory<OLE2STORAGE*>(b, [](BIOSTRUCT* s) { return LoadOLE2(s); }); }
OLE2STORAGE* loadDbase(const Bytes& b) {
  return fromMemory<OLE2STORAGE*>(b, [](BIOSTRUCT* s) { return LoadDbaseOLE(s); });
}
Bytes save(OLE2STORAGE* r) {
  return intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(1, SaveOLE2(r, s)); });
}
Bytes saveDbase(OLE2STORAGE* r) {
  return intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(1, SaveDbaseOLE(r, s)); });
}
// A new record whose storage holds one stream.
OLE2STORAGE* made() {
  OLE2STORAGE* r = CreateOLE2Storage();
  EXPECT_TRUE(r && r->storage);
  IStream* st = nullptr;
  const char16_t name[] = u"Contents";
  EXPECT_EQ(S_OK, r->storage->CreateStream(reinterpret_cast<const WCHAR*>(name), STGM_CREATE | STGM_READWRITE, 0, 0, &st));
  st->Write("abc", 3, nullptr);
  st->Release();
  return r;
}
// An embedded object from elsewhere, in the OLE 1 form, with a picture as its presentation.
Bytes foreignObject() {
  Bytes b;
  using vrplat::le::Append32;
  auto text = [&](const char* t) {
    Append32(b, std::uint32_t(std::strlen(t) + 1));
    b.insert(b.end(), t, t + std::strlen(t) + 1);
  };
  Append32(b, 0x501);
  Append32(b, 2);
  text("Gauge.Control.2");
  text("");
  text("");
  Append32(b, 5);
  for (int i = 0; i < 5; ++i) b.push_back(std::uint8_t(0x30 + i));
  Append32(b, 0x501);
  Append32(b, 5);
  text("DIB");
  Append32(b, 2540);
  Append32(b, std::uint32_t(-2540));
  Append32(b, 3);
  b.insert(b.end(), {7, 7, 7});
  return b;
}
}  // namespace

// A stream that refuses writes: the save says so.
TEST(Ole2Store, AFailedWriteFailsTheSave) {
  OLE2STORAGE* r = made();
  const int saved = fromMemory<int>(Bytes(4, 0), [&](BIOSTRUCT* s) { return SaveOLE2(r, s); });
  EXPECT_EQ(0, saved) << "a stream opened for reading takes no writes";
  EXPECT_EQ(0, fromMemory<int>(Bytes(4, 0), [&](BIOSTRUCT* s) { return SaveDbaseOLE(r, s); }));
  KillOLE2(r);
}

TEST(Ole2Store, NoObjectIsTwoZeroBytes) {
  EXPECT_EQ((Bytes{0, 0}), save(nullptr));
  OLE2STORAGE empty{};
  EXPECT_EQ((Bytes{0, 0}), save(&empty)) << "a record without storage";
  EXPECT_EQ(nullptr, load(Bytes{0, 0}));
  EXPECT_EQ(nullptr, load(Bytes{1, 0, 'V'})) << "a header cut short";
}

TEST(Ole2Store, AStorageSavedReadsBackAndSavesTheSameBytes) {
  OLE2STORAGE* r = made();
  const Bytes first = save(r);
  ASSERT_GT(first.size(), 2u + 240u);
  EXPECT_EQ(0, std::memcmp(first.data() + 2, "Vandrel Document", 17));
  EXPECT_EQ(0, std::memcmp(first.data() + 82, "VndlOle", 8));
  OLE2STORAGE* back = load(first);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(2u, back->kind);
  EXPECT_EQ(0, back->extentX);
  EXPECT_EQ(0, back->extentY);
  EXPECT_EQ(nullptr, back->className);
  EXPECT_EQ(first, save(back));
  OLE2STORAGE* copy = CloneOLE2(back);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(first, save(copy));
  OLE2STORAGE none{};
  EXPECT_EQ(nullptr, CloneOLE2(&none));
  EXPECT_EQ(nullptr, CloneOLE2(nullptr));
  for (OLE2STORAGE* x : {r, back, copy}) KillOLE2(x);
}

// An object whose server is not here keeps its OLE 1 form: what follows it in the stream is
// not read, and it is written back byte for byte.
TEST(Ole2Store, AnObjectFromElsewhereIsWrittenBackAsItCame) {
  Bytes stream = {1, 0};
  stream.resize(2 + 240, 0);
  const Bytes object = foreignObject();
  stream.insert(stream.end(), object.begin(), object.end());
  const std::size_t end = stream.size();
  stream.insert(stream.end(), {0xAA, 0xBB});
  LONG after = -1;
  OLE2STORAGE* r = fromMemory<OLE2STORAGE*>(stream, [&](BIOSTRUCT* s) {
    OLE2STORAGE* got = LoadOLE2(s);
    after = bioGetPosition(s);
    return got;
  });
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(LONG(end), after);
  const Bytes again = save(r);
  ASSERT_EQ(end, again.size());
  EXPECT_TRUE(std::equal(object.begin(), object.end(), again.begin() + 242));
  KillOLE2(r);
}

TEST(Ole2Store, DbaseOleFieldsKeepTheirHeader) {
  OLE2STORAGE* r = made();
  const Bytes field = saveDbase(r);
  // A class without a program id is written as "Unknown": 20 + 9 + 8 = 37.
  ASSERT_GT(field.size(), 37u + 4u);
  EXPECT_EQ(0x1C15, vrplat::le::Get16(field.data()));
  EXPECT_EQ(37, vrplat::le::Get16(field.data() + 2));
  EXPECT_EQ(0, std::memcmp(field.data() + 20, "dBASEObj", 9));
  EXPECT_EQ(0, std::memcmp(field.data() + 29, "Unknown", 8));
  EXPECT_EQ(0xFE05AD00u, vrplat::le::Get32(field.data() + field.size() - 4));
  OLE2STORAGE* back = loadDbase(field);
  ASSERT_NE(nullptr, back);
  EXPECT_STREQ("Unknown", back->className);
  EXPECT_EQ(2u, back->kind);
  EXPECT_EQ(field, saveDbase(back));
  // A header length wrong by one either way, or another tag, reads nothing.
  for (int delta : {-1, 1}) {
    Bytes bad = field;
    vrplat::le::Put16(bad.data() + 2, std::uint16_t(37 + delta));
    EXPECT_EQ(nullptr, loadDbase(bad)) << delta;
  }
  Bytes tag = field;
  tag[0] ^= 1;
  EXPECT_EQ(nullptr, loadDbase(tag));
  // The end mark must follow the object where it ends.
  Bytes mark = field;
  mark.back() ^= 1;
  EXPECT_EQ(nullptr, loadDbase(mark));
  EXPECT_EQ(nullptr, loadDbase(Bytes(field.begin(), field.end() - 2)));
  OLE2STORAGE none{};
  EXPECT_EQ(Bytes{}, intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, SaveDbaseOLE(&none, s)); }));
  KillOLE2(r);
  KillOLE2(back);
  EXPECT_EQ(0, CanPasteOLE2(nullptr, 0, nullptr, nullptr)) << "no site";
}

// An OLE field's object copied through Ole values, the second loaded into a site by a method,
// is written into the other field byte for byte.
TEST(Ole2Store, AnOleFieldCopiedThroughOleValuesKeepsItsBytes) {
  kelGetInitializationArray();
  Bytes stream = {1, 0};
  stream.resize(2 + 240, 0);
  const Bytes object = foreignObject();
  stream.insert(stream.end(), object.begin(), object.end());
  OLE2STORAGE* field = load(stream);
  ASSERT_NE(nullptr, field);
  const Bytes written = save(field);  // what the first table's field holds
  alignas(8) unsigned char first[64], second[64], answer[64];
  kelInitOle(reinterpret_cast<kelDatum*>(first));
  kelInitOle(reinterpret_cast<kelDatum*>(second));
  kelInitLogical(reinterpret_cast<kelDatum*>(answer));
  auto* a = reinterpret_cast<kelDatum*>(first);
  auto* b = reinterpret_cast<kelDatum*>(second);
  using Store = int (*)(kelDatum*, std::uint8_t*, int);
  using Fill = void (*)(kelDatum*, ValueProp*);
  ValueProp vp{};
  vp.type = 11;
  VPset(&vp, field);
  ASSERT_EQ(1, kelSlotOf<Store>(a, kelSlotAssignValueProp)(a, reinterpret_cast<std::uint8_t*>(&vp), 1));  // the value takes it over
  ASSERT_EQ(1, kelAssign(b, a, 0));
  kelRoutine isLinked = kelProcedureRoutine(std::uint16_t(kelClassOle * 256 + 12));
  ASSERT_NE(nullptr, isLinked);
  kelDatum* args[] = {b};
  isLinked(1, args, reinterpret_cast<kelDatum*>(answer));
  ValueProp out{};
  kelSlotOf<Fill>(b, kelSlotToValueProp)(b, &out);
  ASSERT_EQ(11u, out.type);
  auto* copy = VPget<OLE2STORAGE*>(&out);
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(field, copy);
  EXPECT_EQ(written, save(copy));
  EXPECT_TRUE(std::equal(object.begin(), object.end(), written.begin() + 242));
  kelDestroy(a);
  kelDestroy(b);
}
