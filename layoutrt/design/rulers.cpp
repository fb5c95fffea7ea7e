// The document's rulers (origin and the frame's messages to them) and the controls that the
// desktop's control toolbar offers, read from the settings.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "layoutrt/designbars.h"
#include "objsvc/scroll_forms.h"
#include "win32/registry.h"

namespace {
constexpr std::uint32_t kNotOwner = 0x4, kNoFrameMessages = 0x1000;
constexpr UINT kRulerFirst = 7000, kRulerLast = 7005, kRulerRequest = 1024, kRulerOrigin = 7005, kRulerScrolled = 7003;
constexpr std::uint32_t kScrollBy = 10, kScrollTo = 11, kFromTheDocument = 0x8;
constexpr char kToolbarKey[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Toolbars\\Objects";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" into the 16 bytes of a class id (the first three
// groups little-endian, as class ids are stored); false for any other text.
bool classIdOf(const char* text, std::uint8_t out[16]) {
  static const int kGroups[5] = {4, 2, 2, 2, 6};
  const char* p = text;
  if (*p++ != '{') return false;
  int at = 0;
  for (int g = 0; g < 5; ++g) {
    std::uint8_t group[6];
    for (int b = 0; b < kGroups[g]; ++b) {
      const int hi = hexDigit(p[0]), lo = hi < 0 ? -1 : hexDigit(p[1]);
      if (lo < 0) return false;
      group[b] = std::uint8_t(hi << 4 | lo);
      p += 2;
    }
    for (int b = 0; b < kGroups[g]; ++b) out[at++] = g < 3 ? group[kGroups[g] - 1 - b] : group[b];
    if (*p++ != (g < 4 ? '-' : '}')) return false;
  }
  return *p == 0;
}
}  // namespace

int FMsetRulerOrigin(UIManager* document, std::int32_t x, std::int32_t y, int invalidate) {
  FormMgr* f = FMrecord(document);
  if (!f) return 0;
  const bool changed = f->rulerOrigin[0] != x || f->rulerOrigin[1] != y;
  f->rulerOrigin[0] = x;
  f->rulerOrigin[1] = y;
  if (!changed) return 0;
  FMframeMessage(document, kRulerOrigin, 0, reinterpret_cast<LPARAM>(f->rulerOrigin));
  if (invalidate && document->window) UIop<UIOinvalidateOp>(document, kSlotInvalidate)(document, nullptr, 0);
  return 1;
}

LRESULT FMframeMessage(UIManager* document, UINT message, WPARAM wParam, LPARAM lParam) {
  FormMgr* f = FMrecord(document);
  if (!f || (document->managerFlags & (kNotOwner | kNoFrameMessages))) return 1;
  if (message >= kRulerFirst && message <= kRulerLast) {
    for (HWND ruler : f->rulers) RulerMessage(ruler, kRulerRequest + (message - kRulerFirst), wParam, lParam);
    return 0;
  }
  const auto* d = static_cast<const FormDocument*>(static_cast<const UIObject*>(document));
  if (f->frame && IsWindow(f->frame) && f->frame != d->owner) return SendMessageA(f->frame, message, wParam, lParam);
  return 1;
}

namespace layoutrt {
// The document's scroll-bar operation: the container scrolls, and the rulers follow the view to
// its new position. The container's line, page, thumb, start and end steps scroll it directly
// rather than through a scroll by, so the rulers follow any step that moved the position.
int fmScrollBar(UIObject* o, std::uint32_t code, std::int32_t x, std::int32_t y, UIScrollBarRecord* request) {
  if (request) request->state |= kFromTheDocument;
  auto* c = static_cast<UIContainer*>(o);
  const LongPoint was{c->scrollX, c->scrollY};
  using ScrollBarOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
  auto parent = reinterpret_cast<ScrollBarOp>(FindUIClassInfo("UIManager")->ops[kSlotScrollBar]);
  const int rc = (parent ? parent : UIScrollBar)(o, code, x, y, request);
  const std::uint32_t step = code & 0xF;
  if (step == kScrollBy || step == kScrollTo || c->scrollX != was.x || c->scrollY != was.y) {
    LongPoint at{c->scrollX, c->scrollY};
    FMframeMessage(static_cast<UIManager*>(o), kRulerScrolled, code & kSBHorizontal, reinterpret_cast<LPARAM>(&at));
  }
  return rc;
}
}  // namespace layoutrt

void FMloadToolbarObjects(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kToolbarKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD count = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  std::free(f->toolbarEntries);
  f->toolbarEntries = count ? static_cast<FMtoolbarEntry*>(std::calloc(count, sizeof(FMtoolbarEntry))) : nullptr;
  f->toolbarCount = f->toolbarEntries ? count : 0;
  for (DWORD i = 0; i < f->toolbarCount; ++i) {
    char name[260];
    if (RegEnumKeyA(key, i, name, sizeof name) != ERROR_SUCCESS) continue;
    char text[500] = {};
    LONG size = sizeof text - 1;
    if (RegQueryValueA(key, name, text, &size) != ERROR_SUCCESS) continue;
    text[sizeof text - 1] = 0;
    char identity[500] = {}, kind[16] = {};
    unsigned command = 0;
    if (std::sscanf(text, "%499s %15s %u", identity, kind, &command) < 2) continue;
    FMtoolbarEntry& e = f->toolbarEntries[i];
    if (layoutrt::compareNoCase(kind, "ocx") == 0) {
      std::uint8_t id[16];
      if (!classIdOf(identity, id)) continue;
      e.kind = 0;
      std::memcpy(e.identity, id, sizeof id);
      e.command = command;
    } else if (layoutrt::compareNoCase(kind, "nwc") == 0) {
      e.kind = 1;
      std::snprintf(e.identity, sizeof e.identity, "%s", identity);
      e.command = command;
    }
    // "vbx" and other kinds: the entry stays empty.
  }
  RegCloseKey(key);
}
