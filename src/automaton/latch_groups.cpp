// Latch groups: words from the names, components of the word dependency
// graph, and the kind of each word from its next-state functions.
#include "latch_groups.h"

#include "b_automaton.h"
#include "latch_functions.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace {

struct word {
  std::string name;
  std::vector<int> bits;  // named words by bit number, the others in latch order
  bool named = false;
};

// NAME[K]SUFFIX: the word's key "NAME[]SUFFIX" and K; false for another name.
bool word_of_name(const std::string& name, std::string& key, long& bit) {
  const std::size_t close = name.rfind(']');
  if (close == std::string::npos) return false;
  const std::size_t open = name.rfind('[', close);
  if (open == std::string::npos || open + 1 == close || close - open > 10) return false;
  for (std::size_t i = open + 1; i < close; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  key = name.substr(0, open) + "[]" + name.substr(close + 1);
  bit = std::atol(name.substr(open + 1, close - open - 1).c_str());
  return true;
}

// Strongly connected components of a graph given by its successor lists,
// numbered in reverse topological order (Tarjan's algorithm, iterative).
std::vector<int> components(const std::vector<std::vector<int>>& next) {
  const int n = static_cast<int>(next.size());
  std::vector<int> index(static_cast<std::size_t>(n), -1);
  std::vector<int> low(static_cast<std::size_t>(n), 0);
  std::vector<int> component(static_cast<std::size_t>(n), -1);
  std::vector<char> on_stack(static_cast<std::size_t>(n), 0);
  std::vector<int> stack;
  int counter = 0;
  int found = 0;
  for (int root = 0; root < n; ++root) {
    if (index[static_cast<std::size_t>(root)] >= 0) continue;
    std::vector<std::pair<int, std::size_t>> calls{{root, 0}};
    index[static_cast<std::size_t>(root)] = low[static_cast<std::size_t>(root)] = counter++;
    stack.push_back(root);
    on_stack[static_cast<std::size_t>(root)] = 1;
    while (!calls.empty()) {
      auto& [v, edge] = calls.back();
      const std::size_t at = static_cast<std::size_t>(v);
      if (edge < next[at].size()) {
        const int w = next[at][edge++];
        const std::size_t wt = static_cast<std::size_t>(w);
        if (index[wt] < 0) {
          index[wt] = low[wt] = counter++;
          stack.push_back(w);
          on_stack[wt] = 1;
          calls.emplace_back(w, 0);
        } else if (on_stack[wt] != 0) {
          low[at] = std::min(low[at], index[wt]);
        }
        continue;
      }
      if (low[at] == index[at]) {
        for (;;) {
          const int w = stack.back();
          stack.pop_back();
          on_stack[static_cast<std::size_t>(w)] = 0;
          component[static_cast<std::size_t>(w)] = found;
          if (w == v) break;
        }
        ++found;
      }
      const int done = v;
      calls.pop_back();
      if (!calls.empty()) {
        const std::size_t parent = static_cast<std::size_t>(calls.back().first);
        low[parent] = std::min(low[parent], low[static_cast<std::size_t>(done)]);
      }
    }
  }
  return component;
}

double count_of(bddpp_manager& m, const bdd& f, const bdd_var_set& over) {
  const std::string text = Bdd_count_minterms(m, f, over);
  return text.empty() ? 0.0 : std::strtod(text.c_str(), nullptr);
}

// The examination of one word on its functions.
class word_examiner {
 public:
  // `registers_named`: the netlist names its registers (NAME[K]).
  word_examiner(b_automaton& automaton, const latch_functions& functions, const word& w,
                const reached_projection& values, bool registers_named)
      : m_(*automaton.manager_associe()), f_(functions), w_(w), values_(values), registers_named_(registers_named) {
    std::vector<long> bits(w.bits.begin(), w.bits.end());
    vars_ = bdd_var_set(m_, bits);
    in_word_.assign(static_cast<std::size_t>(functions.latches()), 0);
    for (const int b : w.bits) in_word_[static_cast<std::size_t>(b)] = 1;
    for (const int b : w.bits) {
      std::vector<int> in;
      for (const int r : functions.read_by_next(b)) {
        if (r != b && in_word_[static_cast<std::size_t>(r)] != 0) in.push_back(r);
      }
      reads_.push_back(in);
    }
  }

  // `read`: some next-state function or output reads the word; `observed`:
  // one outside the word does. A word of several bits that only reads
  // itself may still be a machine whose outputs never change.
  group_kind kind(bool read, bool observed) {
    if (!read || (w_.bits.size() == 1 && !observed) || (values_.known && values_.count == "1")) {
      return group_kind::constant_or_unused;
    }
    const std::size_t n = w_.bits.size();
    bool none = true;
    for (const std::vector<int>& in : reads_) none = none && in.empty();
    if (n == 1) {
      const std::vector<int>& own = f_.read_by_next(w_.bits.front());
      const bool self = std::find(own.begin(), own.end(), w_.bits.front()) != own.end();
      return self ? group_kind::other_data_path : group_kind::shift_register;
    }
    if (none) return group_kind::loaded_word;
    if (is_chain() && shifts()) return group_kind::shift_register;
    // Counting needs the order of the bits, which only names give.
    if (w_.named && counts()) return group_kind::counter;
    // Bits that read one another without a cycle compute slice by slice
    // (an adder, an accumulator). Without register names, the bits of one
    // word are only known to be connected, and such bits may be any state
    // machine's.
    if (registers_named_ && acyclic()) return group_kind::other_data_path;
    return group_kind::controller;
  }

 private:
  // Every bit but one reads exactly one other bit, no two the same one, and
  // the one left (the first) reads none or several: not a ring.
  bool is_chain() const {
    std::set<int> preds;
    std::size_t single = 0;
    for (const std::vector<int>& in : reads_) {
      if (in.size() != 1) continue;
      ++single;
      if (!preds.insert(in.front()).second) return false;
    }
    return single + 1 == reads_.size();
  }

  // Each bit but the first, whatever the rest of the circuit, takes the
  // value of the bit before it, keeps its own, or takes a constant: shifting,
  // holding and loading, each stage under a condition of its own.
  bool shifts() {
    for (std::size_t i = 0; i < w_.bits.size(); ++i) {
      if (reads_[i].size() != 1) continue;
      const int b = w_.bits[i];
      if (f_.next(b).node() == nullptr) return true;
      const bdd before = m_.Bdd_var_by_index(reads_[i].front());
      const bdd self = m_.Bdd_var_by_index(b);
      const bdd& next = f_.next(b);
      // The next value at each value of (before, self), as functions of the rest.
      bdd at[2][2];
      for (int p = 0; p < 2; ++p) {
        for (int q = 0; q < 2; ++q) {
          at[p][q] = m_.Bdd_cube_reduce(
              next, m_.Bdd_and(p != 0 ? before : m_.Bdd_not(before), q != 0 ? self : m_.Bdd_not(self)));
        }
      }
      const auto pattern = [&](int v00, int v01, int v10, int v11) {
        const int values[2][2] = {{v00, v01}, {v10, v11}};
        bdd all = m_.Bdd_one();
        for (int p = 0; p < 2; ++p) {
          for (int q = 0; q < 2; ++q) all = m_.Bdd_and(all, values[p][q] != 0 ? at[p][q] : m_.Bdd_not(at[p][q]));
        }
        return all;
      };
      const bdd regular = m_.Bdd_or(m_.Bdd_or(pattern(0, 0, 0, 0), pattern(1, 1, 1, 1)),
                                    m_.Bdd_or(pattern(0, 0, 1, 1), pattern(0, 1, 0, 1)));
      if (m_.Bdd_is_one_tautologic(regular) == 0) return false;
    }
    return true;
  }

  // Whether, wherever `region` holds, the next value of the word does not
  // depend on the word.
  bool loads_on(const bdd& region) {
    for (const int b : w_.bits) {
      const bdd& next = f_.next(b);
      const bdd high = Bdd_and_exists(m_, region, next, vars_);
      const bdd low = Bdd_and_exists(m_, region, m_.Bdd_not(next), vars_);
      if (m_.Bdd_is_zero_tautologic(m_.Bdd_and(high, low)) == 0) return false;
    }
    return true;
  }

  // No cycle among the bits, apart from each bit reading itself.
  bool acyclic() const {
    std::vector<std::vector<int>> next(reads_.size());
    std::map<int, int> position;
    for (std::size_t i = 0; i < w_.bits.size(); ++i) position[w_.bits[i]] = static_cast<int>(i);
    for (std::size_t i = 0; i < reads_.size(); ++i) {
      for (const int r : reads_[i]) next[i].push_back(position[r]);
    }
    const std::vector<int> component = components(next);
    std::set<int> distinct(component.begin(), component.end());
    return distinct.size() == reads_.size();
  }

  // In the order of its bits (the first the lowest), the next value is the
  // value, plus one, minus one, or a value that does not depend on it; the
  // word counts up (or down) from at least half its values, and from almost
  // all of them under one and the same condition.
  bool counts() {
    for (const int b : w_.bits) {
      if (f_.next(b).node() == nullptr) return false;
    }
    const bdd reach = values_.known ? values_.states : m_.Bdd_one();
    bdd up = m_.Bdd_one();
    bdd down = m_.Bdd_one();
    bdd hold = m_.Bdd_one();
    bdd all_ones = m_.Bdd_one();
    bdd all_zeros = m_.Bdd_one();
    for (const int b : w_.bits) {
      const bdd bit = m_.Bdd_var_by_index(b);
      const bdd& next = f_.next(b);
      up = m_.Bdd_and(up, m_.Bdd_xnor(next, m_.Bdd_xor(bit, all_ones)));
      down = m_.Bdd_and(down, m_.Bdd_xnor(next, m_.Bdd_xor(bit, all_zeros)));
      hold = m_.Bdd_and(hold, m_.Bdd_xnor(next, bit));
      all_ones = m_.Bdd_and(all_ones, bit);
      all_zeros = m_.Bdd_and(all_zeros, m_.Bdd_not(bit));
    }
    const bdd other = m_.Bdd_and(m_.Bdd_not(m_.Bdd_or(m_.Bdd_or(up, down), hold)), reach);
    if (!loads_on(other)) return false;
    const double values = count_of(m_, reach, vars_);
    return uniform(m_.Bdd_and(up, reach), values) || uniform(m_.Bdd_and(down, reach), values);
  }

  // Whether the moves `moves` (over the word and the rest) leave from at
  // least half the `values` and from three quarters of those under one and
  // the same condition. The condition is looked for at a few values: a
  // value where the word is cleared or loaded may also look like a move.
  bool uniform(const bdd& moves, double values) {
    if (m_.Bdd_is_zero_tautologic(moves) != 0) return false;
    std::vector<long> rest;
    for (const long id : *moves.node()->support) {
      const long index = m_.index_of_id[static_cast<std::size_t>(id)];
      if (!vars_.contains(index)) rest.push_back(index);
    }
    const bdd_var_set rest_vars(m_, rest);
    const bdd from = Bdd_exists(m_, moves, rest_vars);
    const double leaving = count_of(m_, from, vars_);
    if (2 * leaving < values) return false;
    bdd left = from;
    for (int tries = 0; tries < 4 && m_.Bdd_is_zero_tautologic(left) == 0; ++tries) {
      // One value of the word, every bit fixed.
      std::vector<int> path(static_cast<std::size_t>(m_.nb_vars), 2);
      const bdd one_value = m_.Bdd_satisfy(left);
      if (m_.Bdd_is_one_tautologic(one_value) == 0) m_.Bdd_to_literals(one_value, path.data());
      bdd_literal_list literals;
      for (const int b : w_.bits) literals.emplace_back(b, path[static_cast<std::size_t>(b)] == 1 ? 1 : 0);
      std::sort(literals.begin(), literals.end());
      const bdd condition = m_.Bdd_cube_reduce(moves, m_.Bdd_cube_from_literals(literals));
      const bdd same = m_.Bdd_and(m_.Bdd_not(Bdd_exists(m_, m_.Bdd_xor(moves, condition), rest_vars)), from);
      if (4 * count_of(m_, same, vars_) >= 3 * leaving) return true;
      left = m_.Bdd_and(left, m_.Bdd_not(same));
    }
    return false;
  }

  bddpp_manager& m_;
  const latch_functions& f_;
  const word& w_;
  const reached_projection& values_;
  bool registers_named_;
  bdd_var_set vars_;
  std::vector<char> in_word_;
  std::vector<std::vector<int>> reads_;  // by bit: the other bits it reads
};

}  // namespace

