// Dragging a file object out of a file dialog: the data object that carries a name as a
// file-drop list, the drop source, and the drag itself.
#pragma once
#include <windows.h>

#include "win32/oledrag.h"

#include "coresvc/coresvcapi.h"

// A file-drop block (CF_HDROP) holding one ANSI name; the caller owns it.
SRVAPI HGLOBAL FSmakeDropFiles(LPCSTR name);
// The class object of the file data object ({00021111-0000-0000-C000-000000000046}).
SRVAPI HRESULT FSgetFileDataObjectClass(REFCLSID clsid, REFIID iid, void** out);
// True when no data object lives and the factory is not locked.
SRVAPI BOOL FScanUnloadDragObjects(void);
// A data object made by the library itself, holding the name's file-drop block (none for null).
SRVAPI HRESULT FSmakeFileDataObject(LPCSTR name, IDataObject** out);
SRVAPI IDropSource* FSmakeDropSource(void);
// Drags a name with copy, move and link allowed; the effect the target chose.
SRVAPI HRESULT FSdragFileObject(LPCSTR name, DWORD* effect);
