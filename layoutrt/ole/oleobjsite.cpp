// The form container and the sites of OLE objects: what the OLE bridge is told of a form
// (its window, caption, visibility, drop target) and of an object (its rectangle in the form's
// pixels, its size in HIMETRIC, its verbs and cached formats), and the ambient properties a
// control reads from its form. Sizes in HIMETRIC round on their magnitude, so that a stored
// size that the form did not change is written back as it was read.
#include "oleobjsite.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "coresvc/appinfo.h"
#include "coresvc/forms.h"
#include "coresvc/tablelink.h"
#include "layoutrt/data.h"
#include "objsvc/ole2store.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "oleobj.h"
#include "shapeops.h"
#include "win32/oleauto.h"
#include "win32/textconv.h"
#include "designwindowcalls.h"

namespace layoutrt {
namespace olesite {
namespace {

// False only while a part's Initialize runs, in createPart and createControl. Both set it back
// before they look at the result, so a failed start cannot leave painting off.
bool gPaintEnabled = true;
// One container per form. detach erases the entry and the destructor runs detach, so an entry does
// not outlive its container.
std::map<const UIManager*, FormContainer*> gContainers;  // not counted: the sites count

constexpr unsigned kObjectMenu = 28524, kLinkedObjectMenu = 28525;
constexpr LONG kVerbShow = -1, kVerbInPlace = -5, kVerbUIActivate = -4;
constexpr UINT kBitmapFormat = 2;  // CF_BITMAP
constexpr DWORD kMediumGdi = 16, kMediumGlobal = 1;
constexpr IID kInPlaceObject = {0x00000113, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The ambient properties a form answers.
constexpr DISPID kAmbientBackColor = -701, kAmbientFont = -703, kAmbientForeColor = -704, kAmbientLocale = -705,
                 kAmbientUserMode = -709, kAmbientUIDead = -710, kAmbientGrabHandles = -711, kAmbientHatching = -712,
                 kAmbientMnemonics = -714;

IKClassMgr* applicationManager() {
  APInfo* app = AppGetInfo();
  return app ? static_cast<IKClassMgr*>(app->oleClassManager) : nullptr;
}

// Screen dots per inch, the application's conversion base.
SIZE screenDpi() {
  // Falls back to 96 when there is no screen DC and again when a capability comes back as zero or
  // less, because callers divide by both members.
  HDC screen = GetDC(nullptr);
  SIZE d{screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96, screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96};
  if (screen) ReleaseDC(nullptr, screen);
  if (d.cx <= 0) d.cx = 96;
  if (d.cy <= 0) d.cy = 96;
  return d;
}
// An inch is 2540 HIMETRIC units; adding half the dpi rounds to nearest for sizes of zero or more.
// 100 pixels at 96 dpi give 254048 / 96 = 2646. A negative size would round differently (1 gives
// 26, -1 gives -25), so a caller that wants a negative result negates afterwards, as prepareSave
// does. The 64-bit product keeps large sizes from overflowing.
LONG pixelsToHimetric(LONG v, LONG dpi) { return LONG((std::int64_t(v) * 2540 + dpi / 2) / dpi); }

std::string ansiOf(LPCOLESTR w) {
  if (!w) return {};
  // With length -1 the count includes the closing zero: "ab" gives n = 3, and the resize below
  // drops that last character. A null or unconvertible text gives an empty string.
  const int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(std::size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.resize(std::size_t(n - 1));
  return s;
}

void freeHandle(UINT format, HANDLE h) {
  // takeFormat leaves null handles in the cache, so null is normal here.
  if (!h) return;
  if (format == kBitmapFormat)
    DeleteObject(static_cast<HGDIOBJ>(h));
  else
    GlobalFree(static_cast<HGLOBAL>(h));
}

const FormMgr* recordOf(UIObject* o) { return o ? FMrecord(shapeForm(o)) : nullptr; }

// A controlling unknown's answer: an interface of its own (counted on it), else its inner
// object's, else none.
template <class Outer>
HRESULT answerOrInner(Outer* self, void* own, IUnknown* inner, REFIID iid, void** out) {
  *out = nullptr;
  // The reference goes on self, not on the interface handed out, because that interface may be a
  // member object living inside self. An interface of the inner object is counted by the inner
  // object's own QueryInterface.
  if (own) {
    *out = own;
    self->AddRef();
    return S_OK;
  }
  return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
}

}  // namespace

bool PaintEnabled() { return gPaintEnabled; }

// ---- the form container -------------------------------------------------------------------------

FormContainer* ContainerOf(UIManager* form, bool make) {
  // The caller gets a reference and must release it, as OLE2createControl does once its site holds
  // its own. A container that exists is found whatever make says; make only allows a new one,
  // which also needs the application's class manager and a form window.
  if (!form) return nullptr;
  if (auto it = gContainers.find(form); it != gContainers.end()) {
    it->second->AddRef();
    return it->second;
  }
  IKClassMgr* manager = applicationManager();
  if (!make || !manager || !form->window) return nullptr;
  // Only the form's own window embeds: not the design window that holds it (before the form's
  // view is made), nor a form that is going.
  const FormMgr* f = FMrecord(form);
  if (FMdesignWindowCallsOf().isFormOrEdit(form->window) || (f && (f->windowState & kFMWinDestroying))) return nullptr;
  auto* c = new (std::nothrow) FormContainer(form, manager);
  if (!c) return nullptr;
  // Entered before attach runs, so that a lookup for the same form during attach finds this
  // container and does not make a second one.
  gContainers[form] = c;
  c->attach();  // a container that failed to attach is kept without a document
  return c;
}

FormContainer::FormContainer(UIManager* form, IKClassMgr* manager) : form_(form), manager_(manager) {
  // The drop target is a member and reaches the form through this plain back pointer, which is not
  // counted.
  drop_.outer = this;
  manager_->AddRef();
}

FormContainer::~FormContainer() {
  // The document must be closed while inner_ is still held: document_ is a borrowed pointer into
  // that object and is dead once inner_ is released.
  detach();
  if (inner_) inner_->Release();
  inner_ = nullptr;
  if (manager_) manager_->Release();
}

// Makes the bridge's document object with this container as its controlling unknown. inner_ is the
// one reference that owns it; document_ is only a view of it.
HRESULT FormContainer::attach() {
  window_ = form_ ? form_->window : nullptr;
  HRESULT rc = manager_->CreateObject(kVnkDocument, static_cast<IKContainer*>(this), &inner_);
  if (FAILED(rc)) return rc;
  void* d = nullptr;
  rc = inner_->QueryInterface(IID_IKDocument, &d);
  if (FAILED(rc) || !d) return FAILED(rc) ? rc : E_NOINTERFACE;
  document_ = static_cast<IKDocument*>(d);
  // Keeping this reference would make the container hold itself, and its count could then never
  // reach zero.
  document_->Release();  // its references count on this container
  return document_->Initialize(static_cast<IKContainer*>(this));
}

// Cuts the container off from its form; the object itself lives on until the sites release it.
// Methods that test form_ then answer failure or do nothing.
void FormContainer::detach() {
  if (form_) {
    auto it = gContainers.find(form_);
    if (it != gContainers.end() && it->second == this) gContainers.erase(it);
  }
  // Cleared before Close, so that calls the document makes back into the container while closing
  // no longer reach the form.
  form_ = nullptr;
  if (document_) document_->Close();
  window_ = nullptr;
}

void FormContainer::recordChild(HWND w) {
  // Only the first direct child of the form's window is kept, and later ones are ignored.
  // PartSite::show reads it and checks IsWindow first, since nothing here clears it when that
  // window goes.
  if (!firstChild_ && w && GetParent(w) == window_) firstChild_ = w;
}

void FormContainer::activateWindow() const {
  if (form_ && window_) APactivateWindow(window_);
}

// IUnknown is answered with the same IKContainer pointer each time, as COM's identity rule asks.
// The drop and data interfaces come from drop_, and the rest is left to the bridge's document.
HRESULT FormContainer::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  void* own = nullptr;
  if (iid == IID_IUnknown || iid == IID_IKContainer || iid == IID_IKWindow)
    own = static_cast<IKContainer*>(this);
  else if (iid == IID_IKDropDest || iid == IID_IKDataConsumer || iid == IID_IKDataNegotiator)
    own = static_cast<IKDropDest*>(&drop_);
  return answerOrInner(this, own, inner_, iid, out);
}
ULONG FormContainer::AddRef() { return ++refs_; }
ULONG FormContainer::Release() {
  // The count is copied first because the member is gone after the delete.
  const ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

// Despite the name this is the client area, so left and top are 0 and the size leaves out borders
// and caption.
HRESULT FormContainer::GetWindowRect(RECT* rect) {
  if (!form_ || !rect) return E_FAIL;
  GetClientRect(window_, rect);
  return S_OK;
}

// Reads the caption of the form window's parent, at most 78 characters. The text lies in the
// container's own buffer: the caller must not free it, and the next call overwrites it. After
// detach the last title read is returned.
LPCOLESTR FormContainer::GetWindowTitle() {
  if (form_) {
    GetWindowTextA(GetParent(window_), title_, 79);
    MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, title_, -1, wideTitle_, 80);
  }
  return wideTitle_;
}

// A server's title: shown beside the frame's caption, or as it is when it holds the caption.
HRESULT FormContainer::AppendWindowTitle(LPCOLESTR text) {
  if (!form_) return S_OK;
  HWND frame = GetParent(window_);
  // With the caption "Orders", the text "Sheet" gives "Orders (Sheet)", while "Sheet in Orders"
  // already holds the caption and is set as it is. An empty caption is found in any text, so the
  // text then stands alone. A null text puts the saved caption back, if there is one.
  if (text) {
    const std::string t = ansiOf(text);
    GetWindowTextA(frame, saved_, 80);
    if (std::strstr(t.c_str(), saved_)) {
      SetWindowTextA(frame, t.c_str());
    } else {
      const std::string caption = std::string(saved_) + " (" + t + ")";
      SetWindowTextA(frame, caption.c_str());
    }
  } else if (saved_[0]) {
    SetWindowTextA(frame, saved_);
  }
  return S_OK;
}

// The drop target: a reference is added to what is handed out, as COM asks.
HRESULT FormContainer::FindDropTarget(POINT, IUnknown** target) {
  if (!target) return E_POINTER;
  *target = nullptr;
  if (!form_ || OLE2isInPlaceCtn(form_)) return E_FAIL;
  *target = &drop_;
  // drop_ is part of the container, so the container's count is what keeps the handed-out pointer
  // valid.
  AddRef();
  return S_OK;
}

// In-place activation is refused while the form's window is hidden or after detach.
HRESULT FormContainer::AllowInPlace() { return window_ && IsWindowVisible(window_) ? S_OK : E_FAIL; }

// The object that drop commands go to: the selection in design mode, the active object otherwise.
// It is looked up anew for each command, and null makes the drop methods answer 0 or E_FAIL.
UIObject* FormContainer::commandTarget() const {
  if (!form_) return nullptr;
  const FormMgr* f = FMrecord(form_);
  if (!f) return nullptr;
  return (f->documentFlags & kFMDocDesign) ? f->currentSelection : f->activeObject;
}

using OleCommandOp = int (*)(UIObject*, int, void*);
// Passed to the object's command op as a plain void pointer, so the order and width of these two
// fields are an agreement with the handlers and cannot change on this side alone.
struct CommandArgs {
  std::intptr_t first;
  void* second;
};

LONG FormContainer::DropTarget::CountFormats() {
  UIObject* t = outer->commandTarget();
  CommandArgs a{0, nullptr};
  return t ? UIop<OleCommandOp>(t, kSlotOleCommand)(t, kOleCmdFormatCount, &a) : 0;
}
HRESULT FormContainer::DropTarget::GetFormat(LONG index, void* format) {
  UIObject* t = outer->commandTarget();
  CommandArgs a{index, format};
  return t && UIop<OleCommandOp>(t, kSlotOleCommand)(t, kOleCmdFormat, &a) ? S_OK : E_FAIL;
}
HRESULT FormContainer::DropTarget::Drop(IUnknown* data) {
  UIObject* t = outer->commandTarget();
  CommandArgs a{0, data};
  return t && UIop<OleCommandOp>(t, kSlotOleCommand)(t, kOleCmdDrop, &a) ? S_OK : E_FAIL;
}
// The object is asked first, and the frame is drawn only if it would take the data. Four focus
// rectangles are drawn outward, one pixel apart: a box 10,10,50,30 gets frames from 9,9,51,31 to
// 6,6,54,34. DrawFocusRect uses XOR, so a second call with the same box wipes the frame off again.
HRESULT FormContainer::DropTarget::DragFeedback(IUnknown* data) {
  UIObject* t = outer->commandTarget();
  CommandArgs a{0, data};
  if (!t || !UIop<OleCommandOp>(t, kSlotOleCommand)(t, kOleCmdDragFeedback, &a)) return E_FAIL;
  UIManager* m = outer->form_;
  RECT r = FMoleControlRect(t);
  if (HDC dc = m ? FMgetDC(m) : nullptr) {
    for (int i = 0; i < 4; ++i) {
      InflateRect(&r, 1, 1);
      DrawFocusRect(dc, &r);
    }
    FMreleaseDC(m);
  }
  return S_OK;
}
HRESULT FormContainer::DropTarget::GetScrollRect(RECT* rect) {
  if (!rect) return E_POINTER;
  *rect = RECT{};
  // Without a form the rectangle stays empty and the call still succeeds.
  if (outer->form_) GetClientRect(outer->window_, rect);
  return S_OK;
}

// ---- the part site -------------------------------------------------------------------------------

PartSite::PartSite(UIObject* owner, IKClassMgr* manager, FormContainer* container)
    : owner_(owner), manager_(manager), container_(container) {
  // The site counts the manager and the container but not its owner object. close() clears owner_,
  // and the methods that use it test for null.
  provider_.outer = this;
  if (manager_) manager_->AddRef();
  if (container_) container_->AddRef();
}

PartSite::~PartSite() {
  freeVerbs();
  // part_ is borrowed from inner_, so it is dropped first and never released by itself. Closing
  // the part is the task of close(), not of this destructor.
  part_ = nullptr;
  if (inner_) inner_->Release();
  inner_ = nullptr;
  // Handles still in the cache belong to the site; those given out by takeFormat are null by now
  // and are skipped.
  for (auto& [format, handle] : cache_) freeHandle(format, handle);
  cache_.clear();
  // This may be the container's last reference, in which case the container deletes itself here
  // and leaves the form's map.
  if (container_) container_->Release();
  if (manager_) manager_->Release();
}

HRESULT PartSite::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  void* own = nullptr;
  if (iid == IID_IUnknown || iid == IID_IKSite)
    own = static_cast<IKSite*>(this);
  else if (iid == IID_IKDataProvider || iid == IID_IKDataNegotiator)
    own = &provider_;
  return answerOrInner(this, own, inner_, iid, out);
}
ULONG PartSite::AddRef() { return ++refs_; }
ULONG PartSite::Release() {
  const ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT PartSite::InPlaceStateChange(BOOL flag) {
  // The sense is reversed: a flag of 0 sets the in-place state to 1, any other flag sets it to 0.
  const DWORD state = flag == 0;
  if (state != inPlaceState_) {
    inPlaceState_ = state;
    trackInPlaceWindow();
  }
  // A repeated flag of 0 does not change the state but still tracks again, so an in-place object
  // that the part could not give earlier is asked for once more.
  if (inPlaceState_ && !flag) trackInPlaceWindow();
  if (!isControlSite() && !inPlaceState_) trackInPlaceWindow();
  return S_OK;
}

HRESULT PartSite::trackInPlaceWindow() {
  if (inPlaceState_) {
    // The in-place object is asked for until it is had, then held with its reference until the
    // site closes, even if the state goes back to 0 in between.
    if (!inPlaceObject_ && part_) {
      void* p = nullptr;
      if (SUCCEEDED(part_->ServerInterface(kInPlaceObject, &p))) inPlaceObject_ = static_cast<IUnknown*>(p);
    }
    // No server runs here, so no in-place window is ever reported.
    return inPlaceObject_ ? S_OK : E_NOINTERFACE;
  }
  inPlaceWindow_ = nullptr;
  return S_OK;
}

// Takes the corner from the object and the size from extent_, axis by axis, where 0 means unknown.
// A box 100,50,300,200 with an extent of 120 by 0 becomes 100,50,220,200. The result is also kept
// in position_, so some callers run this only for that effect.
RECT PartSite::positionRect() {
  RECT r{};
  if (owner_) r = FMoleControlRect(owner_);
  if (extent_.cx) r.right = r.left + extent_.cx;
  if (extent_.cy) r.bottom = r.top + extent_.cy;
  position_ = r;
  return r;
}

HRESULT PartSite::GetSiteRects(RECT* position, RECT* clip) {
  if (!owner_) return S_OK;
  // While the part is in place the stored rectangle counts, since SetSiteRect may have moved it;
  // otherwise it is worked out afresh from the object.
  if (position) *position = inPlaceState_ ? position_ : positionRect();
  if (clip) {
    *clip = RECT{};
    UIManager* m = shapeForm(owner_);
    if (m && m->window) GetClientRect(m->window, clip);
    // The clip is the form's client area without its scroll bars. Their size comes in form units
    // and has to be turned into pixels before it is taken off.
    LongPoint bars{}, px{};
    if (m && UICgetScrollBarSize(m, &bars) == 0) {
      UIM_def_pos2Pix(m, &px, &bars, 1);
      clip->right -= px.x;
      clip->bottom -= px.y;
    }
  }
  return S_OK;
}

// The server moved or sized its part: the pixels are converted to form units and written into the
// object itself. ControlSite overrides this and leaves the object alone.
HRESULT PartSite::SetSiteRect(const RECT* rect) {
  if (!rect || !owner_) return S_OK;
  position_ = *rect;
  UIManager* m = shapeForm(owner_);
  if (!m) return S_OK;
  LongPoint px[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}}, pos[2]{};
  UIM_def_pix2Pos(m, pos, px, 2);
  owner_->left = pos[0].x;
  owner_->top = pos[0].y;
  owner_->width = pos[1].x - pos[0].x;
  owner_->height = pos[1].y - pos[0].y;
  return S_OK;
}

// Answers 1 when the site insists on its own size and 0 when the size given was taken or already
// matches.
HRESULT PartSite::SetSiteExtent(const SIZE* size) {
  if (!size) return E_POINTER;
  if (part_ && !userTypeRead_) {
    // Marked before the question, so a part that cannot name its type is asked only once. The name
    // is put in capitals, so the text it is searched for must be in capitals as well.
    userTypeRead_ = true;
    LPOLESTR name = nullptr;
    if (SUCCEEDED(part_->GetTypeName(3, &name)) && name) {
      userType_ = ansiOf(name);
      if (userType_.size() > 254) userType_.resize(254);
      for (char& ch : userType_) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    }
    CoTaskMemFree(name);
  }
  if (userType_.find(loadedText(28531).empty() ? "MICROSOFT EXCEL" : loadedText(28531)) != std::string::npos) {
    // A spreadsheet keeps the size of its frame on the form, and is told so.
    if (!owner_) return 0;
    const RECT frame = FMoleControlRect(owner_);
    const SIZE own{frame.right - frame.left, frame.bottom - frame.top};
    if (own.cx == size->cx && own.cy == size->cy) return 0;
    extent_ = own;
    if (part_) part_->SetExtent(&extent_);
    // A part in place has to be moved to the frame directly; for any other the stored rectangle is
    // brought up to date for the next GetSiteRects.
    if (inPlaceState_) {
      if (part_) part_->SetRectangle(&frame);
    } else {
      positionRect();
    }
    return 1;
  }
  // A negative size becomes 0, which positionRect and draw take as unknown, so they use the
  // object's box on that axis or as a whole.
  extent_ = SIZE{std::max<LONG>(0, size->cx), std::max<LONG>(0, size->cy)};
  if (!inPlaceState_) positionRect();
  return 0;
}

HRESULT PartSite::GetZoom(LONG* scale) {
  // The caller's array must have room for four values; all ones mean no scaling.
  if (scale)
    for (int i = 0; i < 4; ++i) scale[i] = 1;
  return S_OK;
}

HRESULT PartSite::Invalidate(DWORD) {
  // The area given is ignored and the whole object is redrawn through its own invalidate op.
  // Nothing is done for a closed site, a printer form or a destroyed one.
  if (!owner_ || (static_cast<UIContainer*>(owner_)->state & 0x4)) return S_OK;
  UIManager* m = shapeForm(owner_);
  if (!m || (m->managerFlags & (kUIMgrPrinter | kUIMgrDestroyed))) return S_OK;
  UIop<UIOinvalidateOp>(owner_, kSlotInvalidate)(owner_, nullptr, 0);
  return S_OK;
}

HRESULT PartSite::Focus(BOOL flag) {
  // Taking the focus puts it on the form's window, not on the part. Giving it up changes nothing.
  if (flag && owner_)
    if (UIManager* m = shapeForm(owner_); m && m->window) SetFocus(m->window);
  return S_OK;
}

// Answers 1 or 0, not an HRESULT. The bridge's part object is made on the first call and used
// again on later ones, while Initialize runs on each call.
int PartSite::createPart(VnkCreation* record) {
  if (!manager_ || !record) return 0;
  if (!inner_) {
    if (FAILED(manager_->CreateObject(kVnkPart, static_cast<IKSite*>(this), &inner_)) || !inner_) return 0;
    void* p = nullptr;
    if (FAILED(inner_->QueryInterface(IID_IKPart, &p)) || !p) return 0;
    part_ = static_cast<IKPart*>(p);
    part_->Release();  // the inner object counts on the site
  }
  record->container = container_ ? static_cast<IKContainer*>(container_) : nullptr;
  // A caller that gives no storage gets that of the record loadPart kept, which is why loadPart
  // sets record_ before it calls here.
  if (!record->storage && record_) record->storage = record_->storage;
  gPaintEnabled = false;
  const HRESULT rc = part_->Initialize(static_cast<IKSite*>(this), record);
  gPaintEnabled = true;
  if (FAILED(rc)) return 0;
  activation_ = part_->CanInPlaceActivate() == S_OK;
  collectVerbs();
  return 1;
}

// The record stays the caller's; the site keeps the pointer because prepareSave later writes into
// it. The stored size is taken only when flag is zero or less, so after a positive flag extent_
// stays as it was.
int PartSite::loadPart(OLE2STORAGE* record, int flag) {
  record_ = record;
  VnkCreation c{1, DWORD(flag ? 8 : 1), nullptr, 0, record ? record->storage : nullptr};
  if (!createPart(&c)) return 0;
  if (flag <= 0 && record) extentFromHimetric(record->extentX, record->extentY);
  return 1;
}

// The way back from prepareSave. A stored 2646 at 96 dpi gives (254016 + 1270) / 2540, cut to 100
// pixels, and -2646 gives the same. As 100 pixels are written as 2646 again, loading and saving
// does not make the size drift.
void PartSite::extentFromHimetric(LONG cx, LONG cy) {
  const SIZE d = screenDpi();
  // Both on the magnitude: a height stored negative gives the same pixels as its width would.
  extent_.cx = LONG(std::trunc((double(std::abs(cx)) * d.cx + 1270) / 2540));
  extent_.cy = LONG(std::trunc((double(std::abs(cy)) * d.cy + 1270) / 2540));
}

// The user interface is left first, while part_ is still open. The owner is cleared last, so calls
// the part makes back during Close still find the object. The part object itself is released only
// by the destructor.
void PartSite::close() {
  leaveUI();
  if (inPlaceObject_) inPlaceObject_->Release();
  inPlaceObject_ = nullptr;
  if (part_) part_->Close();
  inPlaceWindow_ = nullptr;
  owner_ = nullptr;
}

// Packs the size in device pixels with the height in the high word and the width in the low one,
// so each must fit in 16 bits.
std::uint32_t PartSite::scaledSize(HDC dc, int zoom, int availableWidth, int availableHeight) const {
  int w = extent_.cx, h = extent_.cy;
  if (dc) {
    const SIZE screen = screenDpi();
    const int dx = GetDeviceCaps(dc, LOGPIXELSX), dy = GetDeviceCaps(dc, LOGPIXELSY);
    // extent_ is in screen pixels and is rescaled for a device of another resolution: 200 pixels
    // at 96 dpi become 1250 at 600 dpi.
    if (dx > 0 && dx != screen.cx) w = int(std::lround(double(w) * dx / screen.cx));
    if (dy > 0 && dy != screen.cy) h = int(std::lround(double(h) * dy / screen.cy));
  }
  // -1 asks for the largest percentage that fits the space without distortion. An extent of 200 by
  // 100 in a box of 300 by 300 gives min(150, 300) = 150, so 300 by 150. An unknown size keeps
  // 100, which avoids dividing by zero.
  if (zoom == -1) {
    if (w == 0 || h == 0)
      zoom = 100;
    else
      zoom = std::min(availableWidth * 100 / w, availableHeight * 100 / h);
  }
  return (std::uint32_t(h * zoom / 100) & 0xFFFF) << 16 | (std::uint32_t(w * zoom / 100) & 0xFFFF);
}

int PartSite::draw(HDC dc, const RECT& object, POINT offset, int zoom) {
  if (!part_ || !dc) return 0;
  int dx = GetDeviceCaps(dc, LOGPIXELSX), dy = GetDeviceCaps(dc, LOGPIXELSY);
  if (dx <= 0) dx = 96;
  if (dy <= 0) dy = 96;
  const std::uint32_t size = scaledSize(dc, zoom, object.right - object.left, object.bottom - object.top);
  int width = int(size & 0xFFFF), height = int(size >> 16);
  // A part whose size is not known fills the object's box.
  if (!extent_.cx || !extent_.cy) width = object.right - object.left, height = object.bottom - object.top;
  const POINT at{object.left + offset.x, object.top + offset.y};
  POINT viewOrg{}, windowOrg{};
  SIZE viewExt{}, windowExt{};
  // What the drawing changes is read first and put back at the end, because the form goes on using
  // the same DC. The map mode is set before the extents, since GDI ignores extents in the fixed
  // modes.
  GetViewportOrgEx(dc, &viewOrg);
  GetWindowOrgEx(dc, &windowOrg);
  GetViewportExtEx(dc, &viewExt);
  GetWindowExtEx(dc, &windowExt);
  const int mode = SetMapMode(dc, MM_ANISOTROPIC);
  // The target's corner in device pixels becomes the origin of the HIMETRIC drawing, whatever
  // origins the form's drawing context had (a scrolled or offset form window has some).
  SetViewportOrgEx(dc, at.x - windowOrg.x + viewOrg.x, at.y - windowOrg.y + viewOrg.y, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportExtEx(dc, dx, dy, nullptr);
  // 2540 logical units cover dx device pixels, one inch, so a logical unit is one HIMETRIC. On a
  // 96 dpi screen a width of 100 pixels is passed as 2646 units and comes out as 100 pixels again.
  SetWindowExtEx(dc, 2540, 2540, nullptr);
  const SIZE d = screenDpi();
  const RECT h{0, 0, pixelsToHimetric(width, d.cx), pixelsToHimetric(height, d.cy)};
  const int drawn = part_->Draw(dc, &h, &h, 16, 0) == S_OK;
  SetMapMode(dc, mode);
  SetViewportOrgEx(dc, viewOrg.x, viewOrg.y, nullptr);
  SetWindowOrgEx(dc, windowOrg.x, windowOrg.y, nullptr);
  SetViewportExtEx(dc, viewExt.cx, viewExt.cy, nullptr);
  SetWindowExtEx(dc, windowExt.cx, windowExt.cy, nullptr);
  return drawn;
}

// Has the part save into the record's storage and fills in kind and size for the caller. Null
// means there is nothing to save: no part, no record or no storage.
OLE2STORAGE* PartSite::prepareSave() {
  if (!part_ || !record_ || !record_->storage) return nullptr;
  part_->Save(record_->storage, TRUE, 0);
  record_->kind = linked() ? 1 : 2;
  const SIZE d = screenDpi();
  record_->extentX = pixelsToHimetric(extent_.cx, d.cx);
  // The height is stored negative, and the sign is put on after rounding so that both axes round
  // alike: 100 by 50 pixels at 96 dpi give 2646 and -1323. extentFromHimetric drops the sign.
  record_->extentY = -pixelsToHimetric(extent_.cy, d.cy);
  return record_;
}

int PartSite::realizePalette(HDC dc) {
  // 0 for a device without a palette, where there is nothing to realize.
  if (!part_ || !dc || !(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return 0;
  LOGPALETTE* logical = nullptr;
  part_->GetPalette(&logical);
  int realized = 0;
  if (logical) {
    if (HPALETTE p = CreatePalette(logical)) {
      HPALETTE old = SelectPalette(dc, p, FALSE);
      realized = int(RealizePalette(dc));
      // The old palette goes back before the new one is deleted, since a GDI object must not be
      // deleted while a DC holds it.
      SelectPalette(dc, old, FALSE);
      DeleteObject(p);
    }
    FreeOLEMemory(logical, 0);
  }
  return realized;
}

// Reads the part's verbs anew until it has no more. Verbs without a name are left out, so a place
// in verbs_ may differ from the part's own index; the verb number is kept with each entry for
// runVerb.
void PartSite::collectVerbs() {
  freeVerbs();
  if (!part_) return;
  for (LONG i = 0;; ++i) {
    VnkVerb v{};
    if (part_->GetVerb(i, &v) != S_OK) break;
    if (v.name && *v.name) verbs_.push_back(SiteVerb{ansiOf(v.name), v.verb, v.flags});
    // The part allocates the name with the COM allocator and the caller frees it, also for verbs
    // that were skipped.
    CoTaskMemFree(v.name);
  }
  if (!verbs_.empty()) {
    LPOLESTR type = nullptr;
    if (SUCCEEDED(part_->GetTypeName(2, &type))) typeName_ = ansiOf(type);
    CoTaskMemFree(type);
  }
}

void PartSite::freeVerbs() {
  verbs_.clear();
  typeName_.clear();
}

// Adds a submenu in which the item with id first + n stands for verbs_[n]. Answers 0 and adds
// nothing when there is no verb, owner or menu.
int PartSite::verbMenu(HMENU menu, UINT first, UINT last) {
  collectVerbs();
  if (verbs_.empty() || !owner_ || !menu) return 0;
  HMENU popup = CreatePopupMenu();
  if (!popup) return 0;
  const FormMgr* f = recordOf(owner_);
  const bool design = f && (f->documentFlags & kFMDocDesign), editing = f && (f->runState & kFMRunEditing);
  UINT id = first;
  for (const SiteVerb& v : verbs_) {
    // A verb with any flag set can be chosen only in design mode or while the form is being
    // edited.
    const UINT grey = v.flags && !design && !editing ? MF_GRAYED : 0;
    AppendMenuA(popup, MF_STRING | grey, id, v.name.c_str());
    // The item with id last is still added: 100 to 101 shows two verbs at most. A last of 0 sets
    // no limit.
    if (last && id >= last) break;
    ++id;
  }
  const bool link = linked();
  std::string pattern = loadedText(link ? kLinkedObjectMenu : kObjectMenu);
  // The pattern serves as a printf format with one argument, so a loaded text must hold a single
  // %s for the type name.
  if (pattern.empty()) pattern = link ? "Linked %s O&bject" : "%s O&bject";
  char title[400];
  std::snprintf(title, sizeof title, pattern.c_str(), typeName_.c_str());
  AppendMenuA(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), title);
  return 1;
}

// index is a place in verbs_, not a verb number. The form's window is activated even if the index
// turns out to be out of range.
bool PartSite::runVerb(std::size_t index) {
  if (container_) container_->activateWindow();
  if (!part_ || index >= verbs_.size()) return false;
  // Called for position_, which GetSiteRects hands to the part once the verb has put it in place.
  positionRect();
  const LONG n = verbs_[index].number;
  activation_ = part_->CanInPlaceActivate() == S_OK && (n == 0 || n == kVerbInPlace);
  return SUCCEEDED(part_->DoVerb(n));
}

void PartSite::leaveUI() {
  activation_ = 0;
  if (part_) part_->UIDeactivate(FALSE);
}

void PartSite::show(BOOL flag) {
  if (!part_) return;
  // Hiding always goes through. Showing is dropped while the form's window is missing or hidden,
  // and may be turned into hiding below.
  if (flag) {
    if (!container_ || !container_->window() || !IsWindowVisible(container_->window())) return;
    // The object of the container's first child window decides whether showing is allowed.
    if (HWND first = container_->firstChild(); first && IsWindow(first))
      if (auto* o = static_cast<UIObject*>(GetPropA(first, "UIO_OLE")); isOle(o) && !FMoleControlShown(o)) flag = FALSE;
  }
  part_->Show(flag);
}

HRESULT PartSite::activateInPlace(const SIZE* size, const RECT* rect) {
  if (!part_) return E_FAIL;
  if (container_ && container_->window() && IsWindowVisible(container_->window())) {
    if (!inPlaceDone_) {
      // Set before the verb runs, so the verb is tried once per site even if it fails or calls
      // back here. The same holds for uiDone_ below, which concerns control sites only.
      inPlaceDone_ = true;
      if (HRESULT rc = part_->DoVerb(kVerbInPlace); FAILED(rc)) return rc;
    }
    if (isControlSite() && !uiDone_) {
      uiDone_ = true;
      if (HRESULT rc = part_->DoVerb(kVerbUIActivate); FAILED(rc)) return rc;
    }
  }
  // The size or rectangle is passed on even when the form is hidden and the verbs were put off. If
  // both are given, size wins and rect is not used.
  positionRect();
  if (size) {
    extent_ = *size;
    return part_->SetExtent(size);
  }
  return rect ? part_->SetRectangle(rect) : S_OK;
}

// A linked object is known by its answering the link interface. Only its presence matters, so the
// reference is given back at once.
bool PartSite::linked() const {
  if (!inner_) return false;
  void* info = nullptr;
  if (FAILED(inner_->QueryInterface(IID_IKLinkInfo, &info)) || !info) return false;
  static_cast<IUnknown*>(info)->Release();
  return true;
}

// The site takes over the handle. There is one entry per format, and the handle it held before is
// freed.
void PartSite::cacheFormat(UINT format, HANDLE handle) {
  for (auto& [f, h] : cache_)
    if (f == format) {
      freeHandle(f, h);
      h = handle;
      return;
    }
  cache_.emplace_back(format, handle);
}

HANDLE PartSite::takeFormat(UINT format) {
  for (auto& [f, h] : cache_)
    if (f == format) {
      HANDLE taken = h;
      // Ownership passes to the caller. The entry stays with a null handle, so the format is still
      // counted and listed, but a second take gives null until cacheFormat fills it again.
      h = nullptr;
      return taken;
    }
  return nullptr;
}

LONG PartSite::Provider::CountFormats() { return LONG(outer->cache_.size()); }
HRESULT PartSite::Provider::GetFormat(LONG index, void* format) {
  if (index < 0 || std::size_t(index) >= outer->cache_.size() || !format) return E_FAIL;
  // The caller's buffer must hold two DWORDs: the format, then the medium it comes in.
  auto* words = static_cast<DWORD*>(format);
  const UINT f = outer->cache_[std::size_t(index)].first;
  words[0] = f;
  words[1] = f == kBitmapFormat ? kMediumGdi : kMediumGlobal;
  return S_OK;
}
HANDLE PartSite::Provider::GetData(UINT format) { return outer->takeFormat(format); }

// ---- the ambient properties ----------------------------------------------------------------------

ULONG AmbientDispatch::Release() {
  const ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}
HRESULT AmbientDispatch::GetTypeInfoCount(UINT* n) {
  if (n) *n = 0;
  return S_OK;
}
HRESULT AmbientDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
HRESULT AmbientDispatch::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) {
  // Properties are reached by their fixed ids only; names are not resolved.
  if (ids) ids[0] = 0;
  return E_NOTIMPL;
}
HRESULT AmbientDispatch::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                UINT*) {
  if (iid != IID_NULL) return E_INVALIDARG;
  // The properties can be read but not set. An id the form does not know gets the same answer as
  // an attempt to set one.
  if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  if (!result) return E_INVALIDARG;
  VariantInit(result);
  // Without an owner the colours are answered as 0.
  const FormOle* o = owner_ ? asOle(owner_) : nullptr;
  auto boolean = [&](bool b) {
    result->vt = VT_BOOL;
    result->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  };
  switch (id) {
    case kAmbientBackColor:
      result->vt = VT_I4;
      result->lVal = LONG(o ? o->colour : 0);
      return S_OK;
    case kAmbientFont: {
      void* d = nullptr;
      // The reference QueryInterface adds goes out with the variant, and the reader releases it by
      // clearing the variant.
      if (!font_ || FAILED(font_->QueryInterface(IID_IDispatch, &d))) return DISP_E_MEMBERNOTFOUND;
      result->vt = VT_DISPATCH;
      result->pdispVal = static_cast<IDispatch*>(d);
      return S_OK;
    }
    case kAmbientForeColor:
      result->vt = VT_I4;
      result->lVal = LONG(o ? o->foreColour : 0);
      return S_OK;
    case kAmbientLocale:
      result->vt = VT_I4;
      result->lVal = 1024;
      return S_OK;
    // Mode 1 gives user mode true and a live interface; mode 0, set for design, gives the reverse.
    case kAmbientUserMode: boolean(userMode_ == 1); return S_OK;
    case kAmbientUIDead: boolean(userMode_ == 0); return S_OK;
    case kAmbientGrabHandles:
    case kAmbientHatching:
    case kAmbientMnemonics: boolean(false); return S_OK;
    default: return DISP_E_MEMBERNOTFOUND;
  }
}

// ---- the control site ----------------------------------------------------------------------------

ControlSite::ControlSite(UIObject* owner, IKClassMgr* manager, FormContainer* container)
    : PartSite(owner, manager, container) {
  own_.outer = this;
  // May be null when memory runs out, which is why its uses test it. The font is handed over
  // later, in createControl.
  ambient_ = new (std::nothrow) AmbientDispatch(static_cast<IKControlSite*>(&own_), owner, nullptr);
}

ControlSite::~ControlSite() {
  if (ambient_) {
    ambient_->setFont(nullptr);
    ambient_->forget();
    ambient_->Release();
  }
  ambient_ = nullptr;
  if (font_) font_->Release();
  font_ = nullptr;
}

// This is how a control finds the ambient properties: it asks its site for IDispatch. That answer
// is counted on the ambient object, while own_ is counted on the site.
HRESULT ControlSite::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IKControlSite) {
    *out = &own_;
  } else if (iid == IID_IDispatch && ambient_) {
    *out = static_cast<IDispatch*>(ambient_);
    ambient_->AddRef();
    return S_OK;
  } else {
    return PartSite::QueryInterface(iid, out);
  }
  AddRef();
  return S_OK;
}

