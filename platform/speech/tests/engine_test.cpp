// The engine heard through real speech: espeak-ng says the commands into WAV files and the
// recogniser, given the menus of a voice-command control, reports the command and the
// number it heard.
#include <gtest/gtest.h>

#include "testsupport/child.h"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "speech/engine.h"
#include "win32/registry.h"

namespace speech_test {

// The folder is made on the first call and kept in a static, so all tests of the process write
// into the same one. A file name used twice is overwritten, and a file said earlier can be heard
// again by its path.
std::string Scratch() {
  static const std::string folder = [] {
    // mkdtemp writes the chosen letters over the X's in place, so the name has to be a writable
    // array and not a pointer to a literal.
    char name[] = "/tmp/vrspeech-XXXXXX";
    return std::string(mkdtemp(name));
  }();
  return folder;
}

// The shell's own lookup answers 0 when it finds the program; nothing is spoken to find out.
bool EspeakInstalled() { return std::system("command -v espeak-ng >/dev/null 2>&1") == 0; }

// The WAV file of `words` as espeak-ng says them (in a voice at a speed).
std::string Say(const std::string& words, const std::string& name, const std::string& voice = "en-us",
                int speed = 175) {
  const std::string path = Scratch() + "/" + name + ".wav";
  const testsupport::ChildRun run = testsupport::RunProgram(
      {"espeak-ng", "-v", voice, "-s", std::to_string(speed), "-w", path, words}, {}, false);
  // An empty path stands for a failed run, so a test can tell missing speech from speech that was
  // not recognised by asserting on the path first.
  return run.answer == 0 ? path : std::string();
}

// Widens char by char, which is right for ASCII only; the texts of these tests are all ASCII. The
// string returned belongs to the caller, and in an Arg it is Call that frees it.
BSTR Wide(const char* s) {
  std::u16string w;
  for (; *s; ++s) w.push_back(char16_t(*s));
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(w.data()), UINT(w.size()));
}

// A VARIANT with no destructor: copying an Arg copies the pointer alone, so the copies made on the
// way through a vector free nothing. A text must go through Call exactly once, since that is where
// its string is freed. An object pointer is borrowed, with no reference added or dropped.
struct Arg {
  VARIANT v;
  explicit Arg(const char* text) { VariantInit(&v), v.vt = VT_BSTR, v.bstrVal = Wide(text); }
  explicit Arg(LONG n) { VariantInit(&v), v.vt = VT_I4, v.lVal = n; }
  explicit Arg(IDispatch* d) { VariantInit(&v), v.vt = VT_DISPATCH, v.pdispVal = d; }
  static Arg Missing() {
    // The cast picks the number constructor: a bare 0 is also a null pointer constant and could
    // mean either of the pointer ones. The value is then replaced by the error code with which
    // Automation marks an optional argument left out.
    Arg a(LONG(0));
    a.v.vt = VT_ERROR, a.v.scode = LONG(DISP_E_PARAMNOTFOUND);
    return a;
  }
};

// Calls a member with arguments given first to last.
HRESULT Call(IDispatch* object, DISPID id, WORD flags, std::vector<Arg> args, VARIANT* result = nullptr) {
  // DISPPARAMS holds its arguments last first. A call with {"OneToTwenty", list} reaches the
  // object with the list in rgvarg[0] and the name in rgvarg[1]. The copies are shallow, so both
  // vectors point at the same strings.
  std::vector<VARIANT> reversed;
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(it->v);
  // Automation wants the new value of a property passed as a named argument with this id; a method
  // call or a property read has no named argument, hence the null and the 0 below.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), (flags & DISPATCH_PROPERTYPUT) ? &named : nullptr, UINT(reversed.size()),
                    (flags & DISPATCH_PROPERTYPUT) ? 1u : 0u};
  const HRESULT hr = object->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
  // Freed once, through the reversed copies only. An object that wants to keep a text must have
  // copied it by the time Invoke returns. Object arguments are left to their owner.
  for (VARIANT& v : reversed)
    if (v.vt == VT_BSTR) SysFreeString(v.bstrVal);
  return hr;
}

