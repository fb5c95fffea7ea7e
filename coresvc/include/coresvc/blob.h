// BLOB objects: binary data in a movable global memory block that passes to and from the
// clipboard, files and tagged-record streams without copying through the caller.
#pragma once
#include <cstddef>
#include "coresvc/coresvcapi.h"

struct BIOSTRUCT;

struct Blob {
  LONG state;   // -1 unbound, 0 bound
  LONG shared;  // 1 when the memory belongs to another Blob (a shallow clone)
  DWORD size;
  DWORD dataSize;  // always equal to size; writing uses this one
  HGLOBAL memory;
};
static_assert(sizeof(Blob) == 24 && offsetof(Blob, size) == 8 && offsetof(Blob, memory) == 16, "Blob record layout");

#define BLOB_UNBOUND (-1)
#define BLOB_BOUND 0

SRVAPI Blob* Blob_new(void);
SRVAPI Blob* Blob_newOfSize(DWORD size);
SRVAPI void Blob_init(Blob* blob);
SRVAPI Blob* Blob_unbind(Blob* blob);
SRVAPI void Blob_free(Blob* blob);
SRVAPI int Blob_blank(const Blob* blob);
SRVAPI int Blob_clone(Blob* destination, const Blob* source, int mode);
SRVAPI int Blob_canPaste(HWND window, UINT format);
SRVAPI int Blob_paste(Blob* blob, HWND window, UINT format);
SRVAPI int Blob_copy(Blob* blob, HWND window, UINT format, BOOL empty);
SRVAPI int WINAPI Blob_writeBlobFile(Blob* blob, const char* path);
SRVAPI int WINAPI Blob_readBlobFile(Blob* blob, const char* path);
SRVAPI int WINAPI blobLoad(BIOSTRUCT* stream, DWORD count, Blob** result);
SRVAPI int WINAPI blobSave(Blob* blob, BIOSTRUCT* stream);
