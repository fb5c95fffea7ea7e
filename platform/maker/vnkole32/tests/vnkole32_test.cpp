// The OLE bridge: its application object found by ordinal, the class manager's inner objects
// aggregated by their controlling unknown, a part that holds a storage and draws its picture,
// and the plain answers where a server or control would be needed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "maker/vnkole32.h"
#include "vrplat/lebytes.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// A controlling unknown that counts the references its inner objects pass on to it.
struct Outer : IUnknown {
  // The count starts at one for the test's own hold. The object lives on the stack, so Release
  // only counts down and never deletes.
  ULONG refs = 1;
  IUnknown* inner = nullptr;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // The controlling unknown answers IUnknown itself, so a caller sees one identity. Any other
    // interface is asked of the inner object, whose answer comes back counted here through AddRef.
    if (iid == IID_IUnknown) {
      *out = this;
      ++refs;
      return S_OK;
    }
    return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
};

// Gives the caller one reference on the class manager to release, or null when the export is
// missing.
IKClassMgr* classManager() {
  HMODULE bridge = LoadLibraryA("VNKOLE32.DLL");
  EXPECT_NE(nullptr, bridge);
  auto first = reinterpret_cast<IUnknown* (*)()>(reinterpret_cast<void*>(GetProcAddress(bridge, MAKEINTRESOURCE(1))));
  EXPECT_NE(nullptr, first) << "the application object is the first export";
  if (!first) return nullptr;
  IUnknown* app = first();
  void* manager = nullptr;
  EXPECT_EQ(S_OK, app->QueryInterface(IID_IKClassMgr, &manager));
  // The manager pointer holds a reference of its own from QueryInterface, so the one that came
  // with the application object can go.
  app->Release();
  return static_cast<IKClassMgr*>(manager);
}

// A storage whose presentation stream holds a 2 x 2 picture of one colour (24 bits).
IStorage* storageWithPicture(ILockBytes** bytes, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // TRUE ties the global memory to the byte array: it is freed with the last reference. The caller
  // gets both the bytes and the storage and releases both.
  EXPECT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, bytes));
  IStorage* s = nullptr;
  EXPECT_EQ(S_OK, StgCreateDocfileOnILockBytes(*bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s));
  // A 40-byte header and two rows. A row of 2 pixels takes 6 bytes and is padded to 8, so the
  // pixels need 16.
  Bytes dib(40 + 16, 0);
  vrplat::le::Put32(dib.data(), 40);
  vrplat::le::Put32(dib.data() + 4, 2);
  vrplat::le::Put32(dib.data() + 8, 2);
  vrplat::le::Put16(dib.data() + 12, 1);
  vrplat::le::Put16(dib.data() + 14, 24);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 2; ++i) {
      // Row 1, pixel 1 lands at 40 + 8 + 3 = 51. The two padding bytes at the end of a row stay
      // zero.
      std::uint8_t* p = dib.data() + 40 + row * 8 + i * 3;
      p[0] = b, p[1] = g, p[2] = r;
    }
  Bytes pres;
  // Ten values make 40 bytes ahead of the picture. The third, 4, is a device block of only its own
  // length, so the reader looks for the picture's size at byte 36 and for its header at byte 40.
  for (std::uint32_t v : {0xFFFFFFFFu, 8u, 4u, 1u, 0xFFFFFFFFu, 0u, 0u, 2540u, 2540u, std::uint32_t(dib.size())})
    vrplat::le::Append32(pres, v);
  pres.insert(pres.end(), dib.begin(), dib.end());
  IStream* st = nullptr;
  const char16_t name[] = u"\x02OlePres000";
  EXPECT_EQ(S_OK, s->CreateStream(reinterpret_cast<const WCHAR*>(name), STGM_CREATE | STGM_READWRITE, 0, 0, &st));
  st->Write(pres.data(), ULONG(pres.size()), nullptr);
  st->Release();
  return s;
}
}  // namespace

