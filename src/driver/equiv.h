// The comparison of `-equiv FILE`: its run, the kinds of file it reads, the
// explored minimal machine of a circuit and the symbolic comparison of two
// circuits too large to list.
#ifndef VORLISK_EQUIV_H
#define VORLISK_EQUIV_H

#include "circuit.h"
#include "kiss_machine.h"
#include "machine_compare.h"
#include "vorlisk.h"

#include <cstddef>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

class b_automaton;

namespace vorlisk {

// What a file holds, as its extension and its first bytes tell.
enum class file_kind { blif, kiss, aiger, unknown };

std::string file_kind_text(file_kind kind);
// `.blif`; `.kiss2` or `.kiss`; `.aag` or `.aig`; unknown for any other name.
file_kind kind_by_extension(const std::string& name);
// From the first word of `head` that is no comment: "aag" or "aig" for
// AIGER, a directive of a state table (`.i`, `.o`, `.p`, `.s`, `.r`,
// `.ilb`, `.ob`, `.type`) for KISS2, any other directive for BLIF; unknown
// otherwise (a row, nothing).
file_kind kind_by_content(const std::string& head);

// The machines listed at most: past either bound a circuit is compared
// symbolically.
struct equiv_bounds {
  std::size_t states = 200000;        // states of the compact machine
  std::size_t transitions = 2000000;  // its transitions
};

// The circuit of the BLIF file `name`, read with the whole language when
// `full`; the file's echo goes to `log`. A file that cannot be opened or
// parsed is refused (a message, status 1).
std::unique_ptr<circuit> read_circuit_file(const std::string& name, bool full, std::fstream& log);

// Explores the compact machine of the automaton (dated by sort()) within
// `bounds`, minimises it and collects the minimal machine into `table`
// (over the automaton's manager; names as written). False, `table` then
// of no use, when the machine passes a bound. A reaction that cannot be
// evaluated ends the run (status 1) once the evaluation has shown why.
bool explore_minimal(b_automaton& automaton, const equiv_bounds& bounds, machine_table& table);

// Compares two circuits on diagrams: breadth-first reachability of the
// product of their latches, the outputs compared on each layer. Writes the
// answer (and a witness) on standard output and returns the status: 0 for
// equivalent, 3 for different; -1, writing nothing, when a circuit is not
// one the diagrams take (b_automaton_reach.h's reach_applies). With
// `by_position`, the other's inputs and outputs are matched to the
// design's by their places in the port orders, not by name.
int compare_symbolically(b_automaton& design, b_automaton& other, bool by_position);

// The witness on standard output: "DIFFERENT AFTER n STEPS (inputs: ...;
// outputs: ...)", then one line per step: its number, the inputs, the
// design's outputs, the other's.
void write_witness(const std::vector<witness_step>& witness, const std::vector<std::string>& inputs,
                   const std::vector<std::string>& outputs);

// The run of -equiv: the design (`request.input_name`) against
// `request.equiv_name`. Writes "EQUIVALENT", "IMPLEMENTS" (FILE leaves
// something unspecified, the design agrees wherever FILE specifies),
// "COMPATIBLE" (both leave something unspecified and agree where both
// specify) and returns 0, or writes the witness and returns 3. Refuses
// (message, status 1) a file of no known kind, a nondeterministic table,
// inputs or outputs that do not match by name. Two sides without a single
// input or output name in common, with as many inputs and as many outputs,
// are matched by position instead (a line on standard error says so).
int run_equivalence(const command_line& request);

}  // namespace vorlisk

#endif
