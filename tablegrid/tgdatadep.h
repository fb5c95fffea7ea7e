// The Data Dependent Properties dialog, in which the user gives a column value ranges with
// colours and fonts of their own, and the font-sample control it shows a range's look in.
#pragma once
#include <windows.h>

#include "layoutrt/layoutrt.h"
#include "tgview.h"

namespace tablegrid {

// ---- The font sample (fontsample.cpp) -----------------------------------------------------------
#define FONT_SAMPLE_CLASS "VWRVIEW FontSample32"
enum FontSampleMessage : UINT {
  FSM_SET_COLOR = 1824,       // lParam the background colour
  FSM_SET_TEXT_COLOR = 1825,  // lParam the font colour
  FSM_SET_FONT = 1826,        // wParam the font (a font-catalogue id)
  FSM_GET_COLOR = 1827,
  FSM_GET_TEXT_COLOR = 1828,
  FSM_GET_FONT = 1829,
  FSM_SET_MENU_WINDOW = 1830,  // wParam the window that draws the property menus
  FSM_PROPERTIES = 1831,       // opens the property sheet on the sample's object
  FSM_GET_OBJECT = 1832,       // the sample's DataDependent object
};

// The design object a sample shows and edits (class DataDependent): its background colour
// (property Color), its font and font colour (property Font), the window that draws its property
// menus, the sample window.
struct DataDependent : FormObj {
  DWORD color;
  DWORD font;  // a font-catalogue id
  DWORD textColor;
  HWND menuWindow;
  HWND sample;
};
// A sample's new object, named after the sample (string 10066); null without memory or classes.
DataDependent* NewDataDependentObject(HWND sample);
// The sample shows at most this many characters of its window text.
#define FONT_SAMPLE_TEXT_MAX 20
TGTESTAPI bool RegisterFontSampleClass(HINSTANCE instance);

// ---- The Data Dependent Properties dialog (rangedialog.cpp) -------------------------------------
#define DATA_DEPENDENT_DIALOG 10002
enum DataDependentControl : int {
  DDC_LIST = 10201,
  DDC_NEW = 10202,
  DDC_REMOVE = 10203,
  DDC_EQUAL = 10204,
  DDC_ABOVE = 10205,
  DDC_FROM = 10206,
  DDC_LOW = 10207,
  DDC_BELOW = 10208,
  DDC_UP_TO = 10209,
  DDC_HIGH = 10210,
  DDC_SAMPLE = 10211,
  DDC_PROPERTIES = 10212,
  DDC_APPLY = 10213,
  DDC_VALUES_GROUP = 10214,
  DDC_AND = 10215,
  DDC_HELP = 9,
};
// The help context of the dialog.
#define DATA_DEPENDENT_HELP 25

// The texts of a range in the dialog's list: the left part (the low bound, or "= " and the
// value) and the right part (the high bound), empty when the left part takes the whole width.
struct RangeItemTexts {
  char left[300];
  char right[300];
};
TGTESTAPI void DescribeRange(const BYTE* range, const ZqeFieldDesc& d, hZqeLd ld, WORD format, RangeItemTexts* out);

// Runs the dialog on a column's range list: 1 when the user pressed OK (the column's list is
// replaced by the edited one and the column repainted), 0 when cancelled (the list is kept),
// 34305 for no such column, 34322 for a field without ranges, 33025 when memory is short.
TGTESTAPI int RunDataDependentDialog(TVWindow* v, LONG column);

}  // namespace tablegrid
