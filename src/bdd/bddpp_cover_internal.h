// Cubes as bit sets over the support of one function, shared by the sources
// of the implicants and covers: the cube lists, the index of the cubes
// holding each literal, the tautology check, sets of cubes asked whether
// they cover or meet a cube, walks of a diagram under a cube, and the prime
// implicants computed on them. Nothing outside src/bdd includes this header.
#ifndef VORLISK_BDDPP_COVER_INTERNAL_H
#define VORLISK_BDDPP_COVER_INTERNAL_H

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bddpp.h"
#include "bddpp_internal.h"

namespace bdd_cover {

// ---------------------------------------------------------------------------
// Cubes as bit sets over the support of one function
//
// Position p stands for the p-th variable of the support in the order. A cube
// takes 2 * words 64-bit words: the positive literals, then the negative ones.

using word = std::uint64_t;

class cube_space {
 public:
  cube_space(const bddpp_manager& m, const bdd& f) : pos_of_index(static_cast<std::size_t>(m.nb_vars), -1) {
    for (long id : *f.node()->support) index_of_pos.push_back(m.index_of_id[static_cast<std::size_t>(id)]);
    std::sort(index_of_pos.begin(), index_of_pos.end());
    for (std::size_t p = 0; p < index_of_pos.size(); ++p)
      pos_of_index[static_cast<std::size_t>(index_of_pos[p])] = static_cast<int>(p);
    words = std::max<std::size_t>(1, (index_of_pos.size() + 63) / 64);
  }

  int positions() const { return static_cast<int>(index_of_pos.size()); }

  std::vector<long> index_of_pos;  // variable index of each position, increasing
  std::vector<int> pos_of_index;   // position of each variable index; -1 outside the support
  std::size_t words = 1;           // words of one half of a cube
};

inline bool has_pos(const word* c, int p) { return ((c[p >> 6] >> (p & 63)) & 1u) != 0; }
inline bool has_neg(const word* c, std::size_t w, int p) { return ((c[w + (p >> 6)] >> (p & 63)) & 1u) != 0; }
inline void set_pos(word* c, int p) { c[p >> 6] |= word{1} << (p & 63); }
inline void set_neg(word* c, std::size_t w, int p) { c[w + (p >> 6)] |= word{1} << (p & 63); }
inline void clear_literal(word* c, std::size_t w, int p) {
  c[p >> 6] &= ~(word{1} << (p & 63));
  c[w + (p >> 6)] &= ~(word{1} << (p & 63));
}
inline bool has_literal(const word* c, std::size_t w, int p) { return has_pos(c, p) || has_neg(c, w, p); }

// The cubes share no point: one holds a literal whose complement the other holds.
inline bool cubes_disjoint(const word* a, const word* b, std::size_t w) {
  for (std::size_t i = 0; i < w; ++i)
    if (((a[i] & b[w + i]) | (a[w + i] & b[i])) != 0) return true;
  return false;
}

inline bool cube_is_empty(const word* c, std::size_t w) {
  for (std::size_t i = 0; i < 2 * w; ++i)
    if (c[i] != 0) return false;
  return true;
}

// A flat list of cubes of one width.
class cube_list {
 public:
  explicit cube_list(std::size_t words) : stride_(2 * words) {}
  std::size_t size() const { return data_.size() / stride_; }
  word* at(std::size_t i) { return data_.data() + i * stride_; }
  const word* at(std::size_t i) const { return data_.data() + i * stride_; }
  // Appends an empty cube (TRUE) and returns it.
  word* push_empty() {
    data_.resize(data_.size() + stride_, 0);
    return at(size() - 1);
  }
  // Appends a copy of c, which must not point into this list.
  void push(const word* c) { data_.insert(data_.end(), c, c + stride_); }
  void pop() { data_.resize(data_.size() - stride_); }
  void clear() { data_.clear(); }

 private:
  std::size_t stride_;
  std::vector<word> data_;
};

// The cube of the handle c (a cube of the manager over the space).
void bdd_to_cube(const bddpp_manager& m, const cube_space& space, const bdd& c, word* out);

// The handle of cube c, built from its last literal up (Bdd_cube_from_literals).
bdd cube_to_bdd(bddpp_manager& m, const cube_space& space, const word* c);

// ---------------------------------------------------------------------------
// Which cubes of a list hold each literal, as bit sets over the cube numbers,
// to find the cubes that meet a given one without scanning them all.

class literal_index {
 public:
  literal_index(std::size_t words, int positions) : w_(words), holders_(2 * static_cast<std::size_t>(positions)) {}
  literal_index(const cube_list& cubes, std::size_t words, int positions) : literal_index(words, positions) {
    for (std::size_t i = 0; i < cubes.size(); ++i) add(cubes.at(i));
  }

