// The form registry and window activation.
#include "coresvc/forms.h"

#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/deskbar.h"
#include "coresvc/fastmem.h"

#ifndef WM_MDIGETACTIVE
#define WM_MDIGETACTIVE 0x0229
#endif

namespace {

// Starts at 1, so APAllowPeeks answers yes until APSetPeeks stores something else.
LONG peekFlag = 1;
// Set while APupdateWindow runs. UpdateWindow sends WM_PAINT synchronously, so a paint handler
// that calls back into APupdateWindow gets 0 instead of recursing.
bool updating = false;

int FormCount() {
  APInfo* app = AppGetInfo();
  return app ? app->formCount : 0;
}

// The index is checked against the current count on each call, so a loop whose body lets the
// registry shrink reads nullptr rather than a stale slot. With no APInfo the registry reads as
// empty.
HWND FormAt(int i) {
  APInfo* app = AppGetInfo();
  return (app && i >= 0 && i < app->formCount) ? app->forms[i] : nullptr;
}

// The slot holds a FormMgrView pointer only for form windows; another window class may keep
// something else at that index. Callers therefore pass a handle from the registry or test
// IsRegistered first, and still check the result for null.
FormMgrView* RecordOf(HWND form) { return reinterpret_cast<FormMgrView*>(GetWindowLongPtrA(form, FORM_WORD_DESKTOP)); }

FormOperation OperationOf(const FormMgrView* record, int n) {
  return record && record->operations ? record->operations[n] : nullptr;
}

bool IsRegistered(HWND window) {
  for (int i = 0; i < FormCount(); ++i)
    if (FormAt(i) == window) return true;
  return false;
}

bool Closing(const FormMgrView* record) { return record && (record->stateFlags & FORM_STATE_CLOSING); }

// The desktop writes the handle through the pointer in lParam while SendMessageA runs. If it
// doesn't answer, the result stays nullptr, so callers test it.
HWND DesktopClient(HWND desktop) {
  HWND client = nullptr;
  SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_MDICLIENT, (LPARAM)&client);
  return client;
}

bool InChildList(HWND desktop, HWND window) {
  HWND* list = nullptr;
  LONG n = (LONG)SendMessageA(desktop, WM_GETCHILDLIST, 0, (LPARAM)&list);
  for (LONG i = 0; list && i < n; ++i)
    if (list[i] == window) return true;
  return false;
}

// Decides whether activation may land on a window. A window inside an MDI child is judged by that
// child, which must be enabled too. Closing forms are refused, and minimised ones pass only with
// admitMinimised or when shown modally.
bool MayActivate(HWND window, bool admitMinimised) {
  if (!IsWindow(window) || !IsWindowEnabled(window) || IsToolBar(window)) return false;
  if (HWND mdi = APgetMDIwindow(window)) {
    if (mdi != window && !(IsWindow(mdi) && IsWindowEnabled(mdi))) return false;
    window = mdi;
  }
  FormMgrView* record = APgetForm(window);
  if (Closing(record)) return false;
  if (IsWindowVisible(window) && (admitMinimised || !IsIconic(window))) return true;
  if (record && (record->modalFlag & FORM_MODAL_SHOWN)) return true;
  HWND desktop = GetDesktop(window);
  // A hidden window still qualifies while its desktop is hidden as well or absent. A visible but
  // minimised window that reaches this line is refused.
  return !IsWindowVisible(window) && !(desktop && IsWindowVisible(desktop));
}

