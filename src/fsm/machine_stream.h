// The machine as an exploration hands it down, state by state.
//
// The exploration numbers the states as it finds them (1 is the initial
// state) and takes them in number order: each state begins, hands over its
// transitions in order, and ends; after the last state the exploration
// ends. An exploration cut at a budget of states hands its states not
// explored without transitions, after the others, then says so
// (`machine_cut`) before it ends. A `machine_sink` takes that flow. The writers of the class-by-class
// machine (`FSM_stream`), the writer of the compact machine
// (`compact_machine_writer`) and the merger that turns the one machine into
// the other (`compact_merger`) are sinks; `machine_stream` hands one flow to
// several sinks. A sink keeps what it needs of a transition: the reaction
// it gets is valid only during the call.
#ifndef VORLISK_MACHINE_STREAM_H
#define VORLISK_MACHINE_STREAM_H

#include "bddpp.h"
#include "reaction.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

class machine_sink {
 public:
  virtual ~machine_sink() = default;
  // State `number`, the one after the state begun before (1 first), whose
  // latch values are `value`.
  virtual void state_begins(int number, const state_value& value) = 0;
  // A transition of the state begun last, to state `target`, by reaction `r`
  // (whose `next` is the value of `target`).
  virtual void transition(int target, const reaction& r) = 0;
  // The state begun last has no more transitions.
  virtual void state_ends() = 0;
  // The state begun last is explored in part: the exploration stopped in
  // the middle of it, and its transitions are those found before. Comes
  // before its state_ends; at most one state of a machine is so.
  virtual void state_explored_in_part() {}
  // The exploration stopped at its budget: `found` states are numbered and
  // handed over, the last `left` of them without transitions (not
  // explored), and `in_part` of them (0 or 1) explored in part. Comes after
  // the last state, before exploration_ends.
  virtual void machine_cut(std::size_t found, std::size_t left, std::size_t in_part) {
    static_cast<void>(found);
    static_cast<void>(left);
    static_cast<void>(in_part);
  }
  // After the last state.
  virtual void exploration_ends() = 0;
  // Drops what is kept from state to state to go faster, so that its
  // diagrams can be collected.
  virtual void forget_kept() {}
};

// Hands the flow to each of its sinks in the order they were added.
class machine_stream : public machine_sink {
 public:
  // `sink` is borrowed: it must outlive the stream's use.
  void add(machine_sink& sink) { sinks_.push_back(&sink); }
  bool empty() const { return sinks_.empty(); }

  void state_begins(int number, const state_value& value) override;
  void transition(int target, const reaction& r) override;
  void state_ends() override;
  void state_explored_in_part() override;
  void machine_cut(std::size_t found, std::size_t left, std::size_t in_part) override;
  void exploration_ends() override;
  void forget_kept() override;

 private:
  std::vector<machine_sink*> sinks_;
};

// The numbers of the states of a machine handed down again, breadth first
// from its start state: a state is numbered 1, 2, ... when it is first met
// as a successor (the start state first), and taken in number order; the
// successors of each state are met in the order its transitions are handed
// down. States are those of the machine read, counted from 0.
class breadth_first_order {
 public:
  // `start` is numbered 1.
  breadth_first_order(std::size_t states, std::size_t start);
  // The number of `state`, given at its first call.
  int number_of(std::size_t state);
  // The next state numbered and not taken yet; false once every one is taken.
  bool next(std::size_t& state);
  std::size_t numbered() const { return order_.size(); }

 private:
  std::vector<int> number_;         // by state: 0 until numbered
  std::vector<std::size_t> order_;  // by number - 1: the state
  std::size_t taken_ = 0;
};

// Merges the transitions of each state with the same successor and the
// same emitted outputs into one, whose condition is the disjunction of
// theirs, and hands the merged machine to `out` once the exploration ends,
// numbered breadth first from state 1 with the successors of a state in
// ascending order of their names, each state's transitions in the order of
// the compact machine (compact_precedes). What it keeps is one merged
// transition per (state, successor, outputs), never a transition of the
// machine it reads.
class compact_merger : public machine_sink {
 public:
  // `manager` and `out` are borrowed; each transition comes with its
  // emitted columns.
  compact_merger(bddpp_manager& manager, machine_sink& out);

  void state_begins(int number, const state_value& value) override;
  void transition(int target, const reaction& r) override;
  void state_ends() override;
  // Handed on to `out` with the state, once merged.
  void state_explored_in_part() override;
  // Handed on to `out` before it ends.
  void machine_cut(std::size_t found, std::size_t left, std::size_t in_part) override;
  void exploration_ends() override;

 private:
  struct merged {
    int target;  // number in the machine read
    bdd actions;
    bdd condition;        // the disjunction of the merged conditions
    std::string columns;  // the emitted outputs by column
  };
  struct key_hash {
    std::size_t operator()(const std::pair<int, bdd_node*>& key) const {
      return std::hash<const void*>()(key.second) * 31 + static_cast<std::size_t>(key.first);
    }
  };

  bddpp_manager& manager_;
  machine_sink& out_;
  std::vector<state_value> values_;          // by state number - 1
  std::vector<std::string> names_;           // their names, by state number - 1
  std::vector<std::vector<merged>> merged_;  // by state number - 1
  bool cut_ = false;                         // machine_cut was called, with:
  std::size_t cut_found_ = 0;
  std::size_t cut_left_ = 0;
  std::size_t cut_in_part_ = 0;
  std::size_t in_part_ = 0;  // the number of the state explored in part; 0 for none
  // Of the state being read: position of each (successor, actions) in its merged transitions.
  std::unordered_map<std::pair<int, bdd_node*>, std::size_t, key_hash> position_;
};

#endif