// Only remembers the rectangle; PartSite's version would move and size the object on the form.
HRESULT ControlSite::SetSiteRect(const RECT* rect) {
  if (rect) position_ = *rect;
  return S_OK;
}

// Makes the control and readies it in a fixed order: the class is created, then the ambient
// properties and font are set, then the part is initialized, so the control can already read its
// form's settings while it starts.
HRESULT ControlSite::createControl(OLE2STORAGE* record, const CLSID& clsid) {
  record_ = record;
  if (!manager_) return E_FAIL;
  IUnknown* inner = nullptr;
  HRESULT rc = manager_->CreateObject(kVnkControl, static_cast<IKControlSite*>(&own_), &inner);
  if (FAILED(rc) || !inner) return FAILED(rc) ? rc : E_NOINTERFACE;
  // Two names for one reference. releaseControl releases control_ and clears inner_, so the base
  // destructor does not release the object a second time.
  inner_ = control_ = inner;
  // A control that could not be made leaves the site without one.
  auto fail = [&](HRESULT code) {
    releaseControl();
    return code;
  };
  void* p = nullptr;
  if (SUCCEEDED(inner_->QueryInterface(IID_IKControl, &p)) && p) {
    ikControl_ = static_cast<IKControl*>(p);
    ikControl_->Release();  // it counts on the site
    if (FAILED(rc = ikControl_->Create(clsid))) return fail(rc);
    if (ambient_) ikControl_->SetAmbient(ambient_);
  }
  // The bridge's font object is the control's ambient font.
  if (IUnknown* font = nullptr; !font_ && SUCCEEDED(manager_->CreateObject(kVnkFont, nullptr, &font))) font_ = font;
  if (ambient_) ambient_->setFont(font_);
  p = nullptr;
  if (SUCCEEDED(inner_->QueryInterface(IID_IKPart, &p)) && p) {
    part_ = static_cast<IKPart*>(p);
    part_->Release();
    VnkCreation c{1, 7, container_ ? static_cast<IKContainer*>(container_) : nullptr, 0,
                  record ? record->storage : nullptr};
    gPaintEnabled = false;
    const HRESULT init = part_->Initialize(static_cast<IKSite*>(this), &c);
    gPaintEnabled = true;
    if (FAILED(init)) return fail(init);
    collectVerbs();
  }
  // Its result is not used, because a control without a bound property is valid and merely has no
  // value.
  findBoundProperty();
  return S_OK;
}

