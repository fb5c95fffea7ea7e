// The rich-text engine: a store of characters with colour, mark, font and ruler runs, rulers
// in process-wide catalogues, line layout with tabs and objects, line images and the caret,
// load and save in the plain, native and RTF layouts, and the HTML, RTF and XML exports.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/fonts.h"
#include "richtext/gapseq.h"
#include "richtext/rtapi.h"

// Error codes.
#define ESERR_NOMEM 33025
#define ESERR_INTERNAL 33026
#define ESERR_BADBLOCK 33043
#define ESERR_BADHEADER 33050
#define ESERR_NOSUCHGROUP 0x9000   // "No such group in search string."
#define ESERR_CHARLIMIT 0x9001     // "Character limit in field exeeded."
#define ESERR_NOTRTF 0x9002        // "This is not an RTF file."
#define ESERR_ONLYANSI 0x9003      // "Only ANSI RTF files are supported."
#define ESERR_OBJECTINTEXT 0x9004  // "Cannot delete object in text."
#define ESERR_TEMPLATEGROUP 36864
#define ESERR_LIMIT 36865
#define ESERR_RTFHEADER 36866
#define ESERR_BREAK 37115
#define ESERR_NOIMAGE 37116
#define ESERR_NEEDSLAYOUT 37117
#define ESERR_ENDCHAR 37119
#define ESERR_OBJECT 39064

// State bits.
#define ES_SELECTING 0x01
#define ES_LAYOUTPENDING 0x04
#define ES_CARETMOVED 0x08
#define ES_SELSTART 0x10
#define ES_ATTRCHANGED 0x20
#define ES_RULERCHANGED 0x40
#define ES_GOALSTALE 0x80
// Mode bits.
#define ES_MODE_SIZING 0x03
#define ES_MODE_KEEPLINES 0x04
#define ES_MODE_FIELDSQUEEZE 0x08
#define ES_MODE_LINESQUEEZE 0x10
#define ES_MODE_OVERTYPE 0x20
#define ES_MODE_WRAP 0x80

// Run-list kinds.
#define RL_COLOUR 0
#define RL_MARK 1
#define RL_FONT 2
#define RL_RULER 3

// Load and save codes.
#define ES_KIND_MASK 0x0FFF
#define ES_SELECTION_ONLY 0x8000
#define ES_TERMINATE 0x4000

// Paragraph record (22 bytes, lengths in twips).
#pragma pack(push, 1)
struct ParagraphRecord {
  int32_t firstLine;  // absolute, measured like the left indent
  int32_t leftIndent;
  int32_t rightIndent;
  int32_t further;
  int32_t tabInterval;  // none below 1
  uint8_t alignment;    // 0 left, 1 centre, 2 right, 3 justified; 16 mixed
  uint8_t spacing;      // extra half lines 0-7; 8 mixed
};
struct TabStop {
  uint8_t kind;  // low 5 bits 4 left, 5 right, 6 centre, 7 decimal, 8 removal; high 3 bits leader
  uint8_t decimal;
  int32_t position;
};
#pragma pack(pop)
static_assert(sizeof(ParagraphRecord) == 22 && sizeof(TabStop) == 6, "ruler record layout");

struct TabSet {
  uint16_t count;
  TabStop stops[1];  // count entries, sorted by position
};
struct RulerRecord {
  ParagraphRecord para;
  TabSet* tabs;  // shared with the catalogue when read with ruGetRuler
};
#define RU_MIXED_VALUE 1
#define RU_MIXED_ALIGN 16
#define RU_MIXED_SPACING 8
#define TAB_LEFT 4
#define TAB_RIGHT 5
#define TAB_CENTRE 6
#define TAB_DECIMAL 7
#define TAB_REMOVE 8

// Line record (element of the line table).
#pragma pack(push, 1)
struct LineRecord {
  uint16_t flags;  // 0-2 spacing steps, 0x08 check, 0x20 object line, 0x40 CR LF, 0x80 needs layout
  uint16_t count;
  int16_t height;
};
#pragma pack(pop)
#define LR_CHECK 0x08
#define LR_OBJECT 0x20
#define LR_CRLF 0x40
#define LR_DIRTY 0x80

