// The memo viewer: shows a memo or formatted-memo field of the current cell with its
// formatting, and in memo view (Shift+F2, a double click) opens the memo editor over itself.
// What is edited there is written into the record when the field is posted.
#include <cstring>

#include "coresvc/dbsvc.h"
#include "coresvc/resload.h"
#include "layoutrt/data.h"
#include "objsvc/props.h"
#include "richtext/richtext.h"
#include "tgviewers.h"
#include "deskproto/commands.h"

namespace tablegrid {

namespace {

struct MemoState {
  ViewerState base;
  MemoEditor* editor;  // while memo view is open
  char fieldName[32];
};

MemoState* Memo(ViewerState* s) { return reinterpret_cast<MemoState*>(s); }
RichTextStore* Value(ViewerState* s) { return static_cast<RichTextStore*>(s->value); }
bool Formatted(ViewerState* s) { return s->info.field.subType == 24; }
bool InMemoView(ViewerState* s) { return Memo(s)->editor != nullptr; }
HWND EditorWindow(ViewerState* s) { return TVmemoEditorWindow(Memo(s)->editor); }

const PRmemoCalls* Calls() { return PRmemoCallsOf(); }

RichTextStore* Duplicate(RichTextStore* store) {
  RichTextStore* copy = nullptr;
  if (!store || !Calls() || Calls()->duplicate(store, &copy) != 0) return nullptr;
  return copy;
}

MemoFontAttributes PlainLook(ViewerState* s) {
  return MemoFontAttributes{ScreenFont(WORD(s->info.fontId)), s->info.fontId, ResolveColor(s->info.textColor)};
}

// Editing begins when the view grants it (asking it when the flag is not set yet); the editor
// then takes typing.
bool BeginEditing(ViewerState* s) {
  if (!InMemoView(s)) return false;
  if (!ViewerMayChange(s)) return false;
  TVallowEditMemo(Memo(s)->editor, 1);
  return true;
}

// A change asked for by a key: read-only says so; in memo view editing begins; outside it the
// status line says how to edit and the beep sounds.
void ChangePath(ViewerState* s) {
  if (!s->info.editable) {
    ViewerNotify(s, VN_READ_ONLY);
    return;
  }
  if (InMemoView(s)) {
    BeginEditing(s);
    return;
  }
  if (TVWindow* v = ViewOf(s->view)) ShowStatusMessage(v, 10155, 1);
  MessageBeep(MB_OK);
}

void CloseMemoView(ViewerState* s) {
  MemoState* m = Memo(s);
  if (!m->editor) return;
  // What was edited stays the viewer's value until it is written.
  if (s->editBegun) {
    if (RichTextStore* edited = Duplicate(TVmemoEditorStore(m->editor))) {
      CloseMemoStore(Value(s));
      s->value = edited;
    }
  }
  MemoEditor* e = m->editor;
  m->editor = nullptr;
  s->info.fieldView = 0;
  TVendEditMemo(e);
  ViewerNotify(s, VN_FIELD_VIEW_OFF);
  InvalidateRect(s->window, nullptr, TRUE);
}

LRESULT OpenMemoView(ViewerState* s) {
  if (InMemoView(s)) return 0;
  if (TVWindow* v = ViewOf(s->view); v && (v->embedFlags & TV_EMBEDDED)) {
    SendMessageA(s->view, TVM_REPORT_ERROR, 34381, 0);  // "not allowed while in place"
    return 0;
  }
  if (!Value(s)) return 0;
  if (s->info.editable && !s->editBegun) ViewerMayChange(s);
  RichTextStore* copy = Duplicate(Value(s));
  if (!copy) return 0;
  RECT r;
  GetClientRect(s->window, &r);
  const MemoFontAttributes look = PlainLook(s);
  MemoEditor* e = TVbeginEditMemo(s->window, &r, copy, s->editBegun ? 1 : 0, ResolveColor(s->info.color),
                                  Memo(s)->fieldName, s->info.field.subType, Formatted(s) ? nullptr : &look,
                                  s->info.desktop);
  if (!e) return 0;
  Memo(s)->editor = e;
  s->info.fieldView = 1;
  ViewerNotify(s, VN_FIELD_VIEW_ON);
  return 0;
}

bool SetUp(ViewerState* s) {
  const DWORD ld = s->info.link ? DWORD(s->info.link->languageDriver) : 0;
  char name[sizeof s->info.field.name + 1] = "";
  lstrcpynA(name, s->info.field.name, sizeof name);
  char converted[sizeof name * 2] = "";
  VNMoemToAnsiLd(name, converted, ld);
  lstrcpynA(Memo(s)->fieldName, converted, sizeof Memo(s)->fieldName);
  return true;
}

void Release(ViewerState* s) {
  CloseMemoView(s);
  CloseMemoStore(Value(s));
  s->value = nullptr;
}

bool FieldView(ViewerState* s) { return InMemoView(s); }

void Paint(ViewerState* s, HDC dc, const RECT& client) {
  if (InMemoView(s)) return;
  FillRect(dc, &client, GetCachedBrush(s->info.color));
  RichTextStore* value = Value(s);
  if (!value || !Calls() || Calls()->blank(value)) return;
  const MemoFontAttributes look = PlainLook(s);
  RECT r = client;
  InflateRect(&r, -2, 0);
  TVpaintMemo(s->window, &r, dc, value, Formatted(s) ? nullptr : &look, s->info.desktop);
}

int Read(ViewerState* s, const ViewerRecordArgs& args, bool readOnly, void** value) {
  RichTextStore* store = nullptr;
  const int r = FPgetMemoBlob(args.link, s->info.fieldNumber, args.record, s->info.field.subType, &store, nullptr,
                              readOnly ? 1 : 0);
  if (r) return r;
  *value = store;
  return 0;
}

void Replace(ViewerState* s, void* value) {
  CloseMemoStore(Value(s));
  s->value = value;
  if (InMemoView(s)) TVsetMemo(Memo(s)->editor, Duplicate(Value(s)), s->editBegun ? 0 : 1);
}

// 1483: the memo as edited (the editor's text in memo view) written into the record buffer.
int Write(ViewerState* s, const ViewerRecordArgs& args) {
  // The editor's text is written from a copy, so that its caret and selection stay as they are.
  RichTextStore* store = InMemoView(s) ? Duplicate(TVmemoEditorStore(Memo(s)->editor)) : Value(s);
  if (!store) return 0;
  const int r = FPputMemoBlob(args.link, s->info.fieldNumber, args.record, s->info.field.subType, store);
  if (store != Value(s)) CloseMemoStore(store);
  return r;
}

bool Key(ViewerState* s, UINT message, WPARAM key, LPARAM) {
  if (message == WM_KEYDOWN) {
    if (key == VK_BACK) {
      ChangePath(s);
      return true;
    }
    if (key == VK_TAB || key == VK_RETURN || (key >= VK_PRIOR && key <= VK_DOWN)) return InMemoView(s);
    return false;
  }
  if (message == WM_CHAR && GetKeyState(VK_CONTROL) >= 0) {
    ChangePath(s);
    return true;
  }
  return false;
}

// Whether the editor lets a cut (0), copy (1) or paste (2) go through now.
bool EditorAllows(ViewerState* s, int what) {
  RichTextStore* store = TVmemoEditorStore(Memo(s)->editor);
  if (!store) return false;
  if (what == 2) return IsClipboardFormatAvailable(CF_TEXT) != 0;
  return esHasSelection(store) != 0;
}

LRESULT Available(ViewerState* s, WPARAM id) {
  const bool editing = s->info.editable && InMemoView(s) && s->editBegun;
  switch (id) {
    case DESKCMD_EDIT_CUT:
    case DESKCMD_EDIT_DELETE: return editing && EditorAllows(s, 0);
    case DESKCMD_EDIT_COPY: return InMemoView(s) && EditorAllows(s, 1);
    case DESKCMD_EDIT_PASTE: return editing && EditorAllows(s, 2);
    case DESKCMD_EDIT_SELECT_ALL: return InMemoView(s);
    // Not built: the memo's file commands (cut to, copy to and paste from a text file).
    case DESKCMD_EDIT_CUT_TO:
    case DESKCMD_EDIT_COPY_TO:
    case DESKCMD_EDIT_PASTE_FROM: return 0;
    case DESKCMD_EDIT_SEARCH_TEXT: return 1;
    default: return 0;
  }
}

LRESULT MenuCommand(ViewerState* s, WPARAM id, bool* handled) {
  switch (id) {
    case DESKCMD_EDIT_CUT:
    case DESKCMD_EDIT_PASTE:
    case DESKCMD_EDIT_DELETE:
      if (BeginEditing(s)) SendMessageA(EditorWindow(s), WM_COMMAND, id, 0);
      return 1;
    case DESKCMD_EDIT_COPY:
      if (InMemoView(s)) SendMessageA(EditorWindow(s), WM_COMMAND, id, 0);
      return 1;
    case DESKCMD_EDIT_SELECT_ALL:
      if (InMemoView(s)) TVactionMemo(Memo(s)->editor, 2336, 0, 0);
      return 1;
    default: *handled = false; return 0;
  }
}

LRESULT Action(ViewerState* s, WPARAM action, LPARAM argument) {
  if (!InMemoView(s)) return TV_ACTION_DOES_NOT_APPLY;
  if (int gate = ViewerActionGate(s, LONG(action))) return gate;
  if (IsModifyingAction(LONG(action))) TVallowEditMemo(Memo(s)->editor, 1);
  switch (action) {
    case 2577:
      // Not built: the property sheet of a formatted memo's text; only a formatted memo has one.
      return Formatted(s) ? 0 : TV_ACTION_DOES_NOT_APPLY;
    case 2578:
    case 2579:
    case 2580: return TV_ACTION_DOES_NOT_APPLY;  // the file commands, not built (above)
    default:
      if ((action & 0xFF) == 31) return TVactionMemo(Memo(s)->editor, LONG(action), 0, argument);
      return TVactionMemo(Memo(s)->editor, LONG(action), argument, 0);
  }
}

LRESULT Message(ViewerState* s, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case WM_SETTEXT: {
      RichTextStore* store = nullptr;
      if (!Calls() || Calls()->load(nullptr, 7, 0, 0, &store, nullptr) != 0) return 0;
      const char* text = reinterpret_cast<const char*>(lParam);
      if (text && *text && Calls()->fromText(store, text, -1) != 0) {
        CloseMemoStore(store);
        return 0;
      }
      if (InMemoView(s)) {
        TVsetMemo(Memo(s)->editor, store, 0);
      } else {
        CloseMemoStore(Value(s));
        s->value = store;
        InvalidateRect(s->window, nullptr, TRUE);
      }
      return 0;
    }
    case WM_SIZE:
      if (HWND e = EditorWindow(s)) MoveWindow(e, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SYSCOLORCHANGE:
      if (HWND e = EditorWindow(s)) SendMessageA(e, message, wParam, lParam);
      s->redraw = 1;
      InvalidateRect(s->window, nullptr, FALSE);
      return 0;
    case WM_SETFOCUS:
      // The frame shows the focus and tells the view; in memo view the editor takes the focus.
      *handled = false;
      if (HWND e = EditorWindow(s); e && HWND(wParam) != e) PostMessageA(s->window, WM_USER + 1, 0, 0);
      return 0;
    case WM_USER + 1:
      if (HWND e = EditorWindow(s); e && GetFocus() == s->window) SetFocus(e);
      return 0;
    case WM_COMMAND:
      if (!InMemoView(s)) return 0;
      if (HWND(lParam) == EditorWindow(s)) {
        if (TVWindow* v = ViewOf(s->view)) ShowStatusMessage(v, 0, 0);
        ChangePath(s);
        return 0;
      }
      if (s->info.editable && BeginEditing(s)) SendMessageA(EditorWindow(s), WM_COMMAND, wParam, lParam);
      return 0;
    case WM_INITMENU: return SendMessageA(s->view, message, wParam, lParam);
    case WM_LBUTTONDBLCLK:
      SetCapture(s->window);
      SendMessageA(s->view, InMemoView(s) ? 1304 : 1303, 0, 0);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == s->window) ReleaseCapture();
      return 0;
    case FVM_FIELD_VIEW:
      if (wParam) return OpenMemoView(s);
      CloseMemoView(s);
      return 0;
    case FVM_SET_EDITABLE:
      s->info.editable = LONG(wParam);
      if (wParam && InMemoView(s)) BeginEditing(s);
      return 0;
    case FVM_END_CHANGE:
      // Posted: the next change asks again, and the editor takes no typing until then.
      s->editBegun = 0;
      TVallowEditMemo(Memo(s)->editor, 0);
      return 0;
    case FVM_SET_FONT:
    case FVM_SET_TEXT_COLOR:
      *handled = false;  // the frame stores it; only a plain memo or no value shows it
      return 0;
    case FVM_COMMAND_AVAILABLE: return Available(s, wParam);
    case TV_MENU_COMMAND: {
      LRESULT r = MenuCommand(s, wParam, handled);
      if (!*handled) {
        *handled = true;
        return SendMessageA(s->view, message, wParam, lParam);
      }
      return r;
    }
    case FVM_WRITE_VALUE: return Write(s, *reinterpret_cast<const ViewerRecordArgs*>(lParam));
    case FVM_CHAR: return Key(s, WM_CHAR, wParam, 0) ? 1 : 0;
    case FVM_KEY_DOWN: return Key(s, WM_KEYDOWN, wParam, 0) ? 1 : 0;
    case FVM_IS_BLANK: return !Value(s) || !Calls() || Calls()->blank(Value(s)) ? 1 : 0;
    case FVM_TAKE_VALUE:
      if (InMemoView(s)) return 0;
      Replace(s, reinterpret_cast<void*>(lParam));
      InvalidateRect(s->window, nullptr, TRUE);
      return 1;
    case FVM_ACTION: return Action(s, wParam, lParam);
    default: *handled = false; return 0;
  }
}

const ViewerClass kMemoViewer = {sizeof(MemoState), true,  false, false, 0,    SetUp,   Release,
                                 FieldView,         Key,   Paint, Message, Read, Replace};

LRESULT WINAPI MemoProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ViewerWindowProc(kMemoViewer, w, m, wp, lp); }

}  // namespace

bool RegisterMemoViewerClass(HINSTANCE instance) {
  return RegisterViewerClass(instance, MEMO_VIEWER_CLASS, MemoProc, IDC_ARROW);
}

}  // namespace tablegrid
