// The edit control: single- and multi-line text with selection, limit, one level of
// undo, password display, case and digit filters, keyboard editing and the EN_*
// notifications. Line breaks of multi-line text are "\r\n"; without ES_AUTOHSCROLL the
// lines also wrap at the width of the formatting rectangle (EM_SETRECT), otherwise they
// scroll sideways. Without ES_AUTOVSCROLL a multi-line edit takes no more lines than its
// height shows.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "ctl_common.h"
#include "dialog_internal.h"
#include "ctl_edit.h"
#include "ctl_paint.h"
#include "win32/memory.h"

namespace vrctl {
namespace {

constexpr size_t kDefaultLimit = 32767;  // the limit of a new control, as on Windows

bool IsWordChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return u > ' ' && !std::strchr(".,;:!?()[]{}<>\"'/\\|-+=*&^%$#@~`", c);
}

}  // namespace

EditState* EditOf(HWND window) { return StateOf<EditState>(window); }

bool EditState::Multi() const { return (style & ES_MULTILINE) != 0; }

bool EditState::Wraps() const { return Multi() && !(style & ES_AUTOHSCROLL) && !(style & WS_HSCROLL); }

// A multi-line edit shows whole lines only: its rectangle is cut to a whole number of lines
// of the current font, one line at least, whether the edit made it or EM_SETRECT gave it.
static RECT WholeLines(RECT rect, int lineHeight) {
  if (lineHeight <= 0) return rect;
  int lines = std::max(1, static_cast<int>(rect.bottom - rect.top) / lineHeight);
  rect.bottom = rect.top + lines * lineHeight;
  return rect;
}

