// Buttons without button windows: push-button faces in the system, flat and classic looks,
// check boxes and radio buttons from the check-glyph bitmaps or at any size, labelled
// buttons, dotted drag outlines, filled rectangles and off-screen drawing records.
#include <algorithm>
#include "coresvc/appstate.h"
#include "coresvc/bitmap.h"
#include "coresvc/bmpcache.h"
#include "coresvc/drawprim.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"

namespace {

// A cellWidth of 0 marks a slot that has not been loaded, so a zeroed CheckGlyph is the valid
// starting state. The slot owns its bitmap until UIfreeCheckGlyphs deletes it.
struct CheckGlyph {
  HBITMAP bitmap;
  int cellWidth, cellHeight;
  DWORD rop;
};
CheckGlyph g_glyphs[4];

// Each sheet is divided evenly into columns by rows, and Glyph derives the cell size from that.
// For example, a sheet 52 pixels wide with 4 columns gives cells 13 pixels wide.
const struct {
  UINT id;  // resource bitmap, or the system bitmap for 0
  int columns, rows;
  DWORD rop;
} kGlyphs[4] = {{24724, 4, 2, SRCCOPY}, {0, 4, 3, SRCAND}, {0, 4, 3, SRCAND}, {31004, 8, 1, SRCAND}};

// Loads the sheet on first use and returns the filled slot afterwards. A failed load leaves
// cellWidth at 0, so the next call tries again; callers must accept null, which is also the answer
// for an index outside 0 to 3.
CheckGlyph* Glyph(int index) {
  if (index < 0 || index > 3) return nullptr;
  CheckGlyph& g = g_glyphs[index];
  if (g.cellWidth == 0) {
    HANDLE loaded = kGlyphs[index].id ? APloadBitmap(GetResourceInst(), MAKEINTRESOURCEA(kGlyphs[index].id))
                                      : APloadBitmap(nullptr, MAKEINTRESOURCEA(OBM_CHECKBOXES));
    BITMAP b{};
    if (!loaded || !GetObjectA(loaded, sizeof(b), &b)) return nullptr;
    g.bitmap = static_cast<HBITMAP>(loaded);
    g.cellWidth = b.bmWidth / kGlyphs[index].columns;
    g.cellHeight = b.bmHeight / kGlyphs[index].rows;
    g.rop = kGlyphs[index].rop;
  }
  return g.bitmap ? &g : nullptr;
}

COLORREF Cached(int index) { return coresvc::SystemColour(index); }

// Takes a size rather than a far corner, and an empty or negative size paints nothing. Callers can
// therefore pass what is left of a rectangle after insets without checking it first.
void Fill(HDC dc, int x, int y, int w, int h, COLORREF c) {
  if (w <= 0 || h <= 0) return;
  HBRUSH b = CreateSolidBrush(c);
  RECT r{x, y, x + w, y + h};
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void FrameOne(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FrameRect(dc, &r, b);
  DeleteObject(b);
}

// The 2-pixel bevel: shadow at the right and bottom, highlight at the left and top.
void Bevel2(HDC dc, const RECT& r) {
  // The strips are cut so that the top right and bottom left corners stay in shadow: the highlight
  // stops 2 pixels short at both ends. In a 20 by 10 rectangle the top highlight is 18 wide and
  // the left one 8 high.
  int w = r.right - r.left, h = r.bottom - r.top;
  Fill(dc, r.left, r.bottom - 2, w, 2, Cached(COLOR_BTNSHADOW));
  Fill(dc, r.right - 2, r.top, 2, h - 2, Cached(COLOR_BTNSHADOW));
  Fill(dc, r.left, r.top, 2, h - 2, Cached(COLOR_BTNHIGHLIGHT));
  Fill(dc, r.left, r.top, w - 2, 2, Cached(COLOR_BTNHIGHLIGHT));
}

// Paints the black pixels of a mask cell in one colour.
void MaskBlit(HDC dc, const CheckGlyph& g, int cell, int x, int y, COLORREF colour) {
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, g.bitmap);
  // With a monochrome source, 0 bits take the text colour and 1 bits the background colour. Under
  // SRCAND this first pass turns the glyph's pixels black and leaves the rest of the destination
  // as it was.
  COLORREF text = SetTextColor(dc, RGB(0, 0, 0)), bk = SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, x, y, g.cellWidth, g.cellHeight, memory, cell * g.cellWidth, 0, g.rop);
  // The second pass ORs the wanted colour into the pixels just blackened, while the black
  // background adds nothing elsewhere. Without the first pass the colour would mix with what was
  // already there.
  SetBkColor(dc, RGB(0, 0, 0));
  SetTextColor(dc, colour);
  BitBlt(dc, x, y, g.cellWidth, g.cellHeight, memory, cell * g.cellWidth, 0, SRCPAINT);
  SetTextColor(dc, text);
  SetBkColor(dc, bk);
  SelectObject(memory, old);
  DeleteDC(memory);
}

