// The Text object as the editor of a field: the editing calls the forms engine's field editors
// make, given to the engine when the class registers.
#include "layoutrt/fieldedit.h"
#include "internal.h"
#include "textobj/textobj.h"

namespace {
using textobj::asText;
// The pointer is to the store inside the TEXTOBJ itself, so it lasts only as long as the object
// and is not freed on its own; null when asText gives no Text object.
RichTextStore* storeOf(UIObject* o) {
  TEXTOBJ* t = asText(o);
  return t ? &t->store : nullptr;
}
std::uint32_t* editWordOf(UIObject* o) {
  TEXTOBJ* t = asText(o);
  return t ? &t->editWord : nullptr;
}
// The hook carries the error as a plain int while txtKeyEdit wants a TxtEvent, so the value is
// copied in before the call and out after it. With a null error a local event starting at 0 is
// still passed, and what it ends with is dropped.
int keyEdit(RichTextStore* s, int c, int* error, const char* picture, void* context, DWORD options) {
  TxtEvent e{error ? *error : 0};
  const int rc = txtKeyEdit(s, c, &e, picture, context, options);
  if (error) *error = e.error;
  return rc;
}
int actionEdit(RichTextStore* s, int action, int* error, const char* picture, void* context, DWORD options,
               int editable) {
  TxtEvent e{error ? *error : 0};
  // Unlike keyEdit, a null error goes on as a null event here, so txtActionEdit can tell that
  // there is none.
  const int rc = txtActionEdit(s, action, error ? &e : nullptr, picture, context, options, editable);
  if (error) *error = e.error;
  return rc;
}
std::int32_t textLength(RichTextStore* s) { return s ? esTextSize(s) : 0; }
int loadFile(UIObject* o, BIOSTRUCT* s, int kind) { return txtLoadOEM(o, s, kind, nullptr, nullptr); }
// Each out pointer may be null. For an object that is not a Text object nothing is written, so the
// caller's values stay as they were.
void looks(UIObject* o, std::uint32_t* colour, std::uint32_t* patternColour, FormFrame* frame) {
  const TEXTOBJ* t = asText(o);
  if (!t) return;
  if (colour) *colour = t->colour;
  if (patternColour) *patternColour = t->patternColour;
  if (frame) *frame = t->frame;
}
}  // namespace

void txtRegisterFieldEditor() {
  // Static, so the address given to the engine stays good after this returns. The entries are
  // matched to the members of FMtextEditorHooks by position: a new hook takes the same place in
  // both.
  static const FMtextEditorHooks hooks{storeOf,
                                       txtActivate,
                                       txtSelect,
                                       keyEdit,
                                       actionEdit,
                                       txtReplace,
                                       txtReadyForFillIn,
                                       txtMemo2Text,
                                       txtSetCharLimit,
                                       txtMouseClick,
                                       txtMouseMove,
                                       txtSpellCheck,
                                       txtSearch,
                                       editWordOf,
                                       txtChgFocus,
                                       textLength,
                                       loadFile,
                                       IsSpellCheckerAvailable,
                                       looks,
                                       txtExportRtf,
                                       txtExportLines,
                                       txtRulerNotice};
  FMsetTextEditorHooks(&hooks);
}
