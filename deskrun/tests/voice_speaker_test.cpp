// The speaker of the voice commands: an engine control of the test's own, registered under the
// engine's ProgID, lists the speakers; the desktop selects the saved default when it is listed
// and otherwise asks with its speaker dialog, which keeps or forgets the default for the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "regkeys.h"
#include "speech/engine.h"
#include "uidriver/uidriver.h"
#include "voice.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace voice_speaker_test {

using namespace deskrun;
namespace ui = vrplat::uidriver;

constexpr UINT kSpeakerDialog = 17027;
constexpr int kSpeakerCombo = 14593, kKeepSpeaker = 14594;
const std::string kDragonKey = std::string(kProductKey) + "\\Dragon";

std::string narrow(BSTR s) {
  std::string out;
  for (const OLECHAR* c = s; c && *c; ++c) out.push_back(char(*c));
  return out;
}
BSTR wide(const std::string& s) {
  std::u16string w(s.begin(), s.end());
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(w.data()), UINT(w.size()));
}

// What the engine control knows and what was asked of it.
struct EngineState {
  std::vector<std::string> speakers;
  std::string current;
  std::vector<std::string> selected;  // each name written to property 4, accepted or not
  int live = 0;                       // objects of the test's engine not yet released
} g_engine;

class DispatchBase : public IDispatch {
 public:
  DispatchBase() { ++g_engine.live; }
  virtual ~DispatchBase() { --g_engine.live; }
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

 private:
  ULONG m_refs = 1;
};

// The speakers collection: 1 the count, the default member the name of a 1-based index.
class Speakers final : public DispatchBase {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    if (!result) return E_INVALIDARG;
    VariantInit(result);
    if (id == 1) {
      result->vt = VT_I4;
      result->lVal = LONG(g_engine.speakers.size());
      return S_OK;
    }
    if (id != DISPID_VALUE || !p || p->cArgs != 1) return DISP_E_MEMBERNOTFOUND;
    VARIANT index;
    VariantInit(&index);
    if (VariantChangeType(&index, &p->rgvarg[0], 0, VT_I4) != S_OK) return DISP_E_TYPEMISMATCH;
    if (index.lVal < 1 || size_t(index.lVal) > g_engine.speakers.size()) return DISP_E_BADINDEX;
    result->vt = VT_BSTR;
    result->bstrVal = wide(g_engine.speakers[size_t(index.lVal) - 1]);
    return S_OK;
  }
};

