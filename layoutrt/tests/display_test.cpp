// Display values over real documents: the Form value's open check, dup and addExtension; opening
// documents with their window styles and requests; scripts played, texts of statements executed
// and the exports that run them; where a script's failure is shown.
#include "displays.h"

namespace display_test {

// Display values.
TEST_F(Displays, AddExtensionKeepsTheKindsExtensionsAndRefusesOthers) {
  kelDisplay form;
  kelInitDisplay(&form, kelClassForm);
  char out[16] = {};
  struct Case {
    const char* name;
    const char* result;  // null: refused with 34997
  } cases[] = {{"orders", "orders"},   {"orders.FDL", "orders.FDL"}, {"orders.fsl", "orders.fsl"},
               {"orders.txt", nullptr}, {"orders.ssl", nullptr},     {"averyveryverylongname", nullptr}};
  for (const Case& c : cases) {
    if (c.result) {
      EXPECT_STREQ(c.result, kelDisplay::addExtension(&form, c.name, out, int(sizeof out))) << c.name;
      continue;
    }
    int code = 0;
    try {
      kelDisplay::addExtension(&form, c.name, out, int(sizeof out));
    } catch (const kelScriptError& e) {
      code = e.messageId;
    }
    EXPECT_EQ(kErrBadDocumentName, code) << c.name;
  }
  kelDisplay script;
  kelInitDisplay(&script, kelClassScript);
  EXPECT_STREQ("play.SDL", kelDisplay::addExtension(&script, "play.SDL", out, int(sizeof out)));
  kelDestroy(&script);
  kelDestroy(&form);
}

TEST_F(Displays, AFormWhoseWindowTheUserClosedIsNotAssignedAndItsMethodsRaise) {
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(d);
  docs.push_back(d);
  HWND window = CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr);
  ASSERT_TRUE(window);
  kelDisplay form;
  kelInitDisplayFrom(&form, kelClassForm, UIOhandle(d));
  form.left = 120;
  form.top = 45;
  form.style = std::int32_t(kWinStyleDefault | kWinStyleHidden);
  EXPECT_TRUE(kelDisplay::isOpen(&form, 0));
  // kel$dup copies the designation and the window state.
  kelDisplay copy;
  kelInitDisplay(&copy, kelClassForm);
  kelDisplay::dup(&form, &copy);
  // (Packed fields are read into values first.)
  EXPECT_EQ(+form.scope, +copy.scope);
  EXPECT_EQ(+form.frameWindow, +copy.frameWindow);
  EXPECT_EQ(120, +copy.left);
  EXPECT_EQ(45, +copy.top);
  EXPECT_EQ(+form.style, +copy.style);
  EXPECT_TRUE(kelDisplay::isOpen(&copy, 0));
  // The copy the compiler plans for a Form value going into a Form slot: the class table's
  // kel$dup entry and the slot it names copy as well; into a value of another class they raise.
  kelSearchMethod request{"kel$dup", 0, 2, {kelClassForm, kelClassForm}};
  kelSearchMethodReturn entry{};
  ASSERT_EQ(0, kelLookupMethod(&request, &entry, 0));
  ASSERT_TRUE(entry.methodFlags & kelMethodVirtual);
  using DupSlot = int (*)(kelDatum*, kelDatum*);
  const int slot = entry.dispatchId / kelDispatchSlotWidth;
  kelDisplay viaSlot;
  kelInitDisplay(&viaSlot, kelClassForm);
  EXPECT_EQ(1, kelSlotOf<DupSlot>(&form, slot)(&form, &viaSlot));
  EXPECT_EQ(+form.frameWindow, +viaSlot.frameWindow);
  EXPECT_EQ(45, +viaSlot.top);
  EXPECT_EQ(+form.style, +viaSlot.style);
  kelDatum* others[] = {nullptr, nullptr};
  alignas(8) unsigned char library[64] = {}, number[64] = {};
  kelInitLibrary(reinterpret_cast<kelDatum*>(library));
  kelInitSmallInt(reinterpret_cast<kelDatum*>(number));
  others[0] = reinterpret_cast<kelDatum*>(library);
  others[1] = reinterpret_cast<kelDatum*>(number);
  for (kelDatum* other : others) {
    int mismatch = 0;
    try {
      kelSlotOf<DupSlot>(&form, slot)(&form, other);
    } catch (const kelScriptError& e) {
      mismatch = e.messageId;
    }
    EXPECT_EQ(kErrClassMismatch, mismatch) << int(other->classId);
    kelDestroy(other);
  }
  kelDestroy(&viaSlot);
  DestroyWindow(window);
  EXPECT_FALSE(kelDisplay::isOpen(&form, 0)) << "no error without the raise flag";
  int code = 0;
  try {
    kelDisplay::checkOpen(&form, 0);
  } catch (const kelScriptError& e) {
    code = e.messageId;
  }
  EXPECT_EQ(kErrDocumentNotOpen, code);
  kelDestroy(&copy);
  kelDestroy(&form);
}

