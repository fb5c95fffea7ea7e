// Native controls of forms: the five control drivers (progress bar, list box, trackbar, spin
// box, combo box), the native-control site that owns a driver and stores it in the form file,
// and the control events that reach the sinks connected to the site's connection point.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "comobjects.h"
#include "win32/user.h"

struct BIOSTRUCT;
struct ValueProp;

namespace layoutrt::nwc {

constexpr std::int32_t kNotSet = INT32_MIN;  // a trackbar setting taken from the control
constexpr std::size_t kClassNameMax = 259;
constexpr std::uint32_t kOwnerShown = 0x40;     // the control window is shown
constexpr std::uint32_t kOwnerNoFocus = 0x200;  // the object refuses focus changes

// Drives one control window; owned by its site. Lifetime is the site's, not COM's.
class LRTAPI ControlDriver {
 public:
  ControlDriver(IUnknown* owner, HWND parent) : owner_(owner), parent_(parent) {}
  ControlDriver(const ControlDriver&) = delete;
  ControlDriver& operator=(const ControlDriver&) = delete;
  virtual ~ControlDriver();

  // Creates the window with the text in the parent at (x, y, width, height) pixels.
  bool create(const char* text, int x, int y, int width, int height);
  void show(bool shown);
  virtual void move(const RECT& r, bool repaint);
  HWND window() const { return window_; }
  HWND buddy() const { return buddy_; }
  void setParent(HWND parent) { parent_ = parent; }
  const std::string& text() const { return text_; }
  int x() const { return x_; }
  int y() const { return y_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The stored form: geometry, visible flag, text, then the member's own settings; `bytes` is
  // what the stored form may take of the stream.
  int load(BIOSTRUCT* s, LONG bytes);
  int save(BIOSTRUCT* s) const;

  virtual bool getValue(ValueProp* v) = 0;
  virtual bool setValue(ValueProp* v) = 0;

  HRESULT connectEvents(IUnknown* site, IUnknown* sink, const IID& events);
  HRESULT disconnectEvents();

  GUID controlIid{}, eventsIid{}, clsid{};

 protected:
  virtual HWND makeWindow(const char* text) = 0;
  virtual void afterCreate() {}
  virtual int loadOwn(BIOSTRUCT*, LONG) { return 0; }
  virtual int saveOwn(BIOSTRUCT*) const { return 0; }
  HWND makeChild(const char* cls, const char* text, DWORD style, int x, int y, int w, int h) const;
  LRESULT send(UINT m, WPARAM w = 0, LPARAM l = 0) const { return SendMessageA(window_, m, w, l); }

  IUnknown* owner_;
  HWND window_ = nullptr;
  HWND buddy_ = nullptr;  // the spin box's edit
  HWND parent_;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  int visible_ = 1;
  std::string text_;
};

class LRTAPI ProgressBar final : public ControlDriver {
 public:
  using ControlDriver::ControlDriver;
  int position() const;
  int setPosition(int p);
  // Bounds the range to 0..32767 and the step to 0..32767 (1 outside), keeps and applies them.
  int setRange(int minimum, int maximum, int step);
  int stepIt();
  int minimum() const { return min_; }
  int maximum() const { return max_; }
  int step() const { return step_; }
  bool getValue(ValueProp* v) override;
  bool setValue(ValueProp* v) override;

 protected:
  HWND makeWindow(const char* text) override;
  void afterCreate() override;
  int loadOwn(BIOSTRUCT* s, LONG bytes) override;
  int saveOwn(BIOSTRUCT* s) const override;

 private:
  int min_ = 0, max_ = 0, step_ = 0;
};

// The items of a list or combo box, as text.
class LRTAPI ItemList : public ControlDriver {
 public:
  using ControlDriver::ControlDriver;
  int count() const;
  int add(const char* text);
  int remove(int i);
  int find(const char* text) const;
  bool text(int i, std::string* out) const;
  int clear();
  bool getValue(ValueProp* v) override;
  bool setValue(ValueProp* v) override;

