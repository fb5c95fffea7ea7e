// Command targets, message maps and routing, command updates, menus and the window wrapper.
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "mfc/window.h"
#include "internal.h"

// Ties window and menu handles to C++ objects and turns window messages into handler calls.
// CreateEx leaves its object in VrCreatingWindow, and AfxWndProc binds it to the handle on the
// first message; later messages find it through the permanent map. WindowProc tries OnWndMsg and
// falls back to DefWindowProc, while commands and notifications pass through OnCommand or OnNotify
// into OnCmdMsg. CCmdUI uses that same route to learn whether a command is available. The binding
// ends at WM_NCDESTROY with Detach and then PostNcDestroy, after which the object may be gone.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNCREATE(CMenu, CObject)
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

// The framework's objects of windows and menus: permanent ones (made by the program) and
// temporary ones (made by FromHandle for handles the program never wrapped).
std::map<HWND, CWnd*>& PermanentWindows() {
  static std::map<HWND, CWnd*> map;
  return map;
}
std::map<HWND, CWnd*>& TemporaryWindows() {
  static std::map<HWND, CWnd*> map;
  return map;
}
std::map<HMENU, CMenu*>& PermanentMenus() {
  static std::map<HMENU, CMenu*> map;
  return map;
}
std::map<HMENU, CMenu*>& TemporaryMenus() {
  static std::map<HMENU, CMenu*> map;
  return map;
}

// The message being handled, for Default().
struct CurrentMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Kept per thread, and saved and restored by AfxWndProc around each message, so a handler that
// triggers a nested message still gets its own one back.
thread_local CurrentMessage tCurrent{};

// Procedures that the framework's procedure replaced, by class name (upper case): the
// default procedure of windows of those classes.
std::map<std::string, WNDPROC>& ClassSupers() {
  static std::map<std::string, WNDPROC> map;
  return map;
}

// Window class names ignore case, so the map's keys are folded. AdoptClass and SuperOf must use
// the same folding, or a stored procedure would not be found.
std::string UpperName(LPCSTR name) {
  std::string s = name ? name : "";
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Gives null for a class that was not adopted. Callers then use DefWindowProcA.
WNDPROC SuperOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  auto it = ClassSupers().find(UpperName(name));
  return it == ClassSupers().end() ? nullptr : it->second;
}

// Atoms and resource ids travel as pointers whose value fits in 16 bits, so 0xC001 is one and a
// real string address is not. Null counts as one too.
bool IsAtom(LPCSTR name) { return reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF; }

// A class of another module whose procedure is not the framework's: registered again under
// the same name, instance and attributes with the framework's procedure, the old procedure
// becoming the default one. False when that cannot be done (windows of the class exist).
bool AdoptClass(HINSTANCE instance, LPCSTR className) {
  if (IsAtom(className)) return false;
  WNDCLASSEXA info{};
  info.cbSize = sizeof info;
  if (!GetClassInfoExA(instance, className, &info)) return false;
  if (info.lpfnWndProc == AfxWndProc) return true;
  // The names are copied first because the strings that info refers to may vanish together with
  // the class when it is unregistered.
  std::string menuName;
  bool menuIsId = IsAtom(info.lpszMenuName);
  if (!menuIsId && info.lpszMenuName) menuName = info.lpszMenuName;
  std::string name = className;
  WNDPROC old = info.lpfnWndProc;
  HINSTANCE owner = info.hInstance;
  // The old registration has to go first, since one instance cannot register the same class name
  // twice. This call fails while a window of the class exists, and nothing has been changed by
  // then.
  if (!UnregisterClassA(className, owner)) return false;
  info.lpfnWndProc = AfxWndProc;
  info.lpszClassName = name.c_str();
  if (!menuIsId) info.lpszMenuName = info.lpszMenuName ? menuName.c_str() : nullptr;
  if (!RegisterClassExA(&info)) {
    // Put the class back as it was.
    info.lpfnWndProc = old;
    RegisterClassExA(&info);
    return false;
  }
  // Recorded only once the new registration holds. From here on SuperOf leads windows of this
  // class, even those without an object, to their former procedure.
  ClassSupers()[UpperName(className)] = old;
  return true;
}

}  // namespace

