// Ole values: the value's slots (storage, conversion, refused operators) and its methods
// (clipboard, insertion, verbs, links), over a variable container and object sites whose
// objects the desktop's OLE bridge makes. The bridge hosts no foreign server: objects come
// from storages only, and creating, editing or running a verb of a foreign object fails.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RTL/oleclip.h"
#include "RTL/refusals.h"

#include "DB/keldb.h"
#include "RTL/numeric.h"
#include "coresvc/appinfo.h"
#include "coresvc/dosfile.h"
#include "coresvc/resload.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/handles.h"
#include "kelrun/RTL/olevalue.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "maker/vnkole32.h"
#include "vrplat/lebytes.h"
#include "win32/oleauto.h"

namespace krole {
using D = kelDatum;

constexpr std::int32_t kOleType = 11;  // value properties of OLE objects
// Everything done to a storage record goes through this service. While it is null, nothing can be
// created, cloned or loaded, and killRecord does nothing.
const kelOleStorageService* gStorage = nullptr;
kelOleInsertDialog gInsertDialog = nullptr;

void* cloneRecord(void* r) { return r && gStorage ? gStorage->clone(r) : nullptr; }
void killRecord(void* r) {
  if (r && gStorage) gStorage->kill(r);
}
void* newRecord() { return gStorage ? gStorage->create() : nullptr; }
// A record begins with its IStorage pointer, so the first pointer-sized field is read directly. A
// record can exist and still give null here, which callers treat as having no object.
IStorage* storageOf(void* r) { return r ? *static_cast<IStorage**>(r) : nullptr; }

IKClassMgr* classManager() {
  APInfo* app = AppGetInfo();
  return app ? static_cast<IKClassMgr*>(app->oleClassManager) : nullptr;
}

// The converter's count includes the closing zero, so the text is cut to n - 1 at the end: "abc"
// needs 4 bytes and comes back with length 3.
std::string ansi(const WCHAR* w) {
  if (!w) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(std::size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.resize(std::size_t(n - 1));
  return s;
}
// The result has at least one element and is zero filled, so data() is a terminated text even when
// the conversion fails.
std::vector<WCHAR> wide(const char* a) {
  int n = MultiByteToWideChar(CP_ACP, 0, a, -1, nullptr, 0);
  std::vector<WCHAR> w(std::size_t(n > 0 ? n : 1), 0);
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, a, -1, w.data(), n);
  return w;
}

// ---- the variable container ---------------------------------------------------------------------
UINT gLinkSource = 0, gEmbedSource = 0;
// The clipboard format of a paste mode: "Link Source" to link (1), "Embed Source" to embed (0).
UINT pasteFormat(int mode) {
  // Both formats are registered together on first use, so testing one of them is enough.
  if (!gLinkSource) {
    gLinkSource = RegisterClipboardFormatA("Link Source");
    gEmbedSource = RegisterClipboardFormatA("Embed Source");
  }
  return mode ? gLinkSource : gEmbedSource;
}

struct Container;
// The second interface: the object descriptor of the clipboard.
struct Descriptor : IUnknown {
  // The descriptor lives inside its container and has no count of its own. Its three IUnknown
  // methods forward here, so a reference to either interface keeps the whole container alive and
  // both answer the same queries.
  Container* outer;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  virtual HRESULT STDMETHODCALLTYPE Ready() { return 1; }
  // A zero flag fills the record of 140 bytes: the format, two "%s" texts at bytes 4 and 68,
  // 8 and 1.
  virtual HRESULT STDMETHODCALLTYPE Fill(DWORD flag, std::uint8_t* record);
};
IID bridgeIid(std::uint32_t n) { return VnkBridgeIid(n); }

// The COM object a value presents as the owner of its embedded object. It answers a few interface
// ids itself and passes the others to the inner document, which is created with the container as
// its outer object. The order of the virtual methods fixes their place in the vtable, which is how
// a COM caller reaches them, so they must not be reordered.
struct Container : IUnknown {
  Descriptor second;
  char name[80] = {};
  WCHAR wideName[80] = {};
  int pasteMode = 0;
  IUnknown* inner = nullptr;
  // This first reference belongs to whoever made the container, here the value's State, and
  // releaseContainer gives it back.
  ULONG refs = 1;
  Container() {
    second.outer = this;
    pasteFormat(0);
    if (!APloadStringA(nullptr, 20026, name, sizeof name)) std::strcpy(name, "Kelscript variable");
    name[sizeof name - 1] = 0;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Both interfaces of the container share one count, so one AddRef below serves either branch.
    // An interface answered by the inner document is counted by that document, which is why that
    // branch returns before the AddRef.
    if (iid == IID_IUnknown || iid == bridgeIid(0x106) || iid == bridgeIid(0x113))
      *out = static_cast<IUnknown*>(this);
    else if (iid == bridgeIid(0x111) || iid == bridgeIid(0x114))
      *out = &second;
    else
      return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    if (--refs) return refs;
    // The member is cleared before the document is released, so a query that arrives during the
    // release finds no inner object instead of one being torn down.
    if (IUnknown* i = inner) {
      inner = nullptr;
      i->Release();
    }
    delete this;
    return 0;
  }
  virtual HRESULT STDMETHODCALLTYPE Zero() { return 0; }
  virtual HRESULT STDMETHODCALLTYPE Rectangle(RECT* r) {
    if (r) *r = RECT{};
    return E_FAIL;
  }
  // The caller gets a pointer into the container's own buffer. It must not be freed, it lasts only
  // as long as the container, and the next call rewrites it, for instance after edit has set
  // another name.
  virtual HRESULT STDMETHODCALLTYPE Name(LPOLESTR* out) {
    MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, 80);
    wideName[79] = 0;
    if (out) *out = wideName;
    return S_OK;
  }
  // Connects the bridge's document to the container; without the bridge it stays unconnected.
  void connect() {
    if (IKClassMgr* m = classManager()) {
      if (FAILED(m->CreateObject(kVnkDocument, this, &inner))) inner = nullptr;
    }
  }
};
HRESULT Descriptor::QueryInterface(REFIID iid, void** out) { return outer->QueryInterface(iid, out); }
ULONG Descriptor::AddRef() { return outer->AddRef(); }
ULONG Descriptor::Release() { return outer->Release(); }
// The fields fill the 140 bytes without a gap: the format at 0 to 3, the texts at 4 to 67 and 68
// to 131, then the two numbers at 132 and 136. They are copied bytewise, so the record needs no
// alignment. The format follows the container's paste mode at the time of the call.
HRESULT Descriptor::Fill(DWORD flag, std::uint8_t* record) {
  if (flag || !record) return E_FAIL;
  const std::uint32_t format = pasteFormat(outer->pasteMode);
  std::memcpy(record, &format, 4);
  const WCHAR text[3] = {'%', 's', 0};
  for (int at : {4, 68}) {
    std::memset(record + at, 0, 64);  // up to the next field
    std::memcpy(record + at, text, sizeof text);
  }
  const std::uint32_t eight = 8, one = 1;
  std::memcpy(record + 132, &eight, 4);
  std::memcpy(record + 136, &one, 4);
  return 0;
}

