// Voice control of the desktop over the speech engine's three controls.
#include "voice.h"

#include "appmodes.h"
#include "deskproto/commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <initializer_list>

#include "coresvc/apputil.h"
#include "coresvc/resload.h"
#include "regkeys.h"
#include "speech/engine.h"
#include "tablegrid/tablegrid.h"
#include "tableview.h"
#include "toolbars.h"
#include "win32/registry.h"
#include "zqe/zqe.h"

namespace deskrun {

// The size is fixed, so more than 138 rows in the included file would not compile; a change to the
// row count has to be made here too.
const VoiceCommandRow kVoiceCommandTable[138] = {
#include "deskrun_voice.inc"
};

namespace {

// The ids are given to the controls at creation and to their Events objects, which use them to
// tell whose event number 1 has arrived.
constexpr int kVoiceControlId = 3, kDictationControlId = 4, kEngineControlId = 5;
constexpr UINT kTextNotInstalled = 2020, kTextErrorCaption = 2021, kTextInitError = 2022, kTextUnknownCommand = 2023;
constexpr int kSpeakerDialog = 17027, kSpeakerCombo = 14593, kKeepSpeaker = 14594;
constexpr char kDefaultUserValue[] = "DefaultUser";
// The window kinds of the document windows.
constexpr int kTableKind = 7, kFormKind = 27, kFormKind2 = 28, kEditorKind = 37;
constexpr UINT kEditorEditControl = 3070;

// Shared by the process, unlike m_active, which belongs to one object: Start returns at once if
// another object already has voice running.
bool g_voiceActive = false;
// The speaker dialog's procedure is started without an object pointer and reaches the object
// through this one.
VoiceCommands* g_voice = nullptr;

// A failure of the automation layer: what the engine did not answer.
struct AutomationError {};

// The buffer starts out zeroed, so a text that cannot be loaded comes back empty.
std::string resourceText(UINT id) {
  char text[257] = {0};
  APloadStringA(nullptr, id, text, sizeof text);
  return text;
}

// Widens byte by byte without a code page, so byte 0xE9 becomes U+00E9; textOf reverses this. The
// string allocated here belongs to whoever receives the variant: call frees it, and
// OnDictationTextRequest passes it to the engine.
VARIANT textArg(const std::string& s) {
  VARIANT v;
  VariantInit(&v);
  std::u16string w;
  for (unsigned char c : s) w.push_back(char16_t(c));
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(w.data()), UINT(w.size()));
  return v;
}
VARIANT intArg(LONG n) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}
VARIANT boolArg(bool b) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}
// The standard automation value for an optional argument that is left out.
VARIANT missingArg() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = LONG(DISP_E_PARAMNOTFOUND);
  return v;
}
// Adds no reference: the object is lent for the length of the call, and call does not release it.
VARIANT objectArg(IDispatch* d) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = d;
  return v;
}