HRESULT ControlSite::eventsInterface(IID* events) const {
  if (!events) return E_POINTER;
  *events = IID{};
  return ikControl_ ? ikControl_->EventsInterface(events) : E_NOINTERFACE;
}

ITypeInfo* ControlSite::eventsTypeInfo() const {
  ITypeInfo* info = nullptr;
  if (ikControl_ && FAILED(ikControl_->EventsTypeInfo(&info))) info = nullptr;
  return info;
}

// A null sink disconnects. The sink is kept and counted only if the connection was made, so a set
// sink_ tells releaseControl that there is one to undo.
HRESULT ControlSite::connectEvents(IDispatch* sink) {
  HRESULT rc = S_OK;
  if (ikControl_) rc = ikControl_->ConnectEvents(sink);
  if (sink_) sink_->Release();
  sink_ = nullptr;
  if (sink && SUCCEEDED(rc) && ikControl_) {
    sink_ = sink;
    sink_->AddRef();
  }
  return ikControl_ ? rc : E_FAIL;
}

namespace {
// A user-defined type by the type it stands for.
VARTYPE resolvedType(ITypeInfo* info, const TYPEDESC& t) {
  // Follows one step only: an alias of a long gives VT_I4, while an alias of another user type, or
  // a type that is no alias, stays VT_USERDEFINED.
  if (t.vt != VT_USERDEFINED) return t.vt;
  ITypeInfo* alias = nullptr;
  VARTYPE vt = VT_USERDEFINED;
  if (SUCCEEDED(info->GetRefTypeInfo(t.hreftype, &alias)) && alias) {
    TYPEATTR* a = nullptr;
    if (SUCCEEDED(alias->GetTypeAttr(&a))) {
      if (a->typekind == TKIND_ALIAS) vt = a->tdescAlias.vt;
      alias->ReleaseTypeAttr(a);
    }
    alias->Release();
  }
  return vt;
}

// The first bindable default-bound member of an interface: variables first, then functions.
HRESULT boundMemberOf(ITypeInfo* info, bool* found, DISPID* id, VARTYPE* type) {
  TYPEATTR* a = nullptr;
  HRESULT rc = info->GetTypeAttr(&a);
  if (FAILED(rc)) return rc;
  // Copied out because the attributes are released before the loops use the counts.
  const WORD vars = a->cVars, funcs = a->cFuncs;
  info->ReleaseTypeAttr(a);
  constexpr WORD kVarBound = VARFLAG_FBINDABLE | VARFLAG_FDEFAULTBIND;
  constexpr WORD kFuncBound = FUNCFLAG_FBINDABLE | FUNCFLAG_FDEFAULTBIND;
  for (UINT i = 0; i < vars && !*found; ++i) {
    VARDESC* v = nullptr;
    if (FAILED(rc = info->GetVarDesc(i, &v))) continue;
    // Both flags must be set; a member that is bindable but not the default one is passed over.
    if ((v->wVarFlags & kVarBound) == kVarBound) {
      *found = true;
      *id = v->memid;
      *type = resolvedType(info, v->elemdescVar.tdesc);
    }
    info->ReleaseVarDesc(v);
  }
  for (UINT i = 0; i < funcs && !*found; ++i) {
    FUNCDESC* f = nullptr;
    if (FAILED(rc = info->GetFuncDesc(i, &f))) continue;
    if ((f->wFuncFlags & kFuncBound) == kFuncBound) {
      *found = true;
      *id = f->memid;
      // A property's type: what its get answers, or what its put takes.
      const TYPEDESC& t = f->invkind == INVOKE_PROPERTYPUT && f->cParams > 0
                              ? f->lprgelemdescParam[f->cParams - 1].tdesc
                              : f->elemdescFunc.tdesc;
      *type = resolvedType(info, t);
    }
    info->ReleaseFuncDesc(f);
  }
  return rc;
}
}  // namespace

