// The rich-text store: module start, the store's runs and stored positions, typing and
// deleting, inserting other stores, marks, the caret and the selection, units, attributes
// over the selection, chunks, search and replace.
#include <algorithm>
#include <climits>
#include <cctype>
#include <cstring>

#include "coresvc/fastmem.h"
#include "internal.h"

namespace rt {

namespace {
// Holds a text in a gap sequence whose gap is the caret, with four lists of runs for colours,
// fonts, rulers and marks whose own gaps follow it. Positions before the gap are stored from the
// start and those behind it as negative distances from the end, so an edit at the caret shifts
// later runs without rewriting them. Editing methods change the text, repair the runs and then
// report through changeNotice to the layout. Font and ruler runs own catalogue references, which
// replaceRuns carries over. esStartup must precede the making of stores.
FontId gDefaultFont = 0;
int16_t gDefaultHeight = 240;
// Counts the startups; the shutdown that brings it back to zero releases the default font and the
// ruler module.
int gStarted = 0;
RichTextPatternHooks gPattern{};
RichTextBreakHooks gBreak{};

// The defaults below fill callback slots left empty, so the code can call through the table
// without testing. Returning 0 here lets a deletion go ahead.
int defMarkDeleting(RichTextStore*, int, int) { return 0; }
void defMarkInSelection(RichTextStore*, int) {}
int defDevice(RichTextStore*) { return FON_PRINTER; }
int defLaidOut(RichTextStore*, int32_t, int32_t, int32_t, int) { return 0; }
void defCaret(RichTextStore*, const LineImage*, int32_t, int32_t* x, int32_t* y, int32_t* h) { *x = *y = *h = 0; }
int32_t defHit(RichTextStore*, const LineImage*, int32_t) { return 0; }
int defMeasure(RichTextStore*, int, int, int32_t* out) {
  out[0] = out[1] = out[2] = out[3] = 0;
  return 0;
}

bool wordChar(char c) { return IsCharAlphaNumericA(c) != 0; }
}  // namespace

// A stored run is a packed four-byte start and a value: four bytes for a colour or ruler, two for
// a font, a two-byte id and four-byte value for a mark. readRun, packRun and runsOf depend on this
// layout.
int elementSize(int kind) {
  static const int sizes[4] = {8, 10, 6, 8};
  return sizes[kind & 3];
}

// In a text of 10 characters, position 8 behind the gap is stored as 8 - 11 = -3. After two
// characters are typed at the caret the same -3 decodes to -3 + 12 + 1 = 10.
int32_t decode(const RichTextStore* s, int32_t stored) { return stored >= 0 ? stored : stored + s->text.count + 1; }

FontId defaultFont() { return gDefaultFont; }
int16_t defaultLineHeight() { return gDefaultHeight; }
// Clears a hit as it reports it, so that one break is seen once.
bool breakHit() {
  if (gBreak.isBreakHit && gBreak.isBreakHit()) {
    if (gBreak.clearBreakHit) gBreak.clearBreakHit();
    return true;
  }
  return false;
}

// Only font and ruler values are catalogue handles; colours and marks hold plain numbers and need
// no counting.
void refRun(int kind, uint32_t v) {
  if (kind == RL_FONT) fonReUse(FontId(v));
  if (kind == RL_RULER) ruReUse(v);
}
void unrefRun(int kind, uint32_t v) {
  if (kind == RL_FONT) fonRemove(FontId(v));
  if (kind == RL_RULER) ruRelease(v);
}

namespace {
// Reads a single packed run and returns its start as an absolute position, whichever side of the
// gap it is stored for.
Run readRun(const RichTextStore* s, int kind, int index) {
  uint8_t e[10] = {};
  int es = elementSize(kind);
  gsRead(&s->runs[kind], index * es, e, es);
  Run r{};
  std::memcpy(&r.start, e, 4);
  r.start = decode(s, r.start);
  if (kind == RL_FONT) {
    uint16_t v;
    std::memcpy(&v, e + 4, 2);
    r.value = v;
  } else if (kind == RL_MARK) {
    uint16_t id;
    std::memcpy(&id, e + 4, 2);
    r.value = id;
    std::memcpy(&r.value2, e + 6, 4);
  } else {
    std::memcpy(&r.value, e + 4, 4);
  }
  return r;
}

void packRun(int kind, const Run& r, int32_t stored, uint8_t* e) {
  std::memcpy(e, &stored, 4);
  if (kind == RL_FONT) {
    uint16_t v = uint16_t(r.value);
    std::memcpy(e + 4, &v, 2);
  } else if (kind == RL_MARK) {
    uint16_t id = uint16_t(r.value);
    std::memcpy(e + 4, &id, 2);
    std::memcpy(e + 6, &r.value2, 4);
  } else {
    std::memcpy(e + 4, &r.value, 4);
  }
}

// Whether a run starting at a position stands before the gap with the caret at caret.
bool beforeGap(int kind, int32_t start, int32_t caret) {
  // A ruler starting at the caret stays put while text is typed there. A font run starting at 5
  // with the caret at 5 lies behind the gap: a typed character pushes it to 6 and takes the run
  // before it. The colour or font run at 0 stays before the gap, so that the text's beginning
  // keeps a run.
  if (kind == RL_RULER) return start <= caret;
  if (kind == RL_MARK) return start < caret;
  return start < caret || start == 0;
}
}  // namespace

// Returns a copy with absolute starts, read in one go. Later edits do not change it, which is why
// callers can use it as a snapshot to restore from.
std::vector<Run> runsOf(const RichTextStore* s, int kind) {
  int es = elementSize(kind);
  int n = s->runs[kind].count / es;
  std::string bytes(size_t(n) * es, '\0');
  if (n) gsRead(&s->runs[kind], 0, bytes.data(), n * es);
  std::vector<Run> out(n);
  for (int i = 0; i < n; ++i) {
    const char* e = bytes.data() + size_t(i) * es;
    Run& r = out[i];
    std::memcpy(&r.start, e, 4);
    r.start = decode(s, r.start);
    if (kind == RL_FONT) {
      uint16_t v;
      std::memcpy(&v, e + 4, 2);
      r.value = v;
    } else if (kind == RL_MARK) {
      uint16_t id;
      std::memcpy(&id, e + 4, 2);
      r.value = id;
      std::memcpy(&r.value2, e + 6, 4);
    } else {
      std::memcpy(&r.value, e + 4, 4);
    }
  }
  return out;
}

// Builds a whole new list and swaps it in, so a failed allocation leaves the old one in place. The
// runs must be sorted by start, or the gap index would not divide them. References are not touched
// here: the caller takes and releases them, or uses replaceRuns.
int setRuns(RichTextStore* s, int kind, const std::vector<Run>& runs) {
  int es = elementSize(kind);
  int32_t caret = gsPos(&s->text);
  int32_t len = s->text.count;
  std::string bytes(runs.size() * es, '\0');
  int gap = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    bool before = beforeGap(kind, runs[i].start, caret);
    if (before) gap = int(i) + 1;
    packRun(kind, runs[i], before ? runs[i].start : runs[i].start - (len + 1),
            reinterpret_cast<uint8_t*>(&bytes[i * es]));
  }
  GapSequence fresh;
  gsInit(&fresh, 0, es);
  fresh.flags |= uint32_t(kind);
  int rc = gsReplace(&fresh, 0, int32_t(bytes.size()), bytes.data());
  if (rc) {
    gsFree(&fresh);
    return rc;
  }
  gsMoveGapTo(&fresh, gap * es);
  // The old list goes only after the new one is complete.
  gsFree(&s->runs[kind]);
  s->runs[kind] = fresh;
  // The log of the fresh record belongs to its old address; start a clean one.
  gsCheckpoint(&s->runs[kind]);
  return 0;
}

