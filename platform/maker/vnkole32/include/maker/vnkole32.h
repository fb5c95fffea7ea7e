// The OLE bridge VNKOLE32: the application OLE object (the library's ordinal 1), its class
// manager, and the inner objects the manager makes for the forms engine's containers and sites
// and for the desktop's application object (the service, through which parts reach their frame).
// No OLE server or control can be reached here: a part holds its object's storage and the
// picture presenting it, and answers every request for its server plainly that none is there.
#pragma once
#include "win32/combase.h"
#include "win32/gdi.h"
#include "win32/oleauto.h"
#include "win32/oledrag.h"
#include "win32/storage.h"
#include "win32/user.h"

// The bridge's interface ids: {0002Annn-0000-0000-C000-000000000046}.
constexpr GUID VnkBridgeIid(std::uint32_t n) { return GUID{0x0002A000u + n, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}; }
inline constexpr IID IID_IKPart = VnkBridgeIid(0x104);
inline constexpr IID IID_IKSite = VnkBridgeIid(0x105);
inline constexpr IID IID_IKContainer = VnkBridgeIid(0x106);
inline constexpr IID IID_IKDocument = VnkBridgeIid(0x107);
inline constexpr IID IID_IKService = VnkBridgeIid(0x108);
inline constexpr IID IID_IKApplication = VnkBridgeIid(0x109);
inline constexpr IID IID_IKClassMgr = VnkBridgeIid(0x10A);
inline constexpr IID IID_IKDataConsumer = VnkBridgeIid(0x111);
inline constexpr IID IID_IKDataProvider = VnkBridgeIid(0x112);
inline constexpr IID IID_IKWindow = VnkBridgeIid(0x113);
inline constexpr IID IID_IKDataNegotiator = VnkBridgeIid(0x114);
inline constexpr IID IID_IKDropDest = VnkBridgeIid(0x115);
inline constexpr IID IID_IKLinkInfo = VnkBridgeIid(0x10B);
inline constexpr IID IID_IKControl = VnkBridgeIid(0x120);
inline constexpr IID IID_IKControlSite = VnkBridgeIid(0x121);

// What the class manager makes, by kind (the service is made once, by the desktop's
// application object, aggregated with it).
constexpr DWORD kVnkService = 1, kVnkDocument = 2, kVnkPart = 3, kVnkControl = 11, kVnkFont = 12;
#define OLE_E_CANT_BINDTOSOURCE ((HRESULT)0x8004000AL)
#define OLE_E_NOTRUNNING ((HRESULT)0x80040005L)

// A part's creation record: 1, the creation mode (1 or 8 when loading, 7 for a new control),
// the container, 0, and the storage of the object.
struct VnkCreation {
  DWORD one;
  DWORD mode;
  IUnknown* container;
  DWORD zero;
  IStorage* storage;
};
// A verb as the part answers it: the name (wide), the verb number, the menu flags.
struct VnkVerb {
  LPOLESTR name;
  LONG verb;
  DWORD flags;
};

struct IKClassMgr : IUnknown {
  // A new inner object of the kind, its controlling unknown `outer` (kinds 2, 3 and 11 are
  // aggregated; the service of kind 1 only is, it refuses a null outer; the font of kind 12 is
  // not: it refuses an outer with CLASS_E_NOAGGREGATION);
  // CLASS_E_CLASSNOTAVAILABLE for any other kind. The font is a dispatch object with the
  // standard font properties: Name (0, BSTR), Size (2, CY in points), Bold (3), Italic (4),
  // Underline (5), Strikethrough (6) (VT_BOOL), Weight (7) and Charset (8) (VT_I2).
  virtual HRESULT STDMETHODCALLTYPE CreateObject(DWORD kind, IUnknown* outer, IUnknown** inner) = 0;
};

struct IKApplication;

