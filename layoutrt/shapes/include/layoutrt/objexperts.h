// Object experts: the forms or scripts registered per user under the expert kind "Object" that
// help set up one kind of object, kept sorted by name per application record; finding the expert
// of an object by its expert key, and running it.
#pragma once
#include <string>
#include <vector>

#include "layoutrt/layoutrtapi.h"

struct APInfo;
struct UIObject;
struct UIManager;

// The longest expert key (without its terminator).
constexpr int kObjExpKeyMax = 255;

// Reads the experts registered under the kind "Object" into the application record's list (a
// name already there takes the file name read now) and marks the list loaded; 0.
LRTAPI int ObjExpLoad(APInfo* app);
// One expert's registry key path (under the current user): its name, the last part of the path,
// upper-cased, with the key's "File Name" value, goes into the list of the application record
// given as data. 0, or 0xFFFE when the key cannot be opened.
extern "C" LRTAPI int enumObjExpCB(const char* keyPath, void* app);
// Empties the application record's list (and its loaded mark).
extern "C" LRTAPI void ObjExpFini(APInfo* app);
// 1 once the application record's list has been loaded (and not emptied since).
LRTAPI int ObjExpLoaded(const APInfo* app);
// The names of the application record's list, in its order.
LRTTESTAPI std::vector<std::string> ObjExpNames(const APInfo* app);
// The expert key of an object, upper-cased, at most kObjExpKeyMax characters, into a buffer of
// kObjExpKeyMax + 1 bytes: for an OLE object holding an ActiveX control its class id in registry
// form and " ocx", holding a native control its window class name and " nwc", holding anything
// else an empty key; for any other object its class name.
LRTAPI void ObjExpKey(UIObject* o, char* buffer);
// The file name of the object's expert in the application record's list, or null.
LRTAPI const char* ObjExpFind(APInfo* app, UIObject* o);
// 1 when the design services say that the object's expert is installed, else 0.
LRTAPI int ObjExpInstalled(UIObject* o);
// Opens the object's expert on the application record's desktop in run mode (a script runs at
// once and its display closes, a modal form is waited for): the document while it lives, or null
// (no expert, a file that does not open).
LRTAPI UIManager* ObjExpRun(APInfo* app, UIObject* o);
// Doubles every ampersand of the text in place so that it shows as written in a menu; the
// buffer must hold the longer text. 0.
LRTAPI int EscapeAmpersands(char* text);