// Finds the last run starting at or before the position: with starts 0, 5 and 9, position 7 gives
// index 1. It answers 0 when there is none, even for an empty list, so a caller that indexes with
// the result needs at least one run.
int runIndexAt(const std::vector<Run>& runs, int32_t position) {
  int lo = 0, hi = int(runs.size()) - 1, found = 0;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (runs[mid].start <= position) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

// Answers 0 outside the text, so callers may look one place past either end.
char charAt(const RichTextStore* s, int32_t position) {
  if (position < 0 || position >= s->text.count) return 0;
  GsSpan sp = gsSpanAt(&s->text, position);
  return sp.size ? char(sp.data[0]) : 0;
}

// Counts back to the nearest blank or control character, passing over punctuation: at the end of
// "ab cd," it gives 3. The unsigned type keeps characters above 127 from counting as control
// characters.
int32_t wordStartDistance(const RichTextStore* s, int32_t position) {
  int32_t d = 0;
  while (position - d > 0) {
    unsigned char c = static_cast<unsigned char>(charAt(s, position - d - 1));
    if (c <= 32) break;
    ++d;
  }
  return d;
}

void changeNotice(RichTextStore* s, int32_t position, int32_t deleted, int32_t inserted, int32_t wordStart) {
  s->callbacks->change(s, position, deleted, inserted, wordStart);
}

// Moves the gap of one run list to the caret, re-encoding the runs that cross it.
static bool followCaret(RichTextStore* s, int kind) {
  GapSequence* list = &s->runs[kind];
  int es = elementSize(kind);
  int n = list->count / es;
  int cur = gsPos(list) / es;
  int32_t caret = gsPos(&s->text);
  int32_t len = s->text.count;
  int target = cur;
  while (target < n && beforeGap(kind, readRun(s, kind, target).start, caret)) ++target;
  while (target > 0 && !beforeGap(kind, readRun(s, kind, target - 1).start, caret)) --target;
  // Most caret moves cross no run start in a given list, and then neither its gap nor its stored
  // starts need work.
  if (target == cur) return false;
  int lo = std::min(cur, target), hi = std::max(cur, target);
  for (int i = lo; i < hi; ++i) {
    Run r = readRun(s, kind, i);
    // A run passing to the front is stored from the start, one passing behind from the end. Both
    // forms decode to the same position as long as the text length is unchanged, so runs can be
    // rewritten one at a time before the list's gap moves.
    int32_t stored = target > cur ? r.start : r.start - (len + 1);
    gsWrite(list, i * es, &stored, 4);
  }
  gsMoveGap(list, (target - cur) * es);
  return true;
}

void caretMoved(RichTextStore* s, int32_t position) {
  int32_t len = s->text.count;
  position = std::clamp(position, int32_t(0), len);
  // Which side of the gap a position lies on decides its stored form. The three kept positions are
  // therefore made absolute here and encoded again after the gap has moved.
  int32_t anchor = decode(s, s->anchor), sc = decode(s, s->savedCaret), sa = decode(s, s->savedAnchor);
  // The attributes at the old caret are read before the move, to be compared afterwards. Colour
  // and font are those of the character before the caret, the ruler that at the caret itself.
  COLORREF oldColour = esColourAt(s, gsPos(&s->text) > 0 ? gsPos(&s->text) - 1 : 0);
  FontId oldFont = esFontAt(s, gsPos(&s->text) > 0 ? gsPos(&s->text) - 1 : 0);
  uint32_t oldRuler = esRulerAt(s, gsPos(&s->text));
  gsMoveGapTo(&s->text, position);
  s->anchor = esEncodePos(s, anchor);
  s->savedCaret = esEncodePos(s, sc);
  s->savedAnchor = esEncodePos(s, sa);
  for (int k = 0; k < 4; ++k) followCaret(s, k);
  int32_t before = position > 0 ? position - 1 : 0;
  if (esColourAt(s, before) != oldColour || esFontAt(s, before) != oldFont) s->state |= ES_ATTRCHANGED;
  if (esRulerAt(s, position) != oldRuler) s->state |= ES_RULERCHANGED;
  s->state |= ES_CARETMOVED;
}

// Converts the whole input first and inserts it in one step, so *inserted can differ from count:
// "a", LF, "b" goes in as four characters. A zero or character 26 ends the input with
// ESERR_ENDCHAR, but the text before it is still inserted, and callers treat that code as a
// partial success.
int insertConverted(RichTextStore* s, const char* text, int32_t count, int kind, int32_t* inserted) {
  std::string out;
  out.reserve(size_t(count) + 16);
  int rc = 0;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  for (int32_t i = 0; i < count; ++i) {
    unsigned char c = t[i];
    if (c == 0 || c == 26) {
      rc = ESERR_ENDCHAR;
      break;
    }
    if (c == '\r' || c == '\n') {
      bool pair = c == '\r' && i + 1 < count && t[i + 1] == '\n';
      // Kind 3 joins lines without putting a space between them: "ab" CR LF "cd" becomes "abcd". A
      // lone CR or LF is no pair and still becomes a CR LF.
      if (kind == 3 && pair) {
        // A single line end joins the lines; of two in a row the first stays a paragraph end.
        bool second = i + 3 < count && t[i + 2] == '\r' && t[i + 3] == '\n';
        if (second) {
          out += "\r\n";
          // With the loop's own step this passes the four characters of two line ends, which leave
          // one behind.
          i += 3;
        } else {
          ++i;
        }
        continue;
      }
      out += "\r\n";
      if (pair) ++i;
      continue;
    }
    // In kind 2 the character 0x8D before a line feed marks a break to be dropped; both characters
    // go and the lines join.
    if (c == 0x8D && kind == 2 && i + 1 < count && t[i + 1] == '\n') {
      ++i;
      continue;
    }
    // Other control characters are left out; the tab is kept.
    if (c < 32 && c != 9) continue;
    out += char(c);
  }
  *inserted = 0;
  if (!out.empty()) {
    int r2 = gsReplace(&s->text, 0, int32_t(out.size()), out.data());
    if (r2) return r2;
    *inserted = int32_t(out.size());
  }
  return rc;
}

}  // namespace rt

using namespace rt;

// Module -------------------------------------------------------------------------------------

int esStartup() {
  // Only the first call does any work. If it fails, the count returns to zero so that a later call
  // tries again.
  if (gStarted++) return 0;
  int rc = rt::ruStartup();
  if (rc) {
    gStarted = 0;
    return rc;
  }
  gDefaultFont = fonGetDefaultFont(FON_PRINTER);
  if (!gDefaultFont) gDefaultFont = fonGetDefaultFont(FON_SCREEN);
  // The module keeps this reference until esShutdown; stores take their own through
  // esDefaultFontRef.
  fonReUse(gDefaultFont);
  FontHeight h{};
  LONG height = fonGetHeight(gDefaultFont, FON_PRINTER, &h);
  gDefaultHeight = int16_t(height > 0 ? height : 240);
  return 0;
}

void esShutdown() {
  if (gStarted == 0 || --gStarted) return;
  fonRemove(gDefaultFont);
  gDefaultFont = 0;
  rt::ruShutdown();
}

// The caller receives a reference with the id and has to give it back.
FontId esDefaultFontRef() {
  fonReUse(gDefaultFont);
  return gDefaultFont;
}

void esSetPatternHooks(const RichTextPatternHooks* hooks) { gPattern = hooks ? *hooks : RichTextPatternHooks{}; }
void esSetBreakHooks(const RichTextBreakHooks* hooks) { gBreak = hooks ? *hooks : RichTextBreakHooks{}; }

// Store --------------------------------------------------------------------------------------

void esSetCallbacks(RichTextStore* s, const RichTextCallbacks* cb) {
  RichTextCallbacks t = cb ? *cb : RichTextCallbacks{};
  extern void esLayoutChangeHandler(RichTextStore*, int32_t, int32_t, int32_t, int32_t);
  // Set whatever the caller passed, so that the layout hears of changes in this store.
  t.change = esLayoutChangeHandler;
  if (!t.markDeleting) t.markDeleting = defMarkDeleting;
  if (!t.markInSelection) t.markInSelection = defMarkInSelection;
  if (!t.device) t.device = defDevice;
  if (!t.linesLaidOut) t.linesLaidOut = defLaidOut;
  if (!t.caretGeometry) t.caretGeometry = defCaret;
  if (!t.hitTest) t.hitTest = defHit;
  if (!t.measureObject) t.measureObject = defMeasure;
  s->table = t;
  // Points into the store's own record. A store copied byte for byte would still refer to the
  // table of the old one, and esCopyText therefore sets the callbacks anew.
  s->callbacks = &s->table;
}

int rt::device(RichTextStore* s) { return s->callbacks->device(s); }

// An empty store still has one colour, one font and one ruler run at 0, which code indexing by
// runIndexAt relies on. The list of marks starts empty. The font and ruler references obtained
// here belong to the store, and esFreeStore gives them back.
int esInitStore(RichTextStore* s, const RichTextCallbacks* cb) {
  std::memset(s, 0, sizeof *s);
  esSetCallbacks(s, cb);
  gsInit(&s->text, 0, 1);
  for (int k = 0; k < 4; ++k) {
    gsInit(&s->runs[k], 0, elementSize(k));
    s->runs[k].flags |= uint32_t(k);
  }
  std::vector<Run> one(1);
  one[0] = {0, 0, 0};
  int rc = setRuns(s, RL_COLOUR, one);
  one[0].value = esDefaultFontRef();
  if (!rc) rc = setRuns(s, RL_FONT, one);
  uint32_t ruler = 0;
  ruDefaultRuler(&ruler);
  one[0].value = ruler;
  if (!rc) rc = setRuns(s, RL_RULER, one);
  s->mode = 0x41;
  s->state = 0xF8;
  s->stopObject = -1;
  gsInit(&s->lineTable, 0, sizeof(LineRecord));
  std::vector<LineRecord> first(1);
  // The one line holds one place although the text is empty: line counts add up to the text length
  // plus one, as in esCopyText.
  first[0] = {LR_DIRTY, 1, defaultLineHeight()};
  if (!rc) rc = setLines(s, first);
  s->textHeight = defaultLineHeight();
  if (rc) esFreeStore(s);
  return rc;
}

