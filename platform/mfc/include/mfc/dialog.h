// Dialog windows and the command line of the application framework.
//
// CDialog: a dialog made from a template of the current resource module
// (AfxGetResourceHandle), modeless by Create or modal by DoModal. Its window takes its
// messages through the message map first (the handler's answer is the window's answer); what
// the map leaves goes to the dialog manager. OnInitDialog, OnOK (IDOK) and OnCancel (IDCANCEL)
// are virtual; a modeless dialog that ends is destroyed, a modal one ends its loop.
//
// CCommandLineInfo: ParseParam is called for each parameter in order, the parameter without
// its "/" or "-" and `flag` TRUE for such a switch; the base keeps the first plain parameter
// as the file name.
#pragma once
#include <string>
#include <vector>

#include "mfc/string.h"
#include "mfc/window.h"

class VRMFCAPI CDialog : public CWnd {
 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}
  // Modeless: FALSE when the template could not be made into a window.
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  // Modal: the value given to EndDialog, or -1 when the dialog could not be made.
  virtual INT_PTR DoModal();
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int result);
  BOOL IsModal() const { return m_bModal; }

 protected:
  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL m_bModal = FALSE;
};

class VRMFCAPI CCommandLineInfo {
 public:
  virtual ~CCommandLineInfo() = default;
  virtual void ParseParam(const char* param, BOOL flag, BOOL last);
  CString m_strFileName;
};

// Hands every parameter of a command line to the object's ParseParam.
VRMFCAPI void AfxParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& arguments);
