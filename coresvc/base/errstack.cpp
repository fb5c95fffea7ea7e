// The error stack, the category callbacks and the core message texts.
#include "coresvc/errstack.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/forms.h"
#include "coresvc/startup.h"
#include "coresvc/strutil.h"

namespace {

const UINT kUnknownErrorText = 25501;
const UINT kFatalTemplate = 25776;
const UINT kFatalSaveLine = 25777;
const UINT kFatalAbortLine = 25778;

// The category is the second-lowest byte of the code, so 33248 (0x81E0) belongs to category 0x81,
// which is 129. A null answer means that no callback is registered for it.
ErrorCallbackProc FindCallback(APInfo* app, DWORD code) {
  WORD category = (WORD)((code >> 8) & 0xFF);
  ErrorStackRecord& s = app->errorStack;
  for (LONG i = 0; i < s.callbackCount; ++i) {
    ErrorCallbackRegistration r;
    memcpy(&r, &s.callbacks[i], sizeof r);
    if (r.category == category) return r.procedure;
  }
  return nullptr;
}

// The resource string serves as the printf format and is given the code as its single argument.
// The returned copy is on the heap and belongs to the receiver, which releases it with fastfree.
LPSTR UnknownErrorText(DWORD code) {
  char format[128];
  strncpyz(format, GetRCString(nullptr, kUnknownErrorText), sizeof format);
  char text[160];
  snprintf(text, sizeof text, format, (unsigned)code);
  return P_Strdup(text);
}

void FreeEntries(ErrorEntry* entries, LONG count) {
  for (LONG i = 0; i < count; ++i) fastfree(entries[i].text);
}

// Every push goes through this rule: code 0 is dropped, an equal code on top merges,
// anything else is appended (and a failed growth empties the stack).
void Push(ErrorStackRecord& s, ErrorEntry e, bool mergeByCode) {
  // Push owns e.text from here on, so each path that does not store the entry has to free it.
  if (e.code == 0) {
    fastfree(e.text);
    return;
  }
  if (s.count > 0) {
    ErrorEntry& top = s.entries[s.count - 1];
    if (top.code == e.code) {
      // Besides the equal code, one of three things allows a merge: the new entry has no text, the
      // caller merges by code, or the texts match without regard to case. Just the top is
      // compared, so codes A, B, A stay three entries.
      bool merge = !e.text || mergeByCode || (top.text && lstrcmpiA(top.text, e.text) == 0);
      if (merge) {
        fastfree(e.text);
        // A merge can raise a warning to an error but never lowers an error to a warning.
        if (e.isError) top.isError = 1;
        return;
      }
    }
  }
  ErrorEntry* grown = static_cast<ErrorEntry*>(fastrealloc(s.entries, (s.count + 1) * sizeof(ErrorEntry)));
  // A failed fastrealloc leaves the old array allocated, so it is released here, texts first
  // because their pointers live in it.
  if (!grown) {
    FreeEntries(s.entries, s.count);
    fastfree(s.entries);
    s.entries = nullptr;
    s.count = 0;
    fastfree(e.text);
    return;
  }
  s.entries = grown;
  s.entries[s.count++] = e;
}

// Runs the category's callback; false when the category has none.
bool AskCallback(APInfo* app, DWORD code, LONG isError, ErrorCallbackInfo& info) {
  // Zeroing matters because callers read a field the callback left alone as "not supplied".
  memset(&info, 0, sizeof info);
  info.code = code;
  info.isError = isError;
  info.app = app;
  ErrorCallbackProc procedure = FindCallback(app, code);
  if (!procedure) return false;
  procedure(&info);
  return true;
}

void ClearRecord(ErrorStackRecord& s) {
  // A locked stack is left as it is, without any sign to the caller.
  if (s.flags & ERRSTACK_LOCKED) return;
  FreeEntries(s.entries, s.count);
  fastfree(s.entries);
  s.entries = nullptr;
  s.count = 0;
}

// The window that has the user's attention for a warning.
HWND WarningWindow(APInfo* app) {
  // Not built: the desktop's OLE-server session; no object window is ever active.
  if (HWND child = APgetActiveChild(app->hwndDesktop)) return child;
  // Not built: the engine sessions, to which the window that owns dialogs for the desktop
  // belongs; the desktop stands for it.
  return app->hwndDesktop;
}

void ShowWarning(APInfo* app, const char* text) {
  // The text is copied because its line breaks are overwritten with blanks below. SendMessageA
  // returns after the message is handled, so the copy can be freed at the end.
  LPSTR line = P_Strdup(text ? text : "");
  if (!line) return;
  for (char* p = line; *p; ++p)
    if (*p == '\r' || *p == '\n') *p = ' ';
  HWND target = WarningWindow(app);
  LRESULT answered = target ? SendMessageA(target, WM_STATUSWARNING, 0, (LPARAM)line) : 0;
  // A zero answer from the first window counts as "not handled", and the text then goes to the
  // desktop's status line instead.
  if (!answered && IsWindow(app->hwndDesktop)) SendMessageA(app->hwndDesktop, WM_SETSTATUS, 1, (LPARAM)line);
  fastfree(line);
}


}  // namespace

