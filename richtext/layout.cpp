// Layout: the line table kept in step with edits, line breaking with fonts, tabs and
// paragraph settings, incremental passes that stop at clean lines, line images, the caret's
// rectangle, moves by line and the fitting of lines into report bands.
#include <algorithm>
#include <climits>
#include <cstring>

#include "coresvc/fastmem.h"
#include "internal.h"

using namespace rt;

namespace {

// Leaves headroom so that sums such as the running x plus a width, or this limit minus a right
// indent, stay inside int32_t. buildImage also compares right edges with half of it to recognise a
// line without a width limit.
constexpr int32_t kNoLimit = INT_MAX / 4;
// The most characters one line takes. A paragraph without wrapping, or one on a very wide line, is
// cut here at the latest, at the last remembered break if there is one.
constexpr int kLineBudget = 5000;
// The line table is addressed in bytes, so each record index is multiplied by this (6) before it
// goes to the gap sequence.
constexpr int32_t kRec = int32_t(sizeof(LineRecord));

// A record counts as settled only without both bits: LR_DIRTY says its own content changed,
// LR_CHECK that the line after it changed in a way that may let this one take more.
bool clean(const LineRecord& r) { return !(r.flags & (LR_DIRTY | LR_CHECK)); }

// The line table, record by record. Writes go through putLine and spliceLines, which keep the
// walker's known line, the first line that may need layout and the count of such lines right.
int32_t lineCount(const RichTextStore* s) { return s->lineTable.count / kRec; }
// The record starts zeroed because gsRead copies only what is there. An index past the table
// therefore gives count 0 and height 0, which clean() accepts as settled.
LineRecord lineAt(const RichTextStore* s, int32_t i) {
  LineRecord r{};
  gsRead(&s->lineTable, i * kRec, &r, kRec);
  return r;
}
void resetCursor(RichTextStore* s) { s->cursorIndex = s->cursorStart = s->cursorTop = 0; }

// Writes one record over another of any count or height. The old one is read first, since the
// counters are adjusted by the difference. The store's textHeight is left alone; a caller that
// changes a height corrects it.
void putLine(RichTextStore* s, int32_t i, const LineRecord& r) {
  LineRecord old = lineAt(s, i);
  gsWrite(&s->lineTable, i * kRec, &r, kRec);
  s->dirtyCount += (clean(old) ? 0 : -1) + (clean(r) ? 0 : 1);
  // The bound is only lowered here. When the first unsettled line becomes clean it stays too low,
  // which is harmless, because firstDirty walks on from it.
  if (!clean(r)) s->dirtyFrom = std::min(s->dirtyFrom, i);
  if (i < s->cursorIndex) {
    s->cursorStart += r.count - old.count;
    s->cursorTop += r.height - old.height;
  }
}

// Replaces the records [i, i + n) with m others.
int spliceLines(RichTextStore* s, int32_t i, int32_t n, const LineRecord* recs, int32_t m) {
  // The old records are summed before gsReplace removes them. As in putLine, textHeight is the
  // caller's to correct.
  int32_t oldDirty = 0, oldCount = 0, oldHeight = 0;
  for (int32_t k = 0; k < n; ++k) {
    LineRecord r = lineAt(s, i + k);
    oldDirty += clean(r) ? 0 : 1;
    oldCount += r.count;
    oldHeight += r.height;
  }
  // The sequence is edited at its gap, so the gap goes to record i first. When the replacement
  // fails, the counters and the known line have not been touched yet.
  gsMoveGapTo(&s->lineTable, i * kRec);
  int rc = gsReplace(&s->lineTable, n * kRec, m * kRec, recs);
  if (rc) return rc;
  int32_t newDirty = 0, newCount = 0, newHeight = 0, firstDirty = -1;
  for (int32_t k = 0; k < m; ++k) {
    if (!clean(recs[k])) {
      ++newDirty;
      if (firstDirty < 0) firstDirty = k;
    }
    newCount += recs[k].count;
    newHeight += recs[k].height;
  }
  s->dirtyCount += newDirty - oldDirty;
  // Keeps dirtyFrom a lower bound. Replacing 2 records at 4 by 3 moves a bound of 9 to 10, and
  // pulls a bound of 5, whose record is gone, back to 4. The new records may lower it further.
  if (s->dirtyFrom >= i + n)
    s->dirtyFrom += m - n;
  else if (s->dirtyFrom > i)
    s->dirtyFrom = i;
  if (firstDirty >= 0) s->dirtyFrom = std::min(s->dirtyFrom, i + firstDirty);
  if (s->cursorIndex >= i + n && s->cursorIndex > i) {
    s->cursorIndex += m - n;
    s->cursorStart += newCount - oldCount;
    s->cursorTop += newHeight - oldHeight;
  } else if (s->cursorIndex > i) {
    resetCursor(s);
  }
  return 0;
}

// A place in the line table with the sums of all counts and heights before it. The record is a
// copy, so a LinePos is out of date once putLine or spliceLines changes its line or one before it.
struct LinePos {
  int32_t index, start, top;
  LineRecord r;
};

// A table that got shorter can leave the known line past its end, so it is checked before use. The
// cast is needed because the walker is a cache inside stores that are otherwise read as const.
LinePos cursorOf(const RichTextStore* s) {
  int32_t n = lineCount(s);
  if (s->cursorIndex >= n || s->cursorIndex < 0) resetCursor(const_cast<RichTextStore*>(s));
  return {s->cursorIndex, s->cursorStart, s->cursorTop, lineAt(s, s->cursorIndex)};
}
void keep(const RichTextStore* s, const LinePos& c) {
  auto* w = const_cast<RichTextStore*>(s);
  w->cursorIndex = c.index;
  w->cursorStart = c.start;
  w->cursorTop = c.top;
}
// Adds the count and height of the line being left before the next record is loaded. On the last
// line it answers false and leaves the place as it was, which the seek loops use to clamp.
bool stepForward(const RichTextStore* s, LinePos* c) {
  if (c->index + 1 >= lineCount(s)) return false;
  c->start += c->r.count;
  c->top += c->r.height;
  c->r = lineAt(s, ++c->index);
  return true;
}
// The reverse of stepForward in the other order: the earlier record is loaded first, because its
// own count and height are what must be taken off.
bool stepBack(const RichTextStore* s, LinePos* c) {
  if (c->index == 0) return false;
  c->r = lineAt(s, --c->index);
  c->start -= c->r.count;
  c->top -= c->r.height;
  return true;
}
LinePos firstLine(const RichTextStore* s) { return {0, 0, 0, lineAt(s, 0)}; }

// The line with an index (clamped to the table).
LinePos seekIndex(const RichTextStore* s, int32_t index) {
  LinePos c = cursorOf(s);
  index = std::clamp<int32_t>(index, 0, std::max<int32_t>(0, lineCount(s) - 1));
  if (index < c.index - index) c = firstLine(s);
  while (c.index < index && stepForward(s, &c)) {
  }
  while (c.index > index && stepBack(s, &c)) {
  }
  keep(s, c);
  return c;
}
// The line whose span holds a value: by characters from the line starts, or by y from the
// line tops.
LinePos seekBy(const RichTextStore* s, int32_t v, bool byY) {
  // One walk serves both measures; these two pick the sum and the extent to compare. A record of
  // height 0 holds no y and is passed over. A value beyond the table stays on the last line, since
  // stepForward fails there.
  auto from = [byY](const LinePos& c) { return byY ? c.top : c.start; };
  auto extent = [byY](const LinePos& c) { return byY ? int32_t(c.r.height) : int32_t(c.r.count); };
  LinePos c = cursorOf(s);
  if (v < from(c) / 2) c = firstLine(s);
  while (from(c) > v && stepBack(s, &c)) {
  }
  while (v >= from(c) + extent(c) && stepForward(s, &c)) {
  }
  keep(s, c);
  return c;
}
// The line that holds a position: a boundary belongs to the line starting there, the end of
// the text to the last line.
LinePos seekPos(const RichTextStore* s, int32_t position) { return seekBy(s, position, false); }
// The line at a y: a y at a line's top belongs to it, one beyond the last line to the last.
LinePos seekY(const RichTextStore* s, int32_t y) { return seekBy(s, y < 0 ? 0 : y, true); }
// The first line from the lower bound on that needs layout; false when none does.
bool firstDirty(RichTextStore* s, LinePos* out) {
  // The count answers at once when nothing is unsettled, so a finished layout costs no walk.
  // Otherwise the search starts at the lower bound and raises it to the line found, and the next
  // call resumes there.
  if (s->dirtyCount <= 0) {
    s->dirtyCount = 0;
    s->dirtyFrom = lineCount(s);
    return false;
  }
  LinePos c = seekIndex(s, std::min(s->dirtyFrom, lineCount(s) - 1));
  while (clean(c.r))
    if (!stepForward(s, &c)) {
      s->dirtyCount = 0;
      s->dirtyFrom = lineCount(s);
      return false;
    }
  s->dirtyFrom = c.index;
  keep(s, c);
  *out = c;
  return true;
}

}  // namespace

