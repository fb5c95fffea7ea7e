// The page dialog of a document (Go To Page): the current page in a field of five characters
// with a spin control over the pages, checked on OK; the page chosen is shown.
#include <cstdio>
#include <cstdlib>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/startup.h"
#include "internal.h"
#include "reportcalls.h"
#include "layoutrt/docwindow.h"
#include "win32/commctrl.h"

namespace {
// Asks for a page number in a modal dialog and then goes to that page. FMgoToPage fills a
// PageDialog on its stack and passes its address through DialogBoxParamA; the dialog procedure
// keeps the pointer in DWLP_USER, and acceptPage writes the checked number into it. The move
// itself is made by FormPageGoto once the dialog has closed, so cancelling leaves the document as
// it was.
constexpr int kDialog = 28015, kPageField = 100, kSpin = 101;
constexpr int kFormTopic = 57, kReportTopic = 1337;

struct PageDialog {
  UIManager* document;
  int current;
  // At 0 no upper limit is checked and no spin control is made.
  int count;  // 0: not known
  // Stays 0 until acceptPage takes a number.
  int chosen;
};

int pageCountOf(UIManager* d) {
  int n = 0;
  for (UIObject* o = d->first; o; o = o->next)
    if (o->cls && o->cls->key == kFMTypePage) ++n;
  return n;
}

void setNumber(HWND dialog, int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", n);
  SetDlgItemTextA(dialog, kPageField, text);
}

// The number typed, checked: true with the page, else the message is shown and the limit
// put back in the field.
bool acceptPage(HWND dialog, PageDialog* p) {
  char text[16] = {};
  GetDlgItemTextA(dialog, kPageField, text, sizeof text);
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  // An empty field leaves end at text, and "12a" leaves it at the a, so both are refused. Leading
  // blanks pass: " 7" is 7.
  const bool number = end != text && *end == 0;
  if (number && n >= 1 && (p->count == 0 || n <= p->count)) {
    p->chosen = int(n);
    return true;
  }
  MessageBeep(0);
  char format[128] = {}, message[160];
  if (p->count > 0) {
    layoutrt::loadText(28140, format, sizeof format);
    std::snprintf(message, sizeof message, format, p->count);
  } else {
    layoutrt::loadText(28139, message, sizeof message);
  }
  MessageBoxA(dialog, message, nullptr, MB_OK | MB_ICONEXCLAMATION);
  // With 8 pages, 12 puts back 8, while 0 or text that is no number puts back 1.
  setNumber(dialog, number && p->count > 0 && n > p->count ? p->count : 1);
  return false;
}

INT_PTR CALLBACK pageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored it, hence the test in WM_NOTIFY.
  auto* p = reinterpret_cast<PageDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      p = reinterpret_cast<PageDialog*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      CenterWindow(dialog);
      SendDlgItemMessageA(dialog, kPageField, EM_LIMITTEXT, 5, 0);
      setNumber(dialog, p->current);
      if (p->count > 0) {
        HWND field = GetDlgItem(dialog, kPageField);
        RECT r{};
        GetWindowRect(field, &r);
        POINT corner{r.right, r.top};
        // GetWindowRect answers in screen coordinates, but a child window is placed in its
        // parent's client coordinates.
        ScreenToClient(dialog, &corner);
        CreateUpDownControl(WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, corner.x,
                            corner.y, 12, r.bottom - r.top, dialog, kSpin, nullptr, field, p->count, 1, p->current);
      }
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMUPDOWN*>(lParam);
      if (p && n && n->hdr.idFrom == UINT_PTR(kSpin) && n->hdr.code == UDN_DELTAPOS) {
        // UDN_DELTAPOS comes before the position changes, so the sum is the position asked for: on
        // page 8 of 8, one step up gives 9 and beeps. Returning FALSE lets the control go on, and
        // it keeps to its own range.
        const int next = n->iPos + n->iDelta;
        if (next < 1 || next > p->count) MessageBeep(0);
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (acceptPage(dialog, p)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDHELP: {
          const FormMgr* f = FMrecord(p->document);
          const HWND desktop = static_cast<FormDocument*>(static_cast<UIObject*>(p->document))->owner;
          const int topic = f && (f->documentFlags & kFMDocReport) ? kReportTopic : kFormTopic;
          if (desktop) PostMessageA(desktop, WM_DOHELP, 0, LPARAM(topic));
          return TRUE;
        }
        default: return FALSE;
      }
    default: return FALSE;
  }
}
}  // namespace

int FMgoToPage(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  // Page 1 and an unknown count stand when a report has no shown page to tell of.
  PageDialog p{document, 1, 0, 0};
  const bool report = (f->documentFlags & kFMDocReport) != 0;
  if (!report) {
    p.count = pageCountOf(document);
    // FormPageCurrent gives 0 when no page is marked current.
    p.current = FormPageCurrent(document) > 0 ? FormPageCurrent(document) : 1;
  } else if (std::int32_t current = 0, count = 0; FMreportCallsOf().shownPage(document, &current, &count)) {
    // A running report's page shown and its number of pages (0 until it is known).
    p.current = int(current);
    p.count = int(count);
  }
  const INT_PTR answer = DialogBoxParamA(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(kDialog), document->window,
                                         pageDialogProc, reinterpret_cast<LPARAM>(&p));
  // A cancelled dialog and one that could not be made (-1) both end here with 0.
  if (answer != IDOK || p.chosen < 1) return 0;
  FormPageGoto(document, p.chosen);
  return 0;
}
