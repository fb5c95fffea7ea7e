// Editing values in fields: the EditRegion (the value area of a labeled field), the in-place
// editor of a field over a Text object, the field's editing permission and field view, and the
// field's built-in event handlers.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

// The value area of a labeled field: its own colour and frame, everything else is its field's.
struct FormEditRegion : FormObj {
  std::uint32_t colour;  // -1 transparent
  FormFrame frame;       // style 5 (none) and thickness 0 at creation
  std::uint16_t frameExtra;
};
// Option bits (the placed object's formFlags) of edit regions.
constexpr std::uint32_t kERTransparent = 0x1, kERPartOfField = 0x2000, kERHoverHighlight = 0x10000,
                        kERMouseOver = 0x20000, kERInField = 0x80000;
// The class record is filled in when the engine builds its classes.
LRTAPI void FMsetupEditRegionClass(UIClassInfo* cls);
// The edit region's width for a field of inner width d that does not fit to its contents.
LRTAPI std::int32_t FFeditRegionWidth(std::int32_t innerWidth);

// The Text object's editing interface as field editors use it. The Text library lies above the
// forms engine and registers these when it starts; without them no editor opens (33025).
struct RichTextStore;
struct TxtEvent;
struct FMtextEditorHooks {
  RichTextStore* (*storeOf)(UIObject* text);
  int (*activate)(RichTextStore* store, int on, int highlight);
  void (*select)(RichTextStore* store, int select, int redraw);
  int (*keyEdit)(RichTextStore* store, int character, TxtEvent* event, const char* picture, void* pictureContext,
                 DWORD pictureOptions);
  int (*actionEdit)(RichTextStore* store, int action, TxtEvent* event, const char* picture, void* pictureContext,
                    DWORD pictureOptions, int editable);
  int (*replace)(RichTextStore* store, const char* text, int keepSelection);
  int (*readyForFillIn)(RichTextStore* store, int* hasSelection);
  int (*memoToText)(RichTextStore* store, char* buffer, std::int32_t* length);
  void (*setCharLimit)(RichTextStore* store, std::int32_t limit);
  int (*mouseClick)(RichTextStore* store, int message, LongPoint point, int keys);
  int (*mouseMove)(RichTextStore* store, LongPoint point, int keys);
  int (*spellCheck)(UIObject* text, void* editingContext);
  int (*search)(UIObject* text, UIObject* field);
  // The Text object's edit word (kTeChanged 0x40: modified since the last clear).
  std::uint32_t* (*editWord)(UIObject* text);
};
LRTAPI void FMsetTextEditorHooks(const FMtextEditorHooks* hooks);
LRTAPI const FMtextEditorHooks* FMtextEditorHooksOf();
