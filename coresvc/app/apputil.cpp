// Application utilities: desktop look-ups, the graphics I/O channel, help, idle functions
// and smaller services.
#include "coresvc/apputil.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "deskproto/commands.h"
#include "coresvc/biostream.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "coresvc/strutil.h"

#ifndef WM_MDIGETACTIVE
#define WM_MDIGETACTIVE 0x0229
#endif
#ifndef WM_NEXTDLGCTL
#define WM_NEXTDLGCTL 0x0028
#endif

// ---- Desktop look-ups ----

SRVAPI LONG IsDesktop(HWND window) {
  // The comparison is exact in case, and a window whose class cannot be read is not a desktop.
  char name[101] = "";
  if (!window || !GetClassNameA(window, name, sizeof(name))) return 0;
  return strcmp(name, DESKTOP_CLASS_NAME) == 0 ? 1 : 0;
}

// Climbs the parents to the topmost window. A document inside an MDI client inside the desktop
// takes two steps and yields the desktop. That top window is not checked by class; only a window
// without a parent must itself be a desktop.
SRVAPI HWND GetDesktop(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  HWND top = window;
  int ancestors = 0;
  for (HWND parent = GetParent(top); parent; parent = GetParent(top)) {
    top = parent;
    // Bounds the climb: 19 ancestors are accepted, the twentieth gives nullptr.
    if (++ancestors >= 20) return nullptr;
  }
  if (ancestors == 0) return IsDesktop(window) ? window : nullptr;
  return top;
}

SRVAPI HWND GetMDIClient(HWND window) {
  HWND desktop = GetDesktop(window);
  return desktop ? (HWND)SendMessageA(desktop, WM_GETMDICLIENT, 0, 0) : nullptr;
}

SRVAPI HWND GetTopMDIChild(HWND window) {
  HWND client = GetMDIClient(window);
  return client ? (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0) : nullptr;
}

// Gives the file name part of the desktop's module and its length; without a desktop the buffer is
// empty and the answer 0.
SRVAPI int GetAppName(HWND window, LPSTR buffer) {
  buffer[0] = 0;
  HWND desktop = GetDesktop(window);
  if (!desktop) return 0;
  char file[MAX_PATH] = "";
  GetModuleFileNameA(GetInst(desktop), file, sizeof(file));
  char drive[MAX_PATH], directory[MAX_PATH], name[MAX_PATH], extension[MAX_PATH];
  GetComponents(file, drive, directory, name, extension);
  strcpy(buffer, name);
  return (int)strlen(buffer);
}

