// The query-by-example model of a Query value: table images with their rows and cells, the
// answer options, and the engine statement built from the model or the model read from one.
#pragma once
#include "kelrun/kelrunapi.h"
#include <windows.h>

#include <string>
#include <vector>

#include "DB/keldb.h"

namespace keldb {

// Check kinds and row operators as the model stores them (unchanged, without a range check).
enum : int { kQbeNone = 0, kQbeCheck = 1, kQbeCheckPlus = 2, kQbeCheckDesc = 3, kQbeCheckGroup = 4 };

enum : WORD {
  kQbeUnexpected = 34818,
  kQbeNoMemory = 34822,
  kQbeExhausted = 34825,
  kQbeBlankValue = 34833,
  kQbeNotResizable = 34840,
  kQbeBadExtension = 35012,
  kQbeNoTableName = 35201,
  kQbeNoTableId = 35202,
  kQbeNoRow = 35203,
  kQbeNoFieldName = 35204,
  kQbeNoField = 35205,
  kQbeCountMismatch = 35209,
  kQbeNoAnswerFields = 35216,
  kQbeBadAnswerName = 35217,
};

struct QbeCell {
  int field = 0;     // 1-based field of the table
  int position = 0;  // 1-based place in the row
  int check = 0;
  bool hasCriteria = false;
  std::string criteria;  // at most 300 characters (ANSI)
};

struct QbeRow {
  SHORT id = 0;
  int check = 0;               // a row check stands for the same check on every field
  int op = 0;                  // 0 none, 1 insert, 2 delete, 3 set
  std::vector<QbeCell> cells;  // ascending field numbers, positions 1..n
};

struct QbeTable {
  SHORT id = 0;
  std::string name;      // as the script gave it
  std::string fullName;  // expanded, with the driver's extension
  std::string typeName;
  hZqeLd tableLd = 0, dbLd = 0;
  std::vector<std::string> fields;  // the descriptors' names (ANSI), field n at n - 1
  std::vector<QbeRow> rows;
  SHORT nextRowId = 32760;
  int fieldCount() const { return int(fields.size()); }
};

class KELTESTAPI kelQBEModel {
 public:
  kelQBEModel() = default;
  ~kelQBEModel() { reset(); }
  kelQBEModel(const kelQBEModel&) = delete;
  kelQBEModel& operator=(const kelQBEModel&) = delete;

  // Releases the language drivers and frees the images and the answer orders; the counters
  // and the answer name stay.
  void reset();
  bool isEmpty() const { return tables_.empty(); }
  int tableCount() const { return int(tables_.size()); }

  // Table images.
  int appendTable(const char* name, SHORT* id);
  int insertTable(const char* name, SHORT before, SHORT* id);
  int removeTable(SHORT id);
  SHORT tableIdOf(const char* name);
  SHORT tableIdAt(int ordinal) const;
  int tableNoOf(SHORT id) const;
  int fieldNumberOf(SHORT table, const char* field) const;
  const QbeTable* table(SHORT id) const;

  // Rows (row id -1: the first row; for all but getRowOp it is appended when there is none).
  int appendRow(SHORT table, SHORT* id);
  int insertRow(SHORT table, SHORT before, SHORT* id);
  int removeRow(SHORT table, SHORT row);
  SHORT rowIdAt(SHORT table, int ordinal) const;
  int rowNoOf(SHORT table, SHORT row) const;
  int setRowOp(SHORT table, SHORT row, int op);
  int getRowOp(SHORT table, SHORT row, int* op);
  int checkRow(SHORT table, SHORT row, int check);

  // Cells.
  int checkField(SHORT table, SHORT row, int field, int check);
  int clearCheck(SHORT table, SHORT row, int field);
  int getCheck(SHORT table, SHORT row, int field, int* check);
  int setCriteria(SHORT table, SHORT row, int field, const char* text);
  int getCriteria(SHORT table, SHORT row, int field, std::string* text, bool* has);
  bool hasCriteria(SHORT table, SHORT row, int field);
  int removeCriteria(SHORT table, SHORT row, int field);

  // Answer options.
  bool setAnswerName(const char* name);
  std::string getAnswerName() const;
  static std::string defaultAnswerName();
  bool setAnswerSortOrder(kelDatum* array) { return setNames(array, &sortNames_, &sortNums_); }
  bool getAnswerSortOrder(kelDatum* array) const { return getNames(array, sortNames_, "GetAnswerSortOrder"); }
  bool setAnswerFieldOrder(kelDatum* array) { return setNames(array, &orderNames_, &orderNums_); }
  bool getAnswerFieldOrder(kelDatum* array) const { return getNames(array, orderNames_, "GetAnswerFieldOrder"); }
  DWORD auxTables = 1, option5 = 0, option8 = 0;

  // Statements (the engine's cell-by-cell build) and text.
  hZqeStmt buildStatement();
  // The query text of the model's statement; false when there is none.
  bool queryText(std::string* text);
  // Fills an empty model from a prepared statement.
  int loadFromStatement(hZqeStmt stmt);
  bool getAnswerFieldList(kelDatum* array);
  // The number of answer fields of a statement (921), or -1 on failure.
  static int answerFieldCount(hZqeStmt stmt);

  // The text dump; false when the file could not be made.
  bool dump(const char* fileName) const;
  // The dump's lines without their line ends.
  std::vector<std::string> dumpLines() const;

 private:
  QbeTable* find(SHORT id);
  const QbeTable* find(SHORT id) const;
  QbeTable* findWarn(SHORT id);
  QbeRow* rowOf(QbeTable* t, SHORT row, bool appendFirst, bool warn);
  QbeCell* cellOf(QbeRow* r, int field, bool create);
  bool checkFieldNumber(const QbeTable* t, int field, bool warn) const;
  SHORT newTableId();
  int describe(QbeTable* t, const char* name);
  void freeTable(QbeTable& t);
  bool setNames(kelDatum* array, std::vector<std::string>* names, std::vector<WORD>* nums);
  bool getNames(kelDatum* array, const std::vector<std::string>& names, const char* method) const;

  std::vector<QbeTable> tables_;
  std::string answerName_, answerType_;
  std::vector<std::string> sortNames_, orderNames_;
  std::vector<WORD> sortNums_, orderNums_;
  SHORT nextTableId_ = 32760;
  hZqeLd answerLd_ = 0;
};

// Whether an answer name may serve; a name without alias and without absolute path is
// rewritten as a name in the private alias.
bool kelQBEValidAnswerName(std::string* name);
// Where the alias of a query text's answer line lies ([from, to), both colons included): the
// first colon follows the word ANSWER, which starts a line or follows white space.
bool kelQueryAnswerAlias(const std::string& text, size_t* from, size_t* to);
// The query text with the alias of its answer line expanded to a full path; the text
// unchanged when it has no such line.
KELTESTAPI std::string kelQueryRewriteAnswer(const std::string& text);

}  // namespace keldb
