// Factors by recursion on the top variable x of f = x.f1 + !x.f0.
//
// When one cofactor is FALSE, the literal of x is a factor on its own and the
// others are those of the other cofactor. Otherwise a factor of f that does
// not read x is a factor of both cofactors, and a factor common to both
// cofactors (the same function, hence the same variables) is one of f: f is
// that factor times ite(x, rest of f1, rest of f0). The factor that reads x
// is therefore ite(x, u1, u0), where u0 and u1 are the products of the
// factors of f0 and f1 that the other cofactor does not have; it cannot
// decompose further, since a factor of it free of x would be common to both.
//
// The literals that are factors of the function asked about are found first,
// in one pass over its diagram, and the recursion runs on the function
// without them: otherwise every node below would carry the literals it
// shares with its neighbours, and a cover of a few rows over n inputs would
// make n lists of about n factors, and as many products of them.
#include "bddpp_factors.h"
#include "bddpp_internal.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

constexpr std::size_t memo_bound = std::size_t{1} << 18;

bool is_false(bdd_edge e, const bddpp_manager& m) { return e == make_edge(m.one_node, -1); }

bdd_edge then_edge(bdd_edge e) {
  const bdd_node* n = edge_node(e);
  return make_edge(n->then_node, edge_sign(e));
}

bdd_edge else_edge(bdd_edge e) {
  const bdd_node* n = edge_node(e);
  return make_edge(n->else_node, edge_sign(e) * n->else_link_type);
}

// The literals that are factors of f (neither TRUE nor FALSE), as (index,
// value) pairs in increasing index order: the variables that every path to
// TRUE tests, always on the same side. A variable is not one when an edge
// towards TRUE passes over it, or when both of its sides lead to TRUE.
bdd_literal_list literal_factors(const bddpp_manager& m, const bdd& f) {
  // The functions below f, as edges, except FALSE.
  std::vector<bdd_edge> inner;
  std::unordered_set<bdd_edge> seen;
  const bdd_edge root = make_edge(f.node(), f.link_type());
  std::vector<bdd_edge> pending{root};
  seen.insert(root);
  while (!pending.empty()) {
    const bdd_edge e = pending.back();
    pending.pop_back();
    if (edge_node(e) == m.one_node) continue;
    inner.push_back(e);
    for (const bdd_edge child : {then_edge(e), else_edge(e)}) {
      if (!is_false(child, m) && seen.insert(child).second) pending.push_back(child);
    }
  }
  // Positions of the levels met; TRUE lies below them all.
  std::vector<long> levels;
  levels.reserve(inner.size());
  for (const bdd_edge e : inner) levels.push_back(bdd_level(edge_node(e)));
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  const auto position = [&](const bdd_node* n) {
    if (n == m.one_node) return levels.size();
    return static_cast<std::size_t>(std::lower_bound(levels.begin(), levels.end(), bdd_level(n)) - levels.begin());
  };
  std::vector<int> passed_over(levels.size() + 1, 0);  // differences: edges passing over each position
  std::vector<unsigned char> sides(levels.size(), 0);  // 1: the then side leads to TRUE, 2: the else side
  for (const bdd_edge e : inner) {
    const std::size_t at = position(edge_node(e));
    const bdd_edge children[] = {then_edge(e), else_edge(e)};
    for (int side = 0; side < 2; ++side) {
      if (is_false(children[side], m)) continue;
      sides[at] |= static_cast<unsigned char>(side == 0 ? 1 : 2);
      const std::size_t below = position(edge_node(children[side]));
      if (below > at + 1) {
        ++passed_over[at + 1];
        --passed_over[below];
      }
    }
  }
  bdd_literal_list literals;
  int passing = 0;
  for (std::size_t at = 0; at < levels.size(); ++at) {
    passing += passed_over[at];
    if (passing == 0 && (sides[at] == 1 || sides[at] == 2)) literals.emplace_back(levels[at], sides[at] == 1 ? 1 : 0);
  }
  return literals;
}

