// The document tab bar's records inside the library.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "win32/oledrag.h"

namespace coresvc::appbar {

struct TabRecord {
  HWND window = nullptr;
  char title[255] = {};
};

struct SRVTESTAPI TabStrip {
  HWND window = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
  int selected = -1, pressed = -1;
  int tabWidth = 1, gap = 1;
  bool pressedOutside = false;
  RECT hot = {};
  bool hotValid = false;
  int hotIndex = -1;
  bool timerRunning = false;
  int savedMode = 0;
  COLORREF savedText = 0, savedBack = 0;
  HFONT savedFont = nullptr;
  int textMargin = 0, textBaseline = 0;
  std::vector<TabRecord*> m_Buttons;

  RECT TabRect(int i) const;
  // The visible tab at the point; -1 for none and for a tab that reaches the strip's end.
  int HitTest(int x, int y) const;
  void Invalidate() const;
  HDC AcquireDC(HFONT font);
  void ReleaseStripDC(HDC dc);
  void MeasureText(HDC dc);
};

class DocTabBar {
 public:
  DocTabBar(HINSTANCE module, HWND mdiClient, HWND barWindow, HFONT font);
  ~DocTabBar();
  enum class Look { Normal, Selected, Pressed, PressedOutside, Hot, HotRemoved };
  void Geometry(UINT sizeType, int width, int height);
  void TabWidth(UINT sizeType);
  void DeleteTools();
  void Activate(HWND document);
  void DrawTabFrame(HDC dc, const RECT& r, Look look);
  void DrawTab(HDC dc, int i);
  void HotTrack(int index);
  void SyncLists();
  void Paint(HDC dc);
  int IndexOf(HWND document) const;

  static DocTabBar* m_pDocTabs;
  HWND tooltip = nullptr;
  HINSTANCE module;
  HWND mdiClient;
  HWND barWindow;
  HFONT font;
  TabStrip* strip = nullptr;
  IDropTarget* dropTarget = nullptr;  // registered with the drag layer on the bar window
  int left = 0, top = 0;
  int availableWidth = 0, tabHeight = 0;
  int minTabWidth, maxTabWidth, hMargin, vMargin;
  bool capturing = false;
  std::vector<TabRecord*> hidden;
};

// The title as a tab of `room` pixels shows it: whole, or cut with "..." at its end.
SRVTESTAPI std::string ShortenedTitle(HDC dc, const char* title, int room);
SRVTESTAPI DocTabBar* CurrentDocTabBar();

}  // namespace coresvc::appbar
