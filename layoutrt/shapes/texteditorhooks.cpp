// The Text object's editing interface as the Text library registered it (a copy: the library's
// table need not outlive the call).
#include "layoutrt/texteditorhooks.h"

namespace {
FMtextEditorHooks gTextHooks{};
bool gHaveTextHooks = false;
}  // namespace

void FMsetTextEditorHooks(const FMtextEditorHooks* hooks) {
  gHaveTextHooks = hooks != nullptr;
  gTextHooks = hooks ? *hooks : FMtextEditorHooks{};
}
const FMtextEditorHooks* FMtextEditorHooksOf() { return gHaveTextHooks ? &gTextHooks : nullptr; }
