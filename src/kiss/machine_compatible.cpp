// The compatibles of an incompletely specified machine: the compatible
// pairs by the closure of the incompatible ones, the implied sets of a set
// of states, the maximal compatibles (cliques of the compatibility graph)
// and the prime compatibles.
#include "machine_minimize_internal.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace cover_internal {

std::size_t size_of(const state_set& set) {
  std::size_t count = 0;
  for (const std::uint64_t word : set) count += static_cast<std::size_t>(__builtin_popcountll(word));
  return count;
}

std::vector<std::size_t> members(const state_set& set) {
  std::vector<std::size_t> out;
  for (std::size_t w = 0; w < set.size(); ++w) {
    for (std::uint64_t word = set[w]; word != 0; word &= word - 1) {
      out.push_back(w * 64 + static_cast<std::size_t>(__builtin_ctzll(word)));
    }
  }
  return out;
}

std::size_t state_set_hash::operator()(const state_set& set) const {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const std::uint64_t word : set) h = (h ^ word) * 0x100000001b3ull;
  return static_cast<std::size_t>(h ^ (h >> 31));
}

std::vector<implied_part> implied_parts(const machine_table& table, const state_set& set) {
  bddpp_manager& m = *table.manager;
  const std::size_t n = table.states();
  std::vector<implied_part> parts{{m.Bdd_one(), empty_set(n), std::string(table.outputs.size(), '-'), false}};
  std::vector<implied_part> cut;
  for (const std::size_t s : members(set)) {
    cut.clear();
    for (implied_part& p : parts) {
      bdd rest = p.condition;
      for (const table_transition& t : table.transitions[s]) {
        if (m.Bdd_is_zero_tautologic(rest) != 0) break;
        const bdd overlap = m.Bdd_and(rest, t.condition);
        if (m.Bdd_is_zero_tautologic(overlap) != 0) continue;
        implied_part q{overlap, p.implied, p.outputs, true};
        if (t.next >= 0) add(q.implied, static_cast<std::size_t>(t.next));
        for (std::size_t c = 0; c < q.outputs.size(); ++c) {
          if (q.outputs[c] == '-') q.outputs[c] = t.outputs[c];
        }
        cut.push_back(std::move(q));
        rest = m.Bdd_and(rest, m.Bdd_not(t.condition));
      }
      if (m.Bdd_is_zero_tautologic(rest) == 0)
        cut.push_back({rest, std::move(p.implied), std::move(p.outputs), p.specified});
    }
    parts.swap(cut);
  }
  return parts;
}

std::vector<state_set> class_set(const machine_table& table, const state_set& members_set) {
  std::vector<state_set> sets;
  for (implied_part& p : implied_parts(table, members_set)) {
    if (size_of(p.implied) < 2 || inside(p.implied, members_set)) continue;
    sets.push_back(std::move(p.implied));
  }
  // Only those inside no other: covering a set covers its subsets.
  std::sort(sets.begin(), sets.end(), [](const state_set& a, const state_set& b) {
    const std::size_t sa = size_of(a);
    const std::size_t sb = size_of(b);
    return sa != sb ? sa > sb : a < b;
  });
  std::vector<state_set> kept;
  for (state_set& s : sets) {
    const bool covered = std::any_of(kept.begin(), kept.end(), [&](const state_set& k) { return inside(s, k); });
    if (!covered) kept.push_back(std::move(s));
  }
  return kept;
}

}  // namespace cover_internal

using namespace cover_internal;

