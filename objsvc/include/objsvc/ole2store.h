// OLE objects held as compound storages on global memory: the storage record, its copy and
// release, and its forms in document streams (the OLE 1 stream form after a header) and in
// dBASE OLE fields. The OLE 1 form of an object read is kept and written back as it was read.
#pragma once
#include <cstdint>
#include <vector>

#include "coresvc/biostream.h"
#include "objsvc/objsvcapi.h"
#include "win32/storage.h"

struct OLE2STORAGE {
  IStorage* storage;      // null when the storage could not be made
  ILockBytes* lockBytes;  // under the storage
  LONG extentX, extentY;  // the sizes kept with dBASE OLE fields (0 when new)
  DWORD kind;             // the kind word kept with dBASE OLE fields; 2 when new
  char* className;        // the object's program id as dBASE OLE fields keep it, or null
  // The object's OLE 1 form as it was read, written back unchanged; null for a new object.
  std::vector<std::uint8_t>* ole1;
};

constexpr std::uint16_t kDbaseOleTag = 0x1C15;
constexpr std::uint32_t kDbaseOleEnd = 0xFE05AD00u;

// A new record with an empty storage (null only when memory runs out; a storage that cannot be
// made leaves the record with a null storage).
OBJAPI OLE2STORAGE* CreateOLE2Storage();
// The object of a document stream: null for none (present word 0) or a read failure.
OBJAPI OLE2STORAGE* LoadOLE2(BIOSTRUCT* stream);
// 1, or 0 when a write fails; a null record or one without storage writes 00 00.
OBJAPI int SaveOLE2(OLE2STORAGE* record, BIOSTRUCT* stream);
OBJAPI void KillOLE2(OLE2STORAGE* record);
// A full copy, or null for none or a record without storage.
OBJAPI OLE2STORAGE* CloneOLE2(OLE2STORAGE* record);
// The dBASE OLE field layout: null for a wrong tag or header length, or an object not followed
// by the end mark.
OBJAPI OLE2STORAGE* LoadDbaseOLE(BIOSTRUCT* stream);
// 1 when written through its end mark, else 0 (also for a null record or one without storage).
OBJAPI int SaveDbaseOLE(OLE2STORAGE* record, BIOSTRUCT* stream);
// Whether the clipboard holds an object that can be pasted (link 0) or linked (link 1); needs
// a site and the desktop's OLE bridge. With an answer of 1 and a buffer, the OLE 1 class name
// of the clipboard's object.
OBJAPI int CanPasteOLE2(HWND window, int link, char* className, void* site);
OBJAPI void FreeOLEMemory(void* block, DWORD context);
