// Fuzzing harness of the whole run: on the file named by its argument, the
// run `vorlisk` makes (vorlisk_main, with its own stack, the one catch of a
// run's end and the streams closed), three times: with every format of the
// class-by-class machine and the compact files merged from it, with the
// compact files alone (the compact machine explored directly), and with
// -compact and the OC5 file; then, when the reader of -full takes the file,
// twice more with -full: every format, and the compact files alone. Outputs
// go to files in a private temporary folder, emptied again at the end.
//
// Designed ends: the statuses 0, 1 and 2 of `vorlisk` (a reported syntax
// error, a failed name check, an over-long cover row, a scanner that cannot
// read, a reaction that cannot be evaluated, memory exhausted). Inputs larger
// than 4 KiB, and circuits of more than 8 inputs or 6 latches, are skipped
// so that one run stays short. Faults: a signal, a sanitizer report, a hang,
// and three more checks made here, each ending in abort(): an undesigned
// status; the compact files of the runs with one reader must be byte for
// byte alike when the runs succeed; and no run may leave a parser current or the
// diagnostics silenced for the next one.
//
// Built with AFL++'s compiler, the harness runs many inputs per process (the
// fuzzer rewrites the file between two runs), with standard output and
// standard error dropped; built with a plain compiler it runs its one file,
// writes the outputs' sizes and returns the status of the first run.
#include "b_automaton.h"
#include "diagnostics.h"
#include "full_blif.h"
#include "parse_blif.h"
#include "vorlisk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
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

[[noreturn]] void fault(const char* what) {
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

// The private folder of the runs and the base name of the circuit in it.
class work_folder {
 public:
  work_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/whole_fuzz.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fault("whole_fuzz: no temporary folder");
    folder_ = pattern;
  }
  work_folder(const work_folder&) = delete;
  work_folder& operator=(const work_folder&) = delete;
  ~work_folder() {
    remove_outputs();
    std::remove((base() + ".blif").c_str());
    rmdir(folder_.c_str());
  }
  std::string base() const { return folder_ + "/f"; }
  void remove_outputs() const {
    for (const char* ext : {".log", ".doc", ".oc", ".tsl", ".kiss2", ".dot"}) std::remove((base() + ext).c_str());
  }

 private:
  std::string folder_;
};

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the circuit is small enough for one execution: it is read (by the
// reader of -full when `full` is set), and its inputs and latches are few.
bool small_enough(const char* path, bool full) {
  struct stat file_status;
  if (stat(path, &file_status) != 0 || file_status.st_size > max_file_bytes) return false;
  std::ifstream input(path, std::ios::binary);
  std::ostream echo(nullptr);  // a stream without a buffer drops what it is given
  std::fstream trace;
  try {
    class_blif_parser parser;
    if (full) {
      read_full_blif(parser, path, input, echo);
    } else if (read_blif(parser, path, input, echo, trace, 0) != 0) {
      return false;
    }
    const b_automaton& automaton = *parser.automaton;
    return automaton.nb_inputs() <= max_inputs && automaton.nb_state_vars() <= max_latches;
  } catch (const vorlisk::run_failure&) {
    return false;
  }
}

// What one run returned and wrote.
struct run_result {
  int status = 0;
  std::string kiss, dot;
  std::vector<std::size_t> sizes;  // of .doc, .oc, .tsl, .kiss2, .dot
};

// `vorlisk <base> options...` as the command line runs it; afterwards no
// parser is current and a report line reaches standard error again.
run_result run_vorlisk(const work_folder& folder, const std::vector<const char*>& options) {
  folder.remove_outputs();
  const std::string base = folder.base();
  std::vector<const char*> argv{"vorlisk", base.c_str()};
  argv.insert(argv.end(), options.begin(), options.end());
  run_result result;
  result.status = vorlisk::vorlisk_main(static_cast<int>(argv.size()), argv.data());
  if (result.status < 0 || result.status > 2) fault("whole_fuzz: a run ended with an undesigned status");
  if (pblif_parser != nullptr) fault("whole_fuzz: a parser is still current after the run");
  std::ostringstream probe;
  std::streambuf* const standard_error = std::cerr.rdbuf(probe.rdbuf());
  vorlisk::report_line("probe");
  std::cerr.rdbuf(standard_error);
  if (probe.str() != "probe\n") fault("whole_fuzz: the diagnostics stay silenced after the run");
  result.kiss = read_all(base + ".kiss2");
  result.dot = read_all(base + ".dot");
  for (const char* ext : {".doc", ".oc", ".tsl"}) result.sizes.push_back(read_all(base + ext).size());
  result.sizes.push_back(result.kiss.size());
  result.sizes.push_back(result.dot.size());
  return result;
}

// The runs on one file: the three of the subset's reader, then two with
// -full; the first run's result (a skipped input gives status 0 and nothing
// written).
run_result run_whole(const char* path, const work_folder& folder) {
  const bool subset = small_enough(path, false);
  const bool full = small_enough(path, true);
  if (!subset && !full) return {};
  {
    std::ifstream from(path, std::ios::binary);
    std::ofstream to(folder.base() + ".blif", std::ios::binary | std::ios::trunc);
    to << from.rdbuf();
  }
  run_result first;
  if (subset) {
    const run_result merged = run_vorlisk(folder, {"-doc", "-oc", "-tessel", "-kiss", "-dot"});
    const run_result direct = run_vorlisk(folder, {"-kiss", "-dot"});
    const run_result compact = run_vorlisk(folder, {"-compact", "-oc", "-kiss", "-dot"});
    if (merged.status == 0 && direct.status == 0) {
      if (merged.kiss != direct.kiss) fault("whole_fuzz: the merged and the explored KISS2 files differ");
      if (merged.dot != direct.dot) fault("whole_fuzz: the merged and the explored digraphs differ");
    }
    if (direct.status == 0 && compact.status == 0 && (direct.kiss != compact.kiss || direct.dot != compact.dot)) {
      fault("whole_fuzz: -compact changes the compact files");
    }
    first = merged;
  }
  if (full) {
    const run_result merged = run_vorlisk(folder, {"-full", "-doc", "-oc", "-tessel", "-kiss", "-dot"});
    const run_result direct = run_vorlisk(folder, {"-kiss", "-full", "-dot"});
    if (merged.status == 0 && direct.status == 0 && (merged.kiss != direct.kiss || merged.dot != direct.dot)) {
      fault("whole_fuzz: with -full, the merged and the explored compact files differ");
    }
    if (!subset) first = merged;
  }
  return first;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: whole_fuzz <file.blif>" << std::endl;
    return 64;
  }
  const work_folder folder;
#ifdef __AFL_LOOP
  null_buffer nothing;
  std::cout.rdbuf(&nothing);
  std::cerr.rdbuf(&nothing);
  while (__AFL_LOOP(1000)) run_whole(argv[1], folder);
  return 0;
#else
  const run_result result = run_whole(argv[1], folder);
  std::cerr << "\nstatus " << result.status;
  const char* const names[] = {"doc", "oc", "tessel", "kiss2", "dot"};
  for (std::size_t k = 0; k < result.sizes.size(); ++k) std::cerr << ", " << names[k] << ' ' << result.sizes[k];
  std::cerr << std::endl;
  return result.status;
#endif
}
