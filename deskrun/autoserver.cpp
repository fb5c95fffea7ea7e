// The desktop's automation server: the single application object, its dispatch interface and
// class factory, and the allocator of embedded objects.
#include "autoserver.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "coresvc/appauto.h"
#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/apputil.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/startup.h"
#include "coresvc/strutil.h"
#include "layoutrt/display.h"
#include "win32/ole.h"
#include "win32/string.h"
#include "win32/sysinfo.h"
#include "win32/user.h"

namespace deskrun {

const CLSID kAutomationClassId = {0x421CBA24, 0x18D4, 0x101B, {0x8D, 0x01, 0x04, 0x02, 0x1C, 0x00, 0x70, 0x02}};
const IID kAutomationDispatchId = {0xF10CC361, 0xC5CD, 0x11CE, {0x97, 0x6C, 0x00, 0x20, 0xAF, 0x3E, 0xFF, 0x2D}};
const IID kAutomationInterfaceId = {0xF10CC360, 0xC5CD, 0x11CE, {0x97, 0x6C, 0x00, 0x20, 0xAF, 0x3E, 0xFF, 0x2D}};

namespace {

constexpr LONG kNotSupported = 33276;
constexpr DISPID kVisibleId = 142;

// The document actions a method runs, with the file-object kind it runs them for.
enum class Action { Open, Design, New, Print, InfoStructure, Restructure, Add, Empty, Subtract, Copy, Rename, Delete,
                    Export, Sort };

DWORD runAction(APInfo* app, Action action, LONG kind, LPCSTR name) {
  switch (action) {
    case Action::Open: return AppAuto_Open(app, kind, name, nullptr);
    case Action::Design: return AppAuto_Design(app, kind, name, nullptr);
    case Action::New: return AppAuto_New(app, kind, nullptr);
    case Action::Print: return AppAuto_Print(app, kind, name, nullptr);
    case Action::InfoStructure: return AppAuto_InfoStructure(app, kind, name, nullptr);
    case Action::Restructure: return AppAuto_Restructure(app, kind, name, nullptr);
    case Action::Add: return AppAuto_Add(app, kind, name, nullptr);
    case Action::Empty: return AppAuto_Empty(app, kind, name, nullptr);
    case Action::Subtract: return AppAuto_Subtract(app, kind, name, nullptr);
    case Action::Copy: return AppAuto_Copy(app, kind, name, nullptr);
    case Action::Rename: return AppAuto_Rename(app, kind, name, nullptr);
    case Action::Delete: return AppAuto_Delete(app, kind, name, nullptr);
    case Action::Export: return AppAuto_Export(app, kind, name, nullptr);
    case Action::Sort: return AppAuto_Sort(app, kind, name, nullptr);
  }
  return kNotSupported;
}

std::string ansiOf(BSTR text) {
  if (!text || !*text) return "";
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return "";
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<size_t>(size - 1));
  return out;
}

BSTR wideOf(const char* text) {
  if (!text) return nullptr;
  int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (size <= 0) return SysAllocStringLen(nullptr, 0);
  BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(size - 1));
  if (out) MultiByteToWideChar(CP_ACP, 0, text, -1, out, size);
  return out;
}

// The reference count of the server's objects: one reference after construction, deleted with
// the last release.
template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = --count_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  LONG References() const { return count_; }

 protected:
  virtual ~RefCounted() = default;

 private:
  LONG count_ = 1;
};

class AutomationObject;

