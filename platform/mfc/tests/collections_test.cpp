// Growable arrays and linked lists.
#include <gtest/gtest.h>

#include "mfc/mfc.h"

namespace collections_test {

// Tells whether f raised a CInvalidArgException or a class derived from it. A call that raises
// nothing and one that raises another CException both give false; anything that is not a
// CException* passes through to the test.
template <class F>
bool RaisesInvalidArgument(F f) {
  try {
    f();
  } catch (CException* e) {
    bool kind = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
    // The kind is read first, because the exception object may be gone after Delete.
    e->Delete();
    return kind;
  }
  return false;
}

TEST(ArrayTest, SizeGrowInsertRemove) {
  // The main frame's bitmap array: initial size 40, growth 10.
  CDWordArray words;
  words.SetSize(40, 10);
  EXPECT_EQ(words.GetSize(), 40);
  EXPECT_EQ(words.GetGrowBy(), 10);
  EXPECT_EQ(words[39], 0u);
  EXPECT_EQ(words.Add(7), 40);
  // Index 44 is past the 41 elements, so the array grows to 45 and elements 41 to 43 are zero.
  words.SetAtGrow(44, 9);
  EXPECT_EQ(words.GetSize(), 45);
  EXPECT_EQ(words[43], 0u);
  EXPECT_EQ(words[44], 9u);
  words.SetSize(2);
  // Two copies of 5 go between the two zeros that are left: 0, 5, 5, 0.
  words.InsertAt(1, 5, 2);
  EXPECT_EQ(words.GetSize(), 4);
  EXPECT_EQ(words[1], 5u);
  EXPECT_EQ(words[2], 5u);
  // With four elements, index 6 first adds zeros at 4 and 5.
  words.InsertAt(6, 8);  // beyond the end: grows first
  EXPECT_EQ(words.GetSize(), 7);
  EXPECT_EQ(words[6], 8u);
  // Takes out 0, 5, 5 and leaves 0, 0, 0, 8.
  words.RemoveAt(0, 3);
  EXPECT_EQ(words.GetSize(), 4);
  EXPECT_EQ(words.GetUpperBound(), 3);

  CStringArray texts;
  texts.Add("b");
  texts.InsertAt(0, CString("a"));
  texts.Add(CString("c"));
  EXPECT_STREQ(texts[0], "a");
  EXPECT_STREQ(texts.GetAt(2), "c");
  CStringArray copy;
  copy.Copy(texts);
  copy.Append(texts);
  EXPECT_EQ(copy.GetCount(), 6);
  texts.RemoveAll();
  EXPECT_TRUE(texts.IsEmpty());
}

TEST(ArrayTest, BadIndexesAreRefused) {
  CWordArray words;
  words.Add(1);
  EXPECT_TRUE(RaisesInvalidArgument([&] { (void)words.GetAt(1); }));
  EXPECT_TRUE(RaisesInvalidArgument([&] { (void)words.GetAt(-1); }));
  EXPECT_TRUE(RaisesInvalidArgument([&] { words.SetAt(5, 1); }));
  // Index 0 exists, but a count of 2 runs past the single element.
  EXPECT_TRUE(RaisesInvalidArgument([&] { words.RemoveAt(0, 2); }));
  EXPECT_TRUE(RaisesInvalidArgument([&] { words.SetSize(-1); }));
  EXPECT_TRUE(RaisesInvalidArgument([&] { words.SetAtGrow(-2, 1); }));
  // The refused calls must leave the array as it was.
  EXPECT_EQ(words.GetSize(), 1);
  EXPECT_EQ(words[0], 1);
}

TEST(ListTest, PositionsWalkBothWays) {
  CPtrList list(10);
  int a = 1, b = 2, c = 3, d = 4;
  POSITION pa = list.AddTail(&a);
  list.AddTail(&c);
  POSITION pb = list.InsertAfter(pa, &b);
  list.AddHead(&d);
  EXPECT_EQ(list.GetCount(), 4);
  std::vector<int> forward, backward;
  // GetNext returns the element at pos and moves pos on, to null after the last one, so the loop
  // has no step of its own.
  for (POSITION pos = list.GetHeadPosition(); pos;) forward.push_back(*static_cast<int*>(list.GetNext(pos)));
  for (POSITION pos = list.GetTailPosition(); pos;) backward.push_back(*static_cast<int*>(list.GetPrev(pos)));
  EXPECT_EQ(forward, (std::vector<int>{4, 1, 2, 3}));
  EXPECT_EQ(backward, (std::vector<int>{3, 2, 1, 4}));
  EXPECT_EQ(list.Find(&b), pb);
  // The search starts after the given position, so b's own node is not found again.
  EXPECT_EQ(list.Find(&b, pb), nullptr);
  EXPECT_EQ(list.FindIndex(2), pb);
  EXPECT_EQ(list.FindIndex(4), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);
  // Leaves d, a, c; taking the head and the tail then makes a both ends of the list.
  list.RemoveAt(pb);
  EXPECT_EQ(list.RemoveHead(), &d);
  EXPECT_EQ(list.RemoveTail(), &c);
  EXPECT_EQ(list.GetHead(), &a);
  EXPECT_EQ(list.GetTail(), &a);
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  // An empty list has no head: refused, not followed.
  EXPECT_TRUE(RaisesInvalidArgument([&] { (void)list.RemoveHead(); }));
  EXPECT_TRUE(RaisesInvalidArgument([&] { (void)list.GetTail(); }));

  CStringList names;
  names.AddTail("x");
  names.AddHead("w");
  // A null position inserts at the head, giving v, w, x.
  names.InsertBefore(nullptr, CString("v"));
  EXPECT_STREQ(names.GetHead(), "v");
  EXPECT_NE(names.Find(CString("x")), nullptr);
}

}  // namespace collections_test
