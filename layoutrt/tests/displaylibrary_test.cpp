// Library documents over real documents: opened by name and shared by forms, holding each other,
// answering mangled names; delivered forms and libraries, and the design a delivered document
// refuses.
#include "displays.h"

namespace display_test {

// A library document saved here opens by its name with or without its extension, in any case
// and through an alias, and a script that uses it calls its method.
TEST_F(Displays, ALibraryDocumentOpensByItsNameAndItsMethodsAnswerAUser) {
  UIManager* tools = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(tools);
  ASSERT_EQ(0, dsvtSetMethodByName(tools, "twice", "method twice(n LongInt) LongInt\r\n  return n * 2\r\nendMethod\r\n"));
  const std::string path = dir + "\\TOOLS";
  FMsetDocumentPath(tools, path.c_str(), path.c_str());
  ASSERT_EQ(1, SaveDesign(tools, 1)) << lastMessage();
  UIOdestroy(tools);
  saved.push_back(path + ".lsl");
  // The alias lives in the desktop's session.
  VNMSession* session = nullptr;
  ASSERT_EQ(0, VNMinit(&session, desk->window(), nullptr, nullptr, nullptr));
  desk->setSession(session);
  ASSERT_TRUE(VNMaddAlias(session, "DISPLIB", "STANDARD", dir.c_str()));
  for (const std::string& name : {path, path + ".lsl", dir + "\\tools.LSL", std::string(":DISPLIB:TOOLS")})
    EXPECT_EQ(1, ExecuteStringInternal(("if lib.open(" + literal(name) + ") then formReturn(1) endIf").c_str(),
                                       "var lib Library endVar"))
        << name;
  desk->setSession(nullptr);
  VNMexit(session);
  ClearErrorStack(app);

  UIManager* user = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
  ASSERT_TRUE(user);
  ASSERT_EQ(0, dsvtNewSource(user, 0x8001, "uses", ("Uses KELSCRIPT " + literal(path + ".lsl") + " endUses").c_str()));
  ASSERT_EQ(0, dsvtNewSource(user, kEvRun, "run",
                             ("method run(var eventInfo Event)\r\n  var lib Library endVar\r\n  if lib.open(" +
                              literal(path) + ", GlobalToDesktop) then formReturn(lib.twice(21)) endIf\r\nendMethod\r\n")
                                 .c_str()));
  const std::string userPath = dir + "\\USER";
  FMsetDocumentPath(user, userPath.c_str(), userPath.c_str());
  ASSERT_EQ(1, SaveDesign(user, 1)) << lastMessage();
  UIOdestroy(user);
  saved.push_back(userPath + ".ssl");
  EXPECT_EQ(42, ExecuteStringInternal(("formReturn(play(" + literal(userPath) + "))").c_str(), nullptr));
  EXPECT_TRUE(codes().empty());
}

// Forms opening one library GlobalToDesktop, by its name and by its file's name, share one
// library document of the forms engine (the executor opens none of its own): the first form's
// close leaves it to the second, whose close ends it. Opened PrivateToForm, each form has one of
// its own. A library whose methods do not compile gives 35002 and stays out of the list.
TEST_F(Displays, FormsShareALibraryDocumentThatEndsWithTheLastOfThem) {
  UIManager* tools = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(tools);
  ASSERT_EQ(0, dsvtSetMethodByName(tools, "twice", "method twice(n LongInt) LongInt\r\n  return n * 2\r\nendMethod\r\n"));
  const std::string library = dir + "\\SHARED";
  FMsetDocumentPath(tools, library.c_str(), library.c_str());
  ASSERT_EQ(1, SaveDesign(tools, 1)) << lastMessage();
  UIOdestroy(tools);
  saved.push_back(library + ".lsl");
  auto holder = [&](const char* name, const std::string& opened, const char* scope = "GlobalToDesktop") {
    return saveForm(name, {{0x8003, "var", "var lib Library endVar"},
                           {kEvOpen, "open",
                            "method open(var eventInfo Event)\r\n  lib.open(" + literal(opened) + ", " + scope +
                                ")\r\nendMethod"}});
  };
  const std::string first = holder("HOLDA", library), second = holder("HOLDB", dir + "\\shared.LSL");
  const int executors = kelexec::kelOpenScriptLibraryCount();
  EXPECT_EQ(1, ExecuteStringInternal(("if a.open(" + literal(first) + ") and b.open(" + literal(second) +
                                      ") then formReturn(1) endIf")
                                         .c_str(),
                                     "var a, b Form endVar"))
      << lastMessage();
  std::uint32_t shared[4] = {};
  ASSERT_EQ(1, kelLibraryListDocuments(&app->globalLibraries, shared, 4));
  EXPECT_EQ(2, kelLibraryReferences(shared[0]));
  UIObject* document = UIOfromHandle(shared[0]);
  ASSERT_TRUE(document);
  EXPECT_EQ(kFMTypeLibrary, document->cls->key) << "a document of the forms engine";
  EXPECT_EQ(executors, kelexec::kelOpenScriptLibraryCount());
  // The forms, in the order they opened.
  std::vector<HWND> forms;
  EnumChildWindows(desk->window(), [](HWND w, LPARAM out) {
    char cls[32] = {};
    GetClassNameA(w, cls, int(sizeof cls));
    UIManager* d = std::strcmp(cls, "RT-FormMgr32") == 0 ? FDMdocumentOfWindow(w) : nullptr;
    if (d && static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentType == 1)
      reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&forms));
  ASSERT_EQ(2u, forms.size());
  MSG m{};
  KelDestroyDisplay(forms[0], 0);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(1, kelLibraryReferences(shared[0]));
  EXPECT_TRUE(UIOfromHandle(shared[0])) << "kept by the second form";
  KelDestroyDisplay(forms[1], 0);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_FALSE(UIOfromHandle(shared[0])) << "gone with its last holder";
  EXPECT_EQ(0, kelLibraryListDocuments(&app->globalLibraries, shared, 4));
  ClearErrorStack(app);

  // Opened PrivateToForm, each form has a document of its own.
  const std::string own1 = holder("OWNA", library, "PrivateToForm"), own2 = holder("OWNB", library, "PrivateToForm");
  EXPECT_EQ(1, ExecuteStringInternal(("if a.open(" + literal(own1) + ") and b.open(" + literal(own2) +
                                      ") then formReturn(1) endIf")
                                         .c_str(),
                                     "var a, b Form endVar"));
  std::vector<HWND> libraries;
  EnumChildWindows(desk->window(), [](HWND w, LPARAM out) {
    char cls[32] = {};
    GetClassNameA(w, cls, int(sizeof cls));
    UIManager* d = std::strcmp(cls, "RT-FormMgr32") == 0 ? FDMdocumentOfWindow(w) : nullptr;
    if (d && static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentType == 5)
      reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&libraries));
  EXPECT_EQ(2u, libraries.size());
  EXPECT_EQ(0, kelLibraryListDocuments(&app->globalLibraries, shared, 4));
  closeAll();

  // Methods that do not compile.
  UIManager* broken = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(broken);
  ASSERT_EQ(0, dsvtSetMethodByName(broken, "twice", "method twice(n LongInt) LongInt\r\n  return n *\r\nendMethod\r\n"));
  const std::string brokenPath = dir + "\\BROKEN";
  FMsetDocumentPath(broken, brokenPath.c_str(), brokenPath.c_str());
  SaveDesign(broken, 1);
  UIOdestroy(broken);
  saved.push_back(brokenPath + ".lsl");
  ClearErrorStack(app);
  EXPECT_EQ(35002, ExecuteStringInternal(("if lib.open(" + literal(brokenPath) + ", GlobalToDesktop) then formReturn(1) endIf\r\n"
                                          "n = errorCode()\r\nif n < 0 then n = n + 65536 endIf\r\nformReturn(n)")
                                             .c_str(),
                                         "var lib Library n LongInt endVar"));
  EXPECT_EQ(0, kelLibraryListDocuments(&app->globalLibraries, shared, 4));
  ClearErrorStack(app);
}

// Two library documents that hold each other end together, both running their close events, when
// the last variable outside them goes; an outside holder keeps them until it goes too.
TEST_F(Displays, LibraryDocumentsHoldingEachOtherEndWithTheLastOutsideHolder) {
  // The close events mark themselves in the registry.
  const std::string mark = "Software\\VandrelTests\\LibraryCloses" + std::to_string(GetCurrentProcessId());
  auto closed = [&] {
    std::vector<std::string> out;
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, mark.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
    for (const char* name : {"RINGA", "RINGB"}) {
      char value[16] = {};
      DWORD size = sizeof value;
      if (RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS)
        out.push_back(name + std::string("=") + value);
    }
    RegCloseKey(k);
    return out;
  };
  auto library = [&](const char* name) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
    EXPECT_TRUE(d);
    EXPECT_EQ(0, dsvtNewSource(d, 0x8003, "var", "var other Library endVar"));
    const std::string close = "method close(var eventInfo Event)\r\n  setRegistryValue(" + literal(mark) + ", \"" +
                              name + "\", \"closed\")\r\nendMethod\r\n";
    EXPECT_EQ(0, dsvtNewSource(d, kEvClose, "close", close.c_str()));
    EXPECT_EQ(0, dsvtSetMethodByName(d, "hold", "method hold(name String)\r\n  other.open(name, GlobalToDesktop)\r\nendMethod\r\n"));
    const std::string path = dir + "\\" + name;
    FMsetDocumentPath(d, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(d, 1)) << lastMessage();
    UIOdestroy(d);
    saved.push_back(path + ".lsl");
    return path;
  };
  const std::string a = library("RINGA"), b = library("RINGB");
  const std::string ring = saveForm(
      "RING", {{0x8001, "uses", "Uses KELSCRIPT " + literal(a + ".lsl") + " endUses"},
               {0x8003, "var", "var x, y Library endVar"},
               {kEvOpen, "open",
                "method open(var eventInfo Event)\r\n  x.open(" + literal(a) + ", GlobalToDesktop)\r\n  y.open(" +
                    literal(b) + ", GlobalToDesktop)\r\n  x.hold(" + literal(b) + ")\r\n  y.hold(" + literal(a) +
                    ")\r\nendMethod"}});
  const std::string keeper = saveForm(
      "KEEPER", {{0x8003, "var", "var k Library endVar"},
                 {kEvOpen, "open", "method open(var eventInfo Event)\r\n  k.open(" + literal(a) + ", GlobalToDesktop)\r\nendMethod"}});
  auto forms = [&] {
    std::vector<HWND> out;
    EnumChildWindows(desk->window(), [](HWND w, LPARAM list) {
      char cls[32] = {};
      GetClassNameA(w, cls, int(sizeof cls));
      UIManager* d = std::strcmp(cls, "RT-FormMgr32") == 0 ? FDMdocumentOfWindow(w) : nullptr;
      if (d && static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentType == 1)
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
      return TRUE;
    }, reinterpret_cast<LPARAM>(&out));
    // The ring's form first, the keeper after it.
    std::stable_partition(out.begin(), out.end(), [](HWND w) {
      const char* name = static_cast<FormDocument*>(static_cast<UIObject*>(FDMdocumentOfWindow(w)))->fileName;
      return !(name && std::strstr(name, "KEEPER"));
    });
    return out;
  };
  auto closeForm = [](HWND w) {
    KelDestroyDisplay(w, 0);
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  };
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept by another form" : "alone");
    const std::string opens = kept ? "if f.open(" + literal(ring) + ") and g.open(" + literal(keeper) + ") then formReturn(1) endIf"
                                   : "if f.open(" + literal(ring) + ") then formReturn(1) endIf";
    ASSERT_EQ(1, ExecuteStringInternal(opens.c_str(), "var f, g Form endVar")) << lastMessage();
    std::uint32_t shared[4] = {};
    ASSERT_EQ(2, kelLibraryListDocuments(&app->globalLibraries, shared, 4));
    EXPECT_EQ(kept ? 3 : 2, kelLibraryReferences(shared[0]));
    EXPECT_EQ(2, kelLibraryReferences(shared[1]));
    RegDeleteKeyA(HKEY_CURRENT_USER, mark.c_str());
    const std::vector<HWND> open = forms();
    ASSERT_EQ(kept ? 2u : 1u, open.size());
    closeForm(open[0]);
    if (kept) {
      EXPECT_TRUE(UIOfromHandle(shared[0]) && UIOfromHandle(shared[1])) << "the keeper holds the ring";
      EXPECT_TRUE(closed().empty());
      closeForm(open[1]);
    }
    EXPECT_FALSE(UIOfromHandle(shared[0]));
    EXPECT_FALSE(UIOfromHandle(shared[1]));
    EXPECT_EQ(0, kelLibraryListDocuments(&app->globalLibraries, shared, 4));
    EXPECT_EQ((std::vector<std::string>{"RINGA=closed", "RINGB=closed"}), closed()) << "both close events ran";
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, mark.c_str());
  ClearErrorStack(app);
}

