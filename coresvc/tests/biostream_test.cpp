// Tagged-record streams: byte layout of written records, reading rules of every document
// version, buffer edges, file and module-block sources, and the version table.
#include "coresvc/biostream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testsupport/biomemory.h"
#include "win32/file.h"
#include "win32/memory.h"
#include "vrplat/lebytes.h"

namespace biostream_test {

using Bytes = std::vector<BYTE>;

using vrplat::le::Append16;

using Writer = vrtest::BioMemoryWriter;
using Reader = vrtest::BioMemoryReader;

// A long record gets its length only on closing, when the header may have left the buffer. The
// test writes 70000 bytes, checks the patched header byte by byte, then reads the record back.
TEST(BioStreamWrite, LongRecordHeaderIsPatchedLittleEndian) {
  Writer w;
  BIORECORD rec{};
  rec.tag = 5;
  ASSERT_EQ(0, bioOpenRecord(w.s, &rec));
  Bytes data(70000);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<BYTE>(i * 7);
  ASSERT_EQ(0, bioWrite(w.s, data.data(), static_cast<LONG>(data.size())));
  // The header is already flushed to the block when it is patched.
  EXPECT_GT(w.s->sourceOffset, 0);
  ASSERT_EQ(0, bioCloseRecord(w.s, &rec));
  Bytes out = w.finish();
  ASSERT_EQ(70006u, out.size());
  // The total 70006 is 0x11176. The second word holds the long flag 0x8000 plus the high part 1,
  // giving 0x8001, and the third holds the low part 0x1176, each low byte first.
  EXPECT_EQ((Bytes{0x05, 0x00, 0x01, 0x80, 0x76, 0x11}), Bytes(out.begin(), out.begin() + 6));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin() + 6));

  Reader r(out);
  BIORECORD in{};
  ASSERT_EQ(0, bioOpenRecord(r.s, &in));
  EXPECT_EQ(5, in.tag);
  // A zero shortLength marks the long form to the caller; longLength then carries the size, header
  // included.
  EXPECT_EQ(0, in.shortLength);
  EXPECT_EQ(70006, in.longLength);
  Bytes back(70000);
  ASSERT_EQ(0, bioRead(r.s, back.data(), 70000));
  EXPECT_EQ(70000, r.s->transferCount);
  EXPECT_EQ(data, back);
  EXPECT_EQ(0, bioCloseRecord(r.s, &in));
  EXPECT_EQ(0, bioGetRestSize(r.s));
}

// A short record states its length up front, 10 here: a 4-byte header and 6 data bytes. One byte
// more or less is reported only by bioCloseRecord, since the writes themselves succeed.
TEST(BioStreamWrite, ShortRecordMustComeOutExactly) {
  struct Case {
    int dataBytes;
    int expected;
  } cases[] = {{6, 0}, {7, BIOERR_RECLEN}, {5, BIOERR_RECLEN}};
  for (const Case& c : cases) {
    Writer w;
    BIORECORD rec{};
    rec.tag = 3;
    rec.shortLength = 10;
    ASSERT_EQ(0, bioOpenRecord(w.s, &rec));
    BYTE data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(0, bioWrite(w.s, data, c.dataBytes));
    EXPECT_EQ(c.expected, bioCloseRecord(w.s, &rec)) << c.dataBytes;
    // The short header goes out with the length announced at opening, so it reads 10 even in the
    // cases where closing fails.
    Bytes out = w.finish();
    EXPECT_EQ((Bytes{3, 0, 10, 0}), Bytes(out.begin(), out.begin() + 4));
  }
}

