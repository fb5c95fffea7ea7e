// The engine callbacks: the BLOB converter driven as the engine drives it (memo, formatted
// memo, dBASE memo and OLE directions with their chunk boundaries), the choice table, the
// formatted-memo text locator, the input request with its dialog, and the registrations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dbcallback.h"
#include "coresvc/titles.h"
#include "dbfixture.h"
#include "vrplat/lebytes.h"

namespace ui = vrplat::uidriver;
using Bytes = std::vector<BYTE>;

namespace dbcallback_test {

// Copies by iterators, so embedded zero bytes survive and no terminator is added; the tests rely
// on that for binary sources.
Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }
// Low byte first, whatever the host's order: 0x0501 is stored as 01 05.
void Add16(Bytes& b, WORD v) {
  b.push_back(BYTE(v));
  b.push_back(BYTE(v >> 8));
}
void Add32(Bytes& b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(BYTE(v >> (8 * i)));
}
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
using vrplat::le::Get16;
using vrplat::le::Get32;

std::string Hex(const Bytes& b) {
  std::string out;
  // Two digits, a space and the terminating zero fill the four bytes exactly; a BYTE never needs
  // more than two digits.
  char part[4];
  // A failure message shows at most the first 24 bytes, since some targets run to thousands.
  for (size_t i = 0; i < b.size() && i < 24; ++i) {
    snprintf(part, sizeof part, "%02X ", b[i]);
    out += part;
  }
  return out;
}

// A formatted memo: one text entry, then further entries' data.
Bytes FormattedMemo(const Bytes& text, const Bytes& extra = {}) {
  // The layout is a count word, then one 6-byte entry per part (kind word, length dword), then the
  // parts' bytes in the same order. "abc" alone gives 01 00, 00 00, 03 00 00 00, 61 62 63; with a
  // second part the text starts at 14 instead of 8.
  Bytes b;
  Add16(b, extra.empty() ? 1 : 2);
  Add16(b, 0);
  Add32(b, DWORD(text.size()));
  if (!extra.empty()) {
    Add16(b, 3);
    Add32(b, DWORD(extra.size()));
  }
  Append(b, text);
  Append(b, extra);
  return b;
}
Bytes MemoHeader(DWORD length) {
  // The 8 bytes that precede the text when a formatted memo has a single entry: count 1, kind 0,
  // text length.
  Bytes b;
  Add16(b, 1);
  Add16(b, 0);
  Add32(b, length);
  return b;
}

// Plays the engine: answers the converter's operations on a source and a target BLOB.
struct EnginePlayer {
  Bytes source, target;
  Bytes table;  // empty: no translation table
  // Handed out, low byte first, when the converter asks for the subtype of the server field.
  WORD subtype = 0;
  // The operations in the order the converter asked for them. The call that ends the conversion is
  // not recorded, so back() is the last real operation.
  std::vector<DWORD> ops;
  // Giving up is an operation like the others, after which the converter still ends with its
  // normal answer. Run's result alone therefore can't tell a conversion from a refusal; tests must
  // look here too.
  bool gaveUp = false;

  // The callback's answer to the choice (2 when not converted here), else the converter's
  // last answer.
  DWORD Run(WORD from, WORD to) {
    // One request serves the choice, the start, each operation and the end. The converter handle
    // and the positions travel in it, so it must not be reset between the calls.
    VNMBlobConvRequest r{};
    r.code = VNM_BLOB_CHOOSE;
    r.sourceType = from;
    r.targetType = to;
    DWORD chosen = VNMblobConvertCallback(VNM_CB_BLOBCONVERT, 0, &r);
    // Nothing has been started at this point, so leaving without the end call is correct.
    if (chosen != VNM_BLOB_CONVERTER_SET) return chosen;
    r.code = VNM_BLOB_BEGIN;
    EXPECT_EQ(1u, VNMblobConvertCallback(VNM_CB_BLOBCONVERT, 0, &r));
    EXPECT_EQ(4096, WORD(r.bufferSize));
    DWORD answer = 0;
    // The bound keeps a converter that never finishes from hanging the test; the answer then stays
    // at "continue" and the caller's comparison fails.
    for (int step = 0; step < 100000; ++step) {
      // The converter leaves its next wish in r. The switch below carries it out and puts the
      // result in the same fields, which the next call picks up.
      answer = DWORD(VNMcallbackCall(r.converter, &r));
      if (answer != VNM_BLOB_CONTINUE) break;
      ops.push_back(r.code);
      BYTE* data = VNMcallbackData(r.data);
      if (r.code == VNM_BLOB_OP_READ || r.code == VNM_BLOB_OP_WRITE || r.code == VNM_BLOB_OP_TABLE) {
        EXPECT_NE(nullptr, data);
        // The low word of the data handle is an offset into the work buffer, so offset and count
        // together must stay within it: offset 4095 allows one byte.
        EXPECT_LE((r.data & 0xFFFF) + r.count, 4096u);  // never beyond the work buffer
        // This leaves the loop, not the switch, so the end call below still runs.
        if (!data) break;
      }
      switch (r.code) {
        case VNM_BLOB_OP_READ: {
          DWORD asked = r.count, at = r.sourcePos;
          // A read beyond the end yields what is left, or 0 bytes. With 5000 bytes of source, 4096
          // asked for at position 4096 gives 904. The short count is how the converter learns that
          // the source has ended.
          DWORD n = at < source.size() ? std::min<DWORD>(asked, DWORD(source.size()) - at) : 0;
          std::memcpy(data, source.data() + r.sourcePos, n);
          r.count = n;
          r.sourcePos += n;
          break;
        }
        case VNM_BLOB_OP_WRITE:
          // The target grows but never shrinks, so a write that goes back to position 0, as for a
          // header whose length is known late, keeps the bytes after it.
          if (target.size() < r.targetPos + r.count) target.resize(r.targetPos + r.count);
          std::memcpy(target.data() + r.targetPos, data, r.count);
          r.targetPos += r.count;
          break;
        case VNM_BLOB_OP_COPY:
          // Replaces the whole target by a range of the source, without passing through the work
          // buffer.
          target.assign(source.begin() + r.sourcePos, source.begin() + r.sourcePos + r.count);
          break;
        // The length comes back in the source position, so the position held there before is lost
        // to the converter.
        case VNM_BLOB_OP_LENGTH: r.sourcePos = DWORD(source.size()); break;
        case VNM_BLOB_OP_GIVEUP:
          // Giving up is accepted only with the target position at 0, so that no part of a
          // conversion counts as written.
          EXPECT_EQ(0u, DWORD(r.targetPos));
          gaveUp = true;
          break;
        case VNM_BLOB_OP_TABLE:
          // The count tells whether there is a table: 256 bytes follow in the buffer, or 0 means
          // the text stays as it is.
          r.count = table.empty() ? 0 : 256;
          if (!table.empty()) std::memcpy(data, table.data(), 256);
          break;
        case VNM_BLOB_OP_SUBTYPE:
          data[0] = BYTE(subtype);
          data[1] = BYTE(subtype >> 8);
          break;
        default: ADD_FAILURE() << "operation " << r.code;
      }
    }
    // Ends what the begin call started, on the same request; the work buffer's size must be back
    // to 0 afterwards.
    r.code = VNM_BLOB_END;
    EXPECT_EQ(1u, VNMblobConvertCallback(VNM_CB_BLOBCONVERT, 0, &r));
    EXPECT_EQ(0, WORD(r.bufferSize));
    return answer;
  }
};

