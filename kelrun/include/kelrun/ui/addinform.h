// Add-in forms: the windows that add-ins offer to scripts, reached through the interfaces the
// add-ins implement (IAddInFormProvider, one per add-in object; IAddInForm, one per form), and
// the AddInForm value that holds one reference to one form.
#pragma once
#include "kelrun/kelrunapi.h"

#include <windows.h>

#include <cstdint>
#include <string>

#include "kelrun/RTL/datum.h"
#include "win32/combase.h"

struct IAddInForm;

// Asked of an add-in object by QueryInterface.
struct IAddInFormProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual LONG STDMETHODCALLTYPE GetFormCount() = 0;
  // The caller frees the name.
  virtual BSTR STDMETHODCALLTYPE GetFormName(LONG index) = 0;
  // Negative when the add-in has no form of the name.
  virtual LONG STDMETHODCALLTYPE FindForm(BSTR name) = 0;
  // The caller holds the form it gets.
  virtual IAddInForm* STDMETHODCALLTYPE GetForm(LONG index) = 0;
  // An open form by its window or its title (either may be none); the caller holds it.
  virtual IAddInForm* STDMETHODCALLTYPE AttachForm(LONG window, BSTR title) = 0;
};

// Truth answers are read in their low byte; positions are in pixels.
struct IAddInForm : IUnknown {
  virtual void STDMETHODCALLTYPE BringToTop() = 0;
  virtual LONG STDMETHODCALLTYPE Close() = 0;
  virtual LONG STDMETHODCALLTYPE CloseQuery() = 0;
  virtual void STDMETHODCALLTYPE GetPosition(LONG* x, LONG* y, LONG* w, LONG* h) = 0;
  virtual BSTR STDMETHODCALLTYPE GetTitle() = 0;
  virtual void STDMETHODCALLTYPE Hide() = 0;
  virtual LONG STDMETHODCALLTYPE IsMaximized() = 0;
  virtual LONG STDMETHODCALLTYPE IsMinimized() = 0;
  virtual LONG STDMETHODCALLTYPE IsVisible() = 0;
  virtual void STDMETHODCALLTYPE Maximize() = 0;
  virtual LONG STDMETHODCALLTYPE MenuAction(LONG menuId) = 0;
  virtual void STDMETHODCALLTYPE Minimize() = 0;
  virtual void STDMETHODCALLTYPE Open() = 0;
  virtual void STDMETHODCALLTYPE OpenAs(LONG dialog, LONG visible) = 0;
  virtual void STDMETHODCALLTYPE PostFormMessage(LONG command, LONG wParam, LONG lParam) = 0;
  virtual LONG STDMETHODCALLTYPE SendFormMessage(LONG command, LONG wParam, LONG lParam) = 0;
  virtual void STDMETHODCALLTYPE SetPosition(LONG* x, LONG* y, LONG* w, LONG* h) = 0;
  virtual void STDMETHODCALLTYPE SetTitle(BSTR title) = 0;
  virtual void STDMETHODCALLTYPE Show() = 0;
  virtual LONG STDMETHODCALLTYPE Wait() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
  virtual HWND STDMETHODCALLTYPE WindowHandle() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved25() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
  // The caller frees the value.
  virtual BSTR STDMETHODCALLTYPE GetProperty(BSTR name) = 0;
  virtual void STDMETHODCALLTYPE SetPropertyText(BSTR name, BSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved29() = 0;
  virtual void STDMETHODCALLTYPE SetPropertyLong(BSTR name, LONG value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved31() = 0;
  virtual void STDMETHODCALLTYPE SetPropertyNumber(BSTR name, double value) = 0;
};

// {656905B3-A8F6-11CF-8859-0020AF329469}
inline constexpr IID IID_IAddInFormProvider = {
    0x656905B3, 0xA8F6, 0x11CF, {0x88, 0x59, 0x00, 0x20, 0xAF, 0x32, 0x94, 0x69}};

// The value keeps a handle of its own to the form it holds (0 for none); each handle owns one
// reference.
#pragma pack(push, 1)
struct kelAddInForm : kelDatum {
  std::uint32_t form;
};
#pragma pack(pop)
static_assert(sizeof(kelAddInForm) == 10);

// The AddInForm value a method received (resolved), raising the internal error for another class.
KELCPPAPI kelAddInForm* kelAddInFormOf(kelDatum* value);
// The form the value holds; null for none.
KELCPPAPI IAddInForm* kelAddInFormHeld(const kelAddInForm* value);
// The value takes over the caller's reference to the form (null holds none), releasing the form
// it held before.
KELCPPAPI void kelAddInFormHold(kelAddInForm* value, IAddInForm* form);
// The value forgets its form without releasing it; answers the form it held.
KELCPPAPI IAddInForm* kelAddInFormForget(kelAddInForm* value);
// A new AddInForm value on the heap holding the same form with one more reference; null when it
// cannot be made.
KELCPPAPI kelAddInForm* kelAddInFormDuplicate(const kelAddInForm* value);

// Texts to and from the add-ins' BSTRs (the caller frees what it gets; null text is empty).
KELCPPAPI BSTR kelBSTROfText(const std::string& text);
KELCPPAPI std::string kelTextOfBSTR(BSTR text);
