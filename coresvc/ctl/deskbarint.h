// The desk bar's records and classes inside the library: the desk bar, its toolbars and their
// items, and the dock areas that hold the toolbars.
#pragma once
#include <windows.h>
#include "coresvc/deskbar.h"

namespace coresvc::desk {

class Toolbar;
class ButtonToolbar;
class TabGroupToolbar;
class ToolbarItem;
class DockArea;
class PageDockArea;
class TabDockArea;

struct DefinitionSlot {
  DWORD id;
  ToolbarItemDef** list;
};

struct OcxImageSlot {
  DWORD key;
  int index;
};

}  // namespace coresvc::desk

struct DeskBar {
  coresvc::desk::Toolbar** toolbars;
  int toolbarCount;
  coresvc::desk::DefinitionSlot definitions[10];
  coresvc::desk::OcxImageSlot ocxImages[50];
  HWND ownerWindow;
  HWND commandWindow;
  HWND clientWindow;
  HFONT font;
  DWORD flags;
  coresvc::desk::DockArea* topDock;
  coresvc::desk::DockArea* bottomDock;
  coresvc::desk::DockArea* leftDock;
  coresvc::desk::DockArea* rightDock;
  coresvc::desk::DockArea* floatDock;
  // The part of the command window's client area that the edge dock areas line, when the frame
  // gives one (SetDeskBarArea); otherwise they line the whole client area.
  RECT edgeArea;
  BOOL edgeAreaSet;
};

namespace coresvc::desk {

constexpr int kGroups = 13;
constexpr char kToolbarClass[] = "VNDLRUNToolbarClass32";
constexpr char kDockbarClass[] = "VNDLRUNDockbarClass32";
constexpr DWORD kOcxImageKey = 24170;

// Style and state bits of an item definition.
constexpr DWORD kStyleRightClick = 0x100;
constexpr DWORD kStyleOwnerTarget = 0x200;
constexpr DWORD kStyleOwnTexts = 0x400;
constexpr DWORD kStyleText = 0x1000;
constexpr DWORD kStyleImageTable = 0x2000;
constexpr DWORD kStylePicture = 0x4000;
constexpr DWORD kStyleBlank = 0x8000;
constexpr DWORD kStyleChildWindow = 0x60000;
constexpr DWORD kStatePushed = 0x1;
constexpr DWORD kStateDisabled = 0x2;
constexpr DWORD kStateChecked = 0x8;

inline bool IsHorizontalPosition(LONG code) { return code == 0 || code == 4 || code == 5 || code == 6; }
inline bool IsTracerToolbar(LONG id) { return id == 15120 || id == 15117; }

// ---- items ----

class SRVTESTAPI ToolbarItem {
 public:
  ToolbarItem(const ToolbarItemDef& def, Toolbar* owner, bool copy = false);
  virtual ~ToolbarItem();
  virtual void Measure();
  virtual HWND CreateItemWindow(HWND parent) { return nullptr; }
  virtual BOOL Draw(HDC dc) { return 1; }
  virtual void Mouse(UINT message, WPARAM keys) {}

  SIZE GetItemSize() const { return {rect.right - rect.left, rect.bottom - rect.top}; }
  LPCSTR TooltipText();
  LPCSTR StatusText();
  bool InGroupIndex(int i) const { return definition.index == (BYTE)i; }
  void NotifyCommand(DWORD extra, bool synchronous);
  bool IsChildWindow() const { return (definition.style & kStyleChildWindow) != 0; }

  DeskBar* deskBar;
  Toolbar* toolbar;
  DWORD itemFlags = 0;
  ToolbarItemDef definition;
  RECT rect = {};
  DWORD hot = 0;
  HANDLE handle = nullptr;

