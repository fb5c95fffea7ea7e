// TLVUI90, the maker's user-interface library: toolbars built from an application's item
// table, the status bar, docking rows on the four sides of a frame and floating toolbar
// windows, the layout files of both, document tabs, the customisation manager and its
// notifications, and the command-string parser through which items find their texts.
//
// One toolbar set per process. Items are made by the constructors of the item table, live
// on a toolbar (or the status bar) and are asked for their texts, states and drawing
// through their virtual operations; a clicked button sends its command to the toolbar's
// command window (its owner, else its parent).
#pragma once
#include <utility>
#include <vector>

#include "mfc/mfc.h"

// What the library exports; everything else in it is its own.
#define TLVUI90API __attribute__((visibility("default")))

class WTolvoToolBar;
class WTolvoStatusBar;
class WTolvoToolBarItem;
class WCmdStringParser;
class WCustomizeMgr;
class WDocTabCtrlDataSrc;
class WTolvoDockingManager;

// ---------------------------------------------------------------------------------------
// Start-up.
struct TTlvUiInitData {
  LPCSTR pszFrameLayoutFile = nullptr;  // "...\sframe.ini", or null when unknown
  LPCSTR pszConfigFolder = nullptr;     // where the layout files live, or null
  LPCSTR pszLayoutPrefix = nullptr;     // first part of the layout file names ("VDL_EN_RUN_")
  LPCSTR pszApplicationKey = nullptr;   // the application's key ("VandrelApp")
  LPCSTR pszVersion = nullptr;          // the version text ("1.00")
  int nCustomizeId = 0;                 // passed through (104)
  WCmdStringParser* pParser = nullptr;  // the application's command-string parser
};

// Keeps copies of the record's texts; the parser must outlive the library's use. A second
// call replaces the first record. False (ERROR_INVALID_PARAMETER) without a record.
TLVUI90API BOOL TLVUIInit(const TTlvUiInitData* data);
// Frees what TLVUIInit and the toolbars hold (the toolbars themselves are destroyed first).
TLVUI90API void TLVUIExit();
// The process's copy of the start-up record (fields null before TLVUIInit).
TLVUI90API const TTlvUiInitData* TLVUIGetInitData();
// Told by the frame when the system colours or settings change: cached colours and fonts
// are made again and the bars repainted.
TLVUI90API void TLVUISysColorChange();
TLVUI90API void TLVUISettingChange();

// The layout file names: configuration folder + "\" + prefix + "bars.cfg" or "sbar.cfg".
// Without a configuration folder the user's folder of the Windows directory is used.
TLVUI90API CString TLVUIToolBarLayoutPath();
TLVUI90API CString TLVUIStatusBarLayoutPath();

// ---------------------------------------------------------------------------------------
// Command texts. Under a command id a text reads "status\nbutton\ntooltip"; under a keyed
// id it holds parts that each begin with 0x01 and a key ("SB=", "BT=", "TT=", "MT=").
enum WCmdStringPart { CSP_STATUSBAR = 1, CSP_BUTTON = 2, CSP_TOOLTIP = 3, CSP_MENUTIP = 4 };
// Flag of the text operations: remove the '&' of mnemonics (a literal "&&" stays one '&').
#define CSP_STRIPMNEMONIC 0x0001

class TLVUI90API WCmdStringParser {
 public:
  WCmdStringParser() = default;
  virtual ~WCmdStringParser();
  virtual BOOL GetStatusBarText(UINT id, CString& text, int flag = 0);
  virtual BOOL GetToolTipText(UINT id, CString& text, int flag = 0);
  virtual BOOL GetMenuTipText(UINT id, CString& text, int flag = 0);
  virtual BOOL GetButtonText(UINT id, CString& text);
  // Part `part` (WCmdStringPart) of resource text `id` in either layout; false and an
  // empty text when the resource library has no such text or part. In the plain layout
  // the menu tip is the status text.
  BOOL GetString(UINT id, int part, CString& text, int flag = 0);
  // Splits a text that is already loaded.
  static BOOL ParseString(LPCSTR source, int part, CString& text, int flag = 0);
};

// The parser of the start-up record, or a plain library parser when none was given.
TLVUI90API WCmdStringParser* TLVUIGetParser();