// ---- the object site ----------------------------------------------------------------------------
struct Verb {
  std::string name;
  std::int32_t first, second;
};
// The place of one object inside a container, and the owner of that object's storage record. The
// container is held without a reference, so a site must be released before its container, as clear
// does.
struct Site : IUnknown {
  Container* container;
  std::vector<Verb> verbs;
  std::string serverName;
  bool hasServerName = false;
  RECT rect{};
  void* storage = nullptr;  // the object's storage record
  IUnknown* inner = nullptr;
  IKPart* part = nullptr;   // held without a reference
  IUnknown* link = nullptr; // held without a reference
  ULONG refs = 1;
  explicit Site(Container* c) : container(c) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == bridgeIid(0x105)) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    if (--refs) return refs;
    part = nullptr;
    // Both borrowed pointers are dropped before the inner object goes. The storage record is
    // killed last, because the part was initialized on the IStorage inside it.
    link = nullptr;
    if (IUnknown* i = inner) {
      inner = nullptr;
      i->Release();
    }
    killRecord(storage);
    delete this;
    return 0;
  }
  virtual HRESULT STDMETHODCALLTYPE Save(void*) { return E_FAIL; }
  virtual HRESULT STDMETHODCALLTYPE Zero() { return 0; }
  virtual HRESULT STDMETHODCALLTYPE Rectangles(RECT* position, RECT* clip) {
    if (position) *position = rect;
    if (clip) *clip = RECT{};
    return 0;
  }
  virtual HRESULT STDMETHODCALLTYPE SetRectangle(const RECT* r) {
    if (r) rect = *r;
    return 0;
  }
  virtual HRESULT STDMETHODCALLTYPE SetSize(const SIZE* s) {
    if (s) {
      rect.right = rect.left + s->cx;
      rect.bottom = rect.top + s->cy;
    }
    return 0;
  }

  // The object of a creation record. Only a storage can give one: the bridge runs no server.
  // A storage record given with the creation belongs to the site from then on.
  bool create(kelOleCreation& c) {
    // Ownership moves before anything can fail. A caller that passed a record must not free it
    // even when this returns false, since releasing the site kills it.
    if (c.storage && !storage) storage = c.storage;
    IKClassMgr* m = classManager();
    if (!m || FAILED(m->CreateObject(kVnkPart, this, &inner)) || !inner) return false;
    void* p = nullptr;
    if (FAILED(inner->QueryInterface(IID_IKPart, &p)) || !p) return false;
    part = static_cast<IKPart*>(p);
    // The reference is given back at once and the pointer stays usable because inner is held. The
    // part is created with the site as its outer object, so a reference kept here could count on
    // the site itself and stop it from ever reaching zero.
    part->Release();
    c.container = container;
    // Without a record in the creation, the one already placed in the site is used, as site()
    // arranges, and otherwise a new one is made. In each case the site owns it.
    if (!c.storage) {
      if (!storage) storage = newRecord();
      c.storage = storage;
    }
    // Only source 1 with a record that really has an IStorage goes on to be loaded. Any other
    // creation ends here, and the caller disposes of the site.
    if (c.source != 1 || !storageOf(c.storage)) return false;
    VnkCreation record{1, 1, container, 0, storageOf(c.storage)};
    if (part->Initialize(this, &record) != S_OK) return false;
    // Verbs are asked for by index until the part has no more. Each name is allocated for the
    // caller, so it is copied and then freed.
    for (LONG i = 0;; ++i) {
      VnkVerb v{};
      if (part->GetVerb(i, &v) != S_OK) break;
      verbs.push_back({ansi(v.name), v.verb, std::int32_t(v.flags)});
      CoTaskMemFree(v.name);
    }
    LPOLESTR type = nullptr;
    // The type name is optional: without it the object still loads, and getServerName answers an
    // empty text.
    if (part->GetTypeName(2, &type) == S_OK && type) {
      serverName = ansi(type);
      hasServerName = true;
      CoTaskMemFree(type);
    }
    void* l = nullptr;
    // Having this interface is what makes the object a link. isLinked, writeToClipboard and the
    // kind stored by saveToStorage all test the pointer. Like part, it is borrowed.
    if (SUCCEEDED(inner->QueryInterface(bridgeIid(0x10B), &l)) && l) {
      link = static_cast<IUnknown*>(l);
      link->Release();
    }
    return true;
  }
  // This must run before the site is released, because Release clears part without hiding or
  // closing it.
  void disconnect() {
    if (part) {
      part->Show(FALSE);
      part->Close();
    }
  }
  bool doVerb(LONG n) { return part && part->DoVerb(n) == S_OK; }
  // The storage record with the object's kind and extent, or null. An object that could not
  // be loaded is answered as it was read, so writing the value loses nothing.
  void* saveToStorage() {
    // The record returned still belongs to the site, so a caller that wants to keep it has to
    // clone it.
    if (!storageOf(storage)) return nullptr;
    // A site that was never given a size keeps the extent the object was stored with.
    if (!part || (rect.right == rect.left && rect.bottom == rect.top)) return storage;
    if (gStorage && gStorage->setExtent) {
      const std::int32_t ppi = 96;
      // The kind is 1 for a link and 2 for an embedded object. The height is negated after
      // conversion, so it rounds exactly as the width does: a site of 96 by 48 pixels stores 2540
      // and -1270.
      gStorage->setExtent(storage, link ? 1 : 2, kelOleExtent(rect.right - rect.left, ppi),
                          -kelOleExtent(rect.bottom - rect.top, ppi));
    }
    return storage;
  }
};

