// Cursor motion, view upkeep and the editing primitives: inserting and deleting bytes, line ends,
// ranges, typing, Delete, Backspace, indentation, smart tabs and bracket matching.
#include "engine.h"

namespace ek {

// ---- Views ----

template <class F>
static void eachView(Editor* ed, F f) {
  // The walk ends either on a null next or on coming back to the first view, so open and
  // ring-shaped lists both work. With no view, f is not called.
  EkView* v = view(ed);
  if (!v) return;
  EkView* p = v;
  do {
    f(p);
    p = p->next;
  } while (p && p != v);
}

// A row's dirty value is the leftmost column to repaint from, and 0 means nothing to do, hence the
// raise of col to at least 1. The smaller column wins: marks at 12 and then 5 leave 5, and so do 5
// and then 12. With keywordSet or option 0x10000 the mark covers the line from column 1.
void dirty(Editor* ed, uint32_t n, uint32_t col) {
  if (ed->gather) return;
  if (ed->st.keywordSet || opt(ed, 0x10000)) col = 1;
  if (col < 1) col = 1;
  eachView(ed, [&](EkView* v) {
    if (n >= v->paintTop && n < v->paintTop + v->height) {
      EkRepaint& r = v->repaint[n - v->paintTop];
      if (r.dirty == 0 || r.dirty > col) r.dirty = uint16_t(col);
    }
  });
}

// Both ends are inclusive, so passing 0xFFFFFFFF as the upper end marks down to the bottom row of
// each view. Rows are compared by number alone, which also catches rows below the end of the text.
void dirtyLines(Editor* ed, uint32_t from, uint32_t to) {
  if (ed->gather) return;
  eachView(ed, [&](EkView* v) {
    for (uint32_t i = 0; i < v->height; ++i) {
      uint32_t n = v->paintTop + i;
      if (n >= from && n <= to) v->repaint[i].dirty = 1;
    }
  });
}

// Tells the views that d lines came in (positive) or went out (negative) at line n. A view that
// starts below n moves its top along with its text. A view that shows n collects the shift in its
// rows from n down: with paintTop 10, height 5, n 12 and d 1, rows 2 to 4 get +1.
void shifted(Editor* ed, uint32_t n, int32_t d) {
  if (ed->gather || d == 0) return;
  eachView(ed, [&](EkView* v) {
    if (v->paintTop > n) {
      // The sum is made in 64 signed bits so that a large removal goes negative instead of
      // wrapping: top 3 with d -5 gives -2, which becomes 1.
      v->paintTop = uint32_t(int64_t(v->paintTop) + d < 1 ? 1 : int64_t(v->paintTop) + d);
      v->topLine = uint32_t(int64_t(v->topLine) + d < 1 ? 1 : int64_t(v->topLine) + d);
    } else if (n < v->paintTop + v->height) {
      for (uint32_t i = n - v->paintTop; i < v->height; ++i) v->repaint[i].shift = int16_t(v->repaint[i].shift + d);
      // After a removal the bottom row shows a line that was not there before, so it cannot be
      // produced by shifting and must be painted.
      if (d < 0 && v->height) v->repaint[v->height - 1].dirty = 1;
    }
  });
}

void repaintAll(Editor* ed) {
  eachView(ed, [&](EkView* v) {
    for (uint32_t i = 0; i < v->height; ++i) v->repaint[i].dirty = 1;
  });
}

// ---- Cursor ----

Pos cursorPos(Editor* ed) {
  // Turns the cursor's screen column into a byte index. A cursor below the text yields the end of
  // the last line, so callers that care must compare cursorLine with the line count themselves.
  EkView* v = view(ed);
  uint32_t count = ed->text.lineCount();
  if (v->cursorLine > count) return Pos{count, ed->text.line(count).length()};
  uint32_t idx, into;
  byteAt(ed, ed->text.line(v->cursorLine), v->cursorColumn, idx, into);
  return Pos{v->cursorLine, idx};
}

// Counts the columns between the cursor and the byte cursorPos names. It is above 0 inside a tab
// or beyond the end of the line; callers tell the two apart by comparing the byte index with the
// line length.
uint32_t cursorPast(Editor* ed) {
  EkView* v = view(ed);
  if (v->cursorLine > ed->text.lineCount()) return 0;
  uint32_t idx, into;
  byteAt(ed, ed->text.line(v->cursorLine), v->cursorColumn, idx, into);
  return into;
}

// The line is clamped to the existing text, so this cannot place the cursor below the last line;
// code that wants that sets cursorLine directly, as goLine does.
void setCursor(Editor* ed, Pos p) {
  EkView* v = view(ed);
  if (p.line < 1) p.line = 1;
  if (p.line > ed->text.lineCount()) p.line = ed->text.lineCount();
  v->cursorLine = p.line;
  uint32_t c = columnOf(ed, ed->text.line(p.line), p.col);
  v->cursorColumn = uint16_t(c > kMaxColumn ? kMaxColumn : c);
}

// Option 0x20000 lets the cursor go below the text, but not so far that the text leaves the view:
// 100 lines and height 25 give 123.
static uint32_t maxCursorLine(Editor* ed) {
  uint32_t count = ed->text.lineCount();
  EkView* v = view(ed);
  if (opt(ed, 0x20000) && v->height > 2) return count + v->height - 2;
  return count;
}

void limitCursorLine(Editor* ed) {
  EkView* v = view(ed);
  if (v->cursorLine < 1) v->cursorLine = 1;
  uint32_t m = maxCursorLine(ed);
  if (v->cursorLine > m) v->cursorLine = m;
}

// Numbers outside the text answer false, so callers may ask about a cursor line that does not
// exist yet.
bool lineProtected(Editor* ed, uint32_t n) {
  return n >= 1 && n <= ed->text.lineCount() && (ed->text.line(n).tag() & 0x400);
}

// The clean-up of a line that the cursor leaves.
void leaveLine(Editor* ed, uint32_t n) {
  // Bit 1 of status is set by markChanged, so moving through a text that has not been modified
  // never alters it.
  if (!(ed->st.status & 1) || ed->st.readOnlyCount || n < 1 || n > ed->text.lineCount()) return;
  if (lineProtected(ed, n)) return;
  // Rewrites the indentation as tabs followed by spaces. An all-blank line gives 0 and an
  // unindented one gives 1, and both skip this step; the first kind is emptied by the
  // trailing-blank step below instead.
  if (opt(ed, 0x40) && opt(ed, 0x4)) {
    uint32_t ind = indentColumn(ed, n);
    if (ind > 1) {
      Line l = ed->text.line(n);
      uint32_t tabs, spaces, lead = 0;
      tabFill(ed->st.tabTable, ind, tabs, spaces);
      while (lead < l.length() && (l.text()[lead] == 9 || l.text()[lead] == 32)) ++lead;
      // The existing blanks are compared with the wanted mix first, so a line that already has it
      // causes no edit and no undo record.
      bool same = lead == tabs + spaces;
      for (uint32_t i = 0; same && i < lead; ++i) same = l.text()[i] == (i < tabs ? 9 : 32);
      if (!same) setIndent(ed, n, ind);
    }
  }
  if (!opt(ed, 0x20)) {
    Line l = ed->text.line(n);
    uint32_t len = l.length(), e = len;
    while (e > 0 && (l.text()[e - 1] == 32 || l.text()[e - 1] == 9)) --e;
    if (e < len) {
      // The cursor is restored after the trim, because the caller is in the middle of a move and
      // still relies on the old line and column.
      EkView* v = view(ed);
      uint16_t col = v->cursorColumn;
      uint32_t line = v->cursorLine;
      deleteChars(ed, Pos{n, e}, len - e);
      v->cursorColumn = col;
      v->cursorLine = line;
    }
  }
}

// Must run before the cursor fields change: the undo record is made while the old position is
// still in the view, and leaveLine is given the line that is being left. A move within the same
// line skips the clean-up.
void beforeMove(Editor* ed, uint32_t newLine) {
  EkView* v = view(ed);
  if (recording(ed)) record(ed, uCursor);
  // With options 0x200 and 0x8 both off, a cursor move drops an existing block, unless one is
  // being marked at that moment.
  if (!opt(ed, 0x200) && !opt(ed, 0x8) && !ed->st.marking && blockExists(ed)) {
    hideBlock(ed, true);
    collapseBlock(ed);
  }
  if (newLine != v->cursorLine) leaveLine(ed, v->cursorLine);
}

void scrollToCursor(Editor* ed) {
  EkView* v = view(ed);
  // The differences are signed so that a cursor left of or above the window shows as negative.
  // When scrolling right, one spare column is kept: width 80, left column 1 and cursor column 80
  // give a = 79, and the left column becomes 2. Width 0 disables this branch.
  int32_t a = int32_t(v->cursorColumn) - int32_t(v->leftColumn);
  if (a < 0)
    v->leftColumn = v->cursorColumn;
  else if (v->width > 0 && a >= int32_t(v->width) - 1)
    v->leftColumn = uint16_t(v->leftColumn + a - (int32_t(v->width) - 1) + 1);
  // The line is limited first, otherwise topLine could follow the cursor to a line it may not
  // occupy.
  limitCursorLine(ed);
  int64_t b = int64_t(v->cursorLine) - int64_t(v->topLine);
  if (b < 0)
    v->topLine = v->cursorLine;
  else if (v->height > 0 && b >= int64_t(v->height) - 1)
    v->topLine = uint32_t(v->topLine + b - (int64_t(v->height) - 1) + 1);
}

// The column is kept, so the cursor may land inside a tab or past the end of a shorter line;
// cursorPos and cursorPast resolve that when an edit needs a byte position.
void goLine(Editor* ed, int64_t t, bool scroll) {
  EkView* v = view(ed);
  if (t < 1) t = 1;
  if (uint32_t(t) != v->cursorLine) {
    beforeMove(ed, uint32_t(t));
    v->cursorLine = uint32_t(t);
    limitCursorLine(ed);
  }
  if (scroll) scrollToCursor(ed);
}

static bool isWord(Editor* ed, uint8_t b) { return ed->iface->isWordChar(b) & 0xFF; }
static bool isBlank(Editor* ed, uint8_t b) { return ed->iface->isBlankChar(b) & 0xFF; }

// Codes 0 to 3, 8 and 10 go backward, the rest up to 11 forward. Each case just computes the
// target np; beforeMove and setCursor then apply it. The line's bytes must not be used after
// beforeMove, which may rewrite the line when the cursor leaves it.
void motion(Editor* ed, uint32_t m, bool wrap) {
  EkView* v = view(ed);
  uint32_t count = ed->text.lineCount();
  Pos p;
  // Below the text there are no bytes to scan: codes 0 to 3 and 10 return to the end of the last
  // line, 8 and 9 go to column 1, and the others do nothing.
  if (v->cursorLine > count) {
    if (m <= 3 || m == 10) {
      beforeMove(ed, count);
      setCursor(ed, Pos{count, ed->text.line(count).length()});
    } else if (m == 8 || m == 9) {
      v->cursorColumn = 1;
    }
    return;
  }
  p = cursorPos(ed);
  Line l = ed->text.line(p.line);
  const uint8_t* t = l.text();
  uint32_t len = l.length();
  uint32_t i = p.col > len ? len : p.col;
  Pos np{p.line, i};
  auto back = [&](auto pred) {
    while (np.col > 0 && pred(t[np.col - 1])) --np.col;
  };
  auto fwd = [&](auto pred) {
    while (np.col < len && pred(t[np.col])) ++np.col;
  };
  switch (m) {
    case 0:
      back([&](uint8_t b) { return isWord(ed, b); });
      // The step to the previous line is taken only from byte 0, where the scan had nothing to
      // skip.
      if (wrap && np.col == i && i == 0 && p.line > 1) np = Pos{p.line - 1, ed->text.line(p.line - 1).length()};
      break;
    case 1: back([&](uint8_t b) { return !isWord(ed, b); }); break;
    case 2: back([&](uint8_t b) { return isBlank(ed, b); }); break;
    case 3: back([&](uint8_t b) { return !isBlank(ed, b); }); break;
    case 4:
      if (wrap && i == len && p.line < count)
        np = Pos{p.line + 1, 0};
      else
        fwd([&](uint8_t b) { return isWord(ed, b); });
      break;
    case 5: fwd([&](uint8_t b) { return !isWord(ed, b); }); break;
    case 6: fwd([&](uint8_t b) { return isBlank(ed, b); }); break;
    case 7: fwd([&](uint8_t b) { return !isBlank(ed, b); }); break;
    case 8: np.col = 0; break;
    case 9:
      np.col = len;
      // With option 0x20 off, leaveLine strips trailing blanks, so the end of the line is taken to
      // be just after the last non-blank byte.
      if (!opt(ed, 0x20))
        while (np.col > 0 && isBlank(ed, t[np.col - 1])) --np.col;
      break;
    case 10:
      if (p.col > len) {
        // Past the end: one column back.
        beforeMove(ed, p.line);
        if (v->cursorColumn > 1) --v->cursorColumn;
        scrollToCursor(ed);
        return;
      }
      if (i > 0)
        np.col = i - 1;
      else if (p.line > 1)
        np = Pos{p.line - 1, ed->text.line(p.line - 1).length()};
      break;
    case 11:
      if (i < len)
        np.col = i + 1;
      else if (p.line < count)
        np = Pos{p.line + 1, 0};
      break;
    default: return;
  }
  beforeMove(ed, np.line);
  setCursor(ed, np);
  if (m == 10 || m == 11) scrollToCursor(ed);
}

// ---- Editing primitives ----

void markChanged(Editor* ed) {
  EkState& s = ed->st;
  s.changedThisCall = 1;
  uint16_t before = s.status & 3;
  bool first = !(s.status & 1);
  s.status |= 2;
  if (first || opt(ed, 0x40000)) {
    s.status |= 1;
    if (recording(ed)) {
      UndoRec* r = record(ed, uModified);
      r->c = uint8_t(before);
    }
  }
}

// A null bytes pointer means n copies of fill, which is how padding and indentation are made. If
// the line would exceed kMaxLine the result is false and nothing has changed.
bool insertChars(Editor* ed, Pos p, const uint8_t* bytes, uint32_t n, uint8_t fill) {
  if (n == 0) return true;
  Line l = ed->text.line(p.line);
  if (l.length() + n > kMaxLine) {
    notify(ed, 64);
    return false;
  }
  markChanged(ed);
  if (recording(ed)) {
    UndoRec* r = record(ed, uInsertChars);
    r->p = p;
    r->a = n;
    if (bytes) fragAdd(ed, r->frag, bytes, n, 0, 0, 0);
    r->c = fill;
  }
  ed->text.insertBytes(p.line, p.col, bytes, n, fill);
  // Stored positions are adjusted after the bytes are in place; the column for the repaint is then
  // taken from the new line.
  ed->text.move(Change{Change::Insert, p, p, n});
  dirty(ed, p.line, columnOf(ed, ed->text.line(p.line), p.col));
  lineChanged(ed, p.line);
  return true;
}

// Works within one line and never removes its end. The count is clipped: length 10, column 7 and n
// 5 remove 3 bytes. The bytes go into the undo record before they are deleted.
void deleteChars(Editor* ed, Pos p, uint32_t n) {
  Line l = ed->text.line(p.line);
  if (p.col >= l.length() || n == 0) return;
  if (p.col + n > l.length()) n = l.length() - p.col;
  markChanged(ed);
  if (recording(ed)) {
    UndoRec* r = record(ed, uDelete);
    r->p = p;
    r->e = Pos{p.line, p.col + n};
    fragAdd(ed, r->frag, ed->text.line(p.line).text() + p.col, n, kEndNone, 0, 0);
  }
  uint32_t col = columnOf(ed, ed->text.line(p.line), p.col);
  ed->text.deleteBytes(p.line, p.col, n);
  ed->text.move(Change{Change::Delete, p, Pos{p.line, p.col + n}, 0});
  dirty(ed, p.line, col);
  lineChanged(ed, p.line);
}

// One uReplace record holds the old bytes and the new length, so the exchange is a single undo
// step. The limit applies to the final length, which lets a full line take a replacement of equal
// size.
bool replaceChars(Editor* ed, Pos p, uint32_t n, const uint8_t* bytes, uint32_t m) {
  Line l = ed->text.line(p.line);
  if (p.col > l.length()) p.col = l.length();
  if (p.col + n > l.length()) n = l.length() - p.col;
  if (l.length() - n + m > kMaxLine) {
    notify(ed, 64);
    return false;
  }
  markChanged(ed);
  if (recording(ed)) {
    UndoRec* r = record(ed, uReplace);
    r->p = p;
    r->a = m;
    fragAdd(ed, r->frag, ed->text.line(p.line).text() + p.col, n, kEndNone, 0, 0);
  }
  uint32_t col = columnOf(ed, ed->text.line(p.line), p.col);
  ed->text.replaceBytes(p.line, p.col, n, bytes, m);
  // Bytes replaced by as many others leave every position where it was.
  if (n != m) {
    if (n) ed->text.move(Change{Change::Delete, p, Pos{p.line, p.col + n}, 0});
    if (m) ed->text.move(Change{Change::Insert, p, p, m});
  }
  dirty(ed, p.line, col);
  lineChanged(ed, p.line);
  return true;
}

// The caller must make sure that p.col lies inside the line. The length stays the same, so no
// position has to move, and one saved byte is enough for the undo.
void overtype(Editor* ed, Pos p, uint8_t b) {
  Line l = ed->text.line(p.line);
  markChanged(ed);
  if (recording(ed)) {
    UndoRec* r = record(ed, uOvertype);
    r->p = p;
    r->c = l.text()[p.col];
  }
  l = ed->text.line(p.line);
  l.text()[p.col] = b;
  dirty(ed, p.line, columnOf(ed, l, p.col));
  lineChanged(ed, p.line);
}

// With swapIdentity the origin and tag of the upper line go to the lower one. Callers ask for it
// when the break falls at or before the first non-blank byte, where the text itself moves down and
// should keep its identity.
void splitAt(Editor* ed, Pos p, bool swapIdentity) {
  markChanged(ed);
  if (recording(ed)) {
    UndoRec* r = record(ed, uLineEnd);
    r->c = 1;
    r->d = swapIdentity;
    r->p = p;
  }
  ed->text.splitLine(p.line, p.col);
  if (swapIdentity) {
    Line a = ed->text.line(p.line), b = ed->text.line(p.line + 1);
    uint32_t o = a.origin();
    uint16_t t = a.tag();
    a.setOrigin(b.origin());
    a.setTag(b.tag());
    b.setOrigin(o);
    b.setTag(t);
  }
  ed->text.move(Change{Change::Split, p, p, 0});
  dirty(ed, p.line, columnOf(ed, ed->text.line(p.line), p.col));
  // The shift comes before the new line is marked, since it may change paintTop, from which dirty
  // works out the row.
  shifted(ed, p.line + 1, 1);
  dirty(ed, p.line + 1, 1);
  lineChanged(ed, p.line);
}

// Refuses on the last line and when the joined length would pass kMaxLine. The cursor is not
// touched, so callers place it themselves.
bool joinAt(Editor* ed, uint32_t n) {
  if (n >= ed->text.lineCount()) return false;
  Line a = ed->text.line(n), b = ed->text.line(n + 1);
  if (a.length() + b.length() > kMaxLine) {
    notify(ed, 64);
    return false;
  }
  // These values are read before joinLines, after which the second line is gone; the undo record
  // needs them to split the line again at la.
  uint32_t la = a.length();
  uint32_t origin = b.origin();
  uint8_t kind = a.kind();
  uint16_t tag = b.tag();
  markChanged(ed);
  if (recording(ed)) {
    UndoRec* r = record(ed, uLineEnd);
    r->c = 0;
    r->a = origin;
    r->b = kind;
    r->tag = tag;
    r->p = Pos{n, la};
  }
  ed->text.joinLines(n);
  ed->text.move(Change{Change::Join, Pos{n, la}, Pos{n, la}, 0});
  dirty(ed, n, columnOf(ed, ed->text.line(n), la));
  shifted(ed, n + 1, -1);
  lineChanged(ed, n);
  return true;
}

// Removes the text from s to e; out receives it when given, else the undo record keeps it.
bool deleteRange(Editor* ed, Pos s, Pos e, Frag* out) {
  // An empty or reversed range counts as success and leaves the text unmarked.
  if (!(s < e)) return true;
  uint32_t count = ed->text.lineCount();
  if (e.line > count) e = Pos{count, ed->text.line(count).length()};
  Line ls = ed->text.line(s.line), le = ed->text.line(e.line);
  if (s.col > ls.length()) s.col = ls.length();
  if (e.col > le.length()) e.col = le.length();
  // What remains is the head of the first line plus the tail of the last. It is checked here,
  // before the first change, so a refusal leaves the text whole.
  if (s.line != e.line && s.col + (le.length() - e.col) > kMaxLine) {
    notify(ed, 64);
    return false;
  }
  Frag f;
  bool keep = out || recording(ed);
  for (uint32_t n = s.line; keep && n <= e.line; ++n) {
    Line l = ed->text.line(n);
    uint32_t a = n == s.line ? s.col : 0;
    uint32_t b = n == e.line ? e.col : l.length();
    fragAdd(ed, f, l.text() + a, b - a, n == e.line ? uint8_t(kEndNone) : l.kind(), n == s.line ? 0 : l.origin(),
            n == s.line ? 0 : l.tag());
  }
  markChanged(ed);
  if (recording(ed)) {
    UndoRec* r = record(ed, uDelete);
    r->p = s;
    r->e = e;
    // Ownership passes to the record, and f is reset so that the fragFree below cannot release
    // what the record now holds.
    r->frag = f;
    f = Frag{};
  }
  if (out) {
    *out = f;
  } else {
    fragFree(ed, f);
  }
  uint32_t col = columnOf(ed, ed->text.line(s.line), s.col);
  if (s.line == e.line) {
    ed->text.deleteBytes(s.line, s.col, e.col - s.col);
  } else {
    Line last = ed->text.line(e.line);
    uint8_t tail[kMaxLine];
    uint32_t tl = last.length() - e.col;
    // The tail is copied out because deleteLines removes the line that holds it. It is then
    // attached to the first line, which also takes over the last line's end kind.
    memcpy(tail, last.text() + e.col, tl);
    uint8_t kind = last.kind();
    ed->text.deleteLines(s.line + 1, e.line - s.line);
    Line first = ed->text.line(s.line);
    ed->text.deleteBytes(s.line, s.col, first.length() - s.col);
    ed->text.insertBytes(s.line, s.col, tail, tl);
    ed->text.line(s.line).setKind(kind);
    shifted(ed, s.line + 1, -int32_t(e.line - s.line));
    dirtyLines(ed, s.line, 0xFFFFFFFF);
  }
  ed->text.move(Change{Change::Delete, s, e, 0});
  dirty(ed, s.line, col);
  lineChanged(ed, s.line);
  return true;
}

// When end is given it receives the position after the inserted text, or p for an empty fragment
// or a refusal. A single piece goes through insertChars and gets that method's undo record.
bool insertFrag(Editor* ed, Pos p, const Frag& f, Pos* end) {
  if (end) *end = p;
  if (f.lines == 0) return true;
  Line l = ed->text.line(p.line);
  if (p.col > l.length()) p.col = l.length();
  uint32_t off = 0;
  FragLine first = fragLine(f, off);
  if (f.lines == 1) {
    if (!insertChars(ed, p, first.text, first.length)) return false;
    if (end) *end = Pos{p.line, p.col + first.length};
    return true;
  }
  // The last piece joins the tail of the line.
  uint32_t o2 = 0;
  // Pieces can only be read in sequence, so the whole fragment is walked to learn the length of
  // the last one before the line is split.
  FragLine lastPiece{};
  for (uint32_t i = 0; i < f.lines; ++i) lastPiece = fragLine(f, o2);
  if (p.col + first.length > kMaxLine || lastPiece.length + (l.length() - p.col) > kMaxLine) {
    notify(ed, 64);
    return false;
  }
  markChanged(ed);
  // Inserting X, Y and Z at byte 2 of abcd splits it into ab and cd, then gives abX, Y and Zcd.
  // The first piece brings its own line end, while the tail keeps the one it had; end is byte 1 of
  // the third line.
  ed->text.splitLine(p.line, p.col);
  uint8_t tailKind = ed->text.line(p.line + 1).kind();
  ed->text.insertBytes(p.line, p.col, first.text, first.length);
  ed->text.line(p.line).setKind(first.kind);
  uint32_t n = p.line;
  off = 0;
  fragLine(f, off);
  for (uint32_t i = 1; i + 1 < f.lines; ++i) {
    FragLine m = fragLine(f, off);
    ed->text.insertLineAfter(n, m.text, m.length, m.kind, m.origin, m.tag);
    ++n;
  }
  FragLine last = fragLine(f, off);
  ++n;
  ed->text.insertBytes(n, 0, last.text, last.length);
  Line tl = ed->text.line(n);
  tl.setKind(tailKind);
  tl.setColourState(255);
  Pos e{n, last.length};
  if (recording(ed)) {
    UndoRec* r = record(ed, uInsert);
    r->p = p;
    r->e = e;
  }
  ed->text.move(Change{Change::InsertText, p, e, 0});
  shifted(ed, p.line + 1, int32_t(n - p.line));
  dirtyLines(ed, p.line, 0xFFFFFFFF);
  for (uint32_t i = p.line; i <= n; ++i) lineChanged(ed, i);
  if (end) *end = e;
  return true;
}

void appendMissingLines(Editor* ed, uint32_t upTo) {
  uint32_t count = ed->text.lineCount();
  if (upTo <= count) return;
  markChanged(ed);
  uint32_t add = upTo - count;
  if (recording(ed)) {
    UndoRec* r = record(ed, uAddLines);
    r->a = add;
  }
  Line last = ed->text.line(count);
  if (last.kind() == kEndNone) last.setKind(kEndCrLf);
  for (uint32_t i = 0; i < add; ++i) ed->text.appendLine(nullptr, 0, i + 1 == add ? kEndNone : kEndCrLf);
  dirtyLines(ed, count, upTo);
}

// ---- Indentation ----

uint32_t indentColumn(Editor* ed, uint32_t n) {
  // Gives 0 for an empty or all-blank line and 1 for text at the left edge. Callers use the 0 to
  // pass over lines that say nothing about indentation.
  Line l = ed->text.line(n);
  uint32_t i = 0;
  while (i < l.length() && isBlank(ed, l.text()[i])) ++i;
  if (i == l.length()) return 0;
  return columnOf(ed, l, i);
}

// c is the column where the text shall start, so 5 means four blanks and anything below 2 removes
// the indentation. Tabs are used if options 0x40 and 0x4 are both on.
bool setIndent(Editor* ed, uint32_t n, uint32_t c) {
  Line l = ed->text.line(n);
  uint32_t lead = 0;
  while (lead < l.length() && (l.text()[lead] == 9 || l.text()[lead] == 32)) ++lead;
  uint32_t tabs = 0, spaces = c >= 2 ? c - 1 : 0;
  if (c >= 2 && opt(ed, 0x40) && opt(ed, 0x4)) tabFill(ed->st.tabTable, c, tabs, spaces);
  // The final length is checked up front, because a refusal after the old blanks were deleted
  // would leave the line without indentation.
  if (l.length() - lead + tabs + spaces > kMaxLine) {
    notify(ed, 64);
    return false;
  }
  deleteChars(ed, Pos{n, 0}, lead);
  if (tabs) insertChars(ed, Pos{n, 0}, nullptr, tabs, 9);
  if (spaces) insertChars(ed, Pos{n, tabs}, nullptr, spaces, 32);
  return true;
}

// ---- Typing ----

static bool singleEdit(Editor* ed, uint8_t b) {
  EkView* v = view(ed);
  EkState& s = ed->st;
  // A block of type 3 that ends exactly at the cursor grows with the typed byte. This has to be
  // found out before the edit, while mark and cursor still coincide.
  bool extend = false;
  if (opt(ed, 0x200) && !opt(ed, 0x8) && s.blockType == 3 && blockExists(ed)) {
    Pos e = ed->text.mark(3);
    extend = cursorPos(ed) == e && cursorPast(ed) == 0;
  }
  // Typing below the text first creates the lines up to the cursor, so the line lookup that
  // follows has something to return.
  appendMissingLines(ed, v->cursorLine);
  bool insert = opt(ed, 0x1);
  Line l = ed->text.line(v->cursorLine);
  bool lineEnd = b == 13 || b == 10;
  if (insert && !lineEnd) {
    if (lineEndColumn(ed, v->cursorLine) > 1024 || l.length() >= kMaxLine) {
      notify(ed, 64);
      return false;
    }
  }
  if (!lineEnd && !ed->undo.suspended) {
    uint32_t into = cursorPast(ed);
    Pos p = cursorPos(ed);
    // The cursor may stand where there is no byte. With abc and the cursor at column 6, two spaces
    // are added so that the new byte lands at column 6.
    bool pastEnd = p.col >= l.length() && into > 0;
    if (into > 0 && (pastEnd || b != 9)) {
      if (l.length() + into + 1 > kMaxLine || v->cursorColumn > 1025) {
        notify(ed, 64);
        return false;
      }
      if (pastEnd) {
        insertChars(ed, p, nullptr, into, 32);
      } else {
        // Inside a tab: the tab becomes the spaces that keep the cursor column.
        uint32_t col = columnOf(ed, l, p.col);
        // A tab covering columns 1 to 8 becomes eight spaces; a cursor at column 4 stays there and
        // now stands on a byte of its own.
        uint32_t width = nextTab(s.tabTable, col) - col;
        deleteChars(ed, p, 1);
        insertChars(ed, p, nullptr, width, 32);
      }
    }
  }
  if (lineEnd) {
    uint32_t count = ed->text.lineCount();
    // In overwrite mode a carriage return just moves to the next line. On the last line it adds a
    // line, splitting at the end and not at the cursor. Byte 10 splits at the cursor in both
    // modes.
    if (!insert && b == 13 && v->cursorLine < count) {
      beforeMove(ed, v->cursorLine + 1);
      v->cursorLine += 1;
      v->cursorColumn = 1;
      return true;
    }
    Pos p = cursorPos(ed);
    if (!insert && b == 13) p.col = l.length();
    Line ln = ed->text.line(p.line);
    uint32_t lead = 0;
    while (lead < ln.length() && isBlank(ed, ln.text()[lead])) ++lead;
    bool swap = ln.origin() != 0 && p.col <= lead;
    splitAt(ed, p, swap);
    // Runs after the split but with the cursor still on the upper line, so leaveLine can also trim
    // blanks that the split left at its end.
    beforeMove(ed, p.line + 1);
    v->cursorLine = p.line + 1;
    v->cursorColumn = 1;
    return true;
  }
  Pos p = cursorPos(ed);
  l = ed->text.line(p.line);
  // Overwrite mode has nothing to replace at the end of a line, so it inserts there.
  if (insert || p.col >= l.length()) {
    if (!insertChars(ed, p, &b, 1)) return false;
    setCursor(ed, Pos{p.line, p.col + 1});
  } else {
    overtype(ed, p, b);
    setCursor(ed, Pos{p.line, p.col + 1});
  }
  if (extend) ed->text.setMark(3, cursorPos(ed));
  return true;
}

bool typeByte(Editor* ed, uint8_t b) {
  EkView* v = view(ed);
  if (lineProtected(ed, v->cursorLine)) {
    *ed->result = 255;
    return false;
  }
  // With option 0x400 an active block is deleted first, so the typed byte takes its place.
  if (opt(ed, 0x400) && blockActive(ed)) deleteBlock(ed);
  if (b == 13 && opt(ed, 0x2) && v->cursorLine <= ed->text.lineCount()) {
    Line l = ed->text.line(v->cursorLine);
    uint32_t lead = 0;
    while (lead < l.length() && isBlank(ed, l.text()[lead])) ++lead;
    Pos p = cursorPos(ed);
    // In insert mode with the cursor within the indentation, the break goes to byte 0. An empty
    // line appears above, the text keeps its blanks, and the cursor keeps its column one line
    // lower.
    if (lead > 0 && lead < l.length() && p.col <= lead && opt(ed, 0x1)) {
      uint16_t col = v->cursorColumn;
      splitAt(ed, Pos{v->cursorLine, 0}, l.origin() != 0);
      v->cursorLine += 1;
      v->cursorColumn = col;
      return true;
    }
    bool atEnd = p.col >= l.length();
    if (!singleEdit(ed, 13)) return false;
    uint32_t n = v->cursorLine;
    uint32_t ind = 0;
    // Empty lines are passed over on the way up, but a line holding only blanks stops the search
    // and gives 0, that is, no indentation.
    for (uint32_t k = n - 1; k >= 1; --k) {
      if (ed->text.line(k).length() > 0) {
        ind = indentColumn(ed, k);
        break;
      }
    }
    if (ind > 1) {
      if (opt(ed, 0x1)) {
        // With option 0x100000 a break at the end of a line writes no blanks. Just the cursor
        // moves to the column, and singleEdit pads the gap once something is typed.
        if (!(atEnd && opt(ed, 0x100000))) setIndent(ed, n, ind);
        v->cursorColumn = uint16_t(ind);
      } else {
        // Overwrite mode leaves the next line as it is and goes to its own first non-blank byte,
        // or to column 1 if it has none.
        v->cursorColumn = uint16_t(indentColumn(ed, n) ? indentColumn(ed, n) : 1);
      }
    }
    return true;
  }
  if (b == 9 && !opt(ed, 0x4)) {
    // Spaces stand in for the tab up to the next stop: from column 6 with a stop at 9, three are
    // typed. In overwrite mode they replace existing bytes.
    uint32_t target = nextTab(ed->st.tabTable, v->cursorColumn);
    while (v->cursorColumn < target)
      if (!singleEdit(ed, ' ')) return false;
    return true;
  }
  return singleEdit(ed, b);
}

void typeString(Editor* ed, const uint8_t* s) {
  uint32_t saved = ed->st.options;
  // The string must arrive as written: insert mode, real tabs and trailing blanks are switched on
  // and the rebuilding of indentation is off. A failed byte ends the loop but not the method, so
  // the saved options are put back.
  ed->st.options = (ed->st.options | 0x1 | 0x4 | 0x20) & ~0x40u;
  for (; *s; ++s)
    if (!typeByte(ed, *s)) break;
  ed->st.options = saved;
}

void deleteKey(Editor* ed) {
  EkView* v = view(ed);
  if (opt(ed, 0x400) && blockActive(ed)) {
    deleteBlock(ed);
    return;
  }
  if (v->cursorLine > ed->text.lineCount()) return;
  if (lineProtected(ed, v->cursorLine)) {
    *ed->result = 255;
    return;
  }
  Pos p = cursorPos(ed);
  Line l = ed->text.line(p.line);
  uint32_t into = cursorPast(ed);
  // Beyond the end of the line the gap becomes real spaces before the join, so the next line
  // arrives at the cursor: ab with the cursor at column 5, followed by cd, gives ab, two spaces,
  // cd.
  if (p.col >= l.length() && into > 0) {
    if (l.length() + into > kMaxLine) {
      notify(ed, 64);
      return;
    }
    insertChars(ed, p, nullptr, into, 32);
    p = cursorPos(ed);
    l = ed->text.line(p.line);
  }
  if (p.col < l.length()) {
    deleteChars(ed, p, 1);
    // Needed when the cursor stood inside a tab: it moves to where the deleted tab began.
    setCursor(ed, p);
    return;
  }
  if (p.line >= ed->text.lineCount()) return;
  if (lineProtected(ed, p.line + 1)) {
    *ed->result = 255;
    return;
  }
  joinAt(ed, p.line);
}

void backspaceKey(Editor* ed) {
  EkView* v = view(ed);
  if (opt(ed, 0x400) && blockActive(ed)) {
    deleteBlock(ed);
    return;
  }
  // There is nothing to delete below the text, so the key just moves the cursor left, or up one
  // line from column 1.
  if (v->cursorLine > ed->text.lineCount()) {
    if (v->cursorColumn > 1)
      --v->cursorColumn;
    else
      goLine(ed, v->cursorLine - 1, true);
    return;
  }
  if (lineProtected(ed, v->cursorLine)) {
    *ed->result = 255;
    return;
  }
  if (v->cursorColumn == 1) {
    if (v->cursorLine == 1) return;
    if (lineProtected(ed, v->cursorLine - 1)) {
      *ed->result = 255;
      return;
    }
    uint32_t n = v->cursorLine - 1;
    beforeMove(ed, n);
    // The cursor goes to the end of the upper line before the join; afterwards that length would
    // include the text of the lower line.
    setCursor(ed, Pos{n, ed->text.line(n).length()});
    joinAt(ed, n);
    return;
  }
  if (opt(ed, 0x10)) {
    Line l = ed->text.line(v->cursorLine);
    uint32_t ind = indentColumn(ed, v->cursorLine);
    // Applies when the cursor is on the first non-blank byte, or at or past the end of an
    // all-blank line. The new indentation is that of the nearest line above with a smaller one:
    // for a cursor at 9 below lines indented to 5 and then 9, it is 5. If there is none, it is 1.
    if ((ind == 0 && cursorPos(ed).col >= l.length()) || ind == v->cursorColumn) {
      uint32_t target = 1;
      for (uint32_t k = v->cursorLine - 1; k >= 1; --k) {
        uint32_t c = indentColumn(ed, k);
        if (c > 0 && c < v->cursorColumn) {
          target = c;
          break;
        }
      }
      setIndent(ed, v->cursorLine, target);
      v->cursorColumn = uint16_t(target);
      return;
    }
  }
  // Must be read before the column changes. Past the end of the line the key moves one column left
  // and deletes nothing.
  bool past = cursorPos(ed).col >= ed->text.line(v->cursorLine).length() && cursorPast(ed) > 0;
  --v->cursorColumn;
  uint32_t idx, into;
  byteAt(ed, ed->text.line(v->cursorLine), v->cursorColumn, idx, into);
  // One column left of a tab's end is inside the tab, so the cursor snaps to its start: from
  // column 9 behind a tab over columns 1 to 8 it goes to 8, then to 1, and the tab is deleted.
  if (into > 0 && idx < ed->text.line(v->cursorLine).length()) v->cursorColumn = uint16_t(v->cursorColumn - into);
  if (past) return;
  Pos p = cursorPos(ed);
  deleteChars(ed, p, 1);
  setCursor(ed, p);
}

// ---- Smart tab and brackets ----

int32_t tabDistance(Editor* ed, bool above, bool forward) {
  // Returns a signed column distance from the cursor and moves nothing. Without above it is
  // measured to the next or previous tab stop.
  EkView* v = view(ed);
  uint32_t c = v->cursorColumn;
  int32_t target = int32_t(forward ? nextTab(ed->st.tabTable, c) : prevTab(ed->st.tabTable, c));
  if (above) {
    // For a cursor below the text the search starts at the last line.
    uint32_t n = v->cursorLine > ed->text.lineCount() ? ed->text.lineCount() + 1 : v->cursorLine;
    for (uint32_t k = n - 1; k >= 1; --k) {
      Line l = ed->text.line(k);
      // Lines that do not reach beyond the cursor column give no guide and are skipped: abcde ends
      // at column 6, so it serves a cursor up to column 4.
      if (columnOf(ed, l, l.length()) - 1 <= c) continue;
      uint32_t idx, into;
      byteAt(ed, l, c, idx, into);
      const uint8_t* t = l.text();
      uint32_t len = l.length();
      uint32_t i = idx;
      if (forward) {
        while (i < len && !isBlank(ed, t[i])) ++i;
        while (i < len && isBlank(ed, t[i])) ++i;
      } else {
        while (i > 0 && isBlank(ed, t[i - 1])) --i;
        while (i > 0 && !isBlank(ed, t[i - 1])) --i;
      }
      int32_t col = int32_t(columnOf(ed, l, i));
      // Over foo, two blanks and bar, a forward search from column 1 finds column 6 and returns 5.
      // A result that does not lie in the wanted direction is dropped in favour of the tab stop.
      if (forward ? col > int32_t(c) : col < int32_t(c)) target = col;
      return target - int32_t(c);
    }
    return 0;
  }
  return target - int32_t(c);
}

void matchBracket(Editor* ed, uint8_t d, uint8_t nest) {
  const uint8_t* tbl = ed->st.bracketTable;
  if (!tbl) return;
  EkView* v = view(ed);
  if (v->cursorLine > ed->text.lineCount()) return;
  Pos p = cursorPos(ed);
  Line l = ed->text.line(p.line);
  const uint8_t* t = l.text();
  uint32_t len = l.length();
  // Past the end of the line this gives -1, which equals no byte value, so the table tests need no
  // bounds check of their own.
  auto at = [&](uint32_t i) -> int { return i < len ? t[i] : -1; };
  const uint8_t* entry = nullptr;
  bool onOpen = false;
  // Entries are 7 bytes long and the first match wins. Bytes 3 and 4 hold the opening bracket, 5
  // and 6 the closing one; a non-zero byte 2 means two bytes each, otherwise 3 and 6 are used. A
  // two-byte opener is recognised from its first byte, a closer from its second.
  for (uint32_t k = 0; k < ed->st.bracketCount && !entry; ++k) {
    const uint8_t* e = tbl + k * 7;
    bool two = e[2] != 0;
    if (at(p.col) == e[3] && (!two || at(p.col + 1) == e[4])) {
      entry = e;
      onOpen = true;
    } else if (two ? (at(p.col) == e[6] && p.col > 0 && at(p.col - 1) == e[5]) : at(p.col) == e[6]) {
      entry = e;
    }
  }
  if (!entry) return;
  bool two = entry[2] != 0;
  // A non-zero byte 1 lets the bracket under the cursor set the direction; otherwise d does. Byte
  // 0 turns nesting on if it is 1, or if it is 2 and the caller asks for it.
  bool forward = entry[1] ? onOpen : d != 0;
  bool nesting = entry[0] == 1 || (entry[0] == 2 && nest);
  uint8_t own[2], other[2];
  if (forward) {
    own[0] = entry[3], own[1] = entry[4], other[0] = two ? entry[5] : entry[6], other[1] = entry[6];
  } else {
    own[0] = two ? entry[5] : entry[6], own[1] = entry[6], other[0] = entry[3], other[1] = entry[4];
  }
  uint32_t wlen = two ? 2 : 1;
  auto matches = [&](Line ln, uint32_t i, const uint8_t* br) {
    if (i + wlen > ln.length()) return false;
    return ln.text()[i] == br[0] && (wlen == 1 || ln.text()[i + 1] == br[1]);
  };
  int depth = 1;
  uint32_t line = p.line;
  int64_t i = p.col;
  // The cursor is on the second byte of a two-byte closer, while the scan works with start
  // positions.
  if (!onOpen && two) i = int64_t(p.col) - 1;
  uint32_t count = ed->text.lineCount();
  for (;;) {
    i += forward ? 1 : -1;
    Line ln = ed->text.line(line);
    // Steps over lines too short to hold the bracket. Going backward, i may become negative on
    // such a line, which keeps the loop running until a usable line or the edge of the text, where
    // the cursor stays put.
    while (i < 0 || i + wlen > ln.length()) {
      if (forward) {
        if (line >= count) return;
        ++line;
        i = 0;
      } else {
        if (line <= 1) return;
        --line;
        i = int64_t(ed->text.line(line).length()) - wlen;
      }
      ln = ed->text.line(line);
      if (ln.length() >= wlen) break;
    }
    if (i < 0 || i + wlen > ln.length()) continue;
    // A pair whose two ends are identical cannot be nested; counting it as another opening would
    // mean it never closes.
    if (matches(ln, uint32_t(i), own) && nesting && !(own[0] == other[0] && own[1] == other[1])) {
      ++depth;
    } else if (matches(ln, uint32_t(i), other)) {
      // From the first byte of (a(b)c) the depth goes to 2 at the inner opening and back to 1 at
      // the inner closing, so the match is byte 6. Without nesting the first partner found is
      // taken.
      if (!nesting || depth == 1) {
        beforeMove(ed, line);
        setCursor(ed, Pos{line, uint32_t(i)});
        return;
      }
      --depth;
    }
  }
}

}  // namespace ek
