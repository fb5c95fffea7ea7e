// The sites of OLE objects and the form container over the desktop's OLE bridge: a document
// object's part draws the picture its storage presents and its size survives a save; the
// container's caption, in-place and drop-target answers; verbs, cached formats, the ambient
// properties of a control site, and the document's OLE commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/shapes.h"
#include "maker/vnkole32.h"
#include "objsvc/props.h"
#include "objsvc/ole2store.h"
#include "oleobj.h"
#include "oleobjsite.h"
#include "olefixture.h"
#include "runfixture.h"
#include "testsupport/autoserver.h"
#include "vrplat/lebytes.h"
#include "win32/commctrl.h"
#include "win32/registry.h"

using namespace layoutrt;

namespace olesite_test {
using docfile_test::Bytes;
using oletest::solidDib;
Bytes foreignStorage(const Bytes& dib) { return oletest::storedObject(dib, "Sheet.Chart.3"); }


class OleSiteTest : public runfixture::RunForm {
 protected:
  void SetUp() override {
    RunForm::SetUp();
    IUnknown* bridge = VnkApplication();
    void* manager = nullptr;
    ASSERT_EQ(S_OK, bridge->QueryInterface(IID_IKClassMgr, &manager));
    app->oleBridge = bridge;
    app->oleClassManager = manager;
    HDC screen = GetDC(nullptr);
    dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  void TearDown() override {
    // The bridge's application object lives with the library: the forms' sites may still
    // count on it while the documents go.
    if (app->oleClassManager) static_cast<IUnknown*>(app->oleClassManager)->Release();
    if (app->oleBridge) static_cast<IUnknown*>(app->oleBridge)->Release();
    app->oleBridge = app->oleClassManager = nullptr;
    RunForm::TearDown();
  }
  // An OLE object on the page holding the foreign document, its storage sized (2540, -2540).
  UIObject* document(COLORREF colour) {
    UIObject* o = add(page, "OLE", "Doc1");
    o->left = 300, o->top = 300, o->width = 2000, o->height = 2000;
    o->objectFlags |= kUIOVisible;
    OLE2STORAGE* r = fromMemory(foreignStorage(solidDib(GetRValue(colour), GetGValue(colour), GetBValue(colour))),
                                [](BIOSTRUCT* s, bool*) { return LoadOLE2(s); });
    EXPECT_NE(nullptr, r);
    if (r) r->extentX = 2540, r->extentY = -2540;
    asOle(o)->held->pending = r;
    return o;
  }
  long drawn(UIObject* o, COLORREF c) { return oletest::pixelsOf(d, o, c); }
  int dpi = 96;
};

// Without a cached picture the object's part draws the picture its storage presents, through
// the form's container; the size read from the storage survives the save as it was read (the
// height rounds on its magnitude), and the container goes with the last site.
TEST_F(OleSiteTest, APartDrawsItsStoragesPictureAndItsSizeSurvivesTheSave) {
  ASSERT_EQ(96, dpi) << "the sizes below are for a screen of 96 dots per inch";
  UIObject* o = document(RGB(255, 0, 0));
  EXPECT_GT(drawn(o, RGB(255, 0, 0)), 8);
  olesite::PartSite* site = FMoleSite(o);
  ASSERT_NE(nullptr, site) << "the site is made once the form has a window and the bridge";
  EXPECT_EQ(96, site->extent().cx);
  EXPECT_EQ(96, site->extent().cy);
  olesite::FormContainer* c = olesite::ContainerOf(d, false);
  ASSERT_NE(nullptr, c);
  EXPECT_NE(nullptr, c->document()) << "the bridge made the container's document";
  EXPECT_EQ(d->window, c->GetWindow());
  c->Release();
  const Bytes first = write(d);
  EXPECT_EQ(2540, asOle(o)->held->pending->extentX);
  EXPECT_EQ(-2540, asOle(o)->held->pending->extentY) << "not -2514";
  UIManager* again = read(first);
  ASSERT_NE(nullptr, again) << lastMessage();
  EXPECT_EQ(first, write(again));
  // A storage whose size is not known fills the object's box.
  UIObject* unsized = document(RGB(0, 255, 0));
  asOle(unsized)->held->pending->extentX = asOle(unsized)->held->pending->extentY = 0;
  EXPECT_GT(drawn(unsized, RGB(0, 255, 0)), 1000) << "2000 twips square, the picture stretched over it";
  // An object letting go of its storage lets go of its site, and the form of its container.
  OLE2STORAGE* held = nullptr;
  OLE2detachObject(o, &held);
  KillOLE2(held);
  EXPECT_EQ(nullptr, asOle(o)->held->site);
  UIOdestroy(unsized);
  EXPECT_EQ(nullptr, olesite::ContainerOf(d, false));
}

// Sizes: the fit zoom of 200 x 100 pixels into 100 x 100 is 50; a site without a part draws
// nothing and answers 0; cached formats are handed over once.
TEST_F(OleSiteTest, ScaledSizesAndCachedFormats) {
  UIObject* o = document(RGB(0, 0, 255));
  olesite::PartSite* site = FMoleSite(o);
  ASSERT_NE(nullptr, site);
  const SIZE big{200, 100};
  site->SetSiteExtent(&big);
  const std::uint32_t fit = site->scaledSize(nullptr, -1, 100, 100);
  EXPECT_EQ(100u, fit & 0xFFFF);
  EXPECT_EQ(50u, fit >> 16);
  EXPECT_EQ(0x00640000u | 0xC8u, site->scaledSize(nullptr, 100, 0, 0));
  const SIZE negative{-3, 20};
  EXPECT_EQ(0, site->SetSiteExtent(&negative));
  EXPECT_EQ(0, site->extent().cx) << "negative sizes become 0";

  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 8);
  site->cacheFormat(1, text);
  EXPECT_EQ(text, site->takeFormat(1));
  EXPECT_EQ(nullptr, site->takeFormat(1)) << "the handle is the caller's now";
  GlobalFree(text);

