// The caret helpers: one process-wide hide count in the application record, so that code
// hiding the caret and code making a new one agree on whether it is meant to show.
#include "coresvc/appinfo.h"
#include "coresvc/drawprim.h"
#include "coresvc/errstack.h"

namespace {

LONG* HideCount(HWND window) {
  APInfo* app = HWNDtoAPInfo(window);
  return app ? &app->caretHideCount : nullptr;
}

}  // namespace

SRVAPI BOOL UIhideCaret(HWND window) {
  if (LONG* count = HideCount(window)) ++*count;
  return HideCaret(window);
}

SRVAPI BOOL UIshowCaret(HWND window) {
  if (LONG* count = HideCount(window)) --*count;
  return ShowCaret(window);
}

SRVAPI void UIchangeCaretUse(HWND window, int hide) {
  if (LONG* count = HideCount(window)) *count += hide ? 1 : -1;
}

// A new caret starts hidden once; it is brought to the count's level: shown when the count
// is 0, hidden as often as the count says otherwise.
SRVAPI void UIcreateCaret(HWND window, int width, int height) {
  CreateCaret(window, nullptr, width, height);
  LONG* count = HideCount(window);
  LONG n = (count ? *count : 0) - 1;
  for (LONG i = 0; i < n; ++i) HideCaret(window);
  for (LONG i = 0; i < -n; ++i) ShowCaret(window);
}

SRVAPI BOOL UIdestroyCaret(void) { return DestroyCaret(); }
