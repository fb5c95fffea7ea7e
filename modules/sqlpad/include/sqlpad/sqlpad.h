// The SQL runner: reads an .SQL file's options block, runs its statement on the database the
// block names and writes the answer table; and the module entry of .SQL files.
#pragma once
#include <windows.h>

#include <string>

#include "coresvc/sqlopts.h"
#include "zqe/zqe.h"

#define SQLPADAPI __attribute__((visibility("default")))

struct APInfo;

class SQLPADAPI SqlData {
 public:
  // mode 1: run for the desktop (success on the status line, questions asked); 0: scripted.
  SqlData(HWND owner, int mode);
  ~SqlData();
  SqlData(const SqlData&) = delete;
  SqlData& operator=(const SqlData&) = delete;

  // Reads the options block at the head of a writable text into the options and answers a copy
  // (fastmalloc; the caller frees it with fastfree) of the text after it.
  char* ParseInfo(char* text);
  // Runs a statement text: 0 or an engine or desktop code. keepAnswer 0 may ask for an alias and
  // writes the answer table; 1 never asks and leaves the answer cursor in answerCursor.
  unsigned SQLExecute(const char* sql, int keepAnswer);
  // Loads an .SQL file: its options and its statement text. Answers 0 or the code of a file
  // that cannot be read (the statement text is then empty).
  int LoadFile(const char* name);
  // Writes the file named by fileName: the options block, then the text. 1 on success.
  int SaveFile(const char* sql);
  // Reads the options block of a text and sets the statement's properties from it.
  int ApplyOptions(hZqeStmt statement, const char* text);
  // The options block as SaveFile writes it.
  std::string OptionsBlock() const { return SqlOptionsBlock(options); }

  APInfo* app = nullptr;
  char fileName[261] = "";
  SqlFileOptions options;
  int runOptions = 0;  // kept from the desktop setting RunOpts; not applied
  int mode = 0;
  hZqeStmt statement = 0;
  hZqeCur answerCursor = 0;
  char* sqlText = nullptr;  // the statement text of the last load or parse (owned)
  HWND owner = nullptr;

 private:
  int askRetry(WORD* code, bool* cancelled);
  bool confirmOverwrite(const std::string& fullAnswer);
};

// Runs an .SQL file for a window as the desktop's Run SQL File does; always answers 0 (the
// runner has shown what failed).
extern "C" SQLPADAPI LONG CreateSQLTable(HWND window, LPCSTR fileName);
// Applies an options block to an engine statement with the desktop's defaults.
extern "C" SQLPADAPI int SetSqlOptions(HWND window, hZqeStmt statement, LPCSTR text);
// The dialogs of an SQL editor window and of a run: the Select Alias dialog (1 with the chosen
// alias, at most 31 characters, or 0), the Answer Table Options dialog over a block of answer
// name (260 bytes) and type (260 bytes), kept unchanged when cancelled, and the Add Table dialog
// driven by an alias of 32 bytes.
SQLPADAPI int SqlSelectAlias(HWND owner, char* alias);
SQLPADAPI int SqlEditAnswer(HWND owner, char* block);
SQLPADAPI int SqlAddTable(HWND owner, char* alias);
// The New SQL dialog: 100 Blank Editor, 17031 Visual Query Builder, 101 Query Expert or 0.
SQLPADAPI int SqlNewDialog(HWND desktop);
// Registers the document actions of .SQL files for the application record (on), or puts the
// default actions back (off) before the module goes.
void SqlRegisterDocumentActions(bool on);
struct VNMAlias;
extern "C" SQLPADAPI LONG aliascb(const VNMAlias* alias, HWND box);
extern "C" SQLPADAPI INT_PTR CALLBACK SelectDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" SQLPADAPI INT_PTR CALLBACK EditAnswerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" SQLPADAPI INT_PTR CALLBACK AddTableDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The module entry of .SQL files.
extern "C" SQLPADAPI LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM wParam, LPARAM lParam);
