// The Text object of forms and reports: a design object holding one rich-text store, with its
// class record, properties and persistence, the txt interface through which the rest of the
// system edits formatted text, painting with the caret and the selection, find and replace,
// objects embedded in the text, the ruler bar, composition on report pages and spell checking.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "layoutrt/layoutrt.h"
#include "objsvc/objsvc.h"
#include "objsvc/props.h"
#include "richtext/richtext.h"
#include "richtext/spell.h"

#define TXTAPI __attribute__((visibility("default")))
// What the library exports for its tests alone.
#define TXTTESTAPI __attribute__((visibility("default")))

// Error codes of text objects (category 144) and of the class.
constexpr int kTxtNoSuchGroup = 0x9000;
constexpr int kTxtCharLimit = 0x9001;
constexpr int kTxtNotRtf = 0x9002;
constexpr int kTxtOnlyAnsi = 0x9003;
constexpr int kTxtObjectInText = 0x9004;
constexpr int kTxtOutOfMemory = 33025;
constexpr int kTxtBadArgument = 33026;
constexpr int kTxtVersionMissing = 33050;
constexpr int kTxtNotReadable = 33856;
constexpr int kTxtNotForText = 33857;
constexpr int kTxtOutOfRange = 33858;
constexpr int kTxtNoDocument = 34818;
constexpr int kTxtClipped = 28130;      // "Portions of the report are clipped out and will not print."
constexpr int kTxtDoesNotFit = 34049;   // a text that may not break does not fit on the page

// Text flags.
constexpr std::uint32_t kTxNoNegotiate = 0x1, kTxUniform = 0x4, kTxHeadingLabel = 0x8, kTxOpaque = 0x10, kTxBoundsStale = 0x20,
                        kTxRelayoutDue = 0x40, kTxHitText = 0x80, kTxIdleRelayout = 0x100, kTxShowSelection = 0x200,
                        kTxTypingSnapshot = 0x400, kTxFindSnapshot = 0x800, kTxMayEmbed = 0x1000,
                        kTxComposed = 0x2000, kTxWidthChanged = 0x8000, kTxCloned = 0x10000, kTxPainting = 0x20000,
                        kTxObjectsAbove = 0x40000;
// Store flags (the store's mode byte).
constexpr std::uint8_t kTsSizing = 0x03, kTsOrphanWidow = 0x04, kTsFieldSqueeze = 0x08, kTsLineSqueeze = 0x10,
                       kTsOverstrike = 0x20, kTsWordWrap = 0x40, kTsWrapFixed = 0x80;
// Option word (PinHorizontal ... Breakable), edit word.
constexpr std::uint32_t kToPinH = 0x1, kToPinV = 0x2, kToFitWidth = 0x4, kToFitHeight = 0x8, kToBreakable = 0x10;
constexpr std::uint32_t kTeWholeFormat = 0x1, kTeEditing = 0x4, kTeChanged = 0x40, kTeFindKept = 0x800,
                        kTeFetched = 0x1000, kTeSelecting = 0x2000, kTeInserted = 0x4000, kTeMayBeEmbedded = 0x8000;

struct TextComposition;

// The instance record. The base words that this build's placed-object record does not carry
// (option and edit words) are kept here; the state word is the placed object's formFlags, the
// display word its modeBits, the status word its objectFlags, the behaviour word (the scroll
// bars among it) its container's scrollFlags.
struct TEXTOBJ : FormObj {
  std::uint32_t optionWord;
  std::uint32_t editWord;
  std::uint32_t textFlags;
  RichTextStore store;
  LongRect globalBounds;
  std::uint32_t colour;
  std::uint32_t patternColour;
  std::uint8_t patternStyle;
  FormFrame frame;
  std::uint32_t background;
  std::uint32_t stringId;
  char hotKey;
  char hotKeyTarget[256];
  std::int32_t hotKeyWidth;
  std::int32_t childOrderChanged;
  // A composed copy (text flag 0x2000) shows part of a shared store through this view.
  TextComposition* composition;
  // The text of an object record read with a document, loaded once the document's font and
  // ruler sections (which follow the objects in the file) are read.
  std::uint8_t* pendingText;
  std::int32_t pendingSize;
};