// Without EM_SETRECT: the client area less the margins, one pixel further in beside a
// sunken edge, two inside a border the control draws itself (above and below too when a
// line still fits), and one line high for a single-line edit.
RECT FormatRectOf(HWND window, const EditState& e) {
  if (e.hasFormatRect) return e.Multi() ? WholeLines(e.formatRect, LineHeight(e.font)) : e.formatRect;
  RECT client;
  GetClientRect(window, &client);
  RECT rect = client;
  int lineHeight = LineHeight(e.font);
  const int inset = e.ownBorder ? 2 : (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 1 : 0;
  rect.left += inset;
  rect.right -= inset;
  if (rect.bottom - rect.top >= lineHeight + 2 * inset) {
    rect.top += inset;
    rect.bottom -= inset;
  }
  rect.left += e.leftMargin;
  rect.right -= e.rightMargin;
  if (rect.right < rect.left) rect.right = rect.left;
  if (!e.Multi()) rect.bottom = std::min<LONG>(rect.top + lineHeight, client.bottom);
  return e.Multi() ? WholeLines(rect, lineHeight) : rect;
}

namespace {

// The lines of a text: hard breaks at "\r\n", soft breaks where a word no longer fits.
void LayoutText(HWND window, const EditState& e, const std::string& t, std::vector<EditLine>& lines) {
  lines.clear();
  if (!e.Multi()) {
    lines.push_back(EditLine{0, t.size(), 0});
    return;
  }
  bool wrap = e.Wraps();
  RECT format = FormatRectOf(window, e);
  int width = format.right - format.left;
  size_t start = 0;
  while (true) {
    size_t end = t.find("\r\n", start);
    size_t hard = end == std::string::npos ? t.size() : end;
    // Soft wrapping inside [start, hard).
    size_t lineStart = start;
    while (wrap && width > 0 && lineStart < hard &&
           EditTextWidth(e, t.data() + lineStart, static_cast<int>(hard - lineStart)) > width) {
      // The longest prefix that fits, broken after a blank when there is one.
      size_t fit = lineStart;
      while (fit < hard && EditTextWidth(e, t.data() + lineStart, static_cast<int>(fit + 1 - lineStart)) <= width)
        ++fit;
      if (fit == lineStart) fit = lineStart + 1;  // one character at least
      size_t brk = fit;
      if (fit < hard) {
        // The last blank up to the first character that does not fit ends the line (a
        // blank that does not fit hangs at its end).
        size_t blank = t.find_last_of(' ', fit);
        if (blank != std::string::npos && blank >= lineStart) brk = blank + 1;
      }
      lines.push_back(EditLine{lineStart, brk - lineStart, 0});
      lineStart = brk;
    }
    lines.push_back(EditLine{lineStart, hard - lineStart, end == std::string::npos ? 0u : 2u});
    if (end == std::string::npos) break;
    start = end + 2;
  }
}

}  // namespace

void Relayout(HWND window, EditState& e) { LayoutText(window, e, e.text, e.lines); }

size_t LineOfChar(const EditState& e, size_t ch) {
  for (size_t i = e.lines.size(); i-- > 0;) {
    if (e.lines[i].start <= ch) return i;
  }
  return 0;
}

namespace {

size_t SelMin(const EditState& e) { return std::min(e.anchor, e.caret); }
size_t SelMax(const EditState& e) { return std::max(e.anchor, e.caret); }

void Changed(HWND window, EditState& e, bool notify) {
  e.modified = true;
  Relayout(window, e);
  InvalidateRect(window, nullptr, TRUE);
  UpdateEditCaret(window, e);
  if (notify) {
    Notify(window, EN_UPDATE);
    if (IsWindow(window)) Notify(window, EN_CHANGE);
  }
}

int FormatWidth(HWND window, const EditState& e) {
  RECT format = FormatRectOf(window, e);
  return format.right - format.left;
}

// The lines that the formatting rectangle shows whole (one at least).
int VisibleLines(HWND window, const EditState& e) {
  RECT format = FormatRectOf(window, e);
  int height = LineHeight(e.font);
  int count = height > 0 ? (format.bottom - format.top) / height : 1;
  return count > 0 ? count : 1;
}

std::string Filtered(const EditState& e, const std::string& text) {
  std::string out = text;
  if (e.style & ES_UPPERCASE) CharUpperBuffA(out.data(), static_cast<DWORD>(out.size()));
  if (e.style & ES_LOWERCASE) CharLowerBuffA(out.data(), static_cast<DWORD>(out.size()));
  if (!e.Multi()) {
    // A single line keeps the text up to the first line break.
    size_t cut = out.find_first_of("\r\n");
    if (cut != std::string::npos) out.resize(cut);
  }
  return out;
}

// Replaces the selection, keeping within the limit (EN_MAXTEXT when text was cut off).
// Returns whether anything changed.
bool Replace(HWND window, EditState& e, const std::string& input, bool canUndo, bool notify) {
  std::string insert = Filtered(e, input);
  size_t from = SelMin(e), to = SelMax(e);
  size_t remaining = e.text.size() - (to - from);
  bool truncated = false;
  if (remaining + insert.size() > e.limit) {
    size_t room = e.limit > remaining ? e.limit - remaining : 0;
    if (room < insert.size()) {
      // Never split a line break.
      if (room > 0 && insert[room - 1] == '\r' && room < insert.size() && insert[room] == '\n') --room;
      insert.resize(room);
      truncated = true;
    }
  }
  if (!e.Multi() && !(e.style & ES_AUTOHSCROLL) && !insert.empty()) {
    // Without ES_AUTOHSCROLL a single line holds what its width shows.
    int width = FormatWidth(window, e);
    auto fits = [&](size_t count) {
      std::string candidate = e.text.substr(0, from) + insert.substr(0, count) + e.text.substr(to);
      std::string shown = e.password != 0 ? std::string(candidate.size(), e.password) : candidate;
      return EditTextWidth(e, shown.data(), static_cast<int>(shown.size())) <= width;
    };
    size_t count = insert.size();
    while (count > 0 && !fits(count)) --count;
    if (count < insert.size()) {
      insert.resize(count);
      truncated = true;
    }
  }
  if (e.Multi() && !(e.style & ES_AUTOVSCROLL) && !insert.empty()) {
    // Without ES_AUTOVSCROLL a multi-line edit holds the lines its height shows: the
    // longest part of the insertion that keeps within them (never half a line break).
    int visible = VisibleLines(window, e);
    std::vector<EditLine> lines;
    auto fits = [&](size_t count) {
      LayoutText(window, e, e.text.substr(0, from) + insert.substr(0, count) + e.text.substr(to), lines);
      return static_cast<int>(lines.size()) <= visible;
    };
    if (!fits(insert.size())) {
      size_t low = 0, high = insert.size();  // fits(low) holds, fits(high) does not
      if (!fits(0)) high = 0;
      while (low + 1 < high) {
        size_t mid = (low + high) / 2;
        if (fits(mid)) {
          low = mid;
        } else {
          high = mid;
        }
      }
      if (low > 0 && insert[low - 1] == '\r' && low < insert.size() && insert[low] == '\n') --low;
      insert.resize(low);
      truncated = true;
    }
  }
  if (insert.empty() && from == to) {
    if (truncated && notify) Notify(window, EN_MAXTEXT);
    return false;
  }
  if (canUndo) {
    e.undoText = e.text;
    e.undoAnchor = e.anchor;
    e.undoCaret = e.caret;
    e.canUndo = true;
  }
  e.text.replace(from, to - from, insert);
  e.anchor = e.caret = from + insert.size();
  Changed(window, e, notify);
  if (truncated && notify && IsWindow(window)) Notify(window, EN_MAXTEXT);
  return true;
}

void SetSel(HWND window, EditState& e, LONG start, LONG end) {
  size_t length = e.text.size();
  if (start == -1) {
    e.anchor = e.caret;  // no selection; the caret stays
  } else {
    size_t s = start < 0 ? length : std::min<size_t>(static_cast<size_t>(start), length);
    size_t f = end < 0 ? length : std::min<size_t>(static_cast<size_t>(end), length);
    // Never inside a line break.
    auto fix = [&](size_t p) {
      return (p > 0 && p < length && e.text[p - 1] == '\r' && e.text[p] == '\n') ? p - 1 : p;
    };
    e.anchor = fix(s);
    e.caret = fix(f);
  }
  InvalidateRect(window, nullptr, FALSE);
  UpdateEditCaret(window, e);
}

void Move(HWND window, EditState& e, size_t to, bool extend) {
  e.caret = to;
  if (!extend) e.anchor = to;
  InvalidateRect(window, nullptr, FALSE);
  UpdateEditCaret(window, e);
}

size_t Left(const EditState& e, size_t p, bool word) {
  if (p == 0) return 0;
  if (!word) {
    if (p >= 2 && e.text[p - 1] == '\n' && e.text[p - 2] == '\r') return p - 2;
    return p - 1;
  }
  while (p > 0 && !IsWordChar(e.text[p - 1])) --p;
  while (p > 0 && IsWordChar(e.text[p - 1])) --p;
  return p;
}

size_t Right(const EditState& e, size_t p, bool word) {
  size_t n = e.text.size();
  if (p >= n) return n;
  if (!word) {
    if (p + 1 < n && e.text[p] == '\r' && e.text[p + 1] == '\n') return p + 2;
    return p + 1;
  }
  while (p < n && IsWordChar(e.text[p])) ++p;
  while (p < n && !IsWordChar(e.text[p])) ++p;
  return p;
}

size_t VerticalMove(const EditState& e, size_t p, int lines) {
  size_t line = LineOfChar(e, p);
  size_t column = p - e.lines[line].start;
  long target = static_cast<long>(line) + lines;
  if (target < 0) target = 0;
  if (target >= static_cast<long>(e.lines.size())) target = static_cast<long>(e.lines.size()) - 1;
  const EditLine& l = e.lines[static_cast<size_t>(target)];
  return l.start + std::min(column, l.length);
}

// Scrolls sideways (a single line, or lines that do not wrap) and, for multi-line text,
// up or down so that the caret is in view.
void ScrollCaretIntoView(HWND window, EditState& e) {
  if (!e.Multi() || !e.Wraps()) {
    const EditLine& l = e.lines[LineOfChar(e, e.caret)];
    std::string before = DisplayText(e, l.start, std::min(e.caret, l.start + l.length) - l.start);
    int x = EditTextWidth(e, before.data(), static_cast<int>(before.size()));
    int width = FormatWidth(window, e);
    int old = e.scrollX;
    if (x < e.scrollX) e.scrollX = x;
    if (width > 0 && x - e.scrollX > width) e.scrollX = x - width;
    if (e.scrollX != old) {
      InvalidateRect(window, nullptr, TRUE);
      if (e.Multi()) Notify(window, EN_HSCROLL);
    }
  }
  if (!e.Multi()) {
    UpdateEditCaret(window, e);
    return;
  }
  long line = static_cast<long>(LineOfChar(e, e.caret));
  int visible = VisibleLines(window, e);
  long old = e.firstLine;
  if (line < e.firstLine) e.firstLine = line;
  if (line >= e.firstLine + visible) e.firstLine = line - visible + 1;
  if (e.firstLine < 0) e.firstLine = 0;
  if (e.firstLine != old) InvalidateRect(window, nullptr, TRUE);
  UpdateEditCaret(window, e);
}

// The widest line in pixels, for the limit of sideways scrolling.
int WidestLine(const EditState& e) {
  int widest = 0;
  for (const EditLine& l : e.lines) {
    std::string shown = DisplayText(e, l.start, l.length);
    widest = std::max(widest, EditTextWidth(e, shown.data(), static_cast<int>(shown.size())));
  }
  return widest;
}

// Scrolls the lines of a multi-line edit; `maxFirst` bounds the first visible line.
long ScrollLines(HWND window, EditState& e, long delta, long maxFirst) {
  long old = e.firstLine;
  e.firstLine = std::max(0L, std::min(e.firstLine + delta, std::max(0L, maxFirst)));
  if (e.firstLine != old) {
    InvalidateRect(window, nullptr, TRUE);
    UpdateEditCaret(window, e);
    Notify(window, EN_VSCROLL);
  }
  return e.firstLine - old;
}

// The client position of a character: the left of its cell at the top of its line.
POINT PosFromChar(HWND window, const EditState& e, size_t ch) {
  RECT format = FormatRectOf(window, e);
  size_t line = LineOfChar(e, ch);
  const EditLine& l = e.lines[line];
  size_t inLine = std::min(ch, l.start + l.length) - l.start;
  std::string before = DisplayText(e, l.start, inLine);
  std::string shown = DisplayText(e, l.start, l.length);
  int lineWidth = EditTextWidth(e, shown.data(), static_cast<int>(shown.size()));
  int width = format.right - format.left;
  int x = format.left - e.scrollX;
  if (e.style & ES_CENTER) x = format.left + (width - lineWidth) / 2;
  if (e.style & ES_RIGHT) x = format.left + width - lineWidth;
  x += EditTextWidth(e, before.data(), static_cast<int>(before.size()));
  int y = format.top;
  if (e.Multi()) y += static_cast<int>((static_cast<long>(line) - e.firstLine) * LineHeight(e.font));
  return POINT{x, y};
}

bool Shift() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
bool Control() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

void Copy(HWND window, EditState& e) {
  if (e.password != 0 || SelMin(e) == SelMax(e)) return;
  PutClipboardText(window, e.text.substr(SelMin(e), SelMax(e) - SelMin(e)));
}

// A cut removes the text only when it reached the clipboard.
void Cut(HWND window, EditState& e) {
  if (e.password != 0 || (e.style & ES_READONLY) || SelMin(e) == SelMax(e)) return;
  if (!PutClipboardText(window, e.text.substr(SelMin(e), SelMax(e) - SelMin(e)))) return;
  Replace(window, e, std::string(), true, true);
}

void Paste(HWND window, EditState& e) {
  if (e.style & ES_READONLY) return;
  std::string text;
  if (!GetClipboardText(window, text)) return;
  Replace(window, e, text, true, true);
}

void Undo(HWND window, EditState& e) {
  if (!e.canUndo) return;
  std::swap(e.text, e.undoText);
  std::swap(e.anchor, e.undoAnchor);
  std::swap(e.caret, e.undoCaret);
  e.anchor = std::min(e.anchor, e.text.size());
  e.caret = std::min(e.caret, e.text.size());
  Changed(window, e, true);
}

void KeyDown(HWND window, EditState& e, WPARAM key) {
  bool shift = Shift(), control = Control();
  switch (key) {
    case VK_LEFT:
      if (!shift && SelMin(e) != SelMax(e) && !control) return Move(window, e, SelMin(e), false);
      return Move(window, e, Left(e, e.caret, control), shift);
    case VK_RIGHT:
      if (!shift && SelMin(e) != SelMax(e) && !control) return Move(window, e, SelMax(e), false);
      return Move(window, e, Right(e, e.caret, control), shift);
    case VK_HOME: {
      size_t to = (control || !e.Multi()) ? 0 : e.lines[LineOfChar(e, e.caret)].start;
      Move(window, e, to, shift);
      break;
    }
    case VK_END: {
      size_t to = e.text.size();
      if (e.Multi() && !control) {
        const EditLine& line = e.lines[LineOfChar(e, e.caret)];
        to = line.start + line.length;
      }
      Move(window, e, to, shift);
      break;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      if (!e.Multi()) {
        if (key == VK_UP) Move(window, e, Left(e, e.caret, false), shift);
        if (key == VK_DOWN) Move(window, e, Right(e, e.caret, false), shift);
        return;
      }
      int page = VisibleLines(window, e);
      int delta = key == VK_UP ? -1 : key == VK_DOWN ? 1 : key == VK_PRIOR ? -page : page;
      Move(window, e, VerticalMove(e, e.caret, delta), shift);
      break;
    }
    case VK_DELETE:
      if (e.style & ES_READONLY) return;
      if (shift) return Cut(window, e);
      if (SelMin(e) == SelMax(e)) {
        if (e.caret >= e.text.size()) return;
        e.caret = Right(e, e.caret, control);
      }
      Replace(window, e, std::string(), true, true);
      break;
    case VK_INSERT:
      if (shift) Paste(window, e);
      if (control) Copy(window, e);
      return;
    default: return;
  }
  ScrollCaretIntoView(window, e);
}

void Char(HWND window, EditState& e, WPARAM code) {
  char ch = static_cast<char>(code);
  switch (code) {
    case 1:  // Ctrl+A
      return SetSel(window, e, 0, -1);
    case 3:  // Ctrl+C
      return Copy(window, e);
    case 22:  // Ctrl+V
      return Paste(window, e);
    case 24:  // Ctrl+X
      return Cut(window, e);
    case 26:  // Ctrl+Z
      return Undo(window, e);
    default: break;
  }
  if (e.style & ES_READONLY) {
    MessageBeep(0);
    return;
  }
  if (code == VK_BACK) {
    if (SelMin(e) == SelMax(e)) {
      if (e.caret == 0) return;
      e.anchor = Left(e, e.caret, Control());
    }
    Replace(window, e, std::string(), true, true);
    ScrollCaretIntoView(window, e);
    return;
  }
  std::string insert;
  if (code == '\r' || code == '\n') {
    if (!e.Multi()) {
      MessageBeep(0);
      return;
    }
    insert = "\r\n";
  } else if (code == '\t') {
    if (!e.Multi()) return;
    insert = "\t";
  } else if (static_cast<unsigned char>(ch) < ' ') {
    return;
  } else {
    if ((e.style & ES_NUMBER) && !(ch >= '0' && ch <= '9')) {
      MessageBeep(0);
      return;
    }
    insert.assign(1, ch);
  }
  Replace(window, e, insert, true, true);
  ScrollCaretIntoView(window, e);
}

UINT DialogCode(const EditState& e, const MSG* msg) {
  UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (!e.Multi()) return code;
  code |= DLGC_WANTALLKEYS;
  if (msg != nullptr && msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_RETURN:
        if (!(e.style & ES_WANTRETURN)) code &= ~UINT(DLGC_WANTALLKEYS);
        break;
      case VK_TAB:
        // Tab moves on; Ctrl+Tab types a tab.
        if (!Control()) code &= ~UINT(DLGC_WANTALLKEYS);
        break;
      case VK_ESCAPE: code &= ~UINT(DLGC_WANTALLKEYS); break;
      default: break;
    }
  }
  return code;
}

// The character nearest a point of the client area.
size_t CharFromPoint(HWND window, const EditState& e, int x, int y) {
  RECT format = FormatRectOf(window, e);
  size_t line = 0;
  if (e.Multi()) {
    int height = LineHeight(e.font);
    int dy = y - format.top;
    long index = e.firstLine + (height > 0 ? (dy >= 0 ? dy / height : -1 - (-dy - 1) / height) : 0);
    if (index < 0) index = 0;
    line = std::min<size_t>(static_cast<size_t>(index), e.lines.size() - 1);
  }
  const EditLine& l = e.lines[line];
  std::string shown = DisplayText(e, l.start, l.length);
  int lineWidth = EditTextWidth(e, shown.data(), static_cast<int>(shown.size()));
  int width = format.right - format.left;
  int origin = format.left - e.scrollX;
  if (e.style & ES_CENTER) origin = format.left + (width - lineWidth) / 2;
  if (e.style & ES_RIGHT) origin = format.left + width - lineWidth;
  size_t best = l.start;
  int previous = 0;
  for (size_t i = 1; i <= l.length; ++i) {
    int w = EditTextWidth(e, shown.data(), static_cast<int>(i));
    // Past the middle of a character, the position after it is nearer.
    if (origin + (previous + w) / 2 <= x) best = l.start + i;
    previous = w;
  }
  return std::min(best, l.start + l.length);
}

}  // namespace

