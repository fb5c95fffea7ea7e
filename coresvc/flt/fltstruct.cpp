// Filter structures: building one from a link, applying it (compiling the changed field
// expressions, installing them in the engine and reconciling the index and key range),
// switching it in after an open or a re-index, and dropping it.
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fltcomp.h"
#include "coresvc/fltstruct.h"
#include "idxlist.h"
#include "coresvc/tablelink.h"
#include "zqe/binding.h"

namespace coresvc::flt {

FilterCalls& Calls() {
  // The three engine entries are bound once, at the first call, and shared from then on. Their
  // order must match the members of FilterCalls.
  static FilterCalls calls = {zqe::Bound<840>(zqe::Loader()), zqe::Bound<841>(zqe::Loader()),
                              zqe::Bound<842>(zqe::Loader())};
  return calls;
}

}  // namespace coresvc::flt

using namespace coresvc::flt;

namespace csfltstruct {

enum : UINT { kStrFieldNotValid = 26022 };

// The forms engine's document record is not readable here yet: its flags words read as 0
// and its APInfo as none, so the session's window is used.
DWORD OwnerFlags(FormMgr*) { return 0; }
DWORD OwnerFlags2(FormMgr*) { return 0; }

APInfo* AppOf(TableLink* link) {
  HWND w = link && link->session ? link->session->desktop : nullptr;
  return HWNDtoAPInfo(w);
}

// Header and slot pointers share one block, so a single fastfree releases both. There is room for
// one pointer more than there are fields: 3 fields give 4 pointers.
size_t BlockSize(DWORD n) { return offsetof(FilterStruct, slots) + (size_t(n) + 1) * sizeof(FilterSlot*); }

// Copies by length because a range has zero bytes between its texts, where a string copy would
// stop. Null means nothing to copy or no memory, so callers that care test the source first.
char* CopyRange(const char* range, LONG length) {
  if (!range || length <= 0) return nullptr;
  char* copy = static_cast<char*>(fastmalloc(DWORD(length) + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, range, size_t(length));
  copy[length] = 0;
  return copy;
}

char* CopyText(const char* text) {
  size_t n = std::strlen(text);
  char* copy = static_cast<char*>(fastmalloc(DWORD(n + 1)));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

void FreeSlot(FilterSlot* slot) {
  if (!slot) return;
  fastfree(slot->text);
  fastfree(slot->compiled);
  fastfree(slot);
}

bool LinkRangeDerived(TableLink* link) { return (link->linkState & FLT_LINK_DERIVED_RANGE) != 0; }
bool LinkPartial(TableLink* link) { return (link->linkOptions & TLO_PARTIAL_RANGE) != 0; }
void SetLinkPartial(TableLink* link, LONG on) {
  if (on)
    link->linkOptions |= TLO_PARTIAL_RANGE;
  else
    link->linkOptions &= ~DWORD(TLO_PARTIAL_RANGE);
}

// A descriptor without key fields stands for the natural order, unless expIdx marks it as an
// expression index.
bool HasKeyFields(const ZqeIndexDesc* d) { return d && d->keyFieldCount > 0; }

std::string FieldNameOf(TableLink* link, WORD n) {
  char name[64] = {};
  // Falls back from the current name to the one in the descriptor, converted to ANSI, and at last
  // to the number, so that an error message can always name the field.
  if (FMfieldName(link, n, name) == 0) return name;
  if (link->fieldDescs && n >= 1 && n <= link->cursorProps.fields) {
    char own[33];
    std::memcpy(own, link->fieldDescs[n - 1].name, 32);
    own[32] = 0;
    return ToAnsi(link->languageDriver, own);
  }
  return std::to_string(n);
}

// Compiles every changed text; the failing field, 0 when all compiled.
WORD CompileChanged(FilterStruct* fs, APInfo* app, int* position, WORD* error, bool* someText) {
  for (DWORD i = 0; i < fs->fieldCount; i++) {
    FilterSlot* s = fs->slots[i];
    if (!s || !s->text) continue;
    // Unchanged texts count too: the switch needs to know whether there is any filter at all, not
    // whether one is new.
    if (someText) *someText = true;
    if (!(s->state & FLTSLOT_CHANGED)) continue;
    s->state |= FLTSLOT_COMPILING;
    int pos = 0;
    WORD r = FLcompileFilterExpr(s, fs, app, WORD(i + 1), s->text, 1, &pos);
    if (position) *position = pos;
    if (r) {
      // The changed mark stays after a failure, so the text is compiled again next time.
      s->state &= ~DWORD(FLTSLOT_COMPILING);
      *error = r;
      return WORD(i + 1);
    }
    // With the mark gone a second call skips this text. FLswitchFilterStruct can therefore call
    // this again right after FLapplyFilterStruct at little cost.
    s->state &= ~DWORD(FLTSLOT_CHANGED | FLTSLOT_COMPILING);
  }
  return 0;
}

// What the reconciliation keeps of the link to put it back.
struct Kept {
  bool kept = false;
  ZqeIndexDesc index;
  // Owned by this record while it is not null.
  BYTE* range = nullptr;
  DWORD length = 0;
  LONG partial = 0;
  bool derived = false;
};

void Keep(TableLink* link, Kept& k) {
  // Only the first call saves; a later one would overwrite the saved index with the one just put
  // in.
  if (k.kept) return;
  k.kept = true;
  k.index = link->indexDesc;
  k.range = link->rangeValues;
  k.length = link->rangeValuesSize;
  k.partial = LinkPartial(link) ? 1 : 0;
  k.derived = LinkRangeDerived(link);
  link->rangeValues = nullptr;  // detached: put back or freed at the end
  link->rangeValuesSize = 0;
}

// Index and range reconciliation of a switch.
WORD Reconcile(TableLink* link, FilterStruct* fs) {
  fs->scratch = fastmalloc(16);
  if (!fs->scratch) return SRVERR_OUT_OF_MEMORY;
  DWORD mode = fs->flags & FLT_ORDER_MASK;
  // own points into the link itself, so writing through it changes the link's index.
  ZqeIndexDesc* own = &link->indexDesc;
  const ZqeIndexDesc* target = own;
  bool natural = false;
  WORD error = 0;
  Kept k;
  bool changed = false;
  if (mode == FLT_ORDER_LEAVE) {
    fastfree(fs->scratch);
    fs->scratch = nullptr;
    return 0;
  }
  if (mode == FLT_ORDER_NATURAL) {
    natural = true;
    // A null target means that an index has to be left; a link already in natural order keeps its
    // own descriptor.
    target = HasKeyFields(own) ? nullptr : own;
    fastfree(fs->range);
    fs->range = nullptr;
    fs->rangeLength = 0;
    fs->flags |= FLT_RANGE_CHANGED;
  } else if (mode == FLT_ORDER_OWN) {
    target = fs->index ? fs->index : own;
    // Neither side has key fields or an expression, so both mean natural order and no index switch
    // is due.
    if (!HasKeyFields(target) && !HasKeyFields(own) && !target->expIdx && !own->expIdx) target = own;
  }
  // A range loaded with a data model was saved without telling whether it was derived from
  // the field filters: it was when it is what they give. Asked once, at the first switch.
  bool loaded = link->linkState & TLL_LOADED_RANGE;
  link->linkState &= ~DWORD(TLL_LOADED_RANGE);
  if (loaded && !natural && target && !target->descending && !target->caseInsensitive && !target->expIdx &&
      (fs->flags & FLT_EXPLICIT_RANGE) && fs->range && DWORD(fs->rangeLength) == link->rangeValuesSize &&
      link->rangeValues && std::memcmp(fs->range, link->rangeValues, link->rangeValuesSize) == 0) {
    // Held back so that the derived range can be compared with it byte for byte.
    char* kept = fs->range;
    LONG keptLength = fs->rangeLength;
    LONG keptPartial = fs->partial;
    fs->range = nullptr;  // DeriveRange frees the structure's range
    error = DeriveRange(link, fs, target);
    if (!error && fs->range && fs->rangeLength == keptLength && fs->partial == keptPartial &&
        std::memcmp(fs->range, kept, size_t(keptLength)) == 0) {
      // The filters give exactly this range, so from now on it follows them instead of standing as
      // the user's own.
      fs->flags &= ~DWORD(FLT_EXPLICIT_RANGE);
      fs->flags |= FLT_RANGE_CHANGED;
      fastfree(kept);
    } else {
      fastfree(fs->range);
      fs->range = kept;
      fs->rangeLength = keptLength;
      fs->partial = keptPartial;
      // A failure while comparing is not an error of the switch; the loaded range simply stays
      // explicit.
      error = 0;
    }
  }
  // Derived bounds are plain field values with the low one first, which suits an ascending,
  // case-sensitive key on fields. On other indexes nothing is derived, and an explicit range
  // always takes precedence.
  if (!natural && target && !target->descending && !target->caseInsensitive && !target->expIdx &&
      !(fs->flags & FLT_EXPLICIT_RANGE)) {
    error = DeriveRange(link, fs, target);
    if (error) {
      fastfree(fs->scratch);
      fs->scratch = nullptr;
      return error;
    }
  }
  if (target != own || natural) {
    Keep(link, k);
    if (natural) {
      // A zeroed descriptor is how the link expresses natural order.
      std::memset(own, 0, sizeof *own);
      fs->index = own;
      fs->flags &= ~DWORD(FLT_EXPLICIT_RANGE);
      // The old range has no meaning without an index, so it is freed now and the pointer cleared
      // to prevent a second free.
      fastfree(k.range);
      k.range = nullptr;
      k.length = 0;
    } else {
      *own = *target;
    }
    changed = true;
  }
  // The link's range is rewritten when the structure's range changed, and also when it came from
  // the filters, since their new texts may give another one.
  if ((fs->flags & FLT_RANGE_CHANGED) || (k.kept ? k.derived : LinkRangeDerived(link))) {
    Keep(link, k);
    if (fs->range && fs->rangeLength > 0) {
      // Link and structure each own a copy, so either can be freed alone.
      char* copy = CopyRange(fs->range, fs->rangeLength);
      if (!copy) error = SRVERR_OUT_OF_MEMORY;
      link->rangeValues = reinterpret_cast<BYTE*>(copy);
      link->rangeValuesSize = copy ? DWORD(fs->rangeLength) : 0;
    }
    SetLinkPartial(link, fs->partial);
    // The mark on the link decides later whether the range is recomputed, and whether it goes away
    // with the filter.
    if (fs->flags & FLT_EXPLICIT_RANGE)
      link->linkState &= ~DWORD(FLT_LINK_DERIVED_RANGE);
    else if (fs->range && fs->rangeLength > 0)
      link->linkState |= FLT_LINK_DERIVED_RANGE;
    changed = true;
  } else if (k.kept && !natural) {
    // the index changed, the range stays with the link
    link->rangeValues = k.range;
    link->rangeValuesSize = k.length;
    // The link owns the range again; clearing the pointer keeps the success path below from
    // freeing it.
    k.range = nullptr;
    k.length = 0;
  }
  // The engine is switched once, after index and range are both in the link, and not at all when
  // neither changed.
  if (!error && changed) error = WORD(FMswitchIndex(link, 1));
  fastfree(fs->scratch);
  fs->scratch = nullptr;
  if (k.kept) {
    if (!error) {
      fastfree(k.range);
      fs->flags &= ~DWORD(FLT_RANGE_CHANGED);
      // The link now holds its own copy of the index, so the structure no longer depends on the
      // descriptor it was given.
      fs->index = own;
    } else {
      *own = k.index;
      fastfree(link->rangeValues);
      link->rangeValues = k.range;
      link->rangeValuesSize = k.length;
      SetLinkPartial(link, k.partial);
      if (k.derived)
        link->linkState |= FLT_LINK_DERIVED_RANGE;
      else
        link->linkState &= ~DWORD(FLT_LINK_DERIVED_RANGE);
    }
  }
  return error;
}

}  // namespace csfltstruct

// Builds a detached structure seeded from the link's present filter and range. The caller owns it
// until FLapplyFilterStruct hands it to the link, and otherwise frees it with FLfreeFilterStruct.
SRVAPI FilterStruct* FLgetFilterStruct(TableLink* link, int n) {
  FilterStruct* q = link ? link->filter : nullptr;
  int d = link ? int(link->cursorProps.fields) : 0;
  // The field count comes from the open cursor, else from the present filter, else from n. A
  // negative n asks for that count: 12 cursor fields and n = -1 give 12 slots.
  if (d == 0) d = q ? int(q->fieldCount) : n < 0 ? 0 : n;
  if (n < 0) n = d;
  FilterStruct* fs = static_cast<FilterStruct*>(fastmalloc(DWORD(csfltstruct::BlockSize(DWORD(n)))));
  if (!fs) return nullptr;
  std::memset(fs, 0, csfltstruct::BlockSize(DWORD(n)));
  fs->link = link;
  fs->fieldCount = DWORD(n);
  if (!link) return fs;
  bool ownerUnsettled = link->owner && (csfltstruct::OwnerFlags(link->owner) & 0x8);
  // A derived range is not taken over as the user's, because the next switch computes it again
  // from the expressions.
  bool linkRange = link->rangeValuesSize > 0 && link->rangeValues && !csfltstruct::LinkRangeDerived(link);
  auto takeLinkRange = [&]() {
    fs->range = csfltstruct::CopyRange(reinterpret_cast<const char*>(link->rangeValues), LONG(link->rangeValuesSize));
    if (!fs->range) return;
    fs->rangeLength = LONG(link->rangeValuesSize);
    fs->partial = csfltstruct::LinkPartial(link) ? 1 : 0;
    fs->flags |= FLT_EXPLICIT_RANGE | FLT_RANGE_CHANGED;
  };
  if (q) {
    // The marks for work in progress and for unusability belong to the old structure and must not
    // be inherited.
    fs->flags = q->flags & ~DWORD(FLT_UNUSABLE | FLT_APPLYING | FLT_SWITCHING);
    fs->index = q->index;
    // With another field count the slots no longer match the fields, so the texts below are not
    // carried over.
    if (ownerUnsettled || q->fieldCount != DWORD(n)) fs->flags |= FLT_UNUSABLE;
    if (linkRange) {
      takeLinkRange();
    } else if (q->range && q->rangeLength > 0) {
      fs->range = csfltstruct::CopyRange(q->range, q->rangeLength);
      if (fs->range) {
        fs->rangeLength = q->rangeLength;
        fs->partial = q->partial;
      }
    }
    if (!(fs->flags & FLT_UNUSABLE) && !(q->flags & FLT_UNUSABLE)) {
      for (DWORD i = 0; i < DWORD(n) && i < q->fieldCount; i++) {
        if (!q->slots[i]) continue;
        FilterSlot* s = static_cast<FilterSlot*>(fastmalloc(sizeof(FilterSlot)));
        if (!s) continue;
        std::memset(s, 0, sizeof *s);
        if (q->slots[i]->text) s->text = csfltstruct::CopyText(q->slots[i]->text);
        // Only the text is copied; the mark makes the next apply or switch compile it for this
        // structure.
        s->state = FLTSLOT_CHANGED;
        fs->slots[i] = s;
      }
      if (!link->owner && q->formats) FLsetFilterFldFormats(fs, q->formats);
    }
  } else {
    if (ownerUnsettled || d != n) fs->flags |= FLT_UNUSABLE;
    if (linkRange) takeLinkRange();
  }
  return fs;
}

// Frees what the structure owns. The index is only pointed to and is left alone; clearing
// link->filter is the caller's job.
SRVAPI int FLfreeFilterStruct(FilterStruct* fs) {
  if (!fs) return 0;
  for (DWORD i = 0; i < fs->fieldCount; i++) csfltstruct::FreeSlot(fs->slots[i]);
  fastfree(fs->range);
  fastfree(fs->formats);
  fastfree(fs->scratch);
  fastfree(fs);
  return 0;
}

SRVAPI int FLsetFilterFldFormats(FilterStruct* fs, const WORD* formats) {
  if (!fs || !formats || !fs->fieldCount) return 0;
  // Expects one WORD per field. The copy is made before the old array is freed, so without memory
  // the previous formats stay.
  WORD* copy = static_cast<WORD*>(fastmalloc(fs->fieldCount * sizeof(WORD)));
  if (!copy) return 0;
  std::memcpy(copy, formats, fs->fieldCount * sizeof(WORD));
  fastfree(fs->formats);
  fs->formats = copy;
  return 0;
}

// The pointer belongs to the slot and is valid only until the text is replaced or the structure
// freed.
SRVAPI const char* FLgetFldFilterExpr(FilterStruct* fs, WORD n) {
  if (!fs || n < 1 || n > fs->fieldCount || !fs->slots[n - 1]) return nullptr;
  return fs->slots[n - 1]->text;
}

SRVAPI WORD FLsetFldFilterExpr(FilterStruct* fs, APInfo* app, WORD n, const char* text, int* position) {
  if (!fs || n < 1 || n > fs->fieldCount) return FLTERR_INVALID;
  TableLink* link = fs->link;
  bool empty = !text || !text[0];
  // An unusable structure takes texts unchecked, because its fields may not match the link's yet;
  // they are compiled when it is applied.
  if (!(fs->flags & FLT_UNUSABLE) && link && link->fieldDescs && n <= link->cursorProps.fields) {
    WORD type = link->fieldDescs[n - 1].type;
    // These types take no filter, and the test comes before the one for an empty text, so even
    // clearing is refused.
    if (type == ZQE_FLD_BLOB || type == ZQE_FLD_BYTES || type == ZQE_FLD_FLOATIEEE || type == ZQE_FLD_VARBYTES ||
        type == 16)
      return FLTERR_FIELD_TYPE;
    if (!empty) {
      // Without a slot the compiler only checks the text. A refused expression therefore leaves
      // the previous one in place.
      WORD r = FLcompileFilterExpr(nullptr, fs, app, n, text, 0, position);
      if (r) return r;
    }
  }
  FilterSlot*& s = fs->slots[n - 1];
  if (s) {
    // The old text is gone before the new one is copied, so text must not point to the string
    // returned by FLgetFldFilterExpr for this field.
    fastfree(s->text);
    fastfree(s->compiled);
    s->text = nullptr;
    s->compiled = nullptr;
    s->state = 0;
  } else {
    s = static_cast<FilterSlot*>(fastmalloc(sizeof(FilterSlot)));
    if (!s) return SRVERR_OUT_OF_MEMORY;
    std::memset(s, 0, sizeof *s);
  }
  s->state |= FLTSLOT_CHANGED;
  // An empty text clears the filter; the slot remains without text or compiled block.
  if (empty) return 0;
  s->text = csfltstruct::CopyText(text);
  if (!s->text) {
    csfltstruct::FreeSlot(s);
    s = nullptr;
    return SRVERR_OUT_OF_MEMORY;
  }
  return 0;
}

SRVAPI int FLswitchFilterStruct(TableLink* link, FilterStruct* fs) {
  // The switching mark turns a nested call for the same structure into a no-op.
  if (!link || !link->cursor || !fs || (fs->flags & (FLT_SWITCHING | FLT_UNUSABLE))) return 0;
  bool unsettled = link->owner && (csfltstruct::OwnerFlags(link->owner) & 0x8) && !(fs->flags & FLT_RESTRUCTURED);
  // A structure that does not fit the cursor is put out of use and the call still returns 0; the
  // link then goes on without switching.
  if (unsettled || link->cursorProps.fields != fs->fieldCount) {
    fs->flags |= FLT_UNUSABLE;
    return 0;
  }
  fs->flags |= FLT_SWITCHING;
  APInfo* app = csfltstruct::AppOf(link);
  WORD error = 0, failingField = 0;
  bool someText = false, rangeFailed = false;
  failingField = csfltstruct::CompileChanged(fs, app, nullptr, &error, &someText);
  if (!failingField) {
    bool controlled = link->owner && (csfltstruct::OwnerFlags2(link->owner) & 0x800);
    // For a link with a master neither index nor range is touched here; only its field filters are
    // installed.
    if (!link->master && !controlled) {
      error = csfltstruct::Reconcile(link, fs);
      if (error) rangeFailed = true;
    }
  }
  if (!error) {
    // Filters of an earlier switch must go before new ones are added, or both sets would apply.
    // The locate cursor is removed along with them.
    error = coresvc::flt::Calls().dropFilter(link->cursor, 0);
    if (!error && link->hasLocateCursor && link->callbacks && link->callbacks->removeLocateCursor)
      link->callbacks->removeLocateCursor(link);
  }
  if (!error) {
    if (someText) {
      // Each field gets its own engine filter, added and then activated. If one fails, those
      // before it stay installed until the next switch drops them.
      for (DWORD i = 0; i < fs->fieldCount && !error; i++) {
        FilterSlot* s = fs->slots[i];
        if (!s || !s->compiled) continue;
        hZqeFilter h = 0;
        error = coresvc::flt::Calls().addFilter(link->cursor, 10, 2, 0, s->compiled, nullptr, &h);
        if (!error) error = coresvc::flt::Calls().activateFilter(link->cursor, h);
        if (error) failingField = WORD(i + 1);
      }
      fs->flags &= ~DWORD(FLT_NO_TEXT);
    } else {
      // Tells FLapplyFilterStruct that the structure filters nothing and can be freed.
      fs->flags |= FLT_NO_TEXT;
    }
  }
  fs->flags &= ~DWORD(FLT_SWITCHING);
  if (!error) return 0;
  if (app) {
    // The cause is logged first and then the summary: the range, the field by name, or the general
    // error.
    LogErrorStack(app, error, 1);
    if (rangeFailed) {
      LogErrorStack(app, FLTERR_ORDER_RANGE, 1);
    } else if (!failingField) {
      LogErrorStack(app, FLTERR_INVALID, 1);
    } else {
      std::string t = Text(csfltstruct::kStrFieldNotValid);
      size_t at = t.find("%s");
      if (at != std::string::npos) t = t.substr(0, at) + csfltstruct::FieldNameOf(link, failingField) + t.substr(at + 2);
      LogErrorStackString(app, FLTERR_INVALID_FIELD, 1, t.c_str());
    }
  }
  if (rangeFailed) return FLTERR_ORDER_RANGE;
  return failingField ? FLTERR_INVALID_FIELD : FLTERR_INVALID;
}

SRVAPI WORD FLapplyFilterStruct(TableLink* link, FormMgr* owner, int defer, FilterStruct* fs, int* position) {
  // Returns 0 without taking the structure over, so success alone does not prove that the link
  // holds it.
  if (!fs || !link || (fs->flags & (FLT_APPLYING | FLT_UNUSABLE))) return 0;
  bool already = link->filter == fs;
  const ZqeIndexDesc* mine = fs->index ? fs->index : &link->indexDesc;
  bool sameIndex = MTDsameIndex(link, mine, &link->indexDesc) != 0;
  fs->flags |= FLT_APPLYING;
  APInfo* app = csfltstruct::AppOf(link);
  // When the link's own structure is applied again there is no predecessor to restore or free.
  FilterStruct* old = already ? nullptr : link->filter;
  ZqeIndexDesc savedIndex;
  if (!sameIndex) savedIndex = link->indexDesc;
  WORD error = 0;
  if (csfltstruct::CompileChanged(fs, app, position, &error, nullptr) == 0) {
    // Set before the switch, because the resynch callback gets only the link and not the
    // structure.
    link->filter = fs;
    // Deferred: index and range are written into the link but the engine is not touched;
    // FLswitchFilterStruct does that later.
    if (defer) {
      if (fs->index && fs->index != &link->indexDesc) {
        link->indexDesc = *fs->index;
        // The link has its own copy now, so the structure stops pointing at the caller's
        // descriptor.
        fs->index = &link->indexDesc;
      }
      if (fs->index && (fs->flags & FLT_RANGE_CHANGED)) {
        fastfree(link->rangeValues);
        link->rangeValues = nullptr;
        link->rangeValuesSize = 0;
        if (fs->range && fs->rangeLength > 0) {
          link->rangeValues = reinterpret_cast<BYTE*>(csfltstruct::CopyRange(fs->range, fs->rangeLength));
          if (link->rangeValues) link->rangeValuesSize = DWORD(fs->rangeLength);
          csfltstruct::SetLinkPartial(link, fs->partial);
        }
      }
    } else if (owner && link->callbacks && link->callbacks->resynchDataModel) {
      auto resynch = [&]() -> WORD {
        TableLink* clone = FMcreateClonedCursor(link, 0x508);
        if (!clone) return SRVERR_OUT_OF_MEMORY;
        // The resynch starts from a clone placed before the first record, which is freed again
        // whatever the outcome.
        FMmoveBOF(clone);
        WORD r = WORD(link->callbacks->resynchDataModel(owner, link, clone, 23));
        TLfreeTableLink(clone);
        // End of file only means that no record passes the filter, which is a valid result.
        return r == ZQE_EOF ? WORD(0) : r;
      };
      error = resynch();
      if (error && old) {
        link->filter = old;
        // The old filter is brought back as well as possible; its result is dropped so that the
        // first error is the one reported.
        resynch();
      }
    } else {
      error = WORD(FLswitchFilterStruct(link, fs));
      if (error && old) {
        link->filter = old;
        FLswitchFilterStruct(link, old);
      }
    }
  }
  if (error) {
    // After a failure a new structure still belongs to the caller, who must free it.
    if (!already) link->filter = old;
    fs->flags &= ~DWORD(FLT_APPLYING);
    if (!sameIndex) {
      link->indexDesc = savedIndex;
      // In deferred mode the engine never saw the new index, so there is nothing to switch back.
      if (!defer) FMswitchIndex(link, 1);
    }
    if (app) LogErrorStack(app, error, 1);
    return error;
  }
  // The predecessor is freed only once nothing can fail any more.
  if (old) FLfreeFilterStruct(old);
  if (link->filter) {
    link->filter->flags &= ~DWORD(FLT_APPLYING);
    if (link->filter->flags & FLT_NO_TEXT) {
      // After success fs may be freed here, so callers must go through link->filter and expect
      // null.
      FLfreeFilterStruct(link->filter);
      link->filter = nullptr;
    }
  }
  return 0;
}

SRVAPI WORD FLdropFilterStruct(TableLink* link) {
  if (!link || !link->filter) return 0;
  FilterStruct* fs = link->filter;
  // A borrowed link does not own its range and filter: the pointers are cleared but the memory is
  // left to its owner.
  bool borrowed = (link->openState & TLS_BORROWED) != 0;
  // A range derived from the filters loses its reason with them; an explicit one is the user's and
  // stays.
  if (csfltstruct::LinkRangeDerived(link) && !(fs->flags & FLT_EXPLICIT_RANGE)) {
    if (!borrowed) fastfree(link->rangeValues);
    link->rangeValues = nullptr;
    link->rangeValuesSize = 0;
    csfltstruct::SetLinkPartial(link, 0);
    link->linkState &= ~DWORD(FLT_LINK_DERIVED_RANGE | TLL_LOADED_RANGE);
  }
  if (!borrowed) FLfreeFilterStruct(fs);
  link->filter = nullptr;
  // Without an open cursor no engine filter exists to drop.
  if (!link->cursor) return 0;
  return coresvc::flt::Calls().dropFilter(link->cursor, 0);
}
