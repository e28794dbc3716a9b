// Every way a run ends early, on whole runs of the binary without display.
// Each fixture holds a "[" that the scanner echoes into the log before the
// failure is met; whatever ends the run, the log must then hold it, and no
// output file may be left half-written: an output file is either absent or
// complete (equal to the one a run without failure writes), and no other
// file (a temporary one) may be left.
//
// The fatal-error and out-of-memory cases run the binary built with a failure
// injected at its N-th allocation (fault_main.cpp), for N spread over the
// whole run, from the first allocation to the last.
#include "run_program.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace {

using test_support::file_exists;
using test_support::read_file;

const char* const output_parts[] = {"doc", "oc", "tsl"};

struct early_exit_case {
  std::string label;
  std::string fixture;               // tests/fixtures/<fixture>.blif; "" for an input that is a directory
  std::string fault;                 // "" or the injected failure: "fatal", "memory"
  std::vector<std::string> blocked;  // output parts made impossible to write (directories)
  int status;                        // exit status
  std::string log;                   // the log left behind
  std::vector<std::string> written;  // output parts left, each complete
  std::string err_line;              // a line on standard error (with a fault: the last one)
};

struct run_files {
  test_support::program_result result;
  std::string dir;
  std::string log;
};

std::string last_line(const std::string& text) {
  if (text.empty()) return text;
  const std::size_t end = text.back() == '\n' ? text.size() - 1 : text.size();
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

bool has_line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

bool is_prefix(const std::string& prefix, const std::string& text) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// One run on `c`'s fixture, named "x", with all three formats asked for.
run_files run_case(const early_exit_case& c, const std::string& binary, const std::vector<std::string>& environment) {
  run_files run;
  run.dir = test_support::make_temp_dir();
  if (c.fixture.empty()) {
    mkdir((run.dir + "/x.blif").c_str(), 0755);
  } else {
    std::ofstream(run.dir + "/x.blif", std::ios::binary)
        << read_file(std::string(VORLISK_FIXTURE_DIR) + "/" + c.fixture + ".blif");
  }
  for (const std::string& part : c.blocked) mkdir((run.dir + "/x." + part).c_str(), 0755);
  run.result = test_support::run_program(binary, {"x", "-doc", "-oc", "-tessel"}, run.dir, environment);
  run.log = read_file(run.dir + "/x.log");
  return run;
}

std::string output_of(const run_files& run, const char* part) { return run.dir + "/x." + part; }

// The run leaves no file but its input, its log and its outputs: no
// temporary file, whatever way it ended.
void check_no_other_file(const run_files& run) {
  const std::set<std::string> allowed = {"x.blif", "x.log", "x.doc", "x.oc", "x.tsl"};
  DIR* dir = opendir(run.dir.c_str());
  ASSERT_NE(dir, nullptr);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    EXPECT_TRUE(name == "." || name == ".." || allowed.count(name) != 0) << name << " left behind";
  }
  closedir(dir);
}

// A run without failure may end early only as the case says.
void check_plain_run(const early_exit_case& c) {
  const run_files run = run_case(c, VORLISK_BINARY, {});
  const run_files complete = run_case({c.label, "toggle_with_echo", "", {}, 0, "[", {}, ""}, VORLISK_BINARY, {});
  EXPECT_EQ(run.result.signal, 0);
  EXPECT_EQ(run.result.exit_status, c.status);
  EXPECT_EQ(run.log, c.log);
  EXPECT_TRUE(has_line(run.result.err, c.err_line)) << run.result.err;
  check_no_other_file(run);
  for (const char* part : output_parts) {
    SCOPED_TRACE(part);
    bool blocked = false;
    for (const std::string& b : c.blocked) blocked |= b == part;
    if (blocked) continue;
    bool written = false;
    for (const std::string& w : c.written) written |= w == part;
    EXPECT_EQ(file_exists(output_of(run, part)), written);
    if (written) {
      EXPECT_EQ(read_file(output_of(run, part)), read_file(output_of(complete, part)));
    }
  }
}

