#include "diagnostics.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <utility>

namespace vorlisk {

namespace {

// How the kept bytes of the two streams go out.
enum class stream_sharing {
  unknown,   // not looked at yet
  apart,     // two different files: standard error's bytes first
  together,  // one open file: all bytes in one buffer, in their order
  direct,    // one file opened twice: standard output is never kept
};

// The clock of the kept bytes' age. A machine's writers ask for it once per
// transition: the coarse monotonic clock answers without reading the time
// stamp counter, to a few milliseconds, far below the longest wait.
std::chrono::nanoseconds kept_clock() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The bytes not yet written: the trace and the diagnostics (standard
// error), the driver's progress (standard output). The trace is long (lines
// for every input class of every state), some diagnostics come once per
// transition, a progress line once per state: they go out in large writes.
struct kept_bytes {
  std::string err;  // for standard error; with `together`, for both streams
  std::string out;  // for standard output, with `apart`
  stream_sharing sharing = stream_sharing::unknown;
  std::chrono::nanoseconds last_write = kept_clock();
  unsigned since_clock = 0;  // lines kept since the clock was last read
  bool discard = false;      // standard error is the null device: lines are dropped unmade
};

kept_bytes& kept() {
  static kept_bytes bytes;
  return bytes;
}

constexpr std::size_t block_bytes = std::size_t{1} << 16;
constexpr std::chrono::milliseconds longest_wait{100};
constexpr unsigned lines_between_clocks = 64;

bool trace_kept = false;            // set by the run's owner; otherwise each line goes out at once
int quiet_depth = 0;                // live quiet_diagnostics
std::ostream* held_sink = nullptr;  // where diagnostics go while they are held

// Swallows everything written to it.
class null_buffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Whether the two streams write into one file, and into one open file (one
// offset): only then may standard output's bytes go out through standard
// error, in one write with the others.
stream_sharing sharing_of_streams() {
  struct stat out_file;
  struct stat err_file;
  if (fstat(1, &out_file) != 0 || fstat(2, &err_file) != 0) return stream_sharing::direct;
  if (out_file.st_dev != err_file.st_dev || out_file.st_ino != err_file.st_ino) return stream_sharing::apart;
#ifdef SYS_kcmp
  constexpr int same_open_file = 0;  // KCMP_FILE
  const long pid = static_cast<long>(getpid());
  if (syscall(SYS_kcmp, pid, pid, same_open_file, 1L, 2L) == 0) return stream_sharing::together;
#endif
  return stream_sharing::direct;
}

// Whether standard error is the null device (character device 1, 3).
bool error_is_null_device() {
  struct stat err_file;
  return fstat(2, &err_file) == 0 && S_ISCHR(err_file.st_mode) && major(err_file.st_rdev) == 1 &&
         minor(err_file.st_rdev) == 3;
}

stream_sharing sharing() {
  kept_bytes& k = kept();
  if (k.sharing == stream_sharing::unknown) k.sharing = sharing_of_streams();
  return k.sharing;
}

// The live line: the lock that serialises the writes of both streams with
// it, and how much of it shows on a terminal, to be wiped before anything
// else is written there.
struct live_line_state {
  std::mutex lock;
  std::ostream* shown_on = nullptr;  // the stream whose terminal shows it; null when none does
  std::size_t shown = 0;             // its columns there
  bool silenced = false;
};

live_line_state& live() {
  static live_line_state state;
  return state;
}

void write_stream(std::ostream& os, std::string_view text) {
  os.write(text.data(), static_cast<std::streamsize>(text.size()));
  os.flush();
}

// Wipes the live line from its terminal; with the lock held.
void wipe_live_line(live_line_state& l) {
  if (l.shown_on == nullptr) return;
  std::string blank(l.shown, ' ');
  blank += '\r';
  write_stream(*l.shown_on, blank);
  l.shown_on = nullptr;
  l.shown = 0;
}

void write_error(const std::string& text) {
  live_line_state& l = live();
  const std::lock_guard<std::mutex> hold(l.lock);
  wipe_live_line(l);
  write_stream(std::cerr, text);
}

void write_output(std::string_view text) {
  live_line_state& l = live();
  const std::lock_guard<std::mutex> hold(l.lock);
  wipe_live_line(l);
  write_stream(std::cout, text);
}

// Writes what is kept when the run does not keep it, when it is large or
// when the oldest of it has waited long enough.
void after_keeping() {
  kept_bytes& k = kept();
  if (!trace_kept || k.err.size() + k.out.size() >= block_bytes) {
    flush_trace();
  } else if (++k.since_clock >= lines_between_clocks) {
    k.since_clock = 0;
    flush_if_due();
  }
}

// Adds a line made of `pieces` for standard error: to the held sink while
// diagnostics are held, else to the kept bytes.
//
// A line goes whole or not at all: its room is taken before any byte of it is
// written, so that running out of memory on the way (which ends the run)
// never leaves a piece of a line before the message that says why.
void queue_line(std::initializer_list<std::string_view> pieces) {
  if (trace_kept && kept().discard) return;
  std::size_t size = 1;
  for (const std::string_view piece : pieces) size += piece.size();
  if (held_sink != nullptr) {
    static std::string line;
    line.clear();
    line.reserve(size);
    for (const std::string_view piece : pieces) line += piece;
    line += '\n';
    held_sink->write(line.data(), static_cast<std::streamsize>(line.size()));
    return;
  }
  std::string& pending = kept().err;
  pending.reserve(pending.size() + size);
  for (const std::string_view piece : pieces) pending += piece;
  pending += '\n';
  after_keeping();
}

}  // namespace

void output_text(std::string_view text) {
  kept_bytes& k = kept();
  if (!trace_kept || sharing() == stream_sharing::direct) {
    flush_trace();
    write_output(text);
    return;
  }
  (k.sharing == stream_sharing::together ? k.err : k.out) += text;
  after_keeping();
}

void flush_trace() {
  kept_bytes& k = kept();
  if (k.err.empty() && k.out.empty()) return;
  if (!k.err.empty()) write_error(k.err);
  k.err.clear();
  if (!k.out.empty()) write_output(k.out);
  k.out.clear();
  k.last_write = kept_clock();
}

void write_live_line(std::string_view line, bool on_error) {
  live_line_state& l = live();
  const bool terminal = live_line_on_terminal(on_error);
  std::string text(line);
  text += terminal ? '\r' : '\n';
  const std::lock_guard<std::mutex> hold(l.lock);
  if (l.silenced) return;
  std::ostream& os = on_error ? std::cerr : std::cout;
  if (l.shown_on != nullptr && l.shown_on != &os) wipe_live_line(l);
  // A shorter line leaves the end of the longer one before it: blanks wipe it.
  if (terminal && l.shown > line.size()) text.insert(line.size(), l.shown - line.size(), ' ');
  write_stream(os, text);
  if (terminal) {
    l.shown_on = &os;
    l.shown = std::max(l.shown, line.size());
  }
}

bool live_line_on_terminal(bool on_error, unsigned* columns) {
  const int fd = on_error ? 2 : 1;
  if (isatty(fd) == 0) return false;
  if (columns != nullptr) {
    winsize size{};
    *columns = ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
  }
  return true;
}

void write_error_now(std::string_view text) {
  flush_trace();
  live_line_state& l = live();
  const std::lock_guard<std::mutex> hold(l.lock);
  wipe_live_line(l);
  write_stream(std::cerr, text);
}

void allow_live_lines() {
  live_line_state& l = live();
  const std::lock_guard<std::mutex> hold(l.lock);
  l.silenced = false;
}

void silence_live_lines() {
  live_line_state& l = live();
  const std::lock_guard<std::mutex> hold(l.lock);
  wipe_live_line(l);
  l.silenced = true;
}

void flush_if_due() {
  kept_bytes& k = kept();
  if (k.err.empty() && k.out.empty()) return;
  if (kept_clock() - k.last_write >= longest_wait) flush_trace();
}

void report_line(std::string_view line) {
  if (quiet_depth == 0) queue_line({line});
}

void trace_line(std::string text) {
  if (quiet_depth == 0) queue_line({text});
}

void trace_line(std::initializer_list<std::string_view> pieces) {
  if (quiet_depth == 0) queue_line(pieces);
}

void keep_trace(bool keep) {
  if (!keep) flush_trace();
  trace_kept = keep;
  kept().discard = keep && error_is_null_device();
}

bool trace_wanted() { return quiet_depth == 0 && !(trace_kept && kept().discard); }

bool error_discarded() { return trace_kept && kept().discard; }

void fatal(std::initializer_list<std::string> lines, int status) {
  for (const std::string& line : lines) queue_line({line});
  stop_run(status);
}

void stop_run(int status) { throw run_failure{status}; }

std::ostream& diagnostic_stream() {
  if (held_sink == nullptr) {
    flush_trace();
    // The dump goes straight to standard error.
    if (quiet_depth == 0) silence_live_lines();
  }
  if (quiet_depth > 0) {
    static null_buffer sink;
    static std::ostream nowhere(&sink);
    return nowhere;
  }
  return held_sink != nullptr ? *held_sink : std::cerr;
}

held_diagnostics::held_diagnostics(std::ostream& sink) : outer_(held_sink) { held_sink = &sink; }

held_diagnostics::~held_diagnostics() { held_sink = outer_; }

quiet_diagnostics::quiet_diagnostics() { ++quiet_depth; }

quiet_diagnostics::~quiet_diagnostics() { release(); }

void quiet_diagnostics::release() {
  if (quiet_) --quiet_depth;
  quiet_ = false;
}

}  // namespace vorlisk
