// The paste of delimited text (cells separated by tabs, rows by carriage return and line
// feed) into a block of fields from the current cell on, one record per row: the text is
// parsed, every row is checked before anything is written, then the fields are filled.
#include <cstdlib>
#include <cstring>

#include "coresvc/apputil.h"
#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/resload.h"
#include "coresvc/tablelink.h"
#include "tgselect.h"

namespace tablegrid {

PasteBlock::~PasteBlock() {
  for (auto& row : cells)
    for (char* c : row) std::free(c);
}

bool IsBlankText(const char* text) {
  if (!text) return false;
  for (; *text; ++text)
    if (*text != ' ') return false;
  return true;
}

int PasteBlockParse(PasteBlock& b, const char* given) {
  std::string text = given ? given : "";
  size_t length = text.size();
  // Trailing line ends end the last cell; the first character always stays.
  for (size_t i = length; i > 1 && (text[i - 1] == '\r' || text[i - 1] == '\n'); --i) text[i - 1] = 0;
  LONG rows = 1, columns = 0, cellsInRow = 1;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\t') {
      ++cellsInRow;
    } else if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') {
      if (cellsInRow > columns) columns = cellsInRow;
      cellsInRow = 1;
      ++rows;
      ++i;
    }
  }
  if (cellsInRow > columns) columns = cellsInRow;
  // A row separator inside the trimmed tail adds no row: the zero bytes ended the text.
  size_t end = std::strlen(text.c_str());
  LONG trimmedRows = 1;
  for (size_t i = 0; i + 1 < end; ++i)
    if (text[i] == '\r' && text[i + 1] == '\n') ++trimmedRows;
  rows = trimmedRows;
  b.rows = rows;
  b.columns = columns;
  b.cells.assign(size_t(rows), std::vector<char*>(size_t(columns), nullptr));
  LONG row = 0, column = 0;
  size_t start = 0;
  auto store = [&](size_t to) -> bool {
    if (row >= rows || column >= columns) return true;
    size_t n = to - start;
    char* cell = static_cast<char*>(std::malloc(n + 1));
    if (!cell) return false;
    std::memcpy(cell, text.data() + start, n);
    cell[n] = 0;
    b.cells[size_t(row)][size_t(column)] = cell;
    return true;
  };
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\t') {
      if (!store(i)) return TV_OUT_OF_MEMORY;
      ++column;
      start = i + 1;
    } else if (text[i] == '\r' && i + 1 < end && text[i + 1] == '\n') {
      if (!store(i)) return TV_OUT_OF_MEMORY;
      ++row;
      column = 0;
      start = i + 2;
      ++i;
    }
  }
  if (!store(end)) return TV_OUT_OF_MEMORY;
  return 0;
}

namespace {

void ReportPasteError(TVWindow* v, int code, int pass) {
  APInfo* app = v->app ? v->app : AppGetInfo();
  if (!app) return;
  char heading[256] = "";
  APloadStringA(nullptr, UINT(10300 + ((pass == 1 ? TV_CANNOT_PASTE : TV_PASTE_SECOND_PASS) & 0xFF)), heading,
                sizeof heading);
  if (pass == 1 || !heading[0]) APloadStringA(nullptr, 10300 + (TV_CANNOT_PASTE & 0xFF), heading, sizeof heading);
  std::string text = heading;
  if (LPSTR failure = ErrorToString(app, DWORD(code))) text += std::string(" : ") + failure;
  if (v->style & TV_STYLE_DIALOG_BITS) return;
  OpenErrorStack(app);
  LogErrorStackString(app, DWORD(code), 1, text.c_str());
  CloseErrorStack(app);
}

bool IsDbase(TVWindow* v) { return lstrcmpiA(v->link->cursorProps.tableType, "DBASE") == 0; }

// Whether the rows would write a field the link's order sorts on (the key fields of its current
// index): each posted row could move its record away from the rows that follow it. A sort field
// counts when its number lies among the field numbers from the first target column's onwards,
// one per column, or when it is the field of any target column (moved columns keep their
// numbers but not their order).
bool PastesIntoSortField(TVWindow* v, const PasteBlock& b) {
  const ZqeIndexDesc& order = v->link->indexDesc;
  const WORD first = v->columns[b.firstColumn].fieldNumber;
  const WORD count = order.keyFieldCount < 16 ? order.keyFieldCount : WORD(16);
  for (WORD k = 0; k < count; ++k) {
    const WORD f = order.keyFields[k];
    if (!f) continue;
    if (first && f >= first && LONG(f) <= LONG(first) + b.columns - 1) return true;
    for (LONG j = 0; j < b.columns; ++j)
      if (v->columns[b.firstColumn + j].fieldNumber == f) return true;
  }
  return false;
}

// Steps back to the first record of the block selection (its earlier anchor).
int GoToBlockTop(TVWindow* v) {
  EngineCalls& e = Engine();
  BYTE* early = v->selCompare <= 0 ? v->bookmarks[0] : v->bookmarks[1];
  std::vector<BYTE> mark(v->bookmarkSize ? v->bookmarkSize : 1);
  for (;;) {
    SHORT order = 0;
    if (e.getBookMark(v->cursor, mark.data()) != 0 || e.compareBookMarks(v->cursor, mark.data(), early, &order) != 0)
      return TV_CANNOT_PASTE;
    if (order <= 0) return 0;
    if (int r = PriorRecord(v, 1, false)) return r;
  }
}

}  // namespace