// ---------------------------------------------------------------------------------------
// Customisation.
//
// WM_CUSTOMIZENOTIFY goes to the frame that owns the toolbars: wParam a code below, lParam
// the code's record (or null). The frame's base answers 1 to each.
#define WM_CUSTOMIZENOTIFY 21512
enum WCustomizeNotifyCode {
  CZN_BEGINCUSTOMIZE = 1,   // the customisation sheet opened (record null)
  CZN_TOOLBARLIST = 2,      // the user asks for the toolbar list (record null)
  CZN_ENDCUSTOMIZE = 3,     // the customisation sheet closed (record null)
  CZN_TOOLBARCREATED = 4,   // WCZNToolBar
  CZN_CONTEXTMENU = 5,      // WCZNContextMenu: a toolbar's context menu is being built
  CZN_CONTEXTCOMMAND = 6,   // WCZNContextCommand: a context-menu command was chosen
  CZN_TOOLBARDELETED = 7,   // WCZNToolBar
  CZN_BEGINBUTTONMOVE = 8,  // WCZNButton: a button starts moving to another toolbar
  CZN_BUTTONREMOVED = 9,    // WCZNButton: a button was taken off a toolbar
  CZN_BUTTONADDED = 10,     // WCZNButton: a button was put on a toolbar
  CZN_TOOLBARDOCKED = 11,   // WCZNToolBar: docked at another side, or floated
  CZN_TOOLBARHIDDEN = 12,   // WCZNToolBar
  CZN_TOOLBARSHOWN = 13,    // WCZNToolBar
};
struct WCZNToolBar {
  UINT nToolBarId;
};
struct WCZNContextMenu {
  UINT nToolBarId;
  HMENU hMenu;  // items appended here appear in the menu
};
struct WCZNContextCommand {
  UINT nToolBarId;
  UINT nCommandId;
};
struct WCZNButton {
  UINT nToolBarId;
  int nIndex;        // the button's place on that toolbar
  UINT* pCommandId;  // the button's command id
  WTolvoToolBarItem* pItem = nullptr;  // the button itself (deleted after a removal's notice)
};

// The customisation manager: the application's modes, each with its own content of the
// toolbars that are made per mode (flag TBF_PERMODE). The application derives from it and
// answers the mode of the moment; one manager serves the process (the last initialised).
class TLVUI90API WCustomizeMgr {
 public:
  WCustomizeMgr();
  virtual ~WCustomizeMgr();
  // Makes this the process's manager; the number is passed through (104).
  BOOL Initialize(int id);
  int GetId() const { return m_nId; }
  // The modes in order; false when count is negative or the list is missing for count > 0.
  BOOL RegisterApplicationModes(const UINT* modes, int count);
  int GetModeCount() const;
  UINT GetModeAt(int index) const;  // 0 outside the list
  int FindMode(UINT mode) const;    // the mode's index, or -1
  // The customisation mode of the moment; the base answers the first registered mode.
  virtual UINT GetCurrentCustomizeMode();
  // While the customisation sheet is open.
  BOOL IsCustomizing() const { return m_bCustomizing; }
  void SetCustomizing(BOOL on) { m_bCustomizing = on; }

 private:
  int m_nId = 0;
  CUIntArray m_modes;
  BOOL m_bCustomizing = FALSE;
};
TLVUI90API WCustomizeMgr* TLVUIGetCustomizeMgr();  // null before one is initialised

// The customisation sheet and its toolbar page: while it is open the library is in
// customisation mode (items show the library's texts; buttons can be dragged between
// toolbars and off them). The toolbar page lists every toolbar with its visibility.
class TLVUI90API WToolPage {
 public:
  WToolPage() = default;
  virtual ~WToolPage() = default;
};
class TLVUI90API WCustomizeSheet {
 public:
  WCustomizeSheet(LPCSTR title, CWnd* owner, int startPage = 0);
  virtual ~WCustomizeSheet();
  void AddPage(WToolPage* page);
  // Runs the sheet modally: IDOK or IDCANCEL; -1 when it has no page or no owner frame.
  virtual INT_PTR DoModal();
  HWND GetSafeHwnd() const { return m_hWnd; }

 private:
  CString m_strTitle;
  CWnd* m_pOwner;
  int m_nStartPage;
  CPtrArray m_pages;
  HWND m_hWnd = nullptr;
};

// The toolbar list: a menu of every toolbar, checked when shown; choosing one shows or
// hides it. Answers the toolbar id chosen, 0 when cancelled.
TLVUI90API UINT TLVUIToolBarListDialog(CWnd* owner);

// ---------------------------------------------------------------------------------------
// The item table.
typedef WTolvoToolBarItem* (*TBItemConstructor)();
struct ItemData {
  UINT nCommandId;    // 0 for the spacer
  UINT nCompanionId;  // a combo's paired button, else 0
  TBItemConstructor pfnConstruct;
  int nImageRow;  // cell of the image grids
  int nImageColumn;
  int nReserved;
};

// What an item is created from: its table row, and for a run-time item the instance data.
struct TBItemCreateData {
  const ItemData* pRow;  // null for an item without a row
  UINT nCommandId;
  void* pInstanceData;
  int nButtonSize;  // TBS_SMALL or TBS_LARGE
};
// Button sizes (the size values of GetButtonBitmap): 0 small (16 x 16 images), 1 large
// (24 x 24), 2 small in a vertical bar.
enum { TBS_SMALL = 0, TBS_LARGE = 1, TBS_SMALLVERTICAL = 2 };

// Style bits of an item's first style word.
#define TBIS_STATIC 0x0002    // not pressed like a button
#define TBIS_TEXT 0x0008      // draws its text
#define TBIS_CHECKED 0x0010   // shown pressed
#define TBIS_HIDDEN 0x0040    // takes no place
#define TBIS_DISABLED 0x0080  // shown disabled, does not act
// Second style word.
#define TBIS2_STRETCH 0x0020  // takes the room its region leaves

