// Formatted text: DrawTextA and DrawTextExA lay text out in a rectangle (line breaks,
// word wrapping, tabs, '&' prefixes, ellipses, alignment) and draw it, or measure it for
// DT_CALCRECT.
#include <algorithm>
#include <cstring>
#include <string>
#include "textrun.h"
#include "xform.h"

using namespace vrgdi;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The text after prefix processing: each shown byte, whether it is underlined as a
// prefixed character, and the index of the source byte it comes from.
struct Shown {
  std::vector<unsigned char> chars;
  std::vector<unsigned char> marked;
  std::vector<int> source;
};

// '&' underlines the next character, "&&" shows one '&', and a lone '&' at the end shows
// nothing.
Shown ApplyPrefixes(const unsigned char* text, int count, bool prefixes) {
  Shown shown;
  shown.chars.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    unsigned char c = text[i];
    bool mark = false;
    if (prefixes && c == '&') {
      if (i + 1 >= count) break;
      ++i;
      c = text[i];
      mark = c != '&';
    }
    shown.chars.push_back(c);
    shown.marked.push_back(mark ? 1 : 0);
    shown.source.push_back(i);
  }
  return shown;
}

// One line as it is drawn.
struct Line {
  std::vector<unsigned char> chars;
  std::vector<unsigned char> marked;
  std::vector<int> offsets;
  int width = 0;
};

struct Layout {
  DcObject* dc = nullptr;
  FontRealization* font = nullptr;
  bool expandTabs = false;
  TabStops tabs;
  int available = 0;  // width in device pixels for the lines
  int extra = 0;      // the context's character extra in device pixels

  void Measure(Line& line) const {
    const unsigned char* chars = line.chars.data();
    int count = int(line.chars.size());
    if (expandTabs)
      LayoutTabbedRun(dc, *font, chars, count, tabs, line.offsets);
    else
      LayoutRun(dc, *font, chars, count, nullptr, line.offsets);
    line.width = line.offsets[size_t(count)];
  }

  // The position after character c that starts at `position` (pixels from the line's start).
  int Step(int position, unsigned char c) const {
    if (c == '\t' && expandTabs) return std::max(position, tabs.Next(position));
    return position + font->advance[c] + extra;
  }

  Line Make(const Shown& shown, size_t from, size_t to) const {
    Line line;
    line.chars.assign(shown.chars.begin() + std::ptrdiff_t(from), shown.chars.begin() + std::ptrdiff_t(to));
    line.marked.assign(shown.marked.begin() + std::ptrdiff_t(from), shown.marked.begin() + std::ptrdiff_t(to));
    Measure(line);
    return line;
  }
};

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t'; }

// Breaks one paragraph [from, to) into lines no wider than the layout's width: at spaces,
// dropping the spaces at each break; a word wider than the line is broken between
// characters unless `keepWords` (an ellipsis will shorten it instead).
void WrapParagraph(const Layout& layout, const Shown& shown, size_t from, size_t to, bool keepWords,
                   std::vector<Line>& lines) {
  const std::vector<unsigned char>& c = shown.chars;
  size_t start = from;
  while (true) {
    // The first character whose right edge passes the width, measured from the line's start.
    size_t over = start;
    int position = 0;
    while (over < to) {
      int next = layout.Step(position, c[over]);
      if (next > layout.available) break;
      position = next;
      ++over;
    }
    if (over >= to) {
      lines.push_back(layout.Make(shown, start, to));
      return;
    }
    // The last break before it: the start of a run of spaces after some non-space; spaces
    // that run past the edge end the line there as well.
    size_t breakAt = 0, resume = 0;
    bool found = false;
    for (size_t i = over; i > start; --i) {
      if (IsSpace(c[i]) && !IsSpace(c[i - 1])) {
        breakAt = i;
        found = true;
        break;
      }
    }
    if (!found) {
      if (keepWords) {
        // The word stays whole on its line, up to the next space.
        breakAt = over;
        while (breakAt < to && !IsSpace(c[breakAt])) ++breakAt;
      } else {
        breakAt = std::max(over, start + 1);
      }
    }
    resume = breakAt;
    while (resume < to && IsSpace(c[resume])) ++resume;  // spaces at a break vanish
    lines.push_back(layout.Make(shown, start, breakAt));
    start = resume;
    if (start >= to) return;
  }
}

