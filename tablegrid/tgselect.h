// Block selections, their clipboard renderings, and the paste of delimited text blocks.
#pragma once
#include <string>
#include <vector>

#include "tgedit.h"

namespace tablegrid {

// Codes of the clipboard.
enum : WORD {
  TV_CANNOT_PASTE = 33813,
  TV_CLIPBOARD_EMPTY = 33868,
  TV_PASTE_INTO_BLOB = 34394,
  TV_NOT_ENOUGH_COLUMNS = 34395,
  TV_PASTE_KEY_FIELD = 34396,
  TV_PASTE_SORTED_FIELD = 34397,
  TV_PASTE_SECOND_PASS = 34398,
  TV_PASTE_FILTERED = 34399,
};

// ---- Selection (selection.cpp) ----------------------------------------------------------------------
TGTESTAPI void ClearSelection(TVWindow* v);
TGTESTAPI void StartRecordSelection(TVWindow* v);
TGTESTAPI void ExtendSelection(TVWindow* v, bool rereadB);
TGTESTAPI int ToggleColumn(TVWindow* v, LONG column);
TGTESTAPI int SelectRecord(TVWindow* v);
TGTESTAPI int SelectAll(TVWindow* v);
// The registered clipboard format of the view's own block.
TGTESTAPI UINT NativeClipboardFormat();
TGTESTAPI WORD NativeValueSize(const ZqeFieldDesc& d);
// The text and native renderings of the selection; false when the walk failed.
TGTESTAPI bool RenderSelection(TVWindow* v, std::string& text, std::vector<BYTE>& native);
TGTESTAPI int CopySelection(TVWindow* v);
TGTESTAPI int DeleteSelectedRecords(TVWindow* v);

// ---- Paste of delimited text (paste.cpp) ------------------------------------------------------------
struct PasteBlock {
  LONG rows = 0, columns = 0;
  LONG firstRow = 0, firstColumn = 0;
  TVWindow* view = nullptr;
  std::vector<std::vector<char*>> cells;  // null where a row had fewer cells
  TGTESTAPI ~PasteBlock();
  const char* Cell(LONG row, LONG column) const { return cells[size_t(row)][size_t(column)]; }
};
TGTESTAPI int PasteBlockParse(PasteBlock& b, const char* text);
TGTESTAPI int PasteBlockValidate(PasteBlock& b);
struct PasteResult {
  int code;
  LONG row, column;
};
TGTESTAPI PasteResult PasteBlockWrite(PasteBlock& b);
TGTESTAPI bool IsBlankText(const char* text);
// The Paste command: a block of several cells fills fields from the current cell on; one
// cell goes to the editor. 1 when the block paste ran (whatever its result), 0 when the
// ordinary paste should run.
TGTESTAPI int PasteText(TVWindow* v, const char* text, int* code);

}  // namespace tablegrid
