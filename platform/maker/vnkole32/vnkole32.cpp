// The OLE bridge: the application object, its class manager, the bridge documents of form
// containers, the parts of OLE objects' sites and the service that gives parts their frame. No server is reached: a part keeps its
// object's storage and draws the picture the storage presents it with; verbs, showing and the
// server's interfaces are answered as not available. A control is made only of a class that an
// in-process server of this process serves; a control's ambient font is a font object of its own.
#include "maker/vnkole32.h"

#include <windows.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "vrplat/lebytes.h"
#include "win32/module.h"
#include "win32/ocidl.h"
#include "win32/oleauto.h"

namespace {

// An aggregatable inner object: its own unknown counts and answers its interfaces; the
// interface it serves delegates the three calls to the controlling unknown.
template <class I>
class Inner : public I {
 public:
  // Without an outer object the inner unknown controls itself, so the delegating calls need no
  // null check. The outer object isn't counted: it holds the inner one, and a count back would
  // keep both alive for good.
  explicit Inner(IUnknown* outer) : self_(this), outer_(outer ? outer : &self_) {}
  // Self deletes the object through a pointer to Inner, so the destructor has to be virtual for
  // the derived class to clean up.
  virtual ~Inner() = default;
  // Adds no reference. The count starts at one, and CreateObject passes that one on to its caller.
  IUnknown* inner() { return &self_; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return outer_->QueryInterface(iid, out); }
  ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }

 protected:
  // Says which interface the derived class serves. IUnknown is settled before this is asked.
  virtual bool answers(REFIID iid) const = 0;

