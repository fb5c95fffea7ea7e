// Method dispatch: an event runs the object's compiled method, else its class's built-in
// handler, or passes to the containers; the built-in handler tables of the classes.
#include <cstdlib>

#include "internal.h"

using namespace objsvc;

namespace {
bool deferred(const UIObject* o) { return o->objectFlags & kUIODeferred; }

const DsvtHandler* lookup(UIObject* o, std::uint32_t id, int* fromScript) {
  if (fromScript) *fromScript = 0;
  if (DVtable* t = o->methods) {
    if (id > 32 || (t->hooked & (1u << (id % 32)))) {
      DVtrio* e = nullptr;
      if (t->count > 10) {
        e = t->find(id);
      } else {
        for (std::uint32_t i = 0; i < t->count; ++i)
          if (t->entries[i].id == id) {
            e = &t->entries[i];
            break;
          }
      }
      if (e && e->entry.kind != kHandlerNone) {
        if (fromScript) *fromScript = 1;
        return &e->entry;
      }
    }
  }
  if (id <= 32 && o->cls->baseMethods) {
    const DsvtHandler* h = &o->cls->baseMethods[id];
    return h->kind != kHandlerNone ? h : nullptr;
  }
  return nullptr;
}

void record(kelBasicEvent* event, UIObject* o, std::uint32_t id, const DsvtHandler* h) {
  event->methodId = std::int32_t(id);
  // The object is the handling object (the method's self) as well as the target; the entry
  // found is kept as a token so that the default does not run the same method twice.
  event->target = o->handle;
  event->handler = o->handle;
  event->defaultOwner = o->handle;
  event->defaultMethod = h ? h->token : 0;
}

void callHandler(UIObject* target, const DsvtHandler* h, kelBasicEvent* event, int fromScript) {
  UIop<UIOcallHandlerOp>(target, kSlotCallHandler)(target, h, event, fromScript);
}
}  // namespace

int dsvtBaseMethods(UIClassInfo* cls, const DsvtHandler* entries, const std::uint32_t* ids, int count) {
  if (!cls) return kUIRefused;
  auto* table = static_cast<DsvtHandler*>(std::calloc(kDsvtBuiltIns, sizeof(DsvtHandler)));
  if (!table) return kUIOutOfMemory;
  dsvtFreeBaseMethod(cls);
  cls->baseMethods = table;
  for (int i = 0; i < count; ++i) {
    if (ids[i] > 32) return kUIRefused;
    table[ids[i]] = entries[i];
  }
  return 0;
}

void dsvtFreeBaseMethod(UIClassInfo* cls) {
  if (!cls) return;
  std::free(cls->baseMethods);
  cls->baseMethods = nullptr;
}

const DsvtHandler* dsvtGetMethodPtr(UIObject* o, std::uint32_t id, int* fromScript) {
  if (fromScript) *fromScript = 0;
  if (!o || deferred(o)) return nullptr;
  return lookup(o, id, fromScript);
}

const DsvtHandler* dsvtFindMethod(UIObject* o, std::uint32_t id, kelBasicEvent* event, int* fromScript) {
  if (fromScript) *fromScript = 0;
  if (!o || !event || deferred(o)) return nullptr;
  const DsvtHandler* h = lookup(o, id, fromScript);
  record(event, o, id, h);
  return h;
}

void dsvtCallMethod(UIObject* o, std::uint32_t id, kelBasicEvent* event) {
  int fromScript = 0;
  const DsvtHandler* h = dsvtFindMethod(o, id, event, &fromScript);
  if (!h) return;
  if (fromScript) {
    const DsvtDocumentInfo* d = DsvtDocumentOf(o);
    if (d && (d->runFlags & 0x5)) {
      h = dsvtFindBaseMethod(o, id, event);
      fromScript = 0;
      if (!h) return;
    }
  }
  callHandler(o, h, event, fromScript);
}

void dsvtCallTarget(kelBasicEvent* event) {
  if (!event) return;
  dsvtCallMethod(UIOfromHandle(event->target), std::uint32_t(event->methodId), event);
}

