// The utility library: module start, control subclassing, the welcome window, the About
// box and the string loader.
#include <algorithm>
#include "maker/tlvutl110.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "maker/tlvctl90.h"

namespace {

// Puts up a splash-style welcome window and a modal About box from resource ids, and loads
// resource strings. WLCWelcomeBox gathers bitmap, texts and fonts into one heap record behind
// gWelcome, creates the window, has LayOut fix the text rectangles and then shows it. WelcomeProc
// paints from that record, the progress call changes it, and WLCEndWelcomeWindow frees it. For the
// About box, SetData stores the settings, DoModal loads the picture and icon and runs a dialog
// built in memory, and the dialog procedure calls back into Arrange and Paint.
BOOL gModule = FALSE;
BOOL gSubclassing = FALSE;

// The welcome window.
struct Welcome {
  // Stays null until CreateWindowExA has returned, so WelcomeProc leaves the messages sent during
  // creation to the default procedure.
  HWND window = nullptr;
  // Null when no picture was asked for or it did not load; painting then falls back to a raised
  // plain face in system colours.
  HBITMAP bitmap = nullptr;
  CString product;
  CString version;
  CString notice;
  CString extra;
  CString progress;
  // Used over a picture, both as the ink and as the colour LayOut tests for contrast; a plain face
  // takes the system's button text colour instead.
  COLORREF text = RGB(0, 0, 0);
  BOOL showProgress = FALSE;
  HFONT big = nullptr;  // made once with the window
  HFONT small = nullptr;
  // Where each text goes, laid out once over the picture.
  RECT productLine{}, versionLine{}, noticeBox{}, progressLine{};
};
// Null means no welcome window is up. It owns the record with its bitmap and fonts, which
// FreeWelcome gives back.
Welcome* gWelcome = nullptr;
const char kWelcomeClass[] = "TlvWelcomeWindow";
const char kAboutClass[] = "TlvAboutBox";

CString LoadText(HINSTANCE module, UINT id) {
  // Id 0 counts as "no text", so unused fields of the parameter record can stay zero. A text
  // longer than 1023 characters is cut to fit the buffer with its terminator.
  if (!id) return CString();
  char buffer[1024];
  int n = ::LoadStringA(module ? module : AfxGetResourceHandle(), id, buffer, sizeof buffer);
  return n > 0 ? CString(buffer) : CString();
}

// A size of 0 by 0 stands for "no bitmap" or an unreadable handle; callers test cx for it.
SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !::GetObjectA(bitmap, sizeof info, &info)) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight};
}

void DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
  SIZE size = BitmapSize(bitmap);
  if (!size.cx) return;
  HDC memory = ::CreateCompatibleDC(dc);
  // The bitmap must be selected out again before the memory DC goes, since a bitmap still held by
  // a DC cannot be deleted later.
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}

// A positive height asks for the height of the character cell, not of the letters alone. The
// caller owns the font and must delete it.
HFONT DialogFont(int height, BOOL bold) {
  return ::CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
}

