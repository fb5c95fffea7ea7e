// The document tab bar: one tab per document window of the desktop's MDI client, drawn in the
// desktop's bar window, with hot tracking, presses that activate a window, the window menu on
// the right button, tooltips with the titles, and a drag-over target that answers for the tabs.
#include <cstring>
#include <new>
#include <vector>
#include "coresvc/appinfo.h"
#include "coresvc/doctab.h"
#include "coresvc/resload.h"
#include "coresvc/strutil.h"
#include "doctabint.h"
#include "win32/errtext.h"
#include "win32/oledrag.h"
#include "deskproto/messages.h"

using namespace coresvc::appbar;

namespace coresvc::appbar {

// Points at the bar from the moment CreateDocTab has constructed it, before its strip and drop
// target exist, until the destructor clears it. The exported functions test theBar instead, which
// is set only once the bar is complete.
DocTabBar* DocTabBar::m_pDocTabs = nullptr;

namespace {

constexpr UINT_PTR kHoverTimer = 8;
constexpr int kSwapButtonMetric = 23;


}  // namespace

// The bar's drop target: while a drag is over a tab other than the selected one, the bar's
// hover timer runs; over the selected tab the drag may move, elsewhere it may not.
class TabDropTarget : public ComObject<IDropTarget> {
 public:
  explicit TabDropTarget(DocTabBar* bar) : ComObject<IDropTarget>(IID_IDropTarget, 1), bar_(bar) {}
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD keys, POINTL point, DWORD* effect) override {
    return DragOver(keys, point, effect);
  }
  // Answers for the tab under the drag and keeps at most one timer going. The timer starts on
  // entering a tab that is not selected, keeps running while the drag stays there, and is stopped
  // and started afresh when the drag moves to another such tab. Moving from tab 1 to tab 2
  // therefore gives tab 2 its own full 500 ms.
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
    // The drag reports screen coordinates, while HitTest works in the bar window's client
    // coordinates.
    POINT p = {point.x, point.y};
    ScreenToClient(bar_->barWindow, &p);
    int tab = bar_->strip->HitTest(p.x, p.y);
    DWORD answer;
    if (tab >= 0 && tab == bar_->strip->selected) {
      StopTimer();
      answer = DROPEFFECT_MOVE;
    } else {
      // hoverTab_ means something only while timerRunning_ is set, so a value left from an earlier
      // hover does no harm.
      if (timerRunning_ && tab != hoverTab_) StopTimer();
      if (tab < 0) {
        answer = DROPEFFECT_NONE;
      } else {
        if (!timerRunning_) {
          SetTimer(bar_->barWindow, kHoverTimer, 500, nullptr);
          timerRunning_ = true;
          hoverTab_ = tab;
        }
        answer = DROPEFFECT_MOVE;
      }
    }
    if (effect) *effect = answer;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    StopTimer();
    return S_OK;
  }
  // The tabs take no data: the effect is set to none so that a drag source does not treat the drop
  // as a completed move.
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    StopTimer();
    if (effect) *effect = DROPEFFECT_NONE;
    return E_NOTIMPL;
  }

 private:
  // Can be called whether or not the timer runs, which lets every way out of a drag call it
  // without a test.
  void StopTimer() {
    if (timerRunning_) KillTimer(bar_->barWindow, kHoverTimer);
    timerRunning_ = false;
  }
  DocTabBar* bar_;
  bool timerRunning_ = false;
  int hoverTab_ = -1;
};

// ---- the strip ----

RECT TabStrip::TabRect(int i) const {
  // Tabs are equally wide and separated by the gap. With x 0, width 100 and gap 1, tab 2 covers
  // 202 up to, but not including, 302.
  int left = x + i * (tabWidth + gap);
  return {left, y, left + tabWidth, y + height};
}

int TabStrip::HitTest(int px, int py) const {
  POINT p = {px, py};
  for (size_t i = 0; i < m_Buttons.size(); ++i) {
    RECT r = TabRect(static_cast<int>(i));
    // Paint stops at the first tab whose right edge reaches the strip's end, and this test must
    // stay the same so that a tab that is not drawn cannot be pressed. In a strip 300 wide from x
    // 0, a tab covering 202 to 302 gives -1.
    if (PtInRect(&r, p)) return r.right < x + width ? static_cast<int>(i) : -1;
  }
  return -1;
}

