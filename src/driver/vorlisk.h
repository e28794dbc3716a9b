// Command-line driver: the entry point, the command line and the run.
//
// `vorlisk_main` reads the arguments and either answers at once (usage, help,
// version, unknown option) or hands a complete request to `run_sequence`.
// Whatever way a run ends, the status comes back to `main`, which returns it:
// nothing else ends the process, so every stream is closed with its last bytes.
#ifndef VORLISK_VORLISK_H
#define VORLISK_VORLISK_H

#include "bddpp.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

class b_automaton;
class class_blif_parser;
class compact_machine_writer;
class FSM;
class FSM_input;
class FSM_stream;
struct FSM_stream_files;

namespace vorlisk {

// Version shown by the help and version texts: the project version of the build.
inline constexpr const char* version_string = VORLISK_VERSION;

// An accepted command line: the base name, the five file names derived from
// it and the three format flags.
struct command_line {
  std::string base_name;    // first argument, unchanged (may hold a directory path)
  std::string input_name;   // base_name + ".blif", read
  std::string log_name;     // base_name + ".log", written
  std::string doc_name;     // base_name + ".doc", readable listing
  std::string oc_name;      // base_name + ".oc", OC5 automaton
  std::string tessel_name;  // base_name + ".tsl", tessel automaton
  bool doc = false;         // "-doc" given
  bool oc = false;          // "-oc" given
  bool tessel = false;      // "-tessel" given
  std::string kiss_name;    // base_name + ".kiss2", compact machine in KISS2
  std::string dot_name;     // base_name + ".dot", compact machine as a Graphviz digraph
  bool compact = false;     // "-compact" given: explore the compact machine
  bool kiss = false;        // "-kiss" given
  bool dot = false;         // "-dot" given
  bool count = false;       // "-count" given: count the reachable states, write no machine
};

// Fixed user texts of the command line.
std::string usage_text();
std::string help_text();
std::string version_text();
std::string unknown_option_text(const std::string& option);

// The five file names of a base name, all flags false.
command_line derive_file_names(const std::string& base_name);

// Entry point. Returns the exit status of the process: that of the cases
// answered at once, or that of `run_sequence`. A run that a library ends
// (vorlisk::run_failure) returns its status; a run that runs out of memory
// writes "vorlisk: out of memory" on standard error and returns 1.
int vorlisk_main(int argc, const char* const* argv);

// Opens the files, parses, explores and writes the requested formats; returns
// the exit status. Every stream it opened is closed when it returns, also
// when a library ends the run by throwing; an output file being written then
// is removed.
int run_sequence(const command_line& request);

// The progress line of an exploration (found states, states still queued,
// the one about to be taken counted), ended by a carriage return so that the
// next one overwrites it; and the line that ends the exploration.
void write_progress(std::size_t found, std::size_t remaining);
void write_exploration_end();

// The first `nb_state` entries of a value vector as text, one character per
// latch: '0', '1', and '2' for any other value (a free latch).
std::string latch_values(const int* values, int nb_state);
// The same text, written over `text`.
void latch_values(const int* values, int nb_state, std::string& text);

// The inputs (all pure) and outputs of the explicit machine of an
// automaton, in the automaton's order.
std::list<FSM_input> machine_inputs(b_automaton& automaton);
std::list<std::string> machine_outputs(b_automaton& automaton);

// Explores breadth first every state reachable from the initial latch values
// of a parsed automaton and builds the explicit machine named `name`, with
// initial state 1 and final state 0. Progress lines go to standard output.
// Null when a reaction cannot be evaluated (the evaluator has shown why).
// With `states`, also gives the state cubes, by state number - 1.
std::unique_ptr<FSM> explore(b_automaton& automaton, const std::string& name,
                             std::vector<bdd>* states = nullptr);

// Explores as `explore` does, and hands each state to a streamed machine as
// soon as it has been explored, so that what stays in memory depends on the
// number of states only. The machine writes the formats named in `files`;
// the diagnostics of its decision trees are written once the exploration is
// over, as `explore` writes them. Null when a reaction cannot be evaluated.
std::unique_ptr<FSM_stream> explore_streamed(b_automaton& automaton, const std::string& name,
                                             const FSM_stream_files& files);

// The writer of the compact machine's files for the parsed circuit: inputs
// and outputs in the order of its `.inputs` and `.outputs` lines.
std::unique_ptr<compact_machine_writer> make_compact_writer(const class_blif_parser& parser,
                                                            bool kiss, bool dot);

// Explores the compact machine of the parsed circuit (one transition per
// source, successor and emitted outputs), breadth first, the successors of a
// state numbered in ascending order of their names. Hands every state to
// `writer` when there is one; returns the machine named `name` when
// `keep_machine` is set, else null. Progress lines as `explore` writes them.
// A reaction that cannot be evaluated ends the run with status 1
// (vorlisk::run_failure) after the evaluator has shown why.
std::unique_ptr<FSM> explore_compact(const class_blif_parser& parser, const std::string& name,
                                     compact_machine_writer* writer, bool keep_machine);

// Hands `writer` the compact machine obtained by merging the transitions of
// `machine` (explored by `explore`, whose state cubes are `states`) with the
// same source, successor and outputs, numbered as `explore_compact` numbers it.
void write_merged(const class_blif_parser& parser, const FSM& machine,
                  const std::vector<bdd>& states, compact_machine_writer& writer);

// The run of `-count` on the parsed circuit (`name`: the base name): writes
// the number of reachable states and of image steps on standard output and
// returns 0. A reaction that cannot be evaluated ends the run with status 1
// (vorlisk::run_failure) after the evaluator has shown why.
int count_states(const class_blif_parser& parser, const std::string& name);

}  // namespace vorlisk

// For callers outside the run (the exploration numbers its states through
// an index): the 1-based position of the first element of `list` equal to
// `value`; 0 when absent.
int item_where(std::list<bdd>& list, const bdd& value);

// For callers outside the run (the exploration asks the automaton): the
// actions of one reaction, the product, in variable-index order, of the
// variables at 1 in `values` whose names are in `outputs`; FALSE when none is.
bdd internal_b_automaton_filtre_sorties(bddpp_manager* manager, int* values,
                                        std::list<std::string>& outputs);

#endif
