// What the parts of the user-interface library share: the process's toolbar set.
#pragma once
#include <string>
#include <vector>

#include "maker/tlvui90.h"

namespace tlvui {

// The lParam of the WM_NCACTIVATE that a frame sends its floating bars' captions when its
// own activation changes.
constexpr LPARAM kCaptionFromFrame = 0x544C5646;

struct DefaultBar {
  std::string name;
  UINT id = 0;
  std::vector<UINT> list;
  DWORD flags = 0;
  bool hasPosition = false;
  POINT position{};
  int order = 0x7FFFFFFF;
};

struct ToolBarSet {
  // The start-up record and copies of its texts.
  TTlvUiInitData init;
  std::string frameLayout, configFolder, prefix, appKey, version;
  bool initialised = false;
  // The item table and the image grids.
  const ItemData* items = nullptr;
  int itemCount = 0;
  UINT largeId = 0, smallId = 0;
  std::string storage;
  HBITMAP grids[2] = {nullptr, nullptr};  // small, large; loaded on first use
  bool gridsTried[2] = {false, false};
  std::vector<DefaultBar> defaults;
  std::vector<WTolvoToolBar*> bars;  // every toolbar object, in creation order
  WCustomizeMgr* manager = nullptr;
  HFONT font = nullptr;
};
ToolBarSet& Set();

// The library's font (the dialog face at 8 points) and its text height.
HFONT Font();
int TextHeight();
// The image grid of a button size (null when the resource library lacks it).
HBITMAP Grid(int buttonSize);
int CellSize(int buttonSize);
// Sends WM_CUSTOMIZENOTIFY to the frame; its answer.
LRESULT Notify(CWnd* frame, UINT code, void* record);
// The layout storage: the name given, else the library's file.
CString StoragePath(LPCSTR storage, bool statusBar);
// Draws text with the library's font.
void DrawText(HDC dc, LPCSTR text, RECT rect, UINT format, COLORREF colour);
int TextWidth(LPCSTR text);

// Customisation drops: the toolbar of `frame` (every frame's when null) under a screen
// point, the place among its items there, and a command dropped there from the commands
// page (added, with CZN_BUTTONADDED; false when no toolbar is there).
WTolvoToolBar* BarAtScreenPoint(CFrameWnd* frame, POINT screen);
int DropPosition(WTolvoToolBar* bar, POINT screen);
BOOL DropCommand(CFrameWnd* frame, UINT command, POINT screen);

// Layout files: a signature, a version, then the content.
constexpr DWORD kBarsSignature = 0x42564C54;    // "TLVB"
constexpr DWORD kStatusSignature = 0x53564C54;  // "TLVS"
constexpr int kLayoutVersion = 1;               // of the status-bar layout
// The toolbar layout: version 2 adds each bar's place in its row, version 3 a per-mode bar's
// content of the lists it does not show; older files are still read.
constexpr int kBarsVersion = 3;
// The items' own data keeps the form of the first version.
constexpr int kItemDataVersion = 1;

}  // namespace tlvui
