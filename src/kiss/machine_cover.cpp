// The smallest closed cover of compatibles of an incompletely specified
// machine, by branch and bound over the prime compatibles, and the machine
// made of the cover.
#include "machine_minimize_internal.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

using namespace cover_internal;

namespace {

// Branch and bound: each step takes the obligation (a state not covered
// yet, or an implied set of a chosen compatible inside none of them) with
// the fewest candidates and tries each candidate that holds it.
class cover_search {
 public:
  cover_search(const std::vector<compatible>& candidates, const std::vector<state_set>& compatible_with,
               std::size_t steps)
      : candidates_(candidates), compatible_with_(compatible_with), n_(compatible_with.size()), steps_left_(steps) {
    holding_state_.resize(n_);
    for (std::size_t k = 0; k < candidates_.size(); ++k) {
      for (const std::size_t s : members(candidates_[k].members)) holding_state_[s].push_back(k);
    }
  }

  // The best cover found from `best` on (its indexes into the candidates);
  // whether the search ran to its end.
  bool run(std::vector<std::size_t>& best) {
    best_ = best;
    best_size_ = best.empty() ? n_ + 1 : best.size();
    std::vector<std::size_t> chosen;
    search(chosen, empty_set(n_));
    best = best_;
    return !stopped_;
  }
  std::size_t steps() const { return steps_taken_; }

 private:
  const std::vector<std::size_t>& holding(const state_set& set) {
    const std::vector<std::size_t> m = members(set);
    if (m.size() == 1) return holding_state_[m.front()];
    auto [where, fresh] = holding_set_.emplace(set, std::vector<std::size_t>{});
    if (fresh) {
      for (const std::size_t k : holding_state_[m.front()]) {
        if (inside(set, candidates_[k].members)) where->second.push_back(k);
      }
    }
    return where->second;
  }

  // States among `open` pairwise incompatible, chosen greedily.
  std::size_t lower_bound(const state_set& open) const {
    std::size_t count = 0;
    state_set left = open;
    while (size_of(left) > 0) {
      const std::size_t v = members(left).front();
      ++count;
      for (std::size_t w = 0; w < left.size(); ++w) left[w] &= ~compatible_with_[v][w];
    }
    return count;
  }

  void search(std::vector<std::size_t>& chosen, const state_set& covered) {
    if (stopped_) return;
    // The open obligations: states not covered, implied sets inside no
    // chosen compatible.
    state_set open = empty_set(n_);
    for (std::size_t s = 0; s < n_; ++s) {
      if (!has(covered, s)) add(open, s);
    }
    const std::vector<std::size_t>* best_choice = nullptr;
    const auto consider = [&](const state_set& obligation) {
      const std::vector<std::size_t>& choice = holding(obligation);
      if (best_choice == nullptr || choice.size() < best_choice->size()) best_choice = &choice;
    };
    bool implied_open = false;
    for (const std::size_t k : chosen) {
      for (const state_set& implied : candidates_[k].implied) {
        const bool held = std::any_of(chosen.begin(), chosen.end(),
                                      [&](std::size_t j) { return inside(implied, candidates_[j].members); });
        if (!held) {
          implied_open = true;
          consider(implied);
        }
      }
    }
    const std::size_t bound = lower_bound(open);
    if (bound == 0 && !implied_open) {
      if (chosen.size() < best_size_) {
        best_ = chosen;
        best_size_ = chosen.size();
      }
      return;
    }
    if (chosen.size() + std::max<std::size_t>(bound, 1) >= best_size_) return;
    for (const std::size_t s : members(open)) consider(state_set(members_of(s)));
    // The candidates holding the obligation, those covering the most open
    // states first, then those with the fewest implied sets.
    std::vector<std::size_t> order = *best_choice;
    std::vector<std::size_t> gain(candidates_.size(), 0);
    for (const std::size_t k : order) {
      for (std::size_t w = 0; w < open.size(); ++w) {
        gain[k] += static_cast<std::size_t>(__builtin_popcountll(open[w] & candidates_[k].members[w]));
      }
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (gain[a] != gain[b]) return gain[a] > gain[b];
      return candidates_[a].implied.size() < candidates_[b].implied.size();
    });
    for (const std::size_t k : order) {
      if (std::find(chosen.begin(), chosen.end(), k) != chosen.end()) continue;
      if (steps_taken_ >= steps_left_) {
        stopped_ = true;
        return;
      }
      ++steps_taken_;
      chosen.push_back(k);
      state_set more = covered;
      for (std::size_t w = 0; w < more.size(); ++w) more[w] |= candidates_[k].members[w];
      search(chosen, more);
      chosen.pop_back();
      if (stopped_) return;
      if (chosen.size() + 1 >= best_size_) return;
    }
  }

  state_set members_of(std::size_t s) const {
    state_set set = empty_set(n_);
    add(set, s);
    return set;
  }

