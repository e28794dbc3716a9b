// Latch groups on a small circuit: a controller st (IDLE 00, RUN 10, DONE
// 01) that starts on go, runs while the counter c counts to 3 and waits in
// DONE for go to fall; the word d loaded from x while it runs; the flag f
// that copies the state's first bit; the latch u that nothing reads. Then
// the reachable values as the groups see them, and the functions the groups
// are told apart by.
#include "b_automaton.h"
#include "latch_functions.h"
#include "latch_groups.h"
#include "reached_states.h"
#include "small_circuit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using test_support::small_circuit;

TEST(LatchGroups, KindsOfTheWordsOfASmallDesign) {
  small_circuit c({{"st[0]", "n_st0", 0},
                   {"st[1]", "n_st1", 0},
                   {"c[0]", "n_c0", 0},
                   {"c[1]", "n_c1", 0},
                   {"d[0]", "n_d0", 0},
                   {"d[1]", "n_d1", 0},
                   {"f", "n_f", 0},
                   {"u", "n_u", 0}},
                  {"go", "x0", "x1"}, {"busy"}, {"n_st0", "n_st1", "n_c0", "n_c1", "n_d0", "n_d1", "n_f", "n_u"});
  bddpp_manager& m = *c.manager();
  const bdd s0 = c.var("st[0]");
  const bdd s1 = c.var("st[1]");
  const bdd idle = m.Bdd_and(m.Bdd_not(s0), m.Bdd_not(s1));
  const bdd run = m.Bdd_and(s0, m.Bdd_not(s1));
  const bdd done = m.Bdd_and(m.Bdd_not(s0), s1);
  const bdd go = c.var("go");
  const bdd full = m.Bdd_and(c.var("c[0]"), c.var("c[1]"));
  c.define("n_st0", m.Bdd_or(m.Bdd_and(idle, go), m.Bdd_and(run, m.Bdd_not(full))));
  c.define("n_st1", m.Bdd_or(m.Bdd_and(run, full), m.Bdd_and(done, go)));
  c.define("n_c0", m.Bdd_and(run, m.Bdd_not(c.var("c[0]"))));
  c.define("n_c1", m.Bdd_and(run, m.Bdd_xor(c.var("c[1]"), c.var("c[0]"))));
  c.define("n_d0", m.Bdd_ite(run, c.var("x0"), c.var("d[0]")));
  c.define("n_d1", m.Bdd_ite(run, c.var("x1"), c.var("d[1]")));
  c.define("n_f", s0);
  c.define("n_u", m.Bdd_not(c.var("u")));
  c.define("busy", m.Bdd_or(c.var("f"), c.var("d[0]")));
  b_automaton& a = c.build();
  const latch_functions functions(a);
  EXPECT_TRUE(functions.exact());
  EXPECT_EQ(functions.read_by_next(0), (std::vector<int>{0, 1, 2, 3}));  // st[0] reads the state and the counter
  EXPECT_EQ(functions.read_by_next(6), (std::vector<int>{0}));
  const std::vector<std::string> names = {"st[0]", "st[1]", "c[0]", "c[1]", "d[0]", "d[1]", "f", "u"};
  std::vector<long> identity;
  for (long k = 0; k < 8; ++k) identity.push_back(k);
  std::map<std::string, std::string> values;
  const std::vector<latch_group> groups =
      latch_groups(a, functions, names, [&](const std::vector<std::vector<int>>& sets) {
        return reached_projections(a, sets, reach_bounds{}, &m, identity);
      });
  std::map<std::string, group_kind> kinds;
  for (const latch_group& g : groups) {
    kinds[g.name] = g.kind;
    values[g.name] = g.values;
  }
  EXPECT_EQ(kinds, (std::map<std::string, group_kind>{{"st[]", group_kind::controller},
                                                      {"c[]", group_kind::counter},
                                                      {"d[]", group_kind::loaded_word},
                                                      {"f", group_kind::shift_register},
                                                      {"u", group_kind::constant_or_unused}}));
  // The state takes three values of four; u alternates, but nothing reads it.
  EXPECT_EQ(values["st[]"], "3");
  EXPECT_EQ(values["c[]"], "4");
  EXPECT_EQ(values["u"], "2");
}

}  // namespace
