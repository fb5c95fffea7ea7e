// OLE values of table fields: the OLE BLOB's header checked against the BLOB's size, and an
// object written as an OLE BLOB read back and written again unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "docfixture.h"
#include "layoutrt/data.h"
#include "objsvc/ole2store.h"
#include "vrplat/lebytes.h"

namespace {
using docfile_test::Bytes;

class OleBlobs : public docfile_test::DocFileBase {
 protected:
  // What OLE2readBlob makes of the bytes as a BLOB of `size` bytes (their own size by default).
  static int readBlob(const Bytes& bytes, OLE2STORAGE** out, std::int32_t size = -1) {
    return fromMemory(bytes, [&](BIOSTRUCT* s, bool*) {
      return OLE2readBlob(s, size < 0 ? std::int32_t(bytes.size()) : size, out);
    });
  }
};

OLE2STORAGE* madeObject() {
  OLE2STORAGE* r = CreateOLE2Storage();
  IStream* st = nullptr;
  const char16_t name[] = u"Contents";
  EXPECT_EQ(S_OK, r->storage->CreateStream(reinterpret_cast<const WCHAR*>(name), STGM_CREATE | STGM_READWRITE, 0, 0, &st));
  st->Write("object", 6, nullptr);
  st->Release();
  return r;
}
// The header of entries (type, length) before the storage's bytes.
Bytes withHeader(std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> entries, const Bytes& storage) {
  Bytes b;
  vrplat::le::Append16(b, std::uint16_t(entries.size()));
  for (const auto& [type, length] : entries) {
    vrplat::le::Append16(b, type);
    vrplat::le::Append32(b, length);
  }
  b.insert(b.end(), storage.begin(), storage.end());
  return b;
}
}  // namespace

TEST_F(OleBlobs, AnObjectWrittenReadsBackAndWritesTheSameBytes) {
  OLE2STORAGE* object = madeObject();
  const Bytes blob = intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, OLE2writeBlob(object, s)); });
  ASSERT_GT(blob.size(), 8u + 242u);
  EXPECT_EQ(1, vrplat::le::Get16(blob.data()));
  EXPECT_EQ(0x0200, vrplat::le::Get16(blob.data() + 2));
  EXPECT_EQ(blob.size() - 8, vrplat::le::Get32(blob.data() + 4)) << "the length patched in";
  OLE2STORAGE* back = nullptr;
  ASSERT_EQ(0, readBlob(blob, &back));
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(blob, intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, OLE2writeBlob(back, s)); }));
  EXPECT_EQ(Bytes{}, intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, OLE2writeBlob(nullptr, s)); })) << "no object, nothing";
  KillOLE2(back);
  KillOLE2(object);
}

TEST_F(OleBlobs, TheHeaderIsCheckedAgainstTheBlobsSize) {
  OLE2STORAGE* object = madeObject();
  const Bytes storage = intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(1, SaveOLE2(object, s)); });
  KillOLE2(object);
  const std::uint32_t n = std::uint32_t(storage.size());
  struct Case {
    const char* what;
    Bytes bytes;
    std::int32_t size;
    int expected;
  } cases[] = {
      {"one entry", withHeader({{0x0200, n}}, storage), -1, 0},
      {"two entries, the second of any type", withHeader({{0x0200, n}, {0x0777, 0}}, storage), -1, 0},
      {"a BLOB one byte short of its lengths", withHeader({{0x0200, n}}, storage), std::int32_t(8 + n - 1), kFDMBadBlobHeader},
      {"lengths one byte short of the BLOB", withHeader({{0x0200, n - 1}}, storage), -1, kFDMBadBlobHeader},
      {"a graphic entry", withHeader({{0x0100, n}}, storage), -1, kFDMBadBlobHeader},
      {"no entries", withHeader({}, storage), -1, kFDMBadBlobHeader},
      {"three entries", withHeader({{0x0200, n}, {0x0200, 0}, {0x0200, 0}}, storage), -1, kFDMBadBlobHeader},
      {"one byte", Bytes{1}, -1, kFDMBadBlobHeader},
  };
  for (const Case& c : cases) {
    OLE2STORAGE* got = nullptr;
    EXPECT_EQ(c.expected, readBlob(c.bytes, &got, c.size)) << c.what;
    EXPECT_EQ(c.expected == 0, got != nullptr) << c.what;
    KillOLE2(got);
  }
  OLE2STORAGE* none = reinterpret_cast<OLE2STORAGE*>(1);
  EXPECT_EQ(0, OLE2readBlob(nullptr, 0, &none));
  EXPECT_EQ(nullptr, none);
}
