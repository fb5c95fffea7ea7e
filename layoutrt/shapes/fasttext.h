// The FastText: a light text object of composed report pages (one 8-bit text in one font and
// colour, with a fill, a pattern and a frame), its layout routine, its measuring and fitting,
// its cutting across pages, the memo text it reads on first use and its published forms.
#pragma once
#include <cstdint>
#include <string>

#include "coresvc/biostream.h"
#include "internal.h"
#include "layoutrt/rtfdoc.h"
#include "layoutrt/shapes.h"
#include "objsvc/props.h"

namespace layoutrt {
constexpr std::uint32_t kFMTypeFastText = 46;

// State flags of a FastText.
constexpr std::uint32_t kFTFromText = 0x01,     // text and looks taken from a Text object
    kFTMemo = 0x04,                             // the text is a memo field's, read when first needed
    kFTSegment = 0x08,                          // shows its text from start to end offset
    kFTWordWrap = 0x10,                         // the Word Wrap property's bit
    kFTBlobOpen = 0x20,                         // a memo BLOB is open
    kFTMemoRead = 0x40;                         // the memo text has been read
constexpr std::uint32_t kFTBlobValueType = 21;  // a value record holding an FTblobHandle

#pragma pack(push, 1)
struct FTblobHandle {
  std::uint32_t cursor;
  std::uint16_t field;
  std::uint8_t* record;
  std::uint32_t size;
};
#pragma pack(pop)

// The continuation of a FastText cut across pages: the composer's three words, then the
// segment placed last.
struct FTcontinuation {
  std::uint32_t composer[3];
  std::int32_t start, end;
};

struct FormFastText : FormObj {
  char* text;  // owned, may be null
  std::uint32_t fill;
  FormFrame frame;
  FormPattern pattern;
  std::uint32_t font;  // 0 means font 1
  std::uint32_t fontColour;
  std::uint8_t alignment;  // 0 left, 1 centre, 2 right, 3 justified
  std::uint32_t state;
  ValueProp value;  // the memo's value until its text is read
  std::int32_t start, end;
  std::int32_t lineHeight, lineCount;  // of printer-exact layout
  UIObject* source;                    // the Field it stands for, not owned
};

// Operation slots of placed objects on composed pages and in published documents (the Text
// object fills the first three as well).
constexpr int kFOSlotCompose = 53, kFOSlotFreeContinuation = 55, kFOSlotCopyContinuation = 56,
              kFOSlotExportDispatch = 62, kFOSlotExportRtf = 64, kFOSlotExportXml = 65,
              kFOSlotExportIndented = 66;
typedef int (*FOcomposeOp)(UIObject* o, void* continuation, std::int32_t room, std::int32_t x, std::int32_t y,
                           UIObject* target, UIObject** copy, void** outContinuation);
typedef void (*FOfreeContinuationOp)(UIObject* o, void* continuation);
typedef void* (*FOcopyContinuationOp)(UIObject* o, void* continuation);
typedef int (*FOexportDispatchOp)(UIObject* o, std::uint32_t kinds, void* node, void* buffer);
typedef int (*FOexportRtfOp)(UIObject* o, BIOSTRUCT* stream, RtfDoc* doc, std::uint32_t flags);
typedef int (*FOexportXmlOp)(UIObject* o, HANDLE file);
typedef int (*FOexportIndentedOp)(UIObject* o, std::string* buffer, std::uint32_t flags);

void setupFastText(UIClassInfo* c);
inline FormFastText* FTobject(UIObject* o) {
  return o && o->cls && o->cls->key == kFMTypeFastText ? static_cast<FormFastText*>(o) : nullptr;
}
// A new FastText of the document (none without memory).
LRTTESTAPI FormFastText* FTcreate(UIManager* document);
// Stores a private copy of the text: 0 or 33025. The caller frees an earlier text first.
LRTTESTAPI int FastTextSetText(UIObject* o, const char* text);
// The FastText's own text replaced by a copy of the text, in the block it holds when that is large
// enough (else in a new one, the old given back): 0 or 33025.
int FTreplaceText(FormFastText* t, const char* text);

// Layout modes.
constexpr std::uint32_t kFTLayCentre = 0x01, kFTLayRight = 0x02, kFTLayWrap = 0x10, kFTLayOneLine = 0x20,
                        kFTLayMeasure = 0x400, kFTLayPlain = 0x800, kFTLayStopAtHeight = 0x4000,
                        kFTLayJustify = 0x2000;
// Lays out (and unless measuring, draws) the text in the pixel rectangle on the context: lines
// broken at blanks and punctuation, numbers kept whole. Length -1: to the terminating zero.
// The laid-out height; the offset of the last break and the number of lines through the outs.
LRTTESTAPI std::int32_t FTdrawText(HDC dc, const char* text, int length, RECT* rect, std::uint32_t mode, int* endOffset,
                        int fixedLineHeight, int* lineCount);
// While one lives (a page being composed), the single lines of text measured on the screen
// share one context of the screen, the texts of a report laid out for the printer the printer's
// context, and each a font opened once for each font of theirs; both go when the last ends.
class LRTTESTAPI FTmeasuringPage {
 public:
  FTmeasuringPage();
  ~FTmeasuringPage();
  FTmeasuringPage(const FTmeasuringPage&) = delete;
  FTmeasuringPage& operator=(const FTmeasuringPage&) = delete;
};
// The number of the page being composed (a new one each time the outermost FTmeasuringPage
// starts), 0 while none is.
std::uint64_t FTmeasuringPageNumber();
// The whole text measured inside the inner box's width and the height limit (twips): its size
// and the line height. A document laid out for the printer measures with the printer's metrics
// unless it is being printed (its own context then is the printer's).
LRTTESTAPI std::int32_t FTmeasure(FormFastText* t, std::int32_t heightLimit, SIZE* size);
// The characters from start to end measured; with start == end and an end asked for, how many
// characters from start fit the size's height (through *endOffset).
LRTTESTAPI std::int32_t FTmeasurePiece(FormFastText* t, std::int32_t start, std::int32_t end, SIZE* size, int* endOffset);
// The frame's insets of the inner box; whether the field it stands for wraps words (without
// one, its own Word Wrap property).
LRTTESTAPI std::int32_t FTinsetWidth(FormFastText* t);
LRTTESTAPI std::int32_t FTinsetHeight(FormFastText* t);
LRTTESTAPI bool FTsourceWraps(FormFastText* t);
// Fits the object to its text along the axes it fits (Fit Width, Fit Height).
LRTTESTAPI void FTfitToText(FormFastText* t, std::int32_t heightLimit);

// Adapters from a Text object (a simple label) to the FastText.
LRTTESTAPI int FTisSimpleText(UIObject* text);
LRTTESTAPI int FTtextWordWrap(UIObject* text);
LRTTESTAPI int FTtakeTextString(FormFastText* t, UIObject* text);
LRTTESTAPI int FTtakeTextFont(FormFastText* t, UIObject* text);
LRTTESTAPI int FTtakeTextAlignment(FormFastText* t, UIObject* text);
LRTTESTAPI int FTtakeTextFrame(FormFastText* t, UIObject* text);
LRTTESTAPI int FTtakeTextColor(FormFastText* t, UIObject* text);

// The memo steps over the engine's BLOB calls.
LRTTESTAPI int FTopenMemoBlob(UIObject* field, ValueProp* value);
LRTTESTAPI int FTfetchMemo(FormFastText* t);
LRTTESTAPI void FTcloseMemoValue(ValueProp* value);
LRTTESTAPI void FTreleaseMemo(FormFastText* t);
// Reads a memo FastText's text when it has not been read yet.
void FTfetchIfNeeded(FormFastText* t);

// Published forms: the text escaped for HTML (flags 0x1 measures only), as the writers of
// published documents take it; RTF through the stream; the XML element through the file.
LRTTESTAPI int FThtml(UIObject* o, void* context, char* out, std::uint32_t flags);
LRTTESTAPI int FTindentedHtml(UIObject* o, std::string* buffer, std::uint32_t flags);
LRTTESTAPI int FTrtf(UIObject* o, BIOSTRUCT* stream, RtfDoc* doc, std::uint32_t flags);
LRTTESTAPI int FTwriteRtfText(BIOSTRUCT* stream, const char* text, int count);
// FTrtf through a writer, the run's line height and style words those kept when the font and
// colour are the same (a writer of many FastTexts keeps them from one to the next).
LRTTESTAPI int FTrtfTo(RtfOut& out, FormFastText* t, RtfDoc* doc, std::uint32_t flags, RtfRunStyle& style);
// A whole text's plain run (as FTrtfTo writes a FastText's with flags 0) in a font and colour.
LRTTESTAPI int FTrtfPlainRunTo(RtfOut& out, RtfDoc* doc, FontId font, std::uint32_t colour, const char* text,
                               RtfRunStyle& style);
// Defined with the other XML writers of published documents: the element as text (the object
// at its place in the published page) and written to a file at the object's place (-1 when a
// write fails).
class ExportXmlScale;
struct ExportPlaced;
LRTTESTAPI std::string FTxmlText(const ExportXmlScale& scale, const ExportPlaced& placed);
LRTTESTAPI int FTxmlElement(UIObject* o, HANDLE file);
// The text a FastText shows: its segment when it has one, else the whole text.
LRTTESTAPI std::string FTshownText(FormFastText* t);
}  // namespace layoutrt
