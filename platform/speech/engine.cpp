// The engine's objects: the voice-command control with its menus of spoken commands, the
// custom-dictation control, the engine control with its speakers, and the string lists
// that menus refer to by name. The controls live in child windows of their host; a live
// voice-command control takes utterances from its folder and reports each command heard.
#include "speech/engine.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "recognise.h"
#include "vrplat/hostpath.h"
#include "win32/registry.h"

namespace vrspeech {
namespace {

// Serves speech control through automation objects that answer by dispatch id, and hosts the
// controls among them in child windows. RegisterSpeechEngine has to run first: it publishes the
// ProgIDs through which CreateControl finds a class, makes the object and ties it to a window. The
// window's timer picks up sound files from the utterance folder and passes them to HearFile, which
// matches them against the commands of every live control's menus and fires the event of the
// control that owns the match. Process-wide lists of live controls and live string lists link
// these steps, and reference counts decide how long each object stays in them.
constexpr const char* kWindowClass = "VRSpeechControl";
constexpr UINT_PTR kListenTimer = 1;

// ---- automation helpers -------------------------------------------------------------
const VARIANT* argAt(const DISPPARAMS* params, UINT i) {
  if (!params || i >= params->cArgs) return nullptr;
  const VARIANT* v = &params->rgvarg[params->cArgs - 1 - i];
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  return v;
}
std::string narrow(const OLECHAR* s) {
  std::string out;
  if (!s) return out;
  // Keeps the low 256 code points as single bytes, so 0xE9 survives and 0x20AC becomes '?'.
  for (; *s; ++s) out.push_back(*s < 0x100 ? char(*s) : '?');
  return out;
}
BSTR wide(const std::string& s) {
  std::u16string w;
  // The unsigned type matters: a byte such as 0xE9 would otherwise be sign-extended to 0xFFE9
  // where char is signed.
  for (unsigned char c : s) w.push_back(char16_t(c));
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(w.data()), UINT(w.size()));
}
// Accepts a string by value or by reference and converts nothing else; a number is refused. On
// false, out keeps what it had, which lets callers pass optional arguments through without
// checking.
bool textOf(const VARIANT* v, std::string& out) {
  if (!v) return false;
  if (v->vt == VT_BSTR) return out = narrow(v->bstrVal), true;
  if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal) return out = narrow(*v->pbstrVal), true;
  return false;
}
bool intOf(const VARIANT* v, LONG& out) {
  if (!v) return false;
  VARIANT converted;
  VariantInit(&converted);
  // Lets the system coerce, so a numeric string or a boolean is accepted as well. The VT_I4 result
  // owns nothing and needs no clearing.
  if (VariantChangeType(&converted, v, 0, VT_I4) != S_OK) return false;
  out = converted.lVal;
  return true;
}
// A caller that wants no result costs no allocation; otherwise the new BSTR belongs to the caller.
HRESULT putText(VARIANT* result, const std::string& s) {
  if (!result) return S_OK;
  VariantInit(result);
  result->vt = VT_BSTR;
  result->bstrVal = wide(s);
  return S_OK;
}
HRESULT putInt(VARIANT* result, LONG n, VARTYPE vt = VT_I4) {
  if (!result) return S_OK;
  VariantInit(result);
  result->vt = vt;
  if (vt == VT_BOOL)
    result->boolVal = n ? VARIANT_TRUE : VARIANT_FALSE;
  else
    result->lVal = n;
  return S_OK;
}
// Takes over the reference the caller of this function holds: it moves into the result, or is
// released when nobody wants the result. The object must not be used afterwards unless another
// reference exists.
HRESULT putObject(VARIANT* result, IDispatch* object) {
  if (!result) {
    object->Release();
    return S_OK;
  }
  VariantInit(result);
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
  return S_OK;
}
constexpr WORD kGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
bool isPut(WORD flags) { return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }

// What the engine's own objects answer besides IUnknown and IDispatch: the object itself, so
// that a control made from a class someone else registered under one of the engine's ProgIDs
// is told from the engine's own.
const IID kEngineObjectIid = {0x5b3f6a10, 0x2c41, 0x4e8b, {0x9d, 0x2a, 0x7c, 0x1e, 0x0f, 0x4b, 0x6a, 0xff}};

