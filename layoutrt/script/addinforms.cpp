// The AddInForm methods: each forwards the script's request to the add-in form the value holds,
// or finds or attaches one through the form providers of the desktop's add-in objects. Every
// call into an add-in runs guarded: the interpreter's environment is saved and restored around
// it, and a fault or an exception inside the add-in fails the method with the error logged
// for it, after what the method holds (providers, texts) is released once.
#include <cctype>
#include <climits>
#include <memory>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "kelexec/kelexec.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/addinform.h"
#include "maker/dsgnsvc.h"
#include "win32/gdi.h"
#include "win32/ole.h"
#include "win32/user.h"

#include "scriptargs.h"

namespace lraddinform {

using A = kelDatum* const*;
using D = kelDatum;

constexpr int kUnassigned = 34832, kNoMemory = 34822, kFixedArray = 34947,
              kNotOpen = 34995, kNotOpenWindow = 34994, kInternal = 33026;

// Marked noreturn because callers go on as if the checked condition held: isOpen, for one, uses
// this as its last step for a lost window, and enumForms reads the array straight after its
// checks.
[[noreturn]] void raise(int code, const char* text = nullptr) {
  kelScriptError e{kelMsgClass, code};
  e.text = text;
  kelRaise(e);
}
using lrscriptargs::raiseConversion;

// ---- what a method holds while it runs -----------------------------------------------------

struct Text {
  // Owns one BSTR for the length of a scope. Copying is deleted because two holders would free the
  // same string. The add-in only borrows b, so a Text must outlive the guarded call that passes
  // it.
  BSTR b = nullptr;
  explicit Text(const std::string& s) : b(kelBSTROfText(s)) {}
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text() { SysFreeString(b); }
};
// An answer the add-in hands over.
std::string taken(BSTR b) {
  // Takes over the BSTR: the text is copied first and the string freed after, so the caller must
  // not touch b again. SysFreeString accepts null, which is what b still is when the add-in hands
  // back no string.
  std::string s = kelTextOfBSTR(b);
  SysFreeString(b);
  return s;
}

// Providers held once each, released when the holder goes (also while it is being filled).
struct ProviderList : std::vector<IAddInFormProvider*> {
  ProviderList() = default;
  ProviderList(const ProviderList&) = delete;
  ProviderList& operator=(const ProviderList&) = delete;
  // Each pointer in the list stands for one reference obtained through QueryInterface, so each
  // gets exactly one Release. This is also why the list cannot be copied.
  ~ProviderList() {
    for (IAddInFormProvider* p : *this) p->Release();
  }
};
// The form providers of the desktop's add-in objects, in the list's order.
struct Providers {
  // The references sit in a member with its own destructor, not in Providers itself. When the
  // constructor throws halfway, ~Providers does not run, but the finished member is still
  // destroyed and releases what was gathered so far.
  ProviderList list;
  explicit Providers(std::int32_t* forms = nullptr);
};

// ---- the guard ---------------------------------------------------------------------------

template <typename Call>
struct GuardedCall {
  Call* call;
  // Tells guarded about an exception that run swallowed, since run returns 0 in that case too.
  bool failed = false;
  static LONG run(void* self) {
    auto* g = static_cast<GuardedCall*>(self);
    try {
      (*g->call)();
    } catch (const kelexec::kelScriptFailure&) {
      // The add-in raised an error through the desktop: it is on the error stack.
      g->failed = true;
    } catch (const VrRaisedException&) {
      // This handler has to stand before the catch-all. Otherwise the guard's exception would be
      // absorbed here as an ordinary C++ one and RunGuarded would not get to see it.
      throw;  // the guard's own form of a raised exception
    } catch (...) {
      // A foreign C++ exception has put nothing on the error stack itself, so an internal error is
      // logged for it here, unlike the script failure above.
      if (APInfo* app = AppGetInfo()) LogErrorStack(app, kInternal, 1);
      g->failed = true;
    }
    return 0;
  }
};

// Runs the call between saving and restoring the interpreter's environment. It returns normally
// only on success; a fault (nonzero code) or a swallowed exception (failed) ends in a thrown
// script failure, which unwinds the calling method so that its Text and Providers holders release
// what they own.
template <typename Call>
void guarded(Call call) {
  kelexec::kelSavedEnv saved{};
  kelexec::kelSaveEnv(&saved);
  GuardedCall<Call> g{&call};
  const DWORD code = RunGuarded(AppGetInfo(), &GuardedCall<Call>::run, &g, nullptr);
  // Restored before the outcome is looked at, so the success path and the failure path both leave
  // with the caller's environment.
  kelexec::kelRestoreEnv(&saved);
  if (!code && !g.failed) return;
  DWORD top = 0;
  if (APInfo* app = AppGetInfo()) {
    GetErrorStack(app, 0, &top, nullptr, nullptr, nullptr);
    // The generic error is added only when the stack reports none, so a failure does not go
    // without a message and a more precise one logged earlier stays on top.
    if (!top) LogErrorStack(app, kInternal, 1);
  }
  kelexec::kelTFFail();
  throw kelexec::kelScriptFailure{};
}

// Walks the desktop's add-in objects and keeps those that answer for the provider interface. When
// forms is given it receives the sum of their form counts; it is zeroed first, so it is 0 also
// when there is no add-in list.
Providers::Providers(std::int32_t* forms) {
  if (forms) *forms = 0;
  AppExtInfo* ext = AppGetCPPInfo();
  auto* objects = ext ? static_cast<DSObjectList*>(ext->addins) : nullptr;
  if (!objects) return;
  for (int i = 0; i < objects->GetCount(); ++i) {
    auto* object = static_cast<IUnknown*>(objects->GetAt(i));
    if (!object) continue;
    list.reserve(list.size() + 1);  // keeping the answer cannot fail after it is given
    guarded([&] {
      void* p = nullptr;
      // An object without the interface is no failure: returning from the lambda merely passes
      // over it.
      if (object->QueryInterface(IID_IAddInFormProvider, &p) != S_OK || !p) return;
      auto* provider = static_cast<IAddInFormProvider*>(p);
      // Stored before GetFormCount is called. If that call fails, the reference already belongs to
      // the list and is released during unwinding.
      list.push_back(provider);
      if (forms) *forms += provider->GetFormCount();
    });
  }
}

// ---- checks and arguments ----------------------------------------------------------------

IAddInForm* heldOf(D* value) { return kelAddInFormHeld(kelAddInFormOf(value)); }

// The handle is asked from the add-in and then checked with IsWindow, since an add-in may still
// report a window that has been destroyed. The raising flag covers only the missing window; a
// failure inside the add-in throws in either case.
bool isOpen(IAddInForm* form, bool raising) {
  if (!form) return false;
  HWND window = nullptr;
  guarded([&] { window = form->WindowHandle(); });
  if (window && IsWindow(window)) return true;
  if (raising) raise(kNotOpen);
  return false;
}
// The form to act on: none, quietly, when the value holds none; a form whose window is gone raises.
IAddInForm* checkOpen(D* value) {
  // The stack is emptied first so that errors found on it later, as guarded does, belong to the
  // present method.
  kelClearErrorStack();
  IAddInForm* form = heldOf(value);
  if (!form) return nullptr;
  isOpen(form, true);
  return form;
}

// Gives the result its class and an empty value (False, 0 or empty text) before the real work, so
// a method that ends early leaves a defined answer. A null r means there is no result to fill. A
// result of another fixed class raises a conversion error; an AnyType one takes the requested
// class.
void prepare(D* r, unsigned classId) {
  if (!r) return;
  if (r->classId != classId && r->classId != kelClassAnyType) raiseConversion(r->classId, classId);
  kelRetype(r, classId);
  if (classId == kelClassString)
    kelAssignString(r, "");
  else
    kelAssignLong(r, 0);
}
// Safe to call after an earlier prepare with the same class: the second one finds a matching class
// and just resets the value. The 1 is what the methods return, also when they end early.
int setLong(D* r, unsigned classId, std::int32_t n) {
  prepare(r, classId);
  if (r) kelAssignLong(r, n);
  return 1;
}
int setText(D* r, const std::string& s) {
  prepare(r, kelClassString);
  if (r) kelAssignString(r, s.c_str());
  return 1;
}

// An argument: unassigned raises 34832, null ends the method (false), another class is converted.
using lrscriptargs::assignedArg;
using lrscriptargs::convertedArg;
bool longArg(D* arg, std::int32_t& out) { return convertedArg<kelInitLongInt, kelLongInt>(arg, out); }
bool logicalArg(D* arg, std::uint32_t& out) { return convertedArg<kelInitLogical, kelLogical>(arg, out); }
bool numberArg(D* arg, double& out) { return convertedArg<kelInitNumber, kelNumber>(arg, out); }
bool textArg(D* arg, std::string& out) {
  D* v = assignedArg(arg);
  if (kelIsBlank(v)) return false;
  // The converted string may live in this scratch, so it has to last until kelTextOf has copied
  // the text into out.
  kelScratchString scratch;
  D* s = kelAsString(v, &scratch);
  if (!s) raiseConversion(v->classId, kelClassString);
  out = kelTextOf(s);
  return true;
}

// Twips and screen pixels.
struct Scale {
  // 96 dots per inch stands in when there is no screen context or the device reports no positive
  // value. The conversions divide by this number, so it must not become 0.
  int x = 96, y = 96;
  Scale() {
    if (HDC dc = GetDC(nullptr)) {
      if (int v = GetDeviceCaps(dc, LOGPIXELSX); v > 0) x = v;
      if (int v = GetDeviceCaps(dc, LOGPIXELSY); v > 0) y = v;
      ReleaseDC(nullptr, dc);
    }
  }
  // 1440 twips make an inch. The product is taken in 64 bits so large positions do not overflow,
  // and half the divisor is added away from zero to round. At 96 dpi 1000 twips give (96000 + 720)
  // / 1440 = 67, and -1000 give -67.
  static LONG toPixels(std::int32_t twips, int dpi) {
    const std::int64_t n = std::int64_t(twips) * dpi;
    return LONG((n >= 0 ? n + 720 : n - 720) / 1440);
  }
  // The reverse, with the same rounding. A position need not survive the round trip: 1000 twips
  // become 67 pixels at 96 dpi, and 67 pixels come back as 96480 / 96 = 1005 twips.
  static std::int32_t toTwips(LONG pixels, int dpi) {
    const std::int64_t n = std::int64_t(pixels) * 1440;
    return std::int32_t((n >= 0 ? n + dpi / 2 : n - dpi / 2) / dpi);
  }
};

// ---- finding forms -----------------------------------------------------------------------

// Asks the providers, last registered first, to attach to an open form.
bool attachOpenForm(kelAddInForm* v, LONG window, const std::string* title) {
  // The reversed walk ends at the first provider that answers with a form. When none does, the
  // value is left as it was and keeps the form it may already hold.
  Providers providers;
  IAddInForm* found = nullptr;
  for (auto p = providers.list.rbegin(); p != providers.list.rend() && !found; ++p) {
    // Built anew for each provider and freed after its turn. Without a title the add-in gets a
    // null BSTR, which keeps an attach by window or to no particular form apart from one by title.
    std::unique_ptr<Text> t = title ? std::make_unique<Text>(*title) : nullptr;
    guarded([&] { found = (*p)->AttachForm(window, t ? t->b : nullptr); });
  }
  if (!found) return false;
  kelAddInFormHold(v, found);
  return true;
}
bool findByName(kelAddInForm* v, D* nameArg) {
  std::string name;
  if (!textArg(nameArg, name)) return false;
  Text text(name);
  Providers providers;
  IAddInForm* found = nullptr;
  // Separate from found: the first provider that knows the name ends the search, even if its
  // GetForm then answers null. In that case the result is false and providers further down are not
  // asked.
  bool any = false;
  for (auto p = providers.list.rbegin(); p != providers.list.rend() && !any; ++p) {
    guarded([&] {
      const LONG index = (*p)->FindForm(text.b);
      // Index 0 is a valid form; only a negative index says that the provider does not know the
      // name.
      if (index < 0) return;
      any = true;
      found = (*p)->GetForm(index);
    });
  }
  if (!found) return false;
  kelAddInFormHold(v, found);
  return true;
}

// ---- the methods -------------------------------------------------------------------------

int attachAny(int, A a, D* r) {
  kelClearErrorStack();
  prepare(r, kelClassLogical);
  return setLong(r, kelClassLogical, attachOpenForm(kelAddInFormOf(a[0]), 0, nullptr));
}
int attachByTitle(int, A a, D* r) {
  kelClearErrorStack();
  prepare(r, kelClassLogical);
  kelAddInForm* v = kelAddInFormOf(a[0]);
  std::string title;
  // A null title ends the method with the False that prepare stored, before any provider is asked.
  if (!textArg(a[1], title)) return 1;
  return setLong(r, kelClassLogical, attachOpenForm(v, 0, &title));
}
int attachByWindow(int, A a, D* r) {
  kelClearErrorStack();
  prepare(r, kelClassLogical);
  kelAddInForm* v = kelAddInFormOf(a[0]);
  std::int32_t window = 0;
  if (!longArg(a[1], window)) return 1;
  return setLong(r, kelClassLogical, attachOpenForm(v, window, nullptr));
}

// Works in two passes over one held provider list: the constructor sums the counts to size the
// array, then the names are fetched and stored. Holding the list throughout keeps the providers
// alive between the passes.
int enumForms(int, A a, D* r) {
  kelClearErrorStack();
  prepare(r, kelClassLogical);
  D* names = a[1] ? kelResolveOperand(a[1]) : nullptr;
  if (!names || names->classId != kelClassArray) raise(kUnassigned);
  std::int32_t total = 0;
  Providers providers(&total);
  if (!kelArrayIsResizable(names)) raise(kFixedArray, "AddInForm::FormEnum");
  if (!kelArrayReSize(names, std::uint32_t(total))) raise(kNoMemory);
  std::uint32_t stored = 0;
  for (IAddInFormProvider* p : providers.list) {
    LONG count = 0;
    guarded([&] { count = p->GetFormCount(); });
    // The count is asked again and may differ from the first pass, so stored is checked against
    // the size given to the array. With a total of 3 and two providers that now report 2 each,
    // three names are stored and the fourth is left out.
    for (LONG i = 0; i < count && stored < std::uint32_t(total); ++i) {
      BSTR b = nullptr;
      guarded([&] { b = p->GetFormName(i); });
      const std::string name = taken(b);
      kelAnnn text;
      kelInitString(&text);
      kelAssignString(&text, name.c_str());
      // The temporary datum is destroyed by hand, once on each path: here before the exception
      // goes on, or after the block when the store succeeded.
      try {
        if (!kelArrayStoreAt(names, stored, &text)) raise(kNoMemory);
      } catch (...) {
        kelDestroy(&text);
        throw;
      }
      kelDestroy(&text);
      ++stored;
    }
  }
  return setLong(r, kelClassLogical, stored > 0);
}

int open(int n, A a, D* r) {
  kelClearErrorStack();
  prepare(r, kelClassLogical);
  kelAddInForm* v = kelAddInFormOf(a[0]);
  std::int32_t dialog = 0, visible = 0;
  // n counts the value itself in a[0], so open(name) comes with 2 and the form with the dialog and
  // visible flags with 4. One function therefore serves both bindings.
  const bool flags = n > 2;
  if (flags) {
    std::uint32_t d = 0, s = 0;
    if (!logicalArg(a[2], d) || !logicalArg(a[3], s)) return 1;
    dialog = d != 0;
    visible = s != 0;
  }
  // On success the value already holds the found form, in place of an earlier one, before it is
  // opened. The form is then read back from the value.
  if (!findByName(v, a[1])) return 1;
  IAddInForm* form = kelAddInFormHeld(v);
  if (flags)
    guarded([&] { form->OpenAs(dialog, visible); });
  else
    guarded([&] { form->Open(); });
  setLong(r, kelClassLogical, 1);
  // Opening can come back without a window, so the handle is checked afterwards and its absence
  // raises 34995.
  isOpen(form, true);
  return 1;
}

// close, closeQuery and the questions: False when no form is held.
template <LONG (STDMETHODCALLTYPE IAddInForm::*Ask)()>
int question(int, A a, D* r) {
  // One body for the yes-or-no requests; the template argument picks the interface method. The
  // False from prepare stays when no form is held, while a held form without its window raises
  // inside checkOpen.
  kelClearErrorStack();
  prepare(r, kelClassLogical);
  IAddInForm* form = checkOpen(a[0]);
  if (!form) return 1;
  LONG answer = 0;
  guarded([&] { answer = (form->*Ask)(); });
  // Only the low byte of the answer counts: 0xFFFF is True, but 0x100 is False. Testing the whole
  // LONG would take leftover upper bits for a yes.
  return setLong(r, kelClassLogical, (answer & 0xFF) != 0);
}
template <void (STDMETHODCALLTYPE IAddInForm::*Act)()>
int action(int, A a, D*) {
  IAddInForm* form = checkOpen(a[0]);
  if (form) guarded([&] { (form->*Act)(); });
  return 1;
}
int bringToTop(int, A a, D*) {
  IAddInForm* form = checkOpen(a[0]);
  // Both calls share one guard, so a failing Show also skips BringToTop.
  if (form) guarded([&] {
      form->Show();
      form->BringToTop();
    });
  return 1;
}
int windowHandle(int, A a, D* r) {
  prepare(r, kelClassLongInt);
  IAddInForm* form = checkOpen(a[0]);
  if (!form) return 1;
  HWND window = nullptr;
  guarded([&] { window = form->WindowHandle(); });
  // Window handles carry 32 significant bits on Windows, so the narrowing to a LongInt loses
  // nothing.
  return setLong(r, kelClassLongInt, std::int32_t(reinterpret_cast<std::intptr_t>(window)));
}

int setPosition(int, A a, D*) {
  IAddInForm* form = checkOpen(a[0]);
  if (!form) return 1;
  std::int32_t t[4];
  // The four numbers are converted before the add-in is called, so a null among them leaves the
  // form where it is.
  for (int i = 0; i < 4; ++i)
    if (!longArg(a[i + 1], t[i])) return 1;
  const Scale s;
  LONG x = Scale::toPixels(t[0], s.x), y = Scale::toPixels(t[1], s.y), w = Scale::toPixels(t[2], s.x),
       h = Scale::toPixels(t[3], s.y);
  // The add-in gets the addresses of local copies; whatever it writes back is dropped.
  guarded([&] { form->SetPosition(&x, &y, &w, &h); });
  return 1;
}
int getPosition(int, A a, D*) {
  IAddInForm* form = checkOpen(a[0]);
  if (!form) return 1;
  D* out[4];
  for (int i = 0; i < 4; ++i) {
    out[i] = a[i + 1] ? kelResolveOperand(a[i + 1]) : nullptr;
    if (!out[i]) raise(kUnassigned);
    // The results are written into the script's own variables, so these must be LongInt or
    // AnyType. They are checked and retyped before the add-in is asked.
    if (out[i]->classId != kelClassLongInt && out[i]->classId != kelClassAnyType)
      raiseConversion(kelClassLongInt, out[i]->classId);
    kelRetype(out[i], kelClassLongInt);
  }
  if (!isOpen(form, false)) raise(kNotOpenWindow);
  LONG p[4] = {};
  guarded([&] { form->GetPosition(&p[0], &p[1], &p[2], &p[3]); });
  const Scale s;
  kelAssignLong(out[0], Scale::toTwips(p[0], s.x));
  kelAssignLong(out[1], Scale::toTwips(p[1], s.y));
  kelAssignLong(out[2], Scale::toTwips(p[2], s.x));
  kelAssignLong(out[3], Scale::toTwips(p[3], s.y));
  return 1;
}

int getTitle(int, A a, D* r) {
  IAddInForm* form = checkOpen(a[0]);
  if (!form) return 1;
  BSTR b = nullptr;
  guarded([&] { b = form->GetTitle(); });
  return setText(r, taken(b));
}
int setTitle(int, A a, D*) {
  IAddInForm* form = checkOpen(a[0]);
  if (!form) return 1;
  std::string title;
  if (!textArg(a[1], title)) return 1;
  Text t(title);
  guarded([&] { form->SetTitle(t.b); });
  return 1;
}

int menuAction(int, A a, D* r) {
  IAddInForm* form = checkOpen(a[0]);
  if (!form) return 1;
  std::int32_t id = 0;
  if (!longArg(a[1], id)) return 1;
  LONG answer = 0;
  guarded([&] { answer = form->MenuAction(id); });
  return setLong(r, kelClassLogical, (answer & 0xFF) != 0);
}
template <bool Send>
int message(int, A a, D* r) {
  IAddInForm* form = checkOpen(a[0]);
  if (!form) return 1;
  std::int32_t m[3];
  for (int i = 0; i < 3; ++i)
    if (!longArg(a[i + 1], m[i])) return 1;
  LONG answer = 0;
  // Only the sending variant waits for an answer and sets the result; the posting one leaves r
  // untouched.
  if (Send) {
    guarded([&] { answer = form->SendFormMessage(m[0], m[1], m[2]); });
    return setLong(r, kelClassLongInt, answer);
  }
  guarded([&] { form->PostFormMessage(m[0], m[1], m[2]); });
  return 1;
}

int setProperty(int, A a, D*) {
  IAddInForm* form = checkOpen(a[0]);
  if (!form) return 1;
  std::string name;
  if (!textArg(a[1], name)) return 1;
  Text n(name);
  D* value = assignedArg(a[2]);
  if (kelIsBlank(value)) return 1;
  // The class of the value picks the add-in's setter: the first four go as a double, the two
  // integer classes as a long, and the rest are converted to text. A blank value was already
  // turned away above, so it does not clear the property.
  switch (value->classId) {
    case kelClassCurrency:
    case 13:
    case kelClassNumber:
    case 15: {
      double d = 0;
      if (numberArg(value, d)) guarded([&] { form->SetPropertyNumber(n.b, d); });
      break;
    }
    case kelClassLongInt:
    case kelClassSmallInt: {
      std::int32_t l = 0;
      if (longArg(value, l)) guarded([&] { form->SetPropertyLong(n.b, l); });
      break;
    }
    default: {
      std::string text;
      if (!textArg(value, text)) break;
      Text t(text);
      guarded([&] { form->SetPropertyText(n.b, t.b); });
    }
  }
  return 1;
}
// The property's text; false when the method ends before the add-in is asked.
bool propertyText(A a, std::string& out) {
  IAddInForm* form = checkOpen(a[0]);
  if (!form) return false;
  std::string name;
  if (!textArg(a[1], name)) return false;
  Text n(name);
  BSTR b = nullptr;
  guarded([&] { b = form->GetProperty(n.b); });
  out = taken(b);
  return true;
}
int getPropertyAsString(int, A a, D* r) {
  std::string s;
  return propertyText(a, s) ? setText(r, s) : 1;
}
int getPropertyAsInteger(int, A a, D* r) {
  std::string s;
  if (!propertyText(a, s)) return 1;
  // Reads the leading digits and then limits the number to 32 bits: "12abc" gives 12, "abc" gives
  // 0 and "3000000000" gives 2147483647.
  long long n = std::strtoll(s.c_str(), nullptr, 10);
  if (n > INT32_MAX) n = INT32_MAX;
  if (n < INT32_MIN) n = INT32_MIN;
  return setLong(r, kelClassLongInt, std::int32_t(n));
}
// The decimal number a text begins with (white space, a sign, digits, a decimal point and an
// exponent; nothing else, no hexadecimal or named values); 0 when there is none.
double leadingNumber(const std::string& s) {
  // Finds the end of the number by hand and passes only that part to strtod, which alone would
  // also accept hexadecimal and named values. For " -1.5e+x" the start is 1 and end stays behind
  // the 5, as no digit follows the exponent's sign, so the result is -1.5. "0x10" is cut to "0".
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  const std::size_t start = i;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i > from;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool any = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    // digits() must stand on the left: with any first, the short circuit would skip the digits
    // after the point in "1.5".
    any = digits() || any;
  }
  if (!any) return 0;
  std::size_t end = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits()) end = i;
  }
  return std::strtod(s.substr(start, end - start).c_str(), nullptr);
}
int getPropertyAsNumber(int, A a, D* r) {
  std::string s;
  if (!propertyText(a, s)) return 1;
  prepare(r, kelClassNumber);
  if (r) kelAssignDouble(r, leadingNumber(s));
  return 1;
}

