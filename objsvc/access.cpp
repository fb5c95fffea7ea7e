// Property access: the generic read and write that the base classes' getProperty and
// putProperty use (walk, validators, accessors), and the typed interfaces on top of them.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "internal.h"

namespace objsvc {
namespace {

struct Request {
  UIObject* object;
  int componentChanged;
  int put;
  std::uint16_t id;
  std::uint16_t changedComponent;
  std::uint32_t code;
  void* value;
};

const PRcatalogRecord& rec(std::uint32_t id) { return PRgetPropertyCatalog()[id < kPRCount ? id : 0]; }

// Where a component lies in its compound value. A List value has the natural layout of
// PRlistValue; every other compound is the byte block the catalog describes.
std::uint32_t componentOffset(std::uint32_t compound, const PRpropEntry& e) {
  if (compound == 4) {
    switch (e.id) {
      case 47: return offsetof(PRlistValue, count);
      case 48: return offsetof(PRlistValue, current);
      case 49: return offsetof(PRlistValue, items);
      case 88: return offsetof(PRlistValue, currentCopy);
      default: break;
    }
  }
  return e.location;
}

std::uint32_t sizeOf(std::uint32_t id) { return id == 4 ? sizeof(PRlistValue) : rec(id).size; }

std::uint32_t readWord(const std::uint8_t* at, std::uint32_t size) {
  std::uint32_t w = 0;
  std::memcpy(&w, at, size > 4 ? 4 : size);
  return w;
}
void writeWord(std::uint8_t* at, std::uint32_t size, std::uint32_t w) { std::memcpy(at, &w, size > 4 ? 4 : size); }

int validate(const Request& r, const void* value) {
  const PRcatalogRecord& c = rec(r.id);
  const auto* b = static_cast<const std::uint8_t*>(value);
  switch (c.validator) {
    case 0: return 0;
    case 1:
      switch (c.type) {
        case kVTShort: return readWord(b, 2) & 0x8000 ? kPRIllegalValue : 0;
        case kVTLong: return std::int32_t(readWord(b, 4)) < 0 ? kPRIllegalValue : 0;
        case kVTNumber:
        case kVTNumber5: {
          double d;
          std::memcpy(&d, b, 8);
          return d < 0.0 ? kPRIllegalValue : 0;
        }
        case kVTPoint: {
          std::int32_t x, y;
          std::memcpy(&x, b, 4);
          std::memcpy(&y, b + 4, 4);
          return x < 0 || y < 0 ? kPRIllegalValue : 0;
        }
        default: return 0;
      }
    case 2: return b[0] < 6 ? 0 : kPRIllegalValue;
    case 3: {
      const std::int16_t v = std::int16_t(readWord(b, 2));
      return v == -1 || v > 0 ? 0 : kPRIllegalValue;
    }
    case 4: return XPCstyle(int((r.code >> 16) & 31), b[0]) ? 0 : kPRIllegalValue;
    case 5:
    case 6:
    case 7: return b[0] < 3 ? 0 : kPRIllegalValue;
    case 8: {
      const std::int16_t v = std::int16_t(readWord(b, 2));
      return v == 1 || v == 3 ? 0 : kPRIllegalValue;
    }
    default: return 0;
  }
}

int resizeList(PRlistValue* list, std::uint32_t n) {
  if (n == list->count) return 0;
  if (n == 0) {
    PRfreeListProp(list);
    return 0;
  }
  for (std::uint32_t i = n; i < list->count; ++i) FreeValueProp(&list->items[i]);
  auto* items = static_cast<ValueProp*>(std::realloc(list->items, sizeof(ValueProp) * n));
  if (!items) return kUIOutOfMemory;
  for (std::uint32_t i = list->count; i < n; ++i) {
    NewValueProp(&items[i]);
    items[i].type = kVTText;
    items[i].flags = kVPBlank;
  }
  list->items = items;
  list->count = n;
  if (list->current > n) list->current = n;
  if (list->current) {
    list->currentCopy = items[list->current - 1];
    list->currentCopy.flags &= ~kVPOwns;
  } else {
    NewValueProp(&list->currentCopy);
  }
  return 0;
}

int listWrite(Request& r, std::uint8_t* at) {
  auto* list = reinterpret_cast<PRlistValue*>(at);
  const std::uint32_t which = r.componentChanged ? r.changedComponent : r.id;
  switch (which) {
    case 48: {
      if (list->current > list->count)
        if (int rc = resizeList(list, list->current)) return rc;
      if (list->current) {
        list->currentCopy = list->items[list->current - 1];
        list->currentCopy.flags &= ~kVPOwns;
      } else {
        NewValueProp(&list->currentCopy);
        list->currentCopy.flags = kVPBlank;
      }
      return 0;
    }
    case 88: {
      if (!list->current || list->current > list->count) return kPRCannotAccess;
      ValueProp& copy = list->currentCopy;
      const bool holds =
          copy.type && !(copy.flags & kVPEmpty) && !(copy.type == kVTText && (!VPtext(&copy) || !*VPtext(&copy)));
      ValueProp& item = list->items[list->current - 1];
      if (holds) {
        FreeValueProp(&item);
        item = copy;
        item.flags |= (copy.flags & kVPOwns);
        copy.flags &= ~kVPOwns;
        return 0;
      }
      FreeValueProp(&copy);
      FreeValueProp(&item);
      const std::uint32_t i = list->current - 1;
      std::memmove(&list->items[i], &list->items[i + 1], sizeof(ValueProp) * (list->count - i - 1));
      NewValueProp(&list->items[list->count - 1]);
      if (list->current == list->count) --list->current;
      --list->count;
      return 0;
    }
    case 4:
      PRfreeListProp(list);
      std::memcpy(list, r.value, sizeof *list);
      return 0;
    case 47: {
      std::uint32_t n = 0;
      std::memcpy(&n, r.value, 2);
      return resizeList(list, n);
    }
    default: std::memcpy(at, r.value, sizeOf(r.id)); return 0;
  }
}

// The components of a Font: the location holds the font id of the font catalogue; a write
// stores the id of the derived font, and a font that cannot be derived leaves the old one.
int PRputFontScript(FontId font, const char* script) {
  FontScriptList scripts{};
  if (fonGetScripts(font, FON_SCREEN, &scripts) || !scripts.scripts) return 0;
  const char* face = fonGetFaceName(font);
  for (LONG i = 0; i < scripts.count; ++i) {
    char name[LF_FACESIZE + 1] = {};
    fonGetScriptName(face, BYTE(scripts.scripts[i]), name);
    if (name[0] && compareNoCase(name, script) == 0) return fonPutCharSet(font, BYTE(scripts.scripts[i]));
  }
  return 0;
}

int fontAccess(Request& r, std::uint8_t* at, std::uint8_t* v) {
  std::uint32_t word = 0;
  std::memcpy(&word, at, 4);
  const FontId font = FontId(word);
  if (!r.put) {
    switch (r.id) {
      case 42: {
        const char* face = fonGetFaceName(font);
        std::snprintf(reinterpret_cast<char*>(v), 256, "%s", face ? face : "");
        return 0;
      }
      case 43: writeWord(v, 2, std::uint32_t(fonGetPointSize(font))); return 0;
      case 128: writeWord(v, 2, fonGetAttributes(font) & 0xFF); return 0;  // the bits, not the merge mask
      case 283: {
        char name[LF_FACESIZE + 1] = {};
        fonGetScriptName(fonGetFaceName(font), fonGetCharSet(font), name);
        std::snprintf(reinterpret_cast<char*>(v), 256, "%s", name);
        return 0;
      }
      default: return kPRCannotAccess;
    }
  }
  FontId derived = 0;
  switch (r.id) {
    case 42: derived = fonPutFaceName(font, reinterpret_cast<const char*>(v)); break;
    case 43: derived = fonPutSize(font, WORD(readWord(v, 2))); break;
    case 128: derived = fonPutAttributes(font, readWord(v, 2)); break;
    case 283: derived = FontId(PRputFontScript(font, reinterpret_cast<const char*>(v))); break;
    default: return kPRCannotAccess;
  }
  if (!derived) return kPRCannotAccess;
  word = derived;
  std::memcpy(at, &word, 4);
  return 0;
}

int accessor(Request& r, std::uint8_t* at) {
  const PRcatalogRecord& c = rec(r.id);
  const std::uint32_t size = sizeOf(r.id);
  auto* v = static_cast<std::uint8_t*>(r.value);
  switch (c.accessor) {
    case 0: OutputDebugStringA("PRerr: default get/put not allowed on this prop\n"); return kUIRefused;
    case 1:
    case 10:
      if (r.put)
        std::memcpy(at, v, size);
      else
        std::memcpy(v, at, size);
      return 0;
    case 2: {
      char** slot = reinterpret_cast<char**>(at);
      if (r.put) {
        const char* text = reinterpret_cast<const char*>(v);
        char* copy = text && *text ? heapCopy(text) : nullptr;
        if (text && *text && !copy) return kUIOutOfMemory;
        std::free(*slot);
        *slot = copy;
      } else {
        std::snprintf(reinterpret_cast<char*>(v), size, "%s", *slot ? *slot : "");
      }
      return 0;
    }
    case 3:
    case 11: {
      const std::uint32_t word = readWord(at, size);
      if (!r.put) {
        const std::uint32_t bit = (word & c.mask) ? 1 : 0;
        if (c.accessor == 3)
          writeWord(v, size, bit);
        else
          writeWord(v, size, word & c.mask);
        return 0;
      }
      const std::uint32_t in = readWord(v, size);
      if (c.accessor == 3)
        writeWord(at, size, in ? (word | c.mask) : (word & ~c.mask));
      else
        writeWord(at, size, (word & ~c.mask) | in);
      return 0;
    }
    case 4:
    case 5:
      if (r.put) {
        UIop<UIOinvalidateOp>(r.object, kSlotInvalidate)(r.object, nullptr, 0);
        std::memcpy(at, v, size);
      } else {
        std::memcpy(v, at, size);
      }
      return 0;
    case 6: {
      if (r.put) return kUIRefused;
      UIObject* o = *reinterpret_cast<UIObject**>(at);
      char name[256] = {};
      if (o) UIOfullName(o, nullptr, name);
      std::snprintf(reinterpret_cast<char*>(v), size, "%s", name);
      return 0;
    }
    case 7:
      if (r.id == 3) {
        if (r.put)
          std::memcpy(at, v, size);
        else
          std::memcpy(v, at, size);
        return 0;
      }
      return fontAccess(r, at, v);
    case 8:
      if (r.put) {
        if (r.id == 213) return kPRCannotAccess;
        UIOputName(r.object, reinterpret_cast<const char*>(v));
        return 0;
      }
      if (r.id == 213) {
        UIOfullName(r.object, UIOmanager(r.object), reinterpret_cast<char*>(v));
      } else {
        UIOgetName(r.object, reinterpret_cast<char*>(v));
      }
      return 0;
    case 9:
      if (!r.put) {
        std::memcpy(v, at, size);
        return 0;
      }
      return listWrite(r, at);
    case 12: {
      auto* stored = reinterpret_cast<ValueProp*>(at);
      if (!r.put) return PRcloneValueProp(reinterpret_cast<ValueProp*>(v), stored);
      ValueProp copy;
      if (reinterpret_cast<std::uintptr_t>(v) >= 0x10000) {
        auto* in = reinterpret_cast<ValueProp*>(v);
        if (in->type == kVTText && VPtext(in)) {
          if (int rc = ConvertValueProp(in, &copy, kVTText, 0, nullptr)) return rc;
        } else {
          copy = *in;
          copy.flags &= ~kVPOwns;
        }
        FreeValueProp(stored);
        *stored = copy;
      } else {
        FreeValueProp(stored);
        stored->flags = kVPEmpty;
      }
      return 0;
    }
    case 13:
      if (r.put) {
        std::memcpy(at, v, size);
        return 0;
      }
      std::memcpy(v, at, size);
      if (readWord(v, 2) == 0) {
        int slot = 0;
        switch (r.id) {
          case 85: slot = 8; break;
          case 86: slot = 11; break;
          case 87:
          case 158: slot = 1; break;
          case 142: slot = 13; break;
          case 143: slot = 15; break;
          default: break;
        }
        WORD h = 0;
        if (FmtGetDefFormat(slot, &h) == 0) writeWord(v, 2, h);
      }
      return 0;
    default: return kUIRefused;
  }
}

int levels(std::uint32_t code, std::uint32_t ids[4]) {
  int n = 0;
  const std::uint32_t all[4] = {(code >> 26) & 31, (code >> 21) & 31, (code >> 16) & 31, code & 0xFFFF};
  for (int i = 0; i < 4; ++i)
    if (all[i]) ids[n++] = all[i];
  return n;
}

// Where the first entry of an id stands in a long list (a class's list merged with its
// parents' holds a hundred and more), remembered by list, length and id; a list made again by
// the registry starts a new generation.
struct FoundEntry {
  const PRpropEntry* list;
  int count;
  std::uint32_t id;
  std::uint32_t generation;
  int index;  // -1: not in the list
};
FoundEntry gFound[64];

int indexOf(const PRpropEntry* list, int count, std::uint32_t id) {
  for (int i = 0; i < count; ++i)
    if (list[i].id == id) return i;
  return -1;
}

const PRpropEntry* find(const PRpropEntry* list, int count, std::uint32_t id, std::uint32_t required) {
  int i = -1;
  if (count <= 16) {
    i = indexOf(list, count, id);
  } else {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(list);
    FoundEntry& f = gFound[(id * 7 + (at >> 4) + std::uint32_t(count)) & 63];
    if (f.list == list && f.count == count && f.id == id && f.generation == gPropertyListGeneration) {
      i = f.index;
    } else {
      i = indexOf(list, count, id);
      f = FoundEntry{list, count, id, gPropertyListGeneration, i};
    }
  }
  if (i < 0) return nullptr;
  return (list[i].flags & required) == required ? &list[i] : nullptr;
}

std::uint8_t* step(std::uint8_t* at, std::uint32_t compound, const PRpropEntry& e) {
  const std::uint32_t off = compound ? componentOffset(compound, e) : e.location;
  if (off == 0xFFFFFFFFu) return nullptr;  // a field of a class not built yet
  if (e.flags & kPRIndirect) {
    std::uint8_t* p = *reinterpret_cast<std::uint8_t**>(at);
    return p ? p + off : nullptr;
  }
  return at + off;
}

int walkPut(Request& r, const PRpropEntry* list, int count, std::uint8_t* at, const std::uint32_t* ids, int n,
            int level, std::uint32_t compound) {
  const std::uint32_t id = ids[level];
  const PRpropEntry* e = find(list, count, id, kPRDefaultPut);
  if (!e) return kPRCannotAccess;
  std::uint8_t* here = step(at, compound, *e);
  if (!here) return kPRCannotAccess;
  if (level + 1 < n) {
    if (int rc = walkPut(r, PRgetPropCompProperty(id), int(PRgetPropCompNumber(id)), here, ids, n, level + 1, id))
      return rc;
    if (!r.componentChanged) return 0;
    r.id = std::uint16_t(id);
    const int rc = accessor(r, here);
    r.componentChanged = 0;
    if (rc) return rc;
  } else {
    r.id = std::uint16_t(id);
    if (int rc = validate(r, r.value)) return rc;
    if (int rc = accessor(r, here)) return rc;
  }
  if (e->flags & kPRRunOuter) {
    r.componentChanged = 1;
    r.changedComponent = std::uint16_t(id);
  }
  return 0;
}

}  // namespace

}  // namespace objsvc