// Opening.
TEST_F(Displays, WindowStylesRequestsAndCompileErrorsDecideTheOpen) {
  const std::string good = saveForm("GOOD", {});
  const std::string bad = saveForm("BAD", {{kEvOpen, "open", "method open(var eventInfo Event) x = endMethod"}});
  // Refusals raise before anything opens.
  auto raised = [&](std::int32_t style, bool asRecord, int restart) {
    kelDisplay form;
    kelInitDisplay(&form, kelClassForm);
    kelOpenInfo request{};
    request.name = good.c_str();
    request.mode = kLoadDisplayRun;
    request.kind = 1;
    request.style = style;
    request.restartOptions = restart;
    request.left = request.top = request.width = request.height = kWinNotSet;
    DWORD code = 0;
    try {
      kelDisplay::openDocument(&form, &request);
    } catch (const kelexec::kelScriptFailure&) {
      lastMessage(&code);
    }
    kelDestroy(&form);
    return code;
  };
  EXPECT_EQ(DWORD(kErrBadWinStyle), raised(std::int32_t(kWinStyleModal), false, 2));
  EXPECT_EQ(DWORD(kErrBadWinStyle), raised(std::int32_t(0x00C00000), false, 2)) << "a title bar needs a dialog";
  // Through scripts: the answers and the bindings.
  const std::string decl = "var f Form r Record NAME String RESTARTOPTIONS SmallInt endRecord ok Logical endVar";
  auto play = [&](const std::string& body) { return ExecuteStringInternal(body.c_str(), decl.c_str()); };
  EXPECT_EQ(2, play("ok = f.open(" + literal(good) + ", WinStyleModal + WinStyleDialog)\r\n"
                    "if ok and f.isAssigned() then formReturn(2) return endIf formReturn(3)"));
  closeAll();
  EXPECT_EQ(4, play("r.RESTARTOPTIONS = 2 if not f.open(r) then formReturn(4) return endIf formReturn(5)")) << "no NAME";
  EXPECT_EQ(6, play("ok = f.open(" + literal(bad) + ")\r\n"
                    "if not ok and not f.isAssigned() then formReturn(6) return endIf formReturn(7)"))
      << "methods that do not compile";
  EXPECT_EQ(8, play("try r.NAME = " + literal(good) + " r.RESTARTOPTIONS = 5 f.open(r) formReturn(9) "
                    "onFail formReturn(8) endTry"))
      << "RESTARTOPTIONS 5 raises";
  EXPECT_EQ(10, play("if f.open(" + literal(good) + ") and f.isAssigned() and not f.isDesign() then formReturn(10) "
                     "return endIf formReturn(11)"));
  closeAll();
}

TEST_F(Displays, ExecuteStringInternalReturnsTheFormReturnValue) {
  EXPECT_EQ(7, ExecuteStringInternal("formReturn(7)", nullptr));
  EXPECT_EQ(leftOver, temporaryFiles());
}