 private:
  char textBuffer[2][256] = {};
};

class ButtonItem : public ToolbarItem {
 public:
  ButtonItem(const ToolbarItemDef& def, Toolbar* owner);
  ButtonItem(const ButtonItem& other);  // the copy of a press
  ~ButtonItem() override;
  void Measure() override;
  BOOL Draw(HDC dc) override;
  void Mouse(UINT message, WPARAM keys) override;
  bool TrackPress(bool right);
  DWORD forceInside = 0;
};

class ChildWindowItem : public ToolbarItem {
 public:
  using ToolbarItem::ToolbarItem;
  ~ChildWindowItem() override;
 protected:
  HWND MakeControl(HWND parent, LPCSTR cls, DWORD exStyle, int height);
};

class ComboItem : public ChildWindowItem {
 public:
  using ChildWindowItem::ChildWindowItem;
  HWND CreateItemWindow(HWND parent) override;
};
class EditItem : public ChildWindowItem {
 public:
  using ChildWindowItem::ChildWindowItem;
  HWND CreateItemWindow(HWND parent) override;
};
class StaticItem : public ChildWindowItem {
 public:
  using ChildWindowItem::ChildWindowItem;
  HWND CreateItemWindow(HWND parent) override;
};
class TabItem : public ChildWindowItem {
 public:
  using ChildWindowItem::ChildWindowItem;
  void Measure() override;
  HWND CreateItemWindow(HWND parent) override;
};
class UpDownItem : public ChildWindowItem {
 public:
  using ChildWindowItem::ChildWindowItem;
  HWND CreateItemWindow(HWND parent) override;
};

// The start of group k in a page dock and in a tab strip's computed width.
int GroupStart(int k);

// The auto-repeat schedule of a pressed button: Due() says whether a repeat is due at the
// given time, and moves the schedule on when it is.
struct SRVTESTAPI RepeatSchedule {
  BYTE interval = 200;
  int counter = 1;
  DWORD last = 0;
  bool first = true;
  bool Due(DWORD now);
  // How long to wait from now until the next repeat is due (at least 1 ms).
  DWORD Wait(DWORD now) const;
};

// ---- toolbars ----

struct GroupRecord {
  ToolbarItem** items;
  int count;
  int currentPage;
  int paged;
};

class SRVTESTAPI Toolbar {
 public:
  Toolbar(DeskBar* bar, LONG id, LPCSTR name, DWORD flags);
  virtual ~Toolbar();
  virtual HWND CreateBarWindow(int x, int y) { return nullptr; }
  virtual void GetSize(LONG position, DWORD flags, SIZE* size, bool apply) {}
  virtual LRESULT MouseMove(int x, int y) { return 1; }
  virtual void RelayToTooltip(UINT message, WPARAM wParam, LPARAM lParam) {}
  virtual void Notify(NMHDR* header) {}
  virtual void Paint(HDC dc, const RECT& rect) {}
  virtual void Arrange() {}
  virtual void ChangeDock(DWORD flags, LONG position, POINT point);
  virtual void MoveTo(int x, int y);
  virtual void ContextMenu(UINT message, POINT point);
  virtual void SelectPage(int code, int position) {}

  bool IsTabGroup() const { return (flags & TBF_TABGROUP) != 0; }
  bool IsPage() const { return parentId >= 0; }
  void ChangePlacement(DWORD newFlags, LONG newPosition, POINT point);
  void ShowBar(bool show);
  void SaveBarState();
  void DestroyWindowForRebuild();
  void ReleaseFromDock();