// A part, its operations in the places the sites call them at (QueryInterface is 0).
struct IKPart : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  // 6: draws the picture presenting the object into the rectangle (logical units of the device,
  // HIMETRIC as the sites map it); S_FALSE without one.
  virtual HRESULT STDMETHODCALLTYPE Draw(HDC dc, const RECT* rect, const RECT* window, DWORD aspect, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
  // 8: writes the object into a storage (its own storage: nothing to do).
  virtual HRESULT STDMETHODCALLTYPE Save(IStorage* into, BOOL sameAsLoad, DWORD flags) = 0;
  // 9: takes the object's storage from the creation record (a counted reference).
  virtual HRESULT STDMETHODCALLTYPE Initialize(IUnknown* site, const VnkCreation* record) = 0;
  // 10: lets go of the storage.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // 11: the frame the object opens in place in: the application object the desktop gave the
  // bridge's service (a new reference); E_FAIL when no desktop gave one.
  virtual HRESULT STDMETHODCALLTYPE Frame(IKApplication** frame) = 0;
  // 12: S_OK when the object can open in place; S_FALSE here.
  virtual HRESULT STDMETHODCALLTYPE CanInPlaceActivate() = 0;
  // 13, 14: the object's extent in pixels and its rectangle.
  virtual HRESULT STDMETHODCALLTYPE SetExtent(const SIZE* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRectangle(const RECT* rect) = 0;
  // 15: leaves the in-place user interface.
  virtual HRESULT STDMETHODCALLTYPE UIDeactivate(BOOL flag) = 0;
  // 16: shows or hides the server's window: no server is running.
  virtual HRESULT STDMETHODCALLTYPE Show(BOOL show) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
  // 18: the verb of an index: S_FALSE past the last (there are none without a server).
  virtual HRESULT STDMETHODCALLTYPE GetVerb(LONG index, VnkVerb* verb) = 0;
  // 19: runs a verb: OLE_E_CANT_BINDTOSOURCE, no server can be started here.
  virtual HRESULT STDMETHODCALLTYPE DoVerb(LONG verb) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
  // 25: the object's logical palette (task memory), S_FALSE and none when it has none.
  virtual HRESULT STDMETHODCALLTYPE GetPalette(LOGPALETTE** palette) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
  // 27: an interface of the server's object: none is there.
  virtual HRESULT STDMETHODCALLTYPE ServerInterface(REFIID iid, void** out) = 0;
  // 28: the object's type name (task memory), from its class's program id, else "Object".
  virtual HRESULT STDMETHODCALLTYPE GetTypeName(DWORD form, LPOLESTR* name) = 0;
  // 29: S_OK while the object is active; S_FALSE here.
  virtual HRESULT STDMETHODCALLTYPE IsActive() = 0;
};

// The bridge document of a form container: it records its container; it has no server
// documents to show, so what it is told of the form's state it only keeps.
struct IKDocument : IUnknown {
  // 3: the container it serves (not counted: it is the controlling unknown).
  virtual HRESULT STDMETHODCALLTYPE Initialize(IUnknown* container) = 0;
  // 4: the form's zoom or layout changed.
  virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
  // 5: the form's window was activated or deactivated.
  virtual HRESULT STDMETHODCALLTYPE Activate(BOOL active) = 0;
  // 6: the form goes.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // 7: the focus left the form: in-place user interfaces are dropped.
  virtual HRESULT STDMETHODCALLTYPE DropInPlaceUI(BOOL flag) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
  // 9: the links dialog: no linked object can be reached here.
  virtual HRESULT STDMETHODCALLTYPE LinksDialog() = 0;
  // The container, the window state (bit 0 active) and how often it was refreshed.
  virtual HRESULT STDMETHODCALLTYPE State(IUnknown** container, DWORD* active, DWORD* refreshes) = 0;
};

// A control of a control site, its operations in the places the site calls them at. The bridge
// makes a control only of a class that an in-process server of this process serves; no library
// is loaded for it.
struct IKControl : IUnknown {
  // 3: makes the control of the class: REGDB_E_CLASSNOTREG when no server of the process has it.
  virtual HRESULT STDMETHODCALLTYPE Create(REFCLSID clsid) = 0;
  // 4: the control's events interface: its class's default source interface (from its
  // IProvideClassInfo); E_NOINTERFACE when it tells none.
  virtual HRESULT STDMETHODCALLTYPE EventsInterface(IID* events) = 0;
  // 5: that interface's type information (a new reference), E_NOINTERFACE without one.
  virtual HRESULT STDMETHODCALLTYPE EventsTypeInfo(ITypeInfo** info) = 0;
  // 6: advises the sink on the control's connection point of its events interface, in place
  // of the one advised before; null only lets go of that one.
  virtual HRESULT STDMETHODCALLTYPE ConnectEvents(IDispatch* sink) = 0;
  // 7: the type information of the control's class (a new reference), E_NOINTERFACE without.
  virtual HRESULT STDMETHODCALLTYPE ClassTypeInfo(ITypeInfo** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
  // 10: lets go of the control.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  // 11: the control's automation interface (a new reference), E_NOINTERFACE without one.
  virtual HRESULT STDMETHODCALLTYPE Dispatch(IDispatch** out) = 0;
  // 12: the ambient properties the form answers (a counted reference is kept).
  virtual HRESULT STDMETHODCALLTYPE SetAmbient(IDispatch* ambient) = 0;
  // 13: tells the control an ambient property changed.
  virtual HRESULT STDMETHODCALLTYPE AmbientChanged(DISPID id) = 0;
};

// What the bridge calls back on a site (the engine's sites answer it), after IUnknown.
struct IKSite : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE InPlaceStateChange(BOOL flag) = 0;       // 3
  virtual HRESULT STDMETHODCALLTYPE DiscardUndoState() = 0;                  // 4
  virtual HRESULT STDMETHODCALLTYPE GetSiteRects(RECT* position, RECT* clip) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE SetSiteRect(const RECT* rect) = 0;       // 6
  virtual HRESULT STDMETHODCALLTYPE SetSiteExtent(const SIZE* size) = 0;     // 7
  virtual HRESULT STDMETHODCALLTYPE GetZoom(LONG* scale) = 0;                // 8: four values
  virtual HRESULT STDMETHODCALLTYPE Invalidate(DWORD kind) = 0;              // 9
  virtual HRESULT STDMETHODCALLTYPE Focus(BOOL flag) = 0;                    // 10
  virtual HRESULT STDMETHODCALLTYPE Reserved11(DWORD, DWORD, DWORD, DWORD) = 0;
  virtual void STDMETHODCALLTYPE Reserved12() = 0;
};

// The frame side of an embedded or in-place object, as a form container or the desktop's
// application object answers it: its window and title, status line, border space, menus and
// accelerators.
struct IKWindow : IUnknown {
  virtual HWND STDMETHODCALLTYPE GetWindow() = 0;                                   // 3
  virtual HRESULT STDMETHODCALLTYPE GetWindowRect(RECT* rect) = 0;                  // 4
  virtual LPCOLESTR STDMETHODCALLTYPE GetWindowTitle() = 0;                         // 5
  virtual HRESULT STDMETHODCALLTYPE AppendWindowTitle(LPCOLESTR text) = 0;          // 6
  virtual HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR text) = 0;              // 7
  virtual HRESULT STDMETHODCALLTYPE RequestBorderSpace(const RECT* widths) = 0;     // 8
  virtual HRESULT STDMETHODCALLTYPE SetBorderSpace(const RECT* widths) = 0;         // 9
  // 10: the frame's pop-ups appended to the shared menu; widths: the six group widths.
  virtual HRESULT STDMETHODCALLTYPE InsertMenus(HMENU menu, LONG* widths) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMenu(HMENU menu, HWND object) = 0;           // 11
  virtual HRESULT STDMETHODCALLTYPE RestoreUI() = 0;                                // 12
  virtual HRESULT STDMETHODCALLTYPE Accelerator(const MSG* message) = 0;            // 13
  virtual HRESULT STDMETHODCALLTYPE GetAccelerators(HACCEL* table) = 0;             // 14
};

