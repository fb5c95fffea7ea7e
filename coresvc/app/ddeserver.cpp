// This program's server: one service name, the "System" topic with its six items and the
// topics that callers register (each with a callback that gets what is addressed to it), the
// registered item strings, the conversations' advise blocks and a small table of named
// properties.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dde.h"
#include "win32/user.h"

namespace {

constexpr size_t kTopicRoom = 30;  // of which the last ends the table
constexpr size_t kMaxTopics = kTopicRoom - 1;
constexpr size_t kItemRoom = 20;
constexpr int kMaxPropNames = 19;
constexpr size_t kPropNameLength = 50;
constexpr int kCodePage = CP_WINANSI;

using ItemProc = HDDEDATA (*)(UINT type, UINT format, HCONV conv, HSZ topic, HSZ item, const char* omit);

struct Item {
  std::string name;
  HSZ handle;
  ItemProc fn;
};
struct Topic {
  std::string name;
  HSZ handle;
  std::vector<Item> items;
  LPARAM user = 0;
  DDETopicProc callback = nullptr;
};

struct PropEntry {
  DWORD key;
  std::vector<std::pair<std::string, LPVOID>> names;
};

DWORD g_server = 0;
HWND g_window = nullptr;
HSZ g_service = nullptr;
std::string g_serviceName;
std::vector<Topic> g_topics;
std::vector<std::pair<HSZ, std::string>> g_strings;  // registered item strings
std::vector<std::pair<HCONV, HGLOBAL>> g_convs;      // conversation registry
UINT g_formats[] = {CF_TEXT, 0, CF_BITMAP, CF_METAFILEPICT, CF_DIB, 0};
CONVCONTEXT g_context{sizeof(CONVCONTEXT), 0, 0, kCodePage, 0, 0};
std::vector<PropEntry> g_props;

// One record of an advise block, after its 32-bit count.
struct AdviseRecord {
  HCONV conv;
  DWORD value1, value2, value3;
  char* item;
  HSZ itemHandle;
  char* topic;
  BOOL topicOwned;
  HSZ topicHandle;
  DWORD user;
  HDDEDATA last;
};
struct AdviseHead {
  DWORD count;
  DWORD reserved;
};
AdviseRecord* RecordsOf(AdviseHead* h) { return reinterpret_cast<AdviseRecord*>(h + 1); }

std::string TextOf(HSZ h) {
  char b[256] = {};
  if (h) DdeQueryStringA(g_server, h, b, sizeof b, kCodePage);
  return b;
}

Topic* TopicOf(HSZ h) {
  if (!h) return nullptr;
  for (Topic& t : g_topics)
    if (DdeCmpStringHandles(t.handle, h) == 0) return &t;
  return nullptr;
}
Topic* TopicNamed(const char* name) {
  for (Topic& t : g_topics)
    if (strcasecmp(t.name.c_str(), name) == 0) return &t;
  return nullptr;
}

HDDEDATA TextAnswer(const std::string& text, UINT format, HSZ item) {
  return DdeCreateDataHandle(g_server, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1), 0, item,
                             format, 0);
}

// ---- the "System" items ----------------------------------------------------------------

