// The ordered container avlTree.
#include "avltree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "coresvc/fastmem.h"

namespace avltree_test {

struct Item {
  int key;
  int value;
};

// Items are copies made by makeItem; freeItem records what it frees.
class IntTree : public avlTree {
 public:
  IntTree() = default;
  explicit IntTree(void* data) : avlTree(data) {}
  ~IntTree() override { removeAll(); }

  int WINAPI compare(const void* a, const void* b) override {
    ++comparisons;
    int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  const void* WINAPI keyOf(void* item) override { return &static_cast<Item*>(item)->key; }
  void* WINAPI makeItem(void* item) override {
    if (refuseMake) return nullptr;
    Item* made = static_cast<Item*>(fastmalloc(sizeof(Item)));
    *made = *static_cast<Item*>(item);
    return made;
  }
  void WINAPI freeItem(void* item) override {
    freed.push_back(*static_cast<Item*>(item));
    fastfree(item);
  }
  void* WINAPI copyItem(void* destination, void* item) override {
    *static_cast<Item*>(destination) = *static_cast<Item*>(item);
    return destination;
  }

  avlNode* put(int key, int value = 0, int replace = 0) {
    Item item{key, value};
    return insert(&item, replace);
  }
  static int keyAt(avlNode* node) { return static_cast<Item*>(node->item)->key; }
  std::vector<int> keys() {
    std::vector<int> out;
    for (avlNode* n = succ(first()); n; n = succ(n)) out.push_back(keyAt(n));
    return out;
  }
  LONG currentLevel() const { return level; }
  DWORD word() const { return randomWord; }
  DWORD groupsLeft() const { return bitsLeft; }
  void* data() const { return userData; }

  std::vector<Item> freed;
  int comparisons = 0;
  bool refuseMake = false;
};

TEST(avlTree, StartsEmpty) {
  int owner;
  IntTree tree(&owner);
  EXPECT_EQ(tree.data(), &owner);
  EXPECT_EQ(tree.count(), 0);
  EXPECT_EQ(tree.isEmpty(), 0);
  EXPECT_EQ(tree.currentLevel(), 0);
  EXPECT_EQ(tree.groupsLeft(), 7u);
  EXPECT_LE(tree.word(), 0x7FFFu);
  EXPECT_EQ(tree.succ(tree.first()), nullptr);
  EXPECT_EQ(tree.succ(nullptr), nullptr);
  int key = 1;
  EXPECT_EQ(tree.find(&key), nullptr);
  EXPECT_EQ(tree.findNext(&key), nullptr);
  EXPECT_EQ(tree.remove(&key), 0);
  EXPECT_EQ(IntTree().data(), nullptr);
}

TEST(avlTree, WalksInKeyOrderAndInsertAnswersThePredecessor) {
  IntTree tree;
  avlNode* after3 = tree.put(3);
  EXPECT_EQ(after3, tree.first());
  avlNode* after1 = tree.put(1);
  EXPECT_EQ(after1, tree.first());  // first in order: after the header
  avlNode* after2 = tree.put(2);
  ASSERT_NE(after2, tree.first());
  EXPECT_EQ(IntTree::keyAt(after2), 1);
  EXPECT_EQ(tree.keys(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(tree.count(), 3);
  EXPECT_EQ(tree.isEmpty(), 1);
}

TEST(avlTree, ReplaceFlag) {
  IntTree tree;
  tree.put(1, 10);
  tree.put(2, 20);
  tree.put(3, 30);
  int two = 2;

  avlNode* before = tree.put(2, 99, 0);
  EXPECT_EQ(IntTree::keyAt(before), 1);
  EXPECT_EQ(static_cast<Item*>(tree.item(tree.find(&two)))->value, 20);
  EXPECT_TRUE(tree.freed.empty());
  EXPECT_EQ(tree.count(), 3);

  tree.put(2, 99, 1);
  EXPECT_EQ(static_cast<Item*>(tree.item(tree.find(&two)))->value, 99);
  ASSERT_EQ(tree.freed.size(), 1u);
  EXPECT_EQ(tree.freed[0].value, 20);
  EXPECT_EQ(tree.count(), 3);

  // When the new item cannot be made the old one stays.
  tree.refuseMake = true;
  EXPECT_EQ(tree.put(2, 5, 1), nullptr);
  EXPECT_EQ(tree.put(7), nullptr);
  tree.refuseMake = false;
  EXPECT_EQ(static_cast<Item*>(tree.item(tree.find(&two)))->value, 99);
  EXPECT_EQ(tree.count(), 3);
}

TEST(avlTree, FindNextAndFindNode) {
  IntTree tree;
  for (int k : {30, 10, 20}) tree.put(k);
  struct Case {
    int key;
    int next;        // key of findNext's node, 0 for null
    int notLess;     // key of findNode's node, 0 for null
    int comparison;  // its comparison's sign
  };
  const Case cases[] = {
      {20, 30, 20, 0}, {25, 30, 30, 1}, {40, 0, 0, 1}, {5, 10, 10, 1}, {10, 20, 10, 0}, {30, 0, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    avlNode* next = tree.findNext(&c.key);
    EXPECT_EQ(next ? IntTree::keyAt(next) : 0, c.next);
    int comparison = -7;
    avlNode* node = tree.findNode(&c.key, &comparison);
    EXPECT_EQ(node ? IntTree::keyAt(node) : 0, c.notLess);
    if (node) {
      EXPECT_EQ(comparison > 0 ? 1 : comparison < 0 ? -1 : 0, c.comparison);
    }
    avlNode* found = tree.find(&c.key);
    EXPECT_EQ(found != nullptr, c.comparison == 0 && node != nullptr);
  }
  int key = 20;
  EXPECT_NE(tree.findNode(&key, nullptr), nullptr);
}

TEST(avlTree, RemoveDownToEmpty) {
  IntTree tree;
  tree.put(5, 50);
  int absent = 6, five = 5;
  EXPECT_EQ(tree.remove(&absent), 0);
  EXPECT_TRUE(tree.freed.empty());
  EXPECT_EQ(tree.remove(&five), 1);
  ASSERT_EQ(tree.freed.size(), 1u);
  EXPECT_EQ(tree.freed[0].value, 50);
  EXPECT_EQ(tree.currentLevel(), 0);
  EXPECT_EQ(tree.isEmpty(), 0);
  EXPECT_EQ(tree.count(), 0);
  EXPECT_EQ(tree.remove(&five), 0);
}

TEST(avlTree, ManyKeysStayOrderedAndSearchIsLogarithmic) {
  IntTree tree;
  const int n = 4096;
  std::vector<int> keys;
  for (int i = 0; i < n; ++i) keys.push_back(static_cast<int>((i * 2654435761u) % 100000));
  for (int k : keys) tree.put(k, k);
  std::vector<int> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(tree.keys(), sorted);
  EXPECT_EQ(tree.count(), static_cast<int>(sorted.size()));
  EXPECT_GT(tree.currentLevel(), 2);
  EXPECT_LT(tree.currentLevel(), 20);

  // A list without levels would need thousands of comparisons per search.
  tree.comparisons = 0;
  for (int i = 0; i < 100; ++i) {
    int key = sorted[(i * 37) % sorted.size()];
    ASSERT_NE(tree.find(&key), nullptr);
  }
  EXPECT_LT(tree.comparisons / 100, 200);

  // Removal in another order keeps the rest ordered and ends at level 0.
  for (size_t i = 0; i < sorted.size(); i += 2) ASSERT_EQ(tree.remove(&sorted[i]), 1);
  std::vector<int> odd;
  for (size_t i = 1; i < sorted.size(); i += 2) odd.push_back(sorted[i]);
  EXPECT_EQ(tree.keys(), odd);
  for (int k : odd) ASSERT_EQ(tree.remove(&k), 1);
  EXPECT_EQ(tree.currentLevel(), 0);
  EXPECT_EQ(tree.isEmpty(), 0);
  EXPECT_EQ(tree.freed.size(), sorted.size());
}

TEST(avlTree, SetdataGetdataAndRemoveAll) {
  IntTree tree;
  tree.put(1, 10);
  tree.put(2, 20);
  int two = 2;
  avlNode* node = tree.find(&two);

  Item other{3, 0}, same{2, 22};
  EXPECT_EQ(tree.setdata(node, &other), 2);  // another key
  EXPECT_EQ(tree.setdata(tree.first(), &same), 2);
  EXPECT_TRUE(tree.freed.empty());
  EXPECT_EQ(tree.setdata(node, &same), 0);
  ASSERT_EQ(tree.freed.size(), 1u);
  EXPECT_EQ(tree.freed[0].value, 20);
  tree.refuseMake = true;
  Item later{2, 23};
  EXPECT_EQ(tree.setdata(node, &later), 1);
  tree.refuseMake = false;

  Item copy{0, 0};
  EXPECT_EQ(tree.getdata(node, &copy), &copy);
  EXPECT_EQ(copy.value, 22);

  tree.freed.clear();
  tree.removeAll();
  EXPECT_EQ(tree.freed.size(), 2u);
  EXPECT_EQ(tree.count(), 0);
  EXPECT_EQ(tree.currentLevel(), 0);
  tree.put(4);
  EXPECT_EQ(tree.keys(), (std::vector<int>{4}));
}

TEST(avlTree, TreesShareOneRandomSource) {
  // Consecutive trees take consecutive values of the one generator
  // (seed = seed * 22695477 + 1, value = bits 16 to 30): some generator state must
  // explain the whole series. Trees that restarted it would all draw the same word.
  std::vector<DWORD> words;
  for (int i = 0; i < 6; ++i) words.push_back(IntTree().word());
  EXPECT_NE(words[0], words[1]);
  bool explained = false;
  for (uint32_t unknown = 0; unknown < (1u << 17) && !explained; ++unknown) {
    uint32_t seed = (words[0] << 16) | (unknown & 0xFFFF) | ((unknown >> 16) << 31);
    size_t i = 1;
    for (; i < words.size(); ++i) {
      seed = seed * 22695477u + 1u;
      if (((seed >> 16) & 0x7FFF) != words[i]) break;
    }
    explained = i == words.size();
  }
  EXPECT_TRUE(explained);
}

}  // namespace avltree_test
