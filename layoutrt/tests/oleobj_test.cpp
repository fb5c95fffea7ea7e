// The OLE object of forms: its record read and written back byte for byte with a native
// control, an unknown control and a cached picture; and a native control's events running the
// object's script methods in a running form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>

#include "coresvc/errstack.h"
#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/shapes.h"
#include "nativectl.h"
#include "objsvc/methods.h"
#include "objsvc/ole2store.h"
#include "objsvc/props.h"
#include "vrplat/hostpath.h"
#include "vrplat/lebytes.h"
#include "oleobj.h"
#include "oleobjsite.h"
#include "olefixture.h"
#include "runfixture.h"
#include "scriptedform.h"
#include "layoutrt/listbutton.h"
#include "maker/vnkole32.h"
#include "testsupport/autoserver.h"
#include "win32/commctrl.h"
#include "win32/controls.h"
#include "win32/headless.h"
#include "win32/oleauto.h"
#include "win32/registry.h"

using namespace layoutrt;

namespace {
using docfile_test::Bytes;
using oletest::solidDib;
Bytes foreignStorage(const Bytes& dib) { return oletest::storedObject(dib); }

// The first OLE object of a document's first page.
UIObject* firstOle(UIManager* d) {
  UIObject* page = FormPageNth(d, 1);
  for (UIObject* o = page ? static_cast<UIContainer*>(page)->first : nullptr; o; o = o->next)
    if (isOle(o)) return o;
  return nullptr;
}

class OleObjectTest : public runfixture::RunForm {
 protected:
  // An OLE object on the page holding a native control of the class.
  UIObject* native(const char* cls, const char* name = "Ole1") {
    UIObject* o = add(page, "OLE", name);
    o->left = 200;
    o->top = 1000;
    o->width = 3000;
    o->height = 1500;
    o->objectFlags |= kUIOVisible;
    EXPECT_EQ(1, FMoleSetNativeClass(o, cls));
    return o;
  }
  int compile() {
    int errors = 0;
    DsvtDocumentOf(d)->state |= kDocNeedsCompile;
    const int rc = dsvtCompile(d, 0, &errors, 0, &writer);
    EXPECT_EQ(0, errors) << getCompileTimes()->ErrorMessage << " at " << getCompileTimes()->ErrorLine << ":"
                         << getCompileTimes()->ErrorColumn;
    return rc;
  }
  void TearDown() override {
    if (writer) writer->release();
    RunForm::TearDown();
  }
  // The colours of the object drawn alone.
  std::vector<COLORREF> colours(UIObject* o) {
    HBITMAP picture = nullptr;
    EXPECT_EQ(0, FMobjectsToBitmap(d, &picture, 1, &o));
    std::vector<COLORREF> out;
    if (!picture) return out;
    BITMAP bm{};
    GetObjectA(picture, sizeof bm, &bm);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    for (int y = 0; y < bm.bmHeight; ++y)
      for (int x = 0; x < bm.bmWidth; ++x) out.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    return out;
  }
  static long count(const std::vector<COLORREF>& v, COLORREF c) { return long(std::count(v.begin(), v.end(), c)); }
  kelexec::kelDLLComp* writer = nullptr;
};

TEST_F(OleObjectTest, ANativeControlIsMadeShownAndSavedBackUnchanged) {
  UIObject* o = native("msctls_trackbar32");
  ASSERT_EQ(1, FMoleAttachControl(o));
  OleHeld* h = asOle(o)->held;
  ASSERT_NE(nullptr, h->native);
  HWND w = h->native->driver()->window();
  ASSERT_TRUE(IsWindow(w));
  EXPECT_EQ(d->window, GetParent(w));
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE);
  const Bytes first = write(d);
  UIManager* again = read(first);
  ASSERT_NE(nullptr, again) << lastMessage();
  UIObject* loaded = firstOle(again);
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(kOleKindNative, asOle(loaded)->kind);
  ASSERT_NE(nullptr, asOle(loaded)->held->native);
  EXPECT_STREQ("msctls_trackbar32", asOle(loaded)->held->native->className());
  EXPECT_EQ(first, write(again)) << "read and written again, byte for byte";
}

