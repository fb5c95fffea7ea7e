// Native controls of forms: the control drivers, the native-control site and its events
// (see nativectl.h).
#include "nativectl.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "objsvc/props.h"
#include "vrplat/lebytes.h"
#include "win32/commctrl.h"
#include "win32/controls.h"

namespace layoutrt::nwc {
namespace {
constexpr LONG kTextMax = 32767;  // the longest window text a stored driver may carry

// Reads one little-endian 32-bit integer and takes its four bytes off *left, the count of bytes
// the stored record still has. With fewer than four left it fails before touching the stream, so a
// short record cannot run into the data behind it. On failure *left and *out keep their values.
int readInt(BIOSTRUCT* s, LONG* left, std::int32_t* out) {
  if (*left < 4) return BIOERR_READ;
  std::uint8_t b[4];
  if (int rc = bioRead(s, b, 4)) return rc;
  // A short transfer counts as an error even when bioRead returns 0.
  if (s->transferCount != 4) return BIOERR_READ;
  *left -= 4;
  *out = std::int32_t(vrplat::le::Get32(b));
  return 0;
}
int writeInt(BIOSTRUCT* s, std::int32_t v) {
  std::uint8_t b[4];
  vrplat::le::Put32(b, std::uint32_t(v));
  return bioWrite(s, b, 4);
}
// The fold runs in argument order and keeps the first nonzero code; after that no further readInt
// is called. Targets before the failure already hold their new values, so a failed load leaves the
// object partly changed.
template <typename... T>
int readInts(BIOSTRUCT* s, LONG* left, T*... v) {
  int rc = 0;
  ((rc = rc ? rc : readInt(s, left, v)), ...);
  return rc;
}
// The argument order is the stored order, so it must match the readInts call that reads the same
// record. Adding or moving a value on one side alone shifts everything after it.
template <typename... T>
int writeInts(BIOSTRUCT* s, T... v) {
  int rc = 0;
  ((rc = rc ? rc : writeInt(s, std::int32_t(v))), ...);
  return rc;
}
// Reads a length and then that many bytes, without a terminator. With 10 bytes left and a stored
// length of 7, the length itself uses 4, and 7 is more than the remaining 6, so the result is
// BIOERR_BAD.
int readBytes(BIOSTRUCT* s, LONG* left, LONG max, std::string* out) {
  std::int32_t n = 0;
  if (int rc = readInt(s, left, &n)) return rc;
  // Checked before the string is sized, so a damaged length can neither turn into a huge
  // allocation nor read past the record.
  if (n < 0 || n > max || n > *left) return BIOERR_BAD;
  out->assign(std::size_t(n), '\0');
  if (n) {
    if (int rc = bioRead(s, out->data(), n)) return rc;
    if (s->transferCount != n) return BIOERR_READ;
  }
  *left -= n;
  return 0;
}
// An empty text is stored as its zero length alone; readBytes likewise reads nothing more for a
// length of 0.
int writeBytes(BIOSTRUCT* s, const std::string& t) {
  if (int rc = writeInt(s, std::int32_t(t.size()))) return rc;
  return t.empty() ? 0 : bioWrite(s, t.data(), LONG(t.size()));
}
// The base value ends in a zero byte, so the OR simply puts nn there: 0x21 gives F94BFB21 as the
// first field.
GUID controlGuid(std::uint8_t nn) {
  return GUID{0xF94BFB00u | nn, 0xD434, 0x11CE, {0xAC, 0x13, 0x00, 0x20, 0xAF, 0x3E, 0xFF, 0x2D}};
}
// A value that is already a long is taken directly; any other type is converted into a temporary,
// which is freed here so that v stays the caller's to manage. For a long flagged empty *out is
// written although the result is false, so callers must go by the result.
bool longValue(ValueProp* v, std::int32_t* out) {
  ValueProp l{};
  if (v->type == kVTLong) {
    *out = VPget<std::int32_t>(v);
    return !(v->flags & kVPEmpty);
  }
  if (ConvertValueProp(v, &l, kVTLong, 0, nullptr) != 0 || (l.flags & kVPEmpty)) return false;
  *out = VPget<std::int32_t>(&l);
  FreeValueProp(&l);
  return true;
}
void setLong(ValueProp* v, std::int32_t n) {
  *v = ValueProp{};
  v->type = kVTLong;
  VPset(v, n);
}
void setEmpty(ValueProp* v) { *v = ValueProp{}; }
// The value of a control with a range: empty while the range is 0 to 0, else the position.
bool rangedGet(ValueProp* v, int minimum, int maximum, int position) {
  if (!minimum && !maximum) return setEmpty(v), false;
  setLong(v, position);
  return true;
}
// A value for such a control: a long (or, with convert, one that converts to a long) inside
// the range.
bool rangedSet(ValueProp* v, int minimum, int maximum, bool convert, std::int32_t* n) {
  if (!minimum && !maximum) return false;
  if (convert ? !longValue(v, n) : (v->type != kVTLong || (v->flags & kVPEmpty))) return false;
  if (!convert) *n = VPget<std::int32_t>(v);
  return *n >= minimum && *n <= maximum;
}
// The value gets its own malloc copy, terminator included, and kVPOwns marks it as the owner, so t
// may go away afterwards. If the allocation fails *v is left untouched.
bool setText(ValueProp* v, const std::string& t) {
  char* copy = static_cast<char*>(std::malloc(t.size() + 1));
  if (!copy) return false;
  std::memcpy(copy, t.c_str(), t.size() + 1);
  *v = ValueProp{};
  v->type = kVTText;
  v->flags = kVPOwns;
  VPset(v, copy);
  return true;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The common driver.
ControlDriver::~ControlDriver() {
  // The event connection is dropped while the windows still exist. IsWindow is asked before each
  // DestroyWindow because Windows destroys child windows together with their parent, so a closed
  // form may already have taken both.
  disconnectEvents();
  if (buddy_ && IsWindow(buddy_)) DestroyWindow(buddy_);
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
}
HWND ControlDriver::makeChild(const char* cls, const char* text, DWORD style, int x, int y, int w, int h) const {
  return CreateWindowExA(0, cls, text ? text : "", style, x, y, w, h, parent_, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}
// Position, size and text are stored first because makeWindow reads them from the members.
// afterCreate comes next, since it sends stored settings to the new window, and the window is
// shown last, with those settings in place. A null text keeps the text that load put in.
bool ControlDriver::create(const char* text, int x, int y, int width, int height) {
  // Registers the window classes of the common controls; the progress bar, trackbar and up-down
  // windows cannot be created before that.
  InitCommonControls();
  x_ = x, y_ = y, width_ = width, height_ = height;
  if (text) text_ = text;
  window_ = makeWindow(text_.c_str());
  if (!window_) return false;
  afterCreate();
  if (visible_) ShowWindow(window_, SW_SHOW);
  return true;
}
// Leaves visible_ alone, so hiding a control this way changes neither what save writes nor how a
// later re-creation shows it.
void ControlDriver::show(bool shown) {
  if (!window_) return;
  ShowWindow(window_, shown ? SW_SHOW : SW_HIDE);
  if (buddy_) ShowWindow(buddy_, shown ? SW_SHOW : SW_HIDE);
}
// r holds edges, not a size: left 10, top 20, right 110, bottom 45 is stored as width 100 and
// height 25. The members are updated even without a window.
void ControlDriver::move(const RECT& r, bool repaint) {
  x_ = r.left, y_ = r.top, width_ = r.right - r.left, height_ = r.bottom - r.top;
  if (!window_) return;
  MoveWindow(window_, x_, y_, width_, height_, repaint);
  if (repaint) UpdateWindow(window_);
}
// The common part is five integers and the text; whatever is left over belongs to the derived
// driver. For the text "Go" the common part takes 20 + 4 + 2 = 26 bytes, so a record of 38 bytes
// hands loadOwn 12.
int ControlDriver::load(BIOSTRUCT* s, LONG bytes) {
  LONG left = bytes;
  if (int rc = readInts(s, &left, &x_, &y_, &width_, &height_, &visible_)) return rc;
  if (int rc = readBytes(s, &left, kTextMax, &text_)) return rc;
  return loadOwn(s, left);
}
int ControlDriver::save(BIOSTRUCT* s) const {
  if (int rc = writeInts(s, x_, y_, width_, height_, visible_)) return rc;
  if (int rc = writeBytes(s, text_)) return rc;
  return saveOwn(s);
}
// Asks the site for its connection points, finds the one for the events interface and registers
// the sink there. The reference to the point is kept with the cookie because disconnectEvents
// needs both; the container serves the lookup alone and is released at once.
HRESULT ControlDriver::connectEvents(IUnknown* site, IUnknown* sink, const IID& events) {
  void* c = nullptr;
  HRESULT hr = site->QueryInterface(IID_IConnectionPointContainer, &c);
  if (FAILED(hr)) {
    point_ = nullptr;
    return hr;
  }
  auto* container = static_cast<IConnectionPointContainer*>(c);
  hr = container->FindConnectionPoint(events, &point_);
  if (SUCCEEDED(hr)) hr = point_->Advise(sink, &cookie_);
  container->Release();
  return hr;
}
// Without a point this does nothing and returns 0, so it can be called repeatedly: both
// NativeSite::disconnect and the destructor end up here.
HRESULT ControlDriver::disconnectEvents() {
  if (!point_) return 0;
  const HRESULT hr = point_->Unadvise(cookie_);
  point_->Release();
  point_ = nullptr;
  cookie_ = 0;
  return hr;
}

// ---------------------------------------------------------------------------------------------
// Progress bar. Its range is kept in the stored form, after the text.
HWND ProgressBar::makeWindow(const char* text) {
  return makeChild(PROGRESS_CLASSA, text, WS_CHILD, x_, y_, width_, height_);
}
// Sends the range that load or setRange stored before there was a window. When all three are 0
// nothing was stored, and the control keeps its built-in range.
void ProgressBar::afterCreate() {
  if (min_ || max_ || step_) setRange(min_, max_, step_);
}
// Moving by zero changes nothing, and the message answers with the position before the move, which
// is therefore the current one.
int ProgressBar::position() const { return int(send(PBM_DELTAPOS, 0)); }
int ProgressBar::setPosition(int p) {
  send(PBM_SETPOS, WPARAM(p));
  return p;
}
// The three arguments are corrected differently: a minimum outside 0 to 32767 becomes 0, a maximum
// is held to the nearer bound, and a step outside becomes 1. So -5, 40000, 50000 is stored as 0,
// 32767, 1. Both ends travel as 16-bit halves of one parameter. With a window the result is the
// previous step, without one 0.
int ProgressBar::setRange(int minimum, int maximum, int step) {
  min_ = minimum < 0 || minimum > 32767 ? 0 : minimum;
  max_ = maximum < 0 ? 0 : maximum > 32767 ? 32767 : maximum;
  step_ = step < 0 || step > 32767 ? 1 : step;
  if (!window_) return 0;
  send(PBM_SETRANGE, 0, MAKELPARAM(min_, max_));
  return int(send(PBM_SETSTEP, WPARAM(step_)));
}
int ProgressBar::stepIt() { return int(send(PBM_STEPIT)); }
bool ProgressBar::getValue(ValueProp* v) { return rangedGet(v, min_, max_, position()); }
bool ProgressBar::setValue(ValueProp* v) {
  std::int32_t n = 0;
  return rangedSet(v, min_, max_, true, &n) && (setPosition(n), true);
}
int ProgressBar::loadOwn(BIOSTRUCT* s, LONG bytes) {
  // Files written before the range was kept end after the text.
  if (bytes < 12) return 0;
  std::int32_t a = 0, b = 0, c = 0;
  if (int rc = readInts(s, &bytes, &a, &b, &c)) return rc;
  setRange(a, b, c);
  return 0;
}
int ProgressBar::saveOwn(BIOSTRUCT* s) const { return writeInts(s, min_, max_, step_); }

// ---------------------------------------------------------------------------------------------
// List and combo boxes.
int ItemList::count() const { return int(send(count_)); }
int ItemList::add(const char* text) {
  if (!text || !*text) return 0;
  return int(send(add_, 0, LPARAM(text)));
}
int ItemList::remove(int i) { return int(send(delete_, WPARAM(i))); }
// A start index of -1 searches from the top. The match is on the beginning of an item, regardless
// of case; -1 comes back when there is none.
int ItemList::find(const char* text) const { return int(send(find_, WPARAM(-1), LPARAM(text ? text : ""))); }
// The length is asked first to size the buffer, with one more byte for the terminator, and a
// negative answer means a bad index. The control may report more than the text needs, so the
// string takes the count that was really copied.
bool ItemList::text(int i, std::string* out) const {
  const LRESULT n = send(textLen_, WPARAM(i));
  if (n < 0) return false;
  std::vector<char> buffer(std::size_t(n) + 1, '\0');
  const LRESULT got = send(getText_, WPARAM(i), LPARAM(buffer.data()));
  out->assign(buffer.data(), got > 0 ? std::size_t(got) : 0);
  return true;
}
int ItemList::clear() { return int(send(reset_)); }
// The value of a list is the text of its current item. With no current item it is set empty and
// the result is false.
bool ItemList::getValue(ValueProp* v) {
  std::string t;
  const int i = currentIndex();
  if (i < 0 || !text(i, &t)) return setEmpty(v), false;
  return setText(v, t);
}
bool ItemList::setValue(ValueProp*) { return false; }

// The shared ItemList methods send whatever message numbers they find in these members, so each
// constructor must fill in all seven before a method is called.
ListBox::ListBox(IUnknown* owner, HWND parent) : ItemList(owner, parent) {
  count_ = LB_GETCOUNT, add_ = LB_ADDSTRING, delete_ = LB_DELETESTRING, find_ = LB_FINDSTRING;
  textLen_ = LB_GETTEXTLEN, getText_ = LB_GETTEXT, reset_ = LB_RESETCONTENT;
}
HWND ListBox::makeWindow(const char*) {
  DWORD style = 0x50A00503;
  // A list box takes its selection mode at creation and ignores a later style change, which is why
  // setMultipleSelection has to build a new window.
  if (multiple_) style |= LBS_EXTENDEDSEL;
  return makeChild("listbox", "", style, x_, y_, width_, height_);
}
// Changes the mode by replacing the window: the item texts are copied out, the new window is
// created and refilled in the same order, and the site's hook moves over. The selection is not
// carried along. Before creation the flag is merely stored for makeWindow.
int ListBox::setMultipleSelection(int flag) {
  flag = flag ? 1 : 0;
  if (flag == multiple_) return flag;
  multiple_ = flag;
  if (!window_) return flag;
  std::vector<std::string> items(std::size_t(count() > 0 ? count() : 0));
  for (std::size_t i = 0; i < items.size(); ++i) text(int(i), &items[i]);
  HWND old = window_;
  void* site = NativeSiteOfWindow(old);
  if (site) UnhookNativeWindow(old, static_cast<NativeSite*>(site));
  window_ = makeWindow("");
  DestroyWindow(old);
  if (!window_) return flag;
  for (const std::string& t : items) add(t.c_str());
  if (visible_) ShowWindow(window_, SW_SHOW);
  // Hooked last, after the refill and the show, so the site does not see those messages.
  if (site) HookNativeWindow(window_, static_cast<NativeSite*>(site));
  return flag;
}
// In multiple mode there is a single answer when caret and anchor are on the same item. After a
// drag from item 2 to item 5 the anchor is 2 and the caret 5, so the result is -1.
int ListBox::currentSelection() const {
  if (!multiple_) return int(send(LB_GETCURSEL));
  const LRESULT caret = send(LB_GETCARETINDEX), anchor = send(LB_GETANCHORINDEX);
  return caret == anchor ? int(caret) : -1;
}
// In a multiple-selection list this message gives the item with the focus, selected or not, so the
// result can differ from currentSelection. getValue uses this one.
int ListBox::currentIndex() const { return int(send(LB_GETCURSEL)); }
int ListBox::setCurrentSelection(int i) { return int(send(LB_SETCURSEL, WPARAM(i))); }
int ListBox::selectedCount() const { return int(send(LB_GETSELCOUNT)); }
// Both ends are included, and a first above last selects nothing and still returns 1. A
// single-selection list refuses LB_SETSEL, which gives 0. Items selected before a refusal stay
// selected.
int ListBox::selectRange(int first, int last) {
  for (int i = first; i <= last; ++i)
    if (send(LB_SETSEL, TRUE, LPARAM(i)) == LB_ERR) return 0;
  return 1;
}
// Returns the zero-based indexes joined by commas, such as "0,4,12". A single-selection list
// answers the count with LB_ERR, which is below 1 and gives an empty string.
std::string ListBox::selectedItems() const {
  const int n = selectedCount();
  if (n < 1) return {};
  std::vector<int> indexes(std::size_t(n), 0);
  const LRESULT got = send(LB_GETSELITEMS, WPARAM(n), LPARAM(indexes.data()));
  std::string out;
  // Six characters hold a comma and five digits, so the limit can matter only with indexes of six
  // digits or more. The text is then cut between indexes, not inside one.
  const std::size_t limit = std::size_t(6) * std::size_t(n);
  for (LRESULT i = 0; i < got; ++i) {
    char piece[16];
    std::snprintf(piece, sizeof piece, i ? ",%d" : "%d", indexes[std::size_t(i)]);
    if (out.size() + std::strlen(piece) > limit) break;
    out += piece;
  }
  return out;
}
int ListBox::loadOwn(BIOSTRUCT* s, LONG bytes) { return readInts(s, &bytes, &multiple_); }
int ListBox::saveOwn(BIOSTRUCT* s) const { return writeInts(s, multiple_); }

ComboBox::ComboBox(IUnknown* owner, HWND parent) : ItemList(owner, parent) {
  count_ = CB_GETCOUNT, add_ = CB_ADDSTRING, delete_ = CB_DELETESTRING, find_ = CB_FINDSTRING;
  textLen_ = CB_GETLBTEXTLEN, getText_ = CB_GETLBTEXT, reset_ = CB_RESETCONTENT;
}
HWND ComboBox::makeWindow(const char*) {
  style_ = 0x50000102;
  return makeChild("combobox", "", style_, x_, y_, width_, height_);
}
int ComboBox::currentSelection() const { return int(send(CB_GETCURSEL)); }

// ---------------------------------------------------------------------------------------------
// Trackbar.
void Trackbar::deriveBits() {
  // These are cached parts of style_ and must be derived again whenever it changes: setTickMarks,
  // setTickPlacement and setOrientation build the next style from them and would otherwise bring
  // old bits back.
  orientation_ = style_ & TBS_VERT;
  ticks_ = style_ & (TBS_AUTOTICKS | TBS_NOTICKS);
  placement_ = style_ & (TBS_TOP | TBS_BOTH);
}
// A control 30 wide and 200 high becomes vertical, while 50 by 50 stays horizontal. The choice is
// written back to style_, so it is saved and reused from then on.
HWND Trackbar::makeWindow(const char* text) {
  // Without a stored style a control taller than wide stands upright.
  if (style_ == 0) style_ = width_ < height_ ? (TBS_VERT | TBS_AUTOTICKS) : TBS_AUTOTICKS;
  deriveBits();
  return makeChild(TRACKBAR_CLASSA, text, DWORD(style_) | WS_CHILD | WS_VISIBLE, x_, y_, width_, height_);
}
// For each setting still at kNotSet the control's own default is read back, otherwise the stored
// one is sent. The members then describe the real window, and setStyle can call this again to give
// a replacement window the same settings. min_ decides for both ends of the range, selStart_ for
// both ends of the selection.
void Trackbar::afterCreate() {
  if (min_ == kNotSet) {
    min_ = int(send(TBM_GETRANGEMIN));
    max_ = int(send(TBM_GETRANGEMAX));
  } else {
    send(TBM_SETRANGE, FALSE, MAKELPARAM(min_, max_));
  }
  if (selStart_ == kNotSet) {
    selStart_ = int(send(TBM_GETSELSTART));
    selEnd_ = int(send(TBM_GETSELEND));
  } else {
    send(TBM_SETSEL, FALSE, MAKELPARAM(selStart_, selEnd_));
  }
  // Works together with TBS_AUTOTICKS. An unset frequency is not read back and stays kNotSet.
  if (ticFreq_ != kNotSet) send(TBM_SETTICFREQ, WPARAM(ticFreq_));
  if (line_ == kNotSet) line_ = int(send(TBM_GETLINESIZE));
  else send(TBM_SETLINESIZE, 0, LPARAM(line_));
  if (page_ != kNotSet) send(TBM_SETPAGESIZE, 0, LPARAM(page_));
  else page_ = int(send(TBM_GETPAGESIZE));
}
// Changes the style by replacing the window, keeping the low eight bits. The new window is made
// before the old one goes, so if creation fails the old one stays in use. Without a window, or
// with an unchanged style, the members alone are updated.
int Trackbar::setStyle(int s) {
  s &= 0xFF;
  if (s == style_ || !window_) {
    style_ = s;
    deriveBits();
    return s;
  }
  style_ = s;
  HWND old = window_;
  NativeSite* site = NativeSiteOfWindow(old);
  // Must be read before window_ is replaced, because position() asks whichever window is current.
  const int pos = position();
  window_ = makeWindow(text_.c_str());
  if (!window_) {
    window_ = old;
    return s;
  }
  afterCreate();
  // Must follow afterCreate, since the control holds a position to its range. A new trackbar runs
  // from 0 to 100, so 300 out of 500 would end up as 100 if it were sent first.
  send(TBM_SETPOS, TRUE, LPARAM(pos));
  if (site) {
    // The site moves to the new window before the old one is destroyed, so it is no longer
    // attached when the old window goes down.
    UnhookNativeWindow(old, site);
    HookNativeWindow(window_, site);
  }
  DestroyWindow(old);
  // Cleared first and set again below, so that kOwnerShown ends up agreeing with visible_.
  if (site) site->state &= ~kOwnerShown;
  if (visible_) {
    ShowWindow(window_, SW_SHOW);
    if (site) site->state |= kOwnerShown;
  }
  return s;
}
int Trackbar::position() const { return int(send(TBM_GETPOS)); }
int Trackbar::setPosition(int p) {
  send(TBM_SETPOS, TRUE, LPARAM(p));
  return 0;
}
// Does not redraw, while setRangeMax does; setting the minimum first and then the maximum shows
// both changes with one redraw. The member is kept for save and for re-creation.
int Trackbar::setRangeMin(int v) {
  min_ = v;
  send(TBM_SETRANGEMIN, FALSE, LPARAM(v));
  return v;
}
int Trackbar::setRangeMax(int v) {
  max_ = v;
  send(TBM_SETRANGEMAX, TRUE, LPARAM(v));
  return v;
}
// Returns the control's answer, the previous line size, where the range setters return the new
// value. setPageSize does the same.
int Trackbar::setLineSize(int v) {
  line_ = v;
  return int(send(TBM_SETLINESIZE, 0, LPARAM(v)));
}
int Trackbar::setPageSize(int v) {
  page_ = v;
  return int(send(TBM_SETPAGESIZE, 0, LPARAM(v)));
}
int Trackbar::setSelectionStart(int v) {
  selStart_ = v;
  send(TBM_SETSELSTART, TRUE, LPARAM(v));
  return v;
}
int Trackbar::setSelectionEnd(int v) {
  selEnd_ = v;
  send(TBM_SETSELEND, TRUE, LPARAM(v));
  return v;
}
int Trackbar::setTickFrequency(int v) {
  ticFreq_ = v;
  send(TBM_SETTICFREQ, WPARAM(v));
  return v;
}
// Any other value is ignored and the current setting returned. The new style is put together from
// the cached parts plus the selection-range bit, which has no cached member and comes straight
// from style_. From TBS_VERT | TBS_AUTOTICKS (0x03), TBS_NOTICKS gives 0x12.
int Trackbar::setTickMarks(int t) {
  if (t != TBS_AUTOTICKS && t != TBS_NOTICKS) return ticks_;
  setStyle(orientation_ | t | placement_ | (style_ & TBS_ENABLESELRANGE));
  return ticks_;
}
// 0 is a valid placement here: it stands for ticks below a horizontal bar or to the right of a
// vertical one.
int Trackbar::setTickPlacement(int t) {
  if (t != 0 && t != TBS_TOP && t != TBS_BOTH) return placement_;
  setStyle(orientation_ | ticks_ | t | (style_ & TBS_ENABLESELRANGE));
  return placement_;
}
int Trackbar::setOrientation(int o) {
  setStyle((o & TBS_VERT) | ticks_ | placement_ | (style_ & TBS_ENABLESELRANGE));
  return orientation_;
}
// The result is the style bit itself, 0x20 or 0, not 1 or 0.
int Trackbar::setSelectionRangeEnabled(int flag) {
  return setStyle(flag ? style_ | TBS_ENABLESELRANGE : style_ & ~TBS_ENABLESELRANGE) & TBS_ENABLESELRANGE;
}
bool Trackbar::getValue(ValueProp* v) { return rangedGet(v, min_, max_, position()); }
bool Trackbar::setValue(ValueProp* v) {
  std::int32_t n = 0;
  return rangedSet(v, min_, max_, true, &n) && (setPosition(n), true);
}
// Eight integers in the order saveOwn writes them. A kNotSet value is stored and loaded like any
// other, so a setting that was never given is still open when afterCreate runs.
int Trackbar::loadOwn(BIOSTRUCT* s, LONG bytes) {
  if (int rc = readInts(s, &bytes, &style_, &min_, &max_, &selStart_, &selEnd_, &line_, &page_, &ticFreq_)) return rc;
  deriveBits();
  return 0;
}
int Trackbar::saveOwn(BIOSTRUCT* s) const {
  return writeInts(s, style_, min_, max_, selStart_, selEnd_, line_, page_, ticFreq_);
}

// ---------------------------------------------------------------------------------------------
// Spin box: a read-only edit and an up-down control at its right.
namespace {
// The up-down class's own window procedure, shared by all spin boxes because their arrow windows
// have the same class.
WNDPROC gUpDownProc = nullptr;
// Takes the up and down keys away from the control and steps by one within the range, whichever
// end is larger. At position 10 of 0 to 10 the up key gives 11, which is out of range, so nothing
// is sent.
LRESULT CALLBACK spinKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == WM_KEYDOWN || message == WM_KEYUP) && (wParam == VK_UP || wParam == VK_DOWN)) {
    // One step a press: on key-down; the key-up is taken without stepping.
    if (message == WM_KEYDOWN) {
      const int pos = int(std::int16_t(LOWORD(SendMessageA(window, UDM_GETPOS, 0, 0))));
      // The reply carries the maximum in the low word and the minimum in the high word. The casts
      // to 16 signed bits restore negative ends: 0xFFFB is -5, not 65531.
      const LRESULT range = SendMessageA(window, UDM_GETRANGE, 0, 0);
      const int lo = std::int16_t(HIWORD(range)), hi = std::int16_t(LOWORD(range));
      const int next = pos + (wParam == VK_UP ? 1 : -1);
      if (next >= (lo < hi ? lo : hi) && next <= (lo < hi ? hi : lo))
        SendMessageA(window, UDM_SETPOS, 0, MAKELPARAM(next, 0));
    }
    return 0;
  }
  return CallWindowProcA(gUpDownProc, window, message, wParam, lParam);
}
// A quarter of the width, up to the system's scroll-bar arrow width. If that is 17, a control 40
// wide gets 10 and one 200 wide gets 17.
int arrowWidth(int width) {
  const int w = width / 4, most = GetSystemMetrics(SM_CXHSCROLL);
  return w < most ? w : most;
}
}  // namespace
SpinBox::~SpinBox() = default;
HWND SpinBox::makeWindow(const char*) {
  const int arrow = arrowWidth(width_);
  buddy_ = makeChild("edit", "", 0x50800000, x_, y_, width_ - arrow, height_);
  if (!buddy_) return nullptr;
  SendMessageA(buddy_, EM_SETREADONLY, TRUE, 0);
  HWND up = makeChild(UPDOWN_CLASSA, "", 0x50800027, 0, 0, arrow, height_);
  if (!up) return nullptr;
  WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(up, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(spinKeys)));
  // Kept from the first spin box; spinKeys needs it for every message it does not handle itself.
  if (!gUpDownProc) gUpDownProc = old;
  SendMessageA(up, UDM_SETBUDDY, WPARAM(buddy_), 0);
  // Set before the call to move, which returns early without a window. The up-down window was
  // created at 0, 0, and move puts it beside the edit.
  window_ = up;
  move(RECT{x_, y_, x_ + width_, y_ + height_}, true);
  // The stored range is the control's range.
  SendMessageA(up, UDM_SETRANGE, 0, MAKELPARAM(max_, min_));
  return up;
}
// Replaces the common version because two windows share the rectangle. With an arrow width of 17,
// a rectangle from x 10 to 210 gives an edit of 183 at x 10 and the arrows at x 193.
void SpinBox::move(const RECT& r, bool repaint) {
  x_ = r.left, y_ = r.top, width_ = r.right - r.left, height_ = r.bottom - r.top;
  if (!window_ || !buddy_) return;
  const int arrow = arrowWidth(width_);
  MoveWindow(buddy_, x_, y_, width_ - arrow, height_, repaint);
  MoveWindow(window_, x_ + width_ - arrow, y_, arrow, height_, repaint);
  if (repaint) {
    InvalidateRect(buddy_, nullptr, TRUE);
    UpdateWindow(buddy_);
    UpdateWindow(window_);
  }
}
int SpinBox::minimum() const { return std::int16_t(HIWORD(send(UDM_GETRANGE))); }
int SpinBox::maximum() const { return std::int16_t(LOWORD(send(UDM_GETRANGE))); }
// Each end is limited so that it fits a signed 16-bit word: -50000 to 50000 becomes -32767 to
// 32767. Negative values are allowed, unlike in the progress bar. Without a window the range waits
// in the members until makeWindow sends it.
void SpinBox::setRange(int minimum, int maximum) {
  min_ = minimum < -32767 ? -32767 : minimum;
  max_ = maximum > 32767 ? 32767 : maximum;
  if (window_) send(UDM_SETRANGE, 0, MAKELPARAM(max_, min_));
}
int SpinBox::position() const { return int(std::int16_t(LOWORD(send(UDM_GETPOS)))); }
bool SpinBox::getValue(ValueProp* v) { return rangedGet(v, min_, max_, position()); }
bool SpinBox::setValue(ValueProp* v) {
  // Only a long value, 0 as well as any other.
  std::int32_t n = 0;
  return rangedSet(v, min_, max_, false, &n) && (send(UDM_SETPOS, 0, MAKELPARAM(n, 0)), true);
}
int SpinBox::loadOwn(BIOSTRUCT* s, LONG bytes) { return readInts(s, &bytes, &min_, &max_); }
int SpinBox::saveOwn(BIOSTRUCT* s) const { return writeInts(s, min_, max_); }

