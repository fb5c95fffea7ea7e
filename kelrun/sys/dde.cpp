// DDE: a client conversation held in a script variable. open names a server, a topic and an
// item; reading the variable then requests the item's current data, assigning to it pokes the
// new value's text, and execute sends a command. The value stands where any value may stand:
// its operators and stores read the item first and work on what came back.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "coresvc/appinfo.h"
#include "coresvc/dde.h"
#include "kelrun/RTL/classhooks.h"
#include "kelrun/RTL/handles.h"
#include "sys/envsave.h"
#include "sys/sysvalues.h"
#include "win32/user.h"

namespace kelsys {
namespace krdde {

using D = kelDatum;
using A = kelDatum* const*;
constexpr std::int32_t kValueProperty = 88;
constexpr int kNotOpened = 34977;

#pragma pack(push, 1)
// Over a UIObject image: the held value in the base's state, the link words, then the
// conversation's own words.
struct kelDDEPort : kelDatum {
  kelAnyType held;  // the item's data, as the last request or assignment left it
  std::uint8_t spare[22];
  std::uint32_t link1;
  std::uint32_t link2;
  std::uint32_t window;        // the desktop window, taken at each connect
  std::uint32_t conversation;  // 0 when none
  std::uint32_t self;          // not read: the interpreter's self is not kept across a request
  std::uint32_t server;        // handles of heap copies of the texts; 0 when not set
  std::uint32_t topic;
  std::uint32_t item;
  std::uint32_t open;  // 1 after a successful open
  std::uint32_t openRequested;
  std::uint32_t topicGiven;
  std::uint32_t itemGiven;
  std::uint32_t pending;  // 1 while a request waits for its data
};
#pragma pack(pop)
static_assert(sizeof(kelDDEPort) == 142);

kelHandleTable<std::string> gTexts;
kelHandleTable<std::string>& texts() { return gTexts; }

kelDDEPort* port(D* v) { return static_cast<kelDDEPort*>(v); }
D* heldOf(D* v) { return &port(v)->held; }
HCONV convOf(D* v) { return reinterpret_cast<HCONV>(std::uintptr_t(port(v)->conversation)); }
const std::string* textOf(std::uint32_t h) { return h ? texts().get(h) : nullptr; }
std::uint32_t keep(const std::string& s) { return texts().add(new std::string(s)); }
// Frees a text; answers the handle of none.
std::uint32_t dropped(std::uint32_t h) {
  if (h) delete texts().release(h);
  return 0;
}

const kelSlotTable& portTable();
// The DDE image of a method's object (a reference is followed to it).
D* objectOf(D* v) {
  for (int i = 0; i < 4 && v && v->table.get() != &portTable(); ++i) v = kelResolve(v);
  return v;
}

void resetHeld(D* v) {
  kelDestroy(heldOf(v));
  kelInitAnyType(heldOf(v));
}

// Ends the conversation and forgets the texts; the held value goes too.
void clearPort(D* v) {
  kelDDEPort* p = port(v);
  if (p->conversation) {
    SavedEnv env;
    DDETerminate(convOf(v));
  }
  p->server = dropped(p->server);
  p->topic = dropped(p->topic);
  p->item = dropped(p->item);
  p->window = p->conversation = p->self = 0;
  p->open = p->openRequested = p->topicGiven = p->itemGiven = p->pending = 0;
  resetHeld(v);
}

// The conversation's callback: a report of data stores its text, an end forgets the
// conversation; whatever came, nothing waits any more.
void transactionDone(HCONV, int code, const char* item, HGLOBAL data, LPARAM user) {
  D* v = reinterpret_cast<D*>(user);
  if (code == DDECB_DATA && data) {
    SavedEnv env;
    const char* text = static_cast<const char*>(GlobalLock(data));
    if (!text) {
      port(v)->pending = 0;
      raise(34980);
    }
    resetHeld(v);
    kelRetype(heldOf(v), kelClassString);
    kelAssignString(heldOf(v), text);
    GlobalUnlock(data);
  }
  (void)item;
  port(v)->pending = 0;
}

// Reads the item into the held value; false when the request failed (the value was cleared).
bool request(D* v) {
  kelDDEPort* p = port(v);
  if (!p->conversation) raise(kNotOpened);
  const std::string* item = textOf(p->item);
  if (!item || item->empty()) raise(34985);
  if (p->pending) raise(34980);
  p->pending = 1;
  HGLOBAL got = nullptr;
  {
    SavedEnv env;
    got = DDERequest(convOf(v), item->c_str(), CF_TEXT, transactionDone, reinterpret_cast<LPARAM>(v));
  }
  if (got == DDE_REQUEST_FAILED || !got) {
    // The server refused, was busy, did not answer in time or went away: the conversation ends.
    if (got == DDE_REQUEST_FAILED) clearPort(v);
    p->pending = 0;
    raise(34982);
  }
  GlobalFree(got);
  p->pending = 0;
  return true;
}

// A new moveable block holding a text and its zero: 34979 when there is no memory for it, 34980
// when it cannot be locked.
HGLOBAL textBlock(const std::string& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  if (!block) raise(34979);
  void* to = GlobalLock(block);
  if (!to) {
    GlobalFree(block);
    raise(34980);
  }
  std::memcpy(to, text.data(), text.size());
  GlobalUnlock(block);
  return block;
}

// Sends the held value's text to the item; nothing without a conversation.
void poke(D* v) {
  kelDDEPort* p = port(v);
  if (!p->conversation) return;
  v->flags |= kelFlagAssigned;
  D* h = heldOf(v);
  h->flags |= kelFlagAssigned;
  std::string text;
  if (kelIsAssigned(h) && !kelIsBlank(h)) {
    Temp s(kelInitString);
    kelAssign(s.v(), h, 0);
    text = kelTextOf(s.v());
  }
  const std::string* item = textOf(p->item);
  if (!item || item->empty()) raise(34985);
  HGLOBAL block = textBlock(text);
  HDDEDATA done = nullptr;
  {
    SavedEnv env;
    done = DDEPoke(convOf(v), item->c_str(), block, CF_TEXT);
  }
  GlobalFree(block);
  if (!done) raise(34981);
}

// ---- the value's slots ----------------------------------------------------------------------

const kelClassDescription kDesc{kelClassDDE, "DDE"};
const kelClassDescription* desc(D*) { return &kDesc; }
void clear(D* v) {
  clearPort(v);
  kelSetUnassigned(v);
}
void destructor(D* v, int flags) {
  clearPort(v);
  kelDestroy(heldOf(v));
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
int size(D*) { return int(sizeof(kelDDEPort)); }
D* refuseCopy(D*, void*) { kelValueInternalError(34818, "keldde", __LINE__); }
int classId(D*) { return kelClassDDE; }
int attached(D* v) { return port(v)->conversation != 0; }
void markAssigned(D* v) { poke(v); }
int assign(D* t, D* s, int flags) {
  s = kelResolveOperand(s);
  resetHeld(t);
  if (!kelAssign(heldOf(t), s, flags)) return 0;
  markAssigned(t);
  return 1;
}
int assignValueProp(D* t, std::uint8_t* record, int flags) {
  resetHeld(t);
  D* h = heldOf(t);
  if (!kelSlotOf<int (*)(D*, std::uint8_t*, int)>(h, kelSlotAssignValueProp)(h, record, flags)) return 0;
  markAssigned(t);
  return 1;
}
int assignString(D* t, const char* text) {
  Temp s(kelInitString);
  kelAssignString(s.v(), text ? text : "");
  return assign(t, s.v(), 0);
}
int assignDouble(D* t, double d) {
  Temp n(kelInitNumber);
  kelAssignDouble(n.v(), d);
  return assign(t, n.v(), 0);
}
int assignLong(D* t, std::int32_t n) {
  Temp l(kelInitLongInt);
  kelAssignLong(l.v(), n);
  return assign(t, l.v(), 0);
}
// Without the interpreter's environment nothing is asked of the server.
D* resolvePlain(D* v, void*) { return v; }
// Reading the value: the item is requested.
D* resolve(D* v, void*) {
  if (!port(v)->conversation) {
    resetHeld(v);
    raise(kNotOpened);
  }
  request(v);
  return heldOf(v);
}
void convertInto(D* s, D* t) { kelConvertInto(resolve(s, nullptr), t); }
void toValueProp(D* v, std::uint8_t* record) {
  D* h = resolve(v, nullptr);
  kelSlotOf<void (*)(D*, std::uint8_t*)>(h, kelSlotToValueProp)(h, record);
}
[[noreturn]] void unsupportedProperty(std::int32_t id) {
  kelScriptError e{kelMsgClass, 34887};
  e.classA = kelClassDDE;
  e.number = id;
  kelRaise(e);
}
int getProperty(D* v, std::int32_t id, D* target) {
  if (id != kValueProperty) unsupportedProperty(id);
  kelAssign(target, resolve(v, nullptr), 0);
  return 1;
}
int putProperty(D* v, std::int32_t id, D* value) {
  if (id != kValueProperty) unsupportedProperty(id);
  value = kelResolveOperand(value);
  if (!kelCheckAssigned(value)) return 0;
  return assign(v, value, 0);
}
int formatValue(D* v, const char* spec, char* buffer, int n) { return kelFormatValue(resolve(v, nullptr), spec, buffer, n); }
int hasLinks(D*) { return 1; }
void getLinks(D* v, std::uint32_t* a, std::uint32_t* b) {
  if (a) *a = port(v)->link1;
  if (b) *b = port(v)->link2;
}
void setLinks(D* v, std::uint32_t a, std::uint32_t b) {
  port(v)->link1 = a;
  port(v)->link2 = b;
}
int storeInto(D* s, D* t) {
  kelConvertInto(resolve(s, nullptr), t);
  return 1;
}

const kelSlotTable& portTable() {
  static const kelSlotTable table = [] {
    kelSlotTable t{};
    kelFillDatumDefaults(t);
    t.slot[kelSlotClassDescription] = kelAsSlot(&desc);
    t.slot[kelSlotDestructor] = kelAsSlot(&destructor);
    t.slot[kelSlotClear] = kelAsSlot(&clear);
    t.slot[kelSlotObjectSize] = kelAsSlot(&size);
    t.slot[kelSlotCopyImageTo] = kelAsSlot(&refuseCopy);
    t.slot[kelSlotGetClassId] = kelAsSlot(&classId);
    t.slot[kelSlotMarkAssigned] = kelAsSlot(&markAssigned);
    t.slot[kelSlotAssign] = kelAsSlot(&assign);
    t.slot[kelSlotAssignValueProp] = kelAsSlot(&assignValueProp);
    t.slot[kelSlotAssignString] = kelAsSlot(&assignString);
    t.slot[kelSlotAssignDouble] = kelAsSlot(&assignDouble);
    t.slot[kelSlotAssignLong] = kelAsSlot(&assignLong);
    t.slot[kelSlotAttach] = kelAsSlot(&attached);
    t.slot[kelSlotResolve] = kelAsSlot(&resolvePlain);
    t.slot[kelSlotResolveOperand] = kelAsSlot(&resolve);
    t.slot[kelSlotConvertInto] = kelAsSlot(&convertInto);
    t.slot[kelSlotToValueProp] = kelAsSlot(&toValueProp);
    for (int n = kelSlotStoreIntoUIObject; n <= kelSlotStoreIntoArrayCopy; ++n) t.slot[n] = kelAsSlot(&storeInto);
    // The operators: the item is read and what came back answers the slot.
    kelFillForwardingSlots<&resolve>(t);
    t.slot[kelSlotPutPropertyAny] = kelAsSlot(&putProperty);
    t.slot[kelSlotGetPropertyAny] = kelAsSlot(&getProperty);
    t.slot[kelSlotFormatValue] = kelAsSlot(&formatValue);
    t.slot[kelSlotHasLinkWords] = kelAsSlot(&hasLinks);
    t.slot[kelSlotGetLinkWords] = kelAsSlot(&getLinks);
    t.slot[kelSlotSetLinkWords] = kelAsSlot(&setLinks);
    return t;
  }();
  return table;
}

void* construct(void* storage, std::uintptr_t) {
  D* v = static_cast<D*>(storage);
  kelInitHeader(v, &portTable(), kelClassUIObject, kelFlagFixedClass, sizeof(kelDDEPort));
  kelInitAnyType(heldOf(v));
  return storage;
}
const kelConstructorHooks<kelClassDDE, sizeof(kelDDEPort), &construct> gInstaller;

// ---- methods ----------------------------------------------------------------------------------

int isAssignedM(int, A a, D* r) {
  clearStack();
  return setLogical(r, port(objectOf(a[0]))->open != 0);
}

template <int N>
int open(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  std::string server = textArg(a[1]), topic, item;
  if (N > 1) topic = textArg(a[2]);
  if (N > 2) item = textArg(a[3]);
  D* v = objectOf(a[0]);
  kelDDEPort* p = port(v);
  clearPort(v);
  p->server = keep(server);
  p->topicGiven = N > 1;
  p->itemGiven = N > 2;
  if (N > 1) p->topic = keep(topic);
  if (N > 2) p->item = keep(item);
  p->openRequested = p->open = 1;
  if (!p->open || !p->server) raise(34976);
  APInfo* app = AppGetInfo();
  HWND desktop = app ? app->hwndDesktop : AppGetDesktop();
  p->window = std::uint32_t(reinterpret_cast<std::uintptr_t>(desktop));
  const char* t = N > 1 ? textOf(p->topic)->c_str() : "";
  HCONV c = DDEInitiate(desktop, server.c_str(), t, FALSE);
  if (!c) {
    // Starting the service's program lets messages through, and other scripts may run.
    SavedEnv env;
    c = DDEInitiate(desktop, server.c_str(), t, TRUE);
  }
  p->conversation = std::uint32_t(reinterpret_cast<std::uintptr_t>(c));
  if (!c) {
    p->open = 0;
    warn(34978);
  } else {
    v->flags = std::uint8_t((v->flags | kelFlagAssigned) & ~(kelFlagBlank | kelFlagError));
    DDENotify(c, transactionDone, reinterpret_cast<LPARAM>(v));
  }
  return setLogical(r, p->open != 0);
}

int setItem(int, A a, D*) {
  clearStack();
  std::string item = textArg(a[1]);
  D* v = objectOf(a[0]);
  port(v)->item = dropped(port(v)->item);
  port(v)->item = keep(item);
  port(v)->itemGiven = 1;
  return 1;
}

int execute(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  std::string command = textArg(a[1]);
  D* v = objectOf(a[0]);
  if (!port(v)->conversation) raise(kNotOpened);
  if (command.empty()) raise(34986);
  HGLOBAL block = textBlock(command);
  HDDEDATA done = nullptr;
  {
    SavedEnv env;
    done = DDEExecute(convOf(v), block);
  }
  GlobalFree(block);
  if (!done) {
    warn(34983);
    return 1;
  }
  return setLogical(r, true);
}

int close(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  D* v = objectOf(a[0]);
  if (!port(v)->open) {
    warn(kNotOpened);
    return 1;
  }
  clear(v);
  return setLogical(r, true);
}

// The property entries of the class go through the value's property slots.
constexpr std::uint8_t C = kelClassDDE;
const kelRoutineBinding kBindings[] = {
    {C, 0, "isAssigned", isAssignedM}, {C, 1, "open", open<3>},       {C, 2, "open", open<2>},
    {C, 3, "open", open<1>},           {C, 4, "setItem", setItem},    {C, 5, "execute", execute},
    {C, 6, "close", close},
};

}  // namespace krdde

const kelRoutineBinding* kelDDEBindings(int* count) {
  *count = int(sizeof krdde::kBindings / sizeof krdde::kBindings[0]);
  return krdde::kBindings;
}

}  // namespace kelsys