using namespace objsvc;

int XPCstyle(int kind, int style) {
  switch (kind) {
    case 0: return style < 4;
    case 2:
      switch (style & 3) {
        case 0: return style < 4;
        case 1: return style < 24;
        case 2: return style < 88;
        default: return 0;
      }
    case 5: return style < 16;
    default: return 0;
  }
}

int PRdefaultPut(UIObject* o, std::uint32_t code, void* value) {
  if (!o || !code) return kPRCannotAccess;
  std::uint32_t ids[4];
  const int n = levels(code, ids);
  Request r{o, 0, 1, 0, 0, code, value};
  return walkPut(r, o->cls->properties, o->cls->propertyCount, reinterpret_cast<std::uint8_t*>(o), ids, n, 0, 0);
}

int PRdefaultGet(UIObject* o, std::uint32_t code, void* value) {
  if (!o || !code) return kPRCannotAccess;
  std::uint32_t ids[4];
  const int n = levels(code, ids);
  const PRpropEntry* list = o->cls->properties;
  int count = o->cls->propertyCount;
  std::uint8_t* at = reinterpret_cast<std::uint8_t*>(o);
  std::uint32_t compound = 0;
  for (int i = 0; i < n; ++i) {
    const PRpropEntry* e = find(list, count, ids[i], kPRDefaultGet);
    if (!e) return kPRCannotAccess;
    at = step(at, compound, *e);
    if (!at) return kPRCannotAccess;
    compound = ids[i];
    list = PRgetPropCompProperty(ids[i]);
    count = int(PRgetPropCompNumber(ids[i]));
  }
  Request r{o, 0, 0, std::uint16_t(code & 0xFFFF), 0, code, value};
  return accessor(r, at);
}