// The work buffer holds 4096 bytes, so texts with 4095 letters in front put the interesting byte
// at or across a chunk boundary, where a converter that looks at one chunk at a time would go
// wrong.
TEST(BlobConverter, TextDirections) {
  // Changes only a to z. Carriage returns, line feeds and the other bytes map to themselves, so
  // translating can't disturb the line end conversion, and upper case in a target proves that the
  // table was applied.
  Bytes upper(256);
  for (int i = 0; i < 256; ++i) upper[i] = BYTE(i >= 'a' && i <= 'z' ? i - 32 : i);
  // In lfAtEnd the line feed is byte 4096, the last of a full chunk. The carriage return put
  // before it makes the output 4095 + 2 + 1 = 4098 bytes, more than one buffer. In crSplit the
  // carriage return has that place and its line feed comes after it.
  std::string full(4096, 'x'), crSplit = std::string(4095, 'a') + "\r\nb", lfAtEnd = std::string(4095, 'a') + "\nb";
  // A soft return is 0x8D followed by a line feed. Both bytes must go, even when the converter has
  // seen only the first of them.
  std::string soft = std::string(4095, 'a') + "\x8D\nb";
  struct Case {
    const char* what;
    WORD from, to;
    Bytes source;
    Bytes target;
    // Whether the player offers the upper-casing table; without it the converter must leave the
    // letters alone.
    bool translate;
  } cases[] = {
      {"memo to formatted memo: lone line feeds get a carriage return", VNM_FLD_MEMO, VNM_FLD_FMTMEMO, B("a\nb\r\nc"),
       FormattedMemo(B("a\r\nb\r\nc")), false},
      {"a memo that ends at a chunk boundary", VNM_FLD_MEMO, VNM_FLD_FMTMEMO, B(full), FormattedMemo(B(full)), false},
      {"a line feed as the last byte of a full chunk", VNM_FLD_MEMO, VNM_FLD_DBMEMO, B(lfAtEnd),
       B(std::string(4095, 'a') + "\r\nb"), false},
      {"memo to dBASE memo, translated", VNM_FLD_MEMO, VNM_FLD_DBMEMO, B("ab\ncd"), B("AB\r\nCD"), true},
      {"formatted memo to memo: carriage return and line feed become a line feed", VNM_FLD_FMTMEMO, VNM_FLD_MEMO,
       FormattedMemo(B("one\r\ntwo"), B("rest")), B("one\ntwo"), false},
      {"a pair split across chunks is one pair", VNM_FLD_FMTMEMO, VNM_FLD_MEMO, FormattedMemo(B(crSplit)),
       B(std::string(4095, 'a') + "\nb"), false},
      {"formatted memo text stops at a NUL", VNM_FLD_FMTMEMO, VNM_FLD_MEMO, FormattedMemo(B(std::string("ab\0cd", 5))),
       B("ab"), false},
      {"dBASE memo to formatted memo drops a split soft return", VNM_FLD_DBMEMO, VNM_FLD_FMTMEMO, B(soft),
       FormattedMemo(B(std::string(4095, 'a') + "b")), false},
      {"dBASE memo to memo: pairs become line feeds, soft returns go", VNM_FLD_DBMEMO, VNM_FLD_MEMO,
       B("one\r\ntwo\x8D\nthree"), B("one\ntwothree"), false},
      {"formatted memo to formatted memo: text translated, the rest not", VNM_FLD_FMTMEMO, VNM_FLD_FMTMEMO,
       FormattedMemo(B("abc"), B("xyz")), FormattedMemo(B("ABC"), B("xyz")), true},
      {"server text to memo, translated", 770, VNM_FLD_MEMO, B(std::string(5000, 'q')), B(std::string(5000, 'Q')),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new player for each case, because target, operations and the give-up mark pile up over a
    // run.
    EnginePlayer engine;
    engine.source = c.source;
    if (c.translate) engine.table = upper;
    EXPECT_EQ(VNM_BLOB_DONE, engine.Run(c.from, c.to));
    EXPECT_FALSE(engine.gaveUp);
    EXPECT_TRUE(engine.target == c.target) << Hex(engine.target);
  }
}

// A refused value still ends with the normal answer; what marks it is that giving up is the last
// operation asked for.
TEST(BlobConverter, SourcesNotInTheExpectedFormAreGivenUp) {
  Bytes badHeader = FormattedMemo(B("abc"));
  // Byte 2 is the low byte of the first entry's kind, which is 0 for text.
  badHeader[2] = 1;  // the first entry is not the text
  Bytes manyEntries;
  // 500 entries of 6 bytes would need 3000 bytes of directory, while only 100 bytes follow the
  // count.
  Add16(manyEntries, 500);
  Append(manyEntries, Bytes(100, 0));
  struct Case {
    const char* what;
    WORD from, to;
    Bytes source;
  } cases[] = {
      {"a control character in a dBASE memo", VNM_FLD_DBMEMO, VNM_FLD_FMTMEMO, B("be\x07ll")},
      {"a formatted memo whose first entry is not text", VNM_FLD_FMTMEMO, VNM_FLD_MEMO, badHeader},
      {"more entries than a formatted memo holds", VNM_FLD_FMTMEMO, VNM_FLD_FMTMEMO, manyEntries},
      {"a dBASE OLE value without its mark", VNM_FLD_DBOLE, VNM_FLD_OLE, B("not an OLE value at all")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnginePlayer engine;
    engine.source = c.source;
    EXPECT_EQ(VNM_BLOB_DONE, engine.Run(c.from, c.to));
    EXPECT_TRUE(engine.gaveUp);
    // Fatal on purpose: back() on an empty vector is undefined.
    ASSERT_FALSE(engine.ops.empty());
    EXPECT_EQ(DWORD(VNM_BLOB_OP_GIVEUP), engine.ops.back());
  }
}

// An OLE 1.0 object stream: embedded (2) with topic, item and native data and a presentation
// object, or static (3) with the presentation object alone.
Bytes OleStream(DWORD format, const std::string& presentation, const Bytes& tail) {
  // Both forms begin with version and format. The embedded one then has three names, the native
  // data and a second version and format for the presentation object; the static one goes straight
  // on to the presentation's class name.
  Bytes s;
  Add32(s, 0x0501);
  Add32(s, format);
  auto name = [&](const std::string& text) {
    // A name's length counts its zero byte, so "DIB" is stored with length 4.
    Add32(s, DWORD(text.size() + 1));
    Append(s, B(text));
    s.push_back(0);
  };
  if (format != 3) {
    name("Paint.Picture");
    name("topic");
    name("item");
    Add32(s, 5);
    Append(s, B("NATIV"));
    Add32(s, 0x0501);
    Add32(s, 5);
  }
  name(presentation);
  // The low words, 0x0034 and 0x0078, are what the dBASE header is expected to hold; the different
  // high words show that they are dropped.
  Add32(s, 0x00120034);  // width
  Add32(s, 0x00560078);  // height
  Append(s, tail);
  return s;
}
Bytes NativeOle(const Bytes& stream, WORD kind = 512) {
  // The header is 2 + 2 + 4 + 2 + 240 = 250 bytes. The length field counts what follows it, which
  // is the last 242 header bytes and the stream.
  Bytes b;
  Add16(b, 1);
  Add16(b, kind);
  Add32(b, DWORD(stream.size() + 242));
  Add16(b, 1);
  Append(b, Bytes(240, 0));
  Append(b, stream);
  return b;
}
BYTE XorOf(const Bytes& b) {
  // Starts at 0, so an empty stream gives 0. The order of the bytes doesn't matter, which lets a
  // converter build the same value chunk by chunk.
  BYTE x = 0;
  for (BYTE c : b) x ^= c;
  return x;
}

TEST(BlobConverter, OleValuesBetweenTheTwoTableFormats) {
  // With 5000 bytes of tail the stream is 5087 bytes long and needs more than one work buffer, so
  // the trailer's check byte has to be carried from chunk to chunk.
  Bytes stream = OleStream(2, "METAFILEPICT", Bytes(5000, 0x5A));
  EnginePlayer toDbase;
  toDbase.source = NativeOle(stream);
  EXPECT_EQ(VNM_BLOB_DONE, toDbase.Run(VNM_FLD_OLE, VNM_FLD_DBOLE));
  ASSERT_FALSE(toDbase.gaveUp);
  const Bytes& d = toDbase.target;
  const WORD classLen = 14;  // "Paint.Picture" and its zero
  // Header, class name, stream and trailer: 29 + 14 + 5087 + 4 = 5134 bytes. The assertion is
  // fatal because the lines below index into d.
  ASSERT_EQ(29u + classLen + stream.size() + 4, d.size());
  EXPECT_EQ(0x1C15, Get16(&d[0]));
  // The header size includes the class name, 29 + 14 = 43, and is also the offset at which the
  // stream starts.
  EXPECT_EQ(29 + classLen, Get16(&d[2]));
  EXPECT_EQ(2u, Get32(&d[4]));
  EXPECT_EQ(9, Get16(&d[8]));
  EXPECT_EQ(classLen, Get16(&d[10]));
  // Offsets of the two strings checked below: "dBaseObj" with its zero takes bytes 20 to 28, so
  // the class name begins at 29.
  EXPECT_EQ(20, Get16(&d[12]));
  EXPECT_EQ(29, Get16(&d[14]));
  EXPECT_EQ(0x0034, Get16(&d[16]));
  EXPECT_EQ(0x0078, Get16(&d[18]));
  EXPECT_STREQ("dBaseObj", reinterpret_cast<const char*>(d.data() + 20));
  EXPECT_STREQ("Paint.Picture", reinterpret_cast<const char*>(d.data() + 29));
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), d.begin() + 29 + classLen));
  // The lowest byte of the trailer is the XOR of the stream's bytes; the upper three are fixed.
  EXPECT_EQ(0xFE05AD00u | XorOf(stream), Get32(&d[d.size() - 4]));

  // And back: the native header of 250 bytes and the same stream.
  EnginePlayer back;
  back.source = d;
  EXPECT_EQ(VNM_BLOB_DONE, back.Run(VNM_FLD_DBOLE, VNM_FLD_OLE));
  EXPECT_TRUE(back.target == NativeOle(stream));

  // A static object: no class name, the presentation size fields copied.
  Bytes still = OleStream(3, "DIB", B("pixels"));
  EnginePlayer staticOle;
  staticOle.source = NativeOle(still);
  EXPECT_EQ(VNM_BLOB_DONE, staticOle.Run(VNM_FLD_OLE, VNM_FLD_DBOLE));
  ASSERT_GE(staticOle.target.size(), 29u);
  EXPECT_EQ(29, Get16(&staticOle.target[2]));
  EXPECT_EQ(3u, Get32(&staticOle.target[4]));
  EXPECT_EQ(0, Get16(&staticOle.target[10]));
  EXPECT_EQ(0x0034, Get16(&staticOle.target[16]));
  EXPECT_EQ(0x0078, Get16(&staticOle.target[18]));
  // Another presentation class: the size fields count as 0.
  EnginePlayer other;
  // The stream still holds 0x34 and 0x78 as its sizes, so the zeros expected below come from the
  // class name and not from the data.
  other.source = NativeOle(OleStream(3, "TEXT", {}));
  EXPECT_EQ(VNM_BLOB_DONE, other.Run(VNM_FLD_OLE, VNM_FLD_DBOLE));
  ASSERT_GE(other.target.size(), 29u);
  EXPECT_EQ(0, Get16(&other.target[16]));
  EXPECT_EQ(0, Get16(&other.target[18]));

  // Stream bytes that cancel out give the bare trailer.
  Bytes cancel = OleStream(3, "DIB", {});
  // Appending the XOR of all bytes so far makes the new total x ^ x = 0.
  BYTE x = XorOf(cancel);
  cancel.push_back(x);
  EnginePlayer zero;
  zero.source = NativeOle(cancel);
  EXPECT_EQ(VNM_BLOB_DONE, zero.Run(VNM_FLD_OLE, VNM_FLD_DBOLE));
  EXPECT_EQ(0xFE05AD00u, Get32(&zero.target[zero.target.size() - 4]));

  // A first entry that is not of kind 512 is not converted.
  EnginePlayer wrong;
  // The stream is the one converted successfully above; only the kind word differs, so the refusal
  // must come from it.
  wrong.source = NativeOle(stream, 513);
  EXPECT_EQ(VNM_BLOB_DONE, wrong.Run(VNM_FLD_OLE, VNM_FLD_DBOLE));
  EXPECT_TRUE(wrong.gaveUp);
  EXPECT_TRUE(wrong.target.empty());
}

