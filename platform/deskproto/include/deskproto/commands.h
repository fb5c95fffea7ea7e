// The desktop's menu commands that documents and modules also answer or send: the command id of
// WM_COMMAND and WM_DESKMENUCOMMAND, of the menu flags and of the toolbar buttons. The desktop's
// menus and toolbars (resources/deskrun.rc, coresvc_deskbar.rc) carry the same numbers, and
// scripts know them by the Menu... constants.
#pragma once

// File menu.
#define DESKCMD_FILE_NEW            30600
#define DESKCMD_FILE_OPEN           30601
#define DESKCMD_FILE_SAVE           30620
#define DESKCMD_FILE_SAVE_AS        30621
#define DESKCMD_FILE_EXIT           30622
#define DESKCMD_FILE_CLOSE          30623
#define DESKCMD_FILE_WORKING_DIR    30625
#define DESKCMD_FILE_PRIVATE_DIR    30626
#define DESKCMD_FILE_PRINTER_SETUP  30633
#define DESKCMD_FILE_PRINT          30638
#define DESKCMD_FILE_SEND           30641
#define DESKCMD_FILE_PUBLISH_HTML   30642

// Edit menu.
#define DESKCMD_EDIT_UNDO           30650
#define DESKCMD_EDIT_CUT            30651
#define DESKCMD_EDIT_COPY           30652
#define DESKCMD_EDIT_PASTE          30653
#define DESKCMD_EDIT_DELETE         30654
#define DESKCMD_EDIT_PASTE_LINK     30656
#define DESKCMD_EDIT_REDO           30657
#define DESKCMD_EDIT_SELECT_ALL     30658
#define DESKCMD_EDIT_CUT_TO         30659  // cut to a file
#define DESKCMD_EDIT_COPY_TO        30660  // copy to a file
#define DESKCMD_EDIT_SEARCH_TEXT    30661
#define DESKCMD_EDIT_PASTE_FROM     30662  // paste from a file
#define DESKCMD_EDIT_INSERT_OBJECT  30663
// The verbs of the selected embedded object: the first verb to the fifth.
#define DESKCMD_EDIT_FIRST_VERB     30665
#define DESKCMD_EDIT_LAST_VERB      30669

// Window menu.
#define DESKCMD_WINDOW_TILE_VERTICAL    30670  // side by side
#define DESKCMD_WINDOW_CASCADE          30671
#define DESKCMD_WINDOW_ARRANGE_ICONS    30672
#define DESKCMD_WINDOW_CLOSE_ALL        30673
#define DESKCMD_WINDOW_TILE_HORIZONTAL  30675  // one above the other

// Tools and view.
#define DESKCMD_DATA_MODEL_BUTTON   30700  // the toolbars' Data Model: a document hands it on as the next
#define DESKCMD_DATA_MODEL_MENU     30701  // the data-model designer (MenuDataModelDesigner)
#define DESKCMD_GUIDEWELL           30740
#define DESKCMD_HELP_COMMUNITY      30741  // shares its texts with the Tolvo Community button
#define DESKCMD_SPELL_CHECK         30766
#define DESKCMD_TOOLBARS            30832  // shows and hides the toolbars
#define DESKCMD_FIELD_PALETTE       30833

// More commands that the desktop dispatches and updates, by the names scripts know them by (the
// Menu... constants) or by their toolbar texts.
#define DESKCMD_WRITE_AS_TEXT            7105
#define DESKCMD_DESIGN_GROUP             7201
#define DESKCMD_ALIGN_MIDDLE             7210
#define DESKCMD_SIZE_MIN_WIDTH           7217
#define DESKCMD_SIZE_MIN_HEIGHT          7218
#define DESKCMD_SIZE_MAX_WIDTH           7220
#define DESKCMD_SIZE_MAX_HEIGHT          7221
#define DESKCMD_SPACE_HORZ               7223
#define DESKCMD_SPACE_VERT               7224
#define DESKCMD_PROPERTIES_SNAP_TO_GRID  7300
#define DESKCMD_PROPERTIES_SHOW_GRID     7317
#define DESKCMD_DATA_MODEL               7402
#define DESKCMD_ADD_PAGE                 7404
#define DESKCMD_REPORT_ADD_BAND          7406
#define DESKCMD_RECORD_FIRST             7420
#define DESKCMD_RECORD_LAST              7425
#define DESKCMD_RECORD_INSERT            7431
#define DESKCMD_RECORD_DELETE            7432
#define DESKCMD_RECORD_LOCATE_VALUE      7433
#define DESKCMD_RECORD_LOCATE_NEXT       7444
#define DESKCMD_RECORD_CANCEL            7449
#define DESKCMD_REPORT_PAGE_GOTO         7455
#define DESKCMD_FORM_FILTER              7465
#define DESKCMD_VIEW_DESIGN              7520  // a running form's or report's View|Design
#define DESKCMD_FORM_OPEN                7851
#define DESKCMD_REPORT_OPEN              7852
#define DESKCMD_SCRIPT_OPEN              7854
#define DESKCMD_LIBRARY_OPEN             7855
#define DESKCMD_SQL_FILE_OPEN            7856
#define DESKCMD_QBE_SORT_ANSWER          13107
#define DESKCMD_QBE_SHOW_SQL             13110
#define DESKCMD_QBE_DO_JOIN              13114
#define DESKCMD_NEXT_WARNING             15153
#define DESKCMD_VIEW_METHODS             15155
#define DESKCMD_VIEW_DEBUGGER            15156
#define DESKCMD_VIEW_TYPES               15161
#define DESKCMD_CHECK_SYNTAX             15167
#define DESKCMD_COMPILE                  15168
#define DESKCMD_SET_BREAK_POINT          15170
#define DESKCMD_ADD_WATCH                15171
#define DESKCMD_FILE_NEW_FROM_PROJECT    30610
#define DESKCMD_WRITE_AS_LOTUS           30618
#define DESKCMD_WRITE_AS_RTF             30643
#define DESKCMD_WRITE_AS_NW              30644
#define DESKCMD_WRITE_AS_WORD            30645
#define DESKCMD_FILE_PRINT_PREVIEW       30646
#define DESKCMD_WRITE_AS_EXCEL           30647
#define DESKCMD_WRITE_AS_AMI_PRO         30648
#define DESKCMD_WRITE_AS_TABRILL_PRO     30649
#define DESKCMD_DATA_MODEL_DESIGNER      30708
#define DESKCMD_TWAIN_ACQUIRE            30709
#define DESKCMD_TWAIN_SELECT_SOURCE      30710
#define DESKCMD_EXPERTS_OPEN             30723
#define DESKCMD_QUERY_OPEN               30804
#define DESKCMD_FOLDER_OPEN              30807
#define DESKCMD_TOLVO_COMMUNITY          30886
#define DESKCMD_OPEN_TABLE               30926
#define DESKCMD_OPEN_FORM                30927
#define DESKCMD_OPEN_QUERY               30928
#define DESKCMD_OPEN_SQL_FILE            30929
#define DESKCMD_OPEN_REPORT              30930
#define DESKCMD_OPEN_SCRIPT              30931
#define DESKCMD_OPEN_LIBRARY             30932
#define DESKCMD_OPEN                     30951
