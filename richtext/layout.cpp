// Layout: the line table kept in step with edits, line breaking with fonts, tabs and
// paragraph settings, incremental passes that stop at clean lines, line images, the caret's
// rectangle, moves by line and the fitting of lines into report bands.
#include <algorithm>
#include <climits>
#include <cstring>

#include "coresvc/fastmem.h"
#include "internal.h"

using namespace rt;

namespace rt {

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
    return 0;
  }
  GapSequence fresh;
  gsInit(&fresh, 0, sizeof(LineRecord));
  int rc = gsReplace(&fresh, 0, int32_t(table.size() * sizeof(LineRecord)), table.data());
  if (rc) {
    gsFree(&fresh);
    return rc;
  }
  gsFree(&s->lineTable);
  s->lineTable = fresh;
  gsCheckpoint(&s->lineTable);
  return 0;
}

}  // namespace rt

namespace {

constexpr int32_t kNoLimit = INT_MAX / 4;
constexpr int kLineBudget = 5000;

bool clean(const LineRecord& r) { return !(r.flags & (LR_DIRTY | LR_CHECK)); }

// Index of the line that holds a position (a boundary belongs to the line starting there,
// the end of the text to the last line) and that line's start.
int locate(const std::vector<LineRecord>& L, int32_t position, int32_t* start) {
  int32_t p = 0;
  for (size_t i = 0; i < L.size(); ++i) {
    if (position < p + L[i].count || i + 1 == L.size()) {
      *start = p;
      return int(i);
    }
    p += L[i].count;
  }
  *start = 0;
  return 0;
}

struct Segment {
  int32_t offset;  // in the line
  int32_t x;       // where the text after a tab starts
  int kind;        // tab stop kind
  int leader;
};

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
};

struct Measure {
  RichTextStore* s;
  int dev;
  std::vector<Run> fonts, colours, rulers;
  int32_t len;
  // A window of the text around where the pass reads (layout reads one line at a time).
  mutable std::string window;
  mutable int32_t base = 0;

