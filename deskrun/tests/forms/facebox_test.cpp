// The face box of the desktop's "Text Formatting" toolbar draws its entries itself: each face
// with the image of its font type, through the design library's font page, both in its list and
// in its field (whose drawing request reaches the toolbar first).
#include <gtest/gtest.h>

#include <string>

#include "coresvc/fonts.h"
#include "deskrun/deskbars.h"
#include "../include/deskruntest/toolbarframe.h"
#include "docfixture.h"
#include "maker/mfcsvc.h"
#include "uidriver/uidriver.h"

namespace facebox_test {

class FaceBox : public docfile_test::DocFileBase {
 protected:
  struct Frame : WTolvoMDIFrameWnd {
    WTolvoStatusBar status;
  };
  void SetUp() override {
    DocFileBase::SetUp();
    folder = toolbar_frame::MakeLayoutFolder("facebox");
    frame = new Frame;
    toolbar_frame::StartToolbarFrame(frame, folder, "FaceBoxTest", &window);
    if (HasFatalFailure()) return;
    OldFontComboBox_ResetContent(OFC_FONTS);
    OldFontComboBox_AddString(OFC_FONTS, "Arial", reinterpret_cast<DWORD_PTR>(&outline));
    OldFontComboBox_AddString(OFC_FONTS, "Courier", reinterpret_cast<DWORD_PTR>(&device));
    OldFontComboBox_AddString(OFC_FONTS, "System", reinterpret_cast<DWORD_PTR>(&raster));
    OldFontComboBox_SetCurSel(OFC_FONTS, 0);
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, 200, 16);
    ReleaseDC(nullptr, screen);
    was = SelectObject(dc, bitmap);
  }
  void TearDown() override {
    if (dc) {
      SelectObject(dc, was);
      DeleteObject(bitmap);
      DeleteDC(dc);
    }
    OldFontComboBox_ResetContent(OFC_FONTS);
    if (frame) toolbar_frame::EndToolbarFrame(frame, window, folder);
    DocFileBase::TearDown();
  }
  // The toolbar's combo box of the given position among its window items.
  WTolvoToolBarCombo* combo(WTolvoToolBar* bar, int nth) {
    for (int i = 0; bar && i < bar->GetItemCount(); ++i)
      if (auto* c = dynamic_cast<WTolvoToolBarCombo*>(bar->GetItem(i)); c && nth-- == 0) return c;
    return nullptr;
  }
  // Sends the toolbar a drawing request of entry `index` of the box, into the picture; its answer.
  LRESULT draw(WTolvoToolBar* bar, HWND box, int index, COLORREF paper) {
    HBRUSH fill = CreateSolidBrush(paper);
    RECT all{0, 0, 200, 16};
    FillRect(dc, &all, fill);
    DeleteObject(fill);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.itemID = UINT(index);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = ODS_COMBOBOXEDIT;
    item.hwndItem = box;
    item.hDC = dc;
    item.rcItem = all;
    item.itemData = ULONG_PTR(SendMessageA(box, CB_GETITEMDATA, WPARAM(index), 0));
    return SendMessageA(bar->m_hWnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
  // Pixels of the rectangle other than `background`.
  int inked(const RECT& r, COLORREF background) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) != background;
    return n;
  }

  const FontFaceName outline{"Arial", TRUETYPE_FONTTYPE}, device{"Courier", DEVICE_FONTTYPE}, raster{"System", 0};
  std::string folder;
  Frame* frame = nullptr;
  HWND window = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ was = nullptr;
};

TEST_F(FaceBox, EachFaceIsDrawnWithTheImageOfItsFontType) {
  WTolvoToolBar* bar = WTolvoToolBar::FindToolBarById(2, frame);
  ASSERT_NE(nullptr, bar) << "Text Formatting";
  WTolvoToolBarCombo* faces = combo(bar, 0);
  WTolvoToolBarCombo* sizes = combo(bar, 1);
  ASSERT_NE(nullptr, faces);
  ASSERT_NE(nullptr, sizes);
  ASSERT_NE(nullptr, faces->GetItemWindow());
  faces->UpdateItem();
  ASSERT_EQ(3, faces->GetCount()) << "the faces of the font page's list";
  EXPECT_TRUE(GetWindowLongA(faces->GetItemWindow(), GWL_STYLE) & CBS_OWNERDRAWFIXED);
  EXPECT_FALSE(GetWindowLongA(sizes->GetItemWindow(), GWL_STYLE) & CBS_OWNERDRAWFIXED);

  // Drawn through the toolbar: the whole cell painted, the name 20 pixels in, and in the room
  // before it the outline and device images; a face of another type shows none.
  const COLORREF paper = RGB(10, 200, 30), window = GetSysColor(COLOR_WINDOW);
  const RECT image{0, 2, 20, 14}, name{20, 0, 200, 16};
  struct Case {
    int index;
    bool withImage;
  };
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
    EXPECT_NE(0, draw(bar, faces->GetItemWindow(), c.index, paper)) << c.index;
    EXPECT_EQ(window, GetPixel(dc, 199, 15)) << c.index;
    EXPECT_GT(inked(name, window), 10) << c.index << ": its name";
    EXPECT_EQ(c.withImage, inked(image, window) > 0) << c.index;
  }
  // The entries are as high as the box's font.
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = ODT_COMBOBOX;
  measure.itemHeight = 1;
  SendMessageA(faces->GetItemWindow(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
  EXPECT_GT(measure.itemHeight, 8u);

  // The size box draws nothing of its own: the request ends unanswered, once.
  EXPECT_EQ(0, draw(bar, sizes->GetItemWindow(), 0, paper));
  EXPECT_EQ(paper, GetPixel(dc, 199, 15));
}

}  // namespace facebox_test
