// Dragging a file object out of a file dialog: the data object that carries the name as a
// file-drop list, its format enumerator and class factory, the drop source, and the drag.
#include <windows.h>

#include "win32/oledrag.h"
#include "win32/shellapi.h"

#include <cstring>
#include <new>

#include "coresvc/fsdrag.h"

namespace {

// Offers one file name to drop targets as a CF_HDROP memory block. FSdragFileObject gets its data
// object from FSmakeFileDataObject, which creates it through the class factory and stores the
// block with SetData. DoDragDrop then lets targets ask for copies, while the drop source decides
// when the drag ends. FileDataObject owns both the block and its FileData interface, whose
// references count on the controlling unknown, and an enumerator keeps that unknown alive as well.
// The two counters here tell FScanUnloadDragObjects whether created objects or server locks
// remain.
LONG g_liveObjects = 0, g_locks = 0;

const CLSID kFileDataObjectClass = {0x00021111, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The single format that is offered: a drop list of the full content, on any page, in global
// memory.
FORMATETC DropFormat() { return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// Makes a separate block with the same bytes, so that giver and receiver can each free their own.
// Returns null when the source cannot be locked or memory runs out.
HGLOBAL CopyBlock(HGLOBAL from) {
  SIZE_T size = GlobalSize(from);
  const void* p = GlobalLock(from);
  if (!p) return nullptr;
  HGLOBAL to = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (void* q = to ? GlobalLock(to) : nullptr) {
    std::memcpy(q, p, size);
    GlobalUnlock(to);
  }
  GlobalUnlock(from);
  return to;
}

// Walks a private copy of the formats, so it does not depend on the caller's array. It starts with
// no references: whoever creates one must call AddRef before handing it out.
class FileFormatEnum : public IEnumFORMATETC {
 public:
  FileFormatEnum(IUnknown* owner, const FORMATETC* formats, ULONG count, ULONG position)
      : owner_(owner), position_(position), count_(count), formats_(new (std::nothrow) FORMATETC[count]) {
    // A constructor cannot report failure, so a failed allocation leaves formats_ null and the
    // methods that read it test for that.
    if (formats_) std::memcpy(formats_, formats, sizeof(FORMATETC) * count);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(iid == IID_IUnknown || iid == IID_IEnumFORMATETC)) return E_NOINTERFACE;
    *out = static_cast<IEnumFORMATETC*>(this);
    AddRef();
    return S_OK;
  }
  // Each reference of the enumerator is also one of its owner.
  ULONG STDMETHODCALLTYPE AddRef() override {
    if (owner_) owner_->AddRef();
    return ULONG(++refs_);
  }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = --refs_;
    // The owner is read into a local first, because the members are gone after delete. It is
    // released last, matching the reference that AddRef took for it.
    IUnknown* owner = owner_;
    if (left == 0) delete this;
    if (owner) owner->Release();
    return ULONG(left);
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* out, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (!formats_ || !out || position_ >= count_) return S_FALSE;
    ULONG n = 0;
    while (n < count && position_ < count_) out[n++] = formats_[position_++];
    if (fetched) *fetched = n;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    if (!formats_ || position_ + count >= count_) return S_FALSE;
    position_ += count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** clone) override {
    if (!clone) return E_POINTER;
    *clone = nullptr;
    // The copy begins at the present position, so it goes on from where this enumerator stands and
    // not from the start.
    auto* copy = new (std::nothrow) FileFormatEnum(owner_, formats_, count_, position_);
    if (!copy) return E_OUTOFMEMORY;
    copy->AddRef();
    if (!copy->formats_) {
      // Release is used instead of delete so that the owner's reference taken by the AddRef above
      // is given back as well.
      copy->Release();
      return E_OUTOFMEMORY;
    }
    *clone = copy;
    return S_OK;
  }

 private:
  ~FileFormatEnum() { delete[] formats_; }
  LONG refs_ = 0;
  IUnknown* owner_;
  ULONG position_, count_;
  FORMATETC* formats_;
};

class FileDataObject;

// The data-object interface of a FileDataObject; its references go to the controlling unknown.
class FileData : public IDataObject {
 public:
  FileData(FileDataObject* owner, IUnknown* controlling) : owner_(owner), controlling_(controlling) {}
  // Questions go to the controlling unknown, so that under aggregation the outer object answers
  // for all its interfaces, as COM identity requires.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return controlling_->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    ++refs_;
    return controlling_->AddRef();
  }
  ULONG STDMETHODCALLTYPE Release() override {
    --refs_;
    return controlling_->Release();
  }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    if (!format || !(format->dwAspect & DVASPECT_CONTENT)) return DV_E_FORMATETC;
    return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    // Target devices make no difference to a drop list, so ptd is cleared and the caller is told
    // that the format is otherwise the same.
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
  // Not built: the advise holder of the data (nothing in the system asks to be told of
  // changes of a dragged name).
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_FAIL; }

 private:
  LONG refs_ = 0;
  FileDataObject* owner_;
  IUnknown* controlling_;
};

