// The process-wide bitmap cache and icon table: each button bitmap, image list and file-type
// icon of the system exists once. The desktop program starts and ends the cache; its modules'
// icons go into the icon table under names of up to three characters.
#pragma once
#include "coresvc/coresvcapi.h"
#include "win32/types.h"

struct VNMSession;

// Bitmap cache (200 entries, appended in order, never removed).
SRVAPI LONG InitBitmapCache(void);         // the new use count; raising it to 1 empties the cache
SRVAPI LONG ShutdownBitmapCache(void);     // the new use count; lowering it to 0 frees every handle
SRVAPI HBITMAP GetBitmap(DWORD key);       // loads resource id LOWORD(key) once; null for an image list
SRVAPI HANDLE GetImageList(DWORD key);     // null when absent or a bitmap
SRVAPI HANDLE IsBitmapInCache(DWORD key);  // either kind, never loads
// 1 when the key was present (its other handle freed first), 0 when a new entry was appended
// (or could not be: the table is full and the caller keeps the handle).
SRVAPI LONG SetBitmap(DWORD key, HBITMAP bitmap);
SRVAPI LONG SetSystemColorBitmap(DWORD key, HBITMAP bitmap);
SRVAPI LONG SetImageList(DWORD key, HANDLE imageList);
// Frees the bitmaps drawn in system colours; their owners store new ones.
SRVAPI void SystemColorChange(void);
// A device-dependent bitmap and its palette (null above 8 bits) from a DIB resource of the
// resource library; the caller owns both. Null when the resource is absent or damaged.
SRVAPI HBITMAP LoadResourceBitmap(HINSTANCE ignored, UINT id, HPALETTE* palette);

// Icon table (100 entries; entry 0 is the default icon).
SRVAPI LONG AddIcon(HICON icon, LPCSTR name);  // 1, or 0 when full
// The icon of a file by its extension ("DB" for a database server path), else the default.
SRVAPI HICON GetIconFromName(VNMSession* session, LPCSTR path);
// The number of icons held (for the desktop's own checks).
SRVAPI LONG IconTableCount(void);
