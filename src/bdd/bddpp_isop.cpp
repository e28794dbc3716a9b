// Irredundant sum of products by recursion on the top variable, with the
// interval form (lower bound L, upper bound U) so that the cubes chosen for
// one cofactor may use the other cofactor's points as don't-cares.
#include "bddpp_isop.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

namespace {

// The cover found for one interval: its function and its cubes.
struct isop_part {
  bdd cover;
  std::vector<bdd_isop_cube> cubes;
};

struct interval_key {
  bdd lower;
  bdd upper;
  bool operator==(const interval_key& o) const { return lower == o.lower && upper == o.upper; }
};

struct interval_hash {
  std::size_t operator()(const interval_key& k) const {
    const bdd_hash h;
    return h(k.lower) * 0x9E3779B97F4A7C15ull ^ h(k.upper);
  }
};

}  // namespace

struct bdd_isop_maker::builder {
 public:
  explicit builder(bddpp_manager& manager) : m_(manager) {}

  // Forgets the kept covers when there are many.
  void bound_memo() {
    if (memo_.size() > memo_bound) memo_.clear();
  }

  // A cover of some function between lower and upper (lower implies upper).
  const isop_part& cover(const bdd& lower, const bdd& upper) {
    const interval_key key{lower, upper};

    const auto found = memo_.find(key);
    if (found != memo_.end()) return found->second;
    isop_part part = lower == upper && m_.Bdd_is_cube(lower) != 0 && !m_.Bdd_is_zero_tautologic(lower)
                         ? cube_part(lower)
                         : cover_rec(lower, upper);
    return memo_.emplace(key, std::move(part)).first->second;
  }

 private:
  // A product is its own cover: its literals along its only path.
  isop_part cube_part(const bdd& f) {
    isop_part part{f, {bdd_isop_cube{}}};
    bdd rest = f;
    while (!m_.Bdd_is_tautology(rest)) {
      const long index = m_.Bdd_if_index(rest);
      const bdd positive = m_.Bdd_then(rest);
      if (m_.Bdd_is_zero_tautologic(positive)) {
        part.cubes.front().push_back({index, 0});
        rest = m_.Bdd_else(rest);
      } else {
        part.cubes.front().push_back({index, 1});
        rest = positive;
      }
    }
    return part;
  }

  isop_part cover_rec(const bdd& lower, const bdd& upper) {
    if (m_.Bdd_is_zero_tautologic(lower)) return {m_.Bdd_zero(), {}};
    if (m_.Bdd_is_one_tautologic(upper)) return {m_.Bdd_one(), {bdd_isop_cube{}}};

    const long lower_top = m_.Bdd_if_index(lower);
    const long upper_top = m_.Bdd_if_index(upper);
    long top = lower_top;
    if (top < 0 || (upper_top >= 0 && upper_top < top)) top = upper_top;
    const auto split = [&](const bdd& f, long f_top) -> std::pair<bdd, bdd> {
      if (f_top != top) return {f, f};
      return {m_.Bdd_else(f), m_.Bdd_then(f)};
    };
    const auto [lower0, lower1] = split(lower, lower_top);
    const auto [upper0, upper1] = split(upper, upper_top);

    // Points that only the negative (positive) literal can cover.
    const isop_part& part0 = cover(m_.Bdd_and(lower0, m_.Bdd_not(upper1)), upper0);
    const bdd cover0 = part0.cover;
    std::vector<bdd_isop_cube> cubes0 = part0.cubes;
    const isop_part& part1 = cover(m_.Bdd_and(lower1, m_.Bdd_not(upper0)), upper1);
    const bdd cover1 = part1.cover;
    std::vector<bdd_isop_cube> cubes1 = part1.cubes;
    // What is left is covered by cubes without the variable.
    const bdd rest = m_.Bdd_or(m_.Bdd_and(lower0, m_.Bdd_not(cover0)),
                               m_.Bdd_and(lower1, m_.Bdd_not(cover1)));
    const isop_part& both = cover(rest, m_.Bdd_and(upper0, upper1));

    isop_part result;
    const bdd literal = m_.Bdd_var_by_index(top);
    result.cover = m_.Bdd_or(
        m_.Bdd_or(m_.Bdd_and(m_.Bdd_not(literal), cover0), m_.Bdd_and(literal, cover1)),
        both.cover);
    result.cubes.reserve(cubes0.size() + cubes1.size() + both.cubes.size());
    for (bdd_isop_cube& cube : cubes0) {
      cube.push_back({top, 0});
      result.cubes.push_back(std::move(cube));
    }
    for (bdd_isop_cube& cube : cubes1) {
      cube.push_back({top, 1});
      result.cubes.push_back(std::move(cube));
    }
    result.cubes.insert(result.cubes.end(), both.cubes.begin(), both.cubes.end());
    return result;
  }

  static constexpr std::size_t memo_bound = std::size_t{1} << 18;
  bddpp_manager& m_;
  std::unordered_map<interval_key, isop_part, interval_hash> memo_;
};

bdd_isop_maker::bdd_isop_maker(bddpp_manager& manager) : builder_(std::make_unique<builder>(manager)) {}

bdd_isop_maker::~bdd_isop_maker() = default;

std::vector<bdd_isop_cube> bdd_isop_maker::cubes(const bdd& f) {
  builder_->bound_memo();
  std::vector<bdd_isop_cube> cubes = builder_->cover(f, f).cubes;
  for (bdd_isop_cube& cube : cubes) {
    std::sort(cube.begin(), cube.end(),
              [](const bdd_isop_literal& a, const bdd_isop_literal& b) { return a.index < b.index; });
  }
  return cubes;
}

std::vector<bdd_isop_cube> Bdd_isop(bddpp_manager& manager, const bdd& f) {
  return bdd_isop_maker(manager).cubes(f);
}