// Line image items.
struct LineItem {
  int32_t kind;  // 0 font, 1 tab, 2 object, 3 colour
  int32_t offset;
  int32_t width;
  int32_t value;  // font id, tab leader, mark id, colour
  int32_t x;      // tab: where the text after it starts
  int16_t ascent, descent;
};
struct LineImage {
  int32_t origin, top, widthLimit, height, ascent, left, right, leftover;
  int16_t spaces, alignment;
  int32_t textCapacity, textLength;
  int32_t lastTab;
  char* text;
  int32_t itemCapacity, itemCount;
  LineItem* items;
  int32_t start;  // position of the line's first character
  int32_t count;  // the line record's count
  uint16_t flags;
};

struct RichTextStore;
struct RichTextCallbacks {
  void (*change)(RichTextStore*, int32_t position, int32_t deleted, int32_t inserted, int32_t wordStart);
  int (*markDeleting)(RichTextStore*, int id, int testOnly);
  void (*markInSelection)(RichTextStore*, int id);
  int (*device)(RichTextStore*);
  int (*linesLaidOut)(RichTextStore*, int32_t top, int32_t oldBottom, int32_t newBottom, int mode);
  void (*caretGeometry)(RichTextStore*, const LineImage*, int32_t offset, int32_t* x, int32_t* y, int32_t* height);
  int32_t (*hitTest)(RichTextStore*, const LineImage*, int32_t x);
  int (*measureObject)(RichTextStore*, int id, int flags, int32_t* out);  // out: width, height, off1, off2
};

struct RichTextStore {
  RichTextCallbacks* callbacks;
  GapSequence text;
  GapSequence runs[4];  // colour, marks, font, ruler
  int32_t anchor;
  int32_t savedCaret;
  int32_t savedAnchor;
  uint8_t savedState;
  uint8_t state;
  uint8_t mode;
  int32_t charLimit;  // characters at most, 0 none
  int32_t layoutWidth;
  int32_t wrapWidth;
  GapSequence lineTable;
  int32_t textHeight;
  LineImage** images;
  int32_t imageCount, imageCapacity;
  int32_t nextImage;
  int32_t caretX;
  int32_t goalX;
  void* owner;
  RichTextCallbacks table;  // the store's own filled table
  // The line table's walker: a known line (its index, first character and top), the first
  // line that may need layout and how many records need it.
  int32_t cursorIndex, cursorStart, cursorTop;
  int32_t dirtyFrom, dirtyCount;
  int32_t stopObject;  // the mark whose object a pass could not measure (39064), -1 when none
};

// Module.
RTAPI int esStartup(void);
RTAPI void esShutdown(void);
RTAPI FontId esDefaultFontRef(void);

// Store.
RTAPI int esInitStore(RichTextStore* store, const RichTextCallbacks* callbacks);
RTAPI void esFreeStore(RichTextStore* store);
RTAPI void esSetCallbacks(RichTextStore* store, const RichTextCallbacks* callbacks);
RTAPI int esCopyText(const RichTextStore* source, RichTextStore* destination);
// A copy with its laid-out lines.
RTAPI int esCopyStore(const RichTextStore* source, RichTextStore* destination);
RTAPI int32_t esTextSize(const RichTextStore* store);
RTAPI int32_t esCaretPos(const RichTextStore* store);
RTAPI int32_t esAnchorPos(const RichTextStore* store);
RTAPI int32_t esEncodePos(const RichTextStore* store, int32_t position);
RTAPI int32_t esDecodePos(const RichTextStore* store, int32_t stored);
RTAPI int esTypeChar(RichTextStore* store, int selecting, int character);
RTAPI int esDeleteChar(RichTextStore* store, int selecting, int forward);
RTAPI int esInsertStore(RichTextStore* store, RichTextStore* other);
RTAPI int esInsertPlain(RichTextStore* store, RichTextStore* other);
RTAPI int esSetMark(RichTextStore* store, int id, int flags, int32_t* value);
RTAPI int esDeleteSelection(RichTextStore* store);
RTAPI int esSelect(RichTextStore* store, int code);
RTAPI void esSetSelecting(RichTextStore* store, int on);
RTAPI int esHasLineBreak(const RichTextStore* store);
RTAPI int32_t esMarkPosition(const RichTextStore* store, int id);
RTAPI void esSetMarkValue(RichTextStore* store, int id, uint32_t value);
// Each mark's id becomes table[old id] (the table holds one entry per mark).
RTAPI void esRenumberMarks(RichTextStore* store, const int32_t* table, int32_t entries);
// After a composed field value: a doubled space or an empty line is taken out.
RTAPI int esSqueeze(RichTextStore* store, int keep);
RTAPI int esExtractText(RichTextStore* store, char* buffer, int32_t* length);
RTAPI int esGetColor(RichTextStore* store, COLORREF* colour);
RTAPI int esGetFont(RichTextStore* store, FontId* font, int merge);
RTAPI int esGetRuler(RichTextStore* store, uint32_t* handle, int merge);
RTAPI int esIsSimpleText(RichTextStore* store);
// Text copy of a range (CR LF as stored).
RTAPI int32_t esGetText(const RichTextStore* store, int32_t position, char* buffer, int32_t count);