TEST_F(Displays, PlayAnswersTheScriptsReturnValueAndAMissingScriptOnlyWarns) {
  const std::string played = saveScript("PLAYED", "formReturn(42)");
  EXPECT_EQ(42, ExecuteStringInternal(("formReturn(play(" + literal(played) + "))").c_str(), nullptr));
  // A name that is no script: the warning, and the caller goes on.
  EXPECT_EQ(3, ExecuteStringInternal(("play(" + literal(dir + "\\NOPE") + ") formReturn(3)").c_str(), nullptr));
  ClearErrorStack(app);
  EXPECT_EQ(kErrPlayNotFound, kelScriptPlay(nullptr, (dir + "\\NOPE").c_str()));
  EXPECT_EQ(0, kelScriptPlay(nullptr, played.c_str()));
}

TEST_F(Displays, ExecuteStringWrapsTheTextPlaysItAndLeavesNoTemporaryFile) {
  // The text and its declarations become the run method of a script played once.
  EXPECT_EQ(5, ExecuteStringInternal("formReturn(executeString(\"formReturn(5)\"))", nullptr));
  EXPECT_EQ(11, ExecuteStringInternal("k = 11 formReturn(k)", "var k SmallInt endVar"));
  EXPECT_EQ(9, ExecuteStringInternal("executeString(\"formReturn(\") formReturn(9)", nullptr))
      << "a text with a syntax error: its caller goes on";
  EXPECT_EQ(0, ExecuteStringInternal("formReturn(", nullptr));
  EXPECT_EQ(0, ExecuteStringInternal("formReturn(\"seven\")", nullptr)) << "a result that is no number answers 0";
  EXPECT_EQ(0, ExecuteStringInternal("s.run() formReturn(4)", "var s Script endVar")) << "a run-time error ends the text";
  ClearErrorStack(app);
  EXPECT_EQ(leftOver, temporaryFiles()) << "after success, a syntax error and a run-time error";
  // The wrapped source, byte for byte.
  const std::string target = dir + "\\WRAPPED";
  ASSERT_EQ(0, kelScriptCompileText(desk->window(), target.c_str(), "x = 1", "var x SmallInt endVar"));
  saved.push_back(target + ".ssl");
  UIManager* s = CreateDesignManager(desk->window(), (target + ".ssl").c_str(), 0, 4, 4, nullptr, nullptr);
  ASSERT_TRUE(s) << lastMessage();
  docs.push_back(s);
  const char* source = nullptr;
  ASSERT_EQ(0, dsvtGetSource(s, kEvRun, &source));
  EXPECT_STREQ("var x SmallInt endVar\r\nmethod run(var eventInfo Event)\r\nx = 1\r\nendmethod\r\n", source);
  // Played for a program outside, a text with a syntax error is not played; a script's own
  // executeString plays it (and the play reports the compile errors).
  kelAnyType r;
  kelInitAnyType(&r);
  app->flags |= APF_AUTOMATION_RUN;
  EXPECT_EQ(kErrSyntaxElsewhere, kelScriptExecuteString(&r, "formReturn(", nullptr));
  app->flags &= ~APF_AUTOMATION_RUN;
  EXPECT_EQ(kErrPlayNotFound, kelScriptExecuteString(&r, "formReturn(", nullptr)) << "played: it does not open";
  kelDestroy(&r);
  EXPECT_EQ(leftOver, temporaryFiles());
  ClearErrorStack(app);
}

