// Input sensitivity of a state: the classes of inputs under which the whole
// circuit reacts the same way, and the trace of their search.
#include "small_circuit.h"

#include "diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>

namespace {

using test_support::classes_of;
using test_support::latch_spec;
using test_support::small_circuit;

// Value of every equation of `c` under a full assignment of the inputs and
// latches in `v`, found by plain substitution until nothing changes.
std::vector<int> settle(small_circuit& c, std::vector<int> v) {
  Bddexpressionwood* wood = c.wood();
  bool changed = true;
  while (changed) {
    changed = false;
    for (const int slot : wood->exp_indices) {
      const int value = c.manager()->Bdd_eval_for_literal(wood->exp_table[slot]->right_member,
                                                          v.data());
      if (value != v[slot]) {
        v[slot] = value;
        changed = true;
      }
    }
  }
  return v;
}

// Checks that the classes of `state` split the input space and that every
// equation of the circuit keeps one value across each class; then that the
// reaction evaluated on each class, as the exploration does it, agrees.
void expect_sound_classes(small_circuit& c, const bdd& state, const std::list<bdd>& classes) {
  bddpp_manager* m = c.manager();
  const b_autom_dec& dec = *c.declaration;
  std::vector<long> inputs;
  for (const std::string& name : dec.input_names) inputs.push_back(c.index(name));

  bdd all = m->Bdd_zero();
  for (const bdd& cls : classes) {
    EXPECT_FALSE(m->Bdd_is_zero_tautologic(cls));
    EXPECT_TRUE(m->Bdds_excl(all, cls)) << "classes overlap";
    all = m->Bdd_or(all, cls);
    for (const long index : m->set_of_index_depend_on(cls)) {
      EXPECT_NE(std::find(inputs.begin(), inputs.end(), index), inputs.end())
          << "a class reads " << m->Name_var_by_index(index);
    }
  }
  EXPECT_TRUE(m->Bdd_is_one_tautologic(all)) << "classes do not cover the inputs";

  const std::vector<bdd> listed(classes.begin(), classes.end());
  std::vector<int> fixed = c.vector();
  if (!m->Bdd_is_tautology(state)) m->Bdd_to_literals(state, fixed.data());
  std::map<std::size_t, std::vector<int>> seen;  // equation values met first in each class
  for (std::uint32_t bits = 0; bits < (1u << inputs.size()); ++bits) {
    std::vector<int> v = fixed;
    for (std::size_t k = 0; k < inputs.size(); ++k) v[inputs[k]] = (bits >> k) & 1;
    const std::vector<int> values = settle(c, v);
    int owners = 0;
    for (std::size_t k = 0; k < listed.size(); ++k) {
      if (m->Bdd_eval_for_literal(listed[k], v.data()) != 1) continue;
      ++owners;
      const auto first = seen.emplace(k, values);
      for (const int slot : c.wood()->exp_indices) {
        EXPECT_EQ(first.first->second[slot], values[slot])
            << m->Name_var_by_index(slot) << " varies inside class " << k << " at inputs " << bits;
      }
    }
    EXPECT_EQ(owners, 1) << "inputs " << bits;
  }

  // The exploration evaluates one reaction on one assignment of each class.
  for (std::size_t k = 0; k < listed.size(); ++k) {
    const bdd both = m->Bdd_and(listed[k], state);
    std::vector<int> src = c.vector();
    testing::internal::CaptureStderr();  // warnings about a class that is not a product
    if (!m->Bdd_is_one_tautologic(both)) m->Bdd_to_literals(both, src.data());
    testing::internal::GetCapturedStderr();
    std::vector<int> dst = c.vector();
    ASSERT_EQ(c.automaton->evaluation_etat_suivant(src.data(), 0, dst.data()), 1) << "class " << k;
    for (const int slot : c.wood()->exp_indices) EXPECT_EQ(dst[slot], seen[k][slot]);
  }
}

// Circuits of the two inputs a and b without latches: the classes of their
// only state and the whole trace of the search.
TEST(sensitivity, classes_and_trace_over_two_inputs) {
  // The first cut of a.b, which the third case shares.
  const std::string conjunction_start =
      "call sensibilite_entrees()\n"
      "---> 0: 1\n"
      "evaluation impossible pour: a . b\n"
      "   empilement de a.b\n"
      "   empilement de !b+!a\n"
      "---> 1: a.b\n"
      "Adding :a.b\n"
      "---> 0: !b+!a\n";
  struct two_input_case {
    const char* label;
    std::list<std::string> outputs;
    // Right members of the outputs, then the expected classes.
    std::function<std::vector<bdd>(bddpp_manager*, const bdd&, const bdd&)> rights, classes;
    std::string trace;
  };
  const auto product = [](bddpp_manager* m, const bdd& x, const bdd& y) { return m->Bdd_and(x, y); };
  const two_input_case cases[] = {
      {"o = a.b",
       {"o"},
       [&](bddpp_manager* m, const bdd& a, const bdd& b) { return std::vector<bdd>{product(m, a, b)}; },
       [&](bddpp_manager* m, const bdd& a, const bdd& b) {
         return std::vector<bdd>{product(m, a, b), m->Bdd_not(product(m, a, b))};
       },
       conjunction_start + "Adding :!b+!a\n"},
      {"o = a + b",
       {"o"},
       [](bddpp_manager* m, const bdd& a, const bdd& b) { return std::vector<bdd>{m->Bdd_or(a, b)}; },
       [&](bddpp_manager* m, const bdd& a, const bdd& b) {
         const bdd na = m->Bdd_not(a);
         return std::vector<bdd>{a, product(m, na, b), product(m, na, m->Bdd_not(b))};
       },
       "call sensibilite_entrees()\n"
       "---> 0: 1\n"
       "evaluation impossible pour: a + !a . b\n"
       "   empilement de a\n"
       "   empilement de !a\n"
       "---> 1: a\n"
       "Adding :a\n"
       "---> 0: !a\n"
       "evaluation impossible pour: b\n"
       "   empilement de !a.b\n"
       "   empilement de !a.!b\n"
       "---> 1: !a.b\n"
       "Adding :!a.b\n"
       "---> 0: !a.!b\n"
       "Adding :!a.!b\n"},
      // The class !(a.b) is not a product; o2 is 1 at a.!b and 0 at !a, so
      // the class must be cut again where o2 changes.
      {"o1 = a.b, o2 = a",
       {"o1", "o2"},
       [&](bddpp_manager* m, const bdd& a, const bdd& b) { return std::vector<bdd>{product(m, a, b), a}; },
       [&](bddpp_manager* m, const bdd& a, const bdd& b) {
         return std::vector<bdd>{product(m, a, b), product(m, a, m->Bdd_not(b)), m->Bdd_not(a)};
       },
       conjunction_start +
           "evaluation impossible pour: a . !b\n"
           "   empilement de a.!b\n"
           "   empilement de !a\n"
           "---> 1: a.!b\n"
           "Adding :a.!b\n"
           "---> 0: !a\n"
           "Adding :!a\n"},
  };
  for (const two_input_case& tc : cases) {
    SCOPED_TRACE(tc.label);
    small_circuit c({}, {"a", "b"}, tc.outputs, {});
    bddpp_manager* m = c.manager();
    const bdd a = c.var("a"), b = c.var("b");
    const std::vector<bdd> rights = tc.rights(m, a, b);
    auto right = rights.begin();
    for (const std::string& output : tc.outputs) c.define(output, *right++);
    b_automaton& aut = c.build();

    std::string trace;
    const std::list<bdd> found = classes_of(aut, m->Bdd_one(), &trace);
    const std::vector<bdd> expected = tc.classes(m, a, b);
    EXPECT_EQ(found, std::list<bdd>(expected.begin(), expected.end()));
    EXPECT_EQ(trace, tc.trace);
    expect_sound_classes(c, m->Bdd_one(), found);
  }
}

// d = !s, o = s.a: the state s = 0 fixes every equation (one class, no
// search); the state s = 1 leaves o = a to cut.
TEST(sensitivity, state_that_makes_equations_constant) {
  small_circuit c({{"s", "d", 0}}, {"a"}, {"o"}, {});
  bddpp_manager* m = c.manager();
  const bdd s = c.var("s"), a = c.var("a");
  c.define("d", m->Bdd_not(s));
  c.define("o", m->Bdd_and(s, a));
  b_automaton& aut = c.build();

  std::string trace;
  EXPECT_EQ(classes_of(aut, m->Bdd_not(s), &trace), (std::list<bdd>{m->Bdd_one()}));
  EXPECT_EQ(trace, "call sensibilite_entrees()\n");

  const std::list<bdd> classes = classes_of(aut, s, &trace);
  EXPECT_EQ(classes, (std::list<bdd>{a, m->Bdd_not(a)}));
  EXPECT_EQ(trace,
            "call sensibilite_entrees()\n"
            "---> 0: 1\n"
            "evaluation impossible pour: a\n"
            "   empilement de a\n"
            "   empilement de !a\n"
            "---> 1: a\n"
            "Adding :a\n"
            "---> 0: !a\n"
            "Adding :!a\n");
  expect_sound_classes(c, s, classes);
}

// A state where o = s.a is constant false while the latch input still reads
// the input: the only cut comes from d.
TEST(sensitivity, equation_made_constant_by_the_state_does_not_cut) {
  small_circuit c({{"s", "d", 0}}, {"a", "b"}, {"o"}, {});
  bddpp_manager* m = c.manager();
  const bdd s = c.var("s"), a = c.var("a"), b = c.var("b");
  c.define("d", b);
  c.define("o", m->Bdd_and(s, a));
  b_automaton& aut = c.build();

  std::string trace;
  const std::list<bdd> classes = classes_of(aut, m->Bdd_not(s), &trace);
  EXPECT_EQ(classes, (std::list<bdd>{b, m->Bdd_not(b)}));
  EXPECT_EQ(trace,
            "call sensibilite_entrees()\n"
            "---> 0: 1\n"
            "evaluation impossible pour: b\n"
            "   empilement de b\n"
            "   empilement de !b\n"
            "---> 1: b\n"
            "Adding :b\n"
            "---> 0: !b\n"
            "Adding :!b\n");
}

TEST(sensitivity, shift_register_and_output_that_is_a_latch_output) {
  small_circuit c({{"a", "x", 0}, {"b", "a", 0}, {"c", "b", 0}}, {"i"}, {"c", "o"}, {});
  bddpp_manager* m = c.manager();
  c.define("x", m->Bdd_and(c.var("i"), m->Bdd_not(c.var("c"))));
  c.define("o", m->Bdd_or(c.var("b"), c.var("i")));
  b_automaton& aut = c.build();
  const bdd i = c.var("i");

  struct state_case {
    const char* label;
    bdd state;
    std::list<bdd> expected;
  };
  const bdd na = m->Bdd_not(c.var("a")), nb = m->Bdd_not(c.var("b")), nc = m->Bdd_not(c.var("c"));
  const state_case cases[] = {
      {"000", m->Bdd_and(na, m->Bdd_and(nb, nc)), {i, m->Bdd_not(i)}},
      // c = 1 fixes x, b = 1 fixes o: nothing reads i any more.
      {"011", m->Bdd_and(na, m->Bdd_and(c.var("b"), c.var("c"))), {m->Bdd_one()}},
      {"001", m->Bdd_and(na, m->Bdd_and(nb, c.var("c"))), {i, m->Bdd_not(i)}},
  };
  for (const state_case& sc : cases) {
    SCOPED_TRACE(sc.label);
    const std::list<bdd> classes = classes_of(aut, sc.state);
    EXPECT_EQ(classes, sc.expected);
    expect_sound_classes(c, sc.state, classes);
  }
}

TEST(sensitivity, repeated_analysis_gives_equal_classes_and_leaves_the_wood_alone) {
  small_circuit c({{"s", "d", 0}, {"r", "q", 1}}, {"a", "b", "e"}, {"o", "p"}, {"t", "k"});
  bddpp_manager* m = c.manager();
  const bdd s = c.var("s"), r = c.var("r"), a = c.var("a"), b = c.var("b"), e = c.var("e");
  c.define("t", m->Bdd_xor(a, s));
  c.define("k", m->Bdd_ite(r, b, m->Bdd_and(a, e)));
  c.define("d", m->Bdd_or(c.var("t"), c.var("k")));
  c.define("q", m->Bdd_and(c.var("k"), m->Bdd_not(e)));
  c.define("o", m->Bdd_not(c.var("t")));
  c.define("p", m->Bdd_xnor(c.var("k"), b));
  b_automaton& aut = c.build();
  Bddexpressionwood* wood = c.wood();

  struct slot_snapshot {
    const Bddexpression* e;
    bdd right;
    std::set<int> deps;
    int early;
    int late;
    bool operator==(const slot_snapshot& o) const {
      return e == o.e && right == o.right && deps == o.deps && early == o.early && late == o.late;
    }
  };
  const auto snapshot = [&] {
    std::vector<slot_snapshot> slots;
    for (const int slot : wood->exp_indices) {
      const Bddexpression* eq = wood->exp_table[slot].get();
      slots.push_back({eq, eq->right_member, eq->dependances, eq->early_date, wood->late_dates[slot]});
    }
    return slots;
  };
  const std::vector<slot_snapshot> before = snapshot();
  const std::vector<std::set<int>> reverse_before = wood->reverse_dependances;
  const int level = wood->nb_level;
  const bool sharing = wood->shares_manager();

  const bdd state = m->Bdd_and(s, m->Bdd_not(r));
  const std::list<bdd> first = classes_of(aut, state);
  const std::list<bdd> second = classes_of(aut, state);
  EXPECT_EQ(first, second);
  EXPECT_GT(first.size(), 1u);
  expect_sound_classes(c, state, first);

  EXPECT_TRUE(snapshot() == before);
  EXPECT_EQ(wood->reverse_dependances, reverse_before);
  EXPECT_EQ(wood->nb_level, level);
  EXPECT_EQ(wood->shares_manager(), sharing);
}

// How random circuits are drawn: at most so many signals of each kind
// (inputs, locals and outputs at least one), initial values drawn among the
// first `init_values` of 0, 1, none, and gates among the first `gate_kinds`
// kinds (the sixth is a constant); with `cycles`, one circuit in three has
// gates that read any local, later ones included.
struct circuit_shape {
  std::size_t inputs, latches, locals, outputs;
  int init_values;
  int gate_kinds;
  bool cycles;
};

// A circuit drawn with `draw`: gates over inputs, latch outputs and locals.
std::unique_ptr<small_circuit> random_circuit(std::mt19937& draw, const circuit_shape& shape) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(draw() % n); };
  const std::size_t nin = 1 + pick(shape.inputs), nlatch = pick(shape.latches + 1),
                    nlocal = 1 + pick(shape.locals), nout = 1 + pick(shape.outputs);
  std::vector<latch_spec> latches;
  std::list<std::string> inputs, outputs, locals;
  for (std::size_t k = 0; k < nlatch; ++k) {
    latches.push_back({"q" + std::to_string(k), "n" + std::to_string(k),
                       static_cast<int>(pick(static_cast<std::size_t>(shape.init_values)))});
  }
  for (std::size_t k = 0; k < nin; ++k) inputs.push_back("i" + std::to_string(k));
  for (std::size_t k = 0; k < nout; ++k) outputs.push_back("o" + std::to_string(k));
  for (std::size_t k = 0; k < nlocal; ++k) locals.push_back("l" + std::to_string(k));
  auto c = std::make_unique<small_circuit>(latches, inputs, outputs, locals);
  bddpp_manager* m = c->manager();

  std::vector<bdd> sources;
  for (const std::string& name : inputs) sources.push_back(c->var(name));
  for (const latch_spec& latch : latches) sources.push_back(c->var(latch.output));
  for (const std::string& name : locals) sources.push_back(c->var(name));
  const bool cyclic = shape.cycles && pick(3) == 0;
  std::size_t visible = sources.size() - nlocal;  // signals a gate may read
  const auto gate = [&] {
    const auto any = [&] { return sources[pick(cyclic ? sources.size() : visible)]; };
    const bdd x = any(), y = any();
    const std::size_t kind = pick(static_cast<std::size_t>(shape.gate_kinds));
    if (kind == 5) return pick(2) == 0 ? m->Bdd_one() : m->Bdd_zero();
    switch (kind) {
      case 0: return m->Bdd_and(x, y);
      case 1: return m->Bdd_or(x, m->Bdd_not(y));
      case 2: return m->Bdd_xor(x, y);
      case 3: return m->Bdd_not(x);
      default: return m->Bdd_ite(x, y, any());
    }
  };
  for (const std::string& name : locals) {
    c->define(name, gate());
    ++visible;
  }
  for (const std::string& name : outputs) c->define(name, gate());
  for (const latch_spec& latch : latches) c->define(latch.input, gate());
  c->build();
  return c;
}