// Records may nest, and the inner one counts as data of the outer: 6 header bytes + 6 bytes of the
// inner record = 12. Tag -512 is stored as 0xFE00, low byte first.
TEST(BioStreamWrite, NestedRecordsAndPatchBounds) {
  Writer w;
  BIORECORD outer{}, inner{};
  outer.tag = -512;
  ASSERT_EQ(0, bioOpenRecord(w.s, &outer));
  inner.tag = 1;
  inner.shortLength = 6;
  ASSERT_EQ(0, bioOpenRecord(w.s, &inner));
  ASSERT_EQ(0, bioWrite(w.s, "ab", 2));
  ASSERT_EQ(0, bioCloseRecord(w.s, &inner));
  ASSERT_EQ(0, bioCloseRecord(w.s, &outer));
  // Twelve bytes are written so far; two bytes at offset 11 would end at 13. The comparison below
  // shows that a refused patch changes nothing.
  EXPECT_EQ(BIOERR_PATCH, bioWritePatch(w.s, 11, "xy", 2));  // past what was written
  EXPECT_EQ(BIOERR_PATCH, bioWritePatch(w.s, -1, "xy", 2));
  Bytes out = w.finish();
  EXPECT_EQ((Bytes{0x00, 0xFE, 0x00, 0x80, 12, 0, 1, 0, 6, 0, 'a', 'b'}), out);

  Reader r(out);
  // The direction is fixed at opening, so a reading stream refuses both kinds of write.
  EXPECT_EQ(BIOERR_NOTWRITE, bioWrite(r.s, "x", 1));
  EXPECT_EQ(BIOERR_NOTWRITE, bioWritePatch(r.s, 0, "x", 1));
}

// bioOpenRecord passes over whole records whose tag it does not know and returns the first known
// one. The two skipped records take 12 and 7 bytes, so the record with tag 9 starts at 19.
TEST(BioStreamRead, UnknownTagsAreSkipped) {
  Bytes b;
  Append16(b, 200);  // unknown tag, short length 12: 8 bytes skipped
  Append16(b, 12);
  for (int i = 0; i < 8; i++) b.push_back(0xEE);
  Append16(b, 78);  // 78 is outside 0..77: long form skipped too
  Append16(b, 0x8000);
  Append16(b, 7);
  b.push_back(0xEE);
  Append16(b, 9);
  Append16(b, 6);
  Append16(b, 0x4241);
  Reader r(b);
  BIORECORD rec{};
  ASSERT_EQ(0, bioOpenRecord(r.s, &rec));
  EXPECT_EQ(9, rec.tag);
  EXPECT_EQ(6, rec.shortLength);
  EXPECT_EQ(19, rec.start);
  char data[2];
  ASSERT_EQ(0, bioRead(r.s, data, 2));
  EXPECT_EQ(0, std::memcmp(data, "AB", 2));
  EXPECT_EQ(0, bioCloseRecord(r.s, &rec));
  BYTE peek[2];
  // A result of 2 means that no further record follows; it is the normal end and not an error
  // code.
  EXPECT_EQ(2, bioPeekNewRecord(r.s, peek));
}

// The probes stand on both sides of each edge: 77 and 78, -256 and -257, -502 and -503, -512 and
// -513.
TEST(BioStreamRead, ValidTagRanges) {
  struct Case {
    int tag;
    bool valid;
  } cases[] = {{0, true},     {77, true},   {78, false},  {-1, true},    {-256, true}, {-257, false},
               {-502, false}, {-503, true}, {-512, true}, {-513, false}, {200, false}};
  for (const Case& c : cases) EXPECT_EQ(c.valid, bioIsValidTag(c.tag) != 0) << c.tag;
}