HDDEDATA SysTopics(UINT type, UINT format, HCONV, HSZ, HSZ item, const char* omit) {
  if (type != XTYP_REQUEST) return nullptr;
  std::string list;
  for (const Topic& t : g_topics)
    if (!omit || strcasecmp(t.name.c_str(), omit) != 0) list += t.name + "\t";
  if (!list.empty()) list.pop_back();
  return TextAnswer(list, format, item);
}
HDDEDATA SysItems(UINT type, UINT format, HCONV, HSZ topic, HSZ item, const char*) {
  if (type != XTYP_REQUEST) return nullptr;
  Topic* t = TopicOf(topic);
  if (!t) return nullptr;
  std::string list;
  for (const Item& i : t->items) list += (list.empty() ? "" : "\t") + i.name;
  return TextAnswer(list, format, item);
}
HDDEDATA SysReturnMessage(UINT type, UINT format, HCONV, HSZ, HSZ item, const char*) {
  return type == XTYP_REQUEST ? TextAnswer("", format, item) : nullptr;
}
HDDEDATA SysStatus(UINT type, UINT format, HCONV, HSZ, HSZ item, const char*) {
  return type == XTYP_REQUEST ? TextAnswer("Ready", format, item) : nullptr;
}
HDDEDATA SysFormats(UINT type, UINT format, HCONV, HSZ, HSZ item, const char*) {
  if (type != XTYP_REQUEST) return nullptr;
  std::string list;
  for (const UINT* f = g_formats; *f; ++f) list += (list.empty() ? "" : "\t") + std::to_string(*f);
  return TextAnswer(list, format, item);
}
HDDEDATA SysHelp(UINT type, UINT format, HCONV, HSZ, HSZ item, const char*) {
  if (type != XTYP_REQUEST) return nullptr;
  char text[1024];
  std::snprintf(text, sizeof text,
                "The supported topics are:\r\n%s: Generic DDE server services.\r\n\nThe supported %s items are:\r\n%s: "
                "Get a topic list.\r\n%s: Get an item list for this topic.\r\n%s: Get info about the last WM_DDE_ACK "
                "sent.\r\n%s: Get server status.\r\n%s: Get a format list.\r\n%s: Get help info (print this "
                "message).\r\n",
                "System", "System", "Topics", "SysItems", "ReturnMessage", "Status", "Formats", "Help");
  return TextAnswer(text, format, item);
}

struct SysItem {
  const char* name;
  ItemProc fn;
};
constexpr SysItem kSystemItems[] = {{"Topics", SysTopics},   {"SysItems", SysItems}, {"ReturnMessage", SysReturnMessage},
                                    {"Status", SysStatus},   {"Formats", SysFormats}, {"Help", SysHelp}};

// ---- accepting a topic ---------------------------------------------------------------------

bool SupportedFormat(UINT format) {
  for (const UINT* f = g_formats; *f; ++f)
    if (*f == format) return true;
  return false;
}

// A topic that names a document: a name in alias form, or a table, query or SQL file.
bool NamesDocument(const std::string& name) {
  size_t colon = name.rfind(':');
  if (colon != std::string::npos) {
    auto slash = [](char c) { return c == '\\' || c == '/'; };
    const bool before = colon > 0 && slash(name[colon - 1]);
    const bool after = colon + 1 < name.size() && slash(name[colon + 1]);
    if (!before && !after) return true;
  }
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  for (const char* e : {"DB", "DBF", "SQL", "QBE"})
    if (strcasecmp(ext.c_str(), e) == 0) return true;
  return false;
}

HWND DesktopOfFocus() {
  HWND focus = GetFocus();
  if (APInfo* app = AppGetInfo()) {
    if (app->hwndDesktop) return app->hwndDesktop;
  }
  return focus ? GetAncestor(focus, GA_ROOT) : g_window;
}

bool AcceptTopic(HSZ topic, UINT format) {
  if (!topic) return false;
  if (TopicOf(topic)) return !format || SupportedFormat(format);
  std::string name = TextOf(topic);
  if (!NamesDocument(name)) return false;
  HWND desktop = DesktopOfFocus();
  if (!desktop || !SendMessageA(desktop, WM_DODEFAULT, 0, reinterpret_cast<LPARAM>(name.c_str()))) return false;
  return TopicOf(topic) && (!format || SupportedFormat(format));
}

bool ContextMatches(const CONVCONTEXT* c) {
  if (!c) return g_context.dwSecurity == 0 && g_context.iCodePage == kCodePage;
  return c->wFlags == g_context.wFlags && c->iCodePage == g_context.iCodePage && c->dwSecurity == g_context.dwSecurity;
}

HGLOBAL FormatBlock(UINT format) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 5);
  if (!g) return nullptr;
  auto* p = static_cast<BYTE*>(GlobalLock(g));
  p[2] = BYTE(format & 0xFF);
  p[3] = BYTE(format >> 8);
  GlobalUnlock(g);
  return g;
}

