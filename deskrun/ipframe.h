// The frame around one of the desktop's documents while a container edits it in place: a
// resize bar, a drop target, the maker's docking manager and its task-help window manager.
#pragma once
#include "mfc/mfc.h"
#include "mfc/ole.h"
#include "maker/tlvgw90.h"
#include "maker/tlvui90.h"

namespace deskrun {

// The id of the in-place frame's resize bar.
constexpr UINT kResizeBarId = 59395;
// What the in-place frame gives the task-help window manager.
constexpr char kTutorName[] = "Tolvo Tutor";
constexpr char kTutorLanguage[] = "EN";
constexpr char kTutorProduct[] = "Vandrel";

class CInPlaceFrame : public COleDocIPFrameWnd {
  DECLARE_DYNCREATE(CInPlaceFrame)
 public:
  CInPlaceFrame() = default;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // The container's frame gets the docking manager; -1 (a failure that the framework takes
  // as success) when there is none.
  BOOL OnCreateControlBars(CFrameWnd* frame, CFrameWnd* documentFrame) override;
  // The base's creation, then the resize bar, the drop target, the docking manager with its
  // configuration and the task-help window manager; -1 when one of them fails (the drop
  // target may fail: the frame then takes no drops).
  int OnCreate(LPCREATESTRUCT cs);

  WTolvoDockingManager& DockingManager() { return m_docking; }
  WTolvoGWWindowManager& TaskHelpManager() { return m_taskHelp; }
  COleDropTarget& DropTarget() { return m_dropTarget; }
  COleResizeBar& ResizeBar() { return m_wndResizeBar; }

 protected:
  DECLARE_MESSAGE_MAP()
  // Built in this order, destroyed in reverse.
  WTolvoDockingManager m_docking;
  WTolvoGWWindowManager m_taskHelp;
  COleDropTarget m_dropTarget;
  COleResizeBar m_wndResizeBar;
};

}  // namespace deskrun
