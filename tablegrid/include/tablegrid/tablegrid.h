// The table view: the grid window (class "TABLEGRID TV32") over one table, its private
// message protocol, the bind record, and the services it exports to the forms engine.
//
// An owner creates a window of the class, then binds a table with TVM_BIND (1224). Until
// that succeeds the window ignores the protocol. Every other message from 1225 to 1473 is
// served only on a bound window; numbers without a handler answer 0.
#pragma once
#include <windows.h>

#include "zqe/zqe.h"
#include "deskproto/messages.h"

#define TGAPI extern "C" __attribute__((visibility("default")))
// Internals that the library's own tests call.
#define TGTESTAPI __attribute__((visibility("default")))

#define TABLEGRID_CLASS "TABLEGRID TV32"

// ---- View style bits (low 16 bits of the window style at binding) --------------------------
#define TV_STYLE_WINDOW 0x0001  // desktop table window: status line, confirmations
#define TV_STYLE_FORM 0x0002    // table frame in a form: no record-number column
#define TV_STYLE_DIALOG 0x0004  // dialog control: errors go into dialog item 201
#define TV_STYLE_DLG2 0x0008    // dialog control without message boxes
#define TV_STYLE_LOOKUP 0x0010  // dialog control with a blue current-cell frame
#define TV_STYLE_NOHSCROLL 0x0020
#define TV_STYLE_DIALOG_BITS 0x003C

// ---- Codes of the table view (category 134) ---------------------------------------------------
enum : WORD {
  TV_BAD_COLUMN = 34305,
  TV_BAD_LINE_STYLE = 34306,
  TV_BAD_INDICATOR = 34307,
  TV_CANNOT_EXIT_FIELD = 34309,
  TV_CANNOT_EXIT_RECORD = 34310,
  TV_BAD_ROW = 34311,
  TV_BAD_FILE_NAME = 34312,
  TV_TABLE_EMPTY = 34313,
  TV_CANNOT_DELETE_FILE = 34319,
  TV_BAD_FIELD_NUMBER = 34320,
  TV_BAD_FIELD_NAME = 34321,
  TV_BAD_FIELD_TYPE = 34322,
  TV_NOT_MAGNIFIABLE = 34323,
  TV_BAD_MAGNIFICATION = 34324,
  TV_BAD_PROPERTY = 34324,
  TV_CANNOT_OPEN_TABLE = 34330,
  TV_NOT_CURRENT_FIELD = 34332,
  TV_CANNOT_SAVE_PROPERTIES = 34342,
  TV_NO_DDE_LINK = 34339,
  TV_CANNOT_LAUNCH_SERVER = 34341,
  TV_CANNOT_OPEN_PROPERTIES = 34343,
  TV_NO_RECORD_NUMBERS = 34345,
  TV_DDE_NOT_ALLOWED = 34347,
  TV_ACTION_DOES_NOT_APPLY = 34366,
  TV_NO_SOFT_DELETES = 34351,
  TV_BAD_PROPERTY_HEADING = 34355,
  TV_SELECT_WHILE_LOCKED = 34370,
  TV_NOT_LIVE_QUERY_VIEW = 34382,
  TV_OPEN_OLE_SERVER = 34391,
  TV_PASSWORD_CANCELLED = 37388,
};