namespace coresvc {

void RunPendingRefresh(APInfo* app) {
  if (!app) return;
  // The record asks the desktop for its session each time it needs it.
  if (app == AppGetInfo()) AppGetDefaultSession();
  // Read after the call above, so that the test sees the session as that call leaves it.
  VNMSession* session = app->session;
  if (session && (session->flags & VNMS_REFRESH_PENDING)) VNMautoRefresh(session);
}

// Position 0 is the newest entry: with three entries, position 0 is index 2 and position 2 is
// index 0. The result belongs to the entry and dies with it.
LPCSTR EntryText(ErrorStackRecord* stack, LONG position) {
  if (!stack || position < 0 || position >= stack->count) return nullptr;
  ErrorEntry& e = stack->entries[stack->count - 1 - position];
  // An entry logged by resource id gets its text on first request and keeps it. textModule serves
  // here just as a "has a string id" mark; the string is loaded with a null module.
  if (!e.text && e.textModule) e.text = P_Strdup(GetRCString(nullptr, (UINT)e.stringId));
  return e.text;
}

// Hands the entry array over without copying, after freeing what the previous stack held. The
// current stack must then forget the pointer, or both records would free it. Nesting and flags of
// the current stack stay as they are.
void MoveToPreviousStack(APInfo* app) {
  ErrorStackRecord& prev = app->prevErrorStack;
  FreeEntries(prev.entries, prev.count);
  fastfree(prev.entries);
  prev.entries = app->errorStack.entries;
  prev.count = app->errorStack.count;
  prev.flags &= ~ERRSTACK_LOCKED;
  app->errorStack.entries = nullptr;
  app->errorStack.count = 0;
}

// Describes a code either by a finished text, which the receiver then owns, or by a string id that
// is loaded later. When neither is set, LogErrorStack pushes nothing.
LONG WINAPI GeneralErrorCallback(ErrorCallbackInfo* info) {
  DWORD code = info->code;
  BYTE category = (BYTE)(code >> 8);
  HINSTANCE module = ResourceLibrary();
  if (category == 129) {
    if (code >= 33248 && code <= 33276) {
      char templ[40], own[120], save[160], abort[120];
      // Each string is copied out before the next one is fetched, since all four are needed
      // together in ErrorPrintf.
      strncpyz(templ, GetRCString(nullptr, kFatalTemplate), sizeof templ);
      strncpyz(own, GetRCString(nullptr, code - 7521), sizeof own);
      strncpyz(save, GetRCString(nullptr, kFatalSaveLine), sizeof save);
      strncpyz(abort, GetRCString(nullptr, kFatalAbortLine), sizeof abort);
      // Enough for a template that names each piece once, because the placeholders themselves drop
      // out. If a template repeated a piece, ErrorPrintf would cut the text at this size rather
      // than write past it.
      DWORD size = (DWORD)(strlen(templ) + strlen(own) + strlen(save) + strlen(abort) + 1);
      LPSTR text = static_cast<LPSTR>(fastmalloc(size));
      if (!text) return 0;
      ErrorPrintf(text, (int)size, templ, own, save, abort);
      info->composed = 1;
      info->text = text;
      return 0;
    }
    // Category 129 ends at 33279, so this covers 33277 to 33279.
    if (code >= 33277) {
      info->text = UnknownErrorText(code);
      return 0;
    }
    info->textModule = (LONG)(LONG_PTR)module;
    // The string ids run parallel to the codes: 33024 gives 25503. Code 33120 would give 25599 by
    // that rule but has its own string, 25585.
    info->stringId = code == 33120 ? 25585 : (LONG)code - 7521;
    return 0;
  }
  if (category == 130) {
    info->textModule = (LONG)(LONG_PTR)module;
    info->stringId = (LONG)code - 7680;
    return 0;
  }
  if (category == 150) {
    info->textModule = (LONG)(LONG_PTR)module;
    info->stringId = (LONG)code - 12700;
  }
  return 0;
}

// Here the string id equals the code. Other codes leave the info empty, so they are not logged at
// all, not even with the unknown-error text.
LONG WINAPI MailErrorCallback(ErrorCallbackInfo* info) {
  if (info->code >= 39168 && info->code <= 39213) {
    info->textModule = (LONG)(LONG_PTR)ResourceLibrary();
    info->stringId = (LONG)info->code;
  }
  return 0;
}

// A newest code in the fatal range replaces the caller's options entirely. Otherwise the caller's
// options stand, and OK is added when they name no button.
DWORD ErrorDialogOptions(DWORD newestCode, DWORD options) {
  if (newestCode >= SRVERR_FIRST_FATAL && newestCode <= SRVERR_LAST_ABORTABLE) return ERRDLG_OK | ERRDLG_ABORT;
  if (!(options & (ERRDLG_OK | ERRDLG_CANCEL | ERRDLG_YES | ERRDLG_NO))) options |= ERRDLG_OK;
  return options;
}

}  // namespace coresvc