// ---- the value's state ----------------------------------------------------------------------------
struct State {
  Container* container = nullptr;
  Site* site = nullptr;
  void* storage = nullptr;
  Site* savedSite = nullptr;
  void* savedStorage = nullptr;
};
kelHandleTable<State>& states() {
  static kelHandleTable<State> table;
  return table;
}
// The value itself holds a 4-byte handle into the table, not a pointer, and 0 means that it has no
// state yet.
std::uint32_t handleOf(D* v) {
  std::uint32_t h;
  std::memcpy(&h, static_cast<kelOle*>(v)->state, 4);
  return h;
}
State* find(D* v) {
  const std::uint32_t h = handleOf(v);
  return h ? states().get(h) : nullptr;
}
// Unlike find, this creates a missing state. Code that only wants to look at a value uses find, so
// that reading does not give an empty value a state.
State& state(D* v) {
  if (State* s = find(v)) return *s;
  auto* s = new State;
  const std::uint32_t h = states().add(s);
  // A handle of 0 means the table did not take the state, so it is deleted before the error. The
  // lines below still use s, so they count on kelValueError not returning.
  if (!h) {
    delete s;
    kelValueError(kelMsgClass, 34822);
  }
  std::memcpy(static_cast<kelOle*>(v)->state, &h, 4);
  return *s;
}