// The engine control: 3 the speakers, 4 the current speaker (written, selects a listed one).
class Engine final : public DispatchBase {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    if (result) VariantInit(result);
    if (id == 3 && !(flags & DISPATCH_PROPERTYPUT) && result) {
      result->vt = VT_DISPATCH;
      result->pdispVal = new Speakers;
      return S_OK;
    }
    if (id == 4 && (flags & DISPATCH_PROPERTYPUT)) {
      if (!p || p->cArgs != 1 || p->rgvarg[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
      const std::string name = narrow(p->rgvarg[0].bstrVal);
      g_engine.selected.push_back(name);
      const auto& known = g_engine.speakers;
      if (std::find(known.begin(), known.end(), name) == known.end()) return E_INVALIDARG;
      g_engine.current = name;
      return S_OK;
    }
    if (id == 4 && result) {
      result->vt = VT_BSTR;
      result->bstrVal = wide(g_engine.current);
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
};

class EngineFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return *out = nullptr, E_NOINTERFACE;
    *out = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* engine = new Engine;
    const HRESULT hr = engine->QueryInterface(iid, out);
    engine->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

constexpr char kTestEngineClassId[] = "{3C0D7E51-6A2B-4F19-8E44-21B9D05A7C13}";

std::optional<std::string> savedValue() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kDragonKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  char name[256] = {0};
  DWORD size = sizeof name - 1, type = 0;
  const LONG rc = RegQueryValueExA(key, "DefaultUser", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  EXPECT_EQ(DWORD(REG_SZ), type);
  return std::string(name);
}
void setSaved(const std::optional<std::string>& value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, kDragonKey.c_str(), &key));
  RegDeleteValueA(key, "DefaultUser");
  if (value)
    RegSetValueExA(key, "DefaultUser", 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                   DWORD(value->size() + 1));
  RegCloseKey(key);
}

// The engine's ProgID names the test's engine control while a test runs.
class VoiceSpeaker : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VoiceComponentsInstalled()) GTEST_SKIP() << "the speech engine's recogniser is not installed";
    const std::string key = std::string(vrspeech::kEngineProgId) + "\\CLSID";
    char before[64] = {0};
    LONG size = sizeof before;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), before, &size) == ERROR_SUCCESS) engineClass = before;
    std::u16string text(kTestEngineClassId, kTestEngineClassId + sizeof kTestEngineClassId - 1);
    ASSERT_EQ(S_OK, CLSIDFromString(reinterpret_cast<LPCOLESTR>(text.c_str()), &testClass));
    vrplat::ole::RegisterInProcServer(testClass, &factory);
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, kTestEngineClassId, sizeof kTestEngineClassId));
    WNDCLASSA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "DeskrunVoiceSpeakerFrame";
    RegisterClassA(&wc);
    ui::Install();
    ui::ClearDialogRules();
    ui::TakeDialogLog();
    installed = true;
  }
  void TearDown() override {
    if (!installed) return;
    ui::ClearDialogRules();
    vrplat::ole::RevokeInProcServer(testClass);
    const std::string key = std::string(vrspeech::kEngineProgId) + "\\CLSID";
    RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, engineClass.c_str(), DWORD(engineClass.size() + 1));
    RegDeleteKeyA(HKEY_CURRENT_USER, kDragonKey.c_str());
  }

  // Starts voice control on a frame of its own with the engine knowing `speakers`, `current`
  // its speaker and `saved` the user's default; answers the dialogs that opened.
  std::vector<ui::DialogRecord> start(const std::vector<std::string>& speakers, const std::string& current,
                                      const std::optional<std::string>& saved) {
    g_engine = EngineState{speakers, current, {}, 0};
    setSaved(saved);
    HWND frame = CreateWindowExA(0, "DeskrunVoiceSpeakerFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                 300, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(nullptr, frame);
    {
      VoiceCommands voice;
      voice.Start(frame);
      EXPECT_TRUE(voice.Active());
      speaker = voice.Speaker();
      listed = voice.Speakers();
      voice.Stop();
    }
    DestroyWindow(frame);
    // The engine control went with the frame's child window.
    EXPECT_EQ(0, g_engine.live);
    return ui::TakeDialogLog();
  }

  CLSID testClass{};
  EngineFactory factory;
  std::string engineClass;
  bool installed = false;
  std::string speaker;
  std::vector<std::string> listed;
};

const std::vector<std::string> kThree = {"ann", "bob", "cy"};

// Without asking: one speaker never opens the dialog (whatever default is saved), and a listed
// saved default among several is selected as it is.
TEST_F(VoiceSpeaker, TheDialogStaysShutWhenThereIsNothingToAsk) {
  const struct {
    std::vector<std::string> speakers;
    std::string current;
    std::optional<std::string> saved;
    std::string speaker;
    std::vector<std::string> selected;
  } cases[] = {
      {{"ann"}, "ann", std::nullopt, "ann", {}},
      {{"ann"}, "ann", "zed", "ann", {}},
      {kThree, "ann", "bob", "bob", {"bob"}},
      {kThree, "cy", "cy", "cy", {"cy"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.speakers.size()) + " speakers, saved " + c.saved.value_or("(none)"));
    EXPECT_TRUE(start(c.speakers, c.current, c.saved).empty());
    EXPECT_EQ(c.speakers, listed);
    EXPECT_EQ(c.speaker, speaker);
    EXPECT_EQ(c.selected, g_engine.selected);
    EXPECT_EQ(c.speaker, g_engine.current);
    EXPECT_EQ(c.saved, savedValue());  // kept as it was
  }
}

