// A document's error bracket: errors are logged on the desktop's error stack inside a bracket and
// shown when the outermost bracket closes.
#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "internal.h"

namespace {
constexpr int kCancelled = 33091;  // "User selected Cancel.": never an error to show
}

void FMopenErrors(UIManager* document) {
  FormMgr* f = FMrecord(document);
  APInfo* app = AppGetInfo();
  if (!f || !app) return;
  OpenErrorStack(app);
  ++f->errorDepth;
}

int FMcloseErrors(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f || f->errorDepth <= 0) return -1;
  APInfo* app = AppGetInfo();
  int rc = 0;
  if (!app) {
    rc = 0;
  } else if (f->runState & kFMRunMode) {
    // Not built: run mode hands the first entry to the active object's error method (an error
    // event of the run-mode layer); until it stands the entries stay on the stack unshown.
    rc = int(CloseErrorStackNoShow(app, nullptr));
  } else {
    rc = int(CloseErrorStack(app));
  }
  if (--f->errorDepth < 0) f->errorDepth = 0;
  return rc;
}

void FMlogError(UIManager* document, int code, int errorFlag) {
  FormMgr* f = FMrecord(document);
  APInfo* app = AppGetInfo();
  if (!f || !app || code == kCancelled || code == 0) return;
  LogErrorStack(app, DWORD(code), errorFlag ? 1 : 0);
  f->errorState |= kFMErrHolding;
}

int FMerror(UIManager* document, UIObject*, int code, int errorFlag) {
  if (!FMrecord(document) || code == kCancelled) return 0;
  FMopenErrors(document);
  FMlogError(document, code, errorFlag);
  return FMcloseErrors(document);
}

int FMsubstituteError(int code, int specific) {
  return code == kFMInternal || (code >= 33902 && code <= 33926) ? specific : code;
}
