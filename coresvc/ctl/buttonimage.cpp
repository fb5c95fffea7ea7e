// Toolbar button images of commands.
#include "coresvc/strutil.h"

// Not built: the button image table and its bitmap strips, which come with the toolbars; until
// then no command has a button.
BOOL FindButtonImage(UINT commandId, ButtonImageRef* result) { return 0; }
