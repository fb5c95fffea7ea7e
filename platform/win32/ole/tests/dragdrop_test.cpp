// Drag and drop inside the process: registration, and the modal drag over a window with a
// drop target, dropped by releasing the button or cancelled with Escape.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32/oledrag.h"

#include <string>
#include <vector>

namespace dragdrop_test {

// Writes down each drag callback in order, so a test can compare the whole sequence, and answers
// every one with the copy effect. Release only counts down and never deletes, which lets the
// target live on the stack and lets the test read refs afterwards.
struct Target : IDropTarget {
  LONG refs = 1;
  std::vector<std::string> heard;
  // Held without a reference and only compared by address.
  IDataObject* dropped = nullptr;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
      *out = this;
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* e) override {
    heard.push_back("enter");
    *e = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* e) override {
    heard.push_back("over");
    *e = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    heard.push_back("leave");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* e) override {
    heard.push_back("drop");
    dropped = data;
    *e = DROPEFFECT_COPY;
    return S_OK;
  }
};

// A source that goes on while the left button is down.
struct Source : IDropSource {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Constant counts: the source lives on the test's stack and its lifetime does not depend on
  // them.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // Escape is tested first, so it cancels even while the button is down. Otherwise the drag lasts
  // as long as MK_LBUTTON is set in keys, and a release means drop.
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

TEST(DragDrop, ATargetUnderTheMouseHearsTheDragAndTheDrop) {
  HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, w);
  Target target;
  ASSERT_EQ(S_OK, RegisterDragDrop(w, &target));
  EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, RegisterDragDrop(w, &target));
  // One from construction and one held by the registration; the refused second attempt added none.
  EXPECT_EQ(2, target.refs);
  Source source;
  auto* data = reinterpret_cast<IDataObject*>(&target);  // passed through untouched
  // DoDragDrop blocks this thread until the drag ends, so its input has to be queued beforehand.
  // The first move yields "enter", the second "over", and the button-up, with no keys set, "drop".
  PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 20));
  PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 20));
  PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(30, 20));
  // Not an effect the target gives, so the check below shows that the call wrote the result.
  DWORD effect = 99;
  EXPECT_EQ(DRAGDROP_S_DROP, DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect));
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
  EXPECT_EQ((std::vector<std::string>{"enter", "over", "drop"}), target.heard);
  EXPECT_EQ(data, target.dropped);

  target.heard.clear();
  PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 20));
  // The button is still down here, so only Escape ends the drag; the target already entered hears
  // "leave" instead of "drop".
  PostMessageA(w, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(DRAGDROP_S_CANCEL, DoDragDrop(data, &source, DROPEFFECT_COPY, &effect));
  EXPECT_EQ((std::vector<std::string>{"enter", "leave"}), target.heard);
  EXPECT_EQ(DWORD(DROPEFFECT_NONE), effect);

  // Revoked while both window and target still exist, since the registration holds a pointer to a
  // stack object; refs goes from 2 back to 1.
  EXPECT_EQ(S_OK, RevokeDragDrop(w));
  EXPECT_EQ(1, target.refs);
  EXPECT_EQ(DRAGDROP_E_NOTREGISTERED, RevokeDragDrop(w));
  DestroyWindow(w);
}

}  // namespace dragdrop_test