TEST_F(OleObjectTest, AnUnknownControlLoadsWithoutAControlAndKeepsItsName) {
  UIObject* o = native("NoSuchControl32");
  EXPECT_EQ(0, FMoleAttachControl(o)) << "no driver, no window";
  const Bytes first = write(d);
  UIManager* again = read(first);
  ASSERT_NE(nullptr, again) << lastMessage();
  UIObject* loaded = firstOle(again);
  ASSERT_NE(nullptr, loaded);
  ASSERT_NE(nullptr, asOle(loaded)->held->native);
  EXPECT_EQ(nullptr, asOle(loaded)->held->native->driver());
  EXPECT_EQ(first, write(again));
}

// A cached picture is written as chunk records of 4096 bytes, the count record saying how many;
// the picture reads back exactly, and a chunk missing from the file stops the read.
TEST_F(OleObjectTest, TheCachedPictureGoesInChunksAndReadsBack) {
  struct Case {
    std::size_t bytes, chunks;
  } cases[] = {{2 * 4096, 2}, {4096 + 17, 2}, {100, 1}};
  for (const Case& c : cases) {
    UIObject* o = add(page, "OLE", "Pic");
    std::vector<std::uint8_t> picture(c.bytes);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = std::uint8_t(i * 7);
    asOle(o)->held->picture = picture;
    const Bytes bytes = write(d);
    // The count record (75, length 8) holds the number of chunk records (77) after it.
    std::size_t counted = 0, at = 0;
    const std::uint8_t head[4] = {75, 0, 8, 0};
    auto hit = std::search(bytes.begin(), bytes.end(), head, head + 4);
    ASSERT_NE(bytes.end(), hit);
    at = std::size_t(hit - bytes.begin());
    std::uint32_t said = 0;
    std::memcpy(&said, bytes.data() + at + 4, 4);
    EXPECT_EQ(c.chunks, said);
    for (std::size_t p = at; p + 4 <= bytes.size();) {
      const std::uint16_t tag = std::uint16_t(bytes[p] | bytes[p + 1] << 8);
      const std::uint16_t length = std::uint16_t(bytes[p + 2] | bytes[p + 3] << 8);
      if (tag == 77) ++counted;
      if (tag != 75 && tag != 76 && tag != 77) break;
      p += length;
    }
    EXPECT_EQ(c.chunks, counted) << c.bytes;
    UIManager* again = read(bytes);
    ASSERT_NE(nullptr, again) << lastMessage();
    UIObject* loaded = firstOle(again);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(picture, asOle(loaded)->held->picture);
    EXPECT_EQ(bytes, write(again));
    UIOdestroy(o);
  }
}