TEST(BlobConverter, ChoosingAConversion) {
  // 4 is expected for the pairs this module converts and 2 for the others. The direction counts
  // too: 900 to dBASE memo is taken and 900 to 901 is not. Type 768 to memo is declined, although
  // TextDirections converts 770 to memo.
  struct Case {
    WORD from, to;
    DWORD answer;
  } cases[] = {{VNM_FLD_MEMO, VNM_FLD_FMTMEMO, 4}, {VNM_FLD_MEMO, 800, 4},          {900, VNM_FLD_DBMEMO, 4},
               {VNM_FLD_OLE, VNM_FLD_DBOLE, 4},    {VNM_FLD_MEMO, VNM_FLD_MEMO, 2}, {VNM_FLD_MEMO, VNM_FLD_OLE, 2},
               {VNM_FLD_OLE, VNM_FLD_MEMO, 2},     {768, VNM_FLD_MEMO, 2},          {900, 901, 2}};
  for (const Case& c : cases) {
    VNMBlobConvRequest r{};
    r.code = VNM_BLOB_CHOOSE;
    r.sourceType = c.from;
    r.targetType = c.to;
    EXPECT_EQ(c.answer, VNMblobConvertCallback(VNM_CB_BLOBCONVERT, 0, &r)) << c.from << " " << c.to;
  }
  VNMBlobConvRequest r{};
  // A code that is none of the known ones, like a null request, is answered with 0.
  r.code = 9;
  EXPECT_EQ(0u, VNMblobConvertCallback(VNM_CB_BLOBCONVERT, 0, &r));
  EXPECT_EQ(0u, VNMblobConvertCallback(VNM_CB_BLOBCONVERT, 0, nullptr));
  // A server memo of subtype 22 from dBASE is translated; of another subtype copied whole.
  EnginePlayer text, binary;
  Bytes upper(256);
  for (int i = 0; i < 256; ++i) upper[i] = BYTE(i >= 'a' && i <= 'z' ? i - 32 : i);
  // The literal is split because b is a hex digit: "\x01b" would be read as a single escape. The
  // control character passes through here, whereas a dBASE memo going to a formatted memo is given
  // up for one.
  text.source = binary.source =
      B("mixed\x01"
        "bytes");
  text.table = binary.table = upper;
  text.subtype = 22;
  binary.subtype = 5;
  EXPECT_EQ(VNM_BLOB_DONE, text.Run(VNM_FLD_DBMEMO, 800));
  EXPECT_EQ(VNM_BLOB_DONE, binary.Run(VNM_FLD_DBMEMO, 800));
  EXPECT_TRUE(text.target == B("MIXED\x01"
                               "BYTES"));
  // The player offered a table here as well, so the unchanged lower case shows that it was not
  // used.
  EXPECT_TRUE(binary.target == binary.source);
  EXPECT_EQ(DWORD(VNM_BLOB_OP_COPY), binary.ops.back());
}

