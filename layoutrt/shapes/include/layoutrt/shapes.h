// The simple objects of forms: boxes, ellipses, lines, groups and bitmaps (their instance
// records and the geometry the designer and the tests reach), the design grid, and the group
// commands of a document.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"
#include "win32/combase.h"
struct IDispatch;

// A pattern value: its colour (-1: the fill colour) and style byte.
#pragma pack(push, 1)
struct FormPattern {
  std::uint32_t colour;
  std::uint8_t style;
};
#pragma pack(pop)
static_assert(sizeof(FormPattern) == 5, "pattern value");

// Boxes and ellipses: fill colour (-1 transparent; its top byte is Translucent), the frame (the
// ellipse's outline) and the pattern.
struct FormBox : FormObj {
  std::uint32_t fill;
  FormFrame frame;
  FormPattern pattern;
};
// Lines: the pen, the type (0 straight, 1 orthogonal, 2 curved), the ends (0 none, 1 an arrow
// at the end point, 2 at both points) and the direction signs of the start corner.
struct FormLine : FormObj {
  FormFrame pen;
  std::uint8_t type;
  std::uint8_t ends;
  std::int8_t directionX;
  std::int8_t directionY;
};
// Scrolls the object into view (its containers scroll) unless it is in view already.
LRTAPI void FOBmakeVisible(UIObject* o);

// Placement bits of objects (their layout flag word).
constexpr std::uint32_t kFOPinHorizontal = 0x1, kFOPinVertical = 0x2, kFOFitWidth = 0x4, kFOFitHeight = 0x8,
                        kFOBreakable = 0x10, kFOInvisible = 0x20, kFOShrinkable = 0x40;

// The class records of the simple objects are filled in here when the engine builds its
// classes (sizes and operations).
LRTAPI void FMsetupShapeClass(UIClassInfo* cls);

// OLE objects: makes an empty one hold a native control of a window class (a trackbar, list
// box, ...); its site is made at once, its window when its form has one. 1 when made.
LRTAPI int FMoleSetNativeClass(UIObject* o, const char* className);
// The value transfer between an OLE field and its display object (an OLE object holding an OLE
// document as its storage record). attach: the object lets go of what it held and takes the
// storage (owned from then on); 0. get: the storage the object holds (still its own), or null.
// detach: hands the storage to the caller (null when none); the object holds nothing after.
// take: attach with the caller's storage, whose pointer is cleared.
struct OLE2STORAGE;
LRTAPI int OLE2attachObject(UIObject* o, OLE2STORAGE* storage, int flag);
LRTAPI OLE2STORAGE* OLE2getObject(UIObject* o);
LRTAPI int OLE2detachObject(UIObject* o, OLE2STORAGE** holder);
LRTAPI int OLE2takeObject(UIObject* o, OLE2STORAGE** holder);
// The document's OLE commands on its current object (the active object while it runs, the
// selected object in design): can paste, paste (link 1: a link), can insert, insert, update
// links; 1 while the current object is active in place; the end of its in-place activation;
// whether it is a link; the verb commands 30665-30669 (the verbs' popup added to the "&Edit"
// menu, a verb run).
LRTAPI int OLE2canPaste(UIManager* document, int link);
LRTAPI int OLE2paste(UIManager* document, int link);
LRTAPI int OLE2canInsert(UIManager* document);
LRTAPI int OLE2insertObject(UIManager* document);
LRTAPI int OLE2updateLinks(UIManager* document);
LRTAPI int OLE2isInPlaceCtn(UIManager* document);
LRTAPI int OLE2activeObjectCommand(UIManager* document);
LRTAPI int OLE2hasLinks(UIManager* document);
LRTAPI int OLE2runVerbCommand(UIManager* document, UINT command);
LRTAPI int OLE2buildVerbMenu(UIManager* document, HMENU menu);
// What the form's OLE container passes on to the bridge: the window's activation, a change of
// zoom or layout, the focus gone to a window outside the form. 0 when the form has no container.
LRTAPI int OLE2activateCtn(UIManager* document, int active);
LRTAPI int OLE2containerRefresh(UIManager* document);
LRTAPI int OLE2focusLeft(UIManager* document, HWND window);
// ActiveX controls. Installed: 0 when the class's in-process server names a file that exists,
// else 1. Creating the object's control from its class id: 0, 33104 (logged) when it is not
// installed, 33105 when the form has no OLE container or the bridge makes no control (logged).
LRTAPI int OLE2controlInstalled(const CLSID* clsid);
LRTAPI int OLE2createControl(UIObject* o, UIManager* document);
// 1 for an OLE object holding a control or a native control; ...UIO: 1 for one whose kind is a
// control's, made or not.
LRTAPI int OLE2isOLEControl(UIObject* o);
LRTAPI int OLE2isOLEControlUIO(UIObject* o);
LRTAPI int OLE2GetCtrlIDispatch(UIObject* o, IDispatch** out);
// The events of an object's control while its form runs: the type information of its events
// interface (1, a new reference), their number, the sink's table of them (0 and none when no
// sink is connected).
struct ITypeInfo;
LRTAPI int OLE2GetEventTypeInfo(UIObject* o, ITypeInfo** out);
LRTAPI int OLE2GetEventCount(UIObject* o);
LRTAPI const void* OLE2GetEventMap(UIObject* o);
LRTAPI void OLE2releaseEventMap(UIObject* o);
// The control toolbar in the registry: the next tool id (one past the largest, at least 1002);
// whether a tool beyond the first five names a class id; the insertable control served by a
// file (1 and its class id, else 0 and zeros); adding that control unless it is there (1 added
// or present, 0 not); the Insert Control dialog (no control is listed: 0); the toolbox picture
// (none); the document's chosen tool copied into an object (1 found, 0 not, the table read
// again once); the windows of controls a document keeps.
LRTAPI std::uint32_t OLE2nextToolId();
LRTAPI int OLE2controlOnToolbar(const char* clsidText);
LRTAPI int OLE2findControlByServer(CLSID* out, const char* server);
LRTAPI int OLE2addControlFileToToolbar(const char* server);
LRTAPI std::uint32_t DoInsertControlOnToolbar(UIManager* document, char* clsidOut);
LRTAPI HGLOBAL OLE2toolboxBitmap(const char* clsidText);
LRTAPI int OLE2pickControlFromTable(UIManager* document, UIObject* o, std::uint32_t tool);
LRTAPI void OLE2registerControlWindow(UIManager* document, HWND window, UIObject* o);
LRTAPI void OLE2unregisterControlWindow(UIManager* document, HWND window);
LRTAPI int OLE2hasControlWindows(UIManager* document);
// The data source of an OLE object set from a table link and field: 0, 33089 or 33090.
struct TableLink;
LRTAPI int OLE2dataSourceFromField(UIObject* o, TableLink* link, std::uint16_t field);
// Shows or hides the control windows of every OLE object in a container by whether each is to
// be shown.
LRTAPI void OLE2updateVisibility(UIObject* container);