// Two kinds of damage are told apart. A length that cannot be right, such as 2 for a record with a
// 4-byte header, gives BIOERR_BAD; data that ends too early gives BIOERR_READ. An unknown padded
// record is also BIOERR_BAD, although a known one can be read.
TEST(BioStreamRead, DamagedHeadersEndTheReading) {
  struct Case {
    const char* what;
    Bytes bytes;
    int version;
    int expected;
  } cases[] = {
      {"unknown tag with length below the header", {200, 0, 2, 0}, 3, BIOERR_BAD},
      {"unknown padded record", {200, 0, 0xFE, 0xFF}, 2, BIOERR_BAD},
      {"unknown long record shorter than its header", {200, 0, 0x00, 0x80, 3, 0}, 3, BIOERR_BAD},
      {"unknown record running past the end", {200, 0, 100, 0, 1, 2}, 3, BIOERR_READ},
      {"header cut short", {1, 0, 8}, 3, BIOERR_READ},
      {"long header cut short", {1, 0, 0, 0x80, 6}, 3, BIOERR_READ},
  };
  for (const Case& c : cases) {
    Reader r(c.bytes, c.version);
    BIORECORD rec{};
    EXPECT_EQ(c.expected, bioOpenRecord(r.s, &rec)) << c.what;
  }
}

TEST(BioStreamRead, RecordReadPastItsLengthFailsOnClose) {
  Bytes b;
  Append16(b, 2);
  Append16(b, 6);
  Append16(b, 0x1111);
  Append16(b, 0x2222);
  Reader r(b);
  BIORECORD rec{};
  ASSERT_EQ(0, bioOpenRecord(r.s, &rec));
  BYTE data[4];
  // The record allows 2 data bytes, but bioRead is not limited by the open record and delivers 4.
  // The overrun shows up when the record is closed.
  ASSERT_EQ(0, bioRead(r.s, data, 4));
  EXPECT_EQ(BIOERR_RECLEN, bioCloseRecord(r.s, &rec));
}

// A version-2 padded record: length word 0x8002 announces 2 x 256 bytes; the last 3 are
// padding whose first byte holds 3.
Bytes paddedRecord(BYTE padByte) {
  Bytes b;
  Append16(b, 4);
  Append16(b, 0x8002);
  // The header takes 4 bytes and the padding 3, which leaves 505 data bytes of the 512.
  for (int i = 0; i < 512 - 4 - 3; i++) b.push_back(static_cast<BYTE>(i));
  // The caller chooses the first padding byte: 3 agrees with the padding really left, and another
  // value makes a damaged record.
  b.push_back(padByte);
  b.push_back(0);
  b.push_back(0);
  // A second record, header only, shows that closing the first one lands exactly on the next
  // header.
  Append16(b, 5);
  Append16(b, 4);
  return b;
}

TEST(BioStreamRead, PaddedVersion2Record) {
  Bytes b = paddedRecord(3);
  Reader r(b, 2);
  BIORECORD rec{};
  ASSERT_EQ(0, bioOpenRecord(r.s, &rec));
  EXPECT_EQ(4, rec.tag);
  // The caller gets the length word as stored, not multiplied out to 512.
  EXPECT_EQ(static_cast<SHORT>(0x8002), rec.shortLength);
  Bytes data(505);
  ASSERT_EQ(0, bioRead(r.s, data.data(), 505));
  // After 4 + 505 bytes, 3 remain. They match the padding byte, so closing steps over them to
  // position 512.
  ASSERT_EQ(0, bioCloseRecord(r.s, &rec));
  EXPECT_EQ(512, bioGetPosition(r.s));
  ASSERT_EQ(0, bioOpenRecord(r.s, &rec));
  EXPECT_EQ(5, rec.tag);

  // Here the padding byte says 4 while 3 bytes remain, so closing must refuse the record.
  Bytes bad = paddedRecord(4);
  Reader r2(bad, 2);
  ASSERT_EQ(0, bioOpenRecord(r2.s, &rec));
  ASSERT_EQ(0, bioRead(r2.s, data.data(), 505));
  EXPECT_EQ(BIOERR_BAD, bioCloseRecord(r2.s, &rec));

  // Too much padding left (256 or more) and the bit 0x4000 are damage too.
  Reader r3(b, 2);
  // Nothing is read before closing, so 508 bytes are left, more than padding can be.
  ASSERT_EQ(0, bioOpenRecord(r3.s, &rec));
  EXPECT_EQ(BIOERR_BAD, bioCloseRecord(r3.s, &rec));
  // The length word is 0xC002: the padded form 0x8002 with 0x4000 added. Opening accepts it and
  // closing rejects it.
  Bytes flagged = {4, 0, 0x02, 0xC0, 0, 0};
  Reader r4(flagged, 2);
  ASSERT_EQ(0, bioOpenRecord(r4.s, &rec));
  EXPECT_EQ(BIOERR_BAD, bioCloseRecord(r4.s, &rec));
}

