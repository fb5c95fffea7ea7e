// The input-picture library vndcrt32.dll of the program folder: collections of named input
// pictures (the masks that fields check typed text against), the pictures that suit a field of
// a given type, and the assistant dialog that adds a picture of the user's own. Callers load the
// library by its file name and look its functions up; this header gives their records and the
// types of the functions.
//
// Whether a picture is sound is the picture service's question: the library does not parse
// pictures itself but asks the checker that its loader registers (SetPicChecker); without one it
// adds no picture of its own making and says so.
#pragma once
#include "win32/types.h"

// One picture of a collection, as GetArrayOfPicStruct hands them out: its display name, the
// picture text itself and a description, each zero-terminated. The array belongs to the
// collection and stays valid until its next GetArrayOfPicStruct or its destruction.
struct PicStruct {
  const char* name;
  const char* picture;
  const char* description;
};

// A collection of pictures: the library's built-in ones and those added to it.
typedef void* HPICCOLL;

// The longest picture, name or description a collection keeps, without the terminator; the
// picture text buffer of CreatePicAssistantDlg has room for one more byte than this.
#define PIC_TEXT_LIMIT 255

// Results of CreateNewPic and GetArrayOfPicStruct.
#define PIC_OK 0
#define PIC_BAD_ARGUMENT 1  // no collection, no text, or a text longer than PIC_TEXT_LIMIT
#define PIC_REFUSED 2       // the checker finds the picture unsound
#define PIC_NO_CHECKER 3    // no checker is registered: the picture cannot be checked
// Results of CreatePicAssistantDlg.
#define PIC_ASSISTANT_OK 1
#define PIC_ASSISTANT_CANCELLED 2

// The checker: 0 when the picture is sound.
typedef int(WINAPI* PicCheckProc)(void* data, const char* picture);

typedef HPICCOLL(WINAPI* CreatePicCollectionProc)(void);
typedef void(WINAPI* DestroyPicCollectionProc)(HPICCOLL collection);
// The pictures that suit a field of the type (the field-type text of a table field: "A20", "N",
// "D", "$" ...; an empty text suits every picture).
typedef int(WINAPI* GetArrayOfPicStructProc)(HPICCOLL collection, const char* fieldType, PicStruct** array, int* count);
// Adds a picture for fields of the type; a picture text the type has already is not added again
// (and is no failure). The description may be null; flags are reserved (0).
typedef int(WINAPI* CreateNewPicProc)(HPICCOLL collection, const char* fieldType, const char* name, const char* picture,
                                      const char* description, DWORD flags);
// The assistant, owned by the window, starts from the picture text in the buffer (PIC_TEXT_LIMIT
// + 1 bytes); on OK the picture made is in the collection and in the buffer.
typedef int(WINAPI* CreatePicAssistantDlgProc)(HWND owner, const char* fieldType, HPICCOLL collection, char* picture);
typedef void(WINAPI* SetPicCheckerProc)(PicCheckProc checker, void* data);