TEST_F(OleObjectTest, AListBoxDoubleClickAndATrackbarDragRunTheObjectsMethods) {
  UIObject* list = native("listbox", "List1");
  UIObject* track = native("msctls_trackbar32", "Track1");
  track->top = 3000;
  std::uint32_t id = 0;
  ASSERT_EQ(0, dsvtReserveName(list, "DoubleClick", &id));
  ASSERT_EQ(0, dsvtNewSource(list, id, "DoubleClick", "method DoubleClick() List1.Color = 700 endMethod"));
  ASSERT_EQ(0, dsvtReserveName(track, "ThumbTrack", &id));
  ASSERT_EQ(0, dsvtNewSource(track, id, "ThumbTrack",
                             "method ThumbTrack(newPos LongInt) Track1.Color = 8000 + newPos endMethod"));
  ASSERT_EQ(0, dsvtReserveName(track, "Changed", &id));
  ASSERT_EQ(0, dsvtNewSource(track, id, "Changed", "method Changed() Track1.ForegroundColor = 809 endMethod"));
  ASSERT_EQ(0, compile()) << lastMessage();
  run();
  ASSERT_EQ(1, FMoleAttachControl(list));
  ASSERT_EQ(1, FMoleAttachControl(track));
  ASSERT_NE(nullptr, asOle(list)->held->sink);
  EXPECT_GT(OLE2GetEventCount(list), 0) << "the list box's events while the form runs";
  EXPECT_NE(nullptr, OLE2GetEventMap(list));
  ITypeInfo* events = nullptr;
  ASSERT_EQ(1, OLE2GetEventTypeInfo(list, &events));
  events->Release();
  EXPECT_EQ(1, OLE2isOLEControl(list));
  HWND lw = asOle(list)->held->native->driver()->window();
  {
    // A new colour lets go of the brushes the control's window keeps for the old ones.
    SetPropA(lw, "bb", CreateSolidBrush(RGB(1, 2, 3)));
    SetPropA(lw, "fb", CreateSolidBrush(RGB(4, 5, 6)));
    ValueProp colour{};
    NewValueProp(&colour);
    colour.type = kVTLong;
    VPset(&colour, std::int32_t(0x00FF00));
    ASSERT_EQ(0, UIop<UIOpropertyOp>(list, kSlotPutProperty)(list, 37, &colour));
    EXPECT_EQ(nullptr, GetPropA(lw, "bb"));
    EXPECT_EQ(nullptr, GetPropA(lw, "fb"));
  }
  lw = asOle(list)->held->native->driver()->window();
  SendMessageA(lw, WM_COMMAND, MAKEWPARAM(1, LBN_DBLCLK), LPARAM(lw));
  EXPECT_EQ(700u, asOle(list)->colour) << lastMessage();

  auto* t = static_cast<nwc::Trackbar*>(asOle(track)->held->native->driver());
  t->setRangeMax(100);
  t->setPosition(50);
  HWND tw = t->window();
  RECT thumb, channel;
  SendMessageA(tw, TBM_GETTHUMBRECT, 0, LPARAM(&thumb));
  SendMessageA(tw, TBM_GETCHANNELRECT, 0, LPARAM(&channel));
  const int cx = (thumb.left + thumb.right) / 2, cy = (thumb.top + thumb.bottom) / 2;
  SendMessageA(tw, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy));
  SendMessageA(tw, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(channel.right + 40, cy));
  EXPECT_EQ(8100u, asOle(track)->colour) << "ThumbTrack took the position: " << lastMessage();
  EXPECT_EQ(809u, asOle(track)->foreColour) << "Changed followed it";
  SendMessageA(tw, WM_LBUTTONUP, 0, MAKELPARAM(channel.right + 40, cy));

  // In design the control's events run nothing.
  ASSERT_EQ(1, FDMexitDataMode(d, 1));
  asOle(list)->colour = 1;
  FMoleAttachControl(list);
  EXPECT_EQ(0, OLE2GetEventCount(list)) << "no sink in design";
  SendMessageA(lw, WM_COMMAND, MAKEWPARAM(1, LBN_DBLCLK), LPARAM(lw));
  EXPECT_EQ(1u, asOle(list)->colour);
}

// The object's own setFocus gives the keyboard focus to its control, or back to the window
// inside it that had the focus when the object lost it, while that window is still enabled;
// its removeFocus keeps that window and gives the focus back to the form's window.
TEST_F(OleObjectTest, TheFocusGoesIntoTheControlAndBackToTheWindowThatHadIt) {
  UIObject* list = native("listbox", "List1");
  list->modeBits |= kFDMAcceptsFocus;
  run();
  ASSERT_EQ(1, FMoleAttachControl(list));
  HWND lw = asOle(list)->held->native->driver()->window();
  HWND inner = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, lw, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, inner);
  SetFocus(d->window);
  auto moveTo = [&](UIObject* o) { return KELmoveTo(d, o, 1); };

  ASSERT_EQ(0, moveTo(list)) << lastMessage();
  EXPECT_EQ(lw, GetFocus()) << "the control's window, nothing kept yet";
  SetFocus(inner);
  ASSERT_EQ(0, moveTo(a)) << lastMessage();
  EXPECT_EQ(d->window, GetFocus()) << "out of the control, to the form's window";
  ASSERT_EQ(0, moveTo(list)) << lastMessage();
  EXPECT_EQ(inner, GetFocus()) << "the window that had the focus";

  ASSERT_EQ(0, moveTo(a)) << lastMessage();
  EnableWindow(inner, FALSE);
  ASSERT_EQ(0, moveTo(list)) << lastMessage();
  EXPECT_EQ(lw, GetFocus()) << "a disabled window gives way to the control's";
  EXPECT_EQ(0, app->errorStack.count) << lastMessage();
  DestroyWindow(inner);
}

// A setFocus whose event the object's own method failed leaves the focus where it was.
TEST_F(OleObjectTest, AFailedSetFocusLeavesTheFocusOutsideTheControl) {
  UIObject* list = native("listbox", "List1");
  list->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, dsvtNewSource(list, kEvSetFocus, "setFocus",
                             "method setFocus(var eventInfo Event) eventInfo.setErrorCode(UserError) endMethod"));
  ASSERT_EQ(0, compile()) << lastMessage();
  run();
  ASSERT_EQ(1, FMoleAttachControl(list));
  HWND lw = asOle(list)->held->native->driver()->window();
  SetFocus(d->window);
  KELmoveTo(d, list, 1);
  EXPECT_NE(lw, GetFocus());
}

