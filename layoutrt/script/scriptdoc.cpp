// The run-mode document classes: FormData (a form while it runs), Script (a document whose run
// method is started as a program) and Library (shared methods); and turning a text file into a
// saved script document.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "coresvc/tablelink.h"
#include "internal.h"
#include "kelexec/kelexec.h"
#include "kelrun/ui/events.h"
#include "layoutrt/runmode.h"
#include "deskproto/messages.h"
#include "designwindowcalls.h"

namespace lrscriptdoc {
// Largest source file, in bytes, that FMmakeScript takes: 65500 passes, 65501 ends with
// kFMInternal before a buffer is allocated.
constexpr int kMaxScriptSource = 65500;
constexpr int kCannotAccess = 33859;

UIClassInfo* formClass() { return FindUIClassInfo("Form"); }
UIClassInfo* formDataClass() { return FindUIClassInfo("FormData"); }
// The cast is unchecked, so Op has to be the signature the slot was filled with, such as
// UIOcreateOp for kSlotCreate. The table is read at each call, so a slot that is refilled later
// takes effect at once.
template <typename Op>
Op opOf(UIClassInfo* cls, int slot) {
  return reinterpret_cast<Op>(cls->ops[slot]);
}
// An object without a FormMgr counts as being in design, which sends its messages to Form's window
// procedure instead of FDMwndProc.
bool designMode(UIObject* o) {
  const FormMgr* f = FMrecord(o);
  return !f || (f->documentFlags & kFMDocDesign);
}

// FormData.
UIObject* formDataCreate(UIClassInfo* cls) {
  UIObject* o = opOf<UIOcreateOp>(formClass(), kSlotCreate)(cls);
  if (FormMgr* f = o ? FMrecord(o) : nullptr) f->documentFlags &= ~kFMDocDesign;
  return o;
}
// Form's handler runs to its end before the close is checked. The kUIOManager test guards the
// downcast, since handlers also run on objects that are not managers.
void formDataCallHandler(UIObject* o, const DsvtHandler* h, void* event, int protectedCall) {
  opOf<UIOcallHandlerOp>(formClass(), kSlotCallHandler)(o, h, event, protectedCall);
  // A close that was asked for while the method ran happens now.
  if (o && (o->objectFlags & kUIOManager)) FMcheckClose(static_cast<UIManager*>(o));
}
void formDataUpdateWindow(UIManager* m) {
  FormMgr* f = FMrecord(m);
  // With kFDMUpdating set an update is already under way, so no second one is started from inside
  // it; the window itself is still updated below.
  if (f && !(f->run.runFlags & kFDMUpdating)) FDMdeferredUpdate(m, 1);
  opOf<UIMupdateWindowOp>(formClass(), kSlotUpdateWindow)(m);
  // The refresh bracket the update left open for painting.
  if (f) FDMexitRefresh(f->dataModel);
}

// Script.
UIObject* scriptCreate(UIClassInfo* cls) {
  UIObject* o = formDataCreate(cls);
  FormMgr* f = o ? FMrecord(o) : nullptr;
  if (!f) return o;
  auto* d = static_cast<FormDocument*>(o);
  d->documentType = DOCKIND_SCRIPT;
  // The window opens hidden and stands on its own.
  f->windowState |= kFMWinHidden | kFMWinTopLevel;
  d->scrollFlags &= ~(kUICScrollsH | kUICScrollsV | kUICBarH | kUICBarV);
  return o;
}
// Ids that a Script neither reads nor writes, found by a linear search: 33 is refused, 34 goes on
// to FormData's op.
bool scriptRefuses(std::uint32_t id) {
  static const std::uint16_t kRefused[] = {32,  33,  57,  58,  75,  82,  106, 134, 139, 145, 146, 147, 148, 149,
                                           150, 151, 163, 166, 167, 175, 179, 180, 186, 189, 190, 191, 192, 193,
                                           194, 195, 196, 197, 204, 207, 208, 209, 212, 214, 218, 222, 223, 224,
                                           225, 226, 228, 229, 230, 231, 232, 233, 236, 246, 254, 258, 277, 278};
  for (std::uint16_t r : kRefused)
    if (r == id) return true;
  return false;
}
// The refusal comes before the FormData op is looked up, so a refused id changes nothing in the
// object.
int scriptPutProperty(UIObject* o, std::uint32_t id, void* value) {
  if (scriptRefuses(id)) return kCannotAccess;
  return opOf<UIOpropertyOp>(formDataClass(), kSlotPutProperty)(o, id, value);
}
// For a refused id the caller's value buffer is left unwritten, so the return code has to be
// checked before it is used.
int scriptGetProperty(UIObject* o, std::uint32_t id, void* value) {
  if (scriptRefuses(id)) return kCannotAccess;
  return opOf<UIOpropertyOp>(formDataClass(), kSlotGetProperty)(o, id, value);
}
// The cases ahead of default apply in design and run mode alike; only the remaining messages are
// split by designMode.
LRESULT scriptWndProc(UIManager* m, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // A script's window is its own: closing it ends the document with it.
      return FDMwndProc(m, window, WM_COMMAND, 7522, 0);
    // Nothing is drawn, but the region must still be validated, or Windows would keep sending
    // WM_PAINT.
    case WM_PAINT: ValidateRect(window, nullptr); return 0;
    case WM_NCPAINT: return 0;
    case kFDMModalClosed:
      if (FormMgr* f = FMrecord(m)) f->run.linkedWindow = nullptr;
      return 0;
    default:
      if (designMode(m)) return opOf<UIMwndProcOp>(formClass(), kSlotWndProc)(m, window, message, wParam, lParam);
      return FDMwndProc(m, window, message, wParam, lParam);
  }
}

