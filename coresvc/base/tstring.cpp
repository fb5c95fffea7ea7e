// The shared string buffer TUString and its handle TString.
#include "tstring.h"

#include <new>
#include <windows.h>

// Constant-initialised, so every library's load-time code may already share it.
constinit TUString TUString::Null;

namespace {

bool IsEmpty(LPCSTR text) { return text == nullptr || text[0] == 0; }
bool IsEmpty(LPCWSTR text) { return text == nullptr || text[0] == 0; }

// Copies exactly length characters without stopping at a zero, so the text must be at least that
// long. The result is released with delete[]; null means out of memory.
LPSTR CopyAnsi(LPCSTR text, int length) {
  if (length < 0) length = 0;
  LPSTR copy = new (std::nothrow) CHAR[length + 1];
  if (copy == nullptr) return nullptr;
  for (int i = 0; i < length; ++i) copy[i] = text[i];
  copy[length] = 0;
  return copy;
}

LPWSTR CopyWide(LPCWSTR text, int length) {
  if (length < 0) length = 0;
  LPWSTR copy = new (std::nothrow) WCHAR[length + 1];
  if (copy == nullptr) return nullptr;
  for (int i = 0; i < length; ++i) copy[i] = text[i];
  copy[length] = 0;
  return copy;
}

// The shared empty text is counted like other buffers, so a caller can hold and drop it without a
// special case.
TUString* NullReference() { return ++TUString::Null; }

}  // namespace

// ---- Buffer life ----------------------------------------------------------------------

TUString::~TUString() { FreeStorage(); }

// Answers null when out of memory and leaves newData alone, so the caller must then release it.
TUString* TUString::Make(DWORD newKind, void* newData, LONG references, LANGID language) {
  return new (std::nothrow) TUString(newKind, newData, references, language);
}

TUString* TUString::operator++() {
  ++count;
  return this;
}

// Dropping the last reference deletes the buffer, so the caller must go on with the returned
// pointer and not with the old one. Null is never deleted, and its count stops at zero.
TUString* TUString::operator--() {
  if (count > 0) --count;
  if (count == 0 && this != &Null) {
    delete this;
    return &Null;
  }
  return count == 0 ? &Null : this;
}

// Frees the storage the buffer owns; lent and borrowed text is left alone.
void TUString::FreeStorage() {
  switch (kind) {
    case kindAnsi: delete[] static_cast<LPSTR>(data); break;
    case kindWide: delete[] static_cast<LPWSTR>(data); break;
    case kindBstr: SysFreeString(static_cast<BSTR>(data)); break;
    // Deleting the wrapped handle drops its reference to the inner buffer, which lives on if
    // others share it.
    case kindString: delete static_cast<TString*>(data); break;
    default: break;
  }
  data = nullptr;
}

// Takes new contents after freeing what was owned before.
void TUString::Become(DWORD newKind, void* newData) {
  // The new data must not lie in the old storage, which is gone after this line. Count and
  // language stay as they are.
  FreeStorage();
  kind = newKind;
  data = newData;
}

// The contents may be replaced in place only when a single reference is left, since other holders
// would see the change. The shared empty text and lent BSTRs are excluded whatever their count.
bool TUString::Reusable() const { return count == 1 && kind != kindNull && kind != kindBstrLent; }

// Whether an address lies in storage that freeing this buffer's contents would release,
// so that text taken from the buffer itself is not borrowed after it is gone.
bool TUString::OwnsAddress(const void* address) const {
  const char* p = static_cast<const char*>(address);
  const char* begin = static_cast<const char*>(data);
  if (begin == nullptr) return false;
  switch (kind) {
    // The end is inclusive because the terminator belongs to the storage too.
    case kindAnsi: return p >= begin && p <= begin + lstrlenA(static_cast<LPCSTR>(data));
    // The last byte is the second half of the terminator: three characters take bytes 0 to 5, and
    // the terminator bytes 6 and 7, which is 2 * 3 + 1.
    case kindWide: return p >= begin && p <= begin + 2 * tlstrlenW(static_cast<LPCWSTR>(data)) + 1;
    case kindBstr: return p >= begin && p <= begin + 2 * SysStringLen(static_cast<BSTR>(data)) + 1;
    case kindString: {
      const TUString* inner = static_cast<const TString*>(data)->Buffer();
      // With more than one reference the inner buffer outlives the wrapped handle, so its text
      // would not be released.
      return inner != nullptr && inner->count == 1 && inner->OwnsAddress(address);
    }
    default: return false;
  }
}

