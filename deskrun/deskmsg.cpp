// The private desktop messages: the message names, the desktop-information items, and the
// answers of the messages that the desktop handles itself.
#include "deskrun/deskmsg.h"
#include "desktop.h"
#include "instance.h"
#include "deskrun/watcher.h"
#include "autoserver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/pathutil.h"
#include "coresvc/strutil.h"
#include "directories.h"
#include "tableview.h"
#include "win32/user.h"
#include "deskproto/messages.h"
#include "maker/tlvui90.h"

namespace deskrun {

namespace {

struct MessageName {
  UINT number;
  const char* name;
};
const MessageName kMessages[] = {
#include "deskrun_messages.inc"
};

// Numbers of the messages answered here (the names are the table's).
enum : UINT {
  kDoDefault = WM_DODEFAULT,
  kItemSel = WM_ITEMSEL,
  kSetStatus = WM_SETSTATUS,
  kGetDeskInfo = WM_GETDESKINFO,
  kGetDeskInfoLen = WM_GETDESKINFOLEN,
  kSetDeskInfo = WM_SETDESKINFO,
  kSetProp = WM_SETPROP,
  kGetProp = WM_GETPROP,
  kGetPropLen = WM_GETPROPLEN,
  kEnumProjCat = WM_ENUMPROJCAT,
  kAddProjItem = WM_ADDPROJITEM,
  kDelProjItem = WM_DELPROJITEM,
  kFindProjItem = WM_FINDPROJITEM,
  kRenProjItem = WM_RENPROJITEM,
  kSetProjVal = WM_SETPROJVAL,
  kGetProjVal = WM_GETPROJVAL,
  kStatusFormat = WM_STATUSFORMAT,
  kEnumProjVal = WM_ENUMPROJVAL,
  kChildNotify = WM_CHILDNOTIFY,
  kGetChildList = WM_GETCHILDLIST,
  kGetRealMenuId = WM_GETREALMENUID,
  kGetFakeMenuId = WM_GETFAKEMENUID,
  kSetStatus2 = WM_SETSTATUS2,
  kGetProjVal2 = WM_GETPROJVAL2,
  kDestroyLater = WM_DESTROYLATER,
  kIdentify = WM_IDENTIFY,
  kGetMdiClient = WM_GETMDICLIENT,
  kDeskSettingChange = WM_DESKSETTINGCHANGE,
  kCreateObj = WM_CREATEOBJ,
  kReserved1 = WM_RESERVED1,
  kReserved2 = WM_RESERVED2,
  kReserved3 = WM_RESERVED3,
  kReserved4 = WM_RESERVED4,
};

struct SettingEntryRecord {
  LPCSTR section;
  LPSTR key;
  LPSTR value;
};
struct RenameRecord {
  LPCSTR oldName;
  LPCSTR newName;
};

LPSTR copyOut(const std::string& text) {
  auto* out = static_cast<char*>(fastmalloc(static_cast<DWORD>(text.size() + 1)));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

bool isTextItem(int item) { return item == DESKINFO_PRIVDIR || item == DESKINFO_WORKDIR; }

std::string itemText(const DesktopRecord& d, int item) {
  if (item == DESKINFO_PRIVDIR && d.options) return d.options->privateDirectory;
  if (item == DESKINFO_WORKDIR && d.options) return d.options->workingDirectory;
  return d.deskInfo[static_cast<size_t>(item)];
}

// A pane slot of the application record: the text (128 bytes), the pane's width, a further
// word and the length of the text as it was given.
constexpr size_t kSlotText = 128, kSlotWidth = 128, kSlotLength = 136, kSlotSize = 140;
// The bars' update after a status text: the items' texts only (TBU_TEXTS) and the panes'.
constexpr UINT kStatusTexts = 10;

void putWord(char* slot, size_t offset, LONG value) { std::memcpy(slot + offset, &value, sizeof value); }

LRESULT statusFormat(DesktopRecord& d, WPARAM count, const LONG* widths) {
  LONG n = static_cast<LONG>(count);
  if (n < 0 || n > 255 || (n > 0 && !widths)) return 0;
  std::vector<LONG> panes(widths, widths + n);
  LONG sum = 0;
  for (LONG w : panes) sum += w;
  if (sum < d.paneTotal)
    for (LONG& w : panes) w += (d.paneTotal - sum) / (n + 1);
  // New empty slots in the application record; when they cannot be made the old ones stay.
  APInfo* app = d.app;
  if (app) {
    auto* slots = static_cast<char(*)[kSlotSize]>(fastmalloc(static_cast<DWORD>(kSlotSize * (n + 1))));
    if (!slots) return 0;
    std::memset(slots, 0, kSlotSize * (n + 1));
    for (LONG k = 0; k < n; k++) putWord(slots[k + 1], kSlotWidth, panes[static_cast<size_t>(k)]);
    fastfree(app->statusSlots);
    app->statusSlots = slots;
    app->statusSlotCount = n + 1;
  }
  d.paneWidths = panes;
  d.paneTexts.assign(static_cast<size_t>(n + 1), std::string());
  return 0;
}

// WM_SETSTATUS: the pane's text, cut to 127 characters, in its slot; an unchanged text is not
// stored again.
void setStatus(DesktopRecord& d, size_t pane, const char* given) {
  if (d.paneTexts.empty()) d.paneTexts.resize(1);
  std::string text = given ? std::string(given).substr(0, kSlotText - 1) : std::string();
  APInfo* app = d.app;
  if (app && app->statusSlots) {
    if (pane >= static_cast<size_t>(app->statusSlotCount)) return;
    char* slot = app->statusSlots[pane];
    if (std::strncmp(slot, text.c_str(), kSlotText) == 0) return;
    std::memset(slot, 0, kSlotText);
    std::memcpy(slot, text.c_str(), text.size());
    putWord(slot, kSlotLength, given ? static_cast<LONG>(std::strlen(given)) : 0);
  }
  if (pane < d.paneTexts.size()) d.paneTexts[pane] = text;
  if (d.statusWindow) InvalidateRect(d.statusWindow, nullptr, FALSE);
  // The panes take the new text at once: the idle update that would copy it comes only after a
  // message that restarts idle processing, and a text said from a timer tick waits otherwise
  // for the next key or pointer move.
  WTolvoToolBar::ForceUpdate(kStatusTexts, nullptr);
  if (const DesktopWatcher* watcher = Watcher(); watcher && watcher->statusShown)
    watcher->statusShown(pane, text.c_str());
}

// The id that an entry's owner gave, searched in the tree the number belongs to.
LRESULT realMenuId(DesktopRecord& d, UINT id) {
  MenuEntry* tree;
  if (id < 23000)
    tree = &d.objectMenu.tree;
  else if (id < 23400)
    tree = &d.slotTrees[ModuleSlotOfCommand(id)];
  else if (id < 26000)
    tree = &d.slotTrees[kModuleSlotCount - 1];
  else
    tree = &d.desktopMenu;
  MenuEntry* e = FindByNumber(*tree, static_cast<LONG>(id), nullptr);
  return e ? e->ownId : id;
}

LRESULT fakeMenuId(DesktopRecord& d, UINT id) {
  if (MenuEntry* e = FindByOwnId(d.objectMenu.tree, id)) return e->number;
  for (MenuEntry& tree : d.slotTrees)
    if (MenuEntry* e = FindByOwnId(tree, id)) return e->number;
  return id;
}

}  // namespace

const char* PrivateMessageName(UINT message) {
  for (const MessageName& m : kMessages)
    if (m.number == message) return m.name;
  return nullptr;
}

size_t PrivateMessageCount() { return sizeof kMessages / sizeof kMessages[0]; }

void StorePrivateDirectory(DesktopRecord& d, const std::string& directory) {
  if (!d.options) return;
  if (!d.options->privateDirectory.empty()) {
    EngineFileRemover remover;
    ClearPrivateTables(d.options->privateDirectory, remover);
  }
  d.options->privateDirectory = directory;
  if (d.session) VNMsetPrivateAlias(d.session, directory.c_str());
  std::string withSlash = directory.empty() || directory.back() == '\\' ? directory : directory + "\\";
  UniquePath(withSlash.c_str());
}

bool RefusedFromOtherProcess(UINT message, WPARAM w, LPARAM l) {
  // The system's messages are the platform's to carry (it copies what they point to, or refuses
  // them); registered messages are the programs' own agreements.
  if (message < WM_USER || message >= 0xC000) return false;
  if (vrplat::MessageSenderProcess() == GetCurrentProcessId()) return false;
  switch (message) {
    case kIdentify:
    case kGetDeskInfoLen:
    case kGetPropLen:
    case kGetRealMenuId:
    case kGetFakeMenuId: return false;
    case kDoDefault: return !((w == 0 && l == kHandOverMarker) || (w != 0 && l == kHandOverVerbMarker));
  }
  return true;
}

bool HandlePrivateMessage(DesktopRecord& d, UINT message, WPARAM w, LPARAM l, LRESULT* result) {
  *result = 0;
  DesktopProject* project = d.project.get();
  switch (message) {
    case kIdentify: *result = kIdentifyAnswer; return true;
    case kDoDefault: {
      if (!d.modules) return true;  // before the deferred start: nothing
      std::string files;
      if ((w == 0 && l == kHandOverMarker) || (w != 0 && l == kHandOverVerbMarker)) {
        if (!ReadHandedOverName(files)) return true;
        // A document handed over by a later start opens after that start has its answer: a
        // script's box or a form's dialog would otherwise hold the start until it is closed.
        if (w == 0) {
          if (files.find_first_not_of(" \t") == std::string::npos) return true;
          d.handedOver.push_back(files);
          PostMessageA(d.window, kMsgOpenHandedOver, 0, 0);
          *result = 1;
          return true;
        }
      } else if (l) {
        files = reinterpret_cast<const char*>(l);
      }
      size_t start = files.find_first_not_of(" \t");
      if (start == std::string::npos) return true;
      // A verb (handed over, or named with the documents at start-up): that method of the
      // automation server, its code as the answer.
      if (w != 0) {
        *result = CallAutomationVerb(static_cast<DISPID>(w), files.substr(start));
        return true;
      }
      *result = OpenByName(d, files);
      return true;
    }
    case kGetDeskInfo:
    case kGetDeskInfoLen: {
      int item = static_cast<int>(w);
      if (item < 0 || item >= DESKINFO_ITEMS) return true;
      std::string value = itemText(d, item);
      if (message == kGetDeskInfo && l)
        std::memcpy(reinterpret_cast<void*>(l), value.c_str(), value.size() + isTextItem(item));
      *result = static_cast<LRESULT>(value.size());
      return true;
    }
    case kSetDeskInfo: {
      int item = static_cast<int>(w);
      const auto* v = reinterpret_cast<const DeskInfoText*>(l);
      if (item < 0 || item >= DESKINFO_ITEMS || !v || v->length < 0) return true;
      std::string bytes = v->text ? std::string(v->text, static_cast<size_t>(v->length)) : std::string();
      if (isTextItem(item)) bytes = bytes.c_str();  // up to its terminator
      if (item == DESKINFO_PRIVDIR)
        StorePrivateDirectory(d, bytes);
      else if (item == DESKINFO_WORKDIR && d.options)
        d.options->workingDirectory = bytes;  // only stored
      else
        d.deskInfo[static_cast<size_t>(item)] = bytes;
      *result = v->length;
      return true;
    }
    case kGetProp:
      if (w == DESKPROP_WORKDIR && l && d.options)
        std::memcpy(reinterpret_cast<char*>(l), d.options->workingDirectory.c_str(),
                    d.options->workingDirectory.size() + 1);
      return true;
    case kGetPropLen:
      *result = (w == DESKPROP_WORKDIR && d.options) ? static_cast<LRESULT>(d.options->workingDirectory.size()) : 0;
      return true;
    case kSetProjVal: {
      const auto* writes = reinterpret_cast<const ProjVal*>(l);
      if (!project || !writes) return true;
      for (WPARAM i = 0; i < w; i++)
        if (!project->settings().Put(writes[i].section, writes[i].key, writes[i].value, writes[i].stringFlag)) break;
      return true;
    }
    case kGetProjVal:
    case kGetProjVal2: {
      auto* read = reinterpret_cast<ProjVal*>(l);
      if (!project || !read || !read->section) return true;
      if (!read->key) {
        *result = project->settings().SectionExists(read->section);
        return true;
      }
      if (message == kGetProjVal2) {
        *result = project->settings().GetInto(read->section, read->key, read->value, w);
        return true;
      }
      std::optional<std::string> v = project->settings().Get(read->section, read->key);
      if (v) {
        read->value = copyOut(*v);
        *result = read->value != nullptr;
      }
      return true;
    }
    case kEnumProjVal: {
      auto* entry = reinterpret_cast<SettingEntryRecord*>(l);
      std::string key, value;
      if (!project || !entry || !project->settings().KeyAt(entry->section, static_cast<int>(w), key, value))
        return true;
      entry->key = copyOut(key);
      entry->value = copyOut(value);
      *result = 1;
      return true;
    }
    case kEnumProjCat:
      if (project) *result = reinterpret_cast<LRESULT>(project->Enumerate(reinterpret_cast<CatalogIterator*>(l)));
      return true;
    case kAddProjItem: {
      const auto* items = reinterpret_cast<const ProjCatItem*>(l);
      LRESULT added = 0;
      if (project && items)
        for (WPARAM i = 0; i < w && project->AddItem(items[i]); i++) added++;
      *result = added;
      return true;
    }
    case kDelProjItem:
      if (!project || !l) return true;
      if (w == 1) project->Broadcast(message, 0, l);
      *result = project->RemoveItem(reinterpret_cast<const char*>(l));
      return true;
    case kFindProjItem:
      if (project && l) *result = reinterpret_cast<LRESULT>(project->FindItem(reinterpret_cast<const char*>(l)));
      return true;
    case kRenProjItem: {
      const auto* r = reinterpret_cast<const RenameRecord*>(l);
      if (!project || !r) return true;
      if (w == 1) project->Broadcast(message, 0, l);
      project->RenameItem(r->oldName, r->newName);
      return true;
    }
    case kChildNotify:
      if (!project) return true;
      if (w == 1 || w == 24) project->AddWindow(reinterpret_cast<HWND>(l));
      if (w == 16) project->RemoveWindow(reinterpret_cast<HWND>(l));
      return true;
    case kGetChildList:
      if (project && l) {
        *reinterpret_cast<const HWND**>(l) = project->windows().data();
        *result = static_cast<LRESULT>(project->windows().size());
      }
      return true;
    case kStatusFormat: *result = statusFormat(d, w, reinterpret_cast<const LONG*>(l)); return true;
    case kSetStatus:
    case kSetStatus2:
      // Not built: the embedded OLE server that could take the text first (WM_SETSTATUS).
      setStatus(d, (w >> 8) & 0xFF, reinterpret_cast<const char*>(l));
      return true;
    case kGetRealMenuId: *result = realMenuId(d, static_cast<UINT>(w)); return true;
    case kGetFakeMenuId: *result = fakeMenuId(d, static_cast<UINT>(w)); return true;
    case kItemSel:
      if (d.modules && l)
        ShowObjectMenu(d.window, d.objectMenu, reinterpret_cast<HWND>(w), *reinterpret_cast<const ProjCatItem*>(l),
                       *d.modules);
      return true;
    case kDestroyLater:
      if (w) DestroyWindow(reinterpret_cast<HWND>(w));
      return true;
    case kGetMdiClient: *result = reinterpret_cast<LRESULT>(d.mdiClient); return true;
    case kDeskSettingChange:
      if (project) project->Broadcast(message, w, l);
      return true;
    case kCreateObj:
    case kReserved1:
    case kReserved2:
    case kReserved3:
    case kReserved4: return true;
  }
  return false;
}

}  // namespace deskrun