// The IUnknown and IDispatch frame of the engine's objects; each answers its members by
// dispatch id alone.
struct Object : IDispatch {
  std::atomic<ULONG> refs{1};
  virtual ~Object() = default;
  virtual HRESULT Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    if (IsEqualIID(iid, kEngineObjectIid)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local since the object may be gone by the time it is returned.
    const ULONG n = --refs;
    if (!n) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT*) override {
    // Clears the result first, so that a Call that fails leaves an empty VARIANT rather than
    // whatever was in it.
    if (result) VariantInit(result);
    return Call(id, flags, params, result);
  }
};

// The engine's own object behind `object`; null for anybody else's.
Object* engineObject(IUnknown* object) {
  void* own = nullptr;
  if (!object || object->QueryInterface(kEngineObjectIid, &own) != S_OK || !own) return nullptr;
  auto* mine = static_cast<Object*>(own);
  mine->Release();  // the caller holds its own reference
  return mine;
}

// A list of texts: 1 the count, the default member the item of a 1-based index, 2 adds a
// text, 4 empties the list.
// The lists this process made: a list handed to a menu must be one of them.
std::set<const IDispatch*>& liveLists() {
  // Allocated and never freed, so a list that is released while the process shuts down can still
  // take itself out.
  static auto* lists = new std::set<const IDispatch*>;
  return *lists;
}

