// Covers of modes 1 and 2 on functions of 8 to 16 variables: random truth
// tables and random sums of cubes drawn with a fixed seed, majority, parity
// of a few variables, and magnitude comparators. Each run builds a fresh
// manager and the function, then times the cover alone; the counters give the
// number of cubes of the cover and the number of variables.
#include <benchmark/benchmark.h>

#include <functional>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "bddpp.h"

namespace {

using builder = std::function<bdd(bddpp_manager&, int)>;

std::vector<bdd> make_vars(bddpp_manager& m, int n) {
  std::vector<bdd> x;
  for (int i = 0; i < n; ++i) x.push_back(m.New_var_last("x" + std::to_string(i)));
  return x;
}

// Random truth table of density 1/2.
bdd random_table(bddpp_manager& m, int n) {
  const std::vector<bdd> x = make_vars(m, n);
  std::mt19937 rng(1234u + static_cast<unsigned>(n));
  std::vector<bdd> level;
  for (std::size_t i = 0; i < (std::size_t{1} << n); ++i) level.push_back(rng() & 1u ? m.Bdd_one() : m.Bdd_zero());
  for (int k = n - 1; k >= 0; --k) {
    std::vector<bdd> up;
    for (std::size_t i = 0; i < level.size(); i += 2)
      up.push_back(m.Bdd_or(m.Bdd_and(x[static_cast<std::size_t>(k)], level[i + 1]),
                            m.Bdd_and(m.Bdd_not(x[static_cast<std::size_t>(k)]), level[i])));
    level.swap(up);
  }
  return level[0];
}

// Sum of 2n random cubes of 2 to 5 literals.
bdd random_cubes(bddpp_manager& m, int n) {
  const std::vector<bdd> x = make_vars(m, n);
  std::mt19937 rng(99u + static_cast<unsigned>(n));
  bdd f = m.Bdd_zero();
  for (int t = 0; t < 2 * n; ++t) {
    std::vector<int> vars(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) vars[static_cast<std::size_t>(i)] = i;
    std::shuffle(vars.begin(), vars.end(), rng);
    const int size = 2 + static_cast<int>(rng() % 4);
    bdd cube = m.Bdd_one();
    for (int i = 0; i < size; ++i) {
      const bdd& v = x[static_cast<std::size_t>(vars[static_cast<std::size_t>(i)])];
      cube = m.Bdd_and(cube, rng() & 1u ? v : m.Bdd_not(v));
    }
    f = m.Bdd_or(f, cube);
  }
  return f;
}

// More than half of the variables are 1.
bdd majority(bddpp_manager& m, int n) {
  const std::vector<bdd> x = make_vars(m, n);
  // at_least[k]: at least k of the variables seen so far are 1.
  std::vector<bdd> at_least(static_cast<std::size_t>(n) + 2, m.Bdd_zero());
  at_least[0] = m.Bdd_one();
  for (int i = 0; i < n; ++i) {
    for (int k = i + 1; k >= 1; --k)
      at_least[static_cast<std::size_t>(k)] =
          m.Bdd_or(at_least[static_cast<std::size_t>(k)],
                   m.Bdd_and(x[static_cast<std::size_t>(i)], at_least[static_cast<std::size_t>(k) - 1]));
  }
  return at_least[static_cast<std::size_t>(n / 2 + 1)];
}

// Parity of the first four variables, or all the others at 1.
bdd parity_or_all(bddpp_manager& m, int n) {
  const std::vector<bdd> x = make_vars(m, n);
  bdd parity = m.Bdd_zero();
  for (int i = 0; i < 4; ++i) parity = m.Bdd_xor(parity, x[static_cast<std::size_t>(i)]);
  bdd rest = m.Bdd_one();
  for (int i = 4; i < n; ++i) rest = m.Bdd_and(rest, x[static_cast<std::size_t>(i)]);
  return m.Bdd_or(parity, rest);
}

// a < b for two numbers of n/2 bits, the bits of a and b interleaved,
// most significant first.
bdd comparator(bddpp_manager& m, int n) {
  const std::vector<bdd> x = make_vars(m, n);
  bdd less = m.Bdd_zero();
  for (int i = n / 2 - 1; i >= 0; --i) {
    const bdd& a = x[static_cast<std::size_t>(2 * i)];
    const bdd& b = x[static_cast<std::size_t>(2 * i + 1)];
    less = m.Bdd_or(m.Bdd_and(m.Bdd_not(a), b), m.Bdd_and(m.Bdd_xnor(a, b), less));
  }
  return less;
}

void run_cover(benchmark::State& state, const builder& build, int mode) {
  const int n = static_cast<int>(state.range(0));
  std::size_t cubes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bddpp_manager m;
    const bdd f = build(m, n);
    std::list<bdd> cover;
    state.ResumeTiming();
    m.Bdd_sop(f, cover, mode);
    cubes = cover.size();
    benchmark::DoNotOptimize(cover);
    state.PauseTiming();
    cover.clear();
    state.ResumeTiming();
  }
  state.counters["cubes"] = static_cast<double>(cubes);
}

void register_family(const char* name, const builder& build, std::vector<int> sizes) {
  for (int mode : {1, 2}) {
    auto* b = benchmark::RegisterBenchmark((std::string(name) + "/mode" + std::to_string(mode)).c_str(),
                                           [build, mode](benchmark::State& s) { run_cover(s, build, mode); });
    for (int n : sizes) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_family("random_table", random_table, {8, 10, 12, 14, 16});
  register_family("random_cubes", random_cubes, {8, 10, 12, 14, 16});
  register_family("majority", majority, {8, 10, 12, 14, 16});
  register_family("parity4_or_all", parity_or_all, {8, 12, 16});
  register_family("comparator", comparator, {8, 12, 16});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
