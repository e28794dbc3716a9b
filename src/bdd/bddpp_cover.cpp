// Implicants and sum-of-products covers: one implicant of a function, the
// ternary expansion tree `Tdd`, prime and essential implicants, and the three
// cover algorithms selected by `Bdd_sop`.
//
// The `Tdd` class is the plain expansion: one tree node per path, the
// implicants gathered in one list by the replace-first-implied rule. The
// manager's members give the same lists much faster:
//
// - The expansion is kept as a graph with one node per distinct sub-function,
//   built in the order the tree would be built, so the same conjunctions are
//   computed in the same order (a repeated one only finds existing nodes).
// - The list of the replace-first-implied rule is simulated on literal bit
//   sets. A sub-function met under a prefix that no earlier list entry
//   contains adds exactly its own list, shifted by the prefix (no earlier
//   entry can imply one of its cubes, so none is ever replaced): that list is
//   computed once per sub-function. Elsewhere the expansion is followed with
//   the entries that can still be replaced. Disjunctions of many cubes over
//   distinct variables keep most entries replaceable to the end: there the
//   work still grows exponentially with the number of cubes, far more slowly
//   than the tree.
// - Of that list the pruning pass keeps exactly the prime implicants, each
//   once, in list order: a prime lands in an entry and never leaves it, and an
//   entry that ends on a non-prime cube always follows the entry of a prime
//   that the cube implies. So the pass is a primality test per entry.
// - Implication, equivalence and exclusion tests between cubes and covers are
//   answered on the cubes themselves (points counted in small spaces, an
//   index of literals and a tautology check otherwise) or by walking a
//   diagram. They build nothing: the disjunctions that the plain loops build
//   only to compare them with the function are not created, so nodes created
//   later get smaller numbers than they would after the plain loops. Every
//   node these members create, the plain algorithms create as well.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bddpp.h"
#include "bddpp_internal.h"
#include "bddpp_cube_internal.h"

