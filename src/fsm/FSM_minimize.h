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
// On the machine stream, `minimizing_sink` takes the compact machine as the
// exploration or the merger hands it down and hands the minimal machine on.
#ifndef VORLISK_FSM_MINIMIZE_H
#define VORLISK_FSM_MINIMIZE_H

#include "FSM_compact.h"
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

// Takes the states of a compact machine one at a time, in their final order:
// the minimiser, or whatever takes the minimal machine from it.
class compact_state_sink {
 public:
  virtual ~compact_state_sink() = default;
  // The next state, numbered 1, 2, ... in the order of the calls (the first
  // one is the start state), with its transitions ordered by successor name,
  // then outputs. A successor may be a state not handed over yet.
  virtual void add_state(int number, const std::string& name, const std::vector<compact_edge>& edges) = 0;
};

class compact_minimizer : public compact_state_sink {
 public:
  explicit compact_minimizer(bddpp_manager* manager);
  compact_minimizer(const compact_minimizer&) = delete;
  compact_minimizer& operator=(const compact_minimizer&) = delete;

  // Keeps the next state of the compact machine. States come numbered 1, 2,
  // ... in the order of the calls, the start state first; a condition given
  // as factors is built from them; a transition whose condition is FALSE is
  // left out.
  void add_state(int number, const std::string& name, const std::vector<compact_edge>& edges) override;

  // Number of states kept so far.
  std::size_t states() const { return names_.size(); }

  // Computes, once, the minimal machine of the states kept and hands its
  // states to `sink` in their order, numbered 1, 2, ...; each transition
  // has its condition built (no factors), its successor's number and name,
  // its outputs and actions. States the start state does not reach are left
  // out (an explored machine has none). Returns the number of states handed
  // over (0 when no state was kept). A transition to a state never kept is
  // a fault of the caller and ends the run (vorlisk::fatal).
  std::size_t minimize(compact_state_sink& sink);

  // While `minimize` hands its states over: the state kept (numbered from
  // 0 in the order kept) that names the minimal state `number`, for every
  // number handed over so far, as a state or as a successor.
  std::size_t member_of(int number) const {
    return first_member_[order_[static_cast<std::size_t>(number - 1)]];
  }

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

  std::uint32_t letter_of(const compact_edge& edge);
  std::uint32_t condition_of(const bdd& condition);
  std::uint32_t condition_of(const std::vector<bdd>& factors);
  bdd join(std::vector<bdd>& functions);
  const bdd& joined(const std::vector<std::uint32_t>& numbers);
  void forget_joins();
  using letter_condition = std::pair<std::uint32_t, std::uint32_t>;  // (outputs value, condition)
  void add_signature(std::uint32_t s, letter_condition* first, letter_condition* last);
  void split_by(std::uint32_t splitter);
  void gather_entering(block_range range, std::uint32_t mark);
  void split_block(std::uint32_t block, std::size_t first, std::size_t last);
  bool signature_less(std::uint32_t a, std::uint32_t b) const;
  bool signature_equal(std::uint32_t a, std::uint32_t b) const;
  std::size_t hand_over(compact_state_sink& sink);

  bddpp_manager* m_;
  std::vector<std::string> names_;           // by state number - 1
  std::vector<std::size_t> first_edge_{0};   // by state number - 1: its first transition in edges_, then the end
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
  handle_table letters_by_actions_;          // the first outputs value with those actions
  std::vector<std::uint32_t> next_same_actions_;  // by outputs value: the next one with its actions
  std::vector<bdd> conditions_;              // by number: each distinct condition once
  handle_table condition_numbers_;
  struct factors_hash {
    std::size_t operator()(const std::vector<bdd>& factors) const;
  };
  // Condition number of a product of factors; no number for FALSE.
  std::unordered_map<std::vector<bdd>, std::uint32_t, factors_hash> products_;

  // The refinement.
  std::vector<std::size_t> first_in_;        // by state: its first entering transition in in_edges_, then the end
  std::vector<edge_record> in_edges_;        // transitions by successor, `state` the source
  std::vector<std::uint32_t> elements_;      // the states, each block a range
  std::vector<std::uint32_t> position_;      // by state: its place in elements_
  std::vector<std::uint32_t> block_of_;      // by state
  std::vector<block_range> blocks_;
  std::vector<std::uint32_t> worklist_;      // blocks waiting to split others
  std::vector<char> waiting_;                // by block: 1 when in the worklist
  // Work areas of one splitter, kept from one to the next.
  std::vector<std::uint32_t> touched_;       // sources of transitions entering the splitter
  std::vector<std::uint32_t> stamp_;         // by state: the last splitter (counted from 1) that touched it
  std::vector<std::uint32_t> slot_;          // by state: start of its entering transitions in entering_
  std::vector<std::uint32_t> count_;         // by state: their number
  std::vector<letter_condition> entering_;   // (outputs value, condition) by source
  std::vector<letter_condition> own_;        // of one state, when the splitter is the whole machine
  std::vector<signature_item> items_;
  std::vector<std::uint32_t> first_item_;    // by state: its signature in items_, then its end in item_end_
  std::vector<std::uint32_t> item_end_;
  std::vector<bdd> to_join_;
  std::vector<std::uint32_t> join_key_;
  struct numbers_hash {
    std::size_t operator()(const std::vector<std::uint32_t>& numbers) const;
  };
  // Disjunctions of sets of conditions, by their ascending numbers; the
  // signatures point to their nodes.
  std::unordered_map<std::vector<std::uint32_t>, bdd, numbers_hash> joins_;
  std::size_t joined_numbers_ = 0;           // numbers in the keys of joins_
  std::uint32_t splitters_ = 0;              // splitters taken from the worklist so far

  // The hand-over.
  std::vector<std::uint32_t> first_member_;  // by block: its first state
  std::vector<std::uint32_t> order_;         // by minimal state number - 1: its block
};

// The minimiser on the machine stream: it takes the compact machine as the
// exploration (or the merger) hands it down, minimises it once the
// exploration ends, and hands the minimal machine to `out` in the compact
// machine's order, followed by the end of the exploration. Each minimal
// state carries the latch values of the state it is named after.
class minimizing_sink : public machine_sink {
 public:
  // `columns` are the variables of the outputs by column, as
  // emitted_columns reads them. `manager` and `out` are borrowed.
  minimizing_sink(bddpp_manager& manager, std::vector<long> columns, machine_sink& out);

  void state_begins(int number, const state_value& value) override;
  void transition(int target, const reaction& r) override;
  void state_ends() override;
  void exploration_ends() override;

  // The states of the machine taken, and of its minimal machine (0 until
  // the exploration ends).
  std::size_t states_before() const { return values_.size(); }
  std::size_t states_after() const { return after_; }

 private:
  class replay;

  bddpp_manager& manager_;
  std::vector<long> columns_;
  machine_sink& out_;
  compact_minimizer minimizer_;
  std::vector<state_value> values_;                            // by state number - 1
  std::unordered_map<bdd, std::string, bdd_hash> columns_of_;  // of each actions met: emitted_columns
  std::vector<compact_edge> edges_;                            // of the state being taken
  std::size_t after_ = 0;
};

#endif