// Load and save kinds of the txt interface, and the engine codes they map to.
struct TxtKind {
  int kind;
  int loadCode;  // -1: not loadable
  int saveCode;
  int objectRecord;  // the save writes the object record first
};
TXTAPI const TxtKind* txtKindEntry(int kind);

// Module and class.
TXTAPI UIClassInfo* FormTextRegister(HWND desktop);
TXTAPI UIClassInfo* txtClass();
TXTAPI int txtInit(int startCount);
TXTAPI void txtExit(int startCount);
TXTAPI int txtErrorText(int code, unsigned* stringId);
TXTAPI void txtChgFocus(UIObject* o, int on);
TXTAPI void TO_ddt_stringListChange(UIObject* o, void* event);
TXTAPI int txtLoadStringText(UIObject* o);
TXTAPI int txtLoadOEM(UIObject* o, BIOSTRUCT* stream, int kind, void* fontCatalog, void* rulerCatalog);
TXTAPI UIObject* txtCopyObject(UIObject* source, std::uint32_t cloneFlags, std::uint32_t extraTextFlags, void* data);
TXTAPI TEXTOBJ* txtObjectOf(RichTextStore* store);
// Gives the forms engine's field editors the text editing calls (at the class's registration).
TXTAPI void txtRegisterFieldEditor();
// The object in a published document, its text laid out over its inner box: its RTF (flags 0x10
// its alignment first; 0x40 writes nothing and answers 1 when the text lays out in one line or
// none, else 0), and its lines for an XML element with its alignment (the Alignment property's
// low byte) and font (that of its first character). -1 when the object is not a Text object.
TXTAPI int txtExportRtf(UIObject* o, BIOSTRUCT* stream, const RtfDocTables* doc, int flags);
TXTAPI int txtExportLines(UIObject* o, int* alignment, FontId* font, std::vector<std::string>* lines);

// Store lifecycle.
TXTAPI int txtLoadErr(BIOSTRUCT* stream, int kind, std::int32_t length, void* fonts, void* rulers,
                      RichTextStore** out);
TXTAPI RichTextStore* txtLoad(BIOSTRUCT* stream, int kind, std::int32_t length, void* fonts, void* rulers);
TXTAPI void txtClose(RichTextStore* store);
TXTAPI int txtSave(RichTextStore* store, BIOSTRUCT* stream, int kind, void* fonts, void* rulers);
TXTAPI int txtSaveAll(RichTextStore* store, BIOSTRUCT* stream, int kind, void* fonts, void* rulers);
TXTAPI int txtBlank(RichTextStore* store);
TXTAPI int txtMemo2Text(RichTextStore* store, char* buffer, std::int32_t* length);
TXTAPI int txtText2Memo(RichTextStore* store, const char* text, std::int32_t length);
TXTAPI int txtMemo2Memo(RichTextStore* store, RichTextStore** out);
TXTAPI std::int32_t txtMemoSize(RichTextStore* store);
TXTAPI int txtInsert(RichTextStore* store, RichTextStore* other, int append);
TXTAPI void txtSetCharLimit(RichTextStore* store, std::int32_t limit);
TXTAPI int txtSaveObjectRecord(BIOSTRUCT* stream, RichTextStore* store);

// Binding a store to an object.
TXTAPI int txtHookUp(UIObject* o, RichTextStore* record, int freeRecord);
TXTAPI int txtUnHook(UIObject* o, RichTextStore* record);
TXTAPI RichTextStore* txtGetI(UIObject* o);

// Editing through the store.
struct TxtEvent {
  int error;  // the event's error field
};
TXTAPI int txtActivate(RichTextStore* store, int on, int highlight);
TXTAPI void txtSelect(RichTextStore* store, int select, int redraw);
TXTAPI int txtKeyEdit(RichTextStore* store, int character, TxtEvent* event, const char* picture,
                      void* pictureContext, DWORD pictureOptions);