TEST(MemoTextLocator, SetUpRestartHeaderAndTearDown) {
  VNMMemoLocator r{};
  // Everything but the version stays at its zero or size value; version 2 is refused and the same
  // request with 3 is accepted further down.
  r.version = 2;
  r.size = 24;
  EXPECT_EQ(0u, VNMmemoTextCallback(10, 0, &r));
  r.version = 3;
  r.sizeA = 64;
  r.sizeB = 32;
  ASSERT_EQ(1u, VNMmemoTextCallback(10, 0, &r));
  // The request carries handles, not pointers; the window and, inside it, the buffer each have to
  // be looked up.
  VNMMemoWindow* a = reinterpret_cast<VNMMemoWindow*>(VNMcallbackData(r.windowA));
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, VNMcallbackData(r.windowB));
  BYTE* buffer = VNMcallbackData(a->buffer);
  ASSERT_NE(nullptr, buffer);
  // Restarting aims the window at the first 8 bytes, enough for the count and the first entry.
  EXPECT_EQ(6u, VNMmemoTextCallback(11, 0, &r));
  EXPECT_EQ(0u, a->offset);
  EXPECT_EQ(8u, a->length);
  // The header of a formatted memo with three entries and 77 bytes of text.
  Bytes header = MemoHeader(77);
  // Three entries make the directory 2 + 3 * 6 = 20 bytes long, which is where the text must then
  // be looked for.
  header[0] = 3;
  std::memcpy(buffer, header.data(), 8);
  // The reader takes the 8 bytes in the buffer as the header because the window's offset is 0, and
  // moves the window on to the text.
  EXPECT_EQ(5, VNMcallbackCall(r.reader, a));
  EXPECT_EQ(20u, a->offset);
  EXPECT_EQ(77u, a->length);
  EXPECT_EQ(5, VNMcallbackCall(r.reader, a));  // not at 0: back to the header
  EXPECT_EQ(0u, a->offset);
  EXPECT_EQ(8u, a->length);
  // The buffer still holds the header, now with a first entry that is not text, so the reader
  // reports failure instead of a position.
  buffer[2] = 1;
  EXPECT_EQ(-1, VNMcallbackCall(r.reader, a));
  EXPECT_EQ(2u, VNMmemoTextCallback(13, 0, &r));
  // Kept aside because tearing down receives r and may clear the handle in it; the old value must
  // no longer lead to any data.
  DWORD stale = r.windowA;
  EXPECT_EQ(1u, VNMmemoTextCallback(12, 0, &r));
  EXPECT_EQ(nullptr, VNMcallbackData(stale));
  // A handle that was never given out is answered with 0 rather than called.
  EXPECT_EQ(0, VNMcallbackCall(99, nullptr));
}

