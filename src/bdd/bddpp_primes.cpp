// Prime implicants of a function: the ternary expansion kept as a graph with
// one node per distinct sub-function, and the list of the replace-first-
// implied rule simulated on cube bit sets (see bddpp_cover.cpp for how these
// give the lists of the plain expansion tree).
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bddpp.h"
#include "bddpp_cover_internal.h"
#include "bddpp_internal.h"

namespace bdd_cover {
namespace {

// ---------------------------------------------------------------------------
// The ternary expansion as a graph: one node per distinct sub-function.

struct ternary_node {
  int pos;         // position of the top variable
  int then_child;  // expansion of the positive cofactor
  int else_child;  // expansion of the negative cofactor
  int consensus;   // expansion of the conjunction of both cofactors
};

constexpr int ternary_false = 0;
constexpr int ternary_true = 1;

class ternary_graph {
 public:
  ternary_graph(bddpp_manager& m, const cube_space& space) : m_(m), space_(space), nodes(2) {}

  // The graph node of h, built with its children: then, else, then the
  // conjunction of the cofactors and its expansion, as the tree does. The
  // sub-functions waiting for a child are kept on an explicit stack, so the
  // depth of the function costs no recursion.
  int build(const bdd& h) {
    struct pending {
      bdd h;
      int stage;  // children done: 0 none, 1 then, 2 then and else
      int then_child;
      int else_child;
      bdd then_part;
      bdd else_part;
    };
    std::vector<pending> stack;
    int ret = 0;
    // Answers g at once (into ret) when it is a constant or known, or stacks it.
    auto enter = [&](const bdd& g) {
      if (g.node() == m_.one_node) {
        ret = g.link_type() == 1 ? ternary_true : ternary_false;
        return true;
      }
      const auto known = ids_.find(make_edge(g.node(), g.link_type()));
      if (known != ids_.end()) {
        ret = known->second;
        return true;
      }
      stack.push_back({g, 0, 0, 0, m_.Bdd_then(g), m_.Bdd_else(g)});
      return false;
    };
    if (enter(h)) return ret;
    while (!stack.empty()) {
      const std::size_t top = stack.size() - 1;
      if (stack[top].stage == 0) {
        stack[top].stage = 1;
        if (!enter(bdd(stack[top].then_part))) continue;
      }
      if (stack[top].stage == 1) {
        stack[top].then_child = ret;
        stack[top].stage = 2;
        if (!enter(bdd(stack[top].else_part))) continue;
      }
      if (stack[top].stage == 2) {
        stack[top].else_child = ret;
        stack[top].stage = 3;
        if (!enter(m_.Bdd_and(stack[top].then_part, stack[top].else_part))) continue;
      }
      const pending& done = stack[top];
      const int pos = space_.pos_of_index[static_cast<std::size_t>(bdd_level(done.h.node()))];
      nodes.push_back({pos, done.then_child, done.else_child, ret});
      const int id = static_cast<int>(nodes.size()) - 1;
      ids_.emplace(make_edge(done.h.node(), done.h.link_type()), id);
      stack.pop_back();
      ret = id;
    }
    return ret;
  }

  // Whether every point of cube c lies in the function of node g. A variable
  // absent from c must be free, so the walk takes the consensus there.
  bool implies(const word* c, std::size_t w, int g) const {
    while (g > ternary_true) {
      const ternary_node& n = nodes[static_cast<std::size_t>(g)];
      g = has_pos(c, n.pos) ? n.then_child : has_neg(c, w, n.pos) ? n.else_child : n.consensus;
    }
    return g == ternary_true;
  }

 private:
  bddpp_manager& m_;
  const cube_space& space_;
  std::unordered_map<bdd_edge, int> ids_;

 public:
  std::vector<ternary_node> nodes;  // 0 FALSE, 1 TRUE, then inner nodes
};

// The list of the replace-first-implied rule: the leaves of the expansion, in
// depth-first order (then, else, consensus), each replacing the first entry
// that implies it or else appended.
//
// Processing a sub-function g under prefix pi only concerns the entries that
// contain pi and imply pi.g ("live" entries): a leaf pi.q of g is implied by
// an entry only if the entry implies pi.g. The recursion carries the live
// entries, in list order; where there are none, g's cubes go to new entries
// exactly as on an empty list, so its own list is appended with pi added.
class implicant_list {
 public:
  // The expansion gives up (exhausted()) after `budget` steps (an expanded
  // node, a live entry looked at, a collected cube: one each) or past
  // max_depth nested expansions.
  implicant_list(const ternary_graph& graph, std::size_t words, std::size_t budget)
      : graph_(graph), w_(words), lists_(graph.nodes.size()), work_left_(budget) {}