// Random circuits of gates over inputs, latch outputs and earlier locals,
// drawn with a fixed seed; every latch valuation is checked.
TEST(sensitivity, random_circuits_give_sound_classes) {
  std::mt19937 draw(20240611);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(testing::Message() << "circuit " << round);
    const std::unique_ptr<small_circuit> circuit = random_circuit(draw, {3, 2, 4, 2, 2, 5, false});
    small_circuit& c = *circuit;
    bddpp_manager* m = c.manager();
    b_automaton& aut = *c.automaton;
    const std::vector<latch_spec>& latches = c.latches;
    const std::size_t nlatch = latches.size();

    for (std::uint32_t bits = 0; bits < (1u << nlatch); ++bits) {
      SCOPED_TRACE(testing::Message() << "state " << bits);
      bdd state = m->Bdd_one();
      for (std::size_t k = 0; k < nlatch; ++k) {
        const bdd q = c.var(latches[k].output);
        state = m->Bdd_and(state, (bits >> k) & 1 ? q : m->Bdd_not(q));
      }
      expect_sound_classes(c, state, classes_of(aut, state));
    }
  }
}

}  // namespace

namespace {

// The classes and trace of the analysis on a reduced copy of the whole wood.
std::list<bdd> classes_by_wood_copy(b_automaton& automaton, const bdd& state, std::string* trace) {
  testing::internal::CaptureStderr();
  std::list<bdd> classes = automaton.sensitivity_by_wood_copy(state);
  *trace = testing::internal::GetCapturedStderr();
  return classes;
}

// Random circuits whose gates may read any signal, later locals included, so
// that some hold combinational cycles; states fix every latch, some latches or
// none. The per-state analysis must find exactly the classes, in the same
// order, and write exactly the trace of the analysis on a copy of the wood,
// whether its candidates resume after a cut or are examined from the first
// equation.
TEST(sensitivity, per_state_analysis_matches_the_reduced_copy_of_the_wood) {
  std::mt19937 draw(20261214);
  int compared = 0;
  int by_latch_values = 0;
  int products_compared = 0;
  std::size_t handed_over = 0;
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(testing::Message() << "circuit " << round);
    const std::unique_ptr<small_circuit> circuit = random_circuit(draw, {4, 3, 6, 3, 3, 6, true});
    small_circuit& c = *circuit;
    bddpp_manager* m = c.manager();
    b_automaton& aut = *c.automaton;
    const std::vector<latch_spec>& latches = c.latches;
    const std::size_t nlatch = latches.size();

    // Each latch at 0, at 1 or left free.
    std::uint32_t states = 1;
    for (std::size_t k = 0; k < nlatch; ++k) states *= 3;
    for (std::uint32_t code = 0; code < states; ++code) {
      SCOPED_TRACE(testing::Message() << "state " << code);
      bdd state = m->Bdd_one();
      std::uint32_t rest = code;
      for (std::size_t k = 0; k < nlatch; ++k, rest /= 3) {
        const bdd q = c.var(latches[k].output);
        if (rest % 3 == 1) state = m->Bdd_and(state, q);
        if (rest % 3 == 2) state = m->Bdd_and(state, m->Bdd_not(q));
      }
      std::string trace, reference_trace, from_first_trace;
      const std::list<bdd> classes = classes_of(aut, state, &trace);
      const std::list<bdd> reference = classes_by_wood_copy(aut, state, &reference_trace);
      EXPECT_EQ(classes, reference);
      EXPECT_EQ(trace, reference_trace);
      // Every candidate examined from the first equation: the same again.
      aut.resume_after_cut = false;
      EXPECT_EQ(classes_of(aut, state, &from_first_trace), classes);
      aut.resume_after_cut = true;
      EXPECT_EQ(from_first_trace, trace);
      ++compared;

      // The state given by its latch values, as the exploration gives it:
      // the same classes, trace and reaction vectors.
      std::vector<int> latch_values(nlatch, 2);
      rest = code;
      for (std::size_t k = 0; k < nlatch; ++k, rest /= 3) latch_values[k] = rest % 3 == 1 ? 1 : rest % 3 == 2 ? 0 : 2;
      if (aut.state_cube(latch_values.data()) == state) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(aut.input_classes_of(latch_values.data()), classes);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), trace);
        // With the literals of the products, which then may stand for
        // their functions.
        std::vector<std::optional<bdd_literal_list>> products;
        testing::internal::CaptureStderr();
        const std::list<bdd> by_literals = aut.input_classes_of(latch_values.data(), &products);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), trace);
        ASSERT_EQ(products.size(), classes.size());
        auto given = by_literals.begin();
        std::size_t k = 0;
        for (const bdd& cls : classes) {
          std::vector<int> by_cube = c.vector(), by_values = c.vector();
          testing::internal::CaptureStderr();
          aut.fill_reaction_vector(cls, state, by_cube);
          aut.fill_reaction_vector(cls, latch_values.data(), by_values);
          testing::internal::GetCapturedStderr();
          EXPECT_EQ(by_values, by_cube);
          if (products[k]) {
            EXPECT_EQ(m->Bdd_cube_from_literals(*products[k]), cls);
            if (given->node() != nullptr) {
              EXPECT_EQ(*given, cls);
            }
            std::vector<int> by_product = c.vector();
            aut.fill_reaction_vector(*products[k], latch_values.data(), by_product);
            EXPECT_EQ(by_product, by_cube);
            ++products_compared;
          } else {
            EXPECT_EQ(*given, cls);
          }
          ++given;
          ++k;
        }
        // The classes handed over as they are found, then those returned:
        // the same classes, trace and reactions.
        std::vector<bdd> handed;
        std::size_t differing_reactions = 0;
        std::vector<std::optional<bdd_literal_list>> returned_products;
        testing::internal::CaptureStderr();
        const std::list<bdd> returned = aut.input_classes_of(
            latch_values.data(), &returned_products, [&](const bdd&, const bdd_literal_list& literals) {
              handed.push_back(m->Bdd_cube_from_literals(literals));
              std::vector<int> src = c.vector(), taken = c.vector(), in_full = c.vector(), outcome = c.vector(7);
              aut.fill_reaction_vector(literals, latch_values.data(), src);
              taken.push_back(aut.evaluation_of_taken_class(src.data(), 0, taken.data()));
              outcome.push_back(aut.outcome_of_taken_class(src.data(), 0, outcome.data()));
              in_full.push_back(aut.evaluation_etat_suivant(src.data(), 0, in_full.data()));
              if (taken != in_full) ++differing_reactions;
              // The outcome alone: the latches after the edge and the outputs.
              std::vector<std::size_t> read{in_full.size() - 1};
              for (std::size_t k = 0; k < nlatch; ++k) read.push_back(k);
              for (const std::string& name : aut.output_names) read.push_back(static_cast<std::size_t>(c.index(name)));
              for (const std::size_t entry : read) {
                if (outcome[entry] != in_full[entry]) ++differing_reactions;
              }
            });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), trace);
        EXPECT_EQ(differing_reactions, 0u);
        handed_over += handed.size();
        ASSERT_EQ(returned_products.size(), returned.size());
        k = 0;
        for (const bdd& cls : returned) {
          handed.push_back(returned_products[k] ? m->Bdd_cube_from_literals(*returned_products[k]) : cls);
          ++k;
        }
        EXPECT_EQ(handed, std::vector<bdd>(classes.begin(), classes.end()));
        ++by_latch_values;
      }

      // The reactions from the state just analysed start from what its
      // analysis found, by vector or by class; after a new sort they are
      // evaluated in full. All must give the same vectors and answers.
      const auto reactions = [&](bool by_class) {
        std::vector<std::vector<int>> vectors;
        std::size_t k = 0;
        for (const bdd& cls : classes) {
          std::vector<int> src = c.vector(), dst = c.vector();
          testing::internal::CaptureStderr();
          aut.fill_reaction_vector(cls, state, src);
          dst.push_back(by_class ? aut.evaluation_of_class(k++, src.data(), 0, dst.data())
                                 : aut.evaluation_etat_suivant(src.data(), 0, dst.data()));
          testing::internal::GetCapturedStderr();
          vectors.push_back(dst);
        }
        return vectors;
      };
      classes_of(aut, state);
      const std::vector<std::vector<int>> by_class = reactions(true);
      // With room for the values of a few classes, or of none, the reactions
      // of the others are evaluated again: the same vectors.
      const std::size_t room = aut.kept_values_bytes;
      for (const std::size_t small_room : {std::size_t{0}, std::size_t{7}}) {
        aut.kept_values_bytes = small_room;
        classes_of(aut, state);
        EXPECT_EQ(reactions(true), by_class);
      }
      aut.kept_values_bytes = room;
      classes_of(aut, state);
      const std::vector<std::vector<int>> from_analysis = reactions(false);
      aut.sort();
      const std::vector<std::vector<int>> in_full = reactions(false);
      EXPECT_EQ(by_class, in_full);
      EXPECT_EQ(from_analysis, in_full);
    }
  }
  EXPECT_GT(compared, 500);
  EXPECT_GT(by_latch_values, 500);
  EXPECT_GT(products_compared, 1000);
  EXPECT_GT(handed_over, 1000u);

  // A cycle that the state settles only through its second equation: the
  // first, examined before it, turns constant later, and then so does the
  // whole circuit, whose only class is TRUE.
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "l1 defined first" : "l0 defined first");
    small_circuit c({{"q", "n", 1}}, {"i"}, {"o"}, swapped ? std::list<std::string>{"l1", "l0"}
                                                           : std::list<std::string>{"l0", "l1"});
    bddpp_manager* m = c.manager();
    const bdd q = c.var("q"), i = c.var("i"), l0 = c.var("l0"), l1 = c.var("l1");
    c.define("l0", m->Bdd_and(m->Bdd_not(l1), i));
    c.define("l1", m->Bdd_or(l0, q));
    c.define("o", l0);
    c.define("n", q);
    b_automaton& aut = c.build();
    for (const bdd& state : {q, m->Bdd_not(q)}) {
      std::string trace, reference_trace;
      const std::list<bdd> classes = classes_of(aut, state, &trace);
      EXPECT_EQ(classes, classes_by_wood_copy(aut, state, &reference_trace));
      EXPECT_EQ(trace, reference_trace);
    }
    std::string trace;
    EXPECT_EQ(classes_of(aut, q, &trace), (std::list<bdd>{m->Bdd_one()}));
  }
}

