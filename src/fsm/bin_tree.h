// Binary trees with a moving handle, used for the per-state decision trees.
//
// A `BTree_node<T>` holds one item, a right child, a left child and its
// parent. Each node owns its two subtrees (`std::unique_ptr`); the parent
// and the handle's `current` are plain pointers that own nothing. A `BTree<T>` is a handle on one
// node, `current`, that walks the tree (`right_soon`, `left_soon`, `father`)
// and links other trees below it (`link_right`, `link_left`). The handle that
// created a node owns the tree rooted there until that node is linked below
// another node; from then on the tree it was linked into owns it.
//
// Problems are written to standard error, one line each; an empty tree asked
// for its item ends the run with status 1 (vorlisk::fatal).
#ifndef VORLISK_BIN_TREE_H
#define VORLISK_BIN_TREE_H

#include "diagnostics.h"

#include <memory>
#include <string>

template <class T>
class BTree;

template <class T>
class BTree_node {
 public:
  // A node holding a copy of `value`, without child or parent.
  explicit BTree_node(const T& value) : item(value) {}
  BTree_node(const BTree_node&) = delete;
  BTree_node& operator=(const BTree_node&) = delete;
  // Destroys the left subtree, then the right subtree, then the item (the
  // members in reverse order).
  ~BTree_node() = default;

  // Makes the tree rooted at `child` (which may be null) the right subtree
  // of this node, which then owns it; `child` is left empty. A right child
  // already there stays and nothing changes; a child that already has a
  // parent, or that lies above this node, is not attached. Both refusals are
  // reported. Returns true when `child` was attached.
  bool link_right(std::unique_ptr<BTree_node>& child) { return link(right, child.get(), child, "right"); }
  // The same on the left side.
  bool link_left(std::unique_ptr<BTree_node>& child) { return link(left, child.get(), child, "left"); }

  // True when `node` is this node or one of its ancestors.
  bool is_self_or_ancestor(const BTree_node* node) const {
    for (const BTree_node* n = this; n != nullptr; n = n->parent) {
      if (n == node) return true;
    }
    return false;
  }

  T item;                             // the value held by the node
  std::unique_ptr<BTree_node> right;  // right subtree, owned; null when none
  std::unique_ptr<BTree_node> left;   // left subtree, owned; null when none
  BTree_node* parent = nullptr;       // the node this one hangs below, not owned; null for a root

 private:
  friend class BTree<T>;

  static void report_link(const char* side, const std::string& reason) {
    vorlisk::report_line(std::string("in BTree_node<T>::link_") + side + "():");
    vorlisk::report_line(reason);
  }

  // Links `child` into `slot` and takes it from `owner`, which must hold it.
  bool link(std::unique_ptr<BTree_node>& slot, BTree_node* child, std::unique_ptr<BTree_node>& owner,
            const char* side) {
    if (slot != nullptr) {
      report_link(side, std::string("   ") + side + " soon already exist !");
      return false;
    }
    if (child == nullptr) return false;
    // A node with two parents, or a node below itself, would be destroyed
    // twice or never: such a link is refused.
    if (child->parent != nullptr) {
      report_link(side, std::string("   futur ") + side + " soon has already father !");
      return false;
    }
    if (is_self_or_ancestor(child)) {
      report_link(side, std::string("   futur ") + side + " soon is above this node !");
      return false;
    }
    // The root of a tree that another handle owns (a handle that walked up
    // out of the subtree it made): it has one owner already.
    if (owner.get() != child) {
      report_link(side, std::string("   futur ") + side + " soon belongs to another tree !");
      return false;
    }
    child->parent = this;
    slot = std::move(owner);
    return true;
  }
};

template <class T>
class BTree {
 public:
  // An empty tree.
  BTree() = default;
  // A tree of one node holding a copy of `value`, owned by this handle.
  explicit BTree(const T& value) : BTree(std::make_unique<BTree_node<T>>(value)) {}
  // The tree rooted at `root` (a node without parent), owned by this handle.
  explicit BTree(std::unique_ptr<BTree_node<T>> root) : current(root.get()), root_(std::move(root)) {}
  BTree(const BTree&) = delete;
  BTree& operator=(const BTree&) = delete;
  // Destroys the whole tree when this handle still owns it.
  ~BTree() = default;

  // Makes the current node of `t` the right child of this tree's current
  // node; this tree then owns it. Messages when this tree is empty or the
  // link is refused (see BTree_node::link_right); an empty `t` changes nothing.
  void link_right(BTree& t) {
    if (current == nullptr) {
      vorlisk::report_line("in BTree<T>::link_right(): empty tree !");
      return;
    }
    current->link(current->right, t.current, t.root_, "right");
  }
  // The same on the left side.
  void link_left(BTree& t) {
    if (current == nullptr) {
      vorlisk::report_line("in BTree<T>::link_left(): empty tree !");
      return;
    }
    current->link(current->left, t.current, t.root_, "left");
  }

  // Moves to the right child; without one, a message and no move.
  void right_soon() {
    if (current == nullptr || current->right == nullptr) {
      vorlisk::report_line("in BTree<T>::right_soon(): no right soon !");
      return;
    }
    current = current->right.get();
  }
  // Moves to the left child; without one, a message and no move.
  void left_soon() {
    if (current == nullptr || current->left == nullptr) {
      vorlisk::report_line("in BTree<T>::left_soon(): no left soon !");
      return;
    }
    current = current->left.get();
  }
  // Moves to the parent; without one, a message and no move.
  void father() {
    if (current == nullptr || current->parent == nullptr) {
      vorlisk::report_line("in BTree<T>::father(): no father !");
      return;
    }
    current = current->parent;
  }

  // True when the current node has no child.
  bool is_leaf() const { return current != nullptr && current->right == nullptr && current->left == nullptr; }

  // The item of the current node. An empty tree is fatal (status 1).
  T& item_value() { return current_node("item_value")->item; }
  const T& item_value() const { return current_node("item_value")->item; }

  BTree_node<T>* current = nullptr;  // the node the handle stands on, not owned; null for an empty tree

 private:
  BTree_node<T>* current_node(const char* operation) const {
    if (current == nullptr) {
      vorlisk::fatal({std::string("in BTree<T>::") + operation + "(): empty tree !"});
    }
    return current;
  }
  // The root this handle created, until it is linked below another node,
  // which takes it.
  std::unique_ptr<BTree_node<T>> root_;
};

#endif