// Picks the successor of a leaving window in order of preference: the first eligible non-MDI form
// in registry order, then the first minimised form, then the topmost eligible MDI child that isn't
// minimised, and last a minimised MDI child. Returns nullptr when none fits or when the leaving
// window is the one marked hwndNoActivate.
HWND ChooseNext(HWND desktop, HWND leaving, bool admitMinimised) {
  APInfo* app = AppGetInfo();
  if (!app || !desktop) return nullptr;
  if (leaving && leaving == app->hwndNoActivate) return nullptr;
  HWND remembered = nullptr;
  for (int i = 0; i < FormCount(); ++i) {
    HWND form = FormAt(i);
    if (form == leaving || !MayActivate(form, admitMinimised)) continue;
    FormMgrView* record = RecordOf(form);
    if (record && (record->stateFlags & FORM_STATE_NOT_MDI) && !Closing(record)) return form;
    if (!remembered && IsIconic(form)) remembered = form;
  }
  if (remembered) return remembered;
  HWND client = DesktopClient(desktop);
  HWND leavingParent = leaving ? GetParent(leaving) : nullptr;
  // GW_CHILD followed by GW_HWNDNEXT walks the children from the top of the z-order down, so the
  // window most recently in front wins. The leaving window's parent is skipped too, since a form
  // may sit inside the frame that is going away.
  for (HWND w = client ? GetWindow(client, GW_CHILD) : nullptr; w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (!InChildList(desktop, w) || w == leaving || w == leavingParent) continue;
    if (!MayActivate(w, admitMinimised)) continue;
    if (IsIconic(w)) {
      if (!remembered) remembered = w;
      continue;
    }
    if (!Closing(APgetForm(w))) return w;
  }
  return remembered;
}

// Enables, raises and focuses a window, and restores it from hidden or minimised only when show is
// set. A registered form is first swapped for its record's formWindow.
void Activate(HWND window, bool show) {
  if (!window) return;
  HWND desktop = GetDesktop(window);
  if (!desktop) return;
  bool modal = false;
  if (IsRegistered(window)) {
    if (FormMgrView* record = RecordOf(window)) {
      if (record->formWindow) window = record->formWindow;
      modal = (record->modalFlag & FORM_MODAL_SHOWN) && !Closing(record);
    }
  }
  HWND client = DesktopClient(desktop);
  // A form shown modally locks the desktop and its MDI client; any other window unlocks them. The
  // target and its MDI child are enabled afterwards, and before SetFocus, because a disabled
  // window can't take input.
  EnableWindow(desktop, !modal);
  if (client) EnableWindow(client, !modal);
  HWND mdi = APgetMDIwindow(window);
  if (mdi && mdi != window) EnableWindow(mdi, TRUE);
  EnableWindow(window, TRUE);
  HWND top = mdi ? mdi : window;
  BringWindowToTop(top);
  if (show && (IsIconic(top) || !IsWindowVisible(top))) ShowWindow(top, SW_SHOWNORMAL);
  if (mdi && client) SendMessageA(client, WM_MDIACTIVATE, (WPARAM)mdi, 0);
  // Focus already on the window or on a control inside it is left where it is, so activating a
  // form again doesn't lose the user's field.
  if (!APhasFocus(window)) SetFocus(window);
}

// Closes one form, with the form attached below it going first. The closing flag is set before any
// window call, so a nested TearDown returns at once and MayActivate no longer offers this form as
// a successor.
void TearDown(HWND form) {
  FormMgrView* record = RecordOf(form);
  if (!record || Closing(record)) return;
  HWND formWindow = record->formWindow ? record->formWindow : form;
  // A form attached below this one goes first.
  if (const LONG* below = reinterpret_cast<const LONG*>(GetWindowLongPtrA(formWindow, FORM_WORD_WAIT))) {
    // The fifth LONG of the block holds the attached form's handle. It goes through LONG_PTR to
    // widen the 32-bit value to handle size, and is used only if it is still a live, registered
    // window.
    HWND sub = reinterpret_cast<HWND>((LONG_PTR)below[4]);
    if (sub && sub != form && IsWindow(sub) && IsRegistered(sub)) TearDown(sub);
  }
  // A form whose engine closes it goes through that engine's own close (its close check, its
  // opener, the next window); it is not destroyed under the engine.
  if (FormOperation close = OperationOf(record, FORM_OPERATION_CLOSE)) {
    close(record);
    return;
  }
  record->stateFlags |= FORM_STATE_CLOSING;
  HWND frame = record->frameWindow ? record->frameWindow : formWindow;
  // Disabled before the next window is activated: APactivateNextWindow then finds it already
  // disabled and doesn't enable it again on its way out.
  EnableWindow(frame, FALSE);
  if (APhasFocus(frame)) APactivateNextWindow(formWindow);
  // A non-MDI form is destroyed directly. An MDI child goes through WM_MDIDESTROY so that the MDI
  // client can keep its own record of children and the active child in step.
  if (record->stateFlags & FORM_STATE_NOT_MDI) {
    DestroyWindow(formWindow);
  } else if (HWND desktop = GetDesktop(frame)) {
    if (HWND client = DesktopClient(desktop)) SendMessageA(client, WM_MDIDESTROY, (WPARAM)frame, 0);
  }
}

}  // namespace