// Image cells of TIMBData: row in the low 16 bits, column in the high 16 bits.
#define TBI_IMAGECELL(row, column) ((DWORD)(((DWORD)(column) << 16) | ((row)&0xFFFF)))

// The item base. The first operations stand in the order of the item operation table.
class TLVUI90API WTolvoToolBarItem {
 public:
  WTolvoToolBarItem();
  virtual ~WTolvoToolBarItem();
  // Stores or loads the item's own data in the saved layout; the base stores its style
  // words and its text. Answers 1.
  virtual BOOL Archive(CArchive& ar, int version);
  // Puts the item on the bar: command id, image cell and instance data from the record.
  virtual BOOL CreateTolvoToolBarItem(WTolvoToolBar* bar, const TBItemCreateData* data);
  virtual void GetHelpText(CString& text);  // the status-bar text of the command
  virtual void GetToolTipText(CString& text, int flag);
  virtual UINT GetUpdateUIID();                   // the command id
  virtual BOOL IsCopy(WTolvoToolBarItem* other);  // same class and same command id
  virtual void EnableItem(BOOL enable);
  virtual void OnTBContextMenu(POINT screen);  // the toolbar's context menu
  // Further operations.
  virtual void Draw(HDC dc);
  virtual void UpdateItem();  // refresh from the application's state
  virtual SIZE GetItemSize(BOOL vertical);
  virtual void ShowItem(BOOL show);
  virtual BOOL IsItemEnabled();
  virtual BOOL IsItemVisible();
  virtual void SetCheck(int check);  // 0 or 1
  virtual int GetCheck();
  virtual void OnTBMouseMove(UINT keys, POINT point);  // toolbar client coordinates
  virtual void OnTBLButtonDown(UINT keys, POINT point);
  virtual void OnTBLButtonUp(UINT keys, POINT point);
  virtual void OnTBRButtonDown(UINT keys, POINT point);
  // The window of an item that is a window (a combo box), else null.
  virtual HWND GetItemWindow();

  void SetItemText(LPCSTR text);
  const CString& GetItemText() const { return m_strText; }
  void SetItemLength(int length);  // width in pixels (a status pane's length)
  int GetItemLength() const { return m_nLength; }
  void SetItemInstanceData(void* data) { m_pInstanceData = data; }
  void* GetItemInstanceData() const { return m_pInstanceData; }
  UINT GetCommandId() const { return m_nCommandId; }
  void SetCommandId(UINT id) { m_nCommandId = id; }
  int GetImageRow() const { return m_nImageRow; }
  int GetImageColumn() const { return m_nImageColumn; }
  void SetImageCell(int row, int column);
  WTolvoToolBar* GetToolBar() const { return m_pToolBar; }
  BOOL IsCreated() const { return m_pToolBar != nullptr; }
  const RECT& GetItemRect() const { return m_rect; }
  void SetItemRect(const RECT& rect) { m_rect = rect; }
  void Invalidate();  // repaints the item's place

  DWORD m_dwStyle = 0;          // TBIS_*
  DWORD m_dwStyle2 = 0;         // TBIS2_*
  LPCSTR m_pszLabel = nullptr;  // a label drawn before a window item (not owned)

 protected:
  friend class WTolvoToolBar;
  friend class WTolvoStatusBar;
  UINT m_nCommandId = 0;
  int m_nImageRow = 0;
  int m_nImageColumn = 0;
  int m_nLength = 0;
  void* m_pInstanceData = nullptr;
  WTolvoToolBar* m_pToolBar = nullptr;
  RECT m_rect{};
  CString m_strText;
  BOOL m_bHot = FALSE;
  BOOL m_bPressed = FALSE;
};

class TLVUI90API WTolvoToolBarSpacer : public WTolvoToolBarItem {
 public:
  WTolvoToolBarSpacer();
  static WTolvoToolBarItem* ConstructItem();
  void Draw(HDC dc) override;
  SIZE GetItemSize(BOOL vertical) override;
};

// A push button with an image cell of the grids.
class TLVUI90API WTolvoToolBarButton : public WTolvoToolBarItem {
 public:
  WTolvoToolBarButton();
  static WTolvoToolBarItem* ConstructItem();
  // The button operations.
  virtual void OnTBButtonClicked();  // sends WM_COMMAND with the command id
  virtual void GetButtonText(CString& text);
  virtual HBITMAP GetButtonBitmap(int size);  // an image of its own; null: the grid's cell
  void Draw(HDC dc) override;
  SIZE GetItemSize(BOOL vertical) override;
  void OnTBLButtonDown(UINT keys, POINT point) override;
  void OnTBLButtonUp(UINT keys, POINT point) override;
  void OnTBMouseMove(UINT keys, POINT point) override;
  // The window that receives the button's commands.
  HWND GetCommandWindow() const;
};
// A button that stays pressed after a click until another radio of its group (the run of
// radios it stands in) is clicked.
class TLVUI90API WTolvoToolBarRadio : public WTolvoToolBarButton {
 public:
  WTolvoToolBarRadio();
  static WTolvoToolBarItem* ConstructItem();
  void OnTBButtonClicked() override;
};
// A button that toggles between pressed and released.
class TLVUI90API WTolvoToolBarAutoCheck : public WTolvoToolBarButton {
 public:
  WTolvoToolBarAutoCheck();
  static WTolvoToolBarItem* ConstructItem();
  void OnTBButtonClicked() override;
};