// The host's side of the voice-command event: what was heard last.
struct Events : IDispatch {
  // Invoke only overwrites these fields and nothing clears them between utterances, so a test sets
  // the id to 0 before each hearing whose silence it wants to prove.
  LONG id = 0;
  std::string text;
  std::vector<std::string> values;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { return *out = this, S_OK; }
  // The counts are fixed because the object is a member of the fixture and is not deleted through
  // Release. It must outlive whatever holds it, which TearDown sees to by dropping the control and
  // its window before the fixture's members go.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    // The four arguments come by reference and last first: the text in slot 3, the command's id in
    // slot 2, the list of values in slot 0. Slot 1 is not looked at.
    if (member != 1 || p->cArgs != 4) return DISP_E_MEMBERNOTFOUND;
    text.clear();
    // A null BSTR is a valid empty string, so the pointer is tested before it is read.
    for (const OLECHAR* c = *p->rgvarg[3].pbstrVal; c && *c; ++c) text.push_back(char(*c));
    id = *p->rgvarg[2].plVal;
    values.clear();
    // Borrowed for the length of the event and therefore not released; the values are copied out
    // here for the test to compare afterwards.
    IDispatch* list = *p->rgvarg[0].ppdispVal;
    VARIANT count;
    Call(list, 1, DISPATCH_PROPERTYGET, {}, &count);
    // The items count from 1. For "move down five records" the count is 1 and item 1 is "5".
    for (LONG i = 1; i <= count.lVal; ++i) {
      VARIANT item;
      Call(list, 0, DISPATCH_PROPERTYGET, {Arg(i)}, &item);
      std::string s;
      for (const OLECHAR* c = item.bstrVal; c && *c; ++c) s.push_back(char(*c));
      values.push_back(s);
      // A string handed back as a result belongs to the caller, so it is freed here once copied.
      VariantClear(&item);
    }
    return S_OK;
  }
};

