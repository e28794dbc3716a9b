// Operations on several functions at once, for reading a circuit state by
// state: the composition that replaces variables by functions, the
// restriction by a state whose variables lead the order, and the partition
// of the space by the values of a list of functions.
//
// Every result is a counted handle; the composer keeps the handles of its
// substitutes and of its remembered results.
#ifndef VORLISK_BDDPP_COMPOSE_H
#define VORLISK_BDDPP_COMPOSE_H

#include "bddpp.h"

#include <unordered_map>
#include <vector>

// Vector composition: each variable given a substitute is replaced by it,
// any other variable stays itself. Results are remembered by sub-diagram,
// so that functions sharing nodes are composed once.
class bdd_composer {
 public:
  explicit bdd_composer(bddpp_manager& manager);
  bdd_composer(const bdd_composer&) = delete;
  bdd_composer& operator=(const bdd_composer&) = delete;

  // From now on the variable at `index` is replaced by `g`. Results already
  // remembered are kept: a variable gets its substitute before any function
  // reading it is composed (substitutes follow the dependency order).
  void substitute(long index, const bdd& g);
  // f with every variable that has a substitute replaced by it, all at once
  // (a substitute is not composed again). A null handle comes back as is.
  bdd compose(const bdd& f);

  // From now on a composition that would make the store hold more than
  // `nodes` nodes stops there and gives a null handle; so does every later
  // one. What it made is left to the next collection.
  void stop_above(std::size_t nodes) { stop_above_ = nodes; }
  // Whether a composition stopped at that bound.
  bool stopped() const { return stopped_; }

 private:
  bdd compose_rec(const bdd& f);

  bddpp_manager& manager_;
  std::size_t stop_above_ = 0;  // 0: no bound
  bool stopped_ = false;
  std::vector<bdd> substitutes_;                     // by variable index; null: none
  std::unordered_map<bdd, bdd, bdd_hash> composed_;  // by positive sub-diagram: its composition
};

// While it lives, the operations on the diagrams of `manager` stop once the
// run's stop request is raised (stop_request.h): the one asking for a node
// then throws bdd_store_full, which the owner of the scope catches before
// calling bdd_drop_stopped_work. Made with `stop` false, it lifts that for
// the work inside it (a sink handed a reaction, which is not written to be
// stopped in the middle). Checking costs one test per node asked for.
class bdd_stop_on_request {
 public:
  bdd_stop_on_request(bddpp_manager& manager, bool stop) : manager_(manager), before_(manager.stop_on_request) {
    manager.stop_on_request = stop;
  }
  bdd_stop_on_request(const bdd_stop_on_request&) = delete;
  bdd_stop_on_request& operator=(const bdd_stop_on_request&) = delete;
  ~bdd_stop_on_request() { manager_.stop_on_request = before_; }

 private:
  bddpp_manager& manager_;
  bool before_;
};

// Drops what an operation stopped by bdd_store_full left pending, so that
// the manager takes new operations. The nodes it made stay collectable.
void bdd_drop_stopped_work(bddpp_manager& manager);

// f restricted to the literal vector `values` (by variable index: 1, 0, or
// 2 for a free variable), when every variable it fixes is among the first
// `leading` of the order: the variables of f down to them are followed by
// their values, and only a free one among them makes the full restriction.
bdd bdd_restrict_leading(bddpp_manager& manager, const bdd& f, const int* values, long leading);

// One block of a partition: the points where each function has the value
// given for it.
struct bdd_block {
  bdd inside;                // the points of the block, not FALSE
  std::vector<char> values;  // by function: 1 or 0 over the whole block
};

// The partition of the whole space by the values of `functions`: every
// non-empty block. Starting from TRUE, each block is cut by each function
// in turn (the part inside it first); a block inside or outside a function
// stays whole. Makes a safe point of the manager after each function: the
// caller holds every node it needs through handles.
std::vector<bdd_block> bdd_partition(bddpp_manager& manager, const std::vector<bdd>& functions);

// The ids of the variables f reads, ascending; none for a constant or a
// null handle.
const bdd_support& bdd_support_ids(const bdd& f);

// f or its complement, whichever is the handle of positive sign (f and !f
// split a space alike).
bdd bdd_positive(bddpp_manager& manager, const bdd& f);

#endif
