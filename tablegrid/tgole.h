// The table view as a container of OLE objects: one container a table-view window, made when a
// table is bound to a desktop table window or a dialog's grid while the desktop has its OLE
// bridge. It gives the bridge the window and its title, and a drop target that hands drops and
// their feedback to the viewer of the current field.
#pragma once
#include "maker/vnkole32.h"
#include "tgview.h"

struct OLE2STORAGE;

namespace tablegrid {

class TableOleContainer;

// What a drop hands the current field's viewer (1498): the dropped data, where it was dropped
// and the rectangle of the drop, in the viewer's coordinates.
struct OleDropRecord {
  IUnknown* data;
  POINT at;
  RECT rect;
};

// Makes the container of a table-view window whose table has just been bound: none for a table
// frame of a form, or without the desktop's OLE bridge.
void AttachOleContainer(TVWindow* v);
// Ends it with the table view: its document closes with the last binding.
void DetachOleContainer(TVWindow* v);
// The window's container (null when it has none), its interface for the bridge.
TGTESTAPI IKContainer* OleContainerOf(TVWindow* v);
// The drop target the container offers (a reference added), null when it offers none.
TGTESTAPI IUnknown* OleDropTargetOf(TVWindow* v);
// The table view's own changes the container's document hears of: a new size, activation of
// the window, the focus coming back while an object is active in place.
void OleContainerSized(TVWindow* v);
void OleContainerActivated(TVWindow* v, bool active);
void OleContainerFocused(TVWindow* v);

// The new storage record of dropped data that is an object's storage, or null.
OLE2STORAGE* OleStorageOfDrop(IUnknown* data);

}  // namespace tablegrid
