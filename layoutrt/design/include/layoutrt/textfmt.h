// The text formatting toolbar of the desktop (toolbar 3015): what it shows of the bound design
// object and how a change made on it is applied to the object as a property menu applies it;
// and the eight custom colours of the colour choices, kept in the desktop settings.
#pragma once
#include <windows.h>

#include "layoutrt/layoutrt.h"
#include "layoutrt/propmenu.h"

struct APInfo;

// The toolbar's state: the font and font property of the bound object, the object, the design
// context (1 screen, 2 printer) read when it was bound, the application, the face-type images
// and the design window that received the last command.
struct FontToolbarContext {
  std::uint32_t font;
  std::uint32_t fontKey;
  UIObject* object;
  std::int32_t designContext;
  APInfo* app;
  HIMAGELIST images;
  HWND targetWindow;
};

// The toolbar's controls and buttons.
constexpr int kTextToolbar = 3015, kFaceBox = 100, kSizeBox = 101, kFirstStyleButton = 102, kLastStyleButton = 105,
              kFirstAlignButton = 110, kLastAlignButton = 113, kFirstSpacingButton = 115, kLastSpacingButton = 119;

// The menu-info entry that a change of the toolbar's source (the face box, the size box or a
// button) applies: the text of the face or size chosen, the button's new state bits. 0 when
// the source needs a bound object and there is none, or is not one of the toolbar's.
LRTAPI int TextToolbarEntry(const FontToolbarContext* context, int source, DWORD state, const char* text,
                            FMmenuInfo* entry);
// The alignment button (0 to 3) that an alignment value checks, or -1 for none; the same for
// the line-spacing buttons (0 to 4).
LRTAPI int TextToolbarAlignmentButton(std::int32_t value);
LRTAPI int TextToolbarSpacingButton(std::int32_t value);
// Applies a change to the bound object through the design window that the property sheets
// target; a button whose change fails or cannot be made springs back. 1 when applied.
LRTAPI int TextToolbarApply(FontToolbarContext* context, HWND toolbarWindow, int source, DWORD state,
                            const char* text);
// Sets the style, alignment and line-spacing buttons from the bound object.
LRTAPI void TextToolbarShowButtons(FontToolbarContext* context);
// Shows the bound object (or the context's font) on the whole toolbar: the face list of the
// design context with the object's face chosen, the sizes of that face with its size chosen,
// then the buttons. A disabled face box only has its list emptied.
LRTAPI void TextToolbarRefresh(FontToolbarContext* context);
// The flags through which the desktop learns that its size and face boxes must be refilled
// from the font lists: read, and set to a value (which is answered).
LRTAPI int SizeComboNeedUpdate();
LRTAPI int ChangeSizeComboNeedUpdate(int value);
LRTAPI int FontComboNeedUpdate();
LRTAPI int ChangeFontComboNeedUpdate(int value);
// The toolbar's show and bind entry: 0 shows and binds, 1 binds another object, 2 reads the
// font of a compound property (enabling the toolbar when it has one), 3 refreshes, 4 unbinds
// and disables it (given an object, only when that is the bound one or its document).
LRTAPI std::intptr_t TRO_FONT(HWND desktop, void* toolbarRecord, std::uint32_t* font, std::uint32_t key,
                              UIObject* object, int code);
// The toolbar's dialog procedure as the desktop calls it: message 0 names the toolbar's dialog
// window; a face or size chosen in the boxes (WM_COMMAND 100 or 101, notification 1) and a
// pressed button (WM_TOOLBUTTON, the button and its new state bits) are applied; message
// WM_SHOWTEAROFF with 1 refreshes and enables the toolbar, with anything else disables it.
LRTAPI LRESULT CALLBACK ExpFontDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Draws one item of the owner-drawn face list: the face's name after the room of its font-type
// image (item data: the face's FontFaceName entry), highlighted when selected.
LRTAPI void FONdrawList(HIMAGELIST images, const DRAWITEMSTRUCT* item);
// Enables or disables the toolbar's boxes and its style and alignment buttons.
LRTAPI void TextToolbarEnable(FontToolbarContext* context, bool enable);
// The object that the formatting of the toolbar and of the desktop's formatting commands acts
// on for an object (or a document, meaning its active object while it runs): the rich text of a
// field being edited and bound to a formatted memo, else the object itself.
LRTAPI UIObject* TextToolbarTarget(UIObject* object);
// The current context (null before the toolbar was first shown).
LRTAPI FontToolbarContext* TextToolbarContext();

// The eight custom colours of the colour choices (entries 16 to 23 of the colour list, the
// colour table's custom rows: PRcustomColor) are read from the desktop settings ("Properties",
// "CustomColor1" to "CustomColor8"): 0.
LRTAPI int DLGloadCustomColor(HWND desktop);
// Writes the custom slots of a colour list box back to the table and the settings.
LRTAPI void DLGsaveCustomColor(HWND dialog, int listId);