// The failure injected at allocation `n`; false when the run met no failure
// (it had fewer allocations) and ended as the complete run did.
bool check_fault_at(const early_exit_case& c, long n, const run_files& complete) {
  SCOPED_TRACE("failure at allocation " + std::to_string(n));
  const run_files run =
      run_case(c, VORLISK_FAULT_BINARY,
               {"VORLISK_TEST_FAULT=" + c.fault + " " + std::to_string(n), "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(run.result.signal, 0);
  if (run.result.exit_status == 0 && run.result.err == complete.result.err) {
    EXPECT_EQ(run.result.out, complete.result.out);
    EXPECT_EQ(run.log, complete.log);
    return false;
  }
  EXPECT_EQ(run.result.exit_status, c.status);
  EXPECT_EQ(last_line(run.result.err), c.err_line);
  check_no_other_file(run);
  EXPECT_TRUE(is_prefix(run.result.out, complete.result.out));
  // Once the parse is over the scanner has echoed every character.
  if (run.result.err.find("parsing terminated ...") != std::string::npos) {
    EXPECT_EQ(run.log, c.log);
  } else {
    EXPECT_TRUE(is_prefix(run.log, c.log));
  }
  for (const char* part : output_parts) {
    SCOPED_TRACE(part);
    if (file_exists(output_of(run, part))) {
      EXPECT_EQ(read_file(output_of(run, part)), read_file(output_of(complete, part)));
    }
  }
  return true;
}

// The failure injected at allocations 1, 2, 4, ... until one lies past the
// end of the run, then at sixteen more points spread over the last half.
void check_faults(const early_exit_case& c) {
  const run_files complete = run_case(c, VORLISK_FAULT_BINARY, {});
  ASSERT_EQ(complete.result.exit_status, 0);
  long past_end = 1;
  while (check_fault_at(c, past_end, complete)) {
    ASSERT_LT(past_end, 1L << 30);
    past_end *= 2;
  }
  for (long k = 0; k < 16; ++k) check_fault_at(c, past_end / 2 + k * past_end / 32, complete);
}

TEST(EarlyExit, EveryWayARunEndsKeepsTheLogAndLeavesNoHalfWrittenFile) {
  const std::vector<early_exit_case> cases = {
      {"cover row longer than its .names line",
       "long_row_after_echo",
       "",
       {},
       1,
       "[",
       {},
       "error in blif definition about \"b\" variable"},
      // The clash is found before the scanner reads a byte: nothing is echoed.
      {"name clash", "io_clash_after_echo", "", {}, 1, "", {}, " --> Found Signal: \"b\""},
      {"cycle in the equations", "cycle_after_echo", "", {}, 1, "[", {}, "ERROR IN EVALUATION: "},
      // The search for input classes meets a class it cannot cut; the reaction
      // then cannot be evaluated.
      {"cycle through a negation", "bug_1", "", {}, 1, "[", {}, "ERROR IN EVALUATION: "},
      {"reaction without evaluation order",
       "no_equation_after_echo",
       "",
       {},
       1,
       "[",
       {},
       "ERROR IN SORTING EQUATIONS ... "},
      {"unwritable output", "toggle_with_echo", "", {"doc"}, 1, "[", {"oc", "tsl"}, "file x.doc cannot be written"},
      {"scanner cannot read its input", "", "", {}, 2, "", {}, "input in flex scanner failed"},
      {"fatal error", "toggle_with_echo", "fatal", {}, 1, "[", {}, "injected fatal error"},
      {"out of memory", "toggle_with_echo", "memory", {}, 1, "[", {}, "vorlisk: out of memory"},
  };
  for (const early_exit_case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.fault.empty()) {
      check_plain_run(c);
    } else {
      check_faults(c);
    }
  }
}

// A circuit whose files take some milliseconds to assemble: a counter of
// six latches and nine inputs, each output the exclusive or of an input and
// a latch (64 states, 512 classes each).
std::string assembled_slowly() {
  const int inputs = 9;
  const int latches = 6;
  std::ostringstream blif;
  blif << ".model x\n.inputs";
  for (int k = 0; k < inputs; ++k) blif << " i" << k;
  blif << "\n.outputs";
  for (int k = 0; k < inputs; ++k) blif << " o" << k;
  blif << "\n";
  for (int k = 0; k < latches; ++k) blif << ".latch d" << k << " q" << k << " 0\n";
  for (int k = 0; k < latches; ++k) {
    blif << ".names i0";
    for (int j = 0; j < k; ++j) blif << " q" << j;
    blif << " q" << k << " d" << k << "\n0" << std::string(static_cast<std::size_t>(k), '-') << "1 1\n1"
         << std::string(static_cast<std::size_t>(k), '1') << "0 1\n";
    for (int j = 0; j < k; ++j) {
      blif << '1' << std::string(static_cast<std::size_t>(j), '-') << '0'
           << std::string(static_cast<std::size_t>(k - j - 1), '-') << "1 1\n";
    }
  }
  for (int k = 0; k < inputs; ++k) blif << ".names i" << k << " q" << k % latches << " o" << k << "\n10 1\n01 1\n";
  blif << ".end\n";
  return blif.str();
}

// The names in `dir` other than the input, the log and the three outputs.
std::vector<std::string> other_files(const std::string& dir) {
  const std::set<std::string> known = {".", "..", "x.blif", "x.log", "x.doc", "x.oc", "x.tsl"};
  std::vector<std::string> others;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return others;
  while (const dirent* entry = readdir(d)) {
    if (known.count(entry->d_name) == 0) others.push_back(entry->d_name);
  }
  closedir(d);
  return others;
}

// A signal that ends a run while its files are assembled: the run is
// watched until a file being written appears under its temporary name, then
// sent the signal. It must end by the signal, leave no temporary file, and
// every output it leaves must be whole.
TEST(EarlyExit, ASignalWhileTheFilesAreWrittenLeavesNoPartialFile) {
  const std::string complete_dir = test_support::make_temp_dir();
  std::ofstream(complete_dir + "/x.blif", std::ios::binary) << assembled_slowly();
  const auto complete = test_support::run_program(VORLISK_BINARY, {"x", "-doc", "-oc", "-tessel"}, complete_dir);
  ASSERT_EQ(complete.exit_status, 0);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    int caught = 0;
    for (int attempt = 0; attempt < 60 && caught < 3; ++attempt) {
      const std::string dir = test_support::make_temp_dir();
      std::ofstream(dir + "/x.blif", std::ios::binary) << assembled_slowly();
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir.c_str()) != 0) _exit(127);
        unsetenv("DISPLAY");
        // A shell starts background jobs with SIGINT ignored; the run keeps
        // ignoring what it inherits ignored.
        for (const int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
        execl(VORLISK_BINARY, VORLISK_BINARY, "x", "-doc", "-oc", "-tessel", static_cast<char*>(nullptr));
        _exit(127);
      }
      // Watched without a pause: the files take a few milliseconds.
      bool seen = false;
      int status = 0;
      for (;;) {
        if (!other_files(dir).empty()) {
          seen = true;
          kill(child, signal_number);
          break;
        }
        if (waitpid(child, &status, WNOHANG) == child) break;
      }
      if (seen) waitpid(child, &status, 0);
      const bool ended_by_signal = WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
      if (seen && ended_by_signal) ++caught;
      // A run that ended before the signal ended whole.
      const bool ended_whole = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      EXPECT_TRUE(ended_whole || (seen && ended_by_signal));
      EXPECT_EQ(other_files(dir), std::vector<std::string>{});
      for (const char* part : output_parts) {
        SCOPED_TRACE(part);
        const std::string path = dir + "/x." + part;
        if (file_exists(path)) {
          EXPECT_EQ(read_file(path), read_file(complete_dir + "/x." + part));
        }
      }
    }
    EXPECT_GT(caught, 0) << "no run was caught while it wrote its files";
  }
}

}  // namespace
