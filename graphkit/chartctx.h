// The short names the drawing files of the charts use for the engine's state: the chart being
// drawn, its device, its 3-D view's words and box, and the projection of a point of the box.
#pragma once

#include "engine.h"

inline GKEngine& eng() { return gkEngine(); }
inline GraphRec* G() { return gkChart(); }
inline OVDriverForQC* dev() { return gkDevice(); }
inline int world(int offset) { return view3dWord(G()->view, offset); }
inline int W() { return world(132); }
inline int D() { return world(124); }
inline int H() { return world(128); }
inline int T() { return G()->walls.word90; }
inline POINT P(int x, int y, int z) { return gkProject3d(x, y, z); }

// The second hit test of a chart kind whose first one decides every point.
inline int undecided(int, int, int*, int*) { return 11; }

// The unit string of a value axis as the second line of its title.
inline void unitCaption(VALUEAXIS& a, TEXTOBJECT& title) {
  char units[16];
  a.getUnitString(units);
  title.setLine2String(units);
}