  auto* bare = new olesite::PartSite(o, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(0, bare->draw(dc, RECT{0, 0, 10, 10}, POINT{0, 0}, 100));
  DeleteDC(dc);
  EXPECT_EQ(nullptr, bare->prepareSave());
  bare->close();
  bare->Release();
}

// The container: a server's title beside the frame's caption and back; a title holding the
// caption replaces it; a hidden window refuses in-place activation; the drop target is handed
// out counted, and refused while the current object is active in place.
TEST_F(OleSiteTest, TheContainersCaptionInPlaceAndDropTarget) {
  UIObject* o = document(RGB(0, 255, 0));
  olesite::PartSite* site = FMoleSite(o);
  ASSERT_NE(nullptr, site);
  olesite::FormContainer* c = site->container();
  ASSERT_NE(nullptr, c);
  HWND frame = GetParent(d->window);
  char before[200] = {};
  GetWindowTextA(frame, before, sizeof before);
  SetWindowTextA(frame, "Sales");
  char now[200] = {};
  c->AppendWindowTitle(reinterpret_cast<LPCOLESTR>(u"Chart"));
  GetWindowTextA(frame, now, sizeof now);
  EXPECT_STREQ("Sales (Chart)", now);
  c->RestoreUI();
  GetWindowTextA(frame, now, sizeof now);
  EXPECT_STREQ("Sales", now);
  c->AppendWindowTitle(reinterpret_cast<LPCOLESTR>(u"Sales - Chart"));
  GetWindowTextA(frame, now, sizeof now);
  EXPECT_STREQ("Sales - Chart", now);
  SetWindowTextA(frame, before);

  const bool frameShown = IsWindowVisible(frame);
  ShowWindow(frame, SW_SHOW);
  ShowWindow(d->window, SW_HIDE);
  EXPECT_EQ(E_FAIL, c->AllowInPlace());
  ShowWindow(d->window, SW_SHOW);
  EXPECT_EQ(S_OK, c->AllowInPlace());
  if (!frameShown) ShowWindow(frame, SW_HIDE);

  IUnknown* target = nullptr;
  c->AddRef();
  const ULONG refs = c->Release();
  ASSERT_EQ(S_OK, c->FindDropTarget(POINT{1, 1}, &target));
  ASSERT_NE(nullptr, target);
  c->AddRef();
  EXPECT_EQ(refs + 1, c->Release()) << "the target is counted";
  target->Release();
  f->currentSelection = o;
  site->InPlaceStateChange(FALSE);  // the part reports itself active in place
  EXPECT_EQ(1, OLE2isInPlaceCtn(d));
  EXPECT_EQ(E_FAIL, c->FindDropTarget(POINT{1, 1}, &target));
  EXPECT_EQ(nullptr, target);
  site->InPlaceStateChange(TRUE);
  EXPECT_EQ(0, OLE2isInPlaceCtn(d));
  f->currentSelection = nullptr;
}

// A part without a server has no verbs: no verb popup is added, and running a verb fails
// with 33051 on the document's error stack. Paste and insert are refused in design mode as
// there is nothing the bridge can read or offer.
TEST_F(OleSiteTest, VerbsAndCommandsWithoutAServer) {
  UIObject* o = document(RGB(0, 0, 0));
  ASSERT_NE(nullptr, FMoleSite(o));
  f->currentSelection = o;
  HMENU bar = CreateMenu(), edit = CreatePopupMenu();
  AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  EXPECT_EQ(0, OLE2buildVerbMenu(d, bar));
  EXPECT_EQ(0, GetMenuItemCount(edit));
  DestroyMenu(bar);
  FMopenErrors(d);  // the errors stay on the stack for the test
  EXPECT_EQ(0, OLE2runVerbCommand(d, 30665));
  EXPECT_EQ(1, HasStackedError(app, 33051, nullptr));
  ClearErrorStack(app);
  FMcloseErrors(d);
  EXPECT_EQ(0, OLE2paste(d, 0));
  EXPECT_EQ(0, OLE2insertObject(d));
  EXPECT_EQ(0, OLE2hasLinks(d));
  f->currentSelection = nullptr;

  // The Paste Special entry offers the object's storage, or a link when asked otherwise than
  // the last paste was.
  using OleOp = int (*)(UIObject*, int, void*);
  struct {
    std::intptr_t link;
    void* entry;
  } args{0, nullptr};
  OlePasteEntry e{};
  args.entry = &e;
  ASSERT_EQ(1, UIop<OleOp>(o, kSlotOleCommand)(o, kOleCmdPasteEntry, &args));
  EXPECT_EQ(RegisterClipboardFormatA("Embed Source"), e.format.cfFormat);
  EXPECT_EQ(8u, e.format.tymed);
  EXPECT_EQ(1u, e.format.dwAspect);
  EXPECT_STREQ("%s", e.formatName);
  args.link = 1;
  ASSERT_EQ(1, UIop<OleOp>(o, kSlotOleCommand)(o, kOleCmdPasteEntry, &args));
  EXPECT_EQ(RegisterClipboardFormatA("Link Source"), e.format.cfFormat);
  asOle(o)->held->lastPasteLink = 1;
  ASSERT_EQ(1, UIop<OleOp>(o, kSlotOleCommand)(o, kOleCmdPasteEntry, &args));
  EXPECT_EQ(RegisterClipboardFormatA("Embed Source"), e.format.cfFormat) << "as the last paste was";
  EXPECT_EQ(0, UIop<OleOp>(o, kSlotOleCommand)(o, kOleCmdPasteEntry, nullptr));
}

// The object's menu: in design paste, paste link and insert (paste greyed with nothing to paste)
// under the design commands, the base's Paste left out; while the form runs the same under the
// run commands, and cut and copy left out too.
TEST_F(OleSiteTest, TheObjectsMenuOffersPasteAndInsert) {
  UIObject* o = document(RGB(0, 0, 0));
  ASSERT_NE(nullptr, FMoleSite(o));
  ASSERT_TRUE(OpenClipboard(d->window));
  EmptyClipboard();
  CloseClipboard();
  auto commands = [&](HMENU menu) {
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
    return ids;
  };
  auto has = [](const std::vector<UINT>& ids, UINT id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  struct Case {
    bool run;
    UINT paste, link, insert;
  } cases[] = {{false, 2511, 2512, 2513}, {true, 30653, 2512, 30663}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run ? "run" : "design");
    if (c.run) run();
    FMmenuRequest r{};
    r.window = d->window;
    ASSERT_EQ(0, FMbaseMenuStep(o, 0, &r));
    ASSERT_EQ(0, FMbaseMenuStep(o, 1, &r));
    const std::vector<UINT> ids = commands(r.menu);
    EXPECT_TRUE(has(ids, c.paste));
    EXPECT_TRUE(has(ids, c.link));
    EXPECT_TRUE(has(ids, c.insert));
    EXPECT_NE(0u, GetMenuState(r.menu, c.paste, MF_BYCOMMAND) & MF_GRAYED) << "nothing to paste";
    EXPECT_EQ(0u, GetMenuState(r.menu, c.insert, MF_BYCOMMAND) & MF_GRAYED);
    char text[64] = {};
    GetMenuStringA(r.menu, c.insert, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ("&Insert Object...", text);
    if (c.run) {
      EXPECT_FALSE(has(ids, 30651));
      EXPECT_FALSE(has(ids, 30652));
    } else {
      EXPECT_FALSE(has(ids, 30653)) << "the base's Paste";
    }
    FMbaseMenuStep(o, 5, &r);
  }
}

// A bridge of the test whose parts have verbs (one of them flagged), open in place, and may
// report themselves linked: what the site does with the verbs the bridge gives.
struct VerbPart final : IKPart {
  struct Own final : IUnknown {
    VerbPart* part;
    ULONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
      *out = nullptr;
      if (iid == IID_IUnknown) {
        *out = this;
        ++refs;
        return S_OK;
      }
      if (iid == IID_IKPart || (iid == IID_IKLinkInfo && part->linked)) {
        *out = static_cast<IKPart*>(part);
        part->outer->AddRef();
        return S_OK;
      }
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override {
      const ULONG n = --refs;
      if (!n) delete part;
      return n;
    }
  };
  Own own;
  IUnknown* outer;
  bool linked;
  VerbPart(IUnknown* o, bool link) : outer(o), linked(link) { own.part = this; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return outer->QueryInterface(iid, out); }
  ULONG STDMETHODCALLTYPE AddRef() override { return outer->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return outer->Release(); }
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Draw(HDC, const RECT*, const RECT*, DWORD, DWORD) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Save(IStorage*, BOOL, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Initialize(IUnknown*, const VnkCreation*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Frame(IKApplication** frame) override {
    if (frame) *frame = nullptr;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetExtent(const SIZE* s) override {
    if (s) extent = *s;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetRectangle(const RECT* r) override {
    if (r) rect = *r;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Show(BOOL flag) override {
    shown.push_back(flag ? 1 : 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVerb(LONG index, VnkVerb* verb) override {
    static const char16_t* names[] = {u"&Edit", u"", u"&Open"};
    if (index < 0 || index > 2) return S_FALSE;
    const std::size_t n = std::char_traits<char16_t>::length(names[index]) + 1;
    verb->name = static_cast<LPOLESTR>(CoTaskMemAlloc(n * 2));
    std::memcpy(verb->name, names[index], n * 2);
    verb->verb = index == 2 ? 1 : 0;
    verb->flags = index == 2 ? MF_GRAYED : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb) override {
    done.push_back(verb);
    return S_OK;
  }
  std::vector<LONG> done;
  std::vector<int> shown;
  SIZE extent{};
  RECT rect{};
  HRESULT STDMETHODCALLTYPE Reserved20() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved21() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved22() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved23() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved24() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPalette(LOGPALETTE** p) override {
    *p = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reserved26() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ServerInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetTypeName(DWORD, LPOLESTR* name) override {
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof u"Chart"));
    std::memcpy(*name, u"Chart", sizeof u"Chart");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsActive() override { return S_FALSE; }
};
struct VerbBridge final : IKClassMgr {
  bool linked = false;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateObject(DWORD kind, IUnknown* outer, IUnknown** inner) override {
    *inner = nullptr;
    if (kind != kVnkPart) return CLASS_E_CLASSNOTAVAILABLE;
    *inner = &(new VerbPart(outer, linked))->own;
    return S_OK;
  }
};

// Verbs: nameless ones are skipped; the popup is titled with the type name ("Linked" for a
// link); a flagged verb is greyed while the form runs, not in design or while it edits; the
// primary verb of a part that opens in place sets the activation mark, another clears it.
TEST_F(OleSiteTest, TheVerbsOfAPart) {
  UIObject* o = document(RGB(0, 0, 0));
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked);
    VerbBridge bridge;
    bridge.linked = linked;
    auto* site = new olesite::PartSite(o, &bridge, nullptr);
    ASSERT_EQ(1, site->loadPart(asOle(o)->held->pending, 0));
    EXPECT_EQ(1u, site->activationMark()) << "the part opens in place";
    ASSERT_EQ(2u, site->verbs().size()) << "the nameless verb is skipped";
    EXPECT_EQ("Chart", site->typeName());
    auto greyed = [&](std::uint32_t designFlag, std::uint32_t runState, std::string* title) {
      f->documentFlags = (f->documentFlags & ~kFMDocDesign) | designFlag;
      f->runState = runState;
      HMENU menu = CreatePopupMenu();
      EXPECT_EQ(1, site->verbMenu(menu, 100, 0));
      char text[80] = {};
      GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
      if (title) *title = text;
      const UINT state = GetMenuState(GetSubMenu(menu, 0), 1, MF_BYPOSITION);
      DestroyMenu(menu);
      return (state & MF_GRAYED) != 0;
    };
    const std::uint32_t design = f->documentFlags & kFMDocDesign, run = f->runState;
    std::string title;
    EXPECT_TRUE(greyed(0, kFMRunMode, &title)) << "running";
    EXPECT_EQ(linked ? "Linked Chart O&bject" : "Chart O&bject", title);
    EXPECT_FALSE(greyed(kFMDocDesign, 0, nullptr)) << "in design";
    EXPECT_FALSE(greyed(0, kFMRunMode | kFMRunEditing, nullptr)) << "while the form edits";
    f->documentFlags = (f->documentFlags & ~kFMDocDesign) | design;
    f->runState = run;
    EXPECT_TRUE(site->runVerb(0));
    EXPECT_EQ(1u, site->activationMark()) << "the primary verb";
    EXPECT_TRUE(site->runVerb(1));
    EXPECT_EQ(0u, site->activationMark()) << "verb 1 of a part that opens in place";
    EXPECT_FALSE(site->runVerb(2)) << "past the verbs";
    site->close();
    site->Release();
  }
}

// In place with a size, then with a rectangle: the part is activated in place once, while the
// form's window shows, and takes the size (kept as the extent) or the rectangle. A show is
// turned into a hide while the object of the container's first child window may not show.
TEST_F(OleSiteTest, InPlaceActivationAndShowing) {
  UIObject* o = document(RGB(0, 0, 0));
  olesite::FormContainer* c = olesite::ContainerOf(d, true);
  ASSERT_NE(nullptr, c);
  VerbBridge bridge;
  auto* site = new olesite::PartSite(o, &bridge, c);
  c->Release();
  ASSERT_EQ(1, site->loadPart(asOle(o)->held->pending, 0));
  auto* part = static_cast<VerbPart*>(site->part());
  HWND frame = GetParent(d->window);
  const bool frameShown = IsWindowVisible(frame), formShown = IsWindowVisible(d->window);
  ShowWindow(frame, SW_SHOW);
  ShowWindow(d->window, SW_SHOW);
  const SIZE size{50, 40};
  EXPECT_EQ(S_OK, site->activateInPlace(&size, nullptr));
  EXPECT_EQ(std::vector<LONG>{-5}, part->done);
  EXPECT_EQ(50, part->extent.cx);
  EXPECT_EQ(40, site->extent().cy);
  const RECT r{10, 20, 60, 90};
  EXPECT_EQ(S_OK, site->activateInPlace(nullptr, &r));
  EXPECT_EQ(1u, part->done.size()) << "once per site";
  EXPECT_EQ(60, part->rect.right);

  site->show(TRUE);
  ASSERT_EQ(1u, part->shown.size());
  EXPECT_EQ(1, part->shown.back());
  UIObject* hidden = add(page, "OLE", "Hidden1");
  asOle(hidden)->kind = kOleKindNative;
  hidden->objectFlags &= ~kUIOVisible;
  run();
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 4, 4, d->window, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, child);
  SetPropA(child, "UIO_OLE", hidden);
  site->container()->recordChild(child);
  site->show(TRUE);
  EXPECT_EQ(0, part->shown.back()) << "a hidden control's container shows nothing";
  RemovePropA(child, "UIO_OLE");
  DestroyWindow(child);
  if (!formShown) ShowWindow(d->window, SW_HIDE);
  if (!frameShown) ShowWindow(frame, SW_HIDE);
  site->close();
  site->Release();
}

// The ambient properties of a control site: UserMode false in design and true after the change
// notification, UIDead the opposite; colours as the object keeps them; only property reads.
// The bridge makes no control, and closing the site twice releases nothing twice.
TEST_F(OleSiteTest, AControlSitesAmbientProperties) {
  UIObject* o = add(page, "OLE", "Ctl1");
  asOle(o)->colour = 0x80000005;
  auto* mgr = static_cast<IKClassMgr*>(app->oleClassManager);
  auto* site = new olesite::ControlSite(o, mgr, nullptr);
  void* p = nullptr;
  ASSERT_EQ(S_OK, site->QueryInterface(IID_IDispatch, &p));
  auto* ambient = static_cast<IDispatch*>(p);
  auto get = [&](DISPID id, WORD flags, VARIANT* v) {
    VariantInit(v);
    return ambient->Invoke(id, IID_NULL, 0, flags, nullptr, v, nullptr, nullptr);
  };
  VARIANT v;
  ASSERT_EQ(S_OK, get(-709, DISPATCH_PROPERTYGET, &v));
  EXPECT_EQ(VT_BOOL, v.vt);
  EXPECT_EQ(VARIANT_FALSE, v.boolVal);
  site->ambientChanged(1);
  ASSERT_EQ(S_OK, get(-709, DISPATCH_PROPERTYGET, &v));
  EXPECT_EQ(VARIANT_TRUE, v.boolVal);
  ASSERT_EQ(S_OK, get(-710, DISPATCH_PROPERTYGET, &v));
  EXPECT_EQ(VARIANT_FALSE, v.boolVal);
  ASSERT_EQ(S_OK, get(-701, DISPATCH_PROPERTYGET, &v));
  EXPECT_EQ(VT_I4, v.vt);
  EXPECT_EQ(LONG(0x80000005), v.lVal) << "the system-colour form as stored";
  ASSERT_EQ(S_OK, get(-705, DISPATCH_PROPERTYGET, &v));
  EXPECT_EQ(1024, v.lVal);
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, get(-709, DISPATCH_METHOD, &v));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, get(-999, DISPATCH_PROPERTYGET, &v));
  EXPECT_EQ(E_INVALIDARG, ambient->Invoke(-709, IID_IDispatch, 0, DISPATCH_PROPERTYGET, nullptr, &v, nullptr, nullptr));
  EXPECT_EQ(E_INVALIDARG, ambient->Invoke(-709, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr, nullptr));
  ambient->Release();
  EXPECT_EQ(REGDB_E_CLASSNOTREG, site->createControl(nullptr, CLSID{})) << "no server of the process has it";
  EXPECT_FALSE(site->hasControl());
  EXPECT_EQ(0, site->requestEdit(0)) << "an unbound control edits freely";
  EXPECT_EQ(0, site->boundPropertyChanged(0)) << "a control without a bound property: ignored";
  site->close();
  site->close();
  site->Release();
}


// A control registered in the classes root with an in-process server file, and the control
// toolbar's keys; all taken away again.
class OleControlTest : public OleSiteTest {
 protected:
  static constexpr const char* kTools = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Toolbars\\Objects";
  static constexpr const char* kClass = "{6B0C1F99-2D3E-4F50-8192-A3B4C5D6E7F8}";
  void SetUp() override {
    OleSiteTest::SetUp();
    clearTools();
    char dir[260] = {};
    GetTempPathA(sizeof dir, dir);
    server = std::string(dir) + "gauge_test_server.dll";
    HANDLE h = CreateFileA(server.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    set(HKEY_CLASSES_ROOT, "Test.Gauge", "Test Gauge");
    set(HKEY_CLASSES_ROOT, "Test.Gauge\\CLSID", kClass);
    const std::string key = std::string("CLSID\\") + kClass;
    set(HKEY_CLASSES_ROOT, key, "Test Gauge");
    set(HKEY_CLASSES_ROOT, key + "\\Control", "");
    set(HKEY_CLASSES_ROOT, key + "\\ProgID", "Test.Gauge");
    set(HKEY_CLASSES_ROOT, key + "\\InprocServer32", server);
  }
  void TearDown() override {
    clearTools();
    const std::string key = std::string("CLSID\\") + kClass;
    for (const std::string& k : {key + "\\Control", key + "\\ProgID", key + "\\InprocServer32", key,
                                 std::string("Test.Gauge\\CLSID"), std::string("Test.Gauge")})
      RegDeleteKeyA(HKEY_CLASSES_ROOT, k.c_str());
    DeleteFileA(server.c_str());
    OleSiteTest::TearDown();
  }
  static void set(HKEY root, const std::string& key, const std::string& value) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(root, key.c_str(), REG_SZ, value.c_str(), DWORD(value.size())));
  }
  static void clearTools() {
    for (int id = 1001; id <= 1010; ++id) RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kTools) + "\\" + std::to_string(id)).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, kTools);
  }
  static std::string tool(int id) {
    char v[300] = {};
    LONG n = sizeof v - 1;
    if (RegQueryValueA(HKEY_CURRENT_USER, (std::string(kTools) + "\\" + std::to_string(id)).c_str(), v, &n)) return "";
    return v;
  }
  std::string server;
};

// Without tool keys the first control added gets 1002; with the five native tools it is 1006,
// also when its class id shows only in one of those five, and adding it again adds nothing.
TEST_F(OleControlTest, AControlIsAddedToTheToolbarByItsServerFile) {
  EXPECT_EQ(1002u, OLE2nextToolId());
  CLSID found{};
  ASSERT_EQ(1, OLE2findControlByServer(&found, server.c_str()));
  WCHAR text[64] = {};
  StringFromGUID2(found, text, 64);
  EXPECT_EQ(std::string(kClass), std::string(text, text + 38));
  CLSID none{};
  EXPECT_EQ(0, OLE2findControlByServer(&none, "/no/such/server.dll"));
  EXPECT_EQ(0, OLE2addControlFileToToolbar(""));

  for (int id = 1001; id <= 1005; ++id)
    set(HKEY_CURRENT_USER, std::string(kTools) + "\\" + std::to_string(id),
        id == 1003 ? std::string(kClass) + " ocx 1003" : "Native" + std::to_string(id) + " nwc " + std::to_string(id));
  EXPECT_EQ(0, OLE2controlOnToolbar(kClass)) << "the first five are not looked at";
  ASSERT_EQ(1, OLE2addControlFileToToolbar(server.c_str()));
  EXPECT_EQ(std::string(kClass) + " ocx 1006", tool(1006));
  EXPECT_EQ(1, OLE2controlOnToolbar(kClass));
  EXPECT_EQ(1, OLE2addControlFileToToolbar(server.c_str()));
  EXPECT_EQ("", tool(1007)) << "present already";
  EXPECT_EQ(nullptr, OLE2toolboxBitmap(kClass)) << "no server file is loaded for its picture";

  // The document's chosen tool goes into an object.
  UIObject* o = add(page, "OLE", "#Tool");
  EXPECT_EQ(1, OLE2pickControlFromTable(d, o, 1006));
  EXPECT_EQ(kOleKindControl, asOle(o)->kind);
  EXPECT_EQ(0, std::memcmp(&found, asOle(o)->identity, sizeof found));
  EXPECT_EQ(1, OLE2pickControlFromTable(d, o, 1004));
  EXPECT_EQ(kOleKindNative, asOle(o)->kind);
  EXPECT_STREQ("Native1004", asOle(o)->identity);
  EXPECT_EQ(0, OLE2pickControlFromTable(d, o, 4242));
}

// Creating a control: 33104 when its server file is not there, 33105 when the bridge makes no
// control (it loads no server); the object keeps what it held. ProgID reads the class's program
// id; setting it on a native control is refused.
TEST_F(OleControlTest, CreatingAControlAnswersWhatIsMissing) {
  UIObject* o = add(page, "OLE", "#Ctl");
  FormOle* x = asOle(o);
  CLSID id{};
  std::vector<WCHAR> wide(kClass, kClass + std::strlen(kClass));
  wide.push_back(0);
  ASSERT_EQ(S_OK, CLSIDFromString(wide.data(), &id));
  std::memcpy(x->identity, &id, sizeof id);
  x->kind = kOleKindControl;
  EXPECT_EQ(1, OLE2isOLEControlUIO(o)) << "a control's kind, not made yet";
  EXPECT_EQ(0, OLE2isOLEControl(o));
  EXPECT_EQ(0, OLE2controlInstalled(&id));
  FMopenErrors(d);
  EXPECT_EQ(33105, OLE2createControl(o, d));
  EXPECT_EQ(1, HasStackedError(app, 33105, nullptr));
  EXPECT_EQ(nullptr, x->held->site);
  ClearErrorStack(app);
  ValueProp v{};
  NewValueProp(&v);
  ASSERT_EQ(0, UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, kPRidProgID, &v));
  EXPECT_STREQ("Test.Gauge", VPget<char*>(&v));
  FreeValueProp(&v);
  DeleteFileA(server.c_str());
  EXPECT_EQ(1, OLE2controlInstalled(&id));
  EXPECT_EQ(33104, OLE2createControl(o, d));
  EXPECT_EQ(1, HasStackedError(app, 33104, nullptr));
  ClearErrorStack(app);
  FMcloseErrors(d);