  // Whether the expansion gave up: the lists it gave are then incomplete.
  bool exhausted() const { return exhausted_; }

  // The entries obtained by collecting the leaves of inner node h into an empty list.
  const cube_list& entries_of(int h) {
    if (!lists_[static_cast<std::size_t>(h)]) {
      auto entries = std::make_unique<cube_list>(w_);
      const std::size_t empty_prefix = push_prefix(no_prefix);
      expand(*entries, empty_prefix, h, live_.size(), live_.size());
      prefixes_.pop();
      lists_[static_cast<std::size_t>(h)] = std::move(entries);
    }
    return *lists_[static_cast<std::size_t>(h)];
  }

 private:
  // Stacks a copy of the prefix numbered `from`, or the empty prefix.
  std::size_t push_prefix(std::size_t from) {
    word* p = prefixes_.push_empty();
    if (from != no_prefix) std::copy(prefixes_.at(from), prefixes_.at(from) + 2 * w_, p);
    return prefixes_.size() - 1;
  }
  static constexpr std::size_t no_prefix = ~std::size_t{0};

  // Counts `steps` steps; false when the budget or the depth is spent.
  bool step(std::size_t steps = 1) {
    if (exhausted_ || work_left_ < steps || depth_ > max_depth) {
      exhausted_ = true;
      work_left_ = 0;
      return false;
    }
    work_left_ -= steps;
    return true;
  }

  // Collects the leaves of g under the prefix; live_[first, last) are the live
  // entries, increasing.
  void visit(cube_list& entries, std::size_t prefix, int g, std::size_t first, std::size_t last) {
    if (g == ternary_false || !step()) return;
    if (g == ternary_true) {
      if (first < last) {
        std::copy(prefixes_.at(prefix), prefixes_.at(prefix) + 2 * w_, entries.at(live_[first]));
      } else {
        entries.push(prefixes_.at(prefix));
      }
      return;
    }
    if (first == last) {
      const cube_list& own = entries_of(g);
      if (!step(own.size())) return;
      const word* pi = prefixes_.at(prefix);
      for (std::size_t i = 0; i < own.size(); ++i) {
        word* c = entries.push_empty();
        const word* q = own.at(i);
        for (std::size_t k = 0; k < 2 * w_; ++k) c[k] = q[k] | pi[k];
      }
      return;
    }
    expand(entries, prefix, g, first, last);
  }

  // The three children of inner node h, each with the entries live for it.
  void expand(cube_list& entries, std::size_t prefix, int h, std::size_t first, std::size_t last) {
    // Each live entry is looked at for each of the three children.
    if (!step(1 + 3 * (last - first))) return;
    ++depth_;
    expand_children(entries, prefix, h, first, last);
    --depth_;
  }

  void expand_children(cube_list& entries, std::size_t prefix, int h, std::size_t first, std::size_t last) {
    const ternary_node n = graph_.nodes[static_cast<std::size_t>(h)];
    const std::size_t created_from = entries.size();
    const std::size_t mark = live_.size();

    const std::size_t child_prefix = push_prefix(prefix);
    set_pos(prefixes_.at(child_prefix), n.pos);
    for (std::size_t i = first; i < last; ++i)
      if (has_pos(entries.at(live_[i]), n.pos)) live_.push_back(live_[i]);
    visit(entries, child_prefix, n.then_child, mark, live_.size());
    live_.resize(mark);

    clear_literal(prefixes_.at(child_prefix), w_, n.pos);
    set_neg(prefixes_.at(child_prefix), w_, n.pos);
    for (std::size_t i = first; i < last; ++i)
      if (has_neg(entries.at(live_[i]), w_, n.pos)) live_.push_back(live_[i]);
    visit(entries, child_prefix, n.else_child, mark, live_.size());
    live_.resize(mark);
    prefixes_.pop();

    // An entry without the variable implies both cofactors already; one with
    // it must also imply the other cofactor.
    auto live_for_consensus = [&](std::size_t e) {
      const word* c = entries.at(e);
      if (has_pos(c, n.pos)) return graph_.implies(c, w_, n.else_child);
      if (has_neg(c, w_, n.pos)) return graph_.implies(c, w_, n.then_child);
      return true;
    };
    for (std::size_t i = first; i < last; ++i)
      if (live_for_consensus(live_[i])) live_.push_back(live_[i]);
    if (!step(entries.size() - created_from)) return;
    for (std::size_t e = created_from; e < entries.size(); ++e)
      if (live_for_consensus(e)) live_.push_back(e);
    visit(entries, prefix, n.consensus, mark, live_.size());
    live_.resize(mark);
  }

