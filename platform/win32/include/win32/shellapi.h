// The shell's file-drop lists: the CF_HDROP block that a drag or the clipboard carries, and
// the reading of its names.
#pragma once
#include "win32/types.h"

VR_DECLARE_HANDLE(HDROP);

typedef struct {
  DWORD pFiles;  // offset of the name list from the start of the block
  POINT pt;
  BOOL fNC;
  BOOL fWide;
} DROPFILES;

// With index 0xFFFFFFFF the number of names; else the length of name `index` (without its
// zero), copied into the buffer when one is given (at most size - 1 characters).
WINBASEAPI UINT WINAPI DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size);
WINBASEAPI BOOL WINAPI DragQueryPoint(HDROP drop, POINT* point);
WINBASEAPI void WINAPI DragFinish(HDROP drop);

// ---- Shell folders and file information ----
#include "win32/oledrag.h"

// The shell's namespace root. The file dialogs hold it for their items only.
// Not built: the folder's own requests (parsing, enumeration, binding); nothing asks for them.
struct IShellFolder : IUnknown {};

typedef struct _SHFILEINFOA {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  CHAR szDisplayName[260];
  CHAR szTypeName[80];
} SHFILEINFOA;

#define SHGFI_LARGEICON 0x0000
#define SHGFI_SMALLICON 0x0001
#define SHGFI_ICON 0x0100
#define SHGFI_SYSICONINDEX 0x4000

// S_OK and one new reference on the desktop folder.
WINBASEAPI HRESULT WINAPI SHGetDesktopFolder(IShellFolder** folder);
// With SHGFI_SYSICONINDEX the process's system image list of the size asked for (small or
// large), and the path's image in it; 0 when the record is missing or too small.
WINBASEAPI DWORD_PTR WINAPI SHGetFileInfoA(LPCSTR path, DWORD attributes, SHFILEINFOA* info, UINT size, UINT flags);
// With index -1 and no arrays the number of icons of the file; else up to `count` icons from
// `index` on, large and small; the number extracted.
// An icon of an .ICO file or of a library's resources (index -1: how many); 1 for a file that
// is neither, null for an index past the last. The caller destroys the icon.
WINBASEAPI HICON WINAPI ExtractIconA(HINSTANCE instance, LPCSTR file, UINT index);
WINBASEAPI UINT WINAPI ExtractIconExA(LPCSTR file, int index, HICON* large, HICON* small, UINT count);