class EngineCallbacks : public DbTest {};

struct Registration {
  WORD kind;
  ULONG_PTR client;
  WORD length;
  // False when the call passed no function, so that such a call is not mistaken for a
  // registration.
  bool set;
};
// Global because the engine table takes a plain function, which can't capture anything. Each phase
// of a test clears it first.
std::vector<Registration> registrations;
ZqeResult WINAPI RecordRegistration(hZqeCur cur, WORD kind, ULONG_PTR client, WORD length, void* buffer,
                                    ZqeCallbackFn fn) {
  // Registrations for a cursor are left out of the record but passed on like the others, so the
  // callbacks really take effect.
  if (!cur) registrations.push_back({kind, client, length, fn != nullptr});
  return ZqeRegisterCallback(cur, kind, client, length, buffer, fn);
}

TEST_F(EngineCallbacks, RegisteredAtStartAndForEverySession) {
  registrations.clear();
  // Must be in place before the start, since the registrations expected below happen during it.
  coresvc::db::Engine().registerCallback = RecordRegistration;
  StartOrFail();
  auto has = [&](WORD kind, WORD length) {
    return std::any_of(registrations.begin(), registrations.end(),
                       [&](const Registration& r) { return r.kind == kind && r.length == length && r.set; });
  };
  EXPECT_TRUE(has(VNM_CB_INPUTREQUEST, 778));
  EXPECT_TRUE(has(VNM_CB_MEMOTEXT, 24));
  EXPECT_TRUE(has(VNM_CB_BLOBCONVERT, 38));
  EXPECT_TRUE(has(VNM_CB_DBLOGIN, 80));
  for (const Registration& r : registrations) {
    if (r.kind == VNM_CB_INPUTREQUEST) {
      // The client value is the session itself, which is how the input request callback finds the
      // session it belongs to.
      EXPECT_EQ(reinterpret_cast<ULONG_PTR>(session), r.client);
    }
  }
  // What the first session registered would otherwise satisfy the checks on the second.
  registrations.clear();
  VNMSession* second = VNMnewSession("second", 0, desk->window());
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(has(VNM_CB_MEMOTEXT, 24));
  EXPECT_TRUE(has(VNM_CB_BLOBCONVERT, 38));
  EXPECT_FALSE(has(VNM_CB_INPUTREQUEST, 778));
  VNMfreeSession(second);
  // The remaining code and the fixture's teardown go on with the fixture's own session as the
  // current one.
  VNMsetCurrSession(session);
}

VNMInputRequest Request(DWORD id, WORD count, WORD selected, WORD remember) {
  // Three choices are filled in whatever the count says, so a request with count 2 shows that the
  // dialog goes by the count and not by the texts.
  VNMInputRequest r{};
  r.request = id;
  r.count = count;
  r.selected = selected;
  r.remember = remember;
  std::strcpy(r.message, "Table ORDERS was not found.");
  const char* keys[3] = {"Create", "Skip", "Stop"};
  for (int i = 0; i < 3; ++i) {
    std::strcpy(r.choices[i].keyword, keys[i]);
    std::strcpy(r.choices[i].help, (std::string("Help for ") + keys[i]).c_str());
  }
  return r;
}

std::string TextOf(HWND dialog, int id) {
  // Starts empty, so a control without text compares as an empty string.
  char text[256] = "";
  GetWindowTextA(ui::FindControl(dialog, id), text, sizeof text);
  return text;
}

