// The toolbars' combo boxes: the font sizes and names of the current text (views of the two
// hidden font lists that the font page keeps in mfcsvc), the database combo that chooses the
// desktop's current alias or a directory, and the table combo that lists the tables there and
// hands the chosen one to the active document window.
#include <cstring>
#include <new>
#include <string>

#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/dlgutil.h"
#include "coresvc/fsselect.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "deskproto/messages.h"
#include "maker/mfcsvc.h"
#include "app.h"
#include "layoutrt/textfmt.h"
#include "toolbars.h"
#include "zqe/zqe.h"

namespace deskrun {

namespace {

// Asked anew at each use, so the combos see the frame, active window and session of the moment.
// Without a source they get an empty ComboHost, which is why they test its fields before using
// them.
ComboHost (*gHost)() = nullptr;
ComboHost host() { return gHost ? gHost() : ComboHost{}; }

// The last chosen table: set by a table combo, cleared whenever the alias changes.
std::string gLastTable;

constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
constexpr UINT kLocalDirectoryText = 24479;
constexpr int kEditorWindowKind = 37;

// The text itself identifies the entry: DatabaseCombo adds it to the list and later compares the
// choice with it, so both must come from here. The literal stands in when the resource yields
// nothing, which keeps the entry from being empty.
std::string localDirectoryText() {
  char text[128] = {0};
  return APloadStringA(nullptr, kLocalDirectoryText, text, sizeof text) > 0 ? text : "<Local Directory>";
}

// An empty result means that nothing is selected, and the Ok methods then return without acting.
std::string selectedText(CComboBox& combo) {
  const int at = combo.GetCurSel();
  if (at < 0) return std::string();
  CString text;
  combo.GetLBText(at, text);
  return text.GetString();
}

// CB_ERR is -1, and setting -1 as the selection clears it, so an empty or unlisted text leaves the
// combo showing no choice.
void selectExact(CComboBox& combo, const std::string& text) {
  const int at = text.empty() ? CB_ERR : combo.FindStringExact(-1, text.c_str());
  combo.SetCurSel(at);
}

// ---- font sizes and names ------------------------------------------------------------------

// The two lists' entries as the combo shows them: list 0 every text, list 1 the entries that
// name a font.
template <int List>
class FontListCombo : public WTolvoToolBarCombo {
 public:
  // The window has to exist before the base class sets up the item and before fill adds entries. A
  // failure in either step returns before fill.
  BOOL CreateTolvoToolBarItem(WTolvoToolBar* bar, const TBItemCreateData* data) override {
    m_nWidth = List == OFC_SIZES ? 60 : 280;
    m_pszLabel = List == OFC_SIZES ? "Font Size:" : "Font:";
    // The face box draws each face with the image of its font type.
    const DWORD style = kListStyle | (List == OFC_FONTS ? CBS_HASSTRINGS | CBS_OWNERDRAWFIXED : 0);
    if (!bar || !Create(style, RECT{0, 0, m_nWidth, GetDefaultHeight()}, bar, 0)) return FALSE;
    if (!WTolvoToolBarCombo::CreateTolvoToolBarItem(bar, data)) return FALSE;
    fill();
    if (List == OFC_FONTS) FontPageNotice(bar->m_hWnd, 0, 0, 0);
    return TRUE;
  }
  // The font page marks its lists as changed; until it does, a change of the lists' length or
  // choice counts as one.
  void UpdateItem() override {
    // Skips the refill while count and choice are those last seen; otherwise each update would
    // empty the list and build it again.
    if (!m_hWnd || signature() == seen_) return;
    fill();
  }
  void Ok() override {
    OldFontComboBox_SetCurSel(List, GetCurSel());
    // The parameters imitate a combo box notification: the high word 1 is CBN_SELCHANGE and the
    // low word is the control id, 0x65 for the sizes and 0x64 for the fonts.
    if (List == OFC_SIZES)
      FontPageNotice(nullptr, WM_COMMAND, 0x00010065, 0);
    else
      FontPageNotice(m_hWnd, WM_COMMAND, 0x00010064, 1);
    // Records the state after the combo's own change, so the next UpdateItem does not take it for
    // a change from outside and refill.
    seen_ = signature();
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A disabled combo shows no choice.
    if (message == WM_ENABLE && !wParam) SetCurSel(-1);
    if (List == OFC_FONTS && message == WM_MEASUREITEM && lParam) {
      DLGmeasureList(m_hWnd, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      return TRUE;
    }
    // The list's entries, and the field through the toolbar: the font page draws them as its own.
    if (List == OFC_FONTS && message == WM_DRAWITEM && lParam) {
      FontPageNotice(m_hWnd, WM_DRAWITEM, wParam, lParam);
      return TRUE;
    }
    return WTolvoToolBarCombo::WindowProc(message, wParam, lParam);
  }

 private:
  // Packs the count into the upper 32 bits and the choice plus one into the lower. The plus one
  // turns "no choice" (-1) into 0, which keeps the upper half undisturbed: 12 entries with entry 3
  // chosen give 12 << 32 combined with 4.
  long long signature() const {
    return (static_cast<long long>(OldFontComboBox_GetCount(List)) << 32) ^ (OldFontComboBox_GetCurSel(List) + 1);
  }
  void fill() {
    ResetContent();
    const int count = OldFontComboBox_GetCount(List);
    for (int i = 0; i < count; ++i) {
      const DWORD_PTR data = OldFontComboBox_GetItemData(List, i);
      // A font entry's data is its font record, whose first field is the face name.
      if (List == OFC_FONTS && (!data || !*reinterpret_cast<const char* const*>(data))) continue;
      char text[256] = {0};
      // The buffer takes 255 characters and the terminator, so a longer entry is left out of the
      // combo rather than read past the end of the array.
      if (OldFontComboBox_GetLBTextLen(List, i) >= static_cast<int>(sizeof text)) continue;
      OldFontComboBox_GetLBText(List, i, text);
      // The font combo shows the face name from the record, not the list's own text.
      // CBS_HASSTRINGS makes the owner-drawn control store the string itself, which leaves the
      // item data free for the record pointer.
      const int at = AddString(List == OFC_FONTS ? *reinterpret_cast<const char* const*>(data) : text);
      if (List == OFC_FONTS && at >= 0) SetItemData(at, data);
    }
    const int current = OldFontComboBox_GetCurSel(List);
    CString chosen;
    // A disabled combo keeps an empty field, in step with what WindowProc does on WM_ENABLE.
    if (current >= 0 && IsWindowEnabled()) {
      char text[256] = {0};
      if (OldFontComboBox_GetLBTextLen(List, current) < static_cast<int>(sizeof text)) {
        OldFontComboBox_GetLBText(List, current, text);
        const DWORD_PTR data = OldFontComboBox_GetItemData(List, current);
        const char* shown = List == OFC_FONTS && data ? *reinterpret_cast<const char* const*>(data) : text;
        // The choice is found by its text, not its index, because skipped entries shift the
        // positions: if list entry 0 was left out, list entry 3 is combo entry 2.
        SetCurSel(shown ? FindStringExact(-1, shown) : -1);
      }
    } else {
      SetCurSel(-1);
    }
    seen_ = signature();
  }
  // A signature built from a count of zero or more is not negative, so the first UpdateItem fills
  // a combo that has not been filled yet.
  long long seen_ = -1;
};

// ---- databases ---------------------------------------------------------------------------

class DatabaseCombo : public WTolvoToolBarCombo {
 public:
  // Building the combo has an effect outside it: the shared current alias is set back to the
  // project alias.
  DatabaseCombo() { setCurrent(VNMprojectString()); }
  BOOL CreateTolvoToolBarItem(WTolvoToolBar* bar, const TBItemCreateData* data) override {
    m_nWidth = 100;
    m_pszLabel = "Database:";
    if (!bar || !Create(kListStyle | CBS_SORT, RECT{0, 0, m_nWidth, GetDefaultHeight()}, bar, 0)) return FALSE;
    if (!WTolvoToolBarCombo::CreateTolvoToolBarItem(bar, data)) return FALSE;
    fill();
    const int at = FindStringExact(-1, g_CurrentAlias.currentAlias);
    // If the current alias is not listed, the first entry is shown instead; the shared alias
    // itself is not changed to match.
    SetCurSel(at >= 0 ? at : 0);
    ++g_CurrentAlias.aliasGeneration;
    ++g_CurrentAlias.secondCounter;
    // Raising the table count makes a table combo reload at its next update. seen_ then takes this
    // combo's own alias count, so its UpdateItem does not react to the change made here.
    ++g_CurrentAlias.tableGeneration;
    seen_ = g_CurrentAlias.aliasGeneration;
    tellDocument();
    return TRUE;
  }
  BOOL OnCBNSelChange() override { return TRUE; }  // moving through the list does not act
  // Acts on the confirmed choice in two ways: the local directory entry opens a browser and keeps
  // the directory as an entry of its own, while another entry becomes the alias directly. Both
  // ways then raise the counts, drop the last table and inform the active document.
  void Ok() override {
    const ComboHost h = host();
    const std::string chosen = selectedText(*this);
    if (chosen.empty() || !h.frame) return;
    if (chosen == localDirectoryText()) {
      // Remembers the alias in use before a directory was taken, for UpdateItem to go back to.
      // Browsing again from the chosen directory must not overwrite it with that directory.
      if (directory_ != g_CurrentAlias.currentAlias) previous_ = g_CurrentAlias.currentAlias;
      char path[MAX_PATH] = {0};
      std::strncpy(path, g_CurrentAlias.currentAlias, sizeof path - 1);
      // If the dialog is cancelled the alias stays as it was, and the code below merely selects
      // its entry again in place of the local directory entry.
      if (CommonBrowserDialog(nullptr, path, sizeof path)) {
        VNMstripSlash(path);
        char full[MAX_PATH] = {0};
        // The resolved path replaces the browsed one only if the call answers 0 and gives some
        // text; otherwise the browsed path is used.
        if (h.session && VNMfullPathname(h.session, path, full) == 0 && full[0]) std::strncpy(path, full, sizeof path - 1);
        setCurrent(path);
      }
      int at = FindStringExact(-1, g_CurrentAlias.currentAlias);
      // The list holds one browsed directory at a time: when a new path is not listed yet, the
      // entry of the former directory is deleted before the new one is added.
      if (at < 0) {
        if (!directory_.empty()) {
          const int old = FindStringExact(-1, directory_.c_str());
          if (old >= 0) DeleteString(old);
        }
        // The list is sorted, so the position has to come from AddString; the new entry need not
        // be the last.
        at = AddString(g_CurrentAlias.currentAlias);
        directory_ = g_CurrentAlias.currentAlias;
      }
      SetCurSel(at);
    } else {
      setCurrent(chosen.c_str());
    }
    ++g_CurrentAlias.aliasGeneration;
    ++g_CurrentAlias.tableGeneration;
    gLastTable.clear();
    seen_ = g_CurrentAlias.aliasGeneration;
    if (h.active) ::SendMessageA(h.active, WM_SETFOCUS, 0, 0);
    tellDocument();
  }
  void UpdateItem() override {
    if (!m_hWnd || seen_ == g_CurrentAlias.aliasGeneration) return;
    fill();
    // When the alias count was raised elsewhere while the browsed directory is current, the alias
    // returns to the one remembered before the directory was chosen.
    if (!directory_.empty() && directory_ == g_CurrentAlias.currentAlias) setCurrent(previous_.c_str());
    selectExact(*this, g_CurrentAlias.currentAlias);
    gLastTable.clear();
    // The table count is raised but the alias count is not, so a table combo reloads while this
    // combo finds nothing more to do at its next update.
    ++g_CurrentAlias.tableGeneration;
    seen_ = g_CurrentAlias.aliasGeneration;
  }