// A button with a drop-down list of entries; its face shows the selected entry.
struct TIMBData {
  LPCSTR pszText;
  UINT nCommandId;
  DWORD dwImageCell;  // TBI_IMAGECELL(row, column)
};
class TLVUI90API WTBImagedMenuButton : public WTolvoToolBarButton {
 public:
  WTBImagedMenuButton();
  ~WTBImagedMenuButton() override;
  int AddItem(const TIMBData& data);  // the entry's index
  int GetEntryCount() const;
  const TIMBData* GetEntry(int index) const;  // null outside
  void SetSelectedItem(int index);
  int GetSelectedItem() const { return m_nSelected; }
  void OnTBButtonClicked() override;  // the selected entry's command
  void Draw(HDC dc) override;
  SIZE GetItemSize(BOOL vertical) override;
  void OnTBLButtonDown(UINT keys, POINT point) override;

  BOOL m_bDropDown = TRUE;  // the arrow part opens the entries
  int m_nFaceMode = 0;      // 3: the face shows the selected entry's image, else the button's

 protected:
  struct Entry;
  CPtrArray m_entries;
  int m_nSelected = 0;
};

// A window item: a combo box on the toolbar. The derived class creates the window (with
// the toolbar as parent) in CreateTolvoToolBarItem before calling the base operation.
class WTolvoComboBox;
class WTolvoToolBarCombo;

// Status-bar items.
class TLVUI90API WTBIStatusText : public WTolvoToolBarItem {
 public:
  WTBIStatusText();
  static WTolvoToolBarItem* ConstructItem();
  void Draw(HDC dc) override;
  SIZE GetItemSize(BOOL vertical) override;
};
class TLVUI90API WTBITime : public WTBIStatusText {
 public:
  WTBITime();
  static WTolvoToolBarItem* ConstructItem();
  void UpdateItem() override;  // the local time, "HH:MM"
};
class TLVUI90API WTBIDate : public WTBIStatusText {
 public:
  WTBIDate();
  static WTolvoToolBarItem* ConstructItem();
  void UpdateItem() override;  // the local date, "DD.MM.YYYY"
};
// Keyboard-lock indicators: the text shows while the lock is on.
class TLVUI90API WTBIKeyStateStatus : public WTBIStatusText {
 public:
  WTBIKeyStateStatus(int virtualKey, LPCSTR text);
  void UpdateItem() override;
  void Draw(HDC dc) override;
  BOOL IsLockOn() const { return m_bOn; }

 private:
  int m_nKey;
  BOOL m_bOn = FALSE;
};
class TLVUI90API WTBICapsLockStatus : public WTBIKeyStateStatus {
 public:
  WTBICapsLockStatus();
  static WTolvoToolBarItem* ConstructItem();
};
class TLVUI90API WTBINumLockStatus : public WTBIKeyStateStatus {
 public:
  WTBINumLockStatus();
  static WTolvoToolBarItem* ConstructItem();
};
class TLVUI90API WTBIScrollLockStatus : public WTBIKeyStateStatus {
 public:
  WTBIScrollLockStatus();
  static WTolvoToolBarItem* ConstructItem();
};

// ---------------------------------------------------------------------------------------
// Document tabs: a data source of (window, title) entries that tab views show.
class WDocTabCtrlDataSrc;
class TLVUI90API WLinkedTabCtrl {
 public:
  WLinkedTabCtrl() = default;
  virtual ~WLinkedTabCtrl();
  void SetDataSource(WDocTabCtrlDataSrc* source);
  WDocTabCtrlDataSrc* GetDataSource() const { return m_pSource; }
  // Told by the data source after every change.
  virtual void OnDataSourceChanged() {}

 private:
  WDocTabCtrlDataSrc* m_pSource = nullptr;
};

class TLVUI90API WDocTabCtrlDataSrc {
 public:
  WDocTabCtrlDataSrc() = default;
  virtual ~WDocTabCtrlDataSrc();  // views forget it
  // A tab for the window with the title; an existing tab of the window takes the title
  // and is selected. Answers the tab's index, -1 for a null window.
  int Add(HWND window, LPCSTR title);
  BOOL Remove(HWND window);  // false when the window has no tab
  BOOL SetTitle(HWND window, LPCSTR title);
  BOOL Select(HWND window);  // false when the window has no tab
  int Find(HWND window) const;
  int GetCount() const;
  HWND GetWindowAt(int index) const;  // null outside
  CString GetTitleAt(int index) const;
  int GetSelected() const { return m_nSelected; }  // -1 when none
  void RemoveAll();