// The implementation of the custom interface; its IUnknown is the owning object's.
class AutomationMethods final : public IVndlAuto {
 public:
  explicit AutomationMethods(AutomationObject* owner) : owner_(owner) {}
  void Initialise(HWND desktop, APInfo* app) {
    desktop_ = desktop;
    app_ = app;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  LONG STDMETHODCALLTYPE get_Visible() override { return visible_; }
  LONG STDMETHODCALLTYPE put_Visible(LONG visible) override {
    visible_ = visible;
    if (!desktop_ || !IsWindow(desktop_)) return visible_;
    if (visible) {
      WINDOWPLACEMENT placement{};
      placement.length = sizeof placement;
      if (!GetWindowPlacement(desktop_, &placement) || placement.showCmd != SW_SHOWMAXIMIZED)
        ShowWindow(desktop_, SW_SHOWNORMAL);
      SetForegroundWindow(desktop_);
    } else {
      ShowWindow(desktop_, SW_MINIMIZE);
    }
    return visible_;
  }
#define NAMED(method, action, kind) \
  LONG STDMETHODCALLTYPE method(BSTR name) override { return run(Action::action, kind, name); }
#define UNNAMED(method, kind) \
  LONG STDMETHODCALLTYPE method() override { return run(Action::New, kind, nullptr); }
  NAMED(OpenForm, Open, 3)
  NAMED(OpenReport, Open, 4)
  NAMED(OpenScript, Open, 6)
  NAMED(OpenLibrary, Design, 22)  // a library has no run of its own: it opens in design
  NAMED(OpenTable, Open, 1)
  NAMED(DesignForm, Design, 3)
  NAMED(DesignReport, Design, 4)
  NAMED(DesignScript, Design, 6)
  NAMED(DesignLibrary, Design, 22)
  UNNAMED(NewForm, 3)
  UNNAMED(NewReport, 4)
  UNNAMED(NewScript, 6)
  UNNAMED(NewLibrary, 22)
  NAMED(PrintReport, Print, 4)
  NAMED(TableInfoStructure, InfoStructure, 1)
  NAMED(TableRestructure, Restructure, 1)
  NAMED(TableAdd, Add, 1)
  NAMED(TableEmpty, Empty, 1)
  NAMED(TableSubtract, Subtract, 1)
  NAMED(FileCopy, Copy, 0)
  NAMED(FileRename, Rename, 0)
  NAMED(FileDelete, Delete, 0)
  NAMED(OpenQuery, Open, 2)
  NAMED(DesignQuery, Design, 2)
  UNNAMED(NewQuery, 2)
  NAMED(TableExport, Export, 1)
  NAMED(TableSort, Sort, 1)
  NAMED(OpenSQL, Open, 24)
  NAMED(DesignSQL, Design, 24)
  UNNAMED(NewSQL, 24)
  NAMED(DesignDataModel, Design, 25)
  NAMED(DesignScreenStyleSheet, Design, 26)
  NAMED(DesignPrinterStyleSheet, Design, 27)
#undef NAMED
#undef UNNAMED

  BSTR STDMETHODCALLTYPE PlayString(BSTR script, BSTR declarations) override {
    if (!app_) return SysAllocStringLen(nullptr, 0);  // the desktop has gone
    VARIANT result;
    VariantInit(&result);
    const std::string text = ansiOf(script), before = ansiOf(declarations);
    PlayStringEx(app_, text.c_str(), before.c_str(), &result);
    BSTR answer = nullptr;
    if (!(result.vt == VT_BOOL && result.boolVal == VARIANT_FALSE)) {
      if (result.vt == VT_EMPTY) {
        answer = SysAllocStringLen(nullptr, 0);
      } else if (SUCCEEDED(VariantChangeType(&result, &result, 0, VT_BSTR)) && result.vt == VT_BSTR) {
        answer = result.bstrVal;
        result.vt = VT_EMPTY;  // handed on
      }
    }
    VariantClear(&result);
    return answer;
  }

  LONG STDMETHODCALLTYPE get_LastErrorCode() override {
    const ErrorEntry* e = entry(errorCount() - 1);
    return e ? static_cast<LONG>(e->code) : 0;
  }
  BSTR STDMETHODCALLTYPE get_LastErrorText() override { return textOf(entry(errorCount() - 1)); }
  void STDMETHODCALLTYPE ShowErrors() override {
    if (readable()) ShowPreviousErrorStack(app_, 4, nullptr, nullptr, nullptr, nullptr);
  }
  LONG STDMETHODCALLTYPE get_ErrorCount() override { return errorCount(); }
  LONG STDMETHODCALLTYPE ErrorCode(LONG index) override {
    const ErrorEntry* e = entry(index);
    return e ? static_cast<LONG>(e->code) : 0;
  }
  BSTR STDMETHODCALLTYPE ErrorText(LONG index) override { return textOf(entry(index)); }

  LONG STDMETHODCALLTYPE ConfirmBox(BSTR caption, BSTR text) override {
    std::string c = ansiOf(caption), t = ansiOf(text);
    if (c.empty()) c = " ";
    if (t.empty()) t = " ";
    return MessageBoxA(nullptr, t.c_str(), c.c_str(), MB_OKCANCEL) == IDOK ? 1 : 0;
  }
  LONG STDMETHODCALLTYPE Quit() override { return desktop_ ? PostMessageA(desktop_, WM_CLOSE, 0, 0) : 0; }

 private:
  LONG run(Action action, LONG kind, BSTR name) {
    const std::string text = ansiOf(name);
    // The call is another program's, and nobody at the desktop would answer a question or a
    // report for it: the engine does not ask for a table that is not there, and what fails is
    // kept as the last error report unshown, for the caller's error properties.
    VNMSession* session = app_ ? app_->session : nullptr;
    const bool marked = session && !(session->flags & VNMS_OPENING_TABLE);
    const bool silenced = app_ && !(app_->errorStack.flags & ERRSTACK_SILENT);
    if (marked) session->flags |= VNMS_OPENING_TABLE;
    if (silenced) app_->errorStack.flags |= ERRSTACK_SILENT;
    const DWORD answer = runAction(app_, action, kind, text.c_str());
    if (silenced) app_->errorStack.flags &= ~DWORD(ERRSTACK_SILENT);
    if (marked) session->flags &= ~DWORD(VNMS_OPENING_TABLE);
    return static_cast<LONG>(answer);
  }
  // The previous error stack is read while no modal dialog of the desktop runs.
  bool readable() const { return app_ && ExistPrevErrorStack(app_) && !(app_->flags & APF_MODAL); }
  LONG errorCount() const { return readable() ? app_->prevErrorStack.count : 0; }
  ErrorEntry* entry(LONG index) const {
    if (!readable() || index < 0 || index >= app_->prevErrorStack.count || !app_->prevErrorStack.entries)
      return nullptr;
    return &app_->prevErrorStack.entries[index];
  }
  static BSTR textOf(ErrorEntry* e) {
    if (!e) return nullptr;
    if (!e->text && e->textModule) e->text = P_Strdup(GetRCString(nullptr, static_cast<UINT>(e->stringId)));
    return e->text ? wideOf(e->text) : nullptr;
  }

  AutomationObject* owner_;
  HWND desktop_ = nullptr;
  APInfo* app_ = nullptr;
  LONG visible_ = 0;
};

// ---- the dispatch interface ---------------------------------------------------------------

// How a member takes its arguments and gives its result.
enum class Shape { Named, Unnamed, GetLong, PutLong, GetText, Index, IndexText, Play, Confirm, Show };

struct Member {
  DISPID id;
  const char* name;
  Shape shape;
  LONG (IVndlAuto::*named)(BSTR);
  LONG (IVndlAuto::*unnamed)();
};

#define M_NAMED(id, method) {id, #method, Shape::Named, &IVndlAuto::method, nullptr}
#define M_UNNAMED(id, method) {id, #method, Shape::Unnamed, nullptr, &IVndlAuto::method}
#define M_GET(id, name, method) {id, name, Shape::GetLong, nullptr, &IVndlAuto::method}
#define M_OTHER(id, name, shape) {id, name, shape, nullptr, nullptr}
const Member kMembers[] = {
    M_OTHER(kVisibleId, "Visible", Shape::GetLong),
    M_NAMED(100, OpenForm),
    M_NAMED(101, OpenReport),
    M_NAMED(102, OpenScript),
    M_NAMED(103, OpenLibrary),
    M_NAMED(104, OpenTable),
    M_NAMED(105, DesignForm),
    M_NAMED(106, DesignReport),
    M_NAMED(107, DesignScript),
    M_NAMED(108, DesignLibrary),
    M_UNNAMED(109, NewForm),
    M_UNNAMED(110, NewReport),
    M_UNNAMED(111, NewScript),
    M_UNNAMED(112, NewLibrary),
    M_NAMED(113, PrintReport),
    M_NAMED(114, TableInfoStructure),
    M_NAMED(115, TableRestructure),
    M_NAMED(116, TableAdd),
    M_NAMED(117, TableEmpty),
    M_NAMED(118, TableSubtract),
    M_NAMED(119, FileCopy),
    M_NAMED(120, FileRename),
    M_NAMED(121, FileDelete),
    M_NAMED(122, OpenQuery),
    M_NAMED(123, DesignQuery),
    M_UNNAMED(124, NewQuery),
    M_NAMED(125, TableExport),
    M_NAMED(126, TableSort),
    M_NAMED(127, OpenSQL),
    M_NAMED(128, DesignSQL),
    M_UNNAMED(129, NewSQL),
    M_NAMED(130, DesignDataModel),
    M_NAMED(131, DesignScreenStyleSheet),
    M_NAMED(132, DesignPrinterStyleSheet),
    M_OTHER(133, "PlayString", Shape::Play),
    M_GET(134, "LastErrorCode", get_LastErrorCode),
    M_OTHER(135, "LastErrorText", Shape::GetText),
    M_OTHER(136, "ShowErrors", Shape::Show),
    M_GET(137, "ErrorCount", get_ErrorCount),
    M_OTHER(138, "ErrorCode", Shape::Index),
    M_OTHER(139, "ErrorText", Shape::IndexText),
    M_OTHER(140, "ConfirmBox", Shape::Confirm),
    M_UNNAMED(141, Quit),
};
#undef M_NAMED
#undef M_UNNAMED
#undef M_GET
#undef M_OTHER

const Member* memberOf(DISPID id) {
  for (const Member& m : kMembers)
    if (m.id == id) return &m;
  return nullptr;
}

// The type information's text: one member a line (see vrplat::ole::TypeInfoFromText).
std::string typeText() {
  std::string text = std::to_string(kVisibleId) + " Visible get I4\n" + std::to_string(kVisibleId) + " Visible put I4 I4\n";
  for (const Member& m : kMembers) {
    const char* line = nullptr;
    switch (m.shape) {
      case Shape::Named: line = "func I4 BSTR"; break;
      case Shape::Unnamed: line = "func I4"; break;
      case Shape::GetLong: line = m.id == kVisibleId ? nullptr : "get I4"; break;
      case Shape::GetText: line = "get BSTR"; break;
      case Shape::Index: line = "func I4 I4"; break;
      case Shape::IndexText: line = "func BSTR I4"; break;
      case Shape::Play: line = "func BSTR BSTR BSTR"; break;
      case Shape::Confirm: line = "func I4 BSTR BSTR"; break;
      case Shape::Show: line = "func VOID"; break;
      case Shape::PutLong: break;
    }
    if (line) text += std::to_string(m.id) + " " + m.name + " " + line + "\n";
  }
  return text;
}

// One argument (0 = the first) as a name or a number.
HRESULT argumentText(DISPPARAMS* p, UINT index, UINT needed, BSTR* out) {
  *out = nullptr;
  if (!p || p->cArgs < needed) return DISP_E_BADPARAMCOUNT;
  VARIANT& v = p->rgvarg[p->cArgs - 1 - index];
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return S_OK;
  VARIANT text;
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
  *out = text.bstrVal;
  return S_OK;
}

HRESULT argumentNumber(DISPPARAMS* p, UINT index, UINT needed, LONG* out) {
  *out = 0;
  if (!p || p->cArgs < needed) return DISP_E_BADPARAMCOUNT;
  VARIANT number;
  VariantInit(&number);
  if (FAILED(VariantChangeType(&number, &p->rgvarg[p->cArgs - 1 - index], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
  *out = number.lVal;
  return S_OK;
}

void answerNumber(VARIANT* result, LONG value) {
  if (!result) return;
  VariantInit(result);
  result->vt = VT_I4;
  result->lVal = value;
}
void answerText(VARIANT* result, BSTR value) {
  if (!result) {
    SysFreeString(value);
    return;
  }
  VariantInit(result);
  result->vt = VT_BSTR;
  result->bstrVal = value;
}

// The dispatch interface over the custom one; its IUnknown is the owning object's.
class AutomationDispatch final : public IDispatch {
 public:
  AutomationDispatch(IUnknown* owner, IVndlAuto* methods) : owner_(owner), methods_(methods) {}
  ~AutomationDispatch() {
    if (info_) info_->Release();
  }
  bool Load() {
    const std::string text = typeText();
    return SUCCEEDED(vrplat::ole::TypeInfoFromText(text.c_str(), &info_));
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return owner_->QueryInterface(iid, out); }
  ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    info_->AddRef();
    *info = info_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    for (UINT i = 0; i < count; i++) ids[i] = DISPID_UNKNOWN;
    if (count == 0) return S_OK;
    const std::string wanted = ansiOf(names[0]);
    for (const Member& m : kMembers)
      if (lstrcmpiA(wanted.c_str(), m.name) == 0) {
        ids[0] = m.id;
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;  // the methods take no named arguments
      }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                                   UINT* argumentError) override {
    const Member* m = memberOf(id);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    if (argumentError) *argumentError = 0;
    if (id == kVisibleId) {
      if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        LONG value = 0;
        HRESULT hr = argumentNumber(p, 0, 1, &value);
        if (FAILED(hr)) return hr;
        methods_->put_Visible(value);
        return S_OK;
      }
      answerNumber(result, methods_->get_Visible());
      return S_OK;
    }
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return DISP_E_MEMBERNOTFOUND;
    HRESULT hr = S_OK;
    BSTR first = nullptr, second = nullptr;
    LONG number = 0;
    switch (m->shape) {
      case Shape::Named:
        if (FAILED(hr = argumentText(p, 0, 1, &first))) break;
        answerNumber(result, (methods_->*m->named)(first));
        break;
      case Shape::Unnamed:
      case Shape::GetLong: answerNumber(result, (methods_->*m->unnamed)()); break;
      case Shape::GetText: answerText(result, methods_->get_LastErrorText()); break;
      case Shape::Index:
        if (FAILED(hr = argumentNumber(p, 0, 1, &number))) break;
        answerNumber(result, methods_->ErrorCode(number));
        break;
      case Shape::IndexText:
        if (FAILED(hr = argumentNumber(p, 0, 1, &number))) break;
        answerText(result, methods_->ErrorText(number));
        break;
      case Shape::Play:
        if (FAILED(hr = argumentText(p, 0, 2, &first)) || FAILED(hr = argumentText(p, 1, 2, &second))) break;
        answerText(result, methods_->PlayString(first, second));
        break;
      case Shape::Confirm:
        if (FAILED(hr = argumentText(p, 0, 2, &first)) || FAILED(hr = argumentText(p, 1, 2, &second))) break;
        answerNumber(result, methods_->ConfirmBox(first, second));
        break;
      case Shape::Show:
        methods_->ShowErrors();
        if (result) VariantInit(result);
        break;
      case Shape::PutLong: hr = DISP_E_MEMBERNOTFOUND; break;
    }
    SysFreeString(first);
    SysFreeString(second);
    return hr;
  }

 private:
  IUnknown* owner_;
  IVndlAuto* methods_;
  ITypeInfo* info_ = nullptr;
};

// ---- the controlling object and its factory ---------------------------------------------------

class AutomationObject final : public RefCounted<IUnknown> {
 public:
  AutomationObject() : methods_(this), dispatch_(this, &methods_) {}
  bool Load() { return dispatch_.Load(); }
  AutomationMethods& methods() { return methods_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown)
      *out = static_cast<IUnknown*>(this);
    else if (iid == IID_IDispatch || iid == kAutomationDispatchId)
      *out = static_cast<IDispatch*>(&dispatch_);
    else if (iid == kAutomationInterfaceId)
      *out = static_cast<IVndlAuto*>(&methods_);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

 private:
  AutomationMethods methods_;
  AutomationDispatch dispatch_;
};

HRESULT AutomationMethods::QueryInterface(REFIID iid, void** out) { return owner_->QueryInterface(iid, out); }
ULONG AutomationMethods::AddRef() { return owner_->AddRef(); }
ULONG AutomationMethods::Release() { return owner_->Release(); }

AutomationObject* g_object = nullptr;
bool g_registered = false;
DWORD g_cookie = 0;  // the class object's registration

// Every client shares the one object.
class AutomationFactory final : public RefCounted<IClassFactory> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(iid == IID_IUnknown || iid == IID_IClassFactory)) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return g_object ? g_object->QueryInterface(iid, out) : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// ---- the allocator ---------------------------------------------------------------------------

const IID kMallocId = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr SIZE_T kLargestBlock = 65535;


class DesktopAllocator final : public RefCounted<IMalloc> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(iid == kMallocId)) return E_NOINTERFACE;
    *out = static_cast<IMalloc*>(this);
    AddRef();
    return S_OK;
  }
  void* STDMETHODCALLTYPE Alloc(SIZE_T size) override {
    if (size > kLargestBlock) {
      dfprintf("Denied request for Alloc of 0x%08lX bytes\r\n", static_cast<unsigned long>(size));
      return nullptr;
    }
    void* block = fastmalloc(static_cast<DWORD>(size));
    if (block) std::memset(block, 0, size);
    dfprintf("memVndl::Alloc(%lu) returned 0x%08lX\r\n", static_cast<unsigned long>(size),
          static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(block)));
    return block;
  }
  void* STDMETHODCALLTYPE Realloc(void* block, SIZE_T size) override {
    if (size > kLargestBlock) {
      dfprintf("Denied request for Realloc of 0x%08lX bytes\r\n", static_cast<unsigned long>(size));
      return nullptr;
    }
    if (size == 0 && block) {
      fastfree(block);
      return nullptr;
    }
    void* moved = fastrealloc(block, static_cast<DWORD>(size));
    dfprintf("memVndl::Realloc(0x%08lX, %lu) returned 0x%08lX\r\n",
          static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(block)), static_cast<unsigned long>(size),
          static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(moved)));
    return moved;
  }
  void STDMETHODCALLTYPE Free(void* block) override {
    dfprintf("memVndl::Free(0x%08lX)\r\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(block)));
    fastfree(block);
  }
  SIZE_T STDMETHODCALLTYPE GetSize(void* block) override {
    return block ? fastsize(block) : static_cast<SIZE_T>(-1);
  }
  int STDMETHODCALLTYPE DidAlloc(void*) override { return -1; }
  void STDMETHODCALLTYPE HeapMinimize() override {}
};

}  // namespace