// Gives each test a frame window, a live voice-command control in it and a sink for its events. A
// test adds menus with Menu, turns them on with SwitchOn, then has a WAV file heard and compares
// both the answer and what reached the sink.
class SpeechEngine : public ::testing::Test {
 protected:
  // A skip or a failed assertion leaves this method early, and TearDown still runs, which is why
  // it checks both members for null.
  void SetUp() override {
    if (!vrspeech::RecogniserInstalled()) GTEST_SKIP() << "the recogniser's model is not installed";
    if (!EspeakInstalled()) GTEST_SKIP() << "espeak-ng is not installed";
    ASSERT_TRUE(vrspeech::RegisterSpeechEngine());
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "SpeechTestFrame";
    // The class stays registered for the process, so from the second test on this call finds the
    // name taken. The answer is ignored, and the first registration serves all the frames.
    RegisterClassA(&wc);
    frame_ = CreateWindowExA(0, "SpeechTestFrame", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_TRUE(vrspeech::CreateControl(vrspeech::kVoiceCommandProgId, frame_, "voice", 3, 0, 0, 100, 100, &events_,
                                        &voice_));
    // A control made later in a test gets this same call before it is given menus.
    ASSERT_EQ(S_OK, Call(voice_, 0x60020000, DISPATCH_METHOD, {Arg(""), Arg(LONG(3))}));
  }
  // The test's reference goes first, then the frame, which takes the control's child window with
  // it.
  void TearDown() override {
    if (voice_) voice_->Release();
    if (frame_) DestroyWindow(frame_);
  }
  // Makes a menu of the control and adds the commands to it. A new menu is not heard until
  // SwitchOn. The ids are what HearFile answers, so 0 and negative numbers cannot serve as ids:
  // they already mean nothing heard and an unusable file.
  IDispatch* Menu(const char* state, std::vector<std::pair<LONG, const char*>> commands) {
    VARIANT menu;
    // Member numbers belong to the object called: 0x60020001 makes a menu when called on the
    // control, but is the on/off property when called on a menu.
    EXPECT_EQ(S_OK, Call(voice_, 0x60020001, DISPATCH_METHOD,
                         {Arg("Vandrel 9"), Arg(state), Arg(LONG(1033)), Arg(""), Arg(LONG(1))}, &menu));
    for (auto& [id, text] : commands)
      EXPECT_EQ(S_OK, Call(menu.pdispVal, 0x60020000, DISPATCH_METHOD,
                           {Arg(id), Arg(text), Arg("Navigation"), Arg("Moves"), Arg::Missing(), Arg::Missing()}));
    // The VARIANT is not cleared, so its reference passes to the test, which has to release the
    // menu.
    return menu.pdispVal;
  }
  void SwitchOn(IDispatch* menu, bool on) {
    EXPECT_EQ(S_OK, Call(menu, 0x60020001, DISPATCH_PROPERTYPUT, {Arg(LONG(on ? 1 : 0))}));
  }
  HWND frame_ = nullptr;
  IDispatch* voice_ = nullptr;
  Events events_;
};

TEST_F(SpeechEngine, TheCommandSpokenIsTheOneReportedAmongItsNeighbours) {
  // The commands differ from one another by little: three end in "Record", and the two "Go to"
  // phrases differ in one word. Getting the right id therefore takes more than hearing part of the
  // phrase.
  IDispatch* table = Menu("Table View", {{14, "Next Record"}, {16, "Previous Record"}, {7, "Insert Record"},
                                         {11, "Go to Top of Table"}, {9, "Go to End of Table"}, {1, "Next Field"}});
  SwitchOn(table, true);
  const struct {
    const char* said;
    LONG id;
  } cases[] = {{"next record", 14}, {"previous record", 16}, {"insert record", 7}, {"go to top of table", 11},
               {"go to end of table", 9}, {"next field", 1}};
  for (const auto& c : cases) {
    const std::string wav = Say(c.said, "said" + std::to_string(c.id));
    ASSERT_FALSE(wav.empty());
    // Without the reset an event that failed to fire could go unnoticed behind the id of an
    // earlier case.
    events_.id = 0;
    EXPECT_EQ(c.id, vrspeech::HearFile(wav.c_str())) << c.said;
    EXPECT_EQ(c.id, events_.id) << c.said;
  }
  // The text left over is that of the last case. It is written as in the menu, "Next Field",
  // although the words were given to the speaker in lower case.
  EXPECT_EQ("Next Field", events_.text);
  table->Release();
}

// Words that are no command of the menus switched on are not forced onto the nearest one:
// "first record" is not "Insert Record" nor "Delete Record", "last record" not "Next Record".
TEST_F(SpeechEngine, WordsThatAreNoCommandReportNothing) {
  // Both menus are switched on, so no phrase of a switched-off menu competes here. Refusing a
  // wrong answer is left to the fit against the free phone loop and, for the commands that change
  // data, to the comparison of phones.
  IDispatch* general = Menu("General", {{203, "Delete That"}, {204, "Delete Line"}, {205, "Copy That"},
                                        {206, "Cut That"}, {207, "Paste That"}});
  IDispatch* table = Menu("Table View", {{14, "Next Record"}, {15, "Next Row"}, {16, "Previous Record"},
                                         {7, "Insert Record"}, {8, "Delete Record"}, {11, "Go to Top of Table"},
                                         {9, "Go to End of Table"}, {1, "Next Field"}, {34, "Undo"}});
  SwitchOn(general, true);
  SwitchOn(table, true);
  for (const char* said : {"first record", "last record", "cascade", "next"}) {
    // The length of the words names the file: 12, 11, 7 and 4 letters, spaces included. A phrase
    // added with one of these lengths would overwrite the file of another.
    const std::string wav = Say(said, std::string("none") + std::to_string(std::strlen(said)));
    ASSERT_FALSE(wav.empty());
    events_.id = 0;
    EXPECT_EQ(0, vrspeech::HearFile(wav.c_str())) << said;
    EXPECT_EQ(0, events_.id) << said;
  }
  // The same menus still hear their own commands.
  for (const auto& [said, id] : std::vector<std::pair<const char*, LONG>>{{"next record", 14}, {"delete record", 8}}) {
    // "delete record" begins with a word that changes data, so it has to pass the phone comparison
    // as well as the fit limit; "next record" needs only the latter.
    const std::string wav = Say(said, "own" + std::to_string(id));
    EXPECT_EQ(id, vrspeech::HearFile(wav.c_str())) << said;
  }
  general->Release();
  table->Release();
}

TEST_F(SpeechEngine, ACountedCommandReportsTheNumberOfItsList) {
  // The name in angle brackets refers to a string list, which is attached to the menu under that
  // name further down.
  IDispatch* table = Menu("Table View", {{37, "Move Down <OneToTwenty> Records"}, {41, "Move Up <OneToTwenty> Records"}});
  VARIANT list;
  VariantInit(&list);
  CLSID clsid{};
  ASSERT_EQ(S_OK, CLSIDFromProgID(u"Dragon.DgnStrings.1", &clsid));
  // The pointer is written straight into the union and the type stays empty, so clearing the
  // VARIANT would release nothing. The list is released by hand at the end of the test.
  ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&list.pdispVal)));
  // The list holds digits while the speaker says words: "five" must come back as "5".
  for (int i = 1; i <= 20; ++i) Call(list.pdispVal, 2, DISPATCH_METHOD, {Arg(std::to_string(i).c_str())});
  // Only a list of the engine's own can be attached.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, Call(table, 4, DISPATCH_METHOD, {Arg("OneToTwenty"), Arg(static_cast<IDispatch*>(&events_))}));
  ASSERT_EQ(S_OK, Call(table, 4, DISPATCH_METHOD, {Arg("OneToTwenty"), Arg(list.pdispVal)}));
  SwitchOn(table, true);
  for (const auto& [said, id, number] : std::vector<std::tuple<const char*, LONG, const char*>>{
           {"move down five records", 37, "5"}, {"move up twenty records", 41, "20"}, {"move down thirteen records", 37, "13"}}) {
    const std::string wav = Say(said, std::string("count") + number);
    EXPECT_EQ(id, vrspeech::HearFile(wav.c_str())) << said;
    EXPECT_EQ(std::vector<std::string>{number}, events_.values) << said;
    // The event's text is the command as the menu has it, placeholder included; the number spoken
    // is found only in the values.
    EXPECT_EQ(id == 37 ? "Move Down <OneToTwenty> Records" : "Move Up <OneToTwenty> Records", events_.text);
  }
  list.pdispVal->Release();
  table->Release();
}