 private:
  // A null alias becomes empty text. A name that is too long is cut to the array, and the last
  // byte is set by hand because strncpy writes no terminator when it fills its limit.
  static void setCurrent(const char* alias) {
    std::strncpy(g_CurrentAlias.currentAlias, alias ? alias : "", sizeof g_CurrentAlias.currentAlias - 1);
    g_CurrentAlias.currentAlias[sizeof g_CurrentAlias.currentAlias - 1] = 0;
  }
  void fill() {
    const ComboHost h = host();
    if (!h.frame) return;
    ResetContent();
    // While an editor window is active the directory entries are left out and the list offers
    // aliases alone.
    if (!(h.active && QueryClass(h.active) == kEditorWindowKind)) {
      AddString(localDirectoryText().c_str());
      if (!directory_.empty()) AddString(directory_.c_str());
    }
    if (!h.session) return;
    // An alias with either bit of 0x81 set is not offered.
    for (const VNMAlias* a = h.session->aliases; a; a = a->next)
      if (!(a->flags & 0x81)) AddString(a->desc.name);
  }
  void tellDocument() {
    const ComboHost h = host();
    // The pointer refers to the shared buffer itself. SendMessage returns after the window has
    // handled it, so the text stays in place meanwhile.
    if (h.active) ::SendMessageA(h.active, WM_DESKMENUCOMMAND, 30771, reinterpret_cast<LPARAM>(g_CurrentAlias.currentAlias));
  }

