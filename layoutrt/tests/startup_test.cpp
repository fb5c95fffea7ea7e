// The engine's start-up: the document window class, the clipboard formats, the class records in
// their order with their parents, the built-in handler lists, the tool table and the error texts.
#include <cstring>
#include <vector>

#include "coresvc/errstack.h"
#include "coresvc/formwords.h"
#include "coresvc/fastmem.h"
#include "lrttest.h"

namespace startup_test {
using lrttest::EngineTest;

// No line here runs the first start, so the test depends on the fixture having done it. The class
// and the clipboard formats are then read back through Windows and compared with what the engine's
// own accessors answer.
TEST_F(EngineTest, TheWindowClassAndTheFiveFormatsInOrder) {
  WNDCLASSA wc{};
  ASSERT_TRUE(GetClassInfoA(nullptr, "RT-FormMgr32", &wc));
  // The comparison is for equality, so a style bit too many fails as well as one too few.
  EXPECT_EQ(UINT(CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW), wc.style);
  EXPECT_EQ(0, wc.cbClsExtra);
  // Only a lower bound: the class may reserve more bytes per window, but fewer would not hold
  // FORM_WINDOW_EXTRA.
  EXPECT_GE(wc.cbWndExtra, FORM_WINDOW_EXTRA);
  // Windows accepts a system colour index plus one in place of a brush handle; the plus one keeps
  // index 0 apart from a null brush.
  EXPECT_EQ(reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), wc.hbrBackground);
  EXPECT_EQ(nullptr, wc.lpszMenuName);

  const char* const names[5] = {"Kaldorn Rich Text", "Kaldorn Form Object", "Rich Text Format", "Link Source",
                                "Embed Source"};
  for (int i = 0; i < 5; ++i) {
    // Registering a name that is already registered returns its existing id, so this call reads
    // back the id the engine should be holding.
    EXPECT_EQ(RegisterClipboardFormatA(names[i]), FMclipboardFormat(i)) << names[i];
    if (i) {
      EXPECT_LT(FMclipboardFormat(i - 1), FMclipboardFormat(i)) << "registered in order";
    }
  }
  EXPECT_EQ(FMclipboardFormat(1), FMhNF());

