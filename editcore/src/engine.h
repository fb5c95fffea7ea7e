// Inner declarations of the editor engine: the instance, its line stores, undo history, errors and
// the routines the command set is built from.
#pragma once

#include "editcore/editcore.h"

#include <cstring>

namespace ek {

constexpr uint32_t kMaxLine = 1024;  // bytes of a stored line
constexpr uint32_t kMaxColumn = 1025;
constexpr uint32_t kMaxBlocks = 1000;
constexpr uint32_t kEditorRecordSize = 1641;

// Error codes that unwind to the entry point.
enum : uint16_t { kErrMemory = 1, kErrReader = 2, kErrUndo = 3 };
struct Error {
  uint16_t code;
};
[[noreturn]] void raise(uint16_t code);

struct Editor;

// Counting allocation of an instance: every block comes from the host's alloc.
void* allocate(Editor* ed, uint32_t size);  // raises code 1 on null
void release(Editor* ed, void* block);
void* allocateQuiet(Editor* ed, uint32_t size);  // null on failure

// A text position: line 1-based (0 unset), column a 0-based byte index.
struct Pos {
  uint32_t line = 0;
  uint32_t col = 0;
};
inline bool operator<(Pos a, Pos b) { return a.line < b.line || (a.line == b.line && a.col < b.col); }
inline bool operator==(Pos a, Pos b) { return a.line == b.line && a.col == b.col; }
inline bool operator<=(Pos a, Pos b) { return !(b < a); }

// The change a text edit made, by which every mark and marked range moves.
struct Change {
  enum Kind { Insert, Split, Join, Delete, InsertText } kind;
  Pos p;       // insertion point, split point, join point (column = former length of the line), range start
  Pos e;       // end of a deleted range, or of inserted text
  uint32_t n;  // characters inserted
};

// Line-end kinds.
enum : uint8_t { kEndCrLf = 0, kEndCr = 1, kEndLf = 2, kEndSaved = 3, kEndLfCr = 4, kEndNone = 5 };

// A stored line, as the store hands it out.
struct Line {
  uint8_t* rec = nullptr;
  uint16_t length() const {
    uint16_t v;
    memcpy(&v, rec, 2);
    return v;
  }
  uint32_t origin() const {
    uint32_t v;
    memcpy(&v, rec + 2, 4);
    return v;
  }
  void setOrigin(uint32_t v) { memcpy(rec + 2, &v, 4); }
  uint8_t kind() const { return rec[6] & 7; }
  void setKind(uint8_t k) { rec[6] = uint8_t((rec[6] & ~7) | (k & 7)); }
  uint16_t tag() const {
    uint16_t v;
    memcpy(&v, rec + 7, 2);
    return v & 0x1FFF;
  }
  void setTag(uint16_t t) {
    uint16_t v;
    memcpy(&v, rec + 7, 2);
    v = uint16_t((v & 0xE000) | (t & 0x1FFF));
    memcpy(rec + 7, &v, 2);
  }
  uint8_t colourState() const { return rec[9]; }
  void setColourState(uint8_t s) { rec[9] = s; }
  uint8_t* text() const { return rec + 10; }
};
constexpr uint32_t recordSize(uint32_t length) { return (length + 10 + 3) & ~3u; }

struct Desc {
  uint32_t count;
  uint32_t used;
  int32_t cachedIndex;  // -1 none
  uint32_t cachedOffset;
  uint8_t* block;
  int32_t earlierIndex;  // the line cached before, so that stepping back one line is cheap
  uint32_t earlierOffset;
  void forget() { cachedIndex = earlierIndex = -1; }
};

struct RangeNode {
  RangeNode* next;
  uint8_t* array;
  uint32_t lostLine;
  uint8_t zeroColumns;
  uint8_t zeroLines;
  uint16_t stride;
  EkRangeFn callback;
  uintptr_t word;
};

struct DynMark {
  uint32_t id;
  Pos pos;
};

class EKTESTAPI LineStore {
 public:
  Editor* ed = nullptr;
  uint32_t blockSize = 8192;
  Desc* dir = nullptr;
  uint32_t ndesc = 0, capDesc = 0;
  uint32_t cur = 0, curFirst = 1;
  int64_t countCache = -1;
  bool added = false;
  bool numbered = false;
  Pos fixed[6];
  DynMark* dyn = nullptr;
  uint32_t ndyn = 0, capDyn = 0;
  uint32_t nextId = 6;
  RangeNode* ranges = nullptr;

