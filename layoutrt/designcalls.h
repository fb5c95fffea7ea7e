// The designer's calls that the families below it make: the documents and the placed objects
// select objects, hit-test and size them, measure new fields, cut, copy and paste objects, repair
// the references of clones, read stored objects, picture objects, and run the property menus
// (the menu-info table, the base menu steps, a chosen item applied, the menu of a running form's
// object and of an object's dialog) through this table, which the designer registers when the
// library loads. Until it is there the calls do the least that makes sense: nothing is selected,
// hit or moved, an object fits where it is, a new field has no size, nothing is cut, copied,
// pasted, read or pictured (33026), clones keep their references, a menu step or a menu-info
// look-up is refused (33026) and no menu opens.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

struct FMmenuInfo;
struct FMmenuRequest;

struct FMdesignCalls {
  int (*select)(UIObject* o, int mode);                                    // FOBSelect
  void (*selectAll)(UIObject* container, int mode, int toggle);            // FOBselectAll
  int (*refreshTearOff)(UIObject* object, std::uint32_t value, int mode);  // FOBrefreshTearOff
  UIObject* (*childAtPoint)(UIObject* o, LongPoint point, int* part);      // FOBchildAtPoint
  int (*setCursor)(UIObject* o, int part);                                 // FOBsetCursor
  void (*drawNibs)(UIObject* o);                                           // FOBdrawNibs
  void (*snapToGrid)(UIObject* o, int kind, const LongPoint* offset, std::int32_t edges[4]);
  int (*newBounds)(UIObject* o, int kind, LongPoint* offset, LongRect* out);  // FOBnewBounds
  int (*boundsChange)(const LongRect& before, const LongRect& after, LongPoint* offset);
  int (*pageBreakFits)(UIObject* object, UIObject* container, std::int32_t offset);
  void (*computeExtent)(UIObject* o);                        // FOBcomputeExtent
  int (*objectIndex)(UIObject* container, UIObject* o);      // FOBobjectIndex
  UIObject* (*objectAt)(UIObject* container, int position);  // FOBobjectAt
  LongPoint (*estimateFieldSize)(UIManager* document, int fontId, int characters);
  int (*cutObject)(UIManager* document, UIObject* object);                               // FDMcutObject
  int (*copyObject)(UIManager* document, UIObject* object);                              // FDMcopyObject
  int (*pasteIntoObject)(UIManager* document);                                           // FDMpasteIntoObject
  int (*afterClone)(UIObject* root, int final);                                          // AfterClone
  int (*loadNativeObject)(UIManager* document, BIOSTRUCT* stream, UIObject* target, UIObject** out);
  int (*objectsToBitmap)(UIManager* document, HBITMAP* picture, int count, UIObject* const* objects, bool own);
  int (*addMenuInfo)(HWND desktop, const FMmenuInfo* entry);                             // CTRLaddMenuInfo
  int (*getMenuInfo)(HWND desktop, std::uint32_t command, FMmenuInfo* out);              // CTRLgetMenuInfo
  int (*baseMenuStep)(UIObject* o, int step, FMmenuRequest* request);                    // FMbaseMenuStep
  int (*applyMenuProperty)(UIManager* document, UIObject* object, std::uint32_t command);  // FMapplyMenuProperty
  int (*inspectObject)(UIManager* document, UIObject* object, const LongPoint* point, int keyboard);
  void (*propertyDialog)(UIManager* document, UIObject* object);  // FMpropertyDialogForObject
  void (*runToolbar)(UIManager* document);  // DSGNformRunToolBar
};
void FMsetDesignCalls(const FMdesignCalls* calls);
// The registered calls, or the ones that do the least.
const FMdesignCalls& FMdesignCallsOf();
