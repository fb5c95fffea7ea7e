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
#define DESKCMD_GUIDEWELL           30740
#define DESKCMD_SPELL_CHECK         30766
#define DESKCMD_TOOLBARS            30832  // shows and hides the toolbars
#define DESKCMD_FIELD_PALETTE       30833
