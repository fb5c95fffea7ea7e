// BLOB fields: a 10 MB graphic written and read in pieces, memos in the table's code page
// stored as UTF-8, and the open, truncate and free rules.
#include <cstring>
#include <string>

#include "zqe_fixture.h"

using namespace zqetest;

namespace blob_test {

// Writes BLOB fields through a table cursor and reads them back, through the engine and with
// SQLite on the table's file. A BLOB is opened against a record buffer, and the calls that read,
// write, truncate or free it name the same cursor, buffer and field number. Changes reach the
// table only when the record is inserted or modified while the BLOB is still open, so the tests
// write the record first and free the BLOB after it. Each test creates its own MEDIA table and
// holds one cursor on it.
class Blobs : public ZqeDir {
 protected:
  hZqeCur c = 0;
  void SetUp() override {
    ZqeDir::SetUp();
    // The tests name fields by their place in this list, counted from 1: Id is 1, Notes 2 and
    // Picture 3. Reordering them breaks the numbers below.
    ASSERT_EQ(Create("MEDIA",
                     {Fld("Id", ZQE_FLD_LONG), Fld("Notes", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 10),
                      Fld("Picture", ZQE_FLD_BLOB, ZQE_SUB_GRAPHIC)},
                     {Idx(nullptr, {1})}),
              ZQE_OK);
    c = Open("MEDIA");
  }
};

TEST_F(Blobs, TenMegabytesGoInAndComeBackInPieces) {
  const DWORD size = 10u * 1024 * 1024;
  std::vector<BYTE> data(size);
  // The top byte of a wrapping product scatters the values (0, 0x9E, 0x3C, ...), so a piece stored
  // at a wrong offset shows in the comparison.
  for (DWORD i = 0; i < size; i++) data[i] = BYTE((i * 2654435761u) >> 24);
  Rec r(c);
  r.Put<LONG>(1, 1);
  ASSERT_EQ(ZqeOpenBlob(c, r.data(), 3, ZQE_BLOB_READWRITE), ZQE_OK);
  EXPECT_EQ(ZqeOpenBlob(c, r.data(), 3, ZQE_BLOB_READWRITE), ZQE_BLOBOPENED);
  // The loop makes ten full pieces and a last one of 485730 bytes.
  const DWORD chunk = 1000003;  // pieces that do not divide the size
  for (DWORD off = 0; off < size; off += chunk)
    ASSERT_EQ(ZqePutBlob(c, r.data(), 3, off, std::min(chunk, size - off), data.data() + off), ZQE_OK);
  // The insert must come before the free, since it is what stores the pieces put so far.
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  ASSERT_EQ(ZqeFreeBlob(c, r.data(), 0), ZQE_OK);

  Rec b(c);
  ASSERT_EQ(ZqeSetToBegin(c), ZQE_OK);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, b.data(), nullptr), ZQE_OK);
  EXPECT_FALSE(b.IsBlank(3));
  EXPECT_TRUE(b.IsBlank(2));
  // An open belongs to one record buffer: b was only read, so its picture is not open yet.
  EXPECT_EQ(ZqeGetBlob(c, b.data(), 3, 0, 10, data.data(), nullptr), ZQE_BLOBNOTOPEN);
  ASSERT_EQ(ZqeOpenBlob(c, b.data(), 3, ZQE_BLOB_READONLY), ZQE_OK);
  DWORD got = 0;
  ASSERT_EQ(ZqeGetBlobSize(c, b.data(), 3, &got), ZQE_OK);
  EXPECT_EQ(got, size);
  std::vector<BYTE> back(size, 0);
  // 10 MB is exactly 160 of these pieces, so every read must be full.
  const DWORD piece = 65536;
  for (DWORD off = 0; off < size; off += piece) {
    DWORD read = 0;
    ASSERT_EQ(ZqeGetBlob(c, b.data(), 3, off, piece, back.data() + off, &read), ZQE_OK);
    ASSERT_EQ(read, std::min(piece, size - off));
  }
  EXPECT_TRUE(back == data);
  // Starting at 7 proves that the call itself sets the count to 0.
  DWORD read = 7;
  ASSERT_EQ(ZqeGetBlob(c, b.data(), 3, size + 5, 10, back.data(), &read), ZQE_OK);  // past the end
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(ZqePutBlob(c, b.data(), 3, 0, 1, "x"), ZQE_BLOBREADONLY);
  ASSERT_EQ(ZqeFreeBlob(c, b.data(), 3), ZQE_OK);
  EXPECT_EQ(ZqeFreeBlob(c, b.data(), 3), ZQE_BLOBNOTOPEN);

  // Truncating and writing back keeps the head.
  ASSERT_EQ(ZqeOpenBlob(c, b.data(), 3, ZQE_BLOB_READWRITE), ZQE_OK);
  ASSERT_EQ(ZqeTruncateBlob(c, b.data(), 3, 100), ZQE_OK);
  ASSERT_EQ(ZqeModifyRecord(c, b.data(), 0), ZQE_OK);
  ASSERT_EQ(ZqeFreeBlob(c, b.data(), 0), ZQE_OK);
  // Reading the record again makes the size of 100 come from the table and not from the BLOB just
  // freed.
  ASSERT_EQ(ZqeGetRecord(c, 0, b.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenBlob(c, b.data(), 3, ZQE_BLOB_READONLY), ZQE_OK);
  ASSERT_EQ(ZqeGetBlobSize(c, b.data(), 3, &got), ZQE_OK);
  EXPECT_EQ(got, 100u);
  ASSERT_EQ(ZqeGetBlob(c, b.data(), 3, 0, 100, back.data(), &read), ZQE_OK);
  EXPECT_EQ(0, std::memcmp(back.data(), data.data(), 100));
}

