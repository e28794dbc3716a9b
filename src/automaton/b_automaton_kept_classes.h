// The classes the search found under a state, kept for the states after it
// whose varying equations restrict to the very same functions: the search
// reads nothing else (the functions of its order, the variable each defines,
// the variable order of the manager), so such a state has the same classes,
// found in the same order, with the same values over each. A chain of states
// that differ in a few latches meets the same restricted equations again and
// again. Nothing outside src/automaton and its tests includes this header.
#ifndef VORLISK_B_AUTOMATON_KEPT_CLASSES_H
#define VORLISK_B_AUTOMATON_KEPT_CLASSES_H

#include "b_automaton_class_search.h"
#include "bddpp.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// What one search found, as search_classes gives it with a taker, the
// products and their values.
struct kept_search {
  std::vector<examined_equation> order;  // what it was found for (holds the functions)
  bool resume = false;
  std::uint64_t hash = 0;
  // The classes handed over one by one, in order: the literals of each as
  // 2 * index + value, and their number; the entries by which the values by
  // variable handed over with it differ from those of the class before (from
  // all 2 before the first), as 4 * index + value, and their number; the
  // functions of those handed over with one, by class number. Sixteen bits
  // each: searches are kept for managers of at most max_variables variables.
  std::vector<std::uint16_t> codes;
  std::vector<std::uint16_t> code_counts;
  std::vector<std::uint16_t> changes;
  std::vector<std::uint16_t> change_counts;
  std::vector<std::pair<std::uint32_t, bdd>> functions;
  class_search_result result;  // what the search gave back once over
  std::size_t bytes = 0;       // about the memory it holds
  // While it is recorded: the values by variable handed over last, and
  // the literals of the class they came with.
  std::vector<int> last;
  bdd_literal_list last_literals;
};

// The searches kept, the most recent first, within a bound of memory: the
// least recently used goes when a new one would pass it.
class kept_classes {
 public:
  explicit kept_classes(std::size_t bound) : bound_(bound) {}
  std::size_t bound() const { return bound_; }
  static constexpr long max_variables = 16383;

  // The search of `order` with `resume` kept under the manager's present
  // variable order, made the most recent; null when none is. Then `again`
  // tells whether the search is to be kept: from the second time it is
  // asked for on, so that a circuit whose states never meet the same
  // equations twice keeps none, and from the first once the searches kept
  // are often found again.
  const kept_search* find(bddpp_manager* manager, const std::vector<examined_equation>& order, bool resume,
                          bool& again);

  // A record of the search of `order` with `resume`, to be filled by
  // record_taken and given to keep once the search is over.
  static kept_search started(bddpp_manager* manager, const std::vector<examined_equation>& order, bool resume);
  // Records a class handed over, with the values over it by variable.
  static void record_taken(kept_search& record, const bdd& cls, const bdd_literal_list& literals, const int* values);
  // Keeps a record of a search of `manager`, unless it alone passes a
  // quarter of the bound.
  void keep(bddpp_manager* manager, kept_search record);

 private:
  // Forgets every search unless they were made under this manager and
  // variable order.
  void check_manager(bddpp_manager* manager);
  void evict_last();

  std::size_t bound_;
  std::size_t bytes_ = 0;
  bddpp_manager* manager_ = nullptr;
  std::vector<long> index_of_id_;    // the manager's variable order the searches were made under
  std::list<kept_search> searches_;  // most recent first
  std::unordered_multimap<std::uint64_t, std::list<kept_search>::iterator> by_hash_;
  // Searches kept and found again: when too few of those kept are found
  // again, the states meet the same equations only now and then, and
  // searches are no longer kept nor looked for.
  std::size_t kept_count_ = 0;
  std::size_t found_count_ = 0;
  bool given_up_ = false;
  static constexpr std::size_t trial = 64;
  // The hashes of the searches asked for, forgotten all at once past a bound.
  std::unordered_set<std::uint64_t> asked_;
  static constexpr std::size_t asked_bound = std::size_t{1} << 20;
};

#endif
