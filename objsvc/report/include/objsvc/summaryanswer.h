// Summary answers of Graphs and Crosstabs: a request of row fields, an optional column field and
// value fields with their summary operators, answered by the engine over the data model's tuple
// and pivoted into a private cross-tab table, one group of value fields per column value.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "coresvc/tablelink.h"
#include "objsvc/objsvcapi.h"

namespace objsvc {

// One field of a request: its link, its 1-based field number and its summary operator (0 none,
// 1 Sum .. 7 Var).
struct SummaryRequestField {
  TableLink* link = nullptr;
  WORD field = 0;
  int op = 0;
};

// A condition the summarised records meet: the field of a table of the request (or of the top)
// and the query's criteria for it (">=4/1/2027,<=6/30/2027"). A report's group band keeps the
// summaries of its objects to its instance so.
struct SummaryCondition {
  TableLink* link = nullptr;
  WORD field = 0;
  std::string text;
};

// A column value as its heading shows it: the field's descriptor and its bytes. Texts are cut by
// the answer itself; the text answered for any other type. Null: the answer's own conversion.
using SummaryValueText = std::string (*)(const ZqeFieldDesc& field, const BYTE* value, void* data);

class OBJTESTAPI SummaryAnswer {
 public:
  ~SummaryAnswer();
  // The request's answer: 0 with the answer (its link open on the cross-tab table, before its
  // first record) and, when asked, the column names (one per column value in the order found;
  // "(Blank)" for a blank, "Value" without a column field); else 33807 (no value field, or
  // neither row nor column field), 33824 (no table), 33826 (more than 16 tables), 33847 (the
  // request's fields cannot be entered), 33808 (more column values than 254 fields hold),
  // 33917 (no records) or the engine's code. Nothing is left behind on failure. With conditions,
  // only the records that meet them all are summarised (33026: a condition on a summarised
  // field, or on a table the request does not read).
  static int make(const std::vector<SummaryRequestField>& fields, int rows, int column, int values,
                  SummaryAnswer** out, std::vector<std::string>* names = nullptr, SummaryValueText text = nullptr,
                  void* textData = nullptr, const std::vector<SummaryCondition>* conditions = nullptr);
  // Closes the answer link and deletes the cross-tab table; the answer is gone. Answers the
  // request's top table.
  static TableLink* free(SummaryAnswer* answer);
  // The cross-tab table copied into a new table of that name, its value fields in the answer
  // order (ascending column values), the names readable: 0 or the engine's code.
  int save(const char* tableName) const;

  TableLink* link() const { return link_; }
  TableLink* source() const { return source_; }
  int rows() const { return rows_; }
  int column() const { return column_; }
  int values() const { return values_; }
  int columns() const { return columns_; }
  // The cross-tab table's field number at an answer position (0-based): the row fields first,
  // then per column, in ascending order of the column values, its value fields.
  WORD fieldAt(int position) const {
    return position >= 0 && std::size_t(position) < order_.size() ? order_[std::size_t(position)] : 0;
  }
  // The index, in the order found, of the column value at an ascending place (0-based).
  int foundIndex(int place) const {
    return place >= 0 && place < columns_ ? (order_[std::size_t(rows_ + place * values_)] - rows_ - 1) / values_ : 0;
  }
  const std::string& tableName() const { return name_; }

 private:
  SummaryAnswer() = default;
  TableLink* link_ = nullptr;
  TableLink* source_ = nullptr;
  int rows_ = 0, column_ = 0, values_ = 0, columns_ = 0;
  std::vector<WORD> order_;
  std::string name_;  // the cross-tab table's full name
};

}  // namespace objsvc