// What a program outside gets back: the played text's or script's formReturn value in a VARIANT
// of the value's class (a SmallInt as VT_I2, a Currency as 1/10 000 units, dates as days since
// 30 December 1899 with the time of day as the fraction); a value of no such class gives
// VT_EMPTY.
TEST_F(Displays, PlayStringExAndRunScriptExHandTheReturnValueBackInAVariantOfItsClass) {
  struct Case {
    const char* text;
    VARTYPE vt;
    double number;  // the payload as a number (texts: 0)
  } cases[] = {
      {"formReturn(3)", VT_I2, 3},
      {"formReturn(70000)", VT_I4, 70000},
      {"formReturn(2.5)", VT_R8, 2.5},
      {"formReturn(True)", VT_BOOL, -1},
      {"formReturn(Currency(-12.34))", VT_CY, -123400},
      {"formReturn(Date(1, 1, 2000))", VT_DATE, 36526},
      {"formReturn(DateTime(Date(1, 2, 2000)))", VT_DATE, 36527},
      {"formReturn(Time(\"6:00:00 PM\"))", VT_DATE, 0.75},
      {"formReturn(Date(12, 30, 1899))", VT_DATE, 0},
      {"formReturn(\"abc\")", VT_BSTR, 0},
      {"var p Point endVar p = Point(1, 2) formReturn(p)", VT_EMPTY, 0},
  };
  for (const Case& c : cases) {
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(0u, PlayStringEx(app, c.text, nullptr, &v)) << c.text;
    EXPECT_EQ(c.vt, v.vt) << c.text << " " << lastMessage();
    switch (v.vt) {
      case VT_I2: EXPECT_EQ(c.number, v.iVal) << c.text; break;
      case VT_I4: EXPECT_EQ(c.number, v.lVal) << c.text; break;
      case VT_R8: EXPECT_EQ(c.number, v.dblVal) << c.text; break;
      case VT_BOOL: EXPECT_EQ(c.number, v.boolVal) << c.text; break;
      case VT_CY: EXPECT_EQ(LONGLONG(c.number), v.cyVal) << c.text; break;
      case VT_DATE: EXPECT_DOUBLE_EQ(c.number, v.date) << c.text; break;
      case VT_BSTR:
        ASSERT_TRUE(v.bstrVal);
        EXPECT_EQ(std::u16string(u"abc"), std::u16string(v.bstrVal)) << c.text;
        break;
      default: break;
    }
    VariantClear(&v);
  }
  // A saved script played by name hands back its value the same way.
  const std::string played = saveScript("OUTSIDE", "formReturn(Currency(2.5))");
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(0u, RunScriptEx(app, played.c_str(), &v));
  EXPECT_EQ(VT_CY, v.vt);
  EXPECT_EQ(25000, v.cyVal);
  VariantClear(&v);
  ClearErrorStack(app);
}

