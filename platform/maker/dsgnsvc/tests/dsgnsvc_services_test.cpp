// The design-services library: the drop target, the key handlers and the shared lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maker/dsgnsvc.h"
#include "win32/module.h"

namespace dsgnsvc_services_test {

// Drives the library with made-up input, so that no real drag or key press is needed. A Client
// goes to RegisterClient as the data pointer and comes back to HitTest and Drop: a test sets
// `under` to choose the window the next drop finds, then reads the collected names. Key messages
// are built by hand, with a counter showing whether the handler was asked at all. The lists are
// made through the module's numbered exports, while DSGetAddinLists is called directly to see what
// was registered.
struct Client {
  HWND target = nullptr;
  HWND under = nullptr;
  std::vector<std::string> dropped;
};
// The point is ignored and `own` stays false, so the returned window alone decides whether the
// drop is taken.
HWND HitTest(void* data, POINT, BOOL* own) {
  auto* client = static_cast<Client*>(data);
  *own = FALSE;
  return client->under;
}
void Drop(void* data, const char* const* names, int count) {
  auto* client = static_cast<Client*>(data);
  // The names are copied into strings, so the test can compare them after DropFiles has returned.
  for (int i = 0; i < count; ++i) client->dropped.emplace_back(names[i]);
}

HWND MakeWindow() {
  // The window is never shown: the hit test is faked, so just a valid handle is needed.
  return CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
}

TEST(DesignServices, DropsReachTheAttachedWindowOnly) {
  HWND window = MakeWindow();
  HWND other = MakeWindow();
  Client client;
  DSDesignServices* services = DSCreateDesignServices();
  ASSERT_NE(services, nullptr);
  EXPECT_FALSE(services->AttachDefaults());  // not initialised yet
  ASSERT_TRUE(services->Init());
  ASSERT_TRUE(services->AttachDefaults());
  ASSERT_TRUE(services->RegisterClient(&client, HitTest, nullptr, Drop));
  const char* names[] = {"C:\\WORK\\ORDERS.DB", "C:\\WORK\\FORM.FSL"};
  // The attached window and client.under are both null here, so merely comparing the two would
  // match. The drop must be refused all the same.
  EXPECT_FALSE(services->DropFiles(POINT{1, 1}, names, 2));  // nothing attached
  EXPECT_FALSE(services->AttachWindow(nullptr));
  ASSERT_TRUE(services->AttachWindow(window));
  EXPECT_FALSE(services->AttachWindow(other));  // one window at a time

  client.under = other;
  EXPECT_FALSE(services->DropFiles(POINT{1, 1}, names, 2));
  EXPECT_TRUE(client.dropped.empty());
  client.under = window;
  EXPECT_TRUE(services->DropFiles(POINT{1, 1}, names, 2));
  EXPECT_EQ(client.dropped, (std::vector<std::string>{names[0], names[1]}));
  // A name longer than a path can be arrives cut to 260 characters.
  std::string longName(300, 'x');
  const char* longNames[] = {longName.c_str()};
  client.dropped.clear();
  EXPECT_TRUE(services->DropFiles(POINT{1, 1}, longNames, 1));
  // This one is an ASSERT because the next line reads element 0, which an empty vector does not
  // have.
  ASSERT_EQ(client.dropped.size(), 1u);
  EXPECT_EQ(client.dropped[0].size(), 260u);
  // The hit test would still find the attached window, so the null array is the reason for the
  // refusal.
  EXPECT_FALSE(services->DropFiles(POINT{1, 1}, nullptr, 1));

  EXPECT_TRUE(services->DetachWindow());
  EXPECT_FALSE(services->DetachWindow());
  // Release deletes the object, so `services` must not be used afterwards. The windows belong to
  // the test, which destroys them itself.
  services->Release();
  DestroyWindow(window);
  DestroyWindow(other);
}

// Counts each offer, consumed or not, so that `calls` tells a declined key from one that was never
// offered.
BOOL TakeKey(void* data, MSG* msg) {
  ++*static_cast<int*>(data);
  return msg->wParam == 'A';
}

TEST(DesignServices, KeysGoToTheDesignWindowThatRegistered) {
  HWND design = MakeWindow();
  HWND other = MakeWindow();
  int calls = 0;
  ASSERT_TRUE(DSRegisterKeyHandler(design, TakeKey, &calls));
  EXPECT_FALSE(DSRegisterKeyHandler(nullptr, TakeKey, &calls));
  MSG key{design, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
  // With a null target, the message's own window has to lead to the handler.
  EXPECT_TRUE(DSTranslateKey(&key, nullptr));
  key.wParam = 'B';
  EXPECT_FALSE(DSTranslateKey(&key, nullptr));
  key.hwnd = other;
  // Back to the key the handler would take, so the false answer below means that it was not asked.
  key.wParam = 'A';
  EXPECT_FALSE(DSTranslateKey(&key, other));  // not a design window's key
  EXPECT_TRUE(DSTranslateKey(&key, design));  // its target is
  // Three offers: 'A' taken, 'B' declined, and 'A' taken through the target. The key aimed at
  // `other` adds none.
  EXPECT_EQ(calls, 3);
  DestroyWindow(design);  // a destroyed window's handler is forgotten
  key.hwnd = design;
  EXPECT_FALSE(DSTranslateKey(&key, design));
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(DSTranslateKey(nullptr, nullptr));
  DestroyWindow(other);
}

TEST(DesignServices, ListsByTheirFunctionNumbers) {
  // registerLists comes from this handle and DSGetAddinLists from the direct link, yet they must
  // see the same record, so both have to reach one loaded copy of the library.
  HMODULE library = LoadLibraryA("libdsgnsvc.so");
  ASSERT_NE(library, nullptr);
  // MAKEINTRESOURCEA puts a number where the name would go, so the function is looked up by its
  // ordinal.
  auto makeLibraries =
      reinterpret_cast<DSLibraryList* (*)()>(reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(16))));
  auto makeObjects =
      reinterpret_cast<DSObjectList* (*)()>(reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(17))));
  auto registerLists = reinterpret_cast<BOOL (*)(DSLibraryList*, DSObjectList*, DSObjectList*, void*)>(
      reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(5))));
  ASSERT_TRUE(makeLibraries && makeObjects && registerLists);

  DSLibraryList* libraries = makeLibraries();
  DSObjectList* objects = makeObjects();
  DSObjectList* commands = makeObjects();
  // The handles are invented numbers. That works because the list merely stores them, and
  // releasing it does not unload modules.
  EXPECT_EQ(libraries->Add("ADDIN1.DLL", reinterpret_cast<HMODULE>(0x1000)), 0);
  EXPECT_EQ(libraries->Add("ADDIN2.DLL", reinterpret_cast<HMODULE>(0x2000)), 1);
  EXPECT_EQ(libraries->Add("ADDIN1.DLL", nullptr), -1);  // listed already
  EXPECT_EQ(libraries->Add(nullptr, nullptr), -1);
  EXPECT_EQ(libraries->FindByName("ADDIN2.DLL"), 1);
  EXPECT_EQ(libraries->FindByName("addin2.dll"), -1);  // exact case
  EXPECT_EQ(libraries->GetHandleAt(1), reinterpret_cast<HMODULE>(0x2000));
  EXPECT_STREQ(libraries->GetNameAt(0), "ADDIN1.DLL");
  // The two refused additions left no entry behind, so index 2 is still outside.
  EXPECT_EQ(libraries->GetNameAt(2), nullptr);
  int a = 0, b = 0;
  EXPECT_EQ(objects->Add(&a), 0);
  EXPECT_EQ(objects->Add(&b), 1);
  EXPECT_EQ(objects->GetAt(1), &b);
  EXPECT_EQ(objects->GetAt(2), nullptr);
  objects->RemoveAll();
  EXPECT_EQ(objects->GetCount(), 0);

  // One null list is enough for a refusal, even when the other two are good.
  EXPECT_FALSE(registerLists(libraries, nullptr, commands, nullptr));
  ASSERT_TRUE(registerLists(libraries, objects, commands, &a));
  EXPECT_EQ(DSGetAddinLists()->libraries, libraries);
  EXPECT_EQ(DSGetAddinLists()->applicationInterface, &a);
  libraries->Release();
  objects->Release();
  commands->Release();
  EXPECT_EQ(DSGetAddinLists()->libraries, nullptr);  // a released list is not handed out
  // Unloading comes after the three releases, because the lists' code lives in the library.
  FreeLibrary(library);

  DSStringList texts;
  // A writable array, so the source can be changed after Add to show whether the list kept a copy
  // or the pointer. Ownership is switched on before the text is added.
  char owned[] = "changes";
  texts.SetOwnsTexts(TRUE);
  EXPECT_EQ(texts.Add(owned), 0);
  owned[0] = 'C';
  EXPECT_STREQ(texts.GetAt(0), "changes");  // a copy
  EXPECT_EQ(texts.Find("changes"), 0);
  EXPECT_TRUE(texts.RemoveAt(0));
  // The only entry is gone, so index 0 is now outside the list.
  EXPECT_FALSE(texts.RemoveAt(0));
}

}  // namespace dsgnsvc_services_test
