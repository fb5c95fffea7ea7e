// Start-up of the user-interface library, the command-string parser, the customisation
// manager and the shared drawing helpers.
#include <cstring>

#include "tlvui_internal.h"

namespace tlvui {

// Holds the library's shared state in one process-wide set, made on the first call and never
// deleted, with the services that read it. TLVUIInit copies the start-up record into the set; the
// font and image grids are made on first use and cached there. TLVUIExit deletes the toolbars,
// releases those handles and resets the record, so that a later use can build them again. The
// command-string parser and the customisation manager are also found through the set, the parser
// with a built-in fallback.
ToolBarSet& Set() {
  static ToolBarSet* set = new ToolBarSet;  // outlives the frames of unload-time clean-up
  return *set;
}

#ifdef TLVUI_FIXED_METRICS
// A build that measures text by fixed metrics (the layout fuzz target): 6 by 13 pixels a
// character, and no font is made, measured or drawn, so the platform's font library is
// never started.
HFONT Font() { return nullptr; }
int TextHeight() { return 13; }
int TextWidth(LPCSTR text) { return text ? 6 * static_cast<int>(std::strlen(text)) : 0; }
void DrawText(HDC, LPCSTR, RECT, UINT, COLORREF) {}
#else
// The handle belongs to the set, and TLVUISettingChange deletes it, so callers should ask again
// rather than keep it. The negative height asks for a character height of 11 pixels, not a cell
// height.
HFONT Font() {
  ToolBarSet& s = Set();
  if (!s.font) {
    s.font = ::CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  }
  return s.font;
}

// Measures in a memory DC, so no window is needed. The old font goes back before the DC is
// deleted, which leaves the cached font selected nowhere.
int TextHeight() {
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, Font());
  TEXTMETRICA tm{};
  ::GetTextMetricsA(dc, &tm);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  // A failed measurement leaves the zeroed record, and 13 then stands in so that layouts never get
  // a zero height.
  return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

int TextWidth(LPCSTR text) {
  if (!text || !*text) return 0;
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, Font());
  SIZE size{};
  ::GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return size.cx;
}

void DrawText(HDC dc, LPCSTR text, RECT rect, UINT format, COLORREF colour) {
  if (!text || !*text) return;
  HGDIOBJ old = ::SelectObject(dc, Font());
  int mode = ::SetBkMode(dc, TRANSPARENT);
  COLORREF previous = ::SetTextColor(dc, colour);
  ::DrawTextA(dc, text, -1, &rect, format);
  ::SetTextColor(dc, previous);
  ::SetBkMode(dc, mode);
  ::SelectObject(dc, old);
}
#endif

int CellSize(int buttonSize) { return buttonSize == TBS_LARGE ? 24 : 16; }

HBITMAP Grid(int buttonSize) {
  ToolBarSet& s = Set();
  int which = buttonSize == TBS_LARGE ? 1 : 0;
  // Marked as tried before the load, so a missing id or a failed load is remembered as null
  // instead of being repeated at each draw. TLVUIExit clears the marks.
  if (!s.gridsTried[which]) {
    s.gridsTried[which] = true;
    UINT id = which ? s.largeId : s.smallId;
    if (id) s.grids[which] = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
  }
  return s.grids[which];
}

// The send is synchronous, so the record may live on the caller's stack. A result of 0 is either
// the frame's answer or the lack of a frame window.
LRESULT Notify(CWnd* frame, UINT code, void* record) {
  if (!frame || !frame->m_hWnd) return 0;
  return ::SendMessageA(frame->m_hWnd, WM_CUSTOMIZENOTIFY, code, reinterpret_cast<LPARAM>(record));
}

// A given name wins, then the set's own storage, which counts for toolbars only, then the default
// file.
CString StoragePath(LPCSTR storage, bool statusBar) {
  if (storage && *storage) return CString(storage);
  if (!statusBar && !Set().storage.empty()) return CString(Set().storage.c_str());
  return statusBar ? TLVUIStatusBarLayoutPath() : TLVUIToolBarLayoutPath();
}

}  // namespace tlvui

using namespace tlvui;

