// The progress inside a long state, as a person at a terminal sees it and as
// a file or a pipe gets it: the built binary on a circuit whose first state
// has 2^40 successors, stopped by a budget of time.
#include "run_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

using test_support::read_file;

// A register of 40 latches loaded from 40 inputs: the first state's work
// goes on far longer than any budget here.
std::string loaded_register() {
  std::string blif = ".model reg\n.inputs";
  for (int k = 0; k < 40; ++k) blif += " i" + std::to_string(k);
  blif += "\n.outputs o\n.names l0 l1 o\n11 1\n";
  for (int k = 0; k < 40; ++k) {
    const std::string i = std::to_string(k);
    blif += ".names i" + i + " d" + i + "\n1 1\n.latch d" + i + " l" + i + " 0\n";
  }
  return blif + ".end\n";
}

std::string circuit_dir() {
  const std::string dir = test_support::make_temp_dir();
  std::ofstream(dir + "/reg.blif") << loaded_register();
  return dir;
}

std::vector<char*> argv_of(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(VORLISK_BINARY));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// In the child: into `dir`, standard input from the null device, standard
// error into `err_path` (the trace of the class search is not made on the
// null device), no display.
void child_setup(const std::string& dir, const std::string& err_path) {
  const int in_fd = open("/dev/null", O_RDONLY);
  const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in_fd < 0 || err_fd < 0 || chdir(dir.c_str()) != 0) _exit(127);
  dup2(in_fd, 0);
  dup2(err_fd, 2);
  unsetenv("DISPLAY");
}

struct terminal_run {
  int status = -1;
  std::string out;  // what the terminal received
};

// Runs the binary with standard output on a pseudo-terminal and reads what
// it shows until it ends.
terminal_run run_on_terminal(const std::vector<std::string>& args, const std::string& dir,
                             const std::string& err_path) {
  std::vector<char*> argv = argv_of(args);
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    child_setup(dir, err_path);
    execv(argv[0], argv.data());
    _exit(127);
  }
  terminal_run run;
  if (child < 0) return run;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    run.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