// A library document read by the forms engine answers its methods by their mangled names as the
// executor's own library of the same file does; a form answers none.
TEST_F(Displays, ALibraryDocumentAnswersItsMethodsByTheirMangledNames) {
  UIManager* tools = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(tools);
  ASSERT_EQ(0, dsvtSetMethodByName(tools, "twice", "method twice(n LongInt) LongInt\r\n  return n * 2\r\nendMethod\r\n"));
  ASSERT_EQ(0, dsvtSetMethodByName(tools, "greet", "method greet(var s String)\r\n  s = \"hello\"\r\nendMethod\r\n"));
  const std::string path = dir + "\\NAMED";
  FMsetDocumentPath(tools, path.c_str(), path.c_str());
  ASSERT_EQ(1, SaveDesign(tools, 1)) << lastMessage();
  UIOdestroy(tools);
  saved.push_back(path + ".lsl");

  UIManager* read = CreateDesignManager(desk->window(), (path + ".lsl").c_str(), 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(read) << lastMessage();
  docs.push_back(read);
  const DsvtDocumentInfo* info = DsvtDocumentOf(read);
  ASSERT_TRUE(info && info->bound);
  ASSERT_EQ(2u, info->bound->exported.size());
  std::uint32_t executors = 0;
  ASSERT_EQ(0, kelexec::kelOpenScriptLibrary((path + ".lsl").c_str(), &executors));
  const kelexec::kelFormServices* services = kelexec::kelGetFormServices();
  ASSERT_TRUE(services && services->methodByName);
  for (const auto& [mangled, method] : info->bound->exported) {
    EXPECT_EQ(&method, services->methodByName(UIOhandle(read), mangled.data(), mangled.size()));
    EXPECT_NE(nullptr, services->methodByName(executors, mangled.data(), mangled.size())) << "the same names";
  }
  EXPECT_EQ(nullptr, services->methodByName(UIOhandle(read), "TWICE", 5)) << "only whole names";
  kelexec::kelReleaseScriptLibrary(executors);

  UIManager* form = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(form);
  docs.push_back(form);
  const std::string& name = info->bound->exported.begin()->first;
  EXPECT_EQ(nullptr, services->methodByName(UIOhandle(form), name.data(), name.size()));
}

}  // namespace display_test