namespace {
bool isValueProperty(std::uint32_t id) { return id == 88 || id == 263 || id == 264; }
HWND documentWindow(UIObject* o) {
  UIManager* m = o && o->container ? UIOmanager(o->container) : nullptr;
  return m ? m->window : nullptr;
}

// Reads a property into a value of its own type.
int readOwn(UIObject* o, std::uint32_t code, std::uint32_t type, ValueProp* v) {
  const std::uint32_t id = code & 0xFFFF;
  NewValueProp(v);
  v->type = type;
  if (isValueProperty(id)) return UIOgetProperty(o, code, v);
  if (type == kVTText) {
    if (sizeOf(id) == 0) {
      char* p = nullptr;
      const int rc = UIOgetProperty(o, code, &p);
      if (rc) return rc;
      VPset(v, p);
      v->flags |= kVPOwns;
      return 0;
    }
    char buffer[300] = {};
    const int rc = UIOgetProperty(o, code, buffer);
    if (rc) return rc;
    char* copy = heapCopy(buffer);
    if (!copy) return kUIOutOfMemory;
    VPset(v, copy);
    v->flags |= kVPOwns;
    return 0;
  }
  std::uint8_t data[64] = {};
  const int rc = UIOgetProperty(o, code, data);
  if (rc) return rc;
  std::memcpy(v->data, data, sizeof v->data);
  return 0;
}
}  // namespace

