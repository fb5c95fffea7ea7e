// A document's way into and out of run mode as far as its windows are concerned: the dialog of
// the script run time (KelLoadDialog), the end of a dialog's modal wait (KelExitModal), resizing
// an open window after its properties changed, and the steps that the run-mode and data layer
// takes for the document (entering and leaving run mode, the tables), in their least form.
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/forms.h"
#include "internal.h"
#include "objsvc/methods.h"

namespace layoutrt {
namespace {
constexpr int kModalWord = 12;  // the window's third extra word: the modal-dialog record
constexpr UINT kEndModalWait = 7372;
constexpr std::uint32_t kFromDocument = 0x2000;
constexpr std::int32_t kDefault = std::int32_t(CW_USEDEFAULT);
constexpr std::uint32_t kTopLevel = 0x200;
}  // namespace

int enterRunMode(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  // Not built: run mode itself (record actions, focus, the events over fields, the script
  // environment) belongs to the run-mode and data layer; the document is only marked as running.
  f->runState |= kFMRunMode;
  f->documentFlags &= ~kFMDocDesign;
  return 0;
}

int leaveRunMode(UIManager* document, int force) {
  (void)force;
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  // Not built: leaving run mode (posting the open record, the departure events) belongs to the
  // run-mode and data layer; the document is only marked as stopped.
  f->runState &= ~kFMRunMode;
  if (DsvtDocumentInfo* info = DsvtDocumentOf(document)) info->runFlags &= ~std::uint32_t(0x1 | 0x4);
  f->errorState &= ~kFMErrCancelPending;
  return 0;
}

int openAllTables(UIManager* document) {
  // Not built: opening the data model's tables (the run-mode and data layer); the links stay as
  // read.
  (void)document;
  return 0;
}

int closeAllTables(UIManager* document) {
  // Not built: closing the data model's tables (the run-mode and data layer).
  (void)document;
  return 0;
}
}  // namespace layoutrt

using namespace layoutrt;

void KelExitModal(UIManager* document) {
  HWND window = document ? document->window : nullptr;
  auto* record = window ? reinterpret_cast<FMmodalRecord*>(GetWindowLongPtrA(window, kModalWord)) : nullptr;
  if (!record) return;
  if (record->waiting && IsWindow(record->waiting))
    SendMessageA(record->waiting, kEndModalWait, reinterpret_cast<WPARAM>(window), 0);
  record->waiting = nullptr;
  if (record->opener && IsWindow(record->opener))
    if (auto* outer = reinterpret_cast<FMmodalRecord*>(GetWindowLongPtrA(record->opener, kModalWord)))
      outer->opener = nullptr;
  if (record->openerDocument && record->opener && IsWindow(record->opener)) APactivateWindowOrNext(record->opener);
  HeapFree(GetProcessHeap(), 0, record);
  SetWindowLongPtrA(window, kModalWord, 0);
}

UIManager* KelLoadDialog(HWND desktop, const char* file, const FMplacement* placement, const char* defaultName,
                         const char* tableText, int linkFlag) {
  if (!placement) return nullptr;
  UIManager* document =
      CreateDesignManager(desktop, file, 0, 1, 1, nullptr, tableText ? nullptr : defaultName);
  FormMgr* f = FMrecord(document);
  if (!f) return nullptr;
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  d->owner = desktop;
  f->runState |= 0x10;  // opened by the script run time as a dialog: its own modal wait
  f->state &= ~kFMStModified;
  if (tableText && f->dataModel) {
    // Not built: the substitute table of the data model's master link (the data model's
    // run-mode options, the run-mode and data layer).
    (void)linkFlag;
  }
  f->windowStyle |= std::uint32_t(placement->style);
  return FMopenAsDialog(document, placement) ? document : nullptr;
}

void ResizeDocumentWindow(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f || !f->frame || !IsWindow(f->frame)) return;
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  FMplacement at{std::int32_t(f->windowStyle | kFromDocument), kDefault, kDefault, kDefault, kDefault};
  RECT r{};
  GetWindowRect(f->frame, &r);
  POINT corner{r.left, r.top};
  HWND parent = GetParent(f->frame);
  if (!(f->windowState & kTopLevel)) {
    at.style |= std::int32_t(WS_CHILD);
    HWND client = nullptr;
    if (d->owner) SendMessageA(d->owner, WM_GETDESKINFO, DESKINFO_MDICLIENT, reinterpret_cast<LPARAM>(&client));
    ScreenToClient(client ? client : parent, &corner);
  }
  FMwinSizeAndStyle(document, &at, f->frame, 0);
  MoveWindow(f->frame, corner.x, corner.y, at.width, at.height, TRUE);
  FMzoom(document, f->zoom);
}