TXTAPI int txtActionEdit(RichTextStore* store, int action, TxtEvent* event, const char* picture,
                         void* pictureContext, DWORD pictureOptions, int editable);
TXTAPI int txtReplace(RichTextStore* store, const char* text, int keepSelection);
TXTAPI int txtInsertVP(RichTextStore* store, ValueProp* value);
TXTAPI int txtReadyForFillIn(RichTextStore* store, int* hasSelection);
TXTAPI int txtTypeChar(RichTextStore* store, int character);
TXTAPI int txtDeleteSelection(RichTextStore* store);
TXTAPI int txtNewLine(RichTextStore* store);
TXTAPI int txtFixWrapWidth(RichTextStore* store, int addSpace);
// Design-time key map: 0 caret moved with Shift, 1 deletion, 2 handled, 3 type the character,
// 4 not for the text.
TXTAPI int txtDesignKey(UIObject* o, int key, int character, std::uint32_t keyFlags);
TXTAPI int txtMouseClick(RichTextStore* store, int message, LongPoint point, int keys);
TXTAPI int txtMouseMove(RichTextStore* store, LongPoint point, int keys);

// Painting and layout.
TXTAPI void txtPaint(TEXTOBJ* t, const LongRect* area);
TXTAPI void txtComputeBackground(TEXTOBJ* t);
TXTAPI void txtSetLayoutWidth(TEXTOBJ* t);
TXTAPI int txtRelayout(TEXTOBJ* t, int from);
TXTAPI int txtRelayoutAll(TEXTOBJ* t);
TXTAPI int txtComputeExtent(TEXTOBJ* t, LongPoint* needed);
// The re-layout of a text of 4096 characters or more left to idle time (flags: 0x100, the
// pending re-layout): registered once for the text's window; each idle call lays out the next
// portion and answers 1 while more is left, 2 once the text is whole. A destroyed text is taken
// off the idle list. The count of texts waiting is for tests.
constexpr int kTxIdleLayoutLength = 4096;
TXTAPI void txtRequestIdleRelayout(TEXTOBJ* t, std::uint32_t flags);
TXTAPI int txtIdleRelayout(TEXTOBJ* t);
TXTAPI void txtCancelIdleRelayout(TEXTOBJ* t);
TXTAPI int txtIdleRelayoutCount();
// Draws the characters of a run in pieces of at most 255 (the pieces' lengths go to a
// recorder when one is set, for tests).
TXTAPI void txtDrawRun(HDC dc, int x, int y, UINT options, const RECT* clip, const char* text, int count,
                       const INT* widths);
TXTAPI void txtSetRunRecorder(void (*record)(int count));

// Find and replace.
struct TxtSearchRequest {
  char find[256];
  char replace[256];
  std::uint32_t options;  // 0x4 backward, 0x8 ignore case, 0x1/0x2 pattern styles, 0x100 selection only
  std::int32_t most;      // replacements at most, 0 all
};
TXTAPI const char* GetSzValidAlphabet();
TXTAPI int txtMemoSearch(RichTextStore* store, const char* text, std::uint32_t options, std::int32_t* position);
TXTAPI int txtMemoReplace(RichTextStore* store, const char* text, const char* replacement, std::uint32_t options,
                          std::int32_t most, std::int32_t* replaced);
