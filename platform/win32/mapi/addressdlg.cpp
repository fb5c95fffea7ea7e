// The mail library's dialogs. The address book: the entries of the set-up's address book, and up
// to three lists of recipients (To, Cc, Bcc) that the user fills from it; a recipient is taken
// off its list by a double click. The mail dialog: a message's recipients, subject and text.
#include "mailstore.h"
#include "win32/controls.h"
#include "win32/dlgtemplate.h"
#include "win32/user.h"

namespace vrmapi {
namespace {

// Builds two modal dialogs from templates in memory and runs each with its own dialog procedure.
// The procedure gets a pointer to its state with WM_INITDIALOG and keeps it in DWLP_USER for the
// later messages. PickProc edits the caller's recipients directly, so PickAddresses restores a
// copy unless the user confirms; ComposeMessage instead edits a copy and stores it back on IDOK.
// In the address book, list i, its button and the class MAPI_TO + i share one index, which ties
// the template, the commands and the recipients together.
constexpr int kBook = 1000, kFirstList = 1001, kFirstAdd = 1011;
const char* const kListNames[] = {"&To ->", "&Cc ->", "&Bcc ->"};

// Lives on the stack of PickAddresses while the modal dialog runs. The order of book is the row
// order of the book's list box, and chosen points to the caller's vector.
struct Pick {
  std::string caption;
  std::vector<Address> book;
  int lists = 0;
  std::vector<std::pair<ULONG, Address>>* chosen = nullptr;
};

// An address without a name, or whose name equals it, is shown alone: "a@b", but "Ann <a@b>" when
// the name is Ann.
std::string Shown(const Address& a) {
  return a.name.empty() || a.name == a.address ? a.address : a.name + " <" + a.address + ">";
}

// Rebuilds the lists from chosen, so that row n of a list is the nth recipient of its class;
// removal by double click relies on this. Recipients whose class has no list stay in chosen
// unseen.
void Refill(HWND dialog, const Pick& p) {
  for (int i = 0; i < p.lists; ++i) {
    HWND list = GetDlgItem(dialog, kFirstList + i);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const auto& [cls, a] : *p.chosen)
      if (cls == ULONG(MAPI_TO + i)) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Shown(a).c_str()));
  }
}

INT_PTR CALLBACK PickProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Still null for messages that arrive before WM_INITDIALOG has stored the pointer; the check of
  // p below turns those away.
  auto* p = reinterpret_cast<Pick*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    p = reinterpret_cast<Pick*>(lParam);
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    SetWindowTextA(dialog, p->caption.c_str());
    for (const Address& a : p->book)
      SendDlgItemMessageA(dialog, kBook, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Shown(a).c_str()));
    Refill(dialog, *p);
    return TRUE;
  }
  if (message != WM_COMMAND || !p) return FALSE;
  const int id = LOWORD(wParam);
  if (id >= kFirstAdd && id < kFirstAdd + p->lists) {
    const LRESULT at = SendDlgItemMessageA(dialog, kBook, LB_GETCURSEL, 0, 0);
    // LB_ERR means no row is selected, and the button then does nothing. Adding the same entry
    // twice gives two recipients.
    if (at != LB_ERR && std::size_t(at) < p->book.size()) {
      // Button 1012 is the second, so it adds with class MAPI_TO + 1, which is MAPI_CC.
      p->chosen->push_back({ULONG(MAPI_TO + id - kFirstAdd), p->book[std::size_t(at)]});
      Refill(dialog, *p);
    }
    return TRUE;
  }
  if (id >= kFirstList && id < kFirstList + p->lists && HIWORD(wParam) == LBN_DBLCLK) {
    const LRESULT at = SendDlgItemMessageA(dialog, id, LB_GETCURSEL, 0, 0);
    const ULONG cls = ULONG(MAPI_TO + id - kFirstList);
    LRESULT n = 0;
    // Counts only recipients of this list's class until the selected row is reached. With To, Cc,
    // Cc in chosen and row 1 of the Cc list, the third element goes. The loop must stop there,
    // since erase invalidates the iterator.
    for (auto it = p->chosen->begin(); at != LB_ERR && it != p->chosen->end(); ++it)
      if (it->first == cls && n++ == at) {
        p->chosen->erase(it);
        break;
      }
    Refill(dialog, *p);
    return TRUE;
  }
  if (id == IDOK || id == IDCANCEL) {
    EndDialog(dialog, id);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

ULONG PickAddresses(const Settings& s, HWND owner, const std::string& caption, int lists,
                    std::vector<std::pair<ULONG, Address>>* chosen) {
  Pick p{caption.empty() ? std::string("Address Book") : caption, AddressBook(s), lists < 0 ? 0 : lists > 3 ? 3 : lists,
         chosen};
  // PickProc changes *chosen while the dialog is open, so a copy is needed to undo a cancelled
  // session.
  std::vector<std::pair<ULONG, Address>> before = *chosen;
  using vrplat::dialogs::TemplateWriter;
  using namespace vrplat::dialogs::atoms;
  TemplateWriter t(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_3DLOOK, 300, 170);
  // The list has no LBS_SORT: a sorted box would break the match between row and index in the
  // book.
  t.Item(kListBox, "", kBook, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT, 6, 6, 130, 138);
  for (int i = 0; i < p.lists; ++i) {
    // The rows start at 6, 52 and 98; the last list ends at 138, above the OK and Cancel buttons
    // at 150.
    const short y = short(6 + 46 * i);
    t.Item(kButton, kListNames[i], WORD(kFirstAdd + i), BS_PUSHBUTTON | WS_TABSTOP, 142, y, 40, 14);
    t.Item(kListBox, "", WORD(kFirstList + i), LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT,
           188, y, 106, 40);
  }
  t.Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 188, 150, 50, 14);
  t.Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 244, 150, 50, 14);
  // A dialog that could not be created returns -1 and counts as an abort too.
  if (DialogBoxIndirectParamA(nullptr, t.Done(), owner, PickProc, reinterpret_cast<LPARAM>(&p)) != IDOK) {
    *chosen = before;
    return MAPI_USER_ABORT;
  }
  return SUCCESS_SUCCESS;
}

