// Composition by a vector of substitutes, restriction by a leading state,
// and the support of a function.
#include "bddpp_compose.h"

#include "bddpp_internal.h"
#include "stop_request.h"

bdd_composer::bdd_composer(bddpp_manager& manager)
    : manager_(manager), substitutes_(static_cast<std::size_t>(manager.nb_vars)) {}

void bdd_composer::substitute(long index, const bdd& g) {
  if (index < 0 || index >= manager_.nb_vars) return;
  if (substitutes_.size() <= static_cast<std::size_t>(index)) substitutes_.resize(static_cast<std::size_t>(index) + 1);
  substitutes_[static_cast<std::size_t>(index)] = g;
}

bdd bdd_composer::compose(const bdd& f) {
  if (f.node() == nullptr || f.manager_ref() != &manager_) return f;
  if (stopped_) return bdd();
  if (stop_above_ == 0) return compose_rec(f);
  const std::size_t before = manager_.stop_at_nodes;
  manager_.stop_at_nodes = stop_above_;
  bdd result;
  try {
    result = compose_rec(f);
  } catch (const bdd_store_full&) {
    // The conjunction stopped in the middle: its pending work goes.
    bdd_drop_stopped_work(manager_);
    manager_.stop_at_nodes = before;
    // Stopped by the run's request rather than by the bound: the owner of
    // that stop takes it.
    if (manager_.stop_on_request && vorlisk::stop_requested()) throw;
    stopped_ = true;
  }
  manager_.stop_at_nodes = before;
  return result;
}

void bdd_drop_stopped_work(bddpp_manager& manager) {
  manager.internals->and_stack.clear();
  manager.internals->disjunction = false;
}

bdd bdd_composer::compose_rec(const bdd& f) {
  bdd_node* node = f.node();
  if (node == manager_.one_node) return f;
  const bdd positive(&manager_, 1, node);
  bdd result;
  const auto found = composed_.find(positive);
  if (found != composed_.end()) {
    result = found->second;
  } else {
    const long index = manager_.index_of_id[static_cast<std::size_t>(node->var_id)];
    const bdd when_true = compose_rec(bdd(&manager_, 1, node->then_node));
    const bdd when_false = compose_rec(bdd(&manager_, node->else_link_type, node->else_node));
    const std::size_t i = static_cast<std::size_t>(index);
    const bool replaced = i < substitutes_.size() && substitutes_[i].node() != nullptr;
    const bdd variable = replaced ? substitutes_[i] : manager_.Bdd_var_by_index(index);
    if (when_true == when_false || manager_.Bdd_is_one_tautologic(variable)) {
      result = when_true;
    } else if (manager_.Bdd_is_zero_tautologic(variable)) {
      result = when_false;
    } else {
      result = manager_.Bdd_ite(variable, when_true, when_false);
    }
    composed_.emplace(positive, result);
  }
  return f.link_type() == 1 ? result : manager_.Bdd_not(result);
}

bdd bdd_restrict_leading(bddpp_manager& manager, const bdd& f, const int* values, long leading) {
  if (f.node() == nullptr || f.node() == manager.one_node) return f;
  bdd_node* walk = f.node();
  int walk_sign = f.link_type();
  for (;;) {
    if (walk == manager.one_node) return bdd(&manager, walk_sign, walk);
    const long index = manager.index_of_id[static_cast<std::size_t>(walk->var_id)];
    if (index >= leading) return bdd(&manager, walk_sign, walk);
    const int value = values[index];
    if (value == 2) break;
    if (value == 1) {
      walk = walk->then_node;
    } else {
      walk_sign *= walk->else_link_type;
      walk = walk->else_node;
    }
  }
  int sign = 1;
  bdd_node* node = manager.Bdd_cube_reduce(f.link_type(), f.node(), values, sign);
  return bdd(&manager, sign, node);
}

const bdd_support& bdd_support_ids(const bdd& f) {
  static const bdd_support none;
  bdd_node* node = f.node();
  if (node == nullptr || node->var_id < 0) return none;
  return *node->support;
}

bdd bdd_positive(bddpp_manager& manager, const bdd& f) { return f.link_type() == -1 ? manager.Bdd_not(f) : f; }
