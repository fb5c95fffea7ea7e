// The main frame's side of WM_SCRIPTTOOLBAR: requests carried out on the frame's toolbars by name
// and on its status bar, and the buttons they add with pictures the desktop makes.
#include "deskrun/deskbars.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "coresvc/bitmap.h"
#include "coresvc/startup.h"
#include "coresvc/strutil.h"
#include "toolbars.h"
#include "win32/commctrl.h"

namespace deskrun {

using namespace deskproto;

namespace {

// ---- pictures ------------------------------------------------------------------------------

constexpr COLORREF kLightGrey = RGB(192, 192, 192), kBlack = RGB(0, 0, 0), kNavy = RGB(0, 0, 128);
constexpr COLORREF kSixteen[16] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),   RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

// The button colours of the moment: face, text, highlight.
void currentColours(COLORREF out[3]) {
  out[0] = ::GetSysColor(COLOR_BTNFACE);
  out[1] = ::GetSysColor(COLOR_BTNTEXT);
  out[2] = ::GetSysColor(COLOR_HIGHLIGHT);
}

// A 32-bit top-down picture whose pixels the desktop reads and writes.
struct Canvas {
  HBITMAP bitmap = nullptr;
  std::uint32_t* bits = nullptr;
  int width = 0, height = 0;
};
Canvas newCanvas(int width, int height) {
  Canvas c;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  c.bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!c.bitmap || !bits) {
    if (c.bitmap) ::DeleteObject(c.bitmap);
    return Canvas{};
  }
  c.bits = static_cast<std::uint32_t*>(bits);
  c.width = width;
  c.height = height;
  return c;
}
COLORREF pixelColour(std::uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
std::uint32_t pixelOf(COLORREF c) {
  return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
COLORREF nearestOfSixteen(COLORREF c) {
  COLORREF best = kSixteen[0];
  long bestDistance = -1;
  for (COLORREF s : kSixteen) {
    const long r = long(GetRValue(c)) - GetRValue(s), g = long(GetGValue(c)) - GetGValue(s),
               b = long(GetBValue(c)) - GetBValue(s);
    const long d = r * r + g * g + b * b;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = s;
    }
  }
  return best;
}
// The picture as a sixteen-colour picture whose light grey, black and navy are the button face,
// text and highlight colours.
void recolourToButton(const Canvas& c, const COLORREF colours[3]) {
  for (int i = 0; i < c.width * c.height; ++i) {
    COLORREF n = nearestOfSixteen(pixelColour(c.bits[i]));
    if (n == kLightGrey)
      n = colours[0];
    else if (n == kBlack)
      n = colours[1];
    else if (n == kNavy)
      n = colours[2];
    c.bits[i] = pixelOf(n);
  }
}

// Draws into a new canvas over light grey; null when nothing could be made.
template <typename Draw>
Canvas drawn(int width, int height, Draw draw) {
  Canvas c = newCanvas(width, height);
  if (!c.bitmap) return c;
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HGDIOBJ old = ::SelectObject(dc, c.bitmap);
  RECT all{0, 0, width, height};
  HBRUSH grey = ::CreateSolidBrush(kLightGrey);
  ::FillRect(dc, &all, grey);
  ::DeleteObject(grey);
  const bool ok = draw(dc, all);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  if (!ok) {
    ::DeleteObject(c.bitmap);
    return Canvas{};
  }
  return c;
}

Canvas fromImageList(HIMAGELIST list, int index) {
  int cx = 0, cy = 0;
  if (!list || !::ImageList_GetIconSize(list, &cx, &cy) || cx <= 0 || cy <= 0) return Canvas{};
  return drawn(cx, cy, [&](HDC dc, const RECT&) { return ::ImageList_Draw(list, index, dc, 0, 0, ILD_TRANSPARENT) != 0; });
}

// ---- run-time buttons ----------------------------------------------------------------------

// The sixteen colours as a colour table (blue, green, red, reserved).
void colourTable(BYTE table[64]) {
  for (int i = 0; i < 16; ++i) {
    table[i * 4] = GetBValue(kSixteen[i]);
    table[i * 4 + 1] = GetGValue(kSixteen[i]);
    table[i * 4 + 2] = GetRValue(kSixteen[i]);
    table[i * 4 + 3] = 0;
  }
}
int indexOfSixteen(COLORREF c) {
  const COLORREF n = nearestOfSixteen(c);
  for (int i = 0; i < 16; ++i)
    if (kSixteen[i] == n) return i;
  return 0;
}
// Bytes of one row of 4 bits per pixel, padded to a multiple of 4.
std::uint32_t rowBytes4(int width) { return ((std::uint32_t(width) * 4 + 31) / 32) * 4; }

void writeText(CArchive& ar, const std::string& text) {
  ar << DWORD(text.size());
  ar.Write(text.c_str(), UINT(text.size() + 1));
}
std::string readText(CArchive& ar) {
  DWORD length = 0;
  ar >> length;
  if (length > 0xFFFF) AfxThrowArchiveException(CArchiveException::badIndex);
  std::string text(length + 1, '\0');
  if (ar.Read(text.data(), length + 1) != length + 1) AfxThrowArchiveException(CArchiveException::endOfFile);
  text.resize(std::strlen(text.c_str()));
  return text;
}

template <typename Base>
class RunTimeButton : public Base {
 public:
  BOOL CreateTolvoToolBarItem(WTolvoToolBar* bar, const TBItemCreateData* data) override {
    const auto* item = data ? static_cast<const ToolbarItem*>(data->pInstanceData) : nullptr;
    if (item && !has_) {
      record_ = *item;
      has_ = true;
    }
    if (!Base::CreateTolvoToolBarItem(bar, data)) return FALSE;
    // The record the request made lives only for the request; the button keeps its copy.
    this->m_pInstanceData = nullptr;
    return TRUE;
  }
  HBITMAP GetButtonBitmap(int size) override {
    return has_ && (size == TBS_SMALL || size == TBS_SMALLVERTICAL) ? record_.bitmap : nullptr;
  }
  void GetButtonText(CString& text) override {
    if (has_) text = record_.status.c_str();
  }
  void GetHelpText(CString& text) override {
    if (has_) text = record_.status.c_str();
  }
  void GetToolTipText(CString& text, int) override {
    if (has_) text = record_.help.c_str();
  }
  // The desktop cannot know whether a script's command is enabled: the button is left out of the
  // command update, and its command is asked for by RunTimeCommand.
  UINT GetUpdateUIID() override { return 0; }
  BOOL IsCopy(WTolvoToolBarItem* other) override {
    return Base::IsCopy(other) && RunTimeCommand(other) == RunTimeCommand(this);
  }
  void OnTBButtonClicked() override {
    if (!has_) return;
    if (HWND target = this->GetCommandWindow())
      ::PostMessageA(target, WM_COMMAND, MAKEWPARAM(record_.command & 0xFFFF, 1), 0);
  }
  BOOL Archive(CArchive& ar, int version) override {
    if (ar.IsStoring()) {
      if (has_) store(ar);
    } else if (!has_) {
      load(ar);
    }
    Base::Archive(ar, version);
    return TRUE;
  }
  UINT command() const { return has_ ? record_.command : 0; }

 private:
  void store(CArchive& ar) const {
    BITMAP info{};
    if (!record_.bitmap || !::GetObjectA(record_.bitmap, sizeof info, &info)) info = BITMAP{};
    const std::uint32_t n = std::uint32_t(info.bmHeight) * std::uint32_t(info.bmWidthBytes) * info.bmPlanes;
    ar << DWORD(record_.command) << DWORD(n) << LONG(info.bmWidth) << LONG(-info.bmHeight);
    BYTE table[64];
    colourTable(table);
    ar.Write(table, sizeof table);
    std::vector<BYTE> block(n, 0);
    const std::uint32_t stride = rowBytes4(info.bmWidth);
    if (n >= stride * std::uint32_t(info.bmHeight) && info.bmHeight > 0) {
      HDC dc = ::CreateCompatibleDC(nullptr);
      HGDIOBJ old = ::SelectObject(dc, record_.bitmap);
      for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x) {
          const int index = indexOfSixteen(::GetPixel(dc, x, y));
          BYTE& b = block[std::size_t(y) * stride + x / 2];
          b = BYTE(x % 2 ? (b & 0xF0) | index : (b & 0x0F) | (index << 4));
        }
      ::SelectObject(dc, old);
      ::DeleteDC(dc);
    }
    if (n) ar.Write(block.data(), n);
    COLORREF colours[3];
    currentColours(colours);
    for (COLORREF c : colours) ar << DWORD(c);
    writeText(ar, record_.status);
    writeText(ar, record_.help);
  }
  void load(CArchive& ar) {
    DWORD command = 0, n = 0;
    LONG width = 0, height = 0;
    ar >> command >> n >> width >> height;
    if (n > 0x100000 || width < 0 || width > 1024 || height < -1024 || height > 1024)
      AfxThrowArchiveException(CArchiveException::badIndex);
    BYTE table[64];
    if (ar.Read(table, sizeof table) != sizeof table) AfxThrowArchiveException(CArchiveException::endOfFile);
    std::vector<BYTE> block(n);
    if (n && ar.Read(block.data(), n) != n) AfxThrowArchiveException(CArchiveException::endOfFile);
    DWORD saved[3] = {};
    ar >> saved[0] >> saved[1] >> saved[2];
    ToolbarItem record;
    record.command = command;
    record.status = readText(ar);
    record.help = readText(ar);
    const int rows = height < 0 ? -height : height;
    const std::uint32_t stride = rowBytes4(width);
    if (width > 0 && rows > 0 && std::uint64_t(stride) * rows <= n) {
      Canvas c = newCanvas(width, rows);
      if (!c.bitmap) AfxThrowMemoryException();
      for (int y = 0; y < rows; ++y) {
        // Rows stand top to bottom when the height is negative.
        const int from = height < 0 ? y : rows - 1 - y;
        for (int x = 0; x < width; ++x) {
          const BYTE b = block[std::size_t(from) * stride + x / 2];
          const int index = x % 2 ? (b & 0x0F) : (b >> 4);
          c.bits[y * width + x] = (std::uint32_t(table[index * 4 + 2]) << 16) |
                                  (std::uint32_t(table[index * 4 + 1]) << 8) | table[index * 4];
        }
      }
      record.bitmap = c.bitmap;
      const COLORREF from[3] = {saved[0], saved[1], saved[2]};
      if (ScriptToolbars* frame = ScriptToolbars::Frame())
        frame->AdoptPicture(c.bitmap, c.bits, c.width * c.height, from);
      else
        pictures_.push_back(c.bitmap);  // no frame keeps it: the button frees it
    }
    record_ = record;
    has_ = true;
    if (std::is_base_of_v<WTolvoToolBarRadio, Base>)
      if (ScriptToolbars* frame = ScriptToolbars::Frame()) frame->RestoredControl(record_);
  }

 public:
  ~RunTimeButton() override {
    for (HBITMAP b : pictures_) ::DeleteObject(b);
  }

 private:
  ToolbarItem record_;
  bool has_ = false;
  std::vector<HBITMAP> pictures_;
};

