// The UIObject base class: the object record's operations, names and numbers, the base record
// in documents and the guarded call of event handlers.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "featlog/featlog.h"
#include "internal.h"
#include "vrplat/lebytes.h"

// The application notifications of the runtime library (coresvc).
SRVAPI void APNnotifyEx(APInfo* app, int kind, LONG source, LONG detail, LONG object, LONG extra);

namespace objsvc {

namespace {
const PRpropEntry kObjectProperties[13] = {
    {35, offsetof(UIObject, name), nullptr, 0xB43},
    {213, 0, nullptr, 0x141},
    {59, 0, nullptr, 0x1109},
    {60, offsetof(UIObject, container), nullptr, 0x1101},
    {31, offsetof(UIObject, left), nullptr, 0x1303},
    {32, offsetof(UIObject, width), nullptr, 0x1303},
    {148, offsetof(UIObject, modeBits), nullptr, 0x1101},
    {149, offsetof(UIObject, modeBits), nullptr, 0x1101},
    {61, offsetof(UIObject, next), nullptr, 0x101},
    {62, offsetof(UIObject, prev), nullptr, 0x101},
    {94, offsetof(UIObject, sources), nullptr, 0xC84},
    {289, offsetof(UIObject, tooltip), nullptr, 0xF03},
    {290, offsetof(UIObject, tooltipText), nullptr, 0xF03},
};
}  // namespace

namespace {
// A character in capitals: the letters a to z in place, the others through the C library.
inline int upperOf(unsigned char c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
  return std::toupper(c);
}
}  // namespace

int compareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int x = upperOf(static_cast<unsigned char>(*a)), y = upperOf(static_cast<unsigned char>(*b));
    if (x != y || !x) return x - y;
  }
}

bool nameIsNoCase(const UIObject* o, const char* text) {
  if (!UIOisNamed(o)) {
    char name[32];
    UIOgetName(o, name);
    return compareNoCase(name, text) == 0;
  }
  // The name's first 31 characters, as UIOgetName cuts it.
  const char* name = UIOnameText(o);
  for (int i = 0;; ++i, ++text) {
    const int x = i < 31 ? upperOf(static_cast<unsigned char>(name[i])) : 0;
    if (x != upperOf(static_cast<unsigned char>(*text))) return false;
    if (!x) return true;
  }
}

void upperAnsi(char* text) {
  for (; text && *text; ++text) *text = char(upperOf(static_cast<unsigned char>(*text)));
}

std::uint32_t objectNumber(const UIObject* o) {
  if (const UIContainer* c = asContainer(o)) return c->number & 0xFFFF;
  return o && !UIOisNamed(o) ? std::uint32_t(o->name) : 0;
}

void notifyProperty(UIObject* o, std::uint32_t id) {
  if (o->objectFlags & kUIOPrototype) return;
  UIManager* m = UIOmanager(o);
  if (!m) return;
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  // Not built: the document class's own application record; the process's record stands in.
  if (APInfo* app = AppGetInfo()) APNnotifyEx(app, 11, LONG(o->cls->key), 0, LONG(o->handle), LONG(id));
}

UIObject* uioCreate(UIClassInfo* cls) {
  UIObject* o = AllocateObject(cls);
  if (o) o->objectFlags = kUIOVisible;
  return o;
}

int uioDestroy(UIObject* o) {
  if (!o) return 1;
  if (o->container) uicTakeOut(o);
  if (UIOisNamed(o)) UIOgiveBlock(reinterpret_cast<char*>(o->name));
  o->name = 0;
  if (o->methods || o->sources) dsvtRemove(o);
  // A timer left behind would fire on freed memory.
  UIOtimerKill(nullptr, o, 0);
  if (o->tooltipText) {
    std::free(o->tooltipText);
    o->tooltipText = nullptr;
  }
  FreeObject(o);
  return 1;
}

