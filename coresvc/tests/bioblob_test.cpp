// Tagged-record streams over a BLOB field of a table: a document written into the field
// and read back, the already-open BLOB left to its owner, and engine errors passed on.
#include <gtest/gtest.h>

#include <vector>

#include "coresvc/biostream.h"
#include "enginefixture.h"

namespace bioblob_test {

typedef std::vector<BYTE> Bytes;

// Each test stores a row, brings it into the record buffer with ToFirstRecord, and then works on
// the BLOB both through a stream and through direct Zqe calls. Both routes use the same cursor and
// record buffer, so what one leaves open or writes is visible to the other.
class BlobStream : public EngineTable {
 protected:
  // The source holds a bare pointer into the record's storage, so that buffer must not be resized
  // while a source or a stream made from it is in use.
  BIOBLOBSOURCE Source() {
    BIOBLOBSOURCE source;
    source.cursor = cursor;
    source.field = 2;
    source.record = record.data();
    return source;
  }
  // A failing ASSERT here returns from this helper only; the calling test carries on.
  void ToFirstRecord() {
    ASSERT_EQ(ZQE_OK, ZqeSetToBegin(cursor));
    ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(cursor, 0, record.data(), nullptr));
  }
  // EXPECT is used because ASSERT cannot return from a function with a result. The BLOB is freed
  // again, so a stream opened afterwards finds it closed.
  DWORD StoredSize() {
    DWORD size = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenBlob(cursor, record.data(), 2, 0));
    EXPECT_EQ(ZQE_OK, ZqeGetBlobSize(cursor, record.data(), 2, &size));
    EXPECT_EQ(ZQE_OK, ZqeFreeBlob(cursor, record.data(), 2));
    return size;
  }
};

TEST_F(BlobStream, DocumentGoesIntoTheFieldAndComesBack) {
  Insert(1);
  ToFirstRecord();
  BIOBLOBSOURCE source = Source();
  BIOSTRUCT* s = nullptr;
  ASSERT_EQ(0, bioOpen(7, &source, &s, BIO_WRITE | BIO_SRC_BLOB));
  ASSERT_NE(nullptr, s);
  // A long record whose header is patched after it has gone to the field, then a short one.
  BIORECORD big{};
  // shortLength stays 0, which selects the long form: a 6-byte header whose length is filled in by
  // bioCloseRecord.
  big.tag = 3;
  ASSERT_EQ(0, bioOpenRecord(s, &big));
  Bytes data(30000);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<BYTE>(i * 13 + 1);
  ASSERT_EQ(0, bioWrite(s, data.data(), static_cast<LONG>(data.size())));
  EXPECT_GT(s->sourceOffset, 6);
  ASSERT_EQ(0, bioCloseRecord(s, &big));
  BIORECORD small{};
  small.tag = 4;
  // The length counts the 4-byte header too: 4 + 4 bytes of "tail" = 8.
  small.shortLength = 8;
  ASSERT_EQ(0, bioOpenRecord(s, &small));
  ASSERT_EQ(0, bioWrite(s, "tail", 4));
  ASSERT_EQ(0, bioCloseRecord(s, &small));
  EXPECT_EQ(0, bioClose(s, nullptr));
  // The stream is closed first, then the record is stored, then the open BLOBs are closed.
  // Fetching the record again makes the checks below read what the table holds.
  ASSERT_EQ(ZQE_OK, ZqeModifyRecord(cursor, record.data(), 0));
  bioCloseOpenBlobs(reinterpret_cast<void*>(cursor), record.data());

  ToFirstRecord();
  EXPECT_EQ(30000u + 6u + 8u, StoredSize());  // the data, its record header, the short record
  ASSERT_EQ(0, bioOpen(7, &source, &s, BIO_READ | BIO_SRC_BLOB));
  EXPECT_EQ(30000 + 14, bioGetSize(s));
  // StoredSize freed the BLOB, so this stream has to open it itself and owns it until bioClose.
  EXPECT_EQ(0, s->flags & BIO_BLOB_WAS_OPEN);
  BIORECORD in{};
  ASSERT_EQ(0, bioOpenRecord(s, &in));
  EXPECT_EQ(3, in.tag);
  EXPECT_EQ(30000 + 6, in.longLength);
  Bytes back(data.size());
  ASSERT_EQ(0, bioRead(s, back.data(), static_cast<LONG>(back.size())));
  EXPECT_EQ(data, back);
  ASSERT_EQ(0, bioCloseRecord(s, &in));
  ASSERT_EQ(0, bioOpenRecord(s, &in));
  EXPECT_EQ(4, in.tag);
  // The fifth byte stays zero and ends the string after a read of 4.
  char tail[5] = "";
  ASSERT_EQ(0, bioRead(s, tail, 4));
  EXPECT_STREQ("tail", tail);
  EXPECT_EQ(0, bioGetRestSize(s));
  EXPECT_EQ(0, bioClose(s, nullptr));
  // The stream freed the BLOB it opened.
  EXPECT_EQ(ZQE_BLOBNOTOPEN, ZqeFreeBlob(cursor, record.data(), 2));
}