// Builds a radio button from six mask cells laid over each other at the same spot, each in its own
// system colour. The state picks a row of the table and the column is the cell number; state 65,
// for instance, takes row 0 and paints cell 1 in the button text colour.
void RadioMasks(HDC dc, const CheckGlyph& g, int x, int y, UINT state) {
  enum { W = COLOR_WINDOW, T = COLOR_BTNTEXT, F = COLOR_BTNFACE, S = COLOR_BTNSHADOW, H = COLOR_BTNHIGHLIGHT };
  static const int rows[][6] = {{W, T, W, T, W, T}, {F, S, F, H, F, F}, {F, S, F, H, F, S}, {T, S, S, H, W, W},
                                {T, S, S, H, W, T}, {T, S, S, H, F, F}, {W, T, W, T, W, W}};
  // Row 6 serves every state value the switch does not list, such as 0. It differs from row 0 only
  // in the last cell, which takes the window colour instead of the text colour.
  int row = 6;
  switch (state) {
    case 1:
    case 65: row = 0; break;
    case 2:
    case 34: row = 1; break;
    case 3:
    case 35: row = 2; break;
    case 32:
    case 96: row = 3; break;
    case 33:
    case 97:
    case 113: row = 4; break;
    case 112: row = 5; break;
    default: break;
  }
  for (int cell = 0; cell < 6; ++cell) MaskBlit(dc, g, cell, x, y, GetSysColor(rows[row][cell]));
}

void GlyphButton(HDC dc, RECT* rect, int kind, int look, UINT state) {
  CheckGlyph* g = Glyph(look);
  if (!g) return;
  bool radio = kind == 1, checked = state & BUTTON_CHECKED, pushed = state & BUTTON_PUSHED;
  // The glyph sits at the left edge and is centred vertically: a cell 13 high in a rectangle 20
  // high starts 3 pixels below the top.
  int x = rect->left, y = rect->top + (rect->bottom - rect->top - g->cellHeight) / 2;
  bool newLook = coresvc::NewShellFlag() != 0;
  if (newLook && (look == 1 || look == 2)) {
    // The system draws the control here, but the box still takes its size from the loaded sheet,
    // which is why a sheet that cannot be loaded draws nothing even in this look.
    RECT box{x, y, x + g->cellWidth, y + g->cellHeight};
    DrawFrameControl(
        dc, &box, DFC_BUTTON,
        (radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) | (checked ? DFCS_CHECKED : 0) | (pushed ? DFCS_PUSHED : 0));
  } else if (newLook && look == 3 && radio) {
    RadioMasks(dc, *g, x, y, state);
  } else if (newLook && look == 3) {
    RECT box{x, y, x + 13, y + 13};
    Fill(dc, x, y, 13, 13, GetSysColor(COLOR_BTNFACE));
    COLORREF inner = GetSysColor(COLOR_WINDOW);
    // The inset is the thickness of the edge drawn below, so that the inner fill does not cover
    // it. With 2 the interior is 9 by 9, with 1 it is 11 by 11.
    int inset = 2;
    if (state & BUTTON_DISABLED) {
      DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
      inner = GetSysColor(COLOR_BTNFACE);
      inset = 1;
    } else if (pushed) {
      DrawEdge(dc, &box, EDGE_SUNKEN, BF_SOFT | BF_RECT);
      inner = GetSysColor(COLOR_BTNFACE);
    } else if (state & BUTTON_3D) {
      DrawEdge(dc, &box, EDGE_SUNKEN, BF_SOFT | BF_RECT);
    } else {
      DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
      inset = 1;
    }
    Fill(dc, x + inset, y + inset, 13 - 2 * inset, 13 - 2 * inset, inner);
    // Cells 0 to 5 belong to RadioMasks and cell 6 is the check mark. It has to come after the
    // inner fill, which would otherwise paint over it.
    if (checked) MaskBlit(dc, *g, 6, x, y, GetSysColor(COLOR_BTNTEXT));
  } else {
    // Pushed counts 2 and checked 1, so a button that is both uses column 3. Check boxes are in
    // row 0 and radio buttons in row 1.
    int column = (pushed ? 2 : 0) + (checked ? 1 : 0), row = radio ? 1 : 0;
    UIblitButtonBitmap(dc, g->bitmap, x, y, g->cellWidth, g->cellHeight, column * g->cellWidth, row * g->cellHeight,
                       g->rop);
  }
}