  DWORD rebuilding = 0;
  LONG id;
  LPSTR name = nullptr;
  DeskBar* deskBar;
  HWND window = nullptr;
  DockArea* dockArea = nullptr;
  PageDockArea* childDock = nullptr;
  LONG position = 0;
  DWORD flags;
  LONG floatX = -1, floatY = -1;
  LONG parentId = -1;
  DWORD comboState = 1;
};

class SRVTESTAPI ButtonToolbar : public Toolbar {
 public:
  ButtonToolbar(DeskBar* bar, LONG id, LPCSTR name, DWORD flags, LONG parent, ToolbarCallback callback);
  ~ButtonToolbar() override;
  HWND CreateBarWindow(int x, int y) override;
  void GetSize(LONG position, DWORD flags, SIZE* size, bool apply) override;
  LRESULT MouseMove(int x, int y) override;
  void RelayToTooltip(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Notify(NMHDR* header) override;
  void Paint(HDC dc, const RECT& rect) override;
  void Arrange() override;
  void SelectPage(int code, int position) override;

  HWND FillToolbar(ToolbarItemDef** list, HWND target);
  BOOL AddItem(const ToolbarItemDef* record);
  LONG RemoveItem(const ToolbarItemDef* record, DWORD mode);
  BOOL LayoutToolbar();
  void ClearItems();
  ToolbarItem* MakeItem(const ToolbarItemDef& record);
  LRESULT SetItemState(DWORD message);
  void UncheckOthers(ToolbarItem* item);
  ToolbarItem* ItemAt(int group, int index);
  ToolbarItem* ItemByCommand(DWORD command);
  ToolbarItem* ItemByIds(DWORD command, DWORD tooltip, DWORD status);
  ToolbarItem* HitTest(int x, int y);
  LRESULT PassMouseToItem(UINT message, WPARAM wParam, int x, int y);
  void BeginCapture();
  void EndCapture();
  BOOL RebuildTooltips();
  void ShowItemHelp(ToolbarItem* item);
  void ClearStatusHelp();
  void ShowStatusText(LPCSTR text);
  void SetHotItem(ToolbarItem* item);
  HWND ButtonCoords(DWORD command, RECT* rect);
  void InvalidateItem(ToolbarItem* item);
  bool OnCurrentPage(const ToolbarItem* item) const;

  HWND tooltip = nullptr;
  ToolbarItem** items = nullptr;
  int itemCount = 0;
  LONG statusId = -1;
  GroupRecord groups[kGroups] = {};
  ToolbarCallback callback;
  ToolbarItem* hotItem = nullptr;
};

class SRVTESTAPI TabGroupToolbar : public Toolbar {
 public:
  TabGroupToolbar(DeskBar* bar, LONG id, LPCSTR name, DWORD flags, LONG parent);
  ~TabGroupToolbar() override;
  HWND CreateBarWindow(int x, int y) override;
  void GetSize(LONG position, DWORD flags, SIZE* size, bool apply) override;
  void ChangeDock(DWORD flags, LONG position, POINT point) override;
  void MoveTo(int x, int y) override;
  HWND tooltip = nullptr;
  TabDockArea* pageDock = nullptr;
};

// Assigns each group its run of the item array, in group order, by the group counts.
void AssignGroupItems(GroupRecord* groups, ToolbarItem** items);
// The toolbar of a window of the toolbar class, or null.
Toolbar* ToolbarOfWindow(HWND window);
// The caption height of a floating toolbar.
int GetToolbarCaptionHeight();
ATOM RegisterToolbarWindowClass(HINSTANCE module);
// Registers one of the desk bar's two window classes (global, double clicks, one pointer of
// extra bytes, the arrow cursor, the button face).
ATOM RegisterBarClass(HINSTANCE module, const char* name, WNDPROC procedure);
// Takes the entries a floating window does not offer off its system menu.
void StripSystemMenu(HWND window);
// A toolbar's window closed: "Off" for a toolbar of its own id, toolbar 0 hides or shows.
void ToolbarCloseStep(Toolbar* toolbar);
// The drag loop's decisions, apart from the loop itself.
struct DragTargets {
  RECT top, bottom, left, right;
};
enum class DragChoice { H, V, F };
// The frame chosen for the candidates H, V and F against the targets.
SRVTESTAPI DragChoice ChooseDragFrame(const RECT& h, const RECT& v, const RECT& f, const DragTargets& targets,
                                      bool horizontalOnly, bool mayFloat, bool haveV, DragChoice previous,
                                      LONG* position);
// Whether a drag from a docked place ends where it began (within 4 pixels).
SRVTESTAPI bool DragKeepsPlace(const RECT& start, const RECT& end);
BOOL TrackToolbarDrag(Toolbar* toolbar, HWND window, int x, int y, LRESULT hit);
void ApplyToolbarSize(Toolbar* toolbar, SIZE size);

// ---- dock areas ----

struct DockNode {
  Toolbar* toolbar;
  DWORD reserved;
  DockNode* next;
  DWORD newRow;
};

class SRVTESTAPI DockArea {
 public:
  explicit DockArea(DeskBar* bar) : deskBar(bar) {}
  virtual ~DockArea();
  virtual BOOL Attach(Toolbar* toolbar, POINT* point, int width, int height) = 0;
  virtual void Release(Toolbar* toolbar);
  virtual void FrameResized(int width, int height) {}
  virtual LRESULT WindowCreated(HWND window);
  virtual SIZE AvailableSize();
  virtual BOOL NcLButtonDown(LRESULT hit, POINT point) { return 0; }
  virtual LRESULT NcCalcSize(HWND window, WPARAM wParam, LPARAM lParam);
  virtual BOOL NcPaint(HWND window);
  virtual void Reposition() {}
  virtual void ShowToolbar(Toolbar* toolbar, bool visible);
  virtual void Arrange(DockNode* placed, const RECT* rect, POINT* out) {}

  DockNode* InsertNode(DockNode* after, Toolbar* toolbar, bool newRow);
  DockNode* RemoveNode(Toolbar* toolbar);
  DockNode* Last() const;
  RECT NodeRect(DockNode* node) const;
  // The sum of the thickest toolbar of each row (or column), plus 4 when not 0; 0 without a
  // window.
  int LinesThickness(bool columns) const;
  int RowsHeight() const { return LinesThickness(false); }
  int ColumnsWidth() const { return LinesThickness(true); }
  // Places the toolbars in rows (or columns) and gives the dock window their thickness.
  void ArrangeLines(bool columns, DockNode* placed, const RECT* rect, POINT* out);
  void ShowDocked(bool visible);
  int StatusBarHeight() const;
  // The frame's area for the edge docks (SetDeskBarArea), or false when it gave none.
  bool EdgeArea(RECT* area) const;
  // The height (or, for columns, the width) this dock's window takes; 0 without a window.
  int WindowThickness(bool columns) const;

