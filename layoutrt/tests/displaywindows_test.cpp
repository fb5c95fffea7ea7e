// A script and its form's windows over real documents: menus, pop-up menus and the desktop's menu
// items; placement, icon, toolbars and the application's window; style sheets, debugging and the
// selection; the desktop's list of forms and the window that becomes active next.
#include "displays.h"

namespace display_test {

// A Menu a script builds becomes its form's menu bar, through setMenu (a form without scripts
// gets a scripting environment for it) or the form's own show:
// items numbered from 20000 in the order they were added, a pop-up copied under its entry and
// numbered on from there, texts found and removed without regard to case. A Menu without items
// is unassigned; the item limit refuses an item past it.
TEST_F(Displays, AScriptsMenuBecomesItsFormsMenuBar) {
  const std::string orders =
      saveForm("MENUED", {{kEvOpen, "open", "method open(var eventInfo Event)\r\nendMethod"}});
  const std::string script = "f.open(" + literal(orders) + ")\r\n"
                             "p.addText(\"Alpha\") p.addText(\"Beta\")\r\n"
                             "m.addText(\"File\") m.addPopUp(\"Edit\", p) m.addStaticText(\"Note\")\r\n"
                             "n = 0\r\n"
                             "if m.count() = 3 and m.contains(\"EDIT\") and m.isAssigned() then n = n + 1 endIf\r\n"
                             "m.remove(\"note\")\r\n"
                             "if m.count() = 2 and not m.contains(\"Note\") then n = n + 2 endIf\r\n"
                             "p.empty()\r\n"
                             "if p.count() = 0 and not p.isAssigned() and m.DataType() = \"Menu\" then n = n + 4 endIf\r\n"
                             "f.setMenu(m)\r\n"
                             "formReturn(n)";
  EXPECT_EQ(7, ExecuteStringInternal(script.c_str(), "var f Form m Menu p PopUpMenu n LongInt endVar")) << lastMessage();
  UIManager* form = formOnDesktop();
  ASSERT_NE(nullptr, form);
  ASSERT_TRUE(DsvtDocumentOf(form)->environment);
  HMENU bar = kelexec::kelGetMenu(DsvtDocumentOf(form)->environment);
  ASSERT_TRUE(bar) << "the form holds the menu bar's description";
  ASSERT_EQ(2, GetMenuItemCount(bar));
  char text[64] = {};
  GetMenuStringA(bar, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("File", text);
  EXPECT_EQ(20000u, GetMenuItemID(bar, 0));
  GetMenuStringA(bar, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("Edit", text);
  HMENU edit = GetSubMenu(bar, 1);
  ASSERT_TRUE(edit) << "the pop-up was copied before it was emptied";
  ASSERT_EQ(2, GetMenuItemCount(edit));
  GetMenuStringA(edit, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("Beta", text);
  EXPECT_EQ((std::vector<UINT>{20002, 20003}), (std::vector<UINT>{GetMenuItemID(edit, 0), GetMenuItemID(edit, 1)}));
  DestroyMenu(bar);
  ClearErrorStack(app);
  // A form without scripts gets a scripting environment to hold the menu bar.
  const std::string bare = saveForm("BARE", {});
  ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(bare) + ") m.addText(\"Plain\") f.setMenu(m) formReturn(1)").c_str(),
                                     "var f Form m Menu endVar"))
      << lastMessage();
  form = formOnDesktop("BARE");
  ASSERT_NE(nullptr, form);
  ASSERT_TRUE(DsvtDocumentOf(form)->environment);
  bar = kelexec::kelGetMenu(DsvtDocumentOf(form)->environment);
  ASSERT_TRUE(bar);
  GetMenuStringA(bar, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("Plain", text);
  DestroyMenu(bar);
  // A form's own method puts a Menu up with show.
  const std::string shown = saveForm("SHOWN", {{kEvOpen, "open", "method open(var eventInfo Event)\r\n"
                                                                  "  var s Menu endVar\r\n  s.addText(\"Only\")\r\n"
                                                                  "  s.show()\r\nendMethod"}});
  ASSERT_EQ(1, ExecuteStringInternal(("f.close() f.open(" + literal(shown) + ") formReturn(1)").c_str(),
                                     "var f Form endVar"))
      << lastMessage();
  form = formOnDesktop("SHOWN");
  ASSERT_NE(nullptr, form);
  bar = kelexec::kelGetMenu(DsvtDocumentOf(form)->environment);
  ASSERT_TRUE(bar);
  ASSERT_EQ(1, GetMenuItemCount(bar));
  GetMenuStringA(bar, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("Only", text);
  DestroyMenu(bar);
  // Whether a script stopped with the error given.
  const auto stopsWith = [&](const std::string& body, DWORD code) {
    ClearErrorStack(app);
    ExecuteStringInternal(body.c_str(), "var f Form m Menu n LongInt endVar");
    bool seen = false;
    for (const ErrorStackRecord* stack : {&app->errorStack, &app->prevErrorStack})
      for (LONG i = 0; i < stack->count; ++i) seen = seen || stack->entries[i].code == code;
    return seen;
  };
  EXPECT_TRUE(stopsWith("f.open(" + literal(orders) + ") f.setMenu(m)", 34832)) << "a Menu without items";
  EXPECT_TRUE(stopsWith("m.show()", 34832));
  EXPECT_TRUE(stopsWith("MenuSetLimit(6) for n from 1 to 7 m.addText(\"x\") endFor", 34897));
  EXPECT_EQ(6, ExecuteStringInternal("MenuSetLimit(6) for n from 1 to 8 try m.addText(\"x\") onFail endTry endFor "
                                     "MenuSetLimit(32) formReturn(m.count())",
                                     "var m Menu n LongInt endVar"));
  ClearErrorStack(app);
}

// A PopUpMenu a running form's method shows answers the text of the item the user chose (an item of a
// cascading pop-up included), or an empty text when the user chose none.
TEST_F(Displays, APopUpMenuAnswersTheItemChosen) {
  const std::string path = saveForm("POPPED", {{kEvAction, "action",
                                                "method action(var eventInfo ActionEvent)\r\n"
                                                "  var p PopUpMenu c PopUpMenu endVar\r\n"
                                                "  c.addText(\"Deep\")\r\n"
                                                "  p.addText(\"Red\") p.addText(\"Green\") p.addPopUp(\"More\", c)\r\n"
                                                "  msgInfo(\"chosen\", \"<\" + p.show() + \">\")\r\n"
                                                "  msgInfo(\"chosen\", \"<\" + p.show(100, 100) + \">\")\r\n"
                                                "  msgInfo(\"chosen\", \"<\" + p.show(-1, 100) + \">\")\r\n"
                                                "endMethod"}});
  namespace ui = vrplat::uidriver;
  ui::ClearPopupMenuRules();
  ui::AddPopupMenuRule(ui::ChooseText("Green"));
  ui::AddPopupMenuRule(ui::ChooseText("Deep"));
  ui::AddPopupMenuRule(ui::CancelMenu());
  EXPECT_EQ(1, ExecuteStringInternal(("f.open(" + literal(path) + ") formReturn(1)").c_str(), "var f Form endVar"))
      << lastMessage();
  UIManager* form = formOnDesktop("POPPED");
  ASSERT_NE(nullptr, form);
  vrplat::headless::TakeMessageBoxLog();
  FDMdoAction(form, form, kActDataNextRecord);
  std::vector<std::string> texts;
  for (const auto& m : vrplat::headless::TakeMessageBoxLog()) texts.push_back(m.text);
  EXPECT_EQ((std::vector<std::string>{"<Green>", "<Deep>", "<>"}), texts);
  ui::ClearPopupMenuRules();
  ClearErrorStack(app);
}

// The item-state procedures act on the desktop's current menu bar: by text (as the menu holds
// it, without regard to case, submenus searched) or by command id; an item not found reads 0.
TEST_F(Displays, AScriptSetsAndReadsTheStateOfTheDesktopsMenuItems) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 100, "&Open");
  AppendMenuA(file, MF_STRING, 101, "&Save");
  AppendMenuA(bar, MF_POPUP | MF_STRING, UINT_PTR(file), "&File");
  desk->answerMessage = [bar](UINT message, WPARAM wParam, LPARAM, LRESULT* answer) {
    if (message != WM_CHANGEMENU || wParam != 4) return false;
    *answer = reinterpret_cast<LRESULT>(bar);
    return true;
  };
  const auto run = [](const std::string& text) { return ExecuteStringInternal(text.c_str(), ""); };
  ClearErrorStack(app);
  // Checked and grayed: MenuChecked, MenuGrayed, MenuNotHilited and MenuEnabled read back.
  EXPECT_EQ(1185, run("setMenuChoiceAttribute(\"&OPEN\", 33) formReturn(getMenuChoiceAttribute(\"&Open\"))"))
      << lastMessage();
  // Disabled: MenuNotGrayed, MenuDisabled, MenuNotChecked and MenuNotHilited.
  EXPECT_EQ(1106, run("setMenuChoiceAttributeById(101, 64) formReturn(getMenuChoiceAttributeById(101))"));
  EXPECT_EQ(0, run("formReturn(getMenuChoiceAttribute(\"Nowhere\"))"));
  EXPECT_EQ(1170, run("setMenuChoiceAttributeById(100, 18) formReturn(getMenuChoiceAttributeById(100))"));
  desk->answerMessage = nullptr;
  EXPECT_TRUE(GetMenuState(file, 100, MF_BYCOMMAND) == MF_ENABLED) << "the menu itself carries the states";
  DestroyMenu(bar);
}

// The windows of a script's forms: placed and sized in twips (a form relative to the desktop's
// document area, a dialog on the screen), maximized, minimized, hidden and shown, their handles
// and file names; a position that is not assigned raises 34832, one that does not convert does
// nothing; a form opened maximized is shown maximized when it is minimized; bringToTop does
// nothing while a dialog box of the desktop is up.
TEST_F(Displays, AScriptPlacesSizesAndShowsItsFormsWindows) {
  const std::string placed = saveForm("PLACED", {}, "Placed");
  // A dialog answers screen coordinates.
  const std::string dialog = saveForm("DIALOGED", {});
  const long dialogAt = ExecuteStringInternal(("if not f.open(" + literal(dialog) + ", WinStyleDialog) then formReturn(-1) "
                                               "endIf f.setPosition(2880, 1440, 4320, 2880) f.getPosition(x, y, w, h) "
                                               "formReturn(x + y * 10000)").c_str(),
                                              "var f Form x, y, w, h LongInt endVar");
  // The dialog is a window of its own, outside the desktop.
  UIManager* dialogForm = nullptr;
  static const WNDENUMPROC match = [](HWND w, LPARAM found) {
    char cls[32] = {};
    GetClassNameA(w, cls, int(sizeof cls));
    UIManager* d = std::strcmp(cls, "RT-FormMgr32") == 0 ? FDMdocumentOfWindow(w) : nullptr;
    const char* name = d ? static_cast<FormDocument*>(static_cast<UIObject*>(d))->fileName : nullptr;
    if (name && std::strstr(name, "DIALOGED")) *reinterpret_cast<UIManager**>(found) = d;
    return TRUE;
  };
  EnumWindows([](HWND w, LPARAM found) {
    match(w, found);
    EnumChildWindows(w, match, found);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&dialogForm));
  ASSERT_NE(nullptr, dialogForm) << dialogAt;
  ASSERT_TRUE(FMrecord(dialogForm)->windowState & 0x1000) << "opened as a dialog";
  RECT rc{};
  GetWindowRect(FMrecord(dialogForm)->frame ? FMrecord(dialogForm)->frame : dialogForm->window, &rc);
  EXPECT_EQ(rc.left * 15 + rc.top * 15 * 10000, dialogAt);
  EXPECT_EQ(2880 + 1440 * 10000, dialogAt);
  ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(placed) + ") formReturn(1)").c_str(), "var f Form endVar"))
      << lastMessage();
  UIManager* form = formOnDesktop("PLACED");
  ASSERT_NE(nullptr, form);
  // The test desktop is hidden: shown, its forms' windows are visible.
  ShowWindow(desk->window(), SW_SHOW);
  HWND frame = FMrecord(form)->frame ? FMrecord(form)->frame : form->window;
  const auto run = [](const std::string& body) {
    return ExecuteStringInternal(("f.attach(\"Placed\")\r\n" + body).c_str(),
                                 "var f Form x, y, w, h LongInt v AnyType n LongInt endVar");
  };
  // 96 pixels to the inch: 1440 twips are 96 pixels.
  ASSERT_EQ(1, run("f.setPosition(1440, 720, 4320, \"2880\") formReturn(1)")) << lastMessage();
  GetWindowRect(frame, &rc);
  POINT corner{rc.left, rc.top};
  ScreenToClient(desk->mdiClient(), &corner);
  EXPECT_EQ((std::vector<long>{96, 48, 288, 192}), (std::vector<long>{corner.x, corner.y, rc.right - rc.left, rc.bottom - rc.top}));
  EXPECT_EQ(1440 + 720 * 10 + 4320 * 100 + 2880 * 1000,
            run("f.getPosition(x, y, w, h) formReturn(x + y * 10 + w * 100 + h * 1000)"));
  // A value that is not assigned raises 34832; one that is not a number moves nothing.
  EXPECT_EQ(34832 - 65536,
            run("try f.setPosition(v, 0, 100, 100) onFail formReturn(errorCode()) return endTry formReturn(0)"));
  ASSERT_EQ(1, run("f.setPosition(0, 0, \"wide\", 1000) formReturn(1)"));
  RECT same{};
  GetWindowRect(frame, &same);
  EXPECT_TRUE(EqualRect(&rc, &same)) << "a value that does not convert moves nothing";
  // Maximized, then placed: the window is restored before it moves.
  EXPECT_EQ(3, run("f.maximize() n = 0 if f.isMaximized() then n = 1 endIf "
                   "f.setPosition(1440, 720, 4320, 2880) if not f.isMaximized() then n = n + 2 endIf formReturn(n)"));
  EXPECT_FALSE(IsZoomed(frame));
  // Minimized: isIconic and isMinimized agree.
  EXPECT_EQ(3, run("f.minimize() n = 0 if f.isIconic() then n = 1 endIf if f.isMinimized() then n = n + 2 endIf "
                   "formReturn(n)"));
  EXPECT_TRUE(IsIconic(frame));
  // Hidden and shown again.
  EXPECT_EQ(3, run("f.hide() n = 0 if not f.isVisible() then n = 1 endIf f.show() "
                   "if f.isVisible() and not f.isIconic() then n = n + 2 endIf formReturn(n)"));
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_FALSE(IsIconic(frame));
  // bringToTop does nothing while a dialog box of the desktop is up; else it shows a hidden form.
  ASSERT_EQ(1, run("f.hide() formReturn(1)"));
  app->flags |= APF_MODAL;
  EXPECT_EQ(1, run("f.bringToTop() formReturn(1)"));
  app->flags &= ~DWORD(APF_MODAL);
  EXPECT_FALSE(IsWindowVisible(frame));
  EXPECT_EQ(1, run("f.bringToTop() formReturn(1)"));
  EXPECT_TRUE(IsWindowVisible(frame));
  // Opened maximized, a minimize shows it maximized.
  const std::string big = saveForm("BIG", {}, "Big");
  EXPECT_EQ(1, ExecuteStringInternal(("if not f.open(" + literal(big) + ", WinStyleDefault + WinStyleMaximize) then "
                                      "formReturn(-1) return endIf f.minimize() if f.isMaximized() and not "
                                      "f.isMinimized() then formReturn(1) return endIf formReturn(0)")
                                         .c_str(),
                                     "var f Form endVar"))
      << lastMessage();
  // The handles and the file name.
  EXPECT_EQ(long(HandleToLong(frame)), run("formReturn(f.windowHandle())"));
  EXPECT_EQ(long(HandleToLong(form->window)), run("formReturn(f.windowClientHandle())"));
  const std::string fileName = static_cast<FormDocument*>(static_cast<UIObject*>(form))->fileName;
  EXPECT_EQ(long(fileName.find("layoutrt_display") + 1), run("formReturn(f.getFileName().search(\"layoutrt_display\"))"))
      << fileName;
  EXPECT_EQ(long(fileName.size()), run("formReturn(f.getFileName().size())"));
  ShowWindow(desk->window(), SW_HIDE);
  ClearErrorStack(app);
}