  LONG seen_ = 0;
  std::string directory_, previous_;
};

// ---- tables ------------------------------------------------------------------------------

class TableCombo : public WTolvoToolBarCombo {
 public:
  BOOL CreateTolvoToolBarItem(WTolvoToolBar* bar, const TBItemCreateData* data) override {
    m_nWidth = 100;
    m_pszLabel = "Table:";
    if (!bar || !Create(kListStyle | CBS_SORT, RECT{0, 0, m_nWidth, GetDefaultHeight()}, bar, 0)) return FALSE;
    if (!WTolvoToolBarCombo::CreateTolvoToolBarItem(bar, data)) return FALSE;
    // The list is still empty here. Taking the raised count as seen means that UpdateItem fills it
    // once something else, such as the database combo, raises the count again.
    seen_ = ++g_CurrentAlias.tableGeneration;
    return TRUE;
  }
  BOOL OnCBNSelChange() override { return TRUE; }
  void Ok() override {
    const ComboHost h = host();
    const std::string chosen = selectedText(*this);
    if (chosen.empty() || !h.frame) return;
    // Stored before the message goes out because the message carries a pointer into this string.
    gLastTable = chosen;
    // Other table combos see the raised count, reload and select the same table; this one takes
    // the new count as seen and keeps its list.
    seen_ = ++g_CurrentAlias.tableGeneration;
    if (h.active) {
      ::SendMessageA(h.active, WM_SETFOCUS, 0, 0);
      ::SendMessageA(h.active, kMsgInsertTable, reinterpret_cast<WPARAM>(g_CurrentAlias.currentAlias),
                     reinterpret_cast<LPARAM>(gLastTable.c_str()));
    }
  }
  void UpdateItem() override {
    if (!m_hWnd || seen_ == g_CurrentAlias.tableGeneration) return;
    // Noted before the reload and the focus message, so an update that arrives while these run
    // finds the count unchanged and returns.
    seen_ = g_CurrentAlias.tableGeneration;
    ResetContent();
    for (const std::string& table : TablesOfCurrentAlias(host().session)) AddString(table.c_str());
    // After an alias change gLastTable is empty, so the reloaded list shows no choice.
    selectExact(*this, gLastTable);
    if (HWND active = host().active) ::SendMessageA(active, WM_SETFOCUS, 0, 0);
  }

