// Command streams: the command table, execute with its nested streams and conditions, and the
// routine of every command.
#include "engine.h"

#include <new>

namespace ek {

namespace {
// `length` is the size of the whole record in bytes, by which execute steps to the next one. Bit 0
// of `flags` marks commands refused while the text is read-only; the high four bits are the class
// noted for undo.
struct CommandInfo {
  uint8_t length;
  uint8_t flags;
};
// The macro ignores the command number, so an entry's place in commands.inc decides which command
// it describes; the entries must stay in numerical order without gaps.
const CommandInfo kCommands[] = {
#define EK_COMMAND(n, len, wide, flags, name) {wide, flags},
#include "commands.inc"
#undef EK_COMMAND
};
static_assert(sizeof kCommands / sizeof kCommands[0] == 119);

// Operands of a record, read in order from byte 2; pointers and host words at their native size.
struct Ops {
  uint8_t* p;
  // Byte 0 holds the command number and byte 1 receives the result. Each read advances `at`, so
  // operands must be fetched in record order and in separate, sequenced expressions.
  size_t at = 2;
  uint8_t u8() { return p[at++]; }
  uint16_t u16() {
    uint16_t v;
    // Operands follow one another without padding, so they may be unaligned and are copied rather
    // than read through a cast pointer.
    memcpy(&v, p + at, 2);
    at += 2;
    return v;
  }
  uint32_t u32() {
    uint32_t v;
    memcpy(&v, p + at, 4);
    at += 4;
    return v;
  }
  template <class T>
  T* ptr() {
    T* v;
    memcpy(&v, p + at, sizeof v);
    at += sizeof v;
    return v;
  }
  uintptr_t word() {
    uintptr_t v;
    memcpy(&v, p + at, sizeof v);
    at += sizeof v;
    return v;
  }
  template <class F>
  F fn() {
    F v;
    memcpy(&v, p + at, sizeof v);
    at += sizeof v;
    return v;
  }
};
// A null destination is ignored, which lets the caller leave out answers it does not want.
template <class T>
void put(void* dst, T v) {
  if (dst) memcpy(dst, &v, sizeof v);
}
}  // namespace

// Answers 0 for an unknown number, so a caller walking a stream has to test for it.
uint16_t commandLength(uint8_t n) { return n < 119 ? kCommands[n].length : 0; }

void resetInstance(Editor* ed) {
  clearUndo(ed);
  ed->text.empty();
  ed->saved.empty();
  ed->text.firstLine();
  // A bookmark holds the id of a mark, and 0 means that none is set.
  for (auto& b : ed->st.bookmarks) b = 0;
  ed->st.undoCount = 0;
  ed->st.blockType = 3;
  ed->st.notifyMask = 0xFFFF;
  ed->st.endMarker = 0;
  ed->st.matchShown = 0;
  ed->st.colouredTo = 0;
  ed->st.columnCorner1 = ed->st.columnCorner2 = EkPos{};
  EkView* v = view(ed);
  EkView* p = v;
  // Resets every view of the instance. The chain may be a ring or end in null, and the loop stops
  // in both cases.
  do {
    p->cursorLine = p->topLine = 1;
    p->cursorColumn = p->leftColumn = 1;
    p = p->next;
  } while (p && p != v);
  repaintAll(ed);
}

// Answers a truth value or a small number for commands 92 and 114. They compare it as 16 bits, so
// the -1 given below the end of the text matches 0xFFFF.
int16_t condition(Editor* ed, uint8_t code) {
  EkView* v = view(ed);
  uint32_t count = ed->text.lineCount();
  // The cursor may stand on a line that does not exist. Cases that read the cursor's line must
  // test this first.
  bool below = v->cursorLine > count;
  uint32_t endCol = below ? 1 : lineEndColumn(ed, v->cursorLine);
  switch (code) {
    case 0: return v->cursorColumn == 1;
    case 1: return below ? v->cursorColumn == 1 : v->cursorColumn == endCol;
    case 2: return v->cursorLine == v->topLine;
    case 3: return int64_t(v->cursorLine) == int64_t(v->topLine) + v->height - 2;
    case 4: return opt(ed, 0x2);
    case 5: return opt(ed, 0x10);
    case 6: return !opt(ed, 0x1);
    case 7: {
      if (below) return -1;
      Pos p = cursorPos(ed);
      Line l = ed->text.line(p.line);
      // At the end of the line the answer is 0, the same as for a zero byte in the text.
      return p.col < l.length() ? l.text()[p.col] : 0;
    }
    case 8: return blockActive(ed);
    case 9: return ed->st.blockType;
    case 10: return below || ed->text.line(v->cursorLine).length() == 0;
    case 11: {
      Pos a = ed->text.mark(4), b = ed->text.mark(5);
      return a.line && b.line && a < b;
    }
    case 12: return below ? -1 : v->cursorColumn >= endCol;
    case 13: return below;
    case 14: {
      if (!blockActive(ed)) return 0;
      if (ed->st.blockType == 2) {
        EkPos a, b;
        columnRect(ed, a, b);
        // Both edges count as inside here, including column b.column, which the block itself
        // leaves out.
        return v->cursorLine >= a.line && v->cursorLine <= b.line && v->cursorColumn >= a.column &&
               v->cursorColumn <= b.column;
      }
      Pos s, e, p = cursorPos(ed);
      blockRange(ed, s, e);
      return s <= p && p <= e;
    }
    case 15: return v->cursorColumn > ed->st.rightMargin;
    case 16: {
      if (blockActive(ed)) return 1;
      Pos s = ed->text.mark(2), e = ed->text.mark(3);
      // An empty stream block that is not hidden also counts; only type 3 is accepted, as equal
      // marks in type 0 can still cover a character.
      return !opt(ed, 0x8) && ed->st.blockType == 3 && s.line != 0 && s == e;
    }
    case 17: return v->cursorLine == 1 && v->cursorColumn == 1;
    case 18: return !below && v->cursorLine == count && v->cursorColumn == endCol;
    default: return 0;
  }
}

// The common way to a screen position. beforeMove is told the target line while the view still
// holds the old position; then both coordinates are limited. Callers pass scroll = false to leave
// the window where it is.
static void moveCursorTo(Editor* ed, uint32_t line, uint32_t col, bool scroll = true) {
  EkView* v = view(ed);
  beforeMove(ed, line);
  v->cursorLine = line < 1 ? 1 : line;
  v->cursorColumn = uint16_t(col < 1 ? 1 : col > kMaxColumn ? kMaxColumn : col);
  limitCursorLine(ed);
  if (scroll) scrollToCursor(ed);
}

// The last line of the text may stand at the very top of the window.
static uint32_t lastTop(Editor* ed) { return ed->text.lineCount(); }

static void run(Editor* ed, uint8_t* rec, EkView* v);

// Runs the records one after another until command 1 or 33 ends the outermost stream, then tells
// the watchers what changed. The low byte of the answer has 1 for a bad call or command, 2 for a
// read-only refusal, 4 for lack of memory and 8 for another error. The high byte joins the result
// bytes of the commands run: a single 255 gives 0xFF00.
uint16_t execute(EkView* v, uint8_t* stream) {
  if (!v || !v->state || !stream) return 1;
  Editor* ed = editorOf(v->state);
  EkState& s = ed->st;
  s.view = v;
  s.freePending = 0;
  if (s.notifyMask & 1) s.changedThisCall = 0;
  // Option 0x800 runs the call with recording off; the flag comes back afterwards.
  bool suspendUndo = opt(ed, 0x800);
  bool undoWas = ed->undo.enabled;
  if (suspendUndo) ed->undo.enabled = false;
  // Kept to find out at the end whether the call switched the block on or off.
  bool activeBefore = blockActive(ed);
  uint16_t result = 0;
  uint8_t* r = stream;
  int nested = 0;
  // Streams nest through calls and if-blocks; a loop bound keeps a self-calling stream finite.
  struct Frame {
    uint8_t* r;
  };
  Frame stack[64];
  for (;;) {
    // The result byte is written into the caller's record, so streams must lie in writable memory.
    r[1] = 0;
    uint8_t n = r[0];
    // The length of an unknown record is not known either, so it cannot be stepped over and the
    // whole call ends.
    if (n >= 119) {
      result = 1;
      break;
    }
    const CommandInfo& ci = kCommands[n];
    bool endsStream = n == 1 || n == 33;
    // A refused command is skipped, and the rest of the stream still runs.
    if (s.readOnlyCount && (ci.flags & 1)) {
      result |= 0x02;
    } else if (n == 32) {
      Ops o{r};
      uint8_t* sub = o.ptr<uint8_t>();
      // A null stream, or a call made when 63 levels are already open, is stepped over like a
      // command without effect.
      if (sub && nested < 63) {
        stack[nested++] = Frame{r + ci.length};
        r = sub;
        continue;
      }
    } else if (n == 92) {
      Ops o{r};
      uint8_t code = o.u8();
      uint16_t value = o.u16();
      // t and e count records, not bytes. The then-block must end with command 33 or 1, included
      // in t. With t = 2 and e = 1, a true condition runs from the first record and resumes after
      // the third; a false one skips two records and runs the else-block in line.
      uint8_t t = o.u8(), e = o.u8();
      bool yes = uint16_t(condition(ed, code)) == value;
      uint8_t* q = r + ci.length;
      if (yes) {
        // The then-block runs as a nested stream; afterwards the else-block is stepped over.
        uint8_t* after = q;
        for (uint32_t i = 0; i < uint32_t(t) + e; ++i) {
          if (after[0] >= 119) break;
          after += kCommands[after[0]].length;
        }
        if (nested < 63) {
          stack[nested++] = Frame{after};
          r = q;
          continue;
        }
      } else {
        for (uint32_t i = 0; i < t; ++i) {
          if (q[0] >= 119) break;
          q += kCommands[q[0]].length;
        }
        r = q;
        continue;
      }
    } else {
      // Command 116 fixes the class; otherwise each command brings its own.
      if (!s.classFrozen) s.commandClass = uint8_t(ci.flags >> 4);
      // Gives the routines called below access to this record's result byte, where they put 255
      // for protected text.
      ed->result = &r[1];
      try {
        run(ed, r, v);
      } catch (const Error& e) {
        result |= e.code == kErrMemory ? 0x04 : 0x08;
        // The exception has skipped the routine's own clean-up, so these states are reset here;
        // otherwise they would carry over into the next command of the stream.
        ed->undo.suspended = false;
        ed->gather = false;
      } catch (const std::bad_alloc&) {
        // The pattern compiler's own memory.
        result |= 0x04;
        ed->undo.suspended = false;
        ed->gather = false;
      }
      result = uint16_t(result | (uint16_t(r[1]) << 8));
    }
    if (endsStream) {
      if (nested == 0) break;
      // Continues after the calling record, or after the else-block of the condition.
      r = stack[--nested].r;
      continue;
    }
    r += ci.length;
  }
  s.lineCount = ed->text.lineCount();
  uint32_t maxCol = opt(ed, 0x100000) ? kMaxColumn : lineEndColumn(ed, v->cursorLine);
  // During the stream the cursor may stand beyond the end of its line; only the final position is
  // limited, unless option 0x100000 allows it.
  if (v->cursorColumn > maxCol) v->cursorColumn = uint16_t(maxCol);
  uint16_t bits = 0;
  if (ed->undo.enabled) {
    uint8_t cu = canUndo(ed), cr = canRedo(ed);
    // Reported only when the answer differs from what was last reported. With recording suspended
    // by option 0x800 the test is skipped.
    if (cu != s.canUndoSeen || cr != s.canRedoSeen) {
      s.canUndoSeen = cu;
      s.canRedoSeen = cr;
      bits |= 2;
    }
  }
  if (blockActive(ed) != activeBefore) bits |= 4;
  if (s.changedThisCall) bits |= 1;
  // Recording is switched back before the watchers are called, so they see the instance in its
  // normal state.
  if (suspendUndo) ed->undo.enabled = undoWas;
  if (bits) notify(ed, bits);
  ed->linesAtEnd = s.lineCount;
  return result;
}

// The whole text: loading, saving, numbering, undo and redo, read-only state and memory.
static bool runDocument(Editor* ed, uint8_t* rec, EkView* v) {
  [[maybe_unused]] EkState& s = ed->st;
  [[maybe_unused]] Ops o{rec};
  [[maybe_unused]] uint8_t& res = rec[1];
  switch (rec[0]) {
    case 0: break;
    case 1:
      if (!s.readOnlyCount) {
        ed->text.merge();
        ed->saved.merge();
      }
      closeGroup(ed);
      break;
    case 2:
    case 3:
      if (recording(ed)) {
        uint8_t c = s.commandClass;
        // The group marker is recorded under class 1 whatever class is in force, and that class is
        // then put back. Bit 0 of the record's flags marks the opening by command 2, bit 1 the
        // closing by command 3.
        s.commandClass = 1;
        UndoRec* r = record(ed, uKeyMac);
        r->flags = uint8_t((r->flags & 3) | (rec[0] == 2 ? 5 : 4));
        if (rec[0] == 3) r->flags |= 2;
        s.commandClass = c;
      }
      s.macroGroup = rec[0] == 2;
      if (rec[0] == 3) {
        s.macroGroup = 0;
        closeGroup(ed);
      }
      break;
    case 4: {
      auto reader = o.fn<EkReaderFn>();
      uintptr_t w = o.word();
      if (reader) loadText(ed, reader, w);
      break;
    }
    case 5:
    case 7: {
      auto writer = o.fn<EkWriterFn>();
      uintptr_t w = o.word();
      uint8_t keep = o.u8();
      if (writer) saveText(ed, writer, w, keep, rec[0] == 7);
      break;
    }
    case 6: {
      auto reader = o.fn<EkReaderFn>();
      uintptr_t w = o.word();
      if (reader) insertFromReader(ed, reader, w);
      break;
    }
    case 8: repaintAll(ed); break;
    case 11: ed->text.numberLines(); break;
    case 12: {
      bool moved = ed->text.pack();
      // The saved text is packed only when nothing moved in the main text, so an answer of 0 means
      // that neither moved.
      if (!moved) moved = ed->saved.pack();
      put(o.ptr<uint8_t>(), uint8_t(moved));
      break;
    }
    case 13: resetInstance(ed); break;
    case 14: {
      uint32_t line = ed->text.lineOfOrigin(o.u32());
      if (!line)
        res = 1;
      else
        moveCursorTo(ed, line, 1);
      break;
    }
    case 15: {
      uint32_t line = o.u32();
      uint32_t origin = line >= 1 && line <= ed->text.lineCount() ? ed->text.line(line).origin() : 0;
      put(o.ptr<uint32_t>(), origin);
      break;
    }
    case 65:
    case 66: undoStep(ed, rec[0] == 66); break;
    case 67: {
      auto r = o.ptr<uint8_t>();
      if (r) {
        // Prepares an EkOffset record for reading: offset 6 is its line field, set to 1. The
        // caller's buffer must hold 14 bytes, more than the 11 of EkOffset.
        memset(r, 0, 14);
        uint32_t one = 1;
        memcpy(r + 6, &one, 4);
      }
      // Read-only state is counted: each command 67 needs its own 68 before changes are accepted
      // again.
      ++s.readOnlyCount;
      notify(ed, 16);
      break;
    }
    case 68:
      if (s.readOnlyCount) --s.readOnlyCount;
      notify(ed, 32);
      break;
    case 72:
    case 73: {
      uint32_t first = o.u32(), count = o.u32();
      auto arr = o.ptr<uint8_t>();
      if (!arr) break;
      uint32_t lines = ed->text.lineCount();
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = first + i;
        if (n < 1 || n > lines) {
          if (rec[0] == 73) break;
          put(arr + 4 * i, uint32_t(0));
          continue;
        }
        if (rec[0] == 72) {
          put(arr + 4 * i, ed->text.line(n).origin());
        } else {
          uint32_t val;
          memcpy(&val, arr + 4 * i, 4);
          ed->text.line(n).setOrigin(val);
          ed->text.numbered = true;
        }
      }
      break;
    }
    case 74: put(o.ptr<uint8_t>(), uint8_t(ed->text.numbered)); break;
    case 82: put(o.ptr<uint32_t>(), s.undoLimit); break;
    case 83: setUndoLimit(ed, o.u32()); break;
    case 84: {
      auto bytes = o.ptr<uint32_t>();
      auto blocks = o.ptr<uint16_t>();
      // The editor record itself is added to the blocks counted in bytesHeld and blocksHeld.
      put(bytes, ed->bytesHeld + kEditorRecordSize);
      put(blocks, uint16_t(ed->blocksHeld + 1));
      break;
    }
    case 85:
      if (ed->undo.enabled) {
        ed->undo.groupPending = true;
        ed->undo.groupOpen = false;
      }
      break;
    case 86: {
      uint32_t lost = o.u32();
      uint8_t zc = o.u8(), zl = o.u8();
      uint16_t stride = o.u16();
      auto arr = o.ptr<uint8_t>();
      auto cb = o.fn<EkRangeFn>();
      uintptr_t w = o.word();
      if (arr) ed->text.addRange(arr, lost, zc, zl, stride, cb, w);
      break;
    }
    case 87: ed->text.removeRange(o.ptr<uint8_t>()); break;
    case 99: {
      auto cb = o.fn<EkClientUndoFn>();
      uintptr_t w = o.word();
      if (recording(ed)) {
        UndoRec* r = record(ed, uClient);
        r->client = cb;
        r->word = w;
      }
      break;
    }
    case 108: ed->text.dropNumbering(); break;
    case 116:
      if (ed->undo.enabled) {
        // From here on execute leaves commandClass alone, so later commands share the class given
        // here.
        s.classFrozen = 1;
        s.commandClass = o.u8();
      }
      break;
    default: return false;
  }
  return true;
}