int TopicCode(UINT type) {
  switch (type) {
    case XTYP_CONNECT: return DDETOPIC_CONNECT;
    case XTYP_DISCONNECT: return DDETOPIC_DISCONNECT;
    case XTYP_ADVSTART: return DDETOPIC_ADVSTART;
    case XTYP_ADVSTOP: return DDETOPIC_ADVSTOP;
    case XTYP_REQUEST: return DDETOPIC_REQUEST;
    case XTYP_POKE: return DDETOPIC_POKE;
    case XTYP_EXECUTE: return DDETOPIC_EXECUTE;
    case XTYP_ADVREQ: return DDETOPIC_ADVREQ;
    default: return -1;
  }
}

std::string ItemName(HSZ item) {
  char b[256] = {};
  if (item && DDELocateString(item, b, sizeof b)) return b;
  if (item && DdeCmpStringHandles(item, g_service) != 0) return TextOf(item);
  return std::string();
}

HDDEDATA ByClass(UINT type, LRESULT r) {
  switch (type & XCLASS_MASK) {
    case XCLASS_BOOL: return reinterpret_cast<HDDEDATA>(uintptr_t(r ? 1 : 0));
    case XCLASS_DATA: return reinterpret_cast<HDDEDATA>(r);
    case XCLASS_FLAGS: return reinterpret_cast<HDDEDATA>(uintptr_t(r ? DDE_FACK : 0));
    default: return nullptr;
  }
}

HDDEDATA CALLBACK ServerCallback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR d1,
                                 ULONG_PTR) {
  if (!g_server) return nullptr;
  if (type == XTYP_DISCONNECT) {
    // As a client conversation ends; a topic that was told of the conversation hears of its end.
    DDETerminate(conv);
    DDEKillConvHandle(conv);
  } else if (!AcceptTopic(hsz1, format)) {
    return nullptr;
  }
  const char* omit = nullptr;
  HGLOBAL prepared = nullptr;
  bool contextOk = true;
  switch (type) {
    case XTYP_WILDCONNECT: {
      if ((hsz2 && DdeCmpStringHandles(hsz2, g_service) != 0) ||
          !ContextMatches(reinterpret_cast<const CONVCONTEXT*>(d1)))
        return nullptr;
      std::vector<HSZPAIR> pairs;
      for (const Topic& t : g_topics)
        if (!hsz1 || DdeCmpStringHandles(t.handle, hsz1) == 0) pairs.push_back(HSZPAIR{g_service, t.handle});
      pairs.push_back(HSZPAIR{nullptr, nullptr});
      return DdeCreateDataHandle(g_server, reinterpret_cast<const BYTE*>(pairs.data()),
                                 DWORD(pairs.size() * sizeof(HSZPAIR)), 0, nullptr, 0, 0);
    }
    case XTYP_CONNECT_CONFIRM:
      DDESetConvHandle(conv, nullptr);
      return reinterpret_cast<HDDEDATA>(1);
    case XTYP_ERROR:
      KillServer();
      return nullptr;
    case XTYP_CONNECT:
      contextOk = ContextMatches(reinterpret_cast<const CONVCONTEXT*>(d1));
      break;
    case XTYP_ADVSTART:
    case XTYP_ADVREQ:
    case XTYP_REQUEST: {
      prepared = FormatBlock(format);
      Topic* t = TopicOf(hsz1);
      if (type == XTYP_REQUEST && t && strcasecmp(t->name.c_str(), "System") == 0 &&
          strcasecmp(TextOf(hsz2).c_str(), "Topics") == 0)
        omit = "System";
      break;
    }
    case XTYP_EXECUTE: {
      DWORD n = DdeGetData(data, nullptr, 0, 0);
      prepared = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n + 1);
      if (prepared) {
        void* p = GlobalLock(prepared);
        DdeGetData(data, static_cast<LPBYTE>(p), n, 0);
        GlobalUnlock(prepared);
      }
      break;
    }
    default:
      break;
  }
  Topic* t = TopicOf(hsz1);
  if (!t && type == XTYP_DISCONNECT) {
    if (prepared) GlobalFree(prepared);
    return nullptr;
  }
  if (!t) {
    if (prepared) GlobalFree(prepared);
    return nullptr;
  }
  for (const Item& i : t->items)
    if (hsz2 && DdeCmpStringHandles(i.handle, hsz2) == 0) {
      if (prepared) GlobalFree(prepared);
      return i.fn(type, format, conv, hsz1, hsz2, omit);
    }
  if (!t->callback) {
    if (prepared) GlobalFree(prepared);
    // A topic without a callback (the "System" topic) is connected to when the context fits.
    return type == XTYP_CONNECT ? reinterpret_cast<HDDEDATA>(uintptr_t(contextOk)) : nullptr;
  }
  const int code = TopicCode(type);
  if (code < 0) {
    if (prepared) GlobalFree(prepared);
    return nullptr;
  }
  std::string item = type == XTYP_CONNECT || type == XTYP_DISCONNECT ? t->name : ItemName(hsz2);
  LRESULT r;
  if (prepared) {
    void* p = GlobalLock(prepared);
    r = t->callback(conv, code, item.c_str(), p, t->user);
    GlobalUnlock(prepared);
    GlobalFree(prepared);
  } else {
    r = t->callback(conv, code, item.c_str(), data, t->user);
  }
  (void)d1;
  if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(uintptr_t(r && contextOk ? 1 : 0));
  return ByClass(type, r);
}

