// Changes of a design in its design window. Undo and redo: a move and a resize by the mouse, a
// property put through the property menu and a deletion each taken back and done again, the
// steps undone forgotten by a new change, an unrecorded change forgetting them all, and the
// Undo and Redo commands enabled by what there is to take back. The arranging commands: the
// selection aligned on its edges and middles, brought to the front and sent to the back, the
// grid shown and snapped to.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "coresvc/deskbar.h"
#include "coresvc/fsselect.h"
#include "deskproto/commands.h"
#include "deskproto/messages.h"
#include "designframe.h"
#include "docfixture.h"
#include "internal.h"
#include "layoutrt/band.h"
#include "layoutrt/commands.h"
#include "layoutrt/designtools.h"
#include "layoutrt/designwin.h"
#include "layoutrt/display.h"
#include "layoutrt/objtools.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/selection.h"
#include "uidriver/uidriver.h"
#include "maker/menuflags.h"

namespace designchanges_test {

using designframe::pump;

class DesignChanges : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    bar = designframe::MakeDeskBar(desk->window(), desk->mdiClient());
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(frame.Open(desk->window()));
    window = frame.OpenDesign(desk->window());
    ASSERT_NE(nullptr, window);
    d = DSGNgetFormMgr(window);
    ASSERT_NE(nullptr, d);
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->owner = desk->window();
    pump();
  }
  void TearDown() override {
    frame.Close();
    DestroyDeskBar(bar);
    pump();
    DocFileBase::TearDown();
  }
  // A box placed with the Box tool where the page is clicked.
  UIObject* placeBox(int x, int y) {
    EXPECT_TRUE(CallToolBarCmd(bar, kFormToolsBar, 1));
    pump();
    const LPARAM at = MAKELPARAM(x, y);
    SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(d->window, WM_LBUTTONUP, 0, at);
    pump();
    const std::vector<UIObject*> all = children(FormPageNth(d, 1));
    return all.empty() ? nullptr : all.back();
  }
  void drag(POINT from, POINT to) {
    SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    SendMessageA(d->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
    SendMessageA(d->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    pump();
  }
  POINT pixelOf(LongPoint twips) {
    LongPoint local{twips.x - d->scrollX, twips.y - d->scrollY}, pixel{};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &pixel, &local, 1);
    return POINT{pixel.x, pixel.y};
  }
  LongPoint twipsAt(POINT p) {
    LongPoint pixel{p.x, p.y}, twips{};
    UIop<UIMpointsOp>(d, kSlotPix2Pos)(d, &twips, &pixel, 1);
    return LongPoint{twips.x + d->scrollX, twips.y + d->scrollY};
  }
  // A pixel of a sizing nib of the selected object near its bottom right corner.
  bool nibPixel(POINT near, POINT* out) {
    for (int dy = -8; dy <= 8; ++dy)
      for (int dx = -8; dx <= 8; ++dx) {
        const POINT p{near.x + dx, near.y + dy};
        int part = 0;
        FMhitTest(d, twipsAt(p), &part);
        if (part >= 2 && part <= 10) return *out = p, true;
      }
    return false;
  }
  static LongRect boundsOf(UIObject* o) {
    LongRect r{};
    GlobalObjectBounds(o, &r);
    return r;
  }
  static bool same(const LongRect& a, const LongRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  int command(std::uint32_t id) { return FMformCommand(d, id, 0); }
  // A document drawn again: of six crossings of a 90-twip grid near the top left of `area` (the
  // window's twips), where no object lies, the ones dotted, and the pixels beside them dotted.
  static int gridDotsSeen(UIManager* doc, const LongRect& area, int* between) {
    RedrawWindow(doc->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    pump();
    const COLORREF dot = GetSysColor(COLOR_BTNSHADOW);
    HDC dc = GetDC(doc->window);
    int seen = 0;
    *between = 0;
    const std::int32_t x0 = (area.left + doc->scrollX) / 90 * 90 + 180, y0 = (area.top + doc->scrollY) / 90 * 90 + 180;
    for (int k = 0; k < 6; ++k) {
      LongPoint local{x0 + 90 * k - doc->scrollX, y0 + 90 * (k % 3) - doc->scrollY}, at{};
      UIop<UIMpointsOp>(doc, kSlotPos2Pix)(doc, &at, &local, 1);
      seen += GetPixel(dc, at.x, at.y) == dot;
      *between += GetPixel(dc, at.x + 2, at.y + 2) == dot;
    }
    ReleaseDC(doc->window, dc);
    return seen;
  }

  DeskBar* bar = nullptr;
  designframe::DesignFrame frame;
  HWND window = nullptr;
  UIManager* d = nullptr;
};

TEST_F(DesignChanges, AMoveAndAResizeAreTakenBackAndDoneAgainInTurn) {
  UIObject* box = placeBox(120, 90);
  ASSERT_NE(nullptr, box);
  const LongRect placed = boundsOf(box);
  EXPECT_TRUE(FMundoAvailable(d, 0)) << "placing is a step";

  // The body dragged 60 pixels right and 30 down.
  const POINT centre = pixelOf(LongPoint{(placed.left + placed.right) / 2, (placed.top + placed.bottom) / 2});
  drag(centre, POINT{centre.x + 60, centre.y + 30});
  const LongRect moved = boundsOf(box);
  ASSERT_FALSE(same(placed, moved)) << "the box moved";
  EXPECT_EQ(placed.right - placed.left, moved.right - moved.left) << "a move keeps the size";
  EXPECT_TRUE(FMundoAvailable(d, 0));

  // The bottom right nib dragged outwards.
  ASSERT_TRUE(FOBSelect(box, 1) >= 0);
  POINT nib{};
  ASSERT_TRUE(nibPixel(pixelOf(LongPoint{moved.right, moved.bottom}), &nib)) << "a nib at the corner";
  drag(nib, POINT{nib.x + 50, nib.y + 40});
  const LongRect resized = boundsOf(box);
  ASSERT_FALSE(same(moved, resized));
  EXPECT_GT(resized.right - resized.left, moved.right - moved.left) << "wider";

  struct Step {
    std::uint32_t command;
    const LongRect* expected;
    const char* what;
  } steps[] = {{DESKCMD_EDIT_UNDO, &moved, "the resize undone"},   {DESKCMD_EDIT_UNDO, &placed, "the move undone"},
               {DESKCMD_EDIT_REDO, &moved, "the move redone"},     {DESKCMD_EDIT_REDO, &resized, "the resize redone"},
               {DESKCMD_EDIT_UNDO, &moved, "the resize undone again"}};
  for (const Step& s : steps) {
    EXPECT_EQ(0, command(s.command));
    EXPECT_TRUE(same(*s.expected, boundsOf(box))) << s.what;
  }
  EXPECT_TRUE(FMundoAvailable(d, 1));
  // A new move forgets the resize that was undone.
  const POINT now = pixelOf(LongPoint{(moved.left + moved.right) / 2, (moved.top + moved.bottom) / 2});
  drag(now, POINT{now.x + 10, now.y + 60});
  EXPECT_FALSE(FMundoAvailable(d, 1)) << "nothing to redo after a new change";
  EXPECT_TRUE(FMundoAvailable(d, 0));
  EXPECT_EQ(0, command(DESKCMD_EDIT_REDO)) << "redo with nothing to redo changes nothing";
  const LongRect last = boundsOf(box);
  EXPECT_EQ(0, command(DESKCMD_EDIT_UNDO));
  EXPECT_TRUE(same(moved, boundsOf(box)));
  EXPECT_EQ(0, command(DESKCMD_EDIT_REDO));
  EXPECT_TRUE(same(last, boundsOf(box)));
}

// Ctrl+Z and Ctrl+Y, the keys the Edit menu names, take a move back and do it again.
TEST_F(DesignChanges, TheEditMenusKeysUndoAndRedo) {
  UIObject* box = placeBox(120, 90);
  ASSERT_NE(nullptr, box);
  const LongRect placed = boundsOf(box);
  const POINT at = pixelOf(LongPoint{(placed.left + placed.right) / 2, (placed.top + placed.bottom) / 2});
  drag(at, POINT{at.x + 40, at.y + 30});
  const LongRect moved = boundsOf(box);
  ASSERT_FALSE(same(placed, moved));
  SetFocus(d->window);
  vrplat::uidriver::PressKey('Z', vrplat::uidriver::kControl);
  pump();
  EXPECT_TRUE(same(placed, boundsOf(box))) << "Ctrl+Z takes the move back";
  vrplat::uidriver::PressKey('Y', vrplat::uidriver::kControl);
  pump();
  EXPECT_TRUE(same(moved, boundsOf(box))) << "Ctrl+Y does it again";
}

// A colour put from the property menu is a step; a value that cannot be read back (Conditional
// is not readable) is put without one, and the steps before it are forgotten.
TEST_F(DesignChanges, APropertyPutFromTheMenuIsTakenBackAndDoneAgain) {
  UIObject* box = placeBox(120, 90);
  ASSERT_NE(nullptr, box);
  HWND desktop = desk->window();
  CTRLpushMenuInfo(desktop);
  const FMmenuInfo red{37, kFMInfoValue, 0x0000FF, 0}, blue{37, kFMInfoValue, 0xFF0000, 0},
      conditional{66, kFMInfoValue, 0x100, 0};
  for (const FMmenuInfo* e : {&red, &blue, &conditional}) ASSERT_EQ(0, CTRLaddMenuInfo(desktop, e));
  auto colour = [&] {
    alignas(8) std::uint8_t v[256] = {};
    EXPECT_EQ(0, UIop<UIOpropertyOp>(box, kSlotGetProperty)(box, 37, v));
    std::uint32_t c = 0;
    std::memcpy(&c, v, sizeof c);
    return c;
  };
  const std::uint32_t original = colour();
  ASSERT_NE(0x0000FFu, original);
  FMrecord(d)->pressObject = box;
  EXPECT_EQ(0, command(10240));
  EXPECT_EQ(0x0000FFu, colour());
  EXPECT_EQ(0, command(10241));
  EXPECT_EQ(0xFF0000u, colour());
  struct Step {
    std::uint32_t command, colour;
  } steps[] = {{DESKCMD_EDIT_UNDO, 0x0000FF}, {DESKCMD_EDIT_UNDO, original}, {DESKCMD_EDIT_REDO, 0x0000FF},
               {DESKCMD_EDIT_REDO, 0xFF0000}};
  for (const Step& s : steps) {
    EXPECT_EQ(0, command(s.command));
    EXPECT_EQ(s.colour, colour()) << s.command;
  }
  // The same value again is no step of its own.
  EXPECT_EQ(0, command(10241));
  EXPECT_EQ(0, command(DESKCMD_EDIT_UNDO));
  EXPECT_EQ(0x0000FFu, colour());
  EXPECT_TRUE(FMundoAvailable(d, 0));
  EXPECT_EQ(0, command(10242));
  EXPECT_TRUE(static_cast<FormObj*>(box)->formFlags & 0x100) << "put";
  EXPECT_FALSE(FMundoAvailable(d, 0)) << "not recorded: the earlier steps are gone";
  EXPECT_FALSE(FMundoAvailable(d, 1));
  CTRLpopMenuInfo(desktop);
}

TEST_F(DesignChanges, ADeletionIsTakenBackToItsPlaceAndDoneAgain) {
  UIObject* first = placeBox(120, 90);
  UIObject* second = placeBox(300, 250);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  ASSERT_NE(first, second);
  UIObject* page = FormPageNth(d, 1);
  const LongRect where = boundsOf(first);
  const std::uint32_t handle = UIOhandle(first);
  FOBselectAll(d, 0, 0);
  FOBSelect(first, 1);
  EXPECT_EQ(0, command(DESKCMD_EDIT_DELETE));
  EXPECT_EQ((std::vector<UIObject*>{second}), children(page)) << "the first box is gone";
  EXPECT_EQ(0, command(DESKCMD_EDIT_UNDO));
  ASSERT_EQ((std::vector<UIObject*>{first, second}), children(page)) << "back before the second";
  EXPECT_EQ(first, UIOfromHandle(handle)) << "the same object";
  EXPECT_TRUE(same(where, boundsOf(first)));
  EXPECT_EQ(0, command(DESKCMD_EDIT_REDO));
  EXPECT_EQ((std::vector<UIObject*>{second}), children(page)) << "deleted again";
  // The document's end takes the object held by the step along (the leak check sees it).
}

TEST_F(DesignChanges, AChangeThatIsNotRecordedForgetsTheStepsAndTheMenuFollows) {
  UIObject* box = placeBox(120, 90);
  ASSERT_NE(nullptr, box);
  FOBselectAll(d, 0, 0);
  FOBSelect(box, 1);
  auto flagsAfterUpdate = [&](std::uint32_t id) {
    FMupdateMenus(d, nullptr);
    return GetMenuFlag(id) & kFMMenuDisabled;
  };
  EXPECT_EQ(0u, flagsAfterUpdate(DESKCMD_EDIT_UNDO)) << "the placing";
  EXPECT_EQ(kFMMenuDisabled, flagsAfterUpdate(DESKCMD_EDIT_REDO));
  FMkeyEvent(d, VK_RIGHT, 0, 0);
  EXPECT_EQ(0u, flagsAfterUpdate(DESKCMD_EDIT_UNDO)) << "an arrow key's move";
  EXPECT_EQ(kFMMenuDisabled, flagsAfterUpdate(DESKCMD_EDIT_REDO));
  EXPECT_EQ(0, command(DESKCMD_EDIT_UNDO));
  EXPECT_EQ(0u, flagsAfterUpdate(DESKCMD_EDIT_REDO));
  EXPECT_EQ(0, command(DESKCMD_EDIT_UNDO));
  EXPECT_EQ(kFMMenuDisabled, flagsAfterUpdate(DESKCMD_EDIT_UNDO)) << "nothing left to undo";
  EXPECT_EQ(0, command(DESKCMD_EDIT_REDO));
  EXPECT_EQ(0, command(DESKCMD_EDIT_REDO));
  EXPECT_EQ(kFMMenuDisabled, flagsAfterUpdate(DESKCMD_EDIT_REDO)) << "the placing and the move done again";
  FOBselectAll(d, 0, 0);
  FOBSelect(box, 1);
  // Bring to Front is not recorded: what was recorded before it no longer applies.
  EXPECT_EQ(0, command(7203));
  EXPECT_FALSE(FMundoAvailable(d, 0));
  EXPECT_FALSE(FMundoAvailable(d, 1));
  // Running the form forgets them too.
  FMkeyEvent(d, VK_DOWN, 0, 0);
  ASSERT_TRUE(FMundoAvailable(d, 0));
  SendMessageA(d->window, WM_COMMAND, 7400, 0);
  pump();
  EXPECT_FALSE(FMundoAvailable(d, 0));
}

// Two boxes of different sizes and places aligned by each command: each lands on the selection's
// edge or middle, and one undo puts both back.
TEST_F(DesignChanges, TheAlignCommandsLineTheSelectionUpOnItsEdgesAndMiddles) {
  UIObject* a = placeBox(120, 90);
  UIObject* b = placeBox(330, 260);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  ASSERT_NE(a, b);
  // b wider and taller than a.
  FOBselectAll(d, 0, 0);
  FOBSelect(b, 1);
  POINT nib{};
  const LongRect bb = boundsOf(b);
  ASSERT_TRUE(nibPixel(pixelOf(LongPoint{bb.right, bb.bottom}), &nib));
  drag(nib, POINT{nib.x + 60, nib.y + 40});
  const LongRect ra = boundsOf(a), rb = boundsOf(b);
  ASSERT_GT(rb.right - rb.left, ra.right - ra.left);
  FOBselectAll(d, 0, 0);
  FOBSelect(a, 1);
  FOBSelect(b, 1);
  struct Case {
    std::uint32_t command;
    const char* what;
    std::int32_t (*along)(const LongRect&);
  } cases[] = {
      {7205, "left", [](const LongRect& r) { return r.left; }},
      {7206, "right", [](const LongRect& r) { return r.right; }},
      {7207, "centre", [](const LongRect& r) { return (r.left + r.right) / 2; }},
      {7208, "top", [](const LongRect& r) { return r.top; }},
      {7209, "bottom", [](const LongRect& r) { return r.bottom; }},
      {7210, "middle", [](const LongRect& r) { return (r.top + r.bottom) / 2; }},
  };
  const LongRect all{std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
                     std::max(ra.bottom, rb.bottom)};
  for (const Case& c : cases) {
    EXPECT_EQ(0, command(c.command));
    const LongRect na = boundsOf(a), nb = boundsOf(b);
    EXPECT_NEAR(c.along(na), c.along(nb), 1) << c.what;
    EXPECT_NEAR(c.along(all), c.along(na), 1) << c.what << ": on the selection's own line";
    EXPECT_EQ(ra.right - ra.left, na.right - na.left) << c.what << " keeps the size";
    EXPECT_EQ(0, command(DESKCMD_EDIT_UNDO));
    EXPECT_TRUE(same(ra, boundsOf(a)) && same(rb, boundsOf(b))) << c.what << " undone";
  }
  // One object alone is not aligned.
  FOBselectAll(d, 0, 0);
  FOBSelect(a, 1);
  EXPECT_EQ(0, command(7205));
  EXPECT_TRUE(same(ra, boundsOf(a)));
}

TEST_F(DesignChanges, FrontBackAndTheGridCommandsChangeWhatTheyName) {
  UIObject* a = placeBox(120, 90);
  UIObject* b = placeBox(330, 260);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  UIObject* page = FormPageNth(d, 1);
  ASSERT_EQ((std::vector<UIObject*>{a, b}), children(page));
  FOBselectAll(d, 0, 0);
  FOBSelect(a, 1);
  EXPECT_EQ(0, command(7203));
  EXPECT_EQ((std::vector<UIObject*>{b, a}), children(page)) << "brought to the front: drawn last";
  EXPECT_EQ(0, command(7204));
  EXPECT_EQ((std::vector<UIObject*>{a, b}), children(page)) << "sent to the back: drawn first";
  FormMgr* f = FMrecord(d);
  for (auto [id, flag] : {std::pair{7317u, kFMDispShowGrid}, std::pair{7300u, kFMDispSnap}}) {
    const bool was = (f->displayFlags & flag) != 0;
    EXPECT_EQ(0, command(id));
    EXPECT_NE(was, (f->displayFlags & flag) != 0) << id;
    FMupdateMenus(d, nullptr);
    EXPECT_EQ(was ? 0u : std::uint32_t(kFMMenuChecked), GetMenuFlag(id) & kFMMenuChecked) << id;
    EXPECT_EQ(0, command(id));
    EXPECT_EQ(was, (f->displayFlags & flag) != 0) << id << " again";
  }
}

// Save As: the name the user gives is where the design goes, and the window's title names it;
// cancelled, nothing is written.
std::string gSaveAsAnswer;
int answerSaveAs(HWND, FSINFO* record) {
  if (gSaveAsAnswer.empty()) return 0;
  std::snprintf(record->fileName, sizeof record->fileName, "%s", gSaveAsAnswer.c_str());
  return 1;
}

TEST_F(DesignChanges, SaveAsWritesTheDesignUnderTheNameGivenAndTitlesTheWindowWithIt) {
  ASSERT_NE(nullptr, placeBox(120, 90));
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  const std::string base = std::string(folder) + "SAVEDAS" + std::to_string(GetCurrentProcessId());
  for (const char* extension : {".fsl", ".fdl"}) scratch.push_back(base + extension);
  FSsetSelectSeam(answerSaveAs);
  gSaveAsAnswer.clear();
  EXPECT_EQ(0, command(DESKCMD_FILE_SAVE_AS));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((base + ".fsl").c_str())) << "cancelled";
  gSaveAsAnswer = base;
  EXPECT_EQ(0, command(DESKCMD_FILE_SAVE_AS));
  FSsetSelectSeam(nullptr);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((base + ".fsl").c_str())) << "saved there";
  char title[256] = {};
  GetWindowTextA(window, title, sizeof title);
  EXPECT_NE(nullptr, std::strstr(title, ("SAVEDAS" + std::to_string(GetCurrentProcessId())).c_str())) << title;
  EXPECT_EQ(nullptr, std::strstr(title, " *")) << "no changes left to save: " << title;
}

