// The open-document dialog: the file dialog behind opening a form, report, script or library,
// with the way of opening (view, edit the design, or print a report), a form opened as a report,
// and a replacement for the document's table.
#include <windows.h>

#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/dlgutil.h"
#include "coresvc/fastmem.h"
#include "coresvc/fsselect.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "ctlsvc.h"
#include "fsdlg.h"

namespace {

constexpr int kOptions = 7013, kView = 7003, kDesign = 7004, kPrint = 7005, kAsReport = 7014, kChangeTable = 7007;
constexpr int kChangeLabel = 7009;
constexpr UINT kViewReport = 24807, kDesignReport = 24822, kOk = 16423;

struct Variant {
  int code;
  LONG kind;
  UINT title;  // 0: the file dialog's own
};
constexpr Variant kVariants[] = {
    {FSOD_FORM, 3, 14040}, {FSOD_REPORT, 4, 14041}, {FSOD_SCRIPT, 6, 14042}, {FSOD_LIBRARY, 22, 0}};

LPSTR Copy(const char* text) {
  size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<LPSTR>(fastmalloc(DWORD(n)));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

BOOL PrinterAvailable() {
  // Not built: the printing services' printer check; until it comes, printing is offered.
  return TRUE;
}

void ShowOptions(HWND dialog, const FSDLGSTATE& s) {
  for (int id : {kOptions, kView, kDesign, kPrint, kAsReport, kChangeTable, kChangeLabel}) {
    ShowDlgItem(dialog, id, SW_HIDE);
    EnableWindow(GetDlgItem(dialog, id), FALSE);
  }
  auto show = [&](int id, BOOL enable) {
    ShowDlgItem(dialog, id, SW_SHOW);
    EnableWindow(GetDlgItem(dialog, id), enable);
  };
  // Forms, reports and scripts may be opened for viewing or for editing their design; a form
  // may be opened as a report.
  if (s.variant == FSOD_FORM) {
    show(kOptions, TRUE);
    show(kView, TRUE);
    show(kDesign, TRUE);
    show(kAsReport, TRUE);
    CheckDlgButton(dialog, kAsReport, s.options && *s.options ? BST_CHECKED : BST_UNCHECKED);
    show(kChangeTable, TRUE);
  } else if (s.variant == FSOD_REPORT) {
    show(kOptions, TRUE);
    show(kView, TRUE);
    SetTextIDS(dialog, nullptr, kView, kViewReport);
    SetTextIDS(dialog, nullptr, kDesign, kDesignReport);
    show(kDesign, TRUE);
    show(kPrint, PrinterAvailable());
    show(kChangeTable, TRUE);
    CheckDlgButton(dialog, kAsReport, BST_UNCHECKED);
  } else if (s.variant == FSOD_SCRIPT) {
    show(kOptions, TRUE);
    show(kView, TRUE);
    show(kDesign, TRUE);
  }
  CheckRadioButton(dialog, kView, kPrint, s.openMode == 1 ? kView : s.openMode == 2 ? kDesign : kPrint);
}

// The Change-table choice: a table, query or SQL file for the document to use instead.
void ChangeTable(HWND dialog, FSDLGSTATE& s) {
  FSINFO* pick = FScreateFSinfo(GetDesktop(s.fs->owner), FSF_DATABASES | 0x10, 3, 0, 0);
  if (!pick) return;
  pick->types[0] = 1;
  pick->types[1] = 2;
  pick->types[2] = 24;
  pick->curKind = 1;
  std::strncpy(pick->fileName, s.tableName, FS_NAME_MAX - 1);
  if (LPSTR ok = GetRCString(nullptr, kOk)) pick->okText = Copy(ok);
  if (FSfileSelect(dialog, pick) && pick->fileName[0])
    std::strncpy(s.tableName, pick->fileName, FS_NAME_MAX - 1);
  else
    s.tableName[0] = 0;
  FSdestroyFSinfo(pick);
}

}  // namespace

void FSopenDocumentOptions(FSDLGSTATE* s) { ShowOptions(s->dialog, *s); }

bool FSopenDocumentCommand(FSDLGSTATE* s, HWND dialog, WORD id, WORD code) {
  switch (id) {
    case kView:
    case kDesign:
    case kPrint:
      s->openMode = id == kView ? 1 : id == kDesign ? 2 : 3;
      // The design of a form or report may be a new one: a name that is not there is taken.
      if (id == kDesign && (s->variant == FSOD_FORM || s->variant == FSOD_REPORT))
        s->flags |= FSD_NEWNAME;
      else
        s->flags &= ~DWORD(FSD_NEWNAME);
      CheckRadioButton(dialog, kView, kPrint, id);
      return true;
    case kChangeTable: ChangeTable(dialog, *s); return true;
    case kAsReport:
      if (s->options) *s->options = IsDlgButtonChecked(dialog, kAsReport) == BST_CHECKED;
      return true;
  }
  return false;
}

SRVAPI int fcOpenDocumentDialog(HWND owner, LPSTR fileName, LPSTR tableName, int* variant) {
  if (fileName) fileName[0] = 0;
  if (tableName) tableName[0] = 0;
  int code = variant ? *variant : 0;
  FSINFO* fs = FScreateFSinfo(owner, FSF_DATABASES | FSF_NOSERVERS, 1, 0, 0);
  if (!fs) return 0;
  const Variant* v = nullptr;
  for (const Variant& each : kVariants)
    if (each.code == code) v = &each;
  fs->types[0] = v ? v->kind : 0;
  fs->curKind = fs->types[0];
  if (!fs->title && v && v->title)
    if (LPSTR text = GetRCString(nullptr, v->title)) {
      fs->title = Copy(text);
      fs->titleOwned = fs->title ? 1 : 0;
    }
  fs->fileName[0] = 0;
  if (!fs->helpId) fs->helpId = 51;
  char table[FS_NAME_MAX] = {};
  FSDLGSTATE s;
  std::memset(&s, 0, sizeof s);
  s.flags = FSD_OWNCONTROLS;
  s.fs = fs;
  s.owner = owner;
  s.variant = code;
  s.openMode = 1;
  s.tableName = table;
  int asReport = 0;  // "Open as a report" of a form
  s.options = &asReport;
  int chosen = 0;
  if (code == FSOD_LIBRARY) {
    fs->flags &= ~FSF_MULTISELECT;
    chosen = FSfileSelect(owner, fs);
    s.openMode = 2;
  } else {
    chosen = FSrunOpenDocument(owner, fs, s);
  }
  if (fileName) std::strcpy(fileName, fs->fileName);
  if (tableName) std::strcpy(tableName, table);
  bool named = fs->fileName[0] != 0;
  // A form asked for as a report comes back as the report variant.
  if (chosen && named && asReport && code == FSOD_FORM && variant) *variant = FSOD_REPORT;
  FSdestroyFSinfo(fs);
  if (owner) UpdateWindow(owner);
  return chosen && named ? s.openMode : 0;
}