// Calls a member of an engine object with arguments given first to last; the text arguments
// are freed after the call. Throws AutomationError when the call fails.
VARIANT call(IDispatch* object, DISPID id, WORD flags, std::initializer_list<VARIANT> args) {
  // Automation expects the arguments last to first, so they are reversed here and callers can
  // write them in natural order.
  std::vector<VARIANT> reversed(args.begin(), args.end());
  std::reverse(reversed.begin(), reversed.end());
  // A property put has to name its value argument with DISPID_PROPERTYPUT; other calls pass no
  // named argument.
  DISPID named = DISPID_PROPERTYPUT;
  const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
  DISPPARAMS params{reversed.data(), put ? &named : nullptr, UINT(reversed.size()), put ? 1u : 0u};
  VARIANT result;
  VariantInit(&result);
  // A null object becomes E_POINTER and so ends as an AutomationError, which lets callers use a
  // control that was not created without testing it first.
  const HRESULT hr =
      object ? object->Invoke(id, IID_NULL, 0, flags, &params, put ? nullptr : &result, nullptr, nullptr) : E_POINTER;
  // Done before the result is checked, so the texts are freed on failure as well. The result
  // itself is the caller's to clear or release.
  for (VARIANT& v : reversed)
    if (v.vt == VT_BSTR) SysFreeString(v.bstrVal);
  if (FAILED(hr)) throw AutomationError{};
  return result;
}
// Reads a string held directly or by reference; another type, or a null string, gives empty text.
// Characters above 0xFF become '?', and reading stops at the first NUL.
std::string textOf(const VARIANT& v) {
  std::string out;
  const BSTR s = v.vt == VT_BSTR ? v.bstrVal : v.vt == (VT_BYREF | VT_BSTR) && v.pbstrVal ? *v.pbstrVal : nullptr;
  for (const OLECHAR* c = s; c && *c; ++c) out.push_back(*c < 0x100 ? char(*c) : '?');
  return out;
}
// Converts rather than insisting on a number, so a text such as "12" gives 12; what cannot be
// converted throws.
LONG intOf(const VARIANT& v) {
  VARIANT n;
  VariantInit(&n);
  if (VariantChangeType(&n, &v, 0, VT_I4) != S_OK) throw AutomationError{};
  return n.lVal;
}
// Takes over the variant's reference: the caller must release the object. A result that holds no
// object is cleared before the throw, so nothing it carried is lost.
IDispatch* objectOf(VARIANT v) {
  if (v.vt != VT_DISPATCH || !v.pdispVal) {
    VariantClear(&v);
    throw AutomationError{};
  }
  return v.pdispVal;
}
// Sets the pointer to null as well, so a second release does nothing and tests for "already made"
// stay correct.
void release(IDispatch*& p) {
  if (p) p->Release();
  p = nullptr;
}

void informationBox(HWND owner, UINT text) {
  MessageBoxA(owner, resourceText(text).c_str(), nullptr, MB_OK | MB_ICONINFORMATION);
}

// The value that an event argument passed by reference points at.
const VARIANT& deref(const VARIANT& v) { return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal ? *v.pvarVal : v; }

// The frame's event map for one control: the engine's events by number.
class Events final : public IDispatch {
 public:
  // The count starts at 1 for the VoiceCommands object, which releases it in its destructor. The
  // owner is a plain pointer and holds no reference back, which would otherwise keep the two alive
  // in a circle.
  Events(VoiceCommands* owner, int control) : m_owner(owner), m_control(control) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return *out = nullptr, E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --m_refs;
    if (!n) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return count ? *count = 0, S_OK : E_POINTER; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  // Picks the event by control, number and argument count, and unpacks it for the owner. A
  // combination not listed answers DISP_E_MEMBERNOTFOUND. AutomationError is caught here because a
  // C++ exception must not pass through a COM call.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID event, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    if (!p || !m_owner) return DISP_E_MEMBERNOTFOUND;
    // Arguments arrive last to first; this turns the index round, so with four arguments arg(0) is
    // rgvarg[3] and arg(3) is rgvarg[0].
    auto arg = [&](UINT i) -> const VARIANT& { return deref(p->rgvarg[p->cArgs - 1 - i]); };
    try {
      if (m_control == kVoiceControlId && event == 1 && p->cArgs == 4) {
        const VARIANT& list = arg(3);
        // The list is borrowed from the event; Carry adds its own reference while it works with
        // it.
        IDispatch* values = list.vt == (VT_BYREF | VT_DISPATCH) && list.ppdispVal ? *list.ppdispVal
                            : list.vt == VT_DISPATCH                             ? list.pdispVal
                                                                                 : nullptr;
        const VARIANT& id = arg(1);
        m_owner->OnVoiceCommand(id.vt == (VT_BYREF | VT_I4) && id.plVal ? *id.plVal : intOf(id), values);
        return S_OK;
      }
      if (m_control == kDictationControlId && event == 1 && p->cArgs == 6) {
        // The owner writes its answers through these arguments, so their by-reference types are
        // checked before a pointer is taken from them.
        VARIANT* a[6];
        for (UINT i = 0; i < 6; ++i) a[i] = const_cast<VARIANT*>(&arg(i));
        if (a[0]->vt != (VT_BYREF | VT_BOOL) || a[3]->vt != (VT_BYREF | VT_BSTR)) return DISP_E_TYPEMISMATCH;
        for (int i : {1, 2, 4, 5})
          if (a[i]->vt != (VT_BYREF | VT_I4)) return DISP_E_TYPEMISMATCH;
        m_owner->OnDictationTextRequest(a[0]->pboolVal, a[1]->plVal, a[2]->plVal, a[3]->pbstrVal, a[4]->plVal,
                                        a[5]->plVal);
        return S_OK;
      }
      if (m_control == kDictationControlId && event == 2 && p->cArgs == 5) {
        m_owner->OnDictationTextChange(intOf(arg(0)), intOf(arg(1)), textOf(arg(2)), intOf(arg(3)), intOf(arg(4)));
        return S_OK;
      }
    } catch (const AutomationError&) {
      return DISP_E_TYPEMISMATCH;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  ULONG m_refs = 1;
  VoiceCommands* m_owner;
  int m_control;
};

bool classKeyExists(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}
// True if the ProgID leads to exactly the given class. A ProgID that exists but belongs to another
// class fails.
bool registeredAs(const char16_t* progId, const char* wrapperClassId) {
  CLSID registered{}, wrapper{};
  WCHAR text[40] = {0};
  // 38 characters is the length of a class id in braces; the zeroed 40-element array leaves room
  // for the terminator.
  for (int i = 0; i < 38 && wrapperClassId[i]; ++i) text[i] = WCHAR(static_cast<unsigned char>(wrapperClassId[i]));
  if (CLSIDFromString(text, &wrapper) != S_OK) return false;
  return CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(progId), &registered) == S_OK && registered == wrapper;
}