  UIObject* n = add(page, "OLE", "Nat");
  ASSERT_EQ(1, FMoleSetNativeClass(n, TRACKBAR_CLASSA));
  ValueProp name{};
  NewValueProp(&name);
  name.type = kVTText;
  char text[] = "Test.Gauge";
  VPset(&name, text);
  EXPECT_EQ(kPRCannotAccess, UIop<UIOpropertyOp>(n, kSlotPutProperty)(n, kPRidProgID, &name));
}

// A control whose class a server of this process serves (the tests' automation server, its
// in-process server named in the registry) is made through the bridge without loading any
// library: the object holds the control, is named after its program id, and hands out the
// control's automation interface; the control goes with the object.
TEST_F(OleControlTest, AControlOfAServerOfTheProcessIsMade) {
  vrtest::RegisterTestServer();
  WCHAR wide[39];
  StringFromGUID2(vrtest::kTestServerClass, wide, 39);
  const std::string text(wide, wide + 38);
  const std::string key = "CLSID\\" + text;
  set(HKEY_CLASSES_ROOT, key + "\\InprocServer32", server);
  set(HKEY_CLASSES_ROOT, key + "\\ProgID", vrtest::kTestServerProgId);
  UIObject* o = add(page, "OLE", "#Made");
  FormOle* x = asOle(o);
  std::memcpy(x->identity, &vrtest::kTestServerClass, sizeof vrtest::kTestServerClass);
  x->kind = kOleKindControl;
  const int before = vrtest::TestServerObjects();
  ASSERT_EQ(0, OLE2createControl(o, d)) << lastMessage();
  EXPECT_EQ(1, OLE2isOLEControl(o));
  EXPECT_EQ(before + 1, vrtest::TestServerObjects());
  char name[300] = {};
  UIOgetName(o, name);
  EXPECT_EQ("#Vandrel" + std::to_string(UIOid(o, 0)), std::string(name));
  IDispatch* control = nullptr;
  ASSERT_EQ(1, OLE2GetCtrlIDispatch(o, &control));
  LPOLESTR member = const_cast<LPOLESTR>(reinterpret_cast<LPCOLESTR>(u"Count"));
  DISPID id = 0;
  ASSERT_EQ(S_OK, control->GetIDsOfNames(IID_NULL, &member, 1, 0, &id));
  VARIANT count;
  VariantInit(&count);
  DISPPARAMS none{};
  ASSERT_EQ(S_OK, control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &count, nullptr, nullptr));
  EXPECT_EQ(VT_I4, count.vt);
  EXPECT_EQ(0, count.lVal);
  control->Release();
  UIOdestroy(o);
  EXPECT_EQ(before, vrtest::TestServerObjects()) << "the control goes with its object";
  for (const std::string& k : {key + "\\InprocServer32", key + "\\ProgID"}) RegDeleteKeyA(HKEY_CLASSES_ROOT, k.c_str());
  vrtest::RevokeTestServer();
}

}  // namespace olesite_test
