// Registration of the service library's own window classes and the check of the
// file-selection template, as library start-up needs them.
#include "ctlsvc.h"
#include "coresvc/apputil.h"
#include "coresvc/startup.h"

namespace {

const char kButtonClass[] = "RunBtnII32";
const char kButtonAtomHigh[] = "CKalBtnCtlHF";
const char kButtonAtomLow[] = "CKalBtnCtlLF";
const char kDriveTreeClass[] = "CORESVCDrvTreeClass32";
const char kSplashClass[] = "CORESVCSplashClass32";
const char kThermoClass[] = "CORESVCThermoClass32";
const WORD kSelectFileTemplate = 24700;

HINSTANCE buttonFallbackModule = nullptr;
HRSRC selectFileTemplate = nullptr;
coresvc::ControlImage imageCache[4] = {};

ATOM RegisterButtonClassFor(HINSTANCE module) {
  WNDCLASSA wc = {};
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = BtnWndProc;
  wc.hInstance = module;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(ULONG_PTR)(COLOR_BTNFACE + 1);
  wc.lpszClassName = kButtonClass;
  return RegisterClassA(&wc);
}

}  // namespace

SRVAPI ATOM WINAPI BtnRegisterControlClass(HINSTANCE module, HINSTANCE fallbackModule) {
  WNDCLASSA existing = {};
  bool haveExisting = GetClassInfoA(nullptr, kButtonClass, &existing) != 0;
  if (haveExisting && existing.hInstance == module) return 1;

  WNDCLASSA templ = {};
  if (!GetClassInfoA(nullptr, "BUTTON", &templ)) {
    if (!haveExisting) return 0;
    templ = existing;
  }
  if (fallbackModule) buttonFallbackModule = fallbackModule;

  if (!GlobalFindAtomA(kButtonAtomHigh) || !GlobalFindAtomA(kButtonAtomLow)) {
    ATOM high = GlobalAddAtomA(kButtonAtomHigh);
    ATOM low = GlobalAddAtomA(kButtonAtomLow);
    if (!high || !low) {
      if (high) GlobalDeleteAtom(high);
      if (low) GlobalDeleteAtom(low);
      return 0;
    }
  }

  ATOM atom = RegisterButtonClassFor(module);
  if (fallbackModule && fallbackModule != module) {
    if (!RegisterButtonClassFor(fallbackModule)) {
      UnregisterClassA(kButtonClass, fallbackModule);
      RegisterButtonClassFor(fallbackModule);
    }
  }
  return atom;
}

SRVAPI BOOL FSfindSelectFileTemplate(HINSTANCE module) {
  // The templates live in the resource library, whatever module is passed.
  selectFileTemplate =
      FindResourceA(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(kSelectFileTemplate), (LPCSTR)RT_DIALOG);
  return selectFileTemplate != nullptr;
}

SRVAPI BOOL RegisterDrvTreeClass(HINSTANCE module) {
  WNDCLASSA wc = {};
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = coresvc::DriveTreeProc();
  wc.cbWndExtra = sizeof(LONG_PTR);  // the tree's record
  wc.hInstance = module;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(ULONG_PTR)(COLOR_WINDOW + 1);
  wc.lpszClassName = kDriveTreeClass;
  return RegisterClassA(&wc) != 0;
}

SRVAPI ATOM RegisterSplashClasses(HINSTANCE module) {
  WNDCLASSA wc = {};
  wc.style = CS_GLOBALCLASS;
  wc.cbWndExtra = sizeof(LONG_PTR);  // the splash record, the thermometer's percentage
  wc.hInstance = module;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpfnWndProc = coresvc::SplashProc();
  wc.lpszClassName = kSplashClass;
  if (!RegisterClassA(&wc)) return 0;
  wc.lpfnWndProc = coresvc::ThermoProc();
  wc.lpszClassName = kThermoClass;
  return RegisterClassA(&wc);
}

namespace coresvc {

ControlImage* ControlImageCache() { return imageCache; }

void DeleteControlImages() {
  for (int i : {0, 1, 3}) {
    if (imageCache[i].bitmap) DeleteObject(imageCache[i].bitmap);
    imageCache[i].bitmap = nullptr;
  }
}

HRSRC SelectFileTemplate() { return selectFileTemplate; }

HINSTANCE ButtonFallbackModule() { return buttonFallbackModule; }

// The system's edit and button classes under the names the templates give them.
// Not built: their own behaviour (the sub-classed edit's and the owner-drawn button's); they
// act as the plain controls.
void RegisterTemplateClasses() {
  const char* names[][2] = {{"EDIT", "VandrelEdit"}, {"BUTTON", "VandrelButton"}};
  for (auto& n : names) {
    WNDCLASSA existing = {};
    if (GetClassInfoA(nullptr, n[1], &existing)) continue;
    WNDCLASSA wc = {};
    if (!GetClassInfoA(nullptr, n[0], &wc)) continue;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = n[1];
    wc.style |= CS_GLOBALCLASS;
    RegisterClassA(&wc);
  }
}

}  // namespace coresvc

SRVAPI void APregisterDialogClasses() { coresvc::RegisterTemplateClasses(); }