TXTAPI int txtEditSearch(RichTextStore* store, TxtSearchRequest* request);
TXTAPI int txtEditReplace(RichTextStore* store, TxtSearchRequest* request, std::int32_t* replaced);
// The Find and Replace dialog over a text object (and the field being edited through it, or null):
// 0 after OK, 33091 after Cancel.
TXTAPI int txtSearch(UIObject* text, UIObject* field);
// The find run behind the Find and Replace dialog: its record, and the dialog's commands.
struct TxtFindRun {
  TEXTOBJ* text;
  std::uint32_t options;  // initially 8 (ignore case)
  int lastError;
  bool found;
  bool bracket;       // the selection at the start is kept by the store's update bracket
  bool hadSelection;  // the text had a selection when the run began
  int focus;          // the edit with the focus: 7511, 7513 or 0
  int progress;       // 0xFFFE searching, 0xFFFF replacing
  std::int32_t count;  // replacements of the last Replace All
  char find[128], replace[128];
};
TXTAPI int txtFindOpen(TxtFindRun* run, UIObject* text);
TXTAPI int txtFindNext(TxtFindRun* run);
TXTAPI int txtFindReplace(TxtFindRun* run);
TXTAPI int txtFindReplaceAll(TxtFindRun* run);
TXTAPI void txtFindClose(TxtFindRun* run);
// The string id of the status line the run shows.
TXTAPI int txtFindStatus(const TxtFindRun* run);
TXTAPI void txtBuildAlphabet(LCID locale);

// Embedded objects.
TXTAPI int txtMergeLoadedText(TEXTOBJ* t, TEXTOBJ* loaded);
TXTAPI int txtInsertFieldObject(RichTextStore* store);
TXTAPI int txtInsertObject(TEXTOBJ* t, UIObject* child);
TXTAPI UIObject* txtEmbeddedObject(TEXTOBJ* t, int index);
// How far an embedded object reaches above the text's baseline: for a field shown as an edit
// region, its top inset and one line of its font (so its first line sits on the baseline); for
// any other object its height.
TXTAPI std::int32_t txtEmbeddedAscent(UIObject* child);
// One line of a field's font with its insets: the rectangle's bottom from its top.
TXTAPI void txtEmbeddedFieldBox(TEXTOBJ* t, UIObject* field, LongRect* r);
// Places the embedded objects where the laid-out lines hold their references.
TXTAPI void txtPlaceEmbedded(TEXTOBJ* t);

// The ruler bar. A mark: kind (1 first-line indent, 2 left indent, 3 right margin, 4-8 tabs,
// 13 default tab), flag, position in document units from the document's left edge.
#pragma pack(push, 1)
struct RulerMark {
  std::uint8_t kind, flag;
  std::int32_t position;
};
#pragma pack(pop)
static_assert(sizeof(RulerMark) == 6, "ruler mark");
// An edit the ruler window sends: 1 add a tab, 2 drag a mark (before, after), 3 remove a tab.
struct TxtRulerEdit {
  int kind;
  RulerMark marks[2];
};
TXTAPI int txtRulerMarks(UIObject* o, std::vector<RulerMark>* out);
TXTAPI int txtRulerShow(UIObject* o);
TXTAPI void txtRulerRefresh(UIObject* o);
TXTAPI void txtRulerNotify(UIObject* o, int on);
TXTAPI int txtRulerEdit(UIObject* o, const TxtRulerEdit* edit);
TXTAPI int txtSetAlignment(UIObject* o, int value);
TXTAPI int txtSetLineSpacing(UIObject* o, int value);
TXTAPI void txtSetRulerWindows(HWND ruler, HWND formatBar);
// A marker dropped on the design window's ruler while the text edits: the edit it stands for
// (added, moved or removed); 1 when the text took it, else 0.
struct RulerNotify;
TXTAPI int txtRulerNotice(UIObject* o, const RulerNotify* notice);
TXTAPI void txtRulerFree();

