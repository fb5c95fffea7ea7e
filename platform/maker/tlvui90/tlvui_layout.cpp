// The toolbar layout: which toolbars a frame has, where they are, and their items with
// each item's own data, kept in one file from run to run.
#include <algorithm>
#include <new>

#include "tlvui_internal.h"

using namespace tlvui;

namespace {

WTolvoToolBar* BarWithId(CFrameWnd* frame, UINT id) {
  for (WTolvoToolBar* bar : Set().bars)
    if (bar->GetFrame() == frame && bar->GetId() == id && !bar->IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) return bar;
  return nullptr;
}

// The toolbars that a layout file holds; none when it is missing or damaged.
std::vector<WTolvoToolBar*> ReadLayout(const CString& path) {
  std::vector<WTolvoToolBar*> bars;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return bars;
  try {
    CArchive ar(&file, CArchive::load);
    DWORD signature = 0, version = 0, count = 0;
    ar >> signature >> version >> count;
    if (signature != kBarsSignature || version < 1 || version > static_cast<DWORD>(kBarsVersion) || count > 1024)
      AfxThrowArchiveException(CArchiveException::badSchema);
    for (DWORD i = 0; i < count; ++i) {
      auto* bar = new WTolvoToolBar;
      bars.push_back(bar);
      bar->ArchiveBar(ar, static_cast<int>(version));
    }
  } catch (CException* e) {
    // A damaged layout is left alone (it is overwritten at the next save) and the
    // defaults take its place.
    e->Delete();
    for (WTolvoToolBar* bar : bars) delete bar;
    bars.clear();
  }
  file.Abort();
  return bars;
}

// A default bar floats where its definition says, unless another floating bar of the frame
// (shown or not) is there already: it then moves right of that one, or, where the screen ends,
// to the start of the row below, so that no bar covers another the first time they show.
void KeepClearOfFloatingBars(CFrameWnd* frame, WTolvoToolBar* bar) {
  HWND own = bar->GetFloatingFrame();
  RECT r;
  if (!own || !::GetWindowRect(own, &r)) return;
  const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int right = left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const LONG width = r.right - r.left, height = r.bottom - r.top;
  const LONG start = r.left, startTop = r.top;
  for (size_t moves = 0; moves <= 4 * Set().bars.size(); ++moves) {
    const WTolvoToolBar* under = nullptr;
    RECT o{}, both;
    for (const WTolvoToolBar* other : Set().bars) {
      if (other == bar || other->GetFrame() != frame || !other->GetFloatingFrame()) continue;
      if (::GetWindowRect(other->GetFloatingFrame(), &o) && ::IntersectRect(&both, &r, &o)) {
        under = other;
        break;
      }
    }
    if (!under) break;
    if (o.right + width <= right) {
      ::OffsetRect(&r, o.right - r.left, 0);
    } else {
      ::SetRect(&r, left, o.bottom, left + width, o.bottom + height);
    }
  }
  if (r.left != start || r.top != startTop) bar->Float(r.left, r.top, FALSE);
}

WTolvoToolBar* MakeDefault(CFrameWnd* frame, const DefaultBar& def) {
  auto* bar = new (std::nothrow) WTolvoToolBar;
  if (!bar) return nullptr;
  bar->SetRow(def.order);
  if (!bar->CreateBar(frame, def.name.c_str(), def.id, def.flags, TBD_TOP)) {
    delete bar;
    return nullptr;
  }
  if (def.flags & TBF_PERMODE) {
    bar->ApplyMode();
  } else {
    for (UINT id : def.list) bar->InsertItem(id);
  }
  if (def.hasPosition) {
    bar->Float(def.position.x, def.position.y, FALSE);
    KeepClearOfFloatingBars(frame, bar);
  }
  if (!(def.flags & TBF_VISIBLE)) bar->ShowBar(FALSE);
  return bar;
}

}  // namespace

BOOL LoadTolvoToolBars(CFrameWnd* frame, LPCSTR storage, int createDefaults, void*) {
  if (!frame || !frame->m_hWnd) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::vector<WTolvoToolBar*> loaded = ReadLayout(StoragePath(storage, false));
  for (WTolvoToolBar* bar : loaded) {
    if (BarWithId(frame, bar->GetId())) {
      delete bar;  // the frame has it already
      continue;
    }
    CString name = bar->GetName();
    if (!bar->CreateBar(frame, name, bar->GetId(), bar->GetFlags(), bar->GetDockSide())) delete bar;
  }
  if (createDefaults) {
    for (const DefaultBar& def : Set().defaults)
      if (!BarWithId(frame, def.id)) MakeDefault(frame, def);
  }
  frame->RecalcLayout();
  return TRUE;
}

BOOL SaveTolvoToolBars(CFrameWnd* frame, LPCSTR storage) {
  if (!frame) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<WTolvoToolBar*> bars;
  for (WTolvoToolBar* bar : Set().bars)
    if (bar->GetFrame() == frame && !bar->IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) bars.push_back(bar);
  // Written whole into memory first, so that a failing item leaves the old file as it was.
  CMemFile memory;
  try {
    CArchive ar(&memory, CArchive::store);
    ar << kBarsSignature << static_cast<DWORD>(kBarsVersion) << static_cast<DWORD>(bars.size());
    for (WTolvoToolBar* bar : bars) bar->ArchiveBar(ar, kBarsVersion);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  CFile file;
  if (!file.Open(StoragePath(storage, false), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
    return FALSE;
  try {
    file.Write(memory.Data().data(), static_cast<UINT>(memory.Data().size()));
    file.Close();
  } catch (CException* e) {
    e->Delete();
    file.Abort();
    return FALSE;
  }
  return TRUE;
}
