// The design-services library: the drop-target object, the key handlers of design
// windows, and the shared list objects.
#include "maker/dsgnsvc.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "win32/module.h"

namespace {

// The names of one drop, each cut to the 260 characters a path may have.
constexpr size_t kMaxDropName = 260;

// One window's handler. The data pointer goes back to proc untouched, so whoever registers it
// keeps it valid until the window is unregistered.
struct KeyHandler {
  DSKeyProc proc;
  void* data;
};
// The map is allocated once and not deleted, so no destructor at exit takes it away while a late
// unregister may still come.
std::map<HWND, KeyHandler>& KeyHandlers() {
  static auto* handlers = new std::map<HWND, KeyHandler>;
  return *handlers;
}

// Borrowed pointers: the lists belong to whoever created them, and their Release methods clear the
// matching member here.
DSAddinLists gAddinLists{};

}  // namespace

// Both are defined in dsdroptarget.cpp; a change of signature has to be made there as well.
bool DSRegisterDropTarget(DSDesignServices* services, HWND window);
void DSRevokeDropTarget(HWND window);

// ---------------------------------------------------------------------------------------
DSDesignServices* DSCreateDesignServices() { return new (std::nothrow) DSDesignServices; }

DSDesignServices::~DSDesignServices() = default;

// The flag set here is asked for by AttachDefaults alone; attaching a window and dropping files
// work without it.
BOOL DSDesignServices::Init() {
  m_bInit = TRUE;
  return TRUE;
}

BOOL DSDesignServices::AttachDefaults() {
  if (!m_bInit) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  m_bDefaults = TRUE;
  return TRUE;
}

// Each call replaces the whole set. The procs are read when a drop arrives, so this may come
// before or after AttachWindow. Without a hit test DropFiles asks the system for the window under
// the point; without a drop proc it refuses every drop.
BOOL DSDesignServices::RegisterClient(void* clientData, DSHitTestProc hitTest, DSOwnWindowProc ownWindow,
                                      DSDropProc drop) {
  m_pClient = clientData;
  m_pfnHitTest = hitTest;
  m_pfnOwn = ownWindow;
  m_pfnDrop = drop;
  return TRUE;
}