// ---------------------------------------------------------------------------------------
BOOL TLVUIInit(const TTlvUiInitData* data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ToolBarSet& s = Set();
  // Keeps a null text null while emptying the stored string, so readers of the record can still
  // tell "not given" from "empty".
  auto copy = [](std::string& into, LPCSTR text) -> LPCSTR {
    if (!text) {
      into.clear();
      return nullptr;
    }
    into = text;
    return into.c_str();
  };
  // The whole record is copied first and its text pointers are then turned to the set's own
  // strings; in the other order the caller's pointers would come back. The parser is copied as a
  // bare pointer, so that object has to live as long as the record is in use.
  s.init = *data;
  s.init.pszFrameLayoutFile = copy(s.frameLayout, data->pszFrameLayoutFile);
  s.init.pszConfigFolder = copy(s.configFolder, data->pszConfigFolder);
  s.init.pszLayoutPrefix = copy(s.prefix, data->pszLayoutPrefix);
  s.init.pszApplicationKey = copy(s.appKey, data->pszApplicationKey);
  s.init.pszVersion = copy(s.version, data->pszVersion);
  s.initialised = true;
  return TRUE;
}

void TLVUIExit() {
  // The toolbars go first, while the font, the grids and the item table still exist.
  DeleteTolvoToolBars();
  ToolBarSet& s = Set();
  for (HBITMAP& grid : s.grids) {
    if (grid) ::DeleteObject(grid);
    grid = nullptr;
  }
  s.gridsTried[0] = s.gridsTried[1] = false;
  if (s.font) ::DeleteObject(s.font);
  s.font = nullptr;
  s.defaults.clear();
  s.items = nullptr;
  s.itemCount = 0;
  s.init = TTlvUiInitData();
  s.initialised = false;
}

const TTlvUiInitData* TLVUIGetInitData() { return &Set().init; }

void TLVUISysColorChange() {
  for (WTolvoToolBar* bar : Set().bars)
    if (bar->m_hWnd) ::InvalidateRect(bar->m_hWnd, nullptr, TRUE);
}

// Dropping the font is enough: the repaint asks Font() again, which makes a new one.
void TLVUISettingChange() {
  ToolBarSet& s = Set();
  if (s.font) ::DeleteObject(s.font);
  s.font = nullptr;
  TLVUISysColorChange();
}

// With the folder "C:\App", the prefix "My" and the suffix "bars.cfg" the result is
// "C:\App\Mybars.cfg". An empty folder means the Windows directory, and a backslash is added only
// where it is lacking.
static CString LayoutPath(const char* suffix) {
  ToolBarSet& s = Set();
  std::string folder = s.configFolder;
  if (folder.empty()) {
    char windows[MAX_PATH] = "";
    ::GetWindowsDirectoryA(windows, sizeof windows);
    folder = windows;
  }
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return CString((folder + s.prefix + suffix).c_str());
}
CString TLVUIToolBarLayoutPath() { return LayoutPath("bars.cfg"); }
CString TLVUIStatusBarLayoutPath() { return LayoutPath("sbar.cfg"); }

// ---------------------------------------------------------------------------------------
WCmdStringParser::~WCmdStringParser() = default;

namespace {
// A doubled ampersand becomes one and a single one disappears: "&Save && E&xit" gives "Save &
// Exit".
void StripMnemonic(std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  text.swap(out);
}
}  // namespace