// Searching, replacing and the shown match.
static bool runSearch(Editor* ed, uint8_t* rec, EkView* v) {
  [[maybe_unused]] EkState& s = ed->st;
  [[maybe_unused]] Ops o{rec};
  [[maybe_unused]] uint8_t& res = rec[1];
  switch (rec[0]) {
    case 9: {
      uint16_t flags = o.u16();
      auto pattern = o.ptr<const uint8_t>();
      auto handle = o.ptr<SearchHandle*>();
      auto found = o.ptr<uint8_t>();
      SearchHandle* h = nullptr;
      // A missing pattern gives result 4, and the caller's handle is then set to null.
      res = pattern ? beginSearch(ed, flags, pattern, &h, found) : 4;
      put(handle, h);
      break;
    }
    case 10: {
      auto handle = o.ptr<SearchHandle*>();
      auto found = o.ptr<uint8_t>();
      SearchHandle* h = nullptr;
      if (handle) memcpy(&h, handle, sizeof h);
      // The handle comes from the caller, so searchOpen has to accept it before it is used;
      // otherwise the command does nothing and the result stays 0.
      if (h && searchOpen(ed, h)) res = findNext(ed, h, found);
      break;
    }
    case 51: {
      auto handle = o.ptr<SearchHandle*>();
      auto text = o.ptr<const uint8_t>();
      SearchHandle* h = nullptr;
      if (handle) memcpy(&h, handle, sizeof h);
      if (h && text && searchOpen(ed, h)) res = replaceMatch(ed, h, text);
      break;
    }
    case 62: {
      auto handle = o.ptr<SearchHandle*>();
      SearchHandle* h = nullptr;
      if (handle) memcpy(&h, handle, sizeof h);
      if (h && searchOpen(ed, h)) {
        endSearch(ed, &h);
        // The caller's variable gets whatever endSearch leaves in h.
        put(handle, h);
      }
      break;
    }
    case 111: {
      uint16_t flags = o.u16();
      auto subject = o.ptr<const uint8_t>();
      auto pattern = o.ptr<const uint8_t>();
      auto off = o.ptr<uint32_t>();
      auto len = o.ptr<uint32_t>();
      uint32_t a = 0, b = 0;
      // Searches the given subject, not the text of the instance. Offset and length are answered
      // as 0 when an argument is missing.
      res = subject && pattern ? findOnce(ed, flags, subject, pattern, &a, &b) : 4;
      put(off, a);
      put(len, b);
      break;
    }
    case 112:
      if (s.matchShown) {
        // A nonzero operand goes to the start of the match, zero to its end; the window does not
        // scroll.
        EkPos p = o.u8() ? s.matchStart : s.matchEnd;
        moveCursorTo(ed, p.line, p.column, false);
      }
      break;
    case 113:
      if (s.matchShown) {
        // The old state and both positions are recorded before they are cleared, since undo could
        // not recover them afterwards.
        if (recording(ed)) {
          UndoRec* r = record(ed, uMatchMark);
          r->c = s.matchShown;
          r->blk[0] = s.matchStart;
          r->blk[1] = s.matchEnd;
        }
        dirtyLines(ed, s.matchStart.line, s.matchEnd.line);
        s.matchShown = 0;
        s.matchStart = s.matchEnd = EkPos{};
      }
      break;
    case 114: {
      uint8_t code = o.u8();
      uint16_t value = o.u16();
      put(o.ptr<uint8_t>(), uint8_t(uint16_t(condition(ed, code)) == value));
      break;
    }
    default: return false;
  }
  return true;
}

