// The kept lines of standard error and the kept text of standard output, as
// they reach the files behind the two streams. Each case runs in a child
// process whose streams go where the case says.
#include "diagnostics.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using test_support::read_file;

// Where the child's standard output and standard error go.
enum class streams { one_open_file, two_files, one_file_opened_twice };

struct child_run {
  int status = -1;
  std::string out;  // the file of standard output
  std::string err;  // the file of standard error (the same file for one file)
};

// Runs `work` in a child with the trace kept, as a run keeps it, and ends the
// child as a run ends (what is kept goes out). Its exit status is what
// `work` returns.
child_run run_in_child(streams where, const std::function<int()>& work) {
  const std::string dir = test_support::make_temp_dir();
  const std::string out_path = dir + "/out";
  const std::string err_path = where == streams::two_files ? dir + "/err" : out_path;
  std::cout.flush();
  const pid_t child = fork();
  if (child == 0) {
    const int flags = O_WRONLY | O_CREAT | O_APPEND;
    const int out_fd = open(out_path.c_str(), flags, 0644);
    const int err_fd = where == streams::one_open_file ? dup(out_fd) : open(err_path.c_str(), flags, 0644);
    if (out_fd < 0 || err_fd < 0) _exit(127);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    vorlisk::keep_trace(true);
    const int status = work();
    vorlisk::keep_trace(false);
    std::cout.flush();
    _exit(status);
  }
  child_run run;
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  return run;
}

// Lines for standard error and text for standard output, interleaved.
int interleaved() {
  vorlisk::trace_line("call");
  vorlisk::output_text("STATE 1\r");
  vorlisk::trace_line({"---> ", "0", ": 1"});
  vorlisk::report_line("Warning");
  vorlisk::output_text("STATE 2\r");
  vorlisk::trace_line("Adding :1");
  vorlisk::output_text("END\n");
  return 0;
}

TEST(Streams, KeptBytesKeepTheOrderOfEachStreamAndOfAFileBothShare) {
  // One open file behind both streams (2>&1): the bytes come in the order
  // they were written.
  const child_run together = run_in_child(streams::one_open_file, interleaved);
  EXPECT_EQ(together.status, 0);
  EXPECT_EQ(together.out, "call\nSTATE 1\r---> 0: 1\nWarning\nSTATE 2\rAdding :1\nEND\n");

  // Two files: each gets its own bytes.
  const child_run apart = run_in_child(streams::two_files, interleaved);
  EXPECT_EQ(apart.out, "STATE 1\rSTATE 2\rEND\n");
  EXPECT_EQ(apart.err, "call\n---> 0: 1\nWarning\nAdding :1\n");

  // One file opened twice, both appending: its bytes still come in the
  // order they were written, since neither stream may then wait for the
  // other.
  const child_run twice = run_in_child(streams::one_file_opened_twice, interleaved);
  EXPECT_EQ(twice.out, together.out);
}

TEST(Streams, HeldDiagnosticsGoToTheirSinkAndTheKeptLinesStayForStandardError) {
  const child_run run = run_in_child(streams::one_open_file, [] {
    vorlisk::trace_line("before");
    std::ostringstream sink;
    {
      const vorlisk::held_diagnostics holding(sink);
      vorlisk::trace_line("held");
      vorlisk::report_line("held report");
      vorlisk::diagnostic_stream() << "dump\n";
    }
    vorlisk::output_text("STATE 1\r");
    vorlisk::trace_line("after");
    return sink.str() == "held\nheld report\ndump\n" ? 0 : 1;
  });
  EXPECT_EQ(run.status, 0) << "the held lines did not all reach the sink, or not only them";
  EXPECT_EQ(run.out, "before\nSTATE 1\rafter\n");
}

TEST(Streams, ALargeTraceGoesOutBeforeItAllIsWritten) {
  // The kept bytes go out by blocks: a run that dies without ending its run
  // still leaves most of a long trace behind.
  const child_run run = run_in_child(streams::two_files, [] {
    for (int k = 0; k < 20000; ++k) vorlisk::trace_line("a line of the trace");
    std::cerr.flush();
    _exit(3);
    return 0;
  });
  EXPECT_EQ(run.status, 3);
  EXPECT_GT(run.err.size(), std::string("a line of the trace\n").size() * 15000);
}

}  // namespace
