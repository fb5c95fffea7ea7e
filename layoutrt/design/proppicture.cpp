// The Picture page of the property sheets: the input-picture library vndcrt32 of the program
// folder, the collection of pictures it keeps for the page, the chooser of the field's input
// picture, and "Add Custom Picture...", which runs the library's assistant.
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/pix.h"
#include "coresvc/sqlopts.h"
#include "internal.h"
#include "maker/vndcrt32.h"
#include "objsvc/props.h"
#include "propint.h"
#include "zqe/zqe.h"

namespace layoutrt {
namespace lrproppicture {

constexpr char kLibrary[] = "vndcrt32.dll";
constexpr int kChooser = 3241, kDescription = 3242;
constexpr std::uint32_t kFieldType = 164;

// The library checks the pictures it is asked to add through the picture service.
int WINAPI checkPicture(void*, const char* picture) {
  hZqeLd driver = 0;
  if (ZqeGetDefaultLangDriver(&driver) != ZQE_OK || !driver) return PIX_NO_DRIVER;
  return pixCheckPicture(driver, picture);
}

template <typename Proc>
Proc entry(HMODULE library, const char* name) {
  return library ? reinterpret_cast<Proc>(GetProcAddress(library, name)) : nullptr;
}

// The page record: the library, the collection it keeps for the page and the pictures that
// suit the shown field.
class PicturePage : public PropPage {
 public:
  PicturePage(HWND window, PropSheet* sheet, DLGPROC procedure) : PropPage(window, sheet, procedure) {
    library = LoadProgramLibrary(kLibrary);
    if (auto check = entry<SetPicCheckerProc>(library, "SetPicChecker")) check(checkPicture, nullptr);
    if (auto create = entry<CreatePicCollectionProc>(library, "CreatePicCollection")) collection = create();
  }
  ~PicturePage() override {
    if (auto destroy = entry<DestroyPicCollectionProc>(library, "DestroyPicCollection"); destroy && collection)
      destroy(collection);
    collection = nullptr;
    array = nullptr;
    count = 0;
    if (library) FreeLibrary(library);
  }
  bool fetch(const char* fieldType) {
    auto get = entry<GetArrayOfPicStructProc>(library, "GetArrayOfPicStruct");
    if (!get || !collection) return false;
    return get(collection, fieldType, &array, &count) == PIC_OK;
  }
  HMODULE library = nullptr;
  HPICCOLL collection = nullptr;
  PicStruct* array = nullptr;
  int count = 0;
};

// The field's input picture, chosen among the pictures that suit its type; "(None)" first.
class PictureControl : public PropControl {
 public:
  PictureControl(PicturePage* p, int id, std::uint32_t key)
      : PropControl(p, id, key), library(p->library), count(&p->count), array(&p->array), collection(&p->collection) {
    loadFieldType();
  }
  // The type of the field's table field ("A20", "N" ...), empty for an unbound field.
  void loadFieldType() {
    std::memset(fieldType, 0, sizeof fieldType);
    UIObject* o = page->sheet ? page->sheet->object : nullptr;
    typeRead = o && UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, kFieldType, fieldType) == 0;
    fieldType[sizeof fieldType - 1] = 0;
    if (!typeRead) fieldType[0] = 0;
  }
  const PicStruct* picture(int i) const { return *array && i >= 0 && i < *count ? &(*array)[i] : nullptr; }
  void fill() {
    if (!window) return;
    SendMessageA(window, CB_RESETCONTENT, 0, 0);
    char none[64] = {};
    loadText(28287, none, sizeof none);
    SendMessageA(window, CB_ADDSTRING, 0, LPARAM(none));
    for (int i = 0; i < *count; ++i) SendMessageA(window, CB_ADDSTRING, 0, LPARAM(picture(i)->name));
  }
  bool Activate() override {
    fill();
    return PropControl::Activate();
  }
  bool ReadControl() override {
    const LRESULT at = window ? SendMessageA(window, CB_GETCURSEL, 0, 0) : -1;
    if (at < 0) return false;
    std::memset(value, 0, sizeof value);
    if (const PicStruct* p = picture(int(at) - 1)) std::strncpy(reinterpret_cast<char*>(value), p->picture, sizeof value - 1);
    return true;
  }
  void showDescription(LRESULT at) {
    if (at < 0) return;
    const PicStruct* p = at > 0 ? picture(int(at) - 1) : nullptr;
    SetDlgItemTextA(pageWindow, kDescription, p ? p->description : "");
  }
  // The item of the picture whose text is the given one, or -1.
  LRESULT itemOf(const char* text) const {
    for (int i = 0; i < *count; ++i)
      if (std::strcmp(picture(i)->picture, text) == 0) return i + 1;
    return -1;
  }
  bool Refresh() override {
    if (!(flags & kChanged)) return true;
    flags |= kUpdating;
    loadFieldType();
    alignas(8) char text[256] = {};
    const bool ok = GetPropertyValue(text);
    if (window && ok) {
      LRESULT at = text[0] ? itemOf(text) : 0;
      if (at < 0) {
        // A picture the collection lacks joins it under its own text.
        if (auto add = entry<CreateNewPicProc>(library, "CreateNewPic"))
          add(*collection, fieldType, text, text, nullptr, 0);
        if (auto* p = dynamic_cast<PicturePage*>(page)) p->fetch(fieldType);
        fill();
        at = itemOf(text);
      }
      SendMessageA(window, CB_SETCURSEL, WPARAM(at), 0);
      showDescription(at);
      EnableWindow(window, TRUE);
    } else if (window) {
      EnableWindow(window, FALSE);
    }
    flags &= ~(kUpdating | kChanged);
    return ok;
  }
  void OnCommand(int code) override {
    if (code != CBN_SELCHANGE || (flags & kUpdating)) return;
    loadFieldType();
    alignas(8) char property[256] = {};
    const bool read = GetPropertyValue(property) && ReadControl();
    SetChanged(read && strcasecmp(property, reinterpret_cast<const char*>(value)) != 0);
    showDescription(window ? SendMessageA(window, CB_GETCURSEL, 0, 0) : -1);
    if (flags & kChanged) Changed();
  }
  // The picture the assistant gave: chosen as if the user had picked it.
  void selectPicture(const char* text) {
    fill();
    const LRESULT at = text[0] ? itemOf(text) : 0;
    if (window) SendMessageA(window, CB_SETCURSEL, WPARAM(at < 0 ? 0 : at), 0);
    OnCommand(CBN_SELCHANGE);
  }
  HMODULE library;
  int* count;
  PicStruct** array;
  HPICCOLL* collection;
  char fieldType[256] = {};
  bool typeRead = false;
};

// Without the library there is nothing to choose from: the chooser stays disabled and writes
// nothing.
class NoPictureControl : public PropControl {
 public:
  using PropControl::PropControl;
  bool Refresh() override {
    if (window) EnableWindow(window, FALSE);
    flags &= ~kChanged;
    return true;
  }
  bool Apply() override { return true; }
};

}  // namespace lrproppicture

