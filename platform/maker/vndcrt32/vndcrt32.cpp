// The input-picture library: collections of named pictures by the kind of field they suit, and
// the assistant that adds a picture of the user's own once the registered checker finds it sound.
#include "maker/vndcrt32.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "win32/dlgtemplate.h"

// Keeps collections of pictures in memory, each tagged with the kind of field it suits, and hands
// them out filtered by that kind. The exported functions cast the opaque handle back to a
// Collection and turn the field-type text into a Suits value. CreateNewPic and the assistant
// dialog both add through addPicture, so they share its limits, duplicate test and check. The
// checker is one setting for the whole library, not one per collection, and has to be registered
// before a new picture can be added.
#define VNDCRT32API extern "C" __attribute__((visibility("default")))

namespace {

// The kinds of field a picture suits, from the first letter of a field-type text.
enum class Suits { kAny, kText, kNumber, kDate, kTime, kLogical, kStamp };

// Only the first character counts and case matters: "A10" and "A40" both give kText, so they share
// one set of pictures. A null or empty text, like an unlisted letter, gives kAny.
Suits suitsOf(const char* fieldType) {
  switch (fieldType ? fieldType[0] : 0) {
    case 'A': return Suits::kText;
    case 'N':
    case 'S':
    case 'I':
    case '$':
    case '+':
    case '#': return Suits::kNumber;
    case 'D': return Suits::kDate;
    case 'T': return Suits::kTime;
    case 'L': return Suits::kLogical;
    case '@': return Suits::kStamp;
    default: return Suits::kAny;
  }
}

struct Picture {
  Suits suits;
  std::string name, picture, description;
};

// The pictures every collection starts with.
struct Builtin {
  Suits suits;
  const char* name;
  const char* picture;
  const char* description;
};
constexpr Builtin kBuiltins[] = {
    {Suits::kText, "Phone number", "(###)###-####", "A telephone number with its area code"},
    {Suits::kText, "Phone number, area code optional", "[(###)]###-####", "A telephone number, its area code optional"},
    {Suits::kText, "Postal code", "#####[-####]", "Five digits, then optionally a dash and four more"},
    {Suits::kText, "Social security number", "###-##-####", "Nine digits in groups of three, two and four"},
    {Suits::kText, "Capitalised word", "&*?", "A word whose first letter is made a capital"},
    {Suits::kText, "Capitals", "*!", "Any text, its letters made capitals"},
    {Suits::kNumber, "Digits", "*#", "Digits only"},
    {Suits::kNumber, "Signed whole number", "[{+,-}]#*#", "A whole number, optionally signed"},
    {Suits::kDate, "Month/day/year", "#[#]/#[#]/##[##]", "A date with its month first"},
    {Suits::kTime, "Hours and minutes", "#[#]:##", "A time of day in hours and minutes"},
    {Suits::kLogical, "Yes or no", "{Yes,No}", "The words Yes and No, completed as typed"},
};

struct Collection {
  std::vector<Picture> pictures;
  // What the last GetArrayOfPicStruct handed out.
  std::vector<PicStruct> shown;
};

struct Checker {
  PicCheckProc proc = nullptr;
  void* data = nullptr;
};
// The one registration that SetPicChecker replaces and addPicture reads; both proc and data start
// as null.
Checker& checker() {
  static Checker c;
  return c;
}

// Null does not fit; 255 bytes do and 256 do not, which leaves room for the terminator in a buffer
// of PIC_TEXT_LIMIT + 1.
bool fits(const char* text) { return text && std::strlen(text) <= PIC_TEXT_LIMIT; }

// The tests run from cheapest to the callback, and nothing is stored until all have passed. The
// name may be empty but not null; the description may be either.
int addPicture(Collection* c, Suits suits, const char* name, const char* picture, const char* description) {
  if (!c || !fits(name) || !picture || !picture[0] || !fits(picture) || (description && !fits(description)))
    return PIC_BAD_ARGUMENT;
  // A duplicate needs both the same kind and the same text. It is found before the checker is
  // looked at, so it returns PIC_OK even when none is registered, and the earlier name and
  // description stay.
  for (const Picture& p : c->pictures)
    if (p.suits == suits && p.picture == picture) return PIC_OK;
  const Checker& check = checker();
  if (!check.proc) return PIC_NO_CHECKER;
  if (check.proc(check.data, picture) != 0) return PIC_REFUSED;
  c->pictures.push_back(Picture{suits, name[0] ? name : picture, picture, description ? description : ""});
  return PIC_OK;
}

// The assistant dialog's items.
constexpr WORD kPictureEdit = 101, kNameEdit = 102, kDescriptionEdit = 103;

struct Assistant {
  Collection* collection;
  Suits suits;
  char* picture;
};

// Emptied first, so that a read that fails leaves an empty text rather than uninitialised bytes.
void textOf(HWND dialog, int id, char* out) {
  out[0] = 0;
  GetDlgItemTextA(dialog, id, out, PIC_TEXT_LIMIT + 1);
}

INT_PTR CALLBACK assistantProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* a = reinterpret_cast<Assistant*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    a = reinterpret_cast<Assistant*>(lParam);
    // Stored before the edit fields are touched, since setting their text can send WM_COMMAND back
    // here. Messages that arrive before this find null and are left to the default handling.
    SetWindowLongPtrA(dialog, DWLP_USER, LONG_PTR(a));
    SetWindowTextA(dialog, "Input Picture Assistant");
    for (int id : {kPictureEdit, kNameEdit, kDescriptionEdit})
      SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, PIC_TEXT_LIMIT, 0);
    SetDlgItemTextA(dialog, kPictureEdit, a->picture);
    return TRUE;
  }
  if (message != WM_COMMAND || !a) return FALSE;
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, PIC_ASSISTANT_CANCELLED);
    return TRUE;
  }
  if (LOWORD(wParam) != IDOK) return FALSE;
  char picture[PIC_TEXT_LIMIT + 1], name[PIC_TEXT_LIMIT + 1], description[PIC_TEXT_LIMIT + 1];
  textOf(dialog, kPictureEdit, picture);
  textOf(dialog, kNameEdit, name);
  textOf(dialog, kDescriptionEdit, description);
  const int rc = addPicture(a->collection, a->suits, name, picture, description);
  if (rc == PIC_OK) {
    // Fits the caller's buffer, because addPicture has just accepted the text as at most 255
    // bytes.
    std::memcpy(a->picture, picture, std::strlen(picture) + 1);
    EndDialog(dialog, PIC_ASSISTANT_OK);
    return TRUE;
  }
  // The last case stands for an empty picture: the collection is not null here and the texts read
  // are within the limit. The dialog is not ended, so the user can correct the entry.
  const char* why = rc == PIC_NO_CHECKER  ? "Input pictures cannot be checked here, so none can be added."
                    : rc == PIC_REFUSED ? "This is not a valid input picture."
                                        : "Type the input picture.";
  MessageBoxA(dialog, why, "Input Picture Assistant", MB_OK | MB_ICONEXCLAMATION);
  SetFocus(GetDlgItem(dialog, kPictureEdit));
  return TRUE;
}

}  // namespace

