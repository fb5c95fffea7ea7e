// Toolbar definitions: the RCDATA resources of the resource library that describe a toolbar's
// items, turned into definition lists, and the desk bar's ten definition slots.
#include <cstring>
#include "deskbarint.h"
#include "coresvc/appinfo.h"
#include "coresvc/bmpcache.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "vrplat/lebytes.h"

using namespace coresvc::desk;

namespace {

constexpr int kBlocks = 13;
constexpr int kRecordSize = 22;

void FillRecord(ToolbarItemDef& d, const BYTE* p, HWND target, HINSTANCE module) {
  std::memset(&d, 0, sizeof d);
  d.page = static_cast<int16_t>(vrplat::le::Get16(p));
  d.width = static_cast<int16_t>(vrplat::le::Get16(p + 2));
  d.group = p[4];
  d.index = p[5];
  d.commandId = vrplat::le::Get16(p + 6);
  DWORD styleWord = vrplat::le::Get32(p + 8);
  d.state = vrplat::le::Get16(p + 12);
  WORD value = vrplat::le::Get16(p + 14);
  WORD type = vrplat::le::Get16(p + 16);
  d.tooltipText = vrplat::le::Get16(p + 18);
  d.statusText = vrplat::le::Get16(p + 20);
  d.windowStyle = styleWord;
  d.target = target;
  d.module = module;
  switch (type) {
    case 0:
      d.style = styleWord | 0x10000;
      d.image = reinterpret_cast<ULONG_PTR>(GetBitmap(value));
      break;
    case 1:
      d.style = styleWord | 0x10000 | kStyleText;
      d.image = reinterpret_cast<ULONG_PTR>(CopyRCString(module, value));
      break;
    case 2:
      d.style = styleWord | 0x10000 | kStyleImageTable;
      d.image = value;
      break;
    default:
      // Kinds 2 to 6 are the child-window items; any other type is of kind 0 and makes no item.
      d.style = type <= 7 ? static_cast<DWORD>(type - 1) << 16 : 0;
      break;
  }
}

// The record sorts after the new one: a greater group, or the same group and a greater page.
bool SortsAfter(const ToolbarItemDef& existing, const ToolbarItemDef& added) {
  return existing.group > added.group || (existing.group == added.group && existing.page > added.page);
}

}  // namespace

namespace coresvc::desk {

int ParseToolbarDefinition(const BYTE* data, DWORD size, HWND target, HINSTANCE module, ToolbarItemDef*** list) {
  if (list) *list = nullptr;
  if (!data) return 0;
  DWORD at = 0;
  int total = 0;
  for (int b = 0; b < kBlocks; ++b) {
    if (at + 2 > size) return 0;
    int n = vrplat::le::Get16(data + at);
    at += 2 + n * kRecordSize;
    total += n;
    if (at > size) return 0;
  }
  auto** pointers = static_cast<ToolbarItemDef**>(fastmalloc(sizeof(ToolbarItemDef*) * (total + 1)));
  auto* records = total ? static_cast<ToolbarItemDef*>(fastmalloc(sizeof(ToolbarItemDef) * total)) : nullptr;
  if (!pointers || (total && !records)) {
    fastfree(pointers);
    fastfree(records);
    return 0;
  }
  std::memset(pointers, 0, sizeof(ToolbarItemDef*) * (total + 1));
  at = 0;
  int k = 0;
  for (int b = 0; b < kBlocks; ++b) {
    int n = vrplat::le::Get16(data + at);
    at += 2;
    for (int i = 0; i < n; ++i, at += kRecordSize) {
      FillRecord(records[k], data + at, target, module);
      pointers[k] = &records[k];
      ++k;
    }
  }
  if (list)
    *list = pointers;
  else
    FreeToolbarDefinition(pointers);
  return total;
}

}  // namespace coresvc::desk

