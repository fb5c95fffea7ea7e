// System cursors and icons. Each system id has one fixed handle for the life of the
// process, so comparing handles works as on Windows.
#include <iterator>

#include "win32/errors.h"
#include "win32/module.h"
#include "win32/user.h"

namespace {

// The handle of a system cursor or icon: a value outside the range of the object tables,
// tagged by kind and id.
constexpr ULONG_PTR kSystemCursorBase = 0x00010000;
constexpr ULONG_PTR kSystemIconBase = 0x00020000;

const WORD kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                               32644, 32645, 32646, 32648, 32649, 32650, 32651};
const WORD kSystemIcons[] = {32512, 32513, 32514, 32515, 32516, 32517};

template <size_t N>
ULONG_PTR SystemHandle(const WORD (&ids)[N], ULONG_PTR base, HINSTANCE instance, LPCSTR name) {
  if (instance == nullptr && IS_INTRESOURCE(name)) {
    const WORD id = (WORD)(ULONG_PTR)name;
    for (WORD known : ids)
      if (known == id) return base + id;
  }
  // Cursors and icons of a module's resources are not built yet.
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return 0;
}

}  // namespace

WINBASEAPI HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  return (HCURSOR)SystemHandle(kSystemCursors, kSystemCursorBase, instance, name);
}

WINBASEAPI HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  return (HICON)SystemHandle(kSystemIcons, kSystemIconBase, instance, name);
}