namespace rt {

// A copy: changes to it reach the store only through setLines.
std::vector<LineRecord> lines(const RichTextStore* s) {
  std::vector<LineRecord> out(s->lineTable.count / sizeof(LineRecord));
  if (!out.empty()) gsRead(&s->lineTable, 0, out.data(), int32_t(out.size() * sizeof(LineRecord)));
  return out;
}

int setLines(RichTextStore* s, const std::vector<LineRecord>& table) {
  int32_t bytes = int32_t(table.size() * sizeof(LineRecord));
  if (bytes == s->lineTable.count && bytes > 0) {
    // As many records as before: written over in place.
    gsWrite(&s->lineTable, 0, table.data(), bytes);
  } else {
    // The new table is built aside, so that when memory runs out the store keeps its old one. The
    // assignment below hands the block over to the store, and fresh must not be freed after it.
    GapSequence fresh;
    gsInit(&fresh, 0, sizeof(LineRecord));
    int rc = gsReplace(&fresh, 0, bytes, table.data());
    if (rc) {
      gsFree(&fresh);
      return rc;
    }
    gsFree(&s->lineTable);
    s->lineTable = fresh;
    gsCheckpoint(&s->lineTable);
  }
  resetCursor(s);
  s->dirtyCount = 0;
  s->dirtyFrom = int32_t(table.size());
  // Counts backwards so that the last assignment leaves the lowest unsettled index. With none,
  // dirtyFrom stays at the table's size.
  for (size_t i = table.size(); i-- > 0;)
    if (!clean(table[i])) {
      ++s->dirtyCount;
      s->dirtyFrom = int32_t(i);
    }
  return 0;
}

int32_t sumHeights(const RichTextStore* s) {
  int32_t h = 0;
  for (const LineRecord& r : lines(s)) h += r.height;
  return h;
}

}  // namespace rt

namespace {

struct Segment {
  int32_t offset;  // in the line
  int32_t x;       // where the text after a tab starts
  int kind;        // tab stop kind
  int leader;
};

// What breakLine found for one line. For "abc" with CR LF after it chars is 3 and count 5; for
// "abc" at the end of the text count is 4, the extra one standing for the end position. When
// stopId is set the other results are incomplete.
struct LineResult {
  int32_t chars = 0;  // taken, CR LF excluded
  int32_t count = 0;  // record count
  int32_t left = 0, right = 0, endX = 0;
  int32_t ascent = 0, descent = 0, height = 0;
  uint16_t flags = 0;
  bool paraEnd = false, textEnd = false;
  bool specialTab = false;  // a right, centre or decimal tab was placed
  int alignment = 0;
  std::vector<Segment> tabs;
  struct Object {
    int32_t offset;
    int id;
    int32_t width, ascent, descent;
    int32_t x;  // where the text after it starts
  };
  std::vector<Object> objects;
  bool objectLine = false;  // an object on a line of its own
  int stopId = -1;          // the object that could not be measured
};

// The run of one list around the last position asked, so that walking the text looks each
// list up only where it changes.
struct RunCursor {
  const RichTextStore* s;
  int kind;
  uint32_t none;
  // An empty interval, so the first question for any position goes to runAround.
  mutable int32_t start = 1, end = 0;
  mutable uint32_t value = 0, value2 = 0;
  void at(int32_t p) const {
    if (p >= start && p < end) return;
    runAround(s, kind, p, &start, &end, &value, &value2);
    // INT_MIN means that no run starts at or before the position. The fallback value then holds up
    // to the first run.
    if (start == INT_MIN) value = none;
  }
  uint32_t valueAt(int32_t p) const {
    at(p);
    return value;
  }
  int32_t next(int32_t p) const {
    at(p);
    return end;
  }
};

// Everything a pass reads from the store, with caches for the text and the four run lists. The
// text length is taken once, so a Measure must not be used across an edit of the text or its runs.
struct Measure {
  RichTextStore* s;
  int dev;
  RunCursor fonts, colours, rulers, marks;
  int32_t len;
  // A window of the text around where the pass reads (layout reads one line at a time).
  mutable std::string window;
  mutable int32_t base = 0;