TEST_F(SpeechEngine, OnlyTheMenusSwitchedOnAreHeard) {
  IDispatch* general = Menu("General", {{205, "Copy That"}});
  IDispatch* table = Menu("Table View", {{14, "Next Record"}});
  SwitchOn(general, true);
  // One recording is heard twice with only the table's switch changed in between, so the answers 0
  // and 14 can differ for no other reason.
  const std::string wav = Say("next record", "off");
  events_.id = 0;
  EXPECT_EQ(0, vrspeech::HearFile(wav.c_str()));
  EXPECT_EQ(0, events_.id);
  SwitchOn(table, true);
  EXPECT_EQ(14, vrspeech::HearFile(wav.c_str()));
  general->Release();
  table->Release();
}

// A menu of a few commands switched on, a larger one switched off: what the larger one holds
// is not taken for the nearest command of the few, in any voice, while the few are still
// heard, "Edit Data" and "View Data" as the form's though the table's menu holds them too. The
// small menu's "Cut That" is where a spoken "next record" went.
TEST_F(SpeechEngine, ACommandOfAMenuSwitchedOffIsNotTakenForOneSwitchedOn) {
  IDispatch* general = Menu("General", {{201, "Run Form"}, {202, "Design Form"}, {203, "Delete That"},
                                        {204, "Delete Line"}, {205, "Copy That"}, {206, "Cut That"},
                                        {207, "Paste That"}});
  // "Edit Data" is 70 here and 18 in the table's menu, which is off. The second search of
  // Recognise compares the words heard, not the pattern, so the double does not rule the phrase
  // out; the index is then looked up among the answerable patterns alone, which gives 70.
  IDispatch* form = Menu("Form", {{70, "Edit Data"}, {71, "View Data"}});
  IDispatch* table = Menu("Table View", {{14, "Next Record"}, {16, "Previous Record"}, {7, "Insert Record"},
                                         {8, "Delete Record"}, {11, "Go to Top of Table"}, {1, "Next Field"},
                                         {18, "Edit Data"}, {19, "View Data"}});
  SwitchOn(general, true);
  SwitchOn(form, true);
  const struct {
    const char* said;
    const char* voice;
    int speed;
    LONG id;
  } cases[] = {
      {"next record", "en-us", 175, 0},    {"next record", "en+f3", 140, 0}, {"next record", "en+m3", 190, 0},
      {"next record", "en", 140, 0},       {"previous record", "en-us", 140, 0}, {"next field", "en+m3", 175, 0},
      {"please open the customer table and print it", "en-us", 175, 0},
      {"edit data", "en-us", 175, 70},     {"view data", "en+m3", 190, 71},  {"run form", "en-us", 140, 201},
  };
  // The count names the files in the order of the cases. The first one, small1.wav, is heard again
  // after the loop, so a new case must not be put before it.
  int n = 0;
  for (const auto& c : cases) {
    const std::string wav = Say(c.said, "small" + std::to_string(++n), c.voice, c.speed);
    ASSERT_FALSE(wav.empty());
    events_.id = 0;
    EXPECT_EQ(c.id, vrspeech::HearFile(wav.c_str())) << c.said << " (" << c.voice << ", " << c.speed << ")";
    EXPECT_EQ(c.id, events_.id) << c.said;
  }
  // The same words said to the table window: its own command, heard over the same menus.
  SwitchOn(form, false);
  SwitchOn(table, true);
  // This recording gave 0 in the loop, where the table's menu was only a competitor. Now that the
  // menu is on, the same sound is its command 14.
  EXPECT_EQ(14, vrspeech::HearFile((Scratch() + "/small1.wav").c_str()));
  general->Release();
  form->Release();
  table->Release();
}

