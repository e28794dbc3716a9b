// Circuits built from netlists: the variables in the subset's order or the
// one a reader fixed, the equations of the covers, the initial values and
// the port orders.
#include "b_automaton.h"
#include "circuit.h"
#include "netlist.h"
#include "netlist_latches.h"

#include <algorithm>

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
  net.add_cover({ghost, e, o},
                "1-1"
                "001");             // a 1 on a name without variable empties the row
  net.add_cover({e, ghost}, "11");  // defines nothing
  net.add_cover({ghost, t}, "01");  // a 0 on it drops out of the product: t = 1
  const std::unique_ptr<circuit> c = build_circuit(net);
  EXPECT_EQ(variable_names(*c), (std::vector<std::string>{"q", "d", "b", "e", "o", "t", "unused"}));
  bddpp_manager& m = *c->declaration->manager_associe();
  EXPECT_TRUE(equation_of(*c, "o") == m.Bdd_not(m.Bdd_var_by_name("e")));
  EXPECT_TRUE(equation_of(*c, "t") == m.Bdd_one());
  EXPECT_EQ(c->declaration->ident_associe("ghost"), -1);
}

}  // namespace

// The netlist of chosen latches: a counter bit c kept, the latch h it reads
// turned into an input, the latch u it does not need gone with its logic,
// the latch z read only by a gate whose function does not depend on it
// made 0, and the copies of a kept latch's input that became an input and of
// an output shown after the clock.
TEST(Circuit, TheNetlistOfChosenLatches) {
  netlist net;
  const signal_id x = net.add_name("x");
  const signal_id c = net.add_name("c");
  const signal_id h = net.add_name("h");
  const signal_id u = net.add_name("u");
  const signal_id z = net.add_name("z");
  const signal_id p = net.add_name("p");
  const signal_id nc = net.add_name("nc");
  const signal_id nu = net.add_name("nu");
  const signal_id nz = net.add_name("nz");
  const signal_id o = net.add_name("o");
  const signal_id w = net.add_name("w");
  net.inputs = {x};
  net.outputs = {o, h};
  net.latches.push_back({nc, c, no_signal, latch_kind::plain, 0, {}});
  net.latches.push_back({x, h, no_signal, latch_kind::plain, 1, {}});  // h takes x
  net.latches.push_back({nu, u, no_signal, latch_kind::plain, 0, {}});
  net.latches.push_back({nz, z, no_signal, latch_kind::plain, 0, {}});
  net.latches.push_back({h, p, no_signal, latch_kind::plain, 0, {}});  // p takes h
  net.add_cover({c, h, z, nc}, "11-1");                                // nc = c and h
  net.add_cover({u, nu}, "01");
  net.add_cover({x, nz}, "11");
  net.add_cover({c, o}, "11");
  net.add_cover({u, w}, "11");  // read by nothing kept
  latch_selection chosen;
  chosen.kept = {1, 0, 0, 0, 1};
  chosen.as_input = {0, 1, 0, 0, 0};
  chosen.outputs = {1, 1};
  chosen.output_after = {-1, 1};
  const netlist out = latch_netlist(net, chosen);
  std::vector<std::string> inputs;
  for (const signal_id id : out.inputs) inputs.emplace_back(out.names[id]);
  EXPECT_EQ(inputs, (std::vector<std::string>{"x", "h"}));
  std::vector<std::string> latches;
  for (const netlist_latch& l : out.latches)
    latches.emplace_back(std::string(out.names[l.output]) + "<-" + std::string(out.names[l.input]));
  EXPECT_EQ(latches, (std::vector<std::string>{"c<-nc", "p<-p$next"}));
  std::vector<std::string> outputs;
  for (const signal_id id : out.outputs) outputs.emplace_back(out.names[id]);
  EXPECT_EQ(outputs, (std::vector<std::string>{"o", "h$later"}));
  std::vector<std::string> defined;
  for (const netlist_cover& cover : out.covers)
    defined.emplace_back(out.names[out.cover_signals[cover.first_signal + cover.inputs]]);
  std::sort(defined.begin(), defined.end());
  EXPECT_EQ(defined, (std::vector<std::string>{"h$later", "nc", "o", "p$next", "z"}));

  const std::unique_ptr<circuit> built = build_circuit(out);
  bddpp_manager& m = *built->declaration->manager_associe();
  EXPECT_TRUE(equation_of(*built, "nc") == m.Bdd_and(m.Bdd_var_by_name("c"), m.Bdd_var_by_name("h")));
  EXPECT_TRUE(equation_of(*built, "z") == m.Bdd_zero());
  EXPECT_TRUE(equation_of(*built, "h$later") == m.Bdd_var_by_name("x"));
}

// A netlist that owns its texts outlives the strings it was read from.
TEST(Circuit, AnOwnedNetlistKeepsItsNamesAndRows) {
  netlist copy;
  {
    std::string name = "q";
    std::string rows = "11";
    netlist net;
    net.names.push_back(name);
    net.names.push_back("d");
    net.cover_signals = {0, 1};
    net.covers.push_back({0, 1, 1, 0, rows.data(), {}});
    copy = owned_netlist(net);
    name = "?";
    rows = "00";
  }
  EXPECT_EQ(copy.names[0], "q");
  EXPECT_EQ(std::string(copy.covers[0].values, 2), "11");
}