  explicit Measure(RichTextStore* st)
      : s(st),
        dev(device(st)),
        fonts{st, RL_FONT, defaultFont()},
        colours{st, RL_COLOUR, 0},
        rulers{st, RL_RULER, 0},
        marks{st, RL_MARK, 0} {
    len = st->text.count;
  }
  // The caller keeps p + n within the text. The pointer holds only until a later call refills the
  // window. The window starts 1024 characters before p so that looks back at p - 1 stay inside it,
  // and it reaches at least 1024 past the stretch unless the text ends.
  const char* ptr(int32_t p, int32_t n) const {
    if (p < base || p + n > base + int32_t(window.size())) {
      base = std::max<int32_t>(0, p - 1024);
      int32_t size = std::min<int32_t>(len - base, std::max<int32_t>(n + 2048, 16384));
      window.resize(size);
      gsRead(&s->text, base, window.data(), size);
    }
    return window.data() + (p - base);
  }
  // Positions outside the text read as 0, which matches no tab, CR or LF, so looks one ahead or
  // one back need no bounds test.
  char ch(int32_t p) const { return p >= 0 && p < len ? *ptr(p, 1) : 0; }
  FontId fontAt(int32_t p) const { return FontId(fonts.valueAt(p)); }
  COLORREF colourAt(int32_t p) const { return colours.valueAt(p); }
  int32_t nextFontChange(int32_t p) const { return std::min(fonts.next(p), len); }
  // The mark whose placeholder stands at p: its id and value.
  bool markAt(int32_t p, int* id, uint32_t* value) const {
    marks.at(p);
    // runAround gives the mark in effect, which may have started earlier. Only a mark that starts
    // exactly at p has its placeholder there.
    if (marks.start != p) return false;
    *id = int(marks.value);
    *value = marks.value2;
    return true;
  }
  int32_t width(int32_t p, int32_t n) const {
    int32_t w = 0;
    while (n > 0) {
      int32_t e = std::min(p + n, nextFontChange(p));
      // At or past the end of the text nextFontChange no longer lies beyond p. The rest is then
      // taken in one piece, or the loop would not end.
      if (e <= p) e = p + n;
      // The width cache of the font services measures without opening a device font.
      FontBreak br{};
      fonFindBreak(fontAt(p), dev, ptr(p, e - p), int(e - p), kNoLimit, 1, &br);
      w += br.fitWidth;
      n -= e - p;
      p = e;
    }
    return w;
  }
  void heights(int32_t p, int32_t n, int32_t* ascent, int32_t* descent) const {
    *ascent = *descent = 0;
    // Runs at least once, so even n = 0 gives the height of the font at p. The break below covers
    // the end of the text, where the next change no longer advances.
    int32_t q = p;
    do {
      FontHeight h{};
      fonGetHeight(fontAt(q), dev, &h);
      *ascent = std::max<int32_t>(*ascent, h.ascent);
      *descent = std::max<int32_t>(*descent, h.descent);
      int32_t next = nextFontChange(q);
      if (next <= q) break;
      q = next;
    } while (q < p + n);
  }
};

// Breaks the line that starts at p.
LineResult breakLine(const Measure& m, int32_t p) {
  // Goes along the text with q the next character and x the right edge so far, taking an object, a
  // tab or a stretch in one font per turn, until the paragraph, text, width or budget ends.
  // Nothing in the store is changed, so buildImage can run it again for a settled line and get the
  // same places.
  LineResult out;
  RichTextStore* s = m.s;
  uint32_t handle = m.rulers.valueAt(p);
  RulerRecord ru{};
  ruGetRuler(handle, &ru);
  // Both indents are absolute, so the first line of a paragraph uses firstLine in place of
  // leftIndent, not on top of it.
  bool paraStart = p == 0 || m.ch(p - 1) == '\n';
  bool wrap = s->mode & ES_MODE_WRAP;
  int32_t limit = wrap ? s->wrapWidth : kNoLimit;
  int32_t left = paraStart ? ru.para.firstLine : ru.para.leftIndent;
  int32_t right = limit - ru.para.rightIndent;
  int32_t x = left;
  out.left = left;
  out.right = right;
  int32_t q = p;
  int32_t budget = kLineBudget;
  // The latest place where the line may be cut: characters from the line start, x there and the
  // tabs placed by then. A chars value of -1 means none yet.
  struct BreakPoint {
    int32_t chars;
    int32_t x;
    size_t tabs;
  } last{-1, 0, 0};
  auto end = [&](bool overflow) {
    // Goes back to the remembered break and drops the tabs and objects placed after it. Without a
    // break the line keeps everything taken so far.
    if (overflow && last.chars > 0) {
      q = p + last.chars;
      x = last.x;
      out.tabs.resize(last.tabs);
      while (!out.objects.empty() && out.objects.back().offset >= last.chars) out.objects.pop_back();
    }
  };
  int32_t objAscent = 0, objDescent = 0;
  bool ended = false;
  while (!ended) {
    if (q >= m.len) {
      out.textEnd = true;
      break;
    }
    char c = m.ch(q);
    // A CR ends the paragraph only together with an LF. A lone CR is taken as an ordinary
    // character further down.
    if (c == '\r' && q + 1 < m.len && m.ch(q + 1) == '\n') {
      out.paraEnd = true;
      break;
    }
    if (budget <= 0) {
      end(true);
      break;
    }
    int markId = 0;
    uint32_t markValue = 0;
    // An asterisk that was typed has no mark starting at it and is laid out as text.
    if (c == '*' && m.markAt(q, &markId, &markValue)) {
      // An embedded object, measured by the owner.
      int32_t ext[4] = {0, 0, 0, 0};
      if (s->callbacks->measureObject(s, markId, int(markValue & 0x10), ext) != 3) {
        // Any answer but 3 abandons the line. layoutLines turns stopId into ESERR_OBJECT before it
        // stores anything of the pass.
        out.stopId = markId;
        return out;
      }
      // Both offsets count as depth below the baseline. An object 300 high with offsets 40 and 20
      // gets ascent 240 and descent 60, which add up to its height again.
      int32_t ascent = ext[1] - ext[2] - ext[3], descent = ext[2] + ext[3];
      if (markValue & 0x20) {
        // On a line of its own: it ends a line that already has characters.
        if (q > p) break;
        ++q;
        if (ext[1] == 0) ascent += 15, descent += 30;
        out.objects.push_back({0, markId, std::max<int32_t>(0, right - x), ascent, descent, right});
        out.objectLine = true;
        objAscent = ascent;
        objDescent = descent;
        x = right;
        // A CR LF right after the object belongs to the object's line, giving a count of 3.
        // Otherwise it would make an empty line of its own below.
        if (m.ch(q) == '\r' && m.ch(q + 1) == '\n') out.paraEnd = true;
        break;
      }
      // The q > p test lets an object at the line start through even when it is too wide, so that
      // each line takes something and the pass moves on.
      if (ext[0] > right - x && q > p) {
        // Wider than what is left of the line: it goes on like a word that does not fit.
        if (last.chars > 0) end(true);
        break;
      }
      ++q;
      --budget;
      x += ext[0];
      out.objects.push_back({q - p - 1, markId, ext[0], ascent, descent, x});
      objAscent = std::max(objAscent, ascent);
      objDescent = std::max(objDescent, descent);
      continue;
    }
    if (c == '\t') {
      const TabStop* stop = nullptr;
      // The stops are sorted by position, so the first one beyond x is the next. A stop exactly at
      // x is passed over, since a tab has to advance.
      for (int i = 0; ru.tabs && i < ru.tabs->count; ++i)
        if (ru.tabs->stops[i].position > x) {
          stop = &ru.tabs->stops[i];
          break;
        }
      int32_t pos;
      int kind = TAB_LEFT, leader = 0;
      char decimal = '.';
      if (stop) {
        pos = stop->position;
        // One byte holds both parts: 0x45 gives kind 5, a right tab, and leader 2.
        kind = stop->kind & 0x1F;
        leader = stop->kind >> 5;
        decimal = char(stop->decimal ? stop->decimal : '.');
      } else if (ru.para.tabInterval >= 1) {
        // The next multiple strictly beyond x. With an interval of 720, x = 700 goes to 720 and x
        // = 720 goes to 1440.
        pos = (x / ru.para.tabInterval + 1) * ru.para.tabInterval;
      } else {
        // With neither a stop nor an interval the tab has nowhere to go. It is taken as the last
        // character of this line, and what follows starts the next one.
        ++q;
        --budget;
        break;
      }
      ++q;
      --budget;
      // A stop at or beyond the right edge fills the line up to the edge and ends it. The tab
      // stays on this line as a left tab.
      if (pos >= right) {
        out.tabs.push_back({q - p - 1, right, TAB_LEFT, leader});
        x = right;
        break;
      }
      if (kind == TAB_LEFT || kind == TAB_REMOVE) {
        x = pos;
        out.tabs.push_back({q - p - 1, x, TAB_LEFT, leader});
        // A line may be cut right after a left tab. The tab has just been added, so the stored
        // size keeps it when the line goes back here.
        last = {q - p, x, out.tabs.size()};
        continue;
      }
      // Right, centre and decimal tabs place the text that follows them.
      int32_t e = q;
      while (e < m.len && m.ch(e) != '\t' && m.ch(e) != '\r') ++e;
      // Everything up to the next tab or CR is measured before it is laid out, because its width
      // decides where it starts. For a stop at 3000 and a width of 800, a right tab starts the
      // text at 2200 and a centre tab at 2600.
      int32_t w = m.width(q, e - q);
      int32_t start;
      if (kind == TAB_RIGHT) {
        start = pos - w;
      } else if (kind == TAB_CENTRE) {
        start = pos - w / 2;
        if (start + w > right) start = right - w;
      } else {
        int32_t d = q;
        while (d < e && m.ch(d) != decimal) ++d;
        // The part before the decimal character ends at the stop. Text without that character is
        // measured whole and so behaves as at a right tab.
        start = pos - m.width(q, d - q);
      }
      // Text too wide for the room before its stop starts where the tab stands, so it does not run
      // over what is already on the line.
      if (start < x) start = x;
      x = start;
      out.tabs.push_back({q - p - 1, x, kind, leader});
      out.specialTab = true;
      continue;
    }
    // A stretch in one font up to the next tab, line end or font change.
    int32_t e = std::min({m.nextFontChange(q), m.marks.next(q), q + std::min(budget, 510)});
    // The stretch also ends at the next mark, so that an object's placeholder is met at the top of
    // the loop, and after 510 characters, so that one measuring call stays short.
    int32_t k = q;
    while (k < e && m.ch(k) != '\t' && m.ch(k) != '\r') ++k;
    // Only a lone CR leaves the stretch empty. It is taken as one character so that the loop
    // advances.
    if (k == q) k = q + 1;
    int32_t n = k - q;
    FontBreak br{};
    // Can be negative, as blanks may hang over the right edge and an indent may start beyond it.
    // It is passed on as 0 then.
    int32_t rem = right - x;
    fonFindBreak(m.fontAt(q), m.dev, m.ptr(q, n), int(n), rem < 0 ? 0 : rem, q != p, &br);
    int32_t taken = std::max(br.fitCount, br.breakCount);
    if (taken >= n) {
      // Measured afresh, since it may have been breakCount and not fitCount that reached n.
      int32_t w = m.width(q, n);
      // Keeps the break inside a stretch that fits, for when a later one does not. If "aaa bbb"
      // fits and "ccc" follows in another font without a blank and overflows, the line goes back
      // to offset 4 and "bbbccc" moves down whole.
      if (br.breakCount > 0 && br.breakCount < n) last = {q - p + br.breakCount, x + br.breakWidth, out.tabs.size()};
      x += w;
      q += n;
      budget -= n;
      if (m.ch(q - 1) == ' ') last = {q - p, x, out.tabs.size()};
      // A blank may stand beyond the right edge, but another character there sends the line back
      // to its last break.
      if (x > right && m.ch(q - 1) != ' ') {
        end(true);
        break;
      }
      continue;
    }
    // The stretch does not fit.
    if (br.breakCount > 0) {
      // The best cut is a break within this stretch. Failing that the line goes back to an earlier
      // break, and only then is a word cut between characters.
      x += br.breakWidth;
      q += br.breakCount;
    } else if (last.chars > 0) {
      end(true);
    } else if (q == p || br.fitCount == 0) {
      // A character wider than the line stands alone on it.
      int32_t one = std::max<int32_t>(br.fitCount, 1);
      // At the line start this takes as many characters as fit, and one when none does. Taking
      // none would lay out the same position forever.
      x += m.width(q, one);
      q += one;
    } else {
      x += br.fitWidth;
      q += br.fitCount;
    }
    ended = true;
  }
  out.chars = q - p;
  out.endX = x;
  // Counts a paragraph end as 2 and the end of the text as 1, so the counts of a laid-out table
  // add up to the text length plus 1. That makes the position at the very end fall inside the last
  // line.
  out.count = out.chars + (out.paraEnd ? 2 : 0) + (out.textEnd || (q >= m.len && !out.paraEnd) ? 1 : 0);
  if (out.paraEnd && q + 2 >= m.len) {
    // A paragraph end at the very end leaves one more, empty line.
  }
  // An object on its own line sets the height alone. Otherwise the fonts count as well, and asking
  // for at least one character gives an empty line the height of its font.
  if (out.objectLine) {
    out.ascent = objAscent;
    out.descent = objDescent;
  } else {
    m.heights(p, std::max<int32_t>(out.chars, 1), &out.ascent, &out.descent);
    out.ascent = std::max(out.ascent, objAscent);
    out.descent = std::max(out.descent, objDescent);
  }
  out.ascent += ru.para.spacing * 80;
  out.height = out.ascent + out.descent;
  // Neither LR_DIRTY nor LR_CHECK is set, so a record made from this result counts as settled.
  out.flags = uint16_t(ru.para.spacing & 7) | (out.paraEnd ? LR_CRLF : 0) | (out.objectLine ? LR_OBJECT : 0);
  out.alignment = ru.para.alignment & 3;
  // Alignment falls back to left where moving the text would be wrong: when a tab already placed
  // it, on the last line of a justified paragraph, and without wrapping when the line is wider
  // than the wrap width or the sizing mode is 1.
  if (out.specialTab) out.alignment = 0;
  if (out.alignment == 3 && (out.paraEnd || out.textEnd || q >= m.len)) out.alignment = 0;
  if (!wrap && ((s->mode & ES_MODE_SIZING) == 1 || out.endX > s->wrapWidth)) out.alignment = 0;
  return out;
}

// Lays out lines from line index li (starting at position p) until end is passed and a clean
// old line meets the new ones, or until the pass's height reaches limit.
int layoutLines(RichTextStore* s, int32_t li, int32_t p, int32_t endPos, int32_t limit) {
  // Collects new records in fresh while oi and oldStart follow the old records they cover, then
  // swaps them in one splice. Position p must be the start of line li. Until that splice the line
  // table is as it was, so an object that stops the pass leaves its lines unsettled.
  Measure m(s);
  int32_t n = lineCount(s);
  std::vector<LineRecord> fresh;
  int32_t oi = li;
  int32_t oldStart = p, oldHeight = 0;
  LineRecord old = lineAt(s, li);
  int32_t pos = p;
  int32_t widest = 0;
  int32_t y = 0;
  bool textEnd = false;
  auto objectStop = [&](const LineResult& r) {
    s->stopObject = r.stopId;
    return ESERR_OBJECT;
  };
  while (true) {
    LineResult r = breakLine(m, pos);
    if (r.stopId >= 0) return objectStop(r);
    if (r.count == 0) r.count = 1;  // never an empty record
    int32_t count = r.count;
    while (count > 65535) {
      fresh.push_back({LR_DIRTY, 32768, 0});
      count -= 32768;
    }
    fresh.push_back({r.flags, uint16_t(count), int16_t(r.height)});
    widest = std::max(widest, r.endX);
    y += r.height;
    pos += r.chars + (r.paraEnd ? 2 : 0);
    if (r.textEnd || pos >= m.len) {
      // For "ab" with CR LF the records are 4 and 1, which keeps the sum at the text length plus
      // 1.
      if (r.paraEnd) {
        // The empty last line after a final paragraph end.
        LineResult tail = breakLine(m, pos);
        if (tail.stopId >= 0) return objectStop(tail);
        fresh.push_back({tail.flags, 1, int16_t(tail.height)});
        y += tail.height;
      }
      textEnd = true;
      break;
    }
    // Passes the old records that the new lines cover completely. With old lines of 10 characters
    // and a new one ending at 25, two are passed and oldStart stands at 20, inside the third.
    while (oi < n && oldStart + old.count <= pos) {
      oldStart += old.count;
      oldHeight += old.height;
      if (++oi < n) old = lineAt(s, oi);
    }
    // The new lines meet a clean old line: the rest stays as it is.
    if (oi < n && oldStart == pos && clean(old)) break;
    // Both limits are tested after a whole line, so the pass may run one line beyond either.
    if (pos > endPos || y >= limit) break;
  }
  if (textEnd) {
    // Once the text has ended, every old record still left is surplus and goes with the splice.
    for (; oi < n; ++oi) oldHeight += lineAt(s, oi).height;
  } else if (oi < n && oldStart < pos) {
    // The old record the last new line ends inside keeps the rest of its characters.
    LineRecord rest = old;
    oldHeight += old.height;
    // An old record from 20 to 30 cut at 25 leaves 5 characters. It keeps its old height, which is
    // counted on both sides below and so cancels out, and it is marked for the next pass.
    rest.count = uint16_t(oldStart + rest.count - pos);
    rest.flags |= LR_DIRTY;
    fresh.push_back(rest);
    ++oi;
  }
  int32_t newHeight = 0;
  for (const LineRecord& r : fresh) newHeight += r.height;
  // Taken before the splice, while the records in front are known. It also leaves the known line
  // at li, which the splice does not disturb.
  int32_t top = seekIndex(s, li).top;
  int rc = spliceLines(s, li, oi - li, fresh.data(), int32_t(fresh.size()));
  if (rc) return rc;
  s->textHeight += newHeight - oldHeight;
  // Without wrapping the layout is as wide as the widest line: a pass over the whole text
  // measures it afresh (a text made shorter gets narrower), a pass over some lines can only widen it.
  if (!(s->mode & ES_MODE_WRAP)) s->layoutWidth = li == 0 && textEnd ? widest : std::max(s->layoutWidth, widest);
  // The table is already updated here, so a nonzero answer ends the caller's loop without undoing
  // the pass.
  return s->callbacks->linesLaidOut(s, top, top + oldHeight, top + y, 0x02);
}

}  // namespace

