// The window words of the desktop window and of the forms engine's form windows: one map for
// every library that reads or writes them, so that no two of them take one word for different
// things. The design's 32-bit window words 0, 4, 8 ... are pointer-sized here, as on 64-bit
// Windows: the word of index n sits at byte n / 4 * sizeof(LONG_PTR) of the window's extra bytes,
// and is reached only through GetWindowLongPtrA / SetWindowLongPtrA.
#pragma once
#include <windows.h>

#define VR_WINDOW_WORD(n) (static_cast<int>((n) / 4 * sizeof(LONG_PTR)))

// The desktop window.
#define DESKTOP_WORD_APINFO VR_WINDOW_WORD(4)   // the APInfo of the desktop
#define DESKTOP_WORD_DESIGN VR_WINDOW_WORD(8)   // the design-services object (drop target)
#define DESKTOP_WINDOW_EXTRA VR_WINDOW_WORD(12)  // the extra bytes of the desktop's window class

// A form window (class "RT-FormMgr32", and every window attached to a window manager).
#define FORM_WORD_RECORD VR_WINDOW_WORD(4)  // the document: the window manager
#define FORM_WORD_WAIT VR_WINDOW_WORD(8)    // the wait record of a form waiting on a form, or waited
                                            // on (kelWaitRecord; its fifth 32-bit field names the
                                            // form attached below)
#define FORM_WORD_MODAL VR_WINDOW_WORD(12)  // the modal-dialog record (FMmodalRecord, a block of the
                                            // process heap that the window manager frees with the
                                            // window when a modal wait leaves it behind)
#define FORM_WORD_DESKTOP VR_WINDOW_WORD(16)  // the form record that the desktop's services read
                                              // (FormMgrView), kept by the forms engine for the
                                              // document while its window is registered
#define FORM_WINDOW_EXTRA VR_WINDOW_WORD(20)  // the extra bytes a form window's class gives
