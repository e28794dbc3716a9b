// The reachable states of an automaton seen on some of its latches: the
// values each set of latches takes over the states reachable from the
// initial latch values, computed on diagrams as the count computes the
// reachable states (b_automaton_reach.h), and carried into another manager.
#ifndef VORLISK_REACHED_STATES_H
#define VORLISK_REACHED_STATES_H

#include "b_automaton_reach.h"
#include "bddpp.h"

#include <functional>
#include <string>
#include <vector>

class b_automaton;

// The values of one set of latches over the reachable states.
struct reached_projection {
  bool known = false;  // false when the reachable states were not computed within the bounds
  bdd states;          // the values, over the set's latches in the target manager; null without a target
  std::string count;   // how many values, exact, in decimal; empty when not known
};

// The reachable states of `automaton` (dated by sort(); reach_applies must
// hold) projected on each set of `sets` (latch numbers). With a target, each
// projection is rebuilt there, latch k becoming the variable at index
// `target_index[k]`. Every projection is unknown when the computation gives
// up at `bounds` or does not apply.
std::vector<reached_projection> reached_projections(b_automaton& automaton, const std::vector<std::vector<int>>& sets,
                                                    const reach_bounds& bounds, bddpp_manager* target = nullptr,
                                                    const std::vector<long>& target_index = {});

// Computes the reachable states of `automaton` once and hands `work` a
// function that projects them on sets of latches, as reached_projections
// does (into `target`, by `target_index`), while they are held. Returns false,
// without calling `work`, when the computation gives up at `bounds` or does
// not apply.
using reached_projector = std::function<std::vector<reached_projection>(const std::vector<std::vector<int>>& sets)>;
bool with_reached_projections(b_automaton& automaton, const reach_bounds& bounds, bddpp_manager* target,
                              const std::vector<long>& target_index,
                              const std::function<void(const reached_projector&)>& work);

#endif