TEST(OleBridge, APartHoldsItsStorageAndDrawsItsPictureWithoutAServer) {
  IKClassMgr* manager = classManager();
  ASSERT_NE(nullptr, manager);
  Outer site;
  ASSERT_EQ(S_OK, manager->CreateObject(kVnkPart, &site, &site.inner));
  void* p = nullptr;
  ASSERT_EQ(S_OK, site.inner->QueryInterface(IID_IKPart, &p));
  auto* part = static_cast<IKPart*>(p);
  // One reference is the test's own; the other was added when the inner object answered
  // IID_IKPart.
  EXPECT_EQ(2u, site.refs) << "the part's interface counts on its site";
  part->Release();
  ILockBytes* bytes = nullptr;
  IStorage* storage = storageWithPicture(&bytes, 255, 0, 0);
  // Of this record the part reads only the storage, the last field. It takes its own reference, so
  // the test still releases the one it has.
  const VnkCreation record{1, 8, nullptr, 0, storage};
  ASSERT_EQ(S_OK, part->Initialize(&site, &record));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen, since a new memory context starts with a monochrome one
  // and would yield a monochrome bitmap.
  HBITMAP target = CreateCompatibleBitmap(screen, 20, 20);
  HGDIOBJ old = SelectObject(dc, target);
  const RECT r{0, 0, 20, 20};
  EXPECT_EQ(S_OK, part->Draw(dc, &r, &r, 16, 0));
  // The 2 x 2 picture is stretched over 20 x 20, so this point tests scaled pixels and also that
  // red and blue were not swapped.
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 10, 10));
  // A bitmap can't be deleted while it is selected, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  // What needs a server is answered as not there.
  VnkVerb verb{};
  EXPECT_EQ(S_FALSE, part->GetVerb(0, &verb)) << "no verbs";
  EXPECT_EQ(OLE_E_CANT_BINDTOSOURCE, part->DoVerb(0));
  EXPECT_EQ(OLE_E_NOTRUNNING, part->Show(TRUE));
  EXPECT_EQ(S_FALSE, part->CanInPlaceActivate());
  EXPECT_EQ(S_FALSE, part->IsActive());
  // A value other than null shows that the call clears the pointer even as it refuses.
  void* server = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, part->ServerInterface(IID_IUnknown, &server));
  EXPECT_EQ(nullptr, server);
  LPOLESTR name = nullptr;
  ASSERT_EQ(S_OK, part->GetTypeName(2, &name));
  // The storage was given no class, so the fallback name is expected. The comparison covers 14
  // bytes: six characters and the terminator.
  EXPECT_EQ(0, std::memcmp(name, u"Object", sizeof u"Object"));
  CoTaskMemFree(name);
  EXPECT_EQ(S_OK, part->Close());
  EXPECT_EQ(S_FALSE, part->Draw(nullptr, &r, &r, 16, 0));
  // Deleting the part closes it a second time, which does nothing after the Close above; the
  // storage is still held by the test.
  EXPECT_EQ(0u, site.inner->Release()) << "the inner object goes with its last own reference";
  storage->Release();
  bytes->Release();
  manager->Release();
}