// The font and ruler references are released while the run lists can still be read; after that the
// lists themselves go.
void esFreeStore(RichTextStore* s) {
  for (int k : {RL_FONT, RL_RULER})
    for (const Run& r : runsOf(s, k)) unrefRun(k, r.value);
  gsFree(&s->text);
  for (auto& l : s->runs) gsFree(&l);
  gsFree(&s->lineTable);
  extern void esDropImages(RichTextStore*);
  esDropImages(s);
}

// Copies text, runs and settings but no line layout: the copy gets records that need layout
// throughout. On an error the copy may be partly built, and the caller has to free it, as
// esCopyStore does.
int esCopyText(const RichTextStore* src, RichTextStore* d) {
  std::memset(d, 0, sizeof *d);
  esSetCallbacks(d, &src->table);
  int rc = gsCopy(&src->text, &d->text);
  for (int k = 0; k < 4 && !rc; ++k) {
    gsInit(&d->runs[k], 0, elementSize(k));
    d->runs[k].flags |= uint32_t(k);
    std::vector<Run> runs = runsOf(src, k);
    // setRuns takes no references, so the copy's own are taken here.
    for (const Run& r : runs) refRun(k, r.value);
    rc = setRuns(d, k, runs);
  }
  d->anchor = src->anchor;
  d->savedCaret = src->savedCaret;
  d->savedAnchor = src->savedAnchor;
  d->savedState = src->savedState;
  d->charLimit = src->charLimit;
  d->mode = src->mode;
  d->layoutWidth = src->layoutWidth;
  d->wrapWidth = src->wrapWidth;
  d->state = 0xF8;
  d->stopObject = -1;
  gsInit(&d->lineTable, 0, sizeof(LineRecord));
  // Records that need layout for the whole text, none holding more than 32768 characters.
  std::vector<LineRecord> first;
  int32_t left = d->text.count + 1;
  // A text of 70000 characters leaves 70001 places, split into 32768, 32768 and 4465.
  for (; left > 32768; left -= 32768) first.push_back({LR_DIRTY, 32768, 0});
  first.push_back({LR_DIRTY, uint16_t(left), defaultLineHeight()});
  if (!rc) rc = setLines(d, first);
  d->textHeight = defaultLineHeight();
  if (!rc) esInvalidateLayout(d);
  return rc;
}

int esCopyStore(const RichTextStore* src, RichTextStore* d) {
  int rc = esCopyText(src, d);
  // Replaces the records made for a fresh layout by the source's lines, so whether layout is
  // pending must come from the source as well.
  if (!rc) rc = setLines(d, lines(src));
  if (rc) {
    esFreeStore(d);
    return rc;
  }
  d->textHeight = src->textHeight;
  d->state = uint8_t((d->state & ~ES_LAYOUTPENDING) | (src->state & ES_LAYOUTPENDING));
  return 0;
}

int32_t esTextSize(const RichTextStore* s) { return s->text.count; }
int32_t esCaretPos(const RichTextStore* s) { return gsPos(&s->text); }
int32_t esAnchorPos(const RichTextStore* s) {
  // Without a selection the stored anchor may be left over from earlier, so the caret answers for
  // it.
  return (s->state & ES_SELECTING) ? decode(s, s->anchor) : gsPos(&s->text);
}
// The inverse of decode. With 10 characters and the caret at 4, position 4 stays 4, 5 becomes -6
// and 10 becomes -1. A position at the caret counts as before the gap and so does not move when
// text is inserted there.
int32_t esEncodePos(const RichTextStore* s, int32_t p) { return p <= gsPos(&s->text) ? p : p - (s->text.count + 1); }
int32_t esDecodePos(const RichTextStore* s, int32_t stored) { return decode(s, stored); }

int32_t esGetText(const RichTextStore* s, int32_t position, char* buffer, int32_t count) {
  return gsRead(&s->text, position, buffer, count);
}

int esHasLineBreak(const RichTextStore* s) {
  for (int32_t p = 0; p < s->text.count;) {
    GsSpan sp = gsSpanAt(&s->text, p);
    if (std::memchr(sp.data, '\r', sp.size)) return 1;
    p += sp.size;
  }
  return 0;
}

// Caret and selection ------------------------------------------------------------------------

void esSetSelecting(RichTextStore* s, int on) {
  bool is = s->state & ES_SELECTING;
  // Does nothing if the state already fits. Extending a selection over several moves therefore
  // keeps the anchor set by the first.
  if (bool(on) == is) return;
  if (on) {
    s->anchor = gsPos(&s->text);
    s->state |= ES_SELECTING | ES_SELSTART;
  } else {
    s->state &= ~ES_SELECTING;
    s->state |= ES_ATTRCHANGED | ES_RULERCHANGED;
  }
}

void esMoveCaretBy(RichTextStore* s, int extend, int32_t count) {
  // Must come before the move: when a selection begins, the anchor is taken from the caret's old
  // place.
  esSetSelecting(s, extend);
  int32_t caret = gsPos(&s->text);
  int32_t target = std::clamp(caret + count, int32_t(0), s->text.count);
  // The caret never rests between CR and LF.
  if (target > 0 && target < s->text.count && charAt(s, target - 1) == '\r' && charAt(s, target) == '\n') ++target;
  caretMoved(s, target);
}

void esMoveCaretTo(RichTextStore* s, int extend, int32_t position) {
  esMoveCaretBy(s, extend, position - gsPos(&s->text));
}

// Returns a signed distance and moves nothing. Even units below 10 go back and odd ones forward;
// 10 and 11 stay within the word at the position, leading to its start and its end.
int32_t esUnitDistance(const RichTextStore* s, int32_t p, int unit) {
  int32_t len = s->text.count;
  int32_t q = p;
  auto isWord = [&](int32_t at) { return wordChar(charAt(s, at)); };
  switch (unit) {
    case 0:
      if (q > 0) --q;
      if (q > 0 && charAt(s, q) == '\n' && charAt(s, q - 1) == '\r') --q;
      break;
    case 1:
      // May land between CR and LF; esMoveCaretBy then moves on past the LF. In "a" CR LF "b", a
      // step from 1 ends at 3.
      if (q < len) ++q;
      break;
    case 2: q = 0; break;
    case 3: q = len; break;
    case 4:
      while (q > 0 && charAt(s, q - 1) != '\n') --q;
      break;
    case 5:
      // At the start of a paragraph the answer is 0, even if the paragraph has text. esSelect
      // allows for this by stepping one character in first.
      if (q == 0 || charAt(s, q - 1) == '\n') break;
      while (q < len && charAt(s, q) != '\n') ++q;
      if (q < len) ++q;
      break;
    // Units 6 and 8 differ in where they stop: from position 5 in "one two", unit 6 goes to 4, the
    // start of the word, and unit 8 to 3, the end of the word before. Units 7 and 9 likewise reach
    // the start of the next word and the end of a word.
    case 6:
      while (q > 0 && !isWord(q - 1)) --q;
      while (q > 0 && isWord(q - 1)) --q;
      break;
    case 7:
      while (q < len && isWord(q)) ++q;
      while (q < len && !isWord(q)) ++q;
      break;
    case 8:
      while (q > 0 && isWord(q - 1)) --q;
      while (q > 0 && !isWord(q - 1)) --q;
      break;
    case 9:
      while (q < len && !isWord(q)) ++q;
      while (q < len && isWord(q)) ++q;
      break;
    case 10:
      while (q > 0 && isWord(q - 1)) --q;
      break;
    case 11:
      while (q < len && isWord(q)) ++q;
      break;
  }
  return q - p;
}

void esMoveCaretUnit(RichTextStore* s, int extend, int unit) {
  esMoveCaretBy(s, extend, esUnitDistance(s, gsPos(&s->text), unit));
  s->state |= 0x88;
}

void esSetAnchorRel(RichTextStore* s, int32_t count) {
  int32_t a = std::clamp(gsPos(&s->text) + count, int32_t(0), s->text.count);
  s->anchor = esEncodePos(s, a);
  s->state |= 0xF9;
}
void esSetAnchorAbs(RichTextStore* s, int32_t position) {
  s->anchor = esEncodePos(s, std::clamp(position, int32_t(0), s->text.count));
  s->state |= 0xF9;
}
// Selecting with the anchor at the caret counts as no selection.
int esHasSelection(const RichTextStore* s) {
  return (s->state & ES_SELECTING) && decode(s, s->anchor) != gsPos(&s->text);
}
int32_t esSelectionLength(const RichTextStore* s) {
  if (!(s->state & ES_SELECTING)) return 0;
  int32_t d = decode(s, s->anchor) - gsPos(&s->text);
  return d < 0 ? -d : d;
}
// There is one saved selection per store, so a nested save overwrites the outer one. caretMoved
// encodes the saved positions again, which keeps them right while the caret wanders.
void esSaveSelection(RichTextStore* s) {
  s->savedCaret = gsPos(&s->text);
  s->savedAnchor = (s->state & ES_SELECTING) ? s->anchor : s->savedCaret;
  s->savedState = s->state;
}
void esRestoreSelection(RichTextStore* s) {
  int32_t sa = decode(s, s->savedAnchor);
  if (s->text.count) caretMoved(s, decode(s, s->savedCaret));
  s->state |= ES_SELECTING;
  s->anchor = esEncodePos(s, sa);
  // The state flags return to their saved values, including whether a selection was on. The bit
  // 0x04 is excepted and keeps its present value.
  s->state = uint8_t((s->savedState & ~0x04) | (s->state & 0x04));
}