// Looks up which property of the control stands for its value and records it in the object's held
// data, where FMoleControlValue, boundPropertyChanged and requestEdit read it.
HRESULT ControlSite::findBoundProperty() {
  if (!owner_ || !asOle(owner_)->held) return E_FAIL;
  OleHeld* h = asOle(owner_)->held;
  // Cleared before the search, so that an earlier control's property does not remain if this one
  // has none.
  h->hasBoundProperty = false;
  h->boundProperty = 0;
  h->boundType = 0;
  if (!ikControl_) return E_NOINTERFACE;
  ITypeInfo* coclass = nullptr;
  HRESULT rc = ikControl_->ClassTypeInfo(&coclass);
  if (FAILED(rc) || !coclass) return FAILED(rc) ? rc : E_NOINTERFACE;
  TYPEATTR* a = nullptr;
  if (SUCCEEDED(rc = coclass->GetTypeAttr(&a))) {
    const WORD n = a->cImplTypes;
    coclass->ReleaseTypeAttr(a);
    bool found = false;
    DISPID id = 0;
    VARTYPE type = VT_EMPTY;
    for (UINT i = 0; i < n && !found; ++i) {
      INT flags = 0;
      if (FAILED(rc = coclass->GetImplTypeFlags(i, &flags))) continue;
      // Only the default interface the control implements is searched. The default source
      // interface is skipped, since it describes events.
      if (!(flags & IMPLTYPEFLAG_FDEFAULT) || (flags & IMPLTYPEFLAG_FSOURCE)) continue;
      DWORD ref = 0;
      ITypeInfo* face = nullptr;
      if (FAILED(rc = coclass->GetRefTypeOfImplType(i, &ref)) || FAILED(rc = coclass->GetRefTypeInfo(ref, &face)) ||
          !face)
        continue;
      rc = boundMemberOf(face, &found, &id, &type);
      face->Release();
    }
    // found decides here, not rc, which holds just the answer of the last call and may be a
    // failure from a member that was skipped.
    if (found) {
      h->hasBoundProperty = true;
      h->boundProperty = id;
      h->boundType = type;
    }
  }
  coclass->Release();
  return rc;
}

