// Structured storage: compound files on lock bytes written and read back through the compound
// file format, copies between storages, and the OLE 1 stream form of embedded objects.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/compoundfile.h"
#include "vrplat/compoundfile.h"
#include "vrplat/hostpath.h"
#include "vrplat/lebytes.h"
#include "win32/storage.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

const CLSID kClass = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

std::u16string w(const char* s) {
  std::u16string out;
  while (*s) out.push_back(char16_t(static_cast<unsigned char>(*s++)));
  return out;
}
const WCHAR* W(const std::u16string& s) { return reinterpret_cast<const WCHAR*>(s.c_str()); }

HRESULT writeStream(IStorage* s, const char* name, const Bytes& data) {
  IStream* st = nullptr;
  HRESULT hr = s->CreateStream(W(w(name)), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &st);
  if (FAILED(hr)) return hr;
  ULONG n = 0;
  hr = st->Write(data.data(), ULONG(data.size()), &n);
  st->Release();
  return hr;
}
Bytes readStream(IStorage* s, const char* name) {
  IStream* st = nullptr;
  if (FAILED(s->OpenStream(W(w(name)), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &st))) return {};
  STATSTG stat{};
  st->Stat(&stat, STATFLAG_NONAME);
  Bytes out(std::size_t(stat.cbSize));
  ULONG n = 0;
  st->Read(out.data(), ULONG(out.size()), &n);
  st->Release();
  return out;
}
// A storage with a class, a stream, and a sub-storage holding a stream.
IStorage* sample(ILockBytes** bytes) {
  EXPECT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, bytes));
  IStorage* s = nullptr;
  EXPECT_EQ(S_OK, StgCreateDocfileOnILockBytes(*bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s));
  EXPECT_EQ(S_OK, WriteClassStg(s, kClass));
  EXPECT_EQ(S_OK, writeStream(s, "Contents", Bytes{1, 2, 3, 4, 5}));
  IStorage* sub = nullptr;
  EXPECT_EQ(S_OK, s->CreateStorage(W(w("Inner")), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &sub));
  Bytes big(5000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i * 13);
  EXPECT_EQ(S_OK, writeStream(sub, "Big", big));
  sub->Release();
  return s;
}
void expectSample(IStorage* s) {
  CLSID c{};
  EXPECT_EQ(S_OK, ReadClassStg(s, &c));
  EXPECT_TRUE(c == kClass);
  EXPECT_EQ((Bytes{1, 2, 3, 4, 5}), readStream(s, "Contents"));
  IStorage* sub = nullptr;
  ASSERT_EQ(S_OK, s->OpenStorage(W(w("inner")), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub))
      << "names match without case";
  const Bytes big = readStream(sub, "Big");
  ASSERT_EQ(5000u, big.size());
  EXPECT_EQ(std::uint8_t(4999 * 13), big[4999]);
  sub->Release();
}
Bytes contents(ILockBytes* b) {
  STATSTG st{};
  b->Stat(&st, STATFLAG_NONAME);
  Bytes out(std::size_t(st.cbSize));
  ULONG n = 0;
  b->ReadAt(0, out.data(), ULONG(out.size()), &n);
  return out;
}

// An OLE 1 stream over bytes in memory: reads from `in`, writes to `out`.
struct MemoryOle1 {
  OLESTREAM base;
  const Bytes* in = nullptr;
  std::size_t at = 0;
  Bytes out;
};
DWORD memGet(OLESTREAM* s, void* to, DWORD n) {
  auto* m = reinterpret_cast<MemoryOle1*>(s);
  const DWORD k = DWORD(std::min<std::size_t>(n, m->in->size() - m->at));
  std::memcpy(to, m->in->data() + m->at, k);
  m->at += k;
  return k;
}
DWORD memPut(OLESTREAM* s, const void* from, DWORD n) {
  auto* m = reinterpret_cast<MemoryOle1*>(s);
  const auto* p = static_cast<const std::uint8_t*>(from);
  m->out.insert(m->out.end(), p, p + n);
  return n;
}
OLESTREAMVTBL gMemVtbl = {memGet, memPut};