// The toolbar name of a request, or null.
const char* nameOf(const char* name) { return name && *name ? name : nullptr; }

// Copies a name into a caller's buffer of `size` bytes, cut to fit and to the longest name.
void copyName(const CString& name, char* buffer, std::uint32_t size) {
  if (!buffer || size == 0) return;
  const std::size_t room = std::min<std::size_t>(size - 1, kToolbarNameMax);
  const std::size_t n = std::min<std::size_t>(std::strlen(name.GetString()), room);
  std::memcpy(buffer, name.GetString(), n);
  buffer[n] = '\0';
}

std::int32_t positionCode(CFrameWnd* frame, const char* name) {
  WTolvoToolBar* bar = WTolvoToolBar::FindToolBar(name, frame);
  if (!bar) return -1;
  switch (bar->GetDockSide()) {
    case TBD_TOP: return kToolbarTop;
    case TBD_BOTTOM: return kToolbarBottom;
    case TBD_LEFT: return kToolbarLeft;
    case TBD_RIGHT: return kToolbarRight;
    default: break;
  }
  RECT r{};
  if (!WTolvoToolBar::GetToolBarRect(name, &r, frame)) return kToolbarFloatLying;
  return (r.bottom - r.top) > (r.right - r.left) ? kToolbarFloatUpright : kToolbarFloatLying;
}

