// The candidate classes of the class search and the context they are
// examined under; nothing outside src/automaton and its tests includes this
// header. What the search does at every candidate, cut and equation stays
// inline here; the making of a candidate from a function, which builds its
// literals and text, is in b_automaton_candidates.cpp.
#ifndef VORLISK_B_AUTOMATON_CANDIDATES_H
#define VORLISK_B_AUTOMATON_CANDIDATES_H

#include "b_automaton_class_search.h"
#include "bddpp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace automaton_internal {

using literal_list = bdd_literal_list;

// The values (0, 1, or 2 for none) of the first equations of the order over
// a candidate that was cut, four to a byte: both halves of the cut resume
// from them, and a queue holds hundreds of thousands of them.
class earlier_values {
 public:
  // Values of n equations, none set yet.
  explicit earlier_values(std::size_t n) : bytes_((n + 3) / 4, 0) {}
  int operator[](std::size_t k) const { return (bytes_[k / 4] >> (2 * (k % 4))) & 3; }
  // Sets value k to value_of(k) for k from 0 to n - 1, through a plain
  // pointer: a store into a byte could otherwise change the vector itself,
  // which would be read again for each value.
  template <class Value>
  void set_each(std::size_t n, Value value_of) {
    std::uint8_t* const bytes = bytes_.data();
    for (std::size_t k = 0; k < n; ++k) {
      bytes[k / 4] = static_cast<std::uint8_t>(bytes[k / 4] | (value_of(k) & 3) << (2 * (k % 4)));
    }
  }

 private:
  friend class shared_earlier;
  std::vector<std::uint8_t> bytes_;
  std::size_t owners_ = 0;  // the shared_earlier handles on these values
};

// A handle on earlier values shared by the halves of a cut and by the
// context that holds them. The class search runs on one thread: its count
// of owners is a plain one, without the atomic operations of a shared
// pointer, which the search would make at every candidate. Values no handle
// holds any more are kept for the next cut of the thread, a few of them,
// with their room.
class shared_earlier {
 public:
  shared_earlier() = default;
  // The only handle on new values of n equations, none set yet.
  static shared_earlier made(std::size_t n) {
    std::vector<std::unique_ptr<earlier_values>>& kept = kept_values();
    shared_earlier made;
    if (kept.empty()) {
      made.values_ = new earlier_values(n);
    } else {
      made.values_ = kept.back().release();
      kept.pop_back();
      made.values_->bytes_.assign((n + 3) / 4, 0);
    }
    made.take();
    return made;
  }
  shared_earlier(const shared_earlier& other) : values_(other.values_) { take(); }
  shared_earlier(shared_earlier&& other) noexcept : values_(other.values_) { other.values_ = nullptr; }
  shared_earlier& operator=(const shared_earlier& other) {
    if (values_ != other.values_) {
      earlier_values* const kept = other.values_;
      if (kept != nullptr) ++kept->owners_;
      reset();
      values_ = kept;
    }
    return *this;
  }
  shared_earlier& operator=(shared_earlier&& other) noexcept {
    if (this != &other) {
      reset();
      values_ = other.values_;
      other.values_ = nullptr;
    }
    return *this;
  }
  ~shared_earlier() { reset(); }

  void reset() {
    if (values_ != nullptr && --values_->owners_ == 0) {
      std::vector<std::unique_ptr<earlier_values>>& kept = kept_values();
      if (kept.size() < kept_bound)
        kept.emplace_back(values_);
      else
        delete values_;
    }
    values_ = nullptr;
  }
  explicit operator bool() const { return values_ != nullptr; }
  const earlier_values& operator*() const { return *values_; }
  // The values, to be set while this is their only handle.
  earlier_values& written() { return *values_; }
  bool operator==(const shared_earlier& other) const { return values_ == other.values_; }

 private:
  static constexpr std::size_t kept_bound = 256;
  static std::vector<std::unique_ptr<earlier_values>>& kept_values() {
    thread_local std::vector<std::unique_ptr<earlier_values>> kept;
    return kept;
  }
  void take() {
    if (values_ != nullptr) ++values_->owners_;
  }
  earlier_values* values_ = nullptr;
};

// A candidate class with its text as the trace writes it ("+", ".", "!",
// mode 2). The trace shows a class when it is queued, taken and retained; its
// text is made when it is queued and again when it is taken (a queued
// candidate keeps no text). A class that is a product of literals (nearly every
// one) also keeps its literals in index order: its halves and its context
// are made from them, and its text is theirs. The function of a product cut
// from a product is made only when it is asked for: most candidates are cut
// again, and their halves need only the literals.
struct candidate {
  // Without `traced` the text is left empty: the trace is not written.
  candidate(bddpp_manager* manager, bdd f, bool traced);
  // No candidate yet: room for the candidates taken from the queue.
  candidate() = default;
  // The class as a function, made from the literals the first time it is
  // asked for.
  const bdd& function(bddpp_manager* manager);
  bdd cls;  // empty for a product whose function is not made yet
  bool product = false;
  literal_list literals;
  std::string text;
  // For a product cut from a product: its examination may start at the
  // equation `resume_at` of the order, the equations before it having the
  // values `earlier` (in order).
  std::size_t resume_at = 0;
  shared_earlier earlier;
};

// A candidate waiting in the queue, in few bytes: a breadth-first queue
// holds about half as many candidates as the state has classes. The
// literals of a product wait in a queue of their own, as 2 * index + value
// each; its text is made again when it is taken, from what it was made from
// (the function when there is one, else the literals), unless the text of
// a function, whose cover is long to make, waits in a queue of its own.
struct queued_candidate {
  bdd cls;
  std::uint32_t count = 0;  // literals
  bool product = false;
  bool text_kept = false;  // its text waits in the queue of texts
  std::size_t resume_at = 0;
  shared_earlier earlier;
};

// The literals of both products, in index order; false when two of them are
// complementary (the product is FALSE). Inline, as is all the search
// calls at every cut.
inline bool merge_literals(const literal_list& a, const literal_list& b, literal_list& merged) {
  merged.clear();
  merged.reserve(a.size() + b.size());
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i].first < b[j].first)) {
      merged.push_back(a[i++]);
    } else if (i == a.size() || b[j].first < a[i].first) {
      merged.push_back(b[j++]);
    } else {
      if (a[i].second != b[j].second) return false;
      merged.push_back(a[i++]);
      ++j;
    }
  }
  return true;
}

// The values found so far, as a literal vector over the variable indexes: the
// context under which the next equation is reduced. `empty` records that the
// context became contradictory (an equation valued against a literal of the
// candidate), which only a combinational cycle can bring about; the context is
// then FALSE, and reducing under FALSE leaves a function unchanged.
struct context_literals {
  std::vector<int> values;
  bool empty = false;

  void conjoin(long index, int value) {
    if (index < 0) return;
    int& entry = values[static_cast<std::size_t>(index)];
    if (entry == 2)
      entry = value;
    else if (entry != value)
      empty = true;
  }

  // 0 or 1 when f reduced under the context is that constant, else 2.
  int value(bddpp_manager* manager, const bdd& f) const {
    if (empty) {
      if (manager->Bdd_is_tautology(f) == 0) return 2;
      return manager->Bdd_is_one_tautologic(f) != 0 ? 1 : 0;
    }
    return manager->Bdd_eval_for_literal(f, values.data());
  }

  // f restricted by the context (the cofactor by the cube it stands for).
  bdd reduce(bddpp_manager* manager, const bdd& f) const { return empty ? f : restricted(manager, f, values); }
};

}  // namespace automaton_internal

#endif