std::vector<std::vector<std::uint64_t>> compatible_pairs(const machine_table& table) {
  bddpp_manager& m = *table.manager;
  const std::size_t n = table.states();
  const auto pair_index = [n](std::size_t p, std::size_t q) { return p < q ? p * n + q : q * n + p; };
  std::vector<char> incompatible(n * n, 0);
  // By pair: the pairs whose compatibility rests on it.
  std::vector<std::vector<std::uint32_t>> resting_on(n * n);
  std::vector<std::size_t> worklist;
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = p + 1; q < n; ++q) {
      const std::size_t here = pair_index(p, q);
      for (const table_transition& tp : table.transitions[p]) {
        for (const table_transition& tq : table.transitions[q]) {
          if (m.Bdds_excl(tp.condition, tq.condition) != 0) continue;
          bool conflict = false;
          for (std::size_t c = 0; c < tp.outputs.size() && !conflict; ++c) {
            conflict = tp.outputs[c] != '-' && tq.outputs[c] != '-' && tp.outputs[c] != tq.outputs[c];
          }
          if (conflict) {
            incompatible[here] = 1;
            break;
          }
          if (tp.next >= 0 && tq.next >= 0 && tp.next != tq.next) {
            resting_on[pair_index(static_cast<std::size_t>(tp.next), static_cast<std::size_t>(tq.next))].push_back(
                static_cast<std::uint32_t>(here));
          }
        }
        if (incompatible[here] != 0) break;
      }
      if (incompatible[here] != 0) worklist.push_back(here);
    }
  }
  // The closure: a pair taken to an incompatible pair is incompatible.
  while (!worklist.empty()) {
    const std::size_t pair = worklist.back();
    worklist.pop_back();
    for (const std::uint32_t resting : resting_on[pair]) {
      if (incompatible[resting] == 0) {
        incompatible[resting] = 1;
        worklist.push_back(resting);
      }
    }
  }
  std::vector<state_set> compatible(n, empty_set(n));
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = 0; q < n; ++q) {
      if (p == q || incompatible[pair_index(p, q)] == 0) add(compatible[p], q);
    }
  }
  return compatible;
}

namespace cover_internal {

namespace {

// Bron and Kerbosch's enumeration of the maximal cliques, with a pivot.
struct clique_search {
  const std::vector<state_set>& adjacent;
  std::size_t bound;
  std::vector<state_set>& out;
  bool overflow = false;

  void run(state_set r, state_set p, state_set x) {
    if (overflow) return;
    if (size_of(p) == 0) {
      if (size_of(x) == 0) {
        if (out.size() >= bound) {
          overflow = true;
          return;
        }
        out.push_back(std::move(r));
      }
      return;
    }
    // The pivot: the vertex of p or x with the most neighbours in p.
    std::size_t pivot = 0;
    std::size_t best = 0;
    bool first = true;
    for (const state_set* from : {&p, &x}) {
      for (const std::size_t u : members(*from)) {
        std::size_t count = 0;
        for (std::size_t w = 0; w < p.size(); ++w)
          count += static_cast<std::size_t>(__builtin_popcountll(p[w] & adjacent[u][w]));
        if (first || count > best) {
          pivot = u;
          best = count;
          first = false;
        }
      }
    }
    state_set candidates = p;
    for (std::size_t w = 0; w < p.size(); ++w) candidates[w] &= ~adjacent[pivot][w];
    for (const std::size_t v : members(candidates)) {
      state_set r2 = r;
      add(r2, v);
      state_set p2 = p;
      state_set x2 = x;
      for (std::size_t w = 0; w < p.size(); ++w) {
        p2[w] &= adjacent[v][w];
        x2[w] &= adjacent[v][w];
      }
      run(std::move(r2), std::move(p2), std::move(x2));
      if (overflow) return;
      p[v / 64] &= ~(std::uint64_t{1} << (v % 64));
      add(x, v);
    }
  }
};

}  // namespace

bool maximal_compatibles(const std::vector<state_set>& compatible_with, std::size_t bound,
                         std::vector<state_set>& out) {
  const std::size_t n = compatible_with.size();
  out.clear();
  state_set all = empty_set(n);
  for (std::size_t s = 0; s < n; ++s) add(all, s);
  // The graph of the search: each state's compatible states but itself.
  std::vector<state_set> adjacent = compatible_with;
  for (std::size_t s = 0; s < n; ++s) adjacent[s][s / 64] &= ~(std::uint64_t{1} << (s % 64));
  clique_search search{adjacent, bound, out};
  search.run(empty_set(n), all, empty_set(n));
  // Larger first, then by their members.
  std::sort(out.begin(), out.end(), [](const state_set& a, const state_set& b) {
    const std::size_t sa = size_of(a);
    const std::size_t sb = size_of(b);
    return sa != sb ? sa > sb : members(a) < members(b);
  });
  return !search.overflow;
}

std::size_t incompatible_clique(const std::vector<state_set>& compatible_with) {
  const std::size_t n = compatible_with.size();
  // The incompatibility graph, and a greedy clique from each state: the
  // largest is kept (any clique is a bound).
  std::vector<state_set> against(n, empty_set(n));
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = 0; q < n; ++q) {
      if (!has(compatible_with[p], q)) add(against[p], q);
    }
  }
  std::size_t best = n == 0 ? 0 : 1;
  for (std::size_t start = 0; start < n; ++start) {
    state_set candidates = against[start];
    std::size_t size = 1;
    while (size_of(candidates) > 0) {
      // The candidate with the most neighbours among the candidates.
      std::size_t chosen = 0;
      std::size_t most = 0;
      bool first = true;
      for (const std::size_t v : members(candidates)) {
        std::size_t count = 0;
        for (std::size_t w = 0; w < candidates.size(); ++w) {
          count += static_cast<std::size_t>(__builtin_popcountll(candidates[w] & against[v][w]));
        }
        if (first || count > most) {
          chosen = v;
          most = count;
          first = false;
        }
      }
      ++size;
      for (std::size_t w = 0; w < candidates.size(); ++w) candidates[w] &= against[chosen][w];
    }
    best = std::max(best, size);
  }
  return best;
}

