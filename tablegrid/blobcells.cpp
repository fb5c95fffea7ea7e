// The renderers of BLOB cells: a memo's text, whether a binary field holds a value, a picture,
// the picture cached with an OLE object; outside complete display (and off the current cell)
// the placeholder of the field's kind, where an OLE cell shows its placeholder only when blank.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/blob.h"
#include "coresvc/resload.h"
#include "layoutrt/data.h"
#include "objsvc/ole2store.h"
#include "objsvc/props.h"
#include "tgviewers.h"

namespace tablegrid {

namespace {

void Fill(CellPaintRecord* c) {
  if (c->brush) FillRect(c->dc, &c->cell, c->brush);
}

// A resource text drawn as a text cell.
void DrawString(CellPaintRecord* c, UINT id) {
  char text[256] = "";
  APloadStringA(nullptr, id, text, sizeof text);
  CellPaintRecord copy = *c;
  copy.text = text;
  TextRenderer(&copy);
}

// A text drawn with word breaks and expanded tabs in the filled cell.
void DrawWrapped(CellPaintRecord* c, const char* text, int length) {
  Fill(c);
  RECT r = c->cell;
  InflateRect(&r, -2, 0);
  UINT format = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
  if (c->textFlags & TV_TEXT_CENTRE)
    format |= DT_CENTER;
  else if (c->textFlags & TV_TEXT_RIGHT)
    format |= DT_RIGHT;
  int oldMode = SetBkMode(c->dc, TRANSPARENT);
  DrawTextA(c->dc, text, length, &r, format);
  SetBkMode(c->dc, oldMode);
}

}  // namespace

void MemoRenderer(CellPaintRecord* c) {
  const BlobCellContext* b = c->blob;
  if (!b) return PlaceholderRenderer(c);
  if (b->placeholder) {
    // Only a memo that keeps text in the record shows its first line.
    if (b->textLength == 0) return PlaceholderRenderer(c);
    std::string memo;
    if (ReadMemoText(b->link, b->fieldNumber, b->record, b->subType, 1, &memo) != 0) return PlaceholderRenderer(c);
    int n = 0;
    while (memo[std::size_t(n)] && memo[std::size_t(n)] != '\r' && memo[std::size_t(n)] != '\n') ++n;
    if (!n) return PlaceholderRenderer(c);
    return DrawWrapped(c, memo.c_str(), n);
  }
  Fill(c);
  RichTextStore* store = nullptr;
  std::uint32_t read = 0;
  if (FPgetMemoBlob(b->link, b->fieldNumber, b->record, b->subType, &store, &read, 1) != 0 || !store) return;
  const PRmemoCalls* calls = PRmemoCallsOf();
  // The read tells whether the memo is blank, as the text library's blank test told it.
  if (calls && !(read & kFDMReadBlank)) {
    // A plain memo takes the grid's font and text colour; a formatted one keeps its own.
    MemoFontAttributes plain{static_cast<HFONT>(GetCurrentObject(c->dc, OBJ_FONT)), 0, GetTextColor(c->dc)};
    RECT r = c->cell;
    InflateRect(&r, -2, 0);
    TVpaintMemo(c->window, &r, c->dc, store, b->subType == 22 ? &plain : nullptr, nullptr);
  }
  if (calls) calls->close(store);
}

void BinaryRenderer(CellPaintRecord* c) {
  const BlobCellContext* b = c->blob;
  if (!b || b->subType != 23 || b->placeholder) return PlaceholderRenderer(c);
  std::vector<BYTE> bytes;
  if (ReadBlobBytes(b->link, b->record, b->fieldNumber, true, bytes) != 0) return Fill(c);
  DrawString(c, bytes.empty() ? 10112 : 10111);  // "<Binary Blank>", "<Binary Value>"
  if (bytes.empty()) c->result |= 1;
}

void GraphicRenderer(CellPaintRecord* c) {
  const BlobCellContext* b = c->blob;
  if (!b || b->placeholder) return PlaceholderRenderer(c);
  Fill(c);
  std::vector<BYTE> bytes;
  if (ReadBlobBytes(b->link, b->record, b->fieldNumber, true, bytes) != 0) return;
  BitmapRec* picture = nullptr;
  if (FBbitmapFromBytes(bytes.data(), bytes.size(), &picture) != 0 || !picture) return;
  if (!Bitmap_blank(picture))
    DrawPictureIn(picture, c->dc, c->cell, b->magnification, c->textFlags & TV_TEXT_PLACE);  // the viewers' flags
  else
    c->result |= 1;
  Bitmap_free(picture);
}

void OleRenderer(CellPaintRecord* c) {
  const BlobCellContext* b = c->blob;
  if (!b) return PlaceholderRenderer(c);
  Fill(c);
  OLE2STORAGE* object = nullptr;
  std::uint32_t flags = 0;
  // Read only: showing the object leaves the field's bytes as they are.
  if (FBreadOle2ObjBlob(std::uint32_t(b->link->cursor), b->record, b->fieldNumber, b->subType, &object, &flags, 1) != 0)
    return PlaceholderRenderer(c);  // bytes that hold no object
  if (!object) {
    c->result |= 1;
    if (b->placeholder) PlaceholderRenderer(c);
    return;
  }
  const bool drawn = DrawOleObjectIn(object, c->dc, c->cell, b->magnification, c->textFlags & TV_TEXT_PLACE);
  KillOLE2(object);
  // An object that cannot be drawn here (no bridge, no picture cached with it) is not shown blank.
  if (!drawn) PlaceholderRenderer(c);
}

}  // namespace tablegrid
