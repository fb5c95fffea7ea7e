// Lists and buttons of forms: the List object (the list box or drop-down list of a Field) and
// the Button object (push button, radio button, check box), their records, measuring, scrolling,
// selection and run-mode handlers; the value lists a Field's display children hold; and the
// mouse routing of running forms.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"
#include "objsvc/props.h"

struct kelBasicEvent;
struct kelMouseEvent;
struct TableLink;

constexpr std::uint32_t kFMTypeList = 28;

// Bits of the parts' own state word (being edited, modified).
constexpr std::uint32_t kFPEditing = 0x8, kFPModified = 0x40;

// ---------------------------------------------------------------------------------------------
// Buttons.
// State: 0x1 on, 0x2 pressed, 0x10 centre label, 0x20 tracking.
constexpr std::uint32_t kBtnOn = 0x1, kBtnPressed = 0x2, kBtnCenterLabel = 0x10, kBtnTracking = 0x20;
// Option bits (FormObj::windowState): a radio button or check box of a Field, the pointer over
// the button, highlight on hover.
constexpr std::uint32_t kBtnRadioOfField = 0x4, kBtnCheckOfField = 0x8, kBtnHoverLook = 0x10000,
                        kBtnMouseOver = 0x20000, kBtnFocusable = 0x80000;
enum FormButtonType : std::uint8_t { kBtnPush = 0, kBtnRadio = 1, kBtnCheckBox = 2 };
struct FormButton : FormObj {
  std::uint32_t buttonState;
  std::uint8_t buttonType;
  std::uint8_t style;  // 0 "Kaldorn", 1 "Windows", 2 "Windows 3D"
  ValueProp checkedValue;
  ValueProp uncheckedValue;
  UIObject* label;  // while loading: the label's object id
  std::uint32_t pressMemory;  // 0x1 on when the press began, 0x2 the pointer inside
  std::uint32_t partState;    // kFPEditing, kFPModified
  std::uint32_t pushGuard;    // raised while the pushButton method runs
};

// What a Field tells its parts (the Field object registers these; without it the parts act as
// free objects). displayType: 1 combo, 2 list, 3 radio buttons, 4 check box.
struct FMfieldPartHooks {
  int (*displayType)(UIObject* field);
  int (*canEdit)(UIObject* field, int report);  // 0 or the refusal
  int (*setValue)(UIObject* field, ValueProp* value);
  int (*getValueAsText)(UIObject* field, char* buffer, int size);  // 0, 1 when blank, or an error
  void (*setModified)(UIObject* field, int on);
  void (*newValue)(UIObject* field);
  std::uint32_t (*valueType)(UIObject* field);
  std::uint32_t (*format)(UIObject* field);
  void (*openEditor)(UIObject* field);
  void (*setFieldView)(UIObject* field, int on);
  HFONT (*font)(UIObject* field, HDC dc);  // the field's font for the context (the caller deletes it)
  void (*editorText)(UIObject* field, const char* text);  // the editor's text, all of it selected
  int (*isModified)(UIObject* field);  // the field's modified mark (empty: never modified)
  void (*refreshDisplay)(UIObject* field);  // a pending refresh of the display brought up to date
};
LRTAPI void FMsetFieldPartHooks(const FMfieldPartHooks* hooks);
LRTAPI const FMfieldPartHooks* FMfieldPartHooksOf();

LRTAPI void ButtonToggle(UIObject* button);
LRTAPI int ButtonPush(UIObject* button);
LRTAPI void ButtonRelease(UIObject* button);
LRTAPI int ButtonGroupValue(UIObject* field, ValueProp* out);
LRTAPI int ButtonGroupCommit(UIObject* field);
LRTAPI UIObject* ButtonGroupFindChecked(UIObject* field);
// The class's run-mode handlers by event number (the class's own entries of its handler list).
LRTAPI void ButtonEvent(UIObject* button, kelBasicEvent* event);

// ---------------------------------------------------------------------------------------------
// Lists.
// List flags: tracking, pointer outside, open, drop button pushed, press on the drop button.
constexpr std::uint8_t kLstTracking = 0x1, kLstOutside = 0x2, kLstOpen = 0x4, kLstButtonPushed = 0x8,
                       kLstPressOnButton = 0x10;
enum FormListKind : std::uint8_t { kLstListBox = 0, kLstDropDown = 1 };
struct FormList : FormObj {
  std::uint8_t listKind;
  std::uint8_t listFlags;
  std::uint16_t restoreIndex;
  PRlistValue items;
  ValueProp stored;
  std::int32_t measuredWidth;  // twips; 0 not yet measured
  std::int32_t totalHeight;
  std::int32_t charWidth;
  std::int32_t itemHeight;
  std::uint32_t partState;  // kFPEditing, kFPModified
};
constexpr std::int32_t kLstDropButton = 255, kLstDropIndent = 105, kLstEmptyWidth = 750, kLstMaxItems = 2500;
constexpr int kLstTooManyItems = 33865;