// Fills the combo from the global voice object, and on OK stores the choice in the object and
// perhaps in the registry. Cancel closes the dialog without touching either.
INT_PTR CALLBACK speakerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  VoiceCommands* voice = g_voice;
  if (message == WM_INITDIALOG) {
    if (!voice) return TRUE;
    HWND combo = GetDlgItem(dialog, kSpeakerCombo);
    LRESULT selected = -1;
    for (const std::string& name : voice->Speakers()) {
      const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      if (selected < 0 && at >= 0 && name == voice->Speaker()) selected = at;
    }
    if (selected < 0) selected = 0;  // the current speaker is not listed: the first one
    SendMessageA(combo, CB_SETCURSEL, WPARAM(selected), 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    HWND combo = GetDlgItem(dialog, kSpeakerCombo);
    const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    char name[256] = {0};
    // The length is asked first because CB_GETLBTEXT takes no buffer size; a name of 256
    // characters or more is not fetched.
    if (at >= 0 && SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(at), 0) < LRESULT(sizeof name))
      SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(name));
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, (std::string(kProductKey) + "\\Dragon").c_str(), &key) == ERROR_SUCCESS) {
      // The old default goes first, so confirming with the box unchecked makes the program forget
      // it and ask again at a later start.
      RegDeleteValueA(key, kDefaultUserValue);
      if (IsDlgButtonChecked(dialog, kKeepSpeaker) == BST_CHECKED)
        RegSetValueExA(key, kDefaultUserValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                       DWORD(std::strlen(name) + 1));
      RegCloseKey(key);
    }
    if (voice && at >= 0) voice->SetSpeaker(name);
    EndDialog(dialog, 1);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 0);
  return TRUE;
}

}  // namespace

bool VoiceComponentsInstalled() {
  // The engine registers its classes when its recogniser is on this machine.
  static const bool engine = vrspeech::RegisterSpeechEngine();
  (void)engine;
  // The registration above has to come first, since these tests look for the classes it may add.
  // One missing or differently registered class makes the whole answer false.
  return classKeyExists(vrspeech::kVoiceCommandProgId) && classKeyExists(vrspeech::kDictationProgId) &&
         registeredAs(u"Dragon.DgnVCmd.1", vrspeech::kVoiceCommandClassId) &&
         registeredAs(u"Dragon.DictCustom.1", vrspeech::kDictationClassId) &&
         classKeyExists(vrspeech::kMicButtonProgId);
}