// ---------------------------------------------------------------------------------------------
std::unique_ptr<ControlDriver> MakeDriver(const char* className, IUnknown* owner, HWND parent) {
  // Names are compared without regard to case, and an unknown one gives null. "spinbox" names the
  // edit and arrows as a pair; the window itself has the up-down class, which is what displayName
  // looks for.
  if (!className) return nullptr;
  std::unique_ptr<ControlDriver> d;
  std::uint8_t nn = 0;
  if (!strcasecmp(className, "msctls_progress32")) d = std::make_unique<ProgressBar>(owner, parent), nn = 0x10;
  else if (!strcasecmp(className, "listbox")) d = std::make_unique<ListBox>(owner, parent), nn = 0x20;
  else if (!strcasecmp(className, "msctls_trackbar32")) d = std::make_unique<Trackbar>(owner, parent), nn = 0x30;
  else if (!strcasecmp(className, "spinbox")) d = std::make_unique<SpinBox>(owner, parent), nn = 0x40;
  else if (!strcasecmp(className, "combobox")) d = std::make_unique<ComboBox>(owner, parent), nn = 0x50;
  else return nullptr;
  // nn tells the controls apart: the list box with 0x20 gets identifiers ending in 21 and 23. The
  // events identifier ends in 00 for all of them, since they share one events interface.
  d->controlIid = controlGuid(nn | 1);
  d->clsid = controlGuid(nn | 3);
  d->eventsIid = controlGuid(0);
  return d;
}

