// Dates of the equations and the two evaluation orders.
//
// An early date is the length of the longest chain of equations leading to an
// equation from the free variables; a late date the length of the longest
// chain leading from it to an equation nobody reads. Raising a date raises
// the dates it bounds, depth first; a combinational cycle would raise them
// without end, so raising stops once `nb_level` passes twice the variable
// count.
//
// Without a cycle every raise ends at the longest-path fixpoint whatever the
// order, and one pass in topological order gives the same dates in linear
// time: `compute_dates` takes that road whenever it can. With a cycle the
// cut-off makes the result depend on the exact depth-first order, which the
// propagations follow with an explicit stack, so that no chain is too long
// for them.
#include "Bddexpression.h"

#include "Bddexpression_internal.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// One pending propagation: slot `x` was raised to `date` and the members
// [next, end) of its reader set (early) or dependency set (late) remain.
struct propagation_frame {
  int x;
  int date;
  std::set<int>::const_iterator next;
  std::set<int>::const_iterator end;
};

bool beyond_cut_off(const Bddexpressionwood& wood) { return static_cast<long>(wood.nb_level) > 2L * wood.nb_bdd_vars; }

void raise_level(Bddexpressionwood& wood, int date) {
  if (wood.nb_level < date + 1) wood.nb_level = date + 1;
}

// Raises the early date of slot x to `date`; pushes a frame when its readers
// must follow.
void raise_early(Bddexpressionwood& wood, long x, long date, std::vector<propagation_frame>& stack) {
  if (x < 0 || x >= wood.nb_bdd_vars) return;
  Bddexpression* e = wood.exp_table[x].get();
  if (e == nullptr || e->early_date >= date) return;
  e->early_date = static_cast<int>(date);
  raise_level(wood, e->early_date);
  if (beyond_cut_off(wood)) return;
  const std::set<int>& readers = wood.reverse_dependances[x];
  stack.push_back({static_cast<int>(x), e->early_date, readers.begin(), readers.end()});
}

// Raises the late date of slot x to `date`; pushes a frame when the variables
// its equation reads must follow.
void raise_late(Bddexpressionwood& wood, long x, long date, std::vector<propagation_frame>& stack) {
  if (x < 0 || x >= wood.nb_bdd_vars) return;
  const int current = wood.late_dates[x];
  if (current >= date && current != 0) return;
  wood.late_dates[x] = static_cast<int>(date);
  raise_level(wood, wood.late_dates[x]);
  Bddexpression* e = wood.exp_table[x].get();
  if (e == nullptr || beyond_cut_off(wood)) return;
  stack.push_back({static_cast<int>(x), wood.late_dates[x], e->dependances.begin(), e->dependances.end()});
}

// Runs the frames as the recursion would: the innermost call first, each
// caller going on with its next member once its callee is done.
template <typename Raise>
void run_frames(Bddexpressionwood& wood, std::vector<propagation_frame>& stack, Raise raise) {
  while (!stack.empty()) {
    propagation_frame& top = stack.back();
    while (top.next != top.end && *top.next >= wood.nb_bdd_vars) ++top.next;
    if (top.next == top.end) {
      stack.pop_back();
      continue;
    }
    const int member = *top.next;
    ++top.next;
    raise(wood, member, static_cast<long>(top.date) + 1, stack);
  }
}

void report_reader_out_of_range(int reader, int nb_bdd_vars) {
  equations_internal::error_line("ERREUR dans compute_date(): nombre de variables trop grand :" +
                                 std::to_string(reader) + ">= " + std::to_string(nb_bdd_vars));
}

// Dates an undated wood in the step-by-step order, slot after slot.
void date_step_by_step(Bddexpressionwood& wood) {
  const int n = wood.nb_bdd_vars;
  for (int i = 0; i < n; ++i) {
    Bddexpression* e = wood.exp_table[i].get();
    const std::set<int>& readers = wood.reverse_dependances[i];
    if (readers.empty()) {
      if (e == nullptr) continue;
      if (wood.nb_level <= e->early_date) wood.nb_level = e->early_date + 1;
    } else {
      for (const int u : readers) {
        if (u < n) {
          wood.early_propagation(u, (e != nullptr ? e->early_date : 0) + 1L);
        } else {
          report_reader_out_of_range(u, n);
        }
      }
      if (e == nullptr) continue;
    }
    for (const int w : e->dependances) {
      if (w >= 0 && w < n) wood.late_propagation(w, wood.late_dates[i] + 1L);
    }
  }
}