// In version 1 a negative length word counts 16-byte units, so -2 stands for 32 bytes: 4 of
// header, 23 of data and 5 of padding whose first byte holds 5.
TEST(BioStreamRead, PaddedVersion1Record) {
  Bytes b;
  Append16(b, 4);
  Append16(b, -2);  // 32 bytes
  for (int i = 0; i < 23; i++) b.push_back(0x55);
  b.push_back(5);
  for (int i = 0; i < 4; i++) b.push_back(0);
  Reader r(b, 1);
  BIORECORD rec{};
  ASSERT_EQ(0, bioOpenRecord(r.s, &rec));
  // Skipped bytes count toward the record just as read ones do, so closing finds the 5 padding
  // bytes it expects.
  ASSERT_EQ(0, bioSeekForRead(r.s, 23));
  EXPECT_EQ(0, bioCloseRecord(r.s, &rec));
  EXPECT_EQ(0, bioGetRestSize(r.s));
}

TEST(BioStreamRead, PeekAcrossTheBufferEdge) {
  // Records laid so that a header straddles the end of the first refill.
  Bytes b;
  // The first record is 8191 bytes long, so the next tag has its low byte at the end of one refill
  // and its high byte at the start of the next.
  const int first = 8192 - 1;  // one byte of the next header is left in the first refill
  Append16(b, 1);
  Append16(b, first);
  for (int i = 0; i < first - 4; i++) b.push_back(0);
  Append16(b, 0xFF21);  // tag -223
  Append16(b, 4);
  Reader r(b);
  BIORECORD rec{};
  ASSERT_EQ(0, bioOpenRecord(r.s, &rec));
  ASSERT_EQ(0, bioSeekForRead(r.s, first - 4));
  // On a reading stream room is the number of bytes still unread in the buffer. Without exactly 1
  // here, the test would not reach the edge it is meant for.
  ASSERT_EQ(1, r.s->room);
  BYTE peek[2];
  ASSERT_EQ(0, bioPeekNewRecord(r.s, peek));
  EXPECT_EQ(0x21, peek[0]);
  EXPECT_EQ(0xFF, peek[1]);
  // Peeking may refill the buffer but must not move the position; otherwise closing the first
  // record would see a wrong length.
  EXPECT_EQ(first, bioGetPosition(r.s));
  ASSERT_EQ(0, bioCloseRecord(r.s, &rec));
  ASSERT_EQ(0, bioOpenRecord(r.s, &rec));
  EXPECT_EQ(-223, rec.tag);
  EXPECT_EQ(2, bioPeekNewRecord(r.s, peek));
}

// bioReserve lends a pointer into the stream's data instead of copying. It may give fewer bytes
// than asked, so the loop advances by reserveCount and not by 3000.
TEST(BioStreamRead, ReserveAndMakeRoom) {
  Bytes b(20000);
  // A period of 251 does not divide the buffer sizes, so data shifted by a whole 4096 or 8192
  // bytes would be noticed.
  for (size_t i = 0; i < b.size(); i++) b[i] = static_cast<BYTE>(i % 251);
  Reader r(b);
  BYTE* p = nullptr;
  // One byte above the limit that bioGetReserveBufSize reports is refused.
  EXPECT_EQ(BIOERR_RESERVE, bioReserve(r.s, 4097, &p));
  EXPECT_EQ(4096, bioGetReserveBufSize());
  LONG position = 0;
  while (position < 20000) {
    ASSERT_EQ(0, bioReserve(r.s, 3000, &p));
    // This must stop the test: a count of 0 before the end would keep the loop running forever.
    ASSERT_GT(r.s->reserveCount, 0);
    for (LONG i = 0; i < r.s->reserveCount; i++) ASSERT_EQ(b[position + i], p[i]) << position + i;
    position += r.s->reserveCount;
    EXPECT_EQ(position, bioGetPosition(r.s));
  }
  // At the end of the data a reservation succeeds with a count of 0, just as a read does.
  ASSERT_EQ(0, bioReserve(r.s, 10, &p));
  EXPECT_EQ(0, r.s->reserveCount);
}