// Several speakers with a saved default that is not listed, none saved, or an empty one: the
// dialog opens on the current speaker's entry (the first when that is not listed); OK makes
// the chosen entry the speaker, keeping it as the default when the box is ticked and
// forgetting any default when it is not.
TEST_F(VoiceSpeaker, TheDialogAsksAndOkKeepsOrForgetsTheDefault) {
  const struct {
    std::string current;
    std::optional<std::string> saved;
    std::string shown;  // the entry selected when the dialog opens
    int downs;          // Down keys pressed in the combo box
    bool keep;
    std::string speaker;
  } cases[] = {
      {"ann", "zed", "ann", 1, true, "bob"},
      {"ann", "zed", "ann", 1, false, "bob"},
      {"bob", std::nullopt, "bob", 1, true, "cy"},
      {"bob", std::nullopt, "bob", 0, false, "bob"},
      {"cy", "", "cy", 0, true, "cy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("current " + c.current + ", saved " + c.saved.value_or("(none)") + ", keep " +
                 std::to_string(c.keep));
    std::string shown;
    int entries = 0;
    std::vector<ui::DialogStep> steps = {ui::Run([&](HWND dialog) {
      HWND combo = GetDlgItem(dialog, kSpeakerCombo);
      entries = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
      char text[64] = {0};
      SendMessageA(combo, CB_GETLBTEXT, WPARAM(SendMessageA(combo, CB_GETCURSEL, 0, 0)), reinterpret_cast<LPARAM>(text));
      shown = text;
      SetFocus(combo);
    })};
    for (int i = 0; i < c.downs; ++i) steps.push_back(ui::Key(VK_DOWN));
    steps.push_back(ui::SetCheck(kKeepSpeaker, c.keep ? BST_CHECKED : BST_UNCHECKED));
    steps.push_back(ui::PressButton(IDOK));
    ui::AddDialogRule({"", kSpeakerDialog}, steps, true);

    const auto dialogs = start(kThree, c.current, c.saved);
    ASSERT_EQ(1u, dialogs.size());
    EXPECT_EQ(kSpeakerDialog, dialogs[0].templateId);
    EXPECT_TRUE(dialogs[0].answered);
    EXPECT_EQ(3, entries);
    EXPECT_EQ(c.shown, shown);
    EXPECT_EQ(c.speaker, speaker);
    EXPECT_EQ(std::vector<std::string>{c.speaker}, g_engine.selected);
    EXPECT_EQ(c.speaker, g_engine.current);
    EXPECT_EQ(c.keep ? std::optional<std::string>(c.speaker) : std::nullopt, savedValue());
  }
}

// Cancel and the close box leave the speaker as it was, select it in the engine again and
// leave the saved default alone, whatever was chosen in the dialog before.
TEST_F(VoiceSpeaker, CancelAndTheCloseBoxKeepTheSpeaker) {
  const struct {
    const char* how;
    ui::DialogStep end;
  } cases[] = {{"Cancel", ui::PressButton(IDCANCEL)}, {"close box", ui::CloseDialog()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    ui::AddDialogRule({"", kSpeakerDialog},
                      {ui::Run([](HWND dialog) { SetFocus(GetDlgItem(dialog, kSpeakerCombo)); }), ui::Key(VK_DOWN),
                       ui::SetCheck(kKeepSpeaker, BST_CHECKED), c.end},
                      true);
    const auto dialogs = start(kThree, "bob", std::nullopt);
    ASSERT_EQ(1u, dialogs.size());
    EXPECT_TRUE(dialogs[0].answered);
    EXPECT_EQ("bob", speaker);
    EXPECT_EQ(std::vector<std::string>{"bob"}, g_engine.selected);
    EXPECT_EQ("bob", g_engine.current);
    EXPECT_EQ(std::nullopt, savedValue());
  }
}

}  // namespace voice_speaker_test