namespace {
int readName(BIOSTRUCT* s, UIObject* o) {
  std::int16_t n = 0;
  if (int rc = readStream(s, &n, 2)) return rc;
  if (n >= 0) {
    // A name takes at most 256 bytes with its zero; a longer one means a damaged stream.
    if (n > 256) return kUIRefused;
    char name[257] = {};
    if (n > 0)
      if (int rc = readStream(s, name, n)) return rc;
    name[n > 0 ? n - 1 : 0] = 0;
    UIOputName(o, name);
  } else {
    std::uint16_t number = 0;
    if (int rc = readStream(s, &number, 2)) return rc;
    UIOputNumber(o, number);
  }
  return 0;
}

// The file number of the nearest stored sibling in one direction, 0 at the end of the list.
std::uint16_t storedSibling(const UIObject* o, int step) {
  const UIObject* first = o->container ? asContainer(o->container)->first : nullptr;
  const UIObject* s = o;
  for (;;) {
    if (step > 0) {
      s = s->next;
    } else {
      if (s == first) return 0;
      s = s->prev;
    }
    if (!s || s == o) return 0;
    if (!(s->modeBits & kUIMNotStored)) return s->fileNumber;
  }
}
}  // namespace

int uioLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return kUIRefused;
  o->modeBits |= kUIMLoading;
  if (int rc = readName(s, o)) return rc;
  std::uint8_t block[28];
  if (int rc = readStream(s, block, 28)) return rc;
  auto u16 = [&](int at) { return vrplat::le::Get16(block + at); };
  auto i32 = [&](int at) { return std::int32_t(vrplat::le::Get32(block + at)); };
  // The links hold file numbers until the document is resolved.
  o->container = reinterpret_cast<UIObject*>(std::uintptr_t(u16(0)));
  o->next = reinterpret_cast<UIObject*>(std::uintptr_t(u16(2)));
  o->prev = reinterpret_cast<UIObject*>(std::uintptr_t(u16(4)));
  // Whether the object is a container or a manager is its class's, not the record's.
  const std::uint32_t kinds = o->objectFlags & (kUIOContainer | kUIOManager);
  o->objectFlags = (u16(6) & ~std::uint32_t(kUIODeferred | kUIOKeepName | kUIODestroyed | kUIOContainer | kUIOManager)) |
                   kinds;
  o->layoutFlags = u16(8);
  o->fileNumber = u16(10);
  o->left = i32(12);
  o->top = i32(16);
  o->width = i32(20);
  o->height = i32(24);
  if (int rc = dsvtLoadDSVT(o, s)) return rc;
  AddV10Entity(o);
  return 0;
}

int uioResolveIds(UIObject* o, UIObject* const* table, std::uint32_t count) {
  UIObject** links[3] = {&o->container, &o->next, &o->prev};
  int rc = 0;
  for (UIObject** l : links) {
    const std::uintptr_t n = reinterpret_cast<std::uintptr_t>(*l);
    if (!n) continue;
    if (n > count) {
      *l = nullptr;
      rc = 33918;
      continue;
    }
    *l = table[n - 1];
  }
  return rc;
}

int uioSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (UIOisNamed(o)) {
    const char* name = UIOnameText(o);
    const std::int16_t n = std::int16_t(std::strlen(name) + 1);
    if (int rc = writeStream(s, &n, 2)) return rc;
    if (int rc = writeStream(s, name, n)) return rc;
  } else {
    const std::int16_t n = -1;
    const std::uint16_t number = std::uint16_t(objectNumber(o));
    if (int rc = writeStream(s, &n, 2)) return rc;
    if (int rc = writeStream(s, &number, 2)) return rc;
  }
  std::uint8_t block[28];
  auto p16 = [&](int at, std::uint32_t v) { vrplat::le::Put16(block + at, std::uint16_t(v)); };
  auto p32 = [&](int at, std::int32_t v) { vrplat::le::Put32(block + at, std::uint32_t(v)); };
  p16(0, o->container ? o->container->fileNumber : 0);
  p16(2, storedSibling(o, 1));
  p16(4, storedSibling(o, -1));
  p16(6, o->objectFlags);
  p16(8, o->layoutFlags);
  p16(10, o->fileNumber);
  p32(12, o->left);
  p32(16, o->top);
  p32(20, o->width);
  p32(24, o->height);
  if (int rc = writeStream(s, block, 28)) return rc;
  if (int rc = dsvtSaveDSVT(o, s)) return rc;
  AddV10Entity(o);
  return 0;
}