  explicit Measure(RichTextStore* st) : s(st), dev(device(st)) {
    fonts = runsOf(st, RL_FONT);
    colours = runsOf(st, RL_COLOUR);
    rulers = runsOf(st, RL_RULER);
    len = st->text.count;
  }
  const char* ptr(int32_t p, int32_t n) const {
    if (p < base || p + n > base + int32_t(window.size())) {
      base = std::max<int32_t>(0, p - 1024);
      int32_t size = std::min<int32_t>(len - base, std::max<int32_t>(n + 2048, 16384));
      window.resize(size);
      gsRead(&s->text, base, window.data(), size);
    }
    return window.data() + (p - base);
  }
  char ch(int32_t p) const { return p >= 0 && p < len ? *ptr(p, 1) : 0; }
  FontId fontAt(int32_t p) const { return fonts.empty() ? defaultFont() : FontId(fonts[runIndexAt(fonts, p)].value); }
  int32_t nextFontChange(int32_t p) const {
    auto it = std::upper_bound(fonts.begin(), fonts.end(), p, [](int32_t v, const Run& r) { return v < r.start; });
    return it == fonts.end() ? len : it->start;
  }
  int32_t width(int32_t p, int32_t n) const {
    int32_t w = 0;
    while (n > 0) {
      int32_t e = std::min(p + n, nextFontChange(p));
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
  LineResult out;
  RichTextStore* s = m.s;
  uint32_t handle = m.rulers.empty() ? 0 : m.rulers[runIndexAt(m.rulers, p)].value;
  RulerRecord ru{};
  ruGetRuler(handle, &ru);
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
  struct BreakPoint {
    int32_t chars;
    int32_t x;
    size_t tabs;
  } last{-1, 0, 0};
  auto end = [&](bool overflow) {
    if (overflow && last.chars > 0) {
      q = p + last.chars;
      x = last.x;
      out.tabs.resize(last.tabs);
    }
  };
  bool ended = false;
  while (!ended) {
    if (q >= m.len) {
      out.textEnd = true;
      break;
    }
    char c = m.ch(q);
    if (c == '\r' && q + 1 < m.len && m.ch(q + 1) == '\n') {
      out.paraEnd = true;
      break;
    }
    if (budget <= 0) {
      end(true);
      break;
    }
    if (c == '\t') {
      const TabStop* stop = nullptr;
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
        kind = stop->kind & 0x1F;
        leader = stop->kind >> 5;
        decimal = char(stop->decimal ? stop->decimal : '.');
      } else if (ru.para.tabInterval >= 1) {
        pos = (x / ru.para.tabInterval + 1) * ru.para.tabInterval;
      } else {
        ++q;
        --budget;
        break;
      }
      ++q;
      --budget;
      if (pos >= right) {
        out.tabs.push_back({q - p - 1, right, TAB_LEFT, leader});
        x = right;
        break;
      }
      if (kind == TAB_LEFT || kind == TAB_REMOVE) {
        x = pos;
        out.tabs.push_back({q - p - 1, x, TAB_LEFT, leader});
        last = {q - p, x, out.tabs.size()};
        continue;
      }
      // Right, centre and decimal tabs place the text that follows them.
      int32_t e = q;
      while (e < m.len && m.ch(e) != '\t' && m.ch(e) != '\r') ++e;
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
        start = pos - m.width(q, d - q);
      }
      if (start < x) start = x;
      x = start;
      out.tabs.push_back({q - p - 1, x, kind, leader});
      out.specialTab = true;
      continue;
    }
    // A stretch in one font up to the next tab, line end or font change.
    int32_t e = std::min(m.nextFontChange(q), q + std::min(budget, 510));
    int32_t k = q;
    while (k < e && m.ch(k) != '\t' && m.ch(k) != '\r') ++k;
    if (k == q) k = q + 1;
    int32_t n = k - q;
    FontBreak br{};
    int32_t rem = right - x;
    fonFindBreak(m.fontAt(q), m.dev, m.ptr(q, n), int(n), rem < 0 ? 0 : rem, q != p, &br);
    int32_t taken = std::max(br.fitCount, br.breakCount);
    if (taken >= n) {
      int32_t w = m.width(q, n);
      if (br.breakCount > 0 && br.breakCount < n) last = {q - p + br.breakCount, x + br.breakWidth, out.tabs.size()};
      x += w;
      q += n;
      budget -= n;
      if (m.ch(q - 1) == ' ') last = {q - p, x, out.tabs.size()};
      if (x > right && m.ch(q - 1) != ' ') {
        end(true);
        break;
      }
      continue;
    }
    // The stretch does not fit.
    if (br.breakCount > 0) {
      x += br.breakWidth;
      q += br.breakCount;
    } else if (last.chars > 0) {
      end(true);
    } else if (q == p || br.fitCount == 0) {
      // A character wider than the line stands alone on it.
      int32_t one = std::max<int32_t>(br.fitCount, 1);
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
  out.count = out.chars + (out.paraEnd ? 2 : 0) + (out.textEnd || (q >= m.len && !out.paraEnd) ? 1 : 0);
  if (out.paraEnd && q + 2 >= m.len) {
    // A paragraph end at the very end leaves one more, empty line.
  }
  m.heights(p, std::max<int32_t>(out.chars, 1), &out.ascent, &out.descent);
  out.ascent += ru.para.spacing * 80;
  out.height = out.ascent + out.descent;
  out.flags = uint16_t(ru.para.spacing & 7) | (out.paraEnd ? LR_CRLF : 0);
  out.alignment = ru.para.alignment & 3;
  if (out.specialTab) out.alignment = 0;
  if (out.alignment == 3 && (out.paraEnd || out.textEnd || q >= m.len)) out.alignment = 0;
  if (!wrap && ((s->mode & ES_MODE_SIZING) == 1 || out.endX > s->wrapWidth)) out.alignment = 0;
  return out;
}

// Lays out lines from line index li (starting at position p, y top) until end is passed and a
// clean old line meets the new ones (mode 0x02), or until y reaches limit.
int layoutLines(RichTextStore* s, int li, int32_t p, int32_t endPos, int32_t limit) {
  Measure m(s);
  std::vector<LineRecord> L = lines(s);
  std::vector<LineRecord> fresh;
  int oi = li;
  int32_t oldStart = p;
  int32_t pos = p;
  int32_t widest = 0;
  int32_t y = 0;
  bool textEnd = false;
  while (true) {
    LineResult r = breakLine(m, pos);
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
      if (r.paraEnd) {
        // The empty last line after a final paragraph end.
        LineResult tail = breakLine(m, pos);
        fresh.push_back({tail.flags, 1, int16_t(tail.height)});
        y += tail.height;
      }
      textEnd = true;
      break;
    }
    while (oi < int(L.size()) && oldStart + L[oi].count <= pos) oldStart += L[oi++].count;
    // The new lines meet a clean old line: the rest stays as it is.
    if (oi < int(L.size()) && oldStart == pos && clean(L[oi])) break;
    if (pos > endPos || y >= limit) break;
  }
  if (textEnd) {
    oi = int(L.size());
    oldStart = m.len + 1;
  }
  std::vector<LineRecord> out(L.begin(), L.begin() + li);
  out.insert(out.end(), fresh.begin(), fresh.end());
  if (oi < int(L.size()) && oldStart < pos) {
    LineRecord rest = L[oi];
    rest.count = uint16_t(oldStart + rest.count - pos);
    rest.flags |= LR_DIRTY;
    out.push_back(rest);
    ++oi;
  }
  out.insert(out.end(), L.begin() + std::min<size_t>(oi, L.size()), L.end());
  int rc = setLines(s, out);
  if (rc) return rc;
  int32_t h = 0;
  for (const LineRecord& r : out) h += r.height;
  s->textHeight = h;
  if (!(s->mode & ES_MODE_WRAP)) s->layoutWidth = std::max(s->layoutWidth, widest);
  return s->callbacks->linesLaidOut(s, 0, 0, y, 0x02);
}

}  // namespace

