// The attached window's drop target: a file-drop list dragged onto the window reaches the
// design services' drop callback; detaching revokes the target.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32/oledrag.h"
#include "win32/shellapi.h"

#include <cstring>
#include <string>
#include <vector>

#include "maker/dsgnsvc.h"

namespace dsgnsvc_drop_test {

// A data object with one file-drop list.
struct DropList : IDataObject {
  // The one path the list carries. GetData copies its bytes without a terminator and leaves the
  // ending to zeroed memory.
  std::string name;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count is a constant because the object lives on the test's stack: a Release that deleted
  // it would free memory that was not allocated.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (f->cfFormat != CF_HDROP) return DV_E_FORMATETC;
    // The two extra bytes stay zero: one ends the name, the other ends the list. ":WORK:ORDERS.DB"
    // has 15 characters, so 17 bytes follow the header.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + name.size() + 2);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    // The first field is the offset of the names from the start of the block, and the last FALSE
    // marks them as single-byte text.
    DROPFILES header = {sizeof(DROPFILES), {0, 0}, FALSE, FALSE};
    std::memcpy(p, &header, sizeof header);
    std::memcpy(p + sizeof header, name.data(), name.size());
    // The medium below carries no release object, so whoever receives it has to free the memory.
    GlobalUnlock(h);
    *m = {TYMED_HGLOBAL, h, nullptr};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override { return f->cfFormat == CF_HDROP ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return DATA_S_SAMEFORMATETC; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

struct Source : IDropSource {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    // Escape outranks the button state. Otherwise the drag goes on while the left button is held
    // and drops once it is up.
    return escape ? DRAGDROP_S_CANCEL : (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

std::vector<std::string> dropped;
void Dropped(void*, const char* const* names, int count) {
  for (int i = 0; i < count; i++) dropped.emplace_back(names[i]);
}

TEST(DesignServicesDrop, ATableDraggedOntoTheWorkspaceReachesTheDropCallback) {
  // The window is visible because the drag looks for it by screen position: client point (20, 20)
  // is screen point (60, 60), inside its 120 by 90 area.
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 40, 40, 120, 90, nullptr, nullptr, nullptr, nullptr);
  DSDesignServices* services = DSCreateDesignServices();
  ASSERT_TRUE(services->Init());
  // With neither a hit test nor an own-window test registered, the drop must reach the callback
  // without them.
  services->RegisterClient(nullptr, nullptr, nullptr, Dropped);
  ASSERT_TRUE(services->AttachWindow(window));
  DropList data;
  data.name = ":WORK:ORDERS.DB";
  Source source;
  // Both messages are queued beforehand because DoDragDrop runs its own message loop and returns
  // only when the drag ends. The move comes with the button held; the release then makes the
  // source answer "drop".
  PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 20));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  DWORD effect = 0;
  dropped.clear();
  EXPECT_EQ(DRAGDROP_S_DROP, DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect));
  EXPECT_EQ((std::vector<std::string>{":WORK:ORDERS.DB"}), dropped);
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
  ASSERT_TRUE(services->DetachWindow());
  // The window must still exist here, since a destroyed one would give a different error and prove
  // nothing about the detaching.
  EXPECT_EQ(DRAGDROP_E_NOTREGISTERED, RevokeDragDrop(window)) << "detaching revoked the target";
  services->Release();
  DestroyWindow(window);
}

}  // namespace dsgnsvc_drop_test
