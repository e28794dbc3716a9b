// Cost of the input sensitivity of one state and of one reaction, on a
// circuit of 100 equations over 8 inputs and 6 latches drawn with a fixed
// seed: 80 internal gates, 14 outputs and the 6 latch inputs. The states
// measured are the reachable states of the circuit (up to 64), found breadth
// first as the exploration does. The trace on standard error is formatted but
// thrown away while measuring.
#include "b_automaton.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <list>
#include <memory>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr int input_count = 8;
constexpr int latch_count = 6;
constexpr int local_count = 80;
constexpr int output_count = 14;
constexpr std::size_t max_states = 64;

class null_buffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

// Sends standard error nowhere for the lifetime of the object.
class silenced_stderr {
 public:
  silenced_stderr() : saved_(std::cerr.rdbuf(&sink_)) {}
  ~silenced_stderr() { std::cerr.rdbuf(saved_); }

 private:
  null_buffer sink_;
  std::streambuf* saved_;
};

struct bench_circuit {
  std::unique_ptr<b_autom_dec> declaration;
  std::unique_ptr<b_automaton> automaton;
  std::vector<bdd> states;  // reachable states, breadth first
  std::size_t vector_size = 0;

  bench_circuit() {
    std::list<std::string> state, next, inputs, outputs, locals;
    for (int k = 0; k < latch_count; ++k) {
      state.push_back("q" + std::to_string(k));
      next.push_back("nq" + std::to_string(k));
    }
    for (int k = 0; k < input_count; ++k) inputs.push_back("in" + std::to_string(k));
    for (int k = 0; k < output_count; ++k) outputs.push_back("out" + std::to_string(k));
    for (int k = 0; k < local_count; ++k) locals.push_back("g" + std::to_string(k));
    declaration = std::make_unique<b_autom_dec>(state, next, inputs, outputs, locals);
    bddpp_manager* m = declaration->manager_associe();
    Bddexpressionwood* wood = declaration->wood_associee();

    std::mt19937 draw(1234567);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(draw() % n); };
    std::vector<bdd> sources;
    for (const std::string& name : inputs) sources.push_back(m->Bdd_var_by_name(name));
    for (const std::string& name : state) sources.push_back(m->Bdd_var_by_name(name));
    const std::size_t free_count = sources.size();
    // Operands come half of the time from the last dozen signals, so the
    // network has depth as well as width.
    const auto operand = [&] {
      if (sources.size() > free_count && pick(2) == 0) {
        const std::size_t recent = std::min<std::size_t>(12, sources.size() - free_count);
        return sources[sources.size() - 1 - pick(recent)];
      }
      return sources[pick(sources.size())];
    };
    const auto gate = [&] {
      const bdd x = operand(), y = operand();
      switch (pick(6)) {
        case 0:
          return m->Bdd_and(x, y);
        case 1:
          return m->Bdd_or(x, y);
        case 2:
          return m->Bdd_xor(x, y);
        case 3:
          return m->Bdd_and(x, m->Bdd_not(y));
        case 4:
          return m->Bdd_not(m->Bdd_and(x, y));
        default:
          return m->Bdd_ite(x, y, operand());
      }
    };
    const auto define = [&](const std::string& name) {
      new Bddexpression(name, wood, m->Bdd_var_by_name(name), gate(), 0, 0);
    };
    for (const std::string& name : locals) {
      define(name);
      sources.push_back(m->Bdd_var_by_name(name));
    }
    for (const std::string& name : outputs) define(name);
    for (const std::string& name : next) define(name);

    std::vector<int> init(latch_count);
    for (int& value : init) value = static_cast<int>(pick(2));
    automaton = std::make_unique<b_automaton>(declaration.get(), init.data(), m->Bdd_one(), m->Bdd_zero());
    automaton->sort();
    vector_size = 2 * latch_count + input_count + output_count + local_count;
    explore();
  }

  ~bench_circuit() {
    states.clear();
    automaton.reset();
    declaration.reset();
  }

  void explore() {
    silenced_stderr quiet;
    bddpp_manager* m = declaration->manager_associe();
    std::vector<int> current(vector_size), next(vector_size);
    automaton->etat_init(current.data());
    states.push_back(m->Literals_to_bdd(current.data()));
    for (std::size_t at = 0; at < states.size() && states.size() < max_states; ++at) {
      const bdd state = states[at];
      for (const bdd& cls : automaton->old_sensibilite_entrees(state)) {
        const bdd both = m->Bdd_and(cls, state);
        std::fill(current.begin(), current.end(), 2);
        if (!m->Bdd_is_one_tautologic(both)) m->Bdd_to_literals(both, current.data());
        if (automaton->evaluation_etat_suivant(current.data(), 0, next.data()) == 0) continue;
        const bdd target = m->Bdd_keep_first_variables(m->Literals_to_bdd(next.data()), latch_count);
        bool known = false;
        for (const bdd& s : states) known = known || s == target;
        if (!known && states.size() < max_states) states.push_back(target);
      }
    }
  }
};

bench_circuit& circuit() {
  static bench_circuit built;
  return built;
}

// One analysis per iteration, cycling over the reachable states.
void BM_sensitivity_per_state(benchmark::State& st) {
  bench_circuit& c = circuit();
  silenced_stderr quiet;
  std::size_t at = 0, classes = 0;
  for (auto _ : st) {
    const std::list<bdd> found = c.automaton->old_sensibilite_entrees(c.states[at]);
    classes += found.size();
    benchmark::DoNotOptimize(found);
    at = (at + 1) % c.states.size();
  }
  st.counters["states"] = static_cast<double>(c.states.size());
  st.counters["classes_per_state"] =
      benchmark::Counter(static_cast<double>(classes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_sensitivity_per_state)->Unit(benchmark::kMicrosecond);

// One reaction per iteration, on the first class of each reachable state.
void BM_reaction(benchmark::State& st) {
  bench_circuit& c = circuit();
  bddpp_manager* m = c.declaration->manager_associe();
  std::vector<std::vector<int>> sources;
  {
    silenced_stderr quiet;
    for (const bdd& state : c.states) {
      std::vector<int> v(c.vector_size, 2);
      const bdd both = m->Bdd_and(c.automaton->old_sensibilite_entrees(state).front(), state);
      if (!m->Bdd_is_one_tautologic(both)) m->Bdd_to_literals(both, v.data());
      sources.push_back(v);
    }
  }
  std::vector<int> next(c.vector_size);
  std::size_t at = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(c.automaton->evaluation_etat_suivant(sources[at].data(), 0, next.data()));
    at = (at + 1) % sources.size();
  }
}
BENCHMARK(BM_reaction)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