// Brings the line table in step with an edit without laying anything out: it corrects the counts,
// so that positions can still be looked up, and marks the lines a later pass must break again. On
// entry the table still describes the text before the edit.
void esLayoutChangeHandler(RichTextStore* s, int32_t position, int32_t deleted, int32_t inserted, int32_t wordStart) {
  s->state |= ES_LAYOUTPENDING;
  if (lineCount(s) == 0) {
    // A first record of one character stands for the end position of an empty text, with a default
    // height until it is laid out.
    LineRecord first{LR_DIRTY, 1, defaultLineHeight()};
    if (spliceLines(s, 0, 0, &first, 1)) return;
    s->textHeight += first.height;
  }
  LinePos c = seekPos(s, position);
  int32_t offset = position - c.start;
  // True when the edited word begins at or before the line's start, so the line above may now take
  // it. For a line starting at 40 and an edit at 43, a word distance of 3 is enough. A line above
  // that ends its paragraph cannot take anything.
  if (wordStart >= offset && c.index > 0) {
    LineRecord before = lineAt(s, c.index - 1);
    if (!(before.flags & LR_CRLF)) {
      before.flags |= LR_CHECK;
      putLine(s, c.index - 1, before);
    }
  }
  // The records the edit reaches: the line at the position and those the deletion runs into.
  int32_t n = lineCount(s);
  std::vector<LineRecord> L{c.r};
  for (int32_t st = c.start + c.r.count; c.index + int32_t(L.size()) < n && st < position + deleted;) {
    L.push_back(lineAt(s, c.index + int32_t(L.size())));
    st += L.back().count;
  }
  int32_t gathered = int32_t(L.size());
  bool reachesEnd = c.index + gathered == n;
  // Characters that were merely exchanged leave the counts alone; their lines are only marked. The
  // difference in length is handled after this.
  int32_t replaced = std::min(deleted, inserted);
  {
    int32_t st = c.start;
    for (size_t j = 0; j < L.size() && st < position + replaced; ++j) {
      L[j].flags |= LR_DIRTY;
      st += L[j].count;
    }
  }
  if (inserted < deleted) {
    int32_t diff = deleted - inserted;
    for (size_t j = 0; j < L.size() && diff > 0; ++j) {
      // The loss is taken from the front. Deleting 12 characters at the start of lines of 10 and 8
      // leaves 0 and 6, and the empty record is dropped below.
      int32_t take = std::min<int32_t>(diff, L[j].count);
      L[j].count = uint16_t(L[j].count - take);
      L[j].flags |= LR_DIRTY;
      diff -= take;
    }
  } else if (inserted > deleted) {
    int32_t cnt = L[0].count + (inserted - deleted);
    std::vector<LineRecord> extra;
    // A count has 16 bits, so a large insertion is spread over several records. A count of 70000
    // becomes 4464 in the first record and two of 32768 behind it, with no height until they are
    // laid out.
    while (cnt >= 32768 + 1) {
      extra.push_back({LR_DIRTY, 32768, 0});
      cnt -= 32768;
    }
    L[0].count = uint16_t(cnt);
    L.insert(L.begin() + 1, extra.begin(), extra.end());
  }
  L[0].flags |= LR_DIRTY;
  // Records emptied by a deletion go (a pass would drop them anyway).
  std::vector<LineRecord> kept;
  int32_t goneHeight = 0;
  for (size_t j = 0; j < L.size(); ++j) {
    // The table's last record stays even when empty, since it carries the end position; its count
    // goes back to 1 below.
    if (L[j].count || (reachesEnd && j + 1 == L.size()))
      kept.push_back(L[j]);
    else
      goneHeight += L[j].height;
  }
  if (kept.empty()) {
    kept.push_back(L[0]);
    goneHeight -= L[0].height;
  }
  if (kept.back().count == 0 && reachesEnd) kept.back().count = 1;
  // The height goes down only when the splice worked, so that textHeight and the records agree.
  if (spliceLines(s, c.index, gathered, kept.data(), int32_t(kept.size())) == 0) s->textHeight -= goneHeight;
}

