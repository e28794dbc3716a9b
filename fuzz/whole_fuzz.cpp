// Fuzzing harness of the whole run: on the file named by its argument, the
// front end (read_blif, as the driver calls it), the exploration, the three
// writers of the explicit machine, and the compact machine both ways: merged
// from the explored machine and explored directly, each written as KISS2 and
// as a digraph. Every output goes to memory.
//
// Designed ends: a reported syntax error, a failed name check or an over-long
// cover row, a scanner that cannot read, a reaction that cannot be evaluated
// (vorlisk::run_failure with status 1 or 2, or a null machine), and running
// out of memory (std::bad_alloc). Inputs larger than 4 KiB, and circuits of
// more than 8 inputs or 6 latches, are skipped so that one run stays short.
// Faults: a signal, a sanitizer report, a hang, and two more checks made
// here, each ending in abort(): the merged and the directly explored compact
// machines must be written byte for byte alike, and no run may leave the
// diagnostics silenced for the next one.
//
// Built with AFL++'s compiler, the harness runs many inputs per process (the
// fuzzer rewrites the file between two runs), with standard output and
// standard error dropped; built with a plain compiler it runs its one file,
// writes the outputs' sizes and returns the run's status.
#include "FSM.h"
#include "FSM_compact.h"
#include "b_automaton.h"
#include "diagnostics.h"
#include "parse_blif.h"
#include "vorlisk.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr long max_file_bytes = 4096;
constexpr int max_inputs = 8;
constexpr int max_latches = 6;

// Swallows everything written to it.
class null_buffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The bytes of every output of one run.
struct run_outputs {
  std::string doc, oc, tessel;
  std::string merged_kiss, merged_dot;
  std::string direct_kiss, direct_dot;
};

[[noreturn]] void fault(const char* what) {
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

// The run on one file; its status as the driver would return it (0 also for
// a skipped input). Throws what the libraries throw.
int run_whole(const char* path, run_outputs& out) {
  struct stat file_status;
  if (stat(path, &file_status) != 0 || file_status.st_size > max_file_bytes) return 0;

  std::ifstream input(path, std::ios::binary);
  std::ostream echo(nullptr);  // a stream without a buffer drops what it is given
  std::fstream trace;
  class_blif_parser parser;
  if (read_blif(parser, path, input, echo, trace, 0) != 0) return 0;
  b_automaton& automaton = *parser.automaton;
  if (automaton.nb_inputs() > max_inputs || automaton.nb_state_vars() > max_latches) return 0;

  std::vector<bdd> states;
  std::unique_ptr<FSM> machine = vorlisk::explore(automaton, "fuzz", &states);
  if (!machine) return 1;
  std::ostringstream doc, oc, tessel;
  doc << *machine << '\n';
  machine->OC5_put(oc);
  machine->SCT_put(tessel);
  out.doc = doc.str();
  out.oc = oc.str();
  out.tessel = tessel.str();

  std::ostringstream kiss, dot;
  std::unique_ptr<compact_machine_writer> merged = vorlisk::make_compact_writer(parser, true, true);
  vorlisk::write_merged(parser, *machine, states, *merged);
  merged->write_kiss(kiss);
  merged->write_dot(dot, "fuzz");
  out.merged_kiss = kiss.str();
  out.merged_dot = dot.str();

  std::ostringstream direct_kiss, direct_dot;
  std::unique_ptr<compact_machine_writer> direct = vorlisk::make_compact_writer(parser, true, true);
  vorlisk::explore_compact(parser, "fuzz", direct.get(), false);
  direct->write_kiss(direct_kiss);
  direct->write_dot(direct_dot, "fuzz");
  out.direct_kiss = direct_kiss.str();
  out.direct_dot = direct_dot.str();
  if (out.merged_kiss != out.direct_kiss) fault("whole_fuzz: the two KISS2 files differ");
  if (out.merged_dot != out.direct_dot) fault("whole_fuzz: the two digraphs differ");
  return 0;
}

// One run with its trace kept as the driver keeps it; the designed ends give
// their status. Afterwards nothing of the run may remain: no parser is
// current, and a report line reaches standard error again.
int run_one(const char* path, run_outputs& out) {
  vorlisk::keep_trace(true);
  int status = 0;
  try {
    status = run_whole(path, out);
  } catch (const vorlisk::run_failure& failure) {
    if (failure.status != 1 && failure.status != 2) fault("whole_fuzz: a run ended with an undesigned status");
    status = failure.status;
  } catch (const std::bad_alloc&) {
    status = 1;
  }
  vorlisk::keep_trace(false);

  if (pblif_parser != nullptr) fault("whole_fuzz: a parser is still current after the run");
  std::ostringstream probe;
  std::streambuf* const standard_error = std::cerr.rdbuf(probe.rdbuf());
  vorlisk::report_line("probe");
  std::cerr.rdbuf(standard_error);
  if (probe.str() != "probe\n") fault("whole_fuzz: the diagnostics stay silenced after the run");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: whole_fuzz <file.blif>" << std::endl;
    return 64;
  }
#ifdef __AFL_LOOP
  null_buffer nothing;
  std::cout.rdbuf(&nothing);
  std::cerr.rdbuf(&nothing);
  while (__AFL_LOOP(1000)) {
    run_outputs out;
    run_one(argv[1], out);
  }
  return 0;
#else
  run_outputs out;
  const int status = run_one(argv[1], out);
  std::cerr << "\nstatus " << status << ", doc " << out.doc.size() << " bytes, oc " << out.oc.size()
            << ", tessel " << out.tessel.size() << ", kiss2 " << out.direct_kiss.size() << ", dot "
            << out.direct_dot.size() << std::endl;
  return status;
#endif
}
