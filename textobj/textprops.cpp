// Properties of the Text class: which ids it refuses, which run over the whole text, which
// re-lay the text out, and the values it reads and writes itself.
#include <cstdlib>
#include <cstring>

#include "coresvc/fastmem.h"
#include "internal.h"

namespace textobj {
namespace {

struct Effects {
  bool refused = false, whole = false, base = false, compare = false, relayout = false, background = false,
       caret = false;
};

bool isFormatId(std::uint32_t id) {
  switch (id) {
    case 3: case 84: case 89: case 252: case 0x30025: case 0x30029: case 0x3002A: case 0x3002B: case 0x30080:
    case 0x3011B:
      return true;
    default: return false;
  }
}

Effects effectsOf(TEXTOBJ* t, std::uint32_t id) {
  Effects e;
  FormMgr* f = recordOf(t);
  if (isFormatId(id)) {
    e.relayout = true;
    if (t->textFlags & kTxUniform)
      e.whole = true;
    else if (f && !(esTextSize(&t->store) == 0 && (f->state & 0x100)) && !isEditing(t) && inDesign(t))
      e.whole = (t->editWord & kTeWholeFormat) || !esHasSelection(&t->store);
    return e;
  }
  switch (id) {
    case 2: case 37: case 0x20026: e.background = e.base = true; break;
    case 5: case 0x50026: case 0x50028: e.compare = e.background = e.base = true; break;
    case 58: case 265: e.compare = e.base = true; break;
    case 65: case 88: case 188: e.whole = true; e.relayout = f != nullptr; break;
    case 90: e.compare = true; e.relayout = !(t->textFlags & kTxNoNegotiate); break;
    case 91: case 92: case 93: case 100: case 131: case 156: case 157: case 262: case 295: e.relayout = true; break;
    case 152: case 153: case 154: case 155: e.caret = isEditing(t); break;
    case 297: break;
    case 0x80035:
      e.base = true;
      e.refused = (t->store.mode & kTsWrapFixed) != 0;
      break;
    case 0x80037: case 0x80061: case 0x8008D: case 0x80090: case 0x800BB: case 0x9008B: e.refused = true; break;
    default: e.base = true; break;
  }
  if (t->objectFlags & 0x20) e.relayout = false;
  return e;
}

std::uint8_t maskOf(std::uint32_t id) {
  switch (id) {
    case 91: return kTsOrphanWidow;
    case 92: return kTsFieldSqueeze;
    case 93: return kTsLineSqueeze;
    default: return kTsOverstrike;
  }
}

char* copyRange(RichTextStore* s, int32_t from, int32_t count) {
  char* p = static_cast<char*>(std::malloc(std::size_t(count) + 1));
  if (!p) return nullptr;
  esGetText(s, from, p, count);
  p[count] = 0;
  return p;
}

int32_t selectionStart(const RichTextStore* s) {
  const int32_t a = esAnchorPos(s), c = esCaretPos(s);
  return a < c ? a : c;
}

int replaceSelection(TEXTOBJ* t, const char* text) {
  RichTextStore* s = &t->store;
  const int32_t n = text ? int32_t(std::strlen(text)) : 0;
  return esInsertText(s, text ? text : "", n, 0);
}

int getOwn(TEXTOBJ* t, std::uint32_t id, void* value) {
  RichTextStore* s = &t->store;
  switch (id) {
    case 3: {
      FontId font = esFontAt(s, selectionStart(s));
      static_cast<std::uint32_t*>(value)[0] = font;
      static_cast<std::uint32_t*>(value)[1] = esColourAt(s, selectionStart(s));
      return 0;
    }
    case 65: {
      const int32_t n = esSelectionLength(s) < 255 ? esSelectionLength(s) : 255;
      esGetText(s, selectionStart(s), static_cast<char*>(value), n);
      static_cast<char*>(value)[n] = 0;
      return 0;
    }
    case 84:
    case 89: {
      RulerRecord r;
      ruGetRuler(esRulerAt(s, selectionStart(s)), &r);
      *static_cast<std::uint8_t*>(value) = id == 84 ? r.para.alignment : r.para.spacing;
      return 0;
    }
    case 88: {
      auto* v = static_cast<ValueProp*>(value);
      NewValueProp(v);
      if (esTextSize(s) == 0) {
        v->type = kVTText;
        v->flags = kVPBlank;
        return 0;
      }
      RichTextStore* copy = nullptr;
      if (int rc = txtMemo2Memo(s, &copy)) return rc;
      v->type = kVTMemo;
      v->flags = kVPOwns;
      VPset(v, copy);
      return 0;
    }
    case 90: *static_cast<std::uint8_t*>(value) = s->mode & kTsSizing; return 0;
    case 91: case 92: case 93: case 100:
      *static_cast<std::uint16_t*>(value) = (s->mode & maskOf(id)) ? 1 : 0;
      return 0;
    case 131: *static_cast<std::uint16_t*>(value) = (s->mode & kTsWordWrap) ? 16 : 0; return 0;
    case 152:
    case 153: {
      esLayoutAll(s);
      int32_t line = 0, column = 0;
      esLineNumber(s, esCaretPos(s), &line, &column);
      *static_cast<std::int32_t*>(value) = id == 152 ? line : column;
      return 0;
    }
    case 154: *static_cast<std::int32_t*>(value) = esCaretPos(s); return 0;
    case 155: *static_cast<std::int32_t*>(value) = esAnchorPos(s); return 0;
    case 156: {
      esLayoutAll(s);
      int32_t i = 0;
      while (i + 1 < esLineCount(s) && esLineTop(s, i + 1) <= t->scrollY) ++i;
      *static_cast<std::int32_t*>(value) = i + 1;
      return 0;
    }
    case 157: {
      const int32_t n = esSelectionLength(s);
      char* p = nullptr;
      if (n > 0 && !(p = copyRange(s, selectionStart(s), n))) return kTxtOutOfMemory;
      *static_cast<char**>(value) = p;
      return 0;
    }
    case 188: {
      const int32_t n = esTextSize(s);
      char* p = nullptr;
      if (n > 0 && !(p = copyRange(s, 0, n))) return kTxtOutOfMemory;
      *static_cast<char**>(value) = p;
      return 0;
    }
    case 252: {
      const TEXTMETRICA* m = fonGetTextMetrics(esFontAt(s, selectionStart(s)), measureDevice(s));
      int dx = 96, dy = 96;
      fonLogPixels(measureDevice(s), &dx, &dy);
      auto* out = static_cast<std::int32_t*>(value);
      out[0] = m ? m->tmAveCharWidth * 1440 / dx : 0;
      out[1] = m ? (m->tmHeight * 1440 + dy / 2) / dy : 0;
      return 0;
    }
    case 262: return kTxtNotReadable;
    case 295: *static_cast<std::int32_t*>(value) = std::int32_t(t->stringId); return 0;
    case 297: std::memcpy(value, t->hotKeyTarget, std::strlen(t->hotKeyTarget) + 1); return 0;
    case 0x30025: *static_cast<std::uint32_t*>(value) = esColourAt(s, selectionStart(s)); return 0;
    case 0x30029: *static_cast<std::uint32_t*>(value) = esFontAt(s, selectionStart(s)); return 0;
    case 0x3002A: {
      const char* face = fonGetFaceName(esFontAt(s, selectionStart(s)));
      std::strcpy(static_cast<char*>(value), face ? face : "");
      return 0;
    }
    case 0x3002B: *static_cast<std::int32_t*>(value) = fonGetPointSize(esFontAt(s, selectionStart(s))); return 0;
    case 0x30080: *static_cast<std::uint8_t*>(value) = std::uint8_t(fonGetAttributes(esFontAt(s, selectionStart(s)))); return 0;
    default: return -1;  // not the Text part's
  }
}

int putOwn(TEXTOBJ* t, std::uint32_t id, void* value) {
  RichTextStore* s = &t->store;
  switch (id) {
    case 3: {
      const auto* v = static_cast<const std::uint32_t*>(value);
      if (int rc = esSetFont(s, FontId(v[0]), 0)) return rc;
      return esSetColour(s, v[1]);
    }
    case 65:
    case 188: {
      if (t->stringId) return 0;
      const char* text = id == 65 ? static_cast<const char*>(value) : *static_cast<const char* const*>(value);
      if (int rc = replaceSelection(t, text)) return rc;
      if (char k = findHotKey(text)) t->hotKey = k;
      return 0;
    }
    case 84: return txtSetAlignment(t, *static_cast<const std::uint8_t*>(value));
    case 88: {
      if (t->stringId) return 0;
      auto* v = static_cast<ValueProp*>(value);
      if (v->type == kVTMemo) {
        RichTextStore* given = VPget<RichTextStore*>(v);
        RichTextStore* copy = nullptr;
        if (v->flags & kVPShared) {
          copy = given;
          VPset<RichTextStore*>(v, nullptr);
          v->flags &= ~std::uint32_t(0x28);
        } else if (int rc = txtMemo2Memo(given, &copy)) {
          return rc;
        }
        return txtHookUp(t, copy, 1);
      }
      ValueProp text;
      NewValueProp(&text);
      if (int rc = ConvertValueProp(v, &text, kVTText, 0, nullptr)) return rc;
      const int rc = replaceSelection(t, VPtext(&text) ? VPtext(&text) : "");
      FreeValueProp(&text);
      return rc;
    }
    case 89: return txtSetLineSpacing(t, *static_cast<const std::uint8_t*>(value));
    case 90: {
      const int v = *static_cast<const std::uint8_t*>(value);
      if (v & ~kTsSizing || v == 3) return kTxtOutOfRange;
      s->mode = std::uint8_t((s->mode & ~kTsSizing) | v);
      if (v == 1) s->state |= ES_LAYOUTPENDING;
      return 0;
    }
    case 91: case 92: case 93: case 100:
      if (*static_cast<const std::uint16_t*>(value))
        s->mode |= maskOf(id);
      else
        s->mode &= std::uint8_t(~maskOf(id));
      return 0;
    case 131:
      if (*static_cast<const std::uint16_t*>(value)) {
        s->mode |= kTsWordWrap | kTsWrapFixed;
        txtSetLayoutWidth(t);
      } else if (!esHasLineBreak(s)) {
        s->mode &= std::uint8_t(~(kTsWordWrap | kTsWrapFixed));
      }
      esInvalidateLayout(s);
      return 0;
    case 152: {
      const std::int32_t v = *static_cast<const std::int32_t*>(value);
      if (v <= 0) return kTxtOutOfRange;
      esLayoutAll(s);
      return esGotoLine(s, v, 0);
    }
    case 153: {
      const std::int32_t v = *static_cast<const std::int32_t*>(value);
      if (v < 0) return kTxtOutOfRange;
      int32_t line = 0, column = 0;
      esLayoutAll(s);
      esLineNumber(s, esCaretPos(s), &line, &column);
      return esGotoLine(s, line, v);
    }
    case 154:
    case 155: {
      const std::int32_t v = *static_cast<const std::int32_t*>(value);
      if (v < 0) return kTxtOutOfRange;
      if (id == 154)
        esMoveCaretClamped(s, esHasSelection(s), v);
      else
        esSetAnchorClamped(s, v);
      return 0;
    }
    case 156: {
      const std::int32_t v = *static_cast<const std::int32_t*>(value);
      if (v <= 0) return kTxtOutOfRange;
      esLayoutAll(s);
      t->scrollY = esLineTopByIndex(s, v);
      return 0;
    }
    case 157:
      if (t->stringId) return 0;
      return replaceSelection(t, *static_cast<const char* const*>(value));
    case 262: {
      const auto* v = static_cast<const std::int32_t*>(value);
      return insertField(t, v[0], v[1], false);
    }
    case 295: {
      const std::int32_t v = *static_cast<const std::int32_t*>(value);
      if (v < 0) return kTxtOutOfRange;
      t->stringId = std::uint32_t(v);
      return txtLoadStringText(t);
    }
    case 297: {
      const char* name = static_cast<const char*>(value);
      UIManager* d = documentOf(t);
      if (name && *name && d && UICfindNameAbsolute(d, name))
        std::snprintf(t->hotKeyTarget, sizeof t->hotKeyTarget, "%s", name);
      else
        t->hotKeyTarget[0] = 0;
      return 0;
    }
    case 0x30025: return esSetColour(s, *static_cast<const std::uint32_t*>(value));
    case 0x30029: return esSetFont(s, FontId(*static_cast<const std::uint32_t*>(value)), 0);
    case 0x3002A: {
      FontId f = fonPutFaceName(esFontAt(s, selectionStart(s)), static_cast<const char*>(value));
      return f ? esSetFont(s, f, 0) : kTxtOutOfRange;
    }
    case 0x3002B: {
      const std::int32_t v = *static_cast<const std::int32_t*>(value);
      if (v < 0) return kTxtOutOfRange;
      return esSetFont(s, fonPutSize(esFontAt(s, selectionStart(s)), WORD(v)), 0);
    }
    case 0x30080: {
      // A style word as every object takes one: the bits, with FONATTR_ADD or FONATTR_REMOVE to
      // set or clear only them.
      std::uint16_t style = 0;
      std::memcpy(&style, value, sizeof style);
      return esSetFont(s, fonPutAttributes(esFontAt(s, selectionStart(s)), style), 0);
    }
    default: return -1;
  }
}

bool sameFrame(const FormFrame& a, const FormFrame& b) {
  return a.style == b.style && (a.style == 5 || a.thickness == b.thickness);
}

}  // namespace

int txtGetProperty(UIObject* o, std::uint32_t code, void* value) {
  TEXTOBJ* t = asText(o);
  const Effects e = effectsOf(t, code);
  if (e.refused) return kTxtNotForText;
  RichTextStore* s = &t->store;
  if (e.whole) {
    Bracket b(s);
    selectAll(s);
    const int rc = getOwn(t, code, value);
    return rc == -1 ? baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value) : rc;
  }
  const int rc = getOwn(t, code, value);
  return rc == -1 ? baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value) : rc;
}

