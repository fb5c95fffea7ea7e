// The worksheet engines and the services the spreadsheet imports share: field proposals from
// cells, the destination records staged until they are posted, values converted to the
// destination's field types with the problems table.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "xfer.h"

namespace xfer {

// Staged records above this many bytes go to a temporary file.
constexpr unsigned long long kBatchInMemory = 8192000;

// Widens the proposed descriptor by one cell record (its type, body and, for labels and
// string results, the text): native or dBASE field codes, from the source's file type; a
// notebook's cells name their style in the notebook's style codes.
XFERTESTAPI void InferFieldType(unsigned type, const BYTE* body, unsigned length, ZqeFieldDesc* d, bool native,
                                LONG source, const char* labelText, const WORD* styles);
// Trims the names (blanks inside become '_' for dBASE), names the unnamed FIELD001 and on,
// makes untyped fields one-character texts and cuts texts to the destination's limit.
XFERTESTAPI WORD PrepareFieldDescs(std::vector<ZqeFieldDesc>& d, bool native);

// The destination records of one import, staged in memory or a temporary file "__b*.tjg".
struct XFERTESTAPI SheetBatch {
  TRANSINFO* t = nullptr;
  hZqeCur cur = 0;
  std::vector<ZqeFieldDesc> descs;  // the destination's, in logical types
  DWORD count = 0, size = 0;
  LONG current = -1;
  std::vector<BYTE> record, memory;
  BdtFile* file = nullptr;
  std::string hostName;
  hZqeDb sideDb = 0;
  hZqeCur problems = 0, keyViols = 0;

  WORD Open(TRANSINFO* t, hZqeCur cur, DWORD records);
  bool MoveTo(LONG row);
  // Puts a value (null: a blank) into field f (from 1) of the current record.
  WORD Put(unsigned field, const void* value);
  // Puts a value of logical type 1, 2, 5, 6 or 7 into field f, converted to the field's type;
  // what does not fit is a problem (counted, recorded when asked) and leaves the field blank.
  WORD PutConverted(unsigned field, const void* value, int valueType);
  WORD Problem(unsigned field, WORD code, const std::string& data);
  // A record the destination refused with a posting problem (9730 to 9733, 9736), recorded in
  // the problems table at its position in the batch.
  WORD RecordProblem(LONG position, WORD code);
  // A record the destination refused for its key, copied into the key-violation table.
  WORD KeyViolation();
  // Inserts the next staged records, at most `most`, into the destination; *done when all are.
  WORD PostStep(DWORD most, bool* done);
  DWORD posted = 0;
  void Close();
  bool InFile() const { return file != nullptr; }

 private:
  void Store(LONG row, bool fromStore);
  // Makes and opens a side table of the job: its name from the record or, when empty, from the
  // private folder and the resource text `defaultName`; open until Close.
  WORD OpenSideTable(char* name, size_t nameSize, UINT defaultName, const ZqeFieldDesc* fields, WORD count,
                     hZqeCur* out);
  WORD OpenProblems();
  WORD InsertProblem(LONG row, LONG field, const char* text, const std::string& data);
};

// One stepped transfer: its step (true while work remains), the percentage and caption it
// wants shown, and what the step dialog last showed.
struct StepInfo {
  std::function<bool()> step;
  LONG percent = 0, percentShown = -1;
  UINT captionId = 0, captionShown = 0;
  bool isImport = false;
  HWND window = nullptr;
  int repaints = 0;
};
// Runs the steps under the step dialog when the record asks for progress, else one after the
// other; 36664 when the dialog's Cancel ended them.
XFERTESTAPI WORD RunSteps(TRANSINFO* t, StepInfo& s);

struct SheetBlock {
  unsigned firstCol = 0, lastCol = 0, firstRow = 0, lastRow = 0;  // from 0
};
XFERTESTAPI WORD ParseSheetBlock(const char* from, const char* to, SheetBlock* out);
XFERTESTAPI WORD SheetScanForRanges(TRANSINFO* t);
// The scan of the worksheet file of the given full name.
XFERTESTAPI WORD ScanSheetFile(TRANSINFO* t, const char* fullName);
WORD SheetExport(TRANSINFO* t);
WORD SheetImport(TRANSINFO* t);

XFERTESTAPI WORD BookScanForRanges(TRANSINFO* t);
// The scan over a notebook's record stream in memory (the file type decides nothing here).
XFERTESTAPI WORD ScanBookBytes(TRANSINFO* t, const BYTE* data, size_t size);
WORD NotebookExport(TRANSINFO* t);
WORD NotebookImport(TRANSINFO* t);

}  // namespace xfer
