// The client side of conversations with other programs: one exchange instance for the
// process, a table of what each conversation last asked for, and a table of the exchange
// layer's conversation information with the window that asked for each conversation.
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dde.h"
#include "coresvc/forms.h"
#include "vrplat/hostpath.h"
#include "vrplat/spawn.h"
#include "win32/sysinfo.h"
#include "win32/user.h"

namespace {

constexpr DWORD kTimeoutMs = 20000;
constexpr int kLaunchRounds = 5;
// How long a started program that is still running is given to take its service.
constexpr auto kLaunchStartLimit = std::chrono::seconds(30);
constexpr int kLaunchMessages = 300;

struct InfoEntry {
  HCONV conv;
  CONVINFO info;
  HWND window;
};

struct Record {
  HCONV conv = nullptr;
  bool acknowledge = false;
  bool deferred = false;
  UINT format = 0;
  std::string item;
  HSZ itemHandle = nullptr;
  std::string topic;
  HSZ topicHandle = nullptr;
  LPARAM requestUser = 0;
  DDEClientProc requestCallback = nullptr;
  LPARAM adviseUser = 0;
  DDEClientProc adviseCallback = nullptr;
  DWORD transaction = 0;
};

DWORD g_instance = 0;
bool g_unregistered = false;
bool g_refetching = false;
std::vector<InfoEntry> g_info;
std::vector<Record> g_records;

InfoEntry* InfoOf(HCONV c) {
  for (InfoEntry& e : g_info)
    if (e.conv == c) return &e;
  return nullptr;
}
Record* RecordOf(HCONV c) {
  for (Record& r : g_records)
    if (r.conv == c) return &r;
  return nullptr;
}
Record* RecordOf(HCONV c, const char* item) {
  for (Record& r : g_records)
    if (r.conv == c && item && strcasecmp(r.item.c_str(), item) == 0) return &r;
  return nullptr;
}

void Refresh(HCONV c) {
  if (InfoEntry* e = InfoOf(c)) {
    e->info.cb = sizeof(CONVINFO);
    DdeQueryConvInfo(c, QID_SYNC, &e->info);
  }
}

HSZ Make(const char* text) { return DdeCreateStringHandleA(g_instance, text, CP_WINANSI); }
void Free(HSZ& h) {
  if (h) DdeFreeStringHandle(g_instance, h);
  h = nullptr;
}

// A new zero-filled moveable block holding the bytes and `extra` more.
HGLOBAL BlockOf(const BYTE* bytes, DWORD size, DWORD extra) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + extra);
  if (!g) return nullptr;
  if (size) {
    void* p = GlobalLock(g);
    std::memcpy(p, bytes, size);
    GlobalUnlock(g);
  }
  return g;
}
HGLOBAL BlockOfData(HDDEDATA data, DWORD extra) {
  DWORD size = 0;
  LPBYTE p = DdeAccessData(data, &size);
  if (!p) return nullptr;
  HGLOBAL g = BlockOf(p, size, extra);
  DdeUnaccessData(data);
  return g;
}

bool FourErrors(UINT e) {
  return e == DMLERR_BUSY || e == DMLERR_TIMEOUT || e == DMLERR_NOTPROCESSED || e == DMLERR_SERVER_DIED;
}

// Drops what the tables hold for a conversation that ended.
void Forget(HCONV c) {
  for (auto it = g_records.begin(); it != g_records.end();) {
    if (it->conv == c) {
      Free(it->itemHandle);
      Free(it->topicHandle);
      it = g_records.erase(it);
    } else {
      ++it;
    }
  }
  g_info.erase(std::remove_if(g_info.begin(), g_info.end(), [&](const InfoEntry& e) { return e.conv == c; }),
               g_info.end());
  DDEKillConvHandle(c);
}

HGLOBAL Fetch(Record* r);