// Library.
UIObject* libraryCreate(UIClassInfo* cls) {
  UIObject* o = opOf<UIOcreateOp>(formClass(), kSlotCreate)(cls);
  FormMgr* f = o ? FMrecord(o) : nullptr;
  if (!f) return o;
  auto* d = static_cast<FormDocument*>(o);
  d->documentType = DOCKIND_LIBRARY;
  f->windowState |= kFMWinHidden;
  d->scrollFlags &= ~(kUICScrollsH | kUICScrollsV | kUICBarH | kUICBarV);
  return o;
}
LRESULT libraryWndProc(UIManager* m, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCPAINT: return 0;
    // Answered here in both modes, 0 in design and 1 while running, so neither underlying
    // procedure sees this message.
    case WM_WORKCHG: return designMode(m) ? 0 : 1;
    default:
      if (designMode(m)) return opOf<UIMwndProcOp>(formClass(), kSlotWndProc)(m, window, message, wParam, lParam);
      return FDMwndProc(m, window, message, wParam, lParam);
  }
}
}  // namespace lrscriptdoc

// Fills only the slots a class handles differently; the others keep what the table already held.
// Names are matched exactly, including case, and a class with another name is left untouched.
void layoutrt::installRunClassOps(UIClassInfo& c) {
  const std::string_view name = c.className;
  if (name == "FormData") {
    c.ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrscriptdoc::formDataCreate);
    c.ops[kSlotCallHandler] = reinterpret_cast<UIOpSlot>(lrscriptdoc::formDataCallHandler);
    c.ops[kSlotWndProc] = reinterpret_cast<UIOpSlot>(FDMwndProc);
    c.ops[kSlotUpdateWindow] = reinterpret_cast<UIOpSlot>(lrscriptdoc::formDataUpdateWindow);
  } else if (name == "Script") {
    c.ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrscriptdoc::scriptCreate);
    c.ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lrscriptdoc::scriptPutProperty);
    c.ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lrscriptdoc::scriptGetProperty);
    c.ops[kSlotWndProc] = reinterpret_cast<UIOpSlot>(lrscriptdoc::scriptWndProc);
  } else if (name == "Library") {
    c.ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrscriptdoc::libraryCreate);
    c.ops[kSlotWndProc] = reinterpret_cast<UIOpSlot>(lrscriptdoc::libraryWndProc);
  }
}

// The saved environment is used to learn which object's method is running. With no self, self
// equal to realSelf, or a handle that yields no object, the event goes nowhere and the environment
// is simply restored.
void layoutrt::libraryErrorDefault(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  if (!o || !e) return;
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  // Called from another object's method: that object's error method handles it.
  if (saved.self && saved.self != saved.realSelf)
    if (UIObject* caller = UIOfromHandle(saved.self)) dsvtCallMethod(caller, kEvError, e);
  kelexec::kelRestoreEnv(&saved);
}

int FMscrOpenForm(UIManager*, int) { return 0; }
int FMscrSysCommand(UIManager*, int) { return 0; }

// Returns 0 or a kFM code. Once the document has its FormMgr, each outcome runs down to the shared
// end, which closes the file and destroys the document, so new steps should set rc rather than
// return early.
int FMmakeScript(HWND desktop, const char* title, const char* sourcePath) {
  UIManager* document = CreateDesignManager(desktop, nullptr, 0, 4, 4, nullptr, nullptr);
  FormMgr* f = FMrecord(document);
  if (!f) return kFMOutOfMemory;
  int rc = 0;
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  if (title) {
    // The title is a heap string owned by the FormMgr, so the old one is freed before the copy
    // replaces it; a null title keeps the existing one.
    std::free(f->title);
    f->title = strdup(title);
  }
  // A script without a file name cannot be saved: the user names it.
  const bool named = FMdesignWindowCallsOf().giveName(document) != 0 && d->fileName && *d->fileName;
  // Stays invalid when no name was given or no source path was passed, so the test below covers
  // those cases and a failed open together.
  HANDLE in = INVALID_HANDLE_VALUE;
  if (named && sourcePath)
    in = CreateFileA(sourcePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!named || in == INVALID_HANDLE_VALUE) {
    rc = kFMInternal;
  } else {
    // The size is checked before it is used for the allocation, which adds one byte for the
    // terminator. An empty file is accepted and gives an empty source text.
    const DWORD size = GetFileSize(in, nullptr);
    if (size == INVALID_FILE_SIZE || size > DWORD(lrscriptdoc::kMaxScriptSource)) {
      rc = kFMInternal;
    } else {
      char* text = static_cast<char*>(std::malloc(std::size_t(size) + 1));
      if (!text) {
        rc = kFMOutOfMemory;
      } else {
        DWORD got = 0;
        // A short read counts as a failure, so a truncated source never becomes the run method.
        const bool read = ReadFile(in, text, size, &got, nullptr) && got == size;
        text[read ? got : 0] = 0;
        rc = read ? dsvtNewSource(document, kEvRun, "run", text) : kFMInternal;
        std::free(text);
        // Saved only after the source was accepted. SaveDesign answers nonzero on success, the
        // reverse of rc, hence the mapping.
        if (!rc) rc = SaveDesign(document, 1) ? 0 : kFMCannotWrite;
      }
    }
  }
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  // The document served only to produce the saved file, so it goes after success and failure
  // alike, and only once the save is done.
  UIOdestroy(document);
  return rc;
}