// A form's icon from an icon file becomes its window class's icon; a file without icons warns
// 35063 with its name, and both answer True.
TEST_F(Displays, AScriptSetsItsFormsIconFromAnIconFile) {
  const std::string path = saveForm("ICONED", {}, "Iconed");
  ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(path) + ") formReturn(1)").c_str(), "var f Form endVar"))
      << lastMessage();
  UIManager* form = formOnDesktop("ICONED");
  ASSERT_NE(nullptr, form);
  HWND frame = FMrecord(form)->frame ? FMrecord(form)->frame : form->window;
  // One 16 x 16 image of 32 bits a pixel, its mask after the pixels.
  constexpr DWORD kImage = 40 + 16 * 16 * 4 + 16 * 4;
  std::vector<BYTE> ico(6 + 16 + kImage, 0);
  ico[2] = 1;
  ico[4] = 1;
  ico[6] = ico[7] = 16;
  ico[10] = 1;
  ico[12] = 32;
  ico[14] = BYTE(kImage & 0xFF);
  ico[15] = BYTE(kImage >> 8);
  ico[18] = 22;
  BYTE* header = &ico[22];
  header[0] = 40;
  header[4] = 16;
  header[8] = 32;
  header[12] = 1;
  header[14] = 32;
  const std::string iconPath = dir + "\\FORM.ICO", textPath = dir + "\\PLAIN.TXT";
  for (const auto& [file, bytes] : {std::pair{iconPath, ico}, std::pair{textPath, std::vector<BYTE>{'n', 'o'}}}) {
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
    saved.push_back(file);
  }
  const ULONG_PTR before = GetClassLongPtrA(frame, GCLP_HICON);
  ClearErrorStack(app);
  EXPECT_EQ(1, ExecuteStringInternal(("f.attach(\"Iconed\") if f.setIcon(" + literal(textPath) +
                                      ") then formReturn(1) return endIf formReturn(0)").c_str(),
                                     "var f Form endVar"));
  EXPECT_TRUE(logged(35063)) << "a file without icons";
  EXPECT_EQ(before, GetClassLongPtrA(frame, GCLP_HICON));
  EXPECT_EQ(1, ExecuteStringInternal(("f.attach(\"Iconed\") if f.setIcon(" + literal(iconPath) +
                                      ", 0) then formReturn(1) return endIf formReturn(0)").c_str(),
                                     "var f Form endVar"))
      << lastMessage();
  const ULONG_PTR after = GetClassLongPtrA(frame, GCLP_HICON);
  EXPECT_NE(before, after);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(after), &info));
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  ClearErrorStack(app);
}

