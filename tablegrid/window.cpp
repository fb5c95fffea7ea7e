// The table-view window: the library entry, the window class, the window procedure with
// the standard messages, activation, error reports and the status line in the desktop.
#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/appstate.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "coresvc/resload.h"
#include "maker/menuflags.h"
#include "layoutrt/propsheet.h"
#include "layoutrt/quickreport.h"
#include "tgdatadep.h"
#include "tgdesign.h"
#include "tgole.h"
#include "tgsearch.h"
#include "tgselect.h"
#include "tgspell.h"
#include "tgviewers.h"
#include "deskproto/messages.h"
#include "deskproto/commands.h"

namespace tablegrid {

namespace {

LONG gRegistrations = 0;
LONG gLiveWindows = 0;
HINSTANCE gModule = nullptr;

}  // namespace

TVWindow* ViewOf(HWND window) {
  return window ? reinterpret_cast<TVWindow*>(GetWindowLongPtrA(window, TV_WORD_RECORD)) : nullptr;
}

LONG OpenState(HWND window) { return window ? LONG(GetWindowLongPtrA(window, TV_WORD_STATE)) : 0; }

bool IsIconicChain(HWND window) {
  for (HWND w = window; w; w = GetParent(w))
    if (IsIconic(w)) return true;
  return false;
}

// ---- Errors ----------------------------------------------------------------------------------------
int ReportViewError(TVWindow* v, int code) {
  if (code == 0) return 0;
  if (code == 33094 && !(v->style & TV_STYLE_WINDOW)) return code;
  if (!(v->style & TV_STYLE_DIALOG_BITS)) {
    APInfo* app = v->app ? v->app : AppGetInfo();
    if (app) {
      OpenErrorStack(app);
      LogErrorStack(app, DWORD(code), 1);
      CloseErrorStack(app);
    }
  } else if (v->style & TV_STYLE_DIALOG) {
    char text[256] = "";
    APloadStringA(nullptr, UINT(10300 + (code & 0xFF)), text, sizeof text);
    if ((code & 0xFF00) != 0x8600) {
      APInfo* app = v->app ? v->app : AppGetInfo();
      LPSTR t = app ? ErrorToString(app, DWORD(code)) : nullptr;
      if (t) {
        lstrcpynA(text, t, sizeof text);
        // Not built: the error stack's texts are freed by the stack's owner; none is kept here.
      }
    }
    SetDlgItemTextA(v->parent, 201, text);
  }
  return code;
}

int ReportViewErrorWithText(TVWindow* v, int code, UINT formatId, const char* detail) {
  if (code == 0 || (v->style & TV_STYLE_DIALOG_BITS)) return code;
  char format[100] = "";
  APloadStringA(nullptr, formatId, format, sizeof format);
  char text[256] = "";
  std::snprintf(text, sizeof text, format, detail ? detail : "");
  APInfo* app = v->app ? v->app : AppGetInfo();
  if (!app) return code;
  OpenErrorStack(app);
  LogErrorStackString(app, DWORD(code), 1, text);
  CloseErrorStack(app);
  return code;
}

// ---- Status line -------------------------------------------------------------------------------------
namespace {

bool MayWritePane(TVWindow* v, int pane) {
  if (v->embedFlags & TV_HIDDEN_OLE_SERVER) return false;
  if (pane == 3) {
    if (!(v->style & (TV_STYLE_WINDOW | TV_STYLE_FORM))) return false;
  } else if (!(v->style & TV_STYLE_WINDOW)) {
    return false;
  }
  if (v->embedFlags & TV_EMBEDDED) return pane == 0 && v->active && v->statusState != 3;
  if (!v->desktop) return false;
  HWND client = nullptr;
  SendMessageA(v->desktop, WM_GETDESKINFO, DESKINFO_MDICLIENT, (LPARAM)&client);
  HWND activeChild = client ? (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0) : nullptr;
  if (!activeChild || (activeChild != v->window && !IsChild(activeChild, v->window))) return false;
  return !(pane == 0 && v->statusState == 3);
}

void WritePane(TVWindow* v, int pane, const char* text) {
  if (MayWritePane(v, pane)) SendMessageA(v->desktop, WM_SETSTATUS, WPARAM(pane * 256 + 1), (LPARAM)text);
}

// Whether the count is cheap to know: a native table, or a server's (which the server counts
// in one statement), not a live query, not filtered.
bool CheapCount(TVWindow* v) {
  if (!v->link) return false;
  if (lstrcmpiA(v->link->tableType, "VANDREL") != 0 && lstrcmpiA(v->link->cursorProps.tableType, "VANDREL") != 0 &&
      !IsServer(v))
    return false;
  if (IsLiveQueryView(v)) return false;
  return v->link->filter == nullptr;
}

// A status text as APloadStringA gives it into a buffer of `size` bytes, loaded once a view
// (every move shows the record status).
const char* StatusText(TVWindow* v, UINT id, int size) {
  HINSTANCE from = GetResourceInst();
  if (v->statusTextsFrom != from) {
    v->statusTexts.clear();
    v->statusTextsFrom = from;
  }
  for (const auto& [known, knownSize, text] : v->statusTexts)
    if (known == id && knownSize == size) return text.c_str();
  std::string text(size_t(size), '\0');
  text[0] = 0;
  APloadStringA(nullptr, id, text.data(), size);
  text.resize(std::strlen(text.c_str()));
  v->statusTexts.emplace_back(id, size, std::move(text));
  return std::get<2>(v->statusTexts.back()).c_str();
}

}  // namespace

void ShowRecordStatus(TVWindow* v) {
  char text[256] = "";
  DWORD number = CurrentRowNumber(v);
  if (number) wsprintfA(text, StatusText(v, 10160, 64), number);
  if (CheapCount(v)) {
    char more[64];
    // the new row is one of them
    wsprintfA(more, StatusText(v, number ? 10161 : 10162, 64), DWORD(RecordCount(v) + (HasNewRow(v) ? 1 : 0)));
    lstrcatA(text, more);
  }
  WritePane(v, 0, text);
  v->statusState = 1;
  WritePane(v, 1, StatusText(v, (v->modeFlags & TV_MODE_EDIT) ? 10163 : 10169, 256));
  WritePane(v, 2, v->pendingRecord ? "Locked " : "");
  ShowFieldViewPane(v);
}

void ShowFieldViewPane(TVWindow* v) {
  const bool fieldView = v->editorFlags & ES_FIELD_VIEW;
  const bool memo = v->currentColumn >= 0 && v->currentColumn < v->columnCount &&
                    IsMemo(v->columns[v->currentColumn].desc);
  UINT id = 0;
  if (fieldView && memo)
    id = 10167;
  else if (v->editorFlags & ES_PERSISTENT)
    id = 10166;
  else if (fieldView)
    id = 10165;
  WritePane(v, (v->style & TV_STYLE_FORM) ? 2 : 3, id ? StatusText(v, id, 64) : "");
}

void ShowStatusText(TVWindow* v, const char* text, LONG state) {
  WritePane(v, 0, text);
  v->statusState = state;
}

void ShowStatusMessage(TVWindow* v, UINT id, LONG state) {
  if (!id) return;
  char text[256] = "";
  APloadStringA(nullptr, id, text, sizeof text);
  WritePane(v, 0, text);
  v->statusState = state;
}

// ---- Keys and the field viewers -------------------------------------------------------------------
bool KeyFilterSwallows(UINT message, WPARAM wParam, LPARAM lParam) {
  APInfo* app = AppGetInfo();
  bool altKeypad = app && (app->flags & APF_ALTKEYPAD);
  if (altKeypad)
    return (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && (lParam & (1L << 29)) && wParam >= VK_PRIOR &&
           wParam <= VK_DOWN;
  return message == WM_CHAR && (DWORD(lParam) & 0x80000000u) && !(GetKeyState(VK_NUMLOCK) & 1);
}

bool IsModifyingAction(LONG action) {
  return (action >= 2560 && action <= 2569) || (action >= 2571 && action <= 2573) || action == 2578 ||
         action == 2580 || (action >= 2595 && action <= 2597);
}

void NoteViewerActivity(TVWindow* v, bool bringIntoView) {
  if (v->editorFlags & ES_COVERS) return;
  if (bringIntoView) {
    ScrollColumnIntoView(v, v->currentColumn, 0);  // tells the form that hosts a table frame
    return;
  }
  if ((v->style & TV_STYLE_FORM) && !(v->embedFlags & TV_EMBEDDED) && v->parent)
    SendMessageA(v->parent, TVN_COLUMN_IN_VIEW, (WPARAM)v->window, 0);
}

LRESULT ForwardUnhandledKey(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam) {
  if (v->embedFlags & TV_EMBEDDED) {
    // Not built: an embedded view's in-place object (the OLE container part) takes the keys
    // through its key translation first; without one the default answer follows.
    return DefWindowProcA(v->window, message, wParam, lParam);
  }
  return v->parent ? SendMessageA(v->parent, message, wParam, lParam) : 0;
}

// ---- Closing and the settings commands -------------------------------------------------------------
namespace {

void ClearStatusPanes(TVWindow* v) {
  for (int pane = 0; pane < 4; ++pane) WritePane(v, pane, "");
  v->statusState = 0;
}

}  // namespace

LRESULT CloseRequest(TVWindow* v, WPARAM reason) {
  if (reason == WM_CLOSE) {
    if (v->editorFlags & ES_COVERS) {
      // The window stays; the viewer over the grid goes.
      v->editorFlags &= ~DWORD(ES_PERSISTENT);
      LeaveFieldView(v);
      return 0;
    }
    ClearStatusPanes(v);
  }
  if ((reason == WM_QUERYENDSESSION || reason == TV_CLOSE_ALL) && (v->embedFlags & TV_CLOSE_REFUSED)) {
    MessageBeep(MB_OK);
    ReportViewError(v, TV_OPEN_OLE_SERVER);
    return 0;
  }
  if (v->child) {
    SendMessageA(v->child, 1494, 0, 0);
    if (GetCapture() == v->child) return 0;
  }
  if (v->embedFlags & TV_HIDDEN_OLE_SERVER) return 1;
  if (!QuerySaveOnClose(v)) return 0;
  // Asked before the desktop closes: the close that follows does not ask again.
  if (reason != WM_CLOSE) v->layoutState &= ~DWORD(TV_LAYOUT_CHANGED);
  if (InEditMode(v) && EndEdit(v) != 0) return 0;
  UpdateWindow(v->window);
  WritePane(v, 0, "");
  return 1;
}

namespace {

// Cut, copy, paste and delete: selections of records go whole, blocks of text from other
// programs fill several fields, everything else goes through the editor of the current cell.
void ClipboardCommand(TVWindow* v, WPARAM id) {
  bool records = v->selectionMode == 3 || v->selectionMode == 4;
  bool block = v->selectionMode != 0 && v->selectionMode != 5;
  if (id != DESKCMD_EDIT_COPY && !InEditMode(v)) {
    ReportViewError(v, TV_NOT_IN_EDIT);
    return;
  }
  if (id == DESKCMD_EDIT_COPY && block) {
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    CopySelection(v);
    SetCursor(old);
    return;
  }
  if ((id == DESKCMD_EDIT_CUT || id == DESKCMD_EDIT_DELETE) && records) {
    if (id == DESKCMD_EDIT_DELETE || CopySelection(v)) DeleteSelectedRecords(v);
    return;
  }
  if (CommitFieldEdit(v) != 0) return;
  if (id == DESKCMD_EDIT_PASTE && v->selectionMode != 2 && !records) {
    if (OpenClipboard(v->window)) {
      HANDLE h = GetClipboardData(CF_TEXT);
      std::string text = h ? static_cast<const char*>(GlobalLock(h)) : "";
      if (h) GlobalUnlock(h);
      // Letters the table's characters lack would arrive as stand-ins: the paste is refused.
      const bool loses = h && vrplat::ClipboardTextLosesLetters();
      CloseClipboard();
      int code = 0;
      if (!h && QueryClass(v->parent) == 7) {
        ReportViewError(v, TV_CLIPBOARD_EMPTY);
        return;
      }
      if (loses) {
        MessageBeep(MB_OK);
        ReportViewError(v, TV_ILLEGAL_CHARACTER);
        return;
      }
      if (h && PasteText(v, text.c_str(), &code)) return;
    }
  }
  if (OpenEditor(v) && SendMessageA(v->child, FVM_COMMAND_AVAILABLE, id, 1))
    SendMessageA(v->child, TV_MENU_COMMAND, id, 0);
}

// The commands of the view's design site: the clipboard commands first; then a viewer that
// covers the grid gets the command.
void DesignCommand(TVWindow* v, WPARAM wParam, LPARAM lParam) {
  const WORD id = LOWORD(wParam);
  if (id >= DESKCMD_EDIT_CUT && id <= DESKCMD_EDIT_PASTE) ClipboardCommand(v, id);
  // A property page hands on the value it has just set on the object it shows (the design
  // windows pass it to the rest of their selection): the view has nothing more to set, and its
  // own site may be another object than the page's.
  if (id >= 10240 && lParam && IsWindow(HWND(lParam))) return;
  if ((v->editorFlags & ES_COVERS) && v->child) {
    SendMessageA(v->child, WM_COMMAND, wParam, lParam);
    return;
  }
  // Otherwise the object the property user interface shows takes it (a chosen menu item).
  if (UIObject* site = v->sheetSite)
    UIop<UIOmenuCommandOp>(site, kSlotMenuCommand)(site, id, std::uint32_t(lParam));
}

// WM_COMMAND from the view's menus, accelerators and child windows.
// The quick report of the table: a report laid out by default over the view's table, shown as
// its preview; printed at once for File|Print (the preview, now the active document, takes the
// desktop's print command as it would from the user). A report that cannot be made is said.
void QuickReport(TVWindow* v, bool print) {
  UIManager* report = nullptr;
  const int rc = NewKelReport(v->window, DWORD(v->cursor), &report);
  if (rc != 0 || !report) {
    if (APInfo* app = v->app ? v->app : AppGetInfo()) {
      OpenErrorStack(app);
      LogErrorStack(app, DWORD(rc ? rc : 33025), 1);
      CloseErrorStack(app);
    }
    return;
  }
  if (print && v->desktop) PostMessageA(v->desktop, WM_COMMAND, DESKCMD_FILE_PRINT, 0);
}

LRESULT RouteTableViewCommand(TVWindow* v, WPARAM wParam, LPARAM lParam) {
  const WORD id = LOWORD(wParam);
  if (id == VIEWER_CONTROL_ID && lParam) return ViewerNotice(v, HIWORD(wParam), HWND(lParam));
  if (HIWORD(wParam) == 0) {
    if (id == 65535) return 0;
    if (id == 7225) {
      // The sheet of the object the last menu was for, else of the current column's data.
      APInfo* app = AppGetInfo();
      UIObject* site = v->sheetSite ? v->sheetSite : TVDesignObject(v, kTVDataKey, v->currentColumn);
      if (app && site) PRSHTcreateModeless(app, site);
      return 0;
    }
    // The items a column's property menu adds go to its object too (the speller's as well, so
    // that the item it shows enabled does something).
    if (id < 10240 && id != 2521 && id != 7470 && id != 30767) return 0;
  }
  DesignCommand(v, wParam, lParam);
  return 0;
}

}  // namespace

LRESULT ExecuteTableViewCommand(TVWindow* v, WPARAM id) {
  switch (id) {
    case TV_CMD_SAVE_SETTINGS: ReportViewError(v, SaveViewProperties(v, nullptr)); return 1;
    case TV_CMD_LOAD_SETTINGS: LoadViewProperties(v, nullptr, false); return 1;
    case TV_CMD_DELETE_SETTINGS: {
      int r = DeleteViewProperties(v);
      if (r == 1)
        LoadViewProperties(v, nullptr, false);
      else
        ReportViewError(v, r);
      return 1;
    }
    case 7394:
    case 7410:
      // Edit Data and View Data mark the one of the two menu items that is in force.
      if (id == 7394)
        BeginEdit(v);
      else
        EndEdit(v);
      SetMenuFlag(7394, id == 7394 ? MFLAG_CHECKED : 0);
      SetMenuFlag(7410, id == 7394 ? 0 : MFLAG_CHECKED);
      return 1;
    case 7430: LockRecord(v); return 1;
    case 7431:
      if (!(v->editorFlags & ES_COVERS)) InsertRecord(v);
      return 1;
    case 4013:
      if (v->link) {
        v->link->linkOptions ^= TLO_STRICT_TRANSLATION;
        v->layoutState |= TV_LAYOUT_CHANGED;
      }
      return 1;
    case 7432:
      if (v->selectionMode == 3 || v->selectionMode == 4)
        ShowStatusMessage(v, 10095, 4);
      else if (v->selectionMode == 0)
        DeleteRecord(v, true);
      return 1;
    case 7448:
      if (CommitFieldEdit(v) == 0) CommitRecord(v, POST_KEEP_LOCK);
      return 1;
    case 7449: CancelRecord(v); return 1;
    case 7704: ToggleFieldView(v); return 1;
    case 7420: FirstRecord(v, 1); return 1;
    case 7422: PriorRecord(v, 1, false); return 1;
    case 7423: NextRecord(v, 1, false, true); return 1;
    case 7425: LastRecord(v, 1); return 1;
    case 7421: PageUp(v); return 1;
    case 7424: PageDown(v); return 1;
    case DESKCMD_EDIT_CUT:
    case DESKCMD_EDIT_COPY:
    case DESKCMD_EDIT_PASTE:
    case DESKCMD_EDIT_DELETE: ClipboardCommand(v, id); return 1;
    case 30767: RunGridSpellCheck(v); return 1;
    case 7447: ReportViewError(v, ShowDeletedRecords(v, 2)); return 1;
    case 7409:
      if (CommitFieldEdit(v) == 0) InEditMode(v) ? EndEdit(v) : BeginEdit(v);
      return 1;
    case 7392:
    case 7393:
      if (id == 7392) {
        if (CommitFieldEdit(v) == 0) TogglePersistentFieldView(v);
      } else if (IsMemo(v->columns[v->currentColumn].desc)) {
        ToggleFieldView(v);  // memo view is field view of a memo
      }
      return 1;
    case DESKCMD_EDIT_UNDO: CancelRecord(v); return 1;
    case 7465:
      if (CommitFieldEdit(v) == 0) TableFilter(v);
      return 1;
    case 7460: HelpCommand(v, false); return 1;
    case 7461: HelpCommand(v, true); return 1;
    case 6021:
    case 6022:
    case 6023:
    case 6024: ChoosePreferredDocument(v, int(id - 6021)); return 1;
    case DESKCMD_EDIT_PASTE_LINK:
    case DESKCMD_EDIT_COPY_TO:
    case DESKCMD_EDIT_PASTE_FROM:
    case DESKCMD_EDIT_INSERT_OBJECT:
    case 30664:
    case DESKCMD_EDIT_FIRST_VERB:
    case 30666:
    case 30667:
    case 30668:
    case DESKCMD_EDIT_LAST_VERB: return PassToCellWindow(v, id);
    case 4022:
    case DESKCMD_FILE_PRINT:
      if (CommitFieldEdit(v) == 0) QuickReport(v, id == DESKCMD_FILE_PRINT);
      return 1;
    case 4021:
    case 4023:
    case 4024:
    case 4025:
    case 4027:
    case 4031:
    case 4032:
    case 4033:
    case 4034:
    case 4035:
    case 4041: return 1;
    case 7433: LocateValue(v); return 1;
    case 7444: LocateNext(v); return 1;
    case 7434: LocateAndReplace(v); return 1;
    case 7445: LocateRecordNumber(v); return 1;
    case 5011: LocateField(v); return 1;
    case DESKCMD_EDIT_SELECT_ALL:
      if (!(v->style & 0x15)) return 0;
      if (v->editorFlags & ES_COVERS) {
        if (v->child) SendMessageA(v->child, TV_MENU_COMMAND, id, 0);
      } else if (CommitFieldEdit(v) == 0) {
        SelectAll(v);
      }
      return 1;
    case DESKCMD_EDIT_SEARCH_TEXT:
      // Find and Replace in a memo is the memo editor's, in field view.
      if (CommitFieldEdit(v) == 0 && v->currentColumn >= 0 && v->currentColumn < v->columnCount &&
          IsMemo(v->columns[v->currentColumn].desc)) {
        EnterFieldView(v);
        if (v->child && SendMessageA(v->child, FVM_COMMAND_AVAILABLE, id, 1)) SendMessageA(v->child, TV_MENU_COMMAND, id, 0);
      }
      return 1;
    case 6011: TVPointPropertySheet(v, kTVTableViewKey, -1); return 1;
    case 6012:
    case 6013:
      LeaveFieldInPlace(v);
      TVPointPropertySheet(v, id == 6012 ? kTVDataKey : kTVHeadingKey, v->currentColumn);
      return 1;
    default: return 0;
  }
}

// ---- Activation ----------------------------------------------------------------------------------------
namespace {

// The answer of a design window to WM_ACCEPTTEAROFF.
constexpr LRESULT kDesignWindowMark = 0x4D4F4455;

// The modeless property sheet follows MDI activation: it shows the current column's data while
// the view's window is active (closed while a viewer covers the grid), and closes for windows
// that are not design windows.
void FollowMdiActivation(TVWindow* v, HWND activated) {
  APInfo* app = v->app ? v->app : AppGetInfo();
  if (!app || !PRSHTmodelessWindow(app)) return;
  if (activated && activated == v->parent) {
    if (v->editorFlags & ES_COVERS) {
      PRSHTdestroyModeless(app);
      return;
    }
    TVPointPropertySheet(v, kTVDataKey, v->currentColumn);
    if (v->sheetSite) PRSHTupdateModeless(app, v->sheetSite);
    return;
  }
  if (activated && activated != v->parent && SendMessageA(activated, WM_ACCEPTTEAROFF, WPARAM(v->parent), 0) != kDesignWindowMark)
    PRSHTdestroyModeless(app);
}

// The right button in a desktop table window: the property menu of the heading, the data cell
// (made current first) or the grid under the mouse, on release. In table frames and dialog
// controls the press goes to the editor of the cell under the mouse.
void RightButton(TVWindow* v, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool allowed = v->active && !v->propertyMenuActive && v->dragMode < 0;
  if (!allowed) return;
  if (message == WM_RBUTTONDOWN && TVRButtonDown(v, wParam, POINT{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))}))
    return;
  if (message != WM_RBUTTONUP) {
    SetCapture(v->window);
    return;
  }
  if (GetCapture() == v->window) ReleaseCapture();
  if (v->style & (TV_STYLE_FORM | TV_STYLE_DIALOG_BITS)) return;
  const LONG x = SHORT(LOWORD(lParam)), y = SHORT(HIWORD(lParam));
  const LONG column = TVColumnAt(v, true, x, false);
  if (column < 0 || column >= v->columnCount) {
    TVPropertyMenu(v, lParam, kTVTableViewKey, -1);
    return;
  }
  if (y < Band(v)) {
    TVPropertyMenu(v, lParam, kTVHeadingKey, column);
    return;
  }
  const LONG row = TVRowAt(v, y, false);
  if (row >= 0 && (row != v->currentRow || column != v->currentColumn) && GoToRowColumn(v, row, column) != 0) return;
  TVPropertyMenu(v, lParam, kTVDataKey, column);
}

void SetTableViewActive(TVWindow* v, UINT reason, bool active) {
  if (LONG(active) != v->active) {
    v->active = active;
    DWORD frame = v->frameColor;
    bool frameView = (v->style & TV_STYLE_FORM) && !(v->embedFlags & TV_EMBEDDED);
    if (active && frameView && v->parent) {
      for (HWND w = GetWindow(v->parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w != v->window) SendMessageA(w, WM_ACTIVATE, 0, 0);
      SendMessageA(v->window, WM_NCACTIVATE, 1, 0);
    }
    if (!active) {
      APInfo* app = v->app ? v->app : AppGetInfo();
      if (app) APsetOleServer(app, 0, nullptr, nullptr);
    }
    if (active) {
      if (v->style & TV_STYLE_FORM)
        frame = 0x00FF00;
      else if (v->style & TV_STYLE_LOOKUP)
        frame = 0xFF0000;
    } else if (v->style & TV_STYLE_FORM) {
      frame = 0xFFFFFF;
    }
    if (frame != v->frameColor) {
      v->frameColor = frame;
      UpdateWindow(v->window);
    }
    if (active) ShowRecordStatus(v);
    if (!(v->embedFlags & TV_EMBEDDED) && v->parent)
      SendMessageA(v->parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(v->window), active ? 2 : 3), (LPARAM)v->window);
  }
  if (active && reason == WM_ACTIVATE && GetFocus() != v->window) SetFocus(v->window);
}

}  // namespace