// ---------------------------------------------------------------------------------------------
// Control events.
namespace {
constexpr UINT kListKey = 46;  // the list box's own number for a key press
// The last column selects the argument that build makes: 0 for none, 1 for the position, 2 for the
// key. An id of 0 raises nothing. Rows for the same message and code must stand next to each
// other, because walk stops at the first row that differs.
constexpr ControlEvents::Entry kListMap[] = {
    {WM_COMMAND, LBN_DBLCLK, 700, 0, 0},
    {WM_COMMAND, LBN_SELCHANGE, 701, 0, 0},
    {kListKey, 0, 703, 0, 2},
};
constexpr ControlEvents::Entry kComboMap[] = {{WM_COMMAND, CBN_SELCHANGE, 900, 0, 0}};
constexpr ControlEvents::Entry kSpinMap[] = {{WM_NOTIFY, int(UDN_DELTAPOS), 600, 0, 0}};
constexpr ControlEvents::Entry kTrackMap[] = {
    {WM_HSCROLL, TB_BOTTOM, 800, 0, 0},         {WM_HSCROLL, TB_ENDTRACK, 801, 0, 0},
    {WM_HSCROLL, TB_LINEDOWN, 802, 0, 0},       {WM_HSCROLL, TB_LINEUP, 803, 0, 0},
    {WM_HSCROLL, TB_PAGEDOWN, 804, 0, 0},       {WM_HSCROLL, TB_PAGEUP, 805, 0, 0},
    {WM_HSCROLL, TB_THUMBPOSITION, 806, 0, 1},  {WM_HSCROLL, TB_THUMBTRACK, 807, 0, 1},
    {WM_HSCROLL, TB_TOP, 808, 0, 0},            {WM_HSCROLL, 9, 809, 0, 0},
};
template <std::size_t N>
void useMap(const ControlEvents::Entry (&m)[N], const ControlEvents::Entry** map, int* count) {
  *map = m;
  *count = int(N);
}
}  // namespace