// The desktop's four menus: the table window's, the editor's, the form's and the general one.
struct DesktopMenus {
  // Each field owns one reference, dropped by the destructor. An assertion that fails halfway
  // leaves the test by a return, and the menus made so far are still released, before TearDown
  // drops the control.
  IDispatch* table = nullptr;
  IDispatch* editor = nullptr;
  IDispatch* form = nullptr;
  IDispatch* general = nullptr;
  IDispatch* numbers = nullptr;
  ~DesktopMenus() {
    for (IDispatch* d : {table, editor, form, general, numbers})
      if (d) d->Release();
  }
};

// Words that are no command, and commands of another kind, pass the fit limit and the second
// search as "Delete That" or "Delete Line" in these voices; a command that changes
// data is taken only when the phones heard say it, so each reports nothing. The commands that
// change data, said clearly enough, are still heard.
TEST_F(SpeechEngine, ACommandThatChangesDataIsNotMisheard) {
  DesktopMenus m;
  // This menu and the editor's are large on purpose of the test's setup: while switched off they
  // supply the competing phrases, and while switched on they make a grammar whose phrases all
  // score lower.
  m.table = Menu("Table View", {
      {1, "Next Cell"}, {2, "Next Field"}, {3, "Next Column"}, {4, "Previous Cell"}, {5, "Previous Field"},
      {6, "Previous Column"}, {7, "Insert Record"}, {8, "Delete Record"}, {9, "Go to End of Table"},
      {10, "Go to Bottom of Table"}, {11, "Go to Top of Table"}, {12, "Go to Start of Table"},
      {13, "Go to Beginning of Table"}, {14, "Next Record"}, {15, "Next Row"}, {16, "Previous Record"},
      {17, "Previous Row"}, {18, "Edit Data"}, {19, "View Data"}, {20, "Start Field View"}, {21, "Edit Cell"},
      {22, "Edit Field"}, {23, "End Field View"}, {24, "Go to Beginning of Row"}, {25, "Go to Beginning of Record"},
      {26, "Go to Start of Row"}, {27, "Go to Start of Record"}, {28, "Go to Top of Row"},
      {29, "Go to Top of Record"}, {30, "Go to End of Row"}, {31, "Go to End of Record"},
      {32, "Go to Bottom of Row"}, {33, "Go to Bottom of Record"}, {34, "Undo"}, {35, "Undo That"},
      {37, "Move Down <OneToTwenty> Records"}, {38, "Move Down <OneToTwenty> Rows"},
      {39, "Move Forward <OneToTwenty> Records"}, {40, "Move Forward <OneToTwenty> Rows"},
      {41, "Move Up <OneToTwenty> Records"}, {42, "Move Up <OneToTwenty> Rows"},
      {43, "Move Back <OneToTwenty> Records"}, {44, "Move Back <OneToTwenty> Rows"},
      {45, "Move Right <OneToTwenty> Cells"}, {46, "Move Right <OneToTwenty> Fields"},
      {47, "Move Right <OneToTwenty> Columns"}, {48, "Move Forward <OneToTwenty> Cells"},
      {49, "Move Forward <OneToTwenty> Fields"}, {50, "Move Forward <OneToTwenty> Columns"},
      {51, "Move Left <OneToTwenty> Cells"}, {52, "Move Left <OneToTwenty> Fields"},
      {53, "Move Left <OneToTwenty> Columns"}, {54, "Move Back <OneToTwenty> Cells"},
      {36, "Move Back <OneToTwenty> Fields"}, {55, "Move Back <OneToTwenty> Columns"}});
  // "Copy That", "Cut That", "Delete That", "Paste That" and "Delete Line" stand here and in the
  // general menu under different ids. With both menus on, such words would fit two commands, so no
  // case below expects one of them while the editor is on.
  m.editor = Menu("Editor", {
      {100, "New Line"}, {101, "New Paragraph"}, {102, "Tab Key"}, {103, "Shift Tab"}, {104, "Caps On"},
      {105, "Caps Off"}, {106, "No Caps"}, {107, "Go to Top of Line"}, {108, "Go to Start of Line"},
      {109, "Go to Beginning of Line"}, {110, "Go to End of Line"}, {111, "Go to Bottom of Line"},
      {112, "Go to Top"}, {113, "Go to Top of Document"}, {114, "Go to Start of Document"},
      {115, "Go to Beginning of Document"}, {116, "Go to Bottom"}, {117, "Go to Bottom of Document"},
      {118, "Go to End"}, {119, "Go to End of Document"}, {120, "Move Left Word"}, {121, "Move Back Word"},
      {122, "Move Right Word"}, {123, "Move Forward Word"}, {128, "Move Up Line"}, {129, "Move Back Line"},
      {130, "Move Down Line"}, {131, "Move Forward Line"}, {136, "Select Previous Word"}, {137, "Select Back Word"},
      {138, "Select Next Word"}, {139, "Select Forward Word"}, {144, "Select Line"}, {145, "Select Next Character"},
      {146, "Select Forward Character"}, {147, "Select Previous Character"}, {148, "Select Back Character"},
      {153, "Delete Previous Word"}, {154, "Delete Back Word"}, {155, "Delete Next Word"},
      {156, "Delete Forward Word"}, {161, "Delete Line"}, {162, "Delete Next Character"},
      {163, "Delete Forward Character"}, {164, "Delete Previous Character"}, {165, "Delete Back Character"},
      {170, "Copy That"}, {171, "Cut That"}, {172, "Delete That"}, {173, "Paste That"}});
  m.form = Menu("Form", {{70, "Edit Data"}, {71, "View Data"}});
  m.general = Menu("General", {{201, "Run Form"}, {202, "Design Form"}, {203, "Delete That"}, {204, "Delete Line"},
                               {205, "Copy That"}, {206, "Cut That"}, {207, "Paste That"}});
  CLSID clsid{};
  ASSERT_EQ(S_OK, CLSIDFromProgID(u"Dragon.DgnStrings.1", &clsid));
  ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&m.numbers)));
  for (int i = 1; i <= 20; ++i) Call(m.numbers, 2, DISPATCH_METHOD, {Arg(std::to_string(i).c_str())});
  ASSERT_EQ(S_OK, Call(m.table, 4, DISPATCH_METHOD, {Arg("OneToTwenty"), Arg(m.numbers)}));
  // The general menu stays on for all the cases; the loop adds one window's menu to it and takes
  // it away again.
  SwitchOn(m.general, true);
  // An id of 0 does not mean that the words are in no menu. "cut that" at speed 140 expects 0
  // although 206 is switched on, while at 190 it must be heard. The phone comparison costs some
  // real commands: with ten phones in the command and ten heard, six edits give 0.6 and pass the
  // limit of 0.65, seven give 0.7 and are refused.
  const struct {
    const char* said;
    const char* voice;
    int speed;
    IDispatch* window;  // the menu switched on besides the general one
    LONG id;
  } cases[] = {
      // Heard as "Delete That", "Delete Line" or "Cut That" before.
      {"cut that", "en-us", 140, m.form, 0},
      {"select line", "en-us", 140, m.form, 0},
      {"select line", "en-us", 175, m.form, 0},
      {"select line", "en-us", 190, m.table, 0},
      {"select line", "en-us", 190, m.editor, 0},
      {"hello there", "en+m3", 140, m.form, 0},
      {"hello there", "en+m3", 175, m.form, 0},
      {"hello there", "en", 140, m.form, 0},
      {"close window", "en+f3", 140, m.form, 0},
      {"close window", "en+f3", 175, m.form, 0},
      {"last record", "en+f3", 190, m.form, 0},
      {"what time is it", "en+f3", 140, m.form, 0},
      // Still heard.
      {"cut that", "en-us", 190, m.form, 206},
      {"delete that", "en-us", 190, m.form, 203},
      {"delete line", "en+m3", 175, m.form, 204},
      {"delete record", "en+m3", 140, m.table, 8},
      {"undo", "en-us", 140, m.table, 34},
      {"delete next word", "en-us", 140, m.editor, 155},
      {"delete next word", "en+m3", 175, m.editor, 155},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string wav = Say(c.said, "change" + std::to_string(++n), c.voice, c.speed);
    ASSERT_FALSE(wav.empty());
    SwitchOn(c.window, true);
    events_.id = 0;
    EXPECT_EQ(c.id, vrspeech::HearFile(wav.c_str())) << c.said << " (" << c.voice << ", " << c.speed << ")";
    EXPECT_EQ(c.id, events_.id) << c.said;
    // Switched off again so that the next case starts from the general menu alone; a menu left on
    // would turn its phrases from competitors into possible answers.
    SwitchOn(c.window, false);
  }
}