// The help context of a menu item asked about in help mode, 0 for none.
LONG MenuHelpContext(WPARAM id) {
  static const struct {
    WORD id, context;
  } kContexts[] = {{DESKCMD_EDIT_CUT, 1016},
                   {DESKCMD_EDIT_COPY, 1014},
                   {DESKCMD_EDIT_PASTE, 1035},
                   {7470, 1379},
                   {2521, 1373},
                   {7225, 1386},
                   {7342, 1382}};
  for (const auto& c : kContexts)
    if (c.id == id) return c.context;
  return 0;
}

void FormatChanged(TVWindow* v, WPARAM format) {
  for (LONG i = 0; i < v->columnCount; ++i) {
    if (v->columns[i].props.format != DWORD(format)) continue;
    InvalidateFromColumn(v, i);
    v->layoutState |= TV_LAYOUT_CHANGED;
    // The current cell's editor shows the new format unless its field has been typed in.
    if (i == v->currentColumn && !(v->editorFlags & ES_CHANGED)) ReloadEditor(v);
  }
}

LRESULT WINAPI ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    ++gLiveWindows;
    FmtInit(window);  // the display formats of the cells; one start per view
    fonInitFonts(nullptr);  // the font catalogue of data-dependent ranges and the settings file
    return 0;
  }
  if (message == WM_DESTROY) {
    if (APInfo* app = AppGetInfo()) app->tableViewFlag = 0;
    DestroyTipWindows();
    CloseBoundTable(window);
    if (--gLiveWindows <= 0) {
      gLiveWindows = 0;
      ReleaseViewFonts();
      FreeGridCursors();
      FreeGridBitmaps();
    }
    FlushBrushCache();
    FlushPenCache();
    FmtExit();
    fonDeinitFonts(nullptr);
    return 0;
  }
  if (message == TVM_BIND) {
    if (OpenState(window) != 0) return 0;
    EnsureTipWindows();
    int r = OpenBoundTable(window, (HWND)wParam, reinterpret_cast<const TableViewBind*>(lParam));
    if (r != 0)
      CloseBoundTable(window);
    else
      AttachOleContainer(ViewOf(window));
    return r;
  }
  TVWindow* v = ViewOf(window);
  if (!v || OpenState(window) != 16) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) SizeTableView(v, LOWORD(lParam), HIWORD(lParam));
      OleContainerSized(v);
      return 0;
    case WM_ACTIVATE: SetTableViewActive(v, WM_ACTIVATE, LOWORD(wParam) != WA_INACTIVE); return 0;
    case WM_SETFOCUS:
      if (!IsChild(window, HWND(wParam))) OleContainerFocused(v);
      SetTableViewActive(v, WM_SETFOCUS, true);
      DestroyTipWindows();
      EnsureTipWindows();
      UpdateWindow(window);
      return 0;
    case WM_KILLFOCUS:
      if (!v->child) SetTableViewActive(v, WM_KILLFOCUS, false);
      return 0;
    case WM_SETREDRAW:
      if (v->child) SendMessageA(v->child, WM_SETREDRAW, wParam, 0);
      if (wParam) {
        v->displayFlags |= TV_DISPLAY_DRAWING;
        InvalidateRect(window, nullptr, TRUE);
        UpdateScrollBars(v);
      } else {
        v->displayFlags &= ~TV_DISPLAY_DRAWING;
      }
      return 0;
    case WM_PAINT: Paint(v); return 0;
    case WM_ERASEBKGND: return 0;
    case WM_SYSCOLORCHANGE:
      if (v->child) SendMessageA(v->child, WM_SYSCOLORCHANGE, wParam, lParam);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_HELP: {
      const TVHelpRequest* help = reinterpret_cast<const TVHelpRequest*>(lParam);
      LONG context = help && help->contextType == TV_HELP_MENU_ITEM && v->helpMode ? MenuHelpContext(help->itemId) : 0;
      if (context && v->desktop) SendMessageA(v->desktop, WM_DOHELP, 0, context);
      return 0;
    }
    case WM_NCACTIVATE:
      if (wParam && (v->style & TV_STYLE_FORM) && !(v->embedFlags & TV_EMBEDDED))
        for (HWND w = GetWindow(window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) SendMessageA(w, WM_NCACTIVATE, 0, 0);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_NCLBUTTONDOWN:
      if (v->style & TV_STYLE_FORM) SendMessageA(window, WM_ACTIVATE, 1, 0);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_MDIACTIVATE:
      FollowMdiActivation(v, HWND(lParam));
      SetTableViewActive(v, WM_MDIACTIVATE, HWND(lParam) == v->parent);
      OleContainerActivated(v, HWND(lParam) == v->parent);
      // The desktop is told the window activated and the one deactivated.
      if (v->desktop) SendMessageA(v->desktop, WM_DOCACTIVATE, WPARAM(lParam), LPARAM(wParam));
      return 0;
    case WM_DESKSETTINGCHANGE: FormatChanged(v, wParam); return 0;
    case TV_HELP_REQUEST:
      if (v->desktop)
        SendMessageA(v->desktop, WM_DOHELP, 0,
                     (v->modeFlags & TV_MODE_EDIT) && ((v->editorFlags & 0x20) || (v->viewFlags & 8)) ? 1464 : 226);
      return 1;
    case WM_WININICHANGE:
      if (!lParam || lstrcmpiA((LPCSTR)lParam, "intl") == 0) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE: return (v->style & TV_STYLE_DIALOG_BITS) ? DLGC_WANTALLKEYS : 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (IsIconicChain(window) || GetCapture() == window) return ForwardUnhandledKey(v, message, wParam, lParam);
      if (KeyFilterSwallows(message, wParam, lParam)) return 0;
      if (v->statusState != 1) ShowRecordStatus(v);
      if (message == WM_KEYDOWN ? TVKeyDown(v, wParam, lParam) : TVSysKeyDown(v, wParam, lParam)) return 0;
      if (message == WM_KEYDOWN && wParam == VK_BACK && !v->child && OpenEditor(v)) {
        SendMessageA(v->child, FVM_KEY_DOWN, wParam, lParam);
        return 0;
      }
      if (v->child && GetFocus() != v->child && message == WM_KEYDOWN && SendMessageA(v->child, FVM_KEY_DOWN, wParam, lParam))
        return 0;
      return ForwardUnhandledKey(v, message, wParam, lParam);
    case WM_CHAR:
      if (IsIconicChain(window) || GetCapture() == window) return ForwardUnhandledKey(v, message, wParam, lParam);
      if (KeyFilterSwallows(message, wParam, lParam)) return 0;
      if (TVTypeAhead(v, wParam)) return 0;
      if (v->child && GetFocus() != v->child && SendMessageA(v->child, FVM_CHAR, wParam, lParam)) return 0;
      return ForwardUnhandledKey(v, message, wParam, lParam);
    case WM_KEYUP:
    case WM_DEADCHAR:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR: return ForwardUnhandledKey(v, message, wParam, lParam);
    case WM_HSCROLL: ScrollColumns(v, LOWORD(wParam), SHORT(HIWORD(wParam))); return 0;
    case WM_VSCROLL: ScrollRecords(v, LOWORD(wParam), SHORT(HIWORD(wParam))); return 0;
    case WM_MOUSEMOVE:
      RelayToTips(window, message, wParam, lParam);
      if (v->statusState == 2 && v->dragMode < 0) ShowRecordStatus(v);
      TVMouseMove(v, wParam, POINT{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))});
      return 0;
    case WM_LBUTTONDOWN:
      RelayToTips(window, message, wParam, lParam);
      if (!((v->style & TV_STYLE_FORM) && GetTopWindow(v->parent) == window)) {
        BringWindowToTop(window);
        SetFocus(window);
      }
      if (v->statusState != 1) ShowRecordStatus(v);
      if (v->child && SendMessageA(v->child, 1504, 0, 0)) {
        SendMessageA(v->child, 1494, 0, 0);
        return 0;
      }
      TVLButtonDown(v, wParam, POINT{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))});
      return 0;
    case WM_LBUTTONUP:
      RelayToTips(window, message, wParam, lParam);
      TVLButtonUp(v, wParam, POINT{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))});
      return 0;
    case WM_LBUTTONDBLCLK: TVLButtonDblClk(v, wParam, POINT{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))}); return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      RelayToTips(window, message, wParam, lParam);
      if (message == WM_RBUTTONDOWN && v->child && SendMessageA(v->child, 1504, 0, 0)) {
        SendMessageA(v->child, 1494, 0, 0);
        return 0;
      }
      RightButton(v, message, wParam, lParam);
      return 0;
    case WM_RBUTTONDBLCLK:
      if (v->child && SendMessageA(v->child, 1504, 0, 0)) return 0;
      RightButton(v, message, wParam, lParam);
      return 0;
    case WM_TIMER:
      if (wParam == TV_AUTOSCROLL_TIMER) {
        AutoScrollTick(v);
        return 0;
      }
      if (wParam == TV_ANIMATION_TIMER && HeadingsAnimate(v)) {
        if (!IsIconicChain(window)) AnimateHeadings(v);
        return 0;
      }
      KillTimer(window, wParam);
      return 0;
    case WM_MEASUREITEM:
    case WM_DRAWITEM: return TVMenuItemMessage(message, lParam);
    case WM_COMMAND: return RouteTableViewCommand(v, wParam, lParam);
    case TV_MENU_COMMAND:
    case TV_MENU_COMMAND_IF:
      if (message == TV_MENU_COMMAND_IF && (lParam & 4)) return 0;
      if (v->statusState != 1) ShowRecordStatus(v);
      ExecuteTableViewCommand(v, wParam);
      return 0;
    default: break;
  }
  if (message >= TVM_SET_SPACING && message <= TVM_LAST) return DispatchTableViewMessage(v, message, wParam, lParam);
  if (message >= WM_USER)
    return (v->embedFlags & TV_EMBEDDED) || !v->parent ? 0 : SendMessageA(v->parent, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace tablegrid

using namespace tablegrid;

TGAPI LRESULT WINAPI TableViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ViewProc(window, message, wParam, lParam);
}

TGAPI BOOL RegisterTableViewWindowClasses(void) {
  if (gRegistrations > 0) {
    ++gRegistrations;
    return TRUE;
  }
  WNDCLASSA wc{};
  wc.style = CS_GLOBALCLASS | CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = TableViewWndProc;
  wc.cbWndExtra = TV_EXTRA_BYTES;
  wc.hInstance = gModule;
  wc.lpszClassName = TABLEGRID_CLASS;
  if (!RegisterClassA(&wc)) return FALSE;
  if (!RegisterFieldEditorClass(gModule) || !RegisterBlobViewerClasses(gModule) || !RegisterFontSampleClass(gModule))
    return FALSE;
  // Not built: the classes of the memo and OLE viewers (the memo editor's and the OLE container's).
  // The clipboard formats are registered where they are first used.
  ++gRegistrations;
  return TRUE;
}

static BOOL WINAPI TableGridEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    gModule = instance;
    return RegisterTableViewWindowClasses() ? TRUE : FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) {
    if (gRegistrations > 0 && --gRegistrations == 0) UnregisterClassA(TABLEGRID_CLASS, gModule);
  }
  return TRUE;
}

VR_DLL_ENTRY(TableGridEntry)