namespace {

constexpr int kTo = 1101, kCc = 1102, kSubject = 1103, kText = 1104, kFiles = 1105;

std::string TextOfItem(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  // The extra character is room for the terminator that GetWindowTextA writes; the resize to the
  // copied length then drops it.
  std::string text(std::size_t(GetWindowTextLengthA(item)) + 1, '\0');
  text.resize(std::size_t(GetWindowTextA(item, text.data(), int(text.size()))));
  return text;
}

// The fields change only on IDOK. The attachment names are shown but never read back, so files
// stays as it was given.
INT_PTR CALLBACK ComposeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<Composed*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    c = reinterpret_cast<Composed*>(lParam);
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    SetWindowTextA(dialog, c->subject.empty() ? "New Message" : c->subject.c_str());
    SetDlgItemTextA(dialog, kTo, c->to.c_str());
    SetDlgItemTextA(dialog, kCc, c->cc.c_str());
    SetDlgItemTextA(dialog, kSubject, c->subject.c_str());
    SetDlgItemTextA(dialog, kText, c->text.c_str());
    std::string files;
    for (const std::string& f : c->files) files += (files.empty() ? "" : "; ") + f;
    SetDlgItemTextA(dialog, kFiles, files.c_str());
    return TRUE;
  }
  if (message != WM_COMMAND || !c) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    c->to = TextOfItem(dialog, kTo);
    c->cc = TextOfItem(dialog, kCc);
    c->subject = TextOfItem(dialog, kSubject);
    c->text = TextOfItem(dialog, kText);
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

ULONG ComposeMessage(HWND owner, Composed* message) {
  using vrplat::dialogs::TemplateWriter;
  using namespace vrplat::dialogs::atoms;
  TemplateWriter t(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_3DLOOK, 300, 200);
  // Each label must come just before its edit field, because its Alt key moves the focus to the
  // next control that can take it.
  t.Item(kStatic, "&To:", 0xFFFF, SS_LEFT, 6, 8, 40, 8);
  t.Item(kEdit, "", kTo, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 6, 244, 12);
  t.Item(kStatic, "&Cc:", 0xFFFF, SS_LEFT, 6, 24, 40, 8);
  t.Item(kEdit, "", kCc, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 22, 244, 12);
  t.Item(kStatic, "&Subject:", 0xFFFF, SS_LEFT, 6, 40, 40, 8);
  t.Item(kEdit, "", kSubject, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 38, 244, 12);
  // ES_WANTRETURN lets Enter start a new line here instead of pressing the default Send button.
  t.Item(kEdit, "", kText, ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 56,
         288, 100);
  t.Item(kStatic, "Attachments:", 0xFFFF, SS_LEFT, 6, 162, 50, 8);
  // SS_NOPREFIX shows an '&' in a file name as it is, not as an underline.
  t.Item(kStatic, "", kFiles, SS_LEFT | SS_NOPREFIX, 58, 162, 236, 8);
  t.Item(kButton, "&Send", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 188, 180, 50, 14);
  t.Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 244, 180, 50, 14);
  Composed edited = *message;
  if (DialogBoxIndirectParamA(nullptr, t.Done(), owner, ComposeProc, reinterpret_cast<LPARAM>(&edited)) != IDOK)
    return MAPI_USER_ABORT;
  *message = edited;
  return SUCCESS_SUCCESS;
}

}  // namespace vrmapi