TEST_F(SpeechEngine, AFileThatIsNoSoundIsAnErrorAndNothingIsReported) {
  IDispatch* table = Menu("Table View", {{14, "Next Record"}});
  // With a command ready to be heard, a file wrongly taken for sound could fire an event, which
  // the check of the id at the end would show.
  SwitchOn(table, true);
  const std::string junk = Scratch() + "/junk.wav";
  FILE* f = std::fopen(junk.c_str(), "wb");
  // The first four letters are those of a WAV file but no valid header follows, so opening it as
  // sound fails. The second file asked for below does not exist at all, and both give -1.
  std::fputs("RIFF this is not a sound", f);
  std::fclose(f);
  events_.id = 0;
  EXPECT_EQ(-1, vrspeech::HearFile(junk.c_str()));
  EXPECT_EQ(-1, vrspeech::HearFile((Scratch() + "/none.wav").c_str()));
  EXPECT_EQ(0, events_.id);
  table->Release();
}

// Voice off, nothing listens: an utterance put into the folder then is never heard. The first
// control to listen starts from the folder as it finds it, and what is said after is heard.
TEST_F(SpeechEngine, WhatWasSaidWhileNothingListenedIsNotHeard) {
  const std::string folder = vrspeech::UtteranceFolder();
  std::filesystem::create_directories(folder);
  const std::string wav = Say("next record", "before");
  ASSERT_FALSE(wav.empty());
  // The fixture's control goes: nothing listens while the utterance arrives.
  voice_->Release();
  // Set to null at once, so that TearDown does not release the old control a second time should an
  // assertion fail before the new one is made.
  voice_ = nullptr;
  // The control's window is a child of the frame and goes with it. The frame's class is still
  // registered from SetUp, so a new frame can be made from it.
  DestroyWindow(frame_);
  std::filesystem::copy_file(wav, folder + "/a.wav");
  frame_ = CreateWindowExA(0, "SpeechTestFrame", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                           nullptr, nullptr);
  HWND control = vrspeech::CreateControl(vrspeech::kVoiceCommandProgId, frame_, "voice", 3, 0, 0, 100, 100, &events_,
                                         &voice_);
  ASSERT_NE(nullptr, control);
  ASSERT_EQ(S_OK, Call(voice_, 0x60020000, DISPATCH_METHOD, {Arg(""), Arg(LONG(3))}));
  IDispatch* table = Menu("Table View", {{14, "Next Record"}, {16, "Previous Record"}});
  SwitchOn(table, true);
  events_.id = 0;
  // Sending the timer message runs the pass inside this call, with no message loop and no waiting,
  // so its effects can be checked on the next line.
  SendMessageA(control, WM_TIMER, 1, 0);  // the control's listening pass
  EXPECT_EQ(0, events_.id) << "an utterance of the time voice was off was heard";
  // Removed as well as ignored: a file left behind would be taken for a new utterance by a later
  // pass.
  EXPECT_FALSE(std::filesystem::exists(folder + "/a.wav"));
  // Said while the control listens: heard, and taken from the folder.
  std::filesystem::copy_file(wav, folder + "/b.wav");
  SendMessageA(control, WM_TIMER, 1, 0);
  // Both files are copies of one recording, so only the time of arrival explains why the first
  // reported nothing and this one 14.
  EXPECT_EQ(14, events_.id);
  EXPECT_FALSE(std::filesystem::exists(folder + "/b.wav"));
  table->Release();
}

