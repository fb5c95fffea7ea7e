// The text formatting toolbar's changes and button states, and the custom colours kept in the
// desktop settings.
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "coresvc/deskbar.h"
#include "coresvc/fonts.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "designframe.h"
#include "docfixture.h"
#include "layoutrt/designwin.h"
#include "layoutrt/field.h"
#include "layoutrt/selection.h"
#include "layoutrt/textfmt.h"
#include "lrttest.h"
#include "uidriver/uidriver.h"
#include "layoutrt/propmenu.h"
#include "maker/mfcsvc.h"
#include "objsvc/propids.h"
#include "propint.h"
#include "deskproto/messages.h"

namespace textfmt_test {
namespace ui = vrplat::uidriver;

// Adds nothing to its base: the tests use the desk and app inherited from EngineTest. Button flags
// and custom colours are reached by id or index alone, with no handle, so the tests put them back
// to a known state when they change them.
class TextToolbar : public lrttest::EngineTest {};

// Runs TextToolbarEntry over a table without opening a window. The objects are zeroed and carry
// just a class key, which is enough to pick the alignment property: key 7 gives property 84, keys
// 30 and 31 give 81.
TEST_F(TextToolbar, EachControlAppliesItsPropertyWithTheFontsCompoundPartAndTheObjectsAlignmentKey) {
  UIClassInfo text{}, heading{}, data{};
  text.key = 7;
  heading.key = 30;
  data.key = 31;
  UIObject onText{}, onHeading{}, onData{};
  onText.cls = &text;
  onHeading.cls = &heading;
  onData.cls = &data;
  const char face[] = "Arial";
  // One row is a press or an entry in a box (source, state, text) and the menu entry it must
  // produce. When made is 0 the remaining columns are not compared.
  struct Case {
    UIObject* object;
    // The font's compound part goes into the upper 16 bits of the property. A key with nothing
    // there supplies it from its low half, so 3 gives 0x30000 + 42 for the face; 0x00050003
    // already has an upper half, which is kept, giving 0x00050000 + 42.
    std::uint32_t fontKey;
    int source;
    DWORD state;
    const char* text;
    int made;
    std::uint32_t property, flags;
    // What value means depends on the control: the face box passes the caller's own text pointer,
    // so the text must outlive the entry; the size box passes the parsed number; a style button
    // passes its bit plus 0x100 to set or 0x200 to clear; alignment and spacing buttons pass their
    // offset from 110 and 115, so 117 gives 2.
    std::uintptr_t value;
  };
  const Case cases[] = {
      {&onText, 3, kFaceBox, 0, face, 1, 0x30000 + 42, 0x1001, reinterpret_cast<std::uintptr_t>(face)},
      {&onText, 0x00050003, kFaceBox, 0, face, 1, 0x00050000 + 42, 0x1001, reinterpret_cast<std::uintptr_t>(face)},
      {&onText, 3, kSizeBox, 0, "14", 1, 0x30000 + 43, 1, 14},
      {&onText, 0x00050003, kSizeBox, 0, "9", 1, 0x00050000 + 43, 1, 9},
      {&onText, 3, 102, 0x8, nullptr, 1, 0x30000 + 128, 1, 0x100 + 2},  // bold on
      {&onText, 3, 103, 0x0, nullptr, 1, 0x30000 + 128, 1, 0x200 + 4},  // italic off
      {&onText, 3, 104, 0x8, nullptr, 1, 0x30000 + 128, 1, 0x100 + 16},
      {&onText, 3, 105, 0x8, nullptr, 1, 0x30000 + 128, 1, 0x100 + 8},
      {&onText, 3, 111, 0x8, nullptr, 1, 84, 1, 1},
      {&onHeading, 3, 112, 0x8, nullptr, 1, 81, 1, 2},
      {&onData, 3, 113, 0x8, nullptr, 1, 81, 1, 3},
      {&onText, 3, 117, 0x8, nullptr, 1, 89, 1, 2},
      {nullptr, 3, 115, 0x8, nullptr, 1, 89, 1, 0},  // line spacing needs no object
      {nullptr, 3, kFaceBox, 0, face, 0, 0, 0, 0},
      {nullptr, 3, kSizeBox, 0, "12", 0, 0, 0, 0},
      {nullptr, 3, 102, 0x8, nullptr, 0, 0, 0, 0},
      {nullptr, 3, 110, 0x8, nullptr, 0, 0, 0, 0},
      {&onText, 3, 114, 0x8, nullptr, 0, 0, 0, 0},  // not a button of the toolbar
  };
  for (const Case& c : cases) {
    // Context and entry are zeroed anew for every row, so a field left unset by the call cannot
    // pass on a value from the row before.
    FontToolbarContext context{};
    context.object = c.object;
    context.fontKey = c.fontKey;
    FMmenuInfo entry{};
    EXPECT_EQ(c.made, TextToolbarEntry(&context, c.source, c.state, c.text, &entry)) << c.source;
    // With no entry made there is nothing defined to compare, so only the return value counts for
    // these rows.
    if (!c.made) continue;
    EXPECT_EQ(c.property, entry.property) << c.source;
    EXPECT_EQ(c.flags, entry.flags) << c.source;
    EXPECT_EQ(c.value, entry.value) << c.source;
  }
}

// Several stored alignment values share one button, and -1 means that no button matches. The
// result is an offset from button 110: value 9 gives 1, which is button 111.
TEST_F(TextToolbar, AlignmentAndLineSpacingValuesCheckTheirButtons) {
  const std::pair<int, int> alignments[] = {{0, 0},  {7, 0},  {10, 0}, {13, 0}, {1, 1},  {9, 1},  {12, 1},
                                            {15, 1}, {2, 2},  {8, 2},  {11, 2}, {14, 2}, {3, 3},  {5, -1},
                                            {4, -1}, {6, -1}, {16, -1}, {-1, -1}};
  for (auto [value, button] : alignments) EXPECT_EQ(button, TextToolbarAlignmentButton(value)) << value;
  for (int v = 0; v <= 4; ++v) EXPECT_EQ(v, TextToolbarSpacingButton(v));
  EXPECT_EQ(-1, TextToolbarSpacingButton(5));
  EXPECT_EQ(-1, TextToolbarSpacingButton(-1));
}

TEST_F(TextToolbar, AStyleButtonPressedWithNoObjectSpringsBack) {
  DeskBar* bar = designframe::MakeDeskBar(desk->window(), desk->mdiClient());
  ASSERT_NE(nullptr, bar);
  ASSERT_TRUE(AddToolbar(bar, kTextToolbar, "Text Formatting", TBF_IGNORESTATE, 0, nullptr));
  // The context is filled by hand and its object stays null, which is the case under test.
  FontToolbarContext context{};
  context.app = app;
  context.fontKey = 3;
  StoreToolBarButtonFlag(102, 0x8);  // pressed: checked
  // Makes sure the press was recorded; otherwise the check for a cleared bit after the call would
  // hold without the call having done anything.
  ASSERT_EQ(0x8u, QueryToolBarButtonFlag(102) & 0x8);
  EXPECT_EQ(0, TextToolbarApply(&context, nullptr, 102, 0x8, nullptr));
  EXPECT_EQ(0u, QueryToolBarButtonFlag(102) & 0x8);
  // An alignment without an object does nothing: the button stays as pressed.
  StoreToolBarButtonFlag(111, 0x8);
  EXPECT_EQ(0, TextToolbarApply(&context, nullptr, 111, 0x8, nullptr));
  EXPECT_EQ(0x8u, QueryToolBarButtonFlag(111) & 0x8);
  // The flag is stored by button id, so the checked state left by the case above is cleared by
  // hand.
  StoreToolBarButtonFlag(111, 0);
  DestroyDeskBar(bar);
}

// The face list's items: the name after 20 pixels, highlighted when selected, with the image of
// the font's type at the left edge (an outline font the first, a device font the second, any
// other none); nothing for no item or a disabled list, and only the focus rectangle for a focus.
TEST_F(TextToolbar, TheFaceListDrawsEachFaceWithTheImageOfItsType) {
  // Magenta is the transparent colour of the 20 pixel wide images. The list belongs to this test,
  // which destroys it at the end.
  HIMAGELIST images = static_cast<HIMAGELIST>(APimageList_LoadImage(
      coresvc::ResourceLibrary(), MAKEINTRESOURCEA(24730), 20, 0, RGB(255, 0, 255), IMAGE_BITMAP, 0));
  ASSERT_NE(nullptr, images) << "the font-type images";
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen's DC because a new memory DC holds a monochrome bitmap, and
  // one compatible with it could not show the colours compared below.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 16);
  ReleaseDC(nullptr, screen);
  HGDIOBJ was = SelectObject(dc, bitmap);
  const COLORREF paper = RGB(10, 200, 30);
  // Repaints the cell in the paper colour before each draw, so a pixel that still has that colour
  // afterwards was not touched by FONdrawList.
  auto drawn = [&](const FontFaceName* face, UINT action, UINT state, int id = 0) {
    HBRUSH fill = CreateSolidBrush(paper);
    RECT all{0, 0, 200, 16};
    FillRect(dc, &all, fill);
    DeleteObject(fill);
    // Gives the DC a known background colour, which the later check for restored colours compares
    // against.
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.itemID = UINT(id);
    item.itemAction = action;
    item.itemState = state;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 200, 16};
    // The owner-drawn item carries a pointer to its face record, so the record has to live through
    // the draw.
    item.itemData = reinterpret_cast<ULONG_PTR>(face);
    FONdrawList(images, &item);
  };
  // Whether anything but the cell's background shows in the image's room.
  auto imageShown = [&](COLORREF background) {
    // Leaves out the top two and bottom two rows and looks just at the first 20 columns, so the
    // name's text does not count as an image.
    for (int y = 2; y < 14; ++y)
      for (int x = 0; x < 20; ++x)
        if (GetPixel(dc, x, y) != background) return true;
    return false;
  };
  // The raster face has neither the outline nor the device bit; the unnamed one has a type but no
  // name and stands for an item that cannot be drawn.
  const FontFaceName outline{"Arial", TRUETYPE_FONTTYPE}, device{"Courier", DEVICE_FONTTYPE}, raster{"System", 0},
      unnamed{nullptr, TRUETYPE_FONTTYPE};
  const COLORREF window = GetSysColor(COLOR_WINDOW), highlight = GetSysColor(COLOR_HIGHLIGHT);
  drawn(&outline, ODA_DRAWENTIRE, 0);
  // The cell's right and bottom edges are exclusive, so (199, 15) is its last pixel, far from both
  // image and name.
  EXPECT_EQ(window, GetPixel(dc, 199, 15)) << "the whole cell is painted";
  EXPECT_TRUE(imageShown(window));
  // Counts pixels in the exact text colour. The bound is low because smoothed glyph edges take
  // other shades and do not count.
  int inked = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 20; x < 120; ++x) inked += GetPixel(dc, x, y) == GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_GT(inked, 10) << "the name is written after the image's room";
  drawn(&device, ODA_DRAWENTIRE, 0);
  EXPECT_TRUE(imageShown(window));
  drawn(&raster, ODA_DRAWENTIRE, 0);
  EXPECT_FALSE(imageShown(window)) << "no image for another font type";
  drawn(&raster, ODA_SELECT, ODS_SELECTED);
  EXPECT_EQ(highlight, GetPixel(dc, 199, 15));
  EXPECT_EQ(GetBkColor(dc), window) << "the colours are restored";
  // Three ways to draw nothing: a disabled list, item -1 (an empty combo box asks for it) and a
  // face without a name. The corner keeps the paper colour in each.
  for (const auto& [face, state, id] : {std::tuple{&outline, UINT(ODS_DISABLED), 0}, std::tuple{&outline, 0u, -1},
                                        std::tuple{&unnamed, 0u, 0}}) {
    drawn(face, ODA_DRAWENTIRE, state, id);
    EXPECT_EQ(paper, GetPixel(dc, 199, 15)) << "nothing drawn";
  }
  drawn(&outline, ODA_FOCUS, ODS_FOCUS);
  // The point lies in the middle of the cell, away from the border where the focus rectangle runs.
  EXPECT_EQ(paper, GetPixel(dc, 100, 8)) << "a focus draws only its rectangle";
  // The bitmap has to leave the DC before it is deleted, since GDI does not delete a bitmap that
  // is still selected.
  SelectObject(dc, was);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ImageList_Destroy(images);
}

