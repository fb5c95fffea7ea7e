// Event values: the packed records and the prototypes the run time hands over, and the script
// methods of the ten event classes.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelrun/Grammar/kelvocabdata.h"
#include "RTL/numeric.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/events.h"
#include "kelrun/ui/trace.h"
#include "coresvc/errstack.h"
#include "windows.h"

namespace {

// Checks event values at three levels: the raw bytes of their records, the prototypes handed to a
// registered runtime, and the script methods and trace images that work on the fields. Events are
// constructed in plain byte buffers, changed through their struct or a script method, and read
// back by offset with eventWord. The host, the runtime and the trace sink are global
// registrations, so the fixtures install them and take them away again. This constant is the
// object number the fixture host gives as self, which makes it recognisable in fresh events.
constexpr std::uint32_t kEventSelf = 0x1234;

// Both self functions give the same number, so a test can predict the target, handler and default
// owner of a fresh event. The remaining host entries are null.
struct EventHostFixture {
  static std::uint32_t realSelf() { return kEventSelf; }
  static std::uint32_t self() { return kEventSelf; }
  static constexpr kelEventHost host{realSelf, self, nullptr, nullptr, nullptr};
};

// A runtime that records the tables it is handed.
struct ImageSink {
  static inline int calls = 0, lastCount = -1;
  static inline const EventImage* last = nullptr;
  // Keeps the pointer and the count without copying the table. The answer 7 is arbitrary but
  // distinctive, so RTLInit can be seen to pass it on.
  static int initImages(const EventImage* t, int count) {
    ++calls;
    last = t;
    lastCount = count;
    return 7;
  }
  static constexpr kelEventRuntime runtime{initImages, nullptr, nullptr};
};

// The host has to be in place before an event is constructed, because construction takes its self
// from there. TearDown clears both registrations so that neither carries over into the next test.
class EventValues : public ::testing::Test {
 protected:
  void SetUp() override { kelSetEventHost(&EventHostFixture::host); }
  void TearDown() override {
    kelSetEventRuntime(nullptr);
    kelSetEventHost(nullptr);
  }
};

// Copies the word out instead of casting the pointer, because the packed fields lie at offsets
// such as 38 and 42 that are not multiples of 4.
std::int32_t eventWord(const void* image, int at) {
  std::int32_t w;
  std::memcpy(&w, static_cast<const std::uint8_t*>(image) + at, 4);
  return w;
}

TEST_F(EventValues, RecordsArePackedAtTheirOffsets) {
  // The common part of an event takes 38 bytes. Four words follow at 38, 42, 46 and 50, which
  // gives 54.
  alignas(8) std::uint8_t m[54];
  kelMouseEventConstruct(m);
  auto* e = reinterpret_cast<kelMouseEvent*>(m);
  e->x = 100, e->y = -5, e->mouseState = kelStateShift, e->inside = 1;
  EXPECT_EQ(eventWord(m, 38), 100);
  EXPECT_EQ(eventWord(m, 42), -5);
  EXPECT_EQ(eventWord(m, 46), 4);
  EXPECT_EQ(eventWord(m, 50), 1);
  EXPECT_EQ(m[4], kelClassMouseEvent);
  EXPECT_EQ(m[5], kelFlagFixedClass);

  // A fresh event: method -1, target, handler and default owner the real self, the rest 0.
  const struct {
    void* (*construct)(void*);
    unsigned id;
    int size;
  } classes[] = {
      {kelBasicEventConstruct, kelClassEvent, 38},        {kelMouseEventConstruct, kelClassMouseEvent, 54},
      {kelKeyEventConstruct, kelClassKeyEvent, 54},       {kelActionEventConstruct, kelClassActionEvent, 46},
      {kelMenuEventConstruct, kelClassMenuEvent, 46},     {kelValueEventConstruct, kelClassValueEvent, 70},
      {kelStatusEventConstruct, kelClassStatusEvent, 70}, {kelMoveEventConstruct, kelClassMoveEvent, 42},
      {kelErrorEventConstruct, kelClassErrorEvent, 38},   {kelTimerEventConstruct, kelClassTimerEvent, 38},
  };
  for (const auto& c : classes) {
    SCOPED_TRACE(c.id);
    alignas(8) std::uint8_t b[70];
    // The pattern makes a field that the constructor leaves untouched show up, since 0xCC bytes
    // match neither 0, -1 nor the self number.
    std::memset(b, 0xCC, sizeof b);
    ASSERT_EQ(c.construct(b), b);
    EXPECT_EQ(b[4], c.id);
    EXPECT_EQ(b[5], kelFlagFixedClass);
    EXPECT_EQ(eventWord(b, 6), -1);
    for (int at : {10, 14, 18}) EXPECT_EQ(eventWord(b, at), std::int32_t(kEventSelf));
    for (int at : {22, 26, 30, 34}) EXPECT_EQ(eventWord(b, at), 0);
    EXPECT_EQ(kelDatumSize(c.id), c.size);
    kelEventDestruct(b);
  }
  // The value event's property record: a number stored into it lies at 38.
  alignas(8) std::uint8_t v[70];
  kelValueEventConstruct(v);
  kelLongInt n;
  kelInitLongIntWith(&n, 77);
  kelDatum* args[] = {reinterpret_cast<kelDatum*>(v), &n};
  int count = 0;
  const kelRoutineBinding* b = kelEventBindings(&count);
  kelRoutine setNewValue = nullptr;
  // Finds the routine by class and by name without case. It is then called directly, with the
  // event itself as first argument and the new value as second.
  for (int i = 0; i < count; ++i)
    if (b[i].classId == kelClassValueEvent && strcasecmp(b[i].name, "setNewValue") == 0) setNewValue = b[i].routine;
  ASSERT_NE(setNewValue, nullptr);
  setNewValue(2, args, nullptr);
  // The property record starts at 38 with the class of the stored value, and the payload lies 22
  // bytes further on, at 60.
  EXPECT_EQ(eventWord(v, 38), 3);        // a long
  EXPECT_EQ(eventWord(v, 38 + 22), 77);  // its datum
}

TEST_F(EventValues, PrototypesAreBuiltOnceAndHandedOver) {
  kelSetEventRuntime(&ImageSink::runtime);
  ImageSink::calls = 0;
  // RTLInit returns what the runtime's initImages answered.
  EXPECT_EQ(RTLInit(), 7);
  ASSERT_EQ(ImageSink::lastCount, kelEventKinds);
  const EventImage* t = ImageSink::last;
  const unsigned ids[kelEventKinds] = {kelClassEvent,     kelClassMouseEvent, kelClassKeyEvent,    kelClassActionEvent,
                                       kelClassMenuEvent, kelClassValueEvent, kelClassStatusEvent, kelClassMoveEvent,
                                       kelClassErrorEvent, kelClassTimerEvent};
  const std::uint32_t sizes[kelEventKinds] = {38, 54, 54, 46, 46, 70, 70, 42, 38, 38};
  // The index in the table is the event kind, so the order of ids and sizes is part of what the
  // runtime relies on here: entry 1 is the mouse event with 54 bytes.
  for (int k = 0; k < kelEventKinds; ++k) {
    EXPECT_EQ(t[k].image->classId, ids[k]);
    EXPECT_EQ(t[k].size, sizes[k]);
    EXPECT_EQ(eventWord(t[k].image, 6), -1);
  }
  // A second start hands over the same prototypes.
  const kelBasicEvent* mouse = t[1].image;
  RTLInit();
  // Compares addresses, not contents: a second start must not build new prototypes, because a
  // runtime may still hold pointers to the first ones.
  EXPECT_EQ(ImageSink::last[1].image, mouse);
  // A runtime that registers after the start receives them at once.
  kelSetEventRuntime(nullptr);
  // Counting starts again from 0, so the single call expected below comes from the registration
  // alone, without another RTLInit.
  ImageSink::calls = 0;
  kelSetEventRuntime(&ImageSink::runtime);
  EXPECT_EQ(ImageSink::calls, 1);
  // A prototype copied byte for byte into a foreign buffer is a working value.
  alignas(8) std::uint8_t copy[54];
  std::memcpy(copy, t[1].image, 54);
  EXPECT_EQ(kelDatumSize(reinterpret_cast<kelDatum*>(copy)->classId), 54);
  // The stop hands over none.
  RTLFini();
  // At the stop initImages is called once more, with a null table and count 0, which tells the
  // runtime to let go of its pointers.
  EXPECT_EQ(ImageSink::last, nullptr);
  EXPECT_EQ(ImageSink::lastCount, 0);
}

// Calls the script method of the event's class by name and argument count.
int callEventMethod(kelDatum* event, const char* name, std::vector<kelDatum*> args, kelDatum* result) {
  // The class table is indexed by the event's class id, so the same name can lead to a different
  // method for another event class.
  const kelExternalClassDefinition* c = kelBuiltinClassInfo[event->classId];
  for (int i = 0; i < c->cMethods; ++i) {
    const kelMethodEntry& m = c->classMethods[i];
    // cArgs counts the event itself, hence the 1 added to the arguments. Virtual entries are
    // passed over, and names compare without case.
    if ((m.methodFlags & kelMethodVirtual) || strcasecmp(m.methodName, name) != 0 || m.cArgs != int(args.size()) + 1)
      continue;
    // args is the function's own copy, so putting the event in front does not change the caller's
    // list.
    args.insert(args.begin(), event);
    return kelCallProcedure(std::uint16_t(event->classId * 256 + m.methodNumber), int(args.size()), args.data(),
                            result);
  }
  // Records a failure without leaving the test. The 0 returned also fails the callers that expect
  // a nonzero answer.
  ADD_FAILURE() << "no method " << name;
  return 0;
}
// Gives the message id of the script error, or 0 when the method returns normally. The error's
// text is copied into the string while the exception is still alive, and a null text becomes "".
int eventMethodRaises(kelDatum* event, const char* name, std::vector<kelDatum*> args, kelDatum* result,
                      std::string* text = nullptr) {
  try {
    callEventMethod(event, name, args, result);
  } catch (const kelScriptError& e) {
    if (text) *text = e.text ? e.text : "";
    return e.messageId;
  }
  return 0;
}

// One value of several classes, initialised but unassigned, to serve as arguments and result. The
// destructor destroys the String, whose characters lie in separate storage, and the AnyType, which
// may have received such a String as a result.
struct EventArgValues {
  kelSmallInt small;
  kelLongInt number;
  kelLogical logical;
  kelAnnn text;
  kelAnyType any;
  EventArgValues() {
    kelInitSmallInt(&small);
    kelInitLongInt(&number);
    kelInitLogical(&logical);
    kelInitString(&text);
    kelInitAnyType(&any);
  }
  ~EventArgValues() {
    kelDestroy(&text);
    kelDestroy(&any);
  }
};

TEST_F(EventValues, ScriptMethodsReadAndChangeTheirFields) {
  // 70 bytes is the size of the largest event classes, so an event of any kind fits into a row.
  alignas(8) std::uint8_t buffers[10][70];
  auto make = [&](int i, void* (*construct)(void*)) { return static_cast<kelDatum*>(construct(buffers[i])); };
  kelDatum* basic = make(0, kelBasicEventConstruct);
  kelDatum* key = make(1, kelKeyEventConstruct);
  kelDatum* action = make(2, kelActionEventConstruct);
  kelDatum* mouse = make(3, kelMouseEventConstruct);
  auto* b = static_cast<kelBasicEvent*>(basic);
  auto* k = static_cast<kelKeyEvent*>(key);

  // The rows run in order on shared events, and a reading row depends on the setting row before
  // it. ActionClass, for example, answers 12 because SetId has just stored 3072, and 3072 / 256 is
  // 12.
  const struct Case {
    const char* name;
    kelDatum* event;
    const char* method;
    std::int64_t argument;  // a SmallInt argument (INT64_MIN: a text, INT64_MAX: none)
    const char* text;       // the text argument
    std::int64_t field;     // the field word after the call
    int at;                 // the field's offset
    std::int64_t answer;    // a number or Logical answer (INT64_MIN: not read)
  } cases[] = {
      {"SetErrorCode -1", basic, "SetErrorCode", -1, nullptr, 65535, 26, INT64_MIN},
      {"ErrorCode after -1", basic, "ErrorCode", INT64_MAX, nullptr, 65535, 26, -1},
      {"SetReason -1", basic, "SetReason", -1, nullptr, -1, 30, INT64_MIN},
      {"Reason", basic, "Reason", INT64_MAX, nullptr, -1, 30, -1},
      {"SetVCharCode 321", key, "SetVCharCode", 321, nullptr, 65, 38, INT64_MIN},
      {"SetChar empty", key, "SetChar", INT64_MIN, "", 0, 42, INT64_MIN},
      {"SetChar 233", key, "SetChar", INT64_MIN, "\xE9t\xE9", -23, 42, INT64_MIN},
      {"CharAnsiCode", key, "CharAnsiCode", INT64_MAX, nullptr, -23, 42, -23},
      {"setShiftKeyDown", key, "setShiftKeyDown", 1, nullptr, kelStateShift, 46, INT64_MIN},
      {"SetId 3072", action, "SetId", 3072, nullptr, 3072, 38, INT64_MIN},
      {"ActionClass", action, "ActionClass", INT64_MAX, nullptr, 3072, 38, 12},
      {"setX", mouse, "setX", -300, nullptr, -300, 38, INT64_MIN},
      {"setMiddleDown", mouse, "setMiddleDown", 1, nullptr, kelStateMiddle, 46, INT64_MIN},
      {"isMiddleDown", mouse, "isMiddleDown", INT64_MAX, nullptr, kelStateMiddle, 46, 1},
      {"isLeftDown", mouse, "isLeftDown", INT64_MAX, nullptr, kelStateMiddle, 46, 0},
  };
  // Narrow fields explain the odd numbers. SetErrorCode keeps 16 bits, so -1 is stored as 65535
  // and read back as -1, while the reason stays a full -1. SetVCharCode keeps the low byte: 321 -
  // 256 is 65. SetChar takes the first byte of its text, and 233 as a signed character is 233 -
  // 256, or -23.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventArgValues v;
    std::vector<kelDatum*> args;
    // The two extreme values of the argument are markers and must be tested before the cast to 16
    // bits. INT64_MIN passes the row's text, INT64_MAX passes no argument.
    if (c.argument == INT64_MIN) {
      kelAssignString(&v.text, c.text);
      args.push_back(&v.text);
    } else if (c.argument != INT64_MAX) {
      kelInitSmallIntWith(&v.small, std::int16_t(c.argument));
      args.push_back(&v.small);
    }
    EXPECT_NE(callEventMethod(c.event, c.method, args, &v.any), 0);
    // The field is checked after reading methods as well, which shows that they leave it
    // unchanged.
    EXPECT_EQ(eventWord(c.event, c.at), c.field);
    if (c.answer != INT64_MIN) {
      std::int64_t got = 0;
      // kelIntegerPayload reads numbers and Logicals alike, so one column of answers serves both,
      // with 1 for true.
      ASSERT_TRUE(kelIntegerPayload(&v.any, &got));
      EXPECT_EQ(got, c.answer);
    }
  }
  // Char gives back the character stored; an empty one gives "".
  {
    EventArgValues v;
    callEventMethod(key, "Char", {}, &v.any);
    EXPECT_STREQ(kelStringText(&v.any), "\xE9");
    k->charCode = 0;
    callEventMethod(key, "Char", {}, &v.any);
    // An empty String may have no text at all. The null is turned into "" before a std::string is
    // built from it, which would otherwise be undefined behaviour.
    EXPECT_EQ(std::string(kelStringText(&v.any) ? kelStringText(&v.any) : ""), "");
  }
  // The delivery flags.
  const struct {
    // Bit 0x01 set makes IsFirstTime and IsPreFilter false, bit 0x20 makes IsFromUI true, and a
    // target other than 0 is valid. The row 0x21 with target 0 combines both bits, so first and
    // preFilter are false, fromUI is true and valid is false.
    std::uint32_t flags, target;
    bool first, fromUI, preFilter, valid;
  } flags[] = {{0, 0, true, false, true, false},
               {0x01, 5, false, false, false, true},
               {0x20, 5, true, true, true, true},
               {0x21, 0, false, true, false, false}};
  for (const auto& f : flags) {
    SCOPED_TRACE(f.flags);
    b->eventFlags = f.flags;
    b->target = f.target;
    // IsTargetSelf is false in these rows because the targets 0 and 5 both differ from kEventSelf.
    const struct {
      const char* method;
      bool want;
    } reads[] = {{"IsFirstTime", f.first},
                 {"IsFromUI", f.fromUI},
                 {"IsPreFilter", f.preFilter},
                 {"IsTargetValid", f.valid},
                 {"IsTargetSelf", false}};
    for (const auto& r : reads) {
      EventArgValues v;
      callEventMethod(basic, r.method, {}, &v.any);
      std::int64_t got = -1;
      ASSERT_TRUE(kelIntegerPayload(&v.any, &got)) << r.method;
      EXPECT_EQ(got, r.want ? 1 : 0) << r.method;
    }
  }
  // With the host's own number as target the same method turns true.
  b->target = kEventSelf;
  {
    EventArgValues v;
    callEventMethod(basic, "IsTargetSelf", {}, &v.any);
    std::int64_t got = 0;
    ASSERT_TRUE(kelIntegerPayload(&v.any, &got));
    EXPECT_EQ(got, 1);
  }
}

