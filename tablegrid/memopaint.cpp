// Memos painted into a rectangle of a device context: a formatted memo with its fonts and
// colours laid out by the rich-text engine at the rectangle's width, a plain memo in the grid's
// font and text colour with word breaks.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "coresvc/fonts.h"
#include "richtext/richtext.h"
#include "tgviewer.h"

namespace tablegrid {

namespace {

COLORREF Resolve(std::uint32_t c) {
  if ((c & 0xB0000000u) == 0x80000000u) return GetSysColor(int(c & 0xFFFFFF)) & 0xFFFFFF;
  return c & 0xFFFFFF;
}

// Twips of the layout to pixels of the context.
struct Scale {
  int dpiX, dpiY;
  int x(std::int32_t twips) const { return int(std::int64_t(twips) * dpiX / 1440); }
  int y(std::int32_t twips) const { return int(std::int64_t(twips) * dpiY / 1440); }
};

// The screen fonts memos are drawn in, each opened once for the memos after it: a font is known
// by its catalog entry and the font the entry describes (an entry that describes another font
// since is opened again). Past kKept fonts the oldest go, between memos (none of them is
// selected into a context then).
class MemoFonts {
 public:
  static constexpr std::size_t kKept = 16;
  MemoFonts() = default;
  MemoFonts(const MemoFonts&) = delete;
  MemoFonts& operator=(const MemoFonts&) = delete;
  ~MemoFonts() {
    for (const Open& f : open_) DeleteObject(f.font);
  }
  HFONT get(FontId id) {
    const LOGFONTA* described = fonGetLogFont(nullptr, id);
    for (const Open& f : open_)
      if (f.id == id && (described ? f.described && std::memcmp(&f.log, described, sizeof f.log) == 0 : !f.described))
        return f.font;
    HFONT font = fonOpenFont(id, 1, 1024);
    if (!font) return nullptr;
    Open made{id, font, described != nullptr, {}};
    if (described) made.log = *described;
    open_.push_back(made);
    return font;
  }
  // The oldest fonts let go past kKept.
  void trim() {
    if (open_.size() <= kKept) return;
    const std::size_t gone = open_.size() - kKept;
    for (std::size_t i = 0; i < gone; ++i) DeleteObject(open_[i].font);
    open_.erase(open_.begin(), open_.begin() + std::ptrdiff_t(gone));
  }

 private:
  struct Open {
    FontId id;
    HFONT font;
    bool described;
    LOGFONTA log;
  };
  std::vector<Open> open_;
};
// Kept for the process's life: its fonts are not deleted at the exit, after the drawing layer
// may have gone.
MemoFonts& memoFonts() {
  static MemoFonts* fonts = new MemoFonts;
  return *fonts;
}

void DrawLine(RichTextStore* s, HDC dc, const LineImage* im, const RECT& area, const Scale& sc, MemoFonts& fonts) {
  FontId font = esFontAt(s, im->start);
  HGDIOBJ old = nullptr;
  auto select = [&](FontId id) {
    HFONT f = fonts.get(id);
    if (!f) return;
    HGDIOBJ prev = SelectObject(dc, f);
    if (!old) old = prev;
  };
  select(font);
  SetTextColor(dc, Resolve(esColourAt(s, im->start)));
  for (int i = 0; i < im->itemCount; ++i) {
    const LineItem& it = im->items[i];
    if (it.kind == 0 && FontId(it.value) != font) select(font = FontId(it.value));
    if (it.kind == 3) SetTextColor(dc, Resolve(std::uint32_t(it.value)));
    std::int32_t from = it.offset + (it.kind == 1 || it.kind == 2 ? 1 : 0);
    std::int32_t to = i + 1 < im->itemCount ? im->items[i + 1].offset : im->textLength;
    while (to > from && (im->text[to - 1] == '\r' || im->text[to - 1] == '\n')) --to;
    if (to <= from) continue;
    const TEXTMETRICA* tm = fonGetTextMetrics(font, 1);
    const int ascent = tm ? tm->tmAscent : sc.y(im->ascent);
    const int x = area.left + sc.x(esImageX(s, im, from));
    const int y = area.top + sc.y(im->top + im->ascent) - ascent;
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &area, im->text + from, UINT(to - from), nullptr);
  }
  if (old) SelectObject(dc, old);
}

}  // namespace

void LayOutMemo(RichTextStore* store, HDC dc, LONG width) {
  const int dpi = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
  const std::int32_t twips = std::int32_t(std::int64_t(std::max<LONG>(width, 1)) * 1440 / dpi);
  store->mode |= ES_MODE_WRAP;
  if (store->wrapWidth != twips) esSetWrapWidth(store, twips);
  esLayoutAll(store);
}

int TVpaintMemo(HWND window, const RECT* cell, HDC dc, RichTextStore* store, const MemoFontAttributes* font,
                HWND desktop) {
  (void)window, (void)desktop;
  if (!cell || !dc || !store) return 33026;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldText = GetTextColor(dc);
  RECT area = *cell;
  if (font) {
    // A plain memo: its text in the grid's font and colour.
    const std::string text = MemoPlainText(store);
    HGDIOBJ oldFont = font->font ? SelectObject(dc, font->font) : nullptr;
    SetTextColor(dc, font->colour);
    DrawTextA(dc, text.data(), int(text.size()), &area, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    if (oldFont) SelectObject(dc, oldFont);
  } else {
    const Scale sc{std::max(1, GetDeviceCaps(dc, LOGPIXELSX)), std::max(1, GetDeviceCaps(dc, LOGPIXELSY))};
    const std::int32_t height = std::int32_t(std::int64_t(std::max<LONG>(area.bottom - area.top, 0)) * 1440 / sc.dpiY);
    LayOutMemo(store, dc, area.right - area.left);
    if (esBeginLineImages(store, 0, height) == 0) {
      MemoFonts& fonts = memoFonts();
      fonts.trim();
      LineImage* im = nullptr;
      while (esNextLineImage(store, &im) == 0 && im) {
        if (im->top < height) DrawLine(store, dc, im, area, sc, fonts);
        esFreeLineImage(im);
        im = nullptr;
      }
      esEndLineImages(store);
    }
  }
  SetTextColor(dc, oldText);
  SetBkMode(dc, oldMode);
  return 0;
}

}  // namespace tablegrid