CWnd*& VrCreatingWindow() {
  // Per thread, because a window's first messages arrive on the thread that creates it.
  thread_local CWnd* creating = nullptr;
  return creating;
}

// ---------------------------------------------------------------------------------------
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The root of each chain: a lone terminator entry, whose thunk is null, and no base map, which
  // is what ends the search in FindEntry.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the most derived map first and then its bases, so a derived class's entry hides one in
// a base. Within a map the first match wins. The message and code must be equal, while the id may
// lie anywhere from nID to nLastID, both included.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->thunk; ++e) {
      if (e->nMessage == message && e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  UINT message = WM_COMMAND;
  UINT c = static_cast<UINT>(code);
  // Notifications come as (id, WM_NOTIFY code in the high word).
  if (code != static_cast<int>(CN_UPDATE_COMMAND_UI) && (c >> 16) == WM_NOTIFY) {
    message = WM_NOTIFY;
    // Sign extension restores the negative codes of the common controls. NM_CLICK is -2, so
    // OnNotify packs it as 0x004EFFFE; the high word 0x004E is WM_NOTIFY, and 0xFFFE widens back
    // to 0xFFFFFFFE, the value to compare with the map entry.
    c = static_cast<UINT>(static_cast<int>(static_cast<short>(c & 0xFFFF)));
  }
  const AFX_MSGMAP_ENTRY* entry = FindEntry(message, c, id);
  if (!entry) return FALSE;
  // With handlerInfo the call is only a question: it names the target that would handle the
  // command and does not run the handler.
  if (handlerInfo) {
    handlerInfo->pTarget = this;
    return TRUE;
  }
  VrMsgCall call{message, 0, 0, id, extra, 0};
  if (message == WM_NOTIFY && extra) {
    // extra: the notification's record and its result.
    auto* pair = static_cast<std::pair<NMHDR*, LRESULT*>*>(extra);
    call.lParam = reinterpret_cast<LPARAM>(pair->first);
    entry->thunk(this, call);
    // The result goes back through the pair because the return value only says whether a handler
    // was found.
    if (pair->second) *pair->second = call.result;
    return TRUE;
  }
  if (code == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
    CCmdUI* ui = static_cast<CCmdUI*>(extra);
    // Cleared before the call, so that a handler which sets it to TRUE counts as not having
    // handled the update, and the caller can go on looking.
    ui->m_bContinueRouting = FALSE;
    entry->thunk(this, call);
    return !ui->m_bContinueRouting;
  }
  entry->thunk(this, call);
  return TRUE;
}

// ---------------------------------------------------------------------------------------
void CCmdUI::Enable(BOOL on) {
  if (m_pMenu) {
    if (m_pSubMenu) return;  // a popup's own entry stays as it is
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther) {
    // A disabled window that keeps the focus would swallow the keyboard, so the parent is first
    // asked to move the focus to the next control.
    if (!on && GetFocus() == m_pOther->m_hWnd) {
      HWND parent = ::GetParent(m_pOther->m_hWnd);
      if (parent) SendMessageA(parent, 0x0028 /* WM_NEXTDLGCTL */, 0, FALSE);
    }
    m_pOther->EnableWindow(on);
  }
  // DoUpdate reads this flag to tell that a handler has already decided the state.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) {
  if (m_pMenu) {
    if (m_pSubMenu) return;
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther) {
    m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
  }
}