// The caller releases the interface it gets, as FMoleControlValue does.
IDispatch* ControlSite::controlDispatch() const {
  IDispatch* d = nullptr;
  if (ikControl_ && FAILED(ikControl_->Dispatch(&d))) d = nullptr;
  return d;
}

void ControlSite::close() {
  // Done before the ambient object forgets and the owner is cleared, so the control can still ask
  // its site while it closes. A second call finds control_ null and does nothing more.
  releaseControl();
  if (ambient_) ambient_->forget();
  owner_ = nullptr;
}

void ControlSite::releaseControl() {
  inPlaceWindow_ = nullptr;
  // Events are cut off before the control closes, so closing it does not run the object's
  // handlers.
  if (sink_) {
    if (ikControl_) ikControl_->ConnectEvents(nullptr);
    sink_->Release();
    sink_ = nullptr;
  }
  if (control_) {
    if (ikControl_) ikControl_->Close();
    ikControl_ = nullptr;
    if (part_) part_->Close();
    if (inPlaceObject_) inPlaceObject_->Release();
    inPlaceObject_ = nullptr;
    // part_ and inner_ are borrowed from control_, so they are cleared before the release that may
    // destroy what they point to.
    part_ = nullptr;
    inner_ = nullptr;
    control_->Release();
    control_ = nullptr;
  }
}

