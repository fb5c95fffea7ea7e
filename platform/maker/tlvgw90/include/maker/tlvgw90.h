// TLVGW90, the maker's task-help library: the window manager of its panel and the
// interfaces the panel and the application meet through. The panel is a pane of the
// assistants that the application carries in a window of its own (its site): docked beside
// the document area or floating. The assistants' scripts and the tutor windows are not in
// this library: opening, switching or editing an assistant answers E_FAIL.
#pragma once
#include "mfc/mfc.h"

// What the library exports; everything else in it is its own.
#define TLVGW90API __attribute__((visibility("default")))

#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef S_FALSE
#define S_FALSE ((HRESULT)1)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005L)
#endif
#ifndef E_NOINTERFACE
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#endif
#ifndef E_POINTER
#define E_POINTER ((HRESULT)0x80004003L)
#endif

class WTolvoDockingManager;

// The application object the panel asks to do things. Positions 1-3, 14, 24 and 25 are
// the library's; the application gives the others, in this order.
class TLVGW90API IGWAppObject {
 public:
  IGWAppObject() = default;
  virtual ~IGWAppObject() = default;
  // 1-3: reference counting; the object deletes itself when the count drops to 0 from 1.
  // Only the interface's own id (IID_IGWAppObject) is answered.
  virtual HRESULT QueryInterface(const void* iid, void** object);
  virtual ULONG AddRef();
  virtual ULONG Release();
  virtual HRESULT CreateObject(LPCSTR type, LPCSTR name, long number) = 0;  // 4
  virtual HRESULT Method5(long a, long b) = 0;
  virtual HRESULT Method6(long a) = 0;
  virtual HRESULT Method7(long a, long b) = 0;
  virtual HRESULT Method8(long a) = 0;
  virtual HRESULT Method9(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c, DWORD_PTR d, DWORD_PTR e) = 0;
  virtual HRESULT Method10(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) = 0;
  virtual HRESULT Method11(long a) = 0;
  virtual HRESULT Method12(long a, long b) = 0;
  virtual HRESULT Method13(long a) = 0;
  virtual HRESULT PlayBufferMacro(LPCSTR macro);  // 14: no macro engine: E_FAIL
  virtual HRESULT Method15(DWORD_PTR a) = 0;
  virtual HRESULT Method16(DWORD_PTR a, DWORD_PTR b) = 0;
  virtual HRESULT Method17(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c, DWORD_PTR d) = 0;
  virtual HRESULT Method18(long a) = 0;
  virtual HRESULT Method19(long a, long b) = 0;
  virtual HRESULT Method20(long a, long b) = 0;
  virtual HRESULT Method21(long a, long b) = 0;
  virtual HRESULT Method22(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c, DWORD_PTR d, DWORD_PTR e) = 0;
  virtual HRESULT SetProperty(LPCSTR object, LPCSTR property, LPCSTR value) = 0;  // 23
  virtual HRESULT AuthorActivate();                                               // 24: S_OK
  virtual HRESULT ScreenUpdate();                                                 // 25: S_OK
  virtual HRESULT Method26() = 0;

 protected:
  ULONG m_nRefs = 1;
};
TLVGW90API extern const BYTE IID_IGWAppObject[16];

// The layer object the application hands to the window manager.
struct CUALayer {
  DWORD dwReserved;
};

// The window manager's start record: eight words.
struct GW_MANAGER_INIT {
  WTolvoDockingManager* pDockingManager;
  DWORD dwKind;  // passed through (2)
  DWORD dwReserved1;
  LPCSTR pszTitle;  // the panel's title
  IGWAppObject* pApp;
  LPCSTR pszLanguage;  // the preferred language code
  LPCSTR pszProduct;
  DWORD dwReserved2;
};

// The application's carrier of the panel: the window the panel's pane lives in.
class TLVGW90API IGWPanelSite {
 public:
  virtual ~IGWPanelSite() = default;
  // Shows the carrier, making it when there is none; null when it cannot be made.
  virtual HWND OpenPanelCarrier() = 0;
  // Hides the carrier; the document area takes its room back.
  virtual void ClosePanelCarrier() = 0;
};

// The pane's window class.
#define GUIDEWELL_PANE_CLASS "GuidewellPane"

class TLVGW90API WTolvoGWWindowManager {
 public:
  WTolvoGWWindowManager();
  virtual ~WTolvoGWWindowManager();
  // Takes the record (copies of its texts; the application object, when there is one, gets
  // a reference): 1 when it holds a docking manager, else 0. Without an application object
  // (a frame of a document active in place) the panel has nobody to ask.
  BOOL Initialize(const GW_MANAGER_INIT* init);
  BOOL IsInitialized() const { return m_bInitialized; }
  void _SetCULayerObj(CUALayer* layer);
  CUALayer* _GetCULayerObj() const { return m_pLayer; }
  const CString& GetTitle() const { return m_title; }
  const CString& GetLanguage() const { return m_language; }

  // Where the pane is carried; null takes the site away (the pane can then not show).
  void SetPanelSite(IGWPanelSite* site) { m_pSite = site; }
  // The pane's window, null until the panel was first shown.
  HWND GetPaneWindow() const { return m_pane; }

  // The panel's operations.
  // Places the pane at the area (in its carrier's client coordinates) and answers the area
  // it took (empty while there is no pane).
  HRESULT OldUAResize(RECT area, RECT* result);
  void OldUAExiting();                   // destroys the pane, releases the application object
  // 1: shows the pane in its site's carrier (E_FAIL without a manager, site or carrier);
  // 0: hides it and its carrier.
  HRESULT OldUAShowAssistant(int show);
  BOOL IsOldUAVisible();                 // whether the pane is shown
  HRESULT OldUAOpenAssistant(LPCSTR name, long* id);
  HRESULT OldUACloseAssistant(long id);
  void* OldUAAlloc(ULONG size);  // a block for the panel's records
  void OldUAFree(void* block);
  HRESULT OldUACreating(LPCSTR text, LPSTR result);
  HRESULT OldUAEditing(LPCSTR first, LPCSTR second);
  HRESULT OldUASelecting(DWORD_PTR first, DWORD_PTR second);
  HRESULT OldUASwitchAssistant(long id);
  HRESULT OldUAContextHelp(long id);
  HRESULT OldUAGetDocumentData(void** block, long* size);
  void DestroyTutorContextWnd(void* context);
  HWND _GetTutorContextWnd();  // null: no tutor window

 private:
  BOOL m_bInitialized = FALSE;
  GW_MANAGER_INIT m_init{};
  CString m_title;
  CString m_language;
  CString m_product;
  CUALayer* m_pLayer = nullptr;
  IGWPanelSite* m_pSite = nullptr;
  HWND m_pane = nullptr;
  BOOL m_bVisible = FALSE;
};