  const std::vector<compatible>& candidates_;
  const std::vector<state_set>& compatible_with_;
  std::size_t n_;
  std::size_t steps_left_;
  std::size_t steps_taken_ = 0;
  bool stopped_ = false;
  std::vector<std::vector<std::size_t>> holding_state_;  // by state: the candidates holding it
  std::unordered_map<state_set, std::vector<std::size_t>, state_set_hash> holding_set_;
  std::vector<std::size_t> best_;
  std::size_t best_size_ = 0;
};

// The candidates when the primes are too many to list: the maximal
// compatibles, the implied sets met from them (and from those, up to a
// bound) and the single states. Each obligation of a cover is a compatible
// inside some maximal one, so a cover exists among them.
std::vector<compatible> heuristic_candidates(const machine_table& table, const std::vector<state_set>& maximal,
                                             std::size_t bound) {
  const std::size_t n = table.states();
  std::vector<compatible> out;
  std::unordered_map<state_set, bool, state_set_hash> seen;
  std::vector<state_set> queue;
  for (std::size_t s = 0; s < n; ++s) {
    state_set single = empty_set(n);
    add(single, s);
    queue.push_back(std::move(single));
  }
  queue.insert(queue.end(), maximal.begin(), maximal.end());
  for (std::size_t at = 0; at < queue.size() && out.size() < bound; ++at) {
    if (!seen.emplace(queue[at], true).second) continue;
    compatible c{queue[at], class_set(table, queue[at])};
    for (const state_set& implied : c.implied) queue.push_back(implied);
    out.push_back(std::move(c));
  }
  return out;
}

// The machine whose states are the compatibles of `cover`, the one holding
// state 0 first.
machine_table machine_of_cover(const machine_table& table, std::vector<state_set> cover) {
  const std::size_t n = table.states();
  const auto start = std::find_if(cover.begin(), cover.end(), [](const state_set& c) { return has(c, 0); });
  std::rotate(cover.begin(), start, start + 1);
  machine_table result;
  result.manager = table.manager;
  result.inputs = table.inputs;
  result.outputs = table.outputs;
  result.input_vars = table.input_vars;
  result.output_vars = table.output_vars;
  std::set<std::string> used;
  for (const state_set& c : cover) {
    const std::vector<std::size_t> m = members(c);
    std::string name;
    for (const std::size_t s : m) {
      if (used.count(table.names[s]) == 0) {
        name = table.names[s];
        break;
      }
    }
    if (name.empty()) {
      name = table.names[m.front()];
      while (used.count(name) != 0) name += "'";
    }
    used.insert(name);
    result.names.push_back(name);
  }
  bddpp_manager& mgr = *table.manager;
  for (const state_set& c : cover) {
    std::vector<table_transition> out;
    for (implied_part& p : implied_parts(table, c)) {
      if (!p.specified) continue;
      int next = -1;
      if (size_of(p.implied) > 0) {
        for (std::size_t k = 0; k < cover.size(); ++k) {
          if (inside(p.implied, cover[k])) {
            next = static_cast<int>(k);
            break;
          }
        }
      }
      if (next < 0 && p.outputs.find_first_not_of('-') == std::string::npos) continue;
      const auto same = std::find_if(
          out.begin(), out.end(), [&](const table_transition& t) { return t.next == next && t.outputs == p.outputs; });
      if (same != out.end()) {
        same->condition = mgr.Bdd_or(same->condition, p.condition);
      } else {
        out.push_back({p.condition, next, p.outputs});
      }
    }
    result.transitions.push_back(std::move(out));
  }
  static_cast<void>(n);
  result.deterministic = true;
  machine_table numbered = renumbered(std::move(result));
  numbered.complete = numbered.fully_specified();
  return numbered;
}

}  // namespace

cover_result minimize_incomplete(const machine_table& table, const cover_options& options) {
  cover_result result;
  const std::vector<state_set> compatible_with = compatible_pairs(table);
  result.lower_bound = incompatible_clique(compatible_with);
  std::vector<state_set> maximal;
  const bool all_maximal = maximal_compatibles(compatible_with, options.compatibles, maximal);
  result.maximal = maximal.size();
  std::vector<compatible> candidates;
  bool primes = all_maximal && prime_compatibles(table, maximal, options.compatibles, candidates);
  if (primes) {
    result.primes = candidates.size();
  } else {
    // Too many maximal compatibles or compatibles: when the maximal ones
    // could not all be listed, the cover is made from those found and the
    // single states.
    candidates = heuristic_candidates(table, maximal, options.compatibles);
  }
  cover_search search(candidates, compatible_with, options.search_steps);
  std::vector<std::size_t> best;
  const bool finished = search.run(best);
  result.steps = search.steps();
  std::vector<state_set> cover;
  for (const std::size_t k : best) cover.push_back(candidates[k].members);
  if (cover.empty()) {
    // No cover within the bound: the machine's own states.
    for (std::size_t s = 0; s < table.states(); ++s) {
      cover.push_back(empty_set(table.states()));
      add(cover.back(), s);
    }
  }
  result.table = machine_of_cover(table, std::move(cover));
  result.exact = (primes && finished) || result.table.states() <= result.lower_bound;
  return result;
}
