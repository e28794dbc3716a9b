// Helpers shared by the sources of the equation network; nothing outside
// src/equations includes this header.
#ifndef VORLISK_BDDEXPRESSION_INTERNAL_H
#define VORLISK_BDDEXPRESSION_INTERNAL_H

#include "Bddexpression.h"
#include "bddpp.h"

#include <set>
#include <string>

namespace equations_internal {

// Largest number of slots a wood may allocate.
constexpr long max_capacity = 1L << 29;

// Fixed diagnostic texts of the wood.
constexpr const char* capacity_at_creation = "in Bddexpression: Nb bdd vars reached!";
constexpr const char* capacity_while_growing = "in Bddexpressionwood: Nb bdd vars reached!";
constexpr const char* program_aborted = "program aborted ...";
constexpr const char* learn_header = "INTERNAL ERROR in Bddexpressionwood::learn_expression():";
constexpr const char* learn_no_expression = "no expression !!!";
constexpr const char* learn_no_left_member = "no left member in expression";
constexpr const char* learn_unknown_variable = "bdd variable doesn't exist in Bdd manager";
constexpr const char* late_date_without_wood = "internal error in Bddexpression::setLateDate(): no wood found!";

// Writes `text` and a line end on standard error.
void error_line(const std::string& text);

// Writes the two lines on standard error and ends the run with status 1
// (vorlisk::fatal).
[[noreturn]] void fatal_lines(const char* first, const char* second);

// "{1,4,7}": the indexes in ascending decimal, no blanks.
std::string format_index_set(const std::set<int>& indexes);

// Index of the variable of the literal `f` in the wood's manager, without any
// message: -1 for a constant, -3 for a handle that is null or of another manager.
long slot_of(const Bddexpressionwood& wood, const bdd& f);

// Copies every slot of `source` into `target`, whose tables are empty, over
// the source's manager (`share`) or over a copy of it.
void copy_wood(Bddexpressionwood& target, const Bddexpressionwood& source, bool share);

// Destroys every equation of the wood and empties its tables; the manager stays.
void release_equations(Bddexpressionwood& wood);

}  // namespace equations_internal

#endif
