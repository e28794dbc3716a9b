// The tree templates: walking, linking, their messages and ownership.
#include "bin_tree.h"
#include "ends_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A tree 1 with right child 2 and left child 3.
struct three_nodes {
  BTree<int> root{1};
  three_nodes() {
    BTree<int> right(2);
    BTree<int> left(3);
    root.link_right(right);
    root.link_left(left);
  }
};

TEST(BTree, WalksAndReturnsToTheRoot) {
  three_nodes t;
  EXPECT_EQ(t.root.item_value(), 1);
  EXPECT_FALSE(t.root.is_leaf());
  t.root.right_soon();
  EXPECT_EQ(t.root.item_value(), 2);
  EXPECT_TRUE(t.root.is_leaf());
  t.root.father();
  t.root.left_soon();
  EXPECT_EQ(t.root.item_value(), 3);
  t.root.item_value() = 30;
  t.root.father();
  EXPECT_EQ(t.root.current->left->item, 30);
  EXPECT_EQ(t.root.current->parent, nullptr);
}

struct message_case {
  const char* label;
  std::function<void()> run;  // builds its trees, acts, checks that nothing changed
  std::string expected_err;
};

TEST(BTree, RefusedOperationsWriteTheirMessage) {
  const std::vector<message_case> cases = {
      {"link right to an empty tree",
       [] {
         BTree<int> empty, child(1);
         empty.link_right(child);
         EXPECT_EQ(empty.current, nullptr);
         EXPECT_EQ(child.current->parent, nullptr);
       },
       "in BTree<T>::link_right(): empty tree !\n"},
      {"link left to an empty tree",
       [] {
         BTree<int> empty, child(1);
         empty.link_left(child);
         EXPECT_EQ(empty.current, nullptr);
       },
       "in BTree<T>::link_left(): empty tree !\n"},
      {"right child already there",
       [] {
         three_nodes t;
         BTree<int> other(4);
         t.root.link_right(other);
         EXPECT_EQ(t.root.current->right->item, 2);
         EXPECT_EQ(other.current->parent, nullptr);
       },
       "in BTree_node<T>::link_right():\n   right soon already exist !\n"},
      {"left child already there, even when linking an empty tree",
       [] {
         three_nodes t;
         BTree<int> empty;
         t.root.link_left(empty);
         EXPECT_EQ(t.root.current->left->item, 3);
       },
       "in BTree_node<T>::link_left():\n   left soon already exist !\n"},
      {"future child already has a parent",
       [] {
         three_nodes t;
         t.root.right_soon();
         BTree<int> other(4);
         BTree<int>& below = t.root;  // stands on node 2, whose parent is 1
         other.link_left(below);
         EXPECT_EQ(other.current->left, nullptr);
         EXPECT_EQ(below.current->parent->item, 1);
       },
       "in BTree_node<T>::link_left():\n   futur left soon has already father !\n"},
      {"a tree linked below itself",
       [] {
         BTree<int> t(1);
         t.link_right(t);
         EXPECT_EQ(t.current->right, nullptr);
       },
       "in BTree_node<T>::link_right():\n   futur right soon is above this node !\n"},
      {"a root another handle owns",
       [] {
         BTree<int> other(6);
         BTree<int> child(7);
         other.link_left(child);
         child.father();  // child now stands on 6, the root that other owns
         BTree<int> third(8);
         third.link_right(child);
         EXPECT_EQ(third.current->right, nullptr);
         EXPECT_EQ(other.current->parent, nullptr);
       },
       "in BTree_node<T>::link_right():\n   futur right soon belongs to another tree !\n"},
      {"no right child",
       [] {
         BTree<int> t(1);
         t.right_soon();
         EXPECT_EQ(t.item_value(), 1);
       },
       "in BTree<T>::right_soon(): no right soon !\n"},
      {"no left child",
       [] {
         BTree<int> t(1);
         t.left_soon();
         EXPECT_EQ(t.item_value(), 1);
       },
       "in BTree<T>::left_soon(): no left soon !\n"},
      {"no parent",
       [] {
         three_nodes t;
         t.root.father();
         EXPECT_EQ(t.root.item_value(), 1);
       },
       "in BTree<T>::father(): no father !\n"},
      {"walking an empty tree",
       [] {
         BTree<int> empty;
         empty.right_soon();
         empty.left_soon();
         empty.father();
         EXPECT_EQ(empty.current, nullptr);
       },
       "in BTree<T>::right_soon(): no right soon !\n"
       "in BTree<T>::left_soon(): no left soon !\n"
       "in BTree<T>::father(): no father !\n"},
      {"linking an empty tree where no child is",
       [] {
         BTree<int> t(1), empty;
         t.link_right(empty);
         EXPECT_EQ(t.current->right, nullptr);
       },
       ""},
  };
  for (const message_case& c : cases) {
    SCOPED_TRACE(c.label);
    testing::internal::CaptureStderr();
    c.run();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected_err);
  }
}

TEST(BTreeDeathTest, ItemOfAnEmptyTreeEndsTheProcess) {
  EXPECT_RUN_ENDS(
      {
        BTree<int> empty;
        empty.item_value();
      },
      1, "in BTree<T>::item_value\\(\\): empty tree !");
}

// Records the order in which items are destroyed.
std::vector<int>& destroyed() {
  static std::vector<int> order;
  return order;
}

struct logged {
  int id;
  explicit logged(int i) : id(i) {}
  logged(const logged& other) = default;
  ~logged() {
    if (id > 0) destroyed().push_back(id);
  }
};

TEST(BTree, DestroysLeftThenRightThenItemOnce) {
  destroyed().clear();
  {
    BTree<logged> root(logged(1));
    BTree<logged> right(logged(2));
    BTree<logged> left(logged(3));
    BTree<logged> left_left(logged(4));
    left.link_left(left_left);
    root.link_right(right);
    root.link_left(left);
    root.right_soon();  // the owner may stand anywhere in its tree
    destroyed().clear();
  }
  // Temporaries passed to the constructors were destroyed before the clear.
  EXPECT_EQ(destroyed(), (std::vector<int>{4, 3, 2, 1}));
}

}  // namespace