// Shortens a line that is wider than the layout with "...": at its end, or, for a path,
// in the middle so that the part from the last backslash stays. Answers the part of the
// line kept before the ellipsis and where the kept tail starts (for DT_MODIFYSTRING).
bool Ellipsize(const Layout& layout, Line& line, bool path, size_t& keptHead, size_t& tailStart) {
  if (line.width <= layout.available) return false;
  static const unsigned char dots[] = {'.', '.', '.'};
  size_t n = line.chars.size();
  auto widthOf = [&](const std::vector<unsigned char>& chars) {
    Line probe;
    probe.chars = chars;
    probe.marked.assign(chars.size(), 0);
    layout.Measure(probe);
    return probe.width;
  };
  size_t tail = n;
  if (path) {
    for (size_t i = n; i-- > 0;) {
      if (line.chars[i] == '\\') {
        tail = i;
        break;
      }
    }
    if (tail == 0) tail = n;  // nothing before the last component to take out
  }
  // The longest head that fits with the dots and the tail.
  // (the width grows with the head, so the longest is found by halving)
  auto fits = [&](size_t head) {
    std::vector<unsigned char> probe(line.chars.begin(), line.chars.begin() + std::ptrdiff_t(head));
    probe.insert(probe.end(), dots, dots + 3);
    probe.insert(probe.end(), line.chars.begin() + std::ptrdiff_t(tail), line.chars.end());
    return widthOf(probe) <= layout.available;
  };
  size_t best = 0;
  size_t low = 1, high = std::min(tail, n);
  while (low <= high) {
    size_t mid = low + (high - low) / 2;
    if (fits(mid)) {
      best = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  if (path && tail < n && best == 0) {
    // Not even the last component fits with the dots: shorten it at its end instead.
    return Ellipsize(layout, line, false, keptHead, tailStart);
  }
  Line shortened;
  shortened.chars.assign(line.chars.begin(), line.chars.begin() + std::ptrdiff_t(best));
  shortened.marked.assign(line.marked.begin(), line.marked.begin() + std::ptrdiff_t(best));
  shortened.chars.insert(shortened.chars.end(), dots, dots + 3);
  shortened.marked.insert(shortened.marked.end(), 3, 0);
  shortened.chars.insert(shortened.chars.end(), line.chars.begin() + std::ptrdiff_t(tail), line.chars.end());
  shortened.marked.insert(shortened.marked.end(), line.marked.begin() + std::ptrdiff_t(tail), line.marked.end());
  layout.Measure(shortened);
  line = std::move(shortened);
  keptHead = best;
  tailStart = tail;
  return true;
}

int DrawFormatted(HDC dc, LPSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params, bool mayModify) {
  Guard guard(TableLock());
  DcObject* context = FindDc(dc);
  if (context == nullptr) return 0;
  if (rect == nullptr || (text == nullptr && count != 0) ||
      (params != nullptr && params->cbSize != sizeof(DRAWTEXTPARAMS))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (count < 0) count = text ? int(std::min<size_t>(std::strlen(text), size_t(1) << 27)) : 0;
  if (count > (1 << 27)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  FontRealization* font = RealizeFont(context);
  if (font == nullptr) return 0;
  const TEXTMETRICA& tm = font->metrics;

  // DT_TABSTOP takes bits 8..15 for the tab size in average character widths.
  int tabChars = 8;
  if (format & DT_TABSTOP) {
    tabChars = int((format >> 8) & 0xFF);
    format &= ~0xFF00u;
  }
  if (params != nullptr && params->iTabLength > 0) tabChars = params->iTabLength;
  int leftMargin = params ? std::max(0, LengthToDeviceX(context, params->iLeftMargin)) : 0;
  int rightMargin = params ? std::max(0, LengthToDeviceX(context, params->iRightMargin)) : 0;
  if (params != nullptr) params->uiLengthDrawn = 0;
  if (count == 0) {
    if (format & DT_CALCRECT) {
      rect->right = rect->left;
      rect->bottom = rect->top;
    }
    return 0;
  }

  // Rectangles are kept to 27 bits, as the other primitives keep theirs.
  auto inRange = [](LONG v) { return v >= -(1 << 27) && v <= (1 << 27); };
  if (!inRange(rect->left) || !inRange(rect->top) || !inRange(rect->right) || !inRange(rect->bottom)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  RECT box = RectToDevice(context, *rect);
  const bool single = (format & DT_SINGLELINE) != 0;
  const bool path = (format & DT_PATH_ELLIPSIS) != 0;
  const bool ellipsis = (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0;
  Layout layout;
  layout.dc = context;
  layout.font = font;
  layout.expandTabs = (format & DT_EXPANDTABS) != 0;
  layout.extra = context->text.charExtra == 0 ? 0 : LengthToDeviceX(context, context->text.charExtra);
  layout.tabs.interval = std::max(1, tabChars) * std::max<int>(1, tm.tmAveCharWidth);
  layout.available = std::max(0, int(box.right - box.left) - leftMargin - rightMargin);

  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const bool prefixes = (format & DT_NOPREFIX) == 0 && std::memchr(bytes, '&', size_t(count)) != nullptr;
  const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  if ((format & DT_CALCRECT) && single && !ellipsis && !layout.expandTabs && !prefixes) {
    // One line of the text as it stands: its run's width and one line's height, as the
    // layout below measures it, without building its lines.
    std::vector<int> offsets;
    LayoutRun(context, *font, bytes, count, nullptr, offsets);
    int top = box.top;
    if (format & DT_VCENTER)
      top = box.top + (int(box.bottom - box.top) - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      top = box.bottom - lineHeight;
    if (params != nullptr) params->uiLengthDrawn = UINT(count);
    int answer = (format & (DT_VCENTER | DT_BOTTOM)) ? top + lineHeight - int(box.top) : lineHeight;
    int width = LengthToLogicalX(context, leftMargin + offsets[size_t(count)] + rightMargin);
    int height = LengthToLogicalY(context, lineHeight);
    rect->right = rect->left + (ScaleX(context, 1 << 16) < 0 ? -width : width);
    rect->bottom = rect->top + (ScaleY(context, 1 << 16) < 0 ? -height : height);
    return LengthToLogicalY(context, answer);
  }
  Shown shown = ApplyPrefixes(bytes, count, (format & DT_NOPREFIX) == 0);
  std::vector<Line> lines;
  size_t n = shown.chars.size();
  size_t start = 0;
  while (true) {
    size_t end = start;
    if (!single) {
      while (end < n && shown.chars[end] != '\r' && shown.chars[end] != '\n') ++end;
    } else {
      end = n;
    }
    if ((format & DT_WORDBREAK) && !single) {
      WrapParagraph(layout, shown, start, end, ellipsis, lines);
    } else {
      lines.push_back(layout.Make(shown, start, end));
    }
    if (end >= n) break;
    // CR LF, LF CR, CR or LF end a line.
    size_t next = end + 1;
    if (next < n && shown.chars[next] != shown.chars[end] && (shown.chars[next] == '\r' || shown.chars[next] == '\n')) {
      ++next;
    }
    start = next;
    if (start >= n) break;
  }

  // Ellipses shorten the lines that are still too wide.
  bool modified = false;
  std::string modifiedText;
  if (ellipsis) {
    for (Line& line : lines) {
      size_t head = 0, tail = 0;
      size_t before = line.chars.size();
      if (Ellipsize(layout, line, path, head, tail) && !modified && lines.size() == 1 && (format & DT_MODIFYSTRING) &&
          mayModify) {
        // The caller's text with the same part taken out and "..." in its place.
        // (a prefixed character's '&' goes with it)
        size_t sourceHead = head == 0 ? 0 : size_t(shown.source[head - 1]) + 1;
        size_t sourceTail = tail >= before ? size_t(count) : tail == 0 ? 0 : size_t(shown.source[tail - 1]) + 1;
        modifiedText.assign(text, sourceHead);
        modifiedText += "...";
        modifiedText.append(text + sourceTail, size_t(count) - sourceTail);
        modified = true;
      }
    }
  }
  if (modified) {
    // The buffer holds count + 4 bytes by contract; the shortened text never needs more.
    size_t length = std::min(modifiedText.size(), size_t(count) + 3);
    std::memcpy(text, modifiedText.data(), length);
    text[length] = 0;
  }

  int widest = 0;
  for (const Line& line : lines) widest = std::max(widest, line.width);
  int total = int(std::min<long long>(static_cast<long long>(lineHeight) * static_cast<long long>(lines.size()),
                                      1 << 27));  // kept to 27 bits, as positions are
  int top = box.top;
  if (single) {
    if (format & DT_VCENTER)
      top = box.top + (int(box.bottom - box.top) - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      top = box.bottom - lineHeight;
  }
  if (params != nullptr) params->uiLengthDrawn = UINT(count);
  int answer = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? top + lineHeight - int(box.top) : total;

  if (format & DT_CALCRECT) {
    // Back to logical units, from the rectangle's own corner along the axes' directions.
    int width = LengthToLogicalX(context, leftMargin + widest + rightMargin);
    int height = LengthToLogicalY(context, total);
    rect->right = rect->left + (ScaleX(context, 1 << 16) < 0 ? -width : width);
    rect->bottom = rect->top + (ScaleY(context, 1 << 16) < 0 ? -height : height);
    return LengthToLogicalY(context, answer);
  }

  Raster raster;
  if (!RasterOf(context, raster)) return 0;
  RECT clip = box;
  int y = top;
  // Lines below the box (or, unclipped, below the drawable part) cannot show.
  int last = (format & DT_NOCLIP) ? int(raster.clip.bottom) : int(box.bottom);
  for (const Line& line : lines) {
    if (y >= last) break;
    // An edit control shows no partly visible last line.
    if ((format & DT_EDITCONTROL) && y + lineHeight > box.bottom && y != top) break;
    int x = box.left + leftMargin;
    if (format & DT_CENTER)
      x = box.left + leftMargin + (layout.available - line.width) / 2;
    else if (format & DT_RIGHT)
      x = box.right - rightMargin - line.width;
    std::vector<unsigned char> hidden;
    if (layout.expandTabs) {
      hidden.resize(line.chars.size());
      for (size_t i = 0; i < line.chars.size(); ++i) hidden[i] = line.chars[i] == '\t';
    }
    bool anyMark = std::find(line.marked.begin(), line.marked.end(), 1) != line.marked.end();
    bool showMarks = anyMark && !(format & DT_HIDEPREFIX);
    RunDraw run;
    run.x = x;
    run.y = y;
    run.chars = line.chars.data();
    run.count = int(line.chars.size());
    run.offsets = line.offsets.data();
    run.clip = (format & DT_NOCLIP) ? nullptr : &clip;
    run.glyphs = (format & DT_PREFIXONLY) == 0;
    run.opaqueCell = run.glyphs && context->bkMode == OPAQUE;
    run.hidden = hidden.empty() ? nullptr : hidden.data();
    run.marked = showMarks ? line.marked.data() : nullptr;
    DrawRunOn(context, raster, *font, run);
    y += lineHeight;
  }
  return LengthToLogicalY(context, answer);
}

}  // namespace

WINBASEAPI int WINAPI DrawTextExA(HDC dc, LPSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
  return DrawFormatted(dc, text, count, rect, format, params, true);
}

// DT_MODIFYSTRING rewrites the caller's buffer here too, as it asks.
WINBASEAPI int WINAPI DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  return DrawFormatted(dc, const_cast<LPSTR>(text), count, rect, format, nullptr, true);
}
