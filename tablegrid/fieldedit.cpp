// The in-place field editor: a single-line text editor the view places over its current cell
// for every field that is not a blob. It holds the field's value as text (at most 255
// characters), checks what is typed against the field type, its length and the column's
// picture, completes values on Space, and never writes the record: the view reads its text
// when the field is committed. Also the conversion between field values and text.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/dbsvc.h"
#include "coresvc/resload.h"
#include "coresvc/fmtdef.h"
#include "coresvc/fmttyped.h"
#include "coresvc/pix.h"
#include "layoutrt/data.h"
#include "layoutrt/runmode.h"
#include "tgedit.h"
#include "deskproto/commands.h"

namespace tablegrid {

namespace {
// The editing actions of scripts that the move actions do not cover.
enum : LONG {
  kActEditDeleteLeft = 2560,
  kActEditDeleteRight = 2561,
  kActEditDeleteLeftWord = 2562,
  kActEditDeleteRightWord = 2563,
  kActEditDeleteBeginLine = 2564,
  kActEditDeleteEndLine = 2565,
  kActEditDeleteWord = 2566,
  kActEditDeleteLine = 2567,
  kActEditDeleteSelection = 2568,
  kActEditInsertBlank = 2571,
  kActEditInsertLine = 2572,
};
}  // namespace

// ---- Values and text -------------------------------------------------------------------------------
int ParseFieldText(const ZqeFieldDesc& d, WORD format, const char* text, void* value, HWND desktop) {
  switch (d.type) {
    case 0:
    case 6:
    case 13: return int(ParseLongInt(static_cast<LONG*>(value), desktop, text, format));
    case 1: {
      LONG room = d.length > 0 ? d.length - 1 : 0;
      std::memset(value, 0, d.length ? d.length : 1);
      std::strncpy(static_cast<char*>(value), text, size_t(room));
      return 0;
    }
    case 2: return int(ParseDate(static_cast<LONG*>(value), desktop, text, format));
    case 4: return int(ParseBool(static_cast<WORD*>(value), desktop, text, format));
    case 5: return int(ParseShortInt(static_cast<SHORT*>(value), desktop, text, format));
    case 12: {
      // Unsigned 16 bits, shown 0 to 65535: read as a long and held to that range.
      LONG wide = 0;
      DWORD r = ParseLongInt(&wide, desktop, text, format);
      if (r == 0 && (wide < 0 || wide > 65535)) r = FMTERR_OUT_OF_RANGE;
      if (r == 0) *static_cast<WORD*>(value) = WORD(wide);
      return int(r);
    }
    case 7:
    case 8: return int(ParseDouble(static_cast<double*>(value), desktop, text, format));
    case 10: return int(ParseTime(static_cast<LONG*>(value), desktop, text, format));
    case 11: return int(ParseTimeStamp(static_cast<double*>(value), desktop, text, format));
    case 3:
    case 9:
    case 14:
    case 15:
    case 16: return 0;
    default: return TV_BAD_FIELD_TYPE;
  }
}

int FormatFieldValue(const ZqeFieldDesc& d, WORD format, const void* value, char* out, LONG size, bool* inexact) {
  out[0] = 0;
  if (inexact) *inexact = false;
  DWORD flag = 1;
  char text[256] = "";
  int r = 0;
  auto l = [&] { return *static_cast<const LONG*>(value); };
  auto sh = [&] { return *static_cast<const SHORT*>(value); };
  auto db = [&] { return *static_cast<const double*>(value); };
  switch (d.type) {
    case 0: r = int(FormatLongInt(text, &flag, l(), format)); break;
    case 1: lstrcpynA(out, static_cast<const char*>(value), size); return 0;
    case 2: r = int(FormatDate(text, &flag, l(), format)); break;
    case 4: r = int(FormatBool(text, WORD(sh()), format)); break;
    case 5: r = int(FormatShortInt(text, &flag, sh(), format)); break;
    case 12: r = int(FormatLongInt(text, &flag, LONG(WORD(sh())), format)); break;
    case 6:
    case 13: r = int(FormatLongInt(text, &flag, l(), format)); break;
    case 7:
    case 8: {
      r = int(FormatDouble(text, &flag, db(), format));
      double back = 0;
      if (r == 0 && inexact) *inexact = ParseDouble(&back, nullptr, text, format) != 0 || back != db();
      break;
    }
    case 10:
      r = int(FormatTime(text, &flag, l(), format));
      if (inexact) *inexact = flag == 1;
      break;
    case 11:
      r = int(FormatTimeStamp(text, &flag, db(), format));
      if (inexact) *inexact = flag == 1;
      break;
    case 9: APloadStringA(nullptr, 10113, text, sizeof text); break;
    case 14: lstrcpyA(text, "<fldFLOATIEEE>"); break;
    case 15: APloadStringA(nullptr, 10114, text, sizeof text); break;
    case 16: lstrcpyA(text, "<fldLOCKINFO>"); break;
    default: return TV_BAD_FIELD_TYPE;
  }
  lstrcpynA(out, text, size);
  return r;
}

// ---- The editor --------------------------------------------------------------------------------------
namespace {

const char kDelimiters[] = " ,;:.!?";

bool IsNumberType(WORD t) { return t == 5 || t == 6 || t == 7 || t == 8 || t == 12 || t == 13; }

LONG Length(const FieldEditorState* s) { return LONG(std::strlen(s->text)); }
WORD SelStart(const FieldEditorState* s) { return s->anchor < s->caret ? s->anchor : s->caret; }
WORD SelEnd(const FieldEditorState* s) { return s->anchor < s->caret ? s->caret : s->anchor; }
bool InFieldView(const FieldEditorState* s) { return s->base.info.fieldView != 0; }

void Status(FieldEditorState* s, UINT id) { SendMessageA(s->base.view, TVM_SHOW_STATUS, 1, LPARAM(id)); }
void Report(FieldEditorState* s, int code) { SendMessageA(s->base.view, TVM_REPORT_ERROR, WPARAM(code), 0); }

void Refuse(FieldEditorState* s, int code) {
  MessageBeep(MB_OK);
  Report(s, code);
}

void Repaint(FieldEditorState* s) {
  if (s->base.redraw) InvalidateRect(s->base.window, nullptr, TRUE);
}

// Before any change: the owner grants the first one.
bool BeginChange(FieldEditorState* s) {
  if (s->base.editBegun) return true;
  if (!s->base.info.editable) {
    ViewerNotify(&s->base, VN_READ_ONLY);
    return false;
  }
  RECT r;
  GetClientRect(s->base.window, &r);
  if (r.right <= r.left || r.bottom <= r.top) {
    MessageBeep(MB_OK);
    Status(s, 10154);
    return false;
  }
  if (!InFieldView(s) && s->base.info.inexactText) {
    MessageBeep(MB_OK);
    Status(s, IsNumberType(s->base.info.field.type) ? 10152 : 10153);
    return false;
  }
  if (!ViewerMayChange(&s->base)) return false;
  Repaint(s);
  return true;
}

void DeleteRange(FieldEditorState* s, WORD from, WORD to) {
  if (to <= from) return;
  std::memmove(s->text + from, s->text + to, std::strlen(s->text + to) + 1);
  s->anchor = s->caret = from;
}

bool DeleteSelection(FieldEditorState* s) {
  if (s->anchor == s->caret) return false;
  DeleteRange(s, SelStart(s), SelEnd(s));
  return true;
}

WORD PreviousWordStart(const FieldEditorState* s, WORD at) {
  while (at > 0 && std::strchr(kDelimiters, s->text[at - 1])) --at;
  while (at > 0 && !std::strchr(kDelimiters, s->text[at - 1])) --at;
  return at;
}

WORD NextWordStart(const FieldEditorState* s, WORD at) {
  WORD n = WORD(Length(s));
  while (at < n && !std::strchr(kDelimiters, s->text[at])) ++at;
  while (at < n && std::strchr(kDelimiters, s->text[at])) ++at;
  return at;
}

hZqeLd Driver(const FieldEditorState* s) { return s->base.info.link ? s->base.info.link->languageDriver : 0; }
DWORD PictureMode(const FieldEditorState* s) {
  return s->base.info.link && (s->base.info.link->linkOptions & 0x1000) ? 10 : 9;
}

// The character and length checks of an insertion: 0 or the refusal's code.
int CheckInsertion(FieldEditorState* s, std::string& text, int kind) {
  const ZqeFieldDesc& d = s->base.info.field;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char ch = (unsigned char)text[i];
    if (ch < 32) {
      if (kind == 1) {
        text.resize(i);
        break;
      }
      return TV_ILLEGAL_CHARACTER;
    }
    if (IsNumberType(d.type) && !(kind == 0 && ch == ' ') && !AcceptedFormatChar(s->base.info.formatId, d.type, ch))
      return TV_ILLEGAL_CHARACTER;
  }
  LONG newLength = Length(s) - (SelEnd(s) - SelStart(s)) + LONG(text.size());
  if ((d.type == ZQE_FLD_ALPHA && newLength > LONG(d.length) - 1) || newLength >= 256)
    return kind == 2 ? TV_LINK_WONT_FIT : TV_WONT_FIT;
  return 0;
}

void ReplaceSelection(FieldEditorState* s, const std::string& text) {
  WORD from = SelStart(s);
  DeleteRange(s, from, SelEnd(s));
  std::memmove(s->text + from + text.size(), s->text + from, std::strlen(s->text + from) + 1);
  std::memcpy(s->text + from, text.data(), text.size());
  s->caret = WORD(from + text.size());
}

int Insert(FieldEditorState* s, const char* given, int kind, bool codes) {
  if (!BeginChange(s)) return codes ? 33813 : 0;
  std::string text = given ? given : "";
  if (int r = CheckInsertion(s, text, kind)) {
    MessageBeep(MB_OK);
    Report(s, r);
    return codes ? r : 0;
  }
  if (!codes) Status(s, 0);
  const ZqeFieldDesc& d = s->base.info.field;
  LONG length = Length(s);
  bool atEnd = SelEnd(s) == length;
  if (d.type == 2 && kind == 0 && text.size() == 1 && atEnd && (SelStart(s) == 0 || s->anchor == s->caret) &&
      std::islower((unsigned char)text[0])) {
    WORD at = SelStart(s);
    if (at == 0 || !std::isalpha((unsigned char)s->text[at - 1])) text[0] = char(std::toupper((unsigned char)text[0]));
  }
  bool picture = s->base.info.picture[0] && s->pictureOut;
  if (!picture || (kind >= 1 && kind <= 3) || !atEnd) {
    ReplaceSelection(s, text);
    if (!(kind == 1 || kind == 3) || InFieldView(s)) s->anchor = s->caret;
  } else {
    char current[256];
    lstrcpynA(current, s->text, sizeof current);
    current[SelStart(s)] = 0;
    int m = current[0] ? pixMatchPicture(Driver(s), s->base.info.picture, s->pictureOut, current, PictureMode(s), FALSE)
                       : PIX_BEGINNING;
    if (m == PIX_NO_FIT) {
      Status(s, 10184);
      ReplaceSelection(s, text);
      s->anchor = s->caret;
    } else {
      std::string joined = std::string(current) + text;
      m = pixMatchPicture(Driver(s), s->base.info.picture, s->pictureOut, joined.c_str(), PictureMode(s), FALSE);
      if (m == PIX_NO_FIT || m == PIX_NO_MEMORY || m == PIX_NO_DRIVER) {
        MessageBeep(MB_OK);
        Status(s, 10185);
        return codes ? TV_ILLEGAL_CHARACTER : 0;
      }
      lstrcpynA(s->text, s->pictureOut, sizeof s->text);
      s->anchor = s->caret = WORD(Length(s));
    }
  }
  if (!codes) Repaint(s);
  return codes ? 0 : 1;
}

// Space: completes the value by its type, or types a blank.
void Complete(FieldEditorState* s) {
  LONG length = Length(s);
  if (SelEnd(s) != length || !(SelStart(s) == 0 || s->anchor == s->caret)) {
    Insert(s, " ", 4, false);
    return;
  }
  bool all = SelStart(s) == 0 && SelEnd(s) == length && s->anchor != s->caret;
  char* w = s->work;
  w[0] = 0;
  if (!all) lstrcpynA(w, s->text, 256);
  WORD f = s->base.info.formatId;
  bool completed = true;
  switch (s->base.info.field.type) {
    case 2: FormatDateItem(w, f); break;
    case 4: FormatBoolItem(w, f); break;
    case 10: FormatTimeItem(w, f); break;
    case 11: FormatTimeStampItem(w, f); break;
    case 5:
    case 6:
      if (std::strchr(w, '(') && !std::strchr(w, ')')) lstrcatA(w, ")");
      break;
    case 7:
    case 8: {
      if (std::strchr(w, '(') && !std::strchr(w, ')')) {
        lstrcatA(w, ")");
        break;
      }
      // Not built: the format's own decimal separator (GetNumberSeparators); the user's "."
      if (!std::strchr(w, '.')) lstrcatA(w, ".");
      break;
    }
    default: completed = false;
  }
  if (completed && std::strcmp(w, s->text) != 0) {
    std::string text = w;
    s->anchor = 0;
    s->caret = WORD(length);
    Insert(s, text.c_str(), 4, false);
  } else {
    Insert(s, " ", 4, false);
  }
}

bool KeyDown(FieldEditorState* s, WPARAM key) {
  bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  switch (key) {
    case VK_BACK:
      if (!s->base.info.editable) {
        ViewerNotify(&s->base, VN_READ_ONLY);
        return true;
      }
      if (ctrl) {
        // Ctrl+Backspace also comes as a character; the word goes, the character never comes.
        MSG pending;
        PeekMessageA(&pending, s->base.window, WM_CHAR, WM_CHAR, PM_REMOVE);
      }
      if (!BeginChange(s)) return true;
      if (ctrl && s->anchor == s->caret) s->anchor = PreviousWordStart(s, s->caret);
      if (!DeleteSelection(s) && s->caret > 0) DeleteRange(s, WORD(s->caret - 1), s->caret);
      Repaint(s);
      return true;
    case VK_DELETE:
      if (shift || ctrl) return false;
      if (!s->base.info.editable) {
        ViewerNotify(&s->base, VN_READ_ONLY);
        return true;
      }
      if (!BeginChange(s)) return true;
      if (!DeleteSelection(s) && s->caret < Length(s)) DeleteRange(s, s->caret, WORD(s->caret + 1));
      Repaint(s);
      return true;
    case VK_HOME:
    case VK_END:
      if (!InFieldView(s) || ctrl) return false;
      s->caret = key == VK_HOME ? 0 : WORD(Length(s));
      if (!shift) s->anchor = s->caret;
      Repaint(s);
      return true;
    case VK_LEFT:
    case VK_RIGHT:
      if (!InFieldView(s)) return false;
      if (key == VK_LEFT)
        s->caret = ctrl ? PreviousWordStart(s, s->caret) : s->caret > 0 ? WORD(s->caret - 1) : 0;
      else
        s->caret = ctrl ? NextWordStart(s, s->caret) : s->caret < Length(s) ? WORD(s->caret + 1) : s->caret;
      if (!shift) s->anchor = s->caret;
      Repaint(s);
      return true;
    default: return false;
  }
}

bool Char(FieldEditorState* s, WPARAM ch) {
  if (ch < 32 || (ch == ' ' && GetKeyState(VK_CONTROL) < 0)) return false;
  if (!s->base.info.editable) {
    ViewerNotify(&s->base, VN_READ_ONLY);
    return true;
  }
  if (ch == ' ') {
    Complete(s);
    return true;
  }
  char text[2] = {char(ch), 0};
  Insert(s, text, 0, false);
  return true;
}

bool EditorKey(ViewerState* base, UINT message, WPARAM wParam, LPARAM) {
  FieldEditorState* s = reinterpret_cast<FieldEditorState*>(base);
  if (message == WM_KEYDOWN) return KeyDown(s, wParam);
  if (message == WM_CHAR) return Char(s, wParam);
  return false;
}

bool SetUp(ViewerState* base) {
  FieldEditorState* s = reinterpret_cast<FieldEditorState*>(base);
  s->work = static_cast<char*>(std::calloc(1, 256));
  if (!s->work) return false;
  if (s->base.info.picture[0]) {
    s->pictureOut = static_cast<char*>(std::calloc(1, 256));
    if (!s->pictureOut) return false;
  }
  char name[512] = "";
  DefWindowProcA(s->base.window, WM_GETTEXT, sizeof name, (LPARAM)name);
  lstrcpynA(s->text, name, sizeof s->text);  // at most 255 characters
  s->anchor = 0;
  s->caret = WORD(Length(s));
  s->markShow = 0;
  HDC dc = GetDC(s->base.window);
  if (dc) {
    TEXTMETRICA tm{};
    HGDIOBJ old = SelectObject(dc, ScreenFont(WORD(s->base.info.fontId)));
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(s->base.window, dc);
    s->charHeight = WORD(tm.tmHeight);
    s->charWidth = WORD(tm.tmAveCharWidth ? tm.tmAveCharWidth : 1);
  }
  return true;
}

void Release(ViewerState* base) {
  FieldEditorState* s = reinterpret_cast<FieldEditorState*>(base);
  std::free(s->work);
  std::free(s->pictureOut);
  s->work = s->pictureOut = nullptr;
}

// A state that never got past set-up is freed without Release; its buffers go here.
bool FieldViewOf(ViewerState* base) { return base->info.fieldView != 0; }

void Paint(ViewerState* base, HDC dc, const RECT& client) {
  FieldEditorState* s = reinterpret_cast<FieldEditorState*>(base);
  SendMessageA(s->base.view, TVM_ALIGN_BRUSH, (WPARAM)dc, 0);
  FillRect(dc, &client, GetCachedBrush(s->base.info.color));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ResolveColor(s->base.info.textColor));
  HGDIOBJ old = SelectObject(dc, ScreenFont(WORD(s->base.info.fontId)));
  RECT r = client;
  UINT flags = DT_SINGLELINE | DT_NOPREFIX;
  bool editing = InFieldView(s) || s->base.editBegun;
  DWORD a = s->base.info.alignment;
  if (!editing) flags |= (a & VIEWER_CENTRE) ? DT_CENTER : (a & VIEWER_RIGHT) ? DT_RIGHT : DT_LEFT;
  flags |= (a & VIEWER_VCENTRE) ? DT_VCENTER : (a & VIEWER_BOTTOM) ? DT_BOTTOM : DT_TOP;
  r.left -= s->scroll;
  DrawTextA(dc, s->text, -1, &r, flags);
  // The selection shows inverted: the marked characters once editing, else the whole cell.
  if (!editing) {
    InvertRect(dc, &client);
  } else if (s->anchor != s->caret) {
    SIZE a1{}, a2{};
    GetTextExtentPoint32A(dc, s->text, SelStart(s), &a1);
    GetTextExtentPoint32A(dc, s->text, SelEnd(s), &a2);
    RECT m{client.left + a1.cx - s->scroll, client.top, client.left + a2.cx - s->scroll, client.top + s->charHeight};
    InvertRect(dc, &m);
  }
  SelectObject(dc, old);
}

