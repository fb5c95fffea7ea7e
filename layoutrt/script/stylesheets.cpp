// A form's style sheet and prototypes as scripts reach them: the style sheet's name, loading and
// saving one, reading and changing a property of the prototype of a design tool's object class,
// choosing the current design tool, reading and setting the selected objects, and reloading the
// form's string list. Each method works on
// the Form value's document, or on the running form's in the forms without a Form.
#include <cstdint>
#include <cstring>
#include <string>

#include "coresvc/dbsvc.h"
#include "coresvc/dosfile.h"
#include "coresvc/pathutil.h"
#include "displayint.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "layoutrt/shapes.h"
#include "objsvc/props.h"
#include "win32/user.h"

namespace lrstylesheets {
using namespace layoutrt::display;
using A = kelDatum* const*;

constexpr int kNameLimit = 260;
constexpr int kMismatch = 34835, kParameter = 34840, kNoPrototype = 34871, kNotCreated = 34876,
              kSetFailed = 34883, kGetFailed = 34884, kBadPropertyName = 34893, kDocumentNotOpen = 34994,
              kBadExtension = 35012, kFileMissing = 35063, kStringTooLong = 35066, kOutOfMemory = 33025;
constexpr int kReasonEmpty = 27440, kReasonExists = 27521, kReasonInvalid = 27528;
constexpr WPARAM kSelectTool = 7600;  // the form window's command that takes a design tool

// The document a method acts on: the Form value's when it is open (the open check raising when
// it is not), else the running form's.
template <bool WithForm>
UIManager* documentFor(A a) {
  if (!WithForm) return runningForm();
  kelDisplay* v = kelDisplayOf(a[0]);
  if (!v) kelexec::kelTFInternalError(34818, ".\\ui\\display", __LINE__);
  kelDisplay::checkOpen(v, 1);
  return documentOf(v->scope);
}
FormDocument* recordOf(UIManager* d) { return static_cast<FormDocument*>(static_cast<UIObject*>(d)); }
HWND desktopOfDocument(UIManager* d) {
  FormDocument* doc = d ? recordOf(d) : nullptr;
  return doc && doc->owner ? doc->owner : desktopWindow();
}
VNMSession* sessionOf(UIManager* d) {
  FormDocument* doc = d ? recordOf(d) : nullptr;
  if (doc && doc->session) return static_cast<VNMSession*>(doc->session);
  HWND desktop = desktopOfDocument(d);
  return desktop ? VNMgetSession(desktop) : nullptr;
}
// A name in full in the document's session; false (the code logged) when it cannot be expanded.
bool fullName(UIManager* d, const std::string& name, std::string& out) {
  char path[VNM_PATH_MAX + 1] = {};
  VNMSession* session = sessionOf(d);
  const int code = session ? VNMfullPathname(session, const_cast<char*>(name.c_str()), path) : 0;
  if (code) {
    warn(code);
    return false;
  }
  out = session ? path : name;
  return true;
}
int stringResult(kelDatum* r, const char* text) {
  if (!r) return 1;
  kelRetype(r, kelClassString);
  kelAssignString(r, text);
  return 1;
}

// The object class of a design tool's prototype (a class type of the forms engine), 0 for none.
std::uint32_t toolClass(std::int32_t tool) { return FMtoolClassType(tool); }
std::int32_t toolArg(kelDatum* arg) {
  kelDatum* v = arg ? kelResolveOperand(arg) : nullptr;
  if (!v || !kelIsAssigned(v)) fail(34832);
  if (v->classId == kelClassSmallInt) return kelSmallIntValue(v);
  if (v->classId == kelClassLongInt) return kelLongIntValue(v);
  char text[32] = {};
  if (!kelArgToString(v, text, int(sizeof text))) fail(34837);
  return std::int32_t(std::strtol(text, nullptr, 10));
}
// The class record of a tool's prototype; 34871 for a tool without one.
UIClassInfo* protoClass(std::int32_t tool) {
  const std::uint32_t type = toolClass(tool);
  UIClassInfo* cls = type ? GetUIClassInfo(type) : nullptr;
  if (!cls) fail(kNoPrototype);
  return cls;
}
// The method's error for a property of a prototype: the property, the object and its class.
[[noreturn]] void propertyFailed(int code, const std::string& name, UIObject* proto, const UIClassInfo* cls) {
  const char* className = cls && cls->className ? cls->className : "";
  kelexec::kelTFError(kelMsgClass, code, name.c_str(), std::uint32_t(proto ? UIOhandle(proto) : 0), &className);
}
// The property id of a script name; 34893 then the method's error for a name that is none.
std::uint32_t propertyId(const std::string& name, int failure, UIObject* proto, const UIClassInfo* cls) {
  const std::uint32_t id = servicePropertyIdOf(name.c_str());
  if (id) return id;
  kelexec::kelTFRecordWarning(kelMsgClass, kBadPropertyName, name.c_str());
  propertyFailed(failure, name, proto, cls);
}

// ---- style sheets ----------------------------------------------------------------------------

template <bool WithForm>
int getStyleSheet(int, A a, kelDatum* r) {
  UIManager* d = documentFor<WithForm>(a);
  FormDocument* doc = d ? recordOf(d) : nullptr;
  char name[kNameLimit + 1] = {};
  StyleSheetFileName(desktopOfDocument(d), doc && doc->styleSheet != 0xFFFF ? doc->styleSheet : -1, name);
  return stringResult(r, name);
}

template <bool WithForm>
int setStyleSheet(int, A a, kelDatum* r) {
  answer(r, false);
  UIManager* d = documentFor<WithForm>(a);
  kelDatum* arg = a[WithForm ? 1 : 0];
  std::string name;
  if (!argText(arg, name)) {
    kelScriptError e{kelMsgClass, kMismatch};
    e.classA = arg ? kelResolveOperand(arg)->classId : 0;
    e.classB = kelClassString;
    kelRaise(e);
  }
  if (name.empty()) {
    kelScriptError e{kelMsgClass, kParameter};
    e.texts[0] = "Form";
    e.texts[1] = "Method";
    e.texts[2] = "setStyleSheet";
    e.texts[3] = "fileName";
    e.number = kReasonEmpty;
    kelRaise(e);
  }
  if (!d) return 1;
  std::string path;
  if (!fullName(d, name, path)) return 1;
  const char* extension = GetExtension(path.c_str());
  if (!extension || !*extension) {
    // Without an extension: the screen sheet, else the printer sheet of that name.
    char withExtension[kNameLimit + 1] = {};
    if (VNMaddExtension(sessionOf(d), withExtension, path.c_str(), "ft")) {
      static const std::int32_t limit = kNameLimit;
      kelexec::kelTFError(kelMsgClass, kStringTooLong, &limit);
    }
    std::string screen = withExtension;
    if (!FileExists(screen.c_str())) {
      char printer[kNameLimit + 1] = {};
      if (VNMaddExtension(sessionOf(d), printer, path.c_str(), "fp") || !FileExists(printer)) {
        kelexec::kelTFWarning(kelMsgClass, kFileMissing, screen.c_str());
        return 1;
      }
      screen = printer;
    }
    path = screen;
  } else if (lstrcmpiA(extension, "ft") != 0 && lstrcmpiA(extension, "fp") != 0) {
    kelexec::kelTFWarning(kelMsgClass, kBadExtension, extension);
    return 1;
  }
  if (const int code = FMloadTools(d, path.c_str())) {
    kelexec::kelTFWarning(kelMsgClass, code, path.c_str());
    return 1;
  }
  return answer(r, true);
}

// 34876 for a sheet that cannot be written where it was asked for.
void notCreated(const std::string& name, int reason) {
  // The message names the class, the method, the file and the reason.
  kelexec::kelTFWarning(kelMsgClass, kNotCreated, "Form", "saveStyleSheet", name.c_str(), kelexec::kelTFResId(reason));
}
int saveStyleSheet(int, A a, kelDatum* r) {
  answer(r, false);
  kelDisplay* v = kelDisplayOf(a[0]);
  if (!v) kelexec::kelTFInternalError(34818, ".\\ui\\display", __LINE__);
  if (!kelDisplay::isOpen(v, 0)) {
    warn(kDocumentNotOpen);
    return 1;
  }
  UIManager* d = documentOf(v->scope);
  std::string name;
  if (!argText(a[1], name) || name.empty()) {
    notCreated(name, kReasonInvalid);
    return 1;
  }
  kelDatum* overwrite = a[2] ? kelResolveOperand(a[2]) : nullptr;
  const bool replace = overwrite && kelIsAssigned(overwrite) && overwrite->classId == kelClassLogical &&
                       static_cast<kelLogical*>(overwrite)->value != 0;
  std::string path;
  if (!fullName(d, name, path)) return 1;
  if (!replace && FileExists(path.c_str())) {
    notCreated(path, kReasonExists);
    return 1;
  }
  char buffer[kNameLimit] = {};
  if (path.size() >= sizeof buffer) {
    static const std::int32_t limit = kNameLimit - 1;
    kelexec::kelTFWarning(kelMsgClass, kStringTooLong, &limit);
    return 1;
  }
  std::memcpy(buffer, path.c_str(), path.size());
  if (const int code = d ? FMsaveTools(d, buffer) : kDocumentNotOpen) {
    warn(code);
    return 1;
  }
  return answer(r, true);
}

// ---- prototypes ------------------------------------------------------------------------------

template <bool WithForm>
int getProtoProperty(int, A a, kelDatum* r) {
  UIManager* d = documentFor<WithForm>(a);
  kelDatum* const* in = a + (WithForm ? 1 : 0);
  UIClassInfo* cls = protoClass(toolArg(in[0]));
  std::string name;
  if (!argText(in[1], name)) fail(34837);
  UIObject* proto = d ? FMgetProto(d, cls) : nullptr;
  UIObject* temporary = nullptr;
  if (!proto) {
    temporary = proto = FMcreateObjectOfClass(d, cls);
    if (!proto) fail(kOutOfMemory);
  }
  struct Release {
    UIObject* o;
    ~Release() {
      if (o) UIOdestroy(o);
    }
  } release{temporary};
  const std::uint32_t id = propertyId(name, kGetFailed, proto, cls);
  if (!r) return 1;
  if (serviceGetProperty(UIOhandle(proto), std::int32_t(id), r) != 0) propertyFailed(kGetFailed, name, proto, cls);
  return 1;
}

template <bool WithForm>
int setProtoProperty(int, A a, kelDatum* r) {
  answer(r, false);
  UIManager* d = documentFor<WithForm>(a);
  kelDatum* const* in = a + (WithForm ? 1 : 0);
  UIClassInfo* cls = protoClass(toolArg(in[0]));
  UIObject* proto = d ? FMgetProto(d, cls) : nullptr;
  if (!proto) fail(kNoPrototype);
  std::string name, text;
  if (!argText(in[1], name)) fail(34837);
  const std::uint32_t id = propertyId(name, kSetFailed, proto, cls);
  if (!argText(in[2], text)) return 1;
  return answer(r, PRputPropString(proto, id, text.c_str()) == 0);
}

// ---- design tools and string lists -----------------------------------------------------------

int selectCurrentTool(int, A a, kelDatum* r) {
  answer(r, false);
  kelDisplay* v = kelDisplayOf(a[0]);
  UIManager* d = v ? documentOf(v->scope) : nullptr;
  if (!d) fail(kDocumentNotOpen);
  const std::int32_t tool = toolArg(a[1]);
  if (tool < 0 || tool > 12) fail(kNoPrototype);
  if (HWND form = formWindowOf(d); form && IsWindow(form))
    SendMessageA(form, WM_COMMAND, kSelectTool, LPARAM(std::uint32_t(tool) << 16));
  return answer(r, true);
}

// getSelectedObjects(var objects): the document's selected objects, in the order of its object
// tree, as UIObject values bound to them for an Array of UIObject, else as their full names.
struct Selection {
  kelDatum* array;
  bool bound;
};
std::uint16_t addSelected(UIObject* o, void* data) {
  auto* s = static_cast<Selection*>(data);
  if ((o->objectFlags & kUIOManager) || !DescendedFrom(o, kFMTypeFormObj) ||
      !(static_cast<FormObj*>(o)->selectState & kFOSelSelected))
    return 0;
  if (s->bound) {
    const std::uint32_t n = kelArrayCount(s->array);
    kelArrayReSize(s->array, n + 1);
    auto* element = static_cast<kelReference*>(kelArrayElementAt(s->array, n, 0));
    kelReference::attachTo(element, nullptr, 0, UIOhandle(o), 0);
  } else {
    char path[256] = {};
    UIOpathName(o, nullptr, path);
    kelAnnn text;
    kelInitString(&text);
    kelAssignString(&text, path);
    kelArrayAddLast(s->array, &text);
    kelDestroy(&text);
  }
  return 0;
}
int getSelectedObjects(int, A a, kelDatum* r) {
  UIManager* d = documentFor<true>(a);
  kelDatum* array = a[1] ? kelResolveOperand(a[1]) : nullptr;
  if (!array || array->classId != kelClassArray) kelexec::kelTFInternalError(34818, ".\\ui\\display", __LINE__);
  kelArrayClearElements(array);
  Selection s{array, static_cast<kelArray*>(array)->elementClass == kelClassUIObject};
  if (d) UIOenumerate(d, addSelected, &s, 0, 1);
  if (r) {
    kelRetype(r, kelClassSmallInt);
    kelAssignLong(r, std::int32_t(kelArrayCount(array)));
  }
  return 1;
}

// setSelectedObjects(objects, select): each element's object (a UIObject's designation, else the
// object a name designates from the current self) takes the select value as its Select property.
int setSelectedObjects(int, A a, kelDatum*) {
  documentFor<true>(a);
  kelDatum* array = a[1] ? kelResolveOperand(a[1]) : nullptr;
  kelDatum* select = a[2] ? kelResolveOperand(a[2]) : nullptr;
  if (!array || array->classId != kelClassArray || !select) return 1;
  constexpr std::int32_t kSelect = 217;
  for (std::uint32_t i = 0; i < kelArrayCount(array); ++i) {
    kelDatum* element = kelArrayElementAt(array, i, 0);
    std::uint32_t object = 0;
    if (element && element->classId == kelClassUIObject) {
      object = resolveReference(element);
    } else if (std::string name; element && argText(element, name)) {
      alignas(8) unsigned char storage[sizeof(kelReference)];
      auto* named = reinterpret_cast<kelReference*>(storage);
      kelInitUIObject(named);
      kelReference::setName(named, name.c_str());
      object = resolveReference(named);
      kelDestroy(named);
    }
    if (object) serviceSetProperty(object, kSelect, select);
  }
  return 1;
}

int stringListRefresh(int, A a, kelDatum* r) {
  answer(r, false);
  kelDisplay* v = kelDisplayOf(a[0]);
  if (!v || !kelDisplay::isOpen(v, 0)) fail(34832);
  UIManager* d = documentOf(v->scope);
  if (!d) return 1;
  if (const int code = FMLoadStringList(d)) fail(code);
  return answer(r, true);
}

constexpr std::uint8_t Fm = kelClassForm, Rp = kelClassReport;
const kelRoutineBinding kBindings[] = {
    {Fm, 139, "setStyleSheet", setStyleSheet<true>},
    {Fm, 140, "getStyleSheet", getStyleSheet<true>},
    {Fm, 141, "setStyleSheet", setStyleSheet<false>},
    {Fm, 142, "getStyleSheet", getStyleSheet<false>},
    {Fm, 143, "getProtoProperty", getProtoProperty<true>},
    {Fm, 144, "setProtoProperty", setProtoProperty<true>},
    {Fm, 145, "getProtoProperty", getProtoProperty<false>},
    {Fm, 146, "setProtoProperty", setProtoProperty<false>},
    {Fm, 147, "saveStyleSheet", saveStyleSheet},
    {Fm, 148, "selectCurrentTool", selectCurrentTool},
    {Fm, 111, "getSelectedObjects", getSelectedObjects},
    {Fm, 112, "setSelectedObjects", setSelectedObjects},
    {Fm, 160, "stringListRefresh", stringListRefresh},
    {Rp, 69, "setStyleSheet", setStyleSheet<true>},
    {Rp, 70, "getStyleSheet", getStyleSheet<true>},
    {Rp, 71, "getProtoProperty", getProtoProperty<true>},
    {Rp, 72, "setProtoProperty", setProtoProperty<true>},
    {Rp, 73, "saveStyleSheet", saveStyleSheet},
    {Rp, 74, "selectCurrentTool", selectCurrentTool},
    {Rp, 50, "getSelectedObjects", getSelectedObjects},
    {Rp, 51, "setSelectedObjects", setSelectedObjects},
    {Rp, 83, "stringListRefresh", stringListRefresh},
};
[[gnu::constructor]] void bind() { kelAddRoutineBindings(kBindings, int(sizeof kBindings / sizeof kBindings[0])); }

}  // namespace lrstylesheets
