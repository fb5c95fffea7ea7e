// The window-class table: the classes the libraries describe by index and register on
// first use, and the index of a window's class.
#include "coresvc/apputil.h"

#include <cstdlib>
#include <cstring>

#include "coresvc/resload.h"

namespace {

struct ClassEntry {
  DWORD state;  // bit 1 described, bit 2 registered
  WNDCLASSA description;
  char name[16];
};
const DWORD kDescribed = 1, kRegistered = 2;
ClassEntry* classTable = nullptr;

ClassEntry* ClassTable() {
  if (!classTable) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT | GMEM_SHARE, CLASS_TABLE_SIZE * sizeof(ClassEntry));
    classTable = static_cast<ClassEntry*>(GlobalLock(block));
  }
  return classTable;
}

}  // namespace

SRVAPI void* StoreClassInfo2(int index, WNDPROC procedure, int windowExtra, int classExtra, HINSTANCE instance,
                             WORD iconId, WORD cursorId, int brushCode, WORD menuId) {
  ClassEntry* table = ClassTable();
  int slot = index & 0x7FFF;
  if (!table || slot < 0 || slot >= CLASS_TABLE_SIZE) return nullptr;
  ClassEntry& e = table[slot];
  if (e.state & kDescribed) return &e;
  e.description.style = (index & 0x8000) ? CS_OWNDC : 0;
  e.description.lpfnWndProc = procedure;
  e.description.cbClsExtra = classExtra;
  e.description.cbWndExtra = windowExtra;
  e.description.hInstance = instance;
  e.description.hIcon = (HICON)(ULONG_PTR)iconId;
  e.description.hCursor = (HCURSOR)(ULONG_PTR)cursorId;
  e.description.hbrBackground = (HBRUSH)(LONG_PTR)brushCode;
  e.description.lpszMenuName = menuId ? MAKEINTRESOURCEA(menuId) : nullptr;
  e.description.lpszClassName = e.name;
  e.state |= kDescribed;
  return &e;
}

SRVAPI void* StoreClassInfo(int index, WNDPROC procedure, int windowExtra, HINSTANCE instance, WORD iconId,
                            WORD cursorId, int brushCode, WORD menuId) {
  return StoreClassInfo2(index, procedure, windowExtra, 0, instance, iconId, cursorId, brushCode, menuId);
}

SRVAPI LPCSTR QueryClassName(int index) {
  if (index == -1) return nullptr;
  ClassEntry* table = ClassTable();
  if (!table || index < 0 || index >= CLASS_TABLE_SIZE) return nullptr;
  ClassEntry& e = table[index];
  if (!(e.state & kRegistered)) {
    wsprintfA(e.name, "vnw%dr32", index);
    WNDCLASSA wc = e.description;
    wc.style |= 0x400B;
    wc.lpszClassName = e.name;
    LONG brush = (LONG)(LONG_PTR)wc.hbrBackground;
    if (brush == -1)
      wc.hbrBackground = nullptr;
    else if (brush & 0x8000)
      wc.hbrBackground = (HBRUSH)GetStockObject(brush & 0x7FFF);
    WORD cursor = (WORD)(ULONG_PTR)wc.hCursor;
    wc.hCursor = cursor ? (HCURSOR)APloadCursor(0, MAKEINTRESOURCEA(cursor)) : nullptr;
    WORD icon = (WORD)(ULONG_PTR)wc.hIcon;
    wc.hIcon = icon ? (HICON)APloadIcon((LONG)(LONG_PTR)wc.hInstance, MAKEINTRESOURCEA(icon)) : nullptr;
    if ((e.state & kDescribed) && RegisterClassA(&wc)) e.state |= kRegistered;
  }
  return e.name;
}

SRVAPI int QueryClass(HWND window) {
  char name[64] = "";
  if (!window || GetClassNameA(window, name, sizeof(name)) < 3) return -1;
  return atoi(name + 3);
}