// What the bridge calls back on a form container: the window side and the drop target.
struct IKContainer : IKWindow {
  virtual HRESULT STDMETHODCALLTYPE FindDropTarget(POINT at, IUnknown** target) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE AllowInPlace() = 0;                             // 16
  virtual HRESULT STDMETHODCALLTYPE BringToFront() = 0;                             // 17
};

// The desktop's application object: the frame of every in-place object, and the program's
// name, help and unit conversions.
struct IKApplication : IKWindow {
  virtual LPCOLESTR STDMETHODCALLTYPE GetAppName() = 0;                             // 15
  virtual HRESULT STDMETHODCALLTYPE AllowInPlace() = 0;                             // 16
  virtual LONG STDMETHODCALLTYPE Reserved17() = 0;
  virtual LONG STDMETHODCALLTYPE Reserved18() = 0;
  virtual LONG STDMETHODCALLTYPE Reserved19() = 0;
  virtual LONG STDMETHODCALLTYPE Reserved20() = 0;
  // 21: help for a request kind of an object: the frame's help opens at the context the kind
  // stands for; kinds without one show nothing.
  virtual HRESULT STDMETHODCALLTYPE Help(DWORD kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;
  // 23: 1 when the active in-place object took the message, else 0.
  virtual LONG STDMETHODCALLTYPE PreTranslate(const MSG* message) = 0;
  // 24: a modal dialog of the desktop begins (1) or ends (0); the operation table of the
  // application record reaches it as its entry 24.
  virtual HRESULT STDMETHODCALLTYPE ModalState(LONG begins) = 0;
  // 25, 26: device units and hundredths of a millimetre at b units to the inch.
  virtual LONG STDMETHODCALLTYPE DeviceToHimetric(LONG a, LONG b) = 0;
  virtual LONG STDMETHODCALLTYPE HimetricToDevice(LONG a, LONG b) = 0;
};

// The bridge's service, an inner object of the application object: it tells the in-place
// objects of the process what the frame wants of them and gives them the frame.
struct IKService : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
  // 5: the frame's modal state: in-place objects keep their modeless windows still while on.
  virtual HRESULT STDMETHODCALLTYPE ModalState(LONG begins) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  // 7: the application object, the frame of in-place objects (not counted: it is the
  // controlling unknown of the service).
  virtual HRESULT STDMETHODCALLTYPE SetApplication(IKApplication* application) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
  // 10: S_OK when the active in-place object took the message, S_FALSE when none did.
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(const MSG* message) = 0;
  // The modal state as last told (1 while a modal dialog of the frame is up).
  virtual LONG STDMETHODCALLTYPE Modal() = 0;
};

// The drop target of a form container: the form's current object's OLE commands.
struct IKDropDest : IUnknown {
  virtual LONG STDMETHODCALLTYPE CountFormats() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFormat(LONG index, void* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE Drop(IUnknown* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragFeedback(IUnknown* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE Scroll(POINT at) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetScrollRect(RECT* rect) = 0;
};

// A control site's own interface (after IUnknown).
struct IKControlSite : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE BoundPropertyChanged(DISPID id) = 0;
  virtual HRESULT STDMETHODCALLTYPE RequestEdit(DISPID id) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  // HIMETRIC and form positions: flag 4 from HIMETRIC to the form, else back.
  virtual HRESULT STDMETHODCALLTYPE TransformCoords(POINTL* himetric, float* container, DWORD flags) = 0;
};

// The application OLE object (ordinal 1 of VNKOLE32): a new reference; it answers IKClassMgr.
extern "C" __attribute__((visibility("default"))) IUnknown* VnkApplication();
