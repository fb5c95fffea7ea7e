// The names of the system colours and the colour dialog with its two pages: Custom (red,
// green and blue, hue, saturation and value, or cyan, magenta and yellow, on sliders and in
// fields) and System (the list of the system colours).
#include <cstdlib>
#include <cstring>
#include "coresvc/appinfo.h"
#include "coresvc/colour.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/strutil.h"
#include "ctlsvc.h"
#include "deskproto/messages.h"

namespace {

#define COLOUR_NAME(index, name) {index, name},
struct ColourName {
  int index;
  const char* name;
};
const ColourName kNames[] = {
#include "colournames.inc"
};
#undef COLOUR_NAME
const int kSystemOrder[] = {SYSTEM_LIST_ORDER};

constexpr DWORD kSystemBit = 0x80000000;
constexpr int kTabs = 121, kSample = 120, kList = 122;
constexpr int kRgb = 117, kHsv = 118, kCmy = 119;
const char kStateProperty[] = "RGB";

struct RgbDialogState {
  LONG model;
  DWORD colour;
  HBRUSH brush;
  bool done;
  INT_PTR result;
  bool settingFields;
};

struct ListRecord {
  LPSTR name;
  DWORD value;
};

bool IsSystemColour(DWORD c) { return (c & 0xB0000000) == 0x80000000; }
COLORREF Resolved(DWORD c) { return IsSystemColour(c) ? GetSysColor(static_cast<int>(c & 0xFFFFFF)) : c & 0xFFFFFF; }

RgbDialogState* StateOf(HWND window) { return static_cast<RgbDialogState*>(GetPropA(window, kStateProperty)); }

void UpdateSample(HWND page, RgbDialogState* s) {
  if (s->brush) DeleteObject(s->brush);
  s->brush = CreateSolidBrush(Resolved(s->colour));
  InvalidateRect(GetDlgItem(page, kSample), nullptr, TRUE);
}

void ReadFields(HWND page, int v[3]) {
  for (int k = 0; k < 3; ++k) v[k] = static_cast<int>(GetDlgItemInt(page, 105 + k, nullptr, FALSE));
}

void ShowModel(HWND page, RgbDialogState* s, LONG model) {
  static const UINT labels[3][3] = {{24100, 24103, 24106}, {24101, 24104, 24107}, {24102, 24105, 24108}};
  CheckRadioButton(page, kRgb, kCmy, model);
  int m = model - kRgb;
  for (int k = 0; k < 3; ++k) {
    char text[64] = {};
    APloadStringA(nullptr, labels[m][k], text, sizeof text);
    SetDlgItemTextA(page, 113 + k, text);
    int top = model == kHsv ? (k == 0 ? 360 : 100) : 255;
    SetScrollRange(GetDlgItem(page, 2109 + k), SB_CTL, 0, top, FALSE);
  }
  s->model = model;
  DWORD before = s->colour;
  int v[3];
  ColourToComponents(model, Resolved(s->colour), v);
  s->settingFields = true;
  for (int k = 0; k < 3; ++k) {
    SetDlgItemInt(page, 105 + k, static_cast<UINT>(v[k]), FALSE);
    SetScrollPos(GetDlgItem(page, 2109 + k), SB_CTL, v[k], TRUE);
  }
  s->settingFields = false;
  s->colour = ComponentsToColour(model, v);
  // Values that still show a system colour keep it one.
  if (IsSystemColour(before) && v[0] == GetRValue(Resolved(before)) && v[1] == GetGValue(Resolved(before)) &&
      v[2] == GetBValue(Resolved(before)))
    s->colour = before;
  UpdateSample(page, s);
}

INT_PTR CALLBACK CustomPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf(GetParent(page));
  switch (message) {
    case WM_INITDIALOG:
      for (int k = 0; k < 3; ++k) SendDlgItemMessageA(page, 105 + k, EM_LIMITTEXT, 3, 0);
      if (s) ShowModel(page, s, kRgb);
      return 1;
    case WM_COMMAND: {
      if (!s) return 0;
      int id = LOWORD(wParam);
      if ((id == kRgb || id == kHsv || id == kCmy) && HIWORD(wParam) == BN_CLICKED && id != s->model) {
        ShowModel(page, s, id);
        return 1;
      }
      if (id >= 105 && id <= 107 && HIWORD(wParam) == EN_CHANGE && !s->settingFields) {
        int v[3];
        ReadFields(page, v);
        s->colour = ComponentsToColour(s->model, v);
        UpdateSample(page, s);
        return 1;
      }
      return 0;
    }
    case WM_HSCROLL: {
      if (!s) return 0;
      int k = GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) - 2109;
      if (k < 0 || k > 2) return 0;
      int v[3];
      ReadFields(page, v);
      v[k] = ScrollComponent(s->model, k, LOWORD(wParam), v[k], static_cast<SHORT>(HIWORD(wParam)));
      SetScrollPos(reinterpret_cast<HWND>(lParam), SB_CTL, v[k], TRUE);
      s->settingFields = true;
      SetDlgItemInt(page, 105 + k, static_cast<UINT>(v[k]), FALSE);
      s->settingFields = false;
      s->colour = ComponentsToColour(s->model, v);
      UpdateSample(page, s);
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      // The sample's face, for a control manager that fills an owner-drawn static itself.
      if (s && s->brush && reinterpret_cast<HWND>(lParam) == GetDlgItem(page, kSample))
        return reinterpret_cast<INT_PTR>(s->brush);
      return 0;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!s || !item || item->CtlID != kSample) return 0;
      FillRect(item->hDC, &item->rcItem, s->brush ? s->brush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      return 1;
    }
  }
  return 0;
}

