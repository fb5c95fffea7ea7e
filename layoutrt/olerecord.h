// The OLE object's record as the families below the OLE objects' own see it: its kind, state
// flags and commands, the record itself, and the calls those families make of it through a
// table that the OLE family registers when the library loads (until it is there an OLE object
// has no content extent to pan over and no native control's class to name).
#pragma once
#include <cstdint>
#include <string>

#include "layoutrt/layoutrt.h"
#include "win32/oleauto.h"

namespace layoutrt {

struct OleHeld;

constexpr std::uint32_t kFMTypeOle = 37;

// What the object holds: 0 an ActiveX control, 1 a native control, 3 an OLE document or
// nothing.
constexpr std::uint32_t kOleKindControl = 0, kOleKindNative = 1, kOleKindDocument = 3;
// State flags of the object.
constexpr std::uint32_t kOleStControl = 0x1,        // the held object is a control
                        kOleStLoaded = 0x2,         // from load until the ids are resolved
                        kOleStNativeLoaded = 0x4,   // a native control came from the file
                        kOleStRebind = 0x8,         // the data source is to be bound again
                        kOleStWritingValue = 0x10,  // the value is being read for its table
                        kOleStReadingBound = 0x20,  // the bound field's value is being set
                        kOleStEditAllowed = 0x40,   // the control edits its value unasked
                        kOleStVisibilityPending = 0x80,
                        kOleStWantKeys = 0x4000;    // the control takes the keys (setOCXWantKeys)
// The OLE commands of the object (its OLE command operation: code, argument, answer).
constexpr int kOleCmdCanPaste = 0, kOleCmdPaste = 1, kOleCmdDropQuery = 2, kOleCmdPasteEntry = 3, kOleCmdCreate = 4,
              kOleCmdCanInsert = 5, kOleCmdInsert = 6, kOleCmdVerbMenu = 7, kOleCmdRunVerb = 8, kOleCmdEndInPlace = 9,
              kOleCmdInPlace = 10, kOleCmdIsLink = 11, kOleCmdDropFeedback = 12, kOleCmdUpdateLinks = 14;
// The object's record.
struct FormOle : FormObj {
  FormFrame frame;
  std::int16_t magnification;  // percent, -1 best fit
  std::uint32_t kind;
  std::uint32_t oleState;
  char identity[40];  // the native control's window class name, or the control's class id
  std::uint32_t foreColour, colour;
  std::uint32_t boundLink;   // the data source's table link number, 0 unbound
  std::uint16_t boundField;  // and its field number
  OleHeld* held;
};

inline FormOle* asOle(UIObject* o) { return static_cast<FormOle*>(o); }
inline bool isOle(const UIObject* o) { return o && o->cls && o->cls->key == kFMTypeOle; }

// A class id in registry form ("{8856F961-340A-11D0-A96B-00C04FD705A2}"), empty when it cannot
// be written.
std::string oleClassIdText(const CLSID& id);

struct FMoleCalls {
  // The object's content extent from the picture it shows (its inner box at least): the range
  // its scroll offset pans over.
  void (*contentExtent)(UIObject* o);  // FMoleContentExtent
  // The window class of the native control the object holds, empty when it holds none.
  std::string (*nativeClassName)(UIObject* o);
  // The field whose value the object displays (an OLE field's display object).
  void (*setOwnerField)(UIObject* o, UIObject* field);
};
void FMsetOleCalls(const FMoleCalls* calls);
// The registered calls, or the ones that do the least.
const FMoleCalls& FMoleCallsOf();

}  // namespace layoutrt