// The desktop's standard toolbar asked for by name from a form's own method; a form's page
// turned (page 0 turns none), a page number that is not assigned raising 34832.
TEST_F(Displays, AFormAsksForTheDesktopsToolbarAndTurnsToAssignedPagesOnly) {
  const std::string path = saveForm("ACTED", {{kEvOpen, "open",
                                               "method open(var eventInfo Event)\r\n"
                                               "  hideToolBar() showSpeedBar()\r\n"
                                               "  msgInfo(\"bar\", String(isToolBarShowing()))\r\n"
                                               "endMethod"},
                                              {kEvAction, "action",
                                               "method action(var eventInfo ActionEvent)\r\n"
                                               "  msgInfo(\"acted\", String(eventInfo.id() = DataNextRecord))\r\n"
                                               "endMethod"}},
                                    "Acted");
  std::vector<std::pair<WPARAM, std::string>> asked;
  desk->answerMessage = [&asked](UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
    if (message != WM_SCRIPTTOOLBAR) return false;
    if (wParam == 0) {
      void* const* words = reinterpret_cast<void* const*>(lParam);
      *static_cast<std::int32_t*>(words[0]) = 1;
      asked.emplace_back(wParam, static_cast<const char*>(words[1]));
    } else {
      asked.emplace_back(wParam, reinterpret_cast<const char*>(lParam));
    }
    return true;
  };
  vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(path) + ") formReturn(1)").c_str(), "var f Form endVar"))
      << lastMessage();
  desk->answerMessage = nullptr;
  EXPECT_EQ((std::vector<std::pair<WPARAM, std::string>>{{2, "Standard"}, {1, "Standard"}, {0, "Standard"}}), asked);
  EXPECT_EQ(1, ExecuteStringInternal("f.attach(\"Acted\") f.MoveToPage(0) if f.MoveToPage(1) then formReturn(1) return "
                                     "endIf formReturn(0)",
                                     "var f Form endVar"));
  EXPECT_EQ(34832 - 65536,
            ExecuteStringInternal("try f.attach(\"Acted\") f.MoveToPage(n) onFail formReturn(errorCode()) endTry",
                                  "var f Form n SmallInt endVar"));
  // An action sent to the whole form reaches the form's own action method.
  EXPECT_EQ(1, ExecuteStringInternal("try f.attach(\"Acted\") f.action(DataNextRecord) onFail formReturn(errorCode()) "
                                     "return endTry formReturn(1)",
                                     "var f Form endVar"));
  std::vector<std::string> texts;
  for (const auto& m : vrplat::headless::TakeMessageBoxLog()) texts.push_back(m.text);
  EXPECT_EQ((std::vector<std::string>{"True", "True"}), texts);
  ClearErrorStack(app);
}