LRTAPI int FormListMeasure(UIObject* list, HDC dc);
LRTAPI void FormListSetHeight(UIObject* list, std::uint32_t count);
LRTAPI int FormListFitText(UIObject* list, HDC dc, ValueProp* value);
LRTAPI void FormListLayout(UIObject* list, UIObject* field);
LRTAPI void FormListRelayout(UIObject* list);
LRTAPI int FormListScrollIntoView(UIObject* list, std::uint32_t index, int redraw, int throughScrollBar);
LRTAPI int FormListUpdateScrollBars(UIObject* list);
LRTAPI void FormListDrawSelection(UIObject* list, std::uint32_t index, int withFocus);
LRTAPI int FormListVisibleRows(UIObject* list);
// Selection.
LRTAPI void FormListSetSelection(UIObject* list, std::uint32_t index, int commit);
LRTAPI int FormListChoose(UIObject* list, std::uint32_t index);
LRTAPI void FormListTrackPoint(UIObject* list, std::int32_t y, int commit);
LRTAPI std::uint32_t FormListFindText(UIObject* list, const char* text, int length);
LRTAPI std::uint32_t FormListFindFirstChar(UIObject* list, int character);
LRTAPI int FormListSyncToField(UIObject* list);
// The drop-down.
LRTAPI void FormListOpenDropDown(UIObject* list);
LRTAPI void FormListCollapse(UIObject* list);
LRTAPI void FormListEndDropDown(UIObject* list);
LRTAPI void FormListCloseDropDown(UIObject* object, UIObject* source);
LRTAPI int FormListDropButtonHit(UIObject* field, std::int32_t x, std::int32_t y);
// Filling from a table column: "table.field" or a table name; "" empties the list.
LRTAPI int FormListFillFromSource(UIObject* list, const char* reference);
// Field side: the list's value, and writing it into the field when modified.
LRTAPI int FormListValue(UIObject* field, ValueProp* out);
LRTAPI int FormListCommit(UIObject* field);
LRTAPI void ListEvent(UIObject* list, kelBasicEvent* event);
// The document's open drop-down (the one List whose drop-down is open), or null.
LRTAPI UIObject* FMopenDropDown(UIManager* document);
// The list is no longer its document's open drop-down (it closed or goes).
LRTAPI void FMforgetDropDown(UIObject* list);
// The List child of a Field, or null.
LRTAPI UIObject* FFlistOf(UIObject* field);

// ---------------------------------------------------------------------------------------------
// Value lists.
LRTAPI int FCcontrolsList(UIObject* field, PRlistValue* out);
LRTAPI int FFfillListFromTable(TableLink* link, std::uint16_t fieldNumber, PRlistValue* out, std::uint32_t format);
LRTAPI int FFselectListValue(UIObject* field, ValueProp* value);
LRTAPI int FFsyncButtonsTo(UIObject* field, ValueProp* value);
// The buttons follow the value the field shows (none is on in design or without a value); those
// that changed are redrawn when asked.
LRTAPI int FFsyncButtons(UIObject* field, int redraw);
// The list selects the value the field shows; 1 when found.
LRTAPI int FFsyncList(UIObject* field);
// The field's button whose checked value (which 0) or unchecked value (which 1) equals the value.
LRTAPI UIObject* FFfindButton(UIObject* field, ValueProp* value, int which);
// The field's button of a kind (radio or check box), or a new one with a label: 1 when made.
LRTAPI int FFmakeButton(UIObject* field, UIObject** out, std::uint8_t kind);
// The label of a field's button shows the button's value; the button grows around it.
LRTAPI void FFmakeButtonLabel(UIObject* button);
// Rebuilds the radio buttons of a field for a new list of values: buttons whose value stays keep
// their place in the new order; the others go; new values get buttons below. 0 or an error.
LRTAPI int FFbuildRadioButtons(UIObject* field, PRlistValue* newList);
// The check box of a field from a list of two values (item 0 unchecked, item 1 checked).
LRTAPI int FFbuildCheckBox(UIObject* field, PRlistValue* list);
// A new List for the field's combo (drop-down) or list display, holding the list.
LRTAPI UIObject* FFmakeList(UIObject* field, PRlistValue* list);
// The field's List, made or taken, holding the list and laid out against the field.
LRTAPI int FFbuildList(UIObject* field, PRlistValue* list);
// The children of a list-style display type (1 to 4) from its list of values.
LRTAPI int FFbuildDisplayChildren(UIObject* field, int type, PRlistValue* list);

// ---------------------------------------------------------------------------------------------
// Mouse events of running forms.
LRTAPI void FDMmouseMessage(UIManager* document, std::uint32_t event, UINT message, WPARAM wParam, LPARAM lParam);
LRTAPI void FDMmouseRoute(UIManager* document, kelBasicEvent* event);
LRTAPI int FDMretargetMouseEvent(UIObject* object, kelMouseEvent* event);
LRTAPI UIObject* FDMhitTestEvent(kelMouseEvent* event);
LRTAPI void FDMmouseLeave(UIManager* document);
LRTAPI int KELmouseWithin(UIObject* object);
LRTAPI int KELmouseClicked(UIObject* object);
LRTAPI int KELmouseRightClicked(UIObject* object);
// Opens a web address of a click (http, https and mailto only, as one argument); 1 when opened.
LRTAPI int FDMopenAddress(const char* text);
// Where addresses go (the desktop's opener by default); tests put their own.
LRTTESTAPI void FDMsetAddressOpener(int (*opener)(const char* address));