void CCmdUI::SetRadio(BOOL on) {
  if (m_pMenu) {
    if (m_pSubMenu) return;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    // The current type and state are read first so that only the radio and check bits change;
    // writing back a fresh record would clear the others, such as the grayed state.
    if (!GetMenuItemInfoA(m_pMenu->m_hMenu, m_nIndex, TRUE, &info)) return;
    if (on) {
      info.fType |= MFT_RADIOCHECK;
      info.fState |= MFS_CHECKED;
    } else {
      info.fType &= ~static_cast<UINT>(MFT_RADIOCHECK);
      info.fState &= ~static_cast<UINT>(MFS_CHECKED);
    }
    SetMenuItemInfoA(m_pMenu->m_hMenu, m_nIndex, TRUE, &info);
  } else {
    SetCheck(on ? 1 : 0);
  }
}

void CCmdUI::SetText(LPCSTR text) {
  if (m_pMenu) {
    if (m_pSubMenu) return;
    UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
    // Keeps state bits such as checked and grayed but drops the type bits. MF_STRING is zero, so a
    // leftover type bit would win over it. The high byte is dropped too, as it holds the item
    // count for a popup.
    state &= ~static_cast<UINT>(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_POPUP | 0xFF00);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, text);
  } else if (m_pOther) {
    m_pOther->SetWindowText(text);
  }
}

// Runs the update handler for m_nID. Without one, and if disableIfNoHandler is set, the item is
// enabled exactly when some target has a handler for the command itself. The result tells only
// whether an update handler took it.
BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
  if (!target) return FALSE;
  m_bEnableChanged = FALSE;
  BOOL handled = target->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
  if (!handled && disableIfNoHandler && !m_bEnableChanged) {
    // A non-null info makes OnCmdMsg look the command up without executing it.
    AFX_CMDHANDLERINFO info{nullptr};
    Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  return handled;
}

// ---------------------------------------------------------------------------------------
CMenu::~CMenu() { DestroyMenu(); }

// Prefers the program's own object, then an earlier temporary one, and only then makes a new one.
// Temporary wrappers belong to the map and die in DeleteTempMap, so callers must not delete them
// or keep the pointer for later.
CMenu* CMenu::FromHandle(HMENU menu) {
  if (!menu) return nullptr;
  auto it = PermanentMenus().find(menu);
  if (it != PermanentMenus().end()) return it->second;
  auto& temp = TemporaryMenus();
  auto t = temp.find(menu);
  if (t != temp.end()) return t->second;
  CMenu* wrapper = new CMenu;
  wrapper->m_hMenu = menu;
  temp[menu] = wrapper;
  return wrapper;
}

void CMenu::DeleteTempMap() {
  // The map is emptied before any wrapper is deleted, so nothing can look up a wrapper that is
  // already gone.
  auto temp = std::move(TemporaryMenus());
  TemporaryMenus().clear();
  for (auto& [handle, wrapper] : temp) {
    wrapper->m_hMenu = nullptr;  // the handle belongs to someone else
    delete wrapper;
  }
}

// Refuses a null handle, which is how a failed creation or load in the methods below becomes
// FALSE. It also refuses when this object already holds a menu; detach or destroy that one first.
BOOL CMenu::Attach(HMENU menu) {
  if (!menu || m_hMenu) return FALSE;
  m_hMenu = menu;
  PermanentMenus()[menu] = this;
  return TRUE;
}
HMENU CMenu::Detach() {
  HMENU menu = m_hMenu;
  if (menu) {
    // The entry is erased only if it is still this object's, so another object registered for the
    // same handle keeps its place.
    auto it = PermanentMenus().find(menu);
    if (it != PermanentMenus().end() && it->second == this) PermanentMenus().erase(it);
  }
  m_hMenu = nullptr;
  return menu;
}
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(UINT id) { return Attach(::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id))); }
BOOL CMenu::LoadMenu(LPCSTR name) { return Attach(::LoadMenuA(AfxGetResourceHandle(), name)); }
BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // Detaching first takes the handle out of the map before the system can give the same value to a
  // new menu.
  HMENU menu = Detach();
  return ::DestroyMenu(menu);
}
UINT CMenu::GetMenuItemCount() const {
  int n = ::GetMenuItemCount(m_hMenu);
  return n < 0 ? static_cast<UINT>(-1) : static_cast<UINT>(n);
}
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
UINT CMenu::GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
// Texts are cut to 1023 characters. The zeroed buffer makes text empty when the call fails.
int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
  char buffer[1024] = {};
  int n = ::GetMenuStringA(m_hMenu, id, buffer, sizeof buffer, flags);
  text = buffer;
  return n;
}
// Gives null for an item without a submenu; otherwise the wrapper may be a temporary one.
CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCSTR text) { return ::AppendMenuA(m_hMenu, flags, id, text); }
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  return ::InsertMenuA(m_hMenu, position, flags, id, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  return ::ModifyMenuA(m_hMenu, position, flags, id, text);
}
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
UINT CMenu::EnableMenuItem(UINT id, UINT enable) { return ::EnableMenuItem(m_hMenu, id, enable); }
UINT CMenu::CheckMenuItem(UINT id, UINT check) { return ::CheckMenuItem(m_hMenu, id, check); }
BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags) {
  return ::CheckMenuRadioItem(m_hMenu, first, last, item, flags);
}
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