void TabStrip::Invalidate() const {
  RECT r = {x, y, x + width, y + height};
  if (window) InvalidateRect(window, &r, FALSE);
}

// Gets the window's DC set up for drawing tabs and keeps the old settings in the strip. There is
// one set of saved values, so each successful call needs its ReleaseStripDC before the next one.
// On null nothing was saved and there is nothing to release.
HDC TabStrip::AcquireDC(HFONT barFont) {
  HDC dc = GetDC(window);
  if (!dc) return nullptr;
  savedMode = SetBkMode(dc, TRANSPARENT);
  savedText = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  savedBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  savedFont = static_cast<HFONT>(SelectObject(dc, barFont ? barFont : GetStockObject(DEFAULT_GUI_FONT)));
  SetTextAlign(dc, TA_LEFT);
  MeasureText(dc);
  return dc;
}

void TabStrip::ReleaseStripDC(HDC dc) {
  SetBkMode(dc, savedMode);
  SetTextColor(dc, savedText);
  SetBkColor(dc, savedBack);
  // The old font goes back before the DC is released, so the bar's font does not stay selected in
  // it.
  SelectObject(dc, savedFont);
  ReleaseDC(window, dc);
}

// Works out the text position from the font selected in the DC, so the font must be selected
// first, and again after the strip's height changes.
void TabStrip::MeasureText(HDC dc) {
  int baseX = LOWORD(GetDialogBaseUnits());
  if (baseX < 4) baseX = 4;
  textMargin = baseX * 2 / 4;
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  // This is the top of the text, centred in the strip, since the text is drawn with the default
  // top alignment. With height 20, a font 14 high and y 2, it is 5.
  textBaseline = (height - tm.tmHeight) / 2 + y;
}

// ---- the bar ----

DocTabBar::DocTabBar(HINSTANCE instance, HWND client, HWND bar, HFONT barFont)
    : module(instance), mdiClient(client), barWindow(bar), font(barFont) {
  LONG units = GetDialogBaseUnits();
  // The lower limits of 4 and 8 keep the divisions below from giving a zero margin. Base units of
  // 8 by 16 give tabs from 20 to 158 pixels wide, a horizontal margin of 4 and a vertical one of
  // 2.
  int baseX = LOWORD(units) < 4 ? 4 : LOWORD(units), baseY = HIWORD(units) < 8 ? 8 : HIWORD(units);
  minTabWidth = baseX * 10 / 4;
  maxTabWidth = baseY * 79 / 8;
  hMargin = baseX * 2 / 4;
  vMargin = baseY / 8;
}

// Frees what the bar itself holds but not the tab records, which DestroyDocTab deletes beforehand.
// The IsWindow tests cover windows that are already gone, such as a tooltip destroyed along with
// its owner.
DocTabBar::~DocTabBar() {
  if (tooltip && IsWindow(tooltip)) {
    DeleteTools();
    DestroyWindow(tooltip);
  }
  delete strip;
  if (dropTarget) {
    // The window's registration is withdrawn before the bar gives up its own reference to the
    // target.
    if (barWindow && IsWindow(barWindow)) RevokeDragDrop(barWindow);
    dropTarget->Release();
  }
  m_pDocTabs = nullptr;
}

// Lays the strip out in a client area of the given size, then refits the tabs. A minimized window
// keeps its former layout. The strip must exist before this is called.
void DocTabBar::Geometry(UINT sizeType, int w, int h) {
  if (sizeType == SIZE_MINIMIZED) return;
  availableWidth = w - hMargin;
  tabHeight = h - 2 * vMargin;
  strip->x = left;
  strip->y = top + vMargin;
  strip->width = availableWidth;
  strip->height = tabHeight;
  strip->Invalidate();
  TabWidth(sizeType);
}

