// The desktop's OLE document items and its in-place frame: a container document whose items
// embed documents that the desktop serves, activated in place one per view, hidden when inside
// out, refused while the container is itself in place; the server item's extent, storage and
// drawing into a memory device context; the in-place frame made as a window with its bars and
// managers in order, its failures, its help commands; the application's About command.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app.h"
#include "ipframe.h"
#include "oleitems.h"
#include "win32/metafile.h"

namespace oleitems_test {

using deskrun::CInPlaceFrame;
using deskrun::CVandrelCntrItem;
using deskrun::CVandrelSrvrItem;

// A served document whose embedded item fills its extent (1000 by 1000) with one colour and
// reports the miscellaneous status it is given.
class PaintedItem : public COleServerItem {
 public:
  PaintedItem(COleServerDoc* doc, COLORREF colour, DWORD misc) : COleServerItem(doc, TRUE), colour_(colour), misc_(misc) {}
  BOOL OnGetExtent(DWORD, SIZE& size) override {
    size = SIZE{1000, 1000};
    return TRUE;
  }
  BOOL OnDraw(HDC dc, SIZE& size) override {
    HBRUSH brush = CreateSolidBrush(colour_);
    RECT all{0, 0, size.cx, size.cy};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    return TRUE;
  }
  DWORD OnGetMiscStatus(DWORD) const override { return misc_; }

 private:
  COLORREF colour_;
  DWORD misc_;
};

class PaintedDoc : public COleServerDoc {
 public:
  explicit PaintedDoc(COLORREF colour = RGB(255, 0, 0), DWORD misc = 0) : colour_(colour), misc_(misc) {}
  COleServerItem* OnGetEmbeddedItem() override { return new PaintedItem(this, colour_, misc_); }

 private:
  COLORREF colour_;
  DWORD misc_;
};

// A server document that stores one marker word.
class StoredDoc : public COleServerDoc {
 public:
  COleServerItem* OnGetEmbeddedItem() override { return new CVandrelSrvrItem(this); }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << DWORD(0x5A17);
  }
};