// The characters as one stretch: a pointer into the sequence, or (answer 1) a copy the caller
// frees with fastfree; none for an empty text.
RTAPI int esTextPointer(const GapSequence* text, const char** pointer, int32_t* size);
// A reader of a range of characters for the pattern executor: -1 when nothing is left.
struct TextReadContext {
  const GapSequence* text;
  int32_t start, end;
  int options;
};
RTAPI int txGetBuffer(const TextReadContext* context, int32_t position, char* buffer, int32_t size, int32_t* count);
// A character iterator over a sequence, forwards or backwards (backwards it starts at the
// character before its position).
struct TextIterator {
  const GapSequence* text;
  int32_t position;
  int forward;
};
RTAPI void tiStart(TextIterator* it, const GapSequence* text, int forward, int32_t position);
// Skips characters that are not alphanumeric (skipOthers 1) or that are; the signed count.
RTAPI int32_t tiScanWord(TextIterator* it, int skipOthers);

// Caret, selection, units.
RTAPI void esMoveCaretBy(RichTextStore* store, int extend, int32_t count);
RTAPI void esMoveCaretTo(RichTextStore* store, int extend, int32_t position);
RTAPI void esMoveCaretUnit(RichTextStore* store, int extend, int unit);
RTAPI void esSetAnchorRel(RichTextStore* store, int32_t count);
RTAPI void esSetAnchorAbs(RichTextStore* store, int32_t position);
RTAPI int esHasSelection(const RichTextStore* store);
RTAPI int32_t esSelectionLength(const RichTextStore* store);
RTAPI void esSaveSelection(RichTextStore* store);
RTAPI void esRestoreSelection(RichTextStore* store);
RTAPI int32_t esUnitDistance(const RichTextStore* store, int32_t position, int unit);
RTAPI int esInsertText(RichTextStore* store, const char* characters, int32_t count, int raw);
RTAPI int esSetColour(RichTextStore* store, COLORREF colour);
RTAPI int esSetFont(RichTextStore* store, FontId font, int merge);
RTAPI int esSetRuler(RichTextStore* store, uint32_t handle, int merge);

// Search. Options: 0x4 backward, 0x8 ignore case, 0x20 continue, 0x40 whole range,
// 0x80 saved range; 0x1 and 0x2 pattern styles.
struct MatchRecord {
  int32_t found;
  int32_t groups;
  int32_t pairs[20];  // start and end of the match, then of each group
};
RTAPI int esFind(RichTextStore* store, const char* search, void* compiled, int options, MatchRecord* match);
RTAPI int esReplaceMatch(RichTextStore* store, const char* templ, const MatchRecord* match);
struct TemplatePart {
  int32_t literal;   // characters of literal text before the escape
  int32_t group;     // group entry referred to (1-based), 0 when none
  int32_t consumed;  // template characters consumed; 0 at the end
};
RTAPI void esParseReplaceTemplate(const char* templ, TemplatePart* part);
// Pattern search is the script runtime's: it registers these when it starts.
struct RichTextPatternHooks {
  int (*search)(const RichTextStore* store, const char* pattern, void* compiled, int32_t start, int32_t end,
                int options, MatchRecord* match);
};
RTAPI void esSetPatternHooks(const RichTextPatternHooks* hooks);
// The user break of the script runtime (asked during RTF loads).
struct RichTextBreakHooks {
  int (*isBreakHit)(void);
  void (*clearBreakHit)(void);
};
RTAPI void esSetBreakHooks(const RichTextBreakHooks* hooks);

