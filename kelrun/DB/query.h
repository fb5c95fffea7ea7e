// The Query and SQL values: one statement's text (query by example or SQL), its engine
// statement, its query model, and running it into an answer table, a Table or a TCursor.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "DB/qbemodel.h"
#include "kelrun/kelrunapi.h"

#pragma pack(push, 1)
struct kelQueryValue : kelDatum {
  std::uint32_t object;
  std::uint8_t reserved[108];
};
#pragma pack(pop)
static_assert(sizeof(kelQueryValue) == 118);

namespace keldb {

// Flag word bits.
enum : std::uint32_t { kQfTableCharset = 1, kQfInMemory = 2, kQfRanLocally = 4, kQfRanOnServer = 8 };

struct QueryObj {
  bool sql = false;        // statement language SQL (header mode 2)
  bool hasBuffer = false;  // a text buffer is held (it may be empty)
  std::string text;
  hZqeStmt stmt = 0;
  DatabaseObj* stmtDb = nullptr;
  std::uint32_t flags = 0;
  int restart = 0;
  std::string ldName;
  hZqeLd ld = 0;
  bool modelPresent = false, modelChanged = false;
  std::unique_ptr<kelQBEModel> model;

  ~QueryObj() { reset(); }
  void freeStatement();
  // Sets the text; dropModel also forgets the model.
  void setText(const char* t, bool dropModel);
  void reset();
  // The text of the model when it changed; false when there is a model whose text is empty.
  bool regenerate();
  // Reads a file's bytes as the text; 0 or a code.
  int readFileRaw(const char* path);
  int readFile(const char* name);
  int writeFile(const char* name);
  int prepare(DatabaseObj* d, const char* answerName);
  // Runs the text into an answer table (answer null or empty: the default) or a cursor.
  int executeToName(DatabaseObj* d, const char* answer);
  int executeToCursor(DatabaseObj* d, CursorObj* c);
  // The fields of the answer the text would give, from a statement prepared for it and freed
  // again (the Query holds none afterwards); 0 or the first failure's code, reported.
  int describeAnswer(DatabaseObj* d, std::vector<ZqeFieldDesc>* fields);
  // The model, made and loaded from the text on first use; 0 or the load's code.
  int ensureModel(bool report);
  int contextCode() const { return sql ? 35084 : 35077; }
};

QueryObj* queryOf(kelDatum* v);

// The text a query file's bytes hold: up to the first NUL (a file written by writeQBE ends with
// its text's NUL; one without keeps every character), never past the bytes' end.
std::string kelQueryTextOfBytes(const char* bytes, size_t size);
// Strips the options block at the head of an SQL text (as the SQL runner reads it); the
// Answer option's value, when the block gives one, is handed back.
KELTESTAPI std::string kelStripAnswerHeader(std::string* text);

const kelRoutineBinding* kelQueryBindings(int* count);
void kelInstallQueryClasses();

}  // namespace keldb