void AddTopic(const char* name, HSZ handle) {
  Topic t;
  t.name = name;
  t.handle = handle;
  g_topics.push_back(std::move(t));
}

}  // namespace

// ---- start and stop -----------------------------------------------------------------------

SRVAPI BOOL InitServer(HWND window, LPCSTR service) {
  if (g_server || !service || !*service) return 0;
  g_window = window;
  g_context.iCodePage = kCodePage;
  DWORD id = 0;
  if (DdeInitializeA(&id, ServerCallback, CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS | CBF_FAIL_POKES, 0) !=
      DMLERR_NO_ERROR)
    return 0;
  g_server = id;
  g_service = DdeCreateStringHandleA(id, service, kCodePage);
  g_serviceName = service;
  if (!g_service || !DdeNameService(id, g_service, nullptr, DNS_REGISTER | DNS_FILTEROFF)) {
    if (g_service) DdeFreeStringHandle(id, g_service);
    g_service = nullptr;
    DdeUninitialize(id);
    g_server = 0;
    return 0;
  }
  g_topics.clear();
  g_topics.reserve(kTopicRoom);
  AddTopic("System", DdeCreateStringHandleA(id, "System", kCodePage));
  for (const SysItem& s : kSystemItems)
    g_topics[0].items.push_back(Item{s.name, DdeCreateStringHandleA(id, s.name, kCodePage), s.fn});
  g_formats[1] = RegisterClipboardFormatA("Vandrel");
  return 1;
}

SRVAPI UINT KillServer(void) {
  if (!g_server) return 0;
  DDEFreeRegisteredStrings();
  DdeNameService(g_server, g_service, nullptr, DNS_UNREGISTER);
  for (Topic& t : g_topics) {
    for (Item& i : t.items) DdeFreeStringHandle(g_server, i.handle);
    DdeFreeStringHandle(g_server, t.handle);
  }
  g_topics.clear();
  DdeFreeStringHandle(g_server, g_service);
  g_service = nullptr;
  UINT r = DdeUninitialize(g_server);
  g_server = 0;
  g_window = nullptr;
  return r;
}