// The design window's menu, built while it is active: handed to the desktop to stand in for its
// own, with the design's Edit, View, Format and Properties menus; a desktop that only runs
// documents gets it without Save, Save As and Run Form; an inactive window gets none.
TEST_F(DesignChanges, TheDesignWindowHandsTheDesktopItsOwnMenu) {
  struct Seen {
    int calls = 0;
    HWND owner = nullptr;
    std::vector<std::string> bar;
    std::vector<UINT> file, view;
  } seen;
  desk->answerMessage = [&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
    if (message != WM_CHANGEMENU || wParam != 3) return false;
    struct Change {
      HWND owner;
      HMENU menu;
    };
    const auto* change = reinterpret_cast<const Change*>(lParam);
    ++seen.calls;
    seen.owner = change->owner;
    seen.bar.clear(), seen.file.clear(), seen.view.clear();
    HMENU menu = change->menu;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[64] = {};
      GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
      seen.bar.push_back(text);
    }
    for (auto [at, into] : {std::pair{0, &seen.file}, std::pair{2, &seen.view}})
      if (HMENU sub = GetSubMenu(menu, at))
        for (int i = 0; i < GetMenuItemCount(sub); ++i)
          if (const UINT id = GetMenuItemID(sub, i); id != 0 && id != UINT(-1)) into->push_back(id);
    DestroyMenu(menu);
    *answer = 0;
    return true;
  };
  auto has = [](const std::vector<UINT>& ids, UINT id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  ASSERT_NE(nullptr, DSGNbuildMenu(d, window));
  EXPECT_EQ(1, seen.calls);
  EXPECT_EQ(window, seen.owner) << "its commands are the window's";
  EXPECT_EQ((std::vector<std::string>{"&File", "&Edit", "&View", "F&ormat", "&Properties", "&Tools", "&Window", "&Help"}),
            seen.bar);
  EXPECT_TRUE(has(seen.file, DESKCMD_FILE_SAVE) && has(seen.file, DESKCMD_FILE_SAVE_AS));
  EXPECT_TRUE(has(seen.view, 7520)) << "Run Form";
  desk->setDesignAllowed(0);
  ASSERT_NE(nullptr, DSGNbuildMenu(d, window));
  EXPECT_FALSE(has(seen.file, DESKCMD_FILE_SAVE) || has(seen.file, DESKCMD_FILE_SAVE_AS)) << "run only";
  EXPECT_FALSE(has(seen.view, 7520));
  EXPECT_TRUE(has(seen.file, DESKCMD_FILE_EXIT));
  desk->setDesignAllowed(1);
  // Another design window active: this one builds nothing.
  HWND other = frame.OpenDesign(desk->window());
  ASSERT_NE(nullptr, other);
  pump();
  const int before = seen.calls;
  EXPECT_EQ(nullptr, DSGNbuildMenu(d, window));
  EXPECT_EQ(before, seen.calls);
  desk->answerMessage = nullptr;
}