 protected:
  virtual int currentIndex() const = 0;
  UINT count_ = 0, add_ = 0, delete_ = 0, find_ = 0, textLen_ = 0, getText_ = 0, reset_ = 0;
};

class LRTAPI ListBox final : public ItemList {
 public:
  ListBox(IUnknown* owner, HWND parent);
  int multipleSelection() const { return multiple_; }
  // Makes the window again with the other selection style at the same place; the items are
  // carried over.
  int setMultipleSelection(int flag);
  int currentSelection() const;
  int setCurrentSelection(int i);
  int selectedCount() const;
  int selectRange(int first, int last);
  // The selected indexes as "i,j,k", or empty without a selection.
  std::string selectedItems() const;

 protected:
  HWND makeWindow(const char* text) override;
  int loadOwn(BIOSTRUCT* s, LONG bytes) override;
  int saveOwn(BIOSTRUCT* s) const override;
  int currentIndex() const override;

 private:
  int multiple_ = 0;
};

class LRTAPI ComboBox final : public ItemList {
 public:
  ComboBox(IUnknown* owner, HWND parent);
  int currentSelection() const;

 protected:
  HWND makeWindow(const char* text) override;
  int currentIndex() const override { return currentSelection(); }

 private:
  DWORD style_ = 0x50000000;
};

class LRTAPI Trackbar final : public ControlDriver {
 public:
  using ControlDriver::ControlDriver;
  int style() const { return style_; }
  int setStyle(int s);
  int position() const;
  int setPosition(int p);
  int rangeMin() const { return min_; }
  int rangeMax() const { return max_; }
  int setRangeMin(int v);
  int setRangeMax(int v);
  int lineSize() const { return line_; }
  int setLineSize(int v);
  int pageSize() const { return page_; }
  int setPageSize(int v);
  int selectionStart() const { return selStart_; }
  int setSelectionStart(int v);
  int selectionEnd() const { return selEnd_; }
  int setSelectionEnd(int v);
  int tickFrequency() const { return ticFreq_; }
  int setTickFrequency(int v);
  int setTickMarks(int t);
  int setTickPlacement(int t);
  int setOrientation(int o);
  int setSelectionRangeEnabled(int flag);
  bool getValue(ValueProp* v) override;
  bool setValue(ValueProp* v) override;

 protected:
  HWND makeWindow(const char* text) override;
  void afterCreate() override;
  int loadOwn(BIOSTRUCT* s, LONG bytes) override;
  int saveOwn(BIOSTRUCT* s) const override;

 private:
  void deriveBits();
  int orientation_ = 0, ticks_ = 1, placement_ = 0, style_ = 0;
  int min_ = 0, max_ = 10;
  int selStart_ = kNotSet, selEnd_ = kNotSet, line_ = kNotSet, page_ = kNotSet, ticFreq_ = kNotSet;
};

class LRTAPI SpinBox final : public ControlDriver {
 public:
  using ControlDriver::ControlDriver;
  ~SpinBox() override;
  int minimum() const;
  int maximum() const;
  // Bounds to -32767..32767, keeps and applies the range.
  void setRange(int minimum, int maximum);
  int position() const;
  void move(const RECT& r, bool repaint) override;
  HWND updown() const { return window_; }
  bool getValue(ValueProp* v) override;
  bool setValue(ValueProp* v) override;

 protected:
  HWND makeWindow(const char* text) override;
  int loadOwn(BIOSTRUCT* s, LONG bytes) override;
  int saveOwn(BIOSTRUCT* s) const override;