// The temporary script of executeString: every "__Q" file that appears in the private directory
// while a text is saved and played (the script and the save's own new copy of it) is a regular
// file of its owner alone, whatever the process's file-creation mask.
TEST_F(Displays, TheTemporaryScriptAndItsSavedCopiesAreTheOwnersAlone) {
  char probe[VNM_PATH_MAX + 1] = {};
  VNMuniquePrivName(AppGetDefaultSession(), "__Q", "SSL", probe, 0);
  std::string probeHost;
  ASSERT_TRUE(vrplat::HostPathOf(probe, probeHost));
  const std::string folder = probeHost.substr(0, probeHost.find_last_of('/'));
  auto listing = [&] {
    std::map<std::string, mode_t> modes;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d)) {
        struct stat st {};
        if (strncasecmp(e->d_name, "__Q", 3) == 0 && lstat((folder + "/" + e->d_name).c_str(), &st) == 0)
          modes[e->d_name] = st.st_mode;
      }
      closedir(d);
    }
    return modes;
  };
  const auto before = listing();
  const mode_t mask = umask(022);
  std::atomic<bool> stop{false};
  std::map<std::string, mode_t> seen;  // every mode each new name showed that was not owner-only
  std::set<std::string> names;
  std::thread watcher([&] {
    while (!stop) {
      for (const auto& [name, mode] : listing()) {
        if (before.count(name)) continue;
        names.insert(name);
        if (!S_ISREG(mode) || (mode & 077)) seen[name] = mode;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  EXPECT_EQ(5, ExecuteStringInternal("sleep(300) formReturn(5)", nullptr));
  stop = true;
  watcher.join();
  EXPECT_FALSE(names.empty()) << "the watcher saw the temporary script";
  for (const auto& [name, mode] : seen) ADD_FAILURE() << name << " mode " << std::oct << mode;
  umask(mask);
  ClearErrorStack(app);
  EXPECT_EQ(leftOver, temporaryFiles());
}

// The persistent cursor a script sets is its form's: kept with the cursor it shows, then
// cleared with the arrow.
TEST_F(Displays, APersistentCursorIsKeptByTheFormOfTheScriptUntilCleared) {
  EXPECT_EQ(3, ExecuteStringInternal("setMouseShape(MouseWait, True)\r\n"
                                     "if isMousePersistent() then n = 1 endIf\r\n"
                                     "setMouseShape(MouseIBeam, False)\r\n"
                                     "if not isMousePersistent() then n = n + 2 endIf\r\n"
                                     "formReturn(n)",
                                     "var n SmallInt endVar"));
  const kelDisplayServices* services = kelGetDisplayServices();
  ASSERT_TRUE(services && services->setPersistentCursor && services->persistentCursor);
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(d);
  docs.push_back(d);
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT), arrow = LoadCursorA(nullptr, IDC_ARROW);
  int on = -1;
  ASSERT_TRUE(services->setPersistentCursor(UIOhandle(d), 1, wait));
  EXPECT_TRUE(services->persistentCursor(UIOhandle(d), &on));
  EXPECT_EQ(1, on);
  EXPECT_EQ(wait, FMrecord(d)->run.arrowCursor) << "the cursor the form shows over itself";
  ASSERT_TRUE(services->setPersistentCursor(UIOhandle(d), 1, nullptr));
  EXPECT_EQ(wait, FMrecord(d)->run.arrowCursor) << "a set without a cursor keeps the form's";
  ASSERT_TRUE(services->setPersistentCursor(UIOhandle(d), 0, arrow));
  EXPECT_TRUE(services->persistentCursor(UIOhandle(d), &on));
  EXPECT_EQ(0, on);
  EXPECT_EQ(arrow, FMrecord(d)->run.arrowCursor);
  EXPECT_FALSE(services->persistentCursor(0, &on)) << "no form";
}

// An expert registered under a kind runs its document: a script is played to its end.
TEST_F(Displays, RunExpertPlaysTheExpertsScript) {
  const std::string mark = "Software\\VandrelTests\\ExpertRan" + std::to_string(GetCurrentProcessId());
  const std::string played = saveScript("EXPERT", "setRegistryValue(" + literal(mark) + ", \"ran\", \"yes\")");
  const std::string kinds = "Software\\VandrelTests\\Experts" + std::to_string(GetCurrentProcessId());
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (kinds + "\\09\\Mine\\Runner").c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &k, nullptr));
  const std::string file = played + ".ssl";
  RegSetValueExA(k, "File Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()), DWORD(file.size() + 1));
  RegCloseKey(k);
  const std::string kind = literal(kinds + "\\??\\Mine");
  EXPECT_EQ(1, ExecuteStringInternal(("if runExpert(" + kind + ", \"Runner\") then formReturn(1) else formReturn(2) endIf").c_str(), nullptr))
      << lastMessage();
  char ran[8] = {};
  DWORD size = sizeof ran;
  HKEY m = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, mark.c_str(), 0, KEY_READ, &m)) << "the expert ran";
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(m, "ran", nullptr, nullptr, reinterpret_cast<BYTE*>(ran), &size));
  RegCloseKey(m);
  EXPECT_STREQ("yes", ran);
  EXPECT_EQ(2, ExecuteStringInternal(("if runExpert(" + kind + ", \"Nobody\") then formReturn(1) else formReturn(2) endIf").c_str(), nullptr))
      << "an expert without a file";
  ClearErrorStack(app);
  RegDeleteKeyA(HKEY_CURRENT_USER, mark.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, (kinds + "\\09\\Mine\\Runner").c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, (kinds + "\\09\\Mine").c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, (kinds + "\\09").c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, kinds.c_str());
}

