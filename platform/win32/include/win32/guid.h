// The 16-byte identifier of interfaces, classes and unique names.
#pragma once
#include "win32/types.h"

#ifndef VR_GUID_DEFINED
#define VR_GUID_DEFINED
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
#endif