LRESULT place(CFrameWnd* frame, const char* name, std::int32_t code) {
  switch (code) {
    case kToolbarTop: return WTolvoToolBar::DockToolBar(name, TBD_TOP, frame);
    case kToolbarBottom: return WTolvoToolBar::DockToolBar(name, TBD_BOTTOM, frame);
    case kToolbarLeft: return WTolvoToolBar::DockToolBar(name, TBD_LEFT, frame);
    case kToolbarRight: return WTolvoToolBar::DockToolBar(name, TBD_RIGHT, frame);
    case kToolbarFloatUpright: return WTolvoToolBar::FloatToolBar(name, 200, 200, TRUE, frame);
    case kToolbarFloatLying: return WTolvoToolBar::FloatToolBar(name, 200, 200, FALSE, frame);
    default: return 0;
  }
}

UINT itemTypeOf(std::int32_t kind) {
  switch (kind) {
    case kToolbarRadio: return kItemRadio;
    case kToolbarToggle: return kItemToggle;
    default: return kItemPush;
  }
}

}  // namespace

bool InitDesktopToolbarSet() {
  return InitTolvoToolBars(DesktopToolbarItems(), kToolbarItemCount, kLargeGrid, kSmallGrid, 0, 0, "", nullptr, 0,
                           nullptr, 0, 0) != FALSE;
}
void LoadDesktopStatusBar(WTolvoStatusBar& status, bool fromSaved) {
  status.LoadTolvoStatusBar(kStatusBarLayout, 14, fromSaved ? 1 : 0, 32, nullptr);
}
void LoadDesktopToolbars(CFrameWnd* frame) {
  AddDefaultToolbars();
  LoadTolvoToolBars(frame, nullptr, 1, nullptr);
}