// Holds the stored block and the object's own count. The count starts at zero, so the factory
// takes a reference before doing anything else with it.
class FileDataObject : public IUnknown {
 public:
  explicit FileDataObject(IUnknown* outer) : format_(DropFormat()), outer_(outer) {}
  bool Init() {
    // With no outer object, this object is itself the controlling unknown, and references to the
    // data interface land in its own count.
    data_ = new (std::nothrow) FileData(this, outer_ ? outer_ : static_cast<IUnknown*>(this));
    return data_ != nullptr;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
    } else if (iid == IID_IDataObject) {
      *out = static_cast<IDataObject*>(data_);
    } else {
      return E_NOINTERFACE;
    }
    // Counted through the pointer being returned: for IDataObject that leads by way of FileData to
    // the controlling unknown, which may be the outer object and not this one.
    static_cast<IUnknown*>(*out)->AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = --refs_;
    if (left == 0) {
      // Called before delete, while the object is still whole. The pointer is set only for objects
      // that were counted as live, so the count goes down just once for each of them.
      if (destroyed_) destroyed_(this);
      delete this;
    }
    return ULONG(left);
  }
  HGLOBAL stored = nullptr;
  FORMATETC format_;
  void (*destroyed_)(FileDataObject*) = nullptr;  // told when the object frees itself

 private:
  ~FileDataObject() {
    if (stored) GlobalFree(stored);
    delete data_;
  }
  LONG refs_ = 0;
  IUnknown* outer_;
  FileData* data_ = nullptr;
};

HRESULT FileData::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium) return E_INVALIDARG;
  if (!(format->dwAspect & DVASPECT_CONTENT) || format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL) ||
      !owner_->stored)
    return DV_E_FORMATETC;
  // The target gets its own copy, and with pUnkForRelease null it frees that copy through
  // ReleaseStgMedium. The stored block stays for further requests.
  HGLOBAL copy = CopyBlock(owner_->stored);
  if (!copy) return E_OUTOFMEMORY;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = copy;
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT FileData::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) {
  if (!format || !medium || format->cfFormat != CF_HDROP || !(format->dwAspect & DVASPECT_CONTENT) ||
      medium->tymed != TYMED_HGLOBAL || !medium->hGlobal)
    return DV_E_FORMATETC;
  // With release set, the caller's block itself is kept and now belongs to this object; otherwise
  // a copy is made. On failure the block stays with the caller.
  HGLOBAL block = release ? medium->hGlobal : CopyBlock(medium->hGlobal);
  if (!block) return E_OUTOFMEMORY;
  // The old block is freed only once the new one is in hand, so a failed copy leaves the former
  // data in place.
  if (owner_->stored) GlobalFree(owner_->stored);
  owner_->stored = block;
  return S_OK;
}

HRESULT FileData::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (direction != DATADIR_GET) return E_FAIL;
  // The controlling unknown is passed as owner, so the data object cannot go away while someone
  // still holds the enumerator.
  auto* formats = new (std::nothrow) FileFormatEnum(controlling_, &owner_->format_, 1, 0);
  if (!formats) return E_OUTOFMEMORY;
  formats->AddRef();
  *out = formats;
  return S_OK;
}

void CountDown(FileDataObject*) { g_liveObjects--; }