// A null procedure removes the category's registration. An existing registration is returned
// unchanged, with its old procedure, and not replaced. The returned pointer leads into an array
// that moves when it grows and shifts on removal, so it must not be kept across later
// registrations.
SRVAPI ErrorCallbackRegistration* RegisterErrorCallback(APInfo* app, WORD category, ErrorCallbackProc procedure) {
  if (!app) return nullptr;
  ErrorStackRecord& s = app->errorStack;
  for (LONG i = 0; i < s.callbackCount; ++i) {
    if (s.callbacks[i].category != category) continue;
    if (procedure) return &s.callbacks[i];
    // Closes the gap: with four records and i = 1, the last two move down by one.
    memmove(&s.callbacks[i], &s.callbacks[i + 1], (s.callbackCount - i - 1) * sizeof(ErrorCallbackRegistration));
    --s.callbackCount;
    return nullptr;
  }
  if (!procedure) return nullptr;
  ErrorCallbackRegistration* grown = static_cast<ErrorCallbackRegistration*>(
      fastrealloc(s.callbacks, (s.callbackCount + 1) * sizeof(ErrorCallbackRegistration)));
  if (!grown) return nullptr;
  s.callbacks = grown;
  ErrorCallbackRegistration& r = s.callbacks[s.callbackCount++];
  r.category = category;
  r.procedure = procedure;
  return &r;
}

SRVAPI APInfo* OpenErrorStack(APInfo* app) {
  if (!app) return nullptr;
  ++app->errorStack.nesting;
  return app;
}

SRVAPI LONG CloseErrorStack(APInfo* app) { return CloseErrorStackOptions(app, 0); }

// Closing the outermost level is what shows the collected entries. The answer is the remaining
// depth, or -1 when no level was open; it is computed from the earlier value, so nesting changes
// made while the stack is shown do not affect it.
SRVAPI LONG CloseErrorStackOptions(APInfo* app, DWORD options) {
  if (!app) return 0;
  ErrorStackRecord& s = app->errorStack;
  if (s.nesting <= 0) return -1;
  LONG before = s.nesting;
  if (--s.nesting == 0) ShowErrorStack(app, options);
  return before - 1;
}