// ---------------------------------------------------------------------------------------
LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(window);
  // First message of a window that CreateEx is making. The slot is cleared at once, since any
  // window created while this message is handled would otherwise be bound to the same object.
  if (!wnd && VrCreatingWindow()) {
    wnd = VrCreatingWindow();
    VrCreatingWindow() = nullptr;
    wnd->m_hWnd = window;
    PermanentWindows()[window] = wnd;
    // A procedure that is already set is kept; otherwise an adopted class supplies its former one
    // as the default.
    if (!wnd->m_pfnSuper) wnd->m_pfnSuper = SuperOf(window);
  }
  if (!wnd) {
    // A window of a framework or adopted class without an object still has to behave normally, so
    // its messages go straight to the default procedure.
    WNDPROC super = SuperOf(window);
    return super ? CallWindowProcA(super, window, message, wParam, lParam)
                 : DefWindowProcA(window, message, wParam, lParam);
  }
  CurrentMessage saved = tCurrent;
  tCurrent = {message, wParam, lParam};
  LRESULT result = 0;
  try {
    result = wnd->WindowProc(message, wParam, lParam);
  } catch (CException* e) {
    // A failed handler is reported, never let through the platform's dispatch.
    char text[512];
    if (!e->GetErrorMessage(text, sizeof text)) std::strcpy(text, "An unexpected error occurred.");
    OutputDebugStringA(text);
    e->Delete();
    // For WM_CREATE, -1 makes the system give up the creation, whereas 0 would let a half-built
    // window live on.
    result = message == WM_CREATE ? -1 : 0;
    // Without this the area would stay invalid and the system would send WM_PAINT again and again.
    if (message == WM_PAINT) ValidateRect(window, nullptr);
  } catch (const std::bad_alloc&) {
    OutputDebugStringA("Out of memory.");
    result = message == WM_CREATE ? -1 : 0;
    if (message == WM_PAINT) ValidateRect(window, nullptr);
  }
  tCurrent = saved;
  if (message == WM_NCDESTROY) {
    // The handler may have detached or deleted the object, so wnd is only compared here and is not
    // used until the map confirms it.
    CWnd* still = CWnd::FromHandlePermanent(window);
    if (still == wnd) {
      CWinApp* app = AfxGetApp();
      if (app && app->m_pMainWnd == wnd) {
        // The main window is gone: the program ends.
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
      }
      wnd->Detach();
      // Must be the last use of wnd, because a derived class may delete itself in it.
      wnd->PostNcDestroy();
    }
  }
  return result;
}

