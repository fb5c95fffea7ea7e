// Ole values: the embedded or linked object a script variable holds, kept either as a storage
// record not yet loaded or as an object site inside the value's variable container.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kelrun/RTL/datum.h"
#include "win32/storage.h"

// The storage records of OLE objects belong to the object services above the run time: they
// make, copy and free them for the Ole values. A record begins with its IStorage pointer.
struct kelOleStorageService {
  void* (*create)();
  void* (*clone)(void* record);  // null when the record cannot be copied
  void (*kill)(void* record);
  // The object's kind (1 linked, 2 embedded) and extent in hundredths of a millimetre.
  void (*setExtent)(void* record, std::int32_t kind, std::int32_t x, std::int32_t y);
  // A table's OLE field in one of its forms: the record of a field's bytes (null with the
  // reason in *error), and the field's bytes of a record (0, or the reason).
  void* (*load)(const void* bytes, std::size_t size, int form, int* error);
  int (*save)(void* record, int form, std::vector<std::uint8_t>* bytes);
  // The kind and extent that setExtent gave (or that the record was read with).
  void (*getExtent)(void* record, std::int32_t* kind, std::int32_t* x, std::int32_t* y);
};
// The forms of an OLE field's bytes: a native table's OLE BLOB, a dBASE table's OLE layout.
enum : int { kelOleFieldNative = 0, kelOleFieldDbase = 1 };
KELCPPAPI void kelSetOleStorageService(const kelOleStorageService* service);

// The insert-object dialog of the desktop: 0 with the chosen creation, 1 when the user
// cancelled, anything else when it failed. Without a dialog every insert fails.
struct kelOleCreation {
  std::uint32_t embed;   // 1 embed, 0 link
  std::uint32_t source;  // 0 a file, 1 a storage, 2 a data object, 3 a new object of a class id
  IUnknown* container;
  std::uint32_t zero;
  void* storage;         // a storage record, or null for the site's own
  const void* what;      // the wide file name or the class id
};
using kelOleInsertDialog = int (*)(kelOleCreation* creation);
KELCPPAPI void kelSetOleInsertDialog(kelOleInsertDialog dialog);

// An extent in hundredths of a millimetre from pixels at a resolution, rounded, in 32 bits.
KELCPPAPI std::int32_t kelOleExtent(std::int32_t pixels, std::int32_t pixelsPerInch);

// The variable container of an Ole value (built when absent), or null; no reference is added.
KELCPPAPI IUnknown* kelOleContainerOf(kelDatum* v);
// The clipboard descriptor the container answers: the format of "Link Source" in paste mode
// 1, of "Embed Source" in 0.
KELCPPAPI std::uint32_t kelOleDescriptorFormat(IUnknown* container);
KELCPPAPI void kelOleSetPasteMode(IUnknown* container, int mode);

// The clipboard of OLE objects, shared by Ole values and the views of OLE fields: an object goes
// under "Embed Source" and, when linked, also "Link Source". Whether the clipboard holds one to
// embed (mode 0) or to link (mode 1); putting a storage record's object there (false when it
// cannot be written or the clipboard takes none); and a new storage record of the clipboard's
// object of a mode, or null.
KELCPPAPI bool kelOleClipboardHolds(int mode);
KELCPPAPI bool kelOleClipboardPut(void* record, bool linked);
KELCPPAPI void* kelOleClipboardTake(int mode);

// An OLE field's bytes into an Ole value (blank for none): 0, or the reason the bytes hold no
// object; and the field's bytes of an Ole value's object (none for a blank value).
KELCPPAPI int kelOleFromFieldBytes(kelDatum* v, const void* bytes, std::size_t size, int form);
KELCPPAPI int kelOleFieldBytesOf(kelDatum* v, int form, std::vector<std::uint8_t>* bytes);

// The Ole class's own slots.
void kelFillOleSlots(kelSlotTable& t);
