// The desktop's add-ins: the interface object handed to each, the registry's add-in list, the
// libraries, objects and command interfaces in the application's add-in lists, and the add-ins'
// module menu entries run under the add-in guard.
#include "addins.h"

#include <cstdio>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/resload.h"
#include "deskproto/messages.h"
#include "autoserver.h"
#include "desktop.h"
#include "kelexec/kelexec.h"
#include "maker/dsgnsvc.h"
#include "regkeys.h"
#include "win32/module.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace deskrun {

namespace {

constexpr DWORD kMaxPath = 260;

// The interface object: a count that starts at 1 and an object that is never deleted. It gives
// no interface of its own, IUnknown included.
class DesktopInterface final : public IVandrel {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++count_); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(--count_); }
  HWND STDMETHODCALLTYPE GetDesktopWindow() override { return AppGetDesktop(); }
  HWND STDMETHODCALLTYPE GetMDIClient() override { return AppGetDesktopClient(); }
  LRESULT STDMETHODCALLTYPE SetMenu(void* owner, HMENU menu) override {
    struct {
      void* owner;
      HMENU menu;
    } record{owner, menu};
    return send(kMsgChangeMenu, 3, reinterpret_cast<LPARAM>(&record));
  }
  LRESULT STDMETHODCALLTYPE RestoreMenu() override { return send(kMsgChangeMenu, 0, 0); }
  LRESULT STDMETHODCALLTYPE RefreshMenu() override { return send(kMsgChangeMenu, 2 | kChangeMenuRedraw, 0); }
  LRESULT STDMETHODCALLTYPE RedrawMenu() override { return send(kMsgChangeMenu, 6 | kChangeMenuRedraw, 0); }
  void STDMETHODCALLTYPE SetStatusFormat(int panes, const int* widths) override {
    if (panes >= 0 && panes <= 255) send(WM_STATUSFORMAT, WPARAM(panes), reinterpret_cast<LPARAM>(widths));
  }
  void STDMETHODCALLTYPE SetStatusText(int pane, LPCSTR text) override {
    if (pane >= 0 && pane <= 255) send(WM_SETSTATUS, WPARAM(pane) << 8, reinterpret_cast<LPARAM>(text));
  }
  BOOL STDMETHODCALLTYPE ShowHelp(DWORD context) override {
    HWND desktop = AppGetDesktop();
    return desktop && PostMessageA(desktop, WM_DOHELP, WPARAM(context), 0);
  }
  LRESULT STDMETHODCALLTYPE DoCommand(UINT command) override { return send(WM_COMMAND, command & 0xFFFF, 0); }
  void STDMETHODCALLTYPE RaiseError(DWORD code, LPCSTR text) override {
    if (APInfo* app = AppGetInfo()) {
      if (text && *text)
        LogErrorStackString(app, code, 1, text);
      else
        LogErrorStack(app, code, 1);
    }
    throw kelexec::kelScriptFailure{};
  }
  HINSTANCE STDMETHODCALLTYPE GetResourceInstance() override { return GetResourceInst(); }
  // The desktop's automation object, asked for its custom interface: the caller owns the one
  // reference the query added. Null without an automation server.
  IUnknown* STDMETHODCALLTYPE GetAutomationObject() override {
    IUnknown* made = nullptr;
    if (FAILED(CoCreateInstance(deskrun::kAutomationClassId, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&made))) ||
        !made)
      return nullptr;
    void* custom = nullptr;
    if (FAILED(made->QueryInterface(deskrun::kAutomationInterfaceId, &custom))) custom = nullptr;
    made->Release();
    return static_cast<IUnknown*>(custom);
  }
  LONG count() const { return count_; }

 private:
  static LRESULT send(UINT message, WPARAM w, LPARAM l) {
    HWND desktop = AppGetDesktop();
    return desktop ? SendMessageA(desktop, message, w, l) : 0;
  }
  LONG count_ = 1;
};
DesktopInterface gInterface;

// The application's add-in lists (the auxiliary record's four words).
struct Lists {
  DSLibraryList* libraries = nullptr;
  DSObjectList* objects = nullptr;
  DSObjectList* commands = nullptr;
};
Lists lists() {
  AppExtInfo* ext = AppGetCPPInfo();
  if (!ext) return Lists{};
  return Lists{static_cast<DSLibraryList*>(ext->addinNames), static_cast<DSObjectList*>(ext->addins),
               static_cast<DSObjectList*>(ext->addinExtensions)};
}

// Keeps an add-in object and, when it gives one, its command interface.
void keep(IUnknown* object) {
  Lists l = lists();
  if (l.objects) l.objects->Add(object);
  void* commands = nullptr;
  if (object->QueryInterface(IID_IVandrelAddinCommands, &commands) == S_OK && commands && l.commands)
    l.commands->Add(commands);
}

VandrelRegisterAddinProc registerProc(HMODULE library) {
  return reinterpret_cast<VandrelRegisterAddinProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "VandrelRegisterAddin")));
}

// The add-in guard: what escapes an add-in's command or help is shown from the error stack.
template <typename Call>
void guarded(Call call) {
  try {
    call();
  } catch (const kelexec::kelScriptFailure&) {
    if (APInfo* app = AppGetInfo()) ShowErrorStack(app, 0);
  } catch (...) {
    if (APInfo* app = AppGetInfo()) {
      LogErrorStack(app, 33026, 1);
      ShowErrorStack(app, 0);
    }
  }
}

IVandrelAddinCommands* commandsOf(const MenuEntry& entry) {
  Lists l = lists();
  if (!entry.addIn || !l.commands) return nullptr;
  // Only an interface still in the list: the entry may outlive a reregistration.
  for (int i = 0; i < l.commands->GetCount(); ++i)
    if (l.commands->GetAt(i) == entry.addIn) return static_cast<IVandrelAddinCommands*>(entry.addIn);
  return nullptr;
}

}  // namespace

