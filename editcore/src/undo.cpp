// The undo history: typed records in groups, undone and redone a group at a time, key-macro
// groups, undo by command class, host records and the undo limit.
#include "engine.h"

namespace ek {

// Callers must ask this before record, which makes no such test itself. undoStep sets suspended
// while it replays, so that its own edits do not become new records.
bool recording(Editor* ed) { return ed->undo.enabled && !ed->undo.suspended; }

static void discard(Editor* ed, UndoRec* r) {
  fragFree(ed, r->frag);
  release(ed, r);
}

// A host record is told with 2 that it is gone for good; run calls the same function with 0 to
// undo and 1 to redo.
static void drop(Editor* ed, UndoRec* r) {
  if (r->kind == uClient && r->client) r->client(r->word, 2);
  discard(ed, r);
}

// The cursor is the last record in effect: those after it wait for redo, and null means that none
// is left to undo. Removing the record under it therefore moves it back one.
static void unlink(Editor* ed, UndoRec* r) {
  Undo& u = ed->undo;
  if (r->prev) r->prev->next = r->next;
  if (r->next) r->next->prev = r->prev;
  if (u.first == r) u.first = r->next;
  if (u.last == r) u.last = r->prev;
  if (u.cursor == r) u.cursor = r->prev;
}

UndoRec* record(Editor* ed, uint8_t kind) {
  Undo& u = ed->undo;
  // A new record discards what could be redone.
  UndoRec* after = u.cursor ? u.cursor->next : u.first;
  while (after) {
    UndoRec* n = after->next;
    unlink(ed, after);
    drop(ed, after);
    after = n;
  }
  UndoRec* r = static_cast<UndoRec*>(allocate(ed, sizeof(UndoRec)));
  *r = UndoRec{};
  r->kind = kind;
  r->cls = ed->st.commandClass;
  EkView* v = view(ed);
  r->cursor = EkPos{v->cursorColumn, v->cursorLine};
  // Flag 1 marks a group's first record and closeGroup sets flag 2 on its last. undoStep stops at
  // flag 1 going back and at flag 2 going forward.
  if (u.groupPending || !u.groupOpen) {
    r->flags = 1;
    u.groupPending = false;
    u.groupOpen = true;
  }
  r->prev = u.last;
  if (u.last) u.last->next = r;
  u.last = r;
  if (!u.first) u.first = r;
  u.cursor = r;
  return r;
}

// Drops the oldest group (a key-macro group whole).
static void dropOldest(Editor* ed) {
  Undo& u = ed->undo;
  int depth = 0;
  while (u.first) {
    UndoRec* r = u.first;
    // Inside a key-macro group the ends of inner groups do not count until the closing record
    // brings depth back to 0. The flags are read before drop frees the record. undoCount is left
    // to the callers.
    if (r->kind == uKeyMac) depth += r->flags & 1 ? 1 : -1;
    bool end = (r->flags & 2) && depth <= 0;
    unlink(ed, r);
    drop(ed, r);
    if (end) break;
  }
}

void closeGroup(Editor* ed) {
  Undo& u = ed->undo;
  if (!u.groupOpen) return;
  if (u.last) u.last->flags |= 2;
  // Groups closed inside a macro group are not counted. At the limit the oldest group makes room
  // and the count stays: with limit 3 and count 3 it is still 3.
  if (!ed->st.macroGroup) {
    if (ed->st.undoCount < ed->st.undoLimit)
      ++ed->st.undoCount;
    else
      dropOldest(ed);
  }
  u.groupOpen = false;
  ed->st.classFrozen = 0;
}

void clearUndo(Editor* ed) {
  Undo& u = ed->undo;
  while (u.first) {
    UndoRec* r = u.first;
    unlink(ed, r);
    drop(ed, r);
  }
  // This also resets enabled, suspended and the group state, and would lose the records if the
  // list were not emptied first.
  u = Undo{};
  ed->st.undoCount = 0;
}

bool canUndo(Editor* ed) { return ed->undo.cursor != nullptr; }
bool canRedo(Editor* ed) { return (ed->undo.cursor ? ed->undo.cursor->next : ed->undo.first) != nullptr; }

// Also ends a suspension. Going from count 5 to limit 3 drops the two oldest groups; limit 0
// switches off both recording and undoStep.
void setUndoLimit(Editor* ed, uint32_t limit) {
  Undo& u = ed->undo;
  u.enabled = true;
  u.suspended = false;
  while (ed->st.undoCount > limit) {
    dropOldest(ed);
    --ed->st.undoCount;
  }
  ed->st.undoLimit = limit;
  if (limit == 0) {
    u.enabled = false;
    ed->st.undoCount = 0;
    ed->st.canUndoSeen = ed->st.canRedoSeen = 0;
  }
}

void recordBlock(Editor* ed) {
  if (!recording(ed)) return;
  UndoRec* r = record(ed, uBlockRange);
  Pos s = ed->text.mark(2), e = ed->text.mark(3);
  r->p = s;
  r->e = e;
  r->blk2[0] = ed->st.columnCorner1;
  r->blk2[1] = ed->st.columnCorner2;
  r->blk3 = opt(ed, 0x8) ? 1 : 0;
}

static void swapCursor(Editor* ed, UndoRec* r) {
  EkView* v = view(ed);
  EkPos c{v->cursorColumn, v->cursorLine};
  v->cursorColumn = r->cursor.column;
  v->cursorLine = r->cursor.line;
  r->cursor = c;
}

// Applies one record in either direction. Cases that do not test redo mostly exchange the record's
// values with the live ones, so the same record serves undo and the redo after it; swapCursor does
// this for the cursor.
static void run(Editor* ed, UndoRec* r, bool redo) {
  switch (r->kind) {
    case uKeyMac: break;
    case uHideBlock:
      ed->st.options ^= 0x8;
      repaintBlock(ed);
      break;
    case uBlockType: {
      uint8_t t = ed->st.blockType;
      ed->st.blockType = r->c;
      r->c = t;
      repaintBlock(ed);
      break;
    }
    case uModified: {
      uint16_t s = ed->st.status & 3;
      ed->st.status = uint16_t((ed->st.status & ~3u) | r->c);
      r->c = uint8_t(s);
      break;
    }
    case uAddLines:
      markChanged(ed);
      if (!redo) {
        for (uint32_t i = 0; i < r->a && ed->text.lineCount() > 1; ++i) {
          uint32_t n = ed->text.lineCount();
          Pos s{n - 1, ed->text.line(n - 1).length()};
          deleteRange(ed, s, Pos{n, 0}, nullptr);
        }
      } else {
        appendMissingLines(ed, ed->text.lineCount() + r->a);
      }
      break;
    case uCursor: swapCursor(ed, r); break;
    case uClient:
      if (r->client) r->client(r->word, redo ? 1 : 0);
      break;
    case uOvertype: {
      Line l = ed->text.line(r->p.line);
      uint8_t b = l.text()[r->p.col];
      l.text()[r->p.col] = r->c;
      r->c = b;
      swapCursor(ed, r);
      dirty(ed, r->p.line, 1);
      lineChanged(ed, r->p.line);
      markChanged(ed);
      break;
    }
    case uMatchMark: {
      EkState& s = ed->st;
      dirtyLines(ed, s.matchStart.line, s.matchEnd.line);
      uint8_t shown = s.matchShown;
      EkPos a = s.matchStart, b = s.matchEnd;
      s.matchShown = r->c;
      s.matchStart = r->blk[0];
      s.matchEnd = r->blk[1];
      r->c = shown;
      r->blk[0] = a;
      r->blk[1] = b;
      dirtyLines(ed, s.matchStart.line, s.matchEnd.line);
      break;
    }
    case uInsertChars:
      if (!redo) {
        deleteChars(ed, r->p, r->a);
      } else {
        uint32_t off = 0;
        // Without stored bytes the insertion was a run of one byte, so r->c is repeated r->a
        // times.
        const uint8_t* bytes = r->frag.data ? fragLine(r->frag, off).text : nullptr;
        insertChars(ed, r->p, bytes, r->a, r->c);
      }
      swapCursor(ed, r);
      break;
    case uBlockRange: {
      repaintBlock(ed);
      Pos s = ed->text.mark(2), e = ed->text.mark(3);
      EkPos c1 = ed->st.columnCorner1, c2 = ed->st.columnCorner2;
      uint8_t hidden = opt(ed, 0x8);
      ed->text.setMark(2, r->p);
      ed->text.setMark(3, r->e);
      ed->st.columnCorner1 = r->blk2[0];
      ed->st.columnCorner2 = r->blk2[1];
      ed->st.options = r->blk3 ? ed->st.options | 0x8 : ed->st.options & ~0x8u;
      r->p = s;
      r->e = e;
      r->blk2[0] = c1;
      r->blk2[1] = c2;
      r->blk3 = hidden;
      repaintBlock(ed);
      swapCursor(ed, r);
      break;
    }
    case uLineEnd: {
      bool split = r->c == 1;
      // Undoing a split and redoing a join both join; the other two cases split.
      if (split != redo) {
        // Join the two lines again.
        if (r->d) {
          Line a = ed->text.line(r->p.line), b = ed->text.line(r->p.line + 1);
          uint32_t o = a.origin();
          uint16_t t = a.tag();
          a.setOrigin(b.origin());
          a.setTag(b.tag());
          b.setOrigin(o);
          b.setTag(t);
        }
        Line b = ed->text.line(r->p.line + 1);
        // These values are kept before the join, because undoing a join has to put them back on
        // the two lines after the split.
        r->a = b.origin();
        r->tag = b.tag();
        r->b = ed->text.line(r->p.line).kind();
        joinAt(ed, r->p.line);
      } else {
        splitAt(ed, r->p, false);
        if (split) {
          if (r->d) {
            Line a = ed->text.line(r->p.line), b = ed->text.line(r->p.line + 1);
            uint32_t o = a.origin();
            uint16_t t = a.tag();
            a.setOrigin(b.origin());
            a.setTag(b.tag());
            b.setOrigin(o);
            b.setTag(t);
          }
        } else {
          Line a = ed->text.line(r->p.line), b = ed->text.line(r->p.line + 1);
          a.setKind(uint8_t(r->b));
          b.setOrigin(r->a);
          b.setTag(r->tag);
        }
      }
      swapCursor(ed, r);
      break;
    }
    case uReplace: {
      // The bytes now at the place go into the record, the recorded ones back into the line.
      Frag now;
      Line l = ed->text.line(r->p.line);
      uint32_t n = r->a;
      if (r->p.col + n > l.length()) n = l.length() > r->p.col ? l.length() - r->p.col : 0;
      fragAdd(ed, now, l.text() + r->p.col, n, kEndNone, 0, 0);
      uint32_t off = 0;
      FragLine old = fragLine(r->frag, off);
      // If cat became horse, a is 5: undo stores horse, puts cat back and sets a to 3 for the
      // redo. The old fragment is freed only after this call, which still reads its bytes.
      replaceChars(ed, r->p, n, old.text, old.length);
      r->a = old.length;
      fragFree(ed, r->frag);
      r->frag = now;
      swapCursor(ed, r);
      break;
    }
    case uDelete:
      if (!redo) {
        insertFrag(ed, r->p, r->frag, nullptr);
      } else {
        deleteRange(ed, r->p, r->e, nullptr);
      }
      swapCursor(ed, r);
      break;
    case uInsert:
      if (!redo) {
        // An insert record needs its text only while it is undone: undo captures it on deletion
        // and redo frees it again. A delete record keeps its text throughout.
        fragFree(ed, r->frag);
        deleteRange(ed, r->p, r->e, &r->frag);
      } else {
        insertFrag(ed, r->p, r->frag, nullptr);
        fragFree(ed, r->frag);
      }
      swapCursor(ed, r);
      break;
  }
}

void undoStep(Editor* ed, bool redo) {
  Undo& u = ed->undo;
  if (!u.enabled) return;
  uint32_t saved = ed->st.options;
  bool byClass = saved & 0x100;
  // Replay runs under its own option bits. Afterwards the saved ones return, except 0x8, the
  // hidden state of the block, which the records themselves may have changed.
  ed->st.options = (ed->st.options | 0x20 | 0x200) & ~0x40u;
  u.suspended = true;
  // Moves the cursor before the record runs: undo hands out the record under it and steps back,
  // redo steps forward and hands out the one reached.
  auto next = [&]() -> UndoRec* {
    if (!redo) {
      UndoRec* r = u.cursor;
      if (r) u.cursor = r->prev;
      return r;
    }
    UndoRec* r = u.cursor ? u.cursor->next : u.first;
    if (r) u.cursor = r;
    return r;
  };
  auto peek = [&]() -> UndoRec* { return !redo ? u.cursor : (u.cursor ? u.cursor->next : u.first); };
  UndoRec* r = next();
  bool done = r != nullptr;
  try {
    if (r && r->kind == uKeyMac) {
      int depth = 0;
      for (; r; r = next()) {
        run(ed, r, redo);
        if (r->kind == uKeyMac) {
          bool opens = r->flags & 1;
          // Undo meets the closing record first and redo the opening one. Either counts as 1 and
          // its partner as -1, so 0 is reached at the matching end even when macro groups are
          // nested.
          depth += (opens != redo) ? -1 : 1;
          if (depth == 0) break;
        }
      }
    } else if (r && byClass) {
      uint8_t cls = r->cls;
      for (;;) {
        run(ed, r, redo);
        if (r->flags & (redo ? 2 : 1)) {
          UndoRec* n = peek();
          // Looks at the next group without taking it. Class 0 or the first record's class goes
          // on; another class, class 1 or a key macro stops. With classes 3, 3, 0, 4 the first
          // three groups run.
          if (!n || n->cls == 1 || (n->cls != 0 && n->cls != cls) || n->kind == uKeyMac) break;
        }
        r = next();
        if (!r) break;
      }
    } else {
      for (; r; r = next()) {
        run(ed, r, redo);
        if (r->flags & (redo ? 2 : 1)) break;
      }
    }
  } catch (...) {
    // Recording and the options must come back before the error goes on, or later edits would
    // leave no records.
    u.suspended = false;
    ed->st.options = (saved & ~0x8u) | (ed->st.options & 0x8);
    throw;
  }
  u.suspended = false;
  ed->st.options = (saved & ~0x8u) | (ed->st.options & 0x8);
  if (done && !ed->st.macroGroup) {
    if (!redo && ed->st.undoCount > 0) --ed->st.undoCount;
    if (redo) ++ed->st.undoCount;
  }
}

}  // namespace ek
