// A machine read from a KISS2 state table, and the explicit machine made of
// it, as the writers and the minimisers take it.
//
// `read_kiss_machine` reads the file into a `kiss_file` (its names and rows,
// each with its line) and makes its `machine_table`: the states reachable
// from the reset state (`.r`, else the first state named), numbered breadth
// first with the successors of a state in the compact machine's order
// (compact_precedes: by name, then by outputs), each with its transitions
// as functions of the inputs over a manager of the machine's own. The
// variables are named after the inputs (`.ilb`, else i0, i1, ...), then the
// outputs (`.ob`, else o0, o1, ...), in the escaped form of bddpp_names.h.
//
// Rows of one state whose cubes overlap are one reaction where they agree:
// the same successor (or one of them `*`, unspecified) and outputs that no
// column gives 0 in one and 1 in the other; where both specify an output,
// the overlap keeps it. Two overlapping rows that do not agree make the
// machine nondeterministic: each such pair is reported on standard error
// with both lines, and the overlap keeps both reactions. A state whose rows
// do not cover every input value has unspecified transitions, reported
// with the line of the state's first row.
//
// Every refusal shows one message "FILE:LINE: what" in an alert box and on
// standard error and ends the run with status 1 (vorlisk::run_failure).
#ifndef VORLISK_KISS_MACHINE_H
#define VORLISK_KISS_MACHINE_H

#include "bddpp.h"

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <vector>

class machine_sink;

// One row of a state table, as written.
struct kiss_row {
  std::string inputs;   // the input cube: '0', '1', '-' by input
  int present;          // state, by number in kiss_file::states; -1 for `*` (every state)
  int next;             // state; -1 for `*` (unspecified)
  std::string outputs;  // '0', '1', '-' by output
  std::size_t line;     // in the file, from 1
};

// A state table as read.
struct kiss_file {
  std::string file_name;
  std::vector<std::string> inputs;  // the names as written
  std::vector<std::string> outputs;
  std::vector<std::string> states;    // the names, in the order the file first names them
  std::vector<std::size_t> named_at;  // by state: the line where it is first named
  int reset = 0;                      // the state of `.r`, else the first one named
  std::vector<kiss_row> rows;
};

// One transition of an explicit machine: under `condition`, go to `next`
// emitting `outputs`.
struct table_transition {
  bdd condition;        // over the input variables, never FALSE
  int next;             // state, from 0; -1: any state (unspecified)
  std::string outputs;  // '0', '1', '-' (unspecified) by output
};

// An explicit machine whose conditions are functions over a manager. State
// 0 is the start state. A machine is deterministic when the conditions of
// each state's transitions are pairwise disjoint, and completely specified
// when, besides, they cover the input space and every successor and output
// is specified.
struct machine_table {
  bddpp_manager* manager = nullptr;      // of the conditions, borrowed or `owned`
  std::unique_ptr<bddpp_manager> owned;  // the machine's own manager, when it has one
  std::vector<std::string> inputs;       // names as written
  std::vector<std::string> outputs;
  std::vector<long> input_vars;                            // by input: its variable's index in `manager`
  std::vector<long> output_vars;                           // by output: its variable's index; -1 for none
  std::vector<std::string> names;                          // by state
  std::vector<std::vector<table_transition>> transitions;  // by state
  bool deterministic = true;  // the conditions of each state's transitions are pairwise disjoint
  bool complete = true;       // deterministic and fully_specified()

  machine_table() = default;
  machine_table(const machine_table&) = delete;
  machine_table& operator=(const machine_table&) = delete;
  machine_table(machine_table&&) = default;
  machine_table& operator=(machine_table&&) = default;
  // The handles go before the manager they live in.
  ~machine_table() { transitions.clear(); }

  std::size_t states() const { return names.size(); }
  // Whether every successor and output of the transitions is specified and
  // the transitions of every state cover the input space (read from the
  // transitions, not from the flags).
  bool fully_specified() const;
};

// A state table read and its machine.
struct kiss_machine {
  kiss_file file;
  machine_table table;
};

// Reads the KISS2 state table of `input`, named `file_name` in the messages:
// `.i`, `.o`, `.p`, `.s`, `.r`, `.ilb`, `.ob`, rows (input cube, present
// state or `*`, next state or `*`, outputs), `#` comments, `.e` or `.end`
// (optional; only comments and blank lines may follow). Returns the table
// and its machine, its conditions in a manager of its own; reports the
// nondeterminism and the unspecified transitions on standard error. A file
// that is no state table is refused (see above).
std::unique_ptr<kiss_machine> read_kiss_machine(const std::string& file_name, std::istream& input);

// The same, the conditions built in `manager` over the variables named
// after the inputs (made at the end of its order when it has none yet).
std::unique_ptr<kiss_machine> read_kiss_machine(const std::string& file_name, std::istream& input,
                                                bddpp_manager& manager);

// The machine of a table read (states reachable from its reset state,
// numbered breadth first), its conditions in `manager`; the lines of its
// nondeterminism and of its unspecified transitions on standard error.
machine_table make_machine_table(const kiss_file& file, bddpp_manager& manager);

// Hands the machine down to `sink` as the exploration would: states in
// number order from 1 (state 0 of the table), each transition with its
// successor's number, its state named after the table's name, its
// condition, actions (the product of the output variables at 1) and
// columns ('0', '1', '-' by output). Transitions of one state to one
// successor with the same outputs are one, their conditions joined, in the
// compact machine's order; a transition whose successor is unspecified
// goes to the number after the last state, named `*`, which never begins.
// With `max_states` > 0, the states taken are cut as the exploration cuts
// them (at most that many numbered before a state is taken), the others
// handed without transitions, and the sink hears of the cut (its counts
// returned in `found` and `left` when given). Ends the sink's exploration.
void stream_machine(const machine_table& table, machine_sink& sink, std::size_t max_states = 0,
                    std::size_t* found = nullptr, std::size_t* left = nullptr);

// The machine of the states `table` reaches from its state 0, numbered
// breadth first with the successors of a state in the compact machine's
// order, each state's transitions to one successor with the same outputs
// joined; the table keeps its manager (owned ones move) and its flags.
// `order`, when given, receives by new state its number in `table`.
machine_table renumbered(machine_table&& table, std::vector<int>* order = nullptr);

#endif