SRVAPI void CenterWindow(HWND window) {
  // With the new shell flag set, a window with this style bit keeps its place.
  if (coresvc::NewShellFlag() && (GetWindowLongA(window, GWL_STYLE) & 0x800)) return;
  RECT r;
  if (!GetWindowRect(window, &r)) return;
  int width = r.right - r.left, height = r.bottom - r.top;
  // A window 400 wide on a screen 1024 wide starts at 312. One larger than the screen gets a
  // negative start, so it overhangs both sides equally.
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Graphics I/O channel ----

SRVAPI int gioWrite(GioChannel* channel, const void* buffer, WORD length) {
  if (!channel) return 0;
  if (channel->mode == GIO_FILE) {
    UINT moved = _lwrite((HFILE)(LONG_PTR)channel->handle, (LPCSTR)buffer, length);
    // A failure may show as the 16-bit or the 32-bit error value, so both are tested.
    if (moved == 0xFFFF || moved == (UINT)HFILE_ERROR) return 0;
    // The running count is the channel's position; gioSeek relies on it to work out start-relative
    // moves.
    channel->moved += moved;
    return 1;
  }
  if (channel->mode == GIO_STREAM) {
    // The stream functions report failure as nonzero, the reverse of the channel functions.
    if (bioWrite(static_cast<BIOSTRUCT*>(channel->handle), buffer, length)) return 0;
    channel->moved += length;
    return 1;
  }
  return 0;
}

// Succeeds only if the full length arrives. A short read still adds what came to the running
// count, so the position stays right after a failure.
SRVAPI int gioRead(GioChannel* channel, void* buffer, WORD length) {
  if (!channel) return 0;
  if (channel->mode == GIO_FILE) {
    UINT moved = _lread((HFILE)(LONG_PTR)channel->handle, buffer, length);
    if (moved == 0xFFFF || moved == (UINT)HFILE_ERROR) return 0;
    channel->moved += moved;
    return moved == length;  // the end of the file before the count is a failed read
  }
  if (channel->mode == GIO_STREAM) {
    auto* stream = static_cast<BIOSTRUCT*>(channel->handle);
    if (bioRead(stream, buffer, length)) return 0;
    channel->moved += stream->transferCount;
    return stream->transferCount == length;  // the stream's end before the count
  }
  return 0;
}

// Each move is made relative to the present place. With 1000 bytes moved, offset 1500 from the
// start becomes 500 forward, and offset 1000 becomes 0 and succeeds at once.
SRVAPI int gioSeek(GioChannel* channel, LONG offset, int origin) {
  if (!channel) return 0;
  if (origin == 0) {
    // a start-relative place far before what was read cannot be reached, nor wrap round
    long long relative = (long long)offset - (long long)channel->moved;
    if (relative < INT32_MIN || relative > INT32_MAX) return 0;
    offset = (LONG)relative;
  } else if (origin != 1) {
    return 0;  // from the end: not possible on a channel
  }
  if (offset == 0) return 1;
  if (channel->mode == GIO_FILE) {
    if (_llseek((HFILE)(LONG_PTR)channel->handle, offset, 1) == -1) return 0;
  } else if (channel->mode == GIO_STREAM) {
    if (offset < 0) return 0;  // a stream only moves forward
    char discard[512];
    // A stream skips by reading and dropping: 1200 bytes go as 512, 512 and 176.
    for (LONG left = offset; left > 0;) {
      LONG piece = left < (LONG)sizeof discard ? left : (LONG)sizeof discard;
      auto* stream = static_cast<BIOSTRUCT*>(channel->handle);
      if (bioRead(stream, discard, piece) || stream->transferCount != piece) return 0;
      left -= piece;
    }
  } else {
    return 0;
  }
  channel->moved += offset;
  return 1;
}

// Splits a long block into pieces that fit the WORD length of gioWrite: 10000 bytes go as 4096,
// 4096 and 1808. Length 0 succeeds without touching the channel. After a failure the earlier
// pieces stay written.
SRVAPI int gioWriteBlock(GioChannel* channel, const void* buffer, DWORD length) {
  const BYTE* p = static_cast<const BYTE*>(buffer);
  for (DWORD done = 0; done < length;) {
    WORD piece = (WORD)(length - done < 4096 ? length - done : 4096);
    if (!gioWrite(channel, p + done, piece)) return 0;
    done += piece;
  }
  return 1;
}

// The counterpart of gioWriteBlock. On failure the pieces before the failed one are already in the
// buffer.
SRVAPI int gioReadBlock(GioChannel* channel, void* buffer, DWORD length) {
  BYTE* p = static_cast<BYTE*>(buffer);
  for (DWORD done = 0; done < length;) {
    WORD piece = (WORD)(length - done < 4096 ? length - done : 4096);
    if (!gioRead(channel, p + done, piece)) return 0;
    done += piece;
  }
  return 1;
}

// ---- Help ----

namespace {

std::vector<coresvc::HelpRequest> helpRequests;
const char kHelpLocationKey[] = "Software\\Tolvo\\Vandrel Varevur\\11\\Location of Help Files\\EN";

// No help program exists on this system: the request is kept and answered as help not
// installed (0, no message), as when the help component reports itself missing.
LONG CallHelp(HWND owner, LPCSTR path, UINT command, ULONG_PTR data, bool errorMessage) {
  coresvc::HelpRequest r = {};
  r.owner = owner;
  strncpyz(r.path, path ? path : "", sizeof(r.path));
  r.command = command;
  r.data = data;
  // For these two commands the data is a pointer that may not outlive the call, so what it points
  // to is copied into the request, cut to the room there.
  if (command == HELP_KEY && data) {
    strncpyz(reinterpret_cast<char*>(r.pointed), reinterpret_cast<const char*>(data), sizeof(r.pointed));
  } else if (command == HELP_MULTIKEY && data) {
    // The structure of a multiple-key request begins with its own size, which tells how much to
    // copy.
    DWORD size = 0;
    memcpy(&size, reinterpret_cast<const void*>(data), sizeof size);
    memcpy(r.pointed, reinterpret_cast<const void*>(data), size < sizeof(r.pointed) ? size : sizeof(r.pointed));
  }
  helpRequests.push_back(r);
  return 0;
}

void HelpPath(const char* file, char* path) {
  path[0] = 0;
  HKEY key;
  char directory[MAX_PATH] = "";
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHelpLocationKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD size = sizeof(directory), type = 0;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, (LPBYTE)directory, &size) != ERROR_SUCCESS) directory[0] = 0;
    RegCloseKey(key);
  }
  // The limits fill a MAX_PATH buffer exactly: 200 for the directory, 1 for the backslash, 58 for
  // the file and 1 for the final zero make 260. Change them only together.
  if (directory[0])
    wsprintfA(path, "%.200s\\%.58s", directory, file ? file : "");
  else
    strncpyz(path, file ? file : "", MAX_PATH);
}

}  // namespace

