// The VARIANT forms of the value classes: each class table takes its class's forms here, and
// the checked store from a VARIANT is the same for every class.
#pragma once
#include "kelrun/RTL/datum.h"

struct tagVARIANT;

// The six VARIANT slots of a class's table (by value, by reference, store into a reference,
// raw store, release of a reference, checked store) for the classes that have a VARIANT form.
void kelFillVariantSlots(kelSlotTable& t, unsigned classId);
// The checked store every class uses: the VARIANT's type decides the value's class, the
// VARIANT is changed to that class's type, and the class takes its content. S_OK, or
// DISP_E_TYPEMISMATCH (and a failing change of type) answered for the caller to report.
int kelOleFromVariant(kelDatum* v, void* variant);
// Releases a VARIANT the value layer built.
int kelOleReleaseVariant(kelDatum* v, void* variant);
// The by-reference argument of a value whose class is not fixed: a VARIANT of its own (empty
// when unassigned, null when blank, else the value by value) referred to as VT_VARIANT.
KELCPPAPI void kelOleVariantHolder(kelDatum* v, tagVARIANT* out);
// The class of a VARTYPE's base type (0 for none) and the VARTYPE of a class (VT_EMPTY for none).
KELCPPAPI unsigned kelOleClassOfVarType(unsigned vt);
KELCPPAPI unsigned kelOleVarTypeOfClass(unsigned classId);

struct IDispatch;
// The OleAuto class's own slots: clearing releases its interfaces, copies share them, and its
// VARIANT forms carry its IDispatch (or IUnknown).
void kelFillOleAutoSlots(kelSlotTable& t);
// The IDispatch an OleAuto value holds; null for none or another class.
KELCPPAPI IDispatch* kelOleAutoDispatch(kelDatum* v);
