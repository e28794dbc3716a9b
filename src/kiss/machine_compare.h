// Two explicit machines compared from their start states: whether their
// outputs agree on every input sequence, and when they do not, a shortest
// input sequence after which they differ.
//
// The pairs of states both machines reach together are explored breadth
// first; under each input where two transitions of a pair meet, the
// outputs both specify are compared. A machine that leaves a transition,
// a successor or an output unspecified says nothing there: the comparison
// checks that the other agrees wherever it says something (with the
// design completely specified, that the design implements the other).
// The first pair found whose outputs differ ends the search, and the
// sequence that reaches it, step by step back to the start, is the
// shortest one.
//
// `table_sink` collects a machine handed down the machine stream (an
// explored compact or minimal machine) into a table, and `transferred`
// moves a table into another manager, the inputs matched by name: the two
// machines of a comparison live in one manager.
#ifndef VORLISK_MACHINE_COMPARE_H
#define VORLISK_MACHINE_COMPARE_H

#include "kiss_machine.h"
#include "machine_stream.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Takes the compact machine a stream hands down: states numbered from 1 in
// order, transitions with their columns; a successor numbered after the
// last state is unspecified.
class table_sink : public machine_sink {
 public:
  // The table's manager, names and variables are the caller's to set; the
  // sink fills its states and transitions.
  explicit table_sink(machine_table& table) : table_(table) {}
  void state_begins(int number, const state_value& value) override;
  void transition(int target, const reaction& r) override;
  void state_ends() override {}
  // Successors past the last state become unspecified; the flags are set.
  void exploration_ends() override;

 private:
  machine_table& table_;
};

// A function of manager `from` rebuilt in manager `to`, each variable
// index mapped by `index_of` (by index of `from`), node by node; the
// functions rebuilt are kept, so that shared nodes are rebuilt once.
class function_transfer {
 public:
  function_transfer(bddpp_manager& from, bddpp_manager& to, std::vector<long> index_of)
      : from_(from), to_(to), index_of_(std::move(index_of)) {}
  bdd operator()(const bdd& f);

 private:
  bddpp_manager& from_;
  bddpp_manager& to_;
  std::vector<long> index_of_;
  std::unordered_map<bdd, bdd, bdd_hash> done_;
};

// `table` in manager `to`: each input variable becomes the variable of the
// same name there (made at the end of its order when new), or, with
// `names`, of the escaped form of the name `names` gives for its input
// (the table's inputs are then those names); the conditions rebuilt over
// them; no output variables.
machine_table transferred(const machine_table& table, bddpp_manager& to,
                          const std::vector<std::string>* names = nullptr);

// One step of a witness: the input values (by input of the first machine,
// '0'/'1') and what each machine emits (by output of the first machine;
// '-' where a machine leaves it unspecified).
struct witness_step {
  std::string inputs;
  std::string first_outputs;
  std::string second_outputs;
};

struct comparison {
  bool differ = false;
  std::vector<witness_step> witness;  // a shortest sequence ending at the first difference
  std::size_t pairs = 0;              // pairs of states explored
};

// Compares `first` and `second`, two deterministic machines over one
// manager with the same inputs (their variables); `second_column` gives by
// output of `first` the column of the same output in `second`.
comparison compare_machines(const machine_table& first, const machine_table& second,
                            const std::vector<std::size_t>& second_column);

#endif