// Cursor moves and scrolling.
static bool runMotion(Editor* ed, uint8_t* rec, EkView* v) {
  [[maybe_unused]] EkState& s = ed->st;
  [[maybe_unused]] Ops o{rec};
  [[maybe_unused]] uint8_t& res = rec[1];
  switch (rec[0]) {
    case 16:
      if (v->cursorColumn < kMaxColumn) moveCursorTo(ed, v->cursorLine, v->cursorColumn + 1u);
      break;
    case 17:
      if (v->cursorColumn > 1) moveCursorTo(ed, v->cursorLine, v->cursorColumn - 1u);
      break;
    case 18: motion(ed, 11, true); break;
    case 19: motion(ed, 10, true); break;
    case 20: goLine(ed, int64_t(v->cursorLine) - 1, true); break;
    case 21: goLine(ed, int64_t(v->cursorLine) + 1, true); break;
    case 22:
      // Commands 22 to 25 move only the window; the cursor may be left outside it.
      if (v->topLine < lastTop(ed)) ++v->topLine;
      break;
    case 23:
      if (v->topLine > 1) --v->topLine;
      break;
    // With height 25, top 30 becomes 6, and any top up to 24 becomes 1.
    case 24: v->topLine = v->topLine > v->height - 1 ? v->topLine - (v->height - 1) : 1; break;
    case 25: v->topLine = v->topLine + v->height < lastTop(ed) ? v->topLine + v->height : lastTop(ed); break;
    case 26: motion(ed, 8, false); break;
    case 27: motion(ed, 9, false); break;
    case 28: goLine(ed, v->topLine, true); break;
    case 29: goLine(ed, int64_t(v->topLine) + v->height - 2, true); break;
    case 30: moveCursorTo(ed, 1, 1); break;
    case 31:
      goLine(ed, ed->text.lineCount(), true);
      motion(ed, 9, false);
      scrollToCursor(ed);
      break;
    case 48: {
      uint32_t line = v->cursorLine, col = v->cursorColumn;
      // Draws the cursor into the window instead of scrolling to it. With left column 1 and width
      // 80, a cursor at column 95 goes to 80.
      if (col < v->leftColumn) col = v->leftColumn;
      if (v->width && col > v->leftColumn + v->width - 1u) col = v->leftColumn + v->width - 1u;
      if (line < v->topLine) line = v->topLine;
      if (v->height >= 2 && line > v->topLine + v->height - 2) line = v->topLine + v->height - 2;
      if (line != v->cursorLine || col != v->cursorColumn) moveCursorTo(ed, line, col, false);
      break;
    }
    case 49: scrollToCursor(ed); break;
    case 50: {
      limitCursorLine(ed);
      if (v->cursorLine < v->paintTop || int64_t(v->cursorLine) > int64_t(v->paintTop) + v->height - 2) {
        int64_t t = int64_t(v->cursorLine) - (int64_t(v->height) - 1) / 2;
        v->topLine = uint32_t(t < 1 ? 1 : t);
      }
      if (v->cursorColumn < v->leftColumn || int64_t(v->cursorColumn) > int64_t(v->leftColumn) + v->width - 2) {
        if (v->cursorColumn >= v->width - 1u && v->width > 1)
          v->leftColumn = uint16_t(v->cursorColumn - 3 * (v->width - 1u) / 4);
        else
          v->leftColumn = 1;
      }
      break;
    }
    case 58:
    case 59: {
      bool right = rec[0] == 58;
      uint32_t col = v->cursorColumn;
      if (right && col < kMaxColumn) ++col;
      if (!right && col > 1) --col;
      // Unless option 0x80 is on, the cursor never rests inside a tab. For a tab over columns 5 to
      // 8, moving right from 5 tries 6, goes back to 5 and on to the next stop, 9; moving left
      // from 9 tries 8 and lands on 5.
      if (!opt(ed, 0x80) && v->cursorLine <= ed->text.lineCount()) {
        Line l = ed->text.line(v->cursorLine);
        uint32_t idx, into;
        byteAt(ed, l, col, idx, into);
        if (into && idx < l.length()) {
          col -= into;
          if (right) col = nextTab(s.tabTable, col);
        }
      }
      moveCursorTo(ed, v->cursorLine, col);
      break;
    }
    case 60:
      if (v->cursorLine > 1) {
        uint32_t step = v->height > 2 ? v->height - 2 : 1;
        uint32_t oldTop = v->topLine;
        uint32_t top = v->topLine > step ? v->topLine - step : 1;
        uint32_t moved = oldTop - top;
        uint32_t line = oldTop == 1 && top == 1 ? 1 : (v->cursorLine > moved ? v->cursorLine - moved : 1);
        v->topLine = top;
        goLine(ed, line, false);
      }
      break;
    case 61: {
      uint32_t step = v->height > 2 ? v->height - 2 : 1;
      uint32_t count = ed->text.lineCount();
      uint32_t top = v->topLine + step;
      v->topLine = top > count ? count : top;
      // Option 0x20000 lets the cursor go up to height - 2 lines below the text.
      uint32_t maxLine = count + (opt(ed, 0x20000) && v->height > 2 ? v->height - 2 : 0);
      uint32_t line = v->cursorLine + step;
      goLine(ed, line > maxLine ? maxLine : line, false);
      break;
    }
    case 69: {
      uint16_t col = o.u16();
      uint32_t line = o.u32();
      moveCursorTo(ed, line, col);
      break;
    }
    case 77:
      if (v->cursorLine <= ed->text.lineCount()) v->topLine = v->cursorLine;
      break;
    case 78: {
      int64_t t = int64_t(v->cursorLine) - v->height + 2;
      v->topLine = uint32_t(t < 1 ? 1 : t);
      break;
    }
    case 89: moveCursorTo(ed, v->cursorLine, v->leftColumn, false); break;
    case 90: {
      uint32_t c = v->leftColumn + (v->width ? v->width - 1u : 0u);
      moveCursorTo(ed, v->cursorLine, c > kMaxColumn ? kMaxColumn : c, false);
      break;
    }
    case 91: {
      int64_t t = int64_t(v->cursorLine) - v->height / 2;
      v->topLine = uint32_t(t < 1 ? 1 : t);
      break;
    }
    case 94: {
      uint8_t b = o.u8();
      // The operand packs three things: the low four bits are the motion, 16 adds 4 to it and 32
      // is the last argument. 0x32 gives motion 6 with true.
      motion(ed, (b & 15) + ((b & 16) ? 4u : 0u), b & 32);
      break;
    }
    case 97:
      if (v->cursorLine <= ed->text.lineCount()) {
        uint32_t c = indentColumn(ed, v->cursorLine);
        // An indent of 0 means there is nothing to stop at, and the cursor goes to the end of the
        // line.
        moveCursorTo(ed, v->cursorLine, c ? c : lineEndColumn(ed, v->cursorLine));
      }
      break;
    case 115: moveCursorTo(ed, v->cursorLine, s.rightMargin, false); break;
    case 118: {
      uint8_t above = o.u8(), fwd = o.u8();
      int32_t d = tabDistance(ed, above, fwd);
      int32_t c = int32_t(v->cursorColumn) + d;
      // A distance that would leave columns 1 to 1024 is ignored, not shortened.
      if (d && c >= 1 && c <= 1024) moveCursorTo(ed, v->cursorLine, uint32_t(c));
      break;
    }
    default: return false;
  }
  return true;
}

