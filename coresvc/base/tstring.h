// The text handle that the libraries pass across their interfaces when a text may be ANSI
// or wide, borrowed or owned, or an automation string (BSTR). Every copy of a TString
// shares one reference-counted TUString, which turns the text into the other form on
// demand and in place, so a text that is only ever used in one form is never converted.
#pragma once
#include "coresvc/coresvcapi.h"

class TString;

// The shared, reference-counted buffer of TString. Allocated with the heap's new.
class SRVCLASS TUString {
 public:
  // How the text is held.
  enum : DWORD {
    kindNull = 0,      // no text: the empty buffer
    kindAnsiRef = 1,   // borrowed ANSI text; the caller keeps it alive
    kindAnsi = 2,      // owned ANSI copy
    kindWideRef = 3,   // borrowed wide text
    kindWide = 4,      // owned wide copy
    kindBstr = 5,      // owned BSTR, freed with SysFreeString
    kindBstrLent = 6,  // lent BSTR; the lender keeps it and holds one extra reference
    kindString = 7,    // an owned TString, destroyed with the buffer
  };

  LANGID langId;  // language of the text, 0 unless set
  DWORD kind;
  LONG count;  // references
  void* data;  // the text, or the TString of kindString

  constexpr TUString() : langId(0), kind(kindNull), count(1), data(nullptr) {}
  constexpr TUString(DWORD newKind, void* newData, LONG references, LANGID language)
      : langId(language), kind(newKind), count(references), data(newData) {}
  ~TUString();
  TUString(const TUString&) = delete;
  TUString& operator=(const TUString&) = delete;

  // The empty text shared by every empty TString; it exists before any load-time code runs.
  static TUString Null;

  // A new buffer with one reference for the caller; Null (with its count raised) for an
  // empty text or when memory runs out.
  static TUString* Create(LPCSTR text);   // borrowed
  static TUString* Create(LPSTR text);    // copied
  static TUString* Create(LPCWSTR text);  // borrowed
  static TUString* Create(LPWSTR text);   // copied
  // A lent BSTR (count 2: one for the lender) or an owned one; an empty owned BSTR is freed.
  static TUString* Create(BSTR bstr, BOOL lend, LANGID language);
  static TUString* Create(const TString& text);  // wraps a copy of the TString

  // Replaces this reference by one on a buffer holding the new text; reuses this buffer
  // when it is the only reference and neither empty nor lent.
  TUString* Assign(LPCSTR text);
  TUString* Assign(LPSTR text);
  TUString* Assign(LPCWSTR text);
  TUString* Assign(LPWSTR text);
  TUString* Assign(BSTR bstr, BOOL lend, LANGID language);
  TUString* Assign(const TString& text);
  TUString* Assign(TUString* other);

  TUString* operator++();  // adds a reference
  TUString* operator--();  // drops one; at 0 the buffer is freed and Null returned

  int Length() const;  // characters
  BOOL IsNull() const { return kind == kindNull; }
  LANGID GeLANGID() const { return langId; }
  void SeLANGID(LANGID language);

  // The text in the asked form, converting the buffer in place when needed; null for the
  // empty buffer or when memory runs out.
  operator LPCSTR();
  operator LPSTR();
  operator LPCWSTR();
  operator LPWSTR();

  // New text in the other form through the ANSI code page (count -1: zero-terminated),
  // always zero-terminated; allocated with new[].
  static LPSTR ConvertWtoA(LPCWSTR text, int count);
  static LPWSTR ConvertAtoW(LPCSTR text, int count);

  // The lender of a BSTR takes it back: the buffer is freed when the lender's reference is
  // the last, otherwise it keeps a wide copy of the text.
  void RevokeBstr(BSTR bstr);
  // The lender hands the BSTR over to the buffer; a BSTR the buffer does not hold is freed.
  void ReleaseBstr(BSTR bstr);

  static int tlstrlenW(LPCWSTR text);
  static LPWSTR tlstrcpyW(LPWSTR destination, LPCWSTR source);

 private:
  static TUString* Make(DWORD newKind, void* newData, LONG references, LANGID language);
  bool Reusable() const;
  bool OwnsAddress(const void* address) const;
  void FreeStorage();
  void Become(DWORD newKind, void* newData);
  bool MakeAnsiCopy();
  bool MakeWideCopy();
};

static_assert(sizeof(TUString) == 24, "TUString layout");
static_assert(offsetof(TUString, langId) == 0 && offsetof(TUString, kind) == 4 && offsetof(TUString, count) == 8 &&
                  offsetof(TUString, data) == 16,
              "TUString layout");

// A handle on a shared TUString.
class SRVCLASS TString {
 public:
  TString(LPCSTR text = nullptr);      // borrows the text
  TString(LPCWSTR text);               // borrows the text
  TString(BSTR bstr, BOOL lend);       // a lent or an owned BSTR
  explicit TString(TUString* buffer);  // adopts the buffer's reference
  TString(const TString& other);       // shares the buffer

  virtual ~TString();
  virtual int Length() const;
  virtual BOOL IsNull() const;
  virtual TString& operator=(LPWSTR text);
  virtual TString& operator=(LPCWSTR text);
  virtual TString& operator=(LPSTR text);
  virtual TString& operator=(LPCSTR text);
  virtual TString& operator=(const TString& other);
  virtual LANGID GeLANGID() const;
  virtual void SeLANGID(LANGID language);

  operator LPCSTR();
  operator LPSTR();
  operator LPCWSTR();
  operator LPWSTR();

  TUString* Buffer() const { return buffer; }

 private:
  TUString* buffer;
};

static_assert(sizeof(TString) == 16, "TString layout");

SRVAPI int tlstrlenW(LPCWSTR text);
SRVAPI LPWSTR tlstrcpyW(LPWSTR destination, LPCWSTR source);