TEST_F(EngineCallbacks, InputRequests) {
  StartOrFail();
  ui::TakeDialogLog();  // what the tests before this one left in the log
  ULONG_PTR client = reinterpret_cast<ULONG_PTR>(session);
  EXPECT_EQ(VNM_IR_ABORT, VNMinputRequestCallback(VNM_CB_INPUTREQUEST, client, nullptr));

  // A missing table while the session opens one: answered without a dialog.
  VNMInputRequest r = Request(1, 3, 2, 1);
  // Id 1 is the request for a missing table. The flag settles it with the selection left at 2, and
  // the remember mark is cleared so that the answer isn't kept for later requests.
  session->flags |= VNMS_OPENING_TABLE;
  EXPECT_EQ(VNM_IR_ANSWERED, VNMinputRequestCallback(VNM_CB_INPUTREQUEST, client, &r));
  EXPECT_EQ(0, r.remember);
  EXPECT_EQ(2, r.selected);
  EXPECT_TRUE(ui::TakeDialogLog().empty());
  // Without this the requests below could be answered silently as well.
  session->flags &= ~DWORD(VNMS_OPENING_TABLE);

  // The dialog: the message, the choices given, the help text of the selection.
  bool checked = false;
  LONG blockedWhileOpen = 0;
  ui::AddDialogRule({"Information Requested", IDD_VNM_INPUTREQUEST},
                    {ui::Run([&](HWND d) {
                       EXPECT_EQ("Table ORDERS was not found.", TextOf(d, IDC_VNM_IRMESSAGE));
                       EXPECT_EQ("Create", TextOf(d, IDC_VNM_IRCHOICE));
                       EXPECT_TRUE(IsWindowVisible(ui::FindControl(d, IDC_VNM_IRCHOICE + 2)));
                       EXPECT_FALSE(IsWindowVisible(ui::FindControl(d, IDC_VNM_IRCHOICE + 3)));
                       EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_VNM_IRCHOICE));  // 0 becomes 1
                       EXPECT_EQ("Help for Create", TextOf(d, IDC_VNM_IRHELPTEXT));
                       EXPECT_TRUE(IsWindowVisible(ui::FindControl(d, IDC_VNM_IRREMEMBER)));
                       EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, IDC_VNM_IRREMEMBER));
                       // Called with 0 to read the block count without changing it. It must be
                       // above 0 while the dialog is open and 0 again after the callback.
                       blockedWhileOpen = VNMblockEngine(session, 0);
                       checked = true;
                     }),
                     ui::PressButton(IDC_VNM_IRCHOICE + 2), ui::Run([&](HWND d) {
                       EXPECT_EQ("Help for Stop", TextOf(d, IDC_VNM_IRHELPTEXT));
                       EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, IDC_VNM_IRCHOICE));
                     }),
                     ui::SetCheck(IDC_VNM_IRREMEMBER, BST_CHECKED), ui::PressButton(IDOK)},
                    true);
  // The dialog rule has to be in place before the callback, which returns only when the dialog has
  // been answered. Selection 0 is outside 1 to 3 and counts as the first choice.
  r = Request(7, 3, 0, 1);
  EXPECT_EQ(VNM_IR_ANSWERED, VNMinputRequestCallback(VNM_CB_INPUTREQUEST, client, &r));
  EXPECT_TRUE(checked);
  EXPECT_GT(blockedWhileOpen, 0);
  EXPECT_EQ(0, VNMblockEngine(session, 0));
  // Selections count from 1 and the control ids from IDC_VNM_IRCHOICE + 0, so pressing + 2 gives
  // 3.
  EXPECT_EQ(3, r.selected);
  EXPECT_EQ(1, r.remember);

  // Nothing to remember: the box is hidden; Cancel aborts and keeps the selection.
  ui::AddDialogRule({"", IDD_VNM_INPUTREQUEST},
                    {ui::Run([&](HWND d) { EXPECT_FALSE(IsWindowVisible(ui::FindControl(d, IDC_VNM_IRREMEMBER))); }),
                     ui::PressButton(IDC_VNM_IRCHOICE + 1), ui::PressButton(IDCANCEL)},
                    true);
  r = Request(1, 2, 1, 0);
  EXPECT_EQ(VNM_IR_ABORT, VNMinputRequestCallback(VNM_CB_INPUTREQUEST, client, &r));
  // The request came in with 1 selected; the 2 pressed before Cancel is written back even though
  // the answer is to abort.
  EXPECT_EQ(2, r.selected);
  EXPECT_EQ(0, r.remember);
}

// The engine calling these callbacks: tables of an id and a memo field in the test's
// working folder, written and read through the engine.
class EngineTables : public DbTest {
 protected:
  void SetUp() override {
    // The engine must be running and the working folder known before the database can be opened on
    // it.
    DbTest::SetUp();
    StartOrFail();
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
  }
  void TearDown() override {
    // Teardown also runs after a failed SetUp, where db is still 0. The database is closed first,
    // as the base teardown ends what it depends on.
    if (db) ZqeCloseDatabase(&db);
    DbTest::TearDown();
  }
  static ZqeFieldDesc Field(WORD num, const char* name, WORD type, WORD sub, SHORT size) {
    ZqeFieldDesc d;
    std::memset(&d, 0, sizeof d);
    d.fieldNum = num;
    std::strncpy(d.name, name, 31);
    d.type = type;
    d.subType = sub;
    d.units1 = size;
    return d;
  }
  std::vector<ZqeFieldDesc> Fields(WORD memoKind) {
    // ID is the same in each table and only the memo's subtype varies, so the same description
    // serves for creating a table and for restructuring it.
    return {Field(1, "ID", ZQE_FLD_SHORT, 0, 0), Field(2, "TEXT", ZQE_FLD_BLOB, memoKind, 10)};
  }
  ZqeCreateBlock Block(const char* name, std::vector<ZqeFieldDesc>& fields, ZqeIndexDesc* key) {
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = WORD(fields.size());
    // The block points into the caller's vector and key and owns nothing; both must live until the
    // engine call that uses the block has returned.
    b.fields = fields.data();
    // Restructure passes no key, which leaves the index count at 0.
    if (key) {
      b.indexCount = 1;
      b.indexes = key;
    }
    return b;
  }
  // A table of records (id, memo bytes); a record without bytes has a blank memo.
  void Make(const char* name, WORD memoKind, const std::vector<std::pair<SHORT, std::optional<Bytes>>>& records) {
    std::vector<ZqeFieldDesc> f = Fields(memoKind);
    ZqeIndexDesc key;
    std::memset(&key, 0, sizeof key);
    key.primary = key.unique = key.maintained = 1;
    key.keyFieldCount = 1;
    // The primary key is field 1, the ID. It gives Memos its order and lets a batch move match
    // records by ID.
    key.keyFields[0] = 1;
    ZqeCreateBlock b = Block(name, f, &key);
    // A fatal assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
    Add(name, records);
  }
  void Add(const char* name, const std::vector<std::pair<SHORT, std::optional<Bytes>>>& records) {
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
    ZqeCursorProps props;
    ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &props));
    Bytes rec(props.recBufSize);
    for (const auto& [id, memo] : records) {
      // Done for each record, so a blank memo can't inherit the previous record's value.
      ASSERT_EQ(ZQE_OK, ZqeInitRecord(c, rec.data()));
      ASSERT_EQ(ZQE_OK, ZqePutField(c, 1, rec.data(), &id));
      // No bytes at all leaves the field blank, while an empty vector opens the BLOB and writes 0
      // bytes. Memos keeps the two apart as well.
      if (memo) {
        ASSERT_EQ(ZQE_OK, ZqeOpenBlob(c, rec.data(), 2, ZQE_BLOB_READWRITE));
        ASSERT_EQ(ZQE_OK, ZqePutBlob(c, rec.data(), 2, 0, DWORD(memo->size()), memo->data()));
      }
      ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
      // Only after the insert, which still needs the open BLOB.
      ZqeFreeBlob(c, rec.data(), 0);
    }
    ZqeCloseCursor(&c);
  }
  // Every record's memo in the table's order; nullopt for a blank one.
  std::vector<std::optional<Bytes>> Memos(const char* name) {
    std::vector<std::optional<Bytes>> out;
    hZqeCur c = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &c));
    // A fatal assertion isn't possible in a function that returns a value, so a failed open ends
    // here with an empty list.
    if (!c) return out;
    ZqeCursorProps props;
    EXPECT_EQ(ZQE_OK, ZqeGetCursorProps(c, &props));
    std::vector<ZqeFieldDesc> descs(props.fields);
    EXPECT_EQ(ZQE_OK, ZqeGetFieldDescs(c, descs.data()));
    Bytes rec(props.recBufSize);
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      // The blank mark lies in the record buffer at the offset given by the second field's
      // description, and is tested before the BLOB is opened.
      if (rec[descs[1].nullOffset]) {
        out.push_back(std::nullopt);
        continue;
      }
      EXPECT_EQ(ZQE_OK, ZqeOpenBlob(c, rec.data(), 2, ZQE_BLOB_READONLY));
      DWORD size = 0, read = 0;
      EXPECT_EQ(ZQE_OK, ZqeGetBlobSize(c, rec.data(), 2, &size));
      Bytes b(size);
      EXPECT_EQ(ZQE_OK, ZqeGetBlob(c, rec.data(), 2, 0, size, b.data(), &read));
      ZqeFreeBlob(c, rec.data(), 2);
      out.push_back(b);
    }
    ZqeCloseCursor(&c);
    return out;
  }
  ZqeResult Restructure(const char* name, WORD memoKind, WORD analyzeOnly = 0) {
    std::vector<ZqeFieldDesc> f = Fields(memoKind);
    // One operation per field, in the order of the fields: ID stays and TEXT is changed.
    std::vector<DWORD> ops = {ZQE_CR_NOOP, ZQE_CR_MODIFY};
    ZqeCreateBlock b = Block(name, f, nullptr);
    b.fieldOps = ops.data();
    return ZqeDoRestructure(db, 1, &b, nullptr, nullptr, nullptr, analyzeOnly);
  }
  hZqeDb db = 0;
};

