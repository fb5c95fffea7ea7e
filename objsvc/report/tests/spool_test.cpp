// The report run's value spool: its storage in memory and on file, and the records of summary
// values (reservations, values in place and through offsets, blanks, contexts) byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "coresvc/pathutil.h"
#include "objsvc/props.h"
#include "objsvc/reportvalue.h"
#include "objsvc/reportdata.h"
#include "testsupport/hostfiles.h"
#include "vrplat/hostpath.h"

namespace spool_test {

using objsvc::SpoolSlot;
using objsvc::ValueSpool;
using Bytes = std::vector<std::uint8_t>;

// A spool whose file is made in a folder of the test's own.
class Spool : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    host = vrtest::MakeScratchFolder("vrspool");
    ASSERT_FALSE(host.empty());
    UniquePath(vrplat::DosPathOf(host).c_str());
    ASSERT_EQ(0, spool.open(GetParam()));
  }
  void TearDown() override {
    spool.close();
    FreeUniquePath();
    vrtest::RemoveScratchFolder(host);
  }
  // The bytes from an offset to the write position.
  Bytes bytes(std::uint32_t from = 0) {
    const std::uint32_t keep = spool.readPosition(), end = spool.writePosition();
    Bytes out(end - from);
    EXPECT_EQ(0, spool.setReadPosition(from));
    EXPECT_EQ(0, spool.read(out.data(), int(out.size())));
    spool.setReadPosition(keep);
    return out;
  }
  std::string host;
  ValueSpool spool;
};

Bytes words(std::initializer_list<std::uint32_t> ws) {
  Bytes out;
  for (std::uint32_t w : ws)
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(w >> (8 * i)));
  return out;
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::unique_ptr<RPValue> longValue(std::int32_t v) {
  struct Lit : RPReadable {
    std::int32_t v;
    bool isBlank() const override { return false; }
    std::int16_t asShort() const override { return std::int16_t(v); }
    std::int32_t asLong() const override { return v; }
    std::uint32_t asUnsigned() const override { return std::uint32_t(v); }
    double asNumber() const override { return v; }
    double asWide() const override { return v; }
    const char* asText() const override { return nullptr; }
    const ValueProp* asValueProp() const override { return nullptr; }
  } lit;
  lit.v = v;
  std::unique_ptr<RPValue> out(RPNewValue(kRPLongInt, 0));
  out->assign(lit);
  return out;
}
// A source that reads as nothing in every width; the sources below give the one read they hold.
struct ReadsNothing : RPReadable {
  bool isBlank() const override { return false; }
  std::int16_t asShort() const override { return 0; }
  std::int32_t asLong() const override { return 0; }
  std::uint32_t asUnsigned() const override { return 0; }
  double asNumber() const override { return 0; }
  double asWide() const override { return 0; }
  const char* asText() const override { return nullptr; }
};
std::unique_ptr<RPValue> textValue(const char* t) {
  struct Lit : ReadsNothing {
    const char* t;
    const char* asText() const override { return t; }
  } lit;
  lit.t = t;
  std::unique_ptr<RPValue> out(RPNewValue(kRPText, 0));
  out->assign(lit);
  return out;
}

