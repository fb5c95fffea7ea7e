// Display lines: tab stops and columns, keyword colouring carried from line to line, and the
// attribute runs with block and match highlights that getLine hands to the host.
#include "engine.h"

namespace ek {

uint32_t nextTab(const uint16_t* t, uint32_t c) {
  uint32_t count = t[0], w = t[1] ? t[1] : 8;
  for (uint32_t i = 0; i < count; ++i)
    if (t[2 + i] > c) return t[2 + i];
  uint32_t b = count ? t[2 + count - 1] : 1;
  if (c + w < b) return b;
  return b + ((c - b + w) / w) * w;
}

uint32_t prevTab(const uint16_t* t, uint32_t c) {
  uint32_t count = t[0], w = t[1] ? t[1] : 8;
  for (uint32_t i = 0; i < count; ++i)
    if (t[2 + i] >= c) return i == 0 ? 1 : t[2 + i - 1];
  uint32_t b = count ? t[2 + count - 1] : 1;
  if (c <= b) return b;
  uint32_t r = (c - b) % w;
  uint32_t p = c - (r ? r : w);
  return p < 1 ? 1 : p;
}

void tabFill(const uint16_t* t, uint32_t c, uint32_t& tabs, uint32_t& spaces) {
  uint32_t count = t[0], w = t[1] ? t[1] : 8;
  tabs = 0;
  uint32_t col = 1;
  for (uint32_t i = 0; i < count; ++i)
    if (t[2 + i] < c && t[2 + i] != 1) {
      ++tabs;
      col = t[2 + i];
    }
  if (count == 0 || col == (count ? t[2 + count - 1] : 1u)) {
    while (col + w <= c) {
      ++tabs;
      col += w;
    }
  }
  spaces = c - col;
}

uint32_t columnOf(Editor* ed, Line l, uint32_t bytes) {
  const uint8_t* t = l.text();
  uint32_t len = l.length();
  if (bytes > len) return columnOf(ed, l, len) + (bytes - len);
  if (!memchr(t, 9, bytes)) return bytes + 1;
  uint32_t c = 1;
  for (uint32_t i = 0; i < bytes; ++i) c = t[i] == 9 ? nextTab(ed->st.tabTable, c) : c + 1;
  return c;
}

void byteAt(Editor* ed, Line l, uint32_t c, uint32_t& index, uint32_t& into) {
  const uint8_t* t = l.text();
  uint32_t len = l.length();
  if (c < 1) c = 1;
  if (!memchr(t, 9, len)) {
    if (c - 1 > len) {
      index = len;
      into = c - 1 - len;
    } else {
      index = c - 1;
      into = 0;
    }
    return;
  }
  uint32_t col = 1;
  for (uint32_t i = 0; i < len; ++i) {
    uint32_t next = t[i] == 9 ? nextTab(ed->st.tabTable, col) : col + 1;
    if (c < next) {
      index = i;
      into = c - col;
      return;
    }
    col = next;
  }
  index = len;
  into = c - col;
}

uint32_t lineEndColumn(Editor* ed, uint32_t n) {
  if (n < 1 || n > ed->text.lineCount()) return 1;
  Line l = ed->text.line(n);
  return columnOf(ed, l, l.length());
}

static EkKeywordEntry* keywords(Editor* ed) {
  return ed->st.keywordSet && ed->st.keywordEntry && ed->st.keywordEntry->lineState ? ed->st.keywordEntry : nullptr;
}

uint8_t stateBefore(Editor* ed, uint32_t n) {
  if (n <= 1) return 0;
  return ed->text.line(n - 1).colourState();
}

void colourUpTo(Editor* ed, uint32_t n) {
  EkKeywordEntry* k = keywords(ed);
  if (!k) return;
  uint32_t count = ed->text.lineCount();
  if (n > count) n = count;
  for (uint32_t i = ed->st.colouredTo + 1; i <= n; ++i) {
    uint8_t s = stateBefore(ed, i);
    Line l = ed->text.line(i);
    l.setColourState(k->lineState(s, l.text(), l.length()));
  }
  if (n > ed->st.colouredTo) ed->st.colouredTo = n;
}

static uint32_t lastShown(Editor* ed) {
  uint32_t m = 0;
  EkView* v = view(ed);
  if (!v) return 0;
  EkView* p = v;
  do {
    uint32_t last = p->paintTop + p->height;
    if (last > m) m = last;
    p = p->next;
  } while (p && p != v);
  return m;
}

void lineChanged(Editor* ed, uint32_t n) {
  EkKeywordEntry* k = keywords(ed);
  if (!k) return;
  uint32_t count = ed->text.lineCount();
  if (n < 1 || n > count) {
    if (ed->st.colouredTo > count) ed->st.colouredTo = count;
    return;
  }
  ed->text.line(n).setColourState(255);
  if (ed->st.colouredTo < n) {
    if (lastShown(ed) < n) return;
    if (n > 1) colourUpTo(ed, n - 1);
    ed->st.colouredTo = n - 1;
  } else if (ed->st.colouredTo == n) {
    ed->st.colouredTo = n - 1;
  }
  uint32_t last = count < n + 5 ? count : n + 5;
  bool early = false;
  uint32_t stop = n;
  uint8_t s = stateBefore(ed, n);
  for (uint32_t i = n; i <= last; ++i) {
    Line l = ed->text.line(i);
    uint8_t ns = k->lineState(s, l.text(), l.length());
    bool same = ns == l.colourState();
    l.setColourState(ns);
    dirty(ed, i, 1);
    stop = i;
    if (i > n && same && i < ed->st.colouredTo) {
      early = true;
      break;
    }
    s = ns;
  }
  if (early && count == ed->linesAtEnd) {
    if (stop > ed->st.colouredTo) ed->st.colouredTo = stop;
    return;
  }
  dirtyLines(ed, n, lastShown(ed));
  ed->st.colouredTo = stop;
}

namespace {
struct Runs {
  EkRun* r;
  uint32_t cap;
  uint32_t count;
  EkMoveFn move;
};
}  // namespace

// Splits runs so that column c starts a run; false when the array is full.
static bool splitBefore(Runs& rs, uint32_t c) {
  if (c <= 1) return true;
  for (uint32_t i = 0; i < rs.count; ++i) {
    uint32_t start = i == 0 ? 1 : rs.r[i - 1].lastColumn + 1u;
    if (c == start) return true;
    if (c > start && c <= rs.r[i].lastColumn) {
      if (rs.count >= rs.cap) return false;
      rs.move(&rs.r[i + 1], &rs.r[i], (rs.count - i) * sizeof(EkRun));
      ++rs.count;
      rs.r[i].lastColumn = uint16_t(c - 1);
      return true;
    }
  }
  return true;
}

static bool highlight(Runs& rs, uint32_t from, uint32_t to, uint8_t kind) {
  if (to > 1024) to = 1024;
  if (from < 1) from = 1;
  if (from > to) return true;
  if (!splitBefore(rs, from) || !splitBefore(rs, to + 1)) return false;
  for (uint32_t i = 0; i < rs.count; ++i) {
    uint32_t start = i == 0 ? 1 : rs.r[i - 1].lastColumn + 1u;
    if (start >= from && rs.r[i].lastColumn <= to) rs.r[i].kind = kind;
  }
  return true;
}

// Stream range s..e (screen columns) on line n.
static bool streamHighlight(Runs& rs, uint32_t n, EkPos s, EkPos e, uint8_t kind) {
  if (n < s.line || n > e.line) return true;
  if (s.line == e.line) return highlight(rs, s.column, e.column - 1u, kind);
  if (n == s.line) return highlight(rs, s.column, 1025, kind);
  if (n == e.line) return highlight(rs, 1, e.column - 1u, kind);
  return highlight(rs, 1, 1025, kind);
}

uint8_t beginPaintEntry(EkView* v, EkLineRequest* r, uint8_t mode) {
  Editor* ed = editorOf(v->state);
  ed->st.view = v;
  r->showBlock = opt(ed, 0x8) ? 0 : 1;
  r->paintMode = mode;
  r->keywordSet = ed->st.keywordSet;
  if (r->showBlock && blockActive(ed)) {
    if (ed->st.blockType == 2) {
      columnRect(ed, r->blockStart, r->blockEnd);
    } else {
      Pos s, e;
      blockRange(ed, s, e);
      r->blockStart = EkPos{uint16_t(columnOf(ed, ed->text.line(s.line), s.col)), s.line};
      r->blockEnd = EkPos{uint16_t(columnOf(ed, ed->text.line(e.line), e.col)), e.line};
    }
  } else {
    r->showBlock = 0;
  }
  return 1;
}

uint8_t getLineEntry(EkView* v, uint32_t n, EkLineRequest* r) {
  Editor* ed = editorOf(v->state);
  ed->st.view = v;
  if (!r->runs || r->runCapacity < 1) return 0;
  r->runs[0] = EkRun{0, 14, 1024};
  r->runCount = 1;
  if (n < 1 || n > ed->text.lineCount()) {
    if (r->text && r->textSize) r->text[0] = 0;
    r->shownLength = r->length = 0;
    r->rawText = nullptr;
    r->origin = 0;
    r->lineTag = 0;
    return 1;
  }
  Line l = ed->text.line(n);
  uint32_t len = l.length();
  r->length = uint16_t(len);
  r->lineTag = l.tag();
  r->rawText = l.text();
  uint32_t shown = len < 1024 ? len : 1024;
  if (!r->text || r->textSize < shown + 1) return 0;
  Runs rs{r->runs, r->runCapacity, 1, ed->iface->moveBytes};
  EkKeywordEntry* k = keywords(ed);
  if (k && k->colourLine && len > 0) {
    colourUpTo(ed, n - 1);
    l = ed->text.line(n);
    uint8_t s = stateBefore(ed, n);
    l = ed->text.line(n);
    uint8_t* attr = r->text;
    if (r->textSize < shown) return 0;
    k->colourLine(k, s, l.text(), uint16_t(shown), attr);
    rs.count = 0;
    uint32_t col = 1;
    const uint8_t* t = l.text();
    for (uint32_t i = 0; i < shown; ++i) {
      uint32_t next = t[i] == 9 ? nextTab(ed->st.tabTable, col) : col + 1;
      if (next > 1025) next = 1025;
      if (rs.count == 0 || attr[i] != rs.r[rs.count - 1].colour) {
        if (rs.count >= rs.cap) {
          r->runCount = 0;
          return 0;
        }
        rs.r[rs.count++] = EkRun{0, attr[i], uint16_t(next - 1)};
      } else {
        rs.r[rs.count - 1].lastColumn = uint16_t(next - 1);
      }
      col = next;
    }
    if (rs.r[rs.count - 1].lastColumn > 1024) rs.r[rs.count - 1].lastColumn = 1024;
    if (rs.r[rs.count - 1].lastColumn < 1024) {
      if (rs.count >= rs.cap) {
        r->runCount = 0;
        return 0;
      }
      rs.r[rs.count++] = EkRun{0, 0, 1024};
    }
  }
  bool ok = true;
  if (ed->st.matchShown && ed->st.matchStart.column && n >= ed->st.matchStart.line && n <= ed->st.matchEnd.line &&
      (ed->st.matchStart.line != ed->st.matchEnd.line || ed->st.matchStart.column < ed->st.matchEnd.column))
    ok = streamHighlight(rs, n, ed->st.matchStart, ed->st.matchEnd, 2);
  if (ok && !opt(ed, 0x8) && blockActive(ed)) {
    if (ed->st.blockType == 2) {
      EkPos a, b;
      columnRect(ed, a, b);
      if (n >= a.line && n <= b.line) ok = highlight(rs, a.column, b.column, 1);
    } else {
      Pos s, e;
      blockRange(ed, s, e);
      EkPos ss{uint16_t(columnOf(ed, ed->text.line(s.line), s.col)), s.line};
      EkPos ee{uint16_t(columnOf(ed, ed->text.line(e.line), e.col)), e.line};
      l = ed->text.line(n);
      if (n >= ss.line && n <= ee.line && !(n == ee.line && ee.column <= 1 && ss.line != ee.line))
        ok = streamHighlight(rs, n, ss, ee, 1);
    }
  }
  if (!ok) {
    r->runCount = 0;
    return 0;
  }
  r->runCount = uint16_t(rs.count);
  l = ed->text.line(n);
  const uint8_t* t = l.text();
  uint32_t out = 0, col = 1;
  uint32_t limit = r->textSize - 1u;
  if (!memchr(t, 9, len)) {
    out = len < limit ? len : limit;
    if (out > 1024) out = 1024;
    memcpy(r->text, t, out);
  } else {
    for (uint32_t i = 0; i < len && out < limit && col <= 1024; ++i) {
      if (t[i] == 9) {
        uint32_t next = nextTab(ed->st.tabTable, col);
        while (col < next && out < limit && col <= 1024) {
          r->text[out++] = ' ';
          ++col;
        }
      } else {
        r->text[out++] = t[i];
        ++col;
      }
    }
  }
  r->text[out] = 0;
  r->shownLength = uint16_t(out);
  r->origin = l.origin();
  return 1;
}

}  // namespace ek