  void AddView(WLinkedTabCtrl* view);
  void RemoveView(WLinkedTabCtrl* view);

 private:
  void Changed();
  struct Tab {
    HWND window;
    CString title;
  };
  VrArray<Tab*> m_tabs;
  CPtrArray m_views;
  int m_nSelected = -1;
};

// The tab-control item: draws the data source's tabs; a click selects a tab and sends
// the frame WM_NOTIFY with code TCN_DOCTABCLICK from the item's command id.
#define TCN_DOCTABCLICK 1
struct NMDOCTAB {
  NMHDR hdr;
  int nIndex;    // the clicked tab
  HWND hWindow;  // its window
};
class TLVUI90API WTBITabCtrl : public WTolvoToolBarItem, public WLinkedTabCtrl {
 public:
  WTBITabCtrl();
  static WTolvoToolBarItem* ConstructItem();
  void Draw(HDC dc) override;
  SIZE GetItemSize(BOOL vertical) override;
  void OnTBLButtonDown(UINT keys, POINT point) override;
  void OnDataSourceChanged() override;
  int TabFromPoint(POINT point) const;  // -1 when none
};

// ---------------------------------------------------------------------------------------
// Toolbars.
//
// Dock sides of a toolbar; a floating toolbar answers TBD_FLOAT.
enum { TBD_FLOAT = 0, TBD_TOP = 2, TBD_LEFT = 3, TBD_BOTTOM = 4, TBD_RIGHT = 5 };
// Toolbar flags (AddDefaultTolvoToolBar): shown at first start; content per mode.
#define TBF_VISIBLE 0x0001
#define TBF_PERMODE 0x1000
// In a per-mode list, this entry ends one mode's content.
#define TB_MODELIST_BREAK 0xFFFFFFFFu

class TLVUI90API WTolvoToolBar : public CWnd {
  DECLARE_DYNAMIC(WTolvoToolBar)
 public:
  WTolvoToolBar();
  ~WTolvoToolBar() override;  // deletes its items

  // Creates the bar's window docked at `side` of the frame (TBD_FLOAT: floating where it
  // last floated), and puts on it the items that a layout load gave it.
  BOOL CreateBar(CFrameWnd* frame, LPCSTR name, UINT id, DWORD flags, int side);
  const CString& GetName() const { return m_strName; }
  UINT GetId() const { return m_nId; }
  DWORD GetFlags() const { return m_dwFlags; }
  CFrameWnd* GetFrame() const { return m_pFrame; }
  HWND GetCommandWindow() const;  // the owner when there is one, else the parent

  // Items.
  int GetItemCount() const;
  WTolvoToolBarItem* GetItem(int index) const;  // null outside
  int FindItem(UINT commandId) const;           // first index, -1 when none
  int IndexOf(const WTolvoToolBarItem* item) const;
  // Makes an item from the table row of `commandId` (0: a spacer) and inserts it at
  // `position` (-1: at the end). Answers its index, -1 when the id has no row or the
  // constructor failed.
  int InsertItem(UINT commandId, int position = -1, void* instanceData = nullptr);
  // Puts an item that was made elsewhere on the bar (the bar owns it then).
  int InsertItemObject(WTolvoToolBarItem* item, const TBItemCreateData* data, int position = -1);
  BOOL RemoveItem(int index);  // deletes the item
  WTolvoToolBarItem* DetachItem(int index);
  void RemoveAllItems();
  // For a per-mode toolbar: the content of the mode's list (the current mode when 0). The
  // content the bar showed is kept for its own list (with the user's changes) and comes back
  // when a mode of that list is applied again; a list never shown has its default content.
  void ApplyMode(UINT mode = 0);
  UINT GetAppliedMode() const { return m_nMode; }

  // Docking.
  int GetDockSide() const { return m_nSide; }
  BOOL IsFloating() const { return m_nSide == TBD_FLOAT; }
  // Items in a column: docked left or right, or floating upright.
  BOOL IsVertical() const {
    return m_nSide == TBD_LEFT || m_nSide == TBD_RIGHT || (m_nSide == TBD_FLOAT && m_bFloatVertical);
  }
  // Docks the bar at `side`; coming from another side or floating, it takes a row of its
  // own after the side's rows.
  BOOL Dock(int side);
  // Docks the bar in row `row` of `side`, `offset` pixels from the row's start (bars of a
  // row stand side by side in the order of their offsets; one that would overlap its
  // neighbour is pushed along).
  BOOL DockAt(int side, int row, int offset);
  BOOL Float(int x, int y, BOOL vertical);  // screen position of the floating window
  HWND GetFloatingFrame() const { return m_hFloat; }
  // Bars docked at one side with the same row number share a row; lower rows lie nearer
  // the frame's edge.
  int GetRow() const { return m_nRow; }
  void SetRow(int row) { m_nRow = row; }
  int GetRowOffset() const { return m_nRowOffset; }
  void SetRowOffset(int offset) { m_nRowOffset = offset < 0 ? 0 : offset; }
  BOOL IsBarVisible() const { return m_bVisible; }
  BOOL ShowBar(BOOL show);
  // Destroys the bar's windows (its floating frame too); the object and its items stay.
  void DestroyBar();
  virtual SIZE CalcSize() const;  // the room the bar needs in its orientation
  virtual void LayoutItems();
  int GetButtonSize() const;