INT_PTR CALLBACK SystemPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf(page);
  switch (message) {
    case WM_INITDIALOG: {
      s = StateOf(GetParent(page));
      SetPropA(page, kStateProperty, s);
      HWND list = GetDlgItem(page, kList);
      for (int index : kSystemOrder) {
        auto* record = static_cast<ListRecord*>(fastmalloc(sizeof(ListRecord)));
        if (!record) break;
        record->name = P_Strdup(GetSysColorString(index));
        record->value = kSystemBit | static_cast<DWORD>(index);
        int at = static_cast<int>(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(record)));
        if (s && record->value == s->colour) SendMessageA(list, LB_SETCURSEL, at, 0);
      }
      return 1;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!item || item->CtlID != kList || item->itemID == static_cast<UINT>(-1)) return 0;
      auto* record = reinterpret_cast<ListRecord*>(item->itemData);
      bool selected = (item->itemState & ODS_SELECTED) != 0;
      FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
      if (!record) return 1;
      int index = static_cast<int>(record->value & 0xFFFFFF);
      RECT swatch = {item->rcItem.left + 2, item->rcItem.top + 2, item->rcItem.left + 12, item->rcItem.bottom - 2};
      FillRect(item->hDC, &swatch, GetSysColorBrush(index));
      COLORREF c = GetSysColor(index);
      if (c == GetSysColor(COLOR_WINDOW) || c == GetSysColor(COLOR_HIGHLIGHT))
        FrameRect(item->hDC, &swatch, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      SetBkMode(item->hDC, TRANSPARENT);
      SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      RECT text = item->rcItem;
      text.left += 14;
      DrawTextA(item->hDC, record->name ? record->name : "", -1, &text,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
      return 1;
    }
    case WM_DESTROY: {
      HWND list = GetDlgItem(page, kList);
      int selected = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
      if (s && selected >= 0) {
        auto* record = reinterpret_cast<ListRecord*>(SendMessageA(list, LB_GETITEMDATA, selected, 0));
        if (record) {
          s->colour = record->value;
          if (s->brush) DeleteObject(s->brush);
          s->brush = CreateSolidBrush(Resolved(s->colour));
          s->model = kRgb;
        }
      }
      int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) {
        auto* record = reinterpret_cast<ListRecord*>(SendMessageA(list, LB_GETITEMDATA, i, 0));
        if (!record) continue;
        fastfree(record->name);
        fastfree(record);
      }
      RemovePropA(page, kStateProperty);
      return 0;
    }
  }
  return 0;
}

