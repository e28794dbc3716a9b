// What the two sources of the minimiser of incompletely specified machines
// share: sets of states as bits, the parts of the input space under which a
// set of states goes to one implied set, and the compatibles. Nothing
// outside src/kiss includes this header.
#ifndef VORLISK_MACHINE_MINIMIZE_INTERNAL_H
#define VORLISK_MACHINE_MINIMIZE_INTERNAL_H

#include "machine_minimize.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cover_internal {

// A set of states, one bit per state (state s: bit s % 64 of word s / 64).
using state_set = std::vector<std::uint64_t>;

inline state_set empty_set(std::size_t states) { return state_set((states + 63) / 64, 0); }
inline bool has(const state_set& set, std::size_t s) { return (set[s / 64] >> (s % 64) & 1) != 0; }
inline void add(state_set& set, std::size_t s) { set[s / 64] |= std::uint64_t{1} << (s % 64); }
inline bool inside(const state_set& a, const state_set& b) {
  for (std::size_t w = 0; w < a.size(); ++w) {
    if ((a[w] & ~b[w]) != 0) return false;
  }
  return true;
}
std::size_t size_of(const state_set& set);
// The states of a set, ascending.
std::vector<std::size_t> members(const state_set& set);

struct state_set_hash {
  std::size_t operator()(const state_set& set) const;
};

// Under `condition`, the members of a set emit `outputs` (each output that
// one of them specifies) and go to `implied` (the successors specified).
struct implied_part {
  bdd condition;
  state_set implied;
  std::string outputs;
  bool specified;  // some member has a transition there
};

// The parts of the input space under which the members of `set` react
// alike, covering the space.
std::vector<implied_part> implied_parts(const machine_table& table, const state_set& set);

// A compatible and its class set: its implied sets of two states or more
// that do not lie inside it, none inside another.
struct compatible {
  state_set members;
  std::vector<state_set> implied;
};

// The class set of `members`.
std::vector<state_set> class_set(const machine_table& table, const state_set& members);

// The maximal compatibles of a compatibility (by state, its compatible
// states, itself included), at most `bound` of them; false past it.
bool maximal_compatibles(const std::vector<state_set>& compatible_with, std::size_t bound, std::vector<state_set>& out);

// States pairwise incompatible, as many as a bounded search finds: a lower
// bound of the states of any machine that agrees with the table.
std::size_t incompatible_clique(const std::vector<state_set>& compatible_with);

// The prime compatibles among the subsets of the maximal ones, largest
// first; false, with `out` emptied, when more than `bound` compatibles
// would have to be listed.
bool prime_compatibles(const machine_table& table, const std::vector<state_set>& maximal, std::size_t bound,
                       std::vector<compatible>& out);

}  // namespace cover_internal

#endif