class FileDataObjectFactory : public ComObject<IClassFactory> {
 public:
  FileDataObjectFactory() : ComObject(IID_IClassFactory) {}
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // COM allows an aggregating caller to ask only for IUnknown, since it needs the inner object's
    // own one to control its lifetime.
    if (outer && !(iid == IID_IUnknown)) return E_NOINTERFACE;
    auto* object = new (std::nothrow) FileDataObject(outer);
    if (!object) return E_OUTOFMEMORY;
    if (!object->Init()) {
      // The count is still zero, so one AddRef and Release brings it back there and lets the
      // object delete itself.
      object->AddRef();
      object->Release();
      return E_OUTOFMEMORY;
    }
    object->AddRef();
    HRESULT hr = object->QueryInterface(iid, out);
    if (SUCCEEDED(hr)) {
      g_liveObjects++;
      // Set together with the count and only on success, so an object that fails the interface
      // question is destroyed without lowering g_liveObjects.
      object->destroyed_ = CountDown;
    }
    object->Release();  // the reference held for the question; on failure the object goes
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    g_locks += lock ? 1 : -1;
    return S_OK;
  }
};

class FileDropSource : public ComObject<IDropSource> {
 public:
  FileDropSource() : ComObject(IID_IDropSource, 1) {}
  // Either mouse button keeps the drag going. The drop comes when both are up, and Escape cancels
  // even while one is held.
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return keys & (MK_LBUTTON | MK_RBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

}  // namespace

// Builds the block behind CF_HDROP: a 20-byte DROPFILES header, the name, and two zero bytes, one
// ending the name and one ending the list. For C:\A.TXT, 8 characters, that makes 30 bytes. A null
// name gives an empty list, and the caller owns the block.
SRVAPI HGLOBAL FSmakeDropFiles(LPCSTR name) {
  size_t n = name ? std::strlen(name) : 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, n + 22);
  auto* p = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  // The header's first field is the offset of the names from the start of the block. The other
  // fields stay zero from GMEM_ZEROINIT, which marks the names as ANSI.
  DWORD offset = 20;
  std::memcpy(p, &offset, 4);
  if (n) std::memcpy(p + 20, name, n);
  GlobalUnlock(block);
  return block;
}

SRVAPI HRESULT FSgetFileDataObjectClass(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!(iid == IID_IUnknown || iid == IID_IClassFactory)) return E_NOINTERFACE;
  if (!(clsid == kFileDataObjectClass)) return E_OUTOFMEMORY;
  auto* factory = new (std::nothrow) FileDataObjectFactory;
  if (!factory) return E_OUTOFMEMORY;
  factory->AddRef();
  *out = static_cast<IClassFactory*>(factory);
  return S_OK;
}

SRVAPI BOOL FScanUnloadDragObjects(void) { return g_liveObjects == 0 && g_locks == 0; }

// Starts with a count of one, unlike the objects above, so the caller releases it without an
// AddRef. Returns null when memory runs out.
SRVAPI IDropSource* FSmakeDropSource(void) { return new (std::nothrow) FileDropSource; }

// Returns a data object with one reference for the caller. A null name gives an object without
// data, whose GetData answers DV_E_FORMATETC until SetData is called.
SRVAPI HRESULT FSmakeFileDataObject(LPCSTR name, IDataObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = FSgetFileDataObjectClass(kFileDataObjectClass, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  IDataObject* data = nullptr;
  hr = factory->CreateInstance(nullptr, IID_IDataObject, reinterpret_cast<void**>(&data));
  factory->Release();
  if (FAILED(hr)) return hr;
  if (name) {
    FORMATETC format = DropFormat();
    STGMEDIUM medium = {TYMED_HGLOBAL, FSmakeDropFiles(name), nullptr};
    // TRUE hands the block over to the object. If the call fails, the block has not been taken and
    // must be freed here.
    if (!medium.hGlobal || FAILED(data->SetData(&format, &medium, TRUE))) {
      if (medium.hGlobal) GlobalFree(medium.hGlobal);
      data->Release();
      return E_OUTOFMEMORY;
    }
  }
  *out = data;
  return S_OK;
}

// Runs the whole drag and returns when it is over. The calling thread must have called
// OleInitialize, as DoDragDrop requires. If the data object cannot be made, effect is not written;
// after that it receives the chosen effect, or DROPEFFECT_NONE.
SRVAPI HRESULT FSdragFileObject(LPCSTR name, DWORD* effect) {
  DWORD chosen = DROPEFFECT_NONE;
  IDataObject* data = nullptr;
  if (FAILED(FSmakeFileDataObject(name, &data))) return E_FAIL;
  IDropSource* source = FSmakeDropSource();
  HRESULT hr = E_OUTOFMEMORY;
  if (source) hr = DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &chosen);
  data->Release();
  if (source) source->Release();
  if (effect) *effect = chosen;
  return hr;
}