SRVAPI HSZ DDERegisterTopic(LPCSTR service, LPCSTR topic, DDETopicProc callback, LPARAM user) {
  if (!topic || !*topic) return nullptr;
  if (!g_server) {
    HWND focus = GetFocus();
    HWND desktop = AppGetDesktop();
    if (!desktop && focus) desktop = GetAncestor(focus, GA_ROOT);
    if (!InitServer(desktop, service)) return nullptr;
  } else if (!service || strcasecmp(service, g_serviceName.c_str()) != 0) {
    return nullptr;
  }
  Topic* t = TopicNamed(topic);
  if (!t) {
    if (g_topics.size() >= kMaxTopics) return nullptr;
    AddTopic(topic, DdeCreateStringHandleA(g_server, topic, kCodePage));
    t = &g_topics.back();
  }
  t->callback = callback;
  t->user = user;
  return t->handle;
}

SRVAPI BOOL DDEUnregisterTopic(HSZ topic) {
  BOOL found = 0;
  for (auto it = g_topics.begin(); it != g_topics.end();) {
    if (it->handle == topic) {
      for (Item& i : it->items) DdeFreeStringHandle(g_server, i.handle);
      DdeFreeStringHandle(g_server, it->handle);
      it = g_topics.erase(it);
      found = 1;
    } else {
      ++it;
    }
  }
  return found;
}

SRVAPI LPARAM DDEGetTopicUserData(HSZ topic) {
  for (const Topic& t : g_topics)
    if (t.handle == topic) return t.user;
  return 0;
}

SRVAPI HSZ DDECreateSrvStrHandle(LPCSTR text) {
  return g_server && text ? DdeCreateStringHandleA(g_server, text, kCodePage) : nullptr;
}
SRVAPI BOOL DDEDeleteSrvStrHandle(HSZ hsz) { return g_server && hsz ? DdeFreeStringHandle(g_server, hsz) : 0; }

// ---- item strings ---------------------------------------------------------------------------

SRVAPI BOOL DDERegisterItemString(LPCSTR name) {
  if (!g_server || !name) return 0;
  for (const auto& s : g_strings)
    if (s.second == name) return 1;
  std::string text(name, strnlen(name, 254));
  HSZ h = DdeCreateStringHandleA(g_server, text.c_str(), kCodePage);
  if (!h) return 0;
  g_strings.emplace_back(h, text);
  return 1;
}

SRVAPI BOOL DDELocateString(HSZ hsz, LPSTR text, int length) {
  if (text && length > 0) text[0] = '\0';
  for (const auto& s : g_strings)
    if (s.first == hsz) {
      if (text && length > 0) {
        size_t n = std::min(s.second.size(), size_t(length - 1));
        std::memcpy(text, s.second.data(), n);
        text[n] = '\0';
      }
      return 1;
    }
  return 0;
}

SRVAPI BOOL DDEIsItemInSession(LPCSTR name) {
  if (!name) return 0;
  for (const auto& s : g_strings)
    if (strcasecmp(s.second.c_str(), name) == 0) return 1;
  return 0;
}

SRVAPI BOOL DDEIsStringRegistered(LPCSTR service, LPCSTR name) {
  if (!DDEIsOwnService(service) || !name) return 0;
  return DDEIsItemInSession(name) || TopicNamed(name) != nullptr;
}

SRVAPI void DDEFreeRegisteredStrings(void) {
  for (const auto& s : g_strings) DdeFreeStringHandle(g_server, s.first);
  g_strings.clear();
}

// ---- advise blocks and conversations --------------------------------------------------------