namespace {

// The text of a memory object: up to its terminator, never past its size. False when the
// handle names no memory object (the caller freed it).
bool ReadBuffer(HLOCAL buffer, std::string& text) {
  if (LocalFlags(buffer) == LMEM_INVALID_HANDLE) return false;
  text.clear();
  SIZE_T size = LocalSize(buffer);
  const char* data = size > 0 ? static_cast<const char*>(LocalLock(buffer)) : nullptr;
  if (data != nullptr) {
    const void* end = std::memchr(data, 0, size);
    text.assign(data, end != nullptr ? static_cast<const char*>(end) - data : size);
    LocalUnlock(buffer);
  }
  return true;
}

// The caller may have changed the text in the memory object between two messages: the
// control takes it up, with the selection kept inside it.
void TakeBufferText(HWND window, EditState& e) {
  DWORD error = GetLastError();
  std::string text;
  if (!ReadBuffer(e.buffer, text)) {
    e.buffer = nullptr;  // freed by its owner, as before EM_SETHANDLE
  } else if (text != e.text) {
    e.text = std::move(text);
    e.anchor = std::min(e.anchor, e.text.size());
    e.caret = std::min(e.caret, e.text.size());
    e.canUndo = false;
    Relayout(window, e);
    long lastLine = static_cast<long>(e.lines.size()) - 1;
    if (e.firstLine > lastLine) e.firstLine = lastLine < 0 ? 0 : lastLine;
    InvalidateRect(window, nullptr, TRUE);
  }
  SetLastError(error);
}

// After each message the memory object holds the control's text; it grows as needed.
void PutBufferText(EditState& e) {
  DWORD error = GetLastError();
  std::string now;
  if (!ReadBuffer(e.buffer, now)) {
    e.buffer = nullptr;
  } else if (now != e.text || LocalSize(e.buffer) <= e.text.size()) {
    SIZE_T needed = e.text.size() + 1;
    if (LocalSize(e.buffer) < needed) {
      if (HLOCAL grown = LocalReAlloc(e.buffer, needed, LMEM_MOVEABLE)) e.buffer = grown;
    }
    if (LocalSize(e.buffer) >= needed) {
      if (auto* data = static_cast<char*>(LocalLock(e.buffer))) {
        std::memcpy(data, e.text.c_str(), needed);
        LocalUnlock(e.buffer);
      }
    }
  }
  SetLastError(error);
}

LRESULT EditMessage(HWND window, EditState& e, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace

std::string DisplayText(const EditState& e, size_t start, size_t count) {
  if (e.password != 0) return std::string(count, e.password);
  return e.text.substr(start, count);
}

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  EditState* state = EditOf(window);
  switch (message) {
    case WM_NCCREATE: {
      auto* e = new EditState;
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      e->style = static_cast<DWORD>(create->style);
      // A multi-line edit without ES_AUTOHSCROLL wraps; a single line scrolls only with it.
      if (e->style & ES_PASSWORD) e->password = (e->style & ES_MULTILINE) ? 0 : '*';
      e->limit = kDefaultLimit;
      // A plain border is the control's own, drawn inside its client area; a sunken edge
      // stays in the frame.
      if ((e->style & WS_BORDER) && !(create->dwExStyle & WS_EX_CLIENTEDGE)) {
        e->ownBorder = true;
        e->style &= ~DWORD(WS_BORDER);
        SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) & ~LONG(WS_BORDER));
      }
      SetState(window, e);
      // The text of the creation goes through the same filters as typed text.
      if (create->lpszName != nullptr && !IS_INTRESOURCE(create->lpszName)) e->text = Filtered(*e, create->lpszName);
      CREATESTRUCTA copy = *create;
      copy.lpszName = nullptr;
      LRESULT result = DefWindowProcA(window, message, wParam, reinterpret_cast<LPARAM>(&copy));
      Relayout(window, *e);
      return result;
    }
    case WM_NCDESTROY:
      // The text's memory object goes with the control, as on Windows.
      if (state != nullptr && state->buffer != nullptr && LocalFlags(state->buffer) != LMEM_INVALID_HANDLE)
        LocalFree(state->buffer);
      delete state;
      SetState<EditState>(window, nullptr);
      return DefWindowProcA(window, message, wParam, lParam);
    default: break;
  }
  if (state == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  EditState& e = *state;
  // The style may change under the control (SetWindowLongA); the bits it reads follow.
  e.style = StyleOf(window);
  if (e.buffer != nullptr) TakeBufferText(window, e);
  LRESULT result = EditMessage(window, e, message, wParam, lParam);
  if (EditOf(window) == state && state->buffer != nullptr) PutBufferText(*state);
  return result;
}