// Two views of a container, as windows.
struct Views {
  HWND a = CreateWindowExA(0, "STATIC", "view a", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "STATIC", "view b", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ~Views() {
    DestroyWindow(a);
    DestroyWindow(b);
    CWnd::DeleteTempMap();  // the wrappers FromHandle made, which no idle time frees here
  }
  CWnd* A() { return CWnd::FromHandle(a); }
  CWnd* B() { return CWnd::FromHandle(b); }
};

TEST(OleContainer, OneItemIsActiveInPlaceInAView) {
  Views views;
  PaintedDoc first, second, third;
  COleDocument container;
  auto* one = new CVandrelCntrItem(&container);
  auto* two = new CVandrelCntrItem(&container);
  auto* three = new CVandrelCntrItem(&container);
  ASSERT_TRUE(one->EmbedServerItem(first.GetEmbeddedItem()));
  ASSERT_TRUE(two->EmbedServerItem(second.GetEmbeddedItem()));
  ASSERT_TRUE(three->EmbedServerItem(third.GetEmbeddedItem()));
  EXPECT_FALSE(three->EmbedServerItem(first.GetEmbeddedItem()));  // one object an item
  EXPECT_EQ(3, container.GetItemCount());

  RECT place{};
  one->OnGetItemPosition(place);
  EXPECT_TRUE(EqualRect(&place, &deskrun::kNewItemPosition));

  ASSERT_TRUE(one->Activate(OLEIVERB_SHOW, views.A()));
  EXPECT_EQ(COleClientItem::activeUIState, one->GetItemState());
  EXPECT_EQ(one, container.GetInPlaceActiveItem(views.A()));
  // Another item in the same view: the first is closed before the second is active.
  ASSERT_TRUE(two->Activate(OLEIVERB_PRIMARY, views.A()));
  EXPECT_EQ(COleClientItem::loadedState, one->GetItemState());
  EXPECT_EQ(nullptr, one->GetActiveView());
  EXPECT_EQ(COleClientItem::activeUIState, two->GetItemState());
  EXPECT_EQ(two, container.GetInPlaceActiveItem(views.A()));
  // In another view the active item stays.
  ASSERT_TRUE(three->Activate(OLEIVERB_SHOW, views.B()));
  EXPECT_EQ(COleClientItem::activeUIState, two->GetItemState());
  EXPECT_EQ(three, container.GetInPlaceActiveItem(views.B()));
  // A position change is taken only while active in place.
  const RECT moved{20, 20, 120, 90};
  EXPECT_EQ(TRUE, two->OnChangeItemPosition(moved));
  EXPECT_TRUE(EqualRect(&moved, &two->GetPosition()));
  EXPECT_EQ(FALSE, one->OnChangeItemPosition(moved));
  // Deleting an item takes it out of its document; the document deletes the rest.
  delete two;
  EXPECT_EQ(2, container.GetItemCount());
  EXPECT_EQ(nullptr, container.GetInPlaceActiveItem(views.A()));
}

TEST(OleContainer, DeactivationHidesOnlyAnInsideOutObject) {
  Views views;
  PaintedDoc insideOut(RGB(0, 0, 255), OLEMISC_INSIDEOUT), plain(RGB(0, 0, 255), OLEMISC_ACTIVATEWHENVISIBLE);
  COleDocument container;
  auto* hidden = new CVandrelCntrItem(&container);
  auto* kept = new CVandrelCntrItem(&container);
  ASSERT_TRUE(hidden->EmbedServerItem(insideOut.GetEmbeddedItem()));
  ASSERT_TRUE(kept->EmbedServerItem(plain.GetEmbeddedItem()));
  ASSERT_TRUE(hidden->Activate(OLEIVERB_SHOW, views.A()));
  ASSERT_TRUE(kept->Activate(OLEIVERB_SHOW, views.B()));
  hidden->DeactivateUI();
  kept->DeactivateUI();
  // The inside-out object ran the hide verb: no longer in place at all.
  EXPECT_EQ(COleClientItem::loadedState, hidden->GetItemState());
  EXPECT_EQ(nullptr, container.GetInPlaceActiveItem(views.A()));
  // The other stays active in place without its user interface.
  EXPECT_EQ(COleClientItem::activeState, kept->GetItemState());
  EXPECT_EQ(kept, container.GetInPlaceActiveItem(views.B()));
}

TEST(OleContainer, NoInPlaceActivationWhileTheContainerIsItselfInPlace) {
  Views views;
  PaintedDoc served;
  COleServerDoc container;  // a served document that holds an item of its own
  auto* item = new CVandrelCntrItem(&container);
  ASSERT_TRUE(item->EmbedServerItem(served.GetEmbeddedItem()));
  EXPECT_TRUE(item->CanActivate());
  CFrameWnd frame;
  container.m_pInPlaceFrame = &frame;
  EXPECT_FALSE(item->CanActivate());
  // The show verb then opens the object instead.
  ASSERT_TRUE(item->DoVerb(OLEIVERB_SHOW, views.A()));
  EXPECT_EQ(COleClientItem::openState, item->GetItemState());
  EXPECT_EQ(nullptr, container.GetInPlaceActiveItem(views.A()));
  container.m_pInPlaceFrame = nullptr;
  EXPECT_TRUE(item->CanActivate());
  // Icons are not activated in place.
  item->SetDrawAspect(DVASPECT_ICON);
  EXPECT_FALSE(item->CanActivate());

  // An item without an object has nothing to activate or draw.
  auto* empty = new CVandrelCntrItem(&container);
  EXPECT_FALSE(empty->CanActivate());
  EXPECT_FALSE(empty->DoVerb(OLEIVERB_SHOW, views.A()));
  EXPECT_EQ(COleClientItem::emptyState, empty->GetItemState());
}

TEST(OleContainer, AnItemWhoseServedDocumentGoesIsLeftEmpty) {
  Views views;
  COleDocument container;
  auto* item = new CVandrelCntrItem(&container);
  {
    PaintedDoc served;
    ASSERT_TRUE(item->EmbedServerItem(served.GetEmbeddedItem()));
    ASSERT_TRUE(item->Activate(OLEIVERB_SHOW, views.A()));
  }
  EXPECT_EQ(COleClientItem::emptyState, item->GetItemState());
  EXPECT_EQ(nullptr, item->GetServerItem());
  EXPECT_EQ(nullptr, container.GetInPlaceActiveItem(views.A()));
}

TEST(OleServer, ExtentAndStorageOfTheServerItem) {
  StoredDoc doc;
  auto* embedded = static_cast<CVandrelSrvrItem*>(doc.GetEmbeddedItem());
  ASSERT_NE(nullptr, embedded);
  EXPECT_FALSE(embedded->IsLinkedItem());
  SIZE size{0, 0};
  EXPECT_TRUE(embedded->OnGetExtent(DVASPECT_CONTENT, size));
  EXPECT_EQ(3000, size.cx);
  EXPECT_EQ(3000, size.cy);
  EXPECT_FALSE(embedded->OnGetExtent(DVASPECT_ICON, size));
  EXPECT_FALSE(embedded->OnGetExtent(DVASPECT_THUMBNAIL, size));

  // The embedded item stores the document; a linked item (part of it) stores nothing.
  const auto stored = [](COleServerItem& item) {
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      item.Serialize(ar);
    }
    return file.GetLength();
  };
  EXPECT_EQ(4u, stored(*embedded));
  CVandrelSrvrItem linked(&doc);
  EXPECT_TRUE(linked.IsLinkedItem());
  EXPECT_EQ(0u, stored(linked));
}