void releaseContainer(State& s) {
  if (Container* c = s.container) {
    s.container = nullptr;
    c->Release();
    CoFreeUnusedLibraries();
  }
}
// The caller's pointer is cleared first, through the reference, so nothing that runs during the
// disconnect can reach the site by way of the state.
void releaseSite(Site*& site) {
  if (Site* p = site) {
    site = nullptr;
    p->disconnect();
    p->Release();
  }
}
// Drops the object in whichever form it is held, loaded or pending. The container and the saved
// pair are left alone, which replaceObject depends on when it undoes a failed load.
void releaseObject(State& s) {
  releaseSite(s.site);
  void* r = s.storage;
  s.storage = nullptr;
  killRecord(r);
  CoFreeUnusedLibraries();
}
Container* container(State& s) {
  if (!s.container) {
    // The container is stored in the state before it connects, so a call back during connect finds
    // this one and does not make a second.
    s.container = new Container;
    s.container->connect();
  }
  return s.container;
}
// The current site is overwritten without being released, so callers must have moved it away or
// know that there is none.
Site* newSite(State& s) {
  s.site = new Site(container(s));
  return s.site;
}
// The current site; a pending storage is loaded into a new one first (which stays current even
// when the load fails).
Site* site(State& s) {
  if (!s.storage) return s.site;
  Site* p = newSite(s);
  p->storage = s.storage;
  s.storage = nullptr;
  kelOleCreation c{1, 1, p->container, 0, nullptr, nullptr};
  p->create(c);
  return p;
}
// The object of a creation record in place of the current one, which stays when it fails.
bool replaceObject(D* v, kelOleCreation& c) {
  State& s = state(v);
  s.savedSite = s.site;
  s.savedStorage = s.storage;
  s.site = nullptr;
  s.storage = nullptr;
  Site* p = newSite(s);
  if (p->create(c)) {
    v->flags = std::uint8_t((v->flags | kelFlagAssigned) & ~(kelFlagBlank | kelFlagError));
    releaseSite(s.savedSite);
    killRecord(s.savedStorage);
    s.savedStorage = nullptr;
    CoFreeUnusedLibraries();
    return true;
  }
  releaseObject(s);
  s.site = s.savedSite;
  s.storage = s.savedStorage;
  s.savedSite = nullptr;
  s.savedStorage = nullptr;
  // A value that had no object before the failed attempt gives up its container too, so pointers
  // to that container, including the one in c, must not be used after a false result.
  if (s.container && !s.site && !s.storage) releaseContainer(s);
  return false;
}

