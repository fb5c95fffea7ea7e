// Event values: the ten event classes that carry a built-in event to an object's script method,
// their packed records (shared byte for byte with the design-object runtime and the forms
// engine), the prototypes the run time hands over at start, and the host services they read.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstddef>
#include <cstdint>
#include "coresvc/appinfo.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/routines.h"

#pragma pack(push, 1)
// Fields after the value header are 32-bit words; object fields hold object handles and
// defaultMethod a token of the built-in handler (compared, never called).
struct kelBasicEvent : kelDatum {
  std::int32_t methodId;
  std::uint32_t target;
  std::uint32_t handler;
  std::uint32_t defaultOwner;
  std::uint32_t defaultMethod;
  std::int32_t errorCode;
  std::int32_t reason;
  std::uint32_t eventFlags;
};
struct kelMouseEvent : kelBasicEvent {
  std::int32_t x;
  std::int32_t y;
  std::uint32_t mouseState;
  std::uint32_t inside;
};
struct kelKeyEvent : kelBasicEvent {
  std::int32_t virtualKey;
  std::int32_t charCode;
  std::uint32_t keyState;
  std::uint32_t messageParam;  // the key message's lParam: repeat count, scan code, Alt and state bits
};
struct kelActionEvent : kelBasicEvent {
  std::int32_t actionId;
  std::uint32_t actionData;
};
struct kelMenuEvent : kelBasicEvent {
  std::int32_t menuId;
  std::int32_t menuData;
};
struct kelValueEvent : kelBasicEvent {
  std::uint8_t value[32];  // the property record of the new value
};
struct kelStatusEvent : kelBasicEvent {
  std::uint8_t value[32];
};
struct kelMoveEvent : kelBasicEvent {
  std::uint32_t destination;
};
struct kelErrorEvent : kelBasicEvent {};
struct kelTimerEvent : kelBasicEvent {};
#pragma pack(pop)

// The classes derive from the value header, so offsetof is the compiler's extension here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(kelBasicEvent) == 38 && offsetof(kelBasicEvent, methodId) == 6 &&
              offsetof(kelBasicEvent, target) == 10 && offsetof(kelBasicEvent, handler) == 14 &&
              offsetof(kelBasicEvent, defaultOwner) == 18 && offsetof(kelBasicEvent, defaultMethod) == 22 &&
              offsetof(kelBasicEvent, errorCode) == 26 && offsetof(kelBasicEvent, reason) == 30 &&
              offsetof(kelBasicEvent, eventFlags) == 34);
static_assert(sizeof(kelMouseEvent) == 54 && offsetof(kelMouseEvent, x) == 38 && offsetof(kelMouseEvent, y) == 42 &&
              offsetof(kelMouseEvent, mouseState) == 46 && offsetof(kelMouseEvent, inside) == 50);
static_assert(sizeof(kelKeyEvent) == 54 && offsetof(kelKeyEvent, virtualKey) == 38 &&
              offsetof(kelKeyEvent, charCode) == 42 && offsetof(kelKeyEvent, keyState) == 46 &&
              offsetof(kelKeyEvent, messageParam) == 50);
static_assert(sizeof(kelActionEvent) == 46 && offsetof(kelActionEvent, actionData) == 42);
static_assert(sizeof(kelMenuEvent) == 46 && offsetof(kelMenuEvent, menuData) == 42);
static_assert(sizeof(kelValueEvent) == 70 && offsetof(kelValueEvent, value) == 38);
static_assert(sizeof(kelStatusEvent) == 70 && offsetof(kelStatusEvent, value) == 38);
static_assert(sizeof(kelMoveEvent) == 42 && offsetof(kelMoveEvent, destination) == 38);
static_assert(sizeof(kelErrorEvent) == 38 && sizeof(kelTimerEvent) == 38);
#pragma GCC diagnostic pop

// eventFlags bits.
constexpr std::uint32_t kelEventDelivered = 0x01, kelEventFromUI = 0x20;
// mouseState and keyState bits.
constexpr std::uint32_t kelStateLeft = 0x01, kelStateRight = 0x02, kelStateShift = 0x04, kelStateControl = 0x08,
                        kelStateMiddle = 0x10, kelStateAlt = 0x20;

