// BLOB objects over movable global memory blocks.
#include "coresvc/blob.h"

#include <cstring>

#include "coresvc/biostream.h"
#include "coresvc/fastmem.h"
#include "win32/file.h"
#include "win32/memory.h"
#include "win32/user.h"

namespace {

constexpr DWORD kPiece = 4096;  // data moves to files and streams in pieces of this size

// A movable copy of a block (one byte for an empty one), or null.
HGLOBAL copyBlock(HGLOBAL source, DWORD size) {
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!copy) return nullptr;
  void* to = GlobalLock(copy);
  const void* from = GlobalLock(source);
  if (!to || !from) {
    if (to) GlobalUnlock(copy);
    if (from) GlobalUnlock(source);
    GlobalFree(copy);
    return nullptr;
  }
  std::memcpy(to, from, size);
  GlobalUnlock(source);
  GlobalUnlock(copy);
  return copy;
}

void bind(Blob* blob, HGLOBAL memory, DWORD size) {
  Blob_unbind(blob);
  blob->state = BLOB_BOUND;
  blob->memory = memory;
  blob->size = blob->dataSize = size;
}

}  // namespace

Blob* Blob_new(void) {
  Blob* blob = static_cast<Blob*>(fastmalloc(sizeof(Blob)));
  if (blob) Blob_init(blob);
  return blob;
}

Blob* Blob_newOfSize(DWORD size) {
  Blob* blob = Blob_new();
  if (!blob) return nullptr;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1);
  if (!memory) {
    fastfree(blob);
    return nullptr;
  }
  blob->state = BLOB_BOUND;
  blob->memory = memory;
  blob->size = blob->dataSize = size;
  return blob;
}

void Blob_init(Blob* blob) {
  if (!blob) return;
  blob->state = BLOB_UNBOUND;
  blob->shared = 0;
  blob->size = blob->dataSize = 0;
  blob->memory = nullptr;
}

Blob* Blob_unbind(Blob* blob) {
  if (!blob) return nullptr;
  if (blob->shared)
    blob->shared = 0;
  else if (blob->memory)
    GlobalFree(blob->memory);
  blob->state = BLOB_UNBOUND;
  blob->memory = nullptr;
  blob->size = blob->dataSize = 0;
  return blob;
}

void Blob_free(Blob* blob) {
  if (!blob) return;
  Blob_unbind(blob);
  fastfree(blob);
}

int Blob_blank(const Blob* blob) { return !blob || !blob->memory || blob->state == BLOB_UNBOUND; }

int Blob_clone(Blob* destination, const Blob* source, int mode) {
  if (!destination || !source) return 0;
  Blob_unbind(destination);
  if (source->state == BLOB_UNBOUND || !source->memory) return 1;
  if (mode == 0) {
    *destination = *source;
    destination->shared = 1;
    return 1;
  }
  HGLOBAL copy = copyBlock(source->memory, source->dataSize);
  if (!copy) return 0;
  destination->state = source->state;
  destination->memory = copy;
  destination->size = source->size;
  destination->dataSize = source->dataSize;
  return 1;
}

int Blob_canPaste(HWND window, UINT format) {
  if (!OpenClipboard(window)) return 0;
  int offered = IsClipboardFormatAvailable(format) ? 1 : 0;
  CloseClipboard();
  return offered;
}

int Blob_paste(Blob* blob, HWND window, UINT format) {
  if (!blob || !OpenClipboard(window)) return 0;
  int done = 0;
  HGLOBAL data = static_cast<HGLOBAL>(GetClipboardData(format));
  if (data) {
    // The clipboard keeps its block: the Blob takes a copy of it.
    HGLOBAL copy = copyBlock(data, static_cast<DWORD>(GlobalSize(data)));
    if (copy) {
      bind(blob, copy, static_cast<DWORD>(GlobalSize(copy)));
      done = 1;
    }
  }
  CloseClipboard();
  return done;
}