// An Application value stands for the desktop window: its handles, its place and size in twips,
// its title and its window states.
TEST_F(Displays, AnApplicationValueMovesTitlesAndShowsTheDesktopWindow) {
  HWND window = desk->window();
  const auto handle = [](HWND w) { return long(std::int32_t(HandleToLong(w))); };
  EXPECT_EQ(handle(window), ExecuteStringInternal("formReturn(a.windowHandle())", "var a Application endVar"));
  EXPECT_EQ(handle(desk->mdiClient()),
            ExecuteStringInternal("formReturn(a.windowClientHandle())", "var a Application endVar"));
  EXPECT_NE(handle(window), handle(desk->mdiClient()));

  ShowWindow(window, SW_SHOWNORMAL);
  EXPECT_EQ(1, ExecuteStringInternal("a.setPosition(1440, 720, 7200, 5760)\r\n"
                                     "a.getPosition(x, y, w, h)\r\n"
                                     "if abs(x - 1440) > 15 or abs(y - 720) > 15 or abs(w - 7200) > 15 or "
                                     "abs(h - 5760) > 15 then formReturn(0) return endIf formReturn(1)",
                                     "var a Application x, y, w, h LongInt endVar"));
  RECT r{};
  GetWindowRect(window, &r);
  HDC dc = GetDC(window);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(window, dc);
  EXPECT_EQ(dpi, r.left) << "an inch from the screen's left edge";

  const std::string title78(78, 'T');
  ClearErrorStack(app);
  ExecuteStringInternal(("a.setTitle(\"" + title78 + "\")").c_str(), "var a Application endVar");
  char text[200] = {};
  GetWindowTextA(window, text, sizeof text);
  EXPECT_EQ(title78, text);
  ExecuteStringInternal(("a.setTitle(\"" + title78 + "U\")").c_str(), "var a Application endVar");
  GetWindowTextA(window, text, sizeof text);
  EXPECT_EQ(title78, text) << "79 characters change nothing";
  EXPECT_TRUE(logged(35066));
  ClearErrorStack(app);
  EXPECT_EQ(1, ExecuteStringInternal(("if a.getTitle() = \"" + title78 + "\" then formReturn(1) return endIf formReturn(0)").c_str(),
                                     "var a Application endVar"));

  // show leaves a maximized window maximized and restores a minimized one; isIconic and
  // isMinimized agree.
  ExecuteStringInternal("a.maximize() a.show()", "var a Application endVar");
  EXPECT_TRUE(IsZoomed(window));
  EXPECT_EQ(1, ExecuteStringInternal("formReturn(iif(a.isMaximized() and a.isVisible(), 1, 0))",
                                     "var a Application endVar"));
  ShowWindow(window, SW_RESTORE);
  ExecuteStringInternal("a.minimize()", "var a Application endVar");
  EXPECT_TRUE(IsIconic(window));
  EXPECT_EQ(1, ExecuteStringInternal("formReturn(iif(a.isIconic() and a.isMinimized(), 1, 0))",
                                     "var a Application endVar"));
  ExecuteStringInternal("a.show()", "var a Application endVar");
  EXPECT_FALSE(IsIconic(window));
  EXPECT_FALSE(IsZoomed(window));
  ExecuteStringInternal("a.hide()", "var a Application endVar");
  EXPECT_FALSE(IsWindowVisible(window));
  ExecuteStringInternal("a.show()", "var a Application endVar");
  EXPECT_TRUE(IsWindowVisible(window));
}

