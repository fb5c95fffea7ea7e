// TLVUTL110, the maker's utility library: its module start, the subclassing of the
// standard controls for the flat look, the welcome window with its progress message, the
// About box, and the string loader.
#pragma once
#include "mfc/mfc.h"

// What the library exports; everything else in it is its own.
#define TLVUTL110API __attribute__((visibility("default")))

TLVUTL110API BOOL TLVUTLInitModule();
TLVUTL110API BOOL TLVUTLIsInitialized();
// Makes the standard controls (buttons, edits, list and combo boxes) of windows created
// afterwards take the flat look when it is on. Answers true; a second call changes nothing.
TLVUTL110API BOOL CTLCLASS_InitControlSubClassing();

// The welcome window's parameters: 23 fields, the first one numbered 1 in the comments.
struct WLCWELCOMEPARAMS {
  HWND hwndParent;            // 1: null for a window of its own
  HINSTANCE hBitmapInstance;  // 2: the module of the bitmaps
  UINT idBitmap;              // 3: the picture
  UINT reserved4;
  UINT idBitmap256;  // 5: the picture on 256-colour screens
  UINT reserved6;
  UINT idBitmap16;  // 7: the picture on 16-colour screens
  UINT reserved8;
  UINT reserved9;
  UINT reserved10;
  HINSTANCE hTextInstance;  // 11: the module of the texts
  UINT idProductText;       // 12
  UINT idVersionText;       // 13
  UINT idFirstNoticeText;   // 14: a run of notice texts ...
  UINT nNoticeTextCount;    // 15: ... of this many ids
  UINT idExtraText;         // 16: a line below the notice (missing: nothing)
  UINT idProgressText;      // 17: the first progress message
  COLORREF crText;          // 18: the colour of the texts
  UINT reserved19;
  UINT reserved20;
  UINT reserved21;
  UINT reserved22;
  DWORD dwShowProgress;  // 23: 1: a progress line is shown
};
// Shows the welcome window (the show command as the process was given it); a picture that
// is missing leaves a plain face with the texts. False when a welcome window is up already
// or the window cannot be made; a null record answers false (ERROR_INVALID_PARAMETER).
TLVUTL110API BOOL WLCWelcomeBox(const WLCWELCOMEPARAMS* params, int showCommand);
// Replaces the progress message (nothing when no welcome window is up).
TLVUTL110API void WLCSetProgressMessage(LPCSTR text);
TLVUTL110API void WLCEndWelcomeWindow();
TLVUTL110API HWND WLCGetWelcomeWindow();  // null when none is up
TLVUTL110API CString WLCGetProgressMessage();

// The About box's settings, 13 fields.
struct WABOUTBOXDATA {
  UINT idIcon;  // 0: an icon group of the resource module
  UINT reserved1;
  LPCSTR pszRelease;  // 2: the release line
  UINT reserved3;
  LPCSTR pszNotice;  // 4: the legal notice
  UINT reserved5;
  UINT reserved6;
  UINT reserved7;
  UINT reserved8;
  UINT idBitmap;        // 9: the picture
  const RECT* prcIcon;  // 10: where the icon sits on the picture (null: top left)
  UINT reserved11;
  UINT reserved12;
};
class TLVUTL110API WAboutBox {
 public:
  explicit WAboutBox(CWnd* parent = nullptr);
  virtual ~WAboutBox();
  void SetData(const WABOUTBOXDATA& data);  // copies the texts
  // Runs the box modally until OK, Escape or closing: IDOK; -1 when it cannot be shown.
  virtual INT_PTR DoModal();
  HWND GetSafeHwnd() const { return m_hWnd; }
  const CString& GetReleaseText() const { return m_release; }
  const CString& GetNoticeText() const { return m_notice; }

  // Paints the box's face (the picture, the icon and the texts).
  void Paint(HDC dc);
  // Sizes the shown box to its picture, with the texts below it and OK under them.
  void Arrange();

 private:
  CWnd* m_pParent;
  WABOUTBOXDATA m_data{};
  CString m_release;
  CString m_notice;
  HWND m_hWnd = nullptr;
  HBITMAP m_hBitmap = nullptr;
  HICON m_hIcon = nullptr;
  BOOL m_bDone = FALSE;
};

// Loads resource text `id` of the framework's resource module into the buffer (at most
// size - 1 characters, always terminated): its length, 0 when there is no such text.
TLVUTL110API int UTLLoadString(UINT id, LPSTR buffer, int size);
// The same as a string (empty when missing); from `module` when one is given.
TLVUTL110API CString UTLLoadString(UINT id, HINSTANCE module = nullptr);