// ---- slots ---------------------------------------------------------------------------------------
void clear(D* v) {
  // The handle is zeroed before anything is released, so the value already counts as empty during
  // the teardown. The object goes before the container because the site points to the container
  // without holding it.
  const std::uint32_t h = handleOf(v);
  if (h) {
    State* s = states().release(h);
    std::memset(static_cast<kelOle*>(v)->state, 0, 4);
    if (s) {
      releaseObject(*s);
      releaseContainer(*s);
      delete s;
    }
  }
  kelSetUnassigned(v);
}
void destructor(D* v, int flags) {
  clear(v);
  v->table = kelDatumTable();
  // Bit 1 asks for the memory as well, and is only for values allocated on the heap.
  if (flags & 1) std::free(v);
}
void setToNull(D* v) {
  clear(v);
  kelSetPlainAssigned(v);
}
// A blank value counts as assigned but has no object, which is why needsObject tests for blank
// separately.
void setToBlank(D* v) {
  setToNull(v);
  v->flags |= kelFlagBlank;
}
// An unassigned source leaves the target unassigned and returns 0. Otherwise the base table's
// assign slot does the work.
int assign(D* t, D* s, int flags) {
  s = kelResolveOperand(s);
  if (!kelCheckAssigned(s)) {
    kelClearAssigned(t);
    return 0;
  }
  return reinterpret_cast<int (*)(D*, D*, int)>(kelDatumTable()->slot[kelSlotAssign])(t, s, flags);
}
void* recordOf(const std::uint8_t* p) {
  void* r = nullptr;
  std::memcpy(&r, p + kelRec::Data, sizeof r);
  return r;
}
// The storage record of the value's object as it stands now (not handed over), or null.
void* currentRecord(D* v) {
  State* s = find(v);
  return s ? (s->site ? s->site->saveToStorage() : s->storage) : nullptr;
}
// The value property refers to the object's storage; it does not own it.
void toValueProp(D* v, std::uint8_t* p) {
  std::memset(p, 0, kelRec::Size);
  kelRec::setWord(p, kelRec::Flags, kelStateToValuePropFlags(v->flags));
  kelRec::setWord(p, kelRec::Type, kOleType);
  void* r = currentRecord(v);
  std::memcpy(p + kelRec::Data, &r, sizeof r);
}
// Bit 1 of flags means that the property is given away: its record is taken over and the property
// is freed at the end. Otherwise the record is cloned. The type is read early because the error at
// the end names it after p may have been freed.
int assignValueProp(D* v, std::uint8_t* p, int flags) {
  if (find(v)) clear(v);
  const std::int32_t type = kelRec::word(p, kelRec::Type);
  if (kelRec::isBlank(p)) {
    setToBlank(v);
    return 1;
  }
  int result = 1;
  if (type == kOleType) {
    void* r = recordOf(p);
    if (flags & 1) {
      // Without this, kelFreeValueProp below would free the record that the value has just taken.
      std::memset(p + kelRec::Data, 0, sizeof r);  // the storage now belongs to the value
    } else {
      r = cloneRecord(r);
    }
    if (r) {
      state(v).storage = r;
      kelSetPlainAssigned(v);
    } else {
      kelClearAssigned(v);
      result = 0;
    }
  } else {
    std::uint8_t out[kelRec::Size];
    // A property of another type is first converted into a local Ole property. The record made
    // there goes straight to the value, so it needs no clone.
    if (!kelFillFromValueProp(p, out, kOleType, 0)) {
      kelClearAssigned(v);
      result = 0;
    } else if (kelRec::isBlank(out)) {
      setToBlank(v);
    } else if (void* r = recordOf(out)) {
      state(v).storage = r;
      kelSetPlainAssigned(v);
    } else {
      kelClearAssigned(v);
      result = 0;
    }
  }
  if (flags & 1) kelFreeValueProp(p);
  if (!result) kelConversionErrorClasses(nullptr, kelValuePropClassIdOfType(type, 0), kelClassOle, flags);
  return result;
}
// The property is only a view of the source's record. Passing flags 0 makes the target clone it,
// so the two values never share a record.
int readAsOle(D* s, D* t) {
  std::uint8_t r[kelRec::Size];
  toValueProp(s, r);
  return kelSlotOf<int (*)(D*, std::uint8_t*, int)>(t, kelSlotAssignValueProp)(t, r, 0);
}
D* copyImageTo(D* v, void* storage) {
  D* t = static_cast<D*>(storage);
  kelInitOle(t);
  if (!kelIsAssigned(v)) return t;
  readAsOle(v, t);
  return t;
}
// The target's class decides. An Ole target gets a clone of the object, a target whose class is
// not fixed becomes an Ole value itself, a UIObject has its own conversion, and any other fixed
// class is refused. The assigned and blank states are settled first, and an unusable source may
// end the conversion there.
void convertInto(D* s, D* t) {
  if (kelIsPlainAssigned(s)) {
    t->flags = std::uint8_t((t->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError)) |
                            (s->flags & (kelFlagAssigned | kelFlagBlank)));
  } else if (!kelResolveOperandState(s, t, kelCheckArithmetic)) {
    return;
  }
  if (t->classId == kelClassOle) {
    readAsOle(s, t);
    return;
  }
  if (!kelIsFixedClass(t)) {
    kelClear(t);
    copyImageTo(s, t);
    // The target takes the source's state but not its fixed-class mark, so it can still change
    // class later.
    t->flags = std::uint8_t((s->flags & ~kelFlagFixedClass) | kelFlagOwnsStorage);
    return;
  }
  if (t->classId == kelClassUIObject) {
    kelConvertIntoUIObject(s, t);
    return;
  }
  kelConvertRefused(s, t);
}

// ---- methods ---------------------------------------------------------------------------------------
using A = kelDatum* const*;
D* self(D* a) { return kelResolveOperand(a); }
// Methods store false through this before they do anything else, so each early return leaves a
// defined answer. The 1 it returns is the routine's own return value, not the answer, and a caller
// that wants no result may pass null.
int logical(D* result, bool answer) {
  if (result) {
    if (!kelIsFixedClass(result) || result->classId != kelClassLogical) kelRetype(result, kelClassLogical);
    kelAssignLong(result, answer ? 1 : 0);
  }
  return 1;
}
// The checks of a method that needs an object: false when a failed value ends it quietly.
bool needsObject(D* v) {
  if (!kelCheckAssigned(v)) return false;
  // A blank value is an error, whereas an unassigned one just ends the method with its preset
  // answer.
  if (kelIsBlank(v)) kelValueInternalError(34833, __FILE__, __LINE__);
  return true;
}
int failure(D* result, int code) {
  keldb::kelWarnCode(kelMsgClass, code);
  return logical(result, false);
}

// Whether the clipboard holds an object to embed (mode 0) or to link (mode 1).
int canPaste(A a, D* r, int mode) {
  kelClearErrorStack();
  container(state(self(a[0])));
  return logical(r, kelOleClipboardHolds(mode));
}
int canReadFromClipboard(int, A a, D* r) { return canPaste(a, r, 0); }
int canLinkFromClipboard(int, A a, D* r) { return canPaste(a, r, 1); }
// The clipboard's object of the paste mode, loaded from its storage bytes into a new site in
// place of the value's object; the value keeps its object when anything fails.
int fromClipboard(A a, D* r, int mode, int code) {
  kelClearErrorStack();
  logical(r, false);
  D* v = self(a[0]);
  Container* c = container(state(v));
  c->pasteMode = mode;
  void* record = kelOleClipboardTake(mode);
  if (!record) return failure(r, code);
  // From here the record is in the hands of replaceObject, which frees it on failure as well, so
  // neither path below kills it.
  kelOleCreation creation{mode ? 0u : 1u, 1, c, 0, record, nullptr};
  if (!replaceObject(v, creation)) return failure(r, code);
  return logical(r, true);
}
int readFromClipboard(int, A a, D* r) { return fromClipboard(a, r, 0, 33068); }
int linkFromClipboard(int, A a, D* r) { return fromClipboard(a, r, 1, 33069); }

