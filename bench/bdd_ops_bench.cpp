// Figures for the BDD engine's conjunction-heavy work: adders, comparators,
// a multiplier bit, conjunctions of random clauses, and the restriction,
// projection and evaluation that the state exploration repeats. Each run
// builds in a fresh manager (nodes are never reclaimed, so a reused manager
// would only measure table lookups); the "nodes" counter is the number of
// nodes the run created.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bddpp.h"

namespace {

// Variables x0, y0, x1, y1, ... interleaved: the good order for adders and
// comparators.
struct two_words {
  bddpp_manager m;
  std::vector<bdd> x;
  std::vector<bdd> y;
  explicit two_words(int bits) {
    for (int i = 0; i < bits; ++i) {
      x.push_back(m.New_var_last("x" + std::to_string(i)));
      y.push_back(m.New_var_last("y" + std::to_string(i)));
    }
  }
};

void report_nodes(benchmark::State& state, long nodes) {
  state.counters["nodes"] = benchmark::Counter(static_cast<double>(nodes));
}

void BM_adder(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  long nodes = 0;
  for (auto _ : state) {
    two_words w(bits);
    bddpp_manager& m = w.m;
    bdd carry = m.Bdd_zero();
    for (int i = 0; i < bits; ++i) {
      const bdd half = m.Bdd_xor(w.x[i], w.y[i]);
      benchmark::DoNotOptimize(m.Bdd_xor(half, carry));
      carry = m.Bdd_or(m.Bdd_and(w.x[i], w.y[i]), m.Bdd_and(half, carry));
    }
    nodes = m.next_global_id;
  }
  report_nodes(state, nodes);
}
BENCHMARK(BM_adder)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

// x < y, most significant bit first, with the words in reverse order so the
// diagram is built from the bottom of the order.
void BM_comparator(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  long nodes = 0;
  for (auto _ : state) {
    two_words w(bits);
    bddpp_manager& m = w.m;
    bdd less = m.Bdd_zero();
    for (int i = 0; i < bits; ++i) {
      const bdd below = m.Bdd_and(m.Bdd_not(w.x[i]), w.y[i]);
      less = m.Bdd_or(below, m.Bdd_and(m.Bdd_xnor(w.x[i], w.y[i]), less));
    }
    benchmark::DoNotOptimize(less);
    nodes = m.next_global_id;
  }
  report_nodes(state, nodes);
}
BENCHMARK(BM_comparator)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

// The middle output bit of an n x n multiplier, by shift and add: diagrams
// grow exponentially whatever the order, millions of nodes at n = 11.
void BM_multiplier_bit(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  long nodes = 0;
  for (auto _ : state) {
    two_words w(bits);
    bddpp_manager& m = w.m;
    std::vector<bdd> sum(static_cast<std::size_t>(2 * bits), m.Bdd_zero());
    for (int i = 0; i < bits; ++i) {
      bdd carry = m.Bdd_zero();
      for (int j = 0; j < bits && i + j < bits; ++j) {
        const bdd p = m.Bdd_and(w.x[i], w.y[j]);
        bdd& s = sum[static_cast<std::size_t>(i + j)];
        const bdd half = m.Bdd_xor(s, p);
        const bdd next_carry = m.Bdd_or(m.Bdd_and(s, p), m.Bdd_and(half, carry));
        s = m.Bdd_xor(half, carry);
        carry = next_carry;
      }
    }
    benchmark::DoNotOptimize(sum[static_cast<std::size_t>(bits - 1)]);
    nodes = m.next_global_id;
  }
  report_nodes(state, nodes);
}
BENCHMARK(BM_multiplier_bit)->Arg(8)->Arg(10)->Arg(11)->Unit(benchmark::kMillisecond);

// Conjunction of random three-literal clauses over `vars` variables.
void BM_random_clauses(benchmark::State& state) {
  const int vars = static_cast<int>(state.range(0));
  const int clauses = static_cast<int>(state.range(1));
  long nodes = 0;
  for (auto _ : state) {
    bddpp_manager m;
    std::vector<bdd> v;
    for (int i = 0; i < vars; ++i) v.push_back(m.New_var_last("v" + std::to_string(i)));
    std::mt19937 random(7);
    bdd f = m.Bdd_one();
    for (int c = 0; c < clauses; ++c) {
      bdd clause = m.Bdd_zero();
      for (int k = 0; k < 3; ++k) {
        const bdd& lit = v[random() % static_cast<unsigned>(vars)];
        clause = m.Bdd_or(clause, random() % 2 == 0 ? lit : m.Bdd_not(lit));
      }
      f = m.Bdd_and(f, clause);
    }
    benchmark::DoNotOptimize(f);
    nodes = m.next_global_id;
  }
  report_nodes(state, nodes);
}
BENCHMARK(BM_random_clauses)->Args({16, 40})->Args({20, 60})->Args({24, 80})->Unit(benchmark::kMillisecond);

// A function with many nodes, built once, for the per-state operations.
struct big_function {
  two_words w{10};
  bdd f;
  big_function() {
    bddpp_manager& m = w.m;
    std::mt19937 random(11);
    f = m.Bdd_zero();
    for (int t = 0; t < 60; ++t) {
      bdd term = m.Bdd_one();
      for (int k = 0; k < 6; ++k) {
        const int i = static_cast<int>(random() % 10);
        term = m.Bdd_and(term, random() % 2 == 0 ? w.x[i] : m.Bdd_not(w.y[i]));
      }
      f = m.Bdd_xor(f, term);
    }
  }
};

// Restriction by many random cubes over the first half of the order, as the
// exploration restricts every equation by every state.
void BM_restriction(benchmark::State& state) {
  big_function b;
  bddpp_manager& m = b.w.m;
  std::mt19937 random(3);
  std::vector<bdd> cubes;
  std::vector<int> v(static_cast<std::size_t>(m.nb_vars), 2);
  for (int c = 0; c < 256; ++c) {
    for (long i = 0; i < m.nb_vars / 2; ++i) v[static_cast<std::size_t>(i)] = static_cast<int>(random() % 2);
    cubes.push_back(m.Literals_to_bdd(v.data()));
  }
  for (auto _ : state) {
    for (const bdd& c : cubes) benchmark::DoNotOptimize(m.Bdd_cube_reduce(b.f, c));
  }
  report_nodes(state, m.next_global_id);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_restriction)->Unit(benchmark::kMillisecond);

void BM_keep_first_variables(benchmark::State& state) {
  long nodes = 0;
  for (auto _ : state) {
    big_function b;
    for (long n = 2; n < b.w.m.nb_vars; n += 4) benchmark::DoNotOptimize(b.w.m.Bdd_keep_first_variables(b.f, n));
    nodes = b.w.m.next_global_id;
  }
  report_nodes(state, nodes);
}
BENCHMARK(BM_keep_first_variables)->Unit(benchmark::kMillisecond);

// Three-valued evaluation with a third of the entries absent.
void BM_evaluation(benchmark::State& state) {
  big_function b;
  bddpp_manager& m = b.w.m;
  std::mt19937 random(5);
  std::vector<std::vector<int>> vectors;
  for (int k = 0; k < 256; ++k) {
    std::vector<int> v(static_cast<std::size_t>(m.nb_vars));
    for (int& value : v) value = static_cast<int>(random() % 3);
    vectors.push_back(v);
  }
  for (auto _ : state) {
    for (const auto& v : vectors) benchmark::DoNotOptimize(m.Bdd_eval_for_literal(b.f, v.data()));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_evaluation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
