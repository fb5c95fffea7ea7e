// The search and replace driver: pattern preparation, the scan over the text or the block, match
// highlight and undo, replacement with group references, replace-all with one repaint.
#include "ekregex.h"

#include <new>

namespace ek {

// One open search. beginSearch builds it, findNext and replaceMatch move its scan position along,
// and endSearch unlinks and frees it. In flags, 0x01 takes the whole text instead of the block,
// 0x02 starts at the cursor, 0x04 goes forward, 0x08 leaves case unfolded, 0x10 puts word bounds
// around the pattern, 0x20 takes it as a regular expression and 0x40 marks a replace-all.
struct SearchHandle {
  Editor* ed;
  SearchHandle* next = nullptr;
  uint16_t flags;
  uint8_t pattern[1024];
  Regex re;
  // Limits of the searched area. Without column, firstCol counts on firstLine only and lastCol on
  // lastLine only; with it both hold on each line.
  uint32_t firstLine, lastLine, firstCol, lastCol;
  bool column;
  Pos matchStart, matchEnd;
  bool found = false, replaced = false;
  // Where the scan goes on: a line, and on it the first start position to try (backward: the
  // last); fresh when the line is scanned whole.
  uint32_t scanLine;
  // Signed, because a backward scan that matched at column 0 goes on at -1, which findNext takes
  // as nothing left on this line.
  int64_t scanCol = 0;
  bool fresh = true;
  // The lines a replace-all has touched so far. low starts at the highest value, which endSearch
  // reads as no line changed.
  uint32_t low = 0xFFFFFFFF, high = 0;
  int32_t lineDelta = 0;
  uint32_t nextLine;  // for the matcher's next-line call-back
};

// Builds the matcher's pattern in out, which must hold 1024 bytes. In literal mode each special
// character gets a backslash, so a.b becomes a\.b, and with 0x10 cat becomes \<cat\>. Up to 1023
// bytes fit; a longer result is cut there and sets kReTooLong, which the caller must check before
// compiling.
static void prepare(Editor* ed, uint16_t flags, const uint8_t* pattern, uint8_t* out, uint8_t& error) {
  uint32_t n = 0;
  error = 0;
  auto put = [&](uint8_t b) {
    if (n < 1023)
      out[n] = b;
    else
      error = kReTooLong;
    ++n;
  };
  if (flags & 0x10) put('\\'), put('<');
  static const char special[] = "#$%()*+.?[\\]^{|}@";
  for (const uint8_t* p = pattern; *p; ++p) {
    if (!(flags & 0x20) && strchr(special, *p)) put('\\');
    put(*p);
  }
  if (flags & 0x10) put('\\'), put('>');
  out[n < 1023 ? n : 1023] = 0;
  if (!(flags & 0x08)) {
    for (uint32_t i = 0; out[i]; ++i) {
      // These escape pairs are stepped over whole, so folding leaves the character after the
      // backslash alone. The test for a following byte is needed because strchr also finds the
      // terminating zero.
      if (out[i] == '\\' && out[i + 1] && strchr("cdntx\\", out[i + 1])) {
        ++i;
        continue;
      }
      out[i] = ed->iface->foldTable[out[i]];
    }
  }
}

// Hands the matcher one further line per call, so a match can run over line ends. It stops at
// lastLine, which keeps a match from reaching lines below the searched area.
static bool nextLineOf(void* ctx, ReLine& out) {
  SearchHandle* h = static_cast<SearchHandle*>(ctx);
  Editor* ed = h->ed;
  if (h->nextLine > h->lastLine || h->nextLine > ed->text.lineCount()) return false;
  Line l = ed->text.line(h->nextLine);
  out = ReLine{l.text(), l.length(), h->nextLine};
  ++h->nextLine;
  return true;
}

static EkPos screen(Editor* ed, Pos p) { return EkPos{uint16_t(columnOf(ed, ed->text.line(p.line), p.col)), p.line}; }

// A matcher position holds an index into re.lines; the number stored there gives the line in the
// text.
static Pos posOf(SearchHandle* h, const RePos& r) { return Pos{h->re.lines[r.line].number, r.col}; }

// Looks for the next match from scanLine and scanCol and leaves the scan beyond it, so repeated
// calls step through the matches. Returns 0 both on a hit and at the end, with found telling them
// apart, or the matcher's error code.
uint8_t findNext(Editor* ed, SearchHandle* h, uint8_t* found) {
  bool fwd = h->flags & 0x04;
  uint32_t count = ed->text.lineCount();
  if (h->lastLine > count) h->lastLine = count;
  h->found = false;
  uint32_t line = h->scanLine;
  // The matcher's step bound holds for the whole scan, not for each line of it.
  bool goOn = false;
  try {
    while (line >= h->firstLine && line <= h->lastLine && line >= 1) {
      Line l = ed->text.line(line);
      uint32_t len = l.length();
      uint32_t lo = (h->column || line == h->firstLine) ? h->firstCol : 0;
      uint32_t hi = (h->column || line == h->lastLine) && h->lastCol < len ? h->lastCol : len;
      int64_t from = h->fresh ? (fwd ? lo : hi) : h->scanCol;
      // With limits 2 to 10 going forward, a scanCol of 10 is still tried, since an empty match
      // can stand there, while 11 passes on to the next line.
      bool open = fwd ? from <= int64_t(hi) : from >= int64_t(lo);
      // An empty line is never searched.
      if (len > 0 && lo <= hi && open) {
        h->nextLine = line + 1;
        ReLine rl{l.text(), len, line};
        const bool hit = h->re.search(rl, lo, hi, uint32_t(from < lo ? lo : from), nextLineOf, h, goOn);
        goOn = true;
        if (hit) {
          h->found = true;
          h->matchStart = posOf(h, h->re.group[0][0]);
          h->matchEnd = posOf(h, h->re.group[0][1]);
          if (fwd) {
            h->scanLine = h->matchEnd.line;
            // An empty match moves one column on, or the next call would find it again: empty at
            // column 3 goes on at 4.
            h->scanCol = h->matchStart < h->matchEnd ? h->matchEnd.col : h->matchStart.col + 1;
          } else {
            h->scanLine = h->matchStart.line;
            h->scanCol = int64_t(h->matchStart.col) - 1;
          }
          h->fresh = false;
          break;
        }
      }
      h->fresh = true;
      // line is unsigned, so the backward scan has to stop at 0 before a further step would wrap.
      if (fwd)
        ++line;
      else if (--line == 0)
        break;
    }
  } catch (const Error& e) {
    if (found) *found = 0;
    return uint8_t(e.code);
  }
  if (!h->found) {
    // The scan is parked outside the area, so a further call finds nothing again.
    h->scanLine = fwd ? h->lastLine + 1 : 0;
    if (found) *found = 0;
    return 0;
  }
  if (found) *found = 1;
  EkState& s = ed->st;
  bool all = h->flags & 0x40;
  // The highlight shown until now goes into the undo record before the lines below overwrite it.
  // Replace-all shows no highlight and so records none.
  if (!all && recording(ed)) {
    UndoRec* r = record(ed, uMatchMark);
    r->c = s.matchShown;
    r->blk[0] = s.matchStart;
    r->blk[1] = s.matchEnd;
  }
  if (s.matchShown && !all) dirtyLines(ed, s.matchStart.line, s.matchEnd.line);
  s.matchShown = all ? 0 : 1;
  s.matchStart = screen(ed, h->matchStart);
  s.matchEnd = screen(ed, h->matchEnd);
  Pos to = fwd ? h->matchEnd : h->matchStart;
  // A cursor position set by the pattern wins over the end or start of the match.
  if (h->re.cursor.set) to = posOf(h, h->re.cursor);
  beforeMove(ed, to.line);
  setCursor(ed, to);
  if (!all) dirtyLines(ed, h->matchStart.line, h->matchEnd.line);
  return 0;
}

// Sets up the area and the start, compiles the pattern and runs the first findNext. Returns 2 when
// a block search has no block and 1 when the cursor lies outside it; a pattern error comes back as
// its code. *out is written only once the pattern compiles, and from then on the handle stays open
// until endSearch or endAllSearches, even when nothing was found.
uint8_t beginSearch(Editor* ed, uint16_t flags, const uint8_t* pattern, SearchHandle** out, uint8_t* found) {
  if (found) *found = 0;
  bool active = blockActive(ed);
  if (!(flags & 0x01)) {
    if (!active) return 2;
  }
  void* mem = allocate(ed, sizeof(SearchHandle));
  SearchHandle* h = new (mem) SearchHandle();
  h->ed = ed;
  h->flags = flags;
  uint8_t err;
  prepare(ed, flags, pattern, h->pattern, err);
  uint32_t count = ed->text.lineCount();
  if (flags & 0x01) {
    h->firstLine = 1;
    h->lastLine = count;
    h->firstCol = 0;
    h->lastCol = 0xFFFFFFFF;
    h->column = false;
  } else if (ed->st.blockType == 2) {
    EkPos a, b;
    columnRect(ed, a, b);
    uint32_t i, into;
    byteAt(ed, ed->text.line(a.line), a.column, i, into);
    h->firstCol = i;
    byteAt(ed, ed->text.line(a.line), b.column, i, into);
    h->lastCol = i;
    h->firstLine = a.line;
    h->lastLine = b.line;
    h->column = true;
  } else {
    Pos s, e;
    blockRange(ed, s, e);
    h->firstLine = s.line;
    h->firstCol = s.col;
    h->lastLine = e.line;
    h->lastCol = e.col;
    h->column = false;
  }
  bool fwd = flags & 0x04;
  if (flags & 0x02) {
    Pos c = cursorPos(ed);
    if (!(flags & 0x01) && (c < Pos{h->firstLine, h->firstCol} || Pos{h->lastLine, h->lastCol} < c)) {
      h->~SearchHandle();
      release(ed, h);
      return 1;
    }
    // Backward starts one column before the cursor, so a match that starts at the cursor itself is
    // not taken. At column 0 this gives -1 and the scan moves to the line above.
    h->scanLine = c.line;
    h->scanCol = fwd ? int64_t(c.col) : int64_t(c.col) - 1;
    h->fresh = false;
  } else {
    h->scanLine = fwd ? h->firstLine : h->lastLine;
    h->fresh = true;
  }
  ed->st.matchShown = 0;
  ed->st.matchStart = ed->st.matchEnd = EkPos{};
  hideBlock(ed, true);
  if (err) {
    h->~SearchHandle();
    release(ed, h);
    return err;
  }
  try {
    h->re.compile(h->pattern, flags & 0x08, fwd, ed->iface->foldTable, ed->iface->isWordChar, ed);
  } catch (const Error& e) {
    h->~SearchHandle();
    release(ed, h);
    return uint8_t(e.code);
  } catch (...) {
    h->~SearchHandle();
    release(ed, h);
    throw;
  }
  *out = h;
  // Linked only after the failure exits above, so those can free the handle without unlinking it.
  h->next = ed->searches;
  ed->searches = h;
  recordBlock(ed);
  return findNext(ed, h, found);
}

// Replaces the match of the last findNext, or returns 255 when one of its lines is protected.
// Clearing found at the end makes a second call do nothing until findNext hits again.
uint8_t replaceMatch(Editor* ed, SearchHandle* h, const uint8_t* rep) {
  if (!h || !h->found) return 0;
  // A match whose lines the text no longer holds (taken away since the search) is not replaced.
  const uint32_t lines = ed->text.lineCount();
  if (h->matchStart.line < 1 || h->matchStart.line > h->matchEnd.line || h->matchEnd.line > lines) return 0;
  for (uint32_t n = h->matchStart.line; n <= h->matchEnd.line; ++n)
    if (lineProtected(ed, n)) return 255;
  bool all = h->flags & 0x40;
  if (!h->replaced) {
    h->replaced = true;
    ed->st.notifyMask = 66;
  }
  // The replacement's text, with group references expanded in pattern mode.
  Frag f;
  uint8_t buf[kMaxLine];
  uint32_t n = 0;
  auto flushLine = [&](uint8_t kind) {
    fragAdd(ed, f, buf, n, kind, 0, 0);
    n = 0;
  };
  // Bytes beyond kMaxLine on one output line are dropped.
  auto put = [&](uint8_t b) {
    if (n < kMaxLine) buf[n++] = b;
  };
  bool regex = h->flags & 0x20;
  for (const uint8_t* p = rep; *p; ++p) {
    if (regex && *p == '\\' && p[1]) {
      uint8_t c = *++p;
      // Group 0 is the whole match, so \0 puts it back. Group text is copied out here, ahead of
      // the edit, because it is read through pointers into the stored lines.
      if (c >= '0' && c <= '9') {
        uint32_t g = uint32_t(c - '0');
        RePos a = h->re.group[g][0], b = h->re.group[g][1];
        if (a.set && b.set) {
          for (uint32_t li = a.line; li <= b.line; ++li) {
            const ReLine& rl = h->re.lines[li];
            uint32_t from = li == a.line ? a.col : 0, to = li == b.line ? b.col : rl.length;
            for (uint32_t k = from; k < to; ++k) put(rl.text[k]);
            if (li != b.line) flushLine(kEndCrLf);
          }
        }
      } else if (c == '$' || c == 'n' || c == 'r') {
        flushLine(kEndCrLf);
      } else if (c == 't') {
        put(9);
      } else {
        put(c);
      }
    } else {
      put(*p);
    }
  }
  Pos s = h->matchStart, e = h->matchEnd;
  uint32_t before = ed->text.lineCount();
  ed->gather = all;
  Pos end = s;
  try {
    if (f.lines == 0 && s.line == e.line) {
      // A one-line match and a one-line replacement change the line in one step.
      if (replaceChars(ed, s, e.col - s.col, buf, n))
        end = Pos{s.line, s.col + n};
      else
        deleteRange(ed, s, e, nullptr);
    } else {
      flushLine(kEndNone);
      deleteRange(ed, s, e, nullptr);
      if (!insertFrag(ed, s, f, &end)) notify(ed, 64);
    }
  } catch (...) {
    ed->gather = false;
    fragFree(ed, f);
    throw;
  }
  ed->gather = false;
  fragFree(ed, f);
  int32_t delta = int32_t(ed->text.lineCount()) - int32_t(before);
  // The scan goes on after the replacement.
  h->matchStart = s;
  h->matchEnd = end;
  h->found = false;
  h->fresh = false;
  if (h->flags & 0x04) {
    h->scanLine = end.line;
    // After a plain deletion the following text has moved to s, so the scan stays there: deleting
    // two bytes at column 4 goes on at 4. Only when both match and replacement are empty does it
    // step one column, to make progress.
    h->scanCol = s < end ? end.col : (s < e ? s.col : s.col + 1);
  } else {
    h->scanLine = s.line;
    h->scanCol = int64_t(s.col) - 1;
  }
  // Lines the replacement added or took away move the end of the area with them, so the scan
  // neither stops short nor runs past it.
  h->lastLine = uint32_t(int64_t(h->lastLine) + delta);
  if (h->lastLine < 1) h->lastLine = 1;
  setCursor(ed, h->flags & 0x04 ? end : s);
  if (all) {
    if (s.line < h->low) h->low = s.line;
    if (end.line > h->high) h->high = end.line;
    h->lineDelta += delta;
  }
  return 0;
}

// Closes the search and nulls the caller's pointer. After a replace-all the gathered changes are
// reported here in one go: when the line count changed, everything from low down is marked dirty,
// else only low to high.
void endSearch(Editor* ed, SearchHandle** hp) {
  SearchHandle* h = *hp;
  if (!h) return;
  if ((h->flags & 0x40) && h->replaced && h->low != 0xFFFFFFFF) {
    shifted(ed, h->low + 1, h->lineDelta);
    dirtyLines(ed, h->low, h->lineDelta ? 0xFFFFFFFF : h->high);
    lineChanged(ed, h->low);
  }
  if (h->replaced) ed->st.notifyMask = 0xFFFF;
  for (SearchHandle** p = &ed->searches; *p; p = &(*p)->next)
    if (*p == h) {
      *p = h->next;
      break;
    }
  h->~SearchHandle();
  release(ed, h);
  *hp = nullptr;
}

// Compares pointers and never reads through h, so it can be asked about a handle that was already
// freed.
bool searchOpen(Editor* ed, SearchHandle* h) {
  for (SearchHandle* p = ed->searches; p; p = p->next)
    if (p == h) return true;
  return false;
}

// endSearch unlinks the head it is given, so the loop ends. Only the local copy is nulled; for
// pointers kept elsewhere, searchOpen tells whether they are still in the list.
void endAllSearches(Editor* ed) {
  while (ed->searches) {
    SearchHandle* h = ed->searches;
    endSearch(ed, &h);
  }
}

// Searches one string outside the text, forward and without a next-line call-back. No hit returns
// 0 with offset and length both 0, and an error code leaves them at 0 too.
uint8_t findOnce(Editor* ed, uint16_t flags, const uint8_t* subject, const uint8_t* pattern, uint32_t* offset,
                 uint32_t* length) {
  *offset = *length = 0;
  uint8_t prepared[1024];
  uint8_t err;
  prepare(ed, flags, pattern, prepared, err);
  if (err) return err;
  Regex* re = new (allocate(ed, sizeof(Regex))) Regex();
  uint8_t code = 0;
  try {
    re->compile(prepared, flags & 0x08, true, ed->iface->foldTable, ed->iface->isWordChar, ed);
    uint32_t len = uint32_t(strlen(reinterpret_cast<const char*>(subject)));
    ReLine l{subject, len, 0};
    if (re->search(l, 0, len, 0, nullptr, nullptr)) {
      *offset = re->group[0][0].col;
      *length = re->group[0][1].col - re->group[0][0].col;
    }
  } catch (const Error& e) {
    code = uint8_t(e.code);
  } catch (...) {
    re->~Regex();
    release(ed, re);
    throw;
  }
  re->~Regex();
  release(ed, re);
  return code;
}

}  // namespace ek