// Bookmarks and marks: setting them, reading them and going to them.
static bool runMarks(Editor* ed, uint8_t* rec, EkView* v) {
  [[maybe_unused]] EkState& s = ed->st;
  [[maybe_unused]] Ops o{rec};
  [[maybe_unused]] uint8_t& res = rec[1];
  switch (rec[0]) {
    case 41: {
      Pos anchor = ed->text.mark(1);
      // Read before the jump, because the cursor and mark 1 change places; repeating the command
      // goes back.
      Pos here = cursorPos(ed);
      if (anchor.line) {
        beforeMove(ed, anchor.line);
        setCursor(ed, anchor);
        ed->text.setMark(1, here);
      }
      break;
    }
    case 42: {
      uint16_t b = o.u16();
      if (b > 9 || !s.bookmarks[b]) {
        res = 1;
        break;
      }
      Pos p = ed->text.mark(s.bookmarks[b]);
      // The bookmark has a mark, but the mark has no place in the text.
      if (p.line == 0) {
        res = 1;
        break;
      }
      beforeMove(ed, p.line);
      setCursor(ed, p);
      scrollToCursor(ed);
      break;
    }
    case 43: {
      uint16_t b = o.u16();
      if (b > 9) break;
      // The former mark is given back first, as its id is overwritten in the next step.
      if (s.bookmarks[b]) ed->text.releaseMark(s.bookmarks[b]);
      s.bookmarks[b] = ed->text.newMark(cursorPos(ed));
      break;
    }
    case 88: {
      uint16_t col = o.u16();
      uint32_t line = o.u32();
      if (line < 1 || line > ed->text.lineCount()) break;
      Line l = ed->text.line(line);
      beforeMove(ed, line);
      // The column here is a byte index from 0, limited to the line's length; command 69 takes a
      // screen column instead.
      setCursor(ed, Pos{line, col > l.length() ? l.length() : col});
      scrollToCursor(ed);
      break;
    }
    case 93: {
      uint8_t m = o.u8();
      uint32_t id = m & 15;
      // Values below 16 go to a mark, higher ones set it, with the id in the low four bits: 2
      // jumps to mark 2 and 18 sets it.
      if (m < 16) {
        Pos p = ed->text.mark(id);
        if (p.line && p.line <= ed->text.lineCount()) {
          beforeMove(ed, p.line);
          setCursor(ed, p);
          scrollToCursor(ed);
        }
      } else if (id == 2 || id == 3) {
        // Block ends go through markEnd, which records the change and sets the corners for a
        // column block.
        markEnd(ed, id);
      } else if (id < 6) {
        ed->text.setMark(id, cursorPos(ed));
      }
      break;
    }
    case 95: {
      uint32_t id = o.u32();
      Pos p = ed->text.mark(id);
      // The column answered is the mark's byte index, not a screen column.
      put(o.ptr<EkPos>(), EkPos{uint16_t(p.col), p.line});
      break;
    }
    case 96: {
      uint32_t id = o.u32();
      EkPos p;
      memcpy(&p, rec + o.at, sizeof p);
      if (ed->text.hasMark(id)) ed->text.setMark(id, Pos{p.line, p.column});
      break;
    }
    case 105: {
      uint8_t b = o.u8();
      put(o.ptr<uint32_t>(), b < 10 ? s.bookmarks[b] : 0u);
      break;
    }
    default: return false;
  }
  return true;
}

