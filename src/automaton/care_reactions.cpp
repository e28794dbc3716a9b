// Reactions constrained by the care set of their state.
#include "care_reactions.h"

#include "bddpp_care.h"

#include <utility>

class care_reactions::restricting_sink : public reaction_sink {
 public:
  restricting_sink(bddpp_manager& manager, const bdd& care, reaction_sink& out)
      : manager_(manager), care_(care), out_(out) {}
  void take(const reaction& r) override {
    const bdd condition = Bdd_constrain(manager_, condition_of(manager_, r), care_);
    if (manager_.Bdd_is_zero_tautologic(condition) != 0) return;
    record_.next = r.next;
    record_.actions = r.actions;
    record_.condition = condition;
    record_.literals = nullptr;
    record_.factors.clear();
    record_.columns = r.columns;
    out_.take(record_);
  }

 private:
  bddpp_manager& manager_;
  bdd care_;
  reaction_sink& out_;
  reaction record_;
};

care_reactions::care_reactions(bddpp_manager& manager, reaction_producer& inner, care_of_state care)
    : manager_(manager), inner_(inner), care_(std::move(care)) {}

bool care_reactions::reactions_of(const state_value& state, reaction_sink& sink) {
  const bdd care = care_(state);
  if (manager_.Bdd_is_one_tautologic(care) != 0) return inner_.reactions_of(state, sink);
  restricting_sink restricted(manager_, care, sink);
  return inner_.reactions_of(state, restricted);
}