void SetText(FieldEditorState* s, const char* text) {
  if (!text) text = "";
  if (std::strcmp(text, s->text) == 0) return;
  lstrcpynA(s->text, text, sizeof s->text);
  s->anchor = 0;
  s->caret = WORD(Length(s));
  s->base.editBegun = 0;
  Repaint(s);
}

LRESULT CopySelection(FieldEditorState* s) {
  if (s->anchor == s->caret) return 0;
  if (!OpenClipboard(s->base.window)) return 0;
  EmptyClipboard();
  WORD n = WORD(SelEnd(s) - SelStart(s));
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n + 1);
  if (h) {
    char* p = static_cast<char*>(GlobalLock(h));
    std::memcpy(p, s->text + SelStart(s), n);
    p[n] = 0;
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
  }
  CloseClipboard();
  return 1;
}

LRESULT Paste(FieldEditorState* s) {
  if (!s->base.info.editable) {
    ViewerNotify(&s->base, VN_READ_ONLY);
    return 0;
  }
  if (!OpenClipboard(s->base.window)) {
    OutputDebugStringA("Can't open clipboard\r\n");
    return 0;
  }
  HANDLE h = GetClipboardData(CF_TEXT);
  if (!h) {
    CloseClipboard();
    Report(s, TV_UNABLE_TO_PASTE);
    return 0;
  }
  if (GlobalSize(h) > 256) {
    CloseClipboard();
    Refuse(s, TV_WONT_FIT);
    return 0;
  }
  // Letters the table's characters lack would arrive as stand-ins: the paste is refused.
  if (vrplat::ClipboardTextLosesLetters()) {
    CloseClipboard();
    Refuse(s, TV_ILLEGAL_CHARACTER);
    return 0;
  }
  std::string text = static_cast<const char*>(GlobalLock(h));
  GlobalUnlock(h);
  CloseClipboard();
  Insert(s, text.c_str(), 1, false);
  return 1;
}

