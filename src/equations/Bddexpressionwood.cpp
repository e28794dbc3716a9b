// The wood: slots, growth, registration of equations, reverse dependencies
// and deep copies.
#include "Bddexpression.h"

#include "Bddexpression_internal.h"

#include <iterator>
#include <memory>

namespace {

// Allocates `capacity` empty slots.
void allocate_slots(Bddexpressionwood& wood) {
  wood.exp_table.clear();
  wood.exp_table.resize(wood.capacity);
  wood.reverse_dependances.assign(wood.capacity, std::set<int>());
  wood.late_dates.assign(wood.capacity, 0);
}

// Sets up an empty wood over its manager, sized to the manager's variables.
void start_empty(Bddexpressionwood& wood) {
  wood.nb_level = 0;
  const long vars = wood.manager->nb_vars;
  long capacity = 1;
  while (capacity < vars) {
    if (capacity >= equations_internal::max_capacity) {
      equations_internal::fatal_lines(equations_internal::capacity_at_creation, equations_internal::program_aborted);
    }
    capacity *= 2;
  }
  wood.nb_bdd_vars = static_cast<int>(vars);
  wood.capacity = static_cast<int>(capacity);
  allocate_slots(wood);
}

}  // namespace

namespace equations_internal {

void release_equations(Bddexpressionwood& wood) {
  wood.exp_table.clear();
  wood.reverse_dependances.clear();
  wood.late_dates.clear();
  wood.exp_indices.clear();
}

void copy_wood(Bddexpressionwood& target, const Bddexpressionwood& source, bool share) {
  target.nb_level = source.nb_level;
  target.manager_owner = share ? source.manager_owner : std::make_shared<bddpp_manager>(source.manager);
  target.manager = target.manager_owner.get();
  target.exp_indices = source.exp_indices;
  target.capacity = source.capacity;
  target.nb_bdd_vars = source.nb_bdd_vars;
  target.exp_table.clear();
  target.exp_table.resize(target.capacity);
  target.reverse_dependances = source.reverse_dependances;
  target.late_dates = source.late_dates;
  bool any = false;
  for (int slot = 0; slot < source.nb_bdd_vars; ++slot) {
    Bddexpression* e = source.exp_table[slot].get();
    if (e == nullptr) continue;
    any = true;
    // Over one manager every function is its own image and the dependency
    // sets cannot change, so nothing is rebuilt.
    target.exp_table[slot] = share ? std::make_unique<Bddexpression>(&target, *e, Bddexpression::same_manager_copy{})
                                   : std::make_unique<Bddexpression>(&target, *e);
  }
  // A copied equation brings the tables up to the manager's variables.
  if (any) target.update_bdd_vars();
}

}  // namespace equations_internal

Bddexpressionwood::Bddexpressionwood() : Bddexpressionwood(static_cast<bddpp_manager*>(nullptr)) {}

Bddexpressionwood::Bddexpressionwood(bddpp_manager* m)
    : manager_owner(m != nullptr ? m : new bddpp_manager()),
      manager(manager_owner.get()),
      nb_bdd_vars(0),
      capacity(1),
      nb_level(0) {
  start_empty(*this);
}

Bddexpressionwood::Bddexpressionwood(Bddexpressionwood* source)
    : manager(nullptr), nb_bdd_vars(0), capacity(1), nb_level(0) {
  if (source == nullptr) {
    manager_owner = std::make_shared<bddpp_manager>();
    manager = manager_owner.get();
    start_empty(*this);
    return;
  }
  equations_internal::copy_wood(*this, *source, false);
}

Bddexpressionwood::Bddexpressionwood(const Bddexpressionwood& source, same_manager_t)
    : manager(nullptr), nb_bdd_vars(0), capacity(1), nb_level(0) {
  equations_internal::copy_wood(*this, source, true);
}

Bddexpressionwood& Bddexpressionwood::operator=(const Bddexpressionwood& source) {
  if (&source == this) return *this;
  // The equations go before the manager they were made in may go.
  equations_internal::release_equations(*this);
  equations_internal::copy_wood(*this, source, source.shares_manager());
  return *this;
}

