// dsgnsvc, the maker's design-services library: the design-services object through which
// a window becomes a drop target for documents, the key handler of design windows, and the
// list objects (libraries, objects, texts) that the application and the library share.
// Design work itself (the form and report design surfaces) is layoutrt's design family.
#pragma once
#include "win32/types.h"
#include "win32/user.h"

// What the library exports; everything else in it is its own.
#define DSGNSVCAPI __attribute__((visibility("default")))

// ---------------------------------------------------------------------------------------
// Callbacks of the drop target: the window under a screen point (and through *own whether
// it is the registered window itself); the documents dropped on it.
typedef HWND (*DSHitTestProc)(void* clientData, POINT screen, BOOL* own);
typedef BOOL (*DSOwnWindowProc)(void* clientData, HWND window);
typedef void (*DSDropProc)(void* clientData, const char* const* names, int count);

class DSGNSVCAPI DSDesignServices {
 public:
  virtual ~DSDesignServices();
  virtual BOOL Init();
  virtual BOOL AttachDefaults();
  // Registers the application's record with its callbacks (any of them may be null).
  virtual BOOL RegisterClient(void* clientData, DSHitTestProc hitTest, DSOwnWindowProc ownWindow, DSDropProc drop);
  // Makes the window the drop target; false when it is not a window or one is attached.
  virtual BOOL AttachWindow(HWND window);
  virtual BOOL DetachWindow();
  // Drops the names at the screen point: when the hit test answers the attached window
  // (or the own-window test says so), the drop callback receives the names, each cut to
  // 260 characters. True when the drop was taken.
  virtual BOOL DropFiles(POINT screen, const char* const* names, int count);
  // Deletes the object (the window is detached first).
  virtual void Release();

  BOOL IsInitialized() const { return m_bInit; }
  HWND GetAttachedWindow() const { return m_hWnd; }
  void* GetClientData() const { return m_pClient; }

 protected:
  DSDesignServices() = default;
  friend DSDesignServices* DSCreateDesignServices();
  BOOL m_bInit = FALSE;
  BOOL m_bDefaults = FALSE;
  void* m_pClient = nullptr;
  DSHitTestProc m_pfnHitTest = nullptr;
  DSOwnWindowProc m_pfnOwn = nullptr;
  DSDropProc m_pfnDrop = nullptr;
  HWND m_hWnd = nullptr;
};
// A new object, null when memory runs out.
DSGNSVCAPI DSDesignServices* DSCreateDesignServices();

// The key handler: offers a key message to the design window that registered for the
// target (none yet in this edition). Nonzero: consumed.
typedef BOOL (*DSKeyProc)(void* data, MSG* msg);
DSGNSVCAPI BOOL DSRegisterKeyHandler(HWND window, DSKeyProc proc, void* data);
DSGNSVCAPI BOOL DSUnregisterKeyHandler(HWND window);
DSGNSVCAPI BOOL DSTranslateKey(MSG* msg, HWND target);

// ---------------------------------------------------------------------------------------
// Lists.
class DSGNSVCAPI DSLibraryList {  // names with module handles
 public:
  virtual ~DSLibraryList();
  virtual int FindByName(LPCSTR name);           // exact case; -1 when not listed
  virtual int Add(LPCSTR name, HMODULE module);  // the index, -1 for a null or listed name
  virtual int GetCount();
  virtual HMODULE GetHandleAt(int index);  // null outside
  virtual LPCSTR GetNameAt(int index);     // null outside
  virtual void Release();                  // deletes the list (not the modules)

 public:
  struct Entry;

 protected:
  DSLibraryList() = default;
  friend DSLibraryList* DSCreateLibraryList();
  void* m_entries = nullptr;
};
class DSGNSVCAPI DSObjectList {  // pointers
 public:
  virtual ~DSObjectList();
  virtual int Add(void* object);  // the index
  virtual int GetCount();
  virtual void* GetAt(int index);  // null outside
  virtual void RemoveAll();
  virtual void Release();

 protected:
  DSObjectList() = default;
  friend DSObjectList* DSCreateObjectList();
  void* m_items = nullptr;
};
// Function 16 and 17: new lists, null when memory runs out.
DSGNSVCAPI DSLibraryList* DSCreateLibraryList();
DSGNSVCAPI DSObjectList* DSCreateObjectList();

// Function 5: the application hands its add-in lists and its interface object to the
// library, which keeps them (not owned) for its add-in services. False for a null list.
DSGNSVCAPI BOOL DSRegisterAddinLists(DSLibraryList* libraries, DSObjectList* objects, DSObjectList* commands,
                          void* applicationInterface);
struct DSAddinLists {
  DSLibraryList* libraries;
  DSObjectList* objects;
  DSObjectList* commands;
  void* applicationInterface;
};
DSGNSVCAPI const DSAddinLists* DSGetAddinLists();

// A list of texts. Its operations stand in the order of the library's table; operation
// 25 (SetOwnsTexts) with 1 makes the list keep copies of the texts it is given.
class DSGNSVCAPI DSStringList {
 public:
  DSStringList();
  virtual ~DSStringList();
  virtual int Add(LPCSTR text);
  virtual int GetCount();
  virtual LPCSTR GetAt(int index);
  virtual BOOL RemoveAt(int index);
  virtual void RemoveAll();
  virtual int Find(LPCSTR text);  // exact case, -1 when not listed
  virtual void SetOwnsTexts(BOOL owns);
  BOOL OwnsTexts() const { return m_bOwns; }

 private:
  void* m_items;
  BOOL m_bOwns = FALSE;
};

// The add-in manager dialog over the active window. `libraries` is the application's
// DSLibraryList of loaded add-ins (the first word of its auxiliary record); `list` receives
// the dialog's entries. The callback gets code 1 for Register (the window is the dialog's), 2
// when the user changed the entries and left with OK, 3 for Help. 1 for OK, 0 for Cancel, -1
// without a list.
typedef void (*DSAddinManagerCallback)(int code, HWND window);
DSGNSVCAPI int DSRunAddinManager(void* auxRecord, DWORD_PTR firstWord, DSStringList* list, DSAddinManagerCallback callback);