// Leaves the entries on the stack, where a later close or log call can still show them. Unlike
// CloseErrorStackOptions, an unopened stack answers 0 here, not -1.
SRVAPI LONG CloseErrorStackNoShow(APInfo* app, LONG* entryCount) {
  if (!app) return 0;
  ErrorStackRecord& s = app->errorStack;
  if (s.nesting > 0) --s.nesting;
  if (entryCount) *entryCount = s.count;
  return s.nesting;
}

// Sets the depth outright and shows nothing, even at 0. The old depth is returned so the caller
// can put it back.
SRVAPI LONG ResetErrorStackCount(APInfo* app, LONG nesting) {
  if (!app) return 0;
  LONG before = app->errorStack.nesting;
  app->errorStack.nesting = nesting;
  return before;
}

SRVAPI LONG ExistErrorStack(APInfo* app) { return (app && app->errorStack.nesting > 0) ? 1 : 0; }

SRVAPI LONG ExistPrevErrorStack(APInfo* app) { return (app && app->prevErrorStack.count > 0) ? 1 : 0; }

SRVAPI LONG WINAPI LogErrorStack(APInfo* app, DWORD code, LONG isError) {
  if (!app) return 0;
  code &= 0xFFFF;
  if (code == 0) return 0;
  ErrorStackRecord& s = app->errorStack;
  ErrorCallbackInfo info;
  if (!AskCallback(app, code, isError, info)) {
    Push(s, ErrorEntry{code, isError ? 1 : 0, 0, 0, UnknownErrorText(code), 0}, false);
  } else if (info.extra) {
    // A list from the callback takes the place of its single text. Push takes over each entry's
    // text, so afterwards just the array itself and the unused info.text are freed.
    for (LONG i = 0; i < info.extraCount; ++i) {
      ErrorEntry e = info.extra[i];
      e.isError = isError ? 1 : 0;
      Push(s, e, false);
    }
    fastfree(info.extra);
    fastfree(info.text);
  } else if (info.text || info.textModule) {
    // The code is taken from info, so a callback may substitute another one.
    Push(s, ErrorEntry{info.code & 0xFFFF, isError ? 1 : 0, info.textModule, info.stringId, info.text, 0},
         info.mergeByCode != 0);
  }
  // Without an open level the entry is shown at once; between OpenErrorStack and CloseErrorStack
  // entries collect and are shown together.
  if (s.nesting == 0) ShowErrorStack(app, ERRDLG_FORCE);
  return 0;
}

// Neither asks a callback nor shows anything, even at nesting 0. A null text merges into a top
// entry with the same code.
SRVAPI LONG LogErrorStackString(APInfo* app, DWORD code, LONG isError, LPCSTR text) {
  if (!app) return 0;
  Push(app->errorStack, ErrorEntry{code & 0xFFFF, isError ? 1 : 0, 0, 0, text ? P_Strdup(text) : nullptr, 0}, false);
  return 0;
}

// Builds the text without touching the stack. The caller owns the result and releases it with
// fastfree.
SRVAPI LPSTR ErrorToString(APInfo* app, DWORD code) {
  if (!app) return nullptr;
  ErrorCallbackInfo info;
  if (!AskCallback(app, code & 0xFFFF, 1, info)) return UnknownErrorText(code & 0xFFFF);
  if (info.extra) {
    for (LONG i = 0; i < info.extraCount; ++i) fastfree(info.extra[i].text);
    fastfree(info.extra);
  }
  if (info.text) return info.text;
  if (info.textModule) return P_Strdup(GetRCString(nullptr, (UINT)info.stringId));
  return nullptr;
}

