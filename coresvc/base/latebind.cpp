// Platform calls looked up by name in their platform libraries.
#include "latebind.h"

namespace coresvc::late {

HANDLE ImageListLoadImage(HINSTANCE instance, LPCSTR name, int width, int grow, COLORREF mask, UINT type,
                          UINT options) {
  typedef HANDLE(WINAPI * F)(HINSTANCE, LPCSTR, int, int, COLORREF, UINT, UINT);
  HMODULE library = GetModuleHandleA("COMCTL32.DLL");
  static F f =
      library ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, "ImageList_LoadImageA"))) : nullptr;
  return f ? f(instance, name, width, grow, mask, type, options) : nullptr;
}

}  // namespace coresvc::late