TEST_F(TextToolbar, CustomColoursAreReadAsHexAndWhiteIsWrittenAsNullOnlyWhereTheKeyExists) {
  // Starts from white, because the colours are held outside the test and could carry over from
  // another one.
  for (int i = 0; i < 8; ++i) PRsetCustomColor(i, 0xFFFFFF);
  // No section: nothing changes.
  DLGloadCustomColor(desk->window());
  EXPECT_EQ(0xFFFFFFu, PRcustomColor(1));
  // Setting names count from 1 and colour indexes from 0, so CustomColor2 is read back as
  // PRcustomColor(1).
  desk->setSetting("Properties", "CustomColor2", "00ff00ff");
  desk->setSetting("Properties", "CustomColor3", "not hex");
  desk->setSetting("Properties", "CustomColor8", "80000005");
  DLGloadCustomColor(desk->window());
  EXPECT_EQ(0xFF00FFu, PRcustomColor(1));
  EXPECT_EQ(0xFFFFFFu, PRcustomColor(2));  // unreadable: unchanged
  // The top bit survives reading; the value is not cut down to 24 bits.
  EXPECT_EQ(0x80000005u, PRcustomColor(7));
  // The custom colours begin at row 17 of the table, so index 1 is row 18.
  EXPECT_EQ(0xFF00FFu, PRchoiceTable("PRcolorValue")[1 + 17].value) << "the colour table holds the colours the settings keep";

  // A plain static window serves as the dialog: the save is given the parent and the list's
  // control id, 3111.
  HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 90, 90, dialog, reinterpret_cast<HMENU>(3111),
                              nullptr, nullptr);
  ASSERT_NE(nullptr, list);
  // The list needs 24 items because the custom colours are taken from items 16 to 23, after the
  // sixteen before them.
  for (int i = 0; i < 24; ++i) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("c"));
  // The fourth colour tests the mask: 0x7F000005 & 0x80FFFFFF is 0x00000005, while 0x80000005
  // passes through whole.
  const std::uint32_t colours[8] = {0xFFFFFF, 0xFFFFFF, 0x123456, 0x7F000005, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x80000005};
  for (int i = 0; i < 8; ++i) SendMessageA(list, LB_SETITEMDATA, 16 + i, LPARAM(colours[i]));
  desk->setSetting("Properties", "CustomColor1", "00abcdef");  // set back to white: cleared
  desk->setSetting("Properties", "CustomColor2", "00ff00ff");
  // Setting the key and then removing it makes sure it is absent, whatever the earlier part of the
  // test left there.
  desk->removeSetting("Properties", "CustomColor2");           // white with no key: nothing
  DLGsaveCustomColor(dialog, 3111);
  EXPECT_FALSE(desk->hasSetting("Properties", "CustomColor1"));
  EXPECT_FALSE(desk->hasSetting("Properties", "CustomColor2"));
  EXPECT_EQ("00123456", desk->setting("Properties", "CustomColor3"));
  EXPECT_EQ("00000005", desk->setting("Properties", "CustomColor4"));  // masked with 0x80FFFFFF
  EXPECT_EQ("80000005", desk->setting("Properties", "CustomColor8"));
  // Saving also updates the colours in memory, so they need no reload: item 18 becomes index 2.
  EXPECT_EQ(0x123456u, PRcustomColor(2));
  EXPECT_EQ(0xFFFFFFu, PRcustomColor(0));
  DestroyWindow(dialog);
  // Puts white back for whichever test runs next.
  for (int i = 0; i < 8; ++i) PRsetCustomColor(i, 0xFFFFFF);
}

