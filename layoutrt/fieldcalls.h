// The Field's calls that the families below it make: the data layer and the documents read a
// field object's binding and display formats, renumber, unbind and repaint it, make its record
// current, put a value into it as if the user typed it, let the calculated fields hear a table's
// notices and mark a document modified, and the shapes ask whether a field wraps its words and
// what object it is linked to, through this table, which the Field's family registers when the
// library loads. Until it is there no object is a Field, and nothing is put, heard or marked.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

struct TableLink;
struct ValueFormat;
struct ValueProp;

struct FMfieldCalls {
  // The binding kind of a Field (kFB...) with its table link and, bound to a table field, that
  // field's number; -1 for an object that is no Field. Either out may be null.
  int (*binding)(UIObject* o, TableLink** link, std::uint16_t* fieldNumber);
  void (*renumber)(UIObject* o, std::uint16_t fieldNumber);  // the table field it shows moved
  void (*unbind)(UIObject* o);                               // FFdefineField with no binding
  const ValueFormat* (*formats)(UIObject* o);                // null for an object that is no Field
  void (*invalidate)(UIObject* o, int mode);                 // FFinvalidate
  int (*makeRecordCurrent)(UIObject* o, int full);           // FFmakeRecordCurrent
  // Puts a value into the Field as typed (through its text editor when it has one) and marks it
  // modified: 0, or the code that refused the edit.
  int (*putTyped)(UIObject* o, ValueProp* value);
  void (*calcHearNotice)(UIManager* document, TableLink* link, int code, std::uint16_t fieldNumber);
  void (*setModified)(UIManager* document, int on);  // FMsetModified
  UIObject* (*openDropDown)(UIManager* document);    // FMopenDropDown: the list shown open, or none
  // Whether a Field wraps its words: 1 or 0, -1 for an object that is no Field.
  int (*wordWrap)(UIObject* o);
  // The List of a drop-down or list display, or the label of a labeled Field; null for none.
  UIObject* (*linked)(UIObject* o);
};
void FMsetFieldCalls(const FMfieldCalls* calls);
// The registered calls, or the ones that do the least.
const FMfieldCalls& FMfieldCallsOf();
