// The bitmap cache and the icon table.
#include "coresvc/bmpcache.h"

#include <cctype>
#include <cstring>

#include "coresvc/bitmap.h"
#include "coresvc/dbsvc.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/gdisurface.h"
#include "win32/module.h"
#include "win32/resource.h"
#include "win32/user.h"

namespace {

// Holds two fixed tables: one maps numeric keys to bitmaps or image lists, the other maps short
// names to icons. Handles in the first belong to the cache, which frees them when they are
// replaced, when system colours change or when the last user shuts it down. GetBitmap fills a gap
// by loading from the resource library, while image lists have to be stored beforehand.
// InitBitmapCache and ShutdownBitmapCache calls are counted and need to be paired. The icon table
// just grows, and its order matters to the lookup.
constexpr int kCacheEntries = 200;
constexpr int kIconEntries = 100;
enum Kind : LONG { kBitmap = 0, kImageList = 1 };

struct CacheEntry {
  DWORD key;
  HANDLE handle;
  LONG kind;
  // Nonzero marks a bitmap that SystemColorChange must drop.
  LONG systemColour;
};
CacheEntry g_cache[kCacheEntries];
int g_cacheCount = 0;
LONG g_useCount = 0;

struct IconEntry {
  HICON icon;
  // Up to three characters and the closing zero.
  char name[4];
};
IconEntry g_icons[kIconEntries];
int g_iconCount = 0;

void destroyImageList(HANDLE list) {
  if (list) ImageList_Destroy(static_cast<HIMAGELIST>(list));
}

// Image lists and GDI objects need different destroy calls, so kind must match the handle.
// Clearing the handle makes a repeated call harmless.
void freeHandle(CacheEntry& e) {
  if (!e.handle) return;
  if (e.kind == kImageList)
    destroyImageList(e.handle);
  else
    DeleteObject(static_cast<HGDIOBJ>(e.handle));
  e.handle = nullptr;
}

// New entries are appended only after this search has failed, so a key occurs once. A found entry
// may still have a null handle.
CacheEntry* find(DWORD key) {
  for (int i = 0; i < g_cacheCount; i++)
    if (g_cache[i].key == key) return &g_cache[i];
  return nullptr;
}

// Returns 1 when an existing entry was replaced, 0 otherwise.
LONG store(DWORD key, HANDLE handle, LONG kind, LONG systemColour) {
  if (CacheEntry* e = find(key)) {
    // Storing the same handle again must not free it, or the entry would keep a destroyed handle.
    if (e->handle != handle) freeHandle(*e);
    *e = CacheEntry{key, handle, kind, systemColour};
    return 1;
  }
  // A full table does not cache: the handle stays the caller's.
  if (g_cacheCount < kCacheEntries) g_cache[g_cacheCount++] = CacheEntry{key, handle, kind, systemColour};
  return 0;
}

bool sameNoCase(const char* a, const char* b) {
  for (; *a && *b; a++, b++)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  // True only if both strings ended together, so "ab" does not match "abc".
  return *a == *b;
}

}  // namespace

SRVAPI LONG InitBitmapCache(void) {
  if (++g_useCount == 1) g_cacheCount = 0;
  return g_useCount;
}

// Handles are freed when the count returns to 0; a surplus call returns 0 and does not push the
// count below it.
SRVAPI LONG ShutdownBitmapCache(void) {
  if (g_useCount <= 0) return 0;
  if (--g_useCount == 0) {
    for (int i = 0; i < g_cacheCount; i++) freeHandle(g_cache[i]);
    g_cacheCount = 0;
  }
  return g_useCount;
}

// The whole key identifies the entry but its low word alone is the resource id, so 0x10005 and 5
// load the same resource into separate entries. A key held by an image list gives null.
SRVAPI HBITMAP GetBitmap(DWORD key) {
  if (CacheEntry* e = find(key)) return e->kind == kImageList ? nullptr : static_cast<HBITMAP>(e->handle);
  HBITMAP bitmap = LoadBitmapA(GetResourceInst(), MAKEINTRESOURCEA(LOWORD(key)));
  if (g_cacheCount < kCacheEntries)
    g_cache[g_cacheCount++] = CacheEntry{key, bitmap, kBitmap, 0};  // a null is cached too
  return bitmap;
}