int insertByDialog(int, A a, D* r) {
  kelClearErrorStack();
  logical(r, false);
  D* v = self(a[0]);
  kelOleCreation c{1, 1, container(state(v)), 0, nullptr, nullptr};
  // The dialog fills in the creation. An answer of 0 goes on to the insertion, 1 has a warning of
  // its own, and any other answer, or no dialog being set, gives the general one.
  const int answer = gInsertDialog ? gInsertDialog(&c) : -1;
  if (answer == 1) return failure(r, 33091);
  if (answer != 0 || !replaceObject(v, c)) return failure(r, 33070);
  return logical(r, true);
}
int insertByClass(int, A a, D* r) {
  kelClearErrorStack();
  logical(r, false);
  D* v = self(a[0]);
  char name[256] = "";
  if (!kelArgToString(a[1], name, sizeof name)) return failure(r, 33070);
  CLSID id{};
  if (FAILED(CLSIDFromProgID(wide(name).data(), &id))) return failure(r, 33070);
  // The text form of a class id has 38 characters, so 40 leaves room for the closing zero.
  WCHAR text[40] = {};
  StringFromGUID2(id, text, 40);
  const std::string control = "CLSID\\" + ansi(text) + "\\Control";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, control.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);  // an ActiveX control is no document object
    return failure(r, 33070);
  }
  kelOleCreation c{1, 3, container(state(v)), 0, nullptr, &id};
  if (!replaceObject(v, c)) return failure(r, 33070);
  return logical(r, true);
}
int insertFile(int, A a, D* r) {
  kelClearErrorStack();
  logical(r, false);
  D* v = self(a[0]);
  char name[260] = "";
  if (!kelArgToString(a[1], name, sizeof name)) return failure(r, 33070);
  kelLogical link;
  kelInitLogical(&link);
  // The argument is converted to a Logical, and one that comes out null or blank refuses the
  // insertion instead of counting as false.
  kelAssign(&link, a[2], 0);
  if (!kelIsPlainAssigned(&link)) return failure(r, 33070);
  char full[260] = "";
  if (APInfo* app = AppGetInfo(); app && app->session && VNMfullPathname(app->session, name, full) == 0 && full[0])
    std::strcpy(name, full);
  // The creation carries only a pointer to this text, so the vector has to live until
  // replaceObject has returned.
  std::vector<WCHAR> file = wide(name);
  kelOleCreation c{link.value ? 0u : 1u, 0, container(state(v)), 0, nullptr, file.data()};
  if (!replaceObject(v, c)) return failure(r, 33070);
  return logical(r, true);
}
int writeToClipboard(int, A a, D* r) {
  kelClearErrorStack();
  logical(r, false);
  D* v = self(a[0]);
  if (!needsObject(v)) return 1;
  Site* p = site(state(v));
  // The object goes as its storage, as it stands now: embedded, and as a link when it is one.
  void* record = p ? p->saveToStorage() : nullptr;
  // The record is null whenever p is, so the first test also protects p->link.
  if (!record || !kelOleClipboardPut(record, p->link)) return failure(r, 33812);
  return logical(r, true);
}
int edit(int, A a, D* r) {
  kelClearErrorStack();
  logical(r, false);
  D* v = self(a[0]);
  if (!needsObject(v)) return 1;
  State& s = state(v);
  Container* c = container(s);
  Site* p = site(s);
  if (!p) return failure(r, 33051);
  char name[80] = "";
  // The container hands this name to the bridge through Name. Without a text argument the previous
  // name stays. Both buffers have 80 bytes, so the whole array can be copied.
  if (kelArgToString(a[1], name, sizeof name)) std::memcpy(c->name, name, sizeof name);
  kelSmallInt verb;
  kelInitSmallInt(&verb);
  kelAssign(&verb, a[2], 0);
  if (!kelIsPlainAssigned(&verb) || !p->doVerb(verb.value)) return failure(r, 33051);
  return logical(r, true);
}
int enumVerbs(int, A a, D* r) {
  kelClearErrorStack();
  logical(r, false);
  D* v = self(a[0]);
  if (!needsObject(v)) return 1;
  Site* p = site(state(v));
  // An object without verbs answers false with no warning, and the script's array keeps its
  // contents.
  if (!p || p->verbs.empty()) return 1;
  D* dyn = kelResolveOperand(a[1]);
  if (dyn->classId != kelClassDynArray) kelValueInternalError(34818, __FILE__, __LINE__);
  kelDynEmpty(dyn);
  for (const Verb& verb : p->verbs) {
    kelSmallInt n;
    // Numbers are stored as 16-bit values, the same size that edit accepts for its verb argument.
    kelInitSmallIntWith(&n, std::int16_t(verb.first));
    kelDynSetItem(dyn, verb.name.c_str(), &n);
  }
  return logical(r, true);
}
int getServerName(int, A a, D* r) {
  kelClearErrorStack();
  if (r) {
    if (!kelIsFixedClass(r) || r->classId != kelClassString) kelRetype(r, kelClassString);
    // The empty text is stored first, so a value without an object or a server name answers "" and
    // not whatever the result held before.
    kelAssignString(r, "");
  }
  D* v = self(a[0]);
  if (!needsObject(v)) return 1;
  Site* p = site(state(v));
  if (p && p->hasServerName && r) kelAssignString(r, p->serverName.c_str());
  return 1;
}
int isLinked(int, A a, D* r) {
  kelClearErrorStack();
  logical(r, false);
  D* v = self(a[0]);
  if (!needsObject(v)) return 1;
  // A pending record must be loaded to answer this, since only the loaded object shows whether it
  // is a link.
  Site* p = site(state(v));
  return logical(r, p && p->link);
}
// A link is brought up to date by its server; no server runs here, so no link is alive.
int updateLinkNow(int, A a, D* r) {
  kelClearErrorStack();
  logical(r, false);
  D* v = self(a[0]);
  if (!needsObject(v)) return 1;
  site(state(v));
  return failure(r, 33073);
}