namespace {

// A whole new text: the caret and the view at its start, no undo, not modified.
static void TakeNewText(HWND window, EditState& e, std::string text) {
  e.text = std::move(text);
  e.anchor = e.caret = 0;
  e.firstLine = 0;
  e.scrollX = 0;
  e.canUndo = false;
  e.modified = false;
  Relayout(window, e);
  InvalidateRect(window, nullptr, TRUE);
}

// The longer messages of the control, one routine each.
static LRESULT EditSetHandle(HWND window, EditState& e, UINT message, WPARAM wParam, LPARAM lParam) {
  // The control takes the object and its text; the previous object is the caller's
  // to free (it asked for it with EM_GETHANDLE).
  auto buffer = reinterpret_cast<HLOCAL>(wParam);
  std::string text;
  if (!e.Multi() || buffer == nullptr || !ReadBuffer(buffer, text)) return 0;
  e.buffer = buffer;
  TakeNewText(window, e, std::move(text));
  UpdateEditCaret(window, e);
  return 0;
}

static LRESULT EditSetText(HWND window, EditState& e, UINT message, WPARAM wParam, LPARAM lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  std::string value = Filtered(e, text != nullptr ? text : "");
  if (value.size() > e.limit) value.resize(e.limit);
  TakeNewText(window, e, std::move(value));
  if (!e.Multi()) {
    Notify(window, EN_UPDATE);
    if (IsWindow(window)) Notify(window, EN_CHANGE);
  }
  return TRUE;
}

static LRESULT EditGetText(HWND window, EditState& e, UINT message, WPARAM wParam, LPARAM lParam) {
  char* buffer = reinterpret_cast<char*>(lParam);
  if (buffer == nullptr || wParam == 0) return 0;
  size_t count = std::min<size_t>(e.text.size(), wParam - 1);
  std::memcpy(buffer, e.text.data(), count);
  buffer[count] = 0;
  return static_cast<LRESULT>(count);
}

static LRESULT EditLineLength(HWND window, EditState& e, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!e.Multi()) return static_cast<LRESULT>(e.text.size());
  if (static_cast<LONG>(wParam) == -1) {
    // The characters of the selection's lines that are not selected.
    size_t first = LineOfChar(e, SelMin(e)), last = LineOfChar(e, SelMax(e));
    size_t before = SelMin(e) - e.lines[first].start;
    size_t after = e.lines[last].start + e.lines[last].length -
                   std::min(SelMax(e), e.lines[last].start + e.lines[last].length);
    return static_cast<LRESULT>(before + after);
  }
  size_t ch = std::min<size_t>(static_cast<size_t>(static_cast<LONG>(wParam) < 0 ? 0 : wParam), e.text.size());
  return static_cast<LRESULT>(e.lines[LineOfChar(e, ch)].length);
}

