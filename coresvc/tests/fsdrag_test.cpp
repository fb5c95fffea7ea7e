// Dragging a file object: the data object's one format and its file-drop block, the format
// enumerator, the class object, the drop source's answers, and a drag that a drop target of
// another window receives.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32/oledrag.h"
#include "win32/shellapi.h"

#include <cstring>
#include <string>

#include "coresvc/fsdrag.h"
#include "testsupport/droptarget.h"

namespace fsdrag_test {

FORMATETC Format(CLIPFORMAT cf) { return {cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

TEST(FileDrag, TheDataObjectCarriesTheNameAsAFileDropList) {
  IDataObject* data = nullptr;
  ASSERT_EQ(S_OK, FSmakeFileDataObject("customer", &data));
  FORMATETC drop = Format(CF_HDROP), text = Format(CF_TEXT);
  EXPECT_EQ(S_OK, data->QueryGetData(&drop));
  EXPECT_EQ(S_FALSE, data->QueryGetData(&text));
  STGMEDIUM medium = {};
  EXPECT_EQ(DV_E_FORMATETC, data->GetData(&text, &medium));
  ASSERT_EQ(S_OK, data->GetData(&drop, &medium));
  ASSERT_EQ(DWORD(TYMED_HGLOBAL), medium.tymed);
  EXPECT_EQ(std::strlen("customer") + 22, GlobalSize(medium.hGlobal));
  auto* p = static_cast<const BYTE*>(GlobalLock(medium.hGlobal));
  DWORD offset = 0;
  std::memcpy(&offset, p, 4);
  EXPECT_EQ(20u, offset);
  EXPECT_STREQ("customer", reinterpret_cast<const char*>(p + 20));
  EXPECT_EQ(0, p[20 + 8]);
  EXPECT_EQ(0, p[21 + 8]);
  GlobalUnlock(medium.hGlobal);
  HDROP block = reinterpret_cast<HDROP>(medium.hGlobal);
  EXPECT_EQ(1u, DragQueryFileA(block, 0xFFFFFFFF, nullptr, 0));
  ReleaseStgMedium(&medium);

  IEnumFORMATETC* formats = nullptr;
  EXPECT_EQ(E_FAIL, data->EnumFormatEtc(DATADIR_SET, &formats));
  ASSERT_EQ(S_OK, data->EnumFormatEtc(DATADIR_GET, &formats));
  FORMATETC got[5] = {};
  ULONG fetched = 9;
  EXPECT_EQ(S_OK, formats->Next(5, got, &fetched));
  EXPECT_EQ(1u, fetched);
  EXPECT_EQ(CLIPFORMAT(CF_HDROP), got[0].cfFormat);
  EXPECT_EQ(S_FALSE, formats->Next(5, got, &fetched));
  EXPECT_EQ(0u, fetched);
  formats->Reset();
  EXPECT_EQ(S_FALSE, formats->Skip(1)) << "skipping to the end stays";
  IEnumFORMATETC* clone = nullptr;
  ASSERT_EQ(S_OK, formats->Clone(&clone));
  EXPECT_EQ(S_OK, clone->Next(1, got, nullptr));
  clone->Release();
  formats->Release();
  EXPECT_FALSE(FScanUnloadDragObjects());
  data->Release();
  EXPECT_TRUE(FScanUnloadDragObjects()) << "the enumerators held the object until they went";
}

TEST(FileDrag, TheClassObjectAndTheDropSourcesAnswers) {
  const CLSID files = {0x00021111, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}, other = {0x00021112, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  void* out = nullptr;
  EXPECT_EQ(E_NOINTERFACE, FSgetFileDataObjectClass(files, IID_IDataObject, &out));
  EXPECT_EQ(E_OUTOFMEMORY, FSgetFileDataObjectClass(other, IID_IClassFactory, &out));
  ASSERT_EQ(S_OK, FSgetFileDataObjectClass(files, IID_IClassFactory, &out));
  auto* factory = static_cast<IClassFactory*>(out);
  EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IDataObject, &out));
  factory->Release();

  IDropSource* source = FSmakeDropSource();
  ASSERT_NE(nullptr, source);
  EXPECT_EQ(DRAGDROP_S_CANCEL, source->QueryContinueDrag(TRUE, MK_LBUTTON));
  EXPECT_EQ(S_OK, source->QueryContinueDrag(FALSE, MK_RBUTTON));
  EXPECT_EQ(DRAGDROP_S_DROP, source->QueryContinueDrag(FALSE, 0));
  EXPECT_EQ(DRAGDROP_S_USEDEFAULTCURSORS, source->GiveFeedback(DROPEFFECT_COPY));
  source->Release();
}


TEST(FileDrag, ADraggedTableReachesTheTargetUnderTheMouse) {
  HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 50, 50, 80, 80, nullptr, nullptr, nullptr, nullptr);
  NameTarget target;
  ASSERT_EQ(S_OK, RegisterDragDrop(w, &target));
  PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 10));
  PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  DWORD effect = 0;
  EXPECT_EQ(DRAGDROP_S_DROP, FSdragFileObject("ORDERS", &effect));
  EXPECT_EQ("ORDERS", target.name);
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
  RevokeDragDrop(w);
  DestroyWindow(w);
  EXPECT_TRUE(FScanUnloadDragObjects());
}

}  // namespace fsdrag_test