TEST_F(Displays, ScriptRunOnAValueNotOpenRaises) {
  EXPECT_EQ(1, ExecuteStringInternal("var s Script endVar try s.run() formReturn(0) onFail formReturn(1) endTry", nullptr));
  ClearErrorStack(app);
}

TEST_F(Displays, AttachFindsADocumentByTitleAndSaveOutsideDesignRefuses) {
  const std::string orders = saveForm("ORDERS", {}, "Orders");
  const std::string decl = "var f Form g Form endVar";
  EXPECT_EQ(1, ExecuteStringInternal(("if f.open(" + literal(orders) + ") and g.attach(\"Orders *\") and g.isAssigned() "
                                      "then formReturn(1) return endIf formReturn(2)").c_str(), decl.c_str()));
  EXPECT_EQ(3, ExecuteStringInternal("if not g.attach(\"No such title\") and not g.isAssigned() then formReturn(3) "
                                     "return endIf formReturn(4)", decl.c_str()));
  EXPECT_EQ(5, ExecuteStringInternal(("if f.open(" + literal(orders) + ") and not f.save() then formReturn(5) return "
                                      "endIf formReturn(6)").c_str(), decl.c_str()))
      << "a running form is not saved (35005)";
  ClearErrorStack(app);
}

// The title a script gives its form: the form's own method titles it without a receiver, a Form
// value titles it afterwards; the document keeps it as its Title and its scripting environment
// keeps a copy; a title over 78 characters is refused with 35066 and the title stays.
TEST_F(Displays, AScriptTitlesItsFormAndATitleTooLongIsRefused) {
  const std::string orders =
      saveForm("TITLED", {{kEvOpen, "open", "method open(var eventInfo Event)\r\n  setTitle(\"Self titled\")\r\nendMethod"}});
  const std::string tooLong(79, 'x'), longest(78, 'y');
  const std::string script = "f.open(" + literal(orders) + ")\r\n"
                             "n = 0\r\n"
                             "if f.getTitle() = \"Self titled\" then n = n + 1 endIf\r\n"
                             "f.setTitle(\"" + longest + "\")\r\n"
                             "if f.getTitle() = \"" + longest + "\" then n = n + 2 endIf\r\n"
                             "f.setTitle(\"Order entry\")\r\n"
                             "f.setTitle(\"" + tooLong + "\")\r\n"
                             "if f.getTitle() = \"Order entry\" then n = n + 4 endIf\r\n"
                             "formReturn(n)";
  EXPECT_EQ(7, ExecuteStringInternal(script.c_str(), "var f Form n LongInt endVar")) << lastMessage();
  UIManager* form = formOnDesktop();
  ASSERT_NE(nullptr, form);
  ASSERT_TRUE(FMrecord(form)->title);
  EXPECT_STREQ("Order entry", FMrecord(form)->title);
  ASSERT_TRUE(DsvtDocumentOf(form)->environment);
  EXPECT_STREQ("Order entry", kelexec::kelEnvironmentTitle(DsvtDocumentOf(form)->environment));
  bool refused = false;
  for (const ErrorStackRecord* stack : {&app->errorStack, &app->prevErrorStack})
    for (LONG i = 0; i < stack->count; ++i) refused = refused || stack->entries[i].code == 35066u;
  EXPECT_TRUE(refused) << "the warning of the title too long";
  ClearErrorStack(app);
}

}  // namespace display_test