int Blob_copy(Blob* blob, HWND window, UINT format, BOOL empty) {
  if (Blob_blank(blob)) return 0;
  HGLOBAL copy = copyBlock(blob->memory, blob->dataSize);
  if (!copy) return 0;
  if (!OpenClipboard(window)) {
    GlobalFree(copy);
    return 0;
  }
  if (empty) EmptyClipboard();
  // The clipboard owns the block once it has taken it.
  int done = SetClipboardData(format, copy) ? 1 : 0;
  if (!done) GlobalFree(copy);
  CloseClipboard();
  return done;
}

int WINAPI Blob_writeBlobFile(Blob* blob, const char* path) {
  if (!blob || !path) return 0;
  bool bound = blob->state != BLOB_UNBOUND;
  if (bound && !blob->memory) return 0;
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  bool ok = true;
  if (bound) {
    const BYTE* data = static_cast<const BYTE*>(GlobalLock(blob->memory));
    ok = data != nullptr;
    for (DWORD done = 0; ok && done < blob->dataSize;) {
      DWORD part = blob->dataSize - done < kPiece ? blob->dataSize - done : kPiece, written = 0;
      ok = WriteFile(file, data + done, part, &written, nullptr) && written == part;
      done += part;
    }
    if (data) GlobalUnlock(blob->memory);
  }
  if (!CloseHandle(file)) ok = false;
  return ok ? 1 : 0;
}

int WINAPI Blob_readBlobFile(Blob* blob, const char* path) {
  if (!blob || !path) return 0;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD size = SetFilePointer(file, 0, nullptr, FILE_END);
  HGLOBAL memory = nullptr;
  bool ok = size != 0xFFFFFFFFUL && size > 0 && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0;
  if (ok) ok = (memory = GlobalAlloc(GMEM_MOVEABLE, size)) != nullptr;
  if (ok) {
    BYTE* data = static_cast<BYTE*>(GlobalLock(memory));
    ok = data != nullptr;
    for (DWORD done = 0; ok && done < size;) {
      DWORD part = size - done < kPiece ? size - done : kPiece, read = 0;
      ok = ReadFile(file, data + done, part, &read, nullptr) && read == part;
      done += part;
    }
    if (data) GlobalUnlock(memory);
  }
  CloseHandle(file);
  if (!ok) {
    if (memory) GlobalFree(memory);
    return 0;
  }
  bind(blob, memory, size);
  return 1;
}

int WINAPI blobLoad(BIOSTRUCT* stream, DWORD count, Blob** result) {
  if (!result) return BIOERR_BAD;
  *result = nullptr;
  Blob* blob = Blob_new();
  if (!blob) return BIOERR_NOMEM;
  if (!stream) {
    *result = blob;
    return 0;
  }
  HGLOBAL memory = count <= 0x7FFFFFFFUL ? GlobalAlloc(GMEM_MOVEABLE, count ? count : 1) : nullptr;
  if (!memory) {
    Blob_free(blob);
    return BIOERR_NOMEM;
  }
  BYTE* data = static_cast<BYTE*>(GlobalLock(memory));
  bool ok = data != nullptr;
  for (DWORD done = 0; ok && done < count;) {
    DWORD part = count - done < kPiece ? count - done : kPiece;
    ok = bioRead(stream, data + done, static_cast<LONG>(part)) == 0 && stream->transferCount == static_cast<LONG>(part);
    done += part;
  }
  if (data) GlobalUnlock(memory);
  if (!ok) {
    GlobalFree(memory);
    Blob_free(blob);
    return BIOERR_READ;
  }
  bind(blob, memory, count);
  *result = blob;
  return 0;
}

int WINAPI blobSave(Blob* blob, BIOSTRUCT* stream) {
  if (Blob_blank(blob)) return 0;
  if (!stream) return BIOERR_WRITE;
  const BYTE* data = static_cast<const BYTE*>(GlobalLock(blob->memory));
  if (!data) return BIOERR_WRITE;
  bool ok = true;
  for (DWORD done = 0; ok && done < blob->dataSize;) {
    DWORD part = blob->dataSize - done < kPiece ? blob->dataSize - done : kPiece;
    ok = bioWrite(stream, data + done, static_cast<LONG>(part)) == 0;
    done += part;
  }
  GlobalUnlock(blob->memory);
  return ok ? 0 : BIOERR_WRITE;
}