WTolvoToolBarItem* MakeScriptPushButton() { return new (std::nothrow) RunTimeButton<WTolvoToolBarButton>; }
WTolvoToolBarItem* MakeScriptRadioButton() { return new (std::nothrow) RunTimeButton<WTolvoToolBarRadio>; }
WTolvoToolBarItem* MakeScriptToggleButton() { return new (std::nothrow) RunTimeButton<WTolvoToolBarAutoCheck>; }

UINT RunTimeCommand(WTolvoToolBarItem* item) {
  if (auto* b = dynamic_cast<RunTimeButton<WTolvoToolBarButton>*>(item)) return b->command();
  if (auto* b = dynamic_cast<RunTimeButton<WTolvoToolBarRadio>*>(item)) return b->command();
  if (auto* b = dynamic_cast<RunTimeButton<WTolvoToolBarAutoCheck>*>(item)) return b->command();
  return 0;
}

namespace {
ScriptToolbars* gFrameToolbars = nullptr;
}

ScriptToolbars::ScriptToolbars() { gFrameToolbars = this; }
ScriptToolbars::~ScriptToolbars() {
  if (gFrameToolbars == this) gFrameToolbars = nullptr;
  for (const Picture& p : pictures_) ::DeleteObject(p.bitmap);
}
ScriptToolbars* ScriptToolbars::Frame() { return gFrameToolbars; }

void ScriptToolbars::AdoptPicture(HBITMAP bitmap, std::uint32_t* bits, int count, const COLORREF saved[3]) {
  if (!coloured_) {
    currentColours(colours_);
    coloured_ = true;
  }
  // The picture was saved in the sixteen colours: each saved colour stands there as its nearest.
  COLORREF from[3];
  for (int j = 0; j < 3; ++j) from[j] = nearestOfSixteen(saved[j]);
  for (int i = 0; i < count; ++i) {
    const COLORREF c = pixelColour(bits[i]);
    for (int j = 0; j < 3; ++j)
      if (c == from[j]) {
        bits[i] = pixelOf(colours_[j]);
        break;
      }
  }
  Keep(Picture{bitmap, bits, count});
}