// A form's style sheet: the default name without one, a sheet saved and loaded back by its name
// without extension, refused names; the prototypes of the design tools' classes read and
// changed, a tool without a prototype refused.
TEST_F(Displays, AScriptSavesAndLoadsItsFormsStyleSheetAndChangesAPrototype) {
  const std::string path = saveForm("STYLED", {}, "Styled");
  const std::string sheet = dir + "\\SHEET";
  saved.push_back(sheet + ".ft");
  ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(path) + ") formReturn(1)").c_str(), "var f Form endVar"));
  EXPECT_EQ(1, ExecuteStringInternal("f.attach(\"Styled\") formReturn(iif(f.getStyleSheet() = \"VUDOZUV.AD\", 1, 0))",
                                     "var f Form endVar"));
  ClearErrorStack(app);
  EXPECT_EQ(0, ExecuteStringInternal(("f.attach(\"Styled\") formReturn(iif(f.setStyleSheet(" + literal(dir + "\\x.txt") +
                                      "), 1, 0))").c_str(),
                                     "var f Form endVar"));
  EXPECT_TRUE(logged(35012));
  ClearErrorStack(app);
  EXPECT_EQ(0, ExecuteStringInternal(("f.attach(\"Styled\") formReturn(iif(f.setStyleSheet(" + literal(dir + "\\NONE") +
                                      "), 1, 0))").c_str(),
                                     "var f Form endVar"));
  EXPECT_TRUE(logged(35063));
  ClearErrorStack(app);

  // The prototype of the Multirecord class is RecordTool's, apart from the Box's.
  EXPECT_EQ(1, ExecuteStringInternal("f.attach(\"Styled\")\r\n"
                                     "if not f.setProtoProperty(RecordTool, \"color\", Red) then formReturn(2) return endIf\r\n"
                                     "if f.getProtoProperty(RecordTool, \"color\") <> Red then formReturn(3) return endIf\r\n"
                                     "if f.getProtoProperty(BoxTool, \"color\") = Red then formReturn(4) return endIf\r\n"
                                     "formReturn(1)",
                                     "var f Form endVar"))
      << lastMessage();
  for (const char* code : {"try f.attach(\"Styled\") f.getProtoProperty(SelectionTool, \"color\") onFail "
                           "formReturn(errorCode()) return endTry formReturn(0)",
                           "try f.attach(\"Styled\") f.selectCurrentTool(13) onFail formReturn(errorCode()) return endTry "
                           "formReturn(0)"})
    EXPECT_EQ(34871 - 65536, ExecuteStringInternal(code, "var f Form endVar")) << code;

  // Saved, refused over an existing file without overwrite, and loaded by the name alone.
  EXPECT_EQ(1, ExecuteStringInternal(("f.attach(\"Styled\") formReturn(iif(f.saveStyleSheet(" + literal(sheet) +
                                      ", True), 1, 0))").c_str(),
                                     "var f Form endVar"))
      << lastMessage();
  ClearErrorStack(app);
  EXPECT_EQ(0, ExecuteStringInternal(("f.attach(\"Styled\") formReturn(iif(f.saveStyleSheet(" + literal(sheet + ".ft") +
                                      ", False), 1, 0))").c_str(),
                                     "var f Form endVar"));
  EXPECT_TRUE(logged(34876));
  ClearErrorStack(app);
  EXPECT_EQ(1, ExecuteStringInternal(("f.attach(\"Styled\") if not f.setStyleSheet(" + literal(sheet) +
                                      ") then formReturn(0) return endIf s = f.getStyleSheet() "
                                      "formReturn(iif(s.upper().search(\"SHEET.FT\") > 0, 1, 0))").c_str(),
                                     "var f Form s String endVar"))
      << lastMessage();
  ClearErrorStack(app);
}