// The point and the container get the site as their outer object, so their IUnknown calls go to
// the site. A class without a map, such as the progress bar, has a connection point but no events
// to look up.
ControlEvents::ControlEvents(IUnknown* site, const char* className, const IID& events)
    : ComObject("ControlEvents", site),
      point_(new com::ConnectionPoint(site, events)),
      container_(new com::CPContainer(site)) {
  container_->add(point_);
  const char* c = className ? className : "";
  if (!strcasecmp(c, "listbox")) useMap(kListMap, &map_, &count_);
  else if (!strcasecmp(c, "combobox")) useMap(kComboMap, &map_, &count_);
  else if (!strcasecmp(c, "spinbox")) useMap(kSpinMap, &map_, &count_);
  else if (!strcasecmp(c, "msctls_trackbar32")) useMap(kTrackMap, &map_, &count_);
}
ControlEvents::~ControlEvents() {
  // The point and the container count on the site; they are this object's own parts.
  delete point_;
  delete container_;
}
HRESULT ControlEvents::match(REFIID iid, void** out) {
  if (iid != IID_IConnectionPointContainer) return E_NOINTERFACE;
  // This count lands on the site, the container's controlling unknown, so a caller holding the
  // interface keeps the whole site alive.
  container_->AddRef();
  *out = static_cast<IConnectionPointContainer*>(container_);
  return S_OK;
}
// Fills the arguments from the wParam that find stored. With 0x002A0004, kind 1 takes the signed
// high word, 42, and kind 2 the low word, 4. params_ points into args_, so both are members and
// last until the event has been sent.
void ControlEvents::build(const Entry& e) {
  params_ = DISPPARAMS{};
  if (!e.arguments) return;
  VariantInit(&args_[0]);
  args_[0].vt = VT_I4;
  args_[0].lVal = e.arguments == 1 ? LONG(std::int16_t(HIWORD(wParam_))) : LONG(LOWORD(wParam_));
  params_.rgvarg = args_;
  params_.cArgs = 1;
}
// Remembers the first matching row and the message parameters for fire and fireAfter. Without a
// match matched_ becomes -1, which makes both of them do nothing.
int ControlEvents::find(UINT message, int code, WPARAM wParam, LPARAM lParam) {
  for (int i = 0; i < count_; ++i)
    if (map_[i].message == message && map_[i].code == code) {
      matched_ = i;
      wParam_ = wParam;
      lParam_ = lParam;
      build(map_[i]);
      return 1;
    }
  matched_ = -1;
  return 0;
}
void ControlEvents::fireOne(DISPID id) {
  IEnumConnections* e = nullptr;
  if (FAILED(point_->EnumConnections(&e))) return;
  CONNECTDATA c{};
  ULONG got = 0;
  // The count has to be tested too: at the end Next returns S_FALSE, which SUCCEEDED accepts. Each
  // entry comes with a reference to its sink, released as soon as the dispatch interface has been
  // asked for.
  while (SUCCEEDED(e->Next(1, &c, &got)) && got == 1 && c.pUnk) {
    void* d = nullptr;
    const HRESULT hr = c.pUnk->QueryInterface(IID_IDispatch, &d);
    c.pUnk->Release();
    if (FAILED(hr)) break;
    auto* dispatch = static_cast<IDispatch*>(d);
    dispatch->Invoke(id, IID_NULL, 0x800, DISPATCH_METHOD, &params_, nullptr, nullptr, nullptr);
    dispatch->Release();
  }
  e->Release();
}
// Starts at the row find matched and goes on through its neighbours with the same message and
// code, so one notification can raise several events. The arguments are rebuilt per row because
// rows may differ in kind.
void ControlEvents::walk(bool after) {
  if (matched_ < 0) return;
  const Entry& first = map_[matched_];
  for (int i = matched_; i < count_ && map_[i].message == first.message && map_[i].code == first.code; ++i) {
    build(map_[i]);
    if (DISPID id = after ? map_[i].after : map_[i].before) fireOne(id);
  }
}
void ControlEvents::fire() { walk(false); }
// Ends the round: with matched_ at -1 a further fire or fireAfter does nothing until find matches
// again.
void ControlEvents::fireAfter() {
  walk(true);
  matched_ = -1;
}
int ControlEvents::deliver(UINT message, int code, WPARAM wParam, LPARAM lParam) {
  if (!find(message, code, wParam, lParam)) return 0;
  fire();
  fireAfter();
  return 1;
}

