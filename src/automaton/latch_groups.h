// The groups of latches of a circuit and what each is: a controller, or data
// path (a counter, a shift register, a word loaded and held, a constant or
// unused latch, other data path), decided on the next-state functions.
//
// - Words: the latches named NAME[K]SUFFIX with the same NAME and SUFFIX
//   are one word, bit K; every other latch is a word of its own.
// - The words are grouped by the strongly connected components of their
//   dependency graph (a word depends on another when a next-state function
//   of its bits reads a bit of the other). Within a component, the latches
//   that belong to no named word are taken together as one word.
// - Each word is then examined on its functions (latch_functions):
//   constant or unused when it takes one value over the reachable states,
//   nothing reads it, or, for a single latch, nothing else reads it; a loaded word when no bit's next value reads
//   another bit; a shift register when its bits form a chain, each reading the one before it, the first reading
//   anything; a counter when, in the order of its bits, its next value is its value, plus one, minus one or a value
//   that does not depend on it, and it counts up (or down) under one and the
//   same condition from almost every value; other data path when its bits
//   read each other without a cycle (an adder, an accumulator); a controller
//   otherwise: its bits read each other around cycles and the conditions of
//   its moves depend on its value.
// - The controller words of one component make one controller group; every
//   other word is a group of its own.
#ifndef VORLISK_LATCH_GROUPS_H
#define VORLISK_LATCH_GROUPS_H

#include "reached_states.h"

#include <functional>
#include <string>
#include <vector>

class b_automaton;
class latch_functions;

enum class group_kind { controller, counter, shift_register, loaded_word, constant_or_unused, other_data_path };

// The name of a kind as the table and the report show it ("shift register").
std::string kind_name(group_kind kind);

struct latch_group {
  group_kind kind;
  std::vector<int> latches;  // latch numbers, ascending
  std::string name;          // the word's name (NAME[] SUFFIX of its bits), or its first latch's
  std::string values;        // reachable values of the group, in decimal; empty when not known
};

// The reachable values of each set of latches (in the automaton's manager).
using projections_of = std::function<std::vector<reached_projection>(const std::vector<std::vector<int>>& sets)>;

// The groups of `automaton`'s latches, in the order of their first latch.
// `names` are the latches as written; `reached` gives the reachable values of
// sets of latches.
std::vector<latch_group> latch_groups(b_automaton& automaton, const latch_functions& functions,
                                      const std::vector<std::string>& names, const projections_of& reached);

#endif