static void swapEnds(RichTextStore* s) {
  int32_t a = esAnchorPos(s);
  int32_t c = gsPos(&s->text);
  caretMoved(s, a);
  s->anchor = esEncodePos(s, c);
}

// Code 0 selects the whole text, 1 widens the selection to whole paragraphs and 2 to whole words,
// 6 swaps caret and anchor, and 7 ends the selection. Codes 3 to 5 go to esSelectLines.
int esSelect(RichTextStore* s, int code) {
  if (code >= 3 && code <= 5) {
    extern int esSelectLines(RichTextStore*, int);
    return esSelectLines(s, code);
  }
  if (s->text.count == 0) return 0;
  s->state |= 0x98;
  esSetSelecting(s, 1);
  int32_t caret = gsPos(&s->text), anchor = decode(s, s->anchor);
  switch (code) {
    case 0:
      caretMoved(s, 0);
      s->anchor = esEncodePos(s, s->text.count);
      break;
    case 1:
    case 2: {
      // With nothing selected, one character is taken in first, so that the search for the
      // paragraph's end starts inside the paragraph and not at its start.
      if (code == 1 && caret == anchor && caret < s->text.count) {
        caretMoved(s, caret + 1);
        caret = gsPos(&s->text);
      }
      // Remembers the direction, so that the caret stays at the same end of the widened selection.
      bool anchorFirst = anchor <= caret;
      int32_t lo = anchorFirst ? anchor : caret, hi = anchorFirst ? caret : anchor;
      int32_t nlo = lo + esUnitDistance(s, lo, code == 1 ? 4 : 10);
      int32_t nhi = hi;
      if (code == 1) {
        // An end just behind a line end stays where it is. In "ab" CR LF "cd", selection 0 to 4 is
        // kept and does not take in the next paragraph, while 0 to 2 grows to 0 to 4.
        if (!(hi > 0 && charAt(s, hi - 1) == '\n' && hi > lo)) nhi = hi + esUnitDistance(s, hi, 5);
        if (nhi == hi && hi < s->text.count && charAt(s, hi - 1) != '\n') {
          while (nhi < s->text.count && charAt(s, nhi) != '\n') ++nhi;
          if (nhi < s->text.count) ++nhi;
        }
      } else {
        nhi = hi + esUnitDistance(s, hi, 11);
      }
      if (anchorFirst) {
        caretMoved(s, nhi);
        s->anchor = esEncodePos(s, nlo);
      } else {
        caretMoved(s, nlo);
        s->anchor = esEncodePos(s, nhi);
      }
      break;
    }
    case 6: swapEnds(s); break;
    case 7: esSetSelecting(s, 0); break;
    default: break;
  }
  return 0;
}

// Editing ------------------------------------------------------------------------------------

// Sorts out a computed run list (later of equal starts wins, equal neighbours merge, a run at
// 0) and makes it the store's, moving the catalogue references from the old runs to the new.
int rt::replaceRuns(RichTextStore* s, int k, std::vector<Run> runs) {
  // The sort must be stable: among runs with equal starts the one pushed last wins, and callers
  // build their lists in that order.
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
  std::vector<Run> out;
  for (const Run& r : runs) {
    if (r.start > s->text.count) continue;
    if (!out.empty() && out.back().start == r.start) {
      out.back() = r;
      // The winner may now equal the run before it: 0:A, 4:B, 4:A comes down to 0:A.
      if (out.size() >= 2 && out[out.size() - 2].value == out.back().value) out.pop_back();
      continue;
    }
    if (!out.empty() && out.back().value == r.value) continue;
    out.push_back(r);
  }
  std::vector<Run> old = runsOf(s, k);
  // If nothing is left, the old first value carries on, so the list does not become empty.
  if (out.empty()) out.push_back({0, old.empty() ? 0 : old.front().value, 0});
  out.front().start = 0;
  // The new references are taken before the old ones go, so a value found in both lists is held
  // throughout.
  for (const Run& r : out) refRun(k, r.value);
  int rc = setRuns(s, k, out);
  if (rc) {
    for (const Run& r : out) unrefRun(k, r.value);
    return rc;
  }
  for (const Run& r : old) unrefRun(k, r.value);
  return 0;
}

// After characters were deleted after the gap at p: the runs that started inside the removed
// range go, and the one in effect at its end continues from p.
static void dropRuns(RichTextStore* s, int32_t p) {
  // Runs behind the gap are stored from the end, so one that started inside the removed range now
  // decodes to a place before p. With 10 characters and 3 to 6 deleted, a run at 5 was stored as
  // -6 and now reads -6 + 7 = 1, below 3, while one at 7 reads 3. Runs before the list's gap are
  // unaffected.
  for (int k : {RL_COLOUR, RL_FONT, RL_RULER}) {
    int gap = gsPos(&s->runs[k]) / elementSize(k);
    // No run started inside the removed range: the stored starts already follow the text.
    if (gap >= esRunCount(s, k) || readRun(s, k, gap).start >= p) continue;
    std::vector<Run> runs = runsOf(s, k);
    std::vector<Run> out(runs.begin(), runs.begin() + std::min<size_t>(gap, runs.size()));
    bool inside = false;
    Run last{};
    std::vector<Run> later;
    for (size_t i = gap; i < runs.size(); ++i) {
      if (runs[i].start < p) {
        inside = true;
        last = runs[i];
      } else {
        later.push_back(runs[i]);
      }
    }
    // The last run that started in the removed range governs the text now at p, unless another run
    // begins right there.
    if (inside && (later.empty() || later.front().start != p)) later.insert(later.begin(), {p, last.value, 0});
    for (const Run& r : later) out.push_back(r);
    replaceRuns(s, k, out);
  }
  int markGap = gsPos(&s->runs[RL_MARK]) / elementSize(RL_MARK);
  if (markGap >= esRunCount(s, RL_MARK) || readRun(s, RL_MARK, markGap).start >= p) return;
  std::vector<Run> marks = runsOf(s, RL_MARK);
  if (!marks.empty()) {
    int gap = markGap;
    std::vector<Run> out;
    for (size_t i = 0; i < marks.size(); ++i) {
      if (int(i) >= gap && marks[i].start < p) {
        // The 0 tells the owner that the mark is gone, and the result is ignored. marksInRange
        // asks beforehand with 1.
        s->callbacks->markDeleting(s, int(marks[i].value), 0);
        continue;
      }
      out.push_back(marks[i]);
    }
    // The marks left are numbered again without holes in the order of their old ids: after mark 1
    // of 0, 1, 2 goes, mark 2 becomes 1.
    std::vector<Run> byId = out;
    std::sort(byId.begin(), byId.end(), [](const Run& a, const Run& b) { return a.value < b.value; });
    for (Run& r : out)
      for (size_t j = 0; j < byId.size(); ++j)
        if (byId[j].value == r.value && byId[j].start == r.start) r.value = uint32_t(j);
    setRuns(s, RL_MARK, out);
  }
}

// Asks the owner about the marks in the range before anything is deleted. A nonzero answer
// refuses, and the callers return it with the text unchanged.
static int marksInRange(RichTextStore* s, int32_t p, int32_t n) {
  for (const Run& r : runsOf(s, RL_MARK))
    if (r.start >= p && r.start < p + n) {
      int rc = s->callbacks->markDeleting(s, int(r.value), 1);
      if (rc) return rc;
    }
  return 0;
}

static bool isMarkAt(RichTextStore* s, int32_t p) {
  for (const Run& r : runsOf(s, RL_MARK))
    if (r.start == p) return true;
  return false;
}

int esTypeChar(RichTextStore* s, int selecting, int ch) {
  int32_t caret = gsPos(&s->text);
  int32_t replaced = 0;
  if (s->mode & ES_MODE_OVERTYPE) {
    char c = charAt(s, caret);
    // Overtyping spares line ends and the asterisk that carries a mark; before these the character
    // is inserted instead.
    if (caret < s->text.count && c != '\r' && c != '\n' && !(c == '*' && isMarkAt(s, caret))) replaced = 1;
  }
  esSetSelecting(s, selecting);
  // CR alone brings in the whole CR LF pair, so a separate LF adds nothing.
  if (ch == '\n') return 0;
  const char* ins = ch == '\r' ? "\r\n" : nullptr;
  char one = char(ch);
  int32_t n = ins ? 2 : 1;
  // A limit of zero means no limit. An overtyped character makes room for the new one, so
  // overtyping still works in a full text.
  if (s->charLimit && s->charLimit < s->text.count + n - replaced) return ESERR_CHARLIMIT;
  int32_t ws = wordStartDistance(s, caret);
  int rc = gsReplace(&s->text, replaced, n, ins ? ins : &one);
  if (rc) return rc;
  // An overtyped character's runs end where it stood; the new one takes the runs before it.
  s->state |= 0x88;
  changeNotice(s, caret, replaced, n, ws);
  return 0;
}

