// The standard fonts of the system's own windows (toolbars, trees, splash and progress
// windows), made straight from the Windows settings outside the font catalog. Each fills the
// caller's logical font and answers a new font that belongs to the caller.
#include <cstring>
#include "coresvc/fonts.h"

SRVAPI BOOL GetSystemNonClientLogFont(LOGFONTA* font, int status) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof(metrics);
  if (!font || !SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return FALSE;
  const LOGFONTA& chosen = status == 1 ? metrics.lfStatusFont : metrics.lfMessageFont;
  *font = LOGFONTA{};
  font->lfHeight = 13;
  font->lfWeight = chosen.lfWeight;
  font->lfCharSet = chosen.lfCharSet;
  font->lfQuality = PROOF_QUALITY;
  font->lfPitchAndFamily = chosen.lfPitchAndFamily;
  lstrcpynA(font->lfFaceName, chosen.lfFaceName, LF_FACESIZE);
  return TRUE;
}

namespace {

HFONT NonClientFont(LOGFONTA* font, BOOL bold, int status) {
  LOGFONTA scratch{};
  if (!GetSystemNonClientLogFont(&scratch, status)) return nullptr;
  if (bold) scratch.lfWeight = FW_BOLD;
  if (font) *font = scratch;
  return CreateFontIndirectA(&scratch);
}

}  // namespace

SRVAPI HFONT GetSystemStatusFont(LOGFONTA* font, BOOL bold) { return NonClientFont(font, bold, 1); }

SRVAPI HFONT GetSystemMessageFont(LOGFONTA* font, BOOL bold) {
  if (HFONT made = NonClientFont(font, bold, 0)) return made;
  return GetFont(font, bold);
}

SRVAPI int CALLBACK GetSmallestFont(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data) {
  auto* smallest = reinterpret_cast<LOGFONTA*>(data);
  if (smallest->lfHeight == 0 || font->lfHeight < smallest->lfHeight) *smallest = *font;
  return 1;
}

SRVAPI HFONT GetFont(LOGFONTA* font, BOOL bold) {
  LOGFONTA scratch{};
  LOGFONTA* log = font ? font : &scratch;
  // An information context of the display: the screen's own context would take a picture of
  // the whole screen first, which nothing here draws on (the window system, started first,
  // gives the screen its size).
  GetDesktopWindow();
  HDC screen = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  log->lfHeight = 0;
  EnumFontFamiliesA(screen, "MS Sans Serif", GetSmallestFont, reinterpret_cast<LPARAM>(log));
  if (bold) log->lfWeight = FW_BOLD;
  HFONT made = CreateFontIndirectA(log);
  char chosen[LF_FACESIZE] = {};
  if (made) {
    HGDIOBJ previous = SelectObject(screen, made);
    GetTextFaceA(screen, LF_FACESIZE, chosen);
    SelectObject(screen, previous);
  }
  if (screen) DeleteDC(screen);
  if (!made || std::strncmp(chosen, log->lfFaceName, LF_FACESIZE) != 0) {
    if (made) DeleteObject(made);
    return GetSystemStatusFont(log, bold);
  }
  return made;
}

SRVAPI HFONT QueryFonts(const char* face, int height, int style) {
  LOGFONTA log{};
  log.lfHeight = height;
  log.lfWeight = (style & 1) ? FW_BOLD : FW_NORMAL;
  log.lfItalic = (style & 2) ? 1 : 0;
  log.lfUnderline = (style & 4) ? 1 : 0;
  log.lfStrikeOut = (style & 8) ? 1 : 0;
  if (face) lstrcpynA(log.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectA(&log);
}