BOOL DSDesignServices::AttachWindow(HWND window) {
  // One window at a time: a second attach fails, even for the same window, until DetachWindow. An
  // attached window decides the error code, whatever the new handle is.
  if (!IsWindow(window) || m_hWnd) {
    SetLastError(m_hWnd ? ERROR_ALREADY_EXISTS : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  m_hWnd = window;
  DSRegisterDropTarget(this, window);  // a drag drops file-drop lists on the window
  return TRUE;
}

BOOL DSDesignServices::DetachWindow() {
  if (!m_hWnd) return FALSE;
  // A window that is already destroyed has no registration left to revoke by its handle; the
  // member is cleared either way, so another window can be attached.
  if (IsWindow(m_hWnd)) DSRevokeDropTarget(m_hWnd);
  m_hWnd = nullptr;
  return TRUE;
}

BOOL DSDesignServices::DropFiles(POINT screen, const char* const* names, int count) {
  if (!m_hWnd || !m_pfnDrop || !names || count <= 0) return FALSE;
  BOOL own = FALSE;
  HWND under = m_pfnHitTest ? m_pfnHitTest(m_pClient, screen, &own) : WindowFromPoint(screen);
  // The drop counts when the point hits the attached window itself, when the hit test set own, or
  // when the client's own-window proc claims the window found. A child of the attached window is
  // therefore refused unless one of the two procs accepts it.
  if (under != m_hWnd && !own && !(m_pfnOwn && under && m_pfnOwn(m_pClient, under))) return FALSE;
  std::vector<std::string> cut;
  cut.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // A null name becomes an empty one rather than being left out, so positions and count still
    // match the caller's.
    const char* name = names[i] ? names[i] : "";
    cut.emplace_back(name, strnlen(name, kMaxDropName));
  }
  // The pointers are gathered only once cut is complete. They lead into its strings and die with
  // this call, so the drop proc must copy the names it wants to keep.
  std::vector<const char*> pointers;
  for (const std::string& name : cut) pointers.push_back(name.c_str());
  m_pfnDrop(m_pClient, pointers.data(), count);
  return TRUE;
}

void DSDesignServices::Release() {
  // The destructor does not detach, and the drop target holds a bare pointer to this object, so
  // the registration has to be revoked before the delete.
  DetachWindow();
  delete this;
}

// ---------------------------------------------------------------------------------------
BOOL DSRegisterKeyHandler(HWND window, DSKeyProc proc, void* data) {
  if (!IsWindow(window) || !proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A window has one handler; registering it again replaces proc and data.
  KeyHandlers()[window] = {proc, data};
  return TRUE;
}

BOOL DSUnregisterKeyHandler(HWND window) { return KeyHandlers().erase(window) ? TRUE : FALSE; }

BOOL DSTranslateKey(MSG* msg, HWND target) {
  if (!msg) return FALSE;
  // The design window that has the key's window or the target among its own.
  for (auto it = KeyHandlers().begin(); it != KeyHandlers().end();) {
    if (!IsWindow(it->first)) {
      // Windows destroyed without unregistering are dropped in passing; erase gives the next valid
      // iterator.
      it = KeyHandlers().erase(it);
      continue;
    }
    HWND window = it->first;
    bool mine = msg->hwnd == window || IsChild(window, msg->hwnd) || (target && target == window);
    // The first match in handle order answers alone: when its proc returns FALSE, no other handler
    // is tried. The iterator is not used after the call, so the proc may unregister its own
    // window.
    if (mine) return it->second.proc(it->second.data, msg) ? TRUE : FALSE;
    ++it;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------------------
struct DSLibraryList::Entry {
  std::string name;
  // Stored and handed back only; deleting the list does not unload the module.
  HMODULE module;
};
using LibraryEntries = std::vector<DSLibraryList::Entry>;
static LibraryEntries& Libs(void* p) { return *static_cast<LibraryEntries*>(p); }

DSLibraryList* DSCreateLibraryList() {
  auto* list = new (std::nothrow) DSLibraryList;
  if (!list) return nullptr;
  list->m_entries = new (std::nothrow) LibraryEntries;
  // The destructor can run on this half-made list because deleting a null pointer does nothing.
  if (!list->m_entries) {
    delete list;
    return nullptr;
  }
  return list;
}
DSLibraryList::~DSLibraryList() { delete static_cast<LibraryEntries*>(m_entries); }
int DSLibraryList::FindByName(LPCSTR name) {
  if (!name) return -1;
  LibraryEntries& e = Libs(m_entries);
  for (size_t i = 0; i < e.size(); ++i)
    if (e[i].name == name) return static_cast<int>(i);
  return -1;
}
// Returns the new index, so the third library gets 2; a null name or one already listed gives -1.
// Names compare exactly, including case.
int DSLibraryList::Add(LPCSTR name, HMODULE module) {
  if (!name || FindByName(name) >= 0) return -1;
  Libs(m_entries).push_back({name, module});
  return static_cast<int>(Libs(m_entries).size()) - 1;
}
int DSLibraryList::GetCount() { return static_cast<int>(Libs(m_entries).size()); }
HMODULE DSLibraryList::GetHandleAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return Libs(m_entries)[static_cast<size_t>(index)].module;
}
LPCSTR DSLibraryList::GetNameAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  // The text lies inside the entry, and a later Add may move it.
  return Libs(m_entries)[static_cast<size_t>(index)].name.c_str();
}
void DSLibraryList::Release() {
  if (gAddinLists.libraries == this) gAddinLists.libraries = nullptr;
  delete this;
}

using ObjectItems = std::vector<void*>;
static ObjectItems& Objs(void* p) { return *static_cast<ObjectItems*>(p); }
DSObjectList* DSCreateObjectList() {
  auto* list = new (std::nothrow) DSObjectList;
  if (!list) return nullptr;
  list->m_items = new (std::nothrow) ObjectItems;
  if (!list->m_items) {
    delete list;
    return nullptr;
  }
  return list;
}
DSObjectList::~DSObjectList() { delete static_cast<ObjectItems*>(m_items); }
int DSObjectList::Add(void* object) {
  Objs(m_items).push_back(object);
  return static_cast<int>(Objs(m_items).size()) - 1;
}
int DSObjectList::GetCount() { return static_cast<int>(Objs(m_items).size()); }
void* DSObjectList::GetAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return Objs(m_items)[static_cast<size_t>(index)];
}
void DSObjectList::RemoveAll() { Objs(m_items).clear(); }
void DSObjectList::Release() {
  // One list may be registered in both roles, so both members are checked.
  if (gAddinLists.objects == this) gAddinLists.objects = nullptr;
  if (gAddinLists.commands == this) gAddinLists.commands = nullptr;
  delete this;
}

BOOL DSRegisterAddinLists(DSLibraryList* libraries, DSObjectList* objects, DSObjectList* commands,
                          void* applicationInterface) {
  if (!libraries || !objects || !commands) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gAddinLists = {libraries, objects, commands, applicationInterface};
  return TRUE;
}
// The address stays the same and shows later changes; its members are null before registration and
// after a list's release.
const DSAddinLists* DSGetAddinLists() { return &gAddinLists; }

// ---------------------------------------------------------------------------------------
using TextItems = std::vector<std::pair<std::string, LPCSTR>>;  // a copy, or the caller's text
static TextItems& Texts(void* p) { return *static_cast<TextItems*>(p); }
DSStringList::DSStringList() : m_items(new TextItems) {}
DSStringList::~DSStringList() { delete static_cast<TextItems*>(m_items); }
int DSStringList::Add(LPCSTR text) {
  if (!text) return -1;
  // An owned text is copied; otherwise only the pointer is kept and the caller's text must outlive
  // the entry. Duplicates are accepted, which is why the add-in dialog calls Find first.
  if (m_bOwns)
    Texts(m_items).push_back({text, nullptr});
  else
    Texts(m_items).push_back({std::string(), text});
  return static_cast<int>(Texts(m_items).size()) - 1;
}
int DSStringList::GetCount() { return static_cast<int>(Texts(m_items).size()); }
LPCSTR DSStringList::GetAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  auto& item = Texts(m_items)[static_cast<size_t>(index)];
  return item.second ? item.second : item.first.c_str();
}
BOOL DSStringList::RemoveAt(int index) {
  if (index < 0 || index >= GetCount()) return FALSE;
  // Later entries move down by one: after removing 1 of 0 to 3, the old 2 is at 1.
  Texts(m_items).erase(Texts(m_items).begin() + index);
  return TRUE;
}
void DSStringList::RemoveAll() { Texts(m_items).clear(); }
int DSStringList::Find(LPCSTR text) {
  if (!text) return -1;
  for (int i = 0; i < GetCount(); ++i)
    if (std::strcmp(GetAt(i), text) == 0) return i;
  return -1;
}
// Affects later Adds only; GetAt tells copies from borrowed texts entry by entry, so a list may
// hold both.
void DSStringList::SetOwnsTexts(BOOL owns) { m_bOwns = owns ? TRUE : FALSE; }

// The library's functions by number, as the desktop binds them.
extern "C" __attribute__((visibility("default"))) const VrOrdinalEntry VrOrdinals_dsgnsvc[] = {
    {5, reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&DSRegisterAddinLists))},
    {16, reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&DSCreateLibraryList))},
    {17, reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&DSCreateObjectList))},
    {0, nullptr},
};
