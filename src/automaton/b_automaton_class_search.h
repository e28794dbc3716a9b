// The search for the input classes of a state, shared by the per-state
// analysis and the analysis on a copy of the wood; nothing outside
// src/automaton and its tests includes this header.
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
// stand for); f itself when it reads none of them. Inline: the analysis of
// a state restricts each varying equation, and the search each equation
// at every cut.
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

// How a search runs and what it keeps besides its classes.
struct class_search_options {
  // A candidate cut from a product resumes at the equation that cut it,
  // from the values found before it, rather than at the first equation.
  bool resume = false;
  // Each class that is a product comes with its literals, and its function
  // only when it was made on the way (otherwise every class is a function).
  bool products = false;
  // The values of the classes that are products are kept within so many
  // bytes, one per equation of the order and class; 0: none are kept.
  std::size_t values_bytes = 0;
  // When not null, the classes found first are handed to it instead of
  // being given back, as long as each is a product.
  const class_taker_with_values* take = nullptr;
};

// What a search gives back: the classes it did not hand over, in the order
// they were found, and what it kept of each.
struct class_search_result {
  std::list<bdd> classes;  // a product's is an empty handle when its literals stand for it
  // By class, with options.products: its literals when it is a product;
  // empty without options.products.
  std::vector<std::optional<bdd_literal_list>> products;
  // By class: where its values start in `values`, or npos when they are not
  // kept (it is no product, or they passed options.values_bytes).
  std::vector<std::size_t> starts;
  // The values of the classes kept, one run each: the value of each
  // equation of the order over the class, in that order.
  std::vector<char> values;
};

// The input classes under which every equation of `order` (in late-date
// order, restricted to the state) has one value, breadth first, with the
// trace of the search. `texts` are the texts of the literals of the
// manager's variables as the trace writes them ("." and "!"). The classes
// handed to options.take are not in the result; the classes from the first
// one that is no product on are.
class_search_result search_classes(bddpp_manager* manager, std::vector<examined_equation> order,
                                   const bdd_literal_texts& texts, const class_search_options& options);

#endif
