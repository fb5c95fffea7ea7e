// Structured storage: compound files (storages holding streams and further storages, each
// storage with its class id) kept in memory over lock bytes on global memory and read and
// written in the compound file format; the OLE 1 stream form of embedded objects and its
// conversion to and from a storage.
#pragma once
#include "win32/combase.h"
#include "win32/memory.h"

// Access modes.
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_CREATE 0x00001000L
#define STGM_TRANSACTED 0x00010000L

#define STGTY_STORAGE 1
#define STGTY_STREAM 2
#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

#define STG_E_FILENOTFOUND ((HRESULT)0x80030002L)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005L)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)
#define STG_E_READFAULT ((HRESULT)0x8003001EL)
#define STG_E_WRITEFAULT ((HRESULT)0x8003001DL)
#define STG_E_FILEALREADYEXISTS ((HRESULT)0x80030050L)
#define STG_E_INVALIDNAME ((HRESULT)0x800300FCL)
#define STG_E_INVALIDHEADER ((HRESULT)0x800300FBL)
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define CONVERT10_E_OLESTREAM_GET ((HRESULT)0x800401C0L)
#define CONVERT10_E_OLESTREAM_PUT ((HRESULT)0x800401C1L)
#define CONVERT10_E_OLESTREAM_FMT ((HRESULT)0x800401C2L)
#define CONVERT10_E_STG_NO_STD_STREAM ((HRESULT)0x800401C5L)

struct STATSTG {
  LPOLESTR pwcsName;  // task memory (CoTaskMemFree), null with STATFLAG_NONAME
  DWORD type;
  ULONGLONG cbSize;
  DWORD grfMode;
  CLSID clsid;
};

struct ISequentialStream : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Read(void* to, ULONG count, ULONG* read) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(const void* from, ULONG count, ULONG* written) = 0;
};
struct IStream : ISequentialStream {
  virtual HRESULT STDMETHODCALLTYPE Seek(LONGLONG move, DWORD origin, ULONGLONG* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(ULONGLONG size) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;
};
struct ILockBytes : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ReadAt(ULONGLONG offset, void* to, ULONG count, ULONG* read) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteAt(ULONGLONG offset, const void* from, ULONG count, ULONG* written) = 0;
  virtual HRESULT STDMETHODCALLTYPE Flush() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(ULONGLONG size) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;
};
struct IStorage : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateStream(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStream** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenStream(LPCOLESTR name, void*, DWORD mode, DWORD, IStream** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateStorage(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStorage** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenStorage(LPCOLESTR name, IStorage*, DWORD mode, void*, DWORD,
                                                IStorage** out) = 0;
  // Copies every element (no exclusions are supported: the excluded list must be empty).
  virtual HRESULT STDMETHODCALLTYPE CopyTo(DWORD excludedCount, const IID* excluded, void* excludedNames,
                                           IStorage* to) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE DestroyElement(LPCOLESTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;
};

WINBASEAPI const IID IID_IStorage;
WINBASEAPI const IID IID_IStream;
WINBASEAPI const IID IID_ILockBytes;
WINBASEAPI const IID IID_ISequentialStream;

// Lock bytes on a global memory block (a new growable one when `memory` is null), which they
// free when released if asked to.
WINBASEAPI HRESULT WINAPI CreateILockBytesOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, ILockBytes** out);
WINBASEAPI HRESULT WINAPI GetHGlobalFromILockBytes(ILockBytes* bytes, HGLOBAL* memory);
// A new, empty compound file on the lock bytes; the bytes hold it in the compound file format
// after each Commit and when the storage is released.
WINBASEAPI HRESULT WINAPI StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD reserved,
                                                       IStorage** out);
// The compound file the lock bytes hold; STG_E_INVALIDHEADER when they hold none.
WINBASEAPI HRESULT WINAPI StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage* priority, DWORD mode, void* exclude,
                                                     DWORD reserved, IStorage** out);
// A compound file on disk (a DOS path), read whole; written back on Commit when opened for
// writing.
WINBASEAPI HRESULT WINAPI StgOpenStorage(LPCOLESTR path, IStorage* priority, DWORD mode, void* exclude,
                                         DWORD reserved, IStorage** out);
WINBASEAPI HRESULT WINAPI StgIsStorageILockBytes(ILockBytes* bytes);
WINBASEAPI HRESULT WINAPI ReadClassStg(IStorage* storage, CLSID* clsid);
WINBASEAPI HRESULT WINAPI WriteClassStg(IStorage* storage, REFCLSID clsid);
WINBASEAPI void* WINAPI CoTaskMemAlloc(SIZE_T size);
WINBASEAPI void WINAPI CoTaskMemFree(void* block);
// The program id registered for a class id (HKEY_CLASSES_ROOT\CLSID\{...}\ProgID) in task
// memory; REGDB_E_CLASSNOTREG when there is none.
WINBASEAPI HRESULT WINAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);

// The OLE 1 stream: a caller's record whose first word points to its two routines, which move
// bytes from or to wherever the caller keeps the stream and answer how many they moved.
struct OLESTREAM;
struct OLESTREAMVTBL {
  DWORD (*Get)(OLESTREAM* stream, void* to, DWORD count);
  DWORD (*Put)(OLESTREAM* stream, const void* from, DWORD count);
};
struct OLESTREAM {
  OLESTREAMVTBL* lpstbl;
};
// Reads one embedded or linked object in the OLE 1 stream form (exactly its bytes, the
// presentation that follows included) into the storage: an object whose native data is a
// compound file becomes that storage; any other keeps its class and native data in the stream
// "\1Ole10Native"; a device-independent picture presenting it is kept in "\2OlePres000"
// (clipboard format CF_DIB). CONVERT10_E_OLESTREAM_GET when the stream ends early,
// CONVERT10_E_OLESTREAM_FMT when it is not in that form.
WINBASEAPI HRESULT WINAPI OleConvertOLESTREAMToIStorage(OLESTREAM* stream, IStorage* storage, const void* device);
// Writes the storage as an embedded object in the OLE 1 stream form, its native data the
// storage as a compound file, without a presentation.
WINBASEAPI HRESULT WINAPI OleConvertIStorageToOLESTREAM(IStorage* storage, OLESTREAM* stream);