int esDeleteChar(RichTextStore* s, int selecting, int forward) {
  esSetSelecting(s, selecting);
  int32_t caret = gsPos(&s->text);
  int32_t n;
  if (forward) {
    if (caret >= s->text.count) return 0;
    // A CR LF pair is deleted as one, here and backwards.
    n = (charAt(s, caret) == '\r' && charAt(s, caret + 1) == '\n') ? 2 : 1;
  } else {
    if (caret == 0) return 0;
    n = (charAt(s, caret - 1) == '\n' && caret >= 2 && charAt(s, caret - 2) == '\r') ? 2 : 1;
    // gsReplace removes text behind the gap, so deleting backwards first moves the caret in front
    // of the characters.
    caretMoved(s, caret - n);
    caret -= n;
  }
  int rc = marksInRange(s, caret, n);
  if (rc) return rc;
  int32_t ws = wordStartDistance(s, caret);
  rc = gsReplace(&s->text, n, 0, nullptr);
  if (rc) return rc;
  dropRuns(s, caret);
  s->state |= 0x88;
  changeNotice(s, caret, n, 0, ws);
  return 0;
}

// Replaces the selection, if any, by the given text and leaves the new text selected. Raw text
// goes in as it is; otherwise insertConverted puts line ends in order. A failure restores text,
// runs and the direction of the selection.
int esInsertText(RichTextStore* s, const char* chars, int32_t count, int raw) {
  bool had = esHasSelection(s);
  bool swapped = false;
  // The deletion works forward from the caret, so the caret is brought to the lower end. The error
  // returns swap the ends back.
  if (had && decode(s, s->anchor) < gsPos(&s->text)) {
    swapEnds(s);
    swapped = true;
  }
  int32_t sel = had ? esSelectionLength(s) : 0;
  if (!had) esSetSelecting(s, 1);
  if (s->charLimit && s->text.count + count - sel > s->charLimit) {
    if (swapped) swapEnds(s);
    return ESERR_LIMIT;
  }
  int32_t caret = gsPos(&s->text);
  if (sel) {
    int rc = marksInRange(s, caret, sel);
    if (rc) {
      if (swapped) swapEnds(s);
      return rc;
    }
  }
  // gsRevert undoes only the text, so the runs are kept here as absolute positions to be put back
  // by hand.
  std::vector<Run> saved[4];
  for (int k = 0; k < 4; ++k) saved[k] = runsOf(s, k);
  gsCheckpoint(&s->text);
  int32_t ws = wordStartDistance(s, caret);
  int rc = 0;
  int32_t inserted = 0;
  if (sel) {
    rc = gsReplace(&s->text, sel, 0, nullptr);
    if (!rc) dropRuns(s, caret);
  }
  if (!rc && count > 0) {
    if (raw) {
      rc = gsReplace(&s->text, 0, count, chars);
      if (!rc) inserted = count;
    } else {
      rc = insertConverted(s, chars, count, 0, &inserted);
    }
  }
  // ESERR_ENDCHAR means that the text up to the end character went in, so nothing is undone and
  // the code is passed on at the end.
  if (rc && rc != ESERR_ENDCHAR) {
    gsRevert(&s->text);
    gsCheckpoint(&s->text);
    for (int k = 0; k < 4; ++k) {
      // Marks go back through setRuns because replaceRuns would merge neighbours with equal
      // values, and marks hold no references to move.
      if (k == RL_MARK)
        setRuns(s, k, saved[k]);
      else
        replaceRuns(s, k, saved[k]);
    }
    if (swapped) swapEnds(s);
    return rc;
  }
  // esSetSelecting ignores a state already set, so switching off and on makes sure that the change
  // flags are raised.
  esSetSelecting(s, 0);
  esSetSelecting(s, 1);
  s->anchor = esEncodePos(s, caret);
  s->state |= 0x88;
  // One notice covers the removal and the insertion together.
  changeNotice(s, caret, sel, inserted, ws);
  return rc;
}

int esDeleteSelection(RichTextStore* s) {
  if (!esHasSelection(s)) return 0;
  int rc = esInsertText(s, "", 0, 1);
  if (!rc) esSetSelecting(s, 0);  // a refused deletion keeps the selection too
  return rc;
}

// The ruler runs of another store's text for an insert at p: paragraphs joined with the
// current one take its ruler.
static std::vector<Run> insertedRulers(RichTextStore* s, RichTextStore* o, int32_t p, uint32_t cur) {
  int32_t m = o->text.count;
  std::vector<Run> own = runsOf(o, RL_RULER);
  std::string t(m, '\0');
  gsRead(&o->text, 0, t.data(), m);
  bool atParaStart = p == 0 || charAt(s, p - 1) == '\n';
  int32_t firstEnd = 0, lastStart = m;
  // Inserted in the middle of a paragraph, the text up to the first line end belongs to that
  // paragraph. For "ab" CR LF "cd" CR LF "ef", firstEnd is 4 and lastStart 8: the current ruler
  // covers 0 to 3 and 8 on, the other store's rulers 4 to 7.
  if (!atParaStart) {
    size_t cr = t.find('\r');
    if (cr == std::string::npos) return {{0, cur, 0}};
    size_t lf = t.find('\n', cr);
    firstEnd = lf == std::string::npos ? m : int32_t(lf + 1);
  }
  size_t lf = t.rfind('\n');
  // Without a line end there is no paragraph of its own, and the current ruler covers the insert.
  if (lf == std::string::npos) return {{0, cur, 0}};
  lastStart = int32_t(lf + 1);
  std::vector<Run> out{{0, cur, 0}};
  for (const Run& r : own) {
    // The ruler in effect at firstEnd and each later start up to the last paragraph.
    int32_t st = std::max(r.start, firstEnd);
    if (st >= lastStart) continue;
    // Runs that start before firstEnd all land on it; replaceRuns keeps the last of them, which is
    // the one in effect there.
    out.push_back({st, r.value, 0});
  }
  out.push_back({lastStart, cur, 0});
  return out;
}