SRVAPI HelpContext* InitHelp(HWND owner, HINSTANCE, UINT firstString) {
  HelpContext* context = static_cast<HelpContext*>(fastmalloc(sizeof(HelpContext)));
  if (!context) return nullptr;
  memset(context, 0, sizeof(HelpContext));
  context->owner = owner;
  // Four consecutive string resources name the help files: DoHelp uses entries 0 and 2, DoHelpEx
  // entry 1. ShutdownHelp frees the copies.
  for (int i = 0; i < 4; ++i) context->files[i] = CopyRCString(nullptr, firstString + i);
  return context;
}

SRVAPI LONG DoHelp(HelpContext* context, DWORD id) {
  if (!context) return 0;
  // The top two bits choose the file and the other 30 are the topic. For 0x80000005 the top bits
  // are 2, so file 2 is used with topic 5, a plain context request. 0xFFFFFFFF uses file 0 and
  // opens the finder.
  int file = (id >> 30) == 2 ? 2 : 0;
  DWORD topic = id & 0x3FFFFFFF;
  // Topic 0 and topics from 1000 up, apart from the finder value, appear as pop-ups.
  UINT command;
  if (topic == 0x3FFFFFFF)
    command = HELP_FINDER;
  else if (topic >= 1 && topic <= 999)
    command = HELP_CONTEXT;
  else
    command = HELP_CONTEXTPOPUP;
  char path[MAX_PATH];
  HelpPath(context->files[file], path);
  return CallHelp(context->owner, path, command, topic, true);
}

SRVAPI LONG DoHelpEx(HelpContext* context, LPCSTR keyword) {
  if (!context) return 0;
  char path[MAX_PATH];
  HelpPath(context->files[1], path);
  return CallHelp(context->owner, path, HELP_KEY, (ULONG_PTR)keyword, false);
}

SRVAPI LONG DoCallHelp(HWND owner, LPCSTR path, UINT command, ULONG_PTR data) {
  return CallHelp(owner, path, command, data, true);
}

