// Query and SQL files: reading them, preparing statements, and query links run to their
// private answers over the real engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/tablelink.h"
#include "tblfixture.h"
#include "vrplat/hostpath.h"

namespace qryfile_test {

class Queries : public TblTest {
 protected:
  std::string Write(const char* name, const std::string& text) {
    std::string host = hostRoot + "/work/" + name;
    FILE* f = std::fopen(host.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return Path(name);
  }
};

TEST_F(Queries, QueryFileSizes) {
  struct Case {
    size_t size;
    int error;
  } cases[] = {{0, 0}, {29999, 0}, {30000, TL_QUERY_TOO_LONG}};
  for (const Case& c : cases) {
    std::string path = Write("q.sql", std::string(c.size, 'x'));
    int error = -1;
    LPSTR text = LoadQBEFile(path.c_str(), &error);
    EXPECT_EQ(c.error, error) << c.size;
    if (c.error) {
      EXPECT_EQ(nullptr, text);
      continue;
    }
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(c.size + 2, std::strlen(text));
    EXPECT_EQ(0, std::strcmp(text + c.size, "\r\n"));
    fastfree(text);
  }
  int error = 0;
  EXPECT_EQ(nullptr, LoadQBEFile(Path("missing.sql").c_str(), &error));
  EXPECT_EQ(TL_QUERY_OPEN_FAILED, error);
  hZqeStmt statement = 0;
  EXPECT_EQ(TL_QUERY_OPEN_FAILED, ReadQry(desk->window(), db, Path("missing.qbe").c_str(), 1, 0, &statement, 0));
  EXPECT_EQ(0u, statement);
  EXPECT_EQ(blocks, fastblocks());
}

TEST_F(Queries, SqlPreparesWithoutTheOptionsLibrary) {
  Create("ORDERS", 3);
  std::string path = Write("three.sql", "SELECT * FROM \"ORDERS.DB\"");
  hZqeStmt statement = 0;
  LPSTR text = nullptr;
  ASSERT_EQ(0, ReadSql(desk->window(), db, path.c_str(), 1, &statement, 0, &text));
  ASSERT_NE(0u, statement);
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(0, std::strncmp(text, "SELECT", 6));
  fastfree(text);
  hZqeCur answer = 0;
  ASSERT_EQ(0, ZqeSqlExecute(statement, &answer));
  DWORD count = 0;
  EXPECT_EQ(0, ZqeGetRecordCount(answer, &count));
  EXPECT_EQ(3u, count);
  ZqeCloseCursor(&answer);
  ZqeSqlFreeStmt(statement);
  // A statement that cannot be prepared is freed again.
  statement = 0;
  EXPECT_NE(0, ReadSql(desk->window(), db, "SELEKT nothing", 0, &statement, 0, nullptr));
  EXPECT_EQ(0u, statement);
}

}  // namespace qryfile_test
