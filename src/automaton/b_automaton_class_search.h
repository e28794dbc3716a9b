// The search for the input classes of a state, shared by the per-state
// analysis and the analysis on a copy of the wood; nothing outside
// src/automaton includes this header.
#ifndef VORLISK_B_AUTOMATON_CLASS_SEARCH_H
#define VORLISK_B_AUTOMATON_CLASS_SEARCH_H

#include "bddpp.h"

#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <vector>

// One equation of the working copy, in examination order.
struct examined_equation {
  bdd right;     // right member, restricted to the state
  long defined;  // index of the variable it defines; -1 when none
};

// f restricted by the literals of `values` (the cofactor by the cube they
// stand for); f itself when it reads none of them.
inline bdd restricted(bddpp_manager* manager, const bdd& f, const std::vector<int>& values) {
  if (f.node() == manager->one_node) return f;
  bool shared = false;
  for (const long id : *f.node()->support) {
    if (values[static_cast<std::size_t>(manager->index_of_id[static_cast<std::size_t>(id)])] != 2) {
      shared = true;
      break;
    }
  }
  if (!shared) return f;
  int sign = 1;
  // Not an owner: the manager owns its nodes, and the handle made at once
  // takes its reference to this one.
  bdd_node* const node = manager->Bdd_cube_reduce(f.link_type(), f.node(), values.data(), sign);
  return bdd(manager, sign, node);
}

// A class handed over as soon as it is found: its function (an empty handle
// when its literals stand for it), its literals, and the values over it by
// variable index: the entry of the variable each equation of the order
// defines holds the equation's value (valid during the call).
using class_taker_with_values = std::function<void(const bdd&, const bdd_literal_list&, const int*)>;

// The input classes under which every equation of `order` (in late-date
// order, restricted to the state) has one value, breadth first, with the
// trace of the search. `texts` are the texts of the literals of the
// manager's variables as the trace writes them ("." and "!"); with `resume`
// a candidate cut from a product resumes at the equation that cut it.
// With `products` (empty), for each class its literals when it is a
// product, and a product's function only when it was made on the way (an
// empty handle otherwise); with `found`, for each class that is a product,
// where its values start in `found` (else npos), `found` growing to at most
// `found_bytes`. With `take`, the classes found first are handed to it
// instead, as long as each is a product; the classes from the first other
// one on are returned as above.
std::list<bdd> search_classes(bddpp_manager* manager, std::vector<examined_equation> order,
                              const bdd_literal_texts& texts, bool resume = false,
                              std::vector<std::optional<bdd_literal_list>>* products = nullptr,
                              std::vector<std::size_t>* starts = nullptr, std::vector<char>* found = nullptr,
                              std::size_t found_bytes = static_cast<std::size_t>(-1),
                              const class_taker_with_values* take = nullptr);

#endif