// A colour bitmap of 300 by 300 pixels (a memory device context's own is monochrome).
HBITMAP ColourBitmap() {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 300);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// A memory device context of 300 by 300 white pixels whose viewport maps 3000 units to
// 300 pixels, as a container maps the item's extent into its place.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = ColourBitmap();
  HGDIOBJ old = SelectObject(dc, bitmap);
  Canvas() {
    RECT all{0, 0, 300, 300};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 3000, 3000, nullptr);
    SetViewportExtEx(dc, 300, 300, nullptr);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) {
    const int saved = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    const COLORREF c = GetPixel(dc, x, y);
    RestoreDC(dc, saved);
    return c;
  }
};

TEST(OleServer, TheServerItemDrawsOnlyItsDocumentsFirstItem) {
  constexpr COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
  // A served document holding two items, red then blue, both placed where the first draws.
  StoredDoc doc;
  PaintedDoc red(kRed), blue(kBlue);
  auto* first = new CVandrelCntrItem(&doc);
  auto* second = new CVandrelCntrItem(&doc);
  ASSERT_TRUE(first->EmbedServerItem(red.GetEmbeddedItem()));
  ASSERT_TRUE(second->EmbedServerItem(blue.GetEmbeddedItem()));
  Canvas canvas;
  SIZE size{3000, 3000};
  ASSERT_TRUE(doc.GetEmbeddedItem()->OnDraw(canvas.dc, size));
  EXPECT_EQ(MM_ANISOTROPIC, GetMapMode(canvas.dc));
  SIZE ext{};
  GetWindowExtEx(canvas.dc, &ext);
  EXPECT_EQ(3000, ext.cx);
  EXPECT_EQ(3000, ext.cy);
  // (10, 10, 1010, 1010) of 3000 is pixels 1 to 100 of 300: red, and no blue anywhere.
  EXPECT_EQ(kRed, canvas.At(1, 1));
  EXPECT_EQ(kRed, canvas.At(50, 50));
  EXPECT_EQ(kRed, canvas.At(100, 100));
  EXPECT_EQ(kWhite, canvas.At(0, 0));
  EXPECT_EQ(kWhite, canvas.At(102, 102));
  EXPECT_EQ(kWhite, canvas.At(250, 250));
  // The item's drawing left the server's mapping as it was.
  GetWindowExtEx(canvas.dc, &ext);
  EXPECT_EQ(3000, ext.cx);
}

TEST(OleServer, ADocumentWithoutItemsDrawsNothing) {
  StoredDoc doc;
  Canvas canvas;
  SIZE size{3000, 3000};
  EXPECT_TRUE(doc.GetEmbeddedItem()->OnDraw(canvas.dc, size));
  for (int xy : {0, 1, 50, 150, 299}) EXPECT_EQ(RGB(255, 255, 255), canvas.At(xy, xy)) << xy;
}