// f without its literal factors `literals` (in increasing index order): the
// node of such a literal gives way to its side that is not FALSE.
bdd without_literals(bddpp_manager& m, const bdd& f, const bdd_literal_list& literals) {
  const auto literal_at = [&](long level) {
    const auto at = std::lower_bound(
        literals.begin(), literals.end(), std::make_pair(level, 0),
        [](const std::pair<long, int>& a, const std::pair<long, int>& b) { return a.first < b.first; });
    return at != literals.end() && at->first == level ? at->second : -1;
  };
  // Results by node, for the node's own sign; a walk with explicit stack.
  std::unordered_map<const bdd_node*, bdd_edge> done;
  const auto result_of = [&](bdd_edge e, bdd_edge& result) {
    const bdd_node* n = edge_node(e);
    if (n == m.one_node) {
      result = e;
      return true;
    }
    const auto found = done.find(n);
    if (found == done.end()) return false;
    result = edge_sign(e) == 1 ? found->second : edge_not(found->second);
    return true;
  };
  std::vector<bdd_node*> pending{f.node()};
  while (!pending.empty()) {
    bdd_node* n = pending.back();
    if (done.count(n) != 0) {
      pending.pop_back();
      continue;
    }
    const bdd_edge e = make_edge(n, 1);
    const long level = bdd_level(n);
    const int value = literal_at(level);
    bdd_edge r1 = 0;
    bdd_edge r0 = 0;
    const bool then_known = value == 0 || result_of(then_edge(e), r1);
    const bool else_known = value == 1 || result_of(else_edge(e), r0);
    if (!then_known) pending.push_back(n->then_node);
    if (!else_known) pending.push_back(n->else_node);
    if (!then_known || !else_known) continue;
    bdd_edge result;
    if (value == 1) {
      result = r1;
    } else if (value == 0) {
      result = r0;
    } else if (r1 == r0) {
      result = r1;
    } else {
      int sign = 1;
      bdd_node* node =
          m.Find_or_create_bdd_node(level, edge_sign(r1), edge_sign(r0), edge_node(r1), edge_node(r0), sign);
      result = make_edge(node, sign);
    }
    done.emplace(n, result);
    pending.pop_back();
  }
  bdd_edge result = 0;
  result_of(make_edge(f.node(), f.link_type()), result);
  return bdd(&m, edge_sign(result), edge_node(result));
}

}  // namespace

bdd Bdd_product_of_factors(bddpp_manager& manager, const std::vector<bdd>& factors) {
  std::vector<const bdd*> from_the_bottom;
  for (const bdd& g : factors) from_the_bottom.push_back(&g);
  std::stable_sort(from_the_bottom.begin(), from_the_bottom.end(),
                   [&](const bdd* a, const bdd* b) { return manager.Bdd_if_index(*a) > manager.Bdd_if_index(*b); });
  bdd product = manager.Bdd_one();
  for (const bdd* g : from_the_bottom) product = manager.Bdd_and(*g, product);
  return product;
}

bdd_factor_maker::bdd_factor_maker(bddpp_manager& manager) : m_(manager) {}

const bdd_factor_maker::cell* bdd_factor_maker::push(const bdd& factor, long top, const cell* next) {
  cells_.push_back(cell{factor, top, next});
  return &cells_.back();
}

std::vector<bdd> bdd_factor_maker::factors(const bdd& f) {
  if (m_.Bdd_is_one_tautologic(f)) return {};
  if (m_.Bdd_is_zero_tautologic(f)) return {f};
  if (memo_.size() > memo_bound) forget();
  const cell* list;
  const auto found = memo_.find(f);
  if (found != memo_.end()) {
    list = found->second;
  } else {
    const bdd_literal_list literals = literal_factors(m_, f);
    if (literals.empty()) {
      list = list_of(f);
    } else {
      const bdd rest = without_literals(m_, f, literals);
      const cell* others = m_.Bdd_is_one_tautologic(rest) ? nullptr : list_of(rest);
      // The literals among the factors of the rest, by top variable, from
      // the bottom up.
      std::vector<const cell*> rest_cells;
      for (const cell* c = others; c != nullptr; c = c->next) rest_cells.push_back(c);
      list = nullptr;
      auto literal = literals.rbegin();
      auto other = rest_cells.rbegin();
      while (literal != literals.rend() || other != rest_cells.rend()) {
        if (other == rest_cells.rend() || (literal != literals.rend() && literal->first > (*other)->top)) {
          const bdd x = m_.Bdd_var_by_index(literal->first);
          list = push(literal->second == 1 ? x : m_.Bdd_not(x), literal->first, list);
          ++literal;
        } else {
          list = push((*other)->factor, (*other)->top, list);
          ++other;
        }
      }
      memo_.emplace(f, list);
    }
  }
  std::vector<bdd> result;
  for (const cell* c = list; c != nullptr; c = c->next) result.push_back(c->factor);
  return result;
}