// An OLE document whose server is not here: it loads, shows the picture its OLE 1 form carries,
// keeps its sizes (2540, -2540) and is saved back byte for byte; with a cached picture of its
// own that picture is shown.
TEST_F(OleObjectTest, AnOleDocumentWithoutItsServerShowsItsPictureAndSavesBackUnchanged) {
  UIObject* o = add(page, "OLE", "Doc1");
  o->width = 1500, o->height = 1500;
  o->objectFlags |= kUIOVisible;
  const Bytes stored = foreignStorage(solidDib(255, 0, 0));
  OLE2STORAGE* r = fromMemory(stored, [](BIOSTRUCT* s, bool*) { return LoadOLE2(s); });
  ASSERT_NE(nullptr, r);
  r->extentX = 2540, r->extentY = -2540;
  asOle(o)->held->pending = r;
  EXPECT_GT(count(colours(o), RGB(255, 0, 0)), 8) << "the OLE 1 form's picture";
  const Bytes first = write(d);
  EXPECT_NE(first.end(), std::search(first.begin(), first.end(), stored.begin() + 242, stored.end()))
      << "the object as it came, after the header";
  UIManager* again = read(first);
  ASSERT_NE(nullptr, again) << lastMessage();
  UIObject* loaded = firstOle(again);
  ASSERT_NE(nullptr, loaded);
  OLE2STORAGE* back = asOle(loaded)->held->pending;
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(2540, back->extentX);
  EXPECT_EQ(-2540, back->extentY);
  EXPECT_EQ(first, write(again));
  // A cached picture of the object's own goes first.
  asOle(o)->held->picture = solidDib(0, 255, 0);
  EXPECT_GT(count(colours(o), RGB(0, 255, 0)), 8);
}