// Shares the width among the visible tabs, within the two limits. With 600 pixels available, a
// margin of 4 and limits of 20 and 158, ten tabs get 600 / 10 - 4 = 56 each and a single tab gets
// 158. Forty tabs would get 11 and are raised to 20, so only tabs 0 to 27 end before the strip
// does and are drawn.
void DocTabBar::TabWidth(UINT sizeType) {
  int n = static_cast<int>(strip->m_Buttons.size());
  if (sizeType == SIZE_MINIMIZED || n == 0) return;
  int w = availableWidth / n - (n < 2 ? 0 : hMargin);
  if (w < minTabWidth) w = minTabWidth;
  if (w > maxTabWidth) w = maxTabWidth;
  strip->tabWidth = w;
  InvalidateRect(barWindow, nullptr, FALSE);
}

// Relies on Paint numbering its tools from 0 without a break, so the count alone gives every id.
void DocTabBar::DeleteTools() {
  int count = static_cast<int>(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TOOLINFOA info = {};
    info.cbSize = sizeof info;
    info.hwnd = barWindow;
    info.uId = static_cast<UINT_PTR>(i);
    info.hinst = module;
    SendMessageA(tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
  }
}

void DocTabBar::Activate(HWND document) {
  if (!document) return;
  // A minimized document is shown and restored; any other is activated through the MDI client.
  // Neither path sets the selected tab here, which is SelectDocTab's work.
  if (IsIconic(document)) {
    ShowWindow(document, SW_SHOWNA);
    ShowWindow(document, SW_RESTORE);
  } else {
    SendMessageA(mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(document), 0);
  }
}

// The frames of a tab's looks.
void DocTabBar::DrawTabFrame(HDC dc, const RECT& r, Look look) {
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  // Only these two looks fill the face. The others draw just the one-pixel edges, so they can be
  // laid over a finished tab without wiping its title.
  if (look == Look::Normal || look == Look::Selected) FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  auto edges = [&](int topLeft, int bottomRight) {
    RECT t = {r.left, r.top, r.right, r.top + 1}, l = {r.left, r.top, r.left + 1, r.bottom};
    RECT b = {r.left, r.bottom - 1, r.right, r.bottom}, rr = {r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &t, GetSysColorBrush(topLeft));
    FillRect(dc, &l, GetSysColorBrush(topLeft));
    // Bottom and right are filled after top and left, so they own the corners they share with
    // them.
    FillRect(dc, &b, GetSysColorBrush(bottomRight));
    FillRect(dc, &rr, GetSysColorBrush(bottomRight));
  };
  switch (look) {
    case Look::Normal: break;
    case Look::Selected:
    case Look::Pressed: edges(COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT); break;
    case Look::PressedOutside:
    case Look::Hot: edges(COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW); break;
    // Edges in the face colour erase a hot or pressed frame.
    case Look::HotRemoved: edges(COLOR_BTNFACE, COLOR_BTNFACE); break;
  }
  SelectObject(dc, oldPen);
}

// Drops one character at a time from the end until the text with its dots is narrower than the
// room. An empty or null title becomes a single space.
std::string ShortenedTitle(HDC dc, const char* title, int room) {
  std::string text = title && *title ? title : " ";
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  if (size.cx <= room) return text;
  // The count includes the three dots, so a title of 10 characters starts at 12, which keeps 9 of
  // them. The floor of 4 keeps one character and the dots; that form is returned even if it is
  // wider than the room, and DrawTab clips it to the tab.
  int n = static_cast<int>(text.size()) + 2;
  if (n < 4) n = 4;
  auto candidate = [&](int k) {
    int kept = k - 3 < static_cast<int>(text.size()) ? k - 3 : static_cast<int>(text.size());
    return text.substr(0, kept) + "...";
  };
  std::string shown = candidate(n);
  while (n > 4) {
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    if (size.cx < room) break;
    --n;
    shown = candidate(n);
  }
  return shown;
}

void DocTabBar::DrawTab(HDC dc, int i) {
  TabRecord* tab = strip->m_Buttons[i];
  RECT r = strip->TabRect(i);
  Look look = Look::Normal;
  if (i == strip->selected)
    look = Look::Selected;
  else if (i == strip->pressed)
    look = strip->pressedOutside ? Look::PressedOutside : Look::Pressed;
  DrawTabFrame(dc, r, look);
  // The frame just drawn may have covered the hot or pressed edges, so they are put back here,
  // before the text. HotTrack takes a DC of its own and leaves this one to DrawTab.
  HotTrack(i);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  std::string shown = ShortenedTitle(dc, tab->title, strip->tabWidth - 2 * strip->textMargin);
  int x = r.left + strip->textMargin;
  if (i == strip->selected) {
    // The selected title looks bold because it is drawn twice, one pixel apart, with an extra
    // pixel after each character. ShortenedTitle measured it without these pixels, so the clipping
    // rectangle is what holds it inside the tab.
    SetTextCharacterExtra(dc, 1);
    ExtTextOutA(dc, x, strip->textBaseline, ETO_CLIPPED, &r, shown.c_str(), static_cast<UINT>(shown.size()), nullptr);
    ExtTextOutA(dc, x + 1, strip->textBaseline, ETO_CLIPPED, &r, shown.c_str(), static_cast<UINT>(shown.size()), nullptr);
    SetTextCharacterExtra(dc, 0);
  } else {
    ExtTextOutA(dc, x, strip->textBaseline, ETO_CLIPPED, &r, shown.c_str(), static_cast<UINT>(shown.size()), nullptr);
  }
}

// Moves the hot frame to the given tab, or removes it for -1. While a tab is pressed it only
// redraws that tab's frame and leaves the hot state alone. Going from hot tab 1 to tab 2 erases
// the frame of tab 1, draws that of tab 2 and leaves the timer running, because the timer changes
// only when the bar gains its first hot tab or loses its last.
void DocTabBar::HotTrack(int index) {
  HDC dc = strip->AcquireDC(font);
  if (!dc) return;
  if (strip->pressed >= 0) {
    RECT r = strip->hotValid ? strip->hot : strip->TabRect(strip->pressed);
    DrawTabFrame(dc, r, index < 0 ? Look::HotRemoved : strip->pressedOutside ? Look::PressedOutside : Look::Pressed);
    strip->ReleaseStripDC(dc);
    return;
  }
  bool onTab = false, inHot = false;
  POINT cursor;
  GetCursorPos(&cursor);
  ScreenToClient(barWindow, &cursor);
  RECT r = {};
  if (index >= 0) {
    r = strip->TabRect(index);
    onTab = PtInRect(&r, cursor) != 0;
    inHot = strip->hotValid && PtInRect(&strip->hot, cursor);
    // Paint calls this for each tab in turn; a tab without the cursor must not take the frame from
    // the hot tab that has it.
    if (!onTab && inHot) {
      strip->ReleaseStripDC(dc);
      return;
    }
  }
  bool hadHot = strip->hotValid;
  if (strip->hotValid && (index < 0 || !EqualRect(&strip->hot, &r))) {
    if (strip->hotIndex != strip->selected) DrawTabFrame(dc, strip->hot, Look::HotRemoved);
    strip->hotValid = false;
  }
  if (onTab) {
    // The selected tab is recorded as hot but keeps its sunken frame.
    if (index != strip->selected) DrawTabFrame(dc, r, Look::Hot);
    strip->hot = r;
    strip->hotValid = true;
    strip->hotIndex = index;
  } else {
    strip->hotIndex = -1;
  }
  if (!hadHot && strip->hotValid && !strip->timerRunning) {
    SetTimer(barWindow, kHoverTimer, 200, nullptr);
    strip->timerRunning = true;
  } else if (hadHot && !strip->hotValid && strip->timerRunning) {
    KillTimer(barWindow, kHoverTimer);
    strip->timerRunning = false;
  }
  strip->ReleaseStripDC(dc);
}

// Moves tabs between the strip and the hidden list as their windows are hidden or shown. Both
// loops run backwards so that an erase does not shift entries still to be visited. A tab that
// returns goes to the end: A, B, C with B hidden and shown again becomes A, C, B.
void DocTabBar::SyncLists() {
  auto& visible = strip->m_Buttons;
  for (int i = static_cast<int>(visible.size()) - 1; i >= 0; --i)
    if (!IsWindowVisible(visible[i]->window)) {
      hidden.push_back(visible[i]);
      visible.erase(visible.begin() + i);
      TabWidth(0);
    }
  for (int i = static_cast<int>(hidden.size()) - 1; i >= 0; --i)
    if (IsWindowVisible(hidden[i]->window)) {
      visible.push_back(hidden[i]);
      hidden.erase(hidden.begin() + i);
      TabWidth(0);
    }
}

// Draws the whole bar piece by piece: margins, tabs, the gaps between them and the unused rest, so
// no separate background erase is needed. The tooltip's tools are removed and added again to match
// the tabs drawn this time.
void DocTabBar::Paint(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  // If no brush can be made, a stock one stands in, and only the created one is deleted at the
  // end.
  HBRUSH fill = brush ? brush : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  RECT client;
  GetClientRect(barWindow, &client);
  DeleteTools();
  RECT topStrip = {0, 0, client.right, vMargin}, bottomStrip = {0, client.bottom - vMargin, client.right, client.bottom};
  RECT rightStrip = {client.right - hMargin, vMargin, client.right, client.bottom - vMargin};
  FillRect(dc, &topStrip, fill);
  FillRect(dc, &bottomStrip, fill);
  FillRect(dc, &rightStrip, fill);
  // Must come before the tabs are placed, as it can change both their number and their width.
  SyncLists();
  auto& tabs = strip->m_Buttons;
  int end = strip->x + strip->width;
  if (tabs.empty()) {
    RECT area = {strip->x, strip->y, end, strip->y + strip->height};
    FillRect(dc, &area, fill);
  } else {
    strip->MeasureText(dc);
    for (size_t i = 0; i < tabs.size(); ++i) {
      RECT r = strip->TabRect(static_cast<int>(i));
      if (r.right >= end) {
        RECT rest = {r.left, strip->y, end, strip->y + strip->height};
        FillRect(dc, &rest, fill);
        break;
      }
      DrawTab(dc, static_cast<int>(i));
      TOOLINFOA info = {};
      info.cbSize = sizeof info;
      info.hwnd = barWindow;
      info.uId = i;
      info.rect = r;
      info.hinst = module;
      info.lpszText = tabs[i]->title;
      SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
      int next = i + 1 < tabs.size() ? strip->TabRect(static_cast<int>(i + 1)).left : end;
      RECT gap = {r.right, strip->y, next, strip->y + strip->height};
      FillRect(dc, &gap, fill);
    }
  }
  if (brush) DeleteObject(brush);
  SelectObject(dc, oldFont);
}

// Searches only the strip's tabs, so a document on the hidden list gives -1, as an unknown one
// does.
int DocTabBar::IndexOf(HWND document) const {
  for (size_t i = 0; i < strip->m_Buttons.size(); ++i)
    if (strip->m_Buttons[i]->window == document) return static_cast<int>(i);
  return -1;
}

}  // namespace coresvc::appbar

