// The System procedures fileBrowser and fileBrowserEx: the user picks one file, several, or a
// directory in the system's file browser. The arguments (and the fields of a FileBrowserInfo
// record) become a browse request of the file-selection services; the names chosen come back
// into a String or an Array, and the alias, path and drive the user ended in into the record.
// Every text buffer of the request is sized from what it carries and from the most the browser
// writes into it, so nothing is cut or overrun.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/forms.h"
#include "coresvc/fsselect.h"
#include "coresvc/resload.h"
#include "kelrun/RTL/array.h"
#include "RTL/record.h"
#include "kelrun/ui/display.h"
#include "sys/sysvalues.h"
#include "win32/user.h"

namespace kelsys {

namespace krbrowser {

using D = kelDatum;
using A = kelDatum* const*;

constexpr DWORD kStyle = 0x90000000, kWinStyleDefault = 0x2000, kWinStyleHidden = 0x4000;
constexpr DWORD kAllKinds = 0xFFFFFFFFu, kPlainKinds = 0x0FFFFFFFu;
constexpr LONG kArrayRoom = 256;
// The most the browser writes into a text of the request (a name, a path, an alias).
constexpr std::size_t kBrowserText = FS_NAME_MAX + 1;

enum class Form { Plain, Info, MultiInfo, Ex };

// A text buffer of the request: room for its text and for what the browser may write.
struct Buffer {
  std::vector<char> bytes;
  explicit Buffer(const std::string& text = std::string(), std::size_t least = kBrowserText)
      : bytes(std::max(text.size() + 1, least), '\0') {
    std::memcpy(bytes.data(), text.c_str(), text.size());
  }
  char* data() { return bytes.data(); }
  std::string text() const { return std::string(bytes.data(), strnlen(bytes.data(), bytes.size())); }
};

// The fields of a FileBrowserInfo record that were given (assigned and converted).
struct Fields {
  D* record = nullptr;
  std::optional<std::int32_t> x, y, w, h, windowStyle, allowable, selected, options;
  bool pathOnly = false, newFileOnly = false;
  std::optional<std::string> fileFilters, customFilter, title, defaultExt, alias, path, drive;
};

// A field of the record converted to a class, when the record has it assigned; the conversion
// error of the value model is raised for one that will not convert.
template <typename T>
std::optional<T> field(D* record, const char* name, void (*init)(D*), T (*read)(const D*)) {
  Temp t(init);
  int found = 0;
  kelRecordReadField(record, name, t.v(), &found);
  if (!found) return std::nullopt;
  return read(t.v());
}
std::int32_t smallOf(const D* v) { return kelSmallIntValue(v); }
std::int32_t longOf(const D* v) { return kelLongIntValue(v); }
bool logicalOf(const D* v) { return static_cast<const kelLogical*>(v)->value != 0; }
std::string textOf(const D* v) { return kelTextOf(v); }
std::optional<std::int32_t> smallField(D* record, const char* name) { return field(record, name, kelInitSmallInt, smallOf); }
std::optional<std::int32_t> longField(D* record, const char* name) { return field(record, name, kelInitLongInt, longOf); }
bool logicalField(D* record, const char* name) {
  return field(record, name, kelInitLogical, logicalOf).value_or(false);
}
std::optional<std::string> textField(D* record, const char* name) { return field(record, name, kelInitString, textOf); }

// The record's fields in the order they are read; the multiple info form reads fewer.
Fields readFields(D* record, Form form) {
  Fields f;
  f.record = record;
  if (!record) return f;
  f.x = smallField(record, "x");
  f.y = smallField(record, "y");
  f.w = smallField(record, "w");
  f.h = smallField(record, "h");
  f.pathOnly = logicalField(record, "PathOnly");
  if (form != Form::MultiInfo) f.newFileOnly = logicalField(record, "NewFileOnly");
  f.windowStyle = longField(record, "WindowStyle");
  f.allowable = longField(record, "AllowableTypes");
  f.selected = longField(record, "SelectedType");
  f.fileFilters = textField(record, "FileFilters");
  f.alias = textField(record, "Alias");
  f.path = textField(record, "Path");
  if (form != Form::MultiInfo) {
    f.options = longField(record, "Options");
    f.drive = textField(record, "Drive");
    f.defaultExt = textField(record, "DefaultExt");
    f.customFilter = textField(record, "CustomFilter");
  }
  f.title = textField(record, "Title");
  return f;
}

// Writes a text into a record field of that name, where the record has one.
void writeField(D* record, const char* name, const std::string& text) {
  D* field = record ? kelRecordFieldByName(record, name) : nullptr;
  if (!field) return;
  Temp t(kelInitString);
  kelAssignString(t.v(), text.c_str());
  kelConvertInto(t.v(), field);
}

int countBits(std::uint32_t v) { return __builtin_popcount(v); }
// The index of the highest set bit; 0 for 0 and 1.
int highestBit(std::uint32_t v) { return v ? 31 - __builtin_clz(v) : 0; }

// The start alias of the info form: the rules that bring an alias name into ":NAME:" form and
// leave an alias with a path behind it as it is.
std::string infoAlias(const std::string& a) {
  const std::size_t n = a.size();
  const bool begins = n && a[0] == ':', ends = n && a[n - 1] == ':';
  if (!begins && !ends) return ":" + a + ":";
  if (!begins && !(n >= 2 && a[n - 2] == ':')) return ":" + a;
  if (begins && !ends && !(n >= 2 && a[1] == ':')) return a.find(':', 1) == std::string::npos ? a + ":" : a;
  return a;  // both colons already, a trailing "::", or a leading "::"
}
std::string exAlias(const std::string& a) { return (!a.empty() && a[0] == ':') || a.size() > 258 ? a : ":" + a + ":"; }
std::string multiAlias(const std::string& a) { return (!a.empty() && a[0] == ':') || a.size() >= 259 ? a : ":" + a + ":"; }

HWND desktopWindow() {
  const kelDisplayServices* s = kelGetDisplayServices();
  if (HWND d = s && s->runDesktop ? s->runDesktop() : nullptr) return d;
  APInfo* app = AppGetInfo();
  return app ? app->hwndDesktop : nullptr;
}
int screenDpi(HWND window, int index) {
  HDC dc = GetDC(window);
  const int v = dc ? GetDeviceCaps(dc, index) : 0;
  if (dc) ReleaseDC(window, dc);
  return v > 0 ? v : 96;
}
LONG toPixels(std::int32_t twips, int dpi) {
  const std::int64_t n = std::int64_t(twips) * dpi;
  return LONG((n >= 0 ? n + 720 : n - 720) / 1440);
}

// The answers the browser gave: texts it allocated, freed here.
struct Answers {
  std::vector<LPSTR> names;
  explicit Answers(LONG room) : names(std::size_t(room), nullptr) {}
  ~Answers() {
    for (LPSTR n : names)
      if (n) fastfree(n);
  }
  Answers(const Answers&) = delete;
  Answers& operator=(const Answers&) = delete;
};

// The by-reference argument that receives one name, as a String.
void giveText(D* arg, const char* text) {
  D* v = arg ? kelResolve(arg) : nullptr;
  if (!v) return;
  kelRetype(v, kelClassString);
  kelAssignString(v, text ? text : "");
}
void giveNames(D* array, const Answers& answers, LONG count) {
  for (LONG i = 0; i < count && i < LONG(answers.names.size()); ++i) {
    if (!answers.names[std::size_t(i)]) continue;
    Temp t(kelInitString);
    kelAssignString(t.v(), answers.names[std::size_t(i)]);
    kelArrayAddLast(array, t.v());
  }
}

int browse(Form form, bool multi, D* out, D* recordArg, D* r) {
  clearStack();
  setLogical(r, false);
  D* record = recordArg ? kelResolveOperand(recordArg) : nullptr;
  if (record && record->classId != kelClassRecord) record = nullptr;
  D* array = nullptr;
  if (multi) {
    array = out ? kelResolveOperand(out) : nullptr;
    if (!array || array->classId != kelClassArray) kelValueInternalError(34818, "kelbrowser", __LINE__);
    kelArrayClearElements(array);
  }
  const bool withRecord = form == Form::Info || form == Form::MultiInfo || (form == Form::Ex && record);
  const Fields f = withRecord ? readFields(record, form) : Fields{};
  HWND desktop = desktopWindow();

  BrowserInfo b{};
  b.owner = VNMgetFocusWindow(desktop);
  b.style = kStyle;
  if (form != Form::Plain) {
    const int dpiX = screenDpi(desktop, LOGPIXELSX), dpiY = screenDpi(desktop, LOGPIXELSY);
    b.pos = POINT{toPixels(f.x.value_or(0), dpiX), toPixels(f.y.value_or(0), dpiY)};
    b.size = POINT{toPixels(f.w.value_or(0), dpiX), toPixels(f.h.value_or(0), dpiY)};
    b.style = (kStyle | DWORD(f.windowStyle.value_or(0))) & ~(kWinStyleDefault | kWinStyleHidden);
  }
  b.parentWnd = desktop;
  b.instance = GetResourceInst();

  // The alias to start in.
  const char* working = VNMprojectString();
  std::string alias = working ? working : "";
  if (f.alias && !f.alias->empty()) {
    switch (form) {
      case Form::Info: alias = infoAlias(*f.alias); break;
      case Form::Ex: alias = exAlias(*f.alias); break;
      case Form::MultiInfo: alias = multiAlias(*f.alias); break;
      case Form::Plain: break;
    }
  }
  Buffer aliasBuffer(alias), path(f.path.value_or("")), drive(f.drive.value_or("")),
      defaultExt(f.defaultExt.value_or("")), title(f.title.value_or("")), fileName;

  // Filters: the pattern offered as a filter of its own (described by itself), and the
  // record's complete filter list behind it.
  bool filtersInUse = false;
  std::string list;
  if (form == Form::Info || form == Form::Ex) {
    std::string pair;
    if (f.fileFilters) {
      const bool custom = f.customFilter && !f.customFilter->empty();
      const char s = custom ? f.customFilter->back() : '|';
      pair = *f.fileFilters + s + *f.fileFilters + s;
      if (!custom) pair += '|';
    }
    if (f.customFilter && f.fileFilters)
      list = pair + *f.customFilter;
    else if (f.fileFilters)
      list = pair;
    else if (f.customFilter)
      list = *f.customFilter;
    filtersInUse = f.fileFilters.has_value() || f.customFilter.has_value();
  } else if (form == Form::MultiInfo && f.fileFilters) {
    fileName = Buffer(*f.fileFilters);
  }
  Buffer filterList(list, list.empty() ? FS_NAME_MAX : list.size() + 1);

  switch (form) {
    case Form::Plain: b.kindMask = multi ? 0 : kPlainKinds; break;
    case Form::MultiInfo: b.kindMask = f.allowable ? DWORD(*f.allowable) : kAllKinds; break;
    default: b.kindMask = f.allowable ? DWORD(*f.allowable) : (filtersInUse ? 0 : kAllKinds); break;
  }
  if (form == Form::Info || form == Form::Ex) {
    if (f.allowable && f.path && countBits(std::uint32_t(*f.allowable)) == 1)
      b.kind = highestBit(std::uint32_t(*f.allowable));
    else if (f.selected)
      b.kind = highestBit(std::uint32_t(*f.selected));
  } else if (form == Form::MultiInfo && f.selected) {
    b.kind = highestBit(std::uint32_t(*f.selected));
  }

  b.alias = aliasBuffer.data();
  b.pattern = fileName.data();
  b.dir = path.data();
  if (form != Form::Plain) {
    b.driveOut = drive.data();
    b.title = title.data();
    if (form != Form::MultiInfo) {
      b.filterText = list.empty() ? nullptr : filterList.data();
      b.defExt = defaultExt.data();
    }
  }
  b.ofnFlags = DWORD(f.options.value_or(0));
  b.splitResult = form == Form::Plain ? 0 : 1;
  b.dirMode = f.pathOnly ? 1 : 0;
  b.reserved = 1;
  b.multiSelect = multi ? 1 : 0;
  b.noServers = 0;
  b.nameCount = multi ? kArrayRoom : 1;
  Answers answers(b.nameCount);
  b.names = answers.names.data();
  b.saveMode = f.newFileOnly ? 1 : 0;

  int answer = 0;
  if (form == Form::Info || form == Form::Ex) {
    // What the browser logs stays apart from the script's error stack.
    APInfo* app = HWNDtoAPInfo(desktop);
    DWORD saved[6] = {};
    const bool pushed = app && PushErrorStackInfo(app, saved);
    answer = form == Form::Ex ? MakeBrowserEx(&b) : MakeBrowser(&b);
    if (pushed) PopErrorStackInfo(app, saved);
  } else {
    answer = MakeBrowser(&b);
  }

  const LONG count = std::min<LONG>(b.nameCount, LONG(answers.names.size()));
  if (form == Form::MultiInfo) {
    giveNames(array, answers, count);
    writeField(record, "Alias", aliasBuffer.text());
    writeField(record, "Path", path.text());
    writeField(record, "FileFilters", fileName.text());
  } else if (count > 0) {
    if (multi)
      giveNames(array, answers, count);
    else
      giveText(out, answers.names[0]);
    if (form != Form::Plain && record) {
      writeField(record, "Alias", aliasBuffer.text());
      writeField(record, "Path", path.text());
      writeField(record, "Drive", drive.text());
    }
  }
  const bool named = count > 0 && std::any_of(answers.names.begin(), answers.names.begin() + count,
                                               [](LPSTR n) { return n != nullptr; });
  if (desktop) APupdateWindow(desktop);
  return setLogical(r, answer != 0 && named);
}

int plain(int, A a, D* r) { return browse(Form::Plain, false, a[0], nullptr, r); }
int plainMulti(int, A a, D* r) { return browse(Form::Plain, true, a[0], nullptr, r); }
int info(int, A a, D* r) { return browse(Form::Info, false, a[0], a[1], r); }
int multiInfo(int, A a, D* r) { return browse(Form::MultiInfo, true, a[0], a[1], r); }
template <bool Multi>
int ex(int n, A a, D* r) {
  return browse(Form::Ex, Multi, a[0], n > 1 ? a[1] : nullptr, r);
}

constexpr std::uint8_t Sys = kelClassSystem;
const kelRoutineBinding kBindings[] = {
    {Sys, 46, "FileBrowser", plain},        {Sys, 47, "FileBrowser", plainMulti},
    {Sys, 48, "FileBrowser", info},         {Sys, 49, "FileBrowser", multiInfo},
    {Sys, 220, "FileBrowserEx", ex<false>}, {Sys, 221, "FileBrowserEx", ex<true>},
    {Sys, 222, "FileBrowserEx", ex<false>}, {Sys, 223, "FileBrowserEx", ex<true>},
};

}  // namespace krbrowser

const kelRoutineBinding* kelFileBrowserBindings(int* count) {
  *count = int(sizeof krbrowser::kBindings / sizeof krbrowser::kBindings[0]);
  return krbrowser::kBindings;
}

}  // namespace kelsys