int PRgetPropValue(UIObject* o, std::uint32_t code, ValueProp* v) {
  const std::uint32_t type = std::uint32_t(PRgetPropType(o, code));
  const std::uint32_t wanted = v->type;
  int rc;
  if (wanted && wanted != type) {
    ValueProp temp;
    rc = readOwn(o, code, type, &temp);
    if (!rc && wanted == kVTText && type != kVTText) {
      char name[256];
      if (PRvalue2Choice(o, code, &temp, name) == 0) {
        FreeValueProp(&temp);
        temp.type = kVTText;
        VPset(&temp, heapCopy(name));
        temp.flags = kVPOwns;
      }
    }
    if (!rc) rc = ConvertValueProp(&temp, v, wanted, 0, documentWindow(o));
    FreeValueProp(&temp);
  } else {
    rc = readOwn(o, code, type, v);
  }
  if (rc) {
    FreeValueProp(v);
    v->type = wanted ? wanted : type;
    v->flags = kVPNA;
  }
  return rc;
}

int PRputPropValue(UIObject* o, std::uint32_t code, ValueProp* v) {
  const std::uint32_t id = code & 0xFFFF;
  if (isValueProperty(id)) return UIOputProperty(o, code, v);
  const std::uint32_t type = std::uint32_t(PRgetPropType(o, code));
  if ((v->flags & kVPBlank) && type != kVTText && type != kVTMemo) return 0;
  auto putData = [&](ValueProp* value) {
    std::uint8_t data[300] = {};
    if (type == kVTText) {
      std::snprintf(reinterpret_cast<char*>(data), 256, "%s", VPtext(value) ? VPtext(value) : "");
    } else {
      std::memcpy(data, value->data, sizeof value->data);
    }
    Request r{o, 0, 1, std::uint16_t(id), 0, code, data};
    if (int rc = validate(r, data)) return rc;
    return UIOputProperty(o, code, data);
  };
  if (v->type == type) return putData(v);
  ValueProp temp;
  NewValueProp(&temp);
  int rc;
  if ((v->type != kVTText && v->type != kVTMemo) || type == kVTFormat) {
    rc = ConvertValueProp(v, &temp, type, 0, documentWindow(o));
  } else {
    // A memo is tried by its text.
    ValueProp text;
    NewValueProp(&text);
    const char* name = VPtext(v);
    if (v->type == kVTMemo) {
      rc = ConvertValueProp(v, &text, kVTText, 0, nullptr);
      name = rc ? nullptr : VPtext(&text);
    }
    rc = PRchoice2Value(o, code, name ? name : "", &temp);
    if (rc && name && *name) {
      FreeValueProp(&temp);
      rc = ConvertValueProp(v, &temp, type, 0, documentWindow(o));
    }
    FreeValueProp(&text);
  }
  if (!rc) rc = putData(&temp);
  FreeValueProp(&temp);
  return rc;
}

