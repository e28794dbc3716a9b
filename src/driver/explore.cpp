// Breadth-first exploration: the states are numbered in the order they are
// found, each known by its value, and queued; the producer's reactions of
// each state go down to the sink with the number of their successor.
#include "explore.h"

#include "FSM.h"
#include "b_automaton.h"
#include "diagnostics.h"
#include "machine_stream.h"
#include "reaction.h"
#include "stop_request.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vorlisk {

namespace {

// The states found so far, numbered from 1 in the order they are found and
// found again by their values without a scan. A value is kept packed, two
// bits a latch, and the table of numbers is open: a state costs a few dozen
// bytes, so that the ten million successors a state may have fit. States
// are taken in number order, so those still to take are the numbers after
// the last one taken.
class state_numbering {
 public:
  // Number of the state `value`; a new state is numbered and queued.
  int number_of(const state_value& value) {
    if (slots_.empty()) {
      latches_ = value.size();
      stride_ = (latches_ + 3) / 4;
    }
    if (4 * (count_ + 1) > 3 * slots_.size()) grow();
    pack(value);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash_of(key_.data()) & mask;; at = (at + 1) & mask) {
      const std::uint32_t number = slots_[at];
      if (number == 0) {
        const int fresh = static_cast<int>(++count_);
        slots_[at] = static_cast<std::uint32_t>(fresh);
        store(key_.data());
        return fresh;
      }
      if (std::memcmp(packed(static_cast<int>(number)), key_.data(), stride_) == 0) return static_cast<int>(number);
    }
  }
  std::size_t size() const { return count_; }
  std::size_t remaining() const { return count_ - taken_; }
  bool done() const { return taken_ == count_; }
  // Takes the next queued state.
  int take() { return static_cast<int>(++taken_); }
  // The value of state `number`, valid until the next call.
  const state_value& value(int number) {
    const unsigned char* bytes = packed(number);
    values_.resize(latches_);
    for (std::size_t k = 0; k < latches_; ++k) values_[k] = (bytes[k / 4] >> (2 * (k % 4))) & 3;
    value_.assign(values_.data(), static_cast<int>(latches_), static_cast<int>(latches_));
    return value_;
  }

 private:
  static constexpr std::size_t chunk_states = std::size_t{1} << 16;

  // The value into key_: two bits a latch, four latches a byte, 0, 1, or 2
  // for a free latch.
  void pack(const state_value& value) {
    const std::string& text = value.text();
    // One byte at least, so that a machine without latches copies and
    // compares its empty values through real pointers.
    key_.assign(std::max<std::size_t>(stride_, 1), 0);
    for (std::size_t k = 0; k < text.size() && k < latches_; ++k) {
      const unsigned bits = text[k] == '0' ? 0 : text[k] == '1' ? 1 : 2;
      key_[k / 4] = static_cast<unsigned char>(key_[k / 4] | bits << (2 * (k % 4)));
    }
  }
  std::size_t hash_of(const unsigned char* key) const {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < stride_; ++i) h = (h ^ key[i]) * 0x100000001b3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
  const unsigned char* packed(int number) const {
    const std::size_t i = static_cast<std::size_t>(number - 1);
    return chunks_[i / chunk_states].get() + (i % chunk_states) * stride_;
  }
  // Keeps the key of the state just numbered (count_).
  void store(const unsigned char* key) {
    const std::size_t i = count_ - 1;
    if (i % chunk_states == 0)
      chunks_.emplace_back(new unsigned char[chunk_states * std::max<std::size_t>(stride_, 1)]);
    std::memcpy(chunks_.back().get() + (i % chunk_states) * stride_, key, stride_);
  }
  void grow() {
    std::vector<std::uint32_t> slots(std::max<std::size_t>(1024, 2 * slots_.size()), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t number = 1; number <= count_; ++number) {
      std::size_t at = hash_of(packed(static_cast<int>(number))) & mask;
      while (slots[at] != 0) at = (at + 1) & mask;
      slots[at] = static_cast<std::uint32_t>(number);
    }
    slots_.swap(slots);
  }

  std::size_t latches_ = 0;                               // latches of a value
  std::size_t stride_ = 0;                                // bytes of a packed value
  std::size_t count_ = 0;                                 // states numbered
  std::size_t taken_ = 0;                                 // states taken
  std::vector<std::unique_ptr<unsigned char[]>> chunks_;  // the packed values by number - 1, chunk_states a chunk
  std::vector<std::uint32_t> slots_;                      // numbers by hash of their value, 0 for none
  std::vector<unsigned char> key_;                        // the value being looked up, packed
  std::vector<int> values_;                               // the value being read back, by latch
  state_value value_;                                     // and as a state value
};