SRVAPI HGLOBAL DDERegisterAdvise(HGLOBAL block, HCONV conv, LPCSTR item, DWORD value1, DWORD value2, DWORD value3,
                                 HSZ topic) {
  DWORD count = 0;
  if (block) {
    auto* h = static_cast<AdviseHead*>(GlobalLock(block));
    count = h ? h->count : 0;
    GlobalUnlock(block);
  }
  SIZE_T size = sizeof(AdviseHead) + (count + 1) * sizeof(AdviseRecord);
  HGLOBAL grown = block ? GlobalReAlloc(block, size, GMEM_MOVEABLE | GMEM_ZEROINIT)
                        : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!grown) return nullptr;
  auto* h = static_cast<AdviseHead*>(GlobalLock(grown));
  AdviseRecord& r = RecordsOf(h)[count];
  r = AdviseRecord{};
  r.conv = conv;
  r.value1 = value1;
  r.value2 = value2;
  r.value3 = value3;
  r.item = strdup(item ? item : "");
  r.itemHandle = g_server ? DdeCreateStringHandleA(g_server, r.item, kCodePage) : nullptr;
  r.topicHandle = topic;
  r.user = DWORD(DDEGetTopicUserData(topic));
  bool registered = false;
  for (const Topic& t : g_topics)
    if (t.handle == topic) {
      r.topic = const_cast<char*>(t.name.c_str());
      registered = true;
    }
  if (!registered) {
    r.topic = static_cast<char*>(std::calloc(256, 1));
    r.topicOwned = 1;
    // The string registered just before the item's, else the topic handle's own text.
    for (size_t i = 1; i < g_strings.size(); ++i)
      if (strcasecmp(g_strings[i].second.c_str(), r.item) == 0) {
        std::snprintf(r.topic, 256, "%s", g_strings[i - 1].second.c_str());
        break;
      }
    if (!r.topic[0]) std::snprintf(r.topic, 256, "%s", TextOf(topic).c_str());
  }
  h->count = count + 1;
  GlobalUnlock(grown);
  DDESetConvHandle(conv, grown);
  return grown;
}

