// The engine's COM object base and its connection points (see comobjects.h).
#include "comobjects.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "vrplat/hostpath.h"

namespace layoutrt::com {
namespace {
// Gives COM objects their identity and lifetime, and builds connection points, their container and
// class information on that base. Each object links itself into a global list when constructed and
// leaves it when destroyed; the report of unfreed objects walks that list. Inner counts the
// references and passes interface ids other than IUnknown to the derived class's match, which adds
// a reference and hands out its own interface. A client finds a point by interface id, gives its
// sink to Advise and keeps the cookie for Unadvise, while the enumerators walk the same tables in
// place.
ComObject* gNewest = nullptr;
long gLive = 0;
}  // namespace

ComObject::ComObject(const char* className, IUnknown* outer) {
  inner_.self = this;
  // Without an outer object this one controls itself. An outer is kept as a plain pointer with no
  // reference added here.
  controlling_ = outer ? outer : &inner_;
  const char* n = className && *className ? className : "<unnamed>";
  // strncpy writes no terminator when the name fills the buffer, so the next line sets one; longer
  // names are cut.
  std::strncpy(name_, n, sizeof name_ - 1);
  name_[sizeof name_ - 1] = 0;
  older_ = gNewest;
  if (gNewest) gNewest->newer_ = this;
  gNewest = this;
  ++gLive;
}
ComObject::~ComObject() {
  // Both neighbours are joined first; the head moves to the older object only when the newest one
  // goes.
  if (older_) older_->newer_ = newer_;
  if (newer_) newer_->older_ = older_;
  if (gNewest == this) gNewest = older_;
  --gLive;
}
HRESULT ComObject::Inner::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown) {
    self->controlling_->AddRef();
    *out = self->controlling_;
    return S_OK;
  }
  *out = nullptr;
  // The result is already null here, so a match that refuses the id can return without touching
  // it.
  return self->match(iid, out);
}
ULONG ComObject::Inner::AddRef() { return ++self->count_; }
ULONG ComObject::Inner::Release() {
  // The count is copied first because count_ is gone once self is deleted.
  const ULONG n = --self->count_;
  if (n == 0) delete self;
  return n;
}

long LiveComObjects() { return gLive; }
// The report goes to the user's own Vandrel folder, never to whatever folder is current.
int ComObjectReport(const char* reporter) {
  const std::string path = vrplat::VandrelHome() + "/comobjects.log";
  // Opened for appending, so earlier reports stay in the file.
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return 0;
  std::fprintf(f, "%s reports %ld unfreed ComObjects\n", reporter ? reporter : "", gLive);
  for (ComObject* o = gNewest; o; o = o->older_) std::fprintf(f, "    Unfreed Classname: %s\n", o->name_);
  std::fclose(f);
  return 1;
}

namespace {
// The entry after `position` that holds something, or kConnectionSlots at the end.
template <typename Full>
int advance(int position, Full full) {
  // Steps before it tests: with entries 0 and 3 taken, -1 gives 0, 0 gives 3, and 3 gives
  // kConnectionSlots.
  do ++position;
  while (position < kConnectionSlots && !full(position));
  return position;
}

// The walk shared by both enumerators: the entries of a 25-entry table that hold something,
// with the table's owner kept alive while the walk exists. Hand(source, index, item) writes
// the entry into the caller's array (or, for a null array, drops what it would hand out).
template <typename Interface, typename Item, typename Source, typename Traits>
class Enumerator final : public ComObject, public Interface {
 public:
  Enumerator(Source* source, int position) : ComObject(Traits::kName, nullptr), source_(source), position_(position) {
    source_->AddRef();
  }
  ~Enumerator() override { source_->Release(); }
  VR_COM_FORWARD_UNKNOWN
  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* items, ULONG* fetched) override {
    // Counts the entries passed, and is also the index into the caller's array: asked for 3 with 2
    // left, it ends at 2.
    ULONG n = 0;
    for (ULONG i = 0; i < count; ++i) {
      position_ = step();
      if (position_ >= kConnectionSlots) break;
      Traits::hand(source_, position_, items ? &items[n] : nullptr);
      ++n;
    }
    if (fetched) *fetched = n;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // The position test ends the loop at the end of the table, however large the count.
    for (ULONG i = 0; i < count && position_ < kConnectionSlots; ++i) position_ = step();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = -1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(Interface** copy) override {
    if (!copy) return E_POINTER;
    // The copy goes on from the same position and takes its own reference on the source through
    // the constructor.
    auto* c = new (std::nothrow) Enumerator(source_, position_);
    if (!c) return E_FAIL;
    *copy = c;
    return S_OK;
  }

 protected:
  HRESULT match(REFIID iid, void** out) override {
    if (iid != Traits::iid()) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<Interface*>(this);
    return S_OK;
  }

 private:
  // Reads the live table, not a snapshot: an entry filled beyond the position is still met, one
  // filled before it only after Reset.
  int step() const {
    return advance(position_, [this](int i) { return Traits::taken(source_, i); });
  }
  Source* source_;
  // The entry last passed, not the next one; -1 stands before entry 0.
  int position_;
};

struct ConnectionTraits {
  static constexpr const char* kName = "TEnumConnections";
  static const IID& iid() { return IID_IEnumConnections; }
  static bool taken(const ConnectionPoint* p, int i) { return p->entry(i).pUnk != nullptr; }
  // The sinks are lent, not counted: the caller does not release them.
  // The sink is handed out with a reference added, as COM has it: the caller releases it.
  static void hand(const ConnectionPoint* p, int i, CONNECTDATA* out) {
    if (!out) return;
    *out = p->entry(i);
    if (out->pUnk) out->pUnk->AddRef();
  }
};
struct PointTraits {
  static constexpr const char* kName = "TEnumPoints";
  static const IID& iid() { return IID_IEnumConnectionPoints; }
  static bool taken(const CPContainer* c, int i) { return c->point(i) != nullptr; }
  static void hand(const CPContainer* c, int i, IConnectionPoint** out) {
    if (!out) return;
    c->point(i)->AddRef();
    *out = c->point(i);
  }
};
using EnumConnections = Enumerator<IEnumConnections, CONNECTDATA, ConnectionPoint, ConnectionTraits>;
using EnumPoints = Enumerator<IEnumConnectionPoints, IConnectionPoint*, CPContainer, PointTraits>;
}  // namespace

