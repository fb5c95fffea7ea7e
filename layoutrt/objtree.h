// The object tree of a document file, shared by the document file and the clipboard file.
#pragma once
#include <vector>

#include "layoutrt/layoutrt.h"

namespace layoutrt {
// Numbers the objects of the root's tree in walk order (transient ones left out and unnumbered),
// gathering their classes and method totals into the table: 0, or 33043 for fifty classes or more.
int numberTree(UIObject* root, FMclassTable* t);
// One object record per numbered object of the root's tree: 0 or 33026.
int writeTreeRecords(UIObject* root, FMclassTable* t);
// Reads objects.size() object records; the objects made are left in the vector (ids unresolved).
int readTreeRecords(BIOSTRUCT* s, FMclassTable* t, std::vector<UIObject*>& objects);
// Destroys the objects of a failed read one by one, whatever their links say.
void dismantleObjects(std::vector<UIObject*>& objects);
}  // namespace layoutrt
