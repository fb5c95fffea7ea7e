// Pictures of validity checks: the input-mask language (# digit, ? letter, & letter to
// upper, ~ letter to lower, @ any, ! any to upper, ; literal next, * repetition, []
// optional, {} alternatives separated by ","), checked against stored values.
#pragma once
#include <string>

#include "zqe/zqe.h"

namespace zqe {

struct LangDriver;

// Results of a match: the text fits, does not fit, is a valid beginning, or is final but
// incomplete.
enum PictureResult : int { kPicFits = 0, kPicNoFit = -1, kPicBeginning = -2, kPicIncomplete = -5 };

// Whether the picture is well formed (letter and digit classes follow the driver; null
// is the ANSI order).
ZQETESTAPI bool PictureIsValid(const LangDriver* ld, const char* picture);
// Matches text against the picture; *out (may be null) receives the text as the picture
// makes it (literals filled in, case changed). complete says the text is final.
ZQETESTAPI int MatchPicture(const LangDriver* ld, const char* picture, const char* text, bool complete,
                            std::string* out);

}  // namespace zqe