void ShowPage(HWND dialog, int tab) {
  HWND old = reinterpret_cast<HWND>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
  if (old) DestroyWindow(old);
  HWND tabs = GetDlgItem(dialog, kTabs);
  HWND page = APcreateDialogParamA(nullptr, MAKEINTRESOURCEA(tab == 0 ? 24501 : 24502), dialog,
                                   tab == 0 ? CustomPageProc : SystemPageProc, 0);
  RECT area = {0, 0, 0, 0};
  if (tabs) {
    RECT r;
    GetWindowRect(tabs, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    area = r;
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  }
  if (page) {
    SetWindowPos(page, HWND_TOP, area.left, area.top, 0, 0, SWP_NOSIZE);
    ShowWindow(page, SW_SHOW);
  }
  SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(page));
}

void SwitchTab(HWND dialog) {
  HWND tabs = GetDlgItem(dialog, kTabs);
  int other = SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == 0 ? 1 : 0;
  SendMessageA(tabs, TCM_SETCURSEL, other, 0);
  SetFocus(tabs);
  ShowPage(dialog, other);
}

void EndColourDialog(HWND dialog, RgbDialogState* s, INT_PTR result) {
  // The page goes first: the System page hands its choice over as it is destroyed.
  HWND page = reinterpret_cast<HWND>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
  if (page) DestroyWindow(page);
  SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
  s->result = result;
  s->done = true;
}

INT_PTR CALLBACK ColourDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf(dialog);
  switch (message) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<RgbDialogState*>(lParam);
      SetPropA(dialog, kStateProperty, s);
      s->brush = CreateSolidBrush(Resolved(s->colour));
      HWND tabs = GetDlgItem(dialog, kTabs);
      const char* names[] = {"Custom", "System"};
      for (int i = 0; i < 2; ++i) {
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPSTR>(names[i]);
        SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
      }
      int tab = IsSystemColour(s->colour) ? 1 : 0;
      SendMessageA(tabs, TCM_SETCURSEL, tab, 0);
      ShowPage(dialog, tab);
      return 1;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header && header->idFrom == kTabs && header->code == TCN_SELCHANGE)
        ShowPage(dialog, static_cast<int>(SendMessageA(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
      return 0;
    }
    case WM_COMMAND:
      if (!s) return 0;
      switch (LOWORD(wParam)) {
        case IDOK: EndColourDialog(dialog, s, 1); return 1;
        case IDCANCEL: EndColourDialog(dialog, s, 0); return 1;
        case 9: SendMessageA(AppGetDesktop(), WM_DOHELP, 0, 261); return 1;
      }
      return 0;
    case WM_HELP: SendMessageA(AppGetDesktop(), WM_DOHELP, 0, 261); return 1;
    case WM_ACTIVATEAPP:
      if (wParam)
        if (HWND owner = GetWindow(dialog, GW_OWNER))
          SetWindowPos(owner, dialog, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return 0;
    case WM_DESTROY:
      if (s && s->brush) DeleteObject(s->brush);
      if (s) s->brush = nullptr;
      RemovePropA(dialog, kStateProperty);
      return 0;
  }
  return 0;
}

}  // namespace

SRVAPI LPCSTR GetSysColorString(int index) {
  for (const ColourName& n : kNames)
    if (n.index == index) return n.name;
  return "";
}