// Reads and writes: to the write position and not one byte past it, seeks, fillers, value
// properties with their text; the file is the user's alone and goes with the spool.
TEST_P(Spool, StorageReadsWritesAndSeeks) {
  struct stat st;
  std::string file;
  ASSERT_TRUE(vrplat::HostPathOf(spool.fileName().c_str(), file));
  ASSERT_EQ(0, stat(file.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  EXPECT_NE(std::string::npos, spool.fileName().find("__R"));
  EXPECT_EQ(GetParam(), spool.fileMode());

  const Bytes ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(0, spool.write(ten.data(), 10));
  EXPECT_EQ(10u, spool.writePosition());
  Bytes back(11);
  ASSERT_EQ(0, spool.read(back.data(), 10)) << "reading up to the write position works";
  EXPECT_EQ(ten, Bytes(back.begin(), back.begin() + 10));
  ASSERT_EQ(0, spool.setReadPosition(0));
  EXPECT_EQ(33026, spool.read(back.data(), 11)) << "one byte more does not";
  EXPECT_EQ(0u, spool.readPosition());

  // Seeking the write position to the end goes to the end of what was written.
  ASSERT_EQ(0, spool.setWritePosition(2));
  ASSERT_EQ(0, spool.seekWrite(0, 2));
  EXPECT_EQ(10u, spool.writePosition());
  EXPECT_EQ(0, spool.seekRead(3, 1));
  EXPECT_EQ(3u, spool.readPosition());
  EXPECT_EQ(33026, spool.setReadPosition(-1));
  EXPECT_EQ(33026, spool.seekWrite(-11, 1));
  EXPECT_EQ(10u, spool.writePosition());
  EXPECT_EQ(33026, spool.writeFiller(0xAA, 0));
  ASSERT_EQ(0, spool.writeFiller(0xAA, 3));
  EXPECT_EQ(ten + Bytes({0xAA, 0xAA, 0xAA}), bytes());

  // A value property goes with its text and comes back owning a copy.
  ValueProp v;
  NewValueProp(&v);
  v.type = kVTText;
  VPset(&v, const_cast<char*>("Smith & Sons"));
  std::uint32_t size = 0;
  const std::uint32_t at = spool.writePosition();
  ASSERT_EQ(0, spool.writeValueProp(&v, &size));
  EXPECT_EQ(at + size, spool.writePosition());
  ValueProp r;
  NewValueProp(&r);
  ASSERT_EQ(0, spool.setReadPosition(at));
  ASSERT_EQ(0, spool.readValueProp(&r));
  EXPECT_STREQ("Smith & Sons", VPtext(&r));
  EXPECT_EQ(at + size, spool.readPosition());
  FreeValueProp(&r);

  // Past the first buffer the spool grows.
  const Bytes big(40000, 0x5C);
  ASSERT_EQ(0, spool.write(big.data(), int(big.size())));
  Bytes tail(big.size());
  ASSERT_EQ(0, spool.setReadPosition(at + size));
  ASSERT_EQ(0, spool.read(tail.data(), int(tail.size())));
  EXPECT_EQ(big, tail);

  spool.close();
  EXPECT_NE(0, stat(file.c_str(), &st)) << "the file goes with the spool";
  EXPECT_EQ(33026, spool.write(ten.data(), 1));
}

// A group total reserved at the group's start: its reservation is not found, its finish is;
// another group's context is not; a blank is state 3; a text goes through an offset to a
// complete record at the end; a header reservation ends as an offset too.
TEST_P(Spool, RecordsReserveFinishAndLookup) {
  SpoolSlot total;
  total.key = 7;
  total.contextKind = objsvc::kCtxGroup;
  total.context = words({1});
  total.valueType = kRPLongInt;
  ASSERT_EQ(0, spool.reserve(total, 0, 4));
  EXPECT_EQ(words({7, 1, 4, 2, 4}) + words({1}) + words({0}), bytes()) << "header, context, zeroed value";
  EXPECT_EQ(0, spool.lookup(0, total, nullptr)) << "a reservation is not found";
  ASSERT_EQ(0, spool.reserve(total, 0, 4));
  EXPECT_EQ(28u, spool.writePosition()) << "a held reservation is not made twice";
  ASSERT_EQ(0, spool.finish(total, 0, longValue(42).get()));
  EXPECT_EQ(words({7, 1, 4, 0, 4}) + words({1}) + words({42}), bytes()) << "the value in place";
  EXPECT_EQ(0u, total.flags);
  ValueSpool::Found f;
  ASSERT_EQ(1, spool.lookup(0, total, &f));
  EXPECT_FALSE(f.blank);
  EXPECT_EQ(words({42}), f.value);

  // The next group: not found until it is finished, here blank.
  SpoolSlot second = total;
  second.context = words({2});
  EXPECT_EQ(0, spool.lookup(0, second, nullptr));
  ASSERT_EQ(0, spool.reserve(second, 0, 4));
  ASSERT_EQ(0, spool.finish(second, 0, nullptr));
  EXPECT_EQ(words({7, 1, 4, 3, 4}) + words({2}) + words({0}), bytes(28));
  ASSERT_EQ(1, spool.lookup(0, second, &f));
  EXPECT_TRUE(f.blank) << "blank is state 3";
  ASSERT_EQ(1, spool.lookup(0, total, &f)) << "the first group's value is still found";
  EXPECT_EQ(words({42}), f.value);

  // A text: the reservation holds an offset only, the value is in a record at the end.
  SpoolSlot name;
  name.key = 9;
  name.contextKind = objsvc::kCtxGroup;
  name.context = words({1});
  name.valueType = kRPText;
  const std::uint32_t at = spool.writePosition();
  ASSERT_EQ(0, spool.reserve(name, 0, 0));
  EXPECT_EQ(words({9, 1, 0, 2, 4, 0}), bytes(at));
  EXPECT_EQ(0, spool.lookup(0, name, nullptr));
  ASSERT_EQ(0, spool.finish(name, 0, textValue("Ann").get()));
  const std::uint32_t end = at + 24;
  EXPECT_EQ(words({9, 1, 0, 1, 4, end}) + words({9, 1, 4, 0, 4}) + words({1}) + Bytes({65, 110, 110, 0}), bytes(at));
  ASSERT_EQ(1, spool.lookup(0, name, &f));
  EXPECT_EQ((Bytes{'A', 'n', 'n', 0}), f.value);
  SpoolSlot otherName = name;
  otherName.context = words({2});
  EXPECT_EQ(0, spool.lookup(0, otherName, nullptr)) << "through the offset the context still counts";

  // A report total reserved for the report header: whole context, through an offset.
  SpoolSlot report;
  report.key = 3;
  report.contextKind = objsvc::kCtxWhole;
  report.valueType = kRPLongInt;
  report.flags = objsvc::kSpoolHeaderFlag;
  const std::uint32_t r = spool.writePosition();
  ASSERT_EQ(0, spool.reserve(report, r, 4));
  EXPECT_EQ(0, spool.lookup(r, report, nullptr));
  ASSERT_EQ(0, spool.finish(report, r, longValue(-5).get()));
  EXPECT_EQ(words({3, 3, 0, 1, 4, r + 24}) + words({3, 3, 0, 0, 4, std::uint32_t(-5)}), bytes(r));
  ASSERT_EQ(1, spool.lookup(r, report, &f));
  EXPECT_EQ(words({std::uint32_t(-5)}), f.value);
  // Finishing again for a context already there changes nothing.
  const std::uint32_t size = spool.writePosition();
  ASSERT_EQ(0, spool.finish(report, r, longValue(6).get()));
  EXPECT_EQ(size, spool.writePosition());
}

// A value property to assign from, as a field's or a term's value gives it.
struct Held : ReadsNothing {
  ValueProp v;
  const ValueProp* asValueProp() const override { return &v; }
};

// A value property kept in the spool comes back whole, its text a copy of its own.
TEST_P(Spool, ValuePropertiesComeBackWithTheirText) {
  Held held;
  NewValueProp(&held.v);
  held.v.type = kVTText;
  VPset(&held.v, const_cast<char*>("a text longer than ten bytes"));
  std::unique_ptr<RPValue> value(RPNewValue(kRPProp, 0));
  value->assign(held);
  SpoolSlot slot;
  slot.key = 1;
  slot.contextKind = objsvc::kCtxRecord;
  slot.context = words({4, 2});
  slot.valueType = kRPProp;
  ASSERT_EQ(0, spool.finish(slot, 0, value.get()));
  value.reset();
  ValueSpool::Found f;
  ASSERT_EQ(1, spool.lookup(0, slot, &f));
  ASSERT_TRUE(f.hasProp);
  EXPECT_EQ(std::uint32_t(kVTText), f.prop.type);
  EXPECT_STREQ("a text longer than ten bytes", VPtext(&f.prop));
  FreeValueProp(&f.prop);
}

// A memo kept in the spool (a First or Last over a memo term) comes back as its text: the spool
// holds no pointer to a store. An empty memo comes back blank.
namespace {
// Memo stores of the test: a text each.
std::string* textOf(RichTextStore* s) { return reinterpret_cast<std::string*>(s); }
RichTextStore* storeOf(std::string* t) { return reinterpret_cast<RichTextStore*>(t); }
const PRmemoCalls kTextStores{
    [](BIOSTRUCT*, int, std::int32_t, DWORD, RichTextStore** out, int*) {
      *out = storeOf(new std::string);
      return 0;
    },
    [](RichTextStore*, BIOSTRUCT*, int, DWORD, int*) { return 33026; },
    [](RichTextStore* s) { delete textOf(s); },
    [](RichTextStore* s, RichTextStore** out) {
      *out = storeOf(new std::string(*textOf(s)));
      return 0;
    },
    [](RichTextStore* s) { return std::int32_t(textOf(s)->size()); },
    [](RichTextStore* s, char* buffer, std::int32_t* length) {
      const std::string& t = *textOf(s);
      const std::int32_t n = std::min<std::int32_t>(std::int32_t(t.size()), *length - 1);
      std::memcpy(buffer, t.data(), std::size_t(n));
      buffer[n] = 0;
      *length = n;
      return 0;
    },
    [](RichTextStore* s, const char* text, std::int32_t length) {
      textOf(s)->append(text, length < 0 ? std::strlen(text) : std::size_t(length));
      return 0;
    },
    [](RichTextStore* s) { return textOf(s)->empty() ? 1 : 0; },
};
}  // namespace

TEST_P(Spool, AMemoComesBackAsItsText) {
  const PRmemoCalls* before = PRmemoCallsOf();
  PRsetMemoCalls(&kTextStores);
  const struct {
    const char* text;
    bool blank;
  } cases[] = {{"the memo of the group's last record", false}, {"", true}};
  std::uint32_t key = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string memo = c.text;
    Held held;
    NewValueProp(&held.v);
    held.v.type = kVTMemo;
    VPset(&held.v, storeOf(&memo));
    std::unique_ptr<RPValue> value(RPNewValue(kRPProp, 0));
    value->assign(held);
    SpoolSlot slot;
    slot.key = key++;
    slot.contextKind = objsvc::kCtxRecord;
    slot.context = words({4, 2});
    slot.valueType = kRPProp;
    ASSERT_EQ(0, spool.finish(slot, 0, value.get()));
    value.reset();
    ValueSpool::Found f;
    ASSERT_EQ(1, spool.lookup(0, slot, &f));
    ASSERT_TRUE(f.hasProp);
    EXPECT_EQ(std::uint32_t(kVTText), f.prop.type);
    EXPECT_STREQ(c.text, VPtext(&f.prop));
    EXPECT_EQ(c.blank, (f.prop.flags & kVPBlank) != 0);
    FreeValueProp(&f.prop);
  }
  PRsetMemoCalls(before);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, Spool, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "File" : "Memory"; });

}  // namespace spool_test