void esInvalidateLayout(RichTextStore* s) {
  // Counts and heights are kept, so lines can still be found by position and y until the next
  // pass.
  std::vector<LineRecord> L = lines(s);
  for (LineRecord& r : L) r.flags |= LR_DIRTY;
  setLines(s, L);
  s->state |= ES_LAYOUTPENDING;
}

void esSetWrapWidth(RichTextStore* s, int32_t width) {
  int32_t w = fonRoundDownx(device(s), width);
  // With the width unchanged only the first line is marked: the next pass breaks it again and can
  // stop at the first clean line it meets.
  if (w == s->wrapWidth) {
    if (lineCount(s)) {
      LineRecord first = lineAt(s, 0);
      first.flags |= LR_DIRTY;
      putLine(s, 0, first);
    }
  } else {
    esInvalidateLayout(s);
  }
  s->wrapWidth = w;
  if (s->mode & ES_MODE_WRAP) s->layoutWidth = w;
  s->state |= ES_LAYOUTPENDING;
}

void esGetExtent(RichTextStore* s, int widest, int32_t* width, int32_t* height) {
  *height = s->textHeight;
  bool wrap = s->mode & ES_MODE_WRAP;
  if (!wrap && (widest || (s->mode & ES_MODE_SIZING) == 1 || s->wrapWidth < s->layoutWidth))
    *width = s->layoutWidth;
  else
    *width = s->wrapWidth;
}

// Starts at the first unsettled line, wherever the caret is, and lays out about 4096 characters or
// up to a clean line. done turns 1 only in the call that finds nothing left, so callers repeat
// until then.
int esLayoutFromCaret(RichTextStore* s, int* done) {
  LinePos c{};
  if (!firstDirty(s, &c)) {
    s->state &= ~ES_LAYOUTPENDING;
    *done = 1;
    return 0;
  }
  // A line marked for checking is laid out from its own start.
  *done = 0;
  return layoutLines(s, c.index, c.start, std::min(s->text.count, c.start + 4096), kNoLimit);
}

int esLayoutAll(RichTextStore* s) {
  int done = 0;
  for (int guard = 0; !done && guard < 1000000; ++guard) {
    int rc = esLayoutFromCaret(s, &done);
    if (rc) return rc;
  }
  return 0;
}

int32_t esLineCount(const RichTextStore* s) { return lineCount(s); }
LineRecord esLineRecord(const RichTextStore* s, int32_t index) { return lineAt(s, index); }
int32_t esLineStart(const RichTextStore* s, int32_t index) {
  // An index past the table gives the end of the last line. Lines of 5 and 4 for a text of 8
  // characters give 9 for index 2, one beyond the text.
  if (index >= lineCount(s)) {
    LinePos c = seekIndex(s, index);
    return c.start + c.r.count;
  }
  return seekIndex(s, index).start;
}
int32_t esLineTop(const RichTextStore* s, int32_t index) {
  if (index >= lineCount(s)) {
    LinePos c = seekIndex(s, index);
    return c.top + c.r.height;
  }
  return seekIndex(s, index).top;
}
int32_t esLineIndexAt(const RichTextStore* s, int32_t position) { return seekPos(s, position).index; }

// Line images --------------------------------------------------------------------------------

namespace {
// Up to 50 released images are kept with their text and item buffers for reuse by any store.
LineImage* gPool[50];
int gPoolCount = 0;

LineImage* newImage() {
  LineImage* im = gPoolCount ? gPool[--gPoolCount] : nullptr;
  if (!im) {
    im = static_cast<LineImage*>(fastmalloc(sizeof(LineImage)));
    if (!im) return nullptr;
    std::memset(im, 0, sizeof *im);
  }
  // The buffers and their capacities are carried over the clearing. Otherwise a pooled image would
  // lose its memory.
  char* text = im->text;
  LineItem* items = im->items;
  int32_t tc = im->textCapacity, ic = im->itemCapacity;
  std::memset(im, 0, sizeof *im);
  im->text = text;
  im->items = items;
  im->textCapacity = tc;
  im->itemCapacity = ic;
  return im;
}

bool addItem(LineImage* im, const LineItem& item) {
  if (im->itemCount == im->itemCapacity) {
    // Grows by half and three more: 3, 7, 13. When memory runs out the existing items stay as they
    // were.
    int32_t cap = im->itemCapacity + 3 + im->itemCapacity / 2;
    void* grown =
        im->items ? fastrealloc(im->items, DWORD(cap * sizeof(LineItem))) : fastmalloc(DWORD(cap * sizeof(LineItem)));
    if (!grown) return false;
    im->items = static_cast<LineItem*>(grown);
    im->itemCapacity = cap;
  }
  im->items[im->itemCount++] = item;
  return true;
}

// The image of the line at p (record count given), top y.
LineImage* buildImage(RichTextStore* s, const Measure& m, int32_t p, const LineRecord& rec, int32_t top) {
  // Records hold no horizontal places, so the line is broken again to get them. Height, count and
  // flags come from the record, which should be a settled one for the two to agree.
  LineResult r = breakLine(m, p);
  LineImage* im = newImage();
  if (!im) return nullptr;
  int32_t n = std::min<int32_t>(r.chars, rec.count);
  if (n + 8 > im->textCapacity) {
    void* grown = im->text ? fastrealloc(im->text, DWORD(n + 8)) : fastmalloc(DWORD(n + 8));
    if (!grown) {
      esFreeLineImage(im);
      return nullptr;
    }
    im->text = static_cast<char*>(grown);
    im->textCapacity = n + 8;
  }
  if (n) std::memcpy(im->text, m.ptr(p, n), n);
  im->textLength = n;
  im->top = top;
  im->height = rec.height;
  im->ascent = r.ascent;
  im->widthLimit = (s->mode & ES_MODE_WRAP) ? s->wrapWidth : s->layoutWidth;
  im->left = r.left;
  im->right = r.right;
  im->alignment = int16_t(r.alignment);
  im->start = p;
  im->count = rec.count;
  im->flags = rec.flags;
  // Font and colour items where the runs change, tab items where tabs stand.
  FontId font = m.fontAt(p);
  COLORREF colour = m.colourAt(p);
  // A font and a colour at offset 0 come before everything else, so a reader of the items has both
  // set before the first character.
  addItem(im, {0, 0, 0, font, 0, 0, 0});
  addItem(im, {3, 0, 0, int32_t(colour), 0, 0, 0});
  size_t t = 0, o = 0;
  // Each turn adds the tab or object at i - 1 before a font or colour change at i, which keeps the
  // items ordered by offset.
  for (int32_t i = 1; i <= n; ++i) {
    bool tab = t < r.tabs.size() && r.tabs[t].offset == i - 1;
    if (tab) {
      addItem(im, {1, i - 1, 0, r.tabs[t].leader, r.tabs[t].x, 0, 0});
      ++t;
    }
    while (o < r.objects.size() && r.objects[o].offset == i - 1) {
      const LineResult::Object& ob = r.objects[o++];
      addItem(im, {2, i - 1, 0, ob.id, ob.x, int16_t(ob.ascent), int16_t(ob.descent)});
    }
    if (i == n) break;
    FontId f = m.fontAt(p + i);
    if (f != font) addItem(im, {0, i, 0, (font = f), 0, 0, 0});
    COLORREF c = m.colourAt(p + i);
    if (c != colour) addItem(im, {3, i, 0, int32_t(colour = c), 0, 0, 0});
  }
  // Leftover and alignment.
  // A store that does not wrap aligns a line that fits within its wrap width (the line chose
  // left alignment already when it is wider).
  int32_t right = r.right;
  // Without wrapping r.right is kNoLimit minus the right indent, so the bracket gives that indent
  // back. A wrap width of 5000 and an indent of 200 make the edge 4800.
  if (!(s->mode & ES_MODE_WRAP) && (r.alignment == 1 || r.alignment == 2)) right = s->wrapWidth - (kNoLimit - r.right);
  int32_t leftover = right - r.endX;
  if (leftover < 0 || right >= kNoLimit / 2) leftover = 0;
  im->leftover = leftover;
  int32_t shift = r.alignment == 1 ? leftover / 2 : r.alignment == 2 ? leftover : 0;
  // Text after a tab takes its place from the tab's x, so the shift goes there when the line has
  // one and to the left edge otherwise. Text before the last tab does not move.
  if (shift) {
    int lastTab = -1;
    for (int i = 0; i < im->itemCount; ++i)
      if (im->items[i].kind == 1) lastTab = i;
    if (lastTab >= 0)
      im->items[lastTab].x += shift, im->lastTab = lastTab;
    else
      im->left += shift;
    // Objects after the last tab move with the text.
    for (int i = lastTab + 1; i < im->itemCount; ++i)
      if (im->items[i].kind == 2) im->items[i].x += shift;
  }
  if (r.alignment == 3) {
    int32_t lastTabOff = -1;
    for (int i = 0; i < im->itemCount; ++i)
      if (im->items[i].kind == 1) lastTabOff = im->items[i].offset;
    // Blanks at the end of a justified line do not count: they are cut from the text, and only
    // blanks after the last tab are counted for stretching.
    int32_t end = n;
    while (end > 0 && im->text[end - 1] == ' ') --end;
    im->textLength = end;
    int16_t spaces = 0;
    for (int32_t i = lastTabOff + 1; i < end; ++i)
      if (im->text[i] == ' ') ++spaces;
    im->spaces = spaces;
    // The room left once the hanging blanks are taken off. With the edge at 5000, the line ending
    // at 4700 and 60 of trailing blanks, 360 is left.
    im->leftover = r.right - (r.endX - m.width(p + end, n - end));
    if (!spaces) im->alignment = 0;
  }
  // Item widths: the text from each item to the next.
  for (int i = 0; i < im->itemCount; ++i) {
    // A tab or object takes up one character, and x already stands behind it, so the width covers
    // only the text after it.
    int32_t from = im->items[i].offset + (im->items[i].kind == 1 || im->items[i].kind == 2 ? 1 : 0);
    int32_t to = i + 1 < im->itemCount ? im->items[i + 1].offset : im->textLength;
    im->items[i].width = to > from ? m.width(p + from, to - from) : 0;
  }
  return im;
}
}  // namespace