static LRESULT EditGetLine(HWND window, EditState& e, UINT message, WPARAM wParam, LPARAM lParam) {
  // The buffer's first WORD gives its size; the line is copied without a final zero.
  char* buffer = reinterpret_cast<char*>(lParam);
  if (buffer == nullptr) return 0;
  WORD size;
  std::memcpy(&size, buffer, sizeof size);
  size_t line = e.Multi() ? static_cast<size_t>(wParam) : 0;
  if (line >= e.lines.size()) return 0;
  const EditLine& l = e.lines[line];
  size_t count = std::min<size_t>(l.length, size);
  std::memcpy(buffer, e.text.data() + l.start, count);
  if (count < size) buffer[count] = 0;
  return static_cast<LRESULT>(count);
}

static LRESULT EditLineScroll(HWND window, EditState& e, UINT message, WPARAM wParam, LPARAM lParam) {
  // Characters sideways (lines that do not wrap only) and lines down; the last line
  // may come up to the top.
  if (!e.Multi()) return FALSE;
  if (static_cast<LONG>(wParam) != 0 && !e.Wraps() && !(e.style & (ES_CENTER | ES_RIGHT))) {
    int old = e.scrollX;
    long wanted = e.scrollX + static_cast<long>(static_cast<LONG>(wParam)) * AverageCharWidth(e.font);
    long most = std::max(0, WidestLine(e) - FormatWidth(window, e));
    e.scrollX = static_cast<int>(std::max(0L, std::min(wanted, most)));
    if (e.scrollX != old) {
      InvalidateRect(window, nullptr, TRUE);
      UpdateEditCaret(window, e);
      Notify(window, EN_HSCROLL);
    }
  }
  if (IsWindow(window)) ScrollLines(window, e, static_cast<LONG>(lParam), static_cast<long>(e.lines.size()) - 1);
  return TRUE;
}