SRVAPI void APformRegister(HWND, HWND form) {
  APInfo* app = AppGetInfo();
  if (!app) return;
  // The new pointer is stored only once the allocation succeeds, so on failure the old array and
  // count stay valid and the form is simply not registered. Duplicates aren't checked: a form
  // registered twice has two entries, and APformUnregister removes one per call.
  HWND* grown = static_cast<HWND*>(fastrealloc(app->forms, (app->formCount + 1) * sizeof(HWND)));
  if (!grown) return;
  app->forms = grown;
  app->forms[app->formCount++] = form;
}

SRVAPI void APformUnregister(HWND, HWND form) {
  APInfo* app = AppGetInfo();
  if (!app) return;
  for (int i = 0; i < app->formCount; ++i) {
    if (app->forms[i] != form) continue;
    memmove(app->forms + i, app->forms + i + 1, (app->formCount - i - 1) * sizeof(HWND));
    --app->formCount;
    return;
  }
}

// Moves a registered form to the front and keeps the others in order: with A, B, C, raising C
// shifts two handles up and gives C, A, B. The order matters because the searches here take the
// first match. An unregistered form changes nothing.
SRVAPI void APformOnTop(HWND, HWND form) {
  APInfo* app = AppGetInfo();
  if (!app) return;
  for (int i = 0; i < app->formCount; ++i) {
    if (app->forms[i] != form) continue;
    memmove(app->forms + 1, app->forms, i * sizeof(HWND));
    app->forms[0] = form;
    return;
  }
}

// Stops at the first nonzero answer and returns it. The walk runs over the live registry, so a
// callback that wants to close forms should collect them and act afterwards, as
// APcloseChildWindows does.
SRVAPI LONG APenumForms(HWND, APEnumProc callback, LONG_PTR user) {
  for (int i = 0; i < FormCount(); ++i)
    if (LONG answer = callback(FormAt(i), user)) return answer;
  return 0;
}

// Registered forms come first, then the desktop's other children; skipping registered ones in the
// second pass keeps a form from being reported twice. IsWindow is tested at each step because an
// earlier callback may have destroyed a later child.
SRVAPI LONG APenumChildWindows(HWND desktop, APEnumProc callback, LONG_PTR user) {
  if (LONG answer = APenumForms(nullptr, callback, user)) return answer;
  HWND* list = nullptr;
  LONG n = (LONG)SendMessageA(desktop, WM_GETCHILDLIST, 0, (LPARAM)&list);
  // The desktop's own array may change under the callbacks: walk a copy.
  std::vector<HWND> children(list, list ? list + n : list);
  for (HWND child : children)
    if (IsWindow(child) && !IsRegistered(child))
      if (LONG answer = callback(child, user)) return answer;
  return 0;
}

namespace {
struct CloseCollection {
  UINT query;
  std::vector<HWND> windows;
};
// A window is collected when there is no query message or when it answers the query with 0; a
// nonzero answer keeps it open. Returning 0 keeps the enumeration going.
LONG CollectForClose(HWND window, LONG_PTR user) {
  CloseCollection* c = reinterpret_cast<CloseCollection*>(user);
  if (c->query == 0 || SendMessageA(window, c->query, 0, 0) == 0) c->windows.push_back(window);
  return 0;
}
}  // namespace