// The picture's pixels, top-down, for telling where a text can be read over it.
struct Pixels {
  int width = 0, height = 0;
  std::vector<RGBQUAD> bits;
};
// Empty bits are the answer for a missing bitmap and for a failed read alike, and Readable takes
// them as "every place reads".
Pixels PixelsOf(HBITMAP bitmap) {
  Pixels p;
  SIZE size = BitmapSize(bitmap);
  if (size.cx <= 0 || size.cy <= 0) return p;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = size.cx;
  // The negative height asks for rows from the top down, so row y starts at y * width. At 32 bits
  // a pixel the rows carry no padding, which lets the vector be sized as width times height.
  info.bmiHeader.biHeight = -size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  p.bits.resize(size_t(size.cx) * size_t(size.cy));
  HDC screen = ::GetDC(nullptr);
  int got = ::GetDIBits(screen, bitmap, 0, UINT(size.cy), p.bits.data(), &info, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  // A partial read is thrown away whole, so that no text is placed by pixels that were never
  // filled in.
  if (got != size.cy) return Pixels{};
  p.width = size.cx;
  p.height = size.cy;
  return p;
}

// The weights add up to 1000, so the result stays within 0 to 255: white gives 255, and pure blue
// 114 * 255 / 1000 = 29.
int Lightness(int red, int green, int blue) { return (299 * red + 587 * green + 114 * blue) / 1000; }

// A text in the given colour reads over the rectangle of the picture when every pixel under it
// differs enough from that colour in lightness. Without a picture every place reads.
bool Readable(const Pixels& p, const RECT& r, COLORREF text) {
  if (p.bits.empty()) return true;
  // A rectangle reaching past the picture never reads, which also keeps the index below inside the
  // pixel array.
  if (r.left < 0 || r.top < 0 || r.right > p.width || r.bottom > p.height) return false;
  constexpr int kContrast = 80;
  const int ink = Lightness(GetRValue(text), GetGValue(text), GetBValue(text));
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const RGBQUAD& q = p.bits[size_t(y) * size_t(p.width) + size_t(x)];
      // One pixel too close to the ink rejects the whole rectangle. With white ink (255) a pixel
      // of lightness 175 passes, as the difference is exactly 80, while 176 fails with 79.
      if (std::abs(Lightness(q.rgbRed, q.rgbGreen, q.rgbBlue) - ink) < kContrast) return false;
    }
  return true;
}

// Lays out the texts from the top down: the product name, the version line and the notice
// each at the first place from where the one before ended at which it reads whole over the
// picture, the progress line at the lowest such place below them. A text that reads nowhere
// keeps the place it would have over a plain face.
void LayOut(Welcome* w, const RECT& client) {
  // The window and both fonts must exist by now: the heights are measured on the window's own DC
  // with the fonts that WelcomeProc draws with.
  constexpr int kMargin = 16, kGap = 2;
  Pixels pixels = PixelsOf(w->bitmap);
  HDC dc = ::GetDC(w->window);
  HGDIOBJ old = ::SelectObject(dc, w->big);
  // DT_CALCRECT measures without drawing, and wraps at the width between the margins when
  // DT_WORDBREAK is given. An empty text is measured as a blank, so it still takes up a line.
  auto height = [&](const CString& text, HFONT font, UINT flags) {
    ::SelectObject(dc, font);
    RECT r = {kMargin, 0, client.right - kMargin, 0};
    ::DrawTextA(dc, text.IsEmpty() ? " " : static_cast<LPCSTR>(text), -1, &r, flags | DT_CALCRECT);
    return std::max<int>(int(r.bottom - r.top), 1);
  };
  // Each rectangle spans the full width between the margins, whatever the length of its text. So a
  // progress message set later, longer than the first, still stands on tested ground as far as the
  // right margin.
  auto at = [&](int top, int tall) { return RECT{kMargin, top, client.right - kMargin, top + tall}; };
  auto firstFrom = [&](int top, int tall) {
    // Moves down one pixel row at a time and stops 2 pixels above the bottom edge. In a client
    // area 300 high, a 13-pixel line is tried down to y = 285.
    for (int y = top; y + tall <= client.bottom - kGap; ++y)
      if (Readable(pixels, at(y, tall), w->text)) return at(y, tall);
    return at(top, tall);
  };
  int top = kMargin / 2;
  w->productLine = firstFrom(top, height(w->product, w->big, DT_SINGLELINE));
  top = w->productLine.bottom + kGap;
  w->versionLine = firstFrom(top, height(w->version, w->small, DT_SINGLELINE));
  top = w->versionLine.bottom + 3 * kGap;
  CString notice = w->notice;
  // The joined text must match the one WelcomeProc builds when painting; otherwise the box
  // measured here would not fit what is drawn.
  if (!w->extra.IsEmpty()) notice += "\n" + w->extra;
  w->noticeBox = firstFrom(top, height(notice, w->small, DT_WORDBREAK));
  top = w->noticeBox.bottom + kGap;
  const int tall = height("Ag", w->small, DT_SINGLELINE);
  // The place kept when the search below finds nothing, even if it overlaps the notice. For a
  // client height of 300 and a line of 13 this is y = 300 - 10 - 13 = 277, where the upward search
  // also starts.
  w->progressLine = at(client.bottom - 10 - tall, tall);
  for (int y = client.bottom - 10 - tall; y >= top; --y)
    if (Readable(pixels, at(y, tall), w->text)) {
      w->progressLine = at(y, tall);
      break;
    }
  ::SelectObject(dc, old);
  ::ReleaseDC(w->window, dc);
}