std::optional<Bytes> Memo(const std::string& text) { return B(text); }
std::optional<Bytes> Fmt(const std::string& text, const std::string& extra = "") {
  return FormattedMemo(B(text), B(extra));
}
// A formatted memo whose header gives no entries: no conversion takes it.
const Bytes kMalformed = B(std::string("\0\0\0\0\x05\0\0\0hello", 13));

// A restructure between memo and formatted memo converts each value through the BLOB
// conversion; a value that does not convert becomes blank, never a part of a conversion,
// and the restructure says that values were lost (and, asked first, changes nothing).
TEST_F(EngineTables, RestructureConvertsBetweenTheMemoKinds) {
  // The same boundary case as in the converter test, this time with the engine supplying the
  // chunks.
  std::string lfAtEnd = std::string(4095, 'a') + "\nb";
  Make("NOTES.DB", ZQE_SUB_MEMO, {{1, Memo("a\nb\r\nc")}, {2, Memo(lfAtEnd)}, {3, std::nullopt}, {4, Memo("")}});
  // A blank and an empty memo don't count as lost values, so the plain success code is expected.
  ASSERT_EQ(ZQE_OK, Restructure("NOTES.DB", ZQE_SUB_FMTMEMO));
  std::vector<std::optional<Bytes>> want = {Fmt("a\r\nb\r\nc"), Fmt(std::string(4095, 'a') + "\r\nb"), std::nullopt,
                                            Fmt("")};
  EXPECT_EQ(want, Memos("NOTES.DB"));

  // Back to memo, with a formatted memo that has more than its text, and a malformed one.
  Add("NOTES.DB", {{5, Fmt("x\r\ny", "more")}, {6, kMalformed}});
  ASSERT_EQ(ZQE_OBJMODIFIED, Restructure("NOTES.DB", ZQE_SUB_MEMO, 1));
  auto before = Memos("NOTES.DB");
  ASSERT_EQ(6u, before.size());
  EXPECT_EQ(kMalformed, before[5]);  // only asked: nothing changed
  // The result is the same as when only asked, but this time the table is changed.
  EXPECT_EQ(ZQE_OBJMODIFIED, Restructure("NOTES.DB", ZQE_SUB_MEMO));
  // The first memo began as "a\nb\r\nc" and comes back as "a\nb\nc", because on the way back each
  // pair becomes a line feed. Record 5 loses the entry after its text, and record 6 becomes blank.
  want = {Memo("a\nb\nc"), Memo(lfAtEnd), std::nullopt, Memo(""), Memo("x\ny"), std::nullopt};
  EXPECT_EQ(want, Memos("NOTES.DB"));
}

// A batch move from formatted memos into memos: a converted value replaces the record's,
// a value that does not convert leaves the record's value as it was (a new record's
// blank), and its source record is counted as a problem.
TEST_F(EngineTables, BatchMoveKeepsTheTargetOfAValueThatDoesNotConvert) {
  // IDs 1 and 2 exist in both tables and are updates; 3 and 4 are new. Each group has one memo
  // that converts and one that doesn't.
  Make("DEST.DB", ZQE_SUB_MEMO, {{1, Memo("old one")}, {2, Memo("old two")}});
  Make("SRC.DB", ZQE_SUB_FMTMEMO, {{1, Fmt("new\r\none")}, {2, kMalformed}, {3, kMalformed}, {4, Fmt("four")}});
  ZqeBatTblDesc s, d;
  std::memset(&s, 0, sizeof s);
  std::memset(&d, 0, sizeof d);
  s.db = d.db = db;
  std::strcpy(s.tableName, "SRC.DB");
  std::strcpy(d.tableName, "DEST.DB");
  std::strcpy(s.tableType, "VANDREL");
  std::strcpy(d.tableType, "VANDREL");
  DWORD problems = 0, violations = 0, changed = 0;
  ASSERT_EQ(ZQE_OK, ZqeBatchMove(&s, 0, &d, 0, ZQE_BAT_APPENDUPDATE, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                 nullptr, &problems, &violations, &changed, 0, 0, nullptr, 1));
  // Records 2 and 3 are the problems, yet all four count as changed: record 3 is still appended,
  // only with a blank memo.
  EXPECT_EQ(2u, problems);
  EXPECT_EQ(4u, changed);
  std::vector<std::optional<Bytes>> want = {Memo("new\none"), Memo("old two"), std::nullopt, Memo("four")};
  EXPECT_EQ(want, Memos("DEST.DB"));
}

