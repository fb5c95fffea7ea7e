// The sites through which the OLE bridge talks back to a form: the form container (one per form
// window: its window, title and drop target), the part site of an OLE object holding an OLE
// document, and the control site of an ActiveX control with its ambient properties. The bridge
// makes the inner objects (a document for the container, a part or a control for a site) that
// these aggregate; sizes go between HIMETRIC and the form's pixels here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "layoutrt/layoutrt.h"
#include "layoutrt/layoutrtapi.h"
#include "maker/vnkole32.h"

struct OLE2STORAGE;

namespace layoutrt {
namespace olesite {

// Paints of form windows wait while a part is being initialised.
LRTTESTAPI bool PaintEnabled();

class FormContainer;

// The form container of a form: made on demand and kept while the sites of the form's OLE
// objects hold it (each a counted reference); none without a window, without the desktop's OLE
// bridge or when the bridge makes no document for it.
LRTTESTAPI FormContainer* ContainerOf(UIManager* form, bool make);

class LRTTESTAPI FormContainer final : public IKContainer {
 public:
  FormContainer(UIManager* form, IKClassMgr* manager);
  HRESULT attach();
  void detach();
  bool isFormOf(const UIManager* form) const { return form_ && form_ == form; }
  UIManager* form() const { return form_; }
  HWND window() const { return window_; }
  IKDocument* document() const { return document_; }
  // The first window whose parent is the container window, recorded once.
  void recordChild(HWND w);
  HWND firstChild() const { return firstChild_; }
  void activateWindow() const;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HWND STDMETHODCALLTYPE GetWindow() override { return window_; }
  HRESULT STDMETHODCALLTYPE GetWindowRect(RECT* rect) override;
  LPCOLESTR STDMETHODCALLTYPE GetWindowTitle() override;
  HRESULT STDMETHODCALLTYPE AppendWindowTitle(LPCOLESTR text) override;
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(const RECT*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(const RECT*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LONG*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HWND) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE RestoreUI() override { return AppendWindowTitle(nullptr); }
  HRESULT STDMETHODCALLTYPE Accelerator(const MSG*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE GetAccelerators(HACCEL*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE FindDropTarget(POINT at, IUnknown** target) override;
  HRESULT STDMETHODCALLTYPE AllowInPlace() override;
  HRESULT STDMETHODCALLTYPE BringToFront() override { return S_OK; }

 private:
  struct DropTarget final : IKDropDest {
    FormContainer* outer;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return outer->QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return outer->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return outer->Release(); }
    LONG STDMETHODCALLTYPE CountFormats() override;
    HRESULT STDMETHODCALLTYPE GetFormat(LONG index, void* format) override;
    HRESULT STDMETHODCALLTYPE Drop(IUnknown* data) override;
    HRESULT STDMETHODCALLTYPE DragFeedback(IUnknown* data) override;
    HRESULT STDMETHODCALLTYPE Scroll(POINT) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE GetScrollRect(RECT* rect) override;
  };
  ~FormContainer();
  UIObject* commandTarget() const;
  DropTarget drop_;
  UIManager* form_;
  HWND firstChild_ = nullptr;
  HWND window_ = nullptr;
  char title_[80] = {};
  WCHAR wideTitle_[80] = {};
  char saved_[80] = {};
  IKClassMgr* manager_;  // the application's, counted
  IUnknown* inner_ = nullptr;
  IKDocument* document_ = nullptr;  // not counted: its references count on this container
  ULONG refs_ = 1;
};

struct SiteVerb {
  std::string name;
  LONG number;
  DWORD flags;
};

// The site of an OLE object that holds an OLE document: the part the bridge makes for it,
// its verbs, its position and extent, the formats it caches. It uses the object's storage
// record, which the object keeps.
class LRTTESTAPI PartSite : public IKSite {
 public:
  PartSite(UIObject* owner, IKClassMgr* manager, FormContainer* container);
  IKPart* part() const { return part_; }
  UIObject* owner() const { return owner_; }
  void setOwner(UIObject* o) { owner_ = o; }
  FormContainer* container() const { return container_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE InPlaceStateChange(BOOL flag) override;
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return 0; }
  HRESULT STDMETHODCALLTYPE GetSiteRects(RECT* position, RECT* clip) override;
  HRESULT STDMETHODCALLTYPE SetSiteRect(const RECT* rect) override;
  HRESULT STDMETHODCALLTYPE SetSiteExtent(const SIZE* size) override;
  HRESULT STDMETHODCALLTYPE GetZoom(LONG* scale) override;
  HRESULT STDMETHODCALLTYPE Invalidate(DWORD kind) override;
  HRESULT STDMETHODCALLTYPE Focus(BOOL flag) override;
  HRESULT STDMETHODCALLTYPE Reserved11(DWORD, DWORD, DWORD, DWORD) override { return E_FAIL; }
  void STDMETHODCALLTYPE Reserved12() override {}

  // The engine's operations on the site.
  // Creates the part from a creation record; 1, or 0 when the bridge refuses.
  int createPart(VnkCreation* record);
  // Loads the part from the object's storage record: mode 8 with a flag, else 1; a flag of 0
  // or less takes the extent from the record's HIMETRIC size.
  int loadPart(OLE2STORAGE* record, int flag);
  virtual void close();
  // Draws the part zoomed into a device context: 1 when the part drew.
  virtual int draw(HDC dc, const RECT& object, POINT offset, int zoom);
  // The storage record with the part saved into it and its size in HIMETRIC, or null.
  OLE2STORAGE* prepareSave();
  int realizePalette(HDC dc);
  HRESULT trackInPlaceWindow();
  // The drawing size for a device and zoom (-1 fits the available size): height in the high
  // 16 bits, width in the low.
  std::uint32_t scaledSize(HDC dc, int zoom, int availableWidth, int availableHeight) const;
  void extentFromHimetric(LONG cx, LONG cy);
  RECT positionRect();
  SIZE extent() const { return extent_; }
  DWORD activationMark() const { return activation_; }
  bool inPlace() const { return inPlaceState_ != 0; }
  // The window the part shows in place, once it has one.
  HWND inPlaceWindow() const { return inPlaceWindow_; }

  // Verbs.
  void collectVerbs();
  void freeVerbs();
  const std::vector<SiteVerb>& verbs() const { return verbs_; }
  const std::string& typeName() const { return typeName_; }
  // Appends the verbs' popup ("%s O&bject", "Linked %s O&bject" for a link); 1 when added.
  int verbMenu(HMENU menu, UINT first, UINT last);
  // Runs the verb of an index: true on success.
  bool runVerb(std::size_t index);
  DWORD verbFlags(std::size_t index) const { return index < verbs_.size() ? verbs_[index].flags : 0; }
  void leaveUI();
  void show(BOOL flag);
  // Activates the part in place, once, while the container window is shown (a control also
  // takes the user interface, once), then gives it the size in pixels (kept as the extent) or
  // the rectangle. The part's failure, or its answer.
  HRESULT activateInPlace(const SIZE* size, const RECT* rect);
  bool linked() const;
  // The cached format data handed to the bridge's data requests.
  void cacheFormat(UINT format, HANDLE handle);
  HANDLE takeFormat(UINT format);
  std::size_t cachedCount() const { return cache_.size(); }

 protected:
  virtual ~PartSite();
  virtual bool isControlSite() const { return false; }
  struct Provider final : IUnknown {
    PartSite* outer;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return outer->QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return outer->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return outer->Release(); }
    virtual LONG STDMETHODCALLTYPE CountFormats();
    virtual HRESULT STDMETHODCALLTYPE GetFormat(LONG index, void* format);
    virtual HANDLE STDMETHODCALLTYPE GetData(UINT format);
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_FAIL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_FAIL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_FAIL; }
  };
  Provider provider_;
  UIObject* owner_;
  IKClassMgr* manager_;  // counted
  FormContainer* container_;  // counted
  std::vector<SiteVerb> verbs_;
  std::string typeName_;
  RECT position_{};
  SIZE extent_{};
  DWORD inPlaceState_ = 0;
  DWORD activation_ = 0;
  std::vector<std::pair<UINT, HANDLE>> cache_;
  OLE2STORAGE* record_ = nullptr;  // the object's, not owned
  IUnknown* inner_ = nullptr;
  IKPart* part_ = nullptr;  // not counted: it counts on the site
  ULONG refs_ = 1;
  std::string userType_;
  bool userTypeRead_ = false;
  IUnknown* inPlaceObject_ = nullptr;
  HWND inPlaceWindow_ = nullptr;
  bool inPlaceDone_ = false, uiDone_ = false;  // once per site
};

// The ambient properties a control reads from its form.
class LRTTESTAPI AmbientDispatch final : public IDispatch {
 public:
  AmbientDispatch(IUnknown* controlling, UIObject* owner, IUnknown* font)
      : controlling_(controlling), owner_(owner), font_(font) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return controlling_->QueryInterface(iid, out); }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                   EXCEPINFO*, UINT*) override;
  void setUserMode(DWORD mode) { userMode_ = mode; }
  void setFont(IUnknown* font) { font_ = font; }
  void forget() { owner_ = nullptr; }

