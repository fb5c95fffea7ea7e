// What the parts of the rich-text engine share: decoded runs, the line table as records, the
// module's default font and the hooks.
#pragma once
#include <string>
#include <vector>

#include "richtext/richtext.h"

namespace rt {

struct Run {
  int32_t start;
  uint32_t value;   // colour, font id, ruler handle, mark id
  uint32_t value2;  // mark value
};

int elementSize(int kind);
int32_t decode(const RichTextStore* s, int32_t stored);
// All runs of a list with absolute starts, in order.
std::vector<Run> runsOf(const RichTextStore* s, int kind);
// Rebuilds a list from absolute runs, its gap placed at the caret by the gap rule.
int setRuns(RichTextStore* s, int kind, const std::vector<Run>& runs);
// Index of the run in effect at a position (the last that starts at or before it).
int runIndexAt(const std::vector<Run>& runs, int32_t position);
// The run in effect at a position without copying the list: its start (INT_MIN when none, as
// for marks before the first), the next run's start (INT_MAX after the last) and its value.
void runAround(const RichTextStore* s, int kind, int32_t position, int32_t* start, int32_t* end, uint32_t* value,
               uint32_t* value2);
// Sorts out a computed list (later of equal starts wins, equal neighbours merge) and makes it
// the store's, moving the catalogue references from the old runs to the new.
int replaceRuns(RichTextStore* s, int kind, std::vector<Run> runs);
// Runs of text of length m inserted at p, merged with the list as it was before.
int mergeInsertedRuns(RichTextStore* s, int kind, const std::vector<Run>& before, std::vector<Run> inserted, int32_t p,
                      int32_t m);
// Takes and gives back the catalogue reference of a run value.
void refRun(int kind, uint32_t value);
void unrefRun(int kind, uint32_t value);

// The line table as records.
std::vector<LineRecord> lines(const RichTextStore* s);
int setLines(RichTextStore* s, const std::vector<LineRecord>& table);
int device(RichTextStore* s);
int32_t sumHeights(const RichTextStore* s);
FontId defaultFont();
int16_t defaultLineHeight();

void changeNotice(RichTextStore* s, int32_t position, int32_t deleted, int32_t inserted, int32_t wordStart);
void caretMoved(RichTextStore* s, int32_t position);
char charAt(const RichTextStore* s, int32_t position);
// Inserts characters at the caret, bringing line ends into the stored form (kind 2 and 3 are
// the plain-text layouts' soft line rules). Returns 0, or 37119 when a byte 0 or 26 ended the
// text (what came before it is inserted).
int insertConverted(RichTextStore* s, const char* text, int32_t count, int kind, int32_t* inserted);
int32_t wordStartDistance(const RichTextStore* s, int32_t position);
bool breakHit();

int ruStartup();
void ruShutdown();
int ruMerge(uint32_t* oldHandle, uint32_t newHandle, bool apply);
// Whether both halves of a handle name entries in use.
bool ruValid(uint32_t handle);

struct TokenWord {
  const char* keyword;
  int cls;
};
extern const TokenWord kRtfWords[71];
int rtfWordIndex(const char* keyword, int length);

}  // namespace rt
