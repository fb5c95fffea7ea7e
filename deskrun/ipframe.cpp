// The in-place frame of the desktop's documents.
#include "ipframe.h"

namespace deskrun {

// Builds the in-place frame's bars and managers in OnCreate, where a failed resize bar or manager
// ends the creation, and initialises the same docking manager for the container's frame in
// OnCreateControlBars.
IMPLEMENT_DYNCREATE(CInPlaceFrame, COleDocIPFrameWnd)

BEGIN_MESSAGE_MAP(CInPlaceFrame, COleDocIPFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_HELP_FINDER, OnHelpFinder)
ON_COMMAND(ID_HELP, OnHelp)
ON_COMMAND(ID_CONTEXT_HELP, OnContextHelp)
ON_COMMAND(ID_DEFAULT_HELP, OnHelpFinder)
END_MESSAGE_MAP()

BOOL CInPlaceFrame::PreCreateWindow(CREATESTRUCT& cs) { return CFrameWnd::PreCreateWindow(cs); }

int CInPlaceFrame::OnCreate(LPCREATESTRUCT cs) {
  if (COleDocIPFrameWnd::OnCreate(cs) == -1) return -1;
  if (!m_wndResizeBar.Create(this, WS_CHILD | WS_VISIBLE, kResizeBarId)) return -1;
  m_dropTarget.Register(this);
  if (!m_docking.Initialize(this)) return -1;
  m_docking.LoadDockingConfiguration(0);
  // The task-help manager is given the address of m_docking, which is therefore initialised first
  // and, declared before it, is destroyed after it.
  GW_MANAGER_INIT init{&m_docking, 2, 0, kTutorName, nullptr, kTutorLanguage, kTutorProduct, 0};
  if (!m_taskHelp.Initialize(&init)) return -1;
  return 0;
}

BOOL CInPlaceFrame::OnCreateControlBars(CFrameWnd* frame, CFrameWnd*) {
  return m_docking.Initialize(frame) ? 1 : -1;
}

}  // namespace deskrun