// Reads one part out of a string in either of two forms, chosen by whether it contains the
// character 1. The result tells whether the part is there, so a part that is present but empty
// gives TRUE and an empty text.
BOOL WCmdStringParser::ParseString(LPCSTR source, int part, CString& text, int flag) {
  text.Empty();
  if (!source || part < CSP_STATUSBAR || part > CSP_MENUTIP) return FALSE;
  std::string all(source);
  std::string found;
  bool have = false;
  if (all.find('\x01') != std::string::npos) {
    // Indexed by the CSP_ value, so the order here must follow those constants; entry 0 is never
    // used.
    static const char* const keys[] = {nullptr, "SB=", "BT=", "TT=", "MT="};
    size_t at = 0;
    while ((at = all.find('\x01', at)) != std::string::npos) {
      size_t end = all.find('\x01', at + 1);
      std::string piece = all.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
      if (piece.compare(0, 3, keys[part]) == 0) {
        found = piece.substr(3);
        have = true;
        break;
      }
      // Steps only past the marker just handled, since the marker that ends one piece also begins
      // the next. In "\x01SB=Open a file\x01TT=Open" the tooltip is found in the second piece, as
      // "Open".
      at = at + 1;
    }
  } else {
    // "status\nbutton\ntooltip"; the menu tip is the status text.
    int index = part == CSP_MENUTIP ? 0 : part - 1;
    size_t start = 0;
    // Skips one line break for each earlier part. When the string has too few, start becomes npos
    // and the part counts as missing.
    for (int i = 0; i < index && start != std::string::npos; ++i) {
      start = all.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start != std::string::npos) {
      size_t end = all.find('\n', start);
      found = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
      have = true;
    }
  }
  if (flag & CSP_STRIPMNEMONIC) StripMnemonic(found);
  text = found.c_str();
  return have ? TRUE : FALSE;
}

// LoadString gives 0 for an id that is missing, which ends here as FALSE with an empty text.
// Longer strings are cut to the buffer.
BOOL WCmdStringParser::GetString(UINT id, int part, CString& text, int flag) {
  text.Empty();
  char buffer[2048];
  int n = ::LoadStringA(AfxGetResourceHandle(), id, buffer, sizeof buffer);
  if (n <= 0) return FALSE;
  return ParseString(buffer, part, text, flag);
}

BOOL WCmdStringParser::GetStatusBarText(UINT id, CString& text, int flag) {
  return GetString(id, CSP_STATUSBAR, text, flag);
}
BOOL WCmdStringParser::GetToolTipText(UINT id, CString& text, int flag) {
  return GetString(id, CSP_TOOLTIP, text, flag);
}
BOOL WCmdStringParser::GetMenuTipText(UINT id, CString& text, int flag) {
  return GetString(id, CSP_MENUTIP, text, flag);
}
BOOL WCmdStringParser::GetButtonText(UINT id, CString& text) { return GetString(id, CSP_BUTTON, text, 0); }

// The application's parser from the start-up record wins. The plain one is made once and never
// deleted, so the result is never null.
WCmdStringParser* TLVUIGetParser() {
  static WCmdStringParser* plain = new WCmdStringParser;
  return Set().init.pParser ? Set().init.pParser : plain;
}

// ---------------------------------------------------------------------------------------
WCustomizeMgr::WCustomizeMgr() = default;
WCustomizeMgr::~WCustomizeMgr() {
  // Only the registered manager unregisters itself; one that was initialised later stays in place.
  if (Set().manager == this) Set().manager = nullptr;
}
BOOL WCustomizeMgr::Initialize(int id) {
  m_nId = id;
  Set().manager = this;
  return TRUE;
}
// The arguments are checked before the old list is dropped, so a failed call changes nothing. A
// count of 0 is valid, even with a null pointer, and empties the list.
BOOL WCustomizeMgr::RegisterApplicationModes(const UINT* modes, int count) {
  if (count < 0 || (count > 0 && !modes)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_modes.RemoveAll();
  for (int i = 0; i < count; ++i) m_modes.Add(modes[i]);
  return TRUE;
}
int WCustomizeMgr::GetModeCount() const { return static_cast<int>(m_modes.GetSize()); }
// An index out of range gives 0, so GetCurrentCustomizeMode, which takes the first registered
// mode, answers 0 when there are none.
UINT WCustomizeMgr::GetModeAt(int index) const { return index >= 0 && index < GetModeCount() ? m_modes[index] : 0; }
int WCustomizeMgr::FindMode(UINT mode) const {
  for (int i = 0; i < GetModeCount(); ++i)
    if (m_modes[i] == mode) return i;
  return -1;
}
UINT WCustomizeMgr::GetCurrentCustomizeMode() { return GetModeAt(0); }
WCustomizeMgr* TLVUIGetCustomizeMgr() { return Set().manager; }
