// The ruler bar of text objects: the marks of the paragraph ruler at the caret sent to the
// ruler window, the edits it sends back (tabs added, moved and removed, indents and the right
// margin dragged), alignment and line spacing from the format bar.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "internal.h"
#include "layoutrt/designbars.h"
#include "layoutrt/selection.h"

namespace textobj {
namespace {

// Windows named here stand for the ruler and format bar of the text's design window.
HWND gRulerWindow = nullptr, gFormatBar = nullptr;
RulerMark* gScratch = nullptr;
std::size_t gScratchCapacity = 0;

std::int32_t originOf(TEXTOBJ* t) {
  LongRect g;
  GlobalObjectBounds(t, &g);
  return g.left;
}

// The horizontal ruler and the format bar the text's marks and paragraph go to.
HWND rulerOf(TEXTOBJ* t) {
  if (gRulerWindow) return gRulerWindow;
  const FormMgr* f = recordOf(t);
  return f ? f->rulers[0] : nullptr;
}
HWND formatBarOf(TEXTOBJ* t) {
  if (gFormatBar) return gFormatBar;
  const FormMgr* f = recordOf(t);
  return f ? f->formatBar : nullptr;
}
void showParagraph(TEXTOBJ* t, const RulerRecord& r) {
  if (HWND bar = formatBarOf(t)) SendMessageA(bar, 1037, 0, LPARAM(r.para.spacing) << 16 | r.para.alignment);
}

RulerRecord rulerAtCaret(TEXTOBJ* t) {
  RulerRecord r;
  ruGetRuler(esRulerAt(&t->store, esCaretPos(&t->store)), &r);
  return r;
}

// A copy of a ruler's tab table with room for one more entry.
TabSet* copyTabs(const TabSet* from, int extra) {
  const int n = from ? from->count : 0;
  TabSet* t = ruNewTabSet(n + extra);
  if (!t) return nullptr;
  t->count = std::uint16_t(n);
  if (n) std::memcpy(t->stops, from->stops, sizeof(TabStop) * std::size_t(n));
  return t;
}

char decimalCharacter() {
  char text[8] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof text) > 0 && text[0]) return text[0];
  return '.';
}

// Registers a changed ruler and applies it to the paragraphs of the selection.
int applyRuler(TEXTOBJ* t, const RulerRecord& r) {
  std::uint32_t handle = 0;
  if (int rc = ruInsert(&r, &handle)) return rc;
  const int rc = esSetRuler(&t->store, handle, 0);
  ruRelease(handle);
  txtRulerRefresh(t);
  return rc;
}

}  // namespace
}  // namespace textobj

using namespace textobj;

void txtSetRulerWindows(HWND ruler, HWND formatBar) {
  gRulerWindow = ruler;
  gFormatBar = formatBar;
}

void txtRulerFree() {
  std::free(gScratch);
  gScratch = nullptr;
  gScratchCapacity = 0;
}

int txtRulerMarks(UIObject* o, std::vector<RulerMark>* out) {
  TEXTOBJ* t = asText(o);
  if (!t) return kTxtBadArgument;
  const RulerRecord r = rulerAtCaret(t);
  const std::int32_t origin = originOf(t);
  const std::int32_t right = t->width - r.para.rightIndent;
  out->clear();
  out->push_back({2, 4, origin + r.para.leftIndent});
  out->push_back({1, 4, origin + r.para.firstLine});
  out->push_back({3, 4, origin + right});
  std::int32_t lastTab = -1;
  for (int i = 0; r.tabs && i < r.tabs->count; ++i) {
    const TabStop& s = r.tabs->stops[i];
    if (s.position >= right - 30) continue;
    out->push_back({std::uint8_t(s.kind & 0x1F), 0, origin + s.position});
    lastTab = s.position;
  }
  const std::int32_t interval = r.para.tabInterval;
  if (interval > 30 && interval <= 32766) {
    const std::int32_t small = std::min(r.para.leftIndent, r.para.firstLine);
    const std::int32_t large = std::max(r.para.leftIndent, r.para.firstLine);
    std::int32_t at = lastTab >= small ? lastTab : small;
    for (at += interval; at < right - 30; at += interval)
      if (std::abs(at - large) > 30) out->push_back({13, 1, origin + at});
  }
  return 0;
}