HDDEDATA CALLBACK ClientCallback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR,
                                 ULONG_PTR) {
  switch (type) {
    case XTYP_DISCONNECT:
      if (InfoOf(conv) || RecordOf(conv)) Forget(conv);
      return nullptr;
    case XTYP_UNREGISTER: {
      // The base name of the service; the second names the server's own instance of it.
      char name[256] = {};
      DdeQueryStringA(g_instance, hsz1, name, sizeof name, CP_WINANSI);
      if (DDEIsOwnService(name)) g_unregistered = true;
      return nullptr;
    }
    case XTYP_XACT_COMPLETE:
    case XTYP_ERROR: {
      Record* r = RecordOf(conv);
      if (!r || r->topic.empty() || r->item.empty() || !r->requestCallback) return nullptr;
      HGLOBAL block = type == XTYP_XACT_COMPLETE && data && DdeGetData(data, nullptr, 0, 0)
                          ? BlockOfData(data, 1)
                          : nullptr;
      r->requestCallback(conv, type == XTYP_ERROR ? DDECB_ERROR : DDECB_COMPLETE, r->item.c_str(), block,
                         r->requestUser);
      if (block) GlobalFree(block);
      return nullptr;
    }
    case XTYP_ADVDATA: {
      char itemText[256] = {};
      DdeQueryStringA(g_instance, hsz2, itemText, sizeof itemText, CP_WINANSI);
      Record* r = RecordOf(conv, itemText);
      if (!r) r = RecordOf(conv);
      if (!r) return reinterpret_cast<HDDEDATA>(uintptr_t(DDE_FACK));
      DDEClientProc cb = r->adviseCallback ? r->adviseCallback : r->requestCallback;
      LPARAM user = r->adviseCallback ? r->adviseUser : r->requestUser;
      if (data) {
        HGLOBAL block = BlockOfData(data, 1);
        if (cb && block) cb(conv, DDECB_DATA, itemText, block, user);
        if (block) GlobalFree(block);
      } else if (g_refetching) {
        // A second notice while the item is fetched again: an empty text.
        HGLOBAL block = BlockOf(nullptr, 0, 1);
        if (cb && block) cb(conv, DDECB_DATA, itemText, block, user);
        if (block) GlobalFree(block);
      } else {
        g_refetching = true;
        UINT fmt = r->format ? r->format : format;
        HSZ item = Make(itemText);
        HDDEDATA got = DdeClientTransaction(nullptr, 0, conv, item, fmt, XTYP_REQUEST, kTimeoutMs, nullptr);
        UINT error = got ? 0 : DdeGetLastError(g_instance);
        Free(item);
        g_refetching = false;
        if (got) {
          HGLOBAL block = BlockOfData(got, 10);
          DdeFreeDataHandle(got);
          if ((r = RecordOf(conv, itemText)) != nullptr || (r = RecordOf(conv)) != nullptr) {
            cb = r->adviseCallback ? r->adviseCallback : r->requestCallback;
            user = r->adviseCallback ? r->adviseUser : r->requestUser;
            if (cb && block) cb(conv, DDECB_DATA, itemText, block, user);
          }
          if (block) GlobalFree(block);
        } else if (FourErrors(error)) {
          DDEUnadvise(conv, itemText);
        }
      }
      return reinterpret_cast<HDDEDATA>(uintptr_t(DDE_FACK));
    }
    default:
      return nullptr;
  }
}

// The file-name part of a name without its extension: after the last backslash, before the
// first period.
std::string BareName(const std::string& s) {
  size_t slash = s.find_last_of("\\/");
  std::string name = slash == std::string::npos ? s : s.substr(slash + 1);
  size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The program of a service: a program file of that name in the Windows folder, else on the
// host's search path. Empty when there is none.
std::string ProgramOf(const std::string& service) {
  std::vector<std::string> names = {service};
  if (service.find('.') == std::string::npos) names.push_back(service + ".EXE");
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, sizeof windows);
  for (const std::string& n : names) {
    std::string host;
    if (n.find_first_of("\\/:") != std::string::npos) {
      if (vrplat::HostPathOf(n.c_str(), host) && access(host.c_str(), X_OK) == 0) return host;
      continue;
    }
    if (vrplat::HostPathOf((std::string(windows) + "\\" + n).c_str(), host) && access(host.c_str(), X_OK) == 0)
      return host;
  }
  return std::string();
}

