// The data tables of the resource compiler. The values are those the system's binary
// formats and window code define; sources use them by name without including a header.
#include "rc_tables.h"

#include <algorithm>
#include <cstring>

namespace vrrc {
namespace {

// Answers name and code page questions from constant tables that are fixed at build time. The
// tables sit in the unnamed namespace, and the functions below it walk one table from the front
// and return the first match. A miss is reported in one of three ways: false with the output
// argument left alone, a null pointer, or 0. Names are compared exactly, except window class
// names, which ignore ASCII case. The two Windows-1252 functions share one 32-entry array and undo
// each other's work. Nothing here changes at run time, so calls need no set-up and no order.
struct Constant {
  const char* name;
  uint32_t value;
};

// WS_CHILD | WS_VISIBLE, which is 0x50000000. The styles in kControls leave these two bits out, so
// a user of that table has to add them: LTEXT becomes 0x50000000 | 0x00020000 = 0x50020000.
constexpr uint32_t kChildVisible = 0x40000000u | 0x10000000u;

// Searched from name to value, so names may share a value: WS_GROUP and WS_MINIMIZEBOX are both
// 0x00020000, since the bit means different things on a control and on a top-level window. A name
// must appear once, because a second entry would not be reached. Values are unsigned 32-bit, so
// the -1 of IDC_STATIC is stored as 0xFFFFFFFF. Combined styles are written out as one number and
// must agree with their parts: WS_OVERLAPPEDWINDOW is 0x00C00000 | 0x00080000 | 0x00040000 |
// 0x00020000 | 0x00010000 = 0x00CF0000.
const Constant kConstants[] = {
    // Window styles.
    {"WS_OVERLAPPED", 0x00000000},
    {"WS_TILED", 0x00000000},
    {"WS_POPUP", 0x80000000},
    {"WS_CHILD", 0x40000000},
    {"WS_CHILDWINDOW", 0x40000000},
    {"WS_MINIMIZE", 0x20000000},
    {"WS_ICONIC", 0x20000000},
    {"WS_VISIBLE", 0x10000000},
    {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_CLIPCHILDREN", 0x02000000},
    {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000},
    {"WS_BORDER", 0x00800000},
    {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000},
    {"WS_HSCROLL", 0x00100000},
    {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000},
    {"WS_SIZEBOX", 0x00040000},
    {"WS_GROUP", 0x00020000},
    {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000},
    {"WS_MAXIMIZEBOX", 0x00010000},
    {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
    {"WS_TILEDWINDOW", 0x00CF0000},
    {"WS_POPUPWINDOW", 0x80880000},
    // Extended window styles.
    {"WS_EX_DLGMODALFRAME", 0x00000001},
    {"WS_EX_NOPARENTNOTIFY", 0x00000004},
    {"WS_EX_TOPMOST", 0x00000008},
    {"WS_EX_ACCEPTFILES", 0x00000010},
    {"WS_EX_TRANSPARENT", 0x00000020},
    {"WS_EX_MDICHILD", 0x00000040},
    {"WS_EX_TOOLWINDOW", 0x00000080},
    {"WS_EX_WINDOWEDGE", 0x00000100},
    {"WS_EX_CLIENTEDGE", 0x00000200},
    {"WS_EX_CONTEXTHELP", 0x00000400},
    {"WS_EX_RIGHT", 0x00001000},
    {"WS_EX_LEFT", 0x00000000},
    {"WS_EX_RTLREADING", 0x00002000},
    {"WS_EX_LTRREADING", 0x00000000},
    {"WS_EX_LEFTSCROLLBAR", 0x00004000},
    {"WS_EX_RIGHTSCROLLBAR", 0x00000000},
    {"WS_EX_CONTROLPARENT", 0x00010000},
    {"WS_EX_STATICEDGE", 0x00020000},
    {"WS_EX_APPWINDOW", 0x00040000},
    {"WS_EX_OVERLAPPEDWINDOW", 0x00000300},
    {"WS_EX_PALETTEWINDOW", 0x00000188},
    // Dialog styles.
    {"DS_ABSALIGN", 0x0001},
    {"DS_SYSMODAL", 0x0002},
    {"DS_3DLOOK", 0x0004},
    {"DS_FIXEDSYS", 0x0008},
    {"DS_NOFAILCREATE", 0x0010},
    {"DS_LOCALEDIT", 0x0020},
    {"DS_SETFONT", 0x0040},
    {"DS_MODALFRAME", 0x0080},
    {"DS_NOIDLEMSG", 0x0100},
    {"DS_SETFOREGROUND", 0x0200},
    {"DS_CONTROL", 0x0400},
    {"DS_CENTER", 0x0800},
    {"DS_CENTERMOUSE", 0x1000},
    {"DS_CONTEXTHELP", 0x2000},
    {"DS_SHELLFONT", 0x0048},
    // Edit styles.
    {"ES_LEFT", 0x0000},
    {"ES_CENTER", 0x0001},
    {"ES_RIGHT", 0x0002},
    {"ES_MULTILINE", 0x0004},
    {"ES_UPPERCASE", 0x0008},
    {"ES_LOWERCASE", 0x0010},
    {"ES_PASSWORD", 0x0020},
    {"ES_AUTOVSCROLL", 0x0040},
    {"ES_AUTOHSCROLL", 0x0080},
    {"ES_NOHIDESEL", 0x0100},
    {"ES_OEMCONVERT", 0x0400},
    {"ES_READONLY", 0x0800},
    {"ES_WANTRETURN", 0x1000},
    {"ES_NUMBER", 0x2000},
    // Button styles.
    {"BS_PUSHBUTTON", 0x0000},
    {"BS_DEFPUSHBUTTON", 0x0001},
    {"BS_CHECKBOX", 0x0002},
    {"BS_AUTOCHECKBOX", 0x0003},
    {"BS_RADIOBUTTON", 0x0004},
    {"BS_3STATE", 0x0005},
    {"BS_AUTO3STATE", 0x0006},
    {"BS_GROUPBOX", 0x0007},
    {"BS_USERBUTTON", 0x0008},
    {"BS_AUTORADIOBUTTON", 0x0009},
    {"BS_PUSHBOX", 0x000A},
    {"BS_OWNERDRAW", 0x000B},
    {"BS_TYPEMASK", 0x000F},
    {"BS_LEFTTEXT", 0x0020},
    {"BS_RIGHTBUTTON", 0x0020},
    {"BS_TEXT", 0x0000},
    {"BS_ICON", 0x0040},
    {"BS_BITMAP", 0x0080},
    {"BS_LEFT", 0x0100},
    {"BS_RIGHT", 0x0200},
    {"BS_CENTER", 0x0300},
    {"BS_TOP", 0x0400},
    {"BS_BOTTOM", 0x0800},
    {"BS_VCENTER", 0x0C00},
    {"BS_PUSHLIKE", 0x1000},
    {"BS_MULTILINE", 0x2000},
    {"BS_NOTIFY", 0x4000},
    {"BS_FLAT", 0x8000},
    // Static styles.
    {"SS_LEFT", 0x0000},
    {"SS_CENTER", 0x0001},
    {"SS_RIGHT", 0x0002},
    {"SS_ICON", 0x0003},
    {"SS_BLACKRECT", 0x0004},
    {"SS_GRAYRECT", 0x0005},
    {"SS_WHITERECT", 0x0006},
    {"SS_BLACKFRAME", 0x0007},
    {"SS_GRAYFRAME", 0x0008},
    {"SS_WHITEFRAME", 0x0009},
    {"SS_USERITEM", 0x000A},
    {"SS_SIMPLE", 0x000B},
    {"SS_LEFTNOWORDWRAP", 0x000C},
    {"SS_OWNERDRAW", 0x000D},
    {"SS_BITMAP", 0x000E},
    {"SS_ENHMETAFILE", 0x000F},
    {"SS_ETCHEDHORZ", 0x0010},
    {"SS_ETCHEDVERT", 0x0011},
    {"SS_ETCHEDFRAME", 0x0012},
    {"SS_TYPEMASK", 0x001F},
    {"SS_NOPREFIX", 0x0080},
    {"SS_NOTIFY", 0x0100},
    {"SS_CENTERIMAGE", 0x0200},
    {"SS_RIGHTJUST", 0x0400},
    {"SS_REALSIZEIMAGE", 0x0800},
    {"SS_SUNKEN", 0x1000},
    {"SS_ENDELLIPSIS", 0x4000},
    {"SS_PATHELLIPSIS", 0x8000},
    {"SS_WORDELLIPSIS", 0xC000},
    // List box styles.
    {"LBS_NOTIFY", 0x0001},
    {"LBS_SORT", 0x0002},
    {"LBS_NOREDRAW", 0x0004},
    {"LBS_MULTIPLESEL", 0x0008},
    {"LBS_OWNERDRAWFIXED", 0x0010},
    {"LBS_OWNERDRAWVARIABLE", 0x0020},
    {"LBS_HASSTRINGS", 0x0040},
    {"LBS_USETABSTOPS", 0x0080},
    {"LBS_NOINTEGRALHEIGHT", 0x0100},
    {"LBS_MULTICOLUMN", 0x0200},
    {"LBS_WANTKEYBOARDINPUT", 0x0400},
    {"LBS_EXTENDEDSEL", 0x0800},
    {"LBS_DISABLENOSCROLL", 0x1000},
    {"LBS_NODATA", 0x2000},
    {"LBS_NOSEL", 0x4000},
    {"LBS_STANDARD", 0x00A00003},
    // Combo box styles.
    {"CBS_SIMPLE", 0x0001},
    {"CBS_DROPDOWN", 0x0002},
    {"CBS_DROPDOWNLIST", 0x0003},
    {"CBS_OWNERDRAWFIXED", 0x0010},
    {"CBS_OWNERDRAWVARIABLE", 0x0020},
    {"CBS_AUTOHSCROLL", 0x0040},
    {"CBS_OEMCONVERT", 0x0080},
    {"CBS_SORT", 0x0100},
    {"CBS_HASSTRINGS", 0x0200},
    {"CBS_NOINTEGRALHEIGHT", 0x0400},
    {"CBS_DISABLENOSCROLL", 0x0800},
    {"CBS_UPPERCASE", 0x2000},
    {"CBS_LOWERCASE", 0x4000},
    // Scroll bar styles.
    {"SBS_HORZ", 0x0000},
    {"SBS_VERT", 0x0001},
    {"SBS_TOPALIGN", 0x0002},
    {"SBS_LEFTALIGN", 0x0002},
    {"SBS_BOTTOMALIGN", 0x0004},
    {"SBS_RIGHTALIGN", 0x0004},
    {"SBS_SIZEBOXTOPLEFTALIGN", 0x0002},
    {"SBS_SIZEBOXBOTTOMRIGHTALIGN", 0x0004},
    {"SBS_SIZEBOX", 0x0008},
    {"SBS_SIZEGRIP", 0x0010},
    // Standard dialog command ids.
    {"IDOK", 1},
    {"IDCANCEL", 2},
    {"IDABORT", 3},
    {"IDRETRY", 4},
    {"IDIGNORE", 5},
    {"IDYES", 6},
    {"IDNO", 7},
    {"IDCLOSE", 8},
    {"IDHELP", 9},
    {"IDC_STATIC", 0xFFFFFFFF},
    // Extended menu item types and states.
    {"MFT_STRING", 0x0000},
    {"MFT_BITMAP", 0x0004},
    {"MFT_MENUBARBREAK", 0x0020},
    {"MFT_MENUBREAK", 0x0040},
    {"MFT_OWNERDRAW", 0x0100},
    {"MFT_RADIOCHECK", 0x0200},
    {"MFT_SEPARATOR", 0x0800},
    {"MFT_RIGHTORDER", 0x2000},
    {"MFT_RIGHTJUSTIFY", 0x4000},
    {"MFS_ENABLED", 0x0000},
    {"MFS_UNCHECKED", 0x0000},
    {"MFS_UNHILITE", 0x0000},
    {"MFS_GRAYED", 0x0003},
    {"MFS_DISABLED", 0x0003},
    {"MFS_CHECKED", 0x0008},
    {"MFS_HILITE", 0x0080},
    {"MFS_DEFAULT", 0x1000},
    // Virtual keys.
    {"VK_LBUTTON", 0x01},
    {"VK_RBUTTON", 0x02},
    {"VK_CANCEL", 0x03},
    {"VK_MBUTTON", 0x04},
    {"VK_BACK", 0x08},
    {"VK_TAB", 0x09},
    {"VK_CLEAR", 0x0C},
    {"VK_RETURN", 0x0D},
    {"VK_SHIFT", 0x10},
    {"VK_CONTROL", 0x11},
    {"VK_MENU", 0x12},
    {"VK_PAUSE", 0x13},
    {"VK_CAPITAL", 0x14},
    {"VK_ESCAPE", 0x1B},
    {"VK_SPACE", 0x20},
    {"VK_PRIOR", 0x21},
    {"VK_NEXT", 0x22},
    {"VK_END", 0x23},
    {"VK_HOME", 0x24},
    {"VK_LEFT", 0x25},
    {"VK_UP", 0x26},
    {"VK_RIGHT", 0x27},
    {"VK_DOWN", 0x28},
    {"VK_SELECT", 0x29},
    {"VK_PRINT", 0x2A},
    {"VK_EXECUTE", 0x2B},
    {"VK_SNAPSHOT", 0x2C},
    {"VK_INSERT", 0x2D},
    {"VK_DELETE", 0x2E},
    {"VK_HELP", 0x2F},
    {"VK_LWIN", 0x5B},
    {"VK_RWIN", 0x5C},
    {"VK_APPS", 0x5D},
    {"VK_NUMPAD0", 0x60},
    {"VK_NUMPAD1", 0x61},
    {"VK_NUMPAD2", 0x62},
    {"VK_NUMPAD3", 0x63},
    {"VK_NUMPAD4", 0x64},
    {"VK_NUMPAD5", 0x65},
    {"VK_NUMPAD6", 0x66},
    {"VK_NUMPAD7", 0x67},
    {"VK_NUMPAD8", 0x68},
    {"VK_NUMPAD9", 0x69},
    {"VK_MULTIPLY", 0x6A},
    {"VK_ADD", 0x6B},
    {"VK_SEPARATOR", 0x6C},
    {"VK_SUBTRACT", 0x6D},
    {"VK_DECIMAL", 0x6E},
    {"VK_DIVIDE", 0x6F},
    {"VK_F1", 0x70},
    {"VK_F2", 0x71},
    {"VK_F3", 0x72},
    {"VK_F4", 0x73},
    {"VK_F5", 0x74},
    {"VK_F6", 0x75},
    {"VK_F7", 0x76},
    {"VK_F8", 0x77},
    {"VK_F9", 0x78},
    {"VK_F10", 0x79},
    {"VK_F11", 0x7A},
    {"VK_F12", 0x7B},
    {"VK_F13", 0x7C},
    {"VK_F14", 0x7D},
    {"VK_F15", 0x7E},
    {"VK_F16", 0x7F},
    {"VK_F17", 0x80},
    {"VK_F18", 0x81},
    {"VK_F19", 0x82},
    {"VK_F20", 0x83},
    {"VK_F21", 0x84},
    {"VK_F22", 0x85},
    {"VK_F23", 0x86},
    {"VK_F24", 0x87},
    {"VK_NUMLOCK", 0x90},
    {"VK_SCROLL", 0x91},
    // Languages and sublanguages.
    {"LANG_NEUTRAL", 0x00},
    {"LANG_GERMAN", 0x07},
    {"LANG_ENGLISH", 0x09},
    {"LANG_SPANISH", 0x0A},
    {"LANG_FRENCH", 0x0C},
    {"LANG_ITALIAN", 0x10},
    {"LANG_DUTCH", 0x13},
    {"LANG_NORWEGIAN", 0x14},
    {"LANG_PORTUGUESE", 0x16},
    {"LANG_SWEDISH", 0x1D},
    {"LANG_DANISH", 0x06},
    {"LANG_FINNISH", 0x0B},
    {"SUBLANG_NEUTRAL", 0x00},
    {"SUBLANG_DEFAULT", 0x01},
    {"SUBLANG_SYS_DEFAULT", 0x02},
    {"SUBLANG_ENGLISH_US", 0x01},
    {"SUBLANG_ENGLISH_UK", 0x02},
    {"SUBLANG_GERMAN", 0x01},
    {"SUBLANG_FRENCH", 0x01},
    {"SUBLANG_SPANISH", 0x01},
    {"SUBLANG_ITALIAN", 0x01},
    {"SUBLANG_DUTCH", 0x01},
    // Version information.
    {"VS_FF_DEBUG", 0x01},
    {"VS_FF_PRERELEASE", 0x02},
    {"VS_FF_PATCHED", 0x04},
    {"VS_FF_PRIVATEBUILD", 0x08},
    {"VS_FF_INFOINFERRED", 0x10},
    {"VS_FF_SPECIALBUILD", 0x20},
    {"VS_FFI_FILEFLAGSMASK", 0x3F},
    {"VOS_UNKNOWN", 0x00000000},
    {"VOS_DOS", 0x00010000},
    {"VOS_NT", 0x00040000},
    {"VOS__WINDOWS32", 0x00000004},
    {"VOS_NT_WINDOWS32", 0x00040004},
    {"VFT_UNKNOWN", 0},
    {"VFT_APP", 1},
    {"VFT_DLL", 2},
    {"VFT_DRV", 3},
    {"VFT_FONT", 4},
    {"VFT_STATIC_LIB", 7},
    {"VFT2_UNKNOWN", 0},
};

// Each row gives a statement keyword its class atom, its default style and its argument layout.
// The low bits of the style pick the variant within the class and the high bits are window styles:
// DEFPUSHBUTTON is 0x0001 | 0x00010000, a default button that is also a tab stop. The class atoms
// must agree with kClasses, where the same classes are found by name. CONTROL has atom 0 and style
// 0 because its statement supplies both. LookupControl hands out pointers into this array, so it
// must keep static storage.
const ControlKind kControls[] = {
    {"LTEXT", 0x0082, 0x0000 | 0x00020000, ControlForm::Text},                    // SS_LEFT | WS_GROUP
    {"RTEXT", 0x0082, 0x0002 | 0x00020000, ControlForm::Text},                    // SS_RIGHT | WS_GROUP
    {"CTEXT", 0x0082, 0x0001 | 0x00020000, ControlForm::Text},                    // SS_CENTER | WS_GROUP
    {"EDITTEXT", 0x0081, 0x0000 | 0x00800000 | 0x00010000, ControlForm::NoText},  // ES_LEFT | WS_BORDER | WS_TABSTOP
    {"PUSHBUTTON", 0x0080, 0x0000 | 0x00010000, ControlForm::Text},               // BS_PUSHBUTTON | WS_TABSTOP
    {"DEFPUSHBUTTON", 0x0080, 0x0001 | 0x00010000, ControlForm::Text},
    {"GROUPBOX", 0x0080, 0x0007, ControlForm::Text},
    {"CHECKBOX", 0x0080, 0x0002 | 0x00010000, ControlForm::Text},
    {"AUTOCHECKBOX", 0x0080, 0x0003 | 0x00010000, ControlForm::Text},
    {"RADIOBUTTON", 0x0080, 0x0004 | 0x00010000, ControlForm::Text},
    {"AUTORADIOBUTTON", 0x0080, 0x0009 | 0x00010000, ControlForm::Text},
    {"STATE3", 0x0080, 0x0005 | 0x00010000, ControlForm::Text},
    {"AUTO3STATE", 0x0080, 0x0006 | 0x00010000, ControlForm::Text},
    {"LISTBOX", 0x0083, 0x0001 | 0x00800000, ControlForm::NoText},   // LBS_NOTIFY | WS_BORDER
    {"COMBOBOX", 0x0085, 0x0001 | 0x00010000, ControlForm::NoText},  // CBS_SIMPLE | WS_TABSTOP
    {"SCROLLBAR", 0x0084, 0x0000, ControlForm::NoText},              // SBS_HORZ
    {"ICON", 0x0082, 0x0003, ControlForm::Icon},                     // SS_ICON
    {"CONTROL", 0x0000, 0x0000, ControlForm::Control},
};

// Both tables are declared in one statement because they share a struct that has no name. The menu
// flags are those of the classic MENU format and differ from the MFS_ constants of MENUEX: GRAYED
// is 0x0001 here, while MFS_GRAYED is 0x0003. Taking one for the other would write a wrong item
// state.
const struct {
  const char* name;
  // Options are combined with OR, so a flag must not overlap the others of its table. VIRTKEY,
  // CONTROL and SHIFT together give 0x0001 | 0x0008 | 0x0004 = 0x000D.
  uint16_t flag;
} kMenuOptions[] =
    {
        {"GRAYED", 0x0001},       {"INACTIVE", 0x0002},  {"CHECKED", 0x0008},
        {"MENUBARBREAK", 0x0020}, {"MENUBREAK", 0x0040}, {"HELP", 0x4000},
},
  kAccelOptions[] = {
      {"ASCII", 0x0000}, {"VIRTKEY", 0x0001}, {"NOINVERT", 0x0002},
      {"SHIFT", 0x0004}, {"CONTROL", 0x0008}, {"ALT", 0x0010},
};

// These words carry no value, because a caller needs to know just whether a word is one of them in
// order to skip it.
const char* const kMemoryOptions[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                      "PURE",    "IMPURE",     "SHARED", "NONSHARED"};

// Predefined class atoms, which a dialog template stores as 0xFFFF followed by the atom in place
// of a class name.
const struct {
  // Must be written in upper case, because EqualNoCase folds the other operand and not this one.
  const char* name;
  uint16_t atom;
} kClasses[] = {
    {"BUTTON", 0x0080},  {"EDIT", 0x0081},      {"STATIC", 0x0082},
    {"LISTBOX", 0x0083}, {"SCROLLBAR", 0x0084}, {"COMBOBOX", 0x0085},
};

// Unicode of the bytes 0x80..0x9F of Windows-1252.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Compares a with b while ignoring the case of ASCII letters in a. The second argument must
// already be in upper case: a lower-case letter in b could not match, as the letter from a has
// been raised by then. Other bytes are compared as they are, and the result does not depend on the
// locale.
bool EqualNoCase(std::string_view a, const char* b) {
  size_t n = std::strlen(b);
  // Checking the length first keeps a[i] within the view, which need not end in a zero, and stops
  // "EDITX" from matching "EDIT" on its first four letters.
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    // Works on the ASCII codes: 'd' is 100, and 100 - 97 + 65 = 68, which is 'D'.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

// A linear search that respects case, so "ws_child" is not found. The caller has to test the
// result and not the value, because 0 is a legitimate value (WS_OVERLAPPED) and value is not
// written on a miss.
bool LookupConstant(std::string_view name, uint32_t& value) {
  for (const Constant& c : kConstants) {
    // Comparing a string_view with a C string compares the whole text, so "WS_EX" does not match
    // "WS_EX_LEFT".
    if (name == c.name) {
      value = c.value;
      return true;
    }
  }
  return false;
}

// The pointer refers to a static table row: it stays valid for the whole run and must not be
// freed. Keywords match in upper case as listed, so "ltext" gives null.
const ControlKind* LookupControl(std::string_view keyword) {
  for (const ControlKind& k : kControls) {
    if (keyword == k.keyword) return &k;
  }
  return nullptr;
}

// Reads the classic menu table. SEPARATOR is not an option there, so it gives false like an
// unknown word, and flag then keeps its old value.
bool LookupMenuOption(std::string_view name, uint16_t& flag) {
  for (const auto& o : kMenuOptions) {
    if (name == o.name) {
      flag = o.flag;
      return true;
    }
  }
  return false;
}

// ASCII is found with flag 0, so the return value, not the flag, tells a known option from an
// unknown one.
bool LookupAcceleratorOption(std::string_view name, uint16_t& flag) {
  for (const auto& o : kAccelOptions) {
    if (name == o.name) {
      flag = o.flag;
      return true;
    }
  }
  return false;
}

bool IsMemoryOption(std::string_view name) {
  for (const char* o : kMemoryOptions) {
    if (name == o) return true;
  }
  return false;
}

// 0 can stand for "not a standard class" because the atoms start at 0x0080. Both "button" and
// "BUTTON" give 0x0080, while a program's own class gives 0 and has to be written out by name.
uint16_t StandardClassAtom(std::string_view name) {
  for (const auto& c : kClasses) {
    if (EqualNoCase(name, c.name)) return c.atom;
  }
  return 0;
}

// Outside 0x80..0x9F a Windows-1252 byte equals its code point, so only that range needs the
// table.
char16_t Cp1252ToUnicode(uint8_t byte) {
  // The subtraction turns the byte into an index of 0 to 31: byte 0x80 reads entry 0, the euro
  // sign 0x20AC, and 0x9F reads entry 31.
  if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
  return byte;
}

// The reverse of Cp1252ToUnicode. When the result is false, *byte has not been written.
bool UnicodeToCp1252(uint32_t codePoint, uint8_t* byte) {
  // Code points 0x80..0x9F are left out here because they need the table. U+0081 is found at index
  // 1 and gives byte 0x81, but U+0080 has no entry, as byte 0x80 belongs to the euro sign, and is
  // refused.
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    *byte = static_cast<uint8_t>(codePoint);
    return true;
  }
  const char16_t* end = kCp1252High + 32;
  // A hit's index plus 0x80 is the byte: U+2122 stands at index 25, which gives 0x99.
  const char16_t* hit = std::find(kCp1252High, end, static_cast<char16_t>(codePoint));
  // The cast in the search keeps the low 16 bits, so U+120AC would look like U+20AC and hit entry
  // 0. Testing the full code point as well keeps characters above U+FFFF from turning into
  // unrelated bytes.
  if (codePoint > 0xFFFF || hit == end) return false;
  *byte = static_cast<uint8_t>(0x80 + (hit - kCp1252High));
  return true;
}

// Keeps the table of controls and its base style in one place: every control is a
// visible child window.
uint32_t ControlBaseStyle() { return kChildVisible; }

}  // namespace vrrc