void ScriptToolbars::RestoredControl(const ToolbarItem& item) {
  auto same = [&item](const ToolbarItem& t) { return t.command == item.command; };
  if (!std::any_of(controls_.begin(), controls_.end(), same)) controls_.push_back(item);
}

std::string ScriptToolbars::TextToolbarName() {
  const char* text = GetRCString(nullptr, 2033);
  return text && *text ? text : "Text Formatting";
}
std::string ScriptToolbars::ControlToolbarName() {
  const char* text = GetRCString(nullptr, 2034);
  return text && *text ? text : "ActiveX Control";
}

void ScriptToolbars::Keep(const Picture& picture) { pictures_.push_back(picture); }

LRESULT ScriptToolbars::AddButton(CFrameWnd* frame, const ScriptToolbarItem& item, bool fromPicture) {
  const char* name = nameOf(item.name);
  if (!name || !WTolvoToolBar::FindToolBar(name, frame)) return 0;
  Canvas c;
  if (fromPicture) {
    const auto* picture = reinterpret_cast<const BitmapRec*>(item.picture);
    if (!picture || Bitmap_blank(picture)) return 0;
    c = drawn(23, 22, [picture](HDC dc, const RECT& box) {
      return Bitmap_draw(picture, dc, &box, POINT{0, 0}, 100, 100, SRCCOPY) != 0;
    });
  } else {
    HIMAGELIST list = nullptr;
    int index = 0;
    if (!GetButtonImageEx(UINT(item.picture), &list, &index)) return 0;
    c = fromImageList(list, index);
  }
  if (!c.bitmap) return 0;
  if (!coloured_) {
    currentColours(colours_);
    coloured_ = true;
  }
  recolourToButton(c, colours_);
  ToolbarItem made{UINT(std::uint16_t(item.command)), c.bitmap, item.help ? item.help : "",
                   item.status ? item.status : ""};
  const BOOL added = WTolvoToolBar::AddToolBarItem(name, itemTypeOf(item.kind), &made, -1, frame);
  if (!added) {
    ::DeleteObject(c.bitmap);
    return 0;
  }
  Keep(Picture{c.bitmap, c.bits, c.width * c.height});
  return added;
}

LRESULT ScriptToolbars::AddControl(CFrameWnd* frame, const ControlItem& item) {
  const UINT command = UINT(item.command);
  auto same = [command](const ToolbarItem& t) { return t.command == command; };
  if (std::any_of(controls_.begin(), controls_.end(), same) || std::any_of(pending_.begin(), pending_.end(), same))
    return 0;
  if (!item.imageList) return 0;
  Canvas c = fromImageList(static_cast<HIMAGELIST>(item.imageList), item.imageIndex);
  if (!c.bitmap) return 0;
  if (!coloured_) {
    currentColours(colours_);
    coloured_ = true;
  }
  recolourToButton(c, colours_);
  Keep(Picture{c.bitmap, c.bits, c.width * c.height});
  ToolbarItem made{command, c.bitmap, item.help ? item.help : "", item.status ? item.status : ""};
  const std::string toolbar = ControlToolbarName();
  if (!WTolvoToolBar::IsToolBarVisible(toolbar.c_str(), frame)) {
    pending_.push_back(made);
    return 0;
  }
  const BOOL added = WTolvoToolBar::AddToolBarItem(toolbar.c_str(), kItemRadio, &made, -1, frame);
  if (added) controls_.push_back(made);
  return added;
}

