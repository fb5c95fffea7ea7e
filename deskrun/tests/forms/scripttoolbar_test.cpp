// The desktop's toolbars as scripts drive them: a frame with the desktop's item table, its
// "Standard" toolbar and its status bar answers WM_SCRIPTTOOLBAR through the main frame's
// handler; scripts' Toolbar values reach it through the test desktop. The requests are checked
// on the toolbars themselves, and a button a script adds is clicked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "deskproto/messages.h"
#include "deskproto/scripttoolbar.h"
#include "deskrun/deskbars.h"
#include "../include/deskruntest/toolbarframe.h"
#include "docfixture.h"
#include "kelexec/kelexec.h"
#include "layoutrt/display.h"
#include "uidriver/uidriver.h"
#include "win32/commctrl.h"

namespace scripttoolbar_test {

namespace ui = vrplat::uidriver;
using namespace deskproto;

// A frame that answers the toolbar requests as the main frame does and notes the commands its
// buttons send.
class ToolbarFrame : public WTolvoMDIFrameWnd {
 public:
  WTolvoStatusBar status;
  deskrun::ScriptToolbars toolbars;
  std::vector<UINT> commands;
  std::vector<WPARAM> words;  // the whole wParam of each command

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SCRIPTTOOLBAR) return toolbars.Handle(this, &status, wParam, lParam);
    if (message == WM_CUSTOMIZENOTIFY && wParam == CZN_TOOLBARSHOWN && lParam)
      toolbars.ToolbarShown(this, reinterpret_cast<const WCZNToolBar*>(lParam)->nToolBarId);
    if (message == WM_COMMAND && lParam == 0) {
      commands.push_back(LOWORD(wParam));
      words.push_back(wParam);
    }
    return WTolvoMDIFrameWnd::WindowProc(message, wParam, lParam);
  }
};

class ScriptToolbars : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    folder = toolbar_frame::MakeLayoutFolder("scripttoolbars");
    frame = new ToolbarFrame;
    toolbar_frame::StartToolbarFrame(frame, folder, "ToolbarTest", &window);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(bar("Standard"));
    frame->ShowWindow(SW_SHOW);
    ui::Pump();
    // The scripts' desktop hands the toolbar requests to the frame, and counts them.
    desk->answerMessage = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
      if (message != WM_SCRIPTTOOLBAR) return false;
      asked.push_back(static_cast<unsigned>(wParam));
      *answer = ::SendMessageA(window, message, wParam, lParam);
      return true;
    };
  }
  void TearDown() override {
    desk->answerMessage = nullptr;
    toolbar_frame::EndToolbarFrame(frame, window, folder);
    ClearErrorStack(app);
    DocFileBase::TearDown();
  }
  LRESULT request(WPARAM code, const void* record) {
    return ::SendMessageA(window, WM_SCRIPTTOOLBAR, code, reinterpret_cast<LPARAM>(record));
  }
  LRESULT request(WPARAM code, const char* name) { return request(code, static_cast<const void*>(name)); }
  WTolvoToolBar* bar(const char* name) { return WTolvoToolBar::FindToolBar(name, frame); }
  std::int32_t state(const char* name, LRESULT* answer = nullptr) {
    std::int32_t out = -1;
    ToolbarQuery q{&out, name};
    const LRESULT r = request(kToolbarGetState, &q);
    if (answer) *answer = r;
    return out;
  }
  // A script's formReturn value, or the code of the error that stopped it.
  static long run(const std::string& body, const char* declarations = "var t, u Toolbar endVar") {
    const std::string text = "try\r\n" + body +
                             "\r\nonFail\r\n  n = errorCode()\r\n  if n < 0 then n = n + 65536 endIf\r\n"
                             "  formReturn(n)\r\nendTry";
    const std::string vars = std::string(declarations).substr(0, std::strlen(declarations) - 6) + " n LongInt endVar";
    return ExecuteStringInternal(text.c_str(), vars.c_str());
  }
  static HIMAGELIST controlImages() { return toolbar_frame::ControlImages(); }

  std::string folder;
  ToolbarFrame* frame = nullptr;
  HWND window = nullptr;
  std::vector<unsigned> asked;
};