// The numbers are the dispatch ids of the event maps above and must change together with them. Key
// and Position are the I4 argument that build supplies. The caller receives a reference of its own
// to release.
ITypeInfo* ControlEventsTypeInfo() {
  // The events of the five controls share one interface; a position or key rides along.
  static constexpr const char* kEvents =
      "600 Change func VOID\n"
      "700 DoubleClick func VOID\n"
      "701 SelectionChange func VOID\n"
      "703 KeyPress func VOID Key:I4\n"
      "800 Bottom func VOID\n"
      "801 EndTrack func VOID\n"
      "802 LineDown func VOID\n"
      "803 LineUp func VOID\n"
      "804 PageDown func VOID\n"
      "805 PageUp func VOID\n"
      "806 ThumbPosition func VOID Position:I4\n"
      "807 ThumbTrack func VOID Position:I4\n"
      "808 Top func VOID\n"
      "809 Changed func VOID\n"
      "900 ListSelectionChange func VOID\n";
  // Built at the first call and kept for the life of the process. A failed build is remembered as
  // null and not tried again.
  static ITypeInfo* info = [] {
    ITypeInfo* made = nullptr;
    return SUCCEEDED(vrplat::ole::TypeInfoFromText(kEvents, &made)) ? made : nullptr;
  }();
  if (info) info->AddRef();
  return info;
}