// One prototype of the table handed to the design-object runtime. It lives in memory only, so it
// has the natural layout.
struct EventImage {
  kelBasicEvent* image;
  std::uint32_t size;
};
static_assert(sizeof(EventImage) == 16);
constexpr int kelEventKinds = 10;  // basic, mouse, key, action, menu, value, status, move, error, timer

// What the event values read of the interpreter above them; the run time registers it at start.
// Without one, no script runs: self and real self are 0 and nothing fails a method.
struct kelEventHost {
  std::uint32_t (*realSelf)();
  std::uint32_t (*currentSelf)();
  APInfo* (*app)();      // whose error stack the running form logs to
  HWND (*desktop)();     // the desktop window the run-time environment records
  void (*failMethod)();  // unwinds the running script method as a run-time error does
};
KELAPI void kelSetEventHost(const kelEventHost* host);
// The current self of the running script, as the host tells it (0 without one).
KELCPPAPI std::uint32_t kelHostCurrentSelf();
// The desktop window the run-time environment records, else the application's, else the one
// that owns the focus window.
HWND kelHostDesktop();
// The application record whose error stack the running form logs to (the process's without a
// running form).
APInfo* kelHostApp();

// Deliver an action (as method 19, action) or a menu command (as method 20, menuAction) to an
// object of a running form, as the user's would be; the answer is the event's error code (0:
// carried out), which a refusal also logs as a warning. The window system's task list and
// screen saver commands go to the desktop window instead, answering 0.
KELAPI int UI_ddt_action(std::uint32_t object, unsigned action);
KELAPI int UI_ddt_menu_action(std::uint32_t object, unsigned menuId);

// What the design-object runtime registers: it receives the prototypes (null when the run time
// stops), and runs the built-in defaults and the passing on of events.
struct kelEventRuntime {
  int (*initImages)(const EventImage* images, int count);
  void (*runDefault)(std::uint32_t realSelf, kelBasicEvent* event);
  void (*passEvent)(std::uint32_t realSelf, kelBasicEvent* event);
  // The full name of an object into a buffer; 0 when it has none.
  int (*fullName)(std::uint32_t object, char* buffer, int size);
  // 1 when the object owns a window of its own (a document: container walks end there).
  int (*ownsWindow)(std::uint32_t object);
};
// Registers the runtime (null to take it back); when the prototypes are already handed out, it
// receives them now.
KELAPI void kelSetEventRuntime(const kelEventRuntime* runtime);
// The runtime registered (null without one).
KELCPPAPI const kelEventRuntime* kelCurrentEventRuntime();

// Run-time start and stop: build the prototypes once and hand them over, or hand over none.
KELAPI int RTLInit();
KELAPI int RTLFini();
// The prototype table (built on first use).
KELAPI const EventImage* kelEventImages();

// Constructors (answer the storage) and destructors of the ten classes.
KELAPI void* kelBasicEventConstruct(void* storage);
KELAPI void* kelMouseEventConstruct(void* storage);
KELAPI void* kelKeyEventConstruct(void* storage);
KELAPI void* kelActionEventConstruct(void* storage);
KELAPI void* kelMenuEventConstruct(void* storage);
KELAPI void* kelValueEventConstruct(void* storage);
KELAPI void* kelStatusEventConstruct(void* storage);
KELAPI void* kelMoveEventConstruct(void* storage);
KELAPI void* kelErrorEventConstruct(void* storage);
KELAPI void* kelTimerEventConstruct(void* storage);
KELAPI void kelEventDestruct(void* event);

// 1 when the event is in its pre-filter pass: not yet delivered, on its way to a target other
// than the document itself.
KELAPI int kelEventIsPreFilter(const kelBasicEvent* event);
// Appends the event's debug image to the trace line (after the tracer's "object:method").
KELAPI void kelEventDebugImage(kelDatum* event);

// The routine bindings of the ten classes' script methods.
KELCPPAPI const kelRoutineBinding* kelEventBindings(int* count);