void esLayoutChangeHandler(RichTextStore* s, int32_t position, int32_t deleted, int32_t inserted, int32_t wordStart) {
  s->state |= ES_LAYOUTPENDING;
  std::vector<LineRecord> L = lines(s);
  if (L.empty()) L.push_back({LR_DIRTY, 1, defaultLineHeight()});
  int32_t start;
  int i = locate(L, position, &start);
  int32_t offset = position - start;
  if (wordStart >= offset && i > 0 && !(L[i - 1].flags & LR_CRLF)) L[i - 1].flags |= LR_CHECK;
  int32_t replaced = std::min(deleted, inserted);
  {
    int32_t st = start;
    for (int j = i; j < int(L.size()) && st < position + replaced; ++j) {
      L[j].flags |= LR_DIRTY;
      st += L[j].count;
    }
  }
  if (inserted < deleted) {
    int32_t diff = deleted - inserted;
    for (int j = i; j < int(L.size()) && diff > 0; ++j) {
      int32_t take = std::min<int32_t>(diff, L[j].count);
      L[j].count = uint16_t(L[j].count - take);
      L[j].flags |= LR_DIRTY;
      diff -= take;
    }
  } else if (inserted > deleted) {
    int32_t c = L[i].count + (inserted - deleted);
    std::vector<LineRecord> extra;
    while (c >= 32768 + 1) {
      extra.push_back({LR_DIRTY, 32768, 0});
      c -= 32768;
    }
    L[i].count = uint16_t(c);
    L.insert(L.begin() + i + 1, extra.begin(), extra.end());
  }
  L[i].flags |= LR_DIRTY;
  // Records emptied by a deletion go (a pass would drop them anyway).
  std::vector<LineRecord> kept;
  for (size_t j = 0; j < L.size(); ++j)
    if (L[j].count || j + 1 == L.size()) kept.push_back(L[j]);
  if (kept.back().count == 0) kept.back().count = 1;
  setLines(s, kept);
}

void esInvalidateLayout(RichTextStore* s) {
  std::vector<LineRecord> L = lines(s);
  for (LineRecord& r : L) r.flags |= LR_DIRTY;
  setLines(s, L);
  s->state |= ES_LAYOUTPENDING;
}

