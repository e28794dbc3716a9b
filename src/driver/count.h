// The run of `-count`: the number of reachable states and of image steps,
// without writing a machine.
#ifndef VORLISK_COUNT_H
#define VORLISK_COUNT_H

class b_automaton;

namespace vorlisk {

// Writes the number of reachable states of the automaton (dated by sort())
// and of image steps on standard output and returns 0. A reaction that
// cannot be evaluated ends the run with status 1 (vorlisk::run_failure)
// after the evaluator has shown why.
int count_states(b_automaton& automaton);

}  // namespace vorlisk

#endif
