// Irredundant sum of products by recursion on the top variable, with the
// interval form (lower bound L, upper bound U) so that the cubes chosen for
// one cofactor may use the other cofactor's points as don't-cares.
//
// Each interval met is kept once with its cover and the three intervals it
// was made of (the negative, the positive and the variable-free part); the
// cubes are then read by walking those parts with a prefix of literals, so
// that no list of cubes is ever copied from one level to the next.
#include "bddpp_isop.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace {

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

// Parts of the memo that stand for the two constant covers.
constexpr std::size_t empty_cover = 0;  // FALSE: no cube
constexpr std::size_t full_cover = 1;   // TRUE: the empty cube

}  // namespace

struct bdd_isop_maker::builder {
  // The cover of one interval. For an inner part, the cubes are those of
  // `negative` with the negative literal of `top`, those of `positive` with
  // its positive literal, and those of `both`.
  struct part {
    bdd cover;
    long top = -1;
    std::size_t negative = empty_cover;
    std::size_t positive = empty_cover;
    std::size_t both = empty_cover;
  };

  explicit builder(bddpp_manager& manager) : m_(manager) { reset(); }

  // Forgets the kept covers when there are many.
  void bound_memo() {
    if (parts_.size() > memo_bound) reset();
  }

  // Index of the part covering some function between lower and upper
  // (lower implies upper).
  std::size_t cover(const bdd& lower, const bdd& upper) {
    if (m_.Bdd_is_zero_tautologic(lower)) return empty_cover;
    if (m_.Bdd_is_one_tautologic(upper)) return full_cover;
    const interval_key key{lower, upper};
    const auto found = memo_.find(key);
    if (found != memo_.end()) return found->second;
    const std::size_t index = lower == upper && m_.Bdd_is_cube(lower) != 0 ? cube_rec(lower) : cover_rec(lower, upper);
    memo_.emplace(key, index);
    return index;
  }

  // cover(f, f) for a product f: its rest below each literal is a product
  // too, and is not walked again to tell.
  std::size_t cube_cover(const bdd& f) {
    if (m_.Bdd_is_zero_tautologic(f)) return empty_cover;
    if (m_.Bdd_is_one_tautologic(f)) return full_cover;
    const interval_key key{f, f};
    const auto found = memo_.find(key);
    if (found != memo_.end()) return found->second;
    const std::size_t index = cube_rec(f);
    memo_.emplace(key, index);
    return index;
  }

  // Appends the cubes of part `index`, each with the literals of `prefix`.
  void cubes_of(std::size_t index, bdd_isop_cube& prefix, std::vector<bdd_isop_cube>& out) const {
    if (index == empty_cover) return;
    if (index == full_cover) {
      out.push_back(prefix);
      return;
    }
    const part& p = parts_[index];
    prefix.push_back({p.top, 0});
    cubes_of(p.negative, prefix, out);
    prefix.back().value = 1;
    cubes_of(p.positive, prefix, out);
    prefix.pop_back();
    cubes_of(p.both, prefix, out);
  }

  const bdd& cover_of(std::size_t index) const { return parts_[index].cover; }

 private:
  void reset() {
    memo_.clear();
    parts_.clear();
    parts_.push_back({m_.Bdd_zero()});
    parts_.push_back({m_.Bdd_one()});
  }

  // A product is its own cover: one literal per level of its only path.
  std::size_t cube_rec(const bdd& f) {
    part p;
    p.cover = f;
    p.top = m_.Bdd_if_index(f);
    const bdd positive = m_.Bdd_then(f);
    if (m_.Bdd_is_zero_tautologic(positive)) {
      p.negative = cube_cover(m_.Bdd_else(f));
    } else {
      p.positive = cube_cover(positive);
    }
    parts_.push_back(std::move(p));
    return parts_.size() - 1;
  }

  std::size_t cover_rec(const bdd& lower, const bdd& upper) {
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

    part p;
    p.top = top;
    // Points that only the negative (positive) literal can cover.
    p.negative = cover(m_.Bdd_and(lower0, m_.Bdd_not(upper1)), upper0);
    p.positive = cover(m_.Bdd_and(lower1, m_.Bdd_not(upper0)), upper1);
    const bdd cover0 = cover_of(p.negative);
    const bdd cover1 = cover_of(p.positive);
    // What is left is covered by cubes without the variable.
    const bdd rest = m_.Bdd_or(m_.Bdd_and(lower0, m_.Bdd_not(cover0)), m_.Bdd_and(lower1, m_.Bdd_not(cover1)));
    p.both = cover(rest, m_.Bdd_and(upper0, upper1));
    // A part without cubes of its own gives the cubes of its variable-free
    // part, and is that part: reading the cubes does not walk through it
    // (an upper bound reading many variables that the lower one does not
    // would make a long chain of them, walked again for every cube below).
    if (p.negative == empty_cover && p.positive == empty_cover) return p.both;
    const bdd literal = m_.Bdd_var_by_index(top);
    p.cover =
        m_.Bdd_or(m_.Bdd_or(m_.Bdd_and(m_.Bdd_not(literal), cover0), m_.Bdd_and(literal, cover1)), cover_of(p.both));
    parts_.push_back(std::move(p));
    return parts_.size() - 1;
  }

  static constexpr std::size_t memo_bound = std::size_t{1} << 20;
  bddpp_manager& m_;
  std::unordered_map<interval_key, std::size_t, interval_hash> memo_;
  std::vector<part> parts_;  // the constant covers, then every interval met
};

bdd_isop_maker::bdd_isop_maker(bddpp_manager& manager) : builder_(std::make_unique<builder>(manager)) {}

bdd_isop_maker::~bdd_isop_maker() = default;

std::vector<bdd_isop_cube> bdd_isop_maker::cubes(const bdd& f) {
  builder_->bound_memo();
  const std::size_t index = builder_->cover(f, f);
  std::vector<bdd_isop_cube> cubes;
  bdd_isop_cube prefix;
  builder_->cubes_of(index, prefix, cubes);
  for (bdd_isop_cube& cube : cubes) {
    std::sort(cube.begin(), cube.end(),
              [](const bdd_isop_literal& a, const bdd_isop_literal& b) { return a.index < b.index; });
  }
  return cubes;
}

std::vector<bdd_isop_cube> Bdd_isop(bddpp_manager& manager, const bdd& f) { return bdd_isop_maker(manager).cubes(f); }