void FreeWelcome(Welcome* welcome) {
  if (welcome->bitmap) ::DeleteObject(welcome->bitmap);
  if (welcome->big) ::DeleteObject(welcome->big);
  if (welcome->small) ::DeleteObject(welcome->small);
  delete welcome;
}

LRESULT CALLBACK WelcomeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // While the window is being created or destroyed this test fails, and the default procedure
  // handles the message without touching the record.
  if (message == WM_PAINT && gWelcome && gWelcome->window == window) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(window, &ps);
    RECT client;
    ::GetClientRect(window, &client);
    if (gWelcome->bitmap) {
      // The background is drawn again on every paint because the texts are transparent and would
      // otherwise pile up on the old ones. BeginPaint clips to the invalid area, so after a
      // progress change just that line is altered on screen.
      DrawBitmap(dc, gWelcome->bitmap, 0, 0);
    } else {
      ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
      ::DrawEdge(dc, &client, EDGE_RAISED, BF_RECT);
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, gWelcome->bitmap ? gWelcome->text : ::GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = ::SelectObject(dc, gWelcome->big);
    // DrawTextA takes a rectangle it may write to, so each stored one is copied first and the
    // layout stays as LayOut left it.
    RECT line = gWelcome->productLine;
    ::DrawTextA(dc, gWelcome->product, -1, &line, DT_LEFT | DT_SINGLELINE);
    ::SelectObject(dc, gWelcome->small);
    line = gWelcome->versionLine;
    ::DrawTextA(dc, gWelcome->version, -1, &line, DT_LEFT | DT_SINGLELINE);
    RECT notice = gWelcome->noticeBox;
    CString text = gWelcome->notice;
    if (!gWelcome->extra.IsEmpty()) text += "\n" + gWelcome->extra;
    ::DrawTextA(dc, text, -1, &notice, DT_LEFT | DT_WORDBREAK);
    if (gWelcome->showProgress) {
      RECT progress = gWelcome->progressLine;
      ::DrawTextA(dc, gWelcome->progress, -1, &progress, DT_LEFT | DT_SINGLELINE);
    }
    ::SelectObject(dc, old);
    ::EndPaint(window, &ps);
    return 0;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterOnce(const char* name, WNDPROC proc) {
  WNDCLASSA info{};
  // The class is looked up and registered under the instance handle that the window is later
  // created with; the two must agree for CreateWindowExA to find it. A second welcome window finds
  // the class already there.
  if (::GetClassInfoA(AfxGetInstanceHandle(), name, &info)) return true;
  info.lpfnWndProc = proc;
  info.hInstance = AfxGetInstanceHandle();
  info.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  info.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
  info.lpszClassName = name;
  return ::RegisterClassA(&info) != 0;
}

}  // namespace

BOOL TLVUTLInitModule() {
  gModule = TRUE;
  return TRUE;
}
BOOL TLVUTLIsInitialized() { return gModule; }
BOOL CTLCLASS_InitControlSubClassing() {
  gSubclassing = TRUE;
  return TRUE;
}