void TUString::SeLANGID(LANGID language) {
  if (this != &Null) langId = language;  // the shared empty text keeps language 0
}

// ---- Create --------------------------------------------------------------------------

TUString* TUString::Create(LPCSTR text) {
  if (IsEmpty(text)) return NullReference();
  // Const text is borrowed, not copied: it must stay in place and unchanged as long as the buffer
  // refers to it.
  TUString* buffer = Make(kindAnsiRef, const_cast<LPSTR>(text), 1, 0);
  return buffer != nullptr ? buffer : NullReference();
}

// Writable text is copied, so the caller may change or free it afterwards. The constness of the
// argument alone chooses between borrowing and copying.
TUString* TUString::Create(LPSTR text) {
  if (IsEmpty(text)) return NullReference();
  LPSTR copy = CopyAnsi(text, lstrlenA(text));
  if (copy == nullptr) return NullReference();
  TUString* buffer = Make(kindAnsi, copy, 1, 0);
  if (buffer == nullptr) {
    // Without a buffer nobody else owns the copy.
    delete[] copy;
    return NullReference();
  }
  return buffer;
}

TUString* TUString::Create(LPCWSTR text) {
  if (IsEmpty(text)) return NullReference();
  TUString* buffer = Make(kindWideRef, const_cast<LPWSTR>(text), 1, 0);
  return buffer != nullptr ? buffer : NullReference();
}

TUString* TUString::Create(LPWSTR text) {
  if (IsEmpty(text)) return NullReference();
  LPWSTR copy = CopyWide(text, tlstrlenW(text));
  if (copy == nullptr) return NullReference();
  TUString* buffer = Make(kindWide, copy, 1, 0);
  if (buffer == nullptr) {
    delete[] copy;
    return NullReference();
  }
  return buffer;
}

TUString* TUString::Create(BSTR bstr, BOOL lend, LANGID language) {
  if (lend) {
    // One reference is for the handle and one for the lender, who gives it back through RevokeBstr
    // or ReleaseBstr. Even an empty lent BSTR gets its own buffer.
    TUString* buffer = Make(kindBstrLent, bstr, 2, language);
    return buffer != nullptr ? buffer : NullReference();
  }
  if (SysStringLen(bstr) == 0) {
    // The shared empty text takes its place, and ownership was already handed over, so the BSTR is
    // freed here.
    SysFreeString(bstr);
    return NullReference();
  }
  TUString* buffer = Make(kindBstr, bstr, 1, language);
  if (buffer == nullptr) {
    SysFreeString(bstr);  // ownership was handed over
    return NullReference();
  }
  return buffer;
}

TUString* TUString::Create(const TString& text) {
  if (text.Length() == 0) return NullReference();
  // The copied handle shares the source's buffer by count; no characters are copied.
  TString* copy = new (std::nothrow) TString(text);
  if (copy == nullptr) return NullReference();
  TUString* buffer = Make(kindString, copy, 1, 0);
  if (buffer == nullptr) {
    delete copy;
    return NullReference();
  }
  return buffer;
}

// ---- Assign --------------------------------------------------------------------------

TUString* TUString::Assign(LPCSTR text) {
  // A sole holder's buffer is refilled in place; otherwise a new buffer is made and one reference
  // to this one dropped. Callers must store the result, as it may be another buffer.
  if (!IsEmpty(text) && Reusable()) {
    // Becoming the same pointer again would first free the text if the buffer owns it.
    if (text == data && (kind == kindAnsiRef || kind == kindAnsi)) return this;
    if (OwnsAddress(text)) return Assign(const_cast<LPSTR>(text));  // keep a copy instead
    Become(kindAnsiRef, const_cast<LPSTR>(text));
    return this;
  }
  TUString* result = Create(text);
  // Dropped only after Create has read the text, which may be the terminator of this buffer's own
  // storage.
  operator--();
  return result;
}

TUString* TUString::Assign(LPSTR text) {
  if (!IsEmpty(text) && Reusable()) {
    LPSTR copy = CopyAnsi(text, lstrlenA(text));  // copied before the old text goes
    if (copy == nullptr) {
      // Out of memory gives up the old text as well: the holder ends with the shared empty text.
      operator--();
      return NullReference();
    }
    Become(kindAnsi, copy);
    return this;
  }
  TUString* result = Create(text);
  operator--();
  return result;
}