// ---- The private messages (WM_USER + 200 ...) ---------------------------------------------------
enum TableViewMessage : UINT {
  TVM_BIND = 1224,
  TVM_SET_SPACING = 1225,
  TVM_GET_SPACING = 1226,
  TVM_SET_GRID_LINES = 1227,
  TVM_GET_GRID_LINES = 1228,
  TVM_SET_LINE_STYLE = 1229,
  TVM_GET_LINE_STYLE = 1230,
  TVM_SET_LINE_COLOR = 1231,
  TVM_GET_LINE_COLOR = 1232,
  TVM_SET_MARKER = 1233,
  TVM_GET_MARKER = 1234,
  TVM_SET_MARKER_STYLE = 1235,
  TVM_GET_MARKER_STYLE = 1236,
  TVM_SET_MARKER_COLOR = 1237,
  TVM_GET_MARKER_COLOR = 1238,
  TVM_SET_HEADING_TEXT_COLOR = 1241,
  TVM_GET_HEADING_TEXT_COLOR = 1242,
  TVM_SET_HEADING_COLOR = 1243,
  TVM_GET_HEADING_COLOR = 1244,
  TVM_SET_HEADING_ALIGN = 1245,
  TVM_GET_HEADING_ALIGN = 1246,
  TVM_GET_DATABASE = 1247,
  TVM_SET_DATA_TEXT_COLOR = 1249,
  TVM_GET_DATA_TEXT_COLOR = 1250,
  TVM_SET_DATA_COLOR = 1251,
  TVM_GET_DATA_COLOR = 1252,
  TVM_SET_DATA_ALIGN = 1253,
  TVM_GET_DATA_ALIGN = 1254,
  TVM_SET_HEADING_HEIGHT = 1255,
  TVM_GET_HEADING_HEIGHT = 1256,
  TVM_SET_ROW_HEIGHT = 1257,
  TVM_GET_ROW_HEIGHT = 1258,
  TVM_SET_WIDTH = 1259,  // lParam: low 16 bits width, high 16 bits mode
  TVM_GET_WIDTH = 1260,
  TVM_SET_FROZEN = 1261,
  TVM_GET_FROZEN = 1262,
  TVM_MOVE_COLUMN = 1263,  // lParam: low 16 bits position, high 16 bits follow
  TVM_GET_FIELD_NUMBER = 1264,
  TVM_SET_FORMAT = 1265,
  TVM_GET_FORMAT = 1266,
  TVM_SET_PREFERRED_FORM = 1267,  // 1267 to 1274: set / get form, report, chart, crosstab
  TVM_GET_PREFERRED_CROSSTAB = 1274,
  TVM_MOVE_CURRENT_LAST = 1275,
  TVM_GET_COLUMN_COUNT = 1277,
  TVM_GET_ROW_COUNT = 1278,
  TVM_GET_FIELD_DESC = 1279,
  TVM_SET_DATA_FONT = 1352,  // wParam column (-1 all), lParam a font-catalogue id
  TVM_GET_DATA_FONT = 1353,  // lParam out: the 16-bit font id
  TVM_SET_HEADING_FONT = 1354,
  TVM_GET_HEADING_FONT = 1355,
  TVM_ADD_RANGE = 1280,     // wParam column, lParam a data-dependent range (its bytes)
  TVM_REMOVE_RANGE = 1281,  // lParam 0 frees the whole list
  TVM_GO_TO_CELL = 1282,
  TVM_GET_CELL = 1283,
  TVM_NEXT_FIELD = 1284,
  TVM_PRIOR_FIELD = 1285,
  TVM_FIRST_RECORD = 1286,
  TVM_FIRST_COLUMN = 1287,
  TVM_LAST_RECORD = 1288,
  TVM_LAST_COLUMN = 1289,
  TVM_PRIOR_RECORD = 1290,
  TVM_NEXT_RECORD = 1291,
  TVM_FIRST_RECORD_FIRST_COLUMN = 1292,
  TVM_LAST_RECORD_LAST_COLUMN = 1293,
  TVM_PAGE_LEFT = 1294,
  TVM_PAGE_RIGHT = 1295,
  TVM_PAGE_UP = 1296,
  TVM_PAGE_DOWN = 1297,
  TVM_SET_HEADING = 1309,
  TVM_GET_HEADING = 1310,
  TVM_SET_FRAME_COLOR = 1313,
  TVM_GET_FRAME_COLOR = 1314,
  TVM_SET_GRID_COLOR = 1315,
  TVM_GET_GRID_COLOR = 1316,
  TVM_SET_BACK_COLOR = 1317,
  TVM_GET_BACK_COLOR = 1318,
  TVM_RECORD_COUNT = 1320,
  TVM_GET_FIELD_TEXT = 1321,  // wParam size or -1, lParam buffer
  TVM_SHOW_SCROLL_BAR = 1323,
  TVM_GET_SEQ_NO = 1324,
  TVM_FIELD_TEXT_OF = 1325,
  TVM_NEXT_SELECTABLE = 1332,
  TVM_PRIOR_SELECTABLE = 1333,
  TVM_SYNC_TO_CURSOR = 1334,
  TVM_SETTINGS_CHANGED = 1336,
  TVM_GO_TO_SEQ_NO = 1337,
  TVM_SELECT_TO_CELL = 1305,         // wParam a column, lParam a record number
  TVM_EXTEND_TO_CELL = 1306,         // as 1305, the moves extending the selection
  TVM_SEND_TO_ALL_EDITORS = 1350,    // table frames: wParam passed to each column's editor
  TVM_GO_TO_FIELD = 1338,
  TVM_GET_CURSOR = 1348,
  TVM_SHOW_STATUS = 1349,
  TVM_GET_TABLE_LINK = 1363,
  TVM_SCROLL_LEFT = 1374,
  TVM_SCROLL_RIGHT = 1375,
  TVM_SCROLL_UP = 1376,
  TVM_SCROLL_DOWN = 1377,
  TVM_LAST_RECORD_FIRST_COLUMN = 1378,
  TVM_FIRST_RECORD_LAST_COLUMN = 1379,
  TVM_TOP_ROW = 1382,
  TVM_BOTTOM_ROW = 1383,
  TVM_TOP_ROW_FIRST = 1386,
  TVM_BOTTOM_ROW_FIRST = 1387,
  TVM_TOP_ROW_LAST = 1388,
  TVM_BOTTOM_ROW_LAST = 1389,
  TVM_CLOSE_REQUEST = 1357,  // wParam the reason (WM_CLOSE, WM_QUERYENDSESSION, WM_CLOSEALL); 1 may close
  TVM_REPORT_ERROR = 1394,
  TVM_REORDER_COLUMNS = 1398,
  TVM_REFRESH_RECORD = 1399,
  TVM_BEST_SIZE = 1400,  // wParam rows or 0, lParam SIZE out
  TVM_GET_TABLE_NAME = 1401,
  TVM_VIEWER_KEY = 1419,  // a field viewer used a key: the field is left
  TVM_WIDEN_CURRENT = 1422,
  TVM_ALIGN_BRUSH = 1248,          // wParam a device context
  TVM_SET_LANGUAGE_DRIVER = 1397,  // lParam a language driver, 0 keeps the one in use
  TVM_CHILD_HOLDS_MOUSE = 1405,
  TVM_SET_CURSOR_OVERRIDE = 1367,  // wParam the cursor over the grid, 0 for the grid's own
  TVM_TAKE_OVER_LINK = 1384,       // wParam a field number, lParam a table link
  TVM_TAKE_SETTINGS = 1420,        // answers a snapshot of the view's link settings
  TVM_RESTORE_SETTINGS = 1421,     // lParam a snapshot: put back and freed
  TVM_SAVE_LIVE_VIEW = 1404,       // wParam 1 asks for a name; lParam null or receives the name
  TVM_ASK_HELP = 1414,
  TVM_IN_EDIT_MODE = 1426,
  TVM_COPY_FIELD_TEXT = 1424,    // wParam size, lParam buffer: the current field's text; answers 0
  TVM_FIELD_TEXT_LENGTH = 1431,  // the length of the current field's text, at most 255
  TVM_REFRESH = 1423,
  TVM_SAVE_SETTINGS = 1307,
  TVM_LOAD_SETTINGS = 1308,
  TVM_LAST = 1473,
};

