// Print dialogs: the print, report print, listing print, printer set-up and page set-up
// dialogs of the print-setup component (mfcsvc, loaded from the program folder for each
// call), over the print-options and page-layout records, and what follows them.
#include <cstring>
#include "ctlsvc.h"
#include "prnint.h"
#include "win32/file.h"
#include "win32/module.h"

using namespace coresvc::prn;

namespace {

// The component is taken from the program's own folder only: a library of that name
// elsewhere is never loaded.
HMODULE LoadComponent() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
  if (n == 0 || n >= sizeof(path)) return nullptr;
  char* slash = std::strrchr(path, '\\');
  if (slash == nullptr || size_t(slash - path) + sizeof("\\libmfcsvc.so") > sizeof(path)) return nullptr;
  std::strcpy(slash, "\\libmfcsvc.so");
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return nullptr;
  return LoadLibraryA(path);
}

typedef int(WINAPI* DisplayDialog)(HWND, PrintDialogBlock*, LONG_PTR, LPCSTR);
typedef int(WINAPI* DisplayPageSetup)(HWND, PrintLayout*);
typedef void(WINAPI* UpdateList)(LPCSTR);

DialogRunner g_runner = nullptr;  // tests only: stands in for the component

int RunDialog(HWND owner, PrintDialogBlock* block, LONG_PTR value, LPCSTR name) {
  if (g_runner != nullptr) return g_runner(owner, block, value, name);
  coresvc::RegisterTemplateClasses();  // the templates' button and edit classes
  HMODULE library = LoadComponent();
  if (library == nullptr) return -1;
  int result = -1;
  if (auto proc = reinterpret_cast<DisplayDialog>(GetProcAddress(library, "DisplaySKPSDlg")))
    result = proc(owner, block, value, name);
  FreeLibrary(library);
  return result;
}

bool Accepted(int result) { return result == 0 || result == PRN_ERR_NOPRINTNOW || result == PRN_ERR_PRINT; }

}  // namespace

namespace coresvc::prn {
void SetDialogRunner(DialogRunner runner) { g_runner = runner; }
}  // namespace coresvc::prn

SRVAPI int prnPrint(HWND owner, LONG value, PrintOptions* options, ABORTPROC abortProc, DLGPROC abortDlg,
                    LPCSTR templateName, HDC* dc) {
  if (dc != nullptr) *dc = nullptr;
  if (options == nullptr) return PRN_ERR_BADPARAM;
  PrintDialogBlock block{};
  block.printer = prGetPrinter(owner);
  block.options = *options;
  int result = RunDialog(owner, &block, 0, "PRNPRINTDLG");
  if (Accepted(result)) *options = block.options;
  if (result == PRN_ERR_PRINT) result = 0;
  if (result != 0) return result;
  return prnBeginPrint(owner, value, abortProc, abortDlg, templateName, dc);
}

SRVAPI int prnPrintDialog(HWND owner, PrintOptions* options) {
  if (options == nullptr) return PRN_ERR_BADPARAM;
  PrintDialogBlock block{};
  block.printer = prGetPrinter(owner);
  block.options = *options;
  int result = RunDialog(owner, &block, 0, "PRNREPTPRINTDLG");
  if (Accepted(result)) *options = block.options;
  return result;
}

SRVAPI int prnCodePrintDialog(HWND owner, void* value) {
  PrintDialogBlock block{};
  block.printer = prGetPrinter(owner);
  return RunDialog(owner, &block, LONG_PTR(value), "PRNCODEPRINTDLG");
}

SRVAPI int prnPrinterSetup(HWND owner) {
  PrintDialogBlock block{};
  block.printer = prGetPrinter(owner);
  block.options.flags = 1;
  int result = RunDialog(owner, &block, 0, "PRNPRINTSET");
  if (Accepted(result)) BroadcastDevices();
  return result;
}

SRVAPI int LocalUpdateSKPSPrinterList(LPCSTR section) {
  HMODULE library = LoadComponent();
  if (library == nullptr) return 0;
  if (auto proc = reinterpret_cast<UpdateList>(GetProcAddress(library, "UpdateSKPSPrinterList"))) proc(section);
  FreeLibrary(library);
  return 1;
}

// Not built: the custom page size dialog (template 24121); it answers "cancelled".
SRVAPI int prnPageLayout(HWND, HWND, PrintLayout*) { return 0; }

SRVAPI int prnReptLayout(HWND owner, LONG, PrintLayout* layout) {
  if (layout == nullptr) return PRN_ERR_BADPARAM;
  coresvc::RegisterTemplateClasses();
  HMODULE library = LoadComponent();
  if (library == nullptr) return -1;
  int result = -1;
  PrintLayout copy = *layout;
  if (auto proc = reinterpret_cast<DisplayPageSetup>(GetProcAddress(library, "DisplaySKPSPageSetupDlg"))) {
    result = proc(owner, &copy);
    if (result == 0) {
      *layout = copy;
      result = 1;
    }
  }
  FreeLibrary(library);
  return result;
}