 private:
  int min_ = 0, max_ = 100;
};

// The driver of a window class name (any case), or null for a class that is not one of the five.
LRTAPI std::unique_ptr<ControlDriver> MakeDriver(const char* className, IUnknown* owner, HWND parent);

// The message-to-event table of one control kind and the firing of its events to the sinks
// connected to its connection point.
class LRTAPI ControlEvents final : public com::ComObject {
 public:
  struct Entry {
    UINT message;
    int code;
    DISPID before, after;
    int arguments;  // 0 none, 1 the high word of wParam, 2 the low word
  };
  ControlEvents(IUnknown* site, const char* className, const IID& events);
  ~ControlEvents() override;
  com::CPContainer* container() const { return container_; }
  com::ConnectionPoint* point() const { return point_; }

  // Looks up (message, code): 1 with the entry kept for firing, else 0.
  int find(UINT message, int code, WPARAM wParam, LPARAM lParam);
  void fire();
  void fireAfter();
  // find, then fire and fire after: 1 when the message had an entry.
  int deliver(UINT message, int code, WPARAM wParam, LPARAM lParam);

 protected:
  HRESULT match(REFIID iid, void** out) override;

 private:
  void build(const Entry& e);
  void fireOne(DISPID id);
  void walk(bool after);
  com::ConnectionPoint* point_;
  com::CPContainer* container_;
  const Entry* map_ = nullptr;
  int count_ = 0;
  int matched_ = -1;
  WPARAM wParam_ = 0;
  LPARAM lParam_ = 0;
  VARIANT args_[32] = {};
  DISPPARAMS params_ = {};
};

// The site of a native control: owns the driver, its window in the form and its events.
class LRTAPI NativeSite final : public com::ComObject {
 public:
  // `owner` is the form's object that holds the control (the window property "UIO_OLE").
  explicit NativeSite(void* owner);
  ~NativeSite() override;

  // Reads the class name and the driver's stored form (an unknown class: the name only).
  int load(BIOSTRUCT* s, LONG bytes);
  int save(BIOSTRUCT* s) const;
  // Names the control's window class and makes its driver, before the control has a window
  // (an unknown class: the name only). False when it has a driver already.
  bool define(const char* className);
  // Places the control in the form's window at `pixels`, hooks it and makes its events.
  bool attach(HWND form, const char* className, const RECT& pixels);
  // Connects an event sink to the control's events (Advise on the site's point).
  HRESULT connect(IUnknown* sink);
  HRESULT disconnect();

  ControlDriver* driver() const { return driver_.get(); }
  ControlEvents* events() const { return events_; }
  const char* className() const { return className_.c_str(); }
  void* owner() const { return owner_; }
  HWND form() const { return form_; }
  std::uint32_t state = 0;      // kOwnerShown
  std::uint32_t modeBits = 0;   // 0x80000: the keyboard goes to the form
  bool designMode = false;
  // The object's text and background colours: RGB, or 0x80000000 and a system colour index.
  std::uint32_t textColour = 0x80000008, backColour = 0x80000005;
  bool getValue(ValueProp* v) { return driver_ && driver_->getValue(v); }
  bool setValue(ValueProp* v) { return driver_ && driver_->setValue(v); }
  // "Trackbar", "List Box", ... of the control window's class, or "".
  std::string displayName() const;

 protected:
  HRESULT match(REFIID iid, void** out) override;

 private:
  void* owner_;
  HWND form_ = nullptr;
  std::string className_;
  std::unique_ptr<ControlDriver> driver_;
  ControlEvents* events_ = nullptr;
  IUnknown* sink_ = nullptr;
};

// The type information of the events interface every native control fires (a new reference),
// or null when it cannot be made.
LRTAPI ITypeInfo* ControlEventsTypeInfo();

// The window procedure of native controls (run family): hooking ties a window to its site.
LRTAPI void HookNativeWindow(HWND window, NativeSite* site);
LRTAPI void UnhookNativeWindow(HWND window, NativeSite* site);
LRTAPI NativeSite* NativeSiteOfWindow(HWND window);

}  // namespace layoutrt::nwc
