#include "diagnostics.h"

#include <iostream>
#include <utility>

namespace vorlisk {

namespace {

// One write per line: each piece written apart would cost a system call on
// the unbuffered standard error stream.
void write_line(std::string text) {
  text += '\n';
  std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cerr.flush();
}

}  // namespace

void report_line(const std::string& line) { write_line(line); }

void trace_line(std::string text) { write_line(std::move(text)); }

void fatal(std::initializer_list<std::string> lines, int status) {
  for (const std::string& line : lines) write_line(line);
  stop_run(status);
}

void stop_run(int status) { throw run_failure{status}; }

std::ostream& diagnostic_stream() { return std::cerr; }

}  // namespace vorlisk