bool NeverLaunched(const std::string& service) {
  std::string bare = BareName(service);
  return strcasecmp(bare.c_str(), "VDLWIN32") == 0;
}

// Lets pending messages through while a started program comes up: the window is disabled
// meanwhile and the desktop counts the time as modal; an exit message ends the wait.
bool LetMessagesThrough(HWND window) {
  APInfo* app = AppGetInfo();
  const bool wasEnabled = window && IsWindowEnabled(window);
  if (window) EnableWindow(window, FALSE);
  if (app) ++app->modalDepth;
  bool exit = false;
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  MSG msg;
  for (int n = 0; n < kLaunchMessages && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
    if (APhasExitMsg(window, &msg, 1)) {
      exit = true;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (app) --app->modalDepth;
  if (window && wasEnabled) EnableWindow(window, TRUE);
  return !exit;
}

HCONV Connect(const std::string& service, const std::string& topic) {
  HSZ s = Make(service.c_str());
  HSZ t = topic.empty() ? nullptr : Make(topic.c_str());
  HCONV c = s ? DdeConnect(g_instance, s, t, nullptr) : nullptr;
  Free(s);
  Free(t);
  return c;
}

HGLOBAL Fetch(Record* r) {
  HSZ item = Make(r->item.c_str());
  HDDEDATA got = DdeClientTransaction(nullptr, 0, r->conv, item, r->format, XTYP_REQUEST, kTimeoutMs, nullptr);
  Free(item);
  if (!got) return FourErrors(DdeGetLastError(g_instance)) ? DDE_REQUEST_FAILED : nullptr;
  HGLOBAL block = BlockOfData(got, 10);
  DdeFreeDataHandle(got);
  return block;
}

}  // namespace

SRVAPI BOOL InitClient(void) {
  if (g_instance) KillClient();
  DWORD id = 0;
  if (DdeInitializeA(&id, ClientCallback, APPCMD_CLIENTONLY | CBF_SKIP_REGISTRATIONS, 0) != DMLERR_NO_ERROR) return 0;
  g_instance = id;
  return 1;
}

SRVAPI UINT KillClient(void) {
  if (!g_instance) return 0;
  if (!g_unregistered) DdeAbandonTransaction(g_instance, nullptr, 0);
  for (Record& r : g_records) {
    Free(r.itemHandle);
    Free(r.topicHandle);
  }
  g_records.clear();
  g_info.clear();
  UINT r = DdeUninitialize(g_instance);
  g_instance = 0;
  return r;
}

SRVAPI HCONV DDEInitiate(HWND window, LPCSTR service, LPCSTR topic, BOOL launch) {
  if (!g_instance && !InitClient()) return nullptr;
  if (!service || !*service) return nullptr;
  std::string topicText = topic ? topic : "";
  if (DDEIsOwnService(service) && !topicText.empty()) {
    for (Record& r : g_records)
      if (strcasecmp(r.topic.c_str(), topicText.c_str()) == 0 && DDEIsClient(r.conv)) return r.conv;
  }
  if (DDEServerRunning() && !topicText.empty()) DDELookAtTopic(topicText.c_str());
  HCONV c = Connect(service, topicText);
  if (!c && !launch) {
    if (!topicText.empty()) {
      if (HCONV probe = Connect(service, std::string())) {
        DdeDisconnect(probe);
        std::string bare = BareName(topicText);
        c = Connect(service, bare);
        if (c) topicText = bare;
      }
    }
  } else if (!c && launch && !NeverLaunched(service)) {
    std::string program = ProgramOf(service);
    if (!program.empty()) {
      std::string newService = BareName(service);
      // The program comes from the lookup alone; the topic is handed over as one argument, as
      // the document to open, and never read as a command line (a topic that would read as an
      // option is left out).
      std::vector<std::string> argv = {program};
      if (strcasecmp(topicText.c_str(), "System") != 0 && strcasecmp(topicText.c_str(), "Command") != 0 &&
          !topicText.empty() && topicText[0] != '-')
        argv.push_back(topicText);
      if (const pid_t child = vrplat::SpawnReaped(argv, false)) {
        APInfo* app = AppGetInfo();
        const bool closing = app && (app->flags & (APF_CLOSING | APF_CLOSE_PENDING));
        // The start of a program waits until it is ready: the rounds go on past the five while
        // the program still runs without having taken its service, up to the limit.
        const auto started = std::chrono::steady_clock::now();
        for (int round = 0; !closing; ++round) {
          if (IsThisAppRunning(newService.c_str())) break;
          if (round >= kLaunchRounds &&
              (kill(child, 0) != 0 || std::chrono::steady_clock::now() - started > kLaunchStartLimit))
            break;
          if (!LetMessagesThrough(window)) break;
        }
        c = Connect(newService, topicText);
      }
    }
  }
  if (!c) return nullptr;
  if (!RecordOf(c)) {
    Record r;
    r.conv = c;
    r.topic = topicText;
    r.topicHandle = topicText.empty() ? nullptr : Make(topicText.c_str());
    g_records.push_back(std::move(r));
  }
  if (!InfoOf(c)) {
    InfoEntry e{c, {}, window};
    e.info.cb = sizeof(CONVINFO);
    DdeQueryConvInfo(c, QID_SYNC, &e.info);
    g_info.push_back(e);
  }
  return c;
}

SRVAPI HGLOBAL DDERequest(HCONV conv, LPCSTR item, UINT format, DDEClientProc callback, LPARAM user) {
  Record* r = RecordOf(conv);
  if (!InfoOf(conv) || !r || !item) return nullptr;
  r->item = item;
  r->format = format;
  r->requestCallback = callback;
  r->requestUser = user;
  HGLOBAL block = Fetch(r);
  if (!block || block == DDE_REQUEST_FAILED) return block;
  Refresh(conv);
  if (callback) callback(conv, DDECB_DATA, item, block, user);
  return block;
}

SRVAPI HGLOBAL DDEAdvise(HCONV conv, LPCSTR item, const DDEADVISE* options, DDEClientProc callback, LPARAM user) {
  Record* r = RecordOf(conv);
  if (!InfoOf(conv) || !r || !item || !options) return nullptr;
  r->item = item;
  Free(r->itemHandle);
  r->itemHandle = Make(item);
  r->acknowledge = (options->flags & 0x8000) != 0;
  r->deferred = (options->flags & 0x4000) != 0;
  r->format = UINT(static_cast<unsigned short>(options->cfFormat));
  r->requestCallback = r->adviseCallback = callback;
  r->requestUser = r->adviseUser = user;
  UINT type = XTYP_ADVSTART | (r->deferred ? XTYPF_NODATA : 0) | (r->acknowledge ? XTYPF_ACKREQ : 0);
  DWORD result = 0;
  HDDEDATA started =
      DdeClientTransaction(nullptr, 0, conv, r->itemHandle, r->format, type, r->deferred ? TIMEOUT_ASYNC : kTimeoutMs,
                           &result);
  r->transaction = result;
  if (started) Refresh(conv);
  // The loop answers the start itself; a hot link's data come with the first change.
  return reinterpret_cast<HGLOBAL>(started);
}

SRVAPI HDDEDATA DDEUnadvise(HCONV conv, LPCSTR item) {
  for (auto it = g_records.begin(); it != g_records.end(); ++it) {
    if (it->conv != conv || !item || it->item != item) continue;
    HSZ h = Make(item);
    it->item.clear();
    Free(it->itemHandle);
    HDDEDATA r = DdeClientTransaction(nullptr, 0, conv, h, it->format, XTYP_ADVSTOP, kTimeoutMs, nullptr);
    Free(h);
    // The record goes from the table; the later ones move down one place.
    for (auto again = g_records.begin(); again != g_records.end(); ++again)
      if (again->conv == conv && again->item.empty() && !again->itemHandle) {
        Free(again->topicHandle);
        g_records.erase(again);
        break;
      }
    if (r) Refresh(conv);
    return r;
  }
  return nullptr;
}

SRVAPI HDDEDATA DDEPoke(HCONV conv, LPCSTR item, HGLOBAL data, UINT format) {
  Record* r = RecordOf(conv);
  if (!r || !item || !data) return nullptr;
  SIZE_T size = GlobalSize(data);
  if (!size) return nullptr;
  auto* p = static_cast<BYTE*>(GlobalLock(data));
  if (!p) return nullptr;
  p[size - 1] = 0;
  r->item = item;
  HSZ h = Make(item);
  HDDEDATA result = DdeClientTransaction(p, DWORD(size), conv, h, format, XTYP_POKE, kTimeoutMs, nullptr);
  GlobalUnlock(data);
  Free(h);
  if (result) Refresh(conv);
  return result;
}

SRVAPI HDDEDATA DDEExecute(HCONV conv, HGLOBAL command) {
  if (!command) return nullptr;
  SIZE_T size = GlobalSize(command);
  auto* p = static_cast<BYTE*>(GlobalLock(command));
  if (!p) return nullptr;
  size_t n = strnlen(reinterpret_cast<const char*>(p), size);
  std::string text(reinterpret_cast<const char*>(p), n);
  GlobalUnlock(command);
  HDDEDATA result = DdeClientTransaction(reinterpret_cast<LPBYTE>(text.data()), DWORD(text.size() + 1), conv, nullptr,
                                         CF_TEXT, XTYP_EXECUTE, kTimeoutMs, nullptr);
  if (result) Refresh(conv);
  return result;
}

SRVAPI BOOL DDETerminate(HCONV conv) {
  InfoEntry* e = InfoOf(conv);
  if (!e) return 0;
  if (e->window) PostMessageA(e->window, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(conv), 0);
  if (!DdeDisconnect(conv)) {
    Forget(conv);
    return 0;
  }
  Forget(conv);
  return 1;
}

SRVAPI BOOL DDEIsClient(HCONV conv) {
  InfoEntry* e = InfoOf(conv);
  if (!e) return 0;
  CONVINFO now{};
  now.cb = sizeof now;
  UINT status = DdeQueryConvInfo(conv, QID_SYNC, &now) ? now.wStatus : e->info.wStatus;
  return status != 0 && !(status & ST_TERMINATED);
}

SRVAPI BOOL DDENotify(HCONV conv, DDEClientProc callback, LPARAM user) {
  Record* r = RecordOf(conv);
  if (!r || !DDEIsClient(conv)) return 0;
  r->requestCallback = callback;
  r->requestUser = user;
  return 1;
}

SRVAPI void DDESetTopicUserData(HCONV conv, LPARAM user) {
  if (Record* r = RecordOf(conv)) r->requestUser = user;
}

SRVAPI BOOL IsThisAppRunning(LPCSTR service) {
  if (!g_instance && !InitClient()) return 0;
  if (!service || !*service) return 0;
  HCONV c = Connect(service, std::string());
  if (!c) c = Connect(service, "System");
  if (!c) return 0;
  DdeDisconnect(c);
  return 1;
}

SRVAPI HWND GetHwndFromServerTopic(HSZ topic, HGLOBAL block, HCONV* conv) {
  if (!topic || !DDEBlockHasTopic(block, topic)) return nullptr;
  for (const Record& r : g_records) {
    if (!r.topicHandle || DdeCmpStringHandles(r.topicHandle, topic) != 0) continue;
    InfoEntry* e = InfoOf(r.conv);
    if (!e) continue;
    if (conv) *conv = r.conv;
    return e->window;
  }
  return nullptr;
}

SRVAPI HSZ DDECreateClientStrHandle(LPCSTR text) { return g_instance && text ? Make(text) : nullptr; }
SRVAPI BOOL DDEDeleteClientStrHandle(HSZ hsz) { return g_instance && hsz ? DdeFreeStringHandle(g_instance, hsz) : 0; }

SRVAPI LPVOID DoGetData(HDDEDATA data, HGLOBAL* block, DWORD* size, BOOL keepLocked) {
  DWORD n = DdeGetData(data, nullptr, 0, 0);
  if (!n) return nullptr;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n);
  if (!g) return nullptr;
  void* p = GlobalLock(g);
  DdeGetData(data, static_cast<LPBYTE>(p), n, 0);
  if (block) *block = g;
  if (size) *size = n;
  if (!keepLocked) GlobalUnlock(g);
  return p;
}