bool VoiceActive() { return g_voiceActive; }

// An empty answer covers a missing key, a missing value and a value too long for the buffer;
// Initialise then treats it as no default.
std::string SavedDefaultSpeaker() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kProductKey) + "\\Dragon").c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return std::string();
  char name[255] = {0};
  DWORD size = sizeof name, type = 0;
  const LONG rc = RegQueryValueExA(key, kDefaultUserValue, nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return std::string();
  // A registry string need not be stored with its terminator, so one is forced.
  name[sizeof name - 1] = 0;
  return name;
}

VoiceCommands::VoiceCommands() {
  g_voice = this;
  m_active = false;
  m_severalSpeakers = false;
}

VoiceCommands::~VoiceCommands() {
  // The globals are cleared only if this object still holds them, so destroying an older object
  // does not cut off a newer one.
  if (g_voice == this) g_voice = nullptr;
  if (m_active) g_voiceActive = false;
  for (IDispatch** p : {&m_general, &m_tableView, &m_form, &m_editor, &m_voiceControl, &m_dictationControl,
                        &m_engineControl, &m_numbers, &m_voiceEvents, &m_dictationEvents})
    release(*p);
}

// Creates the controls that do not exist yet and then initialises them. Calling it again after a
// failed start is allowed: the event objects and controls already made are kept.
void VoiceCommands::Start(HWND frame) {
  if (g_voiceActive) return;
  if (!m_voiceEvents) m_voiceEvents = new Events(this, kVoiceControlId);
  if (!m_dictationEvents) m_dictationEvents = new Events(this, kDictationControlId);
  struct {
    const char* progId;
    const char* text;
    int id;
    IDispatch* events;
    IDispatch** control;
  } controls[] = {
      {vrspeech::kVoiceCommandProgId, "Dragon Voice", kVoiceControlId, m_voiceEvents, &m_voiceControl},
      {vrspeech::kDictationProgId, "Dragon Custom Edit", kDictationControlId, m_dictationEvents, &m_dictationControl},
      {vrspeech::kEngineProgId, "Dragon Engine Control", kEngineControlId, nullptr, &m_engineControl},
  };
  for (auto& c : controls) {
    if (*c.control) continue;  // made by an earlier start that did not complete
    // A failure is shown and the loop goes on. The control's pointer stays null, so the first call
    // on it in Initialise throws and voice stays off.
    if (!vrspeech::CreateControl(c.progId, frame, c.text, c.id, 0, 0, 100, 100, c.events, c.control))
      informationBox(frame, kTextInitError);
  }
  Initialise(frame);
}