 private:
  IUnknown* controlling_;
  UIObject* owner_;
  IUnknown* font_;  // the site's
  ULONG refs_ = 1;
  DWORD userMode_ = 0;
};

// The site of an ActiveX control: the part site with the control-site interface, the ambient
// properties and the control's bound property.
class LRTTESTAPI ControlSite final : public PartSite {
 public:
  ControlSite(UIObject* owner, IKClassMgr* manager, FormContainer* container);
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE SetSiteRect(const RECT* rect) override;
  HRESULT STDMETHODCALLTYPE SetSiteExtent(const SIZE*) override { return 1; }
  // Creates the control of the class for the object's storage record: 0 or the bridge's
  // failure code.
  HRESULT createControl(OLE2STORAGE* record, const CLSID& clsid);
  // The control's automation interface (a new reference), or null.
  IDispatch* controlDispatch() const;
  void close() override;
  // Tells the control its form's mode changed (1 running); the first non-zero answer.
  HRESULT ambientChanged(DWORD userMode);
  AmbientDispatch* ambient() const { return ambient_; }
  bool hasControl() const { return control_ != nullptr; }
  HRESULT boundPropertyChanged(DISPID id);
  HRESULT requestEdit(DISPID id);
  // The control's events: their interface and its type information (a new reference, or
  // null), and the sink they go to (held by the site; null lets go of it).
  HRESULT eventsInterface(IID* events) const;
  ITypeInfo* eventsTypeInfo() const;
  HRESULT connectEvents(IDispatch* sink);
  // The owner's bound property from the control's class: its default interface's first
  // member that is bindable and bound by default (a variable before a function), with its
  // type. The last COM answer.
  HRESULT findBoundProperty();
  HRESULT transformCoords(POINTL* himetric, float* container, DWORD flags);

 protected:
  ~ControlSite() override;
  bool isControlSite() const override { return true; }

 private:
  void releaseControl();
  struct Own final : IKControlSite {
    ControlSite* outer;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return outer->QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return outer->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return outer->Release(); }
    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE BoundPropertyChanged(DISPID id) override { return outer->boundPropertyChanged(id); }
    HRESULT STDMETHODCALLTYPE RequestEdit(DISPID id) override { return outer->requestEdit(id); }
    HRESULT STDMETHODCALLTYPE Reserved6() override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE TransformCoords(POINTL* h, float* c, DWORD f) override { return outer->transformCoords(h, c, f); }
  };
  Own own_;
  IUnknown* control_ = nullptr;  // the bridge's control (inner object)
  IKControl* ikControl_ = nullptr;  // not counted: it counts on the site
  AmbientDispatch* ambient_ = nullptr;
  IUnknown* font_ = nullptr;  // the bridge's font object, the ambient font
  IDispatch* sink_ = nullptr;  // counted while the control's events go to it
};

}  // namespace olesite
}  // namespace layoutrt