TEST(SpeechRegistration, WithoutTheModelTheClassesAreGone) {
  // The model's folder is read from the environment at each call, so the change takes effect in
  // the running process. This test stands outside the fixture because its first half needs neither
  // the model nor espeak-ng.
  setenv("VANDREL_SPEECH_MODEL", "/nonexistent/model", 1);
  EXPECT_FALSE(vrspeech::RecogniserInstalled());
  EXPECT_FALSE(vrspeech::RegisterSpeechEngine());
  HKEY key = nullptr;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "Dragon.DgnVCmd", 0, KEY_READ, &key));
  EXPECT_EQ(nullptr, vrspeech::CreateControl(vrspeech::kVoiceCommandProgId, nullptr, "", 3, 0, 0, 1, 1, nullptr, nullptr));
  // The variable holds for the whole process; left set, it would make the tests that run
  // afterwards skip themselves.
  unsetenv("VANDREL_SPEECH_MODEL");
  if (vrspeech::RecogniserInstalled()) {
    EXPECT_TRUE(vrspeech::RegisterSpeechEngine());
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "Dragon.DgnVCmd.1\\CLSID", 0, KEY_READ, &key));
    char text[64] = {0};
    // On input the size of the buffer, on output the length of the value read.
    LONG size = sizeof text;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueA(key, nullptr, text, &size));
    EXPECT_STREQ(vrspeech::kVoiceCommandClassId, text);
    RegCloseKey(key);
  }
}