// Numbers the successor of each reaction and hands the transition on.
// Once the stop is requested, a reaction handed over anyway is left out
// and the state is explored in part; the reaction that numbers one state
// more than the budget requests it.
class numbering_sink : public reaction_sink {
 public:
  numbering_sink(state_numbering& numbering, machine_sink& out, std::size_t max_states, exploration_watch& watch)
      : numbering_(numbering), out_(out), max_states_(max_states), watch_(watch.active() ? &watch : nullptr) {}
  void take(const reaction& r) override {
    if (stop_requested()) {
      note_stopped_short();
      return;
    }
    ++transitions;
    out_.transition(numbering_.number_of(r.next), r);
    if (watch_ != nullptr) watch_->transition(numbering_.size());
    if (max_states_ > 0 && numbering_.size() > max_states_) request_stop();
  }
  std::size_t transitions = 0;

 private:
  state_numbering& numbering_;
  machine_sink& out_;
  std::size_t max_states_;
  exploration_watch* watch_;
};

// The stop request of an exploration lives as long as it: withdrawn when it
// begins and when it ends, however it ends.
struct stop_request_scope {
  stop_request_scope() { withdraw_stop(); }
  stop_request_scope(const stop_request_scope&) = delete;
  stop_request_scope& operator=(const stop_request_scope&) = delete;
  ~stop_request_scope() { withdraw_stop(); }
};

}  // namespace

bool explore(b_automaton& automaton, reaction_producer& producer, machine_sink& sink,
             const exploration_options& options, exploration_cut* cut) {
  const std::size_t max_states = options.max_states;
  bddpp_manager* manager = automaton.manager_associe();
  const stop_request_scope stop_scope;
  std::optional<exploration_watch> watch;
  watch.emplace(options.deadline, options.live);
  state_numbering numbering;
  numbering.number_of(automaton.initial_state());
  numbering_sink successors(numbering, sink, max_states, *watch);
  bool in_part = false;
  while (!numbering.done()) {
    if ((max_states > 0 && numbering.size() > max_states) || stop_requested()) break;
    if (options.max_transitions > 0 && successors.transitions > options.max_transitions) break;
    // What is kept for later states holds diagrams: past a few million
    // nodes it goes, so that memory follows the state at hand.
    if (manager->unique_table.size() > options.bounds.kept_nodes) {
      producer.forget_kept();
      sink.forget_kept();
    }
    manager->Bdd_safe_point();
    if (options.progress) write_progress(numbering.size(), numbering.remaining());
    const int source = numbering.take();
    const state_value& value = numbering.value(source);
    sink.state_begins(source, value);
    watch->state_begins(static_cast<std::size_t>(source), numbering.size());
    reset_analysis_steps();
    if (!producer.reactions_of(value, successors)) return false;
    watch->state_ends();
    flush_if_due();
    in_part = stopped_short();
    if (in_part) sink.state_explored_in_part();
    sink.state_ends();
    if (in_part) break;
  }
  watch.reset();
  if (!numbering.done() || in_part) {
    // Cut at the budget: the states queued stay without transitions.
    const std::size_t found = numbering.size();
    const std::size_t left = numbering.remaining();
    while (!numbering.done()) {
      const int source = numbering.take();
      sink.state_begins(source, numbering.value(source));
      sink.state_ends();
    }
    sink.machine_cut(found, left, in_part ? 1 : 0);
    if (cut != nullptr) *cut = {true, found, left, in_part ? std::size_t{1} : 0};
  }
  if (options.progress) write_exploration_end();
  sink.exploration_ends();
  return true;
}

void write_progress(std::size_t found, std::size_t remaining) {
  output_text("FINDING STATES: " + std::to_string(found) + "  REMAIN STATES: " + std::to_string(remaining) + "   \r");
  flush_if_due();
}

void write_exploration_end() { output_text("EXPLORATION TERMINATED ...                 \n"); }

std::list<FSM_input> machine_inputs(const b_automaton& automaton) {
  std::list<FSM_input> inputs;
  for (int j = 0; j < automaton.nb_inputs(); ++j) {
    inputs.emplace_back(pure_input, automaton.nom_input(j));
  }
  for (const std::string& name : free_signal_names(automaton)) inputs.emplace_back(pure_input, name);
  return inputs;
}

std::vector<std::string> free_signal_names(const b_automaton& automaton) {
  bddpp_manager* manager = automaton.manager_associe();
  std::vector<std::string> names;
  for (const long index : automaton.free_variables()) names.push_back(manager->Name_var_by_index(index));
  return names;
}

std::list<std::string> machine_outputs(const b_automaton& automaton) {
  std::list<std::string> outputs;
  for (int i = 0; i < automaton.nb_outputs(); ++i) outputs.push_back(automaton.nom_output(i));
  return outputs;
}

}  // namespace vorlisk
