// The Graph's part menu: the parts of its chart that the user can pick for the property menu,
// by the kind of chart, and the modal list they are picked from.
#include <cstdio>
#include <string>
#include <vector>

#include "coresvc/resload.h"
#include "deskproto/messages.h"
#include "graphrecords.h"
#include "internal.h"

namespace layoutrt::graphrec {
namespace {

// Turns a chart type and its counts into labelled entries, shows them in a modal list and answers
// the index picked, or -1. List positions double as indices into the vector partChoices built, so
// a caller must look the answer up in that same vector. A MenuRun on runPartMenu's stack carries
// the choices in and the pick out through the dialog's user data.
constexpr int kMenuDialog = 28967, kMenuList = 1080, kHelpButton = 9, kHelpContext = 301;
constexpr unsigned kTextCommon = 28968, kTextBackground = 28969, kTextXAxis = 28970, kTextYAxis = 28971, kTextZAxis = 28972,
                   kTextTitle = 28973, kTextLegend = 28974, kTextLeftWall = 4022, kTextBackWall = 4023, kTextBaseFloor = 4024,
                   kTextSeriesWord = 4019, kTextSliceWord = 4020, kTextFirstOrdinal = 28400, kTextOrdinalEnding = 28409;
// The chart engine's part kinds.
constexpr int kPartCommon = 0, kPartTitle = 4, kPartXAxis = 2, kPartYAxis = 12, kPartXAxis3D = 24,
              kPartYAxis3D = 26, kPartZAxis = 46, kPartSeries = 22, kPartSlice = 40, kPartLegend = 5,
              kPartBackground = 11, kPartWall = 16;

std::string text(unsigned id) { return loadedText(int(id)); }
// "1st" to "9th", then the number and "th" (10th, 21th).
std::string numbered(int n, unsigned word) {
  std::string ordinal;
  if (n >= 1 && n <= 9) {
    // The nine ordinals have consecutive ids: n = 3 reads 28402 and n = 9 reads 28408, just below
    // the ending's id.
    ordinal = text(kTextFirstOrdinal + unsigned(n) - 1);
  } else {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", n);
    ordinal = digits + text(kTextOrdinalEnding);
  }
  return ordinal + " " + text(word);
}

// Borrows the choices, which must outlive the dialog; chosen stays -1 until OK is taken.
struct MenuRun {
  const std::vector<PartChoice>* choices;
  HWND desktop;
  int chosen;
};

void askHelp(const MenuRun* run) {
  if (run->desktop) PostMessageA(run->desktop, WM_DOHELP, 0, LPARAM(kHelpContext));
}

INT_PTR CALLBACK menuProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer.
  auto* run = reinterpret_cast<MenuRun*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      run = reinterpret_cast<MenuRun*>(lParam);
      HWND list = GetDlgItem(dialog, kMenuList);
      // The list takes the entries in order while it has room for them.
      for (const PartChoice& c : *run->choices) {
        const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.text.c_str()));
        // Stopping at the first failure keeps each list position equal to its vector index; a
        // sorting list box would break that too.
        if (at == LB_ERR || at == LB_ERRSPACE) break;
      }
      SendMessageA(list, LB_SETCURSEL, 0, 0);
      SetFocus(list);
      // FALSE keeps the focus just set; TRUE would let the dialog manager choose the control.
      return FALSE;
    }
    // The answer tells the list box what is left to do: -2 nothing, -1 its default handling of the
    // key.
    case WM_VKEYTOITEM: {
      HWND list = GetDlgItem(dialog, kMenuList);
      const int key = LOWORD(wParam);
      if (key == VK_F1) {
        askHelp(run);
        return -2;
      }
      if (key != VK_UP && key != VK_DOWN) return -1;
      const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
      const int current = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
      SendMessageA(list, LB_SETCURSEL, WPARAM(menuStep(current, count, key == VK_UP ? -1 : 1)), 0);
      return -2;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // With nothing selected this reads LB_ERR, which is -1, the same as no choice.
          if (run) run->chosen = int(SendDlgItemMessageA(dialog, kMenuList, LB_GETCURSEL, 0, 0));
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case kHelpButton:
          if (run) askHelp(run);
          return TRUE;
        case kMenuList:
          if (HIWORD(wParam) == LBN_DBLCLK) SendMessageA(dialog, WM_COMMAND, IDOK, 0);
          return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace

// Kind 1 lists slices, 2 walls and a legend, 3 walls and a Z axis; other types, unknown ones
// included, fall to 0.
int chartKind(int type) {
  switch (type) {
    case 20: case 21: case 22: case 23: return 1;
    case 14: case 24: case 26: return 2;
    case 11: case 12: case 13: case 17: return 3;
    default: return 0;
  }
}

std::vector<PartChoice> partChoices(int type, int series, int points) {
  const int kind = chartKind(type);
  std::vector<PartChoice> out;
  const auto add = [&](unsigned id, int part, int s = 0, int p = 0) { out.push_back({text(id), part, s, p}); };
  const auto each = [&](int count, unsigned word, int part, bool bySlice) {
    // Labels count from 1 but indices from 0: the third series gets series 2, point 0, the third
    // slice series 0, point 2.
    for (int n = 1; n <= count; ++n)
      out.push_back({numbered(n, word), part, bySlice ? 0 : n - 1, bySlice ? n - 1 : 0});
  };
  add(kTextCommon, kPartCommon);
  add(kTextTitle, kPartTitle);
  switch (kind) {
    case 0:
      add(kTextXAxis, kPartXAxis);
      add(kTextYAxis, kPartYAxis);
      each(series, kTextSeriesWord, kPartSeries, false);
      add(kTextLegend, kPartLegend);
      add(kTextBackground, kPartBackground);
      break;
    case 1: each(points, kTextSliceWord, kPartSlice, true); break;
    default:
      // The walls and floor share one part kind, so only the point number, 0 to 2, tells them
      // apart.
      add(kTextLeftWall, kPartWall, 0, 0);
      add(kTextBackWall, kPartWall, 0, 1);
      add(kTextBaseFloor, kPartWall, 0, 2);
      each(series, kTextSeriesWord, kPartSeries, false);
      add(kTextXAxis, kPartXAxis3D);
      add(kTextYAxis, kPartYAxis3D);
      if (kind == 2) add(kTextLegend, kPartLegend);
      else add(kTextZAxis, kPartZAxis);
      break;
  }
  return out;
}

// Wraps at both ends. No selection (-1) counts as entry 0, so with five entries down gives 1 and
// up gives 4.
int menuStep(int current, int count, int direction) {
  if (count <= 0) return 0;
  if (current < 0) current = 0;
  return direction < 0 ? (current == 0 ? count - 1 : current - 1) : (current + 1 >= count ? 0 : current + 1);
}

int runPartMenu(HWND owner, HWND desktop, const std::vector<PartChoice>& choices) {
  MenuRun run{&choices, desktop, -1};
  const INT_PTR answer = APdialogBoxParam(nullptr, MAKEINTRESOURCEA(kMenuDialog), owner, menuProc,
                                          reinterpret_cast<LPARAM>(&run));
  // Any answer but IDOK discards the pick.
  return answer == IDOK ? run.chosen : -1;
}

}  // namespace layoutrt::graphrec