// A class registered under a control's ProgID by someone else makes a control too: its window
// holds the object until it goes, and the events given for it are not kept.
TEST(SpeechControls, AControlOfAnotherClassIsHeldByItsWindow) {
  struct Counted : IDispatch {
    // Starts at 1 for the test's own hold. The object lives on the stack and Release only counts
    // down, so the number can still be read after the others have let go.
    LONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
      if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return *out = nullptr, E_NOINTERFACE;
      *out = this;
      ++refs;
      return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
      return DISP_E_MEMBERNOTFOUND;
    }
  };
  struct Factory : IClassFactory {
    Counted* object;
    explicit Factory(Counted* o) : object(o) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { return *out = this, S_OK; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID iid, void** out) override {
      // Hands out the one object the test watches instead of a new one; QueryInterface adds the
      // reference that the caller of the factory receives.
      return object->QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
  };
  Counted control, events;
  Factory factory(&control);
  const char classId[] = "{7E2A4C90-1B3D-4F5E-8A6B-9C0D1E2F3A4B}";
  // The length leaves out the closing zero of the array, which sizeof counts; the registry value
  // further down is given the full size with it.
  std::u16string wideId(classId, classId + sizeof classId - 1);
  CLSID clsid{};
  ASSERT_EQ(S_OK, CLSIDFromString(reinterpret_cast<LPCOLESTR>(wideId.c_str()), &clsid));
  vrplat::ole::RegisterInProcServer(clsid, &factory);
  // This key leads from the ProgID to the class id, and the registration above from the class id
  // to the factory. CreateControl is given only the name, so both must be in place before it is
  // called.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, "SpeechTest.Control\\CLSID", REG_SZ, classId, sizeof classId));

  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "SpeechTestHost";
  RegisterClassA(&wc);
  HWND host = CreateWindowExA(0, "SpeechTestHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  IDispatch* made = nullptr;
  HWND window = vrspeech::CreateControl("SpeechTest.Control", host, "other", 5, 0, 0, 10, 10, &events, &made);
  ASSERT_NE(nullptr, window);
  EXPECT_EQ(static_cast<IDispatch*>(&control), made);
  EXPECT_EQ(5, GetDlgCtrlID(window));
  // Still the 1 it started with: no reference to the sink was kept for a class that is not the
  // engine's own.
  EXPECT_EQ(1, events.refs);
  EXPECT_EQ(3, control.refs);  // ours, the caller's and the window's
  made->Release();
  // Destroying the host destroys the control's window too, and with it the window's hold. The
  // count goes from 3 to 2 with the release above and to 1 here.
  DestroyWindow(host);
  EXPECT_EQ(1, control.refs);

  // The factory and the object are locals, so the registration has to be gone before the test
  // returns, or it would point at dead stack memory.
  vrplat::ole::RevokeInProcServer(clsid);
  // The subkey goes first, since RegDeleteKey does not remove a key that still has subkeys.
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "SpeechTest.Control\\CLSID");
  RegDeleteKeyA(HKEY_CLASSES_ROOT, "SpeechTest.Control");
}

}  // namespace speech_test
