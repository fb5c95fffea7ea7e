// Drop targets of the framework over the platform's drag and drop: a window's target hears
// the drag in its own client points and takes the drop; revoking (also after the window has
// gone) leaves nothing registered or held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mfc/mfc.h"
#include "mfc/ole.h"

namespace ole_test {

class RecordingTarget : public COleDropTarget {
 public:
  std::vector<std::string> heard;
  POINT last{-1, -1};
  DWORD offer = DROPEFFECT_COPY;
  DWORD OnDragEnter(CWnd*, IDataObject*, DWORD, POINT p) override {
    heard.push_back("enter");
    last = p;
    return offer;
  }
  DWORD OnDragOver(CWnd*, IDataObject*, DWORD, POINT p) override {
    heard.push_back("over");
    last = p;
    return offer;
  }
  void OnDragLeave(CWnd*) override { heard.push_back("leave"); }
  BOOL OnDrop(CWnd*, IDataObject*, DWORD effect, POINT p) override {
    heard.push_back("drop");
    last = p;
    return effect == DROPEFFECT_COPY;
  }
};

struct LeftButtonSource : ComObject<IDropSource> {
  LeftButtonSource() : ComObject<IDropSource>(IID_IDropSource, 1) {}
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

HWND Popup() {
  return CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 40, 30, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

TEST(OleDropTarget, TheWindowsTargetHearsTheDragInClientPoints) {
  HWND w = Popup();
  ASSERT_NE(nullptr, w);
  CWnd window;
  window.Attach(w);
  RecordingTarget target;
  ASSERT_TRUE(target.Register(&window));
  EXPECT_FALSE(target.Register(&window));  // once
  RecordingTarget second;
  EXPECT_FALSE(second.Register(&window));  // the window has its target
  LeftButtonSource source;
  IDataObject* data = reinterpret_cast<IDataObject*>(&source);  // passed through untouched
  PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 25));
  PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 25));
  PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(30, 25));
  DWORD effect = 99;
  EXPECT_EQ(DRAGDROP_S_DROP, DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect));
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
  // The drop asks once more what it would do, then drops.
  EXPECT_EQ((std::vector<std::string>{"enter", "over", "over", "drop"}), target.heard);
  EXPECT_EQ(30, target.last.x);
  EXPECT_EQ(25, target.last.y);

  // A target that refuses: the drop does nothing.
  target.heard.clear();
  target.offer = DROPEFFECT_NONE;
  PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 25));
  PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(20, 25));
  EXPECT_EQ(DRAGDROP_S_DROP, DoDragDrop(data, &source, DROPEFFECT_COPY, &effect));
  EXPECT_EQ(DWORD(DROPEFFECT_NONE), effect);
  EXPECT_EQ((std::vector<std::string>{"enter", "over"}), target.heard);

  target.Revoke();
  EXPECT_EQ(nullptr, target.GetRegisteredWindow());
  EXPECT_EQ(DRAGDROP_E_NOTREGISTERED, RevokeDragDrop(w));
  window.Detach();
  DestroyWindow(w);
}

TEST(OleDropTarget, ATargetOutlivesItsWindowWithoutLeaks) {
  HWND w = Popup();
  CWnd window;
  window.Attach(w);
  auto* target = new RecordingTarget;
  ASSERT_TRUE(target->Register(&window));
  window.Detach();
  DestroyWindow(w);
  delete target;  // revokes: the registration's reference goes with it (the leak check sees it)
  // Nothing to register on a window that is not there.
  RecordingTarget late;
  EXPECT_FALSE(late.Register(nullptr));
  CWnd none;
  EXPECT_FALSE(late.Register(&none));
}

}  // namespace ole_test