// What the exploration takes from the analysis of a state given by its latch
// values: each class handed over (its function handle, its literals and the
// outcome and whole reaction read from the values handed with it), then the
// classes returned, their products and their reactions by class.
struct taken_analysis {
  std::vector<bdd> functions;
  std::vector<bdd_literal_list> literals;
  std::vector<std::vector<int>> reactions;
  std::list<bdd> returned;
  std::vector<std::optional<bdd_literal_list>> products;

  bool operator==(const taken_analysis& other) const {
    return functions == other.functions && literals == other.literals && reactions == other.reactions &&
           returned == other.returned && products == other.products;
  }
};

taken_analysis analysis_taken(small_circuit& c, const std::vector<int>& latch_values) {
  b_automaton& aut = *c.automaton;
  taken_analysis found;
  const auto reaction = [&](const std::vector<int>& src, bool taken, std::size_t k) {
    std::vector<int> from = src, dst = c.vector(), outcome = c.vector(7);
    dst.push_back(taken ? aut.evaluation_of_taken_class(from.data(), 0, dst.data())
                        : aut.evaluation_of_class(k, from.data(), 0, dst.data()));
    if (taken) dst.push_back(aut.outcome_of_taken_class(from.data(), 0, outcome.data()));
    dst.insert(dst.end(), outcome.begin(), outcome.end());
    return dst;
  };
  found.returned = aut.input_classes_of(
      latch_values.data(), &found.products, [&](const bdd& cls, const bdd_literal_list& literals) {
        found.functions.push_back(cls);
        found.literals.push_back(literals);
        std::vector<int> src = c.vector();
        aut.fill_reaction_vector(literals, latch_values.data(), src);
        found.reactions.push_back(reaction(src, true, 0));
      });
  std::size_t k = 0;
  for (const bdd& cls : found.returned) {
    std::vector<int> src = c.vector();
    if (found.products[k]) aut.fill_reaction_vector(*found.products[k], latch_values.data(), src);
    else aut.fill_reaction_vector(cls, latch_values.data(), src);
    found.reactions.push_back(reaction(src, false, k++));
  }
  return found;
}