namespace display_test {

// Design is refused, with the "cannot be edited" message and the document closed, for a
// delivered document and on a desktop whose design item does not allow design.
TEST_F(Displays, ADeliveredDocumentOrARunOnlyDesktopRefusesDesign) {
  testsupport::TopWindows helpers("DisplayTestSilent", DefWindowProcA);
  HWND silent = helpers.Make("", WS_CHILD, 0, 0, 1, 1, desk->window());
  struct RunOnly {
    LONG design;
    int answer;
  } items[] = {{1, 0}, {0, 1}, {2, 1}};
  for (const RunOnly& c : items) {
    desk->setDesignAllowed(c.design);
    EXPECT_EQ(c.answer, DSGNisRunOnly(desk->window())) << c.design;
  }
  EXPECT_EQ(1, DSGNisRunOnly(silent)) << "a desktop that does not answer only runs";
  EXPECT_EQ(1, DSGNisRunOnly(nullptr));

  const std::string form = saveForm("LOCKED", {});
  struct Case {
    const char* what;
    LONG design;
    bool deliver;
    int kind;
    const char* named;
  } cases[] = {
      {"run-only desktop", 0, false, 1, "The design for this Form cannot be edited."},
      {"delivered form", 1, true, 1, "The design for this Form cannot be edited."},
      {"delivered script", 1, true, 4, "The design for this Script Design cannot be edited."},
  };
  for (const Case& c : cases) {
    desk->setDesignAllowed(c.design);
    UIManager* d = CreateDesignManager(desk->window(), c.kind == 1 ? form.c_str() : nullptr, 0, c.kind, c.kind, nullptr,
                                       nullptr);
    ASSERT_TRUE(d) << c.what;
    if (c.deliver) static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentFlags |= kFMDelivered;
    const std::uint32_t handle = UIOhandle(d);
    vrplat::headless::TakeMessageBoxLog();
    EXPECT_EQ(nullptr, DSGNopenDesign(desk->window(), d, nullptr)) << c.what;
    const auto log = vrplat::headless::TakeMessageBoxLog();
    ASSERT_EQ(1u, log.size()) << c.what;
    EXPECT_EQ(c.named, log[0].text) << c.what;
    EXPECT_EQ(nullptr, UIOfromHandle(handle)) << c.what << ": the document is closed";
  }
  // Through KelLoadDisplay: the design open gives no document, the run open still runs.
  desk->setDesignAllowed(0);
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(nullptr, KelLoadDisplay(desk->window(), kLoadDisplayDesign, form.c_str(), 1, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(1u, vrplat::headless::TakeMessageBoxLog().size());
  UIManager* running = KelLoadDisplay(desk->window(), kLoadDisplayRun, form.c_str(), 1, nullptr, nullptr, nullptr, 0);
  EXPECT_NE(nullptr, running) << "a run-only desktop still runs forms";
  // A script's new form: refused, the value designates nothing.
  EXPECT_EQ(2, ExecuteStringInternal("if f.create() or f.isAssigned() then formReturn(1) return endIf formReturn(2)",
                                     "var f Form endVar"));
  EXPECT_EQ(1u, vrplat::headless::TakeMessageBoxLog().size()) << "the message for the new form";
  desk->setDesignAllowed(1);
  DestroyWindow(silent);
  ClearErrorStack(app);
}

}  // namespace display_test

namespace display_test {

class Delivering : public Displays {
 protected:
  // A saved form with a box whose open method shows its own method text between brackets.
  std::string savedCounter(const char* name) {
    UIManager* f = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    EXPECT_TRUE(f);
    UIObject* page = FormPageNth(f, 1);
    EXPECT_TRUE(page);
    UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
    UIOputName(box, "Box1");
    UICinsertChild(page, box, 1, nullptr, 0);
    EXPECT_EQ(0, dsvtNewSource(box, kEvOpen, "open", kShowsItself));
    const std::string path = dir + "\\" + name;
    FMsetDocumentPath(f, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(f, 1)) << lastMessage();
    UIOdestroy(f);
    saved.push_back(path + ".fsl");
    saved.push_back(path + ".fdl");
    return path;
  }
  // The texts of the message boxes shown since the last look.
  static std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (const auto& m : vrplat::headless::TakeMessageBoxLog()) out.push_back(m.text);
    return out;
  }
  // The files of the test's folder whose names start with "__Q" (left over by a delivery).
  int leftInFolder() const {
    std::string host;
    if (!vrplat::HostPathOf(dir.c_str(), host)) return -1;
    int n = 0;
    if (DIR* d = opendir(host.c_str())) {
      while (dirent* e = readdir(d)) n += strncasecmp(e->d_name, "__Q", 3) == 0;
      closedir(d);
    }
    return n;
  }
  static std::string readAll(const std::string& path) {
    std::string host;
    if (!vrplat::HostPathOf(path.c_str(), host)) return "";
    FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return "<none>";
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    std::fclose(f);
    return out;
  }
  static void writeAll(const std::string& path, const std::string& bytes) {
    std::string host;
    ASSERT_TRUE(vrplat::HostPathOf(path.c_str(), host));
    FILE* f = std::fopen(host.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  static constexpr const char* kShowsItself =
      "method open(var eventInfo Event)\r\n  var t String endVar\r\n  t = Box1.methodGet(\"open\")\r\n"
      "  msgInfo(\"box\", \"<\" + t + \">\")\r\nendMethod\r\n";
};

// A script loads a saved form, delivers it and opens what it delivered: the box's method runs
// there and reads its own text as blank, the delivered form is delivered and refuses design,
// and the saved form keeps its text. Nothing of the delivery is left behind.
TEST_F(Delivering, TheDeliveredFormRunsWithItsSourcesBlanked) {
  const std::string path = savedCounter("COUNTER");
  shown();
  const std::string text = "if not f.load(" + literal(path) + ") then formReturn(1) return endIf\r\n"
                           "if not f.deliver() then formReturn(2) return endIf\r\n"
                           "if f.isDelivered() then formReturn(3) return endIf\r\n"
                           "f.close()\r\n"
                           "if not g.open(" + literal(path + ".fdl") + ") then formReturn(4) return endIf\r\n"
                           "if not g.isDelivered() then formReturn(5) return endIf\r\n"
                           "if g.design() then formReturn(6) return endIf\r\n"
                           "g.close()\r\n"
                           "if not h.open(" + literal(path + ".fsl") + ") then formReturn(7) return endIf\r\n"
                           "h.close()\r\n"
                           "formReturn(9)";
  EXPECT_EQ(9, ExecuteStringInternal(text.c_str(), "var f Form g Form h Form endVar"));
  // The delivered design holds each method as a single blank.
  EXPECT_EQ((std::vector<std::string>{"< >", std::string("<") + kShowsItself + ">"}), shown());
  EXPECT_EQ(0, leftInFolder());
  EXPECT_EQ(leftOver, temporaryFiles());
  ClearErrorStack(app);
}

// The document's own checks: an unnamed document is refused before anything compiles; methods
// with compile errors write nothing and leave an old delivered file as it was; outside design
// mode nothing is delivered. Each kind gets its own extension, and a second delivery gives the
// file a new time stamp.
TEST_F(Delivering, RefusalsKeepTheOldFileAndEachKindHasItsExtension) {
  UIManager* unnamed = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(unnamed);
  docs.push_back(unnamed);
  ASSERT_EQ(0, dsvtNewSource(unnamed, kEvOpen, "open", "method open(var eventInfo Event) x = endMethod"));
  int errors = -1;
  ClearErrorStack(app);
  EXPECT_EQ(35001, dllDeliverForm(unnamed, ".fdl", &errors));
  EXPECT_EQ(0, errors) << "nothing was compiled";
  ClearErrorStack(app);

  const std::string path = dir + "\\BROKEN";
  FMsetDocumentPath(unnamed, path.c_str(), path.c_str());
  saved.push_back(path + ".fdl");
  writeAll(path + ".fdl", "old");
  EXPECT_EQ(0, dllDeliverForm(unnamed, ".fdl", &errors));
  EXPECT_EQ(1, errors);
  EXPECT_EQ(35002, FMdeliverToDLL(desk->window(), unnamed, nullptr));
  EXPECT_EQ("old", readAll(path + ".fdl"));
  EXPECT_EQ(0, leftInFolder());
  ClearErrorStack(app);

  struct Kind {
    int type;
    const char* extension;
  } kinds[] = {{1, ".fdl"}, {4, ".sdl"}, {5, ".ldl"}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.extension);
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, k.type, k.type, nullptr, nullptr);
    ASSERT_TRUE(d);
    docs.push_back(d);
    ASSERT_EQ(0, dsvtSetMethodByName(d, "twice", "method twice(n LongInt) LongInt\r\n  return n * 2\r\nendMethod\r\n"));
    const std::string name = dir + "\\KIND" + std::to_string(k.type);
    FMsetDocumentPath(d, name.c_str(), name.c_str());
    saved.push_back(name + k.extension);
    ASSERT_EQ(0, FMdeliverToDLL(desk->window(), d, nullptr)) << lastMessage();
    const std::string first = readAll(name + k.extension);
    EXPECT_NE("<none>", first);
    std::string host;
    ASSERT_TRUE(vrplat::HostPathOf((name + k.extension).c_str(), host));
    struct stat before {}, after {};
    ASSERT_EQ(0, stat(host.c_str(), &before));
    ASSERT_EQ(0, FMdeliverToDLL(desk->window(), d, nullptr));
    ASSERT_EQ(0, stat(host.c_str(), &after));
    EXPECT_TRUE(after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec);
    EXPECT_EQ(first.size(), readAll(name + k.extension).size());
  }
  EXPECT_EQ(0, leftInFolder());
  EXPECT_EQ(leftOver, temporaryFiles());
  EXPECT_TRUE(codes().empty());
}

}  // namespace display_test

namespace display_test {

// A Library value makes, saves, loads and delivers library documents of its own: a new library
// has no file name until it is saved; unAssign lets it go; a library loaded by its name is
// delivered, and the delivered library opens and says it is delivered.
TEST_F(Delivering, ALibraryIsMadeSavedLoadedAndDeliveredFromAScript) {
  UIManager* tools = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_TRUE(tools);
  ASSERT_EQ(0, dsvtSetMethodByName(tools, "twice", "method twice(n LongInt) LongInt\r\n  return n * 2\r\nendMethod\r\n"));
  const std::string path = dir + "\\DTOOLS";
  FMsetDocumentPath(tools, path.c_str(), path.c_str());
  ASSERT_EQ(1, SaveDesign(tools, 1)) << lastMessage();
  UIOdestroy(tools);
  saved.push_back(path + ".lsl");
  saved.push_back(path + ".ldl");
  const std::string fresh = dir + "\\FRESH";
  saved.push_back(fresh + ".lsl");
  const std::string text =
      "if lib.getFileName() <> \"\" or lib.isAssigned() then formReturn(1) return endIf\r\n"
      "if not lib.create() then formReturn(2) return endIf\r\n"
      "if lib.getFileName() <> \"\" then formReturn(3) return endIf\r\n"
      "if lib.DataType() <> \"Library\" or not lib.isFixedType() or not lib.isAssigned() then formReturn(4) return endIf\r\n"
      "if not lib.save(" + literal(fresh) + ") then formReturn(5) return endIf\r\n"
      "if lib.getFileName() = \"\" then formReturn(6) return endIf\r\n"
      "lib.unAssign()\r\n"
      "if lib.isAssigned() then formReturn(7) return endIf\r\n"
      "if not lib.load(" + literal(path) + ") then formReturn(8) return endIf\r\n"
      "if lib.isDelivered() then formReturn(9) return endIf\r\n"
      "if not lib.deliver() then formReturn(10) return endIf\r\n"
      "lib.close()\r\n"
      "if not other.open(" + literal(path + ".ldl") + ") then formReturn(11) return endIf\r\n"
      "if not other.isDelivered() then formReturn(12) return endIf\r\n"
      "formReturn(42)";
  EXPECT_EQ(42, ExecuteStringInternal(text.c_str(), "var lib Library other Library endVar")) << lastMessage();
  EXPECT_NE("<none>", readAll(fresh + ".lsl")) << "the new library was saved";
  EXPECT_NE("<none>", readAll(path + ".ldl"));
  EXPECT_EQ(0, leftInFolder());
  ClearErrorStack(app);
}

}  // namespace display_test