SRVAPI LONG GetErrorStack(APInfo* app, LONG position, DWORD* code, LONG* isError, LPSTR* text, LONG* nativeCode) {
  ErrorStackRecord* s = app ? &app->errorStack : nullptr;
  if (!s || position < 0 || position >= s->count) {
    if (code) *code = 0;
    if (isError) *isError = 0;
    if (text) *text = nullptr;
    if (nativeCode) *nativeCode = 0;
    return 0;
  }
  ErrorEntry& e = s->entries[s->count - 1 - position];
  if (code) *code = e.code;
  if (isError) *isError = e.isError;
  // The text stays the stack's property, so the caller must not free it.
  if (text) *text = const_cast<LPSTR>(coresvc::EntryText(s, position));
  if (nativeCode) *nativeCode = e.nativeCode;
  return 1;
}

SRVAPI LONG SetErrorStack(APInfo* app, LONG position, DWORD code, LONG isError, LPSTR text, LONG nativeCode) {
  if (!app || position < 0 || position >= app->errorStack.count) return 0;
  ErrorEntry& e = app->errorStack.entries[app->errorStack.count - 1 - position];
  e.code = code;
  e.isError = isError;
  e.text = text;
  e.nativeCode = nativeCode;
  return 1;
}

namespace {
// Searches from the newest entry down and reports the position in the numbering GetErrorStack
// takes: index 3 of 5 entries is position 1. Without a match the position is -1.
template <class Match>
LONG FindNewest(APInfo* app, LONG* position, Match match) {
  if (position) *position = -1;
  if (!app) return 0;
  ErrorStackRecord& s = app->errorStack;
  for (LONG i = s.count - 1; i >= 0; --i) {
    if (!match(s.entries[i])) continue;
    if (position) *position = s.count - 1 - i;
    return 1;
  }
  return 0;
}
}  // namespace

SRVAPI LONG HasStackedError(APInfo* app, DWORD code, LONG* position) {
  return FindNewest(app, position, [&](const ErrorEntry& e) { return e.code == (code & 0xFFFF); });
}

SRVAPI LONG HasStackedNative(APInfo* app, LONG nativeCode, LONG* position) {
  return FindNewest(app, position, [&](const ErrorEntry& e) { return e.nativeCode == nativeCode; });
}

SRVAPI LONG PopErrorStack(APInfo* app) {
  if (!app) return 0;
  ErrorStackRecord& s = app->errorStack;
  // The array keeps its allocation after a pop, so entries may be non-null while count is 0.
  if (s.count == 0 || (s.flags & ERRSTACK_LOCKED)) return 0;
  fastfree(s.entries[--s.count].text);
  return 1;
}

SRVAPI LONG ClearErrorStack(APInfo* app) {
  if (app) ClearRecord(app->errorStack);
  return 0;
}

SRVAPI LONG ClearStack(APInfo* app, LONG which) {
  if (app) ClearRecord(which ? app->prevErrorStack : app->errorStack);
  return 0;
}

namespace {

// The saved state is six 32-bit words, so the saved entries cannot sit in it as a
// pointer: the third word holds a handle on this table instead (0 for no entries). A
// handle is the slot number plus one in its low 16 bits and the slot's generation in its
// high 16 bits, so that a saved record restored twice, or one never made, is refused.
struct SavedEntries {
  ErrorEntry* entries;
  WORD generation;
  bool used;
};
std::vector<SavedEntries>& SavedTable() {
  static auto* table = new std::vector<SavedEntries>();  // never destroyed: used until exit
  return *table;
}

// A handle on the entries, or 0 when they cannot be kept (the caller keeps them then).
DWORD KeepEntries(ErrorEntry* entries) {
  auto& table = SavedTable();
  size_t slot = 0;
  while (slot < table.size() && table[slot].used) ++slot;
  // The slot number plus one must fit in 16 bits, so 0xFFFE is the last usable slot.
  if (slot >= 0xFFFF) return 0;
  try {
    if (slot == table.size()) table.push_back({nullptr, 0, false});
  } catch (...) {
    return 0;
  }
  // Taken after push_back, which may move the table's elements.
  SavedEntries& e = table[slot];
  e.entries = entries;
  e.used = true;
  // The first use of slot 0 gives handle 0x00010001 and its next use 0x00020001, so the older
  // handle no longer matches. The low half is at least 1, which keeps 0 free for "no entries".
  e.generation = static_cast<WORD>(e.generation + 1);
  return (static_cast<DWORD>(e.generation) << 16) | static_cast<DWORD>(slot + 1);
}

SavedEntries* FindSaved(DWORD handle) {
  auto& table = SavedTable();
  size_t slot = (handle & 0xFFFF) - 1;
  if ((handle & 0xFFFF) == 0 || slot >= table.size()) return nullptr;
  SavedEntries& e = table[slot];
  return e.used && e.generation == (handle >> 16) ? &e : nullptr;
}

}  // namespace