PropPage* makePicturePage(HWND window, PropSheet* sheet, DLGPROC procedure) {
  using namespace lrproppicture;
  auto* p = new PicturePage(window, sheet, procedure);
  if (!p->collection) {
    p->add(new NoPictureControl(p, kChooser, kPRidPicture));
    return p;
  }
  auto* chooser = new PictureControl(p, kChooser, kPRidPicture);
  p->fetch(chooser->fieldType);
  p->add(chooser);
  return p;
}

void runPictureAssistant(PropPage* page) {
  using namespace lrproppicture;
  auto* p = dynamic_cast<PicturePage*>(page);
  auto* chooser = p ? dynamic_cast<PictureControl*>(p->control(kChooser)) : nullptr;
  auto assistant = p ? entry<CreatePicAssistantDlgProc>(p->library, "CreatePicAssistantDlg") : nullptr;
  if (!chooser || !assistant) return;
  char text[PIC_TEXT_LIMIT + 1] = {};
  if (chooser->ReadControl()) std::strncpy(text, reinterpret_cast<const char*>(chooser->value), PIC_TEXT_LIMIT);
  APInfo* app = p->sheet ? p->sheet->app : nullptr;
  HWND desktop = app ? app->hwndDesktop : nullptr;
  if (desktop) EnableWindow(desktop, FALSE);
  const int rc = assistant(p->hwnd, chooser->fieldType, p->collection, text);
  if (desktop) EnableWindow(desktop, TRUE);
  p->fetch(chooser->fieldType);
  if (rc != PIC_ASSISTANT_CANCELLED) chooser->selectPicture(text);
}

}  // namespace layoutrt