UIObject* uioClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = AllocateObject(o->cls);
  if (!copy) return nullptr;
  copy->objectFlags = (o->objectFlags & ~std::uint32_t(kUIODeferred | kUIOKeepName | kUIOPrototype)) |
                      ((flags & 0x20) ? kUIOPrototype : 0);
  copy->modeBits = o->modeBits;
  copy->layoutFlags = o->layoutFlags;
  dsvtClone(o, copy, flags);
  copy->width = o->width;
  copy->height = o->height;
  if (UIOisNamed(o) && !(flags & 0x20)) copy->name = reinterpret_cast<std::uintptr_t>(heapCopy(UIOnameText(o)));
  copy->tooltip = o->tooltip;
  if (o->tooltipText) {
    copy->tooltipText = heapCopy(o->tooltipText);
    if (!copy->tooltipText) {
      uioDestroy(copy);
      return nullptr;
    }
  }
  if (flags & 0x4) {
    LongRect r;
    GlobalObjectBounds(o, &r);
    copy->left = r.left;
    copy->top = r.top;
  } else {
    copy->left = o->left;
    copy->top = o->top;
    UIObject* into = target ? target : o->container;
    if (into) UICinsertChild(into, copy, 1, nullptr, 0);
  }
  return copy;
}

int uioPutProperty(UIObject* o, std::uint32_t code, void* value) {
  const int rc = PRdefaultPut(o, code, value);
  if (rc) return rc;
  const std::uint32_t id = code & 0xFFFF;
  if ((id == 289 || id == 290) && o->childWindow) SendMessageA(o->childWindow, 0x0C00, id == 290 ? 1 : 0, 0);
  notifyProperty(o, id);
  return 0;
}

int uioGetProperty(UIObject* o, std::uint32_t code, void* value) { return PRdefaultGet(o, code, value); }

int uioModeChange(UIObject* o, int phase) {
  o->modeBits &= ~kUIMRepaintPending;
  if (phase) o->inUse = 0;
  if (UIObject* c = o->container) {
    if (o->objectFlags & kUIOVisible)
      o->modeBits &= ~kUIMHiddenByContainer;
    else
      o->modeBits |= kUIMHiddenByContainer;
    o->modeBits |= c->modeBits & (kUIMHiddenByContainer | kUIMNotDrawn);
  }
  return 0;
}

void uioBoundsChanged(UIObject* o, const LongRect*) {
  o->modeBits &= ~kUIMRepaintPending;
  UIop<UIOmovedOp>(o, kSlotMoved)(o);
}

void uioInvalidate(UIObject* o, const LongRect* area, int flags) {
  if (flags & 1) o->objectFlags |= kUIORepaintAsked;
  if (o->modeBits & (kUIMNotDrawn | kUIMNotDrawn2)) return;
  UIManager* m = UIOmanager(o);
  if (!m || (!o->container && !isManager(o))) return;
  if ((o->modeBits & kUIMHiddenByContainer) && !(m->managerFlags & kUIMgrShowHidden)) return;
  if (!area && !(o->objectFlags & (kUIODestroyed | kUIODrawnByContainer))) {
    if (o->modeBits & kUIMRepaintPending) return;
    o->modeBits |= kUIMRepaintPending;
    for (UIObject* up = o->container; up; up = up->container)
      if (up->modeBits & kUIMRepaintPending) return;
  } else {
    o->modeBits &= ~kUIMRepaintPending;
  }
  UIop<UIMinvalidateRectOp>(m, kSlotInvalidateRect)(m, area ? nullptr : o, area, 1);
}