static int insertOther(RichTextStore* s, RichTextStore* o, bool withRuns) {
  int32_t m = o->text.count;
  if (s->charLimit && s->charLimit < s->text.count + m - esSelectionLength(s)) return ESERR_CHARLIMIT;
  if (esHasSelection(s)) {
    int rc = esDeleteSelection(s);
    if (rc) return rc;
  }
  int32_t p = gsPos(&s->text);
  std::vector<Run> before[4];
  // Taken after the selection is gone, so a failure below returns to the text without it.
  for (int k = 0; k < 4; ++k) before[k] = runsOf(s, k);
  uint32_t curRuler = before[RL_RULER][runIndexAt(before[RL_RULER], p)].value;
  std::vector<Run> rulers = insertedRulers(s, o, p, curRuler);
  esSetSelecting(s, 0);
  esSetSelecting(s, 1);
  gsCheckpoint(&s->text);
  int rc = gsAppendFrom(&s->text, &o->text, 0);
  if (rc) return rc;
  // Each list is put together anew: runs before p, the inserted ones moved by p, the value at p
  // resumed behind the insert, and later runs moved by m. With p = 5 and m = 3 the old value
  // resumes at 8 and a run at 9 moves to 12.
  for (int k : {RL_COLOUR, RL_FONT, RL_RULER}) {
    std::vector<Run> nl;
    uint32_t atP = before[k][runIndexAt(before[k], p)].value;
    for (const Run& r : before[k])
      if (r.start < p) nl.push_back(r);
    std::vector<Run> ins;
    if (k == RL_RULER)
      ins = withRuns ? rulers : std::vector<Run>{{0, atP, 0}};
    else if (withRuns)
      ins = runsOf(o, k);
    for (const Run& r : ins) nl.push_back({r.start + p, r.value, 0});
    // The ruler is resumed even at the very end of the text, because esRulerAt is asked for the
    // caret's own position, which can be the end.
    if (p + m < s->text.count || k == RL_RULER) nl.push_back({p + m, atP, 0});
    for (const Run& r : before[k])
      if (r.start > p) nl.push_back({r.start + m, r.value, 0});
    rc = replaceRuns(s, k, nl);
    if (rc) break;
  }
  if (!rc && withRuns && esRunCount(o, RL_MARK)) {
    // The other store's marks come along at their places, with their ids as they were there
    // (the owner renumbers them, esRenumberMarks).
    std::vector<Run> marks;
    // A mark exactly at p goes behind the inserted text, as beforeGap would have it.
    for (const Run& r : before[RL_MARK]) marks.push_back({r.start < p ? r.start : r.start + m, r.value, r.value2});
    for (const Run& r : runsOf(o, RL_MARK)) marks.push_back({r.start + p, r.value, r.value2});
    std::stable_sort(marks.begin(), marks.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
    rc = setRuns(s, RL_MARK, marks);
  }
  if (rc) {
    gsRevert(&s->text);
    gsCheckpoint(&s->text);
    for (int k : {RL_COLOUR, RL_FONT, RL_RULER}) replaceRuns(s, k, before[k]);
    return rc;
  }
  for (int k = 0; k < 4; ++k) followCaret(s, k);
  // Leaves the inserted text selected, with the anchor at its start.
  s->anchor = esEncodePos(s, p);
  s->state |= 0x88;
  changeNotice(s, p, 0, m, 0);
  return 0;
}

int esInsertStore(RichTextStore* s, RichTextStore* other) { return insertOther(s, other, true); }
int esInsertPlain(RichTextStore* s, RichTextStore* other) { return insertOther(s, other, false); }

// A mark is an asterisk in the text plus a run with its id and value. Flag 2 removes the mark,
// handing its value back through *value; otherwise one is inserted at the caret, and flag 1 first
// raises ids from id upwards by one to make room.
int esSetMark(RichTextStore* s, int id, int flags, int32_t* value) {
  if (flags & 2) {
    int32_t at = esMarkPosition(s, id);
    if (at == 0x7FFFFFFF) return ESERR_INTERNAL;
    for (const Run& r : runsOf(s, RL_MARK))
      if (int(r.value) == id) *value = int32_t(r.value2);
    esSetSelecting(s, 0);
    caretMoved(s, at);
    int rc = gsReplace(&s->text, 1, 0, nullptr);
    if (rc) return rc;
    // Drops the mark's run along with its character, and closes up the ids of the others.
    dropRuns(s, at);
    changeNotice(s, at, 1, 0, 0);
    return 0;
  }
  std::vector<Run> marks = runsOf(s, RL_MARK);
  uint8_t mode = s->mode;
  // Without this the asterisk would overtype the character at the caret.
  s->mode &= ~ES_MODE_OVERTYPE;
  int32_t at = gsPos(&s->text);
  int rc = esTypeChar(s, 0, '*');
  s->mode = mode;
  if (rc) return rc;
  // Read again after typing, since marks from the caret on have moved by one.
  marks = runsOf(s, RL_MARK);
  if (flags & 1)
    for (Run& r : marks)
      if (int(r.value) >= id) ++r.value;
  marks.push_back({at, uint32_t(id), uint32_t(*value)});
  std::stable_sort(marks.begin(), marks.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
  rc = setRuns(s, RL_MARK, marks);
  if (rc) {
    // Takes the asterisk out again, so that none stays behind without its run.
    esDeleteChar(s, 0, 0);
    return rc;
  }
  return 0;
}

void esSetMarkValue(RichTextStore* s, int id, uint32_t value) {
  std::vector<Run> marks = runsOf(s, RL_MARK);
  for (Run& r : marks)
    if (int(r.value) == id) {
      r.value2 = value;
      if (setRuns(s, RL_MARK, marks)) return;
      // Its one character laid out again.
      changeNotice(s, r.start, 1, 1, 0);
      return;
    }
}

// The table is indexed by the old id: with {2, 0, 1}, mark 0 becomes 2. Ids beyond the table are
// kept.
void esRenumberMarks(RichTextStore* s, const int32_t* table, int32_t entries) {
  std::vector<Run> marks = runsOf(s, RL_MARK);
  for (Run& r : marks)
    if (int32_t(r.value) < entries) r.value = uint16_t(table[r.value]);
  setRuns(s, RL_MARK, marks);
}

// With a selection it deletes nothing: unless keep is set, it widens the selection to whole
// paragraphs and reports their marks. Without one it may remove a space between two spaces or the
// whole paragraph, depending on the store's mode.
int esSqueeze(RichTextStore* s, int keep) {
  if (esHasSelection(s)) {
    if (keep) return 0;
    esSelect(s, 1);
    int32_t lo = std::min(esAnchorPos(s), esCaretPos(s)), hi = std::max(esAnchorPos(s), esCaretPos(s));
    for (const Run& r : runsOf(s, RL_MARK))
      if (r.start >= lo && r.start < hi) s->callbacks->markInSelection(s, int(r.value));
    return 0;
  }
  int32_t caret = esCaretPos(s);
  if ((s->mode & ES_MODE_FIELDSQUEEZE) && caret > 0 && charAt(s, caret - 1) == ' ' && charAt(s, caret) == ' ') {
    esSetSelecting(s, 1);
    esMoveCaretBy(s, 1, 1);
  }
  if ((s->mode & ES_MODE_LINESQUEEZE) && !keep) {
    esSaveSelection(s);
    esSetSelecting(s, 1);
    esSelect(s, 1);
    if (!esHasSelection(s)) {
      // At the end of the text after a line end there is no paragraph to select; reaching back two
      // characters takes the CR LF before it.
      esSetAnchorRel(s, -2);
      if (!esHasSelection(s)) {
        esRestoreSelection(s);
        return 0;
      }
    }
    int32_t lo = std::min(esAnchorPos(s), esCaretPos(s)), hi = std::max(esAnchorPos(s), esCaretPos(s));
    for (const Run& r : runsOf(s, RL_MARK))
      if (r.start >= lo && r.start < hi) {
        // A mark in the paragraph keeps it from being deleted: the earlier selection returns, and
        // the deletion below applies to that alone.
        esRestoreSelection(s);
        break;
      }
  }
  return esDeleteSelection(s);
}

// Answers 0x7FFFFFFF for an unknown id, which esSetMark tests for.
int32_t esMarkPosition(const RichTextStore* s, int id) {
  for (const Run& r : runsOf(s, RL_MARK))
    if (int(r.value) == id) return r.start;
  return 0x7FFFFFFF;
}

// Attributes ---------------------------------------------------------------------------------

// The index of the last run that starts at or before a position (-1 when none does), by a
// binary search over the list.
static int lastRunAt(const RichTextStore* s, int kind, int32_t p) {
  int lo = 0, hi = s->runs[kind].count / elementSize(kind) - 1, found = -1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (readRun(s, kind, mid).start <= p) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

// The value of the run in effect at a position.
static uint32_t valueAt(const RichTextStore* s, int kind, int32_t p, uint32_t none) {
  if (s->runs[kind].count == 0) return none;
  return readRun(s, kind, std::max(0, lastRunAt(s, kind, p))).value;
}

// Gives the stretch around p with an unchanged value, from *start up to but not including *end.
// INT_MIN and INT_MAX mean that no run bounds that side: with runs at 0 and 5, position 7 gives 5
// and INT_MAX.
void rt::runAround(const RichTextStore* s, int kind, int32_t p, int32_t* start, int32_t* end, uint32_t* value,
                   uint32_t* value2) {
  int n = s->runs[kind].count / elementSize(kind);
  int found = lastRunAt(s, kind, p);
  if (found < 0) {
    *start = INT_MIN;
    *end = n ? readRun(s, kind, 0).start : INT_MAX;
    *value = *value2 = 0;
    return;
  }
  Run r = readRun(s, kind, found);
  *start = r.start;
  *value = r.value;
  *value2 = r.value2;
  *end = found + 1 < n ? readRun(s, kind, found + 1).start : INT_MAX;
}

COLORREF esColourAt(const RichTextStore* s, int32_t p) { return valueAt(s, RL_COLOUR, p, 0); }
FontId esFontAt(const RichTextStore* s, int32_t p) { return FontId(valueAt(s, RL_FONT, p, defaultFont())); }
uint32_t esRulerAt(const RichTextStore* s, int32_t p) { return valueAt(s, RL_RULER, p, 0); }
int esRunCount(const RichTextStore* s, int kind) { return s->runs[kind].count / elementSize(kind); }

static void selectionBounds(const RichTextStore* s, int32_t* lo, int32_t* hi) {
  int32_t c = gsPos(&s->text), a = esAnchorPos(s);
  *lo = std::min(a, c);
  *hi = std::max(a, c);
}

static int applyRange(RichTextStore* s, int k, int32_t lo, int32_t hi, uint32_t value, bool merge) {
  std::vector<Run> runs = runsOf(s, k);
  int32_t len = s->text.count;
  // An empty range changes nothing, except in an empty text, where the run at 0 takes the value
  // for what will be typed.
  if (hi <= lo && len > 0) return 0;
  // The value to go back to at hi, noted before the runs are changed. Applying C to 2 to 8 over
  // 0:A, 6:B gives 0:A, 2:C, 6:C, 8:B, and replaceRuns merges the two Cs.
  uint32_t atHi = runs[runIndexAt(runs, hi)].value;
  std::vector<Run> out;
  for (const Run& r : runs)
    if (r.start < lo) out.push_back(r);
  auto applied = [&](uint32_t old) -> uint32_t {
    if (!merge) return value;
    if (k == RL_FONT) {
      FontId f = FontId(old);
      fonApply(&f, FontId(value));
      return f;
    }
    if (k == RL_RULER) {
      uint32_t h = old;
      // ruApply gives back references on the halves it replaces, so it needs one of its own to
      // work on and not the run's.
      ruReUse(h);
      ruApply(&h, value);
      return h;
    }
    return value;
  };
  // The run covering lo takes part even though it may start earlier; its piece is clipped to begin
  // at lo.
  int first = runIndexAt(runs, lo);
  for (int i = first; i < int(runs.size()) && (runs[i].start < hi || i == first); ++i)
    out.push_back({std::max(runs[i].start, lo), applied(runs[i].value), 0});
  if (hi < len) out.push_back({hi, atHi, 0});
  for (const Run& r : runs)
    if (r.start > hi) out.push_back(r);
  return replaceRuns(s, k, out);
}

// Reports equal numbers removed and inserted: the text is the same, but the range has to be laid
// out again.
static void notifyRange(RichTextStore* s, int32_t lo, int32_t hi) {
  changeNotice(s, lo, hi - lo, hi - lo, wordStartDistance(s, lo));
}

int esSetColour(RichTextStore* s, COLORREF colour) {
  int32_t lo, hi;
  selectionBounds(s, &lo, &hi);
  int rc = applyRange(s, RL_COLOUR, lo, hi, colour, false);
  if (!rc) notifyRange(s, lo, hi);
  return rc;
}

int esSetFont(RichTextStore* s, FontId font, int merge) {
  if (font == 0) return ESERR_INTERNAL;
  int32_t lo, hi;
  selectionBounds(s, &lo, &hi);
  int rc = applyRange(s, RL_FONT, lo, hi, font, merge != 0);
  if (!rc) notifyRange(s, lo, hi);
  return rc;
}

int esSetRuler(RichTextStore* s, uint32_t handle, int merge) {
  esSetSelecting(s, 1);
  esSaveSelection(s);
  // A ruler belongs to whole paragraphs, so the selection is widened for the change and restored
  // at the end.
  esSelect(s, 1);
  int32_t lo, hi;
  selectionBounds(s, &lo, &hi);
  if (hi == lo) hi = lo;
  int rc = applyRange(s, RL_RULER, lo, hi > lo ? hi : lo + (s->text.count == 0 ? 0 : 0), handle, merge != 0);
  // In an empty text the single run is set directly. The new reference is taken before the old
  // ones are released, in case both are the same ruler.
  if (s->text.count == 0) {
    std::vector<Run> one{{0, handle, 0}};
    ruReUse(handle);
    for (const Run& r : runsOf(s, RL_RULER)) unrefRun(RL_RULER, r.value);
    rc = setRuns(s, RL_RULER, one);
  }
  if (!rc) notifyRange(s, lo, hi);
  esRestoreSelection(s);
  return rc;
}

// Takes the character before the caret, whose colour text typed there would get.
int esGetColor(RichTextStore* s, COLORREF* colour) {
  int32_t c = gsPos(&s->text);
  *colour = esColourAt(s, c > 0 ? c - 1 : 0);
  return 0;
}

int esGetFont(RichTextStore* s, FontId* font, int merge) {
  *font = 0;
  int32_t c = gsPos(&s->text);
  if (!merge || !esHasSelection(s)) {
    *font = esFontAt(s, c > 0 ? c - 1 : 0);
    return 0;
  }
  int32_t lo, hi;
  selectionBounds(s, &lo, &hi);
  std::vector<Run> runs = runsOf(s, RL_FONT);
  FontId m = 0;
  // The second test lets in the run that covers lo; later runs must start before hi.
  for (int i = runIndexAt(runs, lo); i < int(runs.size()) && (runs[i].start < hi || runs[i].start <= lo); ++i) {
    int rc = fonMerge(&m, FontId(runs[i].value));
    if (rc) return rc;
  }
  *font = m;
  return 0;
}

// With merge, the handle is gathered by ruCommon over the paragraphs touched and carries a
// reference. Without it, the run's handle is returned and no reference is added.
int esGetRuler(RichTextStore* s, uint32_t* handle, int merge) {
  if (!merge) {
    *handle = esRulerAt(s, gsPos(&s->text));
    return 0;
  }
  esSaveSelection(s);
  esSetSelecting(s, 1);
  esSelect(s, 1);
  int32_t lo, hi;
  selectionBounds(s, &lo, &hi);
  std::vector<Run> runs = runsOf(s, RL_RULER);
  uint32_t h = 0;
  int rc = 0;
  for (int i = runIndexAt(runs, lo); i < int(runs.size()) && !rc && (runs[i].start < hi || runs[i].start <= lo); ++i)
    rc = ruCommon(&h, runs[i].value);
  esRestoreSelection(s);
  *handle = h;
  return rc;
}

// *length holds the room in the buffer on entry and the characters copied on return. No
// terminating zero is added.
int esExtractText(RichTextStore* s, char* buffer, int32_t* length) {
  if (!esHasSelection(s)) {
    *length = 0;
    return 0;
  }
  int32_t lo, hi;
  selectionBounds(s, &lo, &hi);
  int32_t n = std::min(*length, hi - lo);
  n = gsRead(&s->text, lo, buffer, n);
  *length = n;
  return n;
}

// Colour runs are not looked at: text in several colours can still be simple.
int esIsSimpleText(RichTextStore* s) {
  if (esRunCount(s, RL_FONT) != 1 || esRunCount(s, RL_RULER) != 1 || esRunCount(s, RL_MARK) != 0) return 0;
  for (int32_t p = 0; p < s->text.count;) {
    GsSpan sp = gsSpanAt(&s->text, p);
    if (std::memchr(sp.data, '\t', sp.size)) return 0;
    p += sp.size;
  }
  uint32_t h = 0;
  esGetRuler(s, &h, 0);
  RulerRecord r{};
  ruGetRuler(h, &r);
  return r.para.spacing == 0 && r.para.firstLine == 0 && r.para.leftIndent == 0;
}

// Chunks -------------------------------------------------------------------------------------

void esChunkStart(RichTextStore* s, ChunkIterator* it, int32_t position, int32_t end, int32_t maxCount) {
  it->position = position;
  it->end = end;
  // A chunk holds 510 characters at most, and a request outside that range gets this size.
  it->maxCount = maxCount > 0 && maxCount <= 510 ? maxCount : 510;
  it->changes = 0x0D;
  it->next = 0;
  it->boundaries.clear();
  static const int bits[4] = {0x01, 0x02, 0x04, 0x08};
  // The run starts are gathered once, so the iterator does not see runs changed while it is in
  // use. A start exactly at position needs no cut, one at end does count.
  for (int k = 0; k < 4; ++k)
    for (const Run& r : runsOf(s, k))
      if (r.start > position && r.start <= end) it->boundaries.push_back({r.start, bits[k]});
  std::sort(it->boundaries.begin(), it->boundaries.end(),
            [](const ChunkIterator::Boundary& a, const ChunkIterator::Boundary& b) { return a.position < b.position; });
}

// A chunk ends behind a tab (0x10) or CR LF (0x20), at a run start, at the size limit or at the
// end (0x80); the low four bits name the lists with a run starting there. "ab", tab, "cd" gives
// three characters with 0x10, then two with 0x80.
int32_t esNextChunk(RichTextStore* s, ChunkIterator* it) {
  int32_t p = it->position;
  if (p >= it->end) {
    it->changes = 0x80;
    return 0;
  }
  while (it->next < it->boundaries.size() && it->boundaries[it->next].position <= p) ++it->next;
  int32_t limit = std::min(it->end, p + it->maxCount);
  if (it->next < it->boundaries.size()) limit = std::min(limit, it->boundaries[it->next].position);
  int32_t n = 0;
  int changes = 0;
  while (p + n < limit) {
    // The gap can split the range, so a chunk may need more than one span.
    GsSpan sp = gsSpanAt(&s->text, p + n);
    int32_t take = std::min(sp.size, limit - (p + n));
    int32_t i = 0;
    bool stop = false;
    for (; i < take; ++i) {
      char c = char(sp.data[i]);
      it->buffer[n++] = c;
      if (c == '\t') {
        changes |= 0x10;
        stop = true;
        break;
      }
      if (c == '\n' && n >= 2 && it->buffer[n - 2] == '\r') {
        changes |= 0x20;
        stop = true;
        break;
      }
    }
    if (stop || sp.size == 0) break;
  }
  // A CR that closes a chunk stays with its LF.
  if (!(changes & 0x30) && n > 1 && it->buffer[n - 1] == '\r' && charAt(s, p + n) == '\n') --n;
  int32_t q = p + n;
  if (q >= s->text.count || q >= it->end) changes |= 0x80;
  for (size_t j = it->next; j < it->boundaries.size() && it->boundaries[j].position == q; ++j)
    changes |= it->boundaries[j].bits;
  it->position = q;
  it->changes = changes;
  return n;
}

// Search -------------------------------------------------------------------------------------

int esFind(RichTextStore* s, const char* search, void* compiled, int options, MatchRecord* match) {
  std::memset(match, 0, sizeof *match);
  int32_t len = s->text.count;
  int32_t lo = 0, hi = len;
  if (options & 0x80) {
    int32_t a = decode(s, s->savedCaret), b = decode(s, s->savedAnchor);
    lo = std::min(a, b);
    hi = std::max(a, b);
  }
  bool back = options & 0x4;
  int32_t start = gsPos(&s->text);
  // Option 0x20 starts one character on from the caret, so that a match found before is not found
  // again. Option 0x40 starts at the edge of the range instead.
  if (options & 0x20) {
    if (!back && start < hi) ++start;
    if (back && start > 0) --start;
  } else if (options & 0x40) {
    start = back ? hi : lo;
  }
  if (options & 0x3) {
    // Pattern styles belong to the script runtime's pattern executor.
    if (!gPattern.search) return ESERR_INTERNAL;  // no script runtime has registered its matcher
    int rc = gPattern.search(s, search, compiled, start, back ? lo : hi, options, match);
    if (rc) {
      match->found = 0;
      return rc;
    }
  } else {
    if (!search || !*search) return 0;
    int32_t n = int32_t(std::strlen(search));
    // A flat copy of the text lets the comparison index it without regard to the gap.
    std::string text(len, '\0');
    gsRead(&s->text, 0, text.data(), len);
    auto eq = [&](int32_t at) {
      for (int32_t i = 0; i < n; ++i) {
        char a = text[at + i], b = search[i];
        if (options & 0x8) {
          a = char(CharLowerA(reinterpret_cast<char*>(static_cast<uintptr_t>(static_cast<unsigned char>(a)))) == nullptr
                       ? a
                       : std::tolower(static_cast<unsigned char>(a)));
          b = char(std::tolower(static_cast<unsigned char>(b)));
        }
        if (a != b) return false;
      }
      return true;
    };
    int32_t found = -1;
    if (!back) {
      for (int32_t at = std::max(start, lo); at + n <= hi; ++at)
        if (eq(at)) {
          found = at;
          break;
        }
    } else {
      // A match searched backwards must end at or before the start: from 10 with three letters,
      // the first place tried is 7.
      for (int32_t at = std::min(start, hi) - n; at >= lo; --at)
        if (eq(at)) {
          found = at;
          break;
        }
    }
    if (found >= 0) {
      match->found = 1;
      match->groups = 1;
      match->pairs[0] = found;
      match->pairs[1] = found + n;
    }
  }
  // An empty match counts as none, since it would leave nothing selected.
  if (!match->found || match->groups <= 0 || match->pairs[0] == match->pairs[1]) {
    match->found = 0;
    return 0;
  }
  // The caret goes to the end of the match where the search entered it: the front for a forward
  // search, the back for a backward one. Option 0x20 continues from there.
  if (!back) {
    caretMoved(s, match->pairs[0]);
    esSetSelecting(s, 1);
    s->anchor = esEncodePos(s, match->pairs[1]);
  } else {
    caretMoved(s, match->pairs[1]);
    esSetSelecting(s, 1);
    s->anchor = esEncodePos(s, match->pairs[0]);
  }
  return 0;
}

// Splits off one part: literal characters and at most one group reference. group is the digit plus
// one, so that 0 can mean none. For x\2y the first part has literal 1, group 3 and consumed 3, the
// next is y, and then consumed 0 marks the end.
void esParseReplaceTemplate(const char* t, TemplatePart* part) {
  *part = TemplatePart{};
  int32_t i = 0;
  while (t[i]) {
    if (t[i] == '\\') {
      if (t[i + 1] >= '0' && t[i + 1] <= '9') {
        part->literal = i;
        part->group = t[i + 1] - '0' + 1;
        part->consumed = i + 2;
        return;
      }
      if (t[i + 1] == '\\') {
        part->literal = i + 1;  // the first backslash of the pair is literal
        part->consumed = i + 2;
        return;
      }
      // A single backslash at the very end stands for itself, as does one before a character other
      // than a digit or backslash.
      if (t[i + 1] == 0) {
        part->literal = i + 1;
        part->consumed = i + 1;
        return;
      }
    }
    ++i;
  }
  part->literal = i;
  part->consumed = i;
}

int esReplaceMatch(RichTextStore* s, const char* templ, const MatchRecord* m) {
  // Check every reference before anything changes.
  for (const char* t = templ;;) {
    TemplatePart part;
    esParseReplaceTemplate(t, &part);
    if (!part.consumed) break;
    if (part.group > m->groups + 1) return ESERR_TEMPLATEGROUP;
    t += part.consumed;
  }
  int32_t ms = m->pairs[0], me = m->pairs[1];
  esSetSelecting(s, 0);
  // The replacement goes in behind the match, which stays until the insertion has succeeded. The
  // new text also takes the colour and font in effect at the match's end. For a match at 4 to 7
  // and five new characters, they stand at 7 to 12 and, once the match is deleted, at 4 to 9.
  caretMoved(s, me);
  std::string repl;
  for (const char* t = templ;;) {
    TemplatePart part;
    esParseReplaceTemplate(t, &part);
    if (!part.consumed) break;
    repl.append(t, part.literal);
    if (part.group) {
      int g = part.group - 1;
      int32_t gs = m->pairs[2 * g], ge = m->pairs[2 * g + 1];
      // A group that matched nothing adds nothing.
      if (g < m->groups && ge > gs) {
        std::string piece(ge - gs, '\0');
        gsRead(&s->text, gs, piece.data(), ge - gs);
        repl += piece;
      }
    }
    t += part.consumed;
  }
  gsCheckpoint(&s->text);
  int32_t inserted = 0;
  int rc = insertConverted(s, repl.data(), int32_t(repl.size()), 0, &inserted);
  if (rc && rc != ESERR_ENDCHAR) {
    gsRevert(&s->text);
    gsCheckpoint(&s->text);
    caretMoved(s, me);
    esSetSelecting(s, 1);
    s->anchor = esEncodePos(s, ms);
    return rc;
  }
  for (int k = 0; k < 4; ++k) followCaret(s, k);
  changeNotice(s, me, 0, inserted, 0);
  // Delete the match, then select the replacement.
  caretMoved(s, ms);
  esSetSelecting(s, 1);
  s->anchor = esEncodePos(s, me);
  esDeleteSelection(s);
  esSetSelecting(s, 1);
  caretMoved(s, ms + inserted);
  s->anchor = esEncodePos(s, ms);
  return 0;
}

// Characters of a sequence --------------------------------------------------------------------

int esTextPointer(const GapSequence* text, const char** pointer, int32_t* size) {
  *pointer = nullptr;
  *size = text->count;
  if (text->count == 0) return 0;
  GsSpan sp = gsSpanAt(text, 0);
  // When the text lies in one piece, the pointer leads into the sequence itself: the result is 0
  // and the caller must not free it. Otherwise the result is 1 and the pointer is a copy from
  // fastmalloc for the caller to free. Neither has a terminating zero.
  if (sp.size == text->count) {
    *pointer = reinterpret_cast<const char*>(sp.data);
    return 0;
  }
  char* copy = static_cast<char*>(fastmalloc(DWORD(text->count)));
  if (!copy) {
    *size = 0;
    return ESERR_NOMEM;
  }
  gsRead(text, 0, copy, text->count);
  *pointer = copy;
  return 1;
}

// Reading stops at the context's end or the text's, whichever comes first. A position outside
// gives -1 with a count of 0.
int txGetBuffer(const TextReadContext* c, int32_t position, char* buffer, int32_t size, int32_t* count) {
  *count = 0;
  int32_t end = std::min(c->end, c->text->count);
  if (position < 0 || position >= end || size <= 0) return -1;
  *count = gsRead(c->text, position, buffer, std::min(size, end - position));
  return 0;
}

void tiStart(TextIterator* it, const GapSequence* text, int forward, int32_t position) {
  it->text = text;
  it->forward = forward;
  it->position = std::clamp<int32_t>(position, 0, text->count);
}

// Moves the iterator and returns the signed distance, negative going back. With skipOthers zero it
// passes a word, otherwise what lies between words: in "ab, c" from 0, the first kind gives 2 and
// the second then another 2, ending at the c.
int32_t tiScanWord(TextIterator* it, int skipOthers) {
  int32_t start = it->position;
  auto stop = [&](int32_t at) {
    GsSpan sp = gsSpanAt(it->text, at);
    bool word = sp.size && IsCharAlphaNumericA(char(sp.data[0]));
    return skipOthers ? word : !word;
  };
  if (it->forward) {
    while (it->position < it->text->count && !stop(it->position)) ++it->position;
  } else {
    while (it->position > 0 && !stop(it->position - 1)) --it->position;
  }
  return it->position - start;
}
