// Keys of a running form: a key-down becomes one keyPhysical event carrying the virtual key and
// its character; the form's default maps it with its modifiers to an action or a character; the
// Alt hot keys of text labels move the focus to the object a label names.
#include <cctype>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "deskproto/commands.h"
#include "internal.h"
#include "kelrun/ui/events.h"
#include "layoutrt/runmode.h"

namespace lrkeymap {
// One key and what it maps to under each modifier combination. The results are indexed by
// column(), so the two must keep the same order. A row with key 0 ends a table.
struct KeyRow {
  int key;
  std::uint16_t results[6];  // plain, Shift, Ctrl, Shift+Ctrl, Alt, Ctrl+Alt
};
// Both tables come from the same include: each pass defines one of the two row macros as empty, so
// only its own rows remain.
const KeyRow kGeneralKeys[] = {
#define LRT_GENERAL_KEY(key, a, b, c, d, e, f) {key, {a, b, c, d, e, f}},
#define LRT_DOCUMENT_KEY(key, a, b, c, d, e, f)
#include "tables/keytables.inc"
#undef LRT_GENERAL_KEY
#undef LRT_DOCUMENT_KEY
    {0, {}}};
const KeyRow kDocumentKeys[] = {
#define LRT_GENERAL_KEY(key, a, b, c, d, e, f)
#define LRT_DOCUMENT_KEY(key, a, b, c, d, e, f) {key, {a, b, c, d, e, f}},
#include "tables/keytables.inc"
#undef LRT_GENERAL_KEY
#undef LRT_DOCUMENT_KEY
    {0, {}}};
// Both counts include the closing zero row, so they stand for 40 general and 13 document keys.
static_assert(sizeof kGeneralKeys / sizeof kGeneralKeys[0] == 41 && sizeof kDocumentKeys / sizeof kDocumentKeys[0] == 14);

constexpr std::uint32_t kShift = 0x4, kCtrl = 0x8, kAlt = 0x20;
constexpr UINT kPrintCommand = DESKCMD_FILE_PRINT;
constexpr std::uint32_t kTextProperty = 65, kHotKeyTargetProperty = 297;

// Shift is tested first, so Alt is ignored beside it: Shift+Alt gives column 1 and Shift+Ctrl+Alt
// column 3, while Ctrl+Alt (0x28) gives 5.
int column(std::uint32_t m) {
  if (m & kShift) return (m & kCtrl) ? 3 : 1;
  if (m & kCtrl) return (m & kAlt) ? 5 : 2;
  return (m & kAlt) ? 4 : 0;
}
const KeyRow* find(const KeyRow* table, int key) {
  for (const KeyRow* r = table; r->key; ++r)
    if (r->key == key) return r;
  return nullptr;
}

// The hot keys of the text labels, collected per object when a form's tables open.
struct HotKey {
  std::uint32_t object;
  char key;
};
// One list serves all documents; entries hold object handles, not pointers.
std::vector<HotKey>& hotKeys() {
  static std::vector<HotKey> v;
  return v;
}
// The index stays put after an erase, because the next entry has moved into its place.
void forget(std::uint32_t object) {
  auto& v = hotKeys();
  for (std::size_t i = 0; i < v.size();)
    if (v[i].object == object) v.erase(v.begin() + long(i));
    else
      ++i;
}
char hotKeyOf(UIObject* o) {
  const std::uint32_t h = UIOhandle(o);
  for (const HotKey& k : hotKeys())
    if (k.object == h) return k.key;
  return 0;
}
bool isText(const UIObject* o) { return o && o->cls->key == kFMTypeText; }
// False when the property cannot be read; a longer text is cut to size - 1 characters and always
// terminated.
bool textOf(UIObject* o, char* buffer, std::size_t size) {
  std::vector<char> value(size + 64, 0);
  if (UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, kTextProperty, value.data())) return false;
  std::strncpy(buffer, value.data(), size - 1);
  buffer[size - 1] = 0;
  return true;
}

