#include "diagnostics.h"

#include <cstddef>
#include <iostream>
#include <streambuf>
#include <utility>

namespace vorlisk {

namespace {

// The lines of standard error not yet written: the trace and the
// diagnostics. The trace is long (lines for every input class of every
// state), some diagnostics come once per transition, and the lines go out in
// large writes; everything that reaches standard output, a message box or
// standard error directly writes the pending lines first, so the bytes and
// their order on both streams are those of lines written one by one.
std::string& pending_trace() {
  static std::string pending;
  return pending;
}

constexpr std::size_t trace_block_bytes = std::size_t{1} << 16;

bool trace_kept = false;  // set by the run's owner; otherwise each line goes out at once
int quiet_depth = 0;      // live quiet_diagnostics

// Swallows everything written to it.
class null_buffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void write_now(const std::string& text) {
  std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cerr.flush();
}

// Adds a line to the pending lines; they go out at once unless the run
// keeps them, and by the block when it does.
void queue_line(std::string_view text) {
  std::string& pending = pending_trace();
  pending += text;
  pending += '\n';
  if (!trace_kept || pending.size() >= trace_block_bytes) flush_trace();
}

}  // namespace

void flush_trace() {
  std::string& pending = pending_trace();
  if (pending.empty()) return;
  write_now(pending);
  pending.clear();
}

void report_line(const std::string& line) {
  if (quiet_depth == 0) queue_line(line);
}

void trace_line(std::string text) {
  if (quiet_depth == 0) queue_line(text);
}

void trace_line(std::initializer_list<std::string_view> pieces) {
  if (quiet_depth > 0) return;
  if (pieces.size() == 0) return queue_line({});
  std::string& pending = pending_trace();
  const auto last = pieces.end() - 1;
  for (auto piece = pieces.begin(); piece != last; ++piece) pending += *piece;
  queue_line(*last);
}

void keep_trace(bool keep) {
  if (!keep) flush_trace();
  trace_kept = keep;
}

void fatal(std::initializer_list<std::string> lines, int status) {
  for (const std::string& line : lines) queue_line(line);
  stop_run(status);
}

void stop_run(int status) { throw run_failure{status}; }

std::ostream& diagnostic_stream() {
  flush_trace();
  if (quiet_depth > 0) {
    static null_buffer sink;
    static std::ostream nowhere(&sink);
    return nowhere;
  }
  return std::cerr;
}

quiet_diagnostics::quiet_diagnostics() { ++quiet_depth; }

quiet_diagnostics::~quiet_diagnostics() { release(); }

void quiet_diagnostics::release() {
  if (quiet_) --quiet_depth;
  quiet_ = false;
}

}  // namespace vorlisk
