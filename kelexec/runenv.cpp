// The interpreter environment: whose behalf script code runs on, saved and restored around every
// interpreter frame and every call that can run other scripts.
#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "kelexec/kelexec.h"

#include "kelenv.h"
#include "kelrun/RTL/object.h"

namespace kelexec {

namespace {
kelRunEnv gEnv{};
const kelFormServices* gServices = nullptr;

void clearEnv() { gEnv = kelRunEnv{}; }

std::uint32_t formOfObject(std::uint32_t object) {
  return gServices && gServices->managerOf && object ? gServices->managerOf(object) : 0;
}

// Self, real self and form from an object; the form's fields when it has a form.
void deriveFrom(std::uint32_t object) {
  const std::uint32_t form = formOfObject(object);
  const std::uint32_t pending = gEnv.pendingFailure;
  gEnv = kelRunEnv{};
  gEnv.pendingFailure = pending;
  gEnv.self = gEnv.realSelf = object;
  if (!form) return;
  gEnv.form = form;
  gEnv.environment = gServices->environmentOf ? gServices->environmentOf(form) : nullptr;
  gEnv.appInfo = gServices->appOf ? gServices->appOf(form) : nullptr;
  gEnv.session = gServices->sessionOf ? gServices->sessionOf(form) : nullptr;
  gEnv.window = gServices->windowOf ? gServices->windowOf(form) : nullptr;
}
}  // namespace

void kelSetFormServices(const kelFormServices* services) {
  gServices = kelServicesWithLibraries(services);
  clearEnv();
}
const kelFormServices* kelGetFormServices() { return gServices; }

kelRunEnv* _get_gEnv() { return &gEnv; }

std::uint32_t kelSaveEnv(kelSavedEnv* saved) {
  saved->self = gEnv.self;
  saved->realSelf = gEnv.realSelf;
  saved->subject = gEnv.subject;
  saved->env = 1;
  gEnv.pendingFailure = 0;
  return gEnv.self;
}

void kelRestoreEnv(const kelSavedEnv* saved) {
  if (!saved->self) {
    clearEnv();
    return;
  }
  const std::uint32_t pending = gEnv.pendingFailure;
  deriveFrom(saved->self);
  gEnv.pendingFailure = pending;
  gEnv.realSelf = saved->realSelf;
  gEnv.subject = saved->subject;
}

void kelSetSelf(std::uint32_t object) {
  const std::uint32_t form = formOfObject(object);
  if (!object || !form) {
    clearEnv();
    return;
  }
  // Library code runs in its caller's context: only the real self changes.
  if (gEnv.self && gServices->classType && gServices->classType(form) == kLibraryDocument) {
    gEnv.realSelf = object;
    return;
  }
  deriveFrom(object);
}

void ExecuteSetSelf(std::uint32_t object) {
  if (object) kelSetSelf(object);
}

std::uint32_t kelGetSelf(kelDatum* value) {
  if (!value || !gServices || !gServices->designate) return 0;
  return gServices->designate(value, gEnv.self);
}

std::uint32_t kelRealSelf() { return gEnv.realSelf; }
std::uint32_t kelSelfc() { return gEnv.self; }
APInfo* kelAPInfo() { return gEnv.appInfo; }
kelEnvironment* kelRunEnvironment() { return gEnv.environment; }
void* kelRunSession() { return gEnv.session; }
HWND kelRunWindow() { return gEnv.window; }
HWND kelRunDesktop() {
  if (gEnv.appInfo && gEnv.appInfo->hwndDesktop) return gEnv.appInfo->hwndDesktop;
  return GetDesktop(gEnv.window);
}

}  // namespace kelexec