// The toolbar over a field of a form in a design window.
class TextToolbarOnAForm : public docfile_test::DocFileBase {
 protected:
  // The base goes first because it provides the desk that the bar and the frame are built on.
  void SetUp() override {
    DocFileBase::SetUp();
    bar = designframe::MakeDeskBar(desk->window(), desk->mdiClient());
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(AddToolbar(bar, kTextToolbar, "Text Formatting", TBF_IGNORESTATE, 0, nullptr));
    ASSERT_TRUE(frame.Open(desk->window()));
  }
  // Takes things down from the inside out: the palette lets go of its object while the object
  // still exists, then the frame closes, then the bar goes. Messages left over are pumped before
  // the base tears down the desk.
  void TearDown() override {
    if (FontToolbarContext* c = TextToolbarContext()) TRO_FONT(desk->window(), nullptr, nullptr, 0, nullptr, 4);
    desk->setActiveChild(nullptr);
    frame.Close();
    DestroyDeskBar(bar);
    designframe::pump();
    DocFileBase::TearDown();
  }
  // A new form in a design window: its document.
  UIManager* openForm() {
    HWND window = frame.OpenDesign(desk->window());
    // Null when the window could not be opened, so callers assert on the result before using it.
    return window ? DSGNgetFormMgr(window) : nullptr;
  }
  DeskBar* bar = nullptr;
  designframe::DesignFrame frame;
};

