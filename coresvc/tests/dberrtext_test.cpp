// Engine error texts: the lock and in-use templates filled from the engine's context, the
// codes without text, the texts of the database category, and engine properties.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coresvc/dberrtext.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "dbfixture.h"

using coresvc::db::Engine;

namespace dberrtext_test {

std::string tableContext, userContext;

ZqeResult WINAPI PlayedContext(WORD kind, char* context) {
  context[0] = 0;
  if (kind == 3) std::strcpy(context, tableContext.c_str());
  if (kind == 6) std::strcpy(context, userContext.c_str());
  return ZQE_OK;
}

std::string Load(WORD code) {
  char message[262] = "";
  ZqeGetErrorString(code, message);
  return message;
}

std::string TextOf(WORD code) {
  LPSTR text = VNMengineErrorToString(code);
  std::string s = text ? text : "<none>";
  if (text) fastfree(text);
  return s;
}

class ErrorTexts : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    StartOrFail();
    Engine().errorContext = PlayedContext;
  }
};

TEST_F(ErrorTexts, TemplatesTakeTheTableAndTheUser) {
  tableContext = "C:\\DATA\\orders.db";
  userContext = "alice";
  EXPECT_EQ("This record in C:\\DATA\\orders.db is already locked by alice.", TextOf(ZQE_LOCKED));
  EXPECT_EQ("C:\\DATA\\orders.db is already in use by alice.", TextOf(ZQE_TABLEINUSE));
  // Without a user name the second template serves, the table shortened for display.
  userContext = "";
  tableContext = "C:\\SOME\\VERY\\LONG\\FOLDER\\NAMES\\orders.db";
  std::string text = TextOf(ZQE_LOCKED);
  ASSERT_EQ(0u, text.find("This record in "));
  std::string table = text.substr(15, text.size() - 15 - std::strlen(" is already locked."));
  EXPECT_LE(table.size(), 20u) << text;
  EXPECT_NE(std::string::npos, table.find("orders.db")) << text;
  EXPECT_EQ(" is already locked.", text.substr(text.size() - 19));
  EXPECT_EQ("<none>", TextOf(8456));
  EXPECT_EQ("<none>", TextOf(8457));
}

TEST_F(ErrorTexts, OtherCodesTakeTheEnginesMessage) {
  tableContext = userContext = "";
  std::string text = TextOf(ZQE_NOSUCHTABLE);
  ASSERT_NE("<none>", text);
  EXPECT_EQ("\r\n", text.substr(text.size() - 2));
  EXPECT_EQ(0u, text.find(Load(ZQE_NOSUCHTABLE)));
  EXPECT_EQ(0u, TextOf(11270).find("You have attempted to open a database that is in use"));
}

TEST_F(ErrorTexts, TheDatabaseCategoryOnTheErrorStack) {
  VNMregisterEngineErr(desk->window());
  OpenErrorStack(app);
  LogErrorStack(app, VNM_INVALID_PATH, 1);
  LogErrorStack(app, 37400, 1);  // no text: dropped
  LogErrorStack(app, 8456, 1);   // no text: dropped
  ASSERT_EQ(1, app->errorStack.count);
  DWORD code = 0;
  LONG isError = 0, native = 0;
  LPSTR text = nullptr;
  GetErrorStack(app, 0, &code, &isError, &text, &native);
  EXPECT_EQ(DWORD(VNM_INVALID_PATH), code);
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("Invalid path.", text);
  CloseErrorStackNoShow(app, nullptr);
  ClearErrorStack(app);
}

TEST_F(ErrorTexts, EngineProperties) {
  hZqeObj system = 0;
  ASSERT_EQ(ZQE_OK, ZqeGetObjFromKind(0, ZQE_OBJ_SYSTEM, &system));
  EXPECT_EQ(ZQE_CFGMODE_ALL, VNMgetPropWord(system, ZQE_PROP_CFGMODE));
  EXPECT_EQ(0, VNMgetPropLong(0x7FFF, 0x12345678));
  char text[261] = "x";
  EXPECT_NE(0, VNMgetPropString(0x7FFF, 0x12345678, text));
  EXPECT_STREQ("", text);
}

}  // namespace dberrtext_test