int PasteBlockValidate(PasteBlock& b) {
  TVWindow* v = b.view;
  int r = LockRecord(v);
  if (r) return r;
  auto fail = [&](int code) {
    PostAndUnlock(v);
    return code;
  };
  if (v->columnCount < b.firstColumn + b.columns) return fail(TV_NOT_ENOUGH_COLUMNS);
  if (!v->link || !v->cursor) return fail(TV_CANNOT_PASTE);
  if (v->link->cursorProps.filters) return fail(TV_PASTE_FILTERED);
  for (LONG j = 0; j < b.columns; ++j) {
    const TVColumn& c = v->columns[b.firstColumn + j];
    if (b.rows > 1 && c.fieldNumber && FMisKeyField(v->link, c.fieldNumber)) return fail(TV_PASTE_KEY_FIELD);
  }
  if (b.rows > 1 && PastesIntoSortField(v, b)) return fail(TV_PASTE_SORTED_FIELD);
  for (LONG j = 0; j < b.columns; ++j)
    if (v->columns[b.firstColumn + j].desc.type == ZQE_FLD_BLOB) return fail(TV_PASTE_INTO_BLOB);
  // Every row is checked in a scratch copy of the record: the record being edited keeps its
  // values whatever a row holds.
  EngineCalls& e = Engine();
  std::vector<BYTE> scratch(v->pendingRecord, v->pendingRecord + (v->recordSize ? v->recordSize : 1));
  std::vector<BYTE> value(512);
  for (LONG i = 0; i < b.rows; ++i) {
    for (LONG j = 0; j < b.columns; ++j) {
      const TVColumn& c = v->columns[b.firstColumn + j];
      const char* cell = b.Cell(i, j);
      bool empty = !cell || !cell[0] || (c.desc.type != ZQE_FLD_ALPHA && IsBlankText(cell));
      const void* put = nullptr;
      std::fill(value.begin(), value.end(), 0);
      if (empty) {
        // A dBASE table's engine lets a blank through its checks: a required field and one
        // with validity checks refuse it here.
        if (IsDbase(v) && c.fieldNumber) {
          if (const ZqeValCheckDesc* check = Validity(v, c.fieldNumber)) {
            DWORD checked = 0;
            std::memcpy(&checked, c.desc.reserved, sizeof checked);
            if (check->required) return fail(9732);
            if (checked) return fail(9730);
          }
        }
      } else {
        if (c.desc.type == ZQE_FLD_ALPHA && LONG(std::strlen(cell)) > LONG(c.desc.length) - 1) return fail(TV_WONT_FIT);
        if (int p = ParseFieldText(c.desc, WORD(c.props.format), cell, value.data(), v->desktop)) return fail(p);
        put = value.data();
      }
      if (!c.fieldNumber) continue;
      WORD blank = 0;
      if (put) {
        // The engine checks values in the record's form: put, read back, verify.
        std::vector<BYTE> probe(scratch);
        if (int p = FPputField(v->link, c.fieldNumber, probe.data(), put)) return fail(p);
        std::vector<BYTE> raw(size_t(c.desc.length) + 8, 0);
        e.getField(v->cursor, c.fieldNumber, probe.data(), raw.data(), &blank);
        if (int p = e.verifyField(v->cursor, c.fieldNumber, raw.data(), &blank)) return fail(p);
        scratch.swap(probe);
      } else if (int p = e.putField(v->cursor, c.fieldNumber, scratch.data(), nullptr)) {
        return fail(p);
      }
    }
  }
  return fail(0);
}

PasteResult PasteBlockWrite(PasteBlock& b) {
  TVWindow* v = b.view;
  LONG startRow = v->currentRow;
  for (LONG i = 0; i < b.rows; ++i) {
    if (i > 0) {
      int r = NextRecord(v, 1, false, true);
      if (r) return {r, i, 0};
    }
    for (LONG j = 0; j < b.columns; ++j) {
      LONG column = b.firstColumn + j;
      int r = GoToColumn(v, column, true);
      if (r) return {r, i, j};
      if (v->columns[column].desc.type == ZQE_FLD_BLOB) return {TV_PASTE_INTO_BLOB, i, j};
      r = LockRecord(v);
      if (!r) r = StoreFieldText(v, column, b.Cell(i, j) ? b.Cell(i, j) : "");
      if (r) return {r, i, j};
      v->viewFlags |= RS_CHANGED;
    }
  }
  (void)startRow;
  GoToColumn(v, b.firstColumn, false);
  RefreshFromTable(v);
  return {0, b.rows - 1, b.columns - 1};
}

int PasteText(TVWindow* v, const char* text, int* code) {
  *code = 0;
  if (!InEditMode(v)) {
    *code = ReportViewError(v, TV_NOT_IN_EDIT);
    return 1;
  }
  if (QueryClass(v->parent) != 7 || v->columns[v->currentColumn].desc.type == ZQE_FLD_BLOB) return 0;
  PasteBlock b;
  b.view = v;
  b.firstColumn = v->currentColumn;
  const bool block = v->selectionMode == 1 || v->selectionMode == 5;
  if (block) b.firstColumn = std::min(v->selFirstColumn, v->selLastColumn);
  if (PasteBlockParse(b, text) != 0 || (b.rows <= 1 && b.columns <= 1)) return 0;
  // A block of cells is pasted from its top-left cell: the view goes back to its first record.
  if (block) {
    if (int r = GoToBlockTop(v)) {
      *code = r;
      return 1;
    }
  }
  b.firstRow = v->currentRow;
  int r = PasteBlockValidate(b);
  if (r) {
    ReportPasteError(v, r, 1);
    RefreshFromTable(v);
    *code = r;
    return 1;
  }
  PasteResult w = PasteBlockWrite(b);
  if (w.code) {
    ReportPasteError(v, w.code, 2);
    RefreshFromTable(v);
  }
  *code = w.code;
  return 1;
}

}  // namespace tablegrid