LRESULT ScriptToolbars::RemoveControl(CFrameWnd* frame, UINT command) {
  auto same = [command](const ToolbarItem& t) { return t.command == command; };
  auto waiting = std::find_if(pending_.begin(), pending_.end(), same);
  if (waiting != pending_.end()) {
    // A control that goes while the toolbar is hidden does not come back when it shows.
    pending_.erase(waiting);
    return 1;
  }
  auto found = std::find_if(controls_.begin(), controls_.end(), same);
  if (found == controls_.end()) return 0;
  if (forgetting_) {
    controls_.erase(found);
    return 1;
  }
  const std::string toolbar = ControlToolbarName();
  if (WTolvoToolBar* bar = WTolvoToolBar::FindToolBar(toolbar.c_str(), frame)) {
    for (int i = 0; i < bar->GetItemCount(); ++i)
      if (RunTimeCommand(bar->GetItem(i)) == command) {
        bar->RemoveItem(i);
        break;
      }
  }
  controls_.erase(found);
  return 1;
}

void ScriptToolbars::ToolbarShown(CFrameWnd* frame, UINT toolbarId) {
  CString shown;
  const std::string toolbar = ControlToolbarName();
  if (pending_.empty() || !WTolvoToolBar::GetToolBarName(toolbarId, shown, frame)) return;
  if (toolbarId != kControlsToolbar && ::lstrcmpiA(shown.GetString(), toolbar.c_str()) != 0) return;
  const std::string name = shown.GetString();
  std::vector<ToolbarItem> waiting;
  waiting.swap(pending_);
  // Each waiting control once: one whose command the list has already is dropped.
  for (ToolbarItem& item : waiting) {
    auto same = [&item](const ToolbarItem& t) { return t.command == item.command; };
    if (std::any_of(controls_.begin(), controls_.end(), same)) continue;
    if (WTolvoToolBar::AddToolBarItem(name.c_str(), kItemRadio, &item, -1, frame)) controls_.push_back(item);
  }
}

void ScriptToolbars::SysColorChange() {
  if (!coloured_) return;
  COLORREF now[3];
  currentColours(now);
  for (const Picture& p : pictures_)
    for (int i = 0; i < p.count; ++i) {
      const COLORREF c = pixelColour(p.bits[i]);
      for (int j = 0; j < 3; ++j)
        if (c == colours_[j]) {
          p.bits[i] = pixelOf(now[j]);
          break;
        }
    }
  std::copy(now, now + 3, colours_);
}

