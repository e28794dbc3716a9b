// What the exploration of an automaton passes down to the writers: the
// value of an explicit state, the record of one reaction, and the two ends
// of the flow (a producer of the reactions of a state, a sink that takes
// them one by one).
//
// A producer hands every finished reaction of a state to the sink it is
// given and keeps nothing that the sink would have to ask for later: the
// record is complete when `take` is called, and only valid during the call.
#ifndef VORLISK_REACTION_H
#define VORLISK_REACTION_H

#include "bddpp.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The latch values of an explicit state, one character per latch in latch
// order: '0', '1', or '2' for a latch the state leaves free. This is the
// only place where latch values are encoded and decoded. A state of a
// machine read as a table (KISS2) has no latches: it is known by its name
// alone (`named`).
class state_value {
 public:
  state_value() = default;
  // The state of a table named `name` (not empty): no latch values, and
  // name() gives `name`.
  static state_value named(std::string name) {
    state_value value;
    value.label_ = std::move(name);
    return value;
  }
  // The first `count` entries of a value vector (1 true, 0 false, any other
  // value: free); entries from `known` on are taken as free.
  state_value(const int* values, int count, int known) { assign(values, count, known); }
  // The same, written over this value (its room is kept).
  void assign(const int* values, int count, int known);
  // Writes the latch values into entries 0 to size() - 1 of a value vector:
  // 1, 0, or 2 for a free latch.
  void put(int* values) const;
  // The name of the state in the compact machine's files: its values with
  // '-' for a free latch; "s" for a circuit without latches; the name of a
  // named state.
  std::string name() const;
  std::size_t size() const { return text_.size(); }
  const std::string& text() const { return text_; }

  bool operator==(const state_value& other) const { return text_ == other.text_ && label_ == other.label_; }
  bool operator!=(const state_value& other) const { return !(*this == other); }
  struct hash {
    std::size_t operator()(const state_value& v) const {
      return std::hash<std::string>()(v.text_) ^ std::hash<std::string>()(v.label_);
    }
  };

 private:
  std::string text_;   // '0', '1', '2' by latch
  std::string label_;  // the name of a named state; empty for latch values
};

// One reaction of a state: where it goes, what it emits and under which
// input values.
struct reaction {
  state_value next;  // the successor state
  bdd actions;       // product of the emitted outputs, in variable-index order; FALSE when none is
  // The input values that lead there. An empty handle when `literals` or
  // `factors` stand for it (condition_of builds it then).
  bdd condition;
  const bdd_literal_list* literals = nullptr;  // when not null: the condition is the product of these
  std::vector<bdd> factors;                    // when not empty: the condition is the product of these functions
                                               // of pairwise disjoint inputs
  // The emitted outputs by column of the `.outputs` order, '1' or '0'
  // (emitted_columns of the actions), for the compact machine's sinks;
  // empty when the producer is not asked for them.
  std::string columns;
};

// The condition of `r` as a function: its handle, or the product of its
// literals or of its factors.
bdd condition_of(bddpp_manager& manager, const reaction& r);

// The emitted outputs of `actions` as one character per column, '1' or
// '0': column c is the variable of index `columns[c]` (-1: never emitted).
std::string emitted_columns(bddpp_manager& manager, const std::vector<long>& columns, const bdd& actions);

// The order of a state's transitions in the compact machine: by successor
// name (state_value::name), then by emitted outputs (their columns). The
// successors of a state are numbered in that order.
inline bool compact_precedes(const std::string& name_a, const std::string& columns_a, const std::string& name_b,
                             const std::string& columns_b) {
  const int by_name = name_a.compare(name_b);
  return by_name != 0 ? by_name < 0 : columns_a < columns_b;
}

// Takes the reactions a producer hands over.
class reaction_sink {
 public:
  virtual ~reaction_sink() = default;
  virtual void take(const reaction& r) = 0;
};

// Produces the reactions of one state at a time.
class reaction_producer {
 public:
  virtual ~reaction_producer() = default;
  // Hands every reaction of `state` to `sink`; their conditions partition
  // the input space. Returns false, once the evaluation has shown why, when
  // a reaction of the state cannot be evaluated.
  virtual bool reactions_of(const state_value& state, reaction_sink& sink) = 0;
  // Drops what is kept from state to state to go faster, so that its
  // diagrams can be collected.
  virtual void forget_kept() {}
};

#endif