std::string kind_name(group_kind kind) {
  switch (kind) {
    case group_kind::controller:
      return "controller";
    case group_kind::counter:
      return "counter";
    case group_kind::shift_register:
      return "shift register";
    case group_kind::loaded_word:
      return "loaded word";
    case group_kind::constant_or_unused:
      return "constant-or-unused";
    case group_kind::other_data_path:
      return "other data path";
  }
  return "other data path";
}

std::vector<latch_group> latch_groups(b_automaton& automaton, const latch_functions& functions,
                                      const std::vector<std::string>& names, const projections_of& reached) {
  const int n = functions.latches();
  // Words from the names.
  std::vector<word> words;
  std::map<std::string, std::size_t> word_of_key;
  std::vector<std::vector<std::pair<long, int>>> numbered;
  std::vector<int> word_of_latch(static_cast<std::size_t>(n), -1);
  for (int k = 0; k < n; ++k) {
    std::string key;
    long bit = 0;
    if (!word_of_name(names[static_cast<std::size_t>(k)], key, bit)) {
      key = names[static_cast<std::size_t>(k)];
      bit = -1;
    }
    const auto found = word_of_key.find(key);
    std::size_t w = words.size();
    if (found == word_of_key.end() || bit < 0) {
      words.push_back(word{bit < 0 ? names[static_cast<std::size_t>(k)] : key, {}, bit >= 0});
      numbered.emplace_back();
      if (bit >= 0) word_of_key[key] = w;
    } else {
      w = found->second;
    }
    numbered[w].emplace_back(bit, k);
    word_of_latch[static_cast<std::size_t>(k)] = static_cast<int>(w);
  }
  for (std::size_t w = 0; w < words.size(); ++w) {
    std::sort(numbered[w].begin(), numbered[w].end());
    for (const auto& [bit, k] : numbered[w]) words[w].bits.push_back(k);
  }

  // In a netlist whose latches bear no register names (no NAME[K]), the
  // latches that read one another, directly or through others, are one
  // word: nothing tells its registers apart. Where names give registers, a
  // latch of no index is a register of its own.
  const bool any_named = std::any_of(words.begin(), words.end(), [](const word& w) { return w.named; });
  if (!any_named) {
    std::vector<int> root(words.size());
    for (std::size_t w = 0; w < words.size(); ++w) root[w] = static_cast<int>(w);
    const std::function<int(int)> find = [&](int w) {
      while (root[static_cast<std::size_t>(w)] != w)
        w = root[static_cast<std::size_t>(w)] = root[static_cast<std::size_t>(root[static_cast<std::size_t>(w)])];
      return w;
    };
    for (int k = 0; k < n; ++k) {
      const int w = word_of_latch[static_cast<std::size_t>(k)];
      if (words[static_cast<std::size_t>(w)].named) continue;
      for (const int r : functions.read_by_next(k)) {
        const int v = word_of_latch[static_cast<std::size_t>(r)];
        if (!words[static_cast<std::size_t>(v)].named) root[static_cast<std::size_t>(find(w))] = find(v);
      }
    }
    std::vector<word> joined;
    std::map<int, std::size_t> joined_of;
    std::vector<int> moved(words.size());
    for (std::size_t w = 0; w < words.size(); ++w) {
      const int r = words[w].named ? static_cast<int>(w) : find(static_cast<int>(w));
      const auto found = joined_of.find(r);
      if (found == joined_of.end()) {
        joined_of[r] = joined.size();
        moved[w] = static_cast<int>(joined.size());
        joined.push_back(words[w]);
      } else {
        moved[w] = static_cast<int>(found->second);
        std::vector<int>& bits = joined[found->second].bits;
        bits.insert(bits.end(), words[w].bits.begin(), words[w].bits.end());
        std::sort(bits.begin(), bits.end());
      }
    }
    for (int& w : word_of_latch) w = moved[static_cast<std::size_t>(w)];
    words.swap(joined);
  }

  // Components of the word graph; the words of no name in one component
  // are one word.
  std::vector<std::vector<int>> next(words.size());
  for (std::size_t w = 0; w < words.size(); ++w) {
    std::set<int> to;
    for (const int b : words[w].bits) {
      for (const int r : functions.read_by_next(b)) to.insert(word_of_latch[static_cast<std::size_t>(r)]);
    }
    next[w].assign(to.begin(), to.end());
  }
  const std::vector<int> component = components(next);
  std::vector<word> merged;
  std::vector<int> component_of;
  std::map<int, std::size_t> anonymous_of;
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (words[w].named) {
      merged.push_back(words[w]);
      component_of.push_back(component[w]);
      continue;
    }
    const auto found = anonymous_of.find(component[w]);
    if (found == anonymous_of.end()) {
      anonymous_of[component[w]] = merged.size();
      merged.push_back(words[w]);
      component_of.push_back(component[w]);
    } else {
      std::vector<int>& bits = merged[found->second].bits;
      bits.insert(bits.end(), words[w].bits.begin(), words[w].bits.end());
      std::sort(bits.begin(), bits.end());
    }
  }

  // Who reads each latch, outside its own word.
  std::vector<int> merged_of(static_cast<std::size_t>(n), -1);
  for (std::size_t w = 0; w < merged.size(); ++w) {
    for (const int b : merged[w].bits) merged_of[static_cast<std::size_t>(b)] = static_cast<int>(w);
  }
  std::vector<char> read(merged.size(), 0);
  std::vector<char> read_outside(merged.size(), 0);
  for (int k = 0; k < n; ++k) {
    for (const int r : functions.read_by_next(k)) {
      const std::size_t w = static_cast<std::size_t>(merged_of[static_cast<std::size_t>(r)]);
      read[w] = 1;
      if (static_cast<int>(w) != merged_of[static_cast<std::size_t>(k)]) read_outside[w] = 1;
    }
  }
  for (std::size_t c = 0; c < functions.outputs(); ++c) {
    for (const int r : functions.read_by_output(c)) {
      read[static_cast<std::size_t>(merged_of[static_cast<std::size_t>(r)])] = 1;
      read_outside[static_cast<std::size_t>(merged_of[static_cast<std::size_t>(r)])] = 1;
    }
  }

  std::vector<std::vector<int>> sets;
  for (const word& w : merged) sets.push_back(w.bits);
  const std::vector<reached_projection> values = reached(sets);

  // The kinds, then the groups: the controller words of a component together.
  std::vector<latch_group> groups;
  std::map<int, std::size_t> controller_of;
  for (std::size_t w = 0; w < merged.size(); ++w) {
    word_examiner examiner(automaton, functions, merged[w], values[w], any_named);
    const group_kind kind = examiner.kind(read[w] != 0, read_outside[w] != 0);
    if (kind == group_kind::controller) {
      const auto found = controller_of.find(component_of[w]);
      if (found != controller_of.end()) {
        latch_group& g = groups[found->second];
        g.latches.insert(g.latches.end(), merged[w].bits.begin(), merged[w].bits.end());
        g.name += "+" + merged[w].name;
        g.values.clear();
        continue;
      }
      controller_of[component_of[w]] = groups.size();
    }
    groups.push_back(latch_group{kind, merged[w].bits, merged[w].name, values[w].known ? values[w].count : ""});
  }
  for (latch_group& g : groups) std::sort(g.latches.begin(), g.latches.end());
  std::sort(groups.begin(), groups.end(),
            [](const latch_group& a, const latch_group& b) { return a.latches.front() < b.latches.front(); });
  return groups;
}