// wait: a visible form is hidden, the add-in's answer is the result, and the value lets the
// form go (its reference released with it).
int wait(int, A a, D* r) {
  kelAddInForm* v = kelAddInFormOf(a[0]);
  IAddInForm* form = checkOpen(a[0]);
  if (!form) return 1;
  prepare(r, kelClassLongInt);
  LONG answer = 0;
  guarded([&] {
    if (form->IsVisible() & 0xFF) form->Hide();
    answer = form->Wait();
  });
  // Reached only when Wait succeeded; after a failure guarded throws and the value keeps its form.
  kelAddInFormHold(v, nullptr);
  return setLong(r, kelClassLongInt, answer);
}

int unAssign(int, A a, D*) {
  kelClearErrorStack();
  // No window check here, so a form whose window is already gone can still be let go.
  kelClear(kelAddInFormOf(a[0]));
  return 1;
}
int isAssigned(int, A a, D* r) {
  kelClearErrorStack();
  const bool held = heldOf(a[0]) != nullptr;
  return setLong(r, kelClassLogical, held);
}

constexpr std::uint8_t F = kelClassAddInForm;
// Overloads share a name and are told apart by their number, as with attach 0 to 2, so a number
// must stay with the function that expects its arguments. isIconic and isMinimized ask the add-in
// the same question.
const kelRoutineBinding kBindings[] = {
    {F, 0, "attach", attachAny},
    {F, 1, "attach", attachByTitle},
    {F, 2, "attach", attachByWindow},
    {F, 3, "enumForms", enumForms},
    {F, 4, "open", open},
    {F, 5, "open", open},
    {F, 6, "close", question<&IAddInForm::Close>},
    {F, 7, "closeQuery", question<&IAddInForm::CloseQuery>},
    {F, 8, "setTitle", setTitle},
    {F, 9, "getTitle", getTitle},
    {F, 10, "isIconic", question<&IAddInForm::IsMinimized>},
    {F, 11, "isMaximized", question<&IAddInForm::IsMaximized>},
    {F, 12, "isMinimized", question<&IAddInForm::IsMinimized>},
    {F, 13, "isVisible", question<&IAddInForm::IsVisible>},
    {F, 14, "minimize", action<&IAddInForm::Minimize>},
    {F, 15, "maximize", action<&IAddInForm::Maximize>},
    {F, 16, "show", action<&IAddInForm::Show>},
    {F, 17, "hide", action<&IAddInForm::Hide>},
    {F, 18, "bringToTop", bringToTop},
    {F, 19, "setPosition", setPosition},
    {F, 20, "setPosition", setPosition},
    {F, 21, "getPosition", getPosition},
    {F, 22, "windowHandle", windowHandle},
    {F, 23, "menuAction", menuAction},
    {F, 24, "postMessage", message<false>},
    {F, 25, "sendMessage", message<true>},
    {F, 26, "setProperty", setProperty},
    {F, 27, "getPropertyAsString", getPropertyAsString},
    {F, 28, "getPropertyAsInteger", getPropertyAsInteger},
    {F, 29, "getPropertyAsNumber", getPropertyAsNumber},
    {F, 30, "wait", wait},
    {F, 31, "unAssign", unAssign},
    {F, 32, "isAssigned", isAssigned},
};
// Runs when the library is loaded, so the methods are bound without a call from elsewhere. The
// count follows from the table's size, and new rows need no other change.
[[gnu::constructor]] void bind() { kelAddRoutineBindings(kBindings, int(sizeof kBindings / sizeof kBindings[0])); }

}  // namespace lraddinform