// A storage that cannot be read out: every call fails, so it cannot be written into a form.
struct UnreadableStorage : IStorage {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE CreateStream(LPCOLESTR, DWORD, DWORD, DWORD, IStream**) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE OpenStream(LPCOLESTR, void*, DWORD, DWORD, IStream**) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE CreateStorage(LPCOLESTR, DWORD, DWORD, DWORD, IStorage**) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE OpenStorage(LPCOLESTR, IStorage*, DWORD, void*, DWORD, IStorage**) override {
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE CopyTo(DWORD, const IID*, void*, IStorage*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE DestroyElement(LPCOLESTR) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_FAIL; }
  ULONG refs = 1;
};

// An OLE object whose storage cannot be written fails the form's save with 33817, and the
// form file saved before is kept as it was, with nothing left beside it.
TEST_F(OleObjectTest, AStorageThatCannotBeWrittenFailsTheSaveAndKeepsTheFormFile) {
  UIObject* o = add(page, "OLE", "Doc1");
  o->width = 1500, o->height = 1500;
  asOle(o)->held->pending = fromMemory(foreignStorage(solidDib(1, 2, 3)), [](BIOSTRUCT* s, bool*) { return LoadOLE2(s); });
  ASSERT_NE(nullptr, asOle(o)->held->pending);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "oleobj_save\\", path = folder + "form.fsl";
  CreateDirectoryA(folder.c_str(), nullptr);
  ASSERT_EQ(1, SaveForm(d, path.c_str(), 0)) << lastMessage();
  std::string host, hostFolder;
  ASSERT_TRUE(vrplat::HostPathOf(path.c_str(), host));
  ASSERT_TRUE(vrplat::HostPathOf(folder.c_str(), hostFolder));
  const auto slurp = [&] {
    std::ifstream in(host, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const Bytes before = slurp();
  ASSERT_GT(before.size(), 100u);

  // The object now holds a storage that cannot be read out.
  OLE2STORAGE* good = asOle(o)->held->pending;
  UnreadableStorage broken;
  IStorage* kept = good->storage;
  std::vector<std::uint8_t>* keptBytes = good->ole1;
  good->storage = &broken;
  good->ole1 = nullptr;
  ClearErrorStack(app);
  const int saved = SaveForm(d, path.c_str(), 0);
  good->storage = kept;
  good->ole1 = keptBytes;
  EXPECT_EQ(0, saved);
  DWORD code = 0;
  EXPECT_EQ("Could not write to file.", lastMessage(&code));
  EXPECT_EQ(33817u, code);
  EXPECT_TRUE(before == slurp()) << "the form file saved before is kept whole";
  std::vector<std::string> names;
  if (DIR* dir = opendir(hostFolder.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
  }
  EXPECT_EQ(std::vector<std::string>{"form.fsl"}, names) << "no partial file is left beside it";

  // Saved again with its storage, the file is written anew.
  ASSERT_EQ(1, SaveForm(d, path.c_str(), 0)) << lastMessage();
  EXPECT_TRUE(before == slurp());
  DeleteFileA(path.c_str());
  RemoveDirectoryA(folder.c_str());
}

// A record 70 missing where a storage was read is 33043; a chunk record missing is error 18.
TEST_F(OleObjectTest, MissingRecordsAfterTheObjectAreErrors) {
  UIObject* o = add(page, "OLE", "Doc1");
  asOle(o)->held->pending = fromMemory(foreignStorage(solidDib(1, 2, 3)), [](BIOSTRUCT* s, bool*) { return LoadOLE2(s); });
  asOle(o)->held->picture = Bytes(5000, 9);
  const Bytes good = write(d);
  ASSERT_NE(nullptr, read(good));
  auto broken = [&](std::uint16_t tag) {
    Bytes b = good;
    // The record's tag becomes one the object does not know, so the record is not where it
    // belongs.
    for (std::size_t i = 0; i + 4 <= b.size(); ++i)
      if (b[i] == tag && b[i + 1] == 0 && ((tag == 70 && b[i + 2] == 12) || (tag == 77 && b[i + 2] == 4 && b[i + 3] == 16))) {
        b[i] = 99;
        return b;
      }
    ADD_FAILURE() << "no record " << tag;
    return b;
  };
  EXPECT_EQ(nullptr, read(broken(70)));
  EXPECT_EQ(nullptr, read(broken(77)));
}

// Properties of an OLE object by what it holds.
TEST_F(OleObjectTest, PropertiesFollowWhatTheObjectHolds) {
  UIObject* doc = add(page, "OLE", "Doc1");
  auto get = [](UIObject* o, std::uint32_t code, ValueProp* v) { return UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, code, v); };
  auto put = [](UIObject* o, std::uint32_t code, ValueProp* v) { return UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, code, v); };
  auto text = [](const char* t) {
    ValueProp v{};
    NewValueProp(&v);
    v.type = kVTText;
    VPset(&v, const_cast<char*>(t));
    return v;
  };
  ValueProp v{};
  EXPECT_EQ(33859, get(doc, kPRidColor, &v)) << "a document object has no colour";
  ASSERT_EQ(0, get(doc, kPRidValue, &v));
  EXPECT_EQ(kVTOle, v.type);
  EXPECT_TRUE(v.flags & kVPBlank) << "an empty document object's value is blank";
  FreeValueProp(&v);
  // A data source without its closing bracket is refused and the old one stays; an empty one
  // unbinds.
  asOle(doc)->held->dataSource = "[ORDERS.Name]";
  asOle(doc)->boundLink = 1;
  asOle(doc)->boundField = 2;
  for (const char* bad : {"[ORDERS.Name", "ORDERS.Name]", "[ORDERSName]"}) {
    ValueProp t = text(bad);
    EXPECT_EQ(33089, put(doc, kPRidDataSource, &t)) << bad;
    EXPECT_EQ("[ORDERS.Name]", asOle(doc)->held->dataSource);
  }
  ValueProp empty = text("");
  EXPECT_EQ(0, put(doc, kPRidDataSource, &empty));
  EXPECT_EQ("", asOle(doc)->held->dataSource);
  EXPECT_EQ(0u, asOle(doc)->boundLink);
  // An object holding a native control embeds nothing and has no ContainObjects.
  UIObject* track = native("msctls_trackbar32", "Track1");
  ASSERT_EQ(0, get(track, kPRidColor, &v)) << "a control has its colour";
  FreeValueProp(&v);
  EXPECT_EQ(33859, get(track, kPRidContainObjects, &v));
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  EXPECT_EQ(33883, UICinsertChild(track, box, 1, nullptr, 0));
  EXPECT_EQ(0, UICinsertChild(doc, box, 1, nullptr, 0)) << "an empty OLE object embeds a box";
}

// Controls are named after their ProgID or window class and the object's id.
TEST_F(OleObjectTest, ControlsAreNamedAfterWhatTheyHold) {
  const CLSID gauge = {0x5C1A2B3D, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
  const CLSID longName = {0x5C1A2B3E, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
  const CLSID unknown = {0x5C1A2B3F, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
  auto registerProgId = [](const CLSID& c, const char* prog) {
    WCHAR wide[40];
    ASSERT_GT(StringFromGUID2(c, wide, 40), 0);
    std::string key = "CLSID\\";
    for (const WCHAR* p = wide; *p; ++p) key += char(*p);
    key += "\\ProgID";
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, key.c_str(), &k));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(k, nullptr, REG_SZ, prog, DWORD(std::strlen(prog))));
    RegCloseKey(k);
  };
  registerProgId(gauge, "Gauge.Control.2");
  registerProgId(longName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  struct Case {
    const CLSID* clsid;
    const char* nativeClass;
    std::string base;
  } cases[] = {
      {&gauge, nullptr, "Gauge"},
      {&longName, nullptr, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01"},
      {&unknown, nullptr, "CONTROL"},
      {nullptr, "msctls_trackbar32", "msctls_trackbar32"},
  };
  for (const Case& c : cases) {
    UIObject* o = c.nativeClass ? native(c.nativeClass, nullptr) : add(page, "OLE");
    if (c.clsid) {
      asOle(o)->kind = kOleKindControl;
      std::memcpy(asOle(o)->identity, c.clsid, sizeof *c.clsid);
    }
    FMoleNameControl(o);
    char name[64] = "";
    UIOgetName(o, name);
    EXPECT_EQ("#" + c.base + std::to_string(UIOid(o, 0)), std::string(name)) << c.base;
  }
}

// The value of an OLE document object moves between it and a field's value: an OLE value
// that may give its storage away hands it over, a read gives a copy, and the storage is
// detached and taken again.
TEST_F(OleObjectTest, AnOleValueMovesBetweenTheObjectAndItsField) {
  UIObject* o = add(page, "OLE", "Doc1");
  const Bytes stored = foreignStorage(solidDib(0, 0, 255));
  OLE2STORAGE* storage = fromMemory(stored, [](BIOSTRUCT* s, bool*) { return LoadOLE2(s); });
  ASSERT_NE(nullptr, storage);
  ValueProp v{};
  NewValueProp(&v);
  v.type = kVTOle;
  VPset(&v, storage);
  v.flags = kVPOwns | kVPShared;
  ASSERT_EQ(0, UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, kPRidValue, &v));
  EXPECT_EQ(storage, OLE2getObject(o)) << "handed over";
  EXPECT_EQ(nullptr, VPget<OLE2STORAGE*>(&v));
  FreeValueProp(&v);
  ValueProp read{};
  ASSERT_EQ(0, UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, kPRidValue, &read));
  ASSERT_EQ(kVTOle, read.type);
  OLE2STORAGE* copy = VPget<OLE2STORAGE*>(&read);
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(storage, copy) << "a copy of its own";
  auto bytesOf = [](OLE2STORAGE* r) { return intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(1, SaveOLE2(r, s)); }); };
  EXPECT_EQ(bytesOf(storage), bytesOf(copy));
  FreeValueProp(&read);
  OLE2STORAGE* held = nullptr;
  EXPECT_EQ(0, OLE2detachObject(o, &held));
  EXPECT_EQ(storage, held);
  EXPECT_EQ(nullptr, OLE2getObject(o));
  EXPECT_EQ(0, OLE2takeObject(o, &held));
  EXPECT_EQ(nullptr, held);
  EXPECT_EQ(storage, OLE2getObject(o));
}