TUString* TUString::Assign(LPCWSTR text) {
  if (!IsEmpty(text) && Reusable()) {
    if (text == data && (kind == kindWideRef || kind == kindWide)) return this;
    if (OwnsAddress(text)) return Assign(const_cast<LPWSTR>(text));
    Become(kindWideRef, const_cast<LPWSTR>(text));
    return this;
  }
  TUString* result = Create(text);
  operator--();
  return result;
}

TUString* TUString::Assign(LPWSTR text) {
  if (!IsEmpty(text) && Reusable()) {
    LPWSTR copy = CopyWide(text, tlstrlenW(text));
    if (copy == nullptr) {
      operator--();
      return NullReference();
    }
    Become(kindWide, copy);
    return this;
  }
  TUString* result = Create(text);
  operator--();
  return result;
}

TUString* TUString::Assign(BSTR bstr, BOOL lend, LANGID language) {
  if (SysStringLen(bstr) != 0 && Reusable()) {
    // Going through Become would free the very BSTR being assigned, so only its kind, count and
    // language change.
    if (bstr == data && kind == kindBstr) {  // the buffer already owns it
      if (lend) count = 2;
      kind = lend ? kindBstrLent : kindBstr;
      langId = language;
      return this;
    }
    Become(lend ? kindBstrLent : kindBstr, bstr);
    if (lend) count = 2;  // the lender's reference
    langId = language;
    return this;
  }
  TUString* result = Create(bstr, lend, language);
  operator--();
  return result;
}

TUString* TUString::Assign(const TString& text) {
  // Wrapping a handle to this same buffer would make the buffer refer to itself.
  if (text.Buffer() == this) return this;
  if (text.Length() != 0 && Reusable()) {
    TString* copy = new (std::nothrow) TString(text);  // shares before the old contents go
    if (copy == nullptr) {
      operator--();
      return NullReference();
    }
    Become(kindString, copy);
    return this;
  }
  TUString* result = Create(text);
  operator--();
  return result;
}

TUString* TUString::Assign(TUString* other) {
  if (other == nullptr) other = &Null;
  if (other == this) return this;
  // Taken before the own reference is dropped: if this buffer wraps the last handle to the other
  // one, dropping first would delete both.
  ++*other;
  operator--();
  return other;
}

// ---- Length and conversions ----------------------------------------------------------

int TUString::Length() const {
  // Counts bytes for ANSI text and 16-bit units for wide text, so a conversion in a multi-byte
  // code page can change the result. BSTRs use their stored length, which also counts embedded
  // zeros.
  switch (kind) {
    case kindAnsiRef:
    case kindAnsi: return lstrlenA(static_cast<LPCSTR>(data));
    case kindWideRef:
    case kindWide: return tlstrlenW(static_cast<LPCWSTR>(data));
    case kindBstr:
    case kindBstrLent: return static_cast<int>(SysStringLen(static_cast<BSTR>(data)));
    case kindString: return static_cast<const TString*>(data)->Length();
    default: return 0;
  }
}

// Turns the buffer into an owned ANSI copy (kindAnsi); false, unchanged, when the copy
// cannot be made.
bool TUString::MakeAnsiCopy() {
  LPSTR copy = nullptr;
  switch (kind) {
    case kindAnsi: return true;
    case kindAnsiRef: copy = CopyAnsi(static_cast<LPCSTR>(data), lstrlenA(static_cast<LPCSTR>(data))); break;
    case kindWideRef:
    case kindWide: copy = ConvertWtoA(static_cast<LPCWSTR>(data), -1); break;
    case kindBstr:
    case kindBstrLent:
      copy = ConvertWtoA(static_cast<LPCWSTR>(data), static_cast<int>(SysStringLen(static_cast<BSTR>(data))));
      break;
    case kindString: {
      TString* wrapped = static_cast<TString*>(data);
      // The wrapped handle converts its own buffer first, and the result is then copied, so that
      // later writes do not reach the wrapped text.
      LPSTR text = *wrapped;
      if (text == nullptr) return false;
      copy = CopyAnsi(text, wrapped->Length());
      break;
    }
    default: return false;
  }
  if (copy == nullptr) return false;
  // The old contents go only now that the copy is complete, because the copy was read from them.
  // Pointers handed out earlier to owned text end here.
  Become(kindAnsi, copy);
  return true;
}