  // Indexes the next cube of the list (numbered by the count of cubes so far).
  void add(const word* c) {
    const std::size_t i = count_++;
    if (i % 64 == 0) {
      for (std::vector<word>& set : holders_) set.push_back(0);
      all_.push_back(0);
    }
    for (std::size_t k = 0; k < 2 * w_; ++k) {
      const std::size_t half = k < w_ ? 0 : 1;
      for (word bits = c[k]; bits != 0; bits &= bits - 1) {
        const std::size_t p = (k - half * w_) * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
        set_bit(holders_[2 * p + half].data(), i);
      }
    }
    set_bit(all_.data(), i);
  }

  std::size_t blocks() const { return all_.size(); }
  // Every indexed cube.
  const std::vector<word>& all() const { return all_; }

  // The cubes whose bit is set in `among` and that meet cube c (hold no
  // complement of a literal of c), as a bit set.
  void meeting(const word* c, const std::vector<word>& among, std::vector<word>& out) {
    mark_apart(c);
    out.resize(all_.size());
    for (std::size_t b = 0; b < all_.size(); ++b) out[b] = among[b] & all_[b] & ~apart_[b];
  }

  // The literals some cube of the set holds, as a cube.
  void literals_of(const std::vector<word>& set, word* out) const {
    std::fill(out, out + 2 * w_, 0);
    for (std::size_t j = 0; j < holders_.size(); ++j) {
      const std::vector<word>& holding = holders_[j];
      for (std::size_t b = 0; b < set.size(); ++b) {
        if ((holding[b] & set[b]) != 0) {
          out[(j % 2) * w_ + (j / 2) / 64] |= word{1} << ((j / 2) % 64);
          break;
        }
      }
    }
  }

  // Removes from the set the cubes holding one of the literals of cube `literals`.
  void remove_holders(const word* literals, std::vector<word>& set) const {
    for (std::size_t k = 0; k < 2 * w_; ++k) {
      const std::size_t half = k < w_ ? 0 : 1;
      for (word bits = literals[k]; bits != 0; bits &= bits - 1) {
        const std::size_t p = (k - half * w_) * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
        const std::vector<word>& holding = holders_[2 * p + half];
        for (std::size_t b = 0; b < set.size(); ++b) set[b] &= ~holding[b];
      }
    }
  }

  static void set_bit(word* set, std::size_t i) { set[i / 64] |= word{1} << (i % 64); }
  static void clear_bit(word* set, std::size_t i) { set[i / 64] &= ~(word{1} << (i % 64)); }

 private:
  // apart_: the cubes holding the complement of a literal of c.
  void mark_apart(const word* c) {
    apart_.assign(all_.size(), 0);
    for (std::size_t k = 0; k < 2 * w_; ++k) {
      const std::size_t half = k < w_ ? 0 : 1;
      for (word bits = c[k]; bits != 0; bits &= bits - 1) {
        const std::size_t p = (k - half * w_) * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
        const std::vector<word>& complement = holders_[2 * p + 1 - half];
        for (std::size_t b = 0; b < all_.size(); ++b) apart_[b] |= complement[b];
      }
    }
  }

  std::size_t w_;
  std::size_t count_ = 0;                   // cubes indexed
  std::vector<std::vector<word>> holders_;  // per literal (position, sign): the cubes holding it
  std::vector<word> all_;                   // every cube indexed
  std::vector<word> apart_;                 // scratch: cubes disjoint from the queried one
};

// ---------------------------------------------------------------------------
// Tautology of a set of cubes, used to tell whether a cube is covered by
// others. Unate variables are set to the value that helps no cube; binate ones
// are split, the most frequent first.

class tautology_check {
 public:
  tautology_check(std::size_t words, int positions) : w_(words), positions_(positions), valid_(words, 0) {
    for (int p = 0; p < positions; ++p) set_pos(valid_.data(), p);
  }

  // Whether cube c is covered by the union of the cubes of the indexed list
  // whose bit is set in `among`.
  bool covered(const word* c, const cube_list& cubes, literal_index& index, const std::vector<word>& among);