static LRESULT EditScroll(HWND window, EditState& e, UINT message, WPARAM wParam, LPARAM lParam) {
  // As the scroll bar would: by a line or a page, up to the last page. The low word of
  // the answer is the lines scrolled, the high word TRUE.
  if (!e.Multi()) return FALSE;
  long page = VisibleLines(window, e);
  long delta;
  switch (wParam) {
    case SB_LINEUP: delta = -1; break;
    case SB_LINEDOWN: delta = 1; break;
    case SB_PAGEUP: delta = -page; break;
    case SB_PAGEDOWN: delta = page; break;
    default: return FALSE;
  }
  long moved = ScrollLines(window, e, delta, static_cast<long>(e.lines.size()) - page);
  return MAKELRESULT(static_cast<WORD>(static_cast<short>(moved)), TRUE);
}

static LRESULT EditSetTabStops(HWND window, EditState& e, UINT message, WPARAM wParam, LPARAM lParam) {
  // None: every 32 dialog units; one: every that many; more: at each.
  if (!e.Multi()) return FALSE;
  int count = static_cast<int>(wParam);
  const int* stops = reinterpret_cast<const int*>(lParam);
  if (count < 0 || (count > 0 && stops == nullptr)) return FALSE;
  std::vector<int> chosen;
  for (int i = 0; i < count; ++i) {
    if (stops[i] <= 0 || (i > 0 && stops[i] <= stops[i - 1])) return FALSE;
    chosen.push_back(stops[i]);
  }
  e.tabStops = chosen.empty() ? std::vector<int>{32} : chosen;
  Relayout(window, e);
  UpdateEditCaret(window, e);
  return TRUE;
}