bool prime_compatibles(const machine_table& table, const std::vector<state_set>& maximal, std::size_t bound,
                       std::vector<compatible>& out) {
  out.clear();
  const std::size_t largest = maximal.empty() ? 0 : size_of(maximal.front());
  std::vector<state_set> level;
  std::unordered_set<state_set, state_set_hash> seen;
  std::size_t listed = 0;
  std::size_t next_maximal = 0;
  for (std::size_t size = largest; size >= 1; --size) {
    // This level: the maximal compatibles of this size and the subsets of
    // one state less of the level above.
    std::vector<state_set> below;
    for (const state_set& above : level) {
      for (const std::size_t s : members(above)) {
        state_set subset = above;
        subset[s / 64] &= ~(std::uint64_t{1} << (s % 64));
        if (seen.insert(subset).second) below.push_back(std::move(subset));
      }
    }
    while (next_maximal < maximal.size() && size_of(maximal[next_maximal]) == size) {
      if (seen.insert(maximal[next_maximal]).second) below.push_back(maximal[next_maximal]);
      ++next_maximal;
    }
    listed += below.size();
    if (listed > bound) {
      out.clear();
      return false;
    }
    const std::size_t primes_above = out.size();
    for (const state_set& members_set : below) {
      std::vector<state_set> implied = class_set(table, members_set);
      // Dominated by a larger prime whose implied sets each lie inside one of these.
      bool dominated = false;
      for (std::size_t k = 0; k < primes_above && !dominated; ++k) {
        const compatible& prime = out[k];
        if (!inside(members_set, prime.members)) continue;
        dominated = std::all_of(prime.implied.begin(), prime.implied.end(), [&](const state_set& i) {
          return std::any_of(implied.begin(), implied.end(), [&](const state_set& j) { return inside(i, j); });
        });
      }
      if (!dominated) out.push_back({members_set, std::move(implied)});
    }
    level = std::move(below);
    if (size == 1) break;
  }
  return true;
}

}  // namespace cover_internal