// Chunks: stretches of text up to the next run change, tab or paragraph end.
struct ChunkIterator {
  int32_t position, end;
  int32_t maxCount;
  int changes;  // 0x01 colour, 0x02 mark, 0x04 font, 0x08 ruler, 0x10 tab, 0x20 paragraph end, 0x80 end
  char buffer[512];
  struct Boundary {
    int32_t position;
    int bits;
  };
  std::vector<Boundary> boundaries;  // run starts of the range, in order
  size_t next;
};
RTAPI void esChunkStart(RichTextStore* store, ChunkIterator* it, int32_t position, int32_t end, int32_t maxCount);
RTAPI int32_t esNextChunk(RichTextStore* store, ChunkIterator* it);
RTAPI COLORREF esColourAt(const RichTextStore* store, int32_t position);
RTAPI FontId esFontAt(const RichTextStore* store, int32_t position);
RTAPI uint32_t esRulerAt(const RichTextStore* store, int32_t position);
RTAPI int esRunCount(const RichTextStore* store, int kind);

// Rulers.
RTAPI int ruGetRuler(uint32_t handle, RulerRecord* ruler);
RTAPI int ruInsert(const RulerRecord* ruler, uint32_t* handle);
RTAPI int ruDefaultRuler(uint32_t* handle);
RTAPI int ruReUse(uint32_t handle);
RTAPI void ruRelease(uint32_t handle);
RTAPI void ruRemove(uint32_t handle);
RTAPI int ruApply(uint32_t* handle, uint32_t apply);
RTAPI int ruCommon(uint32_t* handle, uint32_t next);
RTAPI int ruPreSave(void);
RTAPI DWORD ruQuerySize(void);
RTAPI int ruSave(BIOSTRUCT* stream);
RTAPI int ruSaveDone(void);
RTAPI int ruLoad(BIOSTRUCT* stream, int version);
RTAPI int ruLoadDone(void);
RTAPI int ruSaveID(uint32_t* handle);
RTAPI int ruMapLoaded(uint32_t* handle);
RTAPI TabSet* ruNewTabSet(int count);
RTAPI void ruFreeTabSet(TabSet* tabs);
RTAPI int ruParagraphCount(void);

// Layout.
RTAPI int esLayoutFromCaret(RichTextStore* store, int* done);
RTAPI int esLayoutAll(RichTextStore* store);
RTAPI void esInvalidateLayout(RichTextStore* store);
RTAPI void esSetWrapWidth(RichTextStore* store, int32_t width);
RTAPI void esGetExtent(RichTextStore* store, int widest, int32_t* width, int32_t* height);
RTAPI int32_t esLineCount(const RichTextStore* store);
RTAPI LineRecord esLineRecord(const RichTextStore* store, int32_t index);
RTAPI int32_t esLineStart(const RichTextStore* store, int32_t index);
RTAPI int32_t esLineTop(const RichTextStore* store, int32_t index);
RTAPI int32_t esLineIndexAt(const RichTextStore* store, int32_t position);
// Line images: every line whose top lies in [top, bottom); the images belong to the caller.
RTAPI int esBeginLineImages(RichTextStore* store, int32_t top, int32_t bottom);
RTAPI int esNextLineImage(RichTextStore* store, LineImage** image);
RTAPI void esEndLineImages(RichTextStore* store);
RTAPI int esLineImageAt(RichTextStore* store, int32_t position, LineImage** image);
RTAPI void esFreeLineImage(LineImage* image);
// Measured x of an offset in an image and the offset nearest to an x (the owner's callbacks
// may use them).
RTAPI int32_t esImageX(RichTextStore* store, const LineImage* image, int32_t offset);
RTAPI int32_t esImageHit(RichTextStore* store, const LineImage* image, int32_t x);
RTAPI int esCaretGeometry(RichTextStore* store, int32_t position, int32_t* x, int32_t* y, int32_t* height);
RTAPI int esMoveCaretLine(RichTextStore* store, int extend, int code);
RTAPI int esCaretToPoint(RichTextStore* store, int extend, int snap, int32_t x, int32_t y);
RTAPI int esLineNumber(RichTextStore* store, int32_t position, int32_t* line, int32_t* column);
struct FitRecord {
  int32_t top;
  int32_t objectHeight;
  int32_t height;      // in: available; out: used
  int32_t nextHeight;  // out
  int32_t position;    // in: first character; out: first not taken
  int16_t stopObject;
  int32_t lineIndex;
  int32_t atEnd;
  int32_t mustTake;
  int32_t descent;
};
RTAPI int esLayoutToPoint(RichTextStore* store, FitRecord* fit);
// One-line plain texts measured whole (33026 when the text does not qualify).
RTAPI int esLayoutPlainLine(RichTextStore* store);
// Lays out the lines needed around a position (-1 the caret) or, for codes -2 and below, above
// the bottom or below the top of a range, before painting or scrolling.
RTAPI int esScrollRange(RichTextStore* store, int32_t positionOrCode, int32_t top, int32_t bottom);
RTAPI int esGotoLine(RichTextStore* store, int32_t number, int32_t column);
RTAPI int32_t esNearestLineStart(RichTextStore* store, int32_t y);
RTAPI int32_t esLineTopByIndex(RichTextStore* store, int32_t number);
RTAPI void esSetAnchorClamped(RichTextStore* store, int32_t position);
RTAPI void esMoveCaretClamped(RichTextStore* store, int extend, int32_t position);
RTAPI int esCaretPoint(RichTextStore* store, int32_t* x, int32_t* y, int32_t* height);
RTAPI int esAnchorPoint(RichTextStore* store, int32_t* x, int32_t* y, int32_t* height);
RTAPI int esMarkX(RichTextStore* store, int id, int32_t* x);