  // Refreshes every item: UpdateItem, then the command update through the frame.
  void UpdateItems(BOOL commandUpdate);
  // The bar's context menu at a screen point: the toolbars to show or hide, the toolbar
  // list, and what the frame adds on CZN_CONTEXTMENU.
  void ShowContextMenu(POINT screen);
  // The item under a client point, or null.
  WTolvoToolBarItem* ItemFromPoint(POINT point) const;
  // Draws a cell of the current image grid (disabled: greyed) at x, y.
  void DrawImageCell(HDC dc, int row, int column, int x, int y, BOOL disabled) const;

  // Stores or loads the bar: name, id, flags, visibility, side, row, floating position,
  // and each item's command id and archived data.
  void ArchiveBar(CArchive& ar, int version);

  // Operations by name on the toolbars of `owner` (the frame); all answer false (or the
  // value stated) for a name that has no toolbar.
  static WTolvoToolBar* FindToolBar(LPCSTR name, CWnd* owner);
  static WTolvoToolBar* FindToolBarById(UINT id, CWnd* owner);
  static BOOL IsToolBarVisible(LPCSTR name, CWnd* owner);
  static BOOL ShowToolBar(LPCSTR name, BOOL show, CWnd* owner);
  static BOOL ToggleToolBar(LPCSTR name, CWnd* owner);
  static BOOL CreateToolBar(LPCSTR name, CWnd* owner);  // empty, docked at the top
  static BOOL DeleteToolBar(LPCSTR name, CWnd* owner);
  static BOOL RemoveAllToolBarItems(LPCSTR name, CWnd* owner);
  static BOOL FloatToolBar(LPCSTR name, int x, int y, BOOL vertical, CWnd* owner);
  static BOOL DockToolBar(LPCSTR name, int side, CWnd* owner);
  static int GetToolBarDockSide(LPCSTR name, CWnd* owner);           // -1 when there is none
  static BOOL GetToolBarRect(LPCSTR name, RECT* rect, CWnd* owner);  // screen rectangle
  // Adds an item of the table row `itemType` with the instance data at `position`
  // (-1: the end); true when added.
  static BOOL AddToolBarItem(LPCSTR name, UINT itemType, void* instanceData, int position, CWnd* owner);
  static BOOL RemoveToolBarItem(LPCSTR name, int index, CWnd* owner);
  static BOOL RemoveToolBarItemByData(LPCSTR name, void* instanceData, CWnd* owner);
  static BOOL GetToolBarName(UINT id, CString& name, CWnd* owner);
  static UINT GetToolBarId(LPCSTR name, CWnd* owner);  // 0 when there is none
  static int GetToolBarCount(CWnd* owner);
  static BOOL GetToolBarNameAt(int index, CString& name, CWnd* owner);
  static BOOL IsToolBarVisibleAt(int index, CWnd* owner);
  // Refreshes the items' states and texts: of the frame's bars, or of every bar when the
  // frame is null. Flags: TBU_TEXTS refreshes only texts, without the command update.
  static void ForceUpdate(UINT flags, CWnd* frame);
  // Ends any tooltip shown.
  static void CancelToolTips();
  // The bar's tooltip window (the common tooltip control): one tool per item, whose text
  // is the item's GetToolTipText; no tips while customising. Null for the status bar.
  HWND GetToolTipWindow() const { return m_hToolTip; }

 protected:
  DECLARE_MESSAGE_MAP()
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  void Paint(HDC dc);
  void DrawGripper(HDC dc) const;
  void OnMouse(UINT message, UINT keys, POINT point);
  // Puts on the bar the items that a layout load gave it.
  void CreatePendingItems();
  void EndButtonDrag(int index, POINT screen);
  void EndBarDrag(POINT screen);
  // The tooltip's tools follow the items' places.
  void UpdateToolTips();
  // Shows the status-bar prompt of an item (the frame's idle text for none).
  void ShowItemPrompt(WTolvoToolBarItem* item);
  // While an item is hot a timer watches for the pointer leaving the bar.
  static constexpr UINT_PTR kHoverTimer = 0x7B01;
  static constexpr UINT kHoverInterval = 100;