// Typing, deleting and the block commands.
static bool runEditing(Editor* ed, uint8_t* rec, EkView* v) {
  [[maybe_unused]] EkState& s = ed->st;
  [[maybe_unused]] Ops o{rec};
  [[maybe_unused]] uint8_t& res = rec[1];
  switch (rec[0]) {
    // Has no effect of its own; execute treats it as the end of a stream.
    case 33: break;
    case 34: deleteKey(ed); break;
    case 35: backspaceKey(ed); break;
    case 36: hideBlock(ed, false); break;
    case 37: hideBlock(ed, !opt(ed, 0x8)); break;
    case 38:
    case 39: copyBlock(ed, ed, rec[0] == 39); break;
    case 40:
      // 0 deletes the block, any other value the range between marks 4 and 5.
      if (o.u8() == 0) {
        deleteBlock(ed);
      } else {
        Pos a = ed->text.mark(4), b = ed->text.mark(5);
        if (a.line && b.line && a < b) deleteRange(ed, a, b, nullptr);
      }
      break;
    case 44: typeByte(ed, o.u8()); break;
    case 53:
    case 100: {
      auto text = o.ptr<const uint8_t>();
      if (text) {
        // Tested before the active block is deleted, or a refusal could come after the block was
        // already gone.
        if (lineProtected(ed, v->cursorLine)) {
          res = 255;
          break;
        }
        if (opt(ed, 0x400) && blockActive(ed)) deleteBlock(ed);
        typeString(ed, text);
      }
      break;
    }
    case 54: shiftBlock(ed, int16_t(o.u16())); break;
    case 55: {
      uint8_t d = o.u8();
      // The first operand is read in its own statement, since the order in which arguments are
      // evaluated is not fixed.
      matchBracket(ed, d, o.u8());
      break;
    }
    case 56: hideBlock(ed, true); break;
    case 57: {
      if (lineProtected(ed, v->cursorLine)) {
        res = 255;
        break;
      }
      int32_t d = tabDistance(ed, true, true);
      if (d > 0) {
        // The cursor may be below the text, and the line must exist before it is measured.
        appendMissingLines(ed, v->cursorLine);
        Pos p = cursorPos(ed);
        uint32_t into = cursorPast(ed);
        Line l = ed->text.line(p.line);
        // The limit is tested for padding and tab together before anything is inserted, so the
        // line is either filled completely or left alone; watchers get bit 64.
        if (l.length() + into + uint32_t(d) > kMaxLine || v->cursorColumn + uint32_t(d) > kMaxColumn) {
          notify(ed, 64);
          break;
        }
        if (into && p.col >= l.length()) {
          insertChars(ed, p, nullptr, into, 32);
          p.col += into;
        }
        insertChars(ed, p, nullptr, uint32_t(d), 32);
        // Only d is added. With the cursor 3 columns past the text and d = 4, seven spaces go in,
        // but the cursor already stood behind the first three.
        v->cursorColumn = uint16_t(v->cursorColumn + d);
      }
      break;
    }
    case 70: beginMarking(ed); break;
    case 71: endMarking(ed); break;
    case 79: caseBlock(ed, 0); break;
    case 80: caseBlock(ed, 1); break;
    case 98: caseBlock(ed, 2); break;
    case 81: setBlockType(ed, o.u8()); break;
    case 107: {
      auto other = o.ptr<EkView>();
      if (other && other->state && other->state != &s) {
        Editor* from = editorOf(other->state);
        EkView* saved = from->st.view;
        // blockActive takes the cursor from the instance's current view, so the given view stands
        // in during the copy.
        from->st.view = other;
        copyBlock(ed, from, false);
        from->st.view = saved;
      }
      break;
    }
    default: return false;
  }
  return true;
}

