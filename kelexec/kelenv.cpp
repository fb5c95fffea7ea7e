// The form scripting environment.
#include "kelenv.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "coresvc/apputil.h"
#include "coresvc/fastmem.h"
#include "kelexec/module.h"
#include "kelrun/RTL/library.h"
#include "kelrun/ui/display.h"
#include "kelrun/ui/menus.h"
#include "maker/menuflags.h"

// A running document's object timers are delivered; they go with its environment.
kelEnvironment::kelEnvironment(std::uint32_t doc) : document(doc) {
  kelInitAnyType(&returnValue);
  const kelexec::kelFormServices* fs = kelexec::kelGetFormServices();
  if (fs && fs->timerEnable) fs->timerEnable(GetDesktop(fs->windowOf ? fs->windowOf(doc) : nullptr), 1);
}

kelEnvironment::~kelEnvironment() {
  const kelexec::kelFormServices* fs = kelexec::kelGetFormServices();
  if (fs && fs->timerRelease) fs->timerRelease(document);
  // The form's private libraries stay with the variables that hold them.
  kelDetachLibraryList(&privateLibraries);
  kelDestroy(&returnValue);
  setModule(nullptr);
  kelexec::kelFreeMenuDescription(menuDescription);
  if (dataAddress) kelexec::kelUnmapArea(dataAddress);
  std::free(dataBlock);
  std::free(title);
  for (int i = 0; i < libraryCount; ++i)
    if (libraries[i]) FreeLibrary(libraries[i]);
  std::free(libraries);
}

void kelEnvironment::setDataBlock(void* block, std::uint32_t size) {
  if (dataAddress) kelexec::kelUnmapArea(dataAddress);
  std::free(dataBlock);
  dataBlock = block;
  dataSize = size;
  dataAddress = block ? kelexec::kelMapArea(block, size, true) : 0;
}

void kelEnvironment::setModule(kelexec::kelDLL* m) {
  if (m == module) return;
  if (m) m->addRef();
  kelexec::kelDLL* old = module;
  module = m;
  if (old) old->release();
}

void kelEnvironment::setTitle(const char* text) {
  std::free(title);
  title = nullptr;
  if (text && *text) title = strdup(text);
}

void kelEnvironment::addLibrary(HMODULE library) {
  auto* grown = static_cast<HMODULE*>(std::realloc(libraries, sizeof(HMODULE) * std::size_t(libraryCount + 2)));
  if (!grown) {
    FreeLibrary(library);
    return;
  }
  libraries = grown;
  libraries[libraryCount++] = library;
  libraries[libraryCount] = nullptr;
}

void kelEnvironment::setMenuPointer(HMENU menu) {
  kelexec::kelFreeMenuDescription(menuDescription);
  menuDescription = nullptr;
  const kelexec::kelFormServices* fs = kelexec::kelGetFormServices();
  const std::uint32_t* style = fs && fs->styleWord ? fs->styleWord(document) : nullptr;
  if (style && (*style & 0x2000)) {  // the document has no menu bar
    if (menu) DestroyMenu(menu);
    return;
  }
  HMENU defaultMenu = fs && fs->defaultMenu ? fs->defaultMenu(document) : nullptr;
  CleanupMenuFlags();
  if (!menu) {
    if (fs && fs->buildMenu) fs->buildMenu(document, defaultMenu);
    return;
  }
  menuDescription = kelexec::kelDescribeMenu(menu);
  if (std::uint32_t* flags = fs && fs->menuFlagWord ? fs->menuFlagWord(document) : nullptr) *flags |= 0x200;
  kelexec::InitMenuFlagFromMenu(menu);
  HMENU pair[2] = {defaultMenu, menu};
  if (HWND window = kelexec::kelRunWindow()) SendMessageA(window, kelexec::kMsgSetScriptMenu, 3, LPARAM(pair));
}

namespace kelexec {

namespace {
constexpr int kMenuTextChars = 127;

void describeInto(HMENU menu, kelMenuNode* node, int depth) {
  const int n = GetMenuItemCount(menu);
  if (n <= 0 || depth > 32) return;
  node->items = new kelMenuNode[std::size_t(n)];
  node->count = n;
  for (int i = 0; i < n; ++i) {
    kelMenuNode& item = node->items[i];
    char text[kMenuTextChars + 1] = {};
    GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    item.text = strdup(text);
    const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    HMENU sub = GetSubMenu(menu, i);
    if (sub) {
      item.state = state & 0xFF;
      describeInto(sub, &item, depth + 1);
    } else {
      item.state = state;
      item.id = item.commandId = GetMenuItemID(menu, i);
    }
  }
}

void fillMenu(HMENU menu, const kelMenuNode* node) {
  for (int i = 0; i < node->count; ++i) {
    const kelMenuNode& item = node->items[i];
    if (item.count > 0) {
      HMENU sub = CreatePopupMenu();
      fillMenu(sub, &item);
      AppendMenuA(menu, (item.state & (MF_GRAYED | MF_DISABLED)) | MF_POPUP | MF_STRING, UINT_PTR(sub), item.text);
    } else if (item.state & MF_SEPARATOR) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuA(menu, (item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | MF_STRING, item.commandId, item.text);
    }
  }
}

void freeItems(kelMenuNode* node) {
  for (int i = 0; i < node->count; ++i) {
    freeItems(&node->items[i]);
    std::free(node->items[i].text);
  }
  delete[] node->items;
  node->items = nullptr;
  node->count = 0;
}

void initFlags(HMENU menu, int depth) {
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n && depth <= 32; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      initFlags(sub, depth + 1);
      continue;
    }
    const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    if (state == UINT(-1) || (state & MF_SEPARATOR)) continue;
    DWORD flags = 0;
    if (state & MF_GRAYED)
      flags |= MFLAG_GRAYED;
    else if (state & MF_DISABLED)
      flags |= MFLAG_DISABLED;
    if (state & MF_CHECKED) flags |= MFLAG_CHECKED;
    if (flags) SetMenuFlag(GetMenuItemID(menu, i), flags);
  }
}
}  // namespace

