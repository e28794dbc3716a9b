// Fuzzing harness of the whole run: on the file named by its argument, the
// run `vorlisk` makes (vorlisk_main, with its own stack, the one catch of a
// run's end and the streams closed), three times: with every format of the
// class-by-class machine and the compact files merged from it, with the
// compact files alone (the compact machine explored directly), and with
// -compact and the OC5 file; then its minimal machine (-minimize), explored
// directly and merged, as a KISS2 file; then, when the reader of -full takes
// the file, three times more with -full: every format, the compact files
// alone, and the minimal machine.
//
// Designed ends: the statuses 0, 1 and 2 of `vorlisk` (a reported syntax
// error, a failed name check, an over-long cover row, a scanner that cannot
// read, a reaction that cannot be evaluated, memory exhausted). Inputs larger
// than 4 KiB, and circuits of more than 8 inputs or 6 latches, are skipped
// so that one run stays short. Faults: a signal, a sanitizer report, a hang,
// and four more checks made here, each ending in abort(): an undesigned
// status; the compact files of the runs with one reader must be byte for
// byte alike when the runs succeed, and so must the minimal machines; the
// minimal machine has at least one state and at most those of the compact
// machine, and minimised again (read back from its KISS2 file) it keeps all
// of them; and no run may leave a parser current or the diagnostics silenced
// for the next one.
//
// The runs work in a private folder, whole_fuzz.<process id> in $TMPDIR (or
// /tmp), made when the harness starts; the harness works in it, so that the
// runs name their files "f.blif", "f.kiss2", ... wherever the folder is.
// Before each input the folder is emptied and the input copied into it as
// f.blif: every run reads that copy, and a `.search` line finds only what this
// input put there (an input that holds `.search` and a '/', which could name a
// file elsewhere, is not given to the reader of -full). A harness that returns
// removes its folder; one that a signal ends (the fuzzer kills its fork
// server at the end of a campaign) leaves it, and the next harness started
// with the same $TMPDIR removes the folders of processes that no longer exist.
//
// Built with AFL++'s compiler, the harness starts the fuzzer's fork server once
// its folder is made, and each input runs in a child of it: every input starts
// from the same memory, so nothing a run leaves behind changes the path of the
// next (the tables of the diagrams hash nodes by their address, and where an
// earlier run left free memory changes the searches in them and what a lossy
// table still remembers). A child that a finding ends leaves its files, which
// the next one removes. Standard output goes to a null device of its own, and
// standard error stays the fuzzer's null device: the runs then write their
// progress at once and drop their trace, and no write waits on the clock
// (kept lines go out after a tenth of a second at the most), which would make
// the path depend on the time a run takes. Built with a plain compiler the
// harness runs its one file, writes the outputs' sizes and returns the status
// of the first run.
#include "FSM_minimize.h"
#include "b_automaton.h"
#include "bddpp.h"
#include "diagnostics.h"
#include "full_blif.h"
#include "parse_blif.h"
#include "vorlisk.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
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

constexpr const char* folder_prefix = "whole_fuzz.";

// The names in `folder`, without "." and "..".
std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> names;
  DIR* const dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Removes the files of `folder`, then the folder.
void remove_folder(const std::string& folder) {
  for (const std::string& name : entries_of(folder)) std::remove((folder + "/" + name).c_str());
  rmdir(folder.c_str());
}

