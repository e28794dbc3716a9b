// The reactions of a producer under a care set of input values per state:
// the reactions of the machine of some latches, whose hidden latches, taken
// as inputs, only take the values they have in reachable states.
//
// Each reaction's condition is constrained by the care set of its state
// (Bdd_constrain): it is the producer's condition wherever the care set holds,
// and the reactions whose condition never meets it are left out. The
// conditions of a state still partition the whole input space, so the
// machine stays complete and deterministic, and the input values outside the
// care set, which never occur, simplify the conditions.
#ifndef VORLISK_CARE_REACTIONS_H
#define VORLISK_CARE_REACTIONS_H

#include "bddpp.h"
#include "reaction.h"

#include <functional>

class care_reactions : public reaction_producer {
 public:
  // The care set of a state: a function of the inputs of `manager`.
  using care_of_state = std::function<bdd(const state_value&)>;
  // `inner` is borrowed.
  care_reactions(bddpp_manager& manager, reaction_producer& inner, care_of_state care);

  bool reactions_of(const state_value& state, reaction_sink& sink) override;
  void forget_kept() override { inner_.forget_kept(); }

 private:
  class restricting_sink;
  bddpp_manager& manager_;
  reaction_producer& inner_;
  care_of_state care_;
};

#endif