// bioSeekForRead moves forward from the current position, while bioSeek goes to an absolute one
// and may go back.
TEST(BioStreamRead, SeekAndSkip) {
  Bytes b(30000);
  for (size_t i = 0; i < b.size(); i++) b[i] = static_cast<BYTE>(i * 13);
  Reader r(b);
  ASSERT_EQ(0, bioSeekForRead(r.s, 25000));
  EXPECT_EQ(25000, r.s->transferCount);
  BYTE x;
  ASSERT_EQ(0, bioRead(r.s, &x, 1));
  EXPECT_EQ(b[25000], x);
  ASSERT_EQ(0, bioSeek(r.s, 100));
  ASSERT_EQ(0, bioRead(r.s, &x, 1));
  EXPECT_EQ(b[100], x);
  // A negative skip is refused and leaves the position at 101, which the next count relies on.
  EXPECT_EQ(BIOERR_BAD, bioSeekForRead(r.s, -1));
  // A skip beyond the end is not an error. It stops at the end, and transferCount gives the
  // distance really covered: 30000 - 101 = 29899.
  ASSERT_EQ(0, bioSeekForRead(r.s, 40000));
  EXPECT_EQ(30000 - 101, r.s->transferCount);
  ASSERT_EQ(0, bioRead(r.s, &x, 1));
  EXPECT_EQ(0, r.s->transferCount);

  Writer w;
  // A writing stream refuses reading, skipping and peeking alike.
  EXPECT_EQ(BIOERR_NOTREAD, bioRead(w.s, &x, 1));
  EXPECT_EQ(BIOERR_NOTREAD, bioSeekForRead(w.s, 1));
  EXPECT_EQ(BIOERR_NOTREAD, bioPeekNewRecord(w.s, &x));
}

TEST(BioStreamOpen, FlagsAndTheStreamTable) {
  BIOSTRUCT* s = reinterpret_cast<BIOSTRUCT*>(1);
  BIOMEMSOURCE none{nullptr};
  // Exactly one direction must be given: both together fail, and so does neither in the next call.
  // Reading also needs a real memory block, while writing accepts a null one.
  EXPECT_EQ(BIOERR_BAD, bioOpen(0, &none, &s, BIO_READ | BIO_WRITE | BIO_SRC_MEMORY));
  EXPECT_EQ(nullptr, s);
  EXPECT_EQ(BIOERR_BAD, bioOpen(0, &none, &s, BIO_SRC_MEMORY));
  EXPECT_EQ(BIOERR_BAD, bioOpen(0, &none, &s, BIO_READ | BIO_SRC_MEMORY));

  std::vector<BIOSTRUCT*> open;
  // Sixteen streams fill the table. Each keeps the first argument of bioOpen as its owner, starts
  // at version 3 and, when writing, has the whole 10240-byte buffer as room.
  for (int i = 0; i < 16; i++) {
    BIOSTRUCT* one = nullptr;
    ASSERT_EQ(0, bioOpen(i, &none, &one, BIO_WRITE | BIO_SRC_MEMORY));
    EXPECT_EQ(i, one->owner);
    EXPECT_EQ(3, one->version);
    EXPECT_EQ(10240, one->room);
    open.push_back(one);
  }
  BIOSTRUCT* extra = reinterpret_cast<BIOSTRUCT*>(1);
  EXPECT_EQ(BIOERR_TOOMANY, bioOpen(0, &none, &extra, BIO_WRITE | BIO_SRC_MEMORY));
  EXPECT_EQ(nullptr, extra);
  // Closing one stream gives its slot back, so the open that has just failed now succeeds.
  EXPECT_EQ(0, bioClose(open.back(), nullptr));
  open.pop_back();
  ASSERT_EQ(0, bioOpen(0, &none, &extra, BIO_WRITE | BIO_SRC_MEMORY));
  open.push_back(extra);
  // The table is shared by the whole process; streams left open here would use up slots that later
  // tests need.
  for (BIOSTRUCT* one : open) EXPECT_EQ(0, bioClose(one, nullptr));
}