  // The class's own procedure only answers the background erase.
  HWND w =
      CreateWindowExA(0, "RT-FormMgr32", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  // A nonzero answer to WM_ERASEBKGND tells Windows that the background needs no further erasing.
  EXPECT_EQ(1, SendMessageA(w, WM_ERASEBKGND, 0, 0));
  DestroyWindow(w);

  // A second start (another desktop's) registers nothing again and still answers 1.
  EXPECT_EQ(1, FMinitInstance(nullptr, app, 1));
}

TEST_F(EngineTest, ClassesRegisterInTableOrderWithTheirParents) {
  // This call reports success as 1, not as 0.
  ASSERT_EQ(1, RegisterFormObjects(desk->window()));
  EXPECT_EQ(1, FMclassesRegistered());
  std::vector<std::string> order;
  for (int i = 0; i < GetUIClassInfoCount(); ++i) order.push_back(GetUIClassInfoAtIndex(i)->className);
  const std::vector<std::string> expected = {
      "FormObj",    "Field",       "Record",     "Multirecord", "Header",   "TableFrame", "Line", "Ellipse",   "Box",
      "Button",     "List",        "Group",      "Bitmap",      "Graph",    "Page",       "Band", "PageBreak", "Cell",
      "Crosstab",   "OLE",         "EditRegion", "FastText",    "NotePage", "Notebook",   "Form", "FormData",  "Report",
      "ReportData", "ReportPrint", "MemoWindow", "Script",      "Library",  "Text"};
  // The runtime's base classes come first; the engine's follow in table order.
  auto at = std::find(order.begin(), order.end(), "FormObj");
  // The search result must be checked before it starts a range. The range runs to the end of the
  // records, so a class registered after "Text" breaks the comparison just as a missing one does.
  ASSERT_NE(order.end(), at);
  EXPECT_EQ(expected, std::vector<std::string>(at, order.end()));

  // A parent may be a runtime class, such as UIContainer, or one of the engine's. In the second
  // case it stands earlier in the table than its child: Form and FormData come before Script and
  // Library.
  EXPECT_STREQ("UIContainer", FindUIClassInfo("FormObj")->parent->className);
  EXPECT_STREQ("UIManager", FindUIClassInfo("Form")->parent->className);
  EXPECT_STREQ("FormData", FindUIClassInfo("Script")->parent->className);
  EXPECT_STREQ("Form", FindUIClassInfo("Library")->parent->className);
  EXPECT_STREQ("FormObj", FindUIClassInfo("Notebook")->parent->className);
  struct Row {
    const char* name;
    std::uint32_t type;
    const char* display;
  };
  for (const Row& r : {Row{"Field", 8, "Field"}, Row{"Graph", 10, "Chart"}, Row{"Notebook", 47, "Notebook"},
                       Row{"Form", 17, "Form"}, Row{"Script", 41, "Script"}, Row{"FormObj", 3, "FormObj"}}) {
    // The lookup goes by class name, not by display name: "Graph" finds the record that is
    // displayed as "Chart".
    UIClassInfo* c = FindUIClassInfo(r.name);
    ASSERT_TRUE(c) << r.name;
    EXPECT_EQ(r.type, c->key) << r.name;
    EXPECT_STREQ(r.display, c->displayName) << r.name;
  }
  // Objects of the classes are created through their records, as containers.
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  ASSERT_TRUE(box);
  EXPECT_TRUE(DescendedFrom(box, kFMTypeFormObj));
  EXPECT_TRUE(box->objectFlags & kUIOContainer);
  UIOdestroy(box);
  // A later call (another desktop) registers nothing twice.
  const int count = GetUIClassInfoCount();
  EXPECT_EQ(1, RegisterFormObjects(desk->window()));
  EXPECT_EQ(count, GetUIClassInfoCount());
}

TEST_F(EngineTest, HandlerListsHaveTheirCountsKindsAndFlags) {
  ASSERT_EQ(1, RegisterFormObjects(desk->window()));
  struct Count {
    const char* cls;
    int entries;
  };
  for (const Count& c :
       {Count{"Field", 30}, Count{"Form", 31}, Count{"FormData", 31}, Count{"Script", 4}, Count{"Library", 4},
        Count{"EditRegion", 10}, Count{"Button", 28}, Count{"Box", 27}, Count{"Notebook", 27}, Count{"Text", 27}}) {
    UIClassInfo* cls = FindUIClassInfo(c.cls);
    const BaseMethodList* list = FMbaseMethodList(cls);
    ASSERT_TRUE(list) << c.cls;
    EXPECT_EQ(c.entries, list->count) << c.cls;
    EXPECT_EQ(list, cls->registration) << "the class points back to its list";
    ASSERT_TRUE(cls->baseMethods) << c.cls;
    int filled = 0;
    // Each comparison adds 1 for a filled slot. Form fills 31 of the 33, and the two left over are
    // calcField and run, which the flag table below expects to be absent.
    for (int e = 0; e < kDsvtBuiltIns; ++e) filled += cls->baseMethods[e].kind != kHandlerNone;
    EXPECT_EQ(c.entries, filled) << c.cls << ": the 33-slot table holds every entry";
    for (int i = 0; i < list->count; ++i) {
      // The test macros bind their arguments by reference, which a packed field may not allow, so
      // both values are copied into locals first.
      const std::uint32_t kind = list->entries[i].kind, event = list->entries[i].event;  // packed
      EXPECT_EQ(2u, kind);
      EXPECT_LE(event, 32u);
    }
  }
  // Searches the compact list by event number. The flag is read as an unsigned byte, so it can't
  // come out negative, and -1 can only mean that the list or the entry is absent.
  auto flag = [](const char* cls, int event) {
    const BaseMethodList* list = FMbaseMethodList(FindUIClassInfo(cls));
    for (int i = 0; list && i < list->count; ++i)
      if (int(list->entries[i].event) == event) return int(std::uint8_t(list->entries[i].flag));
    return -1;  // not in the list
  };
  constexpr int open = 0, depart = 7, keyChar = 18, action = 19, pushButton = 22, changeValue = 23, calcField = 24,
                run = 25, error = 28, mouseClick = 30, init = 31;
  struct Flag {
    const char* cls;
    int event, flag;
  };
  // The flag belongs to the pair of class and event, not to the event alone: mouseClick has 3 on
  // Box but 1 on Button and Form.
  for (const Flag& f :
       {Flag{"Box", action, 3}, Flag{"Box", mouseClick, 3}, Flag{"Button", mouseClick, 1}, Flag{"Form", mouseClick, 1},
        Flag{"Box", depart, 2}, Flag{"Form", depart, 1}, Flag{"Form", init, 2}, Flag{"Field", keyChar, 2},
        Flag{"Box", keyChar, 1}, Flag{"Field", changeValue, 3}, Flag{"Button", pushButton, 3}, Flag{"Script", run, 3},
        Flag{"Library", open, 3}, Flag{"Script", error, 3}, Flag{"Form", calcField, -1}, Flag{"Form", run, -1},
        Flag{"Box", pushButton, -1}, Flag{"Field", calcField, 1}})
    EXPECT_EQ(f.flag, flag(f.cls, f.event)) << f.cls << " event " << f.event;
}

TEST_F(EngineTest, TheToolTable) {
  ASSERT_EQ(1, RegisterFormObjects(desk->window()));
  EXPECT_EQ(nullptr, FMformTool(0)->cls) << "tool 0 is not used";
  struct Tool {
    int n;
    const char* cls;
    std::uint32_t cursor;
  };
  // A cursor does not identify a tool, since 13 and 14 share 28019 while creating different
  // classes.
  for (const Tool& t : {Tool{1, "Box", 28004}, Tool{4, "Text", 28003}, Tool{8, "Field", 28007},
                        Tool{13, "Notebook", 28019}, Tool{14, "NotePage", 28019}, Tool{15, "PageBreak", 28020}}) {
    ASSERT_TRUE(FMformTool(t.n)->cls) << t.n;
    EXPECT_STREQ(t.cls, FMformTool(t.n)->cls->className);
    EXPECT_EQ(t.cursor, FMformTool(t.n)->cursorId);
  }
  // Past the table the answer itself is null, whereas tool 0 gives a record whose class is null. A
  // caller must check the pointer before reading the class.
  EXPECT_EQ(nullptr, FMformTool(16));
}

TEST_F(EngineTest, ErrorCodesOfTheEngineShowTheirTexts) {
  // The callback of category 132 maps 33901 to string 28809 and 33853 to its text.
  ErrorCallbackProc proc = nullptr;
  // The category is the high byte of an error code: 33901 is 132 * 256 + 109. The loop does not
  // stop at a match, so the last callback registered for 132 is the one tested.
  for (int i = 0; i < app->errorStack.callbackCount; ++i)
    if (app->errorStack.callbacks[i].category == 132) proc = app->errorStack.callbacks[i].procedure;
  ASSERT_TRUE(proc);
  ErrorCallbackInfo info{};
  info.code = 33901;
  // An answer of 0 means that the code was recognised and stringId filled in.
  EXPECT_EQ(0, proc(&info));
  EXPECT_EQ(28809, info.stringId);
  bool categories[3] = {};
  for (int i = 0; i < app->errorStack.callbackCount; ++i) {
    const WORD c = app->errorStack.callbacks[i].category;
    categories[0] |= c == 132, categories[1] |= c == 133, categories[2] |= c == 154;
  }
  EXPECT_TRUE(categories[0] && categories[1] && categories[2]);
  struct Case {
    DWORD code;
    LONG id;
  };
  // The callback found for category 132 also answers for 133 and 154. Within those two the string
  // follows the low byte: 34049 is 133 * 256 + 1 and gives 28902, and 34081, 32 codes later, gives
  // 28934.
  for (const Case& c :
       {Case{33792, 28700}, Case{34049, 28902}, Case{34081, 28934}, Case{39425, 29201}, Case{39430, 29206}}) {
    // Cleared for each case, so that a string id left by the previous one can't pass for an
    // answer.
    info = {};
    info.code = c.code;
    EXPECT_EQ(0, proc(&info));
    EXPECT_EQ(c.id, info.stringId) << c.code;
  }
  info = {};
  // This is the code right after 33901, so a mapped code does not bring its neighbour with it.
  info.code = 33902;
  EXPECT_NE(0, proc(&info)) << "other codes of the categories have no text";

  // The text is allocated for the caller, who releases it with fastfree.
  LPSTR text = ErrorToString(app, 33853);
  ASSERT_TRUE(text);
  EXPECT_STREQ("Could not read the style sheet.", text);
  fastfree(text);

  // What a report's run answers reads as its own text (category 133).
  struct Said {
    DWORD code;
    const char* text;
  };
  for (const Said& s : {Said{34050, "User canceled report."},
                        Said{34053, "Data has changed. Interrupted report."},
                        Said{34054, "Requested page is not within the bounds of the report."},
                        Said{34057, "No Printers installed on the system."},
                        Said{34064, "Cannot put a page break in the page band."},
                        Said{34073, "Requested printing range is beyond end of report."},
                        Said{34079, "Cannot modify the Data Model in Run Mode."},
                        Said{34080, "Please wait, cannot prepare report while cancel button is up."}}) {
    LPSTR said = ErrorToString(app, s.code);
    // A null result is compared as an empty string, so a missing text fails with its code shown
    // and the loop goes on.
    EXPECT_STREQ(s.text, said ? said : "") << s.code;
    if (said) fastfree(said);
  }
}

}  // namespace startup_test