namespace {

// ---------------------------------------------------------------------------
// Diagnostics

// The handle is a function of m: its manager and a node.
bool owned_by(const bddpp_manager* m, const bdd& f) { return f.manager_ref() == m && f.node() != nullptr; }

[[noreturn]] void report_foreign_handle(const char* where, const bdd& f) {
  bdd_fatal({bdd_text("ERROR in ", where, "():"),
             bdd_text("   bdd : ", f, ", is not allocated or associated with a bad BDD manager...")});
}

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
void bdd_to_cube(const bddpp_manager& m, const cube_space& space, const bdd& c, word* out) {
  std::fill(out, out + 2 * space.words, 0);
  for_each_cube_literal(m, c, [&](long index, int value) {
    const int p = space.pos_of_index[static_cast<std::size_t>(index)];
    if (value == 1) {
      set_pos(out, p);
    } else {
      set_neg(out, space.words, p);
    }
  });
}

// The handle of cube c (built from its last literal up).
bdd cube_to_bdd(bddpp_manager& m, const cube_space& space, const word* c) {
  std::vector<std::pair<long, int>> literals;
  for (int p = space.positions() - 1; p >= 0; --p) {
    const long index = space.index_of_pos[static_cast<std::size_t>(p)];
    if (has_pos(c, p)) {
      literals.emplace_back(index, 1);
    } else if (has_neg(c, space.words, p)) {
      literals.emplace_back(index, 0);
    }
  }
  return m.Bdd_cube_from_literals(std::move(literals));
}

// ---------------------------------------------------------------------------
// Which cubes of a list hold each literal, as bit sets over the cube numbers,
// to find the cubes that meet a given one without scanning them all.

class literal_index {
 public:
  literal_index(std::size_t words, int positions)
      : w_(words), holders_(2 * static_cast<std::size_t>(positions)) {}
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
  bool covered(const word* c, const cube_list& cubes, literal_index& index, const std::vector<word>& among) {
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
  // empty cube.
  bool tautology(std::size_t depth) {
    level_at(depth + 1);  // scratch for the next depth
    level& here = *levels_[depth];
    cube_list& next = levels_[depth + 1]->cubes;
    const cube_list& cubes = here.cubes;
    if (cubes.size() == 0) return false;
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
      return tautology(depth + 1);
    }
    if (!enough_volume(cubes, here.present)) return false;
    // Every variable is binate: split on the most frequent.
    std::fill(here.count.begin(), here.count.end(), 0);
    for (std::size_t i = 0; i < cubes.size(); ++i) {
      const word* c = cubes.at(i);
      for (std::size_t k = 0; k < w_; ++k)
        for (word bits = c[k] | c[w_ + k]; bits != 0; bits &= bits - 1)
          ++here.count[k * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))];
    }
    const int split =
        static_cast<int>(std::max_element(here.count.begin(), here.count.end()) - here.count.begin());
    return half_tautology(depth, split, true) && half_tautology(depth, split, false);
  }

  // Tautology of the cubes at this depth under variable p = value.
  bool half_tautology(std::size_t depth, int p, bool value) {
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
    return tautology(depth + 1);
  }

  // False when the cubes together hold fewer points than the space of the
  // variables they use (only counted for up to 62 variables); all of them are
  // binate, so the positive literals name them.
  bool enough_volume(const cube_list& cubes, const std::vector<word>& present) const {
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
      : cubes_(cubes),
        w_(space.words),
        positions_(space.positions()),
        check_(space.words, space.positions()) {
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
  bool implies(const word* c, const bdd& f) {
    seen_.clear();
    pending_.clear();
    pending_.push_back(make_edge(f.node(), f.link_type()));
    while (!pending_.empty()) {
      const bdd_edge e = pending_.back();
      pending_.pop_back();
      const bdd_node* n = edge_node(e);
      const int sign = edge_sign(e);
      if (n == m_.one_node) {
        if (sign == -1) return false;
        continue;
      }
      if (!seen_.insert(e).second) continue;
      const int p = space_.pos_of_index[static_cast<std::size_t>(bdd_level(n))];
      const bdd_edge then_edge = make_edge(n->then_node, sign);
      const bdd_edge else_edge = make_edge(n->else_node, sign * n->else_link_type);
      if (p >= 0 && has_pos(c, p)) {
        pending_.push_back(then_edge);
      } else if (p >= 0 && has_neg(c, space_.words, p)) {
        pending_.push_back(else_edge);
      } else {
        pending_.push_back(else_edge);
        pending_.push_back(then_edge);
      }
    }
    return true;
  }

 private:
  const bddpp_manager& m_;
  const cube_space& space_;
  std::unordered_set<bdd_edge> seen_;
  std::vector<bdd_edge> pending_;  // edges still to explore
};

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
  implicant_list(const ternary_graph& graph, std::size_t words)
      : graph_(graph), w_(words), lists_(graph.nodes.size()) {}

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

  // Collects the leaves of g under the prefix; live_[first, last) are the live
  // entries, increasing.
  void visit(cube_list& entries, std::size_t prefix, int g, std::size_t first, std::size_t last) {
    if (g == ternary_false) return;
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
};

// The prime implicants of a non-constant f, as cubes in the order of the
// collected list.
cube_list prime_cubes(bddpp_manager& m, const cube_space& space, const bdd& f) {
  ternary_graph graph(m, space);
  const int root = graph.build(f);
  implicant_list collected(graph, space.words);
  const cube_list& entries = collected.entries_of(root);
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

// One implicant, one literal per level: a TRUE cofactor ends the descent, a
// FALSE one sends it to the other side; otherwise it follows the cofactor with
// the smaller support (the then side on a tie). The descent is a loop; the
// literals met are then conjoined from the bottom up, each on top of the
// implicant of the cofactor below it.
bdd one_implicant(bddpp_manager& m, const bdd& f) {
  std::vector<bdd> literals;
  bdd g = f;
  bdd result;
  for (;;) {
    if (m.Bdd_is_tautology(g) != 0) {
      result = g;
      break;
    }
    if (m.Bdd_is_var(g) != 0) {
      result = m.Bdd_if(g);
      break;
    }
    if (m.Bdd_is_negvar(g) != 0) {
      result = m.Bdd_not(m.Bdd_if(g));
      break;
    }
    const bdd x = m.Bdd_if(g);
    const bdd then_part = m.Bdd_then(g);
    const bdd else_part = m.Bdd_else(g);
    if (m.Bdd_is_one_tautologic(then_part) != 0) {
      result = x;
      break;
    }
    if (m.Bdd_is_one_tautologic(else_part) != 0 && m.Bdd_is_zero_tautologic(then_part) == 0) {
      result = m.Bdd_not(x);
      break;
    }
    const bool take_else = m.Bdd_is_zero_tautologic(then_part) != 0 ||
                           (m.Bdd_is_zero_tautologic(else_part) == 0 &&
                            else_part.node()->support->size() < then_part.node()->support->size());
    literals.push_back(take_else ? m.Bdd_not(x) : x);
    g = take_else ? else_part : then_part;
  }
  for (auto l = literals.rbegin(); l != literals.rend(); ++l) result = m.Bdd_and(*l, result);
  return result;
}

// Whether f is the complement of a product of at least two literals (a sum
// of single literals over distinct variables).
bool is_complement_of_cube(bddpp_manager& m, const bdd& f) {
  return f.node() != m.one_node && m.Bdd_is_cube(f) == 0 && m.Bdd_is_cube(m.Bdd_not(f)) != 0;
}

// The cover of the complement f of a product of literals by its primes, the
// complements of the literals: the positive ones in increasing variable
// order, then the negative ones in decreasing order. This is the list of
// every cover algorithm for such an f: the depth-first expansion reaches the
// primes in this order, every prime is essential, and the expansion of the
// path cubes gives the same cubes in the same order. The function has only
// these primes, so the expansion tree, whose size doubles with each literal,
// is not needed to find them.
void complement_of_cube_cover(bddpp_manager& m, const bdd& f, std::list<bdd>& out) {
  out.clear();
  std::vector<long> negative;  // indexes of the product's positive literals
  for_each_cube_literal(m, m.Bdd_not(f), [&](long index, int value) {
    if (value == 0) {
      out.push_back(m.Bdd_var_by_index(index));
    } else {
      negative.push_back(index);
    }
  });
  for (auto i = negative.rbegin(); i != negative.rend(); ++i) out.push_back(m.Bdd_not(m.Bdd_var_by_index(*i)));
}

}  // namespace

// ---------------------------------------------------------------------------
// The plain ternary expansion tree

Tdd::Tdd(bddpp_manager* m, bdd f) : manager(m) {
  if (m == nullptr) {
    bdd_report("in Tdd::Tdd() : error: bdd manager not yet created !");
    return;
  }
  if (!owned_by(m, f)) report_foreign_handle("Tdd::Tdd", f);
  if (f.node() == m->one_node) {
    label = f;
    return;
  }
  label = m->Bdd_if(f);
  const bdd then_part = m->Bdd_then(f);
  const bdd else_part = m->Bdd_else(f);
  then_child = new Tdd(m, then_part);
  else_child = new Tdd(m, else_part);
  consensus_child = new Tdd(m, m->Bdd_and(then_part, else_part));
}

Tdd::~Tdd() {
  delete then_child;
  delete else_child;
  delete consensus_child;
}

void Tdd::Bdd_implicants_loc(const bdd& prefix, std::list<bdd>& out) {
  if (manager == nullptr) return;
  if (manager->Bdd_is_zero_tautologic(label) != 0) return;
  if (manager->Bdd_is_one_tautologic(label) != 0) {
    for (bdd& e : out) {
      if (manager->Bdd_imply(e, prefix) != 0) {
        e = prefix;
        return;
      }
    }
    out.push_back(prefix);
    return;
  }
  if (then_child == nullptr) return;
  then_child->Bdd_implicants_loc(manager->Bdd_and(prefix, label), out);
  else_child->Bdd_implicants_loc(manager->Bdd_and(prefix, manager->Bdd_not(label)), out);
  consensus_child->Bdd_implicants_loc(prefix, out);
}

void Tdd::Bdd_prime_implicants(std::list<bdd>& out) {
  out.clear();
  if (manager == nullptr) return;
  std::list<bdd> collected;
  Bdd_implicants_loc(manager->Bdd_one(), collected);
  for (auto k = collected.begin(); k != collected.end(); ++k) {
    for (auto j = std::next(k); j != collected.end(); ++j) {
      if (manager->Bdd_imply(*j, *k) != 0) *j = manager->Bdd_zero();
    }
  }
  for (const bdd& c : collected)
    if (manager->Bdd_is_zero_tautologic(c) == 0) out.push_back(c);
}

// ---------------------------------------------------------------------------
// Implicants

bdd bddpp_manager::Bdd_one_implicant(const bdd& f) {
  if (!owned_by(this, f)) report_foreign_handle("bddpp_manager::Bdd_one_implicant", f);
  return one_implicant(*this, f);
}

void bddpp_manager::Bdd_prime_implicants(const bdd& f, std::list<bdd>& out) {
  if (!owned_by(this, f)) report_foreign_handle("bddpp_manager::Bdd_prime_implicants", f);
  out.clear();
  if (f.node() == one_node) {
    out.push_back(f);
    return;
  }
  if (is_complement_of_cube(*this, f)) {
    complement_of_cube_cover(*this, f, out);
    return;
  }
  const cube_space space(*this, f);
  const cube_list primes = prime_cubes(*this, space, f);
  for (std::size_t i = 0; i < primes.size(); ++i) out.push_back(cube_to_bdd(*this, space, primes.at(i)));
}

void bddpp_manager::Bdd_essential_implicants(const bdd& f, std::list<bdd>& essential,
                                             std::list<bdd>& others) {
  if (!owned_by(this, f)) report_foreign_handle("bddpp_manager::Bdd_essential_implicants", f);
  essential.clear();
  others.clear();
  if (f.node() == one_node) {
    // The only prime is f; the others' disjunction is FALSE.
    (Bdd_is_zero_tautologic(f) != 0 ? others : essential).push_back(f);
    return;
  }
  if (is_complement_of_cube(*this, f)) {
    complement_of_cube_cover(*this, f, essential);
    return;
  }
  const cube_space space(*this, f);
  const cube_list primes = prime_cubes(*this, space, f);
  std::vector<bool> is_essential;
  split_essential(space, primes, is_essential);
  for (std::size_t i = 0; i < primes.size(); ++i)
    (is_essential[i] ? essential : others).push_back(cube_to_bdd(*this, space, primes.at(i)));
}

// ---------------------------------------------------------------------------
// Covers

void bddpp_manager::Bdd_sop(const bdd& f, std::list<bdd>& out, int mode) {
  if (!owned_by(this, f)) report_foreign_handle("bddpp_manager::Bdd_sop", f);
  // Every mode covers a product of literals by the product itself: it is its
  // own only prime, its own only path to TRUE, and no literal of it can go.
  if (f.node() != one_node && Bdd_is_cube(f) != 0) {
    out.clear();
    out.push_back(f);
    return;
  }
  switch (mode) {
    case 1:
      Bdd_sop_1(f, out);
      break;
    case 2:
      Bdd_sop_2(f, out);
      break;
    default:
      Bdd_sop_0(f, out);
      break;
  }
}

void bddpp_manager::Bdd_sop_0(const bdd& f, std::list<bdd>& out) {
  if (!owned_by(this, f)) report_foreign_handle("bddpp_manager::Bdd_sop_0", f);
  out.clear();
  if (Bdd_is_one_tautologic(f) != 0) {
    out.push_back(f);
    return;
  }
  bdd rest = f;
  while (Bdd_is_zero_tautologic(rest) == 0) {
    bdd d = Bdd_satisfy(rest);
    rest = Bdd_and(rest, Bdd_not(d));
    out.push_back(std::move(d));
  }
}

void bddpp_manager::Bdd_sop_1(const bdd& f, std::list<bdd>& out) {
  if (!owned_by(this, f)) report_foreign_handle("bddpp_manager::Bdd_sop_1", f);
  out.clear();
  if (f.node() == one_node) {
    out.push_back(f);
    return;
  }
  if (is_complement_of_cube(*this, f)) {
    complement_of_cube_cover(*this, f, out);
    return;
  }
  std::list<bdd> paths;
  Bdd_sop_0(f, paths);
  const cube_space space(*this, f);
  const std::size_t w = space.words;
  cube_list cubes(w);
  std::vector<bool> expanded;
  // Expansion: drop each literal, in variable order, while the cube still implies f.
  cube_walk walk(*this, space);
  std::vector<word> smaller(2 * w);
  for (const bdd& path : paths) {
    word* c = cubes.push_empty();
    bdd_to_cube(*this, space, path, c);
    bool changed = false;
    for (int p = 0; p < space.positions(); ++p) {
      if (!has_literal(c, w, p)) continue;
      std::copy(c, c + 2 * w, smaller.begin());
      clear_literal(smaller.data(), w, p);
      if (walk.implies(smaller.data(), f)) {
        std::copy(smaller.begin(), smaller.end(), c);
        changed = true;
      }
    }
    expanded.push_back(changed);
  }
  // Redundancy: the entries always cover f, so the others cover f exactly
  // when they cover the entry.
  cube_set alive(cubes, space);
  for (std::size_t k = 0; k < cubes.size(); ++k) alive.add(k);
  std::vector<bool> removed(cubes.size(), false);
  for (std::size_t k = 0; k < cubes.size(); ++k) {
    removed[k] = alive.covers(cubes.at(k), k);
    if (removed[k]) alive.remove(k);
  }
  std::size_t k = 0;
  for (const bdd& path : paths) {
    if (!removed[k]) out.push_back(expanded[k] ? cube_to_bdd(*this, space, cubes.at(k)) : path);
    ++k;
  }
}

void bddpp_manager::Bdd_sop_2(const bdd& f, std::list<bdd>& out) {
  if (!owned_by(this, f)) report_foreign_handle("bddpp_manager::Bdd_sop_2", f);
  out.clear();
  if (f.node() == one_node) {
    // TRUE is its own essential prime; FALSE has no essential one. No cover is shorter.
    if (Bdd_is_one_tautologic(f) != 0) out.push_back(f);
    return;
  }
  if (is_complement_of_cube(*this, f)) {
    complement_of_cube_cover(*this, f, out);
    return;
  }
  const cube_space space(*this, f);
  const cube_list primes = prime_cubes(*this, space, f);
  std::vector<bool> essential;
  split_essential(space, primes, essential);
  std::vector<bdd> handles;
  for (std::size_t i = 0; i < primes.size(); ++i) handles.push_back(cube_to_bdd(*this, space, primes.at(i)));
  cube_set chosen(primes, space);
  bdd covered = Bdd_zero();
  auto choose = [&](std::size_t i) {
    out.push_back(handles[i]);
    covered = Bdd_or(handles[i], covered);
    chosen.add(i);
  };
  for (std::size_t i = 0; i < primes.size(); ++i)
    if (essential[i]) choose(i);
  // Disjoint phase: each search for the first other prime apart from the
  // cover resumes where the last one stopped, since the cover only grows.
  for (std::size_t i = 0; i < primes.size() && covered != f; ++i)
    if (!essential[i] && !chosen.meets(primes.at(i))) choose(i);
  // Then every other prime that adds a point, from the front, until f is covered.
  for (std::size_t i = 0; i < primes.size() && covered != f; ++i)
    if (!essential[i] && !chosen.covers(primes.at(i), primes.size())) choose(i);
  if (out.size() <= 1) return;  // no cover is shorter
  std::list<bdd> short_cover;
  Bdd_sop_1(f, short_cover);
  if (short_cover.size() < out.size()) out.swap(short_cover);
}