// GetTempPathA returns a folder that already ends in a separator, so the name is simply appended.
std::string tempPath(const char* name) {
  char folder[260];
  GetTempPathA(sizeof folder, folder);
  return std::string(folder) + name;
}

TEST(BioStreamFile, WriteRecordsAcrossFlushesThenReadBack) {
  std::string path = tempPath("biostream.dat");
  BIOSTRUCT* s = nullptr;
  ASSERT_EQ(0, bioOpen(0, path.c_str(), &s, BIO_WRITE));
  Bytes data(70000);
  // Mixing in the higher byte makes successive 256-byte stretches differ, so a flushed buffer
  // written twice or out of order would be noticed.
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<BYTE>(i ^ (i >> 8));
  for (int tag = 1; tag <= 3; tag++) {
    BIORECORD rec{};
    rec.tag = static_cast<SHORT>(tag);
    ASSERT_EQ(0, bioOpenRecord(s, &rec));
    ASSERT_EQ(0, bioWrite(s, data.data(), 70000 / tag));
    ASSERT_EQ(0, bioCloseRecord(s, &rec));  // the first header is patched in the file itself
  }
  ASSERT_EQ(0, bioClose(s, nullptr));

  ASSERT_EQ(0, bioOpen(0, path.c_str(), &s, BIO_READ));
  // Three 6-byte headers plus 70000 / 1, 70000 / 2 and 70000 / 3 bytes, the last rounded down to
  // 23333.
  EXPECT_EQ(3 * 6 + 70000 + 35000 + 23333, bioGetSize(s));
  for (int tag = 1; tag <= 3; tag++) {
    BIORECORD rec{};
    ASSERT_EQ(0, bioOpenRecord(s, &rec));
    EXPECT_EQ(tag, rec.tag);
    EXPECT_EQ(6 + 70000 / tag, rec.longLength);
    Bytes back(70000 / tag);
    ASSERT_EQ(0, bioRead(s, back.data(), static_cast<LONG>(back.size())));
    EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin())) << tag;
    EXPECT_EQ(0, bioCloseRecord(s, &rec));
  }
  ASSERT_EQ(0, bioClose(s, nullptr));

  BIOSTRUCT* missing = nullptr;
  // A missing file is reported as a read error, and no stream comes back.
  EXPECT_EQ(BIOERR_READ, bioOpen(0, tempPath("no-such-file.dat").c_str(), &missing, BIO_READ));
  EXPECT_EQ(nullptr, missing);

  // With BIO_SIZE_ONLY the position still counts all bytes written, also beyond the 10240 that fit
  // in the buffer.
  ASSERT_EQ(0, bioOpen(0, path.c_str(), &s, BIO_WRITE | BIO_SIZE_ONLY));
  ASSERT_EQ(0, bioWrite(s, data.data(), 20000));
  EXPECT_EQ(20000, bioGetPosition(s));
  ASSERT_EQ(0, bioClose(s, nullptr));
  DeleteFileA(path.c_str());
}