// The compile-with-debug option of a form and a library (a Script value shares the Form's
// routines): set and cleared through the value, the document then needing a compile and the desktop's item checked or not; a value that
// is no Logical changes nothing; a Form or Library that designates no document raises 34995.
TEST_F(Displays, CompileWithDebugIsTheDocumentsOptionAndChecksTheDesktopsItem) {
  const std::string path = saveForm("DEBUGGED", {}, "Debugged");
  ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(path) + ") formReturn(1)").c_str(), "var f Form endVar"));
  constexpr UINT kItem = 15184;
  EXPECT_EQ(0, ExecuteStringInternal("f.attach(\"Debugged\") formReturn(iif(f.isCompileWithDebug(), 1, 0))",
                                     "var f Form endVar"));
  EXPECT_EQ(1, ExecuteStringInternal("f.attach(\"Debugged\") formReturn(iif(f.setCompileWithDebug(True) and "
                                     "f.isCompileWithDebug(), 1, 0))",
                                     "var f Form endVar"))
      << lastMessage();
  EXPECT_EQ(DWORD(MF_CHECKED), GetMenuFlag(kItem));
  UIManager* form = formOnDesktop("DEBUGGED");
  ASSERT_TRUE(form);
  EXPECT_TRUE(FMcompileWithDebug(form));
  EXPECT_TRUE(FMrecord(form)->state & kFMStNeedsCompile);
  EXPECT_EQ(1, ExecuteStringInternal("f.attach(\"Debugged\") f.setCompileWithDebug(\"maybe\") "
                                     "formReturn(iif(f.isCompileWithDebug(), 1, 0))",
                                     "var f Form endVar"));
  ClearErrorStack(app);
  EXPECT_EQ(0, ExecuteStringInternal("f.attach(\"Debugged\") f.setCompileWithDebug(False) "
                                     "formReturn(iif(f.isCompileWithDebug(), 1, 0))",
                                     "var f Form endVar"));
  EXPECT_EQ(0u, GetMenuFlag(kItem));

  EXPECT_EQ(1, ExecuteStringInternal("lib.create() formReturn(iif(not lib.isCompileWithDebug() and "
                                     "lib.setCompileWithDebug(True) and lib.isCompileWithDebug(), 1, 0))",
                                     "var lib Library endVar"))
      << lastMessage();
  for (const char* code : {"try f.setCompileWithDebug(True) onFail formReturn(errorCode()) return endTry formReturn(0)",
                           "try lib.setCompileWithDebug(True) onFail formReturn(errorCode()) return endTry formReturn(0)"})
    EXPECT_EQ(34995 - 65536, ExecuteStringInternal(code, "var f Form lib Library endVar")) << code;
  ClearErrorStack(app);
}

// A form that empties the desktop's "Standard" toolbar asks for its form's toolbar no more;
// emptying another toolbar leaves that as it was.
TEST_F(Displays, EmptyingTheStandardToolbarInhibitsTheFormsToolbar) {
  // A desktop with the toolbars "Standard" (id 8) and "Other" (id 9).
  desk->answerMessage = [](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
    if (message != WM_SCRIPTTOOLBAR) return false;
    *answer = 0;
    if (wParam == deskproto::kToolbarIdFromName) {
      const auto* q = reinterpret_cast<const deskproto::IdFromName*>(lParam);
      const std::uint32_t id = std::strcmp(q->name, "Standard") == 0 ? 8 : std::strcmp(q->name, "Other") == 0 ? 9 : 0;
      if (id) *q->id = id;
      *answer = id != 0;
    } else if (wParam == deskproto::kToolbarNameFromId) {
      const auto* q = reinterpret_cast<const deskproto::NameFromId*>(lParam);
      const char* name = *q->id == 8 ? "Standard" : *q->id == 9 ? "Other" : nullptr;
      if (name) std::snprintf(q->buffer, q->size, "%s", name);
      *answer = name != nullptr;
    } else if (wParam == deskproto::kToolbarEmpty) {
      *answer = 1;
    }
    return true;
  };
  for (const char* toolbar : {"Other", "Standard"}) {
    const std::string name = std::string("EMPTIES") + toolbar;
    const std::string path =
        saveForm(name.c_str(),
                 {{kEvOpen, "open",
                   std::string("method open(var eventInfo Event)\r\n  var t Toolbar endVar\r\n  t.attach(\"") + toolbar +
                       "\") t.empty()\r\nendMethod"}},
                 name.c_str());
    ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(path) + ") formReturn(1)").c_str(), "var f Form endVar"))
        << lastMessage();
    UIManager* d = formOnDesktop(name.c_str());
    ASSERT_TRUE(d && DsvtDocumentOf(d) && DsvtDocumentOf(d)->environment);
    EXPECT_EQ(std::strcmp(toolbar, "Standard") == 0 ? 1 : 0,
              kelexec::kelIsToolbarInhibited(DsvtDocumentOf(d)->environment))
        << toolbar;
  }
  desk->answerMessage = nullptr;
}

// The selected objects of a form: read as their full names and as UIObject values bound to them,
// and deselected through those values.
TEST_F(Displays, AScriptSelectsObjectsOfItsFormAndReadsThemBack) {
  UIManager* f = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(f);
  UIObject* page = add(f, "Page", "Page1");
  add(page, "Box", "Box1");
  add(page, "Box", "Box2");
  std::free(FMrecord(f)->title);
  FMrecord(f)->title = strdup("Picked");
  const std::string path = dir + "\\PICKED";
  FMsetDocumentPath(f, path.c_str(), path.c_str());
  ASSERT_EQ(1, SaveDesign(f, 1)) << lastMessage();
  UIOdestroy(f);
  saved.push_back(path + ".fsl");
  ASSERT_EQ(1, ExecuteStringInternal(("f.open(" + literal(path) + ") formReturn(1)").c_str(), "var f Form endVar"));
  UIManager* d = formOnDesktop("PICKED");
  ASSERT_TRUE(d);
  UIObject* box2 = nullptr;
  for (UIObject* p : children(d))
    for (UIObject* o : children(p))
      if (nameOf(o) == "Box2") box2 = o;
  ASSERT_TRUE(box2);
  static_cast<FormObj*>(box2)->selectState |= 0x1;  // the user selected it
  EXPECT_EQ(1, ExecuteStringInternal("f.attach(\"Picked\")\r\n"
                                     "n = f.getSelectedObjects(names)\r\n"
                                     "m = f.getSelectedObjects(bound)\r\n"
                                     "if n <> 1 or m <> 1 or names[1].search(\"Box2\") = 0 then formReturn(0) return endIf\r\n"
                                     "f.setSelectedObjects(bound, False)\r\n"
                                     "formReturn(iif(f.getSelectedObjects(names) = 0 and names.size() = 0, 1, 0))",
                                     "var f Form bound Array[] UIObject names Array[] String n, m SmallInt endVar"))
      << lastMessage() << kelCompileTimes()->ErrorMessage;
  EXPECT_EQ(0u, static_cast<FormObj*>(box2)->selectState & 0x1) << "deselected through its value";
}