// The class name is built from the attributes, so equal attributes share one class. Style 8 with
// cursor 0x10003 and nothing else gives "VrAfx:8:10003:0:0". The longest possible name has 65
// characters and fits the key.
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::map<std::string, std::string> names;
  char key[128];
  std::snprintf(key, sizeof key, "VrAfx:%x:%llx:%llx:%llx", classStyle,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(cursor)),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(background)),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(icon)));
  auto it = names.find(key);
  if (it != names.end()) return it->second.c_str();
  WNDCLASSA wc{};
  wc.style = classStyle;
  wc.lpfnWndProc = AfxWndProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = key;
  WNDCLASSA existing{};
  // The class may already be registered although names does not list it; that counts as success. A
  // failed registration returns null and is not remembered, so a later call tries again.
  if (!GetClassInfoA(wc.hInstance, key, &existing) && !RegisterClassA(&wc)) return nullptr;
  auto placed = names.emplace(key, key).first;
  // The pointer stays valid for the life of the program: the map is static, its entries do not
  // move, and none is erased.
  return placed->second.c_str();
}

// ---------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;
CWnd::~CWnd() {
  if (m_hWnd && !m_temporary) {
    HWND window = m_hWnd;
    // The window is destroyed only if this object is its registered one, no other procedure lies
    // beneath and the framework's is still installed. Otherwise it is merely released. Because
    // Detach runs first, the messages of destruction do not reach a half-destroyed object.
    if (FromHandlePermanent(window) == this && m_pfnSuper == nullptr &&
        reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) == AfxWndProc) {
      // The object goes first: the window cannot outlive it.
      Detach();
      ::DestroyWindow(window);
    } else {
      Detach();
    }
  }
}

// Temporary wrappers do not count here; a window known only through FromHandle gives null.
CWnd* CWnd::FromHandlePermanent(HWND window) {
  auto it = PermanentWindows().find(window);
  return it == PermanentWindows().end() ? nullptr : it->second;
}

// Follows the same rule as the menu lookup: the result may be a temporary wrapper that lives only
// until DeleteTempMap, and it receives no messages.
CWnd* CWnd::FromHandle(HWND window) {
  if (!window) return nullptr;
  if (CWnd* p = FromHandlePermanent(window)) return p;
  auto& temp = TemporaryWindows();
  auto it = temp.find(window);
  if (it != temp.end()) return it->second;
  CWnd* wrapper = new CWnd;
  wrapper->m_hWnd = window;
  wrapper->m_temporary = true;
  temp[window] = wrapper;
  return wrapper;
}

void CWnd::DeleteTempMap() {
  auto temp = std::move(TemporaryWindows());
  TemporaryWindows().clear();
  for (auto& [handle, wrapper] : temp) {
    // With the handle cleared, the destructor leaves the window alone.
    wrapper->m_hWnd = nullptr;
    delete wrapper;
  }
}

// Allows one permanent object per window and one window per object; a second of either is refused.
BOOL CWnd::Attach(HWND window) {
  if (!window || m_hWnd || FromHandlePermanent(window)) return FALSE;
  m_hWnd = window;
  PermanentWindows()[window] = this;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window) {
    auto it = PermanentWindows().find(window);
    if (it != PermanentWindows().end() && it->second == this) PermanentWindows().erase(it);
  }
  m_hWnd = nullptr;
  return window;
}