SRVAPI HGLOBAL DDEUnregisterAdvise(HGLOBAL block, HCONV conv, LPCSTR item) {
  if (!block) return nullptr;
  auto* h = static_cast<AdviseHead*>(GlobalLock(block));
  if (!h) return nullptr;
  AdviseRecord* r = RecordsOf(h);
  DWORD kept = 0;
  for (DWORD i = 0; i < h->count; ++i) {
    const bool drop = !conv || (r[i].conv == conv && (!item || strcasecmp(r[i].item, item) == 0));
    if (drop) {
      std::free(r[i].item);
      if (r[i].itemHandle && g_server) DdeFreeStringHandle(g_server, r[i].itemHandle);
      if (r[i].topicOwned) std::free(r[i].topic);
    } else {
      r[kept++] = r[i];
    }
  }
  h->count = kept;
  GlobalUnlock(block);
  if (!conv) {
    for (auto& p : g_convs)
      if (p.second == block) p.second = nullptr;
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

SRVAPI int DDEGetAdvise(HGLOBAL block, int index, HCONV* conv, LPSTR item, int length, DWORD* value1, DWORD* value2,
                        DWORD* value3) {
  if (!block || !conv || !value1 || !value2 || !value3) return -1;
  auto* h = static_cast<AdviseHead*>(GlobalLock(block));
  if (!h || index < 0 || DWORD(index) >= h->count) {
    if (h) GlobalUnlock(block);
    return -1;
  }
  const AdviseRecord& r = RecordsOf(h)[index];
  *conv = r.conv;
  *value1 = r.value1;
  *value2 = r.value2;
  *value3 = r.value3;
  int n = 0;
  if (item && length > 0) {
    n = int(std::min(std::strlen(r.item), size_t(length - 1)));
    std::memcpy(item, r.item, size_t(n));
    item[n] = '\0';
  }
  GlobalUnlock(block);
  return n;
}

SRVAPI DWORD DDEGetConvUserData(HGLOBAL block, HCONV conv) {
  if (!block) return 0;
  auto* h = static_cast<AdviseHead*>(GlobalLock(block));
  DWORD user = 0;
  for (DWORD i = 0; h && i < h->count; ++i)
    if (RecordsOf(h)[i].conv == conv) {
      user = RecordsOf(h)[i].user;
      break;
    }
  if (h) GlobalUnlock(block);
  return user;
}

SRVAPI HDDEDATA DDESendData(HGLOBAL block, HCONV conv, int code, LPCSTR item, HGLOBAL* data) {
  if (!conv) return nullptr;
  AdviseHead* h = nullptr;
  AdviseRecord* rec = nullptr;
  if (block) {
    h = static_cast<AdviseHead*>(GlobalLock(block));
    for (DWORD i = 0; h && i < h->count && !rec; ++i)
      if (RecordsOf(h)[i].conv == conv && (!item || strcasecmp(RecordsOf(h)[i].item, item) == 0))
        rec = &RecordsOf(h)[i];
    for (DWORD i = 0; h && i < h->count && !rec; ++i)
      if (RecordsOf(h)[i].conv == conv) rec = &RecordsOf(h)[i];
    if (!rec) {
      if (h) GlobalUnlock(block);
      return nullptr;
    }
  }
  HDDEDATA answer = nullptr;
  if (data && *data) {
    SIZE_T size = GlobalSize(*data);
    auto* p = static_cast<BYTE*>(GlobalLock(*data));
    const WORD flags = p && size >= 4 ? WORD(p[0] | p[1] << 8) : 0;
    const UINT format = p && size >= 4 ? UINT(p[2] | p[3] << 8) : CF_TEXT;
    const bool hasValue = p && size > 4 && p[4] != 0;
    if (p && (hasValue || !block || code == DDETOPIC_REQUEST)) {
      HSZ itemHandle = DdeCreateStringHandleA(g_server, item ? item : "", kCodePage);
      answer = DdeCreateDataHandle(g_server, size > 4 ? p + 4 : nullptr, DWORD(size > 4 ? size - 4 : 0), 0, itemHandle,
                                   format, 0);
      if (itemHandle) DdeFreeStringHandle(g_server, itemHandle);
    } else if (rec) {
      // No value yet: the loop is told that the item changed and asks for it.
      HSZ itemHandle = DdeCreateStringHandleA(g_server, item ? item : rec->item, kCodePage);
      DdePostAdvise(g_server, rec->topicHandle, itemHandle);
      if (itemHandle) DdeFreeStringHandle(g_server, itemHandle);
    }
    if (p) GlobalUnlock(*data);
    if (flags & 0x2000) {
      GlobalFree(*data);
      *data = nullptr;
    }
    if (rec) rec->last = answer;
  } else if (rec) {
    answer = rec->last;
  }
  if (h) GlobalUnlock(block);
  return answer;
}

SRVAPI void DDESetConvHandle(HCONV conv, HGLOBAL block) {
  for (auto& p : g_convs)
    if (p.first == conv) {
      p.second = block;
      return;
    }
  g_convs.emplace_back(conv, block);
}

SRVAPI HGLOBAL DDEGetConvHandle(HCONV conv) {
  for (const auto& p : g_convs)
    if (p.first == conv) return p.second;
  return nullptr;
}

SRVAPI void DDEKillConvHandle(HCONV conv) {
  for (auto it = g_convs.begin(); it != g_convs.end(); ++it)
    if (it->first == conv) {
      if (it->second) DDEUnregisterAdvise(it->second, conv, nullptr);
      g_convs.erase(it);
      return;
    }
}

SRVAPI HSZ GetTopicOfConversation(HCONV conv, LPSTR text, int length) {
  HGLOBAL block = DDEGetConvHandle(conv);
  if (!block) return nullptr;
  auto* h = static_cast<AdviseHead*>(GlobalLock(block));
  HSZ item = nullptr;
  for (DWORD i = 0; h && i < h->count; ++i)
    if (RecordsOf(h)[i].conv == conv) {
      if (text && length > 0) std::snprintf(text, size_t(length), "%s", RecordsOf(h)[i].topic);
      item = RecordsOf(h)[i].itemHandle;
      break;
    }
  if (h) GlobalUnlock(block);
  return item;
}

SRVAPI HCONV GetTopicConv(HSZ) { return nullptr; }

namespace {
// The first record of the block that belongs to the conversation (any, for conversation 0) and
// answers `take`; false when there is none.
template <class F>
bool WithRecord(HGLOBAL block, HCONV conv, F take) {
  if (!block) return false;
  auto* h = static_cast<AdviseHead*>(GlobalLock(block));
  bool found = false;
  for (DWORD i = 0; h && i < h->count && !found; ++i)
    if (!conv || RecordsOf(h)[i].conv == conv) found = take(RecordsOf(h)[i]);
  if (h) GlobalUnlock(block);
  return found;
}
void CopyText(const char* from, LPSTR text, int length) {
  if (text && length > 0) std::snprintf(text, size_t(length), "%s", from ? from : "");
}
}  // namespace

SRVAPI HSZ DDEGetSessionAppAtom(HGLOBAL block, HCONV conv) {
  return WithRecord(block, conv, [](const AdviseRecord&) { return true; }) ? g_service : nullptr;
}

// The service name as this server registered it (the exchange layer keeps names as text).
SRVAPI BOOL DDEGetSessionAppName(HGLOBAL block, HCONV conv, LPSTR text, int length) {
  CopyText("", text, length);
  if (!g_server || !WithRecord(block, conv, [](const AdviseRecord&) { return true; })) return 0;
  CopyText(g_serviceName.c_str(), text, length);
  return 1;
}

// The topic of the conversation's first record.
SRVAPI BOOL DDEGetSessionTopicName(HGLOBAL block, HCONV conv, LPSTR text, int length) {
  CopyText("", text, length);
  return WithRecord(block, conv, [&](const AdviseRecord& r) {
    CopyText(r.topic, text, length);
    return true;
  });
}

BOOL DDEBlockHasTopic(HGLOBAL block, HSZ topic) {
  return WithRecord(block, nullptr, [&](const AdviseRecord& r) {
    return r.topicHandle && DdeCmpStringHandles(r.topicHandle, topic) == 0;
  });
}

// ---- properties -------------------------------------------------------------------------------

SRVAPI BOOL SetDDEProp(DWORD key, LPCSTR name, LPVOID value) {
  if (!name) return 0;
  PropEntry* e = nullptr;
  for (PropEntry& p : g_props)
    if (p.key == key) e = &p;
  if (!e) {
    g_props.push_back(PropEntry{key, {}});
    e = &g_props.back();
  }
  for (auto& n : e->names)
    if (strcasecmp(n.first.c_str(), name) == 0) {
      n.second = value;
      return 1;
    }
  if (int(e->names.size()) >= kMaxPropNames) return 0;
  e->names.emplace_back(std::string(name, strnlen(name, kPropNameLength - 1)), value);
  return 1;
}

SRVAPI LPVOID GetDDEProp(DWORD key, LPCSTR name) {
  if (!name) return nullptr;
  for (const PropEntry& p : g_props)
    if (p.key == key)
      for (const auto& n : p.names)
        if (strcasecmp(n.first.c_str(), name) == 0) return n.second;
  return nullptr;
}

// The name and its value go together; the values belong to the caller.
SRVAPI BOOL RemoveDDEProp(DWORD key, LPCSTR name) {
  if (!name) return 0;
  for (auto p = g_props.begin(); p != g_props.end(); ++p) {
    if (p->key != key) continue;
    for (auto n = p->names.begin(); n != p->names.end(); ++n)
      if (strcasecmp(n->first.c_str(), name) == 0) {
        p->names.erase(n);
        if (p->names.empty()) g_props.erase(p);
        return 1;
      }
    return 0;
  }
  return 0;
}

// ---- what the client asks of the server ---------------------------------------------------------

BOOL DDEServerRunning(void) { return g_server != 0; }
BOOL DDEIsOwnService(LPCSTR service) {
  return g_server && service && strcasecmp(service, g_serviceName.c_str()) == 0;
}
void DDELookAtTopic(LPCSTR topic) {
  if (!g_server || !topic) return;
  HSZ h = DdeCreateStringHandleA(g_server, topic, kCodePage);
  AcceptTopic(h, 0);
  if (h) DdeFreeStringHandle(g_server, h);
}