  DeskBar* deskBar;
  HWND window = nullptr;
  DockNode* head = nullptr;
  LONG count = 0;
};

class TopDockArea : public DockArea {
 public:
  using DockArea::DockArea;
  BOOL Attach(Toolbar* toolbar, POINT* point, int width, int height) override;
  void FrameResized(int width, int height) override;
  void Reposition() override;
  void Arrange(DockNode* placed, const RECT* rect, POINT* out) override;
 protected:
  BOOL PlaceInRows(Toolbar* toolbar, POINT* point, int width, int height);
};

class BottomDockArea : public TopDockArea {
 public:
  using TopDockArea::TopDockArea;
  BOOL Attach(Toolbar* toolbar, POINT* point, int width, int height) override;
  void FrameResized(int width, int height) override;
  void Reposition() override;
  LRESULT NcCalcSize(HWND window, WPARAM wParam, LPARAM lParam) override;
  BOOL NcPaint(HWND window) override { return 0; }
};

class LeftDockArea : public DockArea {
 public:
  using DockArea::DockArea;
  BOOL Attach(Toolbar* toolbar, POINT* point, int width, int height) override;
  void FrameResized(int width, int height) override;
  void Reposition() override;
  SIZE AvailableSize() override;
  void Arrange(DockNode* placed, const RECT* rect, POINT* out) override;
 protected:
  BOOL PlaceInColumns(Toolbar* toolbar, POINT* point, int width, int height);
  int EdgeHeight(int h) const;
};

class RightDockArea : public LeftDockArea {
 public:
  using LeftDockArea::LeftDockArea;
  BOOL Attach(Toolbar* toolbar, POINT* point, int width, int height) override;
  void FrameResized(int width, int height) override;
  void Reposition() override;
};

class FloatDockArea : public DockArea {
 public:
  using DockArea::DockArea;
  BOOL Attach(Toolbar* toolbar, POINT* point, int width, int height) override;
  void Release(Toolbar* toolbar) override;
  LRESULT NcCalcSize(HWND window, WPARAM wParam, LPARAM lParam) override;
  BOOL NcPaint(HWND window) override { return 0; }
  void ShowToolbar(Toolbar* toolbar, bool visible) override;
};

class SRVTESTAPI FloatFrameDockArea : public FloatDockArea {
 public:
  using FloatDockArea::FloatDockArea;
  BOOL Attach(Toolbar* toolbar, POINT* point, int width, int height) override;
  void Release(Toolbar* toolbar) override;
  LRESULT WindowCreated(HWND window) override;
  BOOL NcLButtonDown(LRESULT hit, POINT point) override;
  void Reposition() override;
  void ShowToolbar(Toolbar* toolbar, bool visible) override;
};

class SRVTESTAPI TabDockArea : public DockArea {
 public:
  TabDockArea(DeskBar* bar, LONG x, LONG y) : DockArea(bar), savedX(x), savedY(y) {}
  BOOL Attach(Toolbar* toolbar, POINT* point, int width, int height) override;
  void Release(Toolbar* toolbar) override;
  BOOL SelectTabPage(int index);
  BOOL SelectTabPageById(LONG id);
  Toolbar* GetSelectedTabPage();
  int selected = -1;
  LONG savedX, savedY;
};

class PageDockArea : public DockArea {
 public:
  PageDockArea(DeskBar* bar, LONG parent, int groupAfter) : DockArea(bar), parentId(parent), group(groupAfter) {}
  BOOL Attach(Toolbar* toolbar, POINT* point, int width, int height) override;
  void Release(Toolbar* toolbar) override;
  void Reposition() override;
  LONG parentId;
  int group;
};

ATOM RegisterDockbarWindowClass(HINSTANCE module);
HWND CreateDockbarWindow(DockArea* dock, HWND parent, int x, int y);

// ---- the desk bar's internal operations ----

// Builds a definition list from the bytes of a definition resource (LoadToolBar's work once the
// resource is found): the number of records, 0 with a null list when the blocks run past the end.
SRVTESTAPI int ParseToolbarDefinition(const BYTE* data, DWORD size, HWND target, HINSTANCE module,
                                      ToolbarItemDef*** list);

SRVTESTAPI Toolbar* FindToolbar(DeskBar* bar, LONG id);
Toolbar* FindToolbarByName(DeskBar* bar, LPCSTR name);
BOOL ForgetToolbar(DeskBar* bar, LONG id);
SRVTESTAPI void ShowToolbarProperties(DeskBar* bar, LONG id);
void NotifyDeskBarLayout(DeskBar* bar);
void ToolbarContextMenu(DeskBar* bar, LONG id, HWND window, POINT point);
int OcxImageIndex(DeskBar* bar, DWORD key);
// The rows of the dock areas that the frame holds, in the order top, left, right, bottom.
void RepositionEdgeDocks(DeskBar* bar);

}  // namespace coresvc::desk