int txtRulerShow(UIObject* o) {
  std::vector<RulerMark> marks;
  if (int rc = txtRulerMarks(o, &marks)) return rc;
  HWND ruler = rulerOf(asText(o));
  if (!ruler) return 0;
  const std::size_t need = (marks.size() + 2) * sizeof(RulerMark) + 12;
  if (need > gScratchCapacity) {
    void* grown = std::realloc(gScratch, need);
    if (!grown) return kTxtOutOfMemory;
    gScratch = static_cast<RulerMark*>(grown);
    gScratchCapacity = need;
  }
  std::memcpy(gScratch, marks.data(), marks.size() * sizeof(RulerMark));
  SendMessageA(ruler, 1031, WPARAM(marks.size()), LPARAM(gScratch));
  return 0;
}

void txtRulerRefresh(UIObject* o) {
  TEXTOBJ* t = asText(o);
  if (t && rulerOf(t)) txtRulerShow(o);
}

void txtRulerNotify(UIObject* o, int on) {
  TEXTOBJ* t = asText(o);
  if (!t || (!inDesign(t) && ((t->textFlags & kTxUniform) || !(t->editWord & kTeFindKept)))) return;
  if (!on) {
    if (HWND ruler = rulerOf(t)) SendMessageA(ruler, 1031, 0, 0);
    return;
  }
  txtRulerShow(t);
  const RulerRecord r = rulerAtCaret(t);
  showParagraph(t, r);
}

int txtRulerEdit(UIObject* o, const TxtRulerEdit* edit) {
  TEXTOBJ* t = asText(o);
  if (!t || !edit || !isEditing(t)) return kTxtBadArgument;
  return rulerEdit(t, edit);
}

int textobj::rulerEdit(TEXTOBJ* t, const TxtRulerEdit* edit) {
  RulerRecord r = rulerAtCaret(t);
  const std::int32_t origin = originOf(t);
  const std::int32_t right = t->width - r.para.rightIndent;
  const RulerMark& mark = edit->kind == 2 ? edit->marks[1] : edit->marks[0];
  if (edit->kind == 2 && mark.kind <= 3) {
    const std::int32_t at = std::clamp(mark.position - origin, std::int32_t(0), t->width);
    if (mark.kind == 1) {
      r.para.firstLine = at;
    } else if (mark.kind == 2) {
      const std::int32_t by = at - r.para.leftIndent;
      r.para.leftIndent = at;
      r.para.firstLine = std::clamp(r.para.firstLine + by, std::int32_t(0), t->width);
    } else {
      r.para.rightIndent = t->width - at;
    }
    return applyRuler(t, r);
  }
  // A tab mark: of a tab kind, and clear of the indents and inside the right edge.
  auto checkTab = [&](const RulerMark& m, int* index, bool* exact) {
    const int kind = m.kind & 0x1F;
    if (kind < 4 || kind > 7) return kTxtBadArgument;
    const std::int32_t at = m.position - origin;
    if (at <= std::min(r.para.leftIndent, r.para.firstLine) + 30 || at > right - 30) return kTxtBadArgument;
    *index = r.tabs ? r.tabs->count : 0;
    *exact = false;
    for (int i = 0; r.tabs && i < r.tabs->count; ++i)
      if (r.tabs->stops[i].position >= at) {
        *index = i;
        *exact = r.tabs->stops[i].position == at;
        break;
      }
    return 0;
  };
  int index = 0;
  bool exact = false;
  if (int rc = checkTab(edit->marks[0], &index, &exact)) return rc;
  TabSet* tabs = copyTabs(r.tabs, 1);
  if (!tabs) return kTxtOutOfMemory;
  auto insertAt = [&](int i, const RulerMark& m) {
    std::memmove(&tabs->stops[i + 1], &tabs->stops[i], sizeof(TabStop) * std::size_t(tabs->count - i));
    tabs->stops[i] = TabStop{std::uint8_t(m.kind & 0x1F), std::uint8_t(decimalCharacter()), m.position - origin};
    ++tabs->count;
  };
  int rc = 0;
  if (edit->kind == 1) {
    if (exact)
      tabs->stops[index] = TabStop{std::uint8_t(mark.kind & 0x1F), std::uint8_t(decimalCharacter()), mark.position - origin};
    else
      insertAt(index, mark);
  } else if (edit->kind == 3) {
    if (!exact)
      rc = kTxtBadArgument;
    else
      tabs->stops[index].kind = std::uint8_t((tabs->stops[index].kind & 0xE0) | TAB_REMOVE);
  } else {
    int to = 0;
    bool toExact = false;
    if (!exact) rc = kTxtBadArgument;
    if (!rc) rc = checkTab(edit->marks[1], &to, &toExact);
    if (!rc && !(toExact && to == index)) {
      tabs->stops[index].kind = std::uint8_t((tabs->stops[index].kind & 0xE0) | TAB_REMOVE);
      insertAt(to, edit->marks[1]);
    }
  }
  if (!rc) {
    r.tabs = tabs;
    rc = applyRuler(t, r);
  }
  ruFreeTabSet(tabs);
  return rc;
}