// The number in each row identifies the method, which is how the three forms of insertObject stay
// apart under one name. Number 6 is bound with the registry routines.
const kelRoutineBinding kBindings[] = {
    {kelClassOle, 0, "canReadFromClipboard", &canReadFromClipboard},
    {kelClassOle, 1, "readFromClipboard", &readFromClipboard},
    {kelClassOle, 2, "writeToClipboard", &writeToClipboard},
    {kelClassOle, 3, "edit", &edit},
    {kelClassOle, 4, "enumVerbs", &enumVerbs},
    {kelClassOle, 5, "getServerName", &getServerName},
    {kelClassOle, 7, "canLinkFromClipboard", &canLinkFromClipboard},
    {kelClassOle, 8, "linkFromClipboard", &linkFromClipboard},
    {kelClassOle, 9, "insertObject", &insertByDialog},
    {kelClassOle, 10, "insertObject", &insertByClass},
    {kelClassOle, 11, "insertObject", &insertFile},
    {kelClassOle, 12, "isLinked", &isLinked},
    {kelClassOle, 13, "updateLinkNow", &updateLinkNow},
};
[[gnu::constructor]] void bind() { kelAddRoutineBindings(kBindings, int(sizeof kBindings / sizeof kBindings[0])); }

}  // namespace krole

// Only the pointer is kept, so the service must outlive every value, and a change while records
// exist would hand them to a service that did not make them.
void kelSetOleStorageService(const kelOleStorageService* service) { krole::gStorage = service; }
void kelSetOleInsertDialog(kelOleInsertDialog dialog) { krole::gInsertDialog = dialog; }

// Signed 32-bit arithmetic throughout: large and negative extents keep their value.
std::int32_t kelOleExtent(std::int32_t pixels, std::int32_t pixelsPerInch) {
  if (pixelsPerInch <= 0) return 0;
  // The result is in hundredths of a millimetre, 2540 to the inch, and half the divisor is added
  // to round: 100 pixels at 96 per inch give 254048 / 96 = 2646. The product needs 64 bits,
  // because a million pixels already pass the 32-bit range.
  const std::int64_t n = std::int64_t(pixels) * 2540 + pixelsPerInch / 2;
  return std::int32_t(n / pixelsPerInch);
}

// Asking for the container creates it, and the value's state, when there is none. The pointer is
// borrowed: no reference is added, and it ends with the value's container.
IUnknown* kelOleContainerOf(kelDatum* v) {
  return v && v->classId == kelClassOle ? krole::container(krole::state(v)) : nullptr;
}
std::uint32_t kelOleDescriptorFormat(IUnknown* container) {
  void* p = nullptr;
  // The descriptor is reached by a query, so this works with any container that offers the
  // interface. A failure at any step gives 0.
  if (!container || FAILED(container->QueryInterface(krole::bridgeIid(0x111), &p)) || !p) return 0;
  auto* d = static_cast<krole::Descriptor*>(p);
  std::uint8_t record[140] = {};
  const HRESULT hr = d->Fill(0, record);
  d->Release();
  std::uint32_t format = 0;
  if (hr == 0) std::memcpy(&format, record, 4);
  return format;
}
void kelOleSetPasteMode(IUnknown* container, int mode) {
  // The cast is unchecked, so the argument must be a pointer obtained from kelOleContainerOf and
  // not another interface of the same object.
  if (container) static_cast<krole::Container*>(container)->pasteMode = mode;
}