// ---------------------------------------------------------------------------------------------
// The native-control site.
NativeSite::NativeSite(void* owner) : ComObject("NWCSite", nullptr), owner_(owner) {}
// The brushes hang on the windows as properties, so they are collected while the windows exist.
// The hooks come off because they refer to this object. disconnect needs the driver, and the
// driver's connection point belongs to events_, so the order is disconnect, driver, events.
NativeSite::~NativeSite() {
  HWND w = driver_ ? driver_->window() : nullptr;
  HBRUSH brushes[4] = {};
  if (w && IsWindow(w)) {
    HWND child = GetWindow(w, GW_CHILD);
    if (!child) child = driver_->buddy();
    brushes[0] = static_cast<HBRUSH>(GetPropA(w, "fb"));
    brushes[1] = static_cast<HBRUSH>(GetPropA(w, "bb"));
    if (child) {
      brushes[2] = static_cast<HBRUSH>(GetPropA(child, "fb"));
      brushes[3] = static_cast<HBRUSH>(GetPropA(child, "bb"));
    }
    UnhookNativeWindow(w, this);
  }
  for (HBRUSH b : brushes)
    if (b) DeleteObject(b);
  disconnect();
  driver_.reset();
  delete events_;
}
HRESULT NativeSite::match(REFIID iid, void** out) {
  if (events_ && iid == IID_IConnectionPointContainer) {
    void* p = nullptr;
    // Asks the inner unknown on purpose: the controlling unknown of events_ is this site, so the
    // ordinary route would come straight back to this method without end.
    const HRESULT hr = events_->inner()->QueryInterface(iid, &p);
    *out = p;
    return hr;
  }
  // Scripts reach the control through its dispatch and class information, made from the
  // control type library; neither is built yet.
  return E_NOINTERFACE;
}
// Reads the class name, then gives the driver the bytes that remain. There is no form yet, so the
// driver starts without a parent and attach supplies it. For an unknown class the name is kept,
// the rest is left unread and the result is 0.
int NativeSite::load(BIOSTRUCT* s, LONG bytes) {
  std::string name;
  if (int rc = readBytes(s, &bytes, bytes, &name)) return rc;
  // Shortened after the whole name has been read, so the stream still stands at the driver's data.
  if (name.size() > kClassNameMax) name.resize(kClassNameMax);
  className_ = name;
  driver_ = MakeDriver(className_.c_str(), inner(), nullptr);
  return driver_ ? driver_->load(s, bytes) : 0;
}
int NativeSite::save(BIOSTRUCT* s) const {
  if (int rc = writeBytes(s, className_)) return rc;
  return driver_ ? driver_->save(s) : 0;
}
// For a control that has no driver yet. True means the name was accepted; driver_ is still null if
// MakeDriver does not know the class.
bool NativeSite::define(const char* className) {
  if (driver_ || !className) return false;
  className_ = className;
  if (className_.size() > kClassNameMax) className_.resize(kClassNameMax);
  driver_ = MakeDriver(className_.c_str(), inner(), nullptr);
  return true;
}
// Uses the driver from load or define if there is one, and otherwise makes it from the class name.
// The parent must be set before create, which makes the child windows in it. Events come last, and
// connect fails until they exist.
bool NativeSite::attach(HWND form, const char* className, const RECT& r) {
  form_ = form;
  if (className) {
    className_ = className;
    if (className_.size() > kClassNameMax) className_.resize(kClassNameMax);
  }
  if (driver_) driver_->setParent(form);
  else driver_ = MakeDriver(className_.c_str(), inner(), form);
  if (!driver_) return false;
  if (!driver_->create(driver_->text().c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top)) return false;
  state |= kOwnerShown;
  HWND w = driver_->window();
  HookNativeWindow(w, this);
  SetPropA(w, "nwc", reinterpret_cast<HANDLE>(1));
  // A combo box may have windows of its own inside, and the spin box's edit is a sibling rather
  // than a child, so both kinds are hooked separately.
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) HookNativeWindow(c, this);
  if (driver_->buddy()) HookNativeWindow(driver_->buddy(), this);
  delete events_;
  events_ = new ControlEvents(inner(), className_.c_str(), driver_->eventsIid);
  return true;
}
// One sink at a time: an earlier one is disconnected first. The driver's query on inner() comes
// back through match to the container in events_, where the sink is registered. The site holds its
// own reference to the sink until disconnect.
HRESULT NativeSite::connect(IUnknown* sink) {
  if (!driver_ || !events_ || !sink) return E_FAIL;
  disconnect();
  const HRESULT hr = driver_->connectEvents(inner(), sink, driver_->eventsIid);
  if (SUCCEEDED(hr)) {
    sink->AddRef();
    sink_ = sink;
  }
  return hr;
}
// The sink is taken off the connection point before the site's reference is released. With no sink
// this does nothing and returns 0.
HRESULT NativeSite::disconnect() {
  HRESULT hr = 0;
  if (sink_ && driver_) hr = driver_->disconnectEvents();
  if (sink_) sink_->Release();
  sink_ = nullptr;
  return hr;
}
// Goes by the class of the actual window rather than className_, which is why the spin box appears
// here as msctls_updown32. Without a live window, or for a class not in the table, the name is
// empty.
std::string NativeSite::displayName() const {
  HWND w = driver_ ? driver_->window() : nullptr;
  char cls[64] = "";
  if (!w || !IsWindow(w) || !GetClassNameA(w, cls, sizeof cls)) return {};
  static constexpr struct {
    const char* cls;
    UINT id;
    const char* text;
  } kNames[] = {{"msctls_trackbar32", 28945, "Trackbar"},
                {"listbox", 28942, "List Box"},
                {"combobox", 28943, "Combo Box"},
                {"msctls_updown32", 28944, "Spin Box"},
                {"msctls_progress32", 28941, "Progress Bar"}};
  for (const auto& n : kNames)
    if (!strcasecmp(cls, n.cls)) {
      char text[32] = "";
      // The string resource comes first, so the name can be translated; the built-in English text
      // is used when the program has no such resource.
      if (LoadStringA(GetModuleHandleA(nullptr), n.id, text, sizeof text) > 0) return text;
      return n.text;
    }
  return {};
}

}  // namespace layoutrt::nwc