void add32(Bytes& b, std::uint32_t v) { vrplat::le::Append32(b, v); }
void addText(Bytes& b, const char* t) {
  add32(b, std::uint32_t(std::strlen(t) + 1));
  b.insert(b.end(), t, t + std::strlen(t) + 1);
}
// An embedded object in the OLE 1 form with a DIB presentation.
Bytes ole1Object(const char* cls, const Bytes& native) {
  Bytes b;
  add32(b, 0x501);
  add32(b, 2);
  addText(b, cls);
  addText(b, "");
  addText(b, "");
  add32(b, std::uint32_t(native.size()));
  b.insert(b.end(), native.begin(), native.end());
  add32(b, 0x501);
  add32(b, 5);
  addText(b, "DIB");
  add32(b, 2540);
  add32(b, std::uint32_t(-2540));
  add32(b, 6);
  for (int i = 0; i < 6; ++i) b.push_back(std::uint8_t(i));
  return b;
}
IStorage* emptyStorage(ILockBytes** bytes) {
  EXPECT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, bytes));
  IStorage* s = nullptr;
  EXPECT_EQ(S_OK, StgCreateDocfileOnILockBytes(*bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s));
  return s;
}
}  // namespace

TEST(Storage, ACompoundFileOnLockBytesReadsBackAndCopies) {
  ILockBytes* bytes = nullptr;
  IStorage* s = sample(&bytes);
  ASSERT_EQ(S_OK, s->Commit(0));
  const Bytes file = contents(bytes);
  ASSERT_GE(file.size(), 512u);
  EXPECT_EQ(0xD0, file[0]);
  EXPECT_EQ(S_OK, StgIsStorageILockBytes(bytes));
  IStorage* again = nullptr;
  ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &again));
  expectSample(again);
  // A full copy into another storage holds the same.
  ILockBytes* other = nullptr;
  IStorage* copy = emptyStorage(&other);
  ASSERT_EQ(S_OK, again->CopyTo(0, nullptr, nullptr, copy));
  expectSample(copy);
  EXPECT_EQ(STG_E_INVALIDFUNCTION, again->CopyTo(1, &IID_IStream, nullptr, copy)) << "no exclusions";
  // Names longer than 31 characters are refused; an existing name needs STGM_CREATE.
  IStream* st = nullptr;
  EXPECT_EQ(STG_E_INVALIDNAME,
            copy->CreateStream(W(w("abcdefghijklmnopqrstuvwxyz123456")), STGM_CREATE | STGM_READWRITE, 0, 0, &st));
  EXPECT_EQ(STG_E_FILEALREADYEXISTS, copy->CreateStream(W(w("Contents")), STGM_READWRITE, 0, 0, &st));
  copy->Release();
  other->Release();
  again->Release();
  s->Release();
  bytes->Release();
}

TEST(Storage, BytesThatAreNoCompoundFileDoNotOpen) {
  HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, 600);
  std::memset(GlobalLock(m), 0x41, 600);
  GlobalUnlock(m);
  ILockBytes* bytes = nullptr;
  ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(m, TRUE, &bytes));
  IStorage* s = nullptr;
  EXPECT_EQ(STG_E_INVALIDHEADER, StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ, nullptr, 0, &s));
  EXPECT_EQ(nullptr, s);
  EXPECT_EQ(S_FALSE, StgIsStorageILockBytes(bytes));
  bytes->Release();
}