// Any look other than 0 is drawn with lines and shapes in the pen and brush already selected into
// the DC; look 0 stretches a picture instead. The rectangle supplies only the left edge and the
// vertical centre, the size comes from width and height.
void ScaledButton(HDC dc, RECT* rect, int width, int height, int kind, int look, UINT state) {
  int left = rect->left, top = rect->top + (rect->bottom - rect->top - height) / 2;
  bool checked = state & BUTTON_CHECKED, radio = kind == 1;
  if (look != 0) {
    if (radio) {
      Ellipse(dc, left, top, left + width, top + height);
      if (checked) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        // The dot is inset by a sixth on each side: at a width of 24 the inset is 4 and the dot is
        // 16 wide.
        Ellipse(dc, left + width / 6, top + height / 6, left + width - width / 6, top + height - height / 6);
        SelectObject(dc, old);
      }
    } else {
      Rectangle(dc, left, top, left + width, top + height);
      if (checked) {
        MoveToEx(dc, left, top, nullptr);
        LineTo(dc, left + width, top + height);
        // LineTo leaves out its end point, so both diagonals aim one pixel past the box. This one
        // starts at the last column and its target of left - 1 makes it end in the first.
        MoveToEx(dc, left + width - 1, top, nullptr);
        LineTo(dc, left - 1, top + height);
      }
    }
    return;
  }
  // The four pictures are numbered in pairs, radio before check box and plain before checked. A
  // checked radio button is 24721 and an unchecked check box 24722.
  HBITMAP large = GetBitmap(24720 + (radio ? 0 : 2) + (checked ? 1 : 0));
  BitmapRec* picture = large ? Bitmap_new() : nullptr;
  if (!picture) return;
  if (Bitmap_fromDDB(picture, large, nullptr, nullptr)) {
    int zoom = Bitmap_bestFit(picture, width, height);
    RECT box{left, top, left + width, top + height};
    Bitmap_draw(picture, dc, &box, POINT{0, 0}, zoom, zoom, SRCCOPY);
  }
  // Only the BitmapRec made here is released, whether or not the conversion worked; the bitmap
  // from GetBitmap is left alone.
  Bitmap_free(picture);
}

