// Links in cells: web and mail addresses drawn in the link colour and opened by a Ctrl+click in
// view mode (through the desktop, never a real browser), and DDE links followed with Shift+F2
// to a server of this process, to one that is not there, and to the program itself.
#include <algorithm>

#include "coresvc/apputil.h"
#include "coresvc/dde.h"
#include "coresvc/hyperlink.h"
#include "tgedit.h"
#include "tgfixture.h"
#include "deskproto/messages.h"

namespace links_test {

using namespace tablegrid;
namespace ui = vrplat::uidriver;

constexpr UINT kOpenLink = WM_LAUNCHBROWSER;  // the desktop opens a link

class Links : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    opened.clear();
    desk->answerMessage = [this](UINT m, WPARAM, LPARAM lp, LRESULT* answer) {
      if (m != kOpenLink) return false;
      opened.push_back(reinterpret_cast<const char*>(lp));
      *answer = 1;
      return true;
    };
  }
  void TearDown() override {
    desk->answerMessage = nullptr;
    KillClient();
    KillServer();
    ViewTest::TearDown();
  }

  // A table of Id and a Link text of 60 characters holding the texts, one record each.
  void MakeLinks(const char* name, const std::vector<std::string>& texts) {
    std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                        testsupport::ZqeField("Link", ZQE_FLD_ALPHA, 60)};
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < texts.size(); ++i) rows.push_back({std::to_string(i + 1), texts[i]});
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, name, fields, {{"", {1}}}, rows));
  }

  // A desktop table window: the view fills the active MDI child, so it writes the status line.
  TVWindow* OpenOnDesk(const char* table, int width = 500) {
    HWND frame = desk->addChild("table");
    desk->setActiveChild(frame);
    HWND w = CreateWindowExA(0, TABLEGRID_CLASS, "", WS_CHILD | WS_VISIBLE | TV_STYLE_WINDOW, 0, 0, width, 200, frame,
                             (HMENU)7, nullptr, nullptr);
    windows.push_back(w);
    std::string path = Path(table);
    TableViewBind b{};
    b.tableName = path.c_str();
    EXPECT_EQ(0, SendMessageA(w, TVM_BIND, (WPARAM)desk->window(), (LPARAM)&b));
    SetFocus(w);
    return ViewOf(w);
  }

  static LONG LinkColumn(TVWindow* v) {
    for (LONG i = 0; i < v->columnCount; ++i)
      if (v->columns[i].fieldNumber == 2) return i;
    return -1;
  }

  static POINT MiddleOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

  // Whether some pixel of the cell has the colour.
  static bool CellHasColour(TVWindow* v, LONG row, LONG column, COLORREF colour) {
    RECT cell = CellRect(v, row, column, true);
    for (int x = cell.left + 1; x < cell.right - 1; ++x)
      for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
        if (vrplat::ui::ReadPixel(v->window, x, y) == colour) return true;
    return false;
  }

  void Repaint(TVWindow* v) {
    InvalidateRect(v->window, nullptr, FALSE);
    UpdateWindow(v->window);
  }

  std::vector<std::string> StatusTexts() {
    std::vector<std::string> out;
    for (const auto& m : desk->take(WM_SETSTATUS))
      if (m.wParam == 1) out.push_back(m.text);
    return out;
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }

  // Goes to the record of the row with the link column current.
  void StandOn(TVWindow* v, LONG row) {
    ASSERT_EQ(0, GoToRecordNumber(v, row + 1));
    ASSERT_EQ(0, GoToColumn(v, LinkColumn(v), false));
    ASSERT_EQ(row, v->currentRow);
  }

  std::vector<std::string> opened;  // the texts the desktop was asked to open
};

TEST_F(Links, AddressCellsAreDrawnInTheLinkColourUntilTheDesktopTurnsLinksOff) {
  MakeLinks("DRAWN.DB", {"http://example.org/a", "ann@example.org", "plain words", "@DDE:SRV!Topic!Item!@"});
  TVWindow* v = Open("DRAWN.DB", TV_STYLE_WINDOW, 600, 200);
  ASSERT_NE(nullptr, v);
  ASSERT_EQ(4, v->rowsInView);
  const LONG link = LinkColumn(v);
  const COLORREF blue = RGB(0, 128, 255);
  EXPECT_EQ(blue, GetHyperlinkColor());
  Repaint(v);
  EXPECT_TRUE(CellHasColour(v, 0, link, blue));
  EXPECT_TRUE(CellHasColour(v, 1, link, blue));
  EXPECT_FALSE(CellHasColour(v, 2, link, blue));
  EXPECT_FALSE(CellHasColour(v, 3, link, blue)) << "a DDE link is no address";
  EXPECT_TRUE(CellHasColour(v, 2, link, GetSysColor(COLOR_WINDOWTEXT)));
  desk->setSetting("Properties", "DisableHyperlinks", "True");
  Repaint(v);
  EXPECT_FALSE(CellHasColour(v, 0, link, blue));
  EXPECT_FALSE(CellHasColour(v, 1, link, blue));
  EXPECT_TRUE(CellHasColour(v, 0, link, GetSysColor(COLOR_WINDOWTEXT)));
}