 private:
  // The unknown that doesn't delegate. Its count alone decides how long the whole object lives;
  // with an outer object, references to the served interface don't enter it.
  struct Self final : IUnknown {
    explicit Self(Inner* owner) : owner(owner) {}
    Inner* of() { return owner; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
      if (!out) return E_POINTER;
      *out = nullptr;
      // IUnknown has to give this object and not the served interface, whose three calls would
      // lead back to the outer object.
      if (iid == IID_IUnknown) {
        *out = static_cast<IUnknown*>(this);
      } else if (of()->answers(iid)) {
        *out = static_cast<I*>(of());
        // Counted through the interface, because the caller's later Release goes the same way.
        // With an outer object at 1, its count becomes 2 and refs here stays 1; without one, refs
        // itself rises.
        of()->AddRef();
        return S_OK;
      } else {
        return E_NOINTERFACE;
      }
      AddRef();
      return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override {
      // The result is kept in a local because this object is a member of the one being deleted and
      // is gone after the delete.
      const ULONG n = --refs;
      if (n == 0) delete of();
      return n;
    }
    Inner* owner;
    std::atomic<ULONG> refs{1};
  };
  Self self_;
  IUnknown* outer_;
};

// The same value as the standard clipboard format CF_DIB.
constexpr DWORD kClipboardDib = 8;
const char16_t kPresentation[] = u"\x02OlePres000";

// The part holds a counted reference to the storage and a private copy of the picture, taken once
// in Initialize. Later changes to the storage's stream don't show until Initialize runs again.
class Part final : public Inner<IKPart> {
 public:
  using Inner::Inner;
  ~Part() override { Close(); }
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Draw(HDC dc, const RECT* r, const RECT*, DWORD, DWORD) override {
    if (!dc || !r || picture_.size() < 40) return S_FALSE;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(picture_.data());
    // The numbers are read byte by byte in little-endian order, as in the stream they came from.
    const std::int32_t width = std::int32_t(vrplat::le::Get32(picture_.data() + 4));
    const std::int32_t height = std::int32_t(vrplat::le::Get32(picture_.data() + 8));
    // Zero means that the header or its sizes can't be used, so no pixel address is formed before
    // this check.
    const std::size_t bitsAt = bitsOffset();
    if (!bitsAt) return S_FALSE;
    // A negative height marks rows stored from the top. The count of source rows is passed as
    // positive while the header keeps its sign: a height of -2 gives 2 rows, still read top down.
    const int drawn = StretchDIBits(dc, r->left, r->top, r->right - r->left, r->bottom - r->top, 0, 0, width,
                                    height < 0 ? -height : height, picture_.data() + bitsAt, info, DIB_RGB_COLORS,
                                    SRCCOPY);
    // The result is the number of rows copied, and zero counts as nothing drawn.
    return drawn ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  // The object is its storage: saving into it changes nothing, into another copies it whole.
  HRESULT STDMETHODCALLTYPE Save(IStorage* into, BOOL, DWORD) override {
    if (!storage_) return E_FAIL;
    if (!into || into == storage_) return S_OK;
    // No exclusions are given, so all substorages and streams are copied along.
    return storage_->CopyTo(0, nullptr, nullptr, into);
  }
  HRESULT STDMETHODCALLTYPE Initialize(IUnknown*, const VnkCreation* record) override {
    // Checked before Close, so a call with a bad record leaves the present storage and picture as
    // they are.
    if (!record || !record->storage) return E_INVALIDARG;
    Close();
    storage_ = record->storage;
    storage_->AddRef();
    // A storage without a usable picture isn't an error here: Initialize succeeds, and Draw then
    // answers S_FALSE.
    readPicture();
    return S_OK;
  }
  // Can be called again at any time, since a second call finds nothing to release. Initialize and
  // the destructor both count on that.
  HRESULT STDMETHODCALLTYPE Close() override {
    if (storage_) storage_->Release();
    storage_ = nullptr;
    picture_.clear();
    return S_OK;
  }
  // Defined after Service, whose members it needs.
  HRESULT STDMETHODCALLTYPE Frame(IKApplication** frame) override;
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetExtent(const SIZE* size) override {
    if (size) extent_ = *size;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetRectangle(const RECT* rect) override {
    if (rect) rect_ = *rect;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Show(BOOL) override { return OLE_E_NOTRUNNING; }
  HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVerb(LONG, VnkVerb* verb) override {
    if (verb) *verb = VnkVerb{};
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG) override { return OLE_E_CANT_BINDTOSOURCE; }
  HRESULT STDMETHODCALLTYPE Reserved20() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved21() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved22() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved23() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved24() override { return E_NOTIMPL; }
  // A picture of 8 bits or fewer brings its colours as the palette.
  HRESULT STDMETHODCALLTYPE GetPalette(LOGPALETTE** palette) override {
    if (!palette) return E_POINTER;
    *palette = nullptr;
    // Besides finding a picture, this ensures that the whole colour table lies inside it and has
    // 256 entries at most, which the loop below relies on.
    if (!bitsOffset()) return S_FALSE;
    const std::uint16_t bits = vrplat::le::Get16(picture_.data() + 14);
    if (bits > 8) return S_FALSE;
    const std::uint32_t used = vrplat::le::Get32(picture_.data() + 32);
    // Zero used colours stands for the full table of the depth: 4 bits give 16 entries, 8 bits
    // give 256.
    const std::uint32_t n = used ? used : (1u << bits);
    // Four bytes for version and count, then four an entry: 16 colours take 68 bytes. The caller
    // frees the block with CoTaskMemFree.
    auto* p = static_cast<LOGPALETTE*>(CoTaskMemAlloc(4 + 4 * n));
    if (!p) return E_OUTOFMEMORY;
    p->palVersion = 0x300;
    p->palNumEntries = WORD(n);
    // The table starts after the header's own stated length, which may be more than 40.
    const std::uint8_t* quad = picture_.data() + vrplat::le::Get32(picture_.data());
    // The picture stores blue, green, red and the palette wants red first, so the bytes are
    // swapped.
    for (std::uint32_t i = 0; i < n; ++i, quad += 4)
      p->palPalEntry[i] = PALETTEENTRY{quad[2], quad[1], quad[0], 0};
    *palette = p;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved26() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ServerInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetTypeName(DWORD, LPOLESTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    CLSID clsid{};
    LPOLESTR prog = nullptr;
    // The name comes from the COM task allocator, as the fallback below does, so the caller frees
    // either in the same way. A storage that was closed, has no class or has an unregistered one
    // gets the fallback.
    if (storage_ && SUCCEEDED(ReadClassStg(storage_, &clsid)) && SUCCEEDED(ProgIDFromCLSID(clsid, &prog))) {
      *name = prog;
      return S_OK;
    }
    static const char16_t kObject[] = u"Object";
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof kObject));
    if (!*name) return E_OUTOFMEMORY;
    std::memcpy(*name, kObject, sizeof kObject);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsActive() override { return S_FALSE; }
  bool hasPicture() const { return !picture_.empty(); }

 protected:
  bool answers(REFIID iid) const override { return iid == IID_IKPart; }

 private:
  // The picture of the storage's presentation stream when it is device-independent: a packed
  // DIB whose header, colours and rows lie inside the stream.
  void readPicture() {
    IStream* s = nullptr;
    // Leaving early at any point here leaves the picture empty, as Initialize closed the part just
    // before.
    if (FAILED(storage_->OpenStream(reinterpret_cast<LPCOLESTR>(kPresentation), nullptr, STGM_READ, 0, &s))) return;
    STATSTG st{};
    s->Stat(&st, STATFLAG_NONAME);
    // The size is capped at 64 MB, so a huge size stated by the stream can't demand that much
    // memory. If Stat fails, the size stays zero and nothing is read.
    std::vector<std::uint8_t> data(std::size_t(std::min<ULONGLONG>(st.cbSize, 64u << 20)));
    ULONG n = 0;
    if (!data.empty()) s->Read(data.data(), ULONG(data.size()), &n);
    s->Release();
    // Cut to what was really read, so the checks below measure true bytes and not the size the
    // stream stated.
    data.resize(n);
    // The fixed fields take at least 40 bytes, which also makes the reads at 0, 4 and 8 valid. The
    // first value marks a standard clipboard format, the second which one.
    if (data.size() < 40 || vrplat::le::Get32(data.data()) != 0xFFFFFFFFu ||
        vrplat::le::Get32(data.data() + 4) != kClipboardDib)
      return;
    const std::uint32_t device = vrplat::le::Get32(data.data() + 8);
    // The device block's length includes its own four bytes. With a length of 4 this gives 8 + 4 +
    // 20 = 32: the height is at 32, the picture's size at 36 and its header at 40. Adding in
    // size_t keeps a large length from wrapping in 64-bit builds.
    const std::size_t at = 8 + std::size_t(device) + 20;  // aspect, piece, advice, reserved, width
    if (device < 4 || at + 8 > data.size()) return;
    const std::uint32_t size = vrplat::le::Get32(data.data() + at + 4);
    // Compared by subtraction so that a large size can't overflow a sum. The check above
    // guarantees that the difference isn't negative.
    if (size > data.size() - at - 8) return;
    picture_.assign(data.begin() + std::ptrdiff_t(at + 8), data.begin() + std::ptrdiff_t(at + 8 + size));
    // Keeps the rule that a stored picture is either empty or one that can be drawn.
    if (!bitsOffset()) picture_.clear();
  }
  // Returns where the pixels start, or 0 when the picture can't be used. Zero is free for that
  // meaning because a valid offset is at least 40. Draw, GetPalette and readPicture all lean on
  // this one check.
  std::size_t bitsOffset() const {
    if (picture_.size() < 40) return 0;
    const std::uint32_t header = vrplat::le::Get32(picture_.data());
    const std::int32_t width = std::int32_t(vrplat::le::Get32(picture_.data() + 4));
    const std::int32_t height = std::int32_t(vrplat::le::Get32(picture_.data() + 8));
    const std::uint16_t bits = vrplat::le::Get16(picture_.data() + 14);
    const std::uint32_t compression = vrplat::le::Get32(picture_.data() + 16), used = vrplat::le::Get32(picture_.data() + 32);
    // Only uncompressed pictures pass. The limit of 0x8000 on both sides keeps the row arithmetic
    // below far from overflow.
    if (header < 40 || header > picture_.size() || width <= 0 || width > 0x8000 || height == 0 ||
        std::abs(height) > 0x8000 || compression != 0)
      return 0;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return 0;
    // With 24 or 32 bits the pixels need no table, but one may still stand before them and has to
    // be skipped, so the stated number is taken as it is.
    const std::uint64_t colours = bits <= 8 ? (used ? used : (1u << bits)) : used;
    if (colours > 256) return 0;
    // A 4-bit picture with a 40-byte header and zero used colours has its pixels at 40 + 16 * 4 =
    // 104.
    const std::uint64_t at = header + colours * 4;
    // Rows are rounded up to whole groups of 32 bits. Two pixels of 24 bits are 48 bits, which
    // round up to 2 groups or 8 bytes; two such rows take 16.
    const std::uint64_t rows = (std::uint64_t(width) * bits + 31) / 32 * 4 * std::uint64_t(std::abs(height));
    return at + rows <= picture_.size() ? std::size_t(at) : 0;
  }
  IStorage* storage_ = nullptr;
  std::vector<std::uint8_t> picture_;
  SIZE extent_{};
  RECT rect_{};
};

// The bridge's service: one for the desktop that made it. It keeps the application object
// the desktop gave it, which every part of the process reaches as its frame, and the frame's
// modal state. No server runs here, so no in-place object is ever active to take a message.
class Service;
// Not counted: the constructor sets it and the destructor takes it back, so it never outlasts the
// service it points to.
Service* g_service = nullptr;

class Service final : public Inner<IKService> {
 public:
  explicit Service(IUnknown* outer) : Inner(outer) {
    // The first service keeps the place; one made while it lives works for its owner but gives
    // parts no frame.
    if (!g_service) g_service = this;
  }
  ~Service() override {
    // Only the registered service clears the pointer, so the end of another one doesn't cut parts
    // off from their frame.
    if (g_service == this) g_service = nullptr;
  }
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ModalState(LONG begins) override {
    modal_ = begins ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetApplication(IKApplication* application) override {
    // Null is accepted and takes the frame away from the parts. As no reference is held, the
    // application has to outlive its use here or be withdrawn first.
    application_ = application;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(const MSG*) override { return S_FALSE; }
  LONG STDMETHODCALLTYPE Modal() override { return modal_; }
  IKApplication* application() const { return application_; }

 protected:
  bool answers(REFIID iid) const override { return iid == IID_IKService; }

 private:
  IKApplication* application_ = nullptr;  // the controlling unknown: not counted
  LONG modal_ = 0;
};

HRESULT STDMETHODCALLTYPE Part::Frame(IKApplication** frame) {
  if (!frame) return E_POINTER;
  *frame = g_service ? g_service->application() : nullptr;
  // No service and a service without an application look the same to the caller. On success the
  // frame is counted, and the caller releases it.
  if (!*frame) return E_FAIL;
  (*frame)->AddRef();
  return S_OK;
}

class Document final : public Inner<IKDocument> {
 public:
  using Inner::Inner;
  HRESULT STDMETHODCALLTYPE Initialize(IUnknown* container) override {
    // Stored even when null, so a refused call also drops the container of an earlier one.
    container_ = container;
    return container ? S_OK : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE Refresh() override {
    ++refreshes_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Activate(BOOL active) override {
    active_ = active ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    // Forgotten without a Release, because Initialize took no reference. The number of refreshes
    // survives.
    container_ = nullptr;
    active_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DropInPlaceUI(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LinksDialog() override { return OLE_E_CANT_BINDTOSOURCE; }
  // Each of the three results may be left out with a null. The container is counted for the
  // caller, and is null before Initialize and after Close.
  HRESULT STDMETHODCALLTYPE State(IUnknown** container, DWORD* active, DWORD* refreshes) override {
    if (container) {
      *container = container_;
      if (container_) container_->AddRef();
    }
    if (active) *active = active_;
    if (refreshes) *refreshes = refreshes_;
    return S_OK;
  }

 protected:
  bool answers(REFIID iid) const override { return iid == IID_IKDocument; }

 private:
  IUnknown* container_ = nullptr;  // the controlling unknown: not counted
  DWORD active_ = 0, refreshes_ = 0;
};

// A control: the object an in-process server of this process makes for its class (found in
// the process's table of servers, never by loading a library), with the ambient properties it
// is handed.
class Control final : public Inner<IKControl> {
 public:
  using Inner::Inner;
  ~Control() override { Close(); }
  HRESULT STDMETHODCALLTYPE Create(REFCLSID clsid) override {
    // The old object, its events connection and the ambient properties go first, even if the new
    // class then can't be made. SetAmbient therefore has to follow Create.
    Close();
    void* made = nullptr;
    // The object is made unaggregated and held only by its IUnknown; other methods ask it for
    // further interfaces when they need them.
    const HRESULT rc = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &made);
    if (FAILED(rc)) return rc;
    object_ = static_cast<IUnknown*>(made);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EventsInterface(IID* events) override {
    if (!events) return E_POINTER;
    *events = IID{};
    ITypeInfo* info = nullptr;
    const HRESULT rc = EventsTypeInfo(&info);
    if (FAILED(rc)) return rc;
    TYPEATTR* a = nullptr;
    HRESULT got = info->GetTypeAttr(&a);
    // The identifier is copied out before the attributes go back, since they belong to the type
    // information and can't be read afterwards.
    if (SUCCEEDED(got)) {
      *events = a->guid;
      info->ReleaseTypeAttr(a);
    }
    info->Release();
    return got;
  }
  // Walks from the object's class description to the interface it calls out on. The result is
  // counted for the caller.
  HRESULT STDMETHODCALLTYPE EventsTypeInfo(ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    ITypeInfo* coclass = nullptr;
    HRESULT rc = ClassTypeInfo(&coclass);
    if (FAILED(rc)) return rc;
    // The implemented interface marked both default and source.
    rc = E_NOINTERFACE;
    TYPEATTR* a = nullptr;
    if (SUCCEEDED(coclass->GetTypeAttr(&a))) {
      // The count is saved because the attributes are returned before the loop starts.
      const WORD n = a->cImplTypes;
      coclass->ReleaseTypeAttr(a);
      for (UINT i = 0; i < n; ++i) {
        INT flags = 0;
        DWORD ref = 0;
        // An entry whose flags can't be read is passed over, and the search goes on.
        if (FAILED(coclass->GetImplTypeFlags(i, &flags))) continue;
        // Both marks are needed: flags of 2, source alone, are skipped, while 3 passes. Masking
        // lets further flags through, so 7 passes too.
        if ((flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) != (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE))
          continue;
        // If the reference can't be followed, the answer stays E_NOINTERFACE. The search ends here
        // either way.
        if (SUCCEEDED(coclass->GetRefTypeOfImplType(i, &ref)) && SUCCEEDED(coclass->GetRefTypeInfo(ref, out))) rc = S_OK;
        break;
      }
    }
    coclass->Release();
    return rc;
  }
  // Replaces the sink. The old connection is ended first, so when a new one fails no sink is left
  // connected.
  HRESULT STDMETHODCALLTYPE ConnectEvents(IDispatch* sink) override {
    if (point_) {
      point_->Unadvise(cookie_);
      point_->Release();
      point_ = nullptr;
      cookie_ = 0;
    }
    // Tested before the object, so that Close can disconnect a control that was never made.
    if (!sink) return S_OK;
    if (!object_) return E_FAIL;
    IID events{};
    HRESULT rc = EventsInterface(&events);
    if (FAILED(rc)) return rc;
    void* c = nullptr;
    // A success that brings no pointer is turned into E_NOINTERFACE, so the code below can use the
    // pointer without another check.
    if (FAILED(rc = object_->QueryInterface(IID_IConnectionPointContainer, &c)) || !c) return FAILED(rc) ? rc : E_NOINTERFACE;
    auto* container = static_cast<IConnectionPointContainer*>(c);
    IConnectionPoint* point = nullptr;
    rc = container->FindConnectionPoint(events, &point);
    // The connection point has its own reference, so the container isn't needed whatever the
    // search gave.
    container->Release();
    if (FAILED(rc) || !point) return FAILED(rc) ? rc : E_NOINTERFACE;
    DWORD cookie = 0;
    if (FAILED(rc = point->Advise(sink, &cookie))) {
      point->Release();
      return rc;
    }
    // Stored only after Advise succeeded: a point that isn't null always comes with a valid cookie
    // to end it by.
    point_ = point;
    cookie_ = cookie;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ClassTypeInfo(ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!object_) return E_NOINTERFACE;
    void* p = nullptr;
    HRESULT rc = object_->QueryInterface(IID_IProvideClassInfo, &p);
    if (FAILED(rc) || !p) return FAILED(rc) ? rc : E_NOINTERFACE;
    auto* provider = static_cast<IProvideClassInfo*>(p);
    rc = provider->GetClassInfo(out);
    provider->Release();
    return rc;
  }
  HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close() override {
    // The sink is disconnected while the object is still held, and only then is the object let go.
    ConnectEvents(nullptr);
    if (object_) object_->Release();
    object_ = nullptr;
    if (ambient_) ambient_->Release();
    ambient_ = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Dispatch(IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!object_) return E_NOINTERFACE;
    void* d = nullptr;
    // The query counts the interface for the caller. A failure leaves the local pointer null, and
    // so the result too.
    const HRESULT rc = object_->QueryInterface(IID_IDispatch, &d);
    *out = static_cast<IDispatch*>(d);
    return rc;
  }
  HRESULT STDMETHODCALLTYPE SetAmbient(IDispatch* ambient) override {
    // The new object is counted before the old one is released, so that handing in the same one
    // again can't destroy it in between.
    if (ambient) ambient->AddRef();
    if (ambient_) ambient_->Release();
    ambient_ = ambient;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AmbientChanged(DISPID) override { return object_ ? S_OK : E_FAIL; }

 protected:
  bool answers(REFIID iid) const override { return iid == IID_IKControl; }

 private:
  IUnknown* object_ = nullptr;
  IDispatch* ambient_ = nullptr;
  IConnectionPoint* point_ = nullptr;  // where the events sink is advised
  DWORD cookie_ = 0;
};

// A font handed to controls as their container's ambient font: its properties as a control
// reads and the form writes them through automation. Not aggregated.
class Font final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (!n) return E_INVALIDARG;
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || !count) return E_INVALIDARG;
    // Every slot is filled first, so names that aren't looked up also come back as unknown.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    static const struct {
      const char* name;
      DISPID id;
    } kNames[] = {{"Name", kName},           {"Size", kSize},     {"Bold", kBold},      {"Italic", kItalic},
                  {"Underline", kUnderline}, {"Strikethrough", kStrike}, {"Weight", kWeight}, {"Charset", kCharset}};
    for (const auto& n : kNames) {
      const WCHAR* w = names[0];
      const char* a = n.name;
      while (w && *w && *a && std::toupper(int(*w)) == std::toupper(int(*a))) ++w, ++a;
      // Both strings must end together; a mere beginning such as "Siz" matches nothing.
      if (w && !*w && !*a) ids[0] = n.id;
    }
    // Only the first name is a property. Further names would be arguments, which no property has,
    // so asking for them fails although the first identifier is filled in.
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT* argumentError) override {
    if (iid != IID_NULL) return E_INVALIDARG;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      VARIANT v;
      VariantInit(&v);
      // The four switches need no mention, as VT_BOOL is what is left over. An unknown identifier
      // gets it too, but the next line turns it away before anything is converted.
      const VARTYPE want = id == kName ? VT_BSTR : id == kSize ? VT_CY : id == kWeight || id == kCharset ? VT_I2 : VT_BOOL;
      if (id < kName || id > kCharset || id == 1) return DISP_E_MEMBERNOTFOUND;
      // Converts into a copy, so the caller's variant stays untouched and related types are
      // accepted, such as a weight given as a 32-bit integer.
      if (FAILED(VariantChangeType(&v, &params->rgvarg[0], 0, want))) {
        if (argumentError) *argumentError = 0;
        return DISP_E_TYPEMISMATCH;
      }
      switch (id) {
        // A null string counts as empty. The length is taken from the string itself, so embedded
        // zero characters are kept.
        case kName: name_.assign(v.bstrVal ? v.bstrVal : u"", v.bstrVal ? SysStringLen(v.bstrVal) : 0); break;
        case kSize: size_ = v.cyVal; break;
        // Bold has no field of its own and overwrites the weight: a weight of 650 becomes 700 or
        // 400. Reading goes the other way and calls 600 or more bold.
        case kBold: weight_ = v.boolVal ? 700 : 400; break;
        case kItalic: italic_ = v.boolVal != 0; break;
        case kUnderline: underline_ = v.boolVal != 0; break;
        case kStrike: strike_ = v.boolVal != 0; break;
        case kWeight: weight_ = v.iVal; break;
        case kCharset: charset_ = v.iVal; break;
        default: break;
      }
      VariantClear(&v);
      return S_OK;
    }
    // A method call is accepted as a read because automation callers often set both flags for a
    // property.
    if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
    if (params && params->cArgs) return DISP_E_BADPARAMCOUNT;
    VARIANT scratch;
    // A caller that wants no value still runs the same path; the scratch variant takes the value
    // and is cleared at the end, which frees a name's string.
    if (!result) result = &scratch;
    // Overwrites the variant without freeing what it held, so the caller has to pass one that owns
    // nothing.
    VariantInit(result);
    auto boolean = [&](bool b) {
      result->vt = VT_BOOL;
      result->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    };
    switch (id) {
      case kName:
        result->vt = VT_BSTR;
        // The caller gets a string of its own and frees it by clearing the variant.
        result->bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(name_.data()), UINT(name_.size()));
        break;
      case kSize:
        result->vt = VT_CY;
        result->cyVal = size_;
        break;
      case kBold: boolean(weight_ >= 600); break;
      case kItalic: boolean(italic_); break;
      case kUnderline: boolean(underline_); break;
      case kStrike: boolean(strike_); break;
      case kWeight:
        result->vt = VT_I2;
        result->iVal = weight_;
        break;
      case kCharset:
        result->vt = VT_I2;
        result->iVal = charset_;
        break;
      default: return DISP_E_MEMBERNOTFOUND;
    }
    if (result == &scratch) VariantClear(&scratch);
    return S_OK;
  }

 private:
  // Private, so a font can end only through Release and can't be put on the stack.
  ~Font() = default;
  // Invoke's range check takes kName as the lowest and kCharset as the highest, with 1 left out. A
  // new property has to keep to that or change the check.
  enum : DISPID { kName = 0, kSize = 2, kBold = 3, kItalic = 4, kUnderline = 5, kStrike = 6, kWeight = 7, kCharset = 8 };
  std::atomic<ULONG> refs_{1};
  std::u16string name_ = u"MS Sans Serif";
  // The starting size is 8 points.
  LONGLONG size_ = 80000;  // points x 10 000
  SHORT weight_ = 400, charset_ = 0;
  bool italic_ = false, underline_ = false, strike_ = false;
};

// The application object and its class manager: one for the process.
class Application final : public IKClassMgr {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The application object and its class manager are one object.
    if (iid != IID_IUnknown && iid != IID_IKApplication && iid != IID_IKClassMgr) return E_NOINTERFACE;
    *out = static_cast<IKClassMgr*>(this);
    // One count serves all three interfaces, as they share one pointer.
    ++refs_;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // The count never falls below 1, because the object is static and must not be deleted. Releasing
  // at 1 just answers 1 again.
  ULONG STDMETHODCALLTYPE Release() override { return refs_ > 1 ? --refs_ : ULONG(1); }  // lives with the library
  // Makes one object of the given kind and hands over its first reference. The service has to be
  // aggregated, the font must not be, and the part, document and control may be either. A failure
  // leaves the result null.
  HRESULT STDMETHODCALLTYPE CreateObject(DWORD kind, IUnknown* outer, IUnknown** inner) override {
    if (!inner) return E_POINTER;
    *inner = nullptr;
    if (kind == kVnkService) {
      if (!outer) return CLASS_E_NOAGGREGATION;
      auto* v = new (std::nothrow) Service(outer);
      if (!v) return E_OUTOFMEMORY;
      *inner = v->inner();
      return S_OK;
    }
    if (kind == kVnkPart) {
      auto* p = new (std::nothrow) Part(outer);
      if (!p) return E_OUTOFMEMORY;
      *inner = p->inner();
      return S_OK;
    }
    if (kind == kVnkDocument) {
      auto* d = new (std::nothrow) Document(outer);
      if (!d) return E_OUTOFMEMORY;
      *inner = d->inner();
      return S_OK;
    }
    if (kind == kVnkControl) {
      auto* c = new (std::nothrow) Control(outer);
      if (!c) return E_OUTOFMEMORY;
      *inner = c->inner();
      return S_OK;
    }
    if (kind == kVnkFont) {
      // The font has no separate inner unknown, so it couldn't pass its references on to an outer
      // object.
      if (outer) return CLASS_E_NOAGGREGATION;
      auto* f = new (std::nothrow) Font;
      if (!f) return E_OUTOFMEMORY;
      *inner = f;
      return S_OK;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

Application gApplication;

}  // namespace

extern "C" __attribute__((visibility("default"))) IUnknown* VnkApplication() {
  // Counted for the caller, who releases it when done.
  gApplication.AddRef();
  return static_cast<IKClassMgr*>(&gApplication);
}

// The library's exports by number, ended by an entry of zero. Ordinal 1 leads to the application
// object, from which the class manager is asked for.
extern "C" __attribute__((visibility("default"))) const VrOrdinalEntry VrOrdinals_VNKOLE32[] = {
    {1, reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&VnkApplication))},
    {0, nullptr},
};