 private:
  // Scratch of one recursion depth.
  struct level {
    level(std::size_t words, int positions)
        : cubes(words), count(static_cast<std::size_t>(positions)), present(2 * words), unate(2 * words) {}
    cube_list cubes;                 // the cubes examined at this depth
    std::vector<std::size_t> count;  // cubes holding a literal of each variable
    std::vector<word> present;       // literals some cube holds
    std::vector<word> unate;         // literals whose complement no cube holds
  };

  level& level_at(std::size_t depth) {
    while (levels_.size() <= depth) levels_.push_back(std::make_unique<level>(w_, positions_));
    return *levels_[depth];
  }

  // Whether the union of the cubes at this depth is TRUE; none of them is the
  // empty cube. Each depth either drops the cubes holding unate literals or
  // splits on a variable; the splits whose second half is still to check wait
  // on an explicit stack, so the number of variables costs no recursion.
  bool tautology(std::size_t depth);

  // What examining one depth gives.
  enum class outcome { is_false, is_true, unate_dropped, split };

  // Examines the cubes at this depth: false when there are none or too few
  // points; unate_dropped after putting the cubes without unate literals one
  // depth further; split after choosing the variable `split` to split on.
  outcome examine(std::size_t depth, int& split);

  // Puts the cubes at this depth under variable p = value one depth further;
  // true when one of them becomes the empty cube (the half is then TRUE).
  bool fill_half(std::size_t depth, int p, bool value);

  // False when the cubes together hold fewer points than the space of the
  // variables they use (only counted for up to 62 variables); all of them are
  // binate, so the positive literals name them.
  bool enough_volume(const cube_list& cubes, const std::vector<word>& present) const;

  static bool any_bit(const std::vector<word>& set) {
    for (word b : set)
      if (b != 0) return true;
    return false;
  }

  std::size_t w_;
  int positions_;
  std::vector<word> valid_;                     // the positions of the space
  std::vector<std::unique_ptr<level>> levels_;  // scratch by depth; addresses stay put
  std::vector<word> meet_;                      // scratch: cubes meeting the checked one
  std::vector<word> held_;                      // scratch
};

// ---------------------------------------------------------------------------
// A set of cubes taken from one list, asked whether it covers or meets a
// cube. In a space of up to 20 variables, when the cubes of the list hold few
// enough points in all but not far fewer than the space, the set counts per
// point the cubes holding it;
// otherwise it answers with the literal index and the tautology check.

class cube_set {
 public:
  cube_set(const cube_list& cubes, const cube_space& space)
      : cubes_(cubes), w_(space.words), positions_(space.positions()), check_(space.words, space.positions()) {
    if (positions_ <= max_counted_positions) {
      const word full = (word{1} << positions_) - 1;
      word points = 0;
      for (std::size_t i = 0; i < cubes.size() && points <= point_budget; ++i) {
        const word* c = cubes.at(i);
        points += word{1} << __builtin_popcountll(full & ~(c[0] | c[1]));
      }
      // Clearing the table costs one step per point of the space: count only
      // when that is not much more than the points the cubes hold.
      const word space_points = word{1} << positions_;
      counted_ = points <= point_budget && space_points <= std::max<word>(4096, 8 * points);
    }
    if (counted_) {
      counts_.assign(std::size_t{1} << positions_, 0);
    } else {
      index_ = std::make_unique<literal_index>(cubes, w_, positions_);
      members_.assign(index_->blocks(), 0);
    }
  }

  void add(std::size_t i) { change(i, 1); }
  void remove(std::size_t i) { change(i, -1); }

  // Whether the members other than cube number `self` (none when self is
  // outside the list) cover cube c.
  bool covers(const word* c, std::size_t self) {
    if (counted_) {
      const std::uint32_t needed = self < cubes_.size() && members_has(self) ? 2 : 1;
      return !any_point(c, [needed](std::uint32_t n) { return n < needed; });
    }
    const bool was_member = self < cubes_.size() && members_has(self);
    if (was_member) literal_index::clear_bit(members_.data(), self);
    const bool covered = check_.covered(c, cubes_, *index_, members_);
    if (was_member) literal_index::set_bit(members_.data(), self);
    return covered;
  }