TEST(OleBridge, DocumentsAndControlsAreMadeFontsAreNot) {
  IKClassMgr* manager = classManager();
  ASSERT_NE(nullptr, manager);
  Outer container;
  ASSERT_EQ(S_OK, manager->CreateObject(kVnkDocument, &container, &container.inner));
  void* d = nullptr;
  ASSERT_EQ(S_OK, container.inner->QueryInterface(IID_IKDocument, &d));
  auto* doc = static_cast<IKDocument*>(d);
  EXPECT_EQ(S_OK, doc->Initialize(&container));
  EXPECT_EQ(S_OK, doc->Activate(TRUE));
  IUnknown* back = nullptr;
  DWORD active = 0, refreshes = 0;
  EXPECT_EQ(S_OK, doc->State(&back, &active, &refreshes));
  EXPECT_EQ(&container, back);
  EXPECT_EQ(1u, active);
  // State counted the container for its caller, while the document itself holds it without a
  // count.
  back->Release();
  EXPECT_EQ(OLE_E_CANT_BINDTOSOURCE, doc->LinksDialog()) << "no linked object can be reached";
  doc->Close();
  // The refresh count may be left out with a null. The container comes back null because Close
  // dropped it.
  EXPECT_EQ(S_OK, doc->State(&back, &active, nullptr));
  EXPECT_EQ(nullptr, back);
  static_cast<IKDocument*>(d)->Release();
  // The inner unknown answers only for the one interface its object serves, and sets the pointer
  // to null when it refuses.
  EXPECT_EQ(E_NOINTERFACE, container.inner->QueryInterface(IID_IKPart, &d));
  EXPECT_EQ(0u, container.inner->Release());
  {
    // A control is made, but only of a class a server of this process serves.
    Outer site;
    ASSERT_EQ(S_OK, manager->CreateObject(kVnkControl, &site, &site.inner));
    void* c = nullptr;
    ASSERT_EQ(S_OK, site.inner->QueryInterface(IID_IKControl, &c));
    auto* control = static_cast<IKControl*>(c);
    const CLSID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_EQ(REGDB_E_CLASSNOTREG, control->Create(unknown));
    IDispatch* none = nullptr;
    EXPECT_EQ(E_NOINTERFACE, control->Dispatch(&none));
    // Without a control there are no events to tell or connect.
    IID events{};
    ITypeInfo* info = nullptr;
    // These three run down one chain: the events' identifier needs their type information, which
    // needs the class's, which needs a made object. All report the failure at its end.
    EXPECT_EQ(E_NOINTERFACE, control->EventsInterface(&events));
    EXPECT_EQ(E_NOINTERFACE, control->EventsTypeInfo(&info));
    EXPECT_EQ(E_NOINTERFACE, control->ClassTypeInfo(&info));
    EXPECT_EQ(nullptr, info);
    // The site is no dispatch object. The cast does no harm because the missing control is noticed
    // before the sink is touched.
    EXPECT_EQ(E_FAIL, control->ConnectEvents(reinterpret_cast<IDispatch*>(&site)));
    // A null sink only disconnects, which succeeds with nothing connected.
    EXPECT_EQ(S_OK, control->ConnectEvents(nullptr));
    control->Release();
    EXPECT_EQ(0u, site.inner->Release());
  }
  {
    // The font: a dispatch object of the standard font properties, not aggregated.
    Outer owner;
    IUnknown* none = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CLASS_E_NOAGGREGATION, manager->CreateObject(kVnkFont, &owner, &none));
    EXPECT_EQ(nullptr, none);
    IUnknown* f = nullptr;
    ASSERT_EQ(S_OK, manager->CreateObject(kVnkFont, nullptr, &f));
    void* d = nullptr;
    ASSERT_EQ(S_OK, f->QueryInterface(IID_IDispatch, &d));
    f->Release();
    auto* font = static_cast<IDispatch*>(d);
    // The variant goes in by value but shares its string with the caller, who still has to clear
    // it after the call.
    auto put = [&](DISPID id, VARIANT v) {
      DISPID named = DISPID_PROPERTYPUT;
      DISPPARAMS p{&v, &named, 1, 1};
      return font->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
    };
    auto get = [&](DISPID id, VARIANT* v) {
      VariantInit(v);
      DISPPARAMS none{};
      return font->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, v, nullptr, nullptr);
    };
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"Arial");
    EXPECT_EQ(S_OK, put(0, v));
    VariantClear(&v);
    v.vt = VT_CY;
    // Sizes are in ten-thousandths of a point: 120000 is 12 points.
    v.cyVal = 120000;
    EXPECT_EQ(S_OK, put(2, v));
    v.vt = VT_BOOL;
    v.boolVal = VARIANT_TRUE;
    EXPECT_EQ(S_OK, put(3, v));
    ASSERT_EQ(S_OK, get(0, &v));
    EXPECT_EQ(std::u16string(u"Arial"), std::u16string(v.bstrVal, SysStringLen(v.bstrVal)));
    VariantClear(&v);
    ASSERT_EQ(S_OK, get(2, &v));
    EXPECT_EQ(VT_CY, v.vt);
    EXPECT_EQ(120000, v.cyVal);
    // The weight was never put. Putting bold as true set it to 700.
    ASSERT_EQ(S_OK, get(7, &v));
    EXPECT_EQ(700, v.iVal) << "bold";
    // The identifiers leave a gap at 1.
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, get(1, &v));
    // Names match without regard to case, so the lower-case word finds the property with
    // identifier 4.
    LPOLESTR name = const_cast<LPOLESTR>(reinterpret_cast<LPCOLESTR>(u"italic"));
    DISPID id = 0;
    EXPECT_EQ(S_OK, font->GetIDsOfNames(IID_NULL, &name, 1, 0, &id));
    EXPECT_EQ(4, id);
    EXPECT_EQ(0u, font->Release());
  }
  IUnknown* none = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, manager->CreateObject(99, nullptr, &none));
  EXPECT_EQ(nullptr, none);
  manager->Release();
}