// An embedded object whose native data is a compound file becomes that storage; the reader takes
// exactly the object and its presentation; the storage written as an OLE 1 object reads back
// the same.
TEST(Storage, Ole1ObjectsConvertToAndFromStorages) {
  ILockBytes* sb = nullptr;
  IStorage* s = sample(&sb);
  s->Commit(0);
  const Bytes compound = contents(sb);
  Bytes stream = ole1Object("Paint.Picture", compound);
  const std::size_t objectSize = stream.size();
  stream.push_back(0xEE);  // what follows the object stays unread
  MemoryOle1 in{{&gMemVtbl}, &stream};
  ILockBytes* tb = nullptr;
  IStorage* t = emptyStorage(&tb);
  ASSERT_EQ(S_OK, OleConvertOLESTREAMToIStorage(&in.base, t, nullptr));
  EXPECT_EQ(objectSize, in.at);
  expectSample(t);
  MemoryOle1 out{{&gMemVtbl}};
  ASSERT_EQ(S_OK, OleConvertIStorageToOLESTREAM(t, &out.base));
  MemoryOle1 back{{&gMemVtbl}, &out.out};
  ILockBytes* ub = nullptr;
  IStorage* u = emptyStorage(&ub);
  ASSERT_EQ(S_OK, OleConvertOLESTREAMToIStorage(&back.base, u, nullptr));
  EXPECT_EQ(out.out.size(), back.at);
  expectSample(u);
  for (IUnknown* x : std::initializer_list<IUnknown*>{u, ub, t, tb, s, sb}) x->Release();
}

TEST(Storage, Ole1ObjectsWithOtherNativeDataAndDamagedStreams) {
  // Native data that is no compound file is kept, with its size, in "\1Ole10Native".
  const Bytes native = {9, 8, 7};
  const Bytes stream = ole1Object("Package", native);
  MemoryOle1 in{{&gMemVtbl}, &stream};
  ILockBytes* b = nullptr;
  IStorage* s = emptyStorage(&b);
  ASSERT_EQ(S_OK, OleConvertOLESTREAMToIStorage(&in.base, s, nullptr));
  EXPECT_EQ((Bytes{3, 0, 0, 0, 9, 8, 7}), readStream(s, "\x01Ole10Native"));
  // Its picture is its presentation stream: CF_DIB, the content aspect, the sizes, the bytes.
  const Bytes pres = readStream(s, "\x02OlePres000");
  ASSERT_EQ(40u + 6u, pres.size());
  EXPECT_EQ(8u, vrplat::le::Get32(pres.data() + 4));
  EXPECT_EQ(1u, vrplat::le::Get32(pres.data() + 12));
  EXPECT_EQ(2540, std::int32_t(vrplat::le::Get32(pres.data() + 28)));
  EXPECT_EQ(-2540, std::int32_t(vrplat::le::Get32(pres.data() + 32)));
  EXPECT_EQ(6u, vrplat::le::Get32(pres.data() + 36));
  MemoryOle1 out{{&gMemVtbl}};
  ASSERT_EQ(S_OK, OleConvertIStorageToOLESTREAM(s, &out.base));
  // Written without a class (none registered here) and without a presentation.
  const std::size_t nativeAt = 4 + 4 + 5 + 5 + 5;
  ASSERT_GE(out.out.size(), nativeAt + 4 + 3);
  EXPECT_EQ(3u, vrplat::le::Get32(out.out.data() + nativeAt));
  EXPECT_EQ(0, std::memcmp(out.out.data() + nativeAt + 4, native.data(), 3));
  s->Release();
  b->Release();
  // A stream that ends inside the object, and one of another format.
  struct Case {
    Bytes bytes;
    HRESULT expected;
  } cases[] = {
      {Bytes(stream.begin(), stream.end() - 3), CONVERT10_E_OLESTREAM_GET},
      {Bytes(stream.begin(), stream.begin() + 30), CONVERT10_E_OLESTREAM_GET},
      {Bytes{1, 5, 0, 0, 9, 0, 0, 0}, CONVERT10_E_OLESTREAM_FMT},
  };
  for (const Case& c : cases) {
    MemoryOle1 m{{&gMemVtbl}, &c.bytes};
    IStorage* t = emptyStorage(&b);
    EXPECT_EQ(c.expected, OleConvertOLESTREAMToIStorage(&m.base, t, nullptr)) << c.bytes.size();
    t->Release();
    b->Release();
  }
}