// Runs the binary with standard output into a pipe (or into `out_path`
// when given) and returns what it got.
std::string run_into(const std::vector<std::string>& args, const std::string& dir, const std::string& err_path,
                     const std::string& out_path, int& status_out) {
  std::vector<char*> argv = argv_of(args);
  int pipe_fds[2] = {-1, -1};
  if (out_path.empty() && pipe(pipe_fds) != 0) return "";
  const pid_t child = fork();
  if (child == 0) {
    child_setup(dir, err_path);
    const int out_fd = out_path.empty() ? pipe_fds[1] : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0) _exit(127);
    dup2(out_fd, 1);
    if (out_path.empty()) close(pipe_fds[0]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string out;
  if (out_path.empty()) {
    close(pipe_fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  status_out = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out_path.empty() ? out : read_file(out_path);
}

const std::regex live_line(R"re(STATE 1: (\d+) TRANSITIONS, (\d+) STATES FOUND(, (\d+) CLASSES TRIED)?, (\d+) S)re");

// The live lines of a text, in order: transitions, states found, classes tried.
std::vector<std::vector<long>> live_lines(const std::string& text) {
  std::vector<std::vector<long>> lines;
  for (std::sregex_iterator at(text.begin(), text.end(), live_line), end; at != end; ++at) {
    const std::smatch& m = *at;
    lines.push_back({std::stol(m[1]), std::stol(m[2]), m[3].matched ? std::stol(m[4]) : -1});
  }
  return lines;
}

// Standard output of a run stopped by its budget of time inside its first
// state, byte for byte as without a live line.
const std::regex designed_out(
    "FINDING STATES: 1  REMAIN STATES: 1   \rEXPLORATION TERMINATED \\.\\.\\. {17}\nGENERATION TERMINATED \\.\\.\\.\n"
    "CUT: (\\d+) STATES FOUND, (\\d+) NOT EXPLORED, 1 EXPLORED IN PART\n");

struct progress_case {
  const char* label;
  std::vector<std::string> options;
  bool classes;  // the class search is counted: it hands over nothing meanwhile
};

const std::vector<progress_case> progress_cases = {
    {"compact", {"-kiss"}, false},
    {"class by class", {"-doc"}, true},
};

// On a terminal the line inside the state comes again and again, in place,
// with counts that only grow; then it is wiped and the run ends as always.
TEST(ProgressInsideAState, ShowsInPlaceOnATerminal) {
  for (const progress_case& c : progress_cases) {
    SCOPED_TRACE(c.label);
    const std::string dir = circuit_dir();
    std::vector<std::string> args{"reg", "-max-seconds", "2"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const terminal_run run = run_on_terminal(args, dir, "/dev/null");
    ASSERT_EQ(run.status, 0) << run.out;
    // The terminal turns each line feed into a carriage return and a line feed.
    const std::vector<std::vector<long>> lines = live_lines(run.out);
    ASSERT_GE(lines.size(), 2u) << run.out;
    for (std::size_t k = 1; k < lines.size(); ++k) {
      for (std::size_t n = 0; n < 3; ++n) EXPECT_GE(lines[k][n], lines[k - 1][n]) << "line " << k;
    }
    if (c.classes) {
      EXPECT_EQ(lines.back()[0], 0) << "no class found";
      EXPECT_GT(lines.back()[2], 0) << "classes tried";
    } else {
      EXPECT_GT(lines.back()[0], 0) << "transitions handed over";
      EXPECT_GT(lines.back()[1], 1) << "states found";
      EXPECT_EQ(lines.back()[2], -1);
    }
    // Each live line ends with a carriage return and no line feed.
    const std::size_t first = run.out.find("STATE 1: ");
    ASSERT_NE(first, std::string::npos);
    const std::size_t end = run.out.find_first_of("\r\n", first);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(run.out[end], '\r');
    EXPECT_NE(run.out[end + 1], '\n');
    // The last one is wiped with blanks before the end lines.
    const std::size_t last = run.out.rfind("STATE 1: ");
    const std::size_t wiped = run.out.find("\r", last) + 1;
    EXPECT_EQ(run.out.substr(wiped, run.out.find('\r', wiped) - wiped),
              std::string(run.out.find('\r', last) - last, ' '));
    EXPECT_NE(run.out.find("\r\nCUT: ", last), std::string::npos);
    EXPECT_NE(run.out.find(", 1 EXPLORED IN PART\r\n", last), std::string::npos);
  }
}

// A file or a pipe gets the designed bytes; with -progress the line inside
// the state goes to standard error, one line a second, and standard output
// is the same.
TEST(ProgressInsideAState, FilesAndPipesGetTheDesignedBytes) {
  for (const progress_case& c : progress_cases) {
    for (const bool pipe_out : {true, false}) {
      for (const bool progress : {false, true}) {
        // With -progress standard error is no null device: the class
        // search's trace would take hundreds of megabytes.
        if (progress && c.classes) continue;
        SCOPED_TRACE(std::string(c.label) + (pipe_out ? ", pipe" : ", file") + (progress ? ", -progress" : ""));
        const std::string dir = circuit_dir();
        std::vector<std::string> args{"reg", "-max-seconds", "2"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        if (progress) args.push_back("-progress");
        // The class search's trace is not made on the null device.
        const std::string err_path = c.classes ? "/dev/null" : dir + "/err";
        int status = -1;
        const std::string out = run_into(args, dir, err_path, pipe_out ? "" : dir + "/out", status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(std::regex_match(out, designed_out)) << out;
        if (err_path == "/dev/null") continue;
        const std::string err = read_file(err_path);
        const std::vector<std::vector<long>> lines = live_lines(err);
        if (!progress) {
          EXPECT_TRUE(lines.empty());
          continue;
        }
        ASSERT_FALSE(lines.empty());
        // Each line of its own, ended by a line feed.
        const std::size_t first = err.find("STATE 1: ");
        EXPECT_EQ(err[err.find_first_of("\r\n", first)], '\n');
      }
    }
  }
}

}  // namespace
