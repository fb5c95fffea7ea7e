// A Field on composed report pages: its place-on-a-page operation, its page-continuation
// records, and the builders of its static copies.
#pragma once
#include <cstdint>
#include <string>

#include "layoutrt/field.h"

namespace layoutrt {
// The continuation of a field that breaks over pages: the static copy that continues (owned by
// the record), the class that made it, and the copy's own continuation.
struct FFcontinuation {
  UIObject* copy;
  UIClassInfo* cls;
  void* data;
};
// Places the field's value as static copies at (x, y) in the target with the room left on the
// page: 0 (the placed object, and a continuation when it goes on), 34128 or 34129 left out,
// 34049 too large, 33025.
LRTTESTAPI int FFcomposeOnPage(UIObject* field, void* continuation, std::int32_t room, std::int32_t x,
                               std::int32_t y, UIObject* target, UIObject** placed, void** outContinuation);
// The FastText a field's value was placed as on an earlier page, given the value the field reads
// now and placed at (x, y) in the target, as composing the field there would place it: 0, else
// nonzero when the field is to be composed anew (the copy's text may be lost then), or 33025.
LRTTESTAPI int FFrefillOnPage(UIObject* field, UIObject* copy, std::int32_t room, std::int32_t x, std::int32_t y,
                              UIObject* target);
// The text the FastText `copy` of a field, standing in the target, would take from the value the
// field reads now when refilled (FFrefillOnPage), appended to `text`: 0 when that is one line of
// text its copy shows as it shows its present one, in the same font and colour, else nonzero
// with nothing appended (the copy is then to be refilled or composed anew).
LRTTESTAPI int FFlineTextOnPage(UIObject* field, UIObject* copy, UIObject* target, std::string* text);
// What the lines read into a model row's FastTexts (FFlineTextOnPage of each in turn) went
// through on the page being composed, kept to read the next lines' texts straight from the
// record their fields' table stands on.
class FFlineReads {
 public:
  FFlineReads();
  ~FFlineReads();
  FFlineReads(const FFlineReads&) = delete;
  FFlineReads& operator=(const FFlineReads&) = delete;
  struct Cells;

 private:
  friend int FFlineTextsAgain(FFlineReads& reads, UIObject* model, std::string* texts, std::uint32_t* starts,
                              std::size_t count);
  Cells* cells_;
};
// The texts FFlineTextOnPage would give each FastText of the model row in turn (each appended
// to `texts` and ended by a zero, its start in `starts`, which holds `count`): 0 when each is
// so, read straight from the record under the checks the model's last line went through once for
// the line; else nonzero with nothing appended (the line is then read the general way, and
// what it goes through kept for the next).
LRTTESTAPI int FFlineTextsAgain(FFlineReads& reads, UIObject* model, std::string* texts, std::uint32_t* starts,
                                std::size_t count);
// The lines FFlineTextsAgain has read so far.
LRTTESTAPI std::uint64_t FFlinesReadAgain();
LRTTESTAPI void FFfreeContinuation(UIObject* field, void* record);
LRTTESTAPI void* FFcopyContinuation(UIObject* field, void* record);
// A Box in the field's looks holding the copy of its label (a FastText for a simple label).
LRTTESTAPI UIObject* FFmakeStaticFrame(UIManager* document, FormField* field, UIObject** labelCopy,
                                       std::int32_t width, std::int32_t height, int insert);
// A FastText of the field's value (or of the memo text given), in the field's looks.
LRTTESTAPI int FFmakeStaticText(FormField* field, UIObject* editRegion, UIObject* box, ValueProp* value,
                                UIObject** copy, const char* memoText);
// Names a copy after its field: the field's name and the copy's number.
LRTTESTAPI void FFnameCopy(UIObject* copy, UIObject* field, int onlyIfNamed);
void FFsetupComposeOps(UIClassInfo* c);
}  // namespace layoutrt