SRVAPI void ShutdownHelp(HelpContext* context) {
  if (!context) return;
  // The quit request needs the owner window, so it comes before the context is freed.
  CallHelp(context->owner, "", HELP_QUIT, 0, false);
  for (LPSTR& file : context->files) {
    fastfree(file);
    file = nullptr;
  }
  fastfree(context);
}

namespace coresvc {
int HelpRequestCount() { return (int)helpRequests.size(); }
// Returns a copy; an index outside the list throws std::out_of_range.
HelpRequest HelpRequestAt(int i) { return helpRequests.at(i); }
void ClearHelpRequests() { helpRequests.clear(); }
}  // namespace coresvc

namespace {
struct HelpMapEntry {
  WORD first, last, help;
};
const HelpMapEntry kHelpMap[] = {
#include "helpmap.inc"
};
}  // namespace

// Both ends of a range belong to it, and the first matching entry wins, so the table's order
// matters where ranges overlap. An identifier in no range gets the default.
SRVAPI DWORD MenuIdToHelpId(DWORD menuId) {
  for (const HelpMapEntry& e : kHelpMap)
    if (menuId >= e.first && menuId <= e.last) return e.help;
  return 1004;
}

// ---- Idle functions ----

namespace {

struct IdleRegistration {
  IdleProc callback;
  LONG_PTR user;
  // The callback's latest answer; 0 means it needs no further call in this idle period.
  LONG lastAnswer;
  IdleRegistration* next;
  HWND desktop;
};
// The layout is that of a 64-bit build: two 8-byte fields, a 4-byte answer with 4 bytes of
// padding, then two pointers.
static_assert(sizeof(IdleRegistration) == 40 && offsetof(IdleRegistration, next) == 24, "idle registration layout");

// The element after the anchor is the first to be served, and a null anchor means an empty list.
IdleRegistration* idleAnchor = nullptr;  // the last element of the circular list

// Walks the whole circle, so the element must be in the list or the loop does not end. A lone
// element is its own predecessor.
IdleRegistration* Predecessor(IdleRegistration* e) {
  IdleRegistration* p = e;
  while (p->next != e) p = p->next;
  return p;
}

void Unlink(IdleRegistration* e) {
  IdleRegistration* p = Predecessor(e);
  if (p == e) {
    idleAnchor = nullptr;
  } else {
    p->next = e->next;
    // Removing the last element makes its predecessor the last, so the anchor never points to
    // freed memory.
    if (e == idleAnchor) idleAnchor = p;
  }
  fastfree(e);
}

}  // namespace

SRVAPI DWORD RegisterIdleFct(HWND window, IdleProc callback, LONG_PTR user) {
  IdleRegistration* r = static_cast<IdleRegistration*>(fastmalloc(sizeof(IdleRegistration)));
  if (!r) return SRVERR_OUT_OF_MEMORY;
  r->callback = callback;
  r->user = user;
  r->lastAnswer = 0;
  r->desktop = GetDesktop(window);
  if (!idleAnchor) {
    r->next = r;
    idleAnchor = r;
  } else {
    // The new element goes in right after the anchor and is served first. With A as anchor,
    // registering B and then C gives the order C, B, A.
    r->next = idleAnchor->next;
    idleAnchor->next = r;
  }
  return 0;
}

// Removes one registration, and only if callback, user value and desktop all match. The desktop is
// looked up again from the window, so the window must still lead to the same one as at
// registration.
SRVAPI DWORD DeregisterIdleFct(HWND window, IdleProc callback, LONG_PTR user) {
  if (!idleAnchor) return SRVERR_INTERNAL_ERROR;
  HWND desktop = GetDesktop(window);
  IdleRegistration* e = idleAnchor->next;
  do {
    if (e->callback == callback && e->user == user && e->desktop == desktop) {
      Unlink(e);
      return 0;
    }
    e = e->next;
  } while (e != idleAnchor->next);
  return SRVERR_INTERNAL_ERROR;
}

