// avlTree: the ordered container, a sorted map of items by key kept as a skip list of at
// most 60 levels. A subclass says how items are compared, keyed, made, freed and copied.
#pragma once
#include "coresvc/coresvcapi.h"

#define AVL_MAX_LEVELS 60

// A node: the stored item, then forward links for levels 0 to the node's level (a node
// of level k is a fastmalloc block of k + 2 words). Level 0 links all nodes in key order.
struct avlNode {
  void* item;
  avlNode* forward[1];

  avlNode** links() { return forward; }
};

class SRVCLASS avlTree {
 public:
  avlTree();
  explicit avlTree(void* userData);
  // Frees the nodes and the header. A subclass's destructor calls removeAll first, so
  // that its items go through freeItem while the subclass still exists.
  virtual ~avlTree();
  avlTree(const avlTree&) = delete;  // two trees must never share one set of nodes
  avlTree& operator=(const avlTree&) = delete;

  virtual int WINAPI compare(const void* a, const void* b) = 0;
  virtual const void* WINAPI keyOf(void* item) = 0;
  virtual void* WINAPI makeItem(void* item) = 0;
  virtual void WINAPI freeItem(void* item) = 0;
  virtual void* WINAPI copyItem(void* destination, void* item) = 0;

  void WINAPI removeAll();
  avlNode* WINAPI insert(void* item, int replace);
  avlNode* WINAPI find(const void* key);
  avlNode* WINAPI findNext(const void* key);
  avlNode* WINAPI findNode(const void* key, int* comparison);
  int WINAPI remove(const void* key);
  avlNode* WINAPI first();
  avlNode* WINAPI succ(avlNode* node);
  void* WINAPI item(avlNode* node);
  void* WINAPI getdata(avlNode* node, void* destination);
  int WINAPI setdata(avlNode* node, void* item);
  int WINAPI count();
  int WINAPI isEmpty();  // 1 when the list holds a node, 0 when it holds none

 protected:
  avlNode* header;  // head node with AVL_MAX_LEVELS links
  void* userData;
  LONG level;        // highest level in use, 0 for an empty list
  DWORD randomWord;  // source of level bits
  DWORD bitsLeft;    // 2-bit groups left in randomWord

 private:
  avlNode* search(const void* key, avlNode** update);
  int drawLevel();
  void freeNodes();
};
static_assert(sizeof(avlTree) == 40, "avlTree layout");