namespace {

// Set as the last step of CreateDocTab, so a non-null value means that the strip and drop target
// exist. The exported functions do nothing when it is null.
DocTabBar* theBar = nullptr;

}  // namespace

namespace coresvc::appbar {
DocTabBar* CurrentDocTabBar() { return theBar; }
}  // namespace coresvc::appbar

// Makes the one bar; a second call keeps the existing bar and reports success.
SRVAPI BOOL CreateDocTab(HINSTANCE module, HWND mdiClient, HWND barWindow, HFONT font) {
  if (theBar) return 1;
  if (DocTabBar::m_pDocTabs) return 1;
  InitCommonControls();  // the tooltip control
  auto* bar = new (std::nothrow) DocTabBar(module, mdiClient, barWindow, font);
  if (!bar) return 0;
  DocTabBar::m_pDocTabs = bar;
  bar->strip = new (std::nothrow) TabStrip;
  bar->dropTarget = new (std::nothrow) TabDropTarget(bar);
  // A bar without its strip or drop target is not made.
  if (!bar->strip || !bar->dropTarget) {
    // The destructor copes with either part missing and clears m_pDocTabs, so a later call can try
    // again.
    delete bar;
    return 0;
  }
  bar->strip->window = barWindow;
  bar->tooltip = CreateWindowExA(0, "tooltips_class32", nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, barWindow, nullptr, module, nullptr);
  RegisterDragDrop(barWindow, bar->dropTarget);
  RECT client = {};
  GetClientRect(barWindow, &client);
  bar->Geometry(0, client.right, client.bottom);
  theBar = bar;
  return 1;
}