// A control's window follows whether its object is to be shown: an invisible object's control
// is hidden while the form runs and shown again when the object is; a document object is always
// to be shown.
TEST_F(OleObjectTest, AControlsWindowFollowsItsObjectsVisibility) {
  UIObject* list = native("listbox", "List1");
  run();
  ASSERT_EQ(1, FMoleAttachControl(list));
  HWND w = asOle(list)->held->native->driver()->window();
  auto shown = [&] { return (GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) != 0; };
  EXPECT_EQ(1, FMoleControlShown(list));
  list->objectFlags &= ~kUIOVisible;
  EXPECT_EQ(0, FMoleControlShown(list));
  OLE2updateVisibility(page);
  EXPECT_FALSE(shown());
  list->objectFlags |= kUIOVisible;
  OLE2updateVisibility(page);
  EXPECT_TRUE(shown());
  UIObject* doc = add(page, "OLE", "Doc1");
  EXPECT_EQ(1, FMoleControlShown(doc));
}

// The desktop's OLE bridge and the tests' automation server, its in-process server named in
// the registry: its controls can be made.
class OleActiveXTest : public OleObjectTest {
 protected:
  void SetUp() override {
    OleObjectTest::SetUp();
    IUnknown* bridge = VnkApplication();
    void* manager = nullptr;
    ASSERT_EQ(S_OK, bridge->QueryInterface(IID_IKClassMgr, &manager));
    app->oleBridge = bridge;
    app->oleClassManager = manager;
    vrtest::RegisterTestServer();
    char dir[260] = {};
    GetTempPathA(sizeof dir, dir);
    server = std::string(dir) + "activex_events_server.dll";
    CloseHandle(CreateFileA(server.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    WCHAR wide[39];
    StringFromGUID2(vrtest::kTestServerClass, wide, 39);
    key = "CLSID\\" + std::string(wide, wide + 38) + "\\InprocServer32";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, server.c_str(), DWORD(server.size())));
  }
  void TearDown() override {
    RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
    DeleteFileA(server.c_str());
    vrtest::RevokeTestServer();
    // The bridge's application object lives with the library: the sites may still count on
    // it while the documents go.
    if (app->oleClassManager) static_cast<IUnknown*>(app->oleClassManager)->Release();
    if (app->oleBridge) static_cast<IUnknown*>(app->oleBridge)->Release();
    app->oleBridge = app->oleClassManager = nullptr;
    OleObjectTest::TearDown();
  }
  std::string server, key;
};

