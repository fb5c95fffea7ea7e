// Event records: filled from the prototypes that the script run time hands over when it starts,
// zero-filled while it has handed none.
#include "internal.h"

namespace objsvc {
namespace {
const EventImage* gImages = nullptr;
int gImageCount = 0;

constexpr std::uint32_t kSizes[kEventKinds] = {
    sizeof(kelBasicEvent), sizeof(kelMouseEvent),  sizeof(kelKeyEvent),  sizeof(kelActionEvent), sizeof(kelMenuEvent),
    sizeof(kelValueEvent), sizeof(kelStatusEvent), sizeof(kelMoveEvent), sizeof(kelErrorEvent),  sizeof(kelTimerEvent)};

void* fill(int kind, void* record) {
  if (!record) return record;
  if (gImages && kind < gImageCount && gImages[kind].image) {
    const std::uint32_t n = gImages[kind].size < kSizes[kind] ? gImages[kind].size : kSizes[kind];
    std::memcpy(record, gImages[kind].image, n);
  } else {
    std::memset(record, 0, kSizes[kind]);
  }
  return record;
}

int initImages(const EventImage* images, int count) {
  EventInitImages(images, count);
  return 0;
}
void runDefault(std::uint32_t realSelf, kelBasicEvent* event) { dsvtDefault(UIOfromHandle(realSelf), event); }
void passEvent(std::uint32_t realSelf, kelBasicEvent* event) { dsvtPass(UIOfromHandle(realSelf), event); }
int fullName(std::uint32_t object, char* buffer, int size) {
  UIObject* o = UIOfromHandle(object);
  if (!o || size <= 0) return 0;
  char name[256];
  UIOfullName(o, nullptr, name);
  std::snprintf(buffer, size_t(size), "%s", name);
  return name[0] != 0;
}
int ownsWindow(std::uint32_t object) {
  const UIObject* o = UIOfromHandle(object);
  return o && (o->objectFlags & kUIOManager) ? 1 : 0;
}
const kelEventRuntime kRuntime{initImages, runDefault, passEvent, fullName, ownsWindow};
}  // namespace

void eventsRegister(bool on) { kelSetEventRuntime(on ? &kRuntime : nullptr); }

}  // namespace objsvc

using namespace objsvc;

std::uint32_t EventRecordSize(int kind) { return kind >= 0 && kind < kEventKinds ? kSizes[kind] : 0; }

const EventImage* EventInitImages(const EventImage* images, int count) {
  gImages = images;
  gImageCount = images ? count : 0;
  return images;
}

void* NewBasicEvent(void* r) { return fill(kEventBasic, r); }
void* NewMouseEvent(void* r) { return fill(kEventMouse, r); }
void* NewKeyEvent(void* r) { return fill(kEventKey, r); }
void* NewActionEvent(void* r) { return fill(kEventAction, r); }
void* NewMenuEvent(void* r) { return fill(kEventMenu, r); }
void* NewValueEvent(void* r) { return fill(kEventValue, r); }
void* NewStatusEvent(void* r) { return fill(kEventStatus, r); }
void* NewMoveEvent(void* r) { return fill(kEventMove, r); }
void* NewErrorEvent(void* r) { return fill(kEventError, r); }
void* NewTimerEvent(void* r) { return fill(kEventTimer, r); }