  uint32_t lineCount();
  Line line(uint32_t n);  // 1 <= n <= lineCount
  bool isLast(uint32_t n) { return n == lineCount(); }
  void empty();
  void firstLine();
  // Edits of single lines; they move no marks.
  void makeRoom(uint32_t n, uint32_t k);
  void insertBytes(uint32_t n, uint32_t col, const uint8_t* bytes, uint32_t count, uint8_t fill = 0);
  void deleteBytes(uint32_t n, uint32_t col, uint32_t count);
  void replaceBytes(uint32_t n, uint32_t col, uint32_t count, const uint8_t* bytes, uint32_t m);
  void splitLine(uint32_t n, uint32_t col);
  bool joinLines(uint32_t n);
  void insertLineAfter(uint32_t n, const uint8_t* bytes, uint32_t length, uint8_t kind, uint32_t origin, uint16_t tag);
  void appendLine(const uint8_t* bytes, uint32_t length, uint8_t kind);
  void deleteLines(uint32_t first, uint32_t count);
  bool pack();
  void merge();
  void numberLines();
  void dropNumbering();
  uint32_t lineOfOrigin(uint32_t origin);
  uint32_t blocksHeld() const { return ndesc; }
  // Marks.
  Pos mark(uint32_t id);
  void setMark(uint32_t id, Pos p);
  uint32_t newMark(Pos p);
  void releaseMark(uint32_t id);
  bool hasMark(uint32_t id);
  void move(const Change& c);
  // Marked ranges.
  void addRange(uint8_t* array, uint32_t lost, uint8_t zc, uint8_t zl, uint16_t stride, EkRangeFn cb, uintptr_t w);
  void removeRange(uint8_t* array);

