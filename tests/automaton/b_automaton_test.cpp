// The declaration's variable layout and the automaton built from it: names,
// counts, marks of next-state and output equations, and dating.
#include "b_automaton.h"
#include "ends_run.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using names = std::vector<std::string>;

std::list<std::string> as_list(const names& n) { return {n.begin(), n.end()}; }
std::set<std::string> as_set(const names& n) { return {n.begin(), n.end()}; }

// Variable names of the declaration's manager, in index order.
names variables(const b_autom_dec& dec) {
  names all;
  bddpp_manager* m = dec.manager_associe();
  for (long k = 0; k < m->nb_vars; ++k) all.push_back(m->Name_var_by_index(k));
  return all;
}

b_autom_dec* declare_sets(const names& state, const names& next, const names& inputs, const names& outputs,
                          const names& locals) {
  auto s = as_list(state);
  auto ns = as_list(next);
  auto i = as_set(inputs);
  auto o = as_set(outputs);
  auto l = as_set(locals);
  return new b_autom_dec(s, ns, i, o, l);
}

// Registers `name = right`; the wood owns the equation.
void define(b_autom_dec& dec, const std::string& name, const bdd& right) {
  Bddexpressionwood* wood = dec.wood_associee();
  new Bddexpression(name, wood, wood->manager->Bdd_var_by_name(name), right, 0, 0);
}

bdd var(b_autom_dec& dec, const std::string& name) { return dec.manager_associe()->Bdd_var_by_name(name); }

TEST(Declaration, VariablesComeByRoleWithSetsInNameOrder) {
  std::unique_ptr<b_autom_dec> dec(declare_sets({"q", "p"}, {"nq", "np"}, {"b", "a", "ab"}, {"z", "o"}, {"m", "l"}));
  EXPECT_EQ(variables(*dec), (names{"q", "p", "nq", "np", "a", "ab", "b", "o", "z", "l", "m"}));
  EXPECT_EQ(dec->state_var_names, (names{"q", "p"}));
  EXPECT_EQ(dec->next_state_var_names, (names{"nq", "np"}));
  EXPECT_EQ(dec->input_names, (names{"a", "ab", "b"}));
  EXPECT_EQ(dec->output_names, (names{"o", "z"}));
  EXPECT_EQ(dec->local_names, (names{"l", "m"}));
  EXPECT_EQ(dec->nb_state, 2);
  EXPECT_EQ(dec->nb_input, 3);
  EXPECT_EQ(dec->nb_output, 2);
  EXPECT_EQ(dec->nb_local, 2);
  EXPECT_EQ(dec->wood_associee()->Nb_bdd_vars(), 11);
  EXPECT_EQ(dec->wood_associee()->exp_number(), 0);
  EXPECT_FALSE(dec->wood_associee()->shares_manager());
  EXPECT_EQ(dec->manager_associe(), dec->wood_associee()->manager);
  EXPECT_EQ(dec->ident_associe("ab"), 5);
  EXPECT_EQ(dec->ident_associe("nq"), 2);
  EXPECT_EQ(dec->ident_associe("unknown"), -1);
}

TEST(Declaration, ListsKeepTheirOrder) {
  std::list<std::string> state{"q"}, next{"d"}, inputs{"b", "a"}, outputs{"z", "o"}, locals{"m"};
  const b_autom_dec dec(state, next, inputs, outputs, locals);
  EXPECT_EQ(variables(dec), (names{"q", "d", "b", "a", "z", "o", "m"}));
  EXPECT_EQ(dec.input_names, (names{"b", "a"}));
}

TEST(Declaration, WithoutLatchesInputsStartAtIndexZero) {
  std::unique_ptr<b_autom_dec> dec(declare_sets({}, {}, {"y", "x"}, {"o"}, {}));
  EXPECT_TRUE(dec->state_var_names.empty());
  EXPECT_TRUE(dec->next_state_var_names.empty());
  EXPECT_EQ(variables(*dec), (names{"x", "y", "o"}));
}

