// The task-help library's window manager without a panel.
#include <gtest/gtest.h>

#include "maker/tlvgw90.h"
#include "maker/tlvui90.h"

namespace tlvgw90_manager_test {

// The smallest concrete application object: its destructor counts up, so a test can see when the
// last reference went. It must be made with new, because Release deletes it.
class App : public IGWAppObject {
 public:
  explicit App(int* deleted) : m_deleted(deleted) {}
  ~App() override { ++*m_deleted; }
  HRESULT CreateObject(LPCSTR, LPCSTR, long) override { return S_OK; }
  HRESULT Method5(long, long) override { return E_FAIL; }
  HRESULT Method6(long) override { return E_FAIL; }
  HRESULT Method7(long, long) override { return E_FAIL; }
  HRESULT Method8(long) override { return E_FAIL; }
  HRESULT Method9(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return E_FAIL; }
  HRESULT Method10(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return E_FAIL; }
  HRESULT Method11(long) override { return E_FAIL; }
  HRESULT Method12(long, long) override { return E_FAIL; }
  HRESULT Method13(long) override { return S_OK; }
  HRESULT Method15(DWORD_PTR) override { return E_FAIL; }
  HRESULT Method16(DWORD_PTR, DWORD_PTR) override { return E_FAIL; }
  HRESULT Method17(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return E_FAIL; }
  HRESULT Method18(long) override { return E_FAIL; }
  HRESULT Method19(long, long) override { return E_FAIL; }
  HRESULT Method20(long, long) override { return E_FAIL; }
  HRESULT Method21(long, long) override { return E_FAIL; }
  HRESULT Method22(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return E_FAIL; }
  HRESULT SetProperty(LPCSTR, LPCSTR, LPCSTR) override { return E_FAIL; }
  HRESULT Method26() override { return E_FAIL; }

 private:
  // Lives in the test, outside the object, so it can still be read after the deletion.
  int* m_deleted;
};

// Follows the reference count: 1 from new, 2 after Initialize, 1 after the creator's Release, and
// 0 in OldUAExiting, which deletes the object.
TEST(TaskHelp, ManagerHoldsTheApplicationObjectUntilExiting) {
  int deleted = 0;
  auto* app = new App(&deleted);
  WTolvoDockingManager docking;
  CUALayer layer{0};
  WTolvoGWWindowManager manager;
  GW_MANAGER_INIT init{&docking, 2, 0, "Guidewell", app, "EN", "Vandrel", 0};
  // Differs from the good record in the docking manager alone, so the refusal can have no other
  // cause.
  GW_MANAGER_INIT noDocking = init;
  noDocking.pDockingManager = nullptr;
  // A refused record must take no reference; one taken here would keep the object alive past
  // OldUAExiting and fail the count below.
  EXPECT_FALSE(manager.Initialize(&noDocking));
  EXPECT_FALSE(manager.Initialize(nullptr));
  // Set before Initialize on purpose: Initialize clears earlier state through OldUAExiting, which
  // leaves the layer alone.
  manager._SetCULayerObj(&layer);
  ASSERT_TRUE(manager.Initialize(&init));
  EXPECT_STREQ(manager.GetTitle(), "Guidewell");
  EXPECT_EQ(manager._GetCULayerObj(), &layer);
  app->Release();  // the creator's reference; the manager keeps its own
  EXPECT_EQ(deleted, 0);
  // No panel: never visible, nothing to show or open, no tutor window.
  EXPECT_FALSE(manager.IsOldUAVisible());
  // No site was set, so the call fails before it registers a window class or makes a window.
  EXPECT_EQ(manager.OldUAShowAssistant(1), E_FAIL);
  EXPECT_EQ(manager._GetTutorContextWnd(), nullptr);
  // The answer starts out non-empty, so finding it empty proves that OldUAResize wrote to it.
  // Having no pane still counts as S_OK.
  RECT area = {0, 0, 100, 100}, answer = {1, 1, 1, 1};
  EXPECT_EQ(manager.OldUAResize(area, &answer), S_OK);
  EXPECT_TRUE(IsRectEmpty(&answer));
  void* block = manager.OldUAAlloc(16);
  ASSERT_NE(block, nullptr);
  manager.OldUAFree(block);
  manager.OldUAExiting();
  EXPECT_EQ(deleted, 1);
  // The first call cleared both the pointer and the initialized flag, so this one releases
  // nothing. The manager's destructor makes the same call once more.
  manager.OldUAExiting();  // once only
  EXPECT_EQ(deleted, 1);
  EXPECT_FALSE(manager.IsInitialized());
}

// Only the docking manager is required; with a null application object both the AddRef in
// Initialize and the Release in OldUAExiting are skipped.
TEST(TaskHelp, AManagerWithoutAnApplicationObject) {
  // The frame of a document active in place gives no application object.
  WTolvoDockingManager docking;
  WTolvoGWWindowManager manager;
  GW_MANAGER_INIT init{&docking, 2, 0, "Tolvo Tutor", nullptr, "EN", "Vandrel", 0};
  ASSERT_TRUE(manager.Initialize(&init));
  EXPECT_STREQ(manager.GetTitle(), "Tolvo Tutor");
  EXPECT_STREQ(manager.GetLanguage(), "EN");
  manager.OldUAExiting();
  EXPECT_FALSE(manager.IsInitialized());
}

TEST(TaskHelp, AppObjectAnswersOnlyItsOwnInterface) {
  int deleted = 0;
  auto* app = new App(&deleted);
  // Starts as a non-null value, so the null check below shows that a failing query clears the
  // caller's pointer.
  void* out = reinterpret_cast<void*>(1);
  BYTE other[16] = {};
  EXPECT_EQ(app->QueryInterface(other, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(app->QueryInterface(IID_IGWAppObject, nullptr), E_POINTER);
  // Success adds a reference, taking the count from 1 to 2, so two Release calls follow: the first
  // leaves 1 and a live object, the second deletes it.
  ASSERT_EQ(app->QueryInterface(IID_IGWAppObject, &out), S_OK);
  EXPECT_EQ(out, app);
  EXPECT_EQ(app->Release(), 1u);
  EXPECT_EQ(app->AuthorActivate(), S_OK);
  EXPECT_EQ(app->Release(), 0u);
  EXPECT_EQ(deleted, 1);
}

}  // namespace tlvgw90_manager_test
