// The questions around documents: whether a change of the working or private directory may
// close every desktop window, and a one-line text asked of the user.
#include <windows.h>

#include <cstring>
#include <string>

#include "coresvc/apputil.h"
#include "coresvc/appinfo.h"
#include "coresvc/closedlg.h"
#include "coresvc/fastmem.h"
#include "coresvc/forms.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "ctlsvc.h"

namespace {

constexpr UINT kSureCaption = 25003, kPrivateWarning = 25004, kWorkingWarning = 25005;
constexpr WORD kUserStringDialog = 24950, kQuerySaveDialog = 24951;
constexpr UINT kChanged = 26302, kCreated = 26303, kSaveIt = 26304;
// These control ids belong to the save question and the ones below to the text dialog. Both sets
// contain 7102, which does not clash because each dialog procedure uses only its own.
constexpr int kMessage = 7102, kDocumentTitle = 7105, kQuestion = 7106, kIcon = 7104, kPicture = 24802;
constexpr UINT kPictureMask = 24803;
constexpr int kEdit = 7101, kTitle = 7102, kPrompt = 7103;

struct Search {
  HWND viewer;
  HWND other;
};

// Notes a window that is not the project viewer and returns 1; for the viewer it returns 0 and
// records nothing. With no viewer found, s->viewer is null and every window counts as another one.
LONG FirstOther(HWND window, LONG_PTR user) {
  auto* s = reinterpret_cast<Search*>(user);
  if (window == s->viewer) return 0;
  s->other = window;
  return 1;
}

// The text travels both ways: it fills the edit control at the start and holds the answer after
// OK. The maximum counts characters without the terminating null.
struct UserString {
  DWORD maximum;
  std::string title, prompt, text;
};

INT_PTR CALLBACK UserStringProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* r = reinterpret_cast<UserString*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      // Until this message arrives the stored pointer is null, so the procedure uses the record
      // only here and when OK is pressed.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      r = reinterpret_cast<UserString*>(lParam);
      CenterWindow(dialog);
      SetDlgItemTextA(dialog, kTitle, r->title.c_str());
      SetDlgItemTextA(dialog, kPrompt, r->prompt.c_str());
      SetDlgItemTextA(dialog, kEdit, r->text.c_str());
      // The limit applies to typing only and does not shorten text already in the control. A
      // longer initial text is cut when it is read back on OK.
      SendDlgItemMessageA(dialog, kEdit, EM_LIMITTEXT, r->maximum, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // Up to the maximum the caller asked for.
        std::string text(r->maximum + 1, '\0');
        // The count includes the terminating null: a maximum of 10 gives a buffer of 11 and at
        // most 10 characters.
        GetDlgItemTextA(dialog, kEdit, text.data(), int(r->maximum + 1));
        // Assigning through c_str drops the unused nulls at the end, so the size of r->text is the
        // true length that GetUserString copies by.
        r->text = text.c_str();
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Holds borrowed pointers only and lives on the stack of QuerySaveDialogWithHelp, which is enough
// because the dialog is modal. A null message or question selects the standard text from the
// resources.
struct QuerySave {
  HWND document;
  LONG changed;
  LPCSTR message;
  LPCSTR question;
  LONG helpContext;
};

INT_PTR CALLBACK QuerySaveProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* q = reinterpret_cast<QuerySave*>(lParam);
      std::string first = q->message ? q->message : GetRCString(nullptr, q->changed ? kChanged : kCreated);
      SetDlgItemTextA(dialog, kMessage, first.c_str());
      // Longer titles are cut to 255 characters.
      char title[256] = {};
      GetWindowTextA(q->document, title, sizeof title);
      SetDlgItemTextA(dialog, kDocumentTitle, title);
      std::string question = q->question ? q->question : GetRCString(nullptr, kSaveIt);
      SetDlgItemTextA(dialog, kQuestion, question.c_str());
      // Later messages need the document and the help context, so both are kept as window
      // properties. A context of 0 is stored as a null handle, which reads back the same as a
      // missing property.
      SetPropA(dialog, "QSP", q->document);
      SetPropA(dialog, "QSPHH", reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(q->helpContext)));
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      // The background is cleared for every owner-drawn control, so one whose icon or picture is
      // unavailable still shows a plain area.
      HBRUSH back = CreateSolidBrush(GetBkColor(d->hDC));
      FillRect(d->hDC, &d->rcItem, back);
      DeleteObject(back);
      if (d->CtlID == UINT(kIcon)) {
        HWND document = static_cast<HWND>(GetPropA(dialog, "QSP"));
        // The icon belongs to the document's window class, so it is drawn without being destroyed
        // afterwards.
        if (HICON icon = document ? reinterpret_cast<HICON>(GetClassLongPtrA(document, GCLP_HICON)) : nullptr)
          DrawIcon(d->hDC, d->rcItem.left, d->rcItem.top, icon);
      } else if (d->CtlID == UINT(kPicture)) {
        // The picture over its mask; neither is drawn when one is missing.
        HBITMAP mask = LoadBitmapA(GetResourceInst(), MAKEINTRESOURCEA(kPictureMask));
        HBITMAP picture = LoadBitmapA(GetResourceInst(), MAKEINTRESOURCEA(kPicture));
        if (mask && picture) {
          HDC memory = CreateCompatibleDC(d->hDC);
          BITMAP info = {};
          GetObjectA(mask, sizeof info, &info);
          HGDIOBJ old = SelectObject(memory, mask);
          // The mask blackens the picture's shape and keeps the background where it is white; the
          // OR that follows then adds the picture. Both copies use the size of the mask.
          BitBlt(d->hDC, d->rcItem.left, d->rcItem.top, info.bmWidth, info.bmHeight, memory, 0, 0, SRCAND);
          SelectObject(memory, picture);
          BitBlt(d->hDC, d->rcItem.left, d->rcItem.top, info.bmWidth, info.bmHeight, memory, 0, 0, SRCPAINT);
          // Neither bitmap may still be selected when it is deleted below.
          SelectObject(memory, old);
          DeleteDC(memory);
        }
        if (mask) DeleteObject(mask);
        if (picture) DeleteObject(picture);
      }
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDYES:
        case IDNO:
        // The button's id becomes the dialog result, which QuerySaveDialogWithHelp passes on.
        case IDCANCEL: EndDialog(dialog, LOWORD(wParam)); return TRUE;
        case IDHELP:
          if (HWND desktop = AppGetDesktop())
            SendMessageA(desktop, WM_DOHELP, 0, reinterpret_cast<LPARAM>(GetPropA(dialog, "QSPHH")));
          return TRUE;
      }
      return FALSE;
    case WM_HELPKEY:
      SendMessageA(GetParent(dialog), WM_DOHELP, 0, reinterpret_cast<LPARAM>(GetPropA(dialog, "QSPHH")));
      return TRUE;
    case WM_DESTROY:
      // Properties have to be removed before the window is gone, and this is the last place where
      // the dialog does so.
      RemovePropA(dialog, "QSP");
      RemovePropA(dialog, "QSPHH");
      return FALSE;
  }
  return FALSE;
}

}  // namespace