IMalloc* NewDesktopAllocator() { return new (std::nothrow) DesktopAllocator; }

HRESULT RegisterAutomationServer(HWND desktop) {
  RevokeAutomationServer();
  auto* object = new (std::nothrow) AutomationObject;
  if (!object) return E_OUTOFMEMORY;
  if (!object->Load()) {
    object->Release();
    return E_OUTOFMEMORY;
  }
  g_object = object;
  g_object->methods().Initialise(desktop, AppGetInfo());
  auto* factory = new (std::nothrow) AutomationFactory;
  if (!factory) {
    RevokeAutomationServer();
    return E_NOINTERFACE;
  }
  // A local server for many clients: other programs' calls arrive through this thread's
  // message loop; the registration keeps its own reference to the factory.
  const HRESULT hr =
      CoRegisterClassObject(kAutomationClassId, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &g_cookie);
  factory->Release();
  if (FAILED(hr)) {
    g_cookie = 0;
    RevokeAutomationServer();
    return hr;
  }
  g_registered = true;
  return S_OK;
}

void RevokeAutomationServer() {
  if (g_cookie) CoRevokeClassObject(g_cookie);
  g_cookie = 0;
  g_registered = false;
  if (!g_object) return;
  // A client may hold the object longer than the desktop lives: from now on it reaches neither
  // the window nor the application record, and every verb answers that it is not supported.
  g_object->methods().Initialise(nullptr, nullptr);
  std::exchange(g_object, nullptr)->Release();
}

