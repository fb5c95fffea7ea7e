// The tables that System procedures write their answers into: a new table of the standard
// database with the fields and key the procedure names, filled row by row from texts.
#pragma once
#include "kelrun/kelrunapi.h"
#include <string>
#include <vector>

namespace keldb {
struct CursorObj;
}

namespace kelsys {

struct ResultField {
  std::string name;
  char type;      // 'A' alphanumeric, 'N' number, 'S' short number, 'I' long integer, 'L' logical, 'M' memo,
                  // 'G' graphic
  int size = 0;   // characters of 'A', in-record bytes of 'M'
};

// One row: a text per field, in field order ("" leaves the field blank). A logical field takes
// "True" or "False", a number field the number's text, a graphic field the picture's packed bytes.
using ResultRow = std::vector<std::string>;

// The name of a field from the resource library's string table (at most 63 characters).
std::string resultFieldName(int stringId);

// A secondary index of a result table: its name and its key fields (numbers from 1, in order).
struct ResultIndex {
  std::string name;
  std::vector<int> fields;
};

// Creates the table with the fields (the first keyFields of them its primary key, in order) and
// any secondary index (maintained, not unique), and writes the rows. 0, or the engine's code of the create or open that failed (reported as a
// warning); a row the engine refuses is left out and the rest are written.
// With a target TCursor the table is a temporary one of the engine (the name is not used), opened
// into the target, which it goes with. With append the table must exist and the rows are added.
int writeResultTable(const std::string& tableName, const std::vector<ResultField>& fields, int keyFields,
                     const std::vector<ResultRow>& rows, keldb::CursorObj* target = nullptr,
                     const ResultIndex* secondary = nullptr, bool append = false);

// The information tables' texts: a constant's value as the constant table writes it, and a row
// of the error table.
KELTESTAPI std::string constantValueText(const struct kelConstantEntry& e);
KELTESTAPI ResultRow errorRow(unsigned long code, const std::string& text);

}  // namespace kelsys