SRVAPI LONG QuerySaveDialogWithHelp(HWND document, LONG changed, LPCSTR message, LPCSTR question, LONG helpContext) {
  QuerySave q = {document, changed, message, question, helpContext};
  // Must come before the dialog is created, because creation fails if a template names a window
  // class that is not registered.
  coresvc::RegisterTemplateClasses();
  INT_PTR answer = APdialogBoxParam(nullptr, MAKEINTRESOURCEA(kQuerySaveDialog), document, QuerySaveProc,
                                    reinterpret_cast<LPARAM>(&q));
  // Anything but Yes or No counts as Cancel, including a dialog that could not be opened, so a
  // failure is never taken for an answer to discard changes.
  return answer == IDYES || answer == IDNO ? LONG(answer) : IDCANCEL;
}

// Returns 1 when the change may go ahead and 0 when the user does not confirm it. The checks run
// from cheap to costly, and each one that finds no reason to ask returns 1 before the message box
// is reached.
SRVAPI LONG CanCloseAll(HWND window, LONG working) {
  HWND desktop = GetDesktop(window);
  if (!desktop) desktop = AppGetDesktop();
  if (!desktop) return 1;
  HWND client = nullptr;
  SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_MDICLIENT, (LPARAM)&client);
  if (!client) client = AppGetDesktopClient();
  // Without an active MDI child there is nothing open to warn about.
  if (!client || !SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) return 1;
  ProjVal read = {"Properties", "WarnOnDirectoryChange", nullptr, 0};
  if (SendMessageA(desktop, WM_GETPROJVAL, 0, reinterpret_cast<LPARAM>(&read)) && read.value) {
    // Only the value False, in upper or lower case, turns the warning off; a missing or different
    // value leaves it on. The returned string is released here, so the comparison has to come
    // first.
    bool off = lstrcmpiA(read.value, "False") == 0;
    fastfree(read.value);
    if (off) return 1;
  }
  Search s = {nullptr, nullptr};
  for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[64] = {}, title[64] = {};
    GetClassNameA(child, cls, sizeof cls);
    GetWindowTextA(child, title, sizeof title);
    // Both class and title must match for a window to be left out of the count, so a lone project
    // viewer raises no question.
    if (std::strcmp(cls, "TVProjectViewerForm") == 0 && std::strcmp(title, "Project Viewer") == 0) s.viewer = child;
  }
  APenumChildWindows(desktop, FirstOther, reinterpret_cast<LONG_PTR>(&s));
  if (!s.other) return 1;
  std::string caption = GetRCString(nullptr, kSureCaption);
  std::string text = GetRCString(nullptr, working ? kWorkingWarning : kPrivateWarning);
  return MessageBoxA(window, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK ? 1 : 0;
}

// The buffer is both input and output: it must hold a terminated string on entry and have room for
// maximum + 1 bytes. It is overwritten only after OK; on Cancel or when the dialog cannot be
// opened it keeps its content and the result is 0.
SRVAPI LONG GetUserString(HWND owner, LPCSTR title, LPCSTR prompt, LPSTR text, DWORD maximum) {
  if (!text) return 0;
  UserString r{maximum, title ? title : "", prompt ? prompt : "", text};
  INT_PTR answer = DialogBoxParamA(GetResourceInst(), MAKEINTRESOURCEA(kUserStringDialog), owner, UserStringProc,
                                   reinterpret_cast<LPARAM>(&r));
  if (answer != 1) return 0;
  std::memcpy(text, r.text.c_str(), r.text.size() + 1);
  return 1;
}