SRVAPI int LoadToolBar(HINSTANCE module, DWORD definitionId, HWND target, ToolbarItemDef*** list) {
  if (list) *list = nullptr;
  HRSRC found = APfindResource(module, MAKEINTRESOURCEA(LOWORD(definitionId)), (LPCSTR)RT_RCDATA);
  if (!found) return 0;
  // Resource sizes are 16-bit counts.
  DWORD size = APsizeofResource(module, found) & 0xFFFF;
  HGLOBAL loaded = APloadResource(module, found);
  const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  return ParseToolbarDefinition(data, size, target, module, list);
}

SRVAPI ToolbarItemDef** GetToolbarDefinition(DeskBar* bar, DWORD definitionId, ToolbarLoadProc callback) {
  if (!bar || !definitionId) return nullptr;
  for (DefinitionSlot& slot : bar->definitions) {
    if (slot.id != 0 && slot.id != definitionId) continue;
    if (slot.id == definitionId && slot.list) return slot.list;
    slot.id = definitionId;
    LoadToolBar(nullptr, definitionId, nullptr, &slot.list);
    if (slot.list && callback) callback(AppGetInfo(), definitionId);
    return slot.list;
  }
  return nullptr;
}

SRVAPI BOOL SetToolbarDefinition(DeskBar* bar, DWORD definitionId, ToolbarItemDef** list) {
  if (!bar || !definitionId) return 0;
  for (DefinitionSlot& slot : bar->definitions) {
    if (slot.id != 0 && slot.id != definitionId) continue;
    slot.id = definitionId;
    if (!list) FreeToolbarDefinition(slot.list);
    slot.list = list;
    return 1;
  }
  return 0;
}

SRVAPI BOOL FreeToolbarDefinition(ToolbarItemDef** list) {
  if (!list) return 0;
  for (ToolbarItemDef** p = list; *p; ++p)
    if ((*p)->style & kStyleOwnTexts) {
      fastfree(reinterpret_cast<void*>((*p)->tooltipText));
      fastfree(reinterpret_cast<void*>((*p)->statusText));
    }
  fastfree(list[0]);
  fastfree(list);
  return 1;
}

SRVAPI BOOL AddToolbarControlInList(DeskBar* bar, DWORD definitionId, const ToolbarItemDef* record) {
  if (!record) return 0;
  ToolbarItemDef** old = GetToolbarDefinition(bar, definitionId, nullptr);
  if (!old) return 0;
  ToolbarItemDef added = *record;
  if (added.style & kStyleOwnTexts) {
    auto copy = [](ULONG_PTR text) -> ULONG_PTR {
      auto s = reinterpret_cast<LPCSTR>(text);
      return s && *s ? reinterpret_cast<ULONG_PTR>(P_Strdup(s)) : 0;
    };
    added.tooltipText = copy(added.tooltipText);
    added.statusText = copy(added.statusText);
  }
  int n = 0;
  while (old[n]) ++n;
  auto** pointers = static_cast<ToolbarItemDef**>(fastmalloc(sizeof(ToolbarItemDef*) * (n + 2)));
  auto* records = pointers ? static_cast<ToolbarItemDef*>(fastmalloc(sizeof(ToolbarItemDef) * (n + 1))) : nullptr;
  if (!records) {
    fastfree(pointers);
    if (added.style & kStyleOwnTexts) {
      fastfree(reinterpret_cast<void*>(added.tooltipText));
      fastfree(reinterpret_cast<void*>(added.statusText));
    }
    return 0;
  }
  int k = 0;
  bool placed = false;
  for (int i = 0; i < n; ++i) {
    if (!placed && SortsAfter(*old[i], added)) {
      records[k] = added;
      pointers[k] = &records[k];
      ++k;
      placed = true;
    }
    records[k] = *old[i];
    pointers[k] = &records[k];
    ++k;
  }
  if (!placed) {
    records[k] = added;
    pointers[k] = &records[k];
    ++k;
  }
  pointers[k] = nullptr;
  // The texts moved with the records: only the old blocks go.
  fastfree(old[0]);
  fastfree(old);
  return SetToolbarDefinition(bar, definitionId, pointers);
}