// Registers the routine that says whether a picture is sound (null: none).
VNDCRT32API void WINAPI SetPicChecker(PicCheckProc proc, void* data) {
  checker() = Checker{proc, data};
}

VNDCRT32API HPICCOLL WINAPI CreatePicCollection() {
  auto c = std::make_unique<Collection>();
  // The built-in pictures bypass addPicture, so a collection can be made before any checker is
  // registered.
  for (const Builtin& b : kBuiltins) c->pictures.push_back(Picture{b.suits, b.name, b.picture, b.description});
  return c.release();
}

VNDCRT32API void WINAPI DestroyPicCollection(HPICCOLL collection) { delete static_cast<Collection*>(collection); }

VNDCRT32API int WINAPI GetArrayOfPicStruct(HPICCOLL collection, const char* fieldType, PicStruct** array, int* count) {
  // Cleared before the arguments are tested, so a failed call still leaves null and 0 in whichever
  // outputs were given.
  if (array) *array = nullptr;
  if (count) *count = 0;
  auto* c = static_cast<Collection*>(collection);
  if (!c || !array || !count) return PIC_BAD_ARGUMENT;
  const Suits suits = suitsOf(fieldType);
  // The list is reused, so a second call on the same collection replaces the first call's array. A
  // kind without pictures, such as "@" in a new collection, gives null, 0 and PIC_OK.
  c->shown.clear();
  for (const Picture& p : c->pictures)
    if (suits == Suits::kAny || p.suits == suits)
      c->shown.push_back(PicStruct{p.name.c_str(), p.picture.c_str(), p.description.c_str()});
  *array = c->shown.empty() ? nullptr : c->shown.data();
  *count = int(c->shown.size());
  return PIC_OK;
}

VNDCRT32API int WINAPI CreateNewPic(HPICCOLL collection, const char* fieldType, const char* name, const char* picture,
                                   const char* description, DWORD) {
  // A null name becomes empty because addPicture rejects null but names a picture with an empty
  // name by its text.
  return addPicture(static_cast<Collection*>(collection), suitsOf(fieldType), name ? name : "", picture, description);
}

VNDCRT32API int WINAPI CreatePicAssistantDlg(HWND owner, const char* fieldType, HPICCOLL collection, char* picture) {
  if (!collection || !picture) return PIC_ASSISTANT_CANCELLED;
  // Cuts the starting text to 255 bytes; this writes to the buffer's last byte even if the user
  // then cancels.
  picture[PIC_TEXT_LIMIT] = 0;
  Assistant a{static_cast<Collection*>(collection), suitsOf(fieldType), picture};
  using namespace vrplat::dialogs;
  TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 220, 96);
  // Each label comes just before its edit field, so that its mnemonic moves the focus to that
  // field.
  t.Item(atoms::kStatic, "&Picture:", 0xFFFF, SS_LEFT, 6, 8, 50, 8);
  t.Item(atoms::kEdit, "", kPictureEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 6, 154, 12);
  t.Item(atoms::kStatic, "&Name:", 0xFFFF, SS_LEFT, 6, 26, 50, 8);
  t.Item(atoms::kEdit, "", kNameEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 24, 154, 12);
  t.Item(atoms::kStatic, "&Description:", 0xFFFF, SS_LEFT, 6, 44, 50, 8);
  t.Item(atoms::kEdit, "", kDescriptionEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 42, 154, 12);
  t.Item(atoms::kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 106, 72, 50, 14);
  t.Item(atoms::kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 164, 72, 50, 14);
  // The call is modal, so the local record outlives the dialog that points to it.
  const INT_PTR rc = DialogBoxIndirectParamA(nullptr, t.Done(), owner, assistantProc, reinterpret_cast<LPARAM>(&a));
  // A dialog that could not be shown returns neither result and is reported as cancelled.
  return rc == PIC_ASSISTANT_OK ? PIC_ASSISTANT_OK : PIC_ASSISTANT_CANCELLED;
}