// Collects first and closes second, since closing changes the lists being walked. Each handle is
// tested again because closing one window can take others with it.
SRVAPI LONG APcloseChildWindows(HWND desktop, UINT queryMessage) {
  CloseCollection collection{queryMessage, {}};
  APenumChildWindows(desktop, CollectForClose, reinterpret_cast<LONG_PTR>(&collection));
  for (HWND window : collection.windows) {
    if (!IsWindow(window)) continue;
    char name[64] = "";
    GetClassNameA(window, name, sizeof(name));
    if (strcmp(name, "TVProjectViewerForm") == 0 || !IsRegistered(window))
      SendMessageA(window, WM_CLOSE, 0, 0);
    else
      TearDown(window);
  }
  return 0;
}

SRVAPI LONG APupdateWindow(HWND window) {
  if (updating) return 0;
  updating = true;
  LONG result = 0;
  char name[262] = "";
  GetClassNameA(window, name, sizeof(name));
  if (lstrcmpiA(name, DESKTOP_CLASS_NAME) == 0) {
    for (int i = 0; i < FormCount(); ++i) {
      HWND form = FormAt(i);
      if (!IsWindow(form)) continue;
      FormMgrView* record = RecordOf(form);
      if (FormOperation repaint = OperationOf(record, FORM_OPERATION_REPAINT))
        result = repaint(record);
      else
        result = UpdateWindow(form);
    }
  }
  result = UpdateWindow(window);
  if (HWND owner = VNMgetFocusWindow(window)) result = UpdateWindow(owner);
  updating = false;
  return result;
}

// Accepts either the form window itself or its direct parent, so a form's MDI frame leads to the
// same record. A window deeper inside a form gives nullptr, as does one without a desktop.
SRVAPI FormMgrView* APgetForm(HWND window) {
  if (!window || !APgetDesktop(window)) return nullptr;
  for (int i = 0; i < FormCount(); ++i) {
    HWND form = FormAt(i);
    if (!IsWindow(form)) continue;
    if (form == window || GetParent(form) == window) return RecordOf(form);
  }
  return nullptr;
}

SRVAPI LONG APvalidForm(HWND window, FormMgrView* record) {
  if (!window || !APgetDesktop(window)) return 0;
  for (int i = 0; i < FormCount(); ++i) {
    HWND form = FormAt(i);
    if (IsWindow(form) && RecordOf(form) == record) return 1;
  }
  return 0;
}

// Climbs the parent chain until the next parent is the MDI client. For a button in a form in a
// frame it returns the frame; given the frame, it returns the frame itself. A window outside the
// client gives nullptr.
SRVAPI HWND APgetMDIwindow(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  HWND desktop = GetDesktop(window);
  if (!desktop) return nullptr;
  HWND client = DesktopClient(desktop);
  if (!client) return nullptr;
  for (HWND w = window; w; w = GetParent(w))
    if (GetParent(w) == client) return w;
  return nullptr;
}

SRVAPI HWND APfindBestWindow(HWND desktop, HWND leaving) { return ChooseNext(desktop, leaving, false); }