int PRgetPropString(UIObject* o, std::uint32_t code, char* buffer) {
  buffer[0] = 0;
  const std::uint32_t id = code & 0xFFFF;
  if (PRgetPropAccess(id) == 10) {
    PRlistValue list{};
    if (UIOgetProperty(o, PRfullPropDecLevel(code), &list)) {
      std::snprintf(buffer, 256, "Can't expand array");
      return 0;
    }
    std::string out;
    for (std::uint32_t i = 0; i < list.count; ++i) {
      char item[256];
      PRgetValueAsText(&list.items[i], item, 256);
      if (out.size() + std::strlen(item) + 2 + 5 > 255) break;
      out += item;
      out += ", ";
    }
    out += "<end>";
    std::snprintf(buffer, 256, "%s", out.c_str());
    return 0;
  }
  ValueProp v;
  NewValueProp(&v);
  v.type = kVTText;
  const int rc = PRgetPropValue(o, code, &v);
  if (rc || v.type != kVTText || (v.flags & (kVPError | kVPNA)))
    std::snprintf(buffer, 256, "N/A");
  else if ((v.flags & kVPBlank) || !VPtext(&v) || !*VPtext(&v))
    std::snprintf(buffer, 256, "Blank");
  else
    std::snprintf(buffer, 256, "%s", VPtext(&v));
  FreeValueProp(&v);
  return rc;
}