// The desktop's menu command (wParam the command id) and its close-all reason.
#define TV_MENU_COMMAND WM_DESKMENUCOMMAND
#define TV_MENU_COMMAND_IF WM_TOOLBUTTON  // as WM_DESKMENUCOMMAND unless bit 2 of lParam is set
#define TV_CLOSE_ALL WM_CLOSEALL
#define TV_HELP_REQUEST WM_HELPKEY  // the view asks the desktop for its help; answers 1
// The settings-file commands.
#define TV_CMD_SAVE_SETTINGS 6031
#define TV_CMD_LOAD_SETTINGS 6032
#define TV_CMD_DELETE_SETTINGS 6033

// Notifications to the parent window.
#define TVN_CAN_LEAVE_FIELD 1725
#define TVN_CAN_LEAVE_RECORD 1726
#define TVN_MOVED 1727
#define TVN_MOVE_DONE 1728
#define TVN_SKIP_FIELD 1737
#define TVN_COLUMN_IN_VIEW 1738

// The bind record (lParam of TVM_BIND), 32 bytes on the i386 layout; here the pointer
// words are pointer-sized.
struct TableViewBind {
  DWORD kind;          // 0 open by name, 1 an open cursor, 2 a live query answer, 4 a query answer
  LPCSTR tableName;    // kind 0
  hZqeCur cursor;      // kinds 1, 2, 4
  DWORD askPassword;   // kind 0: 1 asks for a password when the table needs one
  hZqeStmt statement;  // kinds 2, 4
  LPCSTR queryText;    // kinds 2, 4: copied (null for none)
  DWORD queryWord1;    // kinds 2, 4
  DWORD queryWord2;    // kinds 2, 4
  DWORD live;          // kind 4: 0 marks the answer as not live
};

// A cell address (lParam of TVM_GO_TO_CELL and TVM_GET_CELL).
struct TVCellAddress {
  LONG row;  // within the rows in view, 0 the top one
  LONG column;
};

// Registers the window classes once per process (the library entry calls it); 1 on success.
TGAPI BOOL RegisterTableViewWindowClasses(void);
TGAPI LRESULT WINAPI TableViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The estimated display width in characters of a field.
TGAPI LONG EstimateDataWidth(const ZqeFieldDesc* field);
// The BLOB columns' look, as the column objects' CompleteDisplay and Magnification set it, for a
// column of the view or all of them (-1): 0, or 34322 for a column that is not a BLOB column,
// 34323 for magnifying a BLOB column that is not a graphic or OLE kind, 34324 for a
// magnification that is neither above 0 nor -1 (the best fit), 34305 for no such column. For all
// columns the BLOB columns (of the graphic and OLE kinds for a magnification) take it.
TGAPI int TVSetCompleteDisplay(HWND view, LONG column, BOOL on);
TGAPI int TVSetMagnification(HWND view, LONG column, LONG percent);
// The error callback of category 134 (see errstack.h).
struct ErrorCallbackInfo;
TGAPI LONG WINAPI ViewErrorCB(ErrorCallbackInfo* info);
