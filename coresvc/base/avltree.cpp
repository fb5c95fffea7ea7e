// The skip list behind avlTree.
#include "avltree.h"

#include "coresvc/fastmem.h"

namespace {

constexpr int kMaxLevel = AVL_MAX_LEVELS - 1;

// One generator for the whole process, so that trees made one after another draw
// different words.
uint32_t g_seed = 1;

DWORD NextRandom() {
  g_seed = g_seed * 22695477u + 1u;
  return static_cast<DWORD>((static_cast<int32_t>(g_seed) >> 16) & 0x7FFF);
}

avlNode* NewNode(int links) {
  return static_cast<avlNode*>(fastmalloc(static_cast<DWORD>((links + 1) * sizeof(void*))));
}

}  // namespace

avlTree::avlTree() : avlTree(nullptr) {}

avlTree::avlTree(void* data)
    : header(NewNode(AVL_MAX_LEVELS)), userData(data), level(0), randomWord(NextRandom()), bitsLeft(7) {}

avlTree::~avlTree() {
  // The subclass is gone by now, so its freeItem cannot be called for what is left.
  freeNodes();
  fastfree(header);
}

void avlTree::freeNodes() {
  if (!header) return;
  avlNode* node = header->links()[0];
  while (node) {
    avlNode* next = node->links()[0];
    fastfree(node);
    node = next;
  }
  for (int i = 0; i < AVL_MAX_LEVELS; ++i) header->links()[i] = nullptr;
  level = 0;
}

void WINAPI avlTree::removeAll() {
  if (!header) return;
  avlNode* node = header->links()[0];
  header->links()[0] = nullptr;
  while (node) {
    avlNode* next = node->links()[0];
    freeItem(node->item);
    fastfree(node);
    node = next;
  }
  for (int i = 0; i < AVL_MAX_LEVELS; ++i) header->links()[i] = nullptr;
  level = 0;
}

// Walks down from the current level, noting the last node before the key at each level;
// the candidate is the next node at level 0.
avlNode* avlTree::search(const void* key, avlNode** update) {
  avlNode* x = header;
  for (int i = level; i >= 0; --i) {
    avlNode* next;
    while ((next = x->links()[i]) != nullptr && compare(keyOf(next->item), key) < 0) x = next;
    update[i] = x;
  }
  return x->links()[0];
}

int avlTree::drawLevel() {
  int drawn = 0;
  for (;;) {
    DWORD group = randomWord & 3;
    randomWord >>= 2;
    if (--bitsLeft == 0) {
      randomWord = NextRandom();
      bitsLeft = 7;
    }
    if (group != 0) break;
    if (drawn < kMaxLevel) ++drawn;
  }
  return drawn;
}

avlNode* WINAPI avlTree::insert(void* newItem, int replace) {
  if (!header) return nullptr;
  avlNode* update[AVL_MAX_LEVELS];
  avlNode* candidate = search(keyOf(newItem), update);
  if (candidate && compare(keyOf(candidate->item), keyOf(newItem)) == 0) {
    if (replace) {
      void* made = makeItem(newItem);
      if (!made) return nullptr;  // the old item stays
      freeItem(candidate->item);
      candidate->item = made;
    }
    return update[0];
  }

  // A node above the current level raises the list by exactly one level.
  int nodeLevel = drawLevel();
  if (nodeLevel > level) {
    nodeLevel = level + 1;
    update[nodeLevel] = header;
  }
  avlNode* node = NewNode(nodeLevel + 1);
  if (!node) return nullptr;
  node->item = makeItem(newItem);
  if (!node->item) {
    fastfree(node);
    return nullptr;
  }
  if (nodeLevel > level) level = nodeLevel;
  for (int i = nodeLevel; i >= 0; --i) {
    node->links()[i] = update[i]->links()[i];
    update[i]->links()[i] = node;
  }
  return update[0];
}

avlNode* WINAPI avlTree::findNode(const void* key, int* comparison) {
  avlNode* candidate = nullptr;
  int result = 1;
  if (header) {
    avlNode* update[AVL_MAX_LEVELS];
    candidate = search(key, update);
    if (candidate) result = compare(keyOf(candidate->item), key);
  }
  if (comparison) *comparison = result;
  return candidate;
}

avlNode* WINAPI avlTree::find(const void* key) {
  int comparison;
  avlNode* node = findNode(key, &comparison);
  return node && comparison == 0 ? node : nullptr;
}

avlNode* WINAPI avlTree::findNext(const void* key) {
  int comparison;
  avlNode* node = findNode(key, &comparison);
  return node && comparison == 0 ? node->links()[0] : node;
}

int WINAPI avlTree::remove(const void* key) {
  if (!header) return 0;
  avlNode* update[AVL_MAX_LEVELS];
  avlNode* x = search(key, update);
  if (!x || compare(keyOf(x->item), key) != 0) return 0;
  for (int i = 0; i <= level; ++i) {
    if (update[i]->links()[i] != x) break;
    update[i]->links()[i] = x->links()[i];
  }
  freeItem(x->item);
  fastfree(x);
  while (level > 0 && header->links()[level] == nullptr) --level;
  return 1;
}

avlNode* WINAPI avlTree::first() { return header; }

avlNode* WINAPI avlTree::succ(avlNode* node) { return node ? node->links()[0] : nullptr; }

void* WINAPI avlTree::item(avlNode* node) { return node ? node->item : nullptr; }

void* WINAPI avlTree::getdata(avlNode* node, void* destination) {
  if (!node || node == header) return nullptr;
  return copyItem(destination, node->item);
}

int WINAPI avlTree::setdata(avlNode* node, void* newItem) {
  if (!node || node == header || compare(keyOf(newItem), keyOf(node->item)) != 0) return 2;
  void* made = makeItem(newItem);
  if (!made) return 1;  // the old item stays
  freeItem(node->item);
  node->item = made;
  return 0;
}

int WINAPI avlTree::count() {
  int n = 0;
  for (avlNode* node = succ(header); node; node = node->links()[0]) ++n;
  return n;
}

int WINAPI avlTree::isEmpty() { return header && header->links()[0] ? 1 : 0; }