// A script's OleAuto value attaches to the control of a running form's OLE object and drives it
// late-bound; a value attached to an object that holds no control stays unassigned.
TEST_F(OleActiveXTest, AScriptsOleAutoValueAttachesToTheFormsControl) {
  UIObject* o = add(page, "OLE", "Srv");
  FormOle* x = asOle(o);
  std::memcpy(x->identity, &vrtest::kTestServerClass, sizeof vrtest::kTestServerClass);
  x->kind = kOleKindControl;
  UIObject* go = add(page, "Button", "Go");
  data_test::SetPushButtonMethod(go,
                                 "  var oa, none OleAuto endVar\r\n"
                                 "  msgInfo(\"attach\", String(oa.attach(Srv)) + String(none.attach(Go)))\r\n"
                                 "  oa.Add(\"first\") oa.Add(\"second\") oa.Title = \"hello\"\r\n"
                                 "  msgInfo(\"driven\", oa.Title + \" \" + String(oa.Count))\r\n");
  ASSERT_EQ(0, compile()) << lastMessage();
  run();
  ASSERT_EQ(0, OLE2createControl(o, d)) << lastMessage();
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(0, ButtonPush(go)) << lastMessage();
  std::vector<std::string> seen;
  for (const auto& m : vrplat::headless::TakeMessageBoxLog()) seen.push_back(m.caption + "=" + m.text);
  EXPECT_EQ((std::vector<std::string>{"attach=TrueFalse", "driven=hello 2"}), seen);
}

// The members a script names after "^" on the form's OLE control are the control's own: called,
// read and written late-bound through the object itself, with no OleAuto value between.
TEST_F(OleActiveXTest, TheControlsOwnMembersAreReachedThroughItsObject) {
  UIObject* o = add(page, "OLE", "Srv");
  FormOle* x = asOle(o);
  std::memcpy(x->identity, &vrtest::kTestServerClass, sizeof vrtest::kTestServerClass);
  x->kind = kOleKindControl;
  UIObject* go = add(page, "Button", "Go");
  data_test::SetPushButtonMethod(go,
                                 "  Srv^Add(\"first\") Srv^Add(\"second\") Srv^Title = \"hello\"\r\n"
                                 "  msgInfo(\"driven\", Srv^Title + \" \" + String(Srv^Count))\r\n");
  ASSERT_EQ(0, compile()) << lastMessage();
  run();
  ASSERT_EQ(0, OLE2createControl(o, d)) << lastMessage();
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(0, ButtonPush(go)) << lastMessage();
  std::vector<std::string> seen;
  for (const auto& m : vrplat::headless::TakeMessageBoxLog()) seen.push_back(m.caption + "=" + m.text);
  EXPECT_EQ((std::vector<std::string>{"driven=hello 2"}), seen);
}

