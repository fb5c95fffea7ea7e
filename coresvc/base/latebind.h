// Platform calls whose areas are still being built (the common controls' image lists).
// Each is looked up once in its platform library by name and answers the call's failure
// result while no library exports it.
#pragma once
#include <windows.h>

namespace coresvc::late {

HANDLE ImageListLoadImage(HINSTANCE instance, LPCSTR name, int width, int grow, COLORREF mask, UINT type, UINT options);

}  // namespace coresvc::late