TEST_F(EventValues, RefusedArgumentsAndMissingObjects) {
  alignas(8) std::uint8_t a[70], c[70], d[70], e[70];
  kelDatum* basic = static_cast<kelDatum*>(kelBasicEventConstruct(a));
  kelDatum* move = static_cast<kelDatum*>(kelMoveEventConstruct(c));
  kelDatum* mouse = static_cast<kelDatum*>(kelMouseEventConstruct(d));
  kelDatum* menu = static_cast<kelDatum*>(kelMenuEventConstruct(e));
  auto* b = static_cast<kelBasicEvent*>(basic);
  // A known value that is neither 0 nor -1, so that a refused SetErrorCode can be seen to have
  // left the field alone.
  b->errorCode = 12;
  // An unassigned argument raises 34832; a failed conversion leaves the field.
  {
    EventArgValues v;
    // v.small has been initialised but never given a value, which is what makes it unassigned.
    EXPECT_EQ(eventMethodRaises(basic, "SetErrorCode", {&v.small}, nullptr), 34832);
    EXPECT_EQ(eventWord(b, 26), 12);
    kelAssignString(&v.text, "not a number");
    // The message id is not compared here; what counts is that the field keeps its 12.
    eventMethodRaises(basic, "SetErrorCode", {&v.text}, nullptr);
    EXPECT_EQ(eventWord(b, 26), 12);
  }
  // Without their objects the attaching methods raise 34890 with the name.
  const struct {
    kelDatum* event;
    const char* method;
    const char* name;
  } missing[] = {
      {basic, "GetTarget", "Target"}, {move, "GetDestination", "Destination"}, {mouse, "GetObjectHit", "objectHit"}};
  for (const auto& k : missing) {
    SCOPED_TRACE(k.method);
    // Construction sets the target to the host's self, so it has to be cleared before the event
    // counts as having none.
    static_cast<kelBasicEvent*>(k.event)->target = 0;
    EventArgValues v;
    kelUIObject ui;
    kelInitUIObject(&ui);
    std::string text;
    EXPECT_EQ(eventMethodRaises(k.event, k.method, {&ui}, &v.any, &text), 34890);
    // The error text names the object that is absent, not the method that was called: GetObjectHit
    // reports objectHit.
    EXPECT_EQ(text, k.name);
    kelDestroy(&ui);
  }
  // Without a desktop there is no menu: the choice is empty.
  {
    EventArgValues v;
    static_cast<kelMenuEvent*>(menu)->menuId = 0x123;
    callEventMethod(menu, "MenuChoice", {}, &v.any);
    EXPECT_EQ(std::string(kelStringText(&v.any) ? kelStringText(&v.any) : ""), "");
  }
}

