// The Text object's editing interface, which the Text library registers when it starts: the
// field editors, the design window and the shapes' text reach a Text object's store through it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "layoutrt/layoutrt.h"
#include "objsvc/props.h"

struct BIOSTRUCT;

// The Text object's editing interface as field editors use it. The Text library lies above the
// forms engine and registers these when it starts; without them no editor opens (33025).
struct RichTextStore;
struct RtfDocTables;
struct RulerNotify;
struct FMtextEditorHooks {
  RichTextStore* (*storeOf)(UIObject* text);
  int (*activate)(RichTextStore* store, int on, int highlight);
  void (*select)(RichTextStore* store, int select, int redraw);
  // Keys and actions; *error is the event's error (1: the picture refused what was typed).
  int (*keyEdit)(RichTextStore* store, int character, int* error, const char* picture, void* pictureContext,
                 DWORD pictureOptions);
  int (*actionEdit)(RichTextStore* store, int action, int* error, const char* picture, void* pictureContext,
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
  // Gives the text the keyboard focus (1) or takes it (0).
  void (*changeFocus)(UIObject* text, int on);
  // The length of the text in characters.
  std::int32_t (*textLength)(RichTextStore* store);
  // Reads a stream into the text at its selection (kinds as the text's loader takes them: 3 plain
  // text, 4 native with catalogues, 5 RTF, 10 OEM plain text): 0 or the error.
  int (*loadFile)(UIObject* text, BIOSTRUCT* stream, int kind);
  // 1 when a dictionary is there to check the spelling against.
  int (*spellCheckerAvailable)();
  // What the text looks like on a page beside its text: its colour, its pattern's colour and its
  // frame (publishing writes them).
  void (*looks)(UIObject* text, std::uint32_t* colour, std::uint32_t* patternColour, FormFrame* frame);
  // Publishing: the text's RTF, its lines as laid out over its box with each run's font and
  // colour (flags 0x10 its alignment first; 0x40 only asks whether it lays out in one line: 1
  // then, else 0), and its laid-out lines with its alignment and font for an XML element.
  int (*exportRtf)(UIObject* text, BIOSTRUCT* stream, const RtfDocTables* doc, int flags);
  int (*exportLines)(UIObject* text, int* alignment, WORD* font, std::vector<std::string>* lines);
  // A design window's ruler reports a marker dropped (RulerNotify of layoutrt/designbars.h) to
  // the text being edited: 1 keeps the marker where it was dropped, 0 refuses it.
  int (*rulerNotice)(UIObject* text, const RulerNotify* notice);
};
LRTAPI void FMsetTextEditorHooks(const FMtextEditorHooks* hooks);
LRTAPI const FMtextEditorHooks* FMtextEditorHooksOf();
