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
#include "bddpp_factors.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

// A total order on the handles of one run, to intersect factor lists.
bool handle_less(const bdd& a, const bdd& b) {
  if (a.node() != b.node()) return std::less<const bdd_node*>()(a.node(), b.node());
  return a.link_type() < b.link_type();
}

constexpr std::size_t memo_bound = std::size_t{1} << 18;

}  // namespace

bdd_factor_maker::bdd_factor_maker(bddpp_manager& manager) : m_(manager) {}

std::vector<bdd> bdd_factor_maker::factors(const bdd& f) {
  if (m_.Bdd_is_one_tautologic(f)) return {};
  if (m_.Bdd_is_zero_tautologic(f)) return {f};
  if (memo_.size() > memo_bound) memo_.clear();
  std::vector<bdd> result = factors_rec(f);
  std::sort(result.begin(), result.end(),
            [&](const bdd& a, const bdd& b) { return m_.Bdd_if_index(a) < m_.Bdd_if_index(b); });
  return result;
}

// f is neither TRUE nor FALSE. The list is sorted by handle_less.
const std::vector<bdd>& bdd_factor_maker::factors_rec(const bdd& f) {
  const auto found = memo_.find(f);
  if (found != memo_.end()) return found->second;

  static const std::vector<bdd> none;
  const long top = m_.Bdd_if_index(f);
  const bdd f0 = m_.Bdd_else(f);
  const bdd f1 = m_.Bdd_then(f);
  const bool f0_false = m_.Bdd_is_zero_tautologic(f0);
  const bool f1_false = m_.Bdd_is_zero_tautologic(f1);
  std::vector<bdd> result;
  if (f0_false || f1_false) {
    // f = x.f1 or !x.f0: the literal, then the factors of the cofactor.
    const bdd& rest = f0_false ? f1 : f0;
    const bdd x = m_.Bdd_var_by_index(top);
    const std::vector<bdd>& below = m_.Bdd_is_one_tautologic(rest) ? none : factors_rec(rest);
    const bdd literal = f0_false ? x : m_.Bdd_not(x);
    // One allocation: the factors below, with the literal in its place.
    const auto at = std::lower_bound(below.begin(), below.end(), literal, handle_less);
    result.reserve(below.size() + 1);
    result.insert(result.end(), below.begin(), at);
    result.push_back(literal);
    result.insert(result.end(), at, below.end());
  } else {
    const std::vector<bdd>& of0 = m_.Bdd_is_one_tautologic(f0) ? none : factors_rec(f0);
    const std::vector<bdd>& of1 = m_.Bdd_is_one_tautologic(f1) ? none : factors_rec(f1);
    std::vector<bdd> common;
    std::set_intersection(of0.begin(), of0.end(), of1.begin(), of1.end(), std::back_inserter(common),
                          handle_less);
    if (common.empty()) {
      result.push_back(f);
    } else {
      const auto rest_of = [&](const std::vector<bdd>& all) {
        bdd product = m_.Bdd_one();
        std::vector<bdd> own;
        std::set_difference(all.begin(), all.end(), common.begin(), common.end(), std::back_inserter(own),
                            handle_less);
        for (const bdd& g : own) product = m_.Bdd_and(product, g);
        return product;
      };
      const bdd u0 = rest_of(of0);
      const bdd u1 = rest_of(of1);
      const bdd own = m_.Bdd_ite(m_.Bdd_var_by_index(top), u1, u0);
      const auto at = std::lower_bound(common.begin(), common.end(), own, handle_less);
      result.reserve(common.size() + 1);
      result.insert(result.end(), common.begin(), at);
      result.push_back(own);
      result.insert(result.end(), at, common.end());
    }
  }
  return memo_.emplace(f, std::move(result)).first->second;
}
