// The minimal machine of an incompletely specified machine: a smallest
// deterministic machine that agrees with it, from its start state, on every
// output it specifies, for every input sequence.
//
// Two states are compatible when no input sequence leads both to specified
// outputs that differ: the incompatible pairs are those with a conflicting
// output under some input, then, until nothing changes, those that some
// input takes (both successors specified) to an incompatible pair. A set of
// pairwise compatible states is a compatible; under an input its members
// go to a set of successors, its implied set, itself a compatible. A
// closed cover is a set of compatibles where one holds the start state and
// every implied set of each one, of two states or more and not inside it,
// lies inside one of them: each compatible is then a state of a machine
// that agrees with the given one. The minimal machine is a closed cover of
// the fewest compatibles.
//
// The search (machine_cover.cpp) takes the maximal compatibles (the
// cliques of the compatibility graph), then the prime compatibles: those
// that no larger compatible dominates (a larger one whose implied sets each
// lie inside one of theirs); some smallest closed cover is made of primes.
// The cover is found by branch and bound over the primes, from a first
// cover made greedily and a lower bound (states pairwise incompatible need
// one compatible each), up to a bound on the search: within it the answer
// is exact, beyond it the best cover found is kept. A machine with too many
// compatibles to list its primes is covered from its maximal compatibles
// and their implied sets: the best cover found, never exact unless it
// meets the lower bound.
//
// A completely specified machine has one closed cover of the fewest
// compatibles, its classes of equivalent states: the answer is then that
// of the partition refinement, and exact.
#ifndef VORLISK_MACHINE_MINIMIZE_H
#define VORLISK_MACHINE_MINIMIZE_H

#include "kiss_machine.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Bounds of the search for a smallest closed cover.
struct cover_options {
  std::size_t search_steps = 2000000;  // branches of the branch and bound tried at most
  std::size_t compatibles = 200000;    // compatibles listed at most to find the primes
};

// What the search found.
struct cover_result {
  machine_table table;          // the minimal machine, over the given machine's manager (not owned)
  bool exact = false;           // no machine agreeing with the given one has fewer states
  std::size_t lower_bound = 0;  // states any such machine has at least
  std::size_t maximal = 0;      // maximal compatibles
  std::size_t primes = 0;       // prime compatibles (0 when they were not listed)
  std::size_t steps = 0;        // branches of the search tried
};

// The pairwise compatibility of the states of a deterministic machine: by
// state, a bit per state (1: compatible).
std::vector<std::vector<std::uint64_t>> compatible_pairs(const machine_table& table);

// The minimal machine of the deterministic machine `table` (its states
// reachable from state 0). Each state of the result stands for a
// compatible and is named after its first member in `table`'s order (a
// second compatible with the same first member after its first member not
// yet used as a name, else with "'" added). Its transitions: under each
// part of the input space, the outputs any member specifies and the first
// compatible of the cover that holds the implied set; unspecified where no
// member specifies anything. Numbered breadth first as `renumbered` does.
cover_result minimize_incomplete(const machine_table& table, const cover_options& options = {});

#endif