// Walks everything below the object, not the object itself. The old entry goes first, so
// collecting again neither duplicates a label nor keeps a key its text has lost.
void collect(UIObject* o) {
  for (UIObject* c = (o->objectFlags & kUIOContainer) ? static_cast<UIContainer*>(o)->first : nullptr; c; c = c->next) {
    if (isText(c)) {
      forget(UIOhandle(c));
      char text[1024] = {};
      if (textOf(c, text, sizeof text) && *text)
        if (const int key = FDMhotKeyOfText(text)) hotKeys().push_back({UIOhandle(c), char(key)});
    }
    collect(c);
  }
}

// The first text label below the object whose hot key is the key, after the object start.
UIObject* findLabel(UIObject* o, char key, UIObject** after) {
  for (UIObject* c = (o->objectFlags & kUIOContainer) ? static_cast<UIContainer*>(o)->first : nullptr; c; c = c->next) {
    if (*after) {
      if (c == *after) *after = nullptr;
      continue;
    }
    // The stored key keeps the case of the label's text and is raised here, so the caller must
    // pass an upper-case key. A label without a hot key yields 0.
    if (isText(c) && std::toupper(static_cast<unsigned char>(hotKeyOf(c))) == key) return c;
    if (UIObject* inner = findLabel(c, key, after)) return inner;
  }
  return nullptr;
}
}  // namespace lrkeymap

// A later marker replaces an earlier one: "&File &Open" gives O. In "R&&D" the second ampersand is
// skipped with the first, so D is not taken and the result is 0.
int FDMhotKeyOfText(const char* text) {
  int found = 0;
  for (const char* p = text; p && *p; ++p) {
    if (*p != '&') continue;
    if (std::isalnum(static_cast<unsigned char>(p[1]))) found = static_cast<unsigned char>(p[1]);
    if (p[1]) ++p;  // an ampersand before anything else is literal: its next character is skipped
  }
  return found;
}

// A listed key is settled by its row alone. Other keys count as characters from 32 up: a typed "a"
// (97) does, a control character such as 1 does not. With Alt the character may be 0, since
// Windows then sends WM_SYSCHAR, which FDMtranslateKey does not fetch.
std::uint16_t KELmapKeyToAction(int virtualKey, int character, std::uint32_t modifiers) {
  if (const lrkeymap::KeyRow* r = lrkeymap::find(lrkeymap::kGeneralKeys, virtualKey))
    return r->results[lrkeymap::column(modifiers)];
  return (character >= 32 || (modifiers & lrkeymap::kAlt)) ? kKeyCharacter : kKeyNoAction;
}

std::uint16_t KELmapDocKeyToAction(int virtualKey, int, std::uint32_t modifiers) {
  if (const lrkeymap::KeyRow* r = lrkeymap::find(lrkeymap::kDocumentKeys, virtualKey))
    return r->results[lrkeymap::column(modifiers)];
  return kKeyNoAction;
}

// In memo view the document table is asked first, and the general table only when it has no
// action. The outcome is a keyChar event or an action, whose error code is handed back in the
// event; with neither, the error code stays untouched.
void KELdispatchKeyPhysical(UIObject* object, kelKeyEvent* e) {
  if (!object || !e) return;
  UIManager* document = UIOmanager(object);
  FormMgr* f = FMrecord(document);
  const int key = e->virtualKey, character = e->charCode;
  const std::uint32_t modifiers = e->keyState;
  std::uint16_t result = kKeyNoAction;
  if (f && (f->runState & kFMRunMemoView)) result = KELmapDocKeyToAction(key, character, modifiers);
  if (result == kKeyNoAction) result = KELmapKeyToAction(key, character, modifiers);
  UIObject* target = object;
  if (result == kKeyCharacter) {
    kelKeyEvent c;
    NewKeyEvent(&c);
    c.reason = e->reason;
    c.eventFlags = kEvfEngine;
    c.virtualKey = key;
    c.charCode = character;
    c.keyState = modifiers;
    FMcallMethod(target, kEvKeyChar, &c);
    e->errorCode = c.errorCode;
    kelEventDestruct(&c);
  } else if (result != kKeyNoAction) {
    e->errorCode = FDMdoActionFlags(document, target, result, kEvfFromKey);
  }
}