// The clipboard holds an object as its kind and extent (three 32-bit words), then its storage in
// the native OLE field form, which keeps no extent.
constexpr std::size_t kClipPrefix = 12;

bool kelOleClipboardHolds(int mode) { return krole::clipboardHolds(krole::pasteFormat(mode)); }

bool kelOleClipboardPut(void* record, bool linked) {
  namespace k = krole;
  std::vector<std::uint8_t> bytes;
  if (!record || !k::gStorage || !k::gStorage->save || k::gStorage->save(record, kelOleFieldNative, &bytes) != 0)
    return false;
  std::int32_t extent[3] = {2, 0, 0};  // a new object's
  if (k::gStorage->getExtent) k::gStorage->getExtent(record, &extent[0], &extent[1], &extent[2]);
  // Room for the prefix is made in front of the saved storage and then filled in little-endian
  // order: the kind at byte 0 and the two extents at 4 and 8. A link is offered under both formats
  // with the same bytes.
  bytes.insert(bytes.begin(), kClipPrefix, 0);
  for (int i = 0; i < 3; ++i) vrplat::le::Put32(bytes.data() + 4 * i, std::uint32_t(extent[i]));
  std::vector<UINT> formats{k::pasteFormat(0)};
  if (linked) formats.push_back(k::pasteFormat(1));
  return k::clipboardPut(formats, bytes);
}

void* kelOleClipboardTake(int mode) {
  namespace k = krole;
  std::vector<std::uint8_t> bytes;
  // Data of 12 bytes or fewer has no storage after the prefix and is refused. A record that is
  // returned belongs to the caller.
  if (!k::gStorage || !k::gStorage->load || !k::clipboardGet(k::pasteFormat(mode), &bytes) || bytes.size() <= kClipPrefix)
    return nullptr;
  int error = 0;
  void* record = k::gStorage->load(bytes.data() + kClipPrefix, bytes.size() - kClipPrefix, kelOleFieldNative, &error);
  if (record && k::gStorage->setExtent) {
    k::gStorage->setExtent(record, std::int32_t(vrplat::le::Get32(bytes.data())),
                           std::int32_t(vrplat::le::Get32(bytes.data() + 4)), std::int32_t(vrplat::le::Get32(bytes.data() + 8)));
  }
  return record;
}

// Without the object services no field's object can be read or written.
constexpr int kOleNotServed = 33874;

int kelOleFromFieldBytes(kelDatum* v, const void* bytes, std::size_t size, int form) {
  namespace k = krole;
  if (!size) {
    k::setToBlank(v);
    return 0;
  }
  if (!k::gStorage || !k::gStorage->load) return kOleNotServed;
  int error = 0;
  void* r = k::gStorage->load(bytes, size, form, &error);
  if (!r) return error ? error : kOleNotServed;
  // The old object is cleared only after the new one has loaded, so a failed read leaves the value
  // as it was.
  k::clear(v);
  k::state(v).storage = r;
  kelSetPlainAssigned(v);
  return 0;
}

int kelOleFieldBytesOf(kelDatum* v, int form, std::vector<std::uint8_t>* bytes) {
  namespace k = krole;
  bytes->clear();
  if (!kelIsAssigned(v) || kelIsBlank(v)) return 0;
  void* r = k::currentRecord(v);
  // A value without an object gives no bytes and counts as success, even when there is no service.
  // Reading those zero bytes back makes a blank value.
  if (!r) return 0;
  if (!k::gStorage || !k::gStorage->save) return kOleNotServed;
  return k::gStorage->save(r, form, bytes);
}

void kelFillOleSlots(kelSlotTable& t) {
  namespace k = krole;
  // The slots hold untyped pointers, so each function must keep the exact signature its slot is
  // called with. readAsOle, for example, calls the value-property slot with a value, a property
  // and int flags.
  t.slot[kelSlotDestructor] = kelAsSlot(&k::destructor);
  t.slot[kelSlotClear] = kelAsSlot(&k::clear);
  t.slot[kelSlotCopyImageTo] = kelAsSlot(&k::copyImageTo);
  t.slot[kelSlotSetToBlankValue] = kelAsSlot(&k::setToBlank);
  t.slot[kelSlotSetToNullValue] = kelAsSlot(&k::setToNull);
  t.slot[kelSlotAssign] = kelAsSlot(&k::assign);
  t.slot[kelSlotAssignValueProp] = kelAsSlot(&k::assignValueProp);
  t.slot[kelSlotConvertInto] = kelAsSlot(&k::convertInto);
  t.slot[kelSlotToValueProp] = kelAsSlot(&k::toValueProp);
  krrefusals::refuseOperators(t);
}