// Serves the desktop's callbacks in turn. The first pass calls each one, later passes only those
// whose last answer was not 0. It stops after a pass with only 0 answers, or when more than 100 ms
// have gone; the time is checked between callbacks, so a slow one is not cut short.
SRVAPI void UseIdleTime(HWND desktop) {
  if (!idleAnchor) return;
  DWORD start = GetTickCount();
  IdleRegistration* e = idleAnchor->next;
  bool firstPass = true;
  LONG passAnswers = 0;
  for (;;) {
    // Noted before the callback, because removing the element frees it and may move the anchor.
    bool wasAnchor = (e == idleAnchor);
    bool removed = false;
    if (e->desktop == desktop && (firstPass || e->lastAnswer != 0)) {
      LONG answer = e->callback(e->user);
      if (answer == 2) {
        IdleRegistration* before = Predecessor(e);
        bool only = (before == e);
        Unlink(e);
        if (only) return;  // the list is empty
        // Steps back to the predecessor, so that the advance at the loop's end reaches the element
        // after the removed one.
        e = before;
        removed = true;
      } else {
        e->lastAnswer = answer;
        passAnswers |= answer;
      }
      if (GetTickCount() - start > 100) {
        // The anchor moves to the element just served, so the next idle period begins with the one
        // after it and the callbacks late in the list get their turn.
        idleAnchor = e;
        return;
      }
    }
    if (wasAnchor && !removed) {
      if (passAnswers == 0) {
        idleAnchor = e;
        return;
      }
      firstPass = false;
      passAnswers = 0;
    }
    e = e->next;
  }
}

// ---- Others ----

SRVAPI LONG ProfEnable(LPCSTR key) {
  char value[21];
  // The common switch is read first and turns profiling on for every key; only without it does the
  // key's own entry count.
  GetProfileStringA("DRFPROF", "DRFALL", "0", value, sizeof(value));
  if (strcmp(value, "1") == 0 || lstrcmpiA(value, "TRUE") == 0) return 1;
  GetProfileStringA("DRFPROF", key, "0", value, sizeof(value));
  return (strcmp(value, "1") == 0 || lstrcmpiA(value, "TRUE") == 0) ? 1 : 0;
}

SRVAPI BOOL RemoveVerbMenu(HMENU menu) {
  // The object-verb submenu: its first item is one of the verb commands (DESKCMD_EDIT_FIRST_VERB to
  // DESKCMD_EDIT_LAST_VERB).
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
    HMENU sub = GetSubMenu(menu, i);
    if (!sub) continue;
    UINT first = GetMenuItemID(sub, 0);
    // A submenu has no command identifier of its own, so it is deleted by position. The search
    // ends with the first match from the right.
    if (first >= DESKCMD_EDIT_FIRST_VERB && first <= DESKCMD_EDIT_LAST_VERB) return DeleteMenu(menu, i, MF_BYPOSITION);
  }
  return FALSE;
}

SRVAPI HMENU FindTopSubMenu(HMENU menu, LPCSTR caption, int* position) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (!sub) continue;
    // Holds 25 characters and the zero; a longer caption is cut and does not match. An ampersand
    // in the menu text counts in the comparison, so the caption must contain it too.
    char text[26] = "";
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    if (caption && CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text, -1, caption, -1) == CSTR_EQUAL) {
      if (position) *position = i;
      return sub;
    }
  }
  return nullptr;
}

SRVAPI BOOL EnableControl(HWND dialog, int id, BOOL enable) {
  HWND control = nullptr;
  for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (GetWindowLongA(w, GWL_ID) == id) {
      control = w;
      break;
    }
  // A disabled control that keeps the focus would leave the dialog without keyboard input, so the
  // focus is sent to the previous control. The message is posted and therefore handled after the
  // control is disabled.
  if (!enable && control && GetFocus() == control) PostMessageA(dialog, WM_NEXTDLGCTL, 1, 0);
  return EnableWindow(control, enable);
}