// Copy and Cut put the selected box on the clipboard and Paste follows it; each paste places a
// new box on the page, selected alone; a cut box comes back from the clipboard.
TEST_F(DesignChanges, CopyAndCutEnablePasteAndPastePlacesTheObjects) {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  UIObject* box = placeBox(120, 90);
  ASSERT_NE(nullptr, box);
  UIObject* page = FormPageNth(d, 1);
  auto pasteEnabled = [&] {
    FMupdateMenus(d, nullptr);
    return (GetMenuFlag(DESKCMD_EDIT_PASTE) & kFMMenuDisabled) == 0;
  };
  auto selectedOnes = [&] {
    std::vector<UIObject*> out;
    for (UIObject* o : children(page))
      if (static_cast<FormObj*>(o)->selectState & 0x1) out.push_back(o);
    return out;
  };
  FOBselectAll(d, 0, 0);
  FOBSelect(box, 1);
  EXPECT_FALSE(pasteEnabled()) << "nothing copied yet";
  EXPECT_EQ(0, command(DESKCMD_EDIT_COPY));
  EXPECT_TRUE(pasteEnabled()) << "after Copy";
  EXPECT_EQ(0, command(DESKCMD_EDIT_PASTE));
  std::vector<UIObject*> all = children(page);
  ASSERT_EQ(2u, all.size());
  UIObject* copy = all.back();
  EXPECT_NE(box, copy);
  EXPECT_STREQ("Box", copy->cls->className);
  EXPECT_EQ(box->width, copy->width);
  EXPECT_EQ(box->height, copy->height);
  EXPECT_EQ((std::vector<UIObject*>{copy}), selectedOnes()) << "the pasted box alone is selected";
  char source[256] = {}, pasted[256] = {};
  UIOgetName(box, source);
  UIOgetName(copy, pasted);
  EXPECT_STRCASENE(source, pasted) << "the copy has a name of its own";
  EXPECT_TRUE(FMrecord(d)->state & kFMStModified);
  // Control+V pastes once more.
  SetFocus(d->window);
  vrplat::uidriver::PressKey('V', vrplat::uidriver::kControl);
  pump();
  EXPECT_EQ(3u, children(page).size());

  // Cut takes the first box away and Paste brings a box like it back.
  FOBselectAll(d, 0, 0);
  FOBSelect(box, 1);
  const std::int32_t width = box->width;
  EXPECT_EQ(0, command(DESKCMD_EDIT_CUT));
  all = children(page);
  EXPECT_EQ(all.end(), std::find(all.begin(), all.end(), box)) << "cut";
  EXPECT_TRUE(pasteEnabled()) << "after Cut";
  EXPECT_EQ(0, command(DESKCMD_EDIT_PASTE));
  ASSERT_EQ(3u, children(page).size());
  EXPECT_EQ(width, children(page).back()->width);
}