ConnectionPoint::ConnectionPoint(IUnknown* outer, const IID& iid) : ComObject("TConnectionPoint", outer), iid_(iid) {}
ConnectionPoint::~ConnectionPoint() {
  // Gives back the references of sinks still connected.
  for (CONNECTDATA& e : entries_)
    if (e.pUnk) e.pUnk->Release();
}
HRESULT ConnectionPoint::match(REFIID iid, void** out) {
  if (iid != IID_IConnectionPoint) return E_NOINTERFACE;
  AddRef();
  *out = static_cast<IConnectionPoint*>(this);
  return S_OK;
}
HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}
HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  // Set by CPContainer::add; a point not yet added has no container to name.
  if (!container_) {
    *container = nullptr;
    return E_FAIL;
  }
  container_->AddRef();
  *container = container_;
  return S_OK;
}
HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_FAIL;
  int free = 0;
  while (free < kConnectionSlots && entries_[free].pUnk) ++free;
  // Tested before the sink is queried, so a full table leaves no reference to give back.
  if (free == kConnectionSlots) return E_FAIL;
  void* queried = nullptr;
  // The reference QueryInterface adds is the one the table keeps until Unadvise or destruction. On
  // failure the slot and the cookie stay untouched.
  if (HRESULT hr = sink->QueryInterface(iid_, &queried); FAILED(hr)) return hr;
  entries_[free].pUnk = static_cast<IUnknown*>(queried);
  // Slot number plus one, so 0 is never a valid cookie. Freed slots are reused: after cookie 2 is
  // released, a later sink may receive 2 again.
  entries_[free].dwCookie = DWORD(free + 1);
  *cookie = DWORD(free + 1);
  return S_OK;
}
HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  if (cookie == 0 || cookie > DWORD(kConnectionSlots)) return E_FAIL;
  CONNECTDATA& e = entries_[cookie - 1];
  if (!e.pUnk) return E_FAIL;  // already free: the table stays as it is
  IUnknown* sink = e.pUnk;
  // The slot is cleared before Release, which may run the sink's own code; a call back into this
  // point then finds the entry free.
  e = CONNECTDATA{};
  sink->Release();
  return S_OK;
}
HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (!connections) return E_POINTER;
  // Qualified because inside this method the plain name means the method itself, not the
  // enumerator type.
  auto* e = new (std::nothrow) layoutrt::com::EnumConnections(this, -1);
  if (!e) return E_FAIL;
  *connections = e;
  return S_OK;
}

CPContainer::CPContainer(IUnknown* outer) : ComObject("TCPContainer", outer) {}
HRESULT CPContainer::match(REFIID iid, void** out) {
  if (iid != IID_IConnectionPointContainer) return E_NOINTERFACE;
  AddRef();
  *out = static_cast<IConnectionPointContainer*>(this);
  return S_OK;
}
int CPContainer::add(ConnectionPoint* point) {
  // Takes the first free slot, or returns 0 when full and leaves the point unlinked. Neither
  // pointer is counted here.
  for (ConnectionPoint*& p : points_)
    if (!p) {
      p = point;
      point->container_ = this;
      return 1;
    }
  return 0;
}
HRESULT CPContainer::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (!points) return E_POINTER;
  auto* e = new (std::nothrow) EnumPoints(this, -1);
  if (!e) return E_FAIL;
  *points = e;
  return S_OK;
}
HRESULT CPContainer::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  // The first point with the id wins; a second one with the same id is reached only by
  // enumeration.
  for (ConnectionPoint* p : points_)
    if (p && p->iid() == iid) {
      p->AddRef();
      *point = p;
      return S_OK;
    }
  return E_FAIL;
}

ProvideClassInfo::ProvideClassInfo(IUnknown* outer, ITypeInfo* info)
    : ComObject("TProvideClassInfo", outer), info_(info) {
  if (info_) info_->AddRef();
}
ProvideClassInfo::~ProvideClassInfo() {
  if (info_) info_->Release();
}
HRESULT ProvideClassInfo::match(REFIID iid, void** out) {
  if (iid != IID_IProvideClassInfo) return E_NOINTERFACE;
  AddRef();
  *out = static_cast<IProvideClassInfo*>(this);
  return S_OK;
}
HRESULT ProvideClassInfo::GetClassInfo(ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = info_;
  // Without type information the caller gets null along with the failure; otherwise it receives a
  // reference of its own.
  if (!info_) return E_FAIL;
  info_->AddRef();
  return S_OK;
}

}  // namespace layoutrt::com