SRVAPI LONG_PTR APactivateNextWindow(HWND leaving) {
  if (!leaving) return 0;
  HWND desktop = APgetDesktop(leaving);
  if (!desktop) return 0;
  HWND client = DesktopClient(desktop);
  HWND active = client ? (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0) : nullptr;
  // Only the active MDI child, something inside it, or a registered non-MDI form hands activation
  // on. When any other window leaves, the current activation stays as it is.
  if (leaving != active && !(active && IsChild(active, leaving))) {
    FormMgrView* record = APgetForm(leaving);
    if (!(record && IsRegistered(leaving) && (record->stateFlags & FORM_STATE_NOT_MDI))) return (LONG_PTR)record;
  }
  HWND mdi = APgetMDIwindow(leaving);
  HWND left = mdi ? mdi : leaving;
  bool wasDisabled = !IsWindowEnabled(left);
  // Disabled for the duration of the choice so that it can't be picked or take activation back. It
  // is enabled again at the end only if it was enabled on entry and still exists.
  EnableWindow(left, FALSE);
  bool maximised = IsZoomed(left);

  // The maximised state is passed as admitMinimised: leaving a maximised window lets a minimised
  // one be chosen, and it is then restored below.
  HWND next = ChooseNext(desktop, leaving, maximised);
  if (next) {
    if (IsIconic(next)) ShowWindow(next, SW_SHOWNORMAL);
    Activate(next, false);
  } else {
    // With no successor, the desktop itself takes the focus. It is enabled first, because a modal
    // form may have left it and the client disabled.
    EnableWindow(desktop, TRUE);
    if (client) EnableWindow(client, TRUE);
    SendMessageA(left, WM_MDIACTIVATE, 0, (LPARAM)left);
    SetFocus(desktop);
    HWND focus = GetFocus();
    if (focus == desktop || (client && focus == client)) {
      HWND form = APgetDesktopForm(desktop, 0);
      FormMgrView* record = form ? RecordOf(form) : nullptr;
      if (record && (record->commandFlags & FORM_COMMAND_BUILDS_MENU))
        SendMessageA(form, WM_COMMAND, FORM_CMD_SETUP_MENU, 1);
      else
        SendMessageA(desktop, WM_CHANGEMENU, 0x10000001, 0);
    }
    SendMessageA(desktop, WM_SETTOOLBAR, 0, 0);
  }
  if (IsWindow(left) && !wasDisabled) EnableWindow(left, TRUE);
  return (LONG_PTR)next;
}

SRVAPI void APactivateWindow(HWND window) { Activate(window, true); }

SRVAPI void APactivateWindowOrNext(HWND window) {
  if (MayActivate(window, false))
    Activate(window, false);
  else
    APactivateNextWindow(window);
}

SRVAPI HWND APgetActiveChild(HWND desktop) {
  // Pop-up windows count as the active child only when the design services accept them;
  // those services are outside this system and accept none here.
  HWND client = DesktopClient(desktop);
  HWND active = client ? (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0) : nullptr;
  if (!active) return APgetDesktopForm(desktop, 1);
  HWND focus = GetFocus();
  if (!focus) focus = GetActiveWindow();
  if (focus && IsRegistered(focus)) {
    FormMgrView* record = RecordOf(focus);
    if (record && !Closing(record)) return record->frameWindow;
  }
  return active;
}

// Takes the first live, non-closing form that has the focus (when focusFlag is set), is marked as
// the active document, or is the sole registered form. The active document yields its frame
// window; the other two cases yield the form itself.
SRVAPI HWND APgetDesktopForm(HWND, LONG focusFlag) {
  for (int i = 0; i < FormCount(); ++i) {
    HWND form = FormAt(i);
    if (!IsWindow(form)) continue;
    FormMgrView* record = RecordOf(form);
    if (!record || Closing(record)) continue;
    if (focusFlag && GetFocus() == form) return form;
    if (record->desktopFlags & FORM_DESKTOP_ACTIVE_DOC) return record->frameWindow;
    if (FormCount() == 1) return form;
  }
  return nullptr;
}

// Returns 0 as soon as one open non-MDI form objects, by its command flag, by the program-wide
// hold flag, or by a nonzero answer to the message. The flags are tested first, so the form is
// asked only when neither has settled it.
SRVAPI LONG APcanCloseNonMDIs(void) {
  APInfo* app = AppGetInfo();
  if (!app) return 1;
  for (int i = 0; i < FormCount(); ++i) {
    HWND form = FormAt(i);
    if (!IsWindow(form)) continue;
    FormMgrView* record = RecordOf(form);
    if (!record || Closing(record) || !(record->stateFlags & FORM_STATE_NOT_MDI)) continue;
    if ((record->commandFlags & FORM_COMMAND_REFUSES_CLOSE) || (app->runFlags & APR_FORMS_HOLD_CLOSE) ||
        SendMessageA(record->formWindow ? record->formWindow : form, WM_COMMAND, FORM_CMD_REFUSES_CLOSE, 0))
      return 0;
  }
  return 1;
}