  CString m_strName;
  UINT m_nId = 0;
  DWORD m_dwFlags = 0;
  CFrameWnd* m_pFrame = nullptr;
  VrArray<WTolvoToolBarItem*> m_items;
  int m_nSide = TBD_TOP;
  int m_nRow = 0x7FFFFFFF;
  int m_nRowOffset = 0;
  POINT m_ptGrab{};  // where the gripper was taken (bar client coordinates)
  BOOL m_bVisible = TRUE;
  BOOL m_bFloatVertical = FALSE;
  POINT m_ptFloat{200, 200};
  HWND m_hFloat = nullptr;
  UINT m_nMode = 0;
  // A per-mode bar's content of the lists it does not show: for each list's place among the
  // registered modes, its items (command id and the item's own data).
  struct KeptItem {
    UINT command;
    std::vector<BYTE> data;
  };
  std::vector<std::pair<int, std::vector<KeptItem>>> m_keptLists;
  std::vector<KeptItem>* KeptList(int list, bool make);
  WTolvoToolBarItem* m_pCapture = nullptr;
  WTolvoToolBarItem* m_pHot = nullptr;
  int m_nDragIndex = -1;  // a button dragged in customisation
  BOOL m_bDragBar = FALSE;
  HWND m_hToolTip = nullptr;
  friend class WTolvoMDIFrameWnd;
  friend class WTolvoStatusBar;
};
#define TBU_TEXTS 0x0002

// ---------------------------------------------------------------------------------------
// The process's toolbar set.

// Registers the item table (kept, not copied: it lives for the whole program) and the two
// image grids (bitmap resources of the resource library: 8 rows by 33 columns of 24 x 24
// and of 16 x 16 cells). The storage name, when not empty, replaces the toolbar layout
// file. The remaining arguments are reserved (0 or null).
TLVUI90API BOOL InitTolvoToolBars(const ItemData* items, int count, UINT largeBitmapId, UINT smallBitmapId, int reserved1,
                       int reserved2, LPCSTR storageName, void* reserved3, int reserved4, void* reserved5,
                       int reserved6, int reserved7);
// The row of a command id (the first when it occurs twice), or null.
TLVUI90API const ItemData* FindTolvoToolBarItemData(UINT commandId);
// Registers a toolbar's default content: its command ids, 0 for a separator; for a
// TBF_PERMODE toolbar one list per registered mode, the lists parted by TB_MODELIST_BREAK.
// `position` (screen, null: docked at the top) and `order` (its place in the top rows;
// 0x7FFFFFFF after every other) say where it goes the first time. A second call for the
// same id replaces the first.
TLVUI90API BOOL AddDefaultTolvoToolBar(LPCSTR name, UINT id, const UINT* list, int count, DWORD flags, const POINT* position,
                            int order);
// Creates the frame's toolbars from the saved layout (`storage`, null: the library's file)
// and, when `createDefaults` is set, every registered default that the layout lacks.
// False when the frame has no window.
TLVUI90API BOOL LoadTolvoToolBars(CFrameWnd* frame, LPCSTR storage, int createDefaults, void* reserved);
TLVUI90API BOOL SaveTolvoToolBars(CFrameWnd* frame, LPCSTR storage);
// Destroys the frame's toolbar windows (the objects stay) / deletes every toolbar object.
TLVUI90API void DestroyTolvoToolBars(CFrameWnd* frame);
TLVUI90API void DeleteTolvoToolBars();
TLVUI90API BOOL IsTolvoToolBarVisible(UINT id, CWnd* frame);
TLVUI90API BOOL ShowTolvoToolBar(UINT id, BOOL show, CWnd* frame);

// ---------------------------------------------------------------------------------------
// The status bar: a bar of items in regions, docked at the bottom or the top of the frame,
// one or two lines high.
#define SBM_ONELINE 0x0010
#define SBM_TWOLINES 0x0020
enum { SBD_BOTTOM = 2, SBD_TOP = 3 };
#define SB_REGIONBREAK 0xFFFFFFFFu

class TLVUI90API WTolvoStatusBar : public WTolvoToolBar {
  DECLARE_DYNAMIC(WTolvoStatusBar)
 public:
  WTolvoStatusBar();
  ~WTolvoStatusBar() override;
  // Creates the bar's window at the bottom of the frame (hidden until loaded).
  virtual BOOL Create(CFrameWnd* frame);
  // Fills the bar from the layout list (command ids; SB_REGIONBREAK starts a region, 0 a
  // spacer). With `fromSaved` the saved layout (`storage`, null: the library's file) is
  // used when there is one; otherwise, or when it cannot be read, the list. `size` is the
  // height of the bar's two lines in pixels.
  BOOL LoadTolvoStatusBar(const DWORD* layout, int count, int fromSaved, int size, LPCSTR storage);
  BOOL SaveTolvoStatusBar(CWnd* frame, LPCSTR storage);

  DWORD GetBarMode() const { return m_dwMode; }
  void SetBarMode(DWORD mode);
  void ModifyBarMode(DWORD remove, DWORD add) { SetBarMode((m_dwMode & ~remove) | add); }
  int GetLineHeight() const;
  int GetBarHeight() const;                        // one or two line heights
  int GetDockPosition() const { return m_nDock; }  // SBD_*
  BOOL IsPositionedBottom() const { return m_nDock == SBD_BOTTOM; }
  void SetDockPosition(int position);
  // Goes back to the dock state it had before the last change.
  void RestorePreviousDockState();
  SIZE CalcSize() const override;
  void LayoutItems() override;
  int GetRegionCount() const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void ArchiveStatusBar(CArchive& ar, int version);
  void FillFromList(const DWORD* layout, int count);

