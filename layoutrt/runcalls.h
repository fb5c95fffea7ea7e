// The run mode's calls that the families below it make: the documents, the data layer and the
// placed objects move the focus, raise actions and call methods of a running form through this
// table, which the run mode registers when the library loads. Until it is there the calls do the
// least that makes sense: a move or an action answers kFDMNotRunning, a method call, a deferred
// paint or a window's enabling does nothing, an object is inside no container and an action maps
// to itself.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

struct kelKeyEvent;
struct kelBasicEvent;

struct FMrunModeCalls {
  int (*moveTo)(UIManager* document, UIObject* target, int mode);                    // KELmoveTo
  int (*doAction)(UIManager* document, UIObject* object, int code);                  // FDMdoAction
  void (*callMethod)(UIObject* object, std::uint32_t method, kelBasicEvent* event);  // FMcallMethod
  int (*runScript)(UIManager* document);                                             // FMrunScript
  void (*deferPaint)(UIManager* document);                                           // FDMdeferPaint
  void (*disableOtherWindows)(UIManager* document, int enable);
  void (*modalDialogWait)(UIManager* document, int keepOnMessage);
  int (*checkClose)(UIManager* document);                              // 1: the close was posted
  int (*isInside)(UIObject* container, UIObject* object);              // FOBisInside
  int (*mapMoveAction)(int action);                                    // FMmapMoveAction
  int (*moveAction)(UIObject* object, UIObject* current, int action);  // FOBmoveAction
  void (*dispatchKeyPhysical)(UIObject* object, kelKeyEvent* event);
  void (*destroyToolTips)();
};
void FMsetRunModeCalls(const FMrunModeCalls* calls);
// The registered calls, or the ones that do the least.
const FMrunModeCalls& FMrunCalls();