// A compiled module's form blocks: block n holds n x 1000 bytes of value n.
class TestModule : public PDllModule {
 public:
  // Counts of blocks handed out and taken back; the tests compare them to see that the stream
  // returns each block it loads.
  int loaded = 0, freed = 0;
  void FreeBlock(void* block) override {
    freed++;
    delete[] static_cast<BYTE*>(block);
  }
  // Blocks are numbered from 1, and null for number 13 is how the stream learns that the data has
  // ended.
  void* LoadBlock(int index) override {
    if (index < 1 || index > 12) return nullptr;
    loaded++;
    int size = BlockSize(index);
    // A block starts with its data size as two bytes, low byte first, and the data follows. For
    // block 3 the size 3000 is 0x0BB8, stored as B8 0B.
    BYTE* block = new BYTE[size + 2];
    block[0] = static_cast<BYTE>(size & 0xFF);
    block[1] = static_cast<BYTE>(size >> 8);
    std::memset(block + 2, index, size);
    return block;
  }
  int BlockSize(int index) override { return index * 1000; }
};

TEST(BioStreamModule, ReadsAndSkipsAcrossBlocks) {
  TestModule module;
  BIOMODULESOURCE src{&module, 0, 1};
  BIOSTRUCT* s = nullptr;
  ASSERT_EQ(0, bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MODULE));
  // 3500 bytes take all of blocks 1 and 2 and the first 500 of block 3. The bytes checked lie on
  // both sides of the first boundary and at the very end.
  Bytes first(3500);
  ASSERT_EQ(0, bioRead(s, first.data(), 3500));
  EXPECT_EQ(1, first[999]);
  EXPECT_EQ(2, first[1000]);
  EXPECT_EQ(3, first[3499]);
  ASSERT_EQ(0, bioSeekForRead(s, 40000));  // long skip passes over blocks without copying
  EXPECT_EQ(40000, s->transferCount);
  BYTE x;
  ASSERT_EQ(0, bioRead(s, &x, 1));
  // Position 43500: blocks 1..8 hold 36000 bytes, block 9 holds 36000..44999.
  EXPECT_EQ(9, x);
  Bytes rest(100000);
  ASSERT_EQ(0, bioRead(s, rest.data(), 100000));
  // The blocks hold 1000 x (1 + 2 + ... + 12) = 78000 bytes, of which 43501 are used up. The read
  // asks for more and gets the remaining 34499 without an error.
  EXPECT_EQ(78000 - 43501, s->transferCount);
  ASSERT_EQ(0, bioClose(s, nullptr));
  EXPECT_EQ(module.loaded, module.freed);
  // This holds only if loading from a null module gives null; any block returned would turn the
  // right side into nullptr.
  EXPECT_EQ(&module, LoadPDllFormBlock(nullptr, 1) ? nullptr : &module);
  void* block = LoadPDllFormBlock(&module, 2);
  ASSERT_NE(nullptr, block);
  FreePDllLoadedBlock(&module, block);
  EXPECT_EQ(nullptr, LoadPDllFormBlock(&module, 13));
}

// Form blocks of given stored counts and real sizes; each block is allocated at exactly
// its real size, so a read past it is a fault the sanitizer sees.
class DamagedModule : public PDllModule {
 public:
  // stored goes into the block's two-byte count; real sets the allocation and is what BlockSize
  // reports. A damaged block is one where stored is larger.
  struct Block {
    int stored, real;
  };
  explicit DamagedModule(std::vector<Block> blocks) : blocks_(std::move(blocks)) {}
  int loaded = 0, freed = 0;
  void FreeBlock(void* block) override {
    freed++;
    delete[] static_cast<BYTE*>(block);
  }
  void* LoadBlock(int index) override {
    if (index < 1 || index > static_cast<int>(blocks_.size())) return nullptr;
    const Block& b = blocks_[index - 1];
    loaded++;
    // A negative real size still gets room for the two count bytes, so the count itself can be
    // read.
    BYTE* block = new BYTE[2 + (b.real > 0 ? b.real : 0)];
    block[0] = static_cast<BYTE>(b.stored & 0xFF);
    block[1] = static_cast<BYTE>(b.stored >> 8);
    std::memset(block + 2, index, b.real > 0 ? b.real : 0);
    return block;
  }
  int BlockSize(int index) override {
    return index >= 1 && index <= static_cast<int>(blocks_.size()) ? blocks_[index - 1].real : 0;
  }