const DsvtHandler* dsvtFindPassMethod(UIObject* o, kelBasicEvent* event, UIObject** handler, int* fromScript) {
  if (handler) *handler = nullptr;
  if (!o || !event) return nullptr;
  const std::uint32_t id = std::uint32_t(event->methodId);
  for (UIObject* c = o->container; c; c = c->container) {
    if (const DsvtHandler* h = dsvtFindMethod(c, id, event, fromScript)) {
      if (handler) *handler = c;
      return h;
    }
  }
  return nullptr;
}

void dsvtPass(UIObject* o, kelBasicEvent* event) {
  UIObject* target = nullptr;
  int fromScript = 0;
  const DsvtHandler* h = dsvtFindPassMethod(o, event, &target, &fromScript);
  if (!h || !target) return;
  ++target->inUse;
  callHandler(target, h, event, fromScript);
  if (target->inUse > 0) --target->inUse;
}

const DsvtHandler* dsvtFindBaseMethod(UIObject* o, std::uint32_t id, kelBasicEvent* event) {
  if (!o || !event || id > 32 || !o->cls->baseMethods) return nullptr;
  const DsvtHandler* h = &o->cls->baseMethods[id];
  if (h->kind == kHandlerNone) h = nullptr;
  record(event, o, id, h);
  return h;
}

const DsvtHandler* dsvtDefault(UIObject* o, kelBasicEvent* event) {
  if (!o || !event) return nullptr;
  const std::uint32_t remembered = event->defaultMethod;
  const DsvtHandler* base = dsvtFindBaseMethod(o, std::uint32_t(event->methodId), event);
  if (base && base->token != remembered) callHandler(o, base, event, 0);
  return base;
}

int dsvtIsDefault(UIObject* o, std::uint32_t id) {
  if (!o || id > 32 || !o->cls->baseMethods) return 0;
  int fromScript = 0;
  const DsvtHandler* h = dsvtGetMethodPtr(o, id, &fromScript);
  return h && h == &o->cls->baseMethods[id];
}

void dsvtNOP(UIObject*, void*) {}

void* dsvtGetMethodParam(UIObject* o, std::uint32_t id) {
  if (!o || !o->methods) return nullptr;
  DVtrio* e = o->methods->find(id);
  return e ? e->parameters : nullptr;
}

std::uint32_t* dsvtGetLineNumberTable(UIObject* o, std::uint32_t id) {
  if (!o || !o->methods) return nullptr;
  DVtrio* e = o->methods->find(id);
  return e ? e->lineTable : nullptr;
}

int dsvtAddCompiled(UIObject* o, std::uint32_t id, const DsvtHandler& handler) {
  if (!o) return kUIRefused;
  if (!o->methods) o->methods = createDVT();
  if (!o->methods) return kUIOutOfMemory;
  DVtrio e;
  e.init();
  e.id = id;
  e.entry = handler;
  return o->methods->add(e);
}

int dsvtCallCalculation(UIObject* o, void* result) {
  kelBasicEvent event;
  NewBasicEvent(&event);
  int fromScript = 0;
  const DsvtHandler* h = dsvtFindMethod(o, 24, &event, &fromScript);
  if (!h) return 0;
  UIObject* target = UIOfromHandle(event.target);
  if (!target) return 0;
  ++target->inUse;
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  kelexec::kelSetSelf(target->handle);
  if (h->kind == kHandlerScript) {
    // A compiled calculation takes the result first, then the object.
    const std::uint32_t args[2] = {kelexec::kelCellAddressOf(result), target->handle};
    const DWORD code = kelexec::kelCallMethodGuarded(&h->method, 0, args, 2);
    if (code && event.errorCode == 0) event.errorCode = std::int32_t(code);
  } else if (h->native) {
    h->native(target, result);
  }
  kelexec::kelSetSelf(target->handle);
  kelexec::kelRestoreEnv(&saved);
  if (target->inUse > 0) --target->inUse;
  return event.errorCode;
}