HRESULT ControlSite::ambientChanged(DWORD userMode) {
  // The mode is stored before the control is told, because the control answers each notice by
  // reading the property back through Invoke. The loop ends at the first answer that is not 0.
  if (ambient_) ambient_->setUserMode(userMode);
  if (!ikControl_) return 0;
  for (DISPID id : {kAmbientBackColor, kAmbientForeColor, kAmbientUIDead, kAmbientUserMode, kAmbientHatching,
                    kAmbientGrabHandles})
    if (HRESULT rc = ikControl_->AmbientChanged(id)) return rc;
  return 0;
}

HRESULT ControlSite::boundPropertyChanged(DISPID id) {
  if (!owner_) return 0;
  FormOle* x = asOle(owner_);
  // kOleStReadingBound is set while FMoleRefreshBound puts the field's value into the control. The
  // notice that causes is an echo and must not be written back to the field.
  if ((x->oleState & kOleStReadingBound) || !x->held || !x->held->hasBoundProperty || id != x->held->boundProperty ||
      !x->boundLink ||
      !x->boundField)
    return 0;
  ValueProp v{};
  NewValueProp(&v);
  // While this is set, FMoleControlValue does not refresh the control from its field first;
  // without it the old field value would replace the one just entered.
  x->oleState |= kOleStWritingValue;
  const int got = UIop<UIOpropertyOp>(owner_, kSlotGetProperty)(owner_, kPRidValue, &v);
  x->oleState &= ~kOleStWritingValue;
  TableLink* link = FMtableFromID(shapeForm(owner_), x->boundLink);
  if (!link || got) {
    FreeValueProp(&v);
    return 0;
  }
  const int positioned = FDMarriveRecord(owner_, link);
  // A nonzero answer means the table cannot be changed: the value is dropped and 1 reports the
  // refusal. Otherwise the field is written only if the record was reached.
  if (FMcanModifyTable(link)) {
    FreeValueProp(&v);
    return 1;
  }
  if (positioned == 0) FMfieldPutValueProp(link, x->boundField, &v);
  FreeValueProp(&v);
  return 0;
}

