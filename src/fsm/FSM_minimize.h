// The minimal machine of a compact machine: the fewest states that emit the
// same outputs as the compact machine for every input sequence.
//
// Two states are equivalent when, for every input, they emit the same
// outputs and go to equivalent states. A compact machine is completely
// specified (the conditions of a state's transitions partition the input
// space), so its minimal machine is unique up to the naming of its states.
//
// It is found by partition refinement on the transitions, their conditions
// kept as diagrams: no input vector and no KISS2 row is listed. The states
// are first split by output behaviour (for each outputs value, the condition
// under which a state emits it); then a block is split by the conditions
// under which its states reach a splitter block, for each outputs value, until
// no block splits. Equal functions are equal handles, so these conditions are
// compared by node. The splitters wait in a worklist: when a block splits,
// all its parts wait if it was waiting, else all but the largest, since the
// conditions towards that part are those towards the whole block without
// those towards the others. A transition is thus looked at about log2 of the
// states times, through the transitions that enter each splitter.
//
// A minimal state stands for a block of states. It is named after the first
// of them in the compact machine's order (breadth first), and has that
// state's transitions, each successor replaced by its block; transitions to
// one block with the same outputs are merged, their conditions joined. The
// minimal states are numbered breadth first from the block of the start
// state, the successors of a state taken in ascending name order, then by
// outputs, as the compact machine itself is numbered. A machine that is
// already minimal thus comes out unchanged.
//
// The minimiser keeps, per transition, three numbers both ways (successor or
// source, outputs value, condition), and each distinct condition once, as a
// handle counted by the manager. The transitions by source are kept as they
// come, in chunks that never move; those by successor are made once the
// split by output behaviour, which reads only the others, is done.
//
// The minimiser is a sink of the machine stream: `minimizing_sink` takes the
// compact machine as the exploration or the merger hands it down and hands
// the minimal machine on.
#ifndef VORLISK_FSM_MINIMIZE_H
#define VORLISK_FSM_MINIMIZE_H

#include "bddpp.h"
#include "machine_stream.h"
#include "reaction.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The minimiser on the machine stream: it takes the compact machine as the
// exploration (or the merger) hands it down, each transition with its
// emitted columns, minimises it once the exploration ends, and hands the
// minimal machine to `out` in the compact machine's order, followed by the
// end of the exploration. Each minimal state carries the latch values of
// the state it is named after, each transition its condition built (no
// factors), its successor's value, its actions and columns.
class minimizing_sink : public machine_sink {
 public:
  // `manager` and `out` are borrowed.
  minimizing_sink(bddpp_manager& manager, machine_sink& out);
  minimizing_sink(const minimizing_sink&) = delete;
  minimizing_sink& operator=(const minimizing_sink&) = delete;

  // States come numbered 1, 2, ... in order, the start state first; a
  // condition given as factors or literals is built from them; a transition
  // whose condition is FALSE is left out.
  void state_begins(int number, const state_value& value) override;
  void transition(int target, const reaction& r) override;
  void state_ends() override;
  // Minimises the machine taken (once), hands it to `out` and ends `out`'s
  // exploration. States the start state does not reach are left out (an
  // explored machine has none). A transition to a state never taken is a
  // fault of the caller and ends the run (vorlisk::fatal).
  void exploration_ends() override;

  // The states of the machine taken, and of its minimal machine (0 until
  // the exploration ends).
  std::size_t states_before() const { return values_.size(); }
  std::size_t states_after() const { return after_; }

 private:
  // One transition seen from one end: `state` is the successor in the
  // forward table, the source in the reverse one (numbers from 0).
  struct edge_record {
    std::uint32_t state;
    std::uint32_t letter;     // outputs value, by its number in letter_outputs_
    std::uint32_t condition;  // by its number in conditions_
  };
  // One item of a state's signature towards a splitter: an outputs value and
  // the condition under which the state reaches the splitter emitting it.
  struct signature_item {
    std::uint32_t letter;
    int sign;
    const bdd_node* node;
  };
  struct block_range {
    std::uint32_t begin;  // in elements_
    std::uint32_t end;
  };

  // Interning (FSM_minimize_intern.cpp): each outputs value, condition and
  // disjunction of conditions once.
  std::uint32_t letter_of(const std::string& columns, const bdd& actions);
  std::uint32_t condition_of(const bdd& condition);
  std::uint32_t condition_of(const std::vector<bdd>& factors);
  bdd join(std::vector<bdd>& functions);
  const bdd& joined(const std::vector<std::uint32_t>& numbers);
  void forget_joins();
  // Refinement (FSM_minimize_refine.cpp): the blocks of equivalent states.
  using letter_condition = std::pair<std::uint32_t, std::uint32_t>;  // (outputs value, condition)
  void refine();
  void add_signature(std::uint32_t s, letter_condition* first, letter_condition* last);
  void split_by(std::uint32_t splitter);
  void gather_entering(block_range range, std::uint32_t mark);
  void split_block(std::uint32_t block, std::size_t first, std::size_t last);
  bool signature_less(std::uint32_t a, std::uint32_t b) const;
  bool signature_equal(std::uint32_t a, std::uint32_t b) const;
  // The minimal machine down the stream (FSM_minimize.cpp); returns its
  // number of states.
  std::size_t hand_over();

