// TLVCTL90, the maker's controls library: its start-up record, the flat look of the
// controls, the framework application base, the combo box of toolbars, plug-in window
// hooks, and opening a web address in the user's browser.
#pragma once
#include "mfc/mfc.h"

// What the library exports; everything else in it is its own.
#define TLVCTL90API __attribute__((visibility("default")))

struct TTlvCtlInitData {
  DWORD cbSize = sizeof(TTlvCtlInitData);
  DWORD dwFlags = 0;               // reserved, 0
  HINSTANCE hResources = nullptr;  // null: the framework's resource handle
};
// Once per process (a second call answers true and changes nothing). False
// (ERROR_INVALID_PARAMETER) for a record of another size.
TLVCTL90API BOOL TLVCTLInit(const TTlvCtlInitData* data);
TLVCTL90API BOOL TLVCTLIsInitialized();
// The flat look: on with its style bits (passed through), off with (0, -1). Answers the
// previous state.
TLVCTL90API BOOL EnableFlatLook(BOOL enable, int style);
TLVCTL90API BOOL IsFlatLookEnabled();
TLVCTL90API int GetFlatLookStyle();
// Told by the frame when the system colours or settings change.
TLVCTL90API void TLVCTLSysColorChange();
TLVCTL90API void TLVCTLSettingChange();

// Opens the address in the user's web browser through the desktop's opener (xdg-open),
// given as one argument (never through a shell). `newWindow` is passed through. False
// (ERROR_INVALID_PARAMETER) for an empty address, ERROR_FILE_NOT_FOUND when the opener
// cannot be started.
TLVCTL90API BOOL WEBLaunchWebBrowser(LPCSTR url, int newWindow);

// The application base: the framework's application with the library's start and end.
class TLVCTL90API WTolvoWinApp : public CWinApp {
  DECLARE_DYNAMIC(WTolvoWinApp)
 public:
  explicit WTolvoWinApp(LPCSTR appName = nullptr);
  ~WTolvoWinApp() override;
  BOOL InitInstance() override;
  int ExitInstance() override;
  BOOL PreTranslateMessage(MSG* msg) override;
};

// The combo box of toolbars: a framework combo box with the flat look.
class TLVCTL90API WTolvoComboBox : public CComboBox {
  DECLARE_DYNAMIC(WTolvoComboBox)
 public:
  WTolvoComboBox() = default;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
};

// Plug-in window hooks: a window class that takes part in them offers messages to the
// plug-ins registered with it before handling them itself.
class TLVCTL90API WWndPlugIn {
 public:
  virtual ~WWndPlugIn() = default;
  // True when the plug-in consumed the message (its answer in *result).
  virtual BOOL OnPlugInMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
};
class TLVCTL90API WWndPlugInClient {
 public:
  WWndPlugInClient() = default;
  virtual ~WWndPlugInClient();
  BOOL AddPlugIn(WWndPlugIn* plugIn);  // false when already registered
  BOOL RemovePlugIn(WWndPlugIn* plugIn);
  int GetPlugInCount() const;
  // Offers the message to the plug-ins in the order of registration.
  BOOL CallPlugIns(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

 private:
  CPtrArray m_plugIns;
};

// A dialog template built in memory, for the library's own dialogs: dialog units, the
// dialog font "MS Sans Serif" 8. Items name their class by atom (0x80 button, 0x81 edit,
// 0x82 static, 0x83 list box, 0x85 combo box) or by name.
class TLVCTL90API WDialogTemplate {
 public:
  WDialogTemplate(LPCSTR title, DWORD style, int x, int y, int cx, int cy);
  void AddItem(WORD classAtom, LPCSTR text, DWORD style, int x, int y, int cx, int cy, WORD id);
  // The template; valid until the next AddItem.
  LPCDLGTEMPLATEA Get();

 private:
  void Text(LPCSTR text);
  void Align();
  CWordArray m_words;
  int m_countAt = 4;  // the word of cdit
};
