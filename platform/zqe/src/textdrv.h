// The text driver: delimited and fixed-length text files as tables of the engine, opened by
// the driver type name "ASCIIDRV" (with "-" delimiter "-" separator for delimited text). The
// file itself is the table; the field map the client sets says how its fields are read.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "core.h"

namespace zqe {

struct TextCursor {
  std::string path;  // host path
  bool delimited = false;
  char delimiter = 0, separator = ',';
  bool delimitAll = false;
  const LangDriver* ld = nullptr;    // the text's character set (null: the engine's ANSI)
  std::vector<ZqeFieldDesc> fields;  // the field map: logical types, fixed text by offset and length
  WORD recSize = 0;
  // Reading: the file's lines, read when first needed.
  bool loaded = false;
  std::vector<std::pair<size_t, size_t>> lines;  // start and length of each record line
  std::string data;
  // The text is UTF-8: it starts with the byte-order mark, or it is well-formed UTF-8 with
  // bytes beyond ASCII (a text of another character set hardly ever is), or the language
  // driver property asked for UTF-8. Writing, only the property makes it so.
  bool utf8 = false, utf8Asked = false;
  long pos = -1;  // the record the cursor stands on; -1 before the first
  ~TextCursor() = default;
};

// Whether a driver type names the text driver.
bool IsTextDriver(const char* driverType);
ZqeResult OpenTextCursor(Database& db, const char* tableName, const char* driverType, hZqeCur* cur);
ZqeResult CreateTextFile(Database& db, const ZqeCreateBlock* block);
ZqeResult TextProps(Cursor& c, ZqeCursorProps* props);
ZqeResult TextFieldDescs(Cursor& c, ZqeFieldDesc* descs);
ZqeResult TextMove(Cursor& c, int how);  // 0 before first, 1 after last, 2 next
ZqeResult TextCount(Cursor& c, DWORD* count);
// A property of a text cursor set (delimit all fields, language driver); *handled is false
// when the object is no text cursor or the property is not the text driver's.
ZqeResult TextCursorProperty(DWORD obj, DWORD prop, ULONG_PTR value, bool* handled);
// A batch move whose source or destination is a text cursor: the records after the source's
// position, field by field through the text cursor's field map. An import keeps the records
// refused for their key and the lines whose values did not fit in the named side tables.
ZqeResult TextBatchMove(hZqeCur src, hZqeCur dst, WORD fieldCount, const WORD* srcFieldMap, DWORD* problems,
                        DWORD* keyViols, DWORD* moved, WORD abortOnKeyViol, const char* keyViolName,
                        const char* problemsName);

}  // namespace zqe
