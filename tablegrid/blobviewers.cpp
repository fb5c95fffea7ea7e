// The binary and graphic field viewers: the binary viewer shows whether a binary field holds a
// value and moves it to and from files; the graphic viewer draws a picture field at the
// column's magnification, or at full size with scroll bars in field view.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/bitmap.h"
#include "coresvc/blob.h"
#include "coresvc/fonts.h"
#include "coresvc/resload.h"
#include "layoutrt/data.h"
#include "tgedit.h"
#include "tgviewers.h"

namespace tablegrid {

// ---- Blob values through the engine -----------------------------------------------------------------
int ReadBlobBytes(TableLink* link, BYTE* record, WORD field, bool readOnly, std::vector<BYTE>& out) {
  out.clear();
  hZqeCur cur = link->cursor;
  int r = Engine().openBlob(cur, record, field, readOnly ? ZQE_BLOB_READONLY : ZQE_BLOB_READWRITE);
  if (r) return r;
  DWORD size = 0;
  r = Engine().blobSize(cur, record, field, &size);
  if (!r && size) {
    out.resize(size);
    DWORD got = 0;
    r = Engine().getBlob(cur, record, field, 0, size, out.data(), &got);
    out.resize(r ? 0 : got);
  }
  if (readOnly) Engine().freeBlob(cur, record, field);
  return r;
}

int WriteBlobBytes(TableLink* link, BYTE* record, WORD field, const void* data, DWORD size) {
  hZqeCur cur = link->cursor;
  int r = Engine().openBlob(cur, record, field, ZQE_BLOB_READWRITE);
  if (r) return r;
  r = Engine().truncateBlob(cur, record, field, 0);
  if (!r && size) r = Engine().putBlob(cur, record, field, 0, size, data);
  return r;
}

namespace {

struct BinaryState {
  ViewerState base;
};

struct GraphicState {
  ViewerState base;
  LONG hScroll, vScroll;
};

Blob* BinaryValue(ViewerState* s) { return static_cast<Blob*>(s->value); }
BitmapRec* Picture(ViewerState* s) { return static_cast<BitmapRec*>(s->value); }

void Report(ViewerState* s, int code) { SendMessageA(s->view, TVM_REPORT_ERROR, WPARAM(code), 0); }

// ---- The binary viewer ------------------------------------------------------------------------------
void BinaryPaint(ViewerState* s, HDC dc, const RECT& client) {
  char text[256] = "";
  Blob* b = BinaryValue(s);
  APloadStringA(nullptr, !b || Blob_blank(b) ? 10112 : 10111, text, sizeof text);
  FillRect(dc, &client, GetCachedBrush(s->info.color));
  COLORREF oldColor = SetTextColor(dc, ResolveColor(s->info.textColor));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, ScreenFont(WORD(s->info.fontId)));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  DWORD a = s->info.alignment;
  UINT align = (a & VIEWER_CENTRE) ? TA_CENTER : (a & VIEWER_RIGHT) ? TA_RIGHT : TA_LEFT;
  LONG x = (a & VIEWER_CENTRE) ? (client.left + client.right) / 2 : (a & VIEWER_RIGHT) ? client.right : client.left;
  LONG y = client.top;
  if (a & VIEWER_VCENTRE) {
    y = (client.top + client.bottom - tm.tmHeight) / 2;
  } else if (a & VIEWER_BOTTOM) {
    y = client.bottom;
    align |= TA_BOTTOM;
  }
  UINT oldAlign = SetTextAlign(dc, align);
  ExtTextOutA(dc, x, y, 0, nullptr, text, UINT(std::strlen(text)), nullptr);
  SetTextAlign(dc, oldAlign);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

int BinaryRead(ViewerState* s, const ViewerRecordArgs& args, bool readOnly, void** value) {
  std::vector<BYTE> bytes;
  int r = ReadBlobBytes(args.link, args.record, s->info.fieldNumber, readOnly, bytes);
  if (r) return r;
  Blob* b = bytes.empty() ? Blob_new() : Blob_newOfSize(DWORD(bytes.size()));
  if (!b) return TV_OUT_OF_MEMORY;
  if (!bytes.empty()) {
    void* p = GlobalLock(b->memory);
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(b->memory);
  }
  *value = b;
  s->editBegun = 0;
  return 0;
}

void BinaryReplace(ViewerState* s, void* value) {
  if (s->value) Blob_free(BinaryValue(s));
  s->value = value;
}

void BinaryRelease(ViewerState* s) {
  if (s->value) Blob_free(BinaryValue(s));
  s->value = nullptr;
}

int BinaryWrite(ViewerState* s, const ViewerRecordArgs& args) {
  Blob* b = BinaryValue(s);
  if (!b || Blob_blank(b)) return WriteBlobBytes(args.link, args.record, s->info.fieldNumber, nullptr, 0);
  const void* p = GlobalLock(b->memory);
  int r = WriteBlobBytes(args.link, args.record, s->info.fieldNumber, p, b->size);
  GlobalUnlock(b->memory);
  return r;
}

bool BinaryBlank(ViewerState* s) { return !BinaryValue(s) || Blob_blank(BinaryValue(s)); }

int BinaryClear(ViewerState* s) {
  if (!s->info.editable) {
    ViewerNotify(s, VN_READ_ONLY);
    return 0;
  }
  if (BinaryBlank(s) || !ViewerMayChange(s)) return 0;
  Blob_unbind(BinaryValue(s));
  InvalidateRect(s->window, nullptr, TRUE);
  return 0;
}

// Copy to file (30660) and cut to file (30659).
int BinaryToFile(ViewerState* s, bool cut) {
  if (cut && !s->info.editable) {
    ViewerNotify(s, VN_READ_ONLY);
    return 0;
  }
  if (BinaryBlank(s)) return 0;  // nothing to write: no dialog
  if (cut && !ViewerMayChange(s)) return TV_ACTION_DOES_NOT_APPLY;
  // Not built: the file-selection dialog of the file services (FScreateFSinfo, FSfileSave);
  // without it no file is chosen, as after a cancelled dialog.
  return 33091;
}

LRESULT BinaryCommand(ViewerState* s, WPARAM id) {
  switch (id) {
    case 30654: return BinaryClear(s);
    case 30659: return BinaryToFile(s, true);
    case 30660: return BinaryToFile(s, false);
    default:
      // Not built: paste from file (30662) needs the file-selection dialog.
      return 0;
  }
}

LRESULT BinaryAvailable(ViewerState* s, WPARAM id) {
  switch (id) {
    case 30654:
    case 30659: return s->info.editable && !BinaryBlank(s);
    case 30660: return !BinaryBlank(s);
    case 30662: return s->info.editable && s->value != nullptr;
    default: return 0;
  }
}

bool BinaryKey(ViewerState* s, UINT message, WPARAM key, LPARAM) {
  if (message != WM_KEYDOWN || key != VK_BACK) return false;
  BinaryClear(s);
  return true;
}

LRESULT BinaryMessage(ViewerState* s, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case FVM_FIELD_VIEW: return 0;
    case FVM_COMMAND_AVAILABLE: return BinaryAvailable(s, wParam);
    case TV_MENU_COMMAND: return BinaryCommand(s, wParam);
    case FVM_WRITE_VALUE: return BinaryWrite(s, *reinterpret_cast<const ViewerRecordArgs*>(lParam));
    case FVM_IS_BLANK: return BinaryBlank(s) ? 1 : 0;
    case FVM_CHAR: return 0;
    case FVM_KEY_DOWN: return BinaryKey(s, WM_KEYDOWN, wParam, 0) ? 1 : 0;
    case FVM_TAKE_VALUE:
      BinaryReplace(s, reinterpret_cast<void*>(lParam));
      s->editBegun = 0;
      InvalidateRect(s->window, nullptr, TRUE);
      return 1;
    case FVM_ACTION:
      if (wParam == 2579) return BinaryToFile(s, false);
      if (wParam == 2578) return ViewerMayChange(s) ? BinaryToFile(s, true) : TV_ACTION_DOES_NOT_APPLY;
      return TV_ACTION_DOES_NOT_APPLY;
    default: *handled = false; return 0;
  }
}

const ViewerClass kBinaryViewer = {sizeof(BinaryState), false, false, false, 0,           nullptr,       BinaryRelease,
                                   nullptr,             BinaryKey, BinaryPaint, BinaryMessage, BinaryRead, BinaryReplace};

// ---- The graphic viewer -----------------------------------------------------------------------------
bool InFieldView(ViewerState* s) { return s->info.fieldView != 0; }

void UpdateScrollBars(GraphicState* g, LONG width, LONG height) {
  HWND w = g->base.window;
  if (!InFieldView(&g->base)) {
    SetScrollRange(w, SB_HORZ, 0, 0, TRUE);
    SetScrollRange(w, SB_VERT, 0, 0, TRUE);
    return;
  }
  if (width < 0) {
    RECT r;
    GetClientRect(w, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
  }
  BitmapRec* p = Picture(&g->base);
  LONG pw = p ? Bitmap_width(p) : 0, ph = p ? Bitmap_height(p) : 0;
  auto axis = [&](int bar, LONG excess, LONG& position) {
    if (excess <= 0) {
      SetScrollRange(w, bar, 0, 0, TRUE);
      position = 0;
    } else {
      SetScrollRange(w, bar, 0, excess, TRUE);
      if (position > excess) position = excess;
      SetScrollPos(w, bar, position, TRUE);
    }
  };
  axis(SB_HORZ, pw - width, g->hScroll);
  axis(SB_VERT, ph - height, g->vScroll);
}

void GraphicPaint(ViewerState* s, HDC dc, const RECT& client) {
  GraphicState* g = reinterpret_cast<GraphicState*>(s);
  FillRect(dc, &client, GetCachedBrush(s->info.color));
  BitmapRec* p = Picture(s);
  if (!p || Bitmap_blank(p)) return;
  int zoom = 100;
  POINT offset{-g->hScroll, -g->vScroll};
  if (!InFieldView(s)) {
    zoom = s->info.magnification == -1 ? Bitmap_bestFit(p, client.right - client.left, client.bottom - client.top)
                                       : s->info.magnification > 0 ? int(s->info.magnification) : 100;
    DWORD size = Bitmap_dimensions(p, zoom, zoom);
    LONG width = LOWORD(size), height = HIWORD(size);
    DWORD a = s->info.alignment;
    offset.x = (a & VIEWER_CENTRE) ? (client.left + client.right) / 2 - width / 2 : (a & VIEWER_RIGHT) ? client.right - width : 0;
    offset.y = (a & VIEWER_VCENTRE) ? (client.top + client.bottom) / 2 - height / 2
                                    : (a & VIEWER_BOTTOM) ? client.bottom - height : 0;
  }
  Bitmap_draw(p, dc, &client, offset, zoom, zoom, SRCCOPY);
}

int GraphicRead(ViewerState* s, const ViewerRecordArgs& args, bool readOnly, void** value) {
  std::vector<BYTE> bytes;
  int r = ReadBlobBytes(args.link, args.record, s->info.fieldNumber, readOnly, bytes);
  if (r) return r;
  // The field's layout, as forms read and write it (a bare packed DIB is taken too).
  BitmapRec* p = nullptr;
  if ((r = FBbitmapFromBytes(bytes.data(), bytes.size(), &p)) != 0) return r;
  *value = p;
  s->editBegun = 0;
  return 0;
}

void GraphicReplace(ViewerState* s, void* value) {
  if (s->value) Bitmap_free(Picture(s));
  s->value = value;
}

void GraphicRelease(ViewerState* s) {
  if (s->value) Bitmap_free(Picture(s));
  s->value = nullptr;
}

bool GraphicBlank(ViewerState* s) { return !Picture(s) || Bitmap_blank(Picture(s)); }

int GraphicWrite(ViewerState* s, const ViewerRecordArgs& args) {
  HGLOBAL stored = nullptr;
  std::uint32_t size = 0;
  if (int r = FBbitmapToBytes(Picture(s), &stored, &size)) return r;
  const void* bytes = stored ? GlobalLock(stored) : nullptr;
  int r = WriteBlobBytes(args.link, args.record, s->info.fieldNumber, bytes, bytes ? DWORD(size) : 0);
  if (stored) {
    GlobalUnlock(stored);
    GlobalFree(stored);
  }
  return r;
}

int GraphicClear(ViewerState* s) {
  if (!s->info.editable) {
    ViewerNotify(s, VN_READ_ONLY);
    return 0;
  }
  if (GraphicBlank(s) || !ViewerMayChange(s)) return 0;
  Bitmap_unbind(Picture(s));
  UpdateScrollBars(reinterpret_cast<GraphicState*>(s), -1, -1);
  InvalidateRect(s->window, nullptr, TRUE);
  return 0;
}

LRESULT GraphicCommand(ViewerState* s, WPARAM id) {
  GraphicState* g = reinterpret_cast<GraphicState*>(s);
  switch (id) {
    case 30652:
      if (!GraphicBlank(s)) Bitmap_copy(Picture(s), s->window, 1);
      return 0;
    case 30651:
      if (!s->info.editable) {
        ViewerNotify(s, VN_READ_ONLY);
        return 0;
      }
      if (GraphicBlank(s) || !ViewerMayChange(s)) return 0;
      Bitmap_copy(Picture(s), s->window, 1);
      Bitmap_unbind(Picture(s));
      UpdateScrollBars(g, -1, -1);
      InvalidateRect(s->window, nullptr, TRUE);
      return 0;
    case 30653:
      if (!s->info.editable) {
        ViewerNotify(s, VN_READ_ONLY);
        return 0;
      }
      if (!Picture(s) || !ViewerMayChange(s)) return 0;
      if (!Bitmap_paste(Picture(s), s->window)) Report(s, 33071);
      UpdateScrollBars(g, -1, -1);
      InvalidateRect(s->window, nullptr, TRUE);
      return 0;
    case 30654: return GraphicClear(s);
    default:
      // Not built: the graphic file commands (30659, 30660, 30662) need the file-selection dialog.
      return 0;
  }
}

LRESULT GraphicAvailable(ViewerState* s, WPARAM id, LPARAM report) {
  switch (id) {
    case 30651:
    case 30654:
    case 30659: return s->info.editable && !GraphicBlank(s);
    case 30652:
    case 30660: return !GraphicBlank(s);
    case 30653:
      if (s->info.editable && Picture(s) && Bitmap_canPaste(s->window)) return 1;
      if (report) Report(s, 33071);
      return 0;
    case 30662: return s->info.editable && Picture(s);
    default: return 0;
  }
}

void Scroll(GraphicState* g, int bar, int code, int thumb) {
  RECT r;
  GetClientRect(g->base.window, &r);
  LONG page = bar == SB_HORZ ? r.right - r.left : r.bottom - r.top;
  int low = 0, high = 0;
  GetScrollRange(g->base.window, bar, &low, &high);
  LONG& position = bar == SB_HORZ ? g->hScroll : g->vScroll;
  LONG next = position;
  switch (code) {
    case SB_LINEUP: next -= 1; break;
    case SB_LINEDOWN: next += 1; break;
    case SB_PAGEUP: next -= page; break;
    case SB_PAGEDOWN: next += page; break;
    case SB_THUMBPOSITION: next = thumb; break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = high; break;
    default: return;
  }
  if (next < low) next = low;
  if (next > high) next = high;
  if (next == position || !g->base.redraw) return;
  LONG delta = position - next;
  position = next;
  SetScrollPos(g->base.window, bar, next, TRUE);
  if (bar == SB_HORZ)
    ScrollWindow(g->base.window, delta, 0, nullptr, nullptr);
  else
    ScrollWindow(g->base.window, 0, delta, nullptr, nullptr);
  InvalidateRect(g->base.window, nullptr, FALSE);
}

bool GraphicKey(ViewerState* s, UINT message, WPARAM key, LPARAM) {
  if (message != WM_KEYDOWN) return false;
  GraphicState* g = reinterpret_cast<GraphicState*>(s);
  if (key == VK_BACK) {
    GraphicClear(s);
    return true;
  }
  if (!InFieldView(s)) return false;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_HOME: Scroll(g, SB_VERT, SB_TOP, 0); Scroll(g, SB_HORZ, SB_TOP, 0); return true;
    case VK_END: Scroll(g, SB_VERT, SB_BOTTOM, 0); Scroll(g, SB_HORZ, SB_BOTTOM, 0); return true;
    case VK_LEFT: Scroll(g, SB_HORZ, ctrl ? SB_PAGEUP : SB_LINEUP, 0); return true;
    case VK_RIGHT: Scroll(g, SB_HORZ, ctrl ? SB_PAGEDOWN : SB_LINEDOWN, 0); return true;
    default: return false;
  }
}

LRESULT GraphicMessage(ViewerState* s, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  GraphicState* g = reinterpret_cast<GraphicState*>(s);
  *handled = true;
  switch (message) {
    case WM_SIZE: UpdateScrollBars(g, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_HSCROLL: Scroll(g, SB_HORZ, LOWORD(wParam), SHORT(HIWORD(wParam))); return 0;
    case WM_VSCROLL: Scroll(g, SB_VERT, LOWORD(wParam), SHORT(HIWORD(wParam))); return 0;
    case WM_LBUTTONDBLCLK: SendMessageA(s->view, InFieldView(s) ? 1304 : 1303, 0, 0); return 0;
    case FVM_FIELD_VIEW:
      s->info.fieldView = LONG(wParam);
      ViewerNotify(s, wParam ? VN_FIELD_VIEW_ON : VN_FIELD_VIEW_OFF);
      UpdateScrollBars(g, -1, -1);
      InvalidateRect(s->window, nullptr, TRUE);
      return 0;
    case FVM_COMMAND_AVAILABLE: return GraphicAvailable(s, wParam, lParam);
    case TV_MENU_COMMAND: return GraphicCommand(s, wParam);
    case FVM_WRITE_VALUE: return GraphicWrite(s, *reinterpret_cast<const ViewerRecordArgs*>(lParam));
    case FVM_IS_BLANK: return GraphicBlank(s) ? 1 : 0;
    case FVM_CHAR: return 0;
    case FVM_KEY_DOWN: return GraphicKey(s, WM_KEYDOWN, wParam, 0) ? 1 : 0;
    case FVM_TAKE_VALUE:
      GraphicReplace(s, reinterpret_cast<void*>(lParam));
      s->editBegun = 0;
      InvalidateRect(s->window, nullptr, TRUE);
      return 1;
    case 1495: return s->info.editable ? 2 : 0;
    case FVM_ACTION: return TV_ACTION_DOES_NOT_APPLY;  // Not built: the file actions need the file dialog
    default: *handled = false; return 0;
  }
}

bool GraphicFieldView(ViewerState* s) { return InFieldView(s); }

const ViewerClass kGraphicViewer = {sizeof(GraphicState), false, false, true, 0, nullptr, GraphicRelease,
                                    GraphicFieldView, GraphicKey, GraphicPaint, GraphicMessage, GraphicRead,
                                    GraphicReplace};

LRESULT WINAPI BinaryProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ViewerWindowProc(kBinaryViewer, w, m, wp, lp); }
LRESULT WINAPI GraphicProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ViewerWindowProc(kGraphicViewer, w, m, wp, lp); }

}  // namespace

bool RegisterBlobViewerClasses(HINSTANCE instance) {
  return RegisterViewerClass(instance, BINARY_VIEWER_CLASS, BinaryProc, IDC_ARROW) &&
         RegisterViewerClass(instance, GRAPHIC_VIEWER_CLASS, GraphicProc, IDC_ARROW);
}

const char* ViewerClassFor(const ZqeFieldDesc& d) {
  if (d.type != ZQE_FLD_BLOB) return FIELD_EDITOR_CLASS;
  switch (d.subType) {
    case 23:
    case 28: return BINARY_VIEWER_CLASS;
    case 26: return GRAPHIC_VIEWER_CLASS;
    default: return nullptr;  // Not built: the memo and OLE viewers
  }
}

}  // namespace tablegrid
