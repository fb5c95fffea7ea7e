// Pattern search in the texts of the rich-text engine: the script runtime registers these hooks
// with the engine when it starts (esSetPatternHooks), and the engine's find runs its pattern
// styles through them.
#pragma once
#include "kelrun/kelrunapi.h"
#include "richtext/richtext.h"

KELCPPAPI const RichTextPatternHooks* kelRichTextPatternHooks();
