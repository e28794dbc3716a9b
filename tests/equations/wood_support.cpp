#include "wood_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace wood_test {

std::vector<bdd> declare(Bddexpressionwood& wood, const std::vector<std::string>& names) {
  std::vector<bdd> literals;
  for (const std::string& name : names) literals.push_back(wood.New_var_last(name));
  return literals;
}

bdd var(Bddexpressionwood& wood, const std::string& name) { return wood.manager->Bdd_var_by_name(name); }

Bddexpression* define(Bddexpressionwood& wood, const std::string& name, const bdd& right) {
  return new Bddexpression(name, &wood, var(wood, name), right, 0, 0);
}

int slot(const Bddexpressionwood& wood, const std::string& name) {
  return static_cast<int>(wood.manager->Index_var_by_name(name));
}

Bddexpression* equation(const Bddexpressionwood& wood, const std::string& name) {
  return wood.exp_table[slot(wood, name)].get();
}

void expect_exact_structure(const Bddexpressionwood& wood) {
  std::vector<std::set<int>> readers(wood.nb_bdd_vars);
  std::set<int> filled;
  for (int x = 0; x < wood.nb_bdd_vars; ++x) {
    const Bddexpression* e = wood.exp_table[x].get();
    if (e == nullptr) continue;
    filled.insert(x);
    EXPECT_EQ(wood.manager->Bdd_if_index(e->left_member), x);
    const std::set<long> support = wood.manager->set_of_index_depend_on(e->right_member);
    EXPECT_EQ(e->dependances, std::set<int>(support.begin(), support.end())) << "slot " << x;
    for (const int d : e->dependances) readers[d].insert(x);
  }
  EXPECT_EQ(wood.exp_indices, filled);
  for (int d = 0; d < wood.nb_bdd_vars; ++d) {
    EXPECT_EQ(wood.reverse_dependances[d], readers[d]) << "readers of slot " << d;
  }
}

network_shape random_shape(std::mt19937& random, int max_variables, bool acyclic) {
  network_shape shape;
  shape.variables = std::uniform_int_distribution<int>(1, max_variables)(random);
  const int n = shape.variables;
  std::vector<int> rank(n);
  std::iota(rank.begin(), rank.end(), 0);
  std::shuffle(rank.begin(), rank.end(), random);
  shape.defined.assign(n, false);
  shape.reads.assign(n, {});
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> any_slot(0, n - 1);
  std::uniform_int_distribution<int> count(0, 3);
  for (int x = 0; x < n; ++x) {
    if (percent(random) >= 60) continue;
    shape.defined[x] = true;
    const int wanted = count(random);
    for (int k = 0; k < wanted; ++k) {
      const int d = any_slot(random);
      if (acyclic && rank[d] >= rank[x]) continue;
      if (std::find(shape.reads[x].begin(), shape.reads[x].end(), d) == shape.reads[x].end()) {
        shape.reads[x].push_back(d);
      }
    }
  }
  return shape;
}

void build(Bddexpressionwood& wood, const network_shape& shape, std::mt19937& random) {
  bddpp_manager& m = *wood.manager;
  std::vector<std::string> names;
  for (int x = 0; x < shape.variables; ++x) names.push_back("v" + std::to_string(x));
  declare(wood, names);
  std::uniform_int_distribution<int> coin(0, 1);
  for (int x = 0; x < shape.variables; ++x) {
    if (!shape.defined[x]) continue;
    bdd right = coin(random) ? m.Bdd_one() : m.Bdd_zero();
    bool first = true;
    for (const int d : shape.reads[x]) {
      bdd literal = m.Bdd_var_by_index(d);
      if (coin(random)) literal = m.Bdd_not(literal);
      // Each variable occurs once, so the equation reads exactly what the shape says.
      right = first ? literal : (coin(random) ? m.Bdd_and(right, literal) : m.Bdd_or(right, literal));
      first = false;
    }
    define(wood, names[x], right);
  }
}

}  // namespace wood_test
