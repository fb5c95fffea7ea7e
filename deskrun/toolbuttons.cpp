// The desktop's own toolbar button classes beside the run-time buttons: the string buttons, whose
// texts are chosen by command (and for Run by the application mode), the plain open buttons, and
// the text-justification button, a drop-down of the four alignments whose face shows the current
// one.
#include <new>

#include "coresvc/resload.h"
#include "maker/mfcsvc.h"
#include "toolbars.h"

namespace deskrun {

namespace {

// Resource 2145 is not in the resource library: its text is empty.
constexpr UINT kNoText = 2145;

// One row of string resource ids keyed by command. The table holds no text itself: LoadText
// fetches it when the toolbar asks.
struct StringTexts {
  UINT command;
  UINT button, help, tooltip;  // tooltip 0: none
};
// The texts of each command; 15164 stands for Run outside mode 12000.
constexpr StringTexts kStringTexts[] = {
    {4021, 2113, 2071, 2071},  {4022, 2112, 2070, 2070},  {4023, 2111, 2069, 2069},  {4024, 2110, 2068, 2068},
    {4034, 2092, 2109, 2092},  {7201, 2131, 2108, 2091},  {7202, 2130, 2107, 2090},  {7204, 2129, 2106, 2089},
    {7206, 2128, 2105, 2088},  {7208, 2127, 2104, 2087},  {7209, 2126, 2103, 2086},  {7210, 2125, 2102, 2085},
    {7217, 2124, 2101, 2084},  {7218, 2123, 2100, 2083},  {7220, 2122, 2099, 2082},  {7221, 2121, 2098, 2081},
    {7223, 2120, 2097, 2080},  {7224, 2119, 2096, 2079},  {7300, 2065, 2067, 2065},  {7317, 2064, 2066, 2064},
    {7402, 2072, 2093, 2072},  {7465, 2078, 2095, 2078},  {7511, 2118, 2094, 2077},  {7513, 2117, 2076, 2076},
    {12254, 2114, kNoText, 2073}, {15164, 2115, 2074, 2074},
};
// Kept out of the table because it shares command 15164 with the last row there. StringButtonTexts
// tests it first, so in SQL mode Run gets button text 2116, and in another mode the table row
// gives 2115.
constexpr StringTexts kRunSql = {15164, 2116, 2075, 2075};
constexpr StringTexts kOther = {0, kNoText, kNoText, 0};

// Id 0 skips the lookup and a load that yields nothing also gives an empty string, so callers need
// no error path.
CString LoadText(UINT id) {
  if (!id) return CString();
  char text[256] = {0};
  if (APloadStringA(nullptr, id, text, sizeof text) <= 0) return CString();
  return CString(text);
}

// The texts are looked up at each request with the mode of that moment, so Run's text follows a
// mode change without the button being rebuilt.
class StringButton : public WTolvoToolBarButton {
 public:
  void GetButtonText(CString& text) override { text = LoadText(StringButtonTexts(m_nCommandId, mode()).button); }
  void GetHelpText(CString& text) override { text = LoadText(StringButtonTexts(m_nCommandId, mode()).help); }
  void GetToolTipText(CString& text, int) override {
    text = LoadText(StringButtonTexts(m_nCommandId, mode()).tooltip);
  }

 private:
  static UINT mode() { return CurrentApplicationMode(); }
};

// A plain button: its context menu is the library's.
class OpenButton : public WTolvoToolBarButton {
 public:
  void OnTBContextMenu(POINT screen) override { WTolvoToolBarButton::OnTBContextMenu(screen); }
};

struct JustifyEntry {
  UINT text, command;
  int column;
};
// The order matters: a row's index is the selection number that JustificationState returns for
// button 110 + index, so a moved row would show the wrong face.
constexpr JustifyEntry kJustify[4] = {{2063, 30747, 0}, {2062, 30748, 1}, {2061, 30749, 2}, {2060, 30750, 3}};

class JustifyButton : public WTBImagedMenuButton {
 public:
  JustifyButton() { m_nFaceMode = 3; }
  BOOL CreateTolvoToolBarItem(WTolvoToolBar* bar, const TBItemCreateData* data) override {
    for (const JustifyEntry& e : kJustify) {
      const CString text = LoadText(e.text);
      AddItem(TIMBData{text, e.command, TBI_IMAGECELL(5, e.column)});
    }
    return WTBImagedMenuButton::CreateTolvoToolBarItem(bar, data);
  }
  // The caller's argument is ignored; both the face and the enabled state come from the current
  // justification state.
  void EnableItem(BOOL) override {
    const JustifyState state = JustificationState(JustifyContext(), &GetToolBarButtonFlag);
    SetSelectedItem(state.selected);
    WTBImagedMenuButton::EnableItem(state.enabled);
  }
};

}  // namespace

StringButtonText StringButtonTexts(UINT command, UINT mode) {
  if (command == kRunSql.command && mode == kAppModeSQL) return {kRunSql.button, kRunSql.help, kRunSql.tooltip};
  for (const StringTexts& t : kStringTexts)
    if (t.command == command) return {t.button, t.help, t.tooltip};
  return {kOther.button, kOther.help, kOther.tooltip};
}

// Answers the default state when the text target answers 1, when table data mode has 7410
// group-checked, or when none of the four buttons is checked. Otherwise the first checked button
// wins: with 112 checked, selected is 2, and enabled holds unless 112 is also flagged disabled.
JustifyState JustificationState(const CommandContext& c, DWORD (*buttonFlag)(UINT)) {
  JustifyState s;
  if (TextTargetAnswer(c) == 1) return s;
  if (c.mode == kAppModeTableData && c.menuFlag && (c.menuFlag(7410) & MFLAG_GROUPCHECKED)) return s;
  for (int i = 0; i < 4; ++i) {
    // Without a flag function the flags count as 0, so the loop finds nothing checked.
    const DWORD flags = buttonFlag ? buttonFlag(110 + i) : 0;
    if (flags & MFLAG_CHECKED) {
      s.selected = i;
      s.enabled = (flags & MFLAG_DISABLED) == 0;
      return s;
    }
  }
  return s;
}

namespace {
// Null until a source is set; JustifyContext then hands out an empty context instead of calling
// through it.
CommandContext (*gJustifyContext)() = nullptr;
}
void SetJustifyContextSource(CommandContext (*source)()) { gJustifyContext = source; }
CommandContext JustifyContext() { return gJustifyContext ? gJustifyContext() : CommandContext{}; }

// With nothrow a failed allocation gives null rather than an exception, so the caller has to test
// the result.
WTolvoToolBarItem* MakeStringButton() { return new (std::nothrow) StringButton; }
WTolvoToolBarItem* MakeOpenButton() { return new (std::nothrow) OpenButton; }
WTolvoToolBarItem* MakeJustifyButton() { return new (std::nothrow) JustifyButton; }

}  // namespace deskrun
