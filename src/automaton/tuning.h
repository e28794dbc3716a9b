// The bounds a run tunes its speed and memory with, in one place. None of
// them changes a result: past a bound, what is kept to go faster is dropped
// or made again, or the work takes another road to the same answer.
#ifndef VORLISK_TUNING_H
#define VORLISK_TUNING_H

#include <cstddef>

struct tuning_bounds {
  // Nodes of the store above which what the exploration's producers and
  // sinks keep from state to state is dropped (a node and its share of the
  // tables take about a hundred bytes).
  std::size_t kept_nodes = std::size_t{1} << 22;
  // Nodes that the compact producer's functions of the latches and inputs
  // may make in all; past it each state composes its equations under its
  // own latch values.
  std::size_t compact_global_nodes = std::size_t{1} << 21;
  // Inputs read by a state's latches and outputs past which the compact
  // producer walks its partition depth first instead of keeping partitions
  // from state to state.
  std::size_t compact_walk_above = 16;
  // Bytes of equation values a state keeps for the reactions of its classes.
  std::size_t kept_values_bytes = std::size_t{64} << 20;
  // Bytes of the searches of input classes kept from state to state.
  std::size_t kept_searches_bytes = std::size_t{24} << 20;
  // Condition numbers kept in the keys of the minimiser's joins.
  std::size_t minimizer_join_numbers = std::size_t{1} << 24;
};

#endif