TEST_F(Blobs, MemosAreTextAndUnwrittenChangesAreDropped) {
  Rec r(c);
  r.Put<LONG>(1, 1);
  // The text is split because a hex escape takes every hex digit that follows: \xDF and the letter
  // e would become one escape.
  const char memo[] =
      "Gr\xFC\xDF"
      "e aus K\xF6ln";  // Windows-1252
  ASSERT_EQ(ZqeOpenBlob(c, r.data(), 2, ZQE_BLOB_READWRITE), ZQE_OK);
  ASSERT_EQ(ZqePutBlob(c, r.data(), 2, 0, DWORD(std::strlen(memo)), memo), ZQE_OK);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  ASSERT_EQ(ZqeFreeBlob(c, r.data(), 2), ZQE_OK);

  Rec b(c);
  ASSERT_EQ(ZqeGetRecord(c, 0, b.data(), nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenBlob(c, b.data(), 2, ZQE_BLOB_READWRITE), ZQE_OK);
  DWORD size = 0, read = 0;
  ASSERT_EQ(ZqeGetBlobSize(c, b.data(), 2, &size), ZQE_OK);
  // Sizes count bytes of the table's code page: 14 here, while the same text takes 17 bytes as
  // UTF-8 in the file.
  EXPECT_EQ(size, std::strlen(memo));
  char text[64] = {};
  ASSERT_EQ(ZqeGetBlob(c, b.data(), 2, 0, size, text, &read), ZQE_OK);
  EXPECT_STREQ(text, memo);
  // A change freed before the record is written is lost, as the callers expect.
  ASSERT_EQ(ZqePutBlob(c, b.data(), 2, 0, 3, "XYZ"), ZQE_OK);
  ASSERT_EQ(ZqeFreeBlob(c, b.data(), 2), ZQE_OK);
  // The record is still written without error, and the SQLite query below finds the old text.
  ASSERT_EQ(ZqeModifyRecord(c, b.data(), 0), ZQE_OK);
  ZqeCloseCursor(&c);

  sqlite3* s = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir + "/MEDIA.DB").c_str(), &s, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(s, "SELECT \"Notes\", typeof(\"Picture\") FROM records", -1, &q, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
  EXPECT_STREQ((const char*)sqlite3_column_text(q, 0),
               "Gr\xC3\xBC\xC3\x9F"
               "e aus K\xC3\xB6ln");
  // A BLOB that was never written is stored as NULL, not as an empty value.
  EXPECT_STREQ((const char*)sqlite3_column_text(q, 1), "null");
  sqlite3_finalize(q);
  sqlite3_close(s);
}

TEST_F(Blobs, BadCallsAnswerCodes) {
  Rec r(c);
  EXPECT_EQ(ZqeOpenBlob(c, r.data(), 1, ZQE_BLOB_READONLY), ZQE_INVALIDFIELDNO);  // not a BLOB field
  EXPECT_EQ(ZqeOpenBlob(c, r.data(), 9, ZQE_BLOB_READONLY), ZQE_INVALIDFIELDNO);
  // The missing pointer is reported even though the BLOB is not open either.
  EXPECT_EQ(ZqeGetBlobSize(c, r.data(), 3, nullptr), ZQE_INVALIDPARAM);
  DWORD size = 5;
  EXPECT_EQ(ZqeGetBlobSize(c, r.data(), 3, &size), ZQE_BLOBNOTOPEN);
  ASSERT_EQ(ZqeOpenBlob(c, r.data(), 3, ZQE_BLOB_READWRITE), ZQE_OK);
  // The end, 0x7FFFFFF0 + 100 = 0x80000054, lies beyond the signed 32-bit range. The source holds
  // two bytes only, so the call has to refuse before it copies.
  EXPECT_EQ(ZqePutBlob(c, r.data(), 3, 0x7FFFFFF0u, 100, "x"), ZQE_INVALIDPARAM);
  ASSERT_EQ(ZqeGetBlobSize(c, r.data(), 3, &size), ZQE_OK);
  EXPECT_EQ(size, 0u);  // a new record's BLOB starts empty
  hZqeCur ro = Open("MEDIA", nullptr, 1);
  Rec x(ro);
  // On this cursor the refusal comes at the open, before any write is tried.
  EXPECT_EQ(ZqeOpenBlob(ro, x.data(), 3, ZQE_BLOB_READWRITE), ZQE_READONLYFIELD);
  ZqeCloseCursor(&ro);
}

}  // namespace blob_test