TEST_F(BlobStream, RewritingCutsTheFieldToWhatWasWritten) {
  Insert(1);
  ToFirstRecord();
  BIOBLOBSOURCE source = Source();
  // The longer length comes first: if the field were not cut, the second pass would still find
  // 5000 bytes, 4700 of them old, instead of 300.
  for (LONG length : {5000, 300}) {
    BIOSTRUCT* s = nullptr;
    ASSERT_EQ(0, bioOpen(0, &source, &s, BIO_WRITE | BIO_SRC_BLOB));
    Bytes data(length, 0x5A);
    ASSERT_EQ(0, bioWrite(s, data.data(), length));
    ASSERT_EQ(0, bioClose(s, nullptr));
    ASSERT_EQ(ZQE_OK, ZqeModifyRecord(cursor, record.data(), 0));
    ASSERT_EQ(ZQE_OK, ZqeFreeBlob(cursor, record.data(), 0));
    ToFirstRecord();
    EXPECT_EQ(static_cast<DWORD>(length), StoredSize());
  }
}

TEST_F(BlobStream, AnOpenBlobStaysOpenForItsOwner) {
  Insert(1);
  ToFirstRecord();
  // Opened before the stream exists, so bioOpen must notice it and set BIO_BLOB_WAS_OPEN.
  ASSERT_EQ(ZQE_OK, ZqeOpenBlob(cursor, record.data(), 2, 0));
  BIOBLOBSOURCE source = Source();
  BIOSTRUCT* s = nullptr;
  ASSERT_EQ(0, bioOpen(0, &source, &s, BIO_READ | BIO_SRC_BLOB));
  EXPECT_NE(0, s->flags & BIO_BLOB_WAS_OPEN);
  EXPECT_EQ(0, bioGetSize(s));
  char byte = 0;
  // Reading an empty field is no error; only transferCount tells that nothing came.
  EXPECT_EQ(0, bioRead(s, &byte, 1));
  EXPECT_EQ(0, s->transferCount);
  EXPECT_EQ(0, bioClose(s, nullptr));
  // ZQE_OK shows the BLOB was still open after bioClose; had the stream freed it, this would give
  // ZQE_BLOBNOTOPEN.
  EXPECT_EQ(ZQE_OK, ZqeFreeBlob(cursor, record.data(), 2));
}

TEST_F(BlobStream, EngineErrorsComeBackAndNoStreamIsLeft) {
  Insert(1);
  ToFirstRecord();
  BIOBLOBSOURCE source = Source();
  source.field = 1;  // not a BLOB field
  // A non-null start value, so the null check below proves that a failed bioOpen clears the
  // pointer.
  BIOSTRUCT* s = reinterpret_cast<BIOSTRUCT*>(1);
  int rc = bioOpen(0, &source, &s, BIO_READ | BIO_SRC_BLOB);
  EXPECT_NE(0, rc);
  EXPECT_LT(rc, 33024);  // the engine's own code, not one of the stream's
  EXPECT_EQ(nullptr, s);
  source.field = 2;
  source.cursor = 0xDEAD;
  EXPECT_EQ(ZQE_INVALIDHNDL, bioOpen(0, &source, &s, BIO_WRITE | BIO_SRC_BLOB));
  EXPECT_EQ(nullptr, s);
  // Every slot is free again: sixteen streams still open.
  source.cursor = cursor;
  std::vector<BIOSTRUCT*> open;
  // If either failed open had kept its slot, the last of these opens would fail.
  for (int i = 0; i < BIO_MAX_STREAMS; i++) {
    BIOMEMSOURCE memory{nullptr};
    BIOSTRUCT* m = nullptr;
    ASSERT_EQ(0, bioOpen(0, &memory, &m, BIO_WRITE | BIO_SRC_MEMORY));
    open.push_back(m);
  }
  for (BIOSTRUCT* m : open) bioClose(m, nullptr);
}

}  // namespace bioblob_test