// A control's member named on an object of the form that is not an OLE control stops the
// form's compile at the caret, with the message's own text.
TEST_F(OleObjectTest, AControlMemberOnAnObjectThatIsNoControlDoesNotCompile) {
  UIObject* o = add(page, "OLE", "Srv");
  asOle(o)->kind = kOleKindControl;
  add(page, "Button", "Other");
  UIObject* go = add(page, "Button", "Go");
  data_test::SetPushButtonMethod(go, "  Srv^Add(1)\r\n  Other^Add(1)");
  int errors = 0;
  DsvtDocumentOf(d)->state |= kDocNeedsCompile;
  EXPECT_EQ(0, dsvtCompile(d, 0, &errors, 0, &writer));
  EXPECT_EQ(1, errors);
  EXPECT_STREQ("OLE2 control object expected.", getCompileTimes()->ErrorMessage);
  EXPECT_EQ(3u, getCompileTimes()->ErrorLine);
  EXPECT_EQ(7u, getCompileTimes()->ErrorColumn);
}

// An ActiveX control of a server of this process (the tests' automation server) in a running
// form: its events reach the object's script methods through its connection point, a
// by-reference argument coming back changed; its default bindable property (Title) is the
// object's Value; in design its events run nothing, and they run again when the form does.
TEST_F(OleActiveXTest, EventsRunTheObjectsMethodsAndTheBoundPropertyIsItsValue) {
  UIObject* o = add(page, "OLE", "Srv");
  FormOle* x = asOle(o);
  std::memcpy(x->identity, &vrtest::kTestServerClass, sizeof vrtest::kTestServerClass);
  x->kind = kOleKindControl;
  std::uint32_t id = 0;
  ASSERT_EQ(0, dsvtReserveName(o, "Counted", &id));
  ASSERT_EQ(0, dsvtNewSource(o, id, "Counted", "method Counted(count LongInt) Srv.Color = 900 + count endMethod"));
  ASSERT_EQ(0, dsvtReserveName(o, "Renamed", &id));
  ASSERT_EQ(0, dsvtNewSource(o, id, "Renamed", "method Renamed(var title String) title = title + \"!\" endMethod"));
  ASSERT_EQ(0, compile()) << lastMessage();
  run();
  ASSERT_EQ(0, OLE2createControl(o, d)) << lastMessage();
  const OleHeld* h = x->held;
  EXPECT_TRUE(h->hasBoundProperty) << "Title is bindable and bound by default";
  EXPECT_EQ(2, h->boundProperty);
  EXPECT_EQ(VT_BSTR, h->boundType);
  ASSERT_NE(nullptr, h->sink) << "connected while the form runs";
  EXPECT_EQ(3, OLE2GetEventCount(o));
  {
    // Its ambient font is the bridge's font object.
    auto* site = dynamic_cast<olesite::ControlSite*>(h->site);
    ASSERT_NE(nullptr, site);
    VARIANT font;
    VariantInit(&font);
    ASSERT_EQ(S_OK, site->ambient()->Invoke(-703, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &font, nullptr, nullptr));
    EXPECT_EQ(VT_DISPATCH, font.vt);
    VariantClear(&font);
  }

  IDispatch* control = nullptr;
  ASSERT_EQ(1, OLE2GetCtrlIDispatch(o, &control));
  auto addItem = [&](const char16_t* text) {
    VARIANT arg;
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(text);
    DISPPARAMS p{&arg, nullptr, 1, 0};
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(S_OK, control->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr));
    VariantClear(&arg);
  };
  addItem(u"first");
  EXPECT_EQ(901u, x->colour) << "Counted ran with the count: " << lastMessage();

  // Value is the bound property: a write fires Renamed, whose handler changes the text.
  ValueProp v{};
  NewValueProp(&v);
  char sales[] = "Sales";
  v.type = kVTText;
  VPset(&v, sales);
  ASSERT_EQ(0, UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, kPRidValue, &v));
  ValueProp back{};
  NewValueProp(&back);
  ASSERT_EQ(0, UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, kPRidValue, &back));
  ASSERT_EQ(kVTText, back.type);
  EXPECT_STREQ("Sales!", VPtext(&back)) << lastMessage();
  FreeValueProp(&back);

  // In design the events run nothing; running again finds the methods again.
  ASSERT_EQ(1, FDMexitDataMode(d, 1));
  x->colour = 1;
  addItem(u"second");
  EXPECT_EQ(1u, x->colour);
  run();
  ASSERT_NE(nullptr, x->held->sink);
  addItem(u"third");
  EXPECT_EQ(903u, x->colour);
  control->Release();
  UIOdestroy(o);
}

}  // namespace