// Turns the buffer into an owned wide copy (kindWide).
bool TUString::MakeWideCopy() {
  LPWSTR copy = nullptr;
  switch (kind) {
    case kindWide: return true;
    case kindAnsiRef:
    case kindAnsi: copy = ConvertAtoW(static_cast<LPCSTR>(data), -1); break;
    case kindWideRef: copy = CopyWide(static_cast<LPCWSTR>(data), tlstrlenW(static_cast<LPCWSTR>(data))); break;
    case kindBstr:
    case kindBstrLent:
      copy = CopyWide(static_cast<LPCWSTR>(data), static_cast<int>(SysStringLen(static_cast<BSTR>(data))));
      break;
    case kindString: {
      TString* wrapped = static_cast<TString*>(data);
      LPSTR text = *wrapped;
      if (text == nullptr) return false;
      copy = ConvertAtoW(text, wrapped->Length());
      break;
    }
    default: return false;
  }
  if (copy == nullptr) return false;
  Become(kindWide, copy);
  return true;
}

// An empty buffer answers null, not "". ANSI text is handed out as it is; wide text is converted
// in place, so even a read can change the kind of the buffer.
TUString::operator LPCSTR() {
  switch (kind) {
    case kindNull: return nullptr;
    case kindAnsiRef:
    case kindAnsi: return static_cast<LPCSTR>(data);
    case kindString: return static_cast<LPSTR>(*static_cast<TString*>(data));
    default: return MakeAnsiCopy() ? static_cast<LPCSTR>(data) : nullptr;
  }
}

// The caller may write to the result, so borrowed text is copied first. Handles that share this
// buffer see what is written.
TUString::operator LPSTR() {
  if (kind == kindNull) return nullptr;
  return MakeAnsiCopy() ? static_cast<LPSTR>(data) : nullptr;
}

TUString::operator LPCWSTR() {
  switch (kind) {
    case kindNull: return nullptr;
    case kindWideRef:
    case kindWide:
    case kindBstr:
    // A BSTR is already zero-terminated wide text and needs no copy.
    case kindBstrLent: return static_cast<LPCWSTR>(data);
    default: return MakeWideCopy() ? static_cast<LPCWSTR>(data) : nullptr;
  }
}

TUString::operator LPWSTR() {
  if (kind == kindNull) return nullptr;
  return MakeWideCopy() ? static_cast<LPWSTR>(data) : nullptr;
}

