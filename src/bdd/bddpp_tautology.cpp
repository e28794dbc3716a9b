// Tautology of a set of cubes, used to tell whether a cube is covered by
// others. Unate variables are set to the value that helps no cube; binate
// ones are split, the most frequent first.
#include <algorithm>
#include <vector>

#include "bddpp.h"
#include "bddpp_cover_internal.h"
#include "bddpp_internal.h"

namespace bdd_cover {

bool tautology_check::covered(const word* c, const cube_list& cubes, literal_index& index,
                              const std::vector<word>& among) {
  level_at(1);
  level& top = *levels_[0];
  index.meeting(c, among, meet_);
  if (!any_bit(meet_)) return false;
  // A meeting cube without a literal outside c covers it.
  for (std::size_t k = 0; k < 2 * w_; ++k) top.unate[k] = ~c[k] & valid_[k % w_];
  held_ = meet_;
  index.remove_holders(top.unate.data(), held_);
  if (any_bit(held_)) return true;
  // The others restricted to c: those holding a unate literal drop out.
  index.literals_of(meet_, top.present.data());
  for (std::size_t k = 0; k < 2 * w_; ++k) top.present[k] &= ~c[k];
  for (std::size_t k = 0; k < w_; ++k) {
    top.unate[k] = top.present[k] & ~top.present[w_ + k];
    top.unate[w_ + k] = top.present[w_ + k] & ~top.present[k];
  }
  index.remove_holders(top.unate.data(), meet_);
  top.cubes.clear();
  for (std::size_t b = 0; b < meet_.size(); ++b) {
    for (word bits = meet_[b]; bits != 0; bits &= bits - 1) {
      const word* d = cubes.at(b * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
      word* r = top.cubes.push_empty();
      for (std::size_t k = 0; k < 2 * w_; ++k) r[k] = d[k] & ~c[k];
    }
  }
  return tautology(0);
}

bool tautology_check::tautology(std::size_t depth) {
  struct pending_split {
    std::size_t depth;
    int p;
    bool second_half;  // the half p = false is being checked
  };
  std::vector<pending_split> splits;
  for (;;) {
    // Down: examine depths until one answers.
    bool result;
    for (;;) {
      int split = 0;
      const outcome o = examine(depth, split);
      if (o == outcome::unate_dropped) {
        ++depth;
        continue;
      }
      if (o == outcome::split) {
        splits.push_back({depth, split, false});
        if (!fill_half(depth, split, true)) {
          ++depth;
          continue;
        }
        result = true;
      } else {
        result = o == outcome::is_true;
      }
      break;
    }
    // Up: a FALSE half makes every depth above FALSE; a TRUE one sends the
    // innermost split to its second half, or completes it.
    if (!result) return false;
    for (;;) {
      if (splits.empty()) return true;
      pending_split& s = splits.back();
      if (!s.second_half) {
        s.second_half = true;
        if (!fill_half(s.depth, s.p, false)) {
          depth = s.depth + 1;
          break;
        }
        continue;
      }
      splits.pop_back();
    }
  }
}

tautology_check::outcome tautology_check::examine(std::size_t depth, int& split) {
  level_at(depth + 1);  // scratch for the next depth
  level& here = *levels_[depth];
  cube_list& next = levels_[depth + 1]->cubes;
  const cube_list& cubes = here.cubes;
  if (cubes.size() == 0) return outcome::is_false;
  std::fill(here.present.begin(), here.present.end(), 0);
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    const word* c = cubes.at(i);
    for (std::size_t k = 0; k < 2 * w_; ++k) here.present[k] |= c[k];
  }
  // A unate variable is set against its literal: the cubes holding it drop out.
  bool any_unate = false;
  for (std::size_t k = 0; k < w_; ++k) {
    here.unate[k] = here.present[k] & ~here.present[w_ + k];
    here.unate[w_ + k] = here.present[w_ + k] & ~here.present[k];
    any_unate = any_unate || here.unate[k] != 0 || here.unate[w_ + k] != 0;
  }
  if (any_unate) {
    next.clear();
    for (std::size_t i = 0; i < cubes.size(); ++i) {
      const word* c = cubes.at(i);
      bool holds_unate = false;
      for (std::size_t k = 0; k < 2 * w_ && !holds_unate; ++k) holds_unate = (c[k] & here.unate[k]) != 0;
      if (!holds_unate) next.push(c);
    }
    return outcome::unate_dropped;
  }
  if (!enough_volume(cubes, here.present)) return outcome::is_false;
  // Every variable is binate: split on the most frequent.
  std::fill(here.count.begin(), here.count.end(), 0);
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    const word* c = cubes.at(i);
    for (std::size_t k = 0; k < w_; ++k)
      for (word bits = c[k] | c[w_ + k]; bits != 0; bits &= bits - 1)
        ++here.count[k * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))];
  }
  split = static_cast<int>(std::max_element(here.count.begin(), here.count.end()) - here.count.begin());
  return outcome::split;
}

bool tautology_check::fill_half(std::size_t depth, int p, bool value) {
  cube_list& half = levels_[depth + 1]->cubes;
  const cube_list& cubes = levels_[depth]->cubes;
  half.clear();
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    const word* c = cubes.at(i);
    if (value ? has_neg(c, w_, p) : has_pos(c, p)) continue;
    word* r = half.push_empty();
    std::copy(c, c + 2 * w_, r);
    clear_literal(r, w_, p);
    if (cube_is_empty(r, w_)) return true;
  }
  return false;
}

bool tautology_check::enough_volume(const cube_list& cubes, const std::vector<word>& present) const {
  int vars = 0;
  for (std::size_t k = 0; k < w_; ++k) vars += __builtin_popcountll(present[k]);
  if (vars > 62) return true;
  const word space = word{1} << vars;
  word total = 0;
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    int literals = 0;
    const word* c = cubes.at(i);
    for (std::size_t k = 0; k < 2 * w_; ++k) literals += __builtin_popcountll(c[k]);
    total += word{1} << (vars - literals);
    if (total >= space) return true;
  }
  return false;
}

}  // namespace bdd_cover