kelMenuNode* kelDescribeMenu(HMENU menu) {
  if (!menu) return nullptr;
  auto* root = new kelMenuNode;
  describeInto(menu, root, 0);
  return root;
}

void kelFreeMenuDescription(kelMenuNode* node) {
  if (!node) return;
  freeItems(node);
  std::free(node->text);
  delete node;
}

void InitMenuFlagFromMenu(HMENU menu) {
  if (menu) initFlags(menu, 0);
}

HMENU kelGetMenu(kelEnvironment* env) {
  if (!env || !env->menuDescription) return nullptr;
  HMENU menu = CreateMenu();
  if (menu) fillMenu(menu, env->menuDescription);
  return menu;
}

LRESULT kelCallMenu(kelEnvironment* env, WPARAM a, LPARAM b) {
  if (!env || !env->popUpMenu || !env->menuCallback) return 0;
  return env->menuCallback(env, a, b);
}

void kelSetPopUpMenu(kelEnvironment* env, HMENU menu, kelMenuCallback callback) {
  if (!env) return;
  env->setPopUpMenuPointer(menu);
  env->menuCallback = callback;
}

int kelIsToolbarInhibited(kelEnvironment* env) { return env ? env->toolbarInhibited : 0; }
void kelSetToolbarInhibited(kelEnvironment* env, int flag) {
  if (env) env->toolbarInhibited = flag;
}

kelEnvironment* kelNewEnvironment(std::uint32_t document) { return new kelEnvironment(document); }

kelDesignInfo* kelCreateKelDI() {
  auto* info = new (std::nothrow) kelDesignInfo;
  if (info) info->flags |= 0x01;
  return info;
}
void kelDestroyKelDI(kelDesignInfo** held) {
  if (!held) return;
  delete *held;
  *held = nullptr;
}
void kelDeleteEnvironment(kelEnvironment* env) { delete env; }
void kelSetEnvironmentData(kelEnvironment* env, std::uint32_t dataAddress) {
  if (env) env->dataAddress = dataAddress;
}
void kelSetEnvironmentModule(kelEnvironment* env, kelDLL* module) {
  if (env) env->setModule(module);
}
void kelSetEnvironmentTitle(kelEnvironment* env, const char* text) {
  if (env) env->setTitle(text);
}
const char* kelEnvironmentTitle(const kelEnvironment* env) { return env ? env->title : nullptr; }
void kelSetEnvironmentMenu(kelEnvironment* env, HMENU menu) {
  if (env)
    env->setMenuPointer(menu);
  else if (menu)
    DestroyMenu(menu);
}

void kelDestroyKelEnv(std::uint32_t document) {
  const kelFormServices* fs = kelGetFormServices();
  if (!fs || !fs->environmentOf) return;
  kelEnvironment* env = fs->environmentOf(document);
  if (!env) return;
  if (fs->setEnvironment) fs->setEnvironment(document, nullptr);
  delete env;
}

}  // namespace kelexec

namespace {
// Menu values put their menu bars up in the running form's environment.
bool installMenuBar(HMENU menu) {
  kelEnvironment* env = kelexec::kelRunEnvironment();
  kelexec::kelSetEnvironmentMenu(env, menu);
  return env != nullptr;
}
// A pop-up menu of a script: shown for the running form, which offers the commands that arrive
// while it is up to the environment's menu callback.
kelMenuChoice gChoose = nullptr;
void* gChoiceContext = nullptr;
LRESULT offerChoice(kelEnvironment*, WPARAM command, LPARAM) {
  if (UINT(command) == 7462) return 1;  // the form's menu initialisation
  return gChoose && gChoose(gChoiceContext, UINT(command)) ? 1 : 0;
}
bool trackPopUp(HMENU menu, int x, int y, kelMenuChoice choose, void* context) {
  kelEnvironment* env = kelexec::kelRunEnvironment();
  kelexec::kelRunEnv* run = kelexec::_get_gEnv();
  if (!env || !run) return false;
  const kelDisplayServices* ds = kelGetDisplayServices();
  const std::uint32_t document = ds && ds->documentOf ? ds->documentOf(run->self) : 0;
  HWND owner = ds && ds->formWindowOf && document ? ds->formWindowOf(document) : kelexec::kelRunWindow();
  POINT cursor{};
  GetCursorPos(&cursor);
  std::int32_t px = x, py = y;
  if (ds && ds->convertPoint) ds->convertPoint(run->self, true, &px, &py);
  POINT at{px, py};
  if (owner) ClientToScreen(owner, &at);
  if (x == -1) at.x = cursor.x;
  if (y == -1) at.y = cursor.y;
  kelexec::kelSetPopUpMenu(env, menu, offerChoice);
  gChoose = choose;
  gChoiceContext = context;
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_KEYFIRST, 0x108, PM_REMOVE)) {}
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, owner, nullptr);
  while (PeekMessageA(&m, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  kelexec::kelSetPopUpMenu(env, nullptr, nullptr);
  gChoose = nullptr;
  gChoiceContext = nullptr;
  return true;
}
const kelMenuHost kMenuHost{installMenuBar, SetMenuFlag, trackPopUp};
[[gnu::constructor]] void registerMenuHost() { kelSetMenuHost(&kMenuHost); }
}  // namespace

namespace kelexec {
kelDatum* kelReturnSlot(kelEnvironment* env) { return env ? &env->returnValue : nullptr; }
}  // namespace kelexec
