// Design windows (the desktop child that holds a document in design or run mode, with the
// engine window as work area) and the document window's mouse and keys in design mode.
#pragma once
#include "layoutrt/layoutrt.h"

struct _PROPSHEETPAGEA;

// The record that the desktop keeps to reopen a document at the next session: its name, the
// full path of the module that reopens it, the window's left, top, width, height, maximised
// and minimised state, and the open mode (2 design, 1 editing data, 8 viewing).
struct DSGNsavedDocument {
  char* fileName;
  char* modulePath;
  std::int32_t placement[6];
  std::int32_t openMode;
  std::int32_t reserved;
};

// The window classes of design windows (forms, reports, scripts, libraries), described once.
LRTAPI void DSGNregisterWindowClasses();
// A document's window in the desktop: mode 1 run, 2 design, 8 view; a dialog form running
// opens as its dialog, a script or library that runs gets only its engine window. The window,
// or null (the document is gone then).
LRTAPI HWND CreateDsgnCtn(HWND desktop, UIManager* document, int mode, const FMplacement* placement);
LRTAPI int DSGNisFormOrEdit(HWND window);
LRTAPI UIManager* DSGNgetFormMgr(HWND window);
// The record that WM_SAVESTATE answers (the window keeps a record it built at the end of a
// session; another belongs to the caller, who frees it with DSGNfreeSavedRecord), null for a
// document without a name.
LRTAPI DSGNsavedDocument* DSGNsavedRecord(HWND window);
LRTAPI void DSGNfreeSavedRecord(DSGNsavedDocument* record);
// How many design windows hold a document in design mode (1) or in run mode (0).
LRTAPI int DSGNwindowCount(int design);

// The designer's settings (the desktop's "Designer" and "Properties" sections). A document made
// from a file takes the style sheet and the selection and drawing options; one whose design
// window is made takes its kind's rulers, the rulers asked for and the grid. GridSettings is a
// unit ("in" or "cm"), a major and a minor division: 1 with them, 0 when it does not read so.
// The position of a minor division among its unit's five (-1 none) and back (0 none). The
// screen page in twips (desktopSize: from the desktop's document area when it is asked for):
// 1 with the size, 0 when the settings give none. Writing the frame-objects choice: the
// desktop's answer.
LRTAPI int CFGloadDsgnConfig(UIManager* document);
LRTAPI int DSGNloadViewSettings(UIManager* document);
LRTAPI int CFGparseGridSettings(const char* text, int* unit, int* major, int* minor);
LRTAPI int CFGminorPosition(int unit, int minor);
LRTAPI int CFGminorAt(int unit, int position);
LRTAPI int CFGloadPageSize(HWND desktop, std::int32_t size[2], int desktopSize);
LRTAPI LRESULT CFGframePref(HWND desktop, int flag);
// The pages of dialog 7030: the desktop's preferences page, which shows the "Designer"
// settings, and a document's page, which shows and changes its options, grid and the rulers of
// its current mode. The setup sheet of a design window ("Design Setup", or "Form Setup" in run
// mode) holds the document page; after OK the window is laid out again: 1, else 0.
LRTAPI void GetDesignerPropPage(HWND desktop, struct _PROPSHEETPAGEA* page);
LRTAPI void GetDocumentPropPage(UIManager* document, struct _PROPSHEETPAGEA* page);
LRTAPI int DSGNdocumentSetup(HWND window, UIManager* document);

// The document's own hit test: the object under a point of the document (twips) with its part
// (1 body, 2 to 10 sizing nibs of a selected object, 11 and above other parts).
LRTAPI UIObject* FMhitTest(UIManager* document, LongPoint point, int* part);
// Mouse kinds: a button (1 right, 2 left, 0x10 middle) plus 0x8000 for a press, 0xC000 for a
// double click; lParam the window point.
LRTAPI int FMmouseEvent(UIManager* document, int kind, UINT keys, LPARAM lParam);
LRTAPI int FMmouseMove(UIManager* document, UINT keys, LPARAM lParam);
LRTAPI int FMkeyEvent(UIManager* document, int key, int character, LPARAM lParam);
LRTAPI int FMclipboardKey(UIManager* document, int key, LPARAM lParam);
// Makes an object the one that edits in place (null: none): 0, 1 the previous one went away,
// 2 it refused to stop, 3 the new one cannot edit in place.
LRTAPI int FMactivate(UIManager* document, UIObject* object, LongPoint point);
// Starts editing a text just placed with the Text tool (as FMactivate); left without a
// character when that editing ends, it is taken out of the design.
int FMeditPlacedText(UIManager* document, UIObject* text, LongPoint point);
LRTAPI void FMshowCursor(UIManager* document, int show);
LRTAPI void FMsetArrowCursor(UIManager* document);
LRTAPI void FMsetBusyCursor(UIManager* document, int busy);
LRTAPI void FMdirtyDesign(UIManager* document);