// Follows one field both ways: button presses and box choices change its properties, and a refresh
// brings buttons and lists back in line with it.
TEST_F(TextToolbarOnAForm, TheToolbarMakesAFieldBoldAndCentredAndShowsItsButtonsSo) {
  HWND window = frame.OpenDesign(desk->window());
  ASSERT_NE(nullptr, window);
  UIManager* d = DSGNgetFormMgr(window);
  ASSERT_NE(nullptr, d);
  UIObject* text = add(FormPageNth(d, 1), "Field", "Word");
  ASSERT_NE(nullptr, text);
  text->left = 720, text->top = 720, text->width = 2880, text->height = 400;
  FOBselectAll(d, 0, 0);
  FOBSelect(text, 1);
  desk->setActiveChild(window);

  // The last argument selects the operation: here 0 returns the toolbar's context, 1 binds an
  // object, 3 refreshes buttons and lists from the bound object, and 4 unbinds.
  auto* c = reinterpret_cast<FontToolbarContext*>(TRO_FONT(desk->window(), nullptr, nullptr, 3, text, 0));
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(1, TRO_FONT(desk->window(), nullptr, nullptr, 0, text, 1));
  ASSERT_EQ(text, c->object);
  c->fontKey = kPRidFont;
  c->app = app;

  // Starts with the low bits set, so the check for "not bold" fails if the get succeeds without
  // writing anything.
  std::uint32_t style = 0xFFFF;
  // 0x30080 is 0x30000 + 128, the style property that the bold, italic and other style buttons
  // write.
  ASSERT_EQ(0, UIop<UIOpropertyOp>(text, kSlotGetProperty)(text, 0x30080, &style));
  EXPECT_EQ(0u, style & 2);
  EXPECT_EQ(1, TextToolbarApply(c, nullptr, 102, 0x8, nullptr));  // Bold pressed down
  ASSERT_EQ(0, UIop<UIOpropertyOp>(text, kSlotGetProperty)(text, 0x30080, &style));
  EXPECT_EQ(2u, style & 2);
  EXPECT_EQ(1, TextToolbarApply(c, nullptr, 111, 0x8, nullptr));  // Centre
  // Compares through the button mapping rather than the raw number, since several alignment values
  // stand for the same button.
  EXPECT_EQ(1, TextToolbarAlignmentButton(static_cast<FormField*>(text)->alignment));

  // The buttons show what the object now is.
  StoreToolBarButtonFlag(102, 0);
  // Both buttons are cleared first, so finding them checked afterwards proves that the refresh did
  // it.
  StoreToolBarButtonFlag(111, 0);
  EXPECT_EQ(1, TRO_FONT(desk->window(), nullptr, nullptr, 0, nullptr, 3));
  EXPECT_EQ(0x8u, QueryToolBarButtonFlag(102) & 0x8);
  EXPECT_EQ(0u, QueryToolBarButtonFlag(103) & 0x8);
  EXPECT_EQ(0x8u, QueryToolBarButtonFlag(111) & 0x8);
  StoreToolBarButtonFlag(102, 0);
  StoreToolBarButtonFlag(111, 0);

  // The face and size lists show the field's font, and tell the desktop to copy them.
  ChangeFontComboNeedUpdate(0);
  // With both marks at 0, a 1 after the refresh can come only from the refresh itself.
  ChangeSizeComboNeedUpdate(0);
  EXPECT_EQ(1, TRO_FONT(desk->window(), nullptr, nullptr, 0, nullptr, 3));
  EXPECT_EQ(1, FontComboNeedUpdate());
  EXPECT_EQ(1, SizeComboNeedUpdate());
  char face[256] = {}, shown[256] = {};
  // 0x3002A is the face (0x30000 + 42) and 0x3002B, read below, the size (0x30000 + 43).
  ASSERT_EQ(0, UIop<UIOpropertyOp>(text, kSlotGetProperty)(text, 0x3002A, face));
  const int faceAt = OldFontComboBox_GetCurSel(OFC_FONTS);
  ASSERT_GE(faceAt, 0) << face;
  OldFontComboBox_GetLBText(OFC_FONTS, faceAt, shown);
  EXPECT_STREQ(face, shown);
  EXPECT_GT(OldFontComboBox_GetCount(OFC_SIZES), 0);
  std::uint32_t size = 0;
  ASSERT_EQ(0, UIop<UIOpropertyOp>(text, kSlotGetProperty)(text, 0x3002B, &size));
  const int sizeAt = OldFontComboBox_GetCurSel(OFC_SIZES);
  ASSERT_GE(sizeAt, 0) << size;
  OldFontComboBox_GetLBText(OFC_SIZES, sizeAt, shown);
  // The number shown in the list is the low 16 bits of the size property, so the upper half is
  // masked off before comparing.
  EXPECT_EQ(std::to_string(size & 0xFFFF), shown);
  // Another face and size chosen in the boxes are the field's.
  std::string other;
  // Takes the first listed face that differs from the current one, ignoring case, so the test
  // depends on no particular installed font.
  for (int i = 0, n = OldFontComboBox_GetCount(OFC_FONTS); i < n && other.empty(); ++i) {
    char name[256] = {};
    OldFontComboBox_GetLBText(OFC_FONTS, i, name);
    if (lstrcmpiA(name, face) != 0) other = name;
  }
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(1, TextToolbarApply(c, nullptr, kFaceBox, 0, other.c_str()));
  ASSERT_EQ(0, UIop<UIOpropertyOp>(text, kSlotGetProperty)(text, 0x3002A, face));
  EXPECT_STREQ(other.c_str(), face);
  EXPECT_EQ(1, TextToolbarApply(c, nullptr, kSizeBox, 0, "14"));
  ASSERT_EQ(0, UIop<UIOpropertyOp>(text, kSlotGetProperty)(text, 0x3002B, &size));
  EXPECT_EQ(14u, size & 0xFFFF);
  // A disabled face box only has its list emptied.
  StoreToolBarButtonFlag(kFaceBox, 0x2);
  // Flag 0x2 marks the box as disabled; the refresh still succeeds and leaves the list empty.
  EXPECT_EQ(1, TRO_FONT(desk->window(), nullptr, nullptr, 0, nullptr, 3));
  EXPECT_EQ(0, OldFontComboBox_GetCount(OFC_FONTS));
  StoreToolBarButtonFlag(kFaceBox, 0);
  StoreToolBarButtonFlag(102, 0);
  StoreToolBarButtonFlag(111, 0);

  // Through the toolbar's dialog procedure: a pressed button, and disabling and enabling.
  EXPECT_EQ(1, ExpFontDlgProc(nullptr, WM_TOOLBUTTON, 104, 0x8));
  ASSERT_EQ(0, UIop<UIOpropertyOp>(text, kSlotGetProperty)(text, 0x30080, &style));
  EXPECT_EQ(16u, style & 16);
  // The message's last parameter is the new state: 0 disables the boxes and buttons, 1 enables
  // them again.
  ExpFontDlgProc(nullptr, WM_SHOWTEAROFF, 0, 0);
  EXPECT_EQ(0x2u, QueryToolBarButtonFlag(kFaceBox) & 0x2);
  EXPECT_EQ(0x2u, QueryToolBarButtonFlag(110) & 0x2);
  ExpFontDlgProc(nullptr, WM_SHOWTEAROFF, 0, 1);
  EXPECT_EQ(0u, QueryToolBarButtonFlag(kFaceBox) & 0x2);
  EXPECT_EQ(0u, QueryToolBarButtonFlag(110) & 0x2);
  // Clears the flags that the calls above may have left checked, so the unbound case starts clean.
  for (DWORD b : {102u, 103u, 104u, 105u, 110u, 111u, 112u, 113u}) StoreToolBarButtonFlag(b, 0);

  // Unbound, a style button springs back and the object keeps its style.
  EXPECT_EQ(1, TRO_FONT(desk->window(), nullptr, nullptr, 0, nullptr, 4));
  StoreToolBarButtonFlag(103, 0x8);
  // The context outlives the unbinding; only its object is gone, so the press makes no change and
  // returns 0.
  EXPECT_EQ(0, TextToolbarApply(c, nullptr, 103, 0x8, nullptr));
  EXPECT_EQ(0u, QueryToolBarButtonFlag(103) & 0x8);
  ASSERT_EQ(0, UIop<UIOpropertyOp>(text, kSlotGetProperty)(text, 0x30080, &style));
  EXPECT_EQ(0u, style & 4);
}