SRVAPI LONG PushErrorStackInfo(APInfo* app, DWORD* saved) {
  if (!app || !saved) return 0;
  ErrorStackRecord& s = app->errorStack;
  DWORD handle = 0;
  // Tests the pointer rather than the count, so an emptied but still allocated array is kept and
  // not lost.
  if (s.entries && (handle = KeepEntries(s.entries)) == 0) return 0;  // nothing changed
  saved[0] = (DWORD)s.nesting;
  saved[1] = (DWORD)s.count;
  saved[2] = handle;
  saved[3] = s.flags;
  saved[4] = 0;
  saved[5] = 0;
  // The app starts over with an empty, unlocked stack at depth 0. The registered callbacks are not
  // part of the saved state and stay in force.
  s.nesting = 0;
  s.count = 0;
  s.entries = nullptr;
  s.flags = 0;
  return 1;
}

SRVAPI LONG PopErrorStackInfo(APInfo* app, DWORD* saved) {
  if (!app || !saved) return 0;
  ErrorStackRecord& s = app->errorStack;
  if (s.flags & ERRSTACK_LOCKED) return 0;  // a dialog still shows this stack: keep it
  SavedEntries* kept = nullptr;
  if (saved[2] && (kept = FindSaved(saved[2])) == nullptr) return 0;  // stale or no saved state
  // Comes after both refusals, so a failed restore leaves the current stack intact. Entries logged
  // since the save are freed here.
  ClearRecord(s);
  s.nesting = (LONG)saved[0];
  s.count = kept ? (LONG)saved[1] : 0;
  s.entries = kept ? kept->entries : nullptr;
  s.flags = saved[3];
  if (kept) {
    // Ownership is back with the stack, so the slot lets go of the array and can be reused.
    kept->entries = nullptr;
    kept->used = false;
  }
  return 1;
}

// Answers 2 when there is no app or the stack is locked, the dialog's answer when one ran, and 0
// otherwise.
SRVAPI LONG ShowErrorStack(APInfo* app, DWORD options) {
  if (!app) app = AppGetInfo();
  if (!app || (app->errorStack.flags & ERRSTACK_LOCKED)) return 2;
  ErrorStackRecord& s = app->errorStack;
  LONG answer = 0;
  // With two or more levels open, the entries wait for an outer close unless ERRDLG_FORCE is
  // given.
  if (s.count > 0 && ((options & ERRDLG_FORCE) || s.nesting <= 1)) {
    ErrorEntry& newest = s.entries[s.count - 1];
    // The newest entry alone decides between the dialog and the status line. A silent stack skips
    // the dialog, yet its entries still move to the previous stack.
    if (newest.isError) {
      if (!(s.flags & ERRSTACK_SILENT))
        answer = coresvc::RunErrorDialog(app, &s, options, nullptr, nullptr, nullptr, nullptr);
    } else {
      ShowWarning(app, coresvc::EntryText(&s, 0));
    }
    // Must follow the display, which still reads the entries from the current stack.
    coresvc::MoveToPreviousStack(app);
  }
  coresvc::RunPendingRefresh(app);
  return answer;
}

SRVAPI APInfo* HWNDtoAPInfo(HWND) { return AppGetInfo(); }

SRVAPI void FillErrorTable(void) {}
