// The records that the property sheet, its pages and the pages' controls share: the sheet, the
// page record every page dialog keeps, and the controls that bind a dialog item to a property.
#pragma once
#include <cstdint>
#include <vector>

#include "layoutrt/layoutrt.h"
#include "win32/commctrl.h"

struct APInfo;

// The application's notification record: the sender's class type, a sub-kind, the object's
// handle and a value.
struct APNotifyInfo {
  LONG source;
  LONG detail;
  LONG object;
  LONG extra;
};

namespace layoutrt {

// Sheet state bits: a notification is held, the pages are stale, the refresh timer runs.
constexpr std::uint32_t kSheetHeld = 0x1, kSheetStale = 0x2, kSheetTimer = 0x4;
// Sheet mode bits: closing, applying (notifications are held), modal, removing pages.
constexpr std::uint32_t kSheetClosing = 0x1, kSheetApplying = 0x2, kSheetModal = 0x4, kSheetRemovingPages = 0x8;
// The sheet window's own messages, posted: refresh (wParam 1 forces a rebuild), and handle the
// notification held while the pages applied.
constexpr UINT kSheetRefresh = 1524, kSheetHeldNotice = 1525;

class PropPage;

struct PropSheet {
  PROPSHEETHEADERA header{};
  APNotifyInfo pending{};
  // The document the sheet follows; for an object outside documents, the top container it
  // hangs in (or the object itself).
  UIObject* document = nullptr;
  WNDPROC oldWndProc = nullptr;
  std::uint32_t state = kSheetStale;
  APInfo* app = nullptr;
  UIObject* object = nullptr;
  std::uint32_t requestFlags = 0;
  HWND hwnd = nullptr;
  int activePages = 0;
  int resetPage = 0;
  int resetRemaining = 0;
  std::uint32_t mode = 0;
  char caption[256] = {};
  // The dialog of the page to open on (0: the first page), and what a modal sheet's run ended
  // with (above 0: OK).
  int startDialog = 0;
  INT_PTR result = 0;
  // The page records alive on the sheet, so that a sheet that goes first can let them know.
  std::vector<PropPage*> pages;
};

// Closes the sheet: a modeless one asks the desktop to destroy its window and is freed.
void sheetClose(PropSheet* s);
// The object's sheet opened on the page of a dialog: a modal sheet is run (1 when it ended with
// OK, else 0); an open modeless sheet shows the object on that page instead (0).
int sheetOnPage(APInfo* app, UIObject* object, int dialog);

class PropControl;

// The record of one page window, made when its dialog starts and freed with it.
class LRTTESTAPI PropPage {
 public:
  static constexpr std::uint32_t kInitialised = 0x1, kClosed = 0x2;
  PropPage(HWND window, PropSheet* sheet, DLGPROC procedure);
  virtual ~PropPage();
  virtual bool OnSetActive(HWND sheetWindow);
  virtual bool OnKillActive(HWND sheetWindow);
  virtual LRESULT OnApply(bool closing);
  virtual void OnReset(bool closeBox);
  virtual bool OnQueryCancel();
  void OnSiblingQuery(std::uint32_t key);
  PropControl* control(int id) const;
  void add(PropControl* c) { controls.push_back(c); }

  std::vector<PropControl*> controls;
  std::uint32_t flags = 0;
  PropSheet* sheet;
  HWND hwnd;
  int index = 0;
};

// One dialog item of a page bound to a property key of the shown object (low 16 bits the
// property, bits 16-20 the compound property holding it).
class LRTTESTAPI PropControl {
 public:
  static constexpr std::uint32_t kChanged = 0x1, kUpdating = 0x2, kKeepEnabled = 0x4;
  PropControl(PropPage* page, int id, std::uint32_t key);
  virtual ~PropControl() = default;
  virtual bool Validate() { return true; }
  virtual bool Activate();
  virtual void OnCommand(int) {}
  virtual bool Apply();
  virtual void DrawItem(const DRAWITEMSTRUCT*) {}
  virtual bool ReadControl() { return false; }
  bool CheckValid() { return (flags & kChanged) ? Validate() : true; }
  virtual bool Refresh() { return true; }
  virtual void OnMouseMove(WPARAM, POINT) {}

  bool GetPropertyValue(void* buffer);
  void PutPropertyValue(const void* buffer);
  void SetChanged(bool on) { flags = on ? flags | kChanged : flags & ~kChanged; }
  void SetKeepEnabled(bool on) { flags = on ? flags | kKeepEnabled : flags & ~kKeepEnabled; }
  // Tells the page (and through it the sheet) that the item holds a change.
  void Changed() const { SendMessageA(pageWindow, PSM_CHANGED, 0, 0); }

  HWND pageWindow;
  PropPage* page;
  int id;
  std::uint32_t key;
  std::uint32_t flags = 0;
  alignas(8) std::uint8_t value[256] = {};
  HWND window;
};

// The common procedure of every page dialog, after the page's own WM_INITDIALOG.
INT_PTR pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The page record of a page window.
LRTTESTAPI PropPage* pageOf(HWND window);
// The dialog procedure of a row of the page table; the common procedure for the "Undefined"
// page and a row past the table.
DLGPROC pageProcedureOfRow(std::uint32_t row);
// The Picture page's record, with its input-picture library and its chooser; and its "Add Custom
// Picture..." button.
PropPage* makePicturePage(HWND window, PropSheet* sheet, DLGPROC procedure);
void runPictureAssistant(PropPage* page);
// The item height of an owner-drawn list of a page (false: not one of the pages' own lists).
bool measurePageItem(HWND page, MEASUREITEMSTRUCT* item);

}  // namespace layoutrt