// Text, line tags, tabs and keyword sets: read back to the caller, or set.
static bool runQuery(Editor* ed, uint8_t* rec, EkView* v) {
  [[maybe_unused]] EkState& s = ed->st;
  [[maybe_unused]] Ops o{rec};
  [[maybe_unused]] uint8_t& res = rec[1];
  switch (rec[0]) {
    case 45: {
      auto r = o.ptr<EkOffset>();
      uint32_t value = o.u32();
      uint16_t mode = o.u16();
      if (r) offsetToPos(ed, r, value, mode);
      break;
    }
    case 46: {
      auto r = o.ptr<EkOffset>();
      auto buf = o.ptr<uint8_t>();
      uint16_t size = o.u16();
      auto count = o.ptr<uint16_t>();
      uint16_t got = 0;
      if (r && buf) readText(ed, r, buf, size, &got);
      put(count, got);
      break;
    }
    case 47: {
      uint32_t n = ed->text.lineCount();
      // A text always has a line; a single empty one without a line end is reported as 0 lines.
      if (n == 1 && ed->text.line(1).length() == 0 && ed->text.line(1).kind() == kEndNone) n = 0;
      put(o.ptr<uint32_t>(), n);
      break;
    }
    case 52: {
      Pos p = ed->text.mark(4);
      uint8_t out = 0;
      uint32_t count = ed->text.lineCount();
      if (p.line >= 1 && p.line <= count) {
        Line l = ed->text.line(p.line);
        if (p.col < l.length()) {
          out = l.text()[p.col];
          ++p.col;
        } else if (p.line < count) {
          // Each line break is answered as 13 and then 10, using one column past the end as the
          // state in between. For a three-byte line, column 3 gives 13 and column 4 gives 10, and
          // the mark goes to the next line. The end of the text answers 0.
          out = p.col == l.length() ? 13 : 10;
          if (p.col == l.length())
            ++p.col;
          else
            p = Pos{p.line + 1, 0};
        }
        ed->text.setMark(4, p);
      }
      put(o.ptr<uint8_t>(), out);
      break;
    }
    case 63: put(o.ptr<uint8_t>(), s.keywordSet); break;
    case 64: {
      uint8_t id = o.u8();
      // An id without a keyword set leaves the current set in place; 0 switches it off.
      if (id != 0 && !ed->iface->hasKeywords(ed->iface, id)) break;
      s.keywordSet = id;
      s.keywordEntry = nullptr;
      if (id) {
        // Ids 1 to 3 have fixed slots in the interface; higher ones are looked up in its list.
        s.keywordEntry = id < 4 ? &ed->iface->keywordSlots[id] : nullptr;
        for (EkKeywordNode* k = ed->iface->keywordList; k && !s.keywordEntry; k = k->next)
          if (k->entry.id == id) s.keywordEntry = &k->entry;
      }
      // The stored states were computed with the previous set, so every line is reset and
      // colouring starts again from the top.
      for (uint32_t i = 1; i <= ed->text.lineCount(); ++i) ed->text.line(i).setColourState(255);
      s.colouredTo = 0;
      repaintAll(ed);
      break;
    }
    case 75: put(o.ptr<uint16_t*>(), s.tabTable); break;
    case 76: {
      auto t = o.ptr<const uint16_t>();
      if (!t) break;
      uint16_t count;
      memcpy(&count, t, 2);
      if (count > 512) count = 512;
      // The table is two header words and `count` stops, 10 bytes for three stops. The old table
      // is released only after this allocation has returned, so a failure leaves it in use.
      uint16_t* nt = static_cast<uint16_t*>(allocate(ed, 4u + 2u * count));
      memcpy(nt, t, 4u + 2u * count);
      nt[0] = count;
      // The second header word must not be 0 and falls back to 8.
      if (nt[1] == 0) nt[1] = 8;
      release(ed, s.tabTable);
      s.tabTable = nt;
      repaintAll(ed);
      break;
    }
    case 101: {
      uint16_t col = o.u16();
      uint32_t line = o.u32();
      uint16_t size = o.u16();
      auto buf = o.ptr<uint8_t>();
      if (!buf || line < 1 || line > ed->text.lineCount()) break;
      Line l = ed->text.line(line);
      uint32_t idx, into;
      byteAt(ed, l, col, idx, into);
      uint32_t n = idx < l.length() ? l.length() - idx : 0;
      if (n > size) n = size;
      memcpy(buf, l.text() + idx, n);
      // The terminator comes on top of `size`, so the buffer needs size + 1 bytes.
      buf[n] = 0;
      break;
    }
    case 102: put(o.ptr<uint8_t>(), s.blockType); break;
    case 103:
    case 110: {
      uint32_t line = o.u32();
      uint16_t val = 0;
      if (line >= 1 && line <= ed->text.lineCount())
        val = rec[0] == 103 ? ed->text.line(line).tag() : ed->text.line(line).length();
      put(o.ptr<uint16_t>(), val);
      break;
    }
    case 104: {
      uint32_t line = o.u32();
      uint16_t tag = o.u16();
      if (line >= 1 && line <= ed->text.lineCount()) ed->text.line(line).setTag(tag);
      break;
    }
    case 106: dirty(ed, o.u32(), 1); break;
    case 109: {
      // Answers 0 on a character or on the break at the line's end, 1 inside a tab, and 2 beyond
      // the end or at the end of the last line.
      uint8_t sit = 2;
      if (v->cursorLine <= ed->text.lineCount()) {
        Line l = ed->text.line(v->cursorLine);
        uint32_t idx, into;
        byteAt(ed, l, v->cursorColumn, idx, into);
        if (idx < l.length())
          sit = into ? 1 : 0;
        else if (into == 0 && v->cursorLine < ed->text.lineCount())
          sit = 0;
      }
      put(o.ptr<uint8_t>(), sit);
      break;
    }
    case 117: {
      uint8_t above = o.u8(), fwd = o.u8();
      // The distance can be negative; the caller has to read the 16 bits as a signed number.
      put(o.ptr<uint16_t>(), uint16_t(tabDistance(ed, above, fwd)));
      break;
    }
    default: return false;
  }
  return true;
}

// Each group answers false for a number it does not handle, so the first group with a matching
// case takes the command. A number that no group knows has no effect and raises no error.
static void run(Editor* ed, uint8_t* rec, EkView* v) {
  if (runDocument(ed, rec, v) || runSearch(ed, rec, v) || runMotion(ed, rec, v) || runMarks(ed, rec, v) ||
      runEditing(ed, rec, v))
    return;
  runQuery(ed, rec, v);
}

}  // namespace ek