void esFreeLineImage(LineImage* im) {
  if (!im) return;
  // The caller gives the image up here: its buffers may be filled for another line by the next
  // newImage.
  if (gPoolCount < 50) {
    gPool[gPoolCount++] = im;
    return;
  }
  if (im->text) fastfree(im->text);
  if (im->items) fastfree(im->items);
  fastfree(im);
}

void esDropImages(RichTextStore* s) {
  // Images before nextImage were handed out and belong to the caller. Only the ones not yet
  // fetched are released.
  for (int32_t i = s->nextImage; i < s->imageCount; ++i) esFreeLineImage(s->images[i]);
  if (s->images) fastfree(s->images);
  s->images = nullptr;
  s->imageCount = s->imageCapacity = s->nextImage = 0;
}

int esBeginLineImages(RichTextStore* s, int32_t top, int32_t bottom) {
  esDropImages(s);
  int rc = esLayoutAll(s);
  if (rc) return rc;
  Measure m(s);
  LinePos c = seekY(s, top);
  while (true) {
    const LineRecord& r = c.r;
    int32_t y = c.top;
    // With bottom at or above top there is no lower limit, and every line down to the end of the
    // text is taken.
    if (y >= bottom && bottom > top) break;
    // A line that starts above top but reaches below it is taken as well: for top 500, a line from
    // 400 to 700.
    if (y + r.height > top) {
      LineImage* im = buildImage(s, m, c.start, r, y);
      if (!im) return ESERR_NOMEM;
      if (s->imageCount == s->imageCapacity) {
        int32_t cap = s->imageCapacity ? s->imageCapacity + 10 : 20;
        void* g = s->images ? fastrealloc(s->images, DWORD(cap * sizeof(LineImage*)))
                            : fastmalloc(DWORD(cap * sizeof(LineImage*)));
        if (!g) {
          esFreeLineImage(im);
          return ESERR_NOMEM;
        }
        s->images = static_cast<LineImage**>(g);
        s->imageCapacity = cap;
      }
      s->images[s->imageCount++] = im;
    }
    if (!stepForward(s, &c)) break;
  }
  keep(s, c);
  return s->imageCount ? 0 : ESERR_NOIMAGE;
}

int esNextLineImage(RichTextStore* s, LineImage** image) {
  *image = nullptr;
  if (s->nextImage >= s->imageCount) return ESERR_NOIMAGE;
  *image = s->images[s->nextImage++];
  return 0;
}

void esEndLineImages(RichTextStore* s) { esDropImages(s); }

int esLineImageAt(RichTextStore* s, int32_t position, LineImage** image) {
  *image = nullptr;
  LinePos c = seekPos(s, position);
  // Nothing is laid out here. The caller runs a pass and asks again.
  if (!clean(c.r)) return ESERR_NEEDSLAYOUT;
  Measure m(s);
  *image = buildImage(s, m, c.start, c.r, c.top);
  return *image ? 0 : ESERR_NOMEM;
}

int32_t esImageX(RichTextStore* s, const LineImage* im, int32_t offset) {
  int dev = device(s);
  int32_t x = im->left;
  FontId font = defaultFont();
  for (int i = 0; i < im->itemCount; ++i) {
    const LineItem& it = im->items[i];
    // A tab or object exactly at the offset is not entered, because the wanted x lies in front of
    // it. For "ab", a tab and "cdef", offset 2 gives the end of "ab", while offset 5 gives the
    // tab's x plus the width of "cd".
    if (it.offset > offset || ((it.kind == 1 || it.kind == 2) && it.offset >= offset)) break;
    if (it.kind == 0) font = FontId(it.value);
    if (it.kind == 1 || it.kind == 2) x = it.x;
    int32_t from = it.offset + (it.kind == 1 || it.kind == 2 ? 1 : 0);
    int32_t to = i + 1 < im->itemCount ? im->items[i + 1].offset : im->textLength;
    if (offset < to) {
      FontBreak br{};
      if (offset > from) fonFindBreak(font, dev, im->text + from, int(offset - from), kNoLimit, 1, &br);
      return x + br.fitWidth;
    }
    x += it.width;
  }
  return x;
}

int32_t esImageHit(RichTextStore* s, const LineImage* im, int32_t x) {
  int32_t best = 0, bestDist = INT_MAX;
  for (int32_t off = 0; off <= im->textLength; ++off) {
    int32_t d = std::abs(esImageX(s, im, off) - x);
    // The strict comparison gives a tie to the smaller offset.
    if (d < bestDist) bestDist = d, best = off;
  }
  return best;
}

int esCaretGeometry(RichTextStore* s, int32_t position, int32_t* x, int32_t* y, int32_t* height) {
  *x = *y = *height = 0;
  LinePos c = seekPos(s, position);
  if (c.index > 0 && (c.r.flags & LR_OBJECT) && position == c.start) {
    // The caret before an object on a line of its own shows at the end of the line before.
    LinePos before = c;
    stepBack(s, &before);
    if (!(before.r.flags & LR_OBJECT)) c = before;
  }
  if (!clean(c.r)) return ESERR_NEEDSLAYOUT;
  Measure m(s);
  LineImage* im = buildImage(s, m, c.start, c.r, c.top);
  if (!im) return ESERR_NOMEM;
  // On the empty line after a final paragraph end the caret stands at 0, whatever the indent or
  // alignment.
  if (position == s->text.count && position > 0 && charAt(s, position - 1) == '\n' && im->start == position) {
    *x = 0;
  } else {
    // Only the x of the owner's answer is kept; y and height are replaced by those of the line.
    s->callbacks->caretGeometry(s, im, position - im->start, x, y, height);
  }
  *y = im->top;
  *height = im->height;
  esFreeLineImage(im);
  return 0;
}

