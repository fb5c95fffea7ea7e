// Shared steps of the display values' forms-engine side (opening, waiting, playing scripts).
#pragma once
#include <string>

#include "internal.h"
#include "kelexec/kelexec.h"
#include "layoutrt/display.h"
#include "layoutrt/runmode.h"
#include "objsvc/methods.h"

// A Record value's field by name (the class library's lookup), or null.
kelDatum* kelRecordFieldByName(kelDatum* record, const char* name);

namespace layoutrt::display {

// The document an object handle designates while it lives, or null.
UIManager* documentOf(std::uint32_t handle);
inline std::uint32_t handleOf(UIManager* document) { return document ? UIOhandle(document) : 0; }
// The object a UIObject value designates, attached quietly (its designation while the object
// lives, else its name looked up from its scope or the current self); 0 for none.
std::uint32_t resolveReference(kelDatum* value);
// UIObject values: attach, bind by name, and property reads and writes (displayrefs.cpp).
bool serviceAttach(kelReference* r, int kind, int flags);
bool serviceBindByName(kelReference* r, std::uint32_t scope, const char* name);
int serviceGetProperty(std::uint32_t object, std::int32_t id, kelDatum* destination);
int serviceSetProperty(std::uint32_t object, std::int32_t id, kelDatum* source);
bool serviceObjectExtent(std::uint32_t object, std::int32_t* width, std::int32_t* height);
int serviceMoveFocusTo(std::uint32_t object);
std::uint32_t servicePropertyIdOf(const char* name);
void serviceSetTimer(std::uint32_t object, std::uint32_t period, int repeating);
void serviceKillTimer(std::uint32_t object);
void serviceExecMethod(std::uint32_t object, const char* name);
const char* serviceMethodSource(std::uint32_t object, const char* name);
bool serviceSetMethodSource(std::uint32_t object, const char* name, const char* source);
bool serviceDeleteMethodSource(std::uint32_t object, const char* name);
bool serviceLinkFacts(std::uint32_t object, kelLinkFacts* facts);
TableLink* serviceObjectTable(std::uint32_t object);
void serviceObjectNames(std::uint32_t object, void (*add)(void*, const char*), void* context);
bool serviceConvertPoint(std::uint32_t object, bool toPixels, std::int32_t* x, std::int32_t* y);
int serviceResyncTo(std::uint32_t object, TableLink* source, std::uint32_t mode);
int serviceBeginRecordChange(std::uint32_t object);
void serviceEndRecordChange(std::uint32_t object);
// Set by delayScreenUpdates(Yes): property writes then leave the document window as it is.
extern bool gScreenUpdatesDelayed;
// The document of the interpreter's current self, and of its real self.
UIManager* runningForm();
UIManager* realSelfForm();
// The frame window (moved, shown, titled) and the form window (word 4 holds the document).
HWND frameOf(UIManager* document);
inline HWND formWindowOf(UIManager* document) { return document ? document->window : nullptr; }
// The return-value slot of a document's scripting environment, or null without one.
kelDatum* returnSlotOf(UIManager* document);
// Document state the display methods test.
bool inDesign(UIManager* document);
bool runStarted(UIManager* document);
bool delivered(UIManager* document);
bool closeDeferred(UIManager* document);
// The display value's document when it is open (raising 34995 when it is not), else null.
UIManager* openDocumentOf(kelDisplay* v);
// The first registered document whose title matches without case (its stored title, a " *" at
// the end of the text searched dropped; else its frame window's text); any document for an
// empty text; null for none.
UIManager* documentByTitle(const std::string& title);
// attach(title)'s first steps: the error stack cleared, the result False, the title argument
// (a[1]) read and its document found; null, with 34994 warned when no document has the title.
UIManager* attachTitleArgument(int n, kelDatum* const* a, kelDatum* r);
// The name argument as text (at most 260 characters); false when it gives none.
bool argText(kelDatum* value, std::string& out);
// Warnings and errors of category 136 (arguments by the message's placeholders).
void warn(int code, const char* text = nullptr);
[[noreturn]] void fail(int code, const char* text = nullptr);
// A Logical result.
int answer(kelDatum* result, bool value);

}  // namespace layoutrt::display