// Composition on report pages. The copy shows the part of the text that fits; a continuation
// state carries the rest to the next page (none when the text ended).
struct TextComposeState;
// A text composed into a page container of a running report's page document shows that page's
// number (and number of pages) in its page fields: the composer sets the page document's run
// record (RMrunRecord::pageNumber) to the page it composes before its objects compose. A report
// written to a file (its run flag 0x10000) gets the characters 7 and 8 in their place, which
// the writers turn into their page fields.
struct TxtComposeHooks {
  // A warning of the composition (28130, a text clipped); no hook: the report's run gives it
  // once (PrintError).
  void (*printError)(UIManager* document, UIObject* page, int stringId);
  // The prefix a document keeps before its page numbers ("prefix-number"): 1 and the prefix,
  // or 0 when it keeps none (no hook: none).
  int (*pagePrefix)(UIManager* document, std::int32_t* prefix);
};
// The report run registers none: the tests take the warnings through it.
TXTTESTAPI void txtSetComposeHooks(const TxtComposeHooks* hooks);
TXTAPI int txtCompose(UIObject* o, TextComposeState* state, std::int32_t height, std::int32_t x, std::int32_t y,
                      UIObject* page, UIObject** copy, TextComposeState** next);
TXTAPI void txtFreeComposeState(UIObject* o, TextComposeState* state);
TXTAPI TextComposeState* txtCloneComposeState(UIObject* o, const TextComposeState* state);
// The store a composed copy shows and the vertical range of it that the copy holds.
TXTAPI RichTextStore* txtComposedStore(UIObject* copy);
TXTAPI int txtComposedRange(UIObject* copy, std::int32_t* top, std::int32_t* bottom);

// Spell check.
TXTAPI int txtSpellCheck(UIObject* o, void* editingContext);
// The session over a text object: words of its selection (by whole words) or of its whole text,
// replacements written into its store, the current word shown by selecting it.
class TXTAPI TextSpellSession : public SpellSession {
 public:
  TextSpellSession(TEXTOBJ* text, void* editingContext);
  ~TextSpellSession() override;
  int replaceWord(const char* replacement) override;
  const char* nextWord() override;
  void restart() override;
  void showWord() override;

 private:
  TEXTOBJ* text_;
  void* context_;
  std::int32_t offset_ = 0;
  bool shown_ = false, hadSelection_ = false;
  bool loading_ = false;  // the base's set text starts over: only its own reset then
};
// The call-backs a spelling check takes its words through.
struct SpellWordCallbacks {
  const char* (*nextWord)();
  int (*replaceWord)(const char* text);  // 0 replaced
  void (*showWord)();
  void (*restart)();
  void (*setScope)(int* scope);
};
// The spell-check dialog: scope kind 0 a single text, 1 the table view; with autostart the check
// begins at once. One check runs at a time.
TXTAPI int StartSpellCheck(HWND owner, HINSTANCE module, int scopeKind, int autostart,
                           const SpellWordCallbacks* callbacks);
// 1 when a dictionary is installed (the spelling command is offered), else 0.
TXTAPI int IsSpellCheckerAvailable();
// The check behind the spell-check dialog: connected to the spelling component for a language
// (0, 7586 no component, 522 no word list for the language), the checking loop stopping at each
// misspelled word (1) or at the end (0), the user's answers.
struct SpellCheckState {
  SpellWordCallbacks callbacks;
  void* component;
  char language[3];
  bool beep, numbers, capitals;
  bool busy, pending;
  // The dialog whose waiting messages the loop dispatches between words (none: no dispatch),
  // and whether the last loop ended because they cleared the busy flag (Stop or Close).
  HWND dialog = nullptr;
  bool interrupted = false;
  char notFound[128];
  std::vector<std::string> suggestions;
};
TXTAPI int spellConnect(SpellCheckState* state, const SpellWordCallbacks* callbacks, const char* language);
TXTAPI void spellDisconnect(SpellCheckState* state);
TXTAPI int spellCheckLoop(SpellCheckState* state, const char* startWord);
TXTAPI int spellReplace(SpellCheckState* state, const char* replacement);
TXTAPI int spellSkipAll(SpellCheckState* state);
TXTAPI int spellAdd(SpellCheckState* state, const char* word);
// The languages of the dictionaries installed (codes of two letters), and the folder looked in.
TXTAPI std::vector<std::string> spellLanguages();
TXTAPI void spellSetDictionaryFolder(const char* folder);
// The help file of the spelling check into a buffer of the size given: 1 when found.
TXTAPI int FindHelpFile(char* buffer, DWORD size);