// Places: docked sides and floating toolbars by their shape; an unknown position code moves
// nothing; a missing toolbar answers 0 and stores 0; codes past the last answer 1.
TEST_F(ScriptToolbars, TheDesktopPlacesToolbarsAndTellsTheirState) {
  ASSERT_EQ(1, request(kToolbarCreate, "Mine"));
  ASSERT_TRUE(bar("Mine"));
  EXPECT_EQ(0, request(kToolbarCreate, "Mine")) << "a second toolbar of the name";
  LRESULT answer = 0;
  EXPECT_EQ(kToolbarTop, state("Mine", &answer));
  EXPECT_EQ(1, answer);
  const struct {
    std::int32_t code;
    int side;
  } docks[] = {{kToolbarLeft, TBD_LEFT}, {kToolbarBottom, TBD_BOTTOM}, {kToolbarRight, TBD_RIGHT}, {kToolbarTop, TBD_TOP}};
  for (const auto& d : docks) {
    ToolbarPlace p{&d.code, "Mine"};
    EXPECT_NE(0, request(kToolbarSetState, &p)) << d.code;
    EXPECT_EQ(d.side, bar("Mine")->GetDockSide()) << d.code;
    EXPECT_EQ(d.code, state("Mine")) << d.code;
  }
  const std::int32_t unknown = 5;
  ToolbarPlace p{&unknown, "Mine"};
  EXPECT_EQ(0, request(kToolbarSetState, &p));
  EXPECT_EQ(TBD_TOP, bar("Mine")->GetDockSide());

  // Floating: upright when taller than wide, else lying; the position is the window's.
  const std::int32_t at[2] = {150, 120};
  ToolbarPlace floatAt{at, "Mine"};
  EXPECT_NE(0, request(kToolbarFloatAt, &floatAt));
  ASSERT_TRUE(bar("Mine")->IsFloating());
  HWND floating = bar("Mine")->GetFloatingFrame();
  SetWindowPos(floating, nullptr, 150, 120, 100, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(kToolbarFloatUpright, state("Mine", &answer));
  EXPECT_EQ(1, answer);
  SetWindowPos(floating, nullptr, 150, 120, 300, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(kToolbarFloatLying, state("Mine"));
  std::int32_t where[2] = {-1, -1};
  ToolbarQuery q{where, "Mine"};
  EXPECT_EQ(1, request(kToolbarGetPosition, &q));
  EXPECT_EQ(150, where[0]);
  EXPECT_EQ(120, where[1]);

  EXPECT_EQ(0, state("Nowhere", &answer));
  EXPECT_EQ(0, answer);
  where[0] = where[1] = 7;
  ToolbarQuery docked{where, "Standard"};
  EXPECT_EQ(0, request(kToolbarGetPosition, &docked));
  EXPECT_EQ(0, where[0] + where[1]);
  EXPECT_EQ(1, request(23, static_cast<const void*>(nullptr)));
  EXPECT_EQ(1, request(400, "Mine"));
  EXPECT_EQ(1, request(kToolbarDelete, "Mine"));
  EXPECT_FALSE(bar("Mine"));
  EXPECT_EQ(0, request(kToolbarDelete, "Mine"));
}

// Names and ids: names are cut to the caller's buffer; a hidden toolbar's name is not given and
// the buffer stays as it was; the text toolbar toggles; the status bar's two forms.
TEST_F(ScriptToolbars, NamesIdsVisibilityAndTheStatusBar) {
  const std::string longName(300, 'N');
  ASSERT_EQ(1, request(kToolbarCreate, longName.c_str()));
  std::uint32_t id = 0;
  IdFromName byName{longName.c_str(), &id};
  ASSERT_EQ(1, request(kToolbarIdFromName, &byName));
  char small[8];
  std::memset(small, 'x', sizeof small);
  NameFromId fromId{small, &id, sizeof small};
  EXPECT_EQ(1, request(kToolbarNameFromId, &fromId));
  EXPECT_EQ("NNNNNNN", std::string(small));
  char full[400];
  NameFromId fromIdFull{full, &id, sizeof full};
  EXPECT_EQ(1, request(kToolbarNameFromId, &fromIdFull));
  EXPECT_EQ(std::string(255, 'N'), std::string(full)) << "names travel cut to 255 characters";
  const std::uint32_t none = 4242;
  NameFromId missing{full, &none, sizeof full};
  EXPECT_EQ(0, request(kToolbarNameFromId, &missing));
  IdFromName unknown{"Nowhere", &id};
  EXPECT_EQ(0, request(kToolbarIdFromName, &unknown));

  request(kToolbarHide, longName.c_str());
  std::int32_t visible = 1;
  ToolbarQuery isVisible{&visible, longName.c_str()};
  EXPECT_EQ(1, request(kToolbarIsVisible, &isVisible));
  EXPECT_EQ(0, visible);
  std::int32_t count = 0;
  EXPECT_EQ(1, request(kToolbarCount, &count));
  int shown = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    char name[256] = "unchanged";
    NameFromIndex at{&i, name, sizeof name};
    CString actual;
    WTolvoToolBar::GetToolBarNameAt(i, actual, frame);
    if (request(kToolbarNameAt, &at)) {
      ++shown;
      EXPECT_EQ(std::string(actual.GetString()), name);
    } else {
      EXPECT_STREQ("unchanged", name) << actual.GetString();
    }
  }
  // The desktop's three design toolbars are hidden outside design.
  EXPECT_EQ(count - 4, shown) << "all but the hidden one and the design toolbars";

  // "Text Formatting" is one of them.
  const std::string text = deskrun::ScriptToolbars::TextToolbarName();
  EXPECT_EQ(0, request(kToolbarCreate, text.c_str())) << "it exists";
  ASSERT_NE(nullptr, bar(text.c_str()));
  const BOOL before = bar(text.c_str())->IsBarVisible();
  request(kToolbarToggleText, static_cast<const void*>(nullptr));
  EXPECT_NE(before, bar(text.c_str())->IsBarVisible());
  request(kToolbarToggleText, static_cast<const void*>(nullptr));
  EXPECT_EQ(before, bar(text.c_str())->IsBarVisible());

  EXPECT_EQ(1, request(kStatusBarTwoLines, static_cast<const void*>(nullptr)));
  EXPECT_EQ(1, request(kStatusBarIsTwoLines, static_cast<const void*>(nullptr)));
  EXPECT_EQ(1, request(kStatusBarOneLine, static_cast<const void*>(nullptr)));
  EXPECT_EQ(0, request(kStatusBarIsTwoLines, static_cast<const void*>(nullptr)));
}

// Control buttons: one button per id; while the controls toolbar is hidden they wait and join
// it when it shows; removing one that waits keeps it from coming back.
TEST_F(ScriptToolbars, ControlButtonsJoinTheControlsToolbarOncePerId) {
  const std::string controls = deskrun::ScriptToolbars::ControlToolbarName();
  ASSERT_EQ(1, request(kToolbarCreate, controls.c_str()));
  HIMAGELIST images = controlImages();
  ControlItem first{29951 + 1, images, 0, "First control", "A control"};
  EXPECT_NE(0, request(kToolbarAddControl, &first));
  EXPECT_EQ(0, request(kToolbarAddControl, &first));
  EXPECT_EQ(1, bar(controls.c_str())->GetItemCount());
  ControlItem noImages{29951 + 9, nullptr, 0, "None", "None"};
  EXPECT_EQ(0, request(kToolbarAddControl, &noImages));

  request(kToolbarHide, controls.c_str());
  ControlItem second{29951 + 2, images, 0, "Second", "Second"};
  ControlItem third{29951 + 3, images, 0, "Third", "Third"};
  EXPECT_EQ(0, request(kToolbarAddControl, &second)) << "waits while the toolbar is hidden";
  EXPECT_EQ(0, request(kToolbarAddControl, &third));
  EXPECT_EQ(1, request(kToolbarRemoveControl, reinterpret_cast<const void*>(std::intptr_t(29951 + 3))));
  EXPECT_EQ(1, bar(controls.c_str())->GetItemCount());
  request(kToolbarShow, controls.c_str());
  ASSERT_EQ(2, bar(controls.c_str())->GetItemCount());
  EXPECT_EQ(UINT(29951 + 2), deskrun::RunTimeCommand(bar(controls.c_str())->GetItem(1)));

  EXPECT_EQ(1, request(kToolbarRemoveControl, reinterpret_cast<const void*>(std::intptr_t(29951 + 1))));
  EXPECT_EQ(0, request(kToolbarRemoveControl, reinterpret_cast<const void*>(std::intptr_t(29951 + 1))));
  EXPECT_EQ(1, bar(controls.c_str())->GetItemCount());
  ImageList_Destroy(images);
}

// A button's picture is drawn over the button face colour, and takes the new face colour when
// the system colours change.
TEST_F(ScriptToolbars, AButtonsPictureFollowsTheButtonFaceColour) {
  ASSERT_EQ(1, request(kToolbarCreate, "Pictures"));
  ScriptToolbarItem item{"Pictures", 0, 4321, kToolbarPush, 24282 /* the Exit button's image */, "Exit", "Exit"};
  ASSERT_NE(0, request(kToolbarAddImage, &item));
  auto* button = dynamic_cast<WTolvoToolBarButton*>(bar("Pictures")->GetItem(0));
  ASSERT_TRUE(button);
  HBITMAP picture = button->GetButtonBitmap(TBS_SMALL);
  ASSERT_TRUE(picture);
  const auto corner = [picture] {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    const COLORREF c = GetPixel(dc, 0, 0);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
  };
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(face, corner()) << "the light grey behind the image is the button face";
  const INT index = COLOR_BTNFACE;
  const COLORREF pink = RGB(250, 10, 200);
  ASSERT_TRUE(SetSysColors(1, &index, &pink));
  frame->toolbars.SysColorChange();
  EXPECT_EQ(pink, corner());
  SetSysColors(1, &index, &face);
  frame->toolbars.SysColorChange();
  EXPECT_EQ(face, corner());
}

// A script's toolbar: created, shown, placed and filled with a button that runs its command;
// attaching to a missing toolbar fails and so does what follows; unknown states and the
// standard toolbar's removal ask nothing of the desktop.
TEST_F(ScriptToolbars, AScriptCreatesAToolbarWhoseButtonRunsItsCommand) {
  EXPECT_EQ(1, run("if not t.create(\"Script bar\") then formReturn(2) return endIf\r\n"
                   "if not t.isVisible() or not t.isAssigned() then formReturn(3) return endIf\r\n"
                   "if not t.addButton(0, ToolbarButtonRepeat, 1234, BitmapExit, \"Leave\") then formReturn(4) return "
                   "endIf\r\n"
                   "formReturn(1)"));
  WTolvoToolBar* made = bar("Script bar");
  ASSERT_TRUE(made);
  ASSERT_EQ(1, made->GetItemCount());
  WTolvoToolBarItem* button = made->GetItem(0);
  EXPECT_EQ(1234u, deskrun::RunTimeCommand(button));
  EXPECT_EQ(deskrun::kItemPush, button->GetCommandId()) << "the item stands for its row of the item table";
  EXPECT_TRUE(dynamic_cast<WTolvoToolBarButton*>(button) && !dynamic_cast<WTolvoToolBarRadio*>(button))
      << "type 5 is a push button";
  CString tip, prompt;
  button->GetToolTipText(tip, 0);
  button->GetHelpText(prompt);
  EXPECT_STREQ("Leave", tip.GetString());
  EXPECT_STREQ("Leave", prompt.GetString()) << "the status text is the help text";
  made->UpdateItems(TRUE);
  EXPECT_TRUE(button->IsItemEnabled()) << "the desktop does not disable a script's command";
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  const RECT r = button->GetItemRect();
  ui::Click(made->m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ui::Pump();
  EXPECT_EQ(std::vector<UINT>{1234}, frame->commands);

  // States and positions through the value.
  EXPECT_EQ(1, run("t.attach(\"Script bar\")\r\n"
                   "if not t.setState(ToolbarStateLeft) or t.getState() <> ToolbarStateLeft then formReturn(2) return "
                   "endIf\r\n"
                   "if not t.setPosition(220, 180) then formReturn(3) return endIf\r\n"
                   "x = 0 y = 0 if not t.getPosition(x, y) or x <> 220 or y <> 180 then formReturn(4) return endIf\r\n"
                   "if not t.RemoveButton(0, 40) then formReturn(5) return endIf\r\n"
                   "formReturn(1)",
                   "var t Toolbar x, y LongInt endVar"));
  EXPECT_TRUE(made->IsFloating());
  EXPECT_EQ(1, made->GetItemCount()) << "a button that is not there removes nothing";

  asked.clear();
  EXPECT_EQ(1, run("t.attach(\"Script bar\") if t.setState(3) or t.setState(5) then formReturn(2) return endIf "
                   "formReturn(1)"));
  EXPECT_EQ((std::vector<unsigned>{kToolbarIdFromName}), asked) << "no state request for an unknown state";
  asked.clear();
  EXPECT_EQ(1, run("if t.attach(\"Nowhere\") or t.show() or t.isVisible() then formReturn(2) return endIf "
                   "formReturn(1)"));
  EXPECT_EQ((std::vector<unsigned>{kToolbarIdFromName}), asked);
  asked.clear();
  EXPECT_EQ(1, run("t.attach(\"Standard\") if t.remove() then formReturn(2) return endIf formReturn(1)"));
  EXPECT_EQ((std::vector<unsigned>{kToolbarIdFromName, kToolbarNameFromId}), asked) << "no hide, no delete";
  EXPECT_TRUE(bar("Standard"));

  // A value that created its toolbar hides and deletes it; unAttach answers whether it was
  // attached; unAssign keeps the attachment.
  EXPECT_EQ(1, run("t.attach(\"Script bar\") t.unAssign() if not t.isAssigned() then formReturn(2) return endIf\r\n"
                   "if not t.unAttach() or t.unAttach() or t.isAssigned() then formReturn(3) return endIf\r\n"
                   "formReturn(1)"));
  asked.clear();
  EXPECT_EQ(1, run("u.create(\"Gone\") if not u.remove() or u.isAssigned() then formReturn(2) return endIf "
                   "formReturn(1)"));
  EXPECT_FALSE(bar("Gone"));
  EXPECT_EQ((std::vector<unsigned>{kToolbarCreate, kToolbarIdFromName, kToolbarNameFromId, kToolbarHide,
                                   kToolbarDelete}),
            asked);
}

// enumToolbarNames lists the visible toolbars only, into an emptied array; a Graphic without a
// picture adds no button; empty takes every button off.
TEST_F(ScriptToolbars, AScriptListsTheVisibleToolbarsAndEmptiesOne) {
  ASSERT_EQ(1, request(kToolbarCreate, "Hidden one"));
  request(kToolbarHide, "Hidden one");
  EXPECT_EQ(1, run("names.addLast(\"old\") names.addLast(\"older\")\r\n"
                   "enumToolbarNames(names)\r\n"
                   "for i from 1 to names.size() if names[i] = \"Hidden one\" or names[i] = \"old\" then "
                   "formReturn(2) return endIf endFor\r\n"
                   "if names.size() < 1 then formReturn(3) return endIf formReturn(1)",
                   "var names Array[] String i LongInt endVar"));
  EXPECT_EQ(1, run("t.attach(\"Standard\") g.blank() if t.addButton(0, 1, 77, g, \"Blank\") then formReturn(2) return endIf "
                   "if not t.empty() then formReturn(3) return endIf formReturn(1)",
                   "var t Toolbar g Graphic endVar"));
  EXPECT_EQ(0, bar("Standard")->GetItemCount());
}

// A run-time button in the saved layout: its record is written in its own format (command,
// picture at 4 bits per pixel, the colours of the moment, both texts) and read back into a
// button that shows the same picture in the colours of now; a click posts its command with
// notification 1.
TEST_F(ScriptToolbars, ARunTimeButtonIsSavedWithItsPictureAndTextsAndComesBack) {
  ASSERT_EQ(1, request(kToolbarCreate, "Saved"));
  ScriptToolbarItem item{"Saved", 0, 31000, kToolbarPush, 24282 /* the Exit button's image */, "", ""};
  ASSERT_NE(0, request(kToolbarAddImage, &item));
  WTolvoToolBarItem* button = bar("Saved")->GetItem(0);
  ASSERT_TRUE(button);

  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    button->Archive(ar, 1);
    ar.Close();
  }
  const std::vector<BYTE>& bytes = file.Data();
  auto word = [&bytes](std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
  };
  ASSERT_GE(bytes.size(), 80u);
  EXPECT_EQ(31000u, word(0));
  const std::uint32_t n = word(4), width = word(8);
  const std::int32_t height = std::int32_t(word(12));
  ASSERT_GT(width, 0u);
  EXPECT_LT(height, 0) << "rows top to bottom";
  EXPECT_EQ(n, std::uint32_t(-height) * width * 4) << "the 32-bit picture's byte count";
  const std::size_t texts = 16 + 64 + n + 12;
  ASSERT_GE(bytes.size(), texts + 10);
  EXPECT_EQ(0u, word(texts)) << "an empty text: length 0";
  EXPECT_EQ(0, bytes[texts + 4]) << "and its terminator";
  EXPECT_EQ(0u, word(texts + 5));
  EXPECT_EQ(0, bytes[texts + 9]);
  // The colour table holds the sixteen colours; white is the last.
  EXPECT_EQ(0xFFu, bytes[16 + 15 * 4]);

  // Read back with other button colours in force: the face behind the picture takes them.
  const INT index = COLOR_BTNFACE;
  const COLORREF face = GetSysColor(COLOR_BTNFACE), pink = RGB(250, 10, 200);
  ASSERT_TRUE(SetSysColors(1, &index, &pink));
  frame->toolbars.SysColorChange();
  std::unique_ptr<WTolvoToolBarItem> back(deskrun::MakeScriptPushButton());
  {
    CMemFile in(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&in, CArchive::load);
    back->Archive(ar, 1);
  }
  SetSysColors(1, &index, &face);
  frame->toolbars.SysColorChange();
  auto* restored = dynamic_cast<WTolvoToolBarButton*>(back.get());
  ASSERT_TRUE(restored);
  EXPECT_EQ(31000u, deskrun::RunTimeCommand(back.get()));
  EXPECT_FALSE(restored->GetButtonBitmap(TBS_LARGE)) << "the record's picture is for the small sizes";
  HBITMAP picture = restored->GetButtonBitmap(TBS_SMALL);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture, restored->GetButtonBitmap(TBS_SMALLVERTICAL));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  EXPECT_EQ(face, GetPixel(dc, 0, 0)) << "recoloured when read, then with every other picture";
  SelectObject(dc, old);
  DeleteDC(dc);
  CString text, tip;
  restored->GetButtonText(text);
  restored->GetToolTipText(tip, 0);
  EXPECT_STREQ("", text.GetString());
  EXPECT_STREQ("", tip.GetString());

  // A damaged record is refused, not read past its end: cut short, a pixel block or a width out
  // of reason, a text longer than what follows.
  auto patched = [&bytes](std::size_t at, std::uint32_t value) {
    std::vector<BYTE> out = bytes;
    for (int i = 0; i < 4; ++i) out[at + i] = BYTE(value >> (8 * i));
    return out;
  };
  const struct {
    const char* what;
    std::vector<BYTE> record;
  } damages[] = {
      {"cut short", std::vector<BYTE>(bytes.begin(), bytes.begin() + 40)},
      {"a huge pixel block", patched(4, 0x7FFFFFFF)},
      {"a negative width", patched(8, 0xFFFFFFFB)},
      {"a text past the end", patched(texts, 1000)},
      {"a text of no reason", patched(texts, 0x00FFFFFF)},
  };
  for (const auto& d : damages) {
    std::unique_ptr<WTolvoToolBarItem> damaged(deskrun::MakeScriptPushButton());
    bool refused = false;
    try {
      CMemFile in(const_cast<BYTE*>(d.record.data()), static_cast<UINT>(d.record.size()));
      CArchive ar(&in, CArchive::load);
      damaged->Archive(ar, 1);
    } catch (CException* e) {
      refused = true;
      e->Delete();
    }
    EXPECT_TRUE(refused) << d.what;
    EXPECT_EQ(0u, deskrun::RunTimeCommand(damaged.get())) << d.what;
  }

  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  const RECT r = button->GetItemRect();
  ui::Click(bar("Saved")->m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ui::Pump();
  EXPECT_EQ(std::vector<WPARAM>{0x00017918}, frame->words);
}

// The saved layout brings a script's buttons and the control buttons back; a restored control
// button joins the frame's control list once.
TEST_F(ScriptToolbars, TheSavedLayoutBringsRunTimeAndControlButtonsBack) {
  const std::string controls = deskrun::ScriptToolbars::ControlToolbarName();
  ASSERT_EQ(1, request(kToolbarCreate, controls.c_str()));
  ASSERT_EQ(1, request(kToolbarCreate, "Kept"));
  ScriptToolbarItem item{"Kept", 0, 4321, kToolbarToggle, 24282, "Leave", "Leaves"};
  ASSERT_NE(0, request(kToolbarAddImage, &item));
  HIMAGELIST images = controlImages();
  ControlItem control{29951 + 1008, images, 0, "A control", "Control"};
  ASSERT_NE(0, request(kToolbarAddControl, &control));
  ImageList_Destroy(images);
  ASSERT_TRUE(SaveTolvoToolBars(frame, nullptr));
  DestroyTolvoToolBars(frame);
  DeleteTolvoToolBars();
  {
    deskrun::ScriptToolbars fresh;  // the frame's list, as after a start
    ASSERT_EQ(&fresh, deskrun::ScriptToolbars::Frame());
    deskrun::LoadDesktopToolbars(frame);
    ASSERT_TRUE(bar("Kept"));
    ASSERT_EQ(1, bar("Kept")->GetItemCount());
    WTolvoToolBarItem* kept = bar("Kept")->GetItem(0);
    EXPECT_TRUE(dynamic_cast<WTolvoToolBarAutoCheck*>(kept));
    EXPECT_EQ(4321u, deskrun::RunTimeCommand(kept));
    CString tip;
    kept->GetToolTipText(tip, 0);
    EXPECT_STREQ("Leave", tip.GetString());
    ASSERT_TRUE(bar(controls.c_str()));
    ASSERT_EQ(1, bar(controls.c_str())->GetItemCount());
    EXPECT_EQ(UINT(29951 + 1008), deskrun::RunTimeCommand(bar(controls.c_str())->GetItem(0)));
    EXPECT_EQ(1u, fresh.ControlCount());
    // The buttons go before the list that keeps their pictures.
    DestroyTolvoToolBars(frame);
    DeleteTolvoToolBars();
  }
  deskrun::LoadDesktopToolbars(frame);
}

}  // namespace scripttoolbar_test