int txtSetAlignment(UIObject* o, int value) {
  TEXTOBJ* t = asText(o);
  if (!t) return kTxtBadArgument;
  if (value < 0 || value > 3) return kTxtOutOfRange;
  RulerRecord r = rulerAtCaret(t);
  if (r.para.alignment == value) return 0;
  r.para.alignment = std::uint8_t(value);
  const int rc = applyRuler(t, r);
  showParagraph(t, r);
  return rc;
}

int txtSetLineSpacing(UIObject* o, int value) {
  TEXTOBJ* t = asText(o);
  if (!t) return kTxtBadArgument;
  if (value < 0 || value > 7) return kTxtOutOfRange;
  RulerRecord r = rulerAtCaret(t);
  if (r.para.spacing == value) return 0;
  r.para.spacing = std::uint8_t(value);
  const int rc = applyRuler(t, r);
  showParagraph(t, r);
  return rc;
}

int txtRulerNotice(UIObject* o, const RulerNotify* notice) {
  TEXTOBJ* t = asText(o);
  // A text edits its paragraph at the caret; a text selected in design, all of its paragraphs.
  const bool selected = t && inDesign(t) && (t->selectState & 0x1);
  if (!t || !notice || !(isEditing(t) || selected)) return 0;
  const auto mark = [](const RulerMarker& m) { return RulerMark{m.kind, m.flags, m.position}; };
  TxtRulerEdit e{};
  switch (notice->code) {
    case kRulerAdded:
      e.kind = 1;
      e.marks[0] = mark(notice->after);
      break;
    case kRulerMoved:
      e.kind = 2;
      e.marks[0] = mark(notice->before);
      e.marks[1] = mark(notice->after);
      break;
    case kRulerDeleted:
      e.kind = 3;
      e.marks[0] = mark(notice->before.kind == kRulerNoMarker ? notice->after : notice->before);
      break;
    default: return 0;
  }
  const bool editing = isEditing(t);
  if (!editing) {
    esMoveCaretTo(&t->store, 0, 0);
    esMoveCaretTo(&t->store, 1, esTextSize(&t->store));
  }
  if (editing) caretOnOff(t, 0, 0);
  if (rulerEdit(t, &e) != 0) {
    if (editing) caretOnOff(t, 1, 0);
    return 0;
  }
  // The lines as the new ruler sets them, shown; an edited text's caret where its line went.
  relayout(t);
  UIop<UIOinvalidateOp>(t, kSlotInvalidate)(t, nullptr, 0);
  if (editing) caretOnOff(t, 1, 1);
  return 1;
}

int textobj::txtSelectOp(UIObject* o, int mode) {
  const int rc = baseOp<FOselectOp>(kFOSlotSelect)(o, mode);
  // A text selected in design shows its paragraph on the ruler and the format bar; the marks go
  // when it is deselected (a text being edited keeps showing its own).
  TEXTOBJ* t = asText(o);
  if (!t || !inDesign(t) || isEditing(t)) return rc;
  if (t->selectState & 0x1)
    txtRulerNotify(t, 1);
  else if (HWND ruler = rulerOf(t))
    SendMessageA(ruler, 1031, 0, 0);
  return rc;
}