  // Whether some member meets cube c.
  bool meets(const word* c) {
    if (counted_) return any_point(c, [](std::uint32_t n) { return n > 0; });
    index_->meeting(c, members_, meeting_);
    for (word b : meeting_)
      if (b != 0) return true;
    return false;
  }

 private:
  static constexpr int max_counted_positions = 20;
  static constexpr word point_budget = word{1} << 25;

  bool members_has(std::size_t i) const {
    if (counted_) return member_flags_.size() > i && member_flags_[i] != 0;
    return ((members_[i / 64] >> (i % 64)) & 1u) != 0;
  }

  void change(std::size_t i, int delta) {
    if (counted_) {
      if (member_flags_.size() <= i) member_flags_.resize(cubes_.size(), 0);
      member_flags_[i] = delta > 0 ? 1 : 0;
      for_points(cubes_.at(i), [&](std::size_t point) {
        counts_[point] = static_cast<std::uint32_t>(static_cast<int>(counts_[point]) + delta);
        return false;
      });
    } else if (delta > 0) {
      literal_index::set_bit(members_.data(), i);
    } else {
      literal_index::clear_bit(members_.data(), i);
    }
  }

  // Calls visit(point) for each point of cube c until it answers true;
  // returns whether one did.
  template <class Visit>
  bool for_points(const word* c, Visit visit) const {
    const word full = (word{1} << positions_) - 1;
    const word free = full & ~(c[0] | c[1]);
    word sub = 0;
    do {
      if (visit(static_cast<std::size_t>(c[0] | sub))) return true;
      sub = (sub - free) & free;
    } while (sub != 0);
    return false;
  }

  template <class Test>
  bool any_point(const word* c, Test test) const {
    return for_points(c, [&](std::size_t point) { return test(counts_[point]); });
  }

  const cube_list& cubes_;
  std::size_t w_;
  int positions_;
  bool counted_ = false;
  std::vector<std::uint32_t> counts_;     // counted: members holding each point
  std::vector<char> member_flags_;        // counted: membership by cube number
  std::unique_ptr<literal_index> index_;  // otherwise: the literal index of the list
  std::vector<word> members_;             // otherwise: membership as a bit set
  std::vector<word> meeting_;             // scratch
  tautology_check check_;
};

// ---------------------------------------------------------------------------
// Walks of a diagram under a cube, building nothing.

class cube_walk {
 public:
  cube_walk(const bddpp_manager& m, const cube_space& space) : m_(m), space_(space) {}

  // Whether every point of cube c lies in f: no path of f consistent with c
  // ends on FALSE. A depth-first search over the edges, each explored once,
  // the then side first, with its pending edges on an explicit stack.
  bool implies(const word* c, const bdd& f);

 private:
  // The edges one walk has met: an open-addressing table whose slots hold
  // the number of the walk that filled them, so that a walk begins without
  // clearing it, and a walk's edges take no memory of their own.
  void begin_seen();
  bool see(bdd_edge e);  // false when the walk has met e already

  const bddpp_manager& m_;
  const cube_space& space_;
  std::vector<bdd_edge> seen_edges_;
  std::vector<std::uint32_t> seen_walks_;  // by slot: the walk that filled it
  std::uint32_t walk_ = 0;
  std::size_t seen_count_ = 0;     // edges of this walk
  std::vector<bdd_edge> pending_;  // edges still to explore
};

// ---------------------------------------------------------------------------
// Prime implicants

// Steps of the expansion after which the prime implicants are computed
// otherwise (some seconds of work).
constexpr std::size_t prime_expansion_budget = std::size_t{1} << 22;

// The prime implicants of a non-constant f (bddpp_primes.cpp). As cubes in
// the order of the list of the replace-first-implied rule, as long as its
// expansion takes at most `expansion_budget` steps and nests at most a
// thousand deep. Past that, which only wide functions reach, the same primes
// come from the expansion graph bottom up, in another order: for each
// sub-function, the primes of the conjunction of its cofactors, then those of
// the then cofactor with the positive literal, then those of the else
// cofactor with the negative one.
cube_list prime_cubes(bddpp_manager& m, const cube_space& space, const bdd& f,
                      std::size_t expansion_budget = prime_expansion_budget);

// Splits the primes of a non-constant f: essential[k] tells whether the
// other primes leave a point of prime k uncovered.
void split_essential(const cube_space& space, const cube_list& primes, std::vector<bool>& essential);

}  // namespace bdd_cover

#endif