struct Strings : Object {
  std::vector<std::string> items;
  Strings() { liveLists().insert(this); }
  ~Strings() override { liveLists().erase(this); }
  HRESULT Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override {
    std::string text;
    LONG index = 0;
    switch (id) {
      case 0:
        if (!intOf(argAt(params, 0), index)) return DISP_E_PARAMNOTFOUND;
        // Valid indexes run from 1 to the size: with two items, 1 and 2 are answered, 0 and 3 are
        // refused.
        if (index < 1 || size_t(index) > items.size()) return DISP_E_BADINDEX;
        return putText(result, items[size_t(index) - 1]);
      case 1: return (flags & kGet) ? putInt(result, LONG(items.size())) : DISP_E_MEMBERNOTFOUND;
      case 2:
        if (!textOf(argAt(params, 0), text)) return DISP_E_TYPEMISMATCH;
        items.push_back(text);
        return S_OK;
      case 4: items.clear(); return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
};

struct Command {
  LONG id = 0;
  std::string text, category, instruction;
};

struct VoiceControl;

// A menu of spoken commands: 0x60020000 adds a command, 0x60020001 switches the menu on or
// off, 0x60020003 the window it belongs to, 4 attaches a list under a name.
struct Menu : Object {
  std::string application, state;
  std::vector<Command> commands;
  bool active = false;
  LONG window = 0;
  // Each entry holds a reference to its list, released when the entry is replaced or the menu
  // goes.
  std::map<std::string, Strings*> lists;
  ~Menu() override {
    for (auto& [name, list] : lists) list->Release();
  }
  HRESULT Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override {
    switch (id) {
      case 0x60020000: {
        Command c;
        // The number and the text are required. Category and instruction stay empty when they are
        // missing or not strings. Nothing checks for a repeated id, so adding one twice makes two
        // commands.
        if (!intOf(argAt(params, 0), c.id) || !textOf(argAt(params, 1), c.text)) return DISP_E_TYPEMISMATCH;
        textOf(argAt(params, 2), c.category);
        textOf(argAt(params, 3), c.instruction);
        commands.push_back(c);
        return S_OK;
      }
      // Both properties share the reading and writing code after the switch.
      case 0x60020001:
      case 0x60020003: break;
      case 4: {
        std::string name;
        const VARIANT* list = argAt(params, 1);
        if (!textOf(argAt(params, 0), name) || !list || list->vt != VT_DISPATCH || !list->pdispVal)
          return DISP_E_TYPEMISMATCH;
        // The cast below is valid only for a Strings object of this process, and membership in the
        // live set proves that without calling into the foreign object.
        if (!liveLists().count(list->pdispVal)) return DISP_E_TYPEMISMATCH;
        auto* mine = static_cast<Strings*>(list->pdispVal);
        // The new reference is taken before the old one is dropped, so attaching the same list
        // under the same name again cannot destroy it. For a new name the map supplies null and
        // nothing is released.
        mine->AddRef();
        if (Strings* old = std::exchange(lists[name], mine)) old->Release();
        return S_OK;
      }
      default: return DISP_E_MEMBERNOTFOUND;
    }
    LONG value = 0;
    if (isPut(flags)) {
      if (!intOf(argAt(params, 0), value)) return DISP_E_TYPEMISMATCH;
      if (id == 0x60020001)
        active = value != 0;
      else
        window = value;
      return S_OK;
    }
    return id == 0x60020001 ? putInt(result, active, VT_BOOL) : putInt(result, window);
  }
};

// Holds plain pointers without references: CreateControl adds a voice control, and its destructor
// removes it. Like the set of lists, it is never freed.
std::vector<VoiceControl*>& liveControls() {
  static auto* v = new std::vector<VoiceControl*>;
  return *v;
}

// The voice-command control: 0x60020000 registers it, 0x60020001 creates a menu.
struct VoiceControl : Object {
  bool registered = false;
  // One reference per menu, kept for as long as the control lives, so a menu still takes part in
  // recognition after the host has let go of it.
  std::vector<Menu*> menus;
  IDispatch* events = nullptr;
  HWND window = nullptr;
  ~VoiceControl() override {
    auto& live = liveControls();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (Menu* m : menus) m->Release();
    if (events) events->Release();
  }
  HRESULT Call(DISPID id, WORD, DISPPARAMS* params, VARIANT* result) override {
    if (id == 0x60020000) {
      registered = true;
      return S_OK;
    }
    if (id == 0x60020001) {
      auto* m = new Menu;
      if (!textOf(argAt(params, 0), m->application) || !textOf(argAt(params, 1), m->state)) {
        // The creation reference is the only one at this point, so this destroys the half-made
        // menu.
        m->Release();
        return DISP_E_TYPEMISMATCH;
      }
      // Two references are needed: one stays with the menus vector and putObject hands the other
      // to the caller, or drops it.
      m->AddRef();
      menus.push_back(m);
      return putObject(result, m);
    }
    return DISP_E_MEMBERNOTFOUND;
  }
};

// The custom-dictation control: 1 registers it, 4 its window, 5 custom dictation on or off.
struct Dictation : Object {
  bool registered = false, active = false;
  LONG window = 0;
  IDispatch* events = nullptr;
  ~Dictation() override {
    if (events) events->Release();
  }
  HRESULT Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override {
    LONG value = 0;
    switch (id) {
      case 1: registered = true; return S_OK;
      case 4:
      case 5:
        if (isPut(flags)) {
          if (!intOf(argAt(params, 0), value)) return DISP_E_TYPEMISMATCH;
          if (id == 4)
            window = value;
          else
            active = value != 0;
          return S_OK;
        }
        return id == 4 ? putInt(result, window) : putInt(result, active, VT_BOOL);
    }
    return DISP_E_MEMBERNOTFOUND;
  }
};

// The speakers the recogniser knows: its one model serves the user who is logged in.
std::vector<std::string> speakers() {
  const char* user = std::getenv("USER");
  // An unset or empty USER gives the name "User", so the list is never empty and front() in Engine
  // is valid.
  return {user && *user ? user : "User"};
}

// The engine control: 3 the speakers, 4 the current speaker (written, selects one).
struct Engine : Object {
  std::string speaker = speakers().front();
  HRESULT Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override {
    if (id == 3 && (flags & kGet)) {
      auto* list = new Strings;
      // The caller gets a fresh list each time; changing it does not change the known speakers.
      list->items = speakers();
      return putObject(result, list);
    }
    if (id == 4) {
      if (!isPut(flags)) return putText(result, speaker);
      std::string name;
      if (!textOf(argAt(params, 0), name)) return DISP_E_TYPEMISMATCH;
      const auto known = speakers();
      // The name must match exactly, including case; an unknown one leaves the current speaker as
      // it was.
      if (std::find(known.begin(), known.end(), name) == known.end()) return E_INVALIDARG;
      speaker = name;
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
};

template <class T>
struct Factory : IClassFactory {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    T* object = new T;
    const HRESULT hr = object->QueryInterface(iid, out);
    // Drops the creation reference: after a successful QueryInterface the caller's remains, after
    // a failed one the object is destroyed here.
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

struct ClassEntry {
  const char* progId;
  const char* classId;
  IClassFactory* factory;
};
// The one table that registration and removal both walk. An entry with a null factory gets its
// registry keys but no class server.
const std::vector<ClassEntry>& classes() {
  static Factory<VoiceControl> voice;
  static Factory<Dictation> dictation;
  static Factory<Engine> engine;
  static Factory<Strings> strings;
  static const std::vector<ClassEntry> table = {
      {kVoiceCommandProgId, kVoiceCommandClassId, &voice},
      {kDictationProgId, kDictationClassId, &dictation},
      {kEngineProgId, "{5B3F6A10-2C41-4E8B-9D2A-7C1E0F4B6A01}", &engine},
      {kMicButtonProgId, "{5B3F6A10-2C41-4E8B-9D2A-7C1E0F4B6A02}", nullptr},
      {"Dragon.DgnStrings", "{5B3F6A10-2C41-4E8B-9D2A-7C1E0F4B6A03}", &strings},
  };
  return table;
}

CLSID classIdOf(const char* text) {
  WCHAR w[40];
  // Copies 39 units: the 38 characters of a braced class id and its terminator. A shorter text
  // would be read past its end.
  for (int i = 0; i < 39; ++i) w[i] = WCHAR(static_cast<unsigned char>(text[i]));
  CLSID id{};
  CLSIDFromString(w, &id);
  return id;
}

void setDefault(const std::string& key, const char* value) {
  // The size counts the terminator, as string values in the registry require.
  RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value, DWORD(std::strlen(value) + 1));
}
void deleteKey(const std::string& key) {
  // A key goes with its sub-keys, deepest first.
  for (const char* sub : {"\\CLSID", "\\CurVer"}) RegDeleteKeyA(HKEY_CLASSES_ROOT, (key + sub).c_str());
  RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
}

// ---- the controls' windows ----------------------------------------------------------
std::string lowerWords(const std::string& s) {
  std::string out;
  for (char c : s) out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

// A list item as the words that say it: integers from 0 to 99 are spelled out.
std::string spoken(const std::string& item) {
  static const char* kOnes[] = {"zero",    "one",     "two",       "three",    "four",    "five",    "six",
                                "seven",   "eight",   "nine",      "ten",      "eleven",  "twelve",  "thirteen",
                                "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
  static const char* kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
  // Anything but one or two digits passes unchanged, so "100" and "blue" stay as they are, while
  // "07" is read as 7 and becomes "seven".
  if (item.empty() || item.size() > 2 || !std::all_of(item.begin(), item.end(), ::isdigit)) return item;
  const int n = std::atoi(item.c_str());
  if (n < 20) return kOnes[n];
  // 42 gives "forty two"; 30 has no remainder and gives "thirty" alone.
  return n % 10 ? std::string(kTens[n / 10]) + " " + kOnes[n % 10] : kTens[n / 10];
}

// The utterances waiting in `folder`, in name order.
std::vector<std::string> utterancesIn(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      // The case of the extension does not matter, and a file named just ".wav" is left out. A
      // file renamed to end in ".heard" no longer matches.
      if (name.size() > 4 && lowerWords(name.substr(name.size() - 4)) == ".wav") files.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order. The sort is by bytes, so "10.wav" is heard before "2.wav".
  std::sort(files.begin(), files.end());
  return files;
}

LRESULT CALLBACK controlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kListenTimer) {
    const std::string folder = UtteranceFolder();
    for (const std::string& name : utterancesIn(folder)) {
      const std::string path = folder + "/" + name;
      // Taken first, so that a command that runs a modal loop does not hear it twice.
      const std::string taken = path + ".heard";
      // The rename is also the claim when several controls poll the same folder: whoever comes
      // later fails here and moves on.
      if (::rename(path.c_str(), taken.c_str()) != 0) continue;
      HearFile(taken.c_str());
      ::unlink(taken.c_str());
    }
    return 0;
  }
  if (message == WM_NCDESTROY) {
    if (auto* object = reinterpret_cast<IDispatch*>(GetWindowLongPtrA(window, GWLP_USERDATA))) {
      // The slot is emptied before the release, so the window no longer leads to an object that
      // may be gone.
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      // A host may keep the control longer than its window; the null window tells CreateControl
      // that this one no longer listens.
      if (auto* voice = dynamic_cast<VoiceControl*>(engineObject(object))) voice->window = nullptr;
      object->Release();
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool registerWindowClass() {
  // Runs once for the process, and a failure is remembered too: later controls are then refused
  // without another attempt.
  static const bool done = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &controlProc;
    wc.lpszClassName = kWindowClass;
    return RegisterClassA(&wc) != 0;
  }();
  return done;
}

// Fires the voice-command event: (command text, id, category, the list values heard).
void fireCommand(VoiceControl* control, const Command& command, Strings* values) {
  if (!control->events) return;
  BSTR text = wide(command.text), category = wide(command.category);
  LONG id = command.id;
  IDispatch* list = values;
  VARIANT args[4];
  for (VARIANT& a : args) VariantInit(&a);
  // Arguments are stored last first, so the command text, the first parameter of the event, is in
  // args[3]. All four go by reference to locals that outlive the call.
  args[3].vt = VT_BYREF | VT_BSTR, args[3].pbstrVal = &text;
  args[2].vt = VT_BYREF | VT_I4, args[2].plVal = &id;
  args[1].vt = VT_BYREF | VT_BSTR, args[1].pbstrVal = &category;
  args[0].vt = VT_BYREF | VT_DISPATCH, args[0].ppdispVal = &list;
  DISPPARAMS params{args, nullptr, 4, 0};
  IDispatch* events = control->events;
  // The handler may destroy the control or its window, which would release the sink in the middle
  // of its own call; these two references hold both until it returns.
  events->AddRef();
  control->AddRef();
  events->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  events->Release();
  control->Release();
  SysFreeString(text);
  SysFreeString(category);
}

}  // namespace

bool RecogniserInstalled() { return detail::RecogniserFound(); }

bool RegisterSpeechEngine() {
  const bool present = RecogniserInstalled();
  for (const ClassEntry& c : classes()) {
    const std::string name = c.progId, versioned = name + ".1";
    // Without a recogniser the keys are removed, so that a program looking up a ProgID finds no
    // speech support instead of a control that cannot hear.
    if (!present) {
      if (c.factory) vrplat::ole::RevokeInProcServer(classIdOf(c.classId));
      deleteKey(versioned);
      deleteKey(name);
      continue;
    }
    if (c.factory) vrplat::ole::RegisterInProcServer(classIdOf(c.classId), c.factory);
    setDefault(name, name.c_str());
    setDefault(name + "\\CLSID", c.classId);
    // The plain name points to the versioned one, for example "Dragon.DgnStrings" to
    // "Dragon.DgnStrings.1", and both carry the same class id.
    setDefault(name + "\\CurVer", versioned.c_str());
    setDefault(versioned, name.c_str());
    setDefault(versioned + "\\CLSID", c.classId);
  }
  return present;
}

HWND CreateControl(const char* progId, HWND parent, const char* text, int id, int x, int y, int width, int height,
                   IDispatch* events, IDispatch** control) {
  // Set first, so that every early return leaves the caller with null.
  if (control) *control = nullptr;
  if (!progId || !registerWindowClass()) return nullptr;
  std::u16string wideId;
  for (const char* p = progId; *p; ++p) wideId.push_back(char16_t(static_cast<unsigned char>(*p)));
  CLSID clsid{};
  if (CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(wideId.c_str()), &clsid) != S_OK) return nullptr;
  IDispatch* object = nullptr;
  if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)) != S_OK)
    return nullptr;
  // For a child window the menu parameter carries the control's id.
  HWND window = CreateWindowExA(0, kWindowClass, text ? text : "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (!window) {
    object->Release();
    return nullptr;
  }
  // A class registered under the ProgID by someone else is a control too, without the
  // engine's listening or events.
  Object* mine = engineObject(object);
  // Taken for whichever object stores the sink; the last branch gives it back when neither kind
  // does.
  if (events) events->AddRef();
  if (auto* voice = dynamic_cast<VoiceControl*>(mine)) {
    voice->events = events;
    voice->window = window;
    // Nothing listened before: what was said then was never heard, and the first control to
    // listen starts from the folder as it is now.
    const auto& live = liveControls();
    // The new control already has its window but is not in the list yet, so it does not count
    // itself. It must be added after this check, or old files would never be cleared.
    if (std::none_of(live.begin(), live.end(), [](const VoiceControl* c) { return c->window != nullptr; })) {
      const std::string folder = UtteranceFolder();
      for (const std::string& name : utterancesIn(folder)) ::unlink((folder + "/" + name).c_str());
    }
    liveControls().push_back(voice);
    // Looks into the folder four times a second.
    SetTimer(window, kListenTimer, 250, nullptr);
  } else if (auto* dictation = dynamic_cast<Dictation*>(mine)) {
    dictation->events = events;
  } else if (events) {
    events->Release();
  }
  object->AddRef();  // the window's reference
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
  // The reference from CoCreateInstance goes to the caller if one is wanted; otherwise the
  // window's reference alone keeps the object alive.
  if (control)
    *control = object;
  else
    object->Release();
  return window;
}

std::string UtteranceFolder() { return vrplat::VandrelHome() + "/voice"; }

// Turns each command into a pattern of slots, lets the recogniser choose one and fires the event
// of its control. Returns the command's id, 0 when nothing was matched or no menu is on, and -1
// when the recogniser reports -2.
int HearFile(const char* wavPath) {
  struct Candidate {
    VoiceControl* control;
    Menu* menu;
    size_t command;
    std::vector<Strings*> lists;  // the list of each slot that names one
  };
  // patterns, candidates and answerable grow together: one index means the same command in all
  // three, and the recogniser's answer is such an index.
  std::vector<detail::Pattern> patterns;
  std::vector<Candidate> candidates;
  // The commands of the menus switched off are heard as well and never reported: a command
  // of another window said here is then heard as itself, not as the nearest command of this
  // one.
  std::vector<bool> answerable;
  for (VoiceControl* control : liveControls()) {
    if (!control->registered) continue;
    for (Menu* menu : control->menus) {
      for (size_t i = 0; i < menu->commands.size(); ++i) {
        detail::Pattern pattern;
        Candidate c{control, menu, i, {}};
        bool usable = true;
        std::string word;
        const std::string& text = menu->commands[i].text;
        // Runs one step past the end so that the last word is closed like the ones before a space.
        for (size_t at = 0; at <= text.size(); ++at) {
          if (at < text.size() && text[at] != ' ') {
            word.push_back(text[at]);
            continue;
          }
          if (word.empty()) continue;
          if (word.size() > 2 && word.front() == '<' && word.back() == '>') {
            auto it = menu->lists.find(word.substr(1, word.size() - 2));
            // A command whose list is missing or empty cannot be said in full and is left out as a
            // whole.
            if (it == menu->lists.end() || it->second->items.empty()) usable = false;
            std::vector<std::string> said;
            if (usable)
              for (const std::string& item : it->second->items) said.push_back(spoken(item));
            pattern.push_back(said);
            c.lists.push_back(usable ? it->second : nullptr);
          } else {
            pattern.push_back({word});
            c.lists.push_back(nullptr);
          }
          word.clear();
        }
        if (!usable || pattern.empty()) continue;
        patterns.push_back(pattern);
        candidates.push_back(c);
        answerable.push_back(menu->active);
      }
    }
  }
  std::vector<int> choices;
  // With every menu off nothing could be reported, so the recogniser is not run at all.
  if (std::find(answerable.begin(), answerable.end(), true) == answerable.end()) return 0;
  const int heard = detail::Recognise(patterns, wavPath, choices, &answerable);
  if (heard == -2) return -1;
  if (heard < 0) return 0;
  const Candidate& c = candidates[size_t(heard)];
  auto* values = new Strings;
  for (size_t s = 0; s < c.lists.size() && s < choices.size(); ++s)
    if (c.lists[s]) values->items.push_back(c.lists[s]->items[size_t(choices[s])]);
  // Copied because the event handler may add commands or drop the menu, either of which would
  // invalidate a reference into the vector.
  const Command command = c.menu->commands[c.command];
  fireCommand(c.control, command, values);
  values->Release();
  return int(command.id);
}

int RecognisePhrase(const std::vector<std::string>& phrases, const char* wavPath) {
  std::vector<detail::Pattern> patterns;
  // Each phrase becomes a pattern of one slot with one alternative, so it is not split into words
  // or searched for list names.
  for (const std::string& p : phrases) patterns.push_back({{p}});
  std::vector<int> choices;
  const int r = detail::Recognise(patterns, wavPath, choices);
  // The recogniser's answer is passed on as it is: an index into phrases, or a negative number,
  // with -2 not translated as HearFile does.
  return r;
}

}  // namespace vrspeech
