// The desktop's application object of the OLE bridge: the frame that embedded and in-place
// objects reach through the bridge (the desktop window, its status line, border space, menus and
// accelerators), the program's name, help, and the unit conversions. It aggregates the bridge's
// service when the class manager gives one.
#pragma once
#include <string>

#include "maker/vnkole32.h"

struct APInfo;

namespace deskrun {

class appVndl final : public IKApplication {
 public:
  // Over the desktop window and the bridge's class manager (or null); one reference.
  appVndl(HWND desktop, IKClassMgr* manager);
  appVndl(const appVndl&) = delete;
  appVndl& operator=(const appVndl&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HWND STDMETHODCALLTYPE GetWindow() override;
  HRESULT STDMETHODCALLTYPE GetWindowRect(RECT* rect) override;
  LPCOLESTR STDMETHODCALLTYPE GetWindowTitle() override;
  HRESULT STDMETHODCALLTYPE AppendWindowTitle(LPCOLESTR text) override;
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR text) override;
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(const RECT* widths) override;
  HRESULT STDMETHODCALLTYPE SetBorderSpace(const RECT* widths) override;
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU menu, LONG* widths) override;
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU menu, HWND object) override;
  HRESULT STDMETHODCALLTYPE RestoreUI() override;
  HRESULT STDMETHODCALLTYPE Accelerator(const MSG* message) override;
  HRESULT STDMETHODCALLTYPE GetAccelerators(HACCEL* table) override;

  LPCOLESTR STDMETHODCALLTYPE GetAppName() override;
  HRESULT STDMETHODCALLTYPE AllowInPlace() override;
  LONG STDMETHODCALLTYPE Reserved17() override;
  LONG STDMETHODCALLTYPE Reserved18() override;
  LONG STDMETHODCALLTYPE Reserved19() override;
  LONG STDMETHODCALLTYPE Reserved20() override;
  HRESULT STDMETHODCALLTYPE Help(DWORD kind) override;
  HRESULT STDMETHODCALLTYPE Reserved22() override;
  LONG STDMETHODCALLTYPE PreTranslate(const MSG* message) override;
  HRESULT STDMETHODCALLTYPE ModalState(LONG begins) override;
  LONG STDMETHODCALLTYPE DeviceToHimetric(LONG a, LONG b) override;
  LONG STDMETHODCALLTYPE HimetricToDevice(LONG a, LONG b) override;

  // Lets go of the aggregated service (the desktop's shut-down, before its last release).
  void ReleaseService();
  IKService* Service() const { return m_service; }
  // The screen's logical pixels per inch, read when the object was made.
  LONG ResolutionX() const { return m_resolutionX; }
  LONG ResolutionY() const { return m_resolutionY; }

 private:
  ~appVndl();
  void restoreDesktopMenu();

  HWND m_desktop;
  char m_name[12];           // the program's base file name
  HMENU m_mergeMenu = nullptr;  // menu 14002, loaded when first merged
  HMENU m_savedMenu = nullptr;  // the desktop menu an object's menu first replaced
  HMENU m_currentMenu = nullptr;
  IUnknown* m_inner = nullptr;  // the service's own unknown, aggregated with this object
  LONG m_refs = 1;
  IKClassMgr* m_manager;      // not counted
  IKService* m_service = nullptr;  // held without a reference of its own
  LONG m_resolutionX = 0, m_resolutionY = 0;
  std::u16string m_wideName;
};

// Start-up: the application object over the desktop window and the class manager, kept in the
// application record. Shut-down: the service, then the object, then the class manager and the
// bridge's root object are released, and the record's fields cleared.
void CreateOleApplication(APInfo* app, HWND desktop);
void ReleaseOleApplication(APInfo* app);
// The application object the record keeps (null when none).
appVndl* OleApplicationOf(const APInfo* app);

}  // namespace deskrun