// What the event images append to the trace line.
struct TraceCapture {
  static inline std::string text;
  static void sink(const char* t) { text += t; }
  // Builds a predictable name from the object number, so target 5 appears in the image as
  // #FORM1.obj5.
  static int fullName(std::uint32_t object, char* buffer, int size) {
    std::snprintf(buffer, std::size_t(size), "#FORM1.obj%u", unsigned(object));
    return 1;
  }
  static constexpr kelEventRuntime runtime{nullptr, nullptr, nullptr, fullName};
  // Installs the sink and a runtime that offers just the name function. The destructor removes the
  // sink, and the runtime is taken away by the fixture's TearDown.
  TraceCapture() {
    text.clear();
    kelSetTraceSink(sink);
    kelSetEventRuntime(&runtime);
  }
  ~TraceCapture() { kelSetTraceSink(nullptr); }
  // The sink appends, so the text is cleared first. Afterwards it holds the image of this one
  // event, and a failing check can print it.
  static std::string imageOf(kelDatum* e) {
    text.clear();
    kelEventDebugImage(e);
    return text;
  }
};
// The length is compared first because the sizes are unsigned: with a tail longer than the text,
// the subtraction would wrap round.
bool imageEndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(EventValues, DebugImagesNameTheEventsFields) {
  TraceCapture capture;
  alignas(8) std::uint8_t m[54], a[46], b[38], u[46], v[70], r[38];
  auto* mouse = static_cast<kelMouseEvent*>(kelMouseEventConstruct(m));
  mouse->reason = 1, mouse->mouseState = kelStateShift, mouse->x = 100, mouse->y = -5, mouse->inside = 1;
  mouse->target = 5;
  const std::string image = TraceCapture::imageOf(mouse);
  // An image without a class-specific prefix begins with the self entry. The action event further
  // down puts its action name in front of it.
  EXPECT_EQ(image.substr(0, 10), ", self = \"");
  EXPECT_NE(image.find(", target=\"#FORM1.obj5\""), std::string::npos) << image;
  EXPECT_TRUE(imageEndsWith(image, ", reason=UserMove, state=+Shift, x=100, y=-5, inside target")) << image;
  // Sets the six low state bits except the middle button, so five names appear. Their order is
  // fixed and independent of the order in which bits were set.
  mouse->mouseState = 0x3F & ~kelStateMiddle;
  mouse->inside = 0;
  EXPECT_TRUE(imageEndsWith(TraceCapture::imageOf(mouse),
                            "state=+Shift+Control+Alt+LeftButton+RightButton, x=100, y=-5, outside target"));

  auto* action = static_cast<kelActionEvent*>(kelActionEventConstruct(a));
  action->actionId = 3072;
  // The expected beginning has 26 characters: 16 for the name in parentheses and 10 for the start
  // of the self entry.
  EXPECT_EQ(TraceCapture::imageOf(action).substr(0, 26), "(DataNextRecord), self = \"");

  auto* basic = static_cast<kelBasicEvent*>(kelBasicEventConstruct(b));
  basic->target = 0;
  EXPECT_TRUE(imageEndsWith(TraceCapture::imageOf(basic), ", target=\"No Target\"")) << TraceCapture::text;

  auto* menu = static_cast<kelMenuEvent*>(kelMenuEventConstruct(u));
  const char* reasons[] = {"Menu", "DeskTop", "System"};
  // The reason is an index into the three words. The image goes on after the id, so the text is
  // searched for and not compared at the end.
  for (int k = 0; k < 3; ++k) {
    menu->reason = k;
    EXPECT_NE(TraceCapture::imageOf(menu).find(std::string(", reason = ") + reasons[k] + ", id = "), std::string::npos)
        << TraceCapture::text;
  }

  // A value of 40 characters shows 27 and "..."; a short one whole.
  auto* value = static_cast<kelValueEvent*>(kelValueEventConstruct(v));
  value->flags |= kelFlagOwnsStorage;  // the local frees what it holds
  int count = 0;
  const kelRoutineBinding* bindings = kelEventBindings(&count);
  kelRoutine setNewValue = nullptr;
  for (int i = 0; i < count; ++i)
    if (bindings[i].classId == kelClassValueEvent && strcasecmp(bindings[i].name, "setNewValue") == 0)
      setNewValue = bindings[i].routine;
  ASSERT_NE(setNewValue, nullptr);
  // The limit is on the whole text: 28 characters stay as they are, while 40 are cut to 27 plus
  // three dots, 30 in all.
  for (const auto& [length, shown] :
       {std::pair{40, std::string(27, 'v') + "..."}, std::pair{28, std::string(28, 'v')}}) {
    kelAnnn t;
    kelInitString(&t);
    kelAssignString(&t, std::string(std::size_t(length), 'v').c_str());
    kelDatum* args[] = {value, &t};
    setNewValue(2, args, nullptr);
    // The argument is destroyed before the image is made, so the event must hold a text of its
    // own.
    kelDestroy(&t);
    EXPECT_TRUE(imageEndsWith(TraceCapture::imageOf(value), ", reason=FieldValue, val=\"" + shown + "\""))
        << TraceCapture::text;
  }
  kelEventDestruct(value);

  // The error event shows the newest entry of the error stack; with none, code 0 and a warning.
  auto* error = static_cast<kelBasicEvent*>(kelErrorEventConstruct(r));
  // Without an application there is no error stack to fill, and just the empty image can be
  // checked. With one, the stack is shared, so it is cleared before the first check and again
  // after the last.
  if (APInfo* app = AppGetInfo()) {
    ClearErrorStack(app);
    EXPECT_TRUE(imageEndsWith(TraceCapture::imageOf(error), ", err=0, Warning, \"\""));
    // The new entry replaces the empty image: its number, its severity and the beginning of its
    // text appear. What follows the text is left open, hence the search.
    LogErrorStackString(app, 33905, 1, "Cannot leave");
    EXPECT_NE(TraceCapture::imageOf(error).find(", err=33905, Critical, \"Cannot leave"), std::string::npos)
        << TraceCapture::text;
    ClearErrorStack(app);
  } else {
    EXPECT_TRUE(imageEndsWith(TraceCapture::imageOf(error), ", err=0, Warning, \"\""));
  }
}

