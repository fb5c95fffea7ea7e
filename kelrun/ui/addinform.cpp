// AddInForm values: the image, the class operations and the constructors. The value's handle
// owns one reference to the form it names; clearing and destruction release it.
#include "kelrun/ui/addinform.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "kelrun/RTL/classhooks.h"
#include "kelrun/RTL/handles.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "win32/ole.h"
#include "win32/string.h"

namespace kraddinform {

using D = kelDatum;

// The table is built on the first call, so code running during static initialisation can already
// use it. A value stores only the number of its entry here, and 0 means that it holds no form.
kelHandleTable<IAddInForm>& forms() {
  static kelHandleTable<IAddInForm> table(16);
  return table;
}

// The field is zeroed before Release runs, so code reached from the form's own teardown finds the
// value already empty. A second call passes handle 0 and relies on the table answering null for
// it.
void release(kelAddInForm* v) {
  const std::uint32_t h = v->form;
  v->form = 0;
  if (IAddInForm* f = forms().release(h)) f->Release();
}

void clear(D* v) {
  kelSetUnassigned(v);
  release(static_cast<kelAddInForm*>(v));
}
// The table pointer is dropped only after clear has run. Bit 0 of flags also frees the storage, so
// it may be set only for a value whose block came from malloc, as in kelAddInFormDuplicate.
void destructor(D* v, int flags) {
  clear(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
// A plain copy would leave two values owning one reference, so copying through the slot raises;
// kelAddInFormDuplicate takes a reference of its own instead.
D* refuseCopy(D*, void*) { kelValueInternalError(34818, "keladdinform", __LINE__); }
int refuseProperty(D*, std::int32_t, D*) { kelValueInternalError(34818, "keladdinform", __LINE__); }
int classIdOf(D*) { return kelClassAddInForm; }
int sizeOf(D*) { return int(sizeof(kelAddInForm)); }
const kelClassDescription kDesc{kelClassAddInForm, "AddInForm"};
const kelClassDescription* descOf(D*) { return &kDesc; }

const kelSlotTable kTable = [] {
  kelSlotTable t{};
  kelFillHandleClassSlots(t, {kelAsSlot(&descOf), kelAsSlot(&destructor), kelAsSlot(&clear), kelAsSlot(&sizeOf),
                              kelAsSlot(&refuseCopy), kelAsSlot(&classIdOf), kelAsSlot(&refuseProperty)});
  return t;
}();

void* construct(void* storage, std::uintptr_t) {
  kelInitHeader(static_cast<D*>(storage), &kTable, kelClassAddInForm,
                kelFlagFixedClass | kelFlagAssigned | kelFlagOwnsStorage, sizeof(kelAddInForm));
  return storage;
}
const kelConstructorHooks<kelClassAddInForm, sizeof(kelAddInForm), &construct> gInstaller;

}  // namespace kraddinform

kelAddInForm* kelAddInFormOf(kelDatum* value) {
  kelDatum* v = value ? kelResolveOperand(value) : nullptr;
  if (!v || v->classId != kelClassAddInForm) kelValueInternalError(34818, "keladdinform", __LINE__);
  return static_cast<kelAddInForm*>(v);
}

// The pointer is borrowed: no reference is added, so a caller that keeps it beyond the value's
// life must call AddRef itself.
IAddInForm* kelAddInFormHeld(const kelAddInForm* value) {
  return value ? kraddinform::forms().get(value->form) : nullptr;
}

// Consumes the caller's reference on every path: it is stored in the value, or released when value
// is null or the table is full. A null form just empties the value.
void kelAddInFormHold(kelAddInForm* value, IAddInForm* form) {
  if (!value) {
    if (form) form->Release();
    return;
  }
  kraddinform::release(value);
  if (!form) return;
  value->form = kraddinform::forms().add(form);
  if (!value->form) form->Release();  // the table is full: nothing is held
}

// Moves the reference out without releasing it, so the caller now owes the Release.
IAddInForm* kelAddInFormForget(kelAddInForm* value) {
  if (!value) return nullptr;
  IAddInForm* form = kraddinform::forms().release(value->form);
  value->form = 0;
  return form;
}

kelAddInForm* kelAddInFormDuplicate(const kelAddInForm* value) {
  void* storage = std::malloc(sizeof(kelAddInForm));
  if (!storage) return nullptr;
  auto* copy = static_cast<kelAddInForm*>(kraddinform::construct(storage, 0));
  if (IAddInForm* form = kelAddInFormHeld(value)) {
    // Hold consumes one reference, so one is added first: a count of 1 becomes 2, and falls back
    // to 1 if the table is full and the copy stays empty. Hold also releases whatever copy->form
    // names, so construct must leave that field 0.
    form->AddRef();
    kelAddInFormHold(copy, form);
  }
  return copy;
}

// Lengths are passed explicitly, so embedded zero characters survive. Empty text or a failed
// conversion gives an empty BSTR, and null comes back only when allocation fails. The caller frees
// the result with SysFreeString.
BSTR kelBSTROfText(const std::string& text) {
  const int length = int(text.size());
  // A length of 0 is an error to MultiByteToWideChar, so empty text skips the call.
  const int wide = length ? MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0) : 0;
  BSTR b = SysAllocStringLen(nullptr, UINT(wide > 0 ? wide : 0));
  if (b && wide > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), length, b, wide);
  return b;
}

// A null BSTR reads as empty text, as does a failed conversion. The first call only measures: the
// narrow size can differ from the character count in a multibyte code page.
std::string kelTextOfBSTR(BSTR text) {
  std::string narrow;
  const UINT length = text ? SysStringLen(text) : 0;
  if (!length) return narrow;
  const int n = WideCharToMultiByte(CP_ACP, 0, text, int(length), nullptr, 0, nullptr, nullptr);
  if (n > 0) {
    narrow.resize(std::size_t(n));
    WideCharToMultiByte(CP_ACP, 0, text, int(length), narrow.data(), n, nullptr, nullptr);
  }
  return narrow;
}