// The object is registered before the procedure is switched, so the first message that arrives
// afterwards already finds it.
BOOL CWnd::SubclassWindow(HWND window) {
  if (!Attach(window)) return FALSE;
  WNDPROC old =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
  // Storing the framework's own procedure would make DefWindowProc call AfxWndProc again without
  // end.
  if (old != AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

// The procedure is put back while m_hWnd is still set, since Detach clears it.
HWND CWnd::UnsubclassWindow() {
  if (m_pfnSuper) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// Called with the creation data before the window exists. An override may change cs, and returning
// FALSE cancels the creation. Without a class name, a default one with an arrow cursor and no
// background brush is filled in.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) {
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW));
    if (!cs.lpszClass) return FALSE;
  }
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
  if (m_hWnd) return FALSE;
  CREATESTRUCT cs{};
  cs.dwExStyle = exStyle;
  cs.lpszClass = className;
  cs.lpszName = windowName;
  cs.style = static_cast<LONG>(style);
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.hwndParent = parent;
  cs.hMenu = idOrMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = param;
  if (!PreCreateWindow(cs)) {
    // Cleanup runs here too, so an object that deletes itself there is already gone when CreateEx
    // returns FALSE; the caller must not use it then.
    PostNcDestroy();
    return FALSE;
  }
  // A class with another procedure takes the framework's, so that this object sees the
  // window's messages from the first one on.
  bool adopted = AdoptClass(cs.hInstance, cs.lpszClass);
  CWnd* previous = VrCreatingWindow();
  // CreateWindowExA sends the first messages before it returns, so the object has to be in place
  // by now. The previous value is put back afterwards because creations can nest.
  VrCreatingWindow() = this;
  HWND window = CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // Whether the window met this object: then a failed creation has already destroyed the
  // window and run PostNcDestroy (a frame has deleted itself), so nothing here may touch it.
  bool met = VrCreatingWindow() != this;
  VrCreatingWindow() = previous;
  if (!window) {
    // No message reached the object, so AfxWndProc cannot have run its cleanup and it is done
    // here, exactly once.
    if (!met) PostNcDestroy();
    return FALSE;
  }
  if (!m_hWnd && !adopted) {
    // Could not take the class over: the window is subclassed now that it exists.
    SubclassWindow(window);
  }
  return m_hWnd == window;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context) {
  // Turns the edges into a size: left 10, top 20, right 110, bottom 70 becomes 100 by 50. For a
  // child window the menu parameter carries the control id, hence the cast.
  return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), context);
}

// The object gets WM_NCDESTROY during this call, so a class that deletes itself in PostNcDestroy
// no longer exists when it returns.
BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

namespace {

// The broadcasts that the system sends to top-level windows only and that the controls and
// document windows inside them need as well.
bool PassedToDescendants(UINT message) {
  return message == WM_SYSCOLORCHANGE || message == WM_SETTINGCHANGE || message == WM_DEVMODECHANGE ||
         message == WM_DISPLAYCHANGE;
}

}  // namespace

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  // A top-level window passes the system's setting changes on to every window inside it,
  // after its own handling (its children may read what it re-read).
  if (PassedToDescendants(message) && m_hWnd && ::IsWindow(m_hWnd) && !(GetStyle() & WS_CHILD))
    SendMessageToDescendants(message, wParam, lParam, TRUE);
  return result;
}

// The end of the line for unhandled messages: the procedure that was replaced, if there is one, so
// that a subclassed control keeps its own behaviour.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Repeats the message with the parameters it arrived with; a handler that changed its own
// arguments does not affect this. It makes sense only while a message is being handled.
LRESULT CWnd::Default() { return DefWindowProc(tCurrent.message, tCurrent.wParam, tCurrent.lParam); }

// FALSE means that nobody handled the message, and WindowProc then calls the default procedure.
// *result is written only together with TRUE.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      *result = 1;
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    LRESULT r = 0;
    if (OnNotify(wParam, lParam, &r)) {
      *result = r;
      return TRUE;
    }
    return FALSE;
  }
  // Plain window messages carry no code or id, so both are searched as 0.
  const AFX_MSGMAP_ENTRY* entry = FindEntry(message, 0, 0);
  if (!entry) return FALSE;
  VrMsgCall call{message, wParam, lParam, 0, nullptr, 0};
  entry->thunk(this, call);
  *result = call.result;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  int code = HIWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  if (!control) {
    // A menu, accelerator or toolbar command: not run while its update handler disables it.
    code = CN_COMMAND;
    // Stands in for a menu item and remembers only whether the handler enabled it. The other
    // setters do nothing, as there is no item to change.
    struct Probe : CCmdUI {
      BOOL enabled = TRUE;
      void Enable(BOOL on) override {
        enabled = on;
        m_bEnableChanged = TRUE;
      }
      void SetCheck(int) override {}
      void SetRadio(BOOL) override {}
      void SetText(LPCSTR) override {}
    } probe;
    probe.m_nID = id;
    // A disabled command returns TRUE, so it counts as dealt with and does not go on to the
    // default procedure.
    if (OnCmdMsg(id, static_cast<int>(CN_UPDATE_COMMAND_UI), &probe, nullptr) && !probe.enabled) return TRUE;
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return FALSE;
  std::pair<NMHDR*, LRESULT*> extra{header, result};
  // Packs the message into the high word and the low 16 bits of the code below it, the form that
  // OnCmdMsg takes apart again.
  int code = static_cast<int>((static_cast<UINT>(WM_NOTIFY) << 16) | (header->code & 0xFFFF));
  return OnCmdMsg(static_cast<UINT>(header->idFrom), code, &extra, nullptr);
}