// The service is made only aggregated; it keeps the frame's modal state, no in-place object is
// active to take a message, and a part has no frame until a service was given an application.
TEST(OleBridge, TheServiceIsAggregatedAndAPartHasNoFrameWithoutIt) {
  IKClassMgr* manager = classManager();
  ASSERT_NE(nullptr, manager);
  IUnknown* none = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(CLASS_E_NOAGGREGATION, manager->CreateObject(kVnkService, nullptr, &none));
  EXPECT_EQ(nullptr, none);
  // Made without an outer object, the part counts on its own unknown, so the reference from
  // QueryInterface and this one share a count.
  IUnknown* partInner = nullptr;
  ASSERT_EQ(S_OK, manager->CreateObject(kVnkPart, nullptr, &partInner));
  void* p = nullptr;
  ASSERT_EQ(S_OK, partInner->QueryInterface(IID_IKPart, &p));
  auto* part = static_cast<IKPart*>(p);
  IKApplication* frame = reinterpret_cast<IKApplication*>(1);
  // This needs a process in which no living service holds an application: the service is found
  // through a process-wide pointer.
  EXPECT_EQ(E_FAIL, part->Frame(&frame));
  EXPECT_EQ(nullptr, frame);
  EXPECT_EQ(E_POINTER, part->Frame(nullptr));
  {
    // The block ends the service before the part is asked for its frame again.
    Outer application;
    ASSERT_EQ(S_OK, manager->CreateObject(kVnkService, &application, &application.inner));
    void* s = nullptr;
    ASSERT_EQ(S_OK, application.inner->QueryInterface(IID_IKService, &s));
    EXPECT_EQ(2u, application.refs) << "the answer counts the outer object";
    auto* service = static_cast<IKService*>(s);
    // This lowers only the outer count. The service stays usable afterwards because
    // application.inner still holds it.
    service->Release();
    EXPECT_EQ(1u, application.refs);
    EXPECT_EQ(0, service->Modal());
    // Any value but zero reads back as 1.
    EXPECT_EQ(S_OK, service->ModalState(5));
    EXPECT_EQ(1, service->Modal());
    EXPECT_EQ(S_OK, service->ModalState(0));
    EXPECT_EQ(0, service->Modal());
    MSG key{nullptr, WM_KEYDOWN, 'A', 0, 0, {}};
    EXPECT_EQ(S_FALSE, service->TranslateAccelerator(&key));
    EXPECT_EQ(S_OK, service->SetApplication(nullptr));
    EXPECT_EQ(E_FAIL, part->Frame(&frame)) << "a service without an application gives no frame";
    // The last own reference deletes the service, which also withdraws it as the process's
    // service.
    EXPECT_EQ(0u, application.inner->Release());
  }
  EXPECT_EQ(E_FAIL, part->Frame(&frame));
  part->Release();
  EXPECT_EQ(0u, partInner->Release());
  manager->Release();
}