// Prepares dictation, settles the speaker, builds the four command menus and the number list, and
// turns voice on as its last act. An AutomationError on the way leaves both active flags false, so
// Start can be tried again.
void VoiceCommands::Initialise(HWND frame) {
  if (m_active) return;
  m_frame = frame;
  if (!VoiceComponentsInstalled()) {
    MessageBoxA(m_frame, resourceText(kTextNotInstalled).c_str(), resourceText(kTextErrorCaption).c_str(), MB_OK);
    return;
  }
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  try {
    call(m_dictationControl, 1, DISPATCH_METHOD, {missingArg()});
    call(m_dictationControl, 4, DISPATCH_PROPERTYPUT, {intArg(LONG(reinterpret_cast<LONG_PTR>(m_frame)))});
    // Dictation starts switched off; UpdateDictation sets the same member once the kind of
    // document is known.
    call(m_dictationControl, 5, DISPATCH_PROPERTYPUT, {boolArg(false)});
    call(m_voiceControl, 0x60020000, DISPATCH_METHOD, {textArg(""), intArg(3)});

    VARIANT current = call(m_engineControl, 4, DISPATCH_PROPERTYGET, {});
    m_speaker = textOf(current);
    VariantClear(&current);
    IDispatch* speakers = objectOf(call(m_engineControl, 3, DISPATCH_PROPERTYGET, {}));
    m_speakers.clear();
    // The inner try is there for the speakers object: it has to be released before the error goes
    // on to the outer handler.
    try {
      VARIANT count = call(speakers, 1, DISPATCH_PROPERTYGET, {});
      const LONG n = intOf(count);
      // The engine's collection counts from 1.
      for (LONG i = 1; i <= n; ++i) {
        VARIANT name = call(speakers, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {intArg(i)});
        m_speakers.push_back(textOf(name));
        VariantClear(&name);
      }
    } catch (...) {
      speakers->Release();
      throw;
    }
    speakers->Release();
    m_severalSpeakers = m_speakers.size() > 1;
    // With a single speaker there is nothing to choose and the engine keeps its own. With several,
    // a saved default that is still listed is used without asking; otherwise the dialog comes up.
    if (m_severalSpeakers) {
      const std::string saved = SavedDefaultSpeaker();
      bool listed = false;
      if (!saved.empty()) {
        m_speaker = saved;
        for (const std::string& name : m_speakers) listed = listed || name == saved;
      }
      if (listed)
        SelectSpeaker();
      else
        ChooseSpeaker();
    }

    // The two arrays run in parallel: the object for states[i] is stored through menus[i].
    IDispatch** menus[] = {&m_general, &m_tableView, &m_form, &m_editor};
    const char* states[] = {"General", "Table View", "Form", "Editor"};
    for (int i = 0; i < 4; ++i) {
      // A start that failed later may have left menus behind; they are released before being
      // replaced.
      release(*menus[i]);
      *menus[i] = objectOf(call(m_voiceControl, 0x60020001, DISPATCH_METHOD,
                                {textArg("Vandrel 9"), textArg(states[i]), intArg(1033), textArg(""), intArg(1)}));
    }
    for (const VoiceCommandRow& row : kVoiceCommandTable) {
      // The id range decides the menu, and Carry sorts the ids by the same ranges, so a new range
      // has to be added in both places. A row outside them is dropped.
      IDispatch* menu = row.id >= 200 && row.id <= 207   ? m_general
                        : row.id >= 1 && row.id <= 55    ? m_tableView
                        : row.id >= 70 && row.id <= 71   ? m_form
                        : row.id >= 100 && row.id <= 173 ? m_editor
                                                         : nullptr;
      // A command with no words cannot be said.
      if (!menu || !*row.spoken) continue;
      call(menu, 0x60020000, DISPATCH_METHOD,
           {intArg(row.id), textArg(row.spoken), textArg(resourceText(row.category)),
            textArg(resourceText(row.instruction)), missingArg(), missingArg()});
    }
    for (IDispatch** menu : menus)
      call(*menu, 0x60020003, DISPATCH_PROPERTYPUT, {intArg(LONG(reinterpret_cast<LONG_PTR>(m_frame)))});
    // The general menu is enabled here and stays so, as ActivateMenu switches only the other
    // three.
    call(m_general, 0x60020001, DISPATCH_PROPERTYPUT, {boolArg(true)});

    release(m_numbers);
    std::u16string progId;
    for (const char* c = vrspeech::kStringsProgId; *c; ++c) progId.push_back(char16_t(*c));
    CLSID numbers{};
    // The number list is optional: if its class is not registered or cannot be created, the start
    // goes on without it.
    if (CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(progId.c_str()), &numbers) == S_OK &&
        CoCreateInstance(numbers, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                         reinterpret_cast<void**>(&m_numbers)) == S_OK) {
      call(m_numbers, 4, DISPATCH_METHOD, {});
      // Fills the list with the texts "1" to "20", which the table view menu then receives under
      // the name OneToTwenty. Carry turns the text that was heard back into a number.
      for (int i = 1; i <= 20; ++i) {
        char item[8];
        std::snprintf(item, sizeof item, "%d", i);
        call(m_numbers, 2, DISPATCH_METHOD, {textArg(item)});
      }
      call(m_tableView, 4, DISPATCH_METHOD, {textArg("OneToTwenty"), objectArg(m_numbers)});
    }
  } catch (const AutomationError&) {
    // The wait cursor must be taken back on this path too, before the message box appears.
    SetCursor(previous);
    informationBox(m_frame, kTextInitError);
    return;
  }
  SetCursor(previous);
  // Set before the two calls below, because both return at once while the object is not active.
  m_active = true;
  g_voiceActive = true;
  ActivateMenu(ActiveDocument());
  UpdateDictation();
}

