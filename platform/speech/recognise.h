// What the engine's objects ask of the recogniser.
#pragma once

#include <string>
#include <vector>

namespace vrspeech::detail {

// A phrase to be heard: a run of slots, each a list of alternatives (words separated by
// spaces); a slot of one alternative is fixed text.
using Pattern = std::vector<std::vector<std::string>>;

bool RecogniserFound();
// The index of the pattern heard in the WAV file, with the alternative taken in each slot;
// -1 when none was heard, -2 when the recogniser or the file cannot be used. With `answerable`
// given, only the patterns it marks may be answered; the others are heard too, so that an
// utterance of one of them is not taken for the answerable phrase nearest to it.
int Recognise(const std::vector<Pattern>& patterns, const char* wavPath, std::vector<int>& choices,
              const std::vector<bool>* answerable = nullptr);

}  // namespace vrspeech::detail