bool AutomationClientHoldsDesktop() {
  // The desktop keeps one reference of its own; every further one is a client's.
  return g_object && g_registered && g_object->References() > 1;
}

int AutomationMethodCount() {
  ITypeInfo* info = nullptr;
  if (FAILED(vrplat::ole::TypeInfoFromText(typeText().c_str(), &info))) return 0;
  TYPEATTR* attr = nullptr;
  int count = 0;
  if (SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
    count = attr->cFuncs;
    info->ReleaseTypeAttr(attr);
  }
  info->Release();
  return count;
}

LONG CallAutomationVerb(DISPID id, const std::string& name) {
  const Member* m = memberOf(id);
  if (!m || m->shape != Shape::Named) return kNotSupported;
  IDispatch* dispatch = nullptr;
  if (FAILED(CoCreateInstance(kAutomationClassId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&dispatch))))
    return kNotSupported;
  VARIANT argument, result;
  VariantInit(&argument);
  VariantInit(&result);
  argument.vt = VT_BSTR;
  argument.bstrVal = wideOf(name.c_str());
  DISPPARAMS params{&argument, nullptr, 1, 0};
  HRESULT hr = dispatch->Invoke(id, IID_NULL, 1033, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  dispatch->Release();
  VariantClear(&argument);
  LONG code = SUCCEEDED(hr) && result.vt == VT_I4 ? result.lVal : kNotSupported;
  VariantClear(&result);
  return code;
}

}  // namespace deskrun