void FDMtranslateKey(UIManager* document, int virtualKey, LPARAM parameter) {
  if (!document || !document->window) return;
  HWND focus = GetFocus();
  int character = 0;
  if (focus && (focus == document->window || IsChild(document->window, focus))) {
    // Takes the character already queued for this key-down, so that one event carries both and the
    // character is not delivered a second time. Without one, the character stays 0.
    MSG m{};
    if (PeekMessageA(&m, focus, WM_CHAR, WM_CHAR, PM_REMOVE)) character = int(m.wParam & 0xFF);
  }
  std::uint32_t modifiers = 0;
  if (GetKeyState(VK_SHIFT) & 0x8000) modifiers |= lrkeymap::kShift;
  if (GetKeyState(VK_CONTROL) & 0x8000) modifiers |= lrkeymap::kCtrl;
  // Bit 29 of a key message's parameter is set while Alt is down.
  if (parameter & (1 << 29)) modifiers |= lrkeymap::kAlt;
  // The exact parameter value excludes Alt (bit 29) and the repeats of a held key (bit 30). The
  // key ends here and makes no key event.
  if (virtualKey == 'P' && (modifiers & lrkeymap::kCtrl) && parameter == 0x190001) {
    if (APInfo* app = AppGetInfo(); app && app->hwndDesktop)
      SendMessageA(app->hwndDesktop, WM_COMMAND, lrkeymap::kPrintCommand, 0);
    return;
  }
  FDMkeyEvent(document, virtualKey, character, modifiers, parameter);
}

void FDMcollectHotKeys(UIObject* object) {
  if (object) lrkeymap::collect(object);
}

void FDMformKeyChar(UIManager* document, kelKeyEvent* e) {
  FormMgr* f = FMrecord(document);
  if (!f) return;
  const int key = e->virtualKey;
  const std::uint32_t modifiers = e->keyState;
  if (modifiers & lrkeymap::kAlt) {
    // The virtual key is used because the character may be 0 with Alt; for letters and digits it
    // equals the upper-case character.
    const char wanted = char(std::toupper(key & 0xFF));
    for (UIObject* page = document->first; page; page = page->next) {
      if (!(page->modeBits & kUIMArrived)) continue;
      UIObject* after = nullptr;
      while (UIObject* label = lrkeymap::findLabel(page, wanted, &after)) {
        char name[257] = {};
        if (UIop<UIOpropertyOp>(label, kSlotGetProperty)(label, lrkeymap::kHotKeyTargetProperty, name) == 0 && *name) {
          // Several labels may share a key: one whose target is missing, hidden or disabled is
          // passed over and the next is tried.
          UIObject* target = UICfindNameAbsolute(page, name);
          // Not built: the counterpart in the record copy of a table frame (record containers).
          if (target && (target->objectFlags & kUIOVisible) && !(target->modeBits & kUIMDisabled)) {
            if (auto hotKey = UIop<int (*)(UIObject*)>(target, kFOSlotHotKey))
              hotKey(target);
            else
              KELmoveTo(document, target, 0);
            return;
          }
        }
        // The next search starts behind this label; otherwise it would find the same one again
        // without end.
        after = label;
      }
    }
  }
  // Alt keys that no label took, and F10 with or without Alt, go to the Form class's window
  // procedure as a system key, with bit 29 set as for Alt.
  if ((modifiers & lrkeymap::kAlt) || key == VK_F10) {
    f->run.mouseFlags |= kFDMSysKeyPass;
    auto wnd = reinterpret_cast<UIMwndProcOp>(FindUIClassInfo("Form")->ops[kSlotWndProc]);
    if (document->window) wnd(document, document->window, WM_SYSKEYDOWN, WPARAM(key), LPARAM(1 << 29));
  }
}