SRVAPI LONG AreWeHavingFunYet(HWND desktop) {
  LPSTR value = coresvc::ReadDesktopSetting(desktop, "Properties", "HavingFun");
  LONG fun = (value && lstrcmpiA(value, "True") == 0) ? 1 : 0;
  fastfree(value);
  return fun;
}

SRVAPI LONG TightLoopFix(void) {
  // The Windows 95 family is never the platform here.
  return 0;
}

SRVAPI void GetToday(DateRecord* date) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  date->year = t.wYear;
  date->day = (BYTE)t.wDay;
  date->month = (BYTE)t.wMonth;
}

SRVAPI void GetNow(TimeRecord* time) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  time->minute = (BYTE)t.wMinute;
  time->hour = (BYTE)t.wHour;
  // Milliseconds are cut, not rounded: 987 gives 98.
  time->hundredths = (BYTE)(t.wMilliseconds / 10);
  time->second = (BYTE)t.wSecond;
}

// Mode 1 deletes the key alone, mode 2 its subkeys first, and other modes delete nothing. Each
// level uses up one of depth: a key with one layer of subkeys needs 2, while depth 1 ends at the
// first subkey with 1020.
SRVAPI LONG RegDeepDeleteKey(HKEY root, LPCSTR subKey, int mode, int depth) {
  // Refuses to work directly under these two roots; the caller must pass an opened key below them.
  if (root == HKEY_LOCAL_MACHINE || root == HKEY_CURRENT_USER) return -1;
  if (depth == 0) return 1020;
  if (!subKey || !subKey[0]) return 0;
  if (mode == 2) {
    HKEY key;
    // A key that cannot be opened, such as one already gone, counts as done.
    if (RegOpenKeyExA(root, subKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
    for (;;) {
      DWORD subKeys = 0;
      if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr) != ERROR_SUCCESS ||
          subKeys == 0)
        break;
      char name[128];
      DWORD size = sizeof(name);
      // The last subkey is taken and the count is read again on each turn, because every deletion
      // changes the numbering.
      if (RegEnumKeyExA(key, subKeys - 1, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      LONG rc = RegDeepDeleteKey(key, name, 2, depth - 1);
      if (rc != 0) {
        RegCloseKey(key);
        return rc;
      }
    }
    RegCloseKey(key);
  } else if (mode != 1) {
    return 0;
  }
  return RegDeleteKeyA(root, subKey);
}

// Turns each lone carriage return or line feed into a pair and leaves whole pairs as they are. A
// 3-character text with a lone line feed in the middle needs 3 + 1 + 1 = 5 bytes. The caller owns
// the result and frees it with fastfree.
SRVAPI LPSTR FixMissingCRLF(LPCSTR text) {
  size_t extra = 0, n = strlen(text);
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++extra;
    // At the last character this looks at the terminating zero, so a final carriage return also
    // counts as lone.
    if (text[i] == '\r' && text[i + 1] != '\n') ++extra;
  }
  if (n + extra + 1 > 0xFFFFFFFFUL) return nullptr;  // beyond what one block can hold
  char* out = static_cast<char*>(fastmalloc(static_cast<DWORD>(n + extra + 1)));
  if (!out) return nullptr;
  char* o = out;
  // These tests must match those of the counting loop, since the allocation is sized by that
  // count.
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c == '\n' && (i == 0 || text[i - 1] != '\r')) {
      *o++ = '\r';
      *o++ = '\n';
    } else if (c == '\r' && text[i + 1] != '\n') {
      *o++ = '\r';
      *o++ = '\n';
    } else {
      *o++ = c;
    }
  }
  *o = 0;
  return out;
}

SRVAPI void DumpRect(...) {}
SRVAPI void DumpBitmap(...) {}
SRVAPI void DoDebugBreak(...) {}
SRVAPI void vnAssert(...) {}
SRVAPI void vnNewAssert(...) {}
