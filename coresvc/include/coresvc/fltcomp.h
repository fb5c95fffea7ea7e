// Inside the filter-expression compiler: what it reads of the table, its tokens, and the
// scanner that the restructure of field names runs alone.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "coresvc/fltstruct.h"
#include "zqe/zqe.h"

namespace coresvc::flt {

// Tokens of the scanner; single characters stand for themselves, 0 is the end of input.
enum : int {
  kTokString = 257,
  kTokWord,
  kTokBrField,
  kTokField,
  kTokBlank,
  kTokNot,
  kTokGt,
  kTokGe,
  kTokLt,
  kTokLe,
  kTokEq,
  kTokNe,
  kTokAnd,
  kTokOr,
  kTokToday,
  kTokTimeStamp,
  kTokTime,
  kTokDate,
  kTokNow,
  kTokDotDot,
  kTokBadString,
};

// Display formats of one field: date, number, time, timestamp, logical (0: none).
struct FieldFormats {
  WORD date = 0, number = 0, time = 0, timestamp = 0, logical = 0;
};

// The table as the compiler sees it.
struct TableView {
  WORD fieldCount = 0;
  const ZqeFieldDesc* fields = nullptr;  // names in the table's character set
  hZqeLd ld = 0;                         // 0: names are taken as they are
  // The formats of field n; false when the field has none.
  std::function<bool(WORD n, FieldFormats* out)> formats;
  // Restructure mode: names are those of the table before the restructure; the answer is
  // the field's new name (ANSI), false when no such field exists any more.
  std::function<bool(const char* name, std::string* newName)> renamed;
};

// The view of a filter structure's link (no fields when it has none).
SRVCPPAPI TableView ViewOf(FilterStruct* fs);

struct Token {
  int kind;
  std::string text;  // a field's own spelling (its new name in restructure mode)
};

// Compiles text for field n of the view. build: produce the block into *out; used: check
// mode, marks the fields named. The error position is written on failure.
WORD Compile(const TableView& view, APInfo* app, WORD field, const char* text, bool build, std::vector<BYTE>* out,
             int* errorPosition, WORD* used);

// Scans the whole text, without syntax check, into its tokens (the restructure scan).
SRVCPPAPI std::vector<Token> ScanAll(const TableView& view, const char* text);

// ANSI text to the table's character set and back.
std::string ToTable(hZqeLd ld, const std::string& ansi);
std::string ToAnsi(hZqeLd ld, const std::string& native);

// The engine's filter operations; tests may replace entries.
struct FilterCalls {
  decltype(&ZqeAddFilter) addFilter;
  decltype(&ZqeDropFilter) dropFilter;
  decltype(&ZqeActivateFilter) activateFilter;
};
SRVCPPAPI FilterCalls& Calls();

// The range derived from the structure's compiled expressions for the target index's key
// fields, into the structure's range (none when no value is known).
SRVCPPAPI WORD DeriveRange(TableLink* link, FilterStruct* fs, const ZqeIndexDesc* target);

// A resource string of the filters (empty when it cannot be loaded).
std::string Text(UINT id);

}  // namespace coresvc::flt