// The two lists own their records through plain pointers, so these are deleted before the bar that
// holds the lists.
SRVAPI void DestroyDocTab(void) {
  if (!theBar) return;
  for (TabRecord* t : theBar->strip->m_Buttons) delete t;
  for (TabRecord* t : theBar->hidden) delete t;
  theBar->strip->m_Buttons.clear();
  theBar->hidden.clear();
  delete theBar;
  theBar = nullptr;
}

SRVAPI BOOL ShowDocTab(BOOL show) {
  if (!theBar) return 0;
  ShowWindow(theBar->barWindow, show ? SW_SHOW : SW_HIDE);
  EnableWindow(theBar->barWindow, show);
  SendMessageA(AppGetDesktop(), WM_DOCTABCHANGED, 0, 0);
  return 1;
}

// Takes the new width from the caller but the height from the bar window itself.
SRVAPI void SizeDocTab(UINT sizeType, int width) {
  if (!theBar) return;
  RECT client = {};
  GetClientRect(theBar->barWindow, &client);
  theBar->Geometry(sizeType, width, client.bottom);
}

SRVAPI void RedrawDocTab(void) {
  if (!theBar) return;
  RECT client = {};
  GetClientRect(theBar->barWindow, &client);
  theBar->Geometry(0, client.right, client.bottom);
}