// Ellipses: whether a point lies in the oval of the bounds (twips of the document).
LRTAPI int ELLpointInOval(UIObject* ellipse, const LongRect* bounds, LongPoint point);

// Lines: the start and end points of the bounds by the direction signs; the polyline with its
// arrowheads (2, 6 or 10 points; points holds at least 10).
LRTAPI void LNendPoints(const FormLine* line, const LongRect* bounds, LongPoint* start, LongPoint* end);
LRTAPI int LNpolyline(const FormLine* line, const LongRect* bounds, LongPoint* points);

// One screen pixel in twips for a screen design or without a document, 20 for printer designs.
LRTAPI std::int16_t FMgetDefaultThickness(UIManager* document);

// The design grid (intervals in sixteenths of a twip).
LRTAPI std::int32_t FMsnapToGridX(UIManager* document, std::int32_t x);
LRTAPI std::int32_t FMsnapToGridY(UIManager* document, std::int32_t y);
LRTAPI void FMsnapPointToGrid(UIManager* document, LongPoint* point);
// Edge flags 0x1 left, 0x2 right, 0x4 top, 0x8 bottom; an edge that did not move is cleared.
LRTAPI std::uint32_t FMsnapRectToGrid(UIManager* document, LongRect* r, std::uint32_t edges);
LRTAPI int FMgridCalculateInterval(UIManager* document);
LRTAPI void FMgridSetInterval(std::int32_t* interval, int units, int major, int subdivisions);
LRTAPI void FMsetDocumentGridUnits(UIManager* document, int units);

// Groups. The survey of the selection: 1 several objects of one container, -1 one group, else 0.
struct FMgroupInfo {
  std::int32_t mode;  // 1 survey, 0 move
  LongRect bounds;
  UIObject* group;
  UIObject* container;
  UIObject* last;
  std::int32_t count;
  std::int32_t groups;
};
LRTAPI int FMcanGroupSelection(UIManager* document, FMgroupInfo* info);
LRTAPI int FMgroupSelection(UIManager* document);
LRTAPI int FMungroupSelection(UIManager* document);

// Bitmaps: the frame, the picture, the magnification (percent, -1 best fit), the no-select
// flag, the raster operation, the cached picture at its scale and the best-fit scale.
struct BitmapRec;
struct FormBitmap : FormObj {
  FormFrame frame;
  struct {
    std::int32_t kind;  // -1 blank, 0 a packed DIB
    std::int32_t borrowed;
    void* dib;
  } image;
  std::int32_t magnification;
  std::uint32_t noSelect;
  std::uint32_t spare[2];
  std::uint32_t rasterOp;
  HBITMAP cached;
  std::int32_t cachedScale;
  std::int32_t bestFitScale;
};
// The picture record of a Bitmap object (the graphics services' record).
inline BitmapRec* FMbitmapImage(FormBitmap* b) { return reinterpret_cast<BitmapRec*>(&b->image); }
// Replaces the picture with the record handed over (its block is freed); 0.
LRTAPI int FormBitmapSetImage(UIObject* o, BitmapRec* record);
LRTAPI int FormBitmapTakeImage(UIObject* o, BitmapRec* out);
// Paste (the clipboard's picture; 33813 when it holds none) and Paste From... (a picture file
// chosen in the file dialog; a file the readers refuse is logged, then 33042) into a Bitmap
// object; a refused picture leaves the object's own as it was.
LRTAPI int FormBitmapPaste(UIManager* document, UIObject* bitmap);
LRTAPI int FormBitmapPasteFromFile(UIManager* document, UIObject* bitmap);
// Realises the picture's palette in its form's device context: the number of entries that
// changed (0 on a device without palette).
LRTAPI UINT FormBitmapRealizePalette(UIObject* o);
// The palette of an OLE object's picture realised in its document's drawing context: the
// number of entries realised; 0 when it holds nothing or the device has no palette.
LRTAPI UINT FormOleRealizePalette(UIObject* o);
// The class type of the objects a design tool makes (1 Box ... 13 Notebook, 17 Page), 0 for
// the selection and the tools that make none.
LRTAPI std::uint32_t FMtoolClassType(std::int32_t tool);