// Control+V puts the copy where the page was last pressed with the left button: a right press
// since (whose menu is closed unused) does not move that place.
TEST_F(DesignChanges, APasteLandsWhereTheLeftButtonLastPressed) {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  UIObject* box = placeBox(40, 40);
  ASSERT_NE(nullptr, box);
  UIObject* page = FormPageNth(d, 1);
  FOBselectAll(d, 0, 0);
  FOBSelect(box, 1);
  ASSERT_EQ(0, command(DESKCMD_EDIT_COPY));
  const POINT left{200, 150}, right{320, 60};
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left.x, left.y));
  SendMessageA(d->window, WM_LBUTTONUP, 0, MAKELPARAM(left.x, left.y));
  pump();
  // The right button's menu is closed unused.
  vrplat::uidriver::AddPopupMenuRule(vrplat::uidriver::CancelMenu());
  SendMessageA(d->window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(right.x, right.y));
  SendMessageA(d->window, WM_RBUTTONUP, 0, MAKELPARAM(right.x, right.y));
  pump();
  vrplat::uidriver::ClearPopupMenuRules();
  SetFocus(d->window);
  vrplat::uidriver::PressKey('V', vrplat::uidriver::kControl);
  pump();
  std::vector<UIObject*> all = children(page);
  ASSERT_EQ(2u, all.size());
  const LongRect pasted = boundsOf(all.back());
  const LongPoint at = twipsAt(left);
  EXPECT_EQ(at.x, pasted.left) << "not at the right press's " << twipsAt(right).x;
  EXPECT_EQ(at.y, pasted.top) << "not at the right press's " << twipsAt(right).y;
}