namespace {
UIObject* uioHitTest(UIObject* o, LongPoint p) { return UIO_def_hitTest(o, p); }
int uioMouse(UIObject*, int, LongPoint, int) { return 0; }
int uioMouseMoved(UIObject*, LongPoint, int) { return 0; }
void uioNothing(UIObject*) {}
void uioDraw(UIObject* o, const LongRect*) { o->modeBits &= ~kUIMRepaintPending; }
int uioOleCommand(UIObject*, int, void*) { return 0; }
std::uint16_t uioEnumerate(UIObject* o, UIOenumProc cb, void* data, int, int) {
  if (o->modeBits & kUIMSkipEnum) return 0xFFFF;
  return cb(o, data);
}
int uioMenuCommand(UIObject* o, std::uint32_t a, std::uint32_t b) {
  UIObject* c = o->container;
  if (!c || c == o) return 0;
  return UIop<UIOmenuCommandOp>(c, kSlotMenuCommand)(c, a, b);
}
void uioClipboardFormats(UIObject*, std::uint16_t*, int) {}
int uioPropertyType(UIObject*, std::uint32_t code) {
  const std::uint32_t id = code & 0xFFFF;
  return id < std::uint32_t(kPRCount) ? int(PRgetPropertyCatalog()[id].type) : 0;
}
int uioPropertyMenu(UIObject*, int, void*) {
  // Not built: the property menus and property sheets of the designer.
  return kUIRefused;
}
void uioOutline(UIObject*, int) {}

// The bracket of a protected handler call: the caller's interpreter environment kept and the
// object made the current self, the error stack of the document's application record opened
// and the document's protected-call depth raised; closed, restored and lowered at the end.
struct ProtectedBracket {
  std::uint32_t object;
  APInfo* app = nullptr;
  DsvtDocumentInfo* document = nullptr;
  kelexec::kelSavedEnv saved{};
  bool open = false;

  explicit ProtectedBracket(UIObject* o) : object(o->handle) {
    kelexec::kelSaveEnv(&saved);
    kelexec::kelSetSelf(o->handle);
    const kelexec::kelFormServices* fs = kelexec::kelGetFormServices();
    const std::uint32_t form = fs && fs->managerOf ? fs->managerOf(o->handle) : 0;
    app = form && fs->appOf ? fs->appOf(form) : nullptr;
    if (app) OpenErrorStack(app);
    document = DsvtDocumentOf(o);
    if (document) ++document->protectedDepth;
    open = true;
  }
  int depth() const { return document ? document->protectedDepth : 1; }
  // The failure code rules of the call's end: at the outermost protected call the pending
  // failure becomes an error event; deeper, the event takes the newest entry's code and the
  // stack keeps its entries for the outer call. An error field still 0 then takes the
  // environment's failure code (close).
  void failed(kelBasicEvent* ev) {
    if (depth() <= 1) {
      kelexec::kelTFUIFail();
      return;
    }
    DWORD code = 0;
    if (app) GetErrorStack(app, 0, &code, nullptr, nullptr, nullptr);
    if (ev && code) ev->errorCode = std::int32_t(code);
  }
  void close(kelBasicEvent* ev, bool show) {
    if (!open) return;
    open = false;
    if (ev && ev->errorCode == 0) ev->errorCode = std::int32_t(kelexec::_get_gEnv()->pendingFailure);
    kelexec::kelRestoreEnv(&saved);
    if (app) {
      if (show)
        CloseErrorStack(app);
      else
        CloseErrorStackNoShow(app, nullptr);
    }
    // The object or its document may have gone while the handler ran.
    UIObject* o = UIOfromHandle(object);
    if (document && o && DsvtDocumentOf(o) == document && document->protectedDepth > 0) --document->protectedDepth;
  }
  // A failure that leaves the call unwinds past here: the bracket closes without showing, so
  // that the stack is not left open; the outer caller reports what it holds.
  ~ProtectedBracket() { close(nullptr, false); }
};

// Guarded call of an event handler: a compiled method gets the event first, a native handler
// the object first; a failure of either ends the call here. A protected call (a method of the
// script) runs in the bracket above.
void uioCallHandler(UIObject* o, const DsvtHandler* h, void* event, int protectedCall) {
  if (!h || h->kind == kHandlerNone) return;
  auto* ev = static_cast<kelBasicEvent*>(event);
  UIObject* target = ev ? UIOfromHandle(ev->target) : nullptr;
  const std::uint32_t self = o->handle, targetHandle = target ? target->handle : 0;
  ++o->inUse;
  if (target) ++target->inUse;
  struct InUse {
    std::uint32_t self, target;
    // The counts go down again, never below zero, on objects still there.
    ~InUse() {
      for (std::uint32_t h : {self, target})
        if (UIObject* x = h ? UIOfromHandle(h) : nullptr; x && x->inUse > 0) --x->inUse;
    }
  } inUse{self, targetHandle};
  std::optional<ProtectedBracket> bracket;
  if (protectedCall) bracket.emplace(o);
  DWORD failure = 0;
  if (h->kind == kHandlerScript) {
    // An event record that native code raised (on its own stack, say) lies outside the
    // executor's areas: it is mapped as an area of its own while the method runs, so that the
    // method and the default it runs can read and write it.
    std::uint32_t cell = kelexec::kelCellAddressOf(event), mapped = 0;
    if (!cell && ev) {
      if (const std::uint32_t size = EventRecordSize(int(ev->classId) - kelClassEvent))
        cell = mapped = kelexec::kelMapArea(event, size, true);
    }
    const std::uint32_t args[2] = {cell, o->handle};
    failure = kelexec::kelCallMethodGuarded(&h->method, 0, args, 2);
    if (mapped) kelexec::kelUnmapArea(mapped);
  } else if (h->native) {
    // A native handler's failure ends the call here too: it does not unwind past it.
    failure = kelexec::kelRunGuarded([&] { h->native(o, event); });
  }
  if (failure && bracket) bracket->failed(ev);
  if (bracket) bracket->close(ev, true);
  // A failure is never reported as success, even when no code came with it.
  if (failure && ev && ev->errorCode == 0) ev->errorCode = std::int32_t(failure);
}
}  // namespace