IVandrel* VandrelInterface() { return &gInterface; }
LONG VandrelInterfaceCount() { return gInterface.count(); }

void StartAddins() {
  AppExtInfo* ext = AppGetCPPInfo();
  if (!ext) return;
  if (!ext->addinNames) ext->addinNames = DSCreateLibraryList();
  if (!ext->addins) ext->addins = DSCreateObjectList();
  if (!ext->addinExtensions) ext->addinExtensions = DSCreateObjectList();
  Lists l = lists();
  DSRegisterAddinLists(l.libraries, l.objects, l.commands, &gInterface);
  LoadAddinsFromRegistry();
}

bool AddinsRegistered() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kProductKey) + "\\AddIns").c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  DWORD count = 0, size = sizeof count, type = 0;
  const bool some = RegQueryValueExA(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_DWORD && count > 0;
  RegCloseKey(key);
  return some;
}

int LoadAddinsFromRegistry() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kProductKey) + "\\AddIns").c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return 0;
  DWORD count = 0, size = sizeof count, type = 0;
  int loaded = 0;
  if (RegQueryValueExA(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) == ERROR_SUCCESS &&
      type == REG_DWORD) {
    for (DWORD i = 1; i <= count; ++i) {
      char path[kMaxPath + 1] = {};
      DWORD length = kMaxPath;
      if (RegQueryValueExA(key, std::to_string(i).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(path), &length) !=
              ERROR_SUCCESS ||
          type != REG_SZ)
        continue;
      if (LoadAddin(path) == 0) ++loaded;
    }
  }
  RegCloseKey(key);
  return loaded;
}

int LoadAddin(const std::string& path) {
  Lists l = lists();
  if (l.libraries && l.libraries->FindByName(path.c_str()) >= 0) return 1;
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) return 2;
  VandrelRegisterAddinProc proc = registerProc(library);
  if (!proc) {
    FreeLibrary(library);
    return 3;
  }
  IUnknown* object = proc(&gInterface);
  if (!object) {
    FreeLibrary(library);
    return 4;
  }
  // The object is kept even when the list refuses the library, which is then freed.
  if (!l.libraries || l.libraries->Add(path.c_str(), library) < 0) FreeLibrary(library);
  keep(object);
  return 0;
}

void ReleaseAddins(bool final) {
  AppExtInfo* ext = AppGetCPPInfo();
  Lists l = lists();
  for (DSObjectList* list : {l.commands, l.objects}) {
    if (!list) continue;
    for (int i = list->GetCount() - 1; i >= 0; --i)
      if (auto* o = static_cast<IUnknown*>(list->GetAt(i))) o->Release();
    if (final) {
      list->Release();
    } else {
      list->RemoveAll();
    }
  }
  if (final && ext) ext->addins = ext->addinExtensions = nullptr;
}

void UnloadAddins() {
  ReleaseAddins(true);
  AppExtInfo* ext = AppGetCPPInfo();
  if (!ext) return;
  delete static_cast<DSStringList*>(ext->addinManagerList);
  ext->addinManagerList = nullptr;
  for (void** word : {&ext->addinNames, &ext->addinSettings}) {
    auto* list = static_cast<DSLibraryList*>(*word);
    if (!list) continue;
    for (int i = list->GetCount() - 1; i >= 0; --i)
      if (HMODULE library = list->GetHandleAt(i)) FreeLibrary(library);
    list->Release();
    *word = nullptr;
  }
}

void ReregisterAddins() {
  ReleaseAddins(false);
  Lists l = lists();
  if (!l.libraries) return;
  for (int i = l.libraries->GetCount() - 1; i >= 0; --i) {
    VandrelRegisterAddinProc proc = registerProc(l.libraries->GetHandleAt(i));
    if (IUnknown* object = proc ? proc(&gInterface) : nullptr) keep(object);
  }
}

int AddinLibraryCount() {
  Lists l = lists();
  return l.libraries ? l.libraries->GetCount() : 0;
}
int AddinObjectCount() {
  Lists l = lists();
  return l.objects ? l.objects->GetCount() : 0;
}
int AddinCommandCount() {
  Lists l = lists();
  return l.commands ? l.commands->GetCount() : 0;
}

void AppendAddinMenus(MenuEntry& tree, int menuKind) {
  Lists l = lists();
  if (!l.commands) return;
  for (int c = 0; c < l.commands->GetCount(); ++c) {
    auto* commands = static_cast<IVandrelAddinCommands*>(l.commands->GetAt(c));
    if (!commands) continue;
    guarded([&] {
      const int items = commands->GetItemCount();
      for (int i = 0; i < items; ++i) {
        commands->PrepareItem(i);
        if (!(commands->ItemBelongsTo(i, menuKind) & 0xFF)) continue;
        HMENU menu = commands->GetItemMenu(i);
        if (!menu) continue;
        MenuEntry copy;
        CopyMenuToTree(menu, copy, nullptr, nullptr, commands);
        AppendTree(tree, std::move(copy));
      }
    });
  }
}

bool RunAddinCommand(const MenuEntry& entry) {
  IVandrelAddinCommands* commands = commandsOf(entry);
  if (!commands) return false;
  guarded([&] { commands->RunCommand(WORD(entry.ownId)); });
  return true;
}
bool RunAddinHelp(const MenuEntry& entry) {
  IVandrelAddinCommands* commands = commandsOf(entry);
  if (!commands) return false;
  guarded([&] { commands->CommandHelp(WORD(entry.ownId)); });
  return true;
}

}  // namespace deskrun