// The face chosen in the toolbar's face box.
std::string faceShown() {
  char shown[256] = {};
  const int at = OldFontComboBox_GetCurSel(OFC_FONTS);
  if (at >= 0) OldFontComboBox_GetLBText(OFC_FONTS, at, shown);
  return shown;
}
// Reads the face property of the object itself, for comparison with what the palette shows.
std::string faceOf(UIObject* o) {
  char face[256] = {};
  UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, 0x3002A, face);
  return face;
}

// The tear-off palette, once shown, follows the selection: a selected object is bound through
// its font's handle and shown; deselecting another object leaves it; deselecting it unbinds and
// disables the toolbar. "More Typefaces..." of a typeface menu opens the object's sheet on its
// Font page: the face chosen there reaches the selected objects and the palette shows it;
// Cancel changes nothing.
TEST_F(TextToolbarOnAForm, ThePaletteFollowsTheSelectionAndMoreTypefacesChoosesOnTheFontPage) {
  UIManager* d = openForm();
  ASSERT_NE(nullptr, d);
  HWND window = FMrecord(d)->frame;
  UIObject* first = add(FormPageNth(d, 1), "Field", "First");
  UIObject* second = add(FormPageNth(d, 1), "Field", "Second");
  ASSERT_TRUE(first && second);
  second->top = 1440;
  desk->setActiveChild(window);
  FOBselectAll(d, 0, 0);
  // Operation 0 makes sure the context is there, and operation 4 then leaves it unbound, so any
  // later binding comes from the selection.
  auto* c = reinterpret_cast<FontToolbarContext*>(TRO_FONT(desk->window(), nullptr, nullptr, 0, nullptr, 0));
  ASSERT_NE(nullptr, c);
  TRO_FONT(desk->window(), nullptr, nullptr, 0, nullptr, 4);

  FOBSelect(first, 1);
  EXPECT_EQ(first, c->object);
  // 0x30029 is 0x30000 + 41, the handle, one below the face property 0x3002A.
  EXPECT_EQ(0x30029u, c->fontKey) << "bound through the font's handle";
  EXPECT_EQ(0u, QueryToolBarButtonFlag(kFaceBox) & 0x2) << "enabled";
  EXPECT_EQ(faceOf(first), faceShown());
  // Another face for the second field, which is then selected too.
  std::string other, third;
  // Finds two faces that differ from the first field's: the first match fills other, the next
  // fills third. The list has to offer at least three faces, which the assertion after the loop
  // checks.
  for (int i = 0, n = OldFontComboBox_GetCount(OFC_FONTS); i < n && third.empty(); ++i) {
    char name[256] = {};
    OldFontComboBox_GetLBText(OFC_FONTS, i, name);
    if (faceOf(first) == name) continue;
    (other.empty() ? other : third) = name;
  }
  ASSERT_FALSE(third.empty());
  char face[256] = {};
  // The face goes into a writable buffer, as the property operation used for putting is the same
  // type as the one that gets.
  std::strcpy(face, other.c_str());
  ASSERT_EQ(0, UIop<UIOpropertyOp>(second, kSlotPutProperty)(second, 0x3002A, face));
  FOBSelect(second, 1);
  EXPECT_EQ(second, c->object);
  EXPECT_EQ(other, faceShown());
  // The second field was selected last and is the one bound, so deselecting the first must not
  // touch the palette.
  FOBSelect(first, 0);
  EXPECT_EQ(second, c->object) << "another object deselected leaves the palette";
  FOBSelect(second, 0);
  EXPECT_EQ(nullptr, c->object);
  EXPECT_EQ(0x2u, QueryToolBarButtonFlag(kFaceBox) & 0x2) << "disabled";
  FOBSelect(first, 1);
  // Selected last so that it is the bound object again; the checks after the sheet rely on this.
  FOBSelect(second, 1);

  // A typeface menu longer than twenty faces ends in "More Typefaces...".
  std::vector<std::string> names;
  // One face more than the twenty that fit, so the menu has to end in the extra item.
  for (int i = 0; i < 21; ++i) names.push_back("Face" + std::to_string(i));
  std::vector<const char*> faces;
  for (const std::string& n : names) faces.push_back(n.c_str());
  HWND desktop = desk->window();
  const std::string before = faceOf(first);
  // Cancel runs first, while the fields still have their old faces; the run with OK then makes the
  // change that the checks after the loop look for.
  for (int ok : {0, 1}) {
    SCOPED_TRACE(ok);
    // Opens a level of menu entries for this popup. It stays until after FMapplyMenuProperty,
    // which is given the item's id and no entry, and is popped once per pass.
    ASSERT_EQ(0, CTRLpushMenuInfo(desktop));
    FMmenuRequest r{};
    r.property = 0x3002A;
    HMENU popup = CreatePopupMenu();
    ASSERT_EQ(0, FMtypefaceItems(&r, popup, nullptr, faces.data(), int(faces.size())));
    const UINT more = GetMenuItemID(popup, GetMenuItemCount(popup) - 1);
    FMmenuInfo entry{};
    ASSERT_EQ(0, CTRLgetMenuInfo(desktop, more, &entry));
    // The menu was asked for the face, 0x3002A, but its last item refers to the font's handle,
    // since it opens a sheet instead of setting a face.
    EXPECT_EQ(0x30029u, entry.property);
    EXPECT_EQ(0x802u, entry.flags);
    DestroyMenu(popup);
    bool onFontPage = false;
    auto pick = ui::Run([&](HWND sheet) {
      HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      HWND box = page ? GetDlgItem(page, 3131) : nullptr;
      // Control 3131 is the face box, so finding it on the current page shows that the sheet
      // opened on the Font page.
      onFontPage = box != nullptr;
      if (!box) return;
      const LRESULT at = SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(third.c_str()));
      ASSERT_GE(at, 0);
      SendMessageA(box, CB_SETCURSEL, WPARAM(at), 0);
      // CB_SETCURSEL does not notify the parent, so the selection change is sent to the page by
      // hand; without it the page would not learn of the choice.
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(3131, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
    });
    // The rule is set before the property is applied, because the sheet is answered while that
    // call is running.
    ui::AddDialogRule({"", 0}, {pick, ui::PressButton(ok ? IDOK : IDCANCEL)}, true);
    EXPECT_EQ(0, FMapplyMenuProperty(d, second, more));
    CTRLpopMenuInfo(desktop);
    EXPECT_TRUE(onFontPage) << "the sheet opens on the Font page";
    if (!ok) EXPECT_EQ(before, faceOf(first)) << "Cancel changes nothing";
  }
  EXPECT_EQ(third, faceOf(first)) << "the face reaches every selected object";
  EXPECT_EQ(third, faceOf(second));
  // Applying the face to the whole selection does not change which object is bound.
  EXPECT_EQ(second, c->object);
  EXPECT_EQ(third, faceShown()) << "the palette shows the face chosen";
  ui::ClearDialogRules();

  // Another design window that gets the focus shows its own selection; when it goes, the
  // palette lets go of its objects, and the first window's selection is shown again with its
  // focus.
  UIManager* d2 = openForm();
  ASSERT_NE(nullptr, d2);
  HWND otherWindow = FMrecord(d2)->frame;
  UIObject* theirs = add(FormPageNth(d2, 1), "Field", "Theirs");
  FOBselectAll(d2, 0, 0);
  FOBSelect(theirs, 1);
  // Focus goes to the first window and then to the second, so the second really gains it and has
  // to show its own selection.
  SetFocus(d->window);
  SetFocus(d2->window);
  EXPECT_EQ(theirs, c->object);
  frame.CloseWindow(otherWindow);
  // After the close, the palette may be empty or may already show the first window's selection;
  // either is accepted, as long as the object belongs to the first document.
  EXPECT_TRUE(c->object == nullptr || UIOmanager(c->object) == d) << "nothing of the closed design is kept";
  SetFocus(d->window);
  EXPECT_TRUE(c->object == first || c->object == second);
  // A document that goes takes its objects off the palette.
  UIManager* gone = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_NE(nullptr, gone);
  UIObject* shown = add(FormPageNth(gone, 1), "Field", "Shown");
  // Binds the object directly, without selecting it, so that only the document's destruction can
  // take it off the palette again.
  FOBrefreshTearOff(shown, 0, 1);
  EXPECT_EQ(shown, c->object);
  UIOdestroy(gone);
  EXPECT_EQ(nullptr, c->object);
}

}  // namespace textfmt_test