void esSetWrapWidth(RichTextStore* s, int32_t width) {
  int32_t w = fonRoundDownx(device(s), width);
  std::vector<LineRecord> L = lines(s);
  if (w == s->wrapWidth) {
    if (!L.empty()) L[0].flags |= LR_DIRTY;
  } else {
    for (LineRecord& r : L) r.flags |= LR_DIRTY;
  }
  setLines(s, L);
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

int esLayoutFromCaret(RichTextStore* s, int* done) {
  std::vector<LineRecord> L = lines(s);
  int32_t p = 0;
  for (size_t i = 0; i < L.size(); ++i) {
    if (!clean(L[i])) {
      // A line marked for checking is laid out from its own start.
      *done = 0;
      return layoutLines(s, int(i), p, std::min(s->text.count, p + 4096), kNoLimit);
    }
    p += L[i].count;
  }
  s->state &= ~ES_LAYOUTPENDING;
  *done = 1;
  return 0;
}

int esLayoutAll(RichTextStore* s) {
  int done = 0;
  for (int guard = 0; !done && guard < 1000000; ++guard) {
    int rc = esLayoutFromCaret(s, &done);
    if (rc) return rc;
  }
  return 0;
}

int32_t esLineCount(const RichTextStore* s) { return s->lineTable.count / int32_t(sizeof(LineRecord)); }
LineRecord esLineRecord(const RichTextStore* s, int32_t index) {
  LineRecord r{};
  gsRead(&s->lineTable, index * int32_t(sizeof r), &r, sizeof r);
  return r;
}
int32_t esLineStart(const RichTextStore* s, int32_t index) {
  std::vector<LineRecord> L = lines(s);
  int32_t p = 0;
  for (int32_t i = 0; i < index && i < int32_t(L.size()); ++i) p += L[i].count;
  return p;
}
int32_t esLineTop(const RichTextStore* s, int32_t index) {
  std::vector<LineRecord> L = lines(s);
  int32_t y = 0;
  for (int32_t i = 0; i < index && i < int32_t(L.size()); ++i) y += L[i].height;
  return y;
}
int32_t esLineIndexAt(const RichTextStore* s, int32_t position) {
  int32_t start;
  return locate(lines(s), position, &start);
}

// Line images --------------------------------------------------------------------------------

namespace {
LineImage* gPool[50];
int gPoolCount = 0;

LineImage* newImage() {
  LineImage* im = gPoolCount ? gPool[--gPoolCount] : nullptr;
  if (!im) {
    im = static_cast<LineImage*>(fastmalloc(sizeof(LineImage)));
    if (!im) return nullptr;
    std::memset(im, 0, sizeof *im);
  }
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
  COLORREF colour = m.colours.empty() ? 0 : m.colours[runIndexAt(m.colours, p)].value;
  addItem(im, {0, 0, 0, font, 0, 0, 0});
  addItem(im, {3, 0, 0, int32_t(colour), 0, 0, 0});
  size_t t = 0;
  for (int32_t i = 1; i <= n; ++i) {
    bool tab = t < r.tabs.size() && r.tabs[t].offset == i - 1;
    if (tab) {
      addItem(im, {1, i - 1, 0, r.tabs[t].leader, r.tabs[t].x, 0, 0});
      ++t;
    }
    if (i == n) break;
    FontId f = m.fontAt(p + i);
    if (f != font) addItem(im, {0, i, 0, (font = f), 0, 0, 0});
    COLORREF c = m.colours.empty() ? 0 : m.colours[runIndexAt(m.colours, p + i)].value;
    if (c != colour) addItem(im, {3, i, 0, int32_t(colour = c), 0, 0, 0});
  }
  // Leftover and alignment.
  int32_t leftover = r.right - r.endX;
  if (leftover < 0 || r.right >= kNoLimit / 2) leftover = 0;
  im->leftover = leftover;
  int32_t shift = r.alignment == 1 ? leftover / 2 : r.alignment == 2 ? leftover : 0;
  if (shift) {
    int lastTab = -1;
    for (int i = 0; i < im->itemCount; ++i)
      if (im->items[i].kind == 1) lastTab = i;
    if (lastTab >= 0)
      im->items[lastTab].x += shift, im->lastTab = lastTab;
    else
      im->left += shift;
  }
  if (r.alignment == 3) {
    int32_t lastTabOff = -1;
    for (int i = 0; i < im->itemCount; ++i)
      if (im->items[i].kind == 1) lastTabOff = im->items[i].offset;
    int32_t end = n;
    while (end > 0 && im->text[end - 1] == ' ') --end;
    im->textLength = end;
    int16_t spaces = 0;
    for (int32_t i = lastTabOff + 1; i < end; ++i)
      if (im->text[i] == ' ') ++spaces;
    im->spaces = spaces;
    im->leftover = r.right - (r.endX - m.width(p + end, n - end));
    if (!spaces) im->alignment = 0;
  }
  // Item widths: the text from each item to the next.
  for (int i = 0; i < im->itemCount; ++i) {
    int32_t from = im->items[i].offset + (im->items[i].kind == 1 ? 1 : 0);
    int32_t to = i + 1 < im->itemCount ? im->items[i + 1].offset : im->textLength;
    im->items[i].width = to > from ? m.width(p + from, to - from) : 0;
  }
  return im;
}
}  // namespace

void esFreeLineImage(LineImage* im) {
  if (!im) return;
  if (gPoolCount < 50) {
    gPool[gPoolCount++] = im;
    return;
  }
  if (im->text) fastfree(im->text);
  if (im->items) fastfree(im->items);
  fastfree(im);
}

void esDropImages(RichTextStore* s) {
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
  std::vector<LineRecord> L = lines(s);
  int32_t y = 0, p = 0;
  for (const LineRecord& r : L) {
    if (y + r.height > top && (y < bottom || bottom <= top)) {
      LineImage* im = buildImage(s, m, p, r, y);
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
    y += r.height;
    p += r.count;
  }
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
  std::vector<LineRecord> L = lines(s);
  int32_t start;
  int i = locate(L, position, &start);
  if (!clean(L[i])) return ESERR_NEEDSLAYOUT;
  int32_t top = 0;
  for (int j = 0; j < i; ++j) top += L[j].height;
  Measure m(s);
  *image = buildImage(s, m, start, L[i], top);
  return *image ? 0 : ESERR_NOMEM;
}

int32_t esImageX(RichTextStore* s, const LineImage* im, int32_t offset) {
  int dev = device(s);
  int32_t x = im->left;
  FontId font = defaultFont();
  for (int i = 0; i < im->itemCount; ++i) {
    const LineItem& it = im->items[i];
    if (it.offset > offset || (it.kind == 1 && it.offset >= offset)) break;
    if (it.kind == 0) font = FontId(it.value);
    if (it.kind == 1) x = it.x;
    int32_t from = it.offset + (it.kind == 1 ? 1 : 0);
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
    if (d < bestDist) bestDist = d, best = off;
  }
  return best;
}

int esCaretGeometry(RichTextStore* s, int32_t position, int32_t* x, int32_t* y, int32_t* height) {
  *x = *y = *height = 0;
  std::vector<LineRecord> L = lines(s);
  int32_t start;
  int i = locate(L, position, &start);
  if (i > 0 && (L[i].flags & LR_OBJECT) && !(L[i - 1].flags & LR_OBJECT)) {
    position = start;
    --i;
  }
  LineImage* im = nullptr;
  int rc = esLineImageAt(s, position, &im);
  if (rc) return rc;
  if (position == s->text.count && position > 0 && charAt(s, position - 1) == '\n' && im->start == position) {
    *x = 0;
  } else {
    s->callbacks->caretGeometry(s, im, position - im->start, x, y, height);
  }
  *y = im->top;
  *height = im->height;
  esFreeLineImage(im);
  return 0;
}

int esMoveCaretLine(RichTextStore* s, int extend, int code) {
  std::vector<LineRecord> L = lines(s);
  int32_t caret = esCaretPos(s);
  int32_t start;
  int i = locate(L, caret, &start);
  auto endOf = [&](int j, int32_t st) {
    int32_t e = st + L[j].count;
    if (j + 1 == int(L.size())) return s->text.count;
    return e - ((L[j].flags & LR_CRLF) ? 2 : 1);
  };
  int32_t target = caret;
  if (code == 12) {
    target = start;
    s->state |= ES_GOALSTALE;
  } else if (code == 13) {
    target = endOf(i, start);
    s->state |= ES_GOALSTALE;
  } else if (code == 14 || code == 15) {
    if (s->state & ES_GOALSTALE) {
      int32_t x, y, h;
      esCaretGeometry(s, caret, &x, &y, &h);
      s->goalX = x;
    }
    s->state &= ~ES_GOALSTALE;
    int j = code == 14 ? i - 1 : i + 1;
    if (j < 0) {
      target = 0;
    } else if (j >= int(L.size())) {
      target = s->text.count;
    } else {
      int32_t st = code == 14 ? start - L[j].count : start + L[i].count;
      LineImage* im = nullptr;
      int rc = esLineImageAt(s, st, &im);
      if (rc) return rc;
      int32_t off = s->callbacks->hitTest(s, im, s->goalX);
      esFreeLineImage(im);
      target = st + off;
      if (off >= L[j].count - ((L[j].flags & LR_CRLF) ? 2 : 0) && j + 1 < int(L.size())) target = endOf(j, st);
      target = std::min(target, endOf(j, st));
    }
  } else {
    esMoveCaretUnit(s, extend, code);
    return 0;
  }
  uint8_t goal = s->state & ES_GOALSTALE;
  esMoveCaretTo(s, extend, target);
  s->state = uint8_t((s->state & ~ES_GOALSTALE) | goal);
  return 0;
}

int esSelectLines(RichTextStore* s, int code) {
  esSetSelecting(s, 1);
  if (code == 3) {
    bool anchorFirst = esAnchorPos(s) <= esCaretPos(s);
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
  std::vector<LineRecord> L = lines(s);
  if (y < 0) y = 0;
  int32_t top = 0, start = 0;
  int i = 0;
  for (; i + 1 < int(L.size()) && top + L[i].height <= y; ++i) top += L[i].height, start += L[i].count;
  int32_t target;
  if (snap) {
    target = (y - top) * 2 < L[i].height ? start : std::min(start + L[i].count, s->text.count);
  } else if (!clean(L[i])) {
    target = y >= top + L[i].height ? start + L[i].count : start;
  } else if (y >= top + L[i].height) {
    target = i + 1 == int(L.size()) ? s->text.count : start + L[i].count - ((L[i].flags & LR_CRLF) ? 2 : 1);
  } else {
    LineImage* im = nullptr;
    int rc = esLineImageAt(s, start, &im);
    if (rc) return rc;
    int32_t off = s->callbacks->hitTest(s, im, x);
    esFreeLineImage(im);
    target = start + off;
    if (off >= L[i].count && i + 1 < int(L.size())) target = start + L[i].count - ((L[i].flags & LR_CRLF) ? 2 : 1);
  }
  uint8_t goal = s->state & ES_GOALSTALE;
  esMoveCaretTo(s, extend, std::min(target, s->text.count));
  s->state = uint8_t((s->state & ~ES_GOALSTALE) | goal);
  return 0;
}

int esLineNumber(RichTextStore* s, int32_t position, int32_t* line, int32_t* column) {
  std::vector<LineRecord> L = lines(s);
  int32_t start;
  int i = locate(L, position, &start);
  int firstDirty = int(L.size());
  for (int j = 0; j < int(L.size()); ++j)
    if (!clean(L[j])) {
      firstDirty = j;
      break;
    }
  *line = i >= firstDirty ? -(i + 1) : i + 1;
  *column = position - start;
  return 0;
}

// Band fitting -------------------------------------------------------------------------------

int esLayoutToPoint(RichTextStore* s, FitRecord* fit) {
  int rc = esLayoutAll(s);
  if (rc) return rc;
  std::vector<LineRecord> L = lines(s);
  int idx = std::max<int32_t>(0, fit->lineIndex);
  int32_t left = fit->height, used = 0, pos = fit->position;
  int first = idx;
  auto endsPara = [&](int j) { return (L[j].flags & LR_CRLF) || j + 1 == int(L.size()); };
  while (idx < int(L.size()) && left >= 0) {
    if (L[idx].height > left && !(fit->mustTake && idx == first)) break;
    left -= L[idx].height;
    used += L[idx].height;
    pos += L[idx].count;
    ++idx;
  }
  if (idx < int(L.size()) && fit->stopObject <= 0 && left >= L[idx].height - (L[idx].flags & 7) * 80 &&
      L[idx].height - (L[idx].flags & 7) * 80 > 0 && left > 0 && idx > first &&
      left >= L[idx].height - (L[idx].flags & 7) * 80) {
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
  fit->position = std::min(pos, s->text.count);
  fit->nextHeight = idx < int(L.size()) ? L[idx].height : 0;
  fit->lineIndex = idx;
  fit->atEnd = idx >= int(L.size());
  return 0;
}