// Only the Ctrl+click gesture in view mode opens a link, and only when the button comes up on
// the cell it went down on; the text reaches the desktop as it stands ("mailto:" before a bare
// mail address).
TEST_F(Links, ACtrlClickInViewModeOpensTheCellsLinkAndAPlainClickNever) {
  MakeLinks("CLICKS.DB", {"http://example.org/a", "ann@example.org", "plain words", "www.example.org"});
  struct Case {
    const char* what;
    LONG startRow, row;      // the current row before, and the row clicked
    unsigned modifiers;
    bool editMode, releaseElsewhere, linksOff;
    const char* expected;  // the text opened, or null for none
    bool editorOpen;       // the cell's editor is open before the click
  } cases[] = {
      {"a plain click moving onto a link", 2, 0, 0, false, false, false, nullptr},
      {"a plain click on the current link cell", 0, 0, 0, false, false, false, nullptr},
      {"Ctrl+click moving onto a link", 2, 0, ui::kControl, false, false, false, "http://example.org/a"},
      {"Ctrl+click on the current link cell", 3, 3, ui::kControl, false, false, false, "www.example.org"},
      {"Ctrl+click on a mail address", 0, 1, ui::kControl, false, false, false, "mailto:ann@example.org"},
      {"Ctrl+click on plain text", 0, 2, ui::kControl, false, false, false, nullptr},
      {"Ctrl+Shift+click", 2, 0, ui::kControl | ui::kShift, false, false, false, nullptr},
      {"Ctrl+click in edit mode", 2, 0, ui::kControl, true, false, false, nullptr},
      {"Ctrl+press released on another cell", 2, 0, ui::kControl, false, true, false, nullptr},
      {"Ctrl+click with links turned off", 2, 0, ui::kControl, false, false, true, nullptr},
      {"Ctrl+click over the cell's open editor", 0, 0, ui::kControl, false, false, false, "http://example.org/a", true},
      {"a plain click over the cell's open editor", 0, 0, 0, false, false, false, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk->setSetting("Properties", "DisableHyperlinks", c.linksOff ? "True" : "False");
    TVWindow* v = Open("CLICKS.DB", TV_STYLE_WINDOW, 600, 200);
    ASSERT_NE(nullptr, v);
    StandOn(v, c.startRow);
    if (c.editMode) ToggleEditMode(v);
    ASSERT_EQ(c.editMode, InEditMode(v));
    if (c.editorOpen) ASSERT_TRUE(OpenEditor(v));
    opened.clear();
    POINT at = MiddleOf(CellRect(v, c.row, LinkColumn(v), true));
    if (c.releaseElsewhere) {
      WPARAM keys = MK_LBUTTON | MK_CONTROL;
      SendMessageA(v->window, WM_LBUTTONDOWN, keys, MAKELPARAM(at.x, at.y));
      POINT away = MiddleOf(CellRect(v, c.row + 1, LinkColumn(v), true));
      SendMessageA(v->window, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(away.x, away.y));
    } else {
      ui::Click(v->window, at.x, at.y, c.modifiers);
    }
    if (c.expected) {
      ASSERT_EQ(1u, opened.size());
      EXPECT_EQ(c.expected, opened[0]);
    } else {
      EXPECT_TRUE(opened.empty()) << opened[0];
    }
    if (c.editMode) ToggleEditMode(v);
    DestroyWindow(v->window);
  }
}

TEST_F(Links, TheLinkOfTheCurrentFieldOpensOnlyOutsideEditModeAndOnlyFromAlphaFields) {
  MakeLinks("OPEN.DB", {"http://example.org/a"});
  TVWindow* v = Open("OPEN.DB");
  ASSERT_NE(nullptr, v);
  ASSERT_EQ(0, GoToColumn(v, 1, false));  // the Id field
  EXPECT_EQ(0, TVOpenHyperlink(v));
  StandOn(v, 0);
  ToggleEditMode(v);
  EXPECT_EQ(0, TVOpenHyperlink(v));
  ToggleEditMode(v);
  EXPECT_NE(0, TVOpenHyperlink(v));
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ("http://example.org/a", opened[0]);
}

TEST_F(Links, DdeLinkTextsAreReadExactly) {
  struct Case {
    const char* text;
    bool link;
    const char *server, *topic, *item;
  } cases[] = {
      {"@DDE:Server!Topic!Item!@", true, "Server", "Topic", "Item"},
      {"@DDE:S!C:\\DATA\\ORDERS.DB!Total!@", true, "S", "C:\\DATA\\ORDERS.DB", "Total"},
      {"@DDE:Server!Topic!Item!", false, "", "", ""},    // the closing "@" missing
      {"@dde:Server!Topic!Item!@", false, "", "", ""},   // the prefix in lower case
      {"@DDE:Server!Topic!Item!@ ", false, "", "", ""},  // something after the "@"
      {"@DDE:Server!Topic!@", false, "", "", ""},        // no item
      {"http://example.org", false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DdeLink link;
    EXPECT_EQ(c.link, ParseDdeLink(c.text, &link));
    EXPECT_STREQ(c.server, link.server);
    EXPECT_STREQ(c.topic, link.topic);
    EXPECT_STREQ(c.item, link.item);
  }
}

// Shift+F2 in a desktop table window reaches a server of this process; a text that is no link
// and a server that does not answer (and has no program to start) are reported; a link to the
// program itself stops quietly; a view in a form does not follow links.
TEST_F(Links, ShiftF2FollowsTheDdeLinkOfAnAlphaField) {
  char own[MAX_PATH] = "";
  ASSERT_GT(GetAppName(desk->window(), own), 0);
  const std::string self = std::string("@DDE:") + own + "!System!Topics!@";
  MakeLinks("DDE.DB", {"@DDE:VRTGLINK!System!Topics!@", "@DDE:VRTGLINK!System!Topics!", "@DDE:NOSUCHSRV!Orders!Total!@",
                       self});
  ASSERT_TRUE(InitServer(desk->window(), "VRTGLINK"));
  std::vector<std::string> reported;
  ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND d) {
                                    char text[512] = "";
                                    GetWindowTextA(ui::FindControl(d, 24901), text, sizeof text);
                                    reported.push_back(text);
                                  }),
                                  ui::PressButton(IDOK)});
  TVWindow* v = OpenOnDesk("DDE.DB");
  ASSERT_NE(nullptr, v);

  StandOn(v, 0);
  StatusTexts();
  ui::PressKey(VK_F2, ui::kShift);
  auto texts = StatusTexts();
  EXPECT_TRUE(Has(texts, "Scanning for DDE link information..."));
  EXPECT_TRUE(Has(texts, "Initiating DDE with [VRTGLINK System]..."));
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ("Record 1 of 4", texts.empty() ? "" : texts.back()) << "the record status comes back";

  StandOn(v, 1);
  EXPECT_EQ(TV_NO_DDE_LINK, TVFollowDdeLink(v));
  ASSERT_EQ(1u, reported.size());
  EXPECT_NE(std::string::npos, reported[0].find("Unable to scan for DDE link information.")) << reported[0];

  StandOn(v, 2);
  reported.clear();
  EXPECT_EQ(TV_CANNOT_LAUNCH_SERVER, TVFollowDdeLink(v));
  ASSERT_EQ(1u, reported.size());
  EXPECT_NE(std::string::npos, reported[0].find("Unable to launch [NOSUCHSRV Orders].")) << reported[0];

  StandOn(v, 3);
  reported.clear();
  EXPECT_EQ(0, TVFollowDdeLink(v));
  EXPECT_TRUE(reported.empty()) << "the program's own name is not started again";

  // A table frame in a form: Shift+F2 on the alpha field is not used.
  TVWindow* form = Open("DDE.DB", TV_STYLE_FORM);
  ASSERT_NE(nullptr, form);
  StandOn(form, 1);
  reported.clear();
  SetFocus(form->window);
  ui::PressKey(VK_F2, ui::kShift);
  EXPECT_TRUE(reported.empty()) << "a form's view follows no link";
}

}  // namespace links_test