// Waiting.

}  // namespace display_test

namespace display_test {

// The desktop's list of forms over real documents.
namespace {
std::vector<HWND> registeredForms() {
  std::vector<HWND> out;
  APenumForms(
      nullptr,
      [](HWND w, LONG_PTR user) -> LONG {
        reinterpret_cast<std::vector<HWND>*>(user)->push_back(w);
        return 0;
      },
      reinterpret_cast<LONG_PTR>(&out));
  return out;
}
void pumpAll() {
  MSG m{};
  for (int i = 0; i < 5; ++i)
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}
}  // namespace

TEST_F(Displays, AFormWindowIsARegisteredFormWithARecordOfItsStateWhileItLives) {
  UIManager* a = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  UIManager* b = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(a && b);
  HWND wa = CreateFormMgrWindow(desk->window(), nullptr, 1, a, 0, nullptr);
  ASSERT_TRUE(wa) << lastMessage();
  HWND wb = FMopenAsDialog(b, nullptr);
  ASSERT_TRUE(wb) << lastMessage();
  EXPECT_EQ((std::vector<HWND>{wb, wa}), registeredForms()) << "the newest first";
  FormMgrView* ra = APgetForm(wa);
  FormMgrView* rb = APgetForm(wb);
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(a, ra->document);
  EXPECT_EQ(wa, ra->formWindow);
  EXPECT_EQ(wa, ra->frameWindow);
  EXPECT_EQ(DWORD(FORM_STATE_RECORD_WHEEL), ra->stateFlags) << "running, inside the desktop";
  EXPECT_EQ(DWORD(FORM_STATE_NOT_MDI | FORM_STATE_RECORD_WHEEL), rb->stateFlags) << "a dialog is its own frame";
  EXPECT_EQ(1, APvalidForm(desk->window(), ra));
  EXPECT_EQ(0, APvalidForm(desk->window(), reinterpret_cast<FormMgrView*>(a))) << "the document is not the record";
  // Design mode: the wheel no longer turns records; the mode switch keeps the registration.
  EXPECT_EQ(0, FMdesignMode(a)) << lastMessage();
  ASSERT_EQ(ra, APgetForm(wa));
  EXPECT_EQ(0u, ra->stateFlags & FORM_STATE_RECORD_WHEEL);
  // The document ends before its window: the window leaves the list with it.
  UIOdestroy(a);
  EXPECT_EQ(nullptr, APgetForm(wa));
  EXPECT_EQ((std::vector<HWND>{wb}), registeredForms());
  DestroyWindow(wa);
  // The window ends with its document (the close of a running dialog).
  SendMessageA(wb, WM_COMMAND, 7522, 0);
  pumpAll();
  EXPECT_FALSE(IsWindow(wb));
  EXPECT_TRUE(registeredForms().empty());
  // A window whose making fails is never left in the list.
  UIManager* c = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(c);
  ASSERT_EQ(0, dsvtNewSource(c, kEvOpen, "open", "method open(var eventInfo Event) x = endMethod"));
  EXPECT_FALSE(CreateFormMgrWindow(desk->window(), nullptr, 1, c, 0, nullptr)) << "methods that do not compile";
  EXPECT_TRUE(registeredForms().empty());
  UIOdestroy(c);
  ClearErrorStack(app);
  closeAll();
}

TEST_F(Displays, TheDesktopRepaintsAndClosesItsFormsThroughTheEngine) {
  const std::string keep = saveForm("KEEP", {{kEvMenuAction, "menuAction",
                                              "method menuAction(var eventInfo MenuEvent)\r\n"
                                              "  eventInfo.setErrorCode(CanNotDepart)\r\n"
                                              "endMethod\r\n"}});
  const std::string plain = saveForm("PLAIN", {});
  EXPECT_EQ(1, ExecuteStringInternal(("if f.open(" + literal(keep) + ", WinStyleDialog) and g.open(" + literal(plain) +
                                      ") then formReturn(1) return endIf formReturn(2)")
                                         .c_str(),
                                     "var f, g Form endVar"))
      << lastMessage();
  pumpAll();
  const std::vector<HWND> forms = registeredForms();
  ASSERT_EQ(2u, forms.size());
  HWND dialog = forms[1], form = forms[0];
  ASSERT_TRUE(APgetForm(dialog) && APgetForm(form));
  ASSERT_TRUE(APgetForm(dialog)->stateFlags & FORM_STATE_NOT_MDI);
  // The dialog's menuAction refuses every command, its close among them: the desktop may not
  // close.
  EXPECT_EQ(0, APcanCloseNonMDIs());
  EXPECT_EQ(1, SendMessageA(dialog, WM_COMMAND, 7102, 0));
  EXPECT_EQ(0, SendMessageA(form, WM_COMMAND, 7102, 0));
  // The desktop's repaint paints each form as the engine paints it (the dialog is the form
  // shown: the test desktop is not).
  pumpAll();
  InvalidateRect(dialog, nullptr, FALSE);
  ASSERT_TRUE(GetUpdateRect(dialog, nullptr, FALSE));
  APupdateWindow(desk->window());
  EXPECT_FALSE(GetUpdateRect(dialog, nullptr, FALSE));
  // Closing the desktop's documents goes through the form's own close: it is closing at once,
  // and its window and document go when its messages have run.
  SendMessageA(dialog, WM_COMMAND, 7522, 0);
  ASSERT_EQ((std::vector<HWND>{form}), registeredForms());
  HWND frame = APgetForm(form)->frameWindow;
  EXPECT_NE(form, frame) << "framed by its document window";
  EXPECT_EQ(0, APcloseChildWindows(desk->window(), 0));
  ASSERT_TRUE(APgetForm(form));
  EXPECT_TRUE(APgetForm(form)->stateFlags & FORM_STATE_CLOSING);
  EXPECT_TRUE(IsWindow(form)) << "not destroyed under the engine";
  pumpAll();
  EXPECT_FALSE(IsWindow(form));
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_TRUE(registeredForms().empty());
  ClearErrorStack(app);
}

}  // namespace display_test

