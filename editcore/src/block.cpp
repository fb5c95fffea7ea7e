// Blocks: character, line, column and stream selections, marking with the cursor, and the block
// commands (delete, copy, move, change of case, shift, block type).
#include "engine.h"

namespace ek {

// Screen positions (EkPos) count columns from 1 with tabs expanded, while a Pos holds a byte index
// from 0. Column blocks live in the first system and all other block types in the second, so most
// routines below branch on blockType 2.
static EkPos cursorScreen(Editor* ed) { return EkPos{view(ed)->cursorColumn, view(ed)->cursorLine}; }

void columnRect(Editor* ed, EkPos& a, EkPos& b) {
  EkPos c1 = ed->st.columnCorner1, c2 = ed->st.columnCorner2;
  a = EkPos{c1.column < c2.column ? c1.column : c2.column, c1.line < c2.line ? c1.line : c2.line};
  b = EkPos{c1.column < c2.column ? c2.column : c1.column, c1.line < c2.line ? c2.line : c1.line};
}

// Turns marks 2 and 3 into an ordered half-open range [s, e), so callers need not know how each
// type treats its end. It is not meant for type 2. On false, s and e may be unset or only partly
// adjusted.
bool blockRange(Editor* ed, Pos& s, Pos& e) {
  s = ed->text.mark(2);
  e = ed->text.mark(3);
  if (s.line == 0 || e.line == 0) return false;
  if (e < s) {
    Pos t = s;
    s = e;
    e = t;
  }
  uint32_t count = ed->text.lineCount();
  if (s.line > count) return false;
  if (e.line > count) e = Pos{count, ed->text.line(count).length()};
  if (ed->st.blockType == 1) {
    s.col = 0;
    // A line block ends at the start of the following line, so its last line break belongs to it;
    // the last line of the text has no successor and ends at its own length.
    e = e.line < count ? Pos{e.line + 1, 0} : Pos{count, ed->text.line(count).length()};
  } else if (ed->st.blockType == 0) {
    // Type 0 includes the character under its end. Marks at bytes 2 and 5 of one line become [2,
    // 6), four bytes, where type 3 would give three. At a line's end the included character is the
    // line break.
    uint32_t len = ed->text.line(e.line).length();
    if (e.col < len)
      ++e.col;
    else if (e.line < count)
      e = Pos{e.line + 1, 0};
  }
  return s < e;
}

bool blockExists(Editor* ed) {
  if (ed->st.blockType == 2) {
    EkPos a, b;
    columnRect(ed, a, b);
    return a.line != 0 && a.column < b.column;
  }
  Pos s, e;
  return blockRange(ed, s, e);
}

// Bit 0x8 hides the block. A block that is not hidden counts as active under option 0x200 or while
// marking; otherwise the cursor must stand exactly on one of its stored ends. Routines that change
// a block must therefore leave the cursor on an end if it is to stay active.
bool blockActive(Editor* ed) {
  if (opt(ed, 0x8) || !blockExists(ed)) return false;
  if (opt(ed, 0x200) || ed->st.marking) return true;
  EkPos c = cursorScreen(ed);
  if (ed->st.blockType == 2) {
    EkPos a = ed->st.columnCorner1, b = ed->st.columnCorner2;
    return (c.line == a.line && c.column == a.column) || (c.line == b.line && c.column == b.column);
  }
  Pos p = cursorPos(ed);
  return p == ed->text.mark(2) || p == ed->text.mark(3);
}

// Covers only the lines the block occupies now. Code that moves the ends calls it before the
// change and again after it, or the old lines would keep their highlight.
void repaintBlock(Editor* ed) {
  if (ed->st.blockType == 2) {
    EkPos a, b;
    columnRect(ed, a, b);
    if (a.line) dirtyLines(ed, a.line, b.line);
    return;
  }
  Pos s = ed->text.mark(2), e = ed->text.mark(3);
  if (s.line && e.line) dirtyLines(ed, s.line < e.line ? s.line : e.line, s.line < e.line ? e.line : s.line);
}

void collapseBlock(Editor* ed) {
  Pos p = cursorPos(ed);
  ed->text.setMark(2, p);
  ed->text.setMark(3, p);
  // The corners are set along with the marks, so both descriptions of the block collapse whatever
  // its type.
  ed->st.columnCorner1 = ed->st.columnCorner2 = cursorScreen(ed);
}

void hideBlock(Editor* ed, bool hide) {
  if (opt(ed, 0x8) == hide) return;
  if (recording(ed)) record(ed, uHideBlock);
  // The early return has established that the bit differs from the wanted state, so flipping it
  // sets it correctly.
  ed->st.options ^= 0x8;
  repaintBlock(ed);
}

void beginMarking(Editor* ed) {
  EkView* v = view(ed);
  if (v->cursorLine > ed->text.lineCount()) return;
  if (ed->text.mark(2).line == 0) collapseBlock(ed);
  recordBlock(ed);
  // Read before marking is set, because blockActive stops looking at the cursor once marking is
  // on.
  bool active = blockActive(ed);
  Pos p = cursorPos(ed);
  if (ed->st.blockType == 2) {
    EkPos c = cursorScreen(ed);
    EkPos a = ed->st.columnCorner1, b = ed->st.columnCorner2;
    if (active && c.line == a.line && c.column == a.column)
      ed->st.columnAnchor = b;
    else if (active && c.line == b.line && c.column == b.column)
      ed->st.columnAnchor = a;
    else {
      repaintBlock(ed);
      ed->st.columnCorner1 = ed->st.columnCorner2 = ed->st.columnAnchor = c;
      ed->st.options |= 0x8;
    }
  } else if (active && p == ed->text.mark(2)) {
    ed->text.setMark(1, ed->text.mark(3));
  } else if (active && p == ed->text.mark(3)) {
    ed->text.setMark(1, ed->text.mark(2));
  } else {
    // The old lines are marked for repainting while the marks still describe them.
    repaintBlock(ed);
    collapseBlock(ed);
    ed->st.options |= 0x8;
    ed->text.setMark(1, p);
  }
  ed->st.marking = 1;
}

void endMarking(Editor* ed) {
  EkView* v = view(ed);
  ed->st.marking = 0;
  if (v->cursorLine > ed->text.lineCount()) {
    v->cursorLine = ed->text.lineCount();
    // Column 1024 stands for the end of the line; execute cuts the cursor back to the real end
    // column unless option 0x100000 is on.
    if (ed->st.blockType != 2) v->cursorColumn = 1024;
  }
  repaintBlock(ed);
  if (ed->st.blockType == 2) {
    // The corners are kept unsorted, with the cursor on the second, so that blockActive still
    // finds the cursor on a corner.
    ed->st.columnCorner1 = ed->st.columnAnchor;
    ed->st.columnCorner2 = cursorScreen(ed);
  } else {
    Pos a = ed->text.mark(1), p = cursorPos(ed);
    // Marks are stored in text order. The cursor is on one of them, whichever way the block was
    // drawn.
    ed->text.setMark(2, a < p ? a : p);
    ed->text.setMark(3, a < p ? p : a);
  }
  ed->st.options &= ~0x8u;
  repaintBlock(ed);
}

void markEnd(Editor* ed, uint32_t which) {
  recordBlock(ed);
  if (ed->st.blockType == 2) {
    (which == 2 ? ed->st.columnCorner1 : ed->st.columnCorner2) = cursorScreen(ed);
  } else {
    ed->text.setMark(which, cursorPos(ed));
  }
  if (blockActive(ed)) repaintBlock(ed);
}

static bool rangeProtected(Editor* ed, uint32_t a, uint32_t b) {
  for (uint32_t n = a; n <= b; ++n)
    if (lineProtected(ed, n)) return true;
  return false;
}

// Byte range of screen columns [c1, c2) on line n; false when the line does not reach c1.
static bool sliceOf(Editor* ed, uint32_t n, uint32_t c1, uint32_t c2, uint32_t& b1, uint32_t& b2) {
  if (n > ed->text.lineCount()) return false;
  Line l = ed->text.line(n);
  uint32_t into;
  byteAt(ed, l, c1, b1, into);
  if (b1 >= l.length()) return false;
  // Column c1 falls inside a tab that begins further left, so that tab is left out. If a tab fills
  // columns 2 to 8 and "b" follows at 9, the slice from 4 to 10 holds only "b". A tab cut by c2 is
  // left out too, since b2 is its own index.
  if (into) ++b1;
  byteAt(ed, l, c2, b2, into);
  if (b2 > l.length()) b2 = l.length();
  return b1 < b2;
}

// A tab that screen column c cuts becomes the spaces it stood for, so that cutting there keeps
// the other columns in place.
static void splitTabAt(Editor* ed, uint32_t n, uint32_t c) {
  if (n > ed->text.lineCount()) return;
  Line l = ed->text.line(n);
  uint32_t idx, into;
  byteAt(ed, l, c, idx, into);
  if (into == 0 || idx >= l.length() || l.text()[idx] != 9) return;
  uint32_t col = columnOf(ed, l, idx);
  // The tab's width depends on where it starts: from column 5 with the next stop at 9 it becomes
  // four spaces.
  uint32_t width = nextTab(ed->st.tabTable, col) - col;
  uint8_t spaces[64];
  if (width > sizeof spaces) width = sizeof spaces;
  memset(spaces, ' ', width);
  replaceChars(ed, Pos{n, idx}, 1, spaces, width);
}

bool deleteBlock(Editor* ed) {
  if (!blockActive(ed)) return false;
  if (ed->st.blockType == 2) {
    EkPos a, b;
    columnRect(ed, a, b);
    // Protection is tested over the whole block before the first change, so a refusal (result 255)
    // leaves the text untouched rather than half deleted.
    if (rangeProtected(ed, a.line, b.line)) {
      *ed->result = 255;
      return false;
    }
    recordBlock(ed);
    for (uint32_t n = a.line; n <= b.line && n <= ed->text.lineCount(); ++n) {
      // Both edges are split before the slice is measured. The spaces fill the same columns, so
      // b.column still holds after the first call.
      splitTabAt(ed, n, a.column);
      splitTabAt(ed, n, b.column);
      uint32_t b1, b2;
      if (sliceOf(ed, n, a.column, b.column, b1, b2)) deleteChars(ed, Pos{n, b1}, b2 - b1);
    }
    hideBlock(ed, true);
    view(ed)->cursorColumn = a.column;
    view(ed)->cursorLine = a.line;
    return true;
  }
  Pos s, e;
  blockRange(ed, s, e);
  if (rangeProtected(ed, s.line, e.line)) {
    *ed->result = 255;
    return false;
  }
  recordBlock(ed);
  // Mark 0 is carried along by the deletion and brings the cursor back to the same text.
  ed->text.setMark(0, cursorPos(ed));
  deleteRange(ed, s, e, nullptr);
  hideBlock(ed, true);
  setCursor(ed, ed->text.mark(0));
  return true;
}

// The text of a stream range, copied.
static void copyRange(Editor* src, Editor* ed, Pos s, Pos e, Frag& f) {
  for (uint32_t n = s.line; n <= e.line; ++n) {
    Line l = src->text.line(n);
    uint32_t a = n == s.line ? s.col : 0;
    uint32_t b = n == e.line ? e.col : l.length();
    if (a > l.length()) a = l.length();
    if (b > l.length()) b = l.length();
    fragAdd(ed, f, l.text() + a, b > a ? b - a : 0, n == e.line ? uint8_t(kEndNone) : l.kind(), 0, 0);
  }
}

// Inserts the block of `from` at the cursor of `ed`, and for a move removes the source as well.
// Afterwards the inserted text is the visible block of `ed`. Overlaps and protected lines are
// tested before text is inserted or deleted.
void copyBlock(Editor* ed, Editor* from, bool move) {
  if (!blockActive(from)) return;
  EkView* v = view(ed);
  if (opt(ed, 0x20000)) appendMissingLines(ed, v->cursorLine);
  if (v->cursorLine > ed->text.lineCount()) return;
  if (lineProtected(ed, v->cursorLine)) {
    *ed->result = 255;
    return;
  }
  if (from->st.blockType == 2) {
    EkPos a, b;
    columnRect(from, a, b);
    // A rectangle cannot be moved into itself; its right edge, column b.column, is already outside
    // and is allowed.
    if (move && v->cursorLine >= a.line && v->cursorLine <= b.line && v->cursorColumn >= a.column &&
        v->cursorColumn < b.column)
      return;
    if (move && rangeProtected(from, a.line, b.line)) {
      *ed->result = 255;
      return;
    }
    // Slices first, so that a move within the same lines reads them before they change.
    Frag slices;
    for (uint32_t n = a.line; n <= b.line; ++n) {
      uint32_t b1 = 0, b2 = 0;
      Line l = from->text.line(n <= from->text.lineCount() ? n : from->text.lineCount());
      if (n <= from->text.lineCount() && sliceOf(from, n, a.column, b.column, b1, b2))
        fragAdd(ed, slices, l.text() + b1, b2 - b1, 0, 0, 0);
      else
        fragAdd(ed, slices, nullptr, 0, 0, 0, 0);
    }
    if (move) {
      for (uint32_t n = a.line; n <= b.line; ++n) {
        uint32_t b1, b2;
        if (sliceOf(from, n, a.column, b.column, b1, b2)) deleteChars(from, Pos{n, b1}, b2 - b1);
      }
    }
    uint32_t col = v->cursorColumn, line = v->cursorLine;
    appendMissingLines(ed, line + (b.line - a.line));
    uint32_t off = 0;
    for (uint32_t i = 0; i < slices.lines; ++i) {
      FragLine sl = fragLine(slices, off);
      uint32_t n = line + i;
      Line l = ed->text.line(n);
      uint32_t idx, into;
      byteAt(ed, l, col, idx, into);
      // The line ends before the target column and is padded with spaces: with 5 plain characters
      // and column 9, idx is 5 and into 3, so the slice goes in at byte 8.
      if (idx >= l.length() && into) {
        insertChars(ed, Pos{n, l.length()}, nullptr, into, 32);
        idx += into;
      }
      insertChars(ed, Pos{n, idx}, sl.text, sl.length);
    }
    fragFree(ed, slices);
    recordBlock(ed);
    ed->st.blockType = 2;
    ed->st.columnCorner1 = EkPos{uint16_t(col), line};
    ed->st.columnCorner2 = EkPos{uint16_t(col + (b.column - a.column)), line + (b.line - a.line)};
    ed->st.options &= ~0x8u;
    return;
  }
  Pos s, e;
  blockRange(from, s, e);
  Pos p = cursorPos(ed);
  if (ed->st.blockType == 1) p.col = 0;
  // A move strictly inside its own source does nothing; at either end of the source it goes ahead.
  if (move && from == ed && s < p && p < e) return;
  if (move && from == ed && rangeProtected(ed, s.line, e.line)) {
    *ed->result = 255;
    return;
  }
  uint32_t into = cursorPast(ed);
  if (ed->st.blockType != 1 && into && p.col >= ed->text.line(p.line).length()) {
    insertChars(ed, p, nullptr, into, 32);
    p.col += into;
  }
  Frag f;
  copyRange(from, ed, s, e, f);
  recordBlock(ed);
  if (move && from == ed) {
    // The insertion may shift the source, for instance when the target lies above it. Marks 4 and
    // 5 follow the text, so the later deletion finds the right range.
    ed->text.setMark(4, s);
    ed->text.setMark(5, e);
  }
  Pos end;
  ed->text.setMark(0, p);
  bool ok = insertFrag(ed, p, f, &end);
  fragFree(ed, f);
  if (!ok) return;
  Pos start = ed->text.mark(0);
  // If the inserted text has pushed mark 0 along with it, mark 0 no longer lies before the end,
  // and the original position is used.
  if (!(start < end)) start = p;
  if (move && from == ed) {
    Pos ms = ed->text.mark(4), me = ed->text.mark(5);
    // The new block is put into marks 2 and 3 before the source is deleted, so that they are
    // adjusted, and then read back. Clearing mark 5 makes the range of marks 4 and 5 count as
    // empty.
    ed->text.setMark(2, start);
    ed->text.setMark(3, end);
    deleteRange(ed, ms, me, nullptr);
    ed->text.setMark(5, Pos{});
    start = ed->text.mark(2);
    end = ed->text.mark(3);
  } else if (move) {
    Pos fs, fe;
    blockRange(from, fs, fe);
    deleteRange(from, fs, fe, nullptr);
  }
  ed->text.setMark(2, start);
  ed->text.setMark(3, end);
  if (ed->st.blockType == 1) {
    ed->text.setMark(3, Pos{end.line > start.line ? end.line - 1 : end.line, 0});
  } else if (ed->st.blockType == 0 && end.col > 0) {
    ed->text.setMark(3, Pos{end.line, end.col - 1});
  }
  ed->st.options &= ~0x8u;
  setCursor(ed, start);
}

void caseBlock(Editor* ed, int op) {
  if (!blockActive(ed)) return;
  EkInterface* i = ed->iface;
  // op 0 folds, 1 raises and 2 swaps case. The host's answer is masked because only its low byte
  // is meaningful.
  auto convert = [&](uint8_t b) -> uint8_t {
    if (op == 0) return i->foldTable[b];
    if (op == 1) return uint8_t(i->upperChar(b));
    return (i->isLowerChar(b) & 0xFF) ? uint8_t(i->upperChar(b)) : i->foldTable[b];
  };
  auto apply = [&](uint32_t n, uint32_t a, uint32_t b) {
    Line l = ed->text.line(n);
    if (b > l.length()) b = l.length();
    if (a >= b) return;
    uint8_t buf[kMaxLine];
    bool diff = false;
    for (uint32_t k = a; k < b; ++k) {
      buf[k - a] = convert(l.text()[k]);
      diff |= buf[k - a] != l.text()[k];
    }
    // Unchanged pieces are not written back, so they cause no edit.
    if (!diff) return;
    replaceChars(ed, Pos{n, a}, b - a, buf, b - a);
  };
  uint16_t col = view(ed)->cursorColumn;
  uint32_t line = view(ed)->cursorLine;
  if (ed->st.blockType == 2) {
    EkPos a, b;
    columnRect(ed, a, b);
    if (rangeProtected(ed, a.line, b.line)) {
      *ed->result = 255;
      return;
    }
    for (uint32_t n = a.line; n <= b.line && n <= ed->text.lineCount(); ++n) {
      uint32_t b1, b2;
      if (sliceOf(ed, n, a.column, b.column, b1, b2)) apply(n, b1, b2);
    }
  } else {
    Pos s, e;
    blockRange(ed, s, e);
    if (rangeProtected(ed, s.line, e.line)) {
      *ed->result = 255;
      return;
    }
    for (uint32_t n = s.line; n <= e.line; ++n)
      apply(n, n == s.line ? s.col : 0, n == e.line ? e.col : ed->text.line(n).length());
  }
  view(ed)->cursorColumn = col;
  view(ed)->cursorLine = line;
}

// Positive n shifts right, negative left. A column block gains or loses blanks at its left edge;
// the other types get a new indent on each line that has one.
void shiftBlock(Editor* ed, int16_t n) {
  if (n == 0 || !blockActive(ed)) return;
  if (ed->st.blockType == 2) {
    EkPos a, b;
    columnRect(ed, a, b);
    if (rangeProtected(ed, a.line, b.line)) {
      *ed->result = 255;
      return;
    }
    for (uint32_t k = a.line; k <= b.line && k <= ed->text.lineCount(); ++k) {
      Line l = ed->text.line(k);
      uint32_t idx, into;
      byteAt(ed, l, a.column, idx, into);
      if (idx >= l.length()) continue;
      if (n > 0) {
        // When the edge cuts a tab, the spaces go in behind the tab.
        insertChars(ed, Pos{k, idx + (into ? 1 : 0)}, nullptr, uint32_t(n) + (into ? 0 : 0), 32);
      } else {
        uint32_t m = 0;
        while (m < uint32_t(-n) && idx + m < l.length() && (l.text()[idx + m] == 32 || l.text()[idx + m] == 9)) ++m;
        deleteChars(ed, Pos{k, idx}, m);
      }
    }
    return;
  }
  Pos s, e;
  blockRange(ed, s, e);
  if (rangeProtected(ed, s.line, e.line)) {
    *ed->result = 255;
    return;
  }
  // Without option 0x200 the block is active only while the cursor is on one of its ends, so the
  // cursor is tied to mark 0 while the indents change.
  bool keep = !opt(ed, 0x200);
  if (keep) ed->text.setMark(0, cursorPos(ed));
  recordBlock(ed);
  uint32_t last = e.col == 0 && e.line > s.line ? e.line - 1 : e.line;
  for (uint32_t k = s.line; k <= last; ++k) {
    uint32_t ind = indentColumn(ed, k);
    if (ind == 0) continue;
    int32_t c = int32_t(ind) + n;
    // The indent stops at column 1: an indent of 3 shifted by -4 gives -1 and becomes 1.
    setIndent(ed, k, c < 2 ? 1 : uint32_t(c));
  }
  if (keep) setCursor(ed, ed->text.mark(0));
  scrollToCursor(ed);
}

// Converts between marks and corners only when column type is entered or left. Among types 0, 1
// and 3 the marks stay as they are and blockRange merely reads them differently.
void setBlockType(Editor* ed, uint8_t t) {
  if (t > 3 || t == ed->st.blockType) return;
  if (recording(ed)) {
    UndoRec* r = record(ed, uBlockType);
    r->c = ed->st.blockType;
  }
  bool active = blockActive(ed);
  if (active) repaintBlock(ed);
  if (t == 2 && ed->st.blockType != 2) {
    Pos s = ed->text.mark(2), e = ed->text.mark(3);
    if (s.line && e.line && s.line <= ed->text.lineCount() && e.line <= ed->text.lineCount()) {
      uint32_t c1 = columnOf(ed, ed->text.line(s.line), s.col), c2 = columnOf(ed, ed->text.line(e.line), e.col);
      ed->st.columnCorner1 = EkPos{uint16_t(c1 < c2 ? c1 : c2), s.line < e.line ? s.line : e.line};
      ed->st.columnCorner2 = EkPos{uint16_t(c1 < c2 ? c2 : c1), s.line < e.line ? e.line : s.line};
    }
  } else if (t != 2 && ed->st.blockType == 2) {
    EkPos a, b;
    columnRect(ed, a, b);
    // A rectangle reaching below the text has no byte position for its lower corner, so the marks
    // then keep their old places.
    if (a.line && b.line <= ed->text.lineCount()) {
      uint32_t i1, i2, into;
      byteAt(ed, ed->text.line(a.line), a.column, i1, into);
      byteAt(ed, ed->text.line(b.line), b.column, i2, into);
      ed->text.setMark(2, Pos{a.line, i1});
      ed->text.setMark(3, Pos{b.line, i2});
    }
  }
  ed->st.blockType = t;
  if (active) repaintBlock(ed);
}

}  // namespace ek