void ColourToComponents(LONG model, COLORREF c, int out[3]) {
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  if (model == kCmy) {
    out[0] = 255 - r, out[1] = 255 - g, out[2] = 255 - b;
  } else if (model == kHsv) {
    double R = r / 255.0, G = g / 255.0, B = b / 255.0;
    double max = R > G ? (R > B ? R : B) : (G > B ? G : B), min = R < G ? (R < B ? R : B) : (G < B ? G : B);
    out[2] = static_cast<int>(max * 100);
    out[1] = max == 0 ? 0 : static_cast<int>((max - min) / max * 100);
    if (out[1] == 0) {
      out[0] = 0;
    } else {
      double d = max - min, rr = (max - R) / d, gg = (max - G) / d, bb = (max - B) / d;
      double h = R == max ? bb - gg : G == max ? 2 + rr - bb : 4 + gg - rr;
      h *= 60;
      if (h < 0) h += 360;
      out[0] = static_cast<int>(h);
    }
  } else {
    out[0] = r, out[1] = g, out[2] = b;
  }
}

COLORREF ComponentsToColour(LONG model, const int v[3]) {
  if (model == kCmy) return RGB((255 - v[0]) & 0xFF, (255 - v[1]) & 0xFF, (255 - v[2]) & 0xFF);
  if (model == kHsv) {
    double h = v[0] >= 360 ? 0 : v[0];
    int i = static_cast<int>(h / 60);
    double f = h / 60 - i, V = v[2] / 100.0, S = v[1] / 100.0;
    double p = V * (1 - S), q = V * (1 - S * f), t = V * (1 - S * (1 - f));
    double rgb[6][3] = {{V, t, p}, {q, V, p}, {p, V, t}, {p, q, V}, {t, p, V}, {V, p, q}};
    const double* c = rgb[i % 6];
    return RGB(static_cast<int>(c[0] * 255) & 0xFF, static_cast<int>(c[1] * 255) & 0xFF,
               static_cast<int>(c[2] * 255) & 0xFF);
  }
  return RGB(v[0] & 0xFF, v[1] & 0xFF, v[2] & 0xFF);
}

int ScrollComponent(LONG model, int k, int code, int value, int thumb) {
  int limit = model == kHsv ? (k == 0 ? 359 : 100) : 255;
  switch (code) {
    case SB_LINELEFT: return value - 1 < 0 ? 0 : value - 1;
    case SB_LINERIGHT: return value + 1 > limit ? limit : value + 1;
    case SB_PAGELEFT: return value - 16 < 0 ? 0 : value - 16;
    case SB_PAGERIGHT: return value + 16 > limit ? limit : value + 16;
    case SB_LEFT: return 0;
    case SB_RIGHT: return limit;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return thumb;
  }
  return value;
}

SRVAPI BOOL DLGrgbDialog(HWND owner, DWORD* colour) {
  if (!colour) return 0;
  InitCommonControls();
  coresvc::RegisterTemplateClasses();
  RgbDialogState state = {kRgb, *colour, nullptr, false, 0, false};
  HWND dialog = APcreateDialogParamA(nullptr, MAKEINTRESOURCEA(24500), owner, ColourDialogProc,
                                     reinterpret_cast<LPARAM>(&state));
  if (!dialog) return 0;
  bool ownerEnabled = owner && IsWindowEnabled(owner);
  if (ownerEnabled) EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  // The dialog's own loop: Ctrl+Tab and Ctrl+Shift+Tab turn the page while it runs, and only
  // in this dialog.
  MSG msg;
  while (!state.done && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000) &&
        (msg.hwnd == dialog || IsChild(dialog, msg.hwnd))) {
      SwitchTab(dialog);
      continue;
    }
    if (IsDialogMessageA(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (!state.done) EndColourDialog(dialog, &state, 0);
  if (ownerEnabled) EnableWindow(owner, TRUE);
  DestroyWindow(dialog);
  if (state.brush) DeleteObject(state.brush);
  if (state.result == 1) *colour = state.colour;
  return state.result == 1;
}
