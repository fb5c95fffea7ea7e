// The engine's own small COM objects: the counted, aggregatable base with its list of live
// objects, and the connection points through which native controls announce their events.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrtapi.h"
#include "win32/ocidl.h"
#include "win32/oleauto.h"

namespace layoutrt::com {

// A reference-counted object that may be aggregated. Its inner unknown counts and answers
// IUnknown; every other interface is asked of the derived class (match). Every object is on
// the process-wide list of live objects from construction to destruction.
class LRTAPI ComObject {
 public:
  ComObject(const char* className, IUnknown* outer);
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject();

  IUnknown* controlling() const { return controlling_; }
  IUnknown* inner() { return &inner_; }
  const char* className() const { return name_; }
  ULONG count() const { return count_; }

 protected:
  // The object's interfaces other than IUnknown; *out is null on entry.
  virtual HRESULT match(REFIID iid, void** out) = 0;

 private:
  struct Inner : IUnknown {
    ComObject* self;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
  };
  IUnknown* controlling_;
  Inner inner_;
  ULONG count_ = 1;
  char name_[40];
  ComObject* older_ = nullptr;
  ComObject* newer_ = nullptr;
  friend long LiveComObjects();
  friend int ComObjectReport(const char* reporter);
};

LRTAPI long LiveComObjects();
// Appends the live objects, newest first, to the leak log "comobjects.log" in the current
// folder: 1, or 0 when the log cannot be opened.
LRTAPI int ComObjectReport(const char* reporter);

// IUnknown of an interface of a ComObject: passed to the controlling unknown.
#define VR_COM_FORWARD_UNKNOWN                                                                    \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {                      \
    return controlling()->QueryInterface(iid, out);                                               \
  }                                                                                               \
  ULONG STDMETHODCALLTYPE AddRef() override { return controlling()->AddRef(); }                    \
  ULONG STDMETHODCALLTYPE Release() override { return controlling()->Release(); }

constexpr int kConnectionSlots = 25;

class CPContainer;

// One outgoing interface's connections: 25 entries; a cookie is the entry's index plus 1.
class LRTAPI ConnectionPoint final : public ComObject, public IConnectionPoint {
 public:
  ConnectionPoint(IUnknown* outer, const IID& iid);
  ~ConnectionPoint() override;
  VR_COM_FORWARD_UNKNOWN
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

  const IID& iid() const { return iid_; }
  const CONNECTDATA& entry(int i) const { return entries_[i]; }

 protected:
  HRESULT match(REFIID iid, void** out) override;

 private:
  friend class CPContainer;
  CPContainer* container_ = nullptr;
  CONNECTDATA entries_[kConnectionSlots] = {};
  IID iid_;
};

class LRTAPI CPContainer final : public ComObject, public IConnectionPointContainer {
 public:
  explicit CPContainer(IUnknown* outer);
  VR_COM_FORWARD_UNKNOWN
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
  // Lists a point in the first free entry: 1, or 0 when all 25 are taken.
  int add(ConnectionPoint* point);
  ConnectionPoint* point(int i) const { return points_[i]; }

 protected:
  HRESULT match(REFIID iid, void** out) override;

 private:
  ConnectionPoint* points_[kConnectionSlots] = {};
};

// The class's type information, handed out by IProvideClassInfo.
class LRTAPI ProvideClassInfo final : public ComObject, public IProvideClassInfo {
 public:
  ProvideClassInfo(IUnknown* outer, ITypeInfo* info);
  ~ProvideClassInfo() override;
  VR_COM_FORWARD_UNKNOWN
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;

 protected:
  HRESULT match(REFIID iid, void** out) override;

 private:
  ITypeInfo* info_;
};

}  // namespace layoutrt::com
