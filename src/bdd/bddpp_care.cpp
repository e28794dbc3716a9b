// The generalised cofactor and the transfers of functions between managers.
#include "bddpp_care.h"

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>

namespace {

struct bdd_pair_hash {
  std::size_t operator()(const std::pair<bdd, bdd>& p) const {
    return bdd_hash()(p.first) * 0x9E3779B97F4A7C15ull ^ bdd_hash()(p.second);
  }
};

using constrain_memo = std::unordered_map<std::pair<bdd, bdd>, bdd, bdd_pair_hash>;

bool is_constant(const bddpp_manager& m, const bdd& f) { return f.node() == m.one_node; }

// The cofactor of f on the variable at `index` when f's top is that
// variable; f itself when f does not begin there.
bdd cofactor(bddpp_manager& m, const bdd& f, long index, bool value) {
  if (is_constant(m, f) || m.Bdd_if_index(f) != index) return f;
  return value ? m.Bdd_then(f) : m.Bdd_else(f);
}

bdd constrain_rec(bddpp_manager& m, const bdd& f, const bdd& care, constrain_memo& memo) {
  if (m.Bdd_is_one_tautologic(care) != 0 || is_constant(m, f)) return f;
  if (f == care) return m.Bdd_one();
  if (f == m.Bdd_not(care)) return m.Bdd_zero();
  const auto found = memo.find({f, care});
  if (found != memo.end()) return found->second;
  const long fi = m.Bdd_if_index(f);
  const long ci = m.Bdd_if_index(care);
  const long top = is_constant(m, f) ? ci : fi < ci ? fi : ci;
  const bdd care_high = cofactor(m, care, top, true);
  const bdd care_low = cofactor(m, care, top, false);
  bdd result;
  if (m.Bdd_is_zero_tautologic(care_low) != 0) {
    result = constrain_rec(m, cofactor(m, f, top, true), care_high, memo);
  } else if (m.Bdd_is_zero_tautologic(care_high) != 0) {
    result = constrain_rec(m, cofactor(m, f, top, false), care_low, memo);
  } else {
    const bdd high = constrain_rec(m, cofactor(m, f, top, true), care_high, memo);
    const bdd low = constrain_rec(m, cofactor(m, f, top, false), care_low, memo);
    result = m.Bdd_ite(1, top, high, low);
  }
  memo.emplace(std::make_pair(f, care), result);
  return result;
}

}  // namespace

bdd Bdd_constrain(bddpp_manager& m, const bdd& f, const bdd& care) {
  if (m.Bdd_is_zero_tautologic(care) != 0) return m.Bdd_zero();
  constrain_memo memo;
  return constrain_rec(m, f, care, memo);
}

bdd Bdd_transfer(bddpp_manager& to, bddpp_manager& from, const bdd& f, const std::vector<long>& index_in_to) {
  std::unordered_map<bdd_node*, bdd> done;  // by node of `from`: its positive function in `to`
  bool missing = false;
  const std::function<bdd(bdd_node*)> walk = [&](bdd_node* node) -> bdd {
    if (node == from.one_node) return to.Bdd_one();
    const auto found = done.find(node);
    if (found != done.end()) return found->second;
    const long index = from.index_of_id[static_cast<std::size_t>(node->var_id)];
    const long target =
        static_cast<std::size_t>(index) < index_in_to.size() ? index_in_to[static_cast<std::size_t>(index)] : -1;
    if (target < 0 || missing) {
      missing = true;
      return to.Bdd_zero();
    }
    const bdd high = walk(node->then_node);
    bdd low = walk(node->else_node);
    if (node->else_link_type != 1) low = to.Bdd_not(low);
    const bdd result = to.Bdd_ite(1, target, high, low);
    done.emplace(node, result);
    return result;
  };
  if (f.node() == nullptr) return bdd();
  const bdd positive = walk(f.node());
  if (missing) return bdd();
  return f.link_type() == 1 ? positive : to.Bdd_not(positive);
}

bdd Bdd_from_flat(bddpp_manager& to, bdd_flat_manager& from, const bdd_flat& f, const std::vector<long>& index_in_to) {
  std::unordered_map<bdd_flat_edge, bdd> done;  // by edge of `from`
  bool missing = false;
  const std::function<bdd(const bdd_flat&)> walk = [&](const bdd_flat& g) -> bdd {
    if (g.is_one()) return to.Bdd_one();
    if (g.is_zero()) return to.Bdd_zero();
    const auto found = done.find(g.edge());
    if (found != done.end()) return found->second;
    const std::uint32_t id = from.top_var(g);
    const long target = id < index_in_to.size() ? index_in_to[id] : -1;
    if (target < 0 || missing) {
      missing = true;
      return to.Bdd_zero();
    }
    const bdd high = walk(from.high(g));
    const bdd low = walk(from.low(g));
    const bdd result = to.Bdd_ite(1, target, high, low);
    done.emplace(g.edge(), result);
    return result;
  };
  const bdd result = walk(f);
  return missing ? bdd() : result;
}
