// The records of WM_SCRIPTTOOLBAR: the desktop's toolbars and status bar as scripts, the
// forms engine and the design libraries ask for them. wParam is the sub-code below, lParam its
// record (or a toolbar name, or nothing). Toolbars are addressed by name.
#pragma once
#include <cstddef>
#include <cstdint>

namespace deskproto {

enum ScriptToolbarCode : unsigned {
  kToolbarIsVisible = 0,   // ToolbarQuery: result word 1 or 0
  kToolbarShow = 1,        // a name
  kToolbarHide = 2,        // a name
  kToolbarGetState = 3,    // ToolbarQuery: result word the position code
  kToolbarGetPosition = 4, // ToolbarQuery: two result words, left and top of a floating toolbar
  kToolbarCreate = 5,      // a name: an empty toolbar docked at the top
  kToolbarDelete = 6,      // a name
  kToolbarEmpty = 7,       // a name: every item removed
  kToolbarFloatAt = 8,     // ToolbarPlace with x, y
  kToolbarSetState = 9,    // ToolbarPlace with a position code
  kToolbarAddImage = 10,   // ScriptToolbarItem, the picture a command's button image
  kToolbarAddPicture = 11, // ScriptToolbarItem, the picture a picture record (BitmapRec*)
  kToolbarAddControl = 12, // ControlItem: a control's button on the controls toolbar
  kToolbarRemoveAt = 13,   // ItemAtIndex
  kToolbarRemoveControl = 14,  // a command id
  kToolbarNameFromId = 15,     // NameFromId
  kToolbarIdFromName = 16,     // IdFromName
  kToolbarToggleText = 17,     // the text-formatting toolbar shown or hidden
  kToolbarCount = 18,          // a pointer to a word: the number of toolbars
  kToolbarNameAt = 19,         // NameFromIndex
  kStatusBarTwoLines = 20,     // the status bar shown in its two-line form
  kStatusBarOneLine = 21,      // the status bar in its one-line form
  kStatusBarIsTwoLines = 22,   // whether the status bar shows in its two-line form
};

// Position codes of sub-codes 3 and 9, the script's toolbar states.
enum ToolbarPosition : std::int32_t {
  kToolbarTop = 0,
  kToolbarLeft = 1,
  kToolbarFloatUpright = 2,
  kToolbarFloatLying = 4,
  kToolbarBottom = 6,
  kToolbarRight = 7,
};

// Item kinds of ScriptToolbarItem.
enum ToolbarItemKind : std::int32_t { kToolbarPush = 1, kToolbarRadio = 2, kToolbarToggle = 3 };

// The longest toolbar name a request carries; buffers for names hold one more.
constexpr std::size_t kToolbarNameMax = 255;

struct ToolbarQuery {  // sub-codes 0, 3, 4
  std::int32_t* result;
  const char* name;
};
struct ToolbarPlace {  // sub-codes 8 (x, y), 9 (the position code)
  const std::int32_t* data;
  const char* name;
};
struct ScriptToolbarItem {  // sub-codes 10, 11
  const char* name;
  std::int32_t cluster;   // travels along, not read by the desktop
  std::int32_t command;   // the button's command id, 16 bits
  std::int32_t kind;      // ToolbarItemKind
  std::uintptr_t picture; // 10: a command id whose button image is copied; 11: a BitmapRec*
  const char* help;       // the tooltip
  const char* status;     // the status-bar prompt
};
struct ControlItem {  // sub-code 12
  std::int32_t command;  // the control's number plus 29951
  void* imageList;       // HIMAGELIST
  std::int32_t imageIndex;
  const char* help;
  const char* status;
};
struct ItemAtIndex {  // sub-code 13
  std::int32_t cluster;  // not read by the desktop
  std::int32_t index;
  char name[260];
};
struct NameFromId {  // sub-code 15
  char* buffer;
  const std::uint32_t* id;
  std::uint32_t size;  // of the buffer; the name is cut to fit
};
struct IdFromName {  // sub-code 16
  const char* name;
  std::uint32_t* id;
};
struct NameFromIndex {  // sub-code 19
  const std::int32_t* index;
  char* buffer;
  std::uint32_t size;  // of the buffer; the name is cut to fit
};

static_assert(sizeof(ToolbarQuery) == 16 && offsetof(ToolbarQuery, name) == 8);
static_assert(sizeof(ToolbarPlace) == 16 && offsetof(ToolbarPlace, name) == 8);
static_assert(sizeof(ScriptToolbarItem) == 48 && offsetof(ScriptToolbarItem, cluster) == 8 &&
              offsetof(ScriptToolbarItem, command) == 12 && offsetof(ScriptToolbarItem, kind) == 16 &&
              offsetof(ScriptToolbarItem, picture) == 24 && offsetof(ScriptToolbarItem, help) == 32 &&
              offsetof(ScriptToolbarItem, status) == 40);
static_assert(sizeof(ControlItem) == 40 && offsetof(ControlItem, imageList) == 8 &&
              offsetof(ControlItem, imageIndex) == 16 && offsetof(ControlItem, help) == 24);
static_assert(sizeof(ItemAtIndex) == 268 && offsetof(ItemAtIndex, index) == 4 && offsetof(ItemAtIndex, name) == 8);
static_assert(sizeof(NameFromId) == 24 && offsetof(NameFromId, id) == 8 && offsetof(NameFromId, size) == 16);
static_assert(sizeof(IdFromName) == 16 && offsetof(IdFromName, id) == 8);
static_assert(sizeof(NameFromIndex) == 24 && offsetof(NameFromIndex, buffer) == 8 && offsetof(NameFromIndex, size) == 16);

}  // namespace deskproto
