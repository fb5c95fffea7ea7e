// The table view's OLE container: the bridge's document of a table-view window, the window and
// its title for the bridge, and the drop target that routes drops to the current field's viewer.
#include "tgole.h"

#include <cstring>
#include <new>
#include <string>

#include "objsvc/ole2store.h"
#include "tgedit.h"
#include "tgviewer.h"

namespace tablegrid {
namespace {

constexpr int kNotInEditMode = 33094, kCannotEdit = 34333;

std::string AnsiOf(LPCOLESTR text) {
  char buffer[256] = "";
  WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
  buffer[sizeof buffer - 1] = 0;
  return buffer;
}

}  // namespace

class TableOleContainer final : public IKContainer {
 public:
  TableOleContainer(TVWindow* v, IKClassMgr* manager) : view_(v), manager_(manager) {
    drop_.outer = this;
    manager_->AddRef();
  }

  // The bridge's document aggregated into the container, initialised with it.
  bool attach() {
    if (FAILED(manager_->CreateObject(kVnkDocument, static_cast<IKContainer*>(this), &inner_)) || !inner_) return false;
    void* d = nullptr;
    if (FAILED(inner_->QueryInterface(IID_IKDocument, &d)) || !d) return false;
    document_ = static_cast<IKDocument*>(d);
    document_->Release();  // its references count on this container
    if (bindings_ == 0 && FAILED(document_->Initialize(static_cast<IKContainer*>(this)))) return false;
    ++bindings_;
    return true;
  }
  void detach() {
    if (bindings_ > 0 && --bindings_ == 0 && document_) document_->Close();
    view_ = nullptr;
  }
  IKDocument* document() const { return document_; }
  IUnknown* dropTarget() { return &drop_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    IUnknown* own = nullptr;
    if (iid == IID_IUnknown || iid == IID_IKContainer || iid == IID_IKWindow)
      own = static_cast<IKContainer*>(this);
    else if (iid == IID_IKDropDest || iid == IID_IKDataConsumer || iid == IID_IKDataNegotiator)
      own = &drop_;
    if (own) {
      *out = own;
      AddRef();
      return S_OK;
    }
    return inner_ ? inner_->QueryInterface(iid, out) : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  HWND STDMETHODCALLTYPE GetWindow() override { return view_ && (view_->style & TV_STYLE_WINDOW) ? view_->window : nullptr; }
  HRESULT STDMETHODCALLTYPE GetWindowRect(RECT* rect) override {
    if (!view_ || !rect) return E_FAIL;
    GetClientRect(view_->window, rect);
    return S_OK;
  }
  LPCOLESTR STDMETHODCALLTYPE GetWindowTitle() override {
    if (view_) {
      char title[81] = "";
      GetWindowTextA(titleWindow(), title, 80);
      MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, title, -1, wideTitle_, 81);
    }
    return wideTitle_;
  }
  // A server's text beside the window's title while it edits an object, or the title as it is
  // when the text holds it; none puts the saved title back.
  HRESULT STDMETHODCALLTYPE AppendWindowTitle(LPCOLESTR text) override {
    if (!view_) return S_OK;
    HWND w = titleWindow();
    if (text) {
      const std::string t = AnsiOf(text);
      GetWindowTextA(w, saved_, sizeof saved_);
      if (std::strstr(t.c_str(), saved_)) {
        SetWindowTextA(w, t.c_str());
      } else {
        const std::string caption = std::string(saved_) + " (" + t + ")";
        SetWindowTextA(w, caption.c_str());
      }
    } else if (saved_[0]) {
      SetWindowTextA(w, saved_);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(const RECT*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(const RECT*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LONG*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HWND) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE RestoreUI() override { return AppendWindowTitle(nullptr); }
  HRESULT STDMETHODCALLTYPE Accelerator(const MSG*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE GetAccelerators(HACCEL*) override { return E_FAIL; }
  // No drop target while the current viewer's object is active in place; a reference is added
  // to what is handed out.
  HRESULT STDMETHODCALLTYPE FindDropTarget(POINT, IUnknown** target) override {
    if (!target) return E_POINTER;
    *target = nullptr;
    if (view_ && view_->child && SendMessageA(view_->child, FVM_IN_PLACE_ACTIVE, 0, 0)) return E_FAIL;
    *target = &drop_;
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AllowInPlace() override {
    return view_ && (view_->style & TV_STYLE_WINDOW) && !(view_->embedFlags & TV_EMBEDDED) ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE BringToFront() override { return S_OK; }

 private:
  // The drop target: every request is checked against the view's state, then goes to the
  // viewer of the current field.
  struct DropTarget final : IKDropDest {
    TableOleContainer* outer;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return outer->QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return outer->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return outer->Release(); }
    LONG STDMETHODCALLTYPE CountFormats() override {
      HWND viewer = outer->viewerForDrop(nullptr);
      return viewer ? LONG(SendMessageA(viewer, FVM_DROP_FORMAT_COUNT, 0, 0)) : 0;
    }
    HRESULT STDMETHODCALLTYPE GetFormat(LONG index, void* format) override {
      HWND viewer = outer->viewerForDrop(nullptr);
      return viewer && SendMessageA(viewer, FVM_DROP_FORMAT, WPARAM(index), LPARAM(format)) ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE Drop(IUnknown* data) override {
      POINT at{};
      HWND viewer = outer->viewerForDrop(&at);
      if (!viewer) return E_FAIL;
      OleDropRecord record{data, at, RECT{}};
      GetClientRect(viewer, &record.rect);
      return SendMessageA(viewer, FVM_DROP, 0, LPARAM(&record)) ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE DragFeedback(IUnknown*) override {
      POINT at{};
      HWND viewer = outer->viewerForDrop(&at);
      if (!viewer) return E_FAIL;
      SendMessageA(viewer, FVM_DRAG_FEEDBACK, 0, LPARAM(&at));
      outer->frameViewer(viewer);
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(POINT) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE GetScrollRect(RECT* rect) override {
      if (!rect) return E_POINTER;
      *rect = RECT{};
      if (outer->view_) GetClientRect(outer->view_->window, rect);
      return S_OK;
    }
  };

  ~TableOleContainer() {
    document_ = nullptr;
    if (inner_) inner_->Release();
    manager_->Release();
  }

  // The window whose caption is the table's title: a desktop table window's frame.
  HWND titleWindow() const {
    return (view_->style & TV_STYLE_WINDOW) && view_->parent ? view_->parent : view_->window;
  }

  // The viewer a drop goes to: the view must be in edit mode and its current field editable;
  // the viewer of the current cell is opened then, and the pointer taken in its coordinates.
  HWND viewerForDrop(POINT* at) {
    TVWindow* v = view_;
    if (!v) return nullptr;
    if (!(v->modeFlags & TV_MODE_EDIT)) {
      ReportViewError(v, kNotInEditMode);
      return nullptr;
    }
    if (!ColumnEditable(v, v->currentColumn)) {
      ReportViewError(v, kCannotEdit);
      return nullptr;
    }
    NoteViewerActivity(v, true);
    if (!v->child) OpenEditor(v);
    if (!v->child) return nullptr;
    if (at) {
      GetCursorPos(at);
      ScreenToClient(v->child, at);
    }
    return v->child;
  }

  // Four focus rectangles around the viewer, each a pixel further out, on the view.
  void frameViewer(HWND viewer) {
    RECT r{};
    ::GetWindowRect(viewer, &r);
    MapWindowPoints(nullptr, view_->window, reinterpret_cast<POINT*>(&r), 2);
    if (HDC dc = GetDC(view_->window)) {
      for (int i = 0; i < 4; ++i) {
        InflateRect(&r, 1, 1);
        DrawFocusRect(dc, &r);
      }
      ReleaseDC(view_->window, dc);
    }
  }

  TVWindow* view_;
  IKClassMgr* manager_;
  DropTarget drop_;
  IUnknown* inner_ = nullptr;
  IKDocument* document_ = nullptr;  // not counted: the inner object's
  WCHAR wideTitle_[81] = {};
  char saved_[81] = {};
  LONG bindings_ = 0;
  ULONG refs_ = 1;
};

namespace {
TableOleContainer* ContainerOf(TVWindow* v) { return v ? static_cast<TableOleContainer*>(v->oleContainer) : nullptr; }
}  // namespace

void AttachOleContainer(TVWindow* v) {
  if (!v || v->oleContainer) return;
  APInfo* app = v->app ? v->app : AppGetInfo();
  auto* manager = app ? static_cast<IKClassMgr*>(app->oleClassManager) : nullptr;
  if (!manager || !(v->style & (TV_STYLE_WINDOW | TV_STYLE_DLG2 | TV_STYLE_LOOKUP))) return;
  auto* c = new (std::nothrow) TableOleContainer(v, manager);
  if (!c) return;
  if (!c->attach()) {
    c->detach();
    c->Release();
    return;
  }
  v->oleContainer = c;
}

void DetachOleContainer(TVWindow* v) {
  TableOleContainer* c = ContainerOf(v);
  if (!c) return;
  v->oleContainer = nullptr;
  c->detach();
  c->Release();
  CoFreeUnusedLibraries();
}

IKContainer* OleContainerOf(TVWindow* v) { return ContainerOf(v); }

IUnknown* OleDropTargetOf(TVWindow* v) {
  TableOleContainer* c = ContainerOf(v);
  IUnknown* target = nullptr;
  return c && SUCCEEDED(c->FindDropTarget(POINT{}, &target)) ? target : nullptr;
}

void OleContainerSized(TVWindow* v) {
  if (TableOleContainer* c = ContainerOf(v); c && c->document()) c->document()->Refresh();
}
void OleContainerActivated(TVWindow* v, bool active) {
  if (TableOleContainer* c = ContainerOf(v); c && c->document()) c->document()->Activate(active ? TRUE : FALSE);
}
void OleContainerFocused(TVWindow* v) {
  TableOleContainer* c = ContainerOf(v);
  if (c && c->document() && v->child && SendMessageA(v->child, FVM_IN_PLACE_ACTIVE, 0, 0)) c->document()->DropInPlaceUI(TRUE);
}

OLE2STORAGE* OleStorageOfDrop(IUnknown* data) {
  void* p = nullptr;
  if (!data || FAILED(data->QueryInterface(IID_IStorage, &p)) || !p) return nullptr;
  auto* from = static_cast<IStorage*>(p);
  OLE2STORAGE* r = CreateOLE2Storage();
  if (r && (!r->storage || FAILED(from->CopyTo(0, nullptr, nullptr, r->storage)))) {
    KillOLE2(r);
    r = nullptr;
  }
  from->Release();
  return r;
}

}  // namespace tablegrid