static LRESULT EditSetPasswordChar(HWND window, EditState& e, UINT message, WPARAM wParam, LPARAM lParam) {
  if (e.Multi()) return 0;
  e.password = static_cast<char>(wParam);
  {
    DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    style = wParam ? (style | ES_PASSWORD) : (style & ~DWORD(ES_PASSWORD));
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(style));
  }
  InvalidateRect(window, nullptr, TRUE);
  return 0;
}

static LRESULT EditSetRect(HWND window, EditState& e, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null goes back to the client area less the margins; a turned-over rectangle is
  // refused.
  const RECT* rect = reinterpret_cast<const RECT*>(lParam);
  if (rect == nullptr) {
    e.hasFormatRect = false;
  } else {
    if (rect->right < rect->left || rect->bottom < rect->top) return 0;
    e.hasFormatRect = true;
    e.formatRect = *rect;
  }
  Relayout(window, e);
  ScrollCaretIntoView(window, e);
  if (message == EM_SETRECT) InvalidateRect(window, nullptr, TRUE);
  return 0;
}

static LRESULT EditButtonDown(HWND window, EditState& e, UINT message, WPARAM wParam, LPARAM lParam) {
  if (GetFocus() != window) SetFocus(window);
  if (!IsWindow(window)) return 0;
  size_t at = CharFromPoint(window, e, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  Move(window, e, at, (wParam & MK_SHIFT) != 0);
  e.selecting = true;
  SetCapture(window);
  return 0;
}

static LRESULT EditButtonDoubleClick(HWND window, EditState& e, UINT message, WPARAM wParam, LPARAM lParam) {
  // A double click selects the word under the pointer.
  size_t at = CharFromPoint(window, e, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  size_t from = at, to = at;
  while (from > 0 && IsWordChar(e.text[from - 1])) --from;
  while (to < e.text.size() && IsWordChar(e.text[to])) ++to;
  e.anchor = from;
  Move(window, e, to, true);
  return 0;
}

LRESULT EditMessage(HWND window, EditState& e, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case EM_GETHANDLE:
      // Multi-line controls only; the object is the control's and goes with it.
      if (!e.Multi()) return 0;
      if (e.buffer == nullptr) e.buffer = LocalAlloc(LHND, e.text.size() + 1);
      return reinterpret_cast<LRESULT>(e.buffer);
    case EM_SETHANDLE: return EditSetHandle(window, e, message, wParam, lParam);
    case WM_SIZE: Relayout(window, e); return 0;
    case WM_GETDLGCODE: return DialogCode(e, reinterpret_cast<const MSG*>(lParam));
    case WM_SETTEXT: return EditSetText(window, e, message, wParam, lParam);
    case WM_GETTEXT: return EditGetText(window, e, message, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e.text.size());
    case WM_SETFONT:
      e.font = reinterpret_cast<HFONT>(wParam);
      Relayout(window, e);
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e.font);
    case EM_GETSEL: {
      DWORD from = static_cast<DWORD>(SelMin(e)), to = static_cast<DWORD>(SelMax(e));
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = from;
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = to;
      return MAKELRESULT(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF));
    }
    case EM_SETSEL: SetSel(window, e, static_cast<LONG>(wParam), static_cast<LONG>(lParam)); return 0;
    case EM_REPLACESEL: {
      const char* text = reinterpret_cast<const char*>(lParam);
      Replace(window, e, text != nullptr ? text : "", wParam != 0, true);
      ScrollCaretIntoView(window, e);
      return 0;
    }
    case EM_GETLINECOUNT: return e.Multi() ? static_cast<LRESULT>(e.lines.size()) : 1;
    case EM_LINEINDEX: {
      if (!e.Multi()) return static_cast<LONG>(wParam) <= 0 ? 0 : -1;
      long line =
          static_cast<LONG>(wParam) == -1 ? static_cast<long>(LineOfChar(e, e.caret)) : static_cast<LONG>(wParam);
      if (line < 0 || line >= static_cast<long>(e.lines.size())) return -1;
      return static_cast<LRESULT>(e.lines[static_cast<size_t>(line)].start);
    }
    case EM_LINELENGTH: return EditLineLength(window, e, message, wParam, lParam);
    case EM_LINEFROMCHAR: {
      if (!e.Multi()) return 0;
      size_t ch = static_cast<LONG>(wParam) == -1 ? SelMin(e) : std::min<size_t>(wParam, e.text.size());
      return static_cast<LRESULT>(LineOfChar(e, ch));
    }
    case EM_GETLINE: return EditGetLine(window, e, message, wParam, lParam);
    case EM_LIMITTEXT: {
      size_t limit = static_cast<size_t>(wParam);
      if (limit == 0) limit = e.Multi() ? 0xFFFFFFFFu : 0x7FFFFFFEu;
      e.limit = limit;
      return 0;
    }
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e.limit);
    case EM_GETMODIFY: return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY: e.modified = wParam != 0; return 0;
    case EM_CANUNDO: return e.canUndo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
      if (!e.canUndo) return FALSE;
      Undo(window, e);
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      e.canUndo = false;
      e.undoText.clear();
      return 0;
    case EM_SCROLLCARET:
      ScrollCaretIntoView(window, e);
      InvalidateRect(window, nullptr, FALSE);
      return TRUE;
    case EM_GETFIRSTVISIBLELINE: return e.Multi() ? e.firstLine : 0;
    case EM_LINESCROLL: return EditLineScroll(window, e, message, wParam, lParam);
    case EM_SCROLL: return EditScroll(window, e, message, wParam, lParam);
    case EM_POSFROMCHAR: {
      // -1 for an index past the last character.
      if (static_cast<size_t>(wParam) >= e.text.size()) return -1;
      POINT at = PosFromChar(window, e, static_cast<size_t>(wParam));
      return MAKELRESULT(static_cast<WORD>(static_cast<short>(at.x)), static_cast<WORD>(static_cast<short>(at.y)));
    }
    case EM_CHARFROMPOS: {
      int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      size_t at = CharFromPoint(window, e, x, y);
      size_t line = e.Multi() ? LineOfChar(e, at) : 0;
      return MAKELRESULT(static_cast<WORD>(std::min<size_t>(at, 0xFFFF)),
                         static_cast<WORD>(std::min<size_t>(line, 0xFFFF)));
    }
    case EM_SETTABSTOPS: return EditSetTabStops(window, e, message, wParam, lParam);
    case EM_SETREADONLY: {
      DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
      style = wParam ? (style | ES_READONLY) : (style & ~DWORD(ES_READONLY));
      SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(style));
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: return EditSetPasswordChar(window, e, message, wParam, lParam);
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(e.password);
    case EM_SETMARGINS:
      if (wParam & EC_LEFTMARGIN)
        e.leftMargin = LOWORD(lParam) == EC_USEFONTINFO ? DefaultMargin(e.font) : LOWORD(lParam);
      if (wParam & EC_RIGHTMARGIN)
        e.rightMargin = HIWORD(lParam) == EC_USEFONTINFO ? DefaultMargin(e.font) : HIWORD(lParam);
      Relayout(window, e);
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case EM_GETMARGINS: return MAKELRESULT(e.leftMargin, e.rightMargin);
    case EM_GETRECT:
      if (lParam != 0) *reinterpret_cast<RECT*>(lParam) = FormatRectOf(window, e);
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP: return EditSetRect(window, e, message, wParam, lParam);
    case WM_CUT: Cut(window, e); return 0;
    case WM_COPY: Copy(window, e); return 0;
    case WM_PASTE: Paste(window, e); return 0;
    case WM_CLEAR:
      if (!(e.style & ES_READONLY)) Replace(window, e, std::string(), true, true);
      return 0;
    case WM_KEYDOWN: KeyDown(window, e, wParam); return 0;
    case WM_CHAR: Char(window, e, wParam); return 0;
    case WM_SETFOCUS:
      vrdlg::ControlFocused(window);
      e.focused = true;
      CreateEditCaret(window, e);
      InvalidateRect(window, nullptr, FALSE);
      Notify(window, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e.focused = false;
      DestroyEditCaret(window, e);
      InvalidateRect(window, nullptr, FALSE);
      Notify(window, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: return EditButtonDown(window, e, message, wParam, lParam);
    case WM_MOUSEMOVE:
      if (e.selecting) {
        size_t at = CharFromPoint(window, e, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        Move(window, e, at, true);
      }
      return 0;
    case WM_LBUTTONUP:
      if (e.selecting) {
        e.selecting = false;
        if (GetCapture() == window) ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK: return EditButtonDoubleClick(window, e, message, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintControlMessage(window, message, wParam, [&](HDC dc) { PaintEdit(window, dc); });
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace
}  // namespace vrctl