// Dates an undated wood whose equations all have early date 0 by longest
// paths in topological order. Returns false, changing nothing, when the
// equations read each other in a cycle.
bool date_without_cycle(Bddexpressionwood& wood) {
  const int n = wood.nb_bdd_vars;
  const auto& table = wood.exp_table;
  const auto has_equation = [&](int slot) { return slot >= 0 && slot < n && table[slot]; };

  std::vector<int> early(n, 0);
  std::vector<int> late(n, 0);
  std::vector<int> pending(n, 0);  // readers' count of unprocessed predecessors
  std::vector<char> early_raised(n, 0);
  std::vector<char> late_raised(n, 0);
  std::vector<int> order;
  order.reserve(wood.exp_indices.size());

  // Early dates: a free variable counts as date 0, each edge adds 1.
  for (int p = 0; p < n; ++p) {
    for (const int u : wood.reverse_dependances[p]) {
      if (!has_equation(u)) continue;
      early_raised[u] = 1;
      if (table[p] != nullptr) {
        ++pending[u];
      } else {
        early[u] = std::max(early[u], 1);
      }
    }
  }
  for (const int slot : wood.exp_indices) {
    if (has_equation(slot) && pending[slot] == 0) order.push_back(slot);
  }
  for (std::size_t k = 0; k < order.size(); ++k) {
    const int p = order[k];
    for (const int u : wood.reverse_dependances[p]) {
      if (!has_equation(u)) continue;
      early[u] = std::max(early[u], early[p] + 1);
      if (--pending[u] == 0) order.push_back(u);
    }
  }
  std::size_t equations = 0;
  for (const int slot : wood.exp_indices) equations += has_equation(slot) ? 1 : 0;
  if (order.size() != equations) return false;

  // Late dates: the same over the dependency sets, from the unread equations down.
  order.clear();
  std::fill(pending.begin(), pending.end(), 0);
  for (const int x : wood.exp_indices) {
    if (!has_equation(x)) continue;
    for (const int w : table[x]->dependances) {
      if (has_equation(w)) ++pending[w];
    }
  }
  for (const int slot : wood.exp_indices) {
    if (has_equation(slot) && pending[slot] == 0) order.push_back(slot);
  }
  for (std::size_t k = 0; k < order.size(); ++k) {
    const int x = order[k];
    for (const int w : table[x]->dependances) {
      if (w < 0 || w >= n) continue;
      late[w] = std::max(late[w], late[x] + 1);
      late_raised[w] = 1;
      if (has_equation(w) && --pending[w] == 0) order.push_back(w);
    }
  }
  if (order.size() != equations) return false;

  for (int i = 0; i < n; ++i) {
    for (const int u : wood.reverse_dependances[i]) {
      if (u >= n) report_reader_out_of_range(u, n);
    }
  }
  // nb_level counts only the dates the propagation writes: raised dates, and
  // the early date of each equation nobody reads.
  int level = 0;
  for (int i = 0; i < n; ++i) {
    if (table[i] != nullptr) {
      table[i]->early_date = early[i];
      if (early_raised[i] || wood.reverse_dependances[i].empty()) {
        level = std::max(level, early[i] + 1);
      }
    }
    wood.late_dates[i] = late[i];
    if (late_raised[i]) level = std::max(level, late[i] + 1);
  }
  wood.nb_level = level;
  return true;
}

}  // namespace

void Bddexpressionwood::early_propagation(long x, long d) {
  std::vector<propagation_frame> stack;
  raise_early(*this, x, d, stack);
  run_frames(*this, stack, raise_early);
}

void Bddexpressionwood::late_propagation(long x, long d) {
  std::vector<propagation_frame> stack;
  raise_late(*this, x, d, stack);
  run_frames(*this, stack, raise_late);
}

long Bddexpressionwood::compute_dates() {
  update_bdd_vars();
  if (nb_level != 0 || nb_bdd_vars == 0) return nb_level;
  std::fill(late_dates.begin(), late_dates.begin() + nb_bdd_vars, 0);
  const bool all_undated = std::all_of(exp_indices.begin(), exp_indices.end(), [&](int slot) {
    return slot >= nb_bdd_vars || exp_table[slot] == nullptr || exp_table[slot]->early_date == 0;
  });
  if (!all_undated || !date_without_cycle(*this)) date_step_by_step(*this);
  return nb_level;
}

std::list<int> Bddexpressionwood::earliest_sort() const {
  std::vector<std::pair<int, int>> dated;  // (early date, slot)
  for (const int slot : exp_indices) {
    if (slot >= nb_bdd_vars || exp_table[slot] == nullptr) continue;
    const int date = exp_table[slot]->early_date;
    if (date >= 0 && date <= nb_level) dated.emplace_back(date, slot);
  }
  std::sort(dated.begin(), dated.end());
  std::list<int> order;
  for (const auto& entry : dated) order.push_back(entry.second);
  return order;
}

std::list<int> Bddexpressionwood::latest_sort() const {
  std::vector<std::pair<int, int>> dated;  // (minus late date, slot)
  for (const int slot : exp_indices) {
    if (slot >= nb_bdd_vars || exp_table[slot] == nullptr) continue;
    const int date = late_dates[slot];
    if (date >= 0 && date <= nb_level) dated.emplace_back(-date, slot);
  }
  std::sort(dated.begin(), dated.end());
  std::list<int> order;
  for (const auto& entry : dated) order.push_back(entry.second);
  return order;
}

std::list<int> Bddexpressionwood::loop_detection() {
  if (nb_level == 0) compute_dates();
  std::list<int> slots;
  if (nb_level <= nb_bdd_vars) return slots;
  for (int slot = 0; slot < nb_bdd_vars; ++slot) {
    const Bddexpression* e = exp_table[slot].get();
    if (e != nullptr && (e->early_date > nb_bdd_vars || late_dates[slot] > nb_bdd_vars)) {
      slots.push_back(slot);
    }
  }
  return slots;
}