// Adds the tab at the end and selects it. The title is cut to 254 characters and its terminator,
// the size of the record's buffer.
SRVAPI void AddDocTab(LPCSTR title, HWND document) {
  if (!theBar || !document) return;
  auto* tab = new (std::nothrow) TabRecord;
  if (!tab) return;
  tab->window = document;
  lstrcpynA(tab->title, title ? title : "", 255);
  theBar->strip->m_Buttons.push_back(tab);
  theBar->TabWidth(0);
  SelectDocTab(document);
}

SRVAPI void RenameDocTab(LPCSTR text, HWND document) {
  if (!theBar || !document || !text || !*text) return;
  int i = theBar->IndexOf(document);
  if (i < 0) return;
  // The caller's text only has to be non-empty; the title stored is the document window's own
  // caption.
  GetWindowTextA(document, theBar->strip->m_Buttons[i]->title, 254);
  theBar->strip->Invalidate();
  theBar->TabWidth(0);
}

SRVAPI void RemoveDocTab(HWND document) {
  if (!theBar || !document) return;
  auto take = [&](std::vector<TabRecord*>& list) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i]->window == document) {
        delete list[i];
        list.erase(list.begin() + static_cast<long>(i));
        return true;
      }
    return false;
  };
  // The document may be on either list, depending on whether its window was visible at the last
  // paint.
  if (!take(theBar->strip->m_Buttons)) take(theBar->hidden);
  theBar->TabWidth(0);
}

// Changes only which tab is marked and activates no window. Null or a document without a visible
// tab leaves none selected, and the result is still 1.
SRVAPI LONG SelectDocTab(HWND document) {
  if (!theBar) return 0;
  int index = document ? theBar->IndexOf(document) : -1;
  if (index != theBar->strip->selected) {
    theBar->strip->selected = index;
    theBar->strip->Invalidate();
  }
  return 1;
}

SRVAPI void SelChangeDocTab(void) {
  if (!theBar) return;
  int s = theBar->strip->selected;
  if (s >= 0 && s < static_cast<int>(theBar->strip->m_Buttons.size()))
    theBar->Activate(theBar->strip->m_Buttons[s]->window);
}

SRVAPI void DrawBarDocTab(HDC dc) {
  if (theBar && dc) theBar->Paint(dc);
}