UIClassInfo gUIObjectClass = [] {
  UIClassInfo c{};
  c.className = "UIObject";
  c.key = 0;
  c.objectSize = sizeof(UIObject);
  c.slotCount = 26;
  c.propertyCount = 13;
  c.properties = kObjectProperties;
  c.flags = kUIClassNoCompilerNames;
  c.version = c.oldestVersion = c.minReader = 1;
  c.ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(uioCreate);
  c.ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(uioDestroy);
  c.ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(uioLoad);
  c.ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(uioResolveIds);
  c.ops[kSlotSave] = reinterpret_cast<UIOpSlot>(uioSave);
  c.ops[kSlotClone] = reinterpret_cast<UIOpSlot>(uioClone);
  c.ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(uioDraw);
  c.ops[kSlotHitTest] = reinterpret_cast<UIOpSlot>(uioHitTest);
  c.ops[kSlotKeyboard] = reinterpret_cast<UIOpSlot>(UIO_def_keyboard);
  c.ops[kSlotMouse] = reinterpret_cast<UIOpSlot>(uioMouse);
  c.ops[kSlotMouseMoved] = reinterpret_cast<UIOpSlot>(uioMouseMoved);
  c.ops[kSlotMoved] = reinterpret_cast<UIOpSlot>(uioNothing);
  c.ops[kSlotBoundsChanged] = reinterpret_cast<UIOpSlot>(uioBoundsChanged);
  c.ops[kSlotOleCommand] = reinterpret_cast<UIOpSlot>(uioOleCommand);
  c.ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(uioPutProperty);
  c.ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(uioGetProperty);
  c.ops[kSlotInvalidate] = reinterpret_cast<UIOpSlot>(uioInvalidate);
  c.ops[kSlotEnumerate] = reinterpret_cast<UIOpSlot>(uioEnumerate);
  c.ops[kSlotModeChange] = reinterpret_cast<UIOpSlot>(uioModeChange);
  c.ops[kSlotMenuCommand] = reinterpret_cast<UIOpSlot>(uioMenuCommand);
  c.ops[kSlotClipboardFormats] = reinterpret_cast<UIOpSlot>(uioClipboardFormats);
  c.ops[kSlotPropertyType] = reinterpret_cast<UIOpSlot>(uioPropertyType);
  c.ops[kSlotPropertyMenu] = reinterpret_cast<UIOpSlot>(uioPropertyMenu);
  c.ops[kSlotOutline] = reinterpret_cast<UIOpSlot>(uioOutline);
  c.ops[kSlotCallHandler] = reinterpret_cast<UIOpSlot>(uioCallHandler);
  return c;
}();

}  // namespace objsvc