// Releases the number list but keeps controls, menus and event objects until the destructor. A
// later Start therefore finds the controls in place and goes through Initialise again, which makes
// the list anew.
void VoiceCommands::Stop() {
  if (!m_active) return;
  m_active = false;
  g_voiceActive = false;
  release(m_numbers);
}

// Looks among the frame's direct children for the MDI client and asks it for its active window.
// The answer is null without a frame, a client or an open document.
HWND VoiceCommands::ActiveDocument() const {
  if (!m_frame) return nullptr;
  HWND client = nullptr;
  for (HWND w = GetWindow(m_frame, GW_CHILD); w && !client; w = GetWindow(w, GW_HWNDNEXT)) {
    char name[16] = {0};
    GetClassNameA(w, name, sizeof name);
    if (lstrcmpiA(name, "MDICLIENT") == 0) client = w;
  }
  return client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
}

// Turns the three document menus off and then at most one on, so commands of two document kinds
// are not heard together. With no window the kind is 0 and the three stay off. An engine failure
// is ignored and voice carries on.
void VoiceCommands::ActivateMenu(HWND window) {
  if (!m_active) return;
  const int kind = window ? QueryClass(window) : 0;
  try {
    for (IDispatch* menu : {m_tableView, m_form, m_editor})
      call(menu, 0x60020001, DISPATCH_PROPERTYPUT, {boolArg(false)});
    IDispatch* on = kind == kTableKind                          ? m_tableView
                    : kind == kFormKind || kind == kFormKind2   ? m_form
                    : kind == kEditorKind                       ? m_editor
                                                                : nullptr;
    if (on) call(on, 0x60020001, DISPATCH_PROPERTYPUT, {boolArg(true)});
  } catch (const AutomationError&) {
  }
}

// Switches dictation on for a table whose current field holds text and is being edited, and for a
// window of form kind 27. Kind 28, the editor and an empty desktop get it switched off.
void VoiceCommands::UpdateDictation() {
  if (!m_active) return;
  HWND window = ActiveDocument();
  const int kind = window ? QueryClass(window) : 0;
  bool on = false;
  if (kind == kTableKind) {
    if (HWND view = TableViewOf(window)) {
      // Zeroed first, so if the view does not fill it in, type is 0 and the field does not count
      // as text.
      ZqeFieldDesc field{};
      SendMessageA(view, 1428, 0, reinterpret_cast<LPARAM>(&field));
      const WORD type = field.type;
      // Type 3 counts only with subtype 22 or 24; the other listed types count whatever their
      // subtype.
      const bool text = type == 1 || type == 2 || type == 4 || type == 5 || type == 6 || type == 7 || type == 8 ||
                        type == 10 || (type == 3 && (field.subType == 24 || field.subType == 22));
      on = text && SendMessageA(view, TVM_IN_EDIT_MODE, 0, 0) != 0;
    }
  } else if (kind == kFormKind) {
    on = true;
  }
  try {
    call(m_dictationControl, 5, DISPATCH_PROPERTYPUT, {boolArg(on)});
  } catch (const AutomationError&) {
  }
}

void VoiceCommands::OnVoiceCommand(LONG id, IDispatch* values) {
  Carry(id, values);
  // A command heard comes in the engine's timer message, which does not wake the loop's idle
  // pass: the status line, the toolbars and the menu states follow it once a message that does
  // wakes it arrives, as after a command from the menu or the keys.
  if (m_frame) PostMessageA(m_frame, WM_NULL, 0, 0);
}