Bddexpressionwood::~Bddexpressionwood() { equations_internal::release_equations(*this); }

bdd Bddexpressionwood::New_var_last(const std::string& name) {
  bdd literal = manager->New_var_last(name);
  update_bdd_vars();
  return literal;
}

void Bddexpressionwood::update_bdd_vars() {
  if (manager == nullptr) return;
  const long vars = manager->nb_vars;
  if (vars <= nb_bdd_vars) return;
  if (vars > capacity) {
    long grown = capacity;
    while (grown < vars) {
      if (grown > equations_internal::max_capacity - 1) {
        equations_internal::fatal_lines(equations_internal::capacity_while_growing,
                                        equations_internal::program_aborted);
      }
      grown *= 2;
    }
    exp_table.resize(grown);
    reverse_dependances.resize(grown);
    late_dates.resize(grown, 0);
    capacity = static_cast<int>(grown);
    for (int slot = 0; slot < nb_bdd_vars; ++slot) {
      if (exp_table[slot] != nullptr) exp_table[slot]->internal_build_dependances();
    }
  }
  for (long slot = nb_bdd_vars; slot < vars; ++slot) {
    exp_table[slot].reset();
    reverse_dependances[slot].clear();
    late_dates[slot] = 0;
  }
  nb_bdd_vars = static_cast<int>(vars);
}

void Bddexpressionwood::learn_expression(Bddexpression* e) {
  using namespace equations_internal;
  if (e == nullptr) {
    error_line(learn_header);
    error_line(learn_no_expression);
    error_line("");
    return;
  }
  bddpp_manager* asked = e->wood != nullptr ? e->wood->manager : manager;
  const long slot = asked->Bdd_if_index(e->left_member);
  if (slot < 0 || slot >= manager->nb_vars) {
    error_line(learn_header);
    error_line(slot < 0 ? learn_no_left_member : learn_unknown_variable);
    error_line("");
    return;
  }
  if (slot >= nb_bdd_vars) update_bdd_vars();
  const Bddexpression* older = exp_table[slot].get();
  if (older == e) return;
  if (older != nullptr) {
    for (const int d : older->dependances) {
      if (d >= 0 && d < nb_bdd_vars) reverse_dependances[d].erase(static_cast<int>(slot));
    }
  } else {
    exp_indices.insert(static_cast<int>(slot));
  }
  exp_table[slot].reset(e);  // destroys the older equation
  for (const int d : e->dependances) {
    if (d >= 0 && d < nb_bdd_vars) reverse_dependances[d].insert(static_cast<int>(slot));
  }
  if (nb_level < e->early_date) nb_level = e->early_date;
  if (nb_level < late_dates[slot]) nb_level = late_dates[slot];
}

Bddexpression* Bddexpressionwood::exp(int n) {
  if (n >= 0 && n < exp_number()) return exp_table[*std::next(exp_indices.begin(), n)].get();
  equations_internal::error_line("ERROR in Bddexpressionwood::exp(): " + std::to_string(n) + " bad number ...");
  equations_internal::error_line("possible: " + equations_internal::format_index_set(exp_indices));
  return nullptr;
}

int Bddexpressionwood::exp_number() const { return static_cast<int>(exp_indices.size()); }

const std::vector<std::unique_ptr<Bddexpression>>& Bddexpressionwood::Exp_table() const { return exp_table; }

int Bddexpressionwood::Nb_bdd_vars() const { return nb_bdd_vars; }

int Bddexpressionwood::Nb_level() const { return nb_level; }

void Bddexpressionwood::internal_global_build_dependances() {
  for (int slot = 0; slot < nb_bdd_vars; ++slot) reverse_dependances[slot].clear();
  for (int slot = 0; slot < nb_bdd_vars; ++slot) {
    Bddexpression* e = exp_table[slot].get();
    if (e == nullptr) continue;
    e->internal_build_dependances();
    for (const int d : e->dependances) {
      if (d >= 0 && d < nb_bdd_vars) reverse_dependances[d].insert(slot);
    }
  }
}
