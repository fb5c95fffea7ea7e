// The predefined system bitmaps (OBM_*): caption buttons, scroll arrows, the combo box
// arrow, menu marks, check boxes and size grips. They are drawn when asked for, in the
// system colours of that moment, with the frame-control drawing the controls use, at
// the sizes of the classic look; each load is a new bitmap the caller owns.
#include "userinternal.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace {

struct Picture {
  WORD id;
  int width;
  int height;
  UINT type;   // DFC_*; 0 for the check-box sheet
  UINT state;  // DFCS_*
};

// Caption buttons have the size they take in a caption (SM_CXSIZE - 2 by SM_CYSIZE - 4),
// scroll arrows and size grips a scroll bar's, menu marks SM_CXMENUCHECK's.
constexpr int kCaptionW = 16, kCaptionH = 14, kArrow = 16, kMark = 13;

const Picture kPictures[] = {
    {OBM_CLOSE, kCaptionW, kCaptionH, DFC_CAPTION, DFCS_CAPTIONCLOSE},
    {OBM_OLD_CLOSE, kCaptionW, kCaptionH, DFC_CAPTION, DFCS_CAPTIONCLOSE},
    {OBM_REDUCE, kCaptionW, kCaptionH, DFC_CAPTION, DFCS_CAPTIONMIN},
    {OBM_OLD_REDUCE, kCaptionW, kCaptionH, DFC_CAPTION, DFCS_CAPTIONMIN},
    {OBM_REDUCED, kCaptionW, kCaptionH, DFC_CAPTION, DFCS_CAPTIONMIN | DFCS_PUSHED},
    {OBM_ZOOM, kCaptionW, kCaptionH, DFC_CAPTION, DFCS_CAPTIONMAX},
    {OBM_OLD_ZOOM, kCaptionW, kCaptionH, DFC_CAPTION, DFCS_CAPTIONMAX},
    {OBM_ZOOMD, kCaptionW, kCaptionH, DFC_CAPTION, DFCS_CAPTIONMAX | DFCS_PUSHED},
    {OBM_RESTORE, kCaptionW, kCaptionH, DFC_CAPTION, DFCS_CAPTIONRESTORE},
    {OBM_OLD_RESTORE, kCaptionW, kCaptionH, DFC_CAPTION, DFCS_CAPTIONRESTORE},
    {OBM_RESTORED, kCaptionW, kCaptionH, DFC_CAPTION, DFCS_CAPTIONRESTORE | DFCS_PUSHED},
    {OBM_UPARROW, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLUP},
    {OBM_OLD_UPARROW, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLUP},
    {OBM_UPARROWD, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLUP | DFCS_PUSHED},
    {OBM_UPARROWI, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE},
    {OBM_DNARROW, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLDOWN},
    {OBM_OLD_DNARROW, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLDOWN},
    {OBM_DNARROWD, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED},
    {OBM_DNARROWI, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE},
    {OBM_LFARROW, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLLEFT},
    {OBM_OLD_LFARROW, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLLEFT},
    {OBM_LFARROWD, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLLEFT | DFCS_PUSHED},
    {OBM_LFARROWI, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLLEFT | DFCS_INACTIVE},
    {OBM_RGARROW, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLRIGHT},
    {OBM_OLD_RGARROW, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLRIGHT},
    {OBM_RGARROWD, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLRIGHT | DFCS_PUSHED},
    {OBM_RGARROWI, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLRIGHT | DFCS_INACTIVE},
    {OBM_COMBO, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLCOMBOBOX},
    {OBM_SIZE, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLSIZEGRIP},
    {OBM_BTSIZE, kArrow, kArrow, DFC_SCROLL, DFCS_SCROLLSIZEGRIP},
    {OBM_MNARROW, kMark, kMark, DFC_MENU, DFCS_MENUARROW},
    {OBM_CHECK, kMark, kMark, DFC_MENU, DFCS_MENUCHECK},
    // Four columns (plain, checked, pushed, pushed and checked) of check boxes, radio
    // buttons and three-state boxes.
    {OBM_CHECKBOXES, 4 * kMark, 3 * kMark, 0, 0},
};

void DrawCheckBoxSheet(HDC dc) {
  const UINT rows[3] = {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO, DFCS_BUTTON3STATE};
  const UINT columns[4] = {0, DFCS_CHECKED, DFCS_PUSHED, DFCS_PUSHED | DFCS_CHECKED};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) {
      RECT cell{column * kMark, row * kMark, (column + 1) * kMark, (row + 1) * kMark};
      DrawFrameControl(dc, &cell, DFC_BUTTON, rows[row] | columns[column]);
    }
  }
}

}  // namespace

namespace vruser {

HBITMAP LoadSystemBitmap(WORD id) {
  const Picture* picture = nullptr;
  for (const Picture& p : kPictures) {
    if (p.id == id) picture = &p;
  }
  if (picture == nullptr) return nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, picture->width, picture->height);
  HDC memory = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (bitmap == nullptr || memory == nullptr) {
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT all{0, 0, picture->width, picture->height};
  FillRect(memory, &all, GetSysColorBrush(COLOR_BTNFACE));
  if (picture->type == 0) {
    DrawCheckBoxSheet(memory);
  } else {
    DrawFrameControl(memory, &all, picture->type, picture->state);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  return bitmap;
}

}  // namespace vruser
