// The clipboard of a document's objects: whether cut (0), copy (1) or paste (2) can run, cutting,
// copying and pasting, the clipboard file that carries placed objects with their classes and
// methods (also the native storage of objects and the way scripts bring stored objects in), the
// picture of several objects and the repair of references inside a tree of clones.
#pragma once
#include "layoutrt/layoutrt.h"

// 0 when the operation can run, else the reason; changes nothing.
LRTAPI int FMcutCopyPaste(UIManager* document, int operation);
LRTAPI int FDMcutObject(UIManager* document, UIObject* object);
LRTAPI int FDMcopyObject(UIManager* document, UIObject* object);
// Removes the selected objects of a design as a cut would, leaving the clipboard as it is;
// nothing selected, or a selection that cannot be cut, changes nothing.
LRTAPI int FMdeleteSelection(UIManager* document);
// Pastes into the document's active object: 0 or the code reported.
LRTAPI int FDMpasteIntoObject(UIManager* document);
// The placed objects of a copy pasted into a design: 0, an error (already reported), or -1 when
// the design has no place for them or the clipboard holds none.
LRTAPI int FDMpasteObjects(UIManager* document);
// Writes the objects (several, or one band, go as a temporary group) as a clipboard file.
LRTAPI int FMsaveClipboardFile(UIManager* document, BIOSTRUCT* stream, int count, UIObject* const* objects);
// Reads a clipboard file: with a target the object is inserted into it (a temporary group
// dissolves there) and *out is what was pasted; without one *out is the first object read.
LRTAPI int FMloadClipboardFile(UIManager* document, BIOSTRUCT* stream, UIObject* target, UIObject** out);
LRTAPI int FMLoadNativeRichText(UIManager* document, BIOSTRUCT* stream, UIObject** out);
LRTAPI int FMLoadNativeObject(UIManager* document, BIOSTRUCT* stream, UIObject* target, UIObject** out);
LRTAPI int FMSaveNativeRichText(UIObject* object, BIOSTRUCT* stream);
LRTAPI int FMinsertPastedObject(UIManager* document, UIObject* target, UIObject* object, int intoText,
                                UIObject** result);
// A memory bitmap of the objects drawn at 100 % (2 to 32767 pixels each way): the size of
// their container, or with `own` the size of the objects themselves (the picture of an object
// published alone).
LRTAPI int FMobjectsToBitmap(UIManager* document, HBITMAP* picture, int count, UIObject* const* objects,
                             bool own = false);
// Repairs references inside a tree of clones; final also cuts the links to the sources.
LRTAPI int AfterClone(UIObject* root, int final);
// The table links a clip carries: a count, then the groups of the links the copied objects use
// (none while the source's tables are open).
LRTAPI int FMsaveClipTableLinks(UIManager* source, TableLink* root, BIOSTRUCT* stream);
// Reads a count of link groups into the document's data model (mode 1: merged, a table the
// document shows already keeps its link, which takes the copy's number).
LRTAPI int FMloadTables(UIManager* document, BIOSTRUCT* stream, int mode);
// Binds a pasted object's fields and record objects to the document's table links.
LRTAPI int FMrelinkPastedObject(UIManager* document, UIObject* object);