// Shrinks the caller's rectangle by one pixel on each side when BUTTON_FRAMED is set, so
// afterwards it describes the area inside the frame.
void FlatFace(HDC dc, RECT* rect, UINT state) {
  if (state & BUTTON_FRAMED) {
    FrameOne(dc, *rect, Cached(COLOR_WINDOWFRAME));
    InflateRect(rect, -1, -1);
  }
  // A disabled button takes the thin hand-drawn edge even when BUTTON_3D is set.
  if (!(state & BUTTON_3D) || (state & BUTTON_DISABLED)) {
    Fill(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, Cached(COLOR_BTNFACE));
    HPEN light = CreatePen(PS_SOLID, 1, Cached(COLOR_BTNHIGHLIGHT)),
         dark = CreatePen(PS_SOLID, 1, Cached(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(dc, light);
    MoveToEx(dc, rect->right - 1, rect->top, nullptr);
    LineTo(dc, rect->left, rect->top);
    LineTo(dc, rect->left, rect->bottom);
    SelectObject(dc, dark);
    // The dark pen goes second and runs over both corners it shares with the light lines, so top
    // right and bottom left end up in shadow.
    MoveToEx(dc, rect->right - 1, rect->top, nullptr);
    LineTo(dc, rect->right - 1, rect->bottom - 1);
    LineTo(dc, rect->left - 1, rect->bottom - 1);
    // The pens must be out of the DC before they are deleted, as GDI does not delete a selected
    // pen.
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
  } else {
    DrawFrameControl(dc, rect, DFC_BUTTON, DFCS_BUTTONPUSH | ((state & BUTTON_PUSHED) ? DFCS_PUSHED : 0));
  }
}

}  // namespace

SRVAPI void UIfreeCheckGlyphs(void) {
  for (CheckGlyph& g : g_glyphs) {
    if (g.bitmap) DeleteObject(g.bitmap);
    // Clearing the whole slot also resets cellWidth, which makes Glyph load the sheet again at the
    // next use.
    g = CheckGlyph{};
  }
}

// Treats the bitmap as a single row of equal cells and centres one of them. With a bitmap 64 wide
// and 4 cells, cell 2 is copied from x 32 at a width of 16. It returns 0 when there is nothing to
// draw, otherwise the result of the blit.
SRVAPI int UIdrawBitmapCenter(HDC dc, const RECT* rect, DWORD key, UINT cells, UINT cell) {
  HBITMAP bitmap = GetBitmap(key);
  BITMAP b{};
  if (!bitmap || cells == 0 || !rect || !GetObjectA(bitmap, sizeof(b), &b)) return 0;
  int width = int(unsigned(b.bmWidth) / cells);
  return UIblitButtonBitmap(dc, bitmap, (rect->left + rect->right - width) / 2,
                            (rect->top + rect->bottom - b.bmHeight) / 2, width, b.bmHeight, int(cell) * width, 0,
                            SRCCOPY);
}

// Kind 0 is a push button and kind 1 a radio button; other kinds are drawn as check boxes. Width
// and height count only for scaled check boxes and radio buttons. The rectangle may come back one
// pixel smaller on each side, which is the case in the classic look and for framed flat faces.
SRVAPI int DrawButton(HDC dc, BOOL scaled, RECT* rect, int width, int height, int kind, int look, UINT state) {
  if (!dc || !rect) return 0;
  kind &= 0xFF;
  look &= 0xFF;
  if (kind != 0) {
    if (!scaled)
      GlyphButton(dc, rect, kind, look, state);
    else
      ScaledButton(dc, rect, width, height, kind, look, state);
    return 0;
  }
  bool pushed = state & BUTTON_PUSHED;
  if (coresvc::NewShellFlag()) {
    if (look != 0) {
      FlatFace(dc, rect, state);
    } else {
      // The copy is what goes to DrawFrameControl, so here the caller's rectangle keeps its size.
      RECT r = *rect;
      DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    }
    return 0;
  }
  FrameOne(dc, *rect, Cached(COLOR_WINDOWFRAME));
  InflateRect(rect, -1, -1);
  Fill(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, Cached(COLOR_BTNFACE));
  if (pushed) {
    Fill(dc, rect->left, rect->top, 2, rect->bottom - rect->top, Cached(COLOR_BTNSHADOW));
    // Starts 2 pixels in because the left strip has already covered the corner.
    Fill(dc, rect->left + 2, rect->top, rect->right - rect->left - 2, 2, Cached(COLOR_BTNSHADOW));
  } else {
    Bevel2(dc, *rect);
  }
  return 0;
}

// Works on a normalized copy, so the caller's rectangle may be given with its sides swapped and is
// not changed. The face is always painted; a null label ends the work there.
SRVAPI int UIdrawButton(HDC dc, const RECT* rect, LPCSTR label, UINT flags) {
  if (!dc || !rect) return 0;
  RECT r = *rect;
  UInormalizeRect(&r);
  if (!(flags & UIBUTTON_NOFRAME)) {
    FrameOne(dc, r, Cached(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  Fill(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, Cached(COLOR_BTNFACE));
  RECT area = r;
  if (flags & UIBUTTON_PUSHED) {
    Fill(dc, r.left, r.top, r.right - r.left, 1, Cached(COLOR_BTNSHADOW));
    Fill(dc, r.left, r.top, 1, r.bottom - r.top, Cached(COLOR_BTNSHADOW));
    // Moving the content area's top left corner by one pixel makes the label follow the press. The
    // bitmap branch adds the same offset to its position.
    area.left += 1;
    area.top += 1;
  } else {
    Bevel2(dc, r);
  }
  COLORREF colour = (flags & UIBUTTON_DISABLED) ? Cached(COLOR_GRAYTEXT) : Cached(COLOR_BTNTEXT);
  if (!label) return 0;
  if (flags & UIBUTTON_BITMAP) {
    // With UIBUTTON_BITMAP the label is no string but a packed number: the low word is the
    // resource id and the high word the instance handle. It must not be read as text on this path.
    auto reference = DWORD(reinterpret_cast<ULONG_PTR>(label));
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(ULONG_PTR(HIWORD(reference)));
    HANDLE loaded = APloadBitmap(instance, MAKEINTRESOURCEA(LOWORD(reference)));
    BITMAP b{};
    if (!loaded || !GetObjectA(loaded, sizeof(b), &b)) return 0;
    // These colours show only if the bitmap is monochrome: its 0 bits become the label colour,
    // grey when disabled, and its 1 bits the button face.
    COLORREF bk = SetBkColor(dc, Cached(COLOR_BTNFACE)), text = SetTextColor(dc, colour);
    BOOL done = UIblitButtonBitmap(
        dc, static_cast<HBITMAP>(loaded), r.left + (r.right - r.left - b.bmWidth) / 2 + (area.left - r.left),
        r.top + (r.bottom - r.top - b.bmHeight) / 2 + (area.top - r.top), b.bmWidth, b.bmHeight, 0, 0, SRCCOPY);
    SetBkColor(dc, bk);
    SetTextColor(dc, text);
    DeleteObject(loaded);
    return done ? 0 : 33026;
  }
  if (*label) {
    int mode = SetBkMode(dc, TRANSPARENT);
    COLORREF text = SetTextColor(dc, colour);
    DrawTextA(dc, label, -1, &area, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    SetTextColor(dc, text);
    SetBkMode(dc, mode);
  }
  return 0;
}

namespace {

// PATINVERT combines the brush with the screen by XOR, so drawing the same outline a second time
// removes it. The old brush is selected back so that the caller can delete its own.
void InvertOutline(HDC dc, const RECT& r, HBRUSH brush) {
  HGDIOBJ old = SelectObject(dc, brush);
  UIropFrameRect(dc, &r, PATINVERT);
  SelectObject(dc, old);
}

}  // namespace

SRVAPI int UIxorRect(HDC dc, const RECT* rect) {
  if (!dc || !rect || !hBmpOutline) return 0;
  HBRUSH brush = CreatePatternBrush(hBmpOutline);
  RECT r = *rect;
  UInormalizeRect(&r);
  InvertOutline(dc, r, brush);
  DeleteObject(brush);
  return 0;
}

// Moves a drag outline: the old one is erased by drawing it again, then the new one is drawn. Pass
// null for oldRect at the start of a drag and null for newRect at its end. Unlike UIxorRect it
// uses the rectangles as given, without normalizing them.
SRVAPI int UIredrawRect(HDC dc, const RECT* oldRect, const RECT* newRect) {
  if (!dc || !hBmpOutline) return 0;
  HBRUSH brush = CreatePatternBrush(hBmpOutline);
  if (oldRect) InvertOutline(dc, *oldRect, brush);
  if (newRect) InvertOutline(dc, *newRect, brush);
  DeleteObject(brush);
  return 0;
}

SRVAPI int UIpaintRect(HDC dc, const RECT* rect, DWORD colour) {
  if (!dc || !rect) return 0;
  HBRUSH brush = UIsolidBrush(colour);
  HGDIOBJ old = SelectObject(dc, brush);
  PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, PATCOPY);
  SelectObject(dc, old);
  DeleteObject(brush);
  return 0;
}

SRVAPI int UIcreateBitmapDC(HDC reference, BitmapDC* record, int width, int height) {
  if (!record || !reference || width == 0 || height == 0) return 33026;
  HDC dc = CreateCompatibleDC(reference);
  if (!dc) return 33026;
  // Each side grows to the next multiple of 8, and a side that is already a multiple gains a full
  // 8: 13 becomes 16, and 16 becomes 24. The bitmap is made from the reference DC because a new
  // memory DC holds a monochrome bitmap and would yield another one.
  HBITMAP bitmap = CreateCompatibleBitmap(reference, width + 8 - width % 8, height + 8 - height % 8);
  if (!bitmap) {
    DeleteDC(dc);
    *record = BitmapDC{};
    return 33026;
  }
  record->hdc = dc;
  record->bitmap = bitmap;
  record->oldBitmap = static_cast<HBITMAP>(SelectObject(dc, bitmap));
  // The record keeps the requested size, not the rounded size of the bitmap.
  record->width = width;
  record->height = height;
  return 0;
}

SRVAPI int UIdeleteBitmapDC(BitmapDC* record) {
  if (!record) return 0;
  // The original bitmap goes back first, since a bitmap cannot be deleted while it is selected.
  // The record is cleared at the end, so a second call finds nothing to release.
  if (record->hdc && record->oldBitmap) SelectObject(record->hdc, record->oldBitmap);
  if (record->hdc) DeleteDC(record->hdc);
  if (record->bitmap) DeleteObject(record->bitmap);
  *record = BitmapDC{};
  return 0;
}

// The rectangle applies to both DCs, so the off-screen picture must use the same coordinates as
// the destination. Returns 0 on success and 33026 on failure.
SRVAPI int UIdrawBitmap(HDC destination, HDC source, const RECT* rect) {
  if (!rect) return 33026;
  return BitBlt(destination, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, source,
                rect->left, rect->top, SRCCOPY)
             ? 0
             : 33026;
}