 private:
  LONG seen_ = 0;
};

}  // namespace

// Lists the tables of the current alias, or of the current directory if no alias has that name. A
// null session or a database that does not open gives an empty list, which callers cannot tell
// from a place without tables.
std::vector<std::string> TablesOfCurrentAlias(VNMSession* session) {
  std::vector<std::string> tables;
  if (!session) return tables;
  const char* current = g_CurrentAlias.currentAlias;
  hZqeDb db = 0;
  hZqeCur list = 0;
  // Stays 0 unless the alias is on a server; the name conversions below receive it either way.
  DWORD ld = 0;
  char directory[MAX_PATH + 1] = {0};
  if (VNMAlias* alias = VNMfindDB(session, current)) {
    if (VNMopenDatabase(session, alias->desc.name, nullptr, 0, 0, 0, nullptr, &db) != 0) return tables;
    if (VNMisDBserver(session, alias->desc.name)) {
      ld = VNMgetAliasLdObj(session, alias->desc.name);
      // A server alias keeps one open more the first time its tables are listed.
      if (!(alias->flags & 0x08) && alias->openCount == 1) {
        VNMreOpenDatabase(session, db);
        alias->flags |= 0x08;
      }
    }
    // A failed open clears the cursor instead of returning, so the reading is skipped but the
    // database is still closed at the end.
    if (ZqeOpenTableList(db, 0, 0, nullptr, &list) != ZQE_OK) list = 0;
  } else {
    // A directory: the project database looks there for the list's time.
    if (VNMopenDatabase(session, VNMprojectString(), nullptr, 0, 0, 0, nullptr, &db) != 0) return tables;
    // The project database's own directory is saved first and put back as soon as the list is
    // open, even if opening failed, so the change does not outlast this step.
    ZqeGetDirectory(db, 0, directory);
    ZqeSetDirectory(db, current);
    if (ZqeOpenTableList(db, 0, 0, nullptr, &list) != ZQE_OK) list = 0;
    ZqeSetDirectory(db, directory);
  }
  if (list) {
    ZqeTableListRec rec{};
    while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&rec), nullptr) == ZQE_OK) {
      // Terminators are forced into the last bytes because the conversions below take the fields
      // as C strings.
      rec.name[sizeof rec.name - 1] = 0;
      rec.ext[sizeof rec.ext - 1] = 0;
      char name[sizeof rec.name] = {0}, ext[sizeof rec.ext] = {0};
      VNMoemToAnsiLd(rec.name, name, ld);
      VNMoemToAnsiLd(rec.ext, ext, ld);
      // The entry is the table's name with its extension; the engine's names may carry it already.
      std::string entry = name;
      const std::string suffix = std::string(ext[0] == '.' ? "" : ".") + ext;
      // The name must be longer than the suffix and end with it, without regard to case. ORDERS
      // with DB becomes ORDERS.DB, while orders.db with DB stays as it is. An empty extension adds
      // nothing, not even the dot.
      const bool carries = entry.size() > suffix.size() &&
                           ::lstrcmpiA(entry.c_str() + entry.size() - suffix.size(), suffix.c_str()) == 0;
      if (ext[0] && !carries) entry += suffix;
      tables.push_back(entry);
    }
    ZqeCloseCursor(&list);
  }
  VNMcloseDatabase(session, db);
  return tables;
}

void SetComboHostSource(ComboHost (*source)()) { gHost = source; }
// Gives a reference to the shared string, so a caller that keeps it sees later choices and the
// clearing on an alias change.
const std::string& LastChosenTable() { return gLastTable; }

void FontPageNotice(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ExpFontDlgProc(window, message, wParam, lParam);
}

WTolvoToolBarItem* MakeSizeCombo() { return new (std::nothrow) FontListCombo<OFC_SIZES>; }
WTolvoToolBarItem* MakeFontCombo() { return new (std::nothrow) FontListCombo<OFC_FONTS>; }
WTolvoToolBarItem* MakeDatabaseCombo() { return new (std::nothrow) DatabaseCombo; }
WTolvoToolBarItem* MakeTableCombo() { return new (std::nothrow) TableCombo; }

}  // namespace deskrun
