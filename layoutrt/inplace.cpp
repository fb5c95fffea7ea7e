// In-place editing of field values: the editor (a Text object placed in the field or its edit
// region) opened, fed with keys, actions and the mouse, committed into the field and closed.
#include "layoutrt/fieldedit.h"

namespace layoutrt {
namespace {
FMtextEditorHooks gTextHooks{};
bool gHaveTextHooks = false;
}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

void FMsetTextEditorHooks(const FMtextEditorHooks* hooks) {
  gHaveTextHooks = hooks != nullptr;
  gTextHooks = hooks ? *hooks : FMtextEditorHooks{};
}
const FMtextEditorHooks* FMtextEditorHooksOf() { return gHaveTextHooks ? &gTextHooks : nullptr; }