// Without the trace, a state whose equations restrict to the functions of a
// state searched before takes that search's classes and values (a search is
// kept the second time it is asked for): every state of random circuits,
// analysed three times after the others, within room for all searches, for a
// few or for none, and after the variable order changed, gives what a search
// of its own gives.
TEST(sensitivity, kept_searches_give_what_the_search_gives) {
  std::mt19937 draw(20270104);
  std::size_t states_compared = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(testing::Message() << "circuit " << round);
    const std::unique_ptr<small_circuit> circuit = random_circuit(draw, {5, 5, 8, 3, 3, 6, true});
    small_circuit& c = *circuit;
    b_automaton& aut = *c.automaton;
    const std::size_t nlatch = c.latches.size();
    if (!aut.latch_values_suffice()) continue;
    const vorlisk::quiet_diagnostics quiet;
    for (const std::size_t room : {std::size_t{1} << 24, std::size_t{1} << 14, std::size_t{1} << 12}) {
      SCOPED_TRACE(testing::Message() << "room " << room);
      for (const bool sifted : {false, true}) {
        if (sifted) Bdd_sift(*c.manager(), {}, 1000000);
        for (int pass = 0; pass < 3; ++pass) {
          for (std::uint32_t code = 0; code < (1u << nlatch); ++code) {
            SCOPED_TRACE(testing::Message() << "state " << code << " pass " << pass << (sifted ? " sifted" : ""));
            std::vector<int> latch_values(nlatch);
            for (std::size_t k = 0; k < nlatch; ++k) latch_values[k] = (code >> k) & 1;
            aut.kept_searches_bytes = 0;
            const taken_analysis searched = analysis_taken(c, latch_values);
            aut.kept_searches_bytes = room;
            EXPECT_TRUE(analysis_taken(c, latch_values) == searched);
            ++states_compared;
          }
        }
      }
    }
  }
  EXPECT_GT(states_compared, 1000u);
}

}  // namespace