namespace {
int stringToPropData(UIObject* o, std::uint32_t code, const char* text, std::uint8_t* buffer, ValueProp* holder) {
  const std::uint32_t id = code & 0xFFFF;
  const std::uint32_t kind = PRgetPropAccess(id);
  if (kind == 2 || kind == 8) {
    std::snprintf(reinterpret_cast<char*>(buffer), 256, "%s", text);
    return 0;
  }
  if (id == 88) {
    NewValueProp(holder);
    holder->type = kVTText;
    VPset(holder, const_cast<char*>(text));
    std::memcpy(buffer, holder, sizeof *holder);
    return 0;
  }
  ValueProp v;
  NewValueProp(&v);
  if (PRchoice2Value(o, code, text, &v) == 0) {
    std::memcpy(buffer, v.data, 4);
    return 0;
  }
  ValueProp source;
  NewValueProp(&source);
  source.type = kVTText;
  VPset(&source, const_cast<char*>(text));
  ValueProp out;
  const int rc = ConvertValueProp(&source, &out, std::uint32_t(PRgetPropType(o, code)), 0, documentWindow(o));
  if (!rc) std::memcpy(buffer, out.data, sizeof out.data);
  FreeValueProp(&out);
  return rc ? kUIRefused : 0;
}
}  // namespace

int PRstringToPropData(UIObject* o, std::uint32_t code, const char* text, void* buffer) {
  if (!o || !text || !buffer) return kUIRefused;
  ValueProp holder;
  return stringToPropData(o, code, text, static_cast<std::uint8_t*>(buffer), &holder);
}

int PRputPropString(UIObject* o, std::uint32_t code, const char* text) {
  std::uint8_t buffer[300] = {};
  ValueProp holder;
  if (int rc = stringToPropData(o, code, text, buffer, &holder)) return rc;
  return UIOputProperty(o, code, buffer);
}

void PRfreeProp(void* data, std::uint32_t id) {
  id &= 0xFFFF;
  if (id == 88) {
    FreeValueProp(static_cast<ValueProp*>(data));
  } else if (id == 157 || id == 188) {
    char** p = static_cast<char**>(data);
    if (reinterpret_cast<std::uintptr_t>(*p) >= 0x10000) std::free(*p);
    *p = nullptr;
  }
}