// A count of -1 reads up to and including the terminator. "abc" with -1 needs 4 bytes and gets 5;
// 4 are written, and the zero among them ends the text. With a count of 3 the zero is added at
// index 3. A failed conversion gives an empty text; null means out of memory.
LPSTR TUString::ConvertWtoA(LPCWSTR text, int count) {
  if (text == nullptr || count == 0) return CopyAnsi("", 0);
  const int needed = WideCharToMultiByte(CP_ACP, 0, text, count, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return CopyAnsi("", 0);
  LPSTR result = new (std::nothrow) CHAR[needed + 1];
  if (result == nullptr) return nullptr;
  const int written = WideCharToMultiByte(CP_ACP, 0, text, count, result, needed, nullptr, nullptr);
  result[written > 0 && written <= needed ? written : 0] = 0;
  if (count < 0 && written > 0) result[written - 1] = 0;  // the terminator was converted too
  return result;
}

LPWSTR TUString::ConvertAtoW(LPCSTR text, int count) {
  if (text == nullptr || count == 0) return CopyWide(u"", 0);
  // The first call only measures and the second converts; the extra element leaves room for a
  // terminator when count excludes it.
  const int needed = MultiByteToWideChar(CP_ACP, 0, text, count, nullptr, 0);
  if (needed <= 0) return CopyWide(u"", 0);
  LPWSTR result = new (std::nothrow) WCHAR[needed + 1];
  if (result == nullptr) return nullptr;
  const int written = MultiByteToWideChar(CP_ACP, 0, text, count, result, needed);
  result[written > 0 && written <= needed ? written : 0] = 0;
  if (count < 0 && written > 0) result[written - 1] = 0;
  return result;
}

// ---- Lent BSTRs ----------------------------------------------------------------------

void TUString::RevokeBstr(BSTR bstr) {
  // Only the BSTR that is still lent here can be withdrawn; otherwise the call does nothing.
  if (kind != kindBstrLent || data != bstr) return;
  if (count <= 1) {
    // The destructor leaves lent text alone, so the BSTR stays with the lender.
    delete this;  // only the lender's reference was left
    return;
  }
  // Other holders remain, so they get a private copy before the lender takes the BSTR back.
  LPWSTR copy = CopyWide(bstr, static_cast<int>(SysStringLen(bstr)));
  if (copy != nullptr) {
    kind = kindWide;
    data = copy;
  } else {
    kind = kindNull;  // out of memory: the sharers see an empty text, never the lender's
    data = nullptr;
  }
  --count;  // the lender's reference
}

void TUString::ReleaseBstr(BSTR bstr) {
  if (kind == kindBstrLent && data == bstr) {
    // Marked as owned before the reference is dropped; if that was the last one, the destructor
    // then frees the BSTR.
    kind = kindBstr;
    operator--();  // the lender's reference; the last one frees the BSTR with the buffer
    return;
  }
  // Freeing it here would release it a second time when the buffer goes.
  if (kind == kindBstr && data == bstr) return;  // already the buffer's own
  // The buffer does not hold this BSTR, so nothing else here would free it.
  SysFreeString(bstr);
}

// ---- Wide text helpers ---------------------------------------------------------------

int TUString::tlstrlenW(LPCWSTR text) {
  if (text == nullptr) return 0;
  int length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// The destination must have room for the source and its terminator; no size is checked. A null
// source gives an empty text.
LPWSTR TUString::tlstrcpyW(LPWSTR destination, LPCWSTR source) {
  if (destination == nullptr) return nullptr;
  int i = 0;
  if (source != nullptr)
    for (; source[i] != 0; ++i) destination[i] = source[i];
  destination[i] = 0;
  return destination;
}

SRVAPI int tlstrlenW(LPCWSTR text) { return TUString::tlstrlenW(text); }
SRVAPI LPWSTR tlstrcpyW(LPWSTR destination, LPCWSTR source) { return TUString::tlstrcpyW(destination, source); }

// ---- TString -------------------------------------------------------------------------

TString::TString(LPCSTR text) : buffer(TUString::Create(text)) {}
TString::TString(LPCWSTR text) : buffer(TUString::Create(text)) {}
TString::TString(BSTR bstr, BOOL lend) : buffer(TUString::Create(bstr, lend, 0)) {}
// Takes over the caller's reference without adding one; null stands for the shared empty text.
TString::TString(TUString* adopted) : buffer(adopted != nullptr ? adopted : ++TUString::Null) {}
// Both handles now share one buffer, and the raised count keeps it from being refilled in place by
// an assignment to either.
TString::TString(const TString& other) : buffer(++*other.buffer) {}

TString::~TString() { --*buffer; }

int TString::Length() const { return buffer->Length(); }
BOOL TString::IsNull() const { return buffer->IsNull(); }

TString& TString::operator=(LPWSTR text) {
  // Assign may have deleted the old buffer, so its result must replace the pointer at once.
  buffer = buffer->Assign(text);
  return *this;
}
TString& TString::operator=(LPCWSTR text) {
  buffer = buffer->Assign(text);
  return *this;
}
TString& TString::operator=(LPSTR text) {
  buffer = buffer->Assign(text);
  return *this;
}
TString& TString::operator=(LPCSTR text) {
  buffer = buffer->Assign(text);
  return *this;
}
TString& TString::operator=(const TString& other) {
  // Unlike the copy constructor, this makes a buffer that wraps a handle to the other's text,
  // unless that text is empty or already shared with this handle.
  if (&other != this) buffer = buffer->Assign(other);
  return *this;
}

LANGID TString::GeLANGID() const { return buffer->GeLANGID(); }
// The language belongs to the buffer, so handles sharing it change together; on the shared empty
// text the call has no effect.
void TString::SeLANGID(LANGID language) { buffer->SeLANGID(language); }

// The pointer belongs to the buffer and must not be freed by the caller. Another conversion or an
// assignment can end it.
TString::operator LPCSTR() { return buffer->operator LPCSTR(); }
TString::operator LPSTR() { return buffer->operator LPSTR(); }
TString::operator LPCWSTR() { return buffer->operator LPCWSTR(); }
TString::operator LPWSTR() { return buffer->operator LPWSTR(); }
