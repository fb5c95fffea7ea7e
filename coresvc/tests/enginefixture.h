// A database folder with one table of a number and a binary BLOB field, for the tests
// that reach the database engine.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "testsupport/hostfiles.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"

// Start makes a scratch folder, opens a database on it, creates the table and opens a cursor, and
// Stop takes these down in reverse order. The cursor and the one record buffer are shared state:
// Insert builds its row in that buffer, and Count asks the engine through the same cursor.
// EngineTable runs the pair around each test.
struct EngineFolder {
  void Start() {
    hostDir = vrtest::MakeScratchFolder("vreng");
    ASSERT_FALSE(hostDir.empty());
    dosDir = vrplat::DosPathOf(hostDir);
    ASSERT_EQ(ZQE_OK, ZqeInit(nullptr));
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
    ZqeFieldDesc fields[2];
    std::memset(fields, 0, sizeof fields);
    std::strcpy(fields[0].name, "Id");
    fields[0].type = ZQE_FLD_LONG;
    std::strcpy(fields[1].name, "Data");
    fields[1].type = ZQE_FLD_BLOB;
    fields[1].subType = ZQE_SUB_GRAPHIC;
    ZqeCreateBlock block;
    std::memset(&block, 0, sizeof block);
    std::strcpy(block.tableName, "ITEMS");
    std::strcpy(block.tableType, "VANDREL");
    block.fieldCount = 2;
    block.fields = fields;
    ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &block));
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "ITEMS", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &cursor));
    ZqeCursorProps props;
    ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(cursor, &props));
    record.assign(props.recBufSize, 0);
    ASSERT_EQ(ZQE_OK, ZqeInitRecord(cursor, record.data()));
  }
  void Stop() {
    // gtest runs TearDown even after a fatal failure in SetUp, so a handle may still be zero here.
    if (cursor) ZqeCloseCursor(&cursor);
    if (db) ZqeCloseDatabase(&db);
    ZqeExit();
    vrtest::RemoveScratchFolder(hostDir);
  }
  // Adds a record with the number id and a blank BLOB.
  void Insert(LONG id) {
    // The buffer still holds the previous row, so it is reset first; Data then stays blank, since
    // only Id is put.
    ASSERT_EQ(ZQE_OK, ZqeInitRecord(cursor, record.data()));
    // Field numbers count from 1: field 1 is Id, described at index 0 in Start.
    ASSERT_EQ(ZQE_OK, ZqePutField(cursor, 1, record.data(), &id));
    ASSERT_EQ(ZQE_OK, ZqeInsertRecord(cursor, 0, record.data()));
  }
  DWORD Count() {
    DWORD count = 0;
    EXPECT_EQ(ZQE_OK, ZqeGetRecordCount(cursor, &count));
    return count;
  }

  std::string hostDir, dosDir;
  hZqeDb db = 0;
  hZqeCur cursor = 0;
  std::vector<BYTE> record;
};

class EngineTable : public ::testing::Test, protected EngineFolder {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }
};
