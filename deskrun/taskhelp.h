// The task-help panel "Guidewell" around the maker's window manager: the application object
// through which the panel reaches the desktop, the UA functions that forward to the window
// manager, the experts the panel may ask for, the panel's settings in the registry and the
// docking windows that carry it beside the document area.
#pragma once
#include <memory>

#include "dockpanel.h"
#include "maker/tlvgw90.h"

namespace deskrun {

// The panel's settings: text values of the panel key (current user).
constexpr char kPanelSettingsKey[] = "SOFTWARE\\Tolvo\\User Assistant\\11\\Settings\\Vandrel";
// 1 when the value was read (into `size` bytes, ending with a zero), else 0.
int ReadPanelSetting(const char* name, char* buffer, DWORD size);
// 1 when the text was stored, 0 when the key cannot be opened.
int WritePanelSetting(const char* name, const char* text);
// Where the panel shows: floating with its rectangle, or docked on a side with a width.
struct PanelPlacement {
  int floating = 0;
  int side = 0;
  RECT rect{0, 0, 0, 0};
  bool rectRead = false;
  int width = 0;
};
// Always 1; fields that are not stored keep their values.
int ReadPanelPlacement(PanelPlacement& placement);

// The registry key handed to the expert runner for an expert name the panel asks for, or
// null for a name that is not an expert's (compared with case).
const char* ExpertKeyFor(const char* name);

// The desktop's application object of the panel.
class CAppInterface : public IGWAppObject {
 public:
  explicit CAppInterface(HWND desktop) : m_desktop(desktop) {}
  HRESULT CreateObject(LPCSTR type, LPCSTR name, long number) override;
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
  HRESULT SetProperty(LPCSTR object, LPCSTR property, LPCSTR value) override;
  HRESULT Method26() override { return E_FAIL; }

 private:
  HWND m_desktop;
};

// The docking controller of the panel: the carrier's client area goes to the pane.
class CUADockWindow : public CDock {
 public:
  using CDock::CDock;
  ~CUADockWindow() override { Cleanup(); }
  BOOL LayoutContent(int left, int top, int right, int bottom) override;
};

// The panel of one main frame.
class TaskHelp : public IGWPanelSite {
 public:
  TaskHelp();
  ~TaskHelp() override;
  TaskHelp(const TaskHelp&) = delete;
  TaskHelp& operator=(const TaskHelp&) = delete;

  // While the frame is created: the application and layer objects, then the window manager
  // initialised with the frame's docking manager; false when that fails.
  bool Start(HWND frame, WTolvoDockingManager* docking);
  // Before the frame's window goes: a floating panel's place is kept, the carrier goes.
  void Stop();
  // After the frame laid itself out: a docked panel takes its strip of the document area.
  void FrameLaidOut(HWND frame, HWND mdiClient);
  // The panel's command: shows the panel when it is hidden, else hides it.
  void Toggle();
  // WM_TASKHELPSELECT.
  void Selecting(DWORD_PTR first, DWORD_PTR second) { m_manager.OldUASelecting(first, second); }
  // An in-place host reserves (true) or gives back (false) the desktop's area.
  void InsetChanged(bool reserved);

  WTolvoGWWindowManager& Manager() { return m_manager; }
  CUADockWindow* Dock() const { return m_dock.get(); }
  IGWAppObject* App() const { return m_app; }
  CUALayer* Layer() const { return m_layer; }
  HWND Frame() const { return m_frame; }

  HWND OpenPanelCarrier() override;
  void ClosePanelCarrier() override;

 private:
  void KeepFloatingPlace();
  void Relayout();
  WTolvoGWWindowManager m_manager;
  IGWAppObject* m_app = nullptr;
  CUALayer* m_layer = nullptr;
  std::unique_ptr<CUADockWindow> m_dock;
  HWND m_frame = nullptr;
  bool m_relayoutPosted = false;
};

// The panel of the running desktop's main frame (null before it is created and after it went).
TaskHelp* CurrentTaskHelp();

// The visibility cache of the UA functions, as the desktop last asked.
struct UAVisibilityCache {
  DWORD asked;
  DWORD visible;
};
const UAVisibilityCache& UAVisibility();

}  // namespace deskrun

// The UA functions the panel library and the desktop call; each forwards to the window
// manager of the main frame.
extern "C" {
BOOL UAPInitializeUA(DWORD value);
HRESULT UAPSetUASize(RECT rect, RECT* result);
HRESULT UAPResizeUA(RECT rect, RECT* result);
BOOL UAPCreateUAObject(void);
void UAPDestroyUA(void);
HRESULT UAPShowUA(BOOL show);
BOOL UAIsUAVisible(void);
BOOL UAWasUAVisible(void);
void UAMiniMgrRestart(void);
HRESULT UAPOpenAssistant(LPCSTR name, long* id);
HRESULT UAPCloseAssistant(long id);
void* UAPAlloc(ULONG size);
void UAPFree(void* block);
HRESULT UAPCreating(LPCSTR text, LPSTR result);
HRESULT UAPEditing(LPCSTR first, LPCSTR second);
HRESULT UAPSelecting(DWORD_PTR first, DWORD_PTR second);
HRESULT UAPSwitchAssistant(long id);
HRESULT UAPContextHelp(long id);
HRESULT UAPGetDocumentData(void** block, long* size);
void UAPCloseGWWindow(void);
BOOL UAPVerifyGWWindow(void);
}