SRVAPI void MouseMoveDocTab(int x, int y) {
  if (!theBar) return;
  TabStrip* s = theBar->strip;
  int hit = s->HitTest(x, y);
  if (theBar->capturing) {
    // While the press is held, any place but the pressed tab counts as outside, including empty
    // bar (-1). The frame is redrawn only when this changes: raised outside, sunken again on
    // return.
    bool outside = hit != s->pressed;
    if (outside != s->pressedOutside) {
      s->pressedOutside = outside;
      theBar->HotTrack(s->pressed);
    }
    return;
  }
  // GetAsyncKeyState reads the physical buttons, so with swapped buttons the primary one is the
  // right.
  int button = GetSystemMetrics(kSwapButtonMetric) ? VK_RBUTTON : VK_LBUTTON;
  if ((GetAsyncKeyState(button) & 0x8000) || hit < 0)
    theBar->HotTrack(-1);
  else if (!(s->hotValid && s->hotIndex == hit))
    theBar->HotTrack(hit);
}

SRVAPI void LButtonDownDocTab(int x, int y) {
  if (!theBar) return;
  TabStrip* s = theBar->strip;
  int hit = s->HitTest(x, y);
  if (hit < 0 || hit == s->selected) return;
  // The hot frame has to go before pressed is set, because from then on HotTrack no longer updates
  // the hot state.
  theBar->HotTrack(-1);
  s->pressed = hit;
  s->pressedOutside = false;
  theBar->HotTrack(hit);
  theBar->capturing = true;
  SetCapture(theBar->barWindow);
}

SRVAPI void LButtonUpDocTab(int x, int y) {
  if (!theBar || !theBar->capturing) return;
  TabStrip* s = theBar->strip;
  // Cleared before the capture is released, so messages that the release causes do not see a press
  // still in progress.
  theBar->capturing = false;
  ReleaseCapture();
  int hit = s->HitTest(x, y);
  if (hit >= 0 && hit == s->pressed)
    theBar->Activate(s->m_Buttons[hit]->window);
  else
    theBar->HotTrack(-1);
  // Reset only after HotTrack(-1), which needs the pressed index to find the frame it erases. The
  // closing mouse move then makes the tab under the cursor hot again.
  s->pressed = -1;
  s->hotValid = false;
  s->pressedOutside = false;
  MouseMoveDocTab(x, y);
}

SRVAPI void RButtonDownDocTab(int x, int y) {
  if (!theBar) return;
  int hit = theBar->strip->HitTest(x, y);
  if (hit < 0) return;
  // The handle is copied because the command sent at the end may close the document and remove its
  // tab.
  HWND document = theBar->strip->m_Buttons[hit]->window;
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  GetWindowPlacement(document, &placement);
  // The menu follows the document's state: minimized, maximized or normal.
  UINT id = placement.showCmd == SW_SHOWMINIMIZED ? 24953 : placement.showCmd == SW_SHOWMAXIMIZED ? 24954 : 24955;
  HMENU menu = static_cast<HMENU>(APloadMenu(nullptr, MAKEINTRESOURCEA(id)));
  if (!menu) {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, GetLastError(), 0, text, sizeof text, nullptr);
    MessageBoxA(theBar->barWindow, text, "Vandrel Internal Error", MB_ICONWARNING);
    return;
  }
  POINT cursor;
  GetCursorPos(&cursor);
  UINT chosen = static_cast<UINT>(TrackPopupMenu(GetSubMenu(menu, 0),
                                                 TPM_RETURNCMD | TPM_NONOTIFY | TPM_CENTERALIGN | TPM_RIGHTBUTTON,
                                                 cursor.x, cursor.y, 0, theBar->barWindow, nullptr));
  DestroyMenu(menu);
  // The menu returns its choice instead of posting it, so the item's id is sent on as the system
  // command; 0 means the menu was dismissed.
  if (chosen) SendMessageA(document, WM_SYSCOMMAND, chosen, 0);
}

// The tools are added without subclassing the bar window, so the tooltip sees the mouse only
// through the messages relayed here.
SRVAPI void ToolTipMsgToDocTab(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!theBar || !theBar->tooltip) return;
  MSG msg = {window, message, wParam, lParam, 0, {0, 0}};
  SendMessageA(theBar->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

SRVAPI void TimerDocTab(void) {}
SRVAPI void DrawItemDocTab(void) {}
