// Spell checking of text objects.
#include "internal.h"

int txtSpellCheck(UIObject*, void*) {
  // Not built: the spell-check dialog over a text object.
  return 0;
}

int txtSearch(RichTextStore*, HWND) {
  // Not built: the Find and Replace dialog.
  return 0;
}