namespace display_test {

// The desktop's choice of the window that becomes active next, over running forms.
TEST_F(Displays, TheNextWindowIsARunningDialogUnlessItIsClosing) {
  const std::string dialogPath = saveForm("DIALOG", {});
  const std::string plainPath = saveForm("PLAIN", {});
  EXPECT_EQ(1, ExecuteStringInternal(("if f.open(" + literal(dialogPath) + ", WinStyleDialog) and g.open(" +
                                      literal(plainPath) + ") then formReturn(1) return endIf formReturn(2)")
                                         .c_str(),
                                     "var f, g Form endVar"))
      << lastMessage();
  pumpAll();
  const std::vector<HWND> forms = registeredForms();
  ASSERT_EQ(2u, forms.size());
  HWND dialog = forms[1], form = forms[0];
  FormMgrView* record = APgetForm(form);
  ASSERT_TRUE(record);
  EXPECT_EQ(record, APgetForm(record->frameWindow)) << "the form is found from its frame too";
  // The dialog is its own frame: it is chosen at once when the other form is left.
  EXPECT_EQ(dialog, APfindBestWindow(desk->window(), form));
  // While its close runs the dialog is no longer a candidate; the close ends its document too.
  const std::uint32_t document = UIOhandle(static_cast<UIObject*>(APgetForm(dialog)->document));
  ASSERT_EQ(1, KelDestroyDisplay(dialog, 0));
  ASSERT_TRUE(IsWindow(dialog));
  EXPECT_TRUE(APgetForm(dialog)->stateFlags & FORM_STATE_CLOSING);
  EXPECT_NE(dialog, APfindBestWindow(desk->window(), form));
  pumpAll();
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(nullptr, UIOfromHandle(document));
  closeAll();
  ClearErrorStack(app);
}

// The desktop's list of forms has the form last activated first: a dialog when it is activated,
// a form inside the desktop when it takes the focus.
TEST_F(Displays, ActivatingAFormBringsItToTheFrontOfTheDesktopsList) {
  const std::string first = saveForm("FIRST", {});
  const std::string second = saveForm("SECOND", {});
  for (const char* style : {", WinStyleDialog", ""}) {
    SCOPED_TRACE(*style ? "dialogs" : "inside the desktop");
    EXPECT_EQ(1, ExecuteStringInternal(("if f.open(" + literal(first) + style + ") and g.open(" + literal(second) +
                                        style + ") then formReturn(1) return endIf formReturn(2)")
                                           .c_str(),
                                       "var f, g Form endVar"))
        << lastMessage();
    pumpAll();
    const std::vector<HWND> opened = registeredForms();
    ASSERT_EQ(2u, opened.size());
    const HWND older = opened[1], newer = opened[0];
    for (HWND w : {older, newer}) {
      if (*style)
        SetActiveWindow(w);
      else
        SetFocus(w);
      pumpAll();
      EXPECT_EQ(w, registeredForms().front());
    }
    EXPECT_EQ(opened, registeredForms());
    closeAll();
    EXPECT_TRUE(registeredForms().empty());
  }
  ClearErrorStack(app);
}

// The form commands a form window is sent, seen before its own handling.
std::vector<std::pair<WPARAM, LPARAM>> g_formCommands;
WNDPROC g_formProc = nullptr;
LRESULT CALLBACK watchCommands(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) g_formCommands.emplace_back(wParam, lParam);
  return CallWindowProcA(g_formProc, w, message, wParam, lParam);
}

// With no other window to activate, the desktop asks the form that stands for it to set up the
// desktop's menu when the form keeps its own menus; otherwise it installs its own menu.
TEST_F(Displays, LeavingTheOnlyFormAsksItForTheMenuWhenItKeepsItsMenus) {
  constexpr UINT kChangeMenu = WM_CHANGEMENU, kSetUpMenu = 7464;
  for (bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "menus kept" : "standard menus");
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    ASSERT_TRUE(d);
    if (kept) FMrecord(d)->commandFlags |= kFMCmdMenusKept;
    HWND w = FMopenAsDialog(d, nullptr);
    ASSERT_TRUE(w) << lastMessage();
    ASSERT_EQ((std::vector<HWND>{w}), registeredForms());
    EXPECT_EQ(kept ? DWORD(FORM_COMMAND_BUILDS_MENU) : 0u, APgetForm(w)->commandFlags);
    g_formProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watchCommands)));
    g_formCommands.clear();
    desk->clearLog();
    APactivateNextWindow(w);
    pumpAll();
    const auto asked = std::count(g_formCommands.begin(), g_formCommands.end(), std::make_pair(WPARAM(kSetUpMenu), LPARAM(1)));
    EXPECT_EQ(kept ? 1 : 0, asked);
    EXPECT_EQ(kept ? 0u : 1u, desk->take(kChangeMenu).size()) << "the desktop's own menu";
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_formProc));
    SendMessageA(w, WM_COMMAND, 7522, 0);
    pumpAll();
    EXPECT_TRUE(registeredForms().empty());
  }
  ClearErrorStack(app);
}

}  // namespace display_test