const bdd_factor_maker::cell* bdd_factor_maker::list_of(const bdd& f) {
  // Depth first, cofactors before the function; a vector of pending
  // functions stands for the recursion, since a diagram may be thousands of
  // variables deep.
  const auto known = [&](const bdd& g) {
    return m_.Bdd_is_one_tautologic(g) || m_.Bdd_is_zero_tautologic(g) || memo_.count(g) != 0;
  };
  std::vector<bdd> pending{f};
  while (!pending.empty()) {
    const bdd g = pending.back();
    if (memo_.count(g) != 0) {
      pending.pop_back();
      continue;
    }
    const bdd g1 = m_.Bdd_then(g);
    const bdd g0 = m_.Bdd_else(g);
    const bool ready = known(g1) && known(g0);
    if (!known(g1)) pending.push_back(g1);
    if (!known(g0)) pending.push_back(g0);
    if (!ready) continue;
    memo_.emplace(g, combined(g));
    pending.pop_back();
  }
  return memo_.at(f);
}

const bdd_factor_maker::cell* bdd_factor_maker::combined(const bdd& f) {
  const long top = m_.Bdd_if_index(f);
  const bdd f0 = m_.Bdd_else(f);
  const bdd f1 = m_.Bdd_then(f);
  const bool f0_false = m_.Bdd_is_zero_tautologic(f0);
  const bool f1_false = m_.Bdd_is_zero_tautologic(f1);
  const auto list = [&](const bdd& g) -> const cell* { return m_.Bdd_is_one_tautologic(g) ? nullptr : memo_.at(g); };
  if (f0_false || f1_false) {
    // f = x.f1 or !x.f0: the literal, in front of the factors of the cofactor.
    const bdd x = m_.Bdd_var_by_index(top);
    return push(f0_false ? x : m_.Bdd_not(x), top, list(f0_false ? f1 : f0));
  }
  const cell* const of0 = list(f0);
  const cell* const of1 = list(f1);
  // The factors common to both cofactors, by top variable: those met at the
  // same place in both lists, then every factor of a tail both lists share.
  std::vector<const cell*> common;
  const cell* shared = nullptr;
  for (const cell *a = of0, *b = of1; a != nullptr && b != nullptr;) {
    if (a == b) {
      shared = a;
      break;
    }
    if (a->top < b->top) {
      a = a->next;
    } else if (b->top < a->top) {
      b = b->next;
    } else {
      if (a->factor == b->factor) common.push_back(a);
      a = a->next;
      b = b->next;
    }
  }
  if (common.empty() && shared == nullptr) return push(f, top, nullptr);
  // The products of the factors of each cofactor that the other lacks.
  const auto rest_of = [&](const cell* all) {
    bdd product = m_.Bdd_one();
    std::size_t next_common = 0;
    for (const cell* c = all; c != shared; c = c->next) {
      while (next_common < common.size() && common[next_common]->top < c->top) ++next_common;
      if (next_common < common.size() && common[next_common]->top == c->top) continue;
      product = m_.Bdd_and(product, c->factor);
    }
    return product;
  };
  const bdd own = m_.Bdd_ite(m_.Bdd_var_by_index(top), rest_of(of1), rest_of(of0));
  const cell* below = shared;
  for (auto c = common.rbegin(); c != common.rend(); ++c) below = push((*c)->factor, (*c)->top, below);
  return push(own, top, below);
}