// A paste is one step after those before it: undo takes the pasted box out, the step before it
// (a move) is still there to take back, and redo puts both back, the pasted box the same object.
TEST_F(DesignChanges, APasteIsAStepAndKeepsTheStepsBeforeIt) {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  UIObject* box = placeBox(120, 90);
  ASSERT_NE(nullptr, box);
  UIObject* page = FormPageNth(d, 1);
  const LongRect placed = boundsOf(box);
  const POINT centre = pixelOf(LongPoint{(placed.left + placed.right) / 2, (placed.top + placed.bottom) / 2});
  drag(centre, POINT{centre.x + 60, centre.y + 30});
  const LongRect moved = boundsOf(box);
  ASSERT_FALSE(same(placed, moved));
  FOBselectAll(d, 0, 0);
  FOBSelect(box, 1);
  ASSERT_EQ(0, command(DESKCMD_EDIT_COPY));
  SetFocus(d->window);
  vrplat::uidriver::PressKey('V', vrplat::uidriver::kControl);
  pump();
  std::vector<UIObject*> all = children(page);
  ASSERT_EQ(2u, all.size());
  UIObject* copy = all.back();
  const std::uint32_t handle = UIOhandle(copy);
  auto flagsAfterUpdate = [&](std::uint32_t id) {
    FMupdateMenus(d, nullptr);
    return GetMenuFlag(id) & kFMMenuDisabled;
  };
  EXPECT_EQ(0u, flagsAfterUpdate(DESKCMD_EDIT_UNDO)) << "the paste can be undone";
  EXPECT_EQ(kFMMenuDisabled, flagsAfterUpdate(DESKCMD_EDIT_REDO));

  vrplat::uidriver::PressKey('Z', vrplat::uidriver::kControl);
  pump();
  EXPECT_EQ((std::vector<UIObject*>{box}), children(page)) << "Ctrl+Z takes the pasted box out";
  EXPECT_TRUE(same(moved, boundsOf(box))) << "the move stays";
  EXPECT_EQ(0u, flagsAfterUpdate(DESKCMD_EDIT_UNDO)) << "the move is still there to undo";
  EXPECT_EQ(0u, flagsAfterUpdate(DESKCMD_EDIT_REDO));
  EXPECT_EQ(0, command(DESKCMD_EDIT_UNDO));
  EXPECT_TRUE(same(placed, boundsOf(box))) << "the move undone after the paste";

  EXPECT_EQ(0, command(DESKCMD_EDIT_REDO));
  EXPECT_TRUE(same(moved, boundsOf(box)));
  EXPECT_EQ(1u, children(page).size());
  EXPECT_EQ(0, command(DESKCMD_EDIT_REDO));
  EXPECT_EQ((std::vector<UIObject*>{box, copy}), children(page)) << "the paste done again";
  EXPECT_EQ(copy, UIOfromHandle(handle)) << "the same object";
  // Undone once more, the pasted box is held by the step; the document's end destroys it (the
  // leak check sees it).
  EXPECT_EQ(0, command(DESKCMD_EDIT_UNDO));
  EXPECT_EQ(1u, children(page).size());
}

