// Wrappers of the standard controls that the framework's users keep as objects.
#pragma once
#include "mfc/window.h"
#include "win32/controls.h"

// The combo box: a CWnd over a window of the "COMBOBOX" class.
class VRMFCAPI CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  CComboBox() = default;
  // Creates the control as a child of `parent` with the CBS_* and WS_* styles.
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);  // -1 clears the selection
  int AddString(LPCSTR text);
  int InsertString(int index, LPCSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetLBText(int index, LPSTR text) const;
  void GetLBText(int index, CString& text) const;
  int GetLBTextLen(int index) const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  int FindStringExact(int startAfter, LPCSTR text) const;
  void ShowDropDown(BOOL show = TRUE);
};