using namespace objsvc;

UIClassInfo* UIOregister() {
  char text[29];
  loadString(4400, text, sizeof text);
  return RegisterUIClass(&gUIObjectClass, text[0] ? text : nullptr) == 0 ? &gUIObjectClass : nullptr;
}

UIManager* UIOmanager(const UIObject* o) {
  if (!o) return nullptr;
  if (isManager(o)) return const_cast<UIManager*>(static_cast<const UIManager*>(o));
  if (const UIContainer* c = asContainer(o)) return c->manager;
  return o->container ? UIOmanager(o->container) : nullptr;
}

void UIOgetName(const UIObject* o, char* buffer) {
  // Names are looked up object by object, so they are put together by hand: at most 31
  // characters of the name, or of "#", the class and the object's number.
  buffer[0] = 0;
  if (!o) return;
  size_t at = 0;
  auto put = [&](const char* text) {
    while (*text && at < 31) buffer[at++] = *text++;
  };
  if (UIOisNamed(o)) {
    const char* name = UIOnameText(o);
    at = strnlen(name, 31);
    std::memcpy(buffer, name, at);
  } else {
    char digits[12];
    size_t n = sizeof digits - 1;
    digits[n] = 0;
    unsigned number = unsigned(objectNumber(o));
    do digits[--n] = char('0' + number % 10); while ((number /= 10) != 0);
    put("#");
    put(o->cls->displayName ? o->cls->displayName : o->cls->className);
    put(digits + n);
  }
  buffer[at] = 0;
}

int UIOputNumber(UIObject* o, std::uint32_t number) {
  if (!o) return 0;
  if (UIContainer* c = asContainer(o)) {
    if (c->number) number = c->number;
  }
  if (UIOisNamed(o)) std::free(reinterpret_cast<char*>(o->name));
  o->name = number & 0xFFFF;
  if (o->container) UICuniqueName(o->container, o);
  return 0;
}

int UIOputName(UIObject* o, const char* name) {
  if (!o) return 0;
  const std::uintptr_t raw = reinterpret_cast<std::uintptr_t>(name);
  if (raw < 0x10000) return UIOputNumber(o, std::uint32_t(raw));
  return UIOputNameParts(o, name, strnlen(name, 255), nullptr, 0);
}

int UIOputNameParts(UIObject* o, const char* name, std::size_t length, const char* tail, std::size_t tailLength) {
  if (!o) return 0;
  // At most 255 characters, the name's first.
  if (length > 255) length = 255;
  if (tailLength > 255 - length) tailLength = 255 - length;
  if (!length && !tailLength) return UIOputNumber(o, objectNumber(o));
  char* copy = nullptr;
  if (!(o->modeBits & (kUIMLoading | kUIMNamingDeferred)) && !keepsNames(o)) {
    char text[256];
    std::memcpy(text, name, length);
    if (tailLength) std::memcpy(text + length, tail, tailLength);
    text[length + tailLength] = 0;
    UIOlegalizeName(text);
    if (o->container && !UICisUniqueName(o->container, o, text)) UICgetUniqueName(o->container, text);
    copy = heapCopy(text);
  } else if ((copy = UIOtakeBlock(length + tailLength + 1)) != nullptr) {
    // Kept as given.
    std::memcpy(copy, name, length);
    if (tailLength) std::memcpy(copy + length, tail, tailLength);
    copy[length + tailLength] = 0;
  }
  if (UIOisNamed(o)) std::free(reinterpret_cast<char*>(o->name));
  // A failed copy leaves the object unnamed.
  o->name = copy ? reinterpret_cast<std::uintptr_t>(copy) : objectNumber(o);
  // Not built: the Text objects' "HotKeyTarget" follows a renamed object once Text exists.
  return 0;
}

