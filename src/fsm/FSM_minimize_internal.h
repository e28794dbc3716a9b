// Bounds shared by the sources of the minimiser; nothing outside src/fsm
// includes this header.
#ifndef VORLISK_FSM_MINIMIZE_INTERNAL_H
#define VORLISK_FSM_MINIMIZE_INTERNAL_H

#include "tuning.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace minimize_internal {

inline constexpr std::uint32_t no_number = std::numeric_limits<std::uint32_t>::max();

// Condition numbers kept in the keys of the joins before they are dropped.
inline constexpr std::size_t join_memo_bound = tuning_bounds{}.minimizer_join_numbers;

// Nodes of the store above which the sinks of the minimal machine drop what
// they keep from state to state, as during the exploration.
inline constexpr std::size_t kept_nodes_bound = tuning_bounds{}.kept_nodes;

}  // namespace minimize_internal

#endif
