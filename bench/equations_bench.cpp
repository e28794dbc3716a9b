// Figures of the equation network on long chains: dating (with and against
// slot order, and a ring that is cut off), the working copy that shares the
// manager, and constant propagation along a chain.
#include "Bddexpression.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A chain of `length` equations n_p = n_(p-1) over the input n_0; with
// `against_slots` each equation reads the slot after its own. With `ring` the
// input is defined by the last equation, closing a cycle.
std::unique_ptr<Bddexpressionwood> chain(int length, bool against_slots, bool ring = false) {
  auto wood = std::make_unique<Bddexpressionwood>();
  std::vector<bdd> v;
  v.reserve(length + 1);
  for (int k = 0; k <= length; ++k) v.push_back(wood->New_var_last("n" + std::to_string(k)));
  const auto at = [&](int p) { return against_slots ? length - p : p; };
  for (int p = 1; p <= length; ++p) {
    new Bddexpression("n", wood.get(), v[at(p)], v[at(p - 1)], 0, 0);
  }
  if (ring) new Bddexpression("n", wood.get(), v[at(0)], v[at(length)], 0, 0);
  return wood;
}

void undate(Bddexpressionwood& wood) {
  for (const int slot : wood.exp_indices) wood.exp_table[slot]->early_date = 0;
  wood.nb_level = 0;
}

void date_chain(benchmark::State& state, bool against_slots, bool ring) {
  auto wood = chain(static_cast<int>(state.range(0)), against_slots, ring);
  for (auto _ : state) {
    state.PauseTiming();
    undate(*wood);
    state.ResumeTiming();
    benchmark::DoNotOptimize(wood->compute_dates());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_date_chain_in_slot_order(benchmark::State& state) { date_chain(state, false, false); }
void BM_date_chain_against_slot_order(benchmark::State& state) { date_chain(state, true, false); }
void BM_date_ring_cut_off(benchmark::State& state) { date_chain(state, false, true); }

void BM_shared_working_copy(benchmark::State& state) {
  auto wood = chain(static_cast<int>(state.range(0)), false);
  wood->compute_dates();
  for (auto _ : state) {
    Bddexpressionwood copy(*wood, Bddexpressionwood::same_manager);
    benchmark::DoNotOptimize(copy.exp_number());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The head of the chain is made constant, which then travels down the whole
// chain; against slot order the readers come before their constants. Each
// substitution restricts by a literal, whose cost grows with the variable
// count, so the whole grows with the square of the length.
void propagate_chain(benchmark::State& state, bool against_slots) {
  const int length = static_cast<int>(state.range(0));
  auto wood = chain(length, against_slots);
  const int head = against_slots ? length - 1 : 1;
  wood->exp_table[head]->right_member = wood->manager->Bdd_one();
  wood->internal_global_build_dependances();
  for (auto _ : state) {
    state.PauseTiming();
    Bddexpressionwood copy(*wood, Bddexpressionwood::same_manager);
    state.ResumeTiming();
    copy.constants_propagation();
    benchmark::DoNotOptimize(copy.exp_number());
  }
  state.SetItemsProcessed(state.iterations() * length);
}

void BM_propagate_chain_in_slot_order(benchmark::State& state) { propagate_chain(state, false); }
void BM_propagate_chain_against_slot_order(benchmark::State& state) { propagate_chain(state, true); }

}  // namespace

BENCHMARK(BM_date_chain_in_slot_order)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_date_chain_against_slot_order)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_date_ring_cut_off)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_shared_working_copy)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_propagate_chain_in_slot_order)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_propagate_chain_against_slot_order)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
