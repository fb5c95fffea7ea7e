// Tables the desktop's tests open: made through the engine in an open database.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "zqe/zqe.h"

namespace deskrun_test {

// A native table of a long "Id" and a text "Name" of 20 characters, with no records.
inline void CreateNamesTable(hZqeDb db, const char* name) {
  ZqeFieldDesc fields[2] = {};
  std::strcpy(fields[0].name, "Id");
  fields[0].type = ZQE_FLD_LONG;
  std::strcpy(fields[1].name, "Name");
  fields[1].type = ZQE_FLD_ALPHA;
  fields[1].units1 = 20;
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, name);
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = 2;
  b.fields = fields;
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
}

}  // namespace deskrun_test