SRVAPI HANDLE GetImageList(DWORD key) {
  CacheEntry* e = find(key);
  return e && e->kind == kImageList ? e->handle : nullptr;
}

// Returns the handle of either kind; null can mean no entry or an entry with no handle.
SRVAPI HANDLE IsBitmapInCache(DWORD key) {
  CacheEntry* e = find(key);
  return e ? e->handle : nullptr;
}

SRVAPI LONG SetBitmap(DWORD key, HBITMAP bitmap) { return store(key, bitmap, kBitmap, 0); }
SRVAPI LONG SetSystemColorBitmap(DWORD key, HBITMAP bitmap) { return store(key, bitmap, kBitmap, 1); }
SRVAPI LONG SetImageList(DWORD key, HANDLE imageList) { return store(key, imageList, kImageList, 0); }

// Entries stay in the table with a null handle, so GetBitmap returns null for them and does not
// reload. SetSystemColorBitmap with the same key puts a new bitmap in place.
SRVAPI void SystemColorChange(void) {
  for (int i = 0; i < g_cacheCount; i++)
    if (g_cache[i].systemColour) freeHandle(g_cache[i]);
}

SRVAPI LONG AddIcon(HICON icon, LPCSTR name) {
  if (g_iconCount >= kIconEntries) return 0;
  IconEntry& e = g_icons[g_iconCount++];
  e.icon = icon;
  std::memset(e.name, 0, sizeof e.name);
  // Copies at most three characters; the cleared array supplies the terminator.
  if (name) std::strncpy(e.name, name, 3);
  return 1;
}

// A server path is looked up as "DB", another path by its extension. The first entry is the
// starting default and its name is not compared. Unnamed entries met before a match change the
// fallback, not the match.
SRVAPI HICON GetIconFromName(VNMSession* session, LPCSTR path) {
  if (g_iconCount == 0) return nullptr;
  const char* key = "";
  if (path && session && VNMisServerPath(session, path))
    key = "DB";
  else if (path)
    key = GetExtension(path);
  HICON fallback = g_icons[0].icon;
  for (int i = 1; i < g_iconCount; i++) {
    if (!g_icons[i].name[0]) {
      fallback = g_icons[i].icon;  // the last unnamed entry met wins
      continue;
    }
    if (sameNoCase(g_icons[i].name, key)) return g_icons[i].icon;
  }
  return fallback;
}

SRVAPI LONG IconTableCount(void) { return g_iconCount; }

// A device-dependent bitmap and its palette from a DIB resource of the resource library; the
// caller owns both. The resource is checked as any packed DIB is.
SRVAPI HBITMAP LoadResourceBitmap(HINSTANCE, UINT id, HPALETTE* palette) {
  // Cleared first, so the early return leaves the caller with no stale palette handle.
  if (palette) *palette = nullptr;
  HINSTANCE library = GetResourceInst();
  HRSRC found = library ? FindResourceA(library, MAKEINTRESOURCEA(id), RT_BITMAP) : nullptr;
  HGLOBAL loaded = found ? LoadResource(library, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  vrplat::gdi::PackedDib layout;
  if (!bytes || !vrplat::gdi::ReadPackedDib(bytes, SizeofResource(library, found), &layout)) return nullptr;
  const auto* header = static_cast<const BITMAPINFOHEADER*>(bytes);
  // Deeper pictures get no palette even if they carry a colour table.
  HPALETTE made = header->biBitCount <= 8 ? Bitmap_makePalette(header) : nullptr;
  HDC screen = GetDC(nullptr);
  HPALETTE old = made ? SelectPalette(screen, made, FALSE) : nullptr;
  // Realized before the bitmap is made, as CreateDIBitmap matches colours through the palette
  // selected in the context.
  if (made) RealizePalette(screen);
  HBITMAP bitmap = CreateDIBitmap(screen, header, CBM_INIT, static_cast<const BYTE*>(bytes) + layout.bitsOffset,
                                  reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
  if (made) SelectPalette(screen, old, FALSE);
  ReleaseDC(nullptr, screen);
  if (palette)
    *palette = made;
  else if (made)
    DeleteObject(made);
  return bitmap;
}