LRESULT ScriptToolbars::Handle(CFrameWnd* frame, WTolvoStatusBar* status, WPARAM code, LPARAM record) {
  const auto* text = reinterpret_cast<const char*>(record);
  switch (code) {
    case kToolbarIsVisible: {
      const auto* q = reinterpret_cast<const ToolbarQuery*>(record);
      if (!q || !q->result) return 0;
      *q->result = nameOf(q->name) && WTolvoToolBar::IsToolBarVisible(q->name, frame) ? 1 : 0;
      return 1;
    }
    case kToolbarShow:
    case kToolbarHide:
      if (nameOf(text)) WTolvoToolBar::ShowToolBar(text, code == kToolbarShow, frame);
      return 1;
    case kToolbarGetState: {
      const auto* q = reinterpret_cast<const ToolbarQuery*>(record);
      if (!q || !q->result) return 0;
      const std::int32_t position = nameOf(q->name) ? positionCode(frame, q->name) : -1;
      *q->result = position < 0 ? 0 : position;
      return position < 0 ? 0 : 1;
    }
    case kToolbarGetPosition: {
      const auto* q = reinterpret_cast<const ToolbarQuery*>(record);
      if (!q || !q->result) return 0;
      q->result[0] = q->result[1] = 0;
      WTolvoToolBar* bar = nameOf(q->name) ? WTolvoToolBar::FindToolBar(q->name, frame) : nullptr;
      RECT r{};
      if (!bar || !bar->IsFloating() || !WTolvoToolBar::GetToolBarRect(q->name, &r, frame)) return 0;
      q->result[0] = r.left;
      q->result[1] = r.top;
      return 1;
    }
    case kToolbarCreate: return nameOf(text) ? WTolvoToolBar::CreateToolBar(text, frame) : 0;
    case kToolbarDelete: return nameOf(text) ? WTolvoToolBar::DeleteToolBar(text, frame) : 0;
    case kToolbarEmpty: return nameOf(text) ? WTolvoToolBar::RemoveAllToolBarItems(text, frame) : 0;
    case kToolbarFloatAt: {
      const auto* p = reinterpret_cast<const ToolbarPlace*>(record);
      if (!p || !p->data || !nameOf(p->name)) return 0;
      WTolvoToolBar* bar = WTolvoToolBar::FindToolBar(p->name, frame);
      const BOOL upright = bar && bar->IsFloating() && bar->IsVertical();
      return WTolvoToolBar::FloatToolBar(p->name, p->data[0], p->data[1], upright, frame);
    }
    case kToolbarSetState: {
      const auto* p = reinterpret_cast<const ToolbarPlace*>(record);
      if (!p || !p->data || !nameOf(p->name)) return 0;
      return place(frame, p->name, p->data[0]);
    }
    case kToolbarAddImage:
    case kToolbarAddPicture: {
      const auto* item = reinterpret_cast<const ScriptToolbarItem*>(record);
      return item ? AddButton(frame, *item, code == kToolbarAddPicture) : 0;
    }
    case kToolbarAddControl: {
      const auto* item = reinterpret_cast<const ControlItem*>(record);
      return item ? AddControl(frame, *item) : 0;
    }
    case kToolbarRemoveAt: {
      const auto* item = reinterpret_cast<const ItemAtIndex*>(record);
      if (!item) return 0;
      char name[sizeof item->name + 1] = {};
      std::memcpy(name, item->name, sizeof item->name);
      return nameOf(name) ? WTolvoToolBar::RemoveToolBarItem(name, item->index, frame) : 0;
    }
    case kToolbarRemoveControl: return RemoveControl(frame, UINT(record));
    case kToolbarNameFromId: {
      const auto* q = reinterpret_cast<const NameFromId*>(record);
      CString name;
      if (!q || !q->id || !WTolvoToolBar::GetToolBarName(*q->id, name, frame)) return 0;
      copyName(name, q->buffer, q->size);
      return 1;
    }
    case kToolbarIdFromName: {
      const auto* q = reinterpret_cast<const IdFromName*>(record);
      if (!q || !q->id || !nameOf(q->name)) return 0;
      const UINT id = WTolvoToolBar::GetToolBarId(q->name, frame);
      if (!id) return 0;
      *q->id = id;
      return 1;
    }
    case kToolbarToggleText: return WTolvoToolBar::ToggleToolBar(TextToolbarName().c_str(), frame);
    case kToolbarCount: {
      auto* count = reinterpret_cast<std::int32_t*>(record);
      if (count) *count = WTolvoToolBar::GetToolBarCount(frame);
      return 1;
    }
    case kToolbarNameAt: {
      const auto* q = reinterpret_cast<const NameFromIndex*>(record);
      CString name;
      if (!q || !q->index || !WTolvoToolBar::IsToolBarVisibleAt(*q->index, frame) ||
          !WTolvoToolBar::GetToolBarNameAt(*q->index, name, frame))
        return 0;
      copyName(name, q->buffer, q->size);
      return 1;
    }
    case kStatusBarTwoLines:
      if (status && status->GetSafeHwnd()) {
        status->ModifyBarMode(SBM_ONELINE, SBM_TWOLINES);
        status->ShowWindow(SW_SHOW);
        if (frame && frame->m_hWnd) frame->RecalcLayout();
      }
      return 1;
    case kStatusBarOneLine:
      if (status && status->GetSafeHwnd()) {
        status->ModifyBarMode(SBM_TWOLINES, SBM_ONELINE);
        if (frame && frame->m_hWnd) frame->RecalcLayout();
      }
      return 1;
    case kStatusBarIsTwoLines:
      return status && status->GetSafeHwnd() && ::IsWindowVisible(status->GetSafeHwnd()) &&
             (status->GetBarMode() & SBM_TWOLINES) != 0;
    default: return 1;
  }
}

}  // namespace deskrun