namespace {
// Where a move that lands on a line's end stops: before the CR of a paragraph's last line,
// before the last character of a soft-wrapped line, at the text's end on the last line.
int32_t lineEnd(const RichTextStore* s, const LinePos& c) {
  if (c.index + 1 == lineCount(s)) return s->text.count;
  // For a line at 40 with count 12 this is 50 before a CR LF and 51 on a wrapped line, since 52
  // would already belong to the next line.
  return c.start + c.r.count - ((c.r.flags & LR_CRLF) ? 2 : 1);
}
void moveKeepingGoal(RichTextStore* s, int extend, int32_t target) {
  // The bit is saved around the move, so that esMoveCaretTo cannot change whether the wanted
  // column still holds.
  uint8_t goal = s->state & ES_GOALSTALE;
  esMoveCaretTo(s, extend, std::clamp<int32_t>(target, 0, s->text.count));
  s->state = uint8_t((s->state & ~ES_GOALSTALE) | goal);
}
}  // namespace

int esMoveCaretLine(RichTextStore* s, int extend, int code) {
  int32_t caret = esCaretPos(s);
  LinePos c = seekPos(s, caret);
  int32_t target = caret;
  if (code == 12) {
    target = c.start;
    s->state |= ES_GOALSTALE;
  } else if (code == 13) {
    target = lineEnd(s, c);
    s->state |= ES_GOALSTALE;
  } else if (code == 14 || code == 15) {
    // The column is measured only when an earlier move made it stale. Moves up and down in a row
    // keep it, so the caret returns to it after passing a short line.
    if (s->state & ES_GOALSTALE) {
      int32_t x, y, h;
      esCaretGeometry(s, caret, &x, &y, &h);
      s->goalX = x;
    }
    s->state &= ~ES_GOALSTALE;
    LinePos t = c;
    bool moved = code == 14 ? stepBack(s, &t) : stepForward(s, &t);
    if (!moved) {
      target = code == 14 ? c.start : s->text.count;
    } else {
      if (!clean(t.r)) return ESERR_NEEDSLAYOUT;
      Measure m(s);
      LineImage* im = buildImage(s, m, t.start, t.r, t.top);
      if (!im) return ESERR_NOMEM;
      int32_t off = s->callbacks->hitTest(s, im, s->goalX);
      esFreeLineImage(im);
      target = t.start + off;
      bool last = t.index + 1 == lineCount(s);
      // An offset behind the line's characters would be the start of the next line, so it is
      // pulled back to where lineEnd stops.
      if (off >= t.r.count - ((t.r.flags & LR_CRLF) ? 2 : 0) && !last) target = lineEnd(s, t);
      target = std::min(target, lineEnd(s, t));
    }
  } else {
    esMoveCaretUnit(s, extend, code);
    return 0;
  }
  moveKeepingGoal(s, extend, target);
  return 0;
}

int esSelectLines(RichTextStore* s, int code) {
  esSetSelecting(s, 1);
  if (code == 3) {
    bool anchorFirst = esAnchorPos(s) <= esCaretPos(s);
    // Each turn swaps caret and anchor and moves the caret outwards. With the anchor at 5 and the
    // caret at 20, the first turn takes 5 to its line start and the second takes 20 to its line
    // end, with both on their old sides again.
    for (int k = 0; k < 2; ++k) {
      int32_t a = esAnchorPos(s), c = esCaretPos(s);
      esMoveCaretTo(s, 1, a);
      s->anchor = esEncodePos(s, c);
      anchorFirst = !anchorFirst;
      esMoveCaretLine(s, 1, anchorFirst ? 13 : 12);
    }
    return 0;
  }
  esMoveCaretLine(s, 1, code == 4 ? 12 : 13);
  return 0;
}

int esCaretToPoint(RichTextStore* s, int extend, int snap, int32_t x, int32_t y) {
  // This value asks for the remembered column instead of an x, as when paging. A real x makes the
  // remembered column stale.
  if (x == int32_t(0x80000000)) {
    if (s->state & ES_GOALSTALE) {
      int32_t cx, cy, h;
      esCaretGeometry(s, esCaretPos(s), &cx, &cy, &h);
      s->goalX = cx;
    }
    x = s->goalX;
  } else {
    s->state |= ES_GOALSTALE;
  }
  if (y < 0) y = 0;
  LinePos c = seekY(s, y);
  bool last = c.index + 1 == lineCount(s);
  int32_t target;
  if (snap) {
    // The upper half of a line snaps to its start, the lower half to the next line. For a line at
    // 300 with height 240, y = 430 goes to the next, as 260 is not below 240.
    target = (y - c.top) * 2 < c.r.height ? c.start : std::min(c.start + c.r.count, s->text.count);
  } else if (!clean(c.r)) {
    target = y >= c.top + c.r.height ? c.start + c.r.count : c.start;
  } else if (y >= c.top + c.r.height) {
    target = lineEnd(s, c);
  } else {
    Measure m(s);
    LineImage* im = buildImage(s, m, c.start, c.r, c.top);
    if (!im) return ESERR_NOMEM;
    int32_t off = s->callbacks->hitTest(s, im, x);
    esFreeLineImage(im);
    target = c.start + off;
    if (off >= c.r.count && !last) target = lineEnd(s, c);
  }
  moveKeepingGoal(s, extend, target);
  return 0;
}

int esLineNumber(RichTextStore* s, int32_t position, int32_t* line, int32_t* column) {
  LinePos dirty{};
  // Lines from the first unsettled one on may still change their numbers, so they are answered
  // negative: index 6 gives 7 when settled and -7 otherwise.
  int32_t firstDirtyIndex = firstDirty(s, &dirty) ? dirty.index : lineCount(s);
  LinePos c = seekPos(s, position);
  *line = c.index >= firstDirtyIndex ? -(c.index + 1) : c.index + 1;
  *column = position - c.start;
  return 0;
}

int esGotoLine(RichTextStore* s, int32_t number, int32_t column) {
  LinePos c = seekPos(s, esCaretPos(s));
  // Lines count from 1; 0 or less stays on the caret's line.
  if (number > 0) c = seekIndex(s, number - 1);
  int32_t most = c.r.count - ((c.r.flags & LR_CRLF) ? 2 : 0);
  int32_t target = c.start + std::clamp<int32_t>(column, 0, std::max<int32_t>(0, most));
  esMoveCaretTo(s, 0, std::min(target, s->text.count));
  return 0;
}

int32_t esNearestLineStart(RichTextStore* s, int32_t y) {
  LinePos c = seekY(s, y < 0 ? 0 : y);
  if ((y - c.top) * 2 < c.r.height) return c.start;
  return std::min(c.start + c.r.count, s->text.count);
}

int32_t esLineTopByIndex(RichTextStore* s, int32_t number) { return seekIndex(s, number - 1).top; }

void esSetAnchorClamped(RichTextStore* s, int32_t position) {
  esSetAnchorAbs(s, std::clamp<int32_t>(position, 0, s->text.count));
}

void esMoveCaretClamped(RichTextStore* s, int extend, int32_t position) {
  esMoveCaretTo(s, extend, std::clamp<int32_t>(position, 0, s->text.count));
}

int esCaretPoint(RichTextStore* s, int32_t* x, int32_t* y, int32_t* height) {
  int rc = esCaretGeometry(s, esCaretPos(s), x, y, height);
  // Set on failure too, when x is 0 because esCaretGeometry clears it first.
  s->caretX = *x;
  return rc;
}

int esAnchorPoint(RichTextStore* s, int32_t* x, int32_t* y, int32_t* height) {
  return esCaretGeometry(s, esAnchorPos(s), x, y, height);
}

int esMarkX(RichTextStore* s, int id, int32_t* x) {
  *x = 0;
  int32_t at = esMarkPosition(s, id);
  if (at == 0x7FFFFFFF) return ESERR_INTERNAL;
  int32_t y, h;
  return esCaretGeometry(s, at, x, &y, &h);
}

// Scrolling -----------------------------------------------------------------------------------