// Load and save.
// The driver is a table's language driver (0 none): characters are converted into its set on
// save and out of it on load, except in RTF; lost is set when characters could not be.
RTAPI int esSave(RichTextStore* store, BIOSTRUCT* stream, int code, DWORD driver, int* lost);
RTAPI int esLoad(RichTextStore* store, BIOSTRUCT* stream, int code, int32_t count, DWORD driver, int* lost);
RTAPI int32_t esSavedSize(RichTextStore* store, int code);
// The block table of a save: kind and size of each block; the number of blocks (up to 7).
struct SaveBlock {
  uint16_t kind;
  int32_t size;
};
RTAPI int esSaveBlockSizes(RichTextStore* store, SaveBlock* table, int code);
RTAPI int rtfRead(RichTextStore* store, BIOSTRUCT* stream, int32_t count);
RTAPI int rtfWrite(RichTextStore* store, BIOSTRUCT* stream, int32_t start, int32_t count, int32_t* bytes);

// Exports. The owner's properties that the exports read.
struct ExportProps {
  int alignment;    // the Alignment property's low byte
  int lineSpacing;  // the LineSpacing property, -1 when it cannot be read
  COLORREF backColour;
  int32_t boxWidth;   // inner box in twips
  int32_t boxHeight;  // inner box in twips
  int wordWrap;
  // The part of the laid-out text exported: the lines whose tops stand from `firstTop` to
  // before `lowerLimit` (a composed copy's shown part); all lines by default.
  int32_t firstTop = 0;
  int32_t lowerLimit = 0x7FFFFFFF;
  // The text stands laid out as it is shown (a composed copy): its lines are not wrapped again
  // over the box.
  int keepLayout = 0;
};
// HTML of the text: chunks with "<BR>" at line ends; text and attribute values escaped.
RTAPI int32_t esExportHtml(RichTextStore* store, char* buffer, int32_t size, const char* head, const char* tail);
// RTF lines of the laid-out text, with the document's colour and font tables given by the caller
// through two lookups.
struct RtfDocTables {
  int (*fontIndex)(void* user, FontId font);
  int (*colourIndex)(void* user, COLORREF colour);
  void* user;
};
RTAPI int esExportRtf(RichTextStore* store, BIOSTRUCT* stream, const RtfDocTables* doc, const ExportProps* props,
                      int flags);
RTAPI int esExportXml(RichTextStore* store, HANDLE file, const ExportProps* props, int x, int y);
// The lines of the text as laid out over the box, each given to `line` (its characters, not
// ended); nothing when the box has no height. 0, or the first nonzero answer of `line`.
RTAPI int esExportLines(RichTextStore* store, const ExportProps* props,
                        int (*line)(void* user, const char* text, int32_t length), void* user);