namespace {
// Opens a storage on a copy of the bytes, in memory and as a file; the answers of both.
std::pair<HRESULT, HRESULT> openBoth(const Bytes& file, IStorage** kept = nullptr) {
  HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, file.size());
  std::memcpy(GlobalLock(m), file.data(), file.size());
  GlobalUnlock(m);
  ILockBytes* bytes = nullptr;
  EXPECT_EQ(S_OK, CreateILockBytesOnHGlobal(m, TRUE, &bytes));
  IStorage* s = nullptr;
  const HRESULT inMemory = StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ, nullptr, 0, &s);
  if (s && kept)
    *kept = s;
  else if (s)
    s->Release();
  bytes->Release();
  const std::string host = vrplat::VandrelHome() + "/nested.stg";
  FILE* f = std::fopen(host.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  IStorage* t = nullptr;
  const HRESULT onFile = StgOpenStorage(W(w(vrplat::DosPathOf(host).c_str())), nullptr, STGM_READ, nullptr, 0, &t);
  if (t) t->Release();
  std::remove(host.c_str());
  return {inMemory, onFile};
}
}  // namespace

// The directory is looked over before it is walked: storages nested a few deep open, in memory
// and as a file, with their stream; 40 000 nested, or more entries than a directory may hold,
// are refused as damaged files, nothing walked.
TEST(Storage, DirectoriesPastTheirBoundsAreRefusedBeforeTheyAreWalked) {
  IStorage* s = nullptr;
  EXPECT_EQ(std::make_pair(S_OK, S_OK), openBoth(testsupport::NestedCompoundFile(3, "Data", "inside"), &s));
  ASSERT_NE(nullptr, s);
  for (const char* name : {"S1", "S2", "S3"}) {
    IStorage* inner = nullptr;
    ASSERT_EQ(S_OK, s->OpenStorage(W(w(name)), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &inner));
    s->Release();
    s = inner;
  }
  Bytes data = readStream(s, "Data");
  data.resize(6);
  EXPECT_EQ((Bytes{'i', 'n', 's', 'i', 'd', 'e'}), data);
  s->Release();

  EXPECT_EQ(std::make_pair(S_OK, S_OK), openBoth(testsupport::NestedCompoundFile(vrplat::kCompoundMaxNesting)));
  for (const std::size_t deep : {std::size_t(vrplat::kCompoundMaxNesting + 1), std::size_t(40000),
                                 vrplat::kCompoundMaxEntries + 10})
    EXPECT_EQ(std::make_pair(STG_E_INVALIDHEADER, STG_E_INVALIDHEADER), openBoth(testsupport::NestedCompoundFile(deep)))
        << deep;
}

// A directory whose chain comes back to its own first sector runs on without end: it is refused
// as past the bounds whatever the file's size.
TEST(Storage, ADirectoryChainThatLoopsIsPastTheBounds) {
  ILockBytes* bytes = nullptr;
  IStorage* s = sample(&bytes);
  ASSERT_EQ(S_OK, s->Commit(0));
  s->Release();
  Bytes file = contents(bytes);
  bytes->Release();
  bool past = true;
  ASSERT_TRUE(vrplat::CompoundDirectoryFits(file.data(), file.size(), &past));
  EXPECT_FALSE(past);
  const std::size_t sector = std::size_t(1) << vrplat::le::Get16(file.data() + 0x1E);
  const std::uint32_t first = vrplat::le::Get32(file.data() + 0x30);
  const std::uint32_t tableSector = vrplat::le::Get32(file.data() + 0x4C + (first / (sector / 4)) * 4);
  const std::size_t link = (std::size_t(tableSector) + 1) * sector + (first % (sector / 4)) * 4;
  ASSERT_LE(link + 4, file.size());
  for (const std::size_t extra : {std::size_t(0), std::size_t(4) << 20}) {
    Bytes looped = file;
    looped.resize(file.size() + extra);
    vrplat::le::Put32(looped.data() + link, first);
    EXPECT_FALSE(vrplat::CompoundDirectoryFits(looped.data(), looped.size(), &past)) << extra;
    EXPECT_TRUE(past) << extra;
  }
}