// Show Grid dots the page on the grid's crossings (90 twips, an inch in sixteenths), and Snap to
// Grid puts a dragged box's edges on those same lines.
TEST_F(DesignChanges, TheGridIsDrawnWhereSnappingPutsTheEdges) {
  UIObject* box = placeBox(300, 250);
  ASSERT_NE(nullptr, box);
  FormMgr* f = FMrecord(d);
  f->gridUnits = 1, f->gridMajor = 1, f->gridSubdivisions = 16, f->gridX = f->gridY = 1440;
  f->gridOrigin[0] = f->gridOrigin[1] = 0;
  f->displayFlags &= ~(kFMDispShowGrid | kFMDispSnap);
  const COLORREF dot = GetSysColor(COLOR_BTNSHADOW);
  UIObject* page = FormPageNth(d, 1);
  const LongRect p = boundsOf(page);
  auto dotsSeen = [&](int* between) { return gridDotsSeen(d, p, between); };
  int between = 0;
  EXPECT_EQ(0, dotsSeen(&between)) << "no grid shown";
  EXPECT_EQ(0, command(7317));
  EXPECT_EQ(6, dotsSeen(&between)) << "a dot on each crossing";
  EXPECT_EQ(0, between) << "and none between them";
  // At 25 % the sixteenths would lie closer than a few pixels: the inches alone are dotted.
  ASSERT_EQ(0, command(7301));
  RedrawWindow(d->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  pump();
  {
    HDC dc = GetDC(d->window);
    const std::int32_t x0 = (p.left + d->scrollX) / 1440 * 1440 + 1440, y0 = (p.top + d->scrollY) / 1440 * 1440 + 1440;
    const POINT inch = pixelOf(LongPoint{x0, y0}), sixteenth = pixelOf(LongPoint{x0 + 720, y0 + 720});
    EXPECT_EQ(dot, GetPixel(dc, inch.x, inch.y)) << "an inch crossing";
    EXPECT_NE(dot, GetPixel(dc, sixteenth.x, sixteenth.y)) << "a sixteenth's crossing between inches";
    ReleaseDC(d->window, dc);
  }
  ASSERT_EQ(0, command(7303));

  // Snapping: a drag by an odd amount leaves the box's left and top on grid lines.
  EXPECT_EQ(0, command(7300));
  FOBselectAll(d, 0, 0);
  FOBSelect(box, 1);
  const LongRect before = boundsOf(box);
  const POINT centre = pixelOf(LongPoint{(before.left + before.right) / 2, (before.top + before.bottom) / 2});
  drag(centre, POINT{centre.x + 37, centre.y + 23});
  const LongRect after = boundsOf(box);
  EXPECT_FALSE(same(before, after)) << "moved";
  EXPECT_EQ(0, (after.left + d->scrollX) % 90) << after.left;
  EXPECT_EQ(0, (after.top + d->scrollY) % 90) << after.top;
  EXPECT_EQ(0, command(7317));
  EXPECT_EQ(0, dotsSeen(&between)) << "hidden again";
}

// In a report's design Show Grid dots its bands on the same crossings, where snapping puts the
// edges of the objects placed in them.
TEST_F(DesignChanges, AReportsBandsShowTheGridWhereSnappingPutsTheEdges) {
  HWND reportWindow = frame.OpenDesign(desk->window(), nullptr, 2);
  ASSERT_NE(nullptr, reportWindow);
  UIManager* r = DSGNgetFormMgr(reportWindow);
  ASSERT_NE(nullptr, r);
  pump();
  FormMgr* f = FMrecord(r);
  ASSERT_TRUE(f->documentFlags & kFMDocReport);
  f->gridUnits = 1, f->gridMajor = 1, f->gridSubdivisions = 16, f->gridX = f->gridY = 1440;
  f->gridOrigin[0] = f->gridOrigin[1] = 0;
  f->displayFlags &= ~(kFMDispShowGrid | kFMDispSnap);
  // The tallest band, its crossings away from its edges.
  UIObject* band = nullptr;
  auto walk = [&](auto&& self, UIObject* o) -> void {
    for (; o; o = o->next) {
      if (layoutrt::FMasBand(o) && (!band || o->height > band->height)) band = o;
      if (o->objectFlags & kUIOContainer) self(self, static_cast<UIContainer*>(o)->first);
    }
  };
  walk(walk, static_cast<UIContainer*>(static_cast<UIObject*>(r))->first);
  ASSERT_NE(nullptr, band);
  const LongRect b = boundsOf(band);
  ASSERT_GT(b.bottom - b.top, 540) << "room for three rows of crossings";
  auto pixel = [&](LongPoint twips) {
    LongPoint local{twips.x - r->scrollX, twips.y - r->scrollY}, out{};
    UIop<UIMpointsOp>(r, kSlotPos2Pix)(r, &out, &local, 1);
    return POINT{out.x, out.y};
  };
  auto dotsSeen = [&](int* between) { return gridDotsSeen(r, b, between); };
  int between = 0;
  EXPECT_EQ(0, dotsSeen(&between)) << "no grid shown";
  EXPECT_EQ(0, FMformCommand(r, 7317, 0));
  ASSERT_TRUE(f->displayFlags & kFMDispShowGrid);
  EXPECT_EQ(6, dotsSeen(&between)) << "a dot on each crossing";
  EXPECT_EQ(0, between) << "and none between them";
  // A box placed over the band and dragged by an odd amount with Snap to Grid on: its left and
  // top edges stand on the dotted lines.
  EXPECT_EQ(0, FMformCommand(r, 7300, 0));
  FMselectTool(r, 1);
  const POINT at = pixel(LongPoint{b.left + 200 + r->scrollX, b.top + 100 + r->scrollY});
  SendMessageA(r->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageA(r->window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  pump();
  UIObject* box = nullptr;
  auto find = [&](auto&& self, UIObject* o) -> void {
    for (; o && !box; o = o->next) {
      if (o->cls && o->cls->key == kFMTypeBox) box = o;
      if (o->objectFlags & kUIOContainer) self(self, static_cast<UIContainer*>(o)->first);
    }
  };
  find(find, static_cast<UIContainer*>(static_cast<UIObject*>(r))->first);
  ASSERT_NE(nullptr, box) << "placed";
  const LongRect placed = boundsOf(box);
  const POINT centre = pixel(LongPoint{(placed.left + placed.right) / 2 + r->scrollX, (placed.top + placed.bottom) / 2 + r->scrollY});
  SendMessageA(r->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
  SendMessageA(r->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(centre.x + 19, centre.y + 2));
  SendMessageA(r->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(centre.x + 37, centre.y + 3));
  SendMessageA(r->window, WM_LBUTTONUP, 0, MAKELPARAM(centre.x + 37, centre.y + 3));
  pump();
  const LongRect moved = boundsOf(box);
  EXPECT_FALSE(same(placed, moved)) << "moved";
  EXPECT_EQ(0, (moved.left + r->scrollX) % 90) << moved.left;
  EXPECT_EQ(0, (moved.top + r->scrollY) % 90) << moved.top;
  EXPECT_EQ(0, FMformCommand(r, 7317, 0));
  EXPECT_EQ(0, dotsSeen(&between)) << "hidden again";
}

// A footer's label strip lies at its bottom, right above the next band: its name is marked as
// closing the band above it (a filled arrow before it, pointing up), which a header's strip, at
// its top, is not.
TEST_F(DesignChanges, AFootersStripPointsUpIntoTheBandItNames) {
  HWND reportWindow = frame.OpenDesign(desk->window(), nullptr, 2);
  ASSERT_NE(nullptr, reportWindow);
  UIManager* r = DSGNgetFormMgr(reportWindow);
  ASSERT_NE(nullptr, r);
  pump();
  if (!(FMrecord(r)->documentFlags & kFMDocBandLabels)) layoutrt::ToggleBandLables(r);
  ASSERT_TRUE(FMrecord(r)->documentFlags & kFMDocBandLabels);
  layoutrt::ReportBand *pageHeader = nullptr, *pageFooter = nullptr;
  for (UIObject* o = static_cast<UIContainer*>(static_cast<UIObject*>(r))->first; o; o = o->next)
    if (layoutrt::ReportBand* b = layoutrt::FMasBand(o); b && b->bandKind == layoutrt::kBandPage)
      ((b->bandFlags & layoutrt::kBandHeader) ? pageHeader : pageFooter) = b;
  ASSERT_TRUE(pageHeader && pageFooter);
  RedrawWindow(r->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  pump();
  auto pixel = [&](LongPoint twips) {
    LongPoint local{twips.x - r->scrollX, twips.y - r->scrollY}, out{};
    UIop<UIMpointsOp>(r, kSlotPos2Pix)(r, &out, &local, 1);
    return POINT{out.x, out.y};
  };
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  // The longest run of ink on a row of the strip's first 24 pixels, over the strip's rows.
  auto inkRun = [&](std::int32_t top, std::int32_t bottom, std::int32_t left) {
    const POINT a = pixel(LongPoint{left + r->scrollX, top + r->scrollY});
    const POINT b = pixel(LongPoint{left + r->scrollX, bottom + r->scrollY});
    HDC dc = GetDC(r->window);
    int longest = 0;
    for (int y = a.y; y < b.y; ++y) {
      int run = 0;
      for (int x = a.x; x < a.x + 24; ++x) {
        run = GetPixel(dc, x, y) == ink ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
    ReleaseDC(r->window, dc);
    return longest;
  };
  const LongRect h = boundsOf(pageHeader), f = boundsOf(pageFooter);
  EXPECT_GE(inkRun(f.bottom - 210, f.bottom, f.left), 6) << "the arrow's base in the footer's strip";
  EXPECT_LT(inkRun(h.top, h.top + 210, h.left), 6) << "none in the header's strip";
}

// With Snap to Grid a box placed by dragging the Box tool from one odd point to another has all
// four edges on the grid: where the drag started and where it ended.
TEST_F(DesignChanges, SnapToGridPutsBothCornersOfAPlacedBoxOnTheGrid) {
  FormMgr* f = FMrecord(d);
  f->gridUnits = 1, f->gridMajor = 1, f->gridSubdivisions = 16, f->gridX = f->gridY = 1440;
  f->gridOrigin[0] = f->gridOrigin[1] = 0;
  f->displayFlags &= ~(kFMDispShowGrid | kFMDispSnap);
  ASSERT_EQ(0, command(7300));
  ASSERT_TRUE(f->displayFlags & kFMDispSnap);
  UIObject* page = FormPageNth(d, 1);
  ASSERT_TRUE(CallToolBarCmd(bar, kFormToolsBar, 1));
  pump();
  drag(POINT{133, 107}, POINT{251, 188});
  const std::vector<UIObject*> all = children(page);
  ASSERT_EQ(1u, all.size());
  const LongRect r = boundsOf(all.front());
  for (const auto& [edge, what] : {std::pair{r.left + d->scrollX, "left"}, std::pair{r.top + d->scrollY, "top"},
                                   std::pair{r.right + d->scrollX, "right"}, std::pair{r.bottom + d->scrollY, "bottom"}})
    EXPECT_EQ(0, edge % 90) << what << " " << edge;
  // Near the corners dragged: no more than half a grid step from each.
  const LongPoint from = twipsAt(POINT{133, 107}), to = twipsAt(POINT{251, 188});
  EXPECT_LE(std::abs(r.left - from.x), 45);
  EXPECT_LE(std::abs(r.top - from.y), 45);
  EXPECT_LE(std::abs(r.right - to.x), 45);
  EXPECT_LE(std::abs(r.bottom - to.y), 45);
}

// A report's band labels stay named after an undo: a box placed in the tallest band and moved,
// both taken back, and every label strip still carries its band's name, drawn.
TEST_F(DesignChanges, BandLabelsStayNamedAfterAnUndo) {
  HWND reportWindow = frame.OpenDesign(desk->window(), nullptr, 2);
  ASSERT_NE(nullptr, reportWindow);
  UIManager* r = DSGNgetFormMgr(reportWindow);
  ASSERT_NE(nullptr, r);
  pump();
  if (!(FMrecord(r)->documentFlags & kFMDocBandLabels)) layoutrt::ToggleBandLables(r);
  ASSERT_TRUE(FMrecord(r)->documentFlags & kFMDocBandLabels);
  std::vector<layoutrt::ReportBand*> bands;
  for (UIObject* o = static_cast<UIContainer*>(static_cast<UIObject*>(r))->first; o; o = o->next)
    if (layoutrt::ReportBand* b = layoutrt::FMasBand(o)) bands.push_back(b);
  ASSERT_FALSE(bands.empty());
  auto strips = [&] {
    std::vector<std::string> out;
    for (layoutrt::ReportBand* b : bands) {
      char text[160] = {};
      layoutrt::BandStripText(b, text, sizeof text);
      out.emplace_back(text);
    }
    return out;
  };
  const std::vector<std::string> before = strips();
  for (const std::string& t : before) EXPECT_FALSE(t.empty());
  auto pixel = [&](LongPoint twips) {
    LongPoint local{twips.x - r->scrollX, twips.y - r->scrollY}, out{};
    UIop<UIMpointsOp>(r, kSlotPos2Pix)(r, &out, &local, 1);
    return POINT{out.x, out.y};
  };
  // Ink in the first 60 pixels of each band's top strip, drawn afresh.
  auto inkedStrips = [&] {
    RedrawWindow(r->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    pump();
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    HDC dc = GetDC(r->window);
    int inked = 0;
    for (layoutrt::ReportBand* b : bands) {
      std::int32_t top = 0, bottom = 0;
      layoutrt::BandLabelStrips(b, &top, &bottom);
      if (!top) continue;
      const LongRect g = boundsOf(b);
      const POINT a = pixel(LongPoint{g.left + r->scrollX, g.top + r->scrollY});
      const POINT z = pixel(LongPoint{g.left + r->scrollX, g.top + top + r->scrollY});
      bool any = false;
      for (int y = a.y; y < z.y && !any; ++y)
        for (int x = a.x; x < a.x + 60 && !any; ++x) any = GetPixel(dc, x, y) == ink;
      inked += any;
    }
    ReleaseDC(r->window, dc);
    return inked;
  };
  const int inkedBefore = inkedStrips();
  ASSERT_GT(inkedBefore, 0);
  layoutrt::ReportBand* tallest = nullptr;
  for (layoutrt::ReportBand* b : bands)
    if (!tallest || b->height > tallest->height) tallest = b;
  const LongRect t = boundsOf(tallest);
  FMselectTool(r, 1);
  const POINT at = pixel(LongPoint{t.left + 1500 + r->scrollX, (t.top + t.bottom) / 2 + r->scrollY});
  SendMessageA(r->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageA(r->window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  pump();
  const POINT from{at.x + 5, at.y + 5};
  SendMessageA(r->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  SendMessageA(r->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + 20, from.y + 4));
  SendMessageA(r->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + 40, from.y + 8));
  SendMessageA(r->window, WM_LBUTTONUP, 0, MAKELPARAM(from.x + 40, from.y + 8));
  pump();
  SetFocus(r->window);
  for (int i = 0; i < 2; ++i) {
    vrplat::uidriver::PressKey('Z', vrplat::uidriver::kControl);
    pump();
    EXPECT_EQ(before, strips()) << "undo " << i + 1;
    EXPECT_EQ(inkedBefore, inkedStrips()) << "undo " << i + 1;
  }
}

// Showing the band labels moves what the headers hold down below their strips, a change no step
// records: the steps before it no longer apply and go, so that an undo cannot put a moved box
// back over a strip, where it would hide the band's name.
TEST_F(DesignChanges, ShowingTheBandLabelsForgetsTheStepsBeforeIt) {
  HWND reportWindow = frame.OpenDesign(desk->window(), nullptr, 2);
  ASSERT_NE(nullptr, reportWindow);
  UIManager* r = DSGNgetFormMgr(reportWindow);
  ASSERT_NE(nullptr, r);
  pump();
  if (FMrecord(r)->documentFlags & kFMDocBandLabels) layoutrt::ToggleBandLables(r);
  layoutrt::ReportBand* record = layoutrt::FMrecordBand(r);
  ASSERT_NE(nullptr, record);
  auto pixel = [&](LongPoint twips) {
    LongPoint local{twips.x - r->scrollX, twips.y - r->scrollY}, out{};
    UIop<UIMpointsOp>(r, kSlotPos2Pix)(r, &out, &local, 1);
    return POINT{out.x, out.y};
  };
  const LongRect band = boundsOf(record);
  FMselectTool(r, 1);
  const POINT at = pixel(LongPoint{band.left + 1500 + r->scrollX, band.top + 60 + r->scrollY});
  SendMessageA(r->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageA(r->window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  pump();
  UIObject* box = record->first;
  ASSERT_NE(nullptr, box);
  const POINT from{at.x + 5, at.y + 5};
  SendMessageA(r->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  SendMessageA(r->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + 20, from.y));
  SendMessageA(r->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + 40, from.y));
  SendMessageA(r->window, WM_LBUTTONUP, 0, MAKELPARAM(from.x + 40, from.y));
  pump();
  ASSERT_EQ(1, FMundoAvailable(r, 0)) << "the move can be undone";
  EXPECT_EQ(0, FMformCommand(r, 7313, 0));
  ASSERT_TRUE(FMrecord(r)->documentFlags & kFMDocBandLabels);
  std::int32_t strip = 0, bottom = 0;
  layoutrt::BandLabelStrips(record, &strip, &bottom);
  ASSERT_GT(strip, 0);
  const std::int32_t below = box->top;
  EXPECT_GE(below, strip) << "the box went down below the strip";
  EXPECT_EQ(0, FMundoAvailable(r, 0)) << "nothing left to undo";
  SetFocus(r->window);
  vrplat::uidriver::PressKey('Z', vrplat::uidriver::kControl);
  pump();
  EXPECT_EQ(below, box->top) << "the box stays below the strip";
}

}  // namespace designchanges_test