// ---------------------------------------------------------------------------------------
BOOL WLCWelcomeBox(const WLCWELCOMEPARAMS* params, int showCommand) {
  if (!params) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (gWelcome) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (!RegisterOnce(kWelcomeClass, WelcomeProc)) return FALSE;
  auto* welcome = new Welcome;
  HINSTANCE texts = params->hTextInstance ? params->hTextInstance : AfxGetResourceHandle();
  HINSTANCE pictures = params->hBitmapInstance ? params->hBitmapInstance : AfxGetResourceHandle();
  if (params->idBitmap) welcome->bitmap = ::LoadBitmapA(pictures, MAKEINTRESOURCEA(params->idBitmap));
  welcome->product = LoadText(texts, params->idProductText);
  welcome->version = LoadText(texts, params->idVersionText);
  // At most 64 ids are read, whatever the count says. Missing texts are skipped before the blank
  // is added, so a gap in the run leaves no double blank.
  for (UINT i = 0; i < params->nNoticeTextCount && i < 64; ++i) {
    CString part = LoadText(texts, params->idFirstNoticeText + i);
    if (part.IsEmpty()) continue;
    if (!welcome->notice.IsEmpty()) welcome->notice += " ";
    welcome->notice += part;
  }
  welcome->extra = LoadText(texts, params->idExtraText);
  welcome->progress = LoadText(texts, params->idProgressText);
  welcome->text = params->crText;
  welcome->showProgress = params->dwShowProgress != 0;
  welcome->big = DialogFont(24, TRUE);
  welcome->small = DialogFont(13, FALSE);
  SIZE size = BitmapSize(welcome->bitmap);
  // Without a picture the window is 420 by 260; on a screen 1920 wide it then starts at x = (1920
  // - 420) / 2 = 750.
  if (!size.cx) size = SIZE{420, 260};
  int x = (::GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2;
  int y = (::GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2;
  // Set before the window is created, so the failure branch below has to clear it again; otherwise
  // every later call would answer ERROR_ALREADY_EXISTS.
  gWelcome = welcome;
  welcome->window = ::CreateWindowExA(WS_EX_TOOLWINDOW, kWelcomeClass, welcome->product, WS_POPUP | WS_BORDER, x, y,
                                      size.cx, size.cy, params->hwndParent, nullptr, AfxGetInstanceHandle(), nullptr);
  if (!welcome->window) {
    FreeWelcome(welcome);
    gWelcome = nullptr;
    return FALSE;
  }
  RECT client;
  ::GetClientRect(welcome->window, &client);
  // Must come after creation, for the real client size inside the border, and before showing,
  // since the first paint uses these rectangles. Apart from SW_HIDE, any show command shows the
  // window without activating it, so the focus stays where it was.
  LayOut(welcome, client);
  ::ShowWindow(welcome->window, showCommand == SW_HIDE ? SW_HIDE : SW_SHOWNOACTIVATE);
  ::UpdateWindow(welcome->window);
  return TRUE;
}

// Only the progress line is drawn again, and only when its text changes.
void WLCSetProgressMessage(LPCSTR text) {
  if (!gWelcome) return;
  // A null text counts as an empty message, which wipes the line.
  CString now = text ? text : "";
  if (now == gWelcome->progress) return;
  gWelcome->progress = now;
  // The message is kept even when no progress line is shown, so WLCGetProgressMessage still
  // returns it. When one is shown, UpdateWindow paints at once, so the text appears although the
  // caller may be busy and not handling messages.
  if (!gWelcome->showProgress) return;
  ::InvalidateRect(gWelcome->window, &gWelcome->progressLine, TRUE);
  ::UpdateWindow(gWelcome->window);
}

void WLCEndWelcomeWindow() {
  if (!gWelcome) return;
  Welcome* welcome = gWelcome;
  // Cleared before DestroyWindow, so messages sent during destruction find no record and a nested
  // call returns at once. The record is freed last, when the window no longer needs its bitmap and
  // fonts. Windows destroys a window only on the thread that made it, so this belongs on the
  // thread that called WLCWelcomeBox.
  gWelcome = nullptr;
  ::DestroyWindow(welcome->window);
  FreeWelcome(welcome);
}

HWND WLCGetWelcomeWindow() { return gWelcome ? gWelcome->window : nullptr; }
CString WLCGetProgressMessage() { return gWelcome ? gWelcome->progress : CString(); }

// ---------------------------------------------------------------------------------------
// The About box: a modal dialog made from a template in memory; the picture, the icon and
// the texts are painted on its face, the OK button closes it.
namespace {
constexpr int kAboutWidth = 260;  // dialog units
constexpr int kAboutHeight = 150;

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the object, hence the test before painting.
  auto* box = reinterpret_cast<WAboutBox*>(::GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: ::SetWindowLongPtrA(dialog, DWLP_USER, lParam); return TRUE;
    case WM_COMMAND:
      // Escape and the close box arrive as IDCANCEL and end the dialog with IDOK too, so the
      // caller cannot tell them from the button.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, IDOK);
        return TRUE;
      }
      return FALSE;
    case WM_PAINT:
      if (box) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(dialog, &ps);
        box->Paint(dc);
        ::EndPaint(dialog, &ps);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}
}  // namespace

WAboutBox::WAboutBox(CWnd* parent) : m_pParent(parent) {}
WAboutBox::~WAboutBox() {
  if (m_hBitmap) ::DeleteObject(m_hBitmap);
  if (m_hIcon) ::DestroyIcon(m_hIcon);
}

void WAboutBox::SetData(const WABOUTBOXDATA& data) {
  m_data = data;
  m_release = data.pszRelease ? data.pszRelease : "";
  m_notice = data.pszNotice ? data.pszNotice : "";
  // The copied record still points at the caller's strings here; from now on it points at the
  // box's own copies. The rectangle behind prcIcon is not copied and has to stay valid for as long
  // as the box may paint.
  m_data.pszRelease = m_release;
  m_data.pszNotice = m_notice;
}

namespace {

// The About box's face: the picture at the top left, the icon where the settings place it on
// the picture (at the top left when that place is off the picture or nothing says), the
// release line and the notice below the picture, OK at the bottom right.
constexpr int kAboutMargin = 8;
// Of these 96 pixels the release line and its gap take 36, which leaves 60 for the notice at the
// smallest height Arrange gives.
constexpr int kAboutTextHeight = 96;  // the release line and a few lines of notice
constexpr int kAboutButtonRow = 36;

struct AboutLayout {
  POINT picture{kAboutMargin, kAboutMargin};
  POINT icon{12, 12};
  RECT release{};
  RECT notice{};
};

AboutLayout LayOutAbout(const RECT& client, HBITMAP bitmap, HICON icon, const RECT* iconPlace) {
  AboutLayout l;
  SIZE picture = bitmap ? BitmapSize(bitmap) : SIZE{0, 0};
  int textTop = 12, textLeft = 16;
  if (bitmap) {
    // The 8-pixel margin and the gap of 10 are also counted in Arrange's height, so a change here
    // needs the same change there.
    textTop = l.picture.y + picture.cy + 10;
    l.icon = {l.picture.x + 12, l.picture.y + 12};
    // The left and top of the place are used, and a 32 by 32 icon has to fit wholly on the
    // picture. A place at (465, 110) needs a picture of at least 497 by 142 and puts the icon at
    // (473, 118) in the client area; otherwise it goes 12 pixels in from the picture's corner.
    if (iconPlace && iconPlace->left >= 0 && iconPlace->top >= 0 && iconPlace->left + 32 <= picture.cx &&
        iconPlace->top + 32 <= picture.cy)
      l.icon = {l.picture.x + iconPlace->left, l.picture.y + iconPlace->top};
  } else if (icon) {
    // With an icon but no picture the texts move to its right, at 12 + 32 + 12 = 56.
    textLeft = l.icon.x + 32 + 12;
  }
  l.release = {textLeft, textTop, client.right - 12, textTop + 32};
  l.notice = {textLeft, textTop + 36, client.right - 12, client.bottom - kAboutButtonRow};
  return l;
}

}  // namespace

void WAboutBox::Arrange() {
  // Without a picture the box keeps the size and button place of its template.
  if (!m_hWnd || !m_hBitmap) return;
  SIZE picture = BitmapSize(m_hBitmap);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int width = std::max<int>(client.right, picture.cx + 2 * kAboutMargin);
  // The box grows to hold the picture but is never made smaller than it was. A picture 200 high
  // needs 200 + 8 + 10 + 96 + 36 = 350; the release line then runs from 218 to 250 and the notice
  // from 254 to 314.
  int height = std::max<int>(client.bottom, picture.cy + kAboutMargin + 10 + kAboutTextHeight + kAboutButtonRow);
  // Width and height are client sizes, while SetWindowPos wants the outer size, so caption and
  // frame are added according to the window's actual styles.
  RECT outer{0, 0, width, height};
  ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
  int w = outer.right - outer.left, h = outer.bottom - outer.top;
  int x = (::GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (::GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  ::SetWindowPos(m_hWnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) {
    RECT r;
    ::GetWindowRect(ok, &r);
    // The rectangle is in screen coordinates, but just its size is taken; the new position is
    // counted from the client area's right and bottom edges.
    int bw = r.right - r.left, bh = r.bottom - r.top;
    ::SetWindowPos(ok, nullptr, width - bw - 12, height - bh - 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void WAboutBox::Paint(HDC dc) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
  // Worked out afresh from the current client area on each paint, so it follows whatever size
  // Arrange has set.
  AboutLayout l = LayOutAbout(client, m_hBitmap, m_hIcon, m_data.prcIcon);
  if (m_hBitmap) DrawBitmap(dc, m_hBitmap, l.picture.x, l.picture.y);
  if (m_hIcon) ::DrawIcon(dc, l.icon.x, l.icon.y, m_hIcon);
  HFONT font = DialogFont(13, FALSE);
  HGDIOBJ old = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
  ::DrawTextA(dc, m_release, -1, &l.release, DT_LEFT | DT_WORDBREAK);
  ::DrawTextA(dc, m_notice, -1, &l.notice, DT_LEFT | DT_WORDBREAK);
  ::SelectObject(dc, old);
  ::DeleteObject(font);
}

INT_PTR WAboutBox::DoModal() {
  HINSTANCE resources = AfxGetResourceHandle();
  // Loaded on the first run and kept for later ones. A picture that fails to load leaves the
  // handle null, and the box appears without it.
  if (m_data.idBitmap && !m_hBitmap) m_hBitmap = ::LoadBitmapA(resources, MAKEINTRESOURCEA(m_data.idBitmap));
  if (m_data.idIcon && !m_hIcon) m_hIcon = ::LoadIconA(resources, MAKEINTRESOURCEA(m_data.idIcon));
  WDialogTemplate dialog("About", DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, kAboutWidth,
                         kAboutHeight);
  // In dialog units the button starts at (202, 128) and ends at (252, 142), 8 units from the right
  // and bottom edges. Arrange moves it when there is a picture.
  dialog.AddItem(0x0080, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, kAboutWidth - 58, kAboutHeight - 22, 50, 14, IDOK);
  // The dialog procedure learns the object from the creation parameter; m_hWnd is set
  // while the dialog runs so that painting finds the client area.
  HWND owner = AfxGetSafeOwner(m_pParent);
  m_bDone = FALSE;
  INT_PTR result = ::DialogBoxIndirectParamA(
      AfxGetInstanceHandle(), dialog.Get(), owner,
      [](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m == WM_INITDIALOG) {
          auto* self = reinterpret_cast<WAboutBox*>(l);
          self->m_hWnd = d;
          INT_PTR answer = AboutDialogProc(d, m, w, l);
          self->Arrange();
          return answer;
        }
        return AboutDialogProc(d, m, w, l);
      },
      reinterpret_cast<LPARAM>(this));
  // The window is gone once the call returns, so GetSafeHwnd answers null and a late Arrange does
  // nothing.
  m_hWnd = nullptr;
  m_bDone = TRUE;
  return result;
}

// ---------------------------------------------------------------------------------------
int UTLLoadString(UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Terminated before loading, so a missing text leaves an empty string instead of the buffer's
  // old content. With a buffer of 8, a longer text is cut to 7 characters and 7 is returned.
  buffer[0] = '\0';
  int n = ::LoadStringA(AfxGetResourceHandle(), id, buffer, size);
  return n > 0 ? n : 0;
}
// A null module falls back to the framework's resource module inside LoadText, whose limit of 1023
// characters holds here as well.
CString UTLLoadString(UINT id, HINSTANCE module) { return LoadText(module, id); }