// Carries out a command by its id range. Commands for tables and for the editor are dropped
// silently if the active document is of another kind; the general and form ranges go to the frame
// without that test.
void VoiceCommands::Carry(LONG id, IDispatch* values) {
  HWND window = ActiveDocument();
  const int kind = window ? QueryClass(window) : 0;
  if (id >= 200 && id <= 207) {
    const UINT mode = CurrentApplicationMode();
    UINT command = 0;
    switch (id) {
      // The command depends on the mode: in form design it is 7518, in report design 7516.
      // Elsewhere it stays 0 and nothing is sent.
      case 201: command = mode == kAppModeDesignForm ? 7518 : mode == kAppModeDesignReport ? 7516 : 0; break;
      case 202:
        command = mode == kAppModeRunForm                                                 ? 7519
                  : mode == kAppModeRunReport || mode == kAppModeReportPreviewMaximised ? 7517
                                                                                          : 0;
        break;
      case 203:
      case 204:
        if (mode == kAppModeTableData) {
          // Simulated input goes to the window that has the keyboard focus, not to a chosen one.
          // The release has to follow the press, or the key would count as held down.
          const BYTE scan = BYTE(MapVirtualKeyA(VK_DELETE, 0));
          keybd_event(VK_DELETE, scan, 0, 0);
          keybd_event(VK_DELETE, scan, KEYEVENTF_KEYUP, 0);
        }
        break;
      case 205: command = DESKCMD_EDIT_COPY; break;
      case 206: command = DESKCMD_EDIT_CUT; break;
      case 207: command = DESKCMD_EDIT_PASTE; break;
      default: break;
    }
    if (command) SendMessageA(m_frame, WM_COMMAND, command, 0);
    return;
  }
  if (id >= 1 && id <= 55) {
    if (kind != kTableKind) return;
    HWND view = TableViewOf(window);
    if (!view) return;
    if (values) values->AddRef();  // held while the command runs
    UINT message = 0;
    LONG times = 1;
    // Ids 36 to 55 are spoken with a number, taken from the first entry of the values: id 42 with
    // "5" sends message 1290 five times. Without values, or if they cannot be read, times stays 0
    // and nothing is sent.
    if (id >= 36) {
      message = id == 36 ? 1285 : id <= 40 ? 1291 : id <= 44 ? 1290 : id <= 50 ? 1284 : 1285;
      times = 0;
      if (values) {
        try {
          VARIANT first = call(values, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {intArg(1)});
          times = std::atol(textOf(first).c_str());
          VariantClear(&first);
        } catch (const AutomationError&) {
        }
      }
    } else {
      // The ranges cover ids 1 to 35 without a gap, several ids sharing one message; id 12 falls
      // in 11 to 13 and sends 1292 once.
      static const struct {
        LONG first, last;
        UINT message;
      } kMoves[] = {{1, 3, 1284},   {4, 6, 1285},   {7, 7, 1299},   {8, 8, 1301},   {9, 10, 1293},
                    {11, 13, 1292}, {14, 15, 1291}, {16, 17, 1290}, {18, 18, 1298}, {19, 19, 1427},
                    {20, 22, 1303}, {23, 23, 1304}, {24, 29, 1287}, {30, 33, 1289}, {34, 35, 1319}};
      for (const auto& m : kMoves)
        if (id >= m.first && id <= m.last) message = m.message;
    }
    for (LONG i = 0; i < times && message; ++i) SendMessageA(view, message, 0, 0);
    // Matches the AddRef above; the returns before it happen ahead of that reference.
    if (values) values->Release();
    return;
  }
  if (id == 70 || id == 71) {
    SendMessageA(m_frame, WM_COMMAND, id == 70 ? 7394 : 7410, 0);
    return;
  }
  if (id >= 100 && id <= 173) {
    if (kind != kEditorKind) return;
    // The document itself names its edit window; without one there is nowhere to send keys.
    HWND edit = reinterpret_cast<HWND>(SendMessageA(window, kEditorEditControl, 0, 0));
    if (!edit) return;
    // Sends a key press and its release straight to the edit window, so it does not depend on
    // which window has the focus.
    auto press = [&](WPARAM key) {
      SendMessageA(edit, WM_KEYDOWN, key, 1);
      SendMessageA(edit, WM_KEYUP, key, 1);
    };
    switch (id) {
      case 100: press(VK_RETURN); break;
      case 101: press(VK_RETURN), press(VK_RETURN); break;
      case 102: press(VK_TAB); break;
      case 103:
        SendMessageA(m_frame, WM_KEYDOWN, VK_SHIFT, 1);
        press(VK_TAB);
        SendMessageA(m_frame, WM_KEYUP, VK_SHIFT, 1);
        break;
      default: break;
    }
    return;
  }
  // Reached by ids outside the four ranges, such as 60 or 180; a known id in the wrong kind of
  // document has returned earlier without a message.
  MessageBoxA(m_frame, resourceText(kTextUnknownCommand).c_str(), nullptr, MB_OK);
}