TEST(Declaration, NameWithTwoRolesIsCreatedOnceAtItsFirstOccurrence) {
  const struct {
    const char* label;
    names state, next, outputs;
    names layout;
  } cases[] = {
      {"latch output that is also an output", {"q"}, {"d"}, {"o", "q"}, {"q", "d", "x", "o"}},
      // .latch a b 0 and .latch b c 1: b is both a latch output and a latch input.
      {"latch input that is another latch's output", {"b", "c"}, {"a", "b"}, {}, {"b", "c", "a", "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<b_autom_dec> dec(declare_sets(c.state, c.next, {"x"}, c.outputs, {}));
    EXPECT_EQ(variables(*dec), c.layout);
    // The name arrays still list the name in each of its roles.
    EXPECT_EQ(dec->state_var_names, c.state);
    EXPECT_EQ(dec->next_state_var_names, c.next);
    EXPECT_EQ(dec->output_names, c.outputs);
  }
}

TEST(DeclarationDeathTest, StateAndNextStateListsOfDifferentSizesEndTheRun) {
  EXPECT_RUN_ENDS(declare_sets({"q", "p"}, {"d"}, {}, {}, {}), 1,
                  "^Parameters error in b_autom_dec::b_autom_dec\\(sets\\)\n$");
  std::list<std::string> state{"q"}, next, none;
  EXPECT_RUN_ENDS(b_autom_dec(state, next, none, none, none), 1,
                  "^Parameters error in b_autom_dec::b_autom_dec\\(lists\\)\n$");
}

TEST(Automaton, TakesTheDeclarationsNamesCountsAndWood) {
  std::unique_ptr<b_autom_dec> dec(declare_sets({"q", "p"}, {"nq", "np"}, {"x"}, {"o"}, {"l"}));
  bddpp_manager* m = dec->manager_associe();
  int init[] = {1, 7};
  const b_automaton automaton(dec.get(), init, m->Bdd_one(), m->Bdd_zero());
  EXPECT_EQ(automaton.manager_associe(), m);
  EXPECT_EQ(automaton.wood, dec->wood_associee());
  EXPECT_EQ(automaton.nb_state_vars(), 2);
  EXPECT_EQ(automaton.nb_inputs(), 1);
  EXPECT_EQ(automaton.nb_outputs(), 1);
  EXPECT_EQ(automaton.nb_locals(), 1);
  EXPECT_EQ(automaton.nb_dates, 0);
  EXPECT_EQ(automaton.initial_values, (std::vector<int>{1, 7}));
  EXPECT_EQ(automaton.state_var_names, dec->state_var_names);
  EXPECT_EQ(automaton.local_names, dec->local_names);
  EXPECT_EQ(automaton.assertion, m->Bdd_one());
  EXPECT_EQ(automaton.invariant, m->Bdd_zero());
}

TEST(Automaton, InputAndOutputNamesOutOfRangeAreQuestionMarks) {
  std::unique_ptr<b_autom_dec> dec(declare_sets({}, {}, {"y", "x"}, {"o"}, {}));
  const b_automaton automaton(dec.get(), nullptr, bdd(), bdd());
  std::unique_ptr<b_autom_dec> bare(declare_sets({}, {}, {}, {}, {}));
  const b_automaton without_io(bare.get(), nullptr, bdd(), bdd());
  const std::string input_error = "dans b_automaton::nom_input() : indice hors limite !\n";
  const std::string output_error = "dans b_automaton::nom_output() : indice hors limite !\n";
  const struct {
    const b_automaton* automaton;
    bool input;
    int k;
    const char* name;
  } cases[] = {
      {&automaton, true, 0, "x"},  {&automaton, true, 1, "y"},   {&automaton, true, 2, "?"},
      {&automaton, true, -1, "?"}, {&automaton, false, 0, "o"},  {&automaton, false, 1, "?"},
      {&without_io, true, 0, "?"}, {&without_io, false, 0, "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input ? "input " : "output ") + std::to_string(c.k));
    testing::internal::CaptureStderr();
    const std::string name = c.input ? c.automaton->nom_input(c.k) : c.automaton->nom_output(c.k);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(err, name != "?" ? "" : c.input ? input_error : output_error);
  }
}

TEST(Automaton, MarksTheNextStateAndOutputEquationsPresent) {
  // Latch q <- nq and latch p <- np (np has no equation); outputs o (defined), z (not).
  std::unique_ptr<b_autom_dec> dec(declare_sets({"q", "p"}, {"nq", "np"}, {"x"}, {"o", "z"}, {"l"}));
  bddpp_manager& m = *dec->manager_associe();
  define(*dec, "nq", m.Bdd_not(var(*dec, "q")));
  define(*dec, "o", m.Bdd_and(var(*dec, "x"), var(*dec, "l")));
  define(*dec, "l", var(*dec, "p"));
  int init[] = {0, 0};
  const b_automaton automaton(dec.get(), init, m.Bdd_one(), m.Bdd_zero());
  Bddexpressionwood& wood = *dec->wood_associee();
  EXPECT_EQ(wood.exp_table[dec->ident_associe("nq")]->getUserType(), 1);
  EXPECT_EQ(wood.exp_table[dec->ident_associe("o")]->getUserType(), 1);
  EXPECT_EQ(wood.exp_table[dec->ident_associe("l")]->getUserType(), 0);
  EXPECT_EQ(wood.exp_table[dec->ident_associe("np")], nullptr);
  EXPECT_EQ(wood.exp_table[dec->ident_associe("z")], nullptr);
}

TEST(Automaton, SortDatesAnAcyclicNetworkTheSameWayEachTime) {
  std::unique_ptr<b_autom_dec> dec(declare_sets({"q"}, {"nq"}, {"x"}, {"o"}, {"l"}));
  bddpp_manager& m = *dec->manager_associe();
  define(*dec, "l", m.Bdd_and(var(*dec, "x"), var(*dec, "q")));
  define(*dec, "nq", m.Bdd_not(var(*dec, "l")));
  define(*dec, "o", var(*dec, "l"));
  int init[] = {0};
  b_automaton automaton(dec.get(), init, m.Bdd_one(), m.Bdd_zero());
  Bddexpressionwood& wood = *dec->wood_associee();
  const int l = dec->ident_associe("l");
  const int nq = dec->ident_associe("nq");
  const int o = dec->ident_associe("o");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(automaton.sort().empty());
    EXPECT_EQ(automaton.nb_dates, 3);
    EXPECT_EQ(automaton.nb_dates, wood.Nb_level());
    EXPECT_EQ(wood.exp_table[l]->early_date, 1);
    EXPECT_EQ(wood.exp_table[nq]->early_date, 2);
    EXPECT_EQ(wood.late_dates[l], 1);
    EXPECT_EQ(wood.earliest_sort(), (std::list<int>{l, nq, o}));
  }
}

TEST(Automaton, SortReportsTheEquationsOfACycle) {
  std::unique_ptr<b_autom_dec> dec(declare_sets({}, {}, {"x"}, {"o"}, {"u", "v"}));
  bddpp_manager& m = *dec->manager_associe();
  define(*dec, "u", m.Bdd_and(var(*dec, "x"), var(*dec, "v")));
  define(*dec, "v", m.Bdd_not(var(*dec, "u")));
  define(*dec, "o", m.Bdd_not(var(*dec, "x")));
  b_automaton automaton(dec.get(), nullptr, m.Bdd_one(), m.Bdd_zero());
  const std::list<int> cycle{static_cast<int>(dec->ident_associe("u")), static_cast<int>(dec->ident_associe("v"))};
  EXPECT_EQ(automaton.sort(), cycle);
  EXPECT_GT(automaton.nb_dates, dec->wood_associee()->Nb_bdd_vars());
  EXPECT_EQ(automaton.sort(), cycle);
}

}  // namespace
