// The editor engine's host interface: ek_init, the interface record, views, line requests, the
// public block of an instance and the call-back types a host supplies.
#pragma once

#include <cstddef>
#include <cstdint>

#define EKAPI __attribute__((visibility("default")))
#define EKTESTAPI __attribute__((visibility("default")))

extern "C" {

// The engine's own version word; a host version is accepted when its high 16 bits match.
constexpr uint32_t EK_VERSION = 0x02010400u;
constexpr uint8_t EK_KEYWORDS_NO_MEMORY = 1;
constexpr uint8_t EK_KEYWORDS_LONG_LINE = 2;
// Words a group that is not case-sensitive can hold at most; defineKeywords refuses longer ones.
constexpr uint16_t EK_KEYWORD_MAX = 64;

struct EkKeywordEntry;
struct EkState;
struct EkView;
struct EkLineRequest;
struct EkInterface;

// Host call-backs. Only the low byte of a character argument is meaningful; booleans come back in
// the low byte.
using EkAllocFn = void* (*)(uint32_t size);
using EkFreeFn = void (*)(void* block);
using EkMoveFn = void (*)(void* dst, const void* src, uint32_t count);
using EkCharFn = uint32_t (*)(uint32_t ch);
// Readers answer the number of bytes placed, 0 at the end, negative on failure.
using EkReaderFn = int16_t (*)(uintptr_t word, uint8_t* buffer, uint16_t size);
using EkWriterFn = int16_t (*)(uintptr_t word, const uint8_t* buffer, uint16_t count);
using EkKeywordReaderFn = int32_t (*)(void* state, uintptr_t word, uint8_t* buffer, uint32_t size);
using EkWatcherFn = void (*)(EkState* state, uint16_t bits, uintptr_t word);
using EkRangeFn = void (*)(void* node, uintptr_t word, void* array);
using EkClientUndoFn = void (*)(uintptr_t word, uint32_t mode);
using EkColourLineFn = void (*)(EkKeywordEntry* entry, uint8_t state, const uint8_t* text, uint16_t length,
                                uint8_t* attributes);
using EkLineStateFn = uint8_t (*)(uint8_t state, const uint8_t* text, uint16_t length);
using EkReleaseFn = void (*)(uint8_t id, EkKeywordEntry* entry);
using EkMatcherFn = uint8_t (*)(EkKeywordEntry* entry, const uint8_t* word, uint16_t length);
using EkEnumFn = uint32_t (*)(EkKeywordEntry* entry, uintptr_t word);

#pragma pack(push, 1)
struct EkPos {
  uint16_t column;
  uint32_t line;
};
static_assert(sizeof(EkPos) == 6);

struct EkRun {
  uint8_t kind;  // 0 plain text, 1 block, 2 match highlight
  uint8_t colour;
  uint16_t lastColumn;
};
static_assert(sizeof(EkRun) == 4);

// Word-table entry of a keyword group; the entry after the last holds the text block's address.
struct EkKeywordWord {
  int16_t link;
  uint16_t length;
  const uint8_t* word;
};

struct EkKeywordGroup {
  EkKeywordWord* words;
  uint16_t count;
  uint16_t shortest;
  uint16_t longest;
  uint8_t caseSensitive;
  uint8_t colour;
};

struct EkKeywordEntry {
  uint8_t id;
  uint8_t groupCount;
  EkKeywordGroup* groups;
  EkMatcherFn matcher;
  EkColourLineFn colourLine;
  EkLineStateFn lineState;
  EkReleaseFn release;
  EkInterface* iface;
};

struct EkKeywordNode {
  EkKeywordNode* next;
  EkKeywordEntry entry;
};

struct EkInterface {
  uint32_t version;
  uint8_t (*create)(EkInterface* iface, EkView* view, uint16_t blockSize);
  uint16_t (*execute)(EkView* view, uint8_t* stream);
  uint8_t (*destroy)(EkState* state);
  void (*beginPaint)(EkView* view, EkLineRequest* request, uint8_t paintMode);
  uint8_t (*getLine)(EkView* view, uint32_t line, EkLineRequest* request);
  EkKeywordEntry* (*defineKeywords)(EkInterface* iface, uint8_t id, uint8_t groupCount, EkKeywordGroup* groups,
                                    EkColourLineFn colourLine, EkLineStateFn lineState, EkReleaseFn release);
  uint8_t (*hasKeywords)(EkInterface* iface, uint8_t id);
  uint8_t (*newKeywordId)(EkInterface* iface);
  void (*enumKeywords)(EkInterface* iface, EkEnumFn callback, uintptr_t word);
  // Answers 0, or EK_KEYWORDS_NO_MEMORY (no groups), or EK_KEYWORDS_LONG_LINE (a line over 64
  // characters was left out, the rest was read).
  uint8_t (*loadKeywords)(EkInterface* iface, EkKeywordReaderFn reader, uintptr_t readerWord, uint16_t nameCount,
                          const char* const* names, const uint8_t* classes, uint8_t caseSensitive, uint16_t* groupCount,
                          EkKeywordGroup** groups);
  void (*freeKeywords)(EkInterface* iface, EkKeywordGroup* groups, uint16_t groupCount);
  EkAllocFn alloc;
  EkFreeFn free;
  EkMoveFn moveBytes;
  EkCharFn foldChar;
  EkCharFn upperChar;
  EkCharFn isLowerChar;
  EkCharFn isWordChar;
  EkCharFn isBlankChar;
  uint8_t singleByte;
  uint8_t nextKeywordId;
  EkKeywordEntry keywordSlots[4];
  EkKeywordNode* keywordList;
  uint8_t foldTable[256];
};

// One screen line's repaint entry: lines shifted since the last paint, first dirty column (0 clean).
struct EkRepaint {
  int16_t shift;
  uint16_t dirty;
};

struct EkView {
  EkView* next;
  EkView* prev;
  uint32_t reserved;
  EkState* state;
  uint16_t cursorColumn;
  uint32_t cursorLine;
  uint16_t leftColumn;
  uint32_t topLine;
  uint32_t height;
  uint16_t width;
  uint32_t reserved2;
  uint32_t paintTop;
  EkRepaint repaint[];  // height entries
};

struct EkLineRequest {
  uint8_t* text;
  uint16_t textSize;
  uint16_t runCount;
  EkRun* runs;
  uint16_t runCapacity;
  uint16_t shownLength;
  uint16_t length;
  uint16_t lineTag;
  uint32_t origin;
  const uint8_t* rawText;
  uint8_t keywordSet;
  uint8_t showBlock;
  EkPos blockStart;
  EkPos blockEnd;
  uint8_t paintMode;
};

struct EkWatcher {
  uint16_t mask;
  EkWatcherFn callback;
  uintptr_t word;
};

// The public block of an instance; the host keeps a pointer to it as the instance's handle.
struct EkState {
  uint32_t lineCount;
  uint16_t status;  // bit 0 modified, bit 1 changed since the host cleared it
  uint32_t options;
  uint8_t canUndoSeen;
  uint8_t canRedoSeen;
  uint16_t readOnlyCount;
  uint32_t reserved;
  EkWatcher watchers[3];
  const uint8_t* bracketTable;
  uint16_t bracketCount;
  uint16_t reserved2;
  uint16_t rightMargin;
  uint16_t reserved3;
  EkView* view;
  uint16_t* tabTable;
  uint8_t marking;
  uint8_t blockType;
  uint8_t macroGroup;
  uint8_t keywordSet;
  EkKeywordEntry* keywordEntry;
  uint32_t undoLimit;
  uint32_t undoCount;
  uint32_t bookmarks[10];
  EkPos columnCorner1;
  EkPos columnCorner2;
  EkPos columnAnchor;
  uint32_t colouredTo;
  uint8_t classFrozen;
  uint8_t commandClass;
  uint8_t matchShown;
  uint8_t matchFlag;
  EkPos matchStart;
  EkPos matchEnd;
  uint16_t notifyMask;
  uint8_t endMarker;
  uint8_t changedThisCall;
  uint8_t freePending;
  EkPos pendingFirst;
  EkPos pendingLast;
};

// Offset record of commands 45 and 46.
struct EkOffset {
  uint32_t offset;
  uint16_t index;
  uint32_t line;
  uint8_t inside;
};
static_assert(sizeof(EkOffset) == 11);
#pragma pack(pop)

static_assert(offsetof(EkView, state) == 20 && offsetof(EkView, cursorColumn) == 28 &&
              offsetof(EkView, paintTop) == 50 && sizeof(EkView) == 54);
// The layouts a host relies on, with its pointers and host words at their native size.
static_assert(offsetof(EkView, state) == 20 && offsetof(EkView, cursorColumn) == 28 &&
              offsetof(EkView, paintTop) == 50 && sizeof(EkView) == 54);
static_assert(offsetof(EkLineRequest, origin) == 28 && offsetof(EkLineRequest, paintMode) == 54);
static_assert(offsetof(EkState, options) == 6 && offsetof(EkState, watchers) == 18 &&
              offsetof(EkState, bracketTable) == 72 && offsetof(EkState, rightMargin) == 84 &&
              offsetof(EkState, view) == 88 && offsetof(EkState, undoLimit) == 116 &&
              offsetof(EkState, bookmarks) == 124 && offsetof(EkState, colouredTo) == 182 &&
              offsetof(EkState, notifyMask) == 202 && sizeof(EkState) == 219);
static_assert(offsetof(EkInterface, alloc) == 92 && offsetof(EkInterface, singleByte) == 156 &&
              offsetof(EkInterface, keywordSlots) == 158 && offsetof(EkInterface, foldTable) == 366 &&
              sizeof(EkInterface) == 622);

// Builds the interface record for a host of a supported version; null otherwise or when alloc fails.
EKAPI EkInterface* ek_init(uint32_t version, EkAllocFn alloc, EkFreeFn free, EkMoveFn moveBytes, EkCharFn foldChar,
                           EkCharFn upperChar, EkCharFn isLowerChar, EkCharFn isWordChar, EkCharFn isBlankChar,
                           uint8_t singleByte);
}