// Asked before the control changes a property: 1 refuses, 0 allows. Only the bound property can be
// refused, and only when its table cannot be changed.
HRESULT ControlSite::requestEdit(DISPID id) {
  if (!owner_) return 0;
  FormOle* x = asOle(owner_);
  if ((x->oleState & kOleStEditAllowed) || !x->held || !x->held->hasBoundProperty || id != x->held->boundProperty)
    return 0;
  if (x->boundLink && x->boundField)
    if (TableLink* link = FMtableFromID(shapeForm(owner_), x->boundLink); link && FMcanModifyTable(link)) return 1;
  return 0;
}

HRESULT ControlSite::transformCoords(POINTL* himetric, float* container, DWORD flags) {
  if (!himetric || !container) return E_POINTER;
  if (!inPlaceWindow_) return 0;
  HDC dc = GetDC(inPlaceWindow_);
  const int dx = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96, dy = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(inPlaceWindow_, dc);
  UIManager* m = owner_ ? shapeForm(owner_) : nullptr;
  // This flag converts from HIMETRIC to form units, and its absence the other way. At 96 dpi 2540
  // gives (243840 + 1270) / 2540, cut to 96 pixels, which the form then turns into its units.
  // Without a form the pixels are used as they are.
  if (flags & 4) {
    LongPoint px{LONG(std::trunc((double(himetric->x) * dx + 1270) / 2540)),
                 LONG(std::trunc((double(himetric->y) * dy + 1270) / 2540))};
    LongPoint pos = px;
    if (m) UIM_def_pix2Pos(m, &pos, &px, 1);
    container[0] = float(pos.x);
    container[1] = float(pos.y);
  } else {
    LongPoint pos{LONG(container[0]), LONG(container[1])}, px = pos;
    if (m) UIM_def_pos2Pix(m, &px, &pos, 1);
    himetric->x = LONG((std::uint32_t(px.x) * 2540 + std::uint32_t(dx) / 2) / std::uint32_t(dx));
    himetric->y = LONG((std::uint32_t(px.y) * 2540 + std::uint32_t(dy) / 2) / std::uint32_t(dy));
  }
  return 0;
}

}  // namespace olesite
}  // namespace layoutrt