// The compound-file library writes a storage's elements one after another in the directory's
// links: a storage of 5000 streams, written so, reads back within the bounds.
TEST(Storage, AStorageOfManyStreamsReadsBack) {
  ILockBytes* bytes = nullptr;
  IStorage* root = emptyStorage(&bytes);
  for (int k = 0; k < 5000; ++k) ASSERT_EQ(S_OK, writeStream(root, ("s" + std::to_string(k)).c_str(), Bytes{1}));
  ASSERT_EQ(S_OK, root->Commit(0));
  IStorage* again = nullptr;
  ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ, nullptr, 0, &again));
  EXPECT_EQ(Bytes{1}, readStream(again, "s4999"));
  again->Release();
  root->Release();
  bytes->Release();
}

// An OLE 1 object whose native data is a compound file nested 40 000 deep is refused as of
// another format, the storage it was to fill left as it was; one of its bound converts.
TEST(Storage, Ole1ObjectsOfADeepCompoundFileAreRefused) {
  for (const std::size_t deep : {std::size_t(40000), std::size_t(4)}) {
    const Bytes stream = ole1Object("Paint.Picture", testsupport::NestedCompoundFile(deep));
    MemoryOle1 in{{&gMemVtbl}, &stream};
    ILockBytes* b = nullptr;
    IStorage* t = emptyStorage(&b);
    ASSERT_EQ(S_OK, writeStream(t, "Kept", Bytes{1}));
    const HRESULT hr = OleConvertOLESTREAMToIStorage(&in.base, t, nullptr);
    IStorage* first = nullptr;
    const HRESULT opened = t->OpenStorage(W(w("S1")), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &first);
    if (first) first->Release();
    if (deep == 4) {
      EXPECT_EQ(S_OK, hr);
      EXPECT_EQ(S_OK, opened) << "the object's storages";
    } else {
      EXPECT_EQ(CONVERT10_E_OLESTREAM_FMT, hr);
      EXPECT_NE(S_OK, opened);
      EXPECT_TRUE(readStream(t, "\x01Ole10Native").empty());
    }
    EXPECT_EQ(Bytes{1}, readStream(t, "Kept"));
    t->Release();
    b->Release();
  }
}

// A tree that a program nests far deeper than a file may is walked, copied and freed without
// the stack growing with it, and is not written as a compound file.
TEST(Storage, ADeepTreeMadeInMemoryIsCopiedAndFreedButNotWritten) {
  ILockBytes* bytes = nullptr;
  IStorage* root = emptyStorage(&bytes);
  IStorage* at = root;
  at->AddRef();
  for (int k = 0; k < 40000; ++k) {
    IStorage* inner = nullptr;
    ASSERT_EQ(S_OK, at->CreateStorage(W(w("S")), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &inner));
    at->Release();
    at = inner;
  }
  ASSERT_EQ(S_OK, writeStream(at, "Bottom", Bytes{7}));
  at->Release();
  ILockBytes* other = nullptr;
  IStorage* copy = emptyStorage(&other);
  ASSERT_EQ(S_OK, root->CopyTo(0, nullptr, nullptr, copy));
  EXPECT_NE(S_OK, root->Commit(0)) << "deeper than a file is read";
  copy->Release();
  other->Release();
  root->Release();
  bytes->Release();
}