namespace display_test {

// Where a script fails, through the documents' own routes: a saved script whose run fails names
// its method and line, one whose run does not compile names them with the refusal; a form whose
// methods do not compile saves with a warning naming the method and line, and its open refuses
// with its texts.
std::vector<std::string> shownEntries(const ErrorStackRecord& s) {
  std::vector<std::string> out;
  for (LONG i = s.count - 1; i >= 0; --i) {
    const ErrorEntry& e = s.entries[i];
    char loaded[512] = {};
    if (!e.text && e.textModule) APloadStringA(nullptr, UINT(e.stringId), loaded, sizeof loaded);
    std::string text = e.text ? e.text : loaded;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    out.push_back(std::to_string(e.code) + ":" + text);
  }
  return out;
}

TEST_F(Displays, AScriptsFailureNamesItsMethodAndLine) {
  const std::string failing = saveScript("FAILS", "  var n SmallInt endVar\r\n  n = 1\r\n  n = n / 0\r\n");
  kelScriptPlay(nullptr, failing.c_str());
  // The module the run uses was read from the saved file: its lines come from the sources.
  EXPECT_EQ((std::vector<std::string>{"34849:Cannot divide by zero.", "34849:Object '#Script1', method 'run', line 4"}),
            shownEntries(app->prevErrorStack));
  ClearStack(app, 1);
  const std::string broken = saveScript("BROKEN", "  var n SmallInt endVar\r\n  n = (1\r\n");
  kelScriptPlay(nullptr, broken.c_str());
  EXPECT_EQ((std::vector<std::string>{"33851:Object '#Script1', method 'run', line 3, column 7: Syntax error.",
                                      "33851:Form has KEL syntax errors. Cannot open."}),
            shownEntries(app->prevErrorStack));
}

// A library's failure names the library by its own name, not by the default name of its
// document: a method that does not compile, where the save warns and where the open refuses.
TEST_F(Displays, ALibrarysFailureNamesTheLibrary) {
  ClearStack(app, 1);
  UIManager* tools = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(tools);
  ASSERT_EQ(0, dsvtSetMethodByName(tools, "halve", "method halve(n SmallInt) SmallInt\r\n  return n / \r\nendMethod\r\n"));
  const std::string path = dir + "\\HALVING";
  FMsetDocumentPath(tools, path.c_str(), path.c_str());
  ASSERT_EQ(1, SaveDesign(tools, 1)) << lastMessage();
  UIOdestroy(tools);
  saved.push_back(path + ".lsl");
  const std::string where = "Object 'HALVING', method 'halve', line 2";
  std::string all;
  for (const std::string& e : shownEntries(app->prevErrorStack)) all += e + "|";
  EXPECT_NE(std::string::npos, all.find(where)) << all;
  ClearStack(app, 1);
  EXPECT_NE(1, ExecuteStringInternal(("if lib.open(" + literal(path) + ") then formReturn(1) endIf formReturn(2)").c_str(),
                                     "var lib Library endVar"));
  all.clear();
  for (const std::string& e : shownEntries(app->errorStack)) all += e + "|";
  for (const std::string& e : shownEntries(app->prevErrorStack)) all += e + "|";
  EXPECT_EQ(std::string::npos, all.find("#Library")) << all;
  ClearErrorStack(app);
}

TEST_F(Displays, AFormWhoseMethodsDoNotCompileSavesWithAWarningAndOpensWithItsText) {
  ClearStack(app, 1);
  const std::string bad =
      saveForm("BADSAVE", {{kEvOpen, "open", "method open(var eventInfo Event)\r\n  x = \r\nendMethod\r\n"}});
  const std::string where = "Object '#Formdata1', method 'open', line 2, column 4: Identifier expected.";
  EXPECT_EQ((std::vector<std::string>{"33851:Kelscript syntax errors detected.  Saving anyway. " + where}),
            shownEntries(app->prevErrorStack));
  ClearStack(app, 1);
  EXPECT_EQ(6, ExecuteStringInternal(
                   ("if not f.open(" + literal(bad) + ") then formReturn(6) return endIf formReturn(7)").c_str(),
                   "var f Form endVar"));
  const std::vector<std::string> shown = shownEntries(app->prevErrorStack);
  ASSERT_EQ(4u, shown.size());
  EXPECT_EQ(0u, shown[0].find("35003:The design object, '")) << shown[0];
  EXPECT_EQ("35002:The design object has compile errors and will not run.", shown[1]);
  EXPECT_EQ("33851:" + where, shown[2]);
  EXPECT_EQ("33851:Form has KEL syntax errors. Cannot open.", shown[3]);
}

}  // namespace display_test