// The private folder of the runs, the working folder of the process while it
// lives; the circuit in it is f.blif, the outputs f.log, f.doc, and so on.
class work_folder {
 public:
  work_folder() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string place = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    remove_stale(place);
    folder_ = place + "/" + folder_prefix + std::to_string(getpid());
    remove_folder(folder_);
    if (mkdir(folder_.c_str(), 0700) != 0 || chdir(folder_.c_str()) != 0) fault("whole_fuzz: no private folder");
  }
  work_folder(const work_folder&) = delete;
  work_folder& operator=(const work_folder&) = delete;
  ~work_folder() {
    if (getpid() == owner_) remove_folder(folder_);
  }
  // Empties the folder for the next input.
  void empty() const {
    for (const std::string& name : entries_of(".")) std::remove(name.c_str());
  }
  static std::string base() { return "f"; }
  static void remove_outputs() {
    for (const char* ext : {".log", ".doc", ".oc", ".tsl", ".kiss2", ".dot"}) std::remove((base() + ext).c_str());
  }

 private:
  // Removes the folders of harnesses whose process no longer exists.
  static void remove_stale(const std::string& place) {
    const std::string prefix = folder_prefix;
    for (const std::string& name : entries_of(place)) {
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string number = name.substr(prefix.size());
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
      if (kill(static_cast<pid_t>(std::stol(number)), 0) != 0 && errno == ESRCH) remove_folder(place + "/" + name);
    }
  }

  std::string folder_;
  pid_t owner_ = getpid();  // the fork server's children use its folder and leave it to it
};

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the circuit `path` is small enough for one execution: it is read
// (by the reader of -full when `full` is set), and its inputs and latches are
// few.
bool small_enough(const std::string& path, bool full) {
  std::ifstream input(path, std::ios::binary);
  std::ostream echo(nullptr);  // a stream without a buffer drops what it is given
  std::fstream trace;
  try {
    std::unique_ptr<circuit> read;
    class_blif_parser parser;
    if (full) {
      read = read_full_blif(path, input, echo);
    } else if (read_blif(parser, path, input, echo, trace, 0) != 0 || parser.built == nullptr) {
      return false;
    } else {
      read = std::move(parser.built);
    }
    const b_automaton& automaton = *read->automaton;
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

// The states of a KISS2 file (its ".s" line); -1 without one.
long declared_states(const std::string& kiss) {
  const std::size_t at = kiss.find("\n.s ");
  return at == std::string::npos ? -1 : std::stol(kiss.substr(at + 4));
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Drops the machine handed to it: the minimiser's count is what is checked.
class dropping_sink : public machine_sink {
 public:
  void state_begins(int, const state_value&) override {}
  void transition(int, const reaction&) override {}
  void state_ends() override {}
  void exploration_ends() override {}
};

// The state whose name in the compact files is `name` ('-' for a free
// latch, "s" without latches).
state_value value_named(const std::string& name) {
  std::vector<int> values;
  if (name != "s") {
    for (const char c : name) values.push_back(c == '1' ? 1 : c == '0' ? 0 : 2);
  }
  return state_value(values.data(), static_cast<int>(values.size()), static_cast<int>(values.size()));
}

// The number of states of the minimal machine of the KISS2 machine `kiss`
// (as the compact writer writes it: header lines, then rows state by state
// in number order), its rows read back as conditions over fresh variables.
std::size_t minimised_states(const std::string& kiss) {
  std::istringstream in(kiss);
  std::vector<std::vector<std::string>> rows;
  std::size_t nb_inputs = 0;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> w = words_of(line);
    if (w.empty()) continue;
    if (w[0] == ".i") nb_inputs = std::stoul(w.at(1));
    if (w[0][0] != '.') rows.push_back(w);
  }
  bddpp_manager manager;
  std::vector<bdd> inputs;
  for (std::size_t j = 0; j < nb_inputs; ++j) inputs.push_back(manager.New_var_last("i" + std::to_string(j)));
  // States numbered in the order of their rows; transitions keyed by
  // (successor, outputs), in the order of the rows.
  std::map<std::string, int> number;
  std::vector<std::string> names;
  for (const std::vector<std::string>& w : rows) {
    const std::string& state = w.at(nb_inputs > 0 ? 1 : 0);
    if (number.emplace(state, static_cast<int>(names.size()) + 1).second) names.push_back(state);
  }
  dropping_sink dropped;
  minimizing_sink minimizer(manager, dropped);
  reaction r;
  r.actions = manager.Bdd_zero();
  for (std::size_t k = 0; k < rows.size();) {
    const std::size_t at = nb_inputs > 0 ? 1 : 0;
    const std::string state = rows[k].at(at);
    minimizer.state_begins(number.at(state), value_named(state));
    // The rows of one transition come together: (successor, outputs).
    bool open = false;
    std::string open_next;
    for (; k < rows.size() && rows[k].at(at) == state; ++k) {
      const std::vector<std::string>& w = rows[k];
      bdd cube = manager.Bdd_one();
      for (std::size_t j = 0; j < nb_inputs; ++j) {
        if (w[0][j] == '1') cube = manager.Bdd_and(cube, inputs[j]);
        if (w[0][j] == '0') cube = manager.Bdd_and(cube, manager.Bdd_not(inputs[j]));
      }
      const std::string& next = w.at(at + 1);
      const std::string outputs = w.size() > at + 2 ? w[at + 2] : "";
      if (number.find(next) == number.end()) fault("whole_fuzz: the minimal machine goes to a state without rows");
      if (open && open_next == next && r.columns == outputs) {
        r.condition = manager.Bdd_or(r.condition, cube);
        continue;
      }
      if (open) minimizer.transition(number.at(open_next), r);
      open = true;
      open_next = next;
      r.next = value_named(next);
      r.columns = outputs;
      r.condition = cube;
    }
    if (open) minimizer.transition(number.at(open_next), r);
    minimizer.state_ends();
  }
  minimizer.exploration_ends();
  return minimizer.states_after();
}

// The minimal machine of `minimal`, against the compact machine of `direct`:
// at least one state, at most as many, and none equivalent to another.
void check_minimal(const run_result& direct, const run_result& minimal) {
  if (direct.status != 0 || minimal.status != 0) return;
  const long before = declared_states(direct.kiss);
  const long after = declared_states(minimal.kiss);
  if (after < 1 || after > before) fault("whole_fuzz: the minimal machine has a wrong number of states");
  if (minimised_states(minimal.kiss) != static_cast<std::size_t>(after)) {
    fault("whole_fuzz: the minimal machine has equivalent states");
  }
}

// Whether the reader of -full could read, for this text, a file outside the
// private folder: a `.search` line may name any path.
bool may_search_outside(const std::string& text) {
  return text.find(".search") != std::string::npos && text.find('/') != std::string::npos;
}

// The runs on the file `path`, copied into the emptied private folder: the
// three of the subset's reader, then three with -full; the first run's
// result (a skipped input gives status 0 and nothing written).
run_result run_whole(const std::string& path, const work_folder& folder) {
  folder.empty();
  struct stat file_status;
  if (stat(path.c_str(), &file_status) != 0 || file_status.st_size > max_file_bytes) return {};
  const std::string text = read_all(path);
  const std::string circuit = folder.base() + ".blif";
  {
    std::ofstream to(circuit, std::ios::binary | std::ios::trunc);
    to << text;
  }
  const bool subset = small_enough(circuit, false);
  const bool full = !may_search_outside(text) && small_enough(circuit, true);
  if (!subset && !full) return {};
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
    const run_result minimal = run_vorlisk(folder, {"-kiss", "-minimize"});
    const run_result minimal_merged = run_vorlisk(folder, {"-minimize", "-doc", "-kiss"});
    check_minimal(direct, minimal);
    if (minimal.status == 0 && minimal_merged.status == 0 && minimal.kiss != minimal_merged.kiss) {
      fault("whole_fuzz: the minimal machines explored and merged differ");
    }
    first = merged;
  }
  if (full) {
    const run_result merged = run_vorlisk(folder, {"-full", "-doc", "-oc", "-tessel", "-kiss", "-dot"});
    const run_result direct = run_vorlisk(folder, {"-kiss", "-full", "-dot"});
    if (merged.status == 0 && direct.status == 0 && (merged.kiss != direct.kiss || merged.dot != direct.dot)) {
      fault("whole_fuzz: with -full, the merged and the explored compact files differ");
    }
    check_minimal(direct, run_vorlisk(folder, {"-full", "-kiss", "-minimize"}));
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
  // The input keeps its place once the process works in its folder.
  char* const resolved = realpath(argv[1], nullptr);
  const std::string input = resolved != nullptr ? resolved : argv[1];
  std::free(resolved);
  const work_folder folder;
#ifdef __AFL_INIT
  const int null_device = open("/dev/null", O_WRONLY);
  if (null_device < 0 || dup2(null_device, 1) < 0) fault("whole_fuzz: no null device");
  close(null_device);
  // The streams get their buffers back before `nothing` goes: they are
  // flushed once more when the process ends.
  null_buffer nothing;
  std::streambuf* const output = std::cout.rdbuf(&nothing);
  std::streambuf* const error = std::cerr.rdbuf(&nothing);
  __AFL_INIT();
  run_whole(input, folder);
  std::cout.rdbuf(output);
  std::cerr.rdbuf(error);
  return 0;
#else
  const run_result result = run_whole(input, folder);
  std::cerr << "\nstatus " << result.status;
  const char* const names[] = {"doc", "oc", "tessel", "kiss2", "dot"};
  for (std::size_t k = 0; k < result.sizes.size(); ++k) std::cerr << ", " << names[k] << ' ' << result.sizes[k];
  std::cerr << std::endl;
  return result.status;
#endif
}
