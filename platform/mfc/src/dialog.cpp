// Dialogs over the dialog manager's windows, and the command-line parser's base.
#include "mfc/dialog.h"

#include "mfc/object.h"
#include "win32/dialogs.h"
#include "win32/resource.h"

// Runs dialogs made from resource templates and passes command-line arguments to a parser object.
// Create and DoModal hand the object over as the init parameter; DialogProc ties it to its window
// at WM_INITDIALOG and later finds it by handle. OK and Cancel end in EndDialog, which closes
// according to m_bModal, so that flag is set before the window exists.
INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CDialog*>(lParam);
    // From here on the window's messages reach the object first.
    self->SubclassWindow(window);
    return self->OnInitDialog();
  }
  auto* self = static_cast<CDialog*>(CWnd::FromHandlePermanent(window));
  // Messages sent before WM_INITDIALOG find no object yet and get the dialog manager's default
  // handling.
  if (!self) return FALSE;
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    self->OnOK();
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    self->OnCancel();
    return TRUE;
  }
  return FALSE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_nIDTemplate = templateId;
  m_pParentWnd = parent;
  m_bModal = FALSE;
  HWND window = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(templateId),
                                   parent ? parent->m_hWnd : nullptr, DialogProc, reinterpret_cast<LPARAM>(this));
  return window != nullptr ? TRUE : FALSE;
}

INT_PTR CDialog::DoModal() {
  m_bModal = TRUE;
  INT_PTR result = DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate),
                                   AfxGetSafeOwner(m_pParentWnd), DialogProc, reinterpret_cast<LPARAM>(this));
  m_bModal = FALSE;
  return result;
}

BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
  // With no window there is nothing to end, so a late or second call does nothing.
  if (!m_hWnd) return;
  if (m_bModal)
    ::EndDialog(m_hWnd, result);
  else
    DestroyWindow();
}

void CCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL) {
  // Switches are ignored here, and the first plain argument wins: for "/x a.txt b.txt" the file
  // name is a.txt.
  if (!flag && m_strFileName.IsEmpty()) m_strFileName = param;
}

void AfxParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& arguments) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // A lone "-" or "/" has size 1, so it counts as a plain argument.
    bool flag = a.size() > 1 && (a[0] == '/' || a[0] == '-');
    info.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag ? TRUE : FALSE, i + 1 == arguments.size() ? TRUE : FALSE);
  }
}
