// An in-process automation server for the tests of automation clients: the program id
// "Vandrel.TestServer" names a collection of texts with a title.
//
//   Count        property, read only: the number of items (VT_I4)
//   Title        property, read and write: a text (VT_BSTR); a write takes its value as the one
//                named argument DISPID_PROPERTYPUT
//   Add(text)    method: appends an item, answers True
//   Item(index)  method: the item at a 1-based index (VT_BSTR); DISP_E_BADINDEX outside
//   Shout(text)  method whose parameter is a BSTR*: rewrites the caller's text in capitals; a
//                text passed by value is a type mismatch on argument 0
//   Clear()      method without a result (VT_EMPTY)
//   Fail()       method that raises an exception: DISP_E_EXCEPTION with a description
//   Crash()      method that faults inside the server (a C++ exception out of Invoke)
//   Void()       method that answers VT_VOID
//   _NewEnum     the items' enumerator (IEnumVARIANT, in a VT_UNKNOWN)
//
// Its type library (registered under the class's TypeLib key, without a Version key) describes
// the interface with its parameters' names, an event interface (Renamed(BSTR*), Counted(I4),
// Picked(VARIANT*)) and the coclass; the object answers IProvideClassInfo with the coclass.
// A title written fires Renamed with the new title by reference, and takes the text the
// handler left; Add fires Counted with the new count. The events go to the sink set below and
// to every sink advised on the object's connection point for the event interface (its
// IConnectionPointContainer). Title is the object's default bindable property.
#pragma once
#include "win32/oleauto.h"

namespace vrtest {

constexpr CLSID kTestServerClass = {0x6B0C1F42, 0x2D3E, 0x4F50, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8}};
constexpr GUID kTestServerLibrary = {0x6B0C1F43, 0x2D3E, 0x4F50, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8}};
constexpr IID kTestServerEvents = {0x6B0C1F44, 0x2D3E, 0x4F50, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8}};
constexpr const char* kTestServerProgId = "Vandrel.TestServer";
constexpr const char* kTestServerFailure = "The test server failed on purpose.";

// Registers the server: its program id under HKEY_CLASSES_ROOT and its class in the process's
// table of in-process servers. Registering again does no harm.
void RegisterTestServer();
// Forgets the class and deletes its program id.
void RevokeTestServer();
// How many objects of the server are alive, and the named arguments of the last call made to
// any of them (their count and the first one's id), its flags and the type of its first argument.
int TestServerObjects();
struct TestServerCall {
  UINT namedCount = 0;
  DISPID firstNamed = 0;
  WORD flags = 0;
  VARTYPE firstType = VT_EMPTY;
  unsigned calls = 0;  // Invoke calls since the process began, any member
  HRESULT eventOutcome = S_OK;  // what the sink answered for the last event fired
};
// The sink the servers fire their events to (null: none); the server holds a reference.
void SetTestServerEventSink(IDispatch* sink);
TestServerCall LastTestServerCall();

}  // namespace vrtest