// Once the program is closing, the answer is exit whatever the message, even a null one. Otherwise
// an exit command counts only without Shift held and, if a window is given, only when addressed to
// it. A caller that has already removed the message from the queue sets repost to put it back.
SRVAPI UINT APhasExitMsg(HWND window, MSG* message, LONG repost) {
  APInfo* app = AppGetInfo();
  if (app && (app->flags & APF_CLOSING)) return DESKCMD_FILE_EXIT;
  if (!message) return 0;
  bool exitCommand = (!window || message->hwnd == window) && message->message == WM_COMMAND &&
                     message->wParam == DESKCMD_FILE_EXIT && !(GetKeyState(VK_SHIFT) & 0x8000);
  if (exitCommand) {
    if (repost) PostMessageA(message->hwnd, WM_COMMAND, DESKCMD_FILE_EXIT, message->lParam);
    return DESKCMD_FILE_EXIT;
  }
  if (message->message == SCRIPT_EXIT_REQUEST) {
    if (repost) PostMessageA(message->hwnd, SCRIPT_EXIT_REQUEST, message->wParam, message->lParam);
    return SCRIPT_EXIT_REQUEST;
  }
  return 0;
}

// With text, tells whether the slot already shows it; with null, whether the slot is empty. Text
// of 140 characters or more never counts as shown, even if its first 140 match.
SRVAPI LONG APhasStatusMsg(APInfo* app, LONG slot, LPCSTR text) {
  if (!app || !app->statusSlots || slot < 0 || slot >= app->statusSlotCount) return 0;
  const char* held = app->statusSlots[slot];
  if (text) return strncmp(held, text, 140) == 0 && strlen(text) < 140 ? 1 : 0;
  return held[0] == 0 ? 1 : 0;
}

// Handles up to n + 1 waiting messages and stops early when the queue is empty: n = 0 allows one,
// n = 3 allows four, and a negative n none. modalDepth is raised for the duration, so handlers run
// from here can tell they are nested.
SRVAPI void APyield(HWND, LONG n) {
  if (APInfo* app = AppGetInfo()) ++app->modalDepth;
  MSG msg;
  for (LONG i = 0; i <= n; ++i) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    // The program's end, asked while a handler yields (its main window gone): it goes back
    // for the message loop, which would otherwise wait on after the last window.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (APInfo* app = AppGetInfo()) --app->modalDepth;
}

SRVAPI LONG APhasFocus(HWND window) {
  HWND focus = GetFocus();
  if (!window || !focus) return 0;
  return (focus == window || IsChild(window, focus)) ? 1 : 0;
}

// Unlike APhasFocus, focus on the window itself doesn't count; it must be on a descendant.
SRVAPI LONG APfocusInside(HWND window) {
  HWND focus = GetFocus();
  return (window && focus && focus != window && IsChild(window, focus)) ? 1 : 0;
}

// GetParent returns the owner for an owned top-level window, so a pop-up counts as below its owner
// here, which IsChild would not report. A window is not its own child.
SRVAPI LONG APisChildWindow(HWND ancestor, HWND window) {
  if (!ancestor || !window || ancestor == window) return 0;
  for (HWND w = GetParent(window); w; w = GetParent(w))
    if (w == ancestor) return 1;
  return 0;
}

// Returns the value just stored, not the previous one; a caller that wants to restore the old
// setting reads APAllowPeeks first.
SRVAPI LONG APSetPeeks(LONG value) {
  peekFlag = value;
  return value;
}

SRVAPI LONG APAllowPeeks(void) { return peekFlag; }