// Criteria on a formatted memo compare its plain text, which the text locator finds: a
// pattern at the start of the text, and the data of the memo's other entries is no text.
TEST_F(EngineTables, CriteriaOnFormattedMemosCompareThePlainText) {
  // Record 2 has "green" only in its second entry, so it would turn up under "..green.." if more
  // than the text were searched.
  Make("NOTES.DB", ZQE_SUB_FMTMEMO,
       {{1, Fmt("green apple")}, {2, Fmt("red", "green")}, {3, Fmt("dark green")}, {4, std::nullopt}});
  struct Case {
    const char* criterion;
    std::vector<SHORT> ids;
  } cases[] = {
      {"green..", {1}}, {"..green..", {1, 3}}, {"\"dark green\"", {3}}, {"blank", {4}}, {"not blank", {1, 2, 3}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.criterion);
    // The check mark stands under ID alone, so the answer table has the ID as its field 1, and the
    // criterion goes under TEXT.
    std::string text = std::string("Query\n\nNOTES.DB | ID | TEXT |\n | Check | ") + k.criterion + " |\n\nEndQuery\n";
    hZqeStmt st = 0;
    ASSERT_EQ(ZQE_OK, ZqeQryPrepare(db, ZQE_LANG_QBE, text.c_str(), 0, &st));
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeQryExecute(st, &c));
    ZqeCursorProps props;
    ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &props));
    Bytes rec(props.recBufSize);
    std::vector<SHORT> ids;
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      SHORT id = 0;
      WORD blank = 0;
      ASSERT_EQ(ZQE_OK, ZqeGetField(c, 1, rec.data(), &id, &blank));
      ids.push_back(id);
    }
    EXPECT_EQ(k.ids, ids);
    ZqeCloseCursor(&c);
    // The statement goes after the cursor that was opened from it.
    ZqeQryFree(&st);
  }
}

// Opening a table that is not there asks the user in the "Information Requested" dialog,
// driven headless: Cancel gives up, and so does OK on the first choice; Retry with the
// table put back opens it. While the session opens a table itself nothing is shown.
TEST_F(EngineTables, AMissingTableIsAskedForInTheDialog) {
  Make("COLORS.DB", ZQE_SUB_MEMO, {});
  const std::string there = hostRoot + "/work/COLORS.DB", away = hostRoot + "/work/COLORS.OLD";
  // The file is moved behind the engine's back; Make has closed its cursor by then.
  ASSERT_EQ(0, std::rename(there.c_str(), away.c_str()));
  auto open = [&] {
    hZqeCur c = 0;
    ZqeResult r = ZqeOpenTable(db, "COLORS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c);
    // A cursor left open would hold on to the table that the test renames again below.
    if (c) ZqeCloseCursor(&c);
    return r;
  };
  // Empties the log so that the count of three further down covers this test alone.
  ui::TakeDialogLog();
  bool shown = false;
  const ui::DialogMatch dialog{"Information Requested", IDD_VNM_INPUTREQUEST};
  ui::AddDialogRule(dialog,
                    {ui::Run([&](HWND d) {
                       EXPECT_EQ("Table COLORS.DB was not found.", TextOf(d, IDC_VNM_IRMESSAGE));
                       EXPECT_EQ("Cancel", TextOf(d, IDC_VNM_IRCHOICE));
                       EXPECT_EQ("Retry", TextOf(d, IDC_VNM_IRCHOICE + 1));
                       EXPECT_FALSE(IsWindowVisible(ui::FindControl(d, IDC_VNM_IRCHOICE + 2)));
                       shown = true;
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(ZQE_NOSUCHTABLE, open());
  EXPECT_TRUE(shown);
  // No choice is pressed first, so OK confirms the preselected one, which is Cancel.
  ui::AddDialogRule(dialog, {ui::PressButton(IDOK)}, true);
  EXPECT_EQ(ZQE_NOSUCHTABLE, open());
  // The file comes back while the dialog is open and before Retry is confirmed, so the engine
  // finds it on its second look.
  ui::AddDialogRule(dialog,
                    {ui::Run([&](HWND) { ASSERT_EQ(0, std::rename(away.c_str(), there.c_str())); }),
                     ui::PressButton(IDC_VNM_IRCHOICE + 1), ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(ZQE_OK, open());
  ASSERT_EQ(0, std::rename(there.c_str(), away.c_str()));
  session->flags |= VNMS_OPENING_TABLE;
  EXPECT_EQ(ZQE_NOSUCHTABLE, open());
  session->flags &= ~DWORD(VNMS_OPENING_TABLE);
  std::vector<ui::DialogRecord> log = ui::TakeDialogLog();
  // Cancel, OK and Retry make three dialogs; the fourth open, with the flag set, must not add
  // another.
  ASSERT_EQ(3u, log.size());
  for (const ui::DialogRecord& r : log) {
    EXPECT_EQ(UINT(IDD_VNM_INPUTREQUEST), r.templateId);
    EXPECT_TRUE(r.answered);
  }
  EXPECT_EQ(0, VNMblockEngine(session, 0));
}

// The working-directory probe opens a table that is not meant to exist: the desktop's session
// asks the user nothing, and the folder is good.
TEST_F(EngineTables, TheWorkingDirectoryProbeAsksNothingForItsMissingTable) {
  ui::TakeDialogLog();
  // If a dialog did come up, this rule would close it instead of leaving the test waiting, and the
  // log check below would then fail.
  ui::AddDialogRule({"Information Requested", IDD_VNM_INPUTREQUEST}, {ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(1, IsGoodWorkDir(work.c_str()));
  EXPECT_TRUE(ui::TakeDialogLog().empty());
  // The probe must not leave the flag set, or later requests for missing tables would go unasked.
  EXPECT_EQ(0u, session->flags & VNMS_OPENING_TABLE);
}

}  // namespace dbcallback_test
