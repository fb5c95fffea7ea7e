// The document actions of the design kinds: what New, Open, Design, Print, Save and Identify do
// for forms, reports, scripts and libraries, Design for data models and style sheets. One
// handler per file kind, registered with every start of the engine.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "coresvc/appauto.h"
#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "coresvc/forms.h"
#include "internal.h"
#include "layoutrt/designwin.h"
#include "displaycalls.h"

namespace layoutrt {
namespace lrdesignauto {
constexpr DWORD kFailed = 33276;
constexpr UINT kDataModelDesigner = 30701;
constexpr int kModeDesign = 2, kModeRun = 1;

// The document of a registered form window, or null.
UIManager* documentOfWindow(HWND window) {
  FormMgrView* view = window ? APgetForm(window) : nullptr;
  auto* d = view ? static_cast<UIManager*>(view->document) : nullptr;
  return d && FMrecord(d) ? d : nullptr;
}

// An opened window as the verbs answer it: stored when asked for, 0 for a window.
DWORD answer(HWND window, HWND* result) {
  if (result) *result = window;
  return window ? 0 : kFailed;
}

class DocumentAuto : public AppAuto {
 public:
  explicit DocumentAuto(int type) : type_(type) {}
  DWORD Identify(APInfo*, HWND window, LONG* fileObject) override {
    UIManager* d = documentOfWindow(window);
    if (!d) return kFailed;
    if (fileObject)
      *fileObject = FMdesignToFileType(int(static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentType));
    return 0;
  }
  DWORD New(APInfo* app, HWND* result) override {
    UIManager* d = CreateDesignManager(desktop(app), nullptr, 0, type_, type_, nullptr, nullptr);
    if (!d) return kFailed;
    return answer(FMdisplayCallsOf().openDesign(desktop(app), d, nullptr), result);
  }
  DWORD Open(APInfo* app, LPCSTR name, HWND* result) override {
    UIManager* d = create(app, name);
    if (!d) return kFailed;
    return answer(type_ == 2 ? DSGNopenView(desktop(app), d, nullptr) : DSGNopenRun(desktop(app), d, nullptr), result);
  }
  DWORD Design(APInfo* app, LPCSTR name, HWND* result) override {
    UIManager* d = create(app, name);
    if (!d) return kFailed;
    return answer(FMdisplayCallsOf().openDesign(desktop(app), d, nullptr), result);
  }
  DWORD Print(APInfo* app, LPCSTR name, HWND* result) override {
    if (type_ != 2) return AppAuto::Print(app, name, result);
    UIManager* d = create(app, name);
    if (!d) return kFailed;
    return answer(DSGNopenRun(desktop(app), d, nullptr), result);
  }
  DWORD Save(APInfo*, HWND window, LPCSTR name) override {
    UIManager* d = documentOfWindow(window);
    if (!d) return kFailed;
    // Under the name given (the document takes it), else under its own.
    if (name && *name) FMsetDocumentPath(d, name, name);
    SaveDesign(d, 1);
    return 0;
  }

 private:
  static HWND desktop(APInfo* app) { return app ? app->hwndDesktop : nullptr; }
  UIManager* create(APInfo* app, LPCSTR name) const {
    return CreateDesignManager(desktop(app), name, 0, type_, type_, nullptr, nullptr);
  }
  int type_;
};

// Data models are designed by the desktop's own designer.
class DataModelAuto : public AppAuto {
 public:
  DWORD Design(APInfo* app, LPCSTR name, HWND*) override {
    if (!app || !app->hwndDesktop) return kFailed;
    return SendMessageA(app->hwndDesktop, WM_COMMAND, kDataModelDesigner, reinterpret_cast<LPARAM>(name)) ? 0 : kFailed;
  }
};

// A setting read as a copy that the caller keeps, or false when it cannot be read.
bool readSetting(HWND desktop, const char* section, const char* key, std::string* out) {
  LPSTR value = coresvc::ReadDesktopSetting(desktop, section, key);
  if (!value) return false;
  *out = value;
  fastfree(value);
  return true;
}

// A style sheet is designed by making a new document with it as the default style sheet; the
// settings it borrows for that are put back as they were.
class StyleSheetAuto : public AppAuto {
 public:
  explicit StyleSheetAuto(bool screen) : screen_(screen) {}
  DWORD Design(APInfo* app, LPCSTR name, HWND*) override {
    HWND desktop = app ? app->hwndDesktop : nullptr;
    const char* key = screen_ ? "ProtoFile" : "ProtoFilePrt";
    std::string oldProto, oldExpert;
    if (!readSetting(desktop, "Designer", key, &oldProto)) return 0;
    if (!readSetting(desktop, "Properties", "ExpertDefault", &oldExpert)) return 0;
    const long expert = std::strtol(oldExpert.c_str(), nullptr, 10);
    coresvc::WriteDesktopSetting(desktop, "Designer", key, name ? name : "");
    coresvc::WriteDesktopSetting(desktop, "Properties", "ExpertDefault", "1");
    // Not built: designing a new document (the module's new-design code, not offered here).
    coresvc::WriteDesktopSetting(desktop, "Designer", key, oldProto.c_str());
    char number[24];
    std::snprintf(number, sizeof number, "%ld", expert);
    coresvc::WriteDesktopSetting(desktop, "Properties", "ExpertDefault", number);
    return 0;
  }

 private:
  bool screen_;
};
}  // namespace lrdesignauto

void registerDesignHandlers(APInfo* app) {
  if (!app) return;
  using namespace lrdesignauto;
  // In the order of their kinds: forms, reports, libraries, scripts, data models, style sheets.
  AppAutoRegister(app, 3, new (std::nothrow) DocumentAuto(1));
  AppAutoRegister(app, 4, new (std::nothrow) DocumentAuto(2));
  AppAutoRegister(app, 22, new (std::nothrow) DocumentAuto(5));
  AppAutoRegister(app, 6, new (std::nothrow) DocumentAuto(4));
  AppAutoRegister(app, 25, new (std::nothrow) DataModelAuto);
  AppAutoRegister(app, 26, new (std::nothrow) StyleSheetAuto(true));
  AppAutoRegister(app, 27, new (std::nothrow) StyleSheetAuto(false));
}
}  // namespace layoutrt