  const ternary_graph& graph_;
  std::size_t w_;
  std::vector<std::unique_ptr<cube_list>> lists_;  // own entries of each graph node, once computed
  std::vector<std::size_t> live_;                  // stacked ranges of live entry numbers
  cube_list prefixes_{w_};                         // stacked prefixes
  std::size_t work_left_;                          // steps still allowed
  std::size_t depth_ = 0;                          // nested expansions
  bool exhausted_ = false;                         // the budget or the depth ran out
  // Each nested expansion takes a few recursive calls: the bound keeps them
  // well inside a small stack.
  static constexpr std::size_t max_depth = 1000;
};

// The primes of node g of the graph, from the leaves up: those of its
// consensus, then those of its then cofactor with the positive literal and of
// its else cofactor with the negative one, each unless it is a prime of the
// consensus (a cofactor's prime that implies the consensus is one of its
// primes; otherwise the literal cannot go). Every node's list is computed once,
// in the order of the graph, which puts children first.
cube_list primes_by_consensus(const ternary_graph& graph, std::size_t w, int g) {
  const std::size_t bytes = 2 * w * sizeof(word);
  auto key = [bytes](const word* c) { return std::string(reinterpret_cast<const char*>(c), bytes); };
  std::vector<cube_list> primes;
  primes.reserve(static_cast<std::size_t>(g) + 1);
  primes.emplace_back(w);               // FALSE: no prime
  primes.emplace_back(w).push_empty();  // TRUE: the empty cube
  for (int h = ternary_true + 1; h <= g; ++h) {
    const ternary_node& n = graph.nodes[static_cast<std::size_t>(h)];
    cube_list list = primes[static_cast<std::size_t>(n.consensus)];
    std::unordered_set<std::string> of_consensus;
    for (std::size_t i = 0; i < list.size(); ++i) of_consensus.insert(key(list.at(i)));
    for (const int side : {n.then_child, n.else_child}) {
      const cube_list& cofactor = primes[static_cast<std::size_t>(side)];
      for (std::size_t i = 0; i < cofactor.size(); ++i) {
        if (of_consensus.count(key(cofactor.at(i))) != 0) continue;
        word* c = list.push_empty();
        std::copy(cofactor.at(i), cofactor.at(i) + 2 * w, c);
        if (side == n.then_child) {
          set_pos(c, n.pos);
        } else {
          set_neg(c, w, n.pos);
        }
      }
    }
    primes.push_back(std::move(list));
  }
  return std::move(primes[static_cast<std::size_t>(g)]);
}

}  // namespace

cube_list prime_cubes(bddpp_manager& m, const cube_space& space, const bdd& f, std::size_t expansion_budget) {
  ternary_graph graph(m, space);
  const int root = graph.build(f);
  implicant_list collected(graph, space.words, expansion_budget);
  const cube_list& entries = collected.entries_of(root);
  if (collected.exhausted()) return primes_by_consensus(graph, space.words, root);
  cube_list primes(space.words);
  std::vector<word> smaller(2 * space.words);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const word* c = entries.at(i);
    bool prime = true;
    for (int p = 0; p < space.positions() && prime; ++p) {
      if (!has_literal(c, space.words, p)) continue;
      std::copy(c, c + 2 * space.words, smaller.begin());
      clear_literal(smaller.data(), space.words, p);
      prime = !graph.implies(smaller.data(), space.words, root);
    }
    if (prime) primes.push(c);
  }
  return primes;
}

// Splits the primes of a non-constant f: a prime is essential when the others
// do not cover it (they always cover f without it otherwise, since all primes
// together are f).
void split_essential(const cube_space& space, const cube_list& primes, std::vector<bool>& essential) {
  cube_set all(primes, space);
  for (std::size_t k = 0; k < primes.size(); ++k) all.add(k);
  essential.assign(primes.size(), false);
  for (std::size_t k = 0; k < primes.size(); ++k) essential[k] = !all.covers(primes.at(k), k);
}

}  // namespace bdd_cover