void UIOfullName(const UIObject* o, const UIObject* top, char* buffer) {
  buffer[0] = 0;
  if (!o) return;
  char parts[64][32];
  int n = 0;
  const UIObject* p = o;
  do {
    UIOgetName(p, parts[n++]);
    if (p == top || isManager(p)) break;
    p = p->container;
  } while (p && p != top && !isManager(p) && n < 64);
  std::string out;
  for (int i = n - 1; i >= 0; --i) {
    if (!out.empty()) out += '.';
    out += parts[i];
  }
  std::snprintf(buffer, 256, "%s", out.c_str());
}

void UIOpathName(const UIObject* o, const UIObject* top, char* buffer) {
  buffer[0] = 0;
  if (!o) return;
  if (isManager(o)) {
    if (opensScope(o)) std::snprintf(buffer, 256, "%s", UIOnameText(o));
    return;
  }
  if (o == top || !UIOisNamed(o)) {
    UIOgetName(o, buffer);
    return;
  }
  std::string out;
  for (const UIObject* p = o; p && p != top && !isManager(p); p = p->container) {
    if (!opensScope(p)) continue;
    out = out.empty() ? std::string(UIOnameText(p)) : std::string(UIOnameText(p)) + "." + out;
  }
  if (out.empty()) {
    UIOgetName(o, buffer);
    return;
  }
  std::snprintf(buffer, 256, "%s", out.c_str());
}

std::uint16_t UIOid(const UIObject* o, int step) {
  if (!o) return 0;
  if (!(o->modeBits & kUIMNotStored)) return o->fileNumber;
  if (step == 0) return 0;
  return storedSibling(o, step);
}

int UIOhasSource(const UIObject* o) { return dsvtHasKelMethods(const_cast<UIObject*>(o)); }

namespace {
bool legalChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '#' || c >= 130; }
}  // namespace

int UIOisLegalName(const char* name) {
  if (reinterpret_cast<std::uintptr_t>(name) < 0x10000) return 1;
  const size_t n = std::strlen(name);
  if (n == 0) return 1;
  if (n >= 32 || std::isdigit(static_cast<unsigned char>(name[0]))) return 0;
  for (size_t i = 0; i < n; ++i)
    if (!legalChar(static_cast<unsigned char>(name[i]))) return 0;
  return 1;
}

void UIOlegalizeName(char* name) {
  if (reinterpret_cast<std::uintptr_t>(name) < 0x10000) return;
  for (size_t i = 0; name[i]; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if ((i == 0 && std::isdigit(c)) || !legalChar(c)) name[i] = '_';
  }
}

namespace objsvc {
namespace {
std::uint16_t setBits(UIObject* o, void* data) {
  o->modeBits |= *static_cast<std::uint32_t*>(data);
  return 0;
}
std::uint16_t clearBits(UIObject* o, void* data) {
  o->modeBits &= ~*static_cast<std::uint32_t*>(data);
  return 0;
}
}  // namespace
}  // namespace objsvc

void UIOsetModeBits(UIObject* o, std::uint32_t bits) {
  if (o) UIOenumerate(o, setBits, &bits, 0, 1);
}

void UIOresetModeBits(UIObject* o, std::uint32_t bits) {
  if (o) UIOenumerate(o, clearBits, &bits, 0, 1);
}

UIObject* UIO_def_hitTest(UIObject* o, LongPoint point) {
  LongRect r;
  ObjectBounds(o, &r);
  return LongPtInRect(&point, &r) ? o : nullptr;
}

int UIO_def_keyboard(UIObject* o, int key, int flags, void* data) {
  UIObject* c = o->container;
  if (!c) return 0;
  return UIop<UIOkeyboardOp>(c, kSlotKeyboard)(c, key & 0xFFFF, flags & 0xFFFF, data);
}