// Gives the engine the current field's text and selection. On an early return the arguments are
// left as they came, so the engine sees its own value of handled.
void VoiceCommands::OnDictationTextRequest(VARIANT_BOOL* handled, LONG* selStart, LONG* selLength, BSTR* text,
                                           LONG* textStart, LONG* textLength) {
  HWND window = ActiveDocument();
  if (!window || QueryClass(window) != kTableKind) return;
  HWND view = TableViewOf(window);
  if (!view) return;
  ZqeFieldDesc field{};
  SendMessageA(view, 1428, 0, reinterpret_cast<LPARAM>(&field));
  if (field.type == 3) return;
  *handled = VARIANT_BOOL(0xFFFF);
  // One result carries both numbers: 0x00020005 means a selection that starts at 2 and is 5 long.
  const LRESULT selection = SendMessageA(view, TVM_FIELD_TEXT_LENGTH, 0, 0);
  *selStart = HIWORD(selection);
  *selLength = LOWORD(selection);
  char buffer[256] = {0};
  // One byte less than the zeroed buffer is offered, which keeps a terminator after at most 255
  // characters.
  SendMessageA(view, TVM_COPY_FIELD_TEXT, sizeof buffer - 1, reinterpret_cast<LPARAM>(buffer));
  VARIANT v = textArg(buffer);
  // The argument is passed in and out: the string it held is freed before the new one replaces it,
  // and the new one then belongs to the caller.
  if (*text) SysFreeString(*text);
  *text = v.bstrVal;
  *textStart = 0;
  *textLength = LONG(std::strlen(buffer));
}

// Puts dictated text into the table's current field in one of two ways, depending on whether a
// window exists three levels below the view.
void VoiceCommands::OnDictationTextChange(LONG start, LONG length, const std::string& text, LONG selStart,
                                          LONG selLength) {
  HWND window = ActiveDocument();
  if (!window || QueryClass(window) != kTableKind) return;
  HWND view = TableViewOf(window);
  if (!view) return;
  HWND first = GetWindow(view, GW_CHILD);
  HWND second = first ? GetWindow(first, GW_CHILD) : nullptr;
  if (HWND third = second ? GetWindow(second, GW_CHILD) : nullptr) {
    // That inner window gets the text as typed characters; the range and the new selection are not
    // used on this path.
    for (unsigned char c : text) SendMessageA(third, WM_CHAR, c, 1);
    return;
  }
  // The range to be replaced goes first, then the text. Only if the view accepts the text,
  // answering nonzero, is the new selection sent, since it refers to the changed text.
  SendMessageA(view, 1430, WPARAM(start), LPARAM(length));
  if (SendMessageA(view, 1425, 0, reinterpret_cast<LPARAM>(text.c_str())))
    SendMessageA(view, 1430, WPARAM(selStart), LPARAM(selLength));
}

// Writes the member that Initialise read the speaker from. A refusal is ignored, so the start goes
// on although the engine may still use another speaker than m_speaker.
void VoiceCommands::SelectSpeaker() {
  try {
    call(m_engineControl, 4, DISPATCH_PROPERTYPUT, {textArg(m_speaker)});
  } catch (const AutomationError&) {
  }
}

void VoiceCommands::ChooseSpeaker() {
  APdialogBoxParam(nullptr, MAKEINTRESOURCEA(kSpeakerDialog), m_frame, &speakerDialogProc, 0);
  // Runs after Cancel as well; m_speaker then still holds the name it had before the dialog.
  SelectSpeaker();
}

}  // namespace deskrun