 private:
  void locate(uint32_t n, uint32_t& d, uint32_t& off);
  void insertDesc(uint32_t at);
  void removeDesc(uint32_t at);
  void resetCache();
  void moveFirstToPrev(uint32_t d);
  void moveLastToNext(uint32_t d);
  void splitBlockAt(uint32_t d, uint32_t off);
};

// A piece of text taken out of the document: lines with their ends; the last line has none.
struct Frag {
  uint8_t* data = nullptr;  // per line: u16 length, u8 kind, u32 origin, u16 tag, bytes
  uint32_t size = 0, cap = 0;
  uint32_t lines = 0;
};
void fragAdd(Editor* ed, Frag& f, const uint8_t* bytes, uint32_t length, uint8_t kind, uint32_t origin, uint16_t tag);
void fragFree(Editor* ed, Frag& f);
struct FragLine {
  const uint8_t* text;
  uint16_t length;
  uint8_t kind;
  uint32_t origin;
  uint16_t tag;
};
FragLine fragLine(const Frag& f, uint32_t& offset);

struct UndoRec;
struct Undo {
  UndoRec *first = nullptr, *last = nullptr;  // oldest, newest
  UndoRec* cursor = nullptr;                  // newest record that can be undone (null: none)
  bool groupPending = true, groupOpen = false, enabled = true, suspended = false;
};

struct SearchHandle;

struct Editor {
  EkInterface* iface = nullptr;
  uint32_t bytesHeld = 0;
  uint16_t blocksHeld = 0;
  Undo undo;
  LineStore text;
  LineStore saved;
  EkState st;
  uint32_t linesAtEnd = 1;    // line count at the end of the last execute
  uint8_t* result = nullptr;  // result byte of the running command
  bool lineCut = false;
  SearchHandle* searches = nullptr;  // open searches, released with the instance
  bool gather = false;               // repaints are gathered by a replace-all until its search ends
};

inline Editor* editorOf(EkState* s) {
  return reinterpret_cast<Editor*>(reinterpret_cast<uint8_t*>(s) - offsetof(Editor, st));
}
inline EkView* view(Editor* ed) { return ed->st.view; }
inline bool opt(Editor* ed, uint32_t bit) { return (ed->st.options & bit) != 0; }

// Notifications.
void notify(Editor* ed, uint16_t bits);

// Columns and tabs (display.cpp).
EKTESTAPI uint32_t nextTab(const uint16_t* table, uint32_t c);
EKTESTAPI uint32_t prevTab(const uint16_t* table, uint32_t c);
void tabFill(const uint16_t* table, uint32_t c, uint32_t& tabs, uint32_t& spaces);
uint32_t columnOf(Editor* ed, Line l, uint32_t bytes);  // column after that many bytes
// Byte at screen column c: index, and how far into a tab or past the end c lies.
void byteAt(Editor* ed, Line l, uint32_t c, uint32_t& index, uint32_t& into);
uint32_t lineEndColumn(Editor* ed, uint32_t n);  // column just after the end (1 for a missing line)
void lineChanged(Editor* ed, uint32_t n);        // colouring upkeep
uint8_t stateBefore(Editor* ed, uint32_t n);
void colourUpTo(Editor* ed, uint32_t n);
uint8_t beginPaintEntry(EkView* v, EkLineRequest* r, uint8_t mode);

// Views (motion.cpp).
void dirty(Editor* ed, uint32_t n, uint32_t col);
void dirtyLines(Editor* ed, uint32_t from, uint32_t to);
void shifted(Editor* ed, uint32_t n, int32_t d);
void repaintAll(Editor* ed);
Pos cursorPos(Editor* ed);          // byte position under the cursor, clamped to the line
uint32_t cursorPast(Editor* ed);    // columns the cursor stands past the end or into a tab
void setCursor(Editor* ed, Pos p);  // screen column from a byte position
void beforeMove(Editor* ed, uint32_t newLine);
void goLine(Editor* ed, int64_t t, bool scroll);
void scrollToCursor(Editor* ed);
void limitCursorLine(Editor* ed);
void motion(Editor* ed, uint32_t m, bool wrap);
void leaveLine(Editor* ed, uint32_t n);

// Editing with marks, views, colours and undo (edit.cpp).
void markChanged(Editor* ed);
bool insertChars(Editor* ed, Pos p, const uint8_t* bytes, uint32_t n, uint8_t fill = 0);
void deleteChars(Editor* ed, Pos p, uint32_t n);
// Replaces n bytes at p with m others in one step; false (and notification 64) past the limits.
bool replaceChars(Editor* ed, Pos p, uint32_t n, const uint8_t* bytes, uint32_t m);
void overtype(Editor* ed, Pos p, uint8_t b);
void splitAt(Editor* ed, Pos p, bool swapIdentity = false);
bool joinAt(Editor* ed, uint32_t n);
bool deleteRange(Editor* ed, Pos s, Pos e, Frag* out);
bool insertFrag(Editor* ed, Pos p, const Frag& f, Pos* end);
bool typeByte(Editor* ed, uint8_t b);
void typeString(Editor* ed, const uint8_t* s);
void deleteKey(Editor* ed);
void backspaceKey(Editor* ed);
bool setIndent(Editor* ed, uint32_t n, uint32_t c);
uint32_t indentColumn(Editor* ed, uint32_t n);  // 0 for a blank line
int32_t tabDistance(Editor* ed, bool above, bool forward);
void matchBracket(Editor* ed, uint8_t d, uint8_t nest);
bool lineProtected(Editor* ed, uint32_t n);
void appendMissingLines(Editor* ed, uint32_t upTo);

// Undo (undo.cpp).
enum UndoKind : uint8_t {
  uKeyMac,
  uHideBlock,
  uBlockType,
  uModified,
  uAddLines,
  uCursor,
  uClient,
  uOvertype,
  uMatchMark,
  uInsertChars,
  uBlockRange,
  uLineEnd,
  uDelete,
  uInsert,
  uReplace  // bytes of one line replaced by others: undo and redo swap them back
};
struct UndoRec {
  UndoRec *prev, *next;
  uint8_t kind, flags, cls;
  EkPos cursor;
  Pos p, e;
  uint32_t a, b;
  uint16_t tag;
  uint8_t c, d;
  uintptr_t word;
  EkClientUndoFn client;
  Frag frag;
  EkPos blk[2];
  EkPos blk2[2];
  uint8_t blk3;
};
bool recording(Editor* ed);
UndoRec* record(Editor* ed, uint8_t kind);
void closeGroup(Editor* ed);
void undoStep(Editor* ed, bool redo);
void setUndoLimit(Editor* ed, uint32_t limit);
void clearUndo(Editor* ed);
bool canUndo(Editor* ed);
bool canRedo(Editor* ed);
void recordBlock(Editor* ed);

// Blocks (block.cpp).
bool blockExists(Editor* ed);
bool blockActive(Editor* ed);
bool blockRange(Editor* ed, Pos& s, Pos& e);  // normalised stream range of a non-column block
void columnRect(Editor* ed, EkPos& a, EkPos& b);
void collapseBlock(Editor* ed);
void hideBlock(Editor* ed, bool hide);
void repaintBlock(Editor* ed);
void beginMarking(Editor* ed);
void endMarking(Editor* ed);
void markEnd(Editor* ed, uint32_t which);
bool deleteBlock(Editor* ed);
void copyBlock(Editor* ed, Editor* from, bool move);
void caseBlock(Editor* ed, int op);
void shiftBlock(Editor* ed, int16_t n);
void setBlockType(Editor* ed, uint8_t t);

// Transfer (transfer.cpp).
void loadText(Editor* ed, EkReaderFn reader, uintptr_t word);
void insertFromReader(Editor* ed, EkReaderFn reader, uintptr_t word);
void saveText(Editor* ed, EkWriterFn writer, uintptr_t word, bool keepEnds, bool block);
void offsetToPos(Editor* ed, EkOffset* rec, uint32_t value, uint16_t mode);
void readText(Editor* ed, EkOffset* rec, uint8_t* buffer, uint16_t size, uint16_t* count);
// Reads the host's bytes into lines; the sink takes each line.
struct LineSink {
  virtual void line(const uint8_t* bytes, uint32_t length, uint8_t kind) = 0;
};
bool readLines(Editor* ed, EkReaderFn reader, uintptr_t word, LineSink& sink, bool& cut);

// Search (search.cpp).
uint8_t beginSearch(Editor* ed, uint16_t flags, const uint8_t* pattern, SearchHandle** out, uint8_t* found);
uint8_t findNext(Editor* ed, SearchHandle* h, uint8_t* found);
uint8_t replaceMatch(Editor* ed, SearchHandle* h, const uint8_t* replacement);
void endSearch(Editor* ed, SearchHandle** h);
bool searchOpen(Editor* ed, SearchHandle* h);  // whether h is an open search of the instance
void endAllSearches(Editor* ed);
uint8_t findOnce(Editor* ed, uint16_t flags, const uint8_t* subject, const uint8_t* pattern, uint32_t* offset,
                 uint32_t* length);

// Commands (commands.cpp).
uint16_t execute(EkView* v, uint8_t* stream);
EKTESTAPI uint16_t commandLength(uint8_t command);
int16_t condition(Editor* ed, uint8_t code);
void resetInstance(Editor* ed);

}  // namespace ek