// The variable-argument procedures collect up to their limits.
TEST_F(EventValues, CollectorsStopAtTheirLimits) {
  TraceCapture capture;
  kelAnnn a, b, result;
  kelInitString(&a);
  kelInitString(&b);
  kelInitString(&result);
  kelAssignString(&a, std::string(150, 'a').c_str());
  kelAssignString(&b, std::string(150, 'b').c_str());
  kelDatum* two[] = {&a, &b};
  TraceCapture::text.clear();
  kelCallProcedure(std::uint16_t(kelClassSystem * 256 + 157), 2, two, nullptr);
  // The two texts have 300 characters together and the collector stops at 255: 150 of the first
  // and 105 of the second. The line end comes on top of the limit.
  EXPECT_EQ(TraceCapture::text, std::string(150, 'a') + std::string(105, 'b') + "\n");

  // Takes away whatever earlier code has written, so that the single entry expected below comes
  // from this call.
  vrplat::TakeDebugOutput();
  kelCallProcedure(std::uint16_t(kelClassSystem * 256 + 160), 2, two, nullptr);
  const std::vector<std::string> debug = vrplat::TakeDebugOutput();
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_EQ(debug[0], std::string(150, 'a') + std::string(105, 'b') + "\r\n");

  kelAssignString(&a, std::string(20000, 'a').c_str());
  kelAssignString(&b, std::string(20000, 'b').c_str());
  kelCallProcedure(std::uint16_t(kelClassString * 256 + 10), 2, two, &result);
  ASSERT_NE(kelStringText(&result), nullptr);
  // 40000 characters are cut to 32767, that is 20000 from the first text and 12767 from the
  // second. The last 7, from position 32760, therefore belong to the second.
  EXPECT_EQ(kelStringLength(&result), 32767u);
  EXPECT_EQ(std::string(kelStringText(&result) + 32760), std::string(7, 'b'));
  for (kelAnnn* s : {&a, &b, &result}) kelDestroy(s);
}

}  // namespace