TEST(OleServer, TheServerItemDrawsIntoAMetafile) {
  StoredDoc doc;
  PaintedDoc red;
  auto* item = new CVandrelCntrItem(&doc);
  ASSERT_TRUE(item->EmbedServerItem(red.GetEmbeddedItem()));
  // The picture's frame is 300 by 300 pixels of the display, where the extent is mapped.
  HDC screen = GetDC(nullptr);
  const RECT frame{0, 0, 300 * GetDeviceCaps(screen, HORZSIZE) * 100 / GetDeviceCaps(screen, HORZRES),
                   300 * GetDeviceCaps(screen, VERTSIZE) * 100 / GetDeviceCaps(screen, VERTRES)};
  ReleaseDC(nullptr, screen);
  HDC recorder = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
  ASSERT_NE(nullptr, recorder);
  SetMapMode(recorder, MM_ANISOTROPIC);
  SetWindowExtEx(recorder, 3000, 3000, nullptr);
  SetViewportExtEx(recorder, 300, 300, nullptr);
  SIZE size{3000, 3000};
  EXPECT_TRUE(doc.GetEmbeddedItem()->OnDraw(recorder, size));
  HENHMETAFILE picture = CloseEnhMetaFile(recorder);
  ASSERT_NE(nullptr, picture);
  // Played into 300 by 300 pixels, the item's place is red.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = ColourBitmap();
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 300, 300};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_TRUE(PlayEnhMetaFile(dc, picture, &all));
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 50, 50));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 250, 250));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteEnhMetaFile(picture);
}

// ---------------------------------------------------------------------------------------
// An application that records its help requests.
class HelpApp : public CWinApp {
 public:
  std::vector<std::pair<DWORD_PTR, UINT>> asked;
  void WinHelp(DWORD_PTR data, UINT command) override { asked.emplace_back(data, command); }
};

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> found;
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) found.push_back(w);
  return found;
}

TEST(InPlaceFrame, CreatedWithItsBarsAndManagersInOrder) {
  auto* frame = new CInPlaceFrame;
  ASSERT_TRUE(frame->Create(nullptr, "in place", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{10, 10, 410, 310}));
  HWND window = frame->m_hWnd;
  std::vector<HWND> children = Children(window);
  ASSERT_EQ(1u, children.size());
  EXPECT_EQ(frame->ResizeBar().m_hWnd, children[0]);
  EXPECT_EQ(int(deskrun::kResizeBarId), GetDlgCtrlID(children[0]));
  EXPECT_EQ(DWORD(0x50000000), DWORD(GetWindowLongA(children[0], GWL_STYLE)) & 0xFFFF0000u);
  // The platform sees the frame's drop target.
  EXPECT_EQ(window, frame->DropTarget().GetRegisteredWindow());
  struct : ComObject<IDropTarget> {
    using ComObject::ComObject;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
  } other{IID_IDropTarget, 1};
  EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, RegisterDragDrop(window, &other));
  EXPECT_EQ(frame, frame->DockingManager().GetFrame());
  ASSERT_TRUE(frame->TaskHelpManager().IsInitialized());
  EXPECT_STREQ("Tolvo Tutor", frame->TaskHelpManager().GetTitle());
  EXPECT_STREQ("EN", frame->TaskHelpManager().GetLanguage());

  // The container's frame gets the docking manager; without one the answer is -1.
  CFrameWnd* container = new CFrameWnd;
  ASSERT_TRUE(container->Create(nullptr, "container", WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(1, frame->OnCreateControlBars(container, nullptr));
  EXPECT_EQ(container, frame->DockingManager().GetFrame());
  EXPECT_EQ(-1, frame->OnCreateControlBars(nullptr, nullptr));
  container->DestroyWindow();
  // The frame goes with its window, its drop target revoked.
  frame->DestroyWindow();
  EXPECT_FALSE(IsWindow(window));
}

// An in-place frame whose base creation fails: nothing after it is made.
struct Made {
  bool destroyed = false, dropTarget = false, docking = false, taskHelp = false;
};
class FailingFrame : public CInPlaceFrame {
 public:
  explicit FailingFrame(Made* made) : made_(made) {}
  ~FailingFrame() override {
    made_->destroyed = true;
    made_->dropTarget = DropTarget().GetRegisteredWindow() != nullptr;
    made_->docking = DockingManager().GetFrame() != nullptr;
    made_->taskHelp = TaskHelpManager().IsInitialized();
  }
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext*) override { return FALSE; }

 private:
  Made* made_;
};