int txtPutProperty(UIObject* o, std::uint32_t code, void* value) {
  TEXTOBJ* t = asText(o);
  const Effects e = effectsOf(t, code);
  if (e.refused) return kTxtNotForText;
  RichTextStore* s = &t->store;
  if (e.compare && (code == 5 || code == 0x50026 || code == 0x50028)) {
    FormFrame next = t->frame;
    if (code == 5) next = *static_cast<const FormFrame*>(value);
    if (code == 0x50026) next.style = *static_cast<const std::uint8_t*>(value);
    if (code == 0x50028) next.thickness = *static_cast<const std::int16_t*>(value);
    if (sameFrame(next, t->frame)) return 0;
  }
  int rc = 0;
  bool baseHandled = false;
  if (e.caret) caretOnOff(t, 0, 0);
  if (e.base) {
    rc = baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
    baseHandled = true;
  }
  if (!rc) {
    if (e.whole) {
      esSaveSelection(s);
      selectAll(s);
    }
    const int own = putOwn(t, code, value);
    if (e.whole) {
      // The text set replaces the whole text: the caret goes to its end, nothing selected.
      if (code == 65 || code == 188 || code == 88)
        esMoveCaretTo(s, 0, esTextSize(s));
      else
        esRestoreSelection(s);
    }
    if (own != -1) rc = own;
  }
  if (!rc) {
    if (e.background) txtComputeBackground(t);
    if (e.relayout) relayout(t);
    if (!baseHandled)
      if (FormObj* f = t) FOBnotify(f, 11, 0, code);
  }
  if (e.caret) caretOnOff(t, 1, 1);
  return rc;
}

}  // namespace textobj