// Empty here. A class whose objects live on the heap can override it to delete itself, because the
// framework does not touch the object after this call.
void CWnd::PostNcDestroy() {}

// Offers the message to the window it is meant for and then to each parent up to and including
// stop. Windows without a permanent object are passed over, and the first TRUE ends the walk.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    CWnd* w = FromHandlePermanent(h);
    if (w && w->PreTranslateMessage(msg)) return TRUE;
    if (h == stop) break;
  }
  return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return PostMessageA(m_hWnd, message, wParam, lParam);
}
// Each child gets the message before its own children do. Without deep only the direct children
// are reached.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) const {
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    SendMessageA(child, message, wParam, lParam);
    if (deep && ::GetWindow(child, GW_CHILD)) {
      // A wrapper on the stack serves for the recursion, so no entry is added to either window
      // map. Marking it temporary and clearing the handle keeps its destructor from acting on the
      // child.
      CWnd probe;
      probe.m_hWnd = child;
      probe.m_temporary = true;
      probe.SendMessageToDescendants(message, wParam, lParam, TRUE);
      probe.m_hWnd = nullptr;
    }
  }
}
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
// Looks at permanent objects only, since a temporary wrapper is a plain CWnd and could not be a
// frame. Gives null when no parent is one.
CFrameWnd* CWnd::GetParentFrame() const {
  for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
    CWnd* w = FromHandlePermanent(h);
    if (w && w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
  }
  return nullptr;
}
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
// Null removes the menu bar. The system does not destroy the menu that was there before, so it
// still needs an owner.
BOOL CWnd::SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
void CWnd::SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
void CWnd::GetWindowText(CString& text) const {
  int n = ::GetWindowTextLengthA(m_hWnd);
  // The extra character is room for the terminator. For the title "Main", n is 4, the buffer takes
  // 5, and ReleaseBuffer brings the length back to 4.
  LPSTR buffer = text.GetBufferSetLength(n + 1);
  ::GetWindowTextA(m_hWnd, buffer, n + 1);
  text.ReleaseBuffer();
}
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
// A null after puts the window on top of the Z order unless flags contains SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
// add is applied after remove, so a bit named in both ends up set. FALSE means that the style was
// already as asked.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  DWORD style = GetStyle();
  DWORD changed = (style & ~remove) | add;
  if (changed == style) return FALSE;
  ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
  // Some style changes, such as those to the border, show only after SetWindowPos with
  // SWP_FRAMECHANGED, which the caller passes in flags. Size, position, order and activation are
  // left alone.
  if (flags)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
  return ::MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

// The base handlers ignore their arguments and pass the stored message to the default procedure.
// An override that calls its base version therefore gets the standard behaviour, and a result of
// -1 from this one stops the creation.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
// The standard response to WM_CLOSE is to destroy the window, so an override that wants to keep it
// open leaves this call out.
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnInitMenu(CMenu*) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnEnterIdle(UINT, CWnd*) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, POINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnSettingChange(UINT, LPCSTR) { Default(); }
