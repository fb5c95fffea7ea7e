// The OLE object of forms: what it holds (a native control through its site, or an OLE object
// kept as its stored bytes), its record in documents, and the cached picture it shows.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "layoutrt/layoutrt.h"
#include "layoutrt/layoutrtapi.h"
#include "olerecord.h"
#include "objsvc/props.h"
#include "win32/gdi.h"
#include "win32/oledrag.h"

struct BIOSTRUCT;
struct OLE2STORAGE;

namespace layoutrt {
namespace nwc {
class NativeSite;
class EventSink;
}  // namespace nwc
namespace olesite {
class PartSite;
}  // namespace olesite

// The entry that the paste-special command fills in for the Paste Special dialog: the format
// offered (the registered "Embed Source" or "Link Source", a storage of the content), its name
// and result texts, and the dialog's own words.
struct OlePasteEntry {
  FORMATETC format;
  const char* formatName;
  const char* resultText;
  DWORD flags;
  DWORD scratch;
};
// The codes the form container's drop target passes to the current object.
constexpr int kOleCmdFormatCount = 2, kOleCmdFormat = 3, kOleCmdDrop = 4, kOleCmdDragFeedback = 12;

// The event of a control that a script method of the object handles: the method's id and the
// catalog entry its parameters are checked against.
struct OleEventMethod {
  std::uint32_t id;
  std::string entry;
};

// The object's parts that own memory (one per object, made with it).
struct OleHeld {
  // The held OLE object's storage (its two sizes kept with it), from which a site would be
  // made on first use; none for a native control or an empty object.
  OLE2STORAGE* pending = nullptr;
  std::string dataSource;
  std::uint8_t font[8] = {};
  // The cached picture as a packed DIB, exactly as read; its bitmap made on first drawing.
  std::vector<std::uint8_t> picture;
  HBITMAP cached = nullptr;
  // Without a cached picture, the picture the object's OLE 1 form carries (a packed DIB), which
  // is only shown: it is saved with the object's storage.
  std::vector<std::uint8_t> presentation;
  bool presentationRead = false;
  // Records after the object's own that this build does not read, kept in order.
  std::vector<std::uint8_t> rest;
  nwc::NativeSite* native = nullptr;  // a counted reference
  // The site of the held OLE document (or control), made once the form can host it; a
  // counted reference. It uses `pending` as its storage record.
  olesite::PartSite* site = nullptr;
  bool siteRefused = false;  // the bridge made no part: the object draws its own picture
  bool hasBoundProperty = false;   // the control has a default bound property:
  std::int32_t boundProperty = 0;  // its member id
  std::uint16_t boundType = 0;
  UIObject* ownerField = nullptr;  // the field whose value the object displays
  int lastPasteLink = 0;
  nwc::EventSink* sink = nullptr;  // held by the site while connected
  std::deque<OleEventMethod> methods;
  // The window inside the control that had the focus when the object lost it.
  HWND focusWindow = nullptr;
  ~OleHeld();
};


// Names an unnamed control object (a name starting with "#") "#<name><id>": its ProgID, or
// the native control's window class name, up to its first "." and at most 28 characters, or
// "CONTROL" when none can be read, then the object's id; the document makes it unique.
LRTTESTAPI void FMoleNameControl(UIObject* o);
// The data source "[table.field]" set (an empty text unbinds): 0, 33089 or 33090; the
// design is marked changed (the document modified while it runs).
int FMolePutDataSource(UIObject* o, const char* text);
// Whether the object's control window is to be shown.
LRTTESTAPI int FMoleControlShown(UIObject* o);
// A bound control takes its field's value when it is to be bound again.
void FMoleRefreshBound(UIObject* o);
// The value of an ActiveX control: its bound property read (refreshed from its field first)
// or written through its automation interface. A control without a bound property reads
// blank. 0 or an error code.
int FMoleControlValue(UIObject* o, ValueProp* value, bool put);
// The notices of the data model.
void FMsetupOleData(UIClassInfo* cls);
// The OLE commands of the class.
void FMsetupOleCommands(UIClassInfo* cls);
// The object's own setFocus and removeFocus: the keyboard focus into its control window and
// back to the form's window.
void FMsetupOleFocus();
// The class record's set-up (class 37).
void FMsetupOleClass(UIClassInfo* cls);
// The OLE object's window in its form: the control window of its native site placed over the
// object's box and shown when the form has a window. 1 when the object has a control window.
LRTTESTAPI int FMoleAttachControl(UIObject* o);
// The object's content extent from the picture it shows (its inner box at least): the range
// its scroll offset pans over.
void FMoleContentExtent(UIObject* o);
// The pixel rectangle of the object's inner box in its form's window.
RECT FMoleControlRect(UIObject* o);
// The mode change of the OLE object (in the run family): its control follows the document's
// mode, and in run mode its events reach the object's script methods.
int FMoleModeChange(UIObject* o, int phase);
// Connects the object's control events to its script methods while its form runs, and lets
// go of them in design.
void FMoleFollowMode(UIObject* o);
// The object's part site, made once the form has a window and the desktop's OLE bridge is
// loaded and the object holds an OLE document; null otherwise.
LRTTESTAPI olesite::PartSite* FMoleSite(UIObject* o);
// Closes and lets go of the object's site.
void FMoleDropSite(UIObject* o);
// Lets go of the object's event sink.
void FMoleDisconnectEvents(UIObject* o);

}  // namespace layoutrt