UINT LinkFormat() {
  static const UINT format = RegisterClipboardFormatA("Link");
  return format;
}

bool PasteLinkPossible(FieldEditorState* s) {
  return s->base.info.editable && s->base.info.field.type == ZQE_FLD_ALPHA && SelStart(s) == 0 &&
         SelEnd(s) == Length(s) && IsClipboardFormatAvailable(LinkFormat());
}

// Paste Link: the "Link" format's server, topic and item become the link text
// "@DDE:server!topic!item!@". The block is read within its size; a part missing ends it.
LRESULT PasteLink(FieldEditorState* s) {
  if (!s->base.info.editable) {
    ViewerNotify(&s->base, VN_READ_ONLY);
    return 0;
  }
  if (!PasteLinkPossible(s) || !OpenClipboard(s->base.window)) return 0;
  std::string parts[3];
  bool whole = false;
  if (HANDLE h = GetClipboardData(LinkFormat())) {
    const SIZE_T size = GlobalSize(h);
    if (const char* p = static_cast<const char*>(GlobalLock(h))) {
      SIZE_T at = 0;
      int part = 0;
      for (; part < 3 && at < size; ++part) {
        const SIZE_T start = at;
        while (at < size && p[at]) ++at;
        if (at >= size) break;  // no terminator inside the block
        parts[part].assign(p + start, at - start);
        ++at;
      }
      whole = part == 3;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  if (!whole) return 0;
  const std::string link = "@DDE:" + parts[0] + "!" + parts[1] + "!" + parts[2] + "!@";
  Insert(s, link.c_str(), 2, false);
  return 1;
}

LRESULT RunCommand(FieldEditorState* s, WPARAM id) {
  switch (id) {
    case DESKCMD_EDIT_CUT:  // Cut
      if (!s->base.info.editable) {
        ViewerNotify(&s->base, VN_READ_ONLY);
        return 0;
      }
      if (s->anchor == s->caret || !BeginChange(s)) return 0;
      CopySelection(s);
      DeleteSelection(s);
      Repaint(s);
      return 1;
    case DESKCMD_EDIT_COPY: return CopySelection(s);
    case DESKCMD_EDIT_PASTE: return Paste(s);
    case DESKCMD_EDIT_DELETE:
      if (!s->base.info.editable) {
        ViewerNotify(&s->base, VN_READ_ONLY);
        return 0;
      }
      if (s->anchor == s->caret || !BeginChange(s)) return 0;
      DeleteSelection(s);
      Repaint(s);
      return 1;
    case DESKCMD_EDIT_PASTE_LINK: return PasteLink(s);
    default:
      // Not built: the file commands (DESKCMD_EDIT_CUT_TO, DESKCMD_EDIT_COPY_TO, DESKCMD_EDIT_PASTE_FROM),
      // which ask for the file through the text-file dialog of the file services.
      return 0;
  }
}

LRESULT CommandPossible(FieldEditorState* s, WPARAM id) {
  bool selection = s->anchor != s->caret;
  switch (id) {
    case DESKCMD_EDIT_CUT:
    case DESKCMD_EDIT_DELETE: return s->base.info.editable && selection;
    case DESKCMD_EDIT_COPY: return selection;
    case DESKCMD_EDIT_PASTE: return s->base.info.editable && IsClipboardFormatAvailable(CF_TEXT);
    case DESKCMD_EDIT_PASTE_LINK: return PasteLinkPossible(s);
    default: return 0;
  }
}

// The width of the first count characters in the editor's font.
LONG TextExtent(FieldEditorState* s, LONG count) {
  HDC dc = GetDC(s->base.window);
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc, ScreenFont(WORD(s->base.info.fontId)));
  SIZE size{};
  GetTextExtentPoint32A(dc, s->text, int(count), &size);
  SelectObject(dc, old);
  ReleaseDC(s->base.window, dc);
  return size.cx;
}

LONG ClientWidth(FieldEditorState* s) {
  RECT r;
  GetClientRect(s->base.window, &r);
  return r.right - r.left;
}

// Scrolls to an offset: a multiple of 8 (remainders up to 3 down, above 3 up); 0 when the text
// fits or the offset is negative; at most the text width less half the window, rounded up.
void ScrollTo(FieldEditorState* s, LONG offset) {
  const LONG width = TextExtent(s, Length(s)), window = ClientWidth(s);
  LONG to = (offset / 8) * 8 + ((offset % 8) > 3 ? 8 : 0);
  if (width <= window || offset < 0) {
    to = 0;
  } else {
    LONG most = width - window / 2;
    most = (most + 7) / 8 * 8;
    if (to > most) to = most;
  }
  if (to == LONG(s->scroll)) return;
  s->scroll = WORD(to);
  Repaint(s);
}

// The character boundary nearest to an x of the window (editing draws the text from the left).
WORD BoundaryAt(FieldEditorState* s, LONG x) {
  if (x < 0) x = 0;
  if (x > 32766) x = 32766;
  x += s->scroll;
  const LONG n = Length(s);
  if (n == 0) return 0;
  const LONG average = s->charWidth > 0 ? s->charWidth : 1;
  LONG i = x / average;
  if (i > n) i = n;
  while (i > 0 && TextExtent(s, i) > x) --i;
  while (i < n && TextExtent(s, i + 1) <= x) ++i;
  if (i < n && x - TextExtent(s, i) > TextExtent(s, i + 1) - x) ++i;
  return WORD(i);
}

// A caret move of a script (Select moves keep the anchor); false for no move.
bool MoveAction(FieldEditorState* s, LONG move, bool select) {
  const WORD end = WORD(Length(s));
  WORD to;
  switch (move) {
    case kActMoveLeft: to = s->caret > 0 ? WORD(s->caret - 1) : 0; break;
    case kActMoveRight: to = s->caret < end ? WORD(s->caret + 1) : end; break;
    case kActMoveLeftWord: to = PreviousWordStart(s, s->caret); break;
    case kActMoveRightWord: to = NextWordStart(s, s->caret); break;
    case kActMoveBeginLine:
    case kActMoveBegin:
    case kActMoveTopLeft:
    case kActMoveBottomLeft: to = 0; break;
    case kActMoveEndLine:
    case kActMoveEnd:
    case kActMoveTopRight:
    case kActMoveBottomRight: to = end; break;
    default: return false;
  }
  s->caret = to;
  if (!select) s->anchor = to;
  Repaint(s);
  return true;
}

// The delete actions: the range they select, then the deletion.
bool DeleteAction(FieldEditorState* s, LONG action) {
  const WORD end = WORD(Length(s));
  switch (action) {
    case kActEditDeleteLeft:
      s->anchor = s->caret;
      if (s->caret > 0) s->caret = WORD(s->caret - 1);
      break;
    case kActEditDeleteRight:
      s->anchor = s->caret;
      if (s->caret < end) s->caret = WORD(s->caret + 1);
      break;
    case kActEditDeleteLeftWord:
      s->anchor = s->caret;
      s->caret = PreviousWordStart(s, s->caret);
      break;
    case kActEditDeleteRightWord:
      s->anchor = s->caret;
      s->caret = NextWordStart(s, s->caret);
      break;
    case kActEditDeleteBeginLine:
      s->anchor = s->caret;
      s->caret = 0;
      break;
    case kActEditDeleteEndLine:
      s->anchor = s->caret;
      s->caret = end;
      break;
    case kActEditDeleteWord:
      s->anchor = PreviousWordStart(s, s->caret);
      s->caret = NextWordStart(s, s->anchor);
      break;
    case kActEditDeleteLine:
      s->anchor = 0;
      s->caret = end;
      break;
    case kActEditDeleteSelection: break;
    default: return false;
  }
  DeleteSelection(s);
  Repaint(s);
  return true;
}

// Script actions: moves and selections, deletions, insertions, and 2600, which replaces the
// selection by the data text.
LRESULT Action(FieldEditorState* s, LONG action, const char* data) {
  if (int r = ViewerActionGate(&s->base, action)) return r;
  if (action >= kActMoveLeft && action <= kActMoveScrollPageDown) {
    switch (action) {
      case kActMoveScrollLeft: ScrollTo(s, LONG(s->scroll) - 8); return 0;
      case kActMoveScrollRight: ScrollTo(s, LONG(s->scroll) + 8); return 0;
      case kActMoveScrollScreenLeft:
      case kActMoveScrollPageLeft: ScrollTo(s, LONG(s->scroll) - ClientWidth(s)); return 0;
      case kActMoveScrollScreenRight:
      case kActMoveScrollPageRight: ScrollTo(s, LONG(s->scroll) + ClientWidth(s)); return 0;
      default: return MoveAction(s, action, false) ? 0 : TV_ACTION_DOES_NOT_APPLY;
    }
  }
  if (action >= kActSelectFirst && action <= kActSelectLast)
    return MoveAction(s, action - (kActSelectFirst - kActMoveLeft), true) ? 0 : TV_ACTION_DOES_NOT_APPLY;
  if (action >= kActEditDeleteLeft && action <= kActEditDeleteSelection) {
    if (!BeginChange(s)) return TV_ACTION_DOES_NOT_APPLY;
    return DeleteAction(s, action) ? 0 : TV_ACTION_DOES_NOT_APPLY;
  }
  if (action == kActEditInsertBlank) return Insert(s, " ", 3, false) ? 0 : TV_ACTION_DOES_NOT_APPLY;
  if (action == kActEditInsertLine) return Insert(s, "\n", 3, false) ? 0 : TV_ACTION_DOES_NOT_APPLY;
  if (action != 2600) return TV_ACTION_DOES_NOT_APPLY;
  if (!BeginChange(s)) return TV_ACTION_DOES_NOT_APPLY;
  std::string text = data ? data : "";
  LONG length = Length(s) - (SelEnd(s) - SelStart(s)) + LONG(text.size());
  const ZqeFieldDesc& d = s->base.info.field;
  if ((d.type == ZQE_FLD_ALPHA && length > LONG(d.length) - 1) || length >= 256) {
    Refuse(s, TV_WONT_FIT);
    return TV_WONT_FIT;
  }
  ReplaceSelection(s, text);
  s->anchor = s->caret;
  Repaint(s);
  return 0;
}

LRESULT EditorMessage(ViewerState* base, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  FieldEditorState* s = reinterpret_cast<FieldEditorState*>(base);
  *handled = true;
  switch (message) {
    case WM_SETTEXT: SetText(s, reinterpret_cast<const char*>(lParam)); return 1;
    case WM_GETTEXT: {
      char* out = reinterpret_cast<char*>(lParam);
      LONG size = LONG(wParam), length = Length(s);
      if (!out || size <= 0) return 0;
      if (length < size) {
        std::memcpy(out, s->text, size_t(length) + 1);
        return length + 1;
      }
      std::memcpy(out, s->text, size_t(size - 1));
      out[size - 1] = 0;
      return size;
    }
    case WM_GETTEXTLENGTH: return Length(s);
    case WM_LBUTTONDOWN:
      // A Ctrl+click in view mode is the view's link gesture, also over an open editor.
      if ((wParam & (MK_CONTROL | MK_SHIFT)) == MK_CONTROL && ArmLinkClick(ViewOf(s->base.view))) return 0;
      SetFocus(s->base.window);
      if (!InFieldView(s)) {
        s->base.info.fieldView = 1;
        ViewerNotify(&s->base, VN_FIELD_VIEW_ON);
      }
      s->anchor = s->caret = BoundaryAt(s, SHORT(LOWORD(lParam)));
      Repaint(s);
      return 0;
    case FVM_FIELD_VIEW:
      if (wParam && !InFieldView(s)) {
        s->base.info.fieldView = 1;
        ViewerNotify(&s->base, VN_FIELD_VIEW_ON);
        s->anchor = s->caret = WORD(Length(s));
      } else if (!wParam && InFieldView(s)) {
        s->base.info.fieldView = 0;
        ViewerNotify(&s->base, VN_FIELD_VIEW_OFF);
        s->scroll = 0;
        s->anchor = 0;
        s->caret = WORD(Length(s));
      }
      Repaint(s);
      return 0;
    case FVM_END_CHANGE:
      s->base.editBegun = 0;
      if (!InFieldView(s)) s->scroll = 0;
      Repaint(s);
      return 0;
    case FVM_COMMAND_AVAILABLE: return CommandPossible(s, wParam);
    case FVM_CHAR: return Char(s, wParam) ? 1 : 0;
    case FVM_KEY_DOWN: return KeyDown(s, wParam) ? 1 : 0;
    case FVM_SET_TEXT: {
      s->anchor = 0;
      s->caret = WORD(Length(s));
      Insert(s, reinterpret_cast<const char*>(lParam), 3, false);
      return 1;
    }
    case FVM_DISPLAY_WORD:
      if (s->base.info.formatId != WORD(wParam)) {
        s->base.info.formatId = WORD(wParam);
        Repaint(s);
      }
      return 0;
    case 1495: return s->base.info.editable ? 1 : 0;
    case 1506: return MAKELONG(SelEnd(s) & 0xFF, SelStart(s));
    case 1507: {
      LONG start = SHORT(LOWORD(lParam)), end = SHORT(LOWORD(wParam));
      s->anchor = WORD(start < 0 ? 0 : start);
      s->caret = WORD(end > Length(s) ? Length(s) : end < 0 ? 0 : end);
      Repaint(s);
      return 0;
    }
    case 1508: return Insert(s, reinterpret_cast<const char*>(lParam), 0, false);
    case FVM_ACTION: return Action(s, LONG(wParam), reinterpret_cast<const char*>(lParam));
    case TV_MENU_COMMAND: return RunCommand(s, wParam);
    // Memos have a viewer of their own; the field editor reads and writes no BLOB value.
    case FVM_WRITE_VALUE:
    case FVM_READ_VALUE:
    case FVM_IS_BLANK:
    case FVM_TAKE_VALUE:
    case FVM_OPEN_OBJECT:
    case FVM_SET_MAGNIFICATION: return 0;
    default: *handled = false; return 0;
  }
}

const ViewerClass kFieldEditor = {
    sizeof(FieldEditorState), false, false, false, 0, SetUp, Release, FieldViewOf, EditorKey, Paint, EditorMessage,
    nullptr, nullptr,
};

LRESULT WINAPI FieldEditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    // A set-up that failed half way leaves its buffers for the frame's state-1 release.
    if (GetWindowLongPtrA(window, VIEWER_WORD_STATE) == 1)
      if (FieldEditorState* s = FieldEditorOf(window)) Release(&s->base);
  }
  return ViewerWindowProc(kFieldEditor, window, message, wParam, lParam);
}

}  // namespace

FieldEditorState* FieldEditorOf(HWND window) { return reinterpret_cast<FieldEditorState*>(ViewerOf(window)); }

int EditorInsert(FieldEditorState* s, const char* text, int kind) { return Insert(s, text, kind, false); }
int EditorPasteInsert(FieldEditorState* s, const char* text) { return Insert(s, text, 1, true); }

bool RegisterFieldEditorClass(HINSTANCE instance) {
  return RegisterViewerClass(instance, FIELD_EDITOR_CLASS, FieldEditorProc, IDC_IBEAM);
}

}  // namespace tablegrid