  DWORD m_dwMode = SBM_ONELINE;
  int m_nDock = SBD_BOTTOM;
  int m_nPrevDock = SBD_TOP;
  int m_nSize = 32;
  CDWordArray m_layout;  // the list in force (region breaks included)
  friend class WTolvoMDIFrameWnd;
};

// ---------------------------------------------------------------------------------------
// The docking manager of a frame: keeps the frame's document-tab data source and the
// docking configuration (which sides take bars).
class TLVUI90API WTolvoDockingManager {
 public:
  WTolvoDockingManager();
  virtual ~WTolvoDockingManager();    // deletes the data source it keeps
  BOOL Initialize(CFrameWnd* frame);  // false without a frame window
  BOOL LoadDockingConfiguration(int reserved);
  CFrameWnd* GetFrame() const { return m_pFrame; }
  void SetDocTabDataSource(WDocTabCtrlDataSrc* source);  // kept and deleted by the manager
  WDocTabCtrlDataSrc* GetDocTabDataSource() const { return m_pSource; }

 private:
  CFrameWnd* m_pFrame = nullptr;
  WDocTabCtrlDataSrc* m_pSource = nullptr;
};

// ---------------------------------------------------------------------------------------
// The MDI frame with the library's bars: lays out the docking rows, the status bar and the
// MDI client, hands WM_CUSTOMIZENOTIFY to OnCustomizeNotify and updates the bars' items
// while idle.
// The docking sides are the framework's bar alignments (CBRS_ALIGN_*).

class TLVUI90API WTolvoMDIFrameWnd : public CMDIFrameWnd {
  DECLARE_DYNCREATE(WTolvoMDIFrameWnd)
 public:
  WTolvoMDIFrameWnd();
  ~WTolvoMDIFrameWnd() override;
  void EnableDocking(DWORD sides);
  DWORD GetDockingSides() const { return m_dwDockSides; }
  void RecalcLayout(BOOL notify = TRUE) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // The framework's bars, then the library's toolbars and status bar.
  void UpdateControlBars(BOOL disableIfNoHandler) override;
  // The library's notifications: answers 1.
  LRESULT OnCustomizeNotify(WPARAM code, LPARAM record);
  // The status bar that the frame lays out (set by WTolvoStatusBar::Create).
  WTolvoStatusBar* GetTolvoStatusBar() const { return m_pStatusBar; }
  // The bar that shows the prompts of menu items and buttons: the status bar, whose message
  // pane takes them.
  CWnd* GetMessageBar() override;
  // Rectangles of the four docking areas after the last layout (client coordinates).
  RECT GetDockArea(int side) const;
  // The docked rows after the last layout: side, row number and rectangle (client
  // coordinates), from each side's edge inwards.
  struct DockRow {
    int side;
    int row;
    RECT rect;
  };
  int GetDockRowCount() const { return static_cast<int>(m_rows.size()); }
  const DockRow* GetDockRow(int index) const;
  // The row under a client point, or null.
  const DockRow* DockRowFromPoint(POINT point) const;

 protected:
  DECLARE_MESSAGE_MAP()
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DWORD m_dwDockSides = 0;
  WTolvoStatusBar* m_pStatusBar = nullptr;
  RECT m_dockAreas[6]{};
  std::vector<DockRow> m_rows;
  friend class WTolvoStatusBar;
};

// ---------------------------------------------------------------------------------------
// The combo item: a combo box (through the controls library) and a toolbar item at once.
// The derived class creates the window with the toolbar as parent, then calls the base
// operation, which places it. The toolbar calls OnCBNSelChange when the selection moves
// and Ok when a choice is completed (the list closed on an entry, or Enter).
#include "maker/tlvctl90.h"

class TLVUI90API WTolvoToolBarCombo : public WTolvoComboBox, public WTolvoToolBarItem {
  DECLARE_DYNAMIC(WTolvoToolBarCombo)
 public:
  WTolvoToolBarCombo();
  ~WTolvoToolBarCombo() override;
  BOOL CreateTolvoToolBarItem(WTolvoToolBar* bar, const TBItemCreateData* data) override;
  virtual void Ok();
  virtual BOOL OnCBNSelChange();  // true: handled
  SIZE GetItemSize(BOOL vertical) override;
  void Draw(HDC dc) override;  // the label
  void EnableItem(BOOL enable) override;
  void ShowItem(BOOL show) override;
  HWND GetItemWindow() override { return m_hWnd; }
  // The library's default height of a toolbar combo, with its list dropped.
  static int GetDefaultHeight();
  // The room of the label before the window.
  int GetLabelWidth() const;

  int m_nWidth = 100;       // the window's width
  int m_nDropHeight = 200;  // the height of the dropped list
};
