// The kinds of the desktop's documents: the type word of a document file and of the loaded
// document, the kind a script's display value opens, the kind that picks a compiled file's
// extension and a document's help topic.
#pragma once

#define DOCKIND_NONE       0  // a document not yet given a kind (read as a form)
#define DOCKIND_FORM       1
#define DOCKIND_REPORT     2
#define DOCKIND_MAIL_MERGE 3
#define DOCKIND_SCRIPT     4
#define DOCKIND_LIBRARY    5