  bddpp_manager* m_;
  machine_sink& out_;
  std::vector<state_value> values_;  // by state number - 1
  std::vector<std::string> names_;   // their names
  std::size_t after_ = 0;
  std::vector<std::size_t> first_edge_{0};  // by state number - 1: its first transition in edges_, then the end
  // Records in chunks of a fixed size: growing never moves them, so that
  // the transitions are held once, never twice while their table grows.
  template <typename T>
  class chunked_records {
   public:
    void push_back(const T& record) {
      if ((size_ & chunk_mask) == 0) chunks_.emplace_back(new T[chunk_mask + 1]);
      chunks_.back()[size_ & chunk_mask] = record;
      ++size_;
    }
    const T& operator[](std::size_t k) const { return chunks_[k >> chunk_bits][k & chunk_mask]; }
    std::size_t size() const { return size_; }

   private:
    static constexpr unsigned chunk_bits = 16;
    static constexpr std::size_t chunk_mask = (std::size_t{1} << chunk_bits) - 1;
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
  };
  chunked_records<edge_record> edges_;       // transitions by source, in the given order
  std::vector<std::string> letter_outputs_;  // by outputs value: the '0'/'1' text
  std::vector<bdd> letter_actions_;          // by outputs value: the product of the emitted outputs
  // Numbers by diagram (node and sign), in open addressing: a transition
  // is looked up in one probe or two.
  class handle_table {
   public:
    // The number of `f`; `fresh` when it has none, which is then its number.
    std::uint32_t find_or_add(const bdd& f, std::uint32_t fresh);

   private:
    static constexpr std::uintptr_t empty_key = UINTPTR_MAX;
    void place(std::uintptr_t key, std::uint32_t number);
    std::vector<std::pair<std::uintptr_t, std::uint32_t>> slots_;  // (node | sign bit, number)
    std::size_t count_ = 0;
  };
  handle_table letters_by_actions_;               // the first outputs value with those actions
  std::vector<std::uint32_t> next_same_actions_;  // by outputs value: the next one with its actions
  std::vector<bdd> conditions_;                   // by number: each distinct condition once
  handle_table condition_numbers_;
  struct factors_hash {
    std::size_t operator()(const std::vector<bdd>& factors) const;
  };
  // Condition number of a product of factors; no number for FALSE.
  std::unordered_map<std::vector<bdd>, std::uint32_t, factors_hash> products_;

  // The refinement.
  std::vector<std::size_t> first_in_;    // by state: its first entering transition in in_edges_, then the end
  std::vector<edge_record> in_edges_;    // transitions by successor, `state` the source
  std::vector<std::uint32_t> elements_;  // the states, each block a range
  std::vector<std::uint32_t> position_;  // by state: its place in elements_
  std::vector<std::uint32_t> block_of_;  // by state
  std::vector<block_range> blocks_;
  std::vector<std::uint32_t> worklist_;  // blocks waiting to split others
  std::vector<char> waiting_;            // by block: 1 when in the worklist
  // Work areas of one splitter, kept from one to the next.
  std::vector<std::uint32_t> touched_;      // sources of transitions entering the splitter
  std::vector<std::uint32_t> stamp_;        // by state: the last splitter (counted from 1) that touched it
  std::vector<std::uint32_t> slot_;         // by state: start of its entering transitions in entering_
  std::vector<std::uint32_t> count_;        // by state: their number
  std::vector<letter_condition> entering_;  // (outputs value, condition) by source
  std::vector<letter_condition> own_;       // of one state, when the splitter is the whole machine
  std::vector<signature_item> items_;
  std::vector<std::uint32_t> first_item_;  // by state: its signature in items_, then its end in item_end_
  std::vector<std::uint32_t> item_end_;
  std::vector<bdd> to_join_;
  std::vector<std::uint32_t> join_key_;
  struct numbers_hash {
    std::size_t operator()(const std::vector<std::uint32_t>& numbers) const;
  };
  // Disjunctions of sets of conditions, by their ascending numbers; the
  // signatures point to their nodes.
  std::unordered_map<std::vector<std::uint32_t>, bdd, numbers_hash> joins_;
  std::size_t joined_numbers_ = 0;  // numbers in the keys of joins_
  std::uint32_t splitters_ = 0;     // splitters taken from the worklist so far
};

#endif
