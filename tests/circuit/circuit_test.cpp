// Circuits built from netlists: the variables in the subset's order or the
// one a reader fixed, the equations of the covers, the initial values and
// the port orders.
#include "b_automaton.h"
#include "circuit.h"
#include "netlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> variable_names(const circuit& c) {
  bddpp_manager& m = *c.declaration->manager_associe();
  std::vector<std::string> names;
  for (long k = 0; k < m.nb_vars; ++k) names.push_back(m.Name_var_by_index(k));
  return names;
}

bdd equation_of(const circuit& c, const std::string& name) {
  const long index = c.declaration->ident_associe(name);
  Bddexpressionwood* wood = c.declaration->wood_associee();
  if (index < 0 || index >= wood->nb_bdd_vars || wood->exp_table[index] == nullptr) return bdd();
  return wood->exp_table[index]->right_member;
}

// A toggle with an enable: q' = e xor q, o = q; its inputs declared twice
// and out of name order.
netlist toggle() {
  netlist net;
  const signal_id e = net.add_name("e");
  const signal_id b = net.add_name("b");
  const signal_id q = net.add_name("q");
  const signal_id d = net.add_name("d");
  const signal_id o = net.add_name("o");
  const signal_id t = net.add_name("t");
  net.inputs = {e, b, e};
  net.outputs = {o};
  net.latches.push_back({d, q, no_signal, latch_kind::plain, 1, {}});
  net.add_cover({e, q, d}, "101011");
  net.add_cover({q, o}, "11");
  net.add_cover({b, t}, "00");  // OFF rows only: t = b
  return net;
}

TEST(Circuit, BuildsTheSubsetsVariablesEquationsAndPorts) {
  const std::unique_ptr<circuit> c = build_circuit(toggle());
  // Latch outputs, latch inputs, then inputs, outputs, others by name.
  EXPECT_EQ(variable_names(*c), (std::vector<std::string>{"q", "d", "b", "e", "o", "t"}));
  bddpp_manager& m = *c->declaration->manager_associe();
  const bdd e = m.Bdd_var_by_name("e");
  const bdd q = m.Bdd_var_by_name("q");
  const bdd b = m.Bdd_var_by_name("b");
  EXPECT_TRUE(equation_of(*c, "d") == m.Bdd_or(m.Bdd_and(e, m.Bdd_not(q)), m.Bdd_and(m.Bdd_not(e), q)));
  EXPECT_TRUE(equation_of(*c, "o") == q);
  EXPECT_TRUE(equation_of(*c, "t") == b);
  EXPECT_EQ(c->automaton->initial_values, std::vector<int>{1});
  EXPECT_EQ(c->automaton->input_order, (std::vector<std::string>{"e", "b"}));
  EXPECT_EQ(c->automaton->output_order, std::vector<std::string>{"o"});
}

TEST(Circuit, KeepsTheVariablesAReaderFixedAndItsRulesForUnknownNames) {
  netlist net = toggle();
  // A reader's pass saw a name that no cover uses; a cover reads a name
  // without variable, and another defines one.
  net.variables = variable_order{{"q"}, {"d"}, {"b", "e"}, {"o"}, {"t", "unused"}};
  const signal_id ghost = net.add_name("ghost");
  const signal_id e = 0;
  const signal_id o = 4;
  const signal_id t = 5;
  net.add_cover({ghost, e, o}, "1-1" "001");  // a 1 on a name without variable empties the row
  net.add_cover({e, ghost}, "11");               // defines nothing
  net.add_cover({ghost, t}, "01");              // a 0 on it drops out of the product: t = 1
  const std::unique_ptr<circuit> c = build_circuit(net);
  EXPECT_EQ(variable_names(*c), (std::vector<std::string>{"q", "d", "b", "e", "o", "t", "unused"}));
  bddpp_manager& m = *c->declaration->manager_associe();
  EXPECT_TRUE(equation_of(*c, "o") == m.Bdd_not(m.Bdd_var_by_name("e")));
  EXPECT_TRUE(equation_of(*c, "t") == m.Bdd_one());
  EXPECT_EQ(c->declaration->ident_associe("ghost"), -1);
}

}  // namespace