TEST(InPlaceFrame, AFailedBaseCreationFailsTheFrame) {
  Made made;
  auto* frame = new FailingFrame(&made);
  EXPECT_FALSE(frame->Create(nullptr, "in place", WS_OVERLAPPEDWINDOW));
  EXPECT_TRUE(made.destroyed);
  EXPECT_FALSE(made.dropTarget);
  EXPECT_FALSE(made.docking);
  EXPECT_FALSE(made.taskHelp);
}

TEST(InPlaceFrame, HelpCommandsReachTheApplicationsHelp) {
  HelpApp app;
  auto* frame = new CInPlaceFrame;
  ASSERT_TRUE(frame->Create(nullptr, "in place", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}));
  HWND window = frame->m_hWnd;
  // The finder, by either of its commands, and help with nobody to answer for the command.
  for (UINT id : {UINT(ID_HELP_FINDER), UINT(ID_DEFAULT_HELP), UINT(ID_HELP)}) {
    app.asked.clear();
    SendMessageA(window, WM_COMMAND, id, 0);
    ASSERT_EQ(1u, app.asked.size()) << id;
    EXPECT_EQ(UINT(HELP_FINDER), app.asked[0].second) << id;
  }
  // Context help: the click on a window gives that window's help; Escape gives none.
  HWND pane = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 100, 100, 50, 50, window,
                              reinterpret_cast<HMENU>(UINT_PTR(412)), nullptr, nullptr);
  ASSERT_NE(nullptr, pane);
  app.asked.clear();
  PostMessageA(pane, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  PostMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageA(window, WM_COMMAND, ID_CONTEXT_HELP, 0);
  ASSERT_EQ(1u, app.asked.size());
  EXPECT_EQ(DWORD_PTR(HID_BASE_RESOURCE + 412), app.asked[0].first);
  EXPECT_EQ(UINT(HELP_CONTEXT), app.asked[0].second);
  EXPECT_EQ(nullptr, GetCapture());
  app.asked.clear();
  PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
  SendMessageA(window, WM_COMMAND, ID_CONTEXT_HELP, 0);
  EXPECT_TRUE(app.asked.empty());
  frame->DestroyWindow();
}

TEST(VandrelApp, TheAboutCommandHasItsHandler) {
  deskrun::CVandrelApp app;
  AFX_CMDHANDLERINFO info{};
  EXPECT_TRUE(app.OnCmdMsg(ID_APP_ABOUT, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(&app, info.pTarget);
  EXPECT_TRUE(app.OnCmdMsg(ID_APP_ABOUT, CN_COMMAND, nullptr, nullptr));
}

}  // namespace oleitems_test

namespace oleitems_test {

TEST(OleContainer, AStoredItemIsRefusedCleanly) {
  // Storing an item writes its class and then refuses; reading that back makes the item by
  // its class and refuses again, the half-read item freed.
  COleDocument container;
  auto* item = new CVandrelCntrItem(&container);
  CMemFile file;
  bool storeRefused = false, loadRefused = false;
  try {
    CArchive ar(&file, CArchive::store);
    ar << static_cast<CObject*>(item);
  } catch (CNotSupportedException* e) {
    storeRefused = true;
    e->Delete();
  }
  ASSERT_TRUE(storeRefused);
  ASSERT_GT(file.GetLength(), 0u);
  file.SeekToBegin();
  CVandrelCntrItem* loaded = nullptr;
  try {
    CArchive ar(&file, CArchive::load);
    ar >> loaded;
  } catch (CNotSupportedException* e) {
    loadRefused = true;
    e->Delete();
  }
  EXPECT_TRUE(loadRefused);
  EXPECT_EQ(nullptr, loaded);
  EXPECT_EQ(1, container.GetItemCount());
}

}  // namespace oleitems_test
