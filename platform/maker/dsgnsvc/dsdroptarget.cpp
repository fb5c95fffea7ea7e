// The drop target of the window attached to the design services: what a drag drops on it as
// a file-drop list (CF_HDROP) goes to the design services' drop with the names of the list.
#include <windows.h>

#include "win32/oledrag.h"
#include "win32/shellapi.h"

#include <new>
#include <string>
#include <vector>

#include "maker/dsgnsvc.h"

namespace {

FORMATETC DropFormat() { return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

class DSDropTarget : public ComObject<IDropTarget> {
 public:
  explicit DSDropTarget(DSDesignServices* services) : ComObject(IID_IDropTarget), services_(services) {}
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC f = DropFormat();
    accepts_ = data && data->QueryGetData(&f) == S_OK;
    *effect = accepts_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = accepts_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    accepts_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    FORMATETC f = DropFormat();
    STGMEDIUM medium = {};
    if (!data || data->GetData(&f, &medium) != S_OK) return S_OK;
    HDROP drop = reinterpret_cast<HDROP>(medium.hGlobal);
    std::vector<std::string> names;
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; i++) {
      std::string name(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
      DragQueryFileA(drop, i, name.data(), UINT(name.size()));
      name.resize(name.size() - 1);
      names.push_back(name);
    }
    ReleaseStgMedium(&medium);
    std::vector<const char*> pointers;
    for (const std::string& n : names) pointers.push_back(n.c_str());
    if (!pointers.empty() && services_->DropFiles(POINT{point.x, point.y}, pointers.data(), int(pointers.size())))
      *effect = DROPEFFECT_COPY;
    return S_OK;
  }

 private:
  DSDesignServices* services_;
  bool accepts_ = false;
};

}  // namespace

// Registers the window's drop target; false when it cannot be made or registered.
bool DSRegisterDropTarget(DSDesignServices* services, HWND window) {
  auto* target = new (std::nothrow) DSDropTarget(services);
  if (!target) return false;
  target->AddRef();
  bool ok = RegisterDragDrop(window, target) == S_OK;
  target->Release();  // the registration holds it
  return ok;
}

void DSRevokeDropTarget(HWND window) { RevokeDragDrop(window); }