namespace {

// Lays out the lines that need it from line index i on while their tops lie above limit (an
// absolute y), keeping the clean lines between them.
int layoutBelow(RichTextStore* s, int32_t i, int32_t limit) {
  LinePos c = seekIndex(s, i);
  for (int guard = 0; guard < 100000; ++guard) {
    while (clean(c.r) && c.top < limit)
      if (!stepForward(s, &c)) return 0;
    if (c.top >= limit) return 0;
    // layoutLines measures height from its own first line, so the absolute limit is made relative:
    // 3000 with a top of 1000 leaves 2000.
    int rc = layoutLines(s, c.index, c.start, s->text.count, limit - c.top);
    if (rc) return rc;
    c = seekIndex(s, c.index);
  }
  return 0;
}

// Lays out the lines within height above a position, going back over clean lines; at a line
// that needs layout the pass restarts at a paragraph start 4096 to 5120 characters before the
// point (not before that line), splitting the record there.
int layoutAbove(RichTextStore* s, int32_t point, int32_t height) {
  for (int guard = 0; guard < 10000; ++guard) {
    // Each round starts again at the point, since the pass before may have changed records and
    // heights above it. It ends when clean lines cover the height or reach the start of the text.
    LinePos c = seekPos(s, point);
    int32_t covered = 0;
    bool found = false;
    while (covered < height && stepBack(s, &c)) {
      if (!clean(c.r)) {
        found = true;
        break;
      }
      covered += c.r.height;
    }
    if (!found) return 0;
    // For a point at 10000 the restart is 5904, moved back to a paragraph start no further than
    // 4880. Without one in reach, the pass starts in the middle of a paragraph.
    int32_t restart = std::max<int32_t>(0, point - 4096);
    for (int32_t k = 0; k < 1024 && restart > 0 && charAt(s, restart - 1) != '\n'; ++k) --restart;
    restart = std::max(restart, c.start);
    int32_t index = c.index;
    if (restart > c.start && restart < c.start + c.r.count) {
      // The part before the restart stays unsettled with a stand-by height of 200, while the rest
      // keeps the record's own. The total grows by 200 to match.
      LineRecord front{LR_DIRTY, uint16_t(restart - c.start), 200};
      LineRecord rest = c.r;
      rest.count = uint16_t(c.r.count - front.count);
      rest.flags |= LR_DIRTY;
      LineRecord both[2] = {front, rest};
      int rc = spliceLines(s, c.index, 1, both, 2);
      if (rc) return rc;
      s->textHeight += 200;
      ++index;
    }
    // From the restart point to the point, keeping clean lines between.
    LinePos r = seekIndex(s, index);
    for (int inner = 0; inner < 100000 && r.start <= point; ++inner) {
      if (clean(r.r)) {
        if (!stepForward(s, &r)) break;
        continue;
      }
      int rc = layoutLines(s, r.index, r.start, point, kNoLimit);
      if (rc) return rc;
      r = seekIndex(s, r.index);
      if (clean(r.r) && !stepForward(s, &r)) break;
    }
  }
  return 0;
}

}  // namespace

int esScrollRange(RichTextStore* s, int32_t code, int32_t top, int32_t bottom) {
  int32_t h = bottom > top ? bottom - top : kNoLimit;
  if (code >= -1) {
    int32_t position = code == -1 ? esCaretPos(s) : std::clamp<int32_t>(code, 0, s->text.count);
    LinePos c = seekPos(s, position);
    LinePos before = c;
    // A short unsettled line below a clean one, as after typing, is laid out first and the lines
    // above after it. Otherwise the part above goes first. Both lambdas look the position up
    // afresh, because the first pass may change the table.
    bool lowerFirst = !clean(c.r) && c.r.count < 140 && (!stepBack(s, &before) || clean(before.r));
    auto below = [&] { return layoutBelow(s, seekPos(s, position).index, seekPos(s, position).top + h); };
    auto above = [&] { return position > 0 ? layoutAbove(s, position, h) : 0; };
    int rc = lowerFirst ? below() : above();
    if (!rc) rc = lowerFirst ? above() : below();
    return rc;
  }
  // Even codes work upwards from the bottom, over twice the height for -2 and four times for the
  // others. Odd codes from -3 down work downwards from the top.
  if (code == -2 || code % 2 == 0) {
    int32_t span = code == -2 ? 2 * h : 4 * h;
    if (h == kNoLimit) span = kNoLimit;
    LinePos c = seekY(s, bottom);
    return layoutAbove(s, std::min(c.start + c.r.count, s->text.count), span);
  }
  LinePos c = seekY(s, top);
  return layoutBelow(s, c.index, h == kNoLimit ? kNoLimit : c.top + 4 * h);
}

// The fast path for a text shown on one line.
int esLayoutPlainLine(RichTextStore* s) {
  int32_t len = s->text.count;
  if (len > 20000 || gsBlockCount(&s->text) > 1 || esRunCount(s, RL_FONT) != 1 || esRunCount(s, RL_RULER) != 1 ||
      esRunCount(s, RL_MARK) != 0)
    return ESERR_INTERNAL;
  std::string text(len, '\0');
  gsRead(&s->text, 0, text.data(), len);
  FontExtent e{};
  if (fonGetTextExtent(esFontAt(s, 0), device(s), text.data(), len, &e) != 0) return ESERR_INTERNAL;
  RulerRecord ru{};
  ruGetRuler(esRulerAt(s, 0), &ru);
  s->layoutWidth = ru.para.firstLine + ru.para.rightIndent + e.width;
  s->textHeight = e.height + 80 * (ru.para.spacing & 7);
  // One clean record for the whole text, its count including the end position, so that lookups
  // work as after a normal pass.
  std::vector<LineRecord> one{{uint16_t(ru.para.spacing & 7), uint16_t(std::min<int32_t>(len + 1, 65535)),
                               int16_t(s->textHeight)}};
  int rc = setLines(s, one);
  if (rc) return rc;
  s->state &= ~ES_LAYOUTPENDING;
  return 0;
}

// Band fitting -------------------------------------------------------------------------------

int esLayoutToPoint(RichTextStore* s, FitRecord* fit) {
  int rc = esLayoutAll(s);
  // An object that could not be measured stops the fitting at its line.
  int32_t stopLine = INT_MAX;
  if (rc == ESERR_OBJECT) {
    fit->stopObject = int16_t(s->stopObject);
    // The list is cut at the object's line, so the fitting below treats that line as not
    // available.
    stopLine = seekPos(s, esMarkPosition(s, s->stopObject)).index;
  } else if (rc) {
    return rc;
  }
  std::vector<LineRecord> L = lines(s);
  if (stopLine < int32_t(L.size())) L.resize(size_t(stopLine));
  int idx = std::max<int32_t>(0, fit->lineIndex);
  int32_t left = fit->height, used = 0, pos = fit->position;
  int first = idx;
  auto endsPara = [&](int j) { return (L[j].flags & LR_CRLF) || j + 1 == int(L.size()); };
  while (idx < int(L.size()) && left >= 0) {
    // With mustTake the first line is taken even when it is too high, so that a band makes
    // progress. It leaves a negative rest, which ends the loop.
    if (L[idx].height > left && !(fit->mustTake && idx == first)) break;
    left -= L[idx].height;
    used += L[idx].height;
    pos += L[idx].count;
    ++idx;
  }
  if (idx < int(L.size()) && fit->stopObject <= 0 && left >= L[idx].height - (L[idx].flags & 7) * 80 &&
      L[idx].height - (L[idx].flags & 7) * 80 > 0 && left > 0 && idx > first &&
      left >= L[idx].height - (L[idx].flags & 7) * 80) {
    // Taken although only its extra spacing does not fit. A line of 400 with two steps needs 240,
    // so 250 left is enough; the full 400 is counted, and the used height may exceed what was
    // offered.
    used += L[idx].height;
    pos += L[idx].count;
    ++idx;
  }
  if ((s->mode & ES_MODE_KEEPLINES) && idx < int(L.size()) && idx > first) {
    // A paragraph's last line never starts the next band alone, nor its first line ends one.
    if (endsPara(idx) && !endsPara(idx - 1)) {
      --idx;
      used -= L[idx].height;
      pos -= L[idx].count;
    }
    if (idx > first && idx < int(L.size())) {
      int j = idx - 1;
      bool startsPara = j == 0 || endsPara(j - 1);
      if (startsPara && !endsPara(j)) {
        idx = j;
        used -= L[j].height;
        pos -= L[j].count;
      }
    }
  }
  fit->height = used;
  // The last record counts one beyond the text, which is taken off here.
  fit->position = std::min(pos, s->text.count);
  fit->nextHeight = idx < int(L.size()) ? L[idx].height : 0;
  fit->lineIndex = idx;
  fit->atEnd = idx >= int(L.size());
  // An object stopped the fitting, so the text is not at its end even though the shortened list is
  // used up.
  if (stopLine != INT_MAX) {
    fit->objectHeight = used;
    fit->atEnd = 0;
    fit->nextHeight = 0;
  }
  return 0;
}