 private:
  std::vector<Block> blocks_;
};

// The stream has to compare a block's stored count with BlockSize before using its bytes. A
// smaller count is accepted and used as it is: 100 + 40 = 140. A larger one ends the transfer with
// BIOERR_READ, and none of that block is delivered.
TEST(BioStreamModule, BlockLongerThanItsRealSizeIsAReadError) {
  struct Case {
    const char* name;
    std::vector<DamagedModule::Block> blocks;
    bool skip;   // pass over the bytes instead of reading them
    int rc;      // of the read or skip
    // Checked after failures too: transferCount keeps what the good blocks gave before the damaged
    // one, such as the 9000 bytes skipped in the last case.
    LONG moved;  // bytes read or skipped
  } cases[] = {
      {"sound blocks", {{100, 100}, {50, 50}}, false, 0, 150},
      {"stored count below the real size", {{100, 100}, {40, 50}}, false, 0, 140},
      {"second block claims more", {{100, 100}, {60000, 50}}, false, BIOERR_READ, 100},
      {"first block claims more", {{300, 20}}, false, BIOERR_READ, 0},
      {"negative real size", {{10, -1}}, false, BIOERR_READ, 0},
      {"skipped across a damaged block", {{9000, 9000}, {60000, 5}, {10, 10}}, true, BIOERR_READ, 9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DamagedModule module(c.blocks);
    BIOMODULESOURCE src{&module, 0, 1};
    BIOSTRUCT* s = nullptr;
    ASSERT_EQ(0, bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MODULE));
    // Larger than the data of any case, so the read always runs on to the last block or into the
    // damaged one.
    Bytes data(70000);
    EXPECT_EQ(c.rc, c.skip ? bioSeekForRead(s, 60000) : bioRead(s, data.data(), 70000));
    EXPECT_EQ(c.moved, s->transferCount);
    if (!c.skip && c.moved > 0) EXPECT_EQ(1, data[0]);
    ASSERT_EQ(0, bioClose(s, nullptr));
    // Blocks must be given back even when the transfer failed on them.
    EXPECT_EQ(module.loaded, module.freed);
  }
}

// CheckCatVersion returns the document's version when it is acceptable and 0 when it is not. The
// answer depends on the kind: document 2 against required 3 fails for kind 5, while document 1
// against 3 passes for kind 0. Kinds 10 and -1 give 0.
TEST(BioVersions, KindTable) {
  struct Case {
    int kind, document, required, expected;
  } cases[] = {{5, 2, 2, 2}, {5, 2, 3, 0}, {0, 1, 3, 1}, {0, 0, 1, 0}, {10, 1, 1, 0}, {-1, 1, 1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, CheckCatVersion(c.kind, c.document, c.required)) << c.kind << " " << c.required;
  SHORT current, oldest, required;
  GetCatVersions(4, &current, &oldest, &required);
  EXPECT_EQ(3, current);
  EXPECT_EQ(1, oldest);
  EXPECT_EQ(3, required);
  GetCatVersions(12, &current, &oldest, &required);
  // The OR is 0 only if all three are 0. They held 3, 1 and 3 before, so the call must have
  // cleared them for the unknown kind.
  EXPECT_EQ(0, current | oldest | required);
  // Negative kinds have entries as well: -505 has one, while -502, which is not a valid tag
  // either, gives null.
  ASSERT_NE(nullptr, GetCatInfo(-505));
  EXPECT_EQ(1, GetCatInfo(-505)->current);
  EXPECT_EQ(nullptr, GetCatInfo(-502));
}

}  // namespace biostream_test
