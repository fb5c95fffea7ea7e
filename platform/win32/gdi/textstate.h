// Text state that a device context and a logical font carry for the text code of the
// drawing layer. Kept apart so that the text code can grow it on its own.
#pragma once
#include <memory>

namespace vrgdi {

// Per context: alignment, extra spacing and the like (saved and restored with the context).
struct TextState {
  unsigned align = 0;  // TA_* flags
  int charExtra = 0;   // SetTextCharacterExtra
  int justifyExtra = 0;  // SetTextJustification: device pixels spread over the breaks
  int justifyBreaks = 0;
};

// Per logical font: what the text code derives from it once (the face it maps to, metrics).
struct FontRealization;
struct FontState {
  std::shared_ptr<FontRealization> realized;
  // The scale of the mapping the realization was sized for (viewport and window extents
  // across and up, the picture divisor): a context that maps the same way sizes it the same.
  int sized[5] = {};
};

}  // namespace vrgdi
